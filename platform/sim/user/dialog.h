// What the dialog manager's files share (internal to the window system).
#pragma once

#include "sim/user/state.h"

#include <string>

namespace sim::user {

// Tells the observers of sim/user.h that a dialog has come up.
void NotifyDialogShown(HWND dialog, const std::string& name);

// Gives a control the focus as the dialog manager does: an edit's text is selected, and
// the default push button follows the focus.
void SetDialogFocus(Window* dlg, Window* ctl);

// The top-level window that a modal dialog made for hWndParent is owned by (nullptr for
// none or the desktop); `bad` when hWndParent is no window.
HWND ModalOwner(HWND hWndParent, bool& bad);

// The controls of a message box: its icon and its text.
constexpr int kMsgBoxIconId = 20;
constexpr int kMsgBoxTextId = 0xFFFF;

} // namespace sim::user
