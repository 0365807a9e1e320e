#include "tile/VexaPacketReader.h"

namespace {

constexpr int kLengthBitsLimit = 31;

/// Thrown and caught within a packet.
struct EndOfData {};

}  // namespace

bool VexaPacketReader::ReadPacket(const VexaTileCompTree& tree, const VexaPacket& packet, VexaKeep keep) try {
    DecodePacketHeader(tree, packet);
    for (const Contribution& contribution : contributions) {
        if (keep == VexaKeep::kAll || (keep == VexaKeep::kWanted && contribution.block->isWanted)) {
            ReadContribution(contribution);
        } else {
            input.Skip(contribution.numBytes);
        }
    }
    return true;
} catch (const EndOfData&) {
    return false;
}

// T.800 B.10.1: the byte after 0xFF carries seven bits, so that no marker can appear in a header.
void VexaPacketReader::NextHeaderByte() {
    if (!input.EnsureBytes(1)) throw EndOfData();
    bitsLeft = lastByte == 0xFF ? 7 : 8;
    lastByte = input.ReadByte();
}

uint32_t VexaPacketReader::ReadBits(int count) {
    uint32_t value = 0;
    while (count-- > 0) value = value << 1 | ReadBit();
    return value;
}

// T.800 Table B.4: a field that is all ones leads on to the next.
int32_t VexaPacketReader::ReadNumPasses() {
    uint32_t numPasses = 1;
    for (const int size : {1, 1, 2, 5, 7}) {
        const uint32_t field = ReadBits(size);
        numPasses += field;
        if (field + 1 != 1u << size) break;
    }
    return static_cast<int32_t>(numPasses);
}

void VexaPacketReader::DecodePacketHeader(const VexaTileCompTree& tree, const VexaPacket& packet) {
    contributions.Truncate(0);
    if (tileStyle.useSOP && input.PeekMarker() == kSOP) input.Skip(kSOPSize);
    lastByte = 0;
    bitsLeft = 0;
    if (ReadBit()) {
        int band = FirstBandOf(packet.resolution);
        for (VexaPrecinctBand& precinct : tree.GetPrecinct(packet.resolution, packet.precinct, allocator)) {
            DecodePrecinctBandHeader(tree, band++, precinct, packet.layer);
        }
    }
    if (lastByte == 0xFF) NextHeaderByte();
    if (tileStyle.useEPH && input.PeekMarker() == kEPH) input.Skip(kMarkerSize);
}

// A single bit can exclude a whole square of blocks. Stepping over such squares keeps the time that a header takes in
// proportion to its length, however many blocks the precinct has.
void VexaPacketReader::DecodePrecinctBandHeader(const VexaTileCompTree& tree, int band, VexaPrecinctBand& precinct,
                                                int32_t layer) {
    const auto nextSquare = [](int32_t position, int level) { return ((position >> level) + 1) << level; };
    const int bitPlanes = tree.BitPlanesOf(band);
    for (int32_t y = 0; y < Height(precinct.blocks);) {
        VexaCodeBlock* row = &tree.codeBlocks[tree.subbands[band].IndexOf(precinct.blocks.x0, precinct.blocks.y0 + y)];
        int smallestLevel = std::numeric_limits<int>::max();
        for (int32_t x = 0; x < Width(precinct.blocks);) {
            VexaCodeBlock& block = row[x];
            int level = 0;
            bool included = false;
            if (block.Lblock != 0) {
                included = ReadBit();
            } else if (const auto first = precinct.inclusionTree.Decode(x, y, layer + 1, *this); first.value > layer) {
                level = first.level;
            } else {
                const int32_t zeroPlanes = precinct.zeroPlanesTree.Decode(x, y, bitPlanes + 1, *this).value;
                Require(zeroPlanes <= bitPlanes, kVexaSyntaxError);
                block.numBitPlanes = static_cast<int16_t>(bitPlanes - zeroPlanes);
                block.Lblock = kFirstLblock;
                included = true;
            }
            if (included) DecodeLengths(block, tree.params->codingStyle->blockStyle);
            smallestLevel = std::min(smallestLevel, level);
            x = nextSquare(x, level);
        }
        y = nextSquare(y, smallestLevel);
    }
}

// T.800 B.10.6, B.10.7.
void VexaPacketReader::DecodeLengths(VexaCodeBlock& block, const VexaCodeBlockStyle& style) {
    const int32_t end = block.numPasses + ReadNumPasses();
    Require(!(style.termAll || style.bypass) || end <= 3 * block.numBitPlanes, kVexaOutOfRange);
    while (ReadBit()) Require(++block.Lblock < kLengthBitsLimit, kVexaOutOfRange);
    while (block.numPasses < end) {
        const int32_t numPasses = std::min(end, style.SegmentEnd(block.numPasses)) - block.numPasses;
        const int size = block.Lblock + static_cast<int>(std::bit_width(static_cast<uint32_t>(numPasses))) - 1;
        Require(size < kLengthBitsLimit, kVexaOutOfRange);
        contributions.Append({&block, ReadBits(size), numPasses});
        block.numPasses += numPasses;
    }
}

// A length is not trusted with an allocation: the bytes are taken in pieces as they prove to be there, and the passes
// go with the last piece.
void VexaPacketReader::ReadContribution(const Contribution& contribution) {
    VexaCodeBlock& block = *contribution.block;
    size_t left = contribution.numBytes;
    do {
        const size_t n = std::min(left, VexaDecDataMgr::kBufferSize);
        if (!(n != 0 ? input.EnsureBytes(n) : input.IsWithinStream())) throw EndOfData();
        left -= n;
        auto* layer = static_cast<VexaCodeBlockLayer*>(allocator.Alloc(sizeof(VexaCodeBlockLayer) + n));
        *layer = {nullptr, static_cast<uint32_t>(n), left == 0 ? contribution.numPasses : 0};
        input.ReadBytes(layer->Bytes(), n);
        (block.lastLayer ? block.lastLayer->next : block.firstLayer) = layer;
        block.lastLayer = layer;
    } while (left != 0);
}
