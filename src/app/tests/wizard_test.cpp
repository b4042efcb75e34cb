// The page framework in the test's process: navigation, passing over pages, Back targets,
// the button bar's place and states.
#include "app/pages.h"
#include "app_fixture.h"
#include "resources/resource.h"
#include "setupinfo/profile.h"
#include "sim/robot.h"
#include "ui/pump.h"

#include <gtest/gtest.h>

CSetupApp theApp;

namespace {

using wnsetup::testing::AppTest;

const char kValidSetupInfo[] = "[destinations]\r\n0=WnAspi32|0|C:\\WNASPI32\\\r\n";

class WizardTest : public AppTest {
protected:
    void Start() {
        WriteFile("A:\\SETUP.INI", kValidSetupInfo);
        ASSERT_TRUE(theApp.InitInstance());
        ASSERT_NE(GetCurrentPage(), nullptr);
    }
    static int Current() { return GetCurrentPage() != NULL ? GetCurrentPage()->m_nPageId : 0; }
};

TEST_F(WizardTest, FactoryKnowsEveryPage) {
    struct Case {
        int id;
        int next;
        int bar;
    };
    const Case cases[] = {
        {102, 114, 129},  {114, 1537, 0},  {1537, 108, 129}, {108, 1549, 0},
        {1549, 115, 0},   {115, -1, 0},    {116, -1, 0},     {1558, -1, 0},
        {1545, 114, 129}, {1546, 1550, 0}, {1550, 1547, 0},  {1547, -1, 129},
    };
    for (const Case& c : cases) {
        CWizardPage* pPage = CreateWizardPage(c.id);
        ASSERT_NE(pPage, nullptr) << c.id;
        EXPECT_EQ(pPage->m_nPageId, c.id);
        EXPECT_EQ(pPage->m_nNextPage, c.next) << c.id;
        EXPECT_EQ(pPage->m_nButtonBarId, c.bar) << c.id;
        EXPECT_EQ(pPage->m_nPrevPage, 0) << c.id;
        EXPECT_FALSE(pPage->m_bLeft) << c.id;
        EXPECT_EQ(FindPage(c.id), pPage) << "registered under its id";
    }
    EXPECT_EQ(CreateWizardPage(113), nullptr);
    EXPECT_EQ(CreateWizardPage(0), nullptr);
    DeleteAllPages();
    EXPECT_EQ(FindPage(102), nullptr);

    // Removing, the reading page leads on to the removal.
    theApp.m_bUninstall = TRUE;
    EXPECT_EQ(CreateWizardPage(114)->m_nNextPage, 1546);
}

TEST_F(WizardTest, BackPassesOverTheReadingPageAndStepsRunOnce) {
    // No controller-check driver on the distribution: the check says so each time it
    // runs, finds no controller, and the conditions page waits.
    sim::Robot robot;
    robot.Answer(sim::RobotButton::Ok, "Could not load the VELTRA Setup driver!")
        .Answer(sim::RobotButton::Ok, "Could not load the VELTRA Setup driver!");
    robot.Install();
    Start();
    ASSERT_EQ(Current(), 102);
    FindPage(102)->SendMessage(WM_COMMAND, IDOK);
    EXPECT_EQ(Current(), 114);
    PumpMessages(); // the reading step, then the conditions check and 1537
    ASSERT_EQ(Current(), 1537);
    EXPECT_EQ(FindPage(1537)->m_nPrevPage, 114);
    EXPECT_TRUE(FindPage(114)->m_bLeft);
    EXPECT_FALSE(FindPage(114)->IsWindowVisible());

    // Back from 1537 goes to 114's own Back target, since 114 is shown only once.
    FindPage(1537)->OnBack();
    EXPECT_EQ(Current(), 102);
    EXPECT_TRUE(FindPage(102)->IsWindowVisible());
    EXPECT_FALSE(FindPage(1537)->IsWindowVisible());

    // Next again: 114 is passed over, the check runs again and adds its line, and 1537 is
    // shown again, not made again: it shows the line it showed the first time.
    FindPage(102)->SendMessage(WM_COMMAND, IDOK);
    PumpMessages();
    EXPECT_EQ(Current(), 1537);
    EXPECT_TRUE(robot.finished());
    EXPECT_EQ(Dialogs(), (std::vector<int>{102, IDD_BUTTONBAR, 114, 1537, IDD_BUTTONBAR}));
    const CString strLine = CString("- ") + LoadResourceText(IDS_COND_NOSCSI) + "\r\n";
    CConditionsPage* pConditions = static_cast<CConditionsPage*>(FindPage(1537));
    EXPECT_EQ(pConditions->m_strConditions, strLine + strLine);
    CString strShown;
    pConditions->GetDlgItemText(IDC_CONDITIONS, strShown);
    EXPECT_EQ(strShown, strLine);
    EXPECT_TRUE(theApp.m_bSuccess);
}

TEST_F(WizardTest, BarSitsBelowThePageAndTakesItsStates) {
    Start();
    CWizardPage* pPage = FindPage(102);
    ASSERT_NE(pPage->m_pButtonBar, nullptr);
    RECT rectBar, rectClient;
    pPage->m_pButtonBar->GetWindowRect(&rectBar);
    pPage->GetClientRect(&rectClient);
    POINT ptBar = {rectBar.left, rectBar.top};
    pPage->ScreenToClient(&ptBar);
    const int nBarHeight = rectBar.bottom - rectBar.top;
    // The template's bar is 269 x 22 dialog units, the page 295 wide.
    EXPECT_EQ(nBarHeight, MulDiv(22, 13, 8));
    EXPECT_EQ(ptBar.y, rectClient.bottom - nBarHeight) << "the page grew by the bar";
    EXPECT_EQ(ptBar.x, (rectClient.right - MulDiv(269, 6, 4)) / 2);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(pPage->m_pButtonBar->m_hWnd, IDC_BACK)));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(pPage->m_pButtonBar->m_hWnd, IDC_NEXT)));
}

