/*
 * Allocates, fills, crops and regroups sample planes held in host handles. Working planes take 4
 * bytes a sample, while packed ones hold rows of `depth` bits a sample, each padded to a whole
 * byte. At 8 and 16 bits the channel functions treat the image as one long row, and at other
 * depths they unpack each row to 32-bit words and pack it again. Operations that replace an image
 * build the new one first and then move it into place, after the locks on the old one are gone.
 */
#include "samples/VexaImageData.h"

#include "samples/VexaSamplePacking.h"

namespace {

// Rounds up, so 10 bits count as 2 bytes here, although packed rows spend just 10 bits on each
// sample.
constexpr uint32_t BytesPerSample(uint32_t depth) {
    return (depth + 7) / 8;
}

/// The host samples of an object, locked.
class PackedRows {
public:
    // Lets an array of these be created first and filled by assignment, as InterleaveComponents
    // does.
    PackedRows() = default;
    // The lock lasts as long as this object, which must therefore go before the handle is freed.
    // `channels` widens the row for interleaved pixels.
    PackedRows(const IVexaImageData& data, uint32_t depth, uint32_t channels = 1)
        : memory(data.GetImageBuffer()), rowSize(PackedRowSize(uint64_t{data.width} * channels, depth)) {}

    uint8_t* operator[](size_t y) const { return memory.get() + y * rowSize; }

private:
    Locked<uint8_t> memory;
    size_t rowSize = 0;
};

// Runs over all pixels from row 0 on, which works because rows of whole bytes or words have no
// padding between them.
template <class T>
void InterleaveWords(std::span<const PackedRows> planes, size_t numPixels, uint8_t* bytes) {
    T* out = reinterpret_cast<T*>(bytes);
    const auto plane = [&](size_t k) { return reinterpret_cast<const T*>(planes[k][0]); };
    const size_t channels = planes.size();
    if (channels == 3) return InterleaveThree(plane(0), plane(1), plane(2), numPixels, out);
    for (size_t k = 0; k < channels; ++k) {
        const T* source = plane(k);
        for (size_t i = 0; i < numPixels; ++i) out[channels * i + k] = source[i];
    }
}

template <class T>
void ExtractWords(const uint8_t* pixels, size_t channel, size_t channels, size_t numPixels, uint8_t* bytes) {
    const T* source = reinterpret_cast<const T*>(pixels) + channel;
    T* out = reinterpret_cast<T*>(bytes);
    for (size_t i = 0; i < numPixels; ++i) out[i] = source[channels * i];
}

}  // namespace

IVexaImageData IVexaImageData::MakePlane(const VexaRect& rect, VexaBufferType type) {
    IVexaImageData plane;
    plane.Init(Width(rect), Height(rect), 4, type, AllocHandle(CheckedProduct(Area(rect), 4)));
    return plane;
}

IVexaImageData IVexaImageData::MakePacked(uint32_t width, uint32_t height, uint32_t depth, uint32_t channels) {
    IVexaImageData samples;
    samples.Init(width, height, BytesPerSample(depth), kVexaIntegerSamples,
                 AllocHandle(PackedImageSize(uint64_t{width} * channels, height, depth)));
    // Has to follow Init, which resets the depth to 0 through SetImageBuffer.
    samples.packedDepth = depth;
    return samples;
}

IVexaImageData IVexaImageData::MakeBlank(const VexaRect& size, int32_t precision, const VexaOutputFormat& format) {
    IVexaImageData samples;
    samples.Init(Width(size), Height(size), BytesPerSample(format.bitDepth), kVexaIntegerSamples, nullptr);
    samples.packedDepth = format.bitDepth;
    // For 8-bit samples in the range 0 to 255 this is (0 + 255 + 1) / 2 = 128.
    const auto middle = static_cast<uint16_t>(VexaRangeMap(precision, format).Middle());
    if (format.bitDepth == 8) {
        MemSet(Locked<uint8_t>(samples.GetImageBuffer()).get(), middle, samples.NumSamples());
    } else if (format.bitDepth == 16) {
        std::fill_n(Locked<uint16_t>(samples.GetImageBuffer()).get(), samples.NumSamples(), middle);
    }
    return samples;
}

void IVexaImageData::Init(uint32_t newWidth, uint32_t newHeight, uint32_t sampleSize, uint32_t type,
                          VexaHandle buffer) {
    if (!buffer) {
        const size_t size = CheckedProduct(uint64_t{newWidth} * newHeight, sampleSize);
        // Owned until it is filled, so that a failure on the way does not leak it; release then
        // passes it on to SetImageBuffer.
        OwnedHandle fresh(AllocHandle(size));
        MemSet(Locked<uint8_t>(fresh.get()).get(), 0, size);
        buffer = fresh.release();
    }
    SetImageBuffer(buffer);
    width = newWidth;
    height = newHeight;
    bytesPerSample = sampleSize;
    bufferType = type;
}

