// The background window on a fresh machine: its palette on 8-bit and true-colour
// displays, the gradient and the title as pixels of the screen, the close question, and
// the logical palette buffer.
#include "ui/mainwnd.h"

#include "afx/tests/assert_counter.h"
#include "resources/resource.h"
#include "setup_resources.h"
#include "sim/kernel/tests/test_util.h"
#include "sim/resources.h"
#include "sim/screen.h"
#include "sim/testing/golden.h"
#include "sim/testing/machine_fixture.h"
#include "sim/user.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kTitle[] = "WnAspi32 Setup";
// The two spaces after the product name belong to the expected text; the close test compares the
// whole string with what the message box showed.
const char kQuestion[] = "WnAspi32  installation not complete. Do you really want to exit Setup?";

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;

// Puts red in the high byte, so an entry of 1, 2, 3 becomes 0x010203. A COLORREF has red in the
// low byte and would not compare equal to captured pixels.
std::uint32_t Rgb(const PALETTEENTRY& e) {
    return (std::uint32_t{e.peRed} << 16) | (std::uint32_t{e.peGreen} << 8) | e.peBlue;
}
// Returned as an int so that two rows can be compared without unsigned arithmetic.
int Blue(std::uint32_t pixel) {
    return static_cast<int>(pixel & 0xFF);
}

// The application as far as the window sees it.
class CTestApp : public CWinApp, public CMainWndSite {
public:
    CTestApp() : CWinApp(kTitle) {}
    LPCTSTR GetMainWndTitle() const override { return m_strTitle; }
    BOOL IsBatchRun() const override { return m_bBatch; }
    // Nothing sets the flag back, so once the question has been answered Yes it stays FALSE for
    // the rest of the test.
    void MarkInstallFailed() override { m_bSuccess = FALSE; }

    CString m_strTitle = kTitle;
    BOOL m_bBatch = FALSE;
    BOOL m_bSuccess = TRUE;
};

