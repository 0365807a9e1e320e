// The figures are a model, and the steps that a host sees depend on them: they are not to follow the sizes of records.

#include "VexaDecodeMemEstimator.h"

#include "geometry/VexaGeometry.h"
#include "transform/VexaROIWavTransform.h"

namespace {

/// How much narrower and lower than a code-block a window may be.
constexpr int32_t kWindowShortfall = 5;

VexaRect OrientedRect(const VexaTileGeometry& component, bool isTurned) {
    return isTurned ? Transpose(RectOf(component)) : RectOf(component);
}

/// The code-blocks and precincts turn with the tile-component.
VexaCodingStyle OrientedStyle(const VexaCodingStyle& style, bool isTurned) {
    VexaCodingStyle oriented = style;
    if (isTurned) {
        std::swap(oriented.xcb, oriented.ycb);
        std::swap(oriented.PPx, oriented.PPy);
    }
    return oriented;
}

/// A band that is empty one way still counts its cells the other way.
int64_t CountGridCells(const VexaBlockGrid& grid) {
    const VexaRect& r = grid.rect;
    const int64_t across = r.x0 == r.x1 ? 0 : CeilShift(r.x1, grid.xExp) - (r.x0 >> grid.xExp);
    const int64_t down = r.y0 == r.y1 ? 0 : CeilShift(r.y1, grid.yExp) - (r.y0 >> grid.yExp);
    return across == 0 || down == 0 ? across + down : across * down;
}

int64_t StateWords(const VexaCodingStyle& style) {
    return CeilDiv(1 << style.ycb, 32) * ((1 << style.xcb) + 3);
}

int64_t EstimateBlockMemory(const VexaTileGeometry& component, const VexaCodingStyle& style) {
    int xExp = 0, yExp = 0;
    for (int r = 0; r <= style.numLevels; ++r) {
        const VexaBlockGrid grid = style.BlockGridOf({}, FirstBandOf(r));
        xExp = std::max(xExp, grid.xExp);
        yExp = std::max(yExp, grid.yExp);
    }
    const int64_t samples = 1 << (xExp + yExp);
    return std::max(
        {12 * samples, 4 * (3 * StateWords(style) + samples + 44), samples * component.XRsiz * component.YRsiz});
}

/// Tries ever finer divisions of a tile-component. Trials are counted from its corner.
class WindowSearch {
public:
    WindowSearch(const VexaRect& rect, const VexaCodingStyle& style, int r, int64_t affordable)
        : rect(rect), style(style), r(r), width(Width(rect)), height(Height(rect)), affordable(affordable) {}

    std::optional<VexaRect> Run() const {
        int64_t across = 0, down = 0, total = 0;
        for (int b = 0; b < NumBands(r); ++b) {
            const VexaBlockGrid grid = GridOf(b);
            const int64_t columns = CeilShift(Width(grid.rect), grid.xExp),
                          rows = CeilShift(Height(grid.rect), grid.yExp);
            across += columns;
            down += rows;
            total += columns * rows;
        }
        if (NumBands(r) >= (affordable + 1) / 2 && NumBands(r) < total) return std::nullopt;
        if (IsFew(across))
            return FirstThatFits(height, [&](int32_t k) { return VexaRect{0, 0, width, Part(height, k)}; });

        int32_t k = 1;
        while (!IsFew(down) && k < height && !IsTooSmall(MiddleCell(1, k + 1))) down = Count(MiddleCell(1, ++k)).rows;
        return FirstThatFits(width, [&](int32_t j) { return MiddleCell(j, k); });
    }

private:
    struct Blocks {
        int64_t cells = 0, rows = 0;
    };

    static int32_t Part(int32_t size, int32_t divisions) { return static_cast<int32_t>(CeilDiv(size, divisions)); }

    bool IsFew(int64_t blocks) const { return blocks <= affordable / 2 || blocks <= NumBands(r); }
    VexaBlockGrid GridOf(int b) const { return style.BlockGridOf(GetBandDesc(rect, style.numLevels, b).rect, b); }

