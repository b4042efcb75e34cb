// The simulated screen in a window on the host's desktop (SDL2), taking a person's mouse
// and keyboard as the program's input.
//
// The window shows sim::screen's pixels, scaled to fit the desktop by a whole factor
// (nearest-neighbour, so pixels stay sharp); a screen larger than the desktop stays 1:1
// and scrolls (scroll bars, the mouse wheel). It is redrawn whenever sim::screen::Generation() has
// moved on, each time the program waits for input (Refresh). The left button going down and up and
// the mouse moving while it is held are given at the screen point under the mouse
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

// How the screen sits in the window: the window's size, its pixels per screen pixel (a
// whole number, so that text stays crisp), and, when the screen does not fit at 1:1, the
// part of it shown (viewW x viewH screen pixels) with scroll bars beside it.
struct Fit {
    int width = 0;
    int height = 0;
    double scale = 1;
    int viewW = 0;
    int viewH = 0;
    bool hbar = false; // a horizontal scroll bar along the bottom
    bool vbar = false; // a vertical one along the right
};

// The width of the window's scroll bars, as NT 4.0's.
inline constexpr int kScrollBarSize = 16;

// The window for a screen of screenW x screenH on a desktop area of desktopW x desktopH
// (room for the window's frame already taken off): the largest whole scale at which the
// screen fits (at least 1); when it does not fit at 1, 1:1 in a window as large as the
// desktop allows, showing part of the screen with scroll bars where it does not fit.
Fit FitScreen(int screenW, int screenH, int desktopW, int desktopH);

// The top-left screen point shown, kept where the view stays on the screen.
POINT ClampView(POINT origin, const Fit& fit, int screenW, int screenH);

// Where the thumb of a scroll bar lies along a bar of `length` pixels, for a view of
// `view` pixels at `origin` on a screen of `total`: {start, end} along the bar.
POINT ScrollThumb(int origin, int view, int total, int length);

// The view origin that puts the thumb's middle under bar position `at` (a click or drag).
int ScrollOriginAt(int at, int view, int total, int length);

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
    // With scroll bars: whether they are there; moving the view (false when it stays);
    // which bar window point (x, y) is on; a press or drag on a bar, which moves the view
    // so that the thumb's middle is under the mouse.
    enum class Bar { None, Vertical, Horizontal, Corner };
    bool Scrolls() const;
    bool ScrollBy(int dx, int dy);
    Bar BarAt(int x, int y) const;
    void DragBar(Bar bar, int x, int y);

    std::unique_ptr<Sdl> sdl_;
    Fit fit_;
    int screenW_ = 0, screenH_ = 0;
    std::uint64_t shown_ = 0;
    bool drawn_ = false;
    bool open_ = true;
    POINT origin_{};          // the screen point at the view's top-left corner
    Bar barHeld_ = Bar::None; // the scroll bar the left button went down on
};

} // namespace sim::display
