// The progress gauge and the billboards on a fresh machine: the bar and its percentage
// as pixels of the screen, the range rules, the billboard for each part of the amount,
// and their pictures on palette and true-colour displays.
#include "ui/billboard.h"
#include "ui/gauge.h"
#include "ui/mainwnd.h"

#include "resources/resource.h"
#include "setup_resources.h"
#include "sim/kernel/journal.h"
#include "sim/kernel/tests/test_util.h"
#include "sim/resources.h"
#include "sim/screen.h"
#include "sim/testing/golden.h"
#include "sim/testing/machine_fixture.h"
#include "sim/user.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// The application as far as the billboards see it: whether the run is a batch run.
class CTestApp : public CWinApp, public CMainWndSite {
public:
    CTestApp() : CWinApp("WnAspi32 Setup") {}
    LPCTSTR GetMainWndTitle() const override { return "WnAspi32 Setup"; }
    BOOL IsBatchRun() const override { return m_bBatch; }
    // Nothing is recorded, as no test here asks the question that leads to it.
    void MarkInstallFailed() override {}
    BOOL m_bBatch = FALSE;
};

constexpr std::uint32_t kWindow = 0xFFFFFF;    // COLOR_WINDOW of the classic scheme
// Written with red in the high byte, as captured pixels are, so this is a dark blue. As a COLORREF
// the same colour would be 0x800000.
constexpr std::uint32_t kHighlight = 0x000080; // COLOR_HIGHLIGHT

// The gauge tests use a popup as the parent and keep the gauge in the fixture. The billboard
// functions take no object at all, so what they show is shared state, which each test must leave
// closed for the next one.
class ProgressTest : public sim::testing::MachineTest {
protected:
    void SetUp() override { Fresh(); }
    void TearDown() override {
        // Closed while its window still exists; after the reset below there would be nothing left
        // to close properly.
        CloseBillboard();
        if (::IsWindow(hwndHost_))
            ::DestroyWindow(hwndHost_);
        CWnd::DeleteTempMap();
        CGdiObject::DeleteTempMap();
        CDC::DeleteTempMap();
        sim::user::ResetWindowSystem();
        sim::RegisterResources({});
    }
    void Fresh() {
        sim::user::ResetWindowSystem();
        RegisterSetupResources();
    }
    void UseDisplay(int bitsPerPixel) {
        sim::testing::EditMachineIni(machine_, [&](sim::IniFile& ini) {
            ini.Set("display", "BitsPerPixel", std::to_string(bitsPerPixel));
        });
        // Resets the window system so the new depth applies, which means it must run before any
        // gauge or billboard is made.
        Fresh();
        ASSERT_EQ(sim::screen::BitsPerPixel(), bitsPerPixel);
    }
    // A gauge 200 x 20 pixels in a grey popup at 100, 100.
    CGauge* MakeGauge(DWORD nMin, DWORD nMax, DWORD nPos) {
        // "#32770" is the system's dialog class, so the gauge has the kind of parent it would have
        // on a dialog.
        hwndHost_ = ::CreateWindowExA(0, "#32770", "host", WS_POPUP | WS_VISIBLE, 100, 100, 240, 60,
                                      NULL, NULL, NULL, NULL);
        // CreateInPlace() takes its parent as a CWnd, so the plain handle is attached to one.
        // Whoever calls this again has to detach and destroy the old host first, as the loops
        // below do.
        host_.Attach(hwndHost_);
        gauge_ = std::make_unique<CGauge>(nMin, nMax, nPos);
        // In client coordinates of the host: 220 - 20 is the width of 200, and 40 - 20 the height
        // of 20.
        const RECT rect = {20, 20, 220, 40};
        EXPECT_TRUE(gauge_->CreateInPlace(WS_CHILD | WS_VISIBLE, rect, &host_, IDC_GAUGE));
        return gauge_.get();
    }
    // The gauge's client area on the screen.
    RECT GaugeArea() const {
        // The rectangle is converted as two points, its top left and bottom right corners, hence
        // the count of 2 in the mapping call.
        RECT r;
        ::GetClientRect(gauge_->m_hWnd, &r);
        ::MapWindowPoints(gauge_->m_hWnd, NULL, reinterpret_cast<LPPOINT>(&r), 2);
        return r;
    }
    static sim::screen::Pixels Paint() {
        sim::screen::PaintPending();
        return sim::screen::Capture();
    }
    // Counts pixels of one colour in a rectangle.
    static int Count(const sim::screen::Pixels& px, std::uint32_t colour, const RECT& r) {
        // An empty rectangle gives 0, which the bar test relies on at 0 and 100 percent, where one
        // side has no width.
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += px.At(x, y) == colour;
        return n;
    }
    // Gives the template ids of the dialogs in the order they were opened, since the machine
    // started. Showing the same billboard twice makes two entries.
    static std::vector<std::string> BillboardsShown() {
        std::vector<std::string> ids;
        for (const sim::JournalEntry& e : sim::ReadJournal())
            if (e.kind == "dialog" && !e.fields.empty())
                ids.push_back(e.fields[0]);
        return ids;
    }

