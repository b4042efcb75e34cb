// Painting: visible regions, the device contexts of windows, frames and captions on the
// screen, and a message box as NT 4.0 shows it.
#include "sim/user/paint.h"
#include "sim/user/tests/user_fixture.h"

#include "sim/kernel/tests/test_util.h"
#include "sim/screen.h"
#include "sim/testing/golden.h"

#include <gtest/gtest.h>

#include <functional>

namespace sim::user::testing {
namespace {

using sim::testing::kPoison;

constexpr std::uint32_t kTeal = 0x008080;   // COLOR_BACKGROUND
constexpr std::uint32_t kNavy = 0x000080;   // COLOR_ACTIVECAPTION
constexpr std::uint32_t kGrey = 0x808080;   // COLOR_INACTIVECAPTION, COLOR_3DSHADOW
constexpr std::uint32_t kSilver = 0xC0C0C0; // COLOR_3DFACE, COLOR_3DLIGHT
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kYellow = 0xFFFF00; // a class brush of our own

long long Area(const Region& r) {
    long long a = 0;
    for (const RECT& x : r.rects())
        a += static_cast<long long>(x.right - x.left) * (x.bottom - x.top);
    return a;
}

// The region equals the union of the rectangles (which must not overlap).
void ExpectRegion(const Region& got, const std::vector<RECT>& want, const char* name) {
    long long wantArea = 0;
    for (const RECT& w : want) {
        wantArea += static_cast<long long>(w.right - w.left) * (w.bottom - w.top);
        Region part = got;
        part.Intersect(w);
        EXPECT_EQ(Area(part), static_cast<long long>(w.right - w.left) * (w.bottom - w.top))
            << name << ": covers " << w.left << "," << w.top << "," << w.right << "," << w.bottom;
    }
    EXPECT_EQ(Area(got), wantArea) << name << ": nothing more";
}

class PaintTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecorderProc;
        wc.lpszClassName = "Yellow";
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = CreateSolidBrush(RGB(255, 255, 0));
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    HWND Popup(const char* cls, int x, int y, int cx, int cy, DWORD style = 0, DWORD ex = 0) {
        return CreateWindowExA(ex, cls, "", WS_POPUP | WS_VISIBLE | style, x, y, cx, cy, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    std::uint32_t At(int x, int y) { return sim::screen::Capture().At(x, y); }
};

// ---- Visible regions ------------------------------------------------------------------------

TEST_F(PaintTest, VisibleRegions) {
    struct Row {
        const char* name;
        std::function<HWND()> make; // the window whose client region is checked
        std::vector<RECT> want;
    };
    const Row rows[] = {
        {"a top-level window less the one above it",
         [this] {
             const HWND below = Popup("Recorder", 0, 0, 200, 100);
             Popup("Recorder", 100, 50, 200, 100);
             return below;
         },
         {{0, 0, 200, 50}, {0, 50, 100, 100}}},
        {"the window above is whole",
         [this] {
             Popup("Recorder", 0, 0, 200, 100);
             return Popup("Recorder", 100, 50, 200, 100);
         },
         {{100, 50, 300, 150}}},
        {"a hidden window above hides nothing",
         [this] {
             const HWND below = Popup("Recorder", 0, 0, 200, 100);
             ShowWindow(Popup("Recorder", 100, 50, 200, 100), SW_HIDE);
             return below;
         },
         {{0, 0, 200, 100}}},
        {"a child inside its parent's client area only",
         [this] {
             const HWND parent = Popup("Recorder", 10, 10, 100, 100);
             return Child(parent, 1, WS_CHILD | WS_VISIBLE, 50, 60, 100, 100);
         },
         {{60, 70, 110, 110}}},
        {"a child of a hidden parent",
         [this] {
             const HWND parent =
                 CreateWindowExA(0, "Recorder", "", WS_POPUP, 10, 10, 100, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
             return Child(parent, 1, WS_CHILD | WS_VISIBLE, 0, 0, 20, 20);
         },
         {}},
        {"a parent with WS_CLIPCHILDREN leaves its children out",
         [this] {
             const HWND parent = Popup("Recorder", 0, 0, 100, 100, WS_CLIPCHILDREN);
             Child(parent, 1, WS_CHILD | WS_VISIBLE, 0, 0, 100, 40);
             Child(parent, 2, WS_CHILD, 0, 40, 100, 60); // hidden: not left out
             return parent;
         },
         {{0, 40, 100, 100}}},
        {"a parent without it draws over its children (a dialog)",
         [this] {
             const HWND parent = Popup("Recorder", 0, 0, 100, 100);
             Child(parent, 1, WS_CHILD | WS_VISIBLE, 0, 0, 100, 40);
             return parent;
         },
         {{0, 0, 100, 100}}},
        {"siblings above clip a child with WS_CLIPSIBLINGS",
         [this] {
             const HWND parent = Popup("Recorder", 0, 0, 100, 100);
             Child(parent, 1, WS_CHILD | WS_VISIBLE, 0, 0, 100, 50); // first: on top
             return Child(parent, 2, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 100, 100);
         },
         {{0, 50, 100, 100}}},
        {"and not one without it (a button under a group box)",
         [this] {
             const HWND parent = Popup("Recorder", 0, 0, 100, 100);
             Child(parent, 1, WS_CHILD | WS_VISIBLE, 0, 0, 100, 50);
             return Child(parent, 2, WS_CHILD | WS_VISIBLE, 0, 0, 100, 100);
         },
         {{0, 0, 100, 100}}},
        {"a child under another top-level window",
         [this] {
             const HWND parent = Popup("Recorder", 0, 0, 100, 100);
             const HWND child = Child(parent, 1, WS_CHILD | WS_VISIBLE, 0, 0, 100, 100);
             Popup("Recorder", 50, 0, 100, 100);
             return child;
         },
         {{0, 0, 50, 100}}},
        {"a minimized window",
         [this] {
             const HWND h = Top();
             ShowWindow(h, SW_MINIMIZE);
             return h;
         },
         {}},
    };
    for (const Row& row : rows) {
        ResetWindowSystem();
        SetUp();
        const HWND h = row.make();
        ASSERT_NE(h, nullptr) << row.name;
        ExpectRegion(VisibleRegion(Find(h), true), row.want, row.name);
    }
}

TEST_F(PaintTest, WindowRegionIncludesTheFrameAndTheScreenClipsIt) {
    const HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 20, -10, 150, 80);
    RECT wr;
    GetWindowRect(h, &wr);
    ASSERT_LT(wr.top, 0);
    ExpectRegion(VisibleRegion(Find(h), false), {{wr.left, 0, wr.right, wr.bottom}},
                 "the window rectangle on the screen");
    RECT cr;
    GetClientRect(h, &cr);
    POINT o{0, 0};
    ClientToScreen(h, &o);
    ExpectRegion(VisibleRegion(Find(h), true),
                 {{o.x, std::max<int>(o.y, 0), o.x + cr.right, o.y + cr.bottom}},
                 "the client area");
}

// ---- Device contexts ------------------------------------------------------------------------

TEST_F(PaintTest, GetDcDrawsInTheClientAreaOnly) {
    const HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 20, 30, 200, 150);
    sim::screen::PaintPending();
    POINT o{0, 0};
    ClientToScreen(h, &o);
    const HDC dc = GetDC(h);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(WindowFromDC(dc), h);
    const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RECT all{-50, -50, 500, 500};
    FillRect(dc, &all, black);
    EXPECT_EQ(ReleaseDC(h, dc), 1);
    RECT cr;
    GetClientRect(h, &cr);
    EXPECT_EQ(At(o.x, o.y), kBlack);
    EXPECT_EQ(At(o.x + cr.right - 1, o.y + cr.bottom - 1), kBlack);
    EXPECT_NE(At(o.x - 1, o.y - 1), kBlack) << "the frame is outside the client area";
    EXPECT_EQ(At(o.x + cr.right + 20, o.y), kTeal) << "the desktop beside the window";

    const HDC whole = GetWindowDC(h);
    ASSERT_NE(whole, nullptr);
    RECT wr;
    GetWindowRect(h, &wr);
    FillRect(whole, &all, black);
    ReleaseDC(h, whole);
    EXPECT_EQ(At(wr.left, wr.top), kBlack) << "the window DC's origin is the window's corner";
    EXPECT_EQ(At(wr.right, wr.top), kTeal);
}

TEST_F(PaintTest, DeviceContextErrors) {
    SetLastError(kPoison);
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x1234)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    SetLastError(kPoison);
    EXPECT_EQ(GetWindowDC(reinterpret_cast<HWND>(0x1234)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    const HWND h = Top();
    const HDC dc = GetDC(h);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(ReleaseDC(h, dc), 1);
    EXPECT_EQ(ReleaseDC(h, dc), 0) << "released already";
    EXPECT_EQ(ReleaseDC(h, nullptr), 0);

    const HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    EXPECT_EQ(ReleaseDC(h, memory), 0) << "a memory DC is DeleteDC's";
    DeleteDC(memory);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);

    PAINTSTRUCT ps;
    ASSERT_NE(BeginPaint(h, &ps), nullptr);
    EXPECT_EQ(ReleaseDC(h, ps.hdc), 0) << "a paint DC is EndPaint's";
    EXPECT_EQ(PaintContextWindow(ps.hdc), h);
    EndPaint(h, &ps);
    EXPECT_EQ(PaintContextWindow(ps.hdc), nullptr);

    // A window that goes away takes its contexts with it.
    const HDC held = GetDC(h);
    ASSERT_NE(held, nullptr);
    DestroyWindow(h);
    EXPECT_EQ(ReleaseDC(nullptr, held), 0);
}

TEST_F(PaintTest, HeldContextFollowsItsWindow) {
    const HWND h = Popup("Recorder", 10, 10, 50, 50);
    sim::screen::PaintPending();
    const HDC dc = GetDC(h);
    ASSERT_NE(dc, nullptr);
    SetWindowPos(h, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    const RECT r{0, 0, 5, 5};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(h, dc);
    EXPECT_EQ(At(100, 100), kBlack);
    EXPECT_NE(At(10, 10), kBlack);
}

// ---- Pixels after PaintPending --------------------------------------------------------------

TEST_F(PaintTest, FrameAndCaptionOfAnOverlappedWindow) {
    const HWND h = CreateWindowExA(0, "Recorder", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 300,
                                   200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    sim::screen::PaintPending();
    const int l = 40, t = 30, r = 340, b = 230;
    struct Probe {
        const char* what;
        int x, y;
        std::uint32_t colour;
    } probes[] = {
        {"outer edge, top-left: 3DLIGHT", l, t, kSilver},
        {"inner edge, top-left: 3DHILIGHT", l + 1, t + 1, kWhite},
        {"outer edge, bottom-right: 3DDKSHADOW", r - 1, b - 1, kBlack},
        {"inner edge, bottom-right: 3DSHADOW", r - 2, b - 2, kGrey},
        {"sizing frame fill: ACTIVEBORDER", l + 2, t + 50, kSilver},
        {"sizing frame fill, inner column", l + 3, t + 50, kSilver},
        {"caption", l + 150, t + 4, kNavy},
        {"caption, last row", l + 150, t + 4 + 17, kNavy},
        {"line under the caption", l + 150, t + 4 + 18, kSilver},
        {"client area (COLOR_WINDOW)", l + 150, t + 100, kWhite},
        {"desktop outside", r + 5, t + 5, kTeal},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(At(p.x, p.y), p.colour) << p.what;

    // Three caption buttons against the right end: their faces, the close box's black X,
    // and the hit testing agrees with what is drawn.
    const NcLayout lay = LayoutNonClient(Find(h));
    ASSERT_FALSE(IsRectEmpty(&lay.close));
    ASSERT_FALSE(IsRectEmpty(&lay.minimize));
    EXPECT_EQ(At(l + lay.close.left, t + lay.close.top), kWhite) << "button highlight";
    EXPECT_EQ(At(l + lay.close.right - 1, t + lay.close.bottom - 1), kBlack) << "its shadow";
    const int cx = l + (lay.close.left + lay.close.right) / 2;
    const int cy = t + (lay.close.top + lay.close.bottom) / 2;
    EXPECT_EQ(At(cx, cy), kBlack) << "the X's middle";
    EXPECT_EQ(At(l + lay.close.left + 3, t + lay.close.bottom - 4), kSilver) << "the face";
    EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(cx, cy)), HTCLOSE);
    EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0,
                           MAKELPARAM(l + lay.minimize.left + 2, t + lay.minimize.top + 2)),
              HTMINBUTTON);
    EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(l + lay.close.left - 1, cy)), HTCAPTION)
        << "the two pixels between close and maximize";
    EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(l + 6, t + 8)), HTSYSMENU);
}

