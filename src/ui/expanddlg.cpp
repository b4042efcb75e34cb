// expanddlg.cpp : folding a dialog in and out.
#include "ui/expanddlg.h"

#include "resources/resource.h"

// Switches a dialog between its full size and a smaller one that ends at a marker control.
// Initialisation records the full window rectangle and performs the first fold; later toggles come
// from the fold button through OnMore. ToggleDetails reads m_bExpanded as the state being left and
// flips it last.
IMPLEMENT_DYNAMIC(CExpandDialog, CDialog)

BEGIN_MESSAGE_MAP(CExpandDialog, CDialog)
ON_BN_CLICKED(IDC_MORE, OnMore)
END_MESSAGE_MAP()

CExpandDialog::CExpandDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_bExpanded(TRUE) {
    ::SetRectEmpty(&m_rectFull);
}

BOOL CExpandDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    GetWindowRect(&m_rectFull);
    // Starting from TRUE makes this first toggle a fold. The full rectangle has to be taken before
    // it, since unfolding later relies on it.
    m_bExpanded = TRUE;
    ToggleDetails();
    return TRUE;
}

void CExpandDialog::ToggleDetails() {
    RECT rectVisible;
    int cx;
    int cy;
    if (m_bExpanded) {
        // Folded, the client area ends at the marker's right and bottom edges.
        CWnd* pMarker = GetDlgItem(IDC_FOLDMARKER);
        ASSERT(pMarker != NULL);
        if (pMarker == NULL)
            return;
        RECT rectMarker;
        pMarker->GetWindowRect(&rectMarker);
        POINT ptBottomRight = {rectMarker.right, rectMarker.bottom};
        ScreenToClient(&ptBottomRight);
        // Grows the client area to the window's outer size: with 3-pixel borders and a 20-pixel
        // caption, a corner at (200, 100) gives (-3, -23, 203, 103), so cx is 206 and cy 126.
        RECT rectWindow = {0, 0, ptBottomRight.x, ptBottomRight.y};
        ::AdjustWindowRectEx(&rectWindow, GetStyle(), FALSE, GetExStyle());
        POINT ptTopLeft = {rectWindow.left, rectWindow.top};
        ptBottomRight.x = rectWindow.right;
        ptBottomRight.y = rectWindow.bottom;
        ClientToScreen(&ptTopLeft);
        ClientToScreen(&ptBottomRight);
        ::SetRect(&rectVisible, ptTopLeft.x, ptTopLeft.y, ptBottomRight.x, ptBottomRight.y);
        cx = rectVisible.right - rectVisible.left;
        cy = rectVisible.bottom - rectVisible.top;
    } else {
        cx = m_rectFull.right - m_rectFull.left;
        cy = m_rectFull.bottom - m_rectFull.top;
        // Read before the resize, so this is still the folded rectangle, wherever the dialog has
        // been moved.
        GetWindowRect(&rectVisible);
    }
    SetWindowPos(NULL, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // Controls that are not wholly inside the folded part are enabled only while the
    // dialog is folded out.
    for (HWND hWndChild = ::GetWindow(m_hWnd, GW_CHILD); hWndChild != NULL;
         hWndChild = ::GetWindow(hWndChild, GW_HWNDNEXT)) {
        RECT rectChild;
        ::GetWindowRect(hWndChild, &rectChild);
        const POINT ptTopLeft = {rectChild.left, rectChild.top};
        const POINT ptBottomRight = {rectChild.right, rectChild.bottom};
        if (!::PtInRect(&rectVisible, ptTopLeft) || !::PtInRect(&rectVisible, ptBottomRight))
            ::EnableWindow(hWndChild, !m_bExpanded);
    }
    m_bExpanded = !m_bExpanded;
}

void CExpandDialog::OnMore() {
    ToggleDetails();
    CWnd* pButton = GetDlgItem(IDC_MORE);
    if (pButton == NULL)
        return;
    CString strText;
    pButton->GetWindowText(strText);
    // The state has already flipped, so the old arrows are searched for: after folding out,
    // "&More>>" matches at 5 and characters 5 and 6 become '<'.
    const int nPos = strText.Find(m_bExpanded ? ">>" : "<<");
    if (nPos >= 0) {
        const TCHAR ch = m_bExpanded ? '<' : '>';
        strText.SetAt(nPos, ch);
        strText.SetAt(nPos + 1, ch);
    }
    pButton->SetWindowText(strText);
}
