// From decoded planes to the host's samples.

#include "samples/VexaByteSample.h"
#include "samples/VexaImageData.h"
#include "samples/VexaSamplePacking.h"

namespace {

/// Such samples are delivered as they are: upright whatever the range, and turned at the full range, where they must be
/// the upright ones turned.
bool ArePlainBytes(int32_t precision, const VexaOutputFormat& format) {
    return precision == 8 && format.bitDepth == 8 &&
           (format.rotation == 0 || (format.maxValue == 255 && format.minValue == 0));
}

/// Where the rows of a rotated plane start in the upright one, and how they run through it.
struct Traversal {
    ptrdiff_t first, rowStep, columnStep;
};

Traversal TraversalOf(int32_t rotation, ptrdiff_t width, ptrdiff_t height) {
    switch (rotation) {
        case 90: return {(height - 1) * width, 1, -width};
        case 180: return {height * width - 1, -width, -1};
        case 270: return {width - 1, -1, width};
        default: return {0, width, 1};
    }
}

template <class T>
void ConvertToU8(const T* source, size_t count, uint8_t* out) {
    for (size_t i = 0; i < count; ++i) out[i] = ClampToByte(AddByteOffset(source[i]));
}

/// The two samples between which a position on one axis lies, and the weight of the first.
struct Taps {
    int32_t first, second;
    float weight;
};

// Sample k lies at k x cellSize. Positions before the first sample or beyond the last repeat it.
Taps TapsAt(int32_t position, int32_t cellSize, int32_t numSamples) {
    if (position < 0) return {0, 0, 1.0f};
    const int32_t cell = std::min(position / cellSize, numSamples - 1);
    if (cell == numSamples - 1) return {cell, cell, 1.0f};
    const int32_t toNext = (cell + 1) * cellSize - position;
    return {cell, cell + 1,
            toNext == cellSize ? 1.0f : static_cast<float>(toNext) * (1.0f / static_cast<float>(cellSize))};
}

template <class T>
T InterpolateCell(Plane<T> source, const Taps& x, const Taps& y) {
    const T* upper = source.Row(y.first);
    const T* lower = source.Row(y.second);
    if (x.weight == 1.0f && y.weight == 1.0f) return upper[x.first];
    const float value = x.weight * y.weight * static_cast<float>(upper[x.first]) +
                        (1 - x.weight) * y.weight * static_cast<float>(upper[x.second]) +
                        x.weight * (1 - y.weight) * static_cast<float>(lower[x.first]) +
                        (1 - x.weight) * (1 - y.weight) * static_cast<float>(lower[x.second]);
    if constexpr (std::is_same_v<T, float>) {
        return value;
    } else {
        return RoundToInt(value);
    }
}

}  // namespace

VexaRangeMap::VexaRangeMap(int32_t precision, const VexaOutputFormat& format) : half(uint32_t{1} << (precision - 1)) {
    const uint32_t full = half + (half - 1);
    uint32_t maxValue = format.maxValue, minValue = format.minValue;
    if (ArePlainBytes(precision, format)) {
        maxValue = full;
        minValue = 0;
    }
    // A range that begins beyond the component's own leaves nothing to align.
    if (format.bitDepth == 16 && format.rotation == 0 && precision < 16 && minValue <= full) {
        maxValue = std::min(maxValue, full);
        leftShift = 16 - precision;
    }
    const uint32_t ceiling = ~uint32_t{0} >> (32 - format.bitDepth);
    least = std::min({maxValue, minValue, ceiling});
    greatest = std::min(std::max(maxValue, minValue), ceiling);
    rescale = minValue != 0 || maxValue != full || greatest != full;
    factor = 1.0f / static_cast<float>(full) * static_cast<float>(int64_t{maxValue} - minValue);
    offset = static_cast<float>(minValue);
}

