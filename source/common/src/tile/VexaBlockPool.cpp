/*
 * Decodes a window of a tile-component while reusing blocks that the previous window left in
 * slots. MarkWantedBlocks goes first, so that only blocks without a slot are flagged as needing
 * their bytes. DecodeWindow then releases the slots of blocks out of view and runs the inverse
 * wavelet, which calls back for the parts of each band it needs; missing blocks are decoded at
 * that point. A slot in use is in blockSlotMap, a spare one on freeSlotStack.
 */
#include "tile/VexaBlockPool.h"

#include "transform/VexaROIWavTransform.h"

namespace {

/// The columns and rows of the code-blocks of a band that a window needs.
VexaRect WindowBlocks(const VexaTileCompTree& tree, int band, const VexaRect& window, int r) {
    // A band above resolution `r` has no block in view, so ReleaseSlotsOutside frees whatever
    // slots it still holds.
    if (band >= NumBands(r)) return {};
    return tree.subbands[band].blockGrid.GetCellRangeOfRect(MapRectToBand(window, tree.RectAt(r), r, band));
}

}  // namespace

VexaBlockPool::VexaBlockPool(const VexaTileCompTree& tree) : blockSlotMap(tree.codeBlocks.size()) {
    for (const VexaSubband& subband : tree.subbands) {
        const VexaBlockGrid& grid = subband.blockGrid;
        // No cell exceeds 2^xExp by 2^yExp, nor the band itself: with xExp 6, a band 40 wide
        // counts 40, not 64. The maximum over the bands lets a slot serve a block of whichever
        // band.
        const VexaRect largest{0, 0, std::min(1 << grid.xExp, Width(grid.rect)),
                               std::min(1 << grid.yExp, Height(grid.rect))};
        slotSize = std::max(slotSize, Area(largest) * sizeof(float));
    }
}

void VexaBlockPool::MarkWantedBlocks(const VexaTileCompTree& tree, const VexaRect& window, int r) const {
    for (int b = 0; b < NumBands(r); ++b) {
        ForEachPoint(WindowBlocks(tree, b, window, r), [&](int32_t column, int32_t row) {
            const size_t index = tree.subbands[b].IndexOf(column, row);
            // This also clears the flag of a block that already has a slot, as its samples need no
            // bytes.
            tree.codeBlocks[index].isWanted = !blockSlotMap[index];
        });
    }
}

void VexaBlockPool::ReleaseSlotsOutside(const VexaTileCompTree& tree, const VexaRect& window, int r) {
    // The bands above `r` are visited too, since an earlier window may have had a higher
    // resolution.
    for (int b = 0; b < std::ssize(tree.subbands); ++b) {
        const VexaRect staying = WindowBlocks(tree, b, window, r);
        ForEachPoint(tree.subbands[b].blockGrid.Cells(), [&](int32_t column, int32_t row) {
            void*& slot = blockSlotMap[tree.subbands[b].IndexOf(column, row)];
            if (slot && !PointInRect(staying, column, row)) freeSlotStack.Append(std::exchange(slot, nullptr));
        });
    }
}

// A block that lies within `own` is of no use to another window, and gives up its slot with its last row.
template <class T>
void VexaBlockPool::GatherBandWindow(const VexaTileCompTree& tree, int band, const VexaRect& part, const VexaRect& own,
                                     VexaT1Dec& decoder, T* out) {
    const VexaSubband& subband = tree.subbands[band];
    ForEachPoint(subband.blockGrid.GetCellRangeOfRect(part), [&](int32_t column, int32_t row) {
        const size_t index = subband.IndexOf(column, row);
        const VexaRect cell = subband.blockGrid.GetCell(column, row);
        void*& slot = blockSlotMap[index];
        if (!slot) {
            if (freeSlotStack.empty()) freeSlotStack.Append(slots.Alloc(slotSize));
            // The slot stays on the free stack until the block is decoded. If DecodeCodeBlock
            // throws, the slot is still spare and the block still counts as not decoded.
            const size_t top = freeSlotStack.size() - 1;
            decoder.DecodeCodeBlock(tree.codeBlocks[index], tree.CodingOf(band), cell,
                                    Plane<T>{static_cast<T*>(freeSlotStack[top]), Width(cell)});
            slot = freeSlotStack[top];
            freeSlotStack.Truncate(top);
        }
        CopyRectOverlap<T>(cell, {static_cast<T*>(slot), Width(cell)}, part, {out, 0});
        if (part.y1 == cell.y1 && Contains(own, cell)) freeSlotStack.Append(std::exchange(slot, nullptr));
    });
}

IVexaImageData VexaBlockPool::DecodeWindow(const VexaTileCompTree& tree, const VexaRect& window, int r,
                                           VexaT1Dec& decoder) {
    IVexaImageData result = IVexaImageData::MakePlane(window, tree.SampleType());
    if (IsEmpty(window)) return result;
    // Releasing first lets the blocks that come into view take over these slots before new ones
    // are allocated.
    ReleaseSlotsOutside(tree, window, r);
    result.VisitPlane([&]<class T>(Plane<T> plane) {
        const auto gather = [&](int band, const VexaRect& part, T* out) {
            GatherBandWindow(tree, band, part, Widen(GetBandDesc(window, r, band).rect, -kWindowBorder), decoder, out);
        };
        InvDWTRegion(window, tree.RectAt(r), r, tree.Steps(), gather, plane);
    });
    return result;
}
