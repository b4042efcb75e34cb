// Code page 1252: letter case and the conversions to UTF-8 and 16-bit text.
#include "sim/kernel/charset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace sim::charset;

// Every letter pair of code page 1252.
TEST(Charset, LetterPairs) {
    struct Case {
        const char* name;
        char lower, upper;
    };
    const Case cases[] = {
        {"1 a", 'a', 'A'},
        {"2 z", 'z', 'Z'},
        {"3 a grave", '\xe0', '\xc0'},
        {"4 thorn", '\xfe', '\xde'},
        {"5 e acute", '\xe9', '\xc9'},
        {"6 s caron", '\x9a', '\x8a'},
        {"7 oe", '\x9c', '\x8c'},
        {"8 z caron", '\x9e', '\x8e'},
        {"9 y diaeresis", '\xff', '\x9f'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToUpper(c.lower), c.upper);
        EXPECT_EQ(ToLower(c.upper), c.lower);
        EXPECT_EQ(ToUpper(c.upper), c.upper);
        EXPECT_EQ(ToLower(c.lower), c.lower);
    }
}

TEST(Charset, BytesWithoutCase) {
    struct Case {
        const char* name;
        char c;
    };
    const Case cases[] = {
        {"1 digit", '5'},
        {"2 at sign", '@'},
        {"3 bracket", '['},
        {"4 backquote", '`'},
        {"5 brace", '{'},
        {"6 euro", '\x80'},
        {"7 multiplication", '\xd7'},
        {"8 division", '\xf7'},
        {"9 sharp s", '\xdf'},
        {"10 micro", '\xb5'},
        {"11 nbsp", '\xa0'},
        {"12 zero", '\0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToUpper(c.c), c.c);
        EXPECT_EQ(ToLower(c.c), c.c);
    }
}

// Over all 256 bytes: a byte that changes case changes back.
TEST(Charset, CaseChangesAreReversible) {
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        if (ToUpper(c) != c) {
            EXPECT_EQ(ToLower(ToUpper(c)), c) << "byte " << b;
        }
        if (ToLower(c) != c) {
            EXPECT_EQ(ToUpper(ToLower(c)), c) << "byte " << b;
        }
    }
}

TEST(Charset, StringsAndComparison) {
    EXPECT_EQ(ToUpper(std::string("Setup\xe9.ini")), "SETUP\xc9.INI");
    EXPECT_EQ(ToLower(std::string("SETUP\xc9.INI")), "setup\xe9.ini");

    EXPECT_EQ(CompareNoCase("abc\xe9", "ABC\xc9"), 0);
    EXPECT_LT(CompareNoCase("ab", "ABC"), 0);
    EXPECT_GT(CompareNoCase("b", "A"), 0);
    EXPECT_GT(CompareNoCase("\xe9", "z"), 0); // bytes compare unsigned
    EXPECT_TRUE(EqualNoCase("WinNT\\System32", "WINNT\\system32"));
    EXPECT_FALSE(EqualNoCase("abc", "abcd"));
    EXPECT_FALSE(EqualNoCase("abc", "abd"));
}

TEST(Charset, AnsiToUtf8) {
    struct Case {
        const char* name;
        std::string ansi;
        std::string utf8;
    };
    const Case cases[] = {
        {"1 ASCII", "A:\\SETUP.EXE", "A:\\SETUP.EXE"},
        {"2 Latin-1 range", "\xe9\xff\xa0", "\xc3\xa9\xc3\xbf\xc2\xa0"},
        {"3 euro", "\x80", "\xe2\x82\xac"},
        {"4 s caron", "\x8a", "\xc5\xa0"},
        {"5 undefined byte", "a\x81z", "a?z"},
        {"6 empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8);
    }
}

TEST(Charset, Utf8ToAnsi) {
    struct Case {
        const char* name;
        std::string utf8;
        std::string ansi;
    };
    const Case cases[] = {
        {"1 ASCII", "plain", "plain"},
        {"2 two bytes", "\xc3\xa9", "\xe9"},
        {"3 euro", "\xe2\x82\xac", "\x80"},
        {"4 not in the code page", "a\xe4\xb8\x80z", "a?z"},
        {"5 four bytes", "\xf0\x9f\x98\x80", "?"},
        {"6 cut sequence", "a\xc3", "a?"},
        {"7 stray continuation", "\x80x", "?x"},
        {"8 bad continuation", "\xc3x", "?x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi);
    }
}

// Every byte that code page 1252 defines survives a trip through UTF-8 and 16-bit text.
TEST(Charset, RoundTrips) {
    for (int b = 1; b < 256; ++b) {
        if (b == 0x81 || b == 0x8d || b == 0x8f || b == 0x90 || b == 0x9d)
            continue; // undefined in code page 1252
        const std::string ansi(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(ansi)), ansi) << "byte " << b;
        EXPECT_EQ(WideToAnsi(AnsiToWide(ansi)), ansi) << "byte " << b;
    }
}

TEST(Charset, WideText) {
    EXPECT_EQ(AnsiToWide("a\x80\xe9"), u"a\u20ac\u00e9");
    EXPECT_EQ(WideToAnsi(u"a\u20ac\u00e9"), "a\x80\xe9");
    EXPECT_EQ(WideToAnsi(u"\u4e00"), "?");
}

} // namespace
