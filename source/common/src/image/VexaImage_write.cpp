// Writing the file: whole, or tile by tile.

#include "image/VexaImageEncoder.h"
#include "syntax/VexaFileFormat.h"

namespace {

// Puts the image into the stream as file format boxes, a main header, tile-parts and an end
// marker. EncodeImage does so in one call: it allocates the layers, builds boxes and header in
// memory, writes them and all tiles, and fills in the length of the last box. The other way is
// WriteJPXHeaders and then CompressAndWriteTile for each tile, which frees a tile's code once it
// is written. PlanStream has to run before WriteTileParts, as it fills the plan that the
// tile-parts follow. `stage` guards the order of calls and stays at kFinished after a failed
// write.
constexpr float kInchesPerMetre = 39.37008f;
// A T.800 comment segment has at most 65,535 bytes, of which its length and its registration value
// take two each.
constexpr int32_t kMaxCommentSize = 65531;
constexpr int64_t kMaxTileParts = 255;
constexpr int32_t kProgressStepsPerTile = 20;
constexpr uint32_t kNoAssociation = 0xFFFF;

// The host may leave the pointer null if the flag is off or the count is 0; otherwise null is
// refused. The span refers to the host's own array.
template <class T>
std::span<T> HostArray(uint32_t isPresent, T* records, uint32_t count) {
    Require(!isPresent || count == 0 || records, kVexaBadArgument);
    return {records, isPresent ? count : 0};
}

/// The components that go into the code stream, in their order there.
GrowingArray<int32_t> WrittenComponents(const VexaEncOpt& options) {
    // An index into the result is the component's number in the code stream, and the value there
    // its number in the image. The functions below translate through this list.
    GrowingArray<int32_t> written;
    for (int32_t c = 0; c < options.geometry->GetNumComponents(); ++c) {
        if (IsWritten(options, c)) written.Append(c);
    }
    return written;
}

/// T.800 I.5.3.5: those of the palette, if there is one. Where the channels are defined, every component makes one.
GrowingArray<VexaChannelSource> ListChannels(const VexaEncOpt& options, size_t numWritten, bool areDefined) {
    GrowingArray<VexaChannelSource> channels;
    if (options.hasPalette) {
        Require(options.palette, kVexaBadArgument);
        channels = MappingOf(*options.palette, numWritten);
        if (!areDefined) return channels;
    }
    // A palette that makes three channels of component 0, beside an alpha in component 1, gives
    // three mapped channels and then one straight from component 1. The number of mapped ones is
    // fixed first because the loop appends to the same list.
    const size_t numMapped = channels.size();
    for (uint32_t i = 0; i < numWritten; ++i) {
        if (std::ranges::count(std::span(channels).first(numMapped), i, &VexaChannelSource::CMP) == 0)
            channels.Append({i, 0, 0});
    }
    return channels;
}

VexaChannelDefs* DefineChannels(const VexaEncOpt& options, std::span<const int32_t> written,
                                std::span<const VexaChannelSource> channels, VexaBlkAllocator& arena) {
    // The arrays belong to `arena`, which has to outlive the result.
    VexaChannelDefs* defs = arena.New<VexaChannelDefs>();
    defs->numChannels = static_cast<uint32_t>(channels.size());
    for (uint32_t** array : {&defs->Cn, &defs->Typ, &defs->Asoc})
        *array = arena.NewArray<uint32_t>(channels.size()).data();
    for (uint32_t i = 0, numColours = 0; i < defs->numChannels; ++i) {
        const int32_t c = written[channels[i].CMP];
        defs->Cn[i] = i;
        // T.800 I.5.3.6: an extra channel belongs to no colour, and 1 to n name the n colours of the colour space.
        defs->Typ[i] = IsColorChannel(options, c) ? kVexaColorChannel : kVexaUnspecifiedChannel;
        defs->Asoc[i] = IsColorChannel(options, c) ? ++numColours : kNoAssociation;
        // Transparency replaces what was just set. With red, green, blue and opacity the
        // associations become 1, 2, 3 and 0, where 0 stands for the whole image.
        if (!IsTransparency(options, c)) continue;
        Require(
            options.transparencyType == kVexaOpacityChannel || options.transparencyType == kVexaPremultipliedChannel,
            kVexaBadArgument);
        defs->Typ[i] = options.transparencyType;
        defs->Asoc[i] = 0;
    }
    return defs;
}

// The grid and the tiles are those of the image, while the values of each component are picked
// through `written`, so a component left out of the stream leaves no gap in the header.
VexaImageSize DescribeSize(const IVexaImageGeometry& geometry, std::span<const int32_t> written) {
    const VexaImageGeometryParams& p = geometry.GetParams();
    const auto select = [&](const uint32_t* values) {
        OwnedArray<uint32_t> selected(written.size());
        std::ranges::transform(written, selected.begin(), [&](int32_t c) { return values[c]; });
        return selected;
    };
    VexaImageSize siz;
    std::tie(siz.Xsiz, siz.Ysiz, siz.XOsiz, siz.YOsiz) = std::tie(p.Xsiz, p.Ysiz, p.XOsiz, p.YOsiz);
    std::tie(siz.XTsiz, siz.YTsiz, siz.XTOsiz, siz.YTOsiz) = std::tie(p.XTsiz, p.YTsiz, p.XTOsiz, p.YTOsiz);
    siz.depths = select(p.depths);
    siz.XRsiz = select(p.XRsiz);
    siz.YRsiz = select(p.YRsiz);
    return siz;
}

VexaCodingStyle DescribeCoding(const VexaEncOpt& options, const VexaBlockLayout& layout, uint32_t numLayers) {
    // Checked before the cast to 16 bits, which would turn 65,536 into 0.
    Require(numLayers >= 1 && numLayers <= std::numeric_limits<uint16_t>::max(), kVexaBadArgument);
    VexaCodingStyle style{.useSOP = options.useSOP != 0,
                          .useEPH = options.useEPH != 0,
                          .useMCT = UsesComponentTransform(options),
                          .progressionOrder = static_cast<uint8_t>(options.progressionOrder),
                          .numLayers = static_cast<uint16_t>(numLayers),
                          .numLevels = static_cast<uint8_t>(layout.levels),
                          .xcb = static_cast<uint8_t>(layout.xcb),
                          .ycb = static_cast<uint8_t>(layout.ycb),
                          .blockStyle = layout.style,
                          .isIrreversible = options.isIrreversible != 0,
                          .PPx = {},
                          .PPy = {}};
    style.PPx.fill(kNoPrecinctPartition);
    style.PPy.fill(kNoPrecinctPartition);
    return style;
}

// A missing comment gives an empty span and is no error, but a length outside the limits is. The
// result is only a view of the host's memory.
std::span<const uint8_t> CommentOf(const VexaEncOpt& options) {
    if (!options.comment || !options.comment->data) return {};
    Require(options.comment->value >= 0 && options.comment->value <= kMaxCommentSize, kVexaBadArgument);
    return {static_cast<const uint8_t*>(options.comment->data), static_cast<size_t>(options.comment->value)};
}

}  // namespace