    CTestApp app_;
    CWnd host_;
    HWND hwndHost_ = nullptr;
    std::unique_ptr<CGauge> gauge_;
};

// ---- The gauge ----------------------------------------------------------------------------

TEST_F(ProgressTest, BarFillsAsFarAsThePositionHasCome) {
    UseDisplay(24);
    struct Case {
        DWORD nMin, nMax, nPos;
        int nPercent; // -1: nothing drawn
    };
    // The percentage is the distance from the minimum divided by the range, rounded down: 201 in
    // 1..400 is 200 / 399, so 50. The last row uses values above the signed 32-bit range, where a
    // position multiplied by 100 would not fit in 32 bits either.
    const Case cases[] = {
        {1, 400, 1, 0},
        {1, 400, 400, 100},
        {1, 400, 201, 50},
        {0, 3000000, 1500000, 50}, // all three divided by 1000 first
        {7, 7, 7, -1},             // no range: nothing drawn
        {0, 4000000000u, 1000000000u, 25},
    };
    for (const Case& c : cases) {
        // Each case builds a new host and gauge, and the end of the loop takes both down again.
        MakeGauge(c.nMin, c.nMax, c.nPos);
        const RECT area = GaugeArea();
        const sim::screen::Pixels px = Paint();
        const int nWidth = area.right - area.left;
        const std::string name = std::to_string(c.nPos) + " of " + std::to_string(c.nMin) + ".." +
                                 std::to_string(c.nMax);
        if (c.nPercent < 0) {
            EXPECT_EQ(Count(px, kHighlight, area), 0) << name;
        } else {
            // The split: highlight up to it (text pixels aside), window colour after it.
            const int nSplit = area.left + nWidth * c.nPercent / 100;
            // At 50 percent of 200 pixels the split lies 100 pixels in, and each side has 100 * 20
            // = 2000 pixels. At 0 percent the done side is empty, at 100 percent the rest is.
            const RECT done = {area.left, area.top, nSplit, area.bottom};
            const RECT rest = {nSplit, area.top, area.right, area.bottom};
            const int nDone = (done.right - done.left) * (done.bottom - done.top);
            const int nRest = (rest.right - rest.left) * (rest.bottom - rest.top);
            // The two counts must add up to the whole side, so no third colour is allowed, not
            // even a blend at the edges of the letters.
            EXPECT_EQ(Count(px, kHighlight, done) + Count(px, kWindow, done), nDone) << name;
            EXPECT_EQ(Count(px, kHighlight, rest) + Count(px, kWindow, rest), nRest) << name;
            // Mostly bar on the done side, mostly background on the other: the text is
            // the few pixels of the other colour.
            if (nDone > 0) {
                EXPECT_GT(Count(px, kHighlight, done), nDone * 3 / 4) << name;
            }
            // Skipped at 100 percent, where 0 > 0 would fail although nothing is wrong.
            if (nRest > 0) {
                EXPECT_GT(Count(px, kWindow, rest), nRest * 3 / 4) << name;
            }
            // The percentage is written: some pixels of the other colour in the middle.
            const RECT middle = {area.left + nWidth / 2 - 12, area.top, area.left + nWidth / 2 + 12,
                                 area.bottom};
            // The digits are drawn in the colour opposite to what lies behind them. At 0 percent
            // the highlight pixels come from the text alone, at 100 percent the window colour
            // does, so both colours must appear whatever the position.
            EXPECT_GT(Count(px, kHighlight, middle), 0) << name;
            EXPECT_GT(Count(px, kWindow, middle), 0) << name;
        }
        ::DestroyWindow(gauge_->m_hWnd);
        // Detached before the host is destroyed, so that the next MakeGauge() can attach a new
        // handle.
        host_.Detach();
        ::DestroyWindow(hwndHost_);
    }
}

