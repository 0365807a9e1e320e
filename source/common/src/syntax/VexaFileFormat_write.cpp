/*
 * Writes the boxes in front of a code stream from a VexaFileFormatInfo, in the order that
 * WriteFileFormatBoxes sets. WriteBox does the framing for nested boxes too: it reserves the
 * length, lets a callback write the payload and then patches the length. The brand and the "colr"
 * boxes both go through ForEachWrittenColourSpec, so they agree on which specification comes
 * first. MappingOf checks a palette beforehand and gives the mapping records that
 * WritePaletteBoxes writes. Bad records raise kVexaBadArgument midway, when the buffer may already
 * hold some boxes.
 */
#include <cmath>

#include "syntax/VexaFileFormat.h"

namespace {

/// A reader accepts masks of up to 8 bytes.
constexpr size_t kMaxFeatures = 64;

// T.801 Table M.14.
constexpr uint16_t kFixedFeatures[] = {1, 5, 12, 18};
constexpr uint16_t kRestrictedICCFeature = 43, kAnyICCFeature = 44, kGMLFeature = 67, kOtherColourFeature = 255;
// Pairs of an enumerated colour space and its feature number. A space that is not listed gets
// kOtherColourFeature.
constexpr std::pair<uint32_t, uint16_t> kColourSpaceFeatures[] = {
    {16, 45}, {17, 46}, {0, 47},  {15, 48}, {1, 49},  {3, 50},  {4, 51},  {9, 52},
    {13, 53}, {11, 54}, {12, 55}, {14, 56}, {18, 56}, {19, 59}, {20, 60}, {21, 61},
};

template <class WritePayload>
void WriteBox(VexaOutBuffer& out, uint32_t type, WritePayload writePayload) {
    // An offset and not a pointer, so it stays valid while the payload makes the buffer grow.
    const size_t start = out.size();
    out.PutBigEndian(0, 4);
    out.PutBigEndian(type, 4);
    writePayload();
    // The length includes the 8 bytes of the header: a payload of 8 bytes gives 16. Inner boxes
    // are patched before the outer one, whose size covers them.
    out.PatchBigEndian(start, out.size() - start, 4);
}

void PutHostBytes(VexaOutBuffer& out, const uint8_t* bytes, size_t size) {
    // NULL is accepted for an empty array only.
    Require(bytes || size == 0, kVexaBadArgument);
    out.PutBytes(bytes, size);
}

void WriteDataBox(VexaOutBuffer& out, uint32_t type, const uint8_t* bytes, size_t size) {
    WriteBox(out, type, [&] { PutHostBytes(out, bytes, size); });
}

void PutFields(VexaOutBuffer& out, int size, std::initializer_list<uint32_t> fields) {
    for (const uint32_t field : fields) out.PutBigEndian(field, size);
}

template <class Visit>
void ForEachColorSpec(const VexaColorSpecList* list, Visit visit) {
    const VexaColorSpec* spec = list ? list->first : nullptr;
    // The walk stops at the count or at the end of the links, whichever comes first.
    for (int32_t i = 0; spec && i < list->count; ++i, spec = spec->next) visit(*spec);
}

/// The feature of the colour specification with the highest precedence.
std::optional<uint16_t> ColourFeatureOf(const VexaColorSpecList* list) {
    const VexaColorSpec* best = nullptr;
    ForEachColorSpec(list, [&](const VexaColorSpec& spec) {
        // The strict comparison keeps the first of several with equal precedence. PREC is compared
        // as a signed number, so 0xFFFFFFFF ranks below 0.
        if (!best || static_cast<int32_t>(spec.PREC) > static_cast<int32_t>(best->PREC)) best = &spec;
    });
    switch (best ? best->METH : 0) {
        case kVexaEnumeratedColor:
            for (const auto& [colourSpace, feature] : kColourSpaceFeatures) {
                if (colourSpace == best->EnumCS) return feature;
            }
            return kOtherColourFeature;
        case kVexaRestrictedICC: return kRestrictedICCFeature;
        case kVexaAnyICC: return kAnyICCFeature;
        // A vendor method, like an empty list, adds no feature.
        default: return std::nullopt;
    }
}

// T.801 M.11.1. Each feature takes the next bit of the masks, from the top.
void WriteReaderRequirements(const VexaFileFormatInfo& info, VexaOutBuffer& out) {
    GrowingArray<uint16_t> standard;
    for (const uint16_t feature : kFixedFeatures) standard.Append(feature);
    if (const auto colour = ColourFeatureOf(info.colorSpecs)) standard.Append(*colour);
    // Features appended up to here go into both masks. The GML feature, which comes after this
    // point, goes into neither.
    const size_t numToDisplay = standard.size();
    if (info.gml) standard.Append(kGMLFeature);
    // Caps the total at 64 features, so that the masks fit in 8 bytes. There are at most 6
    // standard features, so the subtraction cannot wrap. UUID boxes beyond the cap are still
    // written, but not announced.
    const auto vendor = info.uuidBoxes.first(std::min(info.uuidBoxes.size(), kMaxFeatures - standard.size()));
    const size_t numFeatures = standard.size() + vendor.size();

    const size_t maskSize = (numFeatures + 7) / 8;
    const auto putMask = [&](auto includes) {
        for (size_t byte = 0; byte < maskSize; ++byte) {
            uint32_t bits = 0;
            // The first feature takes the top bit of the first byte, and bits past the last
            // feature are 0.
            for (size_t i = 8 * byte; i < 8 * byte + 8; ++i) bits = bits << 1 | (i < numFeatures && includes(i));
            out.PutByte(bits);
        }
    };
    size_t next = 0;
    // Each call claims the next bit, so the calls must follow the numbering of the features: the
    // standard ones, then the vendor ones. The fifth feature has index 4 and, in a mask of one
    // byte, gets 0x08.
    const auto putOwnMask = [&] { putMask([own = next++](size_t i) { return i == own; }); };

    out.PutByte(static_cast<uint32_t>(maskSize));
    // With five features to display, one for GML and one vendor feature, this mask is 11111010 and
    // the next one 11111000.
    putMask([&](size_t i) { return i < numToDisplay || i >= standard.size(); });
    putMask([&](size_t i) { return i < numToDisplay; });
    out.PutBigEndian(static_cast<uint32_t>(standard.size()), 2);
    for (const uint16_t feature : standard) {
        out.PutBigEndian(feature, 2);
        putOwnMask();
    }
    out.PutBigEndian(static_cast<uint32_t>(vendor.size()), 2);
    for (const VexaUUIDBox& box : vendor) {
        out.PutBytes(box.uuid, sizeof(box.uuid));
        putOwnMask();
    }
}

// T.800 I.5.3.1, I.5.3.2.
void WriteImageHeaderBoxes(const VexaImageHeaderInfo& header, VexaOutBuffer& out) {
    constexpr uint32_t kUnknownColourspace = 1, kNoRightsInformation = 0;
    // IsUniform reads the first depth byte, so there must be at least one component. Depth bytes
    // 7, 7 and 11 give 255 here and a "bpcc" box that lists all three.
    WriteBox(out, BoxType("ihdr"), [&] {
        PutFields(out, 4, {header.height, header.width});
        out.PutBigEndian(static_cast<uint32_t>(header.depthBytes.size()), 2);
        PutFields(out, 1,
                  {header.IsUniform() ? header.depthBytes[0] : kDepthsVary, kWaveletCompression, kUnknownColourspace,
                   kNoRightsInformation});
    });
    if (!header.IsUniform()) WriteDataBox(out, BoxType("bpcc"), header.depthBytes.data(), header.depthBytes.size());
}

void WriteEnumeratedColour(const VexaColorSpec& spec, VexaOutBuffer& out) {
    const VexaCIEParams& cie = spec.cie;
    // The default spaces are written as the plain ones without parameters. ReadCIEParams takes
    // that absence as a request for the defaults.
    if (spec.EnumCS == kVexaDefaultCIELab) return out.PutBigEndian(kVexaCIELab, 4);
    if (spec.EnumCS == kVexaDefaultCIEJab) return out.PutBigEndian(kVexaCIEJab, 4);
    out.PutBigEndian(spec.EnumCS, 4);
    if (spec.EnumCS != kVexaCIELab && spec.EnumCS != kVexaCIEJab) return;
    PutFields(out, 4, {cie.RL, cie.OL, cie.RA, cie.OA, cie.RB, cie.OB});
    if (spec.EnumCS != kVexaCIELab) return;
    Require(cie.illuminantKind == kVexaNamedIlluminant || cie.illuminantKind == kVexaColorTemperature,
            kVexaBadArgument);
    // A temperature goes into the low half under the tag "CT", so 5000 becomes 0x43541388.
    out.PutBigEndian(
        cie.illuminantKind == kVexaNamedIlluminant ? cie.illuminant : kColorTemperatureTag << 16 | cie.temperature, 4);
}

// T.800 I.5.3.3, T.801 M.11.7.2. There is no box for an unknown method.
bool HasBox(const VexaColorSpec& spec) {
    // Relies on the written methods being consecutive values, from the enumerated colour to the
    // vendor colour.
    return spec.METH >= kVexaEnumeratedColor && spec.METH <= kVexaVendorColor;
}

/// Those of the list that have a box, or else the enumerated colour space.
template <class Visit>
void ForEachWrittenColourSpec(const VexaFileFormatInfo& info, Visit visit) {
    bool isAnyWritten = false;
    ForEachColorSpec(info.colorSpecs, [&](const VexaColorSpec& spec) {
        if (!HasBox(spec)) return;
        isAnyWritten = true;
        visit(spec);
    });
    // Guarantees at least one visit, even if the list is NULL or holds unknown methods only.
    if (isAnyWritten) return;
    VexaColorSpec spec{};
    spec.METH = kVexaEnumeratedColor;
    spec.EnumCS = info.enumCS;
    visit(spec);
}

// T.800 I.5.2, I.5.3.3: a JP2 reader takes the first colour specification, so a file whose first one it cannot use
// is not branded for it.
bool IsJP2(const VexaFileFormatInfo& info) {
    std::optional<bool> isCompatible;
    ForEachWrittenColourSpec(info, [&](const VexaColorSpec& spec) {
        // Only the first visit decides.
        if (!isCompatible) isCompatible = IsJP2Compatible(&spec);
    });
    // There is a value here, because at least one specification is visited.
    return *isCompatible;
}

void WriteColourSpecBox(const VexaColorSpec& spec, VexaOutBuffer& out) {
    WriteBox(out, BoxType("colr"), [&] {
        PutFields(out, 1, {spec.METH, spec.PREC, spec.APPROX});
        if (spec.METH == kVexaEnumeratedColor) {
            WriteEnumeratedColour(spec, out);
        } else if (spec.METH == kVexaVendorColor) {
            out.PutBytes(spec.vendorUUID, sizeof(spec.vendorUUID));
            PutHostBytes(out, spec.vendorData, spec.vendorLength);
        } else {
            // HasBox lets through four methods, so the two ICC methods are what is left here.
            Require(spec.icc, kVexaBadArgument);
            PutHostBytes(out, spec.icc->data, spec.icc->size);
        }
    });
}

// T.800 I.5.3.4, I.5.3.5.
void WritePaletteBoxes(const VexaPalette& palette, std::span<const VexaChannelSource> mapping, VexaOutBuffer& out) {
    // By column, an array holds one column for all entries; by entry, it holds one entry with its
    // columns packed. For columns of 8 and 12 bits, the second value of entry 3 is at byte 6 of
    // columns[1] or at byte 1 of columns[3].
    const bool byColumn = palette.layout == kVexaPaletteByColumn;
    WriteBox(out, BoxType("pclr"), [&] {
        out.PutBigEndian(palette.numEntries, 2);
        out.PutByte(palette.numColumns);
        for (uint32_t c = 0; c < palette.numColumns; ++c) out.PutByte(palette.columnDepths[c]);
        // The box wants entry after entry in either layout, as ReadPaletteBox expects.
        for (size_t entry = 0; entry < palette.numEntries; ++entry) {
            for (size_t c = 0, offset = 0; c < palette.numColumns; ++c) {
                const size_t size = WholeBytesOf(palette.columnDepths[c]);
                const uint8_t* array = palette.columns[byColumn ? c : entry];
                Require(array, kVexaBadArgument);
                out.PutBytes(array + (byColumn ? entry * size : offset), size);
                offset += size;
            }
        }
    });
    WriteBox(out, BoxType("cmap"), [&] {
        for (const VexaChannelSource& source : mapping) {
            out.PutBigEndian(source.CMP, 2);
            PutFields(out, 1, {source.MTYP, source.PCOL});
        }
    });
}

struct GridResolution {
    explicit GridResolution(float pixelsPerMetre) {
        // An infinite value would never fall below 65536 in the loop.
        Require(std::isfinite(pixelsPerMetre), kVexaBadArgument);
        double value = pixelsPerMetre;
        // Scales the value until it fits in 16 bits: 118110 becomes 11811 with exponent 1.
        for (; value >= 65536; value /= 10) ++exponent;
        // Fractions are cut off, and what lies below 1, zero and negative values included, becomes
        // 1.
        numerator = static_cast<uint32_t>(std::max(value, 1.0));
    }

