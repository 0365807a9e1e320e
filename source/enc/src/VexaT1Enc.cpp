/*
 * Codes the coefficients of one code-block, bit-plane by bit-plane, and records after each pass
 * where the bytes may be cut and what squared error is left. `EncodeCodeBlock` resets the state,
 * splits the coefficients into magnitudes and signs, and lets `RunPass` drive a `PassEncoder` over
 * the planes from the highest down. While the arithmetic coder writes, that encoder sums the
 * residuals from which `DistortionChange` gets the gain of a pass. The result lives in `block` and
 * its bytes in `room`, so the next call overwrites both.
 */
#include "VexaT1Enc.h"

#include <numeric>

#include "VexaArithEncoder.h"
#include "coding/VexaCodingPasses.h"

namespace {

constexpr int kSignBit = 31;

/// The longest code-block that the result records hold. The largest blocks of the deepest noise stay well below it.
constexpr size_t kMaxBlockBytes = 32767;
/// A pass codes fewer than three decisions for each of at most 4096 coefficients.
constexpr size_t kMaxPassBytes = 3 * 4096 * VexaArithEncoder::kMostBytesPerDecision;

/// Over the coefficients whose value a pass tells more of: how many, and the sum of their residuals before it.
struct PassSums {
    // The sums of ones are kept by refinement only, where a bit may be 0 or 1. A coefficient that
    // becomes significant always has a 1.
    int32_t count = 0, countOfOnes = 0;
    double residuals = 0, residualsOfOnes = 0;
};

/// Makes the coding passes encode one bit-plane.
struct PassEncoder {
    using Group = VexaSourceGroup;

    VEXA_ALWAYS_INLINE uint32_t BitOf(const Group& group, int position) const {
        return group.values[kIndexAt[position]] >> plane & 1;
    }

    VEXA_ALWAYS_INLINE bool Significance(Group& group, int position, size_t context) {
        const uint32_t bit = BitOf(group, position);
        mq.Encode(context, bit);
        return bit;
    }

    VEXA_ALWAYS_INLINE uint64_t Sign(Group& group, int position, VexaSignContext sign) {
        const size_t index = kIndexAt[position];
        const uint32_t negative = group.values[index] >> kSignBit;
        mq.Encode(sign.context, negative ^ sign.flip);
        ++sums.count;
        sums.residuals += group.residuals[index];
        // The residual is what the planes coded so far leave of the magnitude: 13.4 becomes 5.4
        // after plane 3.
        group.residuals[index] -= weight;
        return negative;
    }

    VEXA_ALWAYS_INLINE void Refine(Group& group, int position, size_t context) {
        const uint32_t bit = BitOf(group, position);
        mq.Encode(context, bit);
        float& residual = group.residuals[kIndexAt[position]];
        const auto isOne = static_cast<float>(static_cast<int32_t>(bit));
        ++sums.count;
        sums.countOfOnes += static_cast<int32_t>(bit);
        sums.residuals += residual;
        sums.residualsOfOnes += residual * isOne;
        // Multiplying by the bit leaves the residual alone where the bit is 0, without a branch.
        residual -= weight * isOne;
    }

    // Returns the row of the column's first 1 in this plane, or `kStripeHeight` if there is none.
    // Bits 0, 0, 1, 0 from the top give row 2, which is coded as 1 and then 0. `position` must be
    // the top of the column.
    VEXA_ALWAYS_INLINE int RunLength(Group& group, int position) {
        const uint32_t* column = &group.values[kIndexAt[position]];
        const uint32_t any = column[0] | column[kGroupWidth] | column[2 * kGroupWidth] | column[3 * kGroupWidth];
        mq.Encode(kRunLengthContext, any >> plane & 1);
        if (!(any >> plane & 1)) return kStripeHeight;
        uint32_t rows = 0;
        for (int row = 0; row < kStripeHeight; ++row) rows |= (column[row * kGroupWidth] >> plane & 1) << row;
        const int first = std::countr_zero(rows);
        mq.Encode(kUniformContext, first >> 1);
        mq.Encode(kUniformContext, first & 1);
        return first;
    }

