/*
 * Computes how strongly an error in a band shows in the rebuilt samples, as the energy of filters
 * applied across and down. ModelGain multiplies the PassNorm of both directions. BandEnergyGain
 * reads a table for the levels that it covers and falls back on the model, while SubbandGainScaled
 * uses the model at every level.
 */
#include "transform/VexaSubbandGain.h"

#include <array>

namespace {

/// One side of a symmetric filter.
using HalfFilter = std::array<double, 5>;

// The centre tap comes first and the others count for both sides.
struct GainTaps {
    HalfFilter low, high;
};

constexpr GainTaps VexaGainTaps97{{1.115087052457, 0.591271763114, -0.057543526228, -0.091271763114, 0},
                                  {0.602949018236, -0.266864118443, -0.078223266529, 0.016864118443, 0.026748757741}};

/// By level, and by the number of high-pass filters.
constexpr float VexaBandGainTable[][3] = {
    {1, 1, 1},
    {3.86479211f, 1.02269995f, 0.270626992f},
    {16.9942627f, 3.87414193f, 0.883179009f},
    {70.683754f, 16.9611397f, 4.06996298f},
    {279.174042f, 68.9515762f, 17.0299511f},
    {1084.39673f, 270.174194f, 67.3130951f},
    {3369.3938f, 839.976807f, 209.402969f},
    {6722.72607f, 1675.48462f, 417.575928f},
    {11345.085f, 2828.00049f, 704.938477f},
    {15151.4258f, 3777.25024f, 941.668457f},
    {20401.4492f, 5087.5459f, 1268.69043f},
};

using Basis = std::array<double, 5 * kMaxLevels + 14>;

// Spreads the values to even indices. The copy is needed because writing basis[2] would destroy a
// value that is read later.
void UpsampleBasis(Basis& basis, int length) {
    const Basis before = basis;
    for (int i = 0; i < length; i += 2) {
        basis[i] = before[i / 2];
        if (i < length - 2) basis[i + 1] = 0;
    }
}

// Every value but the centre occurs twice in the full filter: {2, 1} gives 4 + 2 = 6.
template <class Values>
double Energy(const Values& half) {
    double sum = half[0] * half[0];
    for (size_t i = 1; i < half.size(); ++i) sum += (half[i] + half[i]) * half[i];
    return sum;
}

double PassNorm(int level, bool highPass) {
    const GainTaps& taps = VexaGainTaps97;
    if (level == 0) return 1;
    if (level == 1) return Energy(highPass ? taps.high : taps.low);
    Basis basis{}, filtered{};
    std::ranges::copy(taps.low, basis.begin());
    UpsampleBasis(basis, 9);
    // The high-pass taps come in only at the last pass. `basis` must have room for i + j, which
    // reaches 5 * level + 7.
    for (int k = 1, length = 14; k < level; ++k, length += 5) {
        const HalfFilter& filter = k == level - 1 && highPass ? taps.high : taps.low;
        for (int i = 0; i < length; ++i) {
            filtered[i] = filter[0] * basis[i];
            for (int j = 1; j < 5; ++j) filtered[i] += (basis[std::abs(i - j)] + basis[i + j]) * filter[j];
        }
        basis = filtered;
        UpsampleBasis(basis, length);
    }
    // `basis` has been upsampled again by now, so the result is taken from `filtered`.
    return Energy(filtered);
}

double ModelGain(int level, VexaOrientation orientation) {
    return PassNorm(level, orientation & kHL) * PassNorm(level, orientation & kLH);
}

}  // namespace

double BandEnergyGain(int level, VexaOrientation orientation) {
    // (orientation + 1) / 2 maps LL to column 0, HL and LH to 1, and HH to 2.
    if (level < std::ssize(VexaBandGainTable)) return VexaBandGainTable[level][(orientation + 1) / 2];
    return ModelGain(level, orientation);
}

double SubbandGainScaled(int level, VexaOrientation orientation, float scale) {
    // A scale near 0 counts as 1, which avoids a division by 0.
    return ModelGain(level, orientation) / (std::abs(scale) >= 0.001f ? scale : 1.0f);
}
