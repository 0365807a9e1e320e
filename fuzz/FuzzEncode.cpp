/*
 * Encodes a small picture with options that are often contradictory, and checks whatever the
 * encoder accepts. The first 19 bytes of the input set the options, the next 32 are set aside for
 * geometry and calls, and the rest is the pattern for the samples. An encode may be refused as a
 * bad argument or for want of memory; a file that does come out must be well formed, and the
 * components that were coded without loss must decode to the same samples.
 */
#include <algorithm>
#include <cmath>

#include "Targets.h"
#include "support/StrictWalk.h"

namespace {

Tiling ChooseTiling(Choices& choose) {
    Tiling tiling;
    if (choose.Flag()) tiling.origin = {choose.Below(256), choose.Below(256)};
    if (!choose.Flag()) return tiling;
    const int32_t width = 3 + choose.Below(64), height = 3 + choose.Below(64);
    tiling.tile = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    // The tile origin lies at most a tile less one before the image origin, so the first tile
    // always holds part of the image. With an origin of 10 and a width of 5, it falls between 6
    // and 10.
    tiling.tileOrigin = {std::max(tiling.origin.x - choose.Below(width), 0),
                         std::max(tiling.origin.y - choose.Below(height), 0)};
    return tiling;
}

/// Each byte of the pattern becomes the top of a sample, so that extremes are as likely as anything.
Samples MakeSamples(int32_t width, int32_t height, const std::vector<uint32_t>& depths,
                    std::span<const uint8_t> pattern) {
    if (pattern.empty()) return Samples::Synthetic(width, height, depths);
    Samples samples(width, height, depths.size());
    size_t next = 0;
    for (size_t c = 0; c < depths.size(); ++c) {
        // The product repeats the byte four times, and the shift keeps the top bits: 0xAB at depth
        // 12 becomes 0xABA. 0 and 0xFF give the least and the greatest value at every depth. The
        // depth must not be 0, as a shift by 32 is undefined.
        for (uint32_t& sample : samples.planes[c])
            sample = pattern[next++ % pattern.size()] * 0x01010101u >> (32 - depths[c]);
    }
    return samples;
}

// Takes its own copy of the choices, so the caller's position does not move. It draws 19 bytes at
// most, which is kOptionChoices.
void ChooseOptions(Choices choose, VexaEncOpt& o) {
    const uint32_t flags = choose.Byte() | choose.Byte() << 8;
    // One bit for each of the 16 switches. A set bit flips what the caller prepared, so zeros
    // leave the lossless setup as it was.
    for (int bit = 0; uint32_t * field : {&o.lossless, &o.isIrreversible, &o.useMCT, &o.bypass, &o.resetContexts,
                                          &o.termAll, &o.verticallyCausal, &o.predictableTerm, &o.segmentationSymbols,
                                          &o.useSOP, &o.useEPH, &o.hasAlpha, &o.hasTransparency, &o.writeTransparency,
                                          &o.writeExtraChannels, &o.progressPerStage}) {
        *field ^= flags >> bit++ & 1;
    }
    o.numColorChannels -= choose.Below(o.numComponents);
    // May be negative: with one component it is 0, -1 or -2.
    o.alphaComponent = static_cast<int32_t>(o.numComponents) - 1 - choose.Below(3);
    // Uses the colour count as just lowered, and may point past the last component.
    o.transparencyComponent = o.numColorChannels + choose.Below(3);
    o.alphaMode = 1 + choose.Below(2);
    o.alphaWeight = choose.Byte();
    // Reaches 33, one more than JPEG 2000 allows. Likewise xcb + ycb below can come to 15, where
    // the standard stops at 12.
    o.numLevels = choose.Below(34);
    o.xcb = 2 + choose.Below(9);
    o.ycb = 2 + choose.Below(4);
    o.progressionOrder = choose.Below(5);
    o.numLayers = 1 + choose.Below(4);
    o.rateMode = choose.Below(12);
    o.quality = choose.Byte();
    o.targetFileSize = o.targetBytes = 40 * choose.Byte();
    o.bitsPerPixel = o.colourBitsPerPixel = choose.Below(32);
    o.psnrTarget = static_cast<float>(choose.Byte()) - 20;
    o.gainScale = choose.Flag() ? std::ldexp(1.0f, choose.Below(256) - 128) : 0;
}

// Makes the calls that a host may make between compressing and writing. Their results are ignored;
// only kVexaUnexpected is a finding.
void Look(Encoder& encoder, Choices& choose) {
    uint32_t count = 0;
    VexaImageOptimizeImage(encoder, choose.Byte(), nullptr, nullptr);
    VexaImageFindQualityNumbersEmbedded(encoder, &count);
    VexaImageGetMaxCodeStreamLength(encoder);
    VexaImageGetTransparencyCodeStreamSize(encoder);
    VexaImageSetAlphaChannelsForPreview(encoder, choose.Flag(), choose.Flag());
    const int32_t tile = choose.Below(VexaImageGetNumTiles(encoder));
    const VexaTileGeometry& g = *VexaTileComponentGetTileGeometryParams(VexaImageGetTileComponent(encoder, tile, 0));
    // Starts inside the tile, and the far edges stay at the tile's own, so the area is not empty
    // unless the tile is.
    const int32_t x = g.x0 + choose.Share(g.x1 - g.x0), y = g.y0 + choose.Share(g.y1 - g.y0);
    VexaImageGetPreviewDataOfRegion(encoder, tile, x, g.x1, y, g.y1, choose.Below(8), choose.Flag());
    VexaImageDataDestroy(VexaImageZoom(encoder, tile, choose.Below(4), x, g.x1, y, g.y1, nullptr, nullptr,
                                       std::ldexp(1.0f, 2 - choose.Below(40))));
    Demand(VexaImageGetErrorDetails(encoder).code != kVexaUnexpected, "code 32");
}

void CheckLossless(const Encoder& encoder) {
    const VexaEncOpt& o = *encoder.options;
    // `c` counts the components given to the encoder, and `written` the planes in the file. They
    // part once a component is left out: if component 2 of four is skipped, component 3 is
    // compared with plane 2.
    for (uint32_t c = 0, written = 0; c < o.numComponents; ++c) {
        const bool isColour = c < o.numColorChannels;
        if (!isColour && (!o.writeExtraChannels || (o.hasAlpha && static_cast<int32_t>(c) == o.alphaComponent) ||
                          (o.hasTransparency && !o.writeTransparency && c == o.transparencyComponent))) {
            continue;
        }
        // Decoded again for each component, because a request has one depth and the components may
        // differ in theirs.
        const Samples decoded = DecodeAll(encoder.out.bytes, {.depth = encoder.depths[c]});
        Demand(decoded.planes.size() > written, "the file does not decode");
        // Extra channels must survive exactly whatever the colour options say.
        const bool isExact = !isColour || (o.lossless && !o.isIrreversible);
        Demand(!isExact || decoded.planes[written] == encoder.samples.planes[c], "a lossless encode lost something");
        ++written;
    }
}

}  // namespace

