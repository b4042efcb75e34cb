// The NT 4.0 taskbar, in the rows of the screen below the work area: button face with a
// raised top edge, the Start button at the left and a button for each of the program's
// windows that the taskbar lists, the active one pushed in. The desktop window paints it
// with its background, so it shows in every picture of the screen and in the on-screen
// window alike; it is painted again whenever what it lists changes.
#include "sim/user/taskbar.h"

#include "sim/user/classic.h"
#include "sim/user/state.h"

#include <algorithm>

namespace sim::user {
namespace {

// NT 4.0's taskbar at the classic metrics: buttons 22 pixels high, two pixels below the
// top edge and two above the bottom; the Start button 54 wide, program buttons at most
// 160 wide with 3 pixels between them.
constexpr int kButtonTop = 4;
constexpr int kButtonHeight = 22;
constexpr int kStartLeft = 2;
constexpr int kStartWidth = 54;
constexpr int kButtonGap = 3;
constexpr int kButtonMaxWidth = 160;
constexpr int kIconSize = 16;

// What the taskbar showed when it was painted last, to see when it must be painted again.
struct Shown {
    bool valid = false;
    std::vector<TaskbarButton> buttons;
};

Shown& LastShown() {
    static Shown shown;
    return shown;
}

bool SameButtons(const std::vector<TaskbarButton>& a, const std::vector<TaskbarButton>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const TaskbarButton& x, const TaskbarButton& y) {
                          return x.hwnd == y.hwnd && x.text == y.text && x.active == y.active;
                      });
}

HICON ButtonIcon(const Window* w) {
    if (w->cls->iconSmall)
        return w->cls->iconSmall;
    if (w->cls->icon)
        return w->cls->icon;
    return LoadIconA(nullptr, IDI_APPLICATION);
}

// A label in the given weight of 8-point "MS Sans Serif", cut with an ellipsis.
void Label(HDC hdc, const std::string& text, RECT rc, int weight) {
    const HFONT font = RequestFont({"MS Sans Serif", 8, weight, false});
    const HGDIOBJ old = font ? SelectObject(hdc, font) : nullptr;
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    classic::DrawLabel(hdc, text.c_str(), rc,
                       DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS,
                       classic::TextLook::Normal);
    if (old)
        SelectObject(hdc, old);
}

// The pushed-in button of the active window: the pressed face over a checkered
// COLOR_3DHILIGHT and COLOR_3DFACE ground, as NT 4.0 draws it.
RECT PushedFace(HDC hdc, const RECT& rc) {
    const RECT content =
        classic::DrawButtonFace(hdc, rc, classic::FaceState::Pressed, classic::FaceFrame::None);
    const COLORREF light = GetSysColor(COLOR_3DHILIGHT);
    for (int y = rc.top + 2; y < rc.bottom - 1; ++y)
        for (int x = rc.left + 2 + ((y + rc.left) & 1); x < rc.right - 1; x += 2)
            SetPixel(hdc, x, y, light);
    return content;
}

} // namespace

RECT TaskbarRect() {
    const RECT work = WorkArea();
    const int height = Metric(SM_CYSCREEN);
    if (work.bottom >= height)
        return RECT{};
    return RECT{0, work.bottom, Metric(SM_CXSCREEN), height};
}

std::vector<TaskbarButton> TaskbarButtons() {
    State& s = S();
    // The button of the active window is pushed in; a window it owns (a page, a message
    // box) being active counts for it, as it has no button of its own.
    const Window* activeRoot = s.active;
    while (activeRoot && activeRoot->owner)
        activeRoot = activeRoot->owner;
    std::vector<TaskbarButton> out;
    for (const auto& [hwnd, owned] : s.windows) { // by handle: the order they were made
        const Window* w = owned.get();
        if (w == s.desktop || w->parent != s.desktop || w->owner || !w->IsVisible() ||
            w->destroying || (w->exStyle & WS_EX_TOOLWINDOW))
            continue;
        out.push_back({hwnd, w->text, activeRoot == w});
    }
    return out;
}

void PaintTaskbar(HDC hdc) {
    const RECT bar = TaskbarRect();
    if (IsRectEmpty(&bar))
        return;
    classic::FillSys(hdc, bar, COLOR_3DFACE);
    classic::FillSys(hdc, RECT{bar.left, bar.top, bar.right, bar.top + 1}, COLOR_3DLIGHT);
    classic::FillSys(hdc, RECT{bar.left, bar.top + 1, bar.right, bar.top + 2}, COLOR_3DHILIGHT);

    const int top = bar.top + kButtonTop;
    const RECT start{kStartLeft, top, kStartLeft + kStartWidth, top + kButtonHeight};
    const RECT inStart =
        classic::DrawButtonFace(hdc, start, classic::FaceState::Normal, classic::FaceFrame::None);
    DrawIconEx(hdc, inStart.left + 2, top + (kButtonHeight - kIconSize) / 2,
               LoadIconA(nullptr, IDI_WINLOGO), kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
    Label(hdc, "Start",
          RECT{inStart.left + 4 + kIconSize, inStart.top, inStart.right, inStart.bottom}, FW_BOLD);

    const std::vector<TaskbarButton> buttons = TaskbarButtons();
    LastShown() = {true, buttons};
    if (buttons.empty())
        return;
    const int left = start.right + 2 * kButtonGap;
    const int room = static_cast<int>(bar.right) - kButtonGap - left;
    const int count = static_cast<int>(buttons.size());
    const int width = std::min(kButtonMaxWidth, room / count - kButtonGap);
    if (width < kIconSize + 8)
        return; // no room left for a button that shows anything
    int x = left;
    for (const TaskbarButton& b : buttons) {
        const RECT rc{x, top, x + width, top + kButtonHeight};
        const RECT content = b.active ? PushedFace(hdc, rc)
                                      : classic::DrawButtonFace(hdc, rc, classic::FaceState::Normal,
                                                                classic::FaceFrame::None);
        const int iconTop = top + (kButtonHeight - kIconSize) / 2 + (b.active ? 1 : 0);
        if (const Window* w = Find(b.hwnd))
            DrawIconEx(hdc, content.left + 2, iconTop, ButtonIcon(w), kIconSize, kIconSize, 0,
                       nullptr, DI_NORMAL);
        Label(hdc, b.text,
              RECT{content.left + 5 + kIconSize, content.top, content.right - 2, content.bottom},
              b.active ? FW_BOLD : FW_NORMAL);
        x += width + kButtonGap;
    }
}

void TaskbarChanged() {
    const RECT bar = TaskbarRect();
    if (IsRectEmpty(&bar))
        return;
    Shown& shown = LastShown();
    if (shown.valid && SameButtons(shown.buttons, TaskbarButtons()))
        return;
    shown.valid = false;
    InvalidateRect(S().desktop->hwnd, &bar, TRUE);
}

void ResetTaskbar() {
    LastShown() = {};
}

} // namespace sim::user
