// The standard controls: BUTTON, STATIC, EDIT, LISTBOX and COMBOBOX, with their state,
// text and notifications. Painting is the drawing module's: WM_PAINT here validates, and
// asks the parent for its WM_CTLCOLOR... brush, which the control keeps for the painter.
#include "sim/user/state.h"

#include "sim/kernel/charset.h"

#include <algorithm>
#include <cstring>

namespace sim::user {
namespace {

template <typename T>
T& Data(Window* w) {
    if (!w->control)
        w->control = std::make_unique<T>();
    return static_cast<T&>(*w->control);
}

void Paint(Window* w, UINT ctlColor) {
    PAINTSTRUCT ps;
    const HDC hdc = BeginPaint(w->hwnd, &ps);
    if (ctlColor)
        AskCtlColor(w, ctlColor, hdc);
    EndPaint(w->hwnd, &ps);
}

// Font and the messages every control answers alike; false when msg is not one.
bool Common(Window* w, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wp);
        if (LOWORD(lp))
            InvalidateRect(w->hwnd, nullptr, TRUE);
        result = 0;
        return true;
    case WM_GETFONT:
        result = reinterpret_cast<LRESULT>(w->font);
        return true;
    case WM_ENABLE:
        InvalidateRect(w->hwnd, nullptr, TRUE);
        result = 0;
        return true;
    default:
        return false;
    }
}

// ---- BUTTON ---------------------------------------------------------------------------------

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

// ---- STATIC ---------------------------------------------------------------------------------

struct StaticData : ControlData {
    HICON icon = nullptr;
};

bool HasText(DWORD style) {
    const DWORD t = style & SS_TYPEMASK;
    return t == SS_LEFT || t == SS_CENTER || t == SS_RIGHT || t == SS_SIMPLE ||
           t == SS_LEFTNOWORDWRAP;
}

// An icon static's text names its icon: a resource name, or 0xFF and the id's two bytes.
HICON IconFromName(Window* w, LPCSTR name) {
    if (!name || !*name)
        return nullptr;
    if (static_cast<BYTE>(name[0]) == 0xFF) {
        const WORD id =
            static_cast<WORD>(static_cast<BYTE>(name[1]) | (static_cast<BYTE>(name[2]) << 8));
        return LoadIconA(w->instance, MAKEINTRESOURCEA(id));
    }
    return LoadIconA(w->instance, name);
}

