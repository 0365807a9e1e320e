// The commands info and decode.

#include <algorithm>
#include <cstdio>

#include "Callbacks.h"
#include "Picture.h"

namespace {

/// The members are in the order in which they borrow each other.
struct OpenImage {
    // The library keeps the address of `file` as its stream, so the File must stay where it is
    // while the image is in use. The options get their defaults before the image is opened with
    // them.
    OpenImage(const std::string& path, bool isSeekable) : file(path, std::ios::in, isSeekable) {
        Check(VexaDecOptInitToDefaults(options.get()));
        Check(VexaImageInitDecoderEx(image.get(), &file, FileProcs(), options.get(), nullptr));
    }

    void Check(int32_t status) {
        // A failed read is reported ahead of the status that it led to. This method hides the
        // global Check, which is why the next call needs the leading colons.
        file.CheckHealth();
        ::Check(status, "decode " + file.path.string());
    }

    File file;
    Owner<VexaDecOpt> options = Own(VexaDecOptCreate(), VexaDecOptDestroy);
    Owner<IVexaImage> image = Own(VexaImageCreate(), VexaImageDestroy);
};

/// Decodes by one of the routes into a picture of `area`, a part of the reference grid at the resolution wanted.
class Decoding {
public:
    // The members are set in the order of their declaration, and that order matters: Turned reads
    // `image` and `geometry` to make `frame`, and `picture` needs `frame` and `depth`.
    Decoding(OpenImage& source, uint32_t resolution, const VexaRect& area, int32_t numPlanes)
        : source(source),
          image(source.image.get()),
          geometry(VexaImageGetGeometryParams(image)),
          resolution(resolution),
          depth(std::min(VexaImageGetBitDepths(image)[0], 16u)),
          maxValue((1u << depth) - 1),
          frame(Turned(area)),
          picture(frame.x1 - frame.x0, frame.y1 - frame.y0, numPlanes, depth) {}

    const Picture& Result() const { return picture; }

    void ByTiles(bool incrementally) {
        if (incrementally) VexaImageIncrementalDecodingIsRequired(image);
        for (int32_t tile = 0; tile < VexaImageGetNumTiles(image); ++tile) {
            // The incremental route decodes every resolution from 0 up, so a wanted resolution of
            // 3 takes four calls. Otherwise there is one call. The planes are taken once, after
            // the last call.
            for (uint32_t r = incrementally ? 0 : resolution; r <= resolution; ++r) {
                source.Check(VexaImageDecodeTilePlanar(image, tile, r, depth, maxValue, 0));
            }
            TakePlanes(tile, TileRect(tile));
        }
    }

    void Interleaved() {
        const Owner<IVexaImageData> pixels = Own(VexaImageDataCreate(), VexaImageDataDestroy);
        for (int32_t tile = 0; tile < VexaImageGetNumTiles(image); ++tile) {
            source.Check(VexaImageDecodeTileInterleaved(image, tile, resolution, depth, maxValue, 0, pixels.get()));
            // One buffer holds all the channels of the tile, so it fills all planes in one go.
            // Take frees the buffer, and `pixels` is used again for the next tile.
            Take(pixels.get(), TileRect(tile), 0, picture.numPlanes);
        }
    }

    void Sequentially() {
        // The whole image is decoded in one call before any tile is collected. The call takes no
        // resolution, which is why Decode allows no --reduce above 0 on this route.
        source.Check(VexaImageDecodeImageWithoutSeeking(image, depth, maxValue, 0));
        for (int32_t tile = 0; tile < VexaImageGetNumTiles(image); ++tile) TakePlanes(tile, TileRect(tile));
    }

    void ByRegion(const VexaRect& region, uint64_t budget) {
        // The region and the budget are handed over only here; the steps below take neither, so
        // this call has to come first. The corners count from the image's corner, not from the
        // origin of the grid.
        if (VexaImageEstimateSizeofRegionToDecode(image, resolution, budget, {region.x0, region.y0},
                                                  {region.x1, region.y1})
                .width == 0) {
            // A width of 0 may also come from an error. That is reported first, and only without
            // one is the budget to blame.
            source.Check(VexaImageGetErrorDetails(image).code);
            throw Failure(kVexaOutOfMemory, "no window fits a budget of " + std::to_string(budget) + " bytes");
        }
        // `tile` keeps its value between steps, so the search goes on where the last one ended and
        // wraps around: with 4 tiles, 0 follows 3.
        for (int32_t tile = 0; !VexaImageCompletedDecoding(image);) {
            VexaRect step;
            source.Check(VexaImageDecodeImageRegion(image, resolution, depth, maxValue, 0, nullptr, &step));
            // The samples of earlier steps are gone, so the one tile that holds any is this step's.
            while (!VexaImageDataGetImageBuffer(Output(tile, 0))) tile = (tile + 1) % VexaImageGetNumTiles(image);
            // `step` is pasted as the library reports it, without Turned, unlike the rectangle of
            // a tile.
            TakePlanes(tile, step);
        }
    }

private:
    VexaRect Turned(const VexaRect& rect) const {
        // A quarter turn swaps width and height, so both the picture's size and the place of each
        // tile are worked out from turned rectangles.
        return VexaImageGeometryComputeTransformedRect(geometry, &rect, VexaImageGetOrientationForDecode(image));
    }

