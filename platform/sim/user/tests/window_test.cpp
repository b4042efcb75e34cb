// Windows: rectangles for each frame, creation and destruction order, z-order, show
// states, focus and activation, painting, and the keyboard and mouse ways to close.
#include "sim/user/tests/user_fixture.h"

#include "sim/kernel/tests/test_util.h"

#include <gtest/gtest.h>

#include <cstring>

namespace sim::user::testing {
namespace {

using sim::testing::kPoison;

// Drives the simulated window system through the Win32 calls a program would make and compares the
// rectangles, handles, errors and messages that come back with NT's. Windows come mostly from Top
// and Child, whose Recorder procedure appends what it receives to the shared Log, and a test that
// wants to answer a message itself sets Answer. The log fills from creation onwards, so tests
// clear it just before the step they measure. Keys and clicks are put in first and then carried
// out by Pump, so the checks on their effect follow it. Each test starts with no windows of its
// own, because the fixture resets the window system before and after.
class WindowTest : public UserTest {};

// Thickness in pixels taken from each side. All four are positive towards the inside, so a test
// subtracts left and top but adds right and bottom when it goes outwards from a client area.
struct Insets {
    LONG left, top, right, bottom;
};

// One style with its two expected frames; two tests walk the same table, so a changed row touches
// both. The top inset is the frame plus the caption: 3 + 19 = 22 for a dialog frame, 4 + 19 = 23
// for a sizing frame, 3 + 15 = 18 for a tool window.
struct FrameRow {
    const char* name;
    DWORD style;
    DWORD exStyle;
    Insets adjust; // what AdjustWindowRectEx adds around a client area
    Insets client; // where CreateWindowExA puts the client area inside the window
};

// NT 4.0 metrics: border 1, dialog frame 3, sizing frame 4, edge 2, caption 19, tool
// caption 15, scroll bar 16.
const FrameRow kFrames[] = {
    {"popup", WS_POPUP, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"popup border", WS_POPUP | WS_BORDER, 0, {1, 1, 1, 1}, {1, 1, 1, 1}},
    {"popup dialog frame", WS_POPUP | WS_DLGFRAME, 0, {3, 3, 3, 3}, {3, 3, 3, 3}},
    {"popup caption", WS_POPUP | WS_CAPTION, 0, {3, 22, 3, 3}, {3, 22, 3, 3}},
    {"modal dialog",
     WS_POPUP | WS_CAPTION | WS_SYSMENU,
     WS_EX_DLGMODALFRAME,
     {3, 22, 3, 3},
     {3, 22, 3, 3}},
    {"modal frame without caption", WS_POPUP, WS_EX_DLGMODALFRAME, {3, 3, 3, 3}, {3, 3, 3, 3}},
    {"sizing frame", WS_POPUP | WS_THICKFRAME, 0, {4, 4, 4, 4}, {4, 4, 4, 4}},
    {"sizing frame and caption",
     WS_POPUP | WS_THICKFRAME | WS_CAPTION,
     0,
     {4, 23, 4, 4},
     {4, 23, 4, 4}},
    {"overlapped window", WS_OVERLAPPEDWINDOW, 0, {4, 23, 4, 4}, {4, 23, 4, 4}},
    // An overlapped window always gets a caption, so its frame is a dialog frame.
    {"plain overlapped", WS_OVERLAPPED, 0, {1, 1, 1, 1}, {3, 22, 3, 3}},
    {"tool window", WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, {3, 18, 3, 3}, {3, 18, 3, 3}},
    {"client edge", WS_POPUP, WS_EX_CLIENTEDGE, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {"border and client edge", WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, {3, 3, 3, 3}, {3, 3, 3, 3}},
    {"static edge", WS_POPUP, WS_EX_STATICEDGE, {1, 1, 1, 1}, {1, 1, 1, 1}},
    // Scroll bars take client room but AdjustWindowRectEx leaves them out.
    {"vertical scroll bar", WS_POPUP | WS_VSCROLL, 0, {0, 0, 0, 0}, {0, 0, 16, 0}},
    {"both scroll bars",
     WS_POPUP | WS_BORDER | WS_VSCROLL | WS_HSCROLL,
     0,
     {1, 1, 1, 1},
     {1, 1, 17, 17}},
};

TEST_F(WindowTest, AdjustWindowRectExAddsTheFrameOfEachStyle) {
    for (const FrameRow& row : kFrames) {
        // The rectangle starts away from zero and is not square, so a mixed-up side or axis shows.
        // With the sizing frame and caption it must grow to 96, 77, 304, 254.
        RECT r{100, 100, 300, 250};
        ASSERT_TRUE(AdjustWindowRectEx(&r, row.style, FALSE, row.exStyle)) << row.name;
        EXPECT_EQ(r.left, 100 - row.adjust.left) << row.name;
        EXPECT_EQ(r.top, 100 - row.adjust.top) << row.name;
        EXPECT_EQ(r.right, 300 + row.adjust.right) << row.name;
        EXPECT_EQ(r.bottom, 250 + row.adjust.bottom) << row.name;
    }
}

TEST_F(WindowTest, ClientRectangleOfEachStyle) {
    for (const FrameRow& row : kFrames) {
        // No row has WS_VISIBLE, so the rectangles are settled by creation alone, without the
        // window ever being shown.
        const HWND h = Top(row.style, row.exStyle, 10, 20, 300, 200);
        ASSERT_NE(h, nullptr) << row.name;
        RECT wr, cr;
        ASSERT_TRUE(GetWindowRect(h, &wr));
        ASSERT_TRUE(GetClientRect(h, &cr));
        EXPECT_EQ(wr.left, 10) << row.name;
        EXPECT_EQ(wr.top, 20) << row.name;
        EXPECT_EQ(wr.right, 310) << row.name;
        EXPECT_EQ(wr.bottom, 220) << row.name;
        EXPECT_EQ(cr.left, 0) << row.name;
        // Client coordinates start at 0, so right and bottom are the client size. With both scroll
        // bars that is 300 - 1 - 17 = 282 by 200 - 1 - 17 = 182.
        EXPECT_EQ(cr.right, 300 - row.client.left - row.client.right) << row.name;
        EXPECT_EQ(cr.bottom, 200 - row.client.top - row.client.bottom) << row.name;
        // The size alone cannot tell a left inset from a right one, so the client origin is mapped
        // to the screen as well. A popup with a caption must give 10 + 3 = 13 and 20 + 22 = 42.
        POINT origin{0, 0};
        ASSERT_TRUE(ClientToScreen(h, &origin));
        EXPECT_EQ(origin.x, 10 + row.client.left) << row.name;
        EXPECT_EQ(origin.y, 20 + row.client.top) << row.name;
        DestroyWindow(h);
    }
}

TEST_F(WindowTest, AdjustWindowRectWithMenuAddsTheMenuBar) {
    RECT r{0, 0, 100, 100};
    ASSERT_TRUE(AdjustWindowRectEx(&r, WS_POPUP | WS_CAPTION, TRUE, 0));
    // The menu bar goes on top of the usual 22 pixels of frame and caption, so the top edge moves
    // from 0 to -41.
    EXPECT_EQ(r.top, -22 - 19);
}

TEST_F(WindowTest, CreationMessagesComeInNtOrder) {
    const HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_NE(top, nullptr);
    // WM_ACTIVATEAPP belongs here because this is the program's first window; one made while the
    // program is already active does not get it.
    const std::vector<UINT> expected = {
        WM_GETMINMAXINFO, WM_NCCREATE,   WM_NCCALCSIZE,        WM_CREATE,      WM_SIZE,
        WM_MOVE,          WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE,
        WM_ACTIVATE,      WM_SETFOCUS,   WM_WINDOWPOSCHANGED,
    };
    // No filter is given, so an extra message fails the test just as a missing or misplaced one
    // does.
    EXPECT_EQ(MessagesOf(top), expected);
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), top);

