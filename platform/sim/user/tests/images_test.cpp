// Icons, cursors and bitmaps: the system's own, and the program's from its resources.
#include "sim/user/images.h"
#include "sim/user/tests/user_fixture.h"

#include "sim/kernel/tests/test_util.h"

#include <gtest/gtest.h>

namespace sim::user::testing {
namespace {

using sim::testing::kPoison;

class ImagesTest : public UserTest {};

std::vector<std::uint8_t> IconImageBytes(int size, int bits) {
    std::vector<std::uint8_t> b(40, 0);
    auto put = [&b](std::size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, 40);
    put(4, static_cast<DWORD>(size));
    put(8, static_cast<DWORD>(2 * size));
    b[12] = 1;
    b[14] = static_cast<std::uint8_t>(bits);
    b.resize(b.size() + static_cast<std::size_t>(size * size * bits / 8 + size * size / 8), 0x5A);
    return b;
}

// A group of a 16 x 16 and a 32 x 32 image, ids 2 and 3.
std::vector<std::uint8_t> GroupBytes() {
    std::vector<std::uint8_t> g = {0, 0, 1, 0, 2, 0};
    auto entry = [&g](int size, int bits, WORD id) {
        const std::uint8_t e[14] = {static_cast<std::uint8_t>(size),
                                    static_cast<std::uint8_t>(size),
                                    0,
                                    0,
                                    1,
                                    0,
                                    static_cast<std::uint8_t>(bits),
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    static_cast<std::uint8_t>(id),
                                    0};
        g.insert(g.end(), e, e + 14);
    };
    entry(16, 4, 2);
    entry(32, 8, 3);
    return g;
}

void RegisterImages(std::vector<Resource> extra = {}) {
    std::vector<Resource> rs = {
        {ResourceId::Number(14), ResourceId::Number(1), 0x0409, GroupBytes()},
        {ResourceId::Number(3), ResourceId::Number(2), 0x0409, IconImageBytes(16, 4)},
        {ResourceId::Number(3), ResourceId::Number(3), 0x0409, IconImageBytes(32, 8)},
    };
    for (Resource& r : extra)
        rs.push_back(std::move(r));
    RegisterResources(std::move(rs));
}

TEST_F(ImagesTest, SystemIconsAndCursorsAreShared) {
    struct Row {
        const char* name;
        LPCSTR id;
        bool cursor;
    } rows[] = {
        {"application", IDI_APPLICATION, false},
        {"question", IDI_QUESTION, false},
        {"exclamation", IDI_EXCLAMATION, false},
        {"asterisk", IDI_ASTERISK, false},
        {"hand", IDI_HAND, false},
        {"arrow", IDC_ARROW, true},
        {"hourglass", IDC_WAIT, true},
    };
    for (const Row& r : rows) {
        const HICON h = r.cursor ? LoadCursorA(nullptr, r.id) : LoadIconA(nullptr, r.id);
        ASSERT_NE(h, nullptr) << r.name;
        EXPECT_EQ(h, r.cursor ? LoadCursorA(nullptr, r.id) : LoadIconA(nullptr, r.id)) << r.name;
        const IconImage* image = LookupIcon(h);
        ASSERT_NE(image, nullptr) << r.name;
        EXPECT_EQ(image->systemId, static_cast<WORD>(reinterpret_cast<std::uintptr_t>(r.id)))
            << r.name;
        EXPECT_EQ(image->cursor, r.cursor) << r.name;
        EXPECT_TRUE(DestroyIcon(h)) << r.name;
        EXPECT_EQ(LookupIcon(h), image) << r.name << ": shared icons stay";
    }
    EXPECT_NE(LoadIconA(nullptr, IDI_HAND), LoadIconA(nullptr, IDI_QUESTION));
    SetLastError(kPoison);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(5)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(ImagesTest, ProgramIconTakesTheLargeImageOfItsGroup) {
    RegisterImages();
    const HICON h = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1));
    ASSERT_NE(h, nullptr);
    const IconImage* image = LookupIcon(h);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 32);
    EXPECT_EQ(image->height, 32);
    EXPECT_EQ(image->image, IconImageBytes(32, 8));
    SetLastError(kPoison);
    EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(9)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    SetLastError(kPoison);
    EXPECT_FALSE(DestroyIcon(reinterpret_cast<HICON>(0x999)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE));
}

TEST_F(ImagesTest, IconStaticInATemplateLoadsTheProgramsIcon) {
    TemplateBuilder t(DS_SETFONT | WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, "About");
    t.Item(0x82, SS_ICON | WS_VISIBLE, 5, 5, 0, 0, 50, "");
    std::vector<std::uint8_t> bytes = t.Bytes();
    // The item's title as the icon's ordinal: 0xFFFF, 1 in place of the empty text.
    const std::size_t titleAt = bytes.size() - 4;
    bytes[titleAt] = 0xFF;
    bytes[titleAt + 1] = 0xFF;
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(titleAt) + 2, {1, 0});
    RegisterImages({{ResourceId::Number(5), ResourceId::Number(300), 0x0409, bytes}});
    const HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(300), nullptr,
                                        RecordingDialogProc, 0);
    ASSERT_NE(dlg, nullptr);
    const HWND icon = GetDlgItem(dlg, 50);
    EXPECT_EQ(SendMessageA(icon, STM_GETICON, 0, 0),
              reinterpret_cast<LRESULT>(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1))));
    EXPECT_EQ(WindowText(icon), "");
    RECT r;
    GetClientRect(icon, &r);
    EXPECT_EQ(r.right, 32);
}

