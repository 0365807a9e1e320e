/*
 * Turns the coded blocks of consecutive tiles into tile-parts and works out beforehand how much
 * room their markers take. WriteCodeStream goes through the progression's outermost loop and
 * writes one step of it for each tile before the next step, so the parts of one tile lie apart in
 * the stream. WriteTilePart writes a header with a length of zero, has WritePacket add the
 * packets, then goes back to fill the length in. Both use the same scratch buffer, which works
 * because each writes it out before the other refills it. The packet counters in Nsop run on
 * across the parts of a tile.
 */
#include "VexaTilePartWriter.h"

namespace {

int32_t PartsPerTileOf(const VexaStreamPlan& plan) {
    const VexaCodingStyle& style = plan.codingStyle;
    return static_cast<int32_t>(
        TilePartsPerTile(style.progressionOrder, style.numLayers, style.numLevels, plan.NumComponents()).value_or(1));
}

// The first tile-part states where a tile differs from the main header. The colour channels are stated all or none.
void BuildTilePartHeader(const VexaStreamPlan& plan, std::span<VexaEncContext* const> components,
                         const VexaTilePart& part, VexaOutBuffer& out) {
    VexaMainHeader header;
    header.isMainHeader = false;
    header.Csiz = plan.NumComponents();
    header.codingStyle = plan.codingStyle;
    header.tilePart = part;
    if (part.TPsot == 0) {
        const auto differs = [&](int32_t c) { return components[c]->quantStyle != plan.quantStyles[c]; };
        // With three colours and an alpha channel, a difference in component 1 alone makes the
        // header state components 0, 1 and 2, while component 3 is stated only for a difference of
        // its own.
        bool statesColours = plan.repeatsQuantisation;
        for (int32_t c = 0; c < plan.numColorChannels; ++c) statesColours |= differs(c);
        for (int32_t c = 0; c < header.Csiz; ++c) {
            if (c < plan.numColorChannels ? statesColours : differs(c))
                header.compQuantStyles.Append({c, components[c]->quantStyle});
            if (components[c]->roiShift != 0)
                header.rgnShifts.Append({c, static_cast<uint8_t>(components[c]->roiShift)});
        }
    }
    WriteHeaderMarkers(header, out);
}

}  // namespace

// RLCP has one part for each resolution, which is one more than the levels: 5 levels give 6 parts.
std::optional<int64_t> TilePartsPerTile(uint32_t order, int64_t numLayers, int64_t levels, int64_t numComponents) {
    switch (order) {
        case kVexaLRCP: return numLayers;
        case kVexaRLCP: return levels + 1;
        case kVexaCPRL: return numComponents;
        default: return std::nullopt;
    }
}

int64_t SizeOfTileMarkers(const VexaStreamPlan& plan, std::span<VexaEncContext* const> components) {
    const VexaCodingStyle& style = plan.codingStyle;
    // Component 0 stands for the whole tile here as in WriteCodeStream, so the two must go on
    // counting alike. With 5 levels, 2 empty resolutions, 1 layer and 3 components, RLCP comes to
    // 4 parts and 12 packets.
    const int64_t numResolutions = style.numLevels + 1 - components[0]->layout.CountEmptyResolutions();
    const int64_t numParts = style.progressionOrder == kVexaRLCP ? numResolutions : PartsPerTileOf(plan);
    const int64_t numPackets = numResolutions * style.numLayers * plan.NumComponents();
    VexaOutBuffer first;
    // The first header varies in length with the quantisation styles and region shifts it states,
    // so it is built just to be measured. The later ones count as SOT and SOD alone.
    BuildTilePartHeader(plan, components, {}, first);
    return std::ssize(first) + (numParts - 1) * kTilePartHeaderSize +
           numPackets * (style.useSOP * kSOPSize + style.useEPH * kMarkerSize);
}

VexaTilePartWriter::VexaTilePartWriter(const VexaStreamPlan& plan, std::span<VexaEncContext* const> contexts,
                                       int32_t firstTile, VexaOpenStream& stream, VexaProgress& progress)
    : plan(plan),
      contexts(contexts),
      firstTile(firstTile),
      stream(stream),
      progress(progress),
      partsPerTile(PartsPerTileOf(plan)),
      headers(contexts.size()),
      Nsop(contexts.size() / plan.NumComponents()) {
    for (size_t i = 0; i < contexts.size(); ++i) headers[i] = {*contexts[i], plan.codingStyle.numLayers};
}

