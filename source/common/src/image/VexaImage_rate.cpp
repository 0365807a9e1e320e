// Rate control: the byte target of each rate mode, the layers that lead up to it, and the size queries. "Full" is the
// size of the colour components' code with every pass.

#include "image/VexaImageEncoder.h"

namespace {

// Turns the host's rate mode into a byte target for the colour code, cuts that code into quality
// layers and answers what size results. AllocateLayers is the centre: ComputeTargetSize gives the
// bytes, FormLayers forms layers up to them, and FitSize repeats this against the counted size
// where the host named a size. The PSNR mode goes its own way with one layer. State passes through
// `options`, whose numLayers, quality and targetCodeBytes are rewritten on the way. MeasureSize
// and EstimateFileSize count the layers formed last, so the layers have to come before the sizes.
constexpr uint32_t kRequestedLayers = 5;
// Qualities are whole percentages, so asking for five layers gives up to nine, and up to seven near the full size.
constexpr uint32_t kMostLayers = 9;
constexpr uint32_t kMostLayersNearFull = 7;
// FitSize stops after this many measured trials and settles for the best one below the goal.
constexpr int kMaxSizePasses = 16;
constexpr int32_t kFileSizeProgressSteps = 15;
constexpr int64_t kUnknown = -1;

// Allowances for what is not code, in bytes.
constexpr int64_t kFileHeaderSize = 167;
constexpr int64_t kMainHeaderSize = 90;
/// A layer is worth its packets only if it holds more than this.
constexpr int64_t kSmallestLayer = 100;

/// By quality: the factor by which packet headers are expected to lengthen the code.
constexpr float VexaSizeFactors[101] = {
    1.09202301f, 1.09202301f, 1.06029f,   1.0492299f, 1.0451365f, 1.041082f,  1.0378377f, 1.0356867f, 1.0338826f,
    1.0323474f,  1.0308495f,  1.0297831f, 1.0283533f, 1.0273108f, 1.0264156f, 1.0258902f, 1.0252802f, 1.0244455f,
    1.0235577f,  1.0229266f,  1.0222998f, 1.0216801f, 1.0212301f, 1.0207107f, 1.0202606f, 1.0198921f, 1.0194722f,
    1.0190228f,  1.0184733f,  1.0180571f, 1.0176594f, 1.0173074f, 1.0170021f, 1.0167112f, 1.0164552f, 1.0161632f,
    1.0158685f,  1.0155991f,  1.015363f,  1.0151383f, 1.0149654f, 1.0147722f, 1.0145928f, 1.0143955f, 1.0141522f,
    1.0139393f,  1.0137223f,  1.0135404f, 1.0133793f, 1.01321f,   1.0129917f, 1.0128212f, 1.0126673f, 1.0125452f,
    1.0124444f,  1.0122893f,  1.0121466f, 1.0120207f, 1.0119002f, 1.0117563f, 1.011601f,  1.0114545f, 1.0113301f,
    1.011199f,   1.0110465f,  1.0097556f, 1.0096424f, 1.0095286f, 1.0094423f, 1.0093213f, 1.009237f,  1.0091358f,
    1.0090555f,  1.0089455f,  1.0088655f, 1.0087638f, 1.0086833f, 1.008591f,  1.0085021f, 1.0084112f, 1.0083525f,
    1.0082794f,  1.0082173f,  1.0081264f, 1.0080587f, 1.007975f,  1.0079024f, 1.0078417f, 1.0077888f, 1.0077232f,
    1.0076426f,  1.0075843f,  1.0075158f, 1.0074528f, 1.0073951f, 1.0073394f, 1.0072918f, 1.0072268f, 1.007182f,
    1.0071201f,  1.0070634f,
};

// Converting a double outside the 64-bit range is undefined in C++, so the value is first held
// within 2^62 either way.
int64_t Truncate(double value) {
    return static_cast<int64_t>(Limit(value, -0x1p62, 0x1p62));
}

// Works in float, which rounds sizes above 16,777,216, so 100 percent may not give back the exact
// size. The callers pass the result through ClampSize, which cuts it off at the full size.
int64_t PercentOf(uint32_t percent, int64_t size) {
    return Truncate(static_cast<float>(percent) / 100 * static_cast<float>(size));
}

// Targets are stored in 32 bits, so larger sums settle at 2,147,483,647 and negative ones at 0
// where a plain cast would wrap.
int32_t AsTarget(int64_t size) {
    return static_cast<int32_t>(Limit<int64_t>(size, 0, std::numeric_limits<int32_t>::max()));
}

// How near a size target the search must come: short of it by a few bytes, or within a small share of it either way.
constexpr int64_t kSizeBytesShort = 400;
constexpr double kSizeShareShort = 0.995, kSizeShareBeyond = 1.005;
constexpr int64_t kSizeBytesBeyond = 512;

// A target of 100,000 accepts 99,500 to about 100,500, where the share decides. At 1,000,000 half
// a percent would be 5,000 bytes, so the byte limits decide and 999,488 to 1,000,511 pass. At
// 10,000 the first test admits 9,600 to 10,000.
bool IsNearSize(int64_t size, int64_t target) {
    const double ratio = static_cast<float>(size) / static_cast<float>(std::max<int64_t>(target, 1));
    return (size <= target && target - size <= kSizeBytesShort) ||
           (ratio >= kSizeShareShort && ratio <= kSizeShareBeyond && size >= target - kSizeBytesBeyond &&
            size < target + kSizeBytesBeyond);
}

}  // namespace

