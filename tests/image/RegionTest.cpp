#include <random>

#include "support/Testing.h"

namespace {

Bytes Encoded(bool isLossless, const Tiling& tiling, const std::vector<uint32_t>& depths = kRgb) {
    SyntheticEncoder encoder(150, 110, depths, tiling);
    if (isLossless) encoder.MakeLossless();
    encoder.options->xcb = encoder.options->ycb = 3;
    encoder.options->numLevels = 3;
    encoder.options->progressionOrder = kVexaCPRL;
    EXPECT_EQ(encoder.Encode(), kVexaOk);
    return encoder.out.bytes;
}

}  // namespace

TEST(Region, EqualsTheCropOfAWholeDecode) {
    const Bytes files[] = {Encoded(true, {}),
                           Encoded(false, {{5, 3}, {73, 54}, {1, 0}}),
                           Encoded(true, {{0, 0}, {149, 3}}, {5}),
                           Data("order-rpcl.j2k"),
                           Data("subsampled-420-odd.j2k"),
                           Data("dot.j2k")};
    std::mt19937 random(4);
    const auto below = [&](int32_t limit) { return static_cast<int32_t>(random() % limit); };
    int32_t mostSteps = 0;
    for (const Bytes& file : files) {
        Decoder decoder(file);  // One for all the regions, so that each plan meets what the last left behind.
        const VexaRect whole = decoder.Reduced(std::nullopt, 0);
        for (int i = 0; i < 20; ++i) {
            const int32_t x = below(whole.x1), y = below(whole.y1);
            const Request request{i % 2 ? Route::kRegion : Route::kRegionInterleaved,
                                  below(std::min(VexaImageGetMaxRes(decoder), 2) + 1),
                                  90 * below(4),
                                  0,
                                  VexaRect{x, y, x + 1 + below(whole.x1 - x), y + 1 + below(whole.y1 - y)},
                                  i % 5 == 0 ? 4u << 20 : 0};
            const Samples upright = DecodeAll(file, {Route::kTiles, request.reduce, request.rotation})
                                        .Turned((360 - request.rotation) % 360);
            const Decoded result = decoder.Decode(request);
            EXPECT_EQ(result.samples,
                      upright.Crop(decoder.Reduced(request.region, request.reduce)).Turned(request.rotation))
                << &file - files << ", " << i;
            mostSteps = std::max(mostSteps, result.numPieces);
        }
    }
    EXPECT_GT(mostSteps, 20);
}

TEST(Region, StaysNearItsBudget) {
    SyntheticEncoder encoder(1200, 900, {8});
    encoder.options->rateMode = kVexaRateNoAllocation;
    encoder.options->quality = 50;
    ASSERT_EQ(encoder.Encode(), kVexaOk);
    encoder.image.reset();
    Decoder decoder(encoder.out.bytes);
    Host().peakBytes = 0;
    EXPECT_EQ(decoder.Decode({.route = Route::kRegion, .budget = 2 << 20}).status, kVexaOk);
    EXPECT_LT(Host().peakBytes, 2u << 20);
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

    EXPECT_EQ(step(3), kVexaBadArgument);
    EXPECT_EQ(estimate(3, 1000), 0u);
    EXPECT_EQ(step(3), kVexaBadArgument);
    EXPECT_EQ(estimate(4, 1 << 30), 0u);
    uint64_t tight = 1 << 20;
    while (estimate(3, tight) == 0) ASSERT_LT(tight += 10000, 4u << 20);
    int count = 0;
    for (; !VexaImageCompletedDecoding(decoder); ++count) {
        const int32_t reduce = count % 3;
        ASSERT_EQ(step(3 - reduce), kVexaOk);
        EXPECT_EQ(Samples::From(out.get(), 8, 3), DecodeAll(file, {.reduce = reduce}).Crop(rect));
        if (count == 1) VexaImageIncrementalDecodingIsRequired(decoder);
        ASSERT_EQ(VexaImageDecodeTilePlanar(decoder, 0, count % 4, 8, 255, 0), kVexaOk);
    }
    EXPECT_GE(count, 3);
    EXPECT_EQ(step(3), kVexaOk);
    EXPECT_EQ(Corners(rect), Corners({}));

    ASSERT_GT(estimate(3, tight), 0u);
    VexaImageSetOrientationForDecode(decoder, 90);
    EXPECT_EQ(step(3), kVexaBadArgument);
}

TEST(Region, WorksWithoutSeekingWhereTheOrderAllows) {
    const Request request{.route = Route::kRegion, .region = VexaRect{80, 60, 140, 100}};
    const Bytes file = Encoded(true, {});
    EXPECT_EQ(Decoder(file, false).Decode(request).samples, DecodeAll(file).Crop(*request.region));
    EXPECT_EQ(Decoder(Encoded(true, {{0, 0}, {64, 64}}), false).Decode(request).status, kVexaBadArgument);
}

TEST(Region, SkipsUnspecifiedComponents) {
    SyntheticEncoder encoder(40, 30, {8, 8, 8, 8, 8});
    encoder.MakeLossless();
    encoder.options->numColorChannels = 3;
    encoder.options->hasTransparency = 1;
    encoder.options->transparencyComponent = 4;
    ASSERT_EQ(encoder.Encode(), kVexaOk);
    for (const VexaRect& part : {VexaRect{5, 5, 30, 20}, VexaRect{0, 0, 40, 30}}) {
        Decoder decoder(encoder.out.bytes);
        VexaImageSkipDecodingOfAlphaChannels(decoder);
        VexaImageEstimateSizeofRegionToDecode(decoder, 5, 1 << 30, {part.x0, part.y0}, {part.x1, part.y1});
        VexaRect rect;
        ASSERT_EQ(VexaImageDecodeImageRegion(decoder, 5, 8, 255, 0, nullptr, &rect), kVexaOk);
        EXPECT_TRUE(decoder.Output(0, 3).planes.empty());
        EXPECT_EQ(decoder.Output(0, 4), encoder.samples.Select({4}).Crop(part));
    }
}
