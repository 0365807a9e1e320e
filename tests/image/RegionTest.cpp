/*
 * Decodes pictures region by region and holds the pieces against crops of whole decodes of the
 * same stream. Some tests go through Decoder::Decode, which plans, steps and assembles; others
 * make the calls themselves, where an estimate of non-zero width has to come before the steps,
 * which then run until decoding is reported complete. Host() is state shared between tests,
 * holding the memory peak and the settings of a forced failure, so it is set just before the part
 * it concerns.
 */
#include <random>

#include "support/Testing.h"

namespace {

// Three levels make reductions 0 to 3 available. A failed encode is recorded with EXPECT, since
// ASSERT needs a function that returns void.
Bytes Encoded(bool isLossless, const Tiling& tiling, const std::vector<uint32_t>& depths = kRgb,
              bool isStreamed = false) {
    SyntheticEncoder encoder(150, 110, depths, tiling);
    if (isLossless) encoder.MakeLossless();
    encoder.options->xcb = encoder.options->ycb = 3;
    encoder.options->numLevels = 3;
    encoder.options->progressionOrder = kVexaCPRL;
    EXPECT_EQ(encoder.Encode(isStreamed), kVexaOk);
    return encoder.out.bytes;
}

}  // namespace

TEST(Region, EqualsTheCropOfAWholeDecode) {
    // Tiles of 149 by 3 cut the third picture into 2 columns, the last one sample wide, and 37
    // rows, the last 2 high.
    const Bytes files[] = {Encoded(true, {}),
                           Encoded(false, {{5, 3}, {73, 54}, {1, 0}}),
                           Encoded(true, {{0, 0}, {149, 3}}, {5}),
                           Data("order-rpcl.j2k"),
                           Data("subsampled-420-odd.j2k"),
                           Data("subsampled-third-reduced.j2k"),
                           Data("dot.j2k")};
    // The fixed seed repeats the same requests on each run.
    std::mt19937 random(4);
    const auto below = [&](int32_t limit) { return static_cast<int32_t>(random() % limit); };
    int32_t mostSteps = 0;
    for (const Bytes& file : files) {
        Decoder decoder(file);  // One for all the regions, so that each plan meets what the last left behind.
        const VexaRect whole = decoder.Reduced(std::nullopt, 0);
        for (int i = 0; i < 20; ++i) {
            const int32_t x = below(whole.x1), y = below(whole.y1);
            // The region is never empty and stays inside the picture: with a width of 150 and x at
            // 149, below(1) is 0 and the right edge becomes 150. A budget of 0 lets the decoder
            // search for one that is enough.
            const Request request{i % 2 ? Route::kRegion : Route::kRegionInterleaved,
                                  below(std::min(VexaImageGetMaxRes(decoder), 2) + 1),
                                  90 * below(4),
                                  0,
                                  VexaRect{x, y, x + 1 + below(whole.x1 - x), y + 1 + below(whole.y1 - y)},
                                  i % 5 == 0 ? 4u << 20 : 0};
            // The region is given in upright coordinates, so the turned decode is turned back
            // first, 90 by a further 270, then cropped and turned again.
            const Samples upright = DecodeAll(file, {Route::kTiles, request.reduce, request.rotation})
                                        .Turned((360 - request.rotation) % 360);
            const Decoded result = decoder.Decode(request);
            EXPECT_EQ(result.samples,
                      upright.Crop(decoder.Reduced(request.region, request.reduce)).Turned(request.rotation))
                << &file - files << ", " << i;
            mostSteps = std::max(mostSteps, result.numPieces);
        }
    }
    // Plans of one step would meet no seams between pieces, so at least one request must take
    // many.
    EXPECT_GT(mostSteps, 20);
}

