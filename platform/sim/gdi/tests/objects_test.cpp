// Objects and contexts: stock objects, selection, deletion, descriptions, device
// capabilities, palettes and colour mapping, the screen, and the errors bad handles give.
#include "sim/gdi/tests/gdi_fixture.h"

#include <cstring>

namespace sim::gdi::testing {
namespace {

// Drives the simulated GDI through its Win32 calls and checks what comes back: handles,
// descriptions, colours and last-error codes. Tests that depend on colour depth call SetDisplay
// first and Screen second, because SetDisplay attaches the machine again and empties the fixture's
// list of contexts. The palette tests run CreatePalette, SelectPalette and RealizePalette in that
// order, then read the mapping back through GetNearestColor or GetPixel. Contexts from Mem and
// Screen are left to the fixture's destructor, while contexts created directly need their own
// DeleteDC. Wide checks are tables of rows, with the row's name or value in the failure message.
class ObjectsTest : public GdiTest {};

TEST_F(ObjectsTest, StockObjectsAreFixedAndUndeletable) {
    const int stock[] = {WHITE_BRUSH,      LTGRAY_BRUSH,  GRAY_BRUSH,     DKGRAY_BRUSH, BLACK_BRUSH,
                         NULL_BRUSH,       WHITE_PEN,     BLACK_PEN,      NULL_PEN,     SYSTEM_FONT,
                         DEFAULT_GUI_FONT, ANSI_VAR_FONT, DEFAULT_PALETTE};
    // Asking twice must give the same handle. The type check after DeleteObject is what shows that
    // the reported success did not destroy the object.
    for (int i : stock) {
        HGDIOBJ h = GetStockObject(i);
        ASSERT_NE(h, nullptr) << i;
        EXPECT_EQ(GetStockObject(i), h) << i;
        EXPECT_TRUE(DeleteObject(h)) << i << ": succeeds, as on NT";
        EXPECT_NE(GetObjectType(h), 0u) << i << ": and the object is still there";
    }
    // 9 is a gap in the Win32 stock numbering, between NULL_PEN (8) and OEM_FIXED_FONT (10), and
    // 99 is past its end. Both must give null.
    EXPECT_EQ(GetStockObject(9), nullptr);
    EXPECT_EQ(GetStockObject(99), nullptr);
    // System colour brushes follow the stock rule: deleting one reports success, and the next
    // request still yields a live brush.
    EXPECT_TRUE(DeleteObject(SysColorBrush(COLOR_BTNFACE)));
    EXPECT_EQ(GetObjectType(SysColorBrush(COLOR_BTNFACE)), static_cast<DWORD>(OBJ_BRUSH));
    // An index without a colour gives a null brush but a colour of 0. That 0 equals black, the
    // answer for COLOR_3DDKSHADOW, so the colour alone cannot tell a bad index from a black one.
    EXPECT_EQ(SysColorBrush(COLOR_INFOBK + 1), nullptr);
    EXPECT_EQ(SysColor(COLOR_3DDKSHADOW), kBlack);
    EXPECT_EQ(SysColor(COLOR_INFOBK), RGB(255, 255, 225));
    EXPECT_EQ(SysColor(99), 0u);
}

struct DescRow {
    const char* name;
    // A plain function pointer, so the row's lambda may not capture anything. It is called once,
    // inside the loop, and the loop deletes what it returns.
    HGDIOBJ (*make)();
    DWORD type;
    int size;
};

// Takes one object of each kind through its whole life: create, ask for the size, read it in full,
// read it cut short, delete, and find the handle dead.
TEST_F(ObjectsTest, DescriptionsAndTypes) {
    const DescRow rows[] = {
        {"pen", [] { return static_cast<HGDIOBJ>(CreatePen(PS_DOT, 1, kRed)); }, OBJ_PEN,
         sizeof(LOGPEN)},
        {"brush", [] { return static_cast<HGDIOBJ>(CreateSolidBrush(kRed)); }, OBJ_BRUSH,
         sizeof(LOGBRUSH)},
        {"font",
         [] {
             return static_cast<HGDIOBJ>(
                 CreateFontA(-11, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
         },
         OBJ_FONT, sizeof(LOGFONTA)},
        {"bitmap", [] { return static_cast<HGDIOBJ>(CreateBitmap(9, 2, 1, 1, nullptr)); },
         OBJ_BITMAP, sizeof(BITMAP)},
        {"palette",
         [] {
             // LOGPALETTE already contains room for one entry, so a single colour needs no extra
             // storage, unlike the four entries ThreeColours lays out.
             LOGPALETTE lp{0x300, 1, {{1, 2, 3, 0}}};
             return static_cast<HGDIOBJ>(CreatePalette(&lp));
         },
         OBJ_PAL, sizeof(WORD)},
    };
    for (const DescRow& row : rows) {
        HGDIOBJ h = row.make();
        ASSERT_NE(h, nullptr) << row.name;
        EXPECT_EQ(GetObjectType(h), row.type) << row.name;
        // With a null buffer GetObjectA returns the size the description needs. A palette answers
        // with the size of a WORD, since its description is just the entry count.
        EXPECT_EQ(GetObjectA(h, 0, nullptr), row.size) << row.name;
        // Must stay larger than the largest description, because buf[row.size] is read below.
        // LOGFONTA, at 60 bytes, is the largest here.
        unsigned char buf[128];
        std::memset(buf, 0xCC, sizeof buf);
        EXPECT_EQ(GetObjectA(h, sizeof buf, buf), row.size) << row.name;
        EXPECT_EQ(buf[row.size], 0xCC) << row.name << ": nothing past the description";
        // Filled again because the full read has overwritten the start. Without this, buf[2] would
        // hold description data and could not show where the short read stopped.
        std::memset(buf, 0xCC, sizeof buf);
        EXPECT_EQ(GetObjectA(h, 2, buf), 2) << row.name << ": a short buffer gets what fits";
        EXPECT_EQ(buf[2], 0xCC) << row.name;
        EXPECT_TRUE(DeleteObject(h)) << row.name;
        // The poison value makes sure that the error read below was set by this GetObjectType call
        // and not left over from an earlier one.
        SetLastError(kPoison);
        EXPECT_EQ(GetObjectType(h), 0u) << row.name << ": gone";
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << row.name;
    }
}

TEST_F(ObjectsTest, DescriptionContents) {
    HPEN pen = CreatePen(PS_DASH, 3, kRed);
    LOGPEN lp{};
    GetObjectA(pen, sizeof lp, &lp);
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(lp.lopnColor, kRed);
    // Zeroed so that the unset fields and the bytes after the face name's terminator have known
    // values: the memcmp below compares the whole structure, not just the name up to its
    // terminator.
    LOGFONTA in{};
    in.lfHeight = -13;
    in.lfWeight = FW_BOLD;
    in.lfItalic = 1;
    std::strcpy(in.lfFaceName, "Courier New");
    HFONT font = CreateFontIndirectA(&in);
    LOGFONTA out{};
    GetObjectA(font, sizeof out, &out);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0) << "the LOGFONT as given";
    // Nine one-bit pixels take 9 bits, which round up to one 16-bit word, hence the row width of 2
    // bytes expected below.
    HBITMAP bmp = CreateBitmap(9, 2, 1, 1, nullptr);
    BITMAP bm{};
    GetObjectA(bmp, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 9);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmWidthBytes, 2) << "rows padded to words";
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(bm.bmPlanes, 1);
    LOGPALETTE lpal{0x300, 1, {{1, 2, 3, 0}}};
    HPALETTE pal = CreatePalette(&lpal);
    WORD count = 0;
    GetObjectA(pal, sizeof count, &count);
    EXPECT_EQ(count, 1);
    LOGBRUSH lb{};
    GetObjectA(SysColorBrush(COLOR_HIGHLIGHT), sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, RGB(0, 0, 128));
    // The casts give the braced list one element type, which the range-for needs. The system
    // colour brush is left out because the test did not create it.
    for (HGDIOBJ h : {static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(font),
                      static_cast<HGDIOBJ>(bmp), static_cast<HGDIOBJ>(pal)})
        DeleteObject(h);
}

TEST_F(ObjectsTest, SelectObjectReturnsThePreviousOne) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
    // Kept so that it can be selected again later, which is how the test's own bitmap gets out of
    // the context before it is deleted.
    HGDIOBJ defaultBitmap = GetCurrentObject(dc, OBJ_BITMAP);
    BITMAP bm{};
    GetObjectA(defaultBitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1) << "a 1 x 1 monochrome bitmap";

    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    // Getting the pen back here also means it is no longer selected, so the DeleteObject at the
    // end of the test acts on an idle pen.
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_PEN)), pen);
    HBITMAP bmp = CreateBitmap(2, 2, 1, 32, nullptr);
    EXPECT_EQ(SelectObject(dc, bmp), defaultBitmap);
    EXPECT_FALSE(DeleteObject(bmp)) << "selected into a context";
    // A second memory context, valid in itself, so the refusal can only come from the bitmap being
    // held by the first one.
    HDC other = CreateCompatibleDC(dc);
    SetLastError(kPoison);
    EXPECT_EQ(SelectObject(other, bmp), nullptr) << "in one context at a time";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    HDC display = sim::gdi::CreateDisplayDC(nullptr, {0, 0}, {});
    EXPECT_EQ(GetObjectType(display), static_cast<DWORD>(OBJ_DC));
    EXPECT_EQ(SelectObject(display, CreateBitmap(1, 1, 1, 1, nullptr)), nullptr)
        << "bitmaps only go into memory contexts";
    // Puts the original bitmap back and so releases the test's own. The same DeleteObject call
    // that was refused above now succeeds.
    EXPECT_EQ(SelectObject(dc, defaultBitmap), bmp);
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_EQ(SelectObject(dc, GetStockObject(DEFAULT_PALETTE)), nullptr) << "SelectPalette's job";

    // A pen deleted while selected keeps drawing until it is replaced.
    HDC mem = Mem(3, 1);
    HPEN red = CreatePen(PS_SOLID, 1, kRed);
    SelectObject(mem, red);
    EXPECT_TRUE(DeleteObject(red));
    MoveToEx(mem, 0, 0, nullptr);
    // LineTo leaves out its end point: from 0 to 2 it paints pixels 0 and 1. The check therefore
    // reads pixel 1, not 2.
    LineTo(mem, 2, 0);
    EXPECT_EQ(GetPixel(mem, 1, 0), kRed);
    DeleteDC(dc);
    DeleteDC(other);
    DeleteDC(display);
    DeleteObject(pen);
}