    // Emptied so that the parent's list further down holds only what making the child caused.
    Log().clear();
    const HWND child = Child(top, 7);
    ASSERT_NE(child, nullptr);
    // A child goes through the same creation steps but is not activated and takes no focus, so
    // those messages and WM_GETMINMAXINFO are absent.
    const std::vector<UINT> childExpected = {
        WM_NCCREATE,   WM_NCCALCSIZE,        WM_CREATE,          WM_SIZE, WM_MOVE,
        WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED};
    EXPECT_EQ(MessagesOf(child), childExpected);
    ASSERT_EQ(MessagesOf(top), std::vector<UINT>{WM_PARENTNOTIFY});
    // The parent hears of the child after its WM_MOVE, before it is shown.
    std::size_t notify = 0, move = 0, show = 0;
    // MessagesOf keeps one window's messages and so loses the order between two windows. Positions
    // in the shared log are compared instead.
    for (std::size_t i = 0; i < Log().size(); ++i) {
        if (Log()[i].msg == WM_PARENTNOTIFY)
            notify = i;
        if (Log()[i].hwnd == child && Log()[i].msg == WM_MOVE)
            move = i;
        if (Log()[i].hwnd == child && Log()[i].msg == WM_SHOWWINDOW)
            show = i;
    }
    EXPECT_LT(move, notify);
    EXPECT_LT(notify, show);
    // The low word of wp names the event and the high word carries the child's id, here the 7
    // given to Child.
    EXPECT_EQ(Log()[notify].wp, MAKEWPARAM(WM_CREATE, 7));
}

TEST_F(WindowTest, CreateStructAndSizeMessagesCarryTheRectangle) {
    // Returning false leaves the message to DefWindowProcA, so the hook only looks at the
    // structure and creation goes on as usual.
    Answer() = [](HWND, UINT m, WPARAM, LPARAM lp, LRESULT&) {
        if (m == WM_CREATE) {
            const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
            EXPECT_EQ(cs->x, 10);
            EXPECT_EQ(cs->cx, 300);
            EXPECT_STREQ(cs->lpszName, "top");
        }
        return false;
    };
    const HWND h = Top(WS_POPUP | WS_CAPTION);
    for (const Recorded& r : Log()) {
        if (r.hwnd != h)
            continue;
        if (r.msg == WM_SIZE) {
            // WM_SIZE carries the client size, not the window size: 300 - 3 - 3 = 294 and 200 - 22
            // - 3 = 175.
            EXPECT_EQ(r.lp, MAKELPARAM(294, 175));
        }
        if (r.msg == WM_MOVE) {
            // WM_MOVE carries the screen position of the client corner: 10 + 3 = 13 and 20 + 22 =
            // 42.
            EXPECT_EQ(r.lp, MAKELPARAM(13, 42));
        }
    }
    char text[8];
    // The count leaves out the terminating zero.
    EXPECT_EQ(GetWindowTextA(h, text, sizeof text), 3);
    EXPECT_STREQ(text, "top");
}

TEST_F(WindowTest, WmNcCreateFalseFailsCreation) {
    // The hook writes the result for each message, but it counts only where true is returned;
    // otherwise the recorder overwrites it with the answer of DefWindowProcA.
    Answer() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
        r = 0;
        return m == WM_NCCREATE;
    };
    SetLastError(kPoison);
    EXPECT_EQ(Top(), nullptr);
    // Only a change of the last error is asked for here, not a particular code.
    EXPECT_NE(GetLastError(), kPoison);
    // Now WM_NCCREATE gets its default answer and creation gets as far as WM_CREATE, where -1
    // means failure. The 0 that refuses WM_NCCREATE would let WM_CREATE succeed.
    Answer() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
        r = -1;
        return m == WM_CREATE;
    };
    // The first refused creation was logged too, so without this the last entry might not belong
    // to the second attempt.
    Log().clear();
    EXPECT_EQ(Top(WS_POPUP), nullptr);
    // The half-made window is destroyed with its messages.
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().back().msg, WM_NCDESTROY);
}

