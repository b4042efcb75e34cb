#include "app/setupapp.h"

#include "app/insertdisk.h"
#include "app/pages.h"
#include "app/switchmap.h"
#include "app/wizard.h"
#include "engine/distsource.h"
#include "resources/resource.h"
#include "setupinfo/profile.h"
#include "system/registry.h"
#include "system/statusmif.h"
#include "ui/errordlg.h"
#include "ui/pump.h"

CSetupApp::CSetupApp()
    : m_bUninstall(FALSE), m_pDestinations(NULL), m_pGroups(NULL), m_pProgramItems(NULL),
      m_pInstallItems(NULL), m_pDiskettes(NULL), m_pSetupInfoPath(NULL), m_pSourcePath(NULL),
      m_pLogPath(NULL), m_bSuccess(TRUE), m_bBatch(FALSE), m_bIgnoreConditions(FALSE),
      m_bRestartNeeded(FALSE), m_nSetupType(-1) {}

CSetupApp::~CSetupApp() {}

BOOL CSetupApp::InitInstance() {
    m_pDestinations = new CDestinationMap;
    m_pGroups = new CGroupMap;
    m_pProgramItems = new CProgramItemMap;
    m_pInstallItems = new CInstallItemList;
    m_pDiskettes = new CDisketteArray;

    // A string the table lacks leaves its member empty.
    m_strTitle = LoadResourceText(IDS_TITLE);
    m_strGroupName = LoadResourceText(IDS_GROUPNAME);
    m_strAppFileName = LoadResourceText(IDS_APPFILENAME);
    m_strProductName = LoadResourceText(IDS_PRODUCTNAME);

    m_pSetupInfoPath = new CPathName;
    m_pSetupInfoPath->SetToModulePath();
    m_pSetupInfoPath->SetExtension("ini");
    m_pSourcePath = new CPathName(CPathName::pathModule);
    m_pLogPath = new CPathName(CPathName::pathWindows);
    m_pLogPath->SetFileName("myapp.log");

    SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));
    SetAspiReportSite(this);

    // The paths exist already, so switch D overrides their folders.
    ParseSwitches();

    // A window that cannot be made has deleted its object.
    CMainWnd* pMainWnd = new CMainWnd;
    if (!pMainWnd->CreateAndShow())
        return FALSE;
    m_pMainWnd = pMainWnd;

    if (m_bUninstall)
        BeginUninstall();
    else
        GoToPage(IDD_WELCOME, FALSE);
    return TRUE;
}

int CSetupApp::ExitInstance() {
    DeleteAllPages();

    CString strMifName;
    CPathName(m_strAppFileName).GetFileTitle(strMifName);
    const CString strStatus = LoadResourceText(m_bSuccess ? IDS_MIF_SUCCESS : IDS_MIF_FAILED);
    if (!WriteInstallStatusMif(strMifName, "", m_strProductName, "1.5", "ENU", NULL, strStatus,
                               m_bSuccess))
        ::LogEvent(this, "Could not write SMS status.");

    delete m_pDestinations;
    delete m_pGroups;
    delete m_pProgramItems;
    delete m_pInstallItems;
    delete m_pDiskettes;
    m_pDestinations = NULL;
    m_pGroups = NULL;
    m_pProgramItems = NULL;
    m_pInstallItems = NULL;
    m_pDiskettes = NULL;
    delete m_pSetupInfoPath;
    delete m_pSourcePath;
    delete m_pLogPath;
    m_pSetupInfoPath = NULL;
    m_pSourcePath = NULL;
    m_pLogPath = NULL;

    if (m_bUninstall && m_bSuccess)
        RunUninstallProgram();
    SetAspiReportSite(NULL);
    // The program's exit code, for the script that ran it: 0 done, 1 failed or cancelled,
    // ERROR_SUCCESS_REBOOT_REQUIRED (3010) done but a restart must finish the work.
    CWinApp::ExitInstance();
    return !m_bSuccess ? 1 : m_bRestartNeeded ? ERROR_SUCCESS_REBOOT_REQUIRED : 0;
}

LRESULT CSetupApp::ProcessWndProcException(CException* e, const MSG* /*pMsg*/) {
    ReportError(IDS_CANNOTCONTINUE, e);
    return 0;
}

