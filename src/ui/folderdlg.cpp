/*
 * Turns the system's file dialog into a folder chooser. BrowseForFolder finds a folder to start
 * in, runs the dialog and hands m_strPath back to the caller only on IDOK. While it is open, list
 * notifications copy the system's current-folder text into both path strings, and OnOK rereads the
 * controls before it lets the dialog close.
 */
#include "ui/folderdlg.h"

#include "afx/ddx.h"
#include "engine/pathname.h"
#include "resources/resource.h"

IMPLEMENT_DYNAMIC(CFolderDialog, CFileDialog)

namespace {

// A search for a folder's own path finds nothing, so its attributes are asked.
BOOL FolderExists(const CPathName& folder) {
    const DWORD dwAttributes = ::GetFileAttributesA(folder.GetPath());
    return dwAttributes != INVALID_FILE_ATTRIBUTES &&
           (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

CFolderDialog::CFolderDialog(CWnd* pParentWnd)
    : CFileDialog(FALSE, NULL, "jet.jet", OFN_ENABLETEMPLATE | OFN_SHOWHELP | OFN_HIDEREADONLY,
                  "AllFiles (*.*) | *.* ||", pParentWnd),
      m_bInitialized(FALSE) {
    // Without this flag the system uses the old-style dialog, which the template and the list
    // notifications belong to.
    m_ofn.Flags &= ~OFN_EXPLORER;
    m_ofn.hInstance = AfxGetResourceHandle();
    m_ofn.lpTemplateName = MAKEINTRESOURCE(IDD_CHANGEFOLDER);
}

void CFolderDialog::BrowseForFolder(CString& strPath) {
    if (strPath.IsEmpty()) {
        AfxMessageBox(IDS_EMPTYPATH, MB_OK);
        return;
    }
    m_strPath = strPath;

    // The nearest folder that exists, from the path upwards.
    CPathName start;
    start.SetFolderPath(strPath);
    // Drops one folder per round. The length test ends the climb at the root even when nothing on
    // the way exists, as with a missing drive.
    for (;;) {
        CString strDirectory;
        start.GetDirectory(strDirectory);
        if (FolderExists(start) || strDirectory.GetLength() <= 1)
            break;
        start.RemoveLastFolder();
    }
    // Kept in a member because m_ofn holds only a pointer, which must stay valid while DoModal
    // runs.
    m_strInitialDir = start.GetPath();
    m_ofn.lpstrInitialDir = m_strInitialDir;

    if (DoModal() == IDOK)
        strPath = m_strPath;
}

BOOL CFolderDialog::OnInitDialog() {
    CFileDialog::OnInitDialog();
    CWnd* pCurrentDir = GetDlgItem(IDC_STC1);
    if (pCurrentDir != NULL)
        pCurrentDir->MoveWindow(0, 150, 800, 20, TRUE);
    CWnd* pPath = GetDlgItem(IDC_PATH);
    if (pPath != NULL)
        pPath->ShowWindow(SW_HIDE);
    CWnd* pPathText = GetDlgItem(IDC_PATHTEXT);
    if (pPathText != NULL)
        pPathText->ShowWindow(SW_SHOW);
    CenterWindow();
    m_strPathText = m_strPath;
    UpdateData(FALSE);
    // Set last: until then list notifications are ignored, so they cannot replace the caller's
    // path during set-up.
    m_bInitialized = TRUE;
    return TRUE;
}

void CFolderDialog::DoDataExchange(CDataExchange* pDX) {
    CFileDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_STC1, m_strCurrentDir);
    DDX_Text(pDX, IDC_PATH, m_strPath);
    DDX_Text(pDX, IDC_PATHTEXT, m_strPathText);
}

void CFolderDialog::OnLBSelChangedNotify(UINT, UINT, UINT) {
    if (!m_bInitialized)
        return;
    UpdateData(TRUE);
    m_strPath = m_strCurrentDir;
    m_strPathText = m_strCurrentDir;
    UpdateData(FALSE);
}

void CFolderDialog::OnOK() {
    // m_strPath is refilled from the hidden edit, so that control decides the result; an empty one
    // keeps the dialog open.
    UpdateData(TRUE);
    if (m_strPath.IsEmpty()) {
        AfxMessageBox(IDS_EMPTYPATH, MB_OK);
        return;
    }
    CFileDialog::OnOK();
}
