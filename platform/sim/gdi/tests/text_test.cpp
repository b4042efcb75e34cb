// Fonts and text: the face map, metrics, placement by the alignment flags, opaque and
// clipped output, and DrawTextA's layout.
#include "sim/gdi/tests/gdi_fixture.h"

#include <cstring>

namespace sim::gdi::testing {
namespace {

// Draws or measures short strings through the GDI text calls on small device contexts, then checks
// the returned numbers and the pixels left behind. A test usually selects a font, reads expected
// widths and heights through Width and Metrics, draws, and compares those with what InkBox, Count
// or Picture finds. Because the expectations come from the same font that draws, few glyph sizes
// are written as constants. Both helpers read whatever font is selected at that moment, so
// selection has to come first. Fonts made by Font belong to the test, which selects a stock font
// before deleting them.
class TextTest : public GdiTest {
protected:
    // A negative height is the em height in pixels, a positive one the height of the whole cell,
    // and 0 asks for the default size. Pitch and family are passed as 0, so the face name alone
    // decides which typeface is used. The caller must delete the returned font.
    HFONT Font(int height, const char* face, int weight = FW_NORMAL, BOOL italic = FALSE,
               BOOL underline = FALSE, BOOL strike = FALSE) {
        return CreateFontA(height, 0, 0, 0, weight, italic, underline, strike, ANSI_CHARSET, 0, 0,
                           0, 0, face);
    }
    // The result is the sum of the character advances, not the extent of the ink, so it includes
    // the side bearings. If the call fails, the expectation records it and the zeroed size makes
    // the result 0.
    static int Width(HDC dc, const char* s) {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32A(dc, s, static_cast<int>(std::strlen(s)), &size));
        return size.cx;
    }
    static TEXTMETRICA Metrics(HDC dc) {
        TEXTMETRICA tm{};
        EXPECT_TRUE(GetTextMetricsA(dc, &tm));
        return tm;
    }
};

struct FaceRow {
    const char* face;
    BYTE family;
    // Checked in two ways: through the pitch bit in the metrics and by comparing the advances of a
    // narrow and a wide letter.
    bool fixed;
};

TEST_F(TextTest, FaceMap) {
    // The mixed-case names check that matching ignores case, and the unknown name checks the
    // fallback to the sans face.
    const FaceRow rows[] = {
        {"MS Sans Serif", FF_SWISS, false},
        {"ms shell dlg", FF_SWISS, false},
        {"Microsoft Sans Serif", FF_SWISS, false},
        {"Helv", FF_SWISS, false},
        {"Arial", FF_SWISS, false},
        {"System", FF_SWISS, false},
        {"No Such Face", FF_SWISS, false},
        {"Courier New", FF_MODERN, true},
        {"COURIER", FF_MODERN, true},
        {"Times New Roman", FF_ROMAN, false},
    };
    HDC dc = Mem();
    for (const FaceRow& row : rows) {
        HFONT f = Font(-11, row.face);
        SelectObject(dc, f);
        const TEXTMETRICA tm = Metrics(dc);
        // The high four bits hold the family and the low bits hold pitch flags, so the mask is
        // needed before comparing.
        EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, row.family) << row.face;
        EXPECT_EQ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0, row.fixed)
            << row.face << ": the bit is set for variable pitch";
        EXPECT_EQ(Width(dc, "i") == Width(dc, "W"), row.fixed) << row.face;
        char name[LF_FACESIZE];
        // The count includes the terminating zero, so "Arial" gives 6.
        EXPECT_EQ(GetTextFaceA(dc, sizeof name, name), static_cast<int>(std::strlen(row.face)) + 1);
        EXPECT_STREQ(name, row.face) << "the requested name";
        // The font is taken out of the device context before it is deleted, so the context is not
        // left with a deleted font selected.
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(f);
    }
}

