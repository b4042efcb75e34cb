// LoadIconA, LoadCursorA, LoadBitmapA, DestroyIcon, DrawIcon and DrawIconEx over the
// program's resources and the system's own icons and cursors, which are pictures of our
// own in the colours of the classic ones.
#include "sim/user/images.h"

#include "sim/gdi/device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

namespace sim::user {
namespace {

struct Tables {
    std::map<HICON, std::unique_ptr<IconImage>> icons;
    std::map<std::string, HICON> shared; // "module/type/name" -> handle
    std::map<HBITMAP, std::vector<std::uint8_t>> bitmaps;
    std::uintptr_t next = 0x00A00010;
};

Tables& T() {
    static Tables t;
    return t;
}

WORD Word(const std::uint8_t* p) {
    return static_cast<WORD>(p[0] | (p[1] << 8));
}
DWORD Dword(const std::uint8_t* p) {
    return static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24));
}

std::string Key(HINSTANCE inst, const char* type, LPCSTR name) {
    std::string k = std::to_string(reinterpret_cast<std::uintptr_t>(inst)) + "/" + type + "/";
    return k + (IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name))
                                     : std::string(name));
}

HICON Insert(std::unique_ptr<IconImage> image, const std::string& key) {
    Tables& t = T();
    const HICON h = reinterpret_cast<HICON>(t.next += 4);
    t.icons[h] = std::move(image);
    t.shared[key] = h;
    return h;
}

bool IsSystemId(WORD id, bool cursor) {
    if (cursor)
        return (id >= 32512 && id <= 32516) || id == 32640 || (id >= 32642 && id <= 32646) ||
               id == 32648 || id == 32650;
    return id >= 32512 && id <= 32517;
}

// The entry of an icon group that suits a 32 x 32 icon on the screen best: the right
// size first, then the most colours.
int BestEntry(const std::uint8_t* dir, std::size_t size) {
    if (size < 6)
        return -1;
    const WORD count = Word(dir + 4);
    int best = -1, bestScore = -1;
    for (WORD i = 0; i < count; ++i) {
        const std::size_t at = 6 + 14 * static_cast<std::size_t>(i);
        if (at + 14 > size)
            break;
        const int w = dir[at] ? dir[at] : 256, h = dir[at + 1] ? dir[at + 1] : 256;
        const int bits = Word(dir + at + 6);
        const int score = (w == 32 && h == 32 ? 1000 : 0) + bits;
        if (score > bestScore) {
            bestScore = score;
            best = Word(dir + at + 12);
        }
    }
    return best;
}

// ---- Packed DIBs ----------------------------------------------------------------------------

std::uint32_t Opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0xFF000000u | (static_cast<std::uint32_t>(r) << 16) |
           (static_cast<std::uint32_t>(g) << 8) | b;
}