    uint32_t numerator, exponent = 0;
};

// T.800 I.5.3.7.
void WriteResolutionBox(const VexaFileFormatInfo& info, VexaOutBuffer& out) {
    // Both values are checked before the first byte of the box is written.
    const GridResolution vertical(info.resolutionV), horizontal(info.resolutionH);
    WriteBox(out, BoxType("res "), [&] {
        WriteBox(out, BoxType("resc"), [&] {
            // The vertical value precedes the horizontal one, here and in the exponents, and the
            // denominators are 1.
            PutFields(out, 2, {vertical.numerator, 1, horizontal.numerator, 1});
            PutFields(out, 1, {vertical.exponent, horizontal.exponent});
        });
    });
}

// T.800 I.5.3.
void WriteJP2Header(const VexaFileFormatInfo& info, VexaOutBuffer& out) {
    // Must stay first, since ReadJP2HeaderBox accepts no other box in this place.
    WriteImageHeaderBoxes(info.imageHeader, out);
    ForEachWrittenColourSpec(info, [&](const VexaColorSpec& spec) { WriteColourSpecBox(spec, out); });
    // A record made from a "cmap" box alone has no entries to write, so the flag decides and not
    // the pointer.
    if (info.hasPalette) WritePaletteBoxes(*info.palette, info.mapping, out);
    if (const VexaChannelDefs* defs = info.channelDefs) {
        WriteBox(out, BoxType("cdef"), [&] {
            out.PutBigEndian(defs->numChannels, 2);
            // The channel map is not written; a reader derives it from these definitions.
            for (uint32_t i = 0; i < defs->numChannels; ++i)
                PutFields(out, 2, {defs->Cn[i], defs->Typ[i], defs->Asoc[i]});
        });
    }
    if (info.hasResolution) WriteResolutionBox(info, out);
}

void WriteGMLBoxes(const VexaGMLData& gml, VexaOutBuffer& out) {
    WriteBox(out, BoxType("asoc"), [&] {
        WriteDataBox(out, BoxType("lbl "), gml.label, gml.labelLength);
        // The first node is part of the record and is therefore written in any case. Each node
        // becomes an inner association with its label directly before its XML, which is the order
        // that ReadGMLNode needs.
        for (const VexaGMLNode* node = &gml.first; node; node = node->next) {
            WriteBox(out, BoxType("asoc"), [&] {
                WriteDataBox(out, BoxType("lbl "), node->label, node->labelLength);
                WriteDataBox(out, BoxType("xml "), node->xml, node->xmlLength);
            });
        }
    });
}

}  // namespace

