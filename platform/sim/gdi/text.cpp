// Fonts and text: the faces NT's programs ask for drawn with FreeType from the Liberation
// fonts, monochrome and hinted (NT 4.0 had no font smoothing).
#include "sim/gdi/state.h"
#include "sim/kernel/charset.h"
#include "sim/kernel/machine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace sim::gdi;

namespace {

constexpr const char* kFontDir = "/usr/share/fonts/truetype/liberation/";

struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<std::uint8_t> bits; // one byte per pixel, row by row
};

// A font realized at one size: metrics as GetTextMetricsA reports them, and the glyphs of
// the 256 characters of code page 1252, rendered on first use.
struct SizedFont {
    FT_Face face = nullptr;
    int ascent = 0, descent = 0, em = 0, internalLeading = 0, externalLeading = 0;
    int aveWidth = 0, maxWidth = 0;
    int underlinePos = 1, underlineThick = 1, strikePos = 0, strikeThick = 1;
    bool fixedPitch = false;
    BYTE family = FF_SWISS;
    std::array<std::unique_ptr<Glyph>, 256> glyphs;

    ~SizedFont() {
        if (face)
            FT_Done_Face(face);
    }
    int height() const { return ascent + descent; }
};

// The FreeType library and every font realized so far, released in that order's reverse.
struct Fonts {
    FT_Library lib = nullptr;
    std::map<std::string, std::unique_ptr<SizedFont>> cache;
    Fonts() {
        if (FT_Init_FreeType(&lib) != 0)
            lib = nullptr;
    }
    ~Fonts() {
        cache.clear();
        if (lib)
            FT_Done_FreeType(lib);
    }
};

Fonts& TheFonts() {
    static Fonts fonts;
    return fonts;
}

const std::array<FT_ULong, 256>& Cp1252() {
    static const std::array<FT_ULong, 256> table = [] {
        std::array<FT_ULong, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const std::u16string w = sim::charset::AnsiToWide(std::string(1, static_cast<char>(i)));
            t[i] = w.empty() ? static_cast<FT_ULong>(i) : w[0];
        }
        return t;
    }();
    return table;
}

enum class Family { Sans, Serif, Mono };

struct Choice {
    Family family = Family::Sans;
    std::string file;
};

// The face map (README): the MS faces and the system fonts to Liberation Sans, the
// Courier and fixed-pitch raster faces to Liberation Mono, the Times faces to Liberation
// Serif; an empty name goes by the pitch and family bits; anything else to Sans.
Choice Choose(const LOGFONTA& lf) {
    char name[LF_FACESIZE + 1] = {};
    std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
    const std::string face = name;
    auto is = [&](const char* n) { return sim::charset::EqualNoCase(face, n); };
    Choice c;
    if (is("Courier New") || is("Courier") || is("Terminal") || is("Fixedsys") ||
        is("Lucida Console"))
        c.family = Family::Mono;
    else if (is("Times New Roman") || is("Times") || is("MS Serif") || is("Tms Rmn"))
        c.family = Family::Serif;
    else if (face.empty() && ((lf.lfPitchAndFamily & 3) == FIXED_PITCH ||
                              (lf.lfPitchAndFamily & 0xF0) == FF_MODERN))
        c.family = Family::Mono;
    else if (face.empty() && (lf.lfPitchAndFamily & 0xF0) == FF_ROMAN)
        c.family = Family::Serif;
    const bool bold = lf.lfWeight >= FW_SEMIBOLD;
    const bool italic = lf.lfItalic != 0;
    const char* base = c.family == Family::Mono    ? "LiberationMono"
                       : c.family == Family::Serif ? "LiberationSerif"
                                                   : "LiberationSans";
    const char* style = bold && italic ? "BoldItalic"
                        : bold         ? "Bold"
                        : italic       ? "Italic"
                                       : "Regular";
    c.file = std::string(kFontDir) + base + "-" + style + ".ttf";
    return c;
}

