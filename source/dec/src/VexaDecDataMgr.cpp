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

void VexaDecDataMgr::Seek(int64_t position) {
    const int64_t offset = position - streamPosition;
    const bool inBuffer = offset <= 0 && -offset <= dataEnd - buffer.data();
    readPtr = inBuffer ? dataEnd + offset : dataEnd;
    gap = inBuffer ? 0 : offset;
    hasRunOut = false;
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
    readPtr = dataEnd = buffer.data();
    const OnExit account([&] { gap = target - streamPosition; });
    if (gap < 0 || (gap > int64_t{kSmallRead} && IsSeekable())) {
        Require((*stream)->IsSeekable(), kVexaBadArgument);
        readAhead = kSmallRead;
        streamEnded = !stream->SeekWithin(target);
        streamPosition = (*stream)->GetCurPos();
    }
    while (streamPosition < target && !streamEnded) {
        const auto n = static_cast<size_t>(std::min<int64_t>(target - streamPosition, std::ssize(buffer)));
        Read({buffer.data(), n}, n);
    }
    return streamPosition == target;
}

bool VexaDecDataMgr::Fill(size_t n) {
    if (n > kMaxBufferSize) return false;
    if (streamPosition != (*stream)->GetCurPos()) {
        // An earlier call failed after the stream had moved.
        gap = Tell() - (*stream)->GetCurPos();
        streamPosition = (*stream)->GetCurPos();
        readPtr = dataEnd = buffer.data();
        streamEnded = false;
    }
    hasRunOut = gap != 0 && !CloseGap();
    if (hasRunOut) return false;

    const size_t held = Buffered();
    if (n > buffer.size()) {
        OwnedArray<uint8_t> larger(kMaxBufferSize, kUninitialised);
        MemCopy(larger.data(), readPtr, held);
        buffer = std::move(larger);
    } else if (readPtr != buffer.data()) {
        MemCopy(buffer.data(), readPtr, held);
    }
    readPtr = buffer.data();
    dataEnd = readPtr + held;
    dataEnd += Read({dataEnd, std::max(n, readAhead) - held}, n - held);
    readAhead = std::min(2 * readAhead, kBufferSize);
    hasRunOut = Buffered() < n;
    return !hasRunOut;
}
