#include "app/insertdisk.h"

#include "afx/ddx.h"
#include "app/setupapp.h"
#include "resources/resource.h"
#include "setupinfo/profile.h"
#include "ui/folderdlg.h"

BEGIN_MESSAGE_MAP(CInsertDisketteDialog, CExpandDialog)
ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CInsertDisketteDialog::CInsertDisketteDialog(const CPathName& pathMissing, int nDiskette,
                                             CWnd* pParent)
    : CExpandDialog(IDD_INSERTDISK, pParent), m_pathMissing(pathMissing), m_nDiskette(nDiskette) {}

BOOL CInsertDisketteDialog::OnInitDialog() {
    // The location is set before the base puts the members into the controls: OK reads
    // it back from the (folded) edit.
    m_pathMissing.GetFolder(m_strLocation);
    CExpandDialog::OnInitDialog();

    CSetupApp* pApp = GetSetupApp();
    CString strLabel;
    if (pApp->m_pDiskettes != NULL)
        strLabel = pApp->m_pDiskettes->GetLabel(m_nDiskette);
    CString strDrive;
    if (pApp->m_pSourcePath != NULL)
        pApp->m_pSourcePath->GetDrive(strDrive);

    CString strPrompt;
    if (strLabel.IsEmpty())
        FormatText(strPrompt, "Please insert diskette %d in drive %s:", m_nDiskette,
                   (LPCTSTR)strDrive);
    else
        FormatText(strPrompt,
                   "Please insert the diskette labelled '%s' in drive %s:", (LPCTSTR)strLabel,
                   (LPCTSTR)strDrive);
    SetDlgItemText(IDC_PROMPT, strPrompt);

    CString strExplanation;
    FormatResourceText(strExplanation, IDS_INSERTDISK, (LPCTSTR)m_pathMissing.GetPath());
    SetDlgItemText(IDC_EXPLANATION, strExplanation);

    CenterWindow();
    return TRUE;
}

void CInsertDisketteDialog::DoDataExchange(CDataExchange* pDX) {
    CExpandDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_LOCATION, m_strLocation);
}

void CInsertDisketteDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    CString strFileName;
    m_pathMissing.GetFileName(strFileName);
    CPathName probe;
    probe.SetFolderPath(m_strLocation);
    probe.SetFileName(strFileName);
    if (probe.Exists()) {
        EndDialog(IDOK);
        return;
    }
    FlashWindow(TRUE);
    FlashWindow(FALSE);
    ::MessageBeep(MB_ICONASTERISK);
    // Still missing: the location and Browse come into view.
    if (!m_bExpanded)
        ToggleDetails();
}

void CInsertDisketteDialog::OnBrowse() {
    if (!UpdateData(TRUE))
        return;
    CFolderDialog dlg(this);
    dlg.BrowseForFolder(m_strLocation);
    UpdateData(FALSE);
}
