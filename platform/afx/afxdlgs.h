// afxdlgs.h : CFileDialog, the Open and Save As common dialogs.
//
//     CFileDialog dlg(TRUE, "txt", NULL, OFN_HIDEREADONLY, "Text (*.txt)|*.txt||");
//     if (dlg.DoModal() == IDOK) ... dlg.GetPathName() ...
//
// The dialog is the system's (GetOpenFileNameA, GetSaveFileNameA); the object takes part
// through the hook procedure: at WM_INITDIALOG the dialog window is subclassed, so its
// messages go through the message map first and the ones left over (Default) on to the
// system's dialog; OnInitDialog runs then. Selection changes in the dialog's lists reach
// OnLBSelChangedNotify, the name the user accepts OnFileNameOK. OK and Cancel are the
// system dialog's own unless a derived class handles them before calling the base.
//
// The filter is given as "text|pattern|text|pattern||", '|' standing for the zero
// bytes the system wants. Only the old-style dialog is offered by the simulated machine,
// so a class that uses a template of its own clears OFN_EXPLORER.
#pragma once

#include "afx/dialog.h"
#include "win32/win32.h"

class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = NULL, LPCTSTR lpszFileName = NULL,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = NULL,
                CWnd* pParentWnd = NULL);

    // IDOK when a name was chosen, IDCANCEL when the user cancelled or the dialog failed
    // (CommDlgExtendedError tells which).
    INT_PTR DoModal() override;

    CString GetPathName() const;
    CString GetFileName() const;

    OPENFILENAMEA m_ofn;

protected:
    // The system dialog's OK processing (it may open a folder instead of ending).
    void OnOK() override;
    void OnCancel() override;
    // A list's selection changed: nIDBox the list, iCurSel its selection, nCode a
    // CD_LBSEL code.
    virtual void OnLBSelChangedNotify(UINT nIDBox, UINT iCurSel, UINT nCode);
    // TRUE refuses the name and keeps the dialog open.
    virtual BOOL OnFileNameOK();

    BOOL m_bOpenFileDialog;
    CString m_strFilter;
    CString m_strDefExt;
    char m_szFileName[_MAX_PATH];
    char m_szFileTitle[64];

    friend UINT_PTR CALLBACK AfxCommDlgProc(HWND, UINT, WPARAM, LPARAM);
};

// The hook procedure of CFileDialog.
UINT_PTR CALLBACK AfxCommDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
