#include "afx/wnd.h"

#include "afx/exceptions.h"
#include "afx/module.h"
#include "afx/winapp.h"
#include "afx/winstate.h"

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

namespace {

// The device context a message carries (WM_ERASEBKGND, WM_CTLCOLOR...), wrapped for the
// handler's call only: it is the sender's, so the object never deletes it, also when
// the handler throws.
class CMessageDC : public CDC {
public:
    explicit CMessageDC(HDC hDC) { m_hDC = m_hAttribDC = hDC; }
    ~CMessageDC() override { m_hDC = m_hAttribDC = NULL; }
};

std::unordered_map<HWND, CWnd*>& PermanentMap() {
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}

std::unordered_map<HWND, std::unique_ptr<CWnd>>& TemporaryMap() {
    static std::unordered_map<HWND, std::unique_ptr<CWnd>> map;
    return map;
}

WNDPROC CurrentProc(HWND hWnd) {
    return reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
}

// Makes hWnd run through AfxWndProc, remembering the procedure it had.
void HookProc(CWnd* pWnd, HWND hWnd) {
    const WNDPROC old = CurrentProc(hWnd);
    if (old == AfxWndProc)
        return;
    ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc));
    if (pWnd->m_pfnSuper == NULL)
        pWnd->m_pfnSuper = old;
}

const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg, UINT nCode,
                                  UINT nID) {
    for (; lpEntry->nSig != AfxSig_end; ++lpEntry) {
        if (lpEntry->nMessage == nMsg && lpEntry->nCode == nCode && nID >= lpEntry->nID &&
            nID <= lpEntry->nLastID)
            return lpEntry;
    }
    return NULL;
}

} // namespace

AFX_THREAD_STATE* AFXAPI AfxGetThreadState() {
    static AFX_THREAD_STATE state;
    return &state;
}

void AFXAPI AfxAttachPendingWindow(HWND hWnd, bool bDialog) {
    AFX_THREAD_STATE* pState = AfxGetThreadState();
    CWnd* pWnd = pState->m_pWndInit;
    if (pWnd == NULL || pState->m_bInitIsDialog != bDialog ||
        CWnd::FromHandlePermanent(hWnd) != NULL)
        return;
    pState->m_pWndInit = NULL;
    pWnd->Attach(hWnd);
    HookProc(pWnd, hWnd);
}

// ---- CCmdTarget -------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {{0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0}};
    static const AFX_MSGMAP messageMap = {NULL, &_messageEntries[0]};
    return &messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* /*pExtra*/, void* /*pHandlerInfo*/) {
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap != NULL;
         pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : NULL) {
        const AFX_MSGMAP_ENTRY* lpEntry =
            FindEntry(pMap->lpEntries, WM_COMMAND, static_cast<UINT>(nCode), nID);
        if (lpEntry == NULL)
            continue;
        if (lpEntry->nSig == AfxSigCmd_RANGE) {
            const auto pfn = AfxPmsgCast<void (CCmdTarget::*)(UINT)>(lpEntry->pfn);
            (this->*pfn)(nID);
        } else {
            (this->*(lpEntry->pfn))();
        }
        return TRUE;
    }
    return FALSE;
}

// ---- CWnd: the handle map ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

CWnd::CWnd() = default;

CWnd::~CWnd() {
    if (m_hWnd != NULL && FromHandlePermanent(m_hWnd) == this) {
        TRACE("Warning: calling DestroyWindow in CWnd::~CWnd; OnDestroy or PostNcDestroy in "
              "derived class will not be called.\n");
        DestroyWindow();
    }
}

CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd) {
    if (hWnd == NULL)
        return NULL;
    const auto& map = PermanentMap();
    const auto it = map.find(hWnd);
    return it == map.end() ? NULL : it->second;
}

CWnd* PASCAL CWnd::FromHandle(HWND hWnd) {
    if (hWnd == NULL)
        return NULL;
    if (CWnd* pWnd = FromHandlePermanent(hWnd))
        return pWnd;
    auto& temp = TemporaryMap()[hWnd];
    if (!temp) {
        temp = std::make_unique<CWnd>();
        temp->m_hWnd = hWnd;
    }
    return temp.get();
}

void PASCAL CWnd::DeleteTempMap() {
    auto& temp = TemporaryMap();
    for (auto& [hWnd, pWnd] : temp)
        pWnd->m_hWnd = NULL; // the windows are not the temporary objects' to destroy
    temp.clear();
}

