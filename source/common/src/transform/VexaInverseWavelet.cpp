/*
 * Rebuilds samples from wavelet bands row by row, on demand. InvDWT wraps the coefficient plane in
 * PlaneRows and lets CopyTo pull rows out of a VexaSynthesis; each pull goes through NextRowOf to
 * EnterRow, which in turn pulls from the level below and from the bands. Filter<T> holds what
 * differs between the integer and the float path: the lifting steps, the gains and the loading.
 * The counters of rows only move forward, so an object serves one pass from the top down, and all
 * levels share the one scratch row `line`.
 */
#include "transform/VexaInverseWavelet.h"

namespace {

template <class T>
struct Filter;

template <>
struct Filter<int32_t> {
    // The inverse runs the forward steps backwards: the low-pass samples are restored first, from
    // high-pass ones that are still untouched, and then serve to restore those.
    static constexpr std::tuple<Update53<false>, Predict53<false>> kSteps{};

    static float Gain(Span, bool) { return 1; }
    static void Load(const int32_t* band, int32_t count, float, int32_t* line) {
        MemCopy(line, band, count * sizeof(*line));
    }
    // T.800 F.3.7: a single sample is halved if it is high-pass.
    static void HalveLone(int32_t* samples, int32_t count) {
        for (int32_t i = 0; i < count; ++i) samples[i] /= 2;
    }
};

template <bool kHigh>
struct Step97 {
    static constexpr bool kUpdatesHigh = kHigh;
    float weight;
    float operator()(float sample, float a, float b) const { return sample - weight * (a + b); }
};

// T.800 F.3.8.2. All its scaling, across and down, is folded into the dequantisation.
template <>
struct Filter<float> {
    // Each step subtracts what its forward counterpart added, last one first, so the order must
    // not change.
    static constexpr std::tuple kSteps{Step97<false>{0.443506852f}, Step97<true>{0.882911075f},
                                       Step97<false>{-0.052980118f}, Step97<true>{-1.586134342f}};

    // A span of one sample is not filtered, so it gets no scaling by kK. If it is high-pass, its
    // halving happens here, which is why HalveLone has nothing to do for floats.
    static float Gain(Span span, bool isHigh) {
        if (span.length == 1) return isHigh ? 0.5f : 1.0f;
        return static_cast<float>(isHigh ? 1 / kK : kK);
    }
    static void Load(const float* band, int32_t count, float scale, float* line) {
        for (int32_t j = 0; j < count; ++j) line[j] = band[j] * scale;
    }
    static void HalveLone(float*, int32_t) {}
};

// 3 for the two steps of the 5/3 and 5 for the four of the 9/7.
template <class T>
constexpr int32_t kLag = ColumnLagOf(Filter<T>::kSteps);

template <class T>
class PlaneRows final : public VexaBandRows<T> {
public:
    PlaneRows(Plane<const T> plane, const VexaRect& rect, int levels) : plane(plane), rect(rect), levels(levels) {}

    // Each band has its own count, so bands may be read interleaved. Nothing stops a caller from
    // going past the last row of a band.
    const T* NextRow(int band) override {
        const VexaPoint origin = GetBandDesc(rect, levels, band).origin;
        return plane.At(origin.x, origin.y).Row(rowsTaken[band]++);
    }

private:
    Plane<const T> plane;
    VexaRect rect;
    int levels;
    std::array<int32_t, kMaxBands> rowsTaken{};
};

}  // namespace

template <class T>
VexaSynthesis<T>::VexaSynthesis(VexaBandRows<T>& bands, const VexaRect& rect, int numLevels,
                                const VexaBandValues& steps, int start)
    : bands(bands),
      rect(rect),
      lowestStep(start == kFromCoefficients ? steps[0] : 1.0f),
      levels(numLevels - std::max(start, 0)),
      line(Width(rect)),
      scaledRow(levels.empty() ? Width(rect) : 0) {
    // `r` is the resolution that a level produces. With numLevels 5 and start 2 there are three
    // levels, for r = 3, 4 and 5.
    for (int r = std::max(start, 0) + 1; Level & level : levels) {
        const VexaRect levelRect = MapRectToLowerRes(rect, numLevels - r);
        level.across = Span::Across(levelRect);
        level.down = Span::Down(levelRect);
        level.firstBand = FirstBandOf(r++);
        for (int orientation = kLL; orientation <= kHH; ++orientation) {
            // Only the coarsest level takes its LL from the source. Further up, LL is the output
            // of the level below, which is dequantised already, so its step is 1.
            const float step = orientation != kLL         ? steps[level.firstBand + orientation - kHL]
                               : &level == levels.begin() ? lowestStep
                                                          : 1.0f;
            level.scales[orientation] = step * Filter<T>::Gain(level.down, orientation & kLH) *
                                        Filter<T>::Gain(level.across, orientation & kHL);
        }
        // When row `front` enters, the last lifting step still reads row front - kLag, so kLag + 1
        // rows must coexist.
        level.ring = OwnedArray<T>(CheckedProduct(level.across.length, kLag<T> + 1), kUninitialised);
        level.numEntered = 0;
    }
}

