#pragma once

#include "VexaEntropyCoder.h"
#include "geometry/VexaGeometry.h"
#include "tile/VexaBlockPool.h"
#include "vexa/Options.h"

/// One component of one tile: what outlasts a single call, in either role.
class IVexaTileComponent {
public:
    VexaRect Rect() const { return RectOf(*tileGeometry); }
    VexaEncOpt* GetEncOpt() const { return useImageOptions ? imageEncOpt : encOpt; }

    /// Makes `samples` the output image. The object stays the same, as the host may hold a pointer to it.
    void SetOutput(IVexaImageData samples);
    void FreeOutputBuffer();
    bool HasOutput() const { return outputImage && outputImage->GetImageBuffer(); }

    /// Decodes the code-blocks and undoes the wavelet, up to resolution `r`. It starts from the reconstruction that an
    /// earlier call kept, if that is of a lower resolution.
    IVexaImageData Reconstruct(const VexaTileCompTree& tree, int r, bool keepReconstruction, VexaT1Dec& decoder);
    VexaBlockPool& GetBlockPool(const VexaTileCompTree& tree);

    Owned<VexaTileGeometry> tileGeometry;
    Owned<IVexaImageData> outputImage;
    Owned<IVexaImageData> progData;
    VexaEncOpt* imageEncOpt = nullptr;
    VexaEncOpt* encOpt = nullptr;
    VexaDecOpt* decOpt = nullptr;
    bool useImageOptions = true;
    bool isAlpha = false;
    bool dataReady = false;
    bool dataValid = false;

    VexaCodingParams* codingParams = nullptr;  // The main header's, which a tile's own header may override.
    Owned<VexaBlockPool> blockPool;
    bool skipDecoding = false;

    Owned<VexaEncContext> encContext;

private:
    IVexaImageData lowResImage;
    int lowResolution = 0;
};
