/*
 * Makes the host's callbacks fail one call at a time and checks that the library reports it and
 * gives back all it took. Decoding and Encoding build closures that run a whole job from new
 * objects, AllScenarios collects them, and FailEachCall reruns each with the failure moved one
 * call further on. Settings and counts live in Host(), which has to be set before a scenario runs.
 * The last tests check that a decoder survives a failure and that two threads can work at once.
 */
#include <functional>
#include <thread>

#include "support/Testing.h"

namespace {

/// A whole use of the library: its status, and what it made.
using Scenario = std::function<std::pair<int32_t, Bytes>()>;

Bytes Flatten(const Samples& samples) {
    Bytes bytes;
    for (const auto& plane : samples.planes) bytes.insert(bytes.end(), plane.begin(), plane.end());
    return bytes;
}

Scenario Decoding(const Bytes& file, Route route) {
    // Captures by value, since the file passed in is often a temporary that is gone when the
    // scenario runs.
    return [=] {
        Decoder decoder(file, route != Route::kSequential, route == Route::kInterleaved);
        // Short reads split the work into more calls, and so into more places to fail.
        decoder.stream.longestRead = 900;
        const Decoded result = decoder.Decode({.route = route, .region = VexaRect{3, 3, 30, 20}, .budget = 1 << 24});
        return std::pair(result.status, Flatten(result.samples));
    };
}

Scenario Encoding(uint32_t rateMode, bool isStreamed, bool looksFirst) {
    return [=] {
        SyntheticEncoder encoder(20, 12, {8, 8, 8, 1, 8}, {{0, 0}, {16, 16}});
        // The injected failure can strike while the encoder is being built and leave it without
        // options. The scenario then goes on, so that a later call reports the status.
        if (encoder.options) {
            VexaEncOpt& o = *encoder.options;
            std::tie(o.rateMode, o.numLevels, o.numColorChannels, o.hasAlpha, o.alphaComponent, o.targetFileSize) =
                std::tuple(rateMode, 2, 3, 1, 3, 900);
        }
        encoder.UseInterleavedTiles();
        encoder.usesOldTable = isStreamed;
        int32_t status = looksFirst ? encoder.Compress() : kVexaOk;
        if (looksFirst && status == kVexaOk) {
            VexaImageSetAlphaChannelsForPreview(encoder, 1, 1);
            // The results of these calls only decide whether to go on. The status of the whole
            // preview is taken from the image's error details below, and Encode is skipped unless
            // it is good.
            if (VexaImageOptimizeImage(encoder, 50, nullptr, nullptr) == kVexaOk &&
                VexaImageGetPreviewDataOfRegion(encoder, 0, 1, 9, 1, 9, 1, 0) == kVexaOk) {
                for (const float scale : {0.5f, 2.0f})
                    VexaImageDataDestroy(VexaImageZoom(encoder, 0, 0, 0, 8, 0, 8, nullptr, nullptr, scale));
            }
            status = VexaImageGetErrorDetails(encoder).code;
        }
        if (status == kVexaOk) status = encoder.Encode(isStreamed);
        return std::pair(status, encoder.out.bytes);
    };
}

std::vector<Scenario> AllScenarios() {
    // Its first tile-part lies beyond the first read, and the second beyond the buffer.
    const Bytes padding = Segment(0x64, Bytes(60000));
    // The part for tile 1 comes first and carries over 120,000 bytes of padding, which a reader
    // has to get past to find tile 0.
    const Bytes distant = HandMadeStream{.width = 32,
                                         .height = 32,
                                         .tileHeight = 32,
                                         .body = HandMadeStream::TilePart(1, 0, padding + padding, {0}) +
                                                 HandMadeStream::TilePart(0, 0, {}, {0xC0, 0x82, 0x08, 0})};
    std::vector<Scenario> scenarios{Decoding(distant, Route::kTiles), Encoding(3, false, false),
                                    Encoding(5, true, false), Encoding(0, false, true), Encoding(5, false, true)};
    for (const Route route : kAllRoutes) {
        for (const char* name : {"every-box.jpx", "tile-overrides-97.j2k"})
            scenarios.push_back(Decoding(Data(name), route));
    }
    return scenarios;
}

/// Fails the first call of a kind, then the second, and so on to the last, in every scenario.
void FailEachCall(Callback kind, bool throws, int32_t expectedStatus) {
    int injected = 0;
    for (int index = 0; const Scenario& scenario : AllScenarios()) {
        // Clears the previous scenario's failure, so that this run gives the reference result.
        Host() = {};
        const auto good = scenario();
        ASSERT_EQ(good.first, kVexaOk) << "scenario " << index;
        // There is no bound on n: the loop ends when a run finishes without reaching its failing
        // call. A scenario with 7 calls of this kind fails for n = 0 to 6, breaks at n = 7 and
        // adds 7 to injected.
        for (int64_t n = 0;; ++n, ++injected) {
            Host() = {.longestFill = 1024, .failing = kind, .callsBeforeFailure = n, .throws = throws};
            const auto result = scenario();
            // Checked before the break, so the run that succeeds must not leak either.
            ASSERT_EQ(Host().liveBlocks + Host().openStreams, 0) << "scenario " << index << ", call " << n;
            if (!Host().hasFailed) break;
            // A seek to the very end of a stream may fail unnoticed.
            if (kind == Callback::kSeek && result == good) continue;
            ASSERT_EQ(result.first, expectedStatus) << "scenario " << index << ", call " << n;
        }
        ++index;
    }
    // Guards against a kind of callback that is hardly called, for which the loops above would
    // pass without testing anything.
    EXPECT_GT(injected, 10);
    testing::Test::RecordProperty(throws ? "thrown" : "failed", injected);
}

}  // namespace

