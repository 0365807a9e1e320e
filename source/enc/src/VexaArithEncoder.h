#pragma once

#include <bit>

#include "coding/VexaMQContexts.h"
#include "vexa/Platform.h"

/// The MQ encoder of T.800 C.2. The caller provides the room for its bytes.
class VexaArithEncoder {
public:
    /// No decision makes more than this.
    static constexpr size_t kMostBytesPerDecision = 3;

    /// T.800 INITENC. The segment begins at `start`, and the byte before that, which is not 0xFF, stays as it is.
    VexaArithEncoder(uint8_t* start, VexaMQContexts& contexts) : B(start - 1), contexts(&contexts) {}

    /// T.800 ENCODE, with its exchanges done without a branch.
    VEXA_ALWAYS_INLINE void Encode(size_t context, uint64_t decision) {
        VexaMQState& state = contexts->state[context];
        const VexaMQState before = state;
        const uint64_t isLPS = (before ^ decision) & 1;
        const uint64_t Qe = QeOf(before);
        const uint64_t rest = A - Qe;
        const uint64_t takesLower = MaskOf(isLPS ^ (rest < Qe));
        C += (Qe & ~takesLower) >> 48;
        A = rest ^ ((rest ^ Qe) & takesLower);
        state = NextState(before, isLPS, rest);
        const int shift = std::countl_zero(A | 1);
        A <<= shift;
        C <<= shift;
        CT -= shift;
        while (CT <= 0) ByteOut();
    }

    /// Where the data may be cut so that every decision so far can be decoded: an allowance, not the least possible.
    const uint8_t* TruncationPoint() const { return B + (CT >= 5 ? 4 : 5) + (*B == 0xFF); }

    /// The predictable termination of T.800 D.4.2. Returns the end of the segment, whose last byte is never 0xFF.
    uint8_t* Flush() {
        for (int32_t bits = 12 - CT; bits > 0; bits -= CT) {
            C <<= CT;
            CT = 0;
            ByteOut();
        }
        return *B == 0xFF ? B : B + 1;
    }

private:
    // T.800 BYTEOUT. C has been shifted -CT bits beyond the point at which the standard does this.
    VEXA_ALWAYS_INLINE void ByteOut() {
        int32_t split = 19 - CT;
        if (*B != 0xFF) {
            *B = static_cast<uint8_t>(*B + (C >> (split + 8)));
            C &= (uint64_t{1} << (split + 8)) - 1;
        }
        const bool stuffed = *B == 0xFF;
        split += stuffed;
        *++B = static_cast<uint8_t>(C >> split);
        C &= (uint64_t{1} << split) - 1;
        CT += 8 - stuffed;
    }

    uint64_t A = uint64_t{0x8000} << 48;  // In the top 16 bits, as Qe is.
    uint64_t C = 0;
    int32_t CT = 12;
    uint8_t* B;  // The last byte, which a carry can still change.
    VexaMQContexts* contexts;
};
