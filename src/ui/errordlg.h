// errordlg.h : the error report dialog (template IDD_ERROR) and the report functions.
//
// Every failure the user is told about comes here with the message that names the failed
// operation and the exception that says what went wrong:
//
//     catch (CException* e) {
//         ReportError(IDS_CANNOTCONTINUE, e);                   // OK only
//         e->Delete();
//     }
//     if (!ReportErrorAsk(IDS_CANNOTINSTALL, e, (LPCTSTR)strName))   // Continue/Cancel
//         ...
//
// An exception outside the extended family is reported as its extended equivalent
// (ConvertToXException); that copy is deleted after the dialog closes, the caught
// exception stays the catcher's. The dialog shows the message, the exception's title, and
// when folded out its description and the line "<message id>.<code> (<class name>)".
#pragma once

#include "afx/afxwin.h"
#include "errors/xexception.h"
#include "ui/expanddlg.h"
#include "ui/fontex.h"

class CErrorDialog : public CExpandDialog {
    DECLARE_DYNAMIC(CErrorDialog)
public:
    // The owner is the platform's default (no parent is given).
    CErrorDialog();
    ~CErrorDialog() override;

    CString m_strMessage;     // control 141
    CString m_strErrorName;   // control 140
    CString m_strDescription; // control 152
    CString m_strErrorInfo;   // control 144
    BOOL m_bAskContinue;      // "Continue Operation" / "Cancel Operation" instead of OK
    // The background of the description box (the button-face colour).
    CBrush m_brBackground;
    // 8-point "Arial" for the description and the error information line.
    CFontEx m_fontDetails;
    UINT m_nIconID; // the system icon of control 142, by number (32515: IDI_EXCLAMATION)

protected:
    // Fills the controls; nothing is read back.
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // The description box is drawn on the button-face colour.
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()
};

// The message nMessageID formatted with the values after pException (wvsprintf rules,
// cut to 511 characters), reported with OK only.
void AFX_CDECL ReportError(UINT nMessageID, CException* pException, ...);
// The same with "Continue Operation" / "Cancel Operation": TRUE for Continue, FALSE for
// Cancel, Esc or the close box.
BOOL AFX_CDECL ReportErrorAsk(UINT nMessageID, CException* pException, ...);
// Reports pException under an already formatted message; the result is the dialog's
// (IDOK or IDCANCEL, -1 when it could not be shown).
int AFXAPI ReportException(UINT nMessageID, LPCTSTR lpszMessage, CException* pException,
                           BOOL bAskContinue, UINT nIconID);
// Shows the dialog with the given texts; the error information line is made of
// nMessageID, nCode and lpszClassName. The result is the dialog's.
int AFXAPI ShowErrorDialog(UINT nMessageID, LPCTSTR lpszMessage, LPCTSTR lpszClassName, int nCode,
                           LPCTSTR lpszTitle, LPCTSTR lpszDescription, BOOL bAskContinue,
                           UINT nIconID);