// Adds up the packet bodies of the chosen components over all tiles; the headers come from
// ComputePacketBytes. `select` is given a component index and says whether it counts.
template <class Select>
int64_t VexaImageEncoder::SumLayerBytes(Select select) const {
    size_t sum = 0;
    for (const VexaEncContext* context : CollectContexts(0, tiles.numTiles, select))
        sum += context->GetLayerBytesTotal();
    return static_cast<int64_t>(sum);
}

// The header tables depend on options.numLayers as well as on the layers formed, so the two have
// to agree when this is called.
template <class Select>
int64_t VexaImageEncoder::ComputePacketBytes(Select select) const {
    Require(options.numLayers >= 1 && options.numLayers <= std::numeric_limits<uint16_t>::max(), kVexaBadArgument);
    size_t sum = 0;
    for (const VexaEncContext* context : CollectContexts(0, tiles.numTiles, select)) {
        sum += VexaPacketHeaderTable(*context, static_cast<int>(options.numLayers)).TotalSize();
    }
    return static_cast<int64_t>(sum);
}

int32_t VexaImageEncoder::NumWrittenComponents() const {
    int32_t count = 0;
    for (int32_t c = 0; c < tiles.numComponents; ++c) count += IsWritten(options, c);
    return count;
}

// Empty when TilePartsPerTile has no count for the order. TargetOfFileSize then assumes one
// tile-part for each requested layer, PlanStream refuses, and UpdateCodestreamSize answers
// kUnknown.
std::optional<int64_t> VexaImageEncoder::TilePartsIn(uint32_t order, int64_t numLayers) const {
    const std::optional<int64_t> perTile = TilePartsPerTile(order, numLayers, tiles.maxRes, NumWrittenComponents());
    return perTile ? std::optional(*perTile * tiles.numTiles) : std::nullopt;
}

// The last component is enough to ask about because the extra channels come after the colour ones.
bool VexaImageEncoder::WritesExtraChannels() const {
    return options.writeExtraChannels && !IsColorChannel(options, tiles.numComponents - 1);
}

// The floor for targets: a hundredth of `base`, or a few bytes for each started piece of 65,536
// pixels in the tiles, whichever is more. Cutting it off at the full size keeps the lower bound in
// ClampSize from passing the upper one, which std::clamp forbids.
int64_t VexaImageEncoder::MinimumSize(int64_t base) const {
    int64_t pieces = 0;
    for (int32_t tile = 0; tile < tiles.numTiles; ++tile)
        pieces += CeilDiv(static_cast<int64_t>(Area(tiles.geometry->GetTileRect(tile))), 65536);
    // Three 8-bit colours give 1 * 2 * 15 = 30 bytes for a piece, so a single tile of 1024 by 1024
    // pixels, which is 16 pieces, needs at least 480.
    const int64_t perPiece = CeilDiv(tiles.geometry->GetDepth(0), 8) * CeilDiv(options.numColorChannels + 1, 3) * 15;
    return std::min(std::max(CeilDiv(base, 100), pieces * perPiece), codedBytesColour);
}

