/*
 * Converts between three descriptions of quantisation: a step for each band, the exponent and
 * mantissa that signal it, and a target given as quality or noise in decibels. Both targets end in
 * StepsForNoise, which spreads the permitted error over the bands by their gains; the callers then
 * only cap or raise the steps. StepOf defines what an exponent and mantissa mean, and
 * ComputeExpMantFromSteps inverts it. Bands are numbered as GetBandDesc numbers them, and entries
 * beyond NumBands(levels) carry no information.
 */
#include "transform/VexaQuantisation.h"

#include "transform/VexaSubbandGain.h"

namespace {

constexpr float kMantissaScale = 2048;
constexpr int kLargestMantissa = 2047;
constexpr int kLargestExponent = 31;

// With a range of 8, exponent 9 and mantissa 1024, this is 1.5 * 2^-1 = 0.75.
float StepOf(int dynamicRange, int exponent, int mantissa) {
    return (static_cast<float>(mantissa) / kMantissaScale + 1) * Pow2f(dynamicRange - exponent);
}

/// Shares an error of `decibels` below the peak among the bands, in inverse proportion to their gains.
VexaBandValues StepsForNoise(const VexaStepModel& model, float decibels) {
    // 20 dB at a depth of 8 gives an amplitude of 25.5, a tenth of the peak 255.
    const auto amplitude = static_cast<float>(std::pow(10.0, double{-decibels / 20}) * (Pow2f(model.depth) - 1));
    VexaBandValues gains{};
    float sum = 0;
    for (int b = 0; b < NumBands(model.levels); ++b) {
        gains[b] = static_cast<float>(
            SubbandGainScaled(DecompositionLevelOf(b, model.levels), OrientationOf(b), model.gainScale));
        sum = static_cast<float>(sum + 1.0 / gains[b]);
    }
    // Weighted with its gain, the error of a band becomes energy * share / gain, and these add up
    // to `energy`. Gains of 1 and 4 give a share of 0.8 and weighted parts of 0.8 and 0.2.
    const auto share = static_cast<float>(1.0 / sum);
    const float energy = amplitude * amplitude * static_cast<float>(Width(model.rect)) *
                         static_cast<float>(Height(model.rect)) * model.weight;
    VexaBandValues steps = UnitSteps();
    for (int b = 0; b < NumBands(model.levels); ++b) {
        const VexaRect band = GetBandDesc(model.rect, model.levels, b).rect;
        // An empty band keeps the step 1. For a nominal rectangle it gets a real step, and the
        // std::max below keep the divisor from being 0.
        if (IsEmpty(band) && !model.isNominal) continue;
        const float bandEnergy = share / (gains[b] * gains[b]) * energy;
        steps[b] =
            static_cast<float>(std::sqrt(bandEnergy / (std::max(Height(band), 1) * 0.04 * std::max(Width(band), 1))));
    }
    return steps;
}

}  // namespace

int VexaQuantStyle::GetMaxBitPlanes(int levels) const {
    int most = 0;
    for (int b = 0; b < NumBands(levels); ++b) most = std::max(most, GetBandBitPlanes(b));
    return most;
}

VexaBandValues UnitSteps() {
    VexaBandValues steps;
    steps.fill(1.0f);
    return steps;
}

VexaBandValues ComputeStepsFromExpMant(const VexaQuantStyle& style, int depth, int levels) {
    VexaBandValues steps = UnitSteps();
    for (int b = 0; b < NumBands(levels); ++b) {
        steps[b] = StepOf(DynamicRangeOf(b, depth), style.exponents[b], style.mantissas[b]);
    }
    return steps;
}

VexaQuantStyle ComputeExpMantFromSteps(const VexaBandValues& steps, int depth, int levels, bool isQuantized) {
    VexaQuantStyle style{isQuantized, static_cast<uint8_t>(depth == 1 ? 3 : 2), {}, {}};
    for (int b = 0; b < NumBands(levels); ++b) {
        const int range = DynamicRangeOf(b, depth);
        // Keeps the exponent within 0 to 31, and the logarithm away from 0 and negative steps.
        const float step = Limit(steps[b], StepOf(range, kLargestExponent, 0), StepOf(range, 0, kLargestMantissa));
        const auto power = static_cast<int>(std::floor(static_cast<float>(std::log(double{step}) / std::log(2.0))));
        style.exponents[b] = static_cast<int8_t>(range - power);
        // The cast drops the fraction, which rounds the step down. For a step of 0.8 and a range
        // of 8, power is -1, the exponent 9 and the mantissa 1228 (from 1228.8), which stands for
        // about 0.7998.
        style.mantissas[b] = static_cast<uint16_t>(static_cast<int>((step / Pow2f(power) - 1) * kMantissaScale));
    }
    return style;
}

VexaBandValues ComputeStepsFromQuality(const VexaStepModel& model, uint32_t quality) {
    // Quality 0 asks for 17 dB, 50 for 37 dB and 99 for 56.6 dB.
    if (quality < 100) return StepsForNoise(model, static_cast<float>(quality) * 40 / 100 + 17);
    if (model.depth > 8) return UnitSteps();
    VexaBandValues steps = ComputeStepsFromQuality(model, 99);
    for (float& step : steps) step = std::min(step, 1.0f);
    return steps;
}

VexaBandValues ComputeStepsFromNoiseDb(const VexaStepModel& model, float noiseDb) {
    VexaBandValues steps = StepsForNoise(model, noiseDb);
    for (float& step : steps) step = std::max(step, 1.0f);
    return steps;
}

float GetMeanQuantIndexLog(Plane<const float> plane, const VexaRect& rect, int levels, int numBands) {
    float sum = 0;
    size_t count = 0;
    for (int b = 0; b < numBands; ++b) {
        const VexaBandDesc band = GetBandDesc(rect, levels, b);
        ForEachPoint(band.rect, [&](int32_t x, int32_t y) {
            const float index = band.At(plane, x, y);
            // Drops negative values as well as those near 0, so neither enters the mean. From 0.2,
            // 1.4 and 4.6 remain 1 and 5, with mean 3 and result ln 3.
            if (index < 0.5f) return;
            sum += static_cast<float>(RoundToInt(index));
            ++count;
        });
    }
    return count == 0 ? 0 : static_cast<float>(std::log(std::ceil(double{sum / static_cast<float>(count)})));
}

void DivideByBandWeights(Plane<float> plane, const VexaRect& rect, int levels, const VexaBandValues& weights) {
    for (int b = 0; b < NumBands(levels); ++b) {
        const VexaBandDesc band = GetBandDesc(rect, levels, b);
        const float weight = weights[b];
        if (weight == 1.0f) continue;
        ForEachPoint(band.rect, [&](int32_t x, int32_t y) { band.At(plane, x, y) /= weight; });
    }
}
