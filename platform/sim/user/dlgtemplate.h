// Dialog templates in the binary form that CreateDialogParamA and DialogBoxParamA read.
//
// Classic form (DLGTEMPLATE), all fields little-endian:
//
//   DWORD style            DS_SETFONT says whether the font fields below exist
//   DWORD dwExtendedStyle
//   WORD  cdit             number of items
//   short x, y, cx, cy     dialog units
//   menu                   0x0000 none | 0xFFFF ordinal | UTF-16 name, NUL-terminated
//   class                  0x0000 dialog class | 0xFFFF ordinal | UTF-16 name
//   title                  UTF-16, NUL-terminated
//   [WORD pointsize, UTF-16 typeface]      only with DS_SETFONT
//   items, each on a DWORD boundary:
//     DWORD style; DWORD dwExtendedStyle; short x, y, cx, cy; WORD id
//     class                0xFFFF atom (0x80 BUTTON ... 0x85 COMBOBOX) | UTF-16 name
//     title                0xFFFF resource ordinal | UTF-16 text
//     WORD n               creation data: 0, or n bytes that include this word
//
// Extended form (DLGTEMPLATEEX), recognised by the words 1, 0xFFFF at its start:
//
//   WORD dlgVer = 1; WORD signature = 0xFFFF; DWORD helpID; DWORD exStyle; DWORD style
//   WORD cDlgItems; short x, y, cx, cy; menu; class; title
//   [WORD pointsize; WORD weight; BYTE italic; BYTE charset; UTF-16 typeface]
//   items, each on a DWORD boundary:
//     DWORD helpID; DWORD exStyle; DWORD style; short x, y, cx, cy; DWORD id
//     class; title; WORD n, then n bytes of creation data (the word not counted)
//
// Alignment is counted from the start of the template, which Windows keeps on a DWORD
// boundary.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sim::user {

// A menu, class or title field: nothing, an ordinal (0xFFFF prefix) or a name.
struct NameOrOrdinal {
    enum class Kind { None, Ordinal, Name };
    Kind kind = Kind::None;
    std::uint16_t ordinal = 0;
    std::u16string name;

    bool IsOrdinal(std::uint16_t n) const { return kind == Kind::Ordinal && ordinal == n; }
};

// The atoms of the predefined control classes.
enum ControlAtom : std::uint16_t {
    kAtomButton = 0x80,
    kAtomEdit = 0x81,
    kAtomStatic = 0x82,
    kAtomListBox = 0x83,
    kAtomScrollBar = 0x84,
    kAtomComboBox = 0x85,
};

// Name of a predefined class atom ("BUTTON" ...), or nullptr.
const char* AtomClassName(std::uint16_t atom);

struct DialogItem {
    std::uint32_t helpId = 0; // extended form only
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::uint32_t id = 0; // a WORD in the classic form
    NameOrOrdinal windowClass;
    NameOrOrdinal title;
    std::vector<std::uint8_t> creationData; // without the size word
};

struct DialogTemplate {
    bool extended = false;
    std::uint32_t helpId = 0; // extended form only
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu;
    NameOrOrdinal windowClass;
    NameOrOrdinal title; // never an ordinal
    bool hasFont = false;
    std::uint16_t pointSize = 0;
    std::uint16_t weight = 0; // extended form only
    bool italic = false;      // extended form only
    std::uint8_t charset = 0; // extended form only
    std::u16string typeface;
    std::vector<DialogItem> items;
};

// Reads a template of either form. Truncated or malformed data gives nullopt and, when
// error is given, a message naming the field and its offset; nothing past data is read.
std::optional<DialogTemplate> ParseDialogTemplate(std::span<const std::uint8_t> data,
                                                  std::string* error = nullptr);

// ---- Dialog units ---------------------------------------------------------------------
//
// Dialogs are laid out in dialog units: a quarter of the font's average character width
// across and an eighth of its height down. Every template of the program uses 8-point
// "MS Sans Serif", whose base units are 6 x 13 pixels, so 4 x 8 dialog units make 6 x 13
// pixels. Positions and sizes are converted separately, as the dialog manager does.
inline constexpr int kBaseUnitX = 6;
inline constexpr int kBaseUnitY = 13;

// MulDiv's rounding: a * b / c in 64 bits, halves rounded away from zero; -1 when c is 0.
int MulDivRound(int a, int b, int c);

inline int DialogXToPixels(int x) {
    return MulDivRound(x, kBaseUnitX, 4);
}
inline int DialogYToPixels(int y) {
    return MulDivRound(y, kBaseUnitY, 8);
}

struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The pixel rectangle of an item (relative to the dialog's client area) or of a dialog.
PixelRect DialogRectToPixels(int x, int y, int cx, int cy);

} // namespace sim::user
