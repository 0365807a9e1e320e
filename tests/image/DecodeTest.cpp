/*
 * Tests decoding by comparing the samples that different ways through the decoder give: planar
 * tiles, interleaved output, regions, incremental decoding and streams that cannot seek. The files
 * come from stored test data, from the encoder or from hand-made streams, and the expected samples
 * from stored pictures, from the source or from another decode. Some tests patch marker segments
 * at fixed offsets to get files that the encoder does not write. Over a stream that cannot seek
 * the order of calls matters, as tiles and resolutions have to be asked for as they lie in the
 * stream.
 */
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

/// The file with bytes after the packets of the last tile-part of each tile, within its length; or up to EOC, if the
/// last tile-part of the stream is to say no length.
Bytes PadLastTileParts(const Bytes& file, bool isLastWithoutLength = false) {
    const Bytes padding{0, 0xFF, 0x12};
    Bytes padded;
    size_t copied = 0, last = 0;
    for (size_t at = Find(file, kSOTBytes); at != file.size(); at = Find(file, kSOTBytes, at + 1)) {
        // Where this SOT will lie in padded: with 100 bytes copied and 103 in padded, one found at
        // 150 will be at 153. After the loop it is the last SOT of the stream.
        last = padded.size() + at - copied;
        // TPsot at offset 10 counts from 0 and TNsot at offset 11 is the number of tile-parts, so
        // 2 and 3 mark the last of a tile. Other tile-parts are not lost: they are copied with the
        // next one that is padded, or after the loop.
        if (file[at + 10] + 1 != file[at + 11]) continue;
        // Psot is big-endian and counts from the first byte of the SOT marker, so at + length is
        // the end of the tile-part.
        const size_t length = size_t{file[at + 6]} << 24 | file[at + 7] << 16 | file[at + 8] << 8 | file[at + 9];
        padded = padded + Slice(file, copied, at + length) + padding;
        std::ranges::copy(U32({length + padding.size()}), &padded[last + 6]);
        copied = at + length;
    }
    padded = padded + Slice(file, copied, file.size());
    if (isLastWithoutLength) std::fill_n(&padded[last + 6], 4, 0);
    return padded;
}

Bytes Irreversible(Samples picture, uint32_t levels, uint32_t rateMode, uint32_t quality) {
    // Made before picture is moved from, while its planes can still be counted.
    const std::vector<uint32_t> depths(picture.planes.size(), 8);
    Encoder encoder(std::move(picture), depths);
    std::tie(encoder.options->isIrreversible, encoder.options->numLevels) = std::tuple(1, levels);
    std::tie(encoder.options->rateMode, encoder.options->quality) = std::tuple(rateMode, quality);
    EXPECT_EQ(encoder.Encode(), kVexaOk);
    return encoder.out.bytes;
}

}  // namespace

