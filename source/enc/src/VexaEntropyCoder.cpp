/*
 * Transforms the samples of a tile-component in place into quantised coefficients, and then codes
 * them block by block into a VexaEncContext. The rate mode and the region of interest decide how
 * the steps are chosen and which coefficients are coarsened or shifted between the two stages. The
 * quantisation style, the steps and the region pass from the first stage to the second in a
 * VexaQuantisedPlane. The second stage also gathers what rate allocation needs later: hulls, the
 * range of slopes and a byte budget.
 */
#include "VexaEntropyCoder.h"

#include <numeric>

#include "transform/VexaForwardWavelet.h"
#include "transform/VexaSubbandGain.h"

namespace {

constexpr int kMaxGuardBits = 7;
constexpr uint32_t kShallowQuality = 99;
constexpr float kWeightedNoiseDb = 47;

/// Unit steps, except where they would be too coarse (below 8 bits) or where the steps are the rate control.
VexaBandValues ChooseSteps(const VexaTileEncParams& params) {
    // With a region the steps are those of quality 100 everywhere, and CoarsenBackground applies
    // the requested quality outside it afterwards.
    if (params.rateMode == kVexaRateNoAllocation) {
        return ComputeStepsFromQuality(params.StepModel(1), params.regionMask ? 100 : params.quality);
    }
    if (params.depth >= 8) return UnitSteps();
    return ComputeStepsFromQuality({params.nominalTile, params.layout.levels, params.depth, params.gainScale, 1, true},
                                   kShallowQuality);
}

/// How much coarser kVexaRateWeightedQuality makes each band.
VexaBandValues ChooseBandWeights(const VexaTileEncParams& params, Plane<float> plane) {
    struct FinestWeights {
        uint32_t upToQuality;
        float sides, diagonal;
    };
    constexpr FinestWeights kFinestWeights[] = {{5, 32, 64}, {10, 16, 32}, {15, 8, 16}, {20, 4, 16}, {30, 2, 4}};

    const int levels = params.layout.levels;
    // Without decompositions there is no finest resolution for the table to coarsen, so the
    // weights come from a noise level instead.
    if (levels == 0) return ComputeStepsFromNoiseDb(params.StepModel(0), kWeightedNoiseDb);
    VexaBandValues weights = UnitSteps();
    // The first row whose limit is not below the quality applies: quality 12 takes {15, 8, 16}.
    // Above 30 no row does, and the weights stay at 1.
    const auto* finest =
        std::ranges::find_if(kFinestWeights, [&](const auto& row) { return params.quality <= row.upToQuality; });
    if (finest != std::end(kFinestWeights) &&
        GetMeanQuantIndexLog(plane, params.layout.rect, levels, NumBands(levels - 2)) > 0.5f) {
        std::ranges::copy(std::array{finest->sides, finest->sides, finest->diagonal}, &weights[FirstBandOf(levels)]);
    }
    return weights;
}

// The wavelet has already divided the plane by the steps of the old style, so only the ratio of
// new to old steps is still to be divided out. Both are computed from exponents and mantissas, so
// that the coefficients agree with the style that is kept rather than with the exact products.
void ApplyBandWeights(const VexaTileEncParams& params, Plane<float> plane, VexaQuantisedPlane& result) {
    const int levels = params.layout.levels;
    const VexaBandValues weights = ChooseBandWeights(params, plane);
    const VexaBandValues before = ComputeStepsFromExpMant(result.style, params.depth, levels);
    std::ranges::transform(result.steps, weights, result.steps.begin(), std::multiplies());
    result.style = ComputeExpMantFromSteps(result.steps, params.depth, levels, true);
    VexaBandValues divisors = ComputeStepsFromExpMant(result.style, params.depth, levels);
    std::ranges::transform(divisors, before, divisors.begin(), std::divides());
    DivideByBandWeights(plane, params.layout.rect, levels, divisors);
}

// Without rate allocation the region has the finest steps, and the background the multiples of them that its quality
// allows.
void CoarsenBackground(const VexaTileEncParams& params, Plane<float> plane, const VexaQuantisedPlane& quantised) {
    const VexaBandValues steps = ComputeStepsFromQuality(params.StepModel(params.gainScale), params.quality);
    for (int b = 0; b < NumBands(params.layout.levels); ++b) {
        const VexaBandDesc band = GetBandDesc(params.layout.rect, params.layout.levels, b);
        // The plane is already in units of the region's step, so this is a ratio. With steps of
        // 0.5 for the background and 0.125 for the region it is 4, and a coefficient of 11 becomes
        // 3 * 4 = 12.
        const float step = steps[b] / quantised.steps[b];
        ForEachCoefficient(plane, *quantised.region, band, band.rect, [&](float& value, bool inside) {
            // The ratio need not be whole. Truncating makes the value an integer, which the
            // rounding in tier 1 then leaves as it is.
            if (!inside) value = static_cast<float>(TruncateToInt(Coarsen(value, step)));
        });
    }
}

// T.800 E-2: no coefficient may have more bit-planes than its band announces.
template <class T>
void RaiseGuardBits(const VexaBlockLayout& layout, Plane<T> plane, VexaQuantStyle& style) {
    for (int b = 0; b < NumBands(layout.levels); ++b) {
        const VexaBandDesc band = GetBandDesc(layout.rect, layout.levels, b);
        // The OR of all magnitudes is as many bits wide as the largest of them, so no maximum has
        // to be kept.
        uint32_t allBits = 0;
        for (int32_t y = 0; y < Height(band.rect); ++y) {
            const T* row = band.In(plane, band.rect).Row(y);
            for (int32_t x = 0; x < Width(band.rect); ++x)
                allBits |= static_cast<uint32_t>(RoundToInt(std::abs(row[x])));
        }
        // A band has guard bits + exponent - 1 bit-planes. If the largest magnitude is 600, which
        // takes 10 bits, and the exponent is 8, then 10 + 1 - 8 = 3 guard bits are needed.
        const int needed = static_cast<int>(std::bit_width(allBits)) + 1 - style.exponents[b];
        Require(needed <= kMaxGuardBits, kVexaBadArgument);
        // One number of guard bits serves all bands, so it only ever rises to what the most
        // demanding band needs.
        style.guardBits = static_cast<uint8_t>(std::max<int>(style.guardBits, needed));
    }
}

// T.800 H.2. There is no shift where it would take more bit-planes than can be coded.
template <class T>
void ShiftRegion(const VexaBlockLayout& layout, Plane<T> plane, VexaQuantisedPlane& result) {
    // The shift lifts every non-zero region coefficient above the background, with one plane left
    // empty between them. With 10 bit-planes it is 11: the background stays below 1024, and a
    // region coefficient of 1 becomes 2048.
    const int maxBitPlanes = result.style.GetMaxBitPlanes(layout.levels), shift = maxBitPlanes + 1;
    // roiShift then stays 0, which makes EncodeCodeBlocks weigh the blocks that touch the region
    // instead.
    if (maxBitPlanes + shift > kMaxCodedBitPlanes) return;
    result.roiShift = shift;
    for (int b = 0; b < NumBands(layout.levels); ++b) {
        const VexaBandDesc band = GetBandDesc(layout.rect, layout.levels, b);
        ForEachCoefficient(plane, *result.region, band, band.rect, [&](T& value, bool inside) {
            // Rounding comes before the shift, as a fraction shifted up would turn into bits below
            // the region's own planes.
            value = static_cast<T>(RoundToInt(value) * (inside ? 1 << shift : 1));
        });
    }
}

// Only the marks matter here, so they also stand in for the plane of coefficients.
bool TouchesRegion(const VexaROIMaskPlane& region, const VexaBandDesc& band, const VexaRect& cell) {
    bool touches = false;
    ForEachCoefficient(region.Marks(), region, band, cell, [&](uint8_t, bool inside) { touches |= inside; });
    return touches;
}

/// The bytes from which kVexaRateWeightedQuality takes its percentage: where the finest resolution was coarsened, a
/// guess at what it would have taken, from the growth of the resolutions below.
size_t GetWeightedByteBudget(const VexaEncContext& context, int depth, std::span<const size_t> resolutionBytes) {
    const int levels = context.layout.levels;
    // With no step noticeably above 1 nothing was coarsened, and the real size serves. With fewer
    // than 3 levels there is too little below the finest resolution to estimate from.
    if (levels < 3 || std::ranges::max(ComputeStepsFromExpMant(context.quantStyle, depth, levels)) <= 1.001)
        return context.CodedSize();
    // Sums all resolutions but the two finest. The finest but one is `last`, and the finest itself
    // is left out because its size is what is being guessed.
    const auto coarse =
        static_cast<float>(std::accumulate(resolutionBytes.begin(), resolutionBytes.end() - 2, size_t{0}));
    const auto last = static_cast<float>(resolutionBytes[levels - 1]);
    const float total = coarse + last;
    // The finest resolution is taken to outgrow all below it by the same factor as the one before
    // it did. With coarse = 1000 and last = 2000 the factor is 2, so 3000 bytes give 6000 more,
    // 9000 in all. Where coarse is empty a factor of 2 is assumed. The result is never less than
    // what was really coded.
    return std::max<size_t>(TruncateToInt(coarse < 1 ? 3 * total : total * last / coarse + total), context.CodedSize());
}

template <class T>
void EncodeCodeBlocks(const VexaTileEncParams& params, Plane<const T> plane, const VexaQuantisedPlane& quantised,
                      VexaSlopeRange& slopes, VexaEncContext& context) {
    const VexaBlockLayout& layout = params.layout;
    // The first block of the band after the last one is the number of all blocks.
    OwnedArray<VexaCodeBlockResult> results(layout.FirstBlockOf(NumBands(layout.levels)));
    if (params.buildHulls) context.hulls = OwnedArray<VexaRDHull>(results.size());
    const int maxBitPlanes = quantised.style.GetMaxBitPlanes(layout.levels);
    // A region that was not shifted has no planes of its own to show which blocks it touches, so
    // the mask has to be asked for each block.
    const bool weighsRegion = quantised.region && quantised.roiShift == 0;

    VexaT1Enc encoder;
    std::array<size_t, kMaxLevels + 1> resolutionBytes{};
    size_t index = 0;
    for (int b = 0; b < NumBands(layout.levels); ++b) {
        const VexaBandDesc band = GetBandDesc(layout.rect, layout.levels, b);
        const double gain = BandEnergyGain(DecompositionLevelOf(b, layout.levels), OrientationOf(b));
        const VexaBandEncoding encoding{layout.style,       OrientationOf(b),
                                        quantised.steps[b], static_cast<float>(gain),
                                        maxBitPlanes,       std::is_same_v<T, float> ? 0.5f : 0};
        const VexaBlockGrid grid = layout.GridOf(b);
        ForEachPoint(grid.Cells(), [&](int32_t column, int32_t row) {
            const VexaRect cell = grid.GetCell(column, row);
            const VexaCodedBlock& block = encoder.EncodeCodeBlock(band.In(plane, cell), cell, encoding);
            // A block without bit-planes has no passes to choose from. Its hull stays as the array
            // made it, but keeps its place, since hulls and records share an index.
            if (params.buildHulls && block.numBitPlanes != 0) {
                // Background coefficients fit in maxBitPlanes, so a block with more planes must
                // hold shifted region coefficients.
                const bool weighted =
                    block.numBitPlanes > maxBitPlanes || (weighsRegion && TouchesRegion(*quantised.region, band, cell));
                // Below the shifted region's planes comes one that is empty, then the background's.
                const int regionPasses = NumPassesOf(std::max(block.numBitPlanes - maxBitPlanes - 1, 0));
                context.hulls[index] = BuildRDHull(block, regionPasses, weighted, slopes, context.pageCache);
            }
            // The budget counts the byte in front of the first block, which the MQ coder starts from.
            resolutionBytes[ResolutionOf(b)] += block.bytes.size() + (context.CodedSize() == 0 && !block.bytes.empty());
            // Appending comes after the bytes are counted, because the count tests whether the
            // context is still empty.
            results[index++] = context.AppendBlock(block);
        });
    }
    context.StoreResults(std::move(results));
    context.weightedBudget =
        GetWeightedByteBudget(context, params.depth, std::span(resolutionBytes).first(layout.levels + 1));
}

}  // namespace

