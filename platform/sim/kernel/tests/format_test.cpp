// _vsnprintf and its family, and wsprintfA/wvsprintfA, against the Windows rules.
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kPoison = '\x5a';

// The text _snprintf makes of a format, checked against _scprintf's count of it.
std::string Crt(const char* format, ...) {
    char buffer[512];
    std::memset(buffer, kPoison, sizeof buffer);
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = _vsnprintf(buffer, sizeof buffer, format, args);
    const int counted = _vscprintf(format, again);
    va_end(again);
    va_end(args);
    if (n < 0 || n != counted)
        return "<_vsnprintf gave " + std::to_string(n) + ", _vscprintf " + std::to_string(counted) +
               ">";
    return std::string(buffer, static_cast<std::size_t>(n));
}

// The text wvsprintfA makes of a format; the call must leave the last error alone.
std::string Sys(const char* format, ...) {
    char buffer[1100];
    std::memset(buffer, kPoison, sizeof buffer);
    va_list args;
    va_start(args, format);
    SetLastError(0xdeadbeef);
    const int n = wvsprintfA(buffer, format, args);
    const DWORD error = GetLastError();
    va_end(args);
    if (n < 0 || buffer[n] != '\0')
        return "<wvsprintfA gave " + std::to_string(n) + ", unterminated>";
    if (error != 0xdeadbeef)
        return "<wvsprintfA set the last error to " + std::to_string(error) + ">";
    return std::string(buffer, static_cast<std::size_t>(n));
}

struct Row {
    const char* name;
    std::string got;
    std::string expected;
};

void CheckRows(const std::vector<Row>& rows) {
    for (const Row& r : rows)
        EXPECT_EQ(r.got, r.expected) << "row " << r.name;
}

const char16_t kWide[] = u"wide";
const char16_t kWideCp1252[] = u"\u00e9\u20ac\u0160";
const char16_t kWideUnmappable[] = u"a\u4e00b";
// Arrays without a terminating zero: a precision must keep the reading inside them.
const char kNarrowUnterminated[2] = {'a', 'b'};
const char16_t kWideUnterminated[2] = {u'w', u'i'};

TEST(Vsnprintf, FlagsWidthAndPrecision) {
    CheckRows({
        {"1 left", Crt("%-5d|", 42), "42   |"},
        {"2 plus", Crt("%+d %+d", 42, -42), "+42 -42"},
        {"3 space", Crt("% d % d", 42, -42), " 42 -42"},
        {"4 plus wins over space", Crt("%+ d", 42), "+42"},
        {"5 zero after the sign", Crt("%05d", -42), "-0042"},
        {"6 left wins over zero", Crt("%-05d|", 42), "42   |"},
        {"7 alternate hex", Crt("%#x %#X", 255, 255), "0xff 0XFF"},
        {"8 alternate hex of zero", Crt("%#x", 0), "0"},
        {"9 alternate octal", Crt("%#o %#o", 8, 0), "010 0"},
        {"10 precision pads digits", Crt("%.3d", 7), "007"},
        {"11 precision 0 of 0", Crt("[%.0d]", 0), "[]"},
        {"12 precision turns off zero", Crt("%05.3d", 7), "  007"},
        {"13 precision and sign", Crt("%+.3d", -7), "-007"},
        {"14 width star", Crt("%*d|", 5, 42), "   42|"},
        {"15 negative width star is left", Crt("%*d|", -5, 42), "42   |"},
        {"16 precision star", Crt("%.*d", 3, 7), "007"},
        {"17 negative precision star is none", Crt("%.*d", -1, 7), "7"},
        {"18 both stars", Crt("%*.*s|", 4, 2, "abc"), "  ab|"},
        {"19 unsigned ignores plus", Crt("%+u", 5u), "5"},
        {"20 width smaller than text", Crt("%2d", 12345), "12345"},
        {"21 zero pads strings too", Crt("%05s", "ab"), "000ab"},
    });
}