TEST(FailingHost, Allocations) {
    FailEachCall(Callback::kAllocate, false, kVexaOutOfMemory);
}

TEST(FailingHost, Reads) {
    FailEachCall(Callback::kRead, false, kVexaUnexpected);
    FailEachCall(Callback::kRead, true, kVexaUnexpected);
}

TEST(FailingHost, Writes) {
    FailEachCall(Callback::kWrite, false, kVexaUnexpected);
    FailEachCall(Callback::kWrite, true, kVexaUnexpected);
}

TEST(FailingHost, Seeks) {
    FailEachCall(Callback::kSeek, false, kVexaUnexpected);
    FailEachCall(Callback::kSeek, true, kVexaUnexpected);
}

TEST(FailingHost, OtherCallbacks) {
    FailEachCall(Callback::kOther, true, kVexaUnexpected);
}

TEST(FailingHost, LeavesADecoderUsable) {
    for (const Callback kind : {Callback::kAllocate, Callback::kRead}) {
        SyntheticEncoder encoder(400, 300, kRgb, {{0, 0}, {200, 300}});
        ASSERT_EQ(encoder.Encode(), kVexaOk);
        const Samples expected = DecodeAll(encoder.out.bytes, {.reduce = 1});
        for (int64_t n = 0; n < 12; ++n) {
            Decoder decoder(encoder.out.bytes);
            decoder.stream.longestRead = 3000;
            // Set only after the decoder is built, so that the failure strikes during decoding. It
            // moves on by three calls each time, from the first call to the 34th.
            Host().failing = kind;
            Host().callsBeforeFailure = 3 * n;
            // The status is ignored, as this run may fail or get through. What counts is that the
            // same decoder, with failures turned off, then gives exactly the samples of an
            // undisturbed one.
            decoder.Decode({Route::kIncremental});
            Host().callsBeforeFailure = -1;
            EXPECT_EQ(decoder.Decode({.reduce = 1}).samples, expected);
        }
    }
}

TEST(Threads, ShareNothing) {
    const auto work = [](Bytes& out) {
        // Each thread builds its own scenarios and joins their output in order, so both must end
        // up with identical bytes.
        for (const Scenario& scenario : AllScenarios()) out = out + scenario().second;
    };
    Bytes first, second;
    std::thread other(work, std::ref(first));
    work(second);
    other.join();
    EXPECT_TRUE(first == second && !first.empty());
}
