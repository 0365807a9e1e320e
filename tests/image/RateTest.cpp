/*
 * Encodes generated pictures under the encoder's rate modes and holds the outcome against what was
 * asked for: a file size, a number of packet bytes, bits per pixel, a quality or a PSNR. The
 * shared Encode sets the mode, lets the caller change further options, checks the form of the
 * file, decodes it and returns the figures to compare. Tests of size queries, or of what earlier
 * calls leave behind, drive an encoder step by step instead: Compress, then an optimisation or a
 * query, then Encode. Their order matters, because the options and the layers formed last persist
 * in the encoder between calls.
 */
#include <cmath>
#include <functional>
#include <random>

#include "support/StrictWalk.h"
#include "support/Testing.h"

namespace {

constexpr int32_t kSide = 256;

struct Result {
    double size, psnr;
    uint32_t layers;
};

// The adjustment runs after the mode is set and so has the last word. The PSNR uses the peak of
// the first component for all of them, so with mixed depths only the size is meaningful. The
// number of layers is read after encoding, since the encoder writes its choice back into the
// options.
Result Encode(uint32_t rateMode, const std::function<void(VexaEncOpt&)>& adjust,
              const std::vector<uint32_t>& depths = kRgb, const Tiling& tiling = {}) {
    SyntheticEncoder encoder(kSide, kSide, depths, tiling);
    encoder.options->rateMode = rateMode;
    adjust(*encoder.options);
    EXPECT_EQ(encoder.Encode(), kVexaOk);
    EXPECT_EQ(FindFormalFault(encoder.out.bytes), "");
    return {static_cast<double>(encoder.out.bytes.size()),
            Psnr(DecodeAll(encoder.out.bytes), encoder.samples, (1 << depths[0]) - 1), encoder.options->numLayers};
}

// Returns a closure that owns the field and value, so it can outlive this call.
auto Set(uint32_t VexaEncOpt::*field, uint32_t value) {
    return [=](VexaEncOpt& o) { o.*field = value; };
}

auto Quality(uint32_t percent) {
    return Set(&VexaEncOpt::quality, percent);
}

}  // namespace

TEST(Rate, QualityIsAShareOfTheFullSize) {
    // The two sizes come from different modes on purpose: kVexaRateQualityAlt must measure its
    // share against the same full size as kVexaRateQuality.
    const Result full = Encode(kVexaRateQuality, Quality(100)), half = Encode(kVexaRateQualityAlt, Quality(50));
    EXPECT_GT(full.psnr, 47);
    EXPECT_NEAR(half.size / full.size, 0.5, 0.02);
    EXPECT_EQ(std::pair(full.layers, half.layers), std::pair(6u, 6u));
    // Quality 0 still yields a valid file, of at most 2 percent of the full size.
    EXPECT_NEAR(Encode(kVexaRateQuality, Quality(0)).size / full.size, 0.01, 0.01);
}

TEST(Rate, TakesAQualityBeyondItsRangeAsTheNearerEnd) {
    const auto encode = [](uint32_t rateMode, uint32_t percent) {
        SyntheticEncoder encoder(64, 64);
        encoder.options->rateMode = rateMode;
        encoder.options->quality = percent;
        EXPECT_EQ(encoder.Encode(), kVexaOk);
        return encoder.out.bytes;
    };
    for (const uint32_t rateMode : {kVexaRateQuality, kVexaRateWeightedQuality, kVexaRateNoAllocation}) {
        const Bytes full = encode(rateMode, 100);
        EXPECT_EQ(encode(rateMode, 101), full) << rateMode;
        EXPECT_EQ(encode(rateMode, UINT32_MAX), full) << rateMode;
        // With rate allocation the percentage is a share of the data, and 0 is raised to 1.
        if (rateMode != kVexaRateNoAllocation) {
            EXPECT_EQ(encode(rateMode, 0), encode(rateMode, 1)) << rateMode;
        }
    }
    // There the percentage chooses the steps, and 0 chooses coarser ones than 1.
    EXPECT_LT(encode(kVexaRateNoAllocation, 0).size(), encode(kVexaRateNoAllocation, 1).size());
}

