// The standard controls: buttons, statics, edits, list boxes and combo boxes, driven by
// messages and by input, with the notifications their parent receives.
#include "sim/user/tests/user_fixture.h"

#include "sim/kernel/tests/test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace sim::user::testing {
namespace {

// Preset in both EM_GETSEL outputs before the call, so an output the edit never writes fails the
// comparison instead of passing on a leftover value. The largest offset expected in the table is
// 6, so the two cannot be confused.
constexpr DWORD kPoisonSel = 0xdeadbeef;

// Every test builds its controls under a new parent_ and reads back what that parent was sent
// through Log(). The usual order is to create, set the focus if needed, clear the log, act and
// then compare, because creation and focus changes may record messages of their own. Sent messages
// take effect before SendMessageA returns; keys and mouse input from the fixture's helpers are
// followed by Pump() before anything is checked.
class ControlsTest : public UserTest {
protected:
    // The base set-up runs before the window is created. A WS_POPUP window at (0, 0) with no
    // border or caption has a client area that starts at the screen's origin, so a child's
    // position is also its screen position. The hit tests and mouse steps below depend on that.
    void SetUp() override {
        UserTest::SetUp();
        parent_ = Top(WS_POPUP | WS_VISIBLE, 0, 0, 0, 400, 300);
    }
    // Position and width are fixed, so two controls made in one test overlap and differ only by id
    // and height. A second control therefore needs its own id, or Notifications() would mix the
    // two.
    HWND Make(const char* cls, DWORD style, int id = 10, const char* text = "", int cy = 20) {
        return Child(parent_, id, WS_CHILD | WS_VISIBLE | style, 10, 10, 100, cy, cls, text);
    }
    // The notification codes the parent received from control `id`.
    std::vector<UINT> Notifications(int id) {
        // Codes stay in the order they arrived, so callers can compare whole sequences. WM_COMMAND
        // carries the control's id in the low word of wParam and the code in the high word.
        std::vector<UINT> out;
        for (const Recorded& r : Log())
            if (r.hwnd == parent_ && r.msg == WM_COMMAND && LOWORD(r.wp) == id)
                out.push_back(HIWORD(r.wp));
        return out;
    }
    HWND parent_ = nullptr;
};

// One button style, the number of BM_CLICK messages to send it, and what it must report
// afterwards.
struct ButtonRow {
    const char* name;
    DWORD style;
    int clicks;
    UINT checkAfter;
    // Compared for equality, not as a mask, so an extra DLGC_ bit fails the row too.
    LRESULT dlgCode;
};

// A notification and a change of check state are separate results: a plain BS_CHECKBOX still
// reports BN_CLICKED but leaves its state to its owner. The auto styles advance by themselves, so
// BS_AUTO3STATE goes from unchecked to checked to indeterminate in two clicks.
TEST_F(ControlsTest, ButtonsClickAndCheck) {
    const ButtonRow rows[] = {
        {"push button", BS_PUSHBUTTON, 1, 0, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {"default push button", BS_DEFPUSHBUTTON, 1, 0, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {"auto check box once", BS_AUTOCHECKBOX, 1, BST_CHECKED, DLGC_BUTTON},
        {"auto check box twice", BS_AUTOCHECKBOX, 2, BST_UNCHECKED, DLGC_BUTTON},
        {"plain check box stays", BS_CHECKBOX, 1, BST_UNCHECKED, DLGC_BUTTON},
        {"auto three-state twice", BS_AUTO3STATE, 2, BST_INDETERMINATE, DLGC_BUTTON},
        {"auto radio button", BS_AUTORADIOBUTTON, 1, BST_CHECKED, DLGC_BUTTON | DLGC_RADIOBUTTON},
    };
    for (const ButtonRow& row : rows) {
        const HWND b = Make("Button", row.style);
        Log().clear();
        for (int i = 0; i < row.clicks; ++i)
            SendMessageA(b, BM_CLICK, 0, 0);
        // Exactly one BN_CLICKED per click: a row with two clicks expects a vector of two codes,
        // and a push button's single click expects one.
        EXPECT_EQ(Notifications(10),
                  std::vector<UINT>(static_cast<std::size_t>(row.clicks), BN_CLICKED))
            << row.name;
        EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(row.checkAfter))
            << row.name;
        EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), row.dlgCode) << row.name;
        // BM_CLICK acts out a press and a release, and a press takes the mouse capture. Capture
        // still held here would mean the release half did not finish.
        EXPECT_EQ(GetCapture(), nullptr) << row.name;
        DestroyWindow(b);
    }
}