int RoundDiv(long long a, long long b) {
    return static_cast<int>(a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b));
}

// Heights as Windows takes them: negative, the character (em) height in pixels; positive,
// the cell height (ascent + descent, from the OS/2 table's Windows metrics); 0, a
// default of 12 pixels em. A width other than 0 sets the average character width.
SizedFont* Realize(const LOGFONTA& lf) {
    auto& cache = TheFonts().cache;
    const Choice choice = Choose(lf);
    const std::string key =
        choice.file + "|" + std::to_string(lf.lfHeight) + "|" + std::to_string(lf.lfWidth);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second.get();
    FT_Library lib = TheFonts().lib;
    FT_Face face = nullptr;
    if (!lib || FT_New_Face(lib, choice.file.c_str(), 0, &face) != 0) {
        std::fprintf(stderr,
                     "simulated machine: cannot load the font %s (install fonts-liberation)\n",
                     choice.file.c_str());
        return nullptr;
    }
    auto r = std::make_unique<SizedFont>();
    r->face = face;
    const long upem = face->units_per_EM ? face->units_per_EM : 2048;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const long winA = os2 ? os2->usWinAscent : face->ascender;
    const long winD = os2 ? os2->usWinDescent : -face->descender;
    const long avg = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2;
    long height = lf.lfHeight == 0 ? -12 : lf.lfHeight;
    height = std::clamp<long>(height, -2048, 2048);
    long em26 = 0;
    if (height < 0) {
        r->em = static_cast<int>(-height);
        em26 = -height * 64;
        r->ascent = static_cast<int>((r->em * winA + upem - 1) / upem);
        r->descent = static_cast<int>((r->em * winD + upem - 1) / upem);
    } else {
        em26 = std::max<long>(64, RoundDiv(height * 64 * upem, winA + winD));
        r->em = RoundDiv(em26, 64);
        r->ascent = RoundDiv(height * winA, winA + winD);
        r->descent = static_cast<int>(height) - r->ascent;
    }
    long emW26 = em26;
    if (lf.lfWidth > 0)
        emW26 = std::max<long>(64, RoundDiv(std::min<long>(lf.lfWidth, 2048) * 64 * upem, avg));
    FT_Set_Char_Size(face, emW26, em26, 72, 72);
    r->internalLeading = r->height() - r->em;
    r->externalLeading = std::max(0, RoundDiv(r->em * (face->height - winA - winD), upem));
    r->aveWidth = RoundDiv(avg * emW26, upem * 64);
    r->maxWidth = RoundDiv((face->bbox.xMax - face->bbox.xMin) * emW26, upem * 64);
    r->underlinePos = std::max(1, RoundDiv(-face->underline_position * r->em, upem));
    r->underlineThick = std::max(1, RoundDiv(face->underline_thickness * r->em, upem));
    if (os2) {
        r->strikePos = std::max(1, RoundDiv(os2->yStrikeoutPosition * r->em, upem));
        r->strikeThick = std::max(1, RoundDiv(os2->yStrikeoutSize * r->em, upem));
    } else {
        r->strikePos = r->ascent / 3;
    }
    r->fixedPitch = FT_IS_FIXED_WIDTH(face);
    r->family = choice.family == Family::Mono    ? FF_MODERN
                : choice.family == Family::Serif ? FF_ROMAN
                                                 : FF_SWISS;
    SizedFont* out = r.get();
    cache[key] = std::move(r);
    return out;
}

