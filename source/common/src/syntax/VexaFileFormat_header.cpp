// The boxes that describe the image: those inside the JP2 header and the compositing layer header.

#include "geometry/VexaGeometry.h"
#include "syntax/VexaBoxReader.h"

namespace {

constexpr uint32_t kMaxBoxDepth = 38;
// Height and width take 4 bytes each, the component count 2, and four single-byte fields the rest:
// 4 + 4 + 2 + 4 = 14.
constexpr uint32_t kImageHeaderSize = 14;
// Four 16-bit numbers and two 8-bit exponents.
constexpr uint32_t kResolutionSize = 10;
constexpr uint8_t kChromaKeyOpacity = 2;

// T.800 I.5.3.1.
void ReadImageHeaderBox(VexaBoxReader& reader, const VexaBox& box, VexaImageHeaderInfo& header) {
    Require(box.type == BoxType("ihdr"), kVexaMissingImageHeader);
    Require(box.payloadSize == kImageHeaderSize, kVexaBadBox);
    VexaFieldReader in = reader.Fields(box);
    header.height = in.U32();
    header.width = in.U32();
    const uint16_t numComponents = in.U16();
    // VexaImageHeaderInfo::IsUniform reads the first depth byte, so there must be at least one.
    Require(numComponents != 0, kVexaBadBox);
    header.depthBytes = reader.arena.NewArray<uint8_t>(numComponents);
    // A value of 255 leaves the depths to the "bpcc" box. Another one, such as 7 for unsigned
    // samples of 8 bits, holds for all the components.
    if (const uint8_t BPC = in.U8(); BPC != kDepthsVary) {
        Require(DepthOfByte(BPC) <= kMaxBoxDepth + (BPC >> 7), kVexaBadBox);
        // A depth that the box may state but that exceeds kMaxSampleDepth gets an error of its
        // own, apart from that of a malformed box.
        Require(DepthOfByte(BPC) <= kMaxSampleDepth, kVexaUnsupported);
        std::ranges::fill(header.depthBytes, BPC);
    }
    Require(in.U8() == kWaveletCompression, kVexaBadBox);
}

// T.800 I.5.3.2.
void ReadBitsPerComponentBox(VexaBoxReader& reader, const VexaBox& box, VexaImageHeaderInfo& header) {
    // The copy below fills the array that was allocated for "ihdr", so the sizes must agree
    // exactly.
    Require(box.payloadSize == header.depthBytes.size(), kVexaSyntaxError);
    std::ranges::copy(reader.Fields(box).Take(box.payloadSize), header.depthBytes.begin());
}

// T.800 I.5.3.4.
void ReadPaletteBox(VexaBoxReader& reader, const VexaBox& box, VexaFileFormatInfo& info) {
    VexaFieldReader in = reader.Fields(box);
    VexaPalette palette{};
    palette.numEntries = in.U16();
    palette.numColumns = in.U8();
    Require(!info.hasPalette && palette.numEntries <= kMaxPaletteEntries, kVexaBadBox);
    // Each column has one depth byte, so this bounds the two arrays before they are allocated.
    Require(palette.numColumns <= in.Remaining(), kVexaBadBox);
    palette.columnDepths = reader.arena.NewArray<uint32_t>(palette.numColumns).data();
    palette.columns = reader.arena.NewArray<uint8_t*>(palette.numColumns).data();
    // The bytes of one entry over all columns: depths of 8, 8 and 12 bits give 1 + 1 + 2 = 4.
    size_t entrySize = 0;
    for (uint32_t c = 0; c < palette.numColumns; ++c) {
        palette.columnDepths[c] = in.U8();
        Require(DepthOfByte(palette.columnDepths[c]) <= kMaxBoxDepth, kVexaBadBox);
        entrySize += WholeBytesOf(palette.columnDepths[c]);
    }
    // Checked before the columns are allocated, so that their size is backed by the box.
    Require(palette.numEntries * entrySize <= in.Remaining(), kVexaBadBox);

    const std::span<const uint8_t> entries = in.Take(palette.numEntries * entrySize);
    // The box stores entry after entry, while the record keeps an array for each column. With
    // entries of 4 bytes and a 2-byte column at offset 2, entry 3 is taken from byte 3 * 4 + 2 =
    // 14 and goes to byte 6 of its column.
    for (size_t c = 0, offset = 0; c < palette.numColumns; ++c) {
        const size_t size = WholeBytesOf(palette.columnDepths[c]);
        palette.columns[c] = reader.arena.NewArray<uint8_t>(palette.numEntries * size).data();
        for (size_t e = 0; e < palette.numEntries; ++e) {
            std::ranges::copy(entries.subspan(e * entrySize + offset, size), palette.columns[c] + e * size);
        }
        offset += size;
    }
    info.palette = reader.arena.Copy(&palette);
    info.hasPalette = true;
}

/// Puts the columns in the order of the mapping, which follows them there. Those that it does not name fill the gaps.
void ReorderColumns(VexaBlkAllocator& arena, VexaPalette& palette, size_t numMappings) {
    // The caller has checked that there are at least as many mappings as columns, so each column
    // finds a slot.
    const std::span<uint8_t*> columns = arena.NewArray<uint8_t*>(numMappings);
    const std::span<uint32_t> depths = arena.NewArray<uint32_t>(numMappings);
    // The NULL left behind marks a column as moved. A second mapping to it then fails the check
    // below, and the loop that fills the gaps passes over it.
    const auto move = [&](size_t from, size_t to) {
        columns[to] = std::exchange(palette.columns[from], nullptr);
        depths[to] = palette.columnDepths[from];
    };
    for (size_t i = 0; i < numMappings; ++i) {
        // MTYP 0 uses the component directly, without a column, so the slot stays open as a gap.
        if (palette.MTYP[i] == 0) continue;
        Require(palette.PCOL[i] < palette.numColumns && palette.columns[palette.PCOL[i]], kVexaBadBox);
        move(palette.PCOL[i], i);
        // The column now stands at the index of its mapping. Columns A, B, C with PCOL 2, 0, 1
        // become C, A, B with PCOL 0, 1, 2.
        palette.PCOL[i] = static_cast<uint8_t>(i);
    }
    // The search for a gap relies on NewArray handing out NULL pointers. It stays in range,
    // because while a column is left, fewer than numColumns slots are taken. If columns A, B meet
    // a direct mapping and then one to column 1, B keeps slot 1 and A fills slot 0.
    for (size_t c = 0, gap = 0; c < palette.numColumns; ++c) {
        if (!palette.columns[c]) continue;
        while (columns[gap]) ++gap;
        move(c, gap);
    }
    palette.columns = columns.data();
    palette.columnDepths = depths.data();
}

// T.800 I.5.3.5.
void ReadComponentMappingBox(VexaBoxReader& reader, const VexaBox& box, VexaFileFormatInfo& info) {
    VexaFieldReader in = reader.Fields(box);
    // An entry has 2 + 1 + 1 bytes. The division drops an incomplete one at the end, so 10 bytes
    // give 2 entries.
    const size_t count = box.payloadSize / 4;
    // Without a palette the record has no columns, so ReorderColumns accepts direct mappings
    // alone.
    if (!info.palette) info.palette = reader.arena.New<VexaPalette>();
    VexaPalette& palette = *info.palette;
    // ReorderColumns needs a slot for each column, named by a mapping or not.
    Require(palette.numColumns <= count, kVexaBadBox);
    palette.CMP = reader.arena.NewArray<uint32_t>(count).data();
    palette.MTYP = reader.arena.NewArray<uint8_t>(count).data();
    palette.PCOL = reader.arena.NewArray<uint8_t>(count).data();
    for (size_t i = 0; i < count; ++i) {
        palette.CMP[i] = in.U16();
        palette.MTYP[i] = in.U8();
        palette.PCOL[i] = in.U8();
        Require(palette.CMP[i] < info.imageHeader.depthBytes.size(), kVexaBadBox);
    }
    ReorderColumns(reader.arena, palette, count);
}

// The two default spaces pass as well. WriteEnumeratedColour turns them back into the plain CIELab
// and CIEJab numbers.
bool CheckEnumCS(uint32_t value) {
    return value <= 1 || value == 3 || value == 4 || value == 9 || (value >= 11 && value <= 25) ||
           value == kVexaDefaultCIELab || value == kVexaDefaultCIEJab;
}

// T.801 M.11.7.4.
void ReadCIEParams(VexaFieldReader in, VexaCIEType type, std::span<const uint8_t> depthBytes, VexaCIEParams& cie) {
    // The depths of the second and third components go into the default offsets, so those
    // components must exist.
    Require(depthBytes.size() >= 3, kVexaTruncatedBox);
    cie.type = type;
    // The parameters are optional: a box that ends after EnumCS asks for the defaults.
    if (in.Remaining() == 0) {
        SetDefaultCIEParams(type, &cie, DepthOfByte(depthBytes[1]), DepthOfByte(depthBytes[2]));
        return;
    }
    for (uint32_t* field : {&cie.RL, &cie.OL, &cie.RA, &cie.OA, &cie.RB, &cie.OB}) *field = in.U32();
    if (type != kVexaLabParams) return;
    // The high half tells the two forms apart. 0x43541964 begins with the tag "CT", so its low
    // half 0x1964 is a temperature of 6500; a value without the tag is kept whole as a named
    // illuminant.
    if (const uint32_t illuminant = in.U32(); illuminant >> 16 == kColorTemperatureTag) {
        cie.illuminantKind = kVexaColorTemperature;
        cie.temperature = static_cast<uint16_t>(illuminant);
    } else {
        cie.illuminantKind = kVexaNamedIlluminant;
        cie.illuminant = illuminant;
    }
}

// T.800 I.5.3.3, T.801 M.11.7.2.
void ReadColourSpecBox(VexaBoxReader& reader, const VexaBox& box, VexaFileFormatInfo& info) {
    VexaColorSpec& spec = *reader.arena.New<VexaColorSpec>();
    // Each call of Fields goes on where the one before it stopped, so the calls for this box must
    // follow the order of its fields.
    VexaFieldReader in = reader.Fields(box, 3);
    for (uint32_t* field : {&spec.METH, &spec.PREC, &spec.APPROX}) *field = in.U8();
    switch (spec.METH) {
        case kVexaEnumeratedColor:
            spec.EnumCS = reader.Fields(box, 4).U32();
            Require(CheckEnumCS(spec.EnumCS), kVexaMismatch);
            if (spec.EnumCS == kVexaCIELab || spec.EnumCS == kVexaCIEJab) {
                ReadCIEParams(reader.Fields(box), spec.EnumCS == kVexaCIELab ? kVexaLabParams : kVexaJabParams,
                              info.imageHeader.depthBytes, spec.cie);
            }
            break;
        case kVexaRestrictedICC:
        case kVexaAnyICC:
            spec.icc = reader.arena.New<VexaICCProfile>();
            spec.icc->data = reader.ReadRest(box, spec.icc->size);
            break;
        case kVexaVendorColor:
            std::ranges::copy(reader.Fields(box, sizeof(spec.vendorUUID)).Take(sizeof(spec.vendorUUID)),
                              spec.vendorUUID);
            // The data after the UUID may be absent; vendorData is then not set.
            if (reader.HasMore(box)) spec.vendorData = reader.ReadRest(box, spec.vendorLength);
            break;
        // An unknown method is still listed, with its three leading fields. HasBox keeps it from
        // being written.
        default: break;
    }
    // Created with the first specification, so a NULL list means that there was no "colr" box.
    if (!info.colorSpecs) info.colorSpecs = reader.arena.New<VexaColorSpecList>();
    (reader.lastColorSpec ? reader.lastColorSpec->next : info.colorSpecs->first) = &spec;
    // The reader remembers the tail, so specifications from the JP2 header and from layer headers
    // form one list in file order. The order matters, since IsJP2 judges by the first that is
    // written.
    reader.lastColorSpec = &spec;
    ++info.colorSpecs->count;
}

/// Lists the colour channels in the order of their colours, and then the other channels in ascending order.
void BuildChannelMap(VexaChannelDefs& defs) {
    // One above the largest 16-bit channel number, so it cannot be mistaken for a Cn from the box.
    constexpr uint32_t kUnassigned = 0x10000;
    const std::span<uint32_t> map(defs.channelMap, defs.numChannels);
    const auto numColours = static_cast<uint32_t>(std::count(defs.Typ, defs.Typ + map.size(), kVexaColorChannel));
    const OwnedArray<bool> isListed(map.size());
    std::ranges::fill(map, kUnassigned);
    for (size_t i = 0; i < map.size(); ++i) {
        // Colours count from 1. An Asoc of 0 wraps to the largest value and so fails the range
        // check below.
        const uint32_t colour = defs.Asoc[i] - 1;
        // The first definition of a colour wins; later ones for the same colour are passed over
        // here.
        if (defs.Typ[i] != kVexaColorChannel || colour >= numColours || map[colour] != kUnassigned) continue;
        map[colour] = defs.Cn[i];
        // In a layer, Cn may exceed the number of definitions, and such a channel has no flag to
        // set.
        if (defs.Cn[i] < map.size()) isListed[defs.Cn[i]] = true;
    }
    // The colours must be exactly 1 to numColours, each with a channel; a missing one leaves its
    // slot unassigned.
    Require(std::ranges::count(map.first(numColours), kUnassigned) == 0, kVexaSyntaxError);
    // At most numColours flags are set, so enough unlisted channels remain below map.size() and
    // the index stays in range. If channel 0 is opacity and channels 1, 2, 3 have colours 3, 2, 1,
    // the map becomes 3, 2, 1, 0.
    for (uint32_t channel = 0, next = numColours; next < map.size(); ++channel) {
        if (!isListed[channel]) map[next++] = channel;
    }
}

// T.800 I.5.3.6. A compositing layer may use other channels than the components of the image.
void ReadChannelDefinitionBox(VexaBoxReader& reader, const VexaBox& box, bool inLayer, VexaFileFormatInfo& info) {
    VexaFieldReader in = reader.Fields(box);
    VexaChannelDefs defs{};
    defs.numChannels = in.U16();
    Require(inLayer || defs.numChannels >= info.imageHeader.depthBytes.size(), kVexaBadBox);
    // Three 16-bit fields for each definition, checked before the four arrays are allocated.
    Require(6 * size_t{defs.numChannels} <= in.Remaining(), kVexaTruncatedBox);
    for (uint32_t** array : {&defs.channelMap, &defs.Cn, &defs.Typ, &defs.Asoc}) {
        *array = reader.arena.NewArray<uint32_t>(defs.numChannels).data();
    }
    for (uint32_t i = 0; i < defs.numChannels; ++i) {
        for (uint32_t* array : {defs.Cn, defs.Typ, defs.Asoc}) array[i] = in.U16();
        Require(defs.Typ[i] <= kVexaPremultipliedChannel || defs.Typ[i] == kVexaUnspecifiedChannel, kVexaBadBox);
        Require(inLayer || defs.Cn[i] < defs.numChannels, kVexaBadBox);
    }
    // Needs all definitions in place, as it counts the colour channels before it assigns them.
    BuildChannelMap(defs);
    info.channelDefs = reader.arena.Copy(&defs);
}

// The value is numerator / denominator * 10^exponent: 28350 / 1 with an exponent byte of 0xFF,
// read as -1, gives 2835.
float GridResolution(uint16_t numerator, uint16_t denominator, int8_t exponent) {
    Require(denominator != 0, kVexaBadBox);
    float value = static_cast<float>(numerator) / static_cast<float>(denominator);
    for (int e = 0; e < exponent; ++e) value *= 10;
    for (int e = 0; e > exponent; --e) value /= 10;
    return value;
}

// T.800 I.5.3.7. Of the capture and the display resolution, the later counts.
void ReadResolutionBox(VexaBoxReader& reader, const VexaBox& parent, VexaFileFormatInfo& info) {
    // Set even if neither sub-box follows; the two values then stay as they were.
    info.hasResolution = true;
    reader.ForEachSubBox(parent, kVexaBadBoxHeader, [&](const VexaBox& box) {
        if (box.type != BoxType("resc") && box.type != BoxType("resd")) return;
        // The capture box must have exactly 10 bytes, while the display box may be longer and has
        // its surplus ignored.
        Require(box.type == BoxType("resc") ? box.payloadSize == kResolutionSize : box.payloadSize >= kResolutionSize,
                kVexaBadBox);
        VexaFieldReader in = reader.Fields(box, kResolutionSize);
        // Declarators are evaluated from left to right, so the reads follow the file: the vertical
        // fraction, then the horizontal one, then the exponents in the same order.
        const uint16_t VRcN = in.U16(), VRcD = in.U16(), HRcN = in.U16(), HRcD = in.U16();
        info.resolutionV = GridResolution(VRcN, VRcD, static_cast<int8_t>(in.U8()));
        info.resolutionH = GridResolution(HRcN, HRcD, static_cast<int8_t>(in.U8()));
    });
}

// T.801 M.11.7.6.
void ReadOpacityBox(VexaBoxReader& reader, const VexaBox& box, VexaFileFormatInfo& info) {
    VexaFieldReader in = reader.Fields(box);
    info.opacity = reader.arena.New<VexaOpacity>();
    info.opacity->OTyp = in.U8();
    // The other types have no further fields that are used here.
    if (info.opacity->OTyp != kChromaKeyOpacity) return;

    VexaChromaKey key{in.U8(), nullptr};
    // A key value takes at least one byte, so this bounds the allocation below.
    Require(key.numChannels <= in.Remaining(), kVexaTruncatedBox);
    // The size of each key value comes from the depth of the component with the same index.
    Require(key.numChannels <= info.imageHeader.depthBytes.size(), kVexaMismatch);
    key.values = reader.arena.NewArray<int32_t>(key.numChannels).data();
    for (uint32_t i = 0; i < key.numChannels; ++i) {
        const uint32_t size = WholeBytesOf(info.imageHeader.depthBytes[i]);
        Require(size <= 4, kVexaUnsupported);
        const uint32_t paddingBits = 8 * size - DepthOfByte(info.imageHeader.depthBytes[i]);
        key.values[i] = static_cast<int32_t>(in.ReadUIntBE(size) & ~uint32_t{0} >> paddingBits);
    }
    info.opacity->chromaKey = reader.arena.Copy(&key);
}

}  // namespace

