// Previews. The coded bytes are not decoded: the coefficients are worked out again from the host's samples, and cut to
// what the layers carry of them.

#include "image/VexaImageEncoder.h"
#include "transform/VexaCompTransform.h"
#include "transform/VexaForwardWavelet.h"
#include "transform/VexaInverseWavelet.h"

namespace {

VexaOutputFormat PreviewFormat(int32_t depth) {
    // The second value is 255 at depth 8 and otherwise a power of two, such as 2048 at depth 12.
    // The shift needs a depth from 1 to 32.
    return {static_cast<uint32_t>(depth), depth == 8 ? 255u : 1u << (depth - 1)};
}

/// What a decoder makes of a coefficient whose `dropped` low bits it does not get.
template <class T>
T Truncated(T coefficient, int dropped, int roiShift) {
    const int32_t magnitude = std::abs(RoundToInt(coefficient));
    // Clears the bits that were not received: with 3 dropped, 45 becomes 40.
    int32_t known = magnitude >> dropped << dropped;
    // A magnitude that reaches past the shift belongs to the region of interest and is scaled
    // back, with fewer bits missing. With a shift of 4 and 5 dropped, 720 is cut to 704 and
    // becomes 44 with 1 bit missing. Smaller magnitudes are background and keep their scale.
    if (magnitude >> roiShift != 0) {
        known >>= roiShift;
        dropped = std::max(dropped - roiShift, 0);
    }
    T value = static_cast<T>(known);
    // Floats move to the middle of the range that the missing bits leave open, so 40 with 3
    // missing becomes 43.5. Zero stays zero, as nothing of it is known, not even the sign.
    if constexpr (std::is_same_v<T, float>) value += known != 0 ? (Pow2f(dropped) - 1) / 2 : 0;
    return coefficient < 0 ? -value : value;
}

template <class T>
void TruncateToLayers(Plane<T> plane, const VexaEncContext& context, int r) {
    const VexaBlockLayout& layout = context.layout;
    const std::span<const VexaCodeBlockResult> results = context.LockResults();
    // Runs on across the bands, because the results lie band after band in the order of this walk.
    // Changing either loop would pair blocks with the wrong results.
    size_t block = 0;
    for (int b = 0; b < NumBands(r); ++b) {
        const VexaBandDesc band = GetBandDesc(layout.rect, layout.levels, b);
        const VexaBlockGrid grid = layout.GridOf(b);
        ForEachPoint(grid.Cells(), [&](int32_t column, int32_t row) {
            const int carried = context.PassesBefore(block, results[block], context.numFormedLayers);
            // The loss is the bit planes completed by all coded passes less those completed by the
            // passes in the formed layers: 6 against 4 drops 2. The increment belongs here, after
            // `carried` has used the same block.
            const int dropped =
                std::max(PlanesCompletedBy(context.CountPasses(results[block++])) - PlanesCompletedBy(carried), 0);
            ForEachPoint(grid.GetCell(column, row), [&](int32_t x, int32_t y) {
                T& value = band.At(plane, x, y);
                value = Truncated(value, dropped, context.roiShift);
            });
        });
    }
}

/// Resolution `r` of a transformed plane.
IVexaImageData Synthesise(const IVexaImageData& coefficients, const VexaTileEncParams& params,
                          const VexaQuantStyle& style, int r) {
    // Resolutions count up from the coarsest, so with 5 levels and `r` 3 the rectangle is halved
    // twice.
    const VexaRect rect = MapRectToLowerRes(params.layout.rect, params.layout.levels - r);
    // The result takes the buffer type of the coefficients, since it is locked below with the same
    // sample type.
    IVexaImageData result = IVexaImageData::MakePlane(rect, static_cast<VexaBufferType>(coefficients.bufferType));
    const VexaBandValues steps = ComputeStepsFromExpMant(style, params.depth, r);
    coefficients.VisitPlane([&]<class T>(Plane<T> plane) {
        InvDWT<T>(plane, rect, r, steps, kFromCoefficients, {Locked<T>(result.GetImageBuffer()).get(), Width(rect)});
    });
    return result;
}

IVexaImageData PreviewCoded(const IVexaImageData& samples, const VexaTileEncParams& params,
                            const VexaEncContext& context, int r) {
    // The transform leaves its coefficients in the buffer of `samples`, which the next two steps
    // read. The const covers the handle and not the data, so the samples are gone afterwards.
    const VexaQuantisedPlane quantised = TransformTileComponent(params, samples);
    samples.VisitPlane([&](auto plane) { TruncateToLayers(plane, context, r); });
    return Synthesise(samples, params, quantised.style, r);
}

/// Without rate allocation nothing is cut, and the loss is that of the encoder's quantiser.
IVexaImageData PreviewQuantised(const IVexaImageData& samples, const VexaTileEncParams& params, int r) {
    const VexaQuantisedPlane quantised = TransformTileComponent(params, samples);
    samples.VisitPlane([&]<class T>(Plane<T> plane) {
        // Integer planes hold whole coefficients already, so just floats need rounding.
        if constexpr (std::is_same_v<T, float>) {
            for (float& value : std::span(plane.data, samples.NumSamples()))
                value = static_cast<float>(RoundToInt(value));
        }
    });
    return Synthesise(samples, params, quantised.style, r);
}

/// Cuts the samples of a tile without its `reduction` finest resolutions down to what `region` covers there, as
/// decoding maps it (T.800 B-14).
void CropToRegion(IVexaImageData& samples, const VexaRect& tile, const VexaRect& region, int reduction, int32_t depth) {
    if (region == tile) return;
    const VexaRect from = MapRectToLowerRes(tile, reduction), part = MapRectToLowerRes(region, reduction);
    // Both corners are mapped before they are subtracted, because the mapping rounds up. At
    // reduction 2, a tile at 101 and a region at 103 both map to 26, an offset of 0, whereas
    // mapping their difference of 2 would give 1.
    samples.Crop(Translate(part, -from.x0, -from.y0), depth);
}

}  // namespace

