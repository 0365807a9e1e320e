// For tests: data files, and the means to build and damage files by hand. Every test ends with a check for leaks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "support/Codec.h"

inline Bytes Data(const std::string& name) {
    return ReadFile(VEXA_SOURCE_DIR "/tests/data/" + name);
}

inline Samples Picture(const std::string& name) {
    return Samples::ReadPam(VEXA_SOURCE_DIR "/tests/data/" + name);
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    for (const uint8_t byte : b) a.push_back(byte);
    return a;
}

inline Bytes Text(const std::string& text) {
    return {text.begin(), text.end()};
}

inline std::string Text(const uint8_t* bytes, size_t size) {
    return {bytes, bytes + size};
}

// Keeps the low `size` bytes of a value: in two bytes, 258 gives 1, 2, and 65537 gives 0, 1
// without complaint.
inline Bytes BigEndian(int size, std::initializer_list<size_t> values) {
    Bytes bytes;
    for (const size_t value : values) {
        for (int i = size - 1; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(value >> 8 * i));
    }
    return bytes;
}

inline Bytes U16(std::initializer_list<size_t> values) {
    return BigEndian(2, values);
}

inline Bytes U32(std::initializer_list<size_t> values) {
    return BigEndian(4, values);
}

// The length covers the 8 bytes of the header, so an empty box has 8. The type must be four
// characters long.
inline Bytes Box(const std::string& type, const Bytes& payload = {}) {
    return U32({8 + payload.size()}) + Text(type) + payload;
}

// The length counts itself but not the marker: 3 bytes of fields give 5.
inline Bytes Segment(uint8_t marker, const Bytes& fields) {
    return Bytes{0xFF, marker} + U16({2 + fields.size()}) + fields;
}

/// The size of `file` if `part` is not there.
inline size_t Find(const Bytes& file, const Bytes& part, size_t from = 0) {
    return std::search(file.begin() + static_cast<ptrdiff_t>(from), file.end(), part.begin(), part.end()) -
           file.begin();
}

inline bool Contains(const Bytes& file, const Bytes& part) {
    return Find(file, part) != file.size();
}

inline Bytes Slice(const Bytes& file, size_t from, size_t to) {
    return {file.begin() + static_cast<ptrdiff_t>(from), file.begin() + static_cast<ptrdiff_t>(to)};
}

inline const Bytes kPreamble =
    Box("jP  ", {0x0D, 0x0A, 0x87, 0x0A}) + Box("ftyp", Text("jp2 ") + U32({0}) + Text("jp2 "));

// The size is that of the default HandMadeStream. BPC is the depth minus one.
inline Bytes Ihdr(size_t numComponents, uint8_t BPC = 7, uint8_t C = 7) {
    return Box("ihdr", U32({16, 16}) + U16({numComponents}) + Bytes{BPC, C, 0, 0});
}

inline Bytes Jp2(const Bytes& boxes, const Bytes& codeStream) {
    return kPreamble + boxes + Box("jp2c", codeStream);
}

inline const Bytes kSOTBytes{0xFF, 0x90, 0, 10};

/// A code stream of 8-bit components without a wavelet. With the default body, every packet is empty.
struct HandMadeStream {
    // Fields can be replaced one by one and are not checked against each other, so a test can also
    // build a contradictory stream.
    size_t width = 16, height = 16, tileWidth = 16, tileHeight = 16, Rsiz = 0;
    // Three bytes for a component: its depth minus one, then the horizontal and vertical
    // subsampling.
    Bytes components{7, 1, 1};
    // One quality layer, no component transform, no decomposition levels and the reversible
    // filter. Without levels there is a single subband, for which qcd gives the exponent 8.
    Bytes cod = Segment(0x52, {0, 0, 0, 1, 0, 0, 2, 2, 0, 1});
    Bytes qcd = Segment(0x5C, {0x40, 8 << 3});
    Bytes beforeCod{}, afterQcd{};
    // A zero byte is the header of an empty packet, so these four do for up to four components in
    // one tile.
    Bytes body = TilePart(0, 0, {}, {0, 0, 0, 0});

    static Bytes TilePart(size_t tile, uint8_t index, const Bytes& header, const Bytes& packets) {
        // 12 bytes of SOT and 2 of SOD make the 14. The 0 after the index leaves the number of
        // tile-parts unstated.
        return kSOTBytes + U16({tile}) + U32({14 + header.size() + packets.size()}) + Bytes{index, 0} + header +
               Bytes{0xFF, 0x93} + packets;
    }

    // Lets a stream with changed fields stand where Bytes are expected, as in Jp2.
    operator Bytes() const {
        const Bytes siz = U16({Rsiz}) + U32({width, height, 0, 0, tileWidth, tileHeight, 0, 0}) +
                          U16({components.size() / 3}) + components;
        return Bytes{0xFF, 0x4F} + Segment(0x51, siz) + beforeCod + cod + qcd + afterQcd + body + Bytes{0xFF, 0xD9};
    }
};

inline std::array<int32_t, 4> Corners(const VexaRect& r) {
    return {r.x0, r.y0, r.x1, r.y1};
}

inline const std::vector<uint32_t> kRgb{8, 8, 8};

/// An encoder of a synthetic picture.
struct SyntheticEncoder : Encoder {
    SyntheticEncoder(int32_t width, int32_t height, const std::vector<uint32_t>& depths = kRgb,
                     const Tiling& tiling = {})
        : Encoder(Samples::Synthetic(width, height, depths), depths, tiling) {}
};

/// An encoder of three colours and a mask, whose region is `kRegion`.
struct RegionEncoder : Encoder {
    static constexpr VexaRect kRegion{8, 8, 56, 56}, kBackground{128, 128, 192, 192};

    explicit RegionEncoder(uint32_t depth = 8, uint32_t maskDepth = 8)
        : Encoder(Masked(depth), {depth, depth, depth, maskDepth}) {
        // The colours are components 0 to 2, so 3 is both their number and the index of the mask.
        options->numColorChannels = options->alphaComponent = 3;
        options->hasAlpha = 1;
    }

    static Samples Masked(uint32_t depth) {
        // Depth 0 makes the mask plane all zeros; the loop then sets 48 x 48 samples to 1.
        Samples samples = Samples::Synthetic(192, 192, {depth, depth, depth, 0});
        for (int32_t y = kRegion.y0; y < kRegion.y1; ++y)
            std::fill_n(&samples.At(3, kRegion.x0, y), kRegion.x1 - kRegion.x0, 1);
        return samples;
    }
};
