// Regions of the screen as the drawing module and the window system keep them: clip
// regions of device contexts, visible parts and update regions of windows.
#pragma once

#include "win32/win32.h"

#include <vector>

namespace sim::gdi {

// A set of pixels as non-overlapping rectangles (right and bottom exclusive).
class Region {
public:
    Region() = default;
    explicit Region(const RECT& r) { Add(r); }

    const std::vector<RECT>& rects() const { return rects_; }
    bool empty() const { return rects_.empty(); }
    RECT Bounds() const;
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int Type() const;
    bool Contains(int x, int y) const;

    void Add(const RECT& r);
    void Subtract(const RECT& r);
    void Intersect(const RECT& r);
    void Intersect(const Region& other);
    void Offset(int dx, int dy);
    void Clear() { rects_.clear(); }

private:
    std::vector<RECT> rects_;
};

// The common part of two rectangles; false (and an empty out) when they do not meet.
bool Intersected(const RECT& a, const RECT& b, RECT& out);

} // namespace sim::gdi
