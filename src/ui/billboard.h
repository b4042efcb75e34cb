// billboard.h : the billboards, information windows that follow the copying: three of
// them, each for a third of the amount to install, shown one at a time.
//
//     SetBillboardRange(dwTotal);   // billboard 0 comes up
//     UpdateBillboard(dwDone);      // at each progress report: the billboard for dwDone
//     CloseBillboard();             // at the end of the step
//
// 0 is a dialog that tells where the saved DLL copies go (template 118), 1 the picture
// of bitmap 148 alone (template 120), 2 the registration-card reminder (template 117).
// A billboard is a modeless dialog over the main window, centred at half the screen's
// width and a third of its height; in a batch run it is shrunk to nothing. Its object
// deletes itself when its window is destroyed.
#pragma once

#include "afx/afxwin.h"
#include "afx/gdiobj.h"

class CBillboard : public CDialog {
public:
    explicit CBillboard(UINT nIDTemplate);

    UINT m_nIDTemplate;

    // Makes the modeless window of the template.
    virtual BOOL CreateBillboard();
    BOOL OnInitDialog() override;
    // The billboard shows no data.
    void DoDataExchange(CDataExchange* pDX) override;

protected:
    void PostNcDestroy() override;
};

// A bitmap that draws itself into a device context.
class CDrawBitmap : public CBitmap {
public:
    // BitBlt of the bitmap to pDC at x, y; cx or cy 0 means the bitmap's own width or
    // height. A palette, when given, is selected into both contexts and realized.
    virtual BOOL Draw(CDC* pDC, CPalette* pPalette, int x, int y, int cx, int cy, int xSrc,
                      int ySrc, DWORD dwRop);
};

// A billboard that is a picture: the window takes the bitmap's size and shows it as its
// background; static controls on it are transparent.
class CBitmapBillboard : public CBillboard {
public:
    CBitmapBillboard(UINT nIDTemplate, UINT nIDBitmap);

    UINT m_nIDBitmap;
    CDrawBitmap m_bitmap;
    CBrush m_brushNull;

    BOOL OnInitDialog() override;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()
};

// The number of billboards of the sequence.
#define BILLBOARD_COUNT 3

// Starts the sequence for an amount of dwTotal: billboard 0 comes up.
void SetBillboardRange(DWORD dwTotal);
// Shows the billboard for dwPos (dwPos * 3 / total, at most 2; 0 when the total is 0)
// unless it is the one showing (after CloseBillboard none is). A billboard whose window cannot be
// made is dropped and the one showing stays.
void UpdateBillboard(DWORD dwPos);
// Destroys the billboard showing, if any.
void CloseBillboard();
// The index of the billboard showing, -1 for none; the billboard itself, or NULL.
int GetBillboardIndex();
CBillboard* GetBillboard();