TEST_F(ObjectsTest, ContextsAndTheirWindows) {
    // An arbitrary handle value. The test only needs WindowFromDC to hand back what was passed to
    // CreateDisplayDC.
    const HWND owner = reinterpret_cast<HWND>(0x1230);
    HDC display = sim::gdi::CreateDisplayDC(owner, {0, 0}, {});
    EXPECT_TRUE(sim::gdi::IsDisplayDC(display));
    EXPECT_EQ(WindowFromDC(display), owner);
    EXPECT_EQ(GetBkMode(display), OPAQUE);
    EXPECT_EQ(GetBkColor(display), kWhite);
    EXPECT_EQ(GetTextColor(display), kBlack);
    // Created from a display context that has an owner, yet it must take over neither the window
    // nor the display status.
    HDC mem = CreateCompatibleDC(display);
    EXPECT_FALSE(sim::gdi::IsDisplayDC(mem));
    EXPECT_EQ(WindowFromDC(mem), nullptr);
    // Refusing a memory context must also leave it alive, which the successful DeleteDC at the end
    // confirms.
    EXPECT_FALSE(sim::gdi::DeleteDisplayDC(mem));
    EXPECT_TRUE(sim::gdi::DeleteDisplayDC(display));
    SetLastError(kPoison);
    EXPECT_FALSE(DeleteDC(display)) << "already gone";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(DeleteDC(mem));
}

