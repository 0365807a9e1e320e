#pragma once

#include "tile/VexaImageMap.h"

/// The tile-components of an image.
struct VexaTileSet {
    /// The geometry is borrowed, and has at most kMaxTiles tiles.
    void Init(IVexaImageGeometry& imageGeometry, int32_t numLevels) {
        geometry = &imageGeometry;
        maxRes = numLevels;
        numComponents = geometry->GetNumComponents();
        numTiles = static_cast<int32_t>(geometry->GetNumTiles());
        tileComps = OwnedArray<IVexaTileComponent>(CheckedProduct(numTiles, numComponents));
        ForEachPoint({0, 0, numComponents, numTiles}, [&](int32_t c, int32_t tile) {
            if (c != absentComponent)
                Of(tile)[c].tileGeometry = MakeOwned<VexaTileGeometry>(geometry->GetTileGeometry(c, tile));
        });
    }

    std::span<IVexaTileComponent> Of(int32_t tile) const {
        return std::span(tileComps).subspan(static_cast<size_t>(tile) * numComponents, numComponents);
    }

    /// NULL if there is none.
    IVexaTileComponent* Find(int32_t tile, int32_t c) const {
        return PointInRect({0, 0, numComponents, numTiles}, c, tile) && c != absentComponent ? &Of(tile)[c] : nullptr;
    }

    /// A tile index from the host.
    int32_t CheckTile(uint32_t tile) const {
        Require(tile < static_cast<uint32_t>(numTiles), kVexaBadArgument);
        return static_cast<int32_t>(tile);
    }

    IVexaImageGeometry* geometry = nullptr;
    int32_t maxRes = 0;
    int32_t numComponents = 0;
    int32_t numTiles = 0;
    int32_t absentComponent = -1;              // An encoder's alpha component.
    OwnedArray<IVexaTileComponent> tileComps;  // Tile after tile.
};
