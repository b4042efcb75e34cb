// The insert-diskette dialog when the files are elsewhere: OK with the file still missing
// folds out the location and Browse, the folder chooser picks the folder that holds the
// file, and OK then goes on reading from there.
#include "app_fixture.h"
#include "resources/resource.h"
#include "sim/user.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using wnsetup::testing::DisketteTest;

class InsertDiskTest : public DisketteTest {};

// One step each time the program waits; the steps check what is on screen and give one
// input.
struct Steps : sim::user::InputSource {
    std::vector<std::function<void(HWND)>> steps;
    std::size_t next = 0;
    bool OnIdle() override {
        if (next >= steps.size())
            return false;
        steps[next++](sim::user::ActiveDialog());
        return true;
    }
};

std::string Template(HWND dlg) {
    return dlg != NULL ? sim::user::DialogTemplateId(dlg) : "";
}

void ClickFolderLine(HWND dlg, const char* text) {
    const HWND list = GetDlgItem(dlg, IDC_LST2);
    const LRESULT line = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(text));
    ASSERT_NE(line, LB_ERR) << text;
    RECT r;
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    sim::user::ClickAt(p);
}

TEST_F(InsertDiskTest, BrowsePointsTheDialogAtTheFolderThatHoldsTheFile) {
    // The source folder's name ends in no diskette number, so no sibling is looked in.
    WriteFile("C:\\SETUP\\WNSETUP.INI", "");
    WriteFile("C:\\SETUP\\DISKS\\TWO\\TWO.DAT", "2");
    theApp.SetSourceFolder("C:\\SETUP\\");
    const std::string insert = std::to_string(IDD_INSERTDISK);
    const std::string chooser = std::to_string(IDD_CHANGEFOLDER);

    Steps s;
    s.steps = {
        [&](HWND dlg) {
            ASSERT_EQ(Template(dlg), insert);
            // Folded: the location and Browse cannot be reached.
            EXPECT_FALSE(sim::user::IsEnabled(GetDlgItem(dlg, IDC_BROWSE)));
            sim::user::ClickControl(dlg, IDOK);
        },
        [&](HWND dlg) {
            // The file is still missing: the dialog stayed and shows its lower part.
            ASSERT_EQ(Template(dlg), insert);
            EXPECT_TRUE(sim::user::IsEnabled(GetDlgItem(dlg, IDC_BROWSE)));
            EXPECT_TRUE(sim::user::IsShown(GetDlgItem(dlg, IDC_LOCATION)));
            EXPECT_EQ(sim::user::WindowText(GetDlgItem(dlg, IDC_LOCATION)), "C:\\SETUP");
            sim::user::ClickControl(dlg, IDC_BROWSE);
        },
        [&](HWND dlg) {
            ASSERT_EQ(Template(dlg), chooser);
            ClickFolderLine(dlg, "disks");
        },
        [&](HWND) { sim::user::PressEnter(); },
        [&](HWND dlg) { ClickFolderLine(dlg, "two"); },
        [&](HWND) { sim::user::PressEnter(); },
        [&](HWND dlg) {
            ASSERT_EQ(Template(dlg), chooser);
            EXPECT_EQ(sim::user::WindowText(GetDlgItem(dlg, IDC_PATHTEXT)),
                      "c:\\setup\\disks\\two");
            sim::user::ClickControl(dlg, IDOK);
        },
        [&](HWND dlg) {
            ASSERT_EQ(Template(dlg), insert);
            EXPECT_EQ(sim::user::WindowText(GetDlgItem(dlg, IDC_LOCATION)),
                      "c:\\setup\\disks\\two");
            sim::user::ClickControl(dlg, IDOK);
        },
    };
    sim::user::SetInputSource(&s);
    const std::size_t nBeeps = Kinds("beep").size();
    EXPECT_TRUE(theApp.PromptForFile("TWO.DAT", 2));
    sim::user::SetInputSource(nullptr);

    EXPECT_EQ(s.next, s.steps.size());
    EXPECT_EQ(Kinds("beep").size(), nBeeps + 1) << "the first OK only";
    // The rest of the installation reads from the folder picked.
    CPathName file(*theApp.m_pSourcePath);
    file.SetFileName("TWO.DAT");
    EXPECT_TRUE(file.Exists()) << (LPCTSTR)theApp.m_pSourcePath->GetPath();
}

} // namespace
