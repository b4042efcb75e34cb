// Snapshots on a fresh machine: the window system tells observers when dialogs and
// message boxes come up; DialogSnapshots pictures each one the next time the program
// waits, numbered in order, skipping dialogs that went again unseen; the robot's snapshot
// step writes its own file; names that could leave the folder are refused.
#include "sim/display/png.h"
#include "sim/display/snapshots.h"
#include "sim/robot.h"
#include "sim/screen.h"
#include "sim/user/tests/user_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace sim::user;
using namespace sim::user::testing;

namespace {

// Observers hear a template's id as text, so pictures of this dialog are named 102.
constexpr WORD kWelcome = 102;
// The atoms by which a dialog template names the predefined button and static classes.
constexpr WORD kButton = 0x0080, kStatic = 0x0082;

// The dialog used throughout: a visible popup, so TakePending can find it among the desktop's
// windows, with OK as default button, so that Enter sends IDOK.
std::vector<std::uint8_t> Welcome() {
    return TemplateBuilder(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT, 20, 20,
                           180, 70, "Welcome")
        .Item(kStatic, WS_VISIBLE | SS_LEFT, 10, 10, 160, 10, 1000, "Welcome to Setup.")
        .Item(kButton, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 120, 48, 50, 14, IDOK, "OK")
        .Bytes();
}

// Gives each test a registered welcome dialog and a snapshot folder inside the simulated machine's
// own directory.
class SnapshotsTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        RegisterDialogs({{kWelcome, Welcome()}});
        // Just the path: the folder is left for the code under test to create.
        folder_ = machine_.dir() / "shots";
    }
    void TearDown() override {
        // The input sources are locals of the test bodies and are gone by now, so the pointer to
        // them is cleared before the base class takes the rest down.
        SetInputSource(nullptr);
        UserTest::TearDown();
    }
    // Sorted because directory iteration has no fixed order. A missing folder counts as empty.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        if (fs::exists(folder_))
            for (const auto& e : fs::directory_iterator(folder_))
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path folder_;
};

TEST_F(SnapshotsTest, ObserversHearOfTemplateDialogsAndMessageBoxes) {
    std::vector<std::string> heard;
    // The name alone is recorded when the window already exists at the time of the call; otherwise
    // the added text makes the comparison fail.
    const int token = AddDialogObserver([&heard](HWND dialog, const std::string& name) {
        heard.push_back(name + (IsWindow(dialog) ? "" : " (no window)"));
    });
    const HWND welcome = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kWelcome),
                                            nullptr, RecordingDialogProc, 0);
    ASSERT_NE(welcome, nullptr);
    // A dialog from an in-memory template has no id: it is not named.
    const TemplateBuilder loose(WS_POPUP | DS_SETFONT, 0, 0, 50, 20, "Loose");
    DestroyWindow(CreateDialogIndirectParamA(GetModuleHandleA(nullptr), loose.Get(), nullptr,
                                             RecordingDialogProc, 0));
    // MessageBoxA does not return until it is answered, so the key press has to be installed
    // beforehand.
    Script answer({[] { PressEnter(); }});
    SetInputSource(&answer);
    MessageBoxA(welcome, "Go on?", "Setup", MB_OK);
    EXPECT_EQ(heard, (std::vector<std::string>{"102", "msgbox"}));
    RemoveDialogObserver(token);
    // The second box comes up like the first, but with the observer removed the count stays at 2.
    Script again({[] { PressEnter(); }});
    SetInputSource(&again);
    MessageBoxA(welcome, "Again?", "Setup", MB_OK);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(SnapshotsTest, EachDialogIsPicturedAtTheNextWaitInOrder) {
    sim::display::DialogSnapshots snapshots(folder_);
    EXPECT_TRUE(fs::is_directory(folder_));
    std::vector<std::vector<std::string>> filesAtWaits;
    // At every wait: take the pictures (as wnsetup's input source does), then answer.
    struct Source : InputSource {
        sim::display::DialogSnapshots* snapshots;
        std::function<std::vector<std::string>()> files;
        std::vector<std::vector<std::string>>* seen;
        // The order matters: Enter may close the dialog or open the next one, so the picture and
        // the file list are taken first. What is stored is thus the state of the folder at that
        // very wait.
        bool OnIdle() override {
            snapshots->TakePending();
            seen->push_back(files());
            PressEnter();
            return true;
        }
    } source;
    source.snapshots = &snapshots;
    source.files = [this] { return Files(); };
    source.seen = &filesAtWaits;
    // Installed before any dialog runs, as the modal calls below wait for input inside themselves.
    SetInputSource(&source);

    // A dialog that comes and goes before the program waits was never seen.
    DestroyWindow(CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kWelcome), nullptr,
                                     RecordingDialogProc, 0));
    // Destroying the window does not withdraw its entry. The entry is dropped at the first wait,
    // and since only written pictures are counted, the numbers still start at 001.
    EXPECT_TRUE(snapshots.HasPending());
    // The modal dialog and the message box it asks are pictured when each waits.
    const HWND owner = Top();
    // Enter in the dialog arrives here as WM_COMMAND and opens the message box while the dialog is
    // still up. The second wait therefore happens inside MessageBoxA, before EndDialog, with both
    // windows on the screen.
    Answer() = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_COMMAND && GetWindowLongPtrA(h, DWLP_DLGPROC)) {
            MessageBoxA(h, "Sure?", "Setup", MB_OK);
            EndDialog(h, IDOK);
        }
        return false;
    };
    EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kWelcome), owner,
                              RecordingDialogProc, 0),
              IDOK);
    EXPECT_FALSE(snapshots.HasPending());
    // More waits than two are allowed; the first two are the ones compared.
    ASSERT_GE(filesAtWaits.size(), 2u);
    EXPECT_EQ(filesAtWaits[0], (std::vector<std::string>{"001-102.png"}));
    EXPECT_EQ(filesAtWaits[1], (std::vector<std::string>{"001-102.png", "002-msgbox.png"}));
    // Each picture holds the whole screen, not just the dialog, so its size is that of the screen.
    const sim::screen::Pixels dialog = sim::display::ReadPng(folder_ / "001-102.png");
    const sim::screen::Pixels box = sim::display::ReadPng(folder_ / "002-msgbox.png");
    EXPECT_EQ(dialog.width, sim::screen::Width());
    EXPECT_EQ(dialog.height, sim::screen::Height());
    EXPECT_NE(dialog.rgb, box.rgb); // the box covers part of the dialog
    EXPECT_EQ(snapshots.written().size(), 2u);
}

