// One component of one tile, from VexaImageGetTileComponent. It lives as long as its image. None of these functions
// fails, and the tile-component must not be NULL. Most hosts need VexaTileComponentGetOutputImage alone.
#pragma once

#include "vexa/Image.h"

/// The coding parameters of a decoder's tile-component.
struct VexaCodingParams;

extern "C" {

/// The samples of the last decode or preview, owned by the tile-component. If there are none, NULL or an object without
/// a buffer; NULL for NULL.
VEXA_API IVexaImageData* VexaTileComponentGetOutputImage(IVexaTileComponent* tileComponent);
/// A slot for the host's own samples.
VEXA_API IVexaImageData* VexaTileComponentGetProgData(IVexaTileComponent* tileComponent);
VEXA_API VexaTileGeometry* VexaTileComponentGetTileGeometryParams(IVexaTileComponent* tileComponent);

/// These three take over the new object and hand the old one to the host, which destroys it. A geometry must describe
/// the same tile-component.
VEXA_API void VexaTileComponentSetOutputImage(IVexaTileComponent* tileComponent, IVexaImageData* data);
VEXA_API void VexaTileComponentSetProgData(IVexaTileComponent* tileComponent, IVexaImageData* data);
VEXA_API void VexaTileComponentSetTileGeometryParams(IVexaTileComponent* tileComponent, VexaTileGeometry* geometry);

/// At full size, on the component's grid.
VEXA_API int32_t VexaTileComponentGetWidth(IVexaTileComponent* tileComponent);
VEXA_API int32_t VexaTileComponentGetHeight(IVexaTileComponent* tileComponent);

/// All of these are borrowed. With `useImageOptions`, VexaTileComponentGetEncOpt answers the image's options. Of
/// options of its own, a tile-component follows `quality` and `gainScale`; all else is one for the whole code stream.
VEXA_API VexaDecOpt* VexaTileComponentGetDecOpt(IVexaTileComponent* tileComponent);
VEXA_API VexaEncOpt* VexaTileComponentGetEncOpt(IVexaTileComponent* tileComponent);
VEXA_API VexaCodingParams* VexaTileComponentGetDecodeParams(IVexaTileComponent* tileComponent);
VEXA_API void VexaTileComponentSetDecodeOptions(IVexaTileComponent* tileComponent, VexaDecOpt* options,
                                                int32_t useImageOptions);
VEXA_API void VexaTileComponentSetEncodeOptions(IVexaTileComponent* tileComponent, VexaEncOpt* options,
                                                int32_t useImageOptions);
VEXA_API void VexaTileComponentSetDecodeParams(IVexaTileComponent* tileComponent, VexaCodingParams* params);
/// Set for an encoder's extra channels: the region of interest does not apply to them.
VEXA_API void VexaTileComponentSetIsAlphaChannel(IVexaTileComponent* tileComponent, int32_t isAlpha);

/// Two flags for the host. A preview of data coded with the 5/3 wavelet sets the first.
VEXA_API bool VexaTileComponentTileCompDataIsValid(IVexaTileComponent* tileComponent);
VEXA_API void VexaTileComponentSetTileCompDataIsValid(IVexaTileComponent* tileComponent);
VEXA_API void VexaTileComponentResetTileCompDataIsValid(IVexaTileComponent* tileComponent);
VEXA_API bool VexaTileComponentTileCompDataReady(IVexaTileComponent* tileComponent);
VEXA_API void VexaTileComponentSetTileCompDataReady(IVexaTileComponent* tileComponent);
VEXA_API void VexaTileComponentResetTileCompDataReady(IVexaTileComponent* tileComponent);

/// These do nothing; the first returns NULL and the last true.
VEXA_API void* VexaTileComponentGetWaveletData(IVexaTileComponent* tileComponent);
VEXA_API void VexaTileComponentSetWaveletData(IVexaTileComponent* tileComponent, void* data);
VEXA_API void VexaTileComponentReleaseWaveletData(IVexaTileComponent* tileComponent, void* data);
VEXA_API bool VexaTileComponentValidate(IVexaTileComponent* tileComponent);
}
