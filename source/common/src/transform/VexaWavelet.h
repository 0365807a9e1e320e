// The wavelet transforms of T.800 Annex F, in place, on planes laid out as geometry/VexaSubbandLayout.h describes.
// `rect` gives the size of the plane, and by its position which samples are low-pass.
#pragma once

#include "transform/VexaQuantisation.h"

void FwdDWT53(Plane<int32_t> plane, const VexaRect& rect, int levels);
/// Leaves each band divided by its step.
void FwdDWT97(Plane<float> plane, const VexaRect& rect, int levels, const VexaBandValues& steps);

/// For `start`: no resolution is reconstructed yet.
inline constexpr int kFromCoefficients = -1;

/// Rebuilds resolution `levels`, whose rectangle is `rect`, from resolution `start` at the plane's corner and the bands
/// above it.
void InvDWT53(Plane<int32_t> plane, const VexaRect& rect, int levels, int start = kFromCoefficients);
/// Multiplies each band by its step on the way.
void InvDWT97(Plane<float> plane, const VexaRect& rect, int levels, const VexaBandValues& steps,
              int start = kFromCoefficients);

// For code that serves both paths: integers take the 5/3 wavelet and floats the 9/7.

inline void FwdDWT(Plane<int32_t> plane, const VexaRect& rect, int levels, const VexaBandValues&) {
    FwdDWT53(plane, rect, levels);
}

inline void FwdDWT(Plane<float> plane, const VexaRect& rect, int levels, const VexaBandValues& steps) {
    FwdDWT97(plane, rect, levels, steps);
}

inline void InvDWT(Plane<int32_t> plane, const VexaRect& rect, int levels, const VexaBandValues&, int start) {
    InvDWT53(plane, rect, levels, start);
}

inline void InvDWT(Plane<float> plane, const VexaRect& rect, int levels, const VexaBandValues& steps, int start) {
    InvDWT97(plane, rect, levels, steps, start);
}