// An input source that carries out one step each time the program waits for input.
class Script : public sim::user::InputSource {
public:
    explicit Script(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {}
    bool OnIdle() override {
        if (next_ >= steps_.size())
            return false;
        // The index moves on before the step runs. A step that makes the program wait for input
        // again therefore gets the following step, not itself a second time.
        steps_[next_++]();
        return true;
    }
    // Counts steps that were started, including one still running.
    std::size_t done() const { return next_; }

private:
    std::vector<std::function<void()>> steps_;
    std::size_t next_ = 0;
};

// The smallest rectangle holding every pixel of one colour inside `area`.
RECT BoundsOf(const sim::screen::Pixels& px, std::uint32_t colour, const RECT& area) {
    // The rectangle starts inside out, so the first matching pixel sets all four edges. With an
    // area of 0, 0, 640, 120 it starts as left 640, top 120, right 0, bottom 0. If no pixel
    // matches it stays that way, and IsEmpty() reports it as empty.
    RECT r{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (px.At(x, y) == colour) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                // Right and bottom are exclusive, as usual for a RECT: a single pixel at 5, 7
                // gives 5, 7, 6, 8, which is one wide and one high.
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r;
}
// Also true for the inside-out rectangle that BoundsOf() returns when it found nothing.
bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// A test first chooses the display with UseDisplay(), if it needs a special one, and then calls
// Open(). The order matters because UseDisplay() resets the window system, which must not happen
// under an open window.
class MainWndTest : public sim::testing::MachineTest {
protected:
    void SetUp() override { Fresh(); }
    // The window goes first, while the window system and the resources it was made from still
    // exist. The handle is tested because a test may not have opened a window, or may have
    // destroyed it itself.
    void TearDown() override {
        if (::IsWindow(hwnd_))
            ::DestroyWindow(hwnd_);
        // Temporary wrapper objects made for handles are dropped before the window system is
        // reset, so that none is left for a handle of the next test.
        CWnd::DeleteTempMap();
        CGdiObject::DeleteTempMap();
        CDC::DeleteTempMap();
        // The Script is a local variable of the test body and is already destroyed here, so the
        // pointer to it must not stay registered.
        sim::user::SetInputSource(nullptr);
        sim::user::ResetWindowSystem();
        sim::RegisterResources({});
    }
    void Fresh() {
        sim::user::ResetWindowSystem();
        RegisterSetupResources();
    }
    // A display of that depth; with taskbarHeight 0 the whole screen is the work area.
    void UseDisplay(int bitsPerPixel, int taskbarHeight = -1) {
        // The default of -1 leaves the taskbar height of the machine as it is, while 0 is a real
        // value and is written to the file.
        sim::testing::EditMachineIni(machine_, [&](sim::IniFile& ini) {
            ini.Set("display", "BitsPerPixel", std::to_string(bitsPerPixel));
            if (taskbarHeight >= 0)
                ini.Set("display", "TaskbarHeight", std::to_string(taskbarHeight));
        });
        // The settings changed in the file take effect through this restart; the assertion below
        // proves that the new depth is in use.
        Fresh();
        ASSERT_EQ(sim::screen::BitsPerPixel(), bitsPerPixel);
    }
    // The window object is not owned by the fixture: a frame window deletes itself when its window
    // is destroyed. The handle is kept apart from it, so that TearDown() can ask about the window
    // without touching an object that may be gone.
    CMainWnd* Open() {
        CMainWnd* pWnd = new CMainWnd;
        if (!pWnd->CreateAndShow())
            return nullptr;
        // Makes this the application's main window, whose destruction ends the message loop in
        // Run().
        app_.m_pMainWnd = pWnd;
        hwnd_ = pWnd->m_hWnd;
        return pWnd;
    }
    sim::screen::Pixels Paint() {
        // Painting is carried out first, since a capture shows the screen as it is and would miss
        // areas still waiting for WM_PAINT.
        sim::screen::PaintPending();
        return sim::screen::Capture();
    }
    // Tells the window the application's activation changed and repaints it, as the
    // pages do on their WM_ACTIVATEAPP.
    sim::screen::Pixels PaintWithActivation(CMainWnd* pWnd, BOOL bActive) {
        pWnd->SendMessage(WM_ACTIVATEAPP, bActive, 0);
        EXPECT_EQ(pWnd->m_bAppActive, bActive);
        // Marks the whole client area, so the picture is drawn afresh in the new colour mode and
        // holds nothing from the previous one.
        pWnd->Invalidate(TRUE);
        return Paint();
    }
    // The client area's top-left corner on the screen.
    POINT ClientOrigin(CMainWnd* pWnd) {
        // The result can be negative: a maximized window may reach past the screen edges by its
        // border. Tests that read pixels from the left or top edge therefore clamp it to 0.
        POINT pt{0, 0};
        pWnd->ClientToScreen(&pt);
        return pt;
    }
    // Splits each line at its tabs, compares the second field with the kind and returns what
    // follows it. A line "a, msgbox, T, Q" with tabs between gives T and Q. Shorter lines are
    // skipped, and an empty field at the end of a line is dropped, so callers check the size
    // before indexing.
    std::vector<std::vector<std::string>> JournalOf(const std::string& kind) const {
        std::vector<std::vector<std::string>> out;
        std::ifstream in(machine_.dir() / "journal.log");
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields;
            std::stringstream ss(line);
            for (std::string f; std::getline(ss, f, '\t');)
                fields.push_back(f);
            if (fields.size() >= 2 && fields[1] == kind)
                out.emplace_back(fields.begin() + 2, fields.end());
        }
        return out;
    }
    // Expected colours are read from the stock palette and not written down here, so the tests
    // compare the program with the system it runs on. The buffer holds 256 entries, and the
    // returned count says how many of them are filled.
    static std::vector<std::uint32_t> DefaultColours() {
        const HPALETTE hDefault = static_cast<HPALETTE>(::GetStockObject(DEFAULT_PALETTE));
        PALETTEENTRY entries[256];
        const UINT n = ::GetPaletteEntries(hDefault, 0, 256, entries);
        std::vector<std::uint32_t> out;
        for (UINT i = 0; i < n; ++i)
            out.push_back(Rgb(entries[i]));
        return out;
    }

    CTestApp app_;
    HWND hwnd_ = nullptr;
};

// ---- The window ---------------------------------------------------------------------------

TEST_F(MainWndTest, CoversTheScreenWithoutCaptionAndIsTheFrameClassWithIcon4) {
    CMainWnd* pWnd = Open();
    ASSERT_NE(pWnd, nullptr);
    EXPECT_TRUE(pWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)));
    EXPECT_STREQ(pWnd->GetRuntimeClass()->m_lpszClassName, "CMainWnd");
    EXPECT_TRUE(pWnd->IsZoomed());
    EXPECT_TRUE(pWnd->IsWindowVisible());
    const DWORD dwStyle = pWnd->GetStyle();
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. A window has a caption only with both
    // set, so finding just WS_BORDER means a border and no caption.
    EXPECT_EQ(dwStyle & WS_CAPTION, static_cast<DWORD>(WS_BORDER));
    EXPECT_NE(dwStyle & WS_SYSMENU, 0u);
    EXPECT_NE(dwStyle & WS_MINIMIZEBOX, 0u);
    EXPECT_NE(dwStyle & WS_MAXIMIZEBOX, 0u);
    // WS_EX_WINDOWEDGE is left out of the comparison because the system adds it by itself to some
    // frame styles.
    EXPECT_EQ(pWnd->GetExStyle() & ~WS_EX_WINDOWEDGE, 0u);
    CString strText;
    pWnd->GetWindowText(strText);
    EXPECT_STREQ(strText, kTitle);

    // The client area covers the work area (the screen above the taskbar).
    RECT rc, work;
    // The client rectangle starts at 0, 0, so adding the origin gives its right and bottom edges
    // on the screen. The checks ask for covering and not for equality, since a maximized window
    // may overhang the work area.
    pWnd->GetClientRect(&rc);
    ASSERT_TRUE(::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    const POINT origin = ClientOrigin(pWnd);
    EXPECT_LE(origin.x, work.left);
    EXPECT_LE(origin.y, work.top);
    EXPECT_GE(origin.x + rc.right, work.right);
    EXPECT_GE(origin.y + rc.bottom, work.bottom);

    char szClass[256] = "";
    // The class name is asked from the window itself, so the test does not depend on how the class
    // is named.
    ASSERT_GT(::GetClassNameA(pWnd->m_hWnd, szClass, sizeof szClass), 0);
    WNDCLASSA wc{};
    ASSERT_TRUE(::GetClassInfoA(AfxGetInstanceHandle(), szClass, &wc));
    // Without a background brush the system erases nothing, so the window has to paint the whole
    // client area itself.
    EXPECT_EQ(wc.hbrBackground, nullptr);
    // The two redraw styles repaint everything when the size changes. The gradient is spread over
    // the full height, so a changed height moves all its bands.
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(wc.hCursor, ::LoadCursorA(NULL, IDC_ARROW));
    // Comparing handles is enough here: LoadIcon returns the same shared handle for the same
    // resource.
    const HICON hIcon4 = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_SETUP));
    ASSERT_NE(hIcon4, nullptr);
    EXPECT_EQ(wc.hIcon, hIcon4);
}

