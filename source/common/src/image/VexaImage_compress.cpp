// Opening an image for encoding, and coding its tiles in memory.

#include "image/VexaImageEncoder.h"
#include "samples/VexaSamplePacking.h"
#include "transform/VexaCompTransform.h"

namespace {

// The largest count that the Csiz field of T.800 allows.
constexpr int32_t kMaxComponents = 16384;
/// The component transform and the wavelet add up to five bits, and a coefficient has 31.
constexpr int32_t kMaxEncodedDepth = 26;
// Exponents of two: a code-block is at least 4 samples wide and 4 high, and at most 2^5 = 32 high.
// T.800 itself allows greater heights.
constexpr uint32_t kMinBlockExponent = 2;
constexpr uint32_t kMaxBlockHeightExponent = 5;

constexpr size_t kMiB = 1 << 20;

/// What the error of Cb and of Cr weighs when step sizes are chosen.
constexpr float kChromaWeights[] = {1.0f, 0.30693677f, 0.40394247f};

// T.800 B.6: even without a partition a precinct begins at each multiple of 2^15, and only one is coded.
bool LiesInOnePrecinct(const VexaRect& tile) {
    // With the 2^15 of the rule above, 32767 falls in precinct 0 and 32768 in precinct 1.
    const auto precinctOf = [](int32_t position) { return position >> kNoPrecinctPartition; };
    // x1 and y1 are exclusive, so the last sample is what counts: a tile that ends at 32768 still
    // fits in precinct 0, one that ends at 32769 does not.
    return precinctOf(tile.x0) == precinctOf(tile.x1 - 1) && precinctOf(tile.y0) == precinctOf(tile.y1 - 1);
}

// Assumes a geometry is there; the constructor tests the pointer first. The cheap checks of the
// whole image come before the loops, and `can` stops each loop at the first failure, so a bad tile
// or component count is never iterated over.
bool CanEncode(const IVexaImageGeometry& geometry) {
    bool can = !geometry.ParamsAreInConsistent() && !IsEmpty(geometry.GetImageRect()) &&
               geometry.GetNumTiles() <= kMaxTiles && geometry.GetNumComponents() >= 1 &&
               geometry.GetNumComponents() <= kMaxComponents;
    for (int32_t c = 0; can && c < geometry.GetNumComponents(); ++c) {
        // Every component is coded at full size, so a single subsampled one rules out the image.
        can = !geometry.IsSubsampled(c) && geometry.GetDepth(c) >= 1 && geometry.GetDepth(c) <= kMaxEncodedDepth;
    }
    for (int32_t tile = 0; can && tile < geometry.GetNumTiles(); ++tile)
        can = LiesInOnePrecinct(geometry.GetTileRect(tile));
    return can;
}

// Colour channels come first and extra ones after them. With 4 components and 3 colour channels,
// only index 3 can be alpha or transparency. CheckCodingOptions runs this again, because the host
// can change the options after opening.
bool HasValidChannels(const VexaEncOpt& o) {
    const auto count = static_cast<uint32_t>(o.geometry->GetNumComponents());
    const auto isExtra = [&](uint32_t c) { return c >= o.numColorChannels && c < count; };
    return o.numColorChannels >= 1 && o.numColorChannels <= count && (!o.hasAlpha || isExtra(o.alphaComponent)) &&
           (!o.hasTransparency ||
            (isExtra(o.transparencyComponent) && !IsTransparency(o, o.hasAlpha ? o.alphaComponent : -1))) &&
           (!UsesComponentTransform(o) || o.geometry->AllowsComponentTransform());
}

bool HasValidCoding(const VexaEncOpt& o) {
    // ycb is bounded before it is subtracted, so the difference cannot wrap. Written as a sum, a
    // huge xcb from the host could wrap and pass.
    return o.numLevels <= kMaxLevels && o.xcb >= kMinBlockExponent && o.ycb >= kMinBlockExponent &&
           o.ycb <= kMaxBlockHeightExponent && o.xcb <= kMaxBlockExponentSum - o.ycb && std::isfinite(o.gainScale) &&
           o.gainScale >= 0;
}

}  // namespace

