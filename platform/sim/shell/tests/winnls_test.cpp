// MultiByteToWideChar and WideCharToMultiByte for code page 1252: lengths, the terminating
// zero, exact, short and empty buffers, and characters the code page cannot hold.
#include "sim/testing/machine_fixture.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sim::testing::MachineTest;

class WinnlsTest : public MachineTest {};

TEST_F(WinnlsTest, MultiByteToWideCharBuffers) {
    const char text[] = "Caf\xe9 \x80"; // é and the euro sign of code page 1252
    const std::u16string wide = u"Caf\u00e9 \u20ac";
    struct Row {
        int cbMultiByte;
        int cchWide;
        int expected;
        DWORD error; // when expected is 0
        std::size_t written;
    } rows[] = {
        {-1, 0, 7, 0, 0},                         // the length, with the zero
        {6, 0, 6, 0, 0},                          // without it
        {-1, 7, 7, 0, 7},                         // exact fit
        {-1, 6, 0, ERROR_INSUFFICIENT_BUFFER, 6}, // one short
        {6, 6, 6, 0, 6},                          // exact, no zero
        {0, 7, 0, ERROR_INVALID_PARAMETER, 0},    // nothing to convert
        {-1, -1, 0, ERROR_INVALID_PARAMETER, 0},  // a negative size
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        WCHAR buffer[16];
        for (WCHAR& c : buffer)
            c = 0xBEEF;
        SetLastError(0xdeadbeef);
        const int n = MultiByteToWideChar(CP_ACP, 0, text, r.cbMultiByte,
                                          r.cchWide > 0 ? buffer : nullptr, r.cchWide);
        EXPECT_EQ(n, r.expected) << "row " << i;
        if (n == 0) {
            EXPECT_EQ(GetLastError(), r.error) << "row " << i;
        }
        const std::u16string full = wide + u'\0';
        EXPECT_EQ(std::u16string(buffer, r.written), full.substr(0, r.written)) << "row " << i;
        EXPECT_EQ(buffer[r.written], 0xBEEF) << "row " << i << ": nothing written past";
    }
}

TEST_F(WinnlsTest, WideCharToMultiByteUsesTheDefaultCharacter) {
    const WCHAR text[] = {u'a', 0x20AC, 0x4E2D, 0}; // a, the euro sign, a CJK character
    struct Row {
        const char* defaultChar;
        const char* expected;
    } rows[] = {{nullptr, "a\x80?"}, {"#", "a\x80#"}};
    for (const Row& r : rows) {
        char buffer[8];
        BOOL used = FALSE;
        const int n =
            WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, r.defaultChar, &used);
        EXPECT_EQ(n, 4);
        EXPECT_STREQ(buffer, r.expected);
        EXPECT_TRUE(used);
    }
    char small[3] = {'x', 'x', 'x'};
    SetLastError(0xdeadbeef);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, small, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(small[2], 'x');
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 1, nullptr, 0, nullptr, nullptr), 1);
}

} // namespace