TEST_F(TextTest, BoldAndItalicUseTheirOwnFaces) {
    HDC dc = Mem();
    HFONT regular = Font(-11, "MS Sans Serif");
    HFONT bold = Font(-11, "MS Sans Serif", FW_BOLD);
    HFONT semibold = Font(-11, "MS Sans Serif", FW_SEMIBOLD);
    HFONT italic = Font(-11, "MS Sans Serif", FW_NORMAL, TRUE);
    SelectObject(dc, regular);
    const int w = Width(dc, "Hello world");
    SelectObject(dc, bold);
    // The reported weight and italic flag are copied from the request, so they would be right even
    // if the wrong font file were loaded. The greater width is what shows that a bold face is
    // really in use.
    EXPECT_GT(Width(dc, "Hello world"), w);
    EXPECT_EQ(Metrics(dc).tmWeight, FW_BOLD);
    SelectObject(dc, semibold);
    EXPECT_GT(Width(dc, "Hello world"), w) << "600 is bold already";
    SelectObject(dc, italic);
    EXPECT_EQ(Metrics(dc).tmItalic, 1);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    for (HFONT f : {regular, bold, semibold, italic})
        DeleteObject(f);
}

TEST_F(TextTest, HeightsAndMetrics) {
    HDC dc = Mem();
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm = Metrics(dc);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // Ascent and descent are each rounded up from the em size, so the cell is taller than the em.
    // Here a 13-pixel cell less an 11-pixel em leaves 2 pixels of internal leading.
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 11) << "-11: the em is 11 pixels";
    EXPECT_EQ(tm.tmHeight, 13) << "MS Sans Serif 8 has a 13-pixel cell";
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    EXPECT_NE(tm.tmPitchAndFamily & TMPF_TRUETYPE, 0);

    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    tm = Metrics(dc);
    EXPECT_EQ(tm.tmHeight, 16) << "the system font's cell";
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    char name[16];
    GetTextFaceA(dc, sizeof name, name);
    EXPECT_STREQ(name, "System");

    // For a positive height the ascent is rounded and the descent takes the remainder, so the two
    // add up to the requested cell exactly, with no rounding error at any of these sizes.
    for (int cell : {12, 20, 33}) {
        HFONT f = Font(cell, "Arial");
        SelectObject(dc, f);
        EXPECT_EQ(Metrics(dc).tmHeight, cell) << "positive heights are cell heights";
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(f);
    }
    // Height 0 is realized as an em of 12 pixels. The cell comes out somewhat taller, so the test
    // accepts 13 to 17 rather than one exact value.
    HFONT def = Font(0, "Arial");
    SelectObject(dc, def);
    EXPECT_GT(Metrics(dc).tmHeight, 12);
    EXPECT_LT(Metrics(dc).tmHeight, 18) << "height 0 takes a default size";
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(def);
}

TEST_F(TextTest, ExtentsAddUp) {
    HDC dc = Mem();
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE s{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "ab", 2, &s));
    // Advances are whole pixels added without kerning, so a string is exactly as wide as its
    // characters measured one by one.
    EXPECT_EQ(s.cx, Width(dc, "a") + Width(dc, "b"));
    EXPECT_EQ(s.cy, Metrics(dc).tmHeight);
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "", 0, &s));
    EXPECT_EQ(s.cx, 0);
    // The last error is preset to a marker value so that the check below passes only if the
    // failing call really sets it.
    SetLastError(kPoison);
    EXPECT_FALSE(GetTextExtentPoint32A(dc, "ab", -1, &s));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

struct AlignRow {
    const char* name;
    UINT align;
};

