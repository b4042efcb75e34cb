// The pure parts of the on-screen window: how the screen fits the desktop, where a click
// lands on the screen, which virtual key an SDL key is. Apart from window.cpp so that tests
// use them without a display or the drawing module.
#include "sim/display/window.h"

#include <SDL_keycode.h>

#include <algorithm>

namespace sim::display {

Fit FitScreen(int screenW, int screenH, int desktopW, int desktopH) {
    Fit fit{screenW, screenH, 1};
    if (screenW <= 0 || screenH <= 0 || desktopW <= 0 || desktopH <= 0)
        return fit;
    if (screenW <= desktopW && screenH <= desktopH) {
        const int whole = std::max(1, std::min(desktopW / screenW, desktopH / screenH));
        return {screenW * whole, screenH * whole, static_cast<double>(whole)};
    }
    const double scale =
        std::min(static_cast<double>(desktopW) / screenW, static_cast<double>(desktopH) / screenH);
    fit.width = std::max(1, static_cast<int>(screenW * scale));
    fit.height = std::max(1, static_cast<int>(screenH * scale));
    fit.scale = scale;
    return fit;
}

POINT WindowToScreen(int x, int y, int windowW, int windowH, int screenW, int screenH) {
    auto map = [](int v, int window, int screen) -> LONG {
        if (window <= 0 || screen <= 0)
            return 0;
        const long long p = static_cast<long long>(v) * screen / window;
        return static_cast<LONG>(std::clamp<long long>(p, 0, screen - 1));
    };
    return {map(x, windowW, screenW), map(y, windowH, screenH)};
}

bool VirtualKeyOf(std::int32_t key, UINT& vk) {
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
