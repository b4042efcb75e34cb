// printf-style formatting: the run-time library's _vsnprintf family and the system's
// wvsprintfA/wsprintfA, over one formatting engine with two rule sets.
//
// Run-time library rules (_vsnprintf): flags - + space # 0; width and precision as
// digits or '*'; size prefixes hh, h, l (32 bits: long is 32 bits on Windows), ll, I64,
// I32, I (pointer size), L and w; conversions d i u o x X c C s S p n e E f F g G a A.
// %p prints the pointer as upper-case hexadecimal digits, two per pointer byte, 16 here
// as on 64-bit Windows. %n is not supported: it takes its pointer argument and neither
// prints nor stores anything. A '%' followed by any other character prints that
// character; a '0' flag pads strings and characters with zeros too, as on Windows.
// Floating-point text is the host's (two-digit exponents, "inf", "nan"), which is what
// the current Windows run-time library prints as well.
//
// wsprintf rules: only the flags - # 0, widths and precisions as digits, the conversions
// c C d i u x X s S p and the same size prefixes. A precision of 0 or none at all means
// 1 for numbers. A character of value zero prints nothing. Any character that is not a
// conversion, among them the floating-point letters and '+' or ' ', is copied as it is
// and consumes no argument, as the documentation of wsprintf says.
#include "win32/win32.h"

#include "sim/kernel/charset.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

enum class Rules { RunTime, System };

// Counts every character of the text and stores the ones that fit into the buffer.
class Output {
public:
    Output(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}

    void Put(char c) {
        if (length_ < capacity_)
            buffer_[length_] = c;
        ++length_;
    }
    void Put(std::string_view s) {
        for (char c : s)
            Put(c);
    }
    void Repeat(char c, std::size_t n) {
        for (; n > 0 && length_ < capacity_; --n)
            buffer_[length_++] = c;
        length_ += n;
    }
    std::size_t length() const { return length_; }

private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};

enum class Size { Default, Char, Short, Long, LongLong, Int32, Int64, Pointer, LongDouble, Wide };

// What one conversion asks for: its flags, width, precision and size prefix.
struct Field {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    std::size_t width = 0;
    int precision = -1; // -1: none given
    Size size = Size::Default;
};

// Reads a run of decimal digits, saturating at INT_MAX.
int ReadNumber(const char*& p) {
    long long n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p - '0');
        if (n > INT_MAX)
            n = INT_MAX;
        ++p;
    }
    return static_cast<int>(n);
}

Size ReadSize(const char*& p) {
    switch (*p) {
    case 'h':
        if (p[1] == 'h') {
            p += 2;
            return Size::Char;
        }
        ++p;
        return Size::Short;
    case 'l':
        if (p[1] == 'l') {
            p += 2;
            return Size::LongLong;
        }
        ++p;
        return Size::Long;
    case 'I':
        if (p[1] == '6' && p[2] == '4') {
            p += 3;
            return Size::Int64;
        }
        if (p[1] == '3' && p[2] == '2') {
            p += 3;
            return Size::Int32;
        }
        ++p;
        return Size::Pointer;
    case 'L':
        ++p;
        return Size::LongDouble;
    case 'w':
        ++p;
        return Size::Wide;
    default:
        return Size::Default;
    }
}

// Pads `prefix` + `body` to the field width. Zeros go between the prefix (a sign or
// "0x") and the body.
void PutField(Output& out, const Field& field, std::string_view prefix, std::string_view body) {
    const std::size_t length = prefix.size() + body.size();
    const std::size_t padding = field.width > length ? field.width - length : 0;
    if (!field.left && !field.zero)
        out.Repeat(' ', padding);
    out.Put(prefix);
    if (!field.left && field.zero)
        out.Repeat('0', padding);
    out.Put(body);
    if (field.left)
        out.Repeat(' ', padding);
}

std::int64_t ReadSigned(Size size, va_list* args) {
    switch (size) {
    case Size::Char:
        return static_cast<signed char>(va_arg(*args, int));
    case Size::Short:
        return static_cast<short>(va_arg(*args, int));
    case Size::LongLong:
    case Size::Int64:
        return va_arg(*args, long long);
    case Size::Pointer:
        return va_arg(*args, std::intptr_t);
    default:
        return va_arg(*args, std::int32_t);
    }
}

std::uint64_t ReadUnsigned(Size size, va_list* args) {
    switch (size) {
    case Size::Char:
        return static_cast<unsigned char>(va_arg(*args, unsigned int));
    case Size::Short:
        return static_cast<unsigned short>(va_arg(*args, unsigned int));
    case Size::LongLong:
    case Size::Int64:
        return va_arg(*args, unsigned long long);
    case Size::Pointer:
        return va_arg(*args, std::uintptr_t);
    default:
        return va_arg(*args, std::uint32_t);
    }
}