TEST(Region, StaysWithinItsBudget) {
    struct Case {
        uint32_t depth, rateMode, quality;
        Tiling tiling;
        bool isSeekable;
        uint64_t budget;
        int32_t rotation = 0;
        uint32_t xcb = 5, ycb = 5;
    };
    // The third case has 3 columns and 6 rows of tiles, and its budget is below the 2,160,000
    // bytes that the picture takes at two bytes a sample.
    const Case cases[] = {{8, kVexaRateNoAllocation, 50, {}, true, 2 << 20},
                          {16, kVexaRateNoAllocation, 100, {}, true, 4560000},
                          {16, kVexaRateNoAllocation, 100, {{0, 0}, {400, 150}}, false, 1200000},
                          {8, kVexaRateNoAllocation, 50, {}, true, 3000000, 90, 8, 4}};
    for (const Case& c : cases) {
        SyntheticEncoder encoder(1200, 900, {c.depth}, c.tiling);
        std::tie(encoder.options->rateMode, encoder.options->quality) = std::tie(c.rateMode, c.quality);
        std::tie(encoder.options->xcb, encoder.options->ycb) = std::tie(c.xcb, c.ycb);
        ASSERT_EQ(encoder.Encode(true), kVexaOk);
        // Released before the peak is cleared, so that the encoder's image does not count towards
        // the decoder's memory.
        encoder.image.reset();
        Decoder decoder(encoder.out.bytes, c.isSeekable);
        Host().peakBytes = 0;
        const Decoded result = decoder.Decode({.route = Route::kRegion, .rotation = c.rotation, .budget = c.budget});
        EXPECT_GT(result.numPieces, c.isSeekable ? 1 : 18) << "the steps are whole tiles";
        // A stream that cannot seek is allowed one row of tiles on top of the budget, reckoned as
        // a sixth of the file for 6 rows.
        const uint64_t rowOfTiles = c.isSeekable ? 0 : encoder.out.bytes.size() / 6;
        EXPECT_LT(Host().peakBytes, c.budget + rowOfTiles) << &c - cases;
    }
}

// Whichever way the picture is turned, the same budget is enough, and a window found the other way round stays within
// it too.
TEST(Region, NeedsTheSameLeastBudgetInEveryOrientation) {
    const Bytes files[] = {Data("order-rpcl.j2k"), Data("subsampled-third-cprl.j2k")};
    for (const Bytes& file : files) {
        Decoder decoder(file);
        const auto least = [&](int32_t rotation) {
            VexaImageSetOrientationForDecode(decoder, rotation);
            // Halves the gap between a budget that works and one that does not until they are
            // neighbours, 26 rounds from 64 MiB. A width of 0 means that no step fits.
            uint64_t enough = 1 << 26, tooLittle = 0;
            while (enough - tooLittle > 1) {
                const uint64_t budget = (enough + tooLittle) / 2;
                const VexaSize step = VexaImageEstimateSizeofRegionToDecode(decoder, VexaImageGetMaxRes(decoder),
                                                                            budget, {0, 0}, {999, 999});
                (step.width != 0 ? enough : tooLittle) = budget;
            }
            return enough;
        };
        const uint64_t budget = least(0);
        for (const int32_t rotation : {0, 90, 180, 270}) {
            SCOPED_TRACE(testing::Message() << &file - files << ", " << rotation);
            EXPECT_EQ(least(rotation), budget);
            Host().peakBytes = 0;
            // The new decoder carries nothing over from the search. A budget that is given is not
            // raised, so too small a one would end in kVexaOutOfMemory.
            const Decoded result =
                Decoder(file).Decode({.route = Route::kRegion, .rotation = rotation, .budget = budget});
            EXPECT_EQ(result.samples, DecodeAll(file, {.rotation = rotation}));
            EXPECT_LT(Host().peakBytes, budget);
        }
    }
}