TEST_F(MainWndTest, BatchRunShowsItMinimized) {
    // Set before Open(), because the window is created and shown in that call.
    app_.m_bBatch = TRUE;
    CMainWnd* pWnd = Open();
    ASSERT_NE(pWnd, nullptr);
    EXPECT_TRUE(pWnd->IsIconic());
    EXPECT_FALSE(pWnd->IsZoomed());
}

// ---- The palette --------------------------------------------------------------------------

TEST_F(MainWndTest, PaletteDisplayGetsDefaultColoursThenBlueShadesDownToTwo) {
    UseDisplay(8);
    CMainWnd* pWnd = Open();
    ASSERT_NE(pWnd, nullptr);
    ASSERT_NE(pWnd->m_pPalette, nullptr);
    ASSERT_NE(pWnd->m_pPalette->GetSafeHandle(), nullptr);
    // 20 default colours and 236 shades of blue make up the 256 entries.
    ASSERT_EQ(pWnd->m_pPalette->GetEntryCount(), 256);

    PALETTEENTRY entries[256];
    ASSERT_EQ(pWnd->m_pPalette->GetPaletteEntries(0, 256, entries), 256u);
    const std::vector<std::uint32_t> defaults = DefaultColours();
    // Must hold before the loop, which reads defaults up to index 19.
    ASSERT_EQ(defaults.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Rgb(entries[i]), defaults[i]) << "entry " << i;
    // 236 shades of pure blue, falling from 255 to 2, each at most one step below the last.
    EXPECT_EQ(entries[20].peBlue, 255);
    EXPECT_EQ(entries[255].peBlue, 2);
    for (int i = 20; i < 256; ++i) {
        EXPECT_EQ(entries[i].peRed, 0) << "entry " << i;
        EXPECT_EQ(entries[i].peGreen, 0) << "entry " << i;
        EXPECT_EQ(entries[i].peFlags, 0) << "entry " << i;
        // Entry 19 is still a default colour, so the comparison with the entry before starts at
        // 21.
        if (i > 20) {
            EXPECT_LE(entries[i].peBlue, entries[i - 1].peBlue) << "entry " << i;
            // From 255 to 2 is a fall of 253 over 235 steps, so some steps have to be 2; a larger
            // one fails.
            EXPECT_GE(entries[i].peBlue + 2, entries[i - 1].peBlue) << "entry " << i;
        }
    }
}

