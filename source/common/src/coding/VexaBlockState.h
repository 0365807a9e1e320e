// The state of a code-block between coding passes.
//
// A stripe is cut into groups of 8 columns, and each kind of flag is one 64-bit word for a group. The coefficient in
// column x and row y of the group is bit 6x + y, so ascending bits are in scan order, and a pass finds its coefficients
// with a few word operations instead of testing each.
//
// The words that contexts are formed from are framed by the ring of neighbours around the group. That makes them 10
// columns of 6 rows, and moves the group's own bits up by 7. Shifting a framed word down by a coefficient's position
// leaves the coefficient's neighbourhood in these bits:
//
//     0  6  12
//     1  7  13
//     2  8  14
#pragma once

#include <array>

#include "VexaOwners.h"
#include "coding/VexaMQContexts.h"
#include "geometry/VexaSubbandLayout.h"

inline constexpr int kGroupWidth = 8;
inline constexpr int kStripeHeight = 4;
inline constexpr int kGroupSize = kGroupWidth * kStripeHeight;
inline constexpr int kColumnBits = 6;
inline constexpr int kFrameShift = kColumnBits + 1;

/// The bits of a column and of a row, unframed.
inline constexpr uint64_t kFirstColumn = 0xF;
inline constexpr uint64_t kLastColumn = kFirstColumn << kColumnBits * (kGroupWidth - 1);
inline constexpr uint64_t kFirstRow = 0x041041041041;

/// From a position to the index of its coefficient in a group's arrays, which go row by row.
inline constexpr auto kIndexAt = [] {
    std::array<uint8_t, kGroupWidth * kColumnBits> table{};
    for (size_t position = 0; position < table.size(); ++position) {
        table[position] = static_cast<uint8_t>(position % kColumnBits * kGroupWidth + position / kColumnBits);
    }
    return table;
}();

struct VexaGroupFlags {
    uint64_t significant;  // Framed.
    uint64_t negative;     // Framed, without the corners.
    uint64_t visited;      // By this bit-plane's significance propagation.
    uint64_t refined;
    uint64_t inside;  // The coefficients that the block has.
    uint64_t shared;  // The first and the last column, where there is a group beyond them.
};

/// The coefficients that have a significant neighbour.
constexpr uint64_t NextToSignificant(uint64_t framed) {
    const uint64_t vertical = framed << 1 | framed >> 1;
    const uint64_t column = vertical | framed;
    return (vertical | column << kColumnBits | column >> kColumnBits) >> kFrameShift;
}

/// Folds a neighbourhood into 9 bits: the left column, the right one, then the middle.
constexpr unsigned NeighbourhoodIndex(uint64_t significant) {
    const auto window = static_cast<unsigned>(significant) & 0x71C7;
    return (window | window >> 9) & 0x1FF;
}

/// Folds the significance and the sign of the four nearest neighbours into pairs of bits: left at bit 1, right at 3,
/// above at 6 and below at 8.
constexpr unsigned SignIndex(uint64_t significant, uint64_t negative) {
    constexpr unsigned kNearest = 0x2142;
    const unsigned window =
        (static_cast<unsigned>(significant) & kNearest) + 2 * (static_cast<unsigned>(negative) & kNearest);
    return (window | window >> 10) & 0x3FF;
}

/// T.800 Table D.1, from the numbers of significant horizontal, vertical and diagonal neighbours.
constexpr uint8_t ZeroCodingContext(VexaOrientation orientation, int h, int v, int d) {
    if (orientation == kHH) {
        if (d >= 3) return 8;
        if (d == 2) return h + v >= 1 ? 7 : 6;
        return static_cast<uint8_t>(3 * d + std::min(h + v, 2));
    }
    if (orientation == kHL) std::swap(h, v);
    if (h == 2) return 8;
    if (h == 1) return v >= 1 ? 7 : d >= 1 ? 6 : 5;
    return static_cast<uint8_t>(v >= 1 ? 2 + v : std::min(d, 2));
}

/// By orientation and NeighbourhoodIndex.
inline constexpr auto VexaZeroCodingTable = [] {
    std::array<std::array<uint8_t, 512>, 4> tables{};
    for (int orientation = kLL; orientation <= kHH; ++orientation) {
        for (int index = 0; index < 512; ++index) {
            const auto bit = [&](int n) { return index >> n & 1; };
            tables[orientation][index] = ZeroCodingContext(static_cast<VexaOrientation>(orientation), bit(1) + bit(4),
                                                           bit(6) + bit(8), bit(0) + bit(2) + bit(3) + bit(5));
        }
    }
    return tables;
}();

