/*
 * Drives the encoder from outside: a test changes the options of a fresh encoder, runs it, and
 * checks the status, the bytes it wrote and the samples that decoding those bytes gives back. The
 * bool passed to Encode picks between streamed and whole-image writing, and many tests run both
 * ways because their rules differ. Other tests call the VexaImage functions one at a time to pin
 * down which orders of calls are accepted. Limits and failures are set through Host(), and the
 * progress tests share two variables that EncodeWithLog resets before each run.
 */
#include <functional>
#include <random>

#include "support/StrictWalk.h"
#include "support/Testing.h"

TEST(Encode, LosesNothingWhateverTheOptions) {
    // The fixed seed gives the same 150 rounds on each run of a build, so the index from
    // SCOPED_TRACE is enough to find a failing round again. Each draw moves the generator on, so
    // adding or dropping one changes all that follow.
    std::mt19937 random(7);
    const auto below = [&](uint32_t limit) { return static_cast<uint32_t>(random() % limit); };
    const auto offset = [&](uint32_t limit) { return static_cast<int32_t>(below(limit)); };
    for (int i = 0; i < 150; ++i) {
        SCOPED_TRACE(i);
        // One to five components of equal depth: 8 bits on odd rounds, 1 to 26 bits on even ones.
        const std::vector<uint32_t> depths(1 + below(5), i % 2 ? 8 : 1 + below(26));
        const VexaPoint origin{offset(9), offset(9)};
        // Every third round passes a tile width of 0, the others 9 to 48. The last pair never
        // exceeds the origin: an origin of (7, 5) gives (3, 5).
        SyntheticEncoder encoder(1 + offset(70), 1 + offset(50), depths,
                                 {origin, {i % 3 ? 9 + below(40) : 0, 9 + below(30)}, {origin.x / 2, origin.y}});
        encoder.MakeLossless();
        VexaEncOpt& o = *encoder.options;
        o.numColorChannels = 1 + below(o.numComponents);
        // 32 is the largest count accepted, as RefusesBeforeItWrites shows for 33. An image of at
        // most 70 by 50 samples runs out of things to split long before that, so these rounds
        // cover empty subbands.
        o.numLevels = i % 10 == 0 ? 32 : below(7);
        // With 2 to 7 here and 2 to 5 for ycb, the draw stays clear of the sizes that
        // RefusesBeforeItWrites expects to be turned down: an xcb of 1 or 8, and both at 6.
        o.xcb = 2 + below(6);
        o.ycb = 2 + below(4);
        o.progressionOrder = std::array{kVexaLRCP, kVexaRLCP, kVexaCPRL}[below(3)];
        o.rateMode = std::array{0, 3, 4, 5, 9, 11}[below(6)];
        o.numLayers = 1 + below(3);
        o.PPx = o.PPy = 4;
        for (uint32_t* flag : {&o.useMCT, &o.useSOP, &o.useEPH, &o.bypass, &o.resetContexts, &o.termAll,
                               &o.verticallyCausal, &o.segmentationSymbols})
            *flag = below(2);
        encoder.out.isSeekable = below(2);
        encoder.usesOldTable = below(2);
        if (below(2)) encoder.UseInterleavedTiles();
        const bool isStreamed = below(2);

        ASSERT_EQ(encoder.Encode(isStreamed), kVexaOk);
        EXPECT_EQ(FindFormalFault(encoder.out.bytes), "");
        // The reported count differs from the real length in both modes: a file of 1000 bytes is
        // reported as 998 when streamed and as 1008 otherwise.
        EXPECT_EQ(encoder.reportedBytes, isStreamed ? encoder.out.bytes.size() - 2 : encoder.out.bytes.size() + 8);
        EXPECT_EQ(DecodeAll(encoder.out.bytes), encoder.samples);
    }
}

