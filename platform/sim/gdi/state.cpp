// The drawing module's state: the screen, handles, stock objects, regions, the colour
// model and the raster operations.
#include "sim/gdi/state.h"

#include "sim/kernel/machine.h"
#include "sim/screen.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace sim::gdi {
namespace {

// Rises on a display reset and when drawing touches the screen, so two equal readings mean no such
// change was recorded between them.
std::atomic<std::uint64_t> g_generation{0};
std::mutex g_screenMutex; // the screen's storage against Capture from a display thread

// An out-of-range value is replaced by the fallback, not clamped: a Width of 9000 gives 640. Text
// that is no number becomes 0 in atoi, which the lower bound of 1 used by the callers turns into
// the fallback as well.
int DisplayValue(const char* key, int fallback, int lo, int hi) {
    Machine* m = CurrentMachineOrNull();
    if (!m)
        return fallback;
    const auto v = m->config().Get("display", key);
    if (!v || v->empty())
        return fallback;
    const int n = std::atoi(v->c_str());
    if (n < lo || n > hi)
        return fallback;
    return n;
}

// Handle values. Stock objects and system colour brushes keep fixed values across
// displays (callers may keep them); everything else gets a value never given before in
// the process, so a stale handle is refused instead of reaching a newer object.
constexpr std::uintptr_t kStockBase = 0x00A00000;
// Lies beyond the stock slots, which are 16 apart and end at kStockBase + 0x110 for index 17, so
// the two cannot collide.
constexpr std::uintptr_t kDefaultBitmapHandle = kStockBase + 0x400;
constexpr std::uintptr_t kSysBrushBase = 0x005C0000; // + COLOR_ index + 1, as GetSysColorBrush
// Above both fixed ranges, so values counted up from here do not run into them.
constexpr std::uintptr_t kDynamicBase = 0x01000000;

// Drops the device contexts and objects and rebuilds a black screen from the configuration. The
// lock is held because the pixel vector is replaced while Capture may want to copy it. Pointers
// taken from the old maps are invalid afterwards unless a shared_ptr still holds the object.
void ResetState(State& s) {
    std::lock_guard<std::mutex> lock(g_screenMutex);
    s.dcs.clear();
    s.objects.clear();
    s.screen = Surface{};
    s.screen.width = DisplayValue("Width", 640, 1, 8192);
    s.screen.height = DisplayValue("Height", 480, 1, 8192);
    const int bpp = DisplayValue("BitsPerPixel", 8, 1, 32);
    // A configured depth of 8 or less becomes an 8-bit palette screen. The depth decides how
    // colours are chosen and combined; px holds one 32-bit RGB value per pixel in either case.
    s.screen.bitsPixel = bpp <= 8 ? 8 : bpp;
    s.screen.depth = bpp <= 8 ? Depth::Palette : Depth::TrueColour;
    s.screen.px.assign(static_cast<size_t>(s.screen.width) * s.screen.height, 0);
    s.sysPal.fill(PALETTEENTRY{0, 0, 0, 0});
    s.sysPalUsed.fill(false);
    const auto& st = StaticColours();
    // The first ten static colours go to slots 0-9 and the last ten to 246-255. Marking them used
    // gives NearestSystemIndex candidates from the start.
    for (int i = 0; i < 10; ++i) {
        s.sysPal[i] = st[i];
        s.sysPal[246 + i] = st[10 + i];
        s.sysPalUsed[i] = s.sysPalUsed[246 + i] = true;
    }
    // A new epoch makes Realized reject palettes mapped before the reset. The cached nearest
    // indices belong to the old palette too and have to go with it.
    ++s.sysPalEpoch;
    s.nearestCache.clear();
    ++g_generation;
}

State& RawState() {
    static State state;
    return state;
}

std::uint64_t& SeenAttach() {
    // Starts at the largest 64-bit value so that the first call of St() sees a different attach
    // count and builds the state.
    static std::uint64_t seen = ~std::uint64_t{0};
    return seen;
}

} // namespace

// ---- State and handles --------------------------------------------------------------------

