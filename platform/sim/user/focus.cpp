// Activation, focus and capture: NT's message order when activation moves (WM_ACTIVATEAPP,
// WM_NCACTIVATE, WM_ACTIVATE), who is activated when the active window goes, and
// SetFocus, SetActiveWindow, SetForegroundWindow and the mouse capture.
#include "sim/user.h"
#include "sim/user/paint.h"
#include "sim/user/state.h"

#include <algorithm>

namespace sim::user {

// NT's order: the window losing activation gets WM_NCACTIVATE(FALSE) and
// WM_ACTIVATE(WA_INACTIVE); when the program was not active, every top-level window gets
// WM_ACTIVATEAPP(TRUE); then the new window comes to the top and gets WM_NCACTIVATE(TRUE)
// and WM_ACTIVATE, whose default handling gives it the focus.
void Activate(Window* w, UINT how) {
    State& s = S();
    w = TopLevel(w);
    if (w == s.desktop)
        w = nullptr;
    if (w == s.active)
        return;
    Window* old = s.active;
    const HWND oldHandle = old ? old->hwnd : nullptr;
    s.active = w;
    if (old && Find(oldHandle)) {
        Send(old, WM_NCACTIVATE, FALSE, 0);
        Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, (old->style & WS_MINIMIZE) ? 1 : 0),
             reinterpret_cast<LPARAM>(w ? w->hwnd : nullptr));
    }
    if (!w) {
        if (s.appActive) {
            s.appActive = false;
            for (HWND t : ChildHandles(s.desktop))
                Send(Find(t), WM_ACTIVATEAPP, FALSE, 0);
        }
        if (s.focus) {
            Window* f = s.focus;
            s.focus = nullptr;
            Send(f, WM_KILLFOCUS, 0, 0);
        }
        return;
    }
    if (!s.appActive) {
        s.appActive = true;
        for (HWND t : ChildHandles(s.desktop))
            Send(Find(t), WM_ACTIVATEAPP, TRUE, 0);
    }
    if (s.active != w || !Find(w->hwnd))
        return; // a handler activated something else meanwhile
    // Comes to the top of the z-order.
    Unlink(w);
    LinkAfter(w, nullptr);
    WindowsChanged();
    const HWND self = w->hwnd;
    Send(w, WM_NCACTIVATE, TRUE, 0);
    if (!Find(self))
        return;
    Send(w, WM_ACTIVATE, MAKEWPARAM(how, (w->style & WS_MINIMIZE) ? 1 : 0),
         reinterpret_cast<LPARAM>(oldHandle));
}

// When the active window goes away or hides, NT activates its owner when it can take
// activation, else the topmost other visible, enabled top-level window.
void ActivateOther(Window* leaving) {
    State& s = S();
    Window* next = nullptr;
    if (leaving && leaving->owner && Find(leaving->owner->hwnd) && leaving->owner->IsVisible() &&
        !(leaving->owner->style & WS_DISABLED))
        next = leaving->owner;
    if (!next)
        for (Window* t : s.desktop->children)
            if (t != leaving && t->IsVisible() && !(t->style & WS_DISABLED) && !t->destroying) {
                next = t;
                break;
            }
    Activate(next, WA_ACTIVE);
}

} // namespace sim::user

using namespace sim::user;

extern "C" {

// Focus goes only to windows of the active top-level window: one in another top-level
// window activates that first. NULL takes the focus away. A disabled or hidden window
// can take the focus, as on NT.
HWND WINAPI SetFocus(HWND hWnd) {
    State& s = S();
    Window* old = s.focus;
    const HWND oldHandle = old ? old->hwnd : nullptr;
    if (!hWnd) {
        if (old) {
            s.focus = nullptr;
            Send(old, WM_KILLFOCUS, 0, 0);
        }
        return oldHandle;
    }
    Window* w = Check(hWnd);
    if (!w)
        return nullptr;
    if (w == old)
        return oldHandle;
    Window* top = TopLevel(w);
    if (top->style & WS_MINIMIZE)
        return nullptr;
    if (top != s.active) {
        Activate(top, WA_ACTIVE);
        if (s.active != top || !Find(hWnd))
            return nullptr;
        old = s.focus;
        if (old == w)
            return oldHandle;
    }
    s.focus = w;
    if (old && Find(old->hwnd))
        Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    if (s.focus == w && Find(hWnd))
        Send(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old ? old->hwnd : nullptr), 0);
    return oldHandle;
}

HWND WINAPI GetFocus(void) {
    Window* f = S().focus;
    return f ? f->hwnd : nullptr;
}

HWND WINAPI SetActiveWindow(HWND hWnd) {
    State& s = S();
    const HWND old = s.active ? s.active->hwnd : nullptr;
    if (!hWnd) {
        Activate(nullptr, WA_INACTIVE);
        return old;
    }
    Window* w = Check(hWnd);
    if (!w)
        return nullptr;
    if (w->IsChild()) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Activate(w, WA_ACTIVE);
    return old;
}

HWND WINAPI GetActiveWindow(void) {
    Window* a = S().active;
    return a ? a->hwnd : nullptr;
}

// The program is the only one with windows on the machine, so bringing one of its
// windows to the foreground is activating it.
BOOL WINAPI SetForegroundWindow(HWND hWnd) {
    Window* w = Check(hWnd);
    if (!w)
        return FALSE;
    Activate(TopLevel(w), WA_ACTIVE);
    return TRUE;
}

HWND WINAPI GetForegroundWindow(void) {
    return GetActiveWindow();
}

HWND WINAPI SetCapture(HWND hWnd) {
    State& s = S();
    const HWND old = s.capture ? s.capture->hwnd : nullptr;
    Window* w = Find(hWnd);
    if (s.capture && s.capture != w)
        Send(s.capture, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    s.capture = w;
    return old;
}

HWND WINAPI GetCapture(void) {
    Window* c = S().capture;
    return c ? c->hwnd : nullptr;
}

BOOL WINAPI ReleaseCapture(void) {
    State& s = S();
    if (Window* c = s.capture) {
        s.capture = nullptr;
        Send(c, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

} // extern "C"