// Decodes an uncompressed packed DIB (BITMAPINFOHEADER or BITMAPCOREHEADER, 1, 4, 8, 16,
// 24 or 32 bits). An icon's image is twice as high as the icon and carries the AND mask
// after its colours: transparent where the mask is set (32-bit icons with an alpha
// channel use that instead). False for anything cut short or not of these forms.
bool DecodeDib(const std::uint8_t* p, std::size_t size, bool icon, gdi::Image& out) {
    if (size < 12)
        return false;
    const DWORD header = Dword(p);
    long width, height;
    int bits;
    DWORD compression = 0, used = 0;
    std::size_t entry;
    if (header == 12) {
        width = Word(p + 4);
        height = static_cast<short>(Word(p + 6));
        bits = Word(p + 10);
        entry = 3;
    } else {
        if (header < 40 || size < 40)
            return false;
        width = static_cast<LONG>(Dword(p + 4));
        height = static_cast<LONG>(Dword(p + 8));
        bits = Word(p + 14);
        compression = Dword(p + 16);
        used = Dword(p + 32);
        entry = 4;
    }
    if (header > size || compression != 0 /* BI_RGB */)
        return false;
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (icon)
        height /= 2;
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    std::size_t colours = bits <= 8 ? (used ? used : (1u << bits)) : 0;
    if (colours > 256)
        return false;
    std::size_t at = header;
    if (at + colours * entry > size)
        return false;
    const std::uint8_t* table = p + at;
    at += colours * entry;
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    const std::size_t stride = (w * static_cast<std::size_t>(bits) + 31) / 32 * 4;
    const std::size_t maskStride = (w + 31) / 32 * 4;
    if (at + stride * h + (icon ? maskStride * h : 0) > size)
        return false;
    const std::uint8_t* pixels = p + at;
    const std::uint8_t* mask = pixels + stride * h;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.argb.assign(w * h, 0);
    bool anyAlpha = false;
    for (std::size_t y = 0; y < h; ++y) {
        const std::size_t srcRow = topDown ? y : h - 1 - y;
        const std::uint8_t* row = pixels + srcRow * stride;
        for (std::size_t x = 0; x < w; ++x) {
            std::uint32_t c = 0;
            if (bits <= 8) {
                const std::size_t bit = x * static_cast<std::size_t>(bits);
                const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                if (index < colours) {
                    const std::uint8_t* e = table + index * entry;
                    c = Opaque(e[2], e[1], e[0]);
                } else {
                    c = Opaque(0, 0, 0);
                }
            } else if (bits == 16) {
                const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
                auto five = [](unsigned f) {
                    return static_cast<std::uint8_t>((f << 3) | (f >> 2));
                };
                c = Opaque(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31));
            } else if (bits == 24) {
                const std::uint8_t* e = row + 3 * x;
                c = Opaque(e[2], e[1], e[0]);
            } else {
                const std::uint8_t* e = row + 4 * x;
                c = Opaque(e[2], e[1], e[0]);
                if (icon) {
                    c = (c & 0x00FFFFFFu) | (static_cast<std::uint32_t>(e[3]) << 24);
                    anyAlpha = anyAlpha || e[3] != 0;
                }
            }
            out.argb[y * w + x] = c;
        }
    }
    if (icon && !anyAlpha) {
        for (std::size_t y = 0; y < h; ++y) {
            const std::uint8_t* row = mask + (topDown ? y : h - 1 - y) * maskStride;
            for (std::size_t x = 0; x < w; ++x) {
                std::uint32_t& c = out.argb[y * w + x];
                c |= 0xFF000000u;
                if ((row[x / 8] >> (7 - x % 8)) & 1)
                    c &= 0x00FFFFFFu;
            }
        }
    }
    return true;
}

// ---- The system's pictures -------------------------------------------------------------------

// The classic colours the pictures use: all among the 20 static colours of a palette
// screen, so they look the same at 8 bits per pixel.
constexpr std::uint32_t kClear = 0x00000000u;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kMaroon = 0xFF800000u;
constexpr std::uint32_t kYellow = 0xFFFFFF00u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;
constexpr std::uint32_t kNavy = 0xFF000080u;
constexpr std::uint32_t kGrey = 0xFF808080u;
constexpr std::uint32_t kSilver = 0xFFC0C0C0u;

// A picture drawn on a 32 x 32 design grid and sampled at the size asked for.
class Canvas {
public:
    explicit Canvas(int size) : n_(size) {
        image_.width = image_.height = size;
        image_.argb.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), kClear);
    }
    int Size() const { return n_; }
    // The design-grid point at a pixel's centre.
    double Gx(int x) const { return (x + 0.5) * 32.0 / n_; }
    double Gy(int y) const { return (y + 0.5) * 32.0 / n_; }

    // Paints every pixel whose centre is inside the shape; with an outline colour, the
    // pixels of the shape that touch a pixel outside it get that colour.
    template <typename Inside>
    void Shape(Inside inside, std::uint32_t fill, std::uint32_t outline = 0) {
        auto in = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < n_ && y < n_ && inside(Gx(x), Gy(y));
        };
        for (int y = 0; y < n_; ++y)
            for (int x = 0; x < n_; ++x) {
                if (!in(x, y))
                    continue;
                const bool edge =
                    outline && (!in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1));
                Set(x, y, edge ? outline : fill);
            }
    }
    // Paints a pixel-art picture ('#' set) placed with its top-left at (gx, gy) of the
    // design grid, one art pixel per grid pixel.
    void Art(const std::vector<const char*>& rows, double gx, double gy, std::uint32_t colour) {
        for (int y = 0; y < n_; ++y)
            for (int x = 0; x < n_; ++x) {
                const double ax = Gx(x) - gx, ay = Gy(y) - gy;
                if (ax < 0 || ay < 0)
                    continue;
                const auto row = static_cast<std::size_t>(ay), col = static_cast<std::size_t>(ax);
                if (row < rows.size() && col < std::strlen(rows[row]) && rows[row][col] == '#')
                    Set(x, y, colour);
            }
    }
    void Set(int x, int y, std::uint32_t c) {
        image_.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(n_) +
                    static_cast<std::size_t>(x)] = c;
    }
    gdi::Image Take() { return std::move(image_); }

