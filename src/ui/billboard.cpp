/*
 * Shows one information window at a time while a long job advances, choosing it from the position
 * reported against a total. SetBillboardRange stores the total, and UpdateBillboard turns a
 * position into an index, has MakeBillboard build the dialog and swaps it for the one showing. The
 * total, the index and the pointer are file-level state, so there is one sequence per process and
 * the range has to be set before positions mean anything. Billboards live on the heap and delete
 * themselves in PostNcDestroy, which also clears the shared pointer if it refers to them.
 */
#include "ui/billboard.h"

#include "afx/dc.h"
#include "resources/resource.h"
#include "ui/mainwnd.h"
#include "ui/pump.h"

namespace {

// The sequence: the amount the billboards divide, and the one showing.
DWORD s_dwTotal = 0;
// Means something only while s_pShowing is not NULL: closing a billboard leaves the old index
// here.
int s_nShowing = -1;
CBillboard* s_pShowing = NULL;

// An application object that is not a CMainWndSite makes the cast give NULL and counts as an
// interactive run.
BOOL IsBatchRun() {
    CMainWndSite* pSite = dynamic_cast<CMainWndSite*>(AfxGetApp());
    return pSite != NULL && pSite->IsBatchRun();
}

// The caller clamps the index to 0..2, so default stands for 2. The object must come from new,
// because PostNcDestroy deletes it.
CBillboard* MakeBillboard(int nIndex) {
    switch (nIndex) {
    case 0:
        return new CBillboard(IDD_BILLBOARD_SEARCH);
    case 1:
        return new CBitmapBillboard(IDD_BILLBOARD_PICTURE, IDB_BILLBOARD);
    default:
        return new CBillboard(IDD_BILLBOARD_REGCARD);
    }
}

} // namespace

// ---- CBillboard ---------------------------------------------------------------------------

CBillboard::CBillboard(UINT nIDTemplate) : CDialog(nIDTemplate), m_nIDTemplate(nIDTemplate) {}

BOOL CBillboard::CreateBillboard() {
    return Create(m_nIDTemplate, NULL);
}

BOOL CBillboard::OnInitDialog() {
    CDialog::OnInitDialog();
    PlaceWindow(this, 1, 2, 1, 3, NULL);
    // Comes after PlaceWindow so that the empty rectangle is the one that lasts. The window still
    // exists and is shown, so the sequence runs the same way in a batch run.
    if (IsBatchRun())
        MoveWindow(0, 0, 0, 0);
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CBillboard::DoDataExchange(CDataExchange* /*pDX*/) {}

void CBillboard::PostNcDestroy() {
    // A billboard can also go with its owner, the main window: the sequence forgets it.
    if (s_pShowing == this)
        s_pShowing = NULL;
    // Nothing may touch the object after this, so code that destroys a billboard must not use its
    // pointer again.
    delete this;
}

// ---- CDrawBitmap --------------------------------------------------------------------------

BOOL CDrawBitmap::Draw(CDC* pDC, CPalette* pPalette, int x, int y, int cx, int cy, int xSrc,
                       int ySrc, DWORD dwRop) {
    CDC dcMemory;
    if (!dcMemory.CreateCompatibleDC(pDC))
        return FALSE;
    CBitmap* pOldBitmap = dcMemory.SelectObject(this);
    CPalette* pOldPalette = NULL;
    if (pPalette != NULL) {
        pOldPalette = pDC->SelectPalette(pPalette, FALSE);
        dcMemory.SelectPalette(pPalette, FALSE);
        pDC->RealizePalette();
        dcMemory.RealizePalette();
    }
    // Each zero is replaced on its own: for a 200 by 100 bitmap, cx 0 and cy 40 copy an area of
    // 200 by 40.
    if (cx == 0 || cy == 0) {
        BITMAP bm;
        GetBitmap(&bm);
        if (cx == 0)
            cx = bm.bmWidth;
        if (cy == 0)
            cy = bm.bmHeight;
    }
    const BOOL bResult = pDC->BitBlt(x, y, cx, cy, &dcMemory, xSrc, ySrc, dwRop);
    if (pOldPalette != NULL)
        pDC->SelectPalette(pOldPalette, FALSE);
    // The bitmap must leave the memory context before that context goes, since GDI will not delete
    // a bitmap that is still selected.
    dcMemory.SelectObject(pOldBitmap);
    return bResult;
}

// ---- CBitmapBillboard ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBitmapBillboard, CBillboard)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CBitmapBillboard::CBitmapBillboard(UINT nIDTemplate, UINT nIDBitmap)
    : CBillboard(nIDTemplate), m_nIDBitmap(nIDBitmap) {}

// The picture is loaded and the window sized before the base class runs, because the base places
// and shows the window, and erasing it then needs the bitmap. If the load fails, bm stays zero and
// the window gets no size.
BOOL CBitmapBillboard::OnInitDialog() {
    m_bitmap.LoadBitmap(m_nIDBitmap);
    m_brushNull.CreateStockObject(NULL_BRUSH);
    BITMAP bm = {};
    if (m_bitmap.GetSafeHandle() != NULL)
        m_bitmap.GetBitmap(&bm);
    MoveWindow(0, 0, bm.bmWidth, bm.bmHeight, FALSE);
    return CBillboard::OnInitDialog();
}

BOOL CBitmapBillboard::OnEraseBkgnd(CDC* pDC) {
    if (m_bitmap.GetSafeHandle() != NULL) {
        // On a palette display the picture takes the background window's shades.
        CMainWnd* pMainWnd = DYNAMIC_DOWNCAST(CMainWnd, AfxGetMainWnd());
        CPalette* pPalette = NULL;
        if (pMainWnd != NULL && pMainWnd->m_pPalette != NULL &&
            pMainWnd->m_pPalette->GetSafeHandle() != NULL)
            pPalette = pMainWnd->m_pPalette;
        m_bitmap.Draw(pDC, pPalette, 0, 0, 0, 0, 0, 0, SRCCOPY);
    }
    pDC->SetBkMode(TRANSPARENT);
    // TRUE tells Windows that the background is done, so it does not paint the class brush over
    // the picture.
    return TRUE;
}

HBRUSH CBitmapBillboard::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SetBkMode(TRANSPARENT);
        // The null brush paints nothing behind the control, which leaves the picture visible
        // around its text.
        return static_cast<HBRUSH>(m_brushNull.GetSafeHandle());
    }
    return CBillboard::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CBitmapBillboard::OnDestroy() {
    m_brushNull.DeleteObject();
    m_bitmap.DeleteObject();
    CBillboard::OnDestroy();
}

