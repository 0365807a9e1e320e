// Setting the library up: the host's memory callbacks.
#pragma once

#include "vexa/Platform.h"

/// A block of host memory that is locked to reach its bytes. Sample buffers cross the interface as handles.
///
/// THE FIRST BYTE OF A HANDLE BELONGS TO THE LIBRARY, which writes its tag there. So a handle is a small record that
/// points to the memory, never the memory itself:
///
///     struct MyHandle { uint8_t tag; void* memory; };
using VexaHandle = void*;

/// The tag of a host handle. The library sets it on every handle that a callback returns; the host sets it on a handle
/// that it passes to VexaImageDataInit or VexaImageDataSetImageBuffer.
inline constexpr uint8_t kVexaHostHandleTag = 1;

/// The host's memory table. All nine callbacks are required. Memory is aligned as malloc aligns it, and NULL from an
/// allocation fails the call with kVexaOutOfMemory. A handle that is not locked may be unlocked before it is freed.
/// What `unlockHandle`, `freeHandle` and `free` throw is dropped.
struct VEXA_API VexaMemFuncsEx {
    /// Clears the last five slots only.
    VexaMemFuncsEx();

    VexaHandle (*allocHandle)(uint64_t size);
    void* (*lockHandle)(VexaHandle handle);
    void (*unlockHandle)(VexaHandle handle);
    void (*freeHandle)(VexaHandle handle);
    void* (*malloc)(uint64_t size);
    void (*free)(void* block);
    void* (*memcpy)(void* destination, const void* source, uint64_t count);
    void* (*memset)(void* destination, int32_t value, uint64_t count);
    void* (*memmove)(void* destination, const void* source, uint64_t count);
};

/// The older table: 32-bit counts for copying and filling, and `memmove` may be NULL if `memcpy` copes with
/// overlapping ranges.
struct VEXA_API VexaMemFuncs {
    /// Clears the last five slots only.
    VexaMemFuncs();

    void* reserved;
    VexaHandle (*allocHandle)(uint64_t size);
    void* (*lockHandle)(VexaHandle handle);
    void (*unlockHandle)(VexaHandle handle);
    void (*freeHandle)(VexaHandle handle);
    void* (*malloc)(uint64_t size);
    void (*free)(void* block);
    void* (*memcpy)(void* destination, const void* source, int32_t count);
    void* (*memset)(void* destination, int32_t value, int32_t count);
    void* (*memmove)(void* destination, const void* source, int32_t count);
};

/// Names a buffer of the encoder's page cache. A host has no use for it.
struct VEXA_API VexaBufID_I {
    uint8_t tag;
    uint8_t page;
    uint32_t offset;
};

extern "C" {

/// Installs the memory table for the whole process; one of the two comes before any call that allocates. The table is
/// borrowed, must not be NULL, and must stay unchanged while the library is in use. A later call replaces it, and must
/// not overlap any other call. Both return 0.
VEXA_API int32_t VexaLibInitEx(VexaMemFuncsEx* table);
VEXA_API int32_t VexaLibInit(VexaMemFuncs* table);

/// Forgets the table and frees nothing: destroy every object first. Returns 0.
VEXA_API int32_t VexaLibShutDown();

/// The installed table in either form (the host's own, or an adapter over it); NULL when there is none.
VEXA_API VexaMemFuncsEx* VexaGetMemObjEx();
VEXA_API VexaMemFuncs* VexaGetMemObj();

/// Constant texts.
VEXA_API const char* VexaLibVersion();
VEXA_API const char* VexaLibBuildDate();
}
