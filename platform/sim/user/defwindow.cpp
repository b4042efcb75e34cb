// DefWindowProcA: what every window does with the messages its procedure leaves to the
// system, as NT 4.0 does it.
#include "sim/user.h"
#include "sim/user/paint.h"
#include "sim/user/state.h"

#include "sim/gdi/device.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/machine.h"

#include <algorithm>
#include <cstring>

using namespace sim::user;

namespace {

// Supplies the default behaviour for messages a window procedure does not handle itself.
// DefWindowProcA looks up the window behind the handle and switches on the message, with helpers
// for the maximized size and for finding which part of the window a point lies on. Many cases lead
// to further messages: a press on a caption button becomes WM_SYSCOMMAND, its SC_CLOSE becomes
// WM_CLOSE, and that destroys the window. Those steps are sent back through the window, so a
// program can step in at each one.
void DefaultMinMax(Window* w, MINMAXINFO* mmi) {
    int x = 0, y = 0;
    const DWORD style = w->style;
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so a sizable window with a caption passes
    // this test. Only WS_DLGFRAME without WS_BORDER turns a thick-framed window over to the dialog
    // frame below.
    if ((style & WS_THICKFRAME) && (style & (WS_DLGFRAME | WS_BORDER)) != WS_DLGFRAME) {
        x = Metric(SM_CXFRAME);
        y = Metric(SM_CYFRAME);
    } else if ((w->exStyle & WS_EX_DLGMODALFRAME) || (style & WS_DLGFRAME)) {
        x = Metric(SM_CXDLGFRAME);
        y = Metric(SM_CYDLGFRAME);
    } else if ((style & WS_BORDER) || !(style & (WS_CHILD | WS_POPUP))) {
        x = Metric(SM_CXBORDER);
        y = Metric(SM_CYBORDER);
    }
    const RECT work = WorkArea();
    // A maximized window is larger than the work area by its frame on each side, so the frame
    // falls outside it. With a work area of 800 by 572 at (0,0) and a frame of 4, the size is 808
    // by 580 and the position (-4,-4).
    mmi->ptMaxSize = {work.right - work.left + 2 * x, work.bottom - work.top + 2 * y};
    mmi->ptMaxPosition = {work.left - x, work.top - y};
    mmi->ptMinTrackSize = {Metric(SM_CXMINTRACK), Metric(SM_CYMINTRACK)};
    mmi->ptMaxTrackSize = {Metric(SM_CXMAXTRACK), Metric(SM_CYMAXTRACK)};
}

// Reads the layout the non-client painter draws (nonclient.cpp).
LRESULT NcHitTest(Window* w, POINT pt) {
    const RECT wr = ScreenRect(w);
    if (!PtInRect(&wr, pt))
        return HTNOWHERE;
    const POINT o = ClientOrigin(w);
    RECT cr = ClientArea(w);
    // The point is in screen coordinates, so the client rectangle is moved there before the
    // comparison.
    OffsetRect(&cr, o.x, o.y);
    if (PtInRect(&cr, pt))
        return HTCLIENT;
    if (w->style & WS_MINIMIZE)
        return HTCAPTION;
    const NcLayout l = LayoutNonClient(w);
    // The layout is relative to the window's top left corner, unlike the screen rectangles used
    // above.
    const POINT at{pt.x - wr.left, pt.y - wr.top};
    if (PtInRect(&l.caption, at)) {
        if (PtInRect(&l.close, at))
            return HTCLOSE;
        if (PtInRect(&l.maximize, at))
            return HTMAXBUTTON;
        if (PtInRect(&l.minimize, at))
            return HTMINBUTTON;
        // Tested after the buttons, so in a very narrow caption a button wins over the system
        // menu.
        if ((w->style & WS_SYSMENU) && at.x < l.caption.left + Metric(SM_CXSIZE))
            return HTSYSMENU;
        return HTCAPTION;
    }
    if (w->style & WS_THICKFRAME) {
        const RECT f = l.border;
        // The right and bottom edges are exclusive. For a window from x 100 to 300 with insets of
        // 4, the left strip is 100 to 103 and the right one 296 to 299.
        const bool left = pt.x < wr.left + f.left, right = pt.x >= wr.right - f.right;
        const bool top = pt.y < wr.top + f.top, bottom = pt.y >= wr.bottom - f.bottom;
        if (top)
            return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (bottom)
            return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
    }
    return HTBORDER;
}

} // namespace