TEST(Decode, GivesTheSameSamplesByEveryRoute) {
    struct Case {
        std::string name;
        Samples expected;
        // Loads the stored file unless a case brings its own bytes. name has to be declared before
        // it, as members are initialised in order of declaration.
        Bytes file = Data(name);
    };
    const Samples rgb = Picture("rgb.pam");
    // Without levels the samples are the dequantised coefficients, and many lie halfway between two integers. In the
    // colour picture, two samples of the inverse component transform round otherwise when summed in another order.
    const Bytes grey97 = Irreversible(Samples::Synthetic(40, 30, {8}), 0, kVexaRateQuality, 50),
                rgb97 = Irreversible(Samples::Synthetic(128, 128, kRgb, 12), 1, kVexaRateNoAllocation, 10);
    // Where the expected samples come from DecodeAll, a case shows that the routes agree, not that
    // the samples are right.
    const Case cases[] = {
        {"rgb.jp2", rgb},
        {"order-lrcp.j2k", rgb},
        {"order-rpcl.j2k", rgb},
        {"order-pcrl.j2k", rgb},
        {"progression-change.j2k", rgb},
        {"parts-by-layer.j2k", rgb},
        {"parts-interleaved.j2k", rgb},
        {"parts-empty-first.j2k", rgb},
        {"coc-before-cod.j2k", rgb},
        {"style-causal.j2k", rgb},
        {"style-all.j2k", DecodeAll(Data("depth12.jp2"))},
        {"lossy97.jp2", Picture("lossy97.pam")},
        {"tile-overrides-97.j2k", Picture("tile-overrides-97.pam")},
        {"empty-last-contribution.j2k", Row({228})},
        {"shift25-depth24.j2k", Row({12588608})},
        {"shift37-depth16.j2k", Row({52768})},
        {"shift37-depth8.j2k", Row({228})},
        {"subsampled-420-corner.j2k", DecodeAll(Data("subsampled-420-corner.j2k"))},
        {"subsampled-third-reduced.j2k", DecodeAll(Data("subsampled-third-reduced.j2k"))},
        {"grey 9/7 without levels", DecodeAll(grey97), grey97},
        {"colour 9/7", DecodeAll(rgb97), rgb97},
    };
    for (const auto& [name, expected, file] : cases) {
        for (const Route route : kAllRoutes) {
            // Shares out the four turns among the routes: number 3 is turned by 270 degrees and
            // number 4 not at all. The expected picture is turned alike.
            const int32_t rotation = 90 * (static_cast<int32_t>(route) % 4);
            const Decoded result =
                Decoder(file, route != Route::kSequential).Decode({.route = route, .rotation = rotation});
            EXPECT_EQ(result.samples, expected.Turned(rotation)) << name << " by route " << static_cast<int>(route);
        }
    }
    const std::pair<const char*, Samples> halves[] = {
        {"order-pcrl.j2k", Picture("order-pcrl.r1.pam")},
        {"lossy97.jp2", DecodeAll(Data("lossy97.jp2"), {.reduce = 1})},
        {"subsampled-third-reduced.j2k", DecodeAll(Data("subsampled-third-reduced.j2k"), {.reduce = 1})},
    };
    for (const auto& [name, expected] : halves) {
        for (const Route route : {Route::kTiles, Route::kIncremental, Route::kRegion}) {
            for (const int32_t rotation : {0, 90}) {
                EXPECT_EQ(DecodeAll(Data(name), {route, 1, rotation}), expected.Turned(rotation))
                    << name << " by route " << static_cast<int>(route) << " at " << rotation;
            }
        }
    }
}

TEST(Decode, FindsTilePartsThatDoNotStateTheirLength) {
    Bytes file = Data("parts-interleaved.j2k");
    // Psot lies at offset 6 of the segment. T.800 allows a 0 there in the last tile-part of a
    // stream; here all have it, so the start of the next one has to be found without it.
    for (size_t at = 0; (at = Find(file, kSOTBytes, at + 1)) != file.size();) std::fill_n(&file[at + 6], 4, 0);
    for (const Route route : kAllRoutes) {
        EXPECT_EQ(DecodeAll(file, {.route = route, .rotation = 180}), Picture("rgb.pam").Turned(180));
    }
}

TEST(Decode, ReadsALastPacketOfOneByte) {
    // The second packet adds a pass without data to a block that the first has included, and no EOC follows.
    HandMadeStream stream{.width = 1, .height = 1};
    stream.cod = Segment(0x52, {0, 0, 0, 2, 0, 0, 2, 2, 0, 1});
    stream.body = HandMadeStream::TilePart(0, 0, {}, {0xCC, 0x10, 0x01, 0xC0});
    const Bytes whole = stream;
    // Slice drops the two bytes of EOC, so that the second packet, a single byte, is the very end
    // of what can be read.
    EXPECT_EQ(DecodeAll(Slice(whole, 0, whole.size() - 2)), DecodeAll(whole));
}

TEST(Decode, UndoesAnyShiftExactly) {
    // A shift without a region: the blocks hold the same bits, and the zero planes above them make them a region.
    for (const uint32_t isIrreversible : {0, 1}) {
        // Large enough for 26-bit coefficients that a float would round.
        SyntheticEncoder encoder(40, 30, {isIrreversible ? 8u : 26u});
        std::tie(encoder.options->isIrreversible, encoder.options->lossless) = std::tuple(isIrreversible, 1);
        ASSERT_EQ(encoder.Encode(true), kVexaOk);
        const Bytes& plain = encoder.out.bytes;
        const size_t at = Find(plain, kSOTBytes);
        for (const uint8_t shift : {1, 37, 200}) {
            // The RGN segment names component 0, style 0 and the shift. Before the first SOT it
            // belongs to the main header and so holds for every tile, while the packets stay as
            // they were.
            const Bytes shifted = Slice(plain, 0, at) + Segment(0x5E, {0, 0, shift}) + Slice(plain, at, plain.size());
            // Its planes below the shift are missing, for which the 9/7 path adds half a step.
            EXPECT_LE(PeakError(DecodeAll(shifted), DecodeAll(plain)), isIrreversible ? 3 : 0) << int{shift};
        }
    }
}

