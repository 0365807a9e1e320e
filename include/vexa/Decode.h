// Decoding a JP2 or JPX file or a bare code stream:
//
//     VexaDecOptCreate, VexaDecOptInitToDefaults, VexaImageCreate, VexaImageInitDecoderEx,
//     any number of decode calls, VexaImageDestroy, VexaDecOptDestroy.
//
// The decode calls share these arguments:
//   - r, the resolution: from 0 to VexaImageGetMaxRes, which is the full size.
//   - bitDepth, from 1 to 32, and the range minValue to maxValue to which each component's own range is scaled; what
//     the depth cannot hold is clamped. For the samples as they were coded, pass the component's depth, 2^depth - 1 and
//     0. Unrotated output has two exceptions. 8-bit components at 8 bits ignore the range. Shallower components at 16
//     bits get no more than their own maximum and are then left-aligned (12 bits give 0 to 65,520), unless minValue is
//     above that maximum.
// Subsampled components are enlarged to the size of the tile, each sample where T.800 B.2 puts it on the grid (sample k
// at k x XRsiz, at a lower resolution on the grid reduced as well); pixels between two samples of the tile are
// interpolated, and those before its first sample or beyond its last take the nearest. A stream that is cut short
// after its main header decodes as far as it goes, with status 0. A tile without any data has the middle of the range
// at 8 and 16 bits, and zeros at other depths. Read in order, a tile-part ends where its Psot leads if an SOT or EOC
// stands there, as when the stream is sought, also where a damaged header has led its packets past that point; but on
// a stream that cannot seek, more than 200 KB past it gives kVexaBadArgument. Sample layouts: see ImageData.h.
// Failures: see Image.h.
#pragma once

#include "vexa/Image.h"