// BM_CLICK is sent straight to the window, so the routing that keeps mouse input away from
// disabled windows plays no part. The button has to refuse the click itself.
TEST_F(ControlsTest, DisabledButtonIgnoresClicks) {
    const HWND b = Make("Button", BS_PUSHBUTTON | WS_DISABLED);
    Log().clear();
    SendMessageA(b, BM_CLICK, 0, 0);
    EXPECT_TRUE(Notifications(10).empty());
}

TEST_F(ControlsTest, MouseReleasedOutsideDoesNotClick) {
    const HWND b = Make("Button", BS_PUSHBUTTON);
    Log().clear();
    // The points in these two messages are in the button's client coordinates. The button is 100
    // wide, so (5, 5) is inside it and (500, 5) is far outside, where a release reaches it in
    // practice only through the capture checked below.
    SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    EXPECT_EQ(GetCapture(), b);
    EXPECT_EQ(GetFocus(), b);
    SendMessageA(b, WM_LBUTTONUP, 0, MAKELPARAM(500, 5));
    EXPECT_TRUE(Notifications(10).empty());
    // The pushed state has to end even though no click was reported.
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    // The space bar clicks the focused button.
    PressKey(VK_SPACE);
    Pump();
    // The log has not been cleared since before the mouse press, so a single code shows both that
    // the space bar clicked and that the outside release added nothing. The key reaches the button
    // because the press gave it the focus.
    EXPECT_EQ(Notifications(10), std::vector<UINT>{BN_CLICKED});
}