VexaQuantisedPlane TransformTileComponent(const VexaTileEncParams& params, const IVexaImageData& samples) {
    const VexaBlockLayout& layout = params.layout;
    VexaQuantisedPlane result{};
    // Integer samples keep unit steps whatever the quality, so only floats are quantised by the
    // rate mode.
    result.steps = samples.IsFloat() ? ChooseSteps(params) : UnitSteps();
    result.style = ComputeExpMantFromSteps(result.steps, params.depth, layout.levels, samples.IsFloat());
    if (params.regionMask) {
        result.region = MakeOwned<VexaROIMaskPlane>(Plane<const uint8_t>{params.regionMask, Width(layout.rect)},
                                                    layout.rect, layout.levels, samples.IsFloat());
    }
    samples.VisitPlane([&]<class T>(Plane<T> plane) {
        // The steps are read back from the style, as its exponents and mantissas may not express
        // the chosen ones exactly.
        FwdDWT(plane, layout.rect, layout.levels, ComputeStepsFromExpMant(result.style, params.depth, layout.levels));
        if constexpr (std::is_same_v<T, float>) {
            if (params.rateMode == kVexaRateWeightedQuality) ApplyBandWeights(params, plane, result);
            if (params.rateMode == kVexaRateNoAllocation && result.region) CoarsenBackground(params, plane, result);
        }
        // This must follow the weighting, which changes both magnitudes and exponents, and precede
        // the shift, which is derived from the bit-planes that the style allows.
        RaiseGuardBits(layout, plane, result.style);
        if (result.region && params.roiMaxShift) ShiftRegion(layout, plane, result);
    });
    return result;
}

Owned<VexaEncContext> EncodeTileComponent(const VexaTileEncParams& params, IVexaImageData samples,
                                          VexaSlopeRange& slopes, VexaPageCache& cache) {
    // Leaves the coefficients where the samples were, so the visit below codes the transformed
    // plane.
    const VexaQuantisedPlane quantised = TransformTileComponent(params, samples);
    auto context = MakeOwned<VexaEncContext>(params.layout, cache);
    // Set before the blocks are coded, as the weighted budget reads the style from the context.
    context->quantStyle = quantised.style;
    context->roiShift = quantised.roiShift;
    samples.VisitPlane(
        [&]<class T>(Plane<T> plane) { EncodeCodeBlocks<T>(params, plane, quantised, slopes, *context); });
    return context;
}
