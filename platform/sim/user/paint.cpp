// Where windows may draw: visible regions, the device contexts of windows (GetDC,
// GetWindowDC, ReleaseDC; BeginPaint's in queue.cpp), and sending the pending paint
// messages of the whole screen (sim::screen::PaintPending).
#include "sim/user/paint.h"

#include "sim/user/taskbar.h"

#include "sim/gdi/device.h"
#include "sim/screen.h"
#include "sim/user.h"

#include <map>

namespace sim::user {
namespace {

// A display context the window system handed out. Its clip is kept relative to the
// context's origin, so a context follows its window when the window moves.
struct HeldDC {
    HWND hwnd = nullptr; // nullptr: the whole screen (GetDC(NULL))
    bool client = true;
    bool clipped = false;
    Region clip; // relative to the origin
};

std::map<HDC, HeldDC>& Held() {
    static std::map<HDC, HeldDC> held;
    return held;
}

RECT ClientScreenRect(const Window* w) {
    const POINT o = ClientOrigin(w);
    RECT r = ClientArea(w);
    OffsetRect(&r, o.x, o.y);
    return r;
}

RECT ScreenBounds() {
    return {0, 0, Metric(SM_CXSCREEN), Metric(SM_CYSCREEN)};
}

POINT OriginOf(const Window* w, bool client) {
    if (client)
        return ClientOrigin(w);
    const RECT r = ScreenRect(w);
    return {r.left, r.top};
}

// The screen rectangles a held context draws on now.
std::vector<RECT> AreaOf(const HeldDC& held, POINT& origin) {
    Region area;
    if (!held.hwnd) {
        origin = {0, 0};
        area.Add(ScreenBounds());
    } else if (const Window* w = Find(held.hwnd)) {
        origin = OriginOf(w, held.client);
        area = VisibleRegion(w, held.client);
    } else {
        origin = {0, 0};
    }
    if (held.clipped) {
        Region clip = held.clip;
        clip.Offset(origin.x, origin.y);
        Region both;
        for (const RECT& a : area.rects())
            for (const RECT& c : clip.rects()) {
                RECT i;
                if (IntersectRect(&i, &a, &c))
                    both.Add(i);
            }
        area = both;
    }
    return area.rects();
}

bool Shown(const Window* w) {
    return w->IsVisible() && !(w->style & WS_MINIMIZE);
}

void PaintTree(HWND h) {
    Window* w = Find(h);
    if (!w || !Shown(w))
        return;
    PaintFrameIfDirty(w);
    w = Find(h);
    if (!w)
        return;
    if (!w->update.empty())
        Send(w, WM_PAINT, 0, 0);
    w = Find(h);
    if (!w)
        return;
    // From the bottom of the z-order up, so what is on top is painted last.
    const std::vector<HWND> kids = ChildHandles(w);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        PaintTree(*it);
}

} // namespace

Region VisibleRegion(const Window* w, bool client) {
    Region r;
    for (const Window* a = w; a; a = a->parent)
        if (!Shown(a))
            return r;
    r.Add(client ? ClientScreenRect(w) : ScreenRect(w));
    if (w->style & WS_CLIPCHILDREN)
        for (const Window* c : w->children)
            if (Shown(c))
                r.Subtract(ScreenRect(c));
    const Window* desktop = S().desktop;
    for (const Window* cur = w; cur->parent && !r.empty(); cur = cur->parent) {
        const Window* parent = cur->parent;
        r.Intersect(ClientScreenRect(parent));
        // Top-level windows never draw on each other; children only with WS_CLIPSIBLINGS,
        // as NT documents it (a dialog's group box, above its buttons, does not hide them).
        if (parent != desktop && !(cur->style & WS_CLIPSIBLINGS))
            continue;
        for (const Window* s : parent->children) {
            if (s == cur)
                break;
            if (Shown(s))
                r.Subtract(ScreenRect(s));
        }
    }
    r.Intersect(ScreenBounds());
    return r;
}

HDC AcquireWindowDC(Window* w, bool client, const Region* clip) {
    HeldDC held;
    held.hwnd = w ? w->hwnd : nullptr;
    held.client = client;
    POINT origin{0, 0};
    if (w)
        origin = OriginOf(w, client);
    if (clip) {
        held.clipped = true;
        held.clip = *clip;
        held.clip.Offset(-origin.x, -origin.y);
    }
    std::vector<RECT> area = AreaOf(held, origin);
    const HDC hdc = gdi::CreateDisplayDC(w ? w->hwnd : S().desktop->hwnd, origin, std::move(area));
    if (hdc)
        Held()[hdc] = std::move(held);
    return hdc;
}

void ReleaseWindowDC(HDC hdc) {
    auto it = Held().find(hdc);
    if (it == Held().end())
        return;
    Held().erase(it);
    gdi::DeleteDisplayDC(hdc);
}

void WindowsChanged() {
    for (auto& [hdc, held] : Held()) {
        POINT origin{};
        std::vector<RECT> area = AreaOf(held, origin);
        gdi::SetDisplayDCArea(hdc, origin, std::move(area));
    }
}

void ForgetWindowDCs(HWND hwnd) {
    std::vector<HDC> gone;
    for (auto& [hdc, held] : Held())
        if (held.hwnd == hwnd)
            gone.push_back(hdc);
    for (HDC hdc : gone)
        ReleaseWindowDC(hdc);
}

void ResetPainting() {
    Held().clear();
    ResetNonClient();
}

void PaintFrameIfDirty(Window* w) {
    if (!w->frameDirty)
        return;
    w->frameDirty = false;
    if (Shown(w))
        Send(w, WM_NCPAINT, 1, 0);
}

bool IsHeldWindowDC(HDC hdc) {
    return Held().count(hdc) != 0;
}

} // namespace sim::user

namespace sim::screen {

// The desktop first, then every window from the bottom of the z-order up, each before
// its children, as UpdateWindow would paint each of them.
void PaintPending() {
    sim::user::TaskbarChanged();
    sim::user::PaintTree(sim::user::S().desktop->hwnd);
}

} // namespace sim::screen

using namespace sim::user;

extern "C" {

// NULL is the whole screen, not clipped by any window, as on NT.
HDC WINAPI GetDC(HWND hWnd) {
    if (!hWnd)
        return AcquireWindowDC(nullptr, true);
    Window* w = Check(hWnd);
    if (!w)
        return nullptr;
    return AcquireWindowDC(w, true);
}

HDC WINAPI GetWindowDC(HWND hWnd) {
    if (!hWnd)
        return AcquireWindowDC(nullptr, false);
    Window* w = Check(hWnd);
    if (!w)
        return nullptr;
    return AcquireWindowDC(w, false);
}

// 1 when the context was one of GetDC or GetWindowDC and is now released, else 0. As on
// NT the context is found by itself: the window handle is not checked against it. The
// contexts of BeginPaint are EndPaint's to release.
int WINAPI ReleaseDC(HWND, HDC hDC) {
    if (!hDC || !IsHeldWindowDC(hDC) || PaintContextWindow(hDC))
        return 0;
    ReleaseWindowDC(hDC);
    return 1;
}

} // extern "C"
