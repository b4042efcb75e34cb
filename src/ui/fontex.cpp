// fontex.cpp : CFontEx::CreatePointFontEx.
#include "ui/fontex.h"

IMPLEMENT_DYNAMIC(CFontEx, CFont)

CFontEx::CFontEx() {}

BOOL CFontEx::CreatePointFontEx(CDC* pDC, LPCTSTR lpszFaceName, int nPointSize, BOOL bBold,
                                BOOL bItalic, int nWidthPoints, int nEscapement, int nOrientation,
                                BOOL bUnderline, BOOL bStrikeOut, BYTE nCharSet, BYTE nOutPrecision,
                                BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily) {
    int nHeight;
    int nWidth;
    {
        // Without a context, the sizes are those of the screen; the memory context is
        // deleted at the end of this block.
        CDC dcScreen;
        CDC* pSizeDC = pDC;
        if (pSizeDC == NULL) {
            if (!dcScreen.CreateCompatibleDC(NULL))
                return FALSE;
            pSizeDC = &dcScreen;
        }
        nHeight = MulDiv(nPointSize, pSizeDC->GetDeviceCaps(LOGPIXELSY), 72);
        nWidth = MulDiv(nWidthPoints, pSizeDC->GetDeviceCaps(LOGPIXELSX), 72);
    }
    // Negative sizes ask for the character height, not the cell height.
    return CreateFont(-nHeight, -nWidth, nEscapement, nOrientation, bBold ? FW_BOLD : 0,
                      static_cast<BYTE>(bItalic), static_cast<BYTE>(bUnderline),
                      static_cast<BYTE>(bStrikeOut), nCharSet, nOutPrecision, nClipPrecision,
                      nQuality, nPitchAndFamily, lpszFaceName);
}