void VexaImageEncoder::PreviewExtraChannel(int32_t tile, int32_t c, const VexaRect& region, int r) {
    const VexaRect rect = tiles.geometry->GetTileRect(tile);
    const int32_t depth = tiles.geometry->GetDepth(c);
    IVexaImageData samples = imageDataSource.GetComponentBuffer(c, tile, kVexaOutOfMemory);
    const int levels = tiles.maxRes - r;
    // At full resolution the host's samples go out without conversion. Otherwise a reversible
    // transform halves them `levels` times.
    if (levels != 0) {
        samples = ImportSamples(samples, depth, kVexaIntegerSamples);
        FwdDWT53({Locked<int32_t>(samples.GetImageBuffer()).get(), Width(rect)}, rect, levels);
        // The low-pass band gathers in the corner of the plane, and that is the reduced image.
        samples = samples.CopyCorner(MapRectToLowerRes(rect, levels));
        samples.ConvertToOutput(depth, PreviewFormat(depth));
    }
    CropToRegion(samples, rect, region, levels, depth);
    tiles.Of(tile)[c].SetOutput(std::move(samples));
}

void VexaImageEncoder::GetPreviewDataOfRegion(uint32_t index, std::optional<VexaRect> part, int32_t levels,
                                              bool firstComponentOnly, const VexaPreviewSettings& settings) {
    CheckCodingOptions();
    const int32_t tile = tiles.CheckTile(index);
    const VexaRect rect = tiles.geometry->GetTileRect(tile), region = part.value_or(rect);
    const bool isCoded = options.rateMode != kVexaRateNoAllocation;
    // With rate allocation the layers must exist already, since they decide what is cut.
    Require(levels >= 0 && !IsEmpty(region) && Contains(rect, region) && (layersFormed || !isCoded), kVexaBadArgument);
    // A request beyond the finest resolution gives the finest: 7 with a maxRes of 5 becomes 5.
    const int r = std::min(levels, tiles.maxRes);

    // Colour goes first just for a whole tile without rate allocation. A given part puts the extra
    // channels first even if it equals the tile.
    const bool extrasComeLast = !isCoded && !part;
    if (!extrasComeLast) PreviewExtraChannels(tile, region, r, settings);
    PreviewColourChannels(tile, region, r, firstComponentOnly);
    if (extrasComeLast) PreviewExtraChannels(tile, region, r, settings);
}

void VexaImageEncoder::PreviewExtraChannels(int32_t tile, const VexaRect& region, int r,
                                            const VexaPreviewSettings& settings) {
    for (auto c = static_cast<int32_t>(options.numColorChannels); c < tiles.numComponents; ++c) {
        // The transparency component follows its own setting, and every other extra channel
        // follows alphaChannels.
        const bool isWanted = static_cast<uint32_t>(c) == options.transparencyComponent ? settings.transparencyChannel
                                                                                        : settings.alphaChannels;
        if (isWanted && c != tiles.absentComponent) PreviewExtraChannel(tile, c, region, r);
    }
}

void VexaImageEncoder::PreviewColourChannels(int32_t tile, const VexaRect& region, int r, bool firstComponentOnly) {
    const VexaRect rect = tiles.geometry->GetTileRect(tile);
    const bool isCoded = options.rateMode != kVexaRateNoAllocation;
    const int32_t count = firstComponentOnly ? 1 : static_cast<int32_t>(options.numColorChannels);
    OwnedArray<uint8_t> regionMask;
    if (!isCoded && options.isIrreversible) regionMask = FetchRegionMask(tile);
    const OwnedArray<IVexaImageData> planes = FwdCompTransformTile(tile, count);
    const auto isShifted = [](const IVexaTileComponent& c) { return c.encContext && c.encContext->roiShift != 0; };
    // A coded tile needs the mask just if some component was shifted for a region of interest.
    // Components without a context count as not shifted.
    if (isCoded && std::ranges::any_of(tiles.Of(tile), isShifted)) regionMask = FetchRegionMask(tile);
    for (int32_t c = 0; c < count; ++c) {
        VexaTileEncParams params = ParamsOf(tile, c, regionMask);
        if (isCoded) {
            // Taken from the encoding itself, so that the coefficients get the scale which
            // Truncated undoes with the context's roiShift.
            params.roiMaxShift = isShifted(tiles.Of(tile)[c]);
            planes[c] = PreviewCoded(planes[c], params, *tiles.Of(tile)[c].encContext, r);
        } else {
            planes[c] = PreviewQuantised(planes[c], params, r);
        }
    }
    // The inverse needs three planes, which UsesComponentTransform vouches for by asking for 3
    // colour channels or more. It has to run before the planes are converted and moved out, hence
    // the second loop.
    if (!firstComponentOnly && UsesComponentTransform(options)) InvCompTransform({&planes[0], &planes[1], &planes[2]});

    for (int32_t c = 0; c < count; ++c) {
        const int32_t depth = tiles.geometry->GetDepth(c);
        planes[c].ConvertToOutput(depth, PreviewFormat(depth));
        // The crop wants the number of resolutions left out, so a maxRes of 5 and `r` 3 give 2.
        CropToRegion(planes[c], rect, region, tiles.maxRes - r, depth);
        tiles.Of(tile)[c].SetOutput(std::move(planes[c]));
        // The flag is raised for reversible coding with rate allocation, and an earlier true is
        // kept.
        tiles.Of(tile)[c].dataValid |= isCoded && !options.isIrreversible;
    }
}
