/*
 * Gets a tile's component from the host through one of two callbacks. Components below `channels`
 * are cut out of an interleaved tile, which stays cached until another tile is asked for or
 * ReleaseCache is called; the rest are fetched singly and not cached. Init must come first, and
 * the geometry and callbacks it is given must outlive this object, which keeps only pointers.
 */
#include "samples/VexaImageDataSource.h"

namespace {

template <class Callback>
IVexaImageData Fetch(const VexaRect& rect, int32_t depth, std::optional<int32_t> failure, Callback callback) {
    int32_t error = kVexaOk;
    // Taken into ownership before the checks, so that a handle delivered together with an error is
    // not leaked.
    OwnedHandle handle(TagHandle(callback(&error)));
    Require(error == kVexaOk, failure.value_or(error));
    Require(handle != nullptr, kVexaBadArgument);
    IVexaImageData samples;
    samples.Init(Width(rect), Height(rect), depth == 8 ? 1 : 2, kVexaIntegerSamples, handle.release());
    return samples;
}

}  // namespace

void VexaImageDataSource::Init(const VexaImageDataProcs* callbacks, const IVexaImageGeometry& imageGeometry,
                               uint32_t colorChannels) {
    Require(callbacks, kVexaBadArgument);
    procs = callbacks;
    geometry = &imageGeometry;
    // With 0 channels every component takes the getComponent path.
    channels = procs->getInterleavedTile ? static_cast<int32_t>(colorChannels) : 0;
    Require(procs->getComponent || channels == geometry->GetNumComponents(), kVexaBadArgument);
    // ExtractComponent reads all channels of a tile at a single depth.
    for (int32_t c = 1; c < channels; ++c) Require(geometry->GetDepth(c) == geometry->GetDepth(0), kVexaBadArgument);
}

IVexaImageData VexaImageDataSource::GetComponentBuffer(int32_t component, int32_t tile,
                                                       std::optional<int32_t> failure) {
    const VexaRect rect = geometry->GetTileRect(tile);
    const int32_t depth = geometry->GetDepth(component);
    if (component >= channels) {
        return Fetch(rect, depth, failure,
                     [&](int32_t* error) { return procs->getComponent(procs->client, component, tile, error); });
    }
    if (cachedTile != tile) {
        ReleaseCache();
        cached = Fetch(rect, depth, failure,
                       [&](int32_t* error) { return procs->getInterleavedTile(procs->client, tile, error); });
        // Set only after the fetch has succeeded. If that raises, the tile stays at -1 and the
        // next call asks the host again.
        cachedTile = tile;
    }
    return ExtractComponent(cached, component, channels, depth);
}

void VexaImageDataSource::ReleaseCache() noexcept {
    cached = {};
    cachedTile = -1;
}
