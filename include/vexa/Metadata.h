// Questions about channels, colour and boxes. A decoder answers from its file, an encoder from its options. Pointers
// lead into those records (Boxes.h) and are NULL for what is absent. Failures: see Image.h.
//
// Where a file has both a palette and channel definitions, what is called a component below is a channel that the
// palette's mapping makes (T.800 I.5.3.6). An encoder knows the place of a channel only from `channelDefs`.
#pragma once

#include "vexa/Image.h"

enum VexaTransparencyType : int32_t {
    kVexaOpacity = 0,
    kVexaPremultipliedOpacity = 1,
    kVexaChromaKeyed = 2,
    kVexaNoTransparency = 4,
    kVexaUnknownTransparency = 5,
};

extern "C" {

/// The depth of each component of the geometry.
VEXA_API uint32_t* VexaImageGetBitDepths(IVexaImage* image);
/// An encoder's `numColorChannels`. A decoder's by the channel definitions; else by the colour space, up to all the
/// components; -1 for an unknown colour space.
VEXA_API int32_t VexaImageGetNumColorChannels(IVexaImage* image);
/// The component that holds colour `channel` (from 1); -1 if none is defined. Without definitions, `channel` - 1. A
/// decoder goes on past the colours with the other components, in ascending order.
VEXA_API int32_t VexaImageGetChannelIndex(IVexaImage* image, int32_t channel);
/// A VexaChannelType; kVexaUnspecifiedChannel after a failure.
VEXA_API uint32_t VexaImageGetComponentType(IVexaImage* image, int32_t component);

/// Whether there is an opacity channel at all, or one for the whole image.
VEXA_API bool VexaImageTransparencyChannelPresent(IVexaImage* image);
VEXA_API bool VexaImageGlobalTransparencyChannelPresent(IVexaImage* image);
/// The component that holds the opacity of one colour (counted from 1), or of the whole image; -1 if none does.
VEXA_API int32_t VexaImageGetTransparencyChannelNum(IVexaImage* image, int32_t colorChannel);
VEXA_API int32_t VexaImageGetGlobalTransparencyChannelNum(IVexaImage* image);
/// A VexaTransparencyType; kVexaUnknownTransparency after a failure. A decoder tells only of an opacity for the whole
/// image.
VEXA_API int32_t VexaImageGetTransparencyType(IVexaImage* image);
VEXA_API VexaChromaKey* VexaImageGetChromaKey(IVexaImage* image);

VEXA_API VexaColorSpecList* VexaImageGetColorSpecList(IVexaImage* image);
/// The file's preferred profile; NULL for an encoder.
VEXA_API VexaICCProfile* VexaImageGetICCProfile(IVexaImage* image);
VEXA_API bool VexaImagePalettePresent(IVexaImage* image);
/// A file with a mapping but no palette gives a record without columns, although no palette is present.
VEXA_API VexaPalette* VexaImageGetPalette(IVexaImage* image);
/// The values are `resolutionX` and `resolutionY` of the VexaEncOpt, or of VexaDecOpt::params.
VEXA_API bool VexaImageResolutionInfoPresent(IVexaImage* image);

/// The boxes in front of the code stream; those behind it are not read.
VEXA_API bool VexaImageXMLPresent(IVexaImage* image);
VEXA_API int32_t VexaImageGetNumXMLBoxes(IVexaImage* image);
VEXA_API VexaXMLBox* VexaImageGetXMLBoxes(IVexaImage* image);
VEXA_API bool VexaImageUUIDPresent(IVexaImage* image);
VEXA_API int32_t VexaImageGetNumUUIDBoxes(IVexaImage* image);
VEXA_API VexaUUIDBox* VexaImageGetUUIDBoxes(IVexaImage* image);
VEXA_API bool VexaImageIsGMLDataPresent(IVexaImage* image);
VEXA_API VexaGMLData* VexaImageGetGMLData(IVexaImage* image);
}
