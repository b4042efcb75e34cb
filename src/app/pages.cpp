#include "app/pages.h"

#include "afx/ddx.h"
#include "app/setupapp.h"
#include "aspi/aspicomp.h"
#include "aspi/conditions.h"
#include "aspi/uninstall.h"
#include "resources/resource.h"
#include "setupinfo/profile.h"
#include "system/progitems.h"
#include "system/registry.h"
#include "ui/billboard.h"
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
    return !CheckInstallConditions();
}

BOOL CConditionsPage::CheckInstallConditions() {
    DWORD dwPlatformId = 0;
    if (!GetPlatformId(&dwPlatformId)) {
        AddConditionText(this, IDS_COND_NOVERSION);
        return FALSE;
    }
    if (dwPlatformId != VER_PLATFORM_WIN32_NT) {
        AddConditionText(this, IDS_COND_NOTNT);
        return FALSE;
    }
    if (RunControllerCheck())
        return TRUE;
    AddConditionText(this, IDS_COND_NOSCSI);
    return FALSE;
}

void AFX_CDECL AddConditionText(CConditionsPage* pPage, UINT nID, ...) {
    CString strFormat = LoadResourceText(nID);
    CString strText;
    va_list args;
    va_start(args, nID);
    FormatTextV(strText, strFormat, args);
    va_end(args);
    pPage->m_strConditions += "- ";
    pPage->m_strConditions += strText;
    pPage->m_strConditions += "\r\n";
}

BOOL CConditionsPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    if (!GetSetupApp()->m_bIgnoreConditions)
        m_nNextPage = PAGE_NOTCOMPLETE;
    return TRUE;
}

void CConditionsPage::OnOK() {
    // Nothing was installed: the status report must not call that a success.
    if (m_nNextPage == PAGE_NOTCOMPLETE)
        GetSetupApp()->m_bSuccess = FALSE;
    CWizardPage::OnOK();
}

void CConditionsPage::DoDataExchange(CDataExchange* pDX) {
    CWizardPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_CONDITIONS, m_strConditions);
}

// ---- The copying page ---------------------------------------------------------------------

// The copying page while its step runs.
static CCopyPage* s_pProgressReceiver = NULL;

CCopyPage* GetProgressReceiver() {
    return s_pProgressReceiver;
}

CCopyPage::CCopyPage()
    : CWizardPage(IDD_COPY, IDD_REGISTER), m_bCancelRequested(FALSE), m_wndGauge(0, 99, 0),
      m_pCurrentMember(NULL) {
    m_nButtonBarId = 0;
}

void CCopyPage::PositionPage() {
    PlaceWindow(this, 1, 2, 3, 4, NULL);
}

BOOL CCopyPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    // The template's placeholder 1010 gives the gauge its place.
    const RECT rectEmpty = {0, 0, 0, 0};
    m_wndGauge.CreateInPlace(WS_CHILD | WS_VISIBLE | WS_BORDER, rectEmpty, this, IDC_GAUGE);
    return TRUE;
}

int CCopyPage::RunStep() {
    return InstallFiles();
}

void CCopyPage::OnOK() {}

void CCopyPage::OnCancel() {
    m_bCancelRequested = TRUE;
}

int CCopyPage::InstallFiles() {
    CSetupApp* pApp = GetSetupApp();

    // The gauge's range: the bytes of the selected groups' items.
    const DWORD dwTotal = static_cast<DWORD>(pApp->m_pInstallItems->TotalRequired(0, FALSE));
    m_wndGauge.m_nMin = 1;
    m_wndGauge.m_nMax = dwTotal;
    m_wndGauge.m_nPos = 0;
    s_pProgressReceiver = this;
    SetBillboardRange(dwTotal);

    // Making a destination folder makes it the current directory, where the fixed steps
    // look first for the layer's files: they look where the run started, as a
    // distribution copied to folders on a hard disk needs.
    char szStarted[MAX_PATH];
    const DWORD nStarted = ::GetCurrentDirectoryA(sizeof szStarted, szStarted);

    POSITION pos = pApp->m_pInstallItems->GetHeadPosition();
    while (pos != NULL) {
        CInstallItem* pItem = static_cast<CInstallItem*>(pApp->m_pInstallItems->GetNext(pos));
        if (pItem->m_pGroup != NULL && pItem->m_pGroup->m_bSelected)
            CopyItem(pItem);
        // A failed or cancelled copy ends the run here: the billboard stays, no ASPI step
        // runs and no record is written.
        if (!pApp->m_bSuccess) {
            s_pProgressReceiver = NULL;
            return PAGE_NOTCOMPLETE;
        }
    }

    if (nStarted != 0 && nStarted < sizeof szStarted)
        ::SetCurrentDirectoryA(szStarted);

    // From here on each step tells the user of its own failures and the next one runs.
    InstallAspiDriver();
    InstallUninstallPrograms();
    RenameOnFixedDrives(ASPI_DLL_NAME, ASPI_SAVED_DLL_NAME);
    InstallAspiDll();
    CreateProgramItems(pApp);
    CloseBillboard();
    pApp->SaveInstallRecord();

    s_pProgressReceiver = NULL;
    return m_nNextPage;
}

