// Drawing primitives, 3D edges, bitmaps and block transfers.
#include "sim/gdi/device.h"
#include "sim/gdi/state.h"
#include "sim/kernel/machine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace sim::gdi;

namespace {

RECT Normalized(long long l, long long t, long long r, long long b) {
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    return {Pin(l), Pin(t), Pin(r), Pin(b)};
}

RECT ToSurface(const Target& t, const RECT& r) {
    return Offset(r, t.ox, t.oy);
}

bool UsesSource(std::uint8_t rop) {
    return ((rop >> 2) & 0x33) != (rop & 0x33);
}

bool UsesPattern(std::uint8_t rop) {
    return ((rop >> 4) & 0x0F) != (rop & 0x0F);
}

// A solid brush of a pen's colour, for the wide outlines of Rectangle.
Brush SolidOf(COLORREF c) {
    Brush b;
    b.lb.lbStyle = BS_SOLID;
    b.lb.lbColor = c;
    return b;
}

// Dash patterns of NT's cosmetic pens, in pixels on and off.
const std::vector<int>& DashPattern(UINT style) {
    static const std::vector<int> solid{};
    static const std::vector<int> dash{18, 6};
    static const std::vector<int> dot{3, 3};
    static const std::vector<int> dashDot{9, 6, 3, 6};
    static const std::vector<int> dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style & 0x0F) {
    case PS_DASH:
        return dash;
    case PS_DOT:
        return dot;
    case PS_DASHDOT:
        return dashDot;
    case PS_DASHDOTDOT:
        return dashDotDot;
    default:
        return solid;
    }
}

