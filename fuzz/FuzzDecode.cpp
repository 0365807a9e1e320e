/*
 * Opens the input as an image, reads all its boxes, and decodes it by a route that the last bytes
 * of the input choose. Large images, and a share of the small ones, only have a few pieces
 * decoded. The others are decoded twice over different fill bytes, which shows output that was
 * never written, or a region is compared with the same part of a whole decode. Errors that the
 * library reports are fine, apart from kVexaUnexpected and an error after mere queries.
 */
#include <algorithm>
#include <numeric>

#include "Targets.h"

namespace {

/// Larger images are not put together; a few of their tiles are decoded.
constexpr int64_t kMostSamples = 1 << 19;
constexpr int32_t kMostPieces = 3;

/// Reads every byte, so that a wrong length shows under AddressSanitizer.
template <class T>
void Touch(const T* values, size_t count) {
    // Being volatile, it keeps the compiler from dropping the reads.
    static volatile uint64_t sink;
    if (values) sink = sink + std::accumulate(values, values + count, uint64_t{0});
}

void TouchBoxes(IVexaImage* image) {
    const VexaColorSpecList* colours = VexaImageGetColorSpecList(image);
    for (VexaColorSpec* colour = colours ? colours->first : nullptr; colour; colour = colour->next) {
        Touch(colour->vendorData, colour->vendorLength);
        ColorSpecIsJP2Compatibile(colour);
        CIEParamsAreDefaults(&colour->cie, 8, 8);
    }
    if (const VexaICCProfile* profile = VexaImageGetICCProfile(image)) Touch(profile->data, profile->size);
    if (const VexaChromaKey* key = VexaImageGetChromaKey(image)) Touch(key->values, key->numChannels);
    const VexaPalette* palette = VexaImageGetPalette(image);
    for (uint32_t c = 0; VexaImagePalettePresent(image) && c < palette->numColumns; ++c) {
        // The low 7 bits hold the depth less 1: 0x87, signed 8 bits, gives 7 / 8 + 1 = 1 byte for
        // each entry, and 0x8B, signed 12 bits, gives 2. Touch passes over a column that is NULL.
        Touch(palette->columns[c], size_t{palette->numEntries} * ((palette->columnDepths[c] & 0x7F) / 8 + 1));
        Touch(palette->CMP, palette->numColumns);
    }
    for (const VexaXMLBox& xml : std::span(VexaImageGetXMLBoxes(image), VexaImageGetNumXMLBoxes(image)))
        Touch(xml.data, xml.length);
    for (const VexaUUIDBox& box : std::span(VexaImageGetUUIDBoxes(image), VexaImageGetNumUUIDBoxes(image)))
        Touch(box.data, box.length);
    // The first node lies inside the VexaGMLData, so its address is taken only when there is one.
    for (const VexaGMLNode* node = VexaImageIsGMLDataPresent(image) ? &VexaImageGetGMLData(image)->first : nullptr;
         node; node = node->next) {
        Touch(node->label, node->labelLength);
        Touch(node->xml, node->xmlLength);
    }
}

void AskEverything(IVexaImage* image) {
    TouchBoxes(image);
    for (const auto query : {VexaImageTransparencyChannelPresent, VexaImageGlobalTransparencyChannelPresent,
                             VexaImageResolutionInfoPresent, VexaImageXMLPresent, VexaImageUUIDPresent})
        query(image);
    for (const auto query :
         {VexaImageGetNumColorChannels, VexaImageGetGlobalTransparencyChannelNum, VexaImageGetTransparencyType})
        query(image);
    // Starts at -1 and runs past the channels of many images on purpose: an index out of range
    // must not leave an error behind, as the check below demands.
    for (int32_t i = -1; i < 5; ++i) {
        VexaImageGetChannelIndex(image, i);
        VexaImageGetComponentType(image, i);
        VexaImageGetTransparencyChannelNum(image, i);
    }
    Demand(VexaImageGetErrorDetails(image).code == kVexaOk, "a query failed");
}

void DecodeSomePieces(Decoder& decoder, const Request& request) {
    const uint32_t r = VexaImageGetMaxRes(decoder) - request.reduce;
    const VexaRect region = decoder.Reduced(request.region, 0);
    const Owner<IVexaImageData> out = NewImageData();
    VexaImageSetOrientationForDecode(decoder, request.rotation);
    if (request.route == Route::kRegionInterleaved) VexaImageSkipDecodingOfAlphaChannels(decoder);
    VexaImageEstimateSizeofRegionToDecode(decoder, r, 8 << 20, {region.x0, region.y0}, {region.x1, region.y1});
    for (int32_t piece = 0; piece < kMostPieces; ++piece) {
        VexaRect step;
        const int32_t status = request.route >= Route::kRegion
                                   ? VexaImageDecodeImageRegion(decoder, r, 8, 255, 0, out.get(), &step)
                                   : VexaImageDecodeTileInterleaved(decoder, piece, r, 16, 999, 7, out.get());
        Demand(status != kVexaUnexpected, "code 32");
        // Lets the next piece use the same object without leaking this one's samples.
        VexaImageDataFreeImageBuffer(out.get());
    }
}

/// Where tile-parts repeat or run into one another, the order of access decides which of them are found.
bool HasOneTilePart(const Bytes& file) {
    int count = 0;
    for (size_t i = 1; i < file.size(); ++i) count += file[i - 1] == 0xFF && file[i] == 0x90;
    return count == 1;
}

// Draws eight bytes. With three before it and one after, they make up kDecodeChoices, so a new
// draw must raise that constant. Changing the order gives stored inputs another meaning.
Request ChooseRequest(Choices& choose, const Decoder& decoder) {
    Request request{.route = kAllRoutes[choose.Below(std::size(kAllRoutes))],
                    .reduce = choose.Below(VexaImageGetMaxRes(decoder) + 1),
                    .rotation = 90 * choose.Below(4),
                    .depth = static_cast<uint32_t>(choose.Below(33))};
    if (request.route == Route::kSequential) request.reduce = 0;
    const VexaRect whole = decoder.Reduced(std::nullopt, 0);
    const int32_t x = choose.Share(whole.x1), y = choose.Share(whole.y1);
    // Share stays below its limit, so the region is never empty. With a width of 100 and two bytes
    // of 128, x is 50 and the right edge is 100 - 25 = 75.
    request.region = {x, y, whole.x1 - choose.Share(whole.x1 - x), whole.y1 - choose.Share(whole.y1 - y)};
    // The least budget may mean a step for every few samples, each of which reads all the packet headers.
    request.budget = int64_t{whole.x1} * whole.y1 > 2048 ? uint64_t{2 << 20} * VexaImageGetNumComponents(decoder) : 0;
    return request;
}

}  // namespace