TEST_F(TextTest, AlignmentPlacesTheReferencePoint) {
    HDC probe = Mem(1, 1);
    SelectObject(probe, GetStockObject(DEFAULT_GUI_FONT));
    // Widths depend on the font and not on the bitmap, so a 1 by 1 context is enough for
    // measuring.
    const int w = Width(probe, "HH");
    const TEXTMETRICA tm = Metrics(probe);
    const AlignRow rows[] = {
        {"left top", TA_LEFT | TA_TOP},       {"center top", TA_CENTER | TA_TOP},
        {"right top", TA_RIGHT | TA_TOP},     {"left baseline", TA_LEFT | TA_BASELINE},
        {"left bottom", TA_LEFT | TA_BOTTOM},
    };
    for (const AlignRow& row : rows) {
        // A new context for each row keeps earlier ink out of the boxes and lets the SetTextAlign
        // check below see the default alignment as the previous value.
        HDC dc = Mem(60, 50);
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetTextColor(dc, kRed);
        SetBkColor(dc, kBlue);
        EXPECT_EQ(SetTextAlign(dc, row.align), static_cast<UINT>(TA_LEFT | TA_TOP)) << row.name;
        ASSERT_TRUE(TextOutA(dc, 30, 25, "HH", 2)) << row.name;
        // The opaque background shows the text's cell exactly.
        RECT cell = InkBox(dc, 60, 50, kBlue);
        // Glyph pixels replace background pixels, so the blue box alone could fall short where a
        // letter touches the edge of the cell. Joining it with the red box restores the full cell.
        // The temporary array lives until the end of this statement, long enough for the call.
        UnionRect(&cell, &cell, std::array<RECT, 1>{InkBox(dc, 60, 50, kRed)}.data());
        int left = 30, top = 25;
        // TA_CENTER (6) contains the bit of TA_RIGHT (2), so the whole value is compared and
        // centring is tested first. With a width of 16, centred text would start at 30 - 8 = 22
        // and right-aligned text at 14.
        if ((row.align & TA_CENTER) == TA_CENTER)
            left = 30 - w / 2;
        else if (row.align & TA_RIGHT)
            left = 30 - w;
        // TA_BASELINE (24) likewise contains TA_BOTTOM (8), so the order matters here too. For a
        // 13-pixel cell, bottom alignment puts the top at 25 - 13 = 12.
        if ((row.align & TA_BASELINE) == TA_BASELINE)
            top = 25 - tm.tmAscent;
        else if (row.align & TA_BOTTOM)
            top = 25 - tm.tmHeight;
        EXPECT_EQ(cell.left, left) << row.name;
        EXPECT_EQ(cell.right, left + w) << row.name;
        EXPECT_EQ(cell.top, top) << row.name;
        EXPECT_EQ(cell.bottom, top + tm.tmHeight) << row.name;
        // 'H' stands on the baseline.
        EXPECT_EQ(InkBox(dc, 60, 50, kRed).bottom, top + tm.tmAscent) << row.name;
    }
}

TEST_F(TextTest, UpdateCurrentPositionMovesPastTheText) {
    HDC dc = Mem(60, 20);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetTextAlign(dc, TA_UPDATECP);
    MoveToEx(dc, 3, 2, nullptr);
    // With TA_UPDATECP the coordinates passed here are ignored and the text starts at the current
    // position (3, 2). The point (40, 40) lies below the bitmap, which is only 20 rows high.
    TextOutA(dc, 40, 40, "Ab", 2);
    POINT cur;
    // MoveToEx hands back the old position, which is how the test reads where the text output left
    // it.
    MoveToEx(dc, 0, 0, &cur);
    EXPECT_EQ(cur.x, 3 + Width(dc, "Ab"));
    EXPECT_EQ(cur.y, 2);
    EXPECT_EQ(GetTextAlign(dc), static_cast<UINT>(TA_UPDATECP));
}