State& St() {
    // Access to the state goes through here because a changed attach count means the old contents
    // belong to an earlier display. The reset happens lazily, on the first call after the change,
    // so raw pointers into the state should not be kept across attaches.
    State& s = RawState();
    if (SeenAttach() != AttachCount()) {
        SeenAttach() = AttachCount();
        ResetState(s);
    }
    return s;
}

void MarkScreenChanged() {
    ++g_generation;
}

std::uintptr_t NewHandleValue() {
    // The counter lives outside State, so a reset does not rewind it and old handles cannot match
    // new objects. The first value is 0x01000004, and later ones follow in steps of 4.
    static std::uintptr_t next = 0;
    return kDynamicBase + (++next) * 4;
}

HGDIOBJ Register(std::shared_ptr<Object> object) {
    const std::uintptr_t v = NewHandleValue();
    // The handle has to be written before the pointer is moved into the map, which then shares
    // ownership of the object. A null object is not accepted.
    object->handle = reinterpret_cast<HGDIOBJ>(v);
    St().objects[v] = std::move(object);
    return reinterpret_cast<HGDIOBJ>(v);
}

// Looks in the map first, then recognises the fixed values and builds their objects on demand. A
// caller may therefore use a stock handle that was kept across a reset, although the reset emptied
// the map.
std::shared_ptr<Object> FindShared(HGDIOBJ h) {
    const auto v = reinterpret_cast<std::uintptr_t>(h);
    State& s = St();
    auto it = s.objects.find(v);
    if (it != s.objects.end())
        return it->second;
    // Accepts exact slot values and nothing between them: 0x00A00040 is index 4, the black brush,
    // while 0x00A00041 is refused.
    if (v >= kStockBase && v < kStockBase + 18 * 16 && (v - kStockBase) % 16 == 0)
        return Stock(static_cast<int>((v - kStockBase) / 16));
    if (v == kDefaultBitmapHandle)
        return DefaultBitmap();
    // SysColorBrush stores the brush under this same value, so the nested call finds it in the map
    // and the recursion ends after one step.
    if (v > kSysBrushBase && v <= kSysBrushBase + COLOR_INFOBK + 1)
        return FindShared(SysColorBrush(static_cast<int>(v - kSysBrushBase - 1)));
    return nullptr;
}

Object* FindObject(HGDIOBJ h) {
    // The temporary shared_ptr is gone on return, so the raw pointer is good just as long as the
    // map or another holder keeps the object.
    return FindShared(h).get();
}

