// What a decoder that reconstructs at the middle of the interval (T.800 E.1.1.2, r = 1/2) makes of a file, beside what
// this library makes of it. README.md and the headers give the figures for a photograph; these tests pin the same
// gaps on the pictures of the tests.
#include <functional>

#include "image/VexaImage.h"
#include "support/Testing.h"

namespace {

Samples DecodeBy(const Bytes& file, VexaReconstructionRule rule) {
    Decoder decoder(file);
    EXPECT_EQ(decoder.status, kVexaOk);
    if (decoder.status != kVexaOk) return {};
    static_cast<IVexaImage*>(decoder)->Decoder().reconstruction = rule;
    return decoder.Decode().samples;
}

struct Views {
    Samples ours, mid;
};

Views Encode(const Samples& picture, const std::vector<uint32_t>& depths, const Tiling& tiling,
             const std::function<void(VexaEncOpt&)>& adjust) {
    Encoder encoder(picture, depths, tiling);
    adjust(*encoder.options);
    EXPECT_EQ(encoder.Encode(), kVexaOk);
    return {DecodeBy(encoder.out.bytes, VexaReconstructionRule::kLibrary),
            DecodeBy(encoder.out.bytes, VexaReconstructionRule::kMidInterval)};
}

/// The largest difference between the means of a tile in two pictures.
double LargestTileShift(const Samples& a, const Samples& b, int32_t side) {
    double largest = 0;
    for (size_t c = 0; c < a.planes.size(); ++c) {
        for (int32_t y0 = 0; y0 < a.height; y0 += side) {
            for (int32_t x0 = 0; x0 < a.width; x0 += side) {
                double sum = 0;
                const int32_t x1 = std::min(x0 + side, a.width), y1 = std::min(y0 + side, a.height);
                for (int32_t y = y0; y < y1; ++y) {
                    for (int32_t x = x0; x < x1; ++x) sum += static_cast<double>(a.At(c, x, y)) - b.At(c, x, y);
                }
                largest = std::max(largest, std::abs(sum) / ((x1 - x0) * (y1 - y0)));
            }
        }
    }
    return largest;
}

}  // namespace

// Eight levels make the low bands of a 64 x 64 tile single coefficients. With each pass terminated, or with
// segmentation symbols, the refinements that only tell zeros cost bytes and gain this decoder nothing, so the encoder
// leaves a band's last ones out; a decoder at the middle adds half of what they would tell, and shifts the whole tile.
// Without either style they cost next to nothing and come along.
TEST(MidInterval, SeesWholeTilesShiftedByLossy53WithTerminations) {
    const Samples picture = Samples::Synthetic(256, 256, kRgb);
    struct Case {
        uint32_t VexaEncOpt::*style;
        double shift, ours, mid;  // the largest shift of a tile's mean, and the PSNR
    } const cases[] = {
        {&VexaEncOpt::termAll, 8.45, 36.01, 33.38},
        {&VexaEncOpt::segmentationSymbols, 3.58, 36.05, 35.37},
        {&VexaEncOpt::resetContexts, 0.27, 36.15, 36.25},
    };
    for (const Case& c : cases) {
        const Views views = Encode(picture, kRgb, {{0, 0}, {64, 64}}, [&](VexaEncOpt& o) {
            std::tie(o.isIrreversible, o.numLevels, o.quality) = std::tuple(0, 8, 50);
            o.*c.style = 1;
        });
        EXPECT_NEAR(LargestTileShift(views.mid, picture, 64), c.shift, 0.1);
        EXPECT_NEAR(Psnr(views.ours, picture), c.ours, 0.3);
        EXPECT_NEAR(Psnr(views.mid, picture), c.mid, 0.3);
    }
}

// The rest of what a decoder at the middle sees differently: it adds half a step to every 9/7 coefficient that this
// encoder rounded, and this decoder takes nothing for the planes that another encoder left out of a 5/3 file.
TEST(MidInterval, SeesWhatTheDocumentsSay) {
    const auto withRate = [](uint32_t rateMode, uint32_t quality) {
        return [=](VexaEncOpt& o) { std::tie(o.rateMode, o.quality) = std::tuple(rateMode, quality); };
    };
    const Samples rgb = Samples::Synthetic(256, 256, kRgb), rgb4 = Samples::Synthetic(256, 256, {4, 4, 4}),
                  grey3 = Samples::Synthetic(256, 256, {3});
    struct Case {
        const char* name;
        const Samples& picture;
        std::vector<uint32_t> depths;
        std::function<void(VexaEncOpt&)> adjust;
        double ours, mid;  // PSNR
    };
    const Case cases[] = {
        {"9/7 without rate allocation", rgb, kRgb, withRate(kVexaRateNoAllocation, 60), 35.72, 31.24},
        {"9/7 at 4 bits", rgb4, {4, 4, 4}, withRate(kVexaRateQuality, 60), 44.43, 41.25},
        {"9/7 at 3 bits without rate allocation", grey3, {3}, withRate(kVexaRateNoAllocation, 50), 53.93, 30.36},
    };
    for (const Case& c : cases) {
        const Views views = Encode(c.picture, c.depths, {}, c.adjust);
        const double peak = (1 << c.depths[0]) - 1;
        EXPECT_NEAR(Psnr(views.ours, c.picture, peak), c.ours, 0.3) << c.name;
        EXPECT_NEAR(Psnr(views.mid, c.picture, peak), c.mid, 0.3) << c.name;
    }

    const Bytes other = Data("lossy53.j2k");
    EXPECT_EQ(DecodeBy(other, VexaReconstructionRule::kLibrary), Picture("lossy53.pam"));
    EXPECT_NEAR(Psnr(DecodeBy(other, VexaReconstructionRule::kLibrary), Picture("rgb.pam")), 36.46, 0.05);
    EXPECT_NEAR(Psnr(DecodeBy(other, VexaReconstructionRule::kMidInterval), Picture("rgb.pam")), 37.16, 0.05);
}
