#include "tile/VexaBlockPool.h"

#include "transform/VexaROIWavTransform.h"

namespace {

/// The columns and rows of the code-blocks of a band that a window needs.
VexaRect WindowBlocks(const VexaTileCompTree& tree, int band, const VexaRect& window, int r) {
    if (band >= NumBands(r)) return {};
    return tree.subbands[band].blockGrid.GetCellRangeOfRect(MapRectToBand(window, tree.RectAt(r), r, band));
}

}  // namespace

VexaBlockPool::VexaBlockPool(const VexaTileCompTree& tree) : blockSlotMap(tree.codeBlocks.size()) {
    for (const VexaSubband& subband : tree.subbands) {
        const VexaBlockGrid& grid = subband.blockGrid;
        const VexaRect largest{0, 0, std::min(1 << grid.xExp, Width(grid.rect)),
                               std::min(1 << grid.yExp, Height(grid.rect))};
        slotSize = std::max(slotSize, Area(largest) * sizeof(float));
    }
}

void VexaBlockPool::MarkWantedBlocks(const VexaTileCompTree& tree, const VexaRect& window, int r) const {
    for (int b = 0; b < NumBands(r); ++b) {
        ForEachPoint(WindowBlocks(tree, b, window, r), [&](int32_t column, int32_t row) {
            const size_t index = tree.subbands[b].IndexOf(column, row);
            tree.codeBlocks[index].isWanted = !blockSlotMap[index];
        });
    }
}

void VexaBlockPool::ReleaseSlotsOutside(const VexaTileCompTree& tree, const VexaRect& window, int r) {
    for (int b = 0; b < std::ssize(tree.subbands); ++b) {
        const VexaRect staying = WindowBlocks(tree, b, window, r);
        ForEachPoint(tree.subbands[b].blockGrid.Cells(), [&](int32_t column, int32_t row) {
            void*& slot = blockSlotMap[tree.subbands[b].IndexOf(column, row)];
            if (slot && !PointInRect(staying, column, row)) freeSlotStack.Append(std::exchange(slot, nullptr));
        });
    }
}

template <class T>
void VexaBlockPool::GatherBandWindow(const VexaTileCompTree& tree, int band, const VexaRect& part, VexaT1Dec& decoder,
                                     Plane<T> out) {
    const VexaSubband& subband = tree.subbands[band];
    const VexaBandCoding coding = tree.CodingOf(band);
    ForEachPoint(subband.blockGrid.GetCellRangeOfRect(part), [&](int32_t column, int32_t row) {
        const size_t index = subband.IndexOf(column, row);
        const VexaRect cell = subband.blockGrid.GetCell(column, row);
        if (!blockSlotMap[index]) {
            if (freeSlotStack.empty()) freeSlotStack.Append(slots.Alloc(slotSize));
            const size_t top = freeSlotStack.size() - 1;
            decoder.DecodeCodeBlock(tree.codeBlocks[index], coding, cell,
                                    Plane<T>{static_cast<T*>(freeSlotStack[top]), Width(cell)});
            blockSlotMap[index] = freeSlotStack[top];
            freeSlotStack.Truncate(top);
        }
        CopyRectOverlap<T>(cell, {static_cast<T*>(blockSlotMap[index]), Width(cell)}, part, out);
    });
}

IVexaImageData VexaBlockPool::DecodeWindow(const VexaTileCompTree& tree, const VexaRect& window, int r,
                                           VexaT1Dec& decoder) {
    IVexaImageData result = IVexaImageData::MakePlane(window, tree.SampleType());
    if (IsEmpty(window)) return result;
    ReleaseSlotsOutside(tree, window, r);
    result.VisitPlane([&]<class T>(Plane<T> plane) {
        const auto gather = [&](int band, const VexaRect& part, Plane<T> out) {
            GatherBandWindow(tree, band, part, decoder, out);
        };
        InvDWTRegion(window, tree.RectAt(r), r, tree.Steps(), gather, plane);
    });
    return result;
}
