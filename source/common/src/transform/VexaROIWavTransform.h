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

/// The rows of the bands from which one level makes `rect`, a part of resolution `r`.
template <class T, class Gather>
class VexaWindowRows final : public VexaBandRows<T> {
public:
    /// `lower` is the part `lowerRect` of the resolution below, from resolution 2 on.
    VexaWindowRows(const VexaRect& rect, int r, Gather gather, const T* lower, const VexaRect& lowerRect)
        : rect(rect), r(r), gather(gather), lower(lower), lowerRect(lowerRect), rows(Width(rect), NumBands(1)) {}

    /// From the numbering of the one level to that of the tile-component.
    int BandOf(int b) const { return b == 0 ? 0 : FirstBandOf(r) + b - 1; }

    const T* NextRow(int b) override {
        const VexaRect part = GetBandDesc(rect, std::min(r, 1), b).rect;
        const int32_t y = part.y0 + rowsTaken[b]++;
        if (b == 0 && r > 1)
            return Plane<const T>{lower, Width(lowerRect)}.At(part.x0 - lowerRect.x0, y - lowerRect.y0).data;
        gather(BandOf(b), VexaRect{part.x0, y, part.x1, y + 1}, rows.Row(b));
        return rows.Row(b);
    }

private:
    const VexaRect rect;
    const int r;
    const Gather gather;
    const T* const lower;
    const VexaRect lowerRect;
    const VexaLineBuffer<T> rows;
    std::array<int32_t, NumBands(1)> rowsTaken{};
};

/// Rebuilds `window` into `out`. Each level runs the ordinary inverse on the windows of its bands; the border keeps
/// their artificial edges from reaching the samples that count. `gather(band, part, row)` supplies the coefficients of
/// a part of one row of a band, and is asked for the rows from the top down.
template <class T, class Gather>
void InvDWTRegion(const VexaRect& window, const VexaRect& bounds, int levels, const VexaBandValues& steps,
                  Gather gather, Plane<T> out) {
    VexaRect lowerRect{};
    OwnedArray<T> lower;
    for (int r = std::min(levels, 1); r <= levels; ++r) {
        const VexaRect rect = Clip(Widen(MapRectToLowerRes(window, levels - r), (r > 0 ? 2 : 1) * kWindowBorder),
                                   MapRectToLowerRes(bounds, levels - r));
        const bool isLast = r == levels;
        OwnedArray<T> samples(isLast ? 0 : Area(rect), kUninitialised);
        const VexaRect target = isLast ? window : rect;
        if (!IsEmpty(rect)) {
            VexaWindowRows<T, Gather> bands(rect, r, gather, lower.data(), lowerRect);
            VexaBandValues levelSteps{};
            for (int b = 0; b < NumBands(std::min(r, 1)); ++b) levelSteps[b] = steps[bands.BandOf(b)];
            VexaSynthesis<T>(bands, rect, std::min(r, 1), levelSteps, r > 1 ? 0 : kFromCoefficients)
                .CopyTo(target, isLast ? out : Plane<T>{samples.data(), Width(rect)});
        }
        lower = std::move(samples);
        lowerRect = rect;
    }
}
