#pragma once

#include <span>

#include "core/VexaError.h"
#include "vexa/Stream.h"

/// Owns an open VexaCodeStm, and raises kVexaUnexpected for what that only reports.
class VexaOpenStream {
public:
    VexaOpenStream();
    VexaOpenStream(const VexaOpenStream&) = delete;
    VexaOpenStream& operator=(const VexaOpenStream&) = delete;
    ~VexaOpenStream();

    /// False if the host refuses.
    bool Open(void* base, VexaStreamProcsEx* procs, VexaStmOpenMode mode, bool bufferWrites = false);
    void Close() { stream.Die(); }

    /// At least `least` bytes unless the stream ends, and as many of the rest as come with them.
    size_t Read(std::span<uint8_t> destination, size_t least);
    void Write(std::span<const uint8_t> bytes);
    void WriteBigEndian(uint32_t value, int size);
    void Flush();
    void Seek(VexaSeekOrigin origin, int64_t offset);
    /// False if the stream is shorter, which some hosts report as a failed seek.
    bool SeekWithin(int64_t target);

    VexaCodeStm* operator->() { return &stream; }

private:
    VexaCodeStm stream;
};

/// What the adapter below takes as a stream base, and returns as a handle.
struct VexaOldStreamHolder {
    void* stream = nullptr;
    VexaStreamProcs* procs = nullptr;
};

/// Presents the older table as the newer one.
VexaStreamProcsEx MakeStreamProcsExAdapter();
