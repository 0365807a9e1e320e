/*
 * Turns the marker segments of a main or tile-part header into a VexaMainHeader, and moves the
 * input between tile-parts. ReadCodestreamHeader peeks at each marker, then hands the body that
 * TakeSegment cuts out to the reader for that marker. Csiz links those readers: it is 0 until SIZ
 * has been read, and later sets the width of component numbers. The level count from COD likewise
 * bounds the bands of QCD and QCC. The positioning functions go where Psot leads if an SOT or EOC
 * stands there, and otherwise scan for one.
 */
#include "syntax/VexaHeaders.h"

namespace {

// Exclusive: an extent of 32766 passes, 32767 raises kVexaOutOfRange.
constexpr uint32_t kImageSizeLimit = 32767;
// Rsiz 2, eight fields of 4, Csiz 2 and one component of 3 bytes: 2 + 32 + 2 + 3 = 39, without the
// length field.
constexpr size_t kSmallestSIZ = 39;
constexpr uint32_t kMaxSizDepth = 38;
// High-throughput code-blocks (ITU-T T.814): the capability in Rsiz, and the code-block style that selects them.
constexpr uint16_t kHighThroughputRsiz = 0x4000;
constexpr uint8_t kHighThroughputBlocks = 0x40;

enum QuantisationStyle { kNoQuantisation = 0, kScalarDerived = 1, kScalarExpounded = 2 };

// The default arguments are evaluated at the call, so an error carries the line of the check that
// failed.
void RequireSyntax(bool condition, const char* file = __builtin_FILE(), int32_t line = __builtin_LINE()) {
    Require(condition, kVexaSyntaxError, file, line);
}

VexaTilePart ReadSOT(VexaFieldReader& in) {
    // Braces fix the order of evaluation from left to right, which the reads depend on; function
    // arguments would not.
    return {in.U16(), in.U32(), in.U8(), in.U8()};
}

// T.800 Table A.45: the tiling that profiles 0 and 1 (Rsiz 1 and 2) allow.
void CheckProfile(uint16_t Rsiz, const VexaImageSize& siz) {
    // The sums are widened because the offsets and tile sizes are not bounded here and could wrap
    // in 32 bits.
    const bool isOneTile = uint64_t{siz.XTOsiz} + siz.XTsiz >= siz.Xsiz && uint64_t{siz.YTOsiz} + siz.YTsiz >= siz.Ysiz;
    if (Rsiz == 1) {
        RequireSyntax(siz.XTOsiz == 0 && siz.YTOsiz == 0 && siz.XOsiz == 0);
        RequireSyntax(isOneTile || (siz.XTsiz == 128 && siz.YTsiz == 128));
    } else if (Rsiz == 2) {
        RequireSyntax(isOneTile || siz.XTsiz == siz.YTsiz);
    }
}

// T.800 A.5.1.
void ReadSIZ(VexaMainHeader& header, VexaFieldReader in) {
    // A Csiz other than 0 means that the size is known, so a second SIZ is rejected, and so is one
    // in a tile-part header, where the caller presets Csiz.
    RequireSyntax(header.Csiz == 0 && in.Remaining() >= kSmallestSIZ);
    VexaImageSize siz;
    const uint16_t Rsiz = in.U16();
    if (Rsiz & kHighThroughputRsiz) Raise(kVexaUnsupported);
    for (uint32_t* extent : {&siz.Xsiz, &siz.Ysiz}) {
        *extent = in.U32();
        RequireSyntax(*extent != 0);
        Require(*extent < kImageSizeLimit, kVexaOutOfRange);
    }
    for (uint32_t* field : {&siz.XOsiz, &siz.YOsiz, &siz.XTsiz, &siz.YTsiz, &siz.XTOsiz, &siz.YTOsiz})
        *field = in.U32();
    RequireSyntax(siz.XTsiz != 0 && siz.YTsiz != 0);
    CheckProfile(Rsiz, siz);

    const size_t Csiz = in.U16();
    // Each component takes 3 bytes, so this bounds the arrays by the segment before they are
    // allocated.
    RequireSyntax(Csiz != 0 && 3 * Csiz <= in.Remaining());
    for (auto* array : {&siz.depths, &siz.XRsiz, &siz.YRsiz}) *array = OwnedArray<uint32_t>(Csiz);
    for (size_t c = 0; c < Csiz; ++c) {
        // The top bit marks signed samples and the rest is the depth less 1: 0x87 is signed with 8
        // bits.
        const uint8_t Ssiz = in.U8();
        siz.isAnySigned |= Ssiz >= 0x80;
        siz.depths[c] = (Ssiz & 0x7Fu) + 1;
        siz.XRsiz[c] = in.U8();
        siz.YRsiz[c] = in.U8();
        RequireSyntax(siz.depths[c] <= kMaxSizDepth && siz.XRsiz[c] != 0 && siz.YRsiz[c] != 0);
    }
    header.Csiz = static_cast<int32_t>(Csiz);
    header.imageSize = std::move(siz);
}

// T.800 Table A.15: SPcod and SPcoc. Returns the code-block style byte.
uint8_t ReadComponentStyle(VexaCodingStyle& style, VexaFieldReader& in, bool mayHavePrecincts) {
    style.numLevels = in.U8();
    const int xcb = in.U8() + 2;
    const int ycb = in.U8() + 2;
    // The level count must be checked before the loop below uses it to index PPx and PPy. Stored
    // exponents of 4 and 4 give 6 + 6 = 12, which passes; 5 and 4 give 13, which fails. As each is
    // at least 2, neither can exceed 10.
    RequireSyntax(style.numLevels <= kMaxLevels && xcb + ycb <= kMaxBlockExponentSum);
    style.xcb = static_cast<uint8_t>(xcb);
    style.ycb = static_cast<uint8_t>(ycb);
    const uint8_t flags = in.U8();
    if (flags & kHighThroughputBlocks) Raise(kVexaUnsupported);
    const auto flag = [&](int bit) { return (flags >> bit & 1) != 0; };
    style.blockStyle = {flag(0), flag(1), flag(2), flag(3), flag(4), flag(5)};
    style.isIrreversible = in.U8() == 0;

    style.PPx.fill(kNoPrecinctPartition);
    style.PPy.fill(kNoPrecinctPartition);
    if (mayHavePrecincts && in.Remaining() != 0) {
        for (int r = 0; r <= style.numLevels; ++r) {
            const uint8_t size = in.U8();
            // The low half is the width exponent: 0x87 gives PPx 7 and PPy 8.
            style.PPx[r] = size & 15;
            style.PPy[r] = size >> 4;
        }
    }
    return flags;
}

// T.800 A.6.1.
void ReadCOD(VexaMainHeader& header, VexaFieldReader in) {
    // Scod 1, progression order 1, layers 2, transform 1 and five bytes of component style; more
    // than that means precinct sizes follow.
    constexpr size_t kPlainSize = 10;
    RequireSyntax(header.Csiz != 0);
    // The first COD of a header counts and later ones are passed over unparsed. hasCOD starts
    // false for a tile-part too, so its own COD replaces the preset style.
    if (std::exchange(header.hasCOD, true)) return;
    RequireSyntax(in.Remaining() >= kPlainSize);
    const bool isPlain = in.Remaining() == kPlainSize;
    const uint8_t Scod = in.U8();
    Require(isPlain ? (Scod & 1) == 0 : Scod != 0, kVexaMismatch);

    VexaCodingStyle& style = header.codingStyle;
    style.useSOP = (Scod & 2) != 0;
    style.useEPH = (Scod & 4) != 0;
    style.progressionOrder = in.U8();
    style.numLayers = in.U16();
    const uint8_t transform = in.U8();
    RequireSyntax(style.numLayers != 0 && transform <= 1);
    style.useMCT = transform == 1;
    const uint8_t flags = ReadComponentStyle(style, in, true);
    // Nothing may be left over, so precinct sizes must number exactly one per resolution: with 5
    // levels, 6 bytes after the plain 10.
    RequireSyntax(flags < 0x80 && in.Remaining() == 0);
}

int32_t ReadComponent(const VexaMainHeader& header, VexaFieldReader& in) {
    return static_cast<int32_t>(in.ReadUIntBE(header.ComponentFieldSize()));
}

// T.800 A.6.2.
void ReadCOC(VexaMainHeader& header, VexaFieldReader in) {
    VexaComponentStyle<VexaCodingStyle> coc{ReadComponent(header, in), {}};
    const uint8_t Scoc = in.U8();
    ReadComponentStyle(coc.style, in, Scoc & 1);
    RequireSyntax(in.Remaining() == 0);
    // A segment for a component outside the image is still checked in full, then dropped.
    if (coc.component < header.Csiz) header.compCodingStyles.Append(coc);
}

// T.800 A.6.4. A count of levels that is 0 may also be one that is not known yet.
void ReadQuantisation(VexaQuantStyle& style, VexaFieldReader& in, int levels, bool needsEveryBand) {
    const uint8_t Sqcd = in.U8();
    const int kind = Sqcd & 3;
    style.guardBits = Sqcd >> 5;
    style.isQuantized = kind != kNoQuantisation;
    const auto readBand = [&](size_t b) {
        // An unquantised band has one byte with the exponent in its top five bits. Shifting it to
        // the top of 16 bits lets both forms share the split below: 0x48 gives exponent 9 and
        // mantissa 0, and 0x4850 gives exponent 9 and mantissa 0x50.
        const uint16_t value = style.isQuantized ? in.U16() : static_cast<uint16_t>(in.U8() >> 3 << 11);
        style.exponents[b] = static_cast<int8_t>(value >> 11);
        style.mantissas[b] = value & 0x7FF;
    };

    if (kind & kScalarDerived) {
        readBand(0);
        // Fills the whole table, as the level count may still be unknown. From an exponent of 10,
        // bands 1 to 3 get 10 and bands 4 to 6 get 9.
        for (int b = 1; b < kMaxBands; ++b) {  // T.800 E-5.
            style.exponents[b] = static_cast<int8_t>(style.exponents[0] - (b - 1) / 3);
            style.mantissas[b] = style.mantissas[0];
        }
    } else {
        const size_t count = in.Remaining() / (kind == kScalarExpounded ? 2 : 1);
        const size_t numBands = NumBands(levels != 0 ? levels : kMaxLevels);
        // With no level count the limit is that of kMaxLevels, which keeps the writes within the
        // tables. QCC must match a known count exactly; QCD may give fewer bands, and the others
        // keep what the style held before.
        RequireSyntax(needsEveryBand && levels != 0 ? count == numBands : count <= numBands);
        for (size_t b = 0; b < count; ++b) readBand(b);
    }
    RequireSyntax(in.Remaining() == 0);
}

void ReadQCD(VexaMainHeader& header, VexaFieldReader in) {
    RequireSyntax(header.Csiz != 0);
    header.hasQCD = true;
    // In a main header QCD may come before COD; the level count is then still 0 and the looser
    // limit applies.
    ReadQuantisation(header.quantStyle, in, header.codingStyle.numLevels, false);
}

// T.800 A.6.5.
void ReadQCC(VexaMainHeader& header, VexaFieldReader in) {
    VexaComponentStyle<VexaQuantStyle> qcc{ReadComponent(header, in), {}};
    ReadQuantisation(qcc.style, in, header.codingStyle.numLevels, true);
    if (qcc.component < header.Csiz) header.compQuantStyles.Append(qcc);
}

// T.800 A.6.3.
void ReadRGN(VexaMainHeader& header, VexaFieldReader in) {
    Require(in.Remaining() == 3 || in.Remaining() == 4, kVexaMismatch);
    Require(header.Csiz != 0, kVexaBadArgument);
    // The segment's length, not Csiz, decides the width here: 3 bytes leave one for the component,
    // 4 leave two.
    const auto component = static_cast<int32_t>(in.ReadUIntBE(in.Remaining() - 2));
    RequireSyntax(component < header.Csiz);
    Require((in.U8() & 1) == 0, kVexaMismatch);
    header.rgnShifts.Append({component, in.U8()});
}

// T.800 A.6.6.
void ReadPOC(VexaMainHeader& header, VexaFieldReader in) {
    if (!header.progressionChanges.empty()) return;
    do {
        VexaProgressionChange change{in.U8(), ReadComponent(header, in), in.U16(),
                                     in.U8(), ReadComponent(header, in), in.U8()};
        // A one-byte field cannot hold 256, so 0 stands for the end of the range; the two-byte
        // form uses 16384.
        if (change.CEpoc == 0) change.CEpoc = header.ComponentFieldSize() == 1 ? 256 : 16384;
        RequireSyntax(change.RSpoc < change.REpoc && change.REpoc <= kMaxLevels + 1 && change.LYEpoc != 0 &&
                      change.CSpoc < change.CEpoc);
        header.progressionChanges.Append(change);
    } while (in.Remaining() != 0);
}

/// Consumes a marker with its segment, and returns what follows the length.
VexaFieldReader TakeSegment(VexaDecDataMgr& input) {
    input.Skip(kMarkerSize);
    const size_t length = input.Take(2, kVexaSyntaxError).U16();
    // The length counts its own two bytes, so a plain COD says 12 and has a body of 10. A smaller
    // value than 2 would wrap in the subtraction below.
    RequireSyntax(length >= 2);
    return input.Take(length - 2, kVexaSyntaxError);
}

void SkipMarkerSegment(VexaDecDataMgr& input, uint16_t marker) {
    RequireSyntax(marker >= 0xFF00);
    if (marker >= 0xFF30 && marker <= 0xFF3F) return input.Skip(kMarkerSize);  // T.800 A.1.3: these have no segment.
    TakeSegment(input);
}

void RequireComplete(const VexaMainHeader& header) {
    // A tile-part header may omit both, since the styles in force were preset.
    RequireSyntax(!header.isMainHeader || (header.hasCOD && header.hasQCD));
}

// Whether the stream ends at its first SOT or within that marker, as a stream cut short after its main header does.
bool EndsAtFirstSOT(VexaDecDataMgr& input) {
    constexpr uint8_t kSOTStart[] = {kSOT >> 8, kSOT & 0xFF, 0, kSOTSize - kMarkerSize};
    if (input.EnsureBytes(std::size(kSOTStart))) return false;
    size_t left = std::size(kSOTStart) - 1;
    while (left != 0 && !input.EnsureBytes(left)) --left;
    return std::ranges::equal(input.Peek(left, kVexaSyntaxError).Take(left), std::span(kSOTStart).first(left));
}

}  // namespace

