#pragma once

#include "tile/VexaTileCompTree.h"

struct VexaPacket {
    int32_t component, resolution, precinct, layer;
};

/// The order of a tile's packets (T.800 B.12), resumable from one tile-part to the next.
///
/// In each of the five orders, the packets of one resolution of one component come in a sequence of their own, by
/// precinct and layer. So the orders differ only in how those sequences are merged, and no position of the reference
/// grid is ever visited in vain.
class VexaProgression {
public:
    void Init(std::span<const VexaTileCompTree> componentTrees, const VexaRect& tileRect, int32_t layerCount);

    /// Progressions to follow those given so far; or, with `replace`, to take their place if none has begun.
    void AddChanges(std::span<const VexaProgressionChange> more, bool replace);

    std::optional<VexaPacket> Next();

private:
    /// The next packet of one resolution of one component.
    struct Cursor {
        uint64_t rank;
        VexaPacket packet;
        int32_t firstLayer;

        bool operator<(const Cursor& other) const { return rank > other.rank; }  // A heap yields its greatest.
    };

    void Begin(const VexaProgressionChange& change);
    bool Advance(Cursor& cursor) const;
    uint64_t RankOf(const VexaPacket& packet) const;
    uint64_t PositionOf(const VexaPacket& packet) const;

    std::span<const VexaTileCompTree> trees;
    VexaRect tile{};
    int32_t numLayers = 0;
    GrowingArray<VexaProgressionChange> changes;
    size_t numBegun = 0;
    int32_t order = 0;
    int32_t layerEnd = 0;
    GrowingArray<Cursor> heap;
};
