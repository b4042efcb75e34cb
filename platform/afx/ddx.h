// Dialog data exchange: moving values between a dialog's controls and its members.
//
//     void CNameDlg::DoDataExchange(CDataExchange* pDX) {
//         DDX_Text(pDX, IDC_NAME, m_strName);
//         DDV_MaxChars(pDX, m_strName, 40);
//         DDX_Text(pDX, IDC_COUNT, m_nCount);
//     }
//
// UpdateData(FALSE) puts the members into the controls; UpdateData(TRUE) reads and
// checks them. A check that fails tells the user in a message box, gives the control the
// focus (selecting an edit's text) and throws CUserException, which UpdateData catches:
// it then returns FALSE and the members read so far keep their new values.
#pragma once

#include "afx/cstring.h"
#include "afx/wnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate; // TRUE: controls to members, with checks
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl = NULL; // the control the last exchange used
    BOOL m_bEditLastControl = FALSE;

    // The control nIDC of the dialog; throws CNotSupportedException when there is none.
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Gives the last control the focus and throws CUserException.
    [[noreturn]] void Fail();
};

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// A number in the edit: blanks around it are allowed; anything else tells the user
// "Please enter an integer." and fails. As the 32-bit library (whose long is 32 bits),
// a number too large or too small for an int is taken as the int's limit.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value);
// When reading, a value longer than nChars fails; when writing, the edit is limited to
// nChars characters (EM_LIMITTEXT).
void AFXAPI DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