const Glyph& GlyphOf(SizedFont& f, unsigned char c) {
    std::unique_ptr<Glyph>& slot = f.glyphs[c];
    if (slot)
        return *slot;
    slot = std::make_unique<Glyph>();
    const FT_UInt index = FT_Get_Char_Index(f.face, Cp1252()[c]);
    if (FT_Load_Glyph(f.face, index, FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
        return *slot;
    FT_GlyphSlot g = f.face->glyph;
    slot->advance = static_cast<int>((g->advance.x + 32) >> 6);
    if (FT_Render_Glyph(g, FT_RENDER_MODE_MONO) != 0)
        return *slot;
    const FT_Bitmap& bm = g->bitmap;
    slot->left = g->bitmap_left;
    slot->top = g->bitmap_top;
    slot->width = static_cast<int>(bm.width);
    slot->rows = static_cast<int>(bm.rows);
    slot->bits.assign(static_cast<size_t>(slot->width) * slot->rows, 0);
    for (int y = 0; y < slot->rows; ++y) {
        const unsigned char* row = bm.buffer + static_cast<long>(y) * bm.pitch;
        for (int x = 0; x < slot->width; ++x) {
            const bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x / 8] >> (7 - x % 8)) & 1)
                                                                : row[x] >= 128;
            slot->bits[static_cast<size_t>(y) * slot->width + x] = on ? 1 : 0;
        }
    }
    return *slot;
}

SizedFont* FontOf(Dc& dc) {
    SizedFont* f = Realize(dc.a.font->lf);
    if (!f)
        ::SetLastError(ERROR_FILE_NOT_FOUND);
    return f;
}

// The advance of each character; with `tabWidth` > 0 a tab moves to the next multiple of
// it from the start of the text.
std::vector<int> Advances(SizedFont& f, const char* s, int n, const INT* dx, int tabWidth = 0) {
    std::vector<int> adv(static_cast<size_t>(std::max(n, 0)));
    int x = 0;
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (dx)
            adv[i] = dx[i];
        else if (tabWidth > 0 && c == '\t')
            adv[i] = tabWidth - x % tabWidth;
        else
            adv[i] = GlyphOf(f, c).advance;
        x += adv[i];
    }
    return adv;
}

int Sum(const std::vector<int>& v) {
    int s = 0;
    for (int a : v)
        s += a;
    return s;
}

// Draws the characters with the first cell's left edge at surface x and the baseline at
// surface row `baseline` (the first row below the glyphs' base), in one colour, clipped
// to the target. `underlined` marks single characters to underline (prefix characters).
void DrawChars(Target& t, SizedFont& f, int x, int baseline, const char* s, int n,
               const std::vector<int>& adv, std::uint32_t colour, bool skipTabs,
               const std::vector<char>* underlined = nullptr) {
    bool touched = false;
    int pen = x;
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (!(skipTabs && c == '\t')) {
            const Glyph& g = GlyphOf(f, c);
            const RECT box{pen + g.left, baseline - g.top, pen + g.left + g.width,
                           baseline - g.top + g.rows};
            for (const RECT& clip : t.clip.rects()) {
                const int x0 = std::max(box.left, clip.left), x1 = std::min(box.right, clip.right);
                const int y0 = std::max(box.top, clip.top), y1 = std::min(box.bottom, clip.bottom);
                for (int y = y0; y < y1; ++y)
                    for (int xx = x0; xx < x1; ++xx)
                        if (g.bits[static_cast<size_t>(y - box.top) * g.width + (xx - box.left)]) {
                            t.s->At(xx, y) = colour;
                            touched = true;
                        }
            }
            if (underlined && (*underlined)[i]) {
                const int row = baseline + f.underlinePos - 1;
                FillColour(t, {pen, row, pen + adv[i], row + f.underlineThick}, colour);
            }
        }
        pen += adv[i];
    }
    if (touched && t.screen)
        MarkScreenChanged();
}

// The underline and strike-out of a font, across the run.
void DrawLines(Target& t, SizedFont& f, const LOGFONTA& lf, int x, int width, int baseline,
               std::uint32_t colour) {
    if (lf.lfUnderline) {
        const int row = baseline + f.underlinePos - 1;
        FillColour(t, {x, row, x + width, row + f.underlineThick}, colour);
    }
    if (lf.lfStrikeOut) {
        const int row = baseline - f.strikePos;
        FillColour(t, {x, row, x + width, row + f.strikeThick}, colour);
    }
}

