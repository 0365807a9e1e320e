// The least that a host needs to decode: prints the size and the first sample of each tile of a file.

#include <vexa/Vexa.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The first byte of a handle is the library's, so a handle is a record that points to the memory.
struct Handle {
    uint8_t tag;
    void* memory;
};

VexaMemFuncsEx MemoryTable() {
    VexaMemFuncsEx table;
    table.allocHandle = [](uint64_t size) -> VexaHandle {
        // The record and the memory come from one malloc, with the memory right behind the record,
        // so one free releases both.
        auto* handle = static_cast<Handle*>(std::malloc(sizeof(Handle) + size));
        if (handle) handle->memory = handle + 1;
        return handle;
    };
    // The block does not move, so locking only looks up the pointer and unlocking has nothing to
    // do.
    table.lockHandle = [](VexaHandle handle) { return static_cast<Handle*>(handle)->memory; };
    table.unlockHandle = [](VexaHandle) {};
    // A handle is itself an address from malloc, which is why one function can release handles and
    // plain blocks alike.
    table.freeHandle = table.free = [](void* block) { std::free(block); };
    table.malloc = [](uint64_t size) { return std::malloc(size); };
    // memmove also handles blocks that overlap, so it can serve as memcpy too.
    table.memcpy = table.memmove = [](void* to, const void* from, uint64_t n) { return std::memmove(to, from, n); };
    table.memset = [](void* to, int32_t value, uint64_t n) { return std::memset(to, value, n); };
    return table;
}

VexaStreamProcsEx ReadOnlyFiles() {
    // The braces set all entries to null, and `write` stays so; isWritable answers false to match.
    VexaStreamProcsEx procs{};
    procs.open = [](void* path, int32_t) -> void* { return std::fopen(static_cast<char*>(path), "rb"); };
    procs.close = [](void* file) { return std::fclose(static_cast<FILE*>(file)); };
    procs.read = [](void* file, uint8_t* to, int64_t n) -> int64_t {
        return std::fread(to, 1, n, static_cast<FILE*>(file));
    };
    procs.tell = [](void* file) -> int64_t { return std::ftell(static_cast<FILE*>(file)); };
    // fseek reports only success or failure, so the new position has to come from ftell. A failed
    // seek gives -1.
    procs.seek = [](void* file, int32_t origin, int64_t offset) -> int64_t {
        const int whence = origin == kVexaSeekStart ? SEEK_SET : origin == kVexaSeekEnd ? SEEK_END : SEEK_CUR;
        if (std::fseek(static_cast<FILE*>(file), static_cast<long>(offset), whence) != 0) return -1;
        return std::ftell(static_cast<FILE*>(file));
    };
    procs.isSeekable = procs.isReadable = [](void*) { return true; };
    procs.isWritable = [](void*) { return false; };
    return procs;
}

int main(int argc, char** argv) {
    if (argc != 2) return EXIT_FAILURE;
    VexaMemFuncsEx memory = MemoryTable();
    VexaStreamProcsEx files = ReadOnlyFiles();
    // The table has to be in place before the library creates its first object.
    VexaLibInitEx(&memory);

    VexaDecOpt* options = VexaDecOptCreate();
    IVexaImage* image = VexaImageCreate();
    IVexaImageData* pixels = VexaImageDataCreate();
    int32_t status = VexaDecOptInitToDefaults(options);
    if (status == kVexaOk) status = VexaImageInitDecoderEx(image, argv[1], &files, options, nullptr);
    for (int32_t tile = 0; status == kVexaOk && tile < VexaImageGetNumTiles(image); ++tile) {
        // Asks for the highest resolution in 8 bits, with samples up to 255. The first failure
        // ends the loop.
        status = VexaImageDecodeTileInterleaved(image, tile, VexaImageGetMaxRes(image), 8, 255, 0, pixels);
        if (VexaHandle handle = VexaImageDataGetImageBuffer(pixels)) {
            const auto* samples = static_cast<uint8_t*>(memory.lockHandle(handle));
            std::printf("%u x %u, from %d\n", VexaImageDataGetWidth(pixels), VexaImageDataGetHeight(pixels),
                        samples[0]);
            // The buffer is released after each tile, while the object `pixels` serves them all.
            VexaImageDataFreeImageBuffer(pixels);
        }
    }
    // The objects go in the reverse order of their creation, and the library is shut down after
    // the last of them.
    VexaImageDataDestroy(pixels);
    VexaImageDestroy(image);
    VexaDecOptDestroy(options);
    VexaLibShutDown();
    return status;
}