TEST_F(WindowTest, UnknownClassAndParentsFail) {
    // The poison value is put in before each call, so the code read afterwards must have been set
    // by that call and not left over from an earlier one.
    SetLastError(kPoison);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    SetLastError(kPoison);
    // WS_CHILD without a parent is an error of its own, distinct from the unknown parent handle
    // tried next.
    EXPECT_EQ(CreateWindowExA(0, "Recorder", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
    SetLastError(kPoison);
    // The handle is made up and belongs to no window, so the parent check has to refuse it before
    // anything is created.
    EXPECT_EQ(CreateWindowExA(0, "Recorder", "", WS_CHILD, 0, 0, 1, 1,
                              reinterpret_cast<HWND>(0x1234), nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, DestroyOrderIsParentsFirstThenChildrenFirst) {
    // The tree is two levels deep on one side so that the two orders can be told apart: the owner
    // has children c1 and c2, c1 has g1, and one more window is owned rather than a child.
    const HWND owner = Top(WS_POPUP | WS_VISIBLE);
    const HWND c1 = Child(owner, 1);
    const HWND g1 = Child(c1, 11);
    const HWND c2 = Child(owner, 2);
    const HWND owned = Top(WS_POPUP | WS_VISIBLE, 0, 0, 0, 10, 10, owner);
    Log().clear();
    ASSERT_TRUE(DestroyWindow(owner));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Recorded& r : Log())
        if (r.msg == WM_DESTROY || r.msg == WM_NCDESTROY)
            order.emplace_back(r.hwnd, r.msg);
    // The owned window is finished completely before its owner starts. Then WM_DESTROY runs down
    // the tree, a parent before its children, and WM_NCDESTROY comes back up, children before
    // their parent: g1, c1, c2, owner.
    const std::vector<std::pair<HWND, UINT>> expected = {
        {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {owner, WM_DESTROY}, {c1, WM_DESTROY},
        {g1, WM_DESTROY},    {c2, WM_DESTROY},      {g1, WM_NCDESTROY},  {c1, WM_NCDESTROY},
        {c2, WM_NCDESTROY},  {owner, WM_NCDESTROY},
    };
    EXPECT_EQ(order, expected);
    for (HWND h : {owner, c1, g1, c2, owned})
        EXPECT_FALSE(IsWindow(h));
    // The handle is dead by now, so destroying it again must fail with an error instead of passing
    // quietly.
    SetLastError(kPoison);
    EXPECT_FALSE(DestroyWindow(owner));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, ChildDestroyNotifiesParentAndGivesItTheFocus) {
    const HWND top = Top();
    const HWND child = Child(top, 5);
    // The child must hold the focus when it is destroyed, or the last check would not show that
    // the focus moved to the parent.
    SetFocus(child);
    Log().clear();
    DestroyWindow(child);
    // Filtered, because the parent also hears of the focus coming back to it, and that is not what
    // this line is about.
    EXPECT_EQ(MessagesOf(top, {WM_PARENTNOTIFY}), std::vector<UINT>{WM_PARENTNOTIFY});
    EXPECT_EQ(GetFocus(), top);
}

TEST_F(WindowTest, GetWindowWalksTheChainInZOrder) {
    const HWND top = Top();
    // New children go behind their siblings, so the order from the front is a, b, c. Top-level
    // windows do the opposite and come in at the front.
    const HWND a = Child(top, 1), b = Child(top, 2), c = Child(top, 3);
    struct Row {
        const char* name;
        HWND from;
        UINT cmd;
        HWND expected;
    } rows[] = {
        {"first child is the first created", top, GW_CHILD, a},
        {"next", a, GW_HWNDNEXT, b},
        {"next of last", c, GW_HWNDNEXT, nullptr},
        {"previous", c, GW_HWNDPREV, b},
        {"previous of first", a, GW_HWNDPREV, nullptr},
        {"first", c, GW_HWNDFIRST, a},
        {"last", a, GW_HWNDLAST, c},
        {"no owner", top, GW_OWNER, nullptr},
    };
    for (const Row& r : rows)
        EXPECT_EQ(GetWindow(r.from, r.cmd), r.expected) << r.name;
    EXPECT_EQ(GetParent(b), top);
    EXPECT_EQ(GetParent(top), nullptr);
    EXPECT_TRUE(IsChild(top, b));
    EXPECT_FALSE(IsChild(b, top));

    // The zeros for position and size are ignored because of the two flags; only the z-order
    // changes, from a, b, c to b, c, a.
    ASSERT_TRUE(SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetWindow(top, GW_CHILD), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), a);
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), a);
    ASSERT_TRUE(SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    // A window given as the second argument means directly behind that window, so a leaves the
    // front and the order is b, c, a once more.
    ASSERT_TRUE(SetWindowPos(a, c, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), a);
    EXPECT_EQ(GetWindow(top, GW_CHILD), b);
}

TEST_F(WindowTest, TopmostWindowsStayAbove) {
    const HWND plain = Top(WS_POPUP | WS_VISIBLE);
    const HWND topmost = Top(WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
    const HWND later = Top(WS_POPUP | WS_VISIBLE);
    // The last window made goes in front of the ordinary ones but stays behind the topmost one:
    // topmost, later, plain.
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), topmost);
    EXPECT_EQ(GetWindow(topmost, GW_HWNDNEXT), later);
    EXPECT_EQ(GetWindow(later, GW_HWNDNEXT), plain);
    ASSERT_TRUE(SetWindowPos(plain, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_TRUE(GetWindowLongA(plain, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Leaving the topmost group clears the style bit and puts the window back behind those still
    // in the group, so the other topmost window is first again.
    ASSERT_TRUE(SetWindowPos(plain, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_FALSE(GetWindowLongA(plain, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), topmost);
}

// The top-level windows from the top of the z-order down.
std::vector<HWND> TopLevelOrder() {
    std::vector<HWND> out;
    // Owned windows turn up in this walk as well. Being owned does not make a window a child of
    // its owner, so pages and boxes are siblings under the desktop.
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        out.push_back(h);
    return out;
}

TEST_F(WindowTest, OwnedWindowsStayAboveTheirOwner) {
    // An owner with two owned pages (the second owning a box of its own) and a window of
    // no relation; each row moves one of them and expects the whole order afterwards.
    enum Who { kOwner, kPage1, kPage2, kBox, kOther };
    struct Row {
        const char* name;
        Who moved;
        HWND insertAfter; // nullptr: activate it instead
        std::vector<Who> expected;
    };
    // A window takes what it owns along but not its owner. Raising page 2 turns other, box, page
    // 2, page 1, owner into box, page 2, other, page 1, owner. Raising page 1 moves it alone.
    // Sending a page or the box to the bottom stops above its owner, which here leaves the
    // starting order unchanged.
    const Row rows[] = {
        /* 0 */ {"owner to the top", kOwner, HWND_TOP, {kBox, kPage2, kPage1, kOwner, kOther}},
        /* 1 */ {"owner activated", kOwner, nullptr, {kBox, kPage2, kPage1, kOwner, kOther}},
        /* 2 */
        {"owner to the bottom", kOwner, HWND_BOTTOM, {kOther, kBox, kPage2, kPage1, kOwner}},
        /* 3 */ {"page to the bottom", kPage1, HWND_BOTTOM, {kOther, kBox, kPage2, kPage1, kOwner}},
        /* 4 */ {"page to the top", kPage1, HWND_TOP, {kPage1, kOther, kBox, kPage2, kOwner}},
        /* 5 */
        {"owned box to the bottom", kBox, HWND_BOTTOM, {kOther, kBox, kPage2, kPage1, kOwner}},
        /* 6 */ {"other to the top", kOther, HWND_TOP, {kOther, kBox, kPage2, kPage1, kOwner}},
        /* 7 */
        {"page with a box to the top", kPage2, HWND_TOP, {kBox, kPage2, kOther, kPage1, kOwner}},
    };
    for (const Row& r : rows) {
        // Each row needs the same starting order, so everything is built anew. The reset also
        // drops the window class, which is why it is registered again before the first window is
        // made.
        ResetWindowSystem();
        Log().clear();
        RegisterRecorder();
        HWND h[5];
        h[kOwner] = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        h[kPage1] = Top(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 40, 40, 200, 100, h[kOwner]);
        h[kPage2] = Top(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 50, 50, 200, 100, h[kOwner]);
        h[kBox] = Top(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 60, 60, 100, 50, h[kPage2]);
        h[kOther] = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 300, 300, 200, 100);
        // Start: other, box, page 2, page 1, owner.
        ASSERT_TRUE(SetWindowPos(h[kOther], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
        if (r.insertAfter)
            ASSERT_TRUE(SetWindowPos(h[r.moved], r.insertAfter, 0, 0, 0, 0,
                                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE))
                << r.name;
        else
            SetActiveWindow(h[r.moved]);
        std::vector<HWND> expected;
        for (Who w : r.expected)
            expected.push_back(h[w]);
        EXPECT_EQ(TopLevelOrder(), expected) << r.name;
    }
}

TEST_F(WindowTest, ClickOnADisabledOwnerLeavesItsModalPageActive) {
    const HWND owner = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 600, 400);
    const HWND page = Top(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 100, 100, 200, 100, owner);
    SetActiveWindow(page);
    EnableWindow(owner, FALSE);
    // The point lies inside the owner, which covers 0..600 by 0..400, but outside the page at
    // 100..300 by 100..200, so the page cannot get the click by position.
    ClickAt(POINT{500, 300});
    Pump();
    EXPECT_EQ(GetActiveWindow(), page);
    // The owner must not come forward either: the page is still first in the z-order.
    EXPECT_EQ(TopLevelOrder().front(), page);
}

TEST_F(WindowTest, MaximizedFillsTheWorkAreaAndRestores) {
    const HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 10, 20, 300, 200);
    Log().clear();
    ShowWindow(h, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(h));
    RECT r, c;
    GetWindowRect(h, &r);
    GetClientRect(h, &c);
    // The 640 x 480 screen less the 28-pixel taskbar; the sizing frame outside it.
    EXPECT_EQ(r.left, -4);
    // The frame hangs over each edge of the work area by 4 pixels: from -4 to 640 + 4 = 644 across
    // and to 452 + 4 = 456 down.
    EXPECT_EQ(r.top, -4);
    EXPECT_EQ(r.right, 644);
    EXPECT_EQ(r.bottom, 456);
    EXPECT_EQ(c.right, 640);
    // With the frame outside the work area only the caption takes room from the client area, which
    // leaves 452 - 19 = 433 rows.
    EXPECT_EQ(c.bottom, 452 - 19);
    bool sawMaximized = false;
    for (const Recorded& rec : Log())
        if (rec.hwnd == h && rec.msg == WM_SIZE && rec.wp == SIZE_MAXIMIZED)
            sawMaximized = rec.lp == MAKELPARAM(640, 433);
    EXPECT_TRUE(sawMaximized);
    // The metrics give the whole window with its overhanging frame: 640 + 8 = 648 and 452 + 8 =
    // 460.
    EXPECT_EQ(GetSystemMetrics(SM_CXMAXIMIZED), 648);
    EXPECT_EQ(GetSystemMetrics(SM_CYMAXIMIZED), 460);

    // The rectangle from before maximizing has to be remembered, since restoring brings back 10,
    // 20 with 300 x 200 and so a bottom edge of 220.
    ShowWindow(h, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(h));
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 220);
}

TEST_F(WindowTest, MinimizedIsParkedOffScreenWithNoClientArea) {
    // A second window has to exist, or there would be nothing to receive the activation when the
    // other is minimized.
    const HWND other = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    const HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 10, 20, 300, 200);
    ASSERT_EQ(GetActiveWindow(), h);
    // The TRUE says that the window was visible before the call, not that minimizing worked;
    // IsIconic tells that.
    EXPECT_TRUE(ShowWindow(h, SW_MINIMIZE));
    EXPECT_TRUE(IsIconic(h));
    RECT r, c;
    GetWindowRect(h, &r);
    GetClientRect(h, &c);
    EXPECT_EQ(r.left, -32000);
    EXPECT_EQ(r.right - r.left, 160);
    EXPECT_TRUE(IsRectEmpty(&c));
    // Minimizing gives the activation away.
    EXPECT_EQ(GetActiveWindow(), other);
    ShowWindow(h, SW_RESTORE);
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_FALSE(IsIconic(h));
}

TEST_F(WindowTest, ShowWindowAnswersThePreviousVisibility) {
    const HWND h = Top(WS_POPUP);
    // The rows run in sequence on one window, and each expected result is the visibility the row
    // before left behind. Moving a row changes the results of those after it.
    struct Row {
        const char* name;
        int cmd;
        BOOL result;
        BOOL visibleAfter;
    } rows[] = {
        {"hide a hidden window", SW_HIDE, FALSE, FALSE},     {"show", SW_SHOW, FALSE, TRUE},
        {"show again", SW_SHOWNORMAL, TRUE, TRUE},           {"hide", SW_HIDE, TRUE, FALSE},
        {"show without activation", SW_SHOWNA, FALSE, TRUE},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ShowWindow(h, r.cmd), r.result) << r.name;
        EXPECT_EQ(IsWindowVisible(h), r.visibleAfter) << r.name;
    }
    // The last row left the window visible, so the next call asks for a state it already has.
    Log().clear();
    ShowWindow(h, SW_SHOW);
    EXPECT_TRUE(MessagesOf(h, {WM_SHOWWINDOW}).empty()) << "no WM_SHOWWINDOW without a change";
}

TEST_F(WindowTest, HiddenParentHidesChildren) {
    const HWND top = Top(WS_POPUP);
    const HWND child = Child(top, 1);
    // The style bit is the child's own and is set although its parent is hidden. IsWindowVisible
    // also looks at the ancestors, so the child appears with the parent without being changed
    // itself.
    EXPECT_TRUE(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(IsWindowVisible(child));
    ShowWindow(top, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(child));
}

TEST_F(WindowTest, ActivationMovesBetweenTopLevelWindows) {
    const HWND a = Top();
    // Made without WS_VISIBLE so that creation does not activate it, and the first window is still
    // the active one when the measured call comes.
    const HWND b = Top(WS_OVERLAPPEDWINDOW);
    ASSERT_EQ(GetActiveWindow(), a);
    Log().clear();
    EXPECT_EQ(SetActiveWindow(b), a);
    std::vector<std::pair<HWND, UINT>> seen;
    for (const Recorded& r : Log())
        if (r.msg == WM_NCACTIVATE || r.msg == WM_ACTIVATE || r.msg == WM_SETFOCUS ||
            r.msg == WM_KILLFOCUS)
            seen.emplace_back(r.hwnd, r.msg);
    // The old window is deactivated before the new one is activated, and the focus follows only
    // after both: WM_KILLFOCUS to the old window, then WM_SETFOCUS to the new.
    const std::vector<std::pair<HWND, UINT>> expected = {
        {a, WM_NCACTIVATE}, {a, WM_ACTIVATE},  {b, WM_NCACTIVATE},
        {b, WM_ACTIVATE},   {a, WM_KILLFOCUS}, {b, WM_SETFOCUS},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(GetFocus(), b);
    // Activation also brings the window to the front of the z-order, even though this one is still
    // hidden.
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), b);
}

TEST_F(WindowTest, FocusInAnotherWindowActivatesItFirst) {
    const HWND a = Top();
    const HWND b = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    const HWND childOfA = Child(a, 1);
    ASSERT_EQ(GetActiveWindow(), b);
    // The answer is the window that had the focus before. The target sits in an inactive window,
    // so its top-level parent has to become active on the way.
    EXPECT_EQ(SetFocus(childOfA), b);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), childOfA);
    // Disabling the focus window takes the focus away.
    EnableWindow(childOfA, FALSE);
    // The focus is simply dropped here, unlike when a focused child is destroyed and its parent
    // receives it.
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(IsWindowEnabled(childOfA));
    // EnableWindow answers whether the window was disabled before the call, so the same call gives
    // TRUE the first time and FALSE the second.
    EXPECT_TRUE(EnableWindow(childOfA, TRUE));
    EXPECT_FALSE(EnableWindow(childOfA, TRUE));
}

TEST_F(WindowTest, WmActivateAppOnlyWhenTheProgramBecomesActive) {
    const HWND a = Top();
    const HWND b = Top();
    // Making the first window turns the program active. Making the second only moves the
    // activation within it, which is no news to the program as a whole.
    EXPECT_EQ(MessagesOf(a, {WM_ACTIVATEAPP}).size(), 1u);
    EXPECT_EQ(MessagesOf(b, {WM_ACTIVATEAPP}).size(), 0u) << "the program was active already";
}

TEST_F(WindowTest, PaintComesWhenTheQueueIsEmpty) {
    const HWND h = Top(WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 50);
    // Creation left the window to be painted. That is dispatched first, so the queue is known to
    // be empty before anything is invalidated.
    Pump();
    MSG m;
    ASSERT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    RECT r1{10, 10, 20, 20}, r2{30, 5, 40, 15};
    InvalidateRect(h, &r1, TRUE);
    InvalidateRect(h, &r2, FALSE);
    // Posted after both invalidations and still expected first, since WM_PAINT waits until no
    // posted message is left.
    PostMessageA(h, WM_USER + 1, 0, 0);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1)) << "posted messages come before WM_PAINT";
    // PM_REMOVE does not use up a WM_PAINT. The message stands for the update region and keeps
    // coming until that is validated, so the region can still be read below.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    RECT u;
    EXPECT_TRUE(GetUpdateRect(h, &u, FALSE));
    // GetUpdateRect gives the bounding box of both rectangles: left 10 and bottom 20 from the
    // first, top 5 and right 40 from the second.
    EXPECT_TRUE(Same(u, RECT{10, 5, 40, 20}));
    PAINTSTRUCT ps;
    Log().clear();
    ASSERT_NE(BeginPaint(h, &ps), nullptr);
    // One of the two invalidations asked for erasing, and that is enough for BeginPaint to send
    // WM_ERASEBKGND for the region.
    EXPECT_EQ(MessagesOf(h), std::vector<UINT>{WM_ERASEBKGND});
    EXPECT_FALSE(ps.fErase) << "the class brush erased";
    EXPECT_EQ(PaintContextWindow(ps.hdc), h);
    EXPECT_EQ(ps.rcPaint.left, 10);
    EXPECT_EQ(ps.rcPaint.right, 40);
    EndPaint(h, &ps);
    // BeginPaint has validated the region, and with nothing left to paint no further WM_PAINT
    // appears in the queue.
    EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(WindowTest, UpdateRegionIsExactAndValidateRectCutsIt) {
    const HWND h = Top(WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 50);
    Pump();
    RECT a{0, 0, 10, 10}, b{20, 0, 30, 10};
    InvalidateRect(h, &a, FALSE);
    InvalidateRect(h, &b, FALSE);
    auto region = UpdateRegion(h);
    ASSERT_EQ(region.size(), 2u) << "two rectangles, not their bounding box";
    RECT cut{0, 0, 10, 5};
    ValidateRect(h, &cut);
    // The area is summed because how the remainder is split into rectangles does not matter.
    // Cutting the upper half off the first leaves 10 x 5 = 50, and the second keeps its 100.
    int area = 0;
    for (const RECT& r : UpdateRegion(h))
        area += (r.right - r.left) * (r.bottom - r.top);
    EXPECT_EQ(area, 50 + 100);
    RECT beyond{90, 40, 200, 200};
    // A null rectangle validates the whole client area, so the clipping check starts from an empty
    // region.
    ValidateRect(h, nullptr);
    InvalidateRect(h, &beyond, FALSE);
    RECT u;
    GetUpdateRect(h, &u, FALSE);
    EXPECT_EQ(u.right, 100) << "clipped to the client area";
    EXPECT_EQ(u.bottom, 50);
}