VexaOutBuffer VexaImageEncoder::BuildBoxes() const {
    const GrowingArray<int32_t> written = WrittenComponents(options);
    const VexaRect image = tiles.geometry->GetImageRect();
    // `info` points into the arena, which therefore has to last until WriteFileFormatBoxes is
    // done.
    VexaBlkAllocator arena;
    VexaFileFormatInfo info;
    info.imageHeader = {static_cast<uint32_t>(Height(image)), static_cast<uint32_t>(Width(image)),
                        arena.NewArray<uint8_t>(written.size())};
    // The header holds depths less one, so 8 bits are stored as 7.
    std::ranges::transform(written, info.imageHeader.depthBytes.begin(),
                           [&](int32_t c) { return static_cast<uint8_t>(tiles.geometry->GetDepth(c) - 1); });
    info.colorSpecs = options.colorSpecs;
    const GrowingArray<VexaChannelSource> channels = ListChannels(options, written.size(), WritesExtraChannels());
    const auto isColour = [&](const VexaChannelSource& source) { return IsColorChannel(options, written[source.CMP]); };
    // Channels are counted, not components: a single component with a palette of three colours is
    // still sRGB.
    info.enumCS = std::ranges::count_if(channels, isColour) >= 3 ? kVexaSRGB : kVexaGreyscale;
    if (WritesExtraChannels()) info.channelDefs = DefineChannels(options, written, channels, arena);
    info.mapping = channels;
    info.hasPalette = options.hasPalette != 0;
    info.palette = options.palette;
    info.hasResolution = options.hasResolution != 0;
    // Turns dots per inch into dots per metre: 300 becomes about 11,811.
    info.resolutionH = options.resolutionX * kInchesPerMetre;
    info.resolutionV = options.resolutionY * kInchesPerMetre;
    info.xmlBoxes = HostArray(options.hasXML, options.xmlBoxes, options.numXML);
    info.uuidBoxes = HostArray(options.hasUUID, options.uuidBoxes, options.numUUID);
    info.gml = options.hasGML ? options.gmlData : nullptr;

    VexaOutBuffer boxes;
    WriteFileFormatBoxes(info, boxes);
    return boxes;
}