struct CapsRow {
    int index;
    // Expected values at 8 and at 24 bits per pixel. The palette rows differ most: 256 entries
    // with 20 reserved against none, and a colour count of 20 against -1.
    int at8, at24;
};

TEST_F(ObjectsTest, DeviceCapsAtBothDepths) {
    const CapsRow rows[] = {
        {HORZRES, 64, 64},
        {VERTRES, 48, 48},
        {BITSPIXEL, 8, 24},
        {PLANES, 1, 1},
        {NUMCOLORS, 20, -1},
        {SIZEPALETTE, 256, 0},
        {NUMRESERVED, 20, 0},
        {RASTERCAPS, RC_BITBLT | RC_DI_BITMAP | RC_STRETCHBLT | RC_PALETTE,
         RC_BITBLT | RC_DI_BITMAP | RC_STRETCHBLT},
        {LOGPIXELSX, 96, 96},
        {LOGPIXELSY, 96, 96},
    };
    for (int bpp : {8, 24}) {
        // Comes before Screen in each pass, so the context belongs to the new display. It also
        // drops the previous pass's context from the fixture's list.
        SetDisplay(64, 48, bpp);
        EXPECT_EQ(sim::screen::Width(), 64);
        EXPECT_EQ(sim::screen::BitsPerPixel(), bpp);
        HDC screen = Screen();
        HDC mem = CreateCompatibleDC(screen);
        for (const CapsRow& row : rows) {
            const int expected = bpp == 8 ? row.at8 : row.at24;
            EXPECT_EQ(GetDeviceCaps(screen, row.index), expected) << row.index << " at " << bpp;
            // A memory context reports the capabilities of the device it was made compatible with,
            // so the same table serves for both.
            EXPECT_EQ(GetDeviceCaps(mem, row.index), expected) << row.index << " memory at " << bpp;
        }
        // Only contexts from Mem and Screen are on the fixture's list, so this one is deleted by
        // hand in each pass.
        DeleteDC(mem);
    }
}

