// Dialogs: templates to windows, creation order, keyboard navigation, modal loops, the
// dialog item calls, message boxes answered through the input source, and the end of a
// program that waits for input no one can give.
#include "sim/user/tests/user_fixture.h"

#include "sim/kernel/journal.h"
#include "sim/kernel/tests/test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace sim::user::testing {
namespace {

using sim::testing::kPoison;

// WS_VISIBLE is left out on purpose of this value, so a template has to add it for its dialog to
// show; DS_SETFONT is what makes the dialog receive WM_SETFONT.
constexpr DWORD kDialogStyle = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
// A dialog template can name the standard classes by these ordinals instead of by string. A class
// outside that set has to be given by name, as ItemNamed does for "Recorder" below.
constexpr WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82;

// A dialog with a label, an edit, Browse, OK (default), Cancel and a disabled button.
std::vector<std::uint8_t> FormTemplate(DWORD extraStyle = WS_VISIBLE) {
    // Item order is behaviour here, not layout. It is the creation order and the tab order (100,
    // 101, IDOK, IDCANCEL), and the label must come directly before the edit so that its mnemonic
    // F leads there. The label has no WS_TABSTOP and 102 is disabled, so tabbing passes over both.
    return TemplateBuilder(kDialogStyle | extraStyle, 10, 10, 200, 100, "Form")
        .Item(kStatic, SS_LEFT | WS_VISIBLE, 7, 7, 50, 8, 200, "&Folder:")
        .Item(kEdit, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 7, 18, 120, 12, 100,
              "C:\\ASPI")
        .Item(kButton, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 135, 17, 50, 14, 101, "&Browse...")
        .Item(kButton, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 7, 79, 50, 14, IDOK, "OK")
        .Item(kButton, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 61, 79, 50, 14, IDCANCEL, "Cancel")
        .Item(kButton, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE | WS_DISABLED, 115, 79, 50, 14, 102,
              "&Help")
        .Bytes();
}

// Builds the shared form on top of the user fixture. Answer() is a hook tried on a message before
// the default result is used: returning true makes r the answer, false leaves the message to its
// usual handling. The messages are logged either way, so tests clear Log() just before the action
// they measure.
class DialogTest : public UserTest {
protected:
    // Registers the template again on each call, so a test can vary the style from one call to the
    // next under the same id 101. The dialog is modeless: the call returns once WM_INITDIALOG has
    // been handled, and the test pumps messages itself.
    HWND Form(DWORD extraStyle = WS_VISIBLE, HWND owner = nullptr) {
        RegisterDialogs({{101, FormTemplate(extraStyle)}});
        return CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101), owner,
                                  RecordingDialogProc, 0);
    }
    // Keeps the journal's order, so back() is the newest entry of that kind. Tests that open
    // several boxes in a row rely on this.
    static std::vector<JournalEntry> Entries(const std::string& kind) {
        std::vector<JournalEntry> out;
        for (JournalEntry& e : ReadJournal())
            if (e.kind == kind)
                out.push_back(std::move(e));
        return out;
    }
};

TEST_F(DialogTest, CreationSendsSetFontThenInitDialogAfterTheControls) {
    // The hook captures this local by reference and runs while Form() is still creating the
    // dialog, so the flag records the state inside WM_INITDIALOG and not the state after creation.
    bool controlsReady = false;
    Answer() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m != WM_INITDIALOG)
            return false;
        const HFONT font = reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0));
        controlsReady = font != nullptr;
        // The flag is and-ed through the loop: one missing control, or one control with a font
        // other than the dialog's, leaves it false for good.
        for (int id : {200, 100, 101, IDOK, IDCANCEL, 102}) {
            HWND c = GetDlgItem(h, id);
            controlsReady = controlsReady && c &&
                            reinterpret_cast<HFONT>(SendMessageA(c, WM_GETFONT, 0, 0)) == font;
        }
        // TRUE asks the dialog manager to place the focus itself. The focus and selection checks
        // further down depend on it.
        r = TRUE;
        return true;
    };
    const HWND dlg = Form();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(controlsReady);
    // WM_GETFONT is this test's own question in WM_INITDIALOG; the WM_COMMAND is the
    // edit's EN_SETFOCUS when activation gives it the focus.
    const std::vector<UINT> expected = {
        WM_SETFONT,     WM_INITDIALOG, WM_GETFONT,  WM_SHOWWINDOW, WM_WINDOWPOSCHANGING,
        WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_COMMAND,    WM_WINDOWPOSCHANGED};
    // This compares the whole sequence, so an added, dropped or reordered message fails the test,
    // even one that does no harm to a program.
    EXPECT_EQ(MessagesOf(dlg), expected);
    for (const Recorded& r : Log())
        if (r.hwnd == dlg && r.msg == WM_COMMAND) {
            // The low word is the control's id and the high word the notification code, which
            // separates this WM_COMMAND from a button click.
            EXPECT_EQ(r.wp, MAKEWPARAM(100, EN_SETFOCUS));
        }
    // WM_INITDIALOG's TRUE puts the focus on the first tab stop, whose text is selected.
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 100));
    // The start values are the wrong way round for a selection, so an EM_GETSEL that writes
    // nothing cannot pass. "C:\ASPI" has 7 characters, hence the range 0 to 7 for a full
    // selection.
    DWORD a = 1, b = 0;
    SendDlgItemMessageA(dlg, 100, EM_GETSEL, reinterpret_cast<WPARAM>(&a),
                        reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 7u);
    EXPECT_EQ(DialogTemplateId(dlg), "101");
    const auto dialogs = Entries("dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].fields, (std::vector<std::string>{"101", "Form"}));
}

