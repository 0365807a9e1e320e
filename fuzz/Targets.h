// The fuzz targets as plain functions, which the tests also replay. Both end the process on a finding.
#pragma once

#include <span>

#include "support/Codec.h"

/// The input is a file, followed by kDecodeChoices bytes that choose what is asked of it.
void FuzzDecode(std::span<const uint8_t> input);
inline constexpr size_t kDecodeChoices = 12;

/// The input chooses the geometry, the options and the samples.
void FuzzEncode(std::span<const uint8_t> input);

/// Draws choices from bytes, and zeros once they run out.
class Choices {
public:
    explicit Choices(std::span<const uint8_t> bytes) : bytes(bytes) {}

    uint32_t Byte() { return next < bytes.size() ? bytes[next++] : 0; }
    int32_t Below(int64_t limit) { return static_cast<int32_t>(Byte() % limit); }
    /// From 0 to below `limit`, which may be large.
    int32_t Share(int64_t limit) { return static_cast<int32_t>(Byte() * limit / 256); }
    bool Flag() { return Byte() & 1; }

private:
    std::span<const uint8_t> bytes;
    size_t next = 0;
};

/// Runs one input with the allocator capped, and then demands that nothing is left.
void RunCapped(void (*target)(std::span<const uint8_t>), std::span<const uint8_t> input);
void Demand(bool condition, const char* what);
