// Each level is one sweep down the plane. A row is analysed across as soon as the column filter has finished it: a
// low-pass row goes to its place at once, and the high-pass rows wait in a work area until the sweep has ended.

#include "transform/VexaForwardWavelet.h"

#include "transform/VexaLifting.h"

namespace {

template <class T>
class Analysis {
protected:
    Analysis(Plane<T> plane, const VexaRect& rect)
        : plane(plane), line(Width(rect)), work(CheckedProduct(Width(rect), Height(rect) / 2 + 1), kUninitialised) {}

    T* Destination(int32_t i) const {
        return down.IsHigh(i) ? work.data() + ptrdiff_t{i / 2} * across.length : plane.Row(i / 2);
    }

    void PlaceHighRows() const {
        const VexaRect rows{0, 0, across.length, down.NumHigh()};
        CopyRectOverlap<T>(rows, {work.data(), across.length}, rows, plane.At(0, down.NumLow()));
    }

    Plane<T> plane;
    SplitRow<T> line;
    OwnedArray<T> work;
    Span across{}, down{};
};

class Analysis53 : Analysis<int32_t> {
public:
    Analysis53(Plane<int32_t> plane, const VexaRect& rect) : Analysis(plane, rect) {}

    void RunLevel(const VexaRect& rect) {
        across = Span::Across(rect);
        down = Span::Down(rect);
        if (down.length > 1) {
            const auto rowAt = [&](int32_t i) { return plane.Row(i); };
            for (int32_t i = -ColumnLagOf(kSteps); i < down.length; ++i) {
                LiftColumns(down, i + ColumnLagOf(kSteps), across.length, rowAt, kSteps);
                if (i >= 0) AnalyseRow(plane.Row(i), Destination(i));
            }
        } else {
            for (int32_t x = 0; x < across.length; ++x) plane.data[x] = Lone(plane.data[x], down);
            AnalyseRow(plane.data, Destination(0));
        }
        PlaceHighRows();
    }

private:
    static constexpr std::tuple<Predict53<true>, Update53<true>> kSteps{};

    // T.800 F.4.8: a single sample is doubled if it is high-pass.
    static int32_t Lone(int32_t sample, Span span) { return span.IsHigh(0) ? WrapAdd(sample, sample) : sample; }

    void AnalyseRow(const int32_t* row, int32_t* out) {
        if (across.length == 1) {
            *out = Lone(*row, across);
            return;
        }
        line.Deinterleave(row, across);
        std::apply([&](auto... steps) { (line.Lift(across, steps), ...); }, kSteps);
        MemCopy(out, line.low, across.NumLow() * sizeof(*out));
        MemCopy(out + across.NumLow(), line.high, across.NumHigh() * sizeof(*out));
    }
};

// The four lifting steps of T.800 F.4.8.2, multiplied out into two filters. Pairs of samples are added as floats and
// the rest is double; the bytes that the encoder writes depend on that.

/// The unscaled high-pass value, from the samples at distances 0 to 3.
double High97(float centre, float pair1, float pair2, float pair3) {
    return 0.906446534 * centre - 0.4806407195 * pair1 - 0.0467767329 * pair2 + 0.0741941825 * pair3;
}

/// The low-pass value, from the samples at distances 0 to 2 and the unscaled high-pass values next to it.
double Low97(float centre, float pair1, float pair2, double highPair) {
    return pair2 * 0.0683103182 + centre * 0.949513702 - pair1 * 0.0430671706 + highPair * 0.360523645;
}

class Analysis97 : Analysis<float> {
public:
    Analysis97(Plane<float> plane, const VexaRect& rect)
        : Analysis(plane, rect), rows(Width(rect), kHeldRows + 2), columnHighs(Width(rect), 2) {}

    /// `scales` is indexed by VexaOrientation.
    void RunLevel(const VexaRect& rect, const std::array<float, 4>& scales) {
        across = Span::Across(rect);
        down = Span::Down(rect);
        float* filtered = rows.Row(kHeldRows);
        const auto finishRow = [&](int32_t i) {
            const bool isHigh = down.IsHigh(i);
            AnalyseRow(filtered, scales[isHigh ? kLH : kLL], scales[isHigh ? kHH : kHL], Destination(i));
        };
        if (down.length == 1) {
            for (int32_t x = 0; x < across.length; ++x) filtered[x] = Lone(plane.data[x], down);
            finishRow(0);
        } else {
            HoldFirstRows();
            // Each round takes a high-pass row and then the low-pass row above it.
            for (int32_t i = -1 + down.parity; i <= down.length; i += 2) {
                FilterHighRow(i, filtered);
                if (i >= 0 && i < down.length) finishRow(i);
                if (i < 1) continue;
                FilterLowRow(i - 1, filtered);
                finishRow(i - 1);
            }
        }
        PlaceHighRows();
    }

private:
    /// The first rows are overwritten while the filters still reach them, so they are read from a copy.
    static constexpr int32_t kHeldRows = 4;