private:
    int n_;
    gdi::Image image_;
};

auto Ellipse(double cx, double cy, double rx, double ry) {
    return [=](double x, double y) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    };
}

// A triangle given by its corners, as the inside of three edges.
auto Triangle(double ax, double ay, double bx, double by, double cx, double cy) {
    return [=](double x, double y) {
        auto side = [&](double px, double py, double qx, double qy) {
            return (qx - px) * (y - py) - (qy - py) * (x - px);
        };
        const double d1 = side(ax, ay, bx, by), d2 = side(bx, by, cx, cy),
                     d3 = side(cx, cy, ax, ay);
        return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
    };
}

// A bar of half-width r along the segment from a to b.
auto Bar(double ax, double ay, double bx, double by, double r) {
    return [=](double x, double y) {
        const double vx = bx - ax, vy = by - ay;
        double t = ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy);
        t = std::clamp(t, 0.0, 1.0);
        const double dx = x - (ax + t * vx), dy = y - (ay + t * vy);
        return dx * dx + dy * dy <= r * r;
    };
}

auto Box(double l, double t, double r, double b) {
    return [=](double x, double y) { return x >= l && x < r && y >= t && y < b; };
}

// The speech balloon of the question and information pictures, with its tail at the
// lower left, and its shadow.
void Balloon(Canvas& c) {
    const auto body = Ellipse(16, 12.5, 14.6, 11.2);
    const auto tail = Triangle(6, 18, 13, 22, 4.5, 30.5);
    auto shape = [&](double x, double y) { return body(x, y) || tail(x, y); };
    c.Shape([&](double x, double y) { return shape(x - 1.5, y - 1.5); }, kGrey);
    c.Shape(shape, kWhite, kBlack);
}

gdi::Image Hand(int n) {
    Canvas c(n);
    c.Shape(Ellipse(17, 17, 14.5, 14.5), kGrey);
    c.Shape(Ellipse(15.5, 15.5, 14.5, 14.5), kRed, kMaroon);
    c.Shape(Bar(10, 10, 21, 21, 2.3), kWhite);
    c.Shape(Bar(21, 10, 10, 21, 2.3), kWhite);
    return c.Take();
}

gdi::Image Exclamation(int n) {
    Canvas c(n);
    const auto tri = Triangle(15.5, 0.8, 31, 28.5, 0, 28.5);
    c.Shape([&](double x, double y) { return tri(x - 1.5, y - 1.5) && y < 31.5; }, kGrey);
    c.Shape(tri, kYellow, kBlack);
    c.Shape(Box(14, 9, 18, 20), kBlack);
    c.Shape(Box(14, 22, 18, 26), kBlack);
    return c.Take();
}

gdi::Image Question(int n) {
    Canvas c(n);
    Balloon(c);
    c.Art({"..######..", ".########.", "###....###", "###....###", ".......###", "......###.",
           ".....###..", "....###...", "....###...", "..........", "....###...", "....###..."},
          11, 5, kBlue);
    return c.Take();
}

gdi::Image Asterisk(int n) {
    Canvas c(n);
    Balloon(c);
    c.Art({"...###", "...###", "...###", "......", "######", "...###", "...###", "...###", "...###",
           "...###", "########"},
          12, 5, kBlue);
    return c.Take();
}