void VexaTilePartWriter::WriteCodeStream(bool omitsEmptyResolutions) {
    // Only in RLCP is a part the same as a resolution, so only there can an empty resolution be
    // left out as a whole part.
    const bool omits = omitsEmptyResolutions && plan.codingStyle.progressionOrder == kVexaRLCP;
    for (int32_t part = 0; part < partsPerTile; ++part) {
        for (size_t tile = 0; tile < Nsop.size(); ++tile) {
            const int32_t numOmitted = omits ? ComponentsOf(tile)[0]->layout.CountEmptyResolutions() : 0;
            // The empty resolutions are the lowest. With 2 of 6 empty, parts 2 to 5 are written
            // and numbered 0 to 3 of 4, so the first one written still has TPsot 0 and states the
            // tile's differences.
            if (part < numOmitted) continue;
            WriteTilePart(tile, part, numOmitted);
            progress.RaiseIfCancelled();
            progress.Step(++partsWritten);
        }
    }
}

void VexaTilePartWriter::WriteTilePart(size_t tile, int32_t part, int32_t numOmitted) {
    const int64_t start = stream->GetCurPos();
    scratch.Truncate(0);
    BuildTilePartHeader(plan, ComponentsOf(tile),
                        {static_cast<uint16_t>(firstTile + tile), 0, static_cast<uint8_t>(part - numOmitted),
                         static_cast<uint8_t>(partsPerTile - numOmitted)},
                        scratch);
    stream.Write(scratch);

    const int32_t numComponents = plan.NumComponents(), numLayers = plan.codingStyle.numLayers;
    const int32_t numResolutions = plan.codingStyle.numLevels + 1;
    switch (plan.codingStyle.progressionOrder) {
        case kVexaLRCP:
            ForEachPoint({0, 0, numComponents, numResolutions},
                         [&](int32_t c, int32_t r) { WritePacket(tile, c, r, part); });
            break;
        // The resolution is the part as counted with the empty ones, not the lowered number that
        // the header carries.
        case kVexaRLCP:
            ForEachPoint({0, 0, numComponents, numLayers},
                         [&](int32_t c, int32_t l) { WritePacket(tile, c, part, l); });
            break;
        default:
            ForEachPoint({0, 0, numLayers, numResolutions},
                         [&](int32_t l, int32_t r) { WritePacket(tile, part, r, l); });
    }

    // A stream that cannot seek still holds the whole tile-part in its buffer.
    const int64_t length = stream->GetCurPos() - start;
    // Psot has 32 bits and counts from the first byte of the SOT marker, which is where start was
    // taken.
    Require(length <= std::numeric_limits<uint32_t>::max(), kVexaOutOfRange);
    // Both seeks are relative to the current position. With Psot at offset 6 and a length of 100,
    // the first goes back 94 bytes, the write covers 4, and the second goes forward 90, to the end
    // again.
    stream.Seek(kVexaSeekCurrent, kPsotOffset - length);
    stream.WriteBigEndian(static_cast<uint32_t>(length), 4);
    stream.Seek(kVexaSeekCurrent, length - kPsotOffset - 4);
    stream.Flush();
}

void VexaTilePartWriter::WritePacket(size_t tile, int32_t component, int resolution, int layer) {
    const size_t index = tile * plan.NumComponents() + component;
    const std::span<const uint8_t> header = headers[index].GetHeader(resolution, layer);
    // Nothing is written for an empty header, not even markers, and the tile's packet number must
    // not move on either.
    if (header.empty()) return;
    if (plan.codingStyle.useSOP) {  // T.800 A.8.1.
        stream.WriteBigEndian(kSOP, kMarkerSize);
        // One write of 4 bytes holds both the segment's length and the packet number. The number
        // has 16 bits and goes from 65535 back to 0.
        stream.WriteBigEndian((kSOPSize - kMarkerSize) << 16 | Nsop[tile]++, 4);
    }
    stream.Write(header);
    if (plan.codingStyle.useEPH) stream.WriteBigEndian(kEPH, kMarkerSize);
    scratch.Truncate(0);
    CopyLayerBlockData(*contexts[index], resolution, layer, scratch);
    stream.Write(scratch);
}
