#include "app/wizard.h"

#include "app/setupapp.h"
#include "resources/resource.h"
#include "ui/errordlg.h"
#include "ui/mainwnd.h"

// The registry of pages by id, and the page shown last.
static CMapWordToPtr s_mapPages;
static CWizardPage* s_pCurrentPage = NULL;

// ---- CWizardPage ------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWizardPage, CDialog)

BEGIN_MESSAGE_MAP(CWizardPage, CDialog)
ON_COMMAND(IDC_BACK, OnBack)
ON_MESSAGE(WM_RUNSTEP, OnRunStep)
ON_WM_ACTIVATEAPP()
END_MESSAGE_MAP()

CWizardPage::CWizardPage(UINT nIDTemplate, int nNextPage)
    : CDialog(nIDTemplate), m_nPageId(static_cast<int>(nIDTemplate)), m_nNextPage(nNextPage),
      m_nButtonBarId(IDD_BUTTONBAR), m_bLeft(FALSE), m_nPrevPage(0), m_pButtonBar(NULL) {
    s_mapPages.SetAt(static_cast<WORD>(nIDTemplate), this);
}

CWizardPage::~CWizardPage() {
    if (s_pCurrentPage == this)
        s_pCurrentPage = NULL;
    void* pEntry = NULL;
    if (s_mapPages.Lookup(static_cast<WORD>(m_nPageId), pEntry) && pEntry == this)
        s_mapPages.RemoveKey(static_cast<WORD>(m_nPageId));
    // The bar is a child window: it went with the page's window, or goes now.
    delete m_pButtonBar;
}

void CWizardPage::PositionPage() {
    CenterWindow();
}

int CWizardPage::RunStep() {
    return 0;
}

BOOL CWizardPage::ConfirmCancel() {
    return AfxMessageBox(IDS_CONFIRMCANCEL, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

BOOL CWizardPage::ShouldShow() {
    return TRUE;
}

BOOL CWizardPage::CreatePageWindow() {
    return Create(static_cast<UINT>(m_nPageId), AfxGetMainWnd());
}

void CWizardPage::FailSetup() {
    m_nNextPage = PAGE_NOTCOMPLETE;
    GetSetupApp()->m_bSuccess = FALSE;
}

BOOL CWizardPage::OnInitDialog() {
    // The bar belongs to the page's creation (WM_CREATE). The class library attaches a
    // dialog to its object only at the dialog procedure's first message, after WM_CREATE,
    // so the bar is made here, before anything else of the initialisation, which gives
    // the same order.
    if (m_nButtonBarId != 0 && m_pButtonBar == NULL) {
        m_pButtonBar = new CButtonBar(this);
        if (!m_pButtonBar->Create()) {
            delete m_pButtonBar;
            m_pButtonBar = NULL;
        }
    }

    CDialog::OnInitDialog();
    PositionPage();
    if (GetSetupApp()->m_bBatch)
        MoveWindow(0, 0, 0, 0);
    ShowWindow(SW_SHOW);
    PostMessage(WM_RUNSTEP);
    return TRUE;
}

void CWizardPage::OnOK() {
    GoToPage(m_nNextPage, FALSE);
}

void CWizardPage::OnBack() {
    GoToPage(m_nPrevPage, TRUE);
}

void CWizardPage::OnCancel() {
    if (m_nNextPage == PAGE_END) {
        OnOK();
        return;
    }
    if (!ConfirmCancel())
        return;
    FailSetup();
    OnOK();
}

LRESULT CWizardPage::OnRunStep(WPARAM, LPARAM) {
    int nResult = 0;
    try {
        nResult = RunStep();
    } catch (CException* e) {
        ReportError(IDS_CANNOTCONTINUE, e);
        e->Delete();
        FailSetup();
        nResult = PAGE_NOTCOMPLETE;
    }
    if (nResult != 0)
        GoToPage(nResult, FALSE);
    else if (GetSetupApp()->m_bBatch)
        OnOK();
    return 0;
}

void CWizardPage::OnActivateApp(BOOL bActive, DWORD dwThreadID) {
    CMainWnd* pMainWnd = DYNAMIC_DOWNCAST(CMainWnd, AfxGetMainWnd());
    if (pMainWnd != NULL && pMainWnd->m_pPalette != NULL) {
        // A display without a palette leaves the palette object empty: nothing to select.
        HDC hDC = pMainWnd->m_pPalette->GetSafeHandle() != NULL ? ::GetDC(m_hWnd) : NULL;
        if (hDC != NULL) {
            ::SelectPalette(hDC, static_cast<HPALETTE>(*pMainWnd->m_pPalette), FALSE);
            ::RealizePalette(hDC);
            ::ReleaseDC(m_hWnd, hDC);
        }
        pMainWnd->Invalidate();
    }
    CDialog::OnActivateApp(bActive, dwThreadID);
}

// ---- CButtonBar ---------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CButtonBar, CDialog)

BEGIN_MESSAGE_MAP(CButtonBar, CDialog)
ON_BN_CLICKED(IDC_NEXT, OnNext)
ON_BN_CLICKED(IDC_BACK, OnBack)
END_MESSAGE_MAP()

CButtonBar::CButtonBar(CWizardPage* pPage) : CDialog(IDD_BUTTONBAR, pPage), m_pPage(pPage) {}

BOOL CButtonBar::Create() {
    return CDialog::Create(IDD_BUTTONBAR, m_pPage);
}

BOOL CButtonBar::OnInitDialog() {
    CDialog::OnInitDialog();

    RECT rectBar, rectPage, rectClient;
    GetWindowRect(&rectBar);
    m_pPage->GetWindowRect(&rectPage);
    m_pPage->GetClientRect(&rectClient);
    const int nBarWidth = rectBar.right - rectBar.left;
    const int nBarHeight = rectBar.bottom - rectBar.top;
    const int nPageWidth = rectPage.right - rectPage.left;
    const int nWidth = nPageWidth > nBarWidth ? nPageWidth : nBarWidth;

    MoveWindow((rectClient.right - nBarWidth) / 2, rectClient.bottom, nWidth, nBarHeight, FALSE);
    // A page is a top-level window: its window rectangle is in screen coordinates.
    m_pPage->MoveWindow(rectPage.left, rectPage.top, nWidth,
                        rectPage.bottom - rectPage.top + nBarHeight, FALSE);

    // The states are taken once; later changes of the page's targets do not show.
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BACK), m_pPage->m_nPrevPage != 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_NEXT), m_pPage->m_nNextPage != 0);
    if (m_pPage->m_nPageId == IDD_REMOVED) {
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BACK), FALSE);
        SetDlgItemText(IDC_NEXT, "&Finish");
    }
    return TRUE;
}

