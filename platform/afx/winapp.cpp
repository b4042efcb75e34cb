#include "afx/winapp.h"

#include "afx/exceptions.h"
#include "afx/module.h"
#include "afx/winstate.h"

#include <cstring>
#include <string>

namespace {

CWinApp*& CurrentApp() {
    static CWinApp* pApp = NULL;
    return pApp;
}

// The library's own prompts, used when the program's string table has none of the id.
LPCTSTR BuiltInPrompt(UINT nID) {
    switch (nID) {
    case AFX_IDP_NO_ERROR_AVAILABLE:
        return "No error message is available.";
    case AFX_IDP_INTERNAL_FAILURE:
        return "Internal application error.";
    case AFX_IDP_COMMAND_FAILURE:
        return "Command failed.";
    case AFX_IDP_PARSE_INT:
        return "Please enter an integer.";
    case AFX_IDP_PARSE_STRING_SIZE:
        return "Please enter no more than %1 characters.";
    default:
        return NULL;
    }
}

BOOL LoadPrompt(CString& rString, UINT nID) {
    if (rString.LoadString(nID))
        return TRUE;
    if (LPCTSTR lpsz = BuiltInPrompt(nID)) {
        rString = lpsz;
        return TRUE;
    }
    return FALSE;
}

// As the real library does: OK-style and question-style boxes without an icon of their
// own get the exclamation mark; abort/retry boxes keep none.
UINT WithDefaultIcon(UINT nType) {
    if ((nType & MB_ICONMASK) != 0)
        return nType;
    switch (nType & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL:
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return nType | MB_ICONEXCLAMATION;
    default:
        return nType;
    }
}

} // namespace

// ---- CWinThread -------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread::CWinThread() {
    AfxGetThreadState()->m_pCurrentWinThread = this;
}

CWinThread::~CWinThread() {
    AFX_THREAD_STATE* pState = AfxGetThreadState();
    if (pState->m_pCurrentWinThread == this)
        pState->m_pCurrentWinThread = NULL;
}

BOOL CWinThread::InitInstance() {
    return FALSE; // a thread object that says nothing does not run a loop
}

int CWinThread::ExitInstance() {
    return static_cast<int>(m_msgCur.wParam);
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        if (m_ptCursorLast.x == pMsg->pt.x && m_ptCursorLast.y == pMsg->pt.y &&
            pMsg->message == m_nMsgLast)
            return FALSE;
        m_ptCursorLast = pMsg->pt;
        m_nMsgLast = pMsg->message;
        return TRUE;
    }
    return pMsg->message != WM_PAINT;
}

BOOL CWinThread::PumpMessage() {
    if (!::GetMessageA(&m_msgCur, NULL, 0, 0))
        return FALSE;
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

int CWinThread::Run() {
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    for (;;) {
        MSG msg;
        while (bIdle && !::PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(lIdleCount++))
                bIdle = FALSE;
        }
        do {
            if (!PumpMessage())
                return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE));
    }
}