void PutInteger(Output& out, Field field, Rules rules, std::uint64_t magnitude, bool negative,
                bool isSigned, unsigned radix, bool upper) {
    // A precision gives the number of digits, and the width is then filled with blanks.
    if (field.precision >= 0)
        field.zero = false;
    int precision = field.precision;
    if (precision < 0 || (rules == Rules::System && precision == 0))
        precision = 1;

    char digits[64];
    int n = 0;
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (std::uint64_t v = magnitude; v != 0; v /= radix)
        digits[n++] = alphabet[v % radix];

    std::string body;
    if (precision > n)
        body.assign(static_cast<std::size_t>(precision - n), '0');
    for (int i = n - 1; i >= 0; --i)
        body += digits[i];
    if (radix == 8 && field.alternate && (body.empty() || body[0] != '0'))
        body.insert(body.begin(), '0');

    std::string_view prefix;
    if (isSigned) {
        if (negative)
            prefix = "-";
        else if (field.plus)
            prefix = "+";
        else if (field.space)
            prefix = " ";
    } else if (radix == 16 && field.alternate && magnitude != 0) {
        prefix = upper ? "0X" : "0x";
    }
    PutField(out, field, prefix, body);
}

void PutNarrowString(Output& out, const Field& field, const char* s) {
    if (s == nullptr)
        s = "(null)";
    std::size_t n = 0;
    if (field.precision >= 0) {
        const auto limit = static_cast<std::size_t>(field.precision);
        while (n < limit && s[n] != '\0')
            ++n;
    } else {
        n = std::strlen(s);
    }
    PutField(out, field, {}, std::string_view(s, n));
}

void PutWideString(Output& out, const Field& field, const WCHAR* s) {
    if (s == nullptr) {
        PutNarrowString(out, field, nullptr);
        return;
    }
    std::size_t n = 0;
    const std::size_t limit =
        field.precision >= 0 ? static_cast<std::size_t>(field.precision) : SIZE_MAX;
    while (n < limit && s[n] != 0)
        ++n;
    PutField(out, field, {}, sim::charset::WideToAnsi(std::u16string_view(s, n)));
}

void PutFloat(Output& out, const Field& field, char conversion, double value) {
    std::string format = "%";
    if (field.left)
        format += '-';
    if (field.plus)
        format += '+';
    if (field.space)
        format += ' ';
    if (field.alternate)
        format += '#';
    if (field.zero)
        format += '0';
    format += "*.*";
    format += conversion;
    const int width = static_cast<int>(field.width);
    // The host takes a negative precision as none given.
    const int n = std::snprintf(nullptr, 0, format.c_str(), width, field.precision, value);
    if (n <= 0)
        return;
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), width, field.precision, value);
    text.resize(static_cast<std::size_t>(n));
    out.Put(text);
}

bool IsWideText(char conversion, Size size) {
    if (conversion == 'S' || conversion == 'C')
        return size != Size::Short && size != Size::Char;
    return size == Size::Long || size == Size::Wide;
}

bool IsFlag(Rules rules, char c) {
    if (rules == Rules::System)
        return c == '-' || c == '#' || c == '0';
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}

