// EDIT: single- and multi-line edits, the selection, the limit and the notifications.
#include "sim/user/controls.h"

#include "sim/user/classic.h"

#include "sim/kernel/charset.h"

#include <algorithm>
#include <cstring>

namespace sim::user {

using namespace controls;

namespace {

struct EditData : ControlData {
    std::size_t selStart = 0, selEnd = 0; // selEnd is the caret
    std::size_t limit = kEditDefaultLimit;
    bool modified = false;
};

void EditChanged(Window* w) {
    const HWND h = w->hwnd;
    InvalidateRect(h, nullptr, TRUE);
    Notify(w, EN_UPDATE);
    if (Window* again = Find(h))
        Notify(again, EN_CHANGE);
}

// Replaces the selection with text, cut to the limit (EN_MAXTEXT when it had to be).
void EditReplace(Window* w, std::string text, bool user) {
    auto& d = Data<EditData>(w);
    const std::size_t a = std::min(d.selStart, d.selEnd), b = std::max(d.selStart, d.selEnd);
    const std::size_t room =
        d.limit > w->text.size() - (b - a) ? d.limit - (w->text.size() - (b - a)) : 0;
    bool cut = false;
    if (text.size() > room) {
        text.resize(room);
        cut = true;
    }
    if (cut && text.empty() && user) {
        Notify(w, EN_MAXTEXT);
        return;
    }
    if (w->style & ES_UPPERCASE)
        text = charset::ToUpper(text);
    if (w->style & ES_LOWERCASE)
        text = charset::ToLower(text);
    w->text.replace(a, b - a, text);
    d.selStart = d.selEnd = a + text.size();
    d.modified = true;
    const HWND h = w->hwnd;
    EditChanged(w);
    if (cut && Find(h))
        Notify(w, EN_MAXTEXT);
}

namespace paint {

// A line of an edit or list: [start, start + length) of the text shown.
struct TextLine {
    std::size_t start = 0;
    std::size_t length = 0;
};

// Breaks text into the lines a multi-line edit shows: at line ends, and with `wrap` at
// the last space that lets a line fit `width` (inside a word only when no space does).
std::vector<TextLine> BreakLines(HDC hdc, const std::string& s, int width, bool wrap) {
    std::vector<TextLine> lines;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t nl = s.find('\n', pos);
        std::size_t end = nl == std::string::npos ? s.size() : nl;
        const std::size_t next = nl == std::string::npos ? s.size() : nl + 1;
        if (end > pos && s[end - 1] == '\r')
            --end;
        std::size_t a = pos;
        while (wrap && width > 0 && a < end) {
            // The longest run from a that fits (at least one character a line); widths
            // grow with the length, so a binary search finds it.
            std::size_t lo = a + 1, hi = end;
            while (lo < hi) {
                const std::size_t mid = lo + (hi - lo + 1) / 2;
                if (TextWidth(hdc, s.data() + a, mid - a) <= width)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            const std::size_t fit = lo;
            if (fit == end)
                break;
            // Break after the last space that fits (a space just past the end hangs over
            // it), or inside the word when there is none.
            std::size_t cut = s[fit] == ' ' ? fit + 1 : fit;
            for (std::size_t k = fit; k > a && cut == fit; --k)
                if (s[k - 1] == ' ') {
                    cut = k;
                    break;
                }
            lines.push_back({a, cut - a});
            a = cut;
        }
        lines.push_back({a, end - a});
        if (nl == std::string::npos)
            break;
        pos = next;
    }
    return lines;
}

// The edit's text margins: one pixel left and right, as 8-point "MS Sans Serif" has them.
constexpr int kEditMargin = 1;

void Edit(Window* w, HDC hdc, HBRUSH brush, const EditData& d) {
    const RECT area = ClientArea(w);
    const bool multi = (w->style & ES_MULTILINE) != 0;
    Fill(hdc, area, brush, COLOR_WINDOW);
    const std::string shown =
        (w->style & ES_PASSWORD) && !multi ? std::string(w->text.size(), '*') : w->text;
    if (!Enabled(w))
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    const int height = LineHeight(hdc);
    const RECT format{area.left + kEditMargin, area.top, area.right - kEditMargin, area.bottom};
    const int width = format.right - format.left;
    // Multi-line edits without ES_AUTOHSCROLL wrap their words.
    const bool wrap = multi && !(w->style & ES_AUTOHSCROLL);
    const std::vector<TextLine> lines =
        multi ? BreakLines(hdc, shown, width, wrap) : std::vector<TextLine>{{0, shown.size()}};
    const std::size_t selA = std::min(d.selStart, d.selEnd), selB = std::max(d.selStart, d.selEnd);
    const bool showSel = selA != selB && (Focused(w) || (w->style & ES_NOHIDESEL));
    const std::size_t caret = std::min(d.selEnd, shown.size());

    // The line of the caret, and the first line shown: ES_AUTOVSCROLL keeps the caret's
    // line in view.
    std::size_t caretLine = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (caret >= lines[i].start)
            caretLine = i;
    const int visible = std::max(1, (format.bottom - format.top) / height);
    std::size_t first = 0;
    if (multi && (w->style & ES_AUTOVSCROLL) && caretLine >= static_cast<std::size_t>(visible))
        first = caretLine - static_cast<std::size_t>(visible) + 1;

    // A single line sits in the middle of the control; multi-line text starts at the top.
    int y =
        multi ? format.top : format.top + std::max(0, (format.bottom - format.top - height) / 2);
    // Alignment applies to multi-line edits only: NT 4.0's single-line edits are always
    // left-aligned, as its documentation says.
    const DWORD align = multi ? (w->style & (ES_CENTER | ES_RIGHT)) : ES_LEFT;
    for (std::size_t i = first; i < lines.size() && y < format.bottom; ++i, y += height) {
        const TextLine& line = lines[i];
        const std::size_t a = line.start, b = line.start + line.length;
        const int lineWidth = TextWidth(hdc, shown.data() + a, line.length);
        int x = format.left;
        if (align == ES_CENTER)
            x = format.left + (width - lineWidth) / 2;
        else if (align == ES_RIGHT)
            x = format.right - lineWidth;
        else if (!multi && (w->style & ES_AUTOHSCROLL)) {
            // Scrolled so that the caret stays inside the control.
            const int caretX = TextWidth(hdc, shown.data(), caret);
            if (caretX > width)
                x -= caretX - width;
        }
        if (!showSel || selB <= a || selA >= b) {
            DrawRun(hdc, x, y, height, shown, a, b, false);
            continue;
        }
        const std::size_t s0 = std::max(a, selA), s1 = std::min(b, selB);
        x = DrawRun(hdc, x, y, height, shown, a, s0, false);
        x = DrawRun(hdc, x, y, height, shown, s0, s1, true);
        DrawRun(hdc, x, y, height, shown, s1, b, false);
    }
}

} // namespace paint

} // namespace

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT r;
    Window* w = Control(h, msg, wp, lp, r);
    if (!w)
        return r;
    auto& d = Data<EditData>(w);
    const bool multi = (w->style & ES_MULTILINE) != 0;
    const bool readOnly = (w->style & ES_READONLY) != 0;
    switch (msg) {
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        const MSG* m = reinterpret_cast<const MSG*>(lp);
        // Enter belongs to a multi-line edit only with ES_WANTRETURN; without it Enter
        // presses the dialog's default button.
        if (multi && m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN &&
            (w->style & ES_WANTRETURN))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETTEXT: {
        w->text = lp ? reinterpret_cast<LPCSTR>(lp) : "";
        d.selStart = d.selEnd = 0;
        d.modified = false;
        InvalidateRect(h, nullptr, TRUE);
        // A multi-line edit does not notify text set by WM_SETTEXT.
        if (!multi) {
            Notify(w, EN_UPDATE);
            if (Find(h))
                Notify(w, EN_CHANGE);
        }
        return TRUE;
    }
    case EM_GETSEL: {
        const DWORD a = static_cast<DWORD>(std::min(d.selStart, d.selEnd));
        const DWORD b = static_cast<DWORD>(std::max(d.selStart, d.selEnd));
        if (wp)
            *reinterpret_cast<DWORD*>(wp) = a;
        if (lp)
            *reinterpret_cast<DWORD*>(lp) = b;
        return MAKELONG(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
    }
    case EM_SETSEL: {
        const std::size_t len = w->text.size();
        const long start = static_cast<long>(static_cast<int>(wp));
        const long end = static_cast<long>(static_cast<int>(lp));
        if (start == -1) {
            // Only the caret stays, at the end of the old selection.
            d.selStart = d.selEnd;
        } else {
            d.selStart =
                start < 0 ? len : std::min<std::size_t>(static_cast<std::size_t>(start), len);
            d.selEnd = end < 0 ? len : std::min<std::size_t>(static_cast<std::size_t>(end), len);
        }
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case EM_LIMITTEXT:
        d.limit = wp ? static_cast<std::size_t>(wp) : kEditMaxLimit;
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(d.limit);
    case EM_SETREADONLY:
        if (wp)
            w->style |= ES_READONLY;
        else
            w->style &= ~static_cast<DWORD>(ES_READONLY);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case EM_REPLACESEL:
        // Works on a read-only edit too: only the user is kept out.
        EditReplace(w, lp ? reinterpret_cast<LPCSTR>(lp) : "", false);
        return 0;
    case EM_GETMODIFY:
        return d.modified;
    case EM_SETMODIFY:
        d.modified = wp != 0;
        return 0;
    case EM_GETLINECOUNT:
        return multi ? 1 + std::count(w->text.begin(), w->text.end(), '\n') : 1;
    case WM_CHAR: {
        const char c = static_cast<char>(wp);
        if (readOnly) {
            MessageBeep(0xFFFFFFFF);
            return 0;
        }
        if (c == '\b') {
            if (d.selStart == d.selEnd && d.selEnd > 0)
                d.selStart = d.selEnd - 1;
            if (d.selStart != d.selEnd)
                EditReplace(w, "", true);
            return 0;
        }
        if (c == '\r') {
            if (multi)
                EditReplace(w, "\r\n", true);
            return 0;
        }
        if (static_cast<BYTE>(c) < 0x20)
            return 0;
        if ((w->style & ES_NUMBER) && (c < '0' || c > '9')) {
            MessageBeep(0xFFFFFFFF);
            return 0;
        }
        EditReplace(w, std::string(1, c), true);
        return 0;
    }
    case WM_KEYDOWN: {
        const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        std::size_t caret = d.selEnd;
        switch (wp) {
        case VK_LEFT:
            caret = caret ? caret - 1 : 0;
            break;
        case VK_RIGHT:
            caret = std::min(caret + 1, w->text.size());
            break;
        case VK_HOME:
            caret = 0;
            break;
        case VK_END:
            caret = w->text.size();
            break;
        case VK_DELETE:
            if (readOnly)
                return 0;
            if (d.selStart == d.selEnd && d.selEnd < w->text.size())
                d.selEnd = d.selEnd + 1;
            if (d.selStart != d.selEnd)
                EditReplace(w, "", true);
            return 0;
        default:
            return 0;
        }
        d.selEnd = caret;
        if (!shift)
            d.selStart = caret;
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case WM_LBUTTONDOWN:
        SetFocus(h);
        return 0;
    case WM_SETFOCUS:
        InvalidateRect(h, nullptr, FALSE);
        Notify(w, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, FALSE);
        Notify(w, EN_KILLFOCUS);
        return 0;
    case WM_PAINT:
        // Read-only and disabled edits ask for the static colours, as on NT 4.0.
        Paint(w, readOnly || (w->style & WS_DISABLED) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
              [](Window* pw, HDC hdc, HBRUSH brush) {
                  paint::Edit(pw, hdc, brush, Data<EditData>(pw));
              });
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

} // namespace sim::user
