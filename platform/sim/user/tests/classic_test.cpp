// The classic NT 4.0 look: the painter's bevels, faces, marks, lines, glyphs and embossed
// text pixel by pixel on small memory bitmaps, and a dialog with every kind of standard
// control against its golden picture.
#include "sim/user/classic.h"

#include "sim/screen.h"
#include "sim/testing/golden.h"
#include "sim/user/tests/user_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace sim::user::testing {
namespace {

// A colour with three different channels is no grey, so it stands apart from the greys, black and
// white of the classic scheme and shows which pixels a painter left alone.
constexpr COLORREF kUntouched = RGB(1, 2, 3);

// A memory DC holding a w x h true-colour bitmap filled with kUntouched.
class Canvas {
public:
    // The bitmap is made without bits, so its contents are undefined until the fill below. Without
    // that fill, checks for kUntouched would mean nothing.
    Canvas(int w, int h) : w_(w), h_(h) {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateBitmap(w, h, 1, 32, nullptr);
        // The bitmap that came with the context is kept, because the destructor has to put it
        // back.
        old_ = SelectObject(dc_, bitmap_);
        const HBRUSH b = CreateSolidBrush(kUntouched);
        const RECT all{0, 0, w, h};
        FillRect(dc_, &all, b);
        DeleteObject(b);
    }
    ~Canvas() {
        // The order matters: DeleteObject fails on a bitmap that is still selected into a context.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    // A copy would own the same handles and release them a second time.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    HDC dc() const { return dc_; }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
    // The picture as rows of characters: `key` maps a colour to its character, '?' for
    // colours it does not know.
    std::vector<std::string> Picture(const std::vector<std::pair<COLORREF, char>>& key) const {
        std::vector<std::string> rows;
        for (int y = 0; y < h_; ++y) {
            std::string row;
            for (int x = 0; x < w_; ++x) {
                char c = '?';
                // The loop runs to the end of the key, so when two entries have the same colour
                // the later one gives the character.
                for (const auto& [colour, ch] : key)
                    if (At(x, y) == colour)
                        c = ch;
                row += c;
            }
            rows.push_back(row);
        }
        return rows;
    }

private:
    int w_, h_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

COLORREF Sys(int index) {
    return GetSysColor(index);
}

class ClassicTest : public UserTest {};

// Points of a 6 x 6 bevel and the system colour each must have (-1: untouched).
struct BevelRow {
    // The colour fields hold COLOR_ indexes, not colours. A row whose inner fields are -1
    // describes a bevel one line thick.
    const char* name;
    classic::Bevel bevel;
    int outerTop, outerLeft, outerBottom, outerRight, topRightCorner, bottomLeftCorner;
    int innerTop, innerLeft, innerBottom, innerRight;
};

// Each row draws one bevel and looks at a point on each line, well away from the ends, then at the
// corners, where two sides meet and the order of drawing decides the colour.
TEST_F(ClassicTest, BevelsPutEachColourOnItsSides) {
    const int hi = COLOR_3DHILIGHT, lt = COLOR_3DLIGHT, sh = COLOR_3DSHADOW, dk = COLOR_3DDKSHADOW;
    const BevelRow rows[] = {
        // name, bevel, outer: top left bottom right, corners TR BL, inner: top left bottom right
        {"raised", classic::Bevel::Raised, lt, lt, dk, dk, dk, dk, hi, hi, sh, sh},
        {"raised soft", classic::Bevel::RaisedSoft, hi, hi, dk, dk, dk, dk, lt, lt, sh, sh},
        {"sunken", classic::Bevel::Sunken, sh, sh, hi, hi, hi, hi, dk, dk, lt, lt},
        {"etched", classic::Bevel::Etched, sh, sh, hi, hi, hi, hi, hi, hi, sh, sh},
        {"thin sunken", classic::Bevel::ThinSunken, sh, sh, hi, hi, hi, hi, -1, -1, -1, -1},
        {"thin raised", classic::Bevel::ThinRaised, hi, hi, sh, sh, sh, sh, -1, -1, -1, -1},
    };
    for (const BevelRow& row : rows) {
        SCOPED_TRACE(row.name);
        Canvas c(6, 6);
        const RECT inside = classic::DrawBevel(c.dc(), RECT{0, 0, 6, 6}, row.bevel);
        // The thickness follows from the row itself: two lines leave {2, 2, 4, 4} of the 6 x 6
        // square as the inside, one line leaves {1, 1, 5, 5}.
        const int lines = row.innerTop < 0 ? 1 : 2;
        EXPECT_TRUE(Same(inside, RECT{lines, lines, 6 - lines, 6 - lines}));
        // The -1 of the table turns into kUntouched here, so the same check proves both that a
        // line was drawn and that nothing was.
        auto expect = [&](int x, int y, int index, const char* where) {
            EXPECT_EQ(c.At(x, y), index < 0 ? kUntouched : Sys(index)) << where;
        };
        // Coordinate 2 is clear of both lines on each side: the lines take 0 and 1 at the near
        // side and 4 and 5 at the far side.
        expect(2, 0, row.outerTop, "outer top");
        expect(0, 2, row.outerLeft, "outer left");
        expect(2, 5, row.outerBottom, "outer bottom");
        expect(5, 2, row.outerRight, "outer right");
        // In each row of the table these two corners have the bottom and right colour, so those
        // lines must win where they meet the top and left ones.
        expect(5, 0, row.topRightCorner, "top-right corner");
        expect(0, 5, row.bottomLeftCorner, "bottom-left corner");
        expect(0, 0, row.outerTop, "top-left corner");
        expect(2, 1, row.innerTop, "inner top");
        expect(1, 2, row.innerLeft, "inner left");
        expect(2, 4, row.innerBottom, "inner bottom");
        expect(4, 2, row.innerRight, "inner right");
        // The first pixel inside a two-line bevel. It must keep the canvas colour, since a bevel
        // draws its edges and does not fill.
        expect(2, 2, -1, "inside");
    }
}

struct FaceRow {
    const char* name;
    classic::FaceState state;
    classic::FaceFrame frame;
    // The rectangle DrawButtonFace must return, where the caller then puts its label.
    RECT content;
    // (x, y, system colour) on a 20 x 12 face
    std::vector<std::tuple<int, int, int>> points;
};

// The contents follow from the edges. On 20 x 12, two edge lines leave {2, 2, 18, 10}. The default
// frame takes one pixel more from each side: {3, 3, 17, 9}. A pressed face moves the normal
// content right and down by one, to {3, 3, 19, 11}, which makes the label seem to sink, and the
// default frame does not change that.
TEST_F(ClassicTest, PushButtonFaces) {
    const FaceRow rows[] = {
        {"normal",
         classic::FaceState::Normal,
         classic::FaceFrame::None,
         {2, 2, 18, 10},
         {{0, 0, COLOR_3DHILIGHT},
          {5, 0, COLOR_3DHILIGHT},
          {0, 5, COLOR_3DHILIGHT},
          {19, 0, COLOR_3DDKSHADOW},
          {19, 11, COLOR_3DDKSHADOW},
          {5, 11, COLOR_3DDKSHADOW},
          {1, 1, COLOR_3DLIGHT},
          {18, 5, COLOR_3DSHADOW},
          {5, 10, COLOR_3DSHADOW},
          {10, 6, COLOR_3DFACE}}},
        {"default",
         classic::FaceState::Normal,
         classic::FaceFrame::Default,
         {3, 3, 17, 9},
         {{0, 0, COLOR_WINDOWFRAME},
          {19, 11, COLOR_WINDOWFRAME},
          {5, 0, COLOR_WINDOWFRAME},
          {1, 1, COLOR_3DHILIGHT},
          {5, 1, COLOR_3DHILIGHT},
          {18, 5, COLOR_3DDKSHADOW},
          {17, 5, COLOR_3DSHADOW},
          {10, 6, COLOR_3DFACE}}},
        {"pressed",
         classic::FaceState::Pressed,
         classic::FaceFrame::None,
         {3, 3, 19, 11},
         {{0, 0, COLOR_3DDKSHADOW},
          {19, 5, COLOR_3DDKSHADOW},
          {1, 1, COLOR_3DSHADOW},
          {18, 5, COLOR_3DSHADOW},
          {5, 1, COLOR_3DSHADOW},
          {2, 2, COLOR_3DFACE},
          {10, 6, COLOR_3DFACE}}},
        {"pressed default",
         classic::FaceState::Pressed,
         classic::FaceFrame::Default,
         {3, 3, 19, 11},
         {{0, 0, COLOR_WINDOWFRAME},
          {1, 1, COLOR_3DSHADOW},
          {18, 10, COLOR_3DSHADOW},
          {2, 2, COLOR_3DFACE}}},
    };
    for (const FaceRow& row : rows) {
        SCOPED_TRACE(row.name);
        Canvas c(20, 12);
        const RECT content =
            classic::DrawButtonFace(c.dc(), RECT{0, 0, 20, 12}, row.state, row.frame);
        EXPECT_TRUE(Same(content, row.content));
        // Points are sampled rather than the whole face, so a row lists just the pixels that tell
        // its state from the others.
        for (const auto& [x, y, index] : row.points)
            EXPECT_EQ(c.At(x, y), Sys(index)) << "at " << x << "," << y;
    }
    // The focus rectangle lies one pixel inside the content.
    EXPECT_TRUE(Same(classic::PushButtonFocusRect(RECT{2, 2, 18, 10}), RECT{3, 3, 17, 9}));
}

struct MarkRow {
    const char* name;
    classic::Mark mark;
    classic::MarkState state;
    int well; // the well's colour where there is no mark
    int ink;  // the mark's colour, -1 for no mark
};

// The 7 x 7 check mark, one pixel inside the 9 x 9 well at (2, 2).
constexpr const char* kCheck[] = {
    "......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#....",
};

// The box is 13 pixels square and drawn at 1, 1, so it covers 1 to 13 of the 15 x 15 canvas and
// leaves a ring one pixel wide around it. Its two edge lines put the 9 x 9 well at 3, 3. Both the
// edges and each pixel of the well are checked, so a mark shifted by one pixel fails.
TEST_F(ClassicTest, CheckBoxMarks) {
    const MarkRow rows[] = {
        {"unchecked", classic::Mark::Unchecked, classic::MarkState::Normal, COLOR_WINDOW, -1},
        {"checked", classic::Mark::Checked, classic::MarkState::Normal, COLOR_WINDOW,
         COLOR_WINDOWTEXT},
        {"checked, pushed", classic::Mark::Checked, classic::MarkState::Pushed, COLOR_3DFACE,
         COLOR_WINDOWTEXT},
        {"checked, disabled", classic::Mark::Checked, classic::MarkState::Disabled, COLOR_3DFACE,
         COLOR_3DSHADOW},
        {"unchecked, disabled", classic::Mark::Unchecked, classic::MarkState::Disabled,
         COLOR_3DFACE, -1},
    };
    for (const MarkRow& row : rows) {
        SCOPED_TRACE(row.name);
        Canvas c(15, 15);
        classic::DrawCheckBox(c.dc(), 1, 1, row.mark, row.state);
        // The sunken box: shadow, then dark shadow at the top-left.
        EXPECT_EQ(c.At(5, 1), Sys(COLOR_3DSHADOW));
        EXPECT_EQ(c.At(5, 2), Sys(COLOR_3DDKSHADOW));
        EXPECT_EQ(c.At(5, 13), Sys(COLOR_3DHILIGHT));
        EXPECT_EQ(c.At(5, 12), Sys(COLOR_3DLIGHT));
        // This corner and the opposite one lie just outside the box, so a box that is too large or
        // misplaced shows here.
        EXPECT_EQ(c.At(0, 0), kUntouched);
        EXPECT_EQ(c.At(14, 14), kUntouched);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) {
                // The range tests come first and keep the index inside the 7 x 7 picture. Well
                // pixel 7, 1 reads kCheck[0][6], which is '#', and lies at 10, 4 on the canvas.
                const bool inMark =
                    x >= 1 && x < 8 && y >= 1 && y < 8 && kCheck[y - 1][x - 1] == '#';
                // With no ink the pixels of the mark must have the colour of the well too.
                const int want = inMark && row.ink >= 0 ? row.ink : row.well;
                EXPECT_EQ(c.At(3 + x, 3 + y), Sys(want)) << "well pixel " << x << "," << y;
            }
    }
}

// Here the box stands at 0, 0, so its well starts at 2, 2 and the mark at 3, 3. The last pixel in
// the first row of the mark is then 9, 3.
TEST_F(ClassicTest, IndeterminateCheckBoxIsGreyOnADither) {
    Canvas c(13, 13);
    classic::DrawCheckBox(c.dc(), 0, 0, classic::Mark::Indeterminate, classic::MarkState::Normal);
    EXPECT_EQ(c.At(3 + 6, 3), Sys(COLOR_3DSHADOW)); // the mark's top-right pixel
    // Away from the mark the well alternates highlight and face.
    EXPECT_EQ(c.At(2, 2), Sys(COLOR_3DHILIGHT));
    // Its neighbour above is highlight and this one is face: a plain well of either colour would
    // fail one of the two checks.
    EXPECT_EQ(c.At(3, 2), Sys(COLOR_3DFACE));
}

// The whole 12 x 12 picture is compared, since a circle has no straight sides to sample. The dots
// in the corners show that nothing is painted outside the ring. The checked one has a 4 x 4 dot
// without its corners in the middle, and the disabled one has a face-coloured well where the
// other's is white.
TEST_F(ClassicTest, RadioButtons) {
    const std::vector<std::pair<COLORREF, char>> key = {
        {Sys(COLOR_3DSHADOW), 'S'},  {Sys(COLOR_3DDKSHADOW), 'K'},
        {Sys(COLOR_3DHILIGHT), 'H'}, {Sys(COLOR_3DFACE), 'L'},
        {kUntouched, '.'},
    };
    struct Row {
        const char* name;
        bool checked;
        classic::MarkState state;
        std::vector<std::string> picture; // L: face/light (same colour in the scheme)
    };
    // White in the well reads 'H' (3DHILIGHT and COLOR_WINDOW are both white here).
    const Row rows[] = {
        {"checked",
         true,
         classic::MarkState::Normal,
         {"....SSSS....", "..SSKKKKSS..", ".SKKHHHHKKH.", ".SKHHHHHHLH.", "SKHHHKKHHHLH",
          "SKHHKKKKHHLH", "SKHHKKKKHHLH", "SKHHHKKHHHLH", ".SKHHHHHHLH.", ".SLLHHHHLLH.",
          "..HHLLLLHH..", "....HHHH...."}},
        {"unchecked, disabled",
         false,
         classic::MarkState::Disabled,
         {"....SSSS....", "..SSKKKKSS..", ".SKKLLLLKKH.", ".SKLLLLLLLH.", "SKLLLLLLLLLH",
          "SKLLLLLLLLLH", "SKLLLLLLLLLH", "SKLLLLLLLLLH", ".SKLLLLLLLH.", ".SLLLLLLLLH.",
          "..HHLLLLHH..", "....HHHH...."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Canvas c(12, 12);
        classic::DrawRadioButton(c.dc(), 0, 0, row.checked, row.state);
        EXPECT_EQ(c.Picture(key), row.picture);
    }
}

// The down arrow is 7 wide and 4 high. Centred in 11 x 11 it starts at column (11 - 7) / 2 = 2 and
// row (11 - 4) / 2 = 3. The left arrow has the two measures exchanged, so it starts at column 3
// and row 2.
TEST_F(ClassicTest, ArrowGlyphs) {
    const std::vector<std::pair<COLORREF, char>> key = {{RGB(0, 0, 0), '#'}, {kUntouched, '.'}};
    struct Row {
        classic::Arrow arrow;
        std::vector<std::string> picture;
    };
    const Row rows[] = {
        {classic::Arrow::Down,
         {"...........", "...........", "...........", "..#######..", "...#####...", "....###....",
          ".....#.....", "...........", "...........", "...........", "..........."}},
        {classic::Arrow::Left,
         {"...........", "...........", "......#....", ".....##....", "....###....", "...####....",
          "....###....", ".....##....", "......#....", "...........", "..........."}},
    };
    for (const Row& row : rows) {
        Canvas c(11, 11);
        classic::DrawArrowGlyph(c.dc(), RECT{0, 0, 11, 11}, row.arrow, RGB(0, 0, 0));
        EXPECT_EQ(c.Picture(key), row.picture);
    }
}

TEST_F(ClassicTest, EtchedLinesAndGroupBoxFrame) {
    Canvas line(8, 4);
    classic::DrawEtchedLine(line.dc(), RECT{0, 0, 8, 2}, classic::Orientation::Horizontal);
    EXPECT_EQ(line.At(3, 0), Sys(COLOR_3DSHADOW));
    EXPECT_EQ(line.At(3, 1), Sys(COLOR_3DHILIGHT));
    // The etched line is two pixels thick, and the row below it must stay as it was.
    EXPECT_EQ(line.At(3, 2), kUntouched);

    Canvas box(80, 40);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(box.dc(), &tm));
    // The frame's top line runs through the middle of the caption, so where to look for it depends
    // on the height of the font in the context. A fixed row would tie the test to one font.
    const int mid = tm.tmHeight / 2;
    const HBRUSH face = classic::SysBrush(COLOR_3DFACE);
    classic::DrawGroupBox(box.dc(), RECT{0, 0, 80, 40}, "Ab", face, classic::TextLook::Normal, 0);
    EXPECT_EQ(box.At(0, mid + 5), Sys(COLOR_3DSHADOW));  // left, outer line
    EXPECT_EQ(box.At(1, mid + 5), Sys(COLOR_3DHILIGHT)); // left, inner line
    EXPECT_EQ(box.At(3, mid), Sys(COLOR_3DSHADOW));      // top line before the text
    EXPECT_EQ(box.At(70, mid), Sys(COLOR_3DSHADOW));     // and after it
    // This asks just for "not the line's colour", because the pixel may belong to a letter or to
    // the ground behind it.
    EXPECT_NE(box.At(7, mid), Sys(COLOR_3DSHADOW));      // the gap for the text
    // The last pixel of the 80 x 40 rectangle: the frame must reach its edge and end there in
    // highlight.
    EXPECT_EQ(box.At(79, 39), Sys(COLOR_3DHILIGHT));
    EXPECT_EQ(box.At(40, 20), kUntouched); // the inside is the controls'
}

// The text colour is set to red as a tracer. Disabled text must ignore it and show greys, while
// the normal row must show it, which proves that the search for colour would find some.
TEST_F(ClassicTest, DisabledTextIsEmbossedInGreysOnly) {
    struct Row {
        const char* name;
        classic::TextLook look;
        bool greyOnly;
    };
    const Row rows[] = {
        {"disabled", classic::TextLook::Disabled, true},
        {"normal in red", classic::TextLook::Normal, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Canvas c(40, 20);
        classic::FillSys(c.dc(), RECT{0, 0, 40, 20}, COLOR_3DFACE);
        // Set before drawing and compared again afterwards, so a painter that leaves its own
        // colours in the context is caught.
        SetTextColor(c.dc(), RGB(255, 0, 0));
        SetBkMode(c.dc(), TRANSPARENT);
        RECT rc{2, 2, 40, 20};
        classic::DrawLabel(c.dc(), "WgH", rc, DT_SINGLELINE, row.look);
        bool lighter = false, darker = false, coloured = false;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) {
                const COLORREF p = c.At(x, y);
                // Unequal channels mean a colour. The remaining pixels are greys and are sorted by
                // being lighter or darker than the face; those equal to it are background and
                // count for nothing.
                if (GetRValue(p) != GetGValue(p) || GetGValue(p) != GetBValue(p))
                    coloured = true;
                else if (GetRValue(p) > GetRValue(Sys(COLOR_3DFACE)))
                    lighter = true;
                else if (GetRValue(p) < GetRValue(Sys(COLOR_3DFACE)))
                    darker = true;
            }
        EXPECT_EQ(coloured, !row.greyOnly);
        // Embossing needs both copies: a highlight one lighter than the face and a shadow one
        // darker. Plain grey text would give just the darker pixels.
        if (row.greyOnly) {
            EXPECT_TRUE(lighter) << "the highlight copy";
            EXPECT_TRUE(darker) << "the shadow copy";
        }
        // The context's colours are left as they were.
        EXPECT_EQ(GetTextColor(c.dc()), RGB(255, 0, 0));
        EXPECT_EQ(GetBkMode(c.dc()), TRANSPARENT);
    }
}

// ---- Controls on the screen ---------------------------------------------------------------

class ControlPaintTest : public ClassicTest {
protected:
    void SetUp() override {
        ClassicTest::SetUp();
        // A popup without caption or border has its client area at its own corner. With the parent
        // at the top left of the screen, a child's position is then its position on the screen
        // too, which ScreenAt relies on.
        parent_ = Top(WS_POPUP | WS_VISIBLE, 0, 0, 0, 300, 200);
    }
    // Controls made here share the id 10 and the same place, so a test that makes several destroys
    // each before it makes the next.
    HWND Make(const char* cls, DWORD style, const char* text, int cx = 100, int cy = 20) {
        return Child(parent_, 10, WS_CHILD | WS_VISIBLE | style, kX, kY, cx, cy, cls, text);
    }
    // The colours inside the control's rectangle on the screen.
    std::set<COLORREF> ColoursOf(HWND control) {
        // A change of state may just mark an area as needing paint. The picture is current once
        // the pending paints have run, so this has to come before the capture.
        sim::screen::PaintPending();
        const sim::screen::Pixels p = sim::screen::Capture();
        RECT rc;
        GetWindowRect(control, &rc);
        std::set<COLORREF> out;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x) {
                const std::uint32_t c = p.At(x, y);
                // The captured pixel has red in its high byte and a COLORREF has it in the low
                // one, so the channels are taken apart and put together again: 0x000000FF, blue,
                // becomes RGB(0, 0, 255).
                out.insert(RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
            }
        return out;
    }
    COLORREF ScreenAt(int x, int y) {
        sim::screen::PaintPending();
        // The coordinates count from the corner where Make puts its controls, so 0, 0 reads the
        // screen at 10, 10.
        const std::uint32_t c = sim::screen::Capture().At(kX + x, kY + y);
        return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    }
    static constexpr int kX = 10, kY = 10;
    HWND parent_ = nullptr;
};

// The parent's WM_CTLCOLORSTATIC answer decides a static's background and text colours.
TEST_F(ControlPaintTest, StaticsTakeTheirParentsColours) {
    struct Row {
        const char* name;
        bool answer;          // the parent answers (else DefWindowProcA does)
        COLORREF brush, text; // its brush's and text colour
        bool transparent;     // it sets TRANSPARENT
        // Colours that must be seen, and colours that must not be seen anywhere in the control.
        std::set<COLORREF> want, absent;
    };
    const COLORREF white = RGB(255, 255, 255);
    const Row rows[] = {
        // DefWindowProcA's answer: the face colour behind the text too.
        {"default answer", false, 0, 0, false, {Sys(COLOR_3DFACE), Sys(COLOR_WINDOWTEXT)}, {white}},
        {"white brush, red transparent text",
         true,
         white,
         RGB(255, 0, 0),
         true,
         {white, RGB(255, 0, 0)},
         {Sys(COLOR_3DFACE)}},
        // A brush without a background colour: the context's own white behind the text.
        {"yellow brush, blue opaque text",
         true,
         RGB(255, 255, 0),
         RGB(0, 0, 255),
         false,
         {RGB(255, 255, 0), white, RGB(0, 0, 255)},
         {Sys(COLOR_3DFACE)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HBRUSH brush = row.answer ? CreateSolidBrush(row.brush) : nullptr;
        // The lambda refers to this round's row and brush, so Answer is cleared below before
        // either of them is gone.
        Answer() = [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT& r) {
            // False leaves the message to the default answer. The handler is asked for other
            // windows and messages too, so it must let those through.
            if (h != parent_ || m != WM_CTLCOLORSTATIC || !row.answer)
                return false;
            // WM_CTLCOLORSTATIC brings the control's own context in wp, and what is set in it here
            // holds for the text drawn afterwards.
            SetTextColor(reinterpret_cast<HDC>(wp), row.text);
            if (row.transparent)
                SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
            r = reinterpret_cast<LRESULT>(brush);
            return true;
        };
        const HWND s = Make("Static", SS_LEFT | SS_NOPREFIX, "Hello, ASPI");
        std::set<COLORREF> seen = ColoursOf(s);
        // Text may be smoothed: keep only the colours the picture is made of.
        std::set<COLORREF> main;
        // Smoothing adds shades between text and ground that no row lists. Keeping just the wanted
        // colours that were seen ignores those shades, and a missing colour still makes the sets
        // differ.
        for (COLORREF c : row.want)
            if (seen.count(c))
                main.insert(c);
        EXPECT_EQ(main, row.want);
        for (COLORREF c : row.absent)
            EXPECT_EQ(seen.count(c), 0u) << std::hex << c;
        // The control goes first, then the handler, then the brush, so nothing can paint with a
        // brush that has been deleted.
        DestroyWindow(s);
        Answer() = nullptr;
        if (brush)
            DeleteObject(brush);
    }
}

// A change of state shows at the next paint.
TEST_F(ControlPaintTest, ControlsRepaintWhenTheirStateChanges) {
    struct Row {
        const char* name;
        const char* cls;
        DWORD style;
        UINT msg;
        WPARAM wp;
        // Counted from the control's corner. The dropped combo box, for example, is read at 100 -
        // 2 - 16 + 3 = 85, three pixels into its button, and the list box at 60, to the right of
        // its short item, where the selection bar has no text.
        int x, y; // a pixel of the control
        COLORREF before, after;
    };
    // A check box's mark: the well at (2..10, y0+2..), the mark's pixel (3 + 0, 3 + 2) of
    // the 20-pixel-high control whose box starts at y0 = 3. The combo box's button is the
    // last 16 pixels inside its 2-pixel field edge. List and combo boxes hold one item.
    const Row rows[] = {
        {"check box checked", "Button", BS_CHECKBOX, BM_SETCHECK, BST_CHECKED, 3, 3 + 5,
         Sys(COLOR_WINDOW), Sys(COLOR_WINDOWTEXT)},
        {"radio button checked", "Button", BS_RADIOBUTTON, BM_SETCHECK, BST_CHECKED, 5, 3 + 5,
         Sys(COLOR_WINDOW), Sys(COLOR_WINDOWTEXT)},
        {"push button pressed", "Button", BS_PUSHBUTTON, BM_SETSTATE, TRUE, 5, 0,
         Sys(COLOR_3DHILIGHT), Sys(COLOR_3DDKSHADOW)},
        {"push button made default", "Button", BS_PUSHBUTTON, BM_SETSTYLE, BS_DEFPUSHBUTTON, 5, 0,
         Sys(COLOR_3DHILIGHT), Sys(COLOR_WINDOWFRAME)},
        {"combo box dropped", "ComboBox", CBS_DROPDOWNLIST, CB_SHOWDROPDOWN, TRUE, 100 - 2 - 16 + 3,
         2, Sys(COLOR_3DHILIGHT), Sys(COLOR_3DSHADOW)},
        {"combo box selection", "ComboBox", CBS_DROPDOWNLIST, CB_SETCURSEL, 0, 6, 10,
         Sys(COLOR_WINDOW), Sys(COLOR_WINDOWTEXT)},
        {"list box selection", "ListBox", 0, LB_SETCURSEL, 0, 60, 5, Sys(COLOR_WINDOW),
         Sys(COLOR_HIGHLIGHT)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HWND c = Make(row.cls, row.style, "Text");
        // As a std::string the class name is compared by its letters; comparing two char pointers
        // would compare addresses.
        const std::string cls = row.cls;
        if (cls != "Button")
            SendMessageA(c, cls == "ListBox" ? LB_ADDSTRING : CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>("Item"));
        // Checking the old colour first proves that the pixel really changes. It also paints the
        // control once, so the new colour cannot come from its first paint.
        EXPECT_EQ(ScreenAt(row.x, row.y), row.before);
        // The lParam of TRUE asks BM_SETSTYLE to redraw; the other messages in the table have no
        // use for it.
        SendMessageA(c, row.msg, row.wp, TRUE);
        EXPECT_EQ(ScreenAt(row.x, row.y), row.after);
        DestroyWindow(c);
    }
}

// Black is counted while enabled, disabled and enabled again, so the test also sees that the text
// comes back. The first count keeps the zero in the middle from passing on a button that shows no
// text at all.
TEST_F(ControlPaintTest, DisablingGreysTheText) {
    const HWND b = Make("Button", BS_PUSHBUTTON, "WWWW", 100, 24);
    // Black is in the frame and in the text: count the black pixels inside the edges.
    auto blackInside = [&] {
        sim::screen::PaintPending();
        const sim::screen::Pixels p = sim::screen::Capture();
        int n = 0;
        // The three outer pixels on each side of the 100 x 24 button are left out, since its frame
        // may be black whether or not the text is.
        for (int y = kY + 3; y < kY + 21; ++y)
            for (int x = kX + 3; x < kX + 97; ++x)
                n += p.At(x, y) == 0;
        return n;
    };
    EXPECT_GT(blackInside(), 0);
    EnableWindow(b, FALSE);
    EXPECT_EQ(blackInside(), 0);
    EnableWindow(b, TRUE);
    EXPECT_GT(blackInside(), 0);
}

// The rows of the screen inside a control that have a pixel of `colour`.
std::vector<int> RowsWith(HWND control, COLORREF colour) {
    sim::screen::PaintPending();
    const sim::screen::Pixels p = sim::screen::Capture();
    RECT rc;
    GetWindowRect(control, &rc);
    // The captured pixels are laid out with red high, so the COLORREF is turned round once here
    // instead of converting each pixel.
    const std::uint32_t want =
        (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    std::vector<int> rows;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            if (p.At(x, y) == want) {
                // Rows count from the control's top and come in rising order, so front() is the
                // highest row with the colour and back() the lowest.
                rows.push_back(y - rc.top);
                // One hit is enough for a row, and going on would list the same row twice.
                break;
            }
    return rows;
}

// The edits differ in focus and in ES_NOHIDESEL, and the highlight colour shows whether the
// selection is drawn. The middle row is the one where it must be hidden.
TEST_F(ControlPaintTest, EditsShowTheirSelectionWhileFocused) {
    struct Row {
        const char* name;
        DWORD style;
        bool focused;
        bool highlighted;
    };
    const Row rows[] = {
        {"focused", 0, true, true},
        {"not focused", 0, false, false},
        {"not focused, ES_NOHIDESEL", ES_NOHIDESEL, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HWND e = Make("Edit", row.style, "Selected text");
        // Characters 0 to 7 are selected, which is the word "Selected".
        SendMessageA(e, EM_SETSEL, 0, 8);
        // The unfocused rows give the focus to the parent, so that the edit surely does not have
        // it.
        SetFocus(row.focused ? e : parent_);
        EXPECT_EQ(!RowsWith(e, Sys(COLOR_HIGHLIGHT)).empty(), row.highlighted);
        DestroyWindow(e);
    }
}

// A password edit is compared pixel by pixel with an ordinary edit that holds six asterisks, one
// for each letter of "secret". This needs no knowledge of how the font draws an asterisk.
TEST_F(ControlPaintTest, PasswordEditsShowAsterisks) {
    const HWND secret = Make("Edit", ES_PASSWORD, "secret");
    // The second edit stands 30 pixels lower and has the same size, so the two do not overlap and
    // each pixel has its partner 30 rows below.
    const HWND stars =
        Child(parent_, 11, WS_CHILD | WS_VISIBLE, kX, kY + 30, 100, 20, "Edit", "******");
    sim::screen::PaintPending();
    const sim::screen::Pixels p = sim::screen::Capture();
    int ink = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x) {
            // An assertion rather than an expectation: the first difference ends the test, instead
            // of up to 2000 pixels being reported one by one.
            ASSERT_EQ(p.At(kX + x, kY + y), p.At(kX + x, kY + 30 + y)) << x << "," << y;
            ink += p.At(kX + x, kY + y) == 0;
        }
    // Two empty edits would match as well, so some black must have been drawn.
    EXPECT_GT(ink, 0);
    DestroyWindow(stars);
    DestroyWindow(secret);
}

// The text is too long for 60 pixels. It wraps in a plain multi-line edit, while ES_AUTOHSCROLL
// lets the line run on beyond the edge, as it does in a single-line edit.
TEST_F(ControlPaintTest, MultiLineEditsWrapTheirWords) {
    struct Row {
        const char* name;
        DWORD style;
        bool secondLine;
    };
    const Row rows[] = {
        {"multi-line", ES_MULTILINE, true},
        {"multi-line with ES_AUTOHSCROLL", ES_MULTILINE | ES_AUTOHSCROLL, false},
        {"single line", 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HWND e = Make("Edit", row.style, "", 60, 60);
        SetWindowTextA(e, "wrap these words please");
        HDC dc = CreateCompatibleDC(nullptr);
        TEXTMETRICA tm{};
        // The context's default font serves as the measure of one line's height.
        GetTextMetricsA(dc, &tm);
        DeleteDC(dc);
        const std::vector<int> ink = RowsWith(e, RGB(0, 0, 0));
        // front() and back() below need at least one row.
        ASSERT_FALSE(ink.empty());
        // The ink of a single line spans fewer rows than the font is high: at a height of 16 the
        // first and last row are at most 15 apart. A distance of 16 or more therefore means a
        // second line.
        EXPECT_EQ(ink.back() - ink.front() >= tm.tmHeight, row.secondLine)
            << "ink from row " << ink.front() << " to " << ink.back();
        DestroyWindow(e);
    }
}

// The parent paints the button red and keeps what it was asked, so the test checks both the
// request and that the drawing reaches the screen.
TEST_F(ControlPaintTest, OwnerDrawnButtonsAskTheirParent) {
    std::vector<DRAWITEMSTRUCT> asked;
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    Answer() = [&](HWND h, UINT m, WPARAM, LPARAM lp, LRESULT& r) {
        if (h != parent_ || m != WM_DRAWITEM)
            return false;
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        // The structure is copied because the pointer in lp is good just while the message is
        // handled.
        asked.push_back(*dis);
        FillRect(dis->hDC, &dis->rcItem, red);
        r = TRUE;
        return true;
    };
    const HWND b = Make("Button", BS_OWNERDRAW, "");
    // Reading the pixel makes the button paint, which is what fills the list checked next.
    EXPECT_EQ(ScreenAt(50, 10), RGB(255, 0, 0));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().CtlType, static_cast<UINT>(ODT_BUTTON));
    EXPECT_EQ(asked.back().CtlID, 10u);
    EXPECT_EQ(asked.back().hwndItem, b);
    EXPECT_EQ(asked.back().itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_EQ(asked.back().itemState, 0u);
    EXPECT_TRUE(Same(asked.back().rcItem, RECT{0, 0, 100, 20}));
    // Pressing and disabling come before one common paint, so the last request must carry both
    // states together.
    SendMessageA(b, BM_SETSTATE, TRUE, 0);
    EnableWindow(b, FALSE);
    sim::screen::PaintPending();
    EXPECT_EQ(asked.back().itemState, static_cast<UINT>(ODS_SELECTED | ODS_DISABLED));
    // The handler refers to the local list and brush, so it is taken away before the brush is
    // deleted and the list goes out of scope.
    Answer() = nullptr;
    DestroyWindow(b);
    DeleteObject(red);
}

TEST_F(ControlPaintTest, BitmapStaticShowsItsBitmapAtItsSize) {
    // A 32-bit pixel holds blue in its lowest byte, so this value is pure blue, as the screen
    // checks below expect.
    std::vector<std::uint32_t> bits(4 * 3, 0x000000FF); // blue, 32-bit BGRx
    const HBITMAP bm = CreateBitmap(4, 3, 1, 32, bits.data());
    ASSERT_NE(bm, nullptr);
    const HWND s = Make("Static", SS_BITMAP, "");
    // The answer is the bitmap shown before, and a new static with an empty name has none.
    EXPECT_EQ(SendMessageA(s, STM_SETIMAGE, 0 /* IMAGE_BITMAP */, reinterpret_cast<LPARAM>(bm)), 0);
    RECT rc;
    GetClientRect(s, &rc);
    // The static was made 100 x 20 and must have shrunk to the bitmap.
    EXPECT_TRUE(Same(rc, RECT{0, 0, 4, 3}));
    EXPECT_EQ(ScreenAt(0, 0), RGB(0, 0, 255));
    // The last pixel of the 4 x 3 bitmap; with the first one it shows that the picture is neither
    // shifted nor cut.
    EXPECT_EQ(ScreenAt(3, 2), RGB(0, 0, 255));
    EXPECT_EQ(SendMessageA(s, STM_GETIMAGE, 0, 0), reinterpret_cast<LRESULT>(bm));
    // The static does not own the bitmap, so the test deletes it, after the window that shows it
    // is gone.
    DestroyWindow(s);
    DeleteObject(bm);
}

// ---- A dialog with every kind of control -----------------------------------------------------

constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082, kListBox = 0x0083,
               kCombo = 0x0085;

// The ids tie the controls in GalleryTemplate to the settings made in GalleryProc. They count up
// from 100, clear of IDOK and IDCANCEL.
enum : WORD {
    kIdOk = IDOK,
    kIdCancel = IDCANCEL,
    kIdPressed = 100,
    kIdDisabled,
    kIdCheck1,
    kIdCheck2,
    kIdCheck3,
    kIdRadio1,
    kIdRadio2,
    kIdGroup,
    kIdLeft,
    kIdCentre,
    kIdRight,
    kIdIcon,
    kIdFrame,
    kIdEtched,
    kIdSunken,
    kIdEdit,
    kIdMulti,
    kIdList,
    kIdCombo,
    kIdDisabledCheck,
    kIdDropDown,
};

// The template fixes places, styles and captions. Checks, list contents, selections and the
// pressed look are states, which have to be set once the controls exist.
INT_PTR CALLBACK GalleryProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
    if (msg != WM_INITDIALOG)
        return FALSE;
    CheckDlgButton(dlg, kIdCheck1, BST_CHECKED);
    CheckDlgButton(dlg, kIdCheck3, BST_INDETERMINATE);
    CheckDlgButton(dlg, kIdRadio1, BST_CHECKED);
    CheckDlgButton(dlg, kIdDisabledCheck, BST_CHECKED);
    // Holds the button down without a mouse, so the picture shows the pressed face.
    SendDlgItemMessageA(dlg, kIdPressed, BM_SETSTATE, TRUE, 0);
    SendDlgItemMessageA(dlg, kIdIcon, STM_SETICON,
                        reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_ASTERISK)), 0);
    SetDlgItemTextA(dlg, kIdEdit, "C:\\Program Files\\ASPI");
    SetDlgItemTextA(dlg, kIdMulti,
                    "Setup copies the ASPI layer to your system folder and registers its "
                    "driver.\r\nRestart the computer when it is done.");
    for (const char* s : {"Adaptec AHA-2940", "BusLogic BT-958", "NCR 53C810", "Symbios 875"})
        SendDlgItemMessageA(dlg, kIdList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // Indexes count from 0, and the list has no LBS_SORT style, so this selects the second string
    // added. In the same way index 2 in the combo box below is "Custom".
    SendDlgItemMessageA(dlg, kIdList, LB_SETCURSEL, 1, 0);
    for (const char* s : {"Typical", "Compact", "Custom"})
        SendDlgItemMessageA(dlg, kIdCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessageA(dlg, kIdCombo, CB_SETCURSEL, 2, 0);
    SendDlgItemMessageA(dlg, kIdDropDown, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("C:\\"));
    SendDlgItemMessageA(dlg, kIdDropDown, CB_SETCURSEL, 0, 0);
    // The first edit has the focus, its text selected.
    SetFocus(GetDlgItem(dlg, kIdEdit));
    // From 0 to -1 selects the whole text, and the focus set just before makes the selection
    // visible.
    SendDlgItemMessageA(dlg, kIdEdit, EM_SETSEL, 0, -1);
    // FALSE tells the dialog manager to leave the focus where it was put. With TRUE it would move
    // it to the first control that takes the tab key.
    return FALSE;
}

// Places and sizes are in dialog units, which the dialog's font scales to pixels, so a change of
// font moves everything in the golden picture.
std::vector<std::uint8_t> GalleryTemplate() {
    TemplateBuilder t(DS_SETFONT | DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                      10, 10, 300, 200, "Controls");
    // Controls that the tab key should reach use the second set of styles; labels, frames and
    // disabled controls use the first.
    const DWORD vis = WS_VISIBLE, tab = WS_VISIBLE | WS_TABSTOP;
    t.Item(kStatic, vis | SS_LEFT, 7, 7, 90, 8, kIdLeft, "&Left text")
        .Item(kStatic, vis | SS_CENTER, 100, 7, 90, 8, kIdCentre, "Centred text")
        .Item(kStatic, vis | SS_RIGHT, 193, 7, 100, 8, kIdRight, "Right text")
        .Item(kStatic, vis | SS_ICON, 7, 20, 21, 20, kIdIcon, "")
        .Item(kStatic, vis | SS_BLACKFRAME, 35, 20, 30, 20, kIdFrame, "")
        .Item(kStatic, vis | SS_SUNKEN | SS_CENTERIMAGE | SS_CENTER, 72, 22, 60, 14, kIdSunken,
              "Sunken")
        .Item(kEdit, tab | WS_BORDER | ES_AUTOHSCROLL, 140, 22, 153, 12, kIdEdit, "")
        .Item(kStatic, vis | SS_ETCHEDHORZ, 7, 44, 286, 1, kIdEtched, "")
        .Item(kButton, vis | BS_GROUPBOX, 7, 50, 135, 68, kIdGroup, "Options")
        .Item(kButton, tab | BS_AUTOCHECKBOX, 14, 62, 120, 10, kIdCheck1, "&Checked box")
        .Item(kButton, tab | BS_AUTOCHECKBOX, 14, 74, 120, 10, kIdCheck2, "Unchecked box")
        .Item(kButton, tab | BS_AUTO3STATE, 14, 86, 120, 10, kIdCheck3, "Three-state box")
        .Item(kButton, WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 14, 98, 60, 10,
              kIdRadio1, "&Radio one")
        .Item(kButton, vis | BS_AUTORADIOBUTTON, 76, 98, 60, 10, kIdRadio2, "Radio two")
        .Item(kEdit, tab | WS_BORDER | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 150, 50, 143,
              40, kIdMulti, "")
        .Item(kListBox, tab | WS_BORDER | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 150, 96, 143, 40,
              kIdList, "")
        .Item(kCombo, tab | CBS_DROPDOWNLIST | WS_VSCROLL, 7, 124, 135, 60, kIdCombo, "")
        .Item(kCombo, tab | CBS_DROPDOWN | CBS_AUTOHSCROLL, 7, 142, 135, 60, kIdDropDown, "")
        .Item(kButton, WS_DISABLED | vis | BS_AUTOCHECKBOX, 150, 142, 140, 10, kIdDisabledCheck,
              "Disabled check box")
        .Item(kButton, tab | BS_DEFPUSHBUTTON, 7, 179, 50, 14, kIdOk, "OK")
        .Item(kButton, tab | BS_PUSHBUTTON, 61, 179, 50, 14, kIdCancel, "Cancel")
        .Item(kButton, tab | BS_PUSHBUTTON, 115, 179, 50, 14, kIdPressed, "&Pressed")
        .Item(kButton, WS_DISABLED | vis | BS_PUSHBUTTON, 169, 179, 50, 14, kIdDisabled,
              "Disabled");
    return t.Bytes();
}

// The golden picture covers what the tests above sample in parts: how the controls look side by
// side in a real dialog, in their various states.
TEST_F(ClassicTest, DialogWithEveryControlMatchesItsPicture) {
    // The template's bytes are kept in a variable because the dialog is created from a pointer
    // into them.
    const std::vector<std::uint8_t> bytes = GalleryTemplate();
    const HWND dlg = CreateDialogIndirectParamA(GetModuleHandleA(nullptr),
                                                reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()),
                                                nullptr, GalleryProc, 0);
    ASSERT_NE(dlg, nullptr);
    // The template has no WS_VISIBLE, so the dialog stays hidden until it is shown, after
    // GalleryProc has set it up.
    ShowWindow(dlg, SW_SHOW);
    sim::screen::PaintPending();
    const sim::screen::Pixels screen = sim::screen::Capture();
    // The size is checked first, so a screen of other dimensions fails with a plain number instead
    // of a picture that differs everywhere.
    ASSERT_EQ(screen.width, 640);
    ASSERT_EQ(screen.height, 480);
    // The whole screen is compared, so a change in what surrounds the dialog alters this picture
    // too.
    sim::testing::ExpectMatchesGolden(screen, sim::testing::GoldenFile("classic_dialog.png"));
    DestroyWindow(dlg);
}

} // namespace
} // namespace sim::user::testing
