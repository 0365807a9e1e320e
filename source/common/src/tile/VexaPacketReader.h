#pragma once

#include "tile/VexaProgression.h"

/// Which code-blocks of a packet keep their bytes; the rest are passed over.
enum class VexaKeep { kNone, kWanted, kAll };

/// Reads packets (T.800 B.9, B.10) into the code-blocks of a tile. It is lenient about SOP and EPH markers that are
/// announced but missing.
class VexaPacketReader {
public:
    VexaPacketReader(VexaDecDataMgr& input, const VexaCodingStyle& tileStyle, VexaBlkAllocator& allocator)
        : input(input), tileStyle(tileStyle), allocator(allocator) {}

    /// False if the stream ends within the packet. What had come whole by then is kept.
    bool ReadPacket(const VexaTileCompTree& tree, const VexaPacket& packet, VexaKeep keep);

    /// The next bit of a header.
    bool ReadBit() {
        if (bitsLeft == 0) NextHeaderByte();
        return lastByte >> --bitsLeft & 1;
    }

private:
    /// What a header announces for one codeword segment.
    struct Contribution {
        VexaCodeBlock* block;
        uint32_t numBytes;
        int32_t numPasses;
    };

    void NextHeaderByte();
    uint32_t ReadBits(int count);
    int32_t ReadNumPasses();
    void DecodePacketHeader(const VexaTileCompTree& tree, const VexaPacket& packet);
    void DecodePrecinctBandHeader(const VexaTileCompTree& tree, int band, VexaPrecinctBand& precinct, int32_t layer);
    void DecodeLengths(VexaCodeBlock& block, const VexaCodeBlockStyle& style);
    void ReadContribution(const Contribution& contribution);

    VexaDecDataMgr& input;
    const VexaCodingStyle& tileStyle;
    VexaBlkAllocator& allocator;
    GrowingArray<Contribution> contributions;
    uint8_t lastByte = 0;
    int bitsLeft = 0;
};
