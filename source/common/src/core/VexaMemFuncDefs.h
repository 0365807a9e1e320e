// Every allocation, and every bulk copy and fill, goes through the host's memory table.
#pragma once

#include <cstddef>

#include "core/VexaError.h"
#include "vexa/Library.h"

/// No block is larger, so that every byte count fits the older table.
inline constexpr size_t kMaxBlockSize = 0x7FFFFFFF;

/// Raises kVexaOutOfMemory for a product above kMaxBlockSize.
inline size_t CheckedProduct(uint64_t a, uint64_t b) {
    Require(b == 0 || a <= kMaxBlockSize / b, kVexaOutOfMemory);
    return static_cast<size_t>(a * b);
}

void InstallMemFuncs(VexaMemFuncs* table);
void InstallMemFuncs(VexaMemFuncsEx* table);
void UninstallMemFuncs();
VexaMemFuncs* GetMemFuncs();
VexaMemFuncsEx* GetMemFuncsEx();

// The three allocators raise kVexaOutOfMemory, and never ask the host for 0 bytes.
void* Malloc(size_t size);
void* Calloc(size_t count, size_t size);
VexaHandle AllocHandle(size_t size);
void Free(void* block) noexcept;

/// Marks what a callback returned as a host handle.
VexaHandle TagHandle(VexaHandle handle);
// Anything but a host handle locks to NULL, and is neither unlocked nor freed.
void* LockHandle(VexaHandle handle);
void UnlockHandle(VexaHandle handle) noexcept;
void FreeHandle(VexaHandle handle) noexcept;

// Both do nothing for a NULL pointer. The ranges of a copy may overlap.
void MemCopy(void* destination, const void* source, size_t count);
void MemSet(void* destination, int32_t value, size_t count);