// Plots the pixels of a line from (x0, y0) to (x1, y1) in logical coordinates, the last
// one excluded, with the context's pen and binary raster operation. `step` carries the
// position in the dash pattern from one segment to the next.
void PenLine(Target& t, int x0, int y0, int x1, int y1, long long& step) {
    const Pen& pen = *t.dc->a.pen;
    const UINT style = pen.lp.lopnStyle & 0x0F;
    if (style == PS_NULL)
        return;
    const int width = std::clamp<int>(pen.lp.lopnWidth.x, 1, 1024);
    const std::vector<int>& dashes = width == 1 ? DashPattern(style) : DashPattern(PS_SOLID);
    int period = 0;
    for (int d : dashes)
        period += d;
    const std::uint32_t fore = DeviceColour(*t.dc, t.s->depth, pen.lp.lopnColor);
    const std::uint32_t back = BkColour(t);
    const int rop2 = t.dc->a.rop2;
    // Straight lines start and end where they leave the clip region's bounds, so a line
    // reaching far off the surface costs nothing; the dash pattern keeps its phase.
    x0 = Pin(x0);
    y0 = Pin(y0);
    x1 = Pin(x1);
    y1 = Pin(y1);
    const RECT b = t.clip.Bounds();
    const int bl = b.left - t.ox - width, br = b.right - t.ox + width;
    const int bt = b.top - t.oy - width, bb = b.bottom - t.oy + width;
    if (y0 == y1 && x0 < x1) {
        if (x0 < bl) {
            step += bl - x0;
            x0 = std::min(bl, x1);
        }
        x1 = std::min(x1, std::max(x0, br));
    } else if (y0 == y1 && x0 > x1) {
        if (x0 > br) {
            step += x0 - br;
            x0 = std::max(br, x1);
        }
        x1 = std::max(x1, std::min(x0, bl));
    } else if (x0 == x1 && y0 < y1) {
        if (y0 < bt) {
            step += bt - y0;
            y0 = std::min(bt, y1);
        }
        y1 = std::min(y1, std::max(y0, bb));
    } else if (x0 == x1 && y0 > y1) {
        if (y0 > bb) {
            step += y0 - bb;
            y0 = std::max(bb, y1);
        }
        y1 = std::max(y1, std::min(y0, bt));
    }
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    long long err = static_cast<long long>(dx) + dy;
    int x = x0, y = y0;
    while (x != x1 || y != y1) {
        bool on = true;
        if (period) {
            long long pos = step % period;
            for (size_t i = 0; i < dashes.size(); ++i) {
                if (pos < dashes[i]) {
                    on = i % 2 == 0;
                    break;
                }
                pos -= dashes[i];
            }
        }
        ++step;
        if (on || t.dc->a.bkMode == OPAQUE) {
            const std::uint32_t c = on ? fore : back;
            const int half = (width - 1) / 2;
            for (int py = y - half; py < y - half + width; ++py)
                for (int px = x - half; px < x - half + width; ++px) {
                    const int qx = Pin(static_cast<long long>(px) + t.ox);
                    const int qy = Pin(static_cast<long long>(py) + t.oy);
                    if (t.clip.Contains(qx, qy))
                        PutPixel(t, qx, qy, c, rop2);
                }
        }
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

int SysPixel(const Target& t, int colourIndex) {
    return static_cast<int>(DeviceColour(*t.dc, t.s->depth, SysColor(colourIndex)));
}

// The pixels of a surface as a block transfer reads them: a copy when source and
// destination are the same surface, so overlapping moves read the old pixels.
struct SourcePixels {
    const Surface* s = nullptr;
    Surface copy;
};

bool Blt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
         int wSrc, int hSrc, DWORD rop) {
    Dc* dst = FindDc(hdcDest);
    if (!dst)
        return false;
    const std::uint8_t code = static_cast<std::uint8_t>((rop >> 16) & 0xFF);
    Target t = MakeTarget(*dst);
    const RECT area = ToSurface(t, Normalized(xDest, yDest, static_cast<long long>(xDest) + wDest,
                                              static_cast<long long>(yDest) + hDest));
    if (!UsesSource(code))
        return FillBrush(t, area, dst->a.brush.get(), code), true;
    Dc* src = FindDc(hdcSrc);
    if (!src)
        return false;
    if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0)
        return true;
    Target st = MakeTarget(*src);
    SourcePixels sp;
    sp.s = st.s;
    if (st.s == t.s) {
        sp.copy = *st.s;
        sp.s = &sp.copy;
    }
    const Surface& ss = *sp.s;
    const Depth dd = t.s->depth, sd = ss.depth;
    const std::uint32_t fore = TextColour(t), back = BkColour(t);
    const std::uint32_t srcBk = DeviceColour(*src, sd, src->a.bkColour);
    PictureMapper mapper(*dst, dd);
    // Negative extents mirror, as StretchBlt does.
    const bool mirrorX = (wDest < 0) != (wSrc < 0), mirrorY = (hDest < 0) != (hSrc < 0);
    const int aw = Pin(std::llabs(static_cast<long long>(wDest)));
    const int ah = Pin(std::llabs(static_cast<long long>(hDest)));
    const int asw = Pin(std::llabs(static_cast<long long>(wSrc)));
    const int ash = Pin(std::llabs(static_cast<long long>(hSrc)));
    const int sx0 = Pin(std::min<long long>(xSrc, static_cast<long long>(xSrc) + wSrc) + st.ox);
    const int sy0 = Pin(std::min<long long>(ySrc, static_cast<long long>(ySrc) + hSrc) + st.oy);
    const Brush* brush = UsesPattern(code) ? dst->a.brush.get() : nullptr;
    BrushInk ink(t, brush);
    const std::uint32_t mask = DevMask(dd);
    bool touched = false;
    const bool plainCopy = code == 0xCC && !mirrorX && !mirrorY && aw == asw && ah == ash &&
                           sd == dd && (dd != Depth::Palette || ss.deviceColours);
    for (const RECT& c : t.clip.rects()) {
        const RECT i{std::max(c.left, area.left), std::max(c.top, area.top),
                     std::min(c.right, area.right), std::min(c.bottom, area.bottom)};
        if (i.right <= i.left || i.bottom <= i.top)
            continue;
        if (plainCopy) {
            // Rows of the same format: copy the part that lies inside the source.
            const int dx = sx0 - area.left, dy = sy0 - area.top;
            const int x0 = std::max<int>(i.left, -dx), x1 = std::min<int>(i.right, ss.width - dx);
            const int y0 = std::max<int>(i.top, -dy), y1 = std::min<int>(i.bottom, ss.height - dy);
            for (int y = y0; y < y1 && x0 < x1; ++y) {
                std::copy_n(&ss.px[static_cast<size_t>(y + dy) * ss.width + (x0 + dx)], x1 - x0,
                            &t.s->At(x0, y));
                touched = true;
            }
            continue;
        }
        for (int y = i.top; y < i.bottom; ++y) {
            int ry = static_cast<int>(static_cast<long long>(y - area.top) * ash / ah);
            if (mirrorY)
                ry = ash - 1 - ry;
            const int syy = sy0 + ry;
            if (syy < 0 || syy >= ss.height)
                continue;
            for (int x = i.left; x < i.right; ++x) {
                int rx = static_cast<int>(static_cast<long long>(x - area.left) * asw / aw);
                if (mirrorX)
                    rx = asw - 1 - rx;
                const int sxx = sx0 + rx;
                if (sxx < 0 || sxx >= ss.width)
                    continue;
                std::uint32_t s = ss.px[static_cast<size_t>(syy) * ss.width + sxx];
                if (sd == Depth::Mono && dd != Depth::Mono)
                    s = s ? back : fore;
                else if (sd != Depth::Mono && dd == Depth::Mono)
                    s = s == srcBk ? 0xFFFFFF : 0;
                else if (dd == Depth::Palette && !(sd == Depth::Palette && ss.deviceColours))
                    s = mapper(s);
                std::uint32_t& d = t.s->At(x, y);
                touched = true;
                if (code == 0xCC) {
                    d = s;
                    continue;
                }
                std::uint32_t p = 0;
                if (brush)
                    ink.At(x, y, p);
                d = FromDevValue(dd, ApplyRop3(code, ToDevValue(dd, p), ToDevValue(dd, s),
                                               ToDevValue(dd, d), mask));
            }
        }
    }
    if (touched && t.screen)
        MarkScreenChanged();
    return true;
}

