// What the library asks of every host: memory and streams.
#pragma once

#include <vexa/Vexa.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "Command.h"

/// The C heap, with a count of the most that was held at once.
VexaMemFuncsEx* MemoryTable();
uint64_t PeakBytes();

/// An open file. Its address is the stream base for FileProcs, and the handle too.
class File {
public:
    File(const std::filesystem::path& path, std::ios::openmode mode, bool isSeekable = true);

    /// Throws if the file has failed, which explains more than the status of the library call that met that.
    void CheckHealth();

    std::fstream stream;
    const std::filesystem::path path;
    const std::ios::openmode mode;
    const bool isSeekable;
    bool hasFailed = false;
};

VexaStreamProcsEx* FileProcs();

/// An unused path that is removed again, unless it is moved over its destination first.
class ScratchPath {
public:
    explicit ScratchPath(const std::filesystem::path& stem);
    ScratchPath(const ScratchPath&) = delete;
    ScratchPath& operator=(const ScratchPath&) = delete;
    ~ScratchPath();

    const std::filesystem::path path;
};

/// A file that takes the place of its destination only once it is complete. A device or a pipe is written directly.
class OutputFile {
public:
    explicit OutputFile(const std::filesystem::path& path, bool isSeekable = true);
    void Commit();

private:
    const std::filesystem::path destination;
    const bool isDirect;
    ScratchPath draft;

public:
    File file;
};

/// Owns an object of the library.
template <class T>
using Owner = std::unique_ptr<T, int32_t (*)(T*)>;

template <class T>
Owner<T> Own(T* object, int32_t (*destroy)(T*)) {
    Check(object ? kVexaOk : kVexaOutOfMemory, "start");
    return {object, destroy};
}
