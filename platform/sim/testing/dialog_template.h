// Writes dialog templates in the classic binary DLGTEMPLATE form, for tests and probe
// programs that need a dialog resource or an in-memory template.
//
//     DLGTEMPLATE   DWORD style, exStyle; WORD cDlgItems; short x, y, cx, cy
//                   menu 0x0000, class 0x0000, title (UTF-16, zero-ended)
//                   with DS_SETFONT: WORD points, face (UTF-16, zero-ended)
//     each item     aligned to a DWORD: DWORD style, exStyle; short x, y, cx, cy; WORD id
//                   class 0xFFFF atom or UTF-16 name, title, WORD 0 (no creation data)
//
// Header only: a probe program links neither GoogleTest nor the fixtures.
#pragma once

#include "win32/win32.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim::testing {

// The atoms of the predefined control classes in a template.
enum : WORD {
    kButtonAtom = 0x0080,
    kEditAtom = 0x0081,
    kStaticAtom = 0x0082,
    kListBoxAtom = 0x0083,
    kScrollBarAtom = 0x0084,
    kComboBoxAtom = 0x0085,
};

class TemplateBuilder {
public:
    // The font is written only when style has DS_SETFONT.
    TemplateBuilder(DWORD style, short x, short y, short cx, short cy, const std::string& title,
                    const std::string& font = "MS Sans Serif", WORD points = 8) {
        Dword(style);
        Dword(0);
        countAt_ = bytes_.size();
        Word(0);
        for (short v : {x, y, cx, cy})
            Word(static_cast<WORD>(v));
        Word(0); // no menu
        Word(0); // the dialog class
        Text(title);
        if (style & DS_SETFONT) {
            Word(points);
            Text(font);
        }
    }

    // An item of a predefined class; WS_CHILD is added to its style.
    TemplateBuilder& Item(WORD atom, DWORD style, short x, short y, short cx, short cy, WORD id,
                          const std::string& title, DWORD exStyle = 0) {
        Begin(style, exStyle, x, y, cx, cy, id);
        Word(0xFFFF);
        Word(atom);
        return End(title);
    }

    // An item of a class given by name; WS_CHILD is added to its style.
    TemplateBuilder& ItemNamed(const std::string& cls, DWORD style, short x, short y, short cx,
                               short cy, WORD id, const std::string& title, DWORD exStyle = 0) {
        Begin(style, exStyle, x, y, cx, cy, id);
        Text(cls);
        return End(title);
    }

    int Count() const { return count_; }
    std::vector<std::uint8_t> Bytes() const { return bytes_; }
    LPCDLGTEMPLATEA Get() const { return reinterpret_cast<LPCDLGTEMPLATEA>(bytes_.data()); }

private:
    void Begin(DWORD style, DWORD exStyle, short x, short y, short cx, short cy, WORD id) {
        while (bytes_.size() % 4)
            bytes_.push_back(0);
        Dword(style | WS_CHILD);
        Dword(exStyle);
        for (short v : {x, y, cx, cy})
            Word(static_cast<WORD>(v));
        Word(id);
    }
    TemplateBuilder& End(const std::string& title) {
        Text(title);
        Word(0); // no creation data
        // cDlgItems is a WORD; templates of tests stay far below 256 items, but the high
        // byte is written too.
        ++count_;
        bytes_[countAt_] = static_cast<std::uint8_t>(count_);
        bytes_[countAt_ + 1] = static_cast<std::uint8_t>(count_ >> 8);
        return *this;
    }
    void Word(WORD w) {
        bytes_.push_back(static_cast<std::uint8_t>(w));
        bytes_.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    void Dword(DWORD d) {
        Word(static_cast<WORD>(d));
        Word(static_cast<WORD>(d >> 16));
    }
    void Text(const std::string& s) {
        for (char c : s)
            Word(static_cast<std::uint8_t>(c));
        Word(0);
    }

    std::vector<std::uint8_t> bytes_;
    std::size_t countAt_ = 0;
    int count_ = 0;
};

} // namespace sim::testing