TEST(Vsnprintf, SizePrefixes) {
    CheckRows({
        {"1 h signed", Crt("%hd", 65535), "-1"},
        {"2 h unsigned", Crt("%hu", 65536 + 5), "5"},
        {"3 hh signed", Crt("%hhd", 255), "-1"},
        {"4 hh unsigned", Crt("%hhu", 256 + 7), "7"},
        // long is 32 bits on Windows: an int argument is read whole and no more.
        {"5 l signed", Crt("%ld %li", std::int32_t{-5}, std::int32_t{-6}), "-5 -6"},
        {"6 l unsigned", Crt("%lu", std::uint32_t{0xffffffff}), "4294967295"},
        {"7 l hex", Crt("%lx %d", std::uint32_t{0xdeadbeef}, 7), "deadbeef 7"},
        {"8 ll", Crt("%lld", LLONG_MIN), "-9223372036854775808"},
        {"9 I64 signed", Crt("%I64d", std::int64_t{-1234567890123}), "-1234567890123"},
        {"10 I64 unsigned", Crt("%I64u", UINT64_MAX), "18446744073709551615"},
        {"11 I64 hex", Crt("%I64X", std::uint64_t{0x123456789abcdef0}), "123456789ABCDEF0"},
        {"12 I32", Crt("%I32d", std::int32_t{-5}), "-5"},
        {"13 I is pointer size", Crt("%Id %Ix", std::intptr_t{-5}, std::uintptr_t{0x123456789}),
         "-5 123456789"},
        {"14 default int", Crt("%d %u", INT_MIN, 4000000000u), "-2147483648 4000000000"},
        {"15 u of negative", Crt("%u", -1), "4294967295"},
        {"16 L reads a double", Crt("%Lf", 1.5), "1.500000"},
    });
}

TEST(Vsnprintf, Conversions) {
    int untouched = 77;
    CheckRows({
        {"1 i", Crt("%i", -3), "-3"},
        {"2 o", Crt("%o", 8), "10"},
        {"3 x X", Crt("%x %X", 0xabc, 0xabc), "abc ABC"},
        {"4 c", Crt("%c%3c|%-3c|", 'A', 'B', 'C'), "A  B|C  |"},
        {"5 s", Crt("%s|%5s|%-5s|%.2s", "abc", "abc", "abc", "abc"), "abc|  abc|abc  |ab"},
        {"6 s NULL", Crt("%s", static_cast<const char*>(nullptr)), "(null)"},
        {"7 s NULL with precision", Crt("%.3s", static_cast<const char*>(nullptr)), "(nu"},
        {"8 s precision reads no further", Crt("%.2s", kNarrowUnterminated), "ab"},
        {"9 S wide", Crt("%S|%ls|%ws", kWide, kWide, kWide), "wide|wide|wide"},
        {"10 hs narrow", Crt("%hs|%hS", "abc", "abc"), "abc|abc"},
        {"11 S to code page 1252", Crt("%S", kWideCp1252), "\xe9\x80\x8a"},
        {"12 S unmappable", Crt("%S", kWideUnmappable), "a?b"},
        {"13 S NULL", Crt("%S", static_cast<const char16_t*>(nullptr)), "(null)"},
        {"14 S precision reads no further", Crt("%.2S", kWideUnterminated), "wi"},
        {"15 S width", Crt("%6S|", kWide), "  wide|"},
        {"16 C wide", Crt("%C%lc", int{u'\u20ac'}, int{u'x'}), "\x80x"},
        {"17 hC narrow", Crt("%hC", 'x'), "x"},
        {"18 p", Crt("%p", reinterpret_cast<void*>(0x1234abcd)), "000000001234ABCD"},
        {"19 p NULL", Crt("%p", static_cast<void*>(nullptr)), "0000000000000000"},
        {"20 p width", Crt("%20p|", reinterpret_cast<void*>(0x1)), "    0000000000000001|"},
        {"21 e", Crt("%e %E", 12345.678, 12345.678), "1.234568e+04 1.234568E+04"},
        {"22 f", Crt("%f %.2f %8.3f|", 1.5, 3.14159, 3.14159), "1.500000 3.14    3.142|"},
        {"23 f flags", Crt("%+f %-8.1f| %08.2f %#.0f", 1.5, 2.5, -3.25, 4.0),
         "+1.500000 2.5     | -0003.25 4."},
        {"24 g G", Crt("%g %G %g", 0.0001, 1e-10, 100000.0), "0.0001 1E-10 100000"},
        {"25 a", Crt("%a", 1.0), "0x1p+0"},
        {"26 float star", Crt("%*.*f|", 7, 2, 3.14159), "   3.14|"},
        {"27 mixed arguments keep their order", Crt("%d %f %s %lld %g", 1, 2.5, "x", 4LL, 5.0),
         "1 2.500000 x 4 5"},
        {"28 percent", Crt("100%%"), "100%"},
        {"29 unknown conversion", Crt("%y%k", 1), "yk"},
        {"30 text ends in a conversion", Crt("abc%"), "abc"},
        {"31 text ends in a width", Crt("abc%5"), "abc"},
        {"32 n prints and stores nothing", Crt("a%nb", &untouched), "ab"},
        {"33 n takes its argument", Crt("%n%d", &untouched, 5), "5"},
    });
    EXPECT_EQ(untouched, 77);
}

