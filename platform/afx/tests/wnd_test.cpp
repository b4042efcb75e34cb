// CWnd: message maps (window messages, commands by id, private messages, base and
// derived handlers), exceptions that escape handlers, the handle map and subclassing.
#include "afx/afxwin.h"
#include "afx/tests/wnd_fixture.h"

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
        return CreateEx(0, AfxRegisterWndClass(0), lpszTitle, WS_OVERLAPPEDWINDOW, 10, 10, 200,
                        150, NULL, NULL);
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
    const std::string maxSize = "OnSize 2 " + std::to_string(client.right) + "x" +
                                std::to_string(client.bottom);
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
        {6, MAKEWPARAM(ID_BASE, 1), false, "base command"},  // an accelerator
        {7, MAKEWPARAM(ID_RANGE_FIRST, 0), false, "range 200"},
        {8, MAKEWPARAM(ID_RANGE_LAST, 0), false, "range 209"},
        {9, MAKEWPARAM(ID_RANGE_LAST + 1, 0), false, nullptr},
        {10, MAKEWPARAM(0, 0), false, nullptr},
    };
    for (const CommandRow& r : rows) {
        Calls().clear();
        const LRESULT result = wnd.SendMessage(WM_COMMAND, r.wParam,
                                               r.fromControl ? reinterpret_cast<LPARAM>(hButton) : 0);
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
    EXPECT_EQ(boxes[0][0], "Map Test"); // the application's title is the caption
    EXPECT_EQ(boxes[0][2], "0x00000010"); // MB_ICONSTOP
    EXPECT_TRUE(::IsWindow(wnd.m_hWnd));
    wnd.DestroyWindow();
}

TEST_F(MessageMapTest, AnExceptionInOnCreateFailsTheCreation) {
    CRecordingApp app;
    CFailingWnd wnd;
    EXPECT_FALSE(wnd.CreateEx(0, AfxRegisterWndClass(0), "fails", WS_OVERLAPPED, 0, 0, 50, 50,
                              NULL, NULL));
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
    EXPECT_FALSE(CWnd().Attach(hStatic)); // a window has one permanent object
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
