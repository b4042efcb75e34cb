// The folder chooser on a fresh machine, driven by a scripted user: where it starts,
// opening folders in its list, the path it shows, and what OK, Cancel and an empty path
// leave in the caller's string.
#include "ui/folderdlg.h"

#include "afx/tests/wnd_fixture.h"
#include "resources/resource.h"
#include "setup_resources.h"
#include "sim/kernel/journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using afx_testing::Script;

class FolderDialogTest : public afx_testing::WndTest {
protected:
    void SetUp() override {
        WndTest::SetUp();
        RegisterSetupResources();
        // Parents come before their children, because CreateDirectoryA makes one level at a time.
        for (const char* folder :
             {"C:\\DIST", "C:\\DIST\\DISK01", "C:\\DIST\\DISK02", "C:\\DIST\\DISK03", "C:\\OTHER"})
            ASSERT_TRUE(CreateDirectoryA(folder, NULL)) << folder;
    }
};

HWND Chooser() {
    const HWND dlg = sim::user::ActiveDialog();
    EXPECT_NE(dlg, nullptr);
    // The template id comes back as text, hence the conversion of the number.
    EXPECT_EQ(sim::user::DialogTemplateId(dlg), std::to_string(IDD_CHANGEFOLDER));
    return dlg;
}

// What the user does in the chooser, one input a step.
struct Action {
    enum Kind { ClickLine, Enter, Ok, Cancel } kind;
    // The default lets the other kinds be written with the kind alone, as in {Action::Ok}.
    const char* line = ""; // ClickLine: the folder list's line
};

// What the chooser shows before each step: the folder list's selected line (the current
// folder's, until the user clicks another) and the path above the lists (1034).
struct Shown {
    std::string selectedLine;
    std::string pathText;
};

std::string SelectedLine(HWND list) {
    const LRESULT line = SendMessageA(list, LB_GETCURSEL, 0, 0);
    // Stays empty when no line is selected. LB_GETTEXT is told no buffer size, so the buffer has
    // to hold the longest line of the list.
    char text[MAX_PATH] = {};
    if (line != LB_ERR)
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text));
    return text;
}