int64_t VexaImageEncoder::ClampSize(int64_t size, int64_t base) const {
    return std::clamp(size, MinimumSize(base), codedBytesColour);
}

// Rounds to the nearest percent: 255 bytes of 1,000 make 26. Sizes beyond full give more than 100,
// so the caller must limit the result before it indexes a table. Negative sizes give 0.
uint32_t VexaImageEncoder::PercentOfFull(int64_t size) const {
    // With nothing coded any size counts as full, which also avoids dividing by zero.
    if (codedBytesColour == 0) return 100;
    return std::max(TruncateToInt(static_cast<float>(size * 100) / static_cast<float>(codedBytesColour) + 0.5), 0);
}

// From a size of code and packet headers to the size of the code alone.
int64_t VexaImageEncoder::CorrectTargetSize(int64_t size) {
    // Ends between 1 and 100, so it stays inside the table and `percent - 1` below cannot wrap.
    const uint32_t percent = std::clamp(PercentOfFull(size), 2u, 101u) - 1;
    const float factor = VexaSizeFactors[percent];
    const auto layers = static_cast<float>(percent < kRequestedLayers ? percent - 1 : kRequestedLayers);
    // The headers cost the table's factor, and for five layers half of its excess over 1 again.
    // For 100,000 bytes at 50 percent of full, the factor at 49 is 1.01321, the divisor 1.01321 +
    // 0.5 * 0.01321 = 1.0198, and some 98,060 bytes are left for code.
    int64_t target = Truncate(static_cast<float>(std::max<int64_t>(size, 0)) / (factor + 0.1f * layers * (factor - 1)));
    // A file target with room for the longest stream needs no cut, so all passes are kept.
    if (options.targetFileSize >= GetMaxCodeStreamLength()) {
        target = codedBytesColour;
    } else if (target > codedBytesColour) {
        // The estimate says that everything fits, although the file target is below the longest
        // stream. Starting at about 91 percent of full leaves FitSize room to move either way.
        target = Truncate(static_cast<double>(codedBytesColour) / 1.1);
    }
    // This changes the options and is separate from the member `quality`, which the percentage
    // modes read.
    options.quality = PercentOfFull(target);
    return target;
}

// A target in code bytes from the host is taken as it is, and only options.quality is derived from
// it, never below 1. Otherwise the file target loses the extra channels, the tile-part headers and
// the file header here, and the packet headers in CorrectTargetSize.
int64_t VexaImageEncoder::TargetOfFileSize() {
    if (HostGaveTargetCodeBytes(options)) {
        options.quality = std::max(PercentOfFull(options.targetCodeBytes), 2u) - 1;
        return options.targetCodeBytes;
    }
    const int64_t size = options.targetFileSize - ExtraChannelsCodeSize();
    // FormLayers has not settled the number of layers yet, so the requested one is assumed.
    const int64_t tileParts =
        TilePartsIn(options.progressionOrder, kRequestedLayers).value_or(kRequestedLayers * int64_t{tiles.numTiles});
    return CorrectTargetSize(size - kTilePartHeaderSize * tileParts - kFileHeaderSize);
}

// Half a bit per pixel on 1000 by 1000 pixels is 62,500 bytes.
int64_t VexaImageEncoder::BytesAt(double bitsPerPixel) const {
    return Truncate(bitsPerPixel * static_cast<double>(Area(tiles.geometry->GetImageRect())) / 8);
}

