#include "tile/VexaImageMap.h"

#include "transform/VexaWavelet.h"

namespace {

template <class T>
void DecodeBand(const VexaTileCompTree& tree, int band, VexaT1Dec& decoder, Plane<T> plane) {
    const VexaSubband& subband = tree.subbands[band];
    const VexaBandCoding coding = tree.CodingOf(band);
    const VexaBandDesc place = GetBandDesc(tree.RectAt(tree.NumLevels()), tree.NumLevels(), band);
    ForEachPoint(subband.blockGrid.Cells(), [&](int32_t column, int32_t row) {
        const VexaRect cell = subband.blockGrid.GetCell(column, row);
        decoder.DecodeCodeBlock(tree.codeBlocks[subband.IndexOf(column, row)], coding, cell, place.In(plane, cell));
    });
}

}  // namespace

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
    const int start = kept.GetImageBuffer() && lowResolution < r ? lowResolution : kFromCoefficients;
    const VexaRect rect = tree.RectAt(r);
    IVexaImageData result = IVexaImageData::MakePlane(rect, tree.SampleType());
    result.VisitPlane([&]<class T>(Plane<T> plane) {
        if (start != kFromCoefficients) {
            const VexaRect known = tree.RectAt(start);
            CopyRectOverlap<T>(known, {Locked<T>(kept.GetImageBuffer()).get(), Width(known)}, known, plane);
        }
        for (int b = FirstBandOf(start + 1); b < NumBands(r); ++b) DecodeBand(tree, b, decoder, plane);
        InvDWT(plane, rect, r, tree.Steps(), start);
    });
    if (keepReconstruction) {
        lowResImage = result.CopyCorner(rect);
        lowResolution = r;
    }
    return result;
}

VexaBlockPool& IVexaTileComponent::GetBlockPool(const VexaTileCompTree& tree) {
    if (!blockPool) blockPool = MakeOwned<VexaBlockPool>(tree);
    return *blockPool;
}