// The dialog's font gives base units of 6 x 13, so x pixels are units * 6 / 4 and y pixels are
// units * 13 / 8, rounded to nearest. A width of 200 gives 300, and a height of 100 gives 162.5,
// which becomes 163.
TEST_F(DialogTest, DialogUnitsBecomePixelsWithMsSansSerifBaseUnits) {
    const HWND dlg = Form();
    RECT wr, cr, item;
    GetWindowRect(dlg, &wr);
    GetClientRect(dlg, &cr);
    // 200 x 100 units: 300 x 163 pixels of client, a dialog frame of 3 and a caption.
    EXPECT_EQ(cr.right, 300);
    EXPECT_EQ(cr.bottom, 163);
    // The frame takes 3 pixels on both sides: 300 + 6 = 306. The height adds the same 6 and a
    // caption of 19: 163 + 6 + 19 = 188.
    EXPECT_EQ(wr.right - wr.left, 306);
    EXPECT_EQ(wr.bottom - wr.top, 188);
    // Placed at (10, 10) units from the screen's corner, then kept on the screen.
    EXPECT_EQ(wr.left, 12);
    // Ten units down are 16 pixels for the client area. Taking off 22 for the frame and caption
    // leaves -6, which is moved to 0 to keep the caption on the screen.
    EXPECT_EQ(wr.top, 0);
    // Worked for Browse at (135, 17), size 50 x 14: left 202.5 becomes 203, top 27.6 becomes 28,
    // the width is 75 and the height 22.75 becomes 23, so the rectangle ends at (278, 51).
    struct Row {
        int id;
        RECT pixels; // dialog client coordinates
    } rows[] = {
        {200, {11, 11, 86, 24}},
        {100, {11, 29, 191, 49}},
        {101, {203, 28, 278, 51}},
        {IDOK, {11, 128, 86, 151}},
    };
    for (const Row& r : rows) {
        GetWindowRect(GetDlgItem(dlg, r.id), &item);
        // The two corners of the rectangle are mapped as two points, from the screen (a null
        // window) to the dialog's client area.
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&item), 2);
        EXPECT_TRUE(Same(item, r.pixels)) << r.id << ": " << item.left << "," << item.top << ","
                                          << item.right << "," << item.bottom;
    }
    // Four horizontal and eight vertical units are exactly one base unit, so this input shows the
    // 6 x 13 base directly, with no rounding involved.
    RECT units{4, 8, 8, 16};
    ASSERT_TRUE(MapDialogRect(dlg, &units));
    EXPECT_TRUE(Same(units, RECT{6, 13, 12, 26}));
    // This call takes no dialog and answers for the system font, 8 x 16. It must not be used to
    // convert the units of a dialog that has its own font.
    EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(8, 16));
}

