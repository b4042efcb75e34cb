// CWnd: message maps (window messages, commands by id, private messages, base and
// derived handlers), exceptions that escape handlers, the handle map and subclassing.
#include "afx/afxwin.h"
#include "afx/tests/assert_counter.h"
#include "afx/tests/wnd_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

using afx_testing::Script;
using afx_testing::WndTest;

namespace {

std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

constexpr UINT WM_PRIVATE = WM_USER + 1;
constexpr UINT WM_BASEONLY = WM_USER + 2;
constexpr UINT WM_THROW = WM_USER + 3;
constexpr UINT WM_THROWUSER = WM_USER + 4;
constexpr UINT ID_BASE = 100;
constexpr UINT ID_DERIVED = 101;
constexpr UINT ID_BOTH = 102;
constexpr UINT ID_RANGE_FIRST = 200;
constexpr UINT ID_RANGE_LAST = 209;

class CBaseWnd : public CWnd {
public:
    BOOL CreateTop(LPCTSTR lpszTitle) {
        return CreateEx(0, AfxRegisterWndClass(0), lpszTitle, WS_OVERLAPPEDWINDOW, 10, 10, 200, 150,
                        NULL, NULL);
    }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
        Calls().push_back(std::string("base OnCreate ") + lpcs->lpszName);
        return CWnd::OnCreate(lpcs);
    }
    afx_msg void OnBase() { Calls().push_back("base command"); }
    afx_msg void OnBoth() { Calls().push_back("base both"); }
    afx_msg LRESULT OnPrivate(WPARAM wParam, LPARAM lParam) {
        Calls().push_back("base private " + std::to_string(wParam) + " " + std::to_string(lParam));
        return 11;
    }
    afx_msg LRESULT OnBaseOnly(WPARAM, LPARAM) {
        Calls().push_back("base only");
        return 12;
    }
    void PostNcDestroy() override { Calls().push_back("PostNcDestroy"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
ON_WM_CREATE()
ON_COMMAND(ID_BASE, OnBase)
ON_COMMAND(ID_BOTH, OnBoth)
ON_MESSAGE(WM_PRIVATE, OnPrivate)
ON_MESSAGE(WM_BASEONLY, OnBaseOnly)
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
protected:
    afx_msg void OnDerived() { Calls().push_back("derived command"); }
    afx_msg void OnBoth() { Calls().push_back("derived both"); }
    afx_msg void OnRange(UINT nID) { Calls().push_back("range " + std::to_string(nID)); }
    afx_msg LRESULT OnPrivate(WPARAM, LPARAM) {
        Calls().push_back("derived private");
        return 21;
    }
    afx_msg void OnDestroy() {
        Calls().push_back("derived OnDestroy");
        CWnd::OnDestroy();
    }
    afx_msg void OnSize(UINT nType, int cx, int cy) {
        Calls().push_back("OnSize " + std::to_string(nType) + " " + std::to_string(cx) + "x" +
                          std::to_string(cy));
    }
    afx_msg LRESULT OnThrow(WPARAM, LPARAM) {
        throw new CFileException(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND,
                                 "C:\\MISSING.INF");
    }
    afx_msg LRESULT OnThrowUser(WPARAM, LPARAM) { AfxThrowUserException(); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
ON_COMMAND(ID_DERIVED, OnDerived)
ON_COMMAND(ID_BOTH, OnBoth)
ON_COMMAND_RANGE(ID_RANGE_FIRST, ID_RANGE_LAST, OnRange)
ON_MESSAGE(WM_PRIVATE, OnPrivate)
ON_MESSAGE(WM_THROW, OnThrow)
ON_MESSAGE(WM_THROWUSER, OnThrowUser)
ON_WM_DESTROY()
ON_WM_SIZE()
END_MESSAGE_MAP()

// A window whose creation fails with an exception.
class CFailingWnd : public CWnd {
protected:
    afx_msg int OnCreate(LPCREATESTRUCT) { AfxThrowResourceException(); }
    void PostNcDestroy() override { Calls().push_back("failing PostNcDestroy"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFailingWnd, CWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

class CRecordingApp : public CWinApp {
public:
    CRecordingApp() : CWinApp("Map Test") {}
    LRESULT ProcessWndProcException(CException* e, const MSG* pMsg) override {
        char sz[128] = "";
        e->GetErrorMessage(sz, sizeof sz);
        Calls().push_back("exception " + std::to_string(pMsg->message) + " " +
                          e->GetRuntimeClass()->m_lpszClassName + " " + sz);
        return CWinApp::ProcessWndProcException(e, pMsg);
    }
};

class MessageMapTest : public WndTest {
protected:
    void SetUp() override {
        WndTest::SetUp();
        Calls().clear();
    }
};

TEST_F(MessageMapTest, CreationGoesThroughTheMapAndDestructionEndsInPostNcDestroy) {
    CDerivedWnd wnd;
    ASSERT_TRUE(wnd.CreateTop("first"));
    const HWND hWnd = wnd.m_hWnd;
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), &wnd);
    EXPECT_EQ(::GetWindowLongPtrA(hWnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(AfxWndProc));
    wnd.ShowWindow(SW_SHOWMAXIMIZED);
    RECT client;
    wnd.GetClientRect(&client);
    const std::string maxSize =
        "OnSize 2 " + std::to_string(client.right) + "x" + std::to_string(client.bottom);
    ASSERT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
    EXPECT_FALSE(::IsWindow(hWnd));
    ASSERT_GE(Calls().size(), 4u);
    EXPECT_EQ(Calls().front(), "base OnCreate first");
    EXPECT_EQ(Calls()[Calls().size() - 2], "derived OnDestroy");
    EXPECT_EQ(Calls().back(), "PostNcDestroy");
    bool sawMaximized = false;
    for (const std::string& c : Calls())
        sawMaximized |= c == maxSize;
    EXPECT_TRUE(sawMaximized);
}

struct CommandRow {
    int row;
    WPARAM wParam;
    bool fromControl;
    const char* expected; // nullptr: no handler
};

TEST_F(MessageMapTest, CommandsReachTheHandlerOfTheirIdInTheMostDerivedMap) {
    CDerivedWnd wnd;
    ASSERT_TRUE(wnd.CreateTop("commands"));
    HWND hButton = ::CreateWindowExA(0, "Button", "b", WS_CHILD, 0, 0, 10, 10, wnd.m_hWnd,
                                     reinterpret_cast<HMENU>(1), ::GetModuleHandleA(NULL), NULL);
    ASSERT_NE(hButton, nullptr);
    const CommandRow rows[] = {
        {1, MAKEWPARAM(ID_BASE, 0), false, "base command"},
        {2, MAKEWPARAM(ID_DERIVED, 0), false, "derived command"},
        {3, MAKEWPARAM(ID_BOTH, 0), false, "derived both"},
        {4, MAKEWPARAM(ID_BASE, BN_CLICKED), true, "base command"},
        {5, MAKEWPARAM(ID_BASE, EN_CHANGE), true, nullptr}, // another notification code
        {6, MAKEWPARAM(ID_BASE, 1), false, "base command"}, // an accelerator
        {7, MAKEWPARAM(ID_RANGE_FIRST, 0), false, "range 200"},
        {8, MAKEWPARAM(ID_RANGE_LAST, 0), false, "range 209"},
        {9, MAKEWPARAM(ID_RANGE_LAST + 1, 0), false, nullptr},
        {10, MAKEWPARAM(0, 0), false, nullptr},
    };
    for (const CommandRow& r : rows) {
        Calls().clear();
        const LRESULT result = wnd.SendMessage(
            WM_COMMAND, r.wParam, r.fromControl ? reinterpret_cast<LPARAM>(hButton) : 0);
        if (r.expected) {
            ASSERT_EQ(Calls().size(), 1u) << "row " << r.row;
            EXPECT_EQ(Calls()[0], r.expected) << "row " << r.row;
            EXPECT_EQ(result, 1) << "row " << r.row;
        } else {
            EXPECT_TRUE(Calls().empty()) << "row " << r.row;
            EXPECT_EQ(result, 0) << "row " << r.row;
        }
    }
    wnd.DestroyWindow();
}

TEST_F(MessageMapTest, PrivateMessagesSentAndPostedReachTheirHandlers) {
    CDerivedWnd wnd;
    ASSERT_TRUE(wnd.CreateTop("private"));
    Calls().clear();
    EXPECT_EQ(wnd.SendMessage(WM_PRIVATE, 1, 2), 21);
    EXPECT_EQ(wnd.SendMessage(WM_BASEONLY), 12);
    EXPECT_EQ(wnd.SendMessage(WM_USER + 99), 0); // no handler: DefWindowProc
    ASSERT_TRUE(wnd.PostMessage(WM_BASEONLY, 0, 0));
    MSG msg;
    while (::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
        ::DispatchMessageA(&msg);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"derived private", "base only", "base only"}));

    CBaseWnd base;
    ASSERT_TRUE(base.CreateTop("base"));
    Calls().clear();
    EXPECT_EQ(base.SendMessage(WM_PRIVATE, 3, 4), 11);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"base private 3 4"}));
    base.DestroyWindow();
    wnd.DestroyWindow();
}

TEST_F(MessageMapTest, AnExceptionEscapingAHandlerIsReportedAndTheProgramGoesOn) {
    CRecordingApp app;
    CDerivedWnd wnd;
    ASSERT_TRUE(wnd.CreateTop("throws"));
    std::string boxText;
    Script user({[&] {
        const HWND box = sim::user::ActiveDialog();
        ASSERT_TRUE(box && sim::user::IsMessageBox(box));
        boxText = sim::user::Describe(box);
        sim::user::PressEnter();
    }});
    sim::user::SetInputSource(&user);
    Calls().clear();
    EXPECT_EQ(wnd.SendMessage(WM_THROW), 0);
    EXPECT_EQ(user.done(), 1u);
    // A user exception reaches the application too, but the user is not told again.
    EXPECT_EQ(wnd.SendMessage(WM_THROWUSER), 0);
    EXPECT_EQ(user.done(), 1u);
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0], "exception 1027 CFileException C:\\MISSING.INF was not found.");
    EXPECT_EQ(Calls()[1].rfind("exception 1028 CUserException", 0), 0u) << Calls()[1];
    EXPECT_NE(boxText.find("C:\\MISSING.INF was not found."), std::string::npos) << boxText;

    const auto boxes = JournalOf("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0][0], "Map Test");   // the application's title is the caption
    EXPECT_EQ(boxes[0][2], "0x00000010"); // MB_ICONSTOP
    EXPECT_TRUE(::IsWindow(wnd.m_hWnd));
    wnd.DestroyWindow();
}

