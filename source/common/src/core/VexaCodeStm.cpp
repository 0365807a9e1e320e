/*
 * Puts a byte stream with an optional write buffer on top of a host's table of callbacks. Writes
 * gather in memory until a flush, a seek out of the buffer or, on a seekable host, a lack of room
 * hands them over. `position` is the caller's place in the stream, buffered bytes included, and
 * `count` is the same place measured from the start of the buffer. InitVexaCodeStm has to succeed
 * before reading, writing or seeking, and Flush has to precede Die, which drops whatever is still
 * buffered.
 */
#include <algorithm>
#include <utility>

#include "VexaOwners.h"
#include "core/VexaAsk.h"
#include "vexa/Stream.h"

namespace {

constexpr uint32_t kSeekableBufferSize = 65536;
constexpr uint32_t kLargestBufferedWrite = kSeekableBufferSize / 2;
constexpr uint32_t kGrowthStep = 10240;
constexpr int64_t kLongestSeekStep = 0x7FFFFFFF;
constexpr int64_t kDiscardStep = 4096;

}  // namespace

VexaCodeStm::VexaCodeStm() = default;
// Releases nothing; Die gives back the buffer and the host's handle.
VexaCodeStm::~VexaCodeStm() = default;
// Copies the pointers, so both objects then share one buffer and one host handle, and only one of
// them may go through Die.
VexaCodeStm& VexaCodeStm::operator=(const VexaCodeStm& other) = default;

int32_t VexaCodeStm::InitVexaCodeStm(uint64_t length, int32_t isLengthUnknown, void* stmBase,
                                     VexaStreamProcsEx* stmProcs, VexaStmOpenMode mode, int32_t buffered) {
    if (!stmProcs || !stmBase) return kVexaBadArgument;
    totalLength = length;
    lengthUnknown = isLengthUnknown;
    // The predicates below ask through `base` and `procs`, so both are set before the first
    // question.
    base = stmBase;
    procs = stmProcs;
    openMode = mode;
    // Stays null if a check below fails, so that Die then closes nothing.
    handle = nullptr;
    position = 0;
    bufferWrites = buffered;
    buffer = nullptr;
    capacity = count = 0;
    seekableAtOpen = IsSeekable();
    readOnly = IsReadable() && !IsWritable();
    writeOnly = IsWritable() && !IsReadable();
    if ((mode == kVexaOpenRead && !IsReadable()) || (mode == kVexaOpenWrite && !IsWritable())) return kVexaBadArgument;
    handle = procs->open(base, mode);
    return handle ? kVexaOk : kVexaBadArgument;
}

void VexaCodeStm::Die() {
    FreeBuffer();
    // The handle is cleared before the callback runs, so a second Die does not close it again.
    if (handle) procs->close(std::exchange(handle, nullptr));
}

int32_t VexaCodeStm::read(uint8_t* destination, int32_t n) {
    const auto result = static_cast<int32_t>(procs->read(handle, destination, n));
    // A negative result is an error and must not move the position.
    position += std::max(result, 0);
    return result;
}

// The extent is the most that `count` has been, and so exceeds it after a seek back. The fields of this class are part
// of the interface, so the extent is kept in the word in front of the buffered bytes.
uint32_t& VexaCodeStm::Extent() {
    // Valid only while there is a buffer. This word also starts the allocated block, hence
    // Free(&Extent()).
    return reinterpret_cast<uint32_t*>(buffer)[-1];
}

void VexaCodeStm::ResizeBuffer(uint64_t newCapacity) {
    // One word for the extent, then the capacity rounded up to words: 10 bytes take 1 + 3 words.
    OwnedArray<uint32_t> block(1 + (newCapacity + 3) / 4, kUninitialised);
    block[0] = buffer ? Extent() : 0;
    // Copies up to the extent, not `count`, so bytes ahead of a seek back survive.
    MemCopy(&block[1], buffer, block[0]);
    if (buffer) Free(&Extent());
    buffer = reinterpret_cast<uint8_t*>(block.release() + 1);
    capacity = static_cast<uint32_t>(newCapacity);
}

void VexaCodeStm::FreeBuffer() {
    if (buffer) Free(&Extent());
    buffer = nullptr;
    capacity = count = 0;
}

int32_t VexaCodeStm::write(uint8_t* source, int32_t n) {
    if (!source || n < 0) return 0;
    const auto size = static_cast<uint32_t>(n);
    bool direct = !bufferWrites;
    if (!direct) {
        const bool seekable = IsSeekable();
        const uint32_t room = capacity - count;
        if (seekable && (!buffer || size > room)) {
            // A short write leaves a result of 0 or more, which is turned into -1 so that the
            // caller sees a failure.
            if (int32_t result; !Flush(result)) return std::min(result, -1);
            // Of writes that do not fit, 40000 bytes go straight to the host, while 30000 start a
            // new buffer.
            direct = size > kLargestBufferedWrite;
            if (!direct) ResizeBuffer(kSeekableBufferSize);
        } else if (size > room) {
            // A large buffer doubles, or holding a long tile-part would take quadratic time.
            const uint64_t step = capacity > kSeekableBufferSize * 2 ? capacity : kGrowthStep;
            // With capacity 10240 and 240 bytes of room, a write of 20000 exceeds 240 + 10240, so
            // the buffer grows by 20000 to 30240; a write of 5000 grows it by 10240.
            ResizeBuffer(uint64_t{capacity} + (size > room + step ? size : step));
        }
    }
    if (direct) {
        const auto result = static_cast<int32_t>(procs->write(handle, source, n));
        position += std::max(result, 0);
        return result;
    }
    // There may be no buffer yet, and Extent() needs one.
    if (n == 0) return 0;
    MemCopy(buffer + count, source, size);
    count += size;
    position += n;
    Extent() = std::max(Extent(), count);
    return n;
}