TEST(Vsnprintf, CharacterZeroIsPrinted) {
    char buffer[8];
    std::memset(buffer, kPoison, sizeof buffer);
    EXPECT_EQ(_snprintf(buffer, sizeof buffer, "a%cb", 0), 3);
    EXPECT_EQ(std::string(buffer, 4), std::string("a\0b\0", 4));
}

// The buffer rules: -1 and exactly count characters, unterminated, when the text does
// not fit; the length and a terminated text when it fits with room for the zero; the
// length and no zero when the text is exactly count characters long.
TEST(Vsnprintf, BufferSizes) {
    struct Case {
        const char* name;
        std::size_t count;
        int result;
        std::size_t written; // characters of "abc456" stored
        bool terminated;
    };
    const Case cases[] = {
        {"1 room to spare", 10, 6, 6, true},
        {"2 room for the zero", 7, 6, 6, true},
        {"3 exact fit without the zero", 6, 6, 6, false},
        {"4 one short", 5, -1, 5, false},
        {"5 one character", 1, -1, 1, false},
        {"6 empty", 0, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[16];
        std::memset(buffer, kPoison, sizeof buffer);
        errno = 0;
        EXPECT_EQ(_snprintf(buffer, c.count, "%s%d", "abc", 456), c.result);
        EXPECT_EQ(errno, 0);
        EXPECT_EQ(std::string(buffer, c.written), std::string("abc456", c.written));
        EXPECT_EQ(buffer[c.written], c.terminated ? '\0' : kPoison);
        for (std::size_t i = c.written + 1; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], kPoison) << "byte " << i;
    }
}

TEST(Vsnprintf, NoBufferAsksForTheLength) {
    EXPECT_EQ(_snprintf(nullptr, 0, "%s%d", "abc", 456), 6);
}