// Gives the bytes of colour code to aim at, within the limits of ClampSize. It is not a plain
// query: in the file size mode it also changes options.quality.
int64_t VexaImageEncoder::ComputeTargetSize(bool weighted) {
    if (options.lossless) return codedBytesColour;
    const int64_t base = weighted ? weightedBudget : codedBytesColour;
    // The packet headers are allowed a fiftieth of a bit for each pixel.
    constexpr double kHeaderBits = 0.02;
    // Only the colour components' share is deducted: three of four components give 0.015 bits.
    const double colourHeaderBits = kHeaderBits * options.numColorChannels / tiles.numComponents;
    const int32_t depth = tiles.geometry->GetDepth(0);
    switch (options.rateMode) {
        case kVexaRateFileSize: return ClampSize(TargetOfFileSize(), base);
        case kVexaRateCodeBytes:
            // The allowance follows the whole bytes in the depth: 12 bits take 8/12 of it, and
            // depths below 8 take none.
            return ClampSize(options.targetBytes - BytesAt(colourHeaderBits * (depth & ~7) / depth), base);
        case kVexaRateColourBitsPerPixel:
            return ClampSize(BytesAt(options.colourBitsPerPixel) - BytesAt(colourHeaderBits), base);
        case kVexaRateBitsPerPixel: {
            // The goal here is for the whole file, so the fixed headers and the extra channels
            // come off too, with one tile-part assumed for each written component in each tile.
            const int64_t others = kTilePartHeaderSize * tiles.numTiles * NumWrittenComponents() + kMainHeaderSize +
                                   ExtraChannelsCodeSize();
            return ClampSize(BytesAt(options.bitsPerPixel) - BytesAt(kHeaderBits) - others, base);
        }
        default: return ClampSize(PercentOf(quality, base), base);
    }
}

int64_t VexaImageEncoder::SizeFromQuality(uint32_t percent, bool weighted) const {
    return ClampSize(PercentOf(percent, weighted ? weightedBudget : codedBytesColour), codedBytesColour);
}

// Calls `visit(percent, size)` for the qualities from 1 to below `end` that add enough, until one reaches the target.
template <class Visit>
void VexaImageEncoder::ForEachQualityStep(uint32_t end, uint32_t step, int64_t target, bool weighted,
                                          Visit visit) const {
    if (target <= kSmallestLayer) return;
    int64_t previous = 0;
    // The step is at least 1 because callers divide small percentages down to 0, and the loop
    // would then never move. The test on `previous` lets through the first size that reaches the
    // target and stops after it.
    for (uint32_t percent = 1; percent < end && previous < target; percent += std::max(step, 1u)) {
        const int64_t size = SizeFromQuality(percent, weighted);
        // The gain is measured from the quality just before, visited or not, so a run of qualities
        // that ClampSize holds at the same floor is visited once at most.
        if (size > previous + kSmallestLayer) visit(percent, size);
        previous = size;
    }
}

// Gives the byte totals at which the layers end, the last being the whole target. A quality of 50
// steps by 10 through 1, 11, 21, 31 and 41, which makes six layers if each adds enough. A quality
// of 9 steps by 1 and can reach nine.
GrowingArray<int64_t> VexaImageEncoder::ComputeLayerTargets(int64_t target, uint32_t mostLayers) const {
    const bool weighted = options.rateMode == kVexaRateWeightedQuality;
    const uint32_t percent = std::min(options.lossless                        ? 100
                                      : options.rateMode == kVexaRateFileSize ? PercentOfFull(target)
                                                                              : quality,
                                      100u);
    GrowingArray<int64_t> targets;
    ForEachQualityStep(percent, percent / kRequestedLayers, target, weighted, [&](uint32_t, int64_t size) {
        // Keeps a place free for the final target; with `mostLayers` at 1 nothing but the target
        // remains.
        if (size <= target && targets.size() + 1 < mostLayers) targets.Append(size);
    });
    targets.Append(target);
    return targets;
}

// The number of layers follows from the target and may change from call to call. It is stored
// together with the allocation so that later counts of packet headers match the layers.
void VexaImageEncoder::FormLayers(const VexaLayerSearch& search, int64_t target, uint32_t mostLayers) {
    const GrowingArray<int64_t> targets = ComputeLayerTargets(target, mostLayers);
    StoreNumLayers(options, static_cast<uint32_t>(targets.size()));
    AllocateLayersBySize(search, targets, codedBytesColour);
}