struct VexaSignContext {
    uint8_t context;
    uint8_t flip;
};

/// T.800 Tables D.2 and D.3, by SignIndex.
inline constexpr auto VexaSignCodingTable = [] {
    std::array<VexaSignContext, 1024> table{};
    for (int index = 0; index < 1024; ++index) {
        const auto sign = [&](int n) { return (index >> n & 1) * (index >> n & 2 ? -1 : 1); };
        const int label = 3 * std::clamp(sign(1) + sign(3), -1, 1) + std::clamp(sign(6) + sign(8), -1, 1);
        table[index] = {static_cast<uint8_t>(kFirstSignContext + std::max(label, -label)), label < 0};
    }
    return table;
}();

/// `Group` extends VexaGroupFlags by what the coder keeps for each coefficient.
template <class Group>
class VexaBlockState {
public:
    /// Zeroes every group of a block of that size.
    void Reset(int32_t blockWidth, int32_t blockHeight, VexaOrientation orientation, bool verticallyCausal) {
        width = blockWidth;
        height = blockHeight;
        groupsAcross = static_cast<int32_t>(CeilDiv(width, kGroupWidth));
        const auto numGroups = static_cast<size_t>(groupsAcross * CeilDiv(height, kStripeHeight));
        const size_t margin = groupsAcross + 1;  // Takes what is published beyond the first and the last stripe.
        if (storage.size() < numGroups + 2 * margin) storage = OwnedArray<Group>(numGroups + 2 * margin);
        groups = {storage.data() + margin, numGroups};
        MemSet(groups.data(), 0, groups.size_bytes());
        zeroCodingTable = VexaZeroCodingTable[orientation].data();
        seenFromAbove = verticallyCausal ? 0 : kFramedFirstRow;
        ForEachGroup([&](Group& group, const VexaRect& part) {
            const uint64_t columns = kFirstRow >> kColumnBits * (kGroupWidth - Width(part));
            group.inside = columns * ((1u << Height(part)) - 1);
            group.shared = (part.x0 > 0 ? kFirstColumn : 0) | (part.x1 < width ? kLastColumn : 0);
        });
    }

    /// Calls `visit(group, part)` with the part of the block that each group covers.
    template <class Visit>
    void ForEachGroup(Visit visit) const {
        Group* group = groups.data();
        for (int32_t y = 0; y < height; y += kStripeHeight) {
            for (int32_t x = 0; x < width; x += kGroupWidth) {
                visit(*group++, VexaRect{x, y, std::min(x + kGroupWidth, width), std::min(y + kStripeHeight, height)});
            }
        }
    }

    /// Stores a group's new significance and signs, also into the frames of the groups around it.
    VEXA_ALWAYS_INLINE void Publish(Group& group, uint64_t significant, uint64_t negative) const {
        if (significant == group.significant) return;
        constexpr int kAcross = kColumnBits * kGroupWidth;
        const uint64_t toLeft = (group.shared & kFirstColumn) << kFrameShift;
        const uint64_t toRight = (group.shared & kLastColumn) << kFrameShift;
        const uint64_t newSignificant = significant ^ group.significant;
        const uint64_t newNegative = negative ^ group.negative;
        Group* self = &group;
        Spread(self, &Group::significant, newSignificant);
        Spread(self - 1, &Group::significant, (newSignificant & toLeft) << kAcross);
        Spread(self + 1, &Group::significant, (newSignificant & toRight) >> kAcross);
        Spread(self, &Group::negative, newNegative);
        self[-1].negative |= (newNegative & toLeft) << kAcross;
        self[1].negative |= (newNegative & toRight) >> kAcross;
    }

    std::span<Group> groups;
    const uint8_t* zeroCodingTable = nullptr;

private:
    /// Sets framed bits in a group, and those of its first and last row in the groups above and below.
    VEXA_ALWAYS_INLINE void Spread(Group* group, uint64_t VexaGroupFlags::*word, uint64_t bits) const {
        group->*word |= bits;
        group[-groupsAcross].*word |= (bits & seenFromAbove) << kStripeHeight;
        group[groupsAcross].*word |= (bits & kFramedLastRow) >> kStripeHeight;
    }

    static constexpr uint64_t kFramedFirstRow = 0x082082082082082;
    static constexpr uint64_t kFramedLastRow = kFramedFirstRow << (kStripeHeight - 1);

    OwnedArray<Group> storage;
    int32_t width = 0, height = 0;
    int32_t groupsAcross = 0;
    uint64_t seenFromAbove = 0;  // T.800 D.7: nothing, if contexts are vertically causal.
};
