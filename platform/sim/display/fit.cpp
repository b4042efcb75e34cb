// The pure parts of the on-screen window: how the screen fits the desktop, where a click
// lands on the screen, which virtual key an SDL key is. Apart from window.cpp so that tests
// use them without a display or the drawing module.
#include "sim/display/window.h"

#include <SDL_keycode.h>

#include <algorithm>

namespace sim::display {

// Tries two layouts in turn: a screen that fits is enlarged by a whole factor, so its pixels stay
// even squares, and a larger one keeps scale 1 behind scroll bars. 640x480 on a 1920x1080 desktop
// gives min(3, 2) = 2, hence a 1280x960 window.
Fit FitScreen(int screenW, int screenH, int desktopW, int desktopH) {
    Fit fit{screenW, screenH, 1, screenW, screenH};
    // Past this check both divisors below are positive; other sizes get the 1:1 fit set up above.
    if (screenW <= 0 || screenH <= 0 || desktopW <= 0 || desktopH <= 0)
        return fit;
    if (screenW <= desktopW && screenH <= desktopH) {
        const int whole = std::max(1, std::min(desktopW / screenW, desktopH / screenH));
        return {screenW * whole, screenH * whole, static_cast<double>(whole), screenW, screenH};
    }
    // Shrinking would smooth the 8-point text: the screen stays 1:1 and scrolls. A bar
    // along one side takes room from the other, which may then need its own bar.
    fit.vbar = screenH > desktopH;
    fit.hbar = screenW > desktopW - (fit.vbar ? kScrollBarSize : 0);
    // The second look at vbar catches a screen just as high as the desktop but wider: no bar at
    // first, then the horizontal bar takes height and makes one necessary. A third look is not
    // needed, because vbar can only turn on here when hbar is already on.
    fit.vbar = screenH > desktopH - (fit.hbar ? kScrollBarSize : 0);
    // A desktop narrower than the bar would give a negative view, hence the floor of 1.
    fit.viewW = std::max(1, std::min(screenW, desktopW - (fit.vbar ? kScrollBarSize : 0)));
    fit.viewH = std::max(1, std::min(screenH, desktopH - (fit.hbar ? kScrollBarSize : 0)));
    fit.width = fit.viewW + (fit.vbar ? kScrollBarSize : 0);
    fit.height = fit.viewH + (fit.hbar ? kScrollBarSize : 0);
    return fit;
}

// With a screen 800 wide and a view of 600, x stays within 0 to 200. The inner max keeps the upper
// bound at 0 or more, as std::clamp requires.
POINT ClampView(POINT origin, const Fit& fit, int screenW, int screenH) {
    return {std::clamp<LONG>(origin.x, 0, std::max(0, screenW - fit.viewW)),
            std::clamp<LONG>(origin.y, 0, std::max(0, screenH - fit.viewH))};
}

// The result is a span along the bar, start in x and end in y. Origin 300, view 300, total 600 on
// a bar of 200 gives {100, 200}.
POINT ScrollThumb(int origin, int view, int total, int length) {
    if (total <= 0 || length <= 0)
        return {0, 0};
    const long long start = static_cast<long long>(origin) * length / total;
    const long long size = std::max<long long>(8, static_cast<long long>(view) * length / total);
    const long long end = std::min<long long>(length, start + size);
    // The start is taken back from the end, so a thumb raised to 8 pixels keeps its size at the
    // far end: origin 990, view 10, total 1000, length 100 gives {92, 100}.
    return {static_cast<LONG>(end - size < 0 ? 0 : end - size), static_cast<LONG>(end)};
}

// Centres the view on the clicked place: at 100 of a 200 bar, total 600 and view 300, the middle
// is 300 and the origin 150.
int ScrollOriginAt(int at, int view, int total, int length) {
    if (length <= 0)
        return 0;
    const long long middle = static_cast<long long>(at) * total / length;
    return std::clamp<int>(static_cast<int>(middle - view / 2), 0, std::max(0, total - view));
}

POINT WindowToScreen(int x, int y, int windowW, int windowH, int screenW, int screenH) {
    auto map = [](int v, int window, int screen) -> LONG {
        if (window <= 0 || screen <= 0)
            return 0;
        const long long p = static_cast<long long>(v) * screen / window;
        // A point outside the window lands on the nearest edge pixel, so the result is a valid
        // pixel index whenever both sizes are positive.
        return static_cast<LONG>(std::clamp<long long>(p, 0, screen - 1));
    };
    return {map(x, windowW, screenW), map(y, windowH, screenH)};
}

// When it returns false, vk is left as the caller had it.
bool VirtualKeyOf(std::int32_t key, UINT& vk) {
    // SDL letter keycodes are the lower-case ASCII codes, while virtual keys use the upper-case
    // ones.
    if (key >= SDLK_a && key <= SDLK_z) {
        vk = static_cast<UINT>('A' + (key - SDLK_a));
        return true;
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        vk = static_cast<UINT>('0' + (key - SDLK_0));
        return true;
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        vk = VK_F1 + static_cast<UINT>(key - SDLK_F1);
        return true;
    }
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        vk = VK_RETURN;
        return true;
    case SDLK_ESCAPE:
        vk = VK_ESCAPE;
        return true;
    case SDLK_TAB:
        vk = VK_TAB;
        return true;
    case SDLK_BACKSPACE:
        vk = VK_BACK;
        return true;
    case SDLK_DELETE:
        vk = VK_DELETE;
        return true;
    case SDLK_INSERT:
        vk = VK_INSERT;
        return true;
    case SDLK_LEFT:
        vk = VK_LEFT;
        return true;
    case SDLK_RIGHT:
        vk = VK_RIGHT;
        return true;
    case SDLK_UP:
        vk = VK_UP;
        return true;
    case SDLK_DOWN:
        vk = VK_DOWN;
        return true;
    case SDLK_HOME:
        vk = VK_HOME;
        return true;
    case SDLK_END:
        vk = VK_END;
        return true;
    case SDLK_PAGEUP:
        vk = VK_PRIOR;
        return true;
    case SDLK_PAGEDOWN:
        vk = VK_NEXT;
        return true;
    default:
        return false;
    }
}

} // namespace sim::display