// Here the steps go through the fixture's input helpers with screen points, where the test above
// sends the mouse messages to the button directly.
TEST_F(ControlsTest, AHeldButtonShowsPushedInUntilReleased) {
    // The button lies at (10, 10)-(110, 30) on the screen. Each step is one input of a
    // person holding the mouse or the space bar; after it the button's pushed state and
    // the clicks so far are checked.
    enum class Act { Down, Up, Move, SpaceDown, SpaceUp };
    struct Step {
        Act act;
        // Used by the mouse steps only; the space bar steps fill it in but it is not read.
        POINT pt;
        bool pushed;
        // The total since the row began, not the clicks of this step alone.
        int clicks;
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
    };
    // The second point misses the button but is still inside the 400 by 300 parent, so dragging
    // there leaves the control without leaving its window.
    const POINT on{50, 20}, off{300, 200};
    const Row rows[] = {
        /* 0 */ {"press and release on it", {{Act::Down, on, true, 0}, {Act::Up, on, false, 1}}},
        /* 1 */
        {"dragged off pops out, released off does not click",
         {{Act::Down, on, true, 0}, {Act::Move, off, false, 0}, {Act::Up, off, false, 0}}},
        /* 2 */
        {"dragged off and back is pushed again and clicks",
         {{Act::Down, on, true, 0},
          {Act::Move, off, false, 0},
          {Act::Move, on, true, 0},
          {Act::Up, on, false, 1}}},
        /* 3 */
        {"space held, then released",
         {{Act::SpaceDown, on, true, 0}, {Act::SpaceUp, on, false, 1}}},
    };
    for (const Row& r : rows) {
        const HWND b = Make("Button", BS_PUSHBUTTON);
        // The space bar row needs the focus. Pumping before the log is cleared keeps messages from
        // creation and the focus change out of the row's counts.
        SetFocus(b);
        Pump();
        Log().clear();
        int i = 0;
        for (const Step& st : r.steps) {
            switch (st.act) {
            case Act::Down:
            case Act::Up:
                MouseButton(st.pt, st.act == Act::Down);
                break;
            case Act::Move:
                MouseMove(st.pt, true);
                break;
            case Act::SpaceDown:
            case Act::SpaceUp:
                KeyEvent(VK_SPACE, st.act == Act::SpaceDown);
                break;
            }
            // The input must be handled before the state is read, since each step checks its own
            // intermediate result and not just the end of the row.
            Pump();
            EXPECT_EQ((SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0, st.pushed)
                << r.name << ", step " << i;
            EXPECT_EQ(Notifications(10).size(), static_cast<std::size_t>(st.clicks))
                << r.name << ", step " << i;
            ++i;
        }
        // Each row ends with the button or key released, so capture must be gone. Otherwise it
        // could draw the next row's mouse input away from its new button.
        EXPECT_EQ(GetCapture(), nullptr) << r.name;
        DestroyWindow(b);
    }
}

// A group starts at a control with WS_GROUP and runs up to the next control that has it. Buttons 1
// and 2 form one group and button 3 starts another, so the order of creation matters here.
TEST_F(ControlsTest, AutoRadioButtonsClearTheirGroup) {
    const HWND a = Child(parent_, 1, WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 0, 0,
                         50, 20, "Button");
    const HWND b =
        Child(parent_, 2, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 20, 50, 20, "Button");
    const HWND other = Child(parent_, 3, WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 0,
                             40, 50, 20, "Button");
    // Checked first, so that the later clicks in the other group have something to disturb if the
    // group boundary is ignored.
    SendMessageA(other, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(a, BM_CLICK, 0, 0);
    SendMessageA(b, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(other, BM_GETCHECK, 0, 0), BST_CHECKED) << "another group";
    EXPECT_TRUE(IsDlgButtonChecked(parent_, 2));
    // This call works on a range of ids, not on WS_GROUP: among ids 1 to 2 it checks 1 and clears
    // 2, reversing what the clicks left.
    CheckRadioButton(parent_, 1, 2, 1);
    EXPECT_TRUE(IsDlgButtonChecked(parent_, 1));
    EXPECT_FALSE(IsDlgButtonChecked(parent_, 2));
}

TEST_F(ControlsTest, SetStyleMakesTheDefaultButton) {
    const HWND b = Make("Button", BS_PUSHBUTTON);
    SendMessageA(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    // The style word also holds WS_CHILD, WS_VISIBLE and the like, so the button type has to be
    // masked out before it is compared.
    EXPECT_EQ(GetWindowLongA(b, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    // BM_SETSTATE sets the pushed look alone; no press or click is involved.
    SendMessageA(b, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
}

TEST_F(ControlsTest, StaticsAreTransparentToTheMouseAndHoldIcons) {
    const HWND label = Make("Static", SS_CENTER | SS_NOPREFIX, 10, "&Label");
    // WM_NCHITTEST takes screen coordinates, and (15, 15) lies inside the label. HTTRANSPARENT
    // passes the hit on to the window beneath, which is why WindowFromPoint then answers the
    // parent.
    EXPECT_EQ(SendMessageA(label, WM_NCHITTEST, 0, MAKELPARAM(15, 15)), HTTRANSPARENT);
    EXPECT_EQ(WindowFromPoint(POINT{15, 15}), parent_);
    // The ampersand is part of the stored text. SS_NOPREFIX concerns how the text is drawn, not
    // what is read back.
    EXPECT_EQ(WindowText(label), "&Label");
    EXPECT_EQ(SendMessageA(label, WM_GETDLGCODE, 0, 0), DLGC_STATIC);

    const HWND icon = Make("Static", SS_ICON, 11, "", 50);
    const HICON question = LoadIconA(nullptr, IDI_QUESTION);
    // STM_SETICON returns the icon it replaces: zero for this first one, and the question mark
    // when the hand is set further down.
    EXPECT_EQ(SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(question), 0), 0);
    EXPECT_EQ(SendMessageA(icon, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(question));
    // The control was made 100 by 50, so a 32 by 32 client area shows that setting the icon
    // resized it.
    RECT r;
    GetClientRect(icon, &r);
    EXPECT_EQ(r.right, 32) << "an icon static takes the icon's size";
    EXPECT_EQ(r.bottom, 32);
    const HICON hand = LoadIconA(nullptr, IDI_HAND);
    EXPECT_EQ(SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(hand), 0),
              reinterpret_cast<LRESULT>(question));
}

// A text set on an icon static names its icon; a cut-short ordinal form ("\xFF" and fewer
// than two id bytes) names none, and nothing past the text's end is read (a heap copy of
// exactly that size, so the sanitizer build sees any read beyond it).
TEST_F(ControlsTest, AnIconStaticReadsNoFurtherThanItsText) {
    const HWND icon = Make("Static", SS_ICON, 11, "", 50);
    const HICON question = LoadIconA(nullptr, IDI_QUESTION);
    // Gives the control an icon to lose, so that the zero read after the first text means the text
    // took it away and not that there never was one.
    SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(question), 0);
    for (const char* text : {"\xFF", "\xFF\x01"}) {
        const std::string copy(text);
        // One byte more than the text, for its terminator: 2 bytes for the first text and 3 for
        // the second. The string's own buffer may have spare room, which would hide a read past
        // the end.
        auto exact = std::make_unique<char[]>(copy.size() + 1);
        std::memcpy(exact.get(), copy.c_str(), copy.size() + 1);
        SendMessageA(icon, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(exact.get()));
        EXPECT_EQ(SendMessageA(icon, STM_GETICON, 0, 0), 0) << copy.size() << " bytes";
    }
}

TEST_F(ControlsTest, StaticsAskTheParentForColoursWhenPainted) {
    const HBRUSH mine = GetSysColorBrush(COLOR_INFOBK);
    // Stands in for a parent that handles WM_CTLCOLORSTATIC: it puts the brush in the result and
    // returns true, and returns false for any other message. The brush is captured by value, so
    // the callback does not depend on this function's local variable.
    Answer() = [mine](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m != WM_CTLCOLORSTATIC)
            return false;
        r = reinterpret_cast<LRESULT>(mine);
        return true;
    };
    const HWND label = Make("Static", SS_LEFT, 10, "text");
    const HWND frame = Make("Static", SS_BLACKFRAME, 11);
    const HWND etched = Make("Static", SS_ETCHEDHORZ, 12);
    Log().clear();
    // A single update of the parent has to paint all three children before it returns, as the
    // checks that follow read the results straight away.
    UpdateWindow(parent_);
    EXPECT_EQ(ControlColorBrush(label), mine);
    EXPECT_EQ(ControlColorBrush(frame), nullptr) << "frames are drawn in system colours";
    EXPECT_EQ(ControlColorBrush(etched), nullptr);
    // An empty update region shows the label was really painted and is not still waiting for it.
    EXPECT_FALSE(GetUpdateRect(label, nullptr, FALSE));
    std::size_t asked = 0;
    for (const Recorded& rec : Log())
        if (rec.hwnd == parent_ && rec.msg == WM_CTLCOLORSTATIC) {
            ++asked;
            // The message's lParam is the control that asks, which tells the label's request apart
            // from one by either frame.
            EXPECT_EQ(reinterpret_cast<HWND>(rec.lp), label);
        }
    EXPECT_EQ(asked, 1u);
}

struct ControlColorRow {
    const char* name;
    const char* cls;
    DWORD style;
    // The message the parent must receive exactly once for one paint of the control.
    UINT message;
};

// The message follows the control's role, not just its class: a check box and a read-only edit ask
// as statics do, and a drop-down list asks as an edit does. No Answer() is set here, so the brush
// kept afterwards comes from default handling.
TEST_F(ControlsTest, EachControlAsksForItsColours) {
    const ControlColorRow rows[] = {
        {"push button", "Button", BS_PUSHBUTTON, WM_CTLCOLORBTN},
        {"check box", "Button", BS_AUTOCHECKBOX, WM_CTLCOLORSTATIC},
        {"edit", "Edit", 0, WM_CTLCOLOREDIT},
        {"read-only edit", "Edit", ES_READONLY, WM_CTLCOLORSTATIC},
        {"list box", "ListBox", 0, WM_CTLCOLORLISTBOX},
        {"drop-down list", "ComboBox", CBS_DROPDOWNLIST, WM_CTLCOLOREDIT},
    };
    for (const ControlColorRow& row : rows) {
        const HWND c = Make(row.cls, row.style);
        Log().clear();
        UpdateWindow(c);
        EXPECT_EQ(MessagesOf(parent_, {row.message}).size(), 1u) << row.name;
        EXPECT_NE(ControlColorBrush(c), nullptr) << row.name << ": the default brush is kept";
        DestroyWindow(c);
    }
}

TEST_F(ControlsTest, EditSelectionEdges) {
    const HWND e = Make("Edit", ES_AUTOHSCROLL, 10, "abcdef");
    // The text is 6 characters long, so an end of -1 or 99 both come back as 6, and a reversed 4,
    // 2 comes back as 2, 4. The rows share one edit and run in order: the last one starts from the
    // selection 2 to 6 and collapses it to 6, 6.
    struct Row {
        const char* name;
        WPARAM start;
        LPARAM end;
        DWORD a, b;
    } rows[] = {
        {"a range", 1, 3, 1, 3},
        {"reversed", 4, 2, 2, 4},
        {"everything", 0, -1, 0, 6},
        {"past the end", 2, 99, 2, 6},
        {"-1 keeps only the caret", static_cast<WPARAM>(-1), 0, 6, 6},
    };
    for (const Row& r : rows) {
        SendMessageA(e, EM_SETSEL, r.start, r.end);
        DWORD a = kPoisonSel, b = kPoisonSel;
        // EM_GETSEL answers twice, through the two pointers and packed in its result with the
        // start in the low word. For 1 to 3 the result is 0x00030001.
        const LRESULT packed =
            SendMessageA(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        EXPECT_EQ(a, r.a) << r.name;
        EXPECT_EQ(b, r.b) << r.name;
        EXPECT_EQ(packed, MAKELONG(r.a, r.b)) << r.name;
    }
}

TEST_F(ControlsTest, EditTypingLimitsAndNotifications) {
    const HWND e = Make("Edit", ES_AUTOHSCROLL);
    // Typed keys go to the focused window. Taking the focus before the log is cleared also keeps
    // its notification out of the expected list.
    SetFocus(e);
    SendMessageA(e, EM_LIMITTEXT, 4, 0);
    EXPECT_EQ(SendMessageA(e, EM_GETLIMITTEXT, 0, 0), 4);
    Log().clear();
    TypeText("abcde");
    Pump();
    EXPECT_EQ(WindowText(e), "abcd");
    std::vector<UINT> expected;
    // Four characters fit, each giving EN_UPDATE and then EN_CHANGE. The fifth is refused and
    // gives EN_MAXTEXT alone, making nine codes in all.
    for (int i = 0; i < 4; ++i) {
        expected.push_back(EN_UPDATE);
        expected.push_back(EN_CHANGE);
    }
    expected.push_back(EN_MAXTEXT);
    EXPECT_EQ(Notifications(10), expected);
    EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));
    // The caret stands after "abcd": Backspace leaves "abc", Home moves to the start, and Delete
    // removes the "a".
    PressKey(VK_BACK);
    PressKey(VK_HOME);
    PressKey(VK_DELETE);
    Pump();
    EXPECT_EQ(WindowText(e), "bc");
}

// Setting the text of a single-line edit gives the same pair of codes as one typed character,
// while a multiline edit stays silent.
TEST_F(ControlsTest, EditSetTextNotifiesOnlySingleLine) {
    const HWND single = Make("Edit", 0, 10);
    const HWND multi = Make("Edit", ES_MULTILINE, 11);
    Log().clear();
    SetWindowTextA(single, "x");
    SetWindowTextA(multi, "y");
    EXPECT_EQ(Notifications(10), (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));
    EXPECT_TRUE(Notifications(11).empty());
    EXPECT_FALSE(SendMessageA(single, EM_GETMODIFY, 0, 0)) << "WM_SETTEXT clears the modified flag";
}

// ES_READONLY stops the user's typing, not the program's EM_REPLACESEL.
TEST_F(ControlsTest, ReadOnlyEditRefusesTypingButTakesReplaceSel) {
    const HWND e = Make("Edit", ES_READONLY, 10, "fixed");
    SetFocus(e);
    TypeText("zz");
    Pump();
    EXPECT_EQ(WindowText(e), "fixed");
    // An empty selection at offset 5, the end of "fixed", makes the replacement an insertion
    // there. The caret then stays behind the "!", so the "?" typed later lands last.
    SendMessageA(e, EM_SETSEL, 5, 5);
    SendMessageA(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("!"));
    EXPECT_EQ(WindowText(e), "fixed!");
    EXPECT_TRUE(SendMessageA(e, EM_SETREADONLY, FALSE, 0));
    // EM_SETREADONLY has to change the window's style bit as well, since other code may read the
    // state from there.
    EXPECT_FALSE(GetWindowLongA(e, GWL_STYLE) & ES_READONLY);
    TypeText("?");
    Pump();
    EXPECT_EQ(WindowText(e), "fixed!?");
}

TEST_F(ControlsTest, NumberAndUppercaseEdits) {
    const HWND n = Make("Edit", ES_NUMBER, 10);
    SetFocus(n);
    // The letter is dropped by itself; the digits before and after it are kept.
    TypeText("1a2");
    Pump();
    EXPECT_EQ(WindowText(n), "12");
    const HWND u = Make("Edit", ES_UPPERCASE, 11);
    // The focus has to move first, or the keys would still go to the number edit. Only the letters
    // change: the colon and the backslash come through as typed.
    SetFocus(u);
    TypeText("c:\\aspi");
    Pump();
    EXPECT_EQ(WindowText(u), "C:\\ASPI");
}

// Reads all the texts of a list box or a combo box; the caller passes the matching count and text
// messages. A count of -1, the error answer, gives an empty result because the loop does not run.
std::vector<std::string> Items(HWND list, UINT countMsg, UINT textMsg) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessageA(list, countMsg, 0, 0));
    for (int i = 0; i < n; ++i) {
        // The text message is given no buffer size, so an item must fit in 63 characters and a
        // terminator. A test with longer items needs a larger buffer.
        char buf[64];
        SendMessageA(list, textMsg, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        out.emplace_back(buf);
    }
    return out;
}

TEST_F(ControlsTest, ListBoxContents) {
    const HWND sorted = Make("ListBox", LBS_SORT | LBS_NOTIFY, 10, "", 100);
    // LB_ADDSTRING returns where the item landed. "Fonts" sorts before "system32" and gets 0, then
    // "repair" goes between them and gets 1.
    EXPECT_EQ(SendMessageA(sorted, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("system32")), 0);
    EXPECT_EQ(SendMessageA(sorted, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Fonts")), 0);
    EXPECT_EQ(SendMessageA(sorted, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("repair")), 1);
    EXPECT_EQ(SendMessageA(sorted, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zz first")), 0)
        << "inserting does not sort";
    EXPECT_EQ(Items(sorted, LB_GETCOUNT, LB_GETTEXT),
              (std::vector<std::string>{"zz first", "Fonts", "repair", "system32"}));
    EXPECT_EQ(SendMessageA(sorted, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), LB_ERR);

    // The rows run in order on the four items listed above. A search starts after the given index,
    // so -1 begins at the first item and 3 wraps round to it. Selecting -1 clears the selection
    // and still answers LB_ERR, so that result alone does not mean failure. The valid selection
    // comes after the other two, which leaves item 2 selected for the checks below.
    struct Row {
        const char* name;
        UINT msg;
        WPARAM wp;
        const char* text;
        LRESULT expected;
    } rows[] = {
        {"prefix, ignoring case", LB_FINDSTRING, static_cast<WPARAM>(-1), "REP", 2},
        {"prefix after an index wraps", LB_FINDSTRING, 3, "zz", 0},
        {"exact needs the whole text", LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "rep", LB_ERR},
        {"exact ignoring case", LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "FONTS", 1},
        {"text length", LB_GETTEXTLEN, 3, nullptr, 8},
        {"text length out of range", LB_GETTEXTLEN, 4, nullptr, LB_ERR},
        {"select -1 answers LB_ERR", LB_SETCURSEL, static_cast<WPARAM>(-1), nullptr, LB_ERR},
        {"select out of range", LB_SETCURSEL, 4, nullptr, LB_ERR},
        {"select", LB_SETCURSEL, 2, nullptr, 2},
        {"item data out of range", LB_GETITEMDATA, 7, nullptr, LB_ERR},
    };
    Log().clear();
    for (const Row& r : rows)
        EXPECT_EQ(SendMessageA(sorted, r.msg, r.wp, reinterpret_cast<LPARAM>(r.text)), r.expected)
            << r.name;
    EXPECT_TRUE(Notifications(10).empty()) << "the program's own selection is not notified";
    EXPECT_EQ(SendMessageA(sorted, LB_GETCURSEL, 0, 0), 2);
    // Attached to the selected item, "repair", so the deletions below can show that the data
    // travels with its item from index 2 to index 1.
    EXPECT_TRUE(SendMessageA(sorted, LB_SETITEMDATA, 2, 0x1234));
    EXPECT_EQ(SendMessageA(sorted, LB_GETITEMDATA, 2, 0), 0x1234);
    // Deleting before the selection moves it; deleting it clears it.
    EXPECT_EQ(SendMessageA(sorted, LB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(SendMessageA(sorted, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(sorted, LB_GETITEMDATA, 1, 0), 0x1234);
    EXPECT_EQ(SendMessageA(sorted, LB_DELETESTRING, 1, 0), 2);
    EXPECT_EQ(SendMessageA(sorted, LB_GETCURSEL, 0, 0), LB_ERR);
    SendMessageA(sorted, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(sorted, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(ControlsTest, ListBoxUserSelectionNotifies) {
    const HWND list = Make("ListBox", LBS_NOTIFY, 10, "", 100);
    for (const char* s : {"A:", "C:", "D:"})
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    Log().clear();
    // With rows 13 high, y = 15 falls 2 into the second row, which is item 1.
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 13 + 2));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 13 + 2));
    // The key reaches the list because the click gave it the focus, and it moves the selection
    // from 1 to 2.
    PressKey(VK_DOWN);
    Pump();
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    // The focus code precedes the first selection change because the press takes the focus before
    // it selects. The double click repeats the selection already made, so it adds LBN_DBLCLK but
    // no second LBN_SELCHANGE.
    EXPECT_EQ(Notifications(10),
              (std::vector<UINT>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_DBLCLK, LBN_SELCHANGE}));

    const HWND quiet = Make("ListBox", 0, 11, "", 100);
    SendMessageA(quiet, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x"));
    Log().clear();
    SendMessageA(quiet, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 2));
    // The click still selects; leaving out LBS_NOTIFY silences only the messages to the parent.
    EXPECT_EQ(SendMessageA(quiet, LB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(Notifications(11).empty()) << "no LBS_NOTIFY, no notifications";
}

TEST_F(ControlsTest, DropDownListCombo) {
    const HWND combo = Make("ComboBox", CBS_DROPDOWNLIST | CBS_SORT, 10, "", 120);
    // The 120 passed at creation is the height with the list dropped. The window itself measures
    // 21 while closed, and CB_GETDROPPEDCONTROLRECT reports the full 120.
    RECT r;
    GetWindowRect(combo, &r);
    EXPECT_EQ(r.bottom - r.top, 21) << "closed height; the list drops below";
    SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.bottom - r.top, 120);
    for (const char* s : {"D:", "A:", "C:"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(Items(combo, CB_GETCOUNT, CB_GETLBTEXT),
              (std::vector<std::string>{"A:", "C:", "D:"}));
    Log().clear();
    // As with the list box, a selection made by the program updates the shown text without
    // notifying the parent.
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(WindowText(combo), "C:");
    EXPECT_TRUE(Notifications(10).empty());
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>("d:")),
              2);
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 2, 0), 2);
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 3, 0), CB_ERR);
    EXPECT_TRUE(SendMessageA(combo, CB_SETITEMDATA, 0, 'A'));
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 0, 0), 'A');
    // The focus is taken before the log is cleared, so the Down key's CBN_SELCHANGE is the only
    // code left to compare. With the list closed, the key moves the selection from 1 to 2.
    SetFocus(combo);
    Log().clear();
    PressKey(VK_DOWN);
    Pump();
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(WindowText(combo), "D:");
    EXPECT_EQ(Notifications(10), std::vector<UINT>{CBN_SELCHANGE});
    Log().clear();
    PressKey(VK_F4);
    Pump();
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Notifications(10), std::vector<UINT>{CBN_DROPDOWN});
    // Clearing the selection answers CB_ERR although it succeeds, so the emptied text is what
    // shows that it worked.
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0), CB_ERR);
    EXPECT_EQ(WindowText(combo), "");
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(ControlsTest, FontsAreKeptByEveryControl) {
    // A made-up handle value: the test only checks that it comes back unchanged. WM_SETFONT is
    // sent with FALSE, which asks for no redraw with it.
    const HFONT font = reinterpret_cast<HFONT>(0x1230);
    for (const char* cls : {"Button", "Static", "Edit", "ListBox", "ComboBox"}) {
        const HWND c = Make(cls, 0);
        // Zero means no font has been set and the control uses the system font.
        EXPECT_EQ(SendMessageA(c, WM_GETFONT, 0, 0), 0) << cls;
        SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        EXPECT_EQ(SendMessageA(c, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font)) << cls;
        DestroyWindow(c);
    }
}

} // namespace
} // namespace sim::user::testing
