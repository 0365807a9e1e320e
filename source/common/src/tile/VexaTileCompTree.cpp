/*
 * Lays out one component of a tile as grids of precincts and code-blocks, and hands out the
 * records that hang on them. Build must come first: it takes the arrays from the tile's allocator
 * and numbers the code-blocks across all bands. GetPrecinct then fills in precincts on demand, and
 * CodingOf works out from the tree's parameters how the blocks of one band are coded.
 */
#include "tile/VexaTileCompTree.h"

#include "geometry/VexaGeometry.h"

VexaTileCompTree VexaTileCompTree::Build(const VexaTileGeometry& geometry, const VexaCodingParams& params,
                                         VexaBlkAllocator& allocator) {
    const VexaCodingStyle& style = *params.codingStyle;
    const int levels = style.numLevels;
    VexaTileCompTree tree{&params,
                          static_cast<int32_t>(geometry.depth),
                          static_cast<int32_t>(geometry.XRsiz),
                          static_cast<int32_t>(geometry.YRsiz),
                          allocator.NewArray<VexaResolution>(levels + 1),
                          allocator.NewArray<VexaSubband>(NumBands(levels)),
                          {}};

    for (int r = 0; r <= levels; ++r) {
        // T.800 Table A.21: only the lowest resolution may have precincts of one sample.
        Require(r == 0 || (style.PPx[r] > 0 && style.PPy[r] > 0), kVexaBadArgument);
        VexaResolution& resolution = tree.resolutions[r];
        resolution.precinctGrid = {MapRectToLowerRes(RectOf(geometry), levels - r), style.PPx[r], style.PPy[r]};
        const VexaRect cells = resolution.precinctGrid.Cells();
        resolution.numPrecinctsX = Width(cells);
        resolution.numPrecincts = static_cast<int32_t>(Area(cells));
    }

    // A running total, so that each band starts where the one before it ended: if the first band
    // has 6 blocks, the second gets firstCodeBlock 6. VexaSubband::IndexOf depends on this order.
    size_t numCodeBlocks = 0;
    for (int b = 0; b < NumBands(levels); ++b) {
        const VexaBlockGrid grid = style.BlockGridOf(GetBandDesc(RectOf(geometry), levels, b).rect, b);
        tree.subbands[b] = {grid, Width(grid.Cells()), static_cast<int32_t>(numCodeBlocks)};
        numCodeBlocks += Area(grid.Cells());
    }
    tree.codeBlocks = allocator.NewArray<VexaCodeBlock>(numCodeBlocks);
    return tree;
}

std::span<VexaPrecinctBand> VexaTileCompTree::GetPrecinct(int r, int32_t index, VexaBlkAllocator& allocator) const {
    VexaResolution& resolution = resolutions[r];
    const size_t numBands = r == 0 ? 1 : 3;
    // The table is made on first use. Its entries are tested below before any has been set, so
    // NewArray has to deliver them null.
    if (!resolution.precincts)
        resolution.precincts = allocator.NewArray<VexaPrecinctBand*>(resolution.numPrecincts).data();
    if (resolution.precincts[index]) return {resolution.precincts[index], numBands};

    // Precincts are numbered in raster order: with 4 to a row, index 6 is column 2 of row 1.
    const VexaRect cell =
        resolution.precinctGrid.GetCell(index % resolution.numPrecinctsX, index / resolution.numPrecinctsX);
    const std::span<VexaPrecinctBand> bands = allocator.NewArray<VexaPrecinctBand>(numBands);
    for (int b = FirstBandOf(r); VexaPrecinctBand & band : bands) {
        band.blocks = subbands[b].blockGrid.GetCellRangeOfRect(r == 0 ? cell : BandRectOf(cell, OrientationOf(b)));
        // A precinct may have no blocks in a band. Its tag trees are then left without Init, so
        // test `blocks` before using them.
        if (!IsEmpty(band.blocks)) {
            band.inclusionTree.Init(Width(band.blocks), Height(band.blocks), allocator);
            band.zeroPlanesTree.Init(Width(band.blocks), Height(band.blocks), allocator);
        }
        ++b;
    }
    resolution.precincts[index] = bands.data();
    return bands;
}

VexaBandCoding VexaTileCompTree::CodingOf(int band) const {
    VexaBandCoding coding{params->codingStyle->blockStyle, OrientationOf(band), std::nullopt};
    const int shift = params->roiShift;
    if (shift == 0) return coding;

    const int bandPlanes = params->quantStyle->GetBandBitPlanes(band);
    const int mostPlanes = params->quantStyle->GetMaxBitPlanes(NumLevels());
    const auto power = [](int exponent) { return std::ldexp(1.0, exponent); };
    // With 16 planes at most and a shift of 15, the three values are 2^(bandPlanes - 1), 2^-15 and
    // 2. In the other branch, a shift of 12 gives 4096, 1/4096 and 1.
    if (shift < mostPlanes && shift + mostPlanes == 31) {
        // Our encoder used to clamp the shift to 31 planes, and to scale the background down by what was missing.
        coding.region = {power(shift - mostPlanes + bandPlanes), power(-shift), power(mostPlanes - shift)};
    } else {
        coding.region = {power(shift), power(-shift), 1};  // T.800 H.1.
    }
    return coding;
}