// Also records in `plan` what the header announces. The quantisation is that of the first tile, if that is coded
// and its steps are not the rate control; any tile that differs says so itself.
VexaOutBuffer VexaImageEncoder::BuildMainHeader(VexaStreamPlan& plan, uint32_t numLayers) const {
    const GrowingArray<int32_t> written = WrittenComponents(options);
    const bool stepsVary = options.rateMode == kVexaRateNoAllocation;
    // The context can be null, as when WriteJPXHeaders runs before the first tile is coded. The
    // quantisation is then computed from the unit steps, with extra channels described as
    // reversible.
    const auto quantisationOf = [&](int32_t c) {
        const VexaEncContext* context = tiles.Of(0)[c].encContext.get();
        if (context && !stepsVary) return context->quantStyle;
        return ComputeExpMantFromSteps(UnitSteps(), tiles.geometry->GetDepth(c), tiles.maxRes,
                                       options.isIrreversible && IsColorChannel(options, c));
    };

    VexaMainHeader header;
    header.Csiz = static_cast<int32_t>(written.size());
    header.imageSize = DescribeSize(*tiles.geometry, written);
    header.hasCOD = header.hasQCD = true;
    header.codingStyle = DescribeCoding(options, ParamsOf(0, 0, {}).layout, numLayers);
    header.quantStyle = quantisationOf(0);
    header.comment = CommentOf(options);

    plan.codingStyle = header.codingStyle;
    plan.numColorChannels = static_cast<int32_t>(options.numColorChannels);
    plan.repeatsQuantisation = stepsVary && options.isIrreversible;
    plan.quantStyles = OwnedArray<VexaQuantStyle>(written.size());
    std::ranges::fill(plan.quantStyles, header.quantStyle);
    // The colour components come first in `written`, so the rest are extra channels. These are
    // reversible even in an irreversible image, and so need a quantisation and a coding style of
    // their own in the header.
    for (int32_t i = plan.numColorChannels; i < header.Csiz; ++i) {
        plan.quantStyles[i] = header.compQuantStyles.Append({i, quantisationOf(written[i])}).style;
        header.compCodingStyles.Append({i, header.codingStyle}).style.isIrreversible = false;
    }

    VexaOutBuffer bytes;
    WriteHeaderMarkers(header, bytes);
    return bytes;
}

// Returns the main header.
VexaOutBuffer VexaImageEncoder::PlanStream() {
    // An order with no tile-part count becomes -1 and is refused. Both sides of the limit cover
    // all tiles, which holds each tile to 255. options.numLayers has to be final by now, as it
    // goes into the header.
    const int64_t tileParts = TilePartsIn(options.progressionOrder, options.numLayers).value_or(-1);
    Require(tileParts >= 0 && tileParts <= kMaxTileParts * tiles.numTiles, kVexaBadArgument);
    return BuildMainHeader(streamPlan, options.numLayers);
}

void VexaImageEncoder::WriteBoxes(const VexaOutBuffer& boxes) {
    stage = Stage::kFinished;  // Whatever fails from here on has spoilt the stream.
    // A seekable stream is written from its beginning wherever it stood; on others the boxes
    // follow what is already there.
    if (codeStream->IsSeekable()) codeStream.Seek(kVexaSeekStart, 0);
    codeStream.Write(boxes);
}

void VexaImageEncoder::WriteTileParts(int32_t firstTile, int32_t endTile) {
    // WriteJPXHeaders allocates this array, so it tells the two ways of writing apart.
    const bool isStreaming = !isTileWritten.empty();
    const GrowingArray<VexaEncContext*> contexts =
        CollectContexts(firstTile, endTile, [&](int32_t c) { return IsWritten(options, c); });
    // The plan and the header already fix the number of components. If the options have changed
    // since, the tile-parts would not match them.
    Require(NumWrittenComponents() == streamPlan.NumComponents(), kVexaBadArgument);
    VexaTilePartWriter writer(streamPlan, contexts, firstTile, codeStream, progress);
    // Runs on both ways out, so that the progress is brought up to date before an exception goes
    // on.
    const auto finishStage = [&] {
        progress.Step(writer.NumPartsWritten());
        if (options.progressPerStage) progress.End();
    };
    if (!isStreaming) progress.Begin(writer.NumPartsPerTile() * tiles.numTiles);
    try {
        writer.WriteCodeStream(!isStreaming);
    } catch (const IVexaException&) {
        finishStage();
        throw;
    }
    finishStage();
}

