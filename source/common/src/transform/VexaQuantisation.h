// Scalar quantisation (T.800 Annex E), and the encoder's choice of step sizes.
#pragma once

#include <array>

#include "geometry/VexaSubbandLayout.h"

/// A value for each band.
using VexaBandValues = std::array<float, kMaxBands>;

/// A QCD or QCC segment, with derived values spelled out.
struct VexaQuantStyle {
    bool isQuantized;
    uint8_t guardBits;
    std::array<int8_t, kMaxBands> exponents;
    std::array<uint16_t, kMaxBands> mantissas;

    bool operator==(const VexaQuantStyle&) const = default;

    /// T.800 E-2.
    int GetBandBitPlanes(int band) const { return guardBits + exponents[band] - 1; }
    int GetMaxBitPlanes(int levels) const;
};

/// What the choice of step sizes depends on.
struct VexaStepModel {
    VexaRect rect;  // Of the tile-component.
    int levels;
    int depth;
    float gainScale;
    float weight;            // Of the component.
    bool isNominal = false;  // `rect` stands for every tile, so a band that is empty in it needs a step too.
};

VexaBandValues UnitSteps();
/// T.800 E-3.
VexaBandValues ComputeStepsFromExpMant(const VexaQuantStyle& style, int depth, int levels);
/// The nearest steps that are no larger and can be signalled, with the usual guard bits.
VexaQuantStyle ComputeExpMantFromSteps(const VexaBandValues& steps, int depth, int levels, bool isQuantized);

/// From a quality of 100 on the steps are 1, but up to 8 bits, where 99 would be the better, no coarser than at 99.
VexaBandValues ComputeStepsFromQuality(const VexaStepModel& model, uint32_t quality);
/// No step is below 1.
VexaBandValues ComputeStepsFromNoiseDb(const VexaStepModel& model, float noiseDb);

/// The logarithm of the mean of the positive quantisation indices in the first `numBands` bands.
float GetMeanQuantIndexLog(Plane<const float> plane, const VexaRect& rect, int levels, int numBands);
void DivideByBandWeights(Plane<float> plane, const VexaRect& rect, int levels, const VexaBandValues& weights);