TEST_F(DialogTest, EditsInDialogsGetTheSunkenEdge) {
    const HWND dlg = Form();
    const HWND edit = GetDlgItem(dlg, 100);
    RECT cr;
    GetClientRect(edit, &cr);
    EXPECT_TRUE(GetWindowLongA(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    // The template asks for WS_BORDER, but the dialog manager trades it for the extended edge.
    // Keeping both would draw two borders and shrink the client area further.
    EXPECT_FALSE(GetWindowLongA(edit, GWL_STYLE) & WS_BORDER);
    // The edit is 120 units wide, which is 180 pixels; the sunken edge takes 2 pixels on the left
    // and 2 on the right.
    EXPECT_EQ(cr.right, 180 - 4);
}

TEST_F(DialogTest, TheDialogBackgroundComesFromWmCtlColorDlg) {
    const HBRUSH mine = GetSysColorBrush(COLOR_APPWORKSPACE);
    Answer() = [mine](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
        // Buttons ask with a different message, WM_CTLCOLORBTN, which is left unanswered here so
        // that the OK button can show the default brush.
        if (m != WM_CTLCOLORDLG && m != WM_CTLCOLORSTATIC)
            return false;
        r = reinterpret_cast<LRESULT>(mine);
        return true;
    };
    const HWND dlg = Form();
    UpdateWindow(dlg);
    EXPECT_EQ(ControlColorBrush(dlg), mine);
    EXPECT_EQ(ControlColorBrush(GetDlgItem(dlg, 200)), mine);
    EXPECT_EQ(ControlColorBrush(GetDlgItem(dlg, IDOK)), GetSysColorBrush(COLOR_BTNFACE))
        << "the default answer when the dialog procedure gives none";
    // UpdateWindow has painted the dialog, so no update region may be left over. One that remained
    // would mean the painting did not validate the window.
    EXPECT_FALSE(GetUpdateRect(dlg, nullptr, FALSE));
}

TEST_F(DialogTest, CenteredDialogSitsInTheMiddleOfTheWorkArea) {
    const HWND dlg = Form(WS_VISIBLE | DS_CENTER);
    RECT wr;
    GetWindowRect(dlg, &wr);
    // The height used is 452, the work area, and not the full screen height. The results are 167
    // and 132.
    EXPECT_EQ(wr.left, (640 - 306) / 2);
    EXPECT_EQ(wr.top, (452 - 188) / 2);
}

TEST_F(DialogTest, PositionFollowsTheOwnerWhereThePersonSeesIt) {
    // Form() is 306 x 188 at dialog units (10, 8): 15 x 16 pixels from the origin, less the
    // frame (3, 22). The work area is 640 x 452.
    enum class Owner { Visible, Hidden, Minimised };
    struct Row {
        const char* name;
        Owner owner;
        DWORD style;
        POINT expected;
    };
    // Hiding or minimising the owner gives the same point as DS_CENTER, because a dialog placed
    // against an owner that cannot be seen would turn up in an unexplained spot.
    const POINT centred{(640 - 306) / 2, (452 - 188) / 2};
    const Row rows[] = {
        /* 0 */ {
            "against the owner's client area", Owner::Visible, 0, {100 + 15 - 3, 50 + 16 - 22}},
        /* 1 */ {"hidden owner: centred", Owner::Hidden, 0, centred},
        /* 2 */ {"minimised owner: centred", Owner::Minimised, 0, centred},
        /* 3 */
        {"absolute, hidden owner: the screen point", Owner::Hidden, DS_ABSALIGN, {15 - 3, 0}},
        /* 4 */ {"centred, visible owner", Owner::Visible, DS_CENTER, centred},
    };
    for (const Row& r : rows) {
        // The owner is a popup with no frame, so its client area starts at its own corner (100,
        // 50). That is why row 0 expects 100 + 15 - 3 = 112 and 50 + 16 - 22 = 44.
        const HWND owner = Top(WS_POPUP | WS_VISIBLE, 0, 100, 50, 400, 300);
        if (r.owner == Owner::Hidden)
            ShowWindow(owner, SW_HIDE);
        // The state is changed before the dialog is created, since the position is worked out
        // during creation.
        if (r.owner == Owner::Minimised)
            ShowWindow(owner, SW_MINIMIZE);
        const HWND dlg = Form(WS_VISIBLE | r.style, owner);
        ASSERT_NE(dlg, nullptr) << r.name;
        RECT wr;
        GetWindowRect(dlg, &wr);
        EXPECT_EQ(wr.left, r.expected.x) << r.name;
        EXPECT_EQ(wr.top, r.expected.y) << r.name;
        // Ownership is kept even where the owner is ignored for placement.
        EXPECT_EQ(GetWindow(dlg, GW_OWNER), owner) << r.name;
        DestroyWindow(dlg);
        DestroyWindow(owner);
    }
}

// One keyboard case: where the focus starts, which id DM_SETDEFID sets first, what is pressed,
// then the command ids the dialog should get and the control that should end up with the focus.
struct KeyRow {
    const char* name;
    int focusId;
    int defId; // 0: the template's
    std::function<void()> keys;
    std::vector<int> commands;
    int focusAfter;
};

TEST_F(DialogTest, IsDialogMessageKeys) {
    // In the disabled-control case, Tab from Cancel would reach 102 next; as that is disabled the
    // search goes on past the end and returns to 100. Shift+Tab from 100 makes the same trip
    // backwards and lands on Cancel.
    const KeyRow rows[] = {
        {"Enter in the edit presses the default button", 100, 0, [] { PressEnter(); }, {IDOK}, 100},
        {"Enter on a push button presses it", 101, 0, [] { PressEnter(); }, {101}, 101},
        {"Escape presses Cancel", 100, 0, [] { PressEscape(); }, {IDCANCEL}, 100},
        {"Tab goes to the next tab stop", 100, 0, [] { PressTab(); }, {}, 101},
        {"Tab passes over disabled controls and wraps", IDCANCEL, 0, [] { PressTab(); }, {}, 100},
        {"Shift+Tab goes back and wraps", 100, 0, [] { PressTab(true); }, {}, IDCANCEL},
        {"Enter after DM_SETDEFID", 100, 101, [] { PressEnter(); }, {101}, 100},
        {"Alt+F4 is Cancel", 100, 0, [] { PressAltF4(); }, {IDCANCEL}, 100},
    };
    // A new dialog for each row keeps a changed default id or a moved focus from leaking into the
    // next row.
    for (const KeyRow& row : rows) {
        const HWND dlg = Form();
        if (row.defId)
            SendMessageA(dlg, DM_SETDEFID, row.defId, 0);
        SetFocus(GetDlgItem(dlg, row.focusId));
        // Drains what the focus change itself set off, so that the log cleared next holds just the
        // results of the keys.
        Pump(dlg);
        Log().clear();
        row.keys();
        Pump(dlg);
        EXPECT_EQ(CommandsOf(dlg), row.commands) << row.name;
        EXPECT_EQ(GetFocus(), GetDlgItem(dlg, row.focusAfter)) << row.name;
        DestroyWindow(dlg);
    }
}

// A page (no tab stops of its own but a label) whose WM_INITDIALOG makes a bar of buttons
// as a child dialog, as a wizard does. With DS_CONTROL the bar's buttons are the page's
// for the dialog manager; without it they are out of the page's reach.
std::vector<std::uint8_t> PageTemplate() {
    // The title "Page" is not decoration: the hook in the next test tells the page from the bar by
    // whether the window has any text.
    return TemplateBuilder(kDialogStyle | WS_VISIBLE, 10, 10, 200, 80, "Page")
        .Item(kStatic, SS_LEFT | WS_VISIBLE, 7, 7, 150, 8, 200, "Welcome.")
        .Bytes();
}
std::vector<std::uint8_t> BarTemplate(DWORD style) {
    // Next is listed before Back although it stands to the right of it. Tab follows the list, so
    // it goes Next, Back, Cancel. Help has no WS_VISIBLE and is passed over. The empty title marks
    // this dialog as the bar.
    return TemplateBuilder(DS_SETFONT | WS_CHILD | WS_VISIBLE | style, 0, 50, 200, 22, "")
        .Item(kButton, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 90, 4, 50, 14, 1020, "&Next >")
        .Item(kButton, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 40, 4, 50, 14, 1027, "< &Back")
        .Item(kButton, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 145, 4, 50, 14, IDCANCEL, "Cancel")
        .Item(kButton, BS_PUSHBUTTON | WS_TABSTOP, 7, 4, 30, 14, 9, "&Help")
        .Bytes();
}

TEST_F(DialogTest, ThePagesFocusGoesThroughAControlParentsButtons) {
    enum class Key { None, Tab, ShiftTab, MnemonicB, MnemonicN };
    struct Row {
        const char* name;
        DWORD barStyle;
        std::vector<Key> keys;
        // Zero stands for the page window itself, which keeps the focus when it has no tab stop
        // within reach.
        int focus;                // id of the focused control afterwards (0: the page)
        std::vector<int> clicked; // BN_CLICKED the bar received
    };
    const Row rows[] = {
        /* 0 */ {"opens on the first tab stop, the default button", DS_CONTROL, {}, 1020, {}},
        /* 1 */ {"Tab goes on to Back", DS_CONTROL, {Key::Tab}, 1027, {}},
        /* 2 */ {"Tab twice to Cancel", DS_CONTROL, {Key::Tab, Key::Tab}, IDCANCEL, {}},
        /* 3 */
        {"Tab wraps past the hidden Help", DS_CONTROL, {Key::Tab, Key::Tab, Key::Tab}, 1020, {}},
        /* 4 */ {"Shift+Tab goes back to Cancel", DS_CONTROL, {Key::ShiftTab}, IDCANCEL, {}},
        /* 5 */ {"Alt+B presses Back", DS_CONTROL, {Key::MnemonicB}, 1027, {1027}},
        /* 6 */ {"Alt+N presses Next", DS_CONTROL, {Key::Tab, Key::MnemonicN}, 1020, {1020}},
        /* 7 */ {"without DS_CONTROL the page keeps the focus", 0, {Key::Tab}, 0, {}},
    };
    for (const Row& r : rows) {
        RegisterDialogs({{300, PageTemplate()}, {301, BarTemplate(r.barStyle)}});
        // The hook captures nothing, so it reaches this variable through static storage. A static
        // is initialised once, so it has to be reset by hand for each row.
        static HWND bar;
        bar = nullptr;
        Answer() = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
            // The bar sends its own WM_INITDIALOG before CreateDialogParamA returns, while bar is
            // still null. Without the title check the hook would create a bar inside the bar, and
            // so on without end.
            if (m == WM_INITDIALOG && !bar && GetWindowTextLengthA(h) > 0)
                bar = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(301), h,
                                         RecordingDialogProc, 0);
            return false;
        };
        const HWND page = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(300),
                                             nullptr, RecordingDialogProc, 0);
        ASSERT_NE(page, nullptr) << r.name;
        ASSERT_NE(bar, nullptr) << r.name;
        // Lets creation settle before the log is cleared; otherwise leftovers from opening the
        // page could be counted as results of the keys.
        Pump(page);
        Log().clear();
        for (Key k : r.keys) {
            switch (k) {
            case Key::Tab:
            case Key::ShiftTab:
                PressTab(k == Key::ShiftTab);
                break;
            case Key::MnemonicB:
            case Key::MnemonicN:
                PressMnemonic(k == Key::MnemonicB ? 'b' : 'n');
                break;
            case Key::None:
                break;
            }
            // Pumping after each key lets the focus move before the next one is pressed. Tab, Tab
            // from Next has to pass through Back to reach Cancel.
            Pump(page);
        }
        const HWND expected = r.focus ? GetDlgItem(bar, r.focus) : page;
        EXPECT_EQ(GetFocus(), expected) << r.name;
        EXPECT_EQ(CommandsOf(bar), r.clicked) << r.name;
        // The default frame follows the focused push button, and only one has it.
        if (r.focus) {
            // Checks the three visible buttons against one rule: a button reports itself as the
            // default exactly when it has the focus. Two default frames at once, or none, would
            // fail.
            for (int id : {1020, 1027, IDCANCEL})
                EXPECT_EQ(
                    (SendDlgItemMessageA(bar, id, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0,
                    id == r.focus)
                    << r.name << ", button " << id;
            EXPECT_TRUE(SendDlgItemMessageA(bar, r.focus, BM_GETSTATE, 0, 0) & BST_FOCUS) << r.name;
        }
        // Removed before the page is destroyed, so no hook from this row is active when the next
        // row sets up its templates.
        Answer() = nullptr;
        DestroyWindow(page);
    }
}

TEST_F(DialogTest, MnemonicsFocusAndClick) {
    const HWND dlg = Form();
    Log().clear();
    PressMnemonic('b');
    Pump(dlg);
    EXPECT_EQ(CommandsOf(dlg), std::vector<int>{101}) << "Alt+B clicks &Browse...";
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 101));
    // A capital letter works as well as a small one. The label cannot take the focus, so it passes
    // to 100, the next control in template order.
    PressMnemonic('F');
    Pump(dlg);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 100)) << "a label gives the focus to the next control";
    Log().clear();
    PressMnemonic('h');
    Pump(dlg);
    EXPECT_TRUE(CommandsOf(dlg).empty()) << "&Help is disabled";
    // On a button, which takes no characters, the letter alone is enough.
    SetFocus(GetDlgItem(dlg, IDOK));
    Log().clear();
    TypeText("b");
    Pump(dlg);
    EXPECT_EQ(CommandsOf(dlg), std::vector<int>{101});
    // In the edit the letter is typed.
    SetFocus(GetDlgItem(dlg, 100));
    // Puts the caret after the seventh character with nothing selected. With the text still
    // selected, the typed letter would replace the path instead of being added to it.
    SendDlgItemMessageA(dlg, 100, EM_SETSEL, 7, 7);
    Log().clear();
    TypeText("b");
    Pump(dlg);
    EXPECT_TRUE(CommandsOf(dlg).empty());
    EXPECT_EQ(WindowText(GetDlgItem(dlg, 100)), "C:\\ASPIb");
}

