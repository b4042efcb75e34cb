// PNG writing and reading with libpng's simplified interface (png_image): 8-bit RGB out,
// any PNG in.
#include "sim/display/png.h"

#include <png.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim::screen {

// Checks the picture, packs it into bytes and hands those to libpng in one call. A picture whose
// pixel count does not match its size is refused before the file is touched, since libpng would
// otherwise read past the buffer.
void WritePng(const Pixels& pixels, const std::filesystem::path& file) {
    const std::string name = file.string();
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.rgb.size() != static_cast<std::size_t>(pixels.width) * pixels.height)
        throw std::runtime_error("cannot write PNG file '" + name + "': the picture is " +
                                 std::to_string(pixels.width) + "x" +
                                 std::to_string(pixels.height) + " with " +
                                 std::to_string(pixels.rgb.size()) + " pixels");
    std::vector<png_byte> bytes;
    bytes.reserve(pixels.rgb.size() * 3);
    // Packs red, green, blue in that order: 0x00112233 becomes 11 22 33 in hex. The casts cut off
    // the higher bits, so the top byte is dropped.
    for (std::uint32_t p : pixels.rgb) {
        bytes.push_back(static_cast<png_byte>(p >> 16));
        bytes.push_back(static_cast<png_byte>(p >> 8));
        bytes.push_back(static_cast<png_byte>(p));
    }
    png_image image;
    // libpng's simplified calls need a zeroed structure with the version set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pixels.width);
    image.height = static_cast<png_uint_32>(pixels.height);
    image.format = PNG_FORMAT_RGB;
    // The 0 says that no conversion to 8 bits is wanted. The row stride counts components, so it
    // is three times the width, and being positive it means the top row comes first.
    const int ok = png_image_write_to_file(&image, name.c_str(), 0, bytes.data(),
                                           static_cast<png_int_32>(pixels.width) * 3, nullptr);
    const std::string message = image.message;
    png_image_free(&image);
    // The return value decides, not the message, which libpng may also fill for a mere warning.
    if (!ok)
        throw std::runtime_error("cannot write PNG file '" + name +
                                 "': " + (message.empty() ? std::string("write failed") : message));
}

} // namespace sim::screen

namespace sim::display {

// Works in libpng's two steps: the header gives the size, which is checked, and then the pixels
// are decoded into a buffer of that size.
screen::Pixels ReadPng(const std::filesystem::path& file) {
    const std::string name = file.string();
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // Leaves ReadPng by throwing, so the code after each call relies on success. libpng's own
    // message wins over the fallback, and it is copied before the image is freed.
    auto fail = [&](const std::string& fallback) {
        const std::string message = image.message[0] ? image.message : fallback;
        png_image_free(&image);
        throw std::runtime_error("cannot read PNG file '" + name + "': " + message);
    };
    if (!png_image_begin_read_from_file(&image, name.c_str()))
        fail("not a PNG file");
    // Must follow the begin call, which sets the format to the file's own. PNG_IMAGE_SIZE below
    // then counts 3 bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    // Screens are at most a few thousand pixels a side; refuse what could not be one
    // rather than allocate without bound.
    constexpr png_uint_32 kMaxSide = 1 << 14;
    // At the limit of 16384 a side the buffer takes 805306368 bytes, which still fits 32 bits.
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide)
        fail("the picture is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
             " pixels");
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    // A stride of 0 means rows packed without gaps, which the indexing by 3 * i below depends on.
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
        fail("the data is damaged");
    screen::Pixels pixels;
    pixels.width = static_cast<int>(image.width);
    pixels.height = static_cast<int>(image.height);
    pixels.rgb.resize(static_cast<std::size_t>(pixels.width) * pixels.height);
    // The reverse of the packing in WritePng; the top byte comes out as 0.
    for (std::size_t i = 0; i < pixels.rgb.size(); ++i)
        pixels.rgb[i] = static_cast<std::uint32_t>(bytes[3 * i]) << 16 |
                        static_cast<std::uint32_t>(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
    png_image_free(&image);
    return pixels;
}

} // namespace sim::display