// T.800 I.5.3.
void ReadJP2HeaderBox(VexaBoxReader& reader, const VexaBox& parent, VexaFileFormatInfo& info) {
    // "ihdr" must be the first box, because the palette mappings, channel definitions and depths
    // after it are checked against its components.
    ReadImageHeaderBox(reader, reader.ReadBoxHeader(), info.imageHeader);
    reader.ForEachSubBox(parent, kVexaBadBoxHeader, [&](const VexaBox& box) {
        switch (box.type) {
            case BoxType("bpcc"): return ReadBitsPerComponentBox(reader, box, info.imageHeader);
            case BoxType("pclr"): return ReadPaletteBox(reader, box, info);
            case BoxType("cmap"): return ReadComponentMappingBox(reader, box, info);
            case BoxType("colr"): return ReadColourSpecBox(reader, box, info);
            case BoxType("cdef"): return ReadChannelDefinitionBox(reader, box, false, info);
            case BoxType("res "): return ReadResolutionBox(reader, box, info);
            default: return;
        }
    });
}

// T.801 M.11.7. A layer has either an opacity box or channel definitions, and the first counts.
void ReadCompositingLayerHeaderBox(VexaBoxReader& reader, const VexaBox& parent, VexaFileFormatInfo& info) {
    // This flag lasts for one layer header, whereas info.opacity outlives it. An opacity box in an
    // earlier layer header therefore also makes a "cdef" box here be passed over.
    bool hasChannels = false;
    reader.ForEachSubBox(parent, kVexaTruncatedBox, [&](const VexaBox& box) {
        // Detects a cut-off box before its fields are read. For a box larger than the buffer
        // limit, this covers only the part up to that limit.
        Require(reader.input.EnsureBytes(std::min<size_t>(box.payloadSize, VexaDecDataMgr::kMaxBufferSize)),
                kVexaTruncatedBox);
        if (box.type == BoxType("cgrp")) {
            reader.ForEachSubBox(box, kVexaTruncatedBox, [&](const VexaBox& member) {
                if (member.type == BoxType("colr")) ReadColourSpecBox(reader, member, info);
            });
        } else if (box.type == BoxType("res ")) {
            ReadResolutionBox(reader, box, info);
        } else if (box.type == BoxType("opct") && !hasChannels) {
            ReadOpacityBox(reader, box, info);
            hasChannels = true;
        } else if (box.type == BoxType("cdef") && !hasChannels && !info.opacity) {
            ReadChannelDefinitionBox(reader, box, true, info);
            hasChannels = true;
        }
    });
}
