// Opening an image for decoding.

#include "image/VexaImageDecoder.h"

namespace {

// The file gives resolution per metre and the parameters hold it per inch: 11811 per metre becomes
// 300.
constexpr float kMetresPerInch = 0.0254f;

/// Some writers leave the one channel of a grey image unspecified.
void RepairGreyChannel(const VexaFileFormatInfo& info) {
    // Only a lone unspecified channel under an enumerated grey colour space is changed. In T.800,
    // type 0 is a colour channel and association 0 the whole image. The write goes through to the
    // file's own records, so every later reader of the definitions sees it.
    const VexaChannelDefs* defs = info.channelDefs;
    if (!defs || !info.colorSpecs || defs->numChannels != 1 || defs->Typ[0] != kVexaUnspecifiedChannel) return;
    for (const VexaColorSpec* spec = info.colorSpecs->first; spec; spec = spec->next) {
        if (spec->METH == kVexaEnumeratedColor && spec->EnumCS == kVexaGreyscale) defs->Typ[0] = defs->Asoc[0] = 0;
    }
}

// Box contents are lent, not copied: the pointers lead into `info`, so its lists must neither grow
// nor go away while the parameters are in use.
void RecordBoxes(const VexaFileFormatInfo& info, VexaEncOpt& params) {
    RepairGreyChannel(info);
    params.colorSpecs = info.colorSpecs;
    params.hasChannelDefs = info.channelDefs != nullptr;
    params.channelDefs = info.channelDefs;
    params.hasPalette = info.hasPalette;
    params.palette = info.palette;
    params.hasXML = !info.xmlBoxes.empty();
    params.numXML = static_cast<uint32_t>(info.xmlBoxes.size());
    params.xmlBoxes = info.xmlBoxes.data();
    params.hasUUID = !info.uuidBoxes.empty();
    params.numUUID = static_cast<uint32_t>(info.uuidBoxes.size());
    params.uuidBoxes = info.uuidBoxes.data();
    params.hasGML = info.gml != nullptr;
    params.gmlData = info.gml;
    params.hasResolution = info.hasResolution;
    params.resolutionX = info.resolutionH * kMetresPerInch;
    params.resolutionY = info.resolutionV * kMetresPerInch;
    // Encoding again with these parameters then aims at the size of the codestream just read. This
    // replaces the target of 0 that RecordParameters sets, which stays for a bare codestream.
    params.rateMode = kVexaRateFileSize;
    params.targetFileSize = info.codestreamLength;
}

}  // namespace

VexaImageDecoder::VexaImageDecoder(VexaOpenStream& stream, VexaDecOpt& decodeOptions,
                                   const VexaDecodeSettings& decodeSettings)
    : options(decodeOptions), settings(decodeSettings), file(MakeOwned<VexaFileRecords>().release()->Share()) {
    input.Init(stream);
    // Tested before any reading, since RecordParameters writes through this pointer.
    Require(options.params, kVexaBadArgument);
    ReadHeaders();
    const VexaImageSize& siz = mainHeader.imageSize;
    Require(!siz.isAnySigned && std::ranges::max(siz.depths) <= kMaxSampleDepth, kVexaUnsupported);
    // Also initialises file->geometry, so it has to run before the geometry is used below.
    RecordParameters();

    IVexaImageGeometry& geometry = file->geometry;
    if (geometry.ParamsAreInConsistent()) Raise(kVexaBadArgument, kVexaWarning);
    // Comes before the arrays with one entry per tile, so a header that claims a vast number of
    // tiles fails before memory is taken for them.
    Require(geometry.GetNumTiles() <= kMaxTiles, kVexaSyntaxError);
    tiles.Init(geometry, mainHeader.codingStyle.numLevels);
    InitTileComponents();
    openTiles = OwnedArray<Owned<VexaTile>>(tiles.numTiles);
    headerRead = OwnedArray<bool>(tiles.numTiles);
    // The input now stands just behind the main header, where the first tile-part begins. Nothing
    // may read from it before this position is noted.
    tilePartIndex.Init(input.Tell(), tiles.numTiles);
}

