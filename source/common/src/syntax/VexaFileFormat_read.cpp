// The framing of boxes, and the boxes at the top level.

#include <string_view>

#include "syntax/VexaBoxReader.h"

// Leaves the input at the first byte of the payload. The length in the file counts the header too:
// a signature box has length 12, so its payload is 4 bytes and its end lies 4 bytes further on.
VexaBox VexaBoxReader::ReadBoxHeader(int32_t cutCode) {
    VexaFieldReader in = input.Take(kBoxHeaderSize, cutCode);
    uint32_t length = in.U32();
    const uint32_t type = in.U32();
    uint32_t headerSize = kBoxHeaderSize;
    // A length of 1 announces a 64-bit length after the type, which makes the header 16 bytes
    // long.
    if (length == 1) {
        length = input.Take(8, kVexaBadBoxHeader).ReadUIntBE(8);  // The low half of XLBox.
        headerSize += 8;
    }
    // Such a box has no known end, so its payload size is given as 0 and callers must look at
    // runsToEndOfFile.
    if (length == 0) return {type, 0, input.Tell(), true};
    Require(length >= headerSize, kVexaBadBoxHeader);
    return {type, length - headerSize, input.Tell() + (length - headerSize), false};
}

VexaBox VexaBoxReader::ReadSubBoxHeader(int32_t cutCode) {
    const VexaBox box = ReadBoxHeader(cutCode);
    // A box within another one is bounded by its parent, so it cannot run to the end of the file.
    Require(!box.runsToEndOfFile, kVexaTruncatedBox);
    return box;
}

void VexaBoxReader::SkipBox(const VexaBox& box) {
    if (!HasMore(box)) return;
    input.Seek(box.end - 1);
    // Taking the last byte, rather than seeking past it, proves that the file reaches the end of
    // the box.
    input.Take(1, kVexaTruncatedBox);
}

VexaFieldReader VexaBoxReader::Fields(const VexaBox& box, size_t n) {
    // Bounded by the box and not just by the file, so that fields cannot run into the next box.
    Require(n <= Remaining(box), kVexaTruncatedBox);
    return input.Take(n, kVexaTruncatedBox);
}

// The bytes are gathered as they come, so that a length that the file does not back allocates nothing.
uint8_t* VexaBoxReader::ReadRest(const VexaBox& box, uint32_t& size) {
    VexaOutBuffer bytes;
    while (HasMore(box)) {
        const size_t n = std::min(Remaining(box), VexaDecDataMgr::kBufferSize);
        Require(input.EnsureBytes(n), kVexaDataTooShort);
        input.ReadBytes(bytes.Extend(n), n);
    }
    size = static_cast<uint32_t>(bytes.size());
    return arena.Copy(bytes.data(), bytes.size());
}

