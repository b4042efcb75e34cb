// The classic NT 4.0 look over the GDI primitives. Bevels are drawn a line at a time with
// FillRect so that their corners are exactly NT's: the top-left colour runs along the top
// to one pixel short of the right edge and down the left to one pixel short of the
// bottom; the bottom-right colour takes the whole bottom row and right column.
#include "sim/user/classic.h"

#include <algorithm>

namespace sim::user::classic {
namespace {

struct Line {
    int topLeft;
    int bottomRight;
};

// The lines of each bevel, outside first; a second line of {-1, -1} is none.
struct BevelLines {
    Line outer;
    Line inner;
};

BevelLines LinesOf(Bevel bevel) {
    switch (bevel) {
    case Bevel::Raised:
        return {{COLOR_3DLIGHT, COLOR_3DDKSHADOW}, {COLOR_3DHILIGHT, COLOR_3DSHADOW}};
    case Bevel::RaisedSoft:
        return {{COLOR_3DHILIGHT, COLOR_3DDKSHADOW}, {COLOR_3DLIGHT, COLOR_3DSHADOW}};
    case Bevel::Sunken:
        return {{COLOR_3DSHADOW, COLOR_3DHILIGHT}, {COLOR_3DDKSHADOW, COLOR_3DLIGHT}};
    case Bevel::Etched:
        return {{COLOR_3DSHADOW, COLOR_3DHILIGHT}, {COLOR_3DHILIGHT, COLOR_3DSHADOW}};
    case Bevel::ThinSunken:
        return {{COLOR_3DSHADOW, COLOR_3DHILIGHT}, {-1, -1}};
    case Bevel::ThinRaised:
        return {{COLOR_3DHILIGHT, COLOR_3DSHADOW}, {-1, -1}};
    }
    return {{-1, -1}, {-1, -1}};
}

void Fill(HDC hdc, int l, int t, int r, int b, int index) {
    if (r <= l || b <= t)
        return;
    const RECT rc{l, t, r, b};
    FillRect(hdc, &rc, SysBrush(index));
}

// One line of a bevel along the inside of rc; returns rc less that line.
RECT DrawLine(HDC hdc, const RECT& rc, Line line) {
    if (rc.right - rc.left <= 0 || rc.bottom - rc.top <= 0)
        return rc;
    Fill(hdc, rc.left, rc.top, rc.right - 1, rc.top + 1, line.topLeft);
    Fill(hdc, rc.left, rc.top, rc.left + 1, rc.bottom - 1, line.topLeft);
    Fill(hdc, rc.left, rc.bottom - 1, rc.right, rc.bottom, line.bottomRight);
    Fill(hdc, rc.right - 1, rc.top, rc.right, rc.bottom, line.bottomRight);
    RECT in = rc;
    InflateRect(&in, -1, -1);
    if (in.right < in.left)
        in.right = in.left;
    if (in.bottom < in.top)
        in.bottom = in.top;
    return in;
}

// A one-pixel frame of one colour along the inside of rc; returns what is inside it.
RECT DrawFrame(HDC hdc, const RECT& rc, int index) {
    return DrawLine(hdc, rc, {index, index});
}

// Draws a picture given as rows of characters at (x, y); each character that `colourOf`
// maps to a system colour index (not -1) is one pixel.
template <typename F>
void DrawPicture(HDC hdc, int x, int y, const char* const* rows, int count, F colourOf) {
    for (int j = 0; j < count; ++j)
        for (int i = 0; rows[j][i]; ++i) {
            const int index = colourOf(rows[j][i], i, j);
            if (index >= 0)
                SetPixel(hdc, x + i, y + j, GetSysColor(index));
        }
}

// The check mark, 7 x 7, one pixel inside the box's 9 x 9 well.
constexpr const char* kCheckMark[] = {
    "......#", //
    ".....##", //
    "#...###", //
    "##.###.", //
    "#####..", //
    ".###...", //
    "..#....", //
};

// The radio button, 12 x 12: S shadow, K dark shadow, H highlight, L light, W the well,
// o the dot.
constexpr const char* kRadio[] = {
    "....SSSS....", //
    "..SSKKKKSS..", //
    ".SKKWWWWKKH.", //
    ".SKWWWWWWLH.", //
    "SKWWWooWWWLH", //
    "SKWWooooWWLH", //
    "SKWWooooWWLH", //
    "SKWWWooWWWLH", //
    ".SKWWWWWWLH.", //
    ".SLLWWWWLLH.", //
    "..HHLLLLHH..", //
    "....HHHH....", //
};

// Keeps a DC's text colour and background mode across a routine.
class TextState {
public:
    explicit TextState(HDC hdc) : hdc_(hdc), colour_(GetTextColor(hdc)), mode_(GetBkMode(hdc)) {}
    ~TextState() {
        SetTextColor(hdc_, colour_);
        SetBkMode(hdc_, mode_);
    }
    TextState(const TextState&) = delete;
    TextState& operator=(const TextState&) = delete;

private:
    HDC hdc_;
    COLORREF colour_;
    int mode_;
};

} // namespace

HBRUSH SysBrush(int index) {
    return GetSysColorBrush(index);
}

void FillSys(HDC hdc, const RECT& rc, int index) {
    FillRect(hdc, &rc, SysBrush(index));
}

RECT DrawBevel(HDC hdc, const RECT& rc, Bevel bevel) {
    const BevelLines lines = LinesOf(bevel);
    RECT in = DrawLine(hdc, rc, lines.outer);
    if (lines.inner.topLeft >= 0)
        in = DrawLine(hdc, in, lines.inner);
    return in;
}

void DrawEtchedLine(HDC hdc, const RECT& rc, Orientation orientation) {
    if (orientation == Orientation::Horizontal) {
        Fill(hdc, rc.left, rc.top, rc.right, rc.top + 1, COLOR_3DSHADOW);
        Fill(hdc, rc.left, rc.top + 1, rc.right, rc.top + 2, COLOR_3DHILIGHT);
    } else {
        Fill(hdc, rc.left, rc.top, rc.left + 1, rc.bottom, COLOR_3DSHADOW);
        Fill(hdc, rc.left + 1, rc.top, rc.left + 2, rc.bottom, COLOR_3DHILIGHT);
    }
}

RECT DrawButtonFace(HDC hdc, const RECT& rc, FaceState state, FaceFrame frame) {
    FillSys(hdc, rc, COLOR_3DFACE);
    RECT in = rc;
    if (frame == FaceFrame::Default)
        in = DrawFrame(hdc, in, COLOR_WINDOWFRAME);
    if (state == FaceState::Pressed) {
        // NT 4.0's pressed button is flat: a dark frame (the default frame, or one of
        // the same black drawn for an ordinary button) around a shadow frame.
        if (frame == FaceFrame::None)
            in = DrawFrame(hdc, in, COLOR_3DDKSHADOW);
        in = DrawFrame(hdc, in, COLOR_3DSHADOW);
        OffsetRect(&in, 1, 1);
        return in;
    }
    return DrawBevel(hdc, in, Bevel::RaisedSoft);
}

RECT PushButtonFocusRect(const RECT& content) {
    RECT r = content;
    InflateRect(&r, -1, -1);
    return r;
}

int DrawLabel(HDC hdc, LPCSTR text, RECT& rc, UINT format, TextLook look) {
    if (!text)
        text = "";
    if ((format & DT_CALCRECT) || look == TextLook::Normal)
        return DrawTextA(hdc, text, -1, &rc, format);
    const TextState keep(hdc);
    SetBkMode(hdc, TRANSPARENT);
    RECT shifted = rc;
    OffsetRect(&shifted, 1, 1);
    SetTextColor(hdc, GetSysColor(COLOR_3DHILIGHT));
    DrawTextA(hdc, text, -1, &shifted, format);
    SetTextColor(hdc, GetSysColor(COLOR_3DSHADOW));
    return DrawTextA(hdc, text, -1, &rc, format);
}

void DrawFocus(HDC hdc, const RECT& rc) {
    if (rc.right > rc.left && rc.bottom > rc.top)
        DrawFocusRect(hdc, &rc);
}

void DrawCheckBox(HDC hdc, int x, int y, Mark mark, MarkState state) {
    const RECT box{x, y, x + kCheckSize, y + kCheckSize};
    const RECT well = DrawBevel(hdc, box, Bevel::Sunken);
    const bool grey = state != MarkState::Normal;
    if (mark == Mark::Indeterminate && !grey) {
        // A checked-and-grey box shows its mark on a dither of highlight and face.
        for (int j = well.top; j < well.bottom; ++j)
            for (int i = well.left; i < well.right; ++i)
                SetPixel(hdc, i, j, GetSysColor((i + j) % 2 ? COLOR_3DFACE : COLOR_3DHILIGHT));
    } else {
        FillSys(hdc, well, grey ? COLOR_3DFACE : COLOR_WINDOW);
    }
    if (mark == Mark::Unchecked)
        return;
    const int ink = mark == Mark::Indeterminate || state == MarkState::Disabled ? COLOR_3DSHADOW
                                                                                : COLOR_WINDOWTEXT;
    DrawPicture(hdc, well.left + 1, well.top + 1, kCheckMark, 7,
                [ink](char c, int, int) { return c == '#' ? ink : -1; });
}

void DrawRadioButton(HDC hdc, int x, int y, bool checked, MarkState state) {
    const int well = state == MarkState::Normal ? COLOR_WINDOW : COLOR_3DFACE;
    const int dot = state == MarkState::Disabled ? COLOR_3DSHADOW : COLOR_WINDOWTEXT;
    DrawPicture(hdc, x, y, kRadio, 12, [&](char c, int, int) {
        switch (c) {
        case 'S':
            return COLOR_3DSHADOW;
        case 'K':
            return COLOR_3DDKSHADOW;
        case 'H':
            return COLOR_3DHILIGHT;
        case 'L':
            return COLOR_3DLIGHT;
        case 'W':
            return well;
        case 'o':
            return checked ? dot : well;
        default:
            return -1;
        }
    });
}

void DrawGroupBox(HDC hdc, const RECT& rc, LPCSTR text, HBRUSH background, TextLook look,
                  UINT textFormat) {
    TEXTMETRICA tm{};
    if (!GetTextMetricsA(hdc, &tm))
        tm.tmHeight = 13;
    RECT frame = rc;
    frame.top += tm.tmHeight / 2;
    DrawBevel(hdc, frame, Bevel::Etched);
    if (!text || !*text)
        return;
    const UINT format = (textFormat & DT_NOPREFIX) | DT_SINGLELINE | DT_LEFT | DT_TOP;
    RECT label{rc.left + 8, rc.top, rc.right - 8, rc.top + tm.tmHeight};
    RECT measured = label;
    DrawTextA(hdc, text, -1, &measured, format | DT_CALCRECT);
    label.right = std::min(label.right, measured.right);
    // The frame's top line stops two pixels either side of the text.
    RECT gap{label.left - 2, rc.top, label.right + 2, rc.top + tm.tmHeight};
    if (background)
        FillRect(hdc, &gap, background);
    const TextState keep(hdc);
    SetBkMode(hdc, TRANSPARENT);
    DrawLabel(hdc, text, label, format, look);
}

void DrawArrowGlyph(HDC hdc, const RECT& rc, Arrow arrow, COLORREF colour) {
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    const bool vertical = arrow == Arrow::Up || arrow == Arrow::Down;
    // The base runs across the button: 7 pixels for the usual 16, less in smaller ones.
    const int across = vertical ? w : h, along = vertical ? h : w;
    int base = std::clamp(std::min(across - 4, 2 * (along - 4) + 1), 1, 7);
    if (base % 2 == 0)
        --base;
    const int depth = (base + 1) / 2;
    const int x0 = rc.left + (w - (vertical ? base : depth)) / 2;
    const int y0 = rc.top + (h - (vertical ? depth : base)) / 2;
    const HBRUSH brush = CreateSolidBrush(colour);
    for (int k = 0; k < depth; ++k) {
        // Row (or column) k from the tip has 2k + 1 pixels.
        const int len = 2 * k + 1, start = depth - 1 - k;
        RECT r{};
        switch (arrow) {
        case Arrow::Down:
            r = {x0 + start, y0 + depth - 1 - k, x0 + start + len, y0 + depth - k};
            break;
        case Arrow::Up:
            r = {x0 + start, y0 + k, x0 + start + len, y0 + k + 1};
            break;
        case Arrow::Right:
            r = {x0 + depth - 1 - k, y0 + start, x0 + depth - k, y0 + start + len};
            break;
        case Arrow::Left:
            r = {x0 + k, y0 + start, x0 + k + 1, y0 + start + len};
            break;
        }
        FillRect(hdc, &r, brush);
    }
    DeleteObject(brush);
}

void DrawScrollArrowButton(HDC hdc, const RECT& rc, Arrow arrow, bool pressed, bool disabled) {
    FillSys(hdc, rc, COLOR_3DFACE);
    RECT in;
    if (pressed) {
        // Pressed arrow buttons are flat with a shadow line, the arrow one pixel down.
        in = DrawFrame(hdc, rc, COLOR_3DSHADOW);
        OffsetRect(&in, 1, 1);
    } else {
        in = DrawBevel(hdc, rc, Bevel::RaisedSoft);
    }
    if (disabled) {
        RECT shifted = in;
        OffsetRect(&shifted, 1, 1);
        DrawArrowGlyph(hdc, shifted, arrow, GetSysColor(COLOR_3DHILIGHT));
        DrawArrowGlyph(hdc, in, arrow, GetSysColor(COLOR_3DSHADOW));
        return;
    }
    DrawArrowGlyph(hdc, in, arrow, GetSysColor(COLOR_BTNTEXT));
}

void DrawComboButton(HDC hdc, const RECT& rc, bool pressed, bool disabled) {
    DrawScrollArrowButton(hdc, rc, Arrow::Down, pressed, disabled);
}

} // namespace sim::user::classic
