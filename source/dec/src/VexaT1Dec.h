// Tier 1 of the decoder: from the bytes of a code-block to its coefficients.
#pragma once

#include <optional>

#include "coding/VexaBlockState.h"
#include "coding/VexaCodeBlockStyle.h"

/// What one packet added to one codeword segment of a code-block. The bytes follow the record.
struct VexaCodeBlockLayer {
    VexaCodeBlockLayer* next;
    uint32_t numBytes;
    int32_t numPasses;

    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
};

/// A code-block as the packets have told it so far. It is decoded once, when no more will come.
struct VexaCodeBlock {
    VexaCodeBlockLayer* firstLayer;
    VexaCodeBlockLayer* lastLayer;
    int32_t numPasses;  // As the headers announce; there are fewer in the layers if the stream is cut short.
    int16_t numBitPlanes;
    uint8_t Lblock;  // 0 until the block is first included.
    bool isWanted;   // By the window being decoded.
};

/// Undoes the scaling of a region of interest: coefficients from `threshold` up belong to the region.
struct VexaRegionScaling {
    double threshold = 0, regionFactor = 1, backgroundFactor = 1;
};

/// What the code-blocks of a band have in common.
struct VexaBandCoding {
    VexaCodeBlockStyle style;
    VexaOrientation orientation;
    std::optional<VexaRegionScaling> region;
};

/// Where a coefficient is put within the interval that its decoded bit-planes leave open, p planes being unknown.
enum class VexaReconstructionRule {
    /// The library's, which stored files count on: the known magnitude + (2^p - 1) / 2 on the 9/7 path, the known
    /// magnitude on the 5/3 path.
    kLibrary,
    /// T.800 E.1.1.2 with r = 1/2, which other decoders follow: the known magnitude + 2^p / 2 on both paths, but
    /// nothing where the 5/3 path knows every plane. No export selects it: tests measure with it what other decoders
    /// see.
    kMidInterval,
};

template <class T>
struct VexaDecodedGroup : VexaGroupFlags {
    T coefficients[kGroupSize];
};

class VexaT1Dec {
public:
    explicit VexaT1Dec(VexaReconstructionRule rule = VexaReconstructionRule::kLibrary) : rule(rule) {}

    /// Writes every coefficient of the block, whose size is that of `cell`. Floats are quantisation indices: by the
    /// library's rule, a magnitude known down to bit-plane p is raised by (2^p - 1) / 2. Integers have no such offset.
    void DecodeCodeBlock(const VexaCodeBlock& block, const VexaBandCoding& band, const VexaRect& cell,
                         Plane<float> out);
    void DecodeCodeBlock(const VexaCodeBlock& block, const VexaBandCoding& band, const VexaRect& cell,
                         Plane<int32_t> out);

private:
    struct Segment {
        std::span<const uint8_t> bytes;
        int32_t numPasses;
    };

    Segment TakeSegment(VexaCodeBlockLayer*& layer, int32_t mostPasses);
    template <class T>
    void DecodePasses(const VexaCodeBlock& block, const VexaBandCoding& band, const VexaRect& cell, bool isInteger,
                      VexaBlockState<VexaDecodedGroup<T>>& state);

    VexaReconstructionRule rule;
    VexaBlockState<VexaDecodedGroup<int32_t>> integers;
    VexaBlockState<VexaDecodedGroup<float>> floats;
    VexaBlockState<VexaDecodedGroup<double>> doubles;
    GrowingArray<uint8_t> joined;
};
