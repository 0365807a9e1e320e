#pragma once

#include "VexaRDHull.h"
#include "core/VexaOutBuffer.h"
#include "transform/VexaQuantisation.h"

/// A coded block, as it is kept in the page cache. The offsets lead into its VexaEncContext.
struct VexaCodeBlockResult {
    uint32_t firstByte;
    uint32_t firstPassEnd;
    uint32_t bitPlanes;
};

/// What a code-block adds to one layer.
struct VexaBlockLayerEntry {
    /// Where its passes end, counted from the block's first byte, after the end of the pass before them.
    std::span<const uint16_t> passEnds;

    int NumPasses() const { return static_cast<int>(passEnds.size()) - 1; }
    uint32_t NumBytes() const { return static_cast<uint32_t>(passEnds.back() - passEnds.front()); }
};

/// The partition into code-blocks, and how they are coded. One precinct covers a whole resolution.
struct VexaBlockLayout {
    VexaRect rect;  // Of the tile-component.
    int levels, xcb, ycb;
    VexaCodeBlockStyle style;

    VexaBlockGrid GridOf(int band) const { return {GetBandDesc(rect, levels, band).rect, xcb, ycb}; }
    /// Code-blocks are numbered band after band, each in raster order.
    size_t FirstBlockOf(int band) const;
    /// They are the lowest ones, and have no packets.
    int CountEmptyResolutions() const;
};

/// A coded tile-component, from its compression until it is written.
class VexaEncContext {
public:
    VexaEncContext(const VexaBlockLayout& blockLayout, VexaPageCache& cache) : layout(blockLayout), pageCache(cache) {}

    size_t NumBlocks() const { return numResults; }
    VexaCodeBlockResult AppendBlock(const VexaCodedBlock& block);
    /// Moves the records to the page cache, if that can spill and has the room.
    void StoreResults(OwnedArray<VexaCodeBlockResult> records);
    /// Valid until the records of another context are locked or stored.
    std::span<const VexaCodeBlockResult> LockResults() const;

    /// Entry k is the end of the block's first k passes.
    std::span<const uint16_t> PassEndsOf(const VexaCodeBlockResult& result) const;
    int CountPasses(const VexaCodeBlockResult& result) const { return static_cast<int>(PassEndsOf(result).size()) - 1; }
    /// The passes of a block in the first `numLayers` layers.
    int PassesBefore(size_t block, const VexaCodeBlockResult& result, int numLayers) const;
    VexaBlockLayerEntry GetLayerEntry(size_t block, const VexaCodeBlockResult& result, int layer) const;
    std::span<const uint8_t> BytesOf(const VexaCodeBlockResult& result, const VexaBlockLayerEntry& entry) const;

    size_t CodedSize() const { return codedBytes.size(); }
    /// The coded bytes in all layers.
    size_t GetLayerBytesTotal() const;

    const VexaBlockLayout layout;
    VexaPageCache& pageCache;
    VexaQuantStyle quantStyle{};
    int roiShift = 0;
    size_t weightedBudget = 0;
    OwnedArray<VexaRDHull> hulls;  // Empty if it takes no part in the rate allocation.

    /// For each block and each layer formed, the passes up to and including that layer. While no layer is formed, the
    /// first holds every pass.
    OwnedArray<uint8_t> layerPasses;
    int numFormedLayers = 0;

private:
    VexaOutBuffer codedBytes;
    GrowingArray<uint16_t> passEnds;
    size_t numResults = 0;
    std::optional<VexaBufID_I> cachedResults;
    OwnedArray<VexaCodeBlockResult> heapResults;
};
