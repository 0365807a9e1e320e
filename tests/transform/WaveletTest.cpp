// The wavelets against the procedures of T.800 Annex F, written out plainly.

#include <random>

#include "support/Testing.h"
#include "transform/VexaForwardWavelet.h"
#include "transform/VexaInverseWavelet.h"
#include "transform/VexaQuantisation.h"
#include "transform/VexaROIMask.h"
#include "transform/VexaSubbandGain.h"

namespace {

/// 1D_SD, on samples whose first has coordinate `first`; the low-pass results go first.
std::vector<double> Analyse(std::vector<double> x, int32_t first, bool isIrreversible) {
    const int n = static_cast<int>(x.size());
    // A lone sample is not filtered or scaled by the 9/7 factors: {5} stays 5 at an even
    // coordinate and becomes 10 at an odd one.
    if (n == 1) return {first % 2 ? 2 * x[0] : x[0]};
    // Changes the samples of one coordinate parity in place from their neighbours of the other
    // parity. Past either end the neighbour is mirrored, so index 0 uses index 1 twice; this needs
    // at least two samples, and `first` must not be negative for the remainder to be an index.
    const auto lift = [&](int parity, auto change) {
        for (int i = (first + parity) % 2; i < n; i += 2)
            x[i] += change(x[std::abs(i - 1)] + x[i + 1 < n ? i + 1 : i - 1]);
    };
    // The parity flips before each step, so the four weights go to odd, even, odd and even
    // coordinates.
    if (isIrreversible) {
        int parity = 0;
        for (const double weight : {-1.586134342, -0.052980118, 0.882911075, 0.443506852})
            lift(parity ^= 1, [=](double sum) { return weight * sum; });
    } else {
        // The odd samples must change first, since the even ones read the results. {1, 2, 3, 4}
        // from coordinate 0 becomes {1, 0, 3, 1} and is returned as {1, 3, 0, 1}.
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
    // Works on a copy of the line, because Analyse returns the samples in another order than it
    // reads them.
    const auto along = [&](double* start, ptrdiff_t step, int32_t count, int32_t first) {
        std::vector<double> line(count);
        for (int32_t i = 0; i < count; ++i) line[i] = start[i * step];
        line = Analyse(line, first, isIrreversible);
        for (int32_t i = 0; i < count; ++i) start[i * step] = line[i];
    };
    // Low-pass results gather at the top left, so the next level can work in place on the smaller
    // rectangle. Its coordinates are halved too, which keeps the parity right: 1 to 6 becomes 1 to
    // 3, for the even coordinates 2 and 4.
    for (; levels > 0 && !IsEmpty(rect); --levels, rect = MapRectToLowerRes(rect, 1)) {
        // Columns go before rows; with the rounding of the reversible filter the other order can
        // give different values.
        for (int32_t x = 0; x < Width(rect); ++x) along(plane.data + x, plane.stride, Height(rect), rect.y0);
        for (int32_t y = 0; y < Height(rect); ++y) along(plane.Row(y), 1, Width(rect), rect.x0);
    }
}

template <class T>
void CompareWithReference(double tolerance) {
    // The fixed seed makes each run meet the same 400 cases.
    std::mt19937 random(1);
    const auto below = [&](int32_t limit) { return static_cast<int32_t>(random() % limit); };
    for (int i = 0; i < 400; ++i) {
        // Odd turns are at most 5 wide and every third at most 4 high, so that lines of one sample
        // and bands that are empty come up often. Origins from 0 to 7 give both parities.
        const VexaRect rect =
            Translate({0, 0, 1 + below(i % 2 ? 5 : 40), 1 + below(i % 3 ? 30 : 4)}, below(8), below(8));
        const int levels = below(5);
        std::vector<T> samples(Area(rect)), back(Area(rect));
        std::ranges::generate(samples, [&] { return static_cast<T>(below(511) - 255); });
        std::vector<double> expected(samples.begin(), samples.end());
        AnalysePlane({expected.data(), Width(rect)}, rect, levels, std::is_same_v<T, float>);

        VexaBandValues steps = UnitSteps();
        // Steps run from 0.5 to 7.5 on the float path; the integer path keeps unit steps.
        if (std::is_same_v<T, float>) std::ranges::generate(steps, [&] { return 0.5f + static_cast<float>(below(8)); });
        std::vector<T> coefficients = samples;
        const Plane<T> plane{coefficients.data(), Width(rect)};
        FwdDWT(plane, rect, levels, steps);
        for (int b = 0; b < NumBands(levels); ++b) {
            const VexaBandDesc band = GetBandDesc(rect, levels, b);
            ForEachPoint(band.rect, [&](int32_t x, int32_t y) {
                // FwdDWT divides by the step, which the reference does not, so the product is
                // compared. Both planes are read through the same band descriptor and must
                // therefore share a layout.
                ASSERT_NEAR(band.At(plane, x, y) * double{steps[b]},
                            band.At(Plane<double>{expected.data(), Width(rect)}, x, y), tolerance)
                    << i;
            });
        }
        // The inverse gets the same steps and must return to the samples, which were kept apart
        // from the coefficients.
        InvDWT<T>(plane, rect, levels, steps, kFromCoefficients, {back.data(), Width(rect)});
        for (size_t k = 0; k < back.size(); ++k) ASSERT_NEAR(back[k], samples[k], tolerance) << i;
    }
}

}  // namespace

TEST(Wavelet, ReversibleIsExact) {
    CompareWithReference<int32_t>(0);
}

TEST(Wavelet, IrreversibleIsNear) {
    // Leaves room for float rounding against the reference in double.
    CompareWithReference<float>(0.002);
}

namespace {

/// Whether a unit of coefficient i changes sample `at`, on the path of `T`.
template <class T>
bool Reaches(const VexaRect& rect, int levels, int32_t i, int32_t at) {
    std::vector<T> impulse(Area(rect)), samples(Area(rect));
    impulse[i] = 1 << 12;  // Large enough that the 5/3 rounding keeps every contribution.
    InvDWT<T>({impulse.data(), Width(rect)}, rect, levels, UnitSteps(), kFromCoefficients,
              {samples.data(), Width(rect)});
    return samples[at] != 0;
}

}  // namespace

// Finds by brute force which coefficients touch one sample, with a synthesis for each of them, and
// demands that the mask mark exactly those and the whole lowest band.
TEST(RegionMask, MarksWhatTheSynthesisNeeds) {
    // Origins that are odd at the first level, at the second, and at the third, as a tile's at 100 is.
    for (const auto& [x0, y0, size, levels] :
         {std::tuple{0, 0, 32, 2}, {1, 2, 32, 2}, {2, 3, 32, 2}, {100, 100, 64, 3}, {0, 0, 32, 0}}) {
        for (const bool isIrreversible : {false, true}) {
            const VexaRect rect{x0, y0, x0 + size, y0 + size};
            std::vector<uint8_t> region(Area(rect));
            // A sample next to the centre: row 15, column 16 for a size of 32.
            const int32_t at = (size / 2 - 1) * size + size / 2;
            region[at] = 1;
            const VexaROIMaskPlane mask({region.data(), size}, rect, levels, isIrreversible);
            // Without levels there is no lowest band to mark in full, so the empty rectangle
            // leaves just the sample itself.
            const VexaRect ll = levels == 0 ? VexaRect{} : MapRectToLowerRes(rect, levels);
            for (int32_t i = 0; i < size * size; ++i) {
                const bool reaches =
                    isIrreversible ? Reaches<float>(rect, levels, i, at) : Reaches<int32_t>(rect, levels, i, at);
                ASSERT_EQ(mask.Marks().Row(i / size)[i % size] != 0,
                          (i % size < Width(ll) && i / size < Height(ll)) || reaches)
                    << x0 << ", " << y0 << (isIrreversible ? " 9/7 " : " 5/3 ") << i;
            }
        }
    }
}

TEST(Quantisation, SignalsStepsWithinItsFields) {
    VexaBandValues steps = UnitSteps();
    // A step is 2^(R - exponent) * (1 + mantissa / 2048), where R is the depth of 8 plus the
    // band's gain. For the third band R is 9, so 0.75 = 2^-1 * 1.5 gives 10 and 1024. The extremes
    // are held at the ends of the 5-bit exponent and the 11-bit mantissa.
    std::ranges::copy(std::array{1e-30f, 1.0f, 0.75f, 1e30f}, steps.begin());
    const VexaQuantStyle style = ComputeExpMantFromSteps(steps, 8, 1, true);
    EXPECT_EQ(std::vector<int>(style.exponents.begin(), style.exponents.begin() + 4), (std::vector{31, 9, 10, 0}));
    EXPECT_EQ(std::vector<int>(style.mantissas.begin(), style.mantissas.begin() + 4), (std::vector{0, 0, 1024, 2047}));
    EXPECT_EQ(ComputeStepsFromExpMant(style, 8, 1)[2], 0.75f);
}

TEST(Quantisation, GivesShallowTilesStepsThatServeThemAll) {
    // Steps chosen for the nominal tile serve every tile, also where a band is empty in it. Below 8 bits a step of 1
    // can be coarse, and a quality of 100 is never coarser than 99.
    constexpr int kLevels = 5;
    constexpr VexaRect nominal{0, 0, 16, 16}, beside{16, 0, 32, 16};
    const VexaStepModel model{nominal, kLevels, 7, 1, 1, true};
    const VexaBandValues near = ComputeStepsFromQuality(model, 99), full = ComputeStepsFromQuality(model, 100);
    // Takes the second tile as the nominal one, to learn which steps it would choose for itself.
    const VexaBandValues own = ComputeStepsFromQuality({beside, kLevels, 7, 1, 1}, 99);
    int numEmpty = 0;
    for (int b = 0; b < NumBands(kLevels); ++b) {
        EXPECT_LE(full[b], std::min(near[b], 1.0f)) << b;
        // The HL band of level 5 is such a case: across, it runs from ceil(-16/32) = 0 to
        // ceil(0/32) = 0 in the nominal tile, but from 0 to ceil(16/32) = 1 in the one beside it.
        if (IsEmpty(GetBandDesc(nominal, kLevels, b).rect) && !IsEmpty(GetBandDesc(beside, kLevels, b).rect)) {
            EXPECT_EQ(near[b], own[b]) << b;
            ++numEmpty;
        }
    }
    // Guards against a loop that met no such band and so compared nothing.
    EXPECT_GT(numEmpty, 0);
    EXPECT_LT(full[0], 1);
}

TEST(SubbandGain, ContinuesItsTable) {
    for (int level = 0; level <= 10; ++level) {
        for (const VexaOrientation orientation : {kLL, kHL, kLH, kHH}) {
            // Checking the ratio against 1 makes the tolerance relative, as the gains grow by
            // orders of magnitude with the level.
            EXPECT_NEAR(SubbandGainScaled(level, orientation, 2) * 2 / BandEnergyGain(level, orientation), 1, 1e-5)
                << level;
        }
    }
    EXPECT_NEAR(BandEnergyGain(11, kHL), 6047.948, 0.01);
    // Beyond level 10 the LL gain must keep rising at each step, so a value that repeats or falls
    // back is caught.
    for (int level = 11; level <= kMaxLevels; ++level)
        EXPECT_GT(BandEnergyGain(level, kLL), BandEnergyGain(level - 1, kLL)) << level;
}
