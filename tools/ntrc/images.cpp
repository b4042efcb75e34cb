// Icon and bitmap files, checked and turned into the forms a program's resources hold.
//
// .ico file:  ICONDIR { WORD reserved = 0; WORD type = 1; WORD count }
//             ICONDIRENTRY[count] { BYTE width, height, colorCount, reserved;
//                                   WORD planes, bitCount; DWORD bytesInRes, imageOffset }
//             images: BITMAPINFOHEADER (height counts XOR and AND masks), colours,
//                     XOR bits, AND bits
// .bmp file:  BITMAPFILEHEADER { "BM"; DWORD size; WORD, WORD reserved; DWORD offBits }
//             BITMAPINFOHEADER or BITMAPCOREHEADER, colours, bits
//
// A resource holds each icon image as it is (RT_ICON) and a bitmap without its file
// header (RT_BITMAP, a packed DIB).
#include "rc.h"

namespace ntrc {
namespace {

std::uint32_t Word(const std::vector<std::uint8_t>& d, std::size_t at) {
    return static_cast<std::uint32_t>(d[at] | (d[at + 1] << 8));
}
std::uint32_t Dword(const std::vector<std::uint8_t>& d, std::size_t at) {
    return Word(d, at) | (Word(d, at + 2) << 16);
}
std::int32_t Long(const std::vector<std::uint8_t>& d, std::size_t at) {
    return static_cast<std::int32_t>(Dword(d, at));
}

bool ValidBitCount(std::uint32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Bytes of one row of `width` pixels, padded to a DWORD.
std::uint64_t Stride(std::uint64_t width, std::uint64_t bits) {
    return ((width * bits + 31) / 32) * 4;
}

} // namespace

std::vector<IconImage> ReadIconFile(const std::vector<std::uint8_t>& file,
                                    const std::string& fileName, const Location& where) {
    auto fail = [&](const std::string& what) -> Error {
        return Error(where, "icon file '" + fileName + "': " + what);
    };
    if (file.size() < 6)
        throw fail("too short for an icon directory");
    if (Word(file, 0) != 0)
        throw fail("not an icon file (reserved word is not 0)");
    if (Word(file, 2) == 2)
        throw fail("is a cursor file, not an icon");
    if (Word(file, 2) != 1)
        throw fail("not an icon file (type is not 1)");
    const std::uint32_t count = Word(file, 4);
    if (count == 0)
        throw fail("holds no images");
    if (file.size() < 6 + 16ull * count)
        throw fail("directory of " + std::to_string(count) + " entries is cut short");

    std::vector<IconImage> images;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t e = 6 + 16 * static_cast<std::size_t>(i);
        const std::string which = "image " + std::to_string(i + 1) + ": ";
        IconImage img;
        img.width = file[e];
        img.height = file[e + 1];
        img.colorCount = file[e + 2];
        img.planes = static_cast<std::uint16_t>(Word(file, e + 4));
        img.bitCount = static_cast<std::uint16_t>(Word(file, e + 6));
        const std::uint64_t size = Dword(file, e + 8);
        const std::uint64_t offset = Dword(file, e + 12);
        if (offset > file.size() || size > file.size() - offset)
            throw fail(which + "data lies outside the file");
        if (size >= 8 && file[offset] == 0x89 && file[offset + 1] == 'P' &&
            file[offset + 2] == 'N' && file[offset + 3] == 'G')
            throw fail(which + "PNG-compressed images are not supported");
        if (size < 40 || Dword(file, offset) < 40)
            throw fail(which + "does not start with a BITMAPINFOHEADER");
        const std::uint32_t headerSize = Dword(file, offset);
        const std::int32_t width = Long(file, offset + 4);
        const std::int32_t height = Long(file, offset + 8);
        const std::uint32_t planes = Word(file, offset + 12);
        const std::uint32_t bits = Word(file, offset + 14);
        const std::uint32_t compression = Dword(file, offset + 16);
        const std::uint32_t used = Dword(file, offset + 32);
        if (width <= 0 || width > 256 || height <= 0 || height > 512 || height % 2 != 0)
            throw fail(which + "has a bad size " + std::to_string(width) + "x" +
                       std::to_string(height) + " (the height counts both masks)");
        if (planes != 1 || !ValidBitCount(bits))
            throw fail(which + "has " + std::to_string(planes) + " planes of " +
                       std::to_string(bits) + " bits");
        if (compression != 0)
            throw fail(which + "is compressed");
        const std::uint64_t colours = bits <= 8 ? (used ? used : (1u << bits)) : used;
        if (bits <= 8 && colours > (1u << bits))
            throw fail(which + "has more colours than its bit count allows");
        const std::uint64_t h = static_cast<std::uint64_t>(height) / 2;
        const std::uint64_t needed = headerSize + colours * 4 +
                                     Stride(static_cast<std::uint64_t>(width), bits) * h +
                                     Stride(static_cast<std::uint64_t>(width), 1) * h;
        if (needed > size)
            throw fail(which + "needs " + std::to_string(needed) + " bytes but has " +
                       std::to_string(size));
        // Directory entries written with zero planes and bits are completed from the
        // image header, as the resource group needs them.
        if (img.planes == 0)
            img.planes = static_cast<std::uint16_t>(planes);
        if (img.bitCount == 0)
            img.bitCount = static_cast<std::uint16_t>(bits);
        img.data.assign(file.begin() + static_cast<std::ptrdiff_t>(offset),
                        file.begin() + static_cast<std::ptrdiff_t>(offset + size));
        images.push_back(std::move(img));
    }
    return images;
}

std::vector<std::uint8_t> BitmapFileToDib(const std::vector<std::uint8_t>& file,
                                          const std::string& fileName, const Location& where) {
    auto fail = [&](const std::string& what) -> Error {
        return Error(where, "bitmap file '" + fileName + "': " + what);
    };
    if (file.size() < 14 + 12)
        throw fail("too short for a bitmap");
    if (file[0] != 'B' || file[1] != 'M')
        throw fail("not a bitmap file (no \"BM\" signature)");
    const std::uint64_t offBits = Dword(file, 10);
    const std::uint32_t headerSize = Dword(file, 14);
    std::uint64_t width = 0, height = 0, bits = 0, colours = 0, entrySize = 4, masks = 0;
    std::uint32_t compression = 0, sizeImage = 0;
    if (headerSize == 12) {
        width = Word(file, 18);
        height = Word(file, 20);
        bits = Word(file, 24);
        if (Word(file, 22) != 1)
            throw fail("planes must be 1");
        entrySize = 3;
        colours = bits <= 8 ? (1u << bits) : 0;
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
               headerSize == 124) {
        if (file.size() < 14 + static_cast<std::size_t>(headerSize))
            throw fail("header is cut short");
        const std::int32_t w = Long(file, 18);
        const std::int32_t hgt = Long(file, 22);
        if (w <= 0 || hgt == 0 || hgt == INT32_MIN)
            throw fail("has a bad size " + std::to_string(w) + "x" + std::to_string(hgt));
        width = static_cast<std::uint64_t>(w);
        height = static_cast<std::uint64_t>(hgt < 0 ? -static_cast<std::int64_t>(hgt) : hgt);
        if (Word(file, 26) != 1)
            throw fail("planes must be 1");
        bits = Word(file, 28);
        compression = Dword(file, 30);
        sizeImage = Dword(file, 34);
        const std::uint32_t used = Dword(file, 46);
        colours = bits <= 8 ? (used ? used : (1u << bits)) : used;
        if (compression == 3 && headerSize == 40)
            masks = 12; // BI_BITFIELDS: three colour masks follow the short header
        if (compression > 3)
            throw fail("compression " + std::to_string(compression) + " is not supported");
        if ((compression == 1 && bits != 8) || (compression == 2 && bits != 4) ||
            (compression == 3 && bits != 16 && bits != 32))
            throw fail("compression does not match the bit count");
    } else {
        throw fail("unknown header size " + std::to_string(headerSize));
    }
    if (!ValidBitCount(static_cast<std::uint32_t>(bits)))
        throw fail("bad bit count " + std::to_string(bits));
    if (width > 32767 || height > 32767)
        throw fail("is larger than 32767 pixels");
    if (bits <= 8 && colours > (1u << bits))
        throw fail("has more colours than its bit count allows");

    const std::uint64_t tableEnd = 14 + headerSize + masks + colours * entrySize;
    if (tableEnd > file.size())
        throw fail("colour table is cut short");
    if (offBits < tableEnd || offBits > file.size())
        throw fail("pixel data offset " + std::to_string(offBits) + " is outside the file");
    const std::uint64_t pixelBytes =
        compression == 1 || compression == 2 ? sizeImage : Stride(width, bits) * height;
    if (pixelBytes == 0 || pixelBytes > file.size() - offBits)
        throw fail("pixel data is cut short (" + std::to_string(file.size() - offBits) + " of " +
                   std::to_string(pixelBytes) + " bytes)");

    // A packed DIB has its bits right after the colour table; a file may leave a gap.
    std::vector<std::uint8_t> dib(file.begin() + 14,
                                  file.begin() + static_cast<std::ptrdiff_t>(tableEnd));
    dib.insert(dib.end(), file.begin() + static_cast<std::ptrdiff_t>(offBits),
               file.begin() + static_cast<std::ptrdiff_t>(offBits + pixelBytes));
    return dib;
}

} // namespace ntrc
