/*
 * Makes, reads, packs and compares pictures held as one vector of numbers for each plane. Pack and
 * From share one bit layout and undo each other, so a picture can go into a handle and come back
 * without the library's own packing. ForEachSample sets the order of the work, with the plane
 * innermost, which is also the order of interleaved data. A picture without planes stands for a
 * failed result and never counts as equal in the two error measures.
 */
#include "support/Samples.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <random>
#include <sstream>

namespace {

template <class Visit>
void ForEachSample(const Samples& shape, Visit visit) {
    for (int32_t y = 0; y < shape.height; ++y) {
        for (int32_t x = 0; x < shape.width; ++x) {
            for (size_t plane = 0; plane < shape.planes.size(); ++plane) visit(plane, x, y);
        }
    }
}

/// Where the samples of an interleaved buffer begin, in bits.
struct Layout {
    // Rows start on a byte: 3 samples of 12 bits are 36 bits, so 5 bytes, and the second sample of
    // row 1 starts at bit 40 + 12 = 52.
    size_t RowSize() const { return (width * channels * depth + 7) / 8; }
    size_t BitOf(size_t plane, int32_t x, int32_t y) const {
        return y * RowSize() * 8 + (x * channels + plane) * depth;
    }

    size_t width, channels;
    uint32_t depth;
};

bool HaveOneShape(const Samples& a, const Samples& b) {
    return a.width == b.width && a.height == b.height && a.planes.size() == b.planes.size() && !a.planes.empty();
}

}  // namespace

Samples Samples::Synthetic(int32_t width, int32_t height, const std::vector<uint32_t>& depths, uint32_t seed) {
    Samples result(width, height, depths.size());
    std::mt19937 random(seed);
    ForEachSample(result, [&](size_t plane, int32_t x, int32_t y) {
        const double wave = std::sin(x * 0.11 + static_cast<double>(plane + seed)) * std::cos(y * 0.07);
        // The level stays between 0.05 and 0.95, so the value fits its depth: 12 to 243 at 8 bits.
        // A depth of 0 gives a plane of zeros.
        const double level =
            0.45 + 0.3 * wave + ((x / 13 + y / 17) % 2 ? 0.1 : -0.1) + 0.1 * (static_cast<double>(random()) / 0x1p32);
        result.At(plane, x, y) = static_cast<uint32_t>(std::ldexp(level, static_cast<int>(depths[plane])));
    });
    return result;
}

Samples Samples::From(IVexaImageData* data, uint32_t depth, size_t channels) {
    VexaHandle handle = VexaImageDataGetImageBuffer(data);
    if (!handle) return {};
    Samples result(static_cast<int32_t>(VexaImageDataGetWidth(data)),
                   static_cast<int32_t>(VexaImageDataGetHeight(data)), channels);
    const auto* bytes = static_cast<const uint8_t*>(MemoryTable()->lockHandle(handle));
    const Layout layout{static_cast<size_t>(result.width), channels, depth};
    ForEachSample(result, [&](size_t plane, int32_t x, int32_t y) {
        const size_t first = layout.BitOf(plane, x, y);
        uint32_t& value = result.At(plane, x, y);
        // Samples of 8 and 16 bits are read directly, the latter in the byte order of the machine;
        // other depths are packed from the top bit down and may cross byte bounds.
        if (depth == 8 || depth == 16) {
            value = depth == 8 ? bytes[first / 8] : reinterpret_cast<const uint16_t*>(bytes)[first / 16];
            return;
        }
        for (size_t bit = first; bit < first + depth; ++bit) value = value << 1 | (bytes[bit / 8] >> (7 - bit % 8) & 1);
    });
    return result;
}

