// CFontEx::CreatePointFontEx: sizes in points for the screen or a given context, and
// every attribute handed on to the font.
#include "ui/fontex.h"

#include "sim/testing/machine_fixture.h"

#include <gtest/gtest.h>

namespace {

class FontExTest : public sim::testing::MachineTest {
protected:
    // MFC keeps temporary wrapper objects for handles it did not create and normally drops them in
    // its idle loop. No such loop runs here, so they are removed after each test.
    void TearDown() override {
        CGdiObject::DeleteTempMap();
        CDC::DeleteTempMap();
    }
    static LOGFONT LogFontOf(const CFont& font) {
        LOGFONT lf = {};
        // The return value is the number of bytes stored, so a full structure is expected.
        EXPECT_EQ(font.GetLogFont(&lf), static_cast<int>(sizeof(lf)));
        return lf;
    }
};

TEST_F(FontExTest, AttributesReachTheFont) {
    CClientDC dcScreen(NULL);
    // Heights are scaled by the vertical resolution and widths by the horizontal one; the two may
    // differ.
    const int nLogPixelsY = dcScreen.GetDeviceCaps(LOGPIXELSY);
    const int nLogPixelsX = dcScreen.GetDeviceCaps(LOGPIXELSX);
    struct Case {
        const char* name;
        int nPoints;
        BOOL bBold;
        BOOL bItalic;
        int nWidthPoints;
        BOOL bUnderline;
        BOOL bStrikeOut;
        BYTE nCharSet;
        BYTE nPitchAndFamily;
    } cases[] = {
        {"8-point details font", 8, FALSE, FALSE, 0, FALSE, FALSE, ANSI_CHARSET, DEFAULT_PITCH},
        {"bold italic title", 24, TRUE, TRUE, 0, FALSE, FALSE, ANSI_CHARSET,
         VARIABLE_PITCH | FF_SWISS},
        {"width given", 10, FALSE, FALSE, 5, TRUE, TRUE, DEFAULT_CHARSET, FIXED_PITCH | FF_MODERN},
    };
    for (const Case& c : cases) {
        CFontEx font;
        ASSERT_TRUE(font.CreatePointFontEx(NULL, "Arial", c.nPoints, c.bBold, c.bItalic,
                                           c.nWidthPoints, 0, 0, c.bUnderline, c.bStrikeOut,
                                           c.nCharSet, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                           DEFAULT_QUALITY, c.nPitchAndFamily))
            << c.name;
        const LOGFONT lf = LogFontOf(font);
        // At 96 dots per inch 24 points give 24 * 96 / 72 = 32, so the height is -32.
        EXPECT_EQ(lf.lfHeight, -MulDiv(c.nPoints, nLogPixelsY, 72)) << c.name;
        // The width is negated like the height: 5 points at 96 dots per inch are 6.67, rounded to
        // 7, so -7. A width of 0 stays 0 and leaves the choice to the font mapper.
        EXPECT_EQ(lf.lfWidth, -MulDiv(c.nWidthPoints, nLogPixelsX, 72)) << c.name;
        // A font that is not bold gets 0, which is FW_DONTCARE, and not FW_NORMAL.
        EXPECT_EQ(lf.lfWeight, c.bBold ? FW_BOLD : 0) << c.name;
        // Both sides are reduced to true or false, because any value other than 0 counts as set.
        EXPECT_EQ(lf.lfItalic != 0, c.bItalic != FALSE) << c.name;
        EXPECT_EQ(lf.lfUnderline != 0, c.bUnderline != FALSE) << c.name;
        EXPECT_EQ(lf.lfStrikeOut != 0, c.bStrikeOut != FALSE) << c.name;
        EXPECT_EQ(lf.lfCharSet, c.nCharSet) << c.name;
        EXPECT_EQ(lf.lfPitchAndFamily, c.nPitchAndFamily) << c.name;
        EXPECT_STREQ(lf.lfFaceName, "Arial") << c.name;
    }
}

TEST_F(FontExTest, EscapementAndOrientationAreHandedOn) {
    CFontEx font;
    // The angles are in tenths of a degree, 90 and 45 degrees. They differ so that swapping the
    // two would be noticed.
    ASSERT_TRUE(font.CreatePointFontEx(NULL, "Arial", 12, FALSE, FALSE, 0, 900, 450, FALSE, FALSE,
                                       ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                                       PROOF_QUALITY, DEFAULT_PITCH));
    const LOGFONT lf = LogFontOf(font);
    EXPECT_EQ(lf.lfEscapement, 900);
    EXPECT_EQ(lf.lfOrientation, 450);
    EXPECT_EQ(lf.lfOutPrecision, OUT_TT_PRECIS);
    EXPECT_EQ(lf.lfQuality, PROOF_QUALITY);
}

TEST_F(FontExTest, GivenContextDecidesTheSize) {
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(NULL));
    CFontEx font;
    ASSERT_TRUE(font.CreatePointFontEx(&dc, "Arial", 36, FALSE, FALSE, 0, 0, 0, FALSE, FALSE,
                                       ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                       DEFAULT_QUALITY, DEFAULT_PITCH));
    // 36 points are half an inch, so the height is half the context's resolution: -48 at 96 dots
    // per inch.
    EXPECT_EQ(LogFontOf(font).lfHeight, -MulDiv(36, dc.GetDeviceCaps(LOGPIXELSY), 72));
}

} // namespace
