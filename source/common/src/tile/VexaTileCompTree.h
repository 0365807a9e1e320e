// The partition of a tile-component into resolutions, subbands, precincts and code-blocks (T.800 B.5 to B.7). Its
// records live in the arena of the tile being read.
#pragma once

#include "VexaT1Dec.h"
#include "syntax/VexaHeaders.h"
#include "tile/VexaTagTree.h"
#include "vexa/ImageData.h"

struct VexaSubband {
    VexaBlockGrid blockGrid;
    int32_t numBlocksX;
    int32_t firstCodeBlock;

    size_t IndexOf(int32_t column, int32_t row) const {
        return firstCodeBlock + static_cast<size_t>(row) * numBlocksX + column;
    }
};

/// The part of a precinct in one subband.
struct VexaPrecinctBand {
    VexaRect blocks;  // Columns and rows of the subband's block grid.
    VexaTagTree inclusionTree, zeroPlanesTree;
};

struct VexaResolution {
    VexaBlockGrid precinctGrid;
    int32_t numPrecinctsX, numPrecincts;
    VexaPrecinctBand** precincts;  // Each is made by its first packet that is not empty.
    int32_t layersScheduled;       // By the progressions begun so far.
};

struct VexaTileCompTree {
    static VexaTileCompTree Build(const VexaTileGeometry& geometry, const VexaCodingParams& params,
                                  VexaBlkAllocator& allocator);

    /// The bands of a precinct: LL alone, or HL, LH and HH.
    std::span<VexaPrecinctBand> GetPrecinct(int resolution, int32_t index, VexaBlkAllocator& allocator) const;

    int NumLevels() const { return params->codingStyle->numLevels; }
    VexaRect RectAt(int resolution) const { return resolutions[resolution].precinctGrid.rect; }
    /// T.800 E-2, H-1.
    int BitPlanesOf(int band) const { return params->quantStyle->GetBandBitPlanes(band) + params->roiShift; }
    VexaBandCoding CodingOf(int band) const;
    VexaBandValues Steps() const { return ComputeStepsFromExpMant(*params->quantStyle, depth, NumLevels()); }
    VexaBufferType SampleType() const {
        return params->codingStyle->isIrreversible ? kVexaFloatSamples : kVexaIntegerSamples;
    }

    const VexaCodingParams* params;
    int32_t depth;
    int32_t XRsiz, YRsiz;
    std::span<VexaResolution> resolutions;
    std::span<VexaSubband> subbands;
    std::span<VexaCodeBlock> codeBlocks;  // Band after band, each in raster order.
};
