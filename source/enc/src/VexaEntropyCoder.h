// From the samples of a tile-component to its coded blocks.
#pragma once

#include "VexaEncContext.h"
#include "samples/VexaImageData.h"
#include "transform/VexaROIMask.h"
#include "vexa/Options.h"

struct VexaTileEncParams {
    VexaBlockLayout layout;
    int depth;
    uint32_t rateMode;
    uint32_t quality;
    float gainScale;
    float chromaWeight;
    VexaRect nominalTile;
    bool buildHulls;
    /// A byte for each sample, which is not 0 inside the region of interest; NULL without one.
    const uint8_t* regionMask;
    bool roiMaxShift;

    VexaStepModel StepModel(float scale) const { return {layout.rect, layout.levels, depth, scale, chromaWeight}; }
};

/// How a plane of coefficients was quantised and scaled.
struct VexaQuantisedPlane {
    VexaQuantStyle style;
    VexaBandValues steps;
    Owned<VexaROIMaskPlane> region;
    int roiShift;
};

/// Turns samples into the coefficients that tier 1 rounds and codes. Floats take the 9/7 wavelet.
VexaQuantisedPlane TransformTileComponent(const VexaTileEncParams& params, const IVexaImageData& samples);

Owned<VexaEncContext> EncodeTileComponent(const VexaTileEncParams& params, IVexaImageData samples,
                                          VexaSlopeRange& slopes, VexaPageCache& cache);

/// Calls `visit(coefficient, isInRegion)` for a part of a band.
template <class T, class Visit>
void ForEachCoefficient(Plane<T> plane, const VexaROIMaskPlane& region, const VexaBandDesc& band, const VexaRect& part,
                        Visit visit) {
    for (int32_t y = 0; y < Height(part); ++y) {
        T* row = band.In(plane, part).Row(y);
        const uint8_t* marks = band.In(region.Marks(), part).Row(y);
        for (int32_t x = 0; x < Width(part); ++x) visit(row[x], marks[x] != 0);
    }
}

/// A coefficient outside the region, as quantising it with `step` times its band's step leaves it.
inline float Coarsen(float coefficient, float step) {
    return static_cast<float>(RoundToInt(coefficient / step)) * step;
}
