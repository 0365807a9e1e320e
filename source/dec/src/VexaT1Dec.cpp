#include "VexaT1Dec.h"

#include <cfloat>

#include "VexaArithDecoder.h"
#include "coding/VexaCodingPasses.h"

namespace {

// Four bytes of packet header can ask for 164 passes, so a small file could keep the decoder busy for long. Passes
// beyond the block's own bit-planes, and beyond the 37 that a band may have (T.800 E.1), must bring a bit of data each.
void RequirePlausiblePasses(const VexaCodeBlock& block) {
    int64_t spare = NumPassesOf(std::max<int32_t>(block.numBitPlanes, 37));
    if (block.numPasses <= spare) return;
    for (const VexaCodeBlockLayer* layer = block.firstLayer; layer; layer = layer->next) {
        spare += 8 * int64_t{layer->numBytes} - layer->numPasses;
    }
    Require(spare >= 0, kVexaOutOfRange);
}

/// What the decisions of one bit-plane do to a coefficient, by its sign.
template <class T>
struct PlaneValue {
    PlaneValue(int32_t plane, VexaReconstructionRule rule, bool isInteger) {
        using Real = std::common_type_t<T, float>;
        const Real weight = std::ldexp(Real{1}, plane);
        // What a magnitude known down to this plane is raised by, and what deciding this plane takes from the raise of
        // the plane above.
        Real offset, change;
        if (rule == VexaReconstructionRule::kLibrary) {
            const float share = isInteger ? 0 : 0.5f;  // Of the 2^plane - 1 that its unknown bits may add.
            offset = (weight - 1) * share;
            change = weight * share;
        } else {
            const auto midpoint = [&](int32_t p) { return isInteger && p <= 0 ? Real{0} : std::ldexp(Real{1}, p - 1); };
            offset = midpoint(plane);
            change = midpoint(plane + 1) - offset;
        }
        const auto first = static_cast<T>(weight + offset);
        const auto zero = static_cast<T>(-change);
        const auto one = static_cast<T>(weight - change);
        significant = {first, -first};
        refinement = {zero, one, -zero, -one};
    }

    std::array<T, 2> significant;
    std::array<T, 4> refinement;  // Then by the decision.
};

/// Makes the coding passes decode.
template <class T, class BitSource>
struct PassDecoder {
    using Group = VexaDecodedGroup<T>;

    VEXA_ALWAYS_INLINE bool Significance(Group&, int, size_t context) { return bits.Decode(context); }

    VEXA_ALWAYS_INLINE uint64_t Sign(Group& group, int position, VexaSignContext sign) {
        const uint32_t negative = bits.DecodeSign(sign.context, sign.flip);
        group.coefficients[kIndexAt[position]] = value->significant[negative];
        return negative;
    }

    VEXA_ALWAYS_INLINE void Refine(Group& group, int position, size_t context) {
        const uint64_t bySign = group.negative >> (kFrameShift - 1) >> position & 2;
        group.coefficients[kIndexAt[position]] += value->refinement[bySign + bits.Decode(context)];
    }

    VEXA_ALWAYS_INLINE int RunLength(Group&, int) {
        if (!bits.DecodeLikely(kRunLengthContext)) return kStripeHeight;
        const uint32_t upper = bits.Decode(kUniformContext);
        return static_cast<int>(2 * upper + bits.Decode(kUniformContext));
    }

    BitSource bits;
    const PlaneValue<T>* value;
};

template <class Group, class T, class Convert>
void Deliver(const VexaBlockState<Group>& state, Plane<T> out, Convert convert) {
    state.ForEachGroup([&](const Group& group, const VexaRect& part) {
        for (int32_t y = 0; y < Height(part); ++y) {
            const auto* from = group.coefficients + y * kGroupWidth;
            T* __restrict to = out.Row(part.y0 + y) + part.x0;
            if (Width(part) == kGroupWidth) {
                for (int x = 0; x < kGroupWidth; ++x) to[x] = convert(from[x]);
            } else {
                std::transform(from, from + Width(part), to, convert);
            }
        }
    });
}

template <class T>
void DeliverZeros(const VexaRect& cell, Plane<T> out) {
    for (int32_t y = 0; y < Height(cell); ++y) MemSet(out.Row(y), 0, Width(cell) * sizeof(T));
}

double Descale(double value, const VexaRegionScaling& region) {
    return value * (std::abs(value) >= region.threshold ? region.regionFactor : region.backgroundFactor);
}

/// Like `Descale`, for magnitudes that carry the offset of their undecoded bit-planes. The planes that the shift put
/// below a region coefficient are known to be 0, so it keeps only the offset of its own planes: the region comes out
/// exact once all of them are decoded, however little of the background follows.
double DescaleWithOffsets(double value, const VexaRegionScaling& region) {
    const double magnitude = std::abs(value), unit = 1 / region.regionFactor;
    if (magnitude < region.threshold) return value * region.backgroundFactor;
    const double known = magnitude - std::min(std::fmod(magnitude, unit), (unit - 1) / 2);
    return std::copysign(known * region.regionFactor, value);
}

}  // namespace

