#include "support/Testing.h"

namespace {

/// One tile of a file at full size, planar.
Samples DecodeFirstComponent(const Bytes& file, uint32_t depth, uint32_t maxValue, uint32_t minValue,
                             int32_t rotation = 0) {
    Decoder decoder(file);
    VexaImageSetOrientationForDecode(decoder, rotation);
    EXPECT_EQ(VexaImageDecodeTilePlanar(decoder, 0, VexaImageGetMaxRes(decoder), depth, maxValue, minValue), kVexaOk);
    return decoder.Output(0, 0, depth);
}

Bytes Lossless(const Samples& samples, const std::vector<uint32_t>& depths, const Tiling& tiling = {},
               uint32_t order = kVexaRLCP) {
    Encoder encoder(samples, depths, tiling);
    encoder.MakeLossless();
    encoder.options->progressionOrder = order;
    EXPECT_EQ(encoder.Encode(), kVexaOk);
    return encoder.out.bytes;
}

Samples Row(std::vector<uint32_t> values) {
    Samples row(static_cast<int32_t>(values.size()), 1, 0);
    row.planes.push_back(std::move(values));
    return row;
}

}  // namespace

TEST(Decode, GivesTheSameSamplesByEveryRoute) {
    const Samples rgb = Picture("rgb.pam");
    const std::tuple<const char*, Samples, int> cases[] = {
        {"rgb.jp2", rgb, 0},
        {"order-lrcp.j2k", rgb, 0},
        {"order-rpcl.j2k", rgb, 0},
        {"order-pcrl.j2k", rgb, 0},
        {"progression-change.j2k", rgb, 0},
        {"parts-by-layer.j2k", rgb, 0},
        {"parts-interleaved.j2k", rgb, 0},
        {"parts-empty-first.j2k", rgb, 0},
        {"coc-before-cod.j2k", rgb, 0},
        {"style-causal.j2k", rgb, 0},
        {"style-all.j2k", DecodeAll(Data("depth12.jp2")), 0},
        {"lossy97.jp2", Picture("lossy97.pam"), 1},
        {"tile-overrides-97.j2k", Picture("tile-overrides-97.pam"), 1},
    };
    for (const auto& [name, expected, peak] : cases) {
        for (const Route route : kAllRoutes) {
            const int32_t rotation = 90 * (static_cast<int32_t>(route) % 4);
            const Decoded result =
                Decoder(Data(name), route != Route::kSequential).Decode({.route = route, .rotation = rotation});
            EXPECT_LE(PeakError(result.samples, expected.Turned(rotation)), peak)
                << name << " by route " << static_cast<int>(route);
        }
    }
    for (const Route route : {Route::kTiles, Route::kIncremental, Route::kRegion}) {
        EXPECT_EQ(DecodeAll(Data("order-pcrl.j2k"), {route, 1}), Picture("order-pcrl.r1.pam"));
    }
}

TEST(Decode, UsesTheLayersThatAreThere) {
    EXPECT_GT(Psnr(DecodeAll(Data("ends-after-layer-2.j2k")), Picture("rgb.pam")), 27);
}

TEST(Decode, FollowsAStreamThatCannotSeek) {
    for (const Route route : {Route::kTiles, Route::kIncremental}) {
        Decoder decoder(Data("parts-by-layer.j2k"), false);
        decoder.stream.longestRead = 7;
        EXPECT_EQ(decoder.Decode({route}).samples, Picture("rgb.pam"));
        EXPECT_EQ(VexaImageDecodeImageWithoutSeeking(decoder, 8, 255, 0), kVexaBadArgument);
    }
    EXPECT_EQ(Decoder(Data("parts-interleaved.j2k"), false).Decode().status, kVexaBadArgument);

    Decoder decoder(Data("order-lrcp.j2k"), false);
    EXPECT_EQ(VexaImageDecodeTilePlanar(decoder, 1, 0, 8, 255, 0), kVexaBadArgument);
    EXPECT_EQ(VexaImageDecodeTilePlanar(decoder, 0, 0, 8, 255, 0), kVexaOk);
    EXPECT_EQ(VexaImageDecodeTilePlanar(decoder, 1, 0, 8, 255, 0), kVexaOk);
    EXPECT_EQ(VexaImageDecodeTilePlanar(decoder, 0, 0, 8, 255, 0), kVexaBadArgument);
}