std::shared_ptr<Bitmap> NewBitmap(int w, int h, int bitsPixel, Depth depth) {
    auto b = std::make_shared<Bitmap>();
    b->s.width = w;
    b->s.height = h;
    b->s.bitsPixel = bitsPixel;
    b->s.depth = depth;
    b->s.px.assign(static_cast<size_t>(w) * h, 0);
    return b;
}

// Bitmaps larger than this are refused rather than allocated.
bool SizeAllowed(int w, int h) {
    return w > 0 && h > 0 && w <= 32767 && h <= 32767 &&
           static_cast<long long>(w) * h <= 64LL * 1024 * 1024;
}

} // namespace

namespace sim::gdi {

bool DrawImage(HDC hdc, int x, int y, int cx, int cy, const Image& image) {
    Dc* dc = FindDc(hdc);
    if (!dc || image.width <= 0 || image.height <= 0 ||
        image.argb.size() != static_cast<size_t>(image.width) * image.height)
        return false;
    if (cx <= 0 || cy <= 0)
        return true;
    Target t = MakeTarget(*dc);
    PictureMapper mapper(*dc, t.s->depth);
    const RECT area = ToSurface(
        t, Normalized(x, y, static_cast<long long>(x) + cx, static_cast<long long>(y) + cy));
    bool touched = false;
    for (const RECT& c : t.clip.rects()) {
        const RECT i{std::max(c.left, area.left), std::max(c.top, area.top),
                     std::min(c.right, area.right), std::min(c.bottom, area.bottom)};
        for (int py = i.top; py < i.bottom; ++py) {
            const int iy =
                static_cast<int>(static_cast<long long>(py - area.top) * image.height / cy);
            for (int px = i.left; px < i.right; ++px) {
                const int ix =
                    static_cast<int>(static_cast<long long>(px - area.left) * image.width / cx);
                const std::uint32_t argb = image.argb[static_cast<size_t>(iy) * image.width + ix];
                if ((argb >> 24) == 0)
                    continue;
                t.s->At(px, py) = mapper(argb & 0xFFFFFF);
                touched = true;
            }
        }
    }
    if (touched && t.screen)
        MarkScreenChanged();
    return true;
}

// On an 8-bit screen the bitmap keeps the image's colours; they are matched to the
// device's colours (static ones and a realized palette) when the bitmap is drawn.
HBITMAP CreateBitmapFromImage(const Image& image) {
    if (!SizeAllowed(image.width, image.height) ||
        image.argb.size() != static_cast<size_t>(image.width) * image.height)
        return nullptr;
    const Surface& screen = St().screen;
    auto b = NewBitmap(image.width, image.height, screen.bitsPixel, screen.depth);
    b->s.deviceColours = screen.depth != Depth::Palette;
    for (size_t i = 0; i < image.argb.size(); ++i)
        b->s.px[i] = image.argb[i] & 0xFFFFFF;
    return static_cast<HBITMAP>(Register(b));
}

} // namespace sim::gdi