TEST_F(DialogTest, TheFocusedPushButtonLooksLikeTheDefault) {
    const HWND dlg = Form();
    const HWND browse = GetDlgItem(dlg, 101), ok = GetDlgItem(dlg, IDOK);
    // With TRUE as the last argument, the first one is a window handle to focus; with FALSE it
    // would be read as a direction.
    SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(browse), TRUE);
    EXPECT_EQ(GetWindowLongA(browse, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLongA(ok, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    // The frame moves to the focused button but the stored default id stays IDOK. That is how the
    // dialog knows which button gets the frame back when the focus goes to the edit below.
    EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
    SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, 100)), TRUE);
    EXPECT_EQ(GetWindowLongA(ok, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLongA(browse, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
}

// With no default push button in the template, the dialog still reports IDOK as its default id,
// and Enter sends that command although no control with that id exists.
TEST_F(DialogTest, WithoutADefaultButtonEnterGivesIdOk) {
    RegisterDialogs({{7, TemplateBuilder(kDialogStyle | WS_VISIBLE, 0, 0, 100, 50, "Plain")
                             .Item(kEdit, WS_TABSTOP | WS_VISIBLE, 5, 5, 50, 12, 100, "")
                             .Bytes()}});
    const HWND dlg =
        CreateDialogParamA(nullptr, MAKEINTRESOURCEA(7), nullptr, RecordingDialogProc, 0);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
    Log().clear();
    PressEnter();
    Pump(dlg);
    EXPECT_EQ(CommandsOf(dlg), std::vector<int>{IDOK});
}

TEST_F(DialogTest, ControlsThatAskForKeysGetThem) {
    // The custom control claims the keys through its dialog code. The dialog manager asks for this
    // code before it treats Enter or Tab as navigation, so both arrive as plain WM_KEYDOWN
    // messages.
    Answer() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m == WM_GETDLGCODE) {
            r = DLGC_WANTALLKEYS;
            return true;
        }
        return false;
    };
    RegisterDialogs({{8, TemplateBuilder(kDialogStyle | WS_VISIBLE, 0, 0, 100, 80, "Keys")
                             .ItemNamed("Recorder", WS_TABSTOP | WS_VISIBLE, 5, 5, 50, 12, 300, "")
                             .Item(kEdit, ES_MULTILINE | ES_WANTRETURN | WS_TABSTOP | WS_VISIBLE, 5,
                                   20, 50, 30, 301, "")
                             .Bytes()}});
    const HWND dlg =
        CreateDialogParamA(nullptr, MAKEINTRESOURCEA(8), nullptr, RecordingDialogProc, 0);
    ASSERT_NE(dlg, nullptr);
    const HWND custom = GetDlgItem(dlg, 300);
    ASSERT_EQ(GetFocus(), custom);
    Log().clear();
    PressEnter();
    PressTab();
    Pump(dlg);
    EXPECT_TRUE(CommandsOf(dlg).empty());
    // One for Enter and one for Tab. Had the dialog used them, there would be a command or a focus
    // change instead.
    EXPECT_EQ(MessagesOf(custom, {WM_KEYDOWN}).size(), 2u);
    EXPECT_EQ(GetFocus(), custom);

    // The second half runs without the hook, so it is the edit's own ES_WANTRETURN style that
    // keeps Enter from pressing the default button.
    Answer() = nullptr;
    SetFocus(GetDlgItem(dlg, 301));
    TypeText("a");
    PressEnter();
    TypeText("b");
    Pump(dlg);
    char text[16];
    GetDlgItemTextA(dlg, 301, text, sizeof text);
    // Enter puts in a carriage return and a line feed, so the text is four characters long.
    EXPECT_STREQ(text, "a\r\nb");
    EXPECT_TRUE(CommandsOf(dlg).empty()) << "Enter stayed in the edit";
}

