// The ANSI string calls: lstr..., Char... and IsDBCSLeadByte.
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kPoison = '\x5a';
constexpr DWORD kErrorPoison = 0xdeadbeef;

// The string calls never touch the last error.
class StringCall : public ::testing::Test {
protected:
    void SetUp() override { SetLastError(kErrorPoison); }
    void TearDown() override { EXPECT_EQ(GetLastError(), kErrorPoison); }
};

using Lstrlen = StringCall;
using Lstrcpy = StringCall;
using Lstrcpyn = StringCall;
using Lstrcat = StringCall;
using Lstrcmp = StringCall;
using CharCase = StringCall;
using CharWalk = StringCall;

TEST_F(Lstrlen, Lengths) {
    struct Case {
        const char* name;
        const char* s;
        int expected;
    };
    const Case cases[] = {
        {"1 NULL", nullptr, 0},
        {"2 empty", "", 0},
        {"3 plain", "abc", 3},
        {"4 high bytes", "\xe9\x80\xff", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lstrlenA(c.s), c.expected) << "row " << c.name;
}

TEST_F(Lstrcpy, CopiesWithTheZeroAndNoMore) {
    char buffer[8];
    std::memset(buffer, kPoison, sizeof buffer);
    EXPECT_EQ(lstrcpyA(buffer, "abc"), buffer);
    EXPECT_EQ(std::string(buffer, 4), std::string("abc\0", 4));
    EXPECT_EQ(buffer[4], kPoison);

    EXPECT_EQ(lstrcpyA(buffer, ""), buffer);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'b');
}

TEST_F(Lstrcpy, NullGivesNull) {
    char buffer[4];
    std::memset(buffer, kPoison, sizeof buffer);
    EXPECT_EQ(lstrcpyA(buffer, nullptr), nullptr);
    EXPECT_EQ(buffer[0], kPoison);
    EXPECT_EQ(lstrcpyA(nullptr, "abc"), nullptr);
}

// lstrcpynA copies at most iMaxLength - 1 characters and terminates; the buffers are
// exactly iMaxLength long, on the heap, so that a write past them is caught.
TEST_F(Lstrcpyn, BufferSizes) {
    struct Case {
        const char* name;
        int max;
        const char* expected; // NULL: nothing written
    };
    const Case cases[] = {
        {"1 room to spare", 10, "abcdef"}, {"2 exact fit", 7, "abcdef"},
        {"3 one short", 6, "abcde"},       {"4 room for the zero only", 1, ""},
        {"5 empty", 0, nullptr},           {"6 negative", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> buffer(c.max > 0 ? static_cast<std::size_t>(c.max) : 1, kPoison);
        EXPECT_EQ(lstrcpynA(buffer.data(), "abcdef", c.max), buffer.data());
        if (c.expected == nullptr) {
            EXPECT_EQ(buffer[0], kPoison);
            continue;
        }
        const std::size_t n = std::strlen(c.expected);
        EXPECT_EQ(std::string(buffer.data(), n + 1), std::string(c.expected, n + 1));
        for (std::size_t i = n + 1; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], kPoison) << "byte " << i;
    }
}

// The source is read no further than the characters copied.
TEST_F(Lstrcpyn, ReadsNoFurtherThanItCopies) {
    const std::vector<char> source = {'a', 'b', 'c'}; // no terminating zero
    char buffer[4];
    std::memset(buffer, kPoison, sizeof buffer);
    EXPECT_EQ(lstrcpynA(buffer, source.data(), 4), buffer);
    EXPECT_STREQ(buffer, "abc");
}

TEST_F(Lstrcpyn, NullGivesNull) {
    char buffer[4];
    std::memset(buffer, kPoison, sizeof buffer);
    EXPECT_EQ(lstrcpynA(buffer, nullptr, 4), nullptr);
    EXPECT_EQ(buffer[0], kPoison);
    EXPECT_EQ(lstrcpynA(nullptr, "abc", 4), nullptr);
}

TEST_F(Lstrcat, Appends) {
    char buffer[8];
    std::memset(buffer, kPoison, sizeof buffer);
    std::memcpy(buffer, "ab", 3);
    EXPECT_EQ(lstrcatA(buffer, "cd"), buffer);
    EXPECT_EQ(std::string(buffer, 5), std::string("abcd\0", 5));
    EXPECT_EQ(buffer[5], kPoison);

    EXPECT_EQ(lstrcatA(buffer, ""), buffer);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(lstrcatA(buffer, nullptr), nullptr);
    EXPECT_EQ(lstrcatA(nullptr, "x"), nullptr);
    EXPECT_STREQ(buffer, "abcd");
}

struct CompareCase {
    const char* name;
    const char* a;
    const char* b;
    int expected;
};