TEST_F(WizardTest, ActivationRepaintsTheBackground) {
    Start();
    CMainWnd* pMainWnd = DYNAMIC_DOWNCAST(CMainWnd, theApp.m_pMainWnd);
    ASSERT_NE(pMainWnd, nullptr);
    ASSERT_NE(pMainWnd->m_pPalette, nullptr) << "the NT 4.0 machine's display has a palette";
    pMainWnd->ValidateRect(NULL);
    RECT rectUpdate;
    ASSERT_FALSE(::GetUpdateRect(pMainWnd->m_hWnd, &rectUpdate, FALSE));
    FindPage(102)->SendMessage(WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(::GetUpdateRect(pMainWnd->m_hWnd, &rectUpdate, FALSE));
}

TEST_F(WizardTest, FailedStepIsReportedAndLeadsToNotComplete) {
    // No setup information file: the reading step raises the profile exception.
    theApp.m_bBatch = TRUE;
    sim::Robot robot;
    robot.WaitDialog(IDD_ERROR)
        .ExpectText(IDC_MESSAGE, "Setup cannot continue", sim::TextMatch::Contains)
        .ExpectText(IDC_ERRORNAME, "Incomplete or missing profile.")
        .Click(IDOK);
    robot.Install();
    ASSERT_TRUE(theApp.InitInstance());
    const HWND hMainWnd = theApp.m_pMainWnd->m_hWnd;
    // A batch run's pages take no room on the screen.
    RECT rectPage;
    FindPage(102)->GetWindowRect(&rectPage);
    EXPECT_EQ(rectPage.left, 0);
    EXPECT_EQ(rectPage.top, 0);
    EXPECT_EQ(rectPage.right, 0);
    EXPECT_EQ(rectPage.bottom, 0);
    PumpMessages(); // 102 proceeds by itself, 114 fails, 116 proceeds to the end
    EXPECT_TRUE(robot.finished());
    EXPECT_EQ(Dialogs(), (std::vector<int>{102, IDD_BUTTONBAR, 114, IDD_ERROR, 116}));
    EXPECT_FALSE(theApp.m_bSuccess);
    EXPECT_FALSE(::IsWindow(hMainWnd)) << "navigation to -1 ended the run";
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}

} // namespace
