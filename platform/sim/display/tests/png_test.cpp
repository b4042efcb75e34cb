// PNG files: what WritePng writes, ReadPng reads back pixel for pixel; files that cannot
// be written or read give errors that name them.
#include "sim/display/png.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class PngTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("sim-png-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// Every channel takes values over its whole range, independent of the others, so a
// swapped or dropped channel and a row or column out of place show.
sim::screen::Pixels Pattern(int width, int height) {
    sim::screen::Pixels p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t r = (x * 37 + y) & 0xFF, g = (y * 53 + 7) & 0xFF,
                                b = (x * y * 11 + 200) & 0xFF;
            p.rgb.push_back(r << 16 | g << 8 | b);
        }
    return p;
}

TEST_F(PngTest, WrittenPicturesReadBackPixelForPixel) {
    for (auto [w, h] : {std::pair{1, 1}, {17, 5}, {640, 480}}) {
        const sim::screen::Pixels picture = Pattern(w, h);
        const fs::path file = dir_ / ("p" + std::to_string(w) + ".png");
        sim::screen::WritePng(picture, file);
        const sim::screen::Pixels back = sim::display::ReadPng(file);
        EXPECT_EQ(back.width, w);
        EXPECT_EQ(back.height, h);
        EXPECT_EQ(back.rgb, picture.rgb) << w << "x" << h;
    }
    // The top byte of a pixel is no colour: it is not written.
    sim::screen::Pixels marked = Pattern(3, 2);
    sim::screen::Pixels clean = marked;
    for (std::uint32_t& p : marked.rgb)
        p |= 0xFF000000u;
    sim::screen::WritePng(marked, dir_ / "marked.png");
    EXPECT_EQ(sim::display::ReadPng(dir_ / "marked.png").rgb, clean.rgb);
}

TEST_F(PngTest, WhatCannotBeWrittenOrReadThrowsNamingTheFile) {
    const sim::screen::Pixels picture = Pattern(4, 4);
    sim::screen::Pixels wrongSize = picture;
    wrongSize.rgb.pop_back();
    std::ofstream(dir_ / "text.png") << "not a picture\n";
    std::ofstream(dir_ / "cut.png") << "\x89PNG\r\n\x1a\n";

    struct Row {
        const char* what;
        fs::path file;
        bool write;
        const sim::screen::Pixels* pixels;
    } rows[] = {
        {"a missing folder", dir_ / "missing" / "x.png", true, &picture},
        {"a folder", dir_, true, &picture},
        {"pixels that do not fill the size", dir_ / "y.png", true, &wrongSize},
        {"a missing file", dir_ / "none.png", false, nullptr},
        {"no PNG", dir_ / "text.png", false, nullptr},
        {"a cut PNG", dir_ / "cut.png", false, nullptr},
    };
    for (const Row& row : rows) {
        try {
            if (row.write)
                sim::screen::WritePng(*row.pixels, row.file);
            else
                sim::display::ReadPng(row.file);
            ADD_FAILURE() << row.what << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("'" + row.file.string() + "'"), std::string::npos)
                << row.what << ": " << e.what();
        }
    }
    EXPECT_FALSE(fs::exists(dir_ / "y.png"));
}

} // namespace
