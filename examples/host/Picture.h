// Binary PGM, PPM and PAM pictures, and the library's sample layout.
#pragma once

#include <vexa/Vexa.h>

#include <filesystem>
#include <memory>

class Picture {
public:
    Picture(int32_t width, int32_t height, int32_t numPlanes, uint32_t depth);
    static Picture Read(const std::filesystem::path& path);
    /// The extension picks the format.
    void Write(const std::filesystem::path& path) const;

    /// Copies the library's samples, `count` planes interleaved, to those from `firstPlane` on, with its corner at
    /// `at`.
    void Paste(IVexaImageData* data, VexaPoint at, int32_t firstPlane, int32_t count);
    /// A new handle with a part of one plane, as the library takes it; NULL when out of memory.
    VexaHandle Cut(const VexaRect& part, int32_t plane) const;

    const int32_t width, height, numPlanes;
    const uint32_t depth;

private:
    size_t SampleSize() const { return depth > 8 ? 2 : 1; }
    size_t PixelSize() const { return SampleSize() * numPlanes; }
    size_t Size() const { return PixelSize() * width * height; }
    size_t PackedRowSize(size_t samples) const { return (samples * depth + 7) / 8; }
    uint8_t* At(int32_t x, int32_t y, int32_t plane) const;

    std::shared_ptr<uint8_t[]> bytes;  // As in the file: interleaved and big-endian.
};
