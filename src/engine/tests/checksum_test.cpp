// The archive checksum: known values, and the table-driven form against the bytewise one.
#include "engine/multifile.h"

#include <gtest/gtest.h>

#include <cstdio>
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

// Long runs are summed in two chains side by side by the table form, and in 64 lanes by
// the vector form where the processor has it (whole groups of 1 KiB, then single 64-byte
// blocks): both against the definition at every length around the points where each
// starts, around whole groups and blocks, and long odd lengths.
TEST(ChecksumTest, LongRunsEqualBytewise) {
    std::mt19937 random(11);
    std::vector<unsigned char> data(70000);
    for (auto& b : data)
        b = static_cast<unsigned char>(random());
    std::vector<UINT> lengths;
    for (UINT n = 240; n <= 300; n++)
        lengths.push_back(n);
    for (UINT n = 990; n <= 1100; n++)
        lengths.push_back(n);
    for (UINT n = 2030; n <= 2060; n++)
        lengths.push_back(n);
    for (UINT n : {4064u, 4095u, 4096u, 4097u, 16384u, 16399u, 65536u, 69999u})
        lengths.push_back(n);
    for (DWORD start : {0u, 0xFFFFFFFFu, 0x3E105F31u})
        for (UINT n : lengths) {
            const DWORD expected = MultiFileChecksumBytewise(start, data.data() + 1, n);
            EXPECT_EQ(MultiFileChecksum(start, data.data() + 1, n), expected)
                << n << " from " << start;
            EXPECT_EQ(MultiFileChecksumTables(start, data.data() + 1, n), expected)
                << n << " from " << start;
            EXPECT_EQ(MultiFileChecksumNibbleLanes(start, data.data() + 1, n), expected)
                << n << " from " << start;
        }
    if (!MultiFileChecksumHasLanes())
        std::printf("this processor has no GF(2) byte transforms: the vector form was not "
                    "tried\n");
    if (!MultiFileChecksumHasNibbleLanes())
        std::printf("this processor has no AVX2: the shuffle form was not tried\n");
}

// The shuffle form at every length around its 32-byte blocks and 512-byte groups, from
// every offset of a 32-byte line, in pieces split anywhere: the bytewise value.
TEST(ChecksumTest, ShuffleFormEqualsBytewise) {
    if (!MultiFileChecksumHasNibbleLanes())
        GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(13);
    std::vector<unsigned char> data(6000);
    for (auto& b : data)
        b = static_cast<unsigned char>(random());
    for (UINT offset = 0; offset < 32; offset += 7)
        for (UINT n = 0; n <= 1600; n += (n < 96 || (n > 480 && n < 560) ? 1 : 13)) {
            const unsigned char* p = data.data() + offset;
            const DWORD expected = MultiFileChecksumBytewise(0x3E105F31u, p, n);
            EXPECT_EQ(MultiFileChecksumNibbleLanes(0x3E105F31u, p, n), expected)
                << n << " at " << offset;
            const UINT split = n / 3;
            EXPECT_EQ(
                MultiFileChecksumNibbleLanes(MultiFileChecksumNibbleLanes(0x3E105F31u, p, split),
                                             p + split, n - split),
                expected)
                << n << " split at " << split;
        }
    // Bytes of every value in every lane and every group position.
    std::vector<unsigned char> all(4096);
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<unsigned char>(i * 7 + i / 256);
    EXPECT_EQ(MultiFileChecksumNibbleLanes(0, all.data(), 4096),
              MultiFileChecksumBytewise(0, all.data(), 4096));
}

// A shift is the checksum over zero bytes, and splits a run's checksum into a part of
// the value so far and the sum of the run's own bytes from 0.
TEST(ChecksumTest, ShiftIsTheSumOverZeros) {
    std::mt19937 random(3);
    std::vector<unsigned char> data(20000);
    for (auto& b : data)
        b = static_cast<unsigned char>(random());
    const std::vector<unsigned char> zeros(data.size(), 0);
    for (DWORD start : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0x3E105F31u}) {
        for (UINT n : {0u, 1u, 2u, 15u, 16u, 255u, 4096u, 12345u, 20000u}) {
            EXPECT_EQ(MultiFileChecksumShift(start, n),
                      MultiFileChecksumBytewise(start, zeros.data(), n))
                << n << " from " << start;
            EXPECT_EQ(MultiFileChecksumShift(start, n) ^ MultiFileChecksum(0, data.data(), n),
                      MultiFileChecksumBytewise(start, data.data(), n))
                << n << " from " << start;
        }
    }
}

} // namespace