// Checks come before anything is sized or initialised from the options. They remain the host's own
// structure, which is why later calls compare them with the copy that InitTileComponents makes.
VexaImageEncoder::VexaImageEncoder(VexaOpenStream& stream, void* tempBase, VexaEncOpt& encodeOptions,
                                   const VexaClientProcs& clientProcs)
    : codeStream(stream), options(encodeOptions), isIrreversible(options.isIrreversible != 0) {
    if (options.rateMode == kVexaRateNoAllocation && options.hasAlpha) options.alphaMode = kVexaAlphaWeight;
    // The order matters: each later test dereferences the geometry or relies on it, so the null
    // test has to be first.
    Require(options.geometry && CanEncode(*options.geometry) && HasValidChannels(options) && HasValidCoding(options),
            kVexaBadArgument);
    if (!HostGaveTargetCodeBytes(options)) StoreTargetCodeBytes(options, kNoTargetCodeBytes);
    if (options.rateMode != kVexaRateFileSize) quality = options.quality;
    progress.SetActions(clientProcs.userActions);
    imageDataSource.Init(clientProcs.imageDataProcs, *options.geometry, options.numColorChannels);
    // Hulls are built only when there is rate allocation, so without it no memory is set aside for
    // them.
    if (options.rateMode != kVexaRateNoAllocation) InitPageCache(tempBase);
    InitTileComponents();
}

void VexaImageEncoder::BeginProgress() {
    // The total covers coding and writing together: 3 coded components in 4 tiles add 12 steps to
    // those of the writing. With progressPerStage each stage counts for itself instead.
    if (options.progressPerStage || options.rateMode == kVexaRateFileSize) return;
    progress.Begin(WrapAdd(NumProgressionStepsInEncodeImage(), NumCodedComponents() * tiles.numTiles));
}

// Without a temporary stream the hulls have one page only, so it is a larger one.
void VexaImageEncoder::InitPageCache(void* tempBase) {
    pageCache.Init(12 * kMiB, tempBase, codeStream->GetStmProcs());
    // Init has to come first, since IsEnabled depends on it. The larger hull page and the 2 MiB of
    // block records add up to the 12 MiB given to Init.
    pageCache.AddEntry(kHullPointEntry, (pageCache.IsEnabled() ? 5 : 10) * kMiB);
    pageCache.AddEntry(kBlockRecordEntry, 2 * kMiB);
}

void VexaImageEncoder::InitTileComponents() {
    // -1 matches no component index, so without alpha the loops skip nothing.
    tiles.absentComponent = options.hasAlpha ? options.alphaComponent : -1;
    tiles.Init(*options.geometry, static_cast<int32_t>(options.numLevels));
    // This copy has two uses: it holds the options that extra channels are coded with, and it is
    // the reference against which CheckCodingOptions finds changes made by the host.
    extraChannelOptions.reset(CreateEncOpt());
    // Without the arrays, which nothing reads: the host need not have kept their counts true.
    VexaEncOpt bare = options;
    bare.layerValues = bare.extraValues = nullptr;
    CloneOptions(*extraChannelOptions, bare);
    // Extra channels are coded reversibly even in an irreversible image. The copy therefore cannot
    // tell what the host asked for, and the member isIrreversible keeps that.
    extraChannelOptions->isIrreversible = 0;
    ForEachPoint({0, 0, tiles.numComponents, tiles.numTiles}, [&](int32_t c, int32_t tile) {
        IVexaTileComponent& component = tiles.Of(tile)[c];
        // True of each extra channel, not of alphaComponent alone. ParamsOf gives such components
        // no region mask.
        component.isAlpha = !IsColorChannel(options, c);
        component.useImageOptions = !component.isAlpha;
        component.imageEncOpt = &options;
        component.encOpt = component.isAlpha ? extraChannelOptions.get() : &options;
    });
}

// The host may adjust targets and what is written between calls, but not what the tiles are coded with.
void VexaImageEncoder::CheckCodingOptions() const {
    using O = VexaEncOpt;
    // These fields fix the shape of the code-blocks and the coding passes, so a change between two
    // tiles would leave them disagreeing with each other.
    for (uint32_t O::*field : {&O::hasAlpha, &O::numColorChannels, &O::useMCT, &O::numLevels, &O::xcb, &O::ycb,
                               &O::resetContexts, &O::termAll, &O::segmentationSymbols}) {
        Require(options.*field == (*extraChannelOptions).*field, kVexaBadArgument);
    }
    // The host may move between modes that allocate rate, but not to or from
    // kVexaRateNoAllocation: the page cache was set up, or left out, for that choice in the
    // constructor.
    Require((options.rateMode == kVexaRateNoAllocation) == (extraChannelOptions->rateMode == kVexaRateNoAllocation) &&
                (options.isIrreversible != 0) == isIrreversible &&
                options.alphaComponent == extraChannelOptions->alphaComponent && HasValidChannels(options),
            kVexaBadArgument);
}

