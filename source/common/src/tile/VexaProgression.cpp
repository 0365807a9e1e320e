/*
 * Yields a tile's packets one at a time by merging one cursor per resolution and component through
 * a heap. Next takes the cursor of lowest rank, hands out its packet, advances it and puts it
 * back. When the heap is empty, Begin fills it from the next queued change. `order` and `layerEnd`
 * belong to the progression under way, whereas layersScheduled, kept in the trees, carries over
 * from one to the next.
 */
#include "tile/VexaProgression.h"

#include "vexa/Options.h"

void VexaProgression::Init(std::span<const VexaTileCompTree> componentTrees, const VexaRect& tileRect,
                           int32_t layerCount) {
    trees = componentTrees;
    tile = tileRect;
    numLayers = layerCount;
}

void VexaProgression::AddChanges(std::span<const VexaProgressionChange> more, bool replace) {
    // Once a progression has begun, numBegun is an index into this array, so later ones can only
    // be appended.
    if (replace && numBegun == 0) changes.Truncate(0);
    std::ranges::copy(more, changes.Extend(more.size()));
}

std::optional<VexaPacket> VexaProgression::Next() {
    // A loop, because a change whose packets are all covered adds no cursor. Running out is not
    // final: Next goes on if AddChanges brings more.
    while (heap.empty()) {
        if (numBegun == changes.size()) return std::nullopt;
        Begin(changes[numBegun++]);
    }
    // The cursor of lowest rank moves to the back, where it can be changed without disturbing the
    // heap. Its rank must be renewed before push_heap sifts it in.
    std::pop_heap(heap.begin(), heap.end());
    Cursor& cursor = heap[heap.size() - 1];
    const VexaPacket packet = cursor.packet;
    if (Advance(cursor)) {
        cursor.rank = RankOf(cursor.packet);
        std::push_heap(heap.begin(), heap.end());
    } else {
        heap.Truncate(heap.size() - 1);
    }
    return packet;
}

// T.800 B.12.2: a progression leaves out the packets that earlier ones have covered.
void VexaProgression::Begin(const VexaProgressionChange& change) {
    Require(change.Ppoc <= static_cast<int32_t>(kVexaCPRL), kVexaBadArgument);
    order = change.Ppoc;
    layerEnd = std::min(change.LYEpoc, numLayers);
    for (int32_t c = change.CSpoc; c < change.CEpoc && c < std::ssize(trees); ++c) {
        for (int32_t r = change.RSpoc; r < change.REpoc && r <= trees[c].NumLevels(); ++r) {
            VexaResolution& resolution = trees[c].resolutions[r];
            // Advance tests its limits only after a step, so a cursor must start with at least one
            // packet.
            if (resolution.numPrecincts == 0 || resolution.layersScheduled >= layerEnd) continue;
            // If an earlier progression ended at layer 2 and this one ends at 5, the exchange
            // returns 2 and this cursor covers layers 2 to 4.
            const VexaPacket first{c, r, 0, std::exchange(resolution.layersScheduled, layerEnd)};
            heap.Append({RankOf(first), first, first.layer});
        }
    }
    std::make_heap(heap.begin(), heap.end());
}

bool VexaProgression::Advance(Cursor& cursor) const {
    VexaPacket& packet = cursor.packet;
    const int32_t numPrecincts = trees[packet.component].resolutions[packet.resolution].numPrecincts;
    // Here precincts run within a layer; in the other orders layers run within a precinct,
    // starting again at firstLayer as those below it are already covered.
    if (order == kVexaLRCP || order == kVexaRLCP) {
        if (++packet.precinct < numPrecincts) return true;
        packet.precinct = 0;
        return ++packet.layer < layerEnd;
    }
    if (++packet.layer < layerEnd) return true;
    packet.layer = cursor.firstLayer;
    return ++packet.precinct < numPrecincts;
}

// The loop counters of T.800 B.12.1, outermost first. The innermost is left out: it runs within one cursor.
uint64_t VexaProgression::RankOf(const VexaPacket& packet) const {
    // Every rank includes both component and resolution, so no two cursors tie.
    const auto c = static_cast<uint64_t>(packet.component);
    const auto r = static_cast<uint64_t>(packet.resolution);
    const auto l = static_cast<uint64_t>(packet.layer);
    switch (order) {
        case kVexaLRCP: return l << 32 | r << 16 | c;
        case kVexaRLCP: return r << 32 | l << 16 | c;
        case kVexaRPCL: return r << 48 | PositionOf(packet) << 16 | c;
        case kVexaPCRL: return PositionOf(packet) << 32 | c << 16 | r;
        default: return c << 48 | PositionOf(packet) << 16 | r;
    }
}

// T.800 B.12.1.3: a precinct is met at its corner on the reference grid, or at the tile's edge if that cuts it. The two
// coordinates are below 2^15.
uint64_t VexaProgression::PositionOf(const VexaPacket& packet) const {
    const VexaTileCompTree& tree = trees[packet.component];
    const VexaResolution& resolution = tree.resolutions[packet.resolution];
    const VexaBlockGrid& grid = resolution.precinctGrid;
    const int levelsBelow = tree.NumLevels() - packet.resolution;
    // Precincts are numbered from the first one the resolution touches, but the position needs the
    // column on the whole grid. With rect.x0 300, xExp 7, one level below, XRsiz 1 and tile.x0
    // 600, precinct 0 is in column 2, whose corner 512 is raised to 600; precinct 1 lies at 768.
    const int64_t column = (grid.rect.x0 >> grid.xExp) + packet.precinct % resolution.numPrecinctsX;
    const int64_t row = (grid.rect.y0 >> grid.yExp) + packet.precinct / resolution.numPrecinctsX;
    const int64_t x = std::max<int64_t>(tile.x0, (column * tree.XRsiz) << (grid.xExp + levelsBelow));
    const int64_t y = std::max<int64_t>(tile.y0, (row * tree.YRsiz) << (grid.yExp + levelsBelow));
    // With y in the higher bits, positions sort row by row, then by x.
    return static_cast<uint64_t>(y << 16 | x);
}