namespace {

// T.800 I.5.1.
void ReadSignatureBox(VexaBoxReader& reader, const VexaBox& box) {
    Require(box.payloadSize == kSignatureBoxSize - kBoxHeaderSize, kVexaBadBox);
    Require(reader.Fields(box).U32() == kSignature, kVexaBadBox);
}

// T.800 I.5.2. No brand is refused.
void ReadFileTypeBox(VexaBoxReader& reader, const VexaBox& box) {
    // The brand and the minor version must be present; the compatibility list after them is
    // ignored.
    reader.Fields(box).Take(8);
}

// T.801 M.11.1. Only its form is checked.
void ReadReaderRequirementsBox(VexaBoxReader& reader, const VexaBox& box) {
    VexaFieldReader in = reader.Fields(box);
    const size_t maskSize = in.U8();
    Require(maskSize <= 8, kVexaBadBox);
    // The two masks for the whole file come first. After them, a standard feature takes 2 bytes
    // and its mask, and a vendor feature 16 bytes and its mask. With a mask of 1 byte, five
    // standard features take 5 * 3 = 15 bytes.
    in.Take(2 * maskSize);
    in.Take(in.U16() * (2 + maskSize));
    in.Take(in.U16() * (16 + maskSize));
}

VexaXMLBox ReadXMLBox(VexaBoxReader& reader, const VexaBox& box) {
    VexaXMLBox xml{};
    xml.data = reader.ReadRest(box, xml.length);
    return xml;
}

VexaUUIDBox ReadUUIDBox(VexaBoxReader& reader, const VexaBox& box) {
    VexaUUIDBox record{};
    std::ranges::copy(reader.Fields(box, sizeof(record.uuid)).Take(sizeof(record.uuid)), record.uuid);
    record.data = reader.ReadRest(box, record.length);
    return record;
}

/// The next box of an association, which must end within it.
VexaBox ReadAssociatedBoxHeader(VexaBoxReader& reader, const VexaBox& association) {
    const VexaBox box = reader.ReadSubBoxHeader();
    Require(box.end <= association.end, kVexaBadBox);
    return box;
}

/// The contents of the next box of an association; NULL if there is none, or if it is of another type.
uint8_t* ReadAssociated(VexaBoxReader& reader, const VexaBox& association, uint32_t type, uint32_t& size) {
    if (!reader.HasMore(association)) return nullptr;
    const VexaBox box = ReadAssociatedBoxHeader(reader, association);
    // For another type, only the header has been consumed. The caller must skip the enclosing box
    // to get past the rest.
    return box.type == type ? reader.ReadRest(box, size) : nullptr;
}

bool BeginsWith(const uint8_t* label, uint32_t size, std::string_view prefix) {
    // A label that was not found is NULL with a length of 0, so the size test keeps it from being
    // read.
    return size >= prefix.size() && std::equal(prefix.begin(), prefix.end(), label);
}

std::optional<VexaGMLNode> ReadGMLNode(VexaBoxReader& reader, const VexaBox& parent) {
    const VexaBox box = ReadAssociatedBoxHeader(reader, parent);
    VexaGMLNode node{};
    if (box.type == BoxType("asoc")) node.label = ReadAssociated(reader, box, BoxType("lbl "), node.labelLength);
    // The XML must come directly after the label, as only the next box is looked at.
    if (node.label) node.xml = ReadAssociated(reader, box, BoxType("xml "), node.xmlLength);
    // Whatever was left unread, the input now stands at the next sibling.
    reader.SkipBox(box);
    return node.xml ? std::optional(node) : std::nullopt;
}

/// NULL for an association of another kind.
VexaGMLData* ReadGMLData(VexaBoxReader& reader, const VexaBox& box) {
    VexaGMLData data{};
    data.label = ReadAssociated(reader, box, BoxType("lbl "), data.labelLength);
    // Returning early leaves the input within the box; ReadFileFormat skips the remainder.
    if (!BeginsWith(data.label, data.labelLength, "gml.data") || !reader.HasMore(box)) return nullptr;
    // A node without XML becomes an empty one, whose missing label fails the test below.
    data.first = ReadGMLNode(reader, box).value_or(VexaGMLNode{});
    if (!BeginsWith(data.first.label, data.first.labelLength, "gml.root-instance")) return nullptr;

    VexaGMLData* record = reader.arena.Copy(&data);
    // The chain must start from the copy in the arena, since the local record is gone after the
    // return. Nodes without XML are left out of it.
    for (VexaGMLNode* last = &record->first; reader.HasMore(box);) {
        if (const auto node = ReadGMLNode(reader, box)) last = last->next = reader.arena.Copy(&*node);
    }
    return record;
}

// The growing lists end with ReadFileFormat, so their records move to the arena. An empty list
// gives an empty span with NULL.
template <class T>
std::span<T> Keep(VexaBlkAllocator& arena, const GrowingArray<T>& records) {
    return {records.empty() ? nullptr : arena.Copy(records.data(), records.size()), records.size()};
}

}  // namespace

VexaFileFormatInfo ReadFileFormat(VexaDecDataMgr& input, VexaBlkAllocator& arena) {
    Require(input.EnsureBytes(kBoxHeaderSize), kVexaBadBox);
    // The low 32 bits of the 8 bytes are the box type. Peeking leaves the position alone, so the
    // loop still reads and checks the whole signature box, and a file of another format gets
    // kVexaMismatch.
    Require(input.Peek(kBoxHeaderSize, kVexaBadBox).ReadUIntBE(kBoxHeaderSize) == BoxType("jP  "), kVexaMismatch);

    VexaBoxReader reader(input, arena);
    VexaFileFormatInfo info;
    GrowingArray<VexaXMLBox> xmlBoxes;
    GrowingArray<VexaUUIDBox> uuidBoxes;
    while (input.EnsureBytes(kBoxHeaderSize)) {
        const VexaBox box = reader.ReadBoxHeader();
        // Tested before the open-ended case below, because a code stream may run to the end of the
        // file; its length is then reported as 0. The input is left at the first byte of the code
        // stream.
        if (box.type == BoxType("jp2c")) {
            info.codestreamLength = box.payloadSize;
            info.xmlBoxes = Keep(arena, xmlBoxes);
            info.uuidBoxes = Keep(arena, uuidBoxes);
            return info;
        }
        if (box.runsToEndOfFile) break;
        switch (box.type) {
            case BoxType("jP  "): ReadSignatureBox(reader, box); break;
            case BoxType("ftyp"): ReadFileTypeBox(reader, box); break;
            case BoxType("rreq"): ReadReaderRequirementsBox(reader, box); break;
            case BoxType("jp2h"): ReadJP2HeaderBox(reader, box, info); break;
            case BoxType("jplh"): ReadCompositingLayerHeaderBox(reader, box, info); break;
            case BoxType("xml "): xmlBoxes.Append(ReadXMLBox(reader, box)); break;
            case BoxType("uuid"): uuidBoxes.Append(ReadUUIDBox(reader, box)); break;
            case BoxType("asoc"):
                // The first association that holds GML data is kept, and later ones are not
                // parsed.
                if (!info.gml) info.gml = ReadGMLData(reader, box);
                break;
            default: break;
        }
        // Brings the input to the next box, whether this one was unknown, read in part or read in
        // full.
        reader.SkipBox(box);
    }
    // The file ended, or a box of another type ran to its end, before a code stream was found.
    Raise(kVexaBadBox);
}
