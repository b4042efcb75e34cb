// The window system of the simulated machine, as the robot, the on-screen window and
// tests see it: who gives the program its input, input helpers, and what is on screen.
//
// The program waits for input when it calls GetMessageA (directly or in a modal loop)
// and nothing is queued and nothing needs painting. Then the window system asks the
// input source to act: post keys or clicks with the helpers below, or do nothing and
// say so. When there is no input source, or it has nothing to give, the program cannot
// go on: the process ends with exit code 3 and a message on standard error naming what
// it waited for (the active dialog or message box, its caption and texts).
//
//     struct Robot : sim::user::InputSource {
//         bool OnIdle() override { sim::user::PressEnter(); return true; }
//     } robot;
//     sim::user::SetInputSource(&robot);
#pragma once

#include "win32/win32.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sim::user {

class InputSource {
public:
    virtual ~InputSource() = default;
    // Called whenever the program waits for input. Post input and return true, or return
    // false when there is nothing to give (the program then ends as described above).
    virtual bool OnIdle() = 0;
};

// Sets (or, with nullptr, removes) the input source; returns the previous one.
InputSource* SetInputSource(InputSource* source);

// Exit code of a program that waited for input no one could give.
inline constexpr int kNoInputExitCode = 3;

// ---- Input, queued as a user would give it ----------------------------------------------
//
// Keys go to the window with the keyboard focus when the program reads them; clicks go to
// the window under the point when read (or to the window that has the capture).

void PressKey(UINT vk, bool shift = false, bool ctrl = false);
void PressEnter();
void PressEscape();
void PressTab(bool shift = false);
void PressAltF4();
// Alt and a letter: a dialog's mnemonic.
void PressMnemonic(char letter);
// Types characters: each becomes WM_KEYDOWN, WM_CHAR (through TranslateMessage), WM_KEYUP.
void TypeText(std::string_view text);
// A left click at a screen point: WM_LBUTTONDOWN and WM_LBUTTONUP (or the WM_NC forms).
void ClickAt(POINT screen);
// A person holding the mouse or a key: the left button going down or up alone, the
// mouse moving (with the left button held or not), one key going down or up. A button
// held down shows pushed in until it comes up.
void MouseButton(POINT screen, bool down);
void MouseMove(POINT screen, bool leftHeld);
void KeyEvent(UINT vk, bool down);
// A click at the centre of a window.
void ClickWindow(HWND hwnd);

// Clicks a control of a dialog by id with BM_CLICK's meaning, as a user clicking it: the
// message is posted to the control. Fails (false, with the reason in why) when the
// dialog has no such control, or it is hidden or disabled.
bool ClickControl(HWND dialog, int id, std::string* why = nullptr);

// ---- What is on screen -------------------------------------------------------------------

// The active window when it is a dialog (the dialog class, message boxes included), else
// nullptr.
HWND ActiveDialog();
// The template a dialog was made from: its number in decimal, or its name; "" for a
// dialog not made from a resource template (a message box, an in-memory template).
std::string DialogTemplateId(HWND dialog);
bool IsMessageBox(HWND dialog);

std::string WindowText(HWND hwnd);
bool IsEnabled(HWND hwnd);
// Visible: the window and every ancestor have WS_VISIBLE.
bool IsShown(HWND hwnd);

// A description of a window for messages: class, caption, and for a dialog the texts of
// its controls.
std::string Describe(HWND hwnd);
// What the program waits for, as the no-input message names it.
std::string DescribeWait();

// The update region of a window (client coordinates), for the painter and tests.
std::vector<RECT> UpdateRegion(HWND hwnd);
// The window a BeginPaint device context belongs to, until EndPaint, or nullptr.
HWND PaintContextWindow(HDC hdc);
// The brush a control's parent gave for it through WM_CTLCOLOR..., or nullptr.
HBRUSH ControlColorBrush(HWND control);

// ---- Dialogs appearing ---------------------------------------------------------------------
//
// Observers are told when a dialog first comes up: a dialog made from a resource template
// (when the journal records its `dialog` event, before WM_INITDIALOG), and a message box
// (laid out, before its modal loop). `name` is the template id (DialogTemplateId) or
// "msgbox". The dialog is not painted yet; an observer that wants its picture takes it
// the next time the program waits for input. Observers must not create or destroy windows.
using DialogObserver = std::function<void(HWND dialog, const std::string& name)>;
// Returns a token for RemoveDialogObserver. Observers outlive ResetWindowSystem.
int AddDialogObserver(DialogObserver observer);
void RemoveDialogObserver(int token);

// Destroys every window without messages and forgets classes, queue, focus and input
// source: a fresh window system, for tests.
void ResetWindowSystem();

} // namespace sim::user