extern "C" {

// ---- Rectangles -----------------------------------------------------------------------------

// Right and bottom are exclusive. The brush may be a system colour, (HBRUSH)(COLOR_x + 1).
int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    Dc* dc = FindDc(hDC);
    if (!dc)
        return 0;
    if (!lprc) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto brush = ResolveBrush(hbr);
    if (!brush) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    Target t = MakeTarget(*dc);
    FillBrush(t, ToSurface(t, *lprc), brush.get(), 0xF0);
    return 1;
}

int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    Dc* dc = FindDc(hDC);
    if (!dc)
        return 0;
    if (!lprc) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto brush = ResolveBrush(hbr);
    if (!brush) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    Target t = MakeTarget(*dc);
    const RECT r = ToSurface(t, *lprc);
    if (r.right <= r.left || r.bottom <= r.top)
        return 1;
    FillBrush(t, {r.left, r.top, r.right, r.top + 1}, brush.get(), 0xF0);
    FillBrush(t, {r.left, r.bottom - 1, r.right, r.bottom}, brush.get(), 0xF0);
    FillBrush(t, {r.left, r.top, r.left + 1, r.bottom}, brush.get(), 0xF0);
    FillBrush(t, {r.right - 1, r.top, r.right, r.bottom}, brush.get(), 0xF0);
    return 1;
}

BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc) {
    Dc* dc = FindDc(hDC);
    if (!dc)
        return FALSE;
    if (!lprc)
        return sim::Fail(ERROR_INVALID_PARAMETER);
    Target t = MakeTarget(*dc);
    FillBrush(t, ToSurface(t, *lprc), nullptr, 0x55);
    return TRUE;
}

// The frame one pixel wide, every other pixel inverted (those whose device coordinates
// add up to an even number), so drawing it twice removes it.
BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc) {
    Dc* dc = FindDc(hDC);
    if (!dc)
        return FALSE;
    if (!lprc)
        return sim::Fail(ERROR_INVALID_PARAMETER);
    Target t = MakeTarget(*dc);
    const RECT r = ToSurface(t, *lprc);
    if (r.right <= r.left || r.bottom <= r.top)
        return TRUE;
    auto invert = [&](int x, int y) {
        if (((x - t.devX) + (y - t.devY)) % 2 != 0 || !t.clip.Contains(x, y))
            return;
        PutPixel(t, x, y, 0, R2_NOT);
    };
    for (int x = r.left; x < r.right; ++x) {
        invert(x, r.top);
        if (r.bottom - 1 > r.top)
            invert(x, r.bottom - 1);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        invert(r.left, y);
        if (r.right - 1 > r.left)
            invert(r.right - 1, y);
    }
    return TRUE;
}