template <class T>
const T* VexaSynthesis<T>::NextRow() {
    if (!levels.empty()) return NextRowOf(levels.size());
    Filter<T>::Load(bands.NextRow(0), Width(rect), lowestStep, scaledRow.data());
    return scaledRow.data();
}

template <class T>
void VexaSynthesis<T>::CopyTo(const VexaRect& part, Plane<T> out) {
    // Rows above `part` must be synthesised too, since the column filter works in sequence; they
    // are dropped. With rect rows 4 to 20 and part rows 8 to 12, eight rows are made and four
    // copied.
    for (int32_t y = rect.y0; y < part.y1; ++y) {
        const T* row = NextRow();
        if (y >= part.y0) MemCopy(out.Row(y - part.y0), row + (part.x0 - rect.x0), Width(part) * sizeof(T));
    }
}

// The next row of what that many levels make.
template <class T>
const T* VexaSynthesis<T>::NextRowOf(size_t numLevels) {
    if (numLevels == 0) return bands.NextRow(0);
    Level& level = levels[numLevels - 1];
    const int32_t width = level.across.length;
    const auto rowAt = [&](int32_t i) { return level.ring.data() + ptrdiff_t{i % (kLag<T> + 1)} * width; };
    // Mirror would divide by zero for a single row, so this case bypasses the column filter.
    if (level.down.length == 1) {
        EnterRow(numLevels - 1, 0, rowAt(0));
        if (level.down.IsHigh(0)) Filter<T>::HalveLone(rowAt(0), width);
        return rowAt(0);
    }
    int32_t front = 0;
    // The first call enters kLag + 1 rows, later ones a single row each. Past the last row nothing
    // is fetched, but `front` goes on so that the remaining steps finish: with the 5/3 and 8 rows,
    // fronts 8, 9 and 10 release rows 5, 6 and 7.
    do {
        front = level.numEntered++;
        if (front < level.down.length) EnterRow(numLevels - 1, front, rowAt(front));
        LiftColumns(level.down, front, width, rowAt, Filter<T>::kSteps);
    } while (front < kLag<T>);
    return rowAt(front - kLag<T>);
}

// Fetches the two halves of row i of a level, and synthesises it across.
template <class T>
void VexaSynthesis<T>::EnterRow(size_t index, int32_t i, T* out) {
    const Level& level = levels[index];
    const Span span = level.across;
    const int lowHalf = level.down.IsHigh(i) ? kLH : kLL;
    const auto load = [&](int orientation, int32_t count, T* half) {
        // An empty half has no row to ask for, as when a width of 1 leaves one half without
        // samples.
        if (count == 0) return;
        const T* row = orientation == kLL ? NextRowOf(index) : bands.NextRow(level.firstBand + orientation - kHL);
        Filter<T>::Load(row, count, level.scales[orientation], half);
    };
    // The level below works in `line` too, so it goes first.
    load(lowHalf, span.NumLow(), line.low);
    load(lowHalf | kHL, span.NumHigh(), line.high);
    if (span.length > 1) {
        std::apply([&](auto... steps) { (line.Lift(span, steps), ...); }, Filter<T>::kSteps);
    } else if (span.IsHigh(0)) {
        Filter<T>::HalveLone(line.high, 1);
    }
    line.Interleave(out, span);
}

template <class T>
void InvDWT(Plane<const T> coefficients, const VexaRect& rect, int levels, const VexaBandValues& steps, int start,
            Plane<T> out) {
    // VexaSynthesis needs a rectangle that is not empty.
    if (IsEmpty(rect)) return;
    PlaneRows<T> bands(coefficients, rect, levels);
    VexaSynthesis<T>(bands, rect, levels, steps, start).CopyTo(rect, out);
}

template class VexaSynthesis<int32_t>;
template class VexaSynthesis<float>;
template void InvDWT(Plane<const int32_t>, const VexaRect&, int, const VexaBandValues&, int, Plane<int32_t>);
template void InvDWT(Plane<const float>, const VexaRect&, int, const VexaBandValues&, int, Plane<float>);