TEST_F(MessageMapTest, AnExceptionInOnCreateFailsTheCreation) {
    CRecordingApp app;
    CFailingWnd wnd;
    EXPECT_FALSE(
        wnd.CreateEx(0, AfxRegisterWndClass(0), "fails", WS_OVERLAPPED, 0, 0, 50, 50, NULL, NULL));
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    // WM_CREATE's exception makes the creation fail without telling the user.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "exception 1 CResourceException A required resource was unavailable.",
                           "failing PostNcDestroy"}));
    EXPECT_TRUE(JournalOf("msgbox").empty());
}

// ---- The handle map ---------------------------------------------------------------------------

class HandleMapTest : public WndTest {};

TEST_F(HandleMapTest, ForeignWindowsGetTemporaryObjectsThatIdleTimeDeletes) {
    const HWND hStatic = ::CreateWindowExA(0, "Static", "text", WS_POPUP, 0, 0, 20, 20, NULL, NULL,
                                           ::GetModuleHandleA(NULL), NULL);
    ASSERT_NE(hStatic, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hStatic), nullptr);
    CWnd* pTemp = CWnd::FromHandle(hStatic);
    ASSERT_NE(pTemp, nullptr);
    EXPECT_EQ(pTemp->m_hWnd, hStatic);
    EXPECT_EQ(CWnd::FromHandle(hStatic), pTemp);
    EXPECT_EQ(CWnd::FromHandlePermanent(hStatic), nullptr);
    EXPECT_EQ(CWnd::FromHandle(NULL), nullptr);
    CString text;
    pTemp->GetWindowText(text);
    EXPECT_STREQ(text, "text");

    CWnd::DeleteTempMap();
    EXPECT_TRUE(::IsWindow(hStatic)); // the temporary object did not own the window

    CWnd permanent;
    ASSERT_TRUE(permanent.Attach(hStatic));
    EXPECT_EQ(CWnd::FromHandle(hStatic), &permanent);
    {
        AssertCounter asserts;
        EXPECT_FALSE(CWnd().Attach(hStatic)); // a window has one permanent object
        EXPECT_EQ(asserts.Take(), AssertCounter::Expected(1));
    }
    EXPECT_EQ(permanent.Detach(), hStatic);
    EXPECT_EQ(CWnd::FromHandlePermanent(hStatic), nullptr);
    EXPECT_TRUE(::IsWindow(hStatic));
    ::DestroyWindow(hStatic);
}

