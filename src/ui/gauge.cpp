/*
 * Shows progress as a two-coloured bar with a percentage. The owner sets the range in the public
 * members and calls SetPos, which clamps and stores the position and invalidates the window;
 * OnPaint then passes range and position to DrawPercentBar. That function keeps no state of its
 * own and can draw into other contexts too.
 */
#include "ui/gauge.h"

#include "afx/dc.h"

BEGIN_MESSAGE_MAP(CGauge, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CGauge::CGauge(DWORD nMin, DWORD nMax, DWORD nPos) : m_nMin(nMin), m_nMax(nMax), m_nPos(nPos) {}

BOOL CGauge::CreateInPlace(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    RECT rectPlace = rect;
    if (pParentWnd != NULL) {
        HWND hPlaceholder = ::GetDlgItem(pParentWnd->m_hWnd, static_cast<int>(nID));
        // The placeholder's client area is measured and mapped to the parent before the control is
        // destroyed, which also frees nID for the gauge.
        if (hPlaceholder != NULL) {
            ::GetClientRect(hPlaceholder, &rectPlace);
            ::MapWindowPoints(hPlaceholder, pParentWnd->m_hWnd,
                              reinterpret_cast<LPPOINT>(&rectPlace), 2);
            ::DestroyWindow(hPlaceholder);
        }
    }
    return Create(NULL, "Gauge", dwStyle, rectPlace, pParentWnd, nID);
}

void CGauge::SetPos(DWORD nPos, BOOL bUpdateNow) {
    if (nPos > m_nMax)
        nPos = m_nMax;
    if (nPos < m_nMin)
        nPos = m_nMin;
    // Stored even without a window, so a position set before creation appears at the first paint.
    m_nPos = nPos;
    if (m_hWnd == NULL)
        return;
    // No background erase is needed, as the two opaque parts of the bar cover the client area;
    // this avoids flicker.
    Invalidate(FALSE);
    if (bUpdateNow)
        UpdateWindow();
}

void CGauge::OnPaint() {
    CPaintDC dc(this);
    RECT rect;
    GetClientRect(&rect);
    // The percentage is written in its dialog's font, as the texts around it are.
    HFONT hFont = NULL;
    if (HWND hParent = ::GetParent(m_hWnd))
        hFont = reinterpret_cast<HFONT>(::SendMessageA(hParent, WM_GETFONT, 0, 0));
    HGDIOBJ hOldFont = hFont != NULL ? ::SelectObject(dc.m_hDC, hFont) : NULL;
    DrawPercentBar(&dc, &rect, ::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_HIGHLIGHT), FALSE,
                   m_nMin, m_nMax, m_nPos);
    if (hOldFont != NULL)
        ::SelectObject(dc.m_hDC, hOldFont);
}

void DrawPercentBar(CDC* pDC, LPCRECT lpRect, COLORREF crFirst, COLORREF crSecond, BOOL bVertical,
                    DWORD nMin, DWORD nMax, DWORD nPos) {
    if (nMin == nMax)
        return;
    // Keeps the multiplication by 100 below within 32 bits, which it would leave above 42,949,672.
    // For 1,250,000 in 0 to 5,000,000 the values become 1250 and 5000, still 25 percent.
    if (nMin > 1000000 || nMax > 1000000 || nPos > 1000000) {
        nMin /= 1000;
        nMax /= 1000;
        nPos /= 1000;
        // Both ends can fall into the same thousand.
        if (nMin == nMax)
            return;
    }
    // The division rounds down: 2 of 3 gives 66.
    int nPercent = static_cast<int>((nPos - nMin) * 100 / (nMax - nMin));
    if (nPercent <= 0)
        nPercent = 0;
    // A position outside the range is no part of a gauge's drawing: the bar stops full.
    if (nPercent > 100)
        nPercent = 100;
    CString strText;
    strText.Format("%d%%", nPercent);

    const int nWidth = lpRect->right - lpRect->left;
    const int nHeight = lpRect->bottom - lpRect->top;
    const CSize size = pDC->GetTextExtent(strText);
    const UINT nOldAlign = pDC->SetTextAlign(TA_CENTER | TA_TOP);
    const COLORREF crOldText = pDC->SetTextColor(crFirst);
    const COLORREF crOldBack = pDC->SetBkColor(crSecond);

    // The rest begins exactly where the finished part ends, so the two neither overlap nor leave a
    // gap: at 33 percent, a width of 150 splits into 49 and 101.
    RECT rectDone = *lpRect;
    RECT rectRest = *lpRect;
    if (bVertical) {
        rectDone.bottom = lpRect->top + nHeight * nPercent / 100;
        rectRest.top = rectDone.bottom;
    } else {
        rectDone.right = lpRect->left + nWidth * nPercent / 100;
        rectRest.left = rectDone.right;
    }
    const int x = lpRect->left + nWidth / 2;
    const int y = lpRect->top + (nHeight - size.cy) / 2;
    // ETO_OPAQUE fills the rectangle with the background colour, so this call draws bar and text
    // together. Both calls use the same x and y, and clipping makes the two halves of the text
    // meet at the split.
    pDC->ExtTextOut(x, y, ETO_CLIPPED | ETO_OPAQUE, &rectDone, strText, NULL);

    pDC->SetTextColor(crSecond);
    pDC->SetBkColor(crFirst);
    pDC->ExtTextOut(x, y, ETO_CLIPPED | ETO_OPAQUE, &rectRest, strText, NULL);

    pDC->SetTextColor(crOldText);
    pDC->SetBkColor(crOldBack);
    pDC->SetTextAlign(nOldAlign);
}