    static float Lone(float sample, Span span) { return span.IsHigh(0) ? 2 * sample : sample; }

    void HoldFirstRows() const {
        for (int32_t i = 0; i < std::min(kHeldRows, down.length); ++i) {
            MemCopy(rows.Row(i), plane.Row(i), across.length * sizeof(float));
        }
    }

    const float* Source(int32_t i) const {
        const int32_t row = down.Mirror(i);
        return row < kHeldRows ? rows.Row(row) : plane.Row(row);
    }

    double* ColumnHigh(int32_t i) const { return columnHighs.Row((i >> 1) & 1); }

    void FilterHighRow(int32_t i, float* out) const {
        const float *centre = Source(i), *up1 = Source(i - 1), *down1 = Source(i + 1), *up2 = Source(i - 2),
                    *down2 = Source(i + 2), *up3 = Source(i - 3), *down3 = Source(i + 3);
        double* high = ColumnHigh(i);
        const ptrdiff_t width = across.length;
        for (ptrdiff_t x = 0; x < width; ++x) {
            high[x] = High97(centre[x], up1[x] + down1[x], up2[x] + down2[x], up3[x] + down3[x]);
        }
        for (ptrdiff_t x = 0; x < width; ++x) out[x] = static_cast<float>(high[x] * kK);
    }

    void FilterLowRow(int32_t i, float* out) const {
        const float *centre = Source(i), *up1 = Source(i - 1), *down1 = Source(i + 1), *up2 = Source(i - 2),
                    *down2 = Source(i + 2);
        const double *above = ColumnHigh(i - 1), *below = ColumnHigh(i + 1);
        const ptrdiff_t width = across.length;
        for (ptrdiff_t x = 0; x < width; ++x) {
            out[x] = static_cast<float>(Low97(centre[x], up1[x] + down1[x], up2[x] + down2[x], above[x] + below[x]));
        }
    }

    void AnalyseRow(const float* row, double lowScale, double highScale, float* out) {
        if (across.length == 1) {
            *out = static_cast<float>(Lone(*row, across) * (across.IsHigh(0) ? highScale : lowScale));
            return;
        }
        line.Deinterleave(row, across);
        line.Extend(across, 4);
        // Element j of `even` is the j-th low-pass sample; element j of `odd` and of `high` lies to its left.
        const float* even = line.low;
        const float* odd = line.high - 1 + across.parity;
        float* high = rows.Row(kHeldRows + 1);
        const ptrdiff_t numLow = across.NumLow(), numHigh = across.NumHigh();
        for (ptrdiff_t j = 0; j <= numLow; ++j) {
            high[j] = static_cast<float>(
                High97(odd[j], even[j - 1] + even[j], odd[j - 1] + odd[j + 1], even[j - 2] + even[j + 1]));
        }
        for (ptrdiff_t j = 0; j < numLow; ++j) {
            out[j] = static_cast<float>(
                Low97(even[j], odd[j] + odd[j + 1], even[j - 1] + even[j + 1], high[j] + high[j + 1]) * lowScale);
        }
        const float* firstHigh = high + 1 - across.parity;
        for (ptrdiff_t j = 0; j < numHigh; ++j) out[numLow + j] = static_cast<float>(firstHigh[j] * kK * highScale);
    }

    VexaLineBuffer<float> rows;  // The held rows, the column filter's output, and the row filter's high-pass values.
    VexaLineBuffer<double> columnHighs;
};

float ScaleOf(float step) {
    return static_cast<float>(1.0 / step);
}

}  // namespace

void FwdDWT53(Plane<int32_t> plane, const VexaRect& rect, int levels) {
    if (levels == 0) return;
    Analysis53 analysis(plane, rect);
    for (int k = 0; k < levels && !IsEmpty(MapRectToLowerRes(rect, k)); ++k)
        analysis.RunLevel(MapRectToLowerRes(rect, k));
}

void FwdDWT97(Plane<float> plane, const VexaRect& rect, int levels, const VexaBandValues& steps) {
    Analysis97 analysis(plane, rect);
    for (int k = 0; k < levels && !IsEmpty(MapRectToLowerRes(rect, k)); ++k) {
        const int b = FirstBandOf(levels - k);
        analysis.RunLevel(MapRectToLowerRes(rect, k),
                          {1.0f, ScaleOf(steps[b]), ScaleOf(steps[b + 1]), ScaleOf(steps[b + 2])});
    }
    const VexaRect low = MapRectToLowerRes(rect, levels);
    const float scale = ScaleOf(steps[0]);
    ForEachPoint({0, 0, Width(low), Height(low)}, [&](int32_t x, int32_t y) { plane.Row(y)[x] *= scale; });
}