BOOL CWnd::Attach(HWND hWndNew) {
    ASSERT(m_hWnd == NULL);
    ASSERT(FromHandlePermanent(hWndNew) == NULL);
    if (hWndNew == NULL || m_hWnd != NULL || FromHandlePermanent(hWndNew) != NULL)
        return FALSE;
    PermanentMap()[hWndNew] = this;
    m_hWnd = hWndNew;
    return TRUE;
}

HWND CWnd::Detach() {
    const HWND hWnd = m_hWnd;
    if (hWnd != NULL) {
        auto& map = PermanentMap();
        const auto it = map.find(hWnd);
        if (it != map.end() && it->second == this)
            map.erase(it);
    }
    m_hWnd = NULL;
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (!::IsWindow(hWnd) || !Attach(hWnd))
        return FALSE;
    HookProc(this, hWnd);
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    ASSERT(pParent != NULL);
    if (pParent == NULL)
        return FALSE;
    const HWND hWndControl = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
    return hWndControl != NULL && SubclassWindow(hWndControl);
}

HWND CWnd::UnsubclassWindow() {
    if (m_hWnd == NULL)
        return NULL;
    if (m_pfnSuper != NULL)
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = NULL;
    return Detach();
}

// ---- CWnd: creation and destruction -------------------------------------------------------

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (cs.lpszClass == NULL)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(NULL, IDC_ARROW));
    return TRUE;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, void* pContext) {
    ASSERT(pParentWnd != NULL);
    ASSERT((dwStyle & WS_POPUP) == 0);
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top,
                    pParentWnd != NULL ? pParentWnd->m_hWnd : NULL,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    // CW_USEDEFAULT in the corner stands for the default size too.
    const bool bDefault = rect.left == CW_USEDEFAULT;
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    bDefault ? CW_USEDEFAULT : rect.right - rect.left,
                    bDefault ? CW_USEDEFAULT : rect.bottom - rect.top,
                    pParentWnd != NULL ? pParentWnd->m_hWnd : NULL,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

// The object is attached at the window's first message when its class runs AfxWndProc;
// a window of a class with a procedure of its own (a control) is attached and subclassed
// when CreateWindowExA returns, so its creation messages reach only its own procedure.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                    LPVOID lpParam) {
    ASSERT(m_hWnd == NULL);
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }

    AFX_THREAD_STATE* pState = AfxGetThreadState();
    CWnd* const pOldInit = pState->m_pWndInit;
    const bool bOldDialog = pState->m_bInitIsDialog;
    pState->m_pWndInit = this;
    pState->m_bInitIsDialog = false;
    const HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName,
                                        static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                                        cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    const bool bStillPending = pState->m_pWndInit == this;
    pState->m_pWndInit = pOldInit;
    pState->m_bInitIsDialog = bOldDialog;

    if (bStillPending) {
        if (hWnd == NULL) {
            // The window never existed, so nothing called PostNcDestroy.
            PostNcDestroy();
            return FALSE;
        }
        Attach(hWnd);
        HookProc(this, hWnd);
    }
    // A window that failed after its object was attached has had WM_NCDESTROY, and the
    // object may be gone; it is not touched again.
    return hWnd != NULL;
}

BOOL CWnd::DestroyWindow() {
    if (m_hWnd == NULL)
        return FALSE;
    const HWND hWndOrig = m_hWnd;
    const bool bPermanent = FromHandlePermanent(hWndOrig) == this;
    const BOOL bResult = ::DestroyWindow(hWndOrig);
    // A permanent object was detached by OnNcDestroy, and may have been deleted.
    if (!bPermanent)
        Detach();
    return bResult;
}

void CWnd::PostNcDestroy() {}

void CWnd::DoDataExchange(CDataExchange*) {}

// ---- CWnd: messages -------------------------------------------------------------------------

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
    for (HWND hWnd = pMsg->hwnd; hWnd != NULL; hWnd = ::GetParent(hWnd)) {
        if (CWnd* pWnd = FromHandlePermanent(hWnd)) {
            if (pWnd->PreTranslateMessage(pMsg))
                return TRUE;
        }
        if (hWnd == hWndStop)
            break;
    }
    return FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper != NULL)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    const MSG& msg = AfxGetThreadState()->m_lastSentMsg;
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT nID = LOWORD(wParam);
    const HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    if (hWndCtrl == NULL) {
        // A menu or accelerator command.
        if (nID == 0)
            return FALSE;
        nCode = CN_COMMAND;
    } else if (AfxGetThreadState()->m_hLockoutNotifyWindow == m_hWnd) {
        // A control's notification while UpdateData runs: swallowed.
        return TRUE;
    }
    return OnCmdMsg(nID, nCode, NULL, NULL);
}