extern "C" {

// ---- DefWindowProcA -------------------------------------------------------------------------

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    State& s = S();
    Window* w = Find(hWnd);
    if (!w)
        return 0;
    switch (Msg) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The name may be a resource number in place of a pointer, so IS_INTRESOURCE has to be
        // asked before the first byte is read.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) &&
            static_cast<BYTE>(cs->lpszName[0]) != 0xFF)
            w->text = cs->lpszName;
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        // Both forms of the message hand in the window rectangle and take back the client
        // rectangle in the same place.
        RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                         : reinterpret_cast<RECT*>(lParam);
        if (w->style & WS_MINIMIZE) {
            r->right = r->left;
            r->bottom = r->top;
            return 0;
        }
        const RECT f = FrameInsets(w->style, w->exStyle);
        r->left += f.left;
        r->top += f.top;
        r->right -= f.right;
        r->bottom -= f.bottom;
        if (w->style & WS_VSCROLL)
            r->right -= Metric(SM_CXVSCROLL);
        if (w->style & WS_HSCROLL)
            r->bottom -= Metric(SM_CYHSCROLL);
        // Insets wider than the window would turn the rectangle inside out. From 0 to 5 with
        // insets of 4, left is 4 and right 1, so right becomes 4 and the width is zero.
        if (r->right < r->left)
            r->right = r->left;
        if (r->bottom < r->top)
            r->bottom = r->top;
        return 0;
    }
    case WM_GETMINMAXINFO:
        DefaultMinMax(w, reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_WINDOWPOSCHANGED: {
        const auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!(wp->flags & kNoClientMove))
            Send(w, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
        if (!(wp->flags & kNoClientSize)) {
            // Minimized is tested first because a window can carry both styles at once.
            const WPARAM how = (w->style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                               : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                          : SIZE_RESTORED;
            Send(w, WM_SIZE, how,
                 MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
        }
        return 0;
    }
    case WM_SETTEXT:
        // The caption shows the new text at once, as on NT.
        w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        // WS_CAPTION is two bits, so a plain & test would also accept a window that has only a
        // border.
        if ((w->style & WS_CAPTION) == WS_CAPTION)
            PaintCaption(w);
        return TRUE;
    case WM_GETTEXT: {
        // The zero size must be turned away before wParam - 1, which would wrap to a huge count.
        if (wParam == 0 || !lParam)
            return 0;
        // The terminator takes one place of the buffer: "Hello" into a size of 4 copies "Hel" and
        // returns 3.
        const std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), w->text.data(), n);
        reinterpret_cast<char*>(lParam)[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of the command itself, so they are masked off before
        // comparing.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            Send(w, WM_CLOSE, 0, 0);
            return 0;
        case SC_MINIMIZE:
            ShowWindow(hWnd, SW_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(hWnd, SW_MAXIMIZE);
            return 0;
        case SC_RESTORE:
            ShowWindow(hWnd, SW_RESTORE);
            return 0;
        default:
            return 0;
        }
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the top-level window, through WM_SYSCOMMAND.
        if (wParam == VK_F4 && (HIWORD(lParam) & 0x2000)) {
            // Bit 29 of lParam says Alt is down. The focus may be in a child, so the command goes
            // to the top-level window, and it is posted so that this key message finishes first.
            Window* top = TopLevel(w);
            PostMessageA(top->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE))
            SetFocus(hWnd);
        return 0;
    case WM_NCACTIVATE:
        // The caption is drawn again at once in its new colours.
        w->captionActive = wParam != FALSE;
        PaintCaption(w);
        return TRUE;
    case WM_NCPAINT:
        PaintNonClient(w);
        return 0;
    case WM_MOUSEACTIVATE:
        return 1; // MA_ACTIVATE
    case WM_NCHITTEST:
        // The coordinates are signed, since a window may reach left of or above the screen's
        // origin.
        return NcHitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCLOSE || wParam == HTSYSMENU || wParam == HTCAPTION ||
            wParam == HTMINBUTTON || wParam == HTMAXBUTTON)
            Activate(TopLevel(w), WA_CLICKACTIVE);
        if (wParam == HTCLOSE || wParam == HTMINBUTTON || wParam == HTMAXBUTTON) {
            // NT tracks the button until it is released: the command comes only when it is
            // released over the same button, and only from a button that is not greyed.
            // The release is this loop's, not the program's.
            const NcLayout l = LayoutNonClient(w);
            const bool enabled = wParam == HTCLOSE       ? !(w->cls->style & CS_NOCLOSE)
                                 : wParam == HTMINBUTTON ? l.hasMin
                                                         : l.hasMax;
            const WPARAM command = wParam == HTCLOSE          ? SC_CLOSE
                                   : wParam == HTMINBUTTON    ? SC_MINIMIZE
                                   : (w->style & WS_MAXIMIZE) ? SC_RESTORE
                                                              : SC_MAXIMIZE;
            for (auto it = s.input.begin(); it != s.input.end(); ++it) {
                if (it->kind != InputEvent::Kind::Mouse || it->button != WM_LBUTTONUP)
                    continue;
                const POINT up = it->pt;
                // The position is copied first because erasing invalidates the iterator, which is
                // also why the loop must end after this one release.
                s.input.erase(it);
                if (Find(hWnd) && enabled && NcHitTest(w, up) == static_cast<LRESULT>(wParam))
                    Send(w, WM_SYSCOMMAND, command, MAKELPARAM(up.x, up.y));
                break;
            }
        }
        return 0;
    // BeginPaint validates the update region; without the pair WM_PAINT would keep coming back.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        // The class brush, which may be a system colour as (HBRUSH)(COLOR_... + 1).
        HBRUSH brush = w->cls->background;
        if (!brush)
            return 0;
        // The added 1 keeps colour 0 apart from a null brush. COLOR_WINDOW, which is 5, is stored
        // as 6 and taken back to 5 here.
        const auto value = reinterpret_cast<std::uintptr_t>(brush);
        if (value >= 1 && value <= COLOR_INFOBK + 1)
            brush = GetSysColorBrush(static_cast<int>(value) - 1);
        const RECT area = ClientArea(w);
        FillRect(reinterpret_cast<HDC>(wParam), &area, brush);
        return 1;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR:
        // The brush; the control that asked sets the text and background colours on the
        // context (AskCtlColor in controls.cpp).
        return reinterpret_cast<LRESULT>(
            GetSysColorBrush((Msg == WM_CTLCOLOREDIT || Msg == WM_CTLCOLORLISTBOX) ? COLOR_WINDOW
                             : Msg == WM_CTLCOLORSCROLLBAR                         ? COLOR_SCROLLBAR
                                                           : COLOR_BTNFACE));
    // TRUE is consent: the session may end, or the icon may be opened. The 0 of the default case
    // would refuse.
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
        return TRUE;
    case WM_SHOWWINDOW:
    case WM_SETFONT:
    case WM_GETFONT:
    // An answer of 0 asks for no keys, so IsDialogMessageA keeps Tab, the arrows and mnemonic
    // letters for the dialog.
    case WM_GETDLGCODE:
    default:
        return 0;
    }
}

} // extern "C"
