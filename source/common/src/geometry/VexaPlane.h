#pragma once

#include "geometry/VexaRects.h"

/// A view of rows of samples.
template <class T>
struct Plane {
    T* data;
    ptrdiff_t stride;

    T* Row(ptrdiff_t y) const { return data + y * stride; }
    Plane At(ptrdiff_t x, ptrdiff_t y) const { return {Row(y) + x, stride}; }
    operator Plane<const T>() const { return {data, stride}; }
};

/// Copies what two rectangles of one grid have in common. Each plane begins at its rectangle's corner.
template <class T>
void CopyRectOverlap(const VexaRect& from, Plane<T> source, const VexaRect& to, Plane<T> destination) {
    const VexaRect common = Clip(from, to);
    if (IsEmpty(common)) return;
    for (int32_t y = common.y0; y < common.y1; ++y) {
        MemCopy(destination.Row(y - to.y0) + (common.x0 - to.x0), source.Row(y - from.y0) + (common.x0 - from.x0),
                Width(common) * sizeof(T));
    }
}
