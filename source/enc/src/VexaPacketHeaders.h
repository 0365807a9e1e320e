#pragma once

#include "VexaEncContext.h"

/// The packet headers of a tile-component (T.800 B.10): one for each resolution and layer.
class VexaPacketHeaderTable {
public:
    VexaPacketHeaderTable() = default;
    VexaPacketHeaderTable(const VexaEncContext& context, int layerCount);

    /// Empty if the resolution is, which then has no packets.
    std::span<const uint8_t> GetHeader(int resolution, int layer) const {
        const size_t index = static_cast<size_t>(resolution) * numLayers + layer;
        return std::span(bytes).subspan(starts[index], starts[index + 1] - starts[index]);
    }
    size_t TotalSize() const { return bytes.size(); }

private:
    int numLayers = 0;
    VexaOutBuffer bytes;
    GrowingArray<uint32_t> starts;
};

/// A generous estimate of the headers' size, however the passes are shared among that many layers.
int64_t EstimateLongestHeaders(const VexaEncContext& context, int numLayers);

/// Appends what the code-blocks of a resolution add to a layer.
void CopyLayerBlockData(const VexaEncContext& context, int resolution, int layer, VexaOutBuffer& out);
