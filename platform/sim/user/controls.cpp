// The standard controls: BUTTON, STATIC, EDIT, LISTBOX and COMBOBOX, with their state,
// text and notifications, painted in the classic NT 4.0 look (classic.h) with the brush
// and colours their parent answers to WM_CTLCOLOR...
#include "sim/user/state.h"

#include "sim/kernel/charset.h"
#include "sim/user/classic.h"
#include "sim/user/images.h"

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
    HBITMAP bitmap = nullptr; // SS_BITMAP
};

bool HasText(DWORD style) {
    const DWORD t = style & SS_TYPEMASK;
    return t == SS_LEFT || t == SS_CENTER || t == SS_RIGHT || t == SS_SIMPLE ||
           t == SS_LEFTNOWORDWRAP;
}

// An icon or bitmap static's text names its picture: a resource name, or 0xFF and the
// id's two bytes. The window name a window is created with holds those three bytes when it
// starts with 0xFF (the dialog manager passes an ordinal title so, and NT reads it so);
// a text set later is read only as far as it goes, so a short "\xFF" is no ordinal and
// nothing past its end is read.
LPCSTR PictureName(LPCSTR name, bool creationName) {
    if (!name || !*name)
        return nullptr;
    if (static_cast<BYTE>(name[0]) != 0xFF)
        return name;
    if (!creationName && (name[1] == '\0' || name[2] == '\0'))
        return nullptr;
    return MAKEINTRESOURCEA(
        static_cast<WORD>(static_cast<BYTE>(name[1]) | (static_cast<BYTE>(name[2]) << 8)));
}

