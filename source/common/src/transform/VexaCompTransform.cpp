/*
 * Converts samples between the host's form and the planes that the wavelet works on, and mixes
 * three components into one another. Most of the transforms pass a per-pixel function to
 * MapInPlace, which overwrites the planes; the type of the first plane selects integer or float
 * arithmetic. The 8-bit inverse instead reads rows and writes separate byte rows, so it needs no
 * whole planes.
 */
#include "transform/VexaCompTransform.h"

#include "samples/VexaByteSample.h"
#include "samples/VexaSamplePacking.h"

namespace {

template <class T>
struct Pixel {
    T first, second, third;
};

// T.800 G-3.
Pixel<int32_t> Forward(int32_t r, int32_t g, int32_t b) {
    // The shift rounds down, yet nothing is lost: 10, 20, 31 become 81 >> 2 = 20, 11 and -10, and
    // Inverse finds g = 20 - (1 >> 2) = 20, r = 10 and b = 31.
    return {(r + 2 * g + b) >> 2, b - g, r - g};
}

// T.800 G-9.
Pixel<float> Forward(float r, float g, float b) {
    return {(r * 0.299f + g * 0.587f) + b * 0.114f, (r * -0.16875f - g * 0.33126f) + b * 0.5f,
            (r * 0.5f - g * 0.41869f) - b * 0.08131f};
}

// T.800 G-6.
Pixel<int32_t> Inverse(int32_t y, int32_t u, int32_t v) {
    // Green comes first because the other two are differences from it. The shift must round down
    // exactly as in Forward.
    const int32_t g = WrapSub(y, WrapAdd(u, v) >> 2);
    return {WrapAdd(v, g), g, WrapAdd(u, g)};
}

// T.800 G-12.
Pixel<float> Inverse(float y, float cb, float cr) {
    return {cr * 1.402f + y, (y - cb * 0.34413f) - cr * 0.71414f, cb * 1.772f + y};
}

// The sample count is taken from the first plane, so the other two must be at least as large, and
// all three must hold samples of type T. The locks last until the loop is done, as the raw
// pointers depend on them.
template <class T, class Map>
void MapInPlace(const VexaColorPlanes& planes, Map map) {
    const auto lock = [&](size_t k) { return Locked<T>(planes[k]->GetImageBuffer()); };
    const Locked<T> locked[] = {lock(0), lock(1), lock(2)};
    T *first = locked[0].get(), *second = locked[1].get(), *third = locked[2].get();
    for (size_t i = 0, count = planes[0]->NumSamples(); i < count; ++i) {
        // Each result depends on all three inputs, so the whole pixel is computed before any
        // sample is overwritten.
        const Pixel<T> pixel = map(first[i], second[i], third[i]);
        first[i] = pixel.first;
        second[i] = pixel.second;
        third[i] = pixel.third;
    }
}

template <class Map>
void MapEitherType(const VexaColorPlanes& planes, Map map) {
    if (planes[0]->IsFloat()) {
        MapInPlace<float>(planes, map);
    } else {
        MapInPlace<int32_t>(planes, map);
    }
}

// Without the promise that the six arrays are distinct, the compiler would not vectorise this.
template <class T>
void InverseToBytes(const T* __restrict y, const T* __restrict u, const T* __restrict v, size_t count,
                    uint8_t* __restrict red, uint8_t* __restrict green, uint8_t* __restrict blue) {
    for (size_t i = 0; i < count; ++i) {
        // Luma enters all three colours with weight one, so a single addition to it shifts red,
        // green and blue alike.
        const Pixel<T> pixel = Inverse(AddByteOffset(y[i]), u[i], v[i]);
        red[i] = ClampToByte(pixel.first);
        green[i] = ClampToByte(pixel.second);
        blue[i] = ClampToByte(pixel.third);
    }
}

template <class T>
void YCCToRGB(const VexaColorPlanes& planes, const VexaRangeMap& luma, uint32_t zeroCb, uint32_t zeroCr) {
    // All three colours are limited to the range of the luma component, whatever the precisions of
    // the chroma components.
    const auto clamp = [least = static_cast<int32_t>(luma.Least()), greatest = static_cast<int32_t>(luma.Greatest())](
                           float value) { return static_cast<T>(Limit(RoundToInt(value), least, greatest)); };
    // The zero is made signed before subtracting: sample 100 with zero 128 must give -28, whereas
    // unsigned arithmetic would wrap round to 4294967268.
    const auto centre = [](T sample, uint32_t zero) { return static_cast<float>(sample - static_cast<int32_t>(zero)); };
    MapInPlace<T>(planes, [=](T y, T cb, T cr) {
        const Pixel<float> rgb = Inverse(static_cast<float>(y), centre(cb, zeroCb), centre(cr, zeroCr));
        return Pixel<T>{clamp(rgb.first), clamp(rgb.second), clamp(rgb.third)};
    });
}

}  // namespace