TEST_F(MainWndTest, TrueColourDisplayGetsNoPaletteAndTheGradientStillRunsToBlack) {
    // Without a taskbar the client area is 480 rows high, which gives one band to a row and makes
    // the expected blues exact.
    UseDisplay(24, 0);
    CMainWnd* pWnd = Open();
    ASSERT_NE(pWnd, nullptr);
    // The palette object exists on this display too, but has no GDI palette attached. Code using
    // it has to test the handle and not the pointer.
    ASSERT_NE(pWnd->m_pPalette, nullptr);
    EXPECT_EQ(pWnd->m_pPalette->GetSafeHandle(), nullptr);

    RECT rc;
    pWnd->GetClientRect(&rc);
    ASSERT_EQ(rc.bottom, 480);
    const sim::screen::Pixels px = Paint();
    const POINT o = ClientOrigin(pWnd);
    const int x = o.x + rc.right - 1; // right of the title
    // 480 bands: pure blue at the top, blue 255 - 255 * 479 / 480 = 1 at the bottom, never
    // rising, and each band one colour from the left edge to the right.
    EXPECT_EQ(px.At(x, o.y), 0x0000FFu);
    EXPECT_EQ(px.At(x, o.y + 479), 0x000001u);
    std::set<std::uint32_t> shades;
    for (int y = 0; y < 480; ++y) {
        const std::uint32_t pixel = px.At(x, o.y + y);
        shades.insert(pixel);
        // Red and green must both be 0, so a row can differ from the others in blue alone.
        EXPECT_EQ(pixel & 0xFFFF00u, 0u) << "row " << y;
        if (y > 0) {
            EXPECT_LE(Blue(pixel), Blue(px.At(x, o.y + y - 1))) << "row " << y;
        }
        if (y >= 100) { // below the title
            // One column in 37 is compared, starting at the first one on the screen. The assertion
            // ends the test at the first difference, which keeps a broken row from producing a
            // long list of failures.
            for (int left = std::max<LONG>(o.x, 0); left < x; left += 37)
                ASSERT_EQ(px.At(left, o.y + y), pixel) << "row " << y << " column " << left;
        }
    }
    // The blue falls by 255/480 a row, less than one, so no value is skipped: rows 0 and 1 both
    // show 255, row 2 shows 254. The last row stops at 1, so 0 is not among the shades.
    EXPECT_EQ(shades.size(), 255u); // every blue from 255 down to 1
}

