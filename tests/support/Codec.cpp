/*
 * Drives the codec for the tests and turns what it delivers into Samples. Decoder::Decode hands a
 * request to an Assembly, which sizes the result, decodes by tiles or by region steps and pastes
 * each piece into place; a bad status travels out as a Failed exception and ends up in the result.
 * Encoder prepares geometry and options when constructed, and the options are to be changed before
 * Init, which Compress and Encode call themselves. During encoding the codec calls back into
 * Deliver for the samples.
 */
#include "support/Codec.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

/// A status other than 0, on its way out of a route.
struct Failed {
    int32_t status;
};

// Throws, so it belongs only in code that runs under Decoder::Decode, where Failed is caught.
void Check(int32_t status) {
    if (status != kVexaOk) throw Failed{status};
}

// Offsets are 64 bits wide so that callers can negate an unsigned origin: 5 becomes -5 and does
// not wrap round.
VexaRect Moved(const VexaRect& r, int64_t dx, int64_t dy) {
    const auto x = static_cast<int32_t>(dx), y = static_cast<int32_t>(dy);
    return {r.x0 + x, r.y0 + y, r.x1 + x, r.y1 + y};
}

// The result is in the coordinates of the geometry, not relative to the picture's corner. The call
// wants both x edges before both y edges, unlike the order in VexaRect.
VexaRect TileRect(IVexaImageGeometry* geometry, int32_t tile, uint32_t levelsDown) {
    VexaRect r{};
    VexaImageGeometryGetTileResolutionBoundingBox(geometry, VexaImageGeometryGetXIndex(geometry, tile),
                                                  VexaImageGeometryGetYIndex(geometry, tile), 0, levelsDown, &r.x0,
                                                  &r.x1, &r.y0, &r.y1);
    return r;
}

/// Runs a request, and puts its pieces together.
class Assembly {
public:
    // Without a range, the maximum is the largest value of the depth: 8 gives 255 and 12 gives
    // 4095. The depth must lie between 1 and 32, as a shift by 32 bits is undefined. In a range
    // the maximum comes first.
    Assembly(Decoder& decoder, const Request& request)
        : decoder(decoder),
          request(request),
          geometry(VexaImageGetGeometryParams(decoder)),
          r(VexaImageGetMaxRes(decoder) - request.reduce),
          depth(request.depth ? request.depth : VexaImageGetBitDepths(decoder)[0]),
          maxValue(request.range ? (*request.range)[0] : ~uint32_t{0} >> (32 - depth)),
          minValue(request.range ? (*request.range)[1] : 0) {
        // The orientation is set before a region is planned, because a later change would discard
        // the plan.
        Check(pixels ? VexaImageSetOrientationForDecode(decoder, request.rotation) : kVexaOutOfMemory);
        // Reduced counts from the picture's corner but tiles are placed on the grid, so the frame
        // is moved by the first tile's corner before it is turned.
        const VexaRect first = TileRect(geometry, 0, request.reduce);
        frame = Turned(
            Moved(decoder.Reduced(IsRegion() ? request.region : std::nullopt, request.reduce), first.x0, first.y0));
        const int32_t numComponents = VexaImageGetNumComponents(decoder);
        // Interleaved output holds the colour channels alone, at least one even if none is
        // declared and no more than there are components.
        const int32_t numPlanes =
            IsInterleaved() ? std::clamp(VexaImageGetNumColorChannels(decoder), 1, numComponents) : numComponents;
        result.samples = Samples(frame.x1 - frame.x0, frame.y1 - frame.y0, numPlanes);
        isCovered.resize(result.samples.planes[0].size());
    }

    Decoded Run() {
        if (IsRegion()) {
            ByRegion();
        } else {
            ByTiles();
        }
        // A gap in the result stops the whole test program and is not reported as a status.
        if (std::ranges::count(isCovered, false) != 0) std::abort();
        return result;
    }

private:
    bool IsRegion() const { return request.route == Route::kRegion || request.route == Route::kRegionInterleaved; }
    bool IsInterleaved() const {
        return request.route == Route::kInterleaved || request.route == Route::kRegionInterleaved;
    }
    // Null makes the codec leave planes in the tile components, from where OutputOf fetches them.
    IVexaImageData* Out() const { return IsInterleaved() ? pixels.get() : nullptr; }
    VexaRect Turned(const VexaRect& rect) const {
        return VexaImageGeometryComputeTransformedRect(geometry, &rect, request.rotation);
    }

