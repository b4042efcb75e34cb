// The application object's own operations in the test's process: making a diskette's file
// reachable (PromptForFile and the insert-diskette dialog), group selection.
#include "app_fixture.h"
#include "resources/resource.h"
#include "sim/robot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using wnsetup::testing::AppTest;

using wnsetup::testing::DisketteTest;

class PromptTest : public DisketteTest {
protected:
    static CString Source() { return theApp.m_pSourcePath->GetPath(); }
};

TEST_F(PromptTest, FileInTheSourceFolderOrItsDisketteSibling) {
    WriteFile("C:\\SETUP\\DISK01\\ONE.DAT", "1");
    WriteFile("C:\\SETUP\\DISK02\\TWO.DAT", "2");
    theApp.SetSourceFolder("C:\\SETUP\\DISK01");
    EXPECT_EQ(Source(), "C:\\SETUP\\DISK01\\");

    EXPECT_TRUE(theApp.PromptForFile("ONE.DAT", 1));
    EXPECT_EQ(Source(), "C:\\SETUP\\DISK01\\");
    // The file of diskette 2 is in DISK02 beside DISK01: that folder becomes the source.
    EXPECT_TRUE(theApp.PromptForFile("TWO.DAT", 2));
    EXPECT_EQ(Source(), "C:\\SETUP\\DISK02\\");
    EXPECT_TRUE(Dialogs().empty()) << "no dialog";
}

TEST_F(PromptTest, WithoutANumberedFolderTheDialogComesAtOnce) {
    struct Case {
        const char* source;
        const char* present; // the file of diskette 2 where the sibling rule would look
    };
    // A:\ is the root (its directory "\" is too short); DISK00 ends in 0, DISKA1 in a
    // letter and a digit (no number): no sibling folder is tried.
    const Case cases[] = {
        {"A:\\", NULL},
        {"C:\\SETUP\\DISK00", "C:\\SETUP\\DISK02\\TWO.DAT"},
        {"C:\\SETUP\\DISKA1", "C:\\SETUP\\DISK02\\TWO.DAT"},
    };
    for (const Case& c : cases) {
        if (c.present != NULL)
            WriteFile(c.present, "2");
        theApp.SetSourceFolder(c.source);
        const CString strBefore = Source();
        const size_t nBefore = Dialogs().size();
        sim::Robot robot;
        robot.WaitDialog(IDD_INSERTDISK).Click(IDCANCEL);
        robot.Install();
        EXPECT_FALSE(theApp.PromptForFile("TWO.DAT", 2)) << c.source;
        EXPECT_TRUE(robot.finished()) << c.source;
        EXPECT_EQ(Dialogs().size(), nBefore + 1) << c.source;
        EXPECT_EQ(Source(), strBefore) << "Cancel leaves the source folder";
    }
}

TEST_F(PromptTest, DialogNamesTheDisketteAndStaysWhileTheFileIsMissing) {
    theApp.SetSourceFolder("A:\\");
    theApp.m_pDiskettes->SetAtGrow(3, new CDiskette("WnAspi32 Disk 3", ""));
    struct Case {
        int nDiskette;
        const char* prompt;
    };
    const Case cases[] = {
        {2, "Please insert diskette 2 in drive A:"},
        {3, "Please insert the diskette labelled 'WnAspi32 Disk 3' in drive A:"},
    };
    for (const Case& c : cases) {
        const size_t nFlashes = Kinds("flash").size();
        sim::Robot robot;
        robot.WaitDialog(IDD_INSERTDISK)
            .ExpectText(IDC_PROMPT, c.prompt)
            .ExpectText(IDC_EXPLANATION, "Setup cannot find the file 'A:\\MISSING.DAT' on the",
                        sim::TextMatch::Contains)
            .ExpectText(IDC_LOCATION, "A:\\")
            .Click(IDOK) // the file is still missing: flash, beep, stay
            .WaitDialog(IDD_INSERTDISK)
            .Click(IDCANCEL);
        robot.Install();
        EXPECT_FALSE(theApp.PromptForFile("MISSING.DAT", c.nDiskette)) << c.nDiskette;
        EXPECT_TRUE(robot.finished()) << c.nDiskette;
        EXPECT_EQ(Kinds("flash").size(), nFlashes + 2) << "on, then off";
        EXPECT_EQ(Kinds("beep").back(), "MB_ICONASTERISK");
    }
}

