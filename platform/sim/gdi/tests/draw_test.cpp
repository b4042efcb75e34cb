// Drawing primitives on tiny surfaces: fills, frames, lines, rectangles, raster
// operations, 3D edges, the focus rectangle, clipping and block transfers.
#include "sim/gdi/tests/gdi_fixture.h"

#include <climits>

namespace sim::gdi::testing {
namespace {

using Rows = std::vector<std::string>;

// Adds nothing to GdiTest; it only gives these tests a suite name of their own. GoogleTest builds
// a new fixture object for each TEST_F, so no member state carries over from one test to the next.
class DrawTest : public GdiTest {};

TEST_F(DrawTest, FillRectExcludesRightAndBottom) {
    HDC dc = Mem(6, 4);
    // The rectangle is half-open: columns 1 to 3 and rows 1 to 2 are filled, while column 4 and
    // row 3 stay white.
    const RECT r{1, 1, 4, 3};
    EXPECT_NE(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_EQ(Picture(dc, 6, 4), (Rows{"......", ".###..", ".###..", "......"}));
}

// One brush argument and the colour it must paint. The brush is a function and not a handle, so it
// is created or looked up only when its row runs; the lambdas must stay capture-free to convert to
// this plain function pointer.
struct BrushRow {
    const char* name;
    HBRUSH (*brush)();
    COLORREF expected;
};

TEST_F(DrawTest, FillRectTakesHandlesAndSystemColours) {
    // The rows share one context, and each fill covers the one before it. No two neighbouring rows
    // expect the same colour, so a fill that silently does nothing fails on the previous row's
    // colour; keep that in mind when reordering or adding rows. The "+ 1" forms are colour indexes
    // passed as a handle, offset so that index 0 does not become a null brush.
    const BrushRow rows[] = {
        {"stock gray", [] { return static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)); }, kGray},
        {"solid red", [] { return CreateSolidBrush(kRed); }, kRed},
        {"COLOR_BTNFACE + 1", [] { return reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1); }, kLtGray},
        {"COLOR_ACTIVECAPTION + 1",
         [] { return reinterpret_cast<HBRUSH>(COLOR_ACTIVECAPTION + 1); }, RGB(0, 0, 128)},
        {"GetSysColorBrush", [] { return SysColorBrush(COLOR_BTNSHADOW); }, kGray},
    };
    HDC dc = Mem(4, 4);
    for (const BrushRow& row : rows) {
        const RECT r{0, 0, 4, 4};
        FillRect(dc, &r, row.brush());
        EXPECT_EQ(GetPixel(dc, 3, 3), row.expected) << row.name;
    }
}

TEST_F(DrawTest, FrameRectAndInvertRect) {
    HDC dc = Mem(5, 4);
    const RECT r{0, 0, 5, 4};
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(Picture(dc, 5, 4), (Rows{"#####", "#...#", "#...#", "#####"}));
    // Covers columns 0 and 1 of rows 1 and 2, one frame pixel and one interior pixel in each row,
    // so "#." turns into ".#" and both directions of the inversion are seen.
    const RECT inner{0, 1, 2, 3};
    ASSERT_TRUE(InvertRect(dc, &inner));
    EXPECT_EQ(Picture(dc, 5, 4), (Rows{"#####", ".#..#", ".#..#", "#####"}));
}

// A line from one point to another on a white 5 x 4 surface, with the picture it must leave.
struct LineRow {
    const char* name;
    POINT from, to;
    Rows expected;
};

TEST_F(DrawTest, LinesLeaveOutTheirLastPixel) {
    // The pixel left out is the end point, not the rightmost one: going from x = 4 to x = 1 paints
    // 4, 3 and 2. In the shallow row y grows by 0.2 a step, so x = 0 to 2 (0, 0.2, 0.4) round to
    // row 0 and x = 3 and 4 (0.6, 0.8) round to row 1.
    const LineRow rows[] = {
        {"horizontal", {0, 1}, {4, 1}, {".....", "####.", ".....", "....."}},
        {"vertical", {2, 0}, {2, 3}, {"..#..", "..#..", "..#..", "....."}},
        {"diagonal", {0, 0}, {3, 3}, {"#....", ".#...", "..#..", "....."}},
        {"right to left", {4, 3}, {1, 3}, {".....", ".....", ".....", "..###"}},
        {"shallow", {0, 0}, {5, 1}, {"###..", "...##", ".....", "....."}},
    };
    for (const LineRow& row : rows) {
        // A new context for each row, because the check on the old position relies on the current
        // position still being (0,0). Starting `old` at -1 shows that the zero really was written
        // by MoveToEx.
        HDC dc = Mem(5, 4);
        POINT old{-1, -1};
        ASSERT_TRUE(MoveToEx(dc, row.from.x, row.from.y, &old));
        EXPECT_EQ(old.x, 0) << row.name;
        ASSERT_TRUE(LineTo(dc, row.to.x, row.to.y));
        EXPECT_EQ(Picture(dc, 5, 4), row.expected) << row.name;
        POINT cur;
        // MoveToEx hands back the position it replaces, so this move is made only to read where
        // LineTo left off.
        MoveToEx(dc, 0, 0, &cur);
        EXPECT_EQ(cur.x, row.to.x) << row.name << ": the end becomes the current position";
        EXPECT_EQ(cur.y, row.to.y) << row.name;
    }
}

