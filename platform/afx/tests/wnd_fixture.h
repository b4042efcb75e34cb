// Shared pieces of the window-class tests: a fresh machine and window system per test,
// binary dialog templates registered as the program's resources, a scripted user, and
// the journal's dialog and message box events.
#pragma once

#include "afx/afxwin.h"
#include "sim/resources.h"
#include "sim/sim.h"
#include "sim/testing/dialog_template.h"
#include "sim/testing/machine_fixture.h"
#include "sim/user.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace afx_testing {

// A classic DLGTEMPLATE with 8-point "MS Sans Serif" at (0, 0) whose items are all
// visible, and buttons and edits placed the way these tests lay out their dialogs.
class DialogTemplate : public sim::testing::TemplateBuilder {
public:
    DialogTemplate(DWORD style, short cx, short cy, const std::string& title)
        : TemplateBuilder(style | DS_SETFONT, 0, 0, cx, cy, title) {}
    // atom: 0x80 button, 0x81 edit, 0x82 static; WS_CHILD and WS_VISIBLE are added.
    DialogTemplate& Item(WORD atom, DWORD style, short x, short y, short cx, short cy, WORD id,
                         const std::string& text) {
        TemplateBuilder::Item(atom, style | WS_VISIBLE, x, y, cx, cy, id, text);
        return *this;
    }
    DialogTemplate& Button(WORD id, const std::string& text, bool isDefault = false) {
        return Item(sim::testing::kButtonAtom,
                    (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP,
                    static_cast<short>(10 + 60 * (Count() % 3)), 60, 50, 14, id, text);
    }
    DialogTemplate& Edit(WORD id, short y) {
        return Item(sim::testing::kEditAtom, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 10, y, 100,
                    12, id, "");
    }
};

// An input source that carries out one step each time the program waits for input.
class Script : public sim::user::InputSource {
public:
    using Step = std::function<void()>;
    explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {}
    bool OnIdle() override {
        if (next_ >= steps_.size())
            return false;
        steps_[next_++]();
        return true;
    }
    std::size_t done() const { return next_; }

private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
};

class WndTest : public sim::testing::MachineTest {
protected:
    void SetUp() override { sim::user::ResetWindowSystem(); }
    void TearDown() override {
        CWnd::DeleteTempMap();
        sim::user::SetInputSource(nullptr);
        sim::user::ResetWindowSystem();
        sim::RegisterResources({});
    }
    // Registers the templates as RT_DIALOG resources of the program.
    static void RegisterDialogs(const std::vector<std::pair<WORD, const DialogTemplate*>>& dialogs,
                                const std::vector<std::pair<WORD, std::string>>& strings = {}) {
        std::vector<sim::Resource> resources;
        for (const auto& [id, t] : dialogs)
            resources.push_back(
                {sim::ResourceId::Number(5), sim::ResourceId::Number(id), 0x0409, t->Bytes()});
        // String table blocks: 16 strings per block, block id = id / 16 + 1.
        std::vector<std::pair<WORD, std::vector<std::string>>> blocks;
        for (const auto& [id, text] : strings) {
            const WORD block = static_cast<WORD>(id / 16 + 1);
            auto it = blocks.begin();
            while (it != blocks.end() && it->first != block)
                ++it;
            if (it == blocks.end()) {
                blocks.push_back({block, std::vector<std::string>(16)});
                it = blocks.end() - 1;
            }
            it->second[id % 16] = text;
        }
        for (const auto& [block, texts] : blocks) {
            std::vector<std::uint8_t> data;
            for (const std::string& t : texts) {
                data.push_back(static_cast<std::uint8_t>(t.size() & 0xFF));
                data.push_back(static_cast<std::uint8_t>(t.size() >> 8));
                for (char c : t) {
                    data.push_back(static_cast<std::uint8_t>(c));
                    data.push_back(0);
                }
            }
            resources.push_back(
                {sim::ResourceId::Number(6), sim::ResourceId::Number(block), 0x0409, data});
        }
        sim::RegisterResources(std::move(resources));
    }
    // The journal's events of one kind, each as its fields after the kind.
    std::vector<std::vector<std::string>> JournalOf(const std::string& kind) const {
        std::vector<std::vector<std::string>> out;
        std::ifstream in(machine_.dir() / "journal.log");
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields;
            std::stringstream ss(line);
            for (std::string f; std::getline(ss, f, '\t');)
                fields.push_back(f);
            if (fields.size() >= 2 && fields[1] == kind)
                out.emplace_back(fields.begin() + 2, fields.end());
        }
        return out;
    }
};

} // namespace afx_testing
