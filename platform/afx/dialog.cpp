#include "afx/dialog.h"

#include "afx/module.h"
#include "afx/winapp.h"
#include "afx/winstate.h"

namespace {

bool IsIntResource(LPCTSTR lpsz) {
    return (reinterpret_cast<UINT_PTR>(lpsz) >> 16) == 0;
}

// Makes this the object the next dialog attaches to, for the life of the scope.
class PendingDialog {
public:
    explicit PendingDialog(CWnd* pWnd) : m_pState(AfxGetThreadState()) {
        m_pOld = m_pState->m_pWndInit;
        m_bOldDialog = m_pState->m_bInitIsDialog;
        m_pState->m_pWndInit = pWnd;
        m_pState->m_bInitIsDialog = true;
        m_pWnd = pWnd;
    }
    ~PendingDialog() {
        m_pState->m_pWndInit = m_pOld;
        m_pState->m_bInitIsDialog = m_bOldDialog;
    }
    // TRUE while no dialog has taken the object.
    bool StillPending() const { return m_pState->m_pWndInit == m_pWnd; }

private:
    AFX_THREAD_STATE* m_pState;
    CWnd* m_pOld;
    CWnd* m_pWnd;
    bool m_bOldDialog;
};

} // namespace

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    bool bAttachedNow = false;
    if (CWnd::FromHandlePermanent(hWnd) == NULL) {
        AfxAttachPendingWindow(hWnd, true);
        bAttachedNow = CWnd::FromHandlePermanent(hWnd) != NULL;
    }
    if (message != WM_INITDIALOG)
        return FALSE;
    CDialog* pDlg = DYNAMIC_DOWNCAST(CDialog, CWnd::FromHandlePermanent(hWnd));
    if (pDlg == NULL)
        return TRUE;
    // A dialog that is attached only now got this message from the dialog manager
    // directly: it goes through the message map like every later message does, and comes
    // back here (through DefDlgProcA) for OnInitDialog.
    if (bAttachedNow)
        return AfxCallWndProc(pDlg, hWnd, message, wParam, lParam);
    return pDlg->OnInitDialog();
}

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd) : m_pParentWnd(pParentWnd) {
    SetTemplateName(lpszTemplateName);
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_pParentWnd(pParentWnd) {
    SetTemplateName(MAKEINTRESOURCEA(nIDTemplate));
    m_nIDHelp = nIDTemplate;
}

CDialog::~CDialog() {
    if (m_hWnd != NULL) {
        TRACE("Warning: calling DestroyWindow in CDialog::~CDialog --\n");
        TRACE("\tOnDestroy or PostNcDestroy in derived class will not be called.\n");
        DestroyWindow();
    }
}

// A name is kept as a copy, so that the caller's string need not outlive the object.
void CDialog::SetTemplateName(LPCTSTR lpszTemplateName) {
    if (lpszTemplateName == NULL || IsIntResource(lpszTemplateName)) {
        m_lpszTemplateName = lpszTemplateName;
        return;
    }
    m_strTemplateName = lpszTemplateName;
    m_lpszTemplateName = m_strTemplateName;
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
    SetTemplateName(lpszTemplateName);
    if (IsIntResource(lpszTemplateName) && m_nIDHelp == 0)
        m_nIDHelp = LOWORD(reinterpret_cast<UINT_PTR>(lpszTemplateName));
    return CreateDlg(m_lpszTemplateName, NULL, pParentWnd);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd) {
    return CreateDlg(NULL, lpDialogTemplate, pParentWnd);
}

BOOL CDialog::CreateDlg(LPCTSTR lpszTemplateName, LPCDLGTEMPLATE lpTemplate, CWnd* pParentWnd) {
    ASSERT(m_hWnd == NULL);
    if (pParentWnd == NULL)
        pParentWnd = AfxGetMainWnd();
    m_pParentWnd = pParentWnd;
    const HWND hWndParent = pParentWnd != NULL ? pParentWnd->m_hWnd : NULL;
    HWND hWnd;
    bool bStillPending;
    {
        PendingDialog pending(this);
        hWnd = lpTemplate != NULL ? ::CreateDialogIndirectParamA(AfxGetResourceHandle(), lpTemplate,
                                                                 hWndParent, AfxDlgProc, 0)
                                  : ::CreateDialogParamA(AfxGetResourceHandle(), lpszTemplateName,
                                                         hWndParent, AfxDlgProc, 0);
        bStillPending = pending.StillPending();
    }
    if (bStillPending) {
        if (hWnd == NULL) {
            PostNcDestroy();
            return FALSE;
        }
        Attach(hWnd);
    }
    // A dialog that failed after it was attached has had WM_NCDESTROY and PostNcDestroy.
    return hWnd != NULL;
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd) {
    m_lpDialogTemplate = lpDialogTemplate;
    m_pParentWnd = pParentWnd;
    return lpDialogTemplate != NULL;
}

INT_PTR CDialog::DoModal() {
    ASSERT(m_hWnd == NULL);
    ASSERT(m_lpszTemplateName != NULL || m_lpDialogTemplate != NULL);
    const HWND hWndOwner = GetSafeOwner_(m_pParentWnd != NULL ? m_pParentWnd->m_hWnd : NULL, NULL);
    INT_PTR nResult;
    {
        PendingDialog pending(this);
        nResult = m_lpDialogTemplate != NULL
                      ? ::DialogBoxIndirectParamA(AfxGetResourceHandle(), m_lpDialogTemplate,
                                                  hWndOwner, AfxDlgProc, 0)
                      : ::DialogBoxParamA(AfxGetResourceHandle(), m_lpszTemplateName, hWndOwner,
                                          AfxDlgProc, 0);
    }
    // DialogBoxParamA has destroyed the dialog, and WM_NCDESTROY detached the object.
    if (m_hWnd != NULL)
        Detach();
    return nResult;
}

BOOL CDialog::OnInitDialog() {
    if (!UpdateData(FALSE)) {
        TRACE("Warning: UpdateData failed during dialog init.\n");
        EndDialog(-1);
        return FALSE;
    }
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) {
        TRACE("UpdateData failed during dialog termination.\n");
        return; // the control at fault has the focus
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int nResult) {
    ASSERT(::IsWindow(m_hWnd));
    ::EndDialog(m_hWnd, nResult);
}

void CDialog::NextDlgCtrl() const {
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0);
}