TEST_F(PaintTest, CaptionColoursFollowActivation) {
    const HWND a = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 10, 10, 200, 100);
    ASSERT_NE(Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 250, 10, 200, 100), nullptr);
    sim::screen::PaintPending();
    const int y = 10 + 4 + 9;
    // Captions at x = 120 and 360, left of their buttons and right of their text.
    EXPECT_EQ(At(150, y), kGrey) << "a is inactive";
    EXPECT_EQ(At(390, y), kNavy) << "b is active";
    SetActiveWindow(a);
    EXPECT_EQ(At(150, y), kNavy) << "drawn again at once, without waiting for PaintPending";
    EXPECT_EQ(At(390, y), kGrey);
    FlashWindow(a, TRUE);
    sim::screen::PaintPending();
    EXPECT_EQ(At(150, y), kGrey) << "flashed";

    // A new text shows in the caption at once.
    auto textPixels = [&] {
        const sim::screen::Pixels p = sim::screen::Capture();
        int n = 0;
        for (int py = 14; py < 14 + 18; ++py)
            for (int px = 34; px < 150; ++px)
                n += p.At(px, py) == kSilver; // COLOR_INACTIVECAPTIONTEXT
        return n;
    };
    SetWindowTextA(a, "");
    EXPECT_EQ(textPixels(), 0);
    SetWindowTextA(a, "WWWWWWWW");
    EXPECT_GT(textPixels(), 20);
}

