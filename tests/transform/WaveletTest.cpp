// The wavelets against the procedures of T.800 Annex F, written out plainly.

#include <random>

#include "support/Testing.h"
#include "transform/VexaForwardWavelet.h"
#include "transform/VexaInverseWavelet.h"
#include "transform/VexaROIMask.h"
#include "transform/VexaSubbandGain.h"

namespace {

/// 1D_SD, on samples whose first has coordinate `first`; the low-pass results go first.
std::vector<double> Analyse(std::vector<double> x, int32_t first, bool isIrreversible) {
    const int n = static_cast<int>(x.size());
    if (n == 1) return {first % 2 ? 2 * x[0] : x[0]};
    const auto lift = [&](int parity, auto change) {
        for (int i = (first + parity) % 2; i < n; i += 2)
            x[i] += change(x[std::abs(i - 1)] + x[i + 1 < n ? i + 1 : i - 1]);
    };
    if (isIrreversible) {
        int parity = 0;
        for (const double weight : {-1.586134342, -0.052980118, 0.882911075, 0.443506852})
            lift(parity ^= 1, [=](double sum) { return weight * sum; });
    } else {
        lift(1, [](double sum) { return -std::floor(sum / 2); });
        lift(0, [](double sum) { return std::floor((sum + 2) / 4); });
    }
    std::vector<double> result;
    for (const int parity : {0, 1}) {
        for (int i = (first + parity) % 2; i < n; i += 2)
            result.push_back(x[i] * (!isIrreversible ? 1 : parity ? 1.230174105 : 1 / 1.230174105));
    }
    return result;
}

void AnalysePlane(Plane<double> plane, VexaRect rect, int levels, bool isIrreversible) {
    const auto along = [&](double* start, ptrdiff_t step, int32_t count, int32_t first) {
        std::vector<double> line(count);
        for (int32_t i = 0; i < count; ++i) line[i] = start[i * step];
        line = Analyse(line, first, isIrreversible);
        for (int32_t i = 0; i < count; ++i) start[i * step] = line[i];
    };
    for (; levels > 0 && !IsEmpty(rect); --levels, rect = MapRectToLowerRes(rect, 1)) {
        for (int32_t x = 0; x < Width(rect); ++x) along(plane.data + x, plane.stride, Height(rect), rect.y0);
        for (int32_t y = 0; y < Height(rect); ++y) along(plane.Row(y), 1, Width(rect), rect.x0);
    }
}

template <class T>
void CompareWithReference(double tolerance) {
    std::mt19937 random(1);
    const auto below = [&](int32_t limit) { return static_cast<int32_t>(random() % limit); };
    for (int i = 0; i < 400; ++i) {
        const VexaRect rect =
            Translate({0, 0, 1 + below(i % 2 ? 5 : 40), 1 + below(i % 3 ? 30 : 4)}, below(8), below(8));
        const int levels = below(5);
        std::vector<T> samples(Area(rect)), back(Area(rect));
        std::ranges::generate(samples, [&] { return static_cast<T>(below(511) - 255); });
        std::vector<double> expected(samples.begin(), samples.end());
        AnalysePlane({expected.data(), Width(rect)}, rect, levels, std::is_same_v<T, float>);

        VexaBandValues steps = UnitSteps();
        if (std::is_same_v<T, float>) std::ranges::generate(steps, [&] { return 0.5f + static_cast<float>(below(8)); });
        std::vector<T> coefficients = samples;
        const Plane<T> plane{coefficients.data(), Width(rect)};
        FwdDWT(plane, rect, levels, steps);
        for (int b = 0; b < NumBands(levels); ++b) {
            const VexaBandDesc band = GetBandDesc(rect, levels, b);
            ForEachPoint(band.rect, [&](int32_t x, int32_t y) {
                ASSERT_NEAR(band.At(plane, x, y) * double{steps[b]},
                            band.At(Plane<double>{expected.data(), Width(rect)}, x, y), tolerance)
                    << i;
            });
        }
        InvDWT<T>(plane, rect, levels, steps, kFromCoefficients, {back.data(), Width(rect)});
        for (size_t k = 0; k < back.size(); ++k) ASSERT_NEAR(back[k], samples[k], tolerance) << i;
    }
}

}  // namespace

TEST(Wavelet, ReversibleIsExact) {
    CompareWithReference<int32_t>(0);
}

TEST(Wavelet, IrreversibleIsNear) {
    CompareWithReference<float>(0.002);
}

TEST(RegionMask, MarksWhatTheSynthesisNeeds) {
    for (const auto& [x0, y0, levels] : {std::tuple{0, 0, 2}, {1, 2, 2}, {2, 3, 2}, {0, 0, 0}}) {
        const VexaRect rect{x0, y0, x0 + 32, y0 + 32};
        std::vector<uint8_t> region(Area(rect));
        region[15 * 32 + 16] = 1;
        const VexaROIMaskPlane mask({region.data(), 32}, rect, levels, true);
        for (int32_t i = 0; i < 32 * 32; ++i) {
            std::vector<float> impulse(Area(rect)), samples(Area(rect));
            impulse[i] = 1;
            InvDWT<float>({impulse.data(), 32}, rect, levels, UnitSteps(), kFromCoefficients, {samples.data(), 32});
            const bool isInLL = levels != 0 && i % 32 < 8 && i / 32 < 8;
            ASSERT_EQ(mask.Marks().Row(i / 32)[i % 32] != 0, isInLL || samples[15 * 32 + 16] != 0) << x0 << ", " << i;
        }
    }
}

TEST(Quantisation, SignalsStepsWithinItsFields) {
    VexaBandValues steps = UnitSteps();
    std::ranges::copy(std::array{1e-30f, 1.0f, 0.75f, 1e30f}, steps.begin());
    const VexaQuantStyle style = ComputeExpMantFromSteps(steps, 8, 1, true);
    EXPECT_EQ(std::vector<int>(style.exponents.begin(), style.exponents.begin() + 4), (std::vector{31, 9, 10, 0}));
    EXPECT_EQ(std::vector<int>(style.mantissas.begin(), style.mantissas.begin() + 4), (std::vector{0, 0, 1024, 2047}));
    EXPECT_EQ(ComputeStepsFromExpMant(style, 8, 1)[2], 0.75f);
}

TEST(SubbandGain, ContinuesItsTable) {
    for (int level = 0; level <= 10; ++level) {
        for (const VexaOrientation orientation : {kLL, kHL, kLH, kHH}) {
            EXPECT_NEAR(SubbandGainScaled(level, orientation, 2) * 2 / BandEnergyGain(level, orientation), 1, 1e-5)
                << level;
        }
    }
    EXPECT_NEAR(BandEnergyGain(11, kHL), 6047.948, 0.01);
    for (int level = 11; level <= kMaxLevels; ++level)
        EXPECT_GT(BandEnergyGain(level, kLL), BandEnergyGain(level - 1, kLL)) << level;
}
