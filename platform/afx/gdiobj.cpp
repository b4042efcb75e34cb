#include "afx/gdiobj.h"

#include "afx/dc.h"
#include "afx/exceptions.h"
#include "afx/gdimap.h"
#include "afx/module.h"

#include <cstring>

namespace {

using GdiMap = CAfxHandleMap<CGdiObject, HGDIOBJ>;

// Never destroyed, so that objects with static storage can still detach at exit.
GdiMap& Map() {
    static GdiMap* pMap = new GdiMap([](CGdiObject* pObject) { pObject->m_hObject = NULL; });
    return *pMap;
}

// Attach for a handle just made: when the object cannot take it (it holds one already),
// the new handle is deleted again instead of being lost.
BOOL AttachNew(CGdiObject* pObject, HGDIOBJ hObject) {
    if (pObject->Attach(hObject))
        return TRUE;
    if (hObject != NULL)
        ::DeleteObject(hObject);
    return FALSE;
}

template <class T>
T* FromHandleOf(HGDIOBJ hObject, const CRuntimeClass* pClass) {
    return static_cast<T*>(Map().FromHandle(hObject, pClass, [hObject] {
        T* pObject = new T;
        pObject->m_hObject = hObject;
        return pObject;
    }));
}

} // namespace

// ---- CGdiObject -------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CGdiObject, CObject)

CGdiObject::~CGdiObject() {
    DeleteObject();
}

CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject) {
    return FromHandleOf<CGdiObject>(hObject, RUNTIME_CLASS(CGdiObject));
}

void PASCAL CGdiObject::DeleteTempMap() {
    Map().DeleteTemp();
}

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    ASSERT(m_hObject == NULL);
    if (hObject == NULL || m_hObject != NULL)
        return FALSE;
    m_hObject = hObject;
    Map().SetPermanent(hObject, this);
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    const HGDIOBJ hObject = m_hObject;
    if (hObject != NULL)
        Map().RemovePermanent(hObject, this);
    m_hObject = NULL;
    return hObject;
}

BOOL CGdiObject::DeleteObject() {
    if (m_hObject == NULL)
        return FALSE;
    return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const {
    return ::GetObjectA(m_hObject, nCount, lpObject);
}

UINT CGdiObject::GetObjectType() const {
    return static_cast<UINT>(::GetObjectType(m_hObject));
}

BOOL CGdiObject::CreateStockObject(int nIndex) {
    return Attach(::GetStockObject(nIndex));
}

// ---- CPen -------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPen, CGdiObject)

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) {
    if (!CreatePen(nPenStyle, nWidth, crColor))
        AfxThrowResourceException();
}

CPen* PASCAL CPen::FromHandle(HPEN hPen) {
    return FromHandleOf<CPen>(hPen, RUNTIME_CLASS(CPen));
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
    return AttachNew(this, ::CreatePen(nPenStyle, nWidth, crColor));
}

BOOL CPen::CreatePenIndirect(LPLOGPEN lpLogPen) {
    return AttachNew(this, ::CreatePenIndirect(lpLogPen));
}

int CPen::GetLogPen(LOGPEN* pLogPen) const {
    return GetObject(sizeof(LOGPEN), pLogPen);
}

// ---- CBrush -----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CBrush, CGdiObject)

CBrush::CBrush(COLORREF crColor) {
    if (!CreateSolidBrush(crColor))
        AfxThrowResourceException();
}

CBrush* PASCAL CBrush::FromHandle(HBRUSH hBrush) {
    return FromHandleOf<CBrush>(hBrush, RUNTIME_CLASS(CBrush));
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor) {
    return AttachNew(this, ::CreateSolidBrush(crColor));
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lpLogBrush) {
    return AttachNew(this, ::CreateBrushIndirect(lpLogBrush));
}

BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
    if (pBitmap == NULL)
        return FALSE;
    return AttachNew(this, ::CreatePatternBrush(static_cast<HBITMAP>(pBitmap->GetSafeHandle())));
}