TEST_F(PaintTest, DialogFrameAndNoIconWithoutOne) {
    const HWND h = CreateWindowExA(WS_EX_DLGMODALFRAME, "#32770", "",
                                   WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 20, 20, 200,
                                   100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    sim::screen::PaintPending();
    EXPECT_EQ(At(20, 20), kSilver) << "raised edge";
    EXPECT_EQ(At(21, 21), kWhite);
    EXPECT_EQ(At(22, 30), kSilver) << "one pixel of 3DFACE";
    EXPECT_EQ(At(23, 23), kNavy) << "the caption starts three pixels in";
    EXPECT_EQ(At(23 + 8, 23 + 8), kNavy) << "no system-menu icon";
    const NcLayout lay = LayoutNonClient(Find(h));
    EXPECT_TRUE(IsRectEmpty(&lay.sysIcon));
}

TEST_F(PaintTest, BordersAndClientEdges) {
    struct Row {
        const char* name;
        DWORD style, ex;
        std::uint32_t outerTopLeft, innerTopLeft, outerBottomRight, innerBottomRight;
    } rows[] = {
        {"WS_BORDER", WS_BORDER, 0, kBlack, kYellow, kBlack, kYellow},
        {"WS_EX_CLIENTEDGE", 0, WS_EX_CLIENTEDGE, kGrey, kBlack, kWhite, kSilver},
        {"WS_EX_STATICEDGE", 0, WS_EX_STATICEDGE, kGrey, kYellow, kWhite, kYellow},
        {"both edges of a bordered child", WS_BORDER, WS_EX_CLIENTEDGE, kBlack, kGrey, kBlack,
         kWhite},
    };
    const HWND parent = Popup("Recorder", 0, 0, 400, 100);
    int x = 10;
    for (const Row& row : rows) {
        const HWND c = CreateWindowExA(row.ex, "Yellow", "", WS_CHILD | WS_VISIBLE | row.style, x,
                                       10, 60, 40, parent, nullptr, nullptr, nullptr);
        ASSERT_NE(c, nullptr) << row.name;
        x += 80;
    }
    sim::screen::PaintPending();
    x = 10;
    for (const Row& row : rows) {
        EXPECT_EQ(At(x, 10), row.outerTopLeft) << row.name;
        EXPECT_EQ(At(x + 1, 11), row.innerTopLeft) << row.name;
        EXPECT_EQ(At(x + 59, 49), row.outerBottomRight) << row.name;
        EXPECT_EQ(At(x + 58, 48), row.innerBottomRight) << row.name;
        EXPECT_EQ(At(x + 30, 30), kYellow) << row.name << ": the client area";
        x += 80;
    }
}

TEST_F(PaintTest, HidingAWindowShowsWhatIsBeneath) {
    const HWND below = Popup("Yellow", 0, 0, 200, 200);
    const HWND above = Popup("Recorder", 100, 100, 200, 200);
    ASSERT_TRUE(below && above);
    sim::screen::PaintPending();
    EXPECT_EQ(At(150, 150), kWhite) << "the window on top";
    EXPECT_EQ(At(50, 50), kYellow);
    ShowWindow(above, SW_HIDE);
    sim::screen::PaintPending();
    EXPECT_EQ(At(150, 150), kYellow) << "the window beneath painted again";
    EXPECT_EQ(At(250, 250), kTeal) << "and the desktop";
    SetWindowPos(below, nullptr, 300, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    sim::screen::PaintPending();
    EXPECT_EQ(At(50, 50), kTeal) << "moved away";
    EXPECT_EQ(At(350, 50), kYellow);
}

TEST_F(PaintTest, BeginPaintDrawsOnlyInsideTheUpdateRegion) {
    const HWND h = Popup("Yellow", 0, 0, 200, 200);
    ASSERT_NE(Popup("Recorder", 0, 0, 40, 40), nullptr);
    sim::screen::PaintPending();
    bool painted = false;
    Answer() = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (w != h || m != WM_PAINT)
            return false;
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(w, &ps);
        const RECT all{0, 0, 200, 200};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(w, &ps);
        painted = true;
        r = 0;
        return true;
    };
    const RECT bad{20, 20, 60, 60};
    InvalidateRect(h, &bad, FALSE);
    sim::screen::PaintPending();
    EXPECT_TRUE(painted);
    EXPECT_EQ(At(50, 50), kBlack) << "inside the update region";
    EXPECT_EQ(At(70, 70), kYellow) << "outside it";
    EXPECT_EQ(At(30, 30), kWhite) << "inside it, under another window";
}

TEST_F(PaintTest, EraseUsesTheClassBrushOrASystemColour) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecorderProc;
    wc.lpszClassName = "SysColour";
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_ACTIVECAPTION + 1);
    ASSERT_NE(RegisterClassA(&wc), 0);
    Popup("SysColour", 0, 0, 50, 50);
    Popup("Yellow", 60, 0, 50, 50);
    sim::screen::PaintPending();
    EXPECT_EQ(At(25, 25), kNavy);
    EXPECT_EQ(At(85, 25), kYellow);
}