TEST(Decode, UndoesAShiftThatWasClampedTo31Planes) {
    const Samples decoded = DecodeAll(Data("shift-clamped.jp2")),
                  source = Samples::Synthetic(24, 16, {16, 0}).Select({0});
    // The 4 x 4 samples from (2, 2) have to be exact; the picture as a whole is held to 50 dB
    // against the 16-bit peak.
    EXPECT_EQ(decoded.Crop({2, 2, 6, 6}), source.Crop({2, 2, 6, 6}));
    EXPECT_GT(Psnr(decoded, source, 65535), 50);
}

TEST(Decode, GivesExactlyTheSameWhenIncremental) {
    SyntheticEncoder encoder(300, 200);
    std::tie(encoder.options->rateMode, encoder.options->quality) = std::tuple(kVexaRateNoAllocation, 70);
    ASSERT_EQ(encoder.Encode(), kVexaOk);
    EXPECT_TRUE(DecodeAll(encoder.out.bytes, {Route::kIncremental}) == DecodeAll(encoder.out.bytes));
}

TEST(Decode, UsesTheLayersThatAreThere) {
    EXPECT_GT(Psnr(DecodeAll(Data("ends-after-layer-2.j2k")), Picture("rgb.pam")), 27);
}

TEST(Decode, FollowsAStreamThatCannotSeek) {
    // What follows the last packet of a tile within its tile-part is passed over, also before the next tile's. Where a
    // damaged header makes the packets run on into the next tile-parts, and even past the end of the stream, the next
    // tile-part is still where Psot leads, as it is when the stream can seek.
    const Samples rgb = Picture("rgb.pam");
    const std::pair<Bytes, Samples> cases[] = {
        {Data("parts-by-layer.j2k"), rgb},
        {PadLastTileParts(Data("parts-by-layer.j2k")), rgb},
        {PadLastTileParts(Data("order-lrcp.j2k")), rgb},
        {PadLastTileParts(Data("order-lrcp.j2k"), true), rgb},
        {Data("cod-says-one-layer-of-two.j2k"), DecodeAll(Data("cod-says-one-layer-of-two.j2k"))},
        {Data("cod-says-termall-unterminated.j2k"), DecodeAll(Data("cod-says-termall-unterminated.j2k"))},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const auto& [file, expected] = cases[k];
        for (const Route route : kAllRoutes) {
            Decoder decoder(file, false);
            decoder.stream.longestRead = 7;
            EXPECT_EQ(decoder.Decode({route}).samples, expected) << k << " by route " << static_cast<int>(route);
            // The stream has been read and cannot be wound back, so a second decode is refused
            // instead of giving an incomplete picture.
            EXPECT_EQ(VexaImageDecodeImageWithoutSeeking(decoder, 8, 255, 0), kVexaBadArgument);
        }
    }
    // With the tile-parts interleaved, a tile is not complete before another one begins, and the
    // decode is refused.
    EXPECT_EQ(Decoder(Data("parts-interleaved.j2k"), false).Decode().status, kVexaBadArgument);

    Decoder decoder(Data("order-lrcp.j2k"), false);
    // Tile 1 is refused while tile 0 is still to come. The refusal must not use up the stream,
    // since both then decode in turn. Once it has been passed, tile 0 is out of reach.
    EXPECT_EQ(VexaImageDecodeTilePlanar(decoder, 1, 0, 8, 255, 0), kVexaBadArgument);
    EXPECT_EQ(VexaImageDecodeTilePlanar(decoder, 0, 0, 8, 255, 0), kVexaOk);
    EXPECT_EQ(VexaImageDecodeTilePlanar(decoder, 1, 0, 8, 255, 0), kVexaOk);
    EXPECT_EQ(VexaImageDecodeTilePlanar(decoder, 0, 0, 8, 255, 0), kVexaBadArgument);
}