// The caller owns the handle. Planes outside the range are visited but skipped, and the rest are
// numbered from `first`, so Pack(3, 1, 8) puts plane 3 in channel 0.
VexaHandle Samples::Pack(size_t first, size_t count, uint32_t depth) const {
    const Layout layout{static_cast<size_t>(width), count, depth};
    VexaHandle handle = MemoryTable()->allocHandle(layout.RowSize() * height);
    if (!handle) return nullptr;
    auto* bytes = static_cast<uint8_t*>(MemoryTable()->lockHandle(handle));
    // Needed because the loop below ORs bits in, and new memory may hold other values.
    std::memset(bytes, 0, layout.RowSize() * height);
    ForEachSample(*this, [&](size_t plane, int32_t x, int32_t y) {
        if (plane < first || plane >= first + count) return;
        const size_t start = layout.BitOf(plane - first, x, y);
        const uint32_t value = At(plane, x, y);
        if (depth == 8) bytes[start / 8] = static_cast<uint8_t>(value);
        if (depth == 16) reinterpret_cast<uint16_t*>(bytes)[start / 16] = static_cast<uint16_t>(value);
        if (depth == 8 || depth == 16) return;
        for (size_t i = 0; i < depth; ++i)
            bytes[(start + i) / 8] |= (value >> (depth - 1 - i) & 1) << (7 - (start + i) % 8);
    });
    return handle;
}

Samples Samples::ReadPam(const std::string& path) {
    const Bytes file = ReadFile(path);
    std::istringstream in(std::string(file.begin(), file.end()));
    std::string word;
    int32_t columns = 0, rows = 0;
    size_t numPlanes = 0;
    in >> word >> word >> columns >> word >> rows >> word >> numPlanes;
    Samples result(columns, rows, numPlanes);
    // Counts back from the end, so header fields after the number of planes need no parsing.
    // Nothing may follow the samples, and width, height and depth must come first, in that order.
    auto byte = file.end() - static_cast<ptrdiff_t>(numPlanes) * columns * rows;
    ForEachSample(result, [&](size_t plane, int32_t x, int32_t y) { result.At(plane, x, y) = *byte++; });
    return result;
}

Samples Samples::Crop(const VexaRect& part) const {
    Samples result(part.x1 - part.x0, part.y1 - part.y0, planes.size());
    ForEachSample(result, [&](size_t plane, int32_t x, int32_t y) {
        result.At(plane, x, y) = At(plane, part.x0 + x, part.y0 + y);
    });
    return result;
}

Samples Samples::Select(const std::vector<size_t>& indices) const {
    Samples result(width, height, 0);
    for (const size_t index : indices) result.planes.push_back(planes.at(index));
    return result;
}

// Makes one clockwise quarter turn for each 90 degrees: in a picture 3 high, the top left sample
// goes to x = 2, y = 0. The angle must be a multiple of 90 and not negative, or the recursion has
// no end.
Samples Samples::Turned(int32_t degrees) const {
    if (degrees == 0) return *this;
    Samples result(height, width, planes.size());
    ForEachSample(*this,
                  [&](size_t plane, int32_t x, int32_t y) { result.At(plane, height - 1 - y, x) = At(plane, x, y); });
    return result.Turned(degrees - 90);
}

std::ostream& operator<<(std::ostream& out, const Samples& samples) {
    out << samples.width << " x " << samples.height << " x " << samples.planes.size() << ':';
    for (size_t i = 0; !samples.planes.empty() && i < std::min<size_t>(samples.planes[0].size(), 16); ++i)
        out << ' ' << samples.planes[0][i];
    return out;
}

int64_t PeakError(const Samples& a, const Samples& b) {
    if (!HaveOneShape(a, b)) return INT64_MAX;
    int64_t peak = 0;
    ForEachSample(a, [&](size_t plane, int32_t x, int32_t y) {
        peak = std::max(peak, std::abs(int64_t{a.At(plane, x, y)} - b.At(plane, x, y)));
    });
    return peak;
}

double Psnr(const Samples& a, const Samples& b, double peak) {
    if (!HaveOneShape(a, b)) return 0;
    double sum = 0;
    ForEachSample(a, [&](size_t plane, int32_t x, int32_t y) {
        sum += std::pow(static_cast<double>(a.At(plane, x, y)) - b.At(plane, x, y), 2);
    });
    // Equal pictures have a sum of 0 and so give infinity, which passes any lower bound.
    return 10 * std::log10(peak * peak * static_cast<double>(a.planes.size() * a.planes[0].size()) / sum);
}