TEST(Decode, PassesOverMoreThanItsBufferHolds) {
    const Samples samples = Samples::Synthetic(700, 400, kRgb);
    const Bytes file = Lossless(samples, kRgb, {}, kVexaCPRL);
    ASSERT_GT(file.size(), 400000u);
    const Samples half = DecodeAll(file, {.reduce = 1});
    EXPECT_EQ(Decoder(file, false).Decode({.reduce = 1}).samples, half);
    EXPECT_EQ(half.width, 350);
}

TEST(Decode, ReadsOnlyWhatIsNewWhenIncremental) {
    const Samples samples = Samples::Synthetic(1000, 700, {8});
    Decoder decoder(Lossless(samples, {8}));
    VexaImageIncrementalDecodingIsRequired(decoder);
    ASSERT_EQ(VexaImageDecodeTilePlanar(decoder, 0, 4, 8, 255, 0), kVexaOk);
    const Samples half = decoder.Output(0, 0);
    // What has been read is not needed again, not even for a lower resolution.
    std::fill(decoder.stream.bytes.begin(), decoder.stream.bytes.begin() + 50000, 0);
    ASSERT_EQ(VexaImageDecodeTilePlanar(decoder, 0, 1, 8, 255, 0), kVexaOk);
    ASSERT_EQ(VexaImageDecodeTilePlanar(decoder, 0, 4, 8, 255, 0), kVexaOk);
    EXPECT_EQ(decoder.Output(0, 0), half);
    ASSERT_EQ(VexaImageDecodeTilePlanar(decoder, 0, 5, 8, 255, 0), kVexaOk);
    EXPECT_EQ(decoder.Output(0, 0), samples);
}

TEST(Decode, ScalesToTheRangeAsked) {
    const Bytes deep = Lossless(Row({0, 2048, 4095}), {12}), bytes = Lossless(Row({0, 128, 255}), {8});
    EXPECT_EQ(DecodeFirstComponent(deep, 16, 65535, 0), Row({0, 32768, 65520}));
    EXPECT_EQ(DecodeFirstComponent(deep, 16, 65535, 0, 180), Row({65535, 32776, 0}));
    EXPECT_EQ(DecodeFirstComponent(deep, 8, 255, 0), Row({0, 128, 255}));
    EXPECT_EQ(DecodeFirstComponent(deep, 5, 30, 10), Row({10, 20, 30}));
    EXPECT_EQ(DecodeFirstComponent(deep, 32, 4095, 0), Row({0, 2048, 4095}));
    EXPECT_EQ(DecodeFirstComponent(bytes, 8, 200, 0), Row({0, 128, 255}));
    EXPECT_EQ(DecodeFirstComponent(bytes, 1, 1, 0), Row({0, 1, 1}));
    EXPECT_EQ(DecodeFirstComponent(bytes, 32, UINT32_MAX, 0).At(0, 2, 0), UINT32_MAX);
}

TEST(Decode, TreatsFurtherComponentsByTheirOwnDepth) {
    Samples samples = Samples::Synthetic(9, 5, {8, 8, 8, 1});
    const Bytes file = Lossless(samples, {8, 8, 8, 1});
    for (uint32_t& sample : samples.planes[3]) sample *= 255;
    EXPECT_EQ(DecodeAll(file), samples);
}

