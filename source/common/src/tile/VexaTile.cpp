#include "tile/VexaTile.h"

VexaTile::VexaTile(const VexaMainHeader& mainHeader, const VexaRect& tileRect,
                   std::span<IVexaTileComponent> tileComponents)
    : main(mainHeader),
      rect(tileRect),
      components(tileComponents),
      codingStyle(&main.codingStyle),
      params(allocator.NewArray<VexaCodingParams>(components.size())) {
    std::ranges::transform(components, params.begin(), [](const IVexaTileComponent& c) { return *c.codingParams; });
}

void VexaTile::DecodePackets(VexaDecDataMgr& input, const VexaTileRequest& request) {
    const int64_t start = input.Tell();
    const std::optional<VexaTilePart> sot = PeekSOT(input);
    const uint32_t Psot = sot ? sot->Psot : 0;
    // A seekable input goes to its next tile-part itself. Read in order, the next one is where Psot leads; but the
    // header and the packets that it describes may run past that if they are damaged, so the bytes from there are kept.
    const bool isInOrder = !request.isRandomAccess;
    const OnExit stopKeeping([&] { input.StopKeeping(); });
    if (isInOrder && Psot != 0) input.KeepFrom(start + Psot);
    // Where the tile's data end early, the stream may not.
    const auto findPlace = [&] { isPlaceLost = isCutShort && isInOrder && !GoToEndOfTilePart(input, start, Psot); };

    VexaMainHeader header;
    isCutShort = !ReadTilePartHeader(input, header);
    if (isCutShort) return findPlace();

    const VexaTilePart& part = header.tilePart;
    if (part.TPsot > NextTilePart()) Raise(kVexaTilePartOutOfOrder, kVexaWarning);
    if (part.TPsot == 0) {
        Require(!IsStarted(), kVexaSyntaxError);
        ApplyCodingStyles(header);
        ApplyQuantisation(header);
        InitDecode(request);
    } else {
        if (header.hasQCD) Raise(kVexaMisplacedQCD, kVexaWarning);
        if (header.hasCOD || !header.compCodingStyles.empty()) Raise(kVexaMisplacedCOD, kVexaWarning);
        ApplyQuantisation(header);
    }
    // T.800 A.6.6: a tile's changes take the place of the main header's, and follow one another.
    if (!header.progressionChanges.empty())
        progression.AddChanges(header.progressionChanges, !std::exchange(hasOwnChanges, true));
    lastTilePart = part.TPsot;
    numTileParts = std::max<int32_t>(numTileParts, part.TNsot);
    WalkPackets(input, request);
    // Bytes may follow the tile's last packet within its tile-part.
    if (isInOrder && !isCutShort) SkipRestOfTilePart(input, start, Psot);
    findPlace();
}

void VexaTile::ResumePackets(VexaDecDataMgr& input, const VexaTileRequest& request) {
    input.Seek(resumePosition);
    WalkPackets(input, request);
}

// False if the stream ends within the header.
bool VexaTile::ReadTilePartHeader(VexaDecDataMgr& input, VexaMainHeader& header) try {
    header.isMainHeader = false;
    header.Csiz = main.Csiz;
    header.codingStyle = main.codingStyle;
    header.quantStyle = main.quantStyle;
    ReadCodestreamHeader(header, input);
    return true;
} catch (IVexaException& failure) {
    if (failure.code == kVexaOutOfMemory || failure.code == kVexaUnexpected) throw;
    if (input.HasRunOut()) return false;
    failure.severity = kVexaWarning;
    throw;
}

// T.800 A.6: a tile's COC goes before its COD, and that before the COC and the COD of the main header.
void VexaTile::ApplyCodingStyles(const VexaMainHeader& header) {
    if (header.hasCOD) {
        codingStyle = allocator.Copy(&header.codingStyle);
        for (VexaCodingParams& component : params) component.codingStyle = codingStyle;
    }
    for (const auto& coc : header.compCodingStyles) params[coc.component].codingStyle = allocator.Copy(&coc.style);
    for (const VexaCodingParams& component : params) {
        Require(component.codingStyle->numLevels == main.codingStyle.numLevels, kVexaUnsupported);
    }
}

void VexaTile::ApplyQuantisation(const VexaMainHeader& header) {
    if (header.hasQCD) {
        const VexaQuantStyle* style = allocator.Copy(&header.quantStyle);
        for (VexaCodingParams& component : params) component.quantStyle = style;
    }
    for (const auto& qcc : header.compQuantStyles) params[qcc.component].quantStyle = allocator.Copy(&qcc.style);
    for (const VexaRgnShift& rgn : header.rgnShifts) params[rgn.component].roiShift = rgn.SPrgn;
}

void VexaTile::InitDecode(const VexaTileRequest& request) {
    trees = allocator.NewArray<VexaTileCompTree>(components.size());
    for (int32_t c = 0; c < std::ssize(components); ++c) {
        trees[c] = VexaTileCompTree::Build(*components[c].tileGeometry, params[c], allocator);
        for (int r = 0; r <= trees[c].NumLevels(); ++r) {
            packetsLeft[r] += int64_t{trees[c].resolutions[r].numPrecincts} * codingStyle->numLayers;
        }
        if (request.window && IsWanted(c, request)) {
            components[c].GetBlockPool(trees[c]).MarkWantedBlocks(trees[c], SourceOf(c, request), request.resolution);
        }
    }

    progression.Init(trees, rect, codingStyle->numLayers);
    const VexaProgressionChange whole[] = {
        {0, 0, codingStyle->numLayers, kMaxLevels + 1, main.Csiz, codingStyle->progressionOrder}};
    using Changes = std::span<const VexaProgressionChange>;
    progression.AddChanges(main.progressionChanges.empty() ? Changes(whole) : Changes(main.progressionChanges), false);
}

// The next marker ends a tile-part, whatever its Psot says.
void VexaTile::WalkPackets(VexaDecDataMgr& input, const VexaTileRequest& request) {
    keepsAll |= request.keepAll;
    VexaPacketReader reader(input, *codingStyle, allocator);
    while (!isCutShort && !(request.isRandomAccess && HasAllPacketsOf(request.resolution)) && IsAtPacket(input)) {
        const std::optional<VexaPacket> packet = progression.Next();
        if (!packet) break;
        const VexaKeep keep = WhatToKeep(*packet, request);
        if (keep != VexaKeep::kAll) numResolutionsKept = std::min(numResolutionsKept, packet->resolution);
        isCutShort = !reader.ReadPacket(trees[packet->component], *packet, keep);
        --packetsLeft[packet->resolution];
    }
    resumePosition = input.Tell();
}

bool VexaTile::HasAllPacketsOf(int resolution) const {
    return IsStarted() &&
           std::all_of(packetsLeft.begin(), packetsLeft.begin() + resolution + 1, [](int64_t n) { return n == 0; });
}

// The component transform needs its three components, whichever of them the host wants.
bool VexaTile::IsWanted(int32_t c, const VexaTileRequest& request) const {
    return !(request.isRegionStep && components[c].skipDecoding) || (UsesMCT() && c < 3);
}

VexaKeep VexaTile::WhatToKeep(const VexaPacket& packet, const VexaTileRequest& request) const {
    if (keepsAll) return VexaKeep::kAll;
    if (packet.resolution > request.resolution || !IsWanted(packet.component, request)) return VexaKeep::kNone;
    return request.window ? VexaKeep::kWanted : VexaKeep::kAll;
}