TEST(Rate, ReachesASizeAtEveryDepth) {
    // One bit per pixel is 256 * 256 / 8 = 8192 bytes. It is counted per pixel and not per
    // component, so 2 bits make 16384 bytes for all three components together.
    constexpr double kBytesPerBit = kSide * kSide / 8;
    for (const uint32_t depth : {6, 8, 12}) {
        const std::vector<uint32_t> depths(3, depth);
        // Tiles of 100 cut the picture into nine, whose headers have to fit into the 9000 bytes
        // too.
        EXPECT_NEAR(
            Encode(kVexaRateFileSize, Set(&VexaEncOpt::targetFileSize, 9000), depths, {{0, 0}, {100, 100}}).size, 9000,
            600);
        // This target counts packets only. The headers of the file come on top, hence 20500 for
        // 20000, and likewise the 500 added for colour bits per pixel below.
        EXPECT_NEAR(Encode(kVexaRateCodeBytes, Set(&VexaEncOpt::targetBytes, 20000), depths).size, 20500, 600);
        EXPECT_NEAR(Encode(kVexaRateBitsPerPixel, Set(&VexaEncOpt::bitsPerPixel, 2), depths).size, 2 * kBytesPerBit,
                    800);
        EXPECT_NEAR(Encode(kVexaRateColourBitsPerPixel, Set(&VexaEncOpt::colourBitsPerPixel, 3), depths).size,
                    3 * kBytesPerBit + 500, 600);
    }
    // A target too small to reach gives the shortest file rather than an error, and one beyond the
    // full size simply keeps everything.
    EXPECT_LT(Encode(kVexaRateFileSize, Set(&VexaEncOpt::targetFileSize, 10)).size, 2000);
    EXPECT_GT(Encode(kVexaRateFileSize, Set(&VexaEncOpt::targetFileSize, 1 << 30)).psnr, 47);
}

TEST(Rate, CountsExtraChannelsTowardAFileSize) {
    for (const uint32_t size : {60000, 90000}) {
        const auto adjust = [=](VexaEncOpt& o) {
            std::tie(o.numColorChannels, o.targetFileSize) = std::tuple(1, size);
        };
        // The 8-bit second component is an extra channel and is written, so colour and extra
        // channel must share the target.
        EXPECT_NEAR(Encode(kVexaRateFileSize, adjust, {12, 8}).size, size, 600);
    }
}

TEST(Rate, DoesNotChargeForChannelsThatAreNotWritten) {
    const auto adjust = [](VexaEncOpt& o) {
        std::tie(o.numColorChannels, o.writeExtraChannels, o.bitsPerPixel) = std::tuple(1, 0, 2);
    };
    // Two bits for each of 65536 pixels are 16384 bytes, or kSide * kSide / 4. The second channel
    // is not written, so the colour must get the whole budget.
    EXPECT_NEAR(Encode(kVexaRateBitsPerPixel, adjust, {8, 8}).size, kSide * kSide / 4, 800);
}

