// Encoding a JP2 file. After VexaEncOptCreate, VexaEncOptInitToDefaults, VexaImageCreate and VexaImageInitEncoderEx:
//
//   - whole: VexaImageCompressImage (or VexaImageCompressTile for every tile), any queries and previews, then
//     VexaImageEncodeImage;
//   - streamed: VexaImageWriteJPXHeaders, then VexaImageCompressAndWriteTile for every tile. Only one tile is in memory
//     and nothing is cut from it, so the one rate control is the `quality` of kVexaRateNoAllocation.
//
// Then VexaImageDestroy and VexaEncOptDestroy. Options that cannot be honoured give kVexaBadArgument before anything is
// written: among them subsampled components, depths above 26 bits, RPCL and PCRL, more than 255 tile-parts in a tile,
// more than 65,535 tiles, a tile that crosses a multiple of 32,768, and a tile size of 0. (A reference grid of 32,767
// or more either way, offset included, is written, but this library's decoder refuses it with kVexaOutOfRange.)
// Failures: see Image.h.
//
// From 8 bits on, and outside kVexaRateNoAllocation, the 9/7 wavelet quantises with a step of 1 at the finest. At 8
// bits that caps the quality near 50 dB for grey and 47 dB for RGB, as this library decodes the file. A decoder that
// reconstructs at the middle of the step shows about 43 dB for RGB. What else such a decoder sees otherwise is told at
// VexaEncOpt::isIrreversible, kVexaRateNoAllocation and the code-block styles.
//
// For RGBA, initialise the options for four components and then set:
//
//     numColorChannels = 3, useMCT = 1, hasTransparency = 1, transparencyComponent = 3
//
// and give `getComponent`. The transparency is an extra channel, so with the default `numColorChannels`, which is all
// of them, the encoder refuses it. `hasAlpha` is something else: see VexaEncOpt.
#pragma once

#include "vexa/Image.h"