void FuzzDecode(std::span<const uint8_t> input) {
    // A shorter input has no room for the choices, and the subtraction below would leave its
    // bounds.
    if (input.size() < kDecodeChoices) return;
    const Bytes file(input.begin(), input.end() - kDecodeChoices);
    Choices choose(input.last(kDecodeChoices));
    const bool isSeekable = !choose.Flag(), appliesYCC = choose.Flag();
    Decoder decoder(file, isSeekable, choose.Flag());
    Demand(decoder.status != kVexaUnexpected, "code 32");
    if (decoder.status != kVexaOk) return;
    decoder.options->applyColorTransform = appliesYCC;
    AskEverything(decoder);

    const Request request = ChooseRequest(choose, decoder);
    const VexaRect whole = decoder.Reduced(std::nullopt, 0);
    // Each tile-component counts as 256 samples, so that many tiny tiles weigh as well. One tile
    // of 512 by 512 with two components comes to 524288 + 512, just over the limit.
    const int64_t work = int64_t{whole.x1} * whole.y1 * VexaImageGetNumComponents(decoder) +
                         256 * int64_t{VexaImageGetNumTileComps(decoder)};
    const uint32_t mode = choose.Byte();
    if (work > kMostSamples && mode != 255) return;  // Rarely, as these take seconds under the sanitizers.
    // Of the small images, one mode in eight comes here too, so that this path also sees files
    // that decode quickly.
    if (work > kMostSamples || mode % 8 == 7) return DecodeSomePieces(decoder, request);

    const Decoded result = decoder.Decode(request);
    Demand(result.status != kVexaUnexpected, "code 32");
    if (result.status != kVexaOk || result.samples.planes[0].empty()) return;

    // Once more, over other garbage: by the plain route where that must agree, even on a damaged stream.
    Host().fill = 0x3C;
    // The options must match those of the first decoder, or the samples would differ for that
    // reason alone.
    Decoder again(file, isSeekable);
    again.options->applyColorTransform = appliesYCC;
    if (request.route != Route::kRegion || !HasOneTilePart(file))
        return Demand(again.Decode(request).samples == result.samples, "uninitialised output");
    const Decoded plain = again.Decode({Route::kTiles, request.reduce, request.rotation, request.depth});
    // The whole image may fail where the region did not, which proves nothing against the region.
    if (plain.status != kVexaOk) return;
    // The region is given in unrotated coordinates. The whole is therefore turned back first, 90
    // by another 270, then cropped, and the crop is turned as the request asks.
    const Samples part =
        plain.samples.Turned((360 - request.rotation) % 360).Crop(decoder.Reduced(request.region, request.reduce));
    Demand(part.Turned(request.rotation) == result.samples, "a region differs from the whole");
}
