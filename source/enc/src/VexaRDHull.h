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
    // Of the passes of a shifted region, and of all others.
    float minRegionSlope = std::numeric_limits<float>::max();
    float maxBackgroundSlope = 0;

    /// What is added to the slopes of a shifted region, so that all of them exceed those of the background. It is no
    /// more than that needs, so that the region's own slopes keep their order.
    float RegionBoost() const;
};

/// The lower convex hull of a code-block's truncation points (T.800 J.14.3). A block without passes has no points.
struct VexaRDHull {
    VexaBufID_I points;
    uint8_t numPoints;
    bool weighted;      // Its slopes count more, as it belongs to a region of interest.
    uint8_t regionEnd;  // The point after the passes of a shifted region, which come before the rest; 0 without.

    /// The point beyond which a byte gains no more than `slope`. The slopes of a weighted hull count `weight` times,
    /// and those of a shifted region `regionBoost` more.
    VexaHullPoint HullPointAtSlope(VexaPageCache& cache, float slope, float weight, float regionBoost) const;
};

/// `regionPasses` code the planes of a shifted region, which the hull keeps apart from the others. Raises
/// kVexaOutOfMemory if the cache is full.
VexaRDHull BuildRDHull(const VexaCodedBlock& block, int regionPasses, bool weighted, VexaSlopeRange& slopes,
                       VexaPageCache& cache);
