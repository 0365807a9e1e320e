#pragma once

#include "VexaOwners.h"

/// Bytes on their way to a stream: boxes, marker segments, packet headers and coded data.
class VexaOutBuffer : public GrowingArray<uint8_t> {
public:
    void PutByte(uint32_t byte) { Append(static_cast<uint8_t>(byte)); }
    void PutBytes(const void* bytes, size_t n) { MemCopy(Extend(n), bytes, n); }

    /// Appends the low `n` bytes of `value`.
    void PutBigEndian(uint32_t value, int n) { StoreBigEndian(Extend(n), value, n); }
    /// Overwrites a length field once the length is known.
    void PatchBigEndian(size_t offset, size_t value, int n) {
        StoreBigEndian(data() + offset, static_cast<uint32_t>(value), n);
    }

    static void StoreBigEndian(uint8_t* out, uint32_t value, int n) {
        for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(value >> 8 * (n - 1 - i));
    }
};
