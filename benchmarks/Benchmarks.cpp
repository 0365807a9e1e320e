// The coding passes, the wavelets, the resampling, the output conversion, and whole images in memory. An item is a
// sample.

#include <benchmark/benchmark.h>

#include <random>

#include "VexaT1Dec.h"
#include "VexaT1Enc.h"
#include "core/VexaBlkAllocator.h"
#include "samples/VexaImageData.h"
#include "support/Codec.h"
#include "transform/VexaForwardWavelet.h"
#include "transform/VexaInverseWavelet.h"

namespace {

// A block has 64 * 64 = 4096 samples and a plane 1024 * 1024 = 1048576. Both start at 0, and the
// buffers below hold nothing else, so the width serves as the stride.
constexpr VexaRect kBlock{0, 0, 64, 64}, kPlane{0, 0, 1024, 1024};
constexpr VexaBandEncoding kBand{{}, kHL, 1, 1, kMaxCodedBitPlanes, 0};
constexpr int kLevels = 5;
/// Enough different blocks that the processor cannot learn their branches.
constexpr size_t kNumBlocks = 64;

/// Coefficients as a high band has them, Laplacian about 0.
template <class T>
std::vector<T> Coefficients(size_t count, int64_t meanMagnitude) {
    // The seed is fixed, so the same type, count and mean give the same values again and runs can
    // be compared.
    std::mt19937 random(1);
    // The distribution takes a rate, the inverse of the mean: a mean of 16 needs 1/16.
    std::exponential_distribution<double> magnitude(1.0 / static_cast<double>(meanMagnitude));
    std::vector<T> values(count);
    // For integers the cast drops the fraction. With a mean of 1, about 63 in 100 magnitudes lie
    // below 1 and become 0; for float they stay as they are.
    for (T& value : values) value = static_cast<T>(magnitude(random) * (random() % 2 ? 1 : -1));
    return values;
}

// Block `index` is a run of 4096 values with a stride of 64, so block 2 starts at value 8192. The
// result is a reference obtained from the encoder, and both callers are done with it before they
// encode the next block.
const VexaCodedBlock& EncodeBlock(VexaT1Enc& encoder, const std::vector<int32_t>& values, size_t index) {
    return encoder.EncodeCodeBlock<int32_t>({&values[index * Area(kBlock)], Width(kBlock)}, kBlock, kBand);
}

void EncodePasses(benchmark::State& state) {
    const std::vector<int32_t> values = Coefficients<int32_t>(kNumBlocks * Area(kBlock), state.range(0));
    VexaT1Enc encoder;
    for (auto _ : state) {
        // Nothing reads the coded bytes, so DoNotOptimize keeps the compiler from dropping the
        // work that makes them.
        for (size_t i = 0; i < kNumBlocks; ++i) benchmark::DoNotOptimize(EncodeBlock(encoder, values, i).bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * std::ssize(values));
}

// All blocks are coded before the timed loop, so only the decoding is measured. The bytes are
// copied out because the one encoder goes on to the next block.
void DecodePasses(benchmark::State& state) {
    std::vector<int32_t> values = Coefficients<int32_t>(kNumBlocks * Area(kBlock), state.range(0));
    VexaT1Enc encoder;
    VexaBlkAllocator arena;
    std::vector<VexaCodeBlock> blocks;
    for (size_t i = 0; i < kNumBlocks; ++i) {
        const VexaCodedBlock& coded = EncodeBlock(encoder, values, i);
        // One allocation has room for the layer's record and its coded bytes. The blocks keep
        // pointers into the arena, which therefore has to live until the last decode.
        auto* layer = static_cast<VexaCodeBlockLayer*>(arena.Alloc(sizeof(VexaCodeBlockLayer) + coded.bytes.size()));
        *layer = {nullptr, static_cast<uint32_t>(coded.bytes.size()), coded.NumPasses()};
        std::ranges::copy(coded.bytes, layer->Bytes());
        // There is a single layer, so the same pointer fills both of the first two members.
        blocks.push_back({layer, layer, coded.NumPasses(), static_cast<int16_t>(coded.numBitPlanes), 0, true});
    }
    VexaT1Dec decoder;
    for (auto _ : state) {
        for (const VexaCodeBlock& block : blocks) {
            // Each block is decoded into the same first 64 x 64 values. That is allowed because
            // the input is not needed any more once the blocks are coded.
            decoder.DecodeCodeBlock(block, {kBand.style, kBand.orientation, std::nullopt}, kBlock,
                                    Plane<int32_t>{values.data(), Width(kBlock)});
        }
    }
    state.SetItemsProcessed(state.iterations() * std::ssize(values));
}

template <class T>
void ForwardWavelet(benchmark::State& state) {
    const std::vector<T> samples = Coefficients<T>(Area(kPlane), 20);
    std::vector<T> plane;
    for (auto _ : state) {
        // The transform is given one plane to read and to write, so without a fresh copy the
        // second run would transform the output of the first. The timer stands still meanwhile.
        state.PauseTiming();
        plane = samples;
        state.ResumeTiming();
        FwdDWT(Plane<T>{plane.data(), Width(kPlane)}, kPlane, kLevels, UnitSteps());
    }
    state.SetItemsProcessed(state.iterations() * std::ssize(samples));
}

template <class T>
void InverseWavelet(benchmark::State& state) {
    const std::vector<T> coefficients = Coefficients<T>(Area(kPlane), 20);
    std::vector<T> samples(coefficients.size());
    for (auto _ : state) {
        // Input and output are separate buffers here and the input is const, so no copy is needed
        // between runs.
        InvDWT<T>({coefficients.data(), Width(kPlane)}, kPlane, kLevels, UnitSteps(), kFromCoefficients,
                  {samples.data(), Width(kPlane)});
    }
    state.SetItemsProcessed(state.iterations() * std::ssize(samples));
}

const std::vector<uint32_t> kRgb{8, 8, 8};

/// Lossless if `bitsPerPixel` is 0.
Bytes Encode(benchmark::State& state, const Samples& picture, int64_t bitsPerPixel) {
    Encoder encoder(picture, kRgb);
    encoder.options->rateMode = kVexaRateBitsPerPixel;
    encoder.options->bitsPerPixel = static_cast<uint32_t>(bitsPerPixel);
    // This comes after the rate fields, so they cannot overwrite what it sets.
    if (bitsPerPixel == 0) encoder.MakeLossless();
    // SkipWithError marks the run as failed but does not leave the function, so the caller still
    // gets whatever bytes there are.
    if (encoder.Encode() != kVexaOk) state.SkipWithError("encoding failed");
    // A member of a local object is not moved by a plain return, so std::move saves a copy of the
    // whole file.
    return std::move(encoder.out.bytes);
}

/// A plane of a component subsampled 2 x 2 as the wavelets leave it, and a copy of it for each run.
template <class T>
class HalfPlane {
public:
    HalfPlane() {
        const std::vector<T> values = Coefficients<T>(Area(kHalf), 40);
        // The Locked temporary lives until the end of the statement, and so for the whole copy.
        std::copy(values.begin(), values.end(), Locked<T>(plane.GetImageBuffer()).get());
    }

    // Each run changes a copy and leaves the source alone. The timer is not stopped, so the time
    // includes the copying.
    IVexaImageData Copy() const { return plane.CopyCorner(kHalf); }

private:
    static constexpr VexaRect kHalf{0, 0, Width(kPlane) / 2, Height(kPlane) / 2};
    IVexaImageData plane =
        IVexaImageData::MakePlane(kHalf, std::is_same_v<T, float> ? kVexaFloatSamples : kVexaIntegerSamples);
};

template <class T>
void Resample(benchmark::State& state) {
    const HalfPlane<T> source;
    // The target has 1024 x 1024 samples, four for each one of the source, and starts at the odd
    // position 1.
    for (auto _ : state) source.Copy().Resample({1, 1, Width(kPlane) + 1, Height(kPlane) + 1}, 2, 2);
    state.SetItemsProcessed(state.iterations() * Area(kPlane));
}

template <class T>
void ConvertToOutput(benchmark::State& state) {
    const HalfPlane<T> source;
    for (auto _ : state) source.Copy().ConvertToOutput(8, {8, 255, 0, static_cast<int32_t>(state.range(0))});
    // Here the samples of the 512 x 512 source are counted, a quarter of kPlane.
    state.SetItemsProcessed(state.iterations() * Area(kPlane) / 4);
}

void EncodeImage(benchmark::State& state) {
    const Samples picture = Samples::Synthetic(Width(kPlane), Height(kPlane), kRgb);
    for (auto _ : state) Encode(state, picture, state.range(0));
    state.SetItemsProcessed(state.iterations() * Area(kPlane) * kRgb.size());
}

void DecodeImage(benchmark::State& state) {
    // The file is made once, outside the measured time. If that fails, the error is already set
    // and the loop below does not run.
    const Bytes file = Encode(state, Samples::Synthetic(Width(kPlane), Height(kPlane), kRgb), state.range(0));
    for (auto _ : state) {
        // A decoder of its own for each run keeps a run from gaining by what an earlier one has
        // decoded.
        const Decoder decoder(file);
        if (VexaImageDecodeTilePlanar(decoder, 0, kLevels, 8, 255, 0) != kVexaOk)
            state.SkipWithError("decoding failed");
    }
    state.SetItemsProcessed(state.iterations() * Area(kPlane) * kRgb.size());
}

// The argument is the mean magnitude given to Coefficients.
BENCHMARK(EncodePasses)->ArgName("magnitude")->Arg(1)->Arg(16);
BENCHMARK(DecodePasses)->ArgName("magnitude")->Arg(1)->Arg(16);
BENCHMARK(ForwardWavelet<int32_t>);
BENCHMARK(ForwardWavelet<float>);
BENCHMARK(InverseWavelet<int32_t>);
BENCHMARK(InverseWavelet<float>);
BENCHMARK(Resample<int32_t>);
BENCHMARK(Resample<float>);
BENCHMARK(ConvertToOutput<int32_t>)->ArgName("rotation")->Arg(0)->Arg(90);
BENCHMARK(ConvertToOutput<float>)->ArgName("rotation")->Arg(0)->Arg(90);
BENCHMARK(EncodeImage)->ArgName("bpp")->Arg(0)->Arg(1);
BENCHMARK(DecodeImage)->ArgName("bpp")->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    // Initialize takes the benchmark flags out of argv, and the host is set up before the first
    // benchmark runs.
    benchmark::Initialize(&argc, argv);
    ResetHost();
    Host().longestFill = 0;
    benchmark::RunSpecifiedBenchmarks();
}
