// pages.h : the page classes of the wizard, one per page template, and what each does on
// its own. CreateWizardPage (wizard.h) makes them.
//
//   install:  102 -> 114 -> [1537 when a condition is not met] -> 108 -> 1549 -> 115,
//             1558 or 116
//   removal:  1545 -> 114 -> 1546 -> 1550 -> 1547
#pragma once

#include "app/wizard.h"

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
class CConditionsPage : public CWizardPage {
public:
    CConditionsPage();
    BOOL ShouldShow() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CString m_strConditions; // one "- text\r\n" line per failed check
};

// Copies the files and installs the layer. Its Cancel only asks the running step to
// stop at its next progress report.
class CCopyPage : public CWizardPage {
public:
    CCopyPage();
    void PositionPage() override;
    int RunStep() override;
    void OnCancel() override;

    BOOL m_bCancelRequested;
};

class CRegisterPage : public CWizardPage {
public:
    CRegisterPage();
    int RunStep() override;
};

class CCompletePage : public CWizardPage {
public:
    CCompletePage();
};

class CNotCompletePage : public CWizardPage {
public:
    CNotCompletePage();
};

// Offers to restart the computer.
class CRestartPage : public CWizardPage {
public:
    CRestartPage();

protected:
    afx_msg void OnDontRestart();

    DECLARE_MESSAGE_MAP()
};

// The first page of a removal; its Cancel asks nothing.
class CRemoveWelcomePage : public CWizardPage {
public:
    CRemoveWelcomePage();
    BOOL ConfirmCancel() override;
};

class CRemovePage : public CWizardPage {
public:
    CRemovePage();
    int RunStep() override;
};

class CUnregisterPage : public CWizardPage {
public:
    CUnregisterPage();
    int RunStep() override;
};

// The last page of a removal: its bar reads "&Finish" and has no Back.
class CRemovedPage : public CWizardPage {
public:
    CRemovedPage();
};
