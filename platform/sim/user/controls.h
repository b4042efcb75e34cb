// What the standard controls share (internal to the window system): their state block,
// the messages every control answers alike, the painting frame of WM_PAINT and the text
// helpers, and the item list that list boxes and combo boxes both keep.
#pragma once

#include "sim/user/state.h"

#include <cstddef>
#include <string>
#include <vector>

namespace sim::user::controls {

// The control's state block, made on first use.
template <typename T>
T& Data(Window* w) {
    if (!w->control)
        w->control = std::make_unique<T>();
    return static_cast<T&>(*w->control);
}

// The first step of every control's procedure: the control behind h, or nullptr when the
// message is answered already, with the answer in result (0 for a window that is gone;
// the font and the messages every control answers alike).
Window* Control(HWND h, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

// NT's default edit limit is 30,000 characters (the documentation says 32,767).
constexpr std::size_t kEditDefaultLimit = 30000;
constexpr std::size_t kEditMaxLimit = 0x7FFFFFFE;

// ---- Painting -------------------------------------------------------------------------------
//
// Each control paints its whole client area through BeginPaint in the classic look
// (classic.h), in the font it was given with WM_SETFONT and with the brush and colours
// its parent answered to WM_CTLCOLOR...

// BeginPaint, the control's font, the parent's colours, `draw(w, hdc, brush)`, EndPaint.
// ctlColor 0 asks no one (the brush is then null).
template <typename F>
void Paint(Window* w, UINT ctlColor, F&& draw) {
    const HWND h = w->hwnd;
    PAINTSTRUCT ps;
    const HDC hdc = BeginPaint(h, &ps);
    if (!hdc)
        return;
    const int saved = SaveDC(hdc);
    if (w->font)
        SelectObject(hdc, w->font);
    const HBRUSH brush = ctlColor ? AskCtlColor(w, ctlColor, hdc) : nullptr;
    if (Window* again = Find(h))
        draw(again, hdc, brush);
    RestoreDC(hdc, saved);
    EndPaint(h, &ps);
}

void Fill(HDC hdc, const RECT& rc, HBRUSH brush, int fallback);
bool Enabled(const Window* w);
bool Focused(const Window* w);
int LineHeight(HDC hdc);
int TextWidth(HDC hdc, const char* s, std::size_t n);

// Draws [from, to) of a line at x in the DC's colours, or highlighted; returns the x after.
int DrawRun(HDC hdc, int x, int y, int height, const std::string& s, std::size_t from,
            std::size_t to, bool highlighted);

// ---- The item list of LISTBOX and COMBOBOX ------------------------------------------------

struct Item {
    std::string text;
    LPARAM data = 0;
};

struct ListData : ControlData {
    std::vector<Item> items;
    int cur = -1;
    int top = 0;
    int itemHeight = 13; // 8-point "MS Sans Serif"; WM_SETFONT makes it the font's height
    // Combo boxes only.
    bool dropped = false;
    int droppedHeight = 0;
    std::size_t limit = kEditDefaultLimit;
};

// Inserts at `at` (-1: at the end; sorted lists find the place): the index, or LB_ERR.
int Insert(ListData& d, int at, std::string text, bool sorted);
// Deletes item `at`: the count left, or LB_ERR.
int Delete(ListData& d, int at);
// Searches after `start` (-1: from the first item), wrapping; prefix or whole text,
// ignoring case.
int FindItem(const ListData& d, int start, LPCSTR text, bool exact);
// The character height of a font (the system font for nullptr).
int FontHeight(HFONT font);
// LB_GETTEXT: the item's text into buffer (when given) and its length, or LB_ERR.
LRESULT CopyItemText(const ListData& d, WPARAM index, LPARAM buffer);
// Paints the visible items of the list into area, the selection highlighted.
void ListItems(Window* w, HDC hdc, const RECT& area, const ListData& d);

// The selection that an arrow, Home or End key moves to in a list of `count` items
// whose selection is `cur` (-1 for none); kNotASelectionKey for any other key.
constexpr int kNotASelectionKey = -2;
int SelectionAfterKey(int cur, int count, WPARAM key);

} // namespace sim::user::controls
