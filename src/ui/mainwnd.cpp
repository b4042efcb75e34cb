// mainwnd.cpp : the full-screen background window, its gradient palette and its title.
#include "ui/mainwnd.h"

#include "resources/resource.h"
#include "ui/fontex.h"

#include <stdlib.h>
#include <string.h>

namespace {

// The gradient runs from blue at the top to black at the bottom.
const COLORREF crGradientStart = RGB(0, 0, 255);
const COLORREF crGradientEnd = RGB(0, 0, 0);

const int nTitlePoints = 24;
const char szTitleFace[] = "Arial";

// The application's side of the window, or NULL when the application does not offer it.
CMainWndSite* GetSite() {
    return dynamic_cast<CMainWndSite*>(AfxGetApp());
}

// Component i of n steps from c0 to c1, the division truncating toward zero.
BYTE Step(int c0, int c1, int i, int n) {
    return static_cast<BYTE>(c0 + (c1 - c0) * i / n);
}

} // namespace

// ---- CLogPalette --------------------------------------------------------------------------

CLogPalette::CLogPalette() {
    m_pLogPal = static_cast<LPLOGPALETTE>(calloc(1, sizeof(LOGPALETTE)));
    if (m_pLogPal == NULL)
        AfxThrowMemoryException();
    m_pLogPal->palVersion = 0x300;
    m_pLogPal->palNumEntries = 1;
}

CLogPalette::~CLogPalette() {
    free(m_pLogPal);
}

void CLogPalette::SetSize(int nEntries) {
    ASSERT(nEntries >= 0 && nEntries <= 0xFFFF);
    if (nEntries < 0 || nEntries > 0xFFFF)
        return;
    const int nOld = m_pLogPal->palNumEntries;
    const size_t cbNew = 4 + 4 * static_cast<size_t>(nEntries);
    LPLOGPALETTE pNew = static_cast<LPLOGPALETTE>(realloc(m_pLogPal, cbNew));
    if (pNew == NULL)
        AfxThrowMemoryException(); // the old buffer is still ours
    m_pLogPal = pNew;
    if (nEntries > nOld)
        memset(&m_pLogPal->palPalEntry[nOld], 0, 4 * static_cast<size_t>(nEntries - nOld));
    m_pLogPal->palVersion = 0x300;
    m_pLogPal->palNumEntries = static_cast<WORD>(nEntries);
}

// Every device's default palette is the stock one; the context only says which device
// the palette is being made for.
void CLogPalette::LoadDefaultPalette(CDC* /*pDC*/) {
    const HPALETTE hDefault = static_cast<HPALETTE>(::GetStockObject(DEFAULT_PALETTE));
    WORD nEntries = 0;
    if (hDefault == NULL || ::GetObject(hDefault, sizeof nEntries, &nEntries) == 0) {
        SetSize(0);
        return;
    }
    SetSize(nEntries);
    const UINT nRead = ::GetPaletteEntries(hDefault, 0, nEntries, m_pLogPal->palPalEntry);
    if (nRead < nEntries)
        SetSize(static_cast<int>(nRead));
}

void CLogPalette::SetEntry(int nIndex, BYTE red, BYTE green, BYTE blue, BYTE flags) {
    ASSERT(nIndex >= 0 && nIndex < GetSize());
    if (nIndex < 0 || nIndex >= GetSize())
        return;
    PALETTEENTRY& entry = m_pLogPal->palPalEntry[nIndex];
    entry.peRed = red;
    entry.peGreen = green;
    entry.peBlue = blue;
    entry.peFlags = flags;
}

const PALETTEENTRY& CLogPalette::GetEntry(int nIndex) const {
    static const PALETTEENTRY entryNone = {0, 0, 0, 0};
    ASSERT(nIndex >= 0 && nIndex < GetSize());
    if (nIndex < 0 || nIndex >= GetSize())
        return entryNone;
    return m_pLogPal->palPalEntry[nIndex];
}

// ---- Drawing ------------------------------------------------------------------------------

