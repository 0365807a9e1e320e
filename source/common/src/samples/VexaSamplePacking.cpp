/*
 * Converts rows between 32-bit words and packed samples. Depths 8 and 16 are copied as bytes and
 * native words; others form a bit stream, highest bit first, passing through a 64-bit accumulator.
 */
#include "samples/VexaSamplePacking.h"

#include <algorithm>

void ReadPackedRow(const uint8_t* row, uint32_t depth, std::span<uint32_t> samples) {
    if (depth == 8) {
        std::copy_n(row, samples.size(), samples.begin());
    } else if (depth == 16) {
        std::copy_n(reinterpret_cast<const uint16_t*>(row), samples.size(), samples.begin());
    } else {
        const uint64_t mask = (uint64_t{1} << depth) - 1;
        uint64_t bits = 0;
        uint32_t held = 0;
        for (uint32_t& sample : samples) {
            // At most 7 bits are left over from the sample before, so even depth 32 needs no more
            // than 39.
            for (; held < depth; held += 8) bits = bits << 8 | *row++;
            held -= depth;
            sample = static_cast<uint32_t>(bits >> held & mask);
        }
    }
}

void WritePackedRow(std::span<const uint32_t> samples, uint32_t depth, uint8_t* row) {
    if (depth == 8) {
        std::ranges::transform(samples, row, [](uint32_t sample) { return static_cast<uint8_t>(sample); });
    } else if (depth == 16) {
        std::ranges::transform(samples, reinterpret_cast<uint16_t*>(row),
                               [](uint32_t sample) { return static_cast<uint16_t>(sample); });
    } else {
        const uint64_t mask = (uint64_t{1} << depth) - 1;
        uint64_t bits = 0;
        uint32_t held = 0;
        for (const uint32_t sample : samples) {
            bits = bits << depth | (sample & mask);
            for (held += depth; held >= 8; held -= 8) *row++ = static_cast<uint8_t>(bits >> (held - 8));
        }
        // Pads with zeros: three 10-bit samples fill 3 bytes and leave 6 bits, which move up by 2.
        if (held != 0) *row = static_cast<uint8_t>(bits << (8 - held));
    }
}