    VexaRect MiddleCell(int32_t columns, int32_t rows) const {
        const int32_t w = Part(width, columns), h = Part(height, rows);
        return Clip(Translate({0, 0, w, h}, columns / 2 * w, rows / 2 * h), {0, 0, width, height});
    }

    Blocks Count(const VexaRect& trial) const {
        const int levelsBelow = style.numLevels - r;
        const VexaRect window = MapRectToLowerRes(Translate(trial, rect.x0, rect.y0), levelsBelow);
        Blocks blocks;
        for (int b = 0; b < NumBands(r); ++b) {
            const VexaRect cells =
                GridOf(b).GetCellRangeOfRect(MapRectToBand(window, MapRectToLowerRes(rect, levelsBelow), r, b));
            blocks.cells += static_cast<int64_t>(Area(cells));
            blocks.rows += Height(cells);
        }
        return blocks;
    }

    // The full width or height of the tile-component never is.
    bool IsTooSmall(const VexaRect& trial) const {
        const VexaBlockGrid lowest = GridOf(0);
        return Width(trial) < std::min(width, (1 << lowest.xExp) - kWindowShortfall) ||
               Height(trial) < std::min(height, (1 << lowest.yExp) - kWindowShortfall);
    }

    template <class Trial>
    std::optional<VexaRect> FirstThatFits(int32_t mostDivisions, Trial trialFor) const {
        for (int32_t divisions = 1; divisions <= std::max(mostDivisions, 1); ++divisions) {
            const VexaRect trial = trialFor(divisions);
            if (IsTooSmall(trial)) break;
            if (Count(trial).cells <= affordable) return trial;
        }
        return std::nullopt;
    }

    const VexaRect rect;
    const VexaCodingStyle& style;
    const int r;
    const int32_t width, height;
    const int64_t affordable;
};

}  // namespace

// The counts do not depend on the orientation.
uint64_t EstimateTileCompMemory(const VexaTileGeometry& component, const VexaCodingStyle& style) {
    const int64_t levels = style.numLevels, layers = style.numLayers;
    int64_t tagTrees = 0, precincts = 0, blocks = 0;
    for (int b = 0; b < NumBands(style.numLevels); ++b) {
        const VexaRect band = GetBandDesc(RectOf(component), style.numLevels, b).rect;
        const int64_t bandPrecincts = CountGridCells(style.PrecinctGridOf(band, b));
        const int64_t bandBlocks = CountGridCells({band, style.xcb, style.ycb});
        if (bandPrecincts == 0) continue;
        for (int64_t nodes = CeilDiv(bandBlocks, bandPrecincts); nodes >= 1; nodes /= 2)
            tagTrees += nodes * bandPrecincts * 32;
        precincts += bandPrecincts;
        blocks += bandBlocks;
    }
    const int64_t records = std::max(blocks, precincts);
    const int64_t perRecord = 20 * layers + 6 * (component.depth + int64_t{19});
    const int64_t words = StateWords(style) + (layers + 46) * precincts + 104 * levels + records + 46;
    return tagTrees + 2 * (perRecord * records + 4 * words + VexaDecDataMgr::kMaxBufferSize);
}

// The search tries strips across the turned tile-component before narrower windows, so what it finds depends on
// the orientation. Where it finds nothing, what it finds the other way round serves, turned: that keeps the least
// budget the same in every orientation.
VexaSize FindWindowSize(const VexaTileGeometry& component, const VexaCodingStyle& style, bool isTurned, int r,
                        uint64_t share) {
    const auto affordable = static_cast<int64_t>(share / EstimateBlockMemory(component, style));
    const auto search = [&](bool turned) {
        return WindowSearch(OrientedRect(component, turned), OrientedStyle(style, turned), r, affordable).Run();
    };
    std::optional<VexaRect> window = search(isTurned);
    if (!window) {
        window = search(!isTurned);
        if (!window) return {0, 0};
        window = Transpose(*window);
    }
    return {(isTurned ? component.YRsiz : component.XRsiz) * std::max(Width(*window), 1),
            (isTurned ? component.XRsiz : component.YRsiz) * std::max(Height(*window), 1)};
}