TEST(Rate, ReachesAFileSizeWhateverCameBefore) {
    static constexpr uint32_t kTarget = 30000;
    // Each prelude runs between Compress and the encoding that counts, and leaves different state
    // behind: a query, layers formed for another size, a whole earlier file, or a box that takes
    // up room.
    const std::function<void(Encoder&)> preludes[] = {
        [](Encoder& e) { VexaImageNumProgressionStepsInEncodeImage(e); },
        [](Encoder& e) {
            e.options->targetFileSize = 60000;
            VexaImageOptimizeImage(e, 100, nullptr, nullptr);
        },
        [](Encoder& e) {
            // Encoding fills in targetCodeBytes itself, and the same field lets a caller set a
            // target. What this first file leaves there must not be taken for the caller's wish in
            // the second.
            e.options->targetFileSize = 22000;
            e.Encode();
            e.Restart();
        },
        [](Encoder& e) {
            // The options keep pointers to the box and its text, which must therefore outlive the
            // lambda. The 3000 bytes have to come out of the image data for the file to keep its
            // size.
            static uint8_t text[3000];
            static VexaXMLBox xml{sizeof(text), text};
            std::tie(e.options->hasXML, e.options->numXML, e.options->xmlBoxes) = std::tuple(1, 1, &xml);
        },
    };
    for (const auto& prelude : preludes) {
        SyntheticEncoder encoder(128, 128, {8, 8, 8, 8}, {{0, 0}, {32, 32}});
        VexaEncOpt& o = *encoder.options;
        std::tie(o.rateMode, o.numColorChannels, o.targetFileSize) = std::tuple(kVexaRateFileSize, 3, kTarget);
        ASSERT_EQ(encoder.Compress(), kVexaOk);
        prelude(encoder);
        // Two of the preludes changed the target, so it is set again before the encoding that is
        // measured.
        o.targetFileSize = kTarget;
        ASSERT_EQ(encoder.Encode(), kVexaOk);
        EXPECT_NEAR(static_cast<double>(encoder.out.bytes.size()), kTarget, 512) << &prelude - preludes;
        EXPECT_GT(o.targetCodeBytes, 0);
    }
    // A targetCodeBytes set by the caller wins over the file size: 9000 bytes of code and some
    // headers make about 9800, nowhere near 30000.
    const auto ownTarget = [](VexaEncOpt& o) {
        std::tie(o.targetFileSize, o.targetCodeBytes) = std::tuple(kTarget, 9000);
    };
    EXPECT_NEAR(Encode(kVexaRateFileSize, ownTarget).size, 9800, 600);
}

TEST(Rate, OptimizesAlikeHoweverProgressIsReported) {
    uint32_t sizes[2] = {};
    for (const uint32_t perStage : {0, 1}) {
        // A fresh encoder for each way of reporting, so that the second run can't profit from
        // layers formed by the first.
        SyntheticEncoder encoder(64, 64);
        VexaEncOpt& o = *encoder.options;
        std::tie(o.rateMode, o.quality, o.progressPerStage) = std::tuple(kVexaRateWeightedQuality, 60, perStage);
        ASSERT_EQ(encoder.Compress(), kVexaOk);
        ASSERT_EQ(VexaImageOptimizeImage(encoder, 60, &sizes[perStage], nullptr), kVexaOk);
    }
    EXPECT_EQ(sizes[0], sizes[1]);
}

TEST(Rate, ReachesAPsnr) {
    for (const float target : {33.0f, 42.0f}) {
        const Result result = Encode(kVexaRatePsnr, [=](VexaEncOpt& o) { o.psnrTarget = target; }, {8});
        EXPECT_NEAR(result.psnr, target, 1);
        EXPECT_EQ(result.layers, 1u);
    }
    // For colour only the order of the sizes is checked: a higher PSNR must cost more bytes.
    EXPECT_LT(Encode(kVexaRatePsnr, [](VexaEncOpt& o) { o.psnrTarget = 36; }).size,
              Encode(kVexaRatePsnr, [](VexaEncOpt& o) { o.psnrTarget = 44; }).size);
}

TEST(Rate, SignalsTheStepsOfEachTile) {
    // On 256 x 256 this gives six tiles of unequal size, 200 or 56 wide and 90 or 76 high, so
    // steps that suit one tile need not suit the next.
    const Tiling tiling{{0, 0}, {200, 90}};
    for (const uint32_t rateMode : {kVexaRateNoAllocation, kVexaRateWeightedQuality}) {
        for (const std::vector<uint32_t>& depths : {kRgb, {5}}) {
            const Result low = Encode(rateMode, Quality(20), depths, tiling),
                         high = Encode(rateMode, Quality(90), depths, tiling);
            EXPECT_GT(low.psnr, 22);
            EXPECT_GT(high.psnr, low.psnr + 6);
            EXPECT_GT(high.size, low.size);
        }
        // With no wavelet levels there is a single band, and its steps alone must carry the
        // quality.
        EXPECT_GT(Encode(rateMode, [](VexaEncOpt& o) { std::tie(o.numLevels, o.quality) = std::tuple(0, 90); }).psnr,
                  33);
    }
}

