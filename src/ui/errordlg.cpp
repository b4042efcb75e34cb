// errordlg.cpp : the error report dialog and the report functions.
#include "ui/errordlg.h"

#include "resources/resource.h"

#include <stdarg.h>

namespace {

// The message text is kept in a buffer of this size, so at most 511 characters.
const int nMessageBufferSize = 512;
// wvsprintfA writes at most 1024 bytes, its terminating zero included.
const int nSystemFormatSize = 1024;

// The string nMessageID formatted with the arguments, cut to fit the message buffer.
void FormatMessageText(char* pszMessage, UINT nMessageID, va_list argList) {
    // The arguments must match the format specifiers of the string resource, which the compiler
    // cannot check. A result of 700 characters, for example, reaches the caller as its first 511
    // and a terminating zero.
    CString strFormat;
    strFormat.LoadString(nMessageID);
    char szFormatted[nSystemFormatSize];
    szFormatted[0] = '\0';
    wvsprintfA(szFormatted, strFormat, argList);
    lstrcpynA(pszMessage, szFormatted, nMessageBufferSize);
}

} // namespace

// ---- CErrorDialog -----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CErrorDialog, CExpandDialog)

BEGIN_MESSAGE_MAP(CErrorDialog, CExpandDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CErrorDialog::CErrorDialog()
    : CExpandDialog(IDD_ERROR, NULL), m_bAskContinue(FALSE),
      m_nIconID(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(IDI_EXCLAMATION))) {
    // Without the brush or the font the dialog still shows, in the platform's colours
    // and the dialog's font.
    m_brBackground.CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    m_fontDetails.CreatePointFontEx(NULL, "Arial", 8, FALSE, FALSE, 0, 0, 0, FALSE, FALSE,
                                    ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                    DEFAULT_QUALITY, DEFAULT_PITCH);
}

CErrorDialog::~CErrorDialog() {}

// Data goes one way, from the members to the controls, and the saving pass returns early. The
// members must therefore be filled before DoModal, as ShowErrorDialog does.
void CErrorDialog::DoDataExchange(CDataExchange* pDX) {
    CExpandDialog::DoDataExchange(pDX);
    if (pDX->m_bSaveAndValidate)
        return;
    // With a NULL instance LoadIcon looks among the system's predefined icons, so m_nIconID has to
    // be one of the IDI_ values. Such icons are shared and are not destroyed here.
    const HICON hIcon = ::LoadIconA(NULL, MAKEINTRESOURCEA(m_nIconID));
    SendDlgItemMessageA(m_hWnd, IDC_ERRORICON, STM_SETICON, reinterpret_cast<WPARAM>(hIcon), 0);
    SetDlgItemText(IDC_MESSAGE, m_strMessage);
    SetDlgItemText(IDC_ERRORNAME, m_strErrorName);
    SetDlgItemText(IDC_DESCRIPTION, m_strDescription);
    SetDlgItemText(IDC_ERRORINFO, m_strErrorInfo);
}

BOOL CErrorDialog::OnInitDialog() {
    CExpandDialog::OnInitDialog();

    // When the user is asked, both buttons get the continue and cancel captions. Otherwise IDOK
    // keeps the template's caption and the cancel button is hidden, leaving a plain notice.
    if (m_bAskContinue) {
        CString strText;
        strText.LoadString(IDS_CONTINUEOPERATION);
        SetDlgItemText(IDOK, strText);
        strText.LoadString(IDS_CANCELOPERATION);
        SetDlgItemText(IDCANCEL, strText);
    } else {
        CWnd* pCancel = GetDlgItem(IDCANCEL);
        if (pCancel != NULL)
            pCancel->ShowWindow(SW_HIDE);
    }

    // WM_SETFONT does not hand the font over: the controls go on using the handle, so the font is
    // a member that lives as long as the dialog. A zero handle leaves the controls with the
    // dialog's font.
    const WPARAM wFont = reinterpret_cast<WPARAM>(m_fontDetails.GetSafeHandle());
    if (wFont != 0) {
        SendDlgItemMessageA(m_hWnd, IDC_ERRORINFO, WM_SETFONT, wFont, TRUE);
        SendDlgItemMessageA(m_hWnd, IDC_DESCRIPTION, WM_SETFONT, wFont, TRUE);
    }

    CenterWindow();
    return TRUE;
}