// The stops in order are 100, 101, IDOK and IDCANCEL. A null start means the search begins outside
// the list, giving the first stop forwards and the last one backwards; the label is not a stop but
// still marks a place to start from.
TEST_F(DialogTest, GetNextDlgTabItemTable) {
    const HWND dlg = Form();
    struct Row {
        const char* name;
        int from; // 0: NULL
        BOOL previous;
        int expected;
    } rows[] = {
        {"first", 0, FALSE, 100},
        {"last", 0, TRUE, IDCANCEL},
        {"next", 100, FALSE, 101},
        {"previous", 101, TRUE, 100},
        {"wraps forward", IDCANCEL, FALSE, 100},
        {"from a non-stop", 200, FALSE, 100},
        {"wraps back", 100, TRUE, IDCANCEL},
    };
    for (const Row& r : rows)
        EXPECT_EQ(GetNextDlgTabItem(dlg, r.from ? GetDlgItem(dlg, r.from) : nullptr, r.previous),
                  GetDlgItem(dlg, r.expected))
            << r.name;
}

TEST_F(DialogTest, DialogItemTextAndIntegers) {
    const HWND dlg = Form();
    ASSERT_TRUE(SetDlgItemTextA(dlg, 100, "abc"));
    char buf[8];
    // Filling the buffer first shows that the terminator is written by the call and was not there
    // by chance.
    std::memset(buf, 'x', sizeof buf);
    // The size of 3 counts the terminator, so two characters are copied, and the return value
    // leaves the terminator out.
    EXPECT_EQ(GetDlgItemTextA(dlg, 100, buf, 3), 2u);
    EXPECT_STREQ(buf, "ab");
    std::memset(buf, 'x', sizeof buf);
    SetLastError(kPoison);
    EXPECT_EQ(GetDlgItemTextA(dlg, 999, buf, sizeof buf), 0u);
    // A missing control still leaves a valid empty string, so a caller that ignores the return
    // value does not read old contents.
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));

    // The limits depend on the signed flag: 4294967295 is the largest unsigned value and one more
    // fails, 2147483648 is one past the signed maximum, and -2147483648 still fits and comes back
    // as 0x80000000. Spaces around the number are accepted, but letters after it make the whole
    // conversion fail with 0.
    struct Row {
        const char* text;
        BOOL isSigned;
        BOOL translated;
        UINT value;
    } rows[] = {
        {" 42 ", FALSE, TRUE, 42},
        {"-5", TRUE, TRUE, static_cast<UINT>(-5)},
        {"-5", FALSE, FALSE, 0},
        {"12a", FALSE, FALSE, 0},
        {"", FALSE, FALSE, 0},
        {"4294967295", FALSE, TRUE, 4294967295u},
        {"4294967296", FALSE, FALSE, 0},
        {"2147483648", TRUE, FALSE, 0},
        {"-2147483648", TRUE, TRUE, 0x80000000u},
    };
    for (const Row& r : rows) {
        SetDlgItemTextA(dlg, 100, r.text);
        // Neither TRUE nor FALSE, so a call that does not set the flag is caught.
        BOOL ok = 2;
        EXPECT_EQ(GetDlgItemInt(dlg, 100, &ok, r.isSigned), r.value) << r.text;
        EXPECT_EQ(ok, r.translated) << r.text;
    }
    ASSERT_TRUE(SetDlgItemInt(dlg, 100, static_cast<UINT>(-12), TRUE));
    GetDlgItemTextA(dlg, 100, buf, sizeof buf);
    EXPECT_STREQ(buf, "-12");
}