// ---- A message box ----------------------------------------------------------------------------

TEST_F(PaintTest, MessageBoxLooksAsOnNt4) {
    sim::screen::Pixels seen;
    HWND box = nullptr;
    Script script({[&] {
        box = ActiveDialog();
        sim::screen::PaintPending();
        seen = sim::screen::Capture();
        PressEnter();
    }});
    SetInputSource(&script);
    const int answer = MessageBoxA(nullptr,
                                   "The ASPI layer is already installed.\n"
                                   "Do you want to replace it with this version?",
                                   "Setup", MB_ICONEXCLAMATION | MB_OKCANCEL);
    SetInputSource(nullptr);
    EXPECT_EQ(answer, IDOK);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(seen.width, 640);
    ASSERT_EQ(seen.height, 480);
    sim::testing::ExpectMatchesGolden(seen, sim::testing::GoldenFile("msgbox_exclamation.png"));
}

} // namespace
} // namespace sim::user::testing

namespace sim::user::testing {
namespace {

// A dialog folded in and out again twice (a details part below a marker, as the error
// report folds it) keeps its bottom frame: the text of the part folded away, which lies
// across the new bottom edge, is cut at the client area.
TEST_F(PaintTest, AFoldedDialogKeepsItsBottomFrame) {
    const HWND dlg =
        CreateWindowExA(WS_EX_DLGMODALFRAME, "#32770", "Error", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                        100, 50, 300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(dlg, nullptr);
    // A black frame across where the folded bottom edge comes (client rows 88 to 108).
    ASSERT_NE(CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 0, 88, 294, 20,
                              dlg, nullptr, GetModuleHandleA(nullptr), nullptr),
              nullptr);
    sim::screen::PaintPending();
    const struct {
        int cy;
        bool paintBetween;
    } folds[] = {{120, true}, {200, true}, {120, false}, {200, false}, {120, true}};
    for (const auto& f : folds) {
        SetWindowPos(dlg, nullptr, 0, 0, 300, f.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (f.paintBetween)
            sim::screen::PaintPending();
    }
    sim::screen::PaintPending();
    RECT wr;
    GetWindowRect(dlg, &wr);
    ASSERT_EQ(wr.bottom - wr.top, 120);
    // The raised dialog frame from the outside in: 3DDKSHADOW, 3DSHADOW, then 3DFACE.
    const std::uint32_t rows[] = {0x000000, 0x808080, 0xC0C0C0};
    for (int x = wr.left + 3; x < wr.right - 3; x += 7)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(At(x, wr.bottom - 1 - i), rows[i]) << "x " << x << ", row " << i;
    EXPECT_EQ(At(wr.left + 50, wr.bottom - 4), kBlack) << "the client's last row shows the frame";
    EXPECT_EQ(At(wr.left + 50, wr.bottom + 1), kTeal) << "the desktop below";
}

} // namespace
} // namespace sim::user::testing