TEST_F(ObjectsTest, TheScreenFollowsTheAttachedMachine) {
    EXPECT_EQ(sim::screen::Width(), 640) << "the nt4 template";
    EXPECT_EQ(sim::screen::Height(), 480);
    EXPECT_EQ(sim::screen::BitsPerPixel(), 8);
    SetDisplay(5, 3, 24);
    // Capture returns the whole screen as one flat array, 5 x 3 = 15 values, which is the length
    // compared against below.
    sim::screen::Pixels p = sim::screen::Capture();
    EXPECT_EQ(p.width, 5);
    EXPECT_EQ(p.height, 3);
    EXPECT_EQ(p.rgb, std::vector<std::uint32_t>(15, 0)) << "black to begin with";
    HDC dc = Screen();
    const RECT r{0, 0, 5, 3};
    // Paints the screen white so that finding it black after ResetDisplay proves it was wiped and
    // not simply never drawn on.
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBRUSH kept = CreateSolidBrush(kRed);
    sim::gdi::ResetDisplay();
    EXPECT_EQ(sim::screen::Capture().rgb, std::vector<std::uint32_t>(15, 0));
    SetLastError(kPoison);
    EXPECT_EQ(GetObjectType(kept), 0u) << "objects forgotten";
    EXPECT_EQ(GetObjectType(dc), 0u) << "contexts forgotten";
    EXPECT_NE(GetObjectType(GetStockObject(WHITE_BRUSH)), 0u) << "stock objects remain";
}

// ---- Palettes and colours -------------------------------------------------------------------

