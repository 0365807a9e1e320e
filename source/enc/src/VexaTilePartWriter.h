#pragma once

#include "VexaPacketHeaders.h"
#include "core/VexaProgress.h"
#include "syntax/VexaHeaders.h"

/// SOT and SOD.
inline constexpr int64_t kTilePartHeaderSize = kSOTSize + kMarkerSize;

/// What the main header has announced.
struct VexaStreamPlan {
    VexaCodingStyle codingStyle{};
    OwnedArray<VexaQuantStyle> quantStyles;  // For each written component.
    int32_t numColorChannels = 0;
    bool repeatsQuantisation = false;  // Every tile states that of the colour channels, whether it differs or not.

    int32_t NumComponents() const { return static_cast<int32_t>(quantStyles.size()); }
};

/// A tile is divided by the outermost loop of its progression. Nothing for an order that is not written.
std::optional<int64_t> TilePartsPerTile(uint32_t order, int64_t numLayers, int64_t levels, int64_t numComponents);

/// What the tile-parts of a whole image take for one tile, beside the packets' headers and bodies.
int64_t SizeOfTileMarkers(const VexaStreamPlan& plan, std::span<VexaEncContext* const> components);

/// Writes the tile-parts of consecutive tiles, interleaved by the outermost loop of the progression.
class VexaTilePartWriter {
public:
    /// `contexts` has the written components of each tile, tile after tile.
    VexaTilePartWriter(const VexaStreamPlan& plan, std::span<VexaEncContext* const> contexts, int32_t firstTile,
                       VexaOpenStream& stream, VexaProgress& progress);

    /// In RLCP, a resolution that is empty may go without a tile-part.
    void WriteCodeStream(bool omitsEmptyResolutions);

    int32_t NumPartsPerTile() const { return partsPerTile; }
    int32_t NumPartsWritten() const { return partsWritten; }

private:
    void WriteTilePart(size_t tile, int32_t part, int32_t numOmitted);
    void WritePacket(size_t tile, int32_t component, int resolution, int layer);
    std::span<VexaEncContext* const> ComponentsOf(size_t tile) const {
        return contexts.subspan(tile * plan.NumComponents(), plan.NumComponents());
    }

    const VexaStreamPlan& plan;
    const std::span<VexaEncContext* const> contexts;
    const int32_t firstTile;
    VexaOpenStream& stream;
    VexaProgress& progress;
    const int32_t partsPerTile;
    int32_t partsWritten = 0;
    OwnedArray<VexaPacketHeaderTable> headers;  // As `contexts`.
    OwnedArray<uint16_t> Nsop;                  // By tile.
    VexaOutBuffer scratch;
};