// Formats one conversion; `p` points after the '%' and is left after the conversion.
void FormatOne(Output& out, Rules rules, const char*& p, va_list* args) {
    Field field;
    for (; IsFlag(rules, *p); ++p) {
        switch (*p) {
        case '-':
            field.left = true;
            break;
        case '+':
            field.plus = true;
            break;
        case ' ':
            field.space = true;
            break;
        case '#':
            field.alternate = true;
            break;
        case '0':
            field.zero = true;
            break;
        }
    }

    if (*p == '*' && rules == Rules::RunTime) {
        ++p;
        // A negative width is a '-' flag and the width.
        const long long width = va_arg(*args, int);
        field.left = field.left || width < 0;
        field.width =
            static_cast<std::size_t>(std::min<long long>(width < 0 ? -width : width, INT_MAX));
    } else {
        field.width = static_cast<std::size_t>(ReadNumber(p));
    }

    if (*p == '.') {
        ++p;
        if (*p == '*' && rules == Rules::RunTime) {
            ++p;
            const int precision = va_arg(*args, int);
            field.precision = precision < 0 ? -1 : precision;
        } else {
            field.precision = ReadNumber(p);
        }
    }

    field.size = ReadSize(p);
    const char conversion = *p;
    if (conversion == '\0')
        return; // the text ends inside the conversion: nothing is printed for it
    ++p;

    switch (conversion) {
    case 'd':
    case 'i': {
        const std::int64_t v = ReadSigned(field.size, args);
        const std::uint64_t magnitude = v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v)
                                              : static_cast<std::uint64_t>(v);
        PutInteger(out, field, rules, magnitude, v < 0, true, 10, false);
        return;
    }
    case 'u':
        PutInteger(out, field, rules, ReadUnsigned(field.size, args), false, false, 10, false);
        return;
    case 'x':
    case 'X':
        PutInteger(out, field, rules, ReadUnsigned(field.size, args), false, false, 16,
                   conversion == 'X');
        return;
    case 'p': {
        const auto v = reinterpret_cast<std::uintptr_t>(va_arg(*args, void*));
        field.precision = 2 * static_cast<int>(sizeof(void*));
        PutInteger(out, field, rules, v, false, false, 16, true);
        return;
    }
    case 'c':
    case 'C': {
        const int v = va_arg(*args, int);
        if (rules == Rules::System && (v & 0xffff) == 0)
            return;
        std::string text;
        if (IsWideText(conversion, field.size))
            text = sim::charset::WideToAnsi(std::u16string(1, static_cast<char16_t>(v)));
        else
            text.assign(1, static_cast<char>(v));
        PutField(out, field, {}, text);
        return;
    }
    case 's':
    case 'S':
        if (IsWideText(conversion, field.size))
            PutWideString(out, field, va_arg(*args, const WCHAR*));
        else
            PutNarrowString(out, field, va_arg(*args, const char*));
        return;
    default:
        break;
    }

    if (rules == Rules::RunTime) {
        switch (conversion) {
        case 'o':
            PutInteger(out, field, rules, ReadUnsigned(field.size, args), false, false, 8, false);
            return;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            PutFloat(out, field, conversion, va_arg(*args, double));
            return;
        case 'n':
            (void)va_arg(*args, void*);
            return;
        default:
            break;
        }
    }
    out.Put(conversion);
}

// Formats `format` into `buffer` (at most `capacity` characters, not terminated) and
// gives the length of the whole text.
std::size_t FormatText(Rules rules, char* buffer, std::size_t capacity, const char* format,
                       va_list* args) {
    Output out(buffer, capacity);
    for (const char* p = format; *p != '\0';) {
        if (*p != '%') {
            out.Put(*p++);
            continue;
        }
        ++p;
        FormatOne(out, rules, p, args);
    }
    return out.length();
}

// wsprintf writes at most this many characters, the terminating zero included.
constexpr std::size_t kSystemFormatLimit = 1024;

} // namespace

int _vsnprintf(char* buffer, size_t count, const char* format, va_list argptr) {
    if (format == nullptr || (buffer == nullptr && count != 0)) {
        errno = EINVAL;
        return -1;
    }
    va_list args;
    va_copy(args, argptr);
    const std::size_t length = FormatText(Rules::RunTime, buffer, count, format, &args);
    va_end(args);

    // With no buffer at all the caller asks for the length.
    if (buffer == nullptr)
        return length > INT_MAX ? -1 : static_cast<int>(length);
    if (length > count || length > INT_MAX)
        return -1;
    // Text of exactly `count` characters is returned unterminated, as on Windows.
    if (length < count)
        buffer[length] = '\0';
    return static_cast<int>(length);
}

int _snprintf(char* buffer, size_t count, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = _vsnprintf(buffer, count, format, args);
    va_end(args);
    return n;
}

int _vscprintf(const char* format, va_list argptr) {
    if (format == nullptr) {
        errno = EINVAL;
        return -1;
    }
    va_list args;
    va_copy(args, argptr);
    const std::size_t length = FormatText(Rules::RunTime, nullptr, 0, format, &args);
    va_end(args);
    return length > INT_MAX ? -1 : static_cast<int>(length);
}

int _scprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = _vscprintf(format, args);
    va_end(args);
    return n;
}

// The text is cut at 1023 characters and always terminated; the result is the number of
// characters stored.
int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) {
    va_list args;
    va_copy(args, arglist);
    const std::size_t length =
        FormatText(Rules::System, lpOut, kSystemFormatLimit - 1, lpFmt, &args);
    va_end(args);
    const std::size_t stored = length < kSystemFormatLimit - 1 ? length : kSystemFormatLimit - 1;
    lpOut[stored] = '\0';
    return static_cast<int>(stored);
}

int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
    va_list args;
    va_start(args, lpFmt);
    const int n = wvsprintfA(lpOut, lpFmt, args);
    va_end(args);
    return n;
}