TEST(Encode, AddsGuardBitsWhereTheChromaOverflows) {
    // The signs of the low-pass filter, in the colours that lie furthest apart.
    Samples samples(24, 12, 3);
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 12; x < 24; ++x) {
            // The filter's taps two away from the centre are negative, and a sample of the
            // two-dimensional filter has the product of two signs. Around the centre (18, 6) of
            // the second tile, (18, 6) is positive and goes to channel 0, (16, 6) has one negative
            // factor and goes to channel 1, and (16, 4) has two, so it is positive again.
            const bool isPositive = (std::abs(x - 18) == 2) == (std::abs(y - 6) == 2);
            samples.At(isPositive ? 0 : 1, x, y) = 255;
        }
    }
    for (const bool isStreamed : {false, true}) {
        Encoder encoder(samples, kRgb, {{0, 0}, {12, 12}});
        encoder.MakeLossless();
        // One level makes four subbands, which is why the segment expected below ends in four
        // exponents.
        encoder.options->numLevels = 1;
        ASSERT_EQ(encoder.Encode(isStreamed), kVexaOk);
        // A QCC segment for component 2: the top three bits of its style byte hold 3 guard bits,
        // and the exponents 8, 9, 9 and 10 follow, each in the top five bits of a byte. The round
        // trip below shows that the extra headroom is enough.
        EXPECT_TRUE(Contains(encoder.out.bytes, Segment(0x5D, {2, 3 << 5, 8 << 3, 9 << 3, 9 << 3, 10 << 3})));
        EXPECT_EQ(DecodeAll(encoder.out.bytes), samples);
    }
}

TEST(Encode, WritesTheChannelsAskedForAtTheirOwnDepths) {
    const std::vector<uint32_t> depths{8, 8, 8, 1, 12, 3};
    // Each row holds the two write flags and the source components expected in the file. Component
    // 3 is the alpha channel and is in no row. Component 4, the transparency, needs both flags:
    // the last row asks for it without the extra channels and gets colour only.
    const std::tuple<uint32_t, uint32_t, std::vector<size_t>> cases[] = {
        {1, 1, {0, 1, 2, 4, 5}}, {1, 0, {0, 1, 2, 5}}, {0, 1, {0, 1, 2}}};
    for (const auto& [writesExtra, writesTransparency, written] : cases) {
        for (const uint32_t order : {kVexaLRCP, kVexaRLCP, kVexaCPRL}) {
            SyntheticEncoder encoder(33, 21, depths);
            VexaEncOpt& o = *encoder.options;
            o.numColorChannels = o.alphaComponent = 3;
            o.hasAlpha = o.hasTransparency = 1;
            o.transparencyComponent = 4;
            std::tie(o.writeExtraChannels, o.writeTransparency, o.progressionOrder) =
                std::tie(writesExtra, writesTransparency, order);
            ASSERT_EQ(encoder.Encode(), kVexaOk);
            EXPECT_EQ(FindFormalFault(encoder.out.bytes), "");
            ASSERT_EQ(VexaImageGetNumComponents(Decoder(encoder.out.bytes)), std::ssize(written));
            EXPECT_GT(Psnr(DecodeAll(encoder.out.bytes).Select({0, 1, 2}), encoder.samples.Select({0, 1, 2})), 45);
            // Position i in the file is not the source's index: in the first row, position 3 holds
            // component 4 at 12 bits and position 4 holds component 5 at 3 bits. Each is decoded
            // again at its own depth and must match exactly, while the colours above need only be
            // close.
            for (size_t i = 3; i < written.size(); ++i) {
                EXPECT_EQ(DecodeAll(encoder.out.bytes, {.depth = depths[written[i]]}).Select({i}),
                          encoder.samples.Select({written[i]}));
            }
        }
    }
}