TEST_F(DialogTest, ModalDialogRunsANestedLoopWithTheOwnerDisabled) {
    const HWND owner = Top();
    RegisterDialogs({{101, FormTemplate()}});
    bool ownerWasDisabled = false, sawTemplate = false;
    // DialogBoxParamA does not return until the dialog ends, so the checks on the open dialog have
    // to run from inside its loop. The script does this: its step is called when the loop has no
    // messages left.
    Script script({[&] {
        const HWND dlg = ActiveDialog();
        ownerWasDisabled = !IsWindowEnabled(owner);
        sawTemplate = DialogTemplateId(dlg) == "101" && IsShown(dlg);
        ASSERT_TRUE(ClickControl(dlg, IDOK));
    }});
    SetInputSource(&script);
    Answer() = [](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT& r) {
        if (m == WM_COMMAND && LOWORD(wp) == IDOK) {
            // 77 matches no button id, so the result can only have come from this call and not
            // from the id that was clicked.
            EndDialog(h, 77);
            r = TRUE;
            return true;
        }
        return false;
    };
    const INT_PTR result =
        DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), owner, RecordingDialogProc, 0);
    // The script is a local object, so the input source is cleared before it goes out of scope.
    SetInputSource(nullptr);
    EXPECT_EQ(result, 77);
    EXPECT_TRUE(ownerWasDisabled);
    EXPECT_TRUE(sawTemplate);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // The owner has to be enabled again before the dialog goes away; a disabled window could not
    // take the activation back.
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(ActiveDialog(), nullptr);
    // The modal loop tells the owner when it runs out of messages, which shows that the wait
    // happened in the dialog's loop.
    EXPECT_FALSE(MessagesOf(owner, {WM_ENTERIDLE}).empty());
    EXPECT_EQ(Entries("dialog").size(), 1u);
}

