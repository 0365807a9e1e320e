// How subbands are numbered, and where they lie in a transformed plane.
//
// Band 0 is the final LL. Resolution r > 0 adds the bands 3r - 2 (HL), 3r - 1 (LH) and 3r (HH). Each level of the
// transform leaves its LL at the plane's corner, with HL to its right, LH below it and HH diagonally across.
#pragma once

#include "geometry/VexaPlane.h"

inline constexpr int kMaxLevels = 32;
inline constexpr int kMaxBands = 3 * kMaxLevels + 1;

/// Bit 0: high-pass across. Bit 1: high-pass down.
enum VexaOrientation { kLL = 0, kHL = 1, kLH = 2, kHH = 3 };

constexpr int NumBands(int levels) {
    return 3 * levels + 1;
}

constexpr int FirstBandOf(int resolution) {
    return resolution == 0 ? 0 : 3 * resolution - 2;
}

constexpr int ResolutionOf(int band) {
    return (band + 2) / 3;
}

constexpr VexaOrientation OrientationOf(int band) {
    return band == 0 ? kLL : static_cast<VexaOrientation>((band - 1) % 3 + 1);
}

/// The decompositions between a band and the samples.
constexpr int DecompositionLevelOf(int band, int levels) {
    return band == 0 ? levels : levels + 1 - ResolutionOf(band);
}

/// T.800 E-4: the nominal range of a band, in bits.
constexpr int DynamicRangeOf(int band, int depth) {
    return depth + (OrientationOf(band) + 1) / 2;
}

/// T.800 B-15 for one level: the part of a rectangle that goes to one of its four bands.
constexpr VexaRect BandRectOf(const VexaRect& r, VexaOrientation orientation) {
    return MapRectToLowerRes(Translate(r, -(orientation & kHL), -(orientation >> 1)), 1);
}

struct VexaBandDesc {
    VexaRect rect;     // In the band's own coordinates.
    VexaPoint origin;  // Of its first coefficient in the transformed plane.

    /// The band's coefficients from the corner of `part` on.
    template <class T>
    Plane<T> In(Plane<T> plane, const VexaRect& part) const {
        return plane.At(origin.x + part.x0 - rect.x0, origin.y + part.y0 - rect.y0);
    }

    template <class T>
    T& At(Plane<T> plane, int32_t x, int32_t y) const {
        return *In(plane, {x, y, x, y}).data;
    }
};

/// A band of the transform of `rect` over `levels` levels.
constexpr VexaBandDesc GetBandDesc(const VexaRect& rect, int levels, int band) {
    const VexaRect resolution = MapRectToLowerRes(rect, levels - ResolutionOf(band));
    if (band == 0) return {resolution, {0, 0}};
    const VexaOrientation orientation = OrientationOf(band);
    const VexaRect low = BandRectOf(resolution, kLL);
    return {BandRectOf(resolution, orientation),
            {orientation & kHL ? Width(low) : 0, orientation & kLH ? Height(low) : 0}};
}
