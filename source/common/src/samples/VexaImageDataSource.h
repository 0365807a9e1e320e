#pragma once

#include <optional>

#include "geometry/VexaGeometry.h"
#include "samples/VexaImageData.h"

/// Fetches the samples to encode from the host, component by component.
class VexaImageDataSource {
public:
    /// Raises kVexaBadArgument unless the callbacks can deliver every component.
    void Init(const VexaImageDataProcs* callbacks, const IVexaImageGeometry& imageGeometry, uint32_t colorChannels);

    /// Raises the host's own error (as `failure`, if that is given), or kVexaBadArgument if it gives neither samples
    /// nor an error.
    IVexaImageData GetComponentBuffer(int32_t component, int32_t tile, std::optional<int32_t> failure = std::nullopt);
    /// Frees the interleaved tile, which is kept so that the host is asked once for all its channels.
    void ReleaseCache() noexcept;

private:
    const VexaImageDataProcs* procs = nullptr;
    const IVexaImageGeometry* geometry = nullptr;
    int32_t channels = 0;  // Of an interleaved tile; 0 if the host gives none.
    IVexaImageData cached;
    int32_t cachedTile = -1;
};
