// The exports of vexa/TileComponent.h.

#include "api/VexaLibCApiGlue.h"

namespace {

/// The object that is replaced becomes the host's.
template <class T>
void Replace(Owned<T>& slot, T* object) {
    // Detaches the old object without deleting it, which reset would otherwise do. With A in the
    // slot and B passed in, the slot is empty after this line, then owns B, and A lives on.
    // Passing A again is harmless for the same reason.
    static_cast<void>(slot.release());
    slot.reset(object);
}

}  // namespace

// The pointer is only lent, and the slot keeps ownership. Null comes back for a null handle as
// well as for an empty slot.
IVexaImageData* VexaTileComponentGetOutputImage(IVexaTileComponent* tileComponent) {
    return tileComponent ? tileComponent->outputImage.get() : nullptr;
}

IVexaImageData* VexaTileComponentGetProgData(IVexaTileComponent* tileComponent) {
    return tileComponent->progData.get();
}

VexaTileGeometry* VexaTileComponentGetTileGeometryParams(IVexaTileComponent* tileComponent) {
    return tileComponent->tileGeometry.get();
}

// Nothing returns the old image, so a host that must free it has to fetch it with
// VexaTileComponentGetOutputImage first. The new one belongs to the tile component from here on.
void VexaTileComponentSetOutputImage(IVexaTileComponent* tileComponent, IVexaImageData* data) {
    Replace(tileComponent->outputImage, data);
}

void VexaTileComponentSetProgData(IVexaTileComponent* tileComponent, IVexaImageData* data) {
    Replace(tileComponent->progData, data);
}

void VexaTileComponentSetTileGeometryParams(IVexaTileComponent* tileComponent, VexaTileGeometry* geometry) {
    Replace(tileComponent->tileGeometry, geometry);
}

// Computed from Rect on each call, so it follows the component's current rectangle.
int32_t VexaTileComponentGetWidth(IVexaTileComponent* tileComponent) {
    return Width(tileComponent->Rect());
}

int32_t VexaTileComponentGetHeight(IVexaTileComponent* tileComponent) {
    return Height(tileComponent->Rect());
}

VexaDecOpt* VexaTileComponentGetDecOpt(IVexaTileComponent* tileComponent) {
    return tileComponent->decOpt;
}

// Asks a method, where the decode getter reads its field directly.
VexaEncOpt* VexaTileComponentGetEncOpt(IVexaTileComponent* tileComponent) {
    return tileComponent->GetEncOpt();
}

VexaCodingParams* VexaTileComponentGetDecodeParams(IVexaTileComponent* tileComponent) {
    return tileComponent->codingParams;
}

void VexaTileComponentSetDecodeOptions(IVexaTileComponent* tileComponent, VexaDecOpt* options,
                                       int32_t useImageOptions) {
    // A plain pointer is stored, so the previous options are not freed, and the new ones must
    // outlive their use here.
    tileComponent->decOpt = options;
    tileComponent->useImageOptions = useImageOptions != 0;
}

void VexaTileComponentSetEncodeOptions(IVexaTileComponent* tileComponent, VexaEncOpt* options,
                                       int32_t useImageOptions) {
    tileComponent->encOpt = options;
    // Decoding and encoding share this one flag, so the later of the two setters decides. Any
    // nonzero number, such as 2 or -1, counts as true.
    tileComponent->useImageOptions = useImageOptions != 0;
}

void VexaTileComponentSetDecodeParams(IVexaTileComponent* tileComponent, VexaCodingParams* params) {
    tileComponent->codingParams = params;
}

void VexaTileComponentSetIsAlphaChannel(IVexaTileComponent* tileComponent, int32_t isAlpha) {
    tileComponent->isAlpha = isAlpha != 0;
}

bool VexaTileComponentTileCompDataIsValid(IVexaTileComponent* tileComponent) {
    return tileComponent->dataValid;
}

// Leaves dataReady alone. Valid and ready are separate flags, each with its own set and reset.
void VexaTileComponentSetTileCompDataIsValid(IVexaTileComponent* tileComponent) {
    tileComponent->dataValid = true;
}

void VexaTileComponentResetTileCompDataIsValid(IVexaTileComponent* tileComponent) {
    tileComponent->dataValid = false;
}

bool VexaTileComponentTileCompDataReady(IVexaTileComponent* tileComponent) {
    return tileComponent->dataReady;
}

void VexaTileComponentSetTileCompDataReady(IVexaTileComponent* tileComponent) {
    tileComponent->dataReady = true;
}

void VexaTileComponentResetTileCompDataReady(IVexaTileComponent* tileComponent) {
    tileComponent->dataReady = false;
}

void* VexaTileComponentGetWaveletData(IVexaTileComponent*) {
    return nullptr;
}

// Does not keep the pointer, so the getter still returns null afterwards and the data stays with
// the host.
void VexaTileComponentSetWaveletData(IVexaTileComponent*, void*) {}

void VexaTileComponentReleaseWaveletData(IVexaTileComponent*, void*) {}

bool VexaTileComponentValidate(IVexaTileComponent*) {
    return true;
}