TEST_F(WindowTest, HidingAChildInvalidatesWhatItCovered) {
    const HWND top = Top(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 200, 100);
    const HWND child = Child(top, 1, WS_CHILD | WS_VISIBLE, 20, 30, 40, 10);
    Pump();
    ASSERT_FALSE(GetUpdateRect(top, nullptr, FALSE));
    ShowWindow(child, SW_HIDE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(top, &u, FALSE));
    // The child's place in the parent's client coordinates: from 20, 30 to 20 + 40 = 60 and 30 +
    // 10 = 40. WS_CLIPCHILDREN on the parent does not keep this from being invalidated.
    EXPECT_TRUE(Same(u, RECT{20, 30, 60, 40}));
}

TEST_F(WindowTest, InvalidatingAParentWithoutClipChildrenInvalidatesChildren) {
    const HWND top = Top(WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 100);
    const HWND child = Child(top, 1, WS_CHILD | WS_VISIBLE, 20, 30, 40, 10);
    Pump();
    // The overlap with the child is 20..30 by 30..35 in the parent. In the child's own
    // coordinates, with 20, 30 taken off, that is 0, 0, 10, 5.
    RECT r{0, 0, 30, 35};
    InvalidateRect(top, &r, TRUE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(child, &u, FALSE));
    EXPECT_TRUE(Same(u, RECT{0, 0, 10, 5}));
}

