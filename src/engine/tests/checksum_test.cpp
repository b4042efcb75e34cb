// The archive checksum: known values, and the table-driven form against the bytewise one.
#include "engine/multifile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

TEST(ChecksumTest, KnownValues) {
    EXPECT_EQ(MultiFileChecksum(0, "abc", 3), 0x3E105F31u);
    EXPECT_EQ(MultiFileChecksumBytewise(0, "abc", 3), 0x3E105F31u);
    EXPECT_EQ(MultiFileChecksum(0, "", 0), 0u);
    EXPECT_EQ(MultiFileChecksum(0x12345678, "", 0), 0x12345678u);
}

// Every length around the 16-byte slices, from every start value, in one piece and in
// two pieces split anywhere: always the bytewise value.
TEST(ChecksumTest, SlicedEqualsBytewise) {
    std::mt19937 random(7);
    std::vector<unsigned char> data(300);
    for (auto& b : data)
        b = static_cast<unsigned char>(random());
    for (DWORD start : {0u, 1u, 0xFFFFFFFFu, 0x3E105F31u}) {
        for (UINT n = 0; n <= 70; n++) {
            const DWORD expected = MultiFileChecksumBytewise(start, data.data() + 3, n);
            EXPECT_EQ(MultiFileChecksum(start, data.data() + 3, n), expected) << n;
            for (UINT split = 0; split <= n; split += 5) {
                const DWORD first = MultiFileChecksum(start, data.data() + 3, split);
                EXPECT_EQ(MultiFileChecksum(first, data.data() + 3 + split, n - split), expected)
                    << n << " split at " << split;
            }
        }
    }
    const DWORD big = MultiFileChecksumBytewise(0, data.data(), 300);
    EXPECT_EQ(MultiFileChecksum(0, data.data(), 300), big);
}

} // namespace
