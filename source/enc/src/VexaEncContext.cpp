/*
 * Gathers the coded blocks of a tile-component into one run of bytes and one of pass ends, with a
 * small record per block that holds its offsets into both. Blocks are appended first, and then
 * their records are stored together, in the page cache or on the heap, from where LockResults
 * reads them. What a block gives to a layer follows from the passes before that layer and before
 * the next, which select a range of pass ends and, through it, of bytes.
 */
#include "VexaEncContext.h"

#include "VexaSafePointer.h"

size_t VexaBlockLayout::FirstBlockOf(int band) const {
    size_t count = 0;
    for (int b = 0; b < band; ++b) count += Area(GridOf(b).Cells());
    return count;
}

int VexaBlockLayout::CountEmptyResolutions() const {
    int count = 0;
    while (IsEmpty(MapRectToLowerRes(rect, levels - count))) ++count;
    return count;
}

VexaCodeBlockResult VexaEncContext::AppendBlock(const VexaCodedBlock& block) {
    // The offsets are taken before anything is appended, so that they point at the start of this
    // block's data.
    const VexaCodeBlockResult result{static_cast<uint32_t>(codedBytes.size()), static_cast<uint32_t>(passEnds.size()),
                                     static_cast<uint32_t>(block.numBitPlanes)};
    codedBytes.PutBytes(block.bytes.data(), block.bytes.size());
    // A block of n passes appends n + 1 ends, the count that PassEndsOf derives again from the
    // bit-planes.
    for (int k = 0; k <= block.NumPasses(); ++k) passEnds.Append(static_cast<uint16_t>(block.passEnds[k]));
    return result;
}

void VexaEncContext::StoreResults(OwnedArray<VexaCodeBlockResult> records) {
    static_assert(std::has_unique_object_representations_v<VexaCodeBlockResult>, "padding would reach the host");
    // Kept apart, as the records are about to be moved and LockResults needs their number to make
    // a span of the cached buffer.
    numResults = records.size();
    const size_t size = std::span(records).size_bytes();
    if (pageCache.IsEnabled()) cachedResults = pageCache.AllocBuf(kBlockRecordEntry, size);
    if (cachedResults) {
        MemCopy(pageCache.LockBuf(*cachedResults, false), records.data(), size);
    } else {
        heapResults = std::move(records);
    }
}

std::span<const VexaCodeBlockResult> VexaEncContext::LockResults() const {
    if (!cachedResults) return heapResults;
    return {reinterpret_cast<const VexaCodeBlockResult*>(pageCache.LockBuf(*cachedResults, true)), numResults};
}

std::span<const uint16_t> VexaEncContext::PassEndsOf(const VexaCodeBlockResult& result) const {
    Require(result.bitPlanes <= kMaxCodedBitPlanes, kVexaOutOfRange);
    return VexaSafePointer<const uint16_t>(passEnds).Check(result.firstPassEnd,
                                                           NumPassesOf(static_cast<int>(result.bitPlanes)) + 1);
}

int VexaEncContext::PassesBefore(size_t block, const VexaCodeBlockResult& result, int numLayers) const {
    if (numLayers == 0) return 0;
    if (numFormedLayers == 0) return CountPasses(result);
    // With 3 layers formed, block 2 and numLayers 2 read entry 2 * 3 + 2 - 1 = 7. Layers beyond
    // those formed repeat the last count, so they add no passes.
    return layerPasses[block * numFormedLayers + std::min(numLayers, numFormedLayers) - 1];
}

VexaBlockLayerEntry VexaEncContext::GetLayerEntry(size_t block, const VexaCodeBlockResult& result, int layer) const {
    const int first = PassesBefore(block, result, layer);
    return {VexaSafePointer(PassEndsOf(result)).Check(first, PassesBefore(block, result, layer + 1) - first + 1)};
}

std::span<const uint8_t> VexaEncContext::BytesOf(const VexaCodeBlockResult& result,
                                                 const VexaBlockLayerEntry& entry) const {
    return VexaSafePointer<const uint8_t>(codedBytes)
        .Check(size_t{result.firstByte} + entry.passEnds.front(), entry.NumBytes());
}

size_t VexaEncContext::GetLayerBytesTotal() const {
    if (numFormedLayers == 0) return CodedSize();
    size_t total = 0;
    for (size_t block = 0; const VexaCodeBlockResult& result : LockResults()) {
        // Pass ends count from the block's first byte, so the last one in the last layer already
        // includes the earlier layers.
        total += GetLayerEntry(block++, result, numFormedLayers - 1).passEnds.back();
    }
    return total;
}