// A 4-bit DIB, 3 x 2, bottom-up: the lower row red, green, blue; the upper row white,
// black, red. Its colour table has only the four colours it uses.
std::vector<std::uint8_t> SmallDib() {
    std::vector<std::uint8_t> b(40, 0);
    auto put = [&b](std::size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, 40);
    put(4, 3);
    put(8, 2);
    b[12] = 1;
    b[14] = 4;
    put(32, 4); // biClrUsed
    const std::uint8_t table[] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    b.insert(b.end(), table, table + sizeof table); // red, green, blue, white (B, G, R)
    const std::uint8_t rows[] = {0x01, 0x20, 0, 0,  // lower row: 0 1 2
                                 0x34, 0x00, 0, 0}; // upper row: 3 4 (beyond: black) 0
    b.insert(b.end(), rows, rows + sizeof rows);
    return b;
}

TEST_F(ImagesTest, BitmapsAreRealBitmapsOfTheirDib) {
    const std::vector<std::uint8_t> dib = SmallDib();
    std::vector<std::uint8_t> cut = dib;
    cut.resize(cut.size() - 3);
    std::vector<std::uint8_t> compressed = dib;
    compressed[16] = 2; // BI_RLE4
    RegisterImages({{ResourceId::Number(2), ResourceId::Number(7), 0x0409, dib},
                    {ResourceId::Number(2), ResourceId::Number(8), 0x0409, {1, 2, 3}},
                    {ResourceId::Number(2), ResourceId::Number(10), 0x0409, cut},
                    {ResourceId::Number(2), ResourceId::Number(11), 0x0409, compressed}});
    const HBITMAP b = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(7));
    ASSERT_NE(b, nullptr);
    ASSERT_NE(LookupBitmap(b), nullptr);
    EXPECT_EQ(*LookupBitmap(b), dib);
    BITMAP info{};
    ASSERT_EQ(GetObjectA(b, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    const HDC screen = GetDC(nullptr);
    const HDC mem = CreateCompatibleDC(screen);
    const HGDIOBJ old = SelectObject(mem, b);
    EXPECT_EQ(GetPixel(mem, 0, 1), RGB(255, 0, 0)) << "the DIB's first row is the bottom one";
    EXPECT_EQ(GetPixel(mem, 1, 1), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(mem, 2, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mem, 1, 0), RGB(0, 0, 0)) << "an index past the table";
    EXPECT_EQ(GetPixel(mem, 2, 0), RGB(255, 0, 0));
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    DeleteObject(b);

    for (int bad : {8, 10, 11}) {
        SetLastError(kPoison);
        EXPECT_EQ(LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(bad)), nullptr) << bad;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << bad;
    }
    SetLastError(kPoison);
    EXPECT_EQ(LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(9)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    SetLastError(kPoison);
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(32754)), nullptr) << "no system bitmaps";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

// The system's pictures are drawn with their transparency, at the size asked for.
TEST_F(ImagesTest, DrawIconDrawsTheSystemPictures) {
    const HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    const RECT all{0, 0, 200, 100};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_TRUE(DrawIcon(dc, 0, 0, LoadIconA(nullptr, IDI_HAND)));
    EXPECT_TRUE(DrawIcon(dc, 40, 0, LoadIconA(nullptr, IDI_EXCLAMATION)));
    EXPECT_TRUE(
        DrawIconEx(dc, 80, 0, LoadIconA(nullptr, IDI_APPLICATION), 16, 16, 0, nullptr, DI_NORMAL));
    struct Probe {
        const char* what;
        int x, y;
        COLORREF colour;
    } probes[] = {
        {"stop sign's corner is transparent", 1, 1, RGB(255, 255, 255)},
        {"stop sign's red", 15, 5, RGB(255, 0, 0)},
        {"its white X", 15, 15, RGB(255, 255, 255)},
        {"exclamation's yellow", 40 + 8, 24, RGB(255, 255, 0)},
        {"its black mark", 40 + 16, 12, RGB(0, 0, 0)},
        {"the small window's title bar", 80 + 8, 3, RGB(0, 0, 128)},
        {"nothing past 16 pixels", 80 + 20, 8, RGB(255, 255, 255)},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(GetPixel(dc, p.x, p.y), p.colour) << p.what;
    SetLastError(kPoison);
    EXPECT_FALSE(DrawIcon(dc, 0, 0, reinterpret_cast<HICON>(0x999)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE));
    ReleaseDC(nullptr, dc);
}

} // namespace
} // namespace sim::user::testing