TEST(Rate, EndsItsSearchesOnAFlatImage) {
    Samples flat(40, 40, 1);
    // In 8 bits 128 is the middle that the level shift takes to zero, so nothing is left to code;
    // 131 leaves a constant 3. A decoder that receives no data shows 128, which is why an error of
    // 3 is allowed.
    for (const uint32_t level : {128, 131}) {
        std::ranges::fill(flat.planes[0], level);
        for (uint32_t rateMode = 0; rateMode <= 11; ++rateMode) {
            Encoder encoder(flat, {8});
            encoder.options->rateMode = rateMode;
            // Odd modes get 5 levels and even ones none, so the searches meet both a deep
            // decomposition and a single band.
            encoder.options->numLevels = rateMode % 2 * 5;
            ASSERT_EQ(encoder.Encode(), kVexaOk);
            EXPECT_LE(PeakError(DecodeAll(encoder.out.bytes), flat), 3) << rateMode;
        }
    }
}

TEST(Rate, AnswersSizeQueries) {
    SyntheticEncoder encoder(128, 128, {8, 8, 8, 8, 8}, {{0, 0}, {64, 64}});
    VexaEncOpt& o = *encoder.options;
    o.numColorChannels = o.transparencyComponent = 3;
    o.hasTransparency = 1;
    ASSERT_EQ(encoder.Compress(), kVexaOk);
    // The size of the extra channels depends on the layers, and none have been formed yet.
    EXPECT_EQ(VexaImageGetAlphaChannelCodeStreamSize(encoder), -1);
    // One step for each of the five components in each of the four tiles.
    EXPECT_EQ(VexaImageNumProgresionStepsInCompressImage(encoder), 20);

    uint32_t estimate = 0, count = 0;
    float psnr = 0;
    // Despite its name the call is used here for its estimate of the file size. It reports -1 for
    // the PSNR.
    ASSERT_EQ(VexaImageGetDecodedImage(encoder, 60, &estimate, &psnr), kVexaOk);
    EXPECT_EQ(psnr, -1);
    const uint32_t* qualities = VexaImageFindQualityNumbersEmbedded(encoder, &count);
    // The layers are 6 percent apart, starting from 1, and stop below the 60 that was asked for:
    // ten in all.
    EXPECT_EQ(std::vector(qualities, qualities + count), (std::vector<uint32_t>{1, 7, 13, 19, 25, 31, 37, 43, 49, 55}));
    EXPECT_EQ(VexaImageNumProgressionStepsInEncodeImage(encoder), 10 + 4 * 6);
    EXPECT_LT(VexaImageGetMinCodeStreamLength(encoder), static_cast<int32_t>(estimate));
    EXPECT_GT(VexaImageGetMaxCodeStreamLength(encoder), static_cast<int32_t>(estimate));
    EXPECT_EQ(VexaImageGetMaxCodeStreamLength(encoder) % 1024, 0);
    EXPECT_EQ(VexaImageUpdateCodestreamSize(encoder, kVexaRLCP, 1000, kVexaCPRL), 1000 - 4 * 14);
    // Not every change of progression can be answered; this one gives -1 instead of a size.
    EXPECT_EQ(VexaImageUpdateCodestreamSize(encoder, kVexaRLCP, 1000, kVexaRPCL), -1);
    const int32_t transparency = VexaImageGetTransparencyCodeStreamSize(encoder);
    // The figure for the extra channels includes the transparency: components 3 and 4 are alike in
    // kind, so together they take about twice as much as one.
    EXPECT_NEAR(VexaImageGetAlphaChannelCodeStreamSize(encoder), 2 * transparency, 200);

    // Switched off only after the estimate was made, so the new file must be shorter by just the
    // transparency's share.
    o.writeTransparency = 0;
    ASSERT_EQ(VexaImageEncodeImage(encoder, 60, nullptr, nullptr), kVexaOk);
    EXPECT_NEAR(static_cast<double>(encoder.out.bytes.size()), estimate - transparency, 200);
}

