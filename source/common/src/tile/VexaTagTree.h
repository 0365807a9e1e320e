#pragma once

#include <algorithm>
#include <bit>

#include "core/VexaBlkAllocator.h"

/// The decoder's side of a tag tree (T.800 B.10.2).
class VexaTagTree {
public:
    void Init(int32_t leavesAcross, int32_t leavesDown, VexaBlkAllocator& allocator) {
        width = leavesAcross;
        height = leavesDown;
        topLevel = std::bit_width(static_cast<uint32_t>(std::max(width, height) - 1));
        size_t count = 0;
        for (int level = 0; level <= topLevel; ++level) count += NodesAt(level);
        nodes = allocator.NewArray<VexaTagTreeNode>(count).data();
    }

    struct Answer {
        int32_t value;  // The leaf's value if that is below the threshold, else a lower bound that is not.
        int level;      // In that case the bound holds for the aligned square of 2^level leaves around this one.
    };

    /// Reads as many bits as it takes to tell a leaf's value, or that it is not below `threshold`.
    template <class Bits>
    Answer Decode(int32_t x, int32_t y, int32_t threshold, Bits& bits) {
        int32_t bound = 0;
        VexaTagTreeNode* levelNodes = nodes;
        for (int level = topLevel; level >= 0; levelNodes += NodesAt(level--)) {
            VexaTagTreeNode& node = levelNodes[ptrdiff_t{y >> level} * Reduced(width, level) + (x >> level)];
            node.value = std::max(node.value, bound);
            while (!node.isFinal && node.value < threshold) {
                node.isFinal = bits.ReadBit();
                node.value += !node.isFinal;
            }
            bound = node.value;
            if (bound >= threshold) return {bound, level};
        }
        return {bound, 0};
    }

private:
    struct VexaTagTreeNode {
        int32_t value;
        bool isFinal;
    };

    static int32_t Reduced(int32_t size, int level) { return ((size - 1) >> level) + 1; }
    size_t NodesAt(int level) const { return static_cast<size_t>(Reduced(width, level)) * Reduced(height, level); }

    VexaTagTreeNode* nodes;  // Level after level, from the root down.
    int32_t width, height;
    int topLevel;
};
