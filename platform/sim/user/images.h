// Icons, cursors and bitmaps as the window system hands them out. The drawing module
// reads the images behind the handles from here.
#pragma once

#include "sim/gdi/device.h"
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

// The picture of an icon or cursor: the resource's image (false when it is cut short
// or of a form not read), or the system's own drawn at `size` pixels.
bool IconPicture(const IconImage& icon, int size, gdi::Image& out);
// The system's pictures: IDI_... (IDI_APPLICATION for an id it does not know) or, for
// cursors, the arrow.
gdi::Image SystemPicture(WORD id, bool cursor, int size);

} // namespace sim::user
