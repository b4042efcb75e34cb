// Message maps: the tables that send a window's messages and commands to its handlers.
//
//     class CMainFrame : public CFrameWnd {
//     protected:
//         afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
//         afx_msg void OnHelpAbout();
//         afx_msg LRESULT OnStartPage(WPARAM wParam, LPARAM lParam);
//         DECLARE_MESSAGE_MAP()
//     };
//
//     BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
//         ON_WM_CREATE()
//         ON_COMMAND(ID_HELP_ABOUT, OnHelpAbout)
//         ON_MESSAGE(WM_USER + 1, OnStartPage)
//     END_MESSAGE_MAP()
//
// Each class's table names its base class's table; a message goes to the first entry
// found from the most derived class up, and to the default window procedure when none
// is found. An entry keeps the handler as a pointer to a member of CCmdTarget together
// with a signature code; the entry macros convert the handler to the exact type of its
// signature first, so a handler declared with the wrong parameters does not compile,
// and the dispatcher converts it back to that same type before calling it.
#pragma once

#include "win32/win32.h"

#define afx_msg
#define AFX_MSG_CALL

// The 16-bit message that stands for the WM_CTLCOLOR... family in the message maps
// (ON_WM_CTLCOLOR): the class library's own, not the system's; no Win32 header has it.
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019
#endif

class CCmdTarget;
class CWnd;
class CDC;

typedef void (AFX_MSG_CALL CCmdTarget::*AFX_PMSG)();
typedef void (AFX_MSG_CALL CWnd::*AFX_PMSGW)();

// Converts a handler between its own type and AFX_PMSG. The conversion is only ever
// undone to the very type it was made from, which the language allows; the compiler's
// warning about casts between member function types is quieted for it alone.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
#endif
template <class To, class From>
inline To AfxPmsgCast(From pfn) {
    return reinterpret_cast<To>(pfn);
}
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// The handler signatures: return type letter, then one letter per parameter
// (v void, i int, b BOOL, w UINT/WPARAM, l LPARAM/LRESULT, s LPCREATESTRUCT, D CDC*,
// W CWnd*, h HBRUSH, d DWORD, p UINT_PTR).
enum AfxSig {
    AfxSig_end = 0,
    AfxSig_is,       // int (LPCREATESTRUCT)
    AfxSig_vv,       // void ()
    AfxSig_bv,       // BOOL ()
    AfxSig_bD,       // BOOL (CDC*)
    AfxSig_vW,       // void (CWnd*)
    AfxSig_vwii,     // void (UINT, int, int)
    AfxSig_vwWb,     // void (UINT, CWnd*, BOOL)
    AfxSig_vb,       // void (BOOL)
    AfxSig_vbd,      // void (BOOL, DWORD)
    AfxSig_vbw,      // void (BOOL, UINT)
    AfxSig_vwl,      // void (UINT, LPARAM)
    AfxSig_vp,       // void (UINT_PTR)
    AfxSig_hDWw,     // HBRUSH (CDC*, CWnd*, UINT)
    AfxSig_lwl,      // LRESULT (WPARAM, LPARAM)
    AfxSigCmd_v,     // void () for a command or control notification
    AfxSigCmd_RANGE, // void (UINT) for a range of command ids
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage; // the window message
    UINT nCode;    // the control notification code, or 0
    UINT nID;      // the control or command id, or 0 for window messages
    UINT nLastID;  // the last id of a range
    UINT_PTR nSig; // an AfxSig
    AFX_PMSG pfn;  // the handler
};

struct AFX_MSGMAP {
    const AFX_MSGMAP*(PASCAL* pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The notification code of WM_COMMAND from a menu, an accelerator or a button.
#define CN_COMMAND 0

// A private message the class library sends a window's owner to ask which window a
// dialog is to be centred over (CWnd::CenterWindow); 0 means the owner itself.
#define WM_QUERYCENTERWND 0x036B

#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();                                           \
    const AFX_MSGMAP* GetMessageMap() const override;

// The table is built on first use (inside the class's own function, so that protected
// handlers are reachable), which also keeps it clear of the order of static
// initialisation.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                            \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                                       \
        typedef theClass ThisClass;                                                                \
        typedef baseClass TheBaseClass;                                                            \
        (void)sizeof(ThisClass);                                                                   \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                          \
    { 0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0 }                                                        \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};  \
    return &messageMap;                                                                            \
    }