// A subclassed control: text changes go through the map and on to the control.
class CSpyStatic : public CWnd {
protected:
    afx_msg LRESULT OnSetText(WPARAM, LPARAM lParam) {
        Calls().push_back(std::string("set ") + reinterpret_cast<LPCSTR>(lParam));
        return Default();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSpyStatic, CWnd)
ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

TEST_F(HandleMapTest, SubclassingRoutesAControlsMessagesAndUnsubclassingGivesThemBack) {
    Calls().clear();
    const HWND hStatic = ::CreateWindowExA(0, "Static", "old", WS_POPUP, 0, 0, 20, 20, NULL, NULL,
                                           ::GetModuleHandleA(NULL), NULL);
    const LONG_PTR original = ::GetWindowLongPtrA(hStatic, GWLP_WNDPROC);
    CSpyStatic spy;
    ASSERT_TRUE(spy.SubclassWindow(hStatic));
    EXPECT_EQ(::GetWindowLongPtrA(hStatic, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(AfxWndProc));
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(spy.m_pfnSuper), original);
    ::SetWindowTextA(hStatic, "new");
    EXPECT_EQ(sim::user::WindowText(hStatic), "new"); // the control's own procedure ran
    EXPECT_EQ(Calls(), (std::vector<std::string>{"set new"}));

    EXPECT_EQ(spy.UnsubclassWindow(), hStatic);
    EXPECT_EQ(::GetWindowLongPtrA(hStatic, GWLP_WNDPROC), original);
    ::SetWindowTextA(hStatic, "later");
    EXPECT_EQ(Calls().size(), 1u);

    // Destroying a subclassed window detaches its object.
    CSpyStatic again;
    ASSERT_TRUE(again.SubclassWindow(hStatic));
    ::DestroyWindow(hStatic);
    EXPECT_EQ(again.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hStatic), nullptr);
}

