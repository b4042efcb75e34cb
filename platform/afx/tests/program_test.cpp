// A small program written as with the class library: an application object, a maximized
// frame window as the main window, a modeless dialog over it that posts itself a private
// message from OnInitDialog, then a modal dialog and a message box; the program ends when
// the frame is destroyed. A scripted user drives it through WinMain.
#include "afx/afxwin.h"
#include "afx/tests/wnd_fixture.h"
#include "sim/robot.h"

#include <string>
#include <vector>

using afx_testing::DialogTemplate;
using afx_testing::Script;
using afx_testing::WndTest;

namespace {

constexpr WORD IDD_PAGE = 100;
constexpr WORD IDD_ASK = 101;
constexpr WORD IDC_FINISH = 1010;
constexpr WORD IDC_ANSWER = 1011;
constexpr UINT WM_STARTPAGE = WM_USER + 5;

std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

class CAskDlg : public CDialog {
public:
    CAskDlg() : CDialog(IDD_ASK) {}
    int m_nAnswer = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_ANSWER, m_nAnswer); }
};

class CPageDlg : public CDialog {
public:
    CPageDlg() = default;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        Events().push_back("page init");
        PostMessage(WM_STARTPAGE, 7, 0);
        return TRUE;
    }
    afx_msg LRESULT OnStartPage(WPARAM wParam, LPARAM) {
        CWnd* pFrame = AfxGetMainWnd();
        RECT rc, work;
        pFrame->GetWindowRect(&rc);
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        Events().push_back("start " + std::to_string(wParam) +
                           (pFrame->IsZoomed() ? " maximized" : " normal") +
                           (rc.left <= work.left && rc.right >= work.right ? " full" : " part"));
        CAskDlg ask;
        const INT_PTR nResult = ask.DoModal();
        Events().push_back("ask " + std::to_string(nResult) + " " + std::to_string(ask.m_nAnswer));
        const int nBox = AfxMessageBox("Install now?", MB_YESNO | MB_ICONQUESTION);
        Events().push_back("box " + std::to_string(nBox));
        return 0;
    }
    afx_msg void OnFinish() {
        Events().push_back("finish");
        AfxGetMainWnd()->SendMessage(WM_CLOSE);
    }
    void PostNcDestroy() override {
        Events().push_back("page gone");
        delete this;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPageDlg, CDialog)
ON_MESSAGE(WM_STARTPAGE, OnStartPage)
ON_BN_CLICKED(IDC_FINISH, OnFinish)
END_MESSAGE_MAP()

