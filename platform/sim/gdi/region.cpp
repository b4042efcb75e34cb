/*
 * Does set arithmetic on pixel areas kept as lists of disjoint rectangles. Cuts go through
 * SubtractInto, which takes the overlap from Intersected and emits what surrounds it. Add,
 * Subtract and both Intersect forms collect results in a fresh vector first, so rects_ is not
 * changed while it is being walked. Neighbouring pieces are not merged.
 */
#include "sim/gdi/region.h"

#include <algorithm>

namespace sim::gdi {

static bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

bool Intersected(const RECT& a, const RECT& b, RECT& out) {
    out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return !Empty(out);
}

// The parts of `a` outside `b`.
static void SubtractInto(const RECT& a, const RECT& b, std::vector<RECT>& out) {
    // Bands above and below take the full width, side pieces just the overlap's height, so pieces
    // cannot overlap. (0,0,10,10) minus (2,2,4,4) gives (0,0,10,2), (0,4,10,10), (0,2,2,4) and
    // (4,2,10,4).
    RECT i;
    if (!Intersected(a, b, i)) {
        out.push_back(a);
        return;
    }
    if (a.top < i.top)
        out.push_back({a.left, a.top, a.right, i.top});
    if (i.bottom < a.bottom)
        out.push_back({a.left, i.bottom, a.right, a.bottom});
    if (a.left < i.left)
        out.push_back({a.left, i.top, i.left, i.bottom});
    if (i.right < a.right)
        out.push_back({i.right, i.top, a.right, i.bottom});
}

RECT Region::Bounds() const {
    if (rects_.empty())
        return RECT{};
    RECT b = rects_[0];
    for (const RECT& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

int Region::Type() const {
    if (rects_.empty())
        return NULLREGION;
    return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool Region::Contains(int x, int y) const {
    for (const RECT& r : rects_)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

void Region::Add(const RECT& r) {
    if (Empty(r))
        return;
    // Stores just what is not yet covered: with (0,0,10,10) present, adding (5,0,15,10) appends
    // (10,0,15,10).
    std::vector<RECT> pieces{r};
    for (const RECT& e : rects_) {
        std::vector<RECT> next;
        for (const RECT& p : pieces)
            SubtractInto(p, e, next);
        pieces.swap(next);
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void Region::Subtract(const RECT& r) {
    if (Empty(r))
        return;
    std::vector<RECT> next;
    for (const RECT& e : rects_)
        SubtractInto(e, r, next);
    rects_.swap(next);
}

void Region::Intersect(const RECT& r) {
    std::vector<RECT> next;
    for (const RECT& e : rects_) {
        RECT i;
        if (Intersected(e, r, i))
            next.push_back(i);
    }
    rects_.swap(next);
}

void Region::Intersect(const Region& other) {
    // Both lists are disjoint, so the pairwise overlaps are too and can be stored without Add.
    std::vector<RECT> next;
    for (const RECT& e : rects_)
        for (const RECT& o : other.rects_) {
            RECT i;
            if (Intersected(e, o, i))
                next.push_back(i);
        }
    rects_.swap(next);
}

void Region::Offset(int dx, int dy) {
    for (RECT& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

} // namespace sim::gdi
