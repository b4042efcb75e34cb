/*
 * Drains the calling thread's message queue without blocking, and positions a window from
 * fractions of a reference rectangle; the two functions share no state.
 */
#include "ui/pump.h"

void PumpMessages() {
    MSG msg;
    while (::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

void PlaceWindow(CWnd* pWnd, int nXNum, int nXDen, int nYNum, int nYDen, CWnd* pRefWnd) {
    RECT rectRef = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (pRefWnd != NULL)
        pRefWnd->GetWindowRect(&rectRef);
    RECT rect;
    pWnd->GetWindowRect(&rect);
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    const int W = rectRef.right - rectRef.left;
    const int H = rectRef.bottom - rectRef.top;

    // Half of an 800 wide reference for a 200 wide window gives 1 * 800 / 2 - 100 = 300.
    int x = nXDen != 0 ? nXNum * W / nXDen - w / 2 : 0;
    if (x > W - w)
        x = W - w;
    // Clamped last, so a window wider than the reference starts at 0.
    if (x < 0)
        x = 0;
    int y = nYDen != 0 ? nYNum * H / nYDen - h / 2 : 0;
    if (y > H - h)
        y = H - h;
    if (y < 0)
        y = 0;
    pWnd->MoveWindow(x, y, w, h, FALSE);
}
