// Device contexts, objects, clipping, coordinates, device capabilities and palettes.
#include "sim/gdi/device.h"
#include "sim/gdi/state.h"
#include "sim/kernel/machine.h"

#include <algorithm>
#include <cstring>

using namespace sim::gdi;

namespace sim::gdi {
namespace {

// Context handles and object handles index two tables in the shared state, and each call here
// starts by looking its handle up. Selecting, moving the origin or clipping changes only the
// attribute bundle `a` of a context; MakeTarget later turns the context into a surface, offsets
// and a clip region for whoever draws or asks. SaveDC stacks copies of that bundle and RestoreDC
// puts one back, so whatever belongs in it is saved with it. Objects are shared pointers: the
// table holds one reference and each selection another. Bitmaps also carry a back reference to
// their context, which must be updated whenever the selected bitmap changes. RealizePalette is the
// one call here that rewrites the system palette all contexts share.
void DefaultAttrs(DcAttrs& a) {
    a = DcAttrs{};
    a.pen = std::static_pointer_cast<Pen>(Stock(BLACK_PEN));
    a.brush = std::static_pointer_cast<Brush>(Stock(WHITE_BRUSH));
    a.font = std::static_pointer_cast<Font>(Stock(SYSTEM_FONT));
    a.palette = std::static_pointer_cast<Palette>(Stock(DEFAULT_PALETTE));
}

// The table takes ownership of the context. The returned handle is the table key in pointer form,
// not the address of the Dc, so it has to be looked up and must not be dereferenced.
HDC AddDc(std::unique_ptr<Dc> dc) {
    const std::uintptr_t v = NewHandleValue();
    St().dcs[v] = std::move(dc);
    return reinterpret_cast<HDC>(v);
}

// Points the bitmaps' back references at the context that now holds them.
void BitmapMoved(HDC hdc, const std::shared_ptr<Bitmap>& from, const std::shared_ptr<Bitmap>& to) {
    if (from == to)
        return;
    // The comparison with `hdc` matters for saved states. If a bitmap was saved here, replaced,
    // and then selected into a second context, deleting this context must not clear the reference
    // that now names the second one.
    if (from && !from->stock && from->selectedInto == hdc)
        from->selectedInto = nullptr;
    // Stock bitmaps get no back reference, which is what lets one of them sit in several contexts
    // at the same time.
    if (to && !to->stock)
        to->selectedInto = hdc;
}

} // namespace

// No bitmap is selected here, unlike in CreateCompatibleDC, so code that reads `a.bitmap` has to
// check `display` or test for null first.
HDC CreateDisplayDC(HWND owner, POINT origin, std::vector<RECT> visibleScreenRects) {
    auto dc = std::make_unique<Dc>();
    dc->display = true;
    dc->owner = owner;
    dc->origin = origin;
    dc->visible = std::move(visibleScreenRects);
    DefaultAttrs(dc->a);
    return AddDc(std::move(dc));
}

// Only the origin and the visible rectangles change; selected objects, clip region and viewport
// stay. Both fields lie outside the attribute bundle, so a later RestoreDC does not bring back an
// old window position. An unknown handle or a memory context is ignored.
void SetDisplayDCArea(HDC hdc, POINT origin, std::vector<RECT> visibleScreenRects) {
    auto& dcs = St().dcs;
    auto it = dcs.find(reinterpret_cast<std::uintptr_t>(hdc));
    if (it == dcs.end() || !it->second->display)
        return;
    it->second->origin = origin;
    it->second->visible = std::move(visibleScreenRects);
}

bool IsDisplayDC(HDC hdc) {
    auto& dcs = St().dcs;
    auto it = dcs.find(reinterpret_cast<std::uintptr_t>(hdc));
    return it != dcs.end() && it->second->display;
}

bool DeleteDisplayDC(HDC hdc) {
    // DeleteDC accepts either sort of context, so the test has to come first to keep a memory
    // context from being deleted through this call.
    if (!IsDisplayDC(hdc))
        return false;
    return DeleteDC(hdc) != FALSE;
}

} // namespace sim::gdi