// The outline takes the pen (right and bottom edges at right - 1 and bottom - 1), the
// inside the brush, both through the binary raster operation. Without a pen the filled
// area ends one pixel short on the right and bottom, as on NT.
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    Target t = MakeTarget(*dc);
    const RECT r = Normalized(left, top, right, bottom);
    const Pen& pen = *dc->a.pen;
    const bool noPen = (pen.lp.lopnStyle & 0x0F) == PS_NULL;
    const int width = noPen ? 0 : std::clamp<int>(pen.lp.lopnWidth.x, 1, 1024);
    const std::uint8_t rop3 = Rop2ToRop3(dc->a.rop2);
    RECT inside = noPen ? RECT{r.left, r.top, r.right - 1, r.bottom - 1}
                        : RECT{r.left + width, r.top + width, r.right - width, r.bottom - width};
    FillBrush(t, ToSurface(t, inside), dc->a.brush.get(), rop3);
    if (noPen || r.right - r.left < 1 || r.bottom - r.top < 1)
        return TRUE;
    if (width == 1) {
        long long step = 0;
        if (r.right - r.left == 1) { // a column: one line, each pixel once
            PenLine(t, r.left, r.top, r.left, r.bottom, step);
            return TRUE;
        }
        if (r.bottom - r.top == 1) {
            PenLine(t, r.left, r.top, r.right, r.top, step);
            return TRUE;
        }
        PenLine(t, r.left, r.top, r.right - 1, r.top, step);
        PenLine(t, r.right - 1, r.top, r.right - 1, r.bottom - 1, step);
        PenLine(t, r.right - 1, r.bottom - 1, r.left, r.bottom - 1, step);
        PenLine(t, r.left, r.bottom - 1, r.left, r.top, step);
        return TRUE;
    }
    const Brush ink = SolidOf(pen.lp.lopnColor);
    const RECT s = ToSurface(t, r);
    FillBrush(t, {s.left, s.top, s.right, s.top + width}, &ink, rop3);
    FillBrush(t, {s.left, s.bottom - width, s.right, s.bottom}, &ink, rop3);
    FillBrush(t, {s.left, s.top + width, s.left + width, s.bottom - width}, &ink, rop3);
    FillBrush(t, {s.right - width, s.top + width, s.right, s.bottom - width}, &ink, rop3);
    return TRUE;
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    if (lppt)
        *lppt = dc->a.current;
    dc->a.current = {x, y};
    return TRUE;
}

// From the current position to (x, y), the end point not drawn, which becomes the
// current position.
BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    Target t = MakeTarget(*dc);
    long long step = 0;
    PenLine(t, dc->a.current.x, dc->a.current.y, x, y, step);
    dc->a.current = {x, y};
    return TRUE;
}

// Raster operations that combine the brush and the destination; one that needs a source
// is refused.
BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    const std::uint8_t code = static_cast<std::uint8_t>((rop >> 16) & 0xFF);
    if (UsesSource(code))
        return sim::Fail(ERROR_INVALID_PARAMETER);
    Target t = MakeTarget(*dc);
    FillBrush(t,
              ToSurface(t, Normalized(x, y, static_cast<long long>(x) + w,
                                      static_cast<long long>(y) + h)),
              dc->a.brush.get(), code);
    return TRUE;
}

