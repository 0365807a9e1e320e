// From a tile whose packets have been read to its samples.

#include "samples/VexaSamplePacking.h"
#include "tile/VexaReconstruction.h"
#include "tile/VexaTile.h"
#include "transform/VexaCompTransform.h"

namespace {

/// The rows of a component: straight from the wavelet, or from a plane.
template <class T>
struct ComponentRows {
    void Hold(IVexaImageData samples) {
        plane = std::move(samples);
        locked = Locked<T>(plane.GetImageBuffer());
    }

    const T* Next() { return stream ? stream->samples.NextRow() : locked.get() + rowsTaken++ * plane.width; }

    std::optional<VexaReconstruction<T>> stream;
    IVexaImageData plane;
    Locked<T> locked;
    size_t rowsTaken = 0;
};

}  // namespace

// What a request covers, on the reference grid at its resolution.
VexaRect VexaTile::TargetOf(const VexaTileRequest& request) const {
    return request.window.value_or(MapRectToLowerRes(rect, main.codingStyle.numLevels - request.resolution));
}

// The samples of a component from which that is made. Interpolation needs those at the far corners of the cells too.
VexaRect VexaTile::SourceOf(int32_t c, const VexaTileRequest& request) const {
    const VexaTileCompTree& tree = trees[c];
    const VexaRect bounds = tree.RectAt(request.resolution);
    if (tree.XRsiz == 1 && tree.YRsiz == 1) return request.window.value_or(bounds);
    if (!request.window || IsEmpty(bounds)) return bounds;
    // T.800 B.2: sample k lies at k x XRsiz on the grid, so the one at or before position x is x / XRsiz.
    const VexaRect& window = *request.window;
    const VexaRect cells{std::min(window.x0 / tree.XRsiz, bounds.x1 - 1),
                         std::min(window.y0 / tree.YRsiz, bounds.y1 - 1), (window.x1 - 1) / tree.XRsiz + 2,
                         (window.y1 - 1) / tree.YRsiz + 2};
    return Clip(cells, bounds);
}

IVexaImageData VexaTile::Reconstruct(int32_t c, const VexaTileRequest& request, VexaT1Dec& decoder) {
    const VexaTileCompTree& tree = trees[c];
    const int r = request.resolution;
    if (request.window) return components[c].GetBlockPool(tree).DecodeWindow(tree, SourceOf(c, request), r, decoder);
    // Resolution 0 is not kept: scaled in two steps rather than one, its 9/7 samples would round differently.
    return components[c].Reconstruct(tree, r, request.isIncremental && r > 0 && r < tree.NumLevels(), decoder);
}

bool VexaTile::ShareWavelet(const VexaTriple& triple) const {
    return std::ranges::all_of(triple,
                               [&](int32_t c) { return trees[c].SampleType() == trees[triple[0]].SampleType(); });
}

void VexaTile::ReconstructTo8Bit(const VexaTriple& triple, const VexaTileRequest& request, VexaT1Dec& decoder,
                                 std::span<IVexaImageData* const> out) {
    const VexaRect size = TargetOf(request);
    for (IVexaImageData* samples : out)
        *samples = IVexaImageData::MakePacked(Width(size), Height(size), 8, out.size() == 1 ? 3 : 1);
    if (IsEmpty(size)) return;
    if (trees[triple[0]].SampleType() == kVexaFloatSamples) {
        TransformTo8Bit<float>(triple, request, decoder, out);
    } else {
        TransformTo8Bit<int32_t>(triple, request, decoder, out);
    }
}

template <class T>
void VexaTile::TransformTo8Bit(const VexaTriple& triple, const VexaTileRequest& request, VexaT1Dec& decoder,
                               std::span<IVexaImageData* const> out) {
    // The planes are made only if something else needs them.
    ComponentRows<T> rows[3];
    Locked<uint8_t> bytes[3];
    for (size_t k = 0; k < triple.size(); ++k) {
        if (request.window || request.isIncremental) {
            rows[k].Hold(Reconstruct(triple[k], request, decoder));
        } else {
            rows[k].stream.emplace(trees[triple[k]], request.resolution, decoder);
        }
        if (k < out.size()) bytes[k] = Locked<uint8_t>(out[k]->GetImageBuffer());
    }

    const size_t width = out[0]->width;
    const VexaLineBuffer<uint8_t> lines(width, 3);
    for (size_t y = 0; y < out[0]->height; ++y) {
        const auto target = [&](size_t k) { return out.size() == 1 ? lines.Row(k) : bytes[k].get() + y * width; };
        InvCompTransformTo8Bit<T>({rows[0].Next(), rows[1].Next(), rows[2].Next()}, width,
                                  {target(0), target(1), target(2)});
        if (out.size() == 1)
            InterleaveThree<uint8_t>(target(0), target(1), target(2), width, bytes[0].get() + 3 * y * width);
    }
}

// The plane's first sample lies at source.x0 x XRsiz on the grid at the request's resolution (T.800 B.2), which is
// not the tile's corner where that is no multiple of XRsiz.
void VexaTile::Resample(IVexaImageData& plane, int32_t c, const VexaTileRequest& request) const {
    const VexaTileCompTree& tree = trees[c];
    const VexaRect source = SourceOf(c, request);
    plane.Resample(Translate(TargetOf(request), -source.x0 * tree.XRsiz, -source.y0 * tree.YRsiz), tree.XRsiz,
                   tree.YRsiz);
}