namespace {

Depth TargetDepth(Dc& dc) {
    return MakeTarget(dc).s->depth;
}

// Copies the smaller of the two sizes: a 16-byte description with c = 4 yields 4 bytes and a
// result of 4. `c` must not be negative, because the cast would turn it into a huge count and the
// whole description would be written; GetObjectA rejects that case beforehand.
void CopyOut(const void* src, size_t size, int c, LPVOID pv, int& result) {
    const size_t n = std::min(size, static_cast<size_t>(c));
    std::memcpy(pv, src, n);
    result = static_cast<int>(n);
}

} // namespace

extern "C" {

// ---- Device contexts ------------------------------------------------------------------------

// Every memory context is compatible with the screen; `hdc` only has to be valid.
HDC WINAPI CreateCompatibleDC(HDC hdc) {
    if (hdc && !FindDc(hdc))
        return nullptr;
    auto dc = std::make_unique<Dc>();
    DefaultAttrs(dc->a);
    // A memory context starts with a bitmap in place, so SelectObject can read the handle of the
    // previous one without a null test.
    dc->a.bitmap = DefaultBitmap();
    return AddDc(std::move(dc));
}

// Deletes memory contexts and, for the window system's ReleaseDC, display contexts. The
// objects selected into it are released; one deleted while selected goes with it.
BOOL WINAPI DeleteDC(HDC hdc) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    // The back references have to go before the context does. A bitmap still naming the erased
    // context could not be selected into another one, and DeleteObject would keep refusing it.
    BitmapMoved(hdc, dc->a.bitmap, nullptr);
    for (auto& s : dc->saved)
        BitmapMoved(hdc, s.bitmap, nullptr);
    // Destroying the Dc drops its shared pointers, which frees those objects that had already been
    // removed from the object table.
    St().dcs.erase(reinterpret_cast<std::uintptr_t>(hdc));
    return TRUE;
}

int WINAPI SaveDC(HDC hdc) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return 0;
    // The copy includes the shared pointers, so a pen or brush deleted after this call still
    // exists when the state is restored. The result is the new depth of the stack, which is the
    // 1-based level RestoreDC expects.
    dc->saved.push_back(dc->a);
    return static_cast<int>(dc->saved.size());
}

// A positive level restores that SaveDC's state, a negative one counts back from the
// latest (-1); the states saved after it are dropped.
BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    const int count = static_cast<int>(dc->saved.size());
    // With three saved states, -1 gives 3 + 1 - 1 = 3, the latest, and -3 gives 1, the oldest.
    // Both 0 and -4 end up as level 0 and are refused below.
    const int level = nSavedDC < 0 ? count + 1 + nSavedDC : nSavedDC;
    if (level < 1 || level > count) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The state is copied out first because the resize destroys it along with the later ones:
    // restoring level 2 of 3 leaves one saved state. BitmapMoved then needs the outgoing bitmap,
    // so it runs before `a` is overwritten.
    DcAttrs restored = dc->saved[level - 1];
    dc->saved.resize(level - 1);
    BitmapMoved(hdc, dc->a.bitmap, restored.bitmap);
    dc->a = std::move(restored);
    return TRUE;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
    if (!FindDc(hdc))
        return 0;
    // The answers describe the screen whatever the context is, so a memory context holding a
    // monochrome bitmap still reports the screen's depth.
    const Surface& s = St().screen;
    const bool pal = s.depth == Depth::Palette;
    switch (index) {
    case HORZRES:
        return s.width;
    case VERTRES:
        return s.height;
    case BITSPIXEL:
        return s.bitsPixel;
    case PLANES:
        return 1;
    case NUMCOLORS:
        // On a palette screen this counts the 20 static colours, not the 256 entries; -1 stands
        // for more colours than the call reports.
        return pal ? 20 : -1;
    case SIZEPALETTE:
        return pal ? 256 : 0;
    case NUMRESERVED:
        return pal ? 20 : 0;
    case RASTERCAPS:
        return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHBLT | (pal ? RC_PALETTE : 0);
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    default:
        return 0;
    }
}

