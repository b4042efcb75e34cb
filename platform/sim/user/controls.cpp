// What the standard controls share: the common messages, the painting helpers, the
// WM_CTLCOLOR... question to the parent, notifications, and the dialog class's procedure.
#include "sim/user/controls.h"

#include "sim/user/classic.h"

namespace sim::user {
namespace controls {

Window* Control(HWND h, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    result = 0;
    Window* w = Find(h);
    if (!w)
        return nullptr;
    switch (msg) {
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wp);
        if (LOWORD(lp))
            InvalidateRect(w->hwnd, nullptr, TRUE);
        return nullptr;
    case WM_GETFONT:
        result = reinterpret_cast<LRESULT>(w->font);
        return nullptr;
    case WM_ENABLE:
        InvalidateRect(w->hwnd, nullptr, TRUE);
        return nullptr;
    default:
        return w;
    }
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

} // namespace controls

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

} // namespace sim::user