TEST_F(ProgressTest, SetPosKeepsThePositionInTheRange) {
    CGauge gauge(10, 20, 15);
    struct Case {
        DWORD nPos, nStored;
    };
    // Both ends belong to the range. 0xFFFFFFFF has to end at 20; read as a signed -1 it would end
    // at 10.
    const Case cases[] = {{15, 15}, {25, 20}, {5, 10}, {0, 10}, {0xFFFFFFFFu, 20}, {20, 20}};
    for (const Case& c : cases) {
        gauge.SetPos(c.nPos, FALSE); // no window yet: only the value
        EXPECT_EQ(gauge.m_nPos, c.nStored) << c.nPos;
    }
}

TEST_F(ProgressTest, GaugeTakesThePlaceholdersPlaceAndRepaintsAtOnce) {
    UseDisplay(24);
    hwndHost_ = ::CreateWindowExA(0, "#32770", "host", WS_POPUP | WS_VISIBLE, 50, 50, 300, 100,
                                  NULL, NULL, NULL, NULL);
    host_.Attach(hwndHost_);
    // Carries the id that the gauge is created with, which is how the gauge can find it.
    const HWND hPlaceholder = ::CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 10, 30, 150,
                                                16, hwndHost_, (HMENU)IDC_GAUGE, NULL, NULL);
    gauge_ = std::make_unique<CGauge>(0, 99, 0);
    // The empty rectangle asks the gauge to use the placeholder's position and size, here 150 by
    // 16. MakeGauge() passes a real rectangle instead and has no placeholder.
    const RECT rectEmpty = {0, 0, 0, 0};
    ASSERT_TRUE(gauge_->CreateInPlace(WS_CHILD | WS_VISIBLE, rectEmpty, &host_, IDC_GAUGE));
    EXPECT_FALSE(::IsWindow(hPlaceholder));
    EXPECT_EQ(::GetDlgItem(hwndHost_, IDC_GAUGE), gauge_->m_hWnd);
    char szText[16] = "";
    ::GetWindowTextA(gauge_->m_hWnd, szText, sizeof szText);
    EXPECT_STREQ(szText, "Gauge");
    RECT rect;
    ::GetWindowRect(gauge_->m_hWnd, &rect);
    EXPECT_EQ(rect.right - rect.left, 150);
    EXPECT_EQ(rect.bottom - rect.top, 16);

    Paint();
    gauge_->SetPos(99, TRUE); // painted now: nothing pending is needed
    const sim::screen::Pixels px = sim::screen::Capture();
    EXPECT_GT(Count(px, kHighlight, GaugeArea()), 0);
}

// ---- The billboards -----------------------------------------------------------------------

TEST_F(ProgressTest, EachThirdOfTheAmountHasItsBillboard) {
    // Setting the range already shows billboard 0, before any position is reported.
    SetBillboardRange(300);
    EXPECT_EQ(GetBillboardIndex(), 0);
    struct Step {
        DWORD nPos;
        int nIndex;
    };
    // With an amount of 300 each band is 100 wide: 99 is still in the first, 100 starts the second
    // and 200 the third. Positions at or past the end stay in the last band, and a lower position
    // goes back.
    const Step steps[] = {{0, 0},   {99, 0},  {100, 1},  {150, 1}, {199, 1},
                          {200, 2}, {300, 2}, {1000, 2}, {50, 0}};
    for (const Step& s : steps) {
        UpdateBillboard(s.nPos);
        EXPECT_EQ(GetBillboardIndex(), s.nIndex) << s.nPos;
    }
    // One window for each change of band, none for a position in the same band.
    EXPECT_EQ(BillboardsShown(), (std::vector<std::string>{"118", "120", "117", "118"}));
    CloseBillboard();
    EXPECT_EQ(GetBillboardIndex(), -1);
}

TEST_F(ProgressTest, BillboardGoneWithItsOwnerIsForgotten) {
    SetBillboardRange(300);
    // The window is then destroyed directly and not through CloseBillboard(), the way it would go
    // along with its owner.
    ASSERT_NE(GetBillboard(), nullptr);
    ::DestroyWindow(GetBillboard()->m_hWnd);
    // A null pointer is required here, since callers would otherwise use a window that no longer
    // exists.
    EXPECT_EQ(GetBillboard(), nullptr);
    EXPECT_EQ(GetBillboardIndex(), -1);
    // The next range shows billboard 0 again.
    SetBillboardRange(300);
    EXPECT_EQ(GetBillboardIndex(), 0);
}

