// The robot driving real dialogs of the window system: a small program made of two dialog
// templates and a message box, run modal and modeless, and every kind of failure.
#include "sim/robot.h"

#include "sim/kernel/journal.h"
#include "sim/resources.h"
#include "sim/testing/dialog_template.h"
#include "sim/testing/machine_fixture.h"
#include "sim/user.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace sim {
namespace {

// A template with 8-point "MS Sans Serif" at (10, 10).
testing::TemplateBuilder Template(DWORD style, short cx, short cy, const std::string& title) {
    return testing::TemplateBuilder(style | DS_SETFONT, 10, 10, cx, cy, title);
}

constexpr WORD kButton = testing::kButtonAtom, kEdit = testing::kEditAtom,
               kStatic = testing::kStaticAtom;
constexpr DWORD kShown = WS_VISIBLE;

// Dialog 102, "Folder": a folder edit, a button that asks a question, the usual Next and
// Cancel, and controls in every state a step can meet.
enum : WORD {
    kFolderDialog = 102,
    kDoneDialog = 103,
    kFolderEdit = 1001,
    kCheck = 1005,
    kNext = 1020,
    kStatus = 1026,
    kDisabled = 1030,
    kHidden = 1031,
    kReadOnly = 1040,
    kSameA = 1050,
    kSameB = 1051,
};

std::vector<std::uint8_t> FolderTemplate() {
    return Template(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE, 240, 120,
                    "Folder")
        .Item(kStatic, kShown | SS_LEFT, 8, 8, 40, 8, 1000, "&Folder:")
        .Item(kEdit, kShown | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 50, 6, 120, 12, kFolderEdit,
              "C:\\ASPI")
        .Item(kButton, kShown | WS_TABSTOP | BS_PUSHBUTTON, 176, 6, 50, 14, kCheck, "&Check")
        .Item(kStatic, kShown | SS_LEFT, 8, 26, 100, 8, kStatus, "ready")
        .Item(kButton, kShown | WS_TABSTOP | WS_DISABLED, 8, 40, 50, 14, kDisabled, "Disabled")
        .Item(kButton, WS_TABSTOP, 60, 40, 50, 14, kHidden, "Hidden")
        .Item(kEdit, kShown | WS_BORDER | ES_READONLY, 112, 40, 60, 12, kReadOnly, "fixed")
        .Item(kButton, kShown | WS_TABSTOP, 8, 60, 50, 14, kSameA, "Same")
        .Item(kButton, kShown | WS_TABSTOP, 60, 60, 50, 14, kSameB, "S&ame")
        .Item(kButton, kShown | WS_TABSTOP | BS_DEFPUSHBUTTON, 120, 100, 50, 14, kNext, "&Next >")
        .Item(kButton, kShown | WS_TABSTOP, 180, 100, 50, 14, IDCANCEL, "Cancel")
        .Bytes();
}

std::vector<std::uint8_t> DoneTemplate() {
    return Template(WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE, 160, 60, "Done")
        .Item(kStatic, kShown | SS_LEFT, 8, 8, 140, 8, kStatus, "Installed in C:\\WNASPI")
        .Item(kButton, kShown | WS_TABSTOP | BS_DEFPUSHBUTTON, 50, 36, 50, 14, IDOK, "OK")
        .Bytes();
}

// ---- The program under the robot ----

struct Record {
    bool modeless = false;
    std::vector<std::pair<int, int>> commands; // (template, control id) of each BN_CLICKED
    std::string folder;                        // the edit's text when Next was clicked
    std::vector<int> answers;                  // what MessageBoxA returned
    INT_PTR folderResult = 0, doneResult = 0;
};
Record g;

INT_PTR CALLBACK FolderProc(HWND h, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg != WM_COMMAND || HIWORD(wp) != BN_CLICKED)
        return FALSE;
    const int id = LOWORD(wp);
    g.commands.emplace_back(kFolderDialog, id);
    if (id == kCheck) {
        const int answer =
            MessageBoxA(h, "Overwrite C:\\ASPI?", "Setup", MB_YESNO | MB_ICONQUESTION);
        g.answers.push_back(answer);
        SetDlgItemTextA(h, kStatus, answer == IDYES ? "overwrite" : "keep");
        return TRUE;
    }
    if (id != kNext && id != IDCANCEL)
        return TRUE;
    char text[MAX_PATH] = {};
    GetDlgItemTextA(h, kFolderEdit, text, sizeof text);
    g.folder = text;
    if (g.modeless) {
        g.folderResult = id;
        DestroyWindow(h);
        PostQuitMessage(0);
    } else {
        EndDialog(h, id);
    }
    return TRUE;
}