    void ByTiles() {
        const int32_t numTiles = VexaImageGetNumTiles(decoder);
        // Decodes all tiles in one go, and the loop below then only collects them.
        if (request.route == Route::kSequential)
            Check(VexaImageDecodeImageWithoutSeeking(decoder, depth, maxValue, minValue));
        if (request.route == Route::kIncremental) VexaImageIncrementalDecodingIsRequired(decoder);
        for (int32_t tile = 0; tile < numTiles; ++tile) {
            // Incremental decoding climbs through each resolution, 0, 1, 2, 3 for r = 3, and only
            // the last output is collected. The other routes go straight to r.
            for (int32_t step = request.route == Route::kIncremental ? 0 : r;
                 step <= r && request.route != Route::kSequential; ++step) {
                Check(VexaImageDecodeTileInterleaved(decoder, tile, step, depth, maxValue, minValue, Out()));
            }
            Collect(tile, Turned(TileRect(geometry, tile, request.reduce)));
        }
    }

    void ByRegion() {
        const VexaRect region = decoder.Reduced(request.region, 0);
        // With no budget given, the search starts at 400000 and grows by a sixteenth, to 425000
        // and so on, until a step fits.
        uint64_t budget = request.budget ? request.budget : 400000;
        while (VexaImageEstimateSizeofRegionToDecode(decoder, r, budget, {region.x0, region.y0}, {region.x1, region.y1})
                   .width == 0) {
            // A width of 0 can also stem from an error, which more budget would not cure, so that
            // is checked first. A budget set by the request is not raised, and the search gives up
            // above UINT32_MAX.
            Check(VexaImageGetErrorDetails(decoder).code);
            Check(request.budget || budget > UINT32_MAX ? kVexaOutOfMemory : kVexaOk);
            budget += budget / 16;
        }
        for (int32_t tile = 0; !VexaImageCompletedDecoding(decoder);) {
            VexaRect step;
            Check(VexaImageDecodeImageRegion(decoder, r, depth, maxValue, minValue, Out(), &step));
            // The step does not tell which tile holds its planes, so the tiles are searched for a
            // buffer in component 0, starting from the last one used. This relies on Paste having
            // freed the earlier buffers.
            while (!IsInterleaved() && !VexaImageDataGetImageBuffer(OutputOf(tile, 0)))
                tile = (tile + 1) % VexaImageGetNumTiles(decoder);
            Collect(tile, step);
        }
    }

    IVexaImageData* OutputOf(int32_t tile, size_t c) const {
        return VexaTileComponentGetOutputImage(VexaImageGetTileComponent(decoder, tile, static_cast<int32_t>(c)));
    }

    // Interleaved pieces fill all planes in one paste, planar ones take a paste for each
    // component. Either way it counts as one piece.
    void Collect(int32_t tile, const VexaRect& rect) {
        const VexaRect place = Moved(rect, -frame.x0, -frame.y0);
        if (IsInterleaved()) Paste(pixels.get(), place, 0, result.samples.planes.size());
        for (size_t c = 0; !IsInterleaved() && c < result.samples.planes.size(); ++c)
            Paste(OutputOf(tile, c), place, c, 1);
        ++result.numPieces;
    }

    void Paste(IVexaImageData* data, const VexaRect& place, size_t first, size_t count) {
        const Samples piece = Samples::From(data, depth, count);
        // Freed before the return for empty pieces, so that no path leaves the buffer behind.
        VexaImageDataFreeImageBuffer(data);
        // A small tile can vanish at a reduced resolution and has nothing to copy.
        if (place.x1 == place.x0 || place.y1 == place.y0) return;
        if (piece.width != place.x1 - place.x0 || piece.height != place.y1 - place.y0) std::abort();
        for (int32_t y = place.y0; y < place.y1; ++y) {
            for (int32_t x = place.x0; x < place.x1; ++x) {
                // For a vector of bool, auto is a proxy for the element, so the assignment below
                // reaches isCovered; declared as bool it would change a copy.
                auto covered = isCovered.at(static_cast<size_t>(y) * result.samples.width + x);
                // Overlap is judged on the first plane only, since the other components of a
                // planar piece go over the same places again.
                if (first == 0 && covered) std::abort();
                covered = true;
                for (size_t k = 0; k < count; ++k)
                    result.samples.At(first + k, x, y) = piece.At(k, x - place.x0, y - place.y0);
            }
        }
    }