HWND WINAPI WindowFromDC(HDC hDC) {
    Dc* dc = FindDc(hDC);
    return dc ? dc->owner : nullptr;
}

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    if (lppt)
        *lppt = dc->a.viewport;
    dc->a.viewport = {Pin(x), Pin(y)};
    return TRUE;
}

BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    if (!lppoint)
        return sim::Fail(ERROR_INVALID_PARAMETER);
    *lppoint = dc->a.viewport;
    return TRUE;
}

BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    if (lppt)
        *lppt = dc->a.viewport;
    // The sum is formed in 64 bits, so two large offsets cannot overflow before Pin narrows the
    // result.
    dc->a.viewport.x = Pin(static_cast<long long>(dc->a.viewport.x) + x);
    dc->a.viewport.y = Pin(static_cast<long long>(dc->a.viewport.y) + y);
    return TRUE;
}

// ---- Objects --------------------------------------------------------------------------------

HGDIOBJ WINAPI GetStockObject(int i) {
    auto o = Stock(i);
    return o ? o->handle : nullptr;
}

// Pens, brushes and fonts go into any context; bitmaps only into a memory context and
// into one context at a time; palettes only through SelectPalette.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return nullptr;
    auto o = FindShared(h);
    if (!o) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HGDIOBJ prev = nullptr;
    switch (o->kind) {
    case Kind::Pen:
        // The handle comes from the object itself, not from the table. If the old pen was deleted
        // while selected, its handle is still returned but no longer finds an object.
        prev = dc->a.pen->handle;
        dc->a.pen = std::static_pointer_cast<Pen>(o);
        return prev;
    case Kind::Brush:
        prev = dc->a.brush->handle;
        dc->a.brush = std::static_pointer_cast<Brush>(o);
        return prev;
    case Kind::Font:
        prev = dc->a.font->handle;
        dc->a.font = std::static_pointer_cast<Font>(o);
        return prev;
    case Kind::Bitmap: {
        auto b = std::static_pointer_cast<Bitmap>(o);
        // Selecting a bitmap again into the context that already holds it is allowed, since its
        // back reference equals `hdc`.
        if (dc->display || (b->selectedInto && b->selectedInto != hdc)) {
            ::SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        prev = dc->a.bitmap->handle;
        // Must run before the assignment: the first argument is the context's own pointer and
        // would otherwise already name the new bitmap.
        BitmapMoved(hdc, dc->a.bitmap, b);
        dc->a.bitmap = b;
        return prev;
    }
    case Kind::Palette:
        break;
    }
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// Stock objects are not deleted, yet the call succeeds, as on NT. A pen, brush, font or
// palette still selected into a context lives on until the context lets it go; a bitmap
// selected into a memory context cannot be deleted.
BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    if (!ho)
        return sim::Fail(ERROR_INVALID_PARAMETER);
    auto o = FindShared(ho);
    if (!o)
        return sim::Fail(ERROR_INVALID_HANDLE);
    if (o->stock)
        return TRUE;
    // This refusal sets no error code, unlike the two failures above it.
    if (o->kind == Kind::Bitmap && static_cast<Bitmap&>(*o).selectedInto)
        return FALSE;
    // Removes the handle and the table's reference only. Contexts and saved states that hold the
    // object keep it alive, but the handle cannot be looked up again.
    St().objects.erase(reinterpret_cast<std::uintptr_t>(ho));
    return TRUE;
}