    VexaArithEncoder mq;
    int plane = 0;
    float weight = 0;  // 2^plane
    PassSums sums{};
};

/// The change of a block's squared error, for a decoder that adds the share `delta` of what the unknown bits may be.
/// `slope` is twice that, or 0 in a shifted region.
double DistortionChange(VexaPassType type, const PassSums& sums, double a, double delta, double slope) {
    // The most that the planes below can still add to a coefficient.
    const double b = a - 1, count = sums.count;
    const double offsetSquared = delta * delta * b * b;
    if (type != kRefinePass) {
        // Expands (r - a - delta * b)^2 - r^2 over all residuals r, as the decoder had 0 before
        // this pass. For r = 13, a = 8 and delta = 0.5 it rebuilds 11.5, and the error changes by
        // 2.25 - 169 = -166.75.
        const double cross = -((sums.residuals - count * a) * b * slope + 2 * a * sums.residuals);
        return cross + count * (offsetSquared + a * a);
    }
    // Before a refinement, the decoder already added `delta * above` for the bits from this plane
    // down. The change is thus measured from that guess, not from 0.
    const double ones = sums.countOfOnes, above = 2 * a - 1;
    const double cross =
        -((sums.residuals - ones * a) * b * slope + 2 * a * sums.residualsOfOnes - above * sums.residuals * slope);
    return cross + count * offsetSquared - count * (delta * delta * above * above) + ones * (a * a);
}

VEXA_ALWAYS_INLINE uint32_t Quantise(int32_t coefficient) {
    return static_cast<uint32_t>(std::abs(coefficient));
}

VEXA_ALWAYS_INLINE uint32_t Quantise(float coefficient) {
    // Adding before the cast drops the fraction rounds to the nearest integer. The minimum keeps
    // the cast within the range of int32_t.
    return static_cast<uint32_t>(static_cast<int32_t>(std::min(std::abs(coefficient) + kAlmostHalf, kLargestIntFloat)));
}

}  // namespace

template <class T>
void VexaT1Enc::QuantizeCodeBlock(Plane<const T> coefficients) {
    uint32_t allBits = 0;
    float squares[kGroupWidth] = {};  // Of what rounding loses. By column, so that the loop vectorises.
    state.ForEachGroup([&](VexaSourceGroup& group, const VexaRect& part) {
        // Cells outside the block stay 0, so they add no bit-planes and never become significant.
        T values[kGroupSize] = {};
        for (int32_t y = 0; y < Height(part); ++y) {
            const T* row = coefficients.Row(part.y0 + y) + part.x0;
            if (Width(part) == kGroupWidth) {
                for (int x = 0; x < kGroupWidth; ++x) values[y * kGroupWidth + x] = row[x];
            } else {
                for (int x = 0; x < kGroupWidth; ++x) values[y * kGroupWidth + x] = x < Width(part) ? row[x] : 0;
            }
        }
        for (int i = 0; i < kGroupSize; ++i) {
            const uint32_t magnitude = Quantise(values[i]);
            allBits |= magnitude;
            // Bit 31 holds the sign in an int32_t and in a float alike, so one expression serves
            // both types.
            group.values[i] = magnitude | (std::bit_cast<uint32_t>(values[i]) & 1u << kSignBit);
            // Not rounded, so that the error is measured against the true coefficient.
            group.residuals[i] = std::abs(static_cast<float>(values[i]));
        }
        // Integers lose nothing here, and their squares stay 0.
        if constexpr (std::is_same_v<T, float>) {
            for (const float* row = group.residuals; row != std::end(group.residuals); row += kGroupWidth) {
                for (int x = 0; x < kGroupWidth; ++x) {
                    const float error = row[x] - static_cast<float>(static_cast<int32_t>(Quantise(row[x])));
                    squares[x] += error * error;
                }
            }
        }
    });
    // Must be set before the next line, as the number of passes follows from it. Magnitudes 5 and
    // 2 combine to 7, which makes three planes.
    block.numBitPlanes = static_cast<int>(std::bit_width(allBits));
    block.distortion[block.NumPasses()] = std::accumulate(squares, std::end(squares), 0.0);
}

template <class T>
const VexaCodedBlock& VexaT1Enc::EncodeCodeBlock(Plane<const T> coefficients, const VexaRect& cell,
                                                 const VexaBandEncoding& band) {
    state.Reset(Width(cell), Height(cell), band.orientation, false);
    QuantizeCodeBlock(coefficients);
    // A block of zeros is not encoded any further and must not keep the bytes of the one before.
    block.bytes = {};
    if (block.numBitPlanes != 0) EncodePasses(band);
    return block;
}

