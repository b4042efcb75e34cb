// Icons, cursors and bitmaps as the window system hands them out. The drawing module
// reads the images behind the handles from here.
#pragma once

#include "win32/win32.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim::user {

struct IconImage {
    bool cursor = false;
    bool shared = true; // from LoadIconA / LoadCursorA: never destroyed
    WORD systemId = 0;  // IDI_... or IDC_... for the system's own, else 0
    int width = 32, height = 32;
    std::vector<std::uint8_t> image; // the RT_ICON resource: BITMAPINFOHEADER, XOR, AND
};

// The image behind an icon or cursor handle, or nullptr.
const IconImage* LookupIcon(HICON icon);

// The packed DIB behind a bitmap handle (BITMAPINFOHEADER, colour table, bits), or
// nullptr.
const std::vector<std::uint8_t>* LookupBitmap(HBITMAP bitmap);

} // namespace sim::user
