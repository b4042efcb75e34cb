// CFrameWnd: a top-level window of the library's frame class.
//
// Frames live on the heap: PostNcDestroy deletes the object. When the frame is the
// application's main window, destroying it ends the message loop (CWnd::OnNcDestroy
// posts WM_QUIT), so closing it (WM_CLOSE, Alt+F4, the close box) ends the program.
#pragma once

#include "afx/wnd.h"

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // CW_USEDEFAULT position and size.
    static const RECT rectDefault;

    // lpszClassName NULL: the library's frame class ("AfxFrameOrView", registered on first
    // use, with the application icon, the arrow cursor and the window colour). Menus are
    // not part of the window system: lpszMenuName must be NULL. pContext is unused.
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                        DWORD dwStyle = WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                        CWnd* pParentWnd = NULL, LPCTSTR lpszMenuName = NULL, DWORD dwExStyle = 0,
                        void* pContext = NULL);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

protected:
    void PostNcDestroy() override;
    afx_msg void OnClose();

    DECLARE_MESSAGE_MAP()
};