template const VexaCodedBlock& VexaT1Enc::EncodeCodeBlock(Plane<const int32_t>, const VexaRect&,
                                                          const VexaBandEncoding&);
template const VexaCodedBlock& VexaT1Enc::EncodeCodeBlock(Plane<const float>, const VexaRect&, const VexaBandEncoding&);

void VexaT1Enc::EncodePasses(const VexaBandEncoding& band) {
    // Allocated once and reused. The length is checked only after a pass is written, so there must
    // be space for a full pass beyond the longest block.
    if (room.empty()) room = OwnedArray<uint8_t>(1 + kMaxBlockBytes + kMaxPassBytes, kUninitialised);
    // `SettlePassEnds` reads this byte if a pass ends at 0, and it must not be 0xFF then.
    room[0] = 0;
    uint8_t* const start = &room[1];
    const float weight = band.gain * band.step * band.step;
    const float slope = block.numBitPlanes > band.maxBitPlanes ? 0 : 2 * band.delta;

    VexaMQContexts contexts;
    contexts.Reset();
    PassEncoder coder{{start, contexts}};
    for (int pass = 0; pass < block.NumPasses(); ++pass) {
        const VexaPassType type = PassTypeOf(pass);
        // Of three planes, pass 0 codes plane 2, passes 1 to 3 plane 1, and passes 4 to 6 plane 0.
        coder.plane = block.numBitPlanes - 1 - PlanesCompletedBy(pass);
        coder.weight = static_cast<float>(1 << coder.plane);
        coder.sums = {};
        RunPass(type, state, coder);
        // For now this is the gain of the pass alone, in squared quantiser steps. The loop at the
        // end turns it into the error left before the pass.
        block.distortion[pass] = -DistortionChange(type, coder.sums, coder.weight, band.delta, slope);

        if (type == kCleanupPass && band.style.segmentationSymbols) {
            // Coded before the end of the pass is taken, so that a cut there keeps the symbol.
            for (const uint32_t decision : kSegmentationSymbol) coder.mq.Encode(kUniformContext, decision);
        }
        const uint8_t* end = coder.mq.TruncationPoint();
        // Flushing settles the exact end. With `termAll`, the next pass starts a codeword of its
        // own right behind it.
        if (band.style.termAll || pass + 1 == block.NumPasses()) {
            uint8_t* const flushed = coder.mq.Flush();
            coder.mq = {flushed, contexts};
            end = flushed;
        }
        block.passEnds[pass + 1] = static_cast<uint32_t>(end - start);
        Require(block.passEnds[pass + 1] <= kMaxBlockBytes, kVexaOutOfRange);
        if (band.style.resetContexts) contexts.Reset();
    }
    SettlePassEnds(start);

    // Summed from the end, as the little that is left of the error would drown in the rounding of its first value.
    block.distortion[block.NumPasses()] *= weight;
    // With a weight of 1, gains of 100 and 20 and a remainder of 1 become 121, 21 and 1. Entry k
    // is then the error after k passes, as `BuildRDHull` reads it.
    for (int k = block.NumPasses() - 1; k >= 0; --k)
        block.distortion[k] = block.distortion[k + 1] + weight * block.distortion[k];
}

// No pass may end beyond the block, before the pass in front of it, or on 0xFF, which the next packet could turn into a
// marker.
void VexaT1Enc::SettlePassEnds(const uint8_t* start) {
    const uint32_t length = block.passEnds[block.NumPasses()];
    block.bytes = {start, length};
    for (int k = 1; k < block.NumPasses(); ++k) {
        // A truncation point taken in mid-stream can lie beyond the flushed end: 52 in a block of
        // 50 bytes becomes 50.
        uint32_t end = std::min(block.passEnds[k], length);
        // One byte more is enough, as the MQ coder never puts a second 0xFF behind the first.
        if (end < length && (start + end)[-1] == 0xFF) ++end;
        // Keeps the ends in order, so that no pass has a negative length.
        block.passEnds[k] = std::max(end, block.passEnds[k - 1]);
    }
}
