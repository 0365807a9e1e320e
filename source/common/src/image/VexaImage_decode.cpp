// Decoding tiles: reading their tile-parts, and turning the planes that come of them into the host's samples.

#include "image/VexaImageDecoder.h"

namespace {

constexpr std::array<int32_t, 3> kNoComponents{-1, -1, -1};

VexaColorPlanes PlanesOf(std::span<IVexaImageData> planes, const std::array<int32_t, 3>& components) {
    return {&planes[components[0]], &planes[components[1]], &planes[components[2]]};
}

bool AllPresent(const VexaColorPlanes& planes) {
    return std::ranges::all_of(planes, &IVexaImageData::GetImageBuffer);
}

void RequireOutputDepth(uint32_t bitDepth) {
    Require(bitDepth >= 1 && bitDepth <= kMaxSampleDepth, kVexaBadArgument);
}

}  // namespace

VexaOutputFormat VexaImageDecoder::FormatOf(const VexaDecodeArgs& args) const {
    Require(args.resolution <= static_cast<uint32_t>(tiles.maxRes), kVexaBadArgument);
    RequireOutputDepth(args.bitDepth);
    return {args.bitDepth, args.maxValue, args.minValue, settings.orientation};
}

void VexaImageDecoder::DecodeTile(uint32_t tile, const VexaDecodeArgs& args, IVexaImageData* out) {
    const int32_t index = tiles.CheckTile(tile);
    const VexaOutputFormat format = FormatOf(args);
    DecodeTilePlanar(index, {.resolution = static_cast<int>(args.resolution), .keepAll = settings.incremental}, format);
    if (out) Interleave(index, format.bitDepth, *out, false);
}

void VexaImageDecoder::GetInterleavedColorData(uint32_t bitDepth, uint32_t tile, IVexaImageData* out) {
    Require(out, kVexaBadArgument);
    Interleave(tiles.CheckTile(tile), bitDepth, *out, false);
}

void VexaImageDecoder::DecodeImageWithoutSeeking(uint32_t bitDepth, uint32_t maxValue, uint32_t minValue) {
    const VexaOutputFormat format = FormatOf({static_cast<uint32_t>(tiles.maxRes), bitDepth, maxValue, minValue});
    const VexaTileRequest request{tiles.maxRes};
    Require(input.Tell() == tilePartIndex.GetTileDataStart() || input.IsSeekable(), kVexaBadArgument);
    input.Seek(tilePartIndex.GetTileDataStart());

    const auto closeTiles = [&] { std::ranges::fill(openTiles, nullptr); };
    closeTiles();
    const OnExit restore([&] {
        closeTiles();
        input.seekingAllowed = true;
    });
    input.seekingAllowed = false;
    bool isCutShort = false;
    for (std::optional<VexaTilePart> part; !isCutShort && (part = PeekSOT(input));) {
        VexaTile& tile = OpenTile(tiles.CheckTile(part->Isot));
        headerRead[part->Isot] = true;
        tile.DecodePackets(input, request);
        isCutShort = tile.IsCutShort();
    }
    Require(input.HasRunOut() || IsAtEOC(input), kVexaBadArgument);

    for (int32_t tile = 0; tile < tiles.numTiles; ++tile) {
        OpenTile(tile);
        FinishTile(tile, request, format);
        openTiles[tile].reset();
    }
}

VexaTile& VexaImageDecoder::OpenTile(int32_t tile) {
    if (!openTiles[tile])
        openTiles[tile] = MakeOwned<VexaTile>(mainHeader, tiles.geometry->GetTileRect(tile), tiles.Of(tile));
    return *openTiles[tile];
}

void VexaImageDecoder::DecodeTilePlanar(int32_t tile, VexaTileRequest request, const VexaOutputFormat& format) {
    if (IsEmpty(tiles.geometry->GetTileRect(tile))) return;
    request.isRandomAccess = input.IsSeekable();
    // What cannot be read again must be kept for the windows that follow.
    request.keepAll |= request.window && !request.isRandomAccess;
    bool staysOpen = false;
    const OnExit close([&] {
        if (!staysOpen) openTiles[tile].reset();
    });
    if (request.isRandomAccess) {
        ReadTileRandomAccess(tile, request);
    } else {
        ReadTileInOrder(tile, request);
    }
    FinishTile(tile, request, format);
    staysOpen = openTiles[tile]->KeepsAll() && (request.resolution < tiles.maxRes || !request.isRandomAccess);
}

void VexaImageDecoder::ReadTileRandomAccess(int32_t tile, const VexaTileRequest& request) {
    VexaTile& reader = OpenTile(tile);
    if (reader.IsStarted()) reader.ResumePackets(input, request);
    // At full size even the tile-parts without packets are read, so that no fault in their headers goes unseen.
    const auto isDone = [&] {
        return reader.IsCutShort() || (request.resolution < tiles.maxRes && reader.HasAllPacketsOf(request.resolution));
    };
    while (!isDone() && tilePartIndex.FindTilePart(input, tile, reader.NextTilePart()))
        reader.DecodePackets(input, request);
}

void VexaImageDecoder::ReadTileInOrder(int32_t tile, const VexaTileRequest& request) {
    Require(openTiles[tile] || !headerRead[tile], kVexaBadArgument);
    VexaTile& reader = OpenTile(tile);
    for (std::optional<VexaTilePart> part; !reader.IsCutShort() && (part = PeekSOT(input)) && part->Isot == tile;) {
        headerRead[tile] = true;
        reader.DecodePackets(input, request);
    }
    // What a cut leaves of a header or a packet is not to be taken for the next tile.
    if (input.HasRunOut()) input.Skip(VexaDecDataMgr::kMaxBufferSize);
    Require(reader.HasAllPacketsOf(request.resolution) || reader.HasAllTileParts() || IsAtEOC(input), kVexaBadArgument);
}