struct Line {
    std::string text;
    std::vector<char> underlined;
};

// Prefix processing: "&x" underlines x, "&&" is one '&', a final lone '&' is dropped.
Line StripPrefixes(const char* s, int n, bool noPrefix) {
    Line out;
    for (int i = 0; i < n; ++i) {
        char c = s[i];
        bool ul = false;
        if (!noPrefix && c == '&') {
            if (i + 1 >= n)
                break;
            c = s[++i];
            ul = c != '&';
        }
        out.text.push_back(c);
        out.underlined.push_back(ul ? 1 : 0);
    }
    return out;
}

// Line breaks (CR, LF, CR LF) split the text into paragraphs.
std::vector<Line> SplitLines(const Line& all) {
    std::vector<Line> out(1);
    for (size_t i = 0; i < all.text.size(); ++i) {
        const char c = all.text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < all.text.size() && all.text[i + 1] == '\n')
                ++i;
            out.emplace_back();
            continue;
        }
        out.back().text.push_back(c);
        out.back().underlined.push_back(all.underlined[i]);
    }
    return out;
}

Line Sub(const Line& l, size_t from, size_t to) {
    Line out;
    out.text = l.text.substr(from, to - from);
    out.underlined.assign(l.underlined.begin() + static_cast<long>(from),
                          l.underlined.begin() + static_cast<long>(to));
    return out;
}

// Word wrapping: lines break at spaces (the spaces at the break vanish); a word longer
// than the line is broken after the last character that fits, at least one per line.
void Wrap(SizedFont& f, const Line& p, int maxWidth, int tabWidth, std::vector<Line>& out) {
    const size_t n = p.text.size();
    if (n == 0) {
        out.push_back(p);
        return;
    }
    size_t pos = 0;
    while (pos < n) {
        const size_t start = pos;
        int x = 0;
        long lastSpace = -1;
        size_t i = start;
        size_t end = n, next = n;
        for (; i < n; ++i) {
            const auto c = static_cast<unsigned char>(p.text[i]);
            const int w =
                (tabWidth > 0 && c == '\t') ? tabWidth - x % tabWidth : GlyphOf(f, c).advance;
            if (c != ' ' && x + w > maxWidth && i > start) {
                if (lastSpace >= 0) {
                    end = static_cast<size_t>(lastSpace);
                    next = end + 1;
                } else {
                    end = next = i;
                }
                break;
            }
            x += w;
            if (c == ' ')
                lastSpace = static_cast<long>(i);
        }
        if (i >= n) {
            end = next = n;
        }
        size_t trimmed = end;
        while (trimmed > start && p.text[trimmed - 1] == ' ' && end != n)
            --trimmed;
        out.push_back(Sub(p, start, trimmed));
        pos = next;
        while (pos < n && p.text[pos] == ' ')
            ++pos;
    }
}

int WidestWord(SizedFont& f, const std::string& text) {
    int widest = 0, word = 0;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            word = 0;
            continue;
        }
        word += GlyphOf(f, c).advance;
        widest = std::max(widest, word);
    }
    return widest;
}

void Ellipsis(SizedFont& f, Line& l, int maxWidth, int tabWidth) {
    auto width = [&](const std::string& s) {
        return Sum(Advances(f, s.data(), static_cast<int>(s.size()), nullptr, tabWidth));
    };
    if (width(l.text) <= maxWidth)
        return;
    while (!l.text.empty() && width(l.text + "...") > maxWidth) {
        l.text.pop_back();
        l.underlined.pop_back();
    }
    l.text += "...";
    l.underlined.insert(l.underlined.end(), 3, 0);
}

} // namespace

extern "C" {

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf) {
    if (!lplf) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto f = std::make_shared<Font>();
    f->lf = *lplf;
    f->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    return static_cast<HFONT>(Register(f));
}

HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                         DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                         DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                         DWORD iPitchAndFamily, LPCSTR pszFaceName) {
    LOGFONTA lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    lf.lfItalic = static_cast<BYTE>(bItalic != 0);
    lf.lfUnderline = static_cast<BYTE>(bUnderline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut != 0);
    lf.lfCharSet = static_cast<BYTE>(iCharSet);
    lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
    lf.lfQuality = static_cast<BYTE>(iQuality);
    lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
    if (pszFaceName)
        std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", pszFaceName);
    return CreateFontIndirectA(&lf);
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return CLR_INVALID;
    const COLORREF prev = dc->a.textColour;
    dc->a.textColour = color;
    return prev;
}

COLORREF WINAPI GetTextColor(HDC hdc) {
    Dc* dc = FindDc(hdc);
    return dc ? dc->a.textColour : CLR_INVALID;
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return CLR_INVALID;
    const COLORREF prev = dc->a.bkColour;
    dc->a.bkColour = color;
    return prev;
}

COLORREF WINAPI GetBkColor(HDC hdc) {
    Dc* dc = FindDc(hdc);
    return dc ? dc->a.bkColour : CLR_INVALID;
}

int WINAPI SetBkMode(HDC hdc, int mode) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return 0;
    if (mode != TRANSPARENT && mode != OPAQUE) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int prev = dc->a.bkMode;
    dc->a.bkMode = mode;
    return prev;
}

int WINAPI GetBkMode(HDC hdc) {
    Dc* dc = FindDc(hdc);
    return dc ? dc->a.bkMode : 0;
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return GDI_ERROR;
    const UINT prev = dc->a.textAlign;
    dc->a.textAlign = align;
    return prev;
}

UINT WINAPI GetTextAlign(HDC hdc) {
    Dc* dc = FindDc(hdc);
    return dc ? dc->a.textAlign : GDI_ERROR;
}

// The reference point is (x, y), or the current position with TA_UPDATECP (which then
// moves past the text). ETO_OPAQUE fills the rectangle with the background colour,
// ETO_CLIPPED keeps the text inside it; an opaque background mode also fills the text's
// cells. lpDx gives the distance from each character's cell to the next.
BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString,
                        UINT c, const INT* lpDx) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    if (c > 0 && !lpString)
        return sim::Fail(ERROR_INVALID_PARAMETER);
    if (c > 0x7FFFFFFF)
        return sim::Fail(ERROR_INVALID_PARAMETER);
    SizedFont* f = FontOf(*dc);
    if (!f)
        return FALSE;
    const int n = static_cast<int>(c);
    const UINT align = dc->a.textAlign;
    if (align & TA_UPDATECP) {
        x = dc->a.current.x;
        y = dc->a.current.y;
    }
    const std::vector<int> adv = Advances(*f, lpString, n, lpDx);
    const int width = Sum(adv);
    int left = x;
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - width / 2;
    else if (align & TA_RIGHT)
        left = x - width;
    int baseline = y + f->ascent;
    if ((align & TA_BASELINE) == TA_BASELINE)
        baseline = y;
    else if (align & TA_BOTTOM)
        baseline = y - f->descent;
    Target t = MakeTarget(*dc);
    const std::uint32_t bk = BkColour(t);
    if (lprect) {
        const RECT r = Offset(*lprect, t.ox, t.oy);
        if (options & ETO_OPAQUE)
            FillColour(t, r, bk);
        if (options & ETO_CLIPPED)
            t.clip.Intersect(r);
    }
    const int sx = Pin(static_cast<long long>(left) + t.ox);
    const int sb = Pin(static_cast<long long>(baseline) + t.oy);
    if (dc->a.bkMode == OPAQUE && n > 0)
        FillColour(t, {sx, sb - f->ascent, sx + width, sb + f->descent}, bk);
    const std::uint32_t fg = TextColour(t);
    DrawChars(t, *f, sx, sb, lpString, n, adv, fg, false);
    DrawLines(t, *f, dc->a.font->lf, sx, width, sb, fg);
    if (align & TA_UPDATECP) {
        if ((align & TA_CENTER) == TA_CENTER)
            ;
        else if (align & TA_RIGHT)
            dc->a.current.x = x - width;
        else
            dc->a.current.x = x + width;
    }
    return TRUE;
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
    if (c < 0) {
        if (!FindDc(hdc))
            return FALSE;
        return sim::Fail(ERROR_INVALID_PARAMETER);
    }
    return ExtTextOutA(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    if (c < 0 || !psizl || (c > 0 && !lpString))
        return sim::Fail(ERROR_INVALID_PARAMETER);
    SizedFont* f = FontOf(*dc);
    if (!f)
        return FALSE;
    psizl->cx = Sum(Advances(*f, lpString, c, nullptr));
    psizl->cy = f->height();
    return TRUE;
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    if (!lptm)
        return sim::Fail(ERROR_INVALID_PARAMETER);
    SizedFont* f = FontOf(*dc);
    if (!f)
        return FALSE;
    const LOGFONTA& lf = dc->a.font->lf;
    TEXTMETRICA tm{};
    tm.tmHeight = f->height();
    tm.tmAscent = f->ascent;
    tm.tmDescent = f->descent;
    tm.tmInternalLeading = f->internalLeading;
    tm.tmExternalLeading = f->externalLeading;
    tm.tmAveCharWidth = f->aveWidth;
    tm.tmMaxCharWidth = f->maxWidth;
    tm.tmWeight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 30;
    tm.tmLastChar = 255;
    tm.tmDefaultChar = 31;
    tm.tmBreakChar = 32;
    tm.tmItalic = lf.lfItalic ? 1 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    // TMPF_FIXED_PITCH set means a variable pitch font, as in Windows.
    tm.tmPitchAndFamily = static_cast<BYTE>(TMPF_TRUETYPE | TMPF_VECTOR |
                                            (f->fixedPitch ? 0 : TMPF_FIXED_PITCH) | f->family);
    tm.tmCharSet = ANSI_CHARSET;
    *lptm = tm;
    return TRUE;
}

