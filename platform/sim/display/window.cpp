#include "sim/display/window.h"

#include "sim/display/sdl_api.h"

#include "sim/kernel/charset.h"
#include "sim/screen.h"
#include "sim/user.h"

#include <algorithm>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
// The leak checker of sanitizer builds: libdbus, which SDL's video uses for input methods
// and the screen saver, keeps an allocation it never frees when no session bus answers.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif

namespace sim::display {
namespace {

// Room left on the desktop for the window's title bar and frame, which SDL cannot tell
// before the window exists.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 48;

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

} // namespace

struct ScreenWindow::Sdl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    ~Sdl() {
        if (texture)
            SdlCalls().SDL_DestroyTexture(texture);
        if (renderer)
            SdlCalls().SDL_DestroyRenderer(renderer);
        if (window)
            SdlCalls().SDL_DestroyWindow(window);
        // SDL's video stays up until the process ends: quitting it unloads the X and
        // desktop-bus libraries, whose allocations would then look lost to a leak checker.
    }
};

ScreenWindow::ScreenWindow(const std::string& title)
    : screenW_(screen::Width()), screenH_(screen::Height()) {
    if (!HasDisplay())
        throw DisplayError("--display window needs a display, and DISPLAY is not set");
    std::string why;
    if (LoadSdl(why) == nullptr)
        throw DisplayError("--display window: " + why);
    // Ctrl+C and kill end the program as they end any other, instead of becoming a close
    // request that only a program waiting for input would see.
    SdlCalls().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A click that brings the window to the front also clicks what it is on, as a click on
    // a dialog on NT does.
    SdlCalls().SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Only a desktop will do: without one SDL would fall back to drawing off screen, and
    // the program would wait for a person who cannot see it. (SDL_VIDEODRIVER in the
    // environment still chooses.)
    SdlCalls().SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    if (SdlCalls().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            display = std::getenv("WAYLAND_DISPLAY");
        throw DisplayError(std::string("cannot open a window on display '") +
                           (display ? display : "") + "': " + SdlCalls().SDL_GetError());
    }
    sdl_ = std::make_unique<Sdl>();
    SDL_Rect desktop{0, 0, 0, 0};
    if (SdlCalls().SDL_GetDisplayUsableBounds(0, &desktop) != 0) {
        SDL_DisplayMode mode;
        if (SdlCalls().SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            desktop.w = mode.w;
            desktop.h = mode.h;
        }
    }
    fit_ = FitScreen(screenW_, screenH_, desktop.w - kFrameWidth, desktop.h - kFrameHeight);
    // Whole scales (or 1:1 with scroll bars) keep every pixel sharp.
    SdlCalls().SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    sdl_->window = SdlCalls().SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED,
                                               SDL_WINDOWPOS_CENTERED, fit_.width, fit_.height, 0);
    if (!sdl_->window)
        throw DisplayError(std::string("cannot open a window: ") + SdlCalls().SDL_GetError());
    // A picture copied into the window a few times a second needs no graphics card: the
    // software renderer works on every desktop, Xvfb included.
    sdl_->renderer = SdlCalls().SDL_CreateRenderer(sdl_->window, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl_->renderer)
        throw DisplayError(std::string("cannot draw in the window: ") + SdlCalls().SDL_GetError());
    sdl_->texture = SdlCalls().SDL_CreateTexture(sdl_->renderer, SDL_PIXELFORMAT_RGB888,
                                                 SDL_TEXTUREACCESS_STREAMING, screenW_, screenH_);
    if (!sdl_->texture)
        throw DisplayError(std::string("cannot draw in the window: ") + SdlCalls().SDL_GetError());
    SdlCalls().SDL_StartTextInput();
    Draw();
}

ScreenWindow::~ScreenWindow() = default;