// Counts the layers as they are formed now. kColourPackets leaves out boxes, markers and extra
// channels, for the modes whose goal concerns colour alone.
int64_t VexaImageEncoder::MeasureSize(SizeMeasure measure) const {
    if (measure == SizeMeasure::kFile) return EstimateFileSize();
    const auto isColour = [&](int32_t c) { return IsColorChannel(options, c); };
    return ComputePacketBytes(isColour) + SumLayerBytes(isColour);
}

// The layers have been formed for `target` bytes of code. Forms them anew until what `measure` counts is near `goal`,
// or as far below it as it must be.
void VexaImageEncoder::FitSize(const VexaLayerSearch& search, SizeMeasure measure, int64_t goal, int64_t target) {
    // `target` is the code size asked for and `size` what `measure` then counted. A `numLayers` of
    // 0 marks a bound that has not been tried.
    struct Trial {
        int64_t target;
        int64_t size = 0;
        uint32_t numLayers = 0;

        bool WasMade() const { return numLayers != 0; }
    };
    // The bounds are exclusive, so they start one byte outside the permitted targets; `least` and
    // the full size can both still be tried.
    const int64_t least = MinimumSize(codedBytesColour);
    const Trial beyondFull{codedBytesColour + 1};
    Trial under{least - 1}, over = beyondFull;
    uint32_t mostLayers = kMostLayers;
    // The first pass measures the layers the caller formed, and each later one those formed at the
    // end of the pass before.
    for (int pass = 1;; ++pass) {
        const Trial trial{target, MeasureSize(measure), options.numLayers};
        if (IsNearSize(trial.size, goal)) return;
        (trial.size < goal ? under : over) = trial;

        // The number of layers moves with the target, and over many tiles a layer's headers make a step in the size.
        // Where the goal may lie within such a step, the search goes on without the layer.
        const uint32_t affordable = under.WasMade() ? under.numLayers : target == least ? 1 : kMostLayers;
        // If five layers overshoot where four stayed under, later trials get four at most. The
        // upper bound was found with more layers and says nothing about fewer, so it is opened
        // again.
        if (over.numLayers > affordable) {
            mostLayers = affordable;
            over = beyondFull;
        }
        if (over.target - under.target <= 1 || pass == kMaxSizePasses) break;

        // With only one side known, the target moves by the missing or surplus bytes themselves.
        const Trial& from = under.WasMade() ? under : trial;
        int64_t step = goal - from.size;
        if (under.WasMade() && over.WasMade()) {
            // The divisor is positive, as `under` lies below the goal and `over` at or above it.
            // Holding the share between 0.2 and 0.8 narrows the bounds by at least a fifth, unless
            // the upper one is reopened. Between targets of 1,000 and 2,000, a share of 0.05
            // becomes 0.2 and the next target is 1,200.
            const double share = static_cast<double>(step) / static_cast<double>(over.size - under.size);
            step = Truncate(std::clamp(share, 0.2, 0.8) * static_cast<double>(over.target - under.target));
        }
        target = std::clamp(from.target + step, under.target + 1, over.target - 1);
        FormLayers(search, target, mostLayers);
    }
    // If no trial stayed under the goal, the smallest target in a single layer is the nearest to
    // be had.
    const Trial best = under.WasMade() ? under : Trial{least, 0, 1};
    // The last trial may have been too large, so the layers are formed again unless they already
    // are those of `best`.
    if (best.target != target || best.numLayers != options.numLayers) FormLayers(search, best.target, best.numLayers);
}

