#include <random>
#include <set>

#include "VexaRDHull.h"
#include "VexaT1Dec.h"
#include "VexaT1Enc.h"
#include "coding/PlainBlockCoder.h"
#include "core/VexaBlkAllocator.h"
#include "support/Testing.h"

namespace {

struct RandomBlock {
    explicit RandomBlock(uint32_t seed) {
        std::mt19937 random(seed);
        const auto below = [&](int32_t limit) { return static_cast<int32_t>(random() % limit); };
        const int32_t xcb = 2 + below(9);
        cell = {0, 0, 1 + below(1 << xcb), 1 + below(1 << (12 - xcb))};
        orientation = static_cast<VexaOrientation>(below(4));
        const int32_t sparseness = 1 + below(seed % 2 ? 3 : 40);
        const int32_t bits = 1 + below(seed % 7 == 0 ? 30 : seed % 3 == 0 ? 24 : 9);
        values.resize(Area(cell));
        for (int32_t& value : values)
            value = below(sparseness) != 0 ? 0 : (below(1 << bits) >> below(bits)) * (below(2) ? 1 : -1);
        values[0] |= 1;
    }

    /// With `delta` 0.5 the passes are counted as the 9/7 path counts them, with 0 as the 5/3 path does.
    const VexaCodedBlock& Encode(VexaT1Enc& encoder, float delta = 0.5f) const {
        return encoder.EncodeCodeBlock<int32_t>({values.data(), Width(cell)}, cell, {{}, orientation, 1, 1, 31, delta});
    }

    template <class T>
    std::vector<T> Decode(std::span<const uint8_t> bytes, int numBitPlanes, int numPasses, bool isCausal,
                          VexaReconstructionRule rule = VexaReconstructionRule::kLibrary) const {
        VexaBlkAllocator arena;
        auto* layer = static_cast<VexaCodeBlockLayer*>(arena.Alloc(sizeof(VexaCodeBlockLayer) + bytes.size()));
        *layer = {nullptr, static_cast<uint32_t>(bytes.size()), numPasses};
        std::ranges::copy(bytes, layer->Bytes());
        VexaBandCoding band{{}, orientation, std::nullopt};
        band.style.verticallyCausal = isCausal;
        std::vector<T> result(values.size());
        VexaT1Dec(rule).DecodeCodeBlock({layer, layer, numPasses, static_cast<int16_t>(numBitPlanes), 3, true}, band,
                                        cell, Plane<T>{result.data(), Width(cell)});
        return result;
    }

    /// The squared error of the block cut after `k` passes, as a decoder of `rule` sees it on the 5/3 path.
    double IntegerError(const VexaCodedBlock& coded, int k, VexaReconstructionRule rule) const {
        const std::vector<int32_t> decoded =
            Decode<int32_t>(coded.bytes.first(coded.passEnds[k]), coded.numBitPlanes, k, false, rule);
        double error = 0;
        for (size_t i = 0; i < decoded.size(); ++i) error += std::pow(static_cast<double>(decoded[i]) - values[i], 2);
        return error;
    }

    VexaRect cell;
    VexaOrientation orientation;
    std::vector<int32_t> values;
};

}  // namespace

TEST(CodeBlock, BothDirectionsAgreeWithThePlainCoder) {
    VexaT1Enc encoder;
    for (uint32_t seed = 0; seed < 300; ++seed) {
        const RandomBlock block(seed);
        const VexaCodedBlock& coded = block.Encode(encoder);
        for (const bool isCausal : {false, true}) {
            const Bytes plain = PlainBlockCoder(block.values, Width(block.cell), block.orientation, isCausal)
                                    .Encode(coded.numBitPlanes);
            ASSERT_TRUE(isCausal || std::ranges::equal(coded.bytes, plain)) << seed;
            ASSERT_TRUE(block.Decode<int32_t>(plain, coded.numBitPlanes, coded.NumPasses(), isCausal) == block.values)
                << seed;
        }
    }
}

TEST(CodeBlock, CanBeCutAfterAnyPassAtTheErrorClaimed) {
    VexaT1Enc encoder;
    for (uint32_t seed = 1; seed < 40; seed += 1 + (seed % 7 == 6)) {
        const RandomBlock block(seed);
        const VexaCodedBlock& coded = block.Encode(encoder);
        for (int k = 1; k <= coded.NumPasses(); ++k) {
            ASSERT_GE(coded.passEnds[k], coded.passEnds[k - 1]);
            ASSERT_NE(coded.bytes[coded.passEnds[k] - 1], 0xFF);
            const std::vector<float> decoded =
                block.Decode<float>(coded.bytes.first(coded.passEnds[k]), coded.numBitPlanes, k, false);
            double error = 0;
            for (size_t i = 0; i < decoded.size(); ++i) error += std::pow(double{decoded[i]} - block.values[i], 2);
            // Also the little error that is left after deep planes is claimed to its first digits.
            ASSERT_NEAR(error, coded.distortion[k], 1e-6 * error + 1e-12 * coded.distortion[0])
                << seed << ", pass " << k;
        }
    }
}

