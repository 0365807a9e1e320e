/*
 * Checks the pictures that an encoder can show of its own data against a reference obtained
 * another way: the decoded file or the source samples. A preview needs data that has been
 * compressed and optimised, so those tests call Encode, or Compress and VexaImageOptimizeImage,
 * before asking for one. The call leaves its samples in the encoder, and Output reads them back by
 * tile and component. A zoom needs only Init and hands back a picture of its own, which Zoom turns
 * into Samples. The library takes regions as x0, x1, y0, y1, whereas VexaRect lists x0, y0, x1,
 * y1.
 */
#include <cmath>
#include <numeric>

#include "support/Testing.h"

namespace {

// Takes the dimensions and first plane from component 0 and appends components 1 and 2, so the
// image needs at least three components. A component without a preview makes at(0) throw, which
// fails the test.
Samples Colours(const Encoder& encoder, int32_t tile) {
    Samples samples = encoder.Output(tile, 0);
    for (const int32_t c : {1, 2}) samples.planes.push_back(encoder.Output(tile, c).planes.at(0));
    return samples;
}

// The sizes start at zero because a refused zoom comes through here too: the comparison below then
// expects zero from the getters as well, and the caller sees Samples without planes.
Samples Zoom(const Encoder& encoder, const VexaRect& part, float scale) {
    uint32_t width = 0, height = 0;
    const Owner<IVexaImageData> result(
        VexaImageZoom(encoder, 0, 0, part.x0, part.x1, part.y0, part.y1, &width, &height, scale), VexaImageDataDestroy);
    EXPECT_EQ(std::pair(width, height),
              std::pair(VexaImageDataGetWidth(result.get()), VexaImageDataGetHeight(result.get())));
    return Samples::From(result.get(), encoder.depths[0] == 16 ? 16 : 8);
}

}  // namespace