int CBrush::GetLogBrush(LOGBRUSH* pLogBrush) const {
    return GetObject(sizeof(LOGBRUSH), pLogBrush);
}

// ---- CFont ------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CFont, CGdiObject)

CFont* PASCAL CFont::FromHandle(HFONT hFont) {
    return FromHandleOf<CFont>(hFont, RUNTIME_CLASS(CFont));
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) {
    return AttachNew(this, ::CreateFontIndirectA(lpLogFont));
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                       BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                       BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily,
                       LPCTSTR lpszFacename) {
    return AttachNew(this, ::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight,
                                         bItalic, bUnderline, cStrikeOut, nCharSet, nOutPrecision,
                                         nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC) {
    LOGFONT logFont;
    std::memset(&logFont, 0, sizeof(logFont));
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfHeight = nPointSize;
    if (lpszFaceName != NULL) {
        // A longer name is cut to what the structure holds.
        std::strncpy(logFont.lfFaceName, lpszFaceName, LF_FACESIZE - 1);
    }
    return CreatePointFontIndirect(&logFont, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC) {
    if (lpLogFont == NULL)
        return FALSE;
    HDC hDC = pDC != NULL ? pDC->m_hAttribDC : ::GetDC(NULL);
    if (hDC == NULL)
        return FALSE;
    LOGFONT logFont = *lpLogFont;
    // Tenths of a point to pixels of character height (negative: not cell height).
    const int nPixels = ::MulDiv(logFont.lfHeight, ::GetDeviceCaps(hDC, LOGPIXELSY), 720);
    logFont.lfHeight = -(nPixels < 0 ? -nPixels : nPixels);
    if (pDC == NULL)
        ::ReleaseDC(NULL, hDC);
    return CreateFontIndirect(&logFont);
}

int CFont::GetLogFont(LOGFONT* pLogFont) const {
    return GetObject(sizeof(LOGFONT), pLogFont);
}

// ---- CBitmap ----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)

CBitmap* PASCAL CBitmap::FromHandle(HBITMAP hBitmap) {
    return FromHandleOf<CBitmap>(hBitmap, RUNTIME_CLASS(CBitmap));
}

BOOL CBitmap::LoadBitmap(LPCTSTR lpszResourceName) {
    return AttachNew(this, ::LoadBitmapA(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CBitmap::LoadBitmap(UINT nIDResource) {
    return AttachNew(this, ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource)));
}

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount,
                           const void* lpBits) {
    return AttachNew(this, ::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
    if (pDC == NULL)
        return FALSE;
    return AttachNew(this, ::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
}

int CBitmap::GetBitmap(BITMAP* pBitMap) const {
    return GetObject(sizeof(BITMAP), pBitMap);
}

// ---- CPalette ---------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPalette, CGdiObject)

CPalette* PASCAL CPalette::FromHandle(HPALETTE hPalette) {
    return FromHandleOf<CPalette>(hPalette, RUNTIME_CLASS(CPalette));
}

BOOL CPalette::CreatePalette(LPLOGPALETTE lpLogPalette) {
    return AttachNew(this, ::CreatePalette(lpLogPalette));
}

int CPalette::GetEntryCount() const {
    if (m_hObject == NULL)
        return 0;
    // GetObject of a palette gives its number of entries as a WORD.
    WORD nEntries = 0;
    if (GetObject(sizeof(WORD), &nEntries) == 0)
        return 0;
    return nEntries;
}

UINT CPalette::GetPaletteEntries(UINT nStartIndex, UINT nNumEntries,
                                 LPPALETTEENTRY lpPaletteColors) const {
    return ::GetPaletteEntries(static_cast<HPALETTE>(m_hObject), nStartIndex, nNumEntries,
                               lpPaletteColors);
}

UINT CPalette::GetNearestPaletteIndex(COLORREF crColor) const {
    return ::GetNearestPaletteIndex(static_cast<HPALETTE>(m_hObject), crColor);
}
