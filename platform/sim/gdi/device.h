// What the window system needs of the drawing module (internal to the simulated machine).
//
// The window system owns windows and knows which parts of the screen each one may draw
// on; the drawing module owns device contexts, objects and pixels. A window's device
// context is a display context: logical (0,0) at a point of the screen, drawing clipped
// to a list of screen rectangles (the visible part of the window, its client area or
// whole window, less what covers it, intersected with a paint's update region).
#pragma once

#include "win32/win32.h"

#include <cstdint>
#include <vector>

namespace sim::gdi {

// A display context for `owner` (WindowFromDC answers it). Default objects: white brush,
// black pen, system font, default palette, black text on a white opaque background.
HDC CreateDisplayDC(HWND owner, POINT origin, std::vector<RECT> visibleScreenRects);
// Moves a display context (a window moved while a context is held).
void SetDisplayDCArea(HDC hdc, POINT origin, std::vector<RECT> visibleScreenRects);
bool IsDisplayDC(HDC hdc);
// Deletes a display context (what ReleaseDC does with a window's context); false for any
// other handle. DeleteDC does the same for display contexts.
bool DeleteDisplayDC(HDC hdc);

// A picture with transparency for DrawIconEx and LoadBitmapA: 0xAARRGGBB, alpha 0 fully
// transparent (the icon's AND mask), 255 opaque.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// Draws the image scaled to cx x cy at (x, y) in logical coordinates.
bool DrawImage(HDC hdc, int x, int y, int cx, int cy, const Image& image);
// A device-compatible bitmap holding the image's colours (for LoadBitmapA).
HBITMAP CreateBitmapFromImage(const Image& image);

// The system colours of the classic NT 4.0 scheme (COLOR_SCROLLBAR .. COLOR_INFOBK; 0 for
// other indexes), which GetSysColor answers and DrawEdge and DrawFocusRect draw with, and
// one undeletable solid brush per colour, which GetSysColorBrush answers.
COLORREF SysColor(int index);
HBRUSH SysColorBrush(int index);

// Forgets every object and context and clears the screen (black) to the machine's size:
// a fresh display, for tests. Every attach of a machine does the same by itself. Stock
// objects and system colour brushes keep their handle values.
void ResetDisplay();

} // namespace sim::gdi