// The classic look: a raised outer line is 3D light at the top and left and 3D dark
// shadow at the bottom and right; a raised inner line highlight and shadow; sunken outer
// shadow and highlight; sunken inner dark shadow and light. BF_SOFT swaps the top-left
// colours of the outer and inner lines; BF_FLAT draws shadow and face, BF_MONO window
// frame and window, on all four sides. The top and left lines stop before a bottom or
// right line, which takes the corner. BF_DIAGONAL is not supported (FALSE).
BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    if (!qrc)
        return sim::Fail(ERROR_INVALID_PARAMETER);
    if (grfFlags & BF_DIAGONAL)
        return sim::Fail(ERROR_CALL_NOT_IMPLEMENTED);
    Target t = MakeTarget(*dc);
    RECT r = *qrc;
    const bool soft = grfFlags & BF_SOFT;
    struct Line {
        bool draw;
        int topLeft, bottomRight;
    };
    Line outer{false, 0, 0}, inner{false, 0, 0};
    if (edge & BDR_RAISEDOUTER)
        outer = {true, soft ? COLOR_3DHILIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
    else if (edge & BDR_SUNKENOUTER)
        outer = {true, soft ? COLOR_3DDKSHADOW : COLOR_3DSHADOW, COLOR_3DHILIGHT};
    if (edge & BDR_RAISEDINNER)
        inner = {true, soft ? COLOR_3DLIGHT : COLOR_3DHILIGHT, COLOR_3DSHADOW};
    else if (edge & BDR_SUNKENINNER)
        inner = {true, soft ? COLOR_3DSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
    if (grfFlags & BF_MONO) {
        outer.topLeft = outer.bottomRight = COLOR_WINDOWFRAME;
        inner.topLeft = inner.bottomRight = COLOR_WINDOW;
    } else if (grfFlags & BF_FLAT) {
        outer.topLeft = outer.bottomRight = COLOR_3DSHADOW;
        inner.topLeft = inner.bottomRight = COLOR_3DFACE;
    }
    for (const Line& line : {outer, inner}) {
        if (!line.draw)
            continue;
        const RECT s = ToSurface(t, r);
        const std::uint32_t tl = static_cast<std::uint32_t>(SysPixel(t, line.topLeft));
        const std::uint32_t br = static_cast<std::uint32_t>(SysPixel(t, line.bottomRight));
        const int rightStop = (grfFlags & BF_RIGHT) ? 1 : 0;
        const int bottomStop = (grfFlags & BF_BOTTOM) ? 1 : 0;
        if (grfFlags & BF_TOP)
            FillColour(t, {s.left, s.top, s.right - rightStop, s.top + 1}, tl);
        if (grfFlags & BF_LEFT)
            FillColour(t, {s.left, s.top, s.left + 1, s.bottom - bottomStop}, tl);
        if (grfFlags & BF_BOTTOM)
            FillColour(t, {s.left, s.bottom - 1, s.right, s.bottom}, br);
        if (grfFlags & BF_RIGHT)
            FillColour(t, {s.right - 1, s.top, s.right, s.bottom}, br);
        if (grfFlags & BF_LEFT)
            ++r.left;
        if (grfFlags & BF_TOP)
            ++r.top;
        if (grfFlags & BF_RIGHT)
            --r.right;
        if (grfFlags & BF_BOTTOM)
            --r.bottom;
    }
    if (grfFlags & BF_MIDDLE) {
        const int face = (grfFlags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE;
        FillColour(t, ToSurface(t, r), static_cast<std::uint32_t>(SysPixel(t, face)));
    }
    if (grfFlags & BF_ADJUST)
        *qrc = r;
    return TRUE;
}

// SetPixel ignores the raster operation and returns the colour the pixel got; a pixel
// outside the clip region is not set (-1).
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return CLR_INVALID;
    Target t = MakeTarget(*dc);
    const int sx = Pin(static_cast<long long>(x) + t.ox),
              sy = Pin(static_cast<long long>(y) + t.oy);
    if (!t.clip.Contains(sx, sy))
        return CLR_INVALID;
    const std::uint32_t c = DeviceColour(*dc, t.s->depth, color);
    PutPixel(t, sx, sy, c, R2_COPYPEN);
    return ToColorRef(c);
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return CLR_INVALID;
    Target t = MakeTarget(*dc);
    const int sx = Pin(static_cast<long long>(x) + t.ox),
              sy = Pin(static_cast<long long>(y) + t.oy);
    if (!t.clip.Contains(sx, sy))
        return CLR_INVALID;
    return ToColorRef(t.s->At(sx, sy));
}

int WINAPI SetROP2(HDC hdc, int rop2) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return 0;
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int prev = dc->a.rop2;
    dc->a.rop2 = rop2;
    return prev;
}

