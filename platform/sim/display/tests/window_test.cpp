// The on-screen window's arithmetic, without a display: how a screen fits the desktop,
// where a click in the window lands on the screen, which keys become which virtual keys.
#include "sim/display/window.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using sim::display::Fit;
using sim::display::FitScreen;
using sim::display::WindowToScreen;

TEST(ScreenFitTest, WholeScalesWhenTheScreenFitsElseOneToOneWithScrollBars) {
    struct Row {
        int screenW, screenH, desktopW, desktopH;
        int width, height;
        double scale;
        int viewW, viewH;
        bool hbar, vbar;
    } rows[] = {
        /* 0 */ {640, 480, 1920, 1080, 1280, 960, 2, 640, 480, false, false},  // 1080 / 480 = 2.25
        /* 1 */ {640, 480, 1264, 1032, 640, 480, 1, 640, 480, false, false},   // just under twice
        /* 2 */ {640, 480, 1280, 960, 1280, 960, 2, 640, 480, false, false},   // exactly twice
        /* 3 */ {640, 480, 3840, 2160, 2560, 1920, 4, 640, 480, false, false}, // width 6,
                                                                               // height 4.5
        /* 4 */ {640, 480, 640, 480, 640, 480, 1, 640, 480, false, false},     // the same size
        // Too big: 1:1, both bars, each taking room from the other.
        /* 5 */ {800, 600, 640, 480, 640, 480, 1, 624, 464, true, true},
        // Too high, and the vertical bar leaves too little width: both.
        /* 6 */ {1024, 768, 1024, 600, 1024, 600, 1, 1008, 584, true, true},
        // Too high, with room beside it for the bar: only the vertical one.
        /* 7 */ {1024, 768, 1200, 600, 1040, 600, 1, 1024, 600, false, true},
        // Too wide only: a horizontal bar under a screen that then still fits in height.
        /* 8 */ {640, 480, 320, 600, 320, 496, 1, 320, 480, true, false},
    };
    for (const Row& r : rows) {
        const Fit fit = FitScreen(r.screenW, r.screenH, r.desktopW, r.desktopH);
        const std::string name = std::to_string(r.screenW) + "x" + std::to_string(r.screenH) +
                                 " on " + std::to_string(r.desktopW) + "x" +
                                 std::to_string(r.desktopH);
        EXPECT_EQ(fit.width, r.width) << name;
        EXPECT_EQ(fit.height, r.height) << name;
        EXPECT_DOUBLE_EQ(fit.scale, r.scale) << name;
        EXPECT_EQ(fit.viewW, r.viewW) << name;
        EXPECT_EQ(fit.viewH, r.viewH) << name;
        EXPECT_EQ(fit.hbar, r.hbar) << name;
        EXPECT_EQ(fit.vbar, r.vbar) << name;
        EXPECT_LE(fit.width, std::max(r.desktopW, r.screenW)) << name;
    }
    // A desktop whose size is unknown shows the screen as it is.
    const Fit unknown = FitScreen(640, 480, 0, -1);
    EXPECT_EQ(unknown.width, 640);
    EXPECT_EQ(unknown.height, 480);
    EXPECT_FALSE(unknown.hbar || unknown.vbar);
}

TEST(ScreenFitTest, TheScrolledViewStaysOnTheScreen) {
    const Fit fit = FitScreen(800, 600, 640, 480); // a view of 624 x 464
    struct Row {
        POINT origin, expected;
    } rows[] = {
        {{0, 0}, {0, 0}},
        {{-10, -1}, {0, 0}},
        {{176, 136}, {176, 136}}, // the last position: 800 - 624, 600 - 464
        {{177, 500}, {176, 136}},
    };
    for (const Row& r : rows) {
        const POINT p = sim::display::ClampView(r.origin, fit, 800, 600);
        EXPECT_EQ(p.x, r.expected.x) << r.origin.x << "," << r.origin.y;
        EXPECT_EQ(p.y, r.expected.y) << r.origin.x << "," << r.origin.y;
    }
}

TEST(ScreenFitTest, ScrollThumbsAndWhereAPressMovesTheView) {
    // A 600-pixel screen seen 464 at a time on a 464-pixel bar.
    struct Thumb {
        int origin;
        LONG start, end;
    } thumbs[] = {
        {0, 0, 358},     // 464 * 464 / 600
        {136, 105, 463}, // the end: 136 * 464 / 600 = 105
        {68, 52, 410},
    };
    for (const Thumb& t : thumbs) {
        const POINT p = sim::display::ScrollThumb(t.origin, 464, 600, 464);
        EXPECT_EQ(p.x, t.start) << t.origin;
        EXPECT_EQ(p.y, t.end) << t.origin;
    }
    struct Press {
        int at, origin;
    } presses[] = {
        {0, 0},     // the top: as far up as it goes
        {232, 68},  // the middle: 232 * 600 / 464 = 300, less half the view
        {463, 136}, // the bottom: as far down as it goes
    };
    for (const Press& p : presses)
        EXPECT_EQ(sim::display::ScrollOriginAt(p.at, 464, 600, 464), p.origin) << p.at;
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