// One failure at each point in turn. On a stream that cannot seek, what a failure has cut short cannot be read again,
// and the steps that follow fail.
TEST(Region, TakesAFailedStepAgain) {
    const Bytes file = Encoded(true, {{0, 0}, {80, 110}}, kRgb, true);
    const Samples expected = DecodeAll(file);
    const Owner<IVexaImageData> out = NewImageData();
    for (const bool isSeekable : {true, false}) {
        int numCutShort = 0;
        // Allows 0, 1, 2 and so on up to 8 calls before the failure, then 10, 12 and in widening
        // gaps. The loop ends after the first round in which nothing failed; the test for 0 lets
        // it start whatever hasFailed was left at.
        for (int64_t allowed = 0; allowed == 0 || Host().hasFailed; allowed += 1 + allowed / 8) {
            Decoder decoder(file, isSeekable);
            uint64_t budget = 1 << 20;
            while (VexaImageEstimateSizeofRegionToDecode(decoder, 3, budget, {3, 3}, {140, 100}).width == 0)
                ASSERT_LT(budget += 100000, 4u << 20);
            // Armed after the plan is made, so that the failure falls in a step and not in the
            // estimate.
            std::tie(Host().failing, Host().callsBeforeFailure, Host().hasFailed) =
                std::tuple(Callback::kAllocate, allowed, false);
            int64_t area = 0;
            int32_t status = kVexaOk;
            VexaRect rect;
            // After a failure other than kVexaBadArgument, the same call is simply made again.
            while (!VexaImageCompletedDecoding(decoder) && status != kVexaBadArgument) {
                status = VexaImageDecodeImageRegion(decoder, 3, 8, 255, 0, out.get(), &rect);
                if (status != kVexaOk) continue;
                EXPECT_EQ(Samples::From(out.get(), 8, 3), expected.Crop(rect));
                VexaImageDataFreeImageBuffer(out.get());
                area += (rect.x1 - rect.x0) * (rect.y1 - rect.y0);
            }
            Host().callsBeforeFailure = -1;
            if (status == kVexaOk) {
                // The region from (3, 3) to (140, 100) is 137 by 97. A step lost or delivered
                // twice would change the sum.
                EXPECT_EQ(area, 137 * 97) << isSeekable << ", " << allowed;
            } else {
                EXPECT_FALSE(isSeekable) << allowed;
                EXPECT_EQ(VexaImageDecodeImageRegion(decoder, 3, 8, 255, 0, out.get(), &rect), kVexaBadArgument);
                ++numCutShort;
            }
        }
        // Without seeking, at least one round must have been cut short; with it, none may be.
        EXPECT_EQ(numCutShort > 0, !isSeekable);
    }
}

TEST(Region, CrossesATileThatIsEmptyAtItsResolution) {
    for (const Bytes& components : {Bytes{7, 1, 1, 7, 2, 2, 7, 2, 2}, Bytes{7, 1, 1, 7, 1, 1, 7, 1, 1, 7, 1, 1}}) {
        HandMadeStream stream{
            .width = 102, .height = 100, .tileWidth = 100, .tileHeight = 100, .components = components};
        stream.cod = Segment(0x52, {0, 0, 0, 1, components.size() > 9, 5, 2, 2, 0, 1});
        stream.body = HandMadeStream::TilePart(0, 0, {}, Bytes(9)) + HandMadeStream::TilePart(1, 0, {}, Bytes(3));
        // Reduction 5 divides by 32 and rounds up. Tile 1 spans columns 100 to 102, which both
        // become 4, so nothing is left of it, and the region of 102 by 50 becomes 4 by 2.
        EXPECT_EQ(
            DecodeAll(stream, {.route = Route::kRegionInterleaved, .reduce = 5, .region = VexaRect{0, 0, 102, 50}}),
            DecodeAll(stream, {.reduce = 5}).Crop({0, 0, 4, 2}));
    }
}

