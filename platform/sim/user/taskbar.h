// The NT 4.0 taskbar below the work area (internal to sim_user): what it lists and its
// painting, done by the desktop window with its background.
#pragma once

#include "win32/win32.h"

#include <string>
#include <vector>

namespace sim::user {

// One button of the taskbar: a visible top-level window without an owner that is no
// tool window, in the order the windows were made.
struct TaskbarButton {
    HWND hwnd = nullptr;
    std::string text;
    bool active = false;
};

// The taskbar's rows of the screen (empty on a machine without a taskbar, NT 3.51).
RECT TaskbarRect();
std::vector<TaskbarButton> TaskbarButtons();

// Paints the taskbar in screen coordinates (the desktop's client coordinates).
void PaintTaskbar(HDC hdc);
// Invalidates the taskbar's rows of the desktop when what it lists changed since it was
// last painted. Called before paints are looked for.
void TaskbarChanged();
// Forgets what was painted (the window system starts again).
void ResetTaskbar();

} // namespace sim::user
