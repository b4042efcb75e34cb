// CWinThread and CWinApp: the application object and its start.
//
// A program defines exactly one global object of a class derived from CWinApp; its
// constructor makes it the current application. The program's entry point WinMain,
// defined here as in the real library, calls AfxWinMain, which:
//   1. records the instance handle, command line and show command in the application
//      (m_hInstance, m_lpCmdLine, m_nCmdShow) and makes the instance the module's
//      instance and resource handle (afx/module.h);
//   2. calls InitApplication, then InitInstance; when InitInstance fails, the main
//      window (if any) is destroyed and the result is ExitInstance's;
//   3. otherwise calls Run, the message loop, whose result (ExitInstance's, called when
//      WM_QUIT arrives) is the program's exit code.
//
// The loop gives every message to PreTranslateMessage first (a modeless dialog's
// navigation keys are handled there) and calls OnIdle whenever the queue is empty.
#pragma once

#include "afx/exceptions.h"
#include "afx/wnd.h"

// Built-in prompts of the library (English texts of our own when the program's string
// table has no such string).
#define AFX_IDS_APP_TITLE 0xE000
#define AFX_IDP_NO_ERROR_AVAILABLE 0xF020
#define AFX_IDP_INTERNAL_FAILURE 0xF108
#define AFX_IDP_COMMAND_FAILURE 0xF109
#define AFX_IDP_PARSE_INT 0xF110
#define AFX_IDP_PARSE_STRING_SIZE 0xF114

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    ~CWinThread() override;

    CWnd* m_pMainWnd = NULL;
    MSG m_msgCur{};

    virtual BOOL InitInstance();
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // lCount counts the calls since the last message; return TRUE for more idle time.
    virtual BOOL OnIdle(LONG lCount);
    virtual int ExitInstance();
    virtual CWnd* GetMainWnd() { return m_pMainWnd; }
    // Called with a class-library exception that escaped a message handler; the result
    // is the message's result. The exception is deleted by the caller.
    virtual LRESULT ProcessWndProcException(CException* e, const MSG* pMsg);
    // Reads and dispatches one message; FALSE on WM_QUIT.
    virtual BOOL PumpMessage();
    // FALSE for messages that do not start a new round of idle processing (WM_PAINT,
    // mouse moves to the same point).
    virtual BOOL IsIdleMessage(MSG* pMsg);

protected:
    POINT m_ptCursorLast{-1, -1};
    UINT m_nMsgLast = 0;
};

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCTSTR lpszAppName = NULL);
    ~CWinApp() override;

    // The application's title: the name given to the constructor, else the string
    // AFX_IDS_APP_TITLE, else the module's file name without its extension.
    LPCTSTR m_pszAppName = NULL;
    LPCTSTR m_pszExeName = NULL;
    HINSTANCE m_hInstance = NULL;
    HINSTANCE m_hPrevInstance = NULL;
    LPTSTR m_lpCmdLine = NULL;
    int m_nCmdShow = SW_SHOWNORMAL;

    virtual BOOL InitApplication();
    BOOL InitInstance() override;
    int ExitInstance() override;
    int Run() override;
    BOOL OnIdle(LONG lCount) override;
    // Reports the exception to the user (a CUserException silently; the user has been
    // told already) and goes on.
    LRESULT ProcessWndProcException(CException* e, const MSG* pMsg) override;
    // AfxMessageBox's work: the application's title as the caption, a default icon.
    virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    HICON LoadIcon(LPCTSTR lpszResourceName) const;
    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadStandardIcon(LPCTSTR lpszIconName) const;
    HCURSOR LoadCursor(LPCTSTR lpszResourceName) const;
    HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const;

    // The background and text colours of every dialog of the library (CDialog) and of
    // its static texts, buttons and group boxes; edits and list boxes keep the system's.
    void SetDialogBkColor(COLORREF clrCtlBk = RGB(192, 192, 192),
                          COLORREF clrCtlText = RGB(0, 0, 0));

    // The colours SetDialogBkColor set, and the brush dialogs answer WM_CTLCOLOR with
    // (NULL: dialogs keep the system's colours).
    HBRUSH m_hDlgBkBrush = NULL;
    COLORREF m_crDlgBk = 0;
    COLORREF m_crDlgTextClr = static_cast<COLORREF>(-1);

    // Sets the handles and the title from the start-up arguments (AfxWinMain's first step).
    void SetCurrentHandles();

private:
    CString m_strAppName;
    CString m_strExeName;
};

CWinApp* AFXAPI AfxGetApp();
CWinThread* AFXAPI AfxGetThread();
CWnd* AFXAPI AfxGetMainWnd();
LPCTSTR AFXAPI AfxGetAppName();

BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine,
                       int nCmdShow);
int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
// Undoes AfxWinInit's settings (the instance and resource handles).
void AFXAPI AfxWinTerm();

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));
// lpszString1 in place of "%1" in the string resource nIDS.
void AFXAPI AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1);