// The handler is called last: it may destroy the window and delete this object.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT lResult = 0;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        if (pResult != NULL)
            *pResult = 1;
        return TRUE;
    }

    UINT nLookup = message;
    UINT nCtlType = 0;
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        nLookup = WM_CTLCOLOR;
        nCtlType = message - WM_CTLCOLORMSGBOX;
    }
    const AFX_MSGMAP_ENTRY* lpEntry = NULL;
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap != NULL && lpEntry == NULL;
         pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : NULL)
        lpEntry = FindEntry(pMap->lpEntries, nLookup, 0, 0);
    if (lpEntry == NULL)
        return FALSE;

    const AFX_PMSG pfn = lpEntry->pfn;
    switch (lpEntry->nSig) {
    case AfxSig_is:
        lResult = (this->*AfxPmsgCast<int (CWnd::*)(LPCREATESTRUCT)>(pfn))(
            reinterpret_cast<LPCREATESTRUCT>(lParam));
        break;
    case AfxSig_vv:
        (this->*AfxPmsgCast<void (CWnd::*)()>(pfn))();
        break;
    case AfxSig_bv:
        lResult = (this->*AfxPmsgCast<BOOL (CWnd::*)()>(pfn))();
        break;
    case AfxSig_bD: {
        CMessageDC dc(reinterpret_cast<HDC>(wParam));
        lResult = (this->*AfxPmsgCast<BOOL (CWnd::*)(CDC*)>(pfn))(&dc);
        break;
    }
    case AfxSig_vW:
        (this->*AfxPmsgCast<void (CWnd::*)(CWnd*)>(pfn))(
            FromHandle(reinterpret_cast<HWND>(wParam)));
        break;
    case AfxSig_vwii:
        (this->*AfxPmsgCast<void (CWnd::*)(UINT, int, int)>(pfn))(static_cast<UINT>(wParam),
                                                                  LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_vwWb:
        (this->*AfxPmsgCast<void (CWnd::*)(UINT, CWnd*, BOOL)>(pfn))(
            LOWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam));
        break;
    case AfxSig_vb:
        (this->*AfxPmsgCast<void (CWnd::*)(BOOL)>(pfn))(static_cast<BOOL>(wParam));
        break;
    case AfxSig_vbd:
        (this->*AfxPmsgCast<void (CWnd::*)(BOOL, DWORD)>(pfn))(static_cast<BOOL>(wParam),
                                                               static_cast<DWORD>(lParam));
        break;
    case AfxSig_vbw:
        (this->*AfxPmsgCast<void (CWnd::*)(BOOL, UINT)>(pfn))(static_cast<BOOL>(wParam),
                                                              static_cast<UINT>(lParam));
        break;
    case AfxSig_vwl:
        (this->*AfxPmsgCast<void (CWnd::*)(UINT, LPARAM)>(pfn))(static_cast<UINT>(wParam), lParam);
        break;
    case AfxSig_vp:
        (this->*AfxPmsgCast<void (CWnd::*)(UINT_PTR)>(pfn))(static_cast<UINT_PTR>(wParam));
        break;
    case AfxSig_hDWw: {
        // The control is given as its permanent object, or as one on the stack for the
        // call, so that no temporary object is made for every control painted.
        CMessageDC dc(reinterpret_cast<HDC>(wParam));
        CWnd wndTemp;
        const HWND hWndCtl = reinterpret_cast<HWND>(lParam);
        CWnd* pWnd = FromHandlePermanent(hWndCtl);
        if (pWnd == NULL) {
            wndTemp.m_hWnd = hWndCtl;
            pWnd = &wndTemp;
        }
        const HBRUSH hbr =
            (this->*AfxPmsgCast<HBRUSH (CWnd::*)(CDC*, CWnd*, UINT)>(pfn))(&dc, pWnd, nCtlType);
        wndTemp.m_hWnd = NULL;
        lResult = reinterpret_cast<LRESULT>(hbr);
        break;
    }
    case AfxSig_lwl:
        lResult = (this->*AfxPmsgCast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(pfn))(wParam, lParam);
        break;
    default:
        ASSERT(FALSE);
        return FALSE;
    }
    if (pResult != NULL)
        *pResult = lResult;
    return TRUE;
}

