// The taskbar below the work area: which windows it lists, how it looks, and that it is
// painted again when what it lists changes.
#include "sim/user/taskbar.h"
#include "sim/user/tests/user_fixture.h"

#include "sim/kernel/tests/test_util.h"
#include "sim/screen.h"

#include <gtest/gtest.h>

namespace sim::user::testing {
namespace {

// The colours GetSysColor gives, as the screen keeps them (0x00RRGGBB).
std::uint32_t Sys(int index) {
    const COLORREF c = GetSysColor(index);
    return (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

class TaskbarTest : public UserTest {
protected:
    std::uint32_t At(int x, int y) { return sim::screen::Capture().At(x, y); }
};

TEST_F(TaskbarTest, ListsTheProgramsUnownedVisibleWindowsInTheOrderMade) {
    const HWND main = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    struct Row {
        const char* name;
        DWORD style;
        DWORD exStyle;
        bool owned;
        bool listed;
    };
    const Row rows[] = {
        /* 0 */ {"a second main window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, false, true},
        /* 1 */ {"a popup without caption", WS_POPUP | WS_VISIBLE, 0, false, true},
        /* 2 */ {"an owned page", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, true, false},
        /* 3 */ {"a hidden window", WS_OVERLAPPEDWINDOW, 0, false, false},
        /* 4 */
        {"a tool window", WS_POPUP | WS_CAPTION | WS_VISIBLE, WS_EX_TOOLWINDOW, false, false},
    };
    for (const Row& r : rows) {
        const HWND h = Top(r.style, r.exStyle, 10, 20, 200, 100, r.owned ? main : nullptr);
        SetWindowTextA(h, r.name);
        std::vector<HWND> expected{main};
        if (r.listed)
            expected.push_back(h);
        std::vector<HWND> listed;
        for (const TaskbarButton& b : TaskbarButtons())
            listed.push_back(b.hwnd);
        EXPECT_EQ(listed, expected) << r.name;
        // The button of the active window is pushed in; the owner's stands for the page
        // it owns.
        SetActiveWindow(h);
        const HWND pushed = r.listed ? h : r.owned ? main : nullptr;
        for (const TaskbarButton& b : TaskbarButtons())
            EXPECT_EQ(b.active, b.hwnd == pushed) << r.name;
        DestroyWindow(h);
    }
}

TEST_F(TaskbarTest, PaintedBelowTheWorkAreaAndAgainWhenActivationMoves) {
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    const int top = work.bottom; // 452 of 480
    const HWND first = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 10, 20, 200, 100);
    SetWindowTextA(first, "First");
    sim::screen::PaintPending();
    struct Probe {
        const char* what;
        int x, y;
        std::uint32_t colour;
    };
    // The first program button is at x 62..222; its pushed-in face has the checkered
    // COLOR_3DHILIGHT ground from two pixels in.
    const int buttonLeft = 2 + 54 + 6;
    const int ground = top + 4 + 2; // a row of the button's ground
    const int lightX = buttonLeft + 2 + ((ground + buttonLeft) & 1);
    const Probe active[] = {
        {"the top edge's outer row", 100, top, Sys(COLOR_3DLIGHT)},
        {"the top edge's inner row", 100, top + 1, Sys(COLOR_3DHILIGHT)},
        {"the face below it", 300, top + 10, Sys(COLOR_3DFACE)},
        {"the last row", 300, 479, Sys(COLOR_3DFACE)},
        {"the Start button's raised corner", 2, top + 4, Sys(COLOR_3DHILIGHT)},
        {"the Start button's dark bottom edge", 20, top + 4 + 21, Sys(COLOR_3DDKSHADOW)},
        {"the active button's dark top edge", buttonLeft + 10, top + 4, Sys(COLOR_3DDKSHADOW)},
        {"the active button's checkered ground", lightX, ground, Sys(COLOR_3DHILIGHT)},
        {"the desktop above the taskbar", 400, top - 1, Sys(COLOR_BACKGROUND)},
    };
    for (const Probe& p : active)
        EXPECT_EQ(At(p.x, p.y), p.colour) << p.what;

    // Another window becomes active: the first button comes out, a second one is pushed.
    const HWND second = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 300, 20, 200, 100);
    SetActiveWindow(second);
    sim::screen::PaintPending();
    EXPECT_EQ(At(lightX, ground), Sys(COLOR_3DFACE)) << "the first button is raised again";
    EXPECT_EQ(At(buttonLeft + 10, top + 4), Sys(COLOR_3DHILIGHT)) << "its raised top edge";
    const int secondLeft = buttonLeft + 160 + 3;
    EXPECT_EQ(At(secondLeft + 10, top + 4), Sys(COLOR_3DDKSHADOW)) << "the second is pushed";

    // Closing the second window takes its button away.
    DestroyWindow(second);
    sim::screen::PaintPending();
    EXPECT_EQ(At(secondLeft + 10, top + 4), Sys(COLOR_3DFACE)) << "no second button";
    (void)first;
}

TEST_F(TaskbarTest, Nt351HasNone) {
    sim::testing::EditMachineIni(machine_, [](IniFile& ini) {
        ini.Set("system", "MajorVersion", "3");
        ini.Set("system", "MinorVersion", "51");
    });
    RECT bar = TaskbarRect();
    EXPECT_TRUE(IsRectEmpty(&bar));
    Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 10, 20, 200, 100);
    sim::screen::PaintPending();
    EXPECT_EQ(At(300, 470), Sys(COLOR_BACKGROUND));
}

} // namespace
} // namespace sim::user::testing
