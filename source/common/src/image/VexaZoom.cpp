// Scaling the host's samples by a power of two: the low-pass band of the 9/7 wavelet reduces, and its synthesis without
// detail bands enlarges.

#include "image/VexaImageEncoder.h"
#include "transform/VexaForwardWavelet.h"
#include "transform/VexaInverseWavelet.h"

namespace {

// The largest shift that keeps even a coordinate of 1 inside an int32_t. ExponentOf sets no upper
// limit of its own, so Scaled checks against this.
constexpr int kMaxEnlargement = 30;

/// Positive to enlarge.
int ExponentOf(float scale) {
    // Rounds away from 1 to a power of two: 3 halves to 1.5 and 0.75 and gives 2 (four times),
    // while 0.3 doubles to 0.6 and 1.2 and gives -2 (a quarter). Reduction stops at kMaxLevels.
    int exponent = 0;
    for (float rest = scale; rest > 1; rest /= 2) ++exponent;
    for (float rest = scale; rest < 1 && exponent > -kMaxLevels; rest *= 2) --exponent;
    return exponent;
}

VexaRect Scaled(const VexaRect& region, int exponent) {
    if (exponent <= 0) return MapRectToLowerRes(region, -exponent);
    // The exponent is tested first, because a shift by 32 or more would be undefined. At exponent
    // 3 a far corner may be at most 268435455.
    Require(exponent <= kMaxEnlargement &&
                std::max(region.x1, region.y1) <= std::numeric_limits<int32_t>::max() >> exponent,
            kVexaOutOfMemory);
    return {region.x0 << exponent, region.y0 << exponent, region.x1 << exponent, region.y1 << exponent};
}

/// `region` counts from the corner of `source`.
template <class Sample>
void ZoomSamples(const IVexaImageData& source, const VexaRect& region, int exponent, int32_t maximum,
                 IVexaImageData& result) {
    // The plane has the larger of the two sizes: the region's own when reducing, the result's when
    // enlarging. In both cases the small image sits in the top left corner with the stride of the
    // large one.
    const VexaRect work = Scaled(region, std::max(exponent, 0));
    const OwnedArray<float> values(Area(work));
    const OwnedArray<float> enlarged(exponent > 0 ? Area(work) : 0);
    Plane<float> plane{values.data(), Width(work)};
    const Locked<Sample> in(source.GetImageBuffer()), out(result.GetImageBuffer());
    const Plane<Sample> samples = Plane<Sample>{in.get(), source.width}.At(region.x0, region.y0);
    for (int32_t y = 0; y < Height(region); ++y) std::copy_n(samples.Row(y), Width(region), plane.Row(y));

    if (exponent < 0) FwdDWT97(plane, work, -exponent, UnitSteps());
    if (exponent > 0) {
        // The synthesis writes to a second array of the same stride, so only the data pointer has
        // to change for the loop below.
        InvDWT<float>(plane, work, exponent, UnitSteps(), kFromCoefficients, {enlarged.data(), plane.stride});
        plane.data = enlarged.data();
    }
    for (uint32_t y = 0; y < result.height; ++y) {
        // Wavelet filters can overshoot the input's range. Clamping before the cast keeps a value
        // such as 256 from wrapping to 0 in a byte.
        std::transform(plane.Row(y), plane.Row(y) + result.width, out.get() + size_t{y} * result.width,
                       [&](float value) { return static_cast<Sample>(Limit(TruncateToInt(value), 0, maximum)); });
    }
}

}  // namespace

Owned<IVexaImageData> VexaImageEncoder::Zoom(uint32_t index, uint32_t component, const VexaRect& region, float scale) {
    const int32_t tile = tiles.CheckTile(index);
    const VexaRect rect = tiles.geometry->GetTileRect(tile);
    // The finiteness test also protects ExponentOf, whose first loop would halve an infinite scale
    // forever.
    Require(component < static_cast<uint32_t>(tiles.numComponents) && !IsEmpty(region) && Contains(rect, region) &&
                std::isfinite(scale) && scale > 0,
            kVexaBadArgument);
    const auto c = static_cast<int32_t>(component);
    const int32_t depth = tiles.geometry->GetDepth(c);
    // Component buffers start at the tile's corner, so the region is made relative to it.
    const VexaRect part = Translate(region, -rect.x0, -rect.y0);
    const int exponent = ExponentOf(scale);
    const VexaRect size = Scaled(part, exponent);
    // Called for its check alone; the product itself is not used.
    CheckedProduct(Area(size), sizeof(float));

    auto result = MakeOwned<IVexaImageData>();
    result->Init(Width(size), Height(size), depth / 8, kVexaIntegerSamples, nullptr);
    // Drops the cached interleaved tile on every way out, including an exception from the fetch or
    // the transform.
    const OnExit release([&] { imageDataSource.ReleaseCache(); });
    if (depth == 8) {
        ZoomSamples<uint8_t>(imageDataSource.GetComponentBuffer(c, tile, kVexaOutOfMemory), part, exponent, 255,
                             *result);
    }
    if (depth == 16) ZoomSamples<uint16_t>(imageDataSource.GetComponentBuffer(c, tile), part, exponent, 32768, *result);
    return result;
}