TEST(Preview, IsCloseToWhatTheFileDecodesTo) {
    struct Case {
        uint32_t isIrreversible, rateMode, quality;
        double psnr;
    };
    // The bar of 99 dB for 5/3 files that keep everything admits no wrong sample: one sample off
    // by one among the 73 x 57 x 3 of tile 3 would already bring the PSNR down to about 89 dB.
    constexpr Case cases[] = {{1, 0, 100, 60}, {0, 0, 100, 99}, {1, 0, 40, 36}, {0, 0, 40, 34},
                              {1, 11, 20, 36}, {1, 5, 70, 36},  {0, 5, 70, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        // Tile 3 lies at an odd position.
        SyntheticEncoder encoder(150, 120, kRgb, {{0, 0}, {77, 63}});
        VexaEncOpt& o = *encoder.options;
        std::tie(o.isIrreversible, o.rateMode, o.quality) = std::tie(c.isIrreversible, c.rateMode, c.quality);
        ASSERT_EQ(encoder.Encode(), kVexaOk);
        ASSERT_EQ(VexaImageGetPreviewData(encoder, 3), kVexaOk);
        EXPECT_GT(Psnr(Colours(encoder, 3), DecodeAll(encoder.out.bytes).Crop({77, 63, 150, 120})), c.psnr);
        // Resolution 3 is two halvings below the full 5, hence reduce = 2 for the decoder. The
        // region stays in full-size coordinates, and its corners are divided by 4 and rounded up:
        // 77, 63, 150, 120 become 20, 16, 38, 30.
        ASSERT_EQ(VexaImageGetPreviewDataOfRegion(encoder, 3, 77, 150, 63, 120, 3, 0), kVexaOk);
        EXPECT_GT(Psnr(Colours(encoder, 3), DecodeAll(encoder.out.bytes, {.reduce = 2}).Crop({20, 16, 38, 30})),
                  c.psnr);
    }
}

TEST(Preview, ShowsARegionAtEachResolutionAsDecodingDoes) {
    // Lossless, the preview of a region is that window of the decoded file, whose corners T.800 B.5 rounds up. The
    // transparency is previewed on a route of its own.
    SyntheticEncoder encoder(150, 120, {8, 8, 8, 8}, {{0, 0}, {117, 75}});
    encoder.MakeLossless();
    VexaEncOpt& o = *encoder.options;
    std::tie(o.numColorChannels, o.useMCT, o.hasTransparency, o.transparencyComponent) = std::tuple(3, 1, 1, 3);
    ASSERT_EQ(encoder.Encode(), kVexaOk);
    // The last argument asks for the transparency, the one before it for the other extra channels.
    // Without it component 3 would have no plane to append below.
    VexaImageSetAlphaChannelsForPreview(encoder, 0, 1);
    constexpr std::pair<int32_t, VexaRect> cases[] = {
        {0, {1, 27, 114, 71}}, {1, {118, 3, 149, 60}}, {2, {6, 90, 13, 99}}, {3, {119, 76, 150, 120}}};
    for (const auto& [tile, region] : cases) {
        for (const int32_t reduce : {0, 1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << tile << " at " << reduce);
            // Each region lies inside its own tile. At the smallest size, 5 - 3 = 2, the region of
            // tile 2 shrinks to a single sample: x from 6..13 to 1..2 and y from 90..99 to 12..13,
            // with the ends excluded.
            ASSERT_EQ(VexaImageGetPreviewDataOfRegion(encoder, static_cast<uint32_t>(tile), region.x0, region.x1,
                                                      region.y0, region.y1, 5 - reduce, 0),
                      kVexaOk);
            Samples preview = Colours(encoder, tile);
            preview.planes.push_back(encoder.Output(tile, 3).planes.at(0));
            EXPECT_EQ(preview,
                      DecodeAll(encoder.out.bytes, {.route = Route::kRegion, .reduce = reduce, .region = region}));
        }
    }
}

TEST(Preview, WithoutRateAllocationShowsWhatTheFileHolds) {
    // The preview quantises with the encoder's steps, so it is as far from the picture as the decoded file.
    struct Case {
        std::vector<uint32_t> depths;
        uint32_t quality;
        float gainScale;
        bool hasRegion;
    };
    const Case cases[] = {{kRgb, 20, 0, false}, {kRgb, 50, 0, false},    {kRgb, 70, 0, false},
                          {kRgb, 90, 0, false}, {kRgb, 70, 2.5f, false}, {{8}, 70, 0, false},
                          {{12}, 40, 0, false}, {kRgb, 40, 0, true},     {kRgb, 70, 2.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        std::unique_ptr<Encoder> encoder;
        if (c.hasRegion) {
            encoder = std::make_unique<RegionEncoder>();
        } else {
            // The cases with a region take their picture from RegionEncoder, so there the depths
            // of the case serve only to give the peak.
            encoder = std::make_unique<SyntheticEncoder>(150, 120, c.depths);
        }
        VexaEncOpt& o = *encoder->options;
        std::tie(o.rateMode, o.quality, o.gainScale) = std::tuple(kVexaRateNoAllocation, c.quality, c.gainScale);
        ASSERT_EQ(encoder->Encode(), kVexaOk);
        ASSERT_EQ(VexaImageGetPreviewData(*encoder, 0), kVexaOk);
        const auto colours = static_cast<int32_t>(o.numColorChannels);
        // Only the colours are compared. Tile 0 has to cover the whole picture, since the preview
        // is not cropped or joined to other tiles.
        Samples preview = encoder->Output(0, 0);
        for (int32_t k = 1; k < colours; ++k) preview.planes.push_back(encoder->Output(0, k).planes.at(0));
        const double peak = (1 << c.depths[0]) - 1;
        if (c.depths[0] != 8) {  // The preview has half the range.
            // At 12 bits the preview's 2048 stands for 4095, so a sample of 1024 becomes 2047.5
            // and is rounded to 2048.
            for (auto& plane : preview.planes) {
                for (uint32_t& sample : plane)
                    sample = static_cast<uint32_t>(std::lround(sample * peak / (1 << (c.depths[0] - 1))));
            }
        }
        std::vector<size_t> selected(static_cast<size_t>(colours));
        std::iota(selected.begin(), selected.end(), 0);
        const Samples picture = encoder->samples.Select(selected);
        const double shown = Psnr(preview, picture, peak),
                     held = Psnr(DecodeAll(encoder->out.bytes).Select(selected), picture, peak);
        // The bound works both ways: a preview that looks better than the file is as wrong as one
        // that looks worse.
        EXPECT_NEAR(shown, held, 0.3);
    }
}

TEST(Preview, ShowsTheRegionOfInterest) {
    for (const uint32_t rateMode : {kVexaRateQuality, kVexaRateNoAllocation}) {
        RegionEncoder encoder;
        encoder.options->rateMode = rateMode;
        encoder.options->quality = 30;
        ASSERT_EQ(encoder.Encode(), kVexaOk);
        ASSERT_EQ(VexaImageGetPreviewData(encoder, 0), kVexaOk);
        const auto psnr = [&](const VexaRect& part) {
            return Psnr(Colours(encoder, 0).Crop(part), encoder.samples.Select({0, 1, 2}).Crop(part));
        };
        // The background may reach 36 dB at most, so at least 9 dB must separate it from the
        // region. A preview that treated both alike would fail one of the two checks.
        EXPECT_GT(psnr(encoder.kRegion), 45);
        EXPECT_NEAR(psnr(encoder.kBackground), 29, 7);
    }
}

TEST(Preview, CropsPackedSamplesAndHalvesTheirRange) {
    SyntheticEncoder encoder(30, 20, {12, 5, 16});
    encoder.MakeLossless();
    encoder.options->numColorChannels = encoder.options->transparencyComponent = 1;
    ASSERT_EQ(encoder.Compress(), kVexaOk);
    // After Compress alone there is nothing to show yet; the preview is refused until the image
    // has been optimised.
    EXPECT_EQ(VexaImageGetPreviewData(encoder, 0), kVexaBadArgument);
    ASSERT_EQ(VexaImageOptimizeImage(encoder, 100, nullptr, nullptr), kVexaOk);
    // The right edge of 31 lies outside the width of 30, and the region is refused rather than
    // clipped.
    EXPECT_EQ(VexaImageGetPreviewDataOfRegion(encoder, 0, 3, 31, 2, 9, 5, 0), kVexaBadArgument);

    VexaImageSetAlphaChannelsForPreview(encoder, 0, 7);
    // Resolution 99 is beyond the last and is taken as full size, so the result can be compared
    // sample by sample with a 7 x 7 crop.
    ASSERT_EQ(VexaImageGetPreviewDataOfRegion(encoder, 0, 3, 10, 2, 9, 99, 1), kVexaOk);
    Samples part = encoder.samples.Crop({3, 2, 10, 9});
    // Only samples of more than 8 bits are brought to half their range: the 12-bit 4095 becomes
    // 2048, while the 5-bit component below comes through unchanged.
    for (uint32_t& sample : part.planes[0]) sample = static_cast<uint32_t>(std::lround(sample * 2048.0 / 4095));
    EXPECT_EQ(encoder.Output(0, 0), part.Select({0}));
    EXPECT_EQ(encoder.Output(0, 1), part.Select({1}));
    // Component 2 is an extra channel that was not asked for, so it has no plane.
    EXPECT_TRUE(encoder.Output(0, 2).planes.empty());
    EXPECT_TRUE(VexaTileComponentTileCompDataIsValid(VexaImageGetTileComponent(encoder, 0, 0)));

    VexaImageSetAlphaChannelsForPreview(encoder, 1, 0);
    // One resolution below the full one halves the width from 30 to 15, and sample (3, 3) then
    // lies over (6, 6) of the source. The 16-bit value is halved as well, and the wide tolerance
    // leaves room for the smoothing of the low-pass filter.
    ASSERT_EQ(VexaImageGetPreviewDataOfRegion(encoder, 0, 0, 30, 0, 20, 4, 0), kVexaOk);
    EXPECT_EQ(encoder.Output(0, 2).width, 15);
    EXPECT_NEAR(encoder.Output(0, 2).At(0, 3, 3), encoder.samples.At(2, 6, 6) / 2.0, 2500);

    // The callback reports an error of its own and returns no component; the caller gets the
    // library's code, not 77. This stays last because the encoder can't fetch components
    // afterwards.
    encoder.procs.getComponent = [](void*, int32_t, int32_t, int32_t* error) -> VexaHandle {
        return *error = 77, nullptr;
    };
    EXPECT_EQ(VexaImageGetPreviewData(encoder, 0), kVexaOutOfMemory);
}

TEST(Zoom, ReducesCopiesAndEnlarges) {
    // The wavelet reproduces a ramp, away from the edges.
    Samples ramp(64, 48, 1);
    for (size_t i = 0; i < ramp.planes[0].size(); ++i) ramp.planes[0][i] = static_cast<uint32_t>(i % 64 * 4);
    Encoder encoder(ramp, {8});
    ASSERT_EQ(encoder.Init(), kVexaOk);
    const VexaRect part{8, 4, 56, 44};
    EXPECT_EQ(Zoom(encoder, part, 1), ramp.Crop(part));
    // Scales go to a power of two: 0.3 becomes 1/4 and 3 becomes 4, so the part of 48 x 40 gives
    // 12 x 10 and 192 x 160.
    const Samples quarter = Zoom(encoder, part, 0.3f), fourfold = Zoom(encoder, part, 3);
    EXPECT_EQ(std::tuple(quarter.width, quarter.height, fourfold.width, fourfold.height), std::tuple(12, 10, 192, 160));
    // Column x of the ramp holds 4x. Column 6 of the quarter lies at 8 + 6 * 4 = 32, which holds
    // 128; column 97 of the enlargement lies at 8 + 97 / 4 = 32.25, which gives 129.
    EXPECT_NEAR(quarter.At(0, 6, 5), 128, 1);
    EXPECT_NEAR(fourfold.At(0, 97, 50), 129, 1);

    // Scales that are not positive and finite are bad arguments. A million is a valid number, but
    // the picture it asks for can't be allocated, hence the other code.
    for (const float scale : {0.0f, -1.0f, NAN, INFINITY, 1e6f}) {
        EXPECT_TRUE(Zoom(encoder, part, scale).planes.empty()) << scale;
        EXPECT_EQ(VexaImageGetErrorDetails(encoder).code, scale == 1e6f ? kVexaOutOfMemory : kVexaBadArgument);
    }
    EXPECT_TRUE(Zoom(encoder, {0, 0, 65, 1}, 1).planes.empty());
    EXPECT_EQ(VexaImageZoom(Decoder(Data("dot.j2k")), 0, 0, 0, 1, 0, 1, nullptr, nullptr, 1), nullptr);
}

TEST(Zoom, ClampsWordsAndOutlivesTheImage) {
    Samples words(2, 1, 1);
    words.planes[0] = {1000, 50000};
    Encoder encoder(words, {16});
    ASSERT_EQ(encoder.Init(), kVexaOk);
    const Owner<IVexaImageData> result(VexaImageZoom(encoder, 0, 0, 0, 2, 0, 1, nullptr, nullptr, 1),
                                       VexaImageDataDestroy);
    // The image goes before the result is read, so the result must own its samples.
    encoder.image.reset();
    // Unlike a preview, a zoom does not halve 16-bit samples: 1000 stays as it is, and 50000 is
    // cut to 32768.
    EXPECT_EQ(Samples::From(result.get(), 16).planes[0], (std::vector<uint32_t>{1000, 32768}));
}