TEST(Vsnprintf, InvalidArguments) {
    char buffer[8];
    std::memset(buffer, kPoison, sizeof buffer);
    errno = 0;
    EXPECT_EQ(_snprintf(buffer, sizeof buffer, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(buffer[0], kPoison);

    errno = 0;
    EXPECT_EQ(_snprintf(nullptr, 5, "abc"), -1);
    EXPECT_EQ(errno, EINVAL);

    errno = 0;
    EXPECT_EQ(_scprintf(nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST(Scprintf, CountsWithoutWriting) {
    CheckRows({
        {"1 empty", std::to_string(_scprintf("")), "0"},
        {"2 arguments", std::to_string(_scprintf("%d-%s", 12, "ab")), "5"},
        {"3 width", std::to_string(_scprintf("%300d", 1)), "300"},
        {"4 float", std::to_string(_scprintf("%f", 1.0)), "8"},
    });
}

TEST(Wsprintf, Conversions) {
    CheckRows({
        {"1 d i u", Sys("%d %i %u", -3, -4, 4000000000u), "-3 -4 4000000000"},
        {"2 x X", Sys("%x %X", 0xabc, 0xabc), "abc ABC"},
        {"3 s S", Sys("%s %S %ls %hs", "abc", kWide, kWide, "n"), "abc wide wide n"},
        {"4 s NULL", Sys("%s", static_cast<const char*>(nullptr)), "(null)"},
        {"5 c C", Sys("%c%C", 'a', int{u'\u20ac'}), "a\x80"},
        {"6 character zero prints nothing", Sys("a%cb%lcc", 0, 0), "abc"},
        {"7 l is 32 bits", Sys("%ld %lu %lx", std::int32_t{-5}, std::uint32_t{7}, 0xffu),
         "-5 7 ff"},
        {"8 h", Sys("%hd %hu", 65535, 65536 + 5), "-1 5"},
        {"9 I64", Sys("%I64d", std::int64_t{-1234567890123}), "-1234567890123"},
        {"10 p", Sys("%p", reinterpret_cast<void*>(0xabc)), "0000000000000ABC"},
        {"11 flags", Sys("%-4d|%04d|%#x|%#X", 5, -5, 255, 255), "5   |-005|0xff|0XFF"},
        {"12 precision", Sys("%.3d|%5.2s|", 7, "abc"), "007|   ab|"},
        {"13 precision 0 is 1", Sys("%.0d|%.d", 0, 0), "0|0"},
        {"14 percent", Sys("100%%"), "100%"},
    });
}

// What wsprintf does not know it copies as it is, taking no argument for it.
TEST(Wsprintf, UnsupportedConversionsTakeNoArgument) {
    CheckRows({
        {"1 floating point", Sys("%f %e %g|%d", 7), "f e g|7"},
        {"2 octal", Sys("%o|%d", 7), "o|7"},
        {"3 plus is no flag", Sys("%+d|%d", 7), "+d|7"},
        {"4 space is no flag", Sys("% d|%d", 7), " d|7"},
        {"5 star is no width", Sys("%*d|%d", 7), "*d|7"},
        {"6 n", Sys("%n|%d", 7), "n|7"},
        {"7 text ends in a conversion", Sys("abc%"), "abc"},
    });
}

// The output holds at most 1024 characters with the terminating zero.
TEST(Wsprintf, OutputIsCutAt1024) {
    struct Case {
        const char* name;
        std::size_t length;
        int result;
    };
    const Case cases[] = {
        {"1 short", 10, 10},         {"2 one below the limit", 1022, 1022},
        {"3 exact fit", 1023, 1023}, {"4 one over", 1024, 1023},
        {"5 far over", 5000, 1023},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text(c.length, 'x');
        std::vector<char> buffer(1100, kPoison);
        SetLastError(0xdeadbeef);
        EXPECT_EQ(wsprintfA(buffer.data(), "%s", text.c_str()), c.result);
        EXPECT_EQ(GetLastError(), 0xdeadbeefu);
        const auto stored = static_cast<std::size_t>(c.result);
        EXPECT_EQ(std::string(buffer.data(), stored), text.substr(0, stored));
        EXPECT_EQ(buffer[stored], '\0');
        for (std::size_t i = stored + 1; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], kPoison) << "byte " << i;
    }
}

TEST(Wsprintf, EmptyText) {
    char buffer[4];
    std::memset(buffer, kPoison, sizeof buffer);
    EXPECT_EQ(wsprintfA(buffer, ""), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], kPoison);
}

} // namespace
