// COMBOBOX: simple, drop-down and drop-down list combo boxes.
#include "sim/user/controls.h"

#include "sim/user/classic.h"

#include "sim/kernel/charset.h"

#include <algorithm>
#include <cstring>

namespace sim::user {

using namespace controls;

namespace {

// The closed height of a drop-down combo box with 8-point "MS Sans Serif" on NT 4.0.
constexpr int kComboClosedHeight = 21;

void ComboSelect(Window* w, ListData& d, int index, bool notify) {
    if (index < 0 || index >= static_cast<int>(d.items.size()))
        return;
    const bool changed = index != d.cur;
    d.cur = index;
    w->text = d.items[static_cast<std::size_t>(index)].text;
    InvalidateRect(w->hwnd, nullptr, TRUE);
    if (notify && changed)
        Notify(w, CBN_SELCHANGE);
}

// No item is selected: a drop-down list then shows no text; the edit of the other kinds
// keeps what it has.
void ComboUnselect(Window* w, ListData& d) {
    d.cur = -1;
    if ((w->style & 3) == CBS_DROPDOWNLIST)
        w->text.clear();
    InvalidateRect(w->hwnd, nullptr, TRUE);
}

void ComboDrop(Window* w, ListData& d, bool drop) {
    if ((w->style & 3) == CBS_SIMPLE || d.dropped == drop)
        return;
    d.dropped = drop;
    InvalidateRect(w->hwnd, nullptr, FALSE);
    Notify(w, drop ? CBN_DROPDOWN : CBN_CLOSEUP);
}

namespace paint {

// A combo box draws its own sunken field (NT's combo boxes have no client edge), its text
// and its drop button at the right; a focused drop-down list shows its text selected with
// a focus rectangle, a focused drop-down combo the selected text of its edit.
void ComboBox(Window* w, HDC hdc, HBRUSH brush, const ListData& d) {
    const RECT area = ClientArea(w);
    const DWORD kind = w->style & 3;
    RECT field = area;
    if (kind == CBS_SIMPLE)
        field.bottom = std::min(area.bottom, area.top + 21);
    const RECT inner = classic::DrawBevel(hdc, field, classic::Bevel::Sunken);
    Fill(hdc, inner, brush, COLOR_WINDOW);
    RECT textArea = inner;
    if (kind != CBS_SIMPLE) {
        const RECT button{std::max(inner.left, inner.right - GetSystemMetrics(SM_CXVSCROLL)),
                          inner.top, inner.right, inner.bottom};
        classic::DrawComboButton(hdc, button, d.dropped, !Enabled(w));
        textArea.right = button.left;
    }
    if (!Enabled(w))
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    const bool focused = Focused(w) && Enabled(w);
    RECT selection{textArea.left + 1, textArea.top + 1, textArea.right - 1, textArea.bottom - 1};
    RECT label{textArea.left + 3, textArea.top, textArea.right - 1, textArea.bottom};
    SetBkMode(hdc, TRANSPARENT);
    if (kind == CBS_DROPDOWNLIST) {
        if (focused) {
            classic::FillSys(hdc, selection, COLOR_HIGHLIGHT);
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        DrawTextA(hdc, w->text.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (focused)
            classic::DrawFocus(hdc, selection);
    } else {
        // The edit of a drop-down combo selects its whole text when it gets the focus.
        const int height = LineHeight(hdc);
        const int y = label.top + std::max(0, (label.bottom - label.top - height) / 2);
        SetBkMode(hdc, OPAQUE);
        IntersectClipRect(hdc, textArea.left, textArea.top, textArea.right, textArea.bottom);
        DrawRun(hdc, label.left - 1, y, height, w->text, 0, w->text.size(), focused);
    }
    if (kind == CBS_SIMPLE) {
        RECT list{area.left, field.bottom, area.right, area.bottom};
        if (list.bottom > list.top) {
            const RECT items = classic::DrawBevel(hdc, list, classic::Bevel::Sunken);
            Fill(hdc, items, brush, COLOR_WINDOW);
            ListItems(w, hdc, items, d);
        }
    }
}

} // namespace paint

} // namespace

// The list of a combo box lives in the combo box itself (NT makes a ComboLBox window for
// it, which this window system does not): its messages are answered here, and the
// dropped-down state is kept for the painter.
LRESULT CALLBACK ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT r;
    Window* w = Control(h, msg, wp, lp, r);
    if (!w)
        return r;
    auto& d = Data<ListData>(w);
    const int count = static_cast<int>(d.items.size());
    const bool dropList = (w->style & 3) == CBS_DROPDOWNLIST;
    auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < count; };
    switch (msg) {
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
    case WM_NCHITTEST: {
        // The scroll bars a combo box is given belong to its list, not to the field: the
        // combo box keeps the styles but has no scroll bars of its own.
        const DWORD bars = w->style & (WS_VSCROLL | WS_HSCROLL);
        w->style &= ~bars;
        const LRESULT result = DefWindowProcA(h, msg, wp, lp);
        if (Window* again = Find(h))
            again->style |= bars;
        return result;
    }
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
        if ((w->style & 3) != CBS_SIMPLE && cs) {
            d.droppedHeight = std::max(0, cs->cy - kComboClosedHeight);
            SetWindowPos(h, nullptr, 0, 0, cs->cx, kComboClosedHeight,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (dropList ? 0 : DLGC_HASSETSEL);
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        const int at = msg == CB_ADDSTRING ? -1 : static_cast<int>(wp);
        return Insert(d, at, lp ? reinterpret_cast<LPCSTR>(lp) : "",
                      msg == CB_ADDSTRING && (w->style & CBS_SORT));
    }
    case CB_DELETESTRING: {
        const int before = d.cur;
        const int n = Delete(d, static_cast<int>(wp));
        if (n != CB_ERR && before != -1 && d.cur == -1 && dropList)
            w->text.clear();
        return n;
    }
    case CB_RESETCONTENT:
        d.items.clear();
        ComboUnselect(w, d);
        return CB_OKAY;
    case CB_GETCOUNT:
        return count;
    case CB_GETLBTEXT:
        return CopyItemText(d, wp, lp);
    case CB_GETLBTEXTLEN:
        return valid(wp) ? static_cast<LRESULT>(d.items[wp].text.size()) : CB_ERR;
    case CB_SETCURSEL:
        if (!valid(wp)) {
            ComboUnselect(w, d);
            return CB_ERR;
        }
        ComboSelect(w, d, static_cast<int>(wp), false);
        return d.cur;
    case CB_GETCURSEL:
        return d.cur;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return FindItem(d, static_cast<int>(wp), reinterpret_cast<LPCSTR>(lp),
                        msg == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        const int i = FindItem(d, static_cast<int>(wp), reinterpret_cast<LPCSTR>(lp), false);
        if (i != CB_ERR)
            ComboSelect(w, d, i, false);
        return i;
    }
    case CB_SETITEMDATA:
        if (!valid(wp))
            return CB_ERR;
        d.items[wp].data = lp;
        return TRUE;
    case CB_GETITEMDATA:
        return valid(wp) ? d.items[wp].data : CB_ERR;
    case CB_SHOWDROPDOWN:
        ComboDrop(w, d, wp != 0);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return d.dropped;
    case CB_GETDROPPEDCONTROLRECT: {
        if (!lp)
            return CB_ERR;
        RECT rc = ScreenRect(w);
        rc.bottom += d.droppedHeight;
        *reinterpret_cast<RECT*>(lp) = rc;
        return TRUE;
    }
    case CB_LIMITTEXT:
        d.limit = wp ? static_cast<std::size_t>(wp) : kEditMaxLimit;
        return TRUE;
    case CB_GETITEMHEIGHT:
        return static_cast<int>(wp) == -1 ? kComboClosedHeight - 6 : d.itemHeight;
    case WM_KEYDOWN: {
        if (wp == VK_F4) {
            ComboDrop(w, d, !d.dropped);
            return 0;
        }
        if (wp == VK_RETURN || wp == VK_ESCAPE) {
            ComboDrop(w, d, false);
            return 0;
        }
        const int i = SelectionAfterKey(d.cur, count, wp);
        if (i == kNotASelectionKey)
            return 0;
        ComboSelect(w, d, i, true);
        return 0;
    }
    case WM_CHAR:
        if (dropList) {
            const char key[2] = {static_cast<char>(wp), 0};
            const int i = FindItem(d, d.cur, key, false);
            if (i != CB_ERR)
                ComboSelect(w, d, i, true);
            return 0;
        }
        if (static_cast<BYTE>(wp) >= 0x20 && w->text.size() < d.limit) {
            w->text += static_cast<char>(wp);
            InvalidateRect(h, nullptr, FALSE);
            Notify(w, CBN_EDITUPDATE);
            if (Find(h))
                Notify(w, CBN_EDITCHANGE);
        }
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(h);
        if (Find(h))
            ComboDrop(w, d, !d.dropped);
        return 0;
    case WM_SETFOCUS:
        InvalidateRect(h, nullptr, FALSE);
        Notify(w, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, FALSE);
        ComboDrop(w, d, false);
        if (Find(h))
            Notify(w, CBN_KILLFOCUS);
        return 0;
    case WM_PAINT:
        Paint(w, (w->style & WS_DISABLED) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
              [](Window* pw, HDC hdc, HBRUSH brush) {
                  paint::ComboBox(pw, hdc, brush, Data<ListData>(pw));
              });
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

} // namespace sim::user