VexaMetadata VexaImageDecoder::Metadata() const {
    // Built on the decoder's own copy of the parameters, so later changes by the host to
    // options.params do not reach it.
    return {parameters, false, tiles.numComponents, fileFormat ? fileFormat->opacity : nullptr};
}

void VexaImageDecoder::ReadHeaders() {
    input.seekingAllowed = false;
    // A stream that opens with SOC is a bare codestream; fileFormat then stays null, and the box
    // checks are passed over.
    if (input.PeekMarker() != kSOC) fileFormat = ReadFileFormat(input, file->boxes);
    try {
        ReadCodestreamHeader(mainHeader, input);
    } catch (const IVexaException&) {
        CheckBoxesAgainstSIZ();  // A disagreement is the earlier fault.
        throw;
    }
    CheckBoxesAgainstSIZ();
    input.seekingAllowed = true;
}

void VexaImageDecoder::CheckBoxesAgainstSIZ() const {
    const std::span<const uint32_t> depths = mainHeader.imageSize.depths;
    // The depths are still empty if the codestream header failed before its SIZ was read; the
    // original exception then goes on.
    if (!fileFormat || depths.empty()) return;
    const VexaImageHeaderInfo& header = fileFormat->imageHeader;
    // Since `depths` is not empty, equal sizes also guarantee that depthBytes[0] exists for the
    // next test.
    Require(header.depthBytes.size() == depths.size(), kVexaBadBox);
    // One depth stated for all must be that of each component: 8 bits in the box against depths of
    // 8, 8 and 10 is a fault.
    Require(!header.IsUniform() || std::ranges::count(depths, DepthOfByte(header.depthBytes[0])) == std::ssize(depths),
            kVexaBadBox);
}

void VexaImageDecoder::RecordParameters() {
    file->geometry.Init(mainHeader.imageSize.AsParams());
    LendFileRecords(options, *file);
    VexaEncOpt& params = *options.params;
    const VexaCodingStyle& style = mainHeader.codingStyle;
    params.isIrreversible = style.isIrreversible;
    params.numLayers = style.numLayers;
    params.numLevels = style.numLevels;
    params.progressionOrder = style.progressionOrder;
    params.useMCT = style.useMCT;
    params.hasAlpha = !mainHeader.rgnShifts.empty();
    params.targetFileSize = 0;
    if (fileFormat) RecordBoxes(*fileFormat, params);
    // Taken last so that the copy includes what the boxes added.
    parameters = params;
}

void VexaImageDecoder::InitTileComponents() {
    // Sized once and for good, because the tile-components keep pointers to its elements.
    componentParams = OwnedArray<VexaCodingParams>(tiles.numComponents);
    // Each component begins with the defaults of the main header and no region shift; the loops
    // below replace only what a component has of its own.
    std::ranges::fill(componentParams, VexaCodingParams{&mainHeader.codingStyle, &mainHeader.quantStyle, 0});
    for (const auto& coc : mainHeader.compCodingStyles) {
        // maxRes comes from the default style, and all components share it: with 5 levels there, a
        // component with 3 is refused.
        Require(coc.style.numLevels == tiles.maxRes, kVexaMismatch);
        componentParams[coc.component].codingStyle = &coc.style;
    }
    for (const auto& qcc : mainHeader.compQuantStyles) componentParams[qcc.component].quantStyle = &qcc.style;
    for (const VexaRgnShift& rgn : mainHeader.rgnShifts) componentParams[rgn.component].roiShift = rgn.SPrgn;

    for (IVexaTileComponent& component : tiles.tileComps) {
        // The same component in different tiles shares one entry.
        component.codingParams = &componentParams[component.tileGeometry->component];
        component.decOpt = &options;
    }
}
