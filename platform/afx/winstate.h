// The window layer's per-thread state (internal to afx; the program has one thread).
#pragma once

#include "afx/base.h"

class CWnd;
class CWinThread;

struct AFX_THREAD_STATE {
    // The object whose window is being created: it is attached to the window at the
    // window's first message (through AfxWndProc for windows, through AfxDlgProc for
    // dialogs), which is what the real library's creation hook does.
    CWnd* m_pWndInit = NULL;
    bool m_bInitIsDialog = false;
    // The message being handled (CWnd::Default passes it on).
    MSG m_lastSentMsg{};
    // While UpdateData runs, the control notifications of this window are not dispatched.
    HWND m_hLockoutNotifyWindow = NULL;
    CWinThread* m_pCurrentWinThread = NULL;
};

AFX_THREAD_STATE* AFXAPI AfxGetThreadState();

// Attaches the object waiting in m_pWndInit to hWnd, subclassing the window when its
// procedure is not AfxWndProc. bDialog says which kind of creation is asking.
void AFXAPI AfxAttachPendingWindow(HWND hWnd, bool bDialog);