void IVexaImageData::SetImageBuffer(VexaHandle buffer) {
    // Whoever wants the old buffer freed must call FreeImageBuffer first. The depth of the new one
    // is unknown, and 0 makes HoldsDepth accept any.
    static_cast<void>(handle.release());
    handle.reset(buffer);
    packedDepth = 0;
}

// The host may still hold a lock.
void IVexaImageData::FreeImageBuffer() {
    UnlockHandle(handle.get());
    handle.reset();
}

IVexaImageData IVexaImageData::CopyCorner(const VexaRect& size) const {
    IVexaImageData copy = MakePlane(size, static_cast<VexaBufferType>(bufferType));
    VisitPlane([&]<class T>(Plane<T> plane) {
        // The temporary lock on the copy lives until the end of this statement, and so covers the
        // whole copying.
        CopyRectOverlap<T>(size, plane, size, {Locked<T>(copy.GetImageBuffer()).get(), Width(size)});
    });
    return copy;
}

void IVexaImageData::Crop(const VexaRect& part, uint32_t depth) {
    IVexaImageData cropped = MakePacked(Width(part), Height(part), depth);
    {
        // The inner scope ends both locks before the assignment below gives up the old handle.
        const PackedRows from(*this, depth), to(cropped, depth);
        // Rows are unpacked from their start up to the right edge of the part, since a sample may
        // begin inside a byte: at 10 bits, sample 3 starts at bit 30.
        const OwnedArray<uint32_t> line(part.x1);
        for (int32_t y = part.y0; y < part.y1; ++y) {
            ReadPackedRow(from[y], depth, line);
            WritePackedRow(std::span(line).subspan(part.x0), depth, to[y - part.y0]);
        }
    }
    *this = std::move(cropped);
}

// Needs at least one plane, as the first gives the size of the result.
IVexaImageData InterleaveComponents(std::span<IVexaImageData* const> planes, uint32_t depth) {
    const auto channels = static_cast<uint32_t>(planes.size());
    IVexaImageData pixels = IVexaImageData::MakePacked(planes[0]->width, planes[0]->height, depth, channels);
    const PackedRows out(pixels, depth, channels);
    const OwnedArray<PackedRows> sources(channels);
    for (uint32_t k = 0; k < channels; ++k) sources[k] = PackedRows(*planes[k], depth);

    if (depth == 8) {
        InterleaveWords<uint8_t>(sources, pixels.NumSamples(), out[0]);
    } else if (depth == 16) {
        InterleaveWords<uint16_t>(sources, pixels.NumSamples(), out[0]);
    } else {
        // Rows are padded to whole bytes, so at these depths each has to be unpacked and packed on
        // its own.
        const OwnedArray<uint32_t> line(pixels.width), merged(size_t{pixels.width} * channels);
        for (uint32_t y = 0; y < pixels.height; ++y) {
            for (uint32_t k = 0; k < channels; ++k) {
                ReadPackedRow(sources[k][y], depth, line);
                for (size_t x = 0; x < line.size(); ++x) merged[x * channels + k] = line[x];
            }
            WritePackedRow(merged, depth, out[y]);
        }
    }
    return pixels;
}

IVexaImageData ExtractComponent(const IVexaImageData& pixels, uint32_t channel, uint32_t channels, uint32_t depth) {
    IVexaImageData plane = IVexaImageData::MakePacked(pixels.width, pixels.height, depth);
    const PackedRows source(pixels, depth, channels), out(plane, depth);
    if (depth == 8) {
        ExtractWords<uint8_t>(source[0], channel, channels, plane.NumSamples(), out[0]);
    } else if (depth == 16) {
        ExtractWords<uint16_t>(source[0], channel, channels, plane.NumSamples(), out[0]);
    } else {
        const OwnedArray<uint32_t> line(size_t{plane.width} * channels);
        for (uint32_t y = 0; y < plane.height; ++y) {
            ReadPackedRow(source[y], depth, line);
            // Compacts in place. The read index is never below the write index, so nothing is
            // overwritten before it is read: for channel 1 of 3, entry 0 takes entry 1, then entry
            // 1 takes entry 4.
            for (size_t x = 0; x < plane.width; ++x) line[x] = line[x * channels + channel];
            WritePackedRow({line.data(), plane.width}, depth, out[y]);
        }
    }
    return plane;
}