// A dialog made inside another one (a page's button bar) shows in its parent's picture
// and gets none of its own.
TEST_F(SnapshotsTest, ChildDialogsArePartOfTheirParentsPicture) {
    // WS_CHILD in this template is what sets the bar apart from the page.
    constexpr WORD kBar = 129;
    RegisterDialogs(
        {{kWelcome, Welcome()},
         {kBar, TemplateBuilder(WS_CHILD | WS_VISIBLE | DS_SETFONT, 0, 50, 180, 20, "")
                    .Item(kButton, WS_VISIBLE | BS_PUSHBUTTON, 10, 3, 50, 14, IDCANCEL, "Cancel")
                    .Bytes()}});
    sim::display::DialogSnapshots snapshots(folder_);
    const HWND page = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kWelcome),
                                         nullptr, RecordingDialogProc, 0);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kBar), page,
                                 RecordingDialogProc, 0),
              nullptr);
    // Called directly, without a wait. Both dialogs are pending, but the walk over the desktop's
    // own children meets the page and not the bar inside it, so one file results.
    snapshots.TakePending();
    EXPECT_EQ(Files(), (std::vector<std::string>{"001-102.png"}));
    DestroyWindow(page);
}

// The picture taken at a wait is named after the dialog on top of those that came up and
// are still shown. Three modeless dialogs from templates 102, 103 and 104 come up; each
// row then hides some or raises one before the wait.
TEST_F(SnapshotsTest, APictureIsNamedAfterWhatIsOnTheScreen) {
    constexpr WORD kIds[] = {102, 103, 104};
    struct Row {
        const char* name;
        std::vector<int> hide; // indexes into kIds hidden before the wait
        int raise;             // index raised to the top before the wait, or -1
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        /* 0 */ {"the last one is on top", {}, -1, {"001-104.png"}},
        /* 1 */ {"an earlier one raised", {}, 0, {"001-102.png"}},
        /* 2 */ {"the top one hidden again", {2}, -1, {"001-103.png"}},
        /* 3 */ {"all hidden again: no picture", {0, 1, 2}, -1, {}},
    };
    for (const Row& r : rows) {
        // An empty folder and a new DialogSnapshots for each row let every row count from 001.
        fs::remove_all(folder_);
        std::vector<std::pair<WORD, std::vector<std::uint8_t>>> templates;
        // All three ids share the same template, so the dialogs differ in nothing but the name
        // under test.
        for (WORD id : kIds)
            templates.push_back({id, Welcome()});
        RegisterDialogs(templates);
        sim::display::DialogSnapshots snapshots(folder_);
        std::vector<HWND> dialogs;
        for (WORD id : kIds)
            dialogs.push_back(CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id),
                                                 nullptr, RecordingDialogProc, 0));
        for (int i : r.hide)
            ShowWindow(dialogs[static_cast<std::size_t>(i)], SW_HIDE);
        // Changes the z-order alone; position and size stay. In row 1 this puts 102 above 104,
        // although 104 came up last.
        if (r.raise >= 0)
            SetWindowPos(dialogs[static_cast<std::size_t>(r.raise)], HWND_TOP, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE);
        // In row 2 the walk from the top skips the hidden 104 and stops at 103.
        snapshots.TakePending();
        EXPECT_EQ(Files(), r.expected) << r.name;
        // Holds for row 3 as well: the pending list is emptied even when no picture is written.
        EXPECT_FALSE(snapshots.HasPending()) << r.name;
        // Dialogs left open would lie on the screen of the next row.
        for (HWND d : dialogs)
            DestroyWindow(d);
    }
}