extern "C" {

/// Whether the stream begins with a JPEG 2000 signature. It is opened and closed again. `image` takes the error
/// details; it need not be initialised, and may be NULL.
VEXA_API bool VexaImageFileIsVexaEx(IVexaImage* image, void* base, VexaStreamProcsEx* procs);
VEXA_API bool VexaImageFileIsVexa(IVexaImage* image, void* base, VexaStreamProcs* procs);

/// Opens the stream and reads the boxes and the main header. The stream, its table and the options are borrowed until
/// the image is destroyed; `clientProcs` may be NULL. Returns a status (kVexaNullImage for a NULL image); after a
/// failure the image can only be destroyed.
VEXA_API int32_t VexaImageInitDecoderEx(IVexaImage* image, void* base, VexaStreamProcsEx* procs, VexaDecOpt* options,
                                        VexaClientProcs* clientProcs);
VEXA_API int32_t VexaImageInitDecoder(IVexaImage* image, void* base, VexaStreamProcs* procs, VexaDecOpt* options,
                                      VexaClientProcs* clientProcs);

/// Turns the output of every later call clockwise by 0, 90, 180 or 270 degrees; kVexaBadArgument, without error
/// details, for any other angle. Its samples are exactly those of unrotated output, turned, but for the two exceptions
/// above.
VEXA_API int32_t VexaImageSetOrientationForDecode(IVexaImage* image, int32_t degrees);
/// The angle, which initialising the image sets to 0.
VEXA_API int32_t VexaImageGetOrientationForDecode(IVexaImage* image);

/// Decodes a tile into the output image of each of its tile-components (VexaImageGetTileComponent,
/// VexaTileComponentGetOutputImage). The samples stay there until the tile is decoded again or the host frees them with
/// VexaImageDataFreeImageBuffer.
///
/// On a stream that cannot seek, the tile-parts that resolution r needs must come next and together, else the status is
/// kVexaBadArgument; the tile then keeps what it has read for a later call. A tile whose data end early while its TNsot
/// is 0 is refused in the same way, as it cannot be told from one whose tile-parts are interleaved with others.
VEXA_API int32_t VexaImageDecodeTilePlanar(IVexaImage* image, uint32_t tile, uint32_t r, uint32_t bitDepth,
                                           uint32_t maxValue, uint32_t minValue);
/// The same, and then VexaImageGetInterleavedColorData unless `out` is NULL.
VEXA_API int32_t VexaImageDecodeTileInterleaved(IVexaImage* image, uint32_t tile, uint32_t r, uint32_t bitDepth,
                                                uint32_t maxValue, uint32_t minValue, IVexaImageData* out);
VEXA_API int32_t VexaImageDecodeTileInterleavedIncremental(IVexaImage* image, uint32_t tile, uint32_t r,
                                                           uint32_t bitDepth, uint32_t maxValue, uint32_t minValue,
                                                           uint64_t unused, IVexaImageData* out);
/// Moves the colour channels that a decode at `bitDepth` left in the tile into one interleaved buffer, which `out` then
/// owns; other components stay where they are. There are VexaImageGetNumColorChannels of them, but no more than there
/// are components: where a palette makes more, the components come in their own order. A handle that `out` held is NOT
/// freed: call VexaImageDataFreeImageBuffer before using the object again. `out` is untouched if the tile holds no
/// samples.
VEXA_API int32_t VexaImageGetInterleavedColorData(IVexaImage* image, uint32_t bitDepth, uint32_t tile,
                                                  IVexaImageData* out);

/// Reads the stream once, whatever the order of its tile-parts, and decodes every tile at full size as
/// VexaImageDecodeTilePlanar does. On a stream that cannot seek it must be the first decode call.
VEXA_API int32_t VexaImageDecodeImageWithoutSeeking(IVexaImage* image, uint32_t bitDepth, uint32_t maxValue,
                                                    uint32_t minValue);

/// From now on a tile decoded below its full size keeps its data and, above resolution 0, its reconstruction, and a
/// call for a higher resolution reads only what is new and builds on that. Call it after the initialisation, which
/// clears it.
VEXA_API void VexaImageIncrementalDecodingIsRequired(IVexaImage* image);
VEXA_API bool VexaImageIncrementalDecodingIsEnabled(IVexaImage* image);

/// Plans the decoding of a region in steps of about `budget` bytes, and replaces any earlier plan. The corners are in
/// full-size, unrotated samples from the image's corner; `corner1` is exclusive. Set the orientation first. Returns the
/// size of the largest step at resolution r; {0, 0} if none fits, if the region is empty, or after a failure.
///
/// The least budget depends on the file and on r, but not on the region or the orientation. Each component takes
/// 0.4 MiB, some hundred bytes for each code-block of the largest tile (more with many layers), and 12 bytes for each
/// sample of one to four code-blocks in each of the 3r + 1 subbands. A small RGB image with five levels and blocks of
/// 64 x 64 needs 3.5 MiB at full size and 1.4 MiB at resolution 0; a lossless photograph of 2268 x 1512 pixels in one
/// tile, 7 MiB in one layer of such blocks, and 8.7 MiB in the six layers of 32 x 32 blocks that this encoder makes.
/// Planning reads nothing, so try a larger budget until one fits. On a stream that cannot seek, the coded data of one
/// row of tiles come on top.
VEXA_API VexaSize VexaImageEstimateSizeofRegionToDecode(IVexaImage* image, uint32_t r, uint64_t budget,
                                                        VexaPoint corner0, VexaPoint corner1);
/// Decodes the next step, which lies within one tile. Call it until VexaImageCompletedDecoding, OR UNTIL IT FAILS:
/// after an estimate of {0, 0} there is no plan, every call gives kVexaBadArgument, and decoding is never completed. A
/// step that has failed is the next one again; but on a stream that cannot seek, once a failure has cut the reading of
/// a tile short, every later call gives kVexaBadArgument.
///
/// `out` receives the interleaved colour channels, and a handle that it held is NOT freed; with NULL, the samples stay
/// in the tile-components of the step's tile.
///
/// On a stream that cannot seek, a step reads on from where the stream stands, and only the tile-parts of its own tile.
/// The region must start in the tile whose tile-part comes next, or in the tile in which the last region ended; every
/// other tile that its steps enter must be the one whose tile-part comes next when they first do; and in each tile, the
/// tile-parts that resolution r needs must come together, before any of another tile, as VexaImageDecodeTilePlanar
/// requires. Otherwise the step gives kVexaBadArgument. So where the tile-parts of different tiles alternate, as they
/// do in a whole image of several tiles that this library writes with more than one layer (LRCP), resolution (RLCP) or
/// component (CPRL), a region can be read in this way only where the first tile-part of each tile suffices: in RLCP,
/// at resolution 0. VexaImageDecodeImageWithoutSeeking reads them all.
///
/// `rect` receives the step on the reference grid at resolution r (it may be empty at a low one), turned by the
/// orientation WITH THE FULL-SIZE GRID: at a reduced resolution a turned step lies far from the origin. To place it,
/// turn the image's rectangle at r (VexaImageGeometryGetImageResolutionBoundingBox) with
/// VexaImageGeometryTransformRect, and subtract that rectangle's corner.
VEXA_API int32_t VexaImageDecodeImageRegion(IVexaImage* image, uint32_t r, uint32_t bitDepth, uint32_t maxValue,
                                            uint32_t minValue, IVexaImageData* out, VexaRect* rect);
VEXA_API bool VexaImageCompletedDecoding(IVexaImage* image);
/// From now on region steps give no samples for components of a type above kVexaPremultipliedChannel:
/// kVexaUnspecifiedChannel, and the types that T.800 reserves.
VEXA_API void VexaImageSkipDecodingOfAlphaChannels(IVexaImage* image);
}