TEST_F(ObjectsTest, PlainColoursMapToStaticColoursOnAPaletteScreen) {
    struct Row {
        COLORREF in, out8, out24;
    };
    // At 24 bits a colour comes back unchanged; at 8 bits it moves to the nearest static colour.
    // (255, 255, 225) becomes (255, 251, 240) and not white, because its channels differ by 4 + 15
    // = 19 in all, against 30 for white.
    const Row rows[] = {
        {RGB(250, 5, 5), kRed, RGB(250, 5, 5)},
        {RGB(100, 100, 100), kGray, RGB(100, 100, 100)},
        {RGB(190, 190, 190), kLtGray, RGB(190, 190, 190)},
        {RGB(255, 255, 225), RGB(255, 251, 240), RGB(255, 255, 225)},
    };
    for (int bpp : {8, 24}) {
        SetDisplay(4, 4, bpp);
        HDC dc = Screen();
        for (const Row& row : rows) {
            const COLORREF expected = bpp == 8 ? row.out8 : row.out24;
            EXPECT_EQ(GetNearestColor(dc, row.in), expected) << bpp;
            // The same colour goes through a query, a brush fill and SetPixel, which must all
            // agree on the mapping. SetPixel is judged by its return value, the colour actually
            // stored.
            HBRUSH b = CreateSolidBrush(row.in);
            const RECT r{0, 0, 1, 1};
            FillRect(dc, &r, b);
            EXPECT_EQ(GetPixel(dc, 0, 0), expected) << bpp << ": brush";
            EXPECT_EQ(SetPixel(dc, 1, 1, row.in), expected) << bpp << ": pixel";
            DeleteObject(b);
        }
    }
}

// Builds a four-entry palette, three of whose colours are not static. The result points into
// storage, so the caller must keep that vector alive and unresized while using it. Callers may
// change entries before passing it to CreatePalette.
LOGPALETTE* ThreeColours(std::vector<unsigned char>& storage) {
    // LOGPALETTE includes the first entry, so three more make the four announced in palNumEntries.
    storage.assign(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY), 0);
    auto* lp = reinterpret_cast<LOGPALETTE*>(storage.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 4;
    lp->palPalEntry[0] = {10, 20, 30, 0};
    lp->palPalEntry[1] = {200, 100, 50, 0};
    lp->palPalEntry[2] = {0, 0, 0, 0}; // a static colour: collapses onto entry 0
    lp->palPalEntry[3] = {90, 180, 90, 0};
    return lp;
}

// Follows one palette through being unselected, selected, realized and finally displaced, asking
// for the same colour at each stage to see which step changes the answer.
TEST_F(ObjectsTest, RealizedPalettesOnAPaletteScreen) {
    SetDisplay(4, 4, 8);
    std::vector<unsigned char> storage;
    HPALETTE pal = CreatePalette(ThreeColours(storage));
    ASSERT_NE(pal, nullptr);
    HDC dc = Screen();
    EXPECT_EQ(GetNearestColor(dc, PALETTERGB(12, 22, 28)), RGB(0, 0, 0))
        << "not selected: the static colours";
    EXPECT_EQ(SelectPalette(dc, pal, FALSE), GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(GetNearestColor(dc, PALETTERGB(12, 22, 28)), RGB(0, 0, 0)) << "not realized yet";
    EXPECT_EQ(RealizePalette(dc), 3u) << "three new entries in the system palette";
    EXPECT_EQ(RealizePalette(dc), 0u) << "nothing changes the second time";
    // The kind of COLORREF decides the lookup. PALETTERGB searches the selected palette, where
    // (10, 20, 30) is 2 away in each channel; PALETTEINDEX names an entry directly; a plain RGB
    // stays with the static colours even now.
    EXPECT_EQ(GetNearestColor(dc, PALETTERGB(12, 22, 28)), RGB(10, 20, 30));
    EXPECT_EQ(GetNearestColor(dc, RGB(12, 22, 28)), RGB(0, 0, 0)) << "plain RGB: static colours";
    EXPECT_EQ(GetNearestColor(dc, PALETTEINDEX(1)), RGB(200, 100, 50));
    EXPECT_EQ(SetPixel(dc, 0, 0, PALETTERGB(88, 178, 92)), RGB(90, 180, 90));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(90, 180, 90));

    PALETTEENTRY sys[256];
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 0, nullptr), 256u);
    ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, sys), 256u);
    EXPECT_EQ(sys[0].peRed, 0);
    EXPECT_EQ(sys[7].peRed, 192) << "static light gray";
    EXPECT_EQ(sys[255].peBlue, 255) << "static white";
    EXPECT_EQ(sys[10].peRed, 10) << "the first free entry";
    // The low static colours fill slots 0 to 9, so new colours start at 10. Palette entries 0, 1
    // and 3 land in slots 10, 11 and 12, because the black entry 2 uses the static black and takes
    // no slot.
    EXPECT_EQ(sys[11].peRed, 200);
    EXPECT_EQ(sys[12].peGreen, 180);
    // A range running past the end is cut short: from 250 only 256 - 250 = 6 entries remain.
    EXPECT_EQ(GetSystemPaletteEntries(dc, 250, 10, sys), 6u);

    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 4u);
    PALETTEENTRY e[4];
    // Ten entries are requested but only 1, 2 and 3 exist from that start, so three are written
    // and e[0] holds palette entry 1.
    EXPECT_EQ(GetPaletteEntries(pal, 1, 10, e), 3u);
    EXPECT_EQ(e[0].peRed, 200);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(195, 105, 55)), 1u);

    // Another palette realized in the foreground takes the free entries over.
    std::vector<unsigned char> other;
    LOGPALETTE* lp2 = ThreeColours(other);
    lp2->palPalEntry[0] = {50, 50, 250, 0};
    HPALETTE pal2 = CreatePalette(lp2);
    HDC dc2 = Screen();
    SelectPalette(dc2, pal2, FALSE);
    // Slots 11 and 12 already hold the right colours, so only slot 10 changes, from (10, 20, 30)
    // to (50, 50, 250). That is the colour the first palette then misses.
    EXPECT_EQ(RealizePalette(dc2), 1u) << "only the first entry differs";
    EXPECT_EQ(GetNearestColor(dc, PALETTERGB(12, 22, 28)), RGB(0, 0, 0))
        << "the first palette has to be realized again";
    // Both contexts go back to the default palette first, so neither palette is still selected
    // when it is deleted.
    for (HDC d : {dc, dc2})
        SelectPalette(d, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(pal);
    DeleteObject(pal2);
}