TEST(Rate, SizesTheExtraChannelsForTheLayersLastFormed) {
    // Each layer adds an empty packet of the extra channels to every tile, so a size found for another count is stale.
    using Answer = std::tuple<uint32_t, int32_t, int32_t>;  // The layers, the extra channels' size, the transparency's.
    // Both sizes are read straight after the layers are formed, together with the number of layers
    // they belong to.
    const auto form = [](SyntheticEncoder& encoder, uint32_t quality) {
        EXPECT_EQ(VexaImageOptimizeImage(encoder, quality, nullptr, nullptr), kVexaOk);
        return Answer{encoder.options->numLayers, VexaImageGetAlphaChannelCodeStreamSize(encoder),
                      VexaImageGetTransparencyCodeStreamSize(encoder)};
    };
    const auto make = [](SyntheticEncoder& encoder) {
        VexaEncOpt& o = *encoder.options;
        std::tie(o.numColorChannels, o.transparencyComponent, o.hasTransparency) = std::tuple(3, 3, 1);
        EXPECT_EQ(encoder.Compress(), kVexaOk);
    };
    // Both directions are tried, from many layers to few and back, as a stale size could be too
    // large or too small.
    for (const auto& [first, then] : {std::pair(100u, 1u), std::pair(1u, 100u)}) {
        SyntheticEncoder again(128, 128, {8, 8, 8, 8, 8}, {{0, 0}, {64, 64}}),
            fresh(128, 128, {8, 8, 8, 8, 8}, {{0, 0}, {64, 64}});
        make(again);
        make(fresh);
        const Answer before = form(again, first), after = form(again, then);
        // If both qualities formed the same number of layers, a stale size would go unnoticed and
        // the comparison below would prove nothing.
        ASSERT_NE(std::get<0>(before), std::get<0>(after));
        EXPECT_EQ(after, form(fresh, then)) << first;
    }
}

TEST(Rate, LeavesATransparencyThatIsNotWrittenOutOfTheShortestFile) {
    SyntheticEncoder with(128, 128, {8, 8}), without(128, 128, {8});
    VexaEncOpt& o = *with.options;
    o.numColorChannels = o.hasTransparency = o.transparencyComponent = 1;
    o.writeTransparency = 0;
    // The two images differ only in a channel that is not written, so their shortest files may
    // differ by no more than 2 bytes.
    ASSERT_EQ(with.Encode() + without.Encode(), kVexaOk);
    EXPECT_NEAR(VexaImageGetMinCodeStreamLength(with), VexaImageGetMinCodeStreamLength(without), 2);
}

TEST(Rate, NoFileIsLongerThanTheLongest) {
    // Deep and smooth, in tiles of 8: the headers of the small code-blocks hold many passes and zero bit-planes.
    Samples picture(96, 96, 1);
    for (int32_t y = 0; y < picture.height; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            // The products wrap in 32 bits and act as a hash, giving the same noise on each run.
            // It is brought to -512..512 below, and the samples stay between about 3.0 and 13.0
            // million, inside the 24-bit range.
            const uint32_t noise = (static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u) >> 13;
            picture.At(0, x, y) =
                static_cast<uint32_t>(8e6 + 3e6 * std::sin(x / 7.0) + 2e6 * std::cos(y / 5.0)) + noise % 1025 - 512;
        }
    }
    Encoder encoder(picture, {24}, {{0, 0}, {8, 8}});
    VexaEncOpt& o = *encoder.options;
    std::tie(o.rateMode, o.isIrreversible, o.progressionOrder) = std::tuple(kVexaRateNoAllocation, 0, kVexaRLCP);
    ASSERT_EQ(encoder.Compress(), kVexaOk);
    // The bound is asked for before the file exists, as a caller would who has to reserve room for
    // it.
    const int32_t longest = VexaImageGetMaxCodeStreamLength(encoder);
    ASSERT_EQ(encoder.Encode(), kVexaOk);
    EXPECT_LE(std::ssize(encoder.out.bytes), longest);
}