GrowingArray<VexaChannelSource> MappingOf(const VexaPalette& palette, size_t numComponents) {
    // An entry count of 0 wraps round in the subtraction and so fails the same test as 1025.
    Require(palette.numEntries - 1 < kMaxPaletteEntries && palette.numColumns - 1 < 255 && palette.columnDepths &&
                palette.columns && palette.layout <= kVexaPaletteByEntry,
            kVexaBadArgument);
    // The three arrays count only together. If one is missing, channel i takes column i, indexed
    // by component 0.
    const bool isGiven = palette.CMP && palette.MTYP && palette.PCOL;
    GrowingArray<VexaChannelSource> mapping;
    for (uint32_t i = 0; i < palette.numColumns; ++i) {
        const VexaChannelSource source = mapping.Append(
            isGiven ? VexaChannelSource{palette.CMP[i], palette.MTYP[i], palette.PCOL[i]} : VexaChannelSource{0, 1, i});
        // This holds for direct mappings too: their PCOL must also name a column.
        Require(source.CMP < numComponents && source.PCOL < palette.numColumns, kVexaBadArgument);
    }
    return mapping;
}

void WriteFileFormatBoxes(const VexaFileFormatInfo& info, VexaOutBuffer& out) {
    WriteBox(out, BoxType("jP  "), [&] { out.PutBigEndian(kSignature, 4); });
    WriteBox(out, BoxType("ftyp"), [&] {
        if (IsJP2(info)) {
            // The brand, a minor version of 0, and then the list of compatible brands. The other
            // branch leaves "jp2 " out of that list as well.
            PutFields(out, 4, {BoxType("jp2 "), 0, BoxType("jp2 "), BoxType("jpxb"), BoxType("jpx ")});
        } else {
            PutFields(out, 4, {BoxType("jpx "), 0, BoxType("jpxb"), BoxType("jpx ")});
        }
    });
    WriteBox(out, BoxType("rreq"), [&] { WriteReaderRequirements(info, out); });
    WriteBox(out, BoxType("jp2h"), [&] { WriteJP2Header(info, out); });
    for (const VexaXMLBox& xml : info.xmlBoxes) WriteDataBox(out, BoxType("xml "), xml.data, xml.length);
    if (info.gml) WriteGMLBoxes(*info.gml, out);
    for (const VexaUUIDBox& box : info.uuidBoxes) {
        WriteBox(out, BoxType("uuid"), [&] {
            out.PutBytes(box.uuid, sizeof(box.uuid));
            PutHostBytes(out, box.data, box.length);
        });
    }
    // ReadBoxHeader takes a length of 0 as a box that runs to the end of the file. Unless the
    // length is filled in later, the code stream must therefore be the last thing in the file.
    PutFields(out, 4, {0, BoxType("jp2c")});
}
