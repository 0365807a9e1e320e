/*
 * Tells a decoder which code-blocks join each layer, and with how many passes and bytes. The
 * table's constructor goes through the resolutions, makes a `BandHeaderCoder` for each band and
 * has it code the layers in rising order, as tag trees and length sizes carry over from one packet
 * to the next. All bits pass through `HeaderBits` into one buffer, which `starts` cuts into
 * headers. `CopyLayerBlockData` appends the bytes that those headers announce, taken from the same
 * layer entries, while `EstimateLongestHeaders` bounds the size from the passes alone.
 */
#include "VexaPacketHeaders.h"

namespace {

int BitWidth(uint32_t value) {
    return static_cast<int>(std::bit_width(value));
}

// T.800 B.10.1: the byte after 0xFF carries seven bits, so that no marker can appear in a header.
class HeaderBits {
public:
    explicit HeaderBits(VexaOutBuffer& out) : out(out) {}

    void PutBit(bool bit) {
        byte = byte << 1 | bit;
        if (--room != 0) return;
        out.PutByte(byte);
        // With seven bits of room, the top bit of the next byte stays 0.
        room = byte == 0xFF ? 7 : 8;
        byte = 0;
    }

    // The highest of the `count` bits goes first: 5 in three bits gives 1, 0, 1.
    void PutBits(uint32_t value, int count) {
        while (count-- > 0) PutBit(value >> count & 1);
    }

    /// Pads the last byte. After 0xFF, that makes a byte of its own.
    void Close() {
        // A room of 8 means that nothing is pending. After a final 0xFF the room is 7, so a zero
        // byte follows it.
        if (room != 8) out.PutByte(byte << room);
    }

private:
    VexaOutBuffer& out;
    uint32_t byte = 0;
    int room = 8;
};

/// The encoder's side of a tag tree (T.800 B.10.2).
class VexaTagTreeEnc {
public:
    VexaTagTreeEnc() = default;
    // Five by three leaves give a top level of BitWidth(4) = 3 and levels of 15, 6, 2 and 1 nodes,
    // 24 in all. A single leaf is its own root.
    VexaTagTreeEnc(int32_t leavesAcross, int32_t leavesDown)
        : width(leavesAcross), height(leavesDown), topLevel(BitWidth(std::max(width, height) - 1)) {
        size_t count = 0;
        for (int level = 0; level <= topLevel; ++level) count += NodesAt(level);
        nodes = OwnedArray<Node>(count);
    }

    void SetLeaf(int32_t x, int32_t y, int32_t value) {
        // Each node ends up with the least value of the leaves below it, in whatever order they
        // are set. All leaves must be set before the first `Encode`, which relies on these minima.
        ForEachOnPath(x, y, [&](Node& node) { node.value = std::min(node.value, value); });
    }

    /// Writes what is not yet known of a leaf's value, as far as that is below `threshold`.
    void Encode(int32_t x, int32_t y, int32_t threshold, HeaderBits& bits) {
        int32_t bound = 0;
        // No node is less than its parent, so the parent's bound holds for it as well and costs no
        // bits. Take a root of 0 above a leaf of 2. Threshold 1 writes 1 for the root and 0 for
        // the leaf, whose bound becomes 1. Threshold 3 then writes only 0 and 1, both for the
        // leaf.
        ForEachOnPath(x, y, [&](Node& node) {
            node.knownBound = std::max(node.knownBound, bound);
            while (!node.isKnown && node.knownBound < threshold) {
                node.isKnown = node.knownBound == node.value;
                node.knownBound += !node.isKnown;
                bits.PutBit(node.isKnown);
            }
            bound = node.knownBound;
        });
    }

private:
    struct Node {
        int32_t value = std::numeric_limits<int32_t>::max();
        int32_t knownBound = 0;
        bool isKnown = false;
    };

    size_t NodesAt(int level) const { return Area(MapRectToLowerRes({0, 0, width, height}, level)); }

    template <class Visit>
    void ForEachOnPath(int32_t x, int32_t y, Visit visit) {
        Node* levelNodes = nodes.data();
        // The step adds the size of the level just visited before it lowers `level`, which leads
        // to the start of the next finer one.
        for (int level = topLevel; level >= 0; levelNodes += NodesAt(level--)) {
            visit(levelNodes[ptrdiff_t{y >> level} * CeilShift(width, level) + (x >> level)]);
        }
    }