void VexaImageDecoder::FinishTile(int32_t tile, const VexaTileRequest& request, const VexaOutputFormat& format) {
    VexaTile& reader = *openTiles[tile];
    const std::span<IVexaTileComponent> components = tiles.Of(tile);
    const auto isDelivered = [&](int32_t c) { return !(request.isRegionStep && components[c].skipDecoding); };
    for (IVexaTileComponent& component : components) component.FreeOutputBuffer();

    OwnedArray<IVexaImageData> planes;
    if (reader.IsStarted()) {
        planes = reader.Reconstruct(request, settings.incremental && request.resolution < tiles.maxRes);
        const std::array<int32_t, 3> converted = InvCompTransformTile(reader, planes, format);
        for (int32_t c = 0; c < tiles.numComponents; ++c) {
            if (!isDelivered(c) || std::ranges::count(converted, c) != 0) continue;
            if (tiles.geometry->IsSubsampled(c)) reader.Resample(planes[c], c, request);
            planes[c].ConvertToOutput(tiles.geometry->GetDepth(c), format);
        }
    } else {
        VexaRect size = request.window.value_or(
            MapRectToLowerRes(tiles.geometry->GetTileRect(tile), tiles.maxRes - request.resolution));
        if (IsQuarterTurn(format.rotation)) size = Transpose(size);
        planes = OwnedArray<IVexaImageData>(components.size());
        for (IVexaImageData& plane : planes) plane = IVexaImageData::MakeBlank(Width(size), Height(size), format);
    }

    if (NeedsYCCToRGB() && std::ranges::all_of(ColorComponents(), isDelivered)) {
        ConvertYCCToRGB(PlanesOf(planes, ColorComponents()), format.bitDepth);
    }
    for (int32_t c = 0; c < tiles.numComponents; ++c) {
        if (isDelivered(c)) components[c].SetOutput(std::move(planes[c]));
    }
}

// Of channels 1 to 3, in an image of three components or more.
std::array<int32_t, 3> VexaImageDecoder::ColorComponents() const {
    std::array<int32_t, 3> components{};
    for (int32_t channel = 1; int32_t & c : components) {
        c = Metadata().GetChannelIndex(channel++);
        Require(c >= 0 && c < tiles.numComponents && std::count(components.data(), &c, c) == 0, kVexaMismatch);
    }
    return components;
}

// Returns the components that it has also converted to the host's samples, which it does for plain 8-bit output.
std::array<int32_t, 3> VexaImageDecoder::InvCompTransformTile(const VexaTile& tile, std::span<IVexaImageData> planes,
                                                              const VexaOutputFormat& format) const {
    if (tiles.numComponents < 3) return kNoComponents;
    const std::array<int32_t, 3> channels = ColorComponents();
    // T.800 G.2: a signalled transform is of the first three components, whatever colours they stand for.
    const std::array<int32_t, 3> components = tile.UsesMCT() ? std::array{0, 1, 2} : channels;
    const VexaColorPlanes colour = PlanesOf(planes, components);
    const auto isPlainByte = [&](int32_t c) {
        return tiles.geometry->GetDepth(c) == 8 && !tiles.geometry->IsSubsampled(c);
    };
    const bool toBytes = format.bitDepth == 8 && format.maxValue == 255 && format.minValue == 0 &&
                         format.rotation == 0 && std::ranges::all_of(components, isPlainByte);
    const bool applies = tile.UsesMCT()
                             ? tiles.geometry->AllowsComponentTransform()
                             : options.applyColorTransform && toBytes && Metadata().GetNumColorChannels() <= 3;
    if (!applies || !AllPresent(colour)) return kNoComponents;

    Require(colour[0]->IsFloat() == colour[1]->IsFloat() && colour[0]->IsFloat() == colour[2]->IsFloat(),
            kVexaMismatch);
    if (!toBytes) {
        InvCompTransform(colour);
        return kNoComponents;
    }
    InvCompTransformTo8Bit(colour);
    return components;
}

bool VexaImageDecoder::NeedsYCCToRGB() const {
    return fileFormat && options.applyColorTransform && tiles.numComponents >= 3 &&
           !(tiles.geometry->HaveSameSampling(0, 1) && tiles.geometry->HaveSameSampling(0, 2));
}

void VexaImageDecoder::Interleave(int32_t tile, uint32_t bitDepth, IVexaImageData& out, bool keepObjects) {
    RequireOutputDepth(bitDepth);
    const std::span<IVexaTileComponent> components = tiles.Of(tile);
    const VexaMetadata metadata = Metadata();
    const int32_t numChannels = std::min(metadata.GetNumColorChannels(), tiles.numComponents);
    Require(numChannels > 0, kVexaMismatch);

    const OwnedArray<IVexaImageData*> planes(numChannels);
    for (int32_t k = 0; k < numChannels; ++k) {
        const IVexaTileComponent* component = tiles.Find(tile, metadata.GetChannelIndex(k + 1));
        Require(component, kVexaMismatch);
        if (k == 0 && !component->HasOutput()) return;
        planes[k] = component->outputImage.get();
        Require(
            component->HasOutput() && planes[k]->width == planes[0]->width && planes[k]->height == planes[0]->height,
            kVexaMismatch);
        Require(planes[k]->HoldsDepth(bitDepth), kVexaMismatch);
    }
    InterleaveComponents(planes, bitDepth).MoveTo(out);
    for (int32_t k = 0; k < numChannels; ++k) {
        IVexaTileComponent& component = components[metadata.GetChannelIndex(k + 1)];
        component.FreeOutputBuffer();
        if (!keepObjects) component.outputImage.reset();
    }
}