// After the cleanup pass of plane p, every magnitude is known down to p; the rules differ in what they add for the p
// planes below: the library's (2^p - 1) / 2 on the 9/7 path and nothing on the 5/3 path, the mid-interval rule 2^p / 2
// on both, but nothing where the 5/3 path has every plane.
TEST(CodeBlock, PutsACoefficientWhereItsRuleSaysAfterEveryBitPlane) {
    VexaT1Enc encoder;
    constexpr auto kMid = VexaReconstructionRule::kMidInterval, kLibrary = VexaReconstructionRule::kLibrary;
    for (uint32_t seed = 1; seed < 30; ++seed) {
        const RandomBlock block(seed);
        const VexaCodedBlock& coded = block.Encode(encoder);
        for (int k = 1; k <= coded.NumPasses(); k += 3) {
            const std::span<const uint8_t> bytes = coded.bytes.first(coded.passEnds[k]);
            const int p = coded.numBitPlanes - PlanesCompletedBy(k);
            const auto expected = [&](int32_t value, bool isInteger, VexaReconstructionRule rule) {
                const double unit = std::ldexp(1.0, p), known = std::floor(std::abs(value) / unit) * unit;
                double offset = rule == kMid ? unit / 2 : isInteger ? 0 : (unit - 1) / 2;
                if (isInteger && p == 0) offset = 0;
                return known == 0 ? 0.0 : std::copysign(known + offset, value);
            };
            for (const VexaReconstructionRule rule : {kLibrary, kMid}) {
                const std::vector<int32_t> integers = block.Decode<int32_t>(bytes, coded.numBitPlanes, k, false, rule);
                const std::vector<float> floats = block.Decode<float>(bytes, coded.numBitPlanes, k, false, rule);
                for (size_t i = 0; i < block.values.size(); ++i) {
                    ASSERT_EQ(integers[i], expected(block.values[i], true, rule)) << seed << ", pass " << k;
                    const double real = expected(block.values[i], false, rule);
                    ASSERT_NEAR(floats[i], real, 3e-7 * std::abs(real)) << seed << ", pass " << k;
                }
            }
        }
    }
}

// On the 5/3 path a pass counts what it gains this decoder, also where that is nothing, as for a refinement that tells
// only zeros, which a decoder that reconstructs at the middle of the interval would gain by.
TEST(CodeBlock, CountsA53PassByWhatItGainsThisDecoder) {
    VexaT1Enc encoder;
    int numHelpingOthers = 0;
    for (uint32_t seed = 1; seed < 60; ++seed) {
        const RandomBlock block(seed);
        const VexaCodedBlock& coded = block.Encode(encoder, 0);
        if (coded.numBitPlanes > 24) continue;  // The residuals are floats, exact only to 24 bits.
        double ours = block.IntegerError(coded, 0, VexaReconstructionRule::kLibrary), mid = ours;
        for (int k = 1; k <= coded.NumPasses(); ++k) {
            const double oursAfter = block.IntegerError(coded, k, VexaReconstructionRule::kLibrary),
                         midAfter = block.IntegerError(coded, k, VexaReconstructionRule::kMidInterval);
            numHelpingOthers += ours == oursAfter && mid != midAfter;
            ASSERT_NEAR(coded.distortion[k - 1] - coded.distortion[k], ours - oursAfter, 1e-9 * coded.distortion[0])
                << seed << ", pass " << k;
            std::tie(ours, mid) = std::pair(oursAfter, midAfter);
        }
    }
    EXPECT_GE(numHelpingOthers, 10);
}

// A shifted region's passes come before any of the background, however little each of them gains, and keep their order
// among themselves next to passes that gain ten orders of magnitude more.
TEST(Hull, PutsAShiftedRegionBeforeItsBackgroundAndKeepsItsOrder) {
    MemoryStream temp;
    VexaPageCache cache;
    cache.Init(1 << 16, &temp, StreamProcs());
    cache.AddEntry(kHullPointEntry, 1 << 16);
    VexaSlopeRange slopes;
    const auto hull = [&](const std::array<double, kMaxPasses + 1>& distortion, int regionPasses) {
        return BuildRDHull({2, {}, {0, 10, 20, 30, 40}, distortion}, regionPasses, false, slopes, cache);
    };
    const VexaRDHull faint = hull({1000, 800, 650, 550, 500}, 4), strong = hull({1e13, 5e12, 3e12, 2e12, 1.5e12}, 4),
                     background = hull({1e6, 5e5, 3e5, 2e5, 1.5e5}, 0);
    const float boost = slopes.RegionBoost();
    std::set<uint16_t> faintRates;
    for (float slope = 3 * slopes.maxSlope + boost; slope > 1; slope *= 1 - 1e-5f) {
        const uint16_t rate = faint.HullPointAtSlope(cache, slope, 1, boost).R;
        faintRates.insert(rate);
        if (background.HullPointAtSlope(cache, slope, 1, boost).R != 0) {
            ASSERT_EQ(rate, 40) << slope;
            ASSERT_EQ(strong.HullPointAtSlope(cache, slope, 1, boost).R, 40) << slope;
        }
    }
    EXPECT_EQ(faintRates, (std::set<uint16_t>{0, 10, 20, 30, 40}));
}
