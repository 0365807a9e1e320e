/*
 * Traces a region of samples back through the wavelet levels to the coefficients it depends on.
 * The constructor runs Propagate once for each level, first on the region and then on the LL
 * corner that the level before has marked. Propagate treats rows and columns separately, with
 * ForEachInSupport naming the inputs of one sample. `marks` points into `storage` behind a border,
 * so `storage` must be initialised first, and from zeros, because marks are only ever ORed in.
 */
#include "transform/VexaROIMask.h"

#include "transform/VexaLifting.h"

namespace {

/// Takes the marks that fall outside the bands.
constexpr int32_t kBorder = 5;
constexpr uint8_t kInside = 127;

/// Visits the split indices of the coefficients that sample i needs. `reach` is 0 for the 5/3 filters and 1 for the
/// 9/7.
template <class Visit>
void ForEachInSupport(Span span, int32_t i, int32_t reach, Visit visit) {
    // Counted from the even coordinate at or before the first sample, where the first low-pass value may be missing.
    const int32_t position = i + span.parity;
    // With parity 0 and reach 0, sample 5 gives first 2 and last 3: low-pass values 2 and 3, and
    // high-pass values 1, 2 and 3.
    const int32_t first = position / 2 - reach, last = position / 2 + reach + (position & 1);
    for (int32_t j = first; j <= last; ++j) visit(j - span.parity);
    for (int32_t j = first - 1; j <= last; ++j) visit(span.NumLow() + j);
}

}  // namespace

VexaROIMaskPlane::VexaROIMaskPlane(Plane<const uint8_t> region, const VexaRect& rect, int levels, bool isIrreversible)
    : storage(Area(Widen({0, 0, Width(rect), Height(rect)}, kBorder))),
      marks(Plane<uint8_t>{storage.data(), Width(rect) + 2 * kBorder}.At(kBorder, kBorder)) {
    if (levels == 0) {
        for (int32_t y = 0; y < Height(rect); ++y) MemCopy(marks.Row(y), region.Row(y), Width(rect));
        return;
    }
    // The bool turns into the reach, 0 or 1.
    Propagate(region, rect, isIrreversible);
    const VexaRect half = MapRectToLowerRes(rect, 1);
    const OwnedArray<uint8_t> scratch(Area(half), kUninitialised);
    const Plane<uint8_t> low{scratch.data(), Width(half)};
    for (int k = 1; k < levels; ++k) {
        const VexaRect level = MapRectToLowerRes(rect, k);
        // The corner is both input and output of the next level, so it is copied out first. It is
        // then cleared, or marks of the undivided LL band would survive among those of its four
        // parts.
        CopyRectOverlap(level, marks, level, low);
        FillCorner(level, 0);
        Propagate(low, level, isIrreversible);
    }
    FillCorner(MapRectToLowerRes(rect, levels), kInside);
}

void VexaROIMaskPlane::FillCorner(const VexaRect& size, uint8_t value) {
    for (int32_t y = 0; y < Height(size); ++y) MemSet(marks.Row(y), value, Width(size));
}

void VexaROIMaskPlane::Propagate(Plane<const uint8_t> source, const VexaRect& rect, int reach) {
    const Span across = Span::Across(rect), down = Span::Down(rect);
    const OwnedArray<uint8_t> line(across.length + 2 * kBorder, kUninitialised);
    for (int32_t y = 0; y < down.length; ++y) {
        MemSet(line.data(), 0, line.size());
        for (int32_t x = 0; x < across.length; ++x) {
            if (source.Row(y)[x]) ForEachInSupport(across, x, reach, [&](int32_t j) { line[j + kBorder] = kInside; });
        }
        // One line of horizontal marks goes to each row that the column filter needs for row y.
        ForEachInSupport(down, y, reach, [&](int32_t j) {
            uint8_t* row = marks.Row(j) - kBorder;
            std::transform(line.begin(), line.end(), row, row,
                           [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a | b); });
        });
    }
}