void CCopyPage::CopyItem(CInstallItem* pItem) {
    SetDlgItemText(IDC_ITEMNAME, pItem->m_strName);
    UpdateWindow();
    pItem->Install(this);
}

void CCopyPage::OnProgress() {
    if (m_pCurrentMember == NULL)
        return;
    const DWORD dwWritten = static_cast<DWORD>(m_pCurrentMember->m_nWriteCount);
    CInstallItem* pItem = m_pCurrentMember->m_pItem;

    PumpMessages();
    if (m_bCancelRequested) {
        if (ConfirmCancel()) {
            if (pItem != NULL)
                pItem->Abort();
            GetSetupApp()->m_bSuccess = FALSE;
            m_nNextPage = PAGE_NOTCOMPLETE;
            return;
        }
        m_bCancelRequested = FALSE;
    }
    m_wndGauge.SetPos(dwWritten, TRUE);
    // In 64 bits: a file above 42 MB would wrap the product in 32.
    const ULONGLONG nSize = m_pCurrentMember->m_header.dwUnpackedSize;
    ULONGLONG nPercent = nSize != 0 ? static_cast<ULONGLONG>(dwWritten) * 100 / nSize : 100;
    if (nPercent > 100)
        nPercent = 100;
    CString strProgress;
    FormatText(strProgress, "%s (%d%%)", (LPCTSTR)m_pCurrentMember->m_target.GetPath(),
               static_cast<int>(nPercent));
    SetDlgItemText(IDC_ITEMPROGRESS, strProgress);
    UpdateBillboard(dwWritten);
}

void CCopyPage::SetCurrentMember(CInstallMember* pMember) {
    m_pCurrentMember = pMember;
}

void CCopyPage::OnInstallCancelled() {
    m_nNextPage = PAGE_NOTCOMPLETE;
}

// ---- Registering and the last pages --------------------------------------------------------

CRegisterPage::CRegisterPage() : CWizardPage(IDD_REGISTER, IDD_COMPLETE) {
    m_nButtonBarId = 0;
}

int CRegisterPage::RunStep() {
    return RegisterComponents();
}

int CRegisterPage::RegisterComponents() {
    CSetupApp* pApp = GetSetupApp();
    RegisterApplication(pApp->m_pDestinations, pApp->m_strAppFileName, pApp->m_strProductName,
                        m_hWnd);
    if (!pApp->m_bSuccess)
        m_nNextPage = PAGE_NOTCOMPLETE;
    else if (pApp->m_bRestartNeeded)
        m_nNextPage = IDD_RESTART;
    else
        m_nNextPage = IDD_COMPLETE;
    return m_nNextPage;
}

CCompletePage::CCompletePage() : CWizardPage(IDD_COMPLETE, PAGE_END) {
    m_nButtonBarId = 0;
}

CNotCompletePage::CNotCompletePage() : CWizardPage(IDD_NOTCOMPLETE, PAGE_END) {
    m_nButtonBarId = 0;
}

BEGIN_MESSAGE_MAP(CRestartPage, CWizardPage)
ON_BN_CLICKED(IDC_RESTART, OnRestart)
ON_BN_CLICKED(IDC_DONTRESTART, OnDontRestart)
END_MESSAGE_MAP()

CRestartPage::CRestartPage() : CWizardPage(IDD_RESTART, PAGE_END) {
    m_nButtonBarId = 0;
}

// On NT the restart needs the shutdown privilege, which the user holds but which is off
// until the process turns it on: without it ExitWindowsEx always fails. Windows 95 has no
// privileges, and the request goes out all the same.
static void EnableShutdownPrivilege() {
    HANDLE hToken = NULL;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &hToken))
        return;
    TOKEN_PRIVILEGES privileges;
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (::LookupPrivilegeValueA(NULL, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid))
        ::AdjustTokenPrivileges(hToken, FALSE, &privileges, 0, NULL, NULL);
    ::CloseHandle(hToken);
}

void CRestartPage::OnRestart() {
    EnableShutdownPrivilege();
    // On success the system ends the program; the page stays until then.
    if (!::ExitWindowsEx(EWX_REBOOT, 0))
        AfxMessageBox(IDS_SHUTDOWNFAILED, MB_OK);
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
    return UninstallApplication();
}

int CRemovePage::UninstallApplication() {
    CSetupApp* pApp = GetSetupApp();
    RemoveGroupFiles(pApp->m_pGroups, *pApp->m_pLogPath, pApp->m_pDestinations);
    RemoveProgramItems(pApp);
    RemoveDestinationFolders(pApp->m_pDestinations);
    RemoveAspiDriver();
    RenameOnFixedDrives(ASPI_SAVED_DLL_NAME, ASPI_DLL_NAME);
    return m_nNextPage;
}

CUnregisterPage::CUnregisterPage() : CWizardPage(IDD_UNREGISTER, IDD_REMOVED) {
    m_nButtonBarId = 0;
}

int CUnregisterPage::RunStep() {
    return UnregisterComponents();
}

int CUnregisterPage::UnregisterComponents() {
    CSetupApp* pApp = GetSetupApp();
    UnregisterApplication(pApp->m_strAppFileName, pApp->m_strProductName);
    return m_nNextPage;
}

CRemovedPage::CRemovedPage() : CWizardPage(IDD_REMOVED, PAGE_END) {}
