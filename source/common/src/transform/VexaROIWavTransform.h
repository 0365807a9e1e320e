// The inverse wavelet on a window of a tile-component.
#pragma once

#include "VexaOwners.h"
#include "transform/VexaWavelet.h"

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
    VexaRect rect = MapRectToBand(window, bounds, levels, 0);
    OwnedArray<T> samples(Area(rect), kUninitialised);
    gather(0, rect, Plane<T>{samples.data(), Width(rect)});
    InvDWT(Plane<T>{samples.data(), Width(rect)}, rect, 0, steps, kFromCoefficients);

    for (int r = 1; r <= levels; ++r) {
        const VexaRect joinedRect = Clip(Widen(MapRectToLowerRes(window, levels - r), 2 * kWindowBorder),
                                         MapRectToLowerRes(bounds, levels - r));
        OwnedArray<T> joined(Area(joinedRect), kUninitialised);
        const Plane<T> plane{joined.data(), Width(joinedRect)};
        CopyRectOverlap<T>(rect, {samples.data(), Width(rect)}, BandRectOf(joinedRect, kLL), plane);
        VexaBandValues levelSteps{};
        for (int orientation = kHL; orientation <= kHH; ++orientation) {
            const int band = FirstBandOf(r) + orientation - kHL;
            const VexaBandDesc part = GetBandDesc(joinedRect, 1, orientation);
            if (!IsEmpty(part.rect)) gather(band, part.rect, part.In(plane, part.rect));
            levelSteps[orientation] = steps[band];
        }
        samples = std::move(joined);
        rect = joinedRect;
        InvDWT(plane, rect, 1, levelSteps, 0);
    }
    CopyRectOverlap<T>(rect, {samples.data(), Width(rect)}, window, out);
}
