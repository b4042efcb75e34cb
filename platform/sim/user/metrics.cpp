// System metrics and colours of an NT 4.0 screen, rectangles, MulDiv, and the frame
// arithmetic that AdjustWindowRectEx and the non-client area share.
#include "sim/gdi/device.h"
#include "sim/kernel/machine.h"
#include "sim/user/state.h"

#include <algorithm>
#include <cstdlib>

namespace sim::user {
namespace {

int DisplayValue(const char* key, int fallback) {
    Machine* m = CurrentMachineOrNull();
    if (!m)
        return fallback;
    const auto v = m->config().Get("display", key);
    if (!v || v->empty())
        return fallback;
    return std::atoi(v->c_str());
}

int ScreenWidth() {
    return DisplayValue("Width", 640);
}
int ScreenHeight() {
    return DisplayValue("Height", 480);
}

// The taskbar along the bottom of the screen: 28 pixels on NT 4.0 and Windows 95, none on
// NT 3.51, whose shell is Program Manager. [display] TaskbarHeight overrides it.
int TaskbarHeight() {
    Machine* m = CurrentMachineOrNull();
    const int fallback = (m && m->system().majorVersion >= 4) ? 28 : 0;
    return DisplayValue("TaskbarHeight", fallback);
}

} // namespace

// ---- Metrics --------------------------------------------------------------------------------

// NT 4.0 at 640 x 480 with small fonts (the values do not depend on the screen size except
// where the table computes them):
//
//   SM_CXBORDER, SM_CYBORDER        1   thin border
//   SM_CXDLGFRAME, SM_CYDLGFRAME    3   dialog frame (WS_DLGFRAME, WS_EX_DLGMODALFRAME)
//   SM_CXFRAME, SM_CYFRAME          4   sizing frame (WS_THICKFRAME)
//   SM_CXEDGE, SM_CYEDGE            2   3D edge (WS_EX_CLIENTEDGE)
//   SM_CYCAPTION                   19   caption bar 18 and the line below it
//   SM_CYSMCAPTION                 15   tool window caption
//   SM_CXSIZE, SM_CYSIZE           18   caption buttons' cell
//   SM_CYMENU                      19   menu bar
//   SM_CXVSCROLL, SM_CYHSCROLL     16   scroll bars
//   SM_CXICON, SM_CYICON           32   SM_CXSMICON 16
//   SM_CXMIN, SM_CYMIN        112, 27   SM_CXMINTRACK, SM_CYMINTRACK the same
//   SM_CXMINIMIZED            160, 24   a minimized window, parked off screen (SM_ARRANGE
//                                       ARW_HIDE, as with the NT 4.0 shell)
//   SM_CXMAXIMIZED     work area + 2 × SM_CXFRAME; SM_CXMAXTRACK screen + 12
//   SM_CXFULLSCREEN    the work area's width; SM_CYFULLSCREEN its height less SM_CYCAPTION
int Metric(int index) {
    const RECT work = WorkArea();
    const int workW = work.right - work.left, workH = work.bottom - work.top;
    switch (index) {
    case SM_CXSCREEN:
        return ScreenWidth();
    case SM_CYSCREEN:
        return ScreenHeight();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
        return 16;
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 16;
    case SM_CYCAPTION:
        return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU:
        return 19;
    case SM_CXFULLSCREEN:
        return workW;
    case SM_CYFULLSCREEN:
        return workH - 19;
    case SM_MOUSEPRESENT:
        return 1;
    case SM_CMOUSEBUTTONS:
        return 2;
    case SM_CXMIN:
    case SM_CXMINTRACK:
        return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK:
        return 27;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 18;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE:
        return 18;
    case SM_CYSMCAPTION:
        return 15;
    case SM_CXSMSIZE:
        return 12;
    case SM_CYSMSIZE:
        return 14;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
        return 75;
    case SM_CXMINSPACING:
        return 160;
    case SM_CYMINSPACING:
        return 24;
    case SM_CXMINIMIZED:
        return 160;
    case SM_CYMINIMIZED:
        return 24;
    case SM_ARRANGE:
        return 8; // ARW_HIDE
    case SM_CXMAXTRACK:
        return ScreenWidth() + 12;
    case SM_CYMAXTRACK:
        return ScreenHeight() + 12;
    case SM_CXMAXIMIZED:
        return workW + 8;
    case SM_CYMAXIMIZED:
        return workH + 8;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 13;
    case SM_NETWORK:
        return 3;
    default:
        return 0; // SM_DEBUG, SM_SWAPBUTTON, SM_DBCSENABLED, SM_SECURE ... are 0
    }
}

RECT WorkArea() {
    return {0, 0, ScreenWidth(), std::max(0, ScreenHeight() - TaskbarHeight())};
}

// The frame around a client area, as NT 4.0 draws it: a sizing frame, else a dialog
// frame (WS_DLGFRAME without a sizing frame, or WS_EX_DLGMODALFRAME), else a thin border
// (WS_BORDER, and every overlapped window); then the caption when both caption bits are
// set, and the client edges of the extended styles.
RECT FrameInsets(DWORD style, DWORD exStyle) {
    RECT f{};
    auto inflate = [&f](int x, int y) {
        f.left += x;
        f.right += x;
        f.top += y;
        f.bottom += y;
    };
    const bool thick =
        (style & WS_THICKFRAME) && (style & (WS_DLGFRAME | WS_BORDER)) != WS_DLGFRAME;
    const bool dlg =
        (exStyle & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_THICKFRAME));
    const bool thin = (style & WS_BORDER) || !(style & (WS_CHILD | WS_POPUP));
    if (thick)
        inflate(Metric(SM_CXFRAME), Metric(SM_CYFRAME));
    else if (dlg)
        inflate(Metric(SM_CXDLGFRAME), Metric(SM_CYDLGFRAME));
    else if (thin)
        inflate(Metric(SM_CXBORDER), Metric(SM_CYBORDER));
    if ((style & WS_CAPTION) == WS_CAPTION)
        f.top += (exStyle & WS_EX_TOOLWINDOW) ? Metric(SM_CYSMCAPTION) : Metric(SM_CYCAPTION);
    if (exStyle & WS_EX_CLIENTEDGE)
        inflate(Metric(SM_CXEDGE), Metric(SM_CYEDGE));
    if (exStyle & WS_EX_STATICEDGE)
        inflate(Metric(SM_CXBORDER), Metric(SM_CYBORDER));
    return f;
}

} // namespace sim::user