// One pixel drawn over with one raster operation: its colour before, the pen's colour, and the
// result at the given screen depth.
struct Rop2Row {
    const char* name;
    int bpp;
    int rop2;
    COLORREF pen, before, after;
};

// On an 8-bit screen the operations work on palette indexes: the static colours are laid
// out so that inverting an index gives the inverse colour of the 16 VGA ones.
TEST_F(DrawTest, BinaryRasterOperations) {
    // NOT on red at 24 bits flips the RGB value, 0xFF0000 to 0x00FFFF. On the palette it flips the
    // index: red is 249 among the standard static colours, and 255 - 249 = 6 is dark cyan, RGB(0,
    // 128, 128). Light gray, 7, becomes 248, gray. The true-colour XOR works byte by byte: 0F^FF =
    // F0, F0^0F = FF, 33^33 = 0.
    const Rop2Row rows[] = {
        {"NOT, true colour", 24, R2_NOT, kBlack, kRed, RGB(0, 255, 255)},
        {"NOT, palette", 8, R2_NOT, kBlack, kRed, RGB(0, 128, 128)},
        {"NOT of light gray, palette", 8, R2_NOT, kBlack, kLtGray, kGray},
        {"XOR, true colour", 24, R2_XORPEN, RGB(0x0F, 0xF0, 0x33), RGB(0xFF, 0x0F, 0x33),
         RGB(0xF0, 0xFF, 0)},
        {"XOR white on black, palette", 8, R2_XORPEN, kWhite, kBlack, kWhite},
        {"COPYPEN", 8, R2_COPYPEN, kRed, kBlack, kRed},
        {"BLACK", 24, R2_BLACK, kRed, kWhite, kBlack},
        {"WHITE", 24, R2_WHITE, kRed, kBlack, kWhite},
    };
    for (const Rop2Row& row : rows) {
        // The display has to be set before Mem, since the expected results depend on the context
        // taking its depth from the display.
        SetDisplay(4, 4, row.bpp);
        HDC dc = Mem(3, 1);
        SetPixel(dc, 0, 0, row.before);
        HPEN pen = CreatePen(PS_SOLID, 1, row.pen);
        SelectObject(dc, pen);
        // SetROP2 returns the mode it replaces, and a new context starts with R2_COPYPEN, so the
        // same value is expected in every row whatever mode the row sets.
        EXPECT_EQ(SetROP2(dc, row.rop2), R2_COPYPEN) << row.name;
        EXPECT_EQ(GetROP2(dc), row.rop2) << row.name;
        MoveToEx(dc, 0, 0, nullptr);
        // Ends at x = 1, which is left out, so exactly the pixel at (0,0) is drawn.
        LineTo(dc, 1, 0);
        EXPECT_EQ(GetPixel(dc, 0, 0), row.after) << row.name;
        DeleteObject(pen);
    }
    HDC dc = Mem(4, 1);
    SetROP2(dc, R2_XORPEN);
    HPEN red = CreatePen(PS_SOLID, 1, kRed);
    SelectObject(dc, red);
    SetPixel(dc, 1, 0, kBlue);
    // The display is still at 24 bits from the last row. The first pass turns white into 0x00FFFF
    // and the blue pixel into 0xFF00FF; the second XOR with 0xFF0000 brings both back.
    for (int pass = 0; pass < 2; ++pass) {
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, 4, 0);
    }
    EXPECT_EQ(Picture(dc, 4, 1, {{kBlue, 'b'}}), Rows{".b.."}) << "XOR twice restores";
    // Plants a known value first, so that the error read below can only have been set by the
    // refused call. Mode 0 lies just under R2_BLACK, which is 1, the lowest valid mode.
    SetLastError(kPoison);
    EXPECT_EQ(SetROP2(dc, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    DeleteObject(red);
}

TEST_F(DrawTest, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    HDC dc = Mem(6, 5);
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(dc, red);
    // The outline lies inside the half-open rectangle, on columns 0 and 4 and rows 0 and 3. The
    // brush gets what is left, columns 1 to 3 of rows 1 and 2.
    ASSERT_TRUE(Rectangle(dc, 0, 0, 5, 4));
    EXPECT_EQ(Picture(dc, 6, 5, {{kRed, 'r'}}),
              (Rows{"#####.", "#rrr#.", "#rrr#.", "#####.", "......"}));

    HDC nullPen = Mem(6, 5);
    SelectObject(nullPen, red);
    SelectObject(nullPen, GetStockObject(NULL_PEN));
    // With no outline the fill starts at the top-left corner but covers only columns 0 to 3 and
    // rows 0 to 2. Column 4 and row 3, where the pen would have drawn, stay white.
    Rectangle(nullPen, 0, 0, 5, 4);
    EXPECT_EQ(Picture(nullPen, 6, 5, {{kRed, 'r'}}),
              (Rows{"rrrr..", "rrrr..", "rrrr..", "......", "......"}))
        << "without a pen the fill ends a pixel short";

    HDC nullBrush = Mem(6, 5);
    // A marker inside the rectangle: it survives only if the null brush leaves the interior alone
    // instead of painting it white.
    SetPixel(nullBrush, 2, 2, kRed);
    SelectObject(nullBrush, GetStockObject(NULL_BRUSH));
    Rectangle(nullBrush, 1, 1, 5, 5);
    EXPECT_EQ(Picture(nullBrush, 6, 5, {{kRed, 'r'}}),
              (Rows{"......", ".####.", ".#r.#.", ".#..#.", ".####."}));
    DeleteObject(red);

    // Thin rectangles: every outline pixel once, even under XOR.
    HDC thin = Mem(3, 3);
    SetROP2(thin, R2_XORPEN);
    SelectObject(thin, GetStockObject(WHITE_PEN));
    // One pixel wide, so the left and right edges fall on the same column. White XOR white gives
    // black, and a pixel drawn a second time would turn white again and show up as a gap. The next
    // call does the same for a single pixel, where all four edges meet.
    Rectangle(thin, 0, 0, 1, 3);
    Rectangle(thin, 2, 2, 3, 3);
    EXPECT_EQ(Picture(thin, 3, 3), (Rows{"#..", "#..", "#.#"}));
}

TEST_F(DrawTest, PatBltRasterOperations) {
    HDC dc = Mem(4, 1);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(PatBlt(dc, 0, 0, 1, 1, PATCOPY));
    // The span runs from 3 - 2 = 1 up to but not including 3, so columns 1 and 2 are inverted and
    // column 3 stays white.
    ASSERT_TRUE(PatBlt(dc, 3, 0, -2, 1, DSTINVERT)) << "negative width goes left";
    EXPECT_EQ(Picture(dc, 4, 1), Rows{"###."});
    ASSERT_TRUE(PatBlt(dc, 0, 0, 4, 1, PATINVERT));
    EXPECT_EQ(Picture(dc, 4, 1), Rows{"###."}) << "a black pattern inverts nothing";
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    // A white pattern has all bits set, so the XOR flips each pixel and "###." becomes "...#".
    ASSERT_TRUE(PatBlt(dc, 0, 0, 4, 1, PATINVERT));
    EXPECT_EQ(Picture(dc, 4, 1), Rows{"...#"});
    ASSERT_TRUE(PatBlt(dc, 0, 0, 2, 1, BLACKNESS));
    ASSERT_TRUE(PatBlt(dc, 3, 0, 1, 1, WHITENESS));
    EXPECT_EQ(Picture(dc, 4, 1), Rows{"##.."});
    SetLastError(kPoison);
    EXPECT_FALSE(PatBlt(dc, 0, 0, 1, 1, SRCCOPY)) << "needs a source";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(DrawTest, HatchAndPatternBrushes) {
    HDC dc = Mem(8, 2);
    LOGBRUSH lb{BS_HATCHED, kBlack, HS_VERTICAL};
    HBRUSH hatch = CreateBrushIndirect(&lb);
    ASSERT_NE(hatch, nullptr);
    // In this mode the gaps between hatch lines are not painted, which is why the red pixel at
    // (0,0) survives. The line itself falls on the last column of the 8-pixel cell.
    SetBkMode(dc, TRANSPARENT);
    SetPixel(dc, 0, 0, kRed);
    const RECT r{0, 0, 8, 2};
    FillRect(dc, &r, hatch);
    EXPECT_EQ(Picture(dc, 8, 2, {{kRed, 'r'}}), (Rows{"r......#", ".......#"}));

    const BYTE bits[4] = {0x55, 0, 0xAA, 0}; // 01010101 / 10101010, rows padded to words
    HBITMAP mono = CreateBitmap(8, 2, 1, 1, bits);
    HBRUSH pattern = CreatePatternBrush(mono);
    SetTextColor(dc, kRed); // the pattern's 0 bits
    SetBkColor(dc, kWhite); // its 1 bits
    // Bits are read from the high end, so 0x55 gives red, white, red, white and so on. The
    // background mode is still TRANSPARENT, yet the pattern's 1 bits are painted: the hatch left
    // column 7 of the first row black, and here it turns white.
    FillRect(dc, &r, pattern);
    EXPECT_EQ(Picture(dc, 8, 2, {{kRed, 'r'}}), (Rows{"r.r.r.r.", ".r.r.r.r"}));
    DeleteObject(pattern);
    DeleteObject(mono);
    DeleteObject(hatch);
}

// One DrawEdge call with the colour expected at seven sample points. Points 0 and 5 lie on the
// outer ring, 1 and 4 on the inner ring, and (2,2) in the middle.
struct EdgeRow {
    const char* name;
    UINT edge, flags;
    // pixels of a 6 x 6 edge over blue: (0,0) (5,5) (1,1) (4,4) (2,2) (5,0) (0,5)
    COLORREF outerTL, outerBR, innerTL, innerBR, middle, topRight, bottomLeft;
};

TEST_F(DrawTest, DrawEdgeColoursPerFlag) {
    // `light` and `face` are the same gray here, so the table cannot tell which of the two a pixel
    // was drawn with.
    const COLORREF light = kLtGray, hi = kWhite, shadow = kGray, dark = kBlack, face = kLtGray;
    const COLORREF b = kBlue;
    // A single ring is drawn at the rectangle's rim even when it is an inner one, so the
    // inner-only rows keep blue at (1,1). BF_SOFT swaps the top-left colours of the two rings and
    // leaves the bottom-right ones. With BF_RECT the top-right and bottom-left corners take the
    // colour of the right and bottom sides; they take the top or left colour only when those sides
    // are not drawn.
    const EdgeRow rows[] = {
        {"raised", EDGE_RAISED, BF_RECT, light, dark, hi, shadow, b, dark, dark},
        {"sunken", EDGE_SUNKEN, BF_RECT, shadow, hi, dark, light, b, hi, hi},
        {"etched", EDGE_ETCHED, BF_RECT, shadow, hi, hi, shadow, b, hi, hi},
        {"bump", EDGE_BUMP, BF_RECT, light, dark, dark, light, b, dark, dark},
        {"raised outer only", BDR_RAISEDOUTER, BF_RECT, light, dark, b, b, b, dark, dark},
        {"raised inner only", BDR_RAISEDINNER, BF_RECT, hi, shadow, b, b, b, shadow, shadow},
        {"sunken inner only", BDR_SUNKENINNER, BF_RECT, dark, light, b, b, b, light, light},
        {"soft raised", EDGE_RAISED, BF_RECT | BF_SOFT, hi, dark, light, shadow, b, dark, dark},
        {"soft sunken", EDGE_SUNKEN, BF_RECT | BF_SOFT, dark, hi, shadow, light, b, hi, hi},
        {"flat", EDGE_SUNKEN, BF_RECT | BF_FLAT, shadow, shadow, face, face, b, shadow, shadow},
        {"mono", EDGE_SUNKEN, BF_RECT | BF_MONO, dark, dark, hi, hi, b, dark, dark},
        {"middle", EDGE_RAISED, BF_RECT | BF_MIDDLE, light, dark, hi, shadow, face, dark, dark},
        {"mono middle", EDGE_RAISED, BF_RECT | BF_MONO | BF_MIDDLE, dark, dark, hi, hi, hi, dark,
         dark},
        {"top only", EDGE_RAISED, BF_TOP, light, b, hi, b, b, light, b},
        {"top left", EDGE_RAISED, BF_TOPLEFT, light, b, hi, b, b, light, light},
        {"bottom right", EDGE_RAISED, BF_BOTTOMRIGHT, b, dark, b, shadow, b, dark, dark},
    };
    for (const EdgeRow& row : rows) {
        HDC dc = Mem(6, 6);
        HBRUSH blue = CreateSolidBrush(kBlue);
        const RECT all{0, 0, 6, 6};
        // Blue is none of the edge colours, so a sample that is still blue was not drawn on.
        FillRect(dc, &all, blue);
        RECT r = all;
        ASSERT_TRUE(DrawEdge(dc, &r, row.edge, row.flags)) << row.name;
        EXPECT_EQ(GetPixel(dc, 0, 0), row.outerTL) << row.name << " outer top-left";
        EXPECT_EQ(GetPixel(dc, 5, 5), row.outerBR) << row.name << " outer bottom-right";
        EXPECT_EQ(GetPixel(dc, 1, 1), row.innerTL) << row.name << " inner top-left";
        EXPECT_EQ(GetPixel(dc, 4, 4), row.innerBR) << row.name << " inner bottom-right";
        EXPECT_EQ(GetPixel(dc, 2, 2), row.middle) << row.name << " middle";
        EXPECT_EQ(GetPixel(dc, 5, 0), row.topRight) << row.name << " top-right corner";
        EXPECT_EQ(GetPixel(dc, 0, 5), row.bottomLeft) << row.name << " bottom-left corner";
        EXPECT_EQ(r.left, 0) << row.name << ": no BF_ADJUST, rectangle unchanged";
        DeleteObject(blue);
    }
}

struct AdjustRow {
    UINT edge, flags;
    RECT expected;
};

TEST_F(DrawTest, DrawEdgeAdjustsTheRectangle) {
    // Each ring takes one pixel off each side named in the flags: EDGE_RAISED has two rings, so
    // 0..10 becomes 2..8, while BDR_SUNKENOUTER has one and gives 1..9. Sides that are not named
    // keep their coordinate, as in the last row, where only the bottom moves to 8.
    const AdjustRow rows[] = {
        {EDGE_RAISED, BF_RECT | BF_ADJUST, {2, 2, 8, 8}},
        {BDR_SUNKENOUTER, BF_RECT | BF_ADJUST, {1, 1, 9, 9}},
        {EDGE_SUNKEN, BF_TOPLEFT | BF_ADJUST, {2, 2, 10, 10}},
        {EDGE_SUNKEN, BF_BOTTOM | BF_ADJUST, {0, 0, 10, 8}},
    };
    HDC dc = Mem();
    for (const AdjustRow& row : rows) {
        RECT r{0, 0, 10, 10};
        ASSERT_TRUE(DrawEdge(dc, &r, row.edge, row.flags));
        EXPECT_TRUE(EqualRect(&r, &row.expected))
            << row.edge << "/" << row.flags << ": " << r.left << "," << r.top << "," << r.right
            << "," << r.bottom;
    }
    RECT r{0, 0, 10, 10};
    EXPECT_FALSE(DrawEdge(dc, &r, EDGE_RAISED, BF_DIAGONAL | BF_TOP)) << "diagonals refused";
}

TEST_F(DrawTest, FocusRectangleInvertsEveryOtherPixelAndUndoes) {
    HDC dc = Mem(6, 4);
    const RECT r{0, 0, 6, 4};
    ASSERT_TRUE(DrawFocusRect(dc, &r));
    // The dots are the border pixels whose x + y is even: (0,0), (2,0) and (4,0) on top, (5,1) and
    // (5,3) on the right, (0,2) on the left. Since the pixels are inverted and not painted, the
    // same call again removes them.
    EXPECT_EQ(Picture(dc, 6, 4), (Rows{"#.#.#.", ".....#", "#.....", ".#.#.#"}));
    ASSERT_TRUE(DrawFocusRect(dc, &r));
    EXPECT_EQ(Picture(dc, 6, 4), (Rows{"......", "......", "......", "......"}));
}

TEST_F(DrawTest, CoordinatesFarOffTheSurface) {
    HDC dc = Mem(4, 2);
    // The width, INT_MAX - INT_MIN, is 4294967295 and does not fit in a LONG, so code that
    // computes it in 32 bits would overflow.
    const RECT huge{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    ASSERT_NE(FillRect(dc, &huge, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_EQ(Picture(dc, 4, 2), (Rows{"####", "####"}));
    FillRect(dc, &huge, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Both lines start and end far outside the surface, so the left-out last pixel does not show:
    // row 1 and column 2 must be drawn from border to border.
    MoveToEx(dc, INT_MIN, 1, nullptr);
    ASSERT_TRUE(LineTo(dc, INT_MAX, 1));
    MoveToEx(dc, 2, INT_MAX, nullptr);
    ASSERT_TRUE(LineTo(dc, 2, INT_MIN));
    EXPECT_EQ(Picture(dc, 4, 2), (Rows{"..#.", "####"}));
    // From here on only return values are checked, not pixels. The calls add extreme values
    // together, such as x + width = INT_MAX + INT_MAX in PatBlt and two origins of INT_MAX in the
    // viewport.
    ASSERT_TRUE(Rectangle(dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX));
    ASSERT_TRUE(PatBlt(dc, INT_MAX, 0, INT_MAX, 1, BLACKNESS));
    RECT r = huge;
    EXPECT_GT(DrawTextA(dc, "a", 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
    ASSERT_TRUE(SetViewportOrgEx(dc, INT_MAX, INT_MAX, nullptr));
    ASSERT_TRUE(OffsetViewportOrgEx(dc, INT_MAX, 0, nullptr));
    EXPECT_EQ(SetPixel(dc, INT_MAX, 0, kRed), CLR_INVALID);
    EXPECT_EQ(IntersectClipRect(dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX), SIMPLEREGION);
}

// ---- Clipping -------------------------------------------------------------------------------

TEST_F(DrawTest, DisplayContextDrawsOnlyInItsVisibleRectangles) {
    SetDisplay(8, 6, 24);
    // The origin and the visible rectangles are in screen coordinates. The huge fill must
    // therefore reach only columns 2 to 4 of rows 1 to 3 and columns 6 and 7 of row 1, leaving
    // column 5 between them black.
    HDC dc = sim::gdi::CreateDisplayDC(nullptr, {2, 1}, {RECT{2, 1, 5, 4}, RECT{6, 1, 8, 2}});
    const RECT all{-5, -5, 20, 20};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const sim::screen::Pixels p = sim::screen::Capture();
    std::vector<std::string> rows;
    for (int y = 0; y < p.height; ++y) {
        std::string row;
        for (int x = 0; x < p.width; ++x)
            row += p.At(x, y) == 0xFFFFFF ? '.' : '#';
        rows.push_back(row);
    }
    EXPECT_EQ(rows, (Rows{"########", "##...#..", "##...###", "##...###", "########", "########"}));
    EXPECT_EQ(GetPixel(dc, 0, 0), kWhite) << "logical (0,0) is the origin";
    // Logical (3,0) is screen (5,1), the gap between the two visible rectangles.
    EXPECT_EQ(GetPixel(dc, 3, 0), CLR_INVALID) << "outside the visible rectangles";
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    // On the screen the two rectangles are bounded by {2,1,8,4}; taking off the origin (2,1) gives
    // {0,0,6,3} in logical coordinates.
    EXPECT_TRUE(EqualRect(&box, std::array<RECT, 1>{RECT{0, 0, 6, 3}}.data()));
    sim::gdi::SetDisplayDCArea(dc, {0, 0}, {RECT{0, 0, 1, 1}});
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 1);
    DeleteDC(dc);
}

TEST_F(DrawTest, ClipRectanglesAndSaveRestore) {
    HDC dc = Mem(6, 3);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const RECT all{0, 0, 6, 3};
    EXPECT_EQ(IntersectClipRect(dc, 1, 0, 5, 3), SIMPLEREGION);
    const int saved = SaveDC(dc);
    EXPECT_EQ(saved, 1);
    // Cuts columns 2 and 3 of row 1 out of the clip region, which spans columns 1 to 4, so row 1
    // keeps only columns 1 and 4. This comes after SaveDC, so the restore below undoes it but not
    // the intersection.
    EXPECT_EQ(ExcludeClipRect(dc, 2, 1, 4, 2), COMPLEXREGION);
    FillRect(dc, &all, black);
    EXPECT_EQ(Picture(dc, 6, 3), (Rows{"-####-", "-#--#-", "-####-"}));
    EXPECT_FALSE(PtVisible(dc, 2, 1));
    EXPECT_TRUE(PtVisible(dc, 1, 1));
    const RECT hole{2, 1, 4, 2};
    EXPECT_FALSE(RectVisible(dc, &hole));
    ASSERT_TRUE(RestoreDC(dc, -1));
    EXPECT_TRUE(PtVisible(dc, 2, 1)) << "the exclusion went with the restore";
    EXPECT_FALSE(PtVisible(dc, 0, 1)) << "the intersection was saved";
    const RECT white{0, 0, 6, 3};
    FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FillRect(dc, &all, black);
    EXPECT_EQ(Picture(dc, 6, 3)[1], "-####-") << "GetPixel reports clipped pixels as invalid";
    SetLastError(kPoison);
    // RestoreDC(dc, -1) already took the only saved state off the stack, so level 1 no longer
    // exists.
    EXPECT_FALSE(RestoreDC(dc, 1)) << "nothing saved any more";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(DrawTest, SaveDCKeepsObjectsColoursAndModes) {
    HDC dc = Mem(4, 4);
    HPEN red = CreatePen(PS_SOLID, 1, kRed);
    EXPECT_EQ(SaveDC(dc), 1);
    SelectObject(dc, red);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(dc, kBlue);
    SetBkMode(dc, TRANSPARENT);
    SetROP2(dc, R2_XORPEN);
    SetViewportOrgEx(dc, 3, 3, nullptr);
    EXPECT_EQ(SaveDC(dc), 2);
    SetTextColor(dc, kGreen);
    EXPECT_EQ(SaveDC(dc), 3);
    // Level 2 holds the red pen and blue text; the green set afterwards was saved as level 3 and
    // is dropped with it. Only level 1, the untouched defaults, is left for the next restore.
    ASSERT_TRUE(RestoreDC(dc, 2)) << "a positive level drops the later states too";
    EXPECT_EQ(GetTextColor(dc), kBlue);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), red);
    ASSERT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(GetTextColor(dc), kBlack);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    POINT org;
    GetViewportOrgEx(dc, &org);
    EXPECT_EQ(org.x, 0);
    EXPECT_FALSE(RestoreDC(dc, -1)) << "nothing left";
    // The restores have put the black pen back and emptied the stack, so the context no longer
    // holds this pen when it is deleted.
    EXPECT_TRUE(DeleteObject(red));
}

TEST_F(DrawTest, ExcludedPixelsStayUntouched) {
    HDC dc = Mem(6, 3);
    // No clip region was set before, so the exclusion has to start from the whole surface:
    // everything but columns 2 and 3 of row 1 can still be drawn on.
    ExcludeClipRect(dc, 2, 1, 4, 2);
    const RECT all{0, 0, 6, 3};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(Picture(dc, 6, 3), (Rows{"######", "##--##", "######"}));
}

TEST_F(DrawTest, ViewportMovesDrawingButNotTheClipRegion) {
    HDC dc = Mem(6, 3);
    IntersectClipRect(dc, 0, 0, 3, 3);
    POINT old{-1, -1};
    ASSERT_TRUE(SetViewportOrgEx(dc, 2, 1, &old));
    EXPECT_EQ(old.x, 0);
    ASSERT_TRUE(OffsetViewportOrgEx(dc, -1, 0, &old));
    EXPECT_EQ(old.x, 2);
    POINT now;
    ASSERT_TRUE(GetViewportOrgEx(dc, &now));
    EXPECT_EQ(now.x, 1);
    EXPECT_EQ(now.y, 1);
    const RECT r{0, 0, 4, 1}; // device (1,1)-(5,2)
    // With the origin at (1,1) the fill wants device columns 1 to 4, but the clip region stayed at
    // device columns 0 to 2, so only columns 1 and 2 are painted.
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Picture reads through the same context, so the origin must go back to (0,0) for its rows and
    // columns to match the surface.
    SetViewportOrgEx(dc, 0, 0, nullptr);
    EXPECT_EQ(Picture(dc, 6, 3), (Rows{"...---", ".##---", "...---"}));
    RECT box;
    SetViewportOrgEx(dc, 1, 0, nullptr);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    // The region still spans device columns 0 to 3; with the origin at x = 1 that reads as -1 to
    // 2.
    EXPECT_EQ(box.left, -1) << "logical coordinates";
    EXPECT_EQ(box.right, 2);
}

// ---- Block transfers ------------------------------------------------------------------------

TEST_F(DrawTest, BitBltBetweenMemoryContexts) {
    HDC src = Mem(4, 2);
    SetPixel(src, 0, 0, kRed);
    SetPixel(src, 3, 1, kBlack);
    HDC dst = Mem(6, 3);
    // Source (0,0) lands on (1,1) and source (3,1) on (4,2).
    ASSERT_TRUE(BitBlt(dst, 1, 1, 4, 2, src, 0, 0, SRCCOPY));
    EXPECT_EQ(Picture(dst, 6, 3, {{kRed, 'r'}}), (Rows{"......", ".r....", "....#."}));
    ASSERT_TRUE(BitBlt(dst, 1, 1, 4, 2, src, 0, 0, SRCINVERT));
    EXPECT_EQ(Picture(dst, 6, 3), (Rows{"......", ".####.", ".####."}))
        << "equal pixels XOR to black";
}

struct RopRow {
    const char* name;
    DWORD rop;
    COLORREF src, dst, expected;
};

TEST_F(DrawTest, BitBltRasterOperationsOnTrueColour) {
    // At 24 bits a colour such as RGB(10, 20, 30) is stored as it is; on a palette display it
    // would first be matched to a palette entry and the bitwise results would differ.
    SetDisplay(8, 8, 24);
    const RopRow rows[] = {
        {"SRCCOPY", SRCCOPY, RGB(10, 20, 30), RGB(1, 2, 3), RGB(10, 20, 30)},
        {"SRCPAINT", SRCPAINT, RGB(0x0F, 0, 0x80), RGB(0xF0, 0x11, 0x01), RGB(0xFF, 0x11, 0x81)},
        {"SRCAND", SRCAND, RGB(0x0F, 0xFF, 0x80), RGB(0xF3, 0x11, 0x81), RGB(0x03, 0x11, 0x80)},
        {"SRCINVERT", SRCINVERT, RGB(0xFF, 0, 0x0F), RGB(0x0F, 0, 0x0F), RGB(0xF0, 0, 0)},
        {"NOTSRCCOPY", NOTSRCCOPY, RGB(0xFF, 0, 0x0F), RGB(1, 1, 1), RGB(0, 0xFF, 0xF0)},
        {"BLACKNESS", BLACKNESS, kWhite, kWhite, kBlack},
        {"WHITENESS", WHITENESS, kBlack, kBlack, kWhite},
    };
    for (const RopRow& row : rows) {
        HDC src = Mem(1, 1);
        HDC dst = Mem(1, 1);
        SetPixel(src, 0, 0, row.src);
        SetPixel(dst, 0, 0, row.dst);
        ASSERT_TRUE(BitBlt(dst, 0, 0, 1, 1, src, 0, 0, row.rop)) << row.name;
        EXPECT_EQ(GetPixel(dst, 0, 0), row.expected) << row.name;
    }
    HDC dst = Mem(1, 1);
    SelectObject(dst, GetStockObject(GRAY_BRUSH));
    ASSERT_TRUE(BitBlt(dst, 0, 0, 1, 1, nullptr, 0, 0, PATCOPY)) << "no source needed";
    EXPECT_EQ(GetPixel(dst, 0, 0), kGray);
}

TEST_F(DrawTest, MonochromeAndColourConversions) {
    // Mono to colour: black bits take the destination's text colour, white its background.
    const BYTE bits[2] = {0x40, 0}; // 010
    HBITMAP mono = CreateBitmap(3, 1, 1, 1, bits);
    HDC m = CreateCompatibleDC(nullptr);
    SelectObject(m, mono);
    HDC colour = Mem(3, 1);
    SetTextColor(colour, kRed);
    SetBkColor(colour, kBlue);
    ASSERT_TRUE(BitBlt(colour, 0, 0, 3, 1, m, 0, 0, SRCCOPY));
    EXPECT_EQ(Picture(colour, 3, 1, {{kRed, 'r'}, {kBlue, 'b'}}), Rows{"rbr"});

    // Colour to mono: the source's background colour becomes white, the rest black.
    SetBkColor(colour, kBlue);
    HDC m2 = CreateCompatibleDC(nullptr);
    // Must be created while m2 still holds its default bitmap, since the new bitmap takes its
    // depth from what is selected.
    HBITMAP mono2 = CreateCompatibleBitmap(m2, 3, 1);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(mono2, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 1) << "compatible with the default monochrome bitmap";
    SelectObject(m2, mono2);
    // The background colour that counts is the source context's, blue. The destination's own is
    // still the default white, yet it is the blue middle pixel that comes out white.
    ASSERT_TRUE(BitBlt(m2, 0, 0, 3, 1, colour, 0, 0, SRCCOPY));
    EXPECT_EQ(Picture(m2, 3, 1), Rows{"#.#"});
    // The contexts go first, so that the bitmaps are no longer selected anywhere when they are
    // deleted.
    DeleteDC(m);
    DeleteDC(m2);
    DeleteObject(mono);
    DeleteObject(mono2);
}

TEST_F(DrawTest, BitBltToTheScreenIsClippedAndCounted) {
    SetDisplay(6, 2, 24);
    HDC src = Mem(6, 2);
    const RECT all{0, 0, 6, 2};
    FillRect(src, &all, CreateSolidBrush(kRed));
    HDC screen = sim::gdi::CreateDisplayDC(nullptr, {0, 0}, {RECT{0, 0, 3, 2}});
    const std::uint64_t before = sim::screen::Generation();
    ASSERT_TRUE(BitBlt(screen, 0, 0, 6, 2, src, 0, 0, SRCCOPY));
    EXPECT_GT(sim::screen::Generation(), before);
    const sim::screen::Pixels p = sim::screen::Capture();
    // Screen pixels are 0x00RRGGBB, so this is red; a COLORREF would have red in the low byte.
    EXPECT_EQ(p.At(2, 1), 0xFF0000u);
    EXPECT_EQ(p.At(3, 1), 0u) << "not visible: still the initial black";
    // Scrolling the screen onto itself reads the old pixels.
    HDC whole = sim::gdi::CreateDisplayDC(nullptr, {0, 0}, {RECT{0, 0, 6, 2}});
    // Columns 0 to 2 are red and the copy moves columns 0 to 4 one to the right, so red must end
    // at column 3. Copying in place from left to right would read pixels just written and smear
    // red into column 4 and beyond.
    ASSERT_TRUE(BitBlt(whole, 1, 0, 5, 2, whole, 0, 0, SRCCOPY));
    const sim::screen::Pixels q = sim::screen::Capture();
    EXPECT_EQ(q.At(3, 0), 0xFF0000u);
    EXPECT_EQ(q.At(4, 0), 0u);
    const std::uint64_t after = sim::screen::Generation();
    HDC mem = Mem(2, 2);
    SetPixel(mem, 0, 0, kBlack);
    EXPECT_EQ(sim::screen::Generation(), after) << "memory drawing leaves the screen alone";
    DeleteDC(screen);
    DeleteDC(whole);
}

TEST_F(DrawTest, StretchBltScalesAndMirrors) {
    HDC src = Mem(2, 1);
    SetPixel(src, 0, 0, kBlack);
    HDC dst = Mem(4, 2);
    ASSERT_TRUE(StretchBlt(dst, 0, 0, 4, 2, src, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(Picture(dst, 4, 2), (Rows{"##..", "##.."}));
    // Starting at 2 with width -2 reads the source columns in the order 1, 0, so the black pixel
    // ends up in the right half. Only row 0 is drawn again.
    ASSERT_TRUE(StretchBlt(dst, 0, 0, 4, 1, src, 2, 0, -2, 1, SRCCOPY));
    EXPECT_EQ(Picture(dst, 4, 2)[0], "..##");
}

TEST_F(DrawTest, DrawImageSkipsTransparentPixels) {
    SetDisplay(8, 8, 24);
    HDC dc = Mem(4, 2);
    sim::gdi::Image image;
    image.width = 2;
    image.height = 1;
    // One opaque pixel and one with alpha 0. Stretched to 4 x 2, the first covers columns 0 and 1
    // and the second columns 2 and 3, which is why the samples are taken at x = 1 and x = 3.
    image.argb = {0xFF102030, 0x00FFFFFF};
    SetPixel(dc, 3, 0, kRed);
    ASSERT_TRUE(sim::gdi::DrawImage(dc, 0, 0, 4, 2, image));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(GetPixel(dc, 3, 0), kRed) << "alpha 0 leaves the pixel";
    HBITMAP b = sim::gdi::CreateBitmapFromImage(image);
    ASSERT_NE(b, nullptr);
    BITMAP bm{};
    GetObjectA(b, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_EQ(bm.bmBitsPixel, 24);
    HDC m = CreateCompatibleDC(nullptr);
    SelectObject(m, b);
    EXPECT_EQ(GetPixel(m, 0, 0), RGB(0x10, 0x20, 0x30));
    DeleteDC(m);
    DeleteObject(b);
    // Leaves one pixel for an image that still claims to be 2 x 1; DrawImage has to notice the
    // mismatch and refuse instead of reading past the end.
    image.argb.pop_back();
    EXPECT_FALSE(sim::gdi::DrawImage(dc, 0, 0, 2, 1, image)) << "pixels missing";
}

} // namespace
} // namespace sim::gdi::testing