TEST_F(ObjectsTest, PicturesMatchTheRealizedPalette) {
    SetDisplay(4, 4, 8);
    sim::gdi::Image image;
    image.width = 2;
    image.height = 1;
    // One 0xAARRGGBB value per pixel, both fully opaque: 0A, 14, 1E are 10, 20, 30 and C8, 64, 32
    // are 200, 100, 50. They equal entries 0 and 1 of ThreeColours, so an exact match is possible
    // once that palette is realized.
    image.argb = {0xFF0A141E, 0xFFC86432}; // (10,20,30) and (200,100,50)
    HBITMAP picture = sim::gdi::CreateBitmapFromImage(image);
    HDC src = CreateCompatibleDC(nullptr);
    SelectObject(src, picture);
    HDC dc = Screen();
    ASSERT_TRUE(BitBlt(dc, 0, 0, 2, 1, src, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 0, 0), kBlack) << "no palette: the nearest static colour";
    std::vector<unsigned char> storage;
    HPALETTE pal = CreatePalette(ThreeColours(storage));
    SelectPalette(dc, pal, FALSE);
    RealizePalette(dc);
    // The same copy from the same bitmap as before; only the palette has changed. Exact colours
    // now show that the bitmap kept its full colours and that matching happens at copy time.
    ASSERT_TRUE(BitBlt(dc, 0, 0, 2, 1, src, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(200, 100, 50));
    // Draws straight from the image with no bitmap in between, into the untouched columns 2 and 3,
    // so the result cannot be left over from the blit.
    ASSERT_TRUE(sim::gdi::DrawImage(dc, 2, 0, 2, 1, image));
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(10, 20, 30));
    SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    // The context goes before the picture, since a bitmap still selected into a context cannot be
    // deleted.
    DeleteDC(src);
    DeleteObject(picture);
    DeleteObject(pal);
}

