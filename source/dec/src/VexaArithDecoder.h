// The two sources of decisions in a code-block: the MQ decoder (T.800 C.3) and the raw bits of the bypass (D.6).
#pragma once

#include <algorithm>
#include <bit>
#include <span>

#include "coding/VexaMQContexts.h"
#include "vexa/Platform.h"

/// The bytes of one codeword segment. Beyond its end it gives 1-bits without end.
class VexaSegReader {
public:
    explicit VexaSegReader(std::span<const uint8_t> bytes) : cur(bytes.data()), segEnd(bytes.data() + bytes.size()) {}

    /// 48 bits, of which the last few may be missing.
    struct Bits {
        uint64_t value;
        int32_t count;
    };

    /// T.800 BYTEIN, for several bytes at once.
    Bits ReadCodeBits();
    uint32_t ReadRawBit();

private:
    const uint8_t* cur;
    const uint8_t* segEnd;
    uint8_t lastByte = 0;
    int32_t bitsLeft = 0;  // In lastByte, for raw reading.
};

class VexaArithDecoder {
public:
    /// T.800 INITDEC.
    VexaArithDecoder(VexaSegReader& reader, VexaMQContexts& contexts) : reader(&reader), contexts(&contexts) {
        Refill();
    }

    /// T.800 DECODE, with its exchanges and its renormalisation done without a branch.
    VEXA_ALWAYS_INLINE uint32_t Decode(size_t context) {
        VexaMQState& state = contexts->state[context];
        const VexaMQState before = state;
        const uint64_t Qe = QeOf(before);
        const uint64_t rest = A - Qe;
        const uint64_t isLPS = (C < Qe) != (rest < Qe);
        A = C < Qe ? Qe : rest;
        C = std::min(C, C - Qe);  // The difference wraps around if C is the smaller.
        state = NextState(before, isLPS, rest);
        Renormalise();
        return static_cast<uint32_t>(before ^ isLPS) & 1;
    }

    /// The same for a context whose MPS is so likely that a branch is the faster way.
    VEXA_ALWAYS_INLINE uint32_t DecodeLikely(size_t context) {
        const VexaMQState state = contexts->state[context];
        const uint64_t Qe = QeOf(state);
        if (C < Qe || (A - Qe) >> 63 == 0) return Decode(context);
        A -= Qe;
        C -= Qe;
        return state & 1;
    }

    VEXA_ALWAYS_INLINE uint32_t DecodeSign(size_t context, uint32_t flip) { return Decode(context) ^ flip; }

private:
    VEXA_ALWAYS_INLINE void Renormalise() {
        const int shift = std::countl_zero(A | 1);
        A <<= shift;
        C <<= shift;
        CT -= shift;
        if (CT < 0) [[unlikely]] {
            Refill();
        }
    }

    VEXA_ALWAYS_INLINE void Refill() {
        const VexaSegReader::Bits bits = reader->ReadCodeBits();
        C += bits.value << -CT;
        CT += bits.count;
    }

    // The standard's A and Chigh are the top 16 bits of these. Below Chigh lie CT bits that are read ahead.
    uint64_t A = uint64_t{0x8000} << 48;
    uint64_t C = 0;
    int32_t CT = -15;
    VexaSegReader* reader;
    VexaMQContexts* contexts;
};

/// Stands in for the MQ decoder in the passes that bypass it.
class VexaRawDecoder {
public:
    explicit VexaRawDecoder(VexaSegReader& reader) : reader(&reader) {}

    uint32_t Decode(size_t) { return reader->ReadRawBit(); }
    uint32_t DecodeSign(size_t, uint32_t) { return reader->ReadRawBit(); }

private:
    VexaSegReader* reader;
};

// T.800 D.6: the byte after 0xFF carries seven bits.
inline uint32_t VexaSegReader::ReadRawBit() {
    if (bitsLeft == 0) {
        if (cur == segEnd) return 1;
        bitsLeft = lastByte == 0xFF ? 7 : 8;
        lastByte = *cur++;
    }
    return lastByte >> --bitsLeft & 1;
}