TEST_F(ProgressTest, NoAmountKeepsTheFirstBillboard) {
    // With an amount of 0 there are no thirds to work out, so any position has to leave the first
    // billboard in place without opening a second window.
    SetBillboardRange(0);
    UpdateBillboard(12345);
    EXPECT_EQ(GetBillboardIndex(), 0);
    EXPECT_EQ(BillboardsShown(), (std::vector<std::string>{"118"}));
}

TEST_F(ProgressTest, BillboardSitsAtAThirdOfTheScreenOrShrinksInABatchRun) {
    SetBillboardRange(300);
    RECT rect;
    ASSERT_NE(GetBillboard(), nullptr);
    ASSERT_TRUE(::GetWindowRect(GetBillboard()->m_hWnd, &rect));
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    // The window is centred across the screen, and its middle lies a third of the way down. At 640
    // by 480 a window of 200 by 100 would be at 320 - 100 = 220 and 160 - 50 = 110.
    EXPECT_EQ(rect.left, sim::screen::Width() / 2 - w / 2);
    EXPECT_EQ(rect.top, sim::screen::Height() / 3 - h / 2);
    // The picture billboard takes its bitmap's size.
    UpdateBillboard(100);
    // The billboard is fetched again because the change of band has replaced its window.
    ASSERT_TRUE(::GetWindowRect(GetBillboard()->m_hWnd, &rect));
    EXPECT_EQ(rect.right - rect.left, 68);
    EXPECT_EQ(rect.bottom - rect.top, 78);
    CloseBillboard();

    // Set after closing, so that the billboards opened from here on belong to a batch run.
    app_.m_bBatch = TRUE;
    SetBillboardRange(300);
    UpdateBillboard(0); // 0 is showing already
    // A range of 3 has bands one unit wide, so position 2 falls in the last one and a new window
    // is opened, whose size is then checked.
    SetBillboardRange(3);
    UpdateBillboard(2);
    ASSERT_TRUE(::GetWindowRect(GetBillboard()->m_hWnd, &rect));
    EXPECT_EQ(rect.right - rect.left, 0);
    EXPECT_EQ(rect.bottom - rect.top, 0);
}

// ---- Pictures -----------------------------------------------------------------------------

TEST_F(ProgressTest, BillboardsLookAsTheyShould) {
    for (int bits : {8, 24}) {
        UseDisplay(bits);
        // Pictures for the palette display have their own files, since it shows fewer colours.
        const std::string depth = bits == 8 ? "_8bit" : "";
        const DWORD positions[] = {0, 100, 200};
        SetBillboardRange(300);
        // The positions are the starts of the three bands, one for each billboard, so this list
        // must be as long as BILLBOARD_COUNT.
        for (int i = 0; i < BILLBOARD_COUNT; i++) {
            UpdateBillboard(positions[i]);
            sim::testing::ExpectMatchesGolden(
                Paint(),
                sim::testing::GoldenFile("billboard" + std::to_string(i) + depth + ".png"));
        }
        // Must come before the next UseDisplay(), which resets the window system.
        CloseBillboard();
        // The sequence starts again with the next range.
        SetBillboardRange(0);
        CloseBillboard();
    }
}

TEST_F(ProgressTest, GaugeLooksAsItShould) {
    for (int bits : {8, 24}) {
        UseDisplay(bits);
        for (DWORD nPos : {1u, 201u, 400u}) {
            MakeGauge(1, 400, nPos);
            // Worked out here to name the picture file: positions 1, 201 and 400 give 0, 20000 /
            // 399 = 50 and 100.
            const int nPercent = static_cast<int>((nPos - 1) * 100 / 399);
            sim::testing::ExpectMatchesGolden(
                Paint(), sim::testing::GoldenFile("gauge" + std::to_string(nPercent) +
                                                  (bits == 8 ? "_8bit" : "") + ".png"));
            ::DestroyWindow(gauge_->m_hWnd);
            host_.Detach();
            ::DestroyWindow(hwndHost_);
        }
    }
}

} // namespace