TEST_F(HandleMapTest, ControlsCreatedWithCreateAreAttachedAndSubclassed) {
    CBaseWnd parent;
    ASSERT_TRUE(parent.CreateTop("parent"));
    CSpyStatic child;
    const RECT rc{5, 5, 55, 25};
    ASSERT_TRUE(child.Create("Static", "label", WS_VISIBLE, rc, &parent, 42));
    EXPECT_EQ(CWnd::FromHandlePermanent(child.m_hWnd), &child);
    EXPECT_EQ(parent.GetDlgItem(42), &child);
    EXPECT_EQ(child.GetParent(), &parent);
    EXPECT_EQ(child.GetDlgCtrlID(), 42);
    Calls().clear();
    child.SetWindowText("changed");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"set changed"}));
    parent.DestroyWindow(); // children first
    EXPECT_EQ(child.m_hWnd, nullptr);
}

} // namespace

namespace {

// A window that maps every window-message entry the library has, recording the decoded
// arguments.
class CAllWnd : public CWnd {
public:
    BOOL CreateTop(DWORD dwStyle) {
        return CreateEx(0, AfxRegisterWndClass(0), "all", dwStyle, 20, 20, 200, 100, NULL, NULL);
    }

protected:
    afx_msg void OnPaint() {
        Calls().push_back("paint");
        CWnd::OnPaint(); // validates
    }
    afx_msg void OnClose() { Calls().push_back("close"); } // and stays
    afx_msg void OnActivate(UINT nState, CWnd* pOther, BOOL bMinimized) {
        Calls().push_back("activate " + std::to_string(nState) + (pOther ? " other" : " none") +
                          (bMinimized ? " min" : ""));
        CWnd::OnActivate(nState, pOther, bMinimized);
    }
    afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID) {
        Calls().push_back("activateapp " + std::to_string(bActive) + " " +
                          std::to_string(dwThreadID));
    }
    afx_msg void OnSetFocus(CWnd* pOld) {
        Calls().push_back(std::string("setfocus") + (pOld ? " from" : ""));
    }
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus) {
        Calls().push_back("show " + std::to_string(bShow) + " " + std::to_string(nStatus));
    }
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam) {
        Calls().push_back("syscommand " + std::to_string(nID) + " " + std::to_string(lParam));
    }
    afx_msg BOOL OnEraseBkgnd(CDC* pDC) {
        Calls().push_back("erase " + std::to_string(reinterpret_cast<UINT_PTR>(pDC->GetSafeHdc())));
        return 77;
    }
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
        Calls().push_back("ctlcolor " + std::to_string(nCtlColor) + " " +
                          std::to_string(reinterpret_cast<UINT_PTR>(pDC->GetSafeHdc())) +
                          (pWnd->m_hWnd == m_hWnd ? " self" : " other"));
        return ::GetSysColorBrush(COLOR_INFOBK);
    }
    afx_msg BOOL OnQueryNewPalette() {
        Calls().push_back("querynewpalette");
        return TRUE;
    }
    afx_msg void OnPaletteChanged(CWnd* pFocusWnd) {
        Calls().push_back(std::string("palettechanged") + (pFocusWnd == this ? " self" : ""));
    }
    afx_msg void OnTimer(UINT_PTR nIDEvent) {
        Calls().push_back("timer " + std::to_string(nIDEvent));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CAllWnd, CWnd)
