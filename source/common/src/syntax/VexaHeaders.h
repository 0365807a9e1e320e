// The marker segments of the main header and of tile-part headers (T.800 Annex A), read and written.
#pragma once

#include <optional>

#include "VexaDecDataMgr.h"
#include "coding/VexaCodeBlockStyle.h"
#include "core/VexaOutBuffer.h"
#include "transform/VexaQuantisation.h"

/// T.800 Table A.2.
enum VexaMarker : uint16_t {
    kSOC = 0xFF4F,
    kCAP = 0xFF50,
    kSIZ = 0xFF51,
    kCOD = 0xFF52,
    kCOC = 0xFF53,
    kQCD = 0xFF5C,
    kQCC = 0xFF5D,
    kRGN = 0xFF5E,
    kPOC = 0xFF5F,
    kPPM = 0xFF60,
    kPPT = 0xFF61,
    kCOM = 0xFF64,
    kSOT = 0xFF90,
    kSOP = 0xFF91,
    kEPH = 0xFF92,
    kSOD = 0xFF93,
    kEOC = 0xFFD9,
};

inline constexpr int kMarkerSize = 2;
inline constexpr int kSOPSize = 6;
inline constexpr int kSOTSize = 12;
inline constexpr int kPsotOffset = 6;
inline constexpr int kMaxBlockExponentSum = 12;
inline constexpr uint8_t kNoPrecinctPartition = 15;

/// A COD segment; or a COC segment, which has only the fields from `numLevels` on.
struct VexaCodingStyle {
    bool useSOP, useEPH, useMCT;
    uint8_t progressionOrder;
    uint16_t numLayers;

    uint8_t numLevels;
    uint8_t xcb, ycb;
    VexaCodeBlockStyle blockStyle;
    bool isIrreversible;
    std::array<uint8_t, kMaxLevels + 1> PPx, PPy;  // By resolution.

    /// T.800 B-16: a precinct covers half as many samples of a high-pass band as of its resolution.
    VexaBlockGrid PrecinctGridOf(const VexaRect& bandRect, int band) const {
        const int r = ResolutionOf(band);
        return {bandRect, std::max(PPx[r] - (r > 0), 0), std::max(PPy[r] - (r > 0), 0)};
    }

    /// T.800 B-17: no code-block is larger than its precinct.
    VexaBlockGrid BlockGridOf(const VexaRect& bandRect, int band) const {
        const VexaBlockGrid precincts = PrecinctGridOf(bandRect, band);
        return {bandRect, std::min<int>(xcb, precincts.xExp), std::min<int>(ycb, precincts.yExp)};
    }
};

/// One entry of a POC segment.
struct VexaProgressionChange {
    int32_t RSpoc, CSpoc, LYEpoc, REpoc, CEpoc, Ppoc;
};

struct VexaRgnShift {
    int32_t component;
    uint8_t SPrgn;
};

/// A COC or QCC segment.
template <class Style>
struct VexaComponentStyle {
    int32_t component;
    Style style;
};

/// A SIZ segment.
struct VexaImageSize {
    uint32_t Xsiz = 0, Ysiz = 0, XOsiz = 0, YOsiz = 0, XTsiz = 0, YTsiz = 0, XTOsiz = 0, YTOsiz = 0;
    OwnedArray<uint32_t> depths, XRsiz, YRsiz;
    bool isAnySigned = false;

    VexaImageGeometryParams AsParams() const {
        return {static_cast<uint32_t>(depths.size()),
                depths.data(),
                Xsiz,
                Ysiz,
                XOsiz,
                YOsiz,
                XRsiz.data(),
                YRsiz.data(),
                XTsiz,
                YTsiz,
                XTOsiz,
                YTOsiz};
    }
};

/// An SOT segment.
struct VexaTilePart {
    uint16_t Isot;
    uint32_t Psot;
    uint8_t TPsot, TNsot;
};

/// The main header, or a tile-part header.
struct VexaMainHeader {
    bool isMainHeader = true;
    int32_t Csiz = 0;
    VexaImageSize imageSize;
    VexaTilePart tilePart{};

    bool hasCOD = false, hasQCD = false;
    VexaCodingStyle codingStyle{};
    VexaQuantStyle quantStyle{};
    GrowingArray<VexaComponentStyle<VexaCodingStyle>> compCodingStyles;
    GrowingArray<VexaComponentStyle<VexaQuantStyle>> compQuantStyles;
    GrowingArray<VexaRgnShift> rgnShifts;
    GrowingArray<VexaProgressionChange> progressionChanges;  // Never written.
    std::span<const uint8_t> comment;                        // Never read.

    /// T.800 A.6.2: a component number takes two bytes only in an image of more than 256.
    int ComponentFieldSize() const { return Csiz > 256 ? 2 : 1; }
};

/// What one tile-component is coded with. The records belong to a header.
struct VexaCodingParams {
    const VexaCodingStyle* codingStyle;
    const VexaQuantStyle* quantStyle;
    uint8_t roiShift;
};

/// Reads a main header up to its first SOT, or a tile-part header through its SOD. For the latter, the caller presets
/// `isMainHeader`, `Csiz` and the two styles that are in force.
void ReadCodestreamHeader(VexaMainHeader& header, VexaDecDataMgr& input);
/// The SOT segment that comes next, if a whole one does.
std::optional<VexaTilePart> PeekSOT(VexaDecDataMgr& input);
/// Also at the end of the data.
bool IsAtEOC(VexaDecDataMgr& input);
bool IsAtSOTOrEOC(VexaDecDataMgr& input);
/// Moves to the next SOT or EOC, or to the end of the data.
void SkipToSOTOrEOC(VexaDecDataMgr& input);
/// Moves from within the tile-part whose SOT was at `start` to where its Psot leads, if an SOT or EOC is there within
/// reach; false, without moving, if not. A damaged header, or the packets that it describes, may have led past there:
/// then the input must keep the bytes from there (VexaDecDataMgr::KeepFrom), and kVexaBadArgument is raised if too many
/// have followed to keep them on a stream that cannot seek.
bool GoToEndOfTilePart(VexaDecDataMgr& input, int64_t start, uint32_t Psot);
/// Moves from the last packet of a tile to what follows its tile-part: where Psot leads, else to the next SOT or EOC.
void SkipRestOfTilePart(VexaDecDataMgr& input, int64_t start, uint32_t Psot);
/// Moves from the end of an SOT segment to the next SOT or EOC. No packet holds a marker, but the fields of a segment
/// may look like one.
void FindNextSOT(VexaDecDataMgr& input);
/// Moves from the SOT of a tile-part that is not to be read to what follows it, as the tile-part index finds that.
void PassOverTilePart(VexaDecDataMgr& input);
/// Neither of those comes next; or the last byte of the data does, and begins no marker.
bool IsAtPacket(VexaDecDataMgr& input);

/// Psot is left for the caller to patch. `codingStyle.numLevels` counts the bands of every quantisation segment.
void WriteHeaderMarkers(const VexaMainHeader& header, VexaOutBuffer& out);
