#include "afx/afxdlgs.h"

#include "afx/module.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName,
                         DWORD dwFlags, LPCTSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog) {
    m_pParentWnd = pParentWnd;
    std::memset(&m_ofn, 0, sizeof(m_ofn));
    m_szFileName[0] = '\0';
    m_szFileTitle[0] = '\0';
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof(m_szFileName);
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof(m_szFileTitle);
    m_ofn.Flags = dwFlags | OFN_ENABLEHOOK | OFN_EXPLORER;
    m_ofn.lpfnHook = AfxCommDlgProc;
    m_ofn.hInstance = AfxGetResourceHandle();
    if (lpszDefExt != NULL) {
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt;
    }
    if (lpszFileName != NULL)
        lstrcpynA(m_szFileName, lpszFileName, sizeof(m_szFileName));
    if (lpszFilter != NULL) {
        // '|' stands for the zero bytes that separate the texts.
        m_strFilter = lpszFilter;
        LPTSTR pch = m_strFilter.GetBuffer(0);
        for (; *pch != '\0'; pch++)
            if (*pch == '|')
                *pch = '\0';
        m_strFilter.ReleaseBuffer(static_cast<int>(pch - static_cast<LPCTSTR>(m_strFilter)));
        m_ofn.lpstrFilter = m_strFilter;
    }
}

INT_PTR CFileDialog::DoModal() {
    ASSERT(m_hWnd == NULL);
    m_ofn.hwndOwner = GetSafeOwner_(m_pParentWnd != NULL ? m_pParentWnd->m_hWnd : NULL, NULL);
    m_ofn.lCustData = reinterpret_cast<LPARAM>(this);
    m_ofn.lpfnHook = AfxCommDlgProc;
    m_ofn.Flags |= OFN_ENABLEHOOK;
    const BOOL bResult =
        m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    // The system destroyed the dialog, and WM_NCDESTROY detached the object.
    if (m_hWnd != NULL)
        Detach();
    return bResult ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const {
    return CString(m_ofn.lpstrFile);
}

CString CFileDialog::GetFileName() const {
    return m_ofn.lpstrFileTitle != NULL ? CString(m_ofn.lpstrFileTitle) : CString();
}

void CFileDialog::OnOK() {
    Default();
}

void CFileDialog::OnCancel() {
    Default();
}

void CFileDialog::OnLBSelChangedNotify(UINT, UINT, UINT) {}

BOOL CFileDialog::OnFileNameOK() {
    return FALSE;
}

UINT_PTR CALLBACK AfxCommDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const OPENFILENAMEA* pofn = reinterpret_cast<const OPENFILENAMEA*>(lParam);
        CFileDialog* pDlg = reinterpret_cast<CFileDialog*>(pofn->lCustData);
        if (pDlg == NULL || !pDlg->SubclassWindow(hWnd))
            return TRUE;
        return static_cast<UINT_PTR>(pDlg->OnInitDialog());
    }
    CFileDialog* pDlg = DYNAMIC_DOWNCAST(CFileDialog, CWnd::FromHandlePermanent(hWnd));
    if (pDlg == NULL)
        return 0;
    static const UINT s_nSelChange = ::RegisterWindowMessageA(LBSELCHSTRINGA);
    static const UINT s_nFileOk = ::RegisterWindowMessageA(FILEOKSTRINGA);
    if (message == s_nSelChange) {
        pDlg->OnLBSelChangedNotify(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    }
    if (message == s_nFileOk)
        return static_cast<UINT_PTR>(pDlg->OnFileNameOK());
    return 0;
}
