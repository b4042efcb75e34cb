// folderdlg.h : CFolderDialog, the folder chooser (template 138, "Change Folder").
//
// The system's old-style Save As dialog on the program's own template: its folder list,
// drive list and current-folder text (1088, hidden) are the system's; the program adds
// the path shown above the lists (1034; the edit 1002 holds the same text, hidden). The
// file name is a dummy ("jet.jet") that the system accepts in whatever folder is
// current, so OK ends the dialog with that folder chosen.
#pragma once

#include "afx/afxwin.h"

class CFolderDialog : public CFileDialog {
    DECLARE_DYNAMIC(CFolderDialog)
public:
    explicit CFolderDialog(CWnd* pParentWnd = NULL);

    // Lets the user pick a folder, starting at strPath (or the nearest folder above it
    // that exists); on OK strPath becomes the folder picked. An empty strPath is refused
    // with message 27 and the dialog is not opened.
    void BrowseForFolder(CString& strPath);

    CString m_strCurrentDir; // 1088: the system dialog's current folder
    CString m_strPath;       // 1002
    CString m_strPathText;   // 1034
    BOOL m_bInitialized;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

protected:
    void OnOK() override;
    void OnLBSelChangedNotify(UINT nIDBox, UINT iCurSel, UINT nCode) override;

private:
    CString m_strInitialDir;
};