// Each window from the message's own up to the main window may take the message first;
// a message for a window outside the main window's tree (a modeless dialog it owns)
// goes through that window's tree and then to the main window.
BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    CWnd* pMainWnd = GetMainWnd();
    const HWND hWndMain = pMainWnd != NULL ? pMainWnd->m_hWnd : NULL;
    if (CWnd::WalkPreTranslateTree(hWndMain, pMsg))
        return TRUE;
    if (pMainWnd != NULL && pMsg->hwnd != NULL) {
        CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
        CWnd* pTop = pWnd != NULL ? pWnd->GetTopLevelParent() : NULL;
        if (pTop != NULL && pTop->m_hWnd != hWndMain)
            return pMainWnd->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

BOOL CWinThread::OnIdle(LONG lCount) {
    if (lCount > 0) {
        CWnd::DeleteTempMap();
        CDC::DeleteTempMap();
        CGdiObject::DeleteTempMap();
    }
    return lCount < 0;
}

LRESULT CWinThread::ProcessWndProcException(CException*, const MSG* pMsg) {
    if (pMsg->message == WM_CREATE)
        return -1; // the window is not made
    if (pMsg->message == WM_PAINT)
        ::ValidateRect(pMsg->hwnd, NULL); // or the window would be painted for ever
    return 0;
}

// ---- CWinApp ----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

CWinApp::CWinApp(LPCTSTR lpszAppName) {
    if (lpszAppName != NULL) {
        m_strAppName = lpszAppName;
        m_pszAppName = m_strAppName;
    }
    ASSERT(CurrentApp() == NULL); // one application object per program
    CurrentApp() = this;
}

CWinApp::~CWinApp() {
    if (CurrentApp() == this)
        CurrentApp() = NULL;
}

void CWinApp::SetCurrentHandles() {
    afxCurrentInstanceHandle = m_hInstance;
    afxCurrentResourceHandle = m_hInstance;

    char szModule[MAX_PATH] = "";
    ::GetModuleFileNameA(m_hInstance, szModule, MAX_PATH);
    const char* pszTitle = std::strrchr(szModule, '\\');
    pszTitle = pszTitle != NULL ? pszTitle + 1 : szModule;
    std::string strExe = pszTitle;
    if (const auto dot = strExe.rfind('.'); dot != std::string::npos)
        strExe.erase(dot);
    m_strExeName = strExe.c_str();
    m_pszExeName = m_strExeName;
    if (m_pszAppName == NULL) {
        if (!m_strAppName.LoadString(AFX_IDS_APP_TITLE))
            m_strAppName = m_strExeName;
        m_pszAppName = m_strAppName;
    }
}

BOOL CWinApp::InitApplication() {
    return TRUE;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return static_cast<int>(m_msgCur.wParam);
}

int CWinApp::Run() {
    if (m_pMainWnd == NULL) {
        TRACE("Warning: m_pMainWnd is NULL in CWinApp::Run - quitting application.\n");
        ::PostQuitMessage(0);
    }
    return CWinThread::Run();
}

// Two rounds: the first is for the program's own idle work, the second frees the
// temporary window objects.
BOOL CWinApp::OnIdle(LONG lCount) {
    if (lCount == 1)
        CWinThread::OnIdle(lCount);
    return lCount < 1;
}

LRESULT CWinApp::ProcessWndProcException(CException* e, const MSG* pMsg) {
    if (pMsg->message == WM_CREATE || pMsg->message == WM_PAINT)
        return CWinThread::ProcessWndProcException(e, pMsg);
    UINT nIDP = AFX_IDP_INTERNAL_FAILURE;
    LRESULT lResult = 0;
    if (pMsg->message == WM_COMMAND) {
        if (pMsg->lParam == 0)
            nIDP = AFX_IDP_COMMAND_FAILURE;
        lResult = TRUE;
    }
    if (e->IsKindOf(RUNTIME_CLASS(CMemoryException)))
        e->ReportError(MB_ICONEXCLAMATION | MB_SYSTEMMODAL, nIDP);
    else if (!e->IsKindOf(RUNTIME_CLASS(CUserException)))
        e->ReportError(MB_ICONSTOP, nIDP);
    return lResult;
}

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT) {
    const HWND hWndOwner = CWnd::GetSafeOwner_(NULL, NULL);
    return ::MessageBoxA(hWndOwner, lpszPrompt, m_pszAppName, WithDefaultIcon(nType));
}

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const {
    return ::LoadIconA(AfxGetResourceHandle(), lpszResourceName);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
}

HICON CWinApp::LoadStandardIcon(LPCTSTR lpszIconName) const {
    return ::LoadIconA(NULL, lpszIconName);
}

HCURSOR CWinApp::LoadCursor(LPCTSTR lpszResourceName) const {
    return ::LoadCursorA(AfxGetResourceHandle(), lpszResourceName);
}

HCURSOR CWinApp::LoadStandardCursor(LPCTSTR lpszCursorName) const {
    return ::LoadCursorA(NULL, lpszCursorName);
}

// A solid brush of the colour, owned by the application: replaced by the next call and
// deleted when the program ends (AfxWinTerm).
void CWinApp::SetDialogBkColor(COLORREF clrCtlBk, COLORREF clrCtlText) {
    if (m_hDlgBkBrush != NULL)
        ::DeleteObject(m_hDlgBkBrush);
    m_crDlgBk = clrCtlBk;
    m_crDlgTextClr = clrCtlText;
    m_hDlgBkBrush = ::CreateSolidBrush(clrCtlBk);
}

// ---- Globals ----------------------------------------------------------------------------------