template <class T>
void VexaRangeMap::Apply(const T* source, ptrdiff_t step, std::span<uint32_t> line) const {
    const uint32_t shift = half;
    const auto lowest = static_cast<int32_t>(0 - shift);
    const auto highest = static_cast<int32_t>(shift - 1);
    for (ptrdiff_t x = 0; x < std::ssize(line); ++x) {
        line[x] = static_cast<uint32_t>(Limit(RoundToInt(source[x * step]), lowest, highest)) + shift;
    }
    if (rescale) {
        const VexaRangeMap map = *this;  // A copy, which no store to the line can change.
        for (uint32_t& sample : line) {
            const float scaled = static_cast<float>(sample) * map.factor + map.offset;
            sample = static_cast<uint32_t>(Limit<double>(double{scaled} + 0.5, 0, map.greatest));
        }
    }
    if (const int bits = leftShift; bits != 0) {
        for (uint32_t& sample : line) sample <<= bits;
    }
}

uint32_t VexaRangeMap::Zero() const {
    const int32_t zero = 0;
    uint32_t mapped = 0;
    Apply(&zero, 0, {&mapped, 1});
    return mapped;
}

void IVexaImageData::ConvertToOutput(int32_t precision, const VexaOutputFormat& format) {
    if (ArePlainBytes(precision, format) && format.rotation != 0) {
        ConvertToOutput(precision, {format.bitDepth, format.maxValue, format.minValue});
        return TurnBytes(format.rotation);
    }
    const bool turned = IsQuarterTurn(format.rotation);
    IVexaImageData result = MakePacked(turned ? height : width, turned ? width : height, format.bitDepth);
    VisitPlane([&](auto plane) {
        const Locked<uint8_t> out(result.GetImageBuffer());
        if (NumSamples() == 0) return;
        if (ArePlainBytes(precision, format)) return ConvertToU8(plane.data, NumSamples(), out.get());
        const VexaRangeMap map(precision, format);
        const Traversal order = TraversalOf(format.rotation, width, height);
        const size_t rowSize = PackedRowSize(result.width, format.bitDepth);
        const OwnedArray<uint32_t> line(result.width, kUninitialised);
        for (ptrdiff_t y = 0; y < result.height; ++y) {
            map.Apply(plane.data + (order.first + y * order.rowStep), order.columnStep, line);
            WritePackedRow(line, format.bitDepth, out.get() + y * rowSize);
        }
    });
    *this = std::move(result);
}

void IVexaImageData::TurnBytes(int32_t rotation) {
    const bool turned = IsQuarterTurn(rotation);
    IVexaImageData result = MakePacked(turned ? height : width, turned ? width : height, 8);
    if (NumSamples() != 0) {
        const Locked<uint8_t> from(GetImageBuffer()), to(result.GetImageBuffer());
        const Traversal order = TraversalOf(rotation, width, height);
        // In squares, so that the rows of the upright plane that a square reads stay in the cache.
        constexpr ptrdiff_t kSquare = 64;
        const ptrdiff_t columns = result.width, rows = result.height;
        for (ptrdiff_t y0 = 0; y0 < rows; y0 += kSquare) {
            for (ptrdiff_t x0 = 0; x0 < columns; x0 += kSquare) {
                for (ptrdiff_t y = y0; y < std::min(y0 + kSquare, rows); ++y) {
                    const uint8_t* row = from.get() + (order.first + y * order.rowStep);
                    uint8_t* out = to.get() + y * columns;
                    for (ptrdiff_t x = x0; x < std::min(x0 + kSquare, columns); ++x) out[x] = row[x * order.columnStep];
                }
            }
        }
    }
    *this = std::move(result);
}

void IVexaImageData::Resample(const VexaRect& target, int32_t cellWidth, int32_t cellHeight) {
    IVexaImageData result = MakePlane(target, static_cast<VexaBufferType>(bufferType));
    VisitPlane([&]<class T>(Plane<T> source) {
        const Locked<T> locked(result.GetImageBuffer());
        T* out = locked.get();
        // A tile may be too thin to hold a sample of the component. Zero is mid-grey.
        if (NumSamples() == 0) return MemSet(out, 0, result.NumSamples() * sizeof(T));
        const OwnedArray<Taps> columns(result.width, kUninitialised);
        for (int32_t x = target.x0; x < target.x1; ++x) {
            columns[x - target.x0] = TapsAt(x, cellWidth, static_cast<int32_t>(width));
        }
        for (int32_t y = target.y0; y < target.y1; ++y) {
            const Taps row = TapsAt(y, cellHeight, static_cast<int32_t>(height));
            for (const Taps& column : columns) *out++ = InterpolateCell(source, column, row);
        }
    });
    *this = std::move(result);
}
