// wizard.h : the wizard page framework: CWizardPage, the page registry, navigation
// (GoToPage) and the Back / Next / Cancel bar (CButtonBar).
//
// A page is a modeless dialog owned by the main window, made from the dialog template
// whose id is the page's id the first time the page is shown, and afterwards only shown
// and hidden. When its window has been made the page posts itself WM_RUNSTEP, whose
// handler runs the page's step (RunStep); a step that names a page goes there at once,
// otherwise the page waits for Next, Back or Cancel (or, in a batch run, proceeds as if
// Next had been pressed).
//
// The registry (a map from page id to page) owns the pages from their construction to
// DeleteAllPages, which the application's exit calls.
#pragma once

#include "afx/afxwin.h"

// The message a page posts itself to run its step.
#define WM_RUNSTEP (WM_USER + 201)

// The page that every failure and every confirmed cancel leads to.
#define PAGE_NOTCOMPLETE 116
// m_nNextPage of a final page: navigation there ends the run.
#define PAGE_END (-1)

class CButtonBar;

class CWizardPage : public CDialog {
    DECLARE_DYNAMIC(CWizardPage)
public:
    // Enters the page in the registry under nIDTemplate.
    CWizardPage(UINT nIDTemplate, int nNextPage);
    ~CWizardPage() override;

    int m_nPageId;      // the template id
    int m_nNextPage;    // where Next leads; -1 ends the run
    int m_nButtonBarId; // 129 with the button bar, 0 without
    BOOL m_bLeft;       // another page has replaced this one
    int m_nPrevPage;    // where Back leads; 0 for nowhere
    CButtonBar* m_pButtonBar;

    // Places the page window; by default centres it.
    virtual void PositionPage();
    // The page's work, run once after its window was made. Non-zero: the page to go to.
    virtual int RunStep();
    // Asked by Cancel on a page that is not final; by default asks the user.
    virtual BOOL ConfirmCancel();
    // FALSE makes navigation pass over the page.
    virtual BOOL ShouldShow();
    // Makes the modeless dialog window from template m_nPageId.
    virtual BOOL CreatePageWindow();

    // Marks the run as failed and makes Next lead to page 116.
    void FailSetup();

    BOOL OnInitDialog() override;
    void OnOK() override;     // GoToPage(m_nNextPage, FALSE)
    void OnCancel() override; // ends a final page, else confirms and fails the run
    afx_msg void OnBack();    // GoToPage(m_nPrevPage, TRUE)

protected:
    afx_msg LRESULT OnRunStep(WPARAM wParam, LPARAM lParam);
    afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);

    DECLARE_MESSAGE_MAP()
};

// The Back / Next / Cancel bar: a child dialog of its page (template 129), moved below
// the page's client area when it is initialised; the page grows to take it.
class CButtonBar : public CDialog {
    DECLARE_DYNAMIC(CButtonBar)
public:
    explicit CButtonBar(CWizardPage* pPage);

    BOOL Create();
    BOOL OnInitDialog() override;

    CWizardPage* m_pPage;

protected:
    void OnOK() override;     // Next, also Enter inside the bar
    void OnCancel() override; // Cancel, also Escape inside the bar
    afx_msg void OnNext();
    afx_msg void OnBack();

    DECLARE_MESSAGE_MAP()
};

// The page of the registry with that id, or NULL.
CWizardPage* FindPage(int nPageId);
// The page shown last; NULL before the first.
CWizardPage* GetCurrentPage();
// A new page of the class for nPageId (entered in the registry), or NULL for an id
// that no page class has.
CWizardPage* CreateWizardPage(int nPageId);
// Shows page nPageId, passing over pages whose ShouldShow is FALSE (following their
// Back target when bBackwards, else their Next target); -1 destroys the main window,
// which ends the run. Raises the class library's resource exception when a page window
// cannot be made. The result is that of the last show call.
BOOL GoToPage(int nPageId, BOOL bBackwards);
// Deletes every page of the registry and empties it.
void DeleteAllPages();