TEST_F(Lstrcmp, Ordinal) {
    const CompareCase cases[] = {
        {"1 equal", "abc", "abc", 0},
        {"2 less", "abc", "abd", -1},
        {"3 greater", "abd", "abc", 1},
        {"4 prefix is less", "ab", "abc", -1},
        {"5 longer is greater", "abc", "ab", 1},
        {"6 upper before lower", "A", "a", -1},
        {"7 high bytes are unsigned", "\xe9", "z", 1},
        {"8 both empty", "", "", 0},
        {"9 NULL before empty", nullptr, "", -1},
        {"10 empty after NULL", "", nullptr, 1},
        {"11 both NULL", nullptr, nullptr, 0},
    };
    for (const CompareCase& c : cases)
        EXPECT_EQ(lstrcmpA(c.a, c.b), c.expected) << "row " << c.name;
}

TEST_F(Lstrcmp, IgnoringCase) {
    const CompareCase cases[] = {
        {"1 ASCII case", "Setup.INI", "SETUP.ini", 0},
        {"2 accented case", "\xe9t\xe9", "\xc9T\xc9", 0},
        {"3 y with diaeresis", "\xff", "\x9f", 0},
        {"4 s caron", "\x9a", "\x8a", 0},
        {"5 less", "a", "B", -1},
        {"6 greater", "b", "A", 1},
        // Upper-case ordinal: '_' (0x5F) sorts after 'A' (0x41), though before 'a'.
        {"7 compared in upper case", "_", "a", 1},
        {"8 prefix", "AB", "abc", -1},
        {"9 NULL", nullptr, "a", -1},
        {"10 both NULL", nullptr, nullptr, 0},
    };
    for (const CompareCase& c : cases)
        EXPECT_EQ(lstrcmpiA(c.a, c.b), c.expected) << "row " << c.name;
}

LPSTR AsCharacter(unsigned char c) {
    return reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(c));
}

TEST_F(CharCase, Strings) {
    char upper[] = "abc\xe9\xff\x9a 1z";
    EXPECT_EQ(CharUpperA(upper), upper);
    EXPECT_STREQ(upper, "ABC\xc9\x9f\x8a 1Z");

    char lower[] = "ABC\xc9\x9f\x8a 1Z";
    EXPECT_EQ(CharLowerA(lower), lower);
    EXPECT_STREQ(lower, "abc\xe9\xff\x9a 1z");
}

// A pointer whose high bits are zero carries one character, which comes back converted.
TEST_F(CharCase, SingleCharacters) {
    struct Case {
        const char* name;
        unsigned char c, upper, lower;
    };
    const Case cases[] = {
        {"1 letter", 'a', 'A', 'a'},
        {"2 capital", 'Q', 'Q', 'q'},
        {"3 digit", '1', '1', '1'},
        {"4 accented", 0xe9, 0xc9, 0xe9},
        {"5 accented capital", 0xc9, 0xc9, 0xe9},
        {"6 division sign has no case", 0xf7, 0xf7, 0xf7},
        {"7 zero", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CharUpperA(AsCharacter(c.c)), AsCharacter(c.upper));
        EXPECT_EQ(CharLowerA(AsCharacter(c.c)), AsCharacter(c.lower));
    }
}

// The Buff forms convert exactly the count given, zeros included.
TEST_F(CharCase, Buffers) {
    struct Case {
        const char* name;
        DWORD count;
        const char* upper; // of "ab\0cdE"
        const char* lower; // of "AB\0CDe"
    };
    const Case cases[] = {
        {"1 whole, over a zero", 6, "AB\0CDE", "ab\0cde"},
        {"2 part", 2, "AB\0cdE", "ab\0CDe"},
        {"3 none", 0, "ab\0cdE", "AB\0CDe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char up[6];
        char down[6];
        std::memcpy(up, "ab\0cdE", 6);
        std::memcpy(down, "AB\0CDe", 6);
        EXPECT_EQ(CharUpperBuffA(up, c.count), c.count);
        EXPECT_EQ(CharLowerBuffA(down, c.count), c.count);
        EXPECT_EQ(std::string(up, 6), std::string(c.upper, 6));
        EXPECT_EQ(std::string(down, 6), std::string(c.lower, 6));
    }
}

TEST_F(CharWalk, NextAndPrevious) {
    const char text[] = "a\xe9z";
    EXPECT_EQ(CharNextA(text), text + 1);
    EXPECT_EQ(CharNextA(text + 1), text + 2);
    EXPECT_EQ(CharNextA(text + 3), text + 3); // stays on the terminating zero

    EXPECT_EQ(CharPrevA(text, text + 3), text + 2);
    EXPECT_EQ(CharPrevA(text, text + 1), text);
    EXPECT_EQ(CharPrevA(text, text), text); // nothing before the start
    EXPECT_EQ(CharPrevA(text + 2, text), text + 2);
}

TEST_F(CharWalk, NoByteIsALeadByte) {
    for (int b = 0; b < 256; ++b)
        EXPECT_FALSE(IsDBCSLeadByte(static_cast<BYTE>(b))) << "byte " << b;
}

} // namespace