VexaT1Dec::Segment VexaT1Dec::TakeSegment(VexaCodeBlockLayer*& layer, int32_t mostPasses) {
    Segment segment{{layer->Bytes(), layer->numBytes}, layer->numPasses};
    layer = layer->next;
    if (!layer || segment.numPasses >= mostPasses) return segment;

    joined.Truncate(0);
    MemCopy(joined.Extend(segment.bytes.size()), segment.bytes.data(), segment.bytes.size());
    for (; layer && segment.numPasses < mostPasses; layer = layer->next) {
        MemCopy(joined.Extend(layer->numBytes), layer->Bytes(), layer->numBytes);
        segment.numPasses += layer->numPasses;
    }
    segment.bytes = joined;
    return segment;
}

template <class T>
void VexaT1Dec::DecodePasses(const VexaCodeBlock& block, const VexaBandCoding& band, const VexaRect& cell,
                             bool isInteger, VexaBlockState<VexaDecodedGroup<T>>& state) {
    RequirePlausiblePasses(block);
    const VexaCodeBlockStyle& style = band.style;
    state.Reset(Width(cell), Height(cell), band.orientation, style.verticallyCausal);
    VexaMQContexts contexts;
    contexts.Reset();
    int32_t pass = 0;
    for (VexaCodeBlockLayer* layer = block.firstLayer; layer;) {
        const Segment segment = TakeSegment(layer, style.SegmentEnd(pass) - pass);
        VexaSegReader codeBytes(segment.bytes), rawBytes(segment.bytes);
        PassDecoder<T, VexaArithDecoder> mq{{codeBytes, contexts}, nullptr};
        PassDecoder<T, VexaRawDecoder> raw{VexaRawDecoder(rawBytes), nullptr};
        for (const int32_t end = pass + segment.numPasses; pass < end; ++pass) {
            const PlaneValue<T> value(block.numBitPlanes - 1 - PlanesCompletedBy(pass), rule, isInteger);
            mq.value = raw.value = &value;
            const VexaPassType type = PassTypeOf(pass);
            if (!style.IsRaw(pass)) {
                RunPass(type, state, mq);
            } else if (type == kSigPropPass) {
                SigPropPass(state, raw);
            } else {
                RefinePass(state, raw);
            }
            if (type == kCleanupPass && style.segmentationSymbols) {
                for (size_t i = 0; i < std::size(kSegmentationSymbol); ++i) mq.bits.Decode(kUniformContext);
            }
            if (style.resetContexts) contexts.Reset();
        }
    }
}

void VexaT1Dec::DecodeCodeBlock(const VexaCodeBlock& block, const VexaBandCoding& band, const VexaRect& cell,
                                Plane<float> out) {
    if (!block.firstLayer || block.numBitPlanes == 0) return DeliverZeros(cell, out);
    // The middle of an interval is scaled with it.
    const auto descale = [region = band.region.value_or(VexaRegionScaling{}), this](double value) {
        const double descaled =
            rule == VexaReconstructionRule::kLibrary ? DescaleWithOffsets(value, region) : Descale(value, region);
        return static_cast<float>(Limit<double>(descaled, -FLT_MAX, FLT_MAX));
    };
    if (block.numBitPlanes >= FLT_MAX_EXP) {
        DecodePasses(block, band, cell, false, doubles);
        return Deliver(doubles, out, descale);
    }
    DecodePasses(block, band, cell, false, floats);
    if (band.region) return Deliver(floats, out, descale);
    Deliver(floats, out, [](float value) { return value; });
}

void VexaT1Dec::DecodeCodeBlock(const VexaCodeBlock& block, const VexaBandCoding& band, const VexaRect& cell,
                                Plane<int32_t> out) {
    if (!block.firstLayer || block.numBitPlanes == 0) return DeliverZeros(cell, out);
    const auto descale = [region = band.region.value_or(VexaRegionScaling{})](double value) {
        return TruncateToInt(std::round(Descale(value, region)));
    };
    // A shifted region may have more bit-planes than an integer holds, though no coefficient spans more than a double
    // does. Surplus passes give fractions.
    if (block.numBitPlanes > 31 || block.numPasses > NumPassesOf(block.numBitPlanes)) {
        DecodePasses(block, band, cell, true, doubles);
        return Deliver(doubles, out, descale);
    }
    DecodePasses(block, band, cell, true, integers);
    if (band.region) return Deliver(integers, out, descale);
    Deliver(integers, out, [](int32_t value) { return value; });
}
