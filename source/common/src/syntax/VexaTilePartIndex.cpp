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
        input.Skip(part->Psot);
        if (part->Psot != 0 && input.PeekMarker() && IsAtSOTOrEOC(input)) continue;
        // Psot is wrong, or the stream is cut short; or Psot is 0, which not all writers keep for the last tile-part.
        input.Seek(position + kSOTSize);
        FindNextSOT(input);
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
