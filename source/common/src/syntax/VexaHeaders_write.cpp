/*
 * Serialises a VexaMainHeader into marker segments that the reader in this module parses back.
 * WriteHeaderMarkers picks the segments and their order, WriteSegment frames each with its marker
 * and length, and the small writers fill in only the fields. Main headers start with SOC and SIZ,
 * tile-part headers with SOT, and the latter end with SOD. COD precedes the quantisation segments,
 * so that a reader knows the level count when it checks their bands.
 */
#include "syntax/VexaHeaders.h"

namespace {

template <class WriteFields>
void WriteSegment(VexaOutBuffer& out, VexaMarker marker, WriteFields writeFields) {
    out.PutBigEndian(marker, kMarkerSize);
    const size_t start = out.size();
    out.PutBigEndian(0, 2);
    writeFields();
    // The length is known only once the fields are out, so two zero bytes hold its place. It
    // counts itself but not the marker: ten bytes of fields give 12. The total must fit in 16
    // bits.
    out.PatchBigEndian(start, out.size() - start, 2);
}

void WriteSIZ(const VexaImageSize& siz, VexaOutBuffer& out) {
    out.PutBigEndian(0, 2);  // Rsiz: no profile is claimed.
    for (const uint32_t field :
         {siz.Xsiz, siz.Ysiz, siz.XOsiz, siz.YOsiz, siz.XTsiz, siz.YTsiz, siz.XTOsiz, siz.YTOsiz}) {
        out.PutBigEndian(field, 4);
    }
    out.PutBigEndian(static_cast<uint32_t>(siz.depths.size()), 2);
    for (size_t c = 0; c < siz.depths.size(); ++c) {
        for (const uint32_t field : {siz.depths[c] - 1, siz.XRsiz[c], siz.YRsiz[c]}) out.PutByte(field);
    }
}

void WriteSOT(const VexaTilePart& part, VexaOutBuffer& out) {
    out.PutBigEndian(part.Isot, 2);
    // With the marker, length and Isot before it, this lands at kPsotOffset from the start of the
    // SOT, where the caller patches it.
    out.PutBigEndian(part.Psot, 4);
    out.PutByte(part.TPsot);
    out.PutByte(part.TNsot);
}

uint32_t FlagByte(std::initializer_list<bool> fromBitZeroUp) {
    uint32_t byte = 0;
    // The first flag becomes bit 0: {true, false, true} gives 5.
    for (int bit = 0; const bool flag : fromBitZeroUp) byte |= uint32_t{flag} << bit++;
    return byte;
}

bool HasPrecincts(const VexaCodingStyle& style) {
    // Looks only at the resolutions in use. The flag in Scod or Scoc and the presence of the size
    // bytes both rest on this answer, so they agree.
    for (int r = 0; r <= style.numLevels; ++r) {
        if (style.PPx[r] != kNoPrecinctPartition || style.PPy[r] != kNoPrecinctPartition) return true;
    }
    return false;
}

// T.800 Table A.15.
void WriteComponentStyle(const VexaCodingStyle& style, VexaOutBuffer& out) {
    const VexaCodeBlockStyle& block = style.blockStyle;
    out.PutByte(style.numLevels);
    out.PutByte(style.xcb - 2);
    out.PutByte(style.ycb - 2);
    // The order must match the bits 0 to 5 that ReadComponentStyle unpacks.
    out.PutByte(FlagByte({block.bypass, block.resetContexts, block.termAll, block.verticallyCausal,
                          block.predictableTerm, block.segmentationSymbols}));
    // Inverted: 0 stands for the irreversible transform.
    out.PutByte(!style.isIrreversible);
    if (!HasPrecincts(style)) return;
    // PPx 7 and PPy 8 give 0x87; each must fit in four bits.
    for (int r = 0; r <= style.numLevels; ++r) out.PutByte(style.PPx[r] | style.PPy[r] << 4);
}

void WriteCOD(const VexaCodingStyle& style, VexaOutBuffer& out) {
    out.PutByte(FlagByte({HasPrecincts(style), style.useSOP, style.useEPH}));
    out.PutByte(style.progressionOrder);
    out.PutBigEndian(style.numLayers, 2);
    out.PutByte(style.useMCT);
    WriteComponentStyle(style, out);
}

// T.800 A.6.4: no quantisation, or scalar expounded.
void WriteQuantisation(const VexaQuantStyle& style, int levels, VexaOutBuffer& out) {
    // Two guard bits with quantisation give 0x42. A style that was read as derived goes out
    // expounded, with its filled-in value for each band.
    out.PutByte(style.guardBits << 5 | (style.isQuantized ? 2 : 0));
    for (int b = 0; b < NumBands(levels); ++b) {
        if (style.isQuantized) {
            out.PutBigEndian(style.exponents[b] << 11 | style.mantissas[b], 2);
        } else {
            out.PutByte(style.exponents[b] << 3);
        }
    }
}

}  // namespace

void WriteHeaderMarkers(const VexaMainHeader& header, VexaOutBuffer& out) {
    const int levels = header.codingStyle.numLevels;
    const auto writeForComponent = [&](VexaMarker marker, int32_t component, auto writeFields) {
        WriteSegment(out, marker, [&] {
            out.PutBigEndian(component, header.ComponentFieldSize());
            writeFields();
        });
    };

    if (header.isMainHeader) {
        out.PutBigEndian(kSOC, kMarkerSize);
        WriteSegment(out, kSIZ, [&] { WriteSIZ(header.imageSize, out); });
    } else {
        WriteSegment(out, kSOT, [&] { WriteSOT(header.tilePart, out); });
    }
    if (header.hasCOD) WriteSegment(out, kCOD, [&] { WriteCOD(header.codingStyle, out); });
    for (const auto& coc : header.compCodingStyles) {
        writeForComponent(kCOC, coc.component, [&] {
            out.PutByte(HasPrecincts(coc.style));
            WriteComponentStyle(coc.style, out);
        });
    }
    if (header.hasQCD) WriteSegment(out, kQCD, [&] { WriteQuantisation(header.quantStyle, levels, out); });
    for (const auto& qcc : header.compQuantStyles) {
        writeForComponent(kQCC, qcc.component, [&] { WriteQuantisation(qcc.style, levels, out); });
    }
    for (const VexaRgnShift& rgn : header.rgnShifts) {
        // The component number makes this 3 or 4 bytes long, and ReadRGN tells its width from that
        // length.
        writeForComponent(kRGN, rgn.component, [&] {
            out.PutByte(0);  // Srgn: an implicit region.
            out.PutByte(rgn.SPrgn);
        });
    }
    if (!header.comment.empty()) {
        WriteSegment(out, kCOM, [&] {
            out.PutBigEndian(1, 2);  // Rcom: Latin text.
            out.PutBytes(header.comment.data(), header.comment.size());
        });
    }
    // A main header gets no end marker: the SOT of the first tile-part closes it.
    if (!header.isMainHeader) out.PutBigEndian(kSOD, kMarkerSize);
}
