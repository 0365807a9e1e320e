// What the encoder promises, away from its defaults.

#include <cmath>
#include <functional>
#include <random>

#include "support/StrictWalk.h"
#include "support/Testing.h"

namespace {

constexpr int32_t kWidth = 150, kHeight = 110;

/// The bytes of the packets, headers and bodies, of every tile-part: what follows each SOD within its Psot.
double PacketBytes(const Bytes& file) {
    const auto field = [&](size_t at, int size) {
        size_t value = 0;
        for (int i = 0; i < size; ++i) value = value << 8 | file.at(at + static_cast<size_t>(i));
        return value;
    };
    size_t at = Find(file, {0xFF, 0x4F, 0xFF, 0x51}) + 2, total = 0;
    while (field(at, 2) != 0xFF90) at += 2 + field(at + 2, 2);
    while (field(at, 2) == 0xFF90) {
        const size_t end = at + field(at + 6, 4);
        size_t body = at;
        while (field(body, 2) != 0xFF93) body += 2 + field(body + 2, 2);
        total += end - (body + 2);
        at = end;
    }
    return static_cast<double>(total);
}

/// Each wavelet meets every tile size, number of levels and depth, in combinations that the seed chooses.
class Promises : public testing::TestWithParam<uint32_t> {
public:
    static constexpr uint32_t kNumCases = 16;

protected:
    struct Result {
        double size, packets;
        Samples samples;
    };

    using Adjust = std::function<void(VexaEncOpt&)>;

    /// The plane after the colours holds the mask of `region`, and is not written.
    std::unique_ptr<Encoder> Prepare(uint32_t rateMode, const Adjust& adjust) const {
        Samples planes = picture;
        planes.planes.emplace_back(planes.planes[0].size());
        for (int32_t y = region.y0; y < region.y1; ++y)
            std::fill_n(&planes.At(numColours, region.x0, y), region.x1 - region.x0, 1);
        auto encoder = std::make_unique<Encoder>(planes, std::vector(numColours + 1, depth),
                                                 Tiling{{origin, origin}, {tileSize, tileSize}});
        VexaEncOpt& o = *encoder->options;
        o.numColorChannels = o.alphaComponent = numColours;
        o.writeExtraChannels = 0;
        std::tie(o.rateMode, o.isIrreversible, o.numLevels, o.progressionOrder) =
            std::tie(rateMode, isIrreversible, levels, order);
        adjust(o);
        return encoder;
    }

    Result Encode(uint32_t rateMode, const Adjust& adjust) const {
        const auto encoder = Prepare(rateMode, adjust);
        EXPECT_EQ(encoder->Encode(), kVexaOk);
        EXPECT_EQ(FindFormalFault(encoder->out.bytes), "");
        return {static_cast<double>(encoder->out.bytes.size()), PacketBytes(encoder->out.bytes),
                DecodeAll(encoder->out.bytes)};
    }

    Result AtQuality(uint32_t quality, uint32_t rateMode = kVexaRateQuality, bool hasRegion = false) const {
        return Encode(rateMode,
                      [=](VexaEncOpt& o) { std::tie(o.quality, o.hasAlpha) = std::tuple(quality, hasRegion); });
    }

    /// Every value comes up once in eight cases.
    uint32_t Deal(std::array<uint32_t, 8> values) {
        for (size_t i = values.size() - 1; i > 0; --i) std::swap(values[i], values[random() % (i + 1)]);
        return values[GetParam() % values.size()];
    }

    const uint32_t isIrreversible = GetParam() / 8;
    std::mt19937 random{isIrreversible};
    const uint32_t tileSize = Deal({0, 0, 16, 33, 50, 64, 100, 16384});
    const uint32_t levels = Deal({0, 1, 3, 5, 5, 8, 11, 32});
    const uint32_t depth = Deal({2, 4, 7, 8, 8, 12, 16, 24});
    const uint32_t order =
        Deal({kVexaLRCP, kVexaLRCP, kVexaLRCP, kVexaLRCP, kVexaRLCP, kVexaRLCP, kVexaRLCP, kVexaCPRL});
    const uint32_t numColours = Deal({1, 1, 1, 1, 1, 1, 3, 3});
    const int32_t origin = static_cast<int32_t>(Deal({0, 0, 0, 0, 1, 1, 6, 7}));
    const VexaRect region{45, 30, 104, 58};  // Across the tiles at 100.
    const Samples picture = Samples::Synthetic(kWidth, kHeight, std::vector(numColours, depth), GetParam());
    const double peak = std::ldexp(1.0, static_cast<int>(depth)) - 1;
};

}  // namespace