// Active: palette-relative colours, shown from the realized palette's many shades.
// Inactive: plain colours, which an 8-bit device shows in its static colours only.
TEST_F(MainWndTest, GradientUsesTheRealizedPaletteOnlyWhileTheApplicationIsActive) {
    UseDisplay(8);
    CMainWnd* pWnd = Open();
    ASSERT_NE(pWnd, nullptr);
    PALETTEENTRY entries[256];
    ASSERT_EQ(pWnd->m_pPalette->GetPaletteEntries(0, 256, entries), 256u);
    // All colours of the window's palette, the default ones included; in the active case each row
    // must show one of them.
    std::set<std::uint32_t> logical;
    for (const PALETTEENTRY& e : entries)
        logical.insert(Rgb(e));
    const std::vector<std::uint32_t> defaults = DefaultColours();
    const std::set<std::uint32_t> statics(defaults.begin(), defaults.end());

    RECT rc;
    pWnd->GetClientRect(&rc);
    const POINT o = ClientOrigin(pWnd);
    const int x = o.x + rc.right - 1;
    // The shade counts tell the two modes apart. The active gradient needs at least 200 shades,
    // which the 20 static colours could not supply, and the inactive one may show no more than
    // those 20.
    struct Case {
        BOOL bActive;
        const std::set<std::uint32_t>* allowed;
        size_t minShades, maxShades;
    } cases[] = {
        {TRUE, &logical, 200, 256},
        {FALSE, &statics, 1, 20},
    };
    for (const Case& c : cases) {
        const sim::screen::Pixels px = PaintWithActivation(pWnd, c.bActive);
        std::set<std::uint32_t> shades;
        // The last column lies right of the title, so each pixel read here belongs to the
        // gradient.
        for (int y = 0; y < rc.bottom; ++y) {
            const std::uint32_t pixel = px.At(x, o.y + y);
            shades.insert(pixel);
            EXPECT_TRUE(c.allowed->count(pixel))
                << "active " << c.bActive << " row " << y << " colour " << std::hex << pixel;
        }
        EXPECT_GE(shades.size(), c.minShades) << "active " << c.bActive;
        EXPECT_LE(shades.size(), c.maxShades) << "active " << c.bActive;
    }
}

