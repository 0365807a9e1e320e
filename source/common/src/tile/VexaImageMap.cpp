/*
 * Holds on to a tile-component's samples between calls: the output image, the last reconstruction
 * that was kept, and a block pool made on first use.
 */
#include "tile/VexaImageMap.h"

#include "tile/VexaReconstruction.h"

void IVexaTileComponent::SetOutput(IVexaImageData samples) {
    if (!outputImage) outputImage = MakeOwned<IVexaImageData>();
    FreeOutputBuffer();
    *outputImage = std::move(samples);
}

void IVexaTileComponent::FreeOutputBuffer() {
    if (outputImage) outputImage->FreeImageBuffer();
}

IVexaImageData IVexaTileComponent::Reconstruct(const VexaTileCompTree& tree, int r, bool keepReconstruction,
                                               VexaT1Dec& decoder) {
    const IVexaImageData kept = std::move(lowResImage);
    // Only a strictly lower resolution helps: one kept at 2 serves as the start for 4, but a
    // repeated request for 2 decodes from the coefficients.
    const int start = kept.GetImageBuffer() && lowResolution < r ? lowResolution : kFromCoefficients;
    const VexaRect rect = tree.RectAt(r);
    IVexaImageData result = IVexaImageData::MakePlane(rect, tree.SampleType());
    result.VisitPlane([&]<class T>(Plane<T> plane) {
        if (IsEmpty(rect)) return;
        const Locked<T> known = start != kFromCoefficients ? Locked<T>(kept.GetImageBuffer()) : Locked<T>();
        VexaReconstruction<T>(tree, r, decoder, start, known.get()).samples.CopyTo(rect, plane);
    });
    if (keepReconstruction) {
        // A copy is kept, because `result` itself goes to the caller.
        lowResImage = result.CopyCorner(rect);
        lowResolution = r;
    }
    return result;
}

VexaBlockPool& IVexaTileComponent::GetBlockPool(const VexaTileCompTree& tree) {
    // The pool's slot map is sized by this first tree, so later trees must have the same
    // code-blocks.
    if (!blockPool) blockPool = MakeOwned<VexaBlockPool>(tree);
    return *blockPool;
}
