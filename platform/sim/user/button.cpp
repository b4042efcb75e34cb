// BUTTON: push buttons, check boxes, radio buttons and group boxes, their states and
// notifications, painted in the classic look.
#include "sim/user/controls.h"

#include "sim/user/classic.h"

#include "sim/kernel/charset.h"

namespace sim::user {

using namespace controls;

namespace {

struct ButtonData : ControlData {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
    bool tracking = false;
};

UINT ButtonType(const Window* w) {
    return w->style & BS_TYPEMASK;
}

bool IsCheckType(UINT t) {
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE ||
           t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}

bool IsPushType(UINT t) {
    return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_USERBUTTON || t == BS_OWNERDRAW;
}

void SetCheck(Window* w, UINT check) {
    auto& d = Data<ButtonData>(w);
    const UINT t = ButtonType(w);
    if (!IsCheckType(t))
        return;
    if (check == BST_INDETERMINATE && t != BS_3STATE && t != BS_AUTO3STATE)
        check = BST_CHECKED;
    if (d.check != check) {
        d.check = check;
        InvalidateRect(w->hwnd, nullptr, FALSE);
    }
    // A checked radio button is the group's tab stop.
    if ((t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON) && check)
        w->style |= WS_TABSTOP;
}

// Releasing the mouse over the button, or the space bar, clicks it: auto check boxes
// toggle, an auto radio button checks itself and clears the others of its group, and the
// parent gets BN_CLICKED.
void Click(Window* w) {
    const HWND h = w->hwnd;
    auto& d = Data<ButtonData>(w);
    const UINT t = ButtonType(w);
    if (t == BS_AUTOCHECKBOX)
        SetCheck(w, d.check ? BST_UNCHECKED : BST_CHECKED);
    else if (t == BS_AUTO3STATE)
        SetCheck(w, (d.check + 1) % 3);
    else if (t == BS_AUTORADIOBUTTON && w->parent) {
        SetCheck(w, BST_CHECKED);
        const HWND parent = w->parent->hwnd;
        HWND other = GetNextDlgGroupItem(parent, h, FALSE);
        while (other && other != h) {
            Window* o = Find(other);
            if (o && charset::EqualNoCase(o->cls->name, "Button") &&
                ButtonType(o) == BS_AUTORADIOBUTTON) {
                SetCheck(o, BST_UNCHECKED);
                o->style &= ~WS_TABSTOP;
            }
            other = GetNextDlgGroupItem(parent, other, FALSE);
        }
    }
    if (Find(h))
        Notify(w, BN_CLICKED);
}

void SetPushed(Window* w, bool pushed) {
    auto& d = Data<ButtonData>(w);
    if (d.pushed != pushed) {
        d.pushed = pushed;
        InvalidateRect(w->hwnd, nullptr, FALSE);
    }
}

namespace paint {

// A label in rc: one line centred vertically (DrawTextA's DT_VCENTER), or with
// BS_MULTILINE wrapped and the block centred. Returns where the text went.
RECT DrawButtonLabel(HDC hdc, const Window* w, const RECT& rc, UINT hAlign, bool multiline,
                     classic::TextLook look) {
    RECT measured = rc;
    const UINT wrap = multiline ? DT_WORDBREAK : DT_SINGLELINE;
    classic::DrawLabel(hdc, w->text.c_str(), measured, hAlign | wrap | DT_CALCRECT, look);
    const int height = measured.bottom - measured.top, width = measured.right - measured.left;
    RECT out = rc;
    out.top = rc.top + (rc.bottom - rc.top - height) / 2;
    out.bottom = out.top + height;
    if (hAlign & DT_CENTER)
        out.left = rc.left + (rc.right - rc.left - width) / 2;
    else if (hAlign & DT_RIGHT)
        out.left = rc.right - width;
    out.right = out.left + width;
    RECT draw = multiline ? RECT{rc.left, out.top, rc.right, out.bottom} : rc;
    classic::DrawLabel(hdc, w->text.c_str(), draw,
                       hAlign | (multiline ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER), look);
    return out;
}

UINT ButtonAlign(DWORD style, UINT fallback) {
    switch (style & BS_CENTER) {
    case BS_LEFT:
        return DT_LEFT;
    case BS_RIGHT:
        return DT_RIGHT;
    case BS_CENTER:
        return DT_CENTER;
    default:
        return fallback;
    }
}

void Button(Window* w, HDC hdc, HBRUSH brush, const ButtonData& d) {
    const RECT area = ClientArea(w);
    const UINT type = w->style & BS_TYPEMASK;
    const bool multiline = (w->style & BS_MULTILINE) != 0;
    const auto look = Enabled(w) ? classic::TextLook::Normal : classic::TextLook::Disabled;

    if (type == BS_OWNERDRAW) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(w->id);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (d.pushed ? ODS_SELECTED : 0) | (d.focused ? ODS_FOCUS : 0) |
                        (Enabled(w) ? 0 : ODS_DISABLED);
        dis.hwndItem = w->hwnd;
        dis.hDC = hdc;
        dis.rcItem = area;
        if (w->IsChild() && w->parent)
            Send(w->parent, WM_DRAWITEM, static_cast<WPARAM>(w->id),
                 reinterpret_cast<LPARAM>(&dis));
        return;
    }

