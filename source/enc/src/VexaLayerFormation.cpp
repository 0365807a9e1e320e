#include "VexaLayerFormation.h"

namespace {

/// The slopes may be too coarse for any to meet a target, and the tolerances widen only slowly.
constexpr int kMaxTrials = 256;
/// Below every slope, so that it takes every pass.
constexpr float kEverything = -1;

bool HaveConverged(float low, float high) {
    return high > 0 && low / high >= 0.9999995 && low / high <= 1.0000005;
}

/// How near is near enough. It widens while a search goes on.
struct Tolerance {
    void WidenIfDue(float by) {
        if (trials <= 60) return;
        *this = {std::max(low - by, 0.0f), high + by, 0};
    }

    float low = 0.995f, high = 1.005f;
    int trials = 0;
};

/// The slopes known to give too much (`lo`) and too little (`hi`), and the one being tried.
struct Bracket {
    float lo, hi, lambda;
    bool hasLo = false, hasHi = false;

    bool IsClosed() const { return hasLo && hasHi; }
};

class LayerFormer {
public:
    LayerFormer(const VexaLayerSearch& search, size_t layerCount)
        : search(search),
          top(search.slopes.maxSlope * search.regionWeight + search.regionBoost),
          numLayers(layerCount) {
        for (const VexaEncContext* group : search.groups) numBlocks += group->NumBlocks();
        rates = OwnedArray<uint16_t>(CheckedProduct(numBlocks, numLayers));
        search.progress.RaiseIfCancelled();
    }

    /// Gives each block of the current layer its rate at a slope, until `add(group, point)` says that it is too much.
    /// Returns whether it got to the end.
    template <class Add>
    bool Evaluate(float slope, Add add) {
        uint16_t* rate = rates.data() + layer * numBlocks;
        for (size_t g = 0; g < search.groups.size(); ++g) {
            const VexaEncContext& group = *search.groups[g];
            for (const VexaRDHull& hull : group.hulls) {
                const VexaHullPoint point =
                    hull.HullPointAtSlope(group.pageCache, slope, search.regionWeight, search.regionBoost);
                *rate++ = point.R;
                if (!add(g, point)) return false;
            }
            search.progress.RaiseIfCancelled();
        }
        return true;
    }

    /// Steps by factors of five until the target is bracketed, and then bisects. `verdict(bracket)` tries the slope,
    /// and returns 0 to accept it, more for too many bytes and less for too few.
    template <class Verdict>
    void Search(Bracket& b, Verdict verdict) const {
        for (int trial = 0; trial < kMaxTrials; ++trial) {
            const int excess = verdict(b);
            if (excess == 0) return;
            const bool wasClosed = b.IsClosed();
            (excess > 0 ? b.lo : b.hi) = b.lambda;
            (excess > 0 ? b.hasLo : b.hasHi) = true;
            if (wasClosed) {
                b.lambda += ((excess > 0 ? b.hi : b.lo) - b.lambda) / 2;
                if (excess > 0 && HaveConverged(b.lo, b.hi)) return;
                continue;
            }
            b.lambda = excess > 0 ? std::min(5 * b.lambda, top) : b.lambda / 5;
            if (!b.hasHi && b.lambda >= 0.5f) {
                b.hi = top;
                b.hasHi = true;
            }
            if (b.IsClosed()) b.lambda = (b.lo + b.hi) / 2;
        }
    }

    void Take(float slope) {
        Evaluate(slope, [](size_t, const VexaHullPoint&) { return true; });
    }

    void AcceptLayer() {
        search.progress.RaiseIfCancelled();
        search.progress.Step(static_cast<int32_t>(++layer));
    }

    /// Turns the rates of the first layers into counts of passes.
    void StoreLayers(size_t count) const {
        const uint16_t* rate = rates.data();
        for (VexaEncContext* group : search.groups) {
            OwnedArray<uint8_t> layerPasses(group->NumBlocks() * count);
            uint8_t* out = layerPasses.data();
            for (const VexaCodeBlockResult& result : group->LockResults()) {
                const std::span<const uint16_t> ends = group->PassEndsOf(result);
                size_t passes = 0;
                for (size_t l = 0; l < count; ++l) {
                    // Passes of no length go with the bytes before them.
                    const uint16_t bytes = rate[l * numBlocks];
                    while (bytes != 0 && passes + 1 < ends.size() && ends[passes + 1] <= bytes) ++passes;
                    *out++ = static_cast<uint8_t>(passes);
                }
                ++rate;
            }
            group->layerPasses = std::move(layerPasses);
            group->numFormedLayers = static_cast<int>(count);
        }
    }