ON_WM_PAINT()
ON_WM_CLOSE()
ON_WM_ACTIVATE()
ON_WM_ACTIVATEAPP()
ON_WM_SETFOCUS()
ON_WM_SHOWWINDOW()
ON_WM_SYSCOMMAND()
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_QUERYNEWPALETTE()
ON_WM_PALETTECHANGED()
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(MessageMapTest, ShowingAWindowActivatesItInTheSystemsOrder) {
    CAllWnd wnd;
    ASSERT_TRUE(wnd.CreateTop(WS_OVERLAPPEDWINDOW));
    Calls().clear();
    wnd.ShowWindow(SW_SHOW);
    const std::vector<std::string> expected = {"show 1 0", "activateapp 1 0", "activate 1 none",
                                               "setfocus"};
    std::vector<std::string> seen;
    for (const std::string& c : Calls())
        if (c.rfind("erase", 0) != 0)
            seen.push_back(c);
    EXPECT_EQ(seen, expected);
    wnd.DestroyWindow();
}

struct DecodeRow {
    int row;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    const char* call;
    LRESULT result;
};

TEST_F(MessageMapTest, EachEntryDecodesItsMessage) {
    CAllWnd wnd;
    ASSERT_TRUE(wnd.CreateTop(WS_OVERLAPPEDWINDOW));
    const LPARAM self = reinterpret_cast<LPARAM>(wnd.m_hWnd);
    const DecodeRow rows[] = {
        {1, WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 1), 0, "activate 2 none min", 0},
        {2, WM_ACTIVATEAPP, FALSE, 1234, "activateapp 0 1234", 0},
        {3, WM_SHOWWINDOW, FALSE, SW_PARENTCLOSING, "show 0 1", 0},
        {4, WM_SYSCOMMAND, SC_CLOSE, MAKELPARAM(3, 4), "syscommand 61536 262147", 0},
        {5, WM_ERASEBKGND, 0x44, 0, "erase 68", 77},
        {6, WM_CTLCOLORSTATIC, 0x55, self, "ctlcolor 6 85 self",
         reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_INFOBK))},
        {7, WM_CTLCOLORMSGBOX, 0x56, 0, "ctlcolor 0 86 other",
         reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_INFOBK))},
        {8, WM_QUERYNEWPALETTE, 0, 0, "querynewpalette", TRUE},
        {9, WM_PALETTECHANGED, static_cast<WPARAM>(self), 0, "palettechanged self", 0},
        {10, WM_TIMER, 9, 0, "timer 9", 0},
        {11, WM_CLOSE, 0, 0, "close", 0},
    };
    for (const DecodeRow& r : rows) {
        Calls().clear();
        EXPECT_EQ(wnd.SendMessage(r.msg, r.wParam, r.lParam), r.result) << "row " << r.row;
        // The first call is the message's own (the default of WM_ACTIVATE goes on to
        // set the focus).
        ASSERT_GE(Calls().size(), 1u) << "row " << r.row;
        EXPECT_EQ(Calls()[0], r.call) << "row " << r.row;
    }
    EXPECT_TRUE(::IsWindow(wnd.m_hWnd)); // OnClose did not pass WM_CLOSE on
    // WM_PAINT through the map, and the default validates.
    wnd.ShowWindow(SW_SHOWNA); // hidden windows are not painted
    wnd.Invalidate();
    Calls().clear();
    MSG msg;
    while (::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
        ::DispatchMessageA(&msg);
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "paint"), Calls().end());
    EXPECT_TRUE(sim::user::UpdateRegion(wnd.m_hWnd).empty());
    wnd.DestroyWindow();
}