int WINAPI GetROP2(HDC hdc) {
    Dc* dc = FindDc(hdc);
    return dc ? dc->a.rop2 : 0;
}

// ---- Bitmaps --------------------------------------------------------------------------------

// Of a memory context holding a monochrome bitmap (the default one included): a
// monochrome bitmap, as on Windows; else the screen's format. A zero size gives the 1 x 1
// monochrome default bitmap.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return nullptr;
    if (cx == 0 || cy == 0)
        return static_cast<HBITMAP>(DefaultBitmap()->handle);
    if (!SizeAllowed(cx, cy)) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!dc->display && dc->a.bitmap && dc->a.bitmap->s.depth == Depth::Mono)
        return static_cast<HBITMAP>(Register(NewBitmap(cx, cy, 1, Depth::Mono)));
    const Surface& screen = St().screen;
    return static_cast<HBITMAP>(Register(NewBitmap(cx, cy, screen.bitsPixel, screen.depth)));
}

// Device-dependent bitmaps of 1, 8 (system palette indexes), 16 (5-5-5), 24 and 32 bits;
// rows from the top, each padded to a multiple of two bytes.
HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount,
                            const void* lpBits) {
    if (nWidth == 0 || nHeight == 0)
        return static_cast<HBITMAP>(DefaultBitmap()->handle);
    const UINT bits = nPlanes * nBitCount;
    if (!SizeAllowed(nWidth, nHeight) ||
        (bits != 1 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Depth depth = Depth::TrueColour;
    if (bits == 1)
        depth = Depth::Mono;
    else if (bits == 8 && PaletteScreen())
        depth = Depth::Palette;
    auto b = NewBitmap(nWidth, nHeight, static_cast<int>(bits), depth);
    if (lpBits) {
        const auto* p = static_cast<const std::uint8_t*>(lpBits);
        const size_t stride = ((static_cast<size_t>(nWidth) * bits + 15) / 16) * 2;
        const auto& sysPal = St().sysPal;
        for (int y = 0; y < nHeight; ++y) {
            const std::uint8_t* row = p + stride * y;
            for (int x = 0; x < nWidth; ++x) {
                std::uint32_t c = 0;
                switch (bits) {
                case 1:
                    c = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
                    break;
                case 8:
                    c = EntryRgb(sysPal[row[x]]);
                    break;
                case 16: {
                    const unsigned v = row[x * 2] | (row[x * 2 + 1] << 8);
                    const unsigned r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
                    c = ((r5 * 255 / 31) << 16) | ((g5 * 255 / 31) << 8) | (b5 * 255 / 31);
                    break;
                }
                case 24:
                    c = (row[x * 3 + 2] << 16) | (row[x * 3 + 1] << 8) | row[x * 3];
                    break;
                default:
                    c = (row[x * 4 + 2] << 16) | (row[x * 4 + 1] << 8) | row[x * 4];
                    break;
                }
                b->s.px[static_cast<size_t>(y) * nWidth + x] = c;
            }
        }
    }
    return static_cast<HBITMAP>(Register(b));
}

// Any ternary raster operation. Between a monochrome and a colour surface, as on
// Windows: monochrome black becomes the destination's text colour and white its
// background colour; colour pixels equal to the source's background colour become white,
// all others black.
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    return Blt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop) ? TRUE : FALSE;
}

// Nearest-neighbour scaling; negative extents mirror.
BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc,
                       int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop) {
    return Blt(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop) ? TRUE
                                                                                         : FALSE;
}

} // extern "C"