void VexaImageEncoder::RequireCompressed() const {
    CheckCodingOptions();
    // Account takes a tile out before counting it again, so coding one tile twice does not make up
    // for another that was never coded.
    Require(numCompressedTiles == tiles.numTiles, kVexaBadArgument);
}

// The planes of the first `count` components, and of those that the component transform needs for them.
OwnedArray<IVexaImageData> VexaImageEncoder::FwdCompTransformTile(int32_t tile, int32_t count) {
    // Runs on a throw as well, so a failed import leaves no cached samples behind.
    const OnExit release([&] { imageDataSource.ReleaseCache(); });
    const bool transforms = UsesComponentTransform(options);
    // The transform mixes three components, so a request for 1 still yields 3 planes.
    OwnedArray<IVexaImageData> planes(transforms ? std::max(count, 3) : count);
    for (int32_t c = 0; c < std::ssize(planes); ++c) {
        // The plane stays empty: alpha is not coded as a component but serves as the region mask.
        if (c == tiles.absentComponent) continue;
        // Extra channels stay integers because their wavelet is the reversible one.
        const bool isFloat = options.isIrreversible && IsColorChannel(options, c);
        planes[c] = ImportSamples(imageDataSource.GetComponentBuffer(c, tile), tiles.geometry->GetDepth(c),
                                  isFloat ? kVexaFloatSamples : kVexaIntegerSamples);
    }
    if (transforms) FwdCompTransform({&planes[0], &planes[1], &planes[2]});
    return planes;
}

// Empty without a region of interest.
OwnedArray<uint8_t> VexaImageEncoder::FetchRegionMask(int32_t tile) {
    if (!options.hasAlpha) return {};
    const IVexaImageData samples = imageDataSource.GetComponentBuffer(options.alphaComponent, tile);
    const int32_t depth = tiles.geometry->GetDepth(options.alphaComponent);
    const Locked<uint8_t> rows(samples.GetImageBuffer());
    const OwnedArray<uint32_t> line(samples.width);
    // Can start uninitialised because the loop writes every byte.
    OwnedArray<uint8_t> mask(samples.NumSamples(), kUninitialised);
    for (size_t y = 0; y < samples.height; ++y) {
        ReadPackedRow(rows.get() + y * PackedRowSize(samples.width, depth), depth, line);
        // Any opacity counts in full: a sample of 1 marks the region just as 255 does.
        std::ranges::transform(line, &mask[y * samples.width], [](uint32_t sample) { return sample != 0; });
    }
    return mask;
}

VexaTileEncParams VexaImageEncoder::ParamsOf(int32_t tile, int32_t c, const OwnedArray<uint8_t>& regionMask) const {
    const IVexaTileComponent& component = tiles.Of(tile)[c];
    // Quality and gain come from the component's own options where it has them; the remaining
    // choices are those of the image.
    const VexaEncOpt& own = component.GetEncOpt() ? *component.GetEncOpt() : options;
    const VexaImageGeometryParams& siz = tiles.geometry->GetParams();
    // In the order of the T.800 style bits. The two fixed at false are the arithmetic coding
    // bypass and the vertically causal context.
    const VexaCodeBlockStyle style{false, options.resetContexts != 0,   options.termAll != 0,
                                   false, options.predictableTerm != 0, options.segmentationSymbols != 0};
    // The result borrows the mask's memory, so the mask must outlive it; CodeTile holds both.
    return {
        .layout = {tiles.geometry->GetTileRect(tile), tiles.maxRes, static_cast<int>(options.xcb),
                   static_cast<int>(options.ycb), style},
        .depth = tiles.geometry->GetDepth(c),
        .rateMode = options.rateMode,
        .quality = options.lossless ? 100 : own.quality,
        .gainScale = own.gainScale,
        .chromaWeight = options.useMCT && c < 3 ? kChromaWeights[c] : 1.0f,
        .nominalTile = {0, 0, static_cast<int32_t>(siz.XTsiz), static_cast<int32_t>(siz.YTsiz)},
        // A streamed tile is written whole, so nothing would ever read its hulls.
        .buildHulls =
            options.rateMode != kVexaRateNoAllocation && stage != Stage::kStreaming && IsColorChannel(options, c),
        .regionMask = component.isAlpha ? nullptr : regionMask.data(),
        .roiMaxShift = options.alphaMode == kVexaAlphaShift,
    };
}