extern "C" {

/// Opens the output stream; nothing is written yet. All arguments but `clientProcs` itself are borrowed until the image
/// is destroyed. Returns a status; after a failure the image can only be destroyed.
///
/// `tempBase` is a seekable stream of the same table, opened once for writing and once for reading; what is written
/// through one handle must be readable through the other. It takes the pages of the rate-distortion hulls from which
/// the layers are formed: those of the colour channels' code-blocks, 6 bytes for each of up to 99 points, about 30 to
/// 40 bytes a block for a photograph and 90 for noise. One page of them is in memory, allocated whole with the first
/// block: 5 MiB with the stream, 10 MiB without. With the stream, the records of the code-blocks (12 bytes each) also
/// have pages, of 2 MiB. Nothing is written until a page is full; then the page goes to the stream, and forming the
/// layers reads the pages back at each step of its search (1.7 GB for 14 MB of hulls). In 32 x 32 blocks, an RGB image
/// writes to the stream from about 20 megapixels of noise or 45 of a photograph on. Without the stream (NULL),
/// compressing fails with kVexaOutOfMemory once the hulls pass 10 MiB, at twice those sizes; with it, once they pass
/// 256 pages.
/// Everything else stays in memory either way, the coded bytes above all: a lossless photograph of 2268 x 1512 takes
/// 48 MiB with the stream and 52 MiB without. kVexaRateNoAllocation and streamed output build no hulls, and the first
/// does not open the stream.
VEXA_API int32_t VexaImageInitEncoderEx(IVexaImage* image, VexaEncOpt* options, void* base, void* tempBase,
                                        VexaStreamProcsEx* procs, VexaClientProcs* clientProcs);
VEXA_API int32_t VexaImageInitEncoder(IVexaImage* image, VexaEncOpt* options, void* base, void* tempBase,
                                      VexaStreamProcs* procs, VexaClientProcs* clientProcs);

/// Fetch the samples of every tile, or of one, and code them in memory. Refused once writing has begun.
VEXA_API int32_t VexaImageCompressImage(IVexaImage* image);
VEXA_API int32_t VexaImageCompressTile(IVexaImage* image, uint32_t tile);
/// Forms the quality layers and writes the file, once. `quality` is the percentage for the quality rate modes, where 0
/// counts as 1 and more than 100 as 100. For a number of code bytes or a bit rate it only spaces the layers, and the
/// other modes ignore it (see VexaRateMode). `*bytes` receives the length of the file PLUS 8, and `*psnr` -1; both may
/// be NULL. A failure may leave a partial file.
VEXA_API int32_t VexaImageEncodeImage(IVexaImage* image, uint32_t quality, uint32_t* bytes, float* psnr);

/// Writes the boxes and the main header; `*length` (may be NULL) receives their length.
VEXA_API int32_t VexaImageWriteJPXHeaders(IVexaImage* image, uint32_t* length);
/// Codes and writes a tile; `*bytes` (may be NULL) receives its length. Each tile is written once, and the tile with
/// the last index comes last, as it ends the file.
VEXA_API int32_t VexaImageCompressAndWriteTile(IVexaImage* image, uint32_t tile, uint32_t* bytes);

/// Two names for one call: after compressing, forms the layers as VexaImageEncodeImage would and writes nothing.
/// `*bytes` receives the length of the file that those layers make, and `*psnr` -1. `quality` counts only with
/// kVexaRateQuality and kVexaRateQualityAlt; other modes take that of the options as they were at the initialisation.
/// It may be repeated with another quality or target.
VEXA_API int32_t VexaImageOptimizeImage(IVexaImage* image, uint32_t quality, uint32_t* bytes, float* psnr);
VEXA_API int32_t VexaImageGetDecodedImage(IVexaImage* image, uint32_t quality, uint32_t* bytes, float* psnr);

/// The longest and the shortest file that the image can give. Once every tile is compressed, no file is longer than
/// the first. The second is an estimate: a low PSNR target can make a shorter one.
VEXA_API int32_t VexaImageGetMaxCodeStreamLength(IVexaImage* image);
VEXA_API int32_t VexaImageGetMinCodeStreamLength(IVexaImage* image);
/// About the bytes that all the extra channels, or the transparency, take if they are written with the layers last
/// formed; -1 until layers are formed.
VEXA_API int32_t VexaImageGetAlphaChannelCodeStreamSize(IVexaImage* image);
VEXA_API int32_t VexaImageGetTransparencyCodeStreamSize(IVexaImage* image);
/// A length of `bytes` in one progression order, restated for another; -1 for an order that is not written.
VEXA_API int32_t VexaImageUpdateCodestreamSize(IVexaImage* image, uint32_t oldOrder, uint32_t bytes, uint32_t newOrder);
/// After VexaImageOptimizeImage, `*count` percentages from 1 up to below the target, each of which adds more than 100
/// bytes to the one before. The image owns the array.
VEXA_API uint32_t* VexaImageFindQualityNumbersEmbedded(IVexaImage* image, uint32_t* count);
/// Always 0.
VEXA_API int32_t VexaImageGetNumQualitySteps(IVexaImage* image);
/// The steps of progress that compressing and encoding report, as the initialisation counts them for its one report
/// (without `progressPerStage`, and outside kVexaRateFileSize). The first also counts an alpha component, which is not
/// coded: that report has one step less for each tile.
VEXA_API int32_t VexaImageNumProgresionStepsInCompressImage(IVexaImage* image);
VEXA_API int32_t VexaImageNumProgressionStepsInEncodeImage(IVexaImage* image);

/// Leaves in the output images of a tile's colour components about what decoding the file will give. Layers must have
/// been formed, except with kVexaRateNoAllocation. Samples have the component's depth; their maximum is 255 at 8 bits,
/// but HALF THE RANGE at any other depth (32,768 at 16 bits).
VEXA_API int32_t VexaImageGetPreviewData(IVexaImage* image, uint32_t tile);
/// The same for a rectangle of the tile (on the reference grid, at full size), at resolution `levels`: the samples
/// that decoding the rectangle there gives. With `firstComponentOnly`, component 0 alone, as it is coded: the
/// luminance, with useMCT.
VEXA_API int32_t VexaImageGetPreviewDataOfRegion(IVexaImage* image, uint32_t tile, uint32_t x0, uint32_t x1,
                                                 uint32_t y0, uint32_t y1, uint32_t levels,
                                                 uint32_t firstComponentOnly);
/// Whether previews also cover the other extra channels, and the transparency. At full size these are the host's own
/// samples.
VEXA_API void VexaImageSetAlphaChannelsForPreview(IVexaImage* image, int32_t alpha, int32_t transparency);

/// A rectangle of the host's samples of one tile and component, reduced or enlarged by the first power of two that
/// reaches `scale`. The host destroys the result with VexaImageDataDestroy, before or after the image. 16-bit samples
/// are clamped to 32,768; depths other than 8 and 16 give zeros. NULL for a scale that is not positive and finite, a
/// result too large, or a rectangle outside the tile.
VEXA_API IVexaImageData* VexaImageZoom(IVexaImage* image, uint32_t tile, uint32_t component, uint32_t x0, uint32_t x1,
                                       uint32_t y0, uint32_t y1, uint32_t* outWidth, uint32_t* outHeight, float scale);
}
