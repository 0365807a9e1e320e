// The exports of vexa/Encode.h.

#include "api/VexaLibCApiGlue.h"

namespace {

// Negative, so that a host can tell it from a measured figure.
constexpr float kNoPsnr = -1;

// The exports take both x values first, whereas VexaRect holds one corner and then the other: (10,
// 50, 20, 60) becomes the corners (10, 20) and (50, 60). The casts keep the bits, so 4294967295
// turns into -1.
VexaRect RectFrom(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
    return {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1), static_cast<int32_t>(y1)};
}

}  // namespace

// Unlike the decoder's counterpart, this fills the second slot with the base of the temporary
// stream and passes the client callbacks on. It has no test for a NULL image, so the caller must
// supply a real one.
int32_t VexaImageInitEncoderEx(IVexaImage* image, VexaEncOpt* options, void* base, void* tempBase,
                               VexaStreamProcsEx* procs, VexaClientProcs* clientProcs) {
    return Status(image, [&] { image->InitEncoder({base, tempBase, procs, nullptr}, options, clientProcs); });
}

int32_t VexaImageInitEncoder(IVexaImage* image, VexaEncOpt* options, void* base, void* tempBase, VexaStreamProcs* procs,
                             VexaClientProcs* clientProcs) {
    return Status(image, [&] { image->InitEncoder({base, tempBase, nullptr, procs}, options, clientProcs); });
}

int32_t VexaImageCompressImage(IVexaImage* image) {
    return Status(image, [&] { image->Encoder().CompressImage(); });
}

int32_t VexaImageCompressTile(IVexaImage* image, uint32_t tile) {
    return Status(image, [&] { image->Encoder().CompressTile(tile); });
}

int32_t VexaImageEncodeImage(IVexaImage* image, uint32_t quality, uint32_t* bytes, float* psnr) {
    // Both results are set before the work starts, so after a failure the host reads 0 bytes
    // rather than what its variable held before. Either pointer may be NULL, because Report skips
    // it.
    Report(bytes, 0);
    Report(psnr, kNoPsnr);
    return Status(image, [&] { Report(bytes, image->Encoder().EncodeImage(quality)); });
}

// As in VexaImageEncodeImage, the length is 0 after a failure and may be NULL.
int32_t VexaImageWriteJPXHeaders(IVexaImage* image, uint32_t* length) {
    Report(length, 0);
    return Status(image, [&] { Report(length, image->Encoder().WriteJPXHeaders()); });
}

// The byte count is stored after a success alone. After a failure the host's variable keeps its
// old value, so the status has to be tested first.
int32_t VexaImageCompressAndWriteTile(IVexaImage* image, uint32_t tile, uint32_t* bytes) {
    return Status(image, [&] { Report(bytes, image->Encoder().CompressAndWriteTile(tile)); });
}

int32_t VexaImageOptimizeImage(IVexaImage* image, uint32_t quality, uint32_t* bytes, float* psnr) {
    Report(bytes, 0);
    Report(psnr, kNoPsnr);
    return Status(image, [&] { Report(bytes, image->Encoder().OptimizeImage(quality)); });
}

// Another name for VexaImageOptimizeImage, with the same results; no samples are handed out here.
int32_t VexaImageGetDecodedImage(IVexaImage* image, uint32_t quality, uint32_t* bytes, float* psnr) {
    return VexaImageOptimizeImage(image, quality, bytes, psnr);
}

// This and the queries below answer kNoCount, which is -1, when the encoder raises an error, and
// the reason is then in the image. Other results are cast to int32_t.
int32_t VexaImageGetMaxCodeStreamLength(IVexaImage* image) {
    return Guarded(image, kNoCount, [&] { return image->Encoder().GetMaxCodeStreamLength(); });
}

int32_t VexaImageGetMinCodeStreamLength(IVexaImage* image) {
    return Guarded(image, kNoCount, [&] { return image->Encoder().GetMinCodeStreamLength(); });
}

int32_t VexaImageGetAlphaChannelCodeStreamSize(IVexaImage* image) {
    return Guarded(image, kNoCount, [&] { return image->Encoder().GetAlphaChannelCodeStreamSize(); });
}

int32_t VexaImageGetTransparencyCodeStreamSize(IVexaImage* image) {
    return Guarded(image, kNoCount, [&] { return image->Encoder().GetTransparencyCodeStreamSize(); });
}

int32_t VexaImageNumProgressionStepsInEncodeImage(IVexaImage* image) {
    return Guarded(image, kNoCount, [&] { return image->Encoder().NumProgressionStepsInEncodeImage(); });
}

// One step is counted for each entry in the encoder's list of tile-components.
int32_t VexaImageNumProgresionStepsInCompressImage(IVexaImage* image) {
    return Guarded(image, kNoCount, [&] { return image->Encoder().Tiles().tileComps.size(); });
}

int32_t VexaImageUpdateCodestreamSize(IVexaImage* image, uint32_t oldOrder, uint32_t bytes, uint32_t newOrder) {
    return Guarded(image, kNoCount, [&] { return image->Encoder().UpdateCodestreamSize(oldOrder, bytes, newOrder); });
}

// The count is required, unlike the results that go through Report: a NULL raises
// kVexaBadArgument, which is stored in the image, and the function returns NULL.
uint32_t* VexaImageFindQualityNumbersEmbedded(IVexaImage* image, uint32_t* count) {
    return GuardedPointer(image, [&] { return image->Encoder().FindQualityNumbersEmbedded(Given(count)); });
}

int32_t VexaImageGetNumQualitySteps(IVexaImage*) {
    return 0;
}

// The same encoder call as for a region, but with no region given, kMaxLevels as the number of
// levels and no restriction to the first component.
int32_t VexaImageGetPreviewData(IVexaImage* image, uint32_t tile) {
    return Status(image, [&] {
        image->Encoder().GetPreviewDataOfRegion(tile, std::nullopt, kMaxLevels, false, image->previewSettings);
    });
}

int32_t VexaImageGetPreviewDataOfRegion(IVexaImage* image, uint32_t tile, uint32_t x0, uint32_t x1, uint32_t y0,
                                        uint32_t y1, uint32_t levels, uint32_t firstComponentOnly) {
    return Status(image, [&] {
        image->Encoder().GetPreviewDataOfRegion(tile, RectFrom(x0, x1, y0, y1), static_cast<int32_t>(levels),
                                                firstComponentOnly != 0, image->previewSettings);
    });
}

// Each call replaces both flags. They are read from the image when a preview is asked for, so they
// must be set before that call and stay in force for later ones.
void VexaImageSetAlphaChannelsForPreview(IVexaImage* image, int32_t alpha, int32_t transparency) {
    image->previewSettings = {alpha != 0, transparency != 0};
}

IVexaImageData* VexaImageZoom(IVexaImage* image, uint32_t tile, uint32_t component, uint32_t x0, uint32_t x1,
                              uint32_t y0, uint32_t y1, uint32_t* outWidth, uint32_t* outHeight, float scale) {
    return GuardedPointer(image, [&] {
        // The owner holds the result until release hands it to the host. After a failure the
        // function returns NULL, and the width and height keep their old values.
        Owned<IVexaImageData> result = image->Encoder().Zoom(tile, component, RectFrom(x0, x1, y0, y1), scale);
        Report(outWidth, result->width);
        Report(outHeight, result->height);
        return result.release();
    });
}