TEST(Decode, GoesBackToTheTilePartThatAPacketRanInto) {
    // The packet of tile 0 claims a gibibyte, and so runs over the tile-part of tile 1 up to the end of the stream. On
    // a stream that cannot seek, 200 KB of what it runs over can be kept to be read again.
    const Bytes runaway{0xEF, 0xFF, 0x7F, 0xFF, 0x3F, 0xFF, 0x7F, 0xFF, 0x70}, oneCoefficient{0xC0, 0x84, 0x00};
    // The padding lengthens the tile-part of tile 1 and with it the way back: 150000 bytes are
    // within the 200 KB that can be kept, 500000 are not.
    for (const auto& [padding, status] : {std::pair{1000, kVexaOk}, {150000, kVexaOk}, {500000, kVexaBadArgument}}) {
        const Bytes file =
            HandMadeStream{.width = 32,
                           .body = HandMadeStream::TilePart(0, 0, {}, runaway) +
                                   HandMadeStream::TilePart(1, 0, {}, oneCoefficient + Bytes(padding, 0))};
        const Decoded reference = Decoder(file).Decode();
        ASSERT_EQ(reference.status, kVexaOk);
        // Tile 1 covers x from 16 to 32. Were it plain grey in the reference, the comparisons
        // below could pass without its coefficient having been decoded.
        ASSERT_NE(reference.samples.Crop({16, 0, 32, 16}).planes[0], std::vector<uint32_t>(256, 128));
        for (const Route route : {Route::kTiles, Route::kSequential}) {
            const Decoded inOrder = Decoder(file, false).Decode({route});
            EXPECT_EQ(inOrder.status, status) << padding;
            if (status == kVexaOk) {
                EXPECT_EQ(inOrder.samples, reference.samples) << padding;
            }
        }
        EXPECT_EQ(Decoder(file).Decode({Route::kSequential}).samples, reference.samples);
    }
}

TEST(Decode, GoesOnAfterRefusingWhatDoesNotComeNext) {
    const Bytes file = Lossless(Samples::Synthetic(64, 32, {8}), {8}, {{0, 0}, {32, 32}});
    for (const auto& [isIncremental, isInterleaved] : {std::pair{true, false}, {false, false}, {true, true}}) {
        Decoder decoder(file, false), reference(file);
        if (isIncremental) VexaImageIncrementalDecodingIsRequired(decoder);
        const Owner<IVexaImageData> out = NewImageData();
        // pixels is null in the planar cases, and so also chooses the call.
        const auto decode = [&, pixels = isInterleaved ? out.get() : nullptr](int32_t tile, uint32_t r) {
            return pixels ? VexaImageDecodeTileInterleaved(decoder, tile, r, 8, 255, 0, pixels)
                          : VexaImageDecodeTilePlanar(decoder, tile, r, 8, 255, 0);
        };
        for (uint32_t r = 0; r <= (isIncremental ? 4 : 0); ++r) {
            for (const int32_t tile : {0, 1}) {
                // One resolution too many is asked for first and refused, and the one that comes
                // next must still decode. The incremental calls run: tile 0 at 1 refused, at 0
                // decoded; tile 1 at 1 refused, at 0 decoded; then tile 0 at 2 refused, at 1
                // decoded, and so on until 4 is decoded.
                EXPECT_EQ(decode(tile, r + 1), kVexaBadArgument);
                ASSERT_EQ(decode(tile, r), kVexaOk);
                ASSERT_EQ(VexaImageDecodeTilePlanar(reference, tile, r, 8, 255, 0), kVexaOk);
                EXPECT_EQ(isInterleaved ? Samples::From(out.get(), 8) : decoder.Output(tile, 0),
                          reference.Output(tile, 0));
                // out serves the next round too, so its buffer is freed once the samples have been
                // taken from it.
                VexaImageDataFreeImageBuffer(out.get());
            }
        }
    }

    // What the refused call has passed over is gone, and no later call makes do without it.
    Decoder layered(Lossless(Samples::Synthetic(64, 32, {8, 8}), {8, 8}, {{0, 0}, {32, 32}}, kVexaCPRL), false);
    for (const int32_t tile : {0, 1})
        EXPECT_EQ(VexaImageDecodeTilePlanar(layered, tile, 1, 8, 255, 0), kVexaBadArgument);
    EXPECT_EQ(VexaImageDecodeTilePlanar(layered, 0, 2, 8, 255, 0), kVexaBadArgument);
    EXPECT_EQ(VexaImageDecodeTilePlanar(layered, 0, 1, 8, 255, 0), kVexaOk);
}

TEST(Decode, PassesOverMoreThanItsBufferHolds) {
    const Samples samples = Samples::Synthetic(700, 400, kRgb);
    const Bytes file = Lossless(samples, kRgb, {}, kVexaCPRL);
    // The file has to be well beyond the 200 KB that can be kept, or nothing is tested. In CPRL
    // order the packets of the full resolution lie between those that a half-size decode needs, so
    // they have to be passed over.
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
    // The start of the stream is now zeros, so going down to resolution 1 and back to 4 has to
    // work from what is held in memory. Resolution 5, the full size, then has to join new bytes to
    // it, or the result would differ from the source.
    ASSERT_EQ(VexaImageDecodeTilePlanar(decoder, 0, 1, 8, 255, 0), kVexaOk);
    ASSERT_EQ(VexaImageDecodeTilePlanar(decoder, 0, 4, 8, 255, 0), kVexaOk);
    EXPECT_EQ(decoder.Output(0, 0), half);
    ASSERT_EQ(VexaImageDecodeTilePlanar(decoder, 0, 5, 8, 255, 0), kVexaOk);
    EXPECT_EQ(decoder.Output(0, 0), samples);
}

