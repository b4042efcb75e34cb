// DefDlgProcA and the dialog's keyboard: IsDialogMessageA (Tab, arrows, Enter, Escape,
// mnemonics, WM_GETDLGCODE), the default push button that follows the focus, and the tab
// and group order.
#include "sim/user/dialog.h"

#include "sim/user.h"

#include "sim/kernel/charset.h"

#include <algorithm>
#include <cstring>

namespace sim::user {
namespace {

DLGPROC DialogProcOf(Window* w) {
    if (w->extra.size() < DWLP_DLGPROC + sizeof(DLGPROC))
        return nullptr;
    DLGPROC p;
    std::memcpy(&p, w->extra.data() + DWLP_DLGPROC, sizeof p);
    return p;
}

bool IsPushButton(Window* c) {
    const LRESULT code = Send(c, WM_GETDLGCODE, 0, 0);
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

bool TabCandidate(const Window* c) {
    return c->IsVisible() && !(c->style & WS_DISABLED) && (c->style & WS_TABSTOP);
}

// A child dialog made with DS_CONTROL (WS_EX_CONTROLPARENT) is no control of its own: the
// dialog manager goes through its controls as if they were the dialog's, as NT does for
// property pages. Hidden or disabled, it has none to offer.
bool IsControlParent(const Window* c) {
    return (c->exStyle & WS_EX_CONTROLPARENT) && c->IsVisible() && !(c->style & WS_DISABLED);
}

void AddDialogControls(const Window* w, std::vector<Window*>& out) {
    for (Window* c : w->children) {
        if (IsControlParent(c))
            AddDialogControls(c, out);
        else
            out.push_back(c);
    }
}

// The dialog's controls in the dialog manager's order (z-order, the controls of a control
// parent in its place).
std::vector<Window*> DialogControls(const Window* dlg) {
    std::vector<Window*> out;
    AddDialogControls(dlg, out);
    return out;
}

// The control of the dialog's order that hwnd is or lies in, or nullptr.
Window* DialogControlOf(const std::vector<Window*>& controls, HWND hwnd) {
    for (Window* w = Find(hwnd); w && w->IsChild(); w = w->parent)
        if (std::find(controls.begin(), controls.end(), w) != controls.end())
            return w;
    return nullptr;
}

// The default push button follows the focus: a focused push button shows as the default,
// and leaving the buttons gives the look back to the dialog's default (DM_GETDEFID).
void DefaultFollowsFocus(Window* dlg, Window* focus) {
    std::vector<HWND> controls;
    for (Window* c : DialogControls(dlg))
        controls.push_back(c->hwnd);
    const bool inDialog =
        focus && std::find(controls.begin(), controls.end(), focus->hwnd) != controls.end();
    Window* def = nullptr;
    if (inDialog && IsPushButton(focus))
        def = focus;
    else
        for (HWND h : controls)
            if (Window* c = Find(h); c && static_cast<UINT>(c->id) == dlg->dlg.defId &&
                                     c->parent == dlg && IsPushButton(c))
                def = c;
    for (HWND h : controls) {
        Window* c = Find(h);
        if (!c || !IsPushButton(c))
            continue;
        const bool isDef = (Send(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0;
        if (c == def && !isDef)
            Send(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        else if (c != def && isDef)
            Send(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
}

} // namespace

void SetDialogFocus(Window* dlg, Window* ctl) {
    if (!ctl)
        return;
    if (Send(ctl, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        Send(ctl, EM_SETSEL, 0, -1);
    SetFocus(ctl->hwnd);
    if (Find(dlg->hwnd))
        DefaultFollowsFocus(dlg, ctl);
}

namespace {

// The control whose text marks `c` with '&' (a static's SS_NOPREFIX text marks nothing),
// searched after the focus and wrapping, or nullptr.
Window* MnemonicTarget(Window* dlg, char c) {
    const char want = sim::charset::ToUpper(c);
    std::vector<HWND> kids;
    for (Window* k : DialogControls(dlg))
        kids.push_back(k->hwnd);
    std::size_t start = 0;
    if (Window* f = S().focus)
        for (std::size_t i = 0; i < kids.size(); ++i)
            if (kids[i] == f->hwnd)
                start = i + 1;
    for (std::size_t n = 0; n < kids.size(); ++n) {
        Window* k = Find(kids[(start + n) % kids.size()]);
        if (!k || !k->IsVisible() || (k->style & WS_DISABLED))
            continue;
        const bool isStatic = sim::charset::EqualNoCase(k->cls->name, "Static");
        if (isStatic && (k->style & SS_NOPREFIX))
            continue;
        const std::string& t = k->text;
        for (std::size_t i = 0; i + 1 < t.size(); ++i) {
            if (t[i] != '&')
                continue;
            if (t[i + 1] == '&') {
                ++i;
                continue;
            }
            if (sim::charset::ToUpper(t[i + 1]) == want)
                return k;
            break;
        }
    }
    return nullptr;
}

// A mnemonic moves the focus to its control; a button is also clicked, and a label gives
// the focus to the control after it.
bool Mnemonic(Window* dlg, char c) {
    Window* k = MnemonicTarget(dlg, c);
    if (!k)
        return false;
    const HWND hDlg = dlg->hwnd;
    const LRESULT code = Send(k, WM_GETDLGCODE, 0, 0);
    if (code & DLGC_STATIC) {
        HWND next = GetNextDlgTabItem(hDlg, k->hwnd, FALSE);
        if (next)
            SendMessageA(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
        return true;
    }
    const HWND target = k->hwnd;
    SendMessageA(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
    if ((code & DLGC_BUTTON) && IsWindow(target))
        SendMessageA(target, BM_CLICK, 0, 0);
    return true;
}

// The messages whose answer is what a dialog procedure returns, not DWLP_MSGRESULT.
bool AnswersWithReturnValue(UINT msg) {
    switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

} // namespace

} // namespace sim::user

using namespace sim::user;

extern "C" {

LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hDlg);
    if (!w)
        return 0;
    if (w->extra.size() >= static_cast<std::size_t>(DLGWINDOWEXTRA))
        SetWindowLongPtrA(hDlg, DWLP_MSGRESULT, 0);
    if (DLGPROC proc = DialogProcOf(w)) {
        const INT_PTR r = proc(hDlg, Msg, wParam, lParam);
        w = Find(hDlg);
        if (!w)
            return r;
        if (r)
            return AnswersWithReturnValue(Msg) ? r : GetWindowLongPtrA(hDlg, DWLP_MSGRESULT);
    }
    switch (Msg) {
    case WM_ERASEBKGND: {
        // The background brush is the dialog's own answer to WM_CTLCOLORDLG, kept for the
        // painter.
        const HWND self = hDlg;
        const LRESULT brush =
            SendMessageA(hDlg, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hDlg));
        if (Window* again = Find(self)) {
            again->ctlColorBrush = reinterpret_cast<HBRUSH>(brush);
            const RECT area = ClientArea(again);
            if (brush)
                FillRect(reinterpret_cast<HDC>(wParam), &area, reinterpret_cast<HBRUSH>(brush));
        }
        return 1;
    }
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->font);
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (S().focus && IsChild(hDlg, S().focus->hwnd))
                w->dlg.savedFocus = S().focus->hwnd;
            return 0;
        }
        [[fallthrough]];
    case WM_SETFOCUS: {
        Window* target = Find(w->dlg.savedFocus);
        if (!target || !IsChild(hDlg, target->hwnd))
            target = Find(GetNextDlgTabItem(hDlg, nullptr, FALSE));
        if (target && !(w->style & WS_MINIMIZE))
            SetDialogFocus(w, target);
        else if (Msg == WM_ACTIVATE)
            DefWindowProcA(hDlg, Msg, wParam, lParam);
        return 0;
    }
    case WM_SHOWWINDOW:
        if (!wParam && S().focus && IsChild(hDlg, S().focus->hwnd))
            w->dlg.savedFocus = S().focus->hwnd;
        return 0;
    case DM_GETDEFID:
        return w->dlg.defId ? MAKELONG(w->dlg.defId, DC_HASDEFID) : 0;
    case DM_SETDEFID: {
        w->dlg.defId = static_cast<UINT>(wParam);
        DefaultFollowsFocus(w, S().focus);
        return TRUE;
    }
    case WM_NEXTDLGCTL: {
        Window* target;
        if (LOWORD(lParam))
            target = Find(reinterpret_cast<HWND>(wParam));
        else
            target = Find(GetNextDlgTabItem(hDlg, GetFocus(), wParam != 0));
        if (target)
            SetDialogFocus(w, target);
        return 0;
    }
    case WM_CLOSE: {
        // The close box and Alt+F4 press Cancel, when there is one to press.
        HWND cancel = GetDlgItem(hDlg, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
            return 0;
        }
        PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    default:
        // WM_CTLCOLOR... the dialog procedure left unanswered gets the default colours.
        return DefWindowProcA(hDlg, Msg, wParam, lParam);
    }
}

// Keys for the dialog's navigation: Tab and Shift+Tab move among the WS_TABSTOP
// controls, arrows within a group, Enter presses the focused push button or the default
// (DM_GETDEFID, IDOK when there is none), Escape presses IDCANCEL, Alt+letter (or the
// letter alone where the focus control takes no characters) goes to the control whose
// text marks it with '&'. A control that asks
// for a key through WM_GETDLGCODE gets it. Every other message for the dialog or its
// controls is translated and dispatched here, and the result is TRUE.
BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg) {
    Window* dlg = Find(hDlg);
    if (!dlg || !lpMsg)
        return FALSE;
    if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd))
        return FALSE;
    Window* target = Find(lpMsg->hwnd);
    if (lpMsg->message == WM_KEYDOWN && target) {
        const LRESULT code =
            Send(target, WM_GETDLGCODE, lpMsg->wParam, reinterpret_cast<LPARAM>(lpMsg));
        if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
            switch (lpMsg->wParam) {
            case VK_TAB:
                if (code & DLGC_WANTTAB)
                    break;
                SendMessageA(hDlg, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
                return TRUE;
            case VK_LEFT:
            case VK_RIGHT:
            case VK_UP:
            case VK_DOWN:
                if (code & DLGC_WANTARROWS)
                    break;
                {
                    const bool back = lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP;
                    HWND next = GetNextDlgGroupItem(hDlg, GetFocus(), back);
                    if (next && next != GetFocus()) {
                        SendMessageA(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
                        if (Find(next) &&
                            (Send(Find(next), WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
                            SendMessageA(next, BM_CLICK, 0, 0);
                    }
                }
                return TRUE;
            case VK_RETURN: {
                int id = 0;
                Window* f = S().focus;
                if (f && DialogControlOf(DialogControls(dlg), f->hwnd) == f && IsPushButton(f)) {
                    id = static_cast<int>(f->id);
                } else {
                    const LRESULT def = SendMessageA(hDlg, DM_GETDEFID, 0, 0);
                    id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
                }
                HWND ctl = GetDlgItem(hDlg, id);
                if (ctl && !IsWindowEnabled(ctl)) {
                    MessageBeep(0);
                    return TRUE;
                }
                SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                             reinterpret_cast<LPARAM>(ctl));
                return TRUE;
            }
            case VK_ESCAPE: {
                HWND cancel = GetDlgItem(hDlg, IDCANCEL);
                if (cancel && !IsWindowEnabled(cancel))
                    return TRUE;
                SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(cancel));
                return TRUE;
            }
            default:
                break;
            }
        }
    }
    if (lpMsg->message == WM_SYSCHAR && Mnemonic(dlg, static_cast<char>(lpMsg->wParam)))
        return TRUE;
    if (lpMsg->message == WM_CHAR && target &&
        !(Send(target, WM_GETDLGCODE, lpMsg->wParam, reinterpret_cast<LPARAM>(lpMsg)) &
          (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) &&
        Mnemonic(dlg, static_cast<char>(lpMsg->wParam)))
        return TRUE;
    TranslateMessage(lpMsg);
    DispatchMessageA(lpMsg);
    return TRUE;
}

// With hCtl NULL: the first control for the next, the last for the previous. Controls
// that are hidden, disabled or without WS_TABSTOP are passed over; with none left the
// result is hCtl. The controls of a child dialog with WS_EX_CONTROLPARENT (DS_CONTROL)
// take its place in the order.
HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    Window* dlg = Check(hDlg);
    if (!dlg)
        return nullptr;
    std::vector<Window*> kids = DialogControls(dlg);
    if (bPrevious)
        std::reverse(kids.begin(), kids.end());
    if (kids.empty())
        return hCtl;
    Window* from = hCtl ? DialogControlOf(kids, hCtl) : nullptr;
    std::size_t start = 0;
    if (from) {
        start =
            static_cast<std::size_t>(std::find(kids.begin(), kids.end(), from) - kids.begin()) + 1;
    }
    for (std::size_t n = 0; n < kids.size(); ++n) {
        Window* c = kids[(start + n) % kids.size()];
        if (c != from && TabCandidate(c))
            return c->hwnd;
    }
    return hCtl;
}

// The group runs from a WS_GROUP control to the one before the next WS_GROUP control.
HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    Window* dlg = Check(hDlg);
    if (!dlg)
        return nullptr;
    // A control of a control parent groups with its siblings there.
    Window* from = hCtl ? DialogControlOf(DialogControls(dlg), hCtl) : nullptr;
    auto& kids = from ? from->parent->children : dlg->children;
    if (!from)
        return kids.empty() ? nullptr : kids.front()->hwnd;
    auto at = std::find(kids.begin(), kids.end(), from);
    auto first = at;
    while (first != kids.begin() && !((*first)->style & WS_GROUP))
        --first;
    auto last = at + 1;
    while (last != kids.end() && !((*last)->style & WS_GROUP))
        ++last;
    std::vector<Window*> group(first, last);
    if (bPrevious)
        std::reverse(group.begin(), group.end());
    const std::size_t pos =
        static_cast<std::size_t>(std::find(group.begin(), group.end(), from) - group.begin());
    for (std::size_t n = 1; n <= group.size(); ++n) {
        Window* c = group[(pos + n) % group.size()];
        if (c->IsVisible() && !(c->style & WS_DISABLED))
            return c->hwnd;
    }
    return hCtl;
}

} // extern "C"
