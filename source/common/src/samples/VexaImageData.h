#pragma once

#include "VexaOwners.h"
#include "geometry/VexaPlane.h"
#include "vexa/ImageData.h"

/// What the host asks the samples to be.
struct VexaOutputFormat {
    uint32_t bitDepth;
    uint32_t maxValue;
    uint32_t minValue = 0;
    int32_t rotation = 0;
};

/// Undoes the level shift, clamps to a component's precision, and scales to the host's range.
class VexaRangeMap {
public:
    VexaRangeMap(int32_t precision, const VexaOutputFormat& format);

    /// Maps the samples that lie `step` apart from `source` on.
    template <class T>
    void Apply(const T* source, ptrdiff_t step, std::span<uint32_t> line) const;

    // In the host's samples: the bounds, the middle between them, and what becomes of 0.
    uint32_t Least() const { return least << leftShift; }
    uint32_t Greatest() const { return ((greatest + 1) << leftShift) - 1; }
    uint32_t Middle() const { return static_cast<uint32_t>((uint64_t{least} + greatest + 1) / 2) << leftShift; }
    uint32_t Zero() const;

private:
    uint32_t half;
    uint32_t least, greatest;
    bool rescale;
    float factor, offset;
    int leftShift = 0;
};

/// A plane of samples in a host handle: 32-bit integers or floats centred on zero while it is worked on, and the
/// host's layout (vexa/ImageData.h) after its conversion.
class IVexaImageData {
public:
    IVexaImageData() = default;
    IVexaImageData(IVexaImageData&&) noexcept = default;
    IVexaImageData& operator=(IVexaImageData&&) noexcept = default;

    /// A plane of the size of `rect`, for the caller to fill.
    static IVexaImageData MakePlane(const VexaRect& rect, VexaBufferType type);
    /// Host samples, for the caller to fill.
    static IVexaImageData MakePacked(uint32_t width, uint32_t height, uint32_t depth, uint32_t channels = 1);
    /// What stands for a tile without data.
    static IVexaImageData MakeBlank(const VexaRect& size, int32_t precision, const VexaOutputFormat& format);

    /// Takes over `buffer`, or allocates zeroed samples. The handle held so far may be the host's by now, and is
    /// forgotten rather than freed.
    void Init(uint32_t newWidth, uint32_t newHeight, uint32_t sampleSize, uint32_t type, VexaHandle buffer);
    /// Hands the samples to the host's object.
    void MoveTo(IVexaImageData& out) { out.Init(width, height, bytesPerSample, bufferType, handle.release()); }

    VexaHandle GetImageBuffer() const { return handle.get(); }
    void SetImageBuffer(VexaHandle buffer);
    void FreeImageBuffer();

    bool IsFloat() const { return bufferType == kVexaFloatSamples; }
    /// False if the library made these samples at another depth.
    bool HoldsDepth(uint32_t depth) const { return packedDepth == 0 || packedDepth == depth; }
    size_t NumSamples() const { return size_t{width} * height; }

    /// Calls `visit` with the locked plane: a Plane<float> or a Plane<int32_t>.
    template <class Visit>
    void VisitPlane(Visit visit) const {
        const Locked<void> memory(GetImageBuffer());
        if (IsFloat()) {
            visit(Plane<float>{static_cast<float*>(memory.get()), width});
        } else {
            visit(Plane<int32_t>{static_cast<int32_t*>(memory.get()), width});
        }
    }

    /// A copy of a plane's top left corner, of the size of `size`.
    IVexaImageData CopyCorner(const VexaRect& size) const;
    /// Enlarges a plane of a subsampled component. Sample (i, j) lies at (i x cellWidth, j x cellHeight), and the
    /// result is the part `target` of that grid: interpolated between samples, and the nearest sample before the first
    /// or beyond the last.
    void Resample(const VexaRect& target, int32_t cellWidth, int32_t cellHeight);
    /// Turns a plane of a component of `precision` bits into host samples.
    void ConvertToOutput(int32_t precision, const VexaOutputFormat& format);
    /// Turns host samples of 8 bits clockwise by 0, 90, 180 or 270 degrees.
    void TurnBytes(int32_t rotation);
    /// Cuts host samples down to a part of themselves.
    void Crop(const VexaRect& part, uint32_t depth);

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerSample = 0;
    uint32_t bufferType = kVexaIntegerSamples;

private:
    OwnedHandle handle;
    uint32_t packedDepth = 0;  // 0 if it is not known.
};

/// Merges planes of host samples of one size and depth.
IVexaImageData InterleaveComponents(std::span<IVexaImageData* const> planes, uint32_t depth);
/// One channel of interleaved host samples, `width` pixels wide.
IVexaImageData ExtractComponent(const IVexaImageData& pixels, uint32_t channel, uint32_t channels, uint32_t depth);
