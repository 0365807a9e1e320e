// The forward wavelets of T.800 F.4, in place. They leave the bands where geometry/VexaSubbandLayout.h says. `rect`
// gives the size of the plane, and by its position which samples are low-pass.
#pragma once

#include "transform/VexaQuantisation.h"

void FwdDWT53(Plane<int32_t> plane, const VexaRect& rect, int levels);
/// Leaves each band divided by its step.
void FwdDWT97(Plane<float> plane, const VexaRect& rect, int levels, const VexaBandValues& steps);

// For code that serves both paths: integers take the 5/3 wavelet and floats the 9/7.

inline void FwdDWT(Plane<int32_t> plane, const VexaRect& rect, int levels, const VexaBandValues&) {
    FwdDWT53(plane, rect, levels);
}

inline void FwdDWT(Plane<float> plane, const VexaRect& rect, int levels, const VexaBandValues& steps) {
    FwdDWT97(plane, rect, levels, steps);
}