void VexaImageEncoder::AllocateLayers() {
    // The extra channels' packets are as many as the layers, and the tiles may have been coded again.
    alphaSizeCache.reset();
    transparencySizeCache.reset();
    // Nothing is cut in this mode. The layers still count as formed, or the alpha and transparency
    // queries would go on answering kUnknown.
    if (options.rateMode == kVexaRateNoAllocation) {
        layersFormed = true;
        return;
    }
    const GrowingArray<VexaEncContext*> groups =
        CollectContexts(0, tiles.numTiles, [&](int32_t c) { return IsColorChannel(options, c); });
    const bool weighsRegion = options.hasAlpha && options.alphaMode == kVexaAlphaWeight;
    // Maps weights of 1 to 100 in a straight line onto about 1 to 256. A weight of 0 counts as 1.
    const float regionWeight =
        weighsRegion ? static_cast<float>(std::max(options.alphaWeight, 1u)) * 2.5757575f - 1.5757576f : 1.0f;
    const bool shiftsRegion = options.hasAlpha && options.alphaMode == kVexaAlphaShift;
    const VexaLayerSearch search{groups, slopes, regionWeight, shiftsRegion ? slopes.RegionBoost() : 0.0f, progress};

    // A PSNR target names no number of bytes, so ComputeTargetSize and FitSize are passed over. A
    // lossless image takes the other branch, where its target is the full size.
    if (options.rateMode == kVexaRatePsnr && !options.lossless) {
        Require(std::isfinite(options.psnrTarget), kVexaBadArgument);
        const double samples = static_cast<double>(Area(tiles.geometry->GetImageRect())) * options.numColorChannels;
        StoreNumLayers(options, 1);
        VexaPsnrTarget target{options.psnrTarget, samples, 1, 1.0f, !isIrreversible};
        if (UsesComponentTransform(options)) {  // The luminance alone stands for the three channels.
            // In three colours, 1000 by 1000 pixels are 3,000,000 samples, of which the 1,000,000
            // of luminance count.
            target.numSamples /= 3;
            target.stride = options.numColorChannels;
            target.weight = isIrreversible ? 1.0f : 3.0f;
        }
        AllocateLayersByPsnr(search, target);
    } else {
        const int64_t target = ComputeTargetSize(options.rateMode == kVexaRateWeightedQuality);
        FormLayers(search, target, kMostLayers);
        if (options.rateMode == kVexaRateFileSize && !HostGaveTargetCodeBytes(options)) {
            if (!options.lossless) FitSize(search, SizeMeasure::kFile, options.targetFileSize, target);
            // Counted from the layers themselves, since FitSize may have moved away from `target`.
            // The stored target and quality then describe the outcome and not the estimate.
            const int64_t colourBytes = SumLayerBytes([&](int32_t c) { return IsColorChannel(options, c); });
            StoreTargetCodeBytes(options, AsTarget(colourBytes));
            options.quality = std::clamp(PercentOfFull(colourBytes), 1u, 100u);
        } else if (!options.lossless) {
            // The allowances for headers that gave `target` do not hold for small tiles, so the size is counted.
            switch (options.rateMode) {
                case kVexaRateBitsPerPixel:
                    FitSize(search, SizeMeasure::kFile, BytesAt(options.bitsPerPixel), target);
                    break;
                case kVexaRateCodeBytes:
                    FitSize(search, SizeMeasure::kColourPackets, options.targetBytes, target);
                    break;
                case kVexaRateColourBitsPerPixel:
                    FitSize(search, SizeMeasure::kColourPackets, BytesAt(options.colourBitsPerPixel), target);
                    break;
                // A percentage names no size to meet, so the first layers stand.
                default: break;
            }
        }
    }
    layersFormed = true;
}

// All of the file but the packets' headers and bodies.
int64_t VexaImageEncoder::SizeAroundPackets(uint32_t numLayers) const {
    // The plan is local because the headers are built only to be measured; the one used for
    // writing stays untouched, and `numLayers` may differ from that in the options.
    VexaStreamPlan plan;
    // BuildMainHeader fills `plan`, which SizeOfTileMarkers reads, so it has to run before the
    // loop. The added marker is the one that ends the code stream.
    int64_t size = std::ssize(BuildBoxes()) + std::ssize(BuildMainHeader(plan, numLayers)) + kMarkerSize;
    for (int32_t tile = 0; tile < tiles.numTiles; ++tile)
        size +=
            SizeOfTileMarkers(plan, CollectContexts(tile, tile + 1, [&](int32_t c) { return IsWritten(options, c); }));
    return size;
}

int64_t VexaImageEncoder::EstimateFileSize() const {
    const auto isWritten = [&](int32_t c) { return IsWritten(options, c); };
    return SizeAroundPackets(options.numLayers) + ComputePacketBytes(isWritten) + SumLayerBytes(isWritten);
}