INT_PTR CALLBACK DoneProc(HWND h, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg != WM_COMMAND || HIWORD(wp) != BN_CLICKED)
        return FALSE;
    g.commands.emplace_back(kDoneDialog, LOWORD(wp));
    if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)
        EndDialog(h, LOWORD(wp));
    return TRUE;
}

// The folder dialog as a modal dialog, then (after Next) the closing dialog.
void RunModal() {
    const HINSTANCE inst = GetModuleHandleA(nullptr);
    g.folderResult = DialogBoxParamA(inst, MAKEINTRESOURCEA(kFolderDialog), nullptr, FolderProc, 0);
    if (g.folderResult == kNext)
        g.doneResult = DialogBoxParamA(inst, MAKEINTRESOURCEA(kDoneDialog), nullptr, DoneProc, 0);
}

// The folder dialog as a modeless dialog with the program's own message loop.
void RunModeless() {
    g.modeless = true;
    const HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kFolderDialog),
                                        nullptr, FolderProc, 0);
    ASSERT_NE(dlg, nullptr);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        if (IsWindow(dlg) && IsDialogMessageA(dlg, &m))
            continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

class RobotTest : public sim::testing::MachineTest {
protected:
    void SetUp() override {
        user::ResetWindowSystem();
        g = Record{};
        RegisterResources({
            {ResourceId::Number(5), ResourceId::Number(kFolderDialog), 0x0409, FolderTemplate()},
            {ResourceId::Number(5), ResourceId::Number(kDoneDialog), 0x0409, DoneTemplate()},
        });
    }
    void TearDown() override {
        user::ResetWindowSystem();
        RegisterResources({});
    }
    static std::vector<std::vector<std::string>> Journal(const std::string& kind) {
        std::vector<std::vector<std::string>> out;
        for (const JournalEntry& e : ReadJournal())
            if (e.kind == kind)
                out.push_back(e.fields);
        return out;
    }
};

using Commands = std::vector<std::pair<int, int>>;

