/*
 * Reduces a block's record of error and length per pass to the cuts worth making, and later picks
 * one of them for a given slope. `BuildRDHull` stores the points in the page cache and widens the
 * slope range that all blocks share. `RegionBoost` rests on the extremes of that range, so it is
 * final only once every hull is built; `HullPointAtSlope` then takes it as an argument.
 */
#include "VexaRDHull.h"

namespace {

VexaHullPoint MakePoint(double distortion, uint32_t rate) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    // Limited first, as a double beyond the range of float has no defined conversion.
    const auto D = static_cast<float>(Limit(distortion, -kLargest, kLargest));
    return {std::bit_cast<std::array<uint16_t, 2>>(D), static_cast<uint16_t>(rate)};
}

// Negative where the error falls. The two rates must differ.
float Slope(const VexaHullPoint& from, const VexaHullPoint& to) {
    return (to.D() - from.D()) / static_cast<float>(to.R - from.R);
}

}  // namespace

VexaRDHull BuildRDHull(const VexaCodedBlock& block, int regionPasses, bool weighted, VexaSlopeRange& slopes,
                       VexaPageCache& cache) {
    // Passes of no length cost nothing, so the point before them takes their gain.
    std::array<VexaHullPoint, kMaxPasses + 1> points;
    size_t numCandidates = 0, regionCandidate = SIZE_MAX;
    for (int k = 0; k <= block.NumPasses(); ++k) {
        // With pass ends 0, 10, 10 and 25, the points lie at 0, 10 and 25, and the one at 10 has
        // the error after the second pass.
        if (k == block.NumPasses() || block.passEnds[k + 1] != block.passEnds[k]) {
            if (regionPasses != 0 && k >= regionPasses) regionCandidate = std::min(regionCandidate, numCandidates);
            points[numCandidates++] = MakePoint(block.distortion[k], block.passEnds[k]);
        }
    }

    // The region's end stays a point, so that its passes can be taken without any of the others.
    size_t count = 1, floor = 0, regionEnd = 0;
    for (size_t i = 1; i < numCandidates; ++i) {
        // A point goes if the way on from it is steeper than the way to it. From errors 100, 90
        // and 60 at 0, 10 and 20 bytes, the middle one is dropped, which leaves one slope of -2.
        // Nothing up to `floor` is ever dropped.
        while (count > floor + 1 && Slope(points[count - 1], points[i]) < Slope(points[count - 2], points[count - 1]))
            --count;
        points[count++] = points[i];
        if (i == regionCandidate) floor = regionEnd = count - 1;
    }

    const std::optional<VexaBufID_I> buffer = cache.AllocBuf(kHullPointEntry, count * sizeof(VexaHullPoint));
    Require(buffer.has_value(), kVexaOutOfMemory);
    MemCopy(cache.LockBuf(*buffer, false), points.data(), count * sizeof(VexaHullPoint));
    for (size_t i = 1; i < count; ++i) {
        const float slope = std::abs(Slope(points[i - 1], points[i]));
        slopes.minSlope = std::min(slopes.minSlope, slope);
        slopes.maxSlope = std::max(slopes.maxSlope, slope);
        if (i <= regionEnd) {
            slopes.minRegionSlope = std::min(slopes.minRegionSlope, slope);
        } else {
            slopes.maxBackgroundSlope = std::max(slopes.maxBackgroundSlope, slope);
        }
    }
    return {*buffer, static_cast<uint8_t>(count), weighted, static_cast<uint8_t>(regionEnd)};
}

float VexaSlopeRange::RegionBoost() const {
    // If the region's least slope is 3 and the background's greatest is 50, the boost is 100.
    // Without a region, the least slope keeps its huge initial value and the boost is 0.
    return minRegionSlope > maxBackgroundSlope ? 0 : 2 * maxBackgroundSlope;
}

VexaHullPoint VexaRDHull::HullPointAtSlope(VexaPageCache& cache, float slope, float weight, float regionBoost) const {
    if (numPoints == 0) return {};
    const auto* first = reinterpret_cast<const VexaHullPoint*>(cache.LockBuf(points, true));
    const VexaHullPoint *point = first, *last = first + numPoints - 1;
    const float factor = weighted ? weight : 1.0f;
    // The gain of the segment after `point`. Slopes of 5, 3 and 1 against a `slope` of 3 end the
    // walk after the first segment, as an equal gain is not taken.
    const auto gain = [&] {
        return std::abs(Slope(point[0], point[1])) * factor + (point - first < regionEnd ? regionBoost : 0.0f);
    };
    while (point != last && !(gain() <= slope)) ++point;
    return *point;
}