    Decoder& decoder;
    const Request& request;
    IVexaImageGeometry* const geometry;
    const int32_t r;
    // Members are initialised in the order of declaration, and maxValue is computed from depth, so
    // depth has to stay ahead of it.
    const uint32_t depth, maxValue, minValue;
    const Owner<IVexaImageData> pixels = NewImageData();
    // The requested area on the grid, reduced and turned; its corner is subtracted to place each
    // piece.
    VexaRect frame{};
    std::vector<bool> isCovered;
    Decoded result;
};

}  // namespace

// The pointer may be null, which the constructor of Assembly checks for.
Owner<IVexaImageData> NewImageData() {
    return {VexaImageDataCreate(), VexaImageDataDestroy};
}

// The codec is given the address of stream, a member, so the Decoder has to stay where it is while
// the image is in use.
Decoder::Decoder(Bytes file, bool isSeekable, bool usesOldTable) : stream{std::move(file), isSeekable} {
    if (!options || !image || (status = VexaDecOptInitToDefaults(options.get())) != kVexaOk) return;
    status = usesOldTable ? VexaImageInitDecoder(*this, &stream, OldStreamProcs(), options.get(), nullptr)
                          : VexaImageInitDecoderEx(*this, &stream, StreamProcs(), options.get(), nullptr);
}

// After a failure the pieces gathered so far are dropped: the result has the status, empty samples
// and a count of 0.
Decoded Decoder::Decode(const Request& request) try {
    Check(status);
    return Assembly(*this, request).Run();
} catch (const Failed& failed) {
    return {failed.status, {}, 0};
}

Samples Decoder::Output(int32_t tile, int32_t component, uint32_t depth) const {
    return Samples::From(VexaTileComponentGetOutputImage(VexaImageGetTileComponent(*this, tile, component)), depth);
}

// Takes and returns rectangles relative to the picture's corner. Rounding depends on the place on
// the grid, so the region is moved there first: with the corner at 5, x = 1 is 6 and halves to 3,
// the corner rounds up to 3, and the result is 0, where halving 1 alone would round up to 1.
VexaRect Decoder::Reduced(const std::optional<VexaRect>& region, int32_t reduce) const {
    IVexaImageGeometry* geometry = VexaImageGetGeometryParams(*this);
    VexaRect whole{};
    VexaImageGeometryGetImageResolutionBoundingBox(geometry, 0, 0, &whole.x0, &whole.x1, &whole.y0, &whole.y1);
    const VexaRect onGrid = region ? Moved(*region, whole.x0, whole.y0) : whole;
    const VexaRect corner = VexaImageGeometryMapRectToLowerRes(geometry, &whole, reduce, 0);
    return Moved(VexaImageGeometryMapRectToLowerRes(geometry, &onGrid, reduce, 0), -corner.x0, -corner.y0);
}

// The status is dropped, so a failed decode shows only as empty samples.
Samples DecodeAll(const Bytes& file, const Request& request) {
    return Decoder(file).Decode(request).samples;
}

