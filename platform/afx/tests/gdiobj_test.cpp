// The GDI object wrappers and CDC on memory device contexts of a fresh machine.
#include "afx/afxwin.h"

#include "afx/tests/assert_counter.h"
#include "sim/testing/machine_fixture.h"
#include "sim/user.h"

#include <gtest/gtest.h>

namespace {

class GdiObjTest : public sim::testing::MachineTest {
protected:
    void SetUp() override { sim::user::ResetWindowSystem(); }
    void TearDown() override {
        CGdiObject::DeleteTempMap();
        CDC::DeleteTempMap();
        CWnd::DeleteTempMap();
        sim::user::ResetWindowSystem();
    }
};

// A memory context with a 4 x 4 bitmap of the screen's kind selected into it.
class MemoryDC : public CDC {
public:
    MemoryDC() {
        CClientDC dcScreen(NULL);
        EXPECT_TRUE(CreateCompatibleDC(&dcScreen));
        EXPECT_TRUE(m_bitmap.CreateCompatibleBitmap(&dcScreen, 4, 4));
        m_pOldBitmap = SelectObject(&m_bitmap);
    }
    ~MemoryDC() override { SelectObject(m_pOldBitmap); }

    CBitmap m_bitmap;
    CBitmap* m_pOldBitmap = NULL;
};

TEST_F(GdiObjTest, ObjectsDeleteTheirHandles) {
    HGDIOBJ hPen;
    HGDIOBJ hBrush;
    HGDIOBJ hFont;
    {
        CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
        CBrush brush(RGB(0, 255, 0));
        CFont font;
        ASSERT_TRUE(font.CreatePointFont(100, "Arial"));
        hPen = pen.GetSafeHandle();
        hBrush = brush.GetSafeHandle();
        hFont = font.GetSafeHandle();
        EXPECT_EQ(GetObjectType(hPen), static_cast<DWORD>(OBJ_PEN));
        EXPECT_EQ(GetObjectType(hBrush), static_cast<DWORD>(OBJ_BRUSH));
        EXPECT_EQ(GetObjectType(hFont), static_cast<DWORD>(OBJ_FONT));
    }
    EXPECT_EQ(GetObjectType(hPen), 0u);
    EXPECT_EQ(GetObjectType(hBrush), 0u);
    EXPECT_EQ(GetObjectType(hFont), 0u);

    // Detach gives the handle up: it outlives the object.
    HBRUSH hKept;
    {
        CBrush brush(RGB(1, 2, 3));
        hKept = static_cast<HBRUSH>(brush.Detach());
        EXPECT_EQ(brush.GetSafeHandle(), nullptr);
        EXPECT_FALSE(brush.DeleteObject());
    }
    EXPECT_EQ(GetObjectType(hKept), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_TRUE(::DeleteObject(hKept));

    // A memory context goes with its object.
    HDC hDC;
    {
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(NULL));
        hDC = dc.GetSafeHdc();
        EXPECT_EQ(CDC::FromHandle(hDC), &dc);
    }
    EXPECT_EQ(GetObjectType(hDC), 0u);
}

TEST_F(GdiObjTest, AnObjectHoldsOneHandle) {
    AssertCounter asserts;
    CBrush brush(RGB(1, 1, 1));
    const HGDIOBJ hFirst = brush.GetSafeHandle();
    EXPECT_FALSE(brush.CreateSolidBrush(RGB(2, 2, 2)));
    EXPECT_EQ(asserts.Take(), AssertCounter::Expected(1));
    EXPECT_EQ(brush.GetSafeHandle(), hFirst);
    LOGBRUSH lb = {};
    ASSERT_NE(brush.GetLogBrush(&lb), 0);
    EXPECT_EQ(lb.lbColor, RGB(1, 1, 1));
    EXPECT_FALSE(brush.Attach(NULL));
    EXPECT_EQ(asserts.Take(), AssertCounter::Expected(1));
}

TEST_F(GdiObjTest, FromHandleGivesTheAttachedObjectOrATemporaryOne) {
    CBrush brush(RGB(0, 0, 255));
    EXPECT_EQ(CBrush::FromHandle(brush), &brush);
    EXPECT_EQ(CGdiObject::FromHandle(brush.GetSafeHandle()), &brush);

    const HGDIOBJ hStock = GetStockObject(BLACK_PEN);
    CPen* pTemp = CPen::FromHandle(static_cast<HPEN>(hStock));
    ASSERT_NE(pTemp, nullptr);
    EXPECT_TRUE(pTemp->IsKindOf(RUNTIME_CLASS(CPen)));
    EXPECT_EQ(pTemp->GetSafeHandle(), hStock);
    EXPECT_EQ(CPen::FromHandle(static_cast<HPEN>(hStock)), pTemp); // one per handle
    // Deleting the temporary objects leaves their handles alone.
    CGdiObject::DeleteTempMap();
    EXPECT_EQ(GetObjectType(hStock), static_cast<DWORD>(OBJ_PEN));
    EXPECT_EQ(CGdiObject::FromHandle(NULL), nullptr);
}

TEST_F(GdiObjTest, SelectObjectReturnsThePreviousObject) {
    MemoryDC dc;
    CPen pen1(PS_SOLID, 1, RGB(255, 0, 0));
    CPen pen2(PS_SOLID, 1, RGB(0, 255, 0));
    CPen* pDefault = dc.SelectObject(&pen1);
    ASSERT_NE(pDefault, nullptr);
    EXPECT_EQ(pDefault->GetSafeHandle(), GetStockObject(BLACK_PEN));
    EXPECT_EQ(dc.SelectObject(&pen2), &pen1);
    EXPECT_EQ(dc.SelectObject(pDefault), &pen2);

    CBrush brush(RGB(0, 0, 255));
    CBrush* pOldBrush = dc.SelectObject(&brush);
    ASSERT_NE(pOldBrush, nullptr);
    EXPECT_EQ(pOldBrush->GetSafeHandle(), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(dc.SelectObject(pOldBrush), &brush);

    CFont font;
    ASSERT_TRUE(font.CreatePointFont(80, "MS Sans Serif"));
    CFont* pOldFont = dc.SelectObject(&font);
    ASSERT_NE(pOldFont, nullptr);
    EXPECT_EQ(dc.GetCurrentFont(), &font);
    EXPECT_EQ(dc.SelectObject(pOldFont), &font);

    // Through the base class and for stock objects, the previous object is of its kind.
    CGdiObject* pPrev = dc.SelectStockObject(NULL_PEN);
    ASSERT_NE(pPrev, nullptr);
    EXPECT_TRUE(pPrev->IsKindOf(RUNTIME_CLASS(CPen)));
    EXPECT_EQ(pPrev->GetSafeHandle(), GetStockObject(BLACK_PEN));
    EXPECT_EQ(dc.SelectObject(static_cast<CGdiObject*>(&pen1))->GetSafeHandle(),
              GetStockObject(NULL_PEN));
    dc.SelectStockObject(BLACK_PEN);
}

TEST_F(GdiObjTest, DrawingOnAMemoryContext) {
    MemoryDC dc;
    const COLORREF crBlue = RGB(0, 0, 255);
    const COLORREF crWhite = RGB(255, 255, 255);
    const COLORREF crBlack = RGB(0, 0, 0);
    const CRect rectAll(0, 0, 4, 4);

    CBrush brush(crBlue);
    dc.FillRect(&rectAll, &brush);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(dc.GetPixel(x, y), crBlue) << x << "," << y;

    dc.FillSolidRect(1, 1, 2, 2, crWhite);
    EXPECT_EQ(dc.GetPixel(1, 1), crWhite);
    EXPECT_EQ(dc.GetPixel(2, 2), crWhite);
    EXPECT_EQ(dc.GetPixel(3, 3), crBlue);
    EXPECT_EQ(dc.GetBkColor(), crWhite); // FillSolidRect leaves its colour set

    // Top and left in the first colour; bottom and right, with the top-right and
    // bottom-left corners, in the second; the inside untouched.
    dc.FillRect(&rectAll, &brush);
    dc.Draw3dRect(&rectAll, crWhite, crBlack);
    const char* rows[] = {"WWWK", "WBBK", "WBBK", "KKKK"};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            const char c = rows[y][x];
            const COLORREF expected = c == 'W' ? crWhite : c == 'K' ? crBlack : crBlue;
            EXPECT_EQ(dc.GetPixel(x, y), expected) << x << "," << y;
        }
}

TEST_F(GdiObjTest, PointFontHeightIsForTheScreen) {
    CClientDC dcScreen(NULL);
    const int nLogPixelsY = dcScreen.GetDeviceCaps(LOGPIXELSY);
    for (int nPointSize : {80, 100, 120, 240}) {
        CFont font;
        ASSERT_TRUE(font.CreatePointFont(nPointSize, "Arial")) << nPointSize;
        LOGFONT lf;
        ASSERT_EQ(font.GetLogFont(&lf), static_cast<int>(sizeof(lf)));
        EXPECT_EQ(lf.lfHeight, -MulDiv(nPointSize / 10, nLogPixelsY, 72)) << nPointSize;
        EXPECT_STREQ(lf.lfFaceName, "Arial");
        EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(lf.lfWeight, 0);
    }
}

TEST_F(GdiObjTest, WindowContextsAndFonts) {
    CWnd wnd;
    ASSERT_TRUE(
        wnd.CreateEx(0, "STATIC", "text", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, NULL, NULL));
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(80, "Arial"));
    EXPECT_EQ(wnd.GetFont(), nullptr); // the system font
    wnd.SetFont(&font);
    EXPECT_EQ(wnd.GetFont(), &font);