    if (type == BS_GROUPBOX) {
        classic::DrawGroupBox(hdc, area, w->text.c_str(), brush, look, 0);
        return;
    }

    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_USERBUTTON) {
        // Push buttons keep the face colours whatever the parent answers, as on NT.
        const RECT content = classic::DrawButtonFace(
            hdc, area, d.pushed ? classic::FaceState::Pressed : classic::FaceState::Normal,
            type == BS_DEFPUSHBUTTON ? classic::FaceFrame::Default : classic::FaceFrame::None);
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
        DrawButtonLabel(hdc, w, content, ButtonAlign(w->style, DT_CENTER), multiline, look);
        if (d.focused)
            classic::DrawFocus(hdc, classic::PushButtonFocusRect(content));
        return;
    }

    // Check boxes and radio buttons: the mark beside the text, on the parent's brush.
    Fill(hdc, area, brush, COLOR_3DFACE);
    const bool leftText = (w->style & BS_LEFTTEXT) != 0;
    const int markX = leftText ? area.right - classic::kCheckSize : area.left;
    const int markY = area.top + (area.bottom - area.top - classic::kCheckSize) / 2;
    const auto state = !Enabled(w) ? classic::MarkState::Disabled
                       : d.pushed  ? classic::MarkState::Pushed
                                   : classic::MarkState::Normal;
    if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
        classic::DrawRadioButton(hdc, markX, markY, d.check != BST_UNCHECKED, state);
    } else {
        const auto mark = d.check == BST_CHECKED         ? classic::Mark::Checked
                          : d.check == BST_INDETERMINATE ? classic::Mark::Indeterminate
                                                         : classic::Mark::Unchecked;
        classic::DrawCheckBox(hdc, markX, markY, mark, state);
    }
    // The text starts four pixels past the mark (ends four before it with BS_LEFTTEXT).
    constexpr int kGap = 4;
    RECT text = area;
    if (leftText)
        text.right = markX - kGap;
    else
        text.left = markX + classic::kCheckSize + kGap;
    if (w->text.empty())
        return;
    const RECT placed =
        DrawButtonLabel(hdc, w, text, ButtonAlign(w->style, DT_LEFT), multiline, look);
    if (d.focused) {
        RECT focus{placed.left - 1, placed.top, placed.right + 1, placed.bottom + 1};
        IntersectRect(&focus, &focus, &area);
        classic::DrawFocus(hdc, focus);
    }
}

} // namespace paint

} // namespace

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT r;
    Window* w = Control(h, msg, wp, lp, r);
    if (!w)
        return r;
    auto& d = Data<ButtonData>(w);
    const UINT t = ButtonType(w);
    switch (msg) {
    case WM_GETDLGCODE:
        if (t == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (t == BS_PUSHBUTTON)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON)
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (t == BS_GROUPBOX)
            return DLGC_STATIC;
        return DLGC_BUTTON;
    case WM_NCHITTEST:
        if (t == BS_GROUPBOX)
            return HTTRANSPARENT;
        return DefWindowProcA(h, msg, wp, lp);
    case BM_CLICK:
        // As a user's click: the button is pressed and released at its top-left corner.
        if (!IsWindowEnabled(h))
            return 0;
        SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        if (Find(h))
            SendMessageA(h, WM_LBUTTONUP, 0, 0);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (t == BS_GROUPBOX)
            return 0;
        SetFocus(h);
        if (!Find(h))
            return 0;
        SetCapture(h);
        d.tracking = true;
        SetPushed(w, true);
        return 0;
    case WM_LBUTTONUP: {
        if (!d.tracking)
            return 0;
        d.tracking = false;
        const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        const RECT area = ClientArea(w);
        SetPushed(w, false);
        if (GetCapture() == h)
            ReleaseCapture();
        if (Find(h) && PtInRect(&area, pt))
            Click(w);
        return 0;
    }
    case WM_MOUSEMOVE:
        // While the mouse holds the button, it shows pushed in only with the pointer on it.
        if (d.tracking) {
            const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            const RECT area = ClientArea(w);
            SetPushed(w, PtInRect(&area, pt) != FALSE);
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (d.tracking && reinterpret_cast<HWND>(lp) != h) {
            d.tracking = false;
            SetPushed(w, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_SPACE && t != BS_GROUPBOX)
            SetPushed(w, true);
        return 0;
    case WM_KEYUP:
        if (wp == VK_SPACE && d.pushed) {
            SetPushed(w, false);
            Click(w);
        }
        return 0;
    case WM_SETFOCUS:
        d.focused = true;
        InvalidateRect(h, nullptr, FALSE);
        if (w->style & BS_NOTIFY)
            Notify(w, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        d.focused = false;
        if (d.tracking) {
            d.tracking = false;
            SetPushed(w, false);
            if (GetCapture() == h)
                ReleaseCapture();
        }
        InvalidateRect(h, nullptr, FALSE);
        if (Find(h) && (w->style & BS_NOTIFY))
            Notify(w, BN_KILLFOCUS);
        return 0;
    case BM_GETCHECK:
        return IsCheckType(t) ? d.check : 0;
    case BM_SETCHECK:
        SetCheck(w, static_cast<UINT>(wp));
        return 0;
    case BM_GETSTATE:
        return d.check | (d.pushed ? BST_PUSHED : 0) | (d.focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        SetPushed(w, wp != 0);
        return 0;
    case BM_SETSTYLE:
        w->style = (w->style & ~static_cast<DWORD>(BS_TYPEMASK)) | (wp & BS_TYPEMASK);
        if (LOWORD(lp))
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_SETTEXT:
        DefWindowProcA(h, msg, wp, lp);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case WM_PAINT:
        Paint(w, IsPushType(t) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC,
              [](Window* pw, HDC hdc, HBRUSH brush) {
                  paint::Button(pw, hdc, brush, Data<ButtonData>(pw));
              });
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

} // namespace sim::user
