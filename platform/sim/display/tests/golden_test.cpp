// Golden images: a matching picture passes, a differing one fails naming the picture
// actually seen (kept beside the test program), and WNSETUP_UPDATE_GOLDEN=1 writes the
// golden file instead.
#include "sim/display/png.h"
#include "sim/testing/golden.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using sim::screen::Pixels;
using sim::testing::ExpectMatchesGolden;

namespace {

Pixels Picture(int width, int height, std::uint32_t rgb) {
    Pixels p;
    p.width = width;
    p.height = height;
    p.rgb.assign(static_cast<std::size_t>(width) * height, rgb);
    return p;
}

class GoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("WNSETUP_UPDATE_GOLDEN");
        dir_ = fs::temp_directory_path() / ("sim-golden-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Named for this process, so that parallel runs keep their own actual pictures.
        golden_ = dir_ / ("golden-" + std::to_string(::getpid()) + ".png");
        actual_ = fs::read_symlink("/proc/self/exe").parent_path() /
                  ("golden-" + std::to_string(::getpid()) + ".actual.png");
        fs::remove(actual_);
        sim::screen::WritePng(Picture(4, 3, 0x808080), golden_);
    }
    void TearDown() override {
        ::unsetenv("WNSETUP_UPDATE_GOLDEN");
        fs::remove_all(dir_);
        fs::remove(actual_);
    }
    fs::path dir_, golden_, actual_;
};

TEST_F(GoldenTest, APictureWithinTheToleranceMatches) {
    ExpectMatchesGolden(Picture(4, 3, 0x808080), golden_);
    Pixels near = Picture(4, 3, 0x808080);
    near.rgb[5] = 0x7D8083; // red 3 below, blue 3 above
    ExpectMatchesGolden(near, golden_, 3);
    EXPECT_FALSE(fs::exists(actual_));
}

TEST_F(GoldenTest, ADifferenceFailsAndKeepsTheActualPicture) {
    Pixels off = Picture(4, 3, 0x808080);
    off.rgb[6] = 0x7D8083; // (2,1)
    off.rgb[11] = 0x808180;
    EXPECT_NONFATAL_FAILURE(ExpectMatchesGolden(off, golden_, 2),
                            "1 of 12 pixels differ from the golden image");
    EXPECT_NONFATAL_FAILURE(ExpectMatchesGolden(off, golden_),
                            "2 of 12 pixels differ from the golden image " + golden_.string() +
                                " by more than 0 (at most 3); the first at (2,1): #7D8083 "
                                "instead of #808080; actual picture: " +
                                actual_.string());
    ASSERT_TRUE(fs::exists(actual_));
    EXPECT_EQ(sim::display::ReadPng(actual_).rgb, off.rgb);
    // A later match removes the stale picture.
    ExpectMatchesGolden(Picture(4, 3, 0x808080), golden_);
    EXPECT_FALSE(fs::exists(actual_));
}

TEST_F(GoldenTest, ADifferentSizeOrAMissingGoldenFails) {
    EXPECT_NONFATAL_FAILURE(ExpectMatchesGolden(Picture(3, 4, 0x808080), golden_),
                            "the picture is 3x4, the golden image " + golden_.string() +
                                " is 4x3; actual picture: " + actual_.string());
    EXPECT_TRUE(fs::exists(actual_));
    EXPECT_NONFATAL_FAILURE(ExpectMatchesGolden(Picture(4, 3, 0), dir_ / "none.png"),
                            (dir_ / "none.png").string() + " does not exist");
    std::ofstream(dir_ / "bad.png") << "junk";
    EXPECT_NONFATAL_FAILURE(ExpectMatchesGolden(Picture(4, 3, 0), dir_ / "bad.png"),
                            "cannot read PNG file");
}

TEST_F(GoldenTest, UpdateModeWritesTheGoldenFileAndPasses) {
    ::setenv("WNSETUP_UPDATE_GOLDEN", "1", 1);
    const Pixels now = Picture(2, 2, 0x0000FF);
    ExpectMatchesGolden(now, golden_);                           // replaces a differing one
    ExpectMatchesGolden(now, dir_ / "new" / "folder" / "x.png"); // creates its folder
    ::unsetenv("WNSETUP_UPDATE_GOLDEN");
    ExpectMatchesGolden(now, golden_);
    ExpectMatchesGolden(now, dir_ / "new" / "folder" / "x.png");
    // Only "1" means update.
    ::setenv("WNSETUP_UPDATE_GOLDEN", "0", 1);
    EXPECT_NONFATAL_FAILURE(ExpectMatchesGolden(Picture(2, 2, 0), golden_), "pixels differ");
}

// A golden file kept in the source tree (tests/golden/), found through GoldenFile.
// Not in the fixture: this one honours WNSETUP_UPDATE_GOLDEN as the run was given it.
TEST(StoredGoldenTest, AStoredGoldenFileIsFoundInTheModulesSourceFolder) {
    Pixels bars;
    bars.width = 8;
    bars.height = 2;
    for (int y = 0; y < 2; ++y)
        for (std::uint32_t c : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu, 0x000000u, 0x808080u,
                                0xC0C0C0u, 0x008080u})
            bars.rgb.push_back(y ? c ^ 0xFFFFFFu : c);
    ExpectMatchesGolden(bars, sim::testing::GoldenFile("colour-bars.png"));
}

} // namespace
