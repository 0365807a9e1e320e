// The boxes of JP2 and JPX files (T.800 Annex I, T.801 Annex M), read and written.
#pragma once

#include "VexaDecDataMgr.h"
#include "core/VexaBlkAllocator.h"
#include "core/VexaOutBuffer.h"
#include "vexa/Boxes.h"

consteval uint32_t BoxType(const char (&name)[5]) {
    return uint32_t(name[0]) << 24 | uint32_t(name[1]) << 16 | uint32_t(name[2]) << 8 | uint32_t(name[3]);
}

inline constexpr uint32_t kBoxHeaderSize = 8;
inline constexpr uint32_t kSignatureBoxSize = 12;
inline constexpr uint32_t kSignature = 0x0D0A870A;
inline constexpr uint8_t kWaveletCompression = 7;
inline constexpr uint8_t kDepthsVary = 255;
inline constexpr uint32_t kMaxPaletteEntries = 1024;
inline constexpr uint16_t kColorTemperatureTag = 'C' << 8 | 'T';

/// The depth in a byte that holds the depth - 1, and the sign in its top bit.
constexpr uint32_t DepthOfByte(uint32_t byte) {
    return (byte & 0x7F) + 1;
}

constexpr uint32_t WholeBytesOf(uint32_t depthByte) {
    return (DepthOfByte(depthByte) + 7) / 8;
}

/// The "ihdr" and "bpcc" boxes.
struct VexaImageHeaderInfo {
    uint32_t height, width;
    std::span<uint8_t> depthBytes;  // One for each component.

    bool IsUniform() const { return std::ranges::count(depthBytes, depthBytes[0]) == std::ssize(depthBytes); }
};

/// An entry of the "cmap" box: where a channel comes from.
struct VexaChannelSource {
    uint32_t CMP, MTYP, PCOL;
};

/// The "opct" box.
struct VexaOpacity {
    uint8_t OTyp;
    VexaChromaKey* chromaKey;
};

/// What the boxes in front of a code stream say. It owns nothing; what is absent is NULL or empty.
struct VexaFileFormatInfo {
    VexaImageHeaderInfo imageHeader{};
    VexaColorSpecList* colorSpecs = nullptr;
    uint32_t enumCS = 0;  // Written if there are no colorSpecs.
    VexaChannelDefs* channelDefs = nullptr;
    VexaPalette* palette = nullptr;
    bool hasPalette = false;                     // A "cmap" box alone makes a record too.
    std::span<const VexaChannelSource> mapping;  // Written with the palette.
    VexaOpacity* opacity = nullptr;
    bool hasResolution = false;
    float resolutionH = 0, resolutionV = 0;  // Pixels per metre.
    std::span<VexaXMLBox> xmlBoxes;
    std::span<VexaUUIDBox> uuidBoxes;
    VexaGMLData* gml = nullptr;
    uint32_t codestreamLength = 0;
};

/// Reads up to the first byte of the first code stream. The records come from `arena`.
VexaFileFormatInfo ReadFileFormat(VexaDecDataMgr& input, VexaBlkAllocator& arena);

/// A channel for each column of a palette. Raises kVexaBadArgument for one that cannot be written.
GrowingArray<VexaChannelSource> MappingOf(const VexaPalette& palette, size_t numComponents);

/// Writes up to and including the header of the code-stream box, with a length of 0. Raises kVexaBadArgument for
/// records that cannot be written.
void WriteFileFormatBoxes(const VexaFileFormatInfo& info, VexaOutBuffer& out);

/// The first definition that `matches(Typ, Asoc)`; -1 if there is none, or if there are no definitions.
template <class Matches>
int32_t FindChannelDef(const VexaChannelDefs* defs, Matches matches) {
    for (uint32_t i = 0; defs && i < defs->numChannels; ++i) {
        if (matches(defs->Typ[i], defs->Asoc[i])) return static_cast<int32_t>(i);
    }
    return -1;
}

// T.801 M.11.7.4: the default parameters of the CIE spaces.
int32_t SetDefaultCIEParams(int32_t type, VexaCIEParams* params, uint32_t depthA, uint32_t depthB);
bool AreDefaultCIEParams(const VexaCIEParams* params, uint32_t depthA, uint32_t depthB);
bool IsJP2Compatible(const VexaColorSpec* spec);
