#include "afx/ddx.h"

#include "afx/exceptions.h"
#include "afx/winapp.h"
#include "afx/winstate.h"

#include <climits>
#include <cstdio>

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
    const HWND hWndCtrl = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    if (hWndCtrl == NULL) {
        TRACE("Error: no data exchange control with ID 0x%04X.\n", nIDC);
        ASSERT(FALSE);
        AfxThrowNotSupportedException();
    }
    m_hWndLastControl = hWndCtrl;
    m_bEditLastControl = FALSE;
    return hWndCtrl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    const HWND hWndCtrl = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return hWndCtrl;
}

void CDataExchange::Fail() {
    if (!m_bSaveAndValidate) {
        TRACE("Warning: CDataExchange::Fail called when not validating.\n");
    } else if (m_hWndLastControl != NULL) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl)
            ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

namespace {

// Sets the text only when it differs, so that an unchanged edit does not flicker or lose
// its selection.
void SetWindowTextIfChanged(HWND hWnd, LPCTSTR lpszNew) {
    CString strOld;
    const int nLen = ::GetWindowTextLengthA(hWnd);
    ::GetWindowTextA(hWnd, strOld.GetBufferSetLength(nLen), nLen + 1);
    strOld.ReleaseBuffer();
    if (strOld != lpszNew)
        ::SetWindowTextA(hWnd, lpszNew);
}

CString WindowText(HWND hWnd) {
    CString str;
    const int nLen = ::GetWindowTextLengthA(hWnd);
    ::GetWindowTextA(hWnd, str.GetBufferSetLength(nLen), nLen + 1);
    str.ReleaseBuffer();
    return str;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The library's simple "%d" reading: blanks, an optional sign, digits, blanks. A result
// of 0 that does not start with '0' is no number (so "-0" and "+0" fail, as there).
bool ParseInt(LPCTSTR psz, int& value) {
    while (IsBlank(*psz))
        ++psz;
    const char chFirst = *psz;
    bool bNegative = false;
    if (*psz == '+' || *psz == '-')
        bNegative = *psz++ == '-';
    long long l = 0;
    bool bDigits = false;
    for (; *psz >= '0' && *psz <= '9'; ++psz) {
        bDigits = true;
        if (l <= static_cast<long long>(INT_MAX) + 1)
            l = l * 10 + (*psz - '0');
    }
    if (!bDigits)
        return false;
    if (bNegative)
        l = -l;
    if (l > INT_MAX)
        l = INT_MAX;
    if (l < INT_MIN)
        l = INT_MIN;
    if (l == 0 && chFirst != '0')
        return false;
    while (IsBlank(*psz))
        ++psz;
    if (*psz != '\0')
        return false;
    value = static_cast<int>(l);
    return true;
}

} // namespace

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    const HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = WindowText(hWndCtrl);
    else
        SetWindowTextIfChanged(hWndCtrl, value);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    const HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        const CString strText = WindowText(hWndCtrl);
        if (!ParseInt(strText, value)) {
            AfxMessageBox(AFX_IDP_PARSE_INT);
            pDX->Fail();
        }
    } else {
        char szT[32];
        std::snprintf(szT, sizeof szT, "%d", value);
        SetWindowTextIfChanged(hWndCtrl, szT);
    }
}

void AFXAPI DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    ASSERT(nChars >= 1);
    if (pDX->m_bSaveAndValidate && value.GetLength() > nChars) {
        char szT[32];
        std::snprintf(szT, sizeof szT, "%d", nChars);
        CString prompt;
        AfxFormatString1(prompt, AFX_IDP_PARSE_STRING_SIZE, szT);
        AfxMessageBox(prompt, MB_ICONEXCLAMATION, AFX_IDP_PARSE_STRING_SIZE);
        pDX->Fail();
    } else if (pDX->m_hWndLastControl != NULL && pDX->m_bEditLastControl) {
        ::SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
    }
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    AFX_THREAD_STATE* pState = AfxGetThreadState();
    const HWND hWndOldLockout = pState->m_hLockoutNotifyWindow;
    pState->m_hLockoutNotifyWindow = m_hWnd;
    BOOL bOK = FALSE;
    try {
        DoDataExchange(&dx);
        bOK = TRUE;
    } catch (CUserException* e) {
        // The user has been told already.
        e->Delete();
    } catch (CException* e) {
        e->ReportError(MB_ICONEXCLAMATION, AFX_IDP_INTERNAL_FAILURE);
        e->Delete();
    }
    pState->m_hLockoutNotifyWindow = hWndOldLockout;
    return bOK;
}
