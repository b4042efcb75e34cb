// The bytes the engine's tests pack and unpack: generated text and its zlib form.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <string>

namespace wnsetup::testing {

// n text-like bytes from a small generator, the same for the same seed, so that zlib has
// something to compress and a wrong byte shows.
inline std::string Pattern(std::size_t n, unsigned seed = 1) {
    std::string s(n, '\0');
    unsigned x = seed;
    for (std::size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>("abcdefgh \n"[(x >> 16) % 10]);
    }
    return s;
}

// data as a zlib stream at the default level.
inline std::string Deflate(const std::string& data) {
    uLongf n = compressBound(static_cast<uLong>(data.size()));
    std::string out(n, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &n,
                       reinterpret_cast<const Bytef*>(data.data()),
                       static_cast<uLong>(data.size())),
              Z_OK);
    out.resize(n);
    return out;
}

} // namespace wnsetup::testing
