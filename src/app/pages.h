// pages.h : the page classes of the wizard, one per page template, and what each does on
// its own. CreateWizardPage (wizard.h) makes them.
//
//   install:  102 -> 114 -> [1537 when a condition is not met] -> 108 -> 1549 -> 115,
//             1558 or 116
//   removal:  1545 -> 114 -> 1546 -> 1550 -> 1547
#pragma once

#include "app/wizard.h"
#include "engine/installitem.h"
#include "engine/installmember.h"
#include "ui/gauge.h"

class CWelcomePage : public CWizardPage {
public:
    CWelcomePage();
};

// Reads the setup information file (or, removing, the installation record) into the
// application's model; shown only until another page has replaced it.
class CReadInfoPage : public CWizardPage {
public:
    CReadInfoPage();
    int RunStep() override;
    BOOL ShouldShow() override;
};

// Lists the unmet install conditions; Continue leads to 116, or with switch I to 108.
// Shown only when the conditions check finds one unmet.
class CConditionsPage : public CWizardPage {
public:
    CConditionsPage();
    // !CheckInstallConditions(): asked each time navigation reaches the page.
    BOOL ShouldShow() override;
    // TRUE when every condition is met; else the first unmet one's line is added.
    virtual BOOL CheckInstallConditions();
    BOOL OnInitDialog() override;
    // Continue: to 108 with switch I; else to 116, and the run has failed.
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CString m_strConditions; // one "- text\r\n" line per failed check
};

// Appends "- ", string nID formatted with the further arguments, and CR LF to the page's
// list of unmet conditions.
void AFX_CDECL AddConditionText(CConditionsPage* pPage, UINT nID, ...);

// Copies the files and installs the layer (InstallFiles). Its Cancel only asks the
// running step to stop at its next progress report. Under the page's text it shows the
// file being copied (1008), the gauge (1010) and the file's progress (1009).
class CCopyPage : public CWizardPage, public CCopyProgressPage {
public:
    CCopyPage();
    void PositionPage() override;
    BOOL OnInitDialog() override;
    int RunStep() override;
    // Enter leaves the copying page no more than Escape does: only its step moves on.
    void OnOK() override;
    void OnCancel() override;

    // The installation run: the items of the selected groups, the ASPI components, the
    // program items and the installation record. 116 when the item copying failed or was
    // cancelled, else m_nNextPage.
    int InstallFiles();
    // Shows the item's name and installs it.
    void CopyItem(CInstallItem* pItem);
    // At every progress report of the copy engine: pumps messages, asks about a pending
    // cancel, and moves the gauge, the progress text and the billboards on.
    void OnProgress();

    void SetCurrentMember(CInstallMember* pMember) override;
    void OnInstallCancelled() override;

    BOOL m_bCancelRequested;
    CGauge m_wndGauge;
    CInstallMember* m_pCurrentMember;
};

// The copying page while its step runs, else NULL: the copy engine's progress reports go
// to it.
CCopyPage* GetProgressReceiver();

// Registers the application (App Paths and Uninstall) and chooses the last page: 116
// after a failure, 1558 when a file waits for the restart, else 115.
class CRegisterPage : public CWizardPage {
public:
    CRegisterPage();
    int RunStep() override;
    int RegisterComponents();
};

class CCompletePage : public CWizardPage {
public:
    CCompletePage();
};

class CNotCompletePage : public CWizardPage {
public:
    CNotCompletePage();
};

// Offers to restart the computer: Restart asks the system to restart (the system then
// ends the program); Don't Restart ends the run.
class CRestartPage : public CWizardPage {
public:
    CRestartPage();

protected:
    afx_msg void OnRestart();
    afx_msg void OnDontRestart();

    DECLARE_MESSAGE_MAP()
};

// The first page of a removal; its Cancel asks nothing.
class CRemoveWelcomePage : public CWizardPage {
public:
    CRemoveWelcomePage();
    BOOL ConfirmCancel() override;
};

// Removes what the installation put on the machine (UninstallApplication).
class CRemovePage : public CWizardPage {
public:
    CRemovePage();
    int RunStep() override;
    // The recorded files of every group, the program items, the empty destination
    // folders, the driver, and every saved DLL back in its place. m_nNextPage.
    int UninstallApplication();
};

// Removes the application's registry entries (UnregisterComponents).
class CUnregisterPage : public CWizardPage {
public:
    CUnregisterPage();
    int RunStep() override;
    int UnregisterComponents();
};

// The last page of a removal: its bar reads "&Finish" and has no Back.
class CRemovedPage : public CWizardPage {
public:
    CRemovedPage();
};