// ---- The sequence -------------------------------------------------------------------------

void SetBillboardRange(DWORD dwTotal) {
    s_dwTotal = dwTotal;
    // Position 0 gives index 0, so a new range brings back the first billboard, or keeps it if it
    // is already up.
    UpdateBillboard(0);
}

// With a total of 300, position 99 gives 297 / 300 = 0, 100 gives 1 and 200 gives 2. Position 300
// gives 3, which the clamp below brings back to 2.
void UpdateBillboard(DWORD dwPos) {
    // In 64 bits: a position near the top of the range must not wrap when tripled.
    unsigned long long nIndex =
        s_dwTotal != 0 ? static_cast<unsigned long long>(dwPos) * BILLBOARD_COUNT / s_dwTotal : 0;
    if (nIndex > BILLBOARD_COUNT - 1)
        nIndex = BILLBOARD_COUNT - 1;
    const int nNew = static_cast<int>(nIndex);
    // The pointer is tested too because the index outlives a close: without it, billboard 0 could
    // not come up again after CloseBillboard.
    if (s_pShowing != NULL && nNew == s_nShowing)
        return;

    CBillboard* pNew = MakeBillboard(nNew);
    // A window that could not be made has had PostNcDestroy, which deleted the object.
    if (!pNew->CreateBillboard())
        return;
    // The old window goes only once the new one exists. Its PostNcDestroy sets s_pShowing to NULL,
    // so the new pointer must be stored after this call.
    if (s_pShowing != NULL)
        s_pShowing->DestroyWindow();
    s_pShowing = pNew;
    s_nShowing = nNew;
    // UpdateWindow paints at once instead of waiting for the message loop; the main window follows
    // because the old billboard may have uncovered part of it.
    pNew->UpdateWindow();
    if (CWnd* pMainWnd = AfxGetMainWnd())
        pMainWnd->UpdateWindow();
}

void CloseBillboard() {
    if (s_pShowing != NULL)
        s_pShowing->DestroyWindow();
    s_pShowing = NULL;
}

int GetBillboardIndex() {
    return s_pShowing != NULL ? s_nShowing : -1;
}

CBillboard* GetBillboard() {
    return s_pShowing;
}