    const VexaLayerSearch& search;
    const float top;

private:
    const size_t numLayers;
    size_t numBlocks = 0;
    size_t layer = 0;
    OwnedArray<uint16_t> rates;  // Layer after layer.
};

int Sign(double value) {
    return (value > 0) - (value < 0);
}

int SizeSearchVerdict(int64_t target, int64_t sum, const Bracket& bracket, Tolerance& tolerance) {
    ++tolerance.trials;
    if (HaveConverged(bracket.lo, bracket.hi)) return 0;
    tolerance.WidenIfDue(0.003f);
    const auto goal = static_cast<float>(target), size = static_cast<float>(sum);
    const bool isNear = tolerance.low * goal <= size && size <= tolerance.high * goal &&
                        (tolerance.low < 0.995f || (target - 512 <= sum && sum < target + 512));
    if (!isNear && std::abs(sum - target) > 20) return Sign(static_cast<double>(sum - target));
    tolerance = {};
    return 0;
}

/// A guess from the share of the full size, as rate falls about with the cube root of the slope.
float FirstSlope(int64_t target, int64_t fullSize, float top) {
    const float percent = std::max(1.0f, 100 * static_cast<float>(target) / static_cast<float>(fullSize));
    if (percent >= 100) return 0;
    const float slope = top / (4 * percent * percent * percent);
    return percent < 10 ? slope * percent / 10 : slope;
}

constexpr double kPsnrPeak = 255;
constexpr float kNegligibleSlope = 1e-7f;
/// About what the rounding in the 5/3 wavelet adds to the squared error of a sample, once coefficients are cut. Where
/// few are, it triples the error instead.
constexpr double kLiftingNoise = 0.125;

double PsnrOf(double squaredError, double numSamples) {
    return -20 * std::log10(std::sqrt(std::max(squaredError, 1e-30) / numSamples) / kPsnrPeak);
}

int PsnrSearchVerdict(double target, double reached, const Bracket& bracket, Tolerance& tolerance) {
    if (bracket.lambda < kNegligibleSlope && reached < target) return 0;
    ++tolerance.trials;
    if (HaveConverged(bracket.lo, bracket.hi)) return 0;
    tolerance.WidenIfDue(0.03f);
    const bool isNear = tolerance.low * target <= reached && reached <= tolerance.high * target &&
                        (tolerance.low < 0.95f || (target - 1 <= reached && reached < target + 1));
    return isNear || std::abs(reached - target) <= 0.25 ? 0 : Sign(reached - target);
}

}  // namespace

void AllocateLayersBySize(const VexaLayerSearch& search, std::span<const int64_t> targets, int64_t fullSize) {
    // What no layer holds counts as one more, for the host's progress.
    const size_t numSearched = targets.size() - (targets.back() >= fullSize);
    LayerFormer former(search, numSearched + 1);
    Tolerance tolerance;
    float previous = former.top;
    for (const int64_t target : targets.first(numSearched)) {
        if (target != 0) {
            Bracket bracket{search.slopes.minSlope, previous, FirstSlope(target, fullSize, former.top)};
            former.Search(bracket, [&](const Bracket& trial) {
                const float limit = static_cast<float>(target) * tolerance.high;
                int64_t sum = 0;
                const auto add = [&](size_t, const VexaHullPoint& point) {
                    return static_cast<float>(sum += point.R) <= limit;
                };
                return former.Evaluate(trial.lambda, add) ? SizeSearchVerdict(target, sum, trial, tolerance) : 1;
            });
            previous = bracket.lambda;
        }
        former.AcceptLayer();
    }
    if (fullSize != 0) former.Take(kEverything);
    former.AcceptLayer();
    former.StoreLayers(targets.size());
}

void AllocateLayersByPsnr(const VexaLayerSearch& search, const VexaPsnrTarget& target) {
    LayerFormer former(search, 2);
    Tolerance tolerance;
    double decibels = std::min(target.decibels * tolerance.low, target.decibels - 0.25f);
    double meanError = std::pow(kPsnrPeak * std::pow(10.0, -decibels / 20), 2);
    if (target.isReversible) {
        meanError = std::max(meanError - kLiftingNoise, meanError / 3);
        decibels = PsnrOf(meanError, 1);
    }
    const double largestError = target.numSamples * meanError;
    Bracket bracket{search.slopes.minSlope, former.top, (search.slopes.minSlope + former.top) / 2000};
    former.Search(bracket, [&](const Bracket& trial) {
        const bool mayStop = trial.IsClosed() || trial.lambda >= kNegligibleSlope;
        double error = 0;
        const auto add = [&](size_t group, const VexaHullPoint& point) {
            if (group % target.stride == 0) error += point.D() * target.weight;
            return !mayStop || error <= largestError;
        };
        if (former.Evaluate(trial.lambda, add))
            return PsnrSearchVerdict(decibels, PsnrOf(error, target.numSamples), trial, tolerance);
        if (!trial.IsClosed() || !HaveConverged(trial.lo, trial.lambda)) return -1;
        former.Take(trial.lo);  // One pass makes all the difference, so it is needed.
        return 0;
    });
    former.AcceptLayer();
    former.Take(kEverything);
    former.AcceptLayer();
    former.StoreLayers(1);
}
