#include "sim/testing/golden.h"

#include "sim/display/png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace sim::testing {
namespace {

std::string Hex(std::uint32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFFu);
    return text;
}

int ChannelDifference(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        most = std::max(most, d < 0 ? -d : d);
    }
    return most;
}

// Where the picture actually seen goes: the folder of the running test program.
fs::path ActualFile(const fs::path& golden) {
    std::error_code ec;
    fs::path folder = fs::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec || folder.empty())
        folder = fs::current_path();
    return folder / (golden.stem().string() + ".actual.png");
}

// Writes the actual picture and says where, for the failure message.
std::string KeepActual(const screen::Pixels& pixels, const fs::path& golden) {
    const fs::path actual = ActualFile(golden);
    try {
        screen::WritePng(pixels, actual);
    } catch (const std::exception& e) {
        return std::string("; the actual picture could not be kept: ") + e.what();
    }
    return "; actual picture: " + actual.string() + " (scripts/golden makes it the golden one)";
}

} // namespace

bool UpdatingGoldenFiles() {
    const char* value = std::getenv("WNSETUP_UPDATE_GOLDEN");
    return value && std::strcmp(value, "1") == 0;
}

void ExpectMatchesGolden(const screen::Pixels& pixels, const fs::path& goldenPng, int tolerance,
                         std::source_location where) {
    const std::string golden = goldenPng.string();
    if (UpdatingGoldenFiles()) {
        std::error_code ec;
        if (goldenPng.has_parent_path())
            fs::create_directories(goldenPng.parent_path(), ec);
        try {
            screen::WritePng(pixels, goldenPng);
        } catch (const std::exception& e) {
            ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
                << "cannot update the golden image: " << e.what();
            return;
        }
        fs::remove(ActualFile(goldenPng), ec);
        std::printf("golden image written: %s\n", golden.c_str());
        return;
    }
    if (!fs::exists(goldenPng)) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "golden image " << golden << " does not exist" << KeepActual(pixels, goldenPng);
        return;
    }
    screen::Pixels expected;
    try {
        expected = display::ReadPng(goldenPng);
    } catch (const std::exception& e) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << e.what() << KeepActual(pixels, goldenPng);
        return;
    }
    if (expected.width != pixels.width || expected.height != pixels.height ||
        pixels.rgb.size() != static_cast<std::size_t>(pixels.width) * pixels.height) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "the picture is " << pixels.width << "x" << pixels.height << ", the golden image "
            << golden << " is " << expected.width << "x" << expected.height
            << KeepActual(pixels, goldenPng);
        return;
    }
    std::size_t differing = 0;
    int firstX = -1, firstY = -1, worst = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            const int d = ChannelDifference(pixels.At(x, y), expected.At(x, y));
            if (d <= tolerance)
                continue;
            if (differing++ == 0) {
                firstX = x;
                firstY = y;
            }
            worst = std::max(worst, d);
        }
    if (differing == 0) {
        std::error_code ec;
        fs::remove(ActualFile(goldenPng), ec);
        return;
    }
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << differing << " of " << pixels.rgb.size() << " pixels differ from the golden image "
        << golden << " by more than " << tolerance << " (at most " << worst << "); the first at ("
        << firstX << "," << firstY << "): " << Hex(pixels.At(firstX, firstY)) << " instead of "
        << Hex(expected.At(firstX, firstY)) << KeepActual(pixels, goldenPng);
}

} // namespace sim::testing
