// The pages of an installation as a person sees them, and the restart page's buttons, in
// the test's own process on a fresh machine.
#include "app/pages.h"
#include "app_fixture.h"
#include "engine/installmember.h"
#include "resources/resource.h"
#include "setupinfo/profile.h"
#include "sim/kernel/tests/test_util.h"
#include "sim/robot.h"
#include "sim/screen.h"
#include "sim/testing/golden.h"
#include "ui/pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using wnsetup::testing::AppTest;

class PagesTest : public AppTest {
protected:
    void UseDisplay(int bitsPerPixel) {
        sim::testing::EditMachineIni(machine_, [&](sim::IniFile& ini) {
            ini.Set("display", "BitsPerPixel", std::to_string(bitsPerPixel));
        });
        RegisterSetupResources();
    }
    // Makes the page's window as navigation would, without running its step, and hides
    // the one shown before.
    CWizardPage* Show(int nPageId) {
        CWizardPage* pPage = FindPage(nPageId);
        if (pPage == NULL)
            pPage = CreateWizardPage(nPageId);
        EXPECT_TRUE(pPage->CreatePageWindow()) << nPageId;
        if (pShown_ != NULL)
            pShown_->ShowWindow(SW_HIDE);
        pShown_ = pPage;
        // The steps the pages posted themselves are not to run here.
        MSG msg;
        while (::PeekMessageA(&msg, NULL, WM_RUNSTEP, WM_RUNSTEP, PM_REMOVE)) {
        }
        return pPage;
    }
    static sim::screen::Pixels Paint() {
        sim::screen::PaintPending();
        return sim::screen::Capture();
    }

    CWizardPage* pShown_ = NULL;
};

TEST_F(PagesTest, InstallationPagesLookAsTheyShould) {
    for (int bits : {8, 24}) {
        UseDisplay(bits);
        ASSERT_TRUE(theApp.InitInstance());
        pShown_ = GetCurrentPage();
        const std::string depth = bits == 8 ? "_8bit" : "";
        auto expect = [&](int nPageId, const char* what = "") {
            sim::testing::ExpectMatchesGolden(
                Paint(),
                sim::testing::GoldenFile("page" + std::to_string(nPageId) + what + depth + ".png"));
        };
        expect(102);
        Show(114);
        expect(114);
        CConditionsPage* pConditions = static_cast<CConditionsPage*>(CreateWizardPage(1537));
        AddConditionText(pConditions, IDS_COND_NOSCSI);
        Show(1537);
        expect(1537);
        // The copying page half-way through a file.
        CCopyPage* pCopy = static_cast<CCopyPage*>(Show(108));
        pCopy->SetDlgItemText(IDC_ITEMNAME, "VAspi32.dll");
        pCopy->SetDlgItemText(IDC_ITEMPROGRESS, "C:\\WINNT\\system32\\wnAspi32.dll (50%)");
        pCopy->m_wndGauge.m_nMin = 1;
        pCopy->m_wndGauge.m_nMax = 400;
        pCopy->m_wndGauge.SetPos(201, FALSE);
        expect(108);
        for (int nPageId : {1549, 115, 116, 1558}) {
            Show(nPageId);
            expect(nPageId);
        }
        TearDown();
        SetUp();
        pShown_ = NULL;
    }
}

TEST_F(PagesTest, CopyingPageGivesTheGaugeItsPlaceBelowTheText) {
    ASSERT_TRUE(theApp.InitInstance());
    CCopyPage* pCopy = static_cast<CCopyPage*>(Show(108));
    ASSERT_NE(pCopy->m_wndGauge.m_hWnd, (HWND)NULL);
    EXPECT_EQ(::GetDlgItem(pCopy->m_hWnd, IDC_GAUGE), pCopy->m_wndGauge.m_hWnd);
    RECT rectGauge, rectName, rectProgress, rectCancel;
    ::GetWindowRect(pCopy->m_wndGauge.m_hWnd, &rectGauge);
    ::GetWindowRect(::GetDlgItem(pCopy->m_hWnd, IDC_ITEMNAME), &rectName);
    ::GetWindowRect(::GetDlgItem(pCopy->m_hWnd, IDC_ITEMPROGRESS), &rectProgress);
    ::GetWindowRect(::GetDlgItem(pCopy->m_hWnd, IDCANCEL), &rectCancel);
    EXPECT_GT(rectGauge.right - rectGauge.left, 100);
    EXPECT_LE(rectName.bottom, rectGauge.top);
    EXPECT_LE(rectGauge.bottom, rectProgress.top);
    EXPECT_LE(rectProgress.bottom, rectCancel.top);
    // Centred at half the screen's width and three quarters of its height, as far as the
    // screen lets it.
    RECT rectPage;
    pCopy->GetWindowRect(&rectPage);
    const int w = rectPage.right - rectPage.left;
    const int h = rectPage.bottom - rectPage.top;
    EXPECT_EQ(rectPage.left, sim::screen::Width() / 2 - w / 2);
    EXPECT_EQ(rectPage.top,
              std::min(sim::screen::Height() * 3 / 4 - h / 2, sim::screen::Height() - h));
    // Cancel only asks the running step to stop; Enter (IDOK) and Escape (IDCANCEL) do
    // not leave the page.
    pCopy->SendMessage(WM_COMMAND, IDOK);
    EXPECT_FALSE(pCopy->m_bCancelRequested);
    pCopy->SendMessage(WM_COMMAND, IDCANCEL);
    EXPECT_TRUE(pCopy->m_bCancelRequested);
    EXPECT_EQ(FindPage(1549), nullptr) << "no page after 108 was reached";
    EXPECT_TRUE(theApp.m_bSuccess);
}

