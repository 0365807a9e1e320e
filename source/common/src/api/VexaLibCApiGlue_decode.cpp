// The exports of vexa/Decode.h.

#include "api/VexaLibCApiGlue.h"

// The braces fill four slots in order: the stream's base, the base of a temporary stream, the
// table with 64-bit counts and the older 32-bit table. The slot of the table that the host did not
// give stays NULL. The image serves to record a failure and may be NULL; since a failure also
// answers false, a host that must tell it from a plain "no" has to pass an image and look at its
// error.
bool VexaImageFileIsVexaEx(IVexaImage* image, void* base, VexaStreamProcsEx* procs) {
    return Guarded(image, false, [&] { return IVexaImage::FileIsVexa({base, nullptr, procs, nullptr}); });
}

bool VexaImageFileIsVexa(IVexaImage* image, void* base, VexaStreamProcs* procs) {
    return Guarded(image, false, [&] { return IVexaImage::FileIsVexa({base, nullptr, nullptr, procs}); });
}

// The NULL test has to come before Status, which accepts a NULL image and would run the operation,
// and that dereferences it. The client callbacks are accepted but not used.
int32_t VexaImageInitDecoderEx(IVexaImage* image, void* base, VexaStreamProcsEx* procs, VexaDecOpt* options,
                               VexaClientProcs*) {
    if (!image) return kVexaNullImage;
    return Status(image, [&] { image->InitDecoder({base, nullptr, procs, nullptr}, options); });
}

int32_t VexaImageInitDecoder(IVexaImage* image, void* base, VexaStreamProcs* procs, VexaDecOpt* options,
                             VexaClientProcs*) {
    if (!image) return kVexaNullImage;
    return Status(image, [&] { image->InitDecoder({base, nullptr, nullptr, procs}, options); });
}

// The range test is needed beside the remainder: -90 and 360 both divide by 90 but are refused, as
// is 45 by the remainder, which leaves 0, 90, 180 and 270. A refused angle is reported by the
// result alone; the image keeps its old orientation and its stored error.
int32_t VexaImageSetOrientationForDecode(IVexaImage* image, int32_t degrees) {
    if (degrees < 0 || degrees > 270 || degrees % 90 != 0) return kVexaBadArgument;
    image->decodeSettings.orientation = degrees;
    return kVexaOk;
}

int32_t VexaImageGetOrientationForDecode(IVexaImage* image) {
    return image->decodeSettings.orientation;
}

// Passing NULL for the output object is the one difference from the interleaved call below.
int32_t VexaImageDecodeTilePlanar(IVexaImage* image, uint32_t tile, uint32_t r, uint32_t bitDepth, uint32_t maxValue,
                                  uint32_t minValue) {
    return Status(image, [&] { image->Decoder().DecodeTile(tile, {r, bitDepth, maxValue, minValue}, nullptr); });
}

int32_t VexaImageDecodeTileInterleaved(IVexaImage* image, uint32_t tile, uint32_t r, uint32_t bitDepth,
                                       uint32_t maxValue, uint32_t minValue, IVexaImageData* out) {
    return Status(image, [&] { image->Decoder().DecodeTile(tile, {r, bitDepth, maxValue, minValue}, out); });
}

// The 64-bit argument is ignored, so this does the same as VexaImageDecodeTileInterleaved.
int32_t VexaImageDecodeTileInterleavedIncremental(IVexaImage* image, uint32_t tile, uint32_t r, uint32_t bitDepth,
                                                  uint32_t maxValue, uint32_t minValue, uint64_t, IVexaImageData* out) {
    return Status(image, [&] { image->Decoder().DecodeTile(tile, {r, bitDepth, maxValue, minValue}, out); });
}

// Here the bit depth comes before the tile, the reverse of the decode calls above. Both are
// uint32_t, so the compiler accepts swapped arguments without a word.
int32_t VexaImageGetInterleavedColorData(IVexaImage* image, uint32_t bitDepth, uint32_t tile, IVexaImageData* out) {
    return Status(image, [&] { image->Decoder().GetInterleavedColorData(bitDepth, tile, out); });
}

int32_t VexaImageDecodeImageWithoutSeeking(IVexaImage* image, uint32_t bitDepth, uint32_t maxValue, uint32_t minValue) {
    return Status(image, [&] { image->Decoder().DecodeImageWithoutSeeking(bitDepth, maxValue, minValue); });
}

void VexaImageIncrementalDecodingIsRequired(IVexaImage* image) {
    image->decodeSettings.incremental = true;
}

bool VexaImageIncrementalDecodingIsEnabled(IVexaImage* image) {
    return image->decodeSettings.incremental;
}

// A failure gives a size of 0 by 0 and leaves its reason in the image.
VexaSize VexaImageEstimateSizeofRegionToDecode(IVexaImage* image, uint32_t r, uint64_t budget, VexaPoint corner0,
                                               VexaPoint corner1) {
    return Guarded(image, VexaSize{0, 0},
                   [&] { return image->Decoder().EstimateSizeofRegionToDecode(r, budget, corner0, corner1); });
}

int32_t VexaImageDecodeImageRegion(IVexaImage* image, uint32_t r, uint32_t bitDepth, uint32_t maxValue,
                                   uint32_t minValue, IVexaImageData* out, VexaRect* rect) {
    return Status(image, [&] { image->Decoder().DecodeImageRegion({r, bitDepth, maxValue, minValue}, out, rect); });
}

// False means either that decoding is not complete or that the question itself failed; the error
// stored in the image tells the two apart.
bool VexaImageCompletedDecoding(IVexaImage* image) {
    return Guarded(image, false, [&] { return image->Decoder().CompletedDecoding(); });
}

// There is no result to return, so the status is dropped and a failure shows in the image's stored
// error alone.
void VexaImageSkipDecodingOfAlphaChannels(IVexaImage* image) {
    Status(image, [&] { image->Decoder().SkipDecodingOfAlphaChannels(); });
}
