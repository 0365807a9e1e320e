// The in-memory host that all tests, benchmarks and fuzz targets share. Its state is that of the calling thread.
#pragma once

#include <vexa/Vexa.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

/// The kinds of callback that can be made to fail. kOther ones can only throw.
enum class Callback { kAllocate, kRead, kWrite, kSeek, kOther };

/// What a callback throws.
struct HostException {};

struct HostState {
    int64_t liveBlocks = 0;
    int64_t openStreams = 0;
    uint64_t heldBytes = 0, peakBytes = 0;
    uint64_t cap = UINT64_MAX;
    uint8_t fill = 0xA5;  // What new memory holds, up to `longestFill` bytes of a block.
    uint64_t longestFill = UINT64_MAX;

    Callback failing = Callback::kOther;
    int64_t callsBeforeFailure = -1;  // Never, if negative.
    bool throws = false;
    bool hasFailed = false;

    /// Counts a call. True if it is to fail; it may throw instead.
    bool Trips(Callback kind);
};

HostState& Host();
/// Installs the memory table and clears the state of this thread.
void ResetHost();
VexaMemFuncsEx* MemoryTable();
VexaMemFuncs* OldMemoryTable();

/// A stream base. A reader cannot seek beyond the end.
struct MemoryStream {
    Bytes bytes;
    bool isSeekable = true;
    bool isReadable = true, isWritable = true;
    int64_t longestRead = INT64_MAX;
    int64_t bytesRead = 0;
};

VexaStreamProcsEx* StreamProcs();
VexaStreamProcs* OldStreamProcs();

Bytes ReadFile(const std::string& path);