    VexaRect TileRect(int32_t tile) const {
        VexaRect r;
        // The library fills x0, x1, y0, y1 in this order, while a VexaRect lists x0, y0, x1, y1.
        VexaImageGeometryGetTileResolutionBoundingBox(geometry, VexaImageGeometryGetXIndex(geometry, tile),
                                                      VexaImageGeometryGetYIndex(geometry, tile), resolution,
                                                      VexaImageGetMaxRes(image), &r.x0, &r.x1, &r.y0, &r.y1);
        return Turned(r);
    }

    IVexaImageData* Output(int32_t tile, int32_t component) const {
        return VexaTileComponentGetOutputImage(VexaImageGetTileComponent(image, tile, component));
    }

    void Take(IVexaImageData* data, const VexaRect& place, int32_t firstPlane, int32_t count) {
        // Places are relative to the corner of the frame: with a frame from 500, a tile at 512
        // goes to column 12. The buffer is freed as soon as it has been copied.
        picture.Paste(data, {place.x0 - frame.x0, place.y0 - frame.y0}, firstPlane, count);
        VexaImageDataFreeImageBuffer(data);
    }

    void TakePlanes(int32_t tile, const VexaRect& place) {
        // Component c becomes plane c, one buffer at a time.
        for (int32_t c = 0; c < picture.numPlanes; ++c) Take(Output(tile, c), place, c, 1);
    }

    OpenImage& source;
    IVexaImage* const image;
    IVexaImageGeometry* const geometry;
    // The depth is that of the first component, but at most 16, and holds for all planes. 12 bits
    // give a maxValue of 4095; 24 bits are cut to 16 and give 65535.
    const uint32_t resolution, depth, maxValue;
    const VexaRect frame;
    Picture picture;
};

/// From the image's corner; all of the image, unless `text` says otherwise.
VexaRect ParseRegion(const std::optional<std::string>& text, const VexaImageGeometryParams& siz) {
    // Xsiz and Ysiz are the far edges on the grid, so the offset has to come off: an edge of 1100
    // with an offset of 100 makes a width of 1000.
    const uint32_t width = siz.Xsiz - siz.XOsiz, height = siz.Ysiz - siz.YOsiz;
    const std::vector<uint64_t> v =
        text ? ParseNumbers(*text, ',', 4, INT32_MAX) : std::vector<uint64_t>{0, 0, width, height};
    // The far edges are exclusive. In an image of 100 x 50, "10,10,100,50" reaches the last
    // sample, while "10,10,10,50" is empty and refused.
    if (text && !(v[0] < v[2] && v[2] <= width && v[1] < v[3] && v[3] <= height))
        throw Failure(kBadUsage, "the region is empty or outside the image");
    return {static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]),
            static_cast<int32_t>(v[3])};
}

}  // namespace

void Info(Arguments& arguments) {
    const OpenImage source(arguments.Finish(1)[0], true);
    IVexaImage* image = source.image.get();
    // Opening the image is enough to fill these parameters, so the command decodes no samples.
    const VexaEncOpt& file = *source.options->params;
    const VexaImageGeometryParams siz = VexaImageGeometryGetParams(file.geometry);
    constexpr const char* kOrders[] = {"LRCP", "RLCP", "RPCL", "PCRL", "CPRL", "unknown"};

    std::printf("size: %u x %u at (%u, %u)\n", siz.Xsiz - siz.XOsiz, siz.Ysiz - siz.YOsiz, siz.XOsiz, siz.YOsiz);
    std::printf("tiles: %d of %u x %u\n", VexaImageGetNumTiles(image), siz.XTsiz, siz.YTsiz);
    // An order past the five known ones is capped at index 5, "unknown", which keeps the lookup
    // inside the table.
    std::printf("coding: %s wavelet, %u levels, %u layers, %s%s\n", file.isIrreversible ? "9/7" : "5/3", file.numLevels,
                file.numLayers, kOrders[std::min(file.progressionOrder, 5u)],
                file.useMCT ? ", component transform" : "");
    for (uint32_t c = 0; c < siz.numComponents; ++c) {
        const uint32_t type = VexaImageGetComponentType(image, static_cast<int32_t>(c));
        std::printf("component %u: %u bits, sampled %u x %u, %s\n", c, siz.depths[c], siz.XRsiz[c], siz.YRsiz[c],
                    type == kVexaColorChannel         ? "colour"
                    : type == kVexaUnspecifiedChannel ? "unspecified"
                                                      : "opacity");
    }
    for (const VexaColorSpec* colour = file.colorSpecs ? file.colorSpecs->first : nullptr; colour;
         colour = colour->next) {
        if (colour->METH == kVexaEnumeratedColor) std::printf("colour space: %u\n", colour->EnumCS);
        if (colour->icc) std::printf("ICC profile: %u bytes\n", colour->icc->size);
    }
    if (file.hasPalette) std::printf("palette: %u entries\n", file.palette->numEntries);
    if (file.hasResolution) std::printf("resolution: %.1f x %.1f per inch\n", file.resolutionX, file.resolutionY);
    std::printf("metadata: %u XML, %u UUID, %u GML\n", file.numXML, file.numUUID, file.hasGML);
}