TEST(Encode, FavoursARegionOfInterest) {
    struct Case {
        uint32_t alphaMode, rateMode, isIrreversible, depth, maskDepth;
    };
    constexpr Case cases[] = {{1, 0, 1, 8, 8}, {1, 0, 0, 8, 1}, {2, 0, 1, 8, 16},
                              {2, 0, 0, 8, 3}, {1, 5, 1, 8, 8}, {1, 0, 1, 16, 8}};
    for (const Case& c : cases) {
        RegionEncoder encoder(c.depth, c.maskDepth);
        VexaEncOpt& o = *encoder.options;
        std::tie(o.alphaMode, o.rateMode, o.isIrreversible) = std::tie(c.alphaMode, c.rateMode, c.isIrreversible);
        o.quality = 25;
        o.xcb = o.ycb = 3;
        ASSERT_EQ(encoder.Encode(), kVexaOk);
        // A shift is used only if it was asked for, the rate mode allocates and the samples have
        // fewer than 13 bits. The 16-bit row therefore falls back to weighting.
        const bool isShifted = c.alphaMode == kVexaAlphaShift && c.rateMode != kVexaRateNoAllocation && c.depth < 13;
        EXPECT_EQ(Contains(encoder.out.bytes, {0xFF, 0x5E, 0, 5, 2, 0}), isShifted);
        // Encode writes the mode it really used back into the options, so a caller who asked for a
        // shift can find a weight there afterwards.
        EXPECT_EQ(o.alphaMode, isShifted ? kVexaAlphaShift : kVexaAlphaWeight);
        const Samples decoded = DecodeAll(encoder.out.bytes);
        const auto psnr = [&](const VexaRect& part) {
            return Psnr(decoded.Crop(part), encoder.samples.Select({0, 1, 2}).Crop(part), 1 << c.depth);
        };
        // The region has to come out more than 6 dB better than the background, while the next
        // check keeps the background from being sacrificed for it. The pointer difference prints
        // the index of the failing row.
        EXPECT_GT(psnr(encoder.kRegion), psnr(encoder.kBackground) + 6) << &c - cases;
        EXPECT_GT(psnr(encoder.kBackground), 18) << &c - cases;
    }

    // Without loss there is nothing to trade between region and background, so the mask must leave
    // the colours untouched.
    RegionEncoder lossless;
    lossless.MakeLossless();
    ASSERT_EQ(lossless.Encode(), kVexaOk);
    EXPECT_EQ(DecodeAll(lossless.out.bytes), lossless.samples.Select({0, 1, 2}));
}

TEST(Encode, RefusesBeforeItWrites) {
    // A comment segment's 16-bit length also counts its own two bytes and two more for the kind of
    // text: 65532 + 4 = 65536, one more than fits. Being static, both variables can be used by the
    // lambdas below without a capture.
    static char text[65532];
    static VexaClientData comment{text, sizeof(text)};
    // Turns an edit of the geometry's parameters into an edit of the options. The inner lambda
    // captures by value because it runs long after this call has returned.
    const auto resize = [](auto change) {
        return [=](VexaEncOpt& o) {
            VexaImageGeometryParams params = VexaImageGeometryGetParams(o.geometry);
            change(params);
            VexaImageGeometryInit(o.geometry, &params);
        };
    };
    const std::function<void(VexaEncOpt&)> faults[] = {
        [](VexaEncOpt& o) { o.xcb = 1; },
        [](VexaEncOpt& o) { o.xcb = 8; },
        [](VexaEncOpt& o) { o.xcb = o.ycb = 6; },
        [](VexaEncOpt& o) { o.numLevels = 33; },
        [](VexaEncOpt& o) { o.progressionOrder = kVexaPCRL; },
        [](VexaEncOpt& o) { std::tie(o.rateMode, o.progressionOrder, o.numLayers) = std::tuple(5, 0, 256); },
        [](VexaEncOpt& o) { std::tie(o.rateMode, o.numLayers) = std::tuple(5, 0); },
        [](VexaEncOpt& o) { o.comment = &comment; },
        [](VexaEncOpt& o) { o.numColorChannels = 4; },
        [](VexaEncOpt& o) { o.hasAlpha = 1; },
        [](VexaEncOpt& o) { o.hasTransparency = 1; },
        [](VexaEncOpt& o) { o.hasPalette = 1; },
        [](VexaEncOpt& o) { o.hasXML = o.numXML = 1; },
        resize([](VexaImageGeometryParams& p) { p.XRsiz[1] = 2; }),
        resize([](VexaImageGeometryParams& p) { p.depths[1] = 9; }),
        resize([](VexaImageGeometryParams& p) { std::fill_n(p.depths, 3, 27); }),
        resize([](VexaImageGeometryParams& p) { p.XTsiz = 0; }),
        resize([](VexaImageGeometryParams& p) { p.Xsiz = p.Ysiz = 256 * 8; }),
        resize(
            [](VexaImageGeometryParams& p) { std::tie(p.XOsiz, p.Xsiz, p.XTsiz) = std::tuple(32764, 32772, 40000); }),
    };
    for (const auto& spoil : faults) {
        for (const bool isStreamed : {false, true}) {
            SyntheticEncoder encoder(8, 8);
            spoil(*encoder.options);
            EXPECT_EQ(encoder.Encode(isStreamed), kVexaBadArgument) << &spoil - faults;
            // A refusal has to come before the first byte in both modes, so that a caller is never
            // left with the start of a file.
            EXPECT_TRUE(encoder.out.bytes.empty());
        }
    }
}

