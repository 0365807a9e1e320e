/*
 * Gives the library memory and streams, and puts a finished file in its place. The allocating
 * entries share one running count, kept by Allocate and Release. The stream entries get the
 * address of a File and record a failure there instead of throwing through the library, so a
 * command has to call CheckHealth after the library returns. Output goes to a draft until Commit
 * renames it; without Commit the draft is deleted.
 */
#include "Callbacks.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <random>

namespace fs = std::filesystem;

namespace {

/// Stands in front of every block, and serves as its handle: the first byte is left to the library.
struct alignas(std::max_align_t) Block {
    // The alignment rounds the record's size up to a multiple of its own, so the memory right
    // behind it suits any ordinary type.
    uint8_t tag;
    uint64_t size;
};

uint64_t heldBytes, peakBytes;

Block* Allocate(uint64_t size) {
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (!block) return nullptr;
    block->size = size;
    // Counts the size asked for, without the record. With 100 bytes held and a peak of 300,
    // another 50 leave the peak at 300.
    heldBytes += size;
    peakBytes = std::max(peakBytes, heldBytes);
    return block;
}

void Release(Block* block) {
    heldBytes -= block->size;
    std::free(block);
}

File& FileOf(void* handle) {
    return *static_cast<File*>(handle);
}

int64_t Seek(void* handle, int32_t origin, int64_t offset) {
    const auto from = origin == kVexaSeekStart ? std::ios::beg : origin == kVexaSeekEnd ? std::ios::end : std::ios::cur;
    // Moves the buffer directly, as seekg would refuse while the stream still carries the failure
    // of a short read.
    return FileOf(handle).stream.rdbuf()->pubseekoff(offset, from);
}

int64_t Read(void* handle, uint8_t* buffer, int64_t count) {
    File& file = FileOf(handle);
    // A read that meets the end sets the fail bit, which would block later reads. Only bad()
    // counts as a failure, and hasFailed remembers it across this clear().
    file.stream.clear();
    file.hasFailed |= file.stream.read(reinterpret_cast<char*>(buffer), count).bad();
    return file.hasFailed ? -1 : file.stream.gcount();
}

int64_t Write(void* handle, uint8_t* buffer, int64_t count) {
    File& file = FileOf(handle);
    // The flush brings out an error such as a full disk now, while the library can still be told.
    file.hasFailed |= !file.stream.write(reinterpret_cast<char*>(buffer), count).flush();
    return file.hasFailed ? -1 : count;
}

bool IsSpecial(const fs::path& path) {
    std::error_code ignored;
    // False for a path that does not exist, so a new output file gets a draft.
    return fs::is_other(path, ignored);
}

fs::path FollowLinks(const fs::path& path) {
    std::error_code error;
    // Renaming over a link would replace the link and not the file behind it. A target that does
    // not exist yet gives an error, and the path stays as it is.
    const fs::path target = fs::canonical(path, error);
    return error ? path : target;
}

}  // namespace

VexaMemFuncsEx* MemoryTable() {
    static VexaMemFuncsEx table = [] {
        VexaMemFuncsEx funcs;
        funcs.allocHandle = [](uint64_t size) -> VexaHandle { return Allocate(size); };
        funcs.lockHandle = [](VexaHandle handle) -> void* { return static_cast<Block*>(handle) + 1; };
        funcs.unlockHandle = [](VexaHandle) {};
        funcs.freeHandle = [](VexaHandle handle) { Release(static_cast<Block*>(handle)); };
        funcs.malloc = [](uint64_t size) -> void* {
            Block* block = Allocate(size);
            // The caller gets the memory behind the record, and `free` steps back by one record to
            // find it again.
            return block ? block + 1 : nullptr;
        };
        funcs.free = [](void* memory) { Release(static_cast<Block*>(memory) - 1); };
        funcs.memcpy = [](void* to, const void* from, uint64_t n) { return std::memcpy(to, from, n); };
        funcs.memset = [](void* to, int32_t value, uint64_t n) { return std::memset(to, value, n); };
        funcs.memmove = [](void* to, const void* from, uint64_t n) { return std::memmove(to, from, n); };
        return funcs;
    }();
    return &table;
}

uint64_t PeakBytes() {
    return peakBytes;
}

File::File(const fs::path& path, std::ios::openmode mode, bool isSeekable)
    : stream(path, mode | std::ios::binary),
      path(path),
      mode(mode),
      isSeekable(isSeekable && !IsSpecial(path)),
      hasFailed(!stream) {
    CheckHealth();
}

void File::CheckHealth() {
    if (hasFailed) throw Failure(kBadFile, (mode & std::ios::out ? "cannot write " : "cannot read ") + path.string());
}

VexaStreamProcsEx* FileProcs() {
    // A File is open from its constructor on, so `open` hands the base back as the handle and
    // `close` leaves the closing to the File.
    static VexaStreamProcsEx procs{
        .open = [](void* base, int32_t) { return base; },
        .close = [](void*) { return 0; },
        .read = Read,
        .write = Write,
        .seek = Seek,
        .tell = [](void* handle) { return Seek(handle, kVexaSeekCurrent, 0); },
        .isSeekable = [](void* base) { return FileOf(base).isSeekable; },
        .isReadable = [](void* base) { return (FileOf(base).mode & std::ios::in) != 0; },
        .isWritable = [](void* base) { return (FileOf(base).mode & std::ios::out) != 0; },
    };
    return &procs;
}

ScratchPath::ScratchPath(const fs::path& stem)
    : path(stem.string() + "." + std::to_string(std::random_device()()) + std::to_string(std::random_device()())) {}

ScratchPath::~ScratchPath() {
    // After a rename nothing is left at this path. A destructor must not throw, so errors are
    // dropped.
    std::error_code ignored;
    fs::remove(path, ignored);
}

OutputFile::OutputFile(const fs::path& path, bool isSeekable)
    : destination(FollowLinks(path)),
      isDirect(IsSpecial(path)),
      draft(destination),
      file(isDirect ? path : draft.path, std::ios::out, isSeekable) {}

void OutputFile::Commit() {
    // Closing writes what is still buffered and may fail, so it comes before the test. After a
    // failure the rename is skipped and the old destination stays.
    file.stream.close();
    std::error_code error;
    if (file.stream && !isDirect) fs::rename(draft.path, destination, error);
    if (!file.stream || error) throw Failure(kBadFile, "cannot write " + destination.string());
}
