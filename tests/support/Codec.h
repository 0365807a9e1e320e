// A decoder and an encoder over the public interface, with all that they borrow.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "support/Samples.h"

template <class T>
using Owner = std::unique_ptr<T, int32_t (*)(T*)>;

Owner<IVexaImageData> NewImageData();

enum class Route { kTiles, kInterleaved, kIncremental, kSequential, kRegion, kRegionInterleaved };

inline constexpr Route kAllRoutes[] = {Route::kTiles,      Route::kInterleaved, Route::kIncremental,
                                       Route::kSequential, Route::kRegion,      Route::kRegionInterleaved};

struct Request {
    Route route = Route::kTiles;
    int32_t reduce = 0;
    int32_t rotation = 0;
    uint32_t depth = 0;                                           // That of component 0, if 0.
    std::optional<VexaRect> region = std::nullopt;                // From the image's corner.
    uint64_t budget = 0;                                          // About the least that fits, if 0.
    std::optional<std::array<uint32_t, 2>> range = std::nullopt;  // {maxValue, minValue}, if not the full range.
};

struct Decoded {
    int32_t status = kVexaOk;
    Samples samples;
    int32_t numPieces = 0;
};

class Decoder {
public:
    explicit Decoder(Bytes file, bool isSeekable = true, bool usesOldTable = false);

    /// Ends the process unless the pieces cover the picture exactly once.
    Decoded Decode(const Request& request = {});
    Samples Output(int32_t tile, int32_t component, uint32_t depth = 8) const;
    /// What a region, or the whole image, covers at a resolution, from the image's corner there.
    VexaRect Reduced(const std::optional<VexaRect>& region, int32_t reduce) const;

    operator IVexaImage*() const { return image.get(); }

    MemoryStream stream;
    Owner<VexaDecOpt> options{VexaDecOptCreate(), VexaDecOptDestroy};
    Owner<IVexaImage> image{VexaImageCreate(), VexaImageDestroy};
    int32_t status = kVexaOutOfMemory;  // Of the initialisation.
};

/// The samples of a file by the plain route; none if that fails.
Samples DecodeAll(const Bytes& file, const Request& request = {});

struct Tiling {
    VexaPoint origin{0, 0};
    VexaSize tile{0, 0};  // One tile, if 0.
    VexaPoint tileOrigin{0, 0};
};

class Encoder {
public:
    /// The options start as the defaults, with the component transform if there are three planes of one depth.
    Encoder(Samples picture, std::vector<uint32_t> componentDepths, const Tiling& tiling = {});

    void MakeLossless();
    void UseInterleavedTiles();
    int32_t Init();
    /// Both initialise first, unless that is done.
    int32_t Compress();
    int32_t Encode(bool isStreamed = false);
    /// Goes on with a new image, an empty output and the same options.
    void Restart();
    Samples Output(int32_t tile, int32_t component) const;

    operator IVexaImage*() const { return image.get(); }

    const Samples samples;
    const std::vector<uint32_t> depths;
    MemoryStream out, temp;
    bool hasTemp = true;
    bool usesOldTable = false;
    VexaImageDataProcs procs;
    VexaUserActions* actions = nullptr;
    uint32_t reportedBytes = 0;
    Owner<VexaEncOpt> options{VexaEncOptCreate(), VexaEncOptDestroy};
    Owner<IVexaImage> image{VexaImageCreate(), VexaImageDestroy};

private:
    VexaHandle Deliver(int32_t tile, size_t first, size_t count, int32_t* error) const;

    int32_t status = kVexaOutOfMemory;
    bool isInitialised = false, isCompressed = false;
};