TEST(Decode, ScalesToTheRangeAsked) {
    const Bytes deep = Lossless(Row({0, 2048, 4095}), {12}), bytes = Lossless(Row({0, 128, 255}), {8});
    // 65520 is 4095 x 16: upright and at the full 16-bit range, a 12-bit sample is just shifted by
    // 4 bits. Turned, it is scaled instead, and 2048 x 65535 / 4095, slightly above 32775.5,
    // rounds to 32776.
    EXPECT_EQ(DecodeFirstComponent(deep, 16, 65535, 0), Row({0, 32768, 65520}));
    EXPECT_EQ(DecodeFirstComponent(deep, 16, 65535, 0, 180), Row({65535, 32776, 0}));
    // 4096 + 2048 x (60160 - 4096) / 4095 is 32134.85, which rounds to 32135.
    EXPECT_EQ(DecodeFirstComponent(deep, 16, 60160, 4096), Row({4096, 32135, 60160}));
    EXPECT_EQ(DecodeFirstComponent(deep, 8, 255, 0), Row({0, 128, 255}));
    // 4095 would become 400 and is clamped to the 255 that 8 bits can hold; 2048 becomes 200.05.
    EXPECT_EQ(DecodeFirstComponent(deep, 8, 400, 0), Row({0, 200, 255}));
    EXPECT_EQ(DecodeFirstComponent(deep, 5, 30, 10), Row({10, 20, 30}));
    EXPECT_EQ(DecodeFirstComponent(deep, 32, 4095, 0), Row({0, 2048, 4095}));
    // Samples of 8 bits that are asked for in 8 bits come out as they are, although the maximum is
    // 200.
    EXPECT_EQ(DecodeFirstComponent(bytes, 8, 200, 0), Row({0, 128, 255}));
    EXPECT_EQ(DecodeFirstComponent(bytes, 1, 1, 0), Row({0, 1, 1}));
    // The top value has to be exact: as a float, UINT32_MAX would round up to 2^32 and no longer
    // fit.
    EXPECT_EQ(DecodeFirstComponent(bytes, 32, UINT32_MAX, 0).At(0, 2, 0), UINT32_MAX);
}

TEST(Decode, TreatsFurtherComponentsByTheirOwnDepth) {
    Samples samples = Samples::Synthetic(9, 5, {8, 8, 8, 1});
    const Bytes file = Lossless(samples, {8, 8, 8, 1});
    // The one-bit component is scaled to the 8 bits of the output, where its 1 becomes 255.
    for (uint32_t& sample : samples.planes[3]) sample *= 255;
    EXPECT_EQ(DecodeAll(file), samples);
}

