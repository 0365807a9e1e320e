#include "transform/VexaLifting.h"
#include "transform/VexaWavelet.h"

namespace {

struct Inverse53 {
    using Sample = int32_t;

    static void Load(const int32_t* band, int32_t count, float, int32_t* line) {
        MemCopy(line, band, count * sizeof(*line));
    }
    static int32_t Lone(int32_t sample, float, bool isHigh) { return isHigh ? sample / 2 : sample; }
    static float Gain(Span, bool) { return 1; }

    template <class Use>
    static void WithSteps(Use use) {
        use(Update53<false>{}, Predict53<false>{});
    }
};

template <bool kHigh>
struct Step97 {
    static constexpr bool kUpdatesHigh = kHigh;
    float weight;
    float operator()(float sample, float a, float b) const { return sample - weight * (a + b); }
};

// T.800 F.3.8.2. Its scaling by K, across and down, is folded into the dequantisation.
struct Inverse97 {
    using Sample = float;

    static void Load(const float* band, int32_t count, float scale, float* line) {
        for (int32_t j = 0; j < count; ++j) line[j] = band[j] * scale;
    }
    static float Lone(float sample, float scale, bool) { return sample * scale; }
    static float Gain(Span span, bool isHigh) {
        if (span.length == 1) return isHigh ? 0.5f : 1.0f;
        return static_cast<float>(isHigh ? 1 / kK : kK);
    }

    template <class Use>
    static void WithSteps(Use use) {
        use(Step97<false>{0.443506852f}, Step97<true>{0.882911075f}, Step97<false>{-0.052980118f},
            Step97<true>{-1.586134342f});
    }
};

/// Undoes one level after another on a plane. The vertical sweep writes its rows over the low-pass half before it has
/// read all of that, so this half moves to a work area; the high-pass half is overtaken only once it is spent.
template <class Filter>
class Synthesis {
public:
    using T = typename Filter::Sample;

    Synthesis(Plane<T> plane, const VexaRect& rect)
        : plane(plane), line(Width(rect)), work(CheckedProduct(Width(rect), Height(rect) / 2 + 1), kUninitialised) {}

    /// `steps` is indexed by VexaOrientation.
    void RunLevel(const VexaRect& rect, const std::array<float, 4>& steps) {
        if (IsEmpty(rect)) return;
        const Span across = Span::Across(rect), down = Span::Down(rect);
        const auto rowAt = [&](int32_t i) {
            return down.IsHigh(i) ? plane.Row(down.SplitIndex(i)) : work.data() + ptrdiff_t{i / 2} * across.length;
        };
        const auto synthesiseRow = [&](int32_t i) {
            const bool isHigh = down.IsHigh(i);
            const float gain = Filter::Gain(down, isHigh);
            SynthesiseRow(plane.Row(down.SplitIndex(i)), across, steps[isHigh ? kLH : kLL] * gain,
                          steps[isHigh ? kHH : kHL] * gain, rowAt(i));
        };
        const auto store = [&](int32_t i) {
            if (rowAt(i) != plane.Row(i)) MemCopy(plane.Row(i), rowAt(i), across.length * sizeof(T));
        };

        if (down.length == 1) {
            synthesiseRow(0);
            for (int32_t x = 0; x < across.length; ++x) plane.data[x] = Filter::Lone(rowAt(0)[x], 1, down.IsHigh(0));
            return;
        }
        for (int32_t i = down.parity; i < down.length; i += 2) synthesiseRow(i);
        const auto enter = [&](int32_t i) {
            if (down.IsHigh(i)) synthesiseRow(i);
        };
        Filter::WithSteps([&](auto... lifts) { LiftColumns(down, across.length, rowAt, enter, store, lifts...); });
    }

private:
    void SynthesiseRow(const T* halves, Span span, float lowStep, float highStep, T* out) {
        const float lowScale = lowStep * Filter::Gain(span, false);
        const float highScale = highStep * Filter::Gain(span, true);
        if (span.length == 1) {
            *out = Filter::Lone(*halves, span.IsHigh(0) ? highScale : lowScale, span.IsHigh(0));
            return;
        }
        Filter::Load(halves, span.NumLow(), lowScale, line.low);
        Filter::Load(halves + span.NumLow(), span.NumHigh(), highScale, line.high);
        Filter::WithSteps([&](auto... lifts) { (line.Lift(span, lifts), ...); });
        line.Interleave(out, span);
    }

    Plane<T> plane;
    SplitRow<T> line;
    OwnedArray<T> work;
};

template <class Filter>
void Synthesise(Plane<typename Filter::Sample> plane, const VexaRect& rect, int levels, const VexaBandValues& steps,
                int start) {
    if (IsEmpty(rect) || std::max(start, 0) >= levels) return;
    Synthesis<Filter> synthesis(plane, rect);
    for (int r = std::max(start, 0) + 1; r <= levels; ++r) {
        const int b = FirstBandOf(r);
        synthesis.RunLevel(MapRectToLowerRes(rect, levels - r), {1.0f, steps[b], steps[b + 1], steps[b + 2]});
    }
}

}  // namespace

void InvDWT53(Plane<int32_t> plane, const VexaRect& rect, int levels, int start) {
    Synthesise<Inverse53>(plane, rect, levels, UnitSteps(), start);
}

void InvDWT97(Plane<float> plane, const VexaRect& rect, int levels, const VexaBandValues& steps, int start) {
    if (start == kFromCoefficients) {
        const VexaRect low = MapRectToLowerRes(rect, levels);
        for (int32_t y = 0; y < Height(low); ++y) Inverse97::Load(plane.Row(y), Width(low), steps[0], plane.Row(y));
    }
    Synthesise<Inverse97>(plane, rect, levels, steps, start);
}