// Unlike the object lookups, a failure here also sets the last error, so callers can simply
// return.
Dc* FindDc(HDC hdc) {
    State& s = St();
    auto it = s.dcs.find(reinterpret_cast<std::uintptr_t>(hdc));
    if (it == s.dcs.end()) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

// ---- Stock objects ------------------------------------------------------------------------

namespace {

template <typename T>
std::shared_ptr<T> MakeStock(std::uintptr_t v) {
    // Sets the flag and the fixed handle but does not enter the object in the map; the caller does
    // that once it is filled in.
    auto o = std::make_shared<T>();
    o->stock = true;
    o->handle = reinterpret_cast<HGDIOBJ>(v);
    return o;
}

std::shared_ptr<Object> StockFont(std::uintptr_t v, LONG height, LONG weight, BYTE pitch,
                                  const char* face) {
    auto f = MakeStock<Font>(v);
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    f->lf.lfCharSet = ANSI_CHARSET;
    f->lf.lfPitchAndFamily = pitch;
    std::snprintf(f->lf.lfFaceName, LF_FACESIZE, "%s", face);
    return f;
}

} // namespace

std::shared_ptr<Object> Stock(int index) {
    // Index 9 is a gap in the Win32 numbering, between NULL_PEN (8) and OEM_FIXED_FONT (10).
    if (index < 0 || index > DEFAULT_GUI_FONT || index == 9)
        return nullptr;
    const std::uintptr_t v = kStockBase + static_cast<std::uintptr_t>(index) * 16;
    State& s = St();
    // Built on first use and then shared from the map, so repeated calls give the same object
    // until a reset.
    auto it = s.objects.find(v);
    if (it != s.objects.end())
        return it->second;
    std::shared_ptr<Object> o;
    auto brush = [&](UINT style, COLORREF c) {
        auto b = MakeStock<Brush>(v);
        b->lb.lbStyle = style;
        b->lb.lbColor = c;
        return b;
    };
    auto pen = [&](UINT style, COLORREF c) {
        auto p = MakeStock<Pen>(v);
        p->lp.lopnStyle = style;
        p->lp.lopnWidth = {style == PS_NULL ? 0 : 1, 0};
        p->lp.lopnColor = c;
        return p;
    };
    switch (index) {
    case WHITE_BRUSH:
        o = brush(BS_SOLID, RGB(255, 255, 255));
        break;
    case LTGRAY_BRUSH:
        o = brush(BS_SOLID, RGB(192, 192, 192));
        break;
    case GRAY_BRUSH:
        o = brush(BS_SOLID, RGB(128, 128, 128));
        break;
    case DKGRAY_BRUSH:
        o = brush(BS_SOLID, RGB(64, 64, 64));
        break;
    case BLACK_BRUSH:
        o = brush(BS_SOLID, RGB(0, 0, 0));
        break;
    case NULL_BRUSH:
        o = brush(BS_NULL, 0);
        break;
    case WHITE_PEN:
        o = pen(PS_SOLID, RGB(255, 255, 255));
        break;
    case BLACK_PEN:
        o = pen(PS_SOLID, RGB(0, 0, 0));
        break;
    case NULL_PEN:
        o = pen(PS_NULL, 0);
        break;
    // NT's raster fonts, drawn here with the Liberation faces (README).
    case OEM_FIXED_FONT:
        o = StockFont(v, 12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal");
        break;
    case ANSI_FIXED_FONT:
        o = StockFont(v, 12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier");
        break;
    case ANSI_VAR_FONT:
        o = StockFont(v, 12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
        break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
        o = StockFont(v, 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
        break;
    case SYSTEM_FIXED_FONT:
        o = StockFont(v, 15, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys");
        break;
    case DEFAULT_GUI_FONT:
        // By the LOGFONT convention a negative height asks for a character height of 11, where the
        // positive heights above are cell heights including internal leading.
        o = StockFont(v, -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
        break;
    case DEFAULT_PALETTE: {
        auto p = MakeStock<Palette>(v);
        const auto& st = StaticColours();
        p->entries.assign(st.begin(), st.end());
        // Entries 0-9 map to the same slots and 10-19 to 246-255, so entry 12 becomes 248. The map
        // has to be complete here because Realized accepts a stock palette without checking it.
        for (int i = 0; i < 20; ++i)
            p->map.push_back(static_cast<std::uint8_t>(i < 10 ? i : 236 + i));
        o = p;
        break;
    }
    default:
        return nullptr;
    }
    s.objects[v] = o;
    return o;
}

// The 1 x 1 monochrome bitmap that MakeTarget puts into a memory DC without one. It is a single
// shared object, so such DCs draw on the same pixel.
std::shared_ptr<Bitmap> DefaultBitmap() {
    State& s = St();
    auto it = s.objects.find(kDefaultBitmapHandle);
    if (it != s.objects.end())
        return std::static_pointer_cast<Bitmap>(it->second);
    auto b = MakeStock<Bitmap>(kDefaultBitmapHandle);
    b->s.width = b->s.height = 1;
    b->s.bitsPixel = 1;
    b->s.depth = Depth::Mono;
    b->s.px.assign(1, 0);
    s.objects[kDefaultBitmapHandle] = b;
    return b;
}

HBRUSH SysColorBrush(int index) {
    if (index < 0 || index > COLOR_INFOBK)
        return nullptr;
    // The added 1 keeps the base itself from being a handle: index 0 gives 0x005C0001. FindShared
    // takes the 1 off again.
    const std::uintptr_t v = kSysBrushBase + static_cast<std::uintptr_t>(index) + 1;
    State& s = St();
    if (s.objects.find(v) == s.objects.end()) {
        auto b = MakeStock<Brush>(v);
        b->lb.lbStyle = BS_SOLID;
        b->lb.lbColor = SysColor(index);
        // The index is kept beside the colour because BrushInk asks SysColor again when it is 0 or
        // more, instead of using lbColor.
        b->sysColor = index;
        s.objects[v] = b;
    }
    return reinterpret_cast<HBRUSH>(v);
}

// Takes a real handle or the Win32 shorthand of a COLOR_ index plus 1, as used for window class
// backgrounds: the value 6 means COLOR_WINDOW, which is 5.
std::shared_ptr<Brush> ResolveBrush(HBRUSH hbr) {
    const auto v = reinterpret_cast<std::uintptr_t>(hbr);
    if (v >= 1 && v <= COLOR_INFOBK + 1)
        return FindAs<Brush>(SysColorBrush(static_cast<int>(v - 1)), Kind::Brush);
    return FindAs<Brush>(hbr, Kind::Brush);
}

// NT 4.0's standard ("Windows Standard") scheme.
COLORREF SysColor(int index) {
    // The position in the table is the COLOR_ index, so the order must not change. An index
    // outside it gives black.
    static const COLORREF colours[] = {
        RGB(192, 192, 192), // COLOR_SCROLLBAR
        RGB(0, 128, 128),   // COLOR_BACKGROUND
        RGB(0, 0, 128),     // COLOR_ACTIVECAPTION
        RGB(128, 128, 128), // COLOR_INACTIVECAPTION
        RGB(192, 192, 192), // COLOR_MENU
        RGB(255, 255, 255), // COLOR_WINDOW
        RGB(0, 0, 0),       // COLOR_WINDOWFRAME
        RGB(0, 0, 0),       // COLOR_MENUTEXT
        RGB(0, 0, 0),       // COLOR_WINDOWTEXT
        RGB(255, 255, 255), // COLOR_CAPTIONTEXT
        RGB(192, 192, 192), // COLOR_ACTIVEBORDER
        RGB(192, 192, 192), // COLOR_INACTIVEBORDER
        RGB(128, 128, 128), // COLOR_APPWORKSPACE
        RGB(0, 0, 128),     // COLOR_HIGHLIGHT
        RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
        RGB(192, 192, 192), // COLOR_BTNFACE
        RGB(128, 128, 128), // COLOR_BTNSHADOW
        RGB(128, 128, 128), // COLOR_GRAYTEXT
        RGB(0, 0, 0),       // COLOR_BTNTEXT
        RGB(192, 192, 192), // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
        RGB(0, 0, 0),       // COLOR_3DDKSHADOW
        RGB(192, 192, 192), // COLOR_3DLIGHT
        RGB(0, 0, 0),       // COLOR_INFOTEXT
        RGB(255, 255, 225), // COLOR_INFOBK
    };
    if (index < 0 || index >= static_cast<int>(std::size(colours)))
        return 0;
    return colours[index];
}

void ResetDisplay() {
    // The current attach is marked as seen, and RawState is used in place of St(), so that the
    // reset runs once here and the next St() does not wipe what is drawn afterwards.
    SeenAttach() = AttachCount();
    ResetState(RawState());
}

// ---- Colours ------------------------------------------------------------------------------

// The 20 static colours of NT's system palette: entries 0-9 and 246-255. Inverting an
// index (XOR 0xFF) gives the inverse colour, which is what XOR drawing relies on.
const std::array<PALETTEENTRY, 20>& StaticColours() {
    static const std::array<PALETTEENTRY, 20> colours = {{
        {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
        {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
        {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
        {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
        {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
    }};
    return colours;
}

bool PaletteScreen() {
    return St().screen.depth == Depth::Palette;
}

// Unweighted squared distance between two RGB values. The largest result is 3 * 255 * 255 =
// 195075, well below the 1 << 30 that the searches start from.
static int Distance(std::uint32_t a, std::uint32_t b) {
    const int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
    const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
    const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

// Returns a position, not a colour. On a tie the lowest index wins, and an exact match ends the
// search. An empty list also gives 0, so callers that index with the result need at least one
// colour.
int NearestOf(const std::uint32_t* colours, int count, std::uint32_t rgb) {
    int best = 0, bestD = 1 << 30;
    for (int i = 0; i < count; ++i) {
        const int d = Distance(colours[i], rgb);
        if (d < bestD) {
            bestD = d;
            best = i;
            if (d == 0)
                break;
        }
    }
    return best;
}

std::uint32_t NearestStatic(std::uint32_t rgb) {
    // Built once, on the first call; the static colours do not depend on the display, so a reset
    // leaves the table valid.
    static const auto table = [] {
        std::array<std::uint32_t, 20> t{};
        for (int i = 0; i < 20; ++i)
            t[i] = EntryRgb(StaticColours()[i]);
        return t;
    }();
    return table[NearestOf(table.data(), 20, rgb)];
}

std::uint8_t NearestSystemIndex(std::uint32_t rgb) {
    State& s = St();
    // The cache is valid for one state of the system palette, so code that changes sysPal or
    // sysPalUsed has to clear it, as ResetState does.
    auto it = s.nearestCache.find(rgb);
    if (it != s.nearestCache.end())
        return it->second;
    int best = 0, bestD = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        if (!s.sysPalUsed[i])
            continue;
        const int d = Distance(EntryRgb(s.sysPal[i]), rgb);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    // Bounds the memory a picture with many colours can take. Dropping everything costs just
    // repeated searches.
    if (s.nearestCache.size() > 65536)
        s.nearestCache.clear();
    s.nearestCache[rgb] = static_cast<std::uint8_t>(best);
    return static_cast<std::uint8_t>(best);
}

// A palette counts as realized while its map was made for the current system palette and covers
// its entries. The size test is what makes map[i] valid for an index below entries.size().
bool Realized(const Palette& p) {
    return p.stock || (p.epoch == St().sysPalEpoch && p.map.size() == p.entries.size());
}

std::uint32_t MonoOf(std::uint32_t rgb) {
    // Equal distances go to black. Grey 127 is nearer to black (48387 against 49152), grey 128
    // nearer to white.
    return Distance(rgb, 0) <= Distance(rgb, 0xFFFFFF) ? 0 : 0xFFFFFF;
}

// Turns a COLORREF into the RGB value to store on a surface of this depth. Its top byte chooses
// the route: 1 is a palette index, 2 asks for a match in the DC's palette, and the rest are plain
// RGB. On a palette surface plain RGB is limited to the static colours, so other colours need one
// of the first two routes.
std::uint32_t DeviceColour(const Dc& dc, Depth depth, COLORREF c) {
    const Palette* pal = dc.a.palette.get();
    const DWORD kind = c >> 24;
    std::uint32_t rgb = ToRgb(c);
    if (kind == 1 && pal && !pal->entries.empty()) { // PALETTEINDEX
        size_t i = c & 0xFFFF;
        // An index past the end falls back to entry 0.
        if (i >= pal->entries.size())
            i = 0;
        rgb = EntryRgb(pal->entries[i]);
        if (depth == Depth::Palette) {
            // Gives the colour now in the slot the entry was mapped to, which may differ from the
            // one the entry asked for. Before realization the nearest static colour stands in.
            if (Realized(*pal))
                return EntryRgb(St().sysPal[pal->map[i]]);
            return NearestStatic(rgb);
        }
    } else if (kind == 2 && depth == Depth::Palette && pal && Realized(*pal) && !pal->stock) {
        // PALETTERGB: the search is limited to the system slots this palette is mapped to. With an
        // unrealized or stock palette the colour is handled like plain RGB below.
        std::vector<std::uint32_t> colours;
        colours.reserve(pal->entries.size());
        for (std::uint8_t m : pal->map)
            colours.push_back(EntryRgb(St().sysPal[m]));
        return colours[NearestOf(colours.data(), static_cast<int>(colours.size()), rgb)];
    }
    switch (depth) {
    case Depth::Mono:
        return MonoOf(rgb);
    case Depth::Palette:
        return NearestStatic(rgb);
    case Depth::TrueColour:
        break;
    }
    return rgb;
}

// Takes its candidates when constructed: the 20 static colours plus the slots of a realized
// palette. Later palette changes are not seen by an existing mapper, so it should be made anew for
// an operation. For palette depth the list is not empty, which operator() relies on.
PictureMapper::PictureMapper(const Dc& dc, Depth depth) : depth_(depth) {
    if (depth != Depth::Palette)
        return;
    for (const PALETTEENTRY& e : StaticColours())
        candidates_.push_back(EntryRgb(e));
    const Palette* pal = dc.a.palette.get();
    if (pal && !pal->stock && Realized(*pal))
        for (std::uint8_t m : pal->map)
            candidates_.push_back(EntryRgb(St().sysPal[m]));
}

std::uint32_t PictureMapper::operator()(std::uint32_t rgb) {
    if (depth_ == Depth::TrueColour)
        return rgb;
    if (depth_ == Depth::Mono)
        return MonoOf(rgb);
    // Pictures tend to repeat colours, so each is searched for once per mapper. The other two
    // depths return before this, as they need no search.
    auto it = cache_.find(rgb);
    if (it != cache_.end())
        return it->second;
    const std::uint32_t out =
        candidates_[NearestOf(candidates_.data(), static_cast<int>(candidates_.size()), rgb)];
    cache_[rgb] = out;
    return out;
}

// ---- Targets and raster operations --------------------------------------------------------

Target MakeTarget(Dc& dc) {
    Target t;
    t.dc = &dc;
    State& s = St();
    if (dc.display) {
        t.s = &s.screen;
        t.screen = true;
        t.devX = dc.origin.x;
        t.devY = dc.origin.y;
        for (const RECT& r : dc.visible)
            t.clip.Add(r);
        // Visible rectangles may reach past the screen edge. The fills index the pixel rows
        // directly, so the clip is what keeps them inside the storage.
        t.clip.Intersect(RECT{0, 0, s.screen.width, s.screen.height});
    } else {
        if (!dc.a.bitmap)
            dc.a.bitmap = DefaultBitmap();
        t.s = &dc.a.bitmap->s;
        t.clip = Region(RECT{0, 0, t.s->width, t.s->height});
    }
    if (dc.a.clip) {
        // The DC's clip is relative to its own origin. A copy is shifted, so the DC's region
        // itself stays where it was.
        Region c = *dc.a.clip;
        c.Offset(t.devX, t.devY);
        t.clip.Intersect(c);
    }
    // The viewport moves what is drawn but not the clip. With an origin of (100,50) and a viewport
    // of (10,0), logical (0,0) lands on (110,50).
    t.ox = t.devX + dc.a.viewport.x;
    t.oy = t.devY + dc.a.viewport.y;
    return t;
}

// Surfaces store RGB, but raster operations combine the bits a device would hold: one bit, a
// palette index or the 24-bit colour. FromDevValue leads back to RGB after the operation.
std::uint32_t ToDevValue(Depth d, std::uint32_t rgb) {
    switch (d) {
    case Depth::Mono:
        return MonoOf(rgb) ? 1 : 0;
    case Depth::Palette:
        return NearestSystemIndex(rgb);
    case Depth::TrueColour:
        break;
    }
    return rgb & 0xFFFFFF;
}

std::uint32_t FromDevValue(Depth d, std::uint32_t v) {
    switch (d) {
    case Depth::Mono:
        return (v & 1) ? 0xFFFFFF : 0;
    case Depth::Palette:
        return EntryRgb(St().sysPal[v & 0xFF]);
    case Depth::TrueColour:
        break;
    }
    return v & 0xFFFFFF;
}

// The bits a device value uses. ApplyRop3 works with complements, which set the high bits too, so
// the result has to be cut to this width.
std::uint32_t DevMask(Depth d) {
    switch (d) {
    case Depth::Mono:
        return 1;
    case Depth::Palette:
        return 0xFF;
    case Depth::TrueColour:
        break;
    }
    return 0xFFFFFF;
}

// Bit i of the code is the result for pattern, source and destination bits P S D with
// i = P*4 + S*2 + D (so SRCCOPY's 0xCC is "S", PATCOPY's 0xF0 "P").
std::uint32_t ApplyRop3(std::uint8_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d,
                        std::uint32_t mask) {
    std::uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((rop >> i) & 1))
            continue;
        // Adds the term for one row of the truth table, for the whole value at once. 0x5A has bits
        // 1, 3, 4 and 6 set, the rows where P and D differ, so it is P XOR D: p = 0x0F and d =
        // 0xFF give 0xF0.
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r & mask;
}

// R2_ codes are 1 + a truth table over pen and destination bits (i = P*2 + D).
std::uint8_t Rop2ToRop3(int rop2) {
    // The source bit is ignored, so each two-input result appears twice. R2_XORPEN is 7, its table
    // 6 (bits 1 and 2), which spreads to bits 1, 3, 4 and 6: 0x5A.
    const int r = (rop2 - 1) & 15;
    std::uint8_t out = 0;
    for (int i = 0; i < 8; ++i) {
        const int p = (i >> 2) & 1, d = i & 1;
        if ((r >> (p * 2 + d)) & 1)
            out |= static_cast<std::uint8_t>(1 << i);
    }
    return out;
}

void PutPixel(Target& t, int x, int y, std::uint32_t rgb, int rop2) {
    // Does no clipping, so the caller must have tested the point against t.clip.
    std::uint32_t& px = t.s->At(x, y);
    if (rop2 == R2_COPYPEN) {
        px = rgb;
    } else {
        const Depth d = t.s->depth;
        // With just the static colours in the palette, R2_NOT over white turns index 255 into 0,
        // which is black.
        const std::uint32_t v =
            ApplyRop3(Rop2ToRop3(rop2), ToDevValue(d, rgb), 0, ToDevValue(d, px), DevMask(d));
        px = FromDevValue(d, v);
    }
    if (t.screen)
        MarkScreenChanged();
}

std::uint32_t TextColour(const Target& t) {
    return DeviceColour(*t.dc, t.s->depth, t.dc->a.textColour);
}

std::uint32_t BkColour(const Target& t) {
    return DeviceColour(*t.dc, t.s->depth, t.dc->a.bkColour);
}

namespace {

// The 8 x 8 hatch patterns (HS_HORIZONTAL .. HS_DIAGCROSS), one byte per row, bit 7 left.
bool HatchBit(ULONG_PTR style, int x, int y) {
    // The mask also wraps negative coordinates: -1 becomes 7, so the pattern continues without a
    // seam left of or above the origin.
    x &= 7;
    y &= 7;
    switch (style) {
    case HS_HORIZONTAL:
        return y == 7;
    case HS_VERTICAL:
        return x == 7;
    case HS_FDIAGONAL:
        return x == y;
    case HS_BDIAGONAL:
        return x == 7 - y;
    case HS_CROSS:
        return x == 7 || y == 7;
    case HS_DIAGCROSS:
        return x == y || x == 7 - y;
    default:
        return false;
    }
}

} // namespace

// Works out once what is the same for the whole fill, leaving At() a cheap choice per pixel. The
// target and brush are used again in At(), so both must outlive the ink.
BrushInk::BrushInk(const Target& target, const Brush* brush) : t(target), b(brush) {
    if (!b)
        return;
    const Depth d = t.s->depth;
    if (b->lb.lbStyle == BS_SOLID || b->lb.lbStyle == BS_HATCHED)
        solid = DeviceColour(*t.dc, d, b->sysColor >= 0 ? SysColor(b->sysColor) : b->lb.lbColor);
    fore = TextColour(t);
    back = BkColour(t);
    // A monochrome pattern takes the text and background colours instead, so it needs no mapper.
    if (b->lb.lbStyle == BS_PATTERN && b->pattern && b->pattern->depth != Depth::Mono)
        mapper.emplace(*t.dc, d);
}

// Gives the brush colour for a surface pixel. False means the pixel must be left as it is, as in
// the gaps of a hatch drawn with a transparent background.
bool BrushInk::At(int x, int y, std::uint32_t& out) {
    if (!b) {
        out = 0;
        return true;
    }
    switch (b->lb.lbStyle) {
    case BS_SOLID:
        out = solid;
        return true;
    case BS_HATCHED: {
        // Patterns are anchored to the DC's origin, so separate fills line up and the pattern
        // moves with the window.
        const int bx = x - t.devX, by = y - t.devY;
        if (HatchBit(b->lb.lbHatch, bx, by)) {
            out = solid;
            return true;
        }
        if (t.dc->a.bkMode != OPAQUE)
            return false;
        out = back;
        return true;
    }
    case BS_PATTERN: {
        const Surface& p = *b->pattern;
        // In C++ the remainder keeps the sign of the dividend, so the width is added and the
        // remainder taken again: -3 with width 8 gives -3, then 5.
        const int bx = ((x - t.devX) % p.width + p.width) % p.width;
        const int by = ((y - t.devY) % p.height + p.height) % p.height;
        const std::uint32_t c = p.px[static_cast<size_t>(by) * p.width + bx];
        // In a monochrome pattern zero bits take the text colour and set bits the background
        // colour.
        if (p.depth == Depth::Mono)
            out = c ? back : fore;
        else
            out = (*mapper)(c);
        return true;
    }
    default:
        return false;
    }
}

bool FillBrush(Target& t, const RECT& r, const Brush* brush, std::uint8_t rop3) {
    // A null brush draws nothing whatever the raster operation, and the result says so.
    if (brush && brush->lb.lbStyle == BS_NULL)
        return false;
    // The high half of the code holds the results for P = 1, the low half those for P = 0. Equal
    // halves, as in 0x55 (invert the destination), mean the pattern has no effect. The brush is
    // then dropped so that hatch gaps do not leave pixels out.
    const bool usesPattern = ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
    if (!usesPattern)
        brush = nullptr;
    BrushInk ink(t, brush);
    const Depth d = t.s->depth;
    const std::uint32_t mask = DevMask(d);
    bool touched = false;
    // The clip rectangles are disjoint, so a pixel is combined once. With an overlap, an XOR fill
    // would undo itself there.
    for (const RECT& c : t.clip.rects()) {
        RECT i;
        if (!Intersected(c, r, i))
            continue;
        touched = true;
        // A plain copy of a solid colour needs neither the pattern lookup nor the way through
        // device values.
        const bool fast = rop3 == 0xF0 && (!brush || brush->lb.lbStyle == BS_SOLID);
        for (int y = i.top; y < i.bottom; ++y) {
            std::uint32_t* row = &t.s->At(0, y);
            for (int x = i.left; x < i.right; ++x) {
                if (fast) {
                    row[x] = ink.solid;
                    continue;
                }
                std::uint32_t p = 0;
                if (!ink.At(x, y, p))
                    continue;
                if (rop3 == 0xF0) {
                    row[x] = p;
                    continue;
                }
                // The source is given as 0, so a code that depends on S is worked out as if the
                // source bits were clear.
                const std::uint32_t v =
                    ApplyRop3(rop3, ToDevValue(d, p), 0, ToDevValue(d, row[x]), mask);
                row[x] = FromDevValue(d, v);
            }
        }
    }
    // One step of the generation covers the whole fill, and a fill outside the clip leaves it
    // alone.
    if (touched && t.screen)
        MarkScreenChanged();
    return touched;
}

// Stores rgb unchanged, so the caller passes a colour already fitted to the surface, for example
// from DeviceColour.
void FillColour(Target& t, const RECT& r, std::uint32_t rgb) {
    bool touched = false;
    for (const RECT& c : t.clip.rects()) {
        RECT i;
        if (!Intersected(c, r, i))
            continue;
        touched = true;
        for (int y = i.top; y < i.bottom; ++y)
            std::fill(&t.s->At(i.left, y), &t.s->At(i.left, y) + (i.right - i.left), rgb);
    }
    if (touched && t.screen)
        MarkScreenChanged();
}

} // namespace sim::gdi

// ---- The screen ---------------------------------------------------------------------------

namespace sim::screen {

int Width() {
    return sim::gdi::St().screen.width;
}

int Height() {
    return sim::gdi::St().screen.height;
}

int BitsPerPixel() {
    return sim::gdi::St().screen.bitsPixel;
}

Pixels Capture() {
    // St() has to come before the lock: it may run ResetState, which takes the same non-recursive
    // mutex and would otherwise deadlock.
    sim::gdi::State& s = sim::gdi::St();
    std::lock_guard<std::mutex> lock(sim::gdi::g_screenMutex);
    Pixels p;
    p.width = s.screen.width;
    p.height = s.screen.height;
    p.rgb = s.screen.px;
    return p;
}

std::uint64_t Generation() {
    // Lets a pending reset happen first, so that the number returned already counts it.
    sim::gdi::St();
    return sim::gdi::g_generation.load();
}

} // namespace sim::screen