HICON SetIcon(Window* w, HICON icon) {
    auto& d = Data<StaticData>(w);
    const HICON old = d.icon;
    d.icon = icon;
    if (icon && !(w->style & (SS_CENTERIMAGE | SS_REALSIZEIMAGE)))
        SetWindowPos(w->hwnd, nullptr, 0, 0, GetSystemMetrics(SM_CXICON),
                     GetSystemMetrics(SM_CYICON), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(w->hwnd, nullptr, TRUE);
    return old;
}

// ---- EDIT -----------------------------------------------------------------------------------

// NT's default limit is 30,000 characters (the documentation says 32,767).
constexpr std::size_t kEditDefaultLimit = 30000;
constexpr std::size_t kEditMaxLimit = 0x7FFFFFFE;

struct EditData : ControlData {
    std::size_t selStart = 0, selEnd = 0; // selEnd is the caret
    std::size_t limit = kEditDefaultLimit;
    bool modified = false;
};

void EditChanged(Window* w) {
    const HWND h = w->hwnd;
    InvalidateRect(h, nullptr, TRUE);
    Notify(w, EN_UPDATE);
    if (Window* again = Find(h))
        Notify(again, EN_CHANGE);
}

// Replaces the selection with text, cut to the limit (EN_MAXTEXT when it had to be).
void EditReplace(Window* w, std::string text, bool user) {
    auto& d = Data<EditData>(w);
    const std::size_t a = std::min(d.selStart, d.selEnd), b = std::max(d.selStart, d.selEnd);
    const std::size_t room =
        d.limit > w->text.size() - (b - a) ? d.limit - (w->text.size() - (b - a)) : 0;
    bool cut = false;
    if (text.size() > room) {
        text.resize(room);
        cut = true;
    }
    if (cut && text.empty() && user) {
        Notify(w, EN_MAXTEXT);
        return;
    }
    if (w->style & ES_UPPERCASE)
        text = charset::ToUpper(text);
    if (w->style & ES_LOWERCASE)
        text = charset::ToLower(text);
    w->text.replace(a, b - a, text);
    d.selStart = d.selEnd = a + text.size();
    d.modified = true;
    const HWND h = w->hwnd;
    EditChanged(w);
    if (cut && Find(h))
        Notify(w, EN_MAXTEXT);
}

// ---- LISTBOX and COMBOBOX's list --------------------------------------------------------------

struct Item {
    std::string text;
    LPARAM data = 0;
};

struct ListData : ControlData {
    std::vector<Item> items;
    int cur = -1;
    int top = 0;
    int itemHeight = 13; // 8-point "MS Sans Serif"
    // Combo boxes only.
    bool dropped = false;
    int droppedHeight = 0;
    std::size_t limit = kEditDefaultLimit;
};

int Insert(ListData& d, int at, std::string text, bool sorted) {
    if (sorted) {
        at = 0;
        while (at < static_cast<int>(d.items.size()) &&
               charset::CompareNoCase(d.items[static_cast<std::size_t>(at)].text, text) <= 0)
            ++at;
    } else if (at == -1) {
        at = static_cast<int>(d.items.size());
    } else if (at < 0 || at > static_cast<int>(d.items.size())) {
        return LB_ERR;
    }
    d.items.insert(d.items.begin() + at, Item{std::move(text), 0});
    if (d.cur >= at)
        ++d.cur;
    return at;
}

int Delete(ListData& d, int at) {
    if (at < 0 || at >= static_cast<int>(d.items.size()))
        return LB_ERR;
    d.items.erase(d.items.begin() + at);
    if (d.cur == at)
        d.cur = -1;
    else if (d.cur > at)
        --d.cur;
    return static_cast<int>(d.items.size());
}

// Searches after `start` (-1: from the first item), wrapping; prefix or whole text,
// ignoring case.
int FindItem(const ListData& d, int start, LPCSTR text, bool exact) {
    const int n = static_cast<int>(d.items.size());
    if (!text || n == 0)
        return LB_ERR;
    const std::string_view key(text);
    if (start < -1 || start >= n)
        start = -1;
    for (int k = 1; k <= n; ++k) {
        const int i = (start + k) % n;
        const std::string& t = d.items[static_cast<std::size_t>(i)].text;
        if (exact ? charset::EqualNoCase(t, key)
                  : t.size() >= key.size() &&
                        charset::EqualNoCase(std::string_view(t).substr(0, key.size()), key))
            return i;
    }
    return LB_ERR;
}

LRESULT CopyItemText(const ListData& d, WPARAM index, LPARAM buffer) {
    if (index >= d.items.size())
        return LB_ERR;
    const std::string& t = d.items[index].text;
    if (buffer) {
        std::memcpy(reinterpret_cast<char*>(buffer), t.c_str(), t.size() + 1);
    }
    return static_cast<LRESULT>(t.size());
}

} // namespace

HBRUSH AskCtlColor(Window* control, UINT msg, HDC hdc) {
    Window* parent = control->IsChild() ? control->parent : nullptr;
    HBRUSH brush = nullptr;
    if (parent)
        brush = reinterpret_cast<HBRUSH>(Send(parent, msg, reinterpret_cast<WPARAM>(hdc),
                                              reinterpret_cast<LPARAM>(control->hwnd)));
    if (!brush)
        brush = reinterpret_cast<HBRUSH>(DefWindowProcA(control->hwnd, msg,
                                                        reinterpret_cast<WPARAM>(hdc),
                                                        reinterpret_cast<LPARAM>(control->hwnd)));
    if (Window* again = Find(control->hwnd))
        again->ctlColorBrush = brush;
    return brush;
}

void Notify(Window* control, UINT code) {
    if (!control->IsChild() || !control->parent)
        return;
    Send(control->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(control->id), code),
         reinterpret_cast<LPARAM>(control->hwnd));
}