void ReadCodestreamHeader(VexaMainHeader& header, VexaDecDataMgr& input) {
    bool sotSeen = false;
    while (true) {
        if (header.isMainHeader && EndsAtFirstSOT(input)) return RequireComplete(header);
        switch (const uint16_t marker = input.Peek(4, kVexaSyntaxError).U16()) {
            case kSIZ: ReadSIZ(header, TakeSegment(input)); break;
            case kCOD: ReadCOD(header, TakeSegment(input)); break;
            case kCOC: ReadCOC(header, TakeSegment(input)); break;
            case kQCD: ReadQCD(header, TakeSegment(input)); break;
            case kQCC: ReadQCC(header, TakeSegment(input)); break;
            case kRGN: ReadRGN(header, TakeSegment(input)); break;
            case kPOC: ReadPOC(header, TakeSegment(input)); break;
            case kCAP:
            case kPPM:
            case kPPT: Raise(kVexaUnsupported);
            case kSOC: RequireSyntax(header.isMainHeader); [[fallthrough]];
            case kEPH: input.Skip(kMarkerSize); break;
            case kSOP: input.Skip(kSOPSize); break;
            case kSOT: {
                // The SOT stays unread, for whoever reads the first tile-part.
                if (header.isMainHeader) return RequireComplete(header);
                VexaFieldReader in = input.Take(kSOTSize, kVexaSyntaxError);
                in.Take(kMarkerSize);
                RequireSyntax(!std::exchange(sotSeen, true) && in.U16() == kSOTSize - kMarkerSize);
                header.tilePart = ReadSOT(in);
                break;
            }
            // sotSeen is never set for a main header, so an SOD there is an error.
            case kSOD: RequireSyntax(sotSeen); return input.Skip(kMarkerSize);
            case kEOC: return RequireComplete(header);
            default: SkipMarkerSegment(input, marker);
        }
    }
}

