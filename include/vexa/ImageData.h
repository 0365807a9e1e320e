// Sample buffers, as the decoder delivers them and as the encoder asks for them.
//
// Samples are unsigned and stored row after row:
//   - 8 bits: a byte each;
//   - 16 bits: a 16-bit word each, in the machine's byte order;
//   - any other depth: packed, most significant bit first, each row padded with zeros to a whole byte.
// An interleaved buffer holds the channels of a pixel one after another, under the same rules.
#pragma once

#include "vexa/Library.h"

/// A width, a height and a handle of samples, which the object owns.
class IVexaImageData;

enum VexaBufferType : uint32_t { kVexaIntegerSamples = 0, kVexaFloatSamples = 1 };

/// How the encoder gets the samples of a tile. A callback returns a new handle of the memory table that holds the
/// tile's rectangle within the image (VexaImageGeometryGetTileBoundingBox), so a tile at the right or bottom edge, or
/// after an offset, is smaller than the tile size. Its rows follow one another in the layouts above, at the
/// component's depth, with no padding but that of a packed row. The library writes its tag into the handle, locks and
/// unlocks it as it reads, and frees it: the host hands it over unlocked and does not use it again. To fail the call
/// the callback sets `*error`, which becomes the status; NULL without an error gives kVexaBadArgument. Compressing a
/// tile asks once for its interleaved colours and once for each component that `getComponent` gives; previews and
/// zooms ask again, and some of them report any error as kVexaOutOfMemory.
struct VEXA_API VexaImageDataProcs {
    void* client;
    /// The colour channels, interleaved; they must be of one depth. One call serves all of them. May be NULL.
    VexaHandle (*getInterleavedTile)(void* client, int32_t tile, int32_t* error);
    /// One component: every component without `getInterleavedTile`, else the extra channels, the alpha component
    /// among them. May be NULL if `getInterleavedTile` is given and every component is a colour channel.
    VexaHandle (*getComponent)(void* client, int32_t component, int32_t tile, int32_t* error);
};

/// A record for the host's own use; the library never reads one.
struct VEXA_API VexaImageDataParms {
    int32_t values[4];
    void* data;
};

extern "C" {

/// A new, empty object that the host destroys; NULL when out of memory.
VEXA_API IVexaImageData* VexaImageDataCreate();
/// Frees the object and its handle. Returns 0, also for NULL.
VEXA_API int32_t VexaImageDataDestroy(IVexaImageData* data);

/// Takes over `buffer`, or allocates a zeroed one if that is NULL. A handle that the object held is not freed.
/// 0, kVexaBadArgument for a NULL object, or kVexaOutOfMemory.
VEXA_API int32_t VexaImageDataInit(IVexaImageData* data, uint32_t width, uint32_t height, uint32_t bytesPerSample,
                                   uint32_t bufferType, VexaHandle buffer);

/// The handle, which stays the object's; the host locks it with its own callback. NULL if there is none.
VEXA_API VexaHandle VexaImageDataGetImageBuffer(IVexaImageData* data);
/// Takes over `buffer` without freeing the handle that the object held: passing NULL hands that one to the host.
VEXA_API void VexaImageDataSetImageBuffer(IVexaImageData* data, VexaHandle buffer);
/// Unlocks and frees the handle.
VEXA_API void VexaImageDataFreeImageBuffer(IVexaImageData* data);

/// 0 for NULL. The bytes per sample are rounded up for a packed depth.
VEXA_API uint32_t VexaImageDataGetWidth(IVexaImageData* data);
VEXA_API uint32_t VexaImageDataGetHeight(IVexaImageData* data);
VEXA_API uint32_t VexaImageDataGetSizeofImageDataType(IVexaImageData* data);

/// Change the description, not the samples. For NULL the first two return kVexaBadArgument and the others do nothing.
VEXA_API int32_t VexaImageDataSetWidth(IVexaImageData* data, uint32_t width);
VEXA_API int32_t VexaImageDataSetHeight(IVexaImageData* data, uint32_t height);
VEXA_API void VexaImageDataSetSizeOfImageDataType(IVexaImageData* data, uint32_t bytesPerSample);
VEXA_API void VexaImageDataSetImageBufferType(IVexaImageData* data, uint32_t bufferType);
}
