#include "afx/frame.h"

#include "afx/module.h"
#include "afx/winapp.h"

namespace {

constexpr const char* kFrameClass = "AfxFrameOrView";

LPCTSTR RegisterFrameClass() {
    const HINSTANCE hInst = AfxGetInstanceHandle();
    WNDCLASSA wc{};
    if (::GetClassInfoA(hInst, kFrameClass, &wc))
        return kFrameClass;
    wc = WNDCLASSA{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = AfxWndProc;
    wc.hInstance = hInst;
    wc.hIcon = ::LoadIconA(NULL, IDI_APPLICATION);
    wc.hCursor = ::LoadCursorA(NULL, IDC_ARROW);
    wc.hbrBackground = ::GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = kFrameClass;
    if (!::RegisterClassA(&wc))
        return NULL;
    return kFrameClass;
}

} // namespace

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const RECT CFrameWnd::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CLOSE()
ON_WM_QUERYENDSESSION()
ON_WM_ENDSESSION()
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (cs.lpszClass == NULL)
        cs.lpszClass = RegisterFrameClass();
    return cs.lpszClass != NULL;
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                       const RECT& rect, CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle,
                       void* pContext) {
    ASSERT(lpszMenuName == NULL);
    if (lpszMenuName != NULL) {
        ::SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, 0,
                    pContext);
}

// Commands go to the frame's own map, then to the application.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* pApp = AfxGetApp();
    return pApp != NULL && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFrameWnd::OnClose() {
    DestroyWindow();
}

void CFrameWnd::PostNcDestroy() {
    delete this;
}