void Decode(Arguments& arguments) {
    const std::string route = arguments.TakeValue("--via").value_or("tiles");
    // The sequential route permits 0 only, so "--reduce 1" is a bad value there.
    const uint64_t reduce = arguments.TakeNumber("--reduce", route == "sequential" ? 0 : UINT32_MAX).value_or(0);
    const auto rotation = static_cast<int32_t>(arguments.TakeNumber("--rotate", 270).value_or(0));
    const bool ycc = arguments.TakeFlag("--ycc");
    const bool byRegion = route == "region";
    // --region and --budget are taken on the region route alone. On any other they stay among the
    // words, and Finish refuses them.
    const std::optional<std::string> regionText = byRegion ? arguments.TakeValue("--region") : std::nullopt;
    const uint64_t budget =
        (byRegion ? arguments.TakeNumber("--budget", UINT64_MAX) : std::nullopt).value_or(UINT64_MAX);
    const std::vector<std::string> paths = arguments.Finish(2);

    // The sequential route presents the file as one that cannot seek, even if it could.
    OpenImage source(paths[0], route != "sequential");
    IVexaImage* image = source.image.get();
    source.options->applyColorTransform = ycc;
    // TakeNumber only limits the angle to 270, so a value such as 45 is refused here. The
    // orientation has to be set before the Decoding is built, as its constructor already turns the
    // frame by it.
    if (VexaImageSetOrientationForDecode(image, rotation) != kVexaOk)
        throw Failure(kBadUsage, "--rotate takes 90, 180 or 270");
    const int32_t levels = VexaImageGetMaxRes(image);
    // Compared in 64 bits, before the cast below could change a large number. With 5 levels, a
    // --reduce of 2 gives resolution 3.
    if (reduce > static_cast<uint64_t>(levels))
        throw Failure(kVexaBadArgument, "the image has only " + std::to_string(levels) + " levels to drop");
    const int32_t resolution = levels - static_cast<int32_t>(reduce);

    IVexaImageGeometry* geometry = VexaImageGetGeometryParams(image);
    const VexaImageGeometryParams siz = VexaImageGeometryGetParams(geometry);
    const VexaRect region = ParseRegion(regionText, siz);
    const auto x = static_cast<int32_t>(siz.XOsiz), y = static_cast<int32_t>(siz.YOsiz);
    // Moves the region from the image's corner to the reference grid: with an offset of 100,
    // columns 0 to 50 become 100 to 150.
    const VexaRect onGrid{region.x0 + x, region.y0 + y, region.x1 + x, region.y1 + y};
    const int32_t numComponents = VexaImageGetNumComponents(image);
    // Interleaved output carries the colour channels only. The clamp gives at least one plane, and
    // no more than there are components.
    const int32_t numPlanes =
        route == "interleaved" ? std::clamp(VexaImageGetNumColorChannels(image), 1, numComponents) : numComponents;

    Decoding decoding(source, resolution, VexaImageGeometryMapRectToLowerRes(geometry, &onGrid, levels, resolution),
                      numPlanes);
    if (route == "tiles" || route == "incremental") {
        decoding.ByTiles(route == "incremental");
    } else if (route == "interleaved") {
        decoding.Interleaved();
    } else if (route == "sequential") {
        decoding.Sequentially();
    } else if (byRegion) {
        decoding.ByRegion(region, budget);
    } else {
        throw Failure(kBadUsage, "unknown route " + route);
    }
    // Writing starts only after the route has finished, so a failed or unknown route does not get
    // this far.
    decoding.Result().Write(paths[1]);
}
