/*
 * Sends the library's allocations, copies and fills to the memory table that the host installed.
 * Installing either kind of table sets both views: one is the host's own table, the other an
 * adapter that forwards to it. With no table installed, Malloc and AllocHandle raise
 * kVexaOutOfMemory, but the other calls use `viewEx` unchecked, so blocks and handles have to be
 * released before UninstallMemFuncs.
 */
#include "core/VexaMemFuncDefs.h"

#include <algorithm>
#include <new>

namespace {

// The only mutable state that images share; it changes when the host installs a table. The library itself always works
// through `viewEx`, which is either the host's table or an adapter over `hostTable`.
VexaMemFuncs* hostTable;
VexaMemFuncsEx* hostTableEx;
VexaMemFuncs* view;
VexaMemFuncsEx* viewEx;

/// A table whose slots forward to the one that `kHost` points to at the time of the call.
template <class Adapter, auto& kHost, class HostCount>
Adapter* MakeAdapter() {
    alignas(Adapter) static std::byte storage[sizeof(Adapter)];  // Raw, so that loading the library runs no code.
    // Each instantiation reuses its storage, so a later install of the same kind yields the same
    // address.
    auto* adapter = new (storage) Adapter;
    // The lambdas capture nothing, which lets them become plain function pointers; `kHost` is read
    // anew in each call.
    adapter->allocHandle = [](uint64_t size) { return kHost->allocHandle(size); };
    adapter->lockHandle = [](VexaHandle handle) { return kHost->lockHandle(handle); };
    adapter->unlockHandle = [](VexaHandle handle) { kHost->unlockHandle(handle); };
    adapter->freeHandle = [](VexaHandle handle) { kHost->freeHandle(handle); };
    adapter->malloc = [](uint64_t size) { return kHost->malloc(size); };
    adapter->free = [](void* block) { kHost->free(block); };
    adapter->memcpy = [](void* destination, const void* source, auto count) -> void* {
        // Narrows to int32_t for the older table; kMaxBlockSize is the largest count that fits.
        return kHost->memcpy(destination, source, static_cast<HostCount>(count));
    };
    adapter->memset = [](void* destination, int32_t value, auto count) -> void* {
        return kHost->memset(destination, value, static_cast<HostCount>(count));
    };
    adapter->memmove = [](void* destination, const void* source, auto count) -> void* {
        // A host may leave memmove null; its memcpy then has to cope with overlapping ranges.
        return (kHost->memmove ? kHost->memmove : kHost->memcpy)(destination, source, static_cast<HostCount>(count));
    };
    return adapter;
}

bool IsHostHandle(VexaHandle handle) {
    // The tag is the first byte of the memory that the handle points to, so that byte must be
    // readable.
    return handle && *static_cast<const uint8_t*>(handle) == kVexaHostHandleTag;
}

bool RangesOverlap(const void* a, const void* b, size_t count) {
    const auto first = reinterpret_cast<uintptr_t>(a);
    const auto second = reinterpret_cast<uintptr_t>(b);
    // Starts 16 bytes apart overlap for a count of 20 but not for 16.
    return std::max(first, second) - std::min(first, second) < count;
}

}  // namespace

VexaMemFuncs::VexaMemFuncs() : malloc(), free(), memcpy(), memset(), memmove() {}

VexaMemFuncsEx::VexaMemFuncsEx() : malloc(), free(), memcpy(), memset(), memmove() {}

void InstallMemFuncs(VexaMemFuncs* table) {
    view = hostTable = table;
    viewEx = MakeAdapter<VexaMemFuncsEx, hostTable, int32_t>();
}

void InstallMemFuncs(VexaMemFuncsEx* table) {
    viewEx = hostTableEx = table;
    view = MakeAdapter<VexaMemFuncs, hostTableEx, uint64_t>();
    // The older table has this extra slot, which MakeAdapter does not fill.
    view->reserved = nullptr;
}

void UninstallMemFuncs() {
    // The host pointers stay set, so an adapter that a caller still holds goes on forwarding.
    view = nullptr;
    viewEx = nullptr;
}

VexaMemFuncs* GetMemFuncs() {
    return view;
}

VexaMemFuncsEx* GetMemFuncsEx() {
    return viewEx;
}

void* Malloc(size_t size) {
    Require(viewEx && size <= kMaxBlockSize, kVexaOutOfMemory);
    void* block = viewEx->malloc(std::max<size_t>(size, 1));
    Require(block, kVexaOutOfMemory);
    return block;
}

void* Calloc(size_t count, size_t size) {
    const size_t bytes = CheckedProduct(count, size);
    void* block = Malloc(bytes);
    try {
        // The fill is a host callback and may throw, which would leak the block without the
        // handler.
        MemSet(block, 0, bytes);
    } catch (...) {
        Free(block);
        throw;
    }
    return block;
}

void Free(void* block) noexcept {
    IgnoreExceptions([&] { viewEx->free(block); });
}

VexaHandle AllocHandle(size_t size) {
    Require(viewEx && size <= kMaxBlockSize, kVexaOutOfMemory);
    VexaHandle handle = viewEx->allocHandle(std::max<size_t>(size, 1));
    Require(handle, kVexaOutOfMemory);
    return TagHandle(handle);
}

VexaHandle TagHandle(VexaHandle handle) {
    // AllocHandle asks for at least 1 byte, so there is room for the tag.
    if (handle) *static_cast<uint8_t*>(handle) = kVexaHostHandleTag;
    return handle;
}

void* LockHandle(VexaHandle handle) {
    return IsHostHandle(handle) ? viewEx->lockHandle(handle) : nullptr;
}

void UnlockHandle(VexaHandle handle) noexcept {
    if (IsHostHandle(handle)) IgnoreExceptions([&] { viewEx->unlockHandle(handle); });
}

void FreeHandle(VexaHandle handle) noexcept {
    if (IsHostHandle(handle)) IgnoreExceptions([&] { viewEx->freeHandle(handle); });
}

void MemCopy(void* destination, const void* source, size_t count) {
    if (!destination || !source || count == 0) return;
    (RangesOverlap(destination, source, count) ? viewEx->memmove : viewEx->memcpy)(destination, source, count);
}

void MemSet(void* destination, int32_t value, size_t count) {
    if (destination && count != 0) viewEx->memset(destination, value, count);
}
