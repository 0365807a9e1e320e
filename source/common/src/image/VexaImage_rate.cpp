// Rate control: the byte target of each rate mode, the layers that lead up to it, and the size queries. "Full" is the
// size of the colour components' code with every pass.

#include "VexaLayerFormation.h"
#include "image/VexaImageEncoder.h"

namespace {

constexpr uint32_t kRequestedLayers = 5;
constexpr int kMaxSizePasses = 5;
constexpr int32_t kFileSizeProgressSteps = 15;
constexpr int64_t kUnknown = -1;

// Allowances for what is not code, in bytes.
constexpr int64_t kTilePartHeaderSize = kSOTSize + kMarkerSize;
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

int64_t Truncate(double value) {
    return static_cast<int64_t>(Limit(value, -0x1p62, 0x1p62));
}

int64_t PercentOf(uint32_t percent, int64_t size) {
    return Truncate(static_cast<float>(percent) / 100 * static_cast<float>(size));
}

int32_t AsTarget(int64_t size) {
    return static_cast<int32_t>(Limit<int64_t>(size, 0, std::numeric_limits<int32_t>::max()));
}

bool IsNearFileSize(int64_t estimate, int64_t target) {
    const double ratio = static_cast<float>(estimate) / static_cast<float>(std::max<int64_t>(target, 1));
    return std::abs(estimate - target) <= 400 ||
           (ratio >= 0.995 && ratio <= 1.005 && estimate >= target - 512 && estimate < target + 512);
}

}  // namespace

template <class Select>
int64_t VexaImageEncoder::SumLayerBytes(Select select) const {
    size_t sum = 0;
    for (const VexaEncContext* context : CollectContexts(0, tiles.numTiles, select))
        sum += context->GetLayerBytesTotal();
    return static_cast<int64_t>(sum);
}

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

std::optional<int64_t> VexaImageEncoder::TilePartsIn(uint32_t order, int64_t numLayers) const {
    const std::optional<int64_t> perTile = TilePartsPerTile(order, numLayers, tiles.maxRes, NumWrittenComponents());
    return perTile ? std::optional(*perTile * tiles.numTiles) : std::nullopt;
}

bool VexaImageEncoder::WritesExtraChannels() const {
    return options.writeExtraChannels && !IsColorChannel(options, tiles.numComponents - 1);
}

int64_t VexaImageEncoder::MinimumSize(int64_t base) const {
    const VexaImageGeometryParams& siz = tiles.geometry->GetParams();
    const double perTile =
        static_cast<double>(CeilDiv(int64_t{siz.XTsiz} * siz.YTsiz, 65536)) *
        static_cast<double>(CeilDiv(siz.depths[0], 8) * CeilDiv(options.numColorChannels + 1, 3) * 15);
    return std::min(std::max(CeilDiv(base, 100), Truncate(perTile * tiles.numTiles)), codedBytesColour);
}

int64_t VexaImageEncoder::ClampSize(int64_t size, int64_t base) const {
    return std::clamp(size, MinimumSize(base), codedBytesColour);
}

uint32_t VexaImageEncoder::PercentOfFull(int64_t size) const {
    if (codedBytesColour == 0) return 100;
    return std::max(TruncateToInt(static_cast<float>(size * 100) / static_cast<float>(codedBytesColour) + 0.5), 0);
}

// From a size of code and packet headers to the size of the code alone.
int64_t VexaImageEncoder::CorrectTargetSize(int64_t size) {
    const uint32_t percent = std::clamp(PercentOfFull(size), 2u, 101u) - 1;
    const float factor = VexaSizeFactors[percent];
    const auto layers = static_cast<float>(percent < kRequestedLayers ? percent - 1 : kRequestedLayers);
    int64_t target = Truncate(static_cast<float>(std::max<int64_t>(size, 0)) / (factor + 0.1f * layers * (factor - 1)));
    if (options.targetFileSize >= GetMaxCodeStreamLength()) {
        target = codedBytesColour;
    } else if (target > codedBytesColour) {
        target = Truncate(static_cast<double>(codedBytesColour) / 1.1);
    }
    options.quality = PercentOfFull(target);
    return target;
}

int64_t VexaImageEncoder::TargetOfFileSize() {
    if (options.targetCodeBytes != kUnknown) {
        options.quality = std::max(PercentOfFull(options.targetCodeBytes), 2u) - 1;
        return options.targetCodeBytes;
    }
    int64_t size = options.targetFileSize;
    if (NumWrittenComponents() > static_cast<int32_t>(options.numColorChannels)) {
        size -= layersFormed ? ExtraChannelsStreamSize() : codedBytesAll - codedBytesColour;
    }
    const int64_t tileParts =
        TilePartsIn(options.progressionOrder, kRequestedLayers).value_or(kRequestedLayers * int64_t{tiles.numTiles});
    return CorrectTargetSize(size - kTilePartHeaderSize * tileParts - kFileHeaderSize);
}