TEST(Encode, RefusesATileSizeOf0OnlyWhenItStarts) {
    for (const auto& [tileWidth, tileHeight] : {std::pair(0u, 8u), std::pair(8u, 0u), std::pair(0u, 0u)}) {
        SyntheticEncoder encoder(8, 8);
        // The call below puts a new geometry into the options, so the old one needs an owner here
        // or it would leak.
        const Owner<IVexaImageGeometry> replaced(encoder.options->geometry, VexaImageGeometryDestroy);
        // The defaults accept a tile size of 0; it is Init that turns it down, leaving the same
        // code in the image's error details.
        ASSERT_EQ(VexaEncOptInitToDefaults(encoder.options.get(), 8, 8, tileWidth, tileHeight, 3, 8), kVexaOk);
        EXPECT_EQ(encoder.Init(), kVexaBadArgument);
        EXPECT_EQ(VexaImageGetErrorDetails(encoder).code, kVexaBadArgument);
        EXPECT_TRUE(encoder.out.bytes.empty());
    }
}

TEST(Encode, KeepsItsCallsInOrder) {
    const Tiling twoTiles{{0, 0}, {8, 8}};
    SyntheticEncoder whole(16, 8, kRgb, twoTiles), plain(16, 8, kRgb, twoTiles);
    ASSERT_EQ(whole.Init(), kVexaOk);
    // Two tiles of 8 by 8 cover the image, so 1 is the last valid index.
    EXPECT_EQ(VexaImageCompressTile(whole, 2), kVexaBadArgument);
    // Tiles may be compressed in any order and more than once. The comparison with plain at the
    // end shows that neither the repeat nor the refused calls leave a trace in the file.
    EXPECT_EQ(VexaImageCompressTile(whole, 1), kVexaOk);
    EXPECT_EQ(VexaImageCompressTile(whole, 1), kVexaOk);
    // Tile 0 is not compressed yet, so the image cannot be written.
    EXPECT_EQ(VexaImageEncodeImage(whole, 100, nullptr, nullptr), kVexaBadArgument);
    EXPECT_EQ(VexaImageCompressAndWriteTile(whole, 0, nullptr), kVexaBadArgument);
    // A change of options after Init is noticed by the next call. It does no lasting harm: once
    // the old value is back, the same call succeeds.
    whole.options->isIrreversible = 0;
    EXPECT_EQ(VexaImageCompressTile(whole, 0), kVexaBadArgument);
    whole.options->isIrreversible = 1;
    EXPECT_EQ(VexaImageCompressTile(whole, 0), kVexaOk);
    EXPECT_EQ(VexaImageEncodeImage(whole, 100, nullptr, nullptr), kVexaOk);
    EXPECT_EQ(VexaImageCompressImage(whole), kVexaBadArgument);
    ASSERT_EQ(plain.Encode(), kVexaOk);
    EXPECT_EQ(whole.out.bytes, plain.out.bytes);

    SyntheticEncoder streamed(16, 8, kRgb, twoTiles);
    ASSERT_EQ(streamed.Init(), kVexaOk);
    ASSERT_EQ(VexaImageWriteJPXHeaders(streamed, nullptr), kVexaOk);
    // A streamed image takes its tiles in ascending order and each just once, unlike the whole
    // image above, since what is written is not taken back.
    EXPECT_EQ(VexaImageCompressAndWriteTile(streamed, 1, nullptr), kVexaBadArgument);
    EXPECT_EQ(VexaImageCompressAndWriteTile(streamed, 0, nullptr), kVexaOk);
    EXPECT_EQ(VexaImageCompressAndWriteTile(streamed, 0, nullptr), kVexaBadArgument);
    EXPECT_EQ(VexaImageGetPreviewData(streamed, 0), kVexaBadArgument);
}

