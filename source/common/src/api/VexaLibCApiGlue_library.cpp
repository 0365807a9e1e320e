// The exports of vexa/Library.h, vexa/Options.h, vexa/Boxes.h and vexa/ImageData.h.

#include <tuple>

#include "api/VexaLibCApiGlue.h"

namespace {

// Windows exports the implicit assignment operators of an exported record. Other compilers emit them only when used.
template <class... Records>
struct Assignments {
    // Taking an operator's address counts as a use, which forces the compiler to emit it. The type
    // of each tuple element picks the copy overload out of the set that the name stands for.
    std::tuple<Records& (Records::*)(const Records&)...> copies{&Records::operator=... };
    // The parameter type must match exactly, so each listed record needs a move assignment of its
    // own. One with only a copy assignment would not compile here.
    std::tuple<Records& (Records::*)(Records&&)...> moves{&Records::operator=... };
};

// Works through its initializer alone. A record missing from this list gets no operators emitted
// from here.
VEXA_KEEP constexpr Assignments<IVexaException, VexaException, VexaBufID_I, VexaClientData, VexaClientProcs, VexaDecOpt,
                                VexaEncOpt, VexaImageDataParms, VexaImageDataProcs, VexaMemFuncs, VexaMemFuncsEx,
                                VexaStreamProcs, VexaStreamProcsEx, VexaUserActions>
    kAssignments;

}  // namespace

int32_t VexaLibInit(VexaMemFuncs* table) {
    // There is no image to attach an error to, so Status gets nullptr, as in the other calls here.
    return Status(nullptr, [&] { InstallMemFuncs(table); });
}

int32_t VexaLibInitEx(VexaMemFuncsEx* table) {
    return Status(nullptr, [&] { InstallMemFuncs(table); });
}

int32_t VexaLibShutDown() {
    // Passed by name without a lambda because it takes no arguments.
    return Status(nullptr, UninstallMemFuncs);
}

VexaMemFuncs* VexaGetMemObj() {
    return GetMemFuncs();
}

VexaMemFuncsEx* VexaGetMemObjEx() {
    return GetMemFuncsEx();
}

const char* VexaLibVersion() {
    return VEXA_VERSION;
}

const char* VexaLibBuildDate() {
    // The literals join at compile time into the form "Mmm dd yyyy hh:mm:ss". They give the moment
    // this source was compiled, and the caller must not free the string.
    return __DATE__ " " __TIME__;
}

VexaEncOpt* VexaEncOptCreate() {
    return GuardedPointer(nullptr, CreateEncOpt);
}

int32_t VexaEncOptInitToDefaults(VexaEncOpt* options, uint32_t width, uint32_t height, uint32_t tileWidth,
                                 uint32_t tileHeight, int32_t numComponents, uint32_t bitDepth) {
    return Status(nullptr, [&] {
        // The braces pair the four numbers into an image size and a tile size. One bit depth is
        // passed, whatever the number of components.
        InitToDefaults(Given(options), {width, height}, {tileWidth, tileHeight}, numComponents, bitDepth);
    });
}

int32_t VexaEncOptInitToDefaultsUsingImageGeometry(VexaEncOpt* options, IVexaImageGeometry* geometry) {
    return Status(nullptr, [&] { InitToDefaults(Given(options), Given(geometry).GetParams()); });
}

// The destination comes first and must already exist, for instance from VexaEncOptCreate, since
// nothing is allocated for the caller here.
int32_t VexaEncOptClone(VexaEncOpt* destination, VexaEncOpt* source) {
    return Status(nullptr, [&] { CloneOptions(Given(destination), Given(source)); });
}

// Null means either that there are no options or that they hold no geometry.
IVexaImageGeometry* VexaEncOptGetGeomParams(VexaEncOpt* options) {
    return options ? options->geometry : nullptr;
}

int32_t VexaEncOptDestroy(VexaEncOpt* options) {
    // Options are released through their own deleter, where images and image data use the plain
    // form of Destroy.
    return Destroy(options, OptionsDelete());
}

VexaDecOpt* VexaDecOptCreate() {
    return GuardedPointer(nullptr, CreateDecOpt);
}

int32_t VexaDecOptInitToDefaults(VexaDecOpt* options) {
    return Status(nullptr, [&] { InitToDefaults(Given(options)); });
}

int32_t VexaDecOptDestroy(VexaDecOpt* options) {
    return Destroy(options, OptionsDelete());
}

int32_t InitDefaultCIEParams(int32_t type, VexaCIEParams* params, uint32_t depthA, uint32_t depthB) {
    return SetDefaultCIEParams(type, params, depthA, depthB);
}

bool CIEParamsAreDefaults(VexaCIEParams* params, uint32_t depthA, uint32_t depthB) {
    return AreDefaultCIEParams(params, depthA, depthB);
}

bool ColorSpecIsJP2Compatibile(VexaColorSpec* spec) {
    return IsJP2Compatible(spec);
}

IVexaImageData* VexaImageDataCreate() {
    return Create<IVexaImageData>();
}

int32_t VexaImageDataDestroy(IVexaImageData* data) {
    // The buffer is reached through data, so it has to be freed before data goes. Null is skipped
    // here and passed on to Destroy.
    VexaImageDataFreeImageBuffer(data);
    return Destroy(data);
}

int32_t VexaImageDataInit(IVexaImageData* data, uint32_t width, uint32_t height, uint32_t bytesPerSample,
                          uint32_t bufferType, VexaHandle buffer) {
    return Status(nullptr, [&] { Given(data).Init(width, height, bytesPerSample, bufferType, buffer); });
}

VexaHandle VexaImageDataGetImageBuffer(IVexaImageData* data) {
    return data ? data->GetImageBuffer() : nullptr;
}

void VexaImageDataSetImageBuffer(IVexaImageData* data, VexaHandle buffer) {
    if (data) data->SetImageBuffer(buffer);
}

void VexaImageDataFreeImageBuffer(IVexaImageData* data) {
    if (data) data->FreeImageBuffer();
}

// A null handle gives 0, which a caller cannot tell from a width of 0.
uint32_t VexaImageDataGetWidth(IVexaImageData* data) {
    return data ? data->width : 0;
}

uint32_t VexaImageDataGetHeight(IVexaImageData* data) {
    return data ? data->height : 0;
}

uint32_t VexaImageDataGetSizeofImageDataType(IVexaImageData* data) {
    return data ? data->bytesPerSample : 0;
}

int32_t VexaImageDataSetWidth(IVexaImageData* data, uint32_t width) {
    // Changes the number alone. A buffer that is already attached is neither resized nor replaced.
    return Status(nullptr, [&] { Given(data).width = width; });
}

int32_t VexaImageDataSetHeight(IVexaImageData* data, uint32_t height) {
    return Status(nullptr, [&] { Given(data).height = height; });
}

void VexaImageDataSetSizeOfImageDataType(IVexaImageData* data, uint32_t bytesPerSample) {
    // With no return value to carry a status, a null handle is ignored, whereas the width and
    // height setters go through Status.
    if (data) data->bytesPerSample = bytesPerSample;
}

void VexaImageDataSetImageBufferType(IVexaImageData* data, uint32_t bufferType) {
    if (data) data->bufferType = bufferType;
}
