// The exports of vexa/Image.h and vexa/Metadata.h.

#include "api/VexaLibCApiGlue.h"

// Lets C callers create, query and destroy an image through an IVexaImage pointer. Stream, option
// and tile queries mostly dereference the image directly, so they need a live handle. Metadata
// queries instead run as a lambda given to Guarded or GuardedPointer, and the non-pointer ones
// also name a value such as false or kNoCount as the alternative to the lambda's result. A last
// group ignores the image and returns a constant or a library-wide table. An image from
// VexaImageCreate ends in VexaImageDestroy, after which no other call may use it.
IVexaImage* VexaImageCreate() {
    return Create<IVexaImage>();
}

int32_t VexaImageDestroy(IVexaImage* image) {
    return Status(image, [&] {
        // The method has to run while the object still exists, so it comes before the free
        // function below. Only the method call is skipped for null.
        if (image) image->Destroy();
        Destroy(image);
    });
}

VexaException VexaImageGetErrorDetails(IVexaImage* image) {
    return image->GetErrorDetails();
}

int32_t VexaImageGetMaxRes(IVexaImage* image) {
    return image->Tiles().maxRes;
}

int32_t VexaImageGetNumComponents(IVexaImage* image) {
    return image->Tiles().numComponents;
}

int32_t VexaImageGetNumTiles(IVexaImage* image) {
    return image->Tiles().numTiles;
}

// Counts the entries that tileComps holds now, instead of multiplying the tiles by the components.
int32_t VexaImageGetNumTileComps(IVexaImage* image) {
    return static_cast<int32_t>(image->Tiles().tileComps.size());
}

IVexaImageGeometry* VexaImageGetGeometryParams(IVexaImage* image) {
    return image->Tiles().geometry;
}

IVexaTileComponent* VexaImageGetTileComponent(IVexaImage* image, int32_t tile, int32_t component) {
    return GuardedPointer(image, [&] {
        IVexaTileComponent* found = image->Tiles().Find(tile, component);
        // Tests the pointer before it is returned, with kVexaUnexpected as the code for a tile and
        // component that Find did not match.
        Require(found, kVexaUnexpected);
        return found;
    });
}

// Hands out the pointer that the image holds, so what the caller writes through it changes the
// options that the image refers to.
VexaDecOpt* VexaImageGetDecodeOptions(IVexaImage* image) {
    return image->decOpt;
}

VexaEncOpt* VexaImageGetEncodeOptions(IVexaImage* image) {
    return image->encOpt;
}

// The code stream, the temporary stream and the older procs are three fields of one GetHostStreams
// record. The extended procs have a method of their own.
void* VexaImageGetCodeStream(IVexaImage* image) {
    return image->GetHostStreams().base;
}

void* VexaImageGetTempFileStream(IVexaImage* image) {
    return image->GetHostStreams().tempBase;
}

VexaStreamProcs* VexaImageGetStreamProcs(IVexaImage* image) {
    return image->GetHostStreams().oldProcs;
}

VexaStreamProcsEx* VexaImageGetStreamProcsEx(IVexaImage* image) {
    return image->GetStreamProcsEx();
}

// Gives the same table as VexaGetMemObj whichever image is passed, since the functions do not
// belong to one image.
VexaMemFuncs* VexaImageGetMemObj(IVexaImage*) {
    return GetMemFuncs();
}

VexaMemFuncsEx* VexaImageGetMemObjEx(IVexaImage*) {
    return GetMemFuncsEx();
}

VexaClientData* VexaImageGetClientData(IVexaImage*) {
    return nullptr;
}

int32_t VexaImagePlay(IVexaImage*) {
    return kVexaUnsupported;
}

// Returns kNoCount and not 0, which would read as a real count.
int32_t VexaImageGetNumComponentsDoneInProgPlay(IVexaImage*) {
    return kNoCount;
}

// Reads nothing from the image and starts no work, so the result is the same for any handle.
int32_t VexaImagePlayProgression(IVexaImage*) {
    return kVexaOk;
}

int32_t VexaImagePlayProgressionStart(IVexaImage*) {
    return kVexaOk;
}

int32_t VexaImagePlayProgressionStop(IVexaImage*) {
    return kVexaOk;
}

int32_t VexaImageReorderCodeStream(IVexaImage*) {
    return kVexaOk;
}

int32_t VexaImageRewind(IVexaImage*) {
    return kVexaOk;
}

int32_t VexaImageSetReplayOptions(IVexaImage*) {
    return kVexaOk;
}

int32_t VexaImageValidate(IVexaImage*) {
    return kVexaOk;
}

int32_t VexaImageEstimatePeakDecodeMemoryRequirement(IVexaImage*) {
    return 0;
}