void ScreenWindow::Draw() {
    if (!open_)
        return;
    const screen::Pixels pixels = screen::Capture();
    shown_ = screen::Generation();
    drawn_ = true;
    if (pixels.width == screenW_ && pixels.height == screenH_ && !pixels.rgb.empty())
        SdlCalls().SDL_UpdateTexture(sdl_->texture, nullptr, pixels.rgb.data(), screenW_ * 4);
    SdlCalls().SDL_RenderClear(sdl_->renderer);
    if (!Scrolls()) {
        SdlCalls().SDL_RenderCopy(sdl_->renderer, sdl_->texture, nullptr, nullptr);
        SdlCalls().SDL_RenderPresent(sdl_->renderer);
        return;
    }
    const SDL_Rect source{static_cast<int>(origin_.x), static_cast<int>(origin_.y), fit_.viewW,
                          fit_.viewH};
    const SDL_Rect view{0, 0, fit_.viewW, fit_.viewH};
    SdlCalls().SDL_RenderCopy(sdl_->renderer, sdl_->texture, &source, &view);
    // The scroll bars: a light track with a button-face thumb, and the corner between them.
    auto fill = [this](SDL_Rect r, Uint8 grey) {
        SdlCalls().SDL_SetRenderDrawColor(sdl_->renderer, grey, grey, grey, 255);
        SdlCalls().SDL_RenderFillRect(sdl_->renderer, &r);
    };
    if (fit_.vbar) {
        fill({fit_.viewW, 0, kScrollBarSize, fit_.viewH}, 0xE0);
        const POINT t = ScrollThumb(origin_.y, fit_.viewH, screenH_, fit_.viewH);
        fill({fit_.viewW + 1, static_cast<int>(t.x), kScrollBarSize - 2,
              static_cast<int>(t.y - t.x)},
             0xA0);
    }
    if (fit_.hbar) {
        fill({0, fit_.viewH, fit_.viewW, kScrollBarSize}, 0xE0);
        const POINT t = ScrollThumb(origin_.x, fit_.viewW, screenW_, fit_.viewW);
        fill({static_cast<int>(t.x), fit_.viewH + 1, static_cast<int>(t.y - t.x),
              kScrollBarSize - 2},
             0xA0);
    }
    if (fit_.vbar && fit_.hbar)
        fill({fit_.viewW, fit_.viewH, kScrollBarSize, kScrollBarSize}, 0xC0);
    SdlCalls().SDL_SetRenderDrawColor(sdl_->renderer, 0, 0, 0, 255);
    SdlCalls().SDL_RenderPresent(sdl_->renderer);
}

bool ScreenWindow::Scrolls() const {
    return fit_.hbar || fit_.vbar;
}

bool ScreenWindow::ScrollBy(int dx, int dy) {
    const POINT moved = ClampView({origin_.x + dx, origin_.y + dy}, fit_, screenW_, screenH_);
    if (moved.x == origin_.x && moved.y == origin_.y)
        return false;
    origin_ = moved;
    Draw();
    return true;
}

ScreenWindow::Bar ScreenWindow::BarAt(int x, int y) const {
    if (fit_.vbar && x >= fit_.viewW && y < fit_.viewH)
        return Bar::Vertical;
    if (fit_.hbar && y >= fit_.viewH && x < fit_.viewW)
        return Bar::Horizontal;
    return Scrolls() && (x >= fit_.viewW || y >= fit_.viewH) ? Bar::Corner : Bar::None;
}

void ScreenWindow::DragBar(Bar bar, int x, int y) {
    if (bar == Bar::Vertical)
        ScrollBy(
            0, ScrollOriginAt(std::clamp(y, 0, fit_.viewH - 1), fit_.viewH, screenH_, fit_.viewH) -
                   origin_.y);
    else if (bar == Bar::Horizontal)
        ScrollBy(
            ScrollOriginAt(std::clamp(x, 0, fit_.viewW - 1), fit_.viewW, screenW_, fit_.viewW) -
                origin_.x,
            0);
}

void ScreenWindow::Refresh() {
    if (!open_)
        return;
    SdlCalls().SDL_PumpEvents(); // the desktop sees the window alive while a robot acts
    if (!drawn_ || screen::Generation() != shown_)
        Draw();
}

