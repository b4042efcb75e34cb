// The simulated machine's screen as pixels: what the display (PNG snapshots, the
// on-screen window) and tests read.
//
// The screen is one framebuffer that every window draws into through its device
// contexts, clipped to the part of the window that is visible, as on NT. Its size and
// depth come from the machine's [display] section; at 8 bits per pixel it is a palette
// device (the 20 static colours plus what programs realize), at 24 a true-colour device.
// Pixels are kept as 0x00RRGGBB whatever the depth, already mapped to the colours the
// device can show.
#pragma once

#include "win32/win32.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace sim::screen {

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb; // row by row from the top, 0x00RRGGBB
    std::uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

int Width();
int Height();
int BitsPerPixel();

// A copy of the screen as it is now.
Pixels Capture();

// Counts every change of the screen's pixels, so a display knows when to redraw.
std::uint64_t Generation();

// Sends the pending paint messages (WM_NCPAINT, WM_ERASEBKGND, WM_PAINT) of every visible
// window, top-level windows from the bottom of the z-order up, so the screen shows the
// current state; called before a snapshot.
void PaintPending();

// Writes the screen as a PNG file (8-bit RGB). Throws std::runtime_error naming the file
// when it cannot be written.
void WritePng(const std::filesystem::path& file);
void WritePng(const Pixels& pixels, const std::filesystem::path& file);

} // namespace sim::screen
