// How much a unit error in a coefficient adds to the squared error of the samples. The figures come from a truncated
// model of the synthesis basis rather than from its exact norms; the bytes that the encoder writes depend on them.
#pragma once

#include "geometry/VexaSubbandLayout.h"

/// Weighs the distortion of a band that is `level` decompositions from the samples, for either wavelet.
double BandEnergyGain(int level, VexaOrientation orientation);
/// The gain of the 9/7 wavelet from which step sizes are chosen, divided by `scale` unless that is about 0.
double SubbandGainScaled(int level, VexaOrientation orientation, float scale);
