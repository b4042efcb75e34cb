// A fresh machine for drawing tests, tiny memory surfaces and a small screen, and pixel
// pictures to compare against.
#pragma once

#include "sim/gdi/device.h"
#include "sim/kernel/tests/test_util.h"
#include "sim/screen.h"
#include "sim/testing/machine_fixture.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sim::gdi::testing {

using sim::testing::kPoison;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kLtGray = RGB(192, 192, 192);
constexpr COLORREF kGray = RGB(128, 128, 128);

class GdiTest : public sim::testing::MachineTest {
protected:
    ~GdiTest() override {
        for (HDC dc : dcs_)
            DeleteDC(dc);
    }

    // A memory context holding a w x h bitmap of the screen's format, all white.
    HDC Mem(int w = 10, int h = 10) {
        HDC dc = CreateCompatibleDC(nullptr);
        HDC screen = sim::gdi::CreateDisplayDC(nullptr, {0, 0}, {});
        HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
        DeleteDC(screen);
        SelectObject(dc, bmp);
        RECT all{0, 0, w, h};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        dcs_.push_back(dc);
        return dc;
    }

    // Makes the screen w x h at the depth and attaches again, as a new process would.
    void SetDisplay(int w, int h, int bpp) {
        sim::testing::EditMachineIni(machine_, [&](IniFile& ini) {
            ini.Set("display", "Width", std::to_string(w));
            ini.Set("display", "Height", std::to_string(h));
            ini.Set("display", "BitsPerPixel", std::to_string(bpp));
            ini.Set("display", "TaskbarHeight", "0"); // screens smaller than a taskbar
        });
        dcs_.clear();
    }

    // A display context over the whole screen.
    HDC Screen() {
        HDC dc = sim::gdi::CreateDisplayDC(
            nullptr, {0, 0}, {RECT{0, 0, sim::screen::Width(), sim::screen::Height()}});
        dcs_.push_back(dc);
        return dc;
    }

    // The pixels of a context's w x h logical area, one character each: '.' white,
    // '#' black, and the legend's characters for other colours ('?' for the rest,
    // '-' for pixels outside the clip region).
    static std::vector<std::string>
    Picture(HDC dc, int w, int h, const std::vector<std::pair<COLORREF, char>>& legend = {}) {
        std::vector<std::string> rows;
        for (int y = 0; y < h; ++y) {
            std::string row;
            for (int x = 0; x < w; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                char ch = '?';
                if (c == CLR_INVALID)
                    ch = '-';
                else if (c == kWhite)
                    ch = '.';
                else if (c == kBlack)
                    ch = '#';
                for (const auto& [colour, letter] : legend)
                    if (c == colour)
                        ch = letter;
                row += ch;
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The bounding box of the pixels of one colour in a w x h area (empty when none).
    static RECT InkBox(HDC dc, int w, int h, COLORREF ink) {
        RECT box{w, h, -1, -1};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (GetPixel(dc, x, y) == ink) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        if (box.right < 0)
            return RECT{};
        return box;
    }

    static int Count(HDC dc, const RECT& r, COLORREF c) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += GetPixel(dc, x, y) == c;
        return n;
    }

private:
    std::vector<HDC> dcs_;
};

} // namespace sim::gdi::testing