TEST_F(AppTest, ExceptionEscapingAWindowIsReportedAndTheRunGoesOn) {
    sim::Robot robot;
    robot.WaitDialog(IDD_ERROR)
        .ExpectText(IDC_MESSAGE, "Setup cannot continue", sim::TextMatch::Contains)
        .ExpectText(IDC_ERRORNAME, "File not found.")
        .Click(IDOK);
    robot.Install();
    CFileException* e = new CFileException(CFileException::fileNotFound);
    MSG msg = {};
    msg.message = WM_COMMAND;
    EXPECT_EQ(theApp.ProcessWndProcException(e, &msg), 0);
    e->Delete();
    EXPECT_TRUE(robot.finished());
    EXPECT_TRUE(theApp.m_bSuccess) << "reported, not failed";
}

TEST_F(AppTest, SelectGroupsBySetupType) {
    // key: minimum, typical, custom flags
    const GroupFlags groups[] = {{"Base", TRUE, TRUE, TRUE},
                                 {"Tools", FALSE, TRUE, TRUE},
                                 {"Docs", FALSE, FALSE, TRUE},
                                 {"Extra", FALSE, FALSE, FALSE}};
    MakeGroups(groups);
    const struct {
        int nType;
        const char* selected; // one letter per group in the order above: 1 selected
    } cases[] = {{0, "0000"}, {1, "1000"}, {2, "1100"}, {3, "1110"}, {4, "1111"}};
    for (const auto& c : cases) {
        theApp.SelectGroups(c.nType);
        std::string selected;
        for (const auto& g : groups)
            selected += theApp.m_pGroups->Find(g.key)->m_bSelected ? '1' : '0';
        EXPECT_EQ(selected, c.selected) << "setup type " << c.nType;
    }
    delete theApp.m_pGroups;
    theApp.m_pGroups = NULL;
}

// The dialog ends with OK once the file is there: the first OK finds nothing and the dialog
// stays; the diskette goes in (the file appears at the location) and the second OK ends
// it. The source folder stays as it was.
TEST_F(PromptTest, OkOnceTheFileIsPresentSucceeds) {
    theApp.SetSourceFolder("A:\\");
    struct Steps : sim::user::InputSource {
        std::function<void()> insertDiskette;
        int n = 0;
        bool OnIdle() override {
            const HWND dlg = sim::user::ActiveDialog();
            if (dlg == NULL || sim::user::DialogTemplateId(dlg) != std::to_string(IDD_INSERTDISK))
                return false;
            if (++n == 2)
                insertDiskette();
            // A dialog still up after the second OK is cancelled, so the test fails.
            return sim::user::ClickControl(dlg, n <= 2 ? IDOK : IDCANCEL);
        }
    } steps;
    steps.insertDiskette = [this] { WriteFile("A:\\TWO.DAT", "2"); };
    sim::user::SetInputSource(&steps);
    const size_t nBeeps = Kinds("beep").size();
    EXPECT_TRUE(theApp.PromptForFile("TWO.DAT", 2));
    sim::user::SetInputSource(nullptr);
    EXPECT_EQ(steps.n, 2) << "one OK refused, the next accepted";
    EXPECT_EQ(Kinds("beep").size(), nBeeps + 1);
    EXPECT_EQ(Source(), "A:\\");
}

TEST_F(AppTest, ExitCodeTellsTheScriptHowTheRunEnded) {
    struct Case {
        BOOL bSuccess;
        BOOL bRestartNeeded;
        int nExitCode;
    };
    const Case cases[] = {
        {TRUE, FALSE, 0},
        {TRUE, TRUE, ERROR_SUCCESS_REBOOT_REQUIRED},
        {FALSE, FALSE, 1},
        {FALSE, TRUE, 1}, // a failed run is failed, whatever waits for the restart
    };
    for (const Case& c : cases) {
        theApp.m_bSuccess = c.bSuccess;
        theApp.m_bRestartNeeded = c.bRestartNeeded;
        EXPECT_EQ(theApp.ExitInstance(), c.nExitCode)
            << "success " << c.bSuccess << ", restart " << c.bRestartNeeded;
    }
    EXPECT_EQ(ERROR_SUCCESS_REBOOT_REQUIRED, 3010);
}

} // namespace