TEST(Region, SurvivesWhatTheHostDoesBetweenSteps) {
    const Bytes file = Encoded(true, {});
    Decoder decoder(file);
    const Owner<IVexaImageData> out = NewImageData();
    VexaRect rect;
    const auto step = [&](uint32_t r) {
        VexaImageDataFreeImageBuffer(out.get());
        return VexaImageDecodeImageRegion(decoder, r, 8, 255, 0, out.get(), &rect);
    };
    const auto estimate = [&](uint32_t r, uint64_t budget) {
        return VexaImageEstimateSizeofRegionToDecode(decoder, r, budget, {3, 3}, {999, 999}).width;
    };

    // There is no plan before the first estimate, and one that fails for want of budget does not
    // leave a plan either.
    EXPECT_EQ(step(3), kVexaBadArgument);
    EXPECT_EQ(estimate(3, 1000), 0u);
    EXPECT_EQ(step(3), kVexaBadArgument);
    // With three levels, 3 is the highest resolution, and 4 is refused however large the budget.
    EXPECT_EQ(estimate(4, 1 << 30), 0u);
    uint64_t tight = 1 << 20;
    while (estimate(3, tight) == 0) ASSERT_LT(tight += 10000, 4u << 20);
    int count = 0;
    for (; !VexaImageCompletedDecoding(decoder); ++count) {
        // The plan was made for resolution 3, yet the steps ask for 3, 2 and 1 in turn. Each
        // rectangle comes back in the coordinates of the resolution asked for.
        const int32_t reduce = count % 3;
        ASSERT_EQ(step(3 - reduce), kVexaOk);
        EXPECT_EQ(Samples::From(out.get(), 8, 3), DecodeAll(file, {.reduce = reduce}).Crop(rect));
        if (count == 1) VexaImageIncrementalDecodingIsRequired(decoder);
        // A separate tile decode between two steps must leave the plan as it was.
        ASSERT_EQ(VexaImageDecodeTilePlanar(decoder, 0, count % 4, 8, 255, 0), kVexaOk);
    }
    EXPECT_GE(count, 3);
    // A step after the last one succeeds and returns an empty rectangle.
    EXPECT_EQ(step(3), kVexaOk);
    EXPECT_EQ(Corners(rect), Corners({}));

    ASSERT_GT(estimate(3, tight), 0u);
    // Turning the picture discards the plan, so a new estimate is needed before the next step.
    VexaImageSetOrientationForDecode(decoder, 90);
    EXPECT_EQ(step(3), kVexaBadArgument);
}

TEST(Region, WorksWithoutSeekingWhereTheOrderAllows) {
    const Request request{.route = Route::kRegion, .region = VexaRect{80, 60, 140, 100}};
    const Bytes file = Encoded(true, {});
    EXPECT_EQ(Decoder(file, false).Decode(request).samples, DecodeAll(file).Crop(*request.region));
    // Here the region meets four tiles, columns 1 and 2 in rows 0 and 1.
    EXPECT_EQ(Decoder(Encoded(true, {{0, 0}, {64, 64}}), false).Decode(request).status, kVexaBadArgument);

    // The tiles' tile-parts alternate by resolution, so that only those of resolution 0 come together.
    SyntheticEncoder byResolution(150, 110, kRgb, {{0, 0}, {64, 64}});
    byResolution.options->numLevels = 3;
    byResolution.options->progressionOrder = kVexaRLCP;
    ASSERT_EQ(byResolution.Encode(), kVexaOk);
    const Bytes& alternating = byResolution.out.bytes;
    EXPECT_EQ(Decoder(alternating, false).Decode({.route = Route::kRegion, .reduce = 3}).samples,
              DecodeAll(alternating, {.reduce = 3}));
    // Reduction 2 needs resolution 1 as well, which each tile has in a later tile-part, behind
    // those of other tiles.
    EXPECT_EQ(Decoder(alternating, false).Decode({.route = Route::kRegion, .reduce = 2}).status, kVexaBadArgument);
    EXPECT_EQ(Decoder(alternating, false).Decode({.route = Route::kSequential}).samples, DecodeAll(alternating));
}

TEST(Region, SkipsUnspecifiedComponents) {
    SyntheticEncoder encoder(40, 30, {8, 8, 8, 8, 8});
    encoder.MakeLossless();
    // Components 0 to 2 are colour and 4 is transparency, which leaves 3 unspecified.
    encoder.options->numColorChannels = 3;
    encoder.options->hasTransparency = 1;
    encoder.options->transparencyComponent = 4;
    ASSERT_EQ(encoder.Encode(), kVexaOk);
    for (const VexaRect& part : {VexaRect{5, 5, 30, 20}, VexaRect{0, 0, 40, 30}}) {
        Decoder decoder(encoder.out.bytes);
        VexaImageSkipDecodingOfAlphaChannels(decoder);
        VexaImageEstimateSizeofRegionToDecode(decoder, 5, 1 << 30, {part.x0, part.y0}, {part.x1, part.y1});
        VexaRect rect;
        // Only one step is made, which the large budget allows. With no image data passed, the
        // planes stay in the components of tile 0, where Output finds them.
        ASSERT_EQ(VexaImageDecodeImageRegion(decoder, 5, 8, 255, 0, nullptr, &rect), kVexaOk);
        EXPECT_TRUE(decoder.Output(0, 3).planes.empty());
        EXPECT_EQ(decoder.Output(0, 4), encoder.samples.Select({4}).Crop(part));
    }
}