void CreateGradientPalette(CDC* pDC, CPalette* pPalette, COLORREF crStart, COLORREF crEnd) {
    ASSERT(pDC != NULL && pPalette != NULL);
    const int nSize = pDC->GetDeviceCaps(SIZEPALETTE);

    CLogPalette logPal;
    logPal.LoadDefaultPalette(pDC);
    const int nDefault = logPal.GetSize();
    int nShades = nSize - nDefault;
    if (nShades < 0)
        nShades = 0;
    if (nShades == 0)
        return; // no palette on this display

    logPal.SetSize(nSize);
    const int r0 = GetRValue(crStart), g0 = GetGValue(crStart), b0 = GetBValue(crStart);
    const int r1 = GetRValue(crEnd), g1 = GetGValue(crEnd), b1 = GetBValue(crEnd);
    for (int i = 0; i < nShades; i++)
        logPal.SetEntry(nDefault + i, Step(r0, r1, i, nShades), Step(g0, g1, i, nShades),
                        Step(b0, b1, i, nShades), 0);
    pPalette->CreatePalette(logPal);
}

void FillGradient(CDC* pDC, LPCRECT lpRect, BOOL bPaletteRelative, COLORREF crStart,
                  COLORREF crEnd) {
    ASSERT(pDC != NULL && lpRect != NULL);
    const int nHeight = lpRect->bottom - lpRect->top;
    const int r0 = GetRValue(crStart), g0 = GetGValue(crStart), b0 = GetBValue(crStart);
    const int r1 = GetRValue(crEnd), g1 = GetGValue(crEnd), b1 = GetBValue(crEnd);
    for (int i = 0; i < nHeight; i++) {
        const BYTE r = Step(r0, r1, i, nHeight);
        const BYTE g = Step(g0, g1, i, nHeight);
        const BYTE b = Step(b0, b1, i, nHeight);
        CBrush brush(bPaletteRelative ? PALETTERGB(r, g, b) : RGB(r, g, b));
        CRect rectBand(lpRect->left, lpRect->top + i, lpRect->right, lpRect->top + i + 1);
        pDC->FillRect(&rectBand, &brush);
    }
}

void DrawTitleText(CDC* pDC, LPCTSTR lpszText, LPCTSTR lpszFaceName, int nPointSize, BOOL bBold,
                   BOOL bItalic, BOOL bShadow) {
    ASSERT(pDC != NULL);
    if (lpszText == NULL)
        lpszText = "";
    const int nLength = lstrlen(lpszText);
    const int x = ::GetSystemMetrics(SM_CXHTHUMB);
    const int y = ::GetSystemMetrics(SM_CYVTHUMB);
    const int cxShadow = 2 * ::GetSystemMetrics(SM_CXDLGFRAME);
    const int cyShadow = 2 * ::GetSystemMetrics(SM_CYDLGFRAME);

    CFontEx font;
    font.CreatePointFontEx(pDC, lpszFaceName, nPointSize, bBold, bItalic, 0, 0, 0, FALSE, FALSE,
                           ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH);
    // Without the font the text goes out in the context's own.
    CFont* pOldFont = font.GetSafeHandle() != NULL ? pDC->SelectObject(&font) : NULL;
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF crOldText = pDC->SetTextColor(RGB(0, 0, 0));
    if (bShadow)
        pDC->TextOut(x + cxShadow, y + cyShadow, lpszText, nLength);
    pDC->SetTextColor(RGB(255, 255, 255));
    pDC->TextOut(x, y, lpszText, nLength);

    pDC->SetBkMode(nOldMode);
    if (pOldFont != NULL)
        pDC->SelectObject(pOldFont);
    pDC->SetTextColor(crOldText);
    font.DeleteObject();
}

// ---- CMainWnd -----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CMainWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainWnd, CFrameWnd)
ON_WM_PAINT()
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ACTIVATEAPP()
ON_WM_PALETTECHANGED()
ON_WM_QUERYNEWPALETTE()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CMainWnd::CMainWnd() {
    m_pPalette = NULL;
    m_bAppActive = FALSE;
}