TEST_F(WindowTest, UpdateWindowSendsPaintAtOnce) {
    const HWND h = Top(WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 50);
    Pump();
    InvalidateRect(h, nullptr, TRUE);
    Log().clear();
    // No Pump stands between this and the check, so the WM_PAINT must be sent straight to the
    // procedure. DefWindowProcA then validates the window, which empties the update region.
    UpdateWindow(h);
    EXPECT_EQ(MessagesOf(h, {WM_PAINT}), std::vector<UINT>{WM_PAINT});
    EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
}

TEST_F(WindowTest, AltF4ClosesTheWindowThroughSysCommand) {
    const HWND h = Top();
    ASSERT_EQ(GetFocus(), h);
    PressAltF4();
    Pump();
    EXPECT_FALSE(IsWindow(h));
    // The window is gone, but its entries stay in the log and are found by handle. MessagesMatch
    // ignores messages the table does not name, so key releases and the like may come between
    // these.
    EXPECT_TRUE(MessagesMatch(h, {
                                     {WM_SYSKEYDOWN, kPosted | kWparam, VK_MENU},
                                     {WM_SYSKEYDOWN, kPosted | kWparam, VK_F4},
                                     // DefWindowProcA posts it, as NT does.
                                     {WM_SYSCOMMAND, kPosted | kWparam, SC_CLOSE},
                                     {WM_CLOSE, kSent},
                                     {WM_DESTROY, kSent},
                                 }));
}

