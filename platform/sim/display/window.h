// The simulated screen in a window on the host's desktop (SDL2), taking a person's mouse
// and keyboard as the program's input.
//
// The window shows sim::screen's pixels, scaled to fit the desktop: by a whole factor
// when the screen fits (nearest-neighbour, so pixels stay sharp), otherwise shrunk
// keeping the aspect ratio. It is redrawn whenever sim::screen::Generation() has moved
// on, each time the program waits for input (Refresh). The left button going down and up
// and the mouse moving while it is held are given at the screen point under the mouse
// (sim::user::MouseButton, MouseMove), keys are keys (PressKey, Alt and a letter a
// mnemonic, Alt+F4; Space down and up apart, KeyEvent), typed text is typed (TypeText,
// code page 1252).
//
// Closing the window is a person closing the active window: Alt+F4 goes to it, and the
// window stays for the program's question and its answer. With no active window the
// window goes, and when the program still waits for input after that, WaitForInput says
// there is no more (the window system then ends the program with exit code 3).
#pragma once

#include "win32/win32.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace sim::display {

// There is no display to open a window on (no DISPLAY, or SDL cannot start its video).
class DisplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the screen sits in the window: the window's size and its pixels per screen pixel.
struct Fit {
    int width = 0;
    int height = 0;
    double scale = 1;
};

// The window for a screen of screenW x screenH on a desktop area of desktopW x desktopH
// (room for the window's frame already taken off): the largest whole scale at which the
// screen fits (at least 1), or, when it does not fit at 1, the largest scale below 1 that
// keeps the aspect ratio.
Fit FitScreen(int screenW, int screenH, int desktopW, int desktopH);

// The screen point under window point (x, y) of a window windowW x windowH showing a
// screenW x screenH screen, clamped to the screen.
POINT WindowToScreen(int x, int y, int windowW, int windowH, int screenW, int screenH);

// The virtual key of an SDL key code for keys that give no text (Enter, Escape, Tab,
// Backspace, Delete, Insert, arrows, Home, End, Page Up/Down, F1 to F12), and of letters
// and digits (for Ctrl and Alt combinations); false for others.
bool VirtualKeyOf(std::int32_t sdlKeycode, UINT& vk);

class ScreenWindow {
public:
    // Opens the window for the screen as it is now (sim::screen::Width() x Height()).
    // Throws DisplayError when there is no display.
    explicit ScreenWindow(const std::string& title);
    ~ScreenWindow();
    ScreenWindow(const ScreenWindow&) = delete;
    ScreenWindow& operator=(const ScreenWindow&) = delete;

    // Shows the screen when it changed since it was last shown. A person's input stays
    // queued for WaitForInput.
    void Refresh();

    // Waits for the person and gives the program the first input they make: true. False
    // when the window is gone (closed with no active window left to ask).
    bool WaitForInput();

    bool open() const { return open_; }
    const Fit& fit() const { return fit_; }

private:
    struct Sdl;
    // Gives the program the input an event stands for; true when it gave some.
    bool Handle(const void* event);
    void Draw();
    // The screen point under window point (x, y).
    POINT ScreenPoint(int x, int y) const;

    std::unique_ptr<Sdl> sdl_;
    Fit fit_;
    int screenW_ = 0, screenH_ = 0;
    std::uint64_t shown_ = 0;
    bool drawn_ = false;
    bool open_ = true;
};

} // namespace sim::display
