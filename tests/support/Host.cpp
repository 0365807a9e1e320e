/*
 * Gives the library its memory and streams, counts what is in use, and fails calls on demand, with
 * one state for each thread. Two templates fill the callback tables, once for the newer and once
 * for the older signatures. Callbacks that can fail ask Trips before they touch a counter, so a
 * failed call leaves no false count. Handles and plain blocks carry the same header, by which
 * Release tells them apart.
 */
#include "support/Host.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

enum BlockKind : uint32_t { kPlain = 0x706C6169, kHandle = 0x68616E64 };

// The alignment makes the memory right after the header, which is what callers get to use, fit for
// objects of any ordinary type.
struct alignas(std::max_align_t) Block {
    uint8_t tag;
    BlockKind kind;
    uint64_t size;
};

// Trips comes first, so a call that the cap refuses still counts. Subtracting from the cap avoids
// the overflow that heldBytes + size could have, provided the cap is not set below heldBytes.
Block* Allocate(uint64_t size, BlockKind kind) {
    HostState& host = Host();
    if (host.Trips(Callback::kAllocate) || size > host.cap - host.heldBytes) return nullptr;
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (!block) return nullptr;
    *block = {0, kind, size};
    // New memory is non-zero by default, so code that counts on zeros shows up; longestFill bounds
    // the time spent on huge blocks.
    std::memset(static_cast<void*>(block + 1), host.fill, std::min(size, host.longestFill));
    ++host.liveBlocks;
    host.heldBytes += size;
    host.peakBytes = std::max(host.peakBytes, host.heldBytes);
    return block;
}

/// Ends the process if a block is freed twice, or as the other kind.
void Release(Block* block, BlockKind kind) {
    if (block->kind != kind) std::abort();
    --Host().liveBlocks;
    Host().heldBytes -= block->size;
    // Through volatile the write is kept although the block is freed next; a second release then
    // finds no matching kind.
    static_cast<volatile BlockKind&>(block->kind) = {};
    std::free(block);
}

template <class Table>
Table MakeMemoryTable() {
    Table table;
    table.allocHandle = [](uint64_t size) -> VexaHandle { return Allocate(size, kHandle); };
    table.lockHandle = [](VexaHandle handle) -> void* { return static_cast<Block*>(handle) + 1; };
    table.unlockHandle = [](VexaHandle) {};
    table.freeHandle = [](VexaHandle handle) { Release(static_cast<Block*>(handle), kHandle); };
    table.malloc = [](uint64_t size) -> void* {
        Block* block = Allocate(size, kPlain);
        // Without this check a failed allocation would come back as a pointer that is not null.
        return block ? block + 1 : nullptr;
    };
    table.free = [](void* memory) { Release(static_cast<Block*>(memory) - 1, kPlain); };
    table.memcpy = [](void* to, const void* from, auto n) -> void* { return std::memcpy(to, from, n); };
    table.memset = [](void* to, int32_t value, auto n) -> void* { return std::memset(to, value, n); };
    table.memmove = [](void* to, const void* from, auto n) -> void* { return std::memmove(to, from, n); };
    return table;
}

struct Cursor {
    MemoryStream& stream;
    bool writes;
    int64_t position = 0;
};

template <class Count>
Count Read(void* handle, uint8_t* buffer, Count count) {
    auto& [stream, writes, position] = *static_cast<Cursor*>(handle);
    if (Host().Trips(Callback::kRead)) return -1;
    // With 10 bytes, position 8 and count 4, n is 2; at the end it is 0, which is not an error.
    const int64_t n = std::min({int64_t{count}, std::ssize(stream.bytes) - position, stream.longestRead});
    std::copy_n(stream.bytes.begin() + position, n, buffer);
    position += n;
    stream.bytesRead += n;
    return static_cast<Count>(n);
}

template <class Count>
Count Write(void* handle, uint8_t* buffer, Count count) {
    auto& [stream, writes, position] = *static_cast<Cursor*>(handle);
    // Shows two forms of failure without storing anything: a count of 7 gives -1, a count of 6
    // gives 3.
    if (Host().Trips(Callback::kWrite)) return count % 2 ? -1 : count / 2;
    // Grows but never shrinks: 3 bytes written at 4 into 10 leave 10. A gap left by a seek past
    // the end becomes zeros.
    stream.bytes.resize(std::max(std::ssize(stream.bytes), position + count));
    std::copy_n(buffer, count, stream.bytes.begin() + position);
    position += count;
    return count;
}

template <class Count>
Count Seek(void* handle, int32_t origin, Count offset) {
    auto& [stream, writes, position] = *static_cast<Cursor*>(handle);
    if (!stream.isSeekable) std::abort();
    const int64_t target = offset + (origin == kVexaSeekStart ? 0
                                     : origin == kVexaSeekEnd ? std::ssize(stream.bytes)
                                                              : position);
    if (Host().Trips(Callback::kSeek) || target < 0 || (!writes && target > std::ssize(stream.bytes))) return -1;
    return static_cast<Count>(position = target);
}

template <bool MemoryStream::*kProperty>
bool Query(void* base) {
    Host().Trips(Callback::kOther);
    return static_cast<MemoryStream*>(base)->*kProperty;
}

template <class Procs, class Count>
Procs MakeStreamProcs() {
    return {
        .open = [](void* base, int32_t mode) -> void* {
            Host().Trips(Callback::kOther);
            ++Host().openStreams;
            return new Cursor{*static_cast<MemoryStream*>(base), mode == kVexaOpenWrite};
        },
        .close =
            [](void* handle) {
                --Host().openStreams;
                delete static_cast<Cursor*>(handle);
                return 0;
            },
        .read = Read<Count>,
        .write = Write<Count>,
        .seek = Seek<Count>,
        .tell = [](void* handle) { return static_cast<Count>(static_cast<Cursor*>(handle)->position); },
        .isSeekable = Query<&MemoryStream::isSeekable>,
        .isReadable = Query<&MemoryStream::isReadable>,
        .isWritable = Query<&MemoryStream::isWritable>,
    };
}

}  // namespace

bool HostState::Trips(Callback kind) {
    // With callsBeforeFailure at 2, two calls of the failing kind pass, the third fails and leaves
    // -1, so later ones pass again. Other kinds are not counted.
    if (kind != failing || callsBeforeFailure < 0 || callsBeforeFailure-- != 0) return false;
    hasFailed = true;
    if (throws) throw HostException();
    return true;
}

HostState& Host() {
    thread_local HostState state;
    return state;
}

void ResetHost() {
    // Forgets blocks and streams that are still live; releasing them afterwards would take the
    // counts below zero.
    Host() = {};
    VexaLibInitEx(MemoryTable());
}

VexaMemFuncsEx* MemoryTable() {
    static auto table = MakeMemoryTable<VexaMemFuncsEx>();
    return &table;
}

VexaMemFuncs* OldMemoryTable() {
    static auto table = MakeMemoryTable<VexaMemFuncs>();
    return &table;
}

VexaStreamProcsEx* StreamProcs() {
    static auto procs = MakeStreamProcs<VexaStreamProcsEx, int64_t>();
    return &procs;
}

VexaStreamProcs* OldStreamProcs() {
    static auto procs = MakeStreamProcs<VexaStreamProcs, int32_t>();
    return &procs;
}

Bytes ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(file), {}};
}