// Closing the on-screen window is Alt+F4 to the active window: a program that asks first
// keeps its window when the person says no, and closes it on yes.
TEST_F(WindowTest, AltF4LetsTheProgramAskBeforeItCloses) {
    struct Row {
        const char* name;
        int answer;
        // Checked apart from the messages: a WM_DESTROY missing from the table would be filtered
        // out of the comparison, so the table alone could not show that a window closed against
        // expectation.
        bool closed;
        std::vector<ExpectedMsg> messages;
    };
    const Row rows[] = {
        /* 0 */ {"no: the window stays",
                 IDNO,
                 false,
                 {{WM_SYSKEYDOWN, kPosted | kWparam, VK_MENU},
                  {WM_SYSKEYDOWN, kPosted | kWparam, VK_F4},
                  {WM_SYSCOMMAND, kPosted | kWparam, SC_CLOSE},
                  {WM_CLOSE, kSent}}},
        /* 1 */
        {"yes: it closes",
         IDYES,
         true,
         {{WM_SYSKEYDOWN, kPosted | kWparam, VK_MENU},
          {WM_SYSKEYDOWN, kPosted | kWparam, VK_F4},
          {WM_SYSCOMMAND, kPosted | kWparam, SC_CLOSE},
          {WM_CLOSE, kSent},
          {WM_DESTROY, kSent}}},
    };
    for (const Row& r : rows) {
        const HWND h = Top();
        // Static, so that both the hook and the scripted key inside it can read the answer without
        // capturing it. It is assigned again for each row because it outlives the loop body.
        static int answer;
        answer = r.answer;
        Answer() = [](HWND w, UINT m, WPARAM, LPARAM, LRESULT& result) {
            // Only the close request is taken over; the keys and WM_SYSCOMMAND must reach
            // DefWindowProcA, which turns them into that request.
            if (m != WM_CLOSE)
                return false;
            // The message box runs its own loop and waits for a key. The script presses the answer
            // when the program goes idle, since no one else would end the box.
            Script reply({[] { PressKey(answer == IDYES ? 'Y' : 'N'); }});
            InputSource* old = SetInputSource(&reply);
            const int said = MessageBoxA(w, "Exit?", "Setup", MB_YESNO);
            // The script is local to the hook, so the earlier source has to be back before it goes
            // out of scope.
            SetInputSource(old);
            if (said == IDYES)
                DestroyWindow(w);
            // Returning true keeps the message from DefWindowProcA, which would destroy the window
            // whatever the answer was.
            result = 0;
            return true;
        };
        Log().clear();
        PressAltF4();
        Pump();
        // Taken out before the clean-up below and before the next row creates its window.
        Answer() = nullptr;
        EXPECT_EQ(!IsWindow(h), r.closed) << r.name;
        EXPECT_TRUE(MessagesMatch(h, r.messages)) << r.name;
        if (IsWindow(h))
            DestroyWindow(h);
    }
}

TEST_F(WindowTest, TheCloseBoxClosesTheWindow) {
    const HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 10, 20, 300, 200);
    // The close box: right end of the caption, inside the frame.
    const POINT closeBox{310 - 4 - 2 - 8, 20 + 4 + 2 + 7};
    // The box point works out to 296, 33. The window covers 10..310 by 20..220, with a 4-pixel
    // frame and the caption in rows 24 to 42, so 100, 30 is caption and 11, 100 is the left frame.
    EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(closeBox.x, closeBox.y)), HTCLOSE);
    EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(100, 30)), HTCAPTION);
    EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(100, 100)), HTCLIENT);
    EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(11, 100)), HTLEFT);
    ClickAt(closeBox);
    Pump();
    EXPECT_FALSE(IsWindow(h));
    // The log outlives the window, so its messages can still be counted by the old handle.
    EXPECT_EQ(MessagesOf(h, {WM_CLOSE}).size(), 1u);
}

TEST_F(WindowTest, TypedCharactersAreTranslated) {
    const HWND h = Top();
    // The capital and the exclamation mark need Shift, the small letter does not, so the key has
    // to go down and come up again within the text.
    TypeText("aB!");
    Pump();
    std::string typed;
    for (const Recorded& r : Log())
        if (r.hwnd == h && r.msg == WM_CHAR)
            typed += static_cast<char>(r.wp);
    EXPECT_EQ(typed, "aB!");
    // The high bit tells whether a key is down; Shift must not stay pressed after the last
    // character.
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
}