// A window message handler of the given exact type, kept as an AFX_PMSG.
#define AFX_MSG_HANDLER(type, memberFxn)                                                           \
    AfxPmsgCast<AFX_PMSG>(static_cast<type>(&ThisClass::memberFxn))

// ---- Commands and control notifications ------------------------------------------------------

#define ON_COMMAND(id, memberFxn)                                                                  \
    {WM_COMMAND, CN_COMMAND,  (WORD)(id),                                                          \
     (WORD)(id), AfxSigCmd_v, static_cast<AFX_PMSG>(&ThisClass::memberFxn)},

#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                    \
    {WM_COMMAND,                                                                                   \
     CN_COMMAND,                                                                                   \
     (WORD)(id),                                                                                   \
     (WORD)(idLast),                                                                               \
     AfxSigCmd_RANGE,                                                                              \
     AfxPmsgCast<AFX_PMSG>(                                                                        \
         static_cast<void (AFX_MSG_CALL CCmdTarget::*)(UINT)>(&ThisClass::memberFxn))},

#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                     \
    {WM_COMMAND, (WORD)(wNotifyCode), (WORD)(id),                                                  \
     (WORD)(id), AfxSigCmd_v,         static_cast<AFX_PMSG>(&ThisClass::memberFxn)},

#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)

// ---- Private and other messages -------------------------------------------------------------

#define ON_MESSAGE(message, memberFxn)                                                             \
    {(UINT)(message),                                                                              \
     0,                                                                                            \
     0,                                                                                            \
     0,                                                                                            \
     AfxSig_lwl,                                                                                   \
     AFX_MSG_HANDLER(LRESULT(AFX_MSG_CALL CWnd::*)(WPARAM, LPARAM), memberFxn)},

// ---- Window messages ----------------------------------------------------------------------

#define ON_WM_CREATE()                                                                             \
    {WM_CREATE, 0,         0,                                                                      \
     0,         AfxSig_is, AFX_MSG_HANDLER(int(AFX_MSG_CALL CWnd::*)(LPCREATESTRUCT), OnCreate)},
#define ON_WM_DESTROY()                                                                            \
    {WM_DESTROY, 0, 0, 0, AfxSig_vv, AFX_MSG_HANDLER(void(AFX_MSG_CALL CWnd::*)(), OnDestroy)},
#define ON_WM_NCDESTROY()                                                                          \
    {WM_NCDESTROY, 0, 0, 0, AfxSig_vv, AFX_MSG_HANDLER(void(AFX_MSG_CALL CWnd::*)(), OnNcDestroy)},
#define ON_WM_PAINT()                                                                              \
    {WM_PAINT, 0, 0, 0, AfxSig_vv, AFX_MSG_HANDLER(void(AFX_MSG_CALL CWnd::*)(), OnPaint)},
#define ON_WM_CLOSE()                                                                              \
    {WM_CLOSE, 0, 0, 0, AfxSig_vv, AFX_MSG_HANDLER(void(AFX_MSG_CALL CWnd::*)(), OnClose)},
#define ON_WM_SIZE()                                                                               \
    {WM_SIZE, 0,           0,                                                                      \
     0,       AfxSig_vwii, AFX_MSG_HANDLER(void(AFX_MSG_CALL CWnd::*)(UINT, int, int), OnSize)},
#define ON_WM_ACTIVATE()                                                                           \
    {WM_ACTIVATE, 0,                                                                               \
     0,           0,                                                                               \
     AfxSig_vwWb, AFX_MSG_HANDLER(void(AFX_MSG_CALL CWnd::*)(UINT, CWnd*, BOOL), OnActivate)},
