#include "VexaArithDecoder.h"

VexaSegReader::Bits VexaSegReader::ReadCodeBits() {
    constexpr int32_t kWanted = 48;
    if (segEnd - cur >= kWanted / 8 && lastByte != 0xFF) {
        uint64_t value = 0;
        for (int i = 0; i < kWanted / 8; ++i) value = value << 8 | cur[i];
        constexpr uint64_t kOnes = 0x010101010101;
        const bool holdsFF = ((~value - kOnes) & value & kOnes << 7) != 0;
        if (!holdsFF) {
            cur += kWanted / 8;
            lastByte = static_cast<uint8_t>(value);
            return {value, kWanted};
        }
    }
    Bits bits{0, 0};
    while (bits.count <= kWanted - 8) {
        uint64_t byte = 0xFF;
        int32_t count = 8;
        if (cur != segEnd) {
            // After 0xFF, the top bit of a byte is a carry into that 0xFF, and a byte above 0x8F is a marker.
            const bool stuffed = lastByte == 0xFF;
            lastByte = *cur++;
            if (!stuffed || lastByte <= 0x8F) {
                byte = lastByte;
                count -= stuffed;
            }
        }
        bits.count += count;
        bits.value += byte << (kWanted - bits.count);
    }
    return bits;
}