void FuzzEncode(std::span<const uint8_t> input) {
    constexpr size_t kOptionChoices = 19, kOtherChoices = 32;
    Choices choose(input.subspan(std::min(kOptionChoices, input.size())));
    const int32_t width = 1 + choose.Below(48), height = 1 + choose.Below(48);
    // All components share a depth from 1 to 28, and a zero byte gives 8. The flag below gives the
    // last one a depth of its own.
    std::vector<uint32_t> depths(1 + choose.Below(5), 1 + (choose.Byte() + 7) % 28);
    if (choose.Flag()) depths.back() = 1 + choose.Below(16);
    const std::span<const uint8_t> pattern = input.subspan(std::min(kOptionChoices + kOtherChoices, input.size()));

    Encoder encoder(MakeSamples(width, height, depths, pattern), depths, ChooseTiling(choose));
    encoder.MakeLossless();
    // Must follow MakeLossless, as it flips and lowers the values set there. It reads the input
    // from its start again, apart from `choose`.
    ChooseOptions(Choices(input), *encoder.options);
    const uint32_t flags = choose.Byte();
    const bool isStreamed = flags & 1;
    encoder.out.isSeekable = !(flags & 2);
    encoder.hasTemp = !(flags & 4);
    if (flags & 8) encoder.UseInterleavedTiles();
    // Encode then runs on an encoder that has already compressed and been queried, which must not
    // harm the file.
    if (flags & 16 && !isStreamed && encoder.Compress() == kVexaOk) Look(encoder, choose);

    const int32_t status = encoder.Encode(isStreamed);
    Demand(status == kVexaOk || status == kVexaBadArgument || status == kVexaOutOfMemory, "an unexpected status");
    if (status != kVexaOk) return;
    Demand(FindFormalFault(encoder.out.bytes).empty(), "the file is not well formed");
    CheckLossless(encoder);
}
