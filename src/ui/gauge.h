// gauge.h : CGauge, the progress gauge: a bar filled in the highlight colour as far as
// the position has come through the range, with the percentage centred on it.
//
//     CGauge gauge(0, 99, 0);
//     gauge.CreateInPlace(WS_CHILD | WS_VISIBLE | WS_BORDER, rect, pPage, IDC_GAUGE);
//     gauge.m_nMin = 1;
//     gauge.m_nMax = dwTotal;
//     gauge.SetPos(dwDone, TRUE);
//
// The text over the finished part is in the window colour, over the rest in the highlight
// colour, so that where the split crosses the text each half of a letter takes the colour
// of its side.
#pragma once

#include "afx/afxwin.h"

class CGauge : public CWnd {
public:
    CGauge(DWORD nMin, DWORD nMax, DWORD nPos);

    DWORD m_nMin; // set directly by the owner
    DWORD m_nMax;
    DWORD m_nPos; // kept within m_nMin .. m_nMax by SetPos

    // Makes the gauge window (the default window class, text "Gauge"). When pParentWnd
    // has a child with id nID, that placeholder is destroyed and its place, in the
    // parent's client coordinates, replaces rect.
    BOOL CreateInPlace(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Limits nPos to the range (at most m_nMax, then at least m_nMin) and repaints, at
    // once when bUpdateNow.
    void SetPos(DWORD nPos, BOOL bUpdateNow);

protected:
    afx_msg void OnPaint();

    DECLARE_MESSAGE_MAP()
};

// Draws the percentage of nPos between nMin and nMax into lpRect as a bar, the text
// centred: crFirst on crSecond over the finished part, crSecond on crFirst over the rest
// (left to right, or top to bottom when bVertical). Nothing is drawn when nMin equals nMax. Values
// above 1,000,000 make all three be divided by 1000 first.
void DrawPercentBar(CDC* pDC, LPCRECT lpRect, COLORREF crFirst, COLORREF crSecond, BOOL bVertical,
                    DWORD nMin, DWORD nMax, DWORD nPos);