HICON IconFromName(Window* w, LPCSTR name, bool creationName) {
    const LPCSTR picture = PictureName(name, creationName);
    return picture ? LoadIconA(w->instance, picture) : nullptr;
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

HBITMAP BitmapFromName(Window* w, LPCSTR name, bool creationName) {
    const LPCSTR picture = PictureName(name, creationName);
    return picture ? LoadBitmapA(w->instance, picture) : nullptr;
}

// A bitmap static takes the bitmap's size, unless it centres the picture.
HBITMAP SetBitmap(Window* w, HBITMAP bitmap) {
    auto& d = Data<StaticData>(w);
    const HBITMAP old = d.bitmap;
    d.bitmap = bitmap;
    BITMAP bm{};
    if (bitmap && !(w->style & (SS_CENTERIMAGE | SS_REALSIZEIMAGE)) &&
        GetObjectA(bitmap, sizeof bm, &bm))
        SetWindowPos(w->hwnd, nullptr, 0, 0, bm.bmWidth, bm.bmHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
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
    int itemHeight = 13; // 8-point "MS Sans Serif"; WM_SETFONT makes it the font's height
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

// The character height of a font (the system font for nullptr).
int FontHeight(HFONT font) {
    const HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return 13;
    const HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA tm{};
    const int height = GetTextMetricsA(dc, &tm) && tm.tmHeight > 0 ? tm.tmHeight : 13;
    if (old)
        SelectObject(dc, old);
    DeleteDC(dc);
    return height;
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

// ---- Painting -------------------------------------------------------------------------------
//
// Each control paints its whole client area through BeginPaint in the classic look
// (classic.h), in the font it was given with WM_SETFONT and with the brush and colours
// its parent answered to WM_CTLCOLOR...

namespace paint {

// BeginPaint, the control's font, the parent's colours, `draw(w, hdc, brush)`, EndPaint.
// ctlColor 0 asks no one (the brush is then null).
template <typename F>
void Paint(Window* w, UINT ctlColor, F&& draw) {
    const HWND h = w->hwnd;
    PAINTSTRUCT ps;
    const HDC hdc = BeginPaint(h, &ps);
    if (!hdc)
        return;
    const int saved = SaveDC(hdc);
    if (w->font)
        SelectObject(hdc, w->font);
    const HBRUSH brush = ctlColor ? AskCtlColor(w, ctlColor, hdc) : nullptr;
    if (Window* again = Find(h))
        draw(again, hdc, brush);
    RestoreDC(hdc, saved);
    EndPaint(h, &ps);
}

void Fill(HDC hdc, const RECT& rc, HBRUSH brush, int fallback) {
    FillRect(hdc, &rc, brush ? brush : classic::SysBrush(fallback));
}

bool Enabled(const Window* w) {
    return (w->style & WS_DISABLED) == 0;
}

bool Focused(const Window* w) {
    return S().focus == w;
}

int LineHeight(HDC hdc) {
    TEXTMETRICA tm{};
    return GetTextMetricsA(hdc, &tm) && tm.tmHeight > 0 ? tm.tmHeight : 13;
}

int TextWidth(HDC hdc, const char* s, std::size_t n) {
    if (n == 0)
        return 0;
    SIZE size{};
    GetTextExtentPoint32A(hdc, s, static_cast<int>(n), &size);
    return size.cx;
}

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

void Static(Window* w, HDC hdc, HBRUSH brush, const StaticData& d) {
    const RECT area = ClientArea(w);
    const DWORD type = w->style & SS_TYPEMASK;
    switch (type) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_LEFTNOWORDWRAP:
    case SS_SIMPLE: {
        Fill(hdc, area, brush, COLOR_3DFACE);
        UINT format = DT_EXPANDTABS;
        if (type == SS_CENTER)
            format |= DT_CENTER | DT_WORDBREAK;
        else if (type == SS_RIGHT)
            format |= DT_RIGHT | DT_WORDBREAK;
        else if (type == SS_LEFT)
            format |= DT_WORDBREAK;
        else if (type == SS_SIMPLE)
            format |= DT_SINGLELINE;
        if (w->style & SS_NOPREFIX)
            format |= DT_NOPREFIX;
        if ((w->style & SS_CENTERIMAGE) && type != SS_SIMPLE)
            format = (format & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
        // A disabled simple static keeps its colour, as documented.
        const auto look = Enabled(w) || type == SS_SIMPLE ? classic::TextLook::Normal
                                                          : classic::TextLook::Disabled;
        RECT rc = area;
        classic::DrawLabel(hdc, w->text.c_str(), rc, format, look);
        return;
    }
    case SS_ICON: {
        Fill(hdc, area, brush, COLOR_3DFACE);
        if (!d.icon)
            return;
        int x = 0, y = 0;
        if (w->style & SS_CENTERIMAGE) {
            const IconImage* image = LookupIcon(d.icon);
            const int cx = image ? image->width : GetSystemMetrics(SM_CXICON);
            const int cy = image ? image->height : GetSystemMetrics(SM_CYICON);
            x = (area.right - cx) / 2;
            y = (area.bottom - cy) / 2;
        }
        DrawIconEx(hdc, x, y, d.icon, 0, 0, 0, nullptr, DI_NORMAL);
        return;
    }
    case SS_BITMAP: {
        Fill(hdc, area, brush, COLOR_3DFACE);
        BITMAP bm{};
        if (!d.bitmap || !GetObjectA(d.bitmap, sizeof bm, &bm))
            return;
        int x = 0, y = 0;
        if (w->style & SS_CENTERIMAGE) {
            x = (area.right - bm.bmWidth) / 2;
            y = (area.bottom - bm.bmHeight) / 2;
        }
        const HDC mem = CreateCompatibleDC(hdc);
        const HGDIOBJ old = SelectObject(mem, d.bitmap);
        BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        return;
    }
    // The rectangles and frames of Windows 4.0 programs are in the 3D colours.
    case SS_BLACKRECT:
        classic::FillSys(hdc, area, COLOR_3DDKSHADOW);
        return;
    case SS_GRAYRECT:
        classic::FillSys(hdc, area, COLOR_3DSHADOW);
        return;
    case SS_WHITERECT:
        classic::FillSys(hdc, area, COLOR_3DHILIGHT);
        return;
    case SS_BLACKFRAME:
        FrameRect(hdc, &area, classic::SysBrush(COLOR_3DDKSHADOW));
        return;
    case SS_GRAYFRAME:
        FrameRect(hdc, &area, classic::SysBrush(COLOR_3DSHADOW));
        return;
    case SS_WHITEFRAME:
        FrameRect(hdc, &area, classic::SysBrush(COLOR_3DHILIGHT));
        return;
    case SS_ETCHEDHORZ:
        classic::DrawEtchedLine(hdc, area, classic::Orientation::Horizontal);
        return;
    case SS_ETCHEDVERT:
        classic::DrawEtchedLine(hdc, area, classic::Orientation::Vertical);
        return;
    case SS_ETCHEDFRAME:
        classic::DrawBevel(hdc, area, classic::Bevel::Etched);
        return;
    default:
        // SS_OWNERDRAW, SS_USERITEM, SS_ENHMETAFILE: nothing of ours to draw.
        return;
    }
}

// A line of an edit or list: [start, start + length) of the text shown.
struct TextLine {
    std::size_t start = 0;
    std::size_t length = 0;
};

// Breaks text into the lines a multi-line edit shows: at line ends, and with `wrap` at
// the last space that lets a line fit `width` (inside a word only when no space does).
std::vector<TextLine> BreakLines(HDC hdc, const std::string& s, int width, bool wrap) {
    std::vector<TextLine> lines;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t nl = s.find('\n', pos);
        std::size_t end = nl == std::string::npos ? s.size() : nl;
        const std::size_t next = nl == std::string::npos ? s.size() : nl + 1;
        if (end > pos && s[end - 1] == '\r')
            --end;
        std::size_t a = pos;
        while (wrap && width > 0 && a < end) {
            // The longest run from a that fits (at least one character a line); widths
            // grow with the length, so a binary search finds it.
            std::size_t lo = a + 1, hi = end;
            while (lo < hi) {
                const std::size_t mid = lo + (hi - lo + 1) / 2;
                if (TextWidth(hdc, s.data() + a, mid - a) <= width)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            const std::size_t fit = lo;
            if (fit == end)
                break;
            // Break after the last space that fits (a space just past the end hangs over
            // it), or inside the word when there is none.
            std::size_t cut = s[fit] == ' ' ? fit + 1 : fit;
            for (std::size_t k = fit; k > a && cut == fit; --k)
                if (s[k - 1] == ' ') {
                    cut = k;
                    break;
                }
            lines.push_back({a, cut - a});
            a = cut;
        }
        lines.push_back({a, end - a});
        if (nl == std::string::npos)
            break;
        pos = next;
    }
    return lines;
}

// Draws [from, to) of a line at x in the DC's colours, or highlighted; returns the x after.
int DrawRun(HDC hdc, int x, int y, int height, const std::string& s, std::size_t from,
            std::size_t to, bool highlighted) {
    if (to <= from)
        return x;
    const int width = TextWidth(hdc, s.data() + from, to - from);
    if (!highlighted) {
        TextOutA(hdc, x, y, s.data() + from, static_cast<int>(to - from));
        return x + width;
    }
    const COLORREF text = SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    const COLORREF back = SetBkColor(hdc, GetSysColor(COLOR_HIGHLIGHT));
    const RECT cell{x, y, x + width, y + height};
    ExtTextOutA(hdc, x, y, ETO_OPAQUE, &cell, s.data() + from, static_cast<UINT>(to - from),
                nullptr);
    SetTextColor(hdc, text);
    SetBkColor(hdc, back);
    return x + width;
}

// The edit's text margins: one pixel left and right, as 8-point "MS Sans Serif" has them.
constexpr int kEditMargin = 1;

void Edit(Window* w, HDC hdc, HBRUSH brush, const EditData& d) {
    const RECT area = ClientArea(w);
    const bool multi = (w->style & ES_MULTILINE) != 0;
    Fill(hdc, area, brush, COLOR_WINDOW);
    const std::string shown =
        (w->style & ES_PASSWORD) && !multi ? std::string(w->text.size(), '*') : w->text;
    if (!Enabled(w))
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    const int height = LineHeight(hdc);
    const RECT format{area.left + kEditMargin, area.top, area.right - kEditMargin, area.bottom};
    const int width = format.right - format.left;
    // Multi-line edits without ES_AUTOHSCROLL wrap their words.
    const bool wrap = multi && !(w->style & ES_AUTOHSCROLL);
    const std::vector<TextLine> lines =
        multi ? BreakLines(hdc, shown, width, wrap) : std::vector<TextLine>{{0, shown.size()}};
    const std::size_t selA = std::min(d.selStart, d.selEnd), selB = std::max(d.selStart, d.selEnd);
    const bool showSel = selA != selB && (Focused(w) || (w->style & ES_NOHIDESEL));
    const std::size_t caret = std::min(d.selEnd, shown.size());

    // The line of the caret, and the first line shown: ES_AUTOVSCROLL keeps the caret's
    // line in view.
    std::size_t caretLine = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (caret >= lines[i].start)
            caretLine = i;
    const int visible = std::max(1, (format.bottom - format.top) / height);
    std::size_t first = 0;
    if (multi && (w->style & ES_AUTOVSCROLL) && caretLine >= static_cast<std::size_t>(visible))
        first = caretLine - static_cast<std::size_t>(visible) + 1;

    // A single line sits in the middle of the control; multi-line text starts at the top.
    int y =
        multi ? format.top : format.top + std::max(0, (format.bottom - format.top - height) / 2);
    // Alignment applies to multi-line edits only: NT 4.0's single-line edits are always
    // left-aligned, as its documentation says.
    const DWORD align = multi ? (w->style & (ES_CENTER | ES_RIGHT)) : ES_LEFT;
    for (std::size_t i = first; i < lines.size() && y < format.bottom; ++i, y += height) {
        const TextLine& line = lines[i];
        const std::size_t a = line.start, b = line.start + line.length;
        const int lineWidth = TextWidth(hdc, shown.data() + a, line.length);
        int x = format.left;
        if (align == ES_CENTER)
            x = format.left + (width - lineWidth) / 2;
        else if (align == ES_RIGHT)
            x = format.right - lineWidth;
        else if (!multi && (w->style & ES_AUTOHSCROLL)) {
            // Scrolled so that the caret stays inside the control.
            const int caretX = TextWidth(hdc, shown.data(), caret);
            if (caretX > width)
                x -= caretX - width;
        }
        if (!showSel || selB <= a || selA >= b) {
            DrawRun(hdc, x, y, height, shown, a, b, false);
            continue;
        }
        const std::size_t s0 = std::max(a, selA), s1 = std::min(b, selB);
        x = DrawRun(hdc, x, y, height, shown, a, s0, false);
        x = DrawRun(hdc, x, y, height, shown, s0, s1, true);
        DrawRun(hdc, x, y, height, shown, s1, b, false);
    }
}

// List items start two pixels in from the left.
constexpr int kItemIndent = 2;

void ListItems(Window* w, HDC hdc, const RECT& area, const ListData& d) {
    const int count = static_cast<int>(d.items.size());
    const int itemHeight = std::max(1, d.itemHeight);
    if (!Enabled(w))
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(hdc, TRANSPARENT);
    const COLORREF text = GetTextColor(hdc);
    for (int i = std::max(0, d.top), y = area.top; i < count && y < area.bottom;
         ++i, y += itemHeight) {
        const RECT item{area.left, y, area.right, y + itemHeight};
        const bool selected = i == d.cur;
        if (selected) {
            classic::FillSys(hdc, item, COLOR_HIGHLIGHT);
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        RECT label{item.left + kItemIndent, item.top, item.right, item.bottom};
        DrawTextA(hdc, d.items[static_cast<std::size_t>(i)].text.c_str(), -1, &label,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX |
                      ((w->style & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0));
        SetTextColor(hdc, text);
    }
    // The focus rectangle marks the caret item: the selection, or the first item.
    if (Focused(w) && count > 0) {
        const int caret = d.cur >= 0 ? d.cur : 0;
        const int y = area.top + (caret - d.top) * itemHeight;
        if (caret >= d.top && y < area.bottom)
            classic::DrawFocus(hdc, RECT{area.left, y, area.right, y + itemHeight});
    }
}

void ListBox(Window* w, HDC hdc, HBRUSH brush, const ListData& d) {
    const RECT area = ClientArea(w);
    Fill(hdc, area, brush, COLOR_WINDOW);
    ListItems(w, hdc, area, d);
}

// A combo box draws its own sunken field (NT's combo boxes have no client edge), its text
// and its drop button at the right; a focused drop-down list shows its text selected with
// a focus rectangle, a focused drop-down combo the selected text of its edit.
void ComboBox(Window* w, HDC hdc, HBRUSH brush, const ListData& d) {
    const RECT area = ClientArea(w);
    const DWORD kind = w->style & 3;
    RECT field = area;
    if (kind == CBS_SIMPLE)
        field.bottom = std::min(area.bottom, area.top + 21);
    const RECT inner = classic::DrawBevel(hdc, field, classic::Bevel::Sunken);
    Fill(hdc, inner, brush, COLOR_WINDOW);
    RECT textArea = inner;
    if (kind != CBS_SIMPLE) {
        const RECT button{std::max(inner.left, inner.right - GetSystemMetrics(SM_CXVSCROLL)),
                          inner.top, inner.right, inner.bottom};
        classic::DrawComboButton(hdc, button, d.dropped, !Enabled(w));
        textArea.right = button.left;
    }
    if (!Enabled(w))
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    const bool focused = Focused(w) && Enabled(w);
    RECT selection{textArea.left + 1, textArea.top + 1, textArea.right - 1, textArea.bottom - 1};
    RECT label{textArea.left + 3, textArea.top, textArea.right - 1, textArea.bottom};
    SetBkMode(hdc, TRANSPARENT);
    if (kind == CBS_DROPDOWNLIST) {
        if (focused) {
            classic::FillSys(hdc, selection, COLOR_HIGHLIGHT);
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        DrawTextA(hdc, w->text.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (focused)
            classic::DrawFocus(hdc, selection);
    } else {
        // The edit of a drop-down combo selects its whole text when it gets the focus.
        const int height = LineHeight(hdc);
        const int y = label.top + std::max(0, (label.bottom - label.top - height) / 2);
        SetBkMode(hdc, OPAQUE);
        IntersectClipRect(hdc, textArea.left, textArea.top, textArea.right, textArea.bottom);
        DrawRun(hdc, label.left - 1, y, height, w->text, 0, w->text.size(), focused);
    }
    if (kind == CBS_SIMPLE) {
        RECT list{area.left, field.bottom, area.right, area.bottom};
        if (list.bottom > list.top) {
            const RECT items = classic::DrawBevel(hdc, list, classic::Bevel::Sunken);
            Fill(hdc, items, brush, COLOR_WINDOW);
            ListItems(w, hdc, items, d);
        }
    }
}

} // namespace paint

} // namespace

namespace {

// The system colour of DefWindowProcA's brush for a WM_CTLCOLOR... message.
int DefaultCtlColour(UINT msg) {
    return msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW
           : msg == WM_CTLCOLORSCROLLBAR                       ? COLOR_SCROLLBAR
                                                               : COLOR_3DFACE;
}

} // namespace

// NT's DefWindowProcA answers WM_CTLCOLOR... with a system brush and sets the window text
// colour and that brush's colour as the background on the context. An answer that is
// that brush with the context's colours untouched is taken for DefWindowProcA's (it may
// have come through a dialog's DefDlgProcA), and gets those colours; a parent's own answer
// keeps the colours it set, or the context's defaults (black on white) if it set none.
HBRUSH AskCtlColor(Window* control, UINT msg, HDC hdc) {
    Window* parent = control->IsChild() ? control->parent : nullptr;
    const COLORREF textBefore = GetTextColor(hdc), backBefore = GetBkColor(hdc);
    HBRUSH brush = nullptr;
    if (parent)
        brush = reinterpret_cast<HBRUSH>(Send(parent, msg, reinterpret_cast<WPARAM>(hdc),
                                              reinterpret_cast<LPARAM>(control->hwnd)));
    if (!brush)
        brush = reinterpret_cast<HBRUSH>(DefWindowProcA(control->hwnd, msg,
                                                        reinterpret_cast<WPARAM>(hdc),
                                                        reinterpret_cast<LPARAM>(control->hwnd)));
    const int fallback = DefaultCtlColour(msg);
    if (brush == GetSysColorBrush(fallback) && GetTextColor(hdc) == textBefore &&
        GetBkColor(hdc) == backBefore) {
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(hdc, GetSysColor(fallback));
    }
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
        paint::Paint(w, IsPushType(t) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC,
                     [](Window* pw, HDC hdc, HBRUSH brush) {
                         paint::Button(pw, hdc, brush, Data<ButtonData>(pw));
                     });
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
    case WM_NCCREATE: {
        // NT's statics wear SS_SUNKEN as the static edge of the non-client area.
        if (w->style & SS_SUNKEN)
            w->exStyle |= WS_EX_STATICEDGE;
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
        if (type == SS_ICON) {
            Data<StaticData>(w).icon = IconFromName(w, cs ? cs->lpszName : nullptr, true);
            return TRUE;
        }
        if (type == SS_BITMAP) {
            Data<StaticData>(w).bitmap = BitmapFromName(w, cs ? cs->lpszName : nullptr, true);
            return TRUE;
        }
        return DefWindowProcA(h, msg, wp, lp);
    }
    case WM_CREATE:
        if (type == SS_ICON && Data<StaticData>(w).icon)
            SetIcon(w, Data<StaticData>(w).icon);
        if (type == SS_BITMAP && Data<StaticData>(w).bitmap)
            SetBitmap(w, Data<StaticData>(w).bitmap);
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
        if (wp == 0 /* IMAGE_BITMAP */)
            return reinterpret_cast<LRESULT>(SetBitmap(w, reinterpret_cast<HBITMAP>(lp)));
        if (wp != 1 /* IMAGE_ICON */)
            return 0;
        return reinterpret_cast<LRESULT>(SetIcon(w, reinterpret_cast<HICON>(lp)));
    case STM_GETIMAGE:
        if (wp == 0 /* IMAGE_BITMAP */)
            return reinterpret_cast<LRESULT>(Data<StaticData>(w).bitmap);
        return wp == 1 ? reinterpret_cast<LRESULT>(Data<StaticData>(w).icon) : 0;
    case WM_SETTEXT:
        if (type == SS_ICON) {
            SetIcon(w, IconFromName(w, reinterpret_cast<LPCSTR>(lp), false));
            return TRUE;
        }
        DefWindowProcA(h, msg, wp, lp);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case WM_PAINT:
        // Frames, rectangles and etched lines paint in system colours without asking.
        paint::Paint(
            w, HasText(w->style) || type == SS_ICON || type == SS_BITMAP ? WM_CTLCOLORSTATIC : 0,
            [](Window* pw, HDC hdc, HBRUSH brush) {
                paint::Static(pw, hdc, brush, Data<StaticData>(pw));
            });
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
        paint::Paint(w, readOnly || (w->style & WS_DISABLED) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                     [](Window* pw, HDC hdc, HBRUSH brush) {
                         paint::Edit(pw, hdc, brush, Data<EditData>(pw));
                     });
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
    // The items are as high as the font's characters, as NT sets them on a new font.
    if (msg == WM_SETFONT)
        Data<ListData>(w).itemHeight = FontHeight(reinterpret_cast<HFONT>(wp));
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
        InvalidateRect(h, nullptr, FALSE);
        if (notify)
            Notify(w, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, FALSE);
        if (notify)
            Notify(w, LBN_KILLFOCUS);
        return 0;
    case WM_PAINT:
        paint::Paint(w, WM_CTLCOLORLISTBOX, [](Window* pw, HDC hdc, HBRUSH brush) {
            paint::ListBox(pw, hdc, brush, Data<ListData>(pw));
        });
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
    InvalidateRect(w->hwnd, nullptr, FALSE);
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
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
    case WM_NCHITTEST: {
        // The scroll bars a combo box is given belong to its list, not to the field: the
        // combo box keeps the styles but has no scroll bars of its own.
        const DWORD bars = w->style & (WS_VSCROLL | WS_HSCROLL);
        w->style &= ~bars;
        const LRESULT result = DefWindowProcA(h, msg, wp, lp);
        if (Window* again = Find(h))
            again->style |= bars;
        return result;
    }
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
            InvalidateRect(h, nullptr, FALSE);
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
        InvalidateRect(h, nullptr, FALSE);
        Notify(w, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, FALSE);
        ComboDrop(w, d, false);
        if (Find(h))
            Notify(w, CBN_KILLFOCUS);
        return 0;
    case WM_PAINT:
        paint::Paint(w, (w->style & WS_DISABLED) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                     [](Window* pw, HDC hdc, HBRUSH brush) {
                         paint::ComboBox(pw, hdc, brush, Data<ListData>(pw));
                     });
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

} // namespace sim::user
