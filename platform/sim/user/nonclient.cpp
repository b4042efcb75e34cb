// The non-client area as NT 4.0 draws it in the classic look: sizing and dialog frames
// (a raised 3D edge, EDGE_RAISED, and the frame's fill), thin borders, the caption bar with its
// small icon, bold text and caption buttons, and the sunken client edges. DefWindowProcA's
// WM_NCPAINT, WM_NCACTIVATE and WM_SETTEXT come here, and the hit testing of window.cpp
// reads the same layout.
#include "sim/user/classic.h"
#include "sim/user/paint.h"

#include "sim/gdi/device.h"

#include <algorithm>

namespace sim::user {
namespace {

enum class Frame { None, Thin, Dialog, Sizing };

// The frame rules of FrameInsets (metrics.cpp): a sizing frame, else a dialog frame,
// else a thin border.
Frame FrameOf(DWORD style, DWORD exStyle) {
    if ((style & WS_THICKFRAME) && (style & (WS_DLGFRAME | WS_BORDER)) != WS_DLGFRAME)
        return Frame::Sizing;
    if ((exStyle & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_THICKFRAME)))
        return Frame::Dialog;
    if ((style & WS_BORDER) || !(style & (WS_CHILD | WS_POPUP)))
        return Frame::Thin;
    return Frame::None;
}

bool HasCaption(const Window* w) {
    return (w->style & WS_CAPTION) == WS_CAPTION;
}

bool IsTool(const Window* w) {
    return (w->exStyle & WS_EX_TOOLWINDOW) != 0;
}

// The icon the caption shows at its left: the class's small icon, else its icon; a
// window without either shows IDI_APPLICATION unless it has a dialog frame of
// WS_EX_DLGMODALFRAME, which NT 4.0 leaves without an icon.
HICON SystemMenuIcon(const Window* w) {
    if (w->cls->iconSmall)
        return w->cls->iconSmall;
    if (w->cls->icon)
        return w->cls->icon;
    if (w->exStyle & WS_EX_DLGMODALFRAME)
        return nullptr;
    return LoadIconA(nullptr, IDI_APPLICATION);
}

void Fill(HDC hdc, const RECT& r, int colour) {
    if (!IsRectEmpty(&r))
        FillRect(hdc, &r, GetSysColorBrush(colour));
}

// Fills a ring `width` pixels wide along the inside of r; returns what is inside it.
RECT FillRing(HDC hdc, const RECT& r, int width, int colour) {
    if (width <= 0)
        return r;
    Fill(hdc, {r.left, r.top, r.right, r.top + width}, colour);
    Fill(hdc, {r.left, r.bottom - width, r.right, r.bottom}, colour);
    Fill(hdc, {r.left, r.top + width, r.left + width, r.bottom - width}, colour);
    Fill(hdc, {r.right - width, r.top + width, r.right, r.bottom - width}, colour);
    return {r.left + width, r.top + width, r.right - width, r.bottom - width};
}

// ---- Caption button glyphs ----------------------------------------------------------------

// The black glyphs NT 4.0 takes from its symbol font, as pixels ('#').
struct Glyph {
    int width, height;
    const char* rows[9];
};

constexpr Glyph kCloseGlyph{
    8, 7, {"##....##", ".##..##.", "..####..", "...##...", "..####..", ".##..##.", "##....##"}};
constexpr Glyph kMinimizeGlyph{6, 2, {"######", "######"}};
constexpr Glyph kMaximizeGlyph{9,
                               9,
                               {"#########", "#########", "#.......#", "#.......#", "#.......#",
                                "#.......#", "#.......#", "#.......#", "#########"}};
constexpr Glyph kRestoreGlyph{8,
                              9,
                              {"..######", "..######", "..#....#", "######.#", "######.#",
                               "#....###", "#....#..", "#....#..", "######.."}};

void DrawGlyphAt(HDC hdc, const Glyph& g, int x, int y, COLORREF colour) {
    const HBRUSH brush = CreateSolidBrush(colour);
    for (int row = 0; row < g.height; ++row)
        for (int col = 0; col < g.width;) {
            if (g.rows[row][col] != '#') {
                ++col;
                continue;
            }
            int end = col;
            while (end < g.width && g.rows[row][end] == '#')
                ++end;
            const RECT r{x + col, y + row, x + end, y + row + 1};
            FillRect(hdc, &r, brush);
            col = end;
        }
    DeleteObject(brush);
}

// Minimize and maximize glyphs sit on the button's lower part as NT draws them; the
// close box's X is centred.
void DrawCaptionButton(HDC hdc, const RECT& r, const Glyph& g, bool enabled, bool bottom) {
    classic::DrawButtonFace(hdc, r, classic::FaceState::Normal, classic::FaceFrame::None);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int x = r.left + (w - g.width) / 2;
    const int y = bottom ? r.bottom - 3 - g.height : r.top + (h - g.height + 1) / 2;
    if (enabled) {
        DrawGlyphAt(hdc, g, x, y, GetSysColor(COLOR_BTNTEXT));
    } else {
        DrawGlyphAt(hdc, g, x + 1, y + 1, GetSysColor(COLOR_3DHILIGHT));
        DrawGlyphAt(hdc, g, x, y, GetSysColor(COLOR_3DSHADOW));
    }
}

// Draws the caption bar of the layout into a window DC of w.
void DrawCaption(HDC hdc, const Window* w, const NcLayout& l) {
    const bool active = CaptionActive(w);
    Fill(hdc, l.caption, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    // The line between the caption and what is below it.
    Fill(hdc, {l.caption.left, l.caption.bottom, l.caption.right, l.caption.bottom + 1},
         COLOR_3DFACE);
    int textLeft = l.caption.left + 2;
    if (!IsRectEmpty(&l.sysIcon)) {
        if (const HICON icon = SystemMenuIcon(w))
            DrawIconEx(hdc, l.sysIcon.left, l.sysIcon.top, icon, l.sysIcon.right - l.sysIcon.left,
                       l.sysIcon.bottom - l.sysIcon.top, 0, nullptr, DI_NORMAL);
        textLeft = l.sysIcon.right + 2;
    }
    int textRight = l.caption.right - 2;
    for (const RECT* b : {&l.close, &l.maximize, &l.minimize})
        if (!IsRectEmpty(b))
            textRight = std::min<int>(textRight, b->left - 2);
    if (!w->text.empty() && textRight > textLeft) {
        RECT tr{textLeft, l.caption.top, textRight, l.caption.bottom};
        const HGDIOBJ oldFont = SelectObject(hdc, CaptionFont());
        const COLORREF oldColour =
            SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        const int oldMode = SetBkMode(hdc, TRANSPARENT);
        DrawTextA(hdc, w->text.c_str(), static_cast<int>(w->text.size()), &tr,
                  DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
        SetBkMode(hdc, oldMode);
        SetTextColor(hdc, oldColour);
        SelectObject(hdc, oldFont);
    }
    if (!IsRectEmpty(&l.close))
        DrawCaptionButton(hdc, l.close, kCloseGlyph, !(w->cls->style & CS_NOCLOSE), false);
    if (!IsRectEmpty(&l.maximize))
        DrawCaptionButton(hdc, l.maximize,
                          (w->style & WS_MAXIMIZE) ? kRestoreGlyph : kMaximizeGlyph, l.hasMax,
                          false);
    if (!IsRectEmpty(&l.minimize))
        DrawCaptionButton(hdc, l.minimize,
                          (w->style & WS_MINIMIZE) ? kRestoreGlyph : kMinimizeGlyph, l.hasMin,
                          true);
}

// A scroll bar's place in the non-client area: arrow buttons at both ends and the track
// between them in the classic dither of 3DHILIGHT and 3DFACE.
void DrawScrollBar(HDC hdc, const RECT& r, bool vertical) {
    const int len = vertical ? r.bottom - r.top : r.right - r.left;
    const int button = std::min(vertical ? Metric(SM_CYVSCROLL) : Metric(SM_CXHSCROLL), len / 2);
    RECT first = r, second = r;
    if (vertical) {
        first.bottom = r.top + button;
        second.top = r.bottom - button;
    } else {
        first.right = r.left + button;
        second.left = r.right - button;
    }
    const RECT track = vertical ? RECT{r.left, first.bottom, r.right, second.top}
                                : RECT{first.right, r.top, second.left, r.bottom};
    Fill(hdc, track, COLOR_3DFACE);
    const COLORREF light = GetSysColor(COLOR_3DHILIGHT);
    for (int y = track.top; y < track.bottom; ++y)
        for (int x = track.left + ((track.left + y) & 1); x < track.right; x += 2)
            SetPixel(hdc, x, y, light);
    classic::DrawScrollArrowButton(hdc, first, vertical ? classic::Arrow::Up : classic::Arrow::Left,
                                   false, false);
    classic::DrawScrollArrowButton(
        hdc, second, vertical ? classic::Arrow::Down : classic::Arrow::Right, false, false);
}

// Everything of the non-client area, in window coordinates.
void DrawNonClient(HDC hdc, const Window* w, const NcLayout& l) {
    RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    switch (FrameOf(w->style, w->exStyle)) {
    case Frame::Sizing: {
        r = classic::DrawBevel(hdc, r, classic::Bevel::Raised);
        const bool active = CaptionActive(w);
        r = FillRing(hdc, r, Metric(SM_CXFRAME) - Metric(SM_CXEDGE),
                     active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
        break;
    }
    case Frame::Dialog:
        r = classic::DrawBevel(hdc, r, classic::Bevel::Raised);
        r = FillRing(hdc, r, Metric(SM_CXDLGFRAME) - Metric(SM_CXEDGE), COLOR_3DFACE);
        break;
    case Frame::Thin: {
        const HBRUSH black = GetSysColorBrush(COLOR_WINDOWFRAME);
        FrameRect(hdc, &r, black);
        InflateRect(&r, -Metric(SM_CXBORDER), -Metric(SM_CYBORDER));
        break;
    }
    case Frame::None:
        break;
    }
    if (HasCaption(w)) {
        DrawCaption(hdc, w, l);
        r.top = l.caption.bottom + 1;
    }
    // The client edges: EDGE_SUNKEN and BDR_SUNKENOUTER as DrawEdge has them.
    if (w->exStyle & WS_EX_CLIENTEDGE)
        r = classic::DrawBevel(hdc, r, classic::Bevel::Sunken);
    if (w->exStyle & WS_EX_STATICEDGE)
        r = classic::DrawBevel(hdc, r, classic::Bevel::ThinSunken);
    const bool v = (w->style & WS_VSCROLL) != 0, h = (w->style & WS_HSCROLL) != 0;
    const int cx = Metric(SM_CXVSCROLL), cy = Metric(SM_CYHSCROLL);
    if (v)
        DrawScrollBar(hdc, {r.right - cx, r.top, r.right, r.bottom - (h ? cy : 0)}, true);
    if (h)
        DrawScrollBar(hdc, {r.left, r.bottom - cy, r.right - (v ? cx : 0), r.bottom}, false);
    if (v && h)
        Fill(hdc, {r.right - cx, r.bottom - cy, r.right, r.bottom}, COLOR_3DFACE);
}

bool Drawable(const Window* w) {
    return w->IsVisible() && !(w->style & WS_MINIMIZE);
}

// A window DC drawing only outside the client area, limited to `part` (window
// coordinates) when given.
HDC NonClientDC(Window* w, const RECT* part) {
    const RECT wr = ScreenRect(w);
    Region clip;
    if (part) {
        RECT p = *part;
        OffsetRect(&p, wr.left, wr.top);
        clip.Add(p);
    } else {
        clip.Add(wr);
    }
    const POINT o = ClientOrigin(w);
    RECT cr = ClientArea(w);
    OffsetRect(&cr, o.x, o.y);
    clip.Subtract(cr);
    return AcquireWindowDC(w, false, &clip);
}

HFONT& CachedCaptionFont() {
    static HFONT font = nullptr;
    return font;
}

} // namespace

NcLayout LayoutNonClient(const Window* w) {
    NcLayout l;
    if (w->style & WS_MINIMIZE)
        return l;
    switch (FrameOf(w->style, w->exStyle)) {
    case Frame::Sizing:
        l.border = {Metric(SM_CXFRAME), Metric(SM_CYFRAME), Metric(SM_CXFRAME), Metric(SM_CYFRAME)};
        break;
    case Frame::Dialog:
        l.border = {Metric(SM_CXDLGFRAME), Metric(SM_CYDLGFRAME), Metric(SM_CXDLGFRAME),
                    Metric(SM_CYDLGFRAME)};
        break;
    case Frame::Thin:
        l.border = {Metric(SM_CXBORDER), Metric(SM_CYBORDER), Metric(SM_CXBORDER),
                    Metric(SM_CYBORDER)};
        break;
    case Frame::None:
        break;
    }
    if (!HasCaption(w))
        return l;
    const int width = w->rect.right - w->rect.left;
    const bool tool = IsTool(w);
    const int height = tool ? Metric(SM_CYSMCAPTION) : Metric(SM_CYCAPTION);
    l.caption = {l.border.left, l.border.top, width - l.border.right, l.border.top + height - 1};
    if (!(w->style & WS_SYSMENU))
        return l;
    // Caption buttons: SM_CXSIZE - 2 by SM_CYSIZE - 4, two pixels below the caption's top;
    // the close box two pixels in from the right end, maximize two pixels left of it and
    // minimize against maximize.
    const int bw = (tool ? Metric(SM_CXSMSIZE) : Metric(SM_CXSIZE)) - 2;
    const int bh = (tool ? Metric(SM_CYSMSIZE) : Metric(SM_CYSIZE)) - 4;
    const int top = l.caption.top + 2;
    l.close = {l.caption.right - 2 - bw, top, l.caption.right - 2, top + bh};
    if (!tool && (w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
        l.maximize = {l.close.left - 2 - bw, top, l.close.left - 2, top + bh};
        l.minimize = {l.maximize.left - bw, top, l.maximize.left, top + bh};
        l.hasMax = (w->style & WS_MAXIMIZEBOX) != 0;
        l.hasMin = (w->style & WS_MINIMIZEBOX) != 0;
    }
    if (!tool && SystemMenuIcon(w)) {
        const int size = Metric(SM_CXSMICON);
        const int y = l.caption.top + (l.caption.bottom - l.caption.top - size) / 2;
        l.sysIcon = {l.caption.left + 1, y, l.caption.left + 1 + size, y + size};
    }
    return l;
}

bool CaptionActive(const Window* w) {
    return w->captionActive != w->flashed;
}

HFONT CaptionFont() {
    HFONT& font = CachedCaptionFont();
    if (!font || GetObjectType(font) != OBJ_FONT)
        font = CreateFontA(-MulDiv(8, 96, 72), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    return font;
}

void ResetNonClient() {
    CachedCaptionFont() = nullptr;
}

void PaintNonClient(Window* w) {
    if (!Drawable(w))
        return;
    const NcLayout l = LayoutNonClient(w);
    const HDC hdc = NonClientDC(w, nullptr);
    if (!hdc)
        return;
    DrawNonClient(hdc, w, l);
    ReleaseWindowDC(hdc);
}

void PaintCaption(Window* w) {
    if (!Drawable(w) || !HasCaption(w))
        return;
    const NcLayout l = LayoutNonClient(w);
    const RECT part{l.caption.left, l.caption.top, l.caption.right, l.caption.bottom + 1};
    const HDC hdc = NonClientDC(w, &part);
    if (!hdc)
        return;
    DrawCaption(hdc, w, l);
    ReleaseWindowDC(hdc);
}

} // namespace sim::user