std::optional<VexaTilePart> PeekSOT(VexaDecDataMgr& input) {
    if (input.PeekMarker() != kSOT || !input.EnsureBytes(kSOTSize)) return std::nullopt;
    VexaFieldReader in = input.Peek(kSOTSize, kVexaSyntaxError);
    in.Take(4);
    return ReadSOT(in);
}

bool IsAtEOC(VexaDecDataMgr& input) {
    // A missing marker counts as EOC, which also ends the loops that wait for IsAtSOTOrEOC.
    return input.PeekMarker().value_or(kEOC) == kEOC;
}

bool IsAtPacket(VexaDecDataMgr& input) {
    if (input.PeekMarker()) return !IsAtSOTOrEOC(input);
    return input.EnsureBytes(1) && input.Peek(1, kVexaSyntaxError).U8() != 0xFF;
}

bool IsAtSOTOrEOC(VexaDecDataMgr& input) {
    return IsAtEOC(input) || input.PeekMarker() == kSOT;
}

void SkipToSOTOrEOC(VexaDecDataMgr& input) {
    // An SOP is skipped whole so that its fields are not taken for markers. Otherwise one byte is
    // skipped first, or SkipTo could stay on the same 0xFF.
    for (; !IsAtSOTOrEOC(input); input.SkipTo(0xFF)) input.Skip(input.PeekMarker() == kSOP ? kSOPSize : 1);
}

