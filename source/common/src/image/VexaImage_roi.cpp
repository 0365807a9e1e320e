// Decoding a region in steps that fit a memory budget.

#include "VexaDecodeMemEstimator.h"
#include "image/VexaImageDecoder.h"

// Decodes a region as a chain of windows, each within one tile and sized for a memory budget.
// EstimateSizeofRegionToDecode has to come first: it chooses the window size and stores the plan.
// Each DecodeImageRegion call then takes the window that NextRegionStep finds, decodes it and
// moves the plan on, until the region is complete and further calls give nothing. The plan is kept
// in the orientation of the output and turned back wherever tiles are looked up. The block pools
// of a tile last from window to window and are dropped when the tile changes.
VexaSize VexaImageDecoder::EstimateSizeofRegionToDecode(uint32_t resolution, uint64_t budget, VexaPoint corner0,
                                                        VexaPoint corner1) {
    // Cleared before the checks, so a refused or empty region leaves no old plan for
    // DecodeImageRegion to follow.
    plan.reset();
    regionCompleted = false;
    ResetRegion();
    Require(resolution <= static_cast<uint32_t>(tiles.maxRes) && corner0.x >= 0 && corner0.y >= 0, kVexaBadArgument);

    const VexaRect image = tiles.geometry->GetImageRect();
    // The corners count from the image's upper left: with the image at (10, 20), the corners (0,
    // 0) and (100, 50) give (10, 20) to (110, 70).
    const VexaRect upright = Translate(
        Clip({corner0.x, corner0.y, corner1.x, corner1.y}, {0, 0, Width(image), Height(image)}), image.x0, image.y0);
    const VexaRect region = tiles.geometry->TransformRectUsingOrientations(upright, 0, settings.orientation);
    if (IsEmpty(region)) return {0, 0};
    VexaSize step = PlanRegionWindows(static_cast<int>(resolution), budget);
    if (step.width == 0) return {0, 0};

    step = {std::min<uint32_t>(step.width, Width(region)), std::min<uint32_t>(step.height, Height(region))};
    plan = {region, step, {region.x0, region.y0}, settings.orientation};
    // The plan stays in full size units, but the host is told the reduced size: a window 1,024
    // wide is reported as 256 two levels down.
    const int levelsBelow = tiles.maxRes - static_cast<int>(resolution);
    return {static_cast<uint32_t>(CeilShift(step.width, levelsBelow)),
            static_cast<uint32_t>(CeilShift(step.height, levelsBelow))};
}

// The largest tile stands for all, and its first component for the window.
VexaSize VexaImageDecoder::PlanRegionWindows(int resolution, uint64_t budget) const {
    int32_t largest = 0;
    for (int32_t tile = 1; tile < tiles.numTiles; ++tile) {
        if (Area(tiles.geometry->GetTileRect(tile)) > Area(tiles.geometry->GetTileRect(largest))) largest = tile;
    }
    const bool isTurned = IsQuarterTurn(settings.orientation);
    // Skipped components still take their fixed memory, and the decoded ones share the rest. A
    // budget of 100 with a fixed cost of 40 leaves three decoded components 20 each.
    uint64_t fixedCost = 0, numDecoded = 0;
    for (const IVexaTileComponent& component : tiles.Of(largest)) {
        fixedCost += EstimateTileCompMemory(*component.tileGeometry, mainHeader.codingStyle);
        numDecoded += !component.skipDecoding;
    }
    // Also keeps the unsigned subtraction below from wrapping.
    if (budget <= fixedCost) return {0, 0};
    Require(numDecoded != 0, kVexaBadArgument);
    return FindWindowSize(*tiles.Of(largest)[0].tileGeometry, mainHeader.codingStyle, isTurned, resolution,
                          (budget - fixedCost) / numDecoded);
}

VexaImageDecoder::RegionStep VexaImageDecoder::NextRegionStep() const {
    const auto [region, size, corner, orientation] = *plan;
    const IVexaImageGeometry& geometry = *tiles.geometry;
    const VexaRect first =
        geometry.TransformRectUsingOrientations({corner.x, corner.y, corner.x + 1, corner.y + 1}, orientation, 0);
    const int32_t tile = geometry.GetTileAt(first.x0, first.y0);
    const VexaRect whole{corner.x, corner.y, corner.x + static_cast<int32_t>(size.width),
                         corner.y + static_cast<int32_t>(size.height)};
    const VexaRect inTile =
        Clip(region, geometry.TransformRectUsingOrientations(geometry.GetTileRect(tile), 0, orientation));
    const VexaRect step = Clip(whole, inTile);
    // Goes along the row, then back to the left edge one row down. Windows of a row end at the
    // same height, since one window size, tile row and region bound them all. A tile may be left
    // and entered again on the next row, so it is finished only at the lower right corner of its
    // part of the region.
    return {tile, geometry.TransformRectUsingOrientations(step, orientation, 0),
            step.x1 < region.x1 ? VexaPoint{step.x1, step.y0} : VexaPoint{region.x0, step.y1},
            step.x1 == inTile.x1 && step.y1 == inTile.y1};
}

void VexaImageDecoder::DecodeImageRegion(const VexaDecodeArgs& args, IVexaImageData* out, VexaRect* rect) {
    Require(rect, kVexaBadArgument);
    *rect = {};
    if (out) {
        out->width = out->height = 0;
        out->SetImageBuffer(nullptr);
    }
    if (regionCompleted) return;
    Require(plan && plan->orientation == settings.orientation, kVexaBadArgument);
    const VexaOutputFormat format = FormatOf(args);
    Require(!out || Metadata().GetNumColorChannels() > 0, kVexaBadArgument);

    const RegionStep step = NextRegionStep();
    if (step.tile != regionTile) {
        ResetRegion();
        // Not before, so that another region in the same tile can follow on a stream that cannot seek.
        if (regionTileIsPassed && !settings.incremental) openTiles[regionTile].reset();
    }
    regionTile = step.tile;
    regionTileIsPassed = false;
    VexaTileRequest request{.resolution = static_cast<int>(args.resolution), .isRegionStep = true};
    const VexaRect reduced = MapRectToLowerRes(step.rect, tiles.maxRes - request.resolution);
    if (step.rect != tiles.geometry->GetTileRect(step.tile)) request.window = reduced;
    ReadAndFinishTile(step.tile, request, format, out);

    *rect = tiles.geometry->TransformRectUsingOrientations(reduced, 0, settings.orientation);
    // Moved on only after the window is decoded, so that the next call after an exception tries
    // the same one.
    plan->next = step.next;
    regionTileIsPassed = step.isLastOfTile;
    regionCompleted = step.next.y == plan->region.y1;
    if (regionCompleted) ResetRegion();
}

void VexaImageDecoder::ResetRegion() {
    for (IVexaTileComponent& component : tiles.Of(regionTile)) component.blockPool.reset();
}

// Belongs before the estimate, which shares the budget among the components that are still
// decoded.
void VexaImageDecoder::SkipDecodingOfAlphaChannels() {
    for (int32_t c = 0; c < tiles.numComponents; ++c) {
        const bool skip = Metadata().GetComponentType(c) > kVexaPremultipliedChannel;
        for (int32_t tile = 0; tile < tiles.numTiles; ++tile) tiles.Of(tile)[c].skipDecoding = skip;
    }
}
