// CDialog: dialogs from the program's dialog templates, modeless or modal.
//
//     CAboutDlg dlg;                       // CDialog(IDD_ABOUT, pParent)
//     if (dlg.DoModal() == IDOK) ...       // DialogBoxParamA: returns after EndDialog
//
//     m_pPage = new CPageDlg;              // modeless: Create(IDD_PAGE, pParent)
//     m_pPage->Create(IDD_PAGE, this);     // the dialog stays until DestroyWindow
//
// The dialog procedure is the library's own (AfxDlgProc); the dialog window is subclassed
// at its first message, so every message goes through the message map, and unhandled ones
// go on to the system's dialog procedure (DefDlgProcA). WM_INITDIALOG calls OnInitDialog.
// The Enter and Escape keys reach OnOK and OnCancel as IDOK and IDCANCEL commands. A
// modeless dialog gets its navigation keys from the application's message loop
// (PreTranslateMessage); a modal one from DialogBoxParamA's own loop.
#pragma once

#include "afx/wnd.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = NULL);
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);
    ~CDialog() override;

    // Modeless. The parent is the main window when pParentWnd is NULL.
    BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = NULL);
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = NULL);
    // From a template in memory (the journal records no template id for it).
    BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = NULL);
    // Modal, owned by the parent's top-level window (the main window, or its active
    // popup, when there is no parent). The result is EndDialog's, or -1 when the dialog
    // could not be made.
    virtual INT_PTR DoModal();
    // Uses the template in memory for DoModal.
    BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = NULL);

    // The default puts the members into the controls (UpdateData(FALSE)); when that
    // fails, the dialog is ended with -1. TRUE: the first control gets the focus.
    virtual BOOL OnInitDialog();
    void EndDialog(int nResult);

    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void SetDefID(UINT nID);
    DWORD GetDefID() const;
    void MapDialogRect(LPRECT lpRect) const;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

    LPCTSTR m_lpszTemplateName = NULL;
    UINT m_nIDHelp = 0;
    LPCDLGTEMPLATE m_lpDialogTemplate = NULL;
    CWnd* m_pParentWnd = NULL;

protected:
    CDialog();

    // UpdateData(TRUE); when that succeeds, EndDialog(IDOK).
    virtual void OnOK();
    // EndDialog(IDCANCEL).
    virtual void OnCancel();
    // The application's dialog colours (CWinApp::SetDialogBkColor) for the dialog, its
    // static texts and buttons.
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateDlg(LPCTSTR lpszTemplateName, LPCDLGTEMPLATE lpTemplate, CWnd* pParentWnd);
    void SetTemplateName(LPCTSTR lpszTemplateName);
    CString m_strTemplateName;
};

// The dialog procedure of the library's dialogs.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