IVexaImageData ImportSamples(const IVexaImageData& samples, int32_t depth, VexaBufferType type) {
    const VexaRect size{0, 0, static_cast<int32_t>(samples.width), static_cast<int32_t>(samples.height)};
    IVexaImageData result = IVexaImageData::MakePlane(size, type);
    result.VisitPlane([&]<class T>(Plane<T> plane) {
        const Locked<uint8_t> source(samples.GetImageBuffer());
        const size_t rowSize = PackedRowSize(samples.width, depth);
        // Half the range: at depth 8 this is 128, so 0 becomes -128 and 255 becomes 127. The depth
        // must be at least 1.
        const int32_t offset = 1 << (depth - 1);
        // One row of unpacked samples, reused for each row. It can start uninitialised because
        // ReadPackedRow fills it before it is read.
        const OwnedArray<uint32_t> line(samples.width, kUninitialised);
        for (int32_t y = 0; y < size.y1; ++y) {
            ReadPackedRow(source.get() + y * rowSize, depth, line);
            std::ranges::transform(line, plane.Row(y), [=](uint32_t sample) {
                return static_cast<T>(static_cast<int32_t>(sample) - offset);
            });
        }
    });
    return result;
}

void FwdCompTransform(const VexaColorPlanes& planes) {
    // The lambda is generic so that the sample type picks the overload of Forward: integers the
    // reversible one, floats the other.
    MapEitherType(planes, [](auto r, auto g, auto b) { return Forward(r, g, b); });
}

void InvCompTransform(const VexaColorPlanes& planes) {
    MapEitherType(planes, [](auto y, auto u, auto v) { return Inverse(y, u, v); });
}

// The input and output rows must not overlap, since InverseToBytes promises the compiler that they
// are distinct.
template <class T>
void InvCompTransformTo8Bit(const std::array<const T*, 3>& in, size_t count, const std::array<uint8_t*, 3>& out) {
    InverseToBytes(in[0], in[1], in[2], count, out[0], out[1], out[2]);
}

// The template's body is visible only here, so callers elsewhere can link with just these two
// sample types.
template void InvCompTransformTo8Bit(const std::array<const int32_t*, 3>&, size_t, const std::array<uint8_t*, 3>&);
template void InvCompTransformTo8Bit(const std::array<const float*, 3>&, size_t, const std::array<uint8_t*, 3>&);

void ConvertYCCToRGB(const VexaColorPlanes& planes, const std::array<int32_t, 3>& precisions,
                     const VexaOutputFormat& format) {
    const auto mapOf = [&](size_t k) { return VexaRangeMap(precisions[k], format); };
    if (format.bitDepth == 8) YCCToRGB<uint8_t>(planes, mapOf(0), mapOf(1).Zero(), mapOf(2).Zero());
    if (format.bitDepth == 16) YCCToRGB<uint16_t>(planes, mapOf(0), mapOf(1).Zero(), mapOf(2).Zero());
}