int64_t VexaImageEncoder::ComputeTargetSize(bool weighted) {
    if (options.lossless) return codedBytesColour;
    const int64_t base = weighted ? weightedBudget : codedBytesColour;
    const auto pixels = static_cast<double>(Area(tiles.geometry->GetImageRect()));
    const auto bytesAt = [&](double bitsPerPixel) { return Truncate(bitsPerPixel * pixels / 8); };
    // The packet headers are allowed a fiftieth of a bit for each pixel.
    constexpr double kHeaderBits = 0.02;
    const double colourHeaderBits = kHeaderBits * options.numColorChannels / tiles.numComponents;
    const int32_t depth = tiles.geometry->GetDepth(0);
    switch (options.rateMode) {
        case kVexaRateFileSize: return ClampSize(TargetOfFileSize(), base);
        case kVexaRateCodeBytes:
            return ClampSize(options.targetBytes - bytesAt(colourHeaderBits * (depth & ~7) / depth), base);
        case kVexaRateColourBitsPerPixel:
            return ClampSize(bytesAt(options.colourBitsPerPixel) - bytesAt(colourHeaderBits), base);
        case kVexaRateBitsPerPixel: {
            const int64_t others = kTilePartHeaderSize * tiles.numTiles * tiles.numComponents + kMainHeaderSize +
                                   codedBytesAll - codedBytesColour;
            return ClampSize(bytesAt(options.bitsPerPixel) - bytesAt(kHeaderBits) - others, base);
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
    for (uint32_t percent = 1; percent < end && previous < target; percent += std::max(step, 1u)) {
        const int64_t size = SizeFromQuality(percent, weighted);
        if (size > previous + kSmallestLayer) visit(percent, size);
        previous = size;
    }
}

GrowingArray<int64_t> VexaImageEncoder::ComputeLayerTargets() {
    const bool weighted = options.rateMode == kVexaRateWeightedQuality;
    const int64_t target = ComputeTargetSize(weighted);
    const uint32_t percent = std::min(options.lossless                        ? 100
                                      : options.rateMode == kVexaRateFileSize ? PercentOfFull(target)
                                                                              : quality,
                                      100u);
    GrowingArray<int64_t> targets;
    ForEachQualityStep(percent, percent / kRequestedLayers, target, weighted, [&](uint32_t, int64_t size) {
        if (size <= target) targets.Append(size);
    });
    targets.Append(target);
    return targets;
}

void VexaImageEncoder::AllocateLayers() {
    if (options.rateMode == kVexaRateNoAllocation) {
        layersFormed = true;
        return;
    }
    const GrowingArray<VexaEncContext*> groups =
        CollectContexts(0, tiles.numTiles, [&](int32_t c) { return IsColorChannel(options, c); });
    const bool weighsRegion = options.hasAlpha && options.alphaMode == kVexaAlphaWeight;
    const float regionWeight =
        weighsRegion ? static_cast<float>(std::max(options.alphaWeight, 1u)) * 2.5757575f - 1.5757576f : 1.0f;
    const VexaLayerSearch search{groups, slopes, regionWeight, progress};

    if (options.rateMode == kVexaRatePsnr && !options.lossless) {
        Require(std::isfinite(options.psnrTarget), kVexaBadArgument);
        const double samples = static_cast<double>(Area(tiles.geometry->GetImageRect())) * options.numColorChannels;
        StoreNumLayers(options, 1);
        // With a component transform, the luminance alone stands for the three channels.
        AllocateLayersByPsnr(search, UsesComponentTransform(options)
                                         ? VexaPsnrTarget{options.psnrTarget, samples / 3, options.numColorChannels,
                                                          options.isIrreversible ? 1.0f : 3.0f}
                                         : VexaPsnrTarget{options.psnrTarget, samples, 1, 1.0f});
    } else {
        const GrowingArray<int64_t> targets = ComputeLayerTargets();
        StoreNumLayers(options, static_cast<uint32_t>(targets.size()));
        AllocateLayersBySize(search, targets, codedBytesColour);
    }
    layersFormed = true;
}

int64_t VexaImageEncoder::EstimateFileSize(int64_t codeBytes) const {
    const int64_t numComponents = options.writeExtraChannels ? tiles.numComponents : options.numColorChannels;
    const int64_t numPackets = numComponents * (tiles.maxRes + 1) * tiles.numTiles * options.numLayers;
    const int64_t markersPerPacket = (options.useSOP ? kSOPSize : 0) + (options.useEPH ? kMarkerSize : 0);
    return codeBytes + ComputePacketBytes([&](int32_t c) { return IsWritten(options, c); }) +
           numPackets * markersPerPacket +
           kTilePartHeaderSize * TilePartsIn(options.progressionOrder, options.numLayers).value_or(0) + kFileHeaderSize;
}

int64_t VexaImageEncoder::OptimizeImage(uint32_t qualityPercent) {
    RequireCompressed();
    const bool hasFileTarget = options.rateMode == kVexaRateFileSize;
    if (options.rateMode == kVexaRateQuality || options.rateMode == kVexaRateQualityAlt) quality = qualityPercent;
    uint32_t steps = kFileSizeProgressSteps;
    if (!hasFileTarget) FindQualityNumbersEmbedded(steps);
    progress.Begin(static_cast<int32_t>(steps));

    options.targetCodeBytes = kUnknown;
    int64_t estimate = 0;
    for (int pass = 1; pass <= kMaxSizePasses; ++pass) {
        AllocateLayers();
        const int64_t colourBytes = SumLayerBytes([&](int32_t c) { return IsColorChannel(options, c); });
        const int64_t codeBytes = SumLayerBytes([&](int32_t c) { return IsWritten(options, c); });
        estimate = EstimateFileSize(codeBytes);
        options.targetCodeBytes = AsTarget(hasFileTarget ? colourBytes : codeBytes);
        if (!hasFileTarget) break;

        options.quality = std::clamp(PercentOfFull(colourBytes), 1u, 100u);
        const int64_t shortfall = options.targetFileSize - estimate;
        const bool isAtLimit =
            shortfall > 0 ? colourBytes >= codedBytesColour : colourBytes < MinimumSize(codedBytesColour);
        if (options.lossless || isAtLimit || IsNearFileSize(estimate, options.targetFileSize)) break;
        if (pass < kMaxSizePasses) options.targetCodeBytes = AsTarget(colourBytes + shortfall);
    }
    progress.Step(static_cast<int32_t>(steps));
    if (options.progressPerStage) progress.End();
    return std::max(std::min(estimate, GetMaxCodeStreamLength()), GetMinCodeStreamLength());
}

uint32_t* VexaImageEncoder::FindQualityNumbersEmbedded(uint32_t& count) {
    count = 0;
    const bool hasFileTarget = options.rateMode == kVexaRateFileSize;
    // A target worked out too early would be taken for the real one when the image is encoded.
    if (hasFileTarget && numCompressedTiles != tiles.numTiles) return qualitySizes.data();

    uint32_t end = options.lossless ? 100 : quality;
    if (hasFileTarget && !options.lossless) {
        const int64_t extra = WritesExtraChannels() ? codedBytesAll - codedBytesColour : 0;
        end = PercentOfFull(
            CorrectTargetSize(options.targetFileSize - extra - kTilePartHeaderSize * tiles.numTiles - kMainHeaderSize));
    }
    end = std::min(end, 100u);
    if (options.targetCodeBytes == kUnknown) options.targetCodeBytes = AsTarget(ComputeTargetSize(false));
    if (options.targetCodeBytes <= kSmallestLayer) qualitySizes[0] = quality;
    ForEachQualityStep(end, options.lossless ? 20 : end / 10, options.targetCodeBytes, false,
                       [&](uint32_t percent, int64_t) { qualitySizes[count++] = percent; });
    return qualitySizes.data();
}

int64_t VexaImageEncoder::GetAlphaChannelCodeStreamSize() {
    if (!layersFormed) return kUnknown;
    const int64_t numExtra = int64_t{NumCodedComponents()} - options.numColorChannels;
    if (numExtra == 0) return 0;
    if (!alphaSizeCache) {
        const auto isExtra = [&](int32_t c) { return !IsColorChannel(options, c); };
        const auto hasPackets = [&](int32_t c) {
            return isExtra(c) && (options.writeTransparency || !IsTransparency(options, c));
        };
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

// What the extra channels that are written add.
int64_t VexaImageEncoder::ExtraChannelsStreamSize() {
    if (!WritesExtraChannels()) return 0;
    const bool omitsTransparency = options.hasTransparency && !options.writeTransparency;
    return GetAlphaChannelCodeStreamSize() - (omitsTransparency ? GetTransparencyCodeStreamSize() : 0);
}

int64_t VexaImageEncoder::GetMaxCodeStreamLength() {
    const int64_t length = kRequestedLayers * kTilePartHeaderSize * tiles.numTiles + kFileHeaderSize +
                           Truncate(static_cast<double>(codedBytesColour) * 1.070633888244629) +
                           ExtraChannelsStreamSize();
    return CeilDiv(length, 1024) * 1024;
}

int64_t VexaImageEncoder::GetMinCodeStreamLength() {
    return MinimumSize(codedBytesColour) + kTilePartHeaderSize * tiles.numTiles + kFileHeaderSize +
           ExtraChannelsStreamSize();
}

int64_t VexaImageEncoder::UpdateCodestreamSize(uint32_t oldOrder, uint32_t bytes, uint32_t newOrder) const {
    const auto before = TilePartsIn(oldOrder, options.numLayers), after = TilePartsIn(newOrder, options.numLayers);
    return before && after ? bytes + (*after - *before) * kTilePartHeaderSize : kUnknown;
}

int32_t VexaImageEncoder::NumProgressionStepsInEncodeImage() {
    uint32_t count = 0;
    FindQualityNumbersEmbedded(count);
    return static_cast<int32_t>(count + TilePartsIn(options.progressionOrder, options.numLayers).value_or(0));
}