void CButtonBar::OnOK() {
    m_pPage->OnOK();
}

void CButtonBar::OnCancel() {
    m_pPage->OnCancel();
}

void CButtonBar::OnNext() {
    m_pPage->OnOK();
}

void CButtonBar::OnBack() {
    m_pPage->OnBack();
}

// ---- The registry and navigation ------------------------------------------------------------

CWizardPage* FindPage(int nPageId) {
    void* pPage = NULL;
    if (!s_mapPages.Lookup(static_cast<WORD>(nPageId), pPage))
        return NULL;
    return static_cast<CWizardPage*>(pPage);
}

CWizardPage* GetCurrentPage() {
    return s_pCurrentPage;
}

BOOL GoToPage(int nPageId, BOOL bBackwards) {
    if (nPageId == PAGE_END) {
        CWnd* pMainWnd = AfxGetMainWnd();
        if (pMainWnd != NULL)
            pMainWnd->DestroyWindow();
        return TRUE;
    }

    CWizardPage* pPrevious = s_pCurrentPage;
    const int nPreviousId = pPrevious != NULL ? pPrevious->m_nPageId : 0;

    CWizardPage* pPage = NULL;
    for (;;) {
        pPage = FindPage(nPageId);
        if (pPage == NULL)
            pPage = CreateWizardPage(nPageId);
        // An id without a page class is a fault of the page chain; it must not crash.
        if (pPage == NULL)
            AfxThrowResourceException();
        if (pPage->ShouldShow())
            break;
        nPageId = bBackwards ? pPage->m_nPrevPage : pPage->m_nNextPage;
        if (nPageId == PAGE_END)
            return GoToPage(PAGE_END, FALSE);
    }

    if (!bBackwards && pPage->m_nPrevPage == 0)
        pPage->m_nPrevPage = nPreviousId;

    s_pCurrentPage = pPage;

    BOOL bResult = FALSE;
    if (pPage->m_hWnd != NULL) {
        bResult = pPage->ShowWindow(SW_SHOW);
    } else {
        if (!pPage->CreatePageWindow())
            AfxThrowResourceException();
        pPage->UpdateWindow();
        bResult = TRUE;
    }

    if (pPrevious != NULL && pPrevious != pPage) {
        pPrevious->m_bLeft = TRUE;
        pPrevious->ShowWindow(SW_HIDE);
    }
    return bResult;
}

void DeleteAllPages() {
    // The pages leave the map first: a page's destructor takes itself out of it.
    CPtrList listPages;
    POSITION pos = s_mapPages.GetStartPosition();
    while (pos != NULL) {
        WORD wId = 0;
        void* pPage = NULL;
        s_mapPages.GetNextAssoc(pos, wId, pPage);
        listPages.AddTail(pPage);
    }
    s_mapPages.RemoveAll();
    s_pCurrentPage = NULL;
    while (!listPages.IsEmpty())
        delete static_cast<CWizardPage*>(listPages.RemoveHead());
}
