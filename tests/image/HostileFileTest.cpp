#include <filesystem>

#include "Targets.h"
#include "support/Testing.h"

TEST(HostileFile, CutAnywhereStillImprovesWithEachLayer) {
    SyntheticEncoder encoder(40, 36, kRgb, {{0, 0}, {24, 40}});
    encoder.options->progressionOrder = kVexaLRCP;
    encoder.options->useSOP = encoder.options->useEPH = 1;
    ASSERT_EQ(encoder.Encode(), kVexaOk);
    const Bytes& file = encoder.out.bytes;
    const size_t firstPart = Find(file, kSOTBytes);

    double best = 0;
    int wholeParts = 0;
    for (size_t length = 0; length <= file.size(); ++length) {
        const Decoded result = Decoder(Slice(file, 0, length)).Decode();
        ASSERT_EQ(result.status == kVexaOk, length >= firstPart) << length;
        if (result.status != kVexaOk) continue;
        ASSERT_EQ(Decoder(Slice(file, 0, length), false).Decode({Route::kSequential}).samples, result.samples)
            << length;
        if (length != Find(file, kSOTBytes, length) && length != file.size() - 2) continue;
        EXPECT_GE(Psnr(result.samples, encoder.samples), best) << length;
        best = Psnr(result.samples, encoder.samples);
        ++wholeParts;
    }
    EXPECT_GE(wholeParts, 10);
    EXPECT_GT(best, 45);
}

// Visiting every code-block for each packet, every pass, or every position of the grid would take these many minutes.
TEST(HostileFile, CostsNoMoreThanItsLength) {
    Host().cap = 256 << 20;
    const auto lowestResolution = [](const Bytes& file) {
        return VexaImageDecodeTilePlanar(Decoder(file), 0, 0, 8, 255, 0);
    };

    // Four million code-blocks, of which each of 60,000 packets says that none is included yet.
    HandMadeStream layers{.width = 8192, .height = 8192, .tileWidth = 8192, .tileHeight = 8192};
    layers.cod = Segment(0x52, Bytes{0, 0} + U16({10000}) + Bytes{0, 5, 0, 0, 0, 1});
    layers.body = HandMadeStream::TilePart(0, 0, {}, Bytes(60000, 0x80));
    EXPECT_EQ(lowestResolution(layers), kVexaOk);

    // One code-block, to which each of 65,535 packets adds 164 passes.
    HandMadeStream passes{.width = 64, .height = 64, .tileWidth = 64, .tileHeight = 64};
    passes.cod = Segment(0x52, Bytes{0, 0} + U16({65535}) + Bytes{0, 0, 4, 4, 0, 1});
    Bytes packets{0xFF, 0x7F, 0xF0, 0};
    for (int layer = 1; layer < 65535; ++layer) packets.insert(packets.end(), {0xFF, 0x7F, 0xE0, 0});
    passes.body = HandMadeStream::TilePart(0, 0, {}, packets);
    EXPECT_EQ(lowestResolution(passes), kVexaOutOfRange);
    // The largest shift makes up to 790 passes of this block plausible without data, and no more.
    passes.afterQcd = Segment(0x5E, {0, 0, 255});
    EXPECT_EQ(lowestResolution(passes), kVexaOutOfRange);

    // A billion positions of the grid, at few of which a precinct begins.
    HandMadeStream positions{.width = 32766,
                             .height = 32766,
                             .tileWidth = 32766,
                             .tileHeight = 32766,
                             .components = {7, 255, 255, 7, 254, 253}};
    positions.cod = Segment(0x52, {1, 3, 0, 1, 0, 5, 2, 2, 0, 1, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11});
    positions.body = HandMadeStream::TilePart(0, 0, {}, Bytes(20000));
    EXPECT_EQ(lowestResolution(positions), kVexaOk);
}

TEST(HostileFile, KeptFuzzInputsGiveSamplesOrACode) {
    for (const auto& [kind, target] : {std::pair{"decode", &FuzzDecode}, {"encode", &FuzzEncode}}) {
        int count = 0;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(VEXA_SOURCE_DIR "/fuzz/inputs/") + kind)) {
            RunCapped(target, ReadFile(entry.path().string()));
            ++count;
        }
        EXPECT_GT(count, 0) << kind;
    }
}
