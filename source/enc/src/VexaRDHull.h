#pragma once

#include <bit>

#include "VexaT1Enc.h"
#include "core/VexaPageCache.h"

/// A truncation point: the error that is left, and the bytes up to it. It is packed, as it goes to the page cache.
struct VexaHullPoint {
    std::array<uint16_t, 2> distortionBits;
    uint16_t R;

    float D() const { return std::bit_cast<float>(distortionBits); }
};

/// The least and the greatest gain per byte over all the hulls of an image.
struct VexaSlopeRange {
    float minSlope = 1e12f;
    float maxSlope = 0;
};

/// The lower convex hull of a code-block's truncation points (T.800 J.14.3). A block without passes has no points.
struct VexaRDHull {
    VexaBufID_I points;
    uint8_t numPoints;
    bool weighted;  // Its slopes count more, as it belongs to a region of interest.

    /// The point beyond which a byte gains no more than `slope`.
    VexaHullPoint HullPointAtSlope(VexaPageCache& cache, float slope, float weight) const;
};

/// Raises kVexaOutOfMemory if the cache is full.
VexaRDHull BuildRDHull(const VexaCodedBlock& block, bool weighted, VexaSlopeRange& slopes, VexaPageCache& cache);
