#pragma once

#include <optional>

#include "VexaOwners.h"
#include "core/VexaOpenStream.h"

/// Big-endian fields of a segment or a box that lies in memory. Reading beyond its end raises `shortCode`.
class VexaFieldReader {
public:
    VexaFieldReader(std::span<const uint8_t> bytes, int32_t shortCode) : bytes(bytes), shortCode(shortCode) {}

    size_t Remaining() const { return bytes.size(); }

    std::span<const uint8_t> Take(size_t n) {
        Require(n <= bytes.size(), shortCode);
        return std::exchange(bytes, bytes.subspan(n)).first(n);
    }

    uint32_t ReadUIntBE(size_t n) {
        uint32_t value = 0;
        for (const uint8_t byte : Take(n)) value = value << 8 | byte;
        return value;
    }

    uint8_t U8() { return Take(1)[0]; }
    uint16_t U16() { return static_cast<uint16_t>(ReadUIntBE(2)); }
    uint32_t U32() { return ReadUIntBE(4); }

private:
    std::span<const uint8_t> bytes;
    int32_t shortCode;
};

/// The decoder's input: a read-ahead buffer over the host's stream. Moving is free; the stream follows when bytes are
/// next needed, so a run of skipped code-blocks costs one seek at most. The end of the stream is a result, whereas a
/// failure of the host raises kVexaUnexpected.
class VexaDecDataMgr {
public:
    static constexpr size_t kBufferSize = 102400;
    static constexpr size_t kMaxBufferSize = 204800;

    /// Raises kVexaEmptyStream if there is not one byte.
    void Init(VexaOpenStream& source);

    /// Whether `n` bytes lie ahead; never for more than kMaxBufferSize.
    bool EnsureBytes(size_t n) { return Buffered() >= n || Fill(n); }
    /// Whether the stream reaches as far as the position, to which a skip may have led.
    bool IsWithinStream();
    /// Whether the last attempt to get bytes ran into the end of the stream.
    bool HasRunOut() const { return hasRunOut; }

    /// The next `n` bytes, valid until the next call; raises `shortCode` if they are not there.
    VexaFieldReader Peek(size_t n, int32_t shortCode) {
        Require(EnsureBytes(n), shortCode);
        return {{readPtr, n}, shortCode};
    }
    VexaFieldReader Take(size_t n, int32_t shortCode) {
        const VexaFieldReader fields = Peek(n, shortCode);
        readPtr += n;
        return fields;
    }
    /// The next two bytes, if there are as many.
    std::optional<uint16_t> PeekMarker() {
        if (!EnsureBytes(2)) return std::nullopt;
        return static_cast<uint16_t>(readPtr[0] << 8 | readPtr[1]);
    }
    /// After EnsureBytes.
    uint8_t ReadByte() { return *readPtr++; }
    void ReadBytes(uint8_t* destination, size_t n) {
        MemCopy(destination, readPtr, n);
        readPtr += n;
    }

    int64_t Tell() const { return streamPosition - static_cast<int64_t>(Buffered()) + gap; }
    void Seek(int64_t position);
    void Skip(int64_t n) { Seek(Tell() + n); }
    /// Moves to the next byte of that value, or to the end of the stream.
    void SkipTo(uint8_t byte);

    bool IsSeekable() { return seekingAllowed && (*stream)->IsSeekable(); }

    /// Keeps the bytes from the position on as they are passed, up to kMaxBufferSize of them, so that Seek can go back
    /// there even on a stream that cannot seek. Only one position is kept at a time.
    void KeepFrom(int64_t position);
    void StopKeeping() { keptFrom.reset(); }
    /// Whether Seek can go to the position: it lies ahead, in the buffer or in what is kept, or the stream can seek.
    bool CanSeekTo(int64_t position) const;
    /// The two bytes at the kept position, once they have been read; also when too much followed to keep the rest.
    std::optional<uint16_t> KeptMarker() const;

    /// While this is clear, skipped bytes are read and dropped.
    bool seekingAllowed = true;

private:
    size_t Buffered() const { return static_cast<size_t>(dataEnd - readPtr); }
    int64_t BufferStart() const { return streamPosition - (dataEnd - buffer.data()); }
    /// To be called with bytes that the buffer is about to lose.
    void Drop(int64_t position, std::span<const uint8_t> bytes);
    bool IsKept(int64_t position) const;
    /// Of what is buffered or kept.
    std::optional<uint8_t> ByteAt(int64_t position) const;
    void Restore(int64_t position);
    bool Fill(size_t n);
    bool CloseGap();
    size_t Read(std::span<uint8_t> destination, size_t least);

    VexaOpenStream* stream = nullptr;
    OwnedArray<uint8_t> buffer;
    uint8_t* readPtr = nullptr;
    uint8_t* dataEnd = nullptr;
    int64_t streamPosition = 0;  // Of dataEnd.
    int64_t gap = 0;             // From there to the logical position, if that is outside the buffer.
    size_t readAhead = kBufferSize;
    bool streamEnded = false;
    bool hasRunOut = false;
    std::optional<int64_t> keptFrom;
    GrowingArray<uint8_t> kept;  // From keptFrom up to the buffer.
    bool isKeptWhole = false;
};
