/*
 * Wraps VexaCodeStm so that short writes, bad read counts and missed seeks raise kVexaUnexpected,
 * and lets a host's older stream table serve where the newer one is expected. Closing does not
 * flush, so a buffered writer has to call Flush first. In the adapter, a VexaOldStreamHolder pairs
 * the host's pointer with its table, both as the base and as the handle.
 */
#include "core/VexaOpenStream.h"

#include "core/VexaAsk.h"
#include "core/VexaOutBuffer.h"

VexaOpenStream::VexaOpenStream() {
    // Null fields let the destructor run Close on a stream that was never opened.
    stream.base = stream.handle = nullptr;
    stream.procs = nullptr;
    stream.buffer = nullptr;
}

VexaOpenStream::~VexaOpenStream() {
    IgnoreExceptions([&] { Close(); });
}

bool VexaOpenStream::Open(void* base, VexaStreamProcsEx* procs, VexaStmOpenMode mode, bool bufferWrites) {
    return stream.InitVexaCodeStm(0, 1, base, procs, mode, bufferWrites) == kVexaOk;
}

size_t VexaOpenStream::Read(std::span<uint8_t> destination, size_t least) {
    size_t total = 0;
    // With `least` 10 and room for 100, reads of 6 and 8 bytes end the loop at 14.
    while (total < least) {
        const auto room = static_cast<int32_t>(destination.size() - total);
        const int32_t result = stream.read(destination.data() + total, room);
        // A count above the room would push `total` past the destination.
        Require(result >= 0 && result <= room, kVexaUnexpected);
        if (result == 0) break;
        total += result;
    }
    return total;
}

void VexaOpenStream::Write(std::span<const uint8_t> bytes) {
    const auto n = static_cast<int32_t>(bytes.size());
    Require(n == 0 || stream.write(const_cast<uint8_t*>(bytes.data()), n) == n, kVexaUnexpected);
}

void VexaOpenStream::WriteBigEndian(uint32_t value, int size) {
    uint8_t bytes[4];
    VexaOutBuffer::StoreBigEndian(bytes, value, sizeof bytes);
    // For 0x1234 and size 2 the four bytes are 00 00 12 34, and the last two are written. `size`
    // must not exceed 4.
    Write(std::span(bytes).last(size));
}

void VexaOpenStream::Flush() {
    int32_t result = 0;
    Require(stream.Flush(result), kVexaUnexpected);
}

void VexaOpenStream::Seek(VexaSeekOrigin origin, int64_t offset) {
    // Worked out before the seek, which changes the current position.
    const int64_t target = offset + (origin == kVexaSeekCurrent ? stream.GetCurPos() : 0);
    const int64_t reached = stream.seek(origin, offset);
    // The length is not known here, so a seek from the end can only be checked for failure.
    Require(origin == kVexaSeekEnd ? reached >= 0 : reached == target, kVexaUnexpected);
}

bool VexaOpenStream::SeekWithin(int64_t target) {
    if (stream.seek(kVexaSeekStart, target) == target) return true;
    Seek(kVexaSeekEnd, 0);
    // An end beyond the target means that the seek failed for some other reason than a short
    // stream. On false, the stream is left at its end.
    Require(stream.GetCurPos() <= target, kVexaUnexpected);
    return false;
}

namespace {

VexaOldStreamHolder& Old(void* holder) {
    return *static_cast<VexaOldStreamHolder*>(holder);
}

void* OpenOld(void* base, int32_t mode) {
    // The handle is a copy of the base holder with the opened stream put in; it is freed here if
    // the host refuses.
    auto opened = MakeOwned<VexaOldStreamHolder>(Old(base));
    opened->stream = Old(base).procs->open(Old(base).stream, mode);
    return opened->stream ? opened.release() : nullptr;
}

int32_t CloseOld(void* handle) {
    // Takes the holder back, so it is freed even if the host's close throws.
    const Owned<VexaOldStreamHolder> opened(&Old(handle));
    return opened->procs->close(opened->stream);
}

}  // namespace

VexaStreamProcsEx MakeStreamProcsExAdapter() {
    return {
        .open = OpenOld,
        .close = CloseOld,
        .read = [](void* handle, uint8_t* buffer, int64_t count) -> int64_t {
            return Old(handle).procs->read(Old(handle).stream, buffer, static_cast<int32_t>(count));
        },
        .write = [](void* handle, uint8_t* buffer, int64_t count) -> int64_t {
            return Old(handle).procs->write(Old(handle).stream, buffer, static_cast<int32_t>(count));
        },
        .seek = [](void* handle, int32_t origin, int64_t offset) -> int64_t {
            // SeekHost keeps its steps within 32 bits for this cast.
            return Old(handle).procs->seek(Old(handle).stream, origin, static_cast<int32_t>(offset));
        },
        .tell = [](void* handle) -> int64_t { return Old(handle).procs->tell(Old(handle).stream); },
        .isSeekable = [](void* base) { return Ask(Old(base).procs->isSeekable, Old(base).stream); },
        .isReadable = [](void* base) { return Ask(Old(base).procs->isReadable, Old(base).stream); },
        .isWritable = [](void* base) { return Ask(Old(base).procs->isWritable, Old(base).stream); },
    };
}
