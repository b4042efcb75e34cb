// The on-screen window's arithmetic, without a display: how a screen fits the desktop,
// where a click in the window lands on the screen, which keys become which virtual keys.
#include "sim/display/window.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

namespace {

using sim::display::Fit;
using sim::display::FitScreen;
using sim::display::WindowToScreen;

TEST(ScreenFitTest, WholeScalesWhenTheScreenFitsElseShrunkKeepingTheAspect) {
    struct Row {
        int screenW, screenH, desktopW, desktopH;
        int width, height;
        double scale;
    } rows[] = {
        {640, 480, 1920, 1080, 1280, 960, 2},          // height limits: 1080 / 480 = 2.25
        {640, 480, 1264, 1032, 640, 480, 1},           // just under twice: stays at 1
        {640, 480, 1280, 960, 1280, 960, 2},           // exactly twice
        {640, 480, 3840, 2160, 2560, 1920, 4},         // 4K: width 6, height 4.5
        {640, 480, 640, 480, 640, 480, 1},             // the same size
        {800, 600, 640, 480, 640, 480, 0.8},           // too big: shrunk evenly
        {1024, 768, 1024, 600, 800, 600, 600.0 / 768}, // too high: the height decides
        {640, 480, 320, 480, 320, 240, 0.5},           // too wide: the width decides
    };
    for (const Row& r : rows) {
        const Fit fit = FitScreen(r.screenW, r.screenH, r.desktopW, r.desktopH);
        EXPECT_EQ(fit.width, r.width)
            << r.screenW << "x" << r.screenH << " on " << r.desktopW << "x" << r.desktopH;
        EXPECT_EQ(fit.height, r.height)
            << r.screenW << "x" << r.screenH << " on " << r.desktopW << "x" << r.desktopH;
        EXPECT_DOUBLE_EQ(fit.scale, r.scale) << r.screenW << "x" << r.screenH;
    }
    // A desktop whose size is unknown shows the screen as it is.
    const Fit unknown = FitScreen(640, 480, 0, -1);
    EXPECT_EQ(unknown.width, 640);
    EXPECT_EQ(unknown.height, 480);
}

TEST(ScreenFitTest, ClicksMapBackThroughTheScale) {
    struct Row {
        int x, y, windowW, windowH;
        LONG screenX, screenY;
    } rows[] = {
        {0, 0, 1280, 960, 0, 0},
        {1, 1, 1280, 960, 0, 0}, // both window pixels of screen pixel 0
        {2, 3, 1280, 960, 1, 1},
        {1279, 959, 1280, 960, 639, 479},
        {500, 300, 640, 480, 500, 300}, // scale 1
        {400, 300, 800, 600, 320, 240}, // a fitted window of another size
        {-5, 2000, 1280, 960, 0, 479},  // outside (a captured mouse): clamped
    };
    for (const Row& r : rows) {
        const POINT p = WindowToScreen(r.x, r.y, r.windowW, r.windowH, 640, 480);
        EXPECT_EQ(p.x, r.screenX) << r.x << "," << r.y << " in " << r.windowW;
        EXPECT_EQ(p.y, r.screenY) << r.x << "," << r.y << " in " << r.windowW;
    }
}

TEST(ScreenKeysTest, KeysWithoutTextBecomeVirtualKeys) {
    struct Row {
        SDL_Keycode key;
        UINT vk;
    } rows[] = {
        {SDLK_RETURN, VK_RETURN},
        {SDLK_KP_ENTER, VK_RETURN},
        {SDLK_ESCAPE, VK_ESCAPE},
        {SDLK_TAB, VK_TAB},
        {SDLK_BACKSPACE, VK_BACK},
        {SDLK_DELETE, VK_DELETE},
        {SDLK_INSERT, VK_INSERT},
        {SDLK_LEFT, VK_LEFT},
        {SDLK_RIGHT, VK_RIGHT},
        {SDLK_UP, VK_UP},
        {SDLK_DOWN, VK_DOWN},
        {SDLK_HOME, VK_HOME},
        {SDLK_END, VK_END},
        {SDLK_PAGEUP, VK_PRIOR},
        {SDLK_PAGEDOWN, VK_NEXT},
        {SDLK_F1, VK_F1},
        {SDLK_F4, VK_F4},
        {SDLK_F12, 0x7B},
        {SDLK_a, 'A'},
        {SDLK_z, 'Z'},
        {SDLK_0, '0'},
        {SDLK_9, '9'},
    };
    for (const Row& r : rows) {
        UINT vk = 0;
        EXPECT_TRUE(sim::display::VirtualKeyOf(r.key, vk)) << r.key;
        EXPECT_EQ(vk, r.vk) << r.key;
    }
    for (SDL_Keycode other : {SDLK_SPACE, SDLK_LSHIFT, SDLK_CAPSLOCK, SDLK_COMMA}) {
        UINT vk = 0;
        EXPECT_FALSE(sim::display::VirtualKeyOf(other, vk)) << other;
    }
}

} // namespace