// The region's passes span a wide range of slopes, all of which must keep their order above the background's.
TEST(Rate, ReachesAFileSizeWithAShiftedRegion) {
    constexpr int32_t kWidth = 255, kHeight = 17;
    constexpr uint32_t kDepth = 10;
    // Detail at every scale, as in a photograph, and a region of two rows.
    std::mt19937 random(22);
    // Each wave holds an amplitude, a horizontal and a vertical frequency, and two phases. From
    // 0.02 the frequencies grow by 1.6 each time to about 3.5 radians a sample, while the
    // amplitudes fall as 1 / (1 + k).
    std::vector<std::array<double, 5>> waves;
    for (int k = 0; k < 12; ++k) {
        const double frequency = 0.02 * std::pow(1.6, k);
        // Taking remainders of the raw generator keeps the picture the same with each standard
        // library, which the distributions would not. The braces evaluate from left to right, so
        // the draws keep their order too.
        waves.push_back({0.25 / (1 + k), frequency * (random() % 100) / 100.0, frequency, (random() % 628) / 100.0,
                         (random() % 628) / 100.0});
    }
    Samples picture(kWidth, kHeight, 2);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            double level = 0.5 + 0.03 * ((random() % 1000) / 1000.0 - 0.5);
            for (const auto& [amplitude, fx, fy, px, py] : waves)
                level += amplitude * std::sin(fx * x + px) * std::cos(fy * y + py);
            // Clamping to 0.999 keeps the largest sample at 1022, within 10 bits.
            picture.At(0, x, y) = static_cast<uint32_t>(std::ldexp(std::clamp(level, 0.0, 0.999), kDepth));
            // The mask spans columns 27 to 124 of rows 10 and 11. It touches the first three of
            // the six tiles, so the others hold background only.
            picture.At(1, x, y) = x >= 27 && x < 125 && y >= 10 && y < 12;
        }
    }
    const auto encode = [&](uint32_t rateMode, uint32_t value) {
        Encoder encoder(picture, {kDepth, 1}, Tiling{{0, 0}, {50, 50}});
        VexaEncOpt& o = *encoder.options;
        // Component 1 is the mask of the region: it steers the encoder but is not written to the
        // file.
        std::tie(o.numColorChannels, o.alphaComponent, o.writeExtraChannels, o.hasAlpha) = std::tuple(1, 1, 0, 1);
        std::tie(o.rateMode, o.numLevels, o.progressionOrder) = std::tuple(rateMode, 32, kVexaRLCP);
        (rateMode == kVexaRateFileSize ? o.targetFileSize : o.quality) = value;
        EXPECT_EQ(encoder.Encode(), kVexaOk);
        // The encoder may fall back to weighting when the shift doesn't fit the depth. This test
        // would then no longer exercise shifted passes.
        EXPECT_EQ(encoder.options->alphaMode, kVexaAlphaShift);
        return static_cast<double>(encoder.out.bytes.size());
    };
    const double least = encode(kVexaRateQuality, 1), full = encode(kVexaRateQuality, 100);
    // The 61 targets run evenly from the shortest file to the full one, so cuts fall within the
    // region's passes as well as the background's.
    for (int i = 0; i <= 60; ++i) {
        const double target = least + (full - least) * i / 60;
        const double size = encode(kVexaRateFileSize, static_cast<uint32_t>(target));
        // A file may exceed its target by half a percent and never by more than 512 bytes: 4000
        // allows 4020. Below the shortest possible file that length is the limit instead.
        EXPECT_LE(size, std::max(target + std::min(target * 0.005, 512.0), least));
        // Falling short is bounded as well, at 3360 bytes for a target of 4000. Passes out of
        // order by slope would leave gaps between the sizes that can be reached.
        EXPECT_GE(size, target * 0.99 - 600) << "for " << target;
    }
}