LRESULT AFXAPI AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    AFX_THREAD_STATE* pState = AfxGetThreadState();
    const MSG oldMsg = pState->m_lastSentMsg;
    pState->m_lastSentMsg = MSG{hWnd, nMsg, wParam, lParam, 0, {0, 0}};
    LRESULT lResult = 0;
    try {
        lResult = pWnd->WindowProc(nMsg, wParam, lParam);
    } catch (CException* e) {
        const MSG msg{hWnd, nMsg, wParam, lParam, 0, {0, 0}};
        CWinThread* pThread = AfxGetThread();
        lResult = pThread != NULL ? pThread->ProcessWndProcException(e, &msg) : 0;
        e->Delete();
    }
    pState->m_lastSentMsg = oldMsg;
    return lResult;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (pWnd == NULL) {
        AfxAttachPendingWindow(hWnd, false);
        pWnd = CWnd::FromHandlePermanent(hWnd);
    }
    if (pWnd == NULL)
        return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
    return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

// ---- CWnd: the default handlers -----------------------------------------------------------

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

int CWnd::OnCreate(LPCREATESTRUCT) {
    return static_cast<int>(Default());
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL) {
    Default();
}
void CWnd::OnActivateApp(BOOL, DWORD) {
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}
void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}
void CWnd::OnSetFocus(CWnd*) {
    Default();
}
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) {
    return reinterpret_cast<HBRUSH>(Default());
}
BOOL CWnd::OnEraseBkgnd(CDC*) {
    return static_cast<BOOL>(Default());
}
BOOL CWnd::OnQueryNewPalette() {
    return static_cast<BOOL>(Default());
}
void CWnd::OnPaletteChanged(CWnd*) {
    Default();
}
BOOL CWnd::OnQueryEndSession() {
    return static_cast<BOOL>(Default());
}

void CWnd::OnEndSession(BOOL bEnding) {
    if (!bEnding)
        return;
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL && pApp->m_pMainWnd == this)
        pApp->ExitInstance();
}

void CWnd::OnTimer(UINT_PTR) {
    Default();
}

void CWnd::OnNcDestroy() {
    CWinThread* pThread = AfxGetThread();
    if (pThread != NULL && pThread->m_pMainWnd == this) {
        // The main window is gone: the application's message loop ends.
        ::PostQuitMessage(0);
        pThread->m_pMainWnd = NULL;
    }
    const WNDPROC pfnWndProc = CurrentProc(m_hWnd);
    Default();
    if (m_pfnSuper != NULL && CurrentProc(m_hWnd) == pfnWndProc)
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    Detach();
    PostNcDestroy();
}

// ---- CWnd: window wrappers ----------------------------------------------------------------

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    HWND hWndInsertAfter = NULL;
    // The special positions (wndTop, wndTopMost...) are passed as their handles cast to
    // a CWnd pointer, as the real library's static objects stand for them.
    const auto nValue = reinterpret_cast<LONG_PTR>(pWndInsertAfter);
    if (nValue >= -2 && nValue <= 1)
        hWndInsertAfter = reinterpret_cast<HWND>(nValue);
    else
        hWndInsertAfter = pWndInsertAfter->m_hWnd;
    return ::SetWindowPos(m_hWnd, hWndInsertAfter, x, y, cx, cy, nFlags);
}

void CWnd::GetWindowText(CString& rString) const {
    const int nLen = ::GetWindowTextLengthA(m_hWnd);
    ::GetWindowTextA(m_hWnd, rString.GetBufferSetLength(nLen), nLen + 1);
    rString.ReleaseBuffer();
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
    rString.Empty();
    const HWND hWnd = ::GetDlgItem(m_hWnd, nID);
    if (hWnd != NULL) {
        const int nLen = ::GetWindowTextLengthA(hWnd);
        ::GetWindowTextA(hWnd, rString.GetBufferSetLength(nLen), nLen + 1);
        rString.ReleaseBuffer();
    }
    return rString.GetLength();
}

namespace {

HWND ParentOrOwner(HWND hWnd) {
    if (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD)
        return ::GetParent(hWnd);
    return ::GetWindow(hWnd, GW_OWNER);
}

} // namespace

CWnd* CWnd::GetTopLevelParent() const {
    if (m_hWnd == NULL)
        return NULL;
    HWND hWnd = m_hWnd;
    for (HWND hNext; (hNext = ParentOrOwner(hWnd)) != NULL;)
        hWnd = hNext;
    return FromHandle(hWnd);
}

// The real library asks the system for the main window's last active popup; the window
// system here has no GetLastActivePopup, so the active window stands for it when the
// main window owns it.
HWND PASCAL CWnd::GetSafeOwner_(HWND hParent, HWND* pWndTop) {
    HWND hWnd = hParent;
    if (hWnd == NULL) {
        CWnd* pMain = AfxGetMainWnd();
        hWnd = pMain != NULL ? pMain->m_hWnd : NULL;
    }
    while (hWnd != NULL && (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD))
        hWnd = ::GetParent(hWnd);
    if (pWndTop != NULL)
        *pWndTop = hWnd;
    if (hParent == NULL && hWnd != NULL) {
        const HWND hActive = ::GetActiveWindow();
        for (HWND h = hActive; h != NULL; h = ::GetWindow(h, GW_OWNER)) {
            if (h == hWnd) {
                hWnd = hActive;
                break;
            }
        }
    }
    return hWnd;
}

