// The image object: one for each code stream, initialised once, as a decoder (Decode.h) or an encoder (Encode.h).
//
// No exception leaves an exported function. When one that takes an image fails, it keeps the reason for
// VexaImageGetErrorDetails and returns, unless it says otherwise:
//   - the VexaStatus, if it returns a status;
//   - -1 for a count, an index or a size;
//   - false or NULL.
// A function of the other role, or one called before a successful initialisation, fails with kVexaBadArgument. But the
// getters of this header (whose counts are then 0) and the settings for orientation, incremental decoding and previews
// work in any state, although the initialisation resets those settings. The image must not be NULL unless the function
// says so.
#pragma once

#include "vexa/Errors.h"
#include "vexa/ImageData.h"
#include "vexa/Options.h"
#include "vexa/Stream.h"

class IVexaImage;
class IVexaTileComponent;

/// Progress and cancellation while encoding. Any callback may be NULL. `report` identifies the image's report and is
/// not to be read.
struct VEXA_API VexaUserActions {
    bool (*cancel)(void* report);  ///< Any low byte but 0 ends the call with kVexaCancelled.
    void (*begin)(void* report, int32_t total);
    void (*end)();
    void (*progress)(int32_t current, int32_t total);
};

/// The two tables are borrowed until the image is destroyed.
struct VEXA_API VexaClientProcs {
    VexaUserActions* userActions;        ///< May be NULL.
    VexaImageDataProcs* imageDataProcs;  ///< Required for encoding.
};

extern "C" {

/// A new image that the host destroys; NULL when out of memory.
VEXA_API IVexaImage* VexaImageCreate();
/// Closes the image's streams and frees all that it owns, in any state. Returns 0, also for NULL; or kVexaUnexpected if
/// a `close` callback threw, and the image must then be destroyed again.
VEXA_API int32_t VexaImageDestroy(IVexaImage* image);
/// The last failure. No call that succeeds clears it, but the initialisation.
VEXA_API VexaException VexaImageGetErrorDetails(IVexaImage* image);

/// The number of decomposition levels, which is also the resolution of the full size.
VEXA_API int32_t VexaImageGetMaxRes(IVexaImage* image);
VEXA_API int32_t VexaImageGetNumComponents(IVexaImage* image);
VEXA_API int32_t VexaImageGetNumTiles(IVexaImage* image);
/// Components times tiles.
VEXA_API int32_t VexaImageGetNumTileComps(IVexaImage* image);
/// That of the options, or of VexaDecOpt::params. It lasts at least as long as the image.
VEXA_API IVexaImageGeometry* VexaImageGetGeometryParams(IVexaImage* image);
/// Owned by the image. NULL, with kVexaUnexpected as the error details, for an index out of range or an encoder's
/// alpha component.
VEXA_API IVexaTileComponent* VexaImageGetTileComponent(IVexaImage* image, int32_t tile, int32_t component);

/// What the initialisation was given; NULL for what it was not.
VEXA_API VexaDecOpt* VexaImageGetDecodeOptions(IVexaImage* image);
VEXA_API VexaEncOpt* VexaImageGetEncodeOptions(IVexaImage* image);
VEXA_API void* VexaImageGetCodeStream(IVexaImage* image);
VEXA_API void* VexaImageGetTempFileStream(IVexaImage* image);
VEXA_API VexaStreamProcs* VexaImageGetStreamProcs(IVexaImage* image);
/// The host's table, or the library's adapter over an older one.
VEXA_API VexaStreamProcsEx* VexaImageGetStreamProcsEx(IVexaImage* image);
/// As VexaGetMemObj and VexaGetMemObjEx.
VEXA_API VexaMemFuncs* VexaImageGetMemObj(IVexaImage* image);
VEXA_API VexaMemFuncsEx* VexaImageGetMemObjEx(IVexaImage* image);

// The rest do nothing.

/// Returns NULL.
VEXA_API VexaClientData* VexaImageGetClientData(IVexaImage* image);
/// Returns kVexaUnsupported.
VEXA_API int32_t VexaImagePlay(IVexaImage* image);
/// Returns -1.
VEXA_API int32_t VexaImageGetNumComponentsDoneInProgPlay(IVexaImage* image);
/// Return 0.
VEXA_API int32_t VexaImagePlayProgression(IVexaImage* image);
VEXA_API int32_t VexaImagePlayProgressionStart(IVexaImage* image);
VEXA_API int32_t VexaImagePlayProgressionStop(IVexaImage* image);
VEXA_API int32_t VexaImageReorderCodeStream(IVexaImage* image);
VEXA_API int32_t VexaImageRewind(IVexaImage* image);
VEXA_API int32_t VexaImageSetReplayOptions(IVexaImage* image);
VEXA_API int32_t VexaImageValidate(IVexaImage* image);
VEXA_API int32_t VexaImageEstimatePeakDecodeMemoryRequirement(IVexaImage* image);
}