TEST_F(WindowTest, ClickGoesToTheWindowUnderThePoint) {
    const HWND top = Top(WS_POPUP | WS_VISIBLE, 0, 100, 100, 200, 100);
    const HWND child = Child(top, 1, WS_CHILD | WS_VISIBLE, 10, 10, 50, 20);
    // The popup has no frame, so the child at 10, 10 covers 110..160 by 110..130 on the screen.
    EXPECT_EQ(WindowFromPoint(POINT{115, 115}), child);
    EXPECT_EQ(WindowFromPoint(POINT{180, 180}), top);
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), GetDesktopWindow())
        << "the desktop is under everything";
    // This call takes the parent's client coordinates, unlike WindowFromPoint, so 15, 15 is the
    // same spot as 115, 115 on the screen.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{15, 15}), child);
    EnableWindow(child, FALSE);
    EXPECT_EQ(WindowFromPoint(POINT{115, 115}), top) << "disabled windows are passed over";
    // Needed for the click that follows, which would otherwise go to the parent.
    EnableWindow(child, TRUE);
    ClickAt(POINT{115, 116});
    Pump();
    bool down = false;
    for (const Recorded& r : Log())
        if (r.hwnd == child && r.msg == WM_LBUTTONDOWN)
            down = r.lp == MAKELPARAM(5, 6);
    EXPECT_TRUE(down);
}