// When another window's palette has taken the system palette's entries, the background
// realizes its own again and repaints; when nothing changed, or the change was its own
// doing, it leaves the screen alone.
TEST_F(MainWndTest, TakesThePaletteBackAndRepaintsOnlyWhenTheSystemPaletteChanged) {
    UseDisplay(8);
    CMainWnd* pWnd = Open();
    ASSERT_NE(pWnd, nullptr);
    // Serves only as a window handle other than the background's for WM_PALETTECHANGED. It has no
    // WS_VISIBLE and so covers nothing.
    const HWND hOther =
        ::CreateWindowExA(0, "Static", "other", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    ASSERT_NE(hOther, nullptr);

    // Another program's palette of 236 reds, realized in the foreground.
    CLogPalette reds;
    // 236 is what remains of 256 entries after the 20 static ones, so these reds need all the
    // places the blues were using. They run from 255 down to 20, each a different colour.
    reds.SetSize(236);
    for (int i = 0; i < 236; ++i)
        reds.SetEntry(i, static_cast<BYTE>(255 - i), 0, 0, 0);
    const HPALETTE hReds = ::CreatePalette(reds);
    ASSERT_NE(hReds, nullptr);
    auto realizeReds = [&] {
        const HDC hdc = ::CreateCompatibleDC(NULL);
        // FALSE selects it as a foreground palette, which may take entries from others. Realizing
        // must report at least one changed entry, or the cases below would prove nothing. The old
        // palette goes back before the DC is deleted, so that the reds can be deleted at the end.
        const HPALETTE hOld = ::SelectPalette(hdc, hReds, FALSE);
        EXPECT_GT(::RealizePalette(hdc), 0u);
        ::SelectPalette(hdc, hOld, FALSE);
        ::DeleteDC(hdc);
    };

    // The rows work in pairs. The two queries differ only in whether the reds came first, and the
    // two change messages only in who is named as the cause. A window must ignore the change it
    // caused itself: realizing its palette sends the message again, and answering it would never
    // end.
    const struct Case {
        const char* name;
        bool bRedsFirst;
        UINT message;
        HWND hChanger; // WM_PALETTECHANGED's wParam
        bool bRepaints;
    } cases[] = {
        {"query, nothing changed", false, WM_QUERYNEWPALETTE, NULL, false},
        {"query after the reds", true, WM_QUERYNEWPALETTE, NULL, true},
        {"changed by another window", true, WM_PALETTECHANGED, hOther, true},
        {"changed by itself", true, WM_PALETTECHANGED, pWnd->m_hWnd, false},
    };
    for (const Case& c : cases) {
        Paint(); // nothing left to paint, and the gradient's palette realized
        // With no rectangle passed, the call just tells whether anything waits to be painted. A
        // clean start means that an update found after the message was caused by the message.
        ASSERT_FALSE(::GetUpdateRect(pWnd->m_hWnd, NULL, FALSE)) << c.name;
        if (c.bRedsFirst)
            realizeReds();
        pWnd->SendMessage(c.message, reinterpret_cast<WPARAM>(c.hChanger), 0);
        EXPECT_EQ(::GetUpdateRect(pWnd->m_hWnd, NULL, FALSE) != FALSE, c.bRepaints) << c.name;
    }
    ::DestroyWindow(hOther);
    ::DeleteObject(hReds);
}

// ---- The title ----------------------------------------------------------------------------

TEST_F(MainWndTest, TitleIsWhiteWithABlackShadowWhetherActiveOrNot) {
    UseDisplay(24);
    CMainWnd* pWnd = Open();
    ASSERT_NE(pWnd, nullptr);
    const POINT o = ClientOrigin(pWnd);
    // The expected places come from system metrics: the text starts one scroll thumb in from the
    // client corner, and the shadow is moved by twice the dialog frame's size.
    const int x0 = o.x + ::GetSystemMetrics(SM_CXHTHUMB);
    const int y0 = o.y + ::GetSystemMetrics(SM_CYVTHUMB);
    const int dx = 2 * ::GetSystemMetrics(SM_CXDLGFRAME);
    const int dy = 2 * ::GetSystemMetrics(SM_CYDLGFRAME);
    // The gradient in this strip is blue, never pure white or pure black, so pixels of those two
    // colours belong to the title and its shadow.
    const RECT area{std::max<LONG>(o.x, 0), std::max<LONG>(o.y, 0), sim::screen::Width(), 120};

    sim::screen::Pixels pictures[2];
    for (BOOL bActive : {TRUE, FALSE}) {
        const sim::screen::Pixels px = PaintWithActivation(pWnd, bActive);
        pictures[bActive ? 0 : 1] = px;
        const RECT white = BoundsOf(px, kWhite, area);
        const RECT black = BoundsOf(px, kBlack, area);
        ASSERT_FALSE(IsEmpty(white)) << "active " << bActive;
        ASSERT_FALSE(IsEmpty(black)) << "active " << bActive;
        // Large letters at the top left: 24 points are 32 pixels on this screen.
        EXPECT_GE(white.left, x0 - 4);
        EXPECT_GE(white.top, y0);
        // The limits of 20 and 45 leave room around the 32 pixels of the font, since the letters
        // do not fill its whole height.
        EXPECT_GE(white.bottom - white.top, 20);
        EXPECT_LE(white.bottom - white.top, 45);
        EXPECT_GE(white.right - white.left, 150);
        EXPECT_LT(white.right, sim::screen::Width() / 2);
        // The shadow is the same text moved right and down; its far edges show.
        EXPECT_EQ(black.right, white.right + dx);
        EXPECT_EQ(black.bottom, white.bottom + dy);
    }
    // On a true-colour display the colour mode changes nothing.
    EXPECT_EQ(pictures[0].rgb, pictures[1].rgb);
}

TEST_F(MainWndTest, TitleIsDrawnOnThePaletteDisplayInBothColourModes) {
    UseDisplay(8);
    CMainWnd* pWnd = Open();
    ASSERT_NE(pWnd, nullptr);
    // The search stays in the top strip because, with only the static colours available, the dark
    // rows further down can themselves come out as black.
    const RECT area{0, 0, sim::screen::Width(), 120};
    for (BOOL bActive : {TRUE, FALSE}) {
        const sim::screen::Pixels px = PaintWithActivation(pWnd, bActive);
        EXPECT_FALSE(IsEmpty(BoundsOf(px, kWhite, area))) << "active " << bActive;
        EXPECT_FALSE(IsEmpty(BoundsOf(px, kBlack, area))) << "active " << bActive;
    }
}

// The whole screen: the gradient, the title and its shadow, on a true-colour display and
// (in the realized palette's shades) on a palette display.
TEST_F(MainWndTest, LooksAsItShouldInTrueColour) {
    // The picture is taken straight after opening, with the machine's own taskbar and no
    // activation message sent.
    UseDisplay(24);
    ASSERT_NE(Open(), nullptr);
    sim::testing::ExpectMatchesGolden(Paint(), sim::testing::GoldenFile("mainwnd.png"), 8);
}

TEST_F(MainWndTest, LooksAsItShouldOnAPaletteDisplay) {
    UseDisplay(8);
    ASSERT_NE(Open(), nullptr);
    sim::testing::ExpectMatchesGolden(Paint(), sim::testing::GoldenFile("mainwnd_8bit.png"), 8);
}

// ---- Closing ------------------------------------------------------------------------------

// Alt+F4 asks question 5 each time; No changes nothing, Yes marks the installation as
// failed, and the window stays open either way.
TEST_F(MainWndTest, AltF4AsksTheQuestionAndNeverCloses) {
    CMainWnd* pWnd = Open();
    ASSERT_NE(pWnd, nullptr);
    // The handle is kept because the last step destroys the window, and the object behind pWnd
    // goes with it.
    const HWND hWnd = pWnd->m_hWnd;
    // Makes a step that presses one button of the open message box. The id is captured by value
    // because the step runs long after this call has returned.
    auto answer = [](int id) {
        return [id] {
            const HWND box = sim::user::ActiveDialog();
            ASSERT_TRUE(box != nullptr && sim::user::IsMessageBox(box));
            std::string why;
            ASSERT_TRUE(sim::user::ClickControl(box, id, &why)) << why;
        };
    };
    // The success flag after each answer: still TRUE after No, FALSE after Yes.
    std::vector<BOOL> seen;
    auto check = [&] {
        EXPECT_TRUE(::IsWindow(hWnd));
        EXPECT_TRUE(::IsWindowVisible(hWnd));
        seen.push_back(app_.m_bSuccess);
    };
    // Pressing Alt+F4 and answering are separate steps because the message box waits for input in
    // a loop of its own, and that wait is what calls the next step. The check after an answer runs
    // once the box has closed and the main loop waits again.
    Script user({
        [] { sim::user::PressAltF4(); },
        answer(IDNO),
        [&] {
            check();
            sim::user::PressAltF4();
        },
        answer(IDYES),
        [&] {
            check();
            ::DestroyWindow(hWnd); // ends the message loop
        },
    });
    // Has to be set before Run(), which takes all its input from the script.
    sim::user::SetInputSource(&user);
    app_.Run();
    // All five steps were reached, so both questions did appear and the loop did not end early.
    EXPECT_EQ(user.done(), 5u);
    EXPECT_EQ(seen, (std::vector<BOOL>{TRUE, FALSE}));

    // The fields of a message box entry are its title, its text, the style in hexadecimal and the
    // answer.
    const auto boxes = JournalOf("msgbox");
    ASSERT_EQ(boxes.size(), 2u);
    const char* answers[] = {"IDNO", "IDYES"};
    for (size_t i = 0; i < boxes.size(); ++i) {
        ASSERT_GE(boxes[i].size(), 4u);
        EXPECT_EQ(boxes[i][0], kTitle);
        EXPECT_EQ(boxes[i][1], kQuestion);
        const DWORD dwStyle = std::stoul(boxes[i][2], nullptr, 16);
        // Only the button and icon bits are compared; other flags in the style do not matter here.
        EXPECT_EQ(dwStyle & (MB_TYPEMASK | MB_ICONMASK),
                  static_cast<DWORD>(MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ(boxes[i][3], answers[i]);
    }
}

// ---- The logical palette buffer -----------------------------------------------------------

TEST(LogPaletteTest, StartsWithOneEntryAndKeepsEntriesAcrossResizes) {
    CLogPalette pal;
    // 0x300 is the version that CreatePalette expects in a LOGPALETTE.
    EXPECT_EQ(pal.GetLogPalette()->palVersion, 0x300);
    EXPECT_EQ(pal.GetSize(), 1);
    pal.SetEntry(0, 1, 2, 3, PC_NOCOLLAPSE);
    // 300 is more than a display palette of 256 entries, so the buffer is not tied to that size.
    pal.SetSize(300);
    EXPECT_EQ(pal.GetLogPalette()->palNumEntries, 300);
    EXPECT_EQ(pal.GetLogPalette()->palVersion, 0x300);
    EXPECT_EQ(pal.GetEntry(0).peRed, 1);
    EXPECT_EQ(pal.GetEntry(0).peBlue, 3);
    EXPECT_EQ(pal.GetEntry(0).peFlags, PC_NOCOLLAPSE);
    // The two values are combined with OR, so the result is 0 only if both are.
    EXPECT_EQ(pal.GetEntry(299).peRed | pal.GetEntry(299).peFlags, 0); // new entries black
    // Gives the last entry a colour, so that the check after shrinking to 0 and growing again can
    // tell a cleared entry from one left over in memory.
    pal.SetEntry(299, 9, 8, 7, 0);
    pal.SetSize(0);
    EXPECT_EQ(pal.GetSize(), 0);
    pal.SetSize(300);
    EXPECT_EQ(pal.GetEntry(299).peRed, 0); // cut off entries come back black
}

TEST(LogPaletteTest, RefusesIndexesAndCountsOutsideTheBuffer) {
    AssertCounter asserts;
    CLogPalette pal;
    pal.SetSize(2);
    // -1 and 2 are the nearest indexes outside a buffer of two entries. 65536 would turn into 0 if
    // it were cut to 16 bits, and would then overwrite a valid entry.
    const struct { int nIndex; } rows[] = {{-1}, {2}, {65536}};
    for (const auto& row : rows) {
        pal.SetEntry(row.nIndex, 255, 255, 255, 0);
        EXPECT_EQ(asserts.Take(), AssertCounter::Expected(1)) << "index " << row.nIndex;
        EXPECT_EQ(pal.GetEntry(row.nIndex).peRed, 0) << "index " << row.nIndex;
        // Drops whatever the GetEntry() call with the same bad index may have counted, so the next
        // row starts from zero.
        asserts.Take();
    }
    // The refused writes were white, so any that had reached one of the two real entries would
    // show here.
    EXPECT_EQ(Rgb(pal.GetEntry(0)) | Rgb(pal.GetEntry(1)), 0u);
    // A LOGPALETTE keeps its count in 16 bits, at most 65535, so 65536 would be stored as 0. A
    // refused count leaves the size at 2.
    for (int nCount : {-1, 65536}) {
        pal.SetSize(nCount);
        EXPECT_EQ(asserts.Take(), AssertCounter::Expected(1)) << "count " << nCount;
        EXPECT_EQ(pal.GetSize(), 2) << "count " << nCount;
    }
}

TEST_F(MainWndTest, LoadDefaultPaletteTakesTheStockPalette) {
    CLogPalette pal;
    pal.LoadDefaultPalette(NULL);
    const std::vector<std::uint32_t> defaults = DefaultColours();
    // Equal sizes are required before the loop, which uses one index for both lists.
    ASSERT_EQ(pal.GetSize(), static_cast<int>(defaults.size()));
    for (int i = 0; i < pal.GetSize(); ++i)
        EXPECT_EQ(Rgb(pal.GetEntry(i)), defaults[i]) << "entry " << i;
}

} // namespace