uint32_t* VexaImageGetBitDepths(IVexaImage* image) {
    // The geometry pointer passes through Given before GetParams is called on it, a second check
    // besides the one on the image.
    return GuardedPointer(image, [&] { return Given(image->Tiles().geometry).GetParams().depths; });
}

int32_t VexaImageGetNumColorChannels(IVexaImage* image) {
    return Guarded(image, kNoCount, [&] { return image->Metadata().GetNumColorChannels(); });
}

int32_t VexaImageGetChannelIndex(IVexaImage* image, int32_t channel) {
    return Guarded(image, kNoCount, [&] { return image->Metadata().GetChannelIndex(channel); });
}

// The template argument fixes the result type as uint32_t, so it is not left to deduction from the
// kVexaUnspecifiedChannel constant.
uint32_t VexaImageGetComponentType(IVexaImage* image, int32_t component) {
    return Guarded<uint32_t>(image, kVexaUnspecifiedChannel,
                             [&] { return image->Metadata().GetComponentType(component); });
}

// Shares one metadata method with the global query below. The flag picks the kind: false here,
// true there.
bool VexaImageTransparencyChannelPresent(IVexaImage* image) {
    return Guarded(image, false, [&] { return image->Metadata().TransparencyChannelPresent(false); });
}

bool VexaImageGlobalTransparencyChannelPresent(IVexaImage* image) {
    return Guarded(image, false, [&] { return image->Metadata().TransparencyChannelPresent(true); });
}

int32_t VexaImageGetTransparencyChannelNum(IVexaImage* image, int32_t colorChannel) {
    return Guarded(image, kNoCount, [&] { return image->Metadata().GetTransparencyChannelNum(colorChannel); });
}

int32_t VexaImageGetGlobalTransparencyChannelNum(IVexaImage* image) {
    return Guarded(image, kNoCount, [&] { return image->Metadata().GetGlobalTransparencyChannelNum(); });
}

int32_t VexaImageGetTransparencyType(IVexaImage* image) {
    return Guarded<int32_t>(image, kVexaUnknownTransparency, [&] { return image->Metadata().GetTransparencyType(); });
}

VexaChromaKey* VexaImageGetChromaKey(IVexaImage* image) {
    return GuardedPointer(image, [&] { return image->Metadata().GetChromaKey(); });
}

// Reads the record field as it stands, where the chroma key and the ICC profile go through
// metadata methods.
VexaColorSpecList* VexaImageGetColorSpecList(IVexaImage* image) {
    return GuardedPointer(image, [&] { return image->Metadata().record.colorSpecs; });
}

VexaICCProfile* VexaImageGetICCProfile(IVexaImage* image) {
    return GuardedPointer(image, [&] { return image->Metadata().GetICCProfile(); });
}

// Reports the record's flag and does not look at the palette pointer, which VexaImageGetPalette
// returns separately.
bool VexaImagePalettePresent(IVexaImage* image) {
    return Guarded(image, false, [&] { return image->Metadata().record.hasPalette; });
}

VexaPalette* VexaImageGetPalette(IVexaImage* image) {
    return GuardedPointer(image, [&] { return image->Metadata().record.palette; });
}

bool VexaImageResolutionInfoPresent(IVexaImage* image) {
    return Guarded(image, false, [&] { return image->Metadata().record.hasResolution; });
}

bool VexaImageXMLPresent(IVexaImage* image) {
    return Guarded(image, false, [&] { return image->Metadata().record.hasXML; });
}

// The count and the array are separate fields, so a caller needs this together with
// VexaImageGetXMLBoxes to walk the boxes. The UUID pair below works the same way.
int32_t VexaImageGetNumXMLBoxes(IVexaImage* image) {
    return Guarded(image, kNoCount, [&] { return image->Metadata().record.numXML; });
}

VexaXMLBox* VexaImageGetXMLBoxes(IVexaImage* image) {
    return GuardedPointer(image, [&] { return image->Metadata().record.xmlBoxes; });
}

bool VexaImageUUIDPresent(IVexaImage* image) {
    return Guarded(image, false, [&] { return image->Metadata().record.hasUUID; });
}

int32_t VexaImageGetNumUUIDBoxes(IVexaImage* image) {
    return Guarded(image, kNoCount, [&] { return image->Metadata().record.numUUID; });
}

VexaUUIDBox* VexaImageGetUUIDBoxes(IVexaImage* image) {
    return GuardedPointer(image, [&] { return image->Metadata().record.uuidBoxes; });
}

bool VexaImageIsGMLDataPresent(IVexaImage* image) {
    return Guarded(image, false, [&] { return image->Metadata().record.hasGML; });
}

VexaGMLData* VexaImageGetGMLData(IVexaImage* image) {
    return GuardedPointer(image, [&] { return image->Metadata().record.gmlData; });
}