class CMainFrame : public CFrameWnd {
protected:
    afx_msg void OnDestroy() {
        Events().push_back("frame destroy");
        CFrameWnd::OnDestroy();
    }
    void PostNcDestroy() override {
        Events().push_back("frame gone");
        CFrameWnd::PostNcDestroy();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

class CTestSetupApp : public CWinApp {
public:
    CTestSetupApp() : CWinApp("Test Setup") {}
    CString m_strSeenCmdLine;
    int m_nExitCalls = 0;

    BOOL InitInstance() override {
        m_strSeenCmdLine = m_lpCmdLine;
        SetDialogBkColor(RGB(255, 255, 255));
        CMainFrame* pFrame = new CMainFrame;
        if (!pFrame->Create(NULL, m_pszAppName, WS_OVERLAPPEDWINDOW))
            return FALSE;
        m_pMainWnd = pFrame;
        pFrame->ShowWindow(SW_SHOWMAXIMIZED);
        pFrame->UpdateWindow();
        CPageDlg* pPage = new CPageDlg;
        if (!pPage->Create(IDD_PAGE, pFrame))
            return FALSE;
        pPage->ShowWindow(SW_SHOW);
        return TRUE;
    }
    int ExitInstance() override {
        ++m_nExitCalls;
        Events().push_back("exit");
        return CWinApp::ExitInstance();
    }
};

class ProgramTest : public WndTest {
protected:
    void SetUp() override {
        WndTest::SetUp();
        Events().clear();
        page_.Item(0x82, SS_LEFT, 10, 10, 150, 10, 0xFFFF, "Welcome")
            .Item(0x80, BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 40, 50, 14, IDC_FINISH, "&Finish");
        ask_.Edit(IDC_ANSWER, 10).Button(IDOK, "OK", true).Button(IDCANCEL, "Cancel");
        RegisterDialogs({{IDD_PAGE, &page_}, {IDD_ASK, &ask_}});
    }
    // Runs the program through WinMain and checks what every run shows.
    int RunAndCheck() {
        CTestSetupApp app;
        char cmdLine[] = "/B /D:C:\\ASPI";
        const int nResult = ::WinMain(::GetModuleHandleA(NULL), NULL, cmdLine, SW_SHOWNORMAL);
        EXPECT_STREQ(app.m_strSeenCmdLine, "/B /D:C:\\ASPI");
        EXPECT_EQ(app.m_nExitCalls, 1);
        EXPECT_EQ(app.m_pMainWnd, nullptr);
        EXPECT_EQ(AfxGetMainWnd(), nullptr);
        EXPECT_EQ(Events(), (std::vector<std::string>{
                                "page init",
                                "start 7 maximized full",
                                "ask 1 42",
                                "box 6",
                                "finish",
                                "page gone", // owned windows are destroyed first
                                "frame destroy",
                                "frame gone",
                                "exit",
                            }));

        const auto dialogs = JournalOf("dialog");
        EXPECT_EQ(dialogs,
                  (std::vector<std::vector<std::string>>{{"100", "Page"}, {"101", "Ask"}}));
        const auto boxes = JournalOf("msgbox");
        EXPECT_EQ(boxes.size(), 1u);
        if (boxes.size() == 1 && boxes[0].size() >= 4) {
            EXPECT_EQ(boxes[0][0], "Test Setup");
            EXPECT_EQ(boxes[0][1], "Install now?");
            EXPECT_EQ(boxes[0][3], "IDYES");
        }
        return nResult;
    }
    DialogTemplate page_{WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME, 200, 80, "Page"};
    DialogTemplate ask_{WS_POPUP | WS_CAPTION | DS_MODALFRAME, 150, 80, "Ask"};
};

TEST_F(ProgramTest, RunsFromWinMainUntilTheFrameIsDestroyed) {
    std::string pageColour;
    Script user({
        [] {
            const HWND dlg = sim::user::ActiveDialog();
            ASSERT_EQ(sim::user::DialogTemplateId(dlg), "101");
            sim::user::TypeText("42");
            sim::user::PressEnter();
        },
        [] {
            const HWND box = sim::user::ActiveDialog();
            ASSERT_TRUE(sim::user::IsMessageBox(box));
            sim::user::PressEnter(); // Yes, the default button
        },
        [&] {
            // The modeless page is active again; Enter reaches its dialog manager through
            // the application's PreTranslateMessage and presses its default button.
            const HWND page = sim::user::ActiveDialog();
            ASSERT_EQ(sim::user::DialogTemplateId(page), "100");
            // The application's dialog brush (white) for the dialog and its static texts
            // and buttons; the system's for scroll bars and message boxes.
            const HWND label = ::GetDlgItem(page, 0xFFFF);
            const HBRUSH hbrDlg = AfxGetApp()->m_hDlgBkBrush;
            LOGBRUSH lb{};
            if (::GetObjectA(hbrDlg, sizeof lb, &lb) != sizeof lb ||
                lb.lbColor != RGB(255, 255, 255))
                pageColour += "the dialog brush is not white; ";
            const struct {
                UINT msg;
                HBRUSH brush;
            } rows[] = {
                {WM_CTLCOLORDLG, hbrDlg},
                {WM_CTLCOLORSTATIC, hbrDlg},
                {WM_CTLCOLORBTN, hbrDlg},
                {WM_CTLCOLORSCROLLBAR, ::GetSysColorBrush(COLOR_SCROLLBAR)},
                {WM_CTLCOLORMSGBOX, ::GetSysColorBrush(COLOR_BTNFACE)},
            };
            const HDC hdc = ::CreateCompatibleDC(NULL);
            for (const auto& r : rows) {
                const LRESULT hbr = ::SendMessageA(page, r.msg, reinterpret_cast<WPARAM>(hdc),
                                                   reinterpret_cast<LPARAM>(label));
                if (hbr != reinterpret_cast<LRESULT>(r.brush))
                    pageColour += "wrong brush for " + std::to_string(r.msg) + "; ";
            }
            ::DeleteDC(hdc);
            sim::user::PressEnter();
        },
        [] {
            ADD_FAILURE() << "Enter did not reach the modeless dialog";
            const HWND page = sim::user::ActiveDialog();
            sim::user::ClickControl(page, IDC_FINISH);
        },
    });
    sim::user::SetInputSource(&user);

    const int nResult = RunAndCheck();
    EXPECT_EQ(nResult, 0);
    EXPECT_EQ(user.done(), 3u);
    EXPECT_EQ(pageColour, "");
}

// The same run, driven by the robot of platform/sim/robot.
TEST_F(ProgramTest, TheRobotDrivesTheSameRun) {
    sim::Robot robot;
    robot.WaitDialog(IDD_ASK)
        .Type(IDC_ANSWER, "42")
        .Press(sim::RobotKey::Enter)
        .Answer(sim::RobotButton::Yes, "Install")
        .WaitDialog(IDD_PAGE)
        .ExpectText(0xFFFF, "Welcome")
        .Press(sim::RobotKey::Enter);
    robot.Install();
    EXPECT_EQ(RunAndCheck(), 0);
    EXPECT_TRUE(robot.finished());
}

TEST_F(ProgramTest, AFailedInitInstanceEndsWithExitInstanceAndDestroysTheMainWindow) {
    class CFailingApp : public CWinApp {
    public:
        BOOL InitInstance() override {
            CMainFrame* pFrame = new CMainFrame;
            pFrame->Create(NULL, "doomed");
            m_pMainWnd = pFrame;
            return FALSE;
        }
        int ExitInstance() override { return 5; }
    } app;
    char cmdLine[] = "";
    EXPECT_EQ(::WinMain(::GetModuleHandleA(NULL), NULL, cmdLine, SW_SHOWNORMAL), 5);
    EXPECT_EQ(Events(), (std::vector<std::string>{"frame destroy", "frame gone"}));
    // Without a title of its own, the application is called after its module.
    EXPECT_STRNE(app.m_pszAppName, "");
    EXPECT_STREQ(app.m_pszAppName, app.m_pszExeName);
}

} // namespace