void CSetupApp::ParseSwitches() {
    const CSwitchMap switches(m_lpCmdLine, '/');
    CString strValue;
    if (switches.Lookup("D", strValue)) {
        m_pSourcePath->SetFolderPath(strValue);
        m_pSetupInfoPath->SetFolderPath(strValue);
    }
    if (switches.HasSwitch("U"))
        m_bUninstall = TRUE;
    if (switches.HasSwitch("B"))
        m_bBatch = TRUE;
    if (switches.HasSwitch("I"))
        m_bIgnoreConditions = TRUE;
    if (switches.Lookup("T", strValue)) {
        // One digit only: "/T:" or "/T:12" must not select anything by accident.
        if (strValue.GetLength() == 1 && strValue[0] >= '0' && strValue[0] <= '4')
            m_nSetupType = strValue[0] - '0';
        else
            ::LogEvent(this, "Setup type '%s' is not 0 to 4; no groups are selected.",
                       (LPCTSTR)strValue);
    }
}

void CSetupApp::ApplySetupType() {
    if (m_nSetupType >= 0)
        SelectGroups(m_nSetupType);
}

void CSetupApp::BeginUninstall() {
    m_pSetupInfoPath->SetPath(m_pLogPath->GetPath());
    GoToPage(IDD_REMOVEWELCOME, FALSE);
}

BOOL CSetupApp::PromptForFile(LPCTSTR lpszFileName, int nDiskette) {
    CString strSource;
    m_pSourcePath->GetFolder(strSource);
    CStringArray folders;
    GetDistributionFolders(distDiskettes, strSource, nDiskette, folders);
    for (int i = 0; i < folders.GetSize(); i++) {
        CPathName candidate;
        candidate.SetFolderPath(folders[i]);
        candidate.SetFileName(lpszFileName);
        if (!candidate.Exists())
            continue;
        // The diskette's own folder becomes the source of what follows.
        if (i > 0)
            SetSourceFolder(folders[i]);
        return TRUE;
    }

    CPathName path(*m_pSourcePath);
    path.SetFileName(lpszFileName);
    CInsertDisketteDialog dlg(path, nDiskette);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    // OK means the file is in the dialog's location, which the user may have changed:
    // the diskette's files are read from there.
    SetSourceFolder(dlg.m_strLocation);
    return TRUE;
}

void CSetupApp::SetSourceFolder(LPCTSTR lpszFolder) {
    m_pSourcePath->SetFolderPath(lpszFolder);
}

CPathName* CSetupApp::GetLogPath() {
    return m_pLogPath;
}

void CSetupApp::SaveInstallRecord() {
    ::SaveInstallRecord(GetModel(), *m_pLogPath);
}

void CSetupApp::SelectGroups(int nSetupType) {
    POSITION pos = m_pGroups->GetStartPosition();
    while (pos != NULL) {
        CString strKey;
        CObject* pObject = NULL;
        m_pGroups->GetNextAssoc(pos, strKey, pObject);
        CGroup* pGroup = static_cast<CGroup*>(pObject);
        switch (nSetupType) {
        case 0:
            pGroup->m_bSelected = FALSE;
            break;
        case 1:
            pGroup->m_bSelected = pGroup->m_bMinimum;
            break;
        case 2:
            pGroup->m_bSelected = pGroup->m_bTypical;
            break;
        case 3:
            pGroup->m_bSelected = pGroup->m_bCustom;
            break;
        case 4:
            pGroup->m_bSelected = TRUE;
            break;
        default:
            break;
        }
    }
}