TEST_F(MessageMapTest, ReportErrorAndTheApplicationsIcons) {
    CWinApp app("Icons");
    // A program string replaces the library's built-in prompt.
    RegisterDialogs({}, {{AFX_IDP_NO_ERROR_AVAILABLE, "Nothing more is known."}});
    Script user({[] { sim::user::PressEnter(); }, [] { sim::user::PressEnter(); }});
    sim::user::SetInputSource(&user);
    CException plain; // no message of its own
    EXPECT_EQ(plain.ReportError(), IDOK);
    CFileException file(CFileException::accessDenied, ERROR_ACCESS_DENIED, "C:\\LOCKED.DLL");
    EXPECT_EQ(file.ReportError(MB_OK | MB_ICONINFORMATION), IDOK);
    const auto boxes = JournalOf("msgbox");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0][1], "Nothing more is known.");
    EXPECT_EQ(boxes[0][2], "0x00000030");
    EXPECT_EQ(boxes[1][1], "Access to C:\\LOCKED.DLL was denied.");
    EXPECT_EQ(boxes[1][2], "0x00000040");

    EXPECT_EQ(app.LoadStandardIcon(IDI_QUESTION), ::LoadIconA(NULL, IDI_QUESTION));
    EXPECT_NE(app.LoadStandardIcon(IDI_QUESTION), nullptr);
    EXPECT_EQ(app.LoadIcon(4711), nullptr); // the program has no such icon
}

} // namespace
