// Golden images: comparing a picture of the screen with a PNG kept in the source tree.
//
//     sim::testing::ExpectMatchesGolden(sim::screen::Capture(),
//                                       sim::testing::GoldenFile("welcome.png"));
//
// A mismatch is a non-fatal test failure that names the picture actually seen, written
// as <golden name>.actual.png into the test program's folder (<build>/tests). With the
// environment variable WNSETUP_UPDATE_GOLDEN=1 the golden file is written instead (its
// folder created) and the check passes: `scripts/golden` rebuilds and runs every test
// that way.
//
// Golden files live in the tests/golden/ folder of each module. GoldenFile finds it when
// the test program is compiled with
//     target_compile_definitions(NAME PRIVATE
//     WNSETUP_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
// in the module's CMakeLists.txt (the module's source folder).
#pragma once

#include "sim/screen.h"

#include <filesystem>
#include <source_location>
#include <string_view>

namespace sim::testing {

// The picture must have the golden file's size, and no pixel may differ from the golden
// one by more than `tolerance` in any of red, green and blue. Failures are reported at the
// caller's line.
void ExpectMatchesGolden(const sim::screen::Pixels& pixels, const std::filesystem::path& goldenPng,
                         int tolerance = 0,
                         std::source_location where = std::source_location::current());

// True when WNSETUP_UPDATE_GOLDEN=1: golden files are being written, not checked.
bool UpdatingGoldenFiles();

#ifdef WNSETUP_TEST_SOURCE_DIR
inline std::filesystem::path GoldenFile(std::string_view name) {
    return std::filesystem::path(WNSETUP_TEST_SOURCE_DIR) / "tests" / "golden" / name;
}
#endif

} // namespace sim::testing
