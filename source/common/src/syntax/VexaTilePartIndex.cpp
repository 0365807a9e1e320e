#include "syntax/VexaTilePartIndex.h"

void VexaTilePartIndex::Init(int64_t firstTilePart, int32_t tileCount) {
    tileDataStart = firstTilePart;
    numTiles = tileCount;
}

bool VexaTilePartIndex::FindTilePart(VexaDecDataMgr& input, int32_t tile, int32_t tilePart) {
    if (!isBuilt) {
        const std::optional<VexaTilePart> next = PeekSOT(input);
        if (next && next->Isot == tile && next->TPsot == tilePart) return true;
        Build(input);
    }
    const VexaTilePartEntry* entry = Lookup(tile, tilePart);
    if (entry) input.Seek(entry->position);
    return entry != nullptr;
}

void VexaTilePartIndex::Build(VexaDecDataMgr& input) {
    allocator.FreeAll();
    lists = allocator.NewArray<VexaTilePartEntry*>(numTiles);
    input.Seek(tileDataStart);
    for (auto part = PeekSOT(input); part && part->Isot < numTiles; part = PeekSOT(input)) {
        const int64_t position = input.Tell();
        Insert(*part, position);
        if (part->Psot == 0) break;  // T.800 A.4.2: it runs to the end of the code stream.
        input.Skip(part->Psot);
        if (input.PeekMarker() && IsAtSOTOrEOC(input)) continue;
        // Psot is wrong, or the stream is cut short. No packet holds a marker, so the next one can be searched for.
        for (input.Seek(position + kSOTSize); !IsAtSOTOrEOC(input);) input.Skip(1);
    }
    isBuilt = true;
}

VexaTilePartIndex::VexaTilePartEntry* VexaTilePartIndex::Lookup(int32_t tile, int32_t tilePart) const {
    VexaTilePartEntry* entry = lists[tile];
    while (entry && entry->tilePart != tilePart) entry = entry->next;
    return entry;
}

// Of two tile-parts with one number the later counts, which also bounds the length of a list.
void VexaTilePartIndex::Insert(const VexaTilePart& part, int64_t position) {
    if (VexaTilePartEntry* known = Lookup(part.Isot, part.TPsot)) {
        known->position = position;
    } else {
        const VexaTilePartEntry entry{lists[part.Isot], position, part.TPsot};
        lists[part.Isot] = allocator.Copy(&entry);
    }
}