    int32_t width = 0, height = 0;
    int topLevel = 0;
    OwnedArray<Node> nodes;  // Level after level, from the root down.
};

// T.800 Table B.4: a field that is all ones leads on to the next.
void CodeNumPasses(int numPasses, HeaderBits& bits) {
    // There must be at least one pass, or this wraps around. Seven passes leave 6, which is
    // written as 1, 1, 11 and 00001. The five fields together reach up to 164 passes.
    auto rest = static_cast<uint32_t>(numPasses - 1);
    for (const int size : {1, 1, 2, 5, 7}) {
        const uint32_t allOnes = (1u << size) - 1;
        bits.PutBits(std::min(rest, allOnes), size);
        if (rest < allOnes) return;
        rest -= allOnes;
    }
}

// T.800 B.10.7: one length for all the passes, or one for each if each is terminated.
void CodeLengths(const VexaBlockLayerEntry& entry, bool termAll, uint8_t& Lblock, HeaderBits& bits) {
    const int passesEach = termAll ? 1 : entry.NumPasses();
    // A length has `Lblock` bits plus the whole part of log2 of its passes. For 100 bytes in 5
    // passes with an `Lblock` of 3, there are 2 extra bits and 7 are needed, so two ones raise
    // `Lblock` to 5.
    const int extraBits = BitWidth(passesEach) - 1;
    const auto lengthFrom = [&](int pass) {
        return static_cast<uint32_t>(entry.passEnds[pass + passesEach] - entry.passEnds[pass]);
    };
    // A single 0 ends the increments for all lengths, so `Lblock` has to suit the longest of them
    // before the first is written. It is never lowered, and the block's next layer starts from it.
    for (int pass = 0; pass < entry.NumPasses(); pass += passesEach) {
        for (; Lblock + extraBits < BitWidth(lengthFrom(pass)); ++Lblock) bits.PutBit(true);
    }
    bits.PutBit(false);
    for (int pass = 0; pass < entry.NumPasses(); pass += passesEach) bits.PutBits(lengthFrom(pass), Lblock + extraBits);
}

/// The state of one band from packet to packet.
class BandHeaderCoder {
public:
    BandHeaderCoder(const VexaEncContext& context, std::span<const VexaCodeBlockResult> results, int band,
                    int numLayers)
        : context(context),
          results(results),
          cells(context.layout.GridOf(band).Cells()),
          firstBlock(context.layout.FirstBlockOf(band)),
          Lblocks(Area(cells)) {
        if (IsEmpty(cells)) return;
        inclusionTree = {Width(cells), Height(cells)};
        zeroPlanesTree = {Width(cells), Height(cells)};
        const int bitPlanes = context.quantStyle.GetBandBitPlanes(band) + context.roiShift;
        // Layers after the formed ones are not searched. A block found in none gets `numLayers`, a
        // value that no threshold in `Encode` goes beyond, so the tree never reports it as
        // included.
        const int layersInUse = std::clamp(context.numFormedLayers, 1, numLayers);
        size_t block = firstBlock;
        ForEachPoint(cells, [&](int32_t x, int32_t y) {
            int first = 0;
            while (first < layersInUse && context.PassesBefore(block, results[block], first + 1) == 0) ++first;
            inclusionTree.SetLeaf(x, y, first < layersInUse ? first : numLayers);
            // Counts the passes of the whole block, not of a layer. With 10 bit-planes and 7
            // passes, which complete 3 planes, 7 are announced as empty.
            zeroPlanesTree.SetLeaf(x, y, bitPlanes - PlanesCompletedBy(context.CountPasses(results[block])));
            ++block;
        });
    }

    bool HasBlocks() const { return !IsEmpty(cells); }

    // Must be called once for each layer, from 0 upwards, as the trees and `Lblocks` remember what
    // earlier packets told.
    void Encode(int layer, HeaderBits& bits) {
        size_t block = firstBlock;
        ForEachPoint(cells, [&](int32_t x, int32_t y) {
            const VexaBlockLayerEntry entry = context.GetLayerEntry(block, results[block], layer);
            // `block` moves on here, ahead of the early return for a block that adds nothing.
            uint8_t& Lblock = Lblocks[block++ - firstBlock];
            if (Lblock != 0) {
                bits.PutBit(entry.NumPasses() != 0);
            } else {
                // Tells only whether the block has come in by this layer. Once it has, a plain bit
                // for each layer takes over.
                inclusionTree.Encode(x, y, layer + 1, bits);
            }
            if (entry.NumPasses() == 0) return;
            if (Lblock == 0) {
                // With no limit on the threshold, the whole value is written at once. It is sent a
                // single time, as the `Lblock` set next marks the block as included.
                zeroPlanesTree.Encode(x, y, std::numeric_limits<int32_t>::max(), bits);
                Lblock = kFirstLblock;
            }
            CodeNumPasses(entry.NumPasses(), bits);
            CodeLengths(entry, context.layout.style.termAll, Lblock, bits);
        });
    }

private:
    const VexaEncContext& context;
    const std::span<const VexaCodeBlockResult> results;
    const VexaRect cells;
    const size_t firstBlock;
    OwnedArray<uint8_t> Lblocks;  // 0 until the block is first included.
    VexaTagTreeEnc inclusionTree, zeroPlanesTree;
};

}  // namespace