// Copies up to `c` bytes of the object's description (LOGPEN, LOGBRUSH, LOGFONTA, BITMAP,
// or a palette's entry count as a WORD) and returns how many; without a buffer returns
// the full size.
int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
    auto o = FindShared(h);
    if (!o) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A negative count matters only with a buffer; without one, `c` is never read and the full
    // size is returned.
    if (pv && c < 0) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int result = 0;
    switch (o->kind) {
    case Kind::Pen: {
        const LOGPEN lp = static_cast<Pen&>(*o).lp;
        if (!pv)
            return sizeof lp;
        CopyOut(&lp, sizeof lp, c, pv, result);
        break;
    }
    case Kind::Brush: {
        const Brush& b = static_cast<Brush&>(*o);
        LOGBRUSH lb = b.lb;
        // A brush with a system colour index reports the colour SysColor gives for it now, not
        // what its own LOGBRUSH holds.
        if (b.sysColor >= 0)
            lb.lbColor = SysColor(b.sysColor);
        if (!pv)
            return sizeof lb;
        CopyOut(&lb, sizeof lb, c, pv, result);
        break;
    }
    case Kind::Font: {
        const LOGFONTA lf = static_cast<Font&>(*o).lf;
        if (!pv)
            return sizeof lf;
        CopyOut(&lf, sizeof lf, c, pv, result);
        break;
    }
    case Kind::Bitmap: {
        const Surface& s = static_cast<Bitmap&>(*o).s;
        BITMAP bm{};
        bm.bmWidth = s.width;
        bm.bmHeight = s.height;
        // Rows are rounded up to 16 bits, matching the stride CreateBitmap reads. A monochrome row
        // of 17 pixels gives (17 + 15) / 16 * 2 = 4 bytes; 3 pixels of 24 bits give (72 + 15) / 16
        // * 2 = 10.
        bm.bmWidthBytes = ((s.width * s.bitsPixel + 15) / 16) * 2;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(s.bitsPixel);
        if (!pv)
            return sizeof bm;
        CopyOut(&bm, sizeof bm, c, pv, result);
        break;
    }
    case Kind::Palette: {
        const WORD n = static_cast<WORD>(static_cast<Palette&>(*o).entries.size());
        if (!pv)
            return sizeof n;
        CopyOut(&n, sizeof n, c, pv, result);
        break;
    }
    }
    return result;
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
    // Contexts live in a table of their own, so a handle is tried there before the object lookup.
    auto& dcs = St().dcs;
    auto it = dcs.find(reinterpret_cast<std::uintptr_t>(h));
    if (it != dcs.end())
        return it->second->display ? OBJ_DC : OBJ_MEMDC;
    Object* o = FindObject(h);
    if (!o) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (o->kind) {
    case Kind::Pen:
        return OBJ_PEN;
    case Kind::Brush:
        return OBJ_BRUSH;
    case Kind::Font:
        return OBJ_FONT;
    case Kind::Bitmap:
        return OBJ_BITMAP;
    case Kind::Palette:
        return OBJ_PAL;
    }
    return 0;
}

// A display context has no bitmap to answer for OBJ_BITMAP.
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_PEN:
        return dc->a.pen->handle;
    case OBJ_BRUSH:
        return dc->a.brush->handle;
    case OBJ_FONT:
        return dc->a.font->handle;
    case OBJ_PAL:
        return dc->a.palette->handle;
    case OBJ_BITMAP:
        return dc->a.bitmap ? dc->a.bitmap->handle : nullptr;
    default:
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

// ---- Pens and brushes -----------------------------------------------------------------------

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
    if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<Pen>();
    p->lp.lopnStyle = static_cast<UINT>(iStyle);
    // A negative width is stored as 0, and GetObjectA reports it so. The line code raises 0 to 1,
    // so such a pen draws one pixel wide.
    p->lp.lopnWidth = {std::max(cWidth, 0), 0};
    p->lp.lopnColor = color;
    return static_cast<HPEN>(Register(p));
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen) {
    if (!plpen) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The style check is left to CreatePen. A style too large for an int turns negative in the
    // cast and is refused there as well. Only the x part of the width is used.
    return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    auto b = std::make_shared<Brush>();
    b->lb.lbStyle = BS_SOLID;
    b->lb.lbColor = color;
    return static_cast<HBRUSH>(Register(b));
}

HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
    auto bm = FindAs<Bitmap>(hbm, Kind::Bitmap);
    if (!bm) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto b = std::make_shared<Brush>();
    b->lb.lbStyle = BS_PATTERN;
    b->lb.lbHatch = reinterpret_cast<ULONG_PTR>(hbm);
    // The brush owns a copy of the pixels, so drawing into the bitmap or deleting it afterwards
    // does not change the brush. The handle kept in lbHatch is just what GetObjectA reports.
    b->pattern = std::make_shared<Surface>(bm->s);
    return static_cast<HBRUSH>(Register(b));
}

// Solid and pattern descriptions go through the calls that make those brushes, so their checks
// apply here too. Styles without a case, and hatches beyond the last known one, leave the switch
// and fail at the end.
HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush) {
    if (!plbrush) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    switch (plbrush->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(plbrush->lbColor);
    case BS_NULL: {
        auto b = std::make_shared<Brush>();
        b->lb.lbStyle = BS_NULL;
        return static_cast<HBRUSH>(Register(b));
    }
    case BS_HATCHED: {
        if (plbrush->lbHatch > HS_DIAGCROSS)
            break;
        auto b = std::make_shared<Brush>();
        b->lb = *plbrush;
        return static_cast<HBRUSH>(Register(b));
    }
    case BS_PATTERN:
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(plbrush->lbHatch));
    default:
        break;
    }
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// ---- Clipping -------------------------------------------------------------------------------

// The rectangles are logical; the clip region is kept in device coordinates, so a later
// change of the viewport origin does not move it (as on NT). The result is the type of
// the region the context now draws in.
int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return ERROR;
    // Only the viewport origin is added, not the window's place on the screen. With the viewport
    // at (10, 0), a rectangle (0, 0, 50, 50) is stored as (10, 0, 60, 50) and stays there when the
    // viewport moves.
    const RECT r = Offset(RECT{left, top, right, bottom}, dc->a.viewport.x, dc->a.viewport.y);
    // A context without a clip region is unrestricted, so the first call starts from a region
    // covering everything and narrows that.
    if (!dc->a.clip)
        dc->a.clip = Region(kEverything);
    dc->a.clip->Intersect(r);
    return MakeTarget(*dc).clip.Type();
}

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return ERROR;
    const RECT r = Offset(RECT{left, top, right, bottom}, dc->a.viewport.x, dc->a.viewport.y);
    // The subtraction needs a region to cut from; starting from an empty one would leave nothing
    // to draw in instead of everything but the rectangle.
    if (!dc->a.clip)
        dc->a.clip = Region(kEverything);
    dc->a.clip->Subtract(r);
    return MakeTarget(*dc).clip.Type();
}

int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return ERROR;
    if (!lprect) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    const Target t = MakeTarget(*dc);
    RECT b = t.clip.Bounds();
    // The bounds are in surface coordinates and are moved back to logical ones. An empty region's
    // box is passed on unshifted, so the offsets do not turn it into odd coordinates.
    if (!t.clip.empty()) {
        b.left -= t.ox;
        b.right -= t.ox;
        b.top -= t.oy;
        b.bottom -= t.oy;
    }
    *lprect = b;
    return t.clip.Type();
}

BOOL WINAPI PtVisible(HDC hdc, int x, int y) {
    Dc* dc = FindDc(hdc);
    // A bad handle gives -1, which is neither TRUE nor FALSE; a caller testing merely for nonzero
    // would take it as visible.
    if (!dc)
        return -1;
    const Target t = MakeTarget(*dc);
    return t.clip.Contains(Pin(static_cast<long long>(x) + t.ox),
                           Pin(static_cast<long long>(y) + t.oy));
}

