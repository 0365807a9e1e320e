// Pictures as plain numbers, with their own packing, so that tests do not check the library against itself.
#pragma once

#include <iosfwd>

#include "support/Host.h"

struct Samples {
    Samples() = default;
    Samples(int32_t width, int32_t height, size_t numPlanes)
        : width(width), height(height), planes(numPlanes, std::vector<uint32_t>(static_cast<size_t>(width) * height)) {}

    /// Smooth shapes with some noise, a plane for each depth.
    static Samples Synthetic(int32_t width, int32_t height, const std::vector<uint32_t>& depths, uint32_t seed = 1);
    /// What an object holds, `channels` planes interleaved; no planes if it holds nothing.
    static Samples From(IVexaImageData* data, uint32_t depth, size_t channels = 1);
    /// A binary PAM file of 8 bits.
    static Samples ReadPam(const std::string& path);
    /// A new handle with planes `first` to `first + count - 1` interleaved; NULL when out of memory.
    VexaHandle Pack(size_t first, size_t count, uint32_t depth) const;

    uint32_t& At(size_t plane, int32_t x, int32_t y) { return planes[plane][static_cast<size_t>(y) * width + x]; }
    uint32_t At(size_t plane, int32_t x, int32_t y) const { return planes[plane][static_cast<size_t>(y) * width + x]; }

    Samples Crop(const VexaRect& part) const;
    Samples Select(const std::vector<size_t>& indices) const;
    Samples Turned(int32_t degrees) const;

    bool operator==(const Samples&) const = default;

    int32_t width = 0, height = 0;
    std::vector<std::vector<uint32_t>> planes;
};

std::ostream& operator<<(std::ostream& out, const Samples& samples);

// Of pictures of different shapes, both are as bad as can be.
int64_t PeakError(const Samples& a, const Samples& b);
double Psnr(const Samples& a, const Samples& b, double peak = 255);
