// Internal state of the drawing module: the screen, the object and device-context tables,
// regions, the colour model and the raster operations every primitive goes through.
#pragma once

#include "sim/gdi/device.h"
#include "sim/gdi/region.h"
#include "win32/win32.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim::gdi {

// A rectangle larger than any surface: the clip region of a context that has none.
inline constexpr RECT kEverything{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28};

// Coordinates far outside any surface are pinned, so that adding origins and offsets to
// whatever a program passes never overflows.
inline LONG Pin(long long v) {
    return static_cast<LONG>(v < -(1LL << 29) ? -(1LL << 29) : v > (1LL << 29) ? (1LL << 29) : v);
}
inline RECT Offset(const RECT& r, long long dx, long long dy) {
    return {Pin(r.left + dx), Pin(r.top + dy), Pin(r.right + dx), Pin(r.bottom + dy)};
}

// ---- Pixels -------------------------------------------------------------------------------

// What a surface's pixels can hold: two colours, the 256 entries of the system palette
// (an 8-bit screen and bitmaps compatible with it), or any colour.
enum class Depth { Mono, Palette, TrueColour };

// Pixels are 0x00RRGGBB whatever the depth. Mono surfaces hold only 0 and 0xFFFFFF;
// palette surfaces hold the colours of system palette entries once drawn on (a bitmap
// made from an image keeps the image's colours until it is copied to the device).
struct Surface {
    int width = 0;
    int height = 0;
    int bitsPixel = 1; // as GetObjectA reports it
    Depth depth = Depth::Mono;
    // Every pixel is a colour the device shows (false for a bitmap made from an image,
    // whose colours are matched when it is copied to a palette surface).
    bool deviceColours = true;
    std::vector<std::uint32_t> px;

    std::uint32_t& At(int x, int y) { return px[static_cast<size_t>(y) * width + x]; }
};

// ---- Objects ------------------------------------------------------------------------------

enum class Kind { Pen, Brush, Font, Bitmap, Palette };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false; // stock objects and system colour brushes: DeleteObject ignores them
    HGDIOBJ handle = nullptr;
};

struct Pen : Object {
    Pen() : Object(Kind::Pen) {}
    LOGPEN lp{};
};

struct Brush : Object {
    Brush() : Object(Kind::Brush) {}
    LOGBRUSH lb{};
    int sysColor = -1;                // a system colour brush: the COLOR_ index
    std::shared_ptr<Surface> pattern; // BS_PATTERN: a copy of the bitmap
};

struct Font : Object {
    Font() : Object(Kind::Font) {}
    LOGFONTA lf{};
};

struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    Surface s;
    HDC selectedInto = nullptr;
};

struct Palette : Object {
    Palette() : Object(Kind::Palette) {}
    std::vector<PALETTEENTRY> entries;
    std::vector<std::uint8_t> map; // logical entry -> system palette index once realized
    std::uint64_t epoch = 0;       // the system palette epoch of its last realization
};

// ---- Device contexts ----------------------------------------------------------------------

// What SaveDC saves and RestoreDC restores.
struct DcAttrs {
    std::shared_ptr<Pen> pen;
    std::shared_ptr<Brush> brush;
    std::shared_ptr<Font> font;
    std::shared_ptr<Palette> palette;
    std::shared_ptr<Bitmap> bitmap; // memory contexts only
    bool paletteBackground = false;
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF bkColour = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    int rop2 = R2_COPYPEN;
    POINT viewport{};
    POINT current{};
    // The application's clip region in device coordinates of the context (logical
    // coordinates plus the viewport origin at the time it was set), as NT keeps it.
    std::optional<Region> clip;
};

struct Dc {
    bool display = false;
    HWND owner = nullptr;
    POINT origin{};            // display: where device (0,0) is on the screen
    std::vector<RECT> visible; // display: screen rectangles it may draw on
    DcAttrs a;
    std::vector<DcAttrs> saved;
};

// ---- The module's state -------------------------------------------------------------------

struct State {
    Surface screen;
    std::map<std::uintptr_t, std::shared_ptr<Object>> objects;
    std::map<std::uintptr_t, std::unique_ptr<Dc>> dcs;
    std::array<PALETTEENTRY, 256> sysPal{};
    std::array<bool, 256> sysPalUsed{};
    std::uint64_t sysPalEpoch = 1;
    std::map<std::uint32_t, std::uint8_t> nearestCache; // rgb -> system palette index
};

// The state for the attached machine: a new attach (a new process on the machine)
// starts a fresh display sized from its machine.ini.
State& St();
void MarkScreenChanged();