// At 24 bits there is no system palette to fill, so realizing changes nothing and RGB and
// PALETTERGB pass through exactly. The selected palette still matters for PALETTEINDEX, which has
// to look its colour up there.
TEST_F(ObjectsTest, TrueColourHasNoPalette) {
    SetDisplay(4, 4, 24);
    std::vector<unsigned char> storage;
    HPALETTE pal = CreatePalette(ThreeColours(storage));
    HDC dc = Screen();
    SelectPalette(dc, pal, FALSE);
    EXPECT_EQ(RealizePalette(dc), 0u);
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 0, nullptr), 0u);
    EXPECT_EQ(GetNearestColor(dc, RGB(12, 22, 28)), RGB(12, 22, 28));
    EXPECT_EQ(GetNearestColor(dc, PALETTERGB(12, 22, 28)), RGB(12, 22, 28));
    EXPECT_EQ(GetNearestColor(dc, PALETTEINDEX(1)), RGB(200, 100, 50));
    SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(pal);
}

TEST_F(ObjectsTest, BackgroundRealizationKeepsTheForegroundEntries) {
    SetDisplay(4, 4, 8);
    std::vector<unsigned char> a, b;
    HPALETTE fg = CreatePalette(ThreeColours(a));
    LOGPALETTE* lp = ThreeColours(b);
    lp->palPalEntry[0] = {1, 250, 250, 0};
    HPALETTE bg = CreatePalette(lp);
    HDC d1 = Screen(), d2 = Screen();
    SelectPalette(d1, fg, FALSE);
    RealizePalette(d1);
    // TRUE asks for background use, and the order matters: the foreground palette already holds
    // its slots. The background palette shares (200, 100, 50), (90, 180, 90) and black, so only
    // (1, 250, 250) needs a new slot, and nothing is displaced.
    SelectPalette(d2, bg, TRUE);
    EXPECT_EQ(RealizePalette(d2), 1u) << "one colour was not there yet";
    EXPECT_EQ(GetNearestColor(d1, PALETTERGB(10, 20, 30)), RGB(10, 20, 30)) << "still realized";
    EXPECT_EQ(GetNearestColor(d2, PALETTERGB(1, 250, 250)), RGB(1, 250, 250));
    EXPECT_EQ(GetNearestColor(d2, PALETTERGB(200, 100, 50)), RGB(200, 100, 50))
        << "shares the foreground palette's entry";
    for (HDC d : {d1, d2})
        SelectPalette(d, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(fg);
    DeleteObject(bg);
}

// ---- Errors ---------------------------------------------------------------------------------

struct ErrorRow {
    const char* name;
    // Makes the faulty call and returns true when that call reports failure. It must leave the
    // call's last error in place, because the loop reads it afterwards.
    bool (*fails)();
    DWORD error;
};

TEST_F(ObjectsTest, BadHandlesAndArguments) {
    // Static because the table's lambdas become plain function pointers and cannot capture; they
    // can still name variables with static storage.
    static const HDC badDc = reinterpret_cast<HDC>(0x4321);
    static const HGDIOBJ badObj = reinterpret_cast<HGDIOBJ>(0x5678);
    const ErrorRow rows[] = {
        {"FillRect bad DC",
         [] {
             RECT r{0, 0, 1, 1};
             return FillRect(badDc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))) == 0;
         },
         ERROR_INVALID_HANDLE},
        {"FillRect bad brush",
         [] {
             RECT r{0, 0, 1, 1};
             HDC dc = CreateCompatibleDC(nullptr);
             const bool failed = FillRect(dc, &r, static_cast<HBRUSH>(badObj)) == 0;
             // Saves the error before cleaning up and restores it afterwards, so that DeleteDC
             // cannot change what the loop checks. The other rows that create a context do the
             // same.
             const DWORD e = GetLastError();
             DeleteDC(dc);
             SetLastError(e);
             return failed;
         },
         ERROR_INVALID_HANDLE},
        {"LineTo bad DC", [] { return !LineTo(badDc, 1, 1); }, ERROR_INVALID_HANDLE},
        {"SelectObject bad DC",
         [] { return SelectObject(badDc, GetStockObject(BLACK_PEN)) == nullptr; },
         ERROR_INVALID_HANDLE},
        {"SelectObject bad object",
         [] {
             HDC dc = CreateCompatibleDC(nullptr);
             const bool failed = SelectObject(dc, badObj) == nullptr;
             const DWORD e = GetLastError();
             DeleteDC(dc);
             SetLastError(e);
             return failed;
         },
         ERROR_INVALID_HANDLE},
        {"DeleteObject bad", [] { return !DeleteObject(badObj); }, ERROR_INVALID_HANDLE},
        {"DeleteObject NULL", [] { return !DeleteObject(nullptr); }, ERROR_INVALID_PARAMETER},
        {"DeleteDC bad", [] { return !DeleteDC(badDc); }, ERROR_INVALID_HANDLE},
        {"GetObject bad", [] { return GetObjectA(badObj, 0, nullptr) == 0; }, ERROR_INVALID_HANDLE},
        {"GetDeviceCaps bad", [] { return GetDeviceCaps(badDc, HORZRES) == 0; },
         ERROR_INVALID_HANDLE},
        {"CreateCompatibleDC bad", [] { return CreateCompatibleDC(badDc) == nullptr; },
         ERROR_INVALID_HANDLE},
        {"CreatePen bad style", [] { return CreatePen(42, 1, 0) == nullptr; },
         ERROR_INVALID_PARAMETER},
        {"CreateBitmap bad depth", [] { return CreateBitmap(2, 2, 1, 3, nullptr) == nullptr; },
         ERROR_INVALID_PARAMETER},
        {"CreateBitmap too large", [] { return CreateBitmap(40000, 2, 1, 1, nullptr) == nullptr; },
         ERROR_INVALID_PARAMETER},
        {"CreatePalette bad version",
         [] {
             // The entry count and colour are in order, so the version is the only ground for
             // refusal; the palettes made with 0x300 elsewhere are accepted.
             LOGPALETTE lp{0x200, 1, {{0, 0, 0, 0}}};
             return CreatePalette(&lp) == nullptr;
         },
         ERROR_INVALID_PARAMETER},
        {"SelectPalette bad palette",
         [] {
             HDC dc = CreateCompatibleDC(nullptr);
             const bool failed = SelectPalette(dc, static_cast<HPALETTE>(badObj), FALSE) == nullptr;
             const DWORD e = GetLastError();
             DeleteDC(dc);
             SetLastError(e);
             return failed;
         },
         ERROR_INVALID_HANDLE},
        {"GetNearestPaletteIndex bad",
         [] { return GetNearestPaletteIndex(static_cast<HPALETTE>(badObj), 0) == CLR_INVALID; },
         ERROR_INVALID_HANDLE},
        {"BitBlt bad source",
         [] {
             // The destination is a valid context, so the invalid-handle error has to come from
             // the source.
             HDC dc = CreateCompatibleDC(nullptr);
             const bool failed = !BitBlt(dc, 0, 0, 1, 1, badDc, 0, 0, SRCCOPY);
             const DWORD e = GetLastError();
             DeleteDC(dc);
             SetLastError(e);
             return failed;
         },
         ERROR_INVALID_HANDLE},
        {"GetClipBox NULL",
         [] {
             HDC dc = CreateCompatibleDC(nullptr);
             const bool failed = GetClipBox(dc, nullptr) == ERROR;
             const DWORD e = GetLastError();
             DeleteDC(dc);
             SetLastError(e);
             return failed;
         },
         ERROR_INVALID_PARAMETER},
        {"GetCurrentObject bad type",
         [] {
             HDC dc = CreateCompatibleDC(nullptr);
             const bool failed = GetCurrentObject(dc, 99) == nullptr;
             const DWORD e = GetLastError();
             DeleteDC(dc);
             SetLastError(e);
             return failed;
         },
         ERROR_INVALID_PARAMETER},
    };
    for (const ErrorRow& row : rows) {
        // Poisoned before each row, since several neighbouring rows expect the same code and a
        // stale one would otherwise pass.
        SetLastError(kPoison);
        EXPECT_TRUE(row.fails()) << row.name;
        EXPECT_EQ(GetLastError(), row.error) << row.name;
    }
    // Kept out of the table because only the return values are checked here, not the last error.
    EXPECT_EQ(GetPixel(badDc, 0, 0), CLR_INVALID);
    EXPECT_EQ(WindowFromDC(badDc), nullptr);
}

} // namespace
} // namespace sim::gdi::testing