CWnd* PASCAL CWnd::GetSafeOwner(CWnd* pParent, HWND* pWndTop) {
    return FromHandle(GetSafeOwner_(pParent != NULL ? pParent->m_hWnd : NULL, pWndTop));
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    ASSERT(::IsWindow(m_hWnd));
    const DWORD dwStyle = GetStyle();
    HWND hWndCenter = pAlternateOwner != NULL ? pAlternateOwner->m_hWnd : NULL;
    if (pAlternateOwner == NULL) {
        hWndCenter = (dwStyle & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
        if (hWndCenter != NULL) {
            // The owner may name another window to centre over.
            const auto hWndTemp =
                reinterpret_cast<HWND>(::SendMessageA(hWndCenter, WM_QUERYCENTERWND, 0, 0));
            if (hWndTemp != NULL)
                hWndCenter = hWndTemp;
        }
    }
    RECT rcDlg;
    ::GetWindowRect(m_hWnd, &rcDlg);
    RECT rcArea;
    RECT rcCenter;
    if (!(dwStyle & WS_CHILD)) {
        if (hWndCenter != NULL) {
            const DWORD dwCenterStyle = static_cast<DWORD>(::GetWindowLongA(hWndCenter, GWL_STYLE));
            if (!(dwCenterStyle & WS_VISIBLE) || (dwCenterStyle & WS_MINIMIZE))
                hWndCenter = NULL;
        }
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcArea, 0);
        if (hWndCenter == NULL)
            rcCenter = rcArea;
        else
            ::GetWindowRect(hWndCenter, &rcCenter);
    } else {
        const HWND hWndParent = ::GetParent(m_hWnd);
        ::GetClientRect(hWndParent, &rcArea);
        ::GetClientRect(hWndCenter, &rcCenter);
        ::MapWindowPoints(hWndCenter, hWndParent, reinterpret_cast<POINT*>(&rcCenter), 2);
        // The dialog's rectangle in the parent's client coordinates.
        ::MapWindowPoints(NULL, hWndParent, reinterpret_cast<POINT*>(&rcDlg), 2);
    }
    const int cx = rcDlg.right - rcDlg.left;
    const int cy = rcDlg.bottom - rcDlg.top;
    int xLeft = (rcCenter.left + rcCenter.right) / 2 - cx / 2;
    int yTop = (rcCenter.top + rcCenter.bottom) / 2 - cy / 2;
    if (xLeft < rcArea.left)
        xLeft = rcArea.left;
    else if (xLeft + cx > rcArea.right)
        xLeft = rcArea.right - cx;
    if (yTop < rcArea.top)
        yTop = rcArea.top;
    else if (yTop + cy > rcArea.bottom)
        yTop = rcArea.bottom - cy;
    ::SetWindowPos(m_hWnd, NULL, xLeft, yTop, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
    if (lpszCaption == NULL)
        lpszCaption = AfxGetAppName();
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption, nType);
}

// ---- Window classes -----------------------------------------------------------------------

LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground,
                                   HICON hIcon) {
    static std::set<std::string> names; // the returned names stay valid
    const HINSTANCE hInst = AfxGetInstanceHandle();
    char szName[128];
    if (hCursor == NULL && hbrBackground == NULL && hIcon == NULL)
        std::snprintf(szName, sizeof szName, "Afx:%llx:%x",
                      static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hInst)),
                      nClassStyle);
    else
        std::snprintf(szName, sizeof szName, "Afx:%llx:%x:%llx:%llx:%llx",
                      static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hInst)),
                      nClassStyle,
                      static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hCursor)),
                      static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hbrBackground)),
                      static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hIcon)));
    LPCTSTR lpszName = names.insert(szName).first->c_str();
    // The window system may have been made anew since the last call (a test's fresh
    // machine), so the class is looked for each time rather than remembered.
    WNDCLASSA wc{};
    if (::GetClassInfoA(hInst, lpszName, &wc))
        return lpszName;
    wc = WNDCLASSA{};
    wc.style = nClassStyle;
    wc.lpfnWndProc = AfxWndProc;
    wc.hInstance = hInst;
    wc.hIcon = hIcon;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.lpszClassName = lpszName;
    if (!::RegisterClassA(&wc))
        AfxThrowResourceException();
    return lpszName;
}