TEST(Decode, EnlargesSubsampledComponents) {
    const Samples chroma = Picture("subsampled-420-odd.1.pam");
    const Samples plain = DecodeAll(Data("subsampled-420-odd.j2k"));
    for (int32_t y = 0; y < plain.height; y += 2) {
        for (int32_t x = 0; x < plain.width; ++x) {
            // On these even rows an even x such as 4 takes sample 2 itself, and an odd one such as
            // 3 the mean of samples 1 and 2. Behind the last sample the index is held, so that
            // sample is repeated. The tolerance of 0.5 is for rounding the mean.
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

// T.800 B.2: sample k of a component lies at k x XRsiz on the grid at the decoded resolution, which need not be a
// tile's corner. Between two samples of a tile a pixel is interpolated; before its first or beyond its last it takes
// the nearest.
TEST(Decode, PutsSubsampledSamplesWhereTheGridDoes) {
    const std::tuple<const char*, int32_t, std::vector<size_t>> cases[] = {
        {"subsampled-420-corner", 0, {1}},        // 2 x 2 from (17, 9).
        {"subsampled-third-reduced", 1, {1, 2}},  // 3 x 1 and 1 x 3 from (7, 5) in tiles of 40, at half size.
    };
    const auto ceilDiv = [](int32_t a, int32_t b) { return (a + b - 1) / b; };
    // The samples of a tile [start, end) on one axis that a position lies between.
    const auto around = [&](int32_t at, int32_t start, int32_t end, int32_t factor) {
        // first and last are the outermost sample positions within the tile. From 17 to 33 with a
        // factor of 2 they are 18 and 32: position 17 gives (18, 18), the nearest sample twice,
        // and 19 gives (18, 20).
        const int32_t first = ceilDiv(start, factor) * factor, last = (end - 1) / factor * factor;
        return std::pair(std::clamp(at / factor * factor, first, last),
                         std::clamp(ceilDiv(at, factor) * factor, first, last));
    };
    for (const auto& [name, reduce, components] : cases) {
        const Decoder decoder(Data(std::string(name) + ".j2k"));
        const Samples decoded = DecodeAll(Data(std::string(name) + ".j2k"), {.reduce = reduce});
        IVexaImageGeometry* geometry = VexaImageGetGeometryParams(decoder);
        const VexaImageGeometryParams params = VexaImageGeometryGetParams(geometry);
        const int32_t levels = VexaImageGetMaxRes(decoder), r = levels - reduce;
        VexaRect image;
        VexaImageGeometryGetImageResolutionBoundingBox(geometry, r, levels, &image.x0, &image.x1, &image.y0, &image.y1);
        for (const size_t c : components) {
            const Samples coded = Picture(std::string(name) + "." + std::to_string(c) + ".pam");
            const auto xr = static_cast<int32_t>(params.XRsiz[c]), yr = static_cast<int32_t>(params.YRsiz[c]);
            // Turns a position on the grid into an index of the coded picture, whose column 0 is
            // the first multiple of xr in the image. With x0 = 17 and xr = 2, position 18 has the
            // index 18 / 2 - 9 = 0.
            const auto sample = [&](int32_t x, int32_t y) {
                return static_cast<double>(coded.At(0, x / xr - ceilDiv(image.x0, xr), y / yr - ceilDiv(image.y0, yr)));
            };
            for (uint32_t tile = 0; tile < static_cast<uint32_t>(VexaImageGetNumTiles(decoder)); ++tile) {
                const auto tx = static_cast<uint32_t>(VexaImageGeometryGetXIndex(geometry, static_cast<int32_t>(tile)));
                const auto ty = static_cast<uint32_t>(VexaImageGeometryGetYIndex(geometry, static_cast<int32_t>(tile)));
                VexaRect box;
                VexaImageGeometryGetTileResolutionBoundingBox(geometry, tx, ty, r, levels, &box.x0, &box.x1, &box.y0,
                                                              &box.y1);
                for (int32_t y = box.y0; y < box.y1; ++y) {
                    for (int32_t x = box.x0; x < box.x1; ++x) {
                        // Neighbours are sought within the box of the tile, so a pixel near its
                        // edge does not reach for samples of the next tile.
                        const auto [left, right] = around(x, box.x0, box.x1, xr);
                        const auto [above, below] = around(y, box.y0, box.y1, yr);
                        // The weight of the left sample, which grows as x comes nearer to it:
                        // between 18 and 21, x = 19 gives (21 - 19) / 3 = 2/3. Where both are the
                        // same sample, the weight makes no difference.
                        const double wx = left == right ? 1 : static_cast<double>(right - x) / xr;
                        const double wy = above == below ? 1 : static_cast<double>(below - y) / yr;
                        const double corners[] = {sample(left, above), sample(right, above), sample(left, below),
                                                  sample(right, below)};
                        const double between = wy * (wx * corners[0] + (1 - wx) * corners[1]) +
                                               (1 - wy) * (wx * corners[2] + (1 - wx) * corners[3]);
                        const uint32_t got = decoded.At(c, x - image.x0, y - image.y0);
                        if (left == right && above == below) {
                            ASSERT_EQ(got, between) << name << " " << c << " at " << x << ", " << y;
                        } else if (std::ranges::all_of(corners, [](double v) { return v > 0 && v < 255; })) {
                            // Only where no corner was clamped is the interpolation of the clamped samples known.
                            ASSERT_NEAR(got, between, 0.501) << name << " " << c << " at " << x << ", " << y;
                        }
                    }
                }
            }
        }
    }
}

TEST(Decode, ConvertsYCCOnRequest) {
    const Samples ycc = DecodeAll(Data("every-box.jpx"));
    Decoder decoder(Data("every-box.jpx"));
    decoder.options->applyColorTransform = 1;
    const Samples rgb = decoder.Decode({Route::kInterleaved}).samples, deep = decoder.Decode({.depth = 16}).samples;
    for (size_t i = 0; i < ycc.planes[0].size(); ++i) {
        // Red is Y + 1.402 x (Cr - 128), and 0.51 allows for rounding it to an integer. The 16-bit
        // result is brought to the 8-bit scale by dividing by 256, with one step to spare.
        const double red = std::clamp(ycc.planes[0][i] + 1.402 * (ycc.planes[2][i] - 128.0), 0.0, 255.0);
        ASSERT_NEAR(rgb.planes[0][i], red, 0.51);
        ASSERT_NEAR(deep.planes[0][i] / 256.0, red, 1);
    }

    // At any range the colours are those of the full one.
    for (const auto& [depth, maxValue, minValue] : {std::tuple{8u, 100u, 20u}, {16u, 4095u, 0u}, {16u, 300u, 555u}}) {
        VexaImageSetOrientationForDecode(decoder, 90);
        ASSERT_EQ(VexaImageDecodeTilePlanar(decoder, 0, VexaImageGetMaxRes(decoder), depth, maxValue, minValue), 0);
        // maxValue becomes a double before the subtraction, as 300 - 555 would wrap round in
        // unsigned arithmetic. That range runs backwards: the scale is -1, and a sample of 100
        // becomes 555 - 100 = 455.
        const double scale = (static_cast<double>(maxValue) - minValue) / 255;
        for (const int32_t c : {0, 1, 2}) {
            Samples expected = rgb.Select({static_cast<size_t>(c)}).Turned(90);
            for (uint32_t& sample : expected.planes[0]) sample = static_cast<uint32_t>(minValue + sample * scale + 0.5);
            // rgb has already been rounded to 8 bits, and the scale enlarges that error of half a
            // step: for a maximum of 4095 it is about 8.
            EXPECT_LE(PeakError(decoder.Output(0, c, depth), expected), 2 + std::abs(scale) / 2) << maxValue;
        }
    }

    // A transform that was applied but is not signalled.
    Bytes file = Data("rgb.jp2");
    // Offset 8 from the COD marker is the component transform, behind two bytes of marker, two of
    // length, the style, the order and two bytes of layer count.
    file[Find(file, {0xFF, 0x52}) + 8] = 0;
    Decoder unsignalled(file);
    EXPECT_NE(unsignalled.Decode().samples, Picture("rgb.pam"));
    unsignalled.options->applyColorTransform = 1;
    EXPECT_EQ(unsignalled.Decode().samples, Picture("rgb.pam"));
    // Turned too, by every route.
    for (const Route route : kAllRoutes) {
        for (const int32_t rotation : {90, 180, 270}) {
            EXPECT_EQ(unsignalled.Decode({route, 0, rotation}).samples, Picture("rgb.pam").Turned(rotation))
                << static_cast<int>(route) << ", " << rotation;
        }
    }
}

TEST(Decode, ConvertsYCCOnceBehindASubsampledAlpha) {
    Samples pixel(1, 1, 0);
    pixel.planes = {{255}, {100}, {90}, {170}};
    Encoder encoder(pixel, {8, 8, 8, 8});
    // Planes 1 to 3 already hold Y, Cb and Cr, and have to be stored without a transform of their
    // own.
    encoder.options->useMCT = encoder.options->numLevels = 0;
    ASSERT_EQ(encoder.Encode(), kVexaOk);
    Bytes stream = Slice(encoder.out.bytes, Find(encoder.out.bytes, {0xFF, 0x4F}), encoder.out.bytes.size());
    stream[43] = 2;  // XRsiz of component 0.
    // cdef makes channel 0 the opacity of the whole picture and channels 1 to 3 its colours, so
    // the conversion has to begin at component 1.
    Decoder decoder(Jp2(Box("jp2h", Ihdr(4) + Box("cdef", U16({4, 0, 1, 0, 1, 0, 1, 2, 0, 2, 3, 0, 3}))), stream));
    decoder.options->applyColorTransform = 1;
    // From Y 100, Cb 90 and Cr 170, red is 100 + 1.402 x 42 = 158.9 and blue 100 - 1.772 x 38 =
    // 32.7. Converting twice, or starting at component 0, would give other values.
    pixel.planes = {{255}, {159}, {83}, {33}};
    for (const int32_t rotation : {0, 90}) {
        EXPECT_EQ(decoder.Decode({.rotation = rotation}).samples, pixel);
        EXPECT_EQ(decoder.Decode({.route = Route::kInterleaved, .rotation = rotation}).samples,
                  pixel.Select({1, 2, 3}));
    }
}

TEST(Decode, GivesGreyForAMissingTile) {
    Decoder decoder(HandMadeStream{.width = 19, .height = 2});
    VexaImageSetOrientationForDecode(decoder, 90);
    // Tile 1 is what lies right of x = 16, 3 x 2 samples that become 2 x 3 when turned. In 8 bits
    // the grey is 128 despite the maximum of 999; in 16 bits it is half of 999, rounded up.
    for (const auto& [depth, grey] : {std::pair{8u, 128u}, {16u, 500u}, {12u, 0u}}) {
        ASSERT_EQ(VexaImageDecodeTilePlanar(decoder, 1, 0, depth, 999, 0), kVexaOk);
        const Samples tile = decoder.Output(1, 0, depth);
        EXPECT_EQ(tile.width, 2);
        EXPECT_EQ(tile.planes[0], std::vector<uint32_t>(6, grey));
    }

    // It is as a tile of empty packets, in a picture of 12-bit subsampled YCbCr too, by every route.
    const HandMadeStream stream{.width = 32,
                                .components = {11, 1, 1, 11, 2, 2, 11, 2, 2},
                                .body = HandMadeStream::TilePart(0, 0, {}, {0, 0, 0})};
    // The middle of 12 bits is 2048. Upright it is shifted to 2048 x 16 = 32768, although a
    // maximum of 4095 is asked for; turned, the range is kept and it stays 2048. The middle of 20
    // to 100 is 60.
    for (const auto& [depth, maxValue, minValue, rotation, grey] : {std::tuple{16u, 4095u, 0u, 0, 32768u},
                                                                    {16u, 4095u, 0u, 90, 2048u},
                                                                    {8u, 100u, 20u, 0, 60u},
                                                                    {8u, 100u, 20u, 180, 60u}}) {
        Samples expected(32, 16, 3);
        for (std::vector<uint32_t>& plane : expected.planes) std::ranges::fill(plane, grey);
        for (const Route route : kAllRoutes) {
            Decoder ycc(Jp2(Box("jp2h", Ihdr(3, 11)), stream));
            ycc.options->applyColorTransform = 1;
            EXPECT_EQ(ycc.Decode({route, 0, rotation, depth, std::nullopt, 0, std::array{maxValue, minValue}}).samples,
                      expected.Turned(rotation))
                << static_cast<int>(route) << ", " << rotation;
        }
    }
}

TEST(Decode, ChecksItsArguments) {
    Decoder decoder(Data("rgb.jp2"));
    const uint32_t full = VexaImageGetMaxRes(decoder);
    // These calls each go just beyond a limit: the picture has one tile, full is its highest
    // resolution, and depths of 1 and 32 are still accepted elsewhere.
    EXPECT_EQ(VexaImageDecodeTilePlanar(decoder, 1, full, 8, 255, 0), kVexaBadArgument);
    EXPECT_EQ(VexaImageDecodeTilePlanar(decoder, 0, full + 1, 8, 255, 0), kVexaBadArgument);
    EXPECT_EQ(VexaImageDecodeTilePlanar(decoder, 0, full, 0, 255, 0), kVexaBadArgument);
    EXPECT_EQ(VexaImageDecodeImageWithoutSeeking(decoder, 33, 255, 0), kVexaBadArgument);

    const Owner<IVexaImageData> out = NewImageData();
    // Asking before anything has been decoded succeeds, but leaves the buffer null.
    EXPECT_EQ(VexaImageGetInterleavedColorData(decoder, 8, 0, out.get()), kVexaOk);
    EXPECT_EQ(VexaImageDataGetImageBuffer(out.get()), nullptr);
    ASSERT_EQ(VexaImageDecodeTilePlanar(decoder, 0, full, 8, 255, 0), kVexaOk);
    // The depth has to be that of the decode. The refusal leaves the samples in place for the next
    // call.
    EXPECT_EQ(VexaImageGetInterleavedColorData(decoder, 16, 0, out.get()), kVexaMismatch);
    EXPECT_EQ(VexaImageGetInterleavedColorData(decoder, 8, 0, out.get()), kVexaOk);
    EXPECT_EQ(Samples::From(out.get(), 8, 3), Picture("rgb.pam"));
    // Once the interleaved picture has been fetched, the component has no output image any more,
    // so this check has to follow the fetch.
    EXPECT_EQ(VexaTileComponentGetOutputImage(VexaImageGetTileComponent(decoder, 0, 0)), nullptr);
}