// A window: black frame, navy title bar, white inside; laid out in whole pixels at every
// size so its thin lines stay sharp.
gdi::Image Application(int n) {
    Canvas c(n);
    const int l = n / 16, t = n / 8, r = n - n / 16, b = n - n / 8;
    const int bar = std::max(2, n / 8);
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x) {
            const bool frame = x == l || x == r - 1 || y == t || y == b - 1;
            c.Set(x, y, frame ? kBlack : (y <= t + bar ? kNavy : kWhite));
        }
    return c.Take();
}

// The Windows logo picture: four panes of colour.
gdi::Image WinLogo(int n) {
    Canvas c(n);
    c.Shape(Box(4, 4, 15, 15), kRed, kBlack);
    c.Shape(Box(17, 4, 28, 15), 0xFF008000u, kBlack);
    c.Shape(Box(4, 17, 15, 28), kBlue, kBlack);
    c.Shape(Box(17, 17, 28, 28), kYellow, kBlack);
    return c.Take();
}

// The arrow pointer, used for every system cursor.
gdi::Image ArrowCursor(int n) {
    Canvas c(n);
    const std::vector<const char*> outline = {
        "#",         "##",        "#.#",        "#..#",        "#...#",    "#....#",   "#.....#",
        "#......#",  "#.......#", "#........#", "#.....#####", "#..#..#",  "#.#.#..#", "##..#..#",
        "#....#..#", ".....#..#", "......#..#", "......#..#",  ".......##"};
    c.Art(outline, 0, 0, kBlack);
    // The white inside: the dots of the outline's rows between its black pixels.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const auto row = static_cast<std::size_t>(c.Gy(y));
            const auto col = static_cast<std::size_t>(c.Gx(x));
            if (row >= outline.size() || col >= std::strlen(outline[row]) ||
                outline[row][col] != '.')
                continue;
            const char* line = outline[row];
            const char* first = std::strchr(line, '#');
            const char* last = std::strrchr(line, '#');
            if (first && last && line + col > first && line + col < last)
                c.Set(x, y, kWhite);
        }
    return c.Take();
}

} // namespace

gdi::Image SystemPicture(WORD id, bool cursor, int size) {
    if (cursor)
        return ArrowCursor(size);
    switch (id) {
    case 32513: // IDI_HAND
        return Hand(size);
    case 32514: // IDI_QUESTION
        return Question(size);
    case 32515: // IDI_EXCLAMATION
        return Exclamation(size);
    case 32516: // IDI_ASTERISK
        return Asterisk(size);
    case 32517: // IDI_WINLOGO
        return WinLogo(size);
    default: // IDI_APPLICATION
        return Application(size);
    }
}

bool IconPicture(const IconImage& icon, int size, gdi::Image& out) {
    if (icon.systemId) {
        out = SystemPicture(icon.systemId, icon.cursor, size > 0 ? size : 32);
        return true;
    }
    return DecodeDib(icon.image.data(), icon.image.size(), true, out);
}

const IconImage* LookupIcon(HICON icon) {
    auto it = T().icons.find(icon);
    return it == T().icons.end() ? nullptr : it->second.get();
}

const std::vector<std::uint8_t>* LookupBitmap(HBITMAP bitmap) {
    auto it = T().bitmaps.find(bitmap);
    return it == T().bitmaps.end() ? nullptr : &it->second;
}

} // namespace sim::user

using namespace sim::user;