TEST_F(FolderDialogTest, TheUserOpensFoldersAndOkHandsTheLastOneBack) {
    struct Case {
        const char* name;
        const char* start;
        std::vector<Action> actions;
        // When no folder was opened, or after Cancel, this is the caller's string unchanged, with
        // its capitals and closing backslash. After a folder was opened and OK pressed it is the
        // list's path, in lower case and without the backslash.
        const char* result;
        const char* firstFolder;  // the line of the folder the dialog opened in
        const char* lastPathText; // 1034 before the last action
    };
    const Case cases[] = {
        {"OK at once keeps the path given",
         "C:\\DIST\\DISK01\\",
         {{Action::Ok}},
         "C:\\DIST\\DISK01\\",
         "disk01",
         "C:\\DIST\\DISK01\\"},
        {"up one level and into a sibling",
         "C:\\DIST\\DISK01\\",
         {{Action::ClickLine, "dist"},
          {Action::Enter},
          {Action::ClickLine, "disk02"},
          {Action::Enter},
          {Action::Ok}},
         "c:\\dist\\disk02",
         "disk01",
         "c:\\dist\\disk02"},
        {"a path that does not exist starts at the nearest folder above it",
         "C:\\DIST\\GONE\\DEEPER\\",
         {{Action::ClickLine, "disk03"}, {Action::Enter}, {Action::Ok}},
         "c:\\dist\\disk03",
         "dist",
         "c:\\dist\\disk03"},
        {"from the root into another tree",
         "C:\\DIST\\",
         {{Action::ClickLine, "c:\\"},
          {Action::Enter},
          {Action::ClickLine, "other"},
          {Action::Enter},
          {Action::Ok}},
         "c:\\other",
         "dist",
         "c:\\other"},
        {"Cancel leaves the path alone",
         "C:\\DIST\\DISK01\\",
         {{Action::ClickLine, "dist"}, {Action::Enter}, {Action::Cancel}},
         "C:\\DIST\\DISK01\\",
         "disk01",
         "c:\\dist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Shown> shown;
        std::vector<Script::Step> steps;
        for (const Action& a : c.actions) {
            // The action is copied into the step, while shown is a reference to the vector of this
            // pass, which outlives the script.
            steps.push_back([a, &shown] {
                const HWND dlg = Chooser();
                // Recorded before the action is carried out, so the first entry is the state on
                // opening and the last one the state just before OK or Cancel. The case with a
                // sibling folder has five actions and so five entries, the last taken after disk02
                // was opened.
                shown.push_back({SelectedLine(GetDlgItem(dlg, IDC_LST2)),
                                 sim::user::WindowText(GetDlgItem(dlg, IDC_PATHTEXT))});
                EXPECT_FALSE(sim::user::IsShown(GetDlgItem(dlg, IDC_PATH)));
                EXPECT_TRUE(sim::user::IsShown(GetDlgItem(dlg, IDC_PATHTEXT)));
                switch (a.kind) {
                case Action::ClickLine: {
                    const HWND list = GetDlgItem(dlg, IDC_LST2);
                    // The -1 makes the search start at the first line. The match covers the whole
                    // line but ignores case.
                    const LRESULT line =
                        SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(a.line));
                    ASSERT_NE(line, LB_ERR) << a.line;
                    RECT r;
                    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(line),
                                 reinterpret_cast<LPARAM>(&r));
                    // The item's rectangle is in the list's client coordinates; its centre is
                    // converted to the screen, where the click is made. The click only selects the
                    // line, and the Enter that follows in the cases opens it.
                    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                    ClientToScreen(list, &p);
                    sim::user::ClickAt(p);
                    break;
                }
                case Action::Enter:
                    sim::user::PressEnter();
                    break;
                case Action::Ok:
                    sim::user::ClickControl(dlg, IDOK);
                    break;
                case Action::Cancel:
                    sim::user::ClickControl(dlg, IDCANCEL);
                    break;
                }
            });
        }
        Script script(std::move(steps));
        sim::user::SetInputSource(&script);
        // The string goes in as the starting folder and comes out as the result, so one variable
        // serves both.
        CString strPath = c.start;
        CFolderDialog dlg;
        dlg.BrowseForFolder(strPath);
        // Cleared while the script still exists, since it is destroyed at the end of this pass.
        sim::user::SetInputSource(nullptr);

        EXPECT_EQ(script.done(), c.actions.size());
        EXPECT_EQ(std::string(strPath), c.result);
        // Fatal, because front() and back() below must not be called on an empty vector.
        ASSERT_EQ(shown.size(), c.actions.size());
        EXPECT_EQ(shown.front().selectedLine, c.firstFolder);
        // The path shown starts as the caller's and follows every folder opened.
        EXPECT_EQ(shown.front().pathText, c.start);
        EXPECT_EQ(shown.back().pathText, c.lastPathText);
        // The chooser has to be gone after each case, or the next one would start with it still
        // active.
        EXPECT_EQ(sim::user::ActiveDialog(), nullptr);
    }
}

TEST_F(FolderDialogTest, AnEmptyPathIsRefusedWithoutOpeningTheDialog) {
    std::vector<std::string> seen;
    Script script({[&seen] {
        const HWND box = sim::user::ActiveDialog();
        // Notes which kind of window came up, so a failure names the template of an unexpected
        // dialog.
        seen.push_back(sim::user::IsMessageBox(box) ? "message box"
                                                    : sim::user::DialogTemplateId(box));
        sim::user::PressEnter();
    }});
    sim::user::SetInputSource(&script);
    CString strPath;
    CFolderDialog dlg;
    dlg.BrowseForFolder(strPath);
    sim::user::SetInputSource(nullptr);

    EXPECT_EQ(seen, std::vector<std::string>{"message box"});
    EXPECT_TRUE(strPath.IsEmpty());
    CString strEmpty;
    // The expected text is taken from the string table, so the test follows a change of the
    // wording there.
    strEmpty.LoadString(IDS_EMPTYPATH);
    bool found = false;
    // The number of fields is tested before one is read, as entries of other kinds may have fewer.
    for (const sim::JournalEntry& e : sim::ReadJournal())
        if (e.kind == "msgbox" && e.fields.size() > 1 && e.fields[1] == std::string(strEmpty))
            found = true;
    EXPECT_TRUE(found);
    // The script saw one window only; the journal confirms that the chooser was not opened at any
    // other moment either.
    for (const sim::JournalEntry& e : sim::ReadJournal())
        EXPECT_FALSE(e.kind == "dialog" && !e.fields.empty() &&
                     e.fields[0] == std::to_string(IDD_CHANGEFOLDER));
}

} // namespace
