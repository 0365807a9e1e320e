// The three coding passes of T.800 D.3. They decide which coefficient is coded next, and in which context. A `Coder`
// does the rest, and makes them the passes of the encoder, of the MQ decoder or of the raw decoder:
//
//     bool Significance(group, position, context)          whether the coefficient becomes significant
//     uint64_t Sign(group, position, signContext)          1 if it is negative
//     void Refine(group, position, context)
//     int RunLength(group, position)                       the first significant row of a column, or kStripeHeight
//
// Each pass works on its own copy of the coder, which lets the compiler keep that in registers.
#pragma once

#include <bit>

#include "coding/VexaBlockState.h"
#include "coding/VexaCodeBlockStyle.h"

/// A group's significance and signs while a pass changes them.
struct VexaNeighbourhood {
    uint64_t significant, negative;

    template <class Group, class Coder>
    VEXA_ALWAYS_INLINE void BecomeSignificant(Group& group, int position, Coder& coder) {
        const VexaSignContext context = VexaSignCodingTable[SignIndex(significant >> position, negative >> position)];
        const uint64_t bit = uint64_t{1} << kFrameShift << position;
        significant |= bit;
        negative |= bit & MaskOf(coder.Sign(group, position, context));
    }
};

/// T.800 D.3.1.
template <class Group, class Coder>
VEXA_NEVER_INLINE void SigPropPass(const VexaBlockState<Group>& block, Coder& sharedCoder) {
    // The neighbours that come later in the scan: below, and the three to the right.
    constexpr uint64_t kLaterNeighbours = 1 << 1 | 7 << (kColumnBits - 1);
    Coder coder = sharedCoder;
    const uint8_t* contexts = block.zeroCodingTable;
    for (Group& group : block.groups) {
        VexaNeighbourhood around{group.significant, group.negative};
        const uint64_t open = group.inside & ~(around.significant >> kFrameShift);
        uint64_t pending = NextToSignificant(around.significant) & open;
        if (!pending) continue;
        group.visited = pending;
        do {
            const int position = std::countr_zero(pending);
            pending &= pending - 1;
            if (coder.Significance(group, position, contexts[NeighbourhoodIndex(around.significant >> position)])) {
                around.BecomeSignificant(group, position, coder);
                pending |= kLaterNeighbours << position & open;
                group.visited |= pending;
            }
        } while (pending);
        block.Publish(group, around.significant, around.negative);
    }
    sharedCoder = coder;
}

/// T.800 D.3.3 and Table D.4.
template <class Group, class Coder>
VEXA_NEVER_INLINE void RefinePass(const VexaBlockState<Group>& block, Coder& sharedCoder) {
    Coder coder = sharedCoder;
    for (Group& group : block.groups) {
        uint64_t pending = group.significant >> kFrameShift & group.inside & ~group.visited;
        if (!pending) continue;
        const uint64_t again = group.refined;
        const uint64_t crowded = again | NextToSignificant(group.significant);
        group.refined = pending;
        do {
            const int position = std::countr_zero(pending);
            pending &= pending - 1;
            coder.Refine(group, position, kFirstRefineContext + (crowded >> position & 1) + (again >> position & 1));
        } while (pending);
    }
    sharedCoder = coder;
}

/// T.800 D.3.4.
template <class Group, class Coder>
VEXA_NEVER_INLINE void CleanupPass(const VexaBlockState<Group>& block, Coder& sharedCoder) {
    // From any row of a column, this reaches the first row of the next column and of no later one.
    constexpr uint64_t kUpToNextColumn = (2 << kColumnBits) - 1;
    Coder coder = sharedCoder;
    const uint8_t* contexts = block.zeroCodingTable;
    for (Group& group : block.groups) {
        VexaNeighbourhood around{group.significant, group.negative};
        uint64_t pending = group.inside & ~(around.significant >> kFrameShift | std::exchange(group.visited, 0));
        if (!pending) continue;
        const uint64_t alone = pending & ~NextToSignificant(around.significant);
        uint64_t runs = alone & alone >> 1 & alone >> 2 & alone >> 3;  // The first rows of columns that are all alone.
        do {
            int position = std::countr_zero(pending);
            if (runs >> position & 1) {
                const int row = coder.RunLength(group, position);
                if (row == kStripeHeight) {
                    pending ^= kFirstColumn << position;
                    continue;
                }
                position += row;
                pending &= ~uint64_t{1} << position;
            } else {
                pending &= pending - 1;
                if (!coder.Significance(group, position,
                                        contexts[NeighbourhoodIndex(around.significant >> position)])) {
                    continue;
                }
            }
            around.BecomeSignificant(group, position, coder);
            runs &= ~(kUpToNextColumn << position);
        } while (pending);
        block.Publish(group, around.significant, around.negative);
    }
    sharedCoder = coder;
}

template <class Group, class Coder>
void RunPass(VexaPassType type, const VexaBlockState<Group>& block, Coder& coder) {
    switch (type) {
        case kSigPropPass: return SigPropPass(block, coder);
        case kRefinePass: return RefinePass(block, coder);
        case kCleanupPass: return CleanupPass(block, coder);
    }
}
