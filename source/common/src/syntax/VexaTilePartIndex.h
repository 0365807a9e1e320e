#pragma once

#include "core/VexaBlkAllocator.h"
#include "syntax/VexaHeaders.h"

/// Where each tile-part of a seekable stream begins. It is built when a tile-part is first sought out of order.
class VexaTilePartIndex {
public:
    void Init(int64_t firstTilePart, int32_t tileCount);
    int64_t GetTileDataStart() const { return tileDataStart; }

    /// Moves the input to the SOT of that tile-part; false if the stream has none.
    bool FindTilePart(VexaDecDataMgr& input, int32_t tile, int32_t tilePart);

private:
    struct VexaTilePartEntry {
        VexaTilePartEntry* next;
        int64_t position;
        int32_t tilePart;
    };

    void Build(VexaDecDataMgr& input);
    VexaTilePartEntry* Lookup(int32_t tile, int32_t tilePart) const;
    void Insert(const VexaTilePart& part, int64_t position);

    VexaBlkAllocator allocator;
    std::span<VexaTilePartEntry*> lists;
    int64_t tileDataStart = 0;
    int32_t numTiles = 0;
    bool isBuilt = false;
};