// Forms the layers for the current mode and returns the file size they give, without writing.
// `qualityPercent` matters only in the two quality modes and is ignored in the others.
int64_t VexaImageEncoder::OptimizeImage(uint32_t qualityPercent) {
    RequireCompressed();
    const bool hasFileTarget = options.rateMode == kVexaRateFileSize;
    if (options.rateMode == kVexaRateQuality || options.rateMode == kVexaRateQualityAlt) quality = qualityPercent;
    uint32_t steps = kFileSizeProgressSteps;
    if (!hasFileTarget) FindQualityNumbersEmbedded(steps);
    progress.Begin(static_cast<int32_t>(steps));

    // Drops a target left by an earlier run or just stored by FindQualityNumbersEmbedded, so that
    // the one kept afterwards comes from this allocation.
    StoreTargetCodeBytes(options, kNoTargetCodeBytes);
    AllocateLayers();
    if (!hasFileTarget)
        StoreTargetCodeBytes(options, AsTarget(SumLayerBytes([&](int32_t c) { return IsWritten(options, c); })));
    const int64_t size = EstimateFileSize();
    progress.Step(static_cast<int32_t>(steps));
    if (options.progressPerStage) progress.End();
    return size;
}

// Lists qualities that lead up to the target and sets `count`. The pointer is to the encoder's own
// array, which the next call overwrites. The call can also store a target in code bytes and, in
// the file size mode, change options.quality.
uint32_t* VexaImageEncoder::FindQualityNumbersEmbedded(uint32_t& count) {
    count = 0;
    const bool hasFileTarget = options.rateMode == kVexaRateFileSize;
    // Until all tiles are compressed the full size is not known, so a file size cannot be turned
    // into a quality and the count stays 0.
    if (hasFileTarget && numCompressedTiles != tiles.numTiles) return qualitySizes.data();

    uint32_t end = options.lossless ? 100 : quality;
    if (hasFileTarget && !options.lossless) {
        end = PercentOfFull(CorrectTargetSize(options.targetFileSize - ExtraChannelsCodeSize() -
                                              kTilePartHeaderSize * tiles.numTiles - kMainHeaderSize));
    }
    end = std::min(end, 100u);
    if (options.targetCodeBytes == kNoTargetCodeBytes)
        StoreTargetCodeBytes(options, AsTarget(ComputeTargetSize(false)));
    if (options.targetCodeBytes <= kSmallestLayer) qualitySizes[0] = quality;
    // Lossless gives at most 1, 21, 41, 61 and 81. Otherwise the step is a tenth of `end`: 50
    // gives 1, 6 and so on to 46. An `end` of 19 still steps by 1 and can write 18 entries, the
    // most the array has to hold.
    ForEachQualityStep(end, options.lossless ? 20 : end / 10, options.targetCodeBytes, false,
                       [&](uint32_t percent, int64_t) { qualitySizes[count++] = percent; });
    return qualitySizes.data();
}

// The sum is kept until AllocateLayers clears it; a change to the options alone does not refresh
// it.
int64_t VexaImageEncoder::GetAlphaChannelCodeStreamSize() {
    if (!layersFormed) return kUnknown;
    const int64_t numExtra = int64_t{NumCodedComponents()} - options.numColorChannels;
    if (numExtra == 0) return 0;
    if (!alphaSizeCache) {
        const auto isExtra = [&](int32_t c) { return !IsColorChannel(options, c); };
        const auto hasPackets = [&](int32_t c) {
            return isExtra(c) && (options.writeTransparency || !IsTransparency(options, c));
        };
        // In this order the components fill tile-parts of their own, so each extra channel adds
        // one header in each tile. In the others it adds none.
        const int64_t tileParts = options.progressionOrder == kVexaCPRL ? numExtra * tiles.numTiles : 0;
        alphaSizeCache = SumLayerBytes(isExtra) + ComputePacketBytes(hasPackets) + tileParts * kTilePartHeaderSize;
    }
    return *alphaSizeCache;
}