// With `progressCount`, each component is a step of progress after which the host may cancel.
void VexaImageEncoder::CodeTile(int32_t tile, int32_t* progressCount) {
    OwnedArray<uint8_t> regionMask;
    // The host is asked for alpha before the other components by CompressImage, but after them by
    // CompressTile.
    if (progressCount) regionMask = FetchRegionMask(tile);
    const OwnedArray<IVexaImageData> planes = FwdCompTransformTile(tile, tiles.numComponents);
    if (!progressCount) regionMask = FetchRegionMask(tile);

    // New contexts are gathered here and installed only once all components are coded. A failure
    // or a cancel midway leaves the tile's earlier contexts and the totals as they were.
    const OwnedArray<Owned<VexaEncContext>> contexts(tiles.numComponents);
    for (int32_t c = 0; c < tiles.numComponents; ++c) {
        if (c == tiles.absentComponent) continue;
        IVexaTileComponent& component = tiles.Of(tile)[c];
        // Made once and kept when a tile is coded again.
        for (auto* image : {&component.outputImage, &component.progData}) {
            if (!*image) *image = MakeOwned<IVexaImageData>();
        }
        const VexaTileEncParams params = ParamsOf(tile, c, regionMask);
        contexts[c] = EncodeTileComponent(params, std::move(planes[c]), slopes, pageCache);
        // A region that cannot be shifted is preferred by weight.
        if (params.regionMask && params.roiMaxShift && contexts[c]->roiShift == 0) options.alphaMode = kVexaAlphaWeight;
        // CompressTile passes no count, so it neither reports progress nor looks for a cancel.
        if (!progressCount) continue;
        progress.RaiseIfCancelled();
        progress.Step(++*progressCount);
    }

    // Component 0 is a colour channel and so never the absent one; a context there means the tile
    // was coded before. Its share must be taken out while the old contexts still exist, since
    // Account reads the sizes from them.
    if (tiles.Of(tile)[0].encContext) Account(tile, -1);
    for (int32_t c = 0; c < tiles.numComponents; ++c) tiles.Of(tile)[c].encContext = std::move(contexts[c]);
    Account(tile, +1);
    // Layers formed earlier were made from contexts that may just have been replaced.
    layersFormed = false;
}

// Adds a coded tile to the totals, or takes it out.
void VexaImageEncoder::Account(int32_t tile, int sign) {
    numCompressedTiles += sign;
    for (int32_t c = 0; c < tiles.numComponents; ++c) {
        const VexaEncContext* context = tiles.Of(tile)[c].encContext.get();
        // The absent component has no context, and extra channels stay out of the colour totals.
        if (!context || !IsColorChannel(options, c)) continue;
        // The cast precedes the product so that -1 does not turn into a huge unsigned factor.
        // Recoding a tile from 1000 bytes to 900 subtracts 1000 and then adds 900.
        codedBytesColour += sign * static_cast<int64_t>(context->CodedSize());
        weightedBudget += sign * static_cast<int64_t>(context->weightedBudget);
    }
}

void VexaImageEncoder::CompressImage() {
    CheckCodingOptions();
    Require(stage == Stage::kCompressing, kVexaBadArgument);
    progress.Begin(NumCodedComponents() * tiles.numTiles);
    int32_t count = 0;
    try {
        for (int32_t tile = 0; tile < tiles.numTiles; ++tile) CodeTile(tile, &count);
    } catch (const IVexaException& failure) {
        // Other failures leave the progress open unless it is counted per stage.
        if (options.progressPerStage || failure.code == kVexaCancelled) progress.End();
        throw;
    }
    progress.Step(count);
    if (options.progressPerStage) progress.End();
}

// Tiles may come in any order and more than once; the latest coding replaces the one before.
void VexaImageEncoder::CompressTile(uint32_t tile) {
    CheckCodingOptions();
    Require(stage == Stage::kCompressing, kVexaBadArgument);
    CodeTile(tiles.CheckTile(tile), nullptr);
}
