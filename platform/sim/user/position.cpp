// Position and visibility: SetWindowPos in NT's message order, MoveWindow, ShowWindow with
// the maximized and minimized states, the window's place and the rectangles it reports.
#include "sim/user.h"
#include "sim/user/paint.h"
#include "sim/user/state.h"

#include "sim/kernel/machine.h"

#include <algorithm>
#include <cstring>

using namespace sim::user;

namespace {

// Invalidates, in the windows beneath a moved or hidden window, the part of its parent's
// client area it uncovered.
void Expose(Window* w, const RECT& uncovered) {
    // Both rectangles of a window, rect and client, are in the client coordinates of its parent,
    // so an old rect of w can be used as it is to invalidate the parent. The desktop has no
    // parent, and an empty rectangle uncovers nothing; both end here.
    Window* parent = w->parent;
    if (!parent || IsRectEmpty(&uncovered))
        return;
    InvalidateTree(parent, &uncovered, true, false);
    auto& sib = parent->children;
    // w must still be linked in its parent's list when this runs, since the loop starts one past
    // it. The list runs from the top of the z-order down, so what follows w lies beneath it; the
    // siblings above w were not covered by it and are left alone.
    auto it = std::find(sib.begin(), sib.end(), w);
    for (++it; it < sib.end(); ++it) {
        Window* below = *it;
        if (!below->IsVisible())
            continue;
        RECT r;
        if (!IntersectRect(&r, &uncovered, &below->rect))
            continue;
        // Frame damage is one flag for the whole frame, without a region, so touching any part of
        // the sibling's rectangle repaints all of its frame.
        below->frameDirty = true;
        // From the parent's coordinates to the sibling's own client coordinates: an uncovered left
        // edge of 100 with the sibling's client area starting at 90 becomes 10.
        OffsetRect(&r, -below->client.left, -below->client.top);
        InvalidateTree(below, &r, true, true);
    }
}

void SendWindowPosChanged(Window* w, WINDOWPOS& wp) {
    Send(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
}

// The rectangle of a maximized window, from WM_GETMINMAXINFO.
RECT MaximizedRect(Window* w) {
    // The structure starts zeroed, so a window procedure that fills in nothing gives an empty
    // rectangle at 0, 0. The message is sent to child windows too, although their answer is
    // replaced below.
    MINMAXINFO mmi{};
    Send(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    RECT r{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
           mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
    if (w->IsChild()) {
        // A maximized child fills its parent's client area, frame outside.
        const RECT f = FrameInsets(w->style, w->exStyle);
        // With frame insets of 4 on each side and a parent client area of (0, 0, 300, 200) this
        // gives (-4, -4, 304, 204): the child's client area fills the parent's, and its frame
        // falls outside and is clipped.
        r = ClientArea(w->parent);
        r.left -= f.left;
        r.top -= f.top;
        r.right += f.right;
        r.bottom += f.bottom;
    }
    return r;
}

} // namespace

namespace sim::user {

// The window's new rectangle and NCCALCSIZE's client rectangle; NT's SetWindowPos in
// order: WM_WINDOWPOSCHANGING, WM_NCCALCSIZE (when moved, sized or the frame changed),
// the change, invalidation, activation, WM_WINDOWPOSCHANGED.
BOOL SetPos(Window* w, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    State& s = S();
    // A request to show a visible window or to hide a hidden one is dropped first, so that the
    // repainting and activation further down react to a real change of visibility.
    if (w->IsVisible())
        flags &= ~SWP_SHOWWINDOW;
    else
        flags &= ~SWP_HIDEWINDOW;
    if (w->IsChild())
        flags |= SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    if (w->IsChild() && (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST))
        insertAfter = HWND_TOP;

    // With SWP_NOMOVE or SWP_NOSIZE the caller's numbers mean nothing (BringWindowToTop passes
    // zeros), so the current ones are filled in and the WM_WINDOWPOSCHANGING handler sees the real
    // rectangle.
    WINDOWPOS wp{w->hwnd, insertAfter, x, y, cx, cy, flags};
    if (flags & SWP_NOMOVE) {
        wp.x = w->rect.left;
        wp.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        wp.cx = w->rect.right - w->rect.left;
        wp.cy = w->rect.bottom - w->rect.top;
    }
    if (wp.cx < 0)
        wp.cx = 0;
    if (wp.cy < 0)
        wp.cy = 0;
    if (!(flags & SWP_NOSENDCHANGING))
        Send(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!Find(w->hwnd))
        return FALSE;
    // The handler may have rewritten the structure, so flags and rectangle are taken from it
    // again. A new position counts only if SWP_NOMOVE is off in the returned flags, a new size
    // only if SWP_NOSIZE is off; otherwise the current values are put back.
    flags = wp.flags;
    if (flags & SWP_NOMOVE) {
        wp.x = w->rect.left;
        wp.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        wp.cx = w->rect.right - w->rect.left;
        wp.cy = w->rect.bottom - w->rect.top;
    }

    const RECT oldRect = w->rect, oldClient = w->client;
    const RECT newRect{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    RECT newClient = oldClient;
    // Found by comparing rectangles, not from the flags: a call without SWP_NOMOVE that names the
    // present position does not count as a move.
    const bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
    const bool sized = (newRect.right - newRect.left) != (oldRect.right - oldRect.left) ||
                       (newRect.bottom - newRect.top) != (oldRect.bottom - oldRect.top);
    if (moved || sized || (flags & SWP_FRAMECHANGED)) {
        // rgrc[0] goes in as the new window rectangle and comes back as the new client rectangle,
        // both in the parent's coordinates. Without this message the client rectangle stays as it
        // was.
        NCCALCSIZE_PARAMS p{};
        p.rgrc[0] = newRect;
        p.rgrc[1] = oldRect;
        p.rgrc[2] = oldClient;
        // The handler gets a copy, so what it writes through lppos does not reach the structure
        // sent later with WM_WINDOWPOSCHANGED.
        WINDOWPOS copy = wp;
        p.lppos = &copy;
        Send(w, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
        if (!Find(w->hwnd))
            return FALSE;
        newClient = p.rgrc[0];
    }
    // Both rectangles change together and only now: handlers of the two messages above that ask
    // for the window's place still get the old one.
    w->rect = newRect;
    w->client = newClient;

    const bool clientMoved = newClient.left != oldClient.left || newClient.top != oldClient.top;
    const bool clientSized =
        (newClient.right - newClient.left) != (oldClient.right - oldClient.left) ||
        (newClient.bottom - newClient.top) != (oldClient.bottom - oldClient.top);
    // From here wp.flags tells the WM_WINDOWPOSCHANGED handler what really changed, while the
    // local flags keep what was asked for and steer the rest of this function. Resizing in place,
    // for example, adds SWP_NOMOVE to wp.flags only.
    if (!clientMoved)
        wp.flags |= kNoClientMove;
    if (!clientSized)
        wp.flags |= kNoClientSize;
    if (!moved)
        wp.flags |= SWP_NOMOVE;
    if (!sized)
        wp.flags |= SWP_NOSIZE;

    if (!(flags & SWP_NOZORDER)) {
        // The sibling w goes directly behind. It stays null for HWND_TOP, HWND_TOPMOST and
        // HWND_NOTOPMOST, which differ here only in what they do to the WS_EX_TOPMOST bit before
        // LinkAfter runs.
        Window* after = nullptr;
        bool place = true;
        if (insertAfter == HWND_TOPMOST) {
            w->exStyle |= WS_EX_TOPMOST;
        } else if (insertAfter == HWND_NOTOPMOST) {
            w->exStyle &= ~WS_EX_TOPMOST;
        } else if (insertAfter == HWND_BOTTOM) {
            // The list ends with the lowest window. When that is w itself the order is already
            // right and it is not relinked.
            after = w->parent->children.empty() ? nullptr : w->parent->children.back();
            if (after == w)
                place = false;
            // A top-level window sent to the bottom stops being topmost; for a child the mask is
            // all ones and changes nothing.
            w->exStyle &= w->IsChild() ? ~0u : ~static_cast<DWORD>(WS_EX_TOPMOST);
        } else if (insertAfter != HWND_TOP) {
            // A window cannot go behind itself or behind a window of another parent; the order is
            // then left alone and the rest of the call goes on. A handle that no longer exists
            // gives null, which places w as HWND_TOP does.
            after = Find(insertAfter);
            if (after == w || (after && after->parent != w->parent))
                place = false;
        }
        if (place) {
            Unlink(w);
            if (insertAfter == HWND_BOTTOM) {
                w->parent->children.push_back(w);
                if (w->parent == S().desktop)
                    KeepOwnedAbove();
            } else
                LinkAfter(w, after);
        }
    }

    // Read before the style changes, because hiding uncovers something only if the window was on
    // screen until now.
    const bool wasVisible = w->IsVisible();
    if (flags & SWP_SHOWWINDOW)
        w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW)
        w->style &= ~WS_VISIBLE;

    // What must be painted again.
    if (!(flags & SWP_NOREDRAW)) {
        if (flags & SWP_SHOWWINDOW) {
            w->frameDirty = true;
            InvalidateTree(w, nullptr, true, true);
        } else if (wasVisible && (flags & SWP_HIDEWINDOW)) {
            // The old rectangle is the one the screen still shows, so that is what the parent and
            // the siblings beneath must repaint, even if the same call also moved the window.
            Expose(w, oldRect);
        } else if (w->IsVisible() && (moved || sized || (flags & SWP_FRAMECHANGED))) {
            // Only the part the new rectangle no longer covers: a 100 by 100 window moved 10 to
            // the right leaves the strip (0, 0, 10, 100) of its old place. Expose runs once for
            // each rectangle of the difference.
            Region uncovered;
            uncovered.Add(oldRect);
            uncovered.Subtract(newRect);
            for (const RECT& r : uncovered.rects())
                Expose(w, r);
            w->frameDirty = true;
            if (moved || clientMoved) {
                // The screen keeps no copy of what the window showed (NT copies the bits
                // over; without SWP_NOCOPYBITS): it is painted again at its new place.
                InvalidateTree(w, nullptr, true, true);
            } else if (clientSized || (flags & SWP_FRAMECHANGED)) {
                if (w->cls->style & (CS_HREDRAW | CS_VREDRAW)) {
                    InvalidateTree(w, nullptr, true, true);
                } else {
                    // Only what the larger client area newly shows.
                    RECT keep{0, 0,
                              std::min(oldClient.right - oldClient.left,
                                       newClient.right - newClient.left),
                              std::min(oldClient.bottom - oldClient.top,
                                       newClient.bottom - newClient.top)};
                    // A client area growing from 200 by 100 to 250 by 100 invalidates (200, 0,
                    // 250, 100). When it shrinks, or only the frame changed, the difference is
                    // empty and no client area is repainted.
                    Region fresh;
                    fresh.Add(ClientArea(w));
                    fresh.Subtract(keep);
                    for (const RECT& r : fresh.rects())
                        InvalidateTree(w, &r, true, false);
                }
            }
        }
    }

    if (!w->IsChild()) {
        // The second case is how BringWindowToTop activates: a visible top-level window whose
        // z-order may change is activated unless SWP_NOACTIVATE forbids it.
        if ((flags & SWP_SHOWWINDOW) && !(flags & SWP_NOACTIVATE))
            Activate(w, WA_ACTIVE);
        else if (!(flags & SWP_NOACTIVATE) && w->IsVisible() && !(flags & SWP_NOZORDER))
            Activate(w, WA_ACTIVE);
        if ((flags & SWP_HIDEWINDOW) && s.active == w)
            ActivateOther(w);
    } else if ((flags & SWP_HIDEWINDOW) && s.focus &&
               (s.focus == w || IsChild(w->hwnd, s.focus->hwnd))) {
        // Hiding the focus window moves the focus to its parent, as NT does.
        SetFocus(w->parent->hwnd);
    }
    if (!Find(w->hwnd))
        return FALSE;
    // Rectangles, z-order and visibility are final by now. The contexts still held must get their
    // new origin and area before the message below, or a handler drawing through one would draw at
    // the old place.
    WindowsChanged();
    SendWindowPosChanged(w, wp);
    return TRUE;
}

// Switches the state bits and works out the rectangle that goes with them, but does not move the
// window: ShowWindow passes target on to SetPos, with SWP_FRAMECHANGED so that the client area is
// calculated anew.
void MinMaximize(Window* w, int cmd, RECT& target) {
    const bool wasMin = w->style & WS_MINIMIZE, wasMax = w->style & WS_MAXIMIZE;
    // The normal rectangle is saved only when leaving the normal state. Going from minimized to
    // maximized must not overwrite it with the parked rectangle, or restoring would bring the
    // window back off screen.
    if (!wasMin && !wasMax)
        w->normal = w->rect;
    switch (cmd) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
        // Parked off screen, as NT 4.0 does with its taskbar (SM_ARRANGE ARW_HIDE).
        target = {-32000, -32000, -32000 + Metric(SM_CXMINIMIZED), -32000 + Metric(SM_CYMINIMIZED)};
        break;
    case SW_SHOWMAXIMIZED:
        // The bit is set before MaximizedRect is called, which reads the style for a child's frame
        // insets and sends a message whose handler can look at it.
        w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        target = MaximizedRect(w);
        break;
    default: // SW_RESTORE and the normal forms
        w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        target = w->normal;
        break;
    }
}

} // namespace sim::user

extern "C" {

// ---- Position and visibility ----------------------------------------------------------------

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                         UINT uFlags) {
    Window* w = Check(hWnd);
    if (!w)
        return FALSE;
    if (w == S().desktop) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if ((uFlags & SWP_SHOWWINDOW) && (uFlags & SWP_HIDEWINDOW)) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // HWND_TOP is null and passes by the first test. With SWP_NOZORDER the handle is not used, so
    // an invalid one is no error then.
    if (hWndInsertAfter && hWndInsertAfter != HWND_BOTTOM && hWndInsertAfter != HWND_TOPMOST &&
        hWndInsertAfter != HWND_NOTOPMOST && !(uFlags & SWP_NOZORDER) && !Check(hWndInsertAfter))
        return FALSE;
    return SetPos(w, hWndInsertAfter, X, Y, cx, cy, uFlags);
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI BringWindowToTop(HWND hWnd) {
    // Without SWP_NOACTIVATE, SetPos also activates the window when it is a visible top-level one.
    return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// NT's order: WM_SHOWWINDOW (only when the visibility changes), then SetWindowPos with the
// new rectangle for the minimized, maximized or restored states. The result is whether
// the window was visible before.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    State& s = S();
    Window* w = Check(hWnd);
    if (!w)
        return FALSE;
    if (nCmdShow < 0 || nCmdShow > SW_MAX) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool wasVisible = w->IsVisible();
    // The careful defaults: no activation and no change of z-order. The commands that should
    // activate take both bits out again, since SetPos raises and activates through them.
    UINT flags = SWP_NOACTIVATE | SWP_NOZORDER;
    RECT target = w->rect;
    bool reposition = false;
    bool show = true;
    switch (nCmdShow) {
    case SW_HIDE:
        if (!wasVisible)
            return FALSE;
        show = false;
        flags |= SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE;
        break;
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
        // A window already in the state asked for skips MinMaximize and keeps its rectangle; it is
        // only shown.
        if (!(w->style & WS_MINIMIZE)) {
            MinMaximize(w, nCmdShow, target);
            reposition = true;
            flags |= SWP_FRAMECHANGED;
        }
        flags |= SWP_SHOWWINDOW;
        break;
    case SW_SHOWMINIMIZED:
        if (!(w->style & WS_MINIMIZE)) {
            MinMaximize(w, nCmdShow, target);
            reposition = true;
            flags |= SWP_FRAMECHANGED;
        }
        flags = (flags | SWP_SHOWWINDOW) & ~(SWP_NOACTIVATE | SWP_NOZORDER);
        break;
    case SW_SHOWMAXIMIZED:
        if (!(w->style & WS_MAXIMIZE)) {
            MinMaximize(w, nCmdShow, target);
            reposition = true;
            flags |= SWP_FRAMECHANGED;
        }
        flags = (flags | SWP_SHOWWINDOW) & ~(SWP_NOACTIVATE | SWP_NOZORDER);
        break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
        flags |= SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
        // SW_SHOWNOACTIVATE brings a minimized or maximized window back to its normal rectangle,
        // while SW_SHOWNA shows it in the state it is in. The two flags set just above are removed
        // so that the new rectangle takes effect.
        if (nCmdShow == SW_SHOWNOACTIVATE && (w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
            MinMaximize(w, SW_RESTORE, target);
            reposition = true;
            flags = (flags | SWP_FRAMECHANGED) & ~(SWP_NOSIZE | SWP_NOMOVE);
        }
        break;
    case SW_SHOW:
        flags =
            (flags | SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE) & ~(SWP_NOACTIVATE | SWP_NOZORDER);
        break;
    default: // SW_SHOWNORMAL, SW_RESTORE, SW_SHOWDEFAULT
        if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
            MinMaximize(w, SW_RESTORE, target);
            reposition = true;
            flags |= SWP_FRAMECHANGED;
        } else {
            flags |= SWP_NOSIZE | SWP_NOMOVE;
        }
        flags = (flags | SWP_SHOWWINDOW) & ~(SWP_NOACTIVATE | SWP_NOZORDER);
        break;
    }
    if (w->IsChild())
        flags |= SWP_NOACTIVATE | SWP_NOZORDER;
    if (show != wasVisible) {
        Send(w, WM_SHOWWINDOW, show, 0);
        if (!Find(hWnd))
            return wasVisible;
    }
    if (!reposition)
        flags |= SWP_NOSIZE | SWP_NOMOVE;
    SetPos(w, HWND_TOP, target.left, target.top, target.right - target.left,
           target.bottom - target.top, flags);
    if (Find(hWnd) && !show && s.focus && (s.focus == w || IsChild(hWnd, s.focus->hwnd)) &&
        w->IsChild())
        SetFocus(w->parent->hwnd);
    // SW_MINIMIZE hands the activation on to another window; SW_SHOWMINIMIZED leaves the minimized
    // window active.
    if (Find(hWnd) && (w->style & WS_MINIMIZE) && nCmdShow == SW_MINIMIZE && s.active == w)
        ActivateOther(w);
    return wasVisible;
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    Window* w = Check(hWnd);
    if (!w)
        return FALSE;
    if (!lpRect) {
        ::SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    *lpRect = ScreenRect(w);
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    Window* w = Check(hWnd);
    if (!w)
        return FALSE;
    if (!lpRect) {
        ::SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    *lpRect = ClientArea(w);
    return TRUE;
}

BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* p) {
    Window* w = Check(hWnd);
    if (!w)
        return FALSE;
    if (!p) {
        ::SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    p->flags = 0;
    const bool iconic = w->style & WS_MINIMIZE, zoomed = w->style & WS_MAXIMIZE;
    // Being hidden comes first: a hidden window reports SW_HIDE even while it is minimized or
    // maximized.
    p->showCmd = !w->IsVisible() ? SW_HIDE
                 : iconic        ? SW_SHOWMINIMIZED
                 : zoomed        ? SW_SHOWMAXIMIZED
                                 : SW_SHOWNORMAL;
    p->ptMinPosition = {-1, -1};
    p->ptMaxPosition = {-1, -1};
    // In the parent's coordinates, not the screen's. For a minimized window rect is the parked
    // place, so the rectangle saved by MinMaximize is given instead.
    p->rcNormalPosition = (iconic || zoomed) ? w->normal : w->rect;
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
    Window* w = Check(hWnd);
    if (!w || !lpPoint)
        return FALSE;
    const POINT o = ClientOrigin(w);
    lpPoint->x += o.x;
    lpPoint->y += o.y;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
    Window* w = Check(hWnd);
    if (!w || !lpPoint)
        return FALSE;
    const POINT o = ClientOrigin(w);
    lpPoint->x -= o.x;
    lpPoint->y -= o.y;
    return TRUE;
}

// NULL on either side is the screen. The result packs the horizontal shift in its low
// word and the vertical one in its high word.
int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
    POINT from{0, 0}, to{0, 0};
    if (hWndFrom) {
        Window* w = Check(hWndFrom);
        if (!w)
            return 0;
        from = ClientOrigin(w);
    }
    if (hWndTo) {
        Window* w = Check(hWndTo);
        if (!w)
            return 0;
        to = ClientOrigin(w);
    }
    // With client origins (100, 50) and (30, 20) a point moves by 70 and 30, and the result is
    // 0x001E0046. Without points to change the shift is still returned.
    const int dx = from.x - to.x, dy = from.y - to.y;
    for (UINT i = 0; lpPoints && i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    ::SetLastError(0);
    // A result of 0 can mean failure or no shift, which is why the last error is cleared before
    // it. Negative shifts are cut to 16 bits, -1 becoming 0xFFFF in its word.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

} // extern "C"