namespace {

HICON LoadShared(HINSTANCE hInstance, LPCSTR name, bool cursor) {
    if (!name) {
        ::SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const std::string key = Key(hInstance, cursor ? "cursor" : "icon", name);
    if (auto it = T().shared.find(key); it != T().shared.end())
        return it->second;
    auto image = std::make_unique<IconImage>();
    image->cursor = cursor;
    if (!hInstance) {
        const WORD id =
            IS_INTRESOURCE(name) ? static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name)) : 0;
        if (!IsSystemId(id, cursor)) {
            ::SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        // The system's pictures are the drawing module's to paint; the handle says which.
        image->systemId = id;
        return Insert(std::move(image), key);
    }
    const HRSRC group = FindResourceA(hInstance, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON);
    if (!group)
        return nullptr;
    const auto* dir =
        static_cast<const std::uint8_t*>(LockResource(LoadResource(hInstance, group)));
    const int id = BestEntry(dir, SizeofResource(hInstance, group));
    const HRSRC entry =
        id < 0 ? nullptr
               : FindResourceA(hInstance, MAKEINTRESOURCEA(id), cursor ? RT_CURSOR : RT_ICON);
    if (!entry) {
        ::SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    const auto* p = static_cast<const std::uint8_t*>(LockResource(LoadResource(hInstance, entry)));
    const DWORD size = SizeofResource(hInstance, entry);
    image->image.assign(p, p + size);
    if (size >= 12) {
        image->width = static_cast<int>(Dword(p + 4));
        image->height = static_cast<int>(Dword(p + 8)) / 2; // XOR and AND masks
    }
    return Insert(std::move(image), key);
}

} // namespace

extern "C" {

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    return LoadShared(hInstance, lpIconName, false);
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
    return LoadShared(hInstance, lpCursorName, true);
}

// A device-compatible bitmap of the resource's packed DIB, whose bytes are also kept
// (LookupBitmap). The system's bitmaps (OBM_...) are not offered: NULL with
// ERROR_RESOURCE_NAME_NOT_FOUND. A DIB cut short or compressed fails with
// ERROR_INVALID_DATA.
HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
    if (!hInstance || !lpBitmapName) {
        ::SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const HRSRC res = FindResourceA(hInstance, lpBitmapName, RT_BITMAP);
    if (!res)
        return nullptr;
    const auto* p = static_cast<const std::uint8_t*>(LockResource(LoadResource(hInstance, res)));
    const DWORD size = SizeofResource(hInstance, res);
    sim::gdi::Image image;
    if (!p || !DecodeDib(p, size, false, image)) {
        ::SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    const HBITMAP h = sim::gdi::CreateBitmapFromImage(image);
    if (!h)
        return nullptr;
    T().bitmaps[h].assign(p, p + size);
    return h;
}

// Icons from LoadIconA are shared: DestroyIcon leaves them, and answers TRUE.
BOOL WINAPI DestroyIcon(HICON hIcon) {
    const IconImage* image = LookupIcon(hIcon);
    if (!image) {
        ::SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    if (!image->shared)
        T().icons.erase(hIcon);
    return TRUE;
}

// DrawIconEx at the icon's own size (SM_CXICON for the system's).
BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
    return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

// A width or height of 0 takes the icon's own (SM_CXICON with DI_DEFAULTSIZE). A
// flicker-free brush fills the rectangle first, as the off-screen picture NT draws
// over it would. DI_IMAGE alone draws the colours without transparency, DI_MASK alone
// the mask (black where the icon is opaque); no flag draws nothing.
BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT,
                       HBRUSH hbrFlickerFreeDraw, UINT diFlags) {
    const IconImage* icon = LookupIcon(hIcon);
    if (!icon) {
        ::SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    const bool defaultSize = (diFlags & DI_DEFAULTSIZE) != 0;
    const int own = icon->systemId ? 32 : icon->width;
    const int ownH = icon->systemId ? 32 : icon->height;
    const int cx = cxWidth > 0 ? cxWidth : (defaultSize ? GetSystemMetrics(SM_CXICON) : own);
    const int cy = cyWidth > 0 ? cyWidth : (defaultSize ? GetSystemMetrics(SM_CYICON) : ownH);
    sim::gdi::Image image;
    if (!IconPicture(*icon, std::max(cx, cy), image)) {
        ::SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    if (hbrFlickerFreeDraw) {
        const RECT r{xLeft, yTop, xLeft + cx, yTop + cy};
        if (!FillRect(hdc, &r, hbrFlickerFreeDraw))
            return FALSE;
    }
    if ((diFlags & DI_NORMAL) == 0)
        return TRUE;
    if ((diFlags & DI_NORMAL) == DI_IMAGE)
        for (std::uint32_t& c : image.argb)
            c |= 0xFF000000u;
    else if ((diFlags & DI_NORMAL) == DI_MASK)
        for (std::uint32_t& c : image.argb)
            c &= 0xFF000000u;
    return sim::gdi::DrawImage(hdc, xLeft, yTop, cx, cy, image) ? TRUE : FALSE;
}

} // extern "C"
