// fontex.h : CFontEx, a font object that is made from a height in points and every
// attribute of a logical font at once.
//
//     CFontEx font;
//     font.CreatePointFontEx(NULL, "Arial", 8, FALSE, FALSE, 0, 0, 0, FALSE, FALSE,
//                            ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
//                            DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE);
#pragma once

#include "afx/afxwin.h"

class CFontEx : public CFont {
    DECLARE_DYNAMIC(CFontEx)
public:
    CFontEx();

    // Heights and widths in points for pDC (a memory context compatible with the screen
    // when NULL): a character height of MulDiv(nPointSize, LOGPIXELSY, 72) pixels and an
    // average width of MulDiv(nWidthPoints, LOGPIXELSX, 72) (0: the face's own). Weight
    // 700 when bBold is set, else 0. FALSE when the font cannot be made or the object
    // holds a font already.
    BOOL CreatePointFontEx(CDC* pDC, LPCTSTR lpszFaceName, int nPointSize, BOOL bBold, BOOL bItalic,
                           int nWidthPoints, int nEscapement, int nOrientation, BOOL bUnderline,
                           BOOL bStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                           BYTE nQuality, BYTE nPitchAndFamily);
};
