#pragma once

#include "tile/VexaTileCompTree.h"
#include "transform/VexaInverseWavelet.h"

/// The samples of a tile-component at one resolution, row by row. A row of code-blocks is decoded when the wavelet
/// first needs it, so no band is ever held whole.
template <class T>
class VexaReconstruction final : VexaBandRows<T> {
public:
    /// Resolution `r` is not empty. `known` is resolution `start`, if there is one.
    VexaReconstruction(const VexaTileCompTree& tree, int r, VexaT1Dec& decoder, int start = kFromCoefficients,
                       const T* known = nullptr)
        : samples(*this, tree.RectAt(r), r, tree.Steps(), start),
          tree(tree),
          decoder(decoder),
          strips(NumBands(r)),
          known(known),
          knownWidth(known ? Width(tree.RectAt(start)) : 0) {}

    VexaSynthesis<T> samples;

private:
    /// The row of code-blocks that a band has reached.
    struct Strip {
        OwnedArray<T> coefficients;
        int32_t nextBlockRow = 0;
        int32_t nextRow = 0, numRows = 0;
    };

    const T* NextRow(int band) override {
        if (band == 0 && known) return std::exchange(known, known + knownWidth);
        Strip& strip = strips[band];
        if (strip.nextRow == strip.numRows) DecodeStrip(band, strip);
        return strip.coefficients.data() + ptrdiff_t{strip.nextRow++} * Width(tree.subbands[band].blockGrid.rect);
    }

    void DecodeStrip(int band, Strip& strip) {
        const VexaSubband& subband = tree.subbands[band];
        const VexaBlockGrid& grid = subband.blockGrid;
        if (strip.coefficients.empty()) {
            strip.coefficients = OwnedArray<T>(
                CheckedProduct(Width(grid.rect), std::min(1 << grid.yExp, Height(grid.rect))), kUninitialised);
        }
        const VexaBandCoding coding = tree.CodingOf(band);
        const int32_t row = strip.nextBlockRow++;
        for (int32_t column = 0; column < subband.numBlocksX; ++column) {
            const VexaRect cell = grid.GetCell(column, row);
            const Plane<T> place{strip.coefficients.data() + (cell.x0 - grid.rect.x0), Width(grid.rect)};
            decoder.DecodeCodeBlock(tree.codeBlocks[subband.IndexOf(column, row)], coding, cell, place);
        }
        strip.nextRow = 0;
        strip.numRows = Height(grid.GetCell(0, row));
    }

    const VexaTileCompTree& tree;
    VexaT1Dec& decoder;
    OwnedArray<Strip> strips;
    const T* known;
    ptrdiff_t knownWidth;
};
