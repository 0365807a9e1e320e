/*
 * Serves the decoder's reads from a sliding buffer, so that moving about costs nothing until bytes
 * are needed. Seek only shifts readPtr or records a gap; the next EnsureBytes that falls short
 * leads to Fill, which has CloseGap bring the stream along and then reads ahead. Bytes about to
 * leave the buffer go through Drop first, so that kept ends where the buffer begins and Restore
 * can join the two.
 */
#include "VexaDecDataMgr.h"

namespace {

/// What is read right after a seek, when another may well follow. It doubles with each further read. A forward gap
/// smaller than this is cheaper to read than to seek over.
constexpr size_t kSmallRead = 8192;

}  // namespace

void VexaDecDataMgr::Init(VexaOpenStream& source) {
    stream = &source;
    buffer = OwnedArray<uint8_t>(kBufferSize, kUninitialised);
    readPtr = dataEnd = buffer.data();
    Require(EnsureBytes(1), kVexaEmptyStream);
}

// With streamPosition 1000 and 400 bytes held, Seek(700) sets readPtr 300 before dataEnd.
// Seek(500), if 500 is not kept, leaves nothing buffered and a gap of -500.
void VexaDecDataMgr::Seek(int64_t position) {
    if (position < BufferStart() && IsKept(position)) Restore(position);
    const int64_t offset = position - streamPosition;
    const bool inBuffer = offset <= 0 && -offset <= dataEnd - buffer.data();
    readPtr = inBuffer ? dataEnd + offset : dataEnd;
    gap = inBuffer ? 0 : offset;
    hasRunOut = false;
}

void VexaDecDataMgr::KeepFrom(int64_t position) {
    keptFrom = position;
    kept.Truncate(0);
    isKeptWhole = position >= BufferStart();
}

bool VexaDecDataMgr::CanSeekTo(int64_t position) const {
    return position >= BufferStart() || (*stream)->IsSeekable() || IsKept(position);
}

bool VexaDecDataMgr::IsKept(int64_t position) const {
    // The last test demands that kept adjoins the buffer; otherwise Restore would join bytes that
    // are not neighbours.
    return keptFrom && isKeptWhole && position >= *keptFrom && *keptFrom + std::ssize(kept) == BufferStart();
}

std::optional<uint16_t> VexaDecDataMgr::KeptMarker() const {
    if (!keptFrom) return std::nullopt;
    // One byte may lie in kept and the other in the buffer.
    const std::optional<uint8_t> first = ByteAt(*keptFrom), second = ByteAt(*keptFrom + 1);
    if (!first || !second) return std::nullopt;
    return static_cast<uint16_t>(*first << 8 | *second);
}

std::optional<uint8_t> VexaDecDataMgr::ByteAt(int64_t position) const {
    if (position >= BufferStart() && position < streamPosition) return buffer[position - BufferStart()];
    if (keptFrom && position >= *keptFrom && position < *keptFrom + std::ssize(kept)) return kept[position - *keptFrom];
    return std::nullopt;
}

void VexaDecDataMgr::Drop(int64_t position, std::span<const uint8_t> bytes) {
    if (!keptFrom || !isKeptWhole || position + std::ssize(bytes) <= *keptFrom + std::ssize(kept)) return;
    const int64_t first = *keptFrom + std::ssize(kept);
    // With keptFrom 100 and 50 bytes kept, `first` is 150: bytes from 140 on lose their first 10,
    // while bytes from 160 on would leave a hole and end the keeping.
    isKeptWhole = position <= first;
    if (!isKeptWhole) return;
    bytes = bytes.subspan(static_cast<size_t>(first - position));
    const size_t n = std::min(bytes.size(), kMaxBufferSize - kept.size());
    if (n != 0) MemCopy(kept.Extend(n), bytes.data(), n);
    isKeptWhole = n == bytes.size();
}