HBRUSH CErrorDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (pWnd != NULL && pWnd->GetDlgCtrlID() == IDC_DESCRIPTION &&
        m_brBackground.GetSafeHandle() != NULL) {
        // The text background colour and the returned brush must agree, or the text would stand on
        // blocks of another colour. The brush remains the dialog's own, so it is not created anew
        // for each message.
        pDC->SetBkColor(::GetSysColor(COLOR_BTNFACE));
        return static_cast<HBRUSH>(m_brBackground.GetSafeHandle());
    }
    return CExpandDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

// ---- Reports ----------------------------------------------------------------------------------

void AFX_CDECL ReportError(UINT nMessageID, CException* pException, ...) {
    char szMessage[nMessageBufferSize];
    va_list argList;
    va_start(argList, pException);
    FormatMessageText(szMessage, nMessageID, argList);
    va_end(argList);
    ReportException(nMessageID, szMessage, pException, FALSE,
                    static_cast<UINT>(reinterpret_cast<ULONG_PTR>(IDI_EXCLAMATION)));
}

BOOL AFX_CDECL ReportErrorAsk(UINT nMessageID, CException* pException, ...) {
    char szMessage[nMessageBufferSize];
    va_list argList;
    va_start(argList, pException);
    FormatMessageText(szMessage, nMessageID, argList);
    va_end(argList);
    // Only IDOK counts as consent: a cancel, or a dialog that could not be run, comes back as
    // FALSE.
    return ReportException(nMessageID, szMessage, pException, TRUE,
                           static_cast<UINT>(reinterpret_cast<ULONG_PTR>(IDI_EXCLAMATION))) == IDOK;
}

// Ownership depends on where the exception came from. A CXException passed in is used as it is and
// stays the caller's, while anything else, NULL included, is converted to an object that this
// function deletes on both ways out.
int AFXAPI ReportException(UINT nMessageID, LPCTSTR lpszMessage, CException* pException,
                           BOOL bAskContinue, UINT nIconID) {
    CXException* pXException;
    BOOL bConverted = FALSE;
    if (pException != NULL && pException->IsKindOf(RUNTIME_CLASS(CXException))) {
        pXException = static_cast<CXException*>(pException);
    } else {
        pXException = ConvertToXException(pException);
        bConverted = TRUE;
    }
    // For a converted exception this is the class name of the new object, not of the one passed
    // in. The string belongs to the runtime class, so it does not depend on the exception's
    // lifetime.
    const LPCSTR lpszClassName = pXException->GetRuntimeClass()->m_lpszClassName;
    // Must come before the dialog call, which takes the title and description from static strings
    // of CXException rather than from the object.
    pXException->LoadMessageTexts();

    int nResult;
    // An MFC exception thrown while the dialog is built or run would otherwise skip the Delete
    // below; after the cleanup the same exception goes on to the caller.
    try {
        nResult = ShowErrorDialog(nMessageID, lpszMessage, lpszClassName, pXException->m_nCode,
                                  CXException::s_strErrorTitle, CXException::s_strErrorText,
                                  bAskContinue, nIconID);
    } catch (CException*) {
        if (bConverted)
            pXException->Delete();
        throw;
    }
    if (bConverted)
        pXException->Delete();
    return nResult;
}

int AFXAPI ShowErrorDialog(UINT nMessageID, LPCTSTR lpszMessage, LPCTSTR lpszClassName, int nCode,
                           LPCTSTR lpszTitle, LPCTSTR lpszDescription, BOOL bAskContinue,
                           UINT nIconID) {
    CErrorDialog dlg;
    // Message 1200 with code 5 and class CXException reads "1200.5 (CXException)". A NULL class
    // name leaves the parentheses empty, since %s needs a valid string.
    dlg.m_strErrorInfo.Format("%d.%d (%s)", static_cast<int>(nMessageID), nCode,
                              lpszClassName != NULL ? lpszClassName : "");
    dlg.m_strMessage = lpszMessage;
    dlg.m_strErrorName = lpszTitle;
    dlg.m_strDescription = lpszDescription;
    dlg.m_bAskContinue = bAskContinue;
    dlg.m_nIconID = nIconID;
    // DoModal returns after the window is gone, so the dialog with its font and brush can live on
    // the stack. The result is the ID of the button that closed it.
    return static_cast<int>(dlg.DoModal());
}