TEST_F(SnapshotsTest, ANewRunRemovesTheOlderRunsNumberedPicturesOnly) {
    fs::create_directories(folder_);
    const std::string older[] = {"001-102.png", "002-msgbox.png", "017-IDD_X.png"};
    // Each name misses the pattern in one way or another: 001-102.txt by its ending, 01-102.png
    // because its fourth character is no dash, abc-102.png because it has no digits in front.
    const std::string kept[] = {"welcome.png", "001-102.txt", "01-102.png", "notes.txt",
                                "abc-102.png"};
    for (const std::string& f : older)
        std::ofstream(folder_ / f) << "older run";
    // The text serves as a mark, checked at the end to show that the files were neither replaced
    // nor rewritten.
    for (const std::string& f : kept)
        std::ofstream(folder_ / f) << "the user's";
    {
        sim::display::DialogSnapshots snapshots(folder_);
        const HWND d = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kWelcome),
                                          nullptr, RecordingDialogProc, 0);
        snapshots.TakePending();
        DestroyWindow(d);
    }
    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    // This name was among the older files too: it is removed by the constructor and written afresh
    // by TakePending.
    expected.push_back("001-102.png");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Files(), expected);
    // ReadPng would throw on the old text, so a successful read proves that the file is the new
    // one.
    EXPECT_NE(sim::display::ReadPng(folder_ / "001-102.png").width, 0) << "a new picture";
    for (const std::string& f : kept) {
        std::ifstream in(folder_ / f);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "the user's") << f;
    }
}

TEST_F(SnapshotsTest, TheRobotsSnapshotStepWritesItsFile) {
    sim::Robot robot;
    // The snapshot comes before the key press, while the dialog is still open.
    robot.WaitDialog(kWelcome).Snapshot("welcome").Press(sim::RobotKey::Enter);
    // Goes to WriteSnapshot without a DialogSnapshots, which is why the file has no number in
    // front. WriteSnapshot also creates the folder.
    robot.SetSnapshotTaker([this](const std::string& name, std::string& why) {
        return sim::display::WriteSnapshot(folder_, name, why);
    });
    robot.Install();
    // Without EndDialog here the modal call below would not return after the robot's Enter.
    Answer() = [](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT&) {
        if (m == WM_COMMAND && LOWORD(wp) == IDOK && GetWindowLongPtrA(h, DWLP_DLGPROC))
            EndDialog(h, IDOK);
        return false;
    };
    EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kWelcome), nullptr,
                              RecordingDialogProc, 0),
              IDOK);
    robot.Uninstall();
    // Shows that the robot went through its steps, not merely that the dialog closed.
    EXPECT_TRUE(robot.finished());
    EXPECT_EQ(Files(), (std::vector<std::string>{"welcome.png"}));
    EXPECT_EQ(sim::display::ReadPng(folder_ / "welcome.png").width, sim::screen::Width());
}

// Checks both sides of the naming rule: SnapshotFileStem repairs a name, while WriteSnapshot
// refuses one that would need repair. It needs no windows and so no fixture.
TEST(SnapshotNamesTest, NamesStayInsideTheFolder) {
    // In IDD/../X the two slashes become '_' and the dots stay, harmless without a separator. A
    // leading dot is kept behind an added '_', and an empty name becomes a single '_'.
    const std::pair<std::string, std::string> stems[] = {
        {"102", "102"},           {"msgbox", "msgbox"},    {"IDD_WELCOME", "IDD_WELCOME"},
        {"IDD/../X", "IDD_.._X"}, {".hidden", "_.hidden"}, {"", "_"},
        {"a b\\c", "a_b_c"},
    };
    for (const auto& [name, stem] : stems)
        EXPECT_EQ(sim::display::SnapshotFileStem(name), stem) << name;

    const fs::path folder = fs::temp_directory_path() / ("sim-snap-" + std::to_string(::getpid()));
    // The empty name has its own check; the others are refused because their stem differs from the
    // name.
    for (const std::string bad : {"../up", "a/b", "", ".x", "a b"}) {
        std::string why;
        EXPECT_FALSE(sim::display::WriteSnapshot(folder, bad, why)) << bad;
        EXPECT_NE(why.find("cannot name a snapshot"), std::string::npos) << why;
    }
    // The name is checked before the folder is made, so refused names leave nothing on the disk.
    EXPECT_FALSE(fs::exists(folder));
}

} // namespace