    CDC* pDC = wnd.GetDC();
    ASSERT_NE(pDC, nullptr);
    EXPECT_EQ(WindowFromDC(pDC->GetSafeHdc()), wnd.GetSafeHwnd());
    EXPECT_EQ(wnd.ReleaseDC(pDC), 1);
    {
        CClientDC dc(&wnd);
        EXPECT_EQ(WindowFromDC(dc.GetSafeHdc()), wnd.GetSafeHwnd());
        CWindowDC dcWindow(&wnd);
        EXPECT_EQ(WindowFromDC(dcWindow.GetSafeHdc()), wnd.GetSafeHwnd());
    }
    wnd.DestroyWindow();
}

TEST_F(GdiObjTest, BitmapAndPalette) {
    CClientDC dcScreen(NULL);
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dcScreen, 7, 5));
    BITMAP bm;
    ASSERT_NE(bitmap.GetBitmap(&bm), 0);
    EXPECT_EQ(bm.bmWidth, 7);
    EXPECT_EQ(bm.bmHeight, 5);

    struct {
        LOGPALETTE header;
        PALETTEENTRY more[2];
    } pal = {};
    pal.header.palVersion = 0x300;
    pal.header.palNumEntries = 3;
    PALETTEENTRY* pEntries = pal.header.palPalEntry;
    pEntries[0] = {10, 20, 30, 0};
    pEntries[1] = {40, 50, 60, 0};
    pEntries[2] = {70, 80, 90, 0};
    CPalette palette;
    EXPECT_EQ(palette.GetEntryCount(), 0);
    ASSERT_TRUE(palette.CreatePalette(&pal.header));
    EXPECT_EQ(palette.GetEntryCount(), 3);
    PALETTEENTRY out[3] = {};
    ASSERT_EQ(palette.GetPaletteEntries(1, 2, out), 2u);
    EXPECT_EQ(out[0].peRed, 40);
    EXPECT_EQ(out[1].peBlue, 90);

    // Selecting it into a context gives back the default palette, as an object.
    CPalette* pOld = dcScreen.SelectPalette(&palette, FALSE);
    ASSERT_NE(pOld, nullptr);
    EXPECT_EQ(pOld->GetSafeHandle(), GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(dcScreen.SelectPalette(pOld, FALSE), &palette);
}

} // namespace