CMainWnd::~CMainWnd() {
    delete m_pPalette; // normally gone with the window already
}

BOOL CMainWnd::CreateAndShow() {
    CMainWndSite* pSite = GetSite();
    CWinApp* pApp = AfxGetApp();
    // No background brush: the gradient covers the whole client area on every paint.
    LPCTSTR lpszClass =
        AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(NULL, IDC_ARROW),
                            NULL, pApp != NULL ? pApp->LoadIcon(IDI_SETUP) : NULL);
    // A thin border and no caption bar. The system gives every overlapped window a
    // caption, so the window is a pop-up one.
    const DWORD dwStyle =
        WS_POPUP | WS_MAXIMIZE | WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    if (!CreateEx(0, lpszClass, pSite != NULL ? pSite->GetMainWndTitle() : "", dwStyle,
                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL))
        return FALSE; // this object is gone
    const BOOL bBatch = pSite != NULL && pSite->IsBatchRun();
    ShowWindow(bBatch ? SW_SHOWMINIMIZED : SW_SHOWMAXIMIZED);
    return TRUE;
}

int CMainWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_pPalette = new CPalette;
    CClientDC dc(this);
    CreateGradientPalette(&dc, m_pPalette, crGradientStart, crGradientEnd);
    return 0;
}

void CMainWnd::OnDestroy() {
    delete m_pPalette;
    m_pPalette = NULL;
    CFrameWnd::OnDestroy();
}

void CMainWnd::OnPaint() {
    CPaintDC dc(this);
    const BOOL bPalette = m_pPalette != NULL && m_pPalette->GetSafeHandle() != NULL;
    CPalette* pOldPalette = NULL;
    if (bPalette) {
        pOldPalette = dc.SelectPalette(m_pPalette, FALSE);
        dc.RealizePalette();
    }

    CRect rectClient;
    GetClientRect(&rectClient);
    FillGradient(&dc, &rectClient, m_bAppActive, crGradientStart, crGradientEnd);
    CMainWndSite* pSite = GetSite();
    DrawTitleText(&dc, pSite != NULL ? pSite->GetMainWndTitle() : "", szTitleFace, nTitlePoints,
                  TRUE, TRUE, TRUE);

    if (pOldPalette != NULL)
        dc.SelectPalette(pOldPalette, FALSE);
}

void CMainWnd::RealizeBackgroundPalette() {
    if (m_pPalette == NULL || m_pPalette->GetSafeHandle() == NULL)
        return; // nothing to realize on this display
    CClientDC dc(this);
    CPalette* pOldPalette = dc.SelectPalette(m_pPalette, FALSE);
    const UINT nChanged = dc.RealizePalette();
    if (pOldPalette != NULL)
        dc.SelectPalette(pOldPalette, FALSE);
    if (nChanged != 0 && nChanged != GDI_ERROR)
        Invalidate(TRUE);
}

void CMainWnd::OnActivateApp(BOOL bActive, DWORD dwThreadID) {
    m_bAppActive = bActive;
    CFrameWnd::OnActivateApp(bActive, dwThreadID);
}

void CMainWnd::OnPaletteChanged(CWnd* pFocusWnd) {
    if (pFocusWnd != this)
        RealizeBackgroundPalette();
    CFrameWnd::OnPaletteChanged(pFocusWnd);
}

BOOL CMainWnd::OnQueryNewPalette() {
    RealizeBackgroundPalette();
    return CFrameWnd::OnQueryNewPalette();
}

// Closing the background window does not end the setup; a confirmed close marks the
// installation as failed, and the running step or the next page ends the run.
void CMainWnd::OnClose() {
    if (AfxMessageBox(IDS_CONFIRMCANCEL, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        CMainWndSite* pSite = GetSite();
        if (pSite != NULL)
            pSite->MarkInstallFailed();
    }
}