TEST(Decode, EnlargesSubsampledComponents) {
    const Samples chroma = Picture("subsampled-420-odd.1.pam");
    const Samples plain = DecodeAll(Data("subsampled-420-odd.j2k"));
    for (int32_t y = 0; y < plain.height; y += 2) {
        for (int32_t x = 0; x < plain.width; ++x) {
            const double between =
                (chroma.At(0, x / 2, y / 2) + chroma.At(0, std::min((x + 1) / 2, chroma.width - 1), y / 2)) / 2.0;
            ASSERT_NEAR(plain.At(1, x, y), between, 0.5) << x << ", " << y;
        }
    }
    for (const uint32_t depth : {3, 8, 16}) {
        const Samples expected = DecodeAll(Data("subsampled-420-odd.j2k"), {.rotation = 90, .depth = depth});
        for (const Route route : kAllRoutes) {
            EXPECT_EQ(DecodeAll(Data("subsampled-420-odd.j2k"), {.route = route, .rotation = 90, .depth = depth}),
                      expected);
        }
    }
}

TEST(Decode, ConvertsYCCOnRequest) {
    const Samples ycc = DecodeAll(Data("every-box.jpx"));
    Decoder decoder(Data("every-box.jpx"));
    decoder.options->applyColorTransform = 1;
    const Samples rgb = decoder.Decode({Route::kInterleaved}).samples, deep = decoder.Decode({.depth = 16}).samples;
    for (size_t i = 0; i < ycc.planes[0].size(); ++i) {
        const double red = std::clamp(ycc.planes[0][i] + 1.402 * (ycc.planes[2][i] - 128.0), 0.0, 255.0);
        ASSERT_NEAR(rgb.planes[0][i], red, 0.51);
        ASSERT_NEAR(deep.planes[0][i] / 256.0, red, 1);
    }

    // A transform that was applied but is not signalled.
    Bytes file = Data("rgb.jp2");
    file[Find(file, {0xFF, 0x52}) + 8] = 0;
    Decoder unsignalled(file);
    EXPECT_NE(unsignalled.Decode().samples, Picture("rgb.pam"));
    unsignalled.options->applyColorTransform = 1;
    EXPECT_EQ(unsignalled.Decode().samples, Picture("rgb.pam"));
}

TEST(Decode, GivesGreyForAMissingTile) {
    Decoder decoder(HandMadeStream{.width = 19, .height = 2});
    VexaImageSetOrientationForDecode(decoder, 90);
    for (const auto& [depth, grey] : {std::pair{8u, 128u}, {16u, 500u}, {12u, 0u}}) {
        ASSERT_EQ(VexaImageDecodeTilePlanar(decoder, 1, 0, depth, 999, 0), kVexaOk);
        const Samples tile = decoder.Output(1, 0, depth);
        EXPECT_EQ(tile.width, 2);
        EXPECT_EQ(tile.planes[0], std::vector<uint32_t>(6, grey));
    }
}

TEST(Decode, ChecksItsArguments) {
    Decoder decoder(Data("rgb.jp2"));
    const uint32_t full = VexaImageGetMaxRes(decoder);
    EXPECT_EQ(VexaImageDecodeTilePlanar(decoder, 1, full, 8, 255, 0), kVexaBadArgument);
    EXPECT_EQ(VexaImageDecodeTilePlanar(decoder, 0, full + 1, 8, 255, 0), kVexaBadArgument);
    EXPECT_EQ(VexaImageDecodeTilePlanar(decoder, 0, full, 0, 255, 0), kVexaBadArgument);
    EXPECT_EQ(VexaImageDecodeImageWithoutSeeking(decoder, 33, 255, 0), kVexaBadArgument);

    const Owner<IVexaImageData> out = NewImageData();
    EXPECT_EQ(VexaImageGetInterleavedColorData(decoder, 8, 0, out.get()), kVexaOk);
    EXPECT_EQ(VexaImageDataGetImageBuffer(out.get()), nullptr);
    ASSERT_EQ(VexaImageDecodeTilePlanar(decoder, 0, full, 8, 255, 0), kVexaOk);
    EXPECT_EQ(VexaImageGetInterleavedColorData(decoder, 16, 0, out.get()), kVexaMismatch);
    EXPECT_EQ(VexaImageGetInterleavedColorData(decoder, 8, 0, out.get()), kVexaOk);
    EXPECT_EQ(Samples::From(out.get(), 8, 3), Picture("rgb.pam"));
    EXPECT_EQ(VexaTileComponentGetOutputImage(VexaImageGetTileComponent(decoder, 0, 0)), nullptr);
}