std::uintptr_t NewHandleValue();
HGDIOBJ Register(std::shared_ptr<Object> object);
Object* FindObject(HGDIOBJ h);
std::shared_ptr<Object> FindShared(HGDIOBJ h);
template <typename T>
std::shared_ptr<T> FindAs(HGDIOBJ h, Kind kind) {
    auto o = FindShared(h);
    if (!o || o->kind != kind)
        return nullptr;
    return std::static_pointer_cast<T>(o);
}
// The context behind a handle, or nullptr with ERROR_INVALID_HANDLE set.
Dc* FindDc(HDC hdc);

// Stock objects, created on first use.
std::shared_ptr<Object> Stock(int index);
std::shared_ptr<Bitmap> DefaultBitmap();
// A brush argument as FillRect takes it: a handle or (HBRUSH)(COLOR_x + 1).
std::shared_ptr<Brush> ResolveBrush(HBRUSH hbr);

// ---- Colours ------------------------------------------------------------------------------

inline std::uint32_t ToRgb(COLORREF c) {
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}
inline COLORREF ToColorRef(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}
inline std::uint32_t EntryRgb(const PALETTEENTRY& e) {
    return (e.peRed << 16) | (e.peGreen << 8) | e.peBlue;
}

const std::array<PALETTEENTRY, 20>& StaticColours();
bool PaletteScreen(); // the screen is an 8-bit palette device
// The index of the nearest of `count` colours.
int NearestOf(const std::uint32_t* colours, int count, std::uint32_t rgb);
std::uint32_t NearestStatic(std::uint32_t rgb);
std::uint8_t NearestSystemIndex(std::uint32_t rgb);
bool Realized(const Palette& p);

// How a colour of a pen, brush or text shows on a surface drawn through `dc`.
std::uint32_t DeviceColour(const Dc& dc, Depth depth, COLORREF c);
// How a picture's colours (a bitmap copied to the device, an image) show there: on a
// palette surface the nearest of the static colours and the realized palette's entries,
// on a mono surface black or white, else as they are. One per operation (it caches).
class PictureMapper {
public:
    PictureMapper(const Dc& dc, Depth depth);
    std::uint32_t operator()(std::uint32_t rgb);

private:
    Depth depth_;
    std::vector<std::uint32_t> candidates_;
    std::map<std::uint32_t, std::uint32_t> cache_;
};
std::uint32_t MonoOf(std::uint32_t rgb);

// ---- Drawing targets ----------------------------------------------------------------------

// Where a context's drawing lands: a surface, the offset from logical coordinates to
// surface coordinates, and the clip region in surface coordinates.
struct Target {
    Dc* dc = nullptr;
    Surface* s = nullptr;
    bool screen = false;
    int ox = 0, oy = 0;     // surface = logical + (ox, oy)
    int devX = 0, devY = 0; // surface = device + (devX, devY)
    Region clip;
};
Target MakeTarget(Dc& dc);

// A pixel value as a raster operation sees it (mono bit, palette index, RGB), and back.
std::uint32_t ToDevValue(Depth d, std::uint32_t rgb);
std::uint32_t FromDevValue(Depth d, std::uint32_t v);
std::uint32_t DevMask(Depth d);
// A ternary raster operation (the high word's low byte of a ROP code) on device values.
std::uint32_t ApplyRop3(std::uint8_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d,
                        std::uint32_t mask);
std::uint8_t Rop2ToRop3(int rop2);

// The colour a brush gives a pixel (surface coordinates; patterns and hatches are aligned
// to the context's device origin), or false where it leaves the pixel alone (the gaps of
// a hatch on a transparent background). A null brush gives 0 everywhere.
class BrushInk {
public:
    BrushInk(const Target& target, const Brush* brush);
    bool At(int x, int y, std::uint32_t& out);
    std::uint32_t solid = 0;

private:
    const Target& t;
    const Brush* b;
    std::uint32_t fore = 0, back = 0;
    std::optional<PictureMapper> mapper;
};

// Writes one pixel (surface coordinates, already clipped) with a binary raster operation.
void PutPixel(Target& t, int x, int y, std::uint32_t rgb, int rop2);
// Fills a rectangle (surface coordinates) with a brush and a ternary raster operation,
// clipped to the target. Returns whether any pixel was in the clip region.
bool FillBrush(Target& t, const RECT& r, const Brush* brush, std::uint8_t rop3);
// Fills with one colour (already mapped to the device).
void FillColour(Target& t, const RECT& r, std::uint32_t rgb);

// Text colours of the target context as its surface shows them.
std::uint32_t TextColour(const Target& t);
std::uint32_t BkColour(const Target& t);

} // namespace sim::gdi