int64_t VexaImageEncoder::GetTransparencyCodeStreamSize() {
    if (!layersFormed) return kUnknown;
    if (!options.hasTransparency) return 0;
    if (!transparencySizeCache) {
        const auto isTransparency = [&](int32_t c) { return IsTransparency(options, c); };
        const int64_t tileParts = options.progressionOrder == kVexaCPRL ? tiles.numTiles : 0;
        transparencySizeCache = SumLayerBytes(isTransparency) +
                                (options.writeExtraChannels ? ComputePacketBytes(isTransparency) : 0) +
                                tileParts * kTilePartHeaderSize;
    }
    return *transparencySizeCache;
}

// These two are of the extra channels that are written.
int64_t VexaImageEncoder::ExtraChannelsCodeSize() const {
    return SumLayerBytes([&](int32_t c) { return IsWrittenExtraChannel(options, c); });
}

int64_t VexaImageEncoder::ExtraChannelsStreamSize() const {
    // Packet headers depend on the layers, so before these are formed only the bodies are given.
    // The length limits below add this to other sizes, so it must not be kUnknown.
    if (!layersFormed) return ExtraChannelsCodeSize();
    const int64_t numExtra = int64_t{NumWrittenComponents()} - options.numColorChannels;
    const int64_t tileParts = options.progressionOrder == kVexaCPRL ? numExtra * tiles.numTiles : 0;
    return ExtraChannelsCodeSize() + ComputePacketBytes([&](int32_t c) { return IsWrittenExtraChannel(options, c); }) +
           tileParts * kTilePartHeaderSize;
}

// A share of the code allows for the headers of large tiles. Those of small ones have to be counted.
int64_t VexaImageEncoder::GetMaxCodeStreamLength() const {
    // This allowance can be made at any time. Once all tiles are compressed, the parts are counted
    // as well and the larger figure wins.
    int64_t length = kRequestedLayers * kTilePartHeaderSize * tiles.numTiles + kFileHeaderSize +
                     Truncate(static_cast<double>(codedBytesColour) * 1.070633888244629) + ExtraChannelsStreamSize();
    if (numCompressedTiles == tiles.numTiles) {
        CheckCodingOptions();
        // A quality of 99 steps by 19 through 1, 20, 39, 58, 77 and 96, which makes seven layers
        // with the target.
        const uint32_t numLayers = options.rateMode == kVexaRateNoAllocation ? options.numLayers : kMostLayersNearFull;
        int64_t counted = SizeAroundPackets(numLayers);
        for (const VexaEncContext* context :
             CollectContexts(0, tiles.numTiles, [&](int32_t c) { return IsWritten(options, c); }))
            counted += static_cast<int64_t>(context->CodedSize()) +
                       EstimateLongestHeaders(*context, static_cast<int>(numLayers));
        length = std::max(length, counted);
    }
    // Rounds up to a multiple of 1,024, so 10,001 becomes 10,240.
    return CeilDiv(length, 1024) * 1024;
}

// Assumes one tile-part for each tile, against five in the allowance for the longest stream.
int64_t VexaImageEncoder::GetMinCodeStreamLength() const {
    return MinimumSize(codedBytesColour) + kTilePartHeaderSize * tiles.numTiles + kFileHeaderSize +
           ExtraChannelsStreamSize();
}

int64_t VexaImageEncoder::UpdateCodestreamSize(uint32_t oldOrder, uint32_t bytes, uint32_t newOrder) const {
    // Only the tile-part headers change with the order. Going from 1 to 5 tile-parts on each of 4
    // tiles adds 16 headers to `bytes`.
    const auto before = TilePartsIn(oldOrder, options.numLayers), after = TilePartsIn(newOrder, options.numLayers);
    return before && after ? bytes + (*after - *before) * kTilePartHeaderSize : kUnknown;
}

// Has the same effects on the options as FindQualityNumbersEmbedded.
int32_t VexaImageEncoder::NumProgressionStepsInEncodeImage() {
    uint32_t count = 0;
    FindQualityNumbersEmbedded(count);
    return static_cast<int32_t>(count + TilePartsIn(options.progressionOrder, options.numLayers).value_or(0));
}
