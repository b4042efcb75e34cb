// The application object on a fresh machine, in the test's own process: the program's
// resources, the model made as InitInstance makes it, and a clean state for each test.
#pragma once

#include "app/setupapp.h"
#include "app/wizard.h"
#include "setup_resources.h"

#include "sim/kernel/journal.h"
#include "sim/testing/machine_fixture.h"

#include <span>
#include <string>
#include <vector>

// The test program's one application object.
extern CSetupApp theApp;

namespace wnsetup::testing {

class AppTest : public sim::testing::MachineTest {
protected:
    void SetUp() override {
        RegisterSetupResources();
        theApp.m_bUninstall = FALSE;
        theApp.m_bSuccess = TRUE;
        theApp.m_bBatch = FALSE;
        theApp.m_bIgnoreConditions = FALSE;
        theApp.m_bRestartNeeded = FALSE;
        theApp.m_lpCmdLine = const_cast<LPTSTR>("");
    }
    void TearDown() override {
        if (theApp.m_pMainWnd != NULL)
            theApp.m_pMainWnd->DestroyWindow();
        theApp.m_pMainWnd = NULL;
        if (theApp.m_pDestinations != NULL)
            theApp.ExitInstance();
        DeleteAllPages();
        // The main window's end posted the quit message; the next test starts afresh.
        MSG msg;
        while (::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        }
    }

    void WriteFile(const std::string& windowsPath, const std::string& text) {
        sim::testing::WriteHostFile(machine_.HostPath(windowsPath), text);
    }

    // The template ids the journal names as shown, in order.
    static std::vector<int> Dialogs() {
        std::vector<int> ids;
        for (const sim::JournalEntry& e : sim::ReadJournal())
            if (e.kind == "dialog" && !e.fields.empty())
                ids.push_back(std::stoi(e.fields[0]));
        return ids;
    }
    static std::vector<std::string> Kinds(const char* kind) {
        std::vector<std::string> events;
        for (const sim::JournalEntry& e : sim::ReadJournal())
            if (e.kind == kind)
                events.push_back(e.fields.empty() ? "" : e.fields[0]);
        return events;
    }

    // A group of the setup information and the setup types that select it.
    struct GroupFlags {
        const char* key;
        BOOL bMinimum, bTypical, bCustom;
    };
    // theApp's group map, made of these groups; the test deletes it.
    static void MakeGroups(std::span<const GroupFlags> groups) {
        theApp.m_pGroups = new CGroupMap;
        for (const GroupFlags& g : groups) {
            CGroup* pGroup = new CGroup(g.key);
            pGroup->m_bMinimum = g.bMinimum;
            pGroup->m_bTypical = g.bTypical;
            pGroup->m_bCustom = g.bCustom;
            theApp.m_pGroups->SetAt(g.key, pGroup);
        }
    }
};

// A diskette set and a source folder for PromptForFile and the insert-diskette dialog.
class DisketteTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        theApp.m_pDiskettes = new CDisketteArray;
        theApp.m_pSourcePath = new CPathName;
    }
    void TearDown() override {
        delete theApp.m_pDiskettes;
        delete theApp.m_pSourcePath;
        theApp.m_pDiskettes = NULL;
        theApp.m_pSourcePath = NULL;
        AppTest::TearDown();
    }
};

} // namespace wnsetup::testing
