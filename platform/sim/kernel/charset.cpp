/*
 * Converts single bytes of the ANSI code page to and from Unicode, and folds letter case directly
 * on those bytes. One 32-entry table covers 0x80..0x9F, the only range where a byte and its code
 * point differ; the conversions in both directions rest on it. Case folding works by fixed offsets
 * and a few exceptions instead, and the string forms and comparisons are built on the one-byte
 * versions. Nothing here keeps state or reports an error: input that cannot be converted is
 * replaced or passed through.
 */
#include "sim/kernel/charset.h"

#include <array>
#include <cstdint>

namespace sim::charset {
namespace {

// Unicode code points of the bytes 0x80..0x9F in code page 1252; 0 where undefined.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Returns 0 for the five bytes without a character (0x81, 0x8D, 0x8F, 0x90, 0x9D) and also for
// byte 0 itself, so a caller must tell the two apart.
char16_t ToUnicode(unsigned char b) {
    if (b >= 0x80 && b < 0xA0)
        return kHigh[b - 0x80];
    return b;
}

// Gives the byte 0..255, or -1 when there is none. U+0080..U+009F also give -1, because they are
// neither in the direct ranges nor in the table.
int FromUnicode(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] != 0 && kHigh[i] == cp)
            return static_cast<int>(0x80 + i);
    return -1;
}

// Three bytes are the longest form needed, as the code points come from ToUnicode and stay below
// 0x10000. For example, 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

char ToUpper(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z')
        return static_cast<char>(b - 32);
    if (b < 0x80)
        return c;
    // 0xF7 is the division sign, not a letter, and 0xFF has its capital at 0x9F, so neither may be
    // shifted by 32.
    if ((b >= 0xE0 && b <= 0xFE && b != 0xF7))
        return static_cast<char>(b - 32);
    switch (b) {
    case 0x9A:
        return static_cast<char>(0x8A);
    case 0x9C:
        return static_cast<char>(0x8C);
    case 0x9E:
        return static_cast<char>(0x8E);
    case 0xFF:
        return static_cast<char>(0x9F);
    default:
        return c;
    }
}

char ToLower(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'A' && b <= 'Z')
        return static_cast<char>(b + 32);
    if (b < 0x80)
        return c;
    // 0xD7 is the multiplication sign. 0xDF, the sharp s, lies outside the range and stays as it
    // is in both directions.
    if ((b >= 0xC0 && b <= 0xDE && b != 0xD7))
        return static_cast<char>(b + 32);
    switch (b) {
    case 0x8A:
        return static_cast<char>(0x9A);
    case 0x8C:
        return static_cast<char>(0x9C);
    case 0x8E:
        return static_cast<char>(0x9E);
    case 0x9F:
        return static_cast<char>(0xFF);
    default:
        return c;
    }
}

std::string ToUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = ToUpper(c);
    return out;
}

std::string ToLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = ToLower(c);
    return out;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned values make bytes from 0x80 up sort after ASCII. Folding upwards matters for
        // order too: "a" sorts before "_" (0x41 against 0x5F), which lower case would reverse.
        const auto x = static_cast<unsigned char>(ToUpper(a[i]));
        const auto y = static_cast<unsigned char>(ToUpper(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    // Folding maps one byte to one byte, so texts of different length can never be equal.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && ToUpper(a[i]) != ToUpper(b[i]))
            return false;
    return true;
}

// The result points into the caller's text and is valid only as long as that text is.
std::string_view TrimBlanks(std::string_view s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos)
        return {};
    const auto b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

namespace {

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

std::string AnsiToUtf8(std::string_view ansi) {
    if (IsAscii(ansi))
        return std::string(ansi);
    std::string out;
    out.reserve(ansi.size());
    for (char c : ansi) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
            continue;
        }
        const char16_t u = ToUnicode(b);
        // Byte 0 was copied above, so 0 here can only mean an undefined byte.
        AppendUtf8(out, u == 0 ? U'?' : u);
    }
    return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
    if (IsAscii(utf8))
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += utf8[i++];
            continue;
        }
        int len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        char32_t cp = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : len == 4 ? (b & 0x07) : 0;
        // The length check comes first so that a sequence cut off at the end is not read past the
        // text.
        bool valid = len > 1 && i + len <= utf8.size();
        for (int k = 1; valid && k < len; ++k) {
            const auto cont = static_cast<unsigned char>(utf8[i + k]);
            if ((cont & 0xC0) != 0x80)
                valid = false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC,
            // which FromUnicode turns into 0x80.
            cp = (cp << 6) | (cont & 0x3F);
        }
        if (!valid) {
            out += '?';
            // Skips only the lead byte, so the bytes after it are looked at afresh: C3 41 gives
            // "?A".
            ++i;
            continue;
        }
        const int ansi = FromUnicode(cp);
        out += ansi < 0 ? '?' : static_cast<char>(ansi);
        i += len;
    }
    return out;
}

// Each 16-bit unit is converted alone, so a surrogate pair becomes two question marks.
std::string WideToAnsi(std::u16string_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (char16_t w : wide) {
        const int ansi = FromUnicode(w);
        out += ansi < 0 ? '?' : static_cast<char>(ansi);
    }
    return out;
}

std::u16string AnsiToWide(std::string_view ansi) {
    std::u16string out;
    out.reserve(ansi.size());
    for (char c : ansi) {
        const char16_t u = ToUnicode(static_cast<unsigned char>(c));
        // An undefined byte keeps its own value, 0x81 becoming U+0081, so the result has one unit
        // per input byte.
        out += u == 0 ? char16_t(static_cast<unsigned char>(c)) : u;
    }
    return out;
}

} // namespace sim::charset