using namespace sim::user;

extern "C" {

int WINAPI GetSystemMetrics(int nIndex) {
    return Metric(nIndex);
}

// The colours of the classic scheme and their brushes are the drawing module's.
DWORD WINAPI GetSysColor(int nIndex) {
    return sim::gdi::SysColor(nIndex);
}

HBRUSH WINAPI GetSysColorBrush(int nIndex) {
    return sim::gdi::SysColorBrush(nIndex);
}

BOOL WINAPI SystemParametersInfoA(UINT uiAction, UINT, PVOID pvParam, UINT) {
    if (uiAction != SPI_GETWORKAREA) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!pvParam) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *static_cast<RECT*>(pvParam) = WorkArea();
    return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
    if (!lpRect) {
        ::SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    const RECT f = FrameInsets(dwStyle, dwExStyle);
    lpRect->left -= f.left;
    lpRect->top -= f.top;
    lpRect->right += f.right;
    lpRect->bottom += f.bottom;
    if (bMenu)
        lpRect->top -= Metric(SM_CYMENU);
    return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) {
    return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0);
}

LONG WINAPI GetDialogBaseUnits(void) {
    // The system font of an NT 4.0 screen with small fonts: 8 x 16.
    return MAKELONG(8, 16);
}

// ---- Rectangles -----------------------------------------------------------------------------

BOOL WINAPI PtInRect(const RECT* lprc, POINT pt) {
    if (!lprc)
        return FALSE;
    return pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom;
}

BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
    if (!lprc)
        return FALSE;
    *lprc = {xLeft, yTop, xRight, yBottom};
    return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT lprc) {
    return SetRect(lprc, 0, 0, 0, 0);
}

BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy) {
    if (!lprc)
        return FALSE;
    lprc->left += dx;
    lprc->right += dx;
    lprc->top += dy;
    lprc->bottom += dy;
    return TRUE;
}

BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy) {
    if (!lprc)
        return FALSE;
    lprc->left -= dx;
    lprc->right += dx;
    lprc->top -= dy;
    lprc->bottom += dy;
    return TRUE;
}

BOOL WINAPI IsRectEmpty(const RECT* lprc) {
    return !lprc || lprc->right <= lprc->left || lprc->bottom <= lprc->top;
}

// An empty result is (0, 0, 0, 0), whatever the sources were.
BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* a, const RECT* b) {
    if (!lprcDst || !a || !b)
        return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *lprcDst = RECT{};
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}

// An empty source does not count; two empty sources give (0, 0, 0, 0) and FALSE.
BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT* a, const RECT* b) {
    if (!lprcDst || !a || !b)
        return FALSE;
    const bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        *lprcDst = RECT{};
        return FALSE;
    }
    if (ea) {
        *lprcDst = *b;
        return TRUE;
    }
    if (eb) {
        *lprcDst = *a;
        return TRUE;
    }
    *lprcDst = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

// The first rectangle unless the second covers it fully on one axis and overlaps it on
// the other, in which case that side is cut away.
BOOL WINAPI SubtractRect(LPRECT lprcDst, const RECT* a, const RECT* b) {
    if (!lprcDst || !a || !b)
        return FALSE;
    if (IsRectEmpty(a)) {
        *lprcDst = RECT{};
        return FALSE;
    }
    RECT r = *a, i;
    if (IntersectRect(&i, a, b)) {
        if (i.left == r.left && i.right == r.right) {
            if (i.top == r.top)
                r.top = i.bottom;
            else if (i.bottom == r.bottom)
                r.bottom = i.top;
        } else if (i.top == r.top && i.bottom == r.bottom) {
            if (i.left == r.left)
                r.left = i.right;
            else if (i.right == r.right)
                r.right = i.left;
        }
    }
    if (IsRectEmpty(&r)) {
        *lprcDst = RECT{};
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}

BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
    if (!a || !b)
        return FALSE;
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc) {
    if (!lprcDst || !lprcSrc)
        return FALSE;
    *lprcDst = *lprcSrc;
    return TRUE;
}

// nNumber * nNumerator / nDenominator in 64 bits, rounded half away from zero; -1 when
// the denominator is 0 or the result does not fit in an int.
int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
    if (nDenominator == 0)
        return -1;
    long long p = static_cast<long long>(nNumber) * nNumerator;
    long long d = nDenominator;
    if (d < 0) {
        p = -p;
        d = -d;
    }
    const long long q = p >= 0 ? (p + d / 2) / d : -((-p + d / 2) / d);
    if (q > 0x7fffffffLL || q < -0x7fffffffLL - 1)
        return -1;
    return static_cast<int>(q);
}

} // extern "C"