// Writes the whole buffer and frees it, which leaves the host at the end of those bytes.
bool VexaCodeStm::Drain(int32_t& result) {
    result = 0;
    if (!buffer) return true;
    const OnExit release([&] { FreeBuffer(); });
    result = static_cast<int32_t>(procs->write(handle, buffer, Extent()));
    // The host now stands after the last buffered byte, which is past the caller's place if that
    // had moved back.
    position += Extent() - count;
    return result == static_cast<int32_t>(Extent());
}

bool VexaCodeStm::Flush(int32_t& result) {
    // With 100 bytes buffered from 0 and the caller back at 40, Drain leaves the host at 100, and
    // SeekHost returns it to 40.
    const int64_t before = position;
    if (!Drain(result)) return false;
    if (position == before || !IsSeekable() || SeekHost(before, false) >= 0) return true;
    result = kVexaSeekFailed;
    return false;
}

int32_t VexaCodeStm::flushWriteBuffer() {
    int32_t result = 0;
    Flush(result);
    return result;
}

bool VexaCodeStm::MoveInBuffer(int64_t target, bool seekable) {
    // `position - count` is the stream position of the first buffered byte. If that is 1000,
    // target 1020 gives offset 20.
    const int64_t offset = target - (position - count);
    if (!buffer || offset < 0 || offset > (seekable ? Extent() : capacity)) return false;
    // Reached only without host seeking: the skipped gap becomes zeros, since the host cannot be
    // moved over it later.
    if (offset > Extent()) {
        MemSet(buffer + Extent(), 0, offset - Extent());
        Extent() = static_cast<uint32_t>(offset);
    }
    count = static_cast<uint32_t>(offset);
    position = target;
    return true;
}

// The older table takes 32-bit offsets, so a far target is reached in steps.
int64_t VexaCodeStm::SeekHost(int64_t target, bool checkSteps) {
    int32_t origin = kVexaSeekStart;
    int64_t reached = 0;
    // Runs at least once, so that target 0 still makes the host seek.
    do {
        // Target 5000000000 takes steps of 2147483647, 2147483647 and 705032706, the first from
        // the start and the others from the current place.
        const int64_t step = std::min(target, kLongestSeekStep);
        const int64_t result = procs->seek(handle, std::exchange(origin, kVexaSeekCurrent), step);
        if (checkSteps && result < reached + step) return kVexaSeekFellShort;
        if (result < 0) return kVexaSeekFailed;
        reached = result;
        target -= step;
    } while (target > 0);
    return position = reached;
}

int64_t VexaCodeStm::Discard(int64_t n) {
    uint8_t scratch[kDiscardStep];
    while (n > 0) {
        const int32_t result = read(scratch, static_cast<int32_t>(std::min(n, kDiscardStep)));
        // Stops at the end of the stream or on an error, so the returned position can fall short
        // of the request.
        if (result <= 0) break;
        n -= result;
    }
    return position;
}

int64_t VexaCodeStm::seek(int32_t origin, int64_t offset) {
    int32_t written = 0;
    if (origin == kVexaSeekEnd) {
        // The host's end must include the buffered bytes before an offset is taken from it.
        if (!Drain(written)) return kVexaSeekFailed;
        const int64_t result = procs->seek(handle, kVexaSeekEnd, offset);
        if (result < 0) return kVexaSeekFailed;
        return position = result;
    }
    if (origin != kVexaSeekStart && origin != kVexaSeekCurrent) return position;

    const bool relative = origin == kVexaSeekCurrent;
    // Added as unsigned because signed overflow is undefined; a sum that wraps to a negative value
    // is refused below.
    const auto target = static_cast<int64_t>(static_cast<uint64_t>(offset) + (relative ? position : 0));
    if (target < 0) return kVexaSeekFailed;
    const bool seekable = IsSeekable();
    if (MoveInBuffer(target, seekable)) return position;
    // Without host seeking, a relative move can still be made by reading bytes and dropping them.
    if (!seekable) return relative && !buffer ? Discard(offset) : int64_t{kVexaSeekUnreachable};
    const bool checkSteps = relative && !buffer;
    return Drain(written) ? SeekHost(target, checkSteps) : int64_t{kVexaSeekFailed};
}

int64_t VexaCodeStm::TellPos() {
    // The host's own position, which does not count bytes waiting in the buffer as GetCurPos does.
    return IsSeekable() ? procs->tell(handle) : -1;
}

int64_t VexaCodeStm::GetCurPos() {
    return position;
}

uint64_t VexaCodeStm::GetTotalLength() {
    return totalLength != 0;
}

bool VexaCodeStm::StmLengthUnknown() {
    return lengthUnknown != 0;
}

VexaStmOpenMode VexaCodeStm::GetOpenMode() {
    return openMode;
}

void* VexaCodeStm::GetStmBase() {
    return base;
}

VexaStreamProcsEx* VexaCodeStm::GetStmProcs() {
    return procs;
}

bool VexaCodeStm::ReadOnly() {
    return readOnly != 0;
}

bool VexaCodeStm::WriteOnly() {
    return writeOnly != 0;
}

bool VexaCodeStm::IsSeekable() {
    // The predicates take the base rather than the handle, so they can be asked before the stream
    // is open.
    return Ask(procs->isSeekable, base);
}

bool VexaCodeStm::IsReadable() {
    return Ask(procs->isReadable, base);
}

bool VexaCodeStm::IsWritable() {
    return Ask(procs->isWritable, base);
}