TEST(Encode, PassesOnWhatTheSourceSays) {
    using Callback = decltype(VexaImageDataProcs::getComponent);
    // A missing callback and one that returns no handle both count as bad arguments. The last
    // returns a real handle with a code of its own, and 77 must reach the caller unchanged.
    const std::pair<Callback, int32_t> cases[] = {
        {nullptr, kVexaBadArgument},
        {[](void*, int32_t, int32_t, int32_t*) -> VexaHandle { return nullptr; }, kVexaBadArgument},
        {[](void*, int32_t, int32_t, int32_t* error) { return *error = 77, MemoryTable()->allocHandle(1); }, 77},
    };
    for (const auto& [callback, status] : cases) {
        RegionEncoder encoder;
        encoder.UseInterleavedTiles();
        encoder.procs.getComponent = callback;
        EXPECT_EQ(encoder.Encode(), status);
    }
}

TEST(Encode, GivesTheSameBytesWhenThePageCacheSpills) {
    const Samples samples = Samples::Synthetic(1280, 768, kRgb);
    const auto encode = [&](bool hasTemp, Callback failing, int32_t status) {
        Encoder encoder(samples, kRgb, {{0, 0}, {512, 512}});
        encoder.options->xcb = encoder.options->ycb = 2;
        encoder.options->quality = 1;
        encoder.hasTemp = hasTemp;
        Host().failing = failing;
        // -1 lets every call succeed, and 0 fails the first call of the chosen kind.
        Host().callsBeforeFailure = status == kVexaOk ? -1 : 0;
        EXPECT_EQ(encoder.Encode(), status);
        // Bytes read back from the temporary stream prove that the cache really spilled; without
        // this check the comparison below could pass with nothing tested.
        EXPECT_EQ(encoder.temp.bytesRead > 0, hasTemp && status == kVexaOk);
        return encoder.out.bytes;
    };
    // EXPECT_TRUE keeps a mismatch from printing two whole files, as EXPECT_EQ would.
    EXPECT_TRUE(encode(true, Callback::kOther, kVexaOk) == encode(false, Callback::kOther, kVexaOk));
    for (const Callback failing : {Callback::kSeek, Callback::kWrite, Callback::kRead})
        EXPECT_TRUE(encode(true, failing, kVexaUnexpected).empty());
}

TEST(Encode, NeedsNoTemporaryStreamForASmallImage) {
    SyntheticEncoder encoder(8, 8, {16});
    encoder.hasTemp = false;
    EXPECT_EQ(encoder.Encode(), kVexaOk);
}