TEST_F(TextTest, ExtTextOutOpaqueAndClipped) {
    HDC dc = Mem(40, 20);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(dc, kRed);
    SetBkColor(dc, kBlue);
    // Transparent mode stops the text's own cells from being filled, so the blue pixels can come
    // only from ETO_OPAQUE.
    SetBkMode(dc, TRANSPARENT);
    const RECT r{0, 0, 30, 16};
    ASSERT_TRUE(ExtTextOutA(dc, 2, 1, ETO_OPAQUE, &r, "HI", 2, nullptr));
    const int red = Count(dc, r, kRed), blue = Count(dc, r, kBlue);
    EXPECT_GT(red, 10) << "the text in the text colour";
    EXPECT_EQ(red + blue, 30 * 16) << "the rest of the rectangle in the background colour";
    // The two strips cover the bitmap outside the rectangle without overlapping: 200 + 120 = 320
    // pixels, which with the 480 inside make up all 800.
    EXPECT_EQ(Count(dc, {30, 0, 40, 20}, kWhite) + Count(dc, {0, 16, 30, 20}, kWhite),
              10 * 20 + 30 * 4)
        << "nothing outside";

    HDC clipped = Mem(40, 20);
    SelectObject(clipped, GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(clipped, kRed);
    SetBkMode(clipped, TRANSPARENT);
    const RECT narrow{0, 0, 5, 20};
    ASSERT_TRUE(ExtTextOutA(clipped, 0, 0, ETO_CLIPPED, &narrow, "HHHH", 4, nullptr));
    EXPECT_GT(Count(clipped, narrow, kRed), 0);
    // The right edge of the box is exclusive, so 5 means that the last red column is 4.
    EXPECT_EQ(InkBox(clipped, 40, 20, kRed).right, 5) << "cut at the rectangle";
}

TEST_F(TextTest, CharacterSpacingFromLpDx) {
    HDC dc = Mem(60, 20);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    const INT dx[2] = {20, 20};
    ASSERT_TRUE(ExtTextOutA(dc, 0, 0, 0, nullptr, "II", 2, dx));
    // The second letter's cell starts at column 20, so a search of the first 15 columns finds only
    // the first letter. The wider search below ends at the second one.
    const RECT first = InkBox(dc, 15, 20, kBlack);
    RECT second = InkBox(dc, 60, 20, kBlack);
    EXPECT_EQ(second.right - 20, first.right) << "the second I 20 pixels on";
}

TEST_F(TextTest, UnderlineAndStrikeOut) {
    HDC plain = Mem(40, 20), lined = Mem(40, 20);
    HFONT under = Font(-11, "Arial", FW_NORMAL, FALSE, TRUE, FALSE);
    HFONT strike = Font(-11, "Arial", FW_NORMAL, FALSE, FALSE, TRUE);
    SelectObject(plain, GetStockObject(DEFAULT_GUI_FONT));
    SelectObject(lined, under);
    TextOutA(plain, 0, 0, "ab", 2);
    TextOutA(lined, 0, 0, "ab", 2);
    const int ascent = Metrics(lined).tmAscent, w = Width(lined, "ab");
    int fullRows = 0;
    // Rows from the ascent down lie below the baseline, where "ab" has no ink of its own. A row
    // that is black across the whole width can therefore only be the underline.
    for (int y = ascent; y < 20; ++y)
        fullRows += Count(lined, {0, y, w, y + 1}, kBlack) == w;
    EXPECT_EQ(fullRows, 1) << "one line below the baseline across the text";
    EXPECT_EQ(Metrics(lined).tmUnderlined, 1);
    SelectObject(lined, strike);
    const RECT all{0, 0, 40, 20};
    // The bitmap is reused, so the underlined text must be wiped before the struck-out text is
    // drawn.
    FillRect(lined, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    TextOutA(lined, 0, 0, "ab", 2);
    int struck = 0;
    for (int y = 0; y < ascent; ++y)
        struck += Count(lined, {0, y, w, y + 1}, kBlack) == w;
    EXPECT_EQ(struck, 1) << "a line through the text above the baseline";
    SelectObject(lined, GetStockObject(SYSTEM_FONT));
    DeleteObject(under);
    DeleteObject(strike);
}

// ---- DrawTextA ------------------------------------------------------------------------------

TEST_F(TextTest, DrawTextPlacesASingleLine) {
    struct Row {
        const char* name;
        UINT format;
    };
    const Row rows[] = {
        {"left top", DT_SINGLELINE},
        {"centre", DT_SINGLELINE | DT_CENTER | DT_VCENTER},
        {"right bottom", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM},
    };
    for (const Row& row : rows) {
        HDC dc = Mem(70, 40);
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetTextColor(dc, kRed);
        SetBkColor(dc, kBlue);
        const int w = Width(dc, "Next"), h = Metrics(dc).tmHeight;
        // The rectangle is 60 by 32. With a 13-pixel cell, vertical centring gives a top of 4 + 19
        // / 2 = 13 and a result of 13 - 4 + 13 = 22, while bottom alignment gives 23 and 32.
        RECT r{5, 4, 65, 36};
        const int height = DrawTextA(dc, "Next", -1, &r, row.format);
        RECT cell = InkBox(dc, 70, 40, kBlue);
        UnionRect(&cell, &cell, std::array<RECT, 1>{InkBox(dc, 70, 40, kRed)}.data());
        int left = 5, top = 4;
        if (row.format & DT_CENTER)
            left = 5 + (60 - w) / 2;
        else if (row.format & DT_RIGHT)
            left = 65 - w;
        if (row.format & DT_VCENTER)
            top = 4 + (32 - h) / 2;
        else if (row.format & DT_BOTTOM)
            top = 36 - h;
        EXPECT_EQ(cell.left, left) << row.name;
        EXPECT_EQ(cell.top, top) << row.name;
        EXPECT_EQ(cell.right - cell.left, w) << row.name;
        EXPECT_EQ(height, top - 4 + h) << row.name << ": offset to the bottom of the text";
    }
}

struct BreakRow {
    const char* name;
    const char* text;
    UINT format;
    int lines;
};

TEST_F(TextTest, DrawTextLineBreaksAndWordWrap) {
    HDC dc = Mem();
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const int h = Metrics(dc).tmHeight;
    // The line is exactly three letters wide. In "a a aaa" the first two words share a line
    // because a space is narrower than the third letter would be, and the last word moves to the
    // next.
    const int aaa = Width(dc, "aaa");
    const BreakRow rows[] = {
        {"CR", "aa\rbb", 0, 2},
        {"LF", "aa\nbb", 0, 2},
        {"CR LF", "aa\r\nbb", 0, 2},
        {"empty line", "aa\n\nbb", 0, 3},
        {"single line ignores breaks", "aa\nbb", DT_SINGLELINE, 1},
        {"no wrap without DT_WORDBREAK", "aaa aaa aaa", 0, 1},
        {"wrap at spaces", "aaa aaa aaa", DT_WORDBREAK, 3},
        {"two fit on a line", "a a aaa", DT_WORDBREAK, 2},
    };
    for (const BreakRow& row : rows) {
        RECT r{0, 0, aaa, 0};
        const int height = DrawTextA(dc, row.text, -1, &r, row.format | DT_CALCRECT);
        EXPECT_EQ(height, row.lines * h) << row.name;
        EXPECT_EQ(r.bottom, row.lines * h) << row.name;
        // Without word wrapping, measuring widens the rectangle to the longest line, so only the
        // wrapped rows must stay within the given width.
        if (row.format & DT_WORDBREAK) {
            EXPECT_LE(r.right, aaa) << row.name << ": every line fits";
        }
    }
    EXPECT_EQ(Picture(dc, 10, 10), std::vector<std::string>(10, ".........."))
        << "CALCRECT draws nothing";

    // Drawing breaks a word too long for the line; measuring widens the rectangle.
    const BreakRow longWords[] = {
        {"long word broken", "aaaaaaaa", DT_WORDBREAK, 3},
        {"long word after a short one", "a aaaaaaa", DT_WORDBREAK, 4},
    };
    for (const BreakRow& row : longWords) {
        RECT r{0, 0, aaa, 100};
        EXPECT_EQ(DrawTextA(dc, row.text, -1, &r, row.format), row.lines * h) << row.name;
        RECT calc{0, 0, aaa, 0};
        DrawTextA(dc, row.text, -1, &calc, row.format | DT_CALCRECT);
        // The line count serves to tell the rows apart: the row with 3 lines has an eight-letter
        // word, the other a seven-letter one.
        EXPECT_EQ(calc.right, Width(dc, "aaaaaaa") + (row.lines == 3 ? Width(dc, "a") : 0))
            << row.name << ": as wide as the longest word";
        EXPECT_LE(calc.bottom, 2 * h) << row.name;
    }
}

TEST_F(TextTest, DrawTextCalcRectMeasures) {
    HDC dc = Mem();
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT r{3, 4, 3, 4};
    EXPECT_EQ(DrawTextA(dc, "Long line\nab", -1, &r, DT_CALCRECT), 2 * Metrics(dc).tmHeight);
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.right, 3 + Width(dc, "Long line")) << "the widest line";
    const TEXTMETRICA tm = Metrics(dc);
    RECT tabs{0, 0, 0, 0};
    DrawTextA(dc, "a\tb", -1, &tabs, DT_CALCRECT | DT_EXPANDTABS);
    // The tab moves to the next stop measured from the start of the line, so the width of "a"
    // drops out of the total.
    EXPECT_EQ(tabs.right, 8 * tm.tmAveCharWidth + Width(dc, "b")) << "tab stops every 8 characters";
    RECT cut{0, 0, 30, 0};
    DrawTextA(dc, "A long line of text", -1, &cut, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_LE(cut.right, 30);
    EXPECT_EQ(DrawTextA(dc, "", -1, &cut, DT_CALCRECT), 0);
}

TEST_F(TextTest, DrawTextPrefixes) {
    HDC dc = Mem();
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    // Measuring starts from an empty rectangle at 0, so its right edge afterwards is the text
    // width.
    auto width = [&](const char* text, UINT format) {
        RECT r{0, 0, 0, 0};
        DrawTextA(dc, text, -1, &r, format | DT_CALCRECT | DT_SINGLELINE);
        return static_cast<int>(r.right);
    };
    EXPECT_EQ(width("&File", 0), Width(dc, "File")) << "the prefix takes no room";
    EXPECT_EQ(width("&File", DT_NOPREFIX), Width(dc, "&File"));
    EXPECT_EQ(width("A&&B", 0), Width(dc, "A&B")) << "&& is one &";

    HDC plain = Mem(20, 20), marked = Mem(20, 20);
    for (HDC d : {plain, marked})
        SelectObject(d, GetStockObject(DEFAULT_GUI_FONT));
    RECT r{0, 0, 20, 20};
    DrawTextA(plain, "F", -1, &r, DT_SINGLELINE);
    DrawTextA(marked, "&F", -1, &r, DT_SINGLELINE);
    const auto a = Picture(plain, 20, 20), b = Picture(marked, 20, 20);
    const int ascent = Metrics(plain).tmAscent;
    // The row stays -1 when the pictures are equal, which also fails the baseline check below.
    int differing = 0, row = -1;
    for (int y = 0; y < 20; ++y)
        if (a[y] != b[y]) {
            ++differing;
            row = y;
        }
    EXPECT_EQ(differing, 1) << "one underline row";
    EXPECT_GE(row, ascent) << "below the baseline";
    // The underline covers the character's advance, not just its ink.
    EXPECT_EQ(Count(marked, {0, row, 20, row + 1}, kBlack), Width(plain, "F"))
        << "as wide as the character";
}

TEST_F(TextTest, DrawTextClipsToItsRectangleUnlessNoClip) {
    HDC dc = Mem(60, 20), free = Mem(60, 20);
    for (HDC d : {dc, free})
        SelectObject(d, GetStockObject(DEFAULT_GUI_FONT));
    RECT r{0, 0, 10, 20};
    DrawTextA(dc, "WWWWW", -1, &r, DT_SINGLELINE);
    DrawTextA(free, "WWWWW", -1, &r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_LE(InkBox(dc, 60, 20, kBlack).right, 10);
    EXPECT_GT(InkBox(free, 60, 20, kBlack).right, 10);
}

TEST_F(TextTest, TextOnTheScreenCountsAsAChange) {
    SetDisplay(40, 20, 24);
    HDC dc = Screen();
    // The counter is read before drawing and must only grow; the test does not fix by how much.
    const std::uint64_t before = sim::screen::Generation();
    ASSERT_TRUE(TextOutA(dc, 0, 0, "x", 1));
    EXPECT_GT(sim::screen::Generation(), before);
}

struct TextErrorRow {
    const char* name;
    // Each call is reduced to true for success, so functions returning BOOL, int or a handle fit
    // one table. The lambdas must capture nothing to convert to this pointer type.
    bool (*call)(HDC);
    DWORD error;
};

TEST_F(TextTest, Errors) {
    HDC good = Mem();
    HDC bad = reinterpret_cast<HDC>(0x1234);
    const TextErrorRow rows[] = {
        {"TextOut bad DC",
         [](HDC) { return TextOutA(reinterpret_cast<HDC>(0x1234), 0, 0, "a", 1) != 0; },
         ERROR_INVALID_HANDLE},
        {"TextOut negative count", [](HDC d) { return TextOutA(d, 0, 0, "a", -1) != 0; },
         ERROR_INVALID_PARAMETER},
        {"ExtTextOut null string",
         [](HDC d) { return ExtTextOutA(d, 0, 0, 0, nullptr, nullptr, 2, nullptr) != 0; },
         ERROR_INVALID_PARAMETER},
        {"DrawText null rectangle", [](HDC d) { return DrawTextA(d, "a", 1, nullptr, 0) != 0; },
         ERROR_INVALID_PARAMETER},
        {"GetTextMetrics null", [](HDC d) { return GetTextMetricsA(d, nullptr) != 0; },
         ERROR_INVALID_PARAMETER},
        {"SetBkMode bad mode", [](HDC d) { return SetBkMode(d, 7) != 0; }, ERROR_INVALID_PARAMETER},
        {"CreateFontIndirect null", [](HDC) { return CreateFontIndirectA(nullptr) != nullptr; },
         ERROR_INVALID_PARAMETER},
    };
    for (const TextErrorRow& row : rows) {
        SetLastError(kPoison);
        EXPECT_FALSE(row.call(good)) << row.name;
        EXPECT_EQ(GetLastError(), row.error) << row.name;
    }
    // These setters report failure through special values instead of zero, so they are checked
    // outside the table.
    EXPECT_EQ(SetTextColor(bad, kRed), CLR_INVALID);
    EXPECT_EQ(SetTextAlign(bad, TA_LEFT), GDI_ERROR);

    SelectObject(good, GetStockObject(DEFAULT_GUI_FONT));
    char buf[8];
    // The buffer is filled first so that a write beyond the stated size would show. With a size of
    // 5, four characters and the zero fill indexes 0 to 4, and index 5 must keep its 'x'.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(GetTextFaceA(good, 0, nullptr), 14) << "\"MS Sans Serif\" and its zero";
    EXPECT_EQ(GetTextFaceA(good, 5, buf), 5);
    EXPECT_STREQ(buf, "MS S") << "cut, terminated";
    EXPECT_EQ(buf[5], 'x') << "nothing written past the buffer";
}

} // namespace
} // namespace sim::gdi::testing
