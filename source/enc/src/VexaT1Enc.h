// Tier 1 of the encoder: from the coefficients of a code-block to its coding passes, and what each of them is worth.
#pragma once

#include "coding/VexaBlockState.h"
#include "coding/VexaCodeBlockStyle.h"

inline constexpr int kMaxCodedBitPlanes = 31;
inline constexpr int kMaxPasses = NumPassesOf(kMaxCodedBitPlanes);

/// What the code-blocks of a band have in common. Coefficients are in units of the band's step.
struct VexaBandEncoding {
    VexaCodeBlockStyle style;  // Neither bypass nor vertically causal.
    VexaOrientation orientation;
    float step;
    float gain;
    int maxBitPlanes;  // Of the tile-component; only a block of a shifted region has more.
    float delta;       // The share of what a coefficient's unknown bits may be that the decoder adds to it.
};

/// A coded block. Entry k of the two arrays is the state after k passes.
struct VexaCodedBlock {
    int numBitPlanes;
    std::span<const uint8_t> bytes;
    std::array<uint32_t, kMaxPasses + 1> passEnds;
    std::array<double, kMaxPasses + 1> distortion;  // The squared error that is left in the samples.

    int NumPasses() const { return NumPassesOf(numBitPlanes); }
};

struct VexaSourceGroup : VexaGroupFlags {
    uint32_t values[kGroupSize];  // The magnitude, with the sign in bit 31.
    float residuals[kGroupSize];  // What the bits coded so far leave of the magnitude.
};

class VexaT1Enc {
public:
    /// The result is valid until the next call.
    template <class T>
    const VexaCodedBlock& EncodeCodeBlock(Plane<const T> coefficients, const VexaRect& cell,
                                          const VexaBandEncoding& band);

private:
    template <class T>
    void QuantizeCodeBlock(Plane<const T> coefficients);
    void EncodePasses(const VexaBandEncoding& band);
    void SettlePassEnds(const uint8_t* start);

    VexaBlockState<VexaSourceGroup> state;
    OwnedArray<uint8_t> room;
    VexaCodedBlock block{};
};