BOOL WINAPI RectVisible(HDC hdc, const RECT* lprect) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    if (!lprect)
        return sim::Fail(ERROR_INVALID_PARAMETER);
    Target t = MakeTarget(*dc);
    RECT r = *lprect;
    // Reversed corners are put in order, since such a rectangle would otherwise count as empty and
    // never be visible.
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    // This narrows the target built for this call, which serves as scratch space for the test.
    t.clip.Intersect(Offset(r, t.ox, t.oy));
    return !t.clip.empty();
}

// ---- Palettes -------------------------------------------------------------------------------

HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal) {
    if (!plpal || plpal->palVersion != 0x300 || plpal->palNumEntries == 0 ||
        plpal->palNumEntries > 1024) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<Palette>();
    // The caller must supply as many entries as palNumEntries says. They are copied, flags
    // included, because RealizePalette decides by the flags; the map to system indexes is filled
    // there too.
    p->entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
    p->epoch = 0;
    return static_cast<HPALETTE>(Register(p));
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return nullptr;
    auto p = FindAs<Palette>(hPal, Kind::Palette);
    if (!p) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HPALETTE prev = static_cast<HPALETTE>(dc->a.palette->handle);
    dc->a.palette = p;
    // Selecting leaves the system palette as it is; the flag takes effect in RealizePalette. It is
    // part of the attribute bundle, so SaveDC and RestoreDC carry it along with the palette.
    dc->a.paletteBackground = bForceBkgd != FALSE;
    return prev;
}

// The system palette of an 8-bit screen: 256 entries, the static colours in the first and
// last ten. A foreground realization (SelectPalette without bForceBkgd; which window is
// in the foreground is not looked at) gives the logical palette the 236 free entries,
// starting again from the first; a background one takes only entries still free and
// maps the rest to the nearest colour present. Colours equal to one already there
// collapse onto it unless the entry has PC_NOCOLLAPSE or PC_RESERVED; PC_EXPLICIT
// entries name a system index. Returns how many system palette entries changed, so
// realizing the same palette again returns 0. A true-colour screen has no palette: 0.
UINT WINAPI RealizePalette(HDC hdc) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return GDI_ERROR;
    State& s = St();
    Palette& p = *dc->a.palette;
    if (s.screen.depth != Depth::Palette || p.stock)
        return 0;
    // The work is done on copies, so the old system palette is still there to compare with when
    // the changes are counted.
    auto pal = s.sysPal;
    auto used = s.sysPalUsed;
    // Indexes 10 to 245 are the 236 free entries. Only their marks are cleared; the colours stay
    // until an entry is taken again, so an unchanged palette lands on the same entries with the
    // same colours.
    if (!dc->a.paletteBackground)
        for (int j = 10; j < 246; ++j)
            used[j] = false;
    p.map.assign(p.entries.size(), 0);
    for (size_t i = 0; i < p.entries.size(); ++i) {
        const PALETTEENTRY& e = p.entries[i];
        if (e.peFlags & PC_EXPLICIT) {
            p.map[i] = static_cast<std::uint8_t>(e.peRed);
            continue;
        }
        const std::uint32_t rgb = EntryRgb(e);
        int found = -1;
        // Say a foreground palette begins with the same non-static colour twice. The first copy
        // takes index 10 and the second collapses onto it, so both map to 10; with PC_NOCOLLAPSE
        // on the second, it takes 11 instead.
        if (!(e.peFlags & (PC_NOCOLLAPSE | PC_RESERVED)))
            for (int j = 0; j < 256 && found < 0; ++j)
                if (used[j] && EntryRgb(pal[j]) == rgb)
                    found = j;
        for (int j = 10; j < 246 && found < 0; ++j)
            if (!used[j]) {
                found = j;
                used[j] = true;
                pal[j] = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
            }
        // Reached only when every free entry is taken, so the search below has candidates. The
        // largest squared distance is 3 * 255 * 255 = 195075, well under the starting value, so an
        // index is found; on a tie the lower index wins.
        if (found < 0) {
            int bestD = 1 << 30;
            for (int j = 0; j < 256; ++j) {
                if (!used[j])
                    continue;
                const std::uint32_t c = EntryRgb(pal[j]);
                const int dr = static_cast<int>(c >> 16) - e.peRed;
                const int dg = static_cast<int>((c >> 8) & 0xFF) - e.peGreen;
                const int db = static_cast<int>(c & 0xFF) - e.peBlue;
                const int d = dr * dr + dg * dg + db * db;
                if (d < bestD) {
                    bestD = d;
                    found = j;
                }
            }
        }
        p.map[i] = static_cast<std::uint8_t>(found);
    }
    UINT changed = 0;
    bool reassigned = false;
    // Two different questions are answered here. `changed` counts entries in use that are new or
    // have a new colour; `reassigned` tells whether an entry used before was given up or
    // recoloured. If five entries at 10 to 14 give way to three other colours, `changed` is 3, and
    // `reassigned` is set by the recoloured entries as well as by 13 and 14.
    for (int j = 10; j < 246; ++j) {
        const bool colourChanged = EntryRgb(pal[j]) != EntryRgb(s.sysPal[j]);
        if (used[j] && (!s.sysPalUsed[j] || colourChanged))
            ++changed;
        if (s.sysPalUsed[j] && (!used[j] || colourChanged))
            reassigned = true;
    }
    s.sysPal = pal;
    s.sysPalUsed = used;
    // Cached nearest-colour answers were found among the old entries and may be wrong for the new
    // set.
    if (changed || reassigned)
        s.nearestCache.clear();
    // Filling entries that were free disturbs no earlier palette's map, so the epoch advances only
    // when a used entry was lost or recoloured.
    if (reassigned)
        ++s.sysPalEpoch;
    // Stamped after the increment, so this palette carries the current epoch while those realized
    // earlier keep an older number.
    p.epoch = s.sysPalEpoch;
    return changed;
}

