// The sequence of coding passes, and how it is cut into codeword segments (T.800 D.3, D.4, D.6).
#pragma once

#include <cstdint>
#include <limits>

enum VexaPassType { kSigPropPass, kRefinePass, kCleanupPass };

/// Pass 0 is the cleanup of the most significant bit-plane; every lower plane has all three.
constexpr VexaPassType PassTypeOf(int32_t pass) {
    return static_cast<VexaPassType>((pass + 2) % 3);
}

/// The bit-planes that the first `numPasses` passes have finished.
constexpr int32_t PlanesCompletedBy(int32_t numPasses) {
    return (numPasses + 2) / 3;
}

constexpr int32_t NumPassesOf(int32_t numBitPlanes) {
    return numBitPlanes > 0 ? 3 * numBitPlanes - 2 : 0;
}

/// T.800 B.10.7.1: the bits of a length in a packet header, before any is added.
inline constexpr uint8_t kFirstLblock = 3;

/// T.800 Table A.19.
struct VexaCodeBlockStyle {
    bool bypass, resetContexts, termAll, verticallyCausal, predictableTerm, segmentationSymbols;

    static constexpr int32_t kFirstRawPass = 10;

    constexpr bool IsRaw(int32_t pass) const {
        return bypass && pass >= kFirstRawPass && PassTypeOf(pass) != kCleanupPass;
    }

    /// The first pass after the codeword segment that holds `pass`.
    constexpr int32_t SegmentEnd(int32_t pass) const {
        if (termAll) return pass + 1;
        if (!bypass) return std::numeric_limits<int32_t>::max();
        if (pass < kFirstRawPass) return kFirstRawPass;
        return pass + (PassTypeOf(pass) == kSigPropPass ? 2 : 1);
    }
};