TEST_P(Promises, ASizeIsReached) {
    // Also where a shifted region must come whole before any of the background.
    for (const bool hasRegion : {false, true}) {
        const Result least = AtQuality(1, kVexaRateQuality, hasRegion),
                     full = AtQuality(100, kVexaRateQuality, hasRegion);
        const auto encode = [&](uint32_t rateMode, const Adjust& adjust) {
            return Encode(rateMode, [&](VexaEncOpt& o) {
                o.hasAlpha = hasRegion;
                adjust(o);
            });
        };
        // What a target counts (the file, or the colours' packets) is passed by half a percent and 512 bytes at most.
        const auto check = [&](const Result& result, double target, double Result::*counted = &Result::size) {
            const double beyond = std::min(target * 0.005, 512.0);
            EXPECT_LE(result.*counted, std::max(target + beyond, least.*counted)) << hasRegion;
            EXPECT_TRUE(result.*counted >= target * 0.99 - 600 || result.samples == full.samples)
                << result.*counted << " for " << target << ", " << hasRegion;
        };
        for (const double share : {0.0, 0.04, 0.1, 0.3, 0.7}) {
            const auto target = static_cast<uint32_t>(least.size + share * (full.size - least.size));
            check(encode(kVexaRateFileSize, [=](VexaEncOpt& o) { o.targetFileSize = target; }), target);
        }
        for (const uint32_t bits : {1, 2, 4}) {
            const double target = kWidth * kHeight * bits / 8;
            check(encode(kVexaRateBitsPerPixel, [=](VexaEncOpt& o) { o.bitsPerPixel = bits; }), target);
            check(encode(kVexaRateColourBitsPerPixel, [=](VexaEncOpt& o) { o.colourBitsPerPixel = bits; }), target,
                  &Result::packets);
            check(encode(kVexaRateCodeBytes, [=](VexaEncOpt& o) { o.targetBytes = static_cast<uint32_t>(target); }),
                  target, &Result::packets);
        }
        for (const auto target : {1u, static_cast<uint32_t>(least.size * 0.9)}) {
            EXPECT_LE(encode(kVexaRateFileSize, [=](VexaEncOpt& o) { o.targetFileSize = target; }).size, least.size);
        }
        if (tileSize == 16384 && !hasRegion) {
            EXPECT_LT(least.size, full.size / 5);
        }
    }
}

TEST_P(Promises, TheSizeIsKnownBeforehand) {
    for (const uint32_t rateMode : {kVexaRateQuality, kVexaRateNoAllocation}) {
        const auto encoder = Prepare(rateMode, [](VexaEncOpt& o) { o.quality = o.useEPH = o.hasAlpha = 99; });
        ASSERT_EQ(encoder->Compress(), kVexaOk);
        const int32_t longest = VexaImageGetMaxCodeStreamLength(*encoder);
        uint32_t size = 0;
        ASSERT_EQ(VexaImageOptimizeImage(*encoder, 99, &size, nullptr) + encoder->Encode(), kVexaOk);
        EXPECT_EQ(size, encoder->out.bytes.size());
        EXPECT_LE(std::ssize(encoder->out.bytes), longest);
    }
}

TEST_P(Promises, APsnrIsReached) {
    // The peak is 255 at every depth. The second target leaves deep samples an error of a few units only.
    const double best = Psnr(AtQuality(100).samples, picture);
    for (const double target : {30 - 20 * std::log10(peak / 255), 41.0}) {
        if (target > best - 2 || (depth < 7 && target == 41)) continue;
        const Result result = Encode(kVexaRatePsnr, [=](VexaEncOpt& o) {
            std::tie(o.psnrTarget, o.useMCT) = std::tuple(static_cast<float>(target), 0);
        });
        EXPECT_GT(Psnr(result.samples, picture), target - 2);
        // Rounded to a few bits, the samples lose a small error altogether.
        EXPECT_TRUE(depth < 7 || Psnr(result.samples, picture) < target + 2) << Psnr(result.samples, picture);
    }
}

TEST_P(Promises, MoreQualityIsNoWorse) {
    for (const uint32_t rateMode : {kVexaRateQuality, kVexaRateNoAllocation}) {
        double before = -INFINITY;
        for (const uint32_t quality : {5, 30, 60, 90, 99, 100}) {
            // An error beyond which fewer than half of the samples are off by one counts as none.
            const double psnr = std::min(Psnr(AtQuality(quality, rateMode).samples, picture, 1), 3.0);
            EXPECT_GT(psnr, before - 1) << rateMode << " at " << quality;
            if (quality == 100 && rateMode == kVexaRateQuality) {
                EXPECT_LT(psnr, before + 5) << "something important has waited for the last percent";
            }
            before = psnr;
        }
        EXPECT_GT(Psnr(AtQuality(100, rateMode).samples, picture, peak), 42);
    }
}

TEST_P(Promises, ARegionCostsNoExactness) {
    for (const auto& [rateMode, alphaMode] : {std::pair{kVexaRateQuality, kVexaAlphaShift},
                                              {kVexaRateQuality, kVexaAlphaWeight},
                                              {kVexaRateNoAllocation, kVexaAlphaShift}}) {
        const Result result = Encode(rateMode, [mode = alphaMode](VexaEncOpt& o) {
            o.lossless = o.hasAlpha = 1;
            o.alphaMode = mode;
        });
        EXPECT_TRUE(isIrreversible ? Psnr(result.samples, picture, peak) > 42 : result.samples == picture);
    }
}

TEST_P(Promises, AShiftedRegionIsExactBeforeItsBackground) {
    const auto encoder = Prepare(kVexaRateQuality, [](VexaEncOpt& o) { o.hasAlpha = 1; });
    ASSERT_EQ(encoder->Compress(), kVexaOk);
    if (encoder->options->alphaMode != kVexaAlphaShift) {
        EXPECT_TRUE(depth > 12 || (isIrreversible && depth < 8)) << "the shift would have fitted";
        GTEST_SKIP() << "A weighted region is preferred, not exact before its background.";
    }
    // Well before the last of the background. The final LL band counts as region too: with one level it is a quarter
    // of the coefficients, and with two bits the region's planes are most of the file, so that quality 25 cuts into
    // the region itself. (That no layer takes any background before the whole region is a test of the hulls.)
    const Samples full = AtQuality(100, kVexaRateQuality, true).samples;
    const Samples cut = AtQuality(levels == 1 || depth <= 2 ? 60 : 25, kVexaRateQuality, true).samples;
    EXPECT_TRUE(cut.Crop(region) == (isIrreversible ? full : picture).Crop(region));
    EXPECT_TRUE(cut != full);
}

INSTANTIATE_TEST_SUITE_P(Encoder, Promises, testing::Range(0u, Promises::kNumCases));