// As the tile-part index finds the next tile-part.
bool GoToEndOfTilePart(VexaDecDataMgr& input, int64_t start, uint32_t Psot) {
    const int64_t end = start + Psot;
    const int64_t ahead = end - input.Tell();
    std::optional<uint16_t> marker;
    if (Psot == 0) return false;
    if (ahead < 0) {
        marker = input.KeptMarker();
    } else if (input.EnsureBytes(static_cast<size_t>(ahead) + kMarkerSize)) {
        VexaFieldReader next = input.Peek(static_cast<size_t>(ahead) + kMarkerSize, kVexaSyntaxError);
        next.Take(static_cast<size_t>(ahead));
        marker = next.U16();
    }
    if (marker != kSOT && marker != kEOC) return false;
    Require(input.CanSeekTo(end), kVexaBadArgument);
    input.Seek(end);
    return true;
}

void SkipRestOfTilePart(VexaDecDataMgr& input, int64_t start, uint32_t Psot) {
    if (!GoToEndOfTilePart(input, start, Psot) && !IsAtSOTOrEOC(input)) SkipToSOTOrEOC(input);
}

void FindNextSOT(VexaDecDataMgr& input) {
    // Steps over whole segments from COD to COM by their lengths: a length of 12 moves 14 bytes.
    // SOD lies above that range, so the byte scan takes over from there.
    while (!IsAtSOTOrEOC(input) && input.PeekMarker() > kSIZ && input.PeekMarker() <= kCOM && input.EnsureBytes(4))
        input.Skip(kMarkerSize + (input.Peek(4, kVexaSyntaxError).U32() & 0xFFFF));
    SkipToSOTOrEOC(input);
}

void PassOverTilePart(VexaDecDataMgr& input) {
    const int64_t start = input.Tell();
    const std::optional<VexaTilePart> part = PeekSOT(input);
    if (part && GoToEndOfTilePart(input, start, part->Psot)) return;
    // A failed GoToEndOfTilePart has not moved the input, so this still counts from the SOT.
    input.Skip(kSOTSize);
    FindNextSOT(input);
}
