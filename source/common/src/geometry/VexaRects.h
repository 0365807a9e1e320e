// Arithmetic on half-open rectangles.
#pragma once

#include "VexaMath.h"
#include "core/VexaMemFuncDefs.h"
#include "vexa/Geometry.h"

constexpr int32_t Width(const VexaRect& r) {
    return WrapSub(r.x1, r.x0);
}

constexpr int32_t Height(const VexaRect& r) {
    return WrapSub(r.y1, r.y0);
}

constexpr bool IsEmpty(const VexaRect& r) {
    return r.x1 <= r.x0 || r.y1 <= r.y0;
}

constexpr size_t Area(const VexaRect& r) {
    return IsEmpty(r) ? 0 : static_cast<size_t>(Width(r)) * static_cast<size_t>(Height(r));
}

constexpr bool operator==(const VexaRect& a, const VexaRect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

constexpr bool PointInRect(const VexaRect& r, int32_t x, int32_t y) {
    return r.x0 <= x && x < r.x1 && r.y0 <= y && y < r.y1;
}

constexpr bool Contains(const VexaRect& outer, const VexaRect& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

/// The part of `r` within `bounds`. It is never inside out, and lies within `bounds` even if it is empty.
constexpr VexaRect Clip(const VexaRect& r, const VexaRect& bounds) {
    const int32_t x0 = Limit(r.x0, bounds.x0, bounds.x1);
    const int32_t y0 = Limit(r.y0, bounds.y0, bounds.y1);
    return {x0, y0, Limit(r.x1, x0, bounds.x1), Limit(r.y1, y0, bounds.y1)};
}

constexpr VexaRect Translate(const VexaRect& r, int32_t dx, int32_t dy) {
    return {r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy};
}

constexpr VexaRect Widen(const VexaRect& r, int32_t border) {
    return {r.x0 - border, r.y0 - border, r.x1 + border, r.y1 + border};
}

constexpr VexaRect Transpose(const VexaRect& r) {
    return {r.y0, r.x0, r.y1, r.x1};
}

/// T.800 B-12: onto a grid that is coarser by the two factors.
constexpr VexaRect Subsample(const VexaRect& r, int64_t dx, int64_t dy) {
    return {static_cast<int32_t>(CeilDiv(r.x0, dx)), static_cast<int32_t>(CeilDiv(r.y0, dy)),
            static_cast<int32_t>(CeilDiv(r.x1, dx)), static_cast<int32_t>(CeilDiv(r.y1, dy))};
}

/// T.800 B-14: without its `levels` finest resolutions.
constexpr VexaRect MapRectToLowerRes(const VexaRect& r, int levels) {
    return {CeilShift(r.x0, levels), CeilShift(r.y0, levels), CeilShift(r.x1, levels), CeilShift(r.y1, levels)};
}

constexpr bool IsQuarterTurn(int32_t angle) {
    return angle == 90 || angle == 270;
}

/// A rectangle cut into cells of 2^xExp by 2^yExp that are aligned to the origin: precincts or code-blocks (T.800 B.6,
/// B.7). Columns and rows count from the first cell that the rectangle meets.
struct VexaBlockGrid {
    VexaRect rect;
    int xExp, yExp;

    /// The columns and rows of the cells that meet `part`; none if that is empty or lies outside.
    constexpr VexaRect GetCellRangeOfRect(const VexaRect& part) const {
        const VexaRect r = Clip(part, rect);
        if (IsEmpty(r)) return {};
        return Translate({r.x0 >> xExp, r.y0 >> yExp, CeilShift(r.x1, xExp), CeilShift(r.y1, yExp)}, -(rect.x0 >> xExp),
                         -(rect.y0 >> yExp));
    }

    constexpr VexaRect Cells() const { return GetCellRangeOfRect(rect); }

    constexpr VexaRect GetCell(int32_t column, int32_t row) const {
        const int32_t x = ((rect.x0 >> xExp) + column) << xExp;
        const int32_t y = ((rect.y0 >> yExp) + row) << yExp;
        return Clip({x, y, x + (1 << xExp), y + (1 << yExp)}, rect);
    }
};

/// Calls `visit(x, y)` in raster order.
template <class Visit>
void ForEachPoint(const VexaRect& r, Visit visit) {
    for (int32_t y = r.y0; y < r.y1; ++y) {
        for (int32_t x = r.x0; x < r.x1; ++x) visit(x, y);
    }
}