TEST_F(DialogTest, EndDialogInInitDialogNeverShowsIt) {
    RegisterDialogs({{101, FormTemplate()}});
    // A script with no steps works as a detector: zero idles means that the modal loop did not get
    // as far as waiting for input.
    Script nobody({});
    SetInputSource(&nobody);
    Answer() = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_INITDIALOG)
            EndDialog(h, 5);
        return false;
    };
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, RecordingDialogProc, 0), 5);
    SetInputSource(nullptr);
    EXPECT_EQ(nobody.idles, 0);
    for (const Recorded& r : Log())
        EXPECT_NE(r.msg, static_cast<UINT>(WM_SHOWWINDOW));
}

TEST_F(DialogTest, MessageBoxInsideAModalDialog) {
    RegisterDialogs({{101, FormTemplate()}});
    int answer = 0;
    // The message box opens inside the handling of WM_COMMAND, so its loop runs within the
    // dialog's loop, and answer is set just after the box closes.
    Answer() = [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT&) {
        if (m == WM_COMMAND && LOWORD(wp) == 101)
            answer = MessageBoxA(h, "Browse?", "Form", MB_YESNO | MB_ICONQUESTION);
        if (m == WM_COMMAND && LOWORD(wp) == IDOK)
            EndDialog(h, IDOK);
        return false;
    };
    std::string seen;
    // Step 1 clicks Browse and opens the box. Step 2 runs in the box's loop, where Enter takes
    // Yes. Step 3 runs back in the dialog's loop and ends it. The description has to be read in
    // step 2, while the box is the thing being waited on.
    Script script({[] { ClickControl(ActiveDialog(), 101); },
                   [&] {
                       seen = DescribeWait();
                       PressEnter();
                   },
                   [] { ClickControl(ActiveDialog(), IDOK); }});
    SetInputSource(&script);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, RecordingDialogProc, 0),
              IDOK);
    SetInputSource(nullptr);
    EXPECT_EQ(answer, IDYES);
    EXPECT_EQ(seen, "message box \"Form\": \"Browse?\" [&Yes &No]");
    EXPECT_EQ(script.done(), 3u);
}

// Each step is used at one idle of the box, so two steps mean that the box was still waiting after
// the first one.
struct BoxRow {
    const char* name;
    UINT type;
    std::vector<Script::Step> steps;
    int answer;
};

TEST_F(DialogTest, MessageBoxAnswers) {
    // Where a key should have no effect, a second step presses Enter. If Escape did close the
    // Yes/No box, the step count checked below would be 1 instead of 2.
    const BoxRow rows[] = {
        {"OK by Enter", MB_OK | MB_ICONINFORMATION, {[] { PressEnter(); }}, IDOK},
        {"OK by Escape", MB_OK, {[] { PressEscape(); }}, IDOK},
        {"Yes by Enter", MB_YESNO | MB_ICONQUESTION, {[] { PressEnter(); }}, IDYES},
        {"No as the default", MB_YESNO | MB_DEFBUTTON2, {[] { PressEnter(); }}, IDNO},
        {"Escape does nothing without Cancel",
         MB_YESNO,
         {[] { PressEscape(); }, [] { PressEnter(); }},
         IDYES},
        {"Cancel by Escape",
         MB_YESNOCANCEL | MB_ICONEXCLAMATION,
         {[] { PressEscape(); }},
         IDCANCEL},
        {"Cancel by Alt+F4", MB_OKCANCEL, {[] { PressAltF4(); }}, IDCANCEL},
        {"No by clicking it", MB_YESNO, {[] { ClickControl(ActiveDialog(), IDNO); }}, IDNO},
        {"Tab then Enter",
         MB_OKCANCEL | MB_ICONSTOP,
         {[] {
             PressTab();
             PressEnter();
         }},
         IDCANCEL},
        {"a mouse click",
         MB_RETRYCANCEL,
         {[] { ClickWindow(GetDlgItem(ActiveDialog(), IDRETRY)); }},
         IDRETRY},
        {"the close box of Yes/No does nothing",
         MB_YESNO,
         {[] {
              RECT r;
              GetWindowRect(ActiveDialog(), &r);
              // Aims inside the caption's close button, 13 pixels in from the right edge and 12
              // down from the top.
              ClickAt(POINT{r.right - 3 - 2 - 8, r.top + 3 + 2 + 7});
          },
          [] { PressEnter(); }},
         IDYES},
    };
    for (const BoxRow& row : rows) {
        Script script(row.steps);
        SetInputSource(&script);
        const int answer = MessageBoxA(nullptr, "Install the ASPI layer?", "Setup", row.type);
        SetInputSource(nullptr);
        EXPECT_EQ(answer, row.answer) << row.name;
        EXPECT_EQ(script.done(), row.steps.size()) << row.name;
        // The journal grows from row to row, so the last entry belongs to the box just answered.
        const auto boxes = Entries("msgbox");
        ASSERT_FALSE(boxes.empty()) << row.name;
        // The text needs 11 bytes with its terminator. For example, MB_YESNO | MB_ICONQUESTION is
        // written as 0x00000024.
        char style[16];
        std::snprintf(style, sizeof style, "0x%08X", row.type);
        // Indexed by the returned id, from IDOK = 1 to IDNO = 7. Slot 0 is there to keep the
        // numbers aligned.
        const char* names[] = {"",        "IDOK",     "IDCANCEL", "IDABORT",
                               "IDRETRY", "IDIGNORE", "IDYES",    "IDNO"};
        EXPECT_EQ(boxes.back().fields, (std::vector<std::string>{"Setup", "Install the ASPI layer?",
                                                                 style, names[row.answer]}))
            << row.name;
        EXPECT_EQ(ActiveDialog(), nullptr) << row.name;
    }
}

