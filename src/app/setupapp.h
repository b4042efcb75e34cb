// setupapp.h : CSetupApp, the application object of setup (the one CWinApp, theApp).
//
// It holds everything that outlives a wizard page: the installation model, the three
// file locations (setup information file, source folder, installation record), the
// switches of the command line and the outcome of the run. InitInstance builds the
// empty model, reads the switches, shows the main window and opens the first page;
// ExitInstance deletes the pages, writes the status report, frees the model and, after a
// successful removal, starts the uninstall program. Every other part reaches it through
// GetSetupApp().
#pragma once

#include "afx/afxwin.h"
#include "app/eventlog.h"
#include "aspi/aspicomp.h"
#include "engine/installitem.h"
#include "engine/pathname.h"
#include "setupinfo/setupinfo.h"
#include "system/progitems.h"
#include "ui/mainwnd.h"

class CSetupApp : public CWinApp,
                  public CEventLogSite,
                  public CInstallSite,
                  public CMainWndSite,
                  public CAspiReportSite,
                  public CProgramItemSite {
public:
    CSetupApp();
    ~CSetupApp() override;

    CString m_strTitle;       // string 4: the main window's caption
    CString m_strGroupName;   // string 6: the program group
    CString m_strProductName; // string 22
    CString m_strAppFileName; // string 21 (the table has none: empty)
    BOOL m_bUninstall;        // switch U
    CDestinationMap* m_pDestinations;
    CGroupMap* m_pGroups;
    CProgramItemMap* m_pProgramItems;
    CInstallItemList* m_pInstallItems;
    CDisketteArray* m_pDiskettes;
    CPathName* m_pSetupInfoPath; // the program's path with extension "ini"
    CPathName* m_pSourcePath;    // the program's folder
    CPathName* m_pLogPath;       // the Windows folder's myapp.log
    BOOL m_bSuccess;             // TRUE until something fails; never set again
    BOOL m_bBatch;               // switch B
    BOOL m_bIgnoreConditions;    // switch I
    BOOL m_bRestartNeeded;       // a replacement waits for the next restart
    int m_nSetupType;            // switch T: the setup type for SelectGroups; -1 without it

    BOOL InitInstance() override;
    int ExitInstance() override;
    // Reports the exception under message 9 and goes on; the result is 0.
    LRESULT ProcessWndProcException(CException* e, const MSG* pMsg) override;

    // Applies the switches D, U, B, I and T of the command line, in that order. A setup
    // type other than 0 to 4 is logged and left out.
    void ParseSwitches();
    // Selects the groups for the setup type of switch T, when it was given; called once
    // the setup information is read.
    void ApplySetupType();
    // The removal reads the installation record in place of the setup information file;
    // opens page 1545.
    void BeginUninstall();
    // Makes lpszFileName of diskette nDiskette reachable in the source folder: there, in
    // the folder of the diskette's number beside it (which becomes the source folder), or
    // through the insert-diskette dialog. FALSE when the user cancelled the dialog.
    BOOL PromptForFile(LPCTSTR lpszFileName, int nDiskette) override;
    void SetSourceFolder(LPCTSTR lpszFolder);
    CPathName* GetLogPath() override;
    // Writes destinations, groups and program items into the installation record.
    void SaveInstallRecord();
    // Selects the groups for setup type 0 (none), 1 (minimum), 2 (typical), 3 (custom)
    // or 4 (all).
    void SelectGroups(int nSetupType);
    // Starts _vwdinst.exe of the system folder with "/U /PP:" and the short path of the
    // program's profile file, without waiting.
    void RunUninstallProgram();

    // The installation model as the readers and writers take it.
    CSetupModel GetModel();
    CPathName GetSourcePath() override;
    // The copying page's progress receiver joins here with the install sequence.
    void OnItemProgress(CInstallItem* pItem) override;

    // ---- The copy engine's site
    BOOL GetDestinationFolder(int nId, CPathName& folder) override;
    CString GetGroupKey(const CGroup* pGroup) override;
    BOOL IsInstallSucceeding() override;
    void SetRestartNeeded() override;
    // HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDLLs,
    // the path's REG_DWORD count one higher.
    void IncrementSharedDllCount(LPCTSTR lpszPath) override;
    void SetProgramItemPath(LPCTSTR lpszFileName, LPCTSTR lpszPath) override;
    // Message 17 with the file name, Continue or Cancel.
    BOOL AskContinueAfterError(CException* pException, LPCTSTR lpszFileName) override;
    void PumpWaitingMessages() override;

    // What the main window asks: m_strTitle, m_bBatch, and clearing m_bSuccess.
    LPCTSTR GetMainWndTitle() const override;
    BOOL IsBatchRun() const override;
    void MarkInstallFailed() override;

    // The ASPI steps' messages belong to the page shown; each failure goes to the event
    // log, and one during the installation run makes its outcome a failed one.
    HWND GetReportOwner() override;
    void OnStepFailed(LPCSTR lpszText) override;

    // What the program items need: the model's items, destinations and group name, the
    // event log and the message pump.
    CProgramItemMap* GetProgramItems() override;
    CDestinationMap* GetDestinations() override;
    CString GetGroupName() override;
    void LogEvent(LPCTSTR lpszText) override;
    void PumpMessages() override;
};

inline CSetupApp* GetSetupApp() {
    return static_cast<CSetupApp*>(AfxGetApp());
}
