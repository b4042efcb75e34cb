// LISTBOX: single-selection list boxes, and the item list that combo boxes share.
#include "sim/user/controls.h"

#include "sim/user/classic.h"

#include "sim/kernel/charset.h"

#include <algorithm>
#include <cstring>

namespace sim::user {
namespace controls {

// Puts `text` into the list and returns its index, or LB_ERR when `at` is out of range. With
// `sorted` the caller's `at` is ignored; otherwise -1 appends and `at` equal to the item count is
// also allowed.
int Insert(ListData& d, int at, std::string text, bool sorted) {
    if (sorted) {
        at = 0;
        // The scan passes over equal texts too, so a duplicate lands after the ones already there:
        // adding "b" to "A", "B", "C" gives index 2.
        while (at < static_cast<int>(d.items.size()) &&
               charset::CompareNoCase(d.items[static_cast<std::size_t>(at)].text, text) <= 0)
            ++at;
    } else if (at == -1) {
        at = static_cast<int>(d.items.size());
    } else if (at < 0 || at > static_cast<int>(d.items.size())) {
        return LB_ERR;
    }
    d.items.insert(d.items.begin() + at, Item{std::move(text), 0});
    // The selection belongs to an item, not a position. With item 2 selected, an insert at 1 makes
    // it 3; no selection (-1) is below any valid `at` and stays.
    if (d.cur >= at)
        ++d.cur;
    return at;
}

// Returns the number of items left, or LB_ERR for a bad index. Deleting the selected item leaves
// nothing selected; deleting one before it moves `cur` down with its item.
int Delete(ListData& d, int at) {
    if (at < 0 || at >= static_cast<int>(d.items.size()))
        return LB_ERR;
    d.items.erase(d.items.begin() + at);
    if (d.cur == at)
        d.cur = -1;
    else if (d.cur > at)
        --d.cur;
    return static_cast<int>(d.items.size());
}

// Searches after `start` (-1: from the first item), wrapping; prefix or whole text,
// ignoring case.
int FindItem(const ListData& d, int start, LPCSTR text, bool exact) {
    const int n = static_cast<int>(d.items.size());
    if (!text || n == 0)
        return LB_ERR;
    const std::string_view key(text);
    if (start < -1 || start >= n)
        start = -1;
    // Counting k from 1 to n visits each item once and `start` itself last. With n = 3 and start =
    // 1 the order is 2, 0, 1; with start = -1 it is 0, 1, 2.
    for (int k = 1; k <= n; ++k) {
        const int i = (start + k) % n;
        const std::string& t = d.items[static_cast<std::size_t>(i)].text;
        if (exact ? charset::EqualNoCase(t, key)
                  : t.size() >= key.size() &&
                        charset::EqualNoCase(std::string_view(t).substr(0, key.size()), key))
            return i;
    }
    return LB_ERR;
}

// The character height of a font (the system font for nullptr).
int FontHeight(HFONT font) {
    const HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return 13;
    const HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA tm{};
    const int height = GetTextMetricsA(dc, &tm) && tm.tmHeight > 0 ? tm.tmHeight : 13;
    // The caller's font must be out of the DC before the DC is deleted. For nullptr nothing was
    // selected, so there is nothing to restore.
    if (old)
        SelectObject(dc, old);
    DeleteDC(dc);
    return height;
}

// Returns the length without the terminator. `buffer` carries no size, so the caller must provide
// room for the text plus its null; a null `buffer` only asks for the length. An index of -1
// arrives as a huge unsigned value and fails the range check.
LRESULT CopyItemText(const ListData& d, WPARAM index, LPARAM buffer) {
    if (index >= d.items.size())
        return LB_ERR;
    const std::string& t = d.items[index].text;
    if (buffer) {
        std::memcpy(reinterpret_cast<char*>(buffer), t.c_str(), t.size() + 1);
    }
    return static_cast<LRESULT>(t.size());
}

// List items start two pixels in from the left.
constexpr int kItemIndent = 2;

// Draws the rows from `d.top` down to the bottom of `area`, including a last one that fits only
// partly. The caller has to have filled the background.
void ListItems(Window* w, HDC hdc, const RECT& area, const ListData& d) {
    const int count = static_cast<int>(d.items.size());
    // A height of 0 would keep the loop below from moving down the area.
    const int itemHeight = std::max(1, d.itemHeight);
    if (!Enabled(w))
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(hdc, TRANSPARENT);
    // Read after the grey colour is set, so that the reset following each row returns to grey in a
    // disabled box and to the DC's own colour otherwise.
    const COLORREF text = GetTextColor(hdc);
    for (int i = std::max(0, d.top), y = area.top; i < count && y < area.bottom;
         ++i, y += itemHeight) {
        const RECT item{area.left, y, area.right, y + itemHeight};
        const bool selected = i == d.cur;
        if (selected) {
            classic::FillSys(hdc, item, COLOR_HIGHLIGHT);
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        RECT label{item.left + kItemIndent, item.top, item.right, item.bottom};
        DrawTextA(hdc, d.items[static_cast<std::size_t>(i)].text.c_str(), -1, &label,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX |
                      ((w->style & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0));
        SetTextColor(hdc, text);
    }
    // The focus rectangle marks the caret item: the selection, or the first item.
    if (Focused(w) && count > 0) {
        const int caret = d.cur >= 0 ? d.cur : 0;
        const int y = area.top + (caret - d.top) * itemHeight;
        if (caret >= d.top && y < area.bottom)
            classic::DrawFocus(hdc, RECT{area.left, y, area.right, y + itemHeight});
    }
}

// Gives the index a key leads to, without touching the list. On an empty list the result can lie
// outside it (0 for VK_HOME, -1 for VK_END); ListSelect ignores such an index.
int SelectionAfterKey(int cur, int count, WPARAM key) {
    switch (key) {
    case VK_UP:
        return cur <= 0 ? 0 : cur - 1;
    case VK_DOWN:
        return cur < 0 ? 0 : std::min(cur + 1, count - 1);
    case VK_HOME:
        return 0;
    case VK_END:
        return count - 1;
    default:
        return kNotASelectionKey;
    }
}

} // namespace controls

using namespace controls;

namespace {

// The selection path for mouse and keyboard. `cur` is updated before the notification, so a parent
// that asks for LB_GETCURSEL while handling it gets the new index. Selecting the current item
// again neither repaints nor notifies.
void ListSelect(Window* w, ListData& d, int index, bool notify) {
    if (index < 0 || index >= static_cast<int>(d.items.size()) || index == d.cur)
        return;
    d.cur = index;
    InvalidateRect(w->hwnd, nullptr, TRUE);
    if (notify)
        Notify(w, LBN_SELCHANGE);
}

namespace paint {

void ListBox(Window* w, HDC hdc, HBRUSH brush, const ListData& d) {
    const RECT area = ClientArea(w);
    // ListItems paints a background only behind the selected row, so the fill has to come first.
    Fill(hdc, area, brush, COLOR_WINDOW);
    ListItems(w, hdc, area, d);
}

} // namespace paint

} // namespace

LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // The items are as high as the font's characters, as NT sets them on a new font.
    if (msg == WM_SETFONT) {
        // Done ahead of Control, so the height follows the font even if Control answers the
        // message itself.
        if (Window* self = Find(h))
            Data<ListData>(self).itemHeight = FontHeight(reinterpret_cast<HFONT>(wp));
    }
    LRESULT r;
    // A null result means the message is already dealt with and `r` holds the answer.
    Window* w = Control(h, msg, wp, lp, r);
    if (!w)
        return r;
    auto& d = Data<ListData>(w);
    const bool notify = (w->style & LBS_NOTIFY) != 0;
    // Taken before the message is handled; `valid` tests against this count, not one changed by an
    // insert or delete.
    const int count = static_cast<int>(d.items.size());
    auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < count; };
    switch (msg) {
    case WM_GETDLGCODE:
        // Inside a dialog, this makes arrow keys and characters reach the WM_KEYDOWN and WM_CHAR
        // cases below.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        const int at = msg == LB_ADDSTRING ? -1 : static_cast<int>(wp);
        // LB_INSERTSTRING keeps the position it is given even in an LBS_SORT box. A null text is
        // stored as an empty item.
        const int i = Insert(d, at, lp ? reinterpret_cast<LPCSTR>(lp) : "",
                             msg == LB_ADDSTRING && (w->style & LBS_SORT));
        if (i != LB_ERR)
            InvalidateRect(h, nullptr, TRUE);
        return i;
    }
    case LB_DELETESTRING: {
        const int n = Delete(d, static_cast<int>(wp));
        if (n != LB_ERR)
            InvalidateRect(h, nullptr, TRUE);
        return n;
    }
    case LB_RESETCONTENT:
        d.items.clear();
        d.cur = -1;
        d.top = 0;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETCOUNT:
        return count;
    case LB_GETTEXT:
        return CopyItemText(d, wp, lp);
    case LB_GETTEXTLEN:
        return valid(wp) ? static_cast<LRESULT>(d.items[wp].text.size()) : LB_ERR;
    case LB_SETCURSEL:
        // -1 clears the selection and, as documented, still answers LB_ERR. The
        // program's own selection sends no LBN_SELCHANGE.
        if (static_cast<int>(wp) == -1) {
            d.cur = -1;
            InvalidateRect(h, nullptr, TRUE);
            return LB_ERR;
        }
        if (!valid(wp))
            return LB_ERR;
        d.cur = static_cast<int>(wp);
        InvalidateRect(h, nullptr, TRUE);
        return d.cur;
    case LB_GETCURSEL:
        return d.cur;
    case LB_GETSEL:
        return valid(wp) ? (static_cast<int>(wp) == d.cur ? 1 : 0) : LB_ERR;
    case LB_SETSEL:
        // Only boxes with multiple selection take LB_SETSEL.
        return LB_ERR;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return FindItem(d, static_cast<int>(wp), reinterpret_cast<LPCSTR>(lp),
                        msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        // A prefix search. Like LB_SETCURSEL, it changes the selection without LBN_SELCHANGE.
        const int i = FindItem(d, static_cast<int>(wp), reinterpret_cast<LPCSTR>(lp), false);
        if (i != LB_ERR) {
            d.cur = i;
            InvalidateRect(h, nullptr, TRUE);
        }
        return i;
    }
    case LB_SETITEMDATA:
        if (!valid(wp))
            return LB_ERR;
        d.items[wp].data = lp;
        return TRUE;
    case LB_GETITEMDATA:
        // An item whose stored value is -1 reads the same as LB_ERR.
        return valid(wp) ? d.items[wp].data : LB_ERR;
    case LB_GETTOPINDEX:
        return d.top;
    case LB_SETTOPINDEX:
        if (!valid(wp))
            return LB_ERR;
        d.top = static_cast<int>(wp);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETITEMHEIGHT:
        return d.itemHeight;
    case LB_SETITEMHEIGHT:
        // One height serves all items, so the index in `wp` is not used.
        d.itemHeight = LOWORD(lp);
        return 0;
    case LB_GETITEMRECT: {
        if (!valid(wp) || !lp)
            return LB_ERR;
        const RECT area = ClientArea(w);
        // Relative to the first visible item: with top 2 and height 16, item 4 starts at 32 and
        // item 1 at -16.
        const int y = (static_cast<int>(wp) - d.top) * d.itemHeight;
        *reinterpret_cast<RECT*>(lp) = {0, y, area.right, y + d.itemHeight};
        return 1;
    }
    case LB_DIR:
        // Not offered here: no program of ours lists folders through the list box.
        ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return LB_ERR;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(h);
        // Changing the focus runs message handlers that may destroy this window, after which `w`
        // and `d` would be dangling.
        if (!Find(h))
            return 0;
        // With top 3 and height 16, a click at y = 40 hits item 3 + 2 = 5. Clicks below the last
        // item fail the range check.
        const int i = d.top + GET_Y_LPARAM(lp) / std::max(1, d.itemHeight);
        if (i >= 0 && i < count) {
            ListSelect(w, d, i, notify);
            // The LBN_SELCHANGE handler may have destroyed the window, so it is looked up again
            // before `w` is used. A double click on the item already selected still sends
            // LBN_DBLCLK.
            if (msg == WM_LBUTTONDBLCLK && notify && Find(h))
                Notify(w, LBN_DBLCLK);
        }
        return 0;
    }
    case WM_KEYDOWN: {
        const int i = SelectionAfterKey(d.cur, count, wp);
        if (i == kNotASelectionKey)
            return 0;
        ListSelect(w, d, i, notify);
        return 0;
    }
    case WM_CHAR: {
        const char key[2] = {static_cast<char>(wp), 0};
        // Searching after the current item lets a repeated key step through the matches: in
        // "Apple", "Avocado", "Banana" with "Apple" selected, "a" goes to "Avocado", then back to
        // "Apple".
        const int i = FindItem(d, d.cur, key, false);
        if (i != LB_ERR)
            ListSelect(w, d, i, notify);
        return 0;
    }
    case WM_SETFOCUS:
        // Only the focus rectangle changes, and painting fills the whole client area anyway, so no
        // separate erase is requested.
        InvalidateRect(h, nullptr, FALSE);
        if (notify)
            Notify(w, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, FALSE);
        if (notify)
            Notify(w, LBN_KILLFOCUS);
        return 0;
    case WM_PAINT:
        Paint(w, WM_CTLCOLORLISTBOX, [](Window* pw, HDC hdc, HBRUSH brush) {
            paint::ListBox(pw, hdc, brush, Data<ListData>(pw));
        });
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

} // namespace sim::user