// The callbacks receive this object's address, so an Encoder must not be copied or moved once
// constructed.
Encoder::Encoder(Samples picture, std::vector<uint32_t> componentDepths, const Tiling& tiling)
    : samples(std::move(picture)), depths(std::move(componentDepths)), procs{this, nullptr, nullptr} {
    // The codec passes the component before the tile, Deliver takes them the other way round.
    procs.getComponent = [](void* self, int32_t c, int32_t tile, int32_t* error) {
        return static_cast<Encoder*>(self)->Deliver(tile, c, 1, error);
    };
    const Owner<IVexaImageGeometry> geometry(VexaImageGeometryCreate(), VexaImageGeometryDestroy);
    if (!options || !image || !geometry) return;

    std::vector<uint32_t> depthArray = depths, ones(depths.size(), 1);
    const auto u = [](int32_t value) { return static_cast<uint32_t>(value); };
    const VexaSize end{u(tiling.origin.x + samples.width), u(tiling.origin.y + samples.height)};
    // A tile width of 0 means one tile for the whole picture. It reaches to the far edge, origin
    // included: 150 samples from 5 on give 155.
    const VexaSize tile = tiling.tile.width ? tiling.tile : end;
    const VexaImageGeometryParams params{static_cast<uint32_t>(depths.size()),
                                         depthArray.data(),
                                         end.width,
                                         end.height,
                                         u(tiling.origin.x),
                                         u(tiling.origin.y),
                                         ones.data(),
                                         ones.data(),
                                         tile.width,
                                         tile.height,
                                         u(tiling.tileOrigin.x),
                                         u(tiling.tileOrigin.y)};
    status = VexaImageGeometryInit(geometry.get(), &params);
    if (status == kVexaOk) status = VexaEncOptInitToDefaultsUsingImageGeometry(options.get(), geometry.get());
    // The colour transform needs three components of equal depth.
    options->useMCT = depths.size() >= 3 && depths[0] == depths[1] && depths[0] == depths[2];
    options->quality = 100;
}

void Encoder::MakeLossless() {
    options->lossless = 1;
    options->isIrreversible = 0;
}

void Encoder::UseInterleavedTiles() {
    procs.getInterleavedTile = [](void* client, int32_t tile, int32_t* error) {
        const Encoder& self = *static_cast<Encoder*>(client);
        return self.Deliver(tile, 0, self.options->numColorChannels, error);
    };
}

// Tiles lie on the grid but samples count from the picture's corner, so the origin is taken off:
// with an origin of 5, a tile starting at 74 is cropped from 69. The depth of the first component
// serves for all that are packed together.
VexaHandle Encoder::Deliver(int32_t tile, size_t first, size_t count, int32_t* error) const {
    Host().Trips(Callback::kOther);
    const VexaImageGeometryParams siz = VexaImageGeometryGetParams(options->geometry);
    const VexaRect part = Moved(TileRect(options->geometry, tile, 0), -int64_t{siz.XOsiz}, -int64_t{siz.YOsiz});
    VexaHandle handle = samples.Crop(part).Pack(first, count, depths[first]);
    *error = handle ? kVexaOk : kVexaOutOfMemory;
    return handle;
}

// Does its work once; later calls return the status of the first. A bad status also stops Compress
// and Encode.
int32_t Encoder::Init() {
    if (status != kVexaOk || std::exchange(isInitialised, true)) return status;
    VexaClientProcs client{actions, &procs};
    void* tempBase = hasTemp ? &temp : nullptr;
    return status = usesOldTable ? VexaImageInitEncoder(*this, options.get(), &out, tempBase, OldStreamProcs(), &client)
                                 : VexaImageInitEncoderEx(*this, options.get(), &out, tempBase, StreamProcs(), &client);
}

int32_t Encoder::Compress() {
    if (Init() != kVexaOk || std::exchange(isCompressed, true)) return status;
    return status = VexaImageCompressImage(*this);
}

// Streamed, the headers are written first and then each tile is compressed and written in turn,
// with the lengths summed, up to the first failure. A failure in writing is returned but not kept
// in status.
int32_t Encoder::Encode(bool isStreamed) {
    if (!isStreamed)
        return Compress() != kVexaOk ? status : VexaImageEncodeImage(*this, options->quality, &reportedBytes, nullptr);
    int32_t result = Init() != kVexaOk ? status : VexaImageWriteJPXHeaders(*this, &reportedBytes);
    for (int32_t tile = 0; result == kVexaOk && tile < VexaImageGetNumTiles(*this); ++tile) {
        uint32_t length = 0;
        result = VexaImageCompressAndWriteTile(*this, tile, &length);
        reportedBytes += length;
    }
    return result;
}

// Keeps the samples, options and status, so the same picture can be encoded again from the start.
void Encoder::Restart() {
    image.reset(VexaImageCreate());
    out.bytes.clear();
    isInitialised = isCompressed = false;
}

Samples Encoder::Output(int32_t tile, int32_t component) const {
    return Samples::From(VexaTileComponentGetOutputImage(VexaImageGetTileComponent(*this, tile, component)),
                         depths[component]);
}