LRESULT CALLBACK DialogClassProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    return DefDlgProcA(h, m, wp, lp);
}

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = Find(h);
    if (!w)
        return 0;
    LRESULT r;
    if (Common(w, msg, wp, lp, r))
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
        Paint(w, IsPushType(t) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = Find(h);
    if (!w)
        return 0;
    LRESULT r;
    if (Common(w, msg, wp, lp, r))
        return r;
    const DWORD type = w->style & SS_TYPEMASK;
    switch (msg) {
    case WM_NCCREATE:
        if (type == SS_ICON) {
            const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
            Data<StaticData>(w).icon = IconFromName(w, cs ? cs->lpszName : nullptr);
            return TRUE;
        }
        return DefWindowProcA(h, msg, wp, lp);
    case WM_CREATE:
        if (type == SS_ICON && Data<StaticData>(w).icon)
            SetIcon(w, Data<StaticData>(w).icon);
        return 0;
    case WM_NCHITTEST:
        return (w->style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_LBUTTONDOWN:
        if (w->style & SS_NOTIFY)
            Notify(w, STN_CLICKED);
        return 0;
    case STM_SETICON:
        return reinterpret_cast<LRESULT>(SetIcon(w, reinterpret_cast<HICON>(wp)));
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(Data<StaticData>(w).icon);
    case STM_SETIMAGE:
        if (wp != 1 /* IMAGE_ICON */)
            return 0;
        return reinterpret_cast<LRESULT>(SetIcon(w, reinterpret_cast<HICON>(lp)));
    case STM_GETIMAGE:
        return wp == 1 ? reinterpret_cast<LRESULT>(Data<StaticData>(w).icon) : 0;
    case WM_SETTEXT:
        if (type == SS_ICON) {
            SetIcon(w, IconFromName(w, reinterpret_cast<LPCSTR>(lp)));
            return TRUE;
        }
        DefWindowProcA(h, msg, wp, lp);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case WM_PAINT:
        // Frames, rectangles and etched lines paint in system colours without asking.
        Paint(w, HasText(w->style) || type == SS_ICON ? WM_CTLCOLORSTATIC : 0);
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = Find(h);
    if (!w)
        return 0;
    LRESULT r;
    if (Common(w, msg, wp, lp, r))
        return r;
    auto& d = Data<EditData>(w);
    const bool multi = (w->style & ES_MULTILINE) != 0;
    const bool readOnly = (w->style & ES_READONLY) != 0;
    switch (msg) {
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        const MSG* m = reinterpret_cast<const MSG*>(lp);
        // Enter belongs to a multi-line edit only with ES_WANTRETURN; without it Enter
        // presses the dialog's default button.
        if (multi && m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN &&
            (w->style & ES_WANTRETURN))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETTEXT: {
        w->text = lp ? reinterpret_cast<LPCSTR>(lp) : "";
        d.selStart = d.selEnd = 0;
        d.modified = false;
        InvalidateRect(h, nullptr, TRUE);
        // A multi-line edit does not notify text set by WM_SETTEXT.
        if (!multi) {
            Notify(w, EN_UPDATE);
            if (Find(h))
                Notify(w, EN_CHANGE);
        }
        return TRUE;
    }
    case EM_GETSEL: {
        const DWORD a = static_cast<DWORD>(std::min(d.selStart, d.selEnd));
        const DWORD b = static_cast<DWORD>(std::max(d.selStart, d.selEnd));
        if (wp)
            *reinterpret_cast<DWORD*>(wp) = a;
        if (lp)
            *reinterpret_cast<DWORD*>(lp) = b;
        return MAKELONG(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
    }
    case EM_SETSEL: {
        const std::size_t len = w->text.size();
        const long start = static_cast<long>(static_cast<int>(wp));
        const long end = static_cast<long>(static_cast<int>(lp));
        if (start == -1) {
            // Only the caret stays, at the end of the old selection.
            d.selStart = d.selEnd;
        } else {
            d.selStart =
                start < 0 ? len : std::min<std::size_t>(static_cast<std::size_t>(start), len);
            d.selEnd = end < 0 ? len : std::min<std::size_t>(static_cast<std::size_t>(end), len);
        }
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case EM_LIMITTEXT:
        d.limit = wp ? static_cast<std::size_t>(wp) : kEditMaxLimit;
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(d.limit);
    case EM_SETREADONLY:
        if (wp)
            w->style |= ES_READONLY;
        else
            w->style &= ~static_cast<DWORD>(ES_READONLY);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case EM_REPLACESEL:
        // Works on a read-only edit too: only the user is kept out.
        EditReplace(w, lp ? reinterpret_cast<LPCSTR>(lp) : "", false);
        return 0;
    case EM_GETMODIFY:
        return d.modified;
    case EM_SETMODIFY:
        d.modified = wp != 0;
        return 0;
    case EM_GETLINECOUNT:
        return multi ? 1 + std::count(w->text.begin(), w->text.end(), '\n') : 1;
    case WM_CHAR: {
        const char c = static_cast<char>(wp);
        if (readOnly) {
            MessageBeep(0xFFFFFFFF);
            return 0;
        }
        if (c == '\b') {
            if (d.selStart == d.selEnd && d.selEnd > 0)
                d.selStart = d.selEnd - 1;
            if (d.selStart != d.selEnd)
                EditReplace(w, "", true);
            return 0;
        }
        if (c == '\r') {
            if (multi)
                EditReplace(w, "\r\n", true);
            return 0;
        }
        if (static_cast<BYTE>(c) < 0x20)
            return 0;
        if ((w->style & ES_NUMBER) && (c < '0' || c > '9')) {
            MessageBeep(0xFFFFFFFF);
            return 0;
        }
        EditReplace(w, std::string(1, c), true);
        return 0;
    }
    case WM_KEYDOWN: {
        const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        std::size_t caret = d.selEnd;
        switch (wp) {
        case VK_LEFT:
            caret = caret ? caret - 1 : 0;
            break;
        case VK_RIGHT:
            caret = std::min(caret + 1, w->text.size());
            break;
        case VK_HOME:
            caret = 0;
            break;
        case VK_END:
            caret = w->text.size();
            break;
        case VK_DELETE:
            if (readOnly)
                return 0;
            if (d.selStart == d.selEnd && d.selEnd < w->text.size())
                d.selEnd = d.selEnd + 1;
            if (d.selStart != d.selEnd)
                EditReplace(w, "", true);
            return 0;
        default:
            return 0;
        }
        d.selEnd = caret;
        if (!shift)
            d.selStart = caret;
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case WM_LBUTTONDOWN:
        SetFocus(h);
        return 0;
    case WM_SETFOCUS:
        InvalidateRect(h, nullptr, FALSE);
        Notify(w, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, FALSE);
        Notify(w, EN_KILLFOCUS);
        return 0;
    case WM_PAINT:
        // Read-only and disabled edits ask for the static colours, as on NT 4.0.
        Paint(w, readOnly || (w->style & WS_DISABLED) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

namespace {

// The selection that an arrow, Home or End key moves to in a list of `count` items
// whose selection is `cur` (-1 for none); kNotASelectionKey for any other key.
constexpr int kNotASelectionKey = -2;
int SelectionAfterKey(int cur, int count, WPARAM key) {
    switch (key) {
    case VK_UP:
        return cur <= 0 ? 0 : cur - 1;
    case VK_DOWN:
        return cur < 0 ? 0 : std::min(cur + 1, count - 1);
    case VK_HOME:
        return 0;
    case VK_END:
        return count - 1;
    default:
        return kNotASelectionKey;
    }
}

void ListSelect(Window* w, ListData& d, int index, bool notify) {
    if (index < 0 || index >= static_cast<int>(d.items.size()) || index == d.cur)
        return;
    d.cur = index;
    InvalidateRect(w->hwnd, nullptr, TRUE);
    if (notify)
        Notify(w, LBN_SELCHANGE);
}

} // namespace

LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = Find(h);
    if (!w)
        return 0;
    LRESULT r;
    if (Common(w, msg, wp, lp, r))
        return r;
    auto& d = Data<ListData>(w);
    const bool notify = (w->style & LBS_NOTIFY) != 0;
    const int count = static_cast<int>(d.items.size());
    auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < count; };
    switch (msg) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        const int at = msg == LB_ADDSTRING ? -1 : static_cast<int>(wp);
        const int i = Insert(d, at, lp ? reinterpret_cast<LPCSTR>(lp) : "",
                             msg == LB_ADDSTRING && (w->style & LBS_SORT));
        if (i != LB_ERR)
            InvalidateRect(h, nullptr, TRUE);
        return i;
    }
    case LB_DELETESTRING: {
        const int n = Delete(d, static_cast<int>(wp));
        if (n != LB_ERR)
            InvalidateRect(h, nullptr, TRUE);
        return n;
    }
    case LB_RESETCONTENT:
        d.items.clear();
        d.cur = -1;
        d.top = 0;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETCOUNT:
        return count;
    case LB_GETTEXT:
        return CopyItemText(d, wp, lp);
    case LB_GETTEXTLEN:
        return valid(wp) ? static_cast<LRESULT>(d.items[wp].text.size()) : LB_ERR;
    case LB_SETCURSEL:
        // -1 clears the selection and, as documented, still answers LB_ERR. The
        // program's own selection sends no LBN_SELCHANGE.
        if (static_cast<int>(wp) == -1) {
            d.cur = -1;
            InvalidateRect(h, nullptr, TRUE);
            return LB_ERR;
        }
        if (!valid(wp))
            return LB_ERR;
        d.cur = static_cast<int>(wp);
        InvalidateRect(h, nullptr, TRUE);
        return d.cur;
    case LB_GETCURSEL:
        return d.cur;
    case LB_GETSEL:
        return valid(wp) ? (static_cast<int>(wp) == d.cur ? 1 : 0) : LB_ERR;
    case LB_SETSEL:
        // Only boxes with multiple selection take LB_SETSEL.
        return LB_ERR;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return FindItem(d, static_cast<int>(wp), reinterpret_cast<LPCSTR>(lp),
                        msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        const int i = FindItem(d, static_cast<int>(wp), reinterpret_cast<LPCSTR>(lp), false);
        if (i != LB_ERR) {
            d.cur = i;
            InvalidateRect(h, nullptr, TRUE);
        }
        return i;
    }
    case LB_SETITEMDATA:
        if (!valid(wp))
            return LB_ERR;
        d.items[wp].data = lp;
        return TRUE;
    case LB_GETITEMDATA:
        return valid(wp) ? d.items[wp].data : LB_ERR;
    case LB_GETTOPINDEX:
        return d.top;
    case LB_SETTOPINDEX:
        if (!valid(wp))
            return LB_ERR;
        d.top = static_cast<int>(wp);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETITEMHEIGHT:
        return d.itemHeight;
    case LB_SETITEMHEIGHT:
        d.itemHeight = LOWORD(lp);
        return 0;
    case LB_GETITEMRECT: {
        if (!valid(wp) || !lp)
            return LB_ERR;
        const RECT area = ClientArea(w);
        const int y = (static_cast<int>(wp) - d.top) * d.itemHeight;
        *reinterpret_cast<RECT*>(lp) = {0, y, area.right, y + d.itemHeight};
        return 1;
    }
    case LB_DIR:
        // Not offered here: no program of ours lists folders through the list box.
        ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return LB_ERR;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(h);
        if (!Find(h))
            return 0;
        const int i = d.top + GET_Y_LPARAM(lp) / std::max(1, d.itemHeight);
        if (i >= 0 && i < count) {
            ListSelect(w, d, i, notify);
            if (msg == WM_LBUTTONDBLCLK && notify && Find(h))
                Notify(w, LBN_DBLCLK);
        }
        return 0;
    }
    case WM_KEYDOWN: {
        const int i = SelectionAfterKey(d.cur, count, wp);
        if (i == kNotASelectionKey)
            return 0;
        ListSelect(w, d, i, notify);
        return 0;
    }
    case WM_CHAR: {
        const char key[2] = {static_cast<char>(wp), 0};
        const int i = FindItem(d, d.cur, key, false);
        if (i != LB_ERR)
            ListSelect(w, d, i, notify);
        return 0;
    }
    case WM_SETFOCUS:
        if (notify)
            Notify(w, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (notify)
            Notify(w, LBN_KILLFOCUS);
        return 0;
    case WM_PAINT:
        Paint(w, WM_CTLCOLORLISTBOX);
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

namespace {

// The closed height of a drop-down combo box with 8-point "MS Sans Serif" on NT 4.0.
constexpr int kComboClosedHeight = 21;

void ComboSelect(Window* w, ListData& d, int index, bool notify) {
    if (index < 0 || index >= static_cast<int>(d.items.size()))
        return;
    const bool changed = index != d.cur;
    d.cur = index;
    w->text = d.items[static_cast<std::size_t>(index)].text;
    InvalidateRect(w->hwnd, nullptr, TRUE);
    if (notify && changed)
        Notify(w, CBN_SELCHANGE);
}

void ComboDrop(Window* w, ListData& d, bool drop) {
    if ((w->style & 3) == CBS_SIMPLE || d.dropped == drop)
        return;
    d.dropped = drop;
    Notify(w, drop ? CBN_DROPDOWN : CBN_CLOSEUP);
}

} // namespace

// The list of a combo box lives in the combo box itself (NT makes a ComboLBox window for
// it, which this window system does not): its messages are answered here, and the
// dropped-down state is kept for the painter.
LRESULT CALLBACK ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = Find(h);
    if (!w)
        return 0;
    LRESULT r;
    if (Common(w, msg, wp, lp, r))
        return r;
    auto& d = Data<ListData>(w);
    const int count = static_cast<int>(d.items.size());
    const bool dropList = (w->style & 3) == CBS_DROPDOWNLIST;
    auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < count; };
    switch (msg) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
        if ((w->style & 3) != CBS_SIMPLE && cs) {
            d.droppedHeight = std::max(0, cs->cy - kComboClosedHeight);
            SetWindowPos(h, nullptr, 0, 0, cs->cx, kComboClosedHeight,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (dropList ? 0 : DLGC_HASSETSEL);
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        const int at = msg == CB_ADDSTRING ? -1 : static_cast<int>(wp);
        return Insert(d, at, lp ? reinterpret_cast<LPCSTR>(lp) : "",
                      msg == CB_ADDSTRING && (w->style & CBS_SORT));
    }
    case CB_DELETESTRING: {
        const int before = d.cur;
        const int n = Delete(d, static_cast<int>(wp));
        if (n != CB_ERR && before != -1 && d.cur == -1 && dropList)
            w->text.clear();
        return n;
    }
    case CB_RESETCONTENT:
        d.items.clear();
        d.cur = -1;
        if (dropList)
            w->text.clear();
        InvalidateRect(h, nullptr, TRUE);
        return CB_OKAY;
    case CB_GETCOUNT:
        return count;
    case CB_GETLBTEXT:
        return CopyItemText(d, wp, lp);
    case CB_GETLBTEXTLEN:
        return valid(wp) ? static_cast<LRESULT>(d.items[wp].text.size()) : CB_ERR;
    case CB_SETCURSEL:
        if (!valid(wp)) {
            d.cur = -1;
            if (dropList)
                w->text.clear();
            InvalidateRect(h, nullptr, TRUE);
            return CB_ERR;
        }
        ComboSelect(w, d, static_cast<int>(wp), false);
        return d.cur;
    case CB_GETCURSEL:
        return d.cur;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return FindItem(d, static_cast<int>(wp), reinterpret_cast<LPCSTR>(lp),
                        msg == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        const int i = FindItem(d, static_cast<int>(wp), reinterpret_cast<LPCSTR>(lp), false);
        if (i != CB_ERR)
            ComboSelect(w, d, i, false);
        return i;
    }
    case CB_SETITEMDATA:
        if (!valid(wp))
            return CB_ERR;
        d.items[wp].data = lp;
        return TRUE;
    case CB_GETITEMDATA:
        return valid(wp) ? d.items[wp].data : CB_ERR;
    case CB_SHOWDROPDOWN:
        ComboDrop(w, d, wp != 0);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return d.dropped;
    case CB_GETDROPPEDCONTROLRECT: {
        if (!lp)
            return CB_ERR;
        RECT rc = ScreenRect(w);
        rc.bottom += d.droppedHeight;
        *reinterpret_cast<RECT*>(lp) = rc;
        return TRUE;
    }
    case CB_LIMITTEXT:
        d.limit = wp ? static_cast<std::size_t>(wp) : kEditMaxLimit;
        return TRUE;
    case CB_GETITEMHEIGHT:
        return static_cast<int>(wp) == -1 ? kComboClosedHeight - 6 : d.itemHeight;
    case WM_KEYDOWN: {
        if (wp == VK_F4) {
            ComboDrop(w, d, !d.dropped);
            return 0;
        }
        if (wp == VK_RETURN || wp == VK_ESCAPE) {
            ComboDrop(w, d, false);
            return 0;
        }
        const int i = SelectionAfterKey(d.cur, count, wp);
        if (i == kNotASelectionKey)
            return 0;
        ComboSelect(w, d, i, true);
        return 0;
    }
    case WM_CHAR:
        if (dropList) {
            const char key[2] = {static_cast<char>(wp), 0};
            const int i = FindItem(d, d.cur, key, false);
            if (i != CB_ERR)
                ComboSelect(w, d, i, true);
            return 0;
        }
        if (static_cast<BYTE>(wp) >= 0x20 && w->text.size() < d.limit) {
            w->text += static_cast<char>(wp);
            Notify(w, CBN_EDITUPDATE);
            if (Find(h))
                Notify(w, CBN_EDITCHANGE);
        }
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(h);
        if (Find(h))
            ComboDrop(w, d, !d.dropped);
        return 0;
    case WM_SETFOCUS:
        Notify(w, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        ComboDrop(w, d, false);
        if (Find(h))
            Notify(w, CBN_KILLFOCUS);
        return 0;
    case WM_PAINT:
        Paint(w, (w->style & WS_DISABLED) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

} // namespace sim::user