TEST_F(DialogTest, MessageBoxDisablesItsOwnerAndLaysOutItsControls) {
    const HWND owner = Top();
    bool disabled = false;
    HWND icon = nullptr, text = nullptr;
    // The controls are looked up while the box is open, because their handles are of no use after
    // it closes. After the call the test just checks that they were found.
    Script script({[&] {
        const HWND box = ActiveDialog();
        disabled = !IsWindowEnabled(owner);
        icon = GetDlgItem(box, 20);
        text = GetDlgItem(box, 0xFFFF);
        EXPECT_TRUE(IsMessageBox(box));
        // The call passes a null caption, for which the box uses "Error".
        EXPECT_EQ(WindowText(box), "Error");
        EXPECT_EQ(WindowText(text), "Disk full.\nFree some space.");
        EXPECT_NE(SendMessageA(icon, STM_GETICON, 0, 0), 0);
        EXPECT_EQ(GetFocus(), GetDlgItem(box, IDRETRY));
        PressEnter();
    }});
    SetInputSource(&script);
    EXPECT_EQ(
        MessageBoxA(owner, "Disk full.\nFree some space.", nullptr, MB_RETRYCANCEL | MB_ICONHAND),
        IDRETRY);
    SetInputSource(nullptr);
    EXPECT_TRUE(disabled);
    EXPECT_NE(icon, nullptr);
    EXPECT_NE(text, nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(DialogTest, MessageBoxRefusesUnknownStyles) {
    SetLastError(kPoison);
    // The low four bits of the type choose the button set, and 7 is not a known one. The call
    // returns 0, which is no button's id.
    EXPECT_EQ(MessageBoxA(nullptr, "x", "y", 7), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MSGBOX_STYLE));
    SetLastError(kPoison);
    EXPECT_EQ(MessageBoxA(reinterpret_cast<HWND>(0x777), "x", "y", MB_OK), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // Both refusals come before the journal is written, so a box that did not open leaves no
    // entry.
    EXPECT_TRUE(Entries("msgbox").empty());
}

TEST_F(DialogTest, BeepAndFlashAreJournaled) {
    const HWND h = Top();
    // The tab in the title checks that a journal field can hold such a character and be read back
    // as one field.
    SetWindowTextA(h, "Setup\tmain");
    MessageBeep(MB_ICONEXCLAMATION);
    // This value asks for the plain beep and not for one of the icon sounds, and is journaled as
    // "simple".
    MessageBeep(0xFFFFFFFF);
    // The return value is the caption's state before the call: active at first, then inactive
    // because the first call inverted it.
    EXPECT_TRUE(FlashWindow(h, TRUE)) << "the caption was active";
    EXPECT_FALSE(FlashWindow(h, FALSE)) << "the caption was inverted";
    const auto beeps = Entries("beep");
    ASSERT_EQ(beeps.size(), 2u);
    EXPECT_EQ(beeps[0].fields, std::vector<std::string>{"MB_ICONEXCLAMATION"});
    EXPECT_EQ(beeps[1].fields, std::vector<std::string>{"simple"});
    const auto flashes = Entries("flash");
    ASSERT_EQ(flashes.size(), 2u);
    EXPECT_EQ(flashes[0].fields, (std::vector<std::string>{"Setup\tmain", "1"}));
}

using DialogDeathTest = DialogTest;

// A wait that nothing can end would hang the test run, so the program exits with code 3 and says
// what it was waiting for. The threadsafe style runs the statement in a freshly started process,
// which keeps the exit away from the other tests.
TEST_F(DialogDeathTest, WaitingWithNoInputSourceEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(MessageBoxA(nullptr, "Insert disk 2", "Setup", MB_OKCANCEL),
                ::testing::ExitedWithCode(3),
                "waits for input.*message box \"Setup\": \"Insert disk 2\" \\[OK Cancel\\]");
}

TEST_F(DialogDeathTest, AnInputSourceWithNothingLeftEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Here the wait is in an ordinary message loop, with no modal loop around it. The dialog is
    // created inside the statement so that it exists in the child process. The pattern is escaped
    // twice, for C++ and for the regular expression, so it matches a single backslash in the path.
    EXPECT_EXIT(
        {
            const HWND dlg = Form();
            (void)dlg;
            Script empty({});
            SetInputSource(&empty);
            MSG m;
            while (GetMessageA(&m, nullptr, 0, 0))
                DispatchMessageA(&m);
        },
        ::testing::ExitedWithCode(3), "dialog 101 \"Form\" with \"&Folder:\" \"C:\\\\ASPI\"");
}

// Covers the case that an exhausted script does not: a source whose return value promises progress
// while no message ever arrives.
class IdleForever : public InputSource {
public:
    bool OnIdle() override { return true; } // claims to act, gives nothing
};

TEST_F(DialogDeathTest, AnInputSourceThatGivesNothingEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Trusting the return value alone would make the box's loop spin for ever, so the exit shows
    // that a source without results is also treated as the end of input.
    EXPECT_EXIT(
        {
            IdleForever idle;
            SetInputSource(&idle);
            MessageBoxA(nullptr, "Retry?", "Copy", MB_RETRYCANCEL);
        },
        ::testing::ExitedWithCode(3), "message box \"Copy\": \"Retry\\?\"");
}

} // namespace
} // namespace sim::user::testing
