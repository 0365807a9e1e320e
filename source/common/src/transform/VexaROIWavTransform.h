// The inverse wavelet on a window of a tile-component.
#pragma once

#include "VexaOwners.h"
#include "transform/VexaInverseWavelet.h"

/// The coefficients of a band that the synthesis of a window needs beyond the window itself.
inline constexpr int32_t kWindowBorder = 4;

/// The part of a band that `window` needs. Both `window` and `bounds`, the tile-component, are at resolution `levels`.
constexpr VexaRect MapRectToBand(const VexaRect& window, const VexaRect& bounds, int levels, int band) {
    return Clip(Widen(GetBandDesc(window, levels, band).rect, kWindowBorder), GetBandDesc(bounds, levels, band).rect);
}

/// Rebuilds `window` into `out`. Each level joins the windows of its bands into a small plane and runs the ordinary
/// inverse on that; the border keeps the plane's artificial edges from reaching the samples that count.
/// `gather(band, part, plane)` supplies the coefficients of a part of a band.
template <class T, class Gather>
void InvDWTRegion(const VexaRect& window, const VexaRect& bounds, int levels, const VexaBandValues& steps,
                  Gather gather, Plane<T> out) {
    VexaRect rect{};
    OwnedArray<T> samples;
    for (int r = std::min(levels, 1); r <= levels; ++r) {
        const VexaRect joinedRect = Clip(Widen(MapRectToLowerRes(window, levels - r), (r > 0 ? 2 : 1) * kWindowBorder),
                                         MapRectToLowerRes(bounds, levels - r));
        const OwnedArray<T> joined(Area(joinedRect), kUninitialised);
        const Plane<T> plane{joined.data(), Width(joinedRect)};
        const int depth = std::min(r, 1);
        VexaBandValues levelSteps{};
        for (int b = 0; b < NumBands(depth); ++b) {
            const int band = b == 0 ? 0 : FirstBandOf(r) + b - 1;
            const VexaBandDesc part = GetBandDesc(joinedRect, depth, b);
            levelSteps[b] = steps[band];
            if (b == 0 && r > 1) {
                CopyRectOverlap<T>(rect, {samples.data(), Width(rect)}, part.rect, plane);
            } else if (!IsEmpty(part.rect)) {
                gather(band, part.rect, part.In(plane, part.rect));
            }
        }
        rect = joinedRect;
        samples = OwnedArray<T>(Area(rect), kUninitialised);
        InvDWT<T>(plane, rect, depth, levelSteps, r > 1 ? 0 : kFromCoefficients, {samples.data(), Width(rect)});
    }
    CopyRectOverlap<T>(rect, {samples.data(), Width(rect)}, window, out);
}