// The face name the font asked for (for an empty one, the face it was given). Returns the
// characters copied including the terminating zero; without a buffer, the size needed.
int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return 0;
    char name[LF_FACESIZE + 1] = {};
    std::memcpy(name, dc->a.font->lf.lfFaceName, LF_FACESIZE);
    std::string face = name;
    if (face.empty()) {
        const Choice ch = Choose(dc->a.font->lf);
        face = ch.family == Family::Mono    ? "Courier New"
               : ch.family == Family::Serif ? "Times New Roman"
                                            : "Arial";
    }
    const int needed = static_cast<int>(face.size()) + 1;
    if (!lpName)
        return needed;
    if (c <= 0) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int n = std::min(c - 1, needed - 1);
    std::memcpy(lpName, face.data(), static_cast<size_t>(n));
    lpName[n] = '\0';
    return n + 1;
}

// Lines break at CR, LF and CR LF unless DT_SINGLELINE; DT_WORDBREAK wraps at spaces and,
// drawing, breaks a word too long for the line (DT_CALCRECT widens the rectangle to the
// longest word instead, as documented). Vertical placement (DT_VCENTER, DT_BOTTOM) needs
// DT_SINGLELINE, as on Windows. Tabs expand to every eighth average character width with
// DT_EXPANDTABS (DT_TABSTOP takes the count from bits 8-15). "&x" underlines x, "&&" is
// one '&' (not with DT_NOPREFIX). DT_END_ELLIPSIS cuts lines too wide and ends them with
// "...". Returns the height of the text, or with DT_VCENTER or DT_BOTTOM the offset from
// the top to its bottom; an empty text draws nothing and returns 0.
int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    Dc* dc = FindDc(hdc);
    if (!dc)
        return 0;
    if (!lpchText || !lprc) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SizedFont* f = FontOf(*dc);
    if (!f)
        return 0;
    const int n = cchText < 0 ? static_cast<int>(std::strlen(lpchText)) : cchText;
    if (n == 0)
        return 0;
    // With DT_TABSTOP bits 8-15 are the tab size, not flags.
    const int tabChars = (format & DT_TABSTOP) && ((format >> 8) & 0xFF) ? (format >> 8) & 0xFF : 8;
    if (format & DT_TABSTOP)
        format &= ~0xFF00u;
    const int tabWidth = (format & DT_EXPANDTABS) ? std::max(1, tabChars * f->aveWidth) : 0;
    const Line all = StripPrefixes(lpchText, n, (format & DT_NOPREFIX) != 0);
    const bool single = format & DT_SINGLELINE;
    int maxWidth = Pin(static_cast<long long>(lprc->right) - lprc->left);
    // Measuring, a word wider than the rectangle widens it instead of being broken.
    if ((format & DT_CALCRECT) && (format & DT_WORDBREAK) && !single)
        maxWidth = std::max(maxWidth, WidestWord(*f, all.text));
    std::vector<Line> lines;
    if (single) {
        lines.push_back(all);
    } else {
        for (const Line& p : SplitLines(all)) {
            if (format & DT_WORDBREAK)
                Wrap(*f, p, maxWidth, tabWidth, lines);
            else
                lines.push_back(p);
        }
    }
    if (format & DT_END_ELLIPSIS)
        for (Line& l : lines)
            Ellipsis(*f, l, maxWidth, tabWidth);
    const int lineHeight = f->height() + ((format & DT_EXTERNALLEADING) ? f->externalLeading : 0);
    const int total = lineHeight * static_cast<int>(lines.size());
    int top = lprc->top;
    if (single && (format & DT_VCENTER))
        top = Pin(lprc->top + (static_cast<long long>(lprc->bottom) - lprc->top - lineHeight) / 2);
    else if (single && (format & DT_BOTTOM))
        top = Pin(static_cast<long long>(lprc->bottom) - lineHeight);
    const int result = (single && (format & (DT_VCENTER | DT_BOTTOM)) && !(format & DT_CALCRECT))
                           ? Pin(static_cast<long long>(top) - lprc->top + total)
                           : total;
    std::vector<std::vector<int>> advances;
    int widest = 0;
    for (const Line& l : lines) {
        advances.push_back(
            Advances(*f, l.text.data(), static_cast<int>(l.text.size()), nullptr, tabWidth));
        widest = std::max(widest, Sum(advances.back()));
    }
    if (format & DT_CALCRECT) {
        lprc->right = Pin(static_cast<long long>(lprc->left) + widest);
        lprc->bottom = Pin(static_cast<long long>(lprc->top) + total);
        return result;
    }
    Target t = MakeTarget(*dc);
    if (!(format & DT_NOCLIP))
        t.clip.Intersect(Offset(*lprc, t.ox, t.oy));
    const std::uint32_t fg = TextColour(t), bk = BkColour(t);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        const int width = Sum(advances[i]);
        int x = lprc->left;
        if (format & DT_CENTER)
            x = Pin(lprc->left + (static_cast<long long>(maxWidth) - width) / 2);
        else if (format & DT_RIGHT)
            x = Pin(static_cast<long long>(lprc->right) - width);
        const int sx = Pin(static_cast<long long>(x) + t.ox);
        const int sy =
            Pin(static_cast<long long>(top) + static_cast<long long>(i) * lineHeight + t.oy);
        if (dc->a.bkMode == OPAQUE && width > 0)
            FillColour(t, {sx, sy, sx + width, sy + f->height()}, bk);
        DrawChars(t, *f, sx, sy + f->ascent, l.text.data(), static_cast<int>(l.text.size()),
                  advances[i], fg, tabWidth > 0, &l.underlined);
        DrawLines(t, *f, dc->a.font->lf, sx, width, sy + f->ascent, fg);
    }
    return result;
}

} // extern "C"