// Nothing is cut from a streamed tile, so no mode keeps anything of it for later: not the page of hulls, which is
// 10 MiB without a temporary stream and 5 MiB with one.
TEST(Encode, HoldsOneTileWhenStreamed) {
    for (const uint32_t rateMode : {kVexaRateQuality, kVexaRateFileSize, kVexaRateNoAllocation}) {
        for (const bool hasTemp : {false, true}) {
            SyntheticEncoder encoder(64, 64, kRgb, {{0, 0}, {32, 32}});
            encoder.options->rateMode = rateMode;
            encoder.hasTemp = hasTemp;
            // 4 MiB is less than either size of that page, so allocating it would make Encode
            // fail.
            Host().cap = 4 << 20;
            EXPECT_EQ(encoder.Encode(true), kVexaOk) << rateMode << hasTemp;
            EXPECT_TRUE(encoder.temp.bytes.empty());
        }
    }
}

namespace {

std::string progressLog;
// Counts down at each poll and cancels on reaching 0 before the decrement: 2 lets two polls pass
// and cancels at the third. A start of -1 only moves further from 0, so it never cancels.
int pollsBeforeCancel;

// Two of these callbacks get no user pointer, so the log has to live outside the encoder. A report
// reads as "<total:values>".
VexaUserActions loggingActions{
    [](void*) { return pollsBeforeCancel-- == 0; },
    [](void*, int32_t total) { progressLog.append("<").append(std::to_string(total)).append(":"); },
    [] { progressLog += ">"; },
    [](int32_t current, int32_t) { progressLog += std::to_string(current); },
};

int32_t EncodeWithLog(uint32_t rateMode, uint32_t perStage, bool isStreamed, int polls) {
    progressLog.clear();
    pollsBeforeCancel = polls;
    SyntheticEncoder encoder(24, 24);
    encoder.actions = &loggingActions;
    encoder.options->numLevels = 1;
    encoder.options->targetFileSize = 900;
    encoder.options->rateMode = rateMode;
    encoder.options->progressPerStage = perStage;
    return encoder.Encode(isStreamed);
}

}  // namespace

TEST(Progress, IsOneReportOrOneForEachStage) {
    ASSERT_EQ(EncodeWithLog(kVexaRateNoAllocation, 0, false, -1), kVexaOk);
    // The closing value may be repeated. With a report for each stage, the totals 3 and 2 add up
    // to the 5 seen here.
    EXPECT_EQ(progressLog, "<5:0123455>");
    ASSERT_EQ(EncodeWithLog(kVexaRateNoAllocation, 1, false, -1), kVexaOk);
    EXPECT_EQ(progressLog, "<3:01233><2:0122>");
    ASSERT_EQ(EncodeWithLog(kVexaRatePsnr, 1, false, -1), kVexaOk);
    // The last stage jumps from 4 to its total of 20, so a stage that ends early still finishes
    // its report.
    EXPECT_EQ(progressLog, "<3:01233><20:0123420>");
}

TEST(Progress, CanBeCancelledAtEveryPoll) {
    for (const auto& [rateMode, isStreamed] : {std::pair{0, false}, {3, false}, {4, false}, {5, true}}) {
        int polls = 0;
        // Run n lets n polls pass and cancels at the next, so the loop ends with the first run
        // that has no poll left to cancel. Each cancelled run must also have freed all its blocks.
        for (int32_t status; (status = EncodeWithLog(rateMode, 0, isStreamed, polls)) != kVexaOk; ++polls) {
            ASSERT_EQ(status, kVexaCancelled);
            ASSERT_EQ(Host().liveBlocks, 0);
        }
        EXPECT_GE(polls, isStreamed ? 2 : 10);
        // If the last run had polled once more and ignored the answer, the counter would have
        // dropped below 0.
        EXPECT_GE(pollsBeforeCancel, 0) << "a request to cancel was ignored";
    }
}