int64_t VexaImageEncoder::EncodeImage(uint32_t qualityPercent) {
    RequireCompressed();
    // WriteBoxes leaves this stage for good, so EncodeImage can write only one file with an
    // encoder.
    Require(stage == Stage::kCompressing, kVexaBadArgument);
    quality = qualityPercent;
    // The file size mode searches only if no target in code bytes is stored. After an earlier
    // OptimizeImage there is one, and the layers are just allocated for it.
    if (options.rateMode == kVexaRateFileSize && options.targetCodeBytes == kNoTargetCodeBytes) {
        OptimizeImage(qualityPercent);
    } else {
        if (options.rateMode != kVexaRateNoAllocation) progress.Begin(tiles.numTiles * kProgressStepsPerTile);
        AllocateLayers();
    }

    // Both are built before the first byte goes out, so an option refused here leaves the stream
    // untouched.
    const VexaOutBuffer boxes = BuildBoxes(), mainHeader = PlanStream();
    WriteBoxes(boxes);
    codeStream.Flush();
    // The boxes end with the header of the one that holds the code stream, so that box starts this
    // far back.
    const int64_t boxStart = codeStream->GetCurPos() - kBoxHeaderSize;
    codeStream.Write(mainHeader);
    codeStream.Flush();
    WriteTileParts(0, tiles.numTiles);
    codeStream.WriteBigEndian(kEOC, kMarkerSize);

    // T.800 I.4: where the length stays 0, the box runs to the end of the file.
    const int64_t boxLength = codeStream->GetCurPos() - boxStart;
    // The length field has 32 bits. Seeking back by the whole box lands on it, and the position
    // afterwards stays just behind it, so nothing more may be written here.
    if (codeStream->IsSeekable() && boxLength <= std::numeric_limits<uint32_t>::max()) {
        codeStream.Seek(kVexaSeekCurrent, -boxLength);
        codeStream.WriteBigEndian(static_cast<uint32_t>(boxLength), 4);
    }
    codeStream.Flush();
    progress.End();
    return boxLength + std::ssize(boxes);
}

int64_t VexaImageEncoder::WriteJPXHeaders() {
    CheckCodingOptions();
    Require(stage == Stage::kCompressing, kVexaBadArgument);
    const VexaOutBuffer boxes = BuildBoxes(), mainHeader = PlanStream();
    isTileWritten = OwnedArray<bool>(tiles.numTiles);
    WriteBoxes(boxes);
    codeStream.Write(mainHeader);
    // Reached only if both writes succeeded; otherwise WriteBoxes has left kFinished and no tile
    // can follow. This way of writing does not fill in the length of the last box, so nothing may
    // be added after the last tile.
    stage = Stage::kStreaming;
    return std::ssize(boxes) + std::ssize(mainHeader);
}

int64_t VexaImageEncoder::CompressAndWriteTile(uint32_t index) {
    CheckCodingOptions();
    const int32_t tile = tiles.CheckTile(index);
    const bool isLast = tile == tiles.numTiles - 1;
    // The tiles may come in any order except that the highest index has to be written last,
    // because it closes the stream. No tile can be written twice.
    Require(stage == Stage::kStreaming && !isTileWritten[tile] &&
                (!isLast || std::ranges::count(isTileWritten, false) == 1),
            kVexaBadArgument);
    CodeTile(tile, nullptr);
    // Set up once the tile is coded, so its code is freed and the count taken back whether the
    // writing succeeds or throws.
    const OnExit release([&] {
        --numCompressedTiles;
        for (IVexaTileComponent& component : tiles.Of(tile)) component.encContext.reset();
    });

    const auto endStream = [&] {
        codeStream.WriteBigEndian(kEOC, kMarkerSize);
        codeStream.Flush();
    };
    const int64_t start = codeStream->GetCurPos();
    // Holds while the tile-parts go out, so a failure among them leaves the encoder refusing
    // further tiles.
    stage = Stage::kFinished;
    try {
        WriteTileParts(tile, tile + 1);
    } catch (const IVexaException&) {
        // The stream is still ended if possible, but a second failure must not replace the one
        // being thrown.
        if (isLast) IgnoreExceptions(endStream);
        throw;
    }
    // Taken before the end marker, which is therefore not in the returned length.
    const int64_t length = codeStream->GetCurPos() - start;
    isTileWritten[tile] = true;
    if (isLast) {
        endStream();
    } else {
        stage = Stage::kStreaming;
    }
    return length;
}