TEST_F(WindowTest, WindowLongs) {
    const HWND top = Top();
    const HWND child = Child(top, 42);
    EXPECT_EQ(GetWindowLongA(child, GWL_ID), 42);
    EXPECT_EQ(GetDlgCtrlID(child), 42);
    EXPECT_EQ(GetWindowLongPtrA(child, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&RecorderProc));
    // The setter answers the previous value, which is 0 for a window whose user data was never
    // set.
    EXPECT_EQ(SetWindowLongPtrA(child, GWLP_USERDATA, 77), 0);
    EXPECT_EQ(GetWindowLongPtrA(child, GWLP_USERDATA), 77);
    SetLastError(kPoison);
    // Index -4 is the window procedure, which the pointer-sized call above reads without trouble.
    EXPECT_EQ(GetWindowLongA(child, -4), 0) << "a pointer does not fit a LONG";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    SetLastError(kPoison);
    // Indexes from 0 upwards reach into the extra bytes of the window, and the Recorder class asks
    // for none.
    EXPECT_EQ(GetWindowLongA(child, 0), 0) << "no extra bytes";
    EXPECT_EQ(GetWindowLongA(child, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    Log().clear();
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    // The old style comes back, and the window is told before and after the change, with no other
    // message in between.
    EXPECT_EQ(SetWindowLongA(child, GWL_STYLE, style | WS_TABSTOP), style);
    EXPECT_EQ(MessagesOf(child), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
    EXPECT_EQ(CallWindowProcA(&RecorderProc, child, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(WindowTest, StyleChangesReachTheFrameOnlyWithFrameChanged) {
    const HWND h = Top(WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 100);
    // This stores the new style only. The client area was computed when the window was made and
    // keeps its size until the frame is computed again.
    SetWindowLongA(h, GWL_STYLE, WS_POPUP | WS_VISIBLE | WS_CAPTION);
    RECT c;
    GetClientRect(h, &c);
    EXPECT_EQ(c.bottom, 100) << "not yet";
    // The other flags hold position, size and z-order still, so the zeros are ignored and only the
    // frame is worked out anew. The client area shrinks to 94 by 75.
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    GetClientRect(h, &c);
    EXPECT_EQ(c.bottom, 100 - 22 - 3);
    EXPECT_EQ(c.right, 100 - 6);
}

TEST_F(WindowTest, TextCallsAndBuffers) {
    const HWND h = Top();
    ASSERT_TRUE(SetWindowTextA(h, "Setup"));
    char buf[8];
    // Filled with a letter so that a terminating zero can only come from the call under test.
    std::memset(buf, 'x', sizeof buf);
    struct Row {
        int size;
        int result;
        const char* text;
    } rows[] = {{6, 5, "Setup"}, {5, 4, "Setu"}, {1, 0, ""}};
    for (const Row& r : rows) {
        EXPECT_EQ(GetWindowTextA(h, buf, r.size), r.result) << r.size;
        EXPECT_STREQ(buf, r.text) << r.size;
    }
    EXPECT_EQ(GetWindowTextLengthA(h), 5);
}

TEST_F(WindowTest, MapWindowPointsBetweenWindows) {
    const HWND a = Top(WS_POPUP | WS_VISIBLE, 0, 100, 50, 100, 100);
    const HWND b = Top(WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 10, 20, 100, 100);
    POINT p[2] = {{1, 2}, {3, 4}};
    // The client area of the first window starts at 100, 50 and that of the second at 11, 21,
    // inside its border. Every point therefore moves by 89 and 29, which the result also carries
    // in its low and high words.
    const int r = MapWindowPoints(a, b, p, 2);
    EXPECT_EQ(p[0].x, 1 + 100 - 11);
    EXPECT_EQ(p[1].y, 4 + 50 - 21);
    // Through short, so that a negative offset would keep its sign.
    EXPECT_EQ(static_cast<short>(LOWORD(r)), 89);
    EXPECT_EQ(static_cast<short>(HIWORD(r)), 29);
    POINT s{0, 0};
    ScreenToClient(b, &s);
    // The screen origin lies left of the window, so its client coordinate is negative.
    EXPECT_EQ(s.x, -11);
}

TEST_F(WindowTest, MoveWindowSendsSizeAndMove) {
    const HWND h = Top(WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 50);
    Log().clear();
    ASSERT_TRUE(MoveWindow(h, 5, 6, 70, 40, TRUE));
    // The window moves and shrinks at once, and WM_MOVE comes before WM_SIZE.
    const std::vector<UINT> expected = {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED,
                                        WM_MOVE, WM_SIZE};
    EXPECT_EQ(MessagesOf(h), expected);
    Log().clear();
    // Only x differs from the call before, so there is no WM_SIZE although a size was passed.
    ASSERT_TRUE(MoveWindow(h, 9, 6, 70, 40, TRUE));
    EXPECT_EQ(MessagesOf(h, {WM_MOVE, WM_SIZE}), std::vector<UINT>{WM_MOVE}) << "moved, not sized";
}

// A named index with the number expected for it, used for the metrics and again for the colours,
// whose values are cast to int to fit.
struct MetricRow {
    const char* name;
    int index;
    int expected;
};

TEST_F(WindowTest, SystemMetricsOfNt4) {
    // The full screen height is the client height of a maximized window: 480 - 28 for the taskbar
    // - 19 for the caption = 433. An index the system does not know gives 0 and no failure.
    const MetricRow rows[] = {
        {"screen width", SM_CXSCREEN, 640},
        {"screen height", SM_CYSCREEN, 480},
        {"caption", SM_CYCAPTION, 19},
        {"border", SM_CXBORDER, 1},
        {"dialog frame", SM_CXDLGFRAME, 3},
        {"sizing frame", SM_CYFRAME, 4},
        {"edge", SM_CXEDGE, 2},
        {"icon", SM_CXICON, 32},
        {"small icon", SM_CXSMICON, 16},
        {"menu", SM_CYMENU, 19},
        {"scroll bar", SM_CXVSCROLL, 16},
        {"full screen height", SM_CYFULLSCREEN, 433},
        {"mouse buttons", SM_CMOUSEBUTTONS, 2},
        {"unknown index", 9999, 0},
    };
    for (const MetricRow& r : rows)
        EXPECT_EQ(GetSystemMetrics(r.index), r.expected) << r.name;
}

TEST_F(WindowTest, ScreenSizeComesFromMachineIni) {
    // The file is changed after the fixture has started the machine, so the size has to follow the
    // edit and not stay as first read.
    sim::testing::EditMachineIni(machine_, [](IniFile& ini) {
        ini.Set("display", "Width", "800");
        ini.Set("display", "Height", "600");
    });
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    // The taskbar keeps its 28 pixels on the larger screen: 600 - 28 = 572.
    EXPECT_EQ(work.bottom, 572);
}

TEST_F(WindowTest, Nt351HasNoTaskbarSoMaximizedFillsTheScreen) {
    sim::testing::EditMachineIni(machine_, [](IniFile& ini) {
        ini.Set("system", "MajorVersion", "3");
        ini.Set("system", "MinorVersion", "51");
    });
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    // With no taskbar the work area ends where the screen does.
    EXPECT_EQ(work.bottom, 480);
    const HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ShowWindow(h, SW_MAXIMIZE);
    RECT r;
    GetWindowRect(h, &r);
    // The frame still hangs over by 4 pixels, now past the screen's own bottom edge: 480 + 4 =
    // 484.
    EXPECT_EQ(r.bottom, 484);
    EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 480 - 19);
}

TEST_F(WindowTest, SysColorsOfTheStandardScheme) {
    // An index out of range answers 0, which is also the value of black, so the result alone does
    // not tell an error from a colour.
    const MetricRow rows[] = {
        {"button face", COLOR_BTNFACE, static_cast<int>(RGB(192, 192, 192))},
        {"active caption", COLOR_ACTIVECAPTION, static_cast<int>(RGB(0, 0, 128))},
        {"desktop", COLOR_BACKGROUND, static_cast<int>(RGB(0, 128, 128))},
        {"window", COLOR_WINDOW, static_cast<int>(RGB(255, 255, 255))},
        {"shadow", COLOR_BTNSHADOW, static_cast<int>(RGB(128, 128, 128))},
        {"tooltip", COLOR_INFOBK, static_cast<int>(RGB(255, 255, 225))},
        {"out of range", 99, 0},
    };
    for (const MetricRow& r : rows)
        EXPECT_EQ(static_cast<int>(GetSysColor(r.index)), r.expected) << r.name;
}

TEST_F(WindowTest, ClassesRegisterOnceAndThePredefinedOnesExist) {
    WNDCLASSA wc{};
    // The names are written in mixed case on purpose: class names are matched without regard to
    // case.
    for (const char* name : {"BUTTON", "static", "Edit", "LISTBOX", "ComboBox", "#32770"}) {
        EXPECT_TRUE(GetClassInfoA(nullptr, name, &wc)) << name;
        EXPECT_NE(wc.lpfnWndProc, nullptr) << name;
    }
    EXPECT_TRUE(GetClassInfoA(nullptr, WC_DIALOG, &wc));
    // The dialog class reserves extra bytes in each window for the dialog's own data, and programs
    // that go by DLGWINDOWEXTRA depend on that size.
    EXPECT_EQ(wc.cbWndExtra, DLGWINDOWEXTRA);
    WNDCLASSA again{};
    again.lpfnWndProc = RecorderProc;
    // Differs only in case from the class the fixture registered, so it must count as the same
    // name and be refused.
    again.lpszClassName = "recorder";
    again.hInstance = GetModuleHandleA(nullptr);
    SetLastError(kPoison);
    EXPECT_EQ(RegisterClassA(&again), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    SetLastError(kPoison);
    EXPECT_FALSE(GetClassInfoA(nullptr, "Nothing", &wc));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
    WNDCLASSEXA bad{};
    // One byte short of the structure, which is enough for the call to refuse it before looking at
    // the class.
    bad.cbSize = sizeof bad - 1;
    bad.lpszClassName = "Bad";
    SetLastError(kPoison);
    EXPECT_EQ(RegisterClassExA(&bad), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(WindowTest, QuitComesAfterPostedMessages) {
    // Asked for before the other message is posted, yet delivered after it: the quit is held back
    // until the posted messages have been read.
    PostQuitMessage(7);
    // Without a window the message belongs to the thread, and it arrives with a null hwnd.
    PostMessageA(nullptr, WM_USER, 1, 2);
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(m.hwnd, nullptr);
    // GetMessageA answers FALSE for WM_QUIT, which is what ends a message loop; the exit code
    // travels in wParam.
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 7u);
}

TEST_F(WindowTest, PeekFiltersAndLeavesMessages) {
    const HWND a = Top();
    const HWND b = Top();
    // Creation leaves paint messages behind, which would otherwise turn up among the two posted
    // below.
    Pump();
    PostMessageA(a, WM_USER, 0, 0);
    PostMessageA(b, WM_USER + 5, 0, 0);
    MSG m;
    // The window filter passes over the older message for the other window, and PM_NOREMOVE leaves
    // the one it found in the queue.
    ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 5));
    // The range starts just above WM_USER, so the older message is passed over again, and this
    // time the newer one is taken out.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 1, WM_USER + 9, PM_REMOVE));
    EXPECT_EQ(m.hwnd, b);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, a);
    // Both messages have been taken by now, which also shows that the peek without removal did not
    // leave a second copy.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    SetLastError(kPoison);
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x4321), WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

} // namespace
} // namespace sim::user::testing