#define ON_WM_ACTIVATEAPP()                                                                        \
    {WM_ACTIVATEAPP,                                                                               \
     0,                                                                                            \
     0,                                                                                            \
     0,                                                                                            \
     AfxSig_vbd,                                                                                   \
     AFX_MSG_HANDLER(void(AFX_MSG_CALL CWnd::*)(BOOL, DWORD), OnActivateApp)},
#define ON_WM_SHOWWINDOW()                                                                         \
    {WM_SHOWWINDOW,                                                                                \
     0,                                                                                            \
     0,                                                                                            \
     0,                                                                                            \
     AfxSig_vbw,                                                                                   \
     AFX_MSG_HANDLER(void(AFX_MSG_CALL CWnd::*)(BOOL, UINT), OnShowWindow)},
#define ON_WM_SYSCOMMAND()                                                                         \
    {WM_SYSCOMMAND,                                                                                \
     0,                                                                                            \
     0,                                                                                            \
     0,                                                                                            \
     AfxSig_vwl,                                                                                   \
     AFX_MSG_HANDLER(void(AFX_MSG_CALL CWnd::*)(UINT, LPARAM), OnSysCommand)},
#define ON_WM_SETFOCUS()                                                                           \
    {WM_SETFOCUS, 0,         0,                                                                    \
     0,           AfxSig_vW, AFX_MSG_HANDLER(void(AFX_MSG_CALL CWnd::*)(CWnd*), OnSetFocus)},
// The WM_CTLCOLORxxx messages of Win32 all reach OnCtlColor, with the CTLCOLOR_ kind.
#define ON_WM_CTLCOLOR()                                                                           \
    {WM_CTLCOLOR, 0,                                                                               \
     0,           0,                                                                               \
     AfxSig_hDWw, AFX_MSG_HANDLER(HBRUSH(AFX_MSG_CALL CWnd::*)(CDC*, CWnd*, UINT), OnCtlColor)},
#define ON_WM_ERASEBKGND()                                                                         \
    {WM_ERASEBKGND,                                                                                \
     0,                                                                                            \
     0,                                                                                            \
     0,                                                                                            \
     AfxSig_bD,                                                                                    \
     AFX_MSG_HANDLER(BOOL(AFX_MSG_CALL CWnd::*)(CDC*), OnEraseBkgnd)},
#define ON_WM_QUERYNEWPALETTE()                                                                    \
    {WM_QUERYNEWPALETTE,                                                                           \
     0,                                                                                            \
     0,                                                                                            \
     0,                                                                                            \
     AfxSig_bv,                                                                                    \
     AFX_MSG_HANDLER(BOOL(AFX_MSG_CALL CWnd::*)(), OnQueryNewPalette)},
#define ON_WM_PALETTECHANGED()                                                                     \
    {WM_PALETTECHANGED,                                                                            \
     0,                                                                                            \
     0,                                                                                            \
     0,                                                                                            \
     AfxSig_vW,                                                                                    \
     AFX_MSG_HANDLER(void(AFX_MSG_CALL CWnd::*)(CWnd*), OnPaletteChanged)},
// The window system has no timers yet (no SetTimer); a posted WM_TIMER still arrives here.
#define ON_WM_QUERYENDSESSION()                                                                    \
    {WM_QUERYENDSESSION,                                                                           \
     0,                                                                                            \
     0,                                                                                            \
     0,                                                                                            \
     AfxSig_bv,                                                                                    \
     AFX_MSG_HANDLER(BOOL(AFX_MSG_CALL CWnd::*)(), OnQueryEndSession)},
#define ON_WM_ENDSESSION()                                                                         \
    {WM_ENDSESSION,                                                                                \
     0,                                                                                            \
     0,                                                                                            \
     0,                                                                                            \
     AfxSig_vb,                                                                                    \
     AFX_MSG_HANDLER(void(AFX_MSG_CALL CWnd::*)(BOOL), OnEndSession)},
#define ON_WM_TIMER()                                                                              \
    {WM_TIMER, 0, 0, 0, AfxSig_vp, AFX_MSG_HANDLER(void(AFX_MSG_CALL CWnd::*)(UINT_PTR), OnTimer)},
