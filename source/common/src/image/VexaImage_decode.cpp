// Decoding tiles: reading their tile-parts, and turning the planes that come of them into the host's samples.

#include "image/VexaImageDecoder.h"

namespace {

VexaColorPlanes PlanesOf(std::span<IVexaImageData> planes, const VexaTriple& triple) {
    return {&planes[triple[0]], &planes[triple[1]], &planes[triple[2]]};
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
    const VexaTileRequest request{.resolution = static_cast<int>(args.resolution),
                                  .keepAll = settings.incremental,
                                  .isIncremental = settings.incremental};
    ReadAndFinishTile(tiles.CheckTile(tile), request, FormatOf(args), out);
}

void VexaImageDecoder::GetInterleavedColorData(uint32_t bitDepth, uint32_t tile, IVexaImageData* out) {
    Require(out, kVexaBadArgument);
    const int32_t index = tiles.CheckTile(tile);
    Interleave(index, bitDepth, *out);
    DropEmptyOutputs(index);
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
    bool isPlaceLost = false;
    for (std::optional<VexaTilePart> part; !isPlaceLost && (part = PeekSOT(input));) {
        VexaTile& tile = OpenTile(tiles.CheckTile(part->Isot));
        // As on a stream that can seek, no more is read of a tile whose data have ended early.
        if (tile.IsCutShort()) {
            PassOverTilePart(input);
            continue;
        }
        headerRead[part->Isot] = true;
        tile.DecodePackets(input, request);
        isPlaceLost = tile.IsPlaceLost();
    }
    Require(input.HasRunOut() || IsAtEOC(input), kVexaBadArgument);

    for (int32_t tile = 0; tile < tiles.numTiles; ++tile) {
        OpenTile(tile);
        FinishTile(tile, request, format, nullptr);
        openTiles[tile].reset();
    }
}

VexaTile& VexaImageDecoder::OpenTile(int32_t tile) {
    if (!openTiles[tile])
        openTiles[tile] = MakeOwned<VexaTile>(mainHeader, tiles.geometry->GetTileRect(tile), tiles.Of(tile));
    return *openTiles[tile];
}

void VexaImageDecoder::ReadAndFinishTile(int32_t tile, VexaTileRequest request, const VexaOutputFormat& format,
                                         IVexaImageData* out) {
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
        const bool isEnough = ReadTileInOrder(tile, request);
        staysOpen = openTiles[tile]->IsStarted();  // If the call fails from here on, what it has read is not lost.
        Require(isEnough, kVexaBadArgument);
    }
    FinishTile(tile, request, format, out);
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

// Whether the tile now has all that it will ever get for the request.
bool VexaImageDecoder::ReadTileInOrder(int32_t tile, const VexaTileRequest& request) {
    Require(openTiles[tile] || !headerRead[tile], kVexaBadArgument);
    VexaTile& reader = OpenTile(tile);
    if (!reader.HasKept(request.resolution)) return false;
    for (std::optional<VexaTilePart> part; !reader.IsCutShort() && (part = PeekSOT(input)) && part->Isot == tile;) {
        headerRead[tile] = true;
        reader.DecodePackets(input, request);
    }
    // What a cut leaves of a header or a packet is not to be taken for the next tile.
    if (input.HasRunOut()) input.Skip(VexaDecDataMgr::kMaxBufferSize);
    return reader.IsCutShort() || reader.HasAllPacketsOf(request.resolution) || reader.HasAllTileParts() ||
           IsAtEOC(input);
}

void VexaImageDecoder::FinishTile(int32_t tile, const VexaTileRequest& request, const VexaOutputFormat& format,
                                  IVexaImageData* out) {
    VexaTile& reader = *openTiles[tile];
    const std::span<IVexaTileComponent> components = tiles.Of(tile);
    for (IVexaTileComponent& component : components) component.FreeOutputBuffer();

    const OwnedArray<IVexaImageData> planes(components.size());
    IVexaImageData pixels;
    if (reader.IsStarted()) {
        ReconstructTile(reader, request, format, planes, out ? &pixels : nullptr);
    } else {
        VexaRect size = request.window.value_or(
            MapRectToLowerRes(tiles.geometry->GetTileRect(tile), tiles.maxRes - request.resolution));
        if (IsQuarterTurn(format.rotation)) size = Transpose(size);
        for (int32_t c = 0; c < tiles.numComponents; ++c)
            planes[c] = IVexaImageData::MakeBlank(size, tiles.geometry->GetDepth(c), format);
    }

    for (int32_t c = 0; c < tiles.numComponents; ++c) {
        if (planes[c].GetImageBuffer() && !(request.isRegionStep && components[c].skipDecoding))
            components[c].SetOutput(std::move(planes[c]));
    }
    if (!out) return;
    if (pixels.GetImageBuffer()) {
        pixels.MoveTo(*out);
    } else {
        Interleave(tile, format.bitDepth, *out);
    }
    if (!request.window) DropEmptyOutputs(tile);
}

// After interleaving, a tile-component of a colour channel has no output image.
void VexaImageDecoder::DropEmptyOutputs(int32_t tile) {
    for (int32_t c = 0; c < tiles.numComponents; ++c) {
        IVexaTileComponent& component = tiles.Of(tile)[c];
        if (component.outputImage && !component.HasOutput() && Metadata().GetComponentType(c) == kVexaColorChannel) {
            component.outputImage.reset();
        }
    }
}

// Leaves the host's samples of each component in `planes`; but those of the colour channels in `pixels`, if that is
// given and they can go there directly.
void VexaImageDecoder::ReconstructTile(VexaTile& tile, const VexaTileRequest& request, const VexaOutputFormat& format,
                                       std::span<IVexaImageData> planes, IVexaImageData* pixels) const {
    VexaT1Dec decoder(reconstruction);
    const std::optional<VexaTriple> triple = TransformedComponents(tile, request, format);
    const bool isFast = triple && CanUseFast8BitPath(*triple, format);
    if (isFast && pixels && format.rotation == 0 && *triple == ColorComponents() &&
        Metadata().GetNumColorChannels() == 3) {
        tile.ReconstructTo8Bit(*triple, request, decoder, {&pixels, 1});
    } else if (isFast) {
        // Turned, they are the unturned samples turned, which a conversion of their own would round otherwise.
        tile.ReconstructTo8Bit(*triple, request, decoder, PlanesOf(planes, *triple));
        if (format.rotation != 0) {
            for (const int32_t c : *triple) planes[c].TurnBytes(format.rotation);
        }
    } else if (triple) {
        for (const int32_t c : *triple) planes[c] = tile.Reconstruct(c, request, decoder);
        InvCompTransform(PlanesOf(planes, *triple));
    }

    for (int32_t c = 0; c < tiles.numComponents; ++c) {
        const bool isInTriple = triple && std::ranges::count(*triple, c) != 0;
        if (!tile.IsWanted(c, request) || (isInTriple && isFast)) continue;
        if (!isInTriple) planes[c] = tile.Reconstruct(c, request, decoder);
        if (tiles.geometry->IsSubsampled(c)) tile.Resample(planes[c], c, request);
        planes[c].ConvertToOutput(tiles.geometry->GetDepth(c), format);
    }

    if (triple || !NeedsYCCToRGB()) return;
    const VexaTriple colours = ColorComponents();
    if (!tile.AreWanted(colours, request)) return;
    const auto depthOf = [&](size_t k) { return tiles.geometry->GetDepth(colours[k]); };
    ConvertYCCToRGB(PlanesOf(planes, colours), {depthOf(0), depthOf(1), depthOf(2)}, format);
}

// The component of a colour channel, counted from 0. Where a palette makes more channels than there are components, the
// definitions are of those (T.800 I.5.3.6), and it is for the host to order them.
int32_t VexaImageDecoder::ColorComponent(int32_t k) const {
    const bool isExpanded = parameters.hasPalette && parameters.hasChannelDefs &&
                            parameters.channelDefs->numChannels > parameters.numComponents;
    return isExpanded ? k : Metadata().GetChannelIndex(k + 1);
}

// Of channels 1 to 3, in an image of three components or more.
VexaTriple VexaImageDecoder::ColorComponents() const {
    VexaTriple components{};
    for (int32_t k = 0; int32_t & c : components) {
        c = ColorComponent(k++);
        Require(c >= 0 && c < tiles.numComponents && std::count(components.data(), &c, c) == 0, kVexaMismatch);
    }
    return components;
}

// The components that take the inverse component transform, if any do.
std::optional<VexaTriple> VexaImageDecoder::TransformedComponents(const VexaTile& tile, const VexaTileRequest& request,
                                                                  const VexaOutputFormat& format) const {
    if (tiles.numComponents < 3) return std::nullopt;
    VexaTriple triple = ColorComponents();
    if (tile.UsesMCT()) {
        // T.800 G.2: a signalled transform is of the first three components, whatever colours they stand for.
        if (!tiles.geometry->AllowsComponentTransform()) return std::nullopt;
        triple = {0, 1, 2};
    } else if (!options.applyColorTransform || !CanUseFast8BitPath(triple, format) ||
               Metadata().GetNumColorChannels() > 3 || !tile.AreWanted(triple, request)) {
        return std::nullopt;
    }
    Require(tile.ShareWavelet(triple), kVexaMismatch);
    return triple;
}

bool VexaImageDecoder::CanUseFast8BitPath(const VexaTriple& triple, const VexaOutputFormat& format) const {
    return format.bitDepth == 8 && format.maxValue == 255 && format.minValue == 0 &&
           std::ranges::all_of(
               triple, [&](int32_t c) { return tiles.geometry->GetDepth(c) == 8 && !tiles.geometry->IsSubsampled(c); });
}

bool VexaImageDecoder::NeedsYCCToRGB() const {
    return fileFormat && options.applyColorTransform && tiles.numComponents >= 3 &&
           !(tiles.geometry->HaveSameSampling(0, 1) && tiles.geometry->HaveSameSampling(0, 2));
}

void VexaImageDecoder::Interleave(int32_t tile, uint32_t bitDepth, IVexaImageData& out) {
    RequireOutputDepth(bitDepth);
    const int32_t numChannels = std::min(Metadata().GetNumColorChannels(), tiles.numComponents);
    Require(numChannels > 0, kVexaMismatch);

    const OwnedArray<IVexaImageData*> planes(numChannels);
    for (int32_t k = 0; k < numChannels; ++k) {
        const IVexaTileComponent* component = tiles.Find(tile, ColorComponent(k));
        Require(component, kVexaMismatch);
        if (k == 0 && !component->HasOutput()) return;
        planes[k] = component->outputImage.get();
        Require(
            component->HasOutput() && planes[k]->width == planes[0]->width && planes[k]->height == planes[0]->height,
            kVexaMismatch);
        Require(planes[k]->HoldsDepth(bitDepth), kVexaMismatch);
    }
    InterleaveComponents(planes, bitDepth).MoveTo(out);
    for (IVexaImageData* plane : planes) plane->FreeImageBuffer();
}
