// The window system's side of painting: what each window may draw on (its visible
// region), the device contexts of windows, and the non-client area (frames, captions,
// caption buttons). Internal to sim_user; paint.cpp and nonclient.cpp.
#pragma once

#include "sim/user/state.h"

namespace sim::user {

// ---- Visible regions (paint.cpp) ------------------------------------------------------------

// The part of the screen a window may draw on, in screen coordinates: its client area
// (client) or whole window rectangle, inside every ancestor's client area, less the
// visible windows above it that clip it (every window above a top-level window; the
// siblings above a child with WS_CLIPSIBLINGS, and so for each ancestor), less its own
// visible children when it has WS_CLIPCHILDREN. Empty when it or an ancestor is hidden or
// minimized.
Region VisibleRegion(const Window* w, bool client);

// A display context for a window's client area (client) or whole window, clipped to its
// visible region and, when `clip` is given (screen coordinates), to that too. The
// context is the window system's until ReleaseWindowDC.
HDC AcquireWindowDC(Window* w, bool client, const Region* clip = nullptr);
void ReleaseWindowDC(HDC hdc);
bool IsHeldWindowDC(HDC hdc);

// Windows moved, were shown or hidden or changed their z-order: the contexts still held
// follow their windows.
void WindowsChanged();
// A window is going away: the contexts it still holds are released.
void ForgetWindowDCs(HWND hwnd);
// Forgets every context and cached object, before the display is reset.
void ResetPainting();

// Sends WM_NCPAINT when the frame needs painting; the BeginPaint of queue.cpp does it
// first of all, as NT's does.
void PaintFrameIfDirty(Window* w);

// ---- The non-client area (nonclient.cpp) ---------------------------------------------------

// Where the non-client parts of a window are, in window coordinates (0, 0 at the window
// rectangle's top-left). Empty rectangles for what the window does not have.
struct NcLayout {
    RECT border{};  // the frame's insets (sizing, dialog or thin border), no caption
    RECT caption{}; // the caption bar, without the line below it
    RECT sysIcon{}; // the small system-menu icon
    RECT close{};
    RECT maximize{};
    RECT minimize{};
    bool hasMin = false, hasMax = false; // enabled, as opposed to only drawn
};
NcLayout LayoutNonClient(const Window* w);

// Paints the frame, caption and client edges of a window through a window DC of its
// visible region less its client area (DefWindowProcA's WM_NCPAINT).
void PaintNonClient(Window* w);
// Paints only the caption bar (WM_NCACTIVATE, WM_SETTEXT).
void PaintCaption(Window* w);
// Whether the caption shows the active colours: the last WM_NCACTIVATE, inverted by
// FlashWindow.
bool CaptionActive(const Window* w);

// The caption font: bold 8-point "MS Sans Serif".
HFONT CaptionFont();
// Forgets the caption font (the display is being reset).
void ResetNonClient();

} // namespace sim::user