TEST_F(RobotTest, AScriptDrivesTwoModalDialogsAndAMessageBoxInOrder) {
    Robot robot = Robot::FromText(R"(# the whole program, as a user goes through it
wait 102
type 1001 "C:\\WNASPI"
click "check"                       # letter case and the & are ignored
answer yes contains "Overwrite"
expect-text 1026 "overwrite"
expect-enabled 1030 false
expect-visible 1031 false
click 1020
wait 103
expect-text 1026 contains "WNASPI"
key enter
)",
                                  "setup.robot");
    std::ostringstream trace;
    robot.SetTrace(&trace);
    robot.Install();
    RunModal();

    EXPECT_TRUE(robot.finished());
    EXPECT_EQ(g.commands,
              (Commands{{kFolderDialog, kCheck}, {kFolderDialog, kNext}, {kDoneDialog, IDOK}}));
    EXPECT_EQ(g.folder, "C:\\WNASPI");
    EXPECT_EQ(g.answers, std::vector<int>{IDYES});
    EXPECT_EQ(g.folderResult, kNext);
    EXPECT_EQ(g.doneResult, IDOK);

    const auto dialogs = Journal("dialog");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].at(0), "102");
    EXPECT_EQ(dialogs[1].at(0), "103");
    const auto boxes = Journal("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].at(1), "Overwrite C:\\ASPI?");
    EXPECT_EQ(boxes[0].back(), "IDYES");

    // The trace names every step once, in script order.
    std::vector<int> lines;
    std::istringstream in(trace.str());
    for (std::string l; std::getline(in, l);) {
        const auto at = l.find("setup.robot:");
        ASSERT_NE(at, std::string::npos) << l;
        lines.push_back(std::stoi(l.substr(at + 12)));
    }
    EXPECT_EQ(lines, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

// A person at the keyboard only: the folder dialog opens with the focus on its edit, the
// first tab stop; Tab and Shift+Tab move it over the disabled and hidden buttons, Space
// presses the focused button, Enter the default one, Alt and a letter its button.
TEST_F(RobotTest, TheKeyboardAloneDrivesTheDialogs) {
    struct Row {
        const char* name;
        const char* script;
        Commands commands;
        INT_PTR folderResult;
    };
    const Row rows[] = {
        /* 0 */ {"Enter in the edit presses Next, Space the closing OK",
                 "wait 102\nkey enter\nwait 103\nkey space\n",
                 {{kFolderDialog, kNext}, {kDoneDialog, IDOK}},
                 kNext},
        /* 1 */
        {"Shift+Tab from the edit wraps to Cancel",
         "wait 102\nkey shift+tab\nkey space\n",
         {{kFolderDialog, IDCANCEL}},
         IDCANCEL},
        /* 2 */
        {"Tab passes the disabled and hidden buttons",
         "wait 102\nkey tab\nkey tab\nkey tab\nkey space\nkey escape\n",
         {{kFolderDialog, kSameB}, {kFolderDialog, IDCANCEL}},
         IDCANCEL},
        /* 3 */
        {"Enter on a focused button presses it, not the default",
         "wait 102\nkey tab\nkey tab\nkey enter\nkey escape\n",
         {{kFolderDialog, kSameA}, {kFolderDialog, IDCANCEL}},
         IDCANCEL},
        /* 4 */
        {"Alt+N presses Next",
         "wait 102\nkey alt+n\nwait 103\nkey enter\n",
         {{kFolderDialog, kNext}, {kDoneDialog, IDOK}},
         kNext},
    };
    for (const Row& r : rows) {
        user::ResetWindowSystem();
        g = Record{};
        RegisterResources({
            {ResourceId::Number(5), ResourceId::Number(kFolderDialog), 0x0409, FolderTemplate()},
            {ResourceId::Number(5), ResourceId::Number(kDoneDialog), 0x0409, DoneTemplate()},
        });
        Robot robot = Robot::FromText(r.script, "keys.robot");
        robot.Install();
        RunModal();
        robot.Uninstall();
        EXPECT_TRUE(robot.finished()) << r.name;
        EXPECT_EQ(g.commands, r.commands) << r.name;
        EXPECT_EQ(g.folderResult, r.folderResult) << r.name;
    }
}

TEST_F(RobotTest, TypingReplacesTheWholeTextEvenWithNothing) {
    Robot robot;
    robot.WaitDialog(kFolderDialog)
        .Type(kFolderEdit, "")
        .ExpectText(kFolderEdit, "")
        .Click(IDCANCEL);
    robot.Install();
    RunModal();
    EXPECT_TRUE(robot.finished());
    EXPECT_EQ(g.folder, "");
    EXPECT_EQ(g.folderResult, IDCANCEL);
}

struct KeyRow {
    const char* name;
    std::vector<RobotStep> steps; // after the wait for the folder dialog
    int command;                  // the BN_CLICKED the dialog receives
};

RobotStep KeyStep(RobotKey k, char mnemonic = 0) {
    RobotStep s;
    s.kind = RobotStep::Kind::Key;
    s.key = k;
    s.mnemonic = mnemonic;
    return s;
}

void PrintTo(const KeyRow& row, std::ostream* out) {
    *out << row.name;
}

class RobotKeys : public RobotTest, public ::testing::WithParamInterface<KeyRow> {};

TEST_P(RobotKeys, KeysReachAModelessDialogThroughItsLoop) {
    Robot robot;
    robot.WaitDialog(kFolderDialog);
    for (const RobotStep& s : GetParam().steps)
        robot.Add(s);
    robot.Install();
    RunModeless();
    EXPECT_TRUE(robot.finished());
    EXPECT_EQ(g.commands, (Commands{{kFolderDialog, GetParam().command}}));
    EXPECT_EQ(g.folderResult, GetParam().command);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RobotKeys,
    ::testing::Values(KeyRow{"EnterGivesTheDefaultButton", {KeyStep(RobotKey::Enter)}, kNext},
                      KeyRow{"EscapeGivesCancel", {KeyStep(RobotKey::Escape)}, IDCANCEL},
                      KeyRow{"AltF4ClosesAsCancel", {KeyStep(RobotKey::AltF4)}, IDCANCEL},
                      KeyRow{"AltLetterIsTheMnemonic", {KeyStep(RobotKey::Enter, 'n')}, kNext},
                      // The edit has the focus first; Shift+Tab goes back round to Cancel.
                      KeyRow{"ShiftTabThenEnterGivesTheFocusedButton",
                             {KeyStep(RobotKey::ShiftTab), KeyStep(RobotKey::Enter)},
                             IDCANCEL}),
    [](const auto& info) { return std::string(info.param.name); });

struct AnswerRow {
    const char* name;
    UINT style;
    const char* step;
    int result;
};

void PrintTo(const AnswerRow& row, std::ostream* out) {
    *out << row.name;
}

class RobotAnswers : public RobotTest, public ::testing::WithParamInterface<AnswerRow> {};

TEST_P(RobotAnswers, AnAnswerIsWhatMessageBoxReturns) {
    Robot robot = Robot::FromText(GetParam().step);
    robot.Install();
    EXPECT_EQ(MessageBoxA(nullptr, "Insert disk 2 in drive A:", "Setup", GetParam().style),
              GetParam().result);
    EXPECT_TRUE(robot.finished());
    const auto boxes = Journal("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].at(0), "Setup");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RobotAnswers,
    ::testing::Values(
        AnswerRow{"Ok", MB_OK, "answer ok", IDOK},
        AnswerRow{"Cancel", MB_OKCANCEL, "answer cancel contains \"disk 2\"", IDCANCEL},
        AnswerRow{"NoByText", MB_YESNO, "answer \"&No\"", IDNO},
        AnswerRow{"NoByShownText", MB_YESNOCANCEL, "answer \"no\"", IDNO},
        AnswerRow{"Retry", MB_RETRYCANCEL | MB_ICONEXCLAMATION, "answer retry", IDRETRY},
        AnswerRow{"Ignore", MB_ABORTRETRYIGNORE, "answer ignore", IDIGNORE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RobotTest, SnapshotsGoToTheTakerWithTheScreenOfTheirMoment) {
    Robot robot = Robot::FromText("wait 102\nsnapshot folder\nclick 1020\nwait 103\n"
                                  "snapshot done\nkey enter");
    std::vector<std::string> taken;
    robot.SetSnapshotTaker([&taken](const std::string& name, std::string&) {
        taken.push_back(name + "@" + user::DialogTemplateId(user::ActiveDialog()));
        return true;
    });
    robot.Install();
    RunModal();
    EXPECT_EQ(taken, (std::vector<std::string>{"folder@102", "done@103"}));
}

TEST_F(RobotTest, UninstallingPutsThePreviousSourceBack) {
    Robot outer, inner;
    outer.Install();
    inner.Install();
    inner.Uninstall();
    EXPECT_EQ(user::SetInputSource(nullptr), &outer);
    user::SetInputSource(&outer);
    {
        Robot moved = std::move(outer); // the installed robot moves with its installation
        EXPECT_EQ(user::SetInputSource(&moved), &moved);
    }
    EXPECT_EQ(user::SetInputSource(nullptr), nullptr);
}

// A wizard-like frame: a popup dialog that holds a page dialog as its child.
constexpr WORD kFrameDialog = 104, kPageDialog = 105;

INT_PTR CALLBACK PageProc(HWND h, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg != WM_COMMAND || HIWORD(wp) != BN_CLICKED)
        return FALSE;
    g.commands.emplace_back(kPageDialog, LOWORD(wp));
    if (LOWORD(wp) == kNext) {
        char text[MAX_PATH] = {};
        GetDlgItemTextA(h, kFolderEdit, text, sizeof text);
        g.folder = text;
        DestroyWindow(GetParent(h));
        PostQuitMessage(0);
    }
    return TRUE;
}

INT_PTR CALLBACK FrameProc(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

TEST_F(RobotTest, APageInsideAFrameIsWaitedForAndDriven) {
    RegisterResources({
        {ResourceId::Number(5), ResourceId::Number(kFrameDialog), 0x0409,
         Template(WS_POPUP | WS_CAPTION | WS_VISIBLE, 260, 140, "Setup").Bytes()},
        {ResourceId::Number(5), ResourceId::Number(kPageDialog), 0x0409,
         Template(WS_CHILD | WS_VISIBLE | DS_CONTROL, 240, 100, "")
             .Item(kEdit, kShown | WS_BORDER | WS_TABSTOP, 8, 8, 120, 12, kFolderEdit, "")
             .Item(kButton, kShown | WS_TABSTOP, 180, 80, 50, 14, kNext, "&Next >")
             .Bytes()},
    });
    const HINSTANCE inst = GetModuleHandleA(nullptr);
    const HWND frame =
        CreateDialogParamA(inst, MAKEINTRESOURCEA(kFrameDialog), nullptr, FrameProc, 0);
    ASSERT_NE(frame, nullptr);
    const HWND page = CreateDialogParamA(inst, MAKEINTRESOURCEA(kPageDialog), frame, PageProc, 0);
    ASSERT_NE(page, nullptr);

    Robot robot = Robot::FromText("wait 104\nwait 105\ntype 1001 \"D:\\\\X\"\nclick \"next >\"");
    robot.Install();
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        if (IsWindow(frame) && IsDialogMessageA(frame, &m))
            continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    EXPECT_TRUE(robot.finished());
    EXPECT_EQ(g.commands, (Commands{{kPageDialog, kNext}}));
    EXPECT_EQ(g.folder, "D:\\X");
}

// ---- Failures ----

// A regular expression that matches these texts in this order.
std::string InOrder(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty())
            out += ".*";
        for (char c : p) {
            if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos)
                out += '\\';
            out += c;
        }
    }
    return out;
}

struct FailureRow {
    const char* name;
    const char* script;
    std::vector<std::string> message; // parts of standard error, in order
};

void PrintTo(const FailureRow& row, std::ostream* out) {
    *out << row.name;
}

class RobotFailures : public RobotTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(RobotFailures, AFailedStepEndsTheRunNamingTheStepAndTheScreen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Robot robot = Robot::FromText(GetParam().script, "setup.robot");
            robot.Install();
            RunModal();
            std::exit(0);
        },
        ::testing::ExitedWithCode(kRobotFailedExitCode), InOrder(GetParam().message));
}