// Without a buffer: the number of entries.
UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries,
                              LPPALETTEENTRY pPalEntries) {
    auto p = FindAs<Palette>(hpal, Kind::Palette);
    if (!p) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const UINT count = static_cast<UINT>(p->entries.size());
    if (!pPalEntries)
        return count;
    // Besides answering 0, this keeps the unsigned `count - iStart` below from wrapping. With 20
    // entries, a start of 18 and 5 wanted, 2 are copied.
    if (iStart >= count)
        return 0;
    const UINT n = std::min(cEntries, count - iStart);
    std::copy_n(p->entries.begin() + iStart, n, pPalEntries);
    return n;
}

// A true-colour screen has no system palette: 0.
UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries,
                                    LPPALETTEENTRY pPalEntries) {
    if (!FindDc(hdc))
        return 0;
    const State& s = St();
    if (s.screen.depth != Depth::Palette)
        return 0;
    if (!pPalEntries)
        return 256;
    // The same guard for the fixed size of 256: a start of 250 with 10 wanted copies 6.
    if (iStart >= 256)
        return 0;
    const UINT n = std::min(cEntries, 256 - iStart);
    std::copy_n(s.sysPal.begin() + iStart, n, pPalEntries);
    return n;
}

UINT WINAPI GetNearestPaletteIndex(HPALETTE h, COLORREF color) {
    auto p = FindAs<Palette>(h, Kind::Palette);
    if (!p) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return CLR_INVALID;
    }
    // The search runs over the palette's own entries, so the result is a logical index and the
    // palette need not be selected or realized.
    std::vector<std::uint32_t> colours;
    for (const PALETTEENTRY& e : p->entries)
        colours.push_back(EntryRgb(e));
    return static_cast<UINT>(
        NearestOf(colours.data(), static_cast<int>(colours.size()), ToRgb(color)));
}

// The colour the context's surface shows for `color`.
COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return CLR_INVALID;
    // The depth is that of the surface the context draws on, so a memory context answers for its
    // bitmap, where GetDeviceCaps would answer for the screen.
    return ToColorRef(DeviceColour(*dc, TargetDepth(*dc), color));
}

} // extern "C"