TEST_F(PagesTest, ProgressShowsTheFileAndAsksAboutAPendingCancel) {
    ASSERT_TRUE(theApp.InitInstance());
    CCopyPage* pCopy = static_cast<CCopyPage*>(Show(108));
    pCopy->m_wndGauge.m_nMin = 1;
    pCopy->m_wndGauge.m_nMax = 8192;
    CInstallItem item(&theApp);
    CInstallMember member;
    member.m_pItem = &item;
    member.m_target.SetPath("C:\\WNASPI32\\README.TXT");
    member.m_header.dwUnpackedSize = 4096;
    member.m_nWriteCount = 2048;

    // No file being installed: nothing happens, a pending cancel stays pending.
    pCopy->m_bCancelRequested = TRUE;
    pCopy->OnProgress();
    EXPECT_TRUE(pCopy->m_bCancelRequested);
    EXPECT_TRUE(Kinds("msgbox").empty());

    sim::Robot robot;
    robot.Answer(sim::RobotButton::No, "Do you really want to exit Setup?")
        .Answer(sim::RobotButton::Yes, "Do you really want to exit Setup?");
    robot.Install();
    pCopy->SetCurrentMember(&member);
    // Cancel refused: the request goes, the copying goes on and shows how far it is.
    pCopy->OnProgress();
    EXPECT_FALSE(pCopy->m_bCancelRequested);
    EXPECT_TRUE(theApp.m_bSuccess);
    EXPECT_EQ(pCopy->m_wndGauge.m_nPos, 2048u);
    CString strProgress;
    pCopy->GetDlgItemText(IDC_ITEMPROGRESS, strProgress);
    EXPECT_EQ(strProgress, "C:\\WNASPI32\\README.TXT (50%)");
    // A large file: half of 100 MB is 50%, not what a 32-bit product would wrap to.
    member.m_header.dwUnpackedSize = 100u << 20;
    member.m_nWriteCount = 50 << 20;
    pCopy->OnProgress();
    pCopy->GetDlgItemText(IDC_ITEMPROGRESS, strProgress);
    EXPECT_EQ(strProgress, "C:\\WNASPI32\\README.TXT (50%)");
    // A file of no bytes is complete.
    member.m_header.dwUnpackedSize = 0;
    pCopy->OnProgress();
    pCopy->GetDlgItemText(IDC_ITEMPROGRESS, strProgress);
    EXPECT_EQ(strProgress, "C:\\WNASPI32\\README.TXT (100%)");

    // Cancel confirmed: the installation has failed and ends on 116.
    pCopy->m_bCancelRequested = TRUE;
    pCopy->OnProgress();
    EXPECT_FALSE(theApp.m_bSuccess);
    EXPECT_EQ(pCopy->m_nNextPage, 116);
    EXPECT_TRUE(robot.finished());
    pCopy->SetCurrentMember(NULL);
}

TEST_F(PagesTest, RestartThatTheSystemRefusesIsToldAndThePageStays) {
    // A user without the right to shut the system down.
    sim::testing::EditMachineIni(
        machine_, [](sim::IniFile& ini) { ini.Set("system", "ShutdownPrivilege", "0"); });
    RegisterSetupResources();
    ASSERT_TRUE(theApp.InitInstance());
    sim::Robot robot;
    robot.Answer(sim::RobotButton::Ok, "Windows could not shut down all running applications.");
    robot.Install();
    CWizardPage* pRestart = Show(1558);
    pRestart->SendMessage(WM_COMMAND, IDC_RESTART);
    EXPECT_TRUE(robot.finished());
    EXPECT_EQ(Kinds("msgbox").size(), 1u);
    EXPECT_TRUE(Kinds("restart-request").empty());
    EXPECT_TRUE(pRestart->IsWindowVisible());
    EXPECT_NE(theApp.m_pMainWnd, nullptr);
    // Don't Restart ends the run.
    const HWND hMainWnd = theApp.m_pMainWnd->m_hWnd;
    pRestart->SendMessage(WM_COMMAND, IDC_DONTRESTART);
    EXPECT_FALSE(::IsWindow(hMainWnd));
}

} // namespace
