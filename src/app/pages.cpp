#include "app/pages.h"

#include "afx/ddx.h"
#include "app/setupapp.h"
#include "resources/resource.h"
#include "ui/pump.h"

CWizardPage* CreateWizardPage(int nPageId) {
    switch (nPageId) {
    case IDD_WELCOME:
        return new CWelcomePage;
    case IDD_READINFO:
        return new CReadInfoPage;
    case IDD_CONDITIONS:
        return new CConditionsPage;
    case IDD_COPY:
        return new CCopyPage;
    case IDD_REGISTER:
        return new CRegisterPage;
    case IDD_COMPLETE:
        return new CCompletePage;
    case IDD_NOTCOMPLETE:
        return new CNotCompletePage;
    case IDD_RESTART:
        return new CRestartPage;
    case IDD_REMOVEWELCOME:
        return new CRemoveWelcomePage;
    case IDD_REMOVE:
        return new CRemovePage;
    case IDD_UNREGISTER:
        return new CUnregisterPage;
    case IDD_REMOVED:
        return new CRemovedPage;
    default:
        return NULL;
    }
}

// ---- Installation ---------------------------------------------------------------------------

CWelcomePage::CWelcomePage() : CWizardPage(IDD_WELCOME, IDD_READINFO) {}

CReadInfoPage::CReadInfoPage()
    : CWizardPage(IDD_READINFO, GetSetupApp()->m_bUninstall ? IDD_REMOVE : IDD_CONDITIONS) {
    m_nButtonBarId = 0;
}

int CReadInfoPage::RunStep() {
    CSetupApp* pApp = GetSetupApp();
    ReadSetupInformation(pApp->GetModel(), *pApp->m_pSetupInfoPath, PumpMessages);
    pApp->ApplySetupType();
    return m_nNextPage;
}

BOOL CReadInfoPage::ShouldShow() {
    return !m_bLeft;
}

CConditionsPage::CConditionsPage() : CWizardPage(IDD_CONDITIONS, IDD_COPY) {}

BOOL CConditionsPage::ShouldShow() {
    // The install conditions check is not part of this build yet: until it is, the
    // conditions count as met and the page is passed over.
    return FALSE;
}

BOOL CConditionsPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    if (!GetSetupApp()->m_bIgnoreConditions)
        m_nNextPage = PAGE_NOTCOMPLETE;
    return TRUE;
}

void CConditionsPage::DoDataExchange(CDataExchange* pDX) {
    CWizardPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_CONDITIONS, m_strConditions);
}

CCopyPage::CCopyPage() : CWizardPage(IDD_COPY, IDD_REGISTER), m_bCancelRequested(FALSE) {
    m_nButtonBarId = 0;
}

void CCopyPage::PositionPage() {
    PlaceWindow(this, 1, 2, 3, 4, NULL);
}

int CCopyPage::RunStep() {
    // The install sequence joins here; until then the page waits (or, in a batch run,
    // proceeds).
    return 0;
}

void CCopyPage::OnCancel() {
    m_bCancelRequested = TRUE;
}

CRegisterPage::CRegisterPage() : CWizardPage(IDD_REGISTER, IDD_COMPLETE) {
    m_nButtonBarId = 0;
}

int CRegisterPage::RunStep() {
    // Registration and the choice of the final page join here with the install sequence.
    return 0;
}

CCompletePage::CCompletePage() : CWizardPage(IDD_COMPLETE, PAGE_END) {
    m_nButtonBarId = 0;
}

CNotCompletePage::CNotCompletePage() : CWizardPage(IDD_NOTCOMPLETE, PAGE_END) {
    m_nButtonBarId = 0;
}

// Restart (1035) needs ExitWindowsEx, which the system interface does not offer yet;
// until it does, the button has no handler.
BEGIN_MESSAGE_MAP(CRestartPage, CWizardPage)
ON_BN_CLICKED(IDC_DONTRESTART, OnDontRestart)
END_MESSAGE_MAP()

CRestartPage::CRestartPage() : CWizardPage(IDD_RESTART, PAGE_END) {
    m_nButtonBarId = 0;
}

void CRestartPage::OnDontRestart() {
    OnOK();
}

// ---- Removal ----------------------------------------------------------------------------------

CRemoveWelcomePage::CRemoveWelcomePage() : CWizardPage(IDD_REMOVEWELCOME, IDD_READINFO) {}

BOOL CRemoveWelcomePage::ConfirmCancel() {
    return TRUE;
}

CRemovePage::CRemovePage() : CWizardPage(IDD_REMOVE, IDD_UNREGISTER) {
    m_nButtonBarId = 0;
}

int CRemovePage::RunStep() {
    // The removal joins here with the uninstall sequence.
    return 0;
}

CUnregisterPage::CUnregisterPage() : CWizardPage(IDD_UNREGISTER, IDD_REMOVED) {
    m_nButtonBarId = 0;
}

int CUnregisterPage::RunStep() {
    // The unregistration joins here with the uninstall sequence.
    return 0;
}

CRemovedPage::CRemovedPage() : CWizardPage(IDD_REMOVED, PAGE_END) {}