void CSetupApp::RunUninstallProgram() {
    CPathName program(CPathName::pathSystem);
    program.SetFileName("_vwdinst.exe");
    CPathName profile;
    profile.SetToModulePath();
    profile.SetExtension("ini");

    CString strShortProfile;
    if (profile.CanOpen()) {
        CString strFullProfile;
        profile.GetFullPath(strFullProfile);
        // The buffer is the long path's length plus one. A short path can be longer than
        // the long one ("a b.ini" is "AB~1.INI"); then the system names the size it
        // needs and the path is asked for once more.
        DWORD dwSize = static_cast<DWORD>(strFullProfile.GetLength()) + 1;
        DWORD dwLength = ::GetShortPathNameA(
            strFullProfile, strShortProfile.GetBuffer(static_cast<int>(dwSize)), dwSize);
        if (dwLength >= dwSize) {
            strShortProfile.ReleaseBuffer(0);
            dwSize = dwLength;
            dwLength = ::GetShortPathNameA(
                strFullProfile, strShortProfile.GetBuffer(static_cast<int>(dwSize)), dwSize);
        }
        // A conversion that failed leaves the argument empty.
        strShortProfile.ReleaseBuffer(dwLength < dwSize ? static_cast<int>(dwLength) : 0);
    }

    // Without the program there is nothing to start: a command line that began with the
    // arguments would make the system look for a program named "/U".
    if (!program.CanOpen())
        return;
    CString strCommand;
    program.GetFullPath(strCommand);
    strCommand += " /U /PP:";
    strCommand += strShortProfile;
    ::WinExec(strCommand, SW_SHOW);
}

CSetupModel CSetupApp::GetModel() {
    return CSetupModel{m_pDestinations, m_pGroups,    m_pProgramItems,
                       m_pInstallItems, m_pDiskettes, this};
}

CPathName CSetupApp::GetSourcePath() {
    return *m_pSourcePath;
}

void CSetupApp::OnItemProgress(CInstallItem* /*pItem*/) {
    CCopyPage* pPage = GetProgressReceiver();
    if (pPage != NULL && m_bSuccess)
        pPage->OnProgress();
}

LPCTSTR CSetupApp::GetMainWndTitle() const {
    return m_strTitle;
}

BOOL CSetupApp::IsBatchRun() const {
    return m_bBatch;
}

void CSetupApp::MarkInstallFailed() {
    m_bSuccess = FALSE;
}

HWND CSetupApp::GetReportOwner() {
    CWizardPage* pPage = GetCurrentPage();
    if (pPage != NULL && pPage->m_hWnd != NULL)
        return pPage->m_hWnd;
    return m_pMainWnd != NULL ? m_pMainWnd->m_hWnd : NULL;
}

void CSetupApp::OnStepFailed(LPCSTR lpszText) {
    ::LogEvent(this, "%s", lpszText);
    // A step of the installation run that failed leaves the layer incomplete: the run
    // goes on, and ends on the page that says so.
    if (GetProgressReceiver() != NULL)
        m_bSuccess = FALSE;
}

CProgramItemMap* CSetupApp::GetProgramItems() {
    return m_pProgramItems;
}

CDestinationMap* CSetupApp::GetDestinations() {
    return m_pDestinations;
}

CString CSetupApp::GetGroupName() {
    return m_strGroupName;
}

void CSetupApp::LogEvent(LPCTSTR lpszText) {
    ::LogEvent(this, "%s", lpszText);
}

void CSetupApp::PumpMessages() {
    ::PumpMessages();
}

// ---- The copy engine's site -------------------------------------------------------------

BOOL CSetupApp::GetDestinationFolder(int nId, CPathName& folder) {
    const CDestination* pDestination = m_pDestinations->Find(nId);
    if (pDestination == NULL)
        return FALSE;
    folder = pDestination->m_path;
    return TRUE;
}

CString CSetupApp::GetGroupKey(const CGroup* pGroup) {
    return pGroup != NULL ? pGroup->m_strKey : CString();
}

BOOL CSetupApp::IsInstallSucceeding() {
    return m_bSuccess;
}

void CSetupApp::SetRestartNeeded() {
    m_bRestartNeeded = TRUE;
}

void CSetupApp::IncrementSharedDllCount(LPCTSTR lpszPath) {
    CSharedDllCount count(lpszPath);
    count.Increment();
}

void CSetupApp::SetProgramItemPath(LPCTSTR lpszFileName, LPCTSTR lpszPath) {
    CProgramItem* pItem = m_pProgramItems->FindByFileName(lpszFileName);
    if (pItem != NULL)
        pItem->m_path.SetPath(lpszPath);
}

BOOL CSetupApp::AskContinueAfterError(CException* pException, LPCTSTR lpszFileName) {
    return ReportErrorAsk(IDS_CANNOTINSTALL, pException, lpszFileName);
}

void CSetupApp::PumpWaitingMessages() {
    ::PumpMessages();
}
