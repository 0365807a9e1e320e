// What the boxes of a JP2 or JPX file hold (ITU-T T.800 Annex I, T.801 Annex M).
//
// The records of a decoded file live as long as its image does, or VexaDecOpt::params shows them.
// The records of an encode belong to the host, which attaches them to its VexaEncOpt.
#pragma once

#include "vexa/Platform.h"

enum VexaColorMethod : uint32_t {
    kVexaEnumeratedColor = 1,
    kVexaRestrictedICC = 2,
    kVexaAnyICC = 3,
    kVexaVendorColor = 4,
};

/// Some values of EnumCS.
enum VexaColorSpace : uint32_t {
    kVexaCMYK = 12,
    kVexaCIELab = 14,
    kVexaSRGB = 16,
    kVexaGreyscale = 17,
    kVexaSYCC = 18,
    kVexaCIEJab = 19,
    kVexaDefaultCIELab = 50,  ///< Written as kVexaCIELab without parameters.
    kVexaDefaultCIEJab = 51,  ///< Written as kVexaCIEJab without parameters.
};

enum VexaCIEType : uint32_t { kVexaLabParams = 1, kVexaJabParams = 2 };
enum VexaIlluminantKind : uint32_t { kVexaNoIlluminant = 0, kVexaNamedIlluminant = 1, kVexaColorTemperature = 2 };

/// The range and the offset of L (or J), a and b.
struct VexaCIEParams {
    uint32_t type;  ///< A VexaCIEType.
    uint32_t RL, OL, RA, OA, RB, OB;
    uint32_t illuminantKind;  ///< A VexaIlluminantKind.
    uint32_t illuminant;      ///< Three characters: 0x443530 is D50.
    uint16_t temperature;
};

struct VexaICCProfile {
    uint32_t size;
    uint8_t* data;
};

/// One "colr" box.
struct VexaColorSpec {
    uint32_t METH;  ///< A VexaColorMethod; it tells which of the fields below count.
    uint32_t PREC;
    uint32_t APPROX;
    uint32_t EnumCS;
    VexaCIEParams cie;
    VexaICCProfile* icc;
    uint32_t vendorLength;
    uint8_t vendorUUID[16];
    uint8_t* vendorData;
    VexaColorSpec* next;
};

struct VexaColorSpecList {
    int32_t count;
    VexaColorSpec* first;
};

enum VexaPaletteLayout : uint32_t { kVexaPaletteByColumn = 0, kVexaPaletteByEntry = 1 };

/// The "pclr" and "cmap" boxes. The library never applies a palette: it delivers the indices. A decoded palette is laid
/// out by column, with the columns and their depths moved into the order of the mapping, and PCOL following them: the
/// two arrays have an entry for each entry of the mapping, whereas `numColumns` stays the count of the file, and the
/// place of a component that is used directly may be NULL. When extra channels are written, each component that the
/// mapping does not name is added to it as a direct channel.
struct VexaPalette {
    uint32_t numEntries;
    uint32_t numColumns;
    uint32_t* columnDepths;  ///< For each column, its depth - 1, plus 0x80 if it is signed.
    uint8_t** columns;       ///< An array for each column or for each entry; a value is big-endian, in whole bytes.
    uint32_t layout;         ///< A VexaPaletteLayout.
    uint32_t* CMP;           ///< The mapping, at least an entry for each column. Without it, component 0 feeds all.
    uint8_t* MTYP;
    uint8_t* PCOL;
};

enum VexaChannelType : uint32_t {
    kVexaColorChannel = 0,
    kVexaOpacityChannel = 1,
    kVexaPremultipliedChannel = 2,
    kVexaUnspecifiedChannel = 0xFFFF,
};

/// The "cdef" box: four arrays of `numChannels` entries.
struct VexaChannelDefs {
    uint32_t numChannels;
    uint32_t* channelMap;  ///< The colour channels in the order of their colours, then the others.
    uint32_t* Cn;
    uint32_t* Typ;   ///< A VexaChannelType.
    uint32_t* Asoc;  ///< The colour, counted from 1; 0 for the whole image, 65535 for none.
};

struct VexaXMLBox {
    uint32_t length;
    uint8_t* data;
};

struct VexaUUIDBox {
    uint32_t length;  ///< Of `data`.
    uint8_t uuid[16];
    uint8_t* data;
};

struct VexaChromaKey {
    uint32_t numChannels;
    int32_t* values;
};

struct VexaGMLNode {
    uint32_t labelLength;
    uint8_t* label;
    uint32_t xmlLength;
    uint8_t* xml;
    VexaGMLNode* next;
};

/// An association labelled "gml.data", whose first node is labelled "gml.root-instance".
struct VexaGMLData {
    uint32_t labelLength;
    uint8_t* label;
    VexaGMLNode first;
};

extern "C" {

/// Fills `params`, except OL, with the defaults for a and b channels of these depths. 0, or kVexaBadArgument for NULL,
/// a `type` that is no VexaCIEType, or a depth that has no defaults.
VEXA_API int32_t InitDefaultCIEParams(int32_t type, VexaCIEParams* params, uint32_t depthA, uint32_t depthB);
/// False for NULL.
VEXA_API bool CIEParamsAreDefaults(VexaCIEParams* params, uint32_t depthA, uint32_t depthB);
/// Whether a plain JP2 reader understands it: a restricted ICC profile, sRGB, greyscale or sYCC. False for NULL.
VEXA_API bool ColorSpecIsJP2Compatibile(VexaColorSpec* spec);
}