void CDialog::PrevDlgCtrl() const {
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    ASSERT(pWndCtrl != NULL);
    if (pWndCtrl != NULL)
        ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), 1);
}

void CDialog::SetDefID(UINT nID) {
    ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0);
}

DWORD CDialog::GetDefID() const {
    return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0));
}

void CDialog::MapDialogRect(LPRECT lpRect) const {
    ::MapDialogRect(m_hWnd, lpRect);
}

// Only input goes to the dialog manager here; everything else is dispatched as usual.
BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    const bool bKey = pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST;
    const bool bMouse = pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST;
    if (!bKey && !bMouse)
        return FALSE;
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

// Commands the dialog has no handler for go to the application.
BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (nCode != CN_COMMAND || nID >= 0xF000)
        return FALSE;
    CWinThread* pThread = AfxGetThread();
    return pThread != NULL && pThread->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// The dialog colours of SetDialogBkColor for the dialog itself, static texts, buttons and
// group boxes: the brush, with the background and text colours set on the device context
// so that text drawn on it matches. Edits, list boxes, message boxes and scroll bars keep
// the system's colours.
HBRUSH CDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    CWinApp* pApp = AfxGetApp();
    const HBRUSH hbrDlg = pApp != NULL ? pApp->m_hDlgBkBrush : NULL;
    if (hbrDlg == NULL || nCtlColor == CTLCOLOR_EDIT || nCtlColor == CTLCOLOR_LISTBOX ||
        nCtlColor == CTLCOLOR_MSGBOX || nCtlColor == CTLCOLOR_SCROLLBAR)
        return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
    if (pDC != NULL) {
        pDC->SetBkColor(pApp->m_crDlgBk);
        pDC->SetTextColor(pApp->m_crDlgTextClr != static_cast<COLORREF>(-1)
                              ? pApp->m_crDlgTextClr
                              : ::GetSysColor(COLOR_WINDOWTEXT));
    }
    return hbrDlg;
}
