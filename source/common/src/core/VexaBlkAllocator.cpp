#include "core/VexaBlkAllocator.h"

#include <algorithm>
#include <utility>

void* VexaBlkAllocator::Alloc(size_t size) {
    Require(size <= kMaxBlockSize, kVexaOutOfMemory);
    size = (std::max<size_t>(size, 1) + kAlignment - 1) & ~(kAlignment - 1);
    if (size > remaining) {
        const size_t chunkSize = std::clamp(total, kSmallestChunk, kLargestChunk);
        // A large block gets a chunk of its own, so that the rest of the current one is not wasted.
        if (size > chunkSize / 8) return AddChunk(size);
        cursor = AddChunk(chunkSize);
        remaining = chunkSize;
    }
    remaining -= size;
    return std::exchange(cursor, cursor + size);
}

uint8_t* VexaBlkAllocator::AddChunk(size_t size) {
    auto* chunk = static_cast<VexaBlkChunk*>(Calloc(1, sizeof(VexaBlkChunk) + size));
    chunk->next = std::exchange(first, chunk);
    total += size;
    return reinterpret_cast<uint8_t*>(chunk + 1);
}

void VexaBlkAllocator::FreeAll() noexcept {
    while (first) Free(std::exchange(first, first->next));
    cursor = nullptr;
    remaining = total = 0;
}