// The folder dialog as every failure message shows it.
const std::vector<std::string> kFolderScreen = {
    "on screen: active: window of class #32770 \"Folder\", template 102, controls:",
    "1001 Edit \"C:\\ASPI\"",
    "1030 Button \"Disabled\" disabled",
    "1031 Button \"Hidden\" hidden",
    "1020 Button \"&Next >\"",
    "2 Button \"Cancel\""};

std::vector<std::string> Message(std::vector<std::string> head,
                                 const std::vector<std::string>& screen = kFolderScreen) {
    head.insert(head.end(), screen.begin(), screen.end());
    return head;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RobotFailures,
    ::testing::Values(
        FailureRow{"WaitForADialogThatIsNotThere", "wait 102\nwait 103",
                   Message({"robot: step 2 (setup.robot:2: wait 103) failed: dialog 103 is not "
                            "the active window"})},
        FailureRow{"ClickAMissingId", "click 999",
                   Message({"step 1 (setup.robot:1: click 999) failed: the active window has no "
                            "control 999"})},
        FailureRow{"ClickADisabledControl", "# first\n\nclick 1030",
                   Message({"step 1 (setup.robot:3: click 1030) failed: control 1030 is "
                            "disabled"})},
        FailureRow{"ClickAHiddenControl", "click 1031",
                   Message({"step 1 (setup.robot:1: click 1031) failed: control 1031 is hidden"})},
        FailureRow{"ClickATextNoControlShows", "click \"Finish\"",
                   Message({"failed: no control of the active window reads \"Finish\""})},
        FailureRow{"ClickATextTwoControlsShow", "click \"same\"",
                   Message({"failed: 2 controls read \"same\" (ids 1050 1051): click one by id"})},
        FailureRow{"ClickAHiddenControlByText", "click \"hidden\"",
                   Message({"failed: the control reading \"hidden\" (control 1031) is hidden"})},
        FailureRow{"TypeIntoAButton", "type 1020 \"x\"",
                   Message({"failed: control 1020 is not an edit control (its class is Button)"})},
        FailureRow{"TypeIntoAReadOnlyEdit", "type 1040 \"x\"",
                   Message({"failed: control 1040 is read-only"})},
        FailureRow{"AnswerWithoutAMessageBox", "answer ok",
                   Message({"step 1 (setup.robot:1: answer ok) failed: no message box is the "
                            "active window"})},
        FailureRow{"AnswerABoxThatSaysSomethingElse",
                   "click 1005\nanswer yes contains \"Format\"",
                   {"step 2 (setup.robot:2: answer yes contains \"Format\") failed: the message "
                    "box says \"Overwrite C:\\ASPI?\", not \"Format\"",
                    "active: window of class #32770 \"Setup\", a message box, controls:",
                    "65535 Static \"Overwrite C:\\ASPI?\"", "6 Button \"&Yes\"",
                    "7 Button \"&No\""}},
        FailureRow{"AnswerWithAButtonTheBoxLacks",
                   "click 1005\nanswer cancel",
                   {"failed: the message box has no button Cancel", "a message box"}},
        FailureRow{"ExpectAnotherText", "expect-text 1026 \"busy\"",
                   Message({"failed: control 1026 reads \"ready\", expected \"busy\""})},
        FailureRow{"ExpectTextContaining", "expect-text 1026 contains \"busy\"",
                   Message({"failed: control 1026 reads \"ready\", expected text containing "
                            "\"busy\""})},
        FailureRow{"ExpectAMissingControl", "expect-visible 4242",
                   Message({"failed: the active window has no control 4242"})},
        FailureRow{"ExpectEnabled", "expect-enabled 1030",
                   Message({"failed: control 1030 is disabled, expected enabled"})},
        FailureRow{"ExpectHidden", "expect-visible 1020 false",
                   Message({"failed: control 1020 is visible, expected hidden"})},
        FailureRow{"SnapshotWithoutATaker", "snapshot folder",
                   Message({"step 1 (setup.robot:1: snapshot folder) failed: this robot has no "
                            "snapshot taker"})},
        FailureRow{"AFailureAfterTheScreenChanged",
                   "wait 102\nclick 1020\nwait 102",
                   {"step 3 (setup.robot:3: wait 102) failed: dialog 102 is not the active window",
                    "window of class #32770 \"Done\", template 103",
                    "1026 Static \"Installed in C:\\WNASPI\"", "1 Button \"OK\""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RobotTest, WithNoActiveWindowTheMessageListsTheVisibleWindows) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const HWND dlg = CreateDialogParamA(
                GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kDoneDialog), nullptr, DoneProc, 0);
            SetActiveWindow(nullptr);
            Robot robot;
            robot.Click(IDOK);
            robot.Install();
            MSG m;
            while (GetMessageA(&m, nullptr, 0, 0) > 0)
                DispatchMessageA(&m);
            (void)dlg;
            std::exit(0);
        },
        ::testing::ExitedWithCode(kRobotFailedExitCode),
        InOrder({"robot: step 1 (click 1) failed: no window is active",
                 "on screen: no active window", "visible: window of class #32770 \"Done\""}));
}

TEST_F(RobotTest, AProgramStillWaitingAfterTheLastStepEndsAsWithNoInput) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Robot robot = Robot::FromText("wait 102\nexpect-text 1026 \"ready\"");
            robot.Install();
            RunModal();
            std::exit(0);
        },
        ::testing::ExitedWithCode(user::kNoInputExitCode),
        InOrder({"robot: all 2 steps are done and the program still waits for input",
                 "waits for input", "dialog 102 \"Folder\""}));
}

} // namespace
} // namespace sim