VexaPacketHeaderTable::VexaPacketHeaderTable(const VexaEncContext& context, int layerCount) : numLayers(layerCount) {
    const VexaBlockLayout& layout = context.layout;
    const std::span<const VexaCodeBlockResult> results = context.LockResults();
    starts.Append(0);
    for (int r = 0; r <= layout.levels; ++r) {
        // Made anew for each resolution and kept across its layers, which is why the loop over the
        // layers is the inner one.
        std::optional<BandHeaderCoder> coders[3];
        const std::span bands = std::span(coders).first(r == 0 ? 1 : 3);
        for (int b = FirstBandOf(r); auto& band : bands) band.emplace(context, results, b++, numLayers);
        const bool hasPackets = !IsEmpty(MapRectToLowerRes(layout.rect, layout.levels - r));
        for (int layer = 0; layer < numLayers; ++layer) {
            if (hasPackets) {
                HeaderBits bits(bytes);
                // Is 1 even if no block adds to this layer; the bits that follow then say so.
                // Without any blocks, the 0 is padded to a single zero byte.
                bits.PutBit(std::ranges::any_of(bands, [](const auto& band) { return band->HasBlocks(); }));
                for (auto& band : bands) band->Encode(layer, bits);
                bits.Close();
            }
            // Also appended for a resolution without packets, so that `GetHeader` finds its index
            // and gets an empty span.
            starts.Append(static_cast<uint32_t>(bytes.size()));
        }
    }
}

// Bounds each field of T.800 B.10 by what the block's passes allow, whatever layers they fall into. A tag tree's
// path costs at most the leaf's value and a bit for each node.
int64_t EstimateLongestHeaders(const VexaEncContext& context, int numLayers) {
    const VexaBlockLayout& layout = context.layout;
    const std::span<const VexaCodeBlockResult> results = context.LockResults();
    // A packet's first bit and the padding of its last byte.
    int64_t bits = 8 * numLayers * (layout.levels + 1 - layout.CountEmptyResolutions());
    for (int band = 0; band < NumBands(layout.levels); ++band) {
        const VexaRect cells = layout.GridOf(band).Cells();
        if (IsEmpty(cells)) continue;
        // The number of nodes from root to leaf: 4 for five by three blocks.
        const int pathBits = BitWidth(std::max(Width(cells), Height(cells)) - 1) + 1;
        const int bitPlanes = context.quantStyle.GetBandBitPlanes(band) + context.roiShift;
        for (size_t block = layout.FirstBlockOf(band); block < layout.FirstBlockOf(band + 1); ++block) {
            const std::span<const uint16_t> passEnds = context.PassEndsOf(results[block]);
            // `passEnds` has one entry more than there are passes. An empty span gives -1, which
            // the check below catches as well.
            const int numPasses = static_cast<int>(passEnds.size()) - 1;
            bits += 2 * numLayers + pathBits;  // Inclusion.
            if (numPasses <= 0) continue;
            // Each contribution takes at least one pass, so a block joins no more layers than it
            // has passes.
            const int numContributions = std::min(numPasses, numLayers);
            const int numLengths = layout.style.termAll ? numPasses : numContributions;
            // No length exceeds the block's total, so `Lblock` cannot grow beyond the width of
            // that. The increments over all layers thus cost no more than `Lblock` bits.
            const int Lblock = std::max<int>(kFirstLblock, BitWidth(passEnds.back() - passEnds.front()));
            // The field sizes of `CodeNumPasses` added up: 1, 2, 4, 9 and 16 bits.
            const int passCountBits = numPasses <= 2 ? numPasses : numPasses <= 5 ? 4 : numPasses <= 36 ? 9 : 16;
            bits += std::max(bitPlanes - PlanesCompletedBy(numPasses), 0) + pathBits +
                    numContributions * (passCountBits + 1) + Lblock +
                    int64_t{numLengths} * (Lblock + BitWidth(static_cast<uint32_t>(numPasses)) - 1);
        }
    }
    return CeilDiv(bits + bits / 7, 8);  // After 0xFF, a byte holds seven bits.
}

void CopyLayerBlockData(const VexaEncContext& context, int resolution, int layer, VexaOutBuffer& out) {
    const std::span<const VexaCodeBlockResult> results = context.LockResults();
    const size_t end = context.layout.FirstBlockOf(NumBands(resolution));
    // Follows the block order of the headers, in which a decoder expects the data.
    for (size_t block = context.layout.FirstBlockOf(FirstBandOf(resolution)); block < end; ++block) {
        const auto data = context.BytesOf(results[block], context.GetLayerEntry(block, results[block], layer));
        out.PutBytes(data.data(), data.size());
    }
}
