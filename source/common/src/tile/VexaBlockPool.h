#pragma once

#include "samples/VexaImageData.h"
#include "tile/VexaTileCompTree.h"

/// The decoded code-blocks of a tile-component's current window, each in a slot. A block at the window's edge that
/// stays in view keeps its slot for the next window, and is not read or decoded again.
///
/// Windows are on the component's grid at resolution `r`. The trees are rebuilt between windows, always alike.
class VexaBlockPool {
public:
    explicit VexaBlockPool(const VexaTileCompTree& tree);

    /// Marks the code-blocks whose bytes DecodeWindow will need.
    void MarkWantedBlocks(const VexaTileCompTree& tree, const VexaRect& window, int r) const;
    IVexaImageData DecodeWindow(const VexaTileCompTree& tree, const VexaRect& window, int r, VexaT1Dec& decoder);

private:
    void ReleaseSlotsOutside(const VexaTileCompTree& tree, const VexaRect& window, int r);
    template <class T>
    void GatherBandWindow(const VexaTileCompTree& tree, int band, const VexaRect& part, const VexaRect& own,
                          VexaT1Dec& decoder, T* out);

    VexaBlkAllocator slots;
    size_t slotSize = 0;
    OwnedArray<void*> blockSlotMap;  // By code-block; NULL for none.
    GrowingArray<void*> freeSlotStack;
};
