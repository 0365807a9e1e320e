// What the forward and the inverse wavelets share.
#pragma once

#include <tuple>

#include "core/VexaLineBuffer.h"
#include "geometry/VexaSubbandLayout.h"

/// The samples of a row or a column. Those at even coordinates are low-pass; indices count from the first sample.
struct Span {
    int32_t length;
    int32_t parity;  // Of the first coordinate.

    static Span Across(const VexaRect& r) { return {Width(r), r.x0 & 1}; }
    static Span Down(const VexaRect& r) { return {Height(r), r.y0 & 1}; }

    int32_t NumLow() const { return (length + 1 - parity) / 2; }
    int32_t NumHigh() const { return length - NumLow(); }
    bool IsHigh(int32_t i) const { return (i + parity) & 1; }

    /// T.800 F-4: the sample that the periodic symmetric extension puts at index i. Needs two samples or more.
    int32_t Mirror(int32_t i) const {
        if (i >= 0 && i < length) return i;
        const int32_t period = 2 * (length - 1);
        const int32_t folded = std::abs(i) % period;
        return std::min(folded, period - folded);
    }
};

template <class Step, class T>
void ApplyStep(Step step, T* target, const T* a, const T* b, ptrdiff_t count) {
    for (ptrdiff_t i = 0; i < count; ++i) target[i] = step(target[i], a[i], b[i]);
}

/// A row as its two halves, each of which can be extended at both ends.
template <class T>
struct SplitRow {
    explicit SplitRow(int32_t longest) : lines(longest / 2 + 1, 2), low(lines.Row(0)), high(lines.Row(1)) {}

    void Deinterleave(const T* row, Span span) {
        T *even = span.parity ? high : low, *odd = span.parity ? low : high;
        for (ptrdiff_t j = 0; j < span.length / 2; ++j) {
            even[j] = row[2 * j];
            odd[j] = row[2 * j + 1];
        }
        if (span.length & 1) even[span.length / 2] = row[span.length - 1];
    }

    void Interleave(T* row, Span span) const {
        const T *even = span.parity ? high : low, *odd = span.parity ? low : high;
        for (ptrdiff_t j = 0; j < span.length / 2; ++j) {
            row[2 * j] = even[j];
            row[2 * j + 1] = odd[j];
        }
        if (span.length & 1) row[span.length - 1] = even[span.length / 2];
    }

    /// Mirrors `margin` samples beyond each end of the row.
    void Extend(Span span, int32_t margin) {
        const auto at = [&](int32_t i) -> T& {
            T* half = span.IsHigh(i) ? high : low;  // Unless it is named, GCC 12 miscompiles it under UBSan.
            return half[i >> 1];
        };
        for (int32_t k = 1; k <= margin; ++k) {
            at(-k) = at(span.Mirror(-k));
            at(span.length - 1 + k) = at(span.Mirror(span.length - 1 + k));
        }
    }

    /// Updates each sample of one half from its two neighbours in the other.
    template <class Step>
    void Lift(Span span, Step step) {
        Extend(span, 1);
        const T* left = Step::kUpdatesHigh ? low - span.parity : high - 1 + span.parity;
        ApplyStep(step, Step::kUpdatesHigh ? high : low, left, left + 1,
                  Step::kUpdatesHigh ? span.NumHigh() : span.NumLow());
    }

    const VexaLineBuffer<T> lines;
    T* const low;
    T* const high;
};

/// The rows between one that enters LiftColumns and the one that is then final and no longer needed.
template <class... Steps>
constexpr int32_t ColumnLagOf(const std::tuple<Steps...>&) {
    return sizeof...(Steps) + 1;
}

/// One move of a sweep down the columns, after row `front` has entered it. Each lifting step works a row behind the one
/// before it, so that the rows at work stay in the cache. `rowAt(i)` is row i.
template <class RowAt, class... Steps>
void LiftColumns(Span span, int32_t front, int32_t width, RowAt rowAt, const std::tuple<Steps...>& steps) {
    int32_t i = front;
    const auto lift = [&]<class Step>(Step step) {
        --i;
        if (i < 0 || i >= span.length || span.IsHigh(i) != Step::kUpdatesHigh) return;
        ApplyStep(step, rowAt(i), rowAt(span.Mirror(i - 1)), rowAt(span.Mirror(i + 1)), width);
    };
    std::apply([&](auto... step) { (lift(step), ...); }, steps);
}

/// T.800 F-9 when it goes forward, and F-6 when it goes back.
template <bool kForward>
struct Predict53 {
    static constexpr bool kUpdatesHigh = true;
    int32_t operator()(int32_t high, int32_t a, int32_t b) const {
        const int32_t prediction = WrapAdd(a, b) >> 1;
        return kForward ? WrapSub(high, prediction) : WrapAdd(high, prediction);
    }
};

/// T.800 F-10 and F-5.
template <bool kForward>
struct Update53 {
    static constexpr bool kUpdatesHigh = false;
    int32_t operator()(int32_t low, int32_t a, int32_t b) const {
        const int32_t update = WrapAdd(WrapAdd(a, b), 2) >> 2;
        return kForward ? WrapAdd(low, update) : WrapSub(low, update);
    }
};

/// The scaling factor of the 9/7 wavelet (T.800 Table F.4).
inline constexpr double kK = 1.230174105;
