// Windows: creation and destruction, the z-order links, the window tree, window longs and
// texts. Classes are in class.cpp, activation and focus in focus.cpp, position and
// visibility in position.cpp, DefWindowProcA in defwindow.cpp.
#include "sim/user.h"
#include "sim/user/paint.h"
#include "sim/user/state.h"
#include "sim/user/taskbar.h"

#include "sim/gdi/device.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/machine.h"

#include <algorithm>
#include <cstring>

namespace sim::user {
namespace {

// The window's extra bytes at nIndex read as a T into value, and replaced by *pNew when
// given; false (ERROR_INVALID_INDEX) when they do not lie wholly inside the extra bytes.
template <class T>
bool ExchangeExtra(Window* w, int nIndex, T& value, const T* pNew) {
    // The index and the size of T are checked together, so a value that starts inside but ends
    // outside is refused: with 8 extra bytes, a 4-byte value fits at index 4 (4 + 4 = 8), while an
    // 8-byte one there would need 12.
    if (static_cast<std::size_t>(nIndex) + sizeof(T) > w->extra.size()) {
        ::SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    // Copied bytewise because the index need not be aligned for T. The old value is read before
    // the new one is written, so a setter can return it.
    std::memcpy(&value, w->extra.data() + nIndex, sizeof value);
    if (pNew)
        std::memcpy(w->extra.data() + nIndex, pNew, sizeof *pNew);
    return true;
}

// Fills the State passed in and must not go through S(): on the first call, S() is still running
// this function to initialise its static, and entering it again would be undefined.
void Initialise(State& s) {
    AddSystemClasses(s);

    auto desk = std::make_unique<Window>();
    desk->hwnd = reinterpret_cast<HWND>(s.nextHandle);
    s.nextHandle += 4;
    // The desktop takes whichever class is last in the list, so the order in which
    // AddSystemClasses adds them matters.
    desk->cls = s.classes.back();
    desk->proc = DesktopProc;
    desk->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    // The desktop has no frame and no parent, so its client origin is (0, 0) and coordinates
    // relative to it are screen coordinates.
    desk->rect = desk->client = {0, 0, Metric(SM_CXSCREEN), Metric(SM_CYSCREEN)};
    desk->created = true;
    // A fresh screen: the desktop is painted first of all.
    desk->update.Add(desk->rect);
    desk->erase = true;
    // The map owns the window. s.desktop is a borrowed pointer, taken before the move leaves desk
    // empty.
    s.desktop = desk.get();
    s.windows.emplace(desk->hwnd, std::move(desk));
}

// Destroys nothing itself: it gathers w and its descendants, parents before children, which is the
// order for WM_DESTROY. For w with children a and b, and c inside a, it gives w, a, c, b.
void DestroyTree(Window* w, std::vector<Window*>& order) {
    order.push_back(w);
    for (Window* c : std::vector<Window*>(w->children))
        DestroyTree(c, order);
}

// The opposite order, children before parents, for WM_NCDESTROY and for freeing. The same tree
// gives c, a, b, w.
void PostOrder(Window* w, std::vector<Window*>& order) {
    for (Window* c : w->children)
        PostOrder(c, order);
    order.push_back(w);
}

// Handles are counted upwards and not handed out again when a window goes. ResetWindowSystem
// leaves the counter alone too, so a stale handle does not come to mean a newer window.
HWND NewHandle(State& s) {
    const HWND h = reinterpret_cast<HWND>(s.nextHandle);
    s.nextHandle += 4;
    return h;
}

} // namespace

// Takes w out of its parent's child list but leaves w->parent set, so a caller that moves the
// window must set the new parent itself. The desktop has no parent and is left as it is.
void Unlink(Window* w) {
    if (!w->parent)
        return;
    auto& sib = w->parent->children;
    sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
}

// Inserts w among its siblings after `after` (nullptr: on top). Top-level windows that
// are not topmost stay below the topmost ones.
void LinkAfter(Window* w, Window* after) {
    // The child list is the z-order, with index 0 on top. w must already be unlinked, or it would
    // stand in the list twice.
    auto& sib = w->parent->children;
    std::size_t pos = 0;
    if (after) {
        auto it = std::find(sib.begin(), sib.end(), after);
        // A window that is not among the siblings counts as no window at all: w goes on top.
        pos = it == sib.end() ? 0 : static_cast<std::size_t>(it - sib.begin()) + 1;
    }
    if (w->parent == S().desktop) {
        // Topmost windows form the front of the desktop's list, and firstPlain is the index just
        // past them. With two topmost windows and one plain one it is 2: a plain window asked to
        // go to 0 lands at 2, and a topmost one asked to go to 3 also lands at 2.
        std::size_t firstPlain = 0;
        while (firstPlain < sib.size() && (sib[firstPlain]->exStyle & WS_EX_TOPMOST))
            ++firstPlain;
        if (w->exStyle & WS_EX_TOPMOST)
            pos = std::min(pos, firstPlain);
        else
            pos = std::max(pos, firstPlain);
    }
    sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(std::min(pos, sib.size())), w);
    if (w->parent == S().desktop)
        KeepOwnedAbove();
}

// NT keeps every owned window above its owner, whichever of them moves: a window found
// below its owner goes directly above it. Windows are taken from the top down, so owned
// windows moved over one owner keep their order among themselves. A window that is not
// topmost stays below the topmost ones, even above a topmost owner.
void KeepOwnedAbove() {
    auto& sib = S().desktop->children;
    // Each move shifts the indices, so the scan starts again from the top until a full pass moves
    // nothing. With owner O and owned A and B, the order O, A, B becomes A, O, B and then A, B, O.
    for (bool moved = true; moved;) {
        moved = false;
        for (std::size_t i = 0; i < sib.size() && !moved; ++i) {
            Window* w = sib[i];
            Window* owner = w->owner;
            // Lifting a plain window above a topmost owner would break the topmost group that
            // LinkAfter relies on, so this pair is left alone.
            if (!owner || ((owner->exStyle & WS_EX_TOPMOST) && !(w->exStyle & WS_EX_TOPMOST)))
                continue;
            const auto at = std::find(sib.begin(), sib.end(), owner);
            if (at == sib.end() || static_cast<std::size_t>(at - sib.begin()) > i)
                continue; // the owner is below (or not a sibling)
            sib.erase(sib.begin() + static_cast<std::ptrdiff_t>(i));
            // The owner is looked up again because the erase invalidated the iterator found above.
            sib.insert(std::find(sib.begin(), sib.end(), owner), w);
            moved = true;
        }
    }
}

// Built on first use and not deleted, so the state outlives static objects that may still call in
// while the program shuts down.
State& S() {
    static State* state = [] {
        auto* s = new State;
        Initialise(*s);
        return s;
    }();
    return *state;
}

// Returns the one State to its first condition in place, so references obtained from S() stay
// valid. Windows are dropped without WM_DESTROY or WM_NCDESTROY, and pointers and handles to them
// are dead afterwards.
void ResetWindowSystem() {
    State& s = S();
    s.windows.clear();
    s.classes.clear();
    s.posted.clear();
    s.input.clear();
    s.focus = s.active = s.capture = nullptr;
    s.appActive = false;
    s.quit = false;
    s.quitCode = 0;
    s.source = nullptr;
    s.modalDepth = 0;
    s.altUsed = false;
    std::memset(s.keys, 0, sizeof s.keys);
    s.cursor = {};
    s.tick = 0;
    ResetPainting();
    ResetTaskbar();
    gdi::ResetDisplay();
    // Puts back the system classes and a new desktop. Until this call s.desktop still holds the
    // old pointer.
    Initialise(s);
}

// A snapshot of handles, topmost child first. Unlike the child list or Window pointers, it can be
// walked while message handlers create or destroy windows, with Find telling which ones remain.
std::vector<HWND> ChildHandles(const Window* w) {
    std::vector<HWND> out;
    for (const Window* c : w->children)
        out.push_back(c->hwnd);
    return out;
}

// Looks a handle up without touching the last error. This makes it the test to repeat after a
// message has been sent, since the handler may have destroyed the window and left the Window
// pointer dangling.
Window* Find(HWND hwnd) {
    if (!hwnd)
        return nullptr;
    State& s = S();
    auto it = s.windows.find(hwnd);
    return it == s.windows.end() ? nullptr : it->second.get();
}

// Find for the entry of API calls: an unknown or null handle also sets the last error.
Window* Check(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w)
        ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// Climbs only while IsChild() holds, so it stops at the first window that is not a child, even if
// that window's parent is not the desktop. Null gives null.
Window* TopLevel(Window* w) {
    while (w && w->parent && w->parent != S().desktop && w->IsChild())
        w = w->parent;
    return w;
}

bool IsDialog(const Window* w) {
    // Being marked as a dialog or having the dialog class is not enough: the extra bytes must also
    // have room for DLGWINDOWEXTRA.
    return w && (w->dialog || w->cls->name == kDialogClass) &&
           w->extra.size() >= static_cast<std::size_t>(DLGWINDOWEXTRA);
}

// Each client rectangle is relative to the parent's client area, so the offsets add up along the
// parent chain. A top-level client area at (104, 130) with a child's at (10, 20) puts the child's
// origin at (114, 150) on the screen.
POINT ClientOrigin(const Window* w) {
    POINT p{0, 0};
    for (; w; w = w->parent) {
        p.x += w->client.left;
        p.y += w->client.top;
    }
    return p;
}

RECT ScreenRect(const Window* w) {
    RECT r = w->rect;
    if (w->parent) {
        const POINT o = ClientOrigin(w->parent);
        OffsetRect(&r, o.x, o.y);
    }
    return r;
}

RECT ClientArea(const Window* w) {
    return {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
}

// Calls the window procedure directly, without the queue. w->proc is read at each send, so a
// replaced procedure gets the very next message. The handler may destroy w, so callers keep the
// HWND and ask Find before using w again.
LRESULT Send(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
    if (!w || !w->proc)
        return 0;
    return CallWindowProcA(w->proc, w->hwnd, msg, wp, lp);
}

// Marks part of w, and of the windows inside it, for painting. rect is in w's client coordinates
// and null means the whole client area; a part outside the client area is cut off.
void InvalidateTree(Window* w, const RECT* rect, bool erase, bool children) {
    RECT area = ClientArea(w);
    if (rect && !IntersectRect(&area, &area, rect))
        return;
    w->update.Add(area);
    if (erase)
        w->erase = true;
    // Even when children were not asked for, the walk goes on if w lacks WS_CLIPCHILDREN: its
    // painting then runs over the children, and they must be painted again.
    if (!children && (w->style & WS_CLIPCHILDREN))
        return;
    for (Window* c : w->children) {
        if (!c->IsVisible())
            continue;
        RECT r;
        // The test uses the child's whole rectangle, so touching just its border still marks the
        // frame as dirty.
        if (!IntersectRect(&r, &area, &c->rect))
            continue;
        c->frameDirty = true;
        // Turns the overlap into the child's client coordinates. With the child's client origin at
        // (10, 20), {15, 25, 40, 50} becomes {5, 5, 30, 30}. Parts over the frame turn negative
        // and are cut off by the next call.
        OffsetRect(&r, -c->client.left, -c->client.top);
        InvalidateTree(c, &r, erase, true);
    }
}

LRESULT HitTest(Window* w, POINT screen) {
    return Send(w, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
}

// The deepest visible window under a screen point, asking each candidate's WM_NCHITTEST
// (HTTRANSPARENT passes the point on to the window beneath).
Window* VisibleHitWindow(Window* under, POINT screen, bool skipDisabled) {
    // The list runs from the top down, so the first window that accepts the point wins.
    for (Window* c : under->children) {
        if (!c->IsVisible())
            continue;
        const RECT r = ScreenRect(c);
        if (!PtInRect(&r, screen))
            continue;
        // A disabled child is passed over, so the point falls to a sibling beneath it or to the
        // parent.
        if (skipDisabled && (c->style & WS_DISABLED)) {
            if (c->IsChild())
                continue;
            return c; // a disabled top-level window still hides what is beneath it
        }
        if (HitTest(c, screen) == HTTRANSPARENT)
            continue;
        // A minimized window answers for itself; its children are not searched.
        if (c->style & WS_MINIMIZE)
            return c;
        const POINT o = ClientOrigin(c);
        RECT cr = ClientArea(c);
        OffsetRect(&cr, o.x, o.y);
        // Children are searched only when the point is in the client area. On the frame, or where
        // no child accepts the point, the answer is c itself.
        if (PtInRect(&cr, screen))
            if (Window* deeper = VisibleHitWindow(c, screen, skipDisabled))
                return deeper;
        return c;
    }
    return nullptr;
}

} // namespace sim::user

using namespace sim::user;

extern "C" {

// ---- Creation -------------------------------------------------------------------------------

// NT's order: WM_GETMINMAXINFO (sizing frame or overlapped window), WM_NCCREATE,
// WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE sent directly; WM_PARENTNOTIFY to the
// parent of a child without WS_EX_NOPARENTNOTIFY; then, for WS_VISIBLE, ShowWindow (which
// sends WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, activation of a top-level window, and
// WM_WINDOWPOSCHANGED). An overlapped window always gets a caption and WS_CLIPSIBLINGS.
HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                            int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                            HINSTANCE hInstance, LPVOID lpParam) {
    State& s = S();
    if (!lpClassName) {
        ::SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    auto cls = FindClass(lpClassName, hInstance);
    if (!cls) {
        ::SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    Window* parent = nullptr;
    Window* owner = nullptr;
    if (dwStyle & WS_CHILD) {
        // A child needs a real parent. A null one and the desktop are both refused, with different
        // error codes.
        if (!hWndParent || hWndParent == GetDesktopWindow()) {
            ::SetLastError(hWndParent ? ERROR_INVALID_PARAMETER : ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        parent = Check(hWndParent);
        if (!parent)
            return nullptr;
    } else {
        // Without WS_CHILD the hWndParent argument names an owner, and the desktop is the parent.
        parent = s.desktop;
        if (hWndParent && hWndParent != GetDesktopWindow()) {
            owner = Check(hWndParent);
            if (!owner)
                return nullptr;
            // Ownership is held between top-level windows: if a button in a dialog is given, the
            // dialog becomes the owner.
            owner = TopLevel(owner);
        }
    }

    DWORD style = dwStyle;
    DWORD exStyle = dwExStyle;
    if (!(style & (WS_CHILD | WS_POPUP)))
        style |= WS_CLIPSIBLINGS | WS_CAPTION;
    // WS_EX_WINDOWEDGE is derived from the other styles and the caller's own bit is overridden.
    // WS_CAPTION contains WS_DLGFRAME, so a captioned window without WS_EX_STATICEDGE gets the
    // edge.
    if ((exStyle & WS_EX_DLGMODALFRAME) ||
        (!(exStyle & WS_EX_STATICEDGE) && (style & (WS_DLGFRAME | WS_THICKFRAME))))
        exStyle |= WS_EX_WINDOWEDGE;
    else
        exStyle &= ~WS_EX_WINDOWEDGE;
    // The window is created hidden and restored. These bits are kept aside and applied at the end,
    // so the creation messages do not find it visible, maximized or minimized.
    const DWORD showState = style & (WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
    style &= ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);

    // CW_USEDEFAULT: overlapped windows go to the screen's top-left corner with three
    // quarters of the work area; anything else gets 0.
    const bool overlapped = !(style & (WS_CHILD | WS_POPUP));
    // The default in X settles both coordinates, and whatever was passed as Y is ignored. nWidth
    // does the same for nHeight below.
    if (X == CW_USEDEFAULT) {
        X = Y = 0;
    }
    if (nWidth == CW_USEDEFAULT) {
        if (overlapped) {
            const RECT work = WorkArea();
            // Multiplied before dividing to lose less to rounding: a width of 1366 gives 1024,
            // where dividing first would give 1023.
            nWidth = (work.right - work.left) * 3 / 4;
            nHeight = (work.bottom - work.top) * 3 / 4;
        } else {
            nWidth = nHeight = 0;
        }
    }

    auto owned = std::make_unique<Window>();
    Window* w = owned.get();
    w->hwnd = NewHandle(s);
    w->cls = cls;
    w->style = style;
    w->exStyle = exStyle;
    w->parent = parent;
    w->owner = owner;
    // The window gets its own copy of the procedure, so replacing it through GWLP_WNDPROC affects
    // this window and not its class.
    w->proc = cls->proc;
    w->instance = hInstance;
    w->id = reinterpret_cast<LONG_PTR>(hMenu);
    w->extra.assign(static_cast<std::size_t>(cls->wndExtra), 0);
    w->rect = {X, Y, X + nWidth, Y + nHeight};
    w->client = w->rect;
    // Registered before the first message, because the window procedure is handed the HWND and may
    // call back with it. From here the map owns the window and w is a borrowed pointer.
    s.windows.emplace(w->hwnd, std::move(owned));
    LinkAfter(w,
              (style & WS_CHILD) && !parent->children.empty() ? parent->children.back() : nullptr);
    if (style & WS_CHILD) {
        // Children go to the bottom of their siblings: GW_CHILD is the first created.
        Unlink(w);
        parent->children.push_back(w);
    }
    const HWND hwnd = w->hwnd;

    if ((style & WS_THICKFRAME) || overlapped) {
        // The structure starts zeroed, so the limits are whatever the WM_GETMINMAXINFO handler
        // leaves in it.
        MINMAXINFO mmi{};
        Send(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        // The handler may have destroyed the window, which would leave w dangling. The same check
        // follows the later messages, and the creation then ends with null.
        if (!Find(hwnd))
            return nullptr;
        // std::clamp needs its lower bound not to exceed the upper one, so the maximum wins a
        // conflict: with a minimum of 200 and a maximum of 100, the width becomes 100.
        nWidth = std::clamp<int>(nWidth, std::min<int>(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x),
                                 mmi.ptMaxTrackSize.x);
        nHeight =
            std::clamp<int>(nHeight, std::min<int>(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y),
                            mmi.ptMaxTrackSize.y);
        w->rect = {X, Y, X + nWidth, Y + nHeight};
        w->client = w->rect;
    }

    std::string className = ClassKey(lpClassName);
    // The window procedure sees the styles and the parent handle as the caller passed them, but
    // the position and size as settled above.
    CREATESTRUCTA cs{lpParam,
                     hInstance,
                     hMenu,
                     hWndParent,
                     nHeight,
                     nWidth,
                     Y,
                     X,
                     static_cast<LONG>(dwStyle),
                     lpWindowName,
                     lpClassName,
                     dwExStyle};
    // Holds the HWND and not w, since the handler that refused may already have destroyed the
    // window. The error is set last because DestroyWindow can change it.
    auto fail = [hwnd]() -> HWND {
        if (Find(hwnd))
            DestroyWindow(hwnd);
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    };
    // A zero answer to WM_NCCREATE refuses the window. For WM_CREATE further down, only -1 does.
    if (!Send(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)))
        return fail();
    if (!Find(hwnd))
        return nullptr;
    w->created = true;
    // With FALSE as wParam the message carries a plain RECT: the window rectangle goes in and the
    // client rectangle comes back. A handler that leaves it alone gets a client area as large as
    // the window.
    RECT calc = w->rect;
    Send(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&calc));
    if (!Find(hwnd))
        return nullptr;
    w->client = calc;
    if (Send(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
        return fail();
    if (!Find(hwnd))
        return nullptr;
    Send(w, WM_SIZE, SIZE_RESTORED,
         MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
    Send(w, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
    if (!Find(hwnd))
        return nullptr;
    if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY))
        Send(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(w->id)),
             reinterpret_cast<LPARAM>(hwnd));
    if (!Find(hwnd))
        return nullptr;
    if (showState & (WS_MAXIMIZE | WS_MINIMIZE)) {
        const int cmd = (showState & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWMINIMIZED;
        if (showState & WS_VISIBLE) {
            ShowWindow(hwnd, cmd);
        } else {
            // ShowWindow would make the window visible, so a hidden one gets the maximized or
            // minimized rectangle through SetPos instead, without a change of z-order or
            // activation.
            RECT target;
            MinMaximize(w, cmd, target);
            SetPos(w, nullptr, target.left, target.top, target.right - target.left,
                   target.bottom - target.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        }
    } else if (showState & WS_VISIBLE) {
        ShowWindow(hwnd, SW_SHOW);
    }
    return Find(hwnd) ? hwnd : nullptr;
}

// NT's order: owned windows first; the window is hidden; WM_PARENTNOTIFY to the parent;
// WM_DESTROY to the window and then to its children, parents before children;
// WM_NCDESTROY to the children first and the window last. Focus, activation and capture
// leave the windows as they go.
BOOL WINAPI DestroyWindow(HWND hWnd) {
    State& s = S();
    Window* w = Check(hWnd);
    if (!w)
        return FALSE;
    if (w == s.desktop) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A handler may call DestroyWindow again for a window already on its way out. That call
    // succeeds and does nothing, so the messages are not sent twice.
    if (w->destroying)
        return TRUE;
    w->destroying = true;

    if (!w->IsChild())
        for (;;) {
            Window* ownedWnd = nullptr;
            // The search starts afresh after each owned window, because destroying one erases map
            // entries and can invalidate the iterator. Skipping windows already being destroyed
            // keeps the loop from picking the same one for ever.
            for (auto& [h, o] : s.windows)
                if (o->owner == w && !o->destroying) {
                    ownedWnd = o.get();
                    break;
                }
            if (!ownedWnd)
                break;
            DestroyWindow(ownedWnd->hwnd);
        }

    if (w->IsVisible())
        SetPos(w, nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The flag stops a second DestroyWindow on this window, but a handler may have destroyed its
    // parent, and this window with it.
    if (!Find(hWnd))
        return TRUE;
    if (w->IsChild() && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && w->parent)
        Send(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<WORD>(w->id)),
             reinterpret_cast<LPARAM>(hWnd));

    // Gathered only after the parent was notified, as that handler may still change the tree.
    std::vector<Window*> tree;
    DestroyTree(w, tree);
    std::vector<HWND> handles;
    for (Window* t : tree) {
        // Marks the descendants as well, so a handler that destroys one of them by itself does not
        // start a second round for it.
        t->destroying = true;
        handles.push_back(t->hwnd);
    }

    // Focus and activation move away before the messages.
    if (s.focus && std::find(tree.begin(), tree.end(), s.focus) != tree.end()) {
        // The focus pointer is moved directly, with no focus messages. For a child the parent
        // inherits it; for a top-level window nobody has it.
        if (w->IsChild() && w->parent)
            s.focus = w->parent;
        else
            s.focus = nullptr;
    }
    if (s.capture && std::find(tree.begin(), tree.end(), s.capture) != tree.end())
        s.capture = nullptr;
    if (s.active == w)
        ActivateOther(w);
    // If ActivateOther left this window active, nothing is active from here on.
    if (s.active == w)
        s.active = nullptr;

    // Walked by handle, with a lookup each time, because a WM_DESTROY handler can still cause
    // windows in the list to be freed.
    for (HWND h : handles)
        if (Window* t = Find(h))
            Send(t, WM_DESTROY, 0, 0);
    // WM_NCDESTROY goes to each window after its children have had theirs.
    std::vector<Window*> post;
    // The tree is walked again and not taken from the first list, since WM_DESTROY handlers may
    // have added or removed children.
    PostOrder(w, post);
    std::vector<HWND> postHandles;
    for (Window* t : post)
        postHandles.push_back(t->hwnd);
    for (HWND h : postHandles)
        if (Window* t = Find(h)) {
            t->ncDestroyed = true;
            Send(t, WM_NCDESTROY, 0, 0);
        }
    // Freeing starts once the WM_NCDESTROY messages are out, and goes children first: Unlink
    // reaches into t->parent, which must still exist.
    for (auto it = postHandles.begin(); it != postHandles.end(); ++it) {
        Window* t = Find(*it);
        if (!t)
            continue;
        // A handler may have set the focus back to a dying window after it was moved away above.
        if (s.focus == t)
            s.focus = nullptr;
        Unlink(t);
        // Windows that remain must not keep a pointer to an owner about to be freed.
        for (auto& [h, o] : s.windows)
            if (o->owner == t)
                o->owner = nullptr;
        // Messages still queued for it are dropped, contexts it holds released.
        std::erase_if(s.posted, [t](const MSG& m) { return m.hwnd == t->hwnd; });
        ForgetWindowDCs(t->hwnd);
        // Frees the Window, so t must not be used after this.
        s.windows.erase(*it);
    }
    return TRUE;
}

// ---- The window tree ------------------------------------------------------------------------

HWND WINAPI GetDesktopWindow(void) {
    return S().desktop->hwnd;
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
    Window* w = Check(hWnd);
    if (!w)
        return nullptr;
    auto handle = [](Window* x) { return x ? x->hwnd : nullptr; };
    if (uCmd == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front()->hwnd;
    if (uCmd == GW_OWNER)
        return handle(w->owner);
    // The valid commands run up to GW_CHILD, so a larger value such as GW_ENABLEDPOPUP is refused.
    if (uCmd > GW_CHILD) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The desktop has no siblings. Its null result sets no error.
    if (!w->parent)
        return nullptr;
    auto& sib = w->parent->children;
    auto it = std::find(sib.begin(), sib.end(), w);
    switch (uCmd) {
    case GW_HWNDFIRST:
        return sib.front()->hwnd;
    case GW_HWNDLAST:
        return sib.back()->hwnd;
    case GW_HWNDNEXT:
        return it + 1 < sib.end() ? (*(it + 1))->hwnd : nullptr;
    // Only GW_HWNDPREV is left here: the neighbour above in the z-order, or null for the topmost
    // window.
    default:
        return it > sib.begin() ? (*(it - 1))->hwnd : nullptr;
    }
}

HWND WINAPI GetTopWindow(HWND hWnd) {
    Window* w = hWnd ? Check(hWnd) : S().desktop;
    if (!w)
        return nullptr;
    return w->children.empty() ? nullptr : w->children.front()->hwnd;
}

HWND WINAPI GetNextWindow(HWND hWnd, UINT wCmd) {
    return GetWindow(hWnd, wCmd);
}

// A child's parent; a top-level window's owner (for WS_POPUP, as NT gives it) or NULL.
HWND WINAPI GetParent(HWND hWnd) {
    Window* w = Check(hWnd);
    if (!w)
        return nullptr;
    if (w->IsChild())
        return w->parent ? w->parent->hwnd : nullptr;
    if ((w->style & WS_POPUP) && w->owner)
        return w->owner->hwnd;
    return nullptr;
}

HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent) {
    State& s = S();
    Window* w = Check(hWndChild);
    if (!w)
        return nullptr;
    Window* np = hWndNewParent ? Check(hWndNewParent) : s.desktop;
    if (!np)
        return nullptr;
    // The new parent may be neither w itself nor anything inside it. Such a loop in the parent
    // chain would keep walks like ClientOrigin from ending.
    for (Window* a = np; a; a = a->parent)
        if (a == w) {
            ::SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    Window* old = w->parent;
    const bool visible = w->IsVisible();
    // Hidden before the move and shown after it, so that the change of place goes through the
    // normal hide and show steps. SW_SHOWNA shows it without activating it.
    if (visible)
        ShowWindow(hWndChild, SW_HIDE);
    // Must come before the parent changes, since Unlink finds the list through w->parent. The
    // rectangle is not converted: a window at (10, 20) is at (10, 20) in its new parent.
    Unlink(w);
    w->parent = np;
    LinkAfter(w, nullptr);
    if (visible)
        ShowWindow(hWndChild, SW_SHOWNA);
    return old ? old->hwnd : nullptr;
}

BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
    Window* p = Find(hWndParent);
    Window* w = Find(hWnd);
    if (!p || !w)
        return FALSE;
    // Starts from the parent, so a window is not its own child, and stops at the first window that
    // is not a child, so an owned popup does not count as inside its owner.
    for (; w->IsChild() && w->parent; w = w->parent)
        if (w->parent == p)
            return TRUE;
    return FALSE;
}

HWND WINAPI ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags) {
    Window* w = Check(hwnd);
    if (!w)
        return nullptr;
    // The point is in client coordinates of hwnd. Outside the client area the result is null;
    // inside it but over no accepted child, it is hwnd itself. Only direct children are looked at.
    const RECT area = ClientArea(w);
    if (!PtInRect(&area, pt))
        return nullptr;
    for (Window* c : w->children) {
        if ((flags & CWP_SKIPINVISIBLE) && !c->IsVisible())
            continue;
        if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED))
            continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT))
            continue;
        if (PtInRect(&c->rect, pt))
            return c->hwnd;
    }
    return hwnd;
}

// Hidden windows count too, as documented.
HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point) {
    return ChildWindowFromPointEx(hWndParent, Point, CWP_ALL);
}

// Over no window of the program the point is on the desktop.
HWND WINAPI WindowFromPoint(POINT Point) {
    Window* w = VisibleHitWindow(S().desktop, Point, true);
    return w ? w->hwnd : S().desktop->hwnd;
}

HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
    // Searches from the top of the z-order, so the highest match wins. A null class or title
    // matches anything; a title must match exactly, case included.
    for (Window* t : S().desktop->children) {
        if (lpClassName && !ClassMatches(*t->cls, lpClassName))
            continue;
        if (lpWindowName && t->text != lpWindowName)
            continue;
        return t->hwnd;
    }
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

// ---- State ------------------------------------------------------------------------------

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
    Window* w = Check(hWnd);
    if (!w)
        return FALSE;
    return static_cast<BOOL>(
        Send(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : "")));
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    Window* w = Check(hWnd);
    // The buffer is terminated before the checks, so the caller gets an empty string even for an
    // invalid handle.
    if (lpString && nMaxCount > 0)
        lpString[0] = '\0';
    if (!w || !lpString || nMaxCount <= 0)
        return 0;
    return static_cast<int>(
        Send(w, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

int WINAPI GetWindowTextLengthA(HWND hWnd) {
    Window* w = Check(hWnd);
    return w ? static_cast<int>(Send(w, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

// The result is whether the window was disabled before. Disabling the focus window takes
// the focus away (NT gives it to nobody); disabling the active window deactivates it.
BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
    State& s = S();
    Window* w = Check(hWnd);
    if (!w)
        return FALSE;
    const BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
    if (bEnable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        InvalidateTree(w, nullptr, true, false);
        Send(w, WM_ENABLE, TRUE, 0);
    } else if (!bEnable && !wasDisabled) {
        // Sent while the window is still enabled, so it can end a drag or menu before it stops
        // taking input.
        Send(w, WM_CANCELMODE, 0, 0);
        if (!Find(hWnd))
            return wasDisabled;
        w->style |= WS_DISABLED;
        InvalidateTree(w, nullptr, true, false);
        // The focus is taken away from a child of w too, because a disabled window's children
        // cannot go on taking input.
        if (s.focus && (s.focus == w || IsChild(hWnd, s.focus->hwnd)))
            SetFocus(nullptr);
        if (s.capture == w)
            ReleaseCapture();
        Send(w, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    Window* w = Find(hWnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
    Window* w = Find(hWnd);
    // A window counts as visible only if its ancestors are too. A visible child of a hidden parent
    // gives FALSE.
    for (; w; w = w->parent)
        if (!w->IsVisible())
            return FALSE;
    // An unknown handle skips the loop altogether, so it has to be turned into FALSE here.
    return Find(hWnd) != nullptr;
}

BOOL WINAPI IsWindow(HWND hWnd) {
    return Find(hWnd) != nullptr;
}

BOOL WINAPI IsIconic(HWND hWnd) {
    Window* w = Find(hWnd);
    return w && (w->style & WS_MINIMIZE);
}

BOOL WINAPI IsZoomed(HWND hWnd) {
    Window* w = Find(hWnd);
    return w && (w->style & WS_MAXIMIZE);
}

// ---- Window longs ---------------------------------------------------------------------------

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) {
    Window* w = Check(hWnd);
    if (!w)
        return 0;
    if (nIndex >= 0) {
        LONG_PTR v = 0;
        return ExchangeExtra<LONG_PTR>(w, nIndex, v, nullptr) ? v : 0;
    }
    switch (nIndex) {
    case GWL_STYLE:
        // The cast to LONG extends the sign: in a 64-bit process a style with WS_POPUP
        // (0x80000000) comes back negative, with the upper half all ones. Callers should test bits
        // rather than compare whole values.
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWLP_ID:
        return w->id;
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->IsChild() ? (w->parent ? w->parent->hwnd : nullptr)
                                                       : (w->owner ? w->owner->hwnd : nullptr));
    case GWLP_USERDATA:
        return w->userData;
    default:
        ::SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

// Style changes send WM_STYLECHANGING and WM_STYLECHANGED and nothing more: as on NT the
// frame is not recomputed until SetWindowPos with SWP_FRAMECHANGED.
LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    Window* w = Check(hWnd);
    if (!w)
        return 0;
    LONG_PTR old = 0;
    if (nIndex >= 0) {
        if (!ExchangeExtra<LONG_PTR>(w, nIndex, old, &dwNewLong))
            return 0;
        ::SetLastError(0);
        return old;
    }
    switch (nIndex) {
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        DWORD& field = nIndex == GWL_STYLE ? w->style : w->exStyle;
        // The handler of WM_STYLECHANGING may edit styleNew, so the field is later set from the
        // structure and not from dwNewLong.
        STYLESTRUCT ss{field, static_cast<DWORD>(dwNewLong)};
        Send(w, WM_STYLECHANGING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
        // field refers into the Window, so this check must come before it is touched again.
        if (!Find(hWnd))
            return 0;
        // Read after the message, as the handler may itself have changed the style.
        old = static_cast<LONG>(field);
        field = ss.styleNew;
        Send(w, WM_STYLECHANGED, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
        break;
    }
    case GWLP_ID:
        old = w->id;
        w->id = dwNewLong;
        break;
    // The returned procedure is what a replacement passes to CallWindowProcA to keep the earlier
    // behaviour.
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
        break;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
        break;
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = dwNewLong;
        break;
    case GWLP_HWNDPARENT: {
        old = reinterpret_cast<LONG_PTR>(w->owner ? w->owner->hwnd : nullptr);
        // Zero or an unknown handle leaves the window without an owner. The z-order is not
        // rearranged here.
        if (!w->IsChild())
            w->owner = Find(reinterpret_cast<HWND>(dwNewLong));
        break;
    }
    default:
        ::SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    ::SetLastError(0);
    // Zero can be a genuine old value. The last error was cleared on success, so a caller can tell
    // it from a failure.
    return old;
}

// In a 64-bit process the 32-bit calls reach only the 32-bit values: the styles, the id
// and extra bytes; pointer-sized indices fail with ERROR_INVALID_INDEX, as on Win64.
LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) {
    Window* w = Check(hWnd);
    if (!w)
        return 0;
    // Extra bytes are reached in 4-byte pieces here, so index 4 is valid with 8 extra bytes, while
    // GetWindowLongPtrA in a 64-bit process would refuse it.
    if (nIndex >= 0) {
        LONG v = 0;
        return ExchangeExtra<LONG>(w, nIndex, v, nullptr) ? v : 0;
    }
    if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE || nIndex == GWL_ID)
        return static_cast<LONG>(GetWindowLongPtrA(hWnd, nIndex));
    ::SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
    Window* w = Check(hWnd);
    if (!w)
        return 0;
    if (nIndex >= 0) {
        LONG old = 0;
        return ExchangeExtra<LONG>(w, nIndex, old, &dwNewLong) ? old : 0;
    }
    // Styles are bit sets and are widened with zeros. The id below keeps its sign, so -1 is still
    // -1 in the pointer-sized field.
    if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE)
        return static_cast<LONG>(SetWindowLongPtrA(hWnd, nIndex, static_cast<DWORD>(dwNewLong)));
    if (nIndex == GWL_ID)
        return static_cast<LONG>(SetWindowLongPtrA(hWnd, nIndex, dwNewLong));
    ::SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam,
                               LPARAM lParam) {
    // Send and outside callers both come through here, and a null procedure simply gives 0.
    if (!lpPrevWndFunc)
        return 0;
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

} // extern "C"