bool ScreenWindow::Handle(const void* event) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(event);
    switch (e.type) {
    case SDL_QUIT:
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            Draw();
        if (e.window.event != SDL_WINDOWEVENT_CLOSE)
            return false;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // The button going down and coming up are given apart, so that what the mouse
        // holds down shows pushed in meanwhile. The scroll bars are the window's own.
        if (e.button.button != SDL_BUTTON_LEFT)
            return false;
        if (e.type == SDL_MOUSEBUTTONDOWN) {
            barHeld_ = BarAt(e.button.x, e.button.y);
            DragBar(barHeld_, e.button.x, e.button.y);
            if (barHeld_ != Bar::None)
                return false;
        } else if (barHeld_ != Bar::None) {
            barHeld_ = Bar::None;
            return false;
        }
        user::MouseButton(ScreenPoint(e.button.x, e.button.y), e.type == SDL_MOUSEBUTTONDOWN);
        return true;
    case SDL_MOUSEMOTION:
        // Only while the left button is held: a button under it pops out and in again; a
        // scroll bar's thumb follows the mouse.
        if (!(e.motion.state & SDL_BUTTON_LMASK))
            return false;
        if (barHeld_ != Bar::None) {
            DragBar(barHeld_, e.motion.x, e.motion.y);
            return false;
        }
        user::MouseMove(ScreenPoint(e.motion.x, e.motion.y), true);
        return true;
    case SDL_MOUSEWHEEL:
        // The wheel scrolls the view (Shift: sideways); the program never sees it.
        if (Scrolls()) {
            const int step = 3 * 16 * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1);
            if (SdlCalls().SDL_GetModState() & KMOD_SHIFT)
                ScrollBy(-e.wheel.y * step, 0);
            else
                ScrollBy(-e.wheel.x * step, -e.wheel.y * step);
        }
        return false;
    case SDL_KEYUP:
        // Space is held like the mouse: the focused button shows pushed in until it comes up.
        if (e.key.keysym.sym != SDLK_SPACE || e.key.repeat)
            return false;
        user::KeyEvent(VK_SPACE, false);
        return true;
    case SDL_KEYDOWN: {
        const SDL_Keymod mod = static_cast<SDL_Keymod>(e.key.keysym.mod);
        const bool alt = mod & KMOD_ALT, ctrl = mod & KMOD_CTRL, shift = mod & KMOD_SHIFT;
        const SDL_Keycode key = e.key.keysym.sym;
        if (key == SDLK_SPACE && !alt && !ctrl) {
            if (e.key.repeat)
                return false;
            user::KeyEvent(VK_SPACE, true); // TranslateMessage makes the ' ' of an edit
            return true;
        }
        if (alt && key == SDLK_F4) {
            user::PressAltF4();
            return true;
        }
        UINT vk = 0;
        if (!VirtualKeyOf(key, vk))
            return false;
        const bool character = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
        if (character && alt) {
            user::PressMnemonic(static_cast<char>(vk));
            return true;
        }
        if (character && !ctrl)
            return false; // comes as text
        user::PressKey(vk, shift, ctrl);
        return true;
    }
    case SDL_TEXTINPUT: {
        // Alt and Ctrl combinations were given as keys, and so was Space.
        if (SdlCalls().SDL_GetModState() & (KMOD_ALT | KMOD_CTRL))
            return false;
        std::string text = charset::Utf8ToAnsi(e.text.text);
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        if (text.empty())
            return false;
        user::TypeText(text);
        return true;
    }
    default:
        return false;
    }
    // The person closed the window: a person closing the active window, Alt+F4. The
    // program's question, if it asks one, shows in the window and the answer decides. With
    // no active window there is nothing to ask: the window goes, and the program with it.
    user::PressAltF4();
    if (!GetActiveWindow()) {
        open_ = false;
        SdlCalls().SDL_HideWindow(sdl_->window);
    }
    return true;
}

POINT ScreenWindow::ScreenPoint(int x, int y) const {
    if (Scrolls())
        return {origin_.x + std::clamp(x, 0, fit_.viewW - 1),
                origin_.y + std::clamp(y, 0, fit_.viewH - 1)};
    int w = 0, h = 0;
    SdlCalls().SDL_GetWindowSize(sdl_->window, &w, &h);
    return WindowToScreen(x, y, w, h, screenW_, screenH_);
}

bool ScreenWindow::WaitForInput() {
    while (open_) {
        Refresh();
        SDL_Event e;
        // The timeout only lets the loop look at the screen again now and then.
        if (!SdlCalls().SDL_WaitEventTimeout(&e, 250))
            continue;
        bool gave = Handle(&e);
        while (!gave && open_ && SdlCalls().SDL_PollEvent(&e))
            gave = Handle(&e);
        if (gave)
            return true;
    }
    return false;
}

} // namespace sim::display