// Puts what is kept from the position on back in front of the buffer.
void VexaDecDataMgr::Restore(int64_t position) {
    const auto skipped = static_cast<size_t>(position - *keptFrom);
    const size_t fromKept = kept.size() - skipped;
    const auto held = static_cast<size_t>(dataEnd - buffer.data());
    OwnedArray<uint8_t> joined(std::max(fromKept + held, kBufferSize), kUninitialised);
    MemCopy(joined.data(), kept.data() + skipped, fromKept);
    if (held != 0) MemCopy(joined.data() + fromKept, buffer.data(), held);
    buffer = std::move(joined);
    readPtr = buffer.data();
    dataEnd = readPtr + fromKept + held;
    // What moved into the buffer passes through Drop again later, so it must not stay here as
    // well.
    kept.Truncate(skipped);
}

void VexaDecDataMgr::SkipTo(uint8_t byte) {
    while (EnsureBytes(1) && (readPtr = std::find(readPtr, dataEnd, byte)) == dataEnd) continue;
}

// A seek beyond the end may succeed, so the byte before the position is read.
bool VexaDecDataMgr::IsWithinStream() {
    if (gap <= 0) return true;
    Skip(-1);
    if (!EnsureBytes(1)) return false;
    ReadByte();
    return true;
}

size_t VexaDecDataMgr::Read(std::span<uint8_t> destination, size_t least) {
    if (streamEnded) return 0;
    const size_t count = stream->Read(destination, least);
    streamPosition += static_cast<int64_t>(count);
    streamEnded = count < least;
    return count;
}

// Brings the stream to the logical position; false if it ends before that.
bool VexaDecDataMgr::CloseGap() {
    const int64_t target = Tell();
    if (gap > 0 && streamEnded) return false;
    Drop(BufferStart(), {buffer.data(), dataEnd});
    readPtr = dataEnd = buffer.data();
    // Runs on failure too, so that Tell() still gives the target wherever the stream has stopped.
    const OnExit account([&] { gap = target - streamPosition; });
    // Going back takes a seek even while seekingAllowed is clear; short gaps and streams that
    // cannot seek are left to the loop below.
    if (gap < 0 || (gap > int64_t{kSmallRead} && IsSeekable())) {
        Require((*stream)->IsSeekable(), kVexaBadArgument);
        isKeptWhole = false;  // What is passed over is not seen.
        readAhead = kSmallRead;
        streamEnded = !stream->SeekWithin(target);
        streamPosition = (*stream)->GetCurPos();
    }
    // Without seeking, a gap of 250000 takes reads of 102400, 102400 and 45200 bytes through a
    // buffer of kBufferSize. dataEnd stays at the buffer's start, so none of them count as
    // buffered.
    while (streamPosition < target && !streamEnded) {
        const auto n = static_cast<size_t>(std::min<int64_t>(target - streamPosition, std::ssize(buffer)));
        const size_t count = Read({buffer.data(), n}, n);
        Drop(streamPosition - static_cast<int64_t>(count), {buffer.data(), count});
    }
    return streamPosition == target;
}

bool VexaDecDataMgr::Fill(size_t n) {
    if (n > kMaxBufferSize) return false;
    if (streamPosition != (*stream)->GetCurPos()) {
        // An earlier call failed after the stream had moved.
        isKeptWhole = false;
        // Tell() needs the old streamPosition and readPtr, so this comes before both change.
        gap = Tell() - (*stream)->GetCurPos();
        streamPosition = (*stream)->GetCurPos();
        readPtr = dataEnd = buffer.data();
        streamEnded = false;
    }
    hasRunOut = gap != 0 && !CloseGap();
    if (hasRunOut) return false;

    const size_t held = Buffered();
    Drop(BufferStart(), {buffer.data(), readPtr});
    if (n > buffer.size()) {
        OwnedArray<uint8_t> larger(kMaxBufferSize, kUninitialised);
        MemCopy(larger.data(), readPtr, held);
        buffer = std::move(larger);
    } else if (readPtr != buffer.data()) {
        MemCopy(buffer.data(), readPtr, held);
    }
    readPtr = buffer.data();
    dataEnd = readPtr + held;
    // For n = 10 with 4 bytes held and readAhead 8192, this asks for up to 8188 bytes but settles
    // for 6.
    dataEnd += Read({dataEnd, std::max(n, readAhead) - held}, n - held);
    readAhead = std::min(2 * readAhead, kBufferSize);
    hasRunOut = Buffered() < n;
    return !hasRunOut;
}