CWinApp* AFXAPI AfxGetApp() {
    return CurrentApp();
}

CWinThread* AFXAPI AfxGetThread() {
    return AfxGetThreadState()->m_pCurrentWinThread;
}

CWnd* AFXAPI AfxGetMainWnd() {
    CWinThread* pThread = AfxGetThread();
    return pThread != NULL ? pThread->GetMainWnd() : NULL;
}

LPCTSTR AFXAPI AfxGetAppName() {
    CWinApp* pApp = AfxGetApp();
    return pApp != NULL ? pApp->m_pszAppName : NULL;
}

BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine,
                       int nCmdShow) {
    CWinApp* pApp = AfxGetApp();
    if (pApp == NULL) {
        afxCurrentInstanceHandle = hInstance;
        afxCurrentResourceHandle = hInstance;
        return TRUE;
    }
    pApp->m_hInstance = hInstance;
    pApp->m_hPrevInstance = hPrevInstance;
    pApp->m_lpCmdLine = lpCmdLine;
    pApp->m_nCmdShow = nCmdShow;
    pApp->SetCurrentHandles();
    return TRUE;
}

void AFXAPI AfxWinTerm() {
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL && pApp->m_hDlgBkBrush != NULL) {
        ::DeleteObject(pApp->m_hDlgBkBrush);
        pApp->m_hDlgBkBrush = NULL;
    }
    CWnd::DeleteTempMap();
    CDC::DeleteTempMap();
    CGdiObject::DeleteTempMap();
    afxCurrentInstanceHandle = NULL;
    afxCurrentResourceHandle = NULL;
}

int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine,
                      int nCmdShow) {
    int nReturnCode = -1;
    CWinThread* pThread = AfxGetThread();
    CWinApp* pApp = AfxGetApp();
    if (pThread == NULL || !AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow)) {
        AfxWinTerm();
        return nReturnCode;
    }
    if (pApp != NULL && !pApp->InitApplication()) {
        AfxWinTerm();
        return nReturnCode;
    }
    if (!pThread->InitInstance()) {
        if (pThread->m_pMainWnd != NULL) {
            TRACE("Warning: Destroying non-NULL m_pMainWnd\n");
            pThread->m_pMainWnd->DestroyWindow();
        }
        nReturnCode = pThread->ExitInstance();
    } else {
        nReturnCode = pThread->Run();
    }
    AfxWinTerm();
    return nReturnCode;
}

// The program's entry point, as the real library defines it for a program built with it.
// It lives in the same object as the application class, so that any program with a
// CWinApp links it.
extern "C" int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine,
                              int nShowCmd) {
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nShowCmd);
}

// ---- Message boxes ----------------------------------------------------------------------------

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
    if (CWinApp* pApp = AfxGetApp())
        return pApp->DoMessageBox(lpszText, nType, nIDHelp);
    return ::MessageBoxA(CWnd::GetSafeOwner_(NULL, NULL), lpszText, NULL, WithDefaultIcon(nType));
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString string;
    if (!LoadPrompt(string, nIDPrompt)) {
        TRACE("Error: failed to load message box prompt string 0x%04x.\n", nIDPrompt);
        ASSERT(FALSE);
    }
    if (nIDHelp == static_cast<UINT>(-1))
        nIDHelp = nIDPrompt;
    return AfxMessageBox(string, nType, nIDHelp);
}

void AFXAPI AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1) {
    CString strFormat;
    LoadPrompt(strFormat, nIDS);
    std::string text = static_cast<LPCTSTR>(strFormat);
    const std::string insert = lpsz1 != NULL ? lpsz1 : "";
    for (std::size_t at = 0; (at = text.find("%1", at)) != std::string::npos; at += insert.size())
        text.replace(at, 2, insert);
    rString = text.c_str();
}

// The window layer's part of CException: telling the user.
int CException::ReportError(UINT nType, UINT nMessageID) {
    char szErrorMessage[512];
    UINT nHelpContext = 0;
    if (GetErrorMessage(szErrorMessage, sizeof szErrorMessage, &nHelpContext))
        return AfxMessageBox(szErrorMessage, nType, nHelpContext);
    if (nMessageID == 0)
        nMessageID = AFX_IDP_NO_ERROR_AVAILABLE;
    return AfxMessageBox(nMessageID, nType, nHelpContext);
}
