#pragma once

#include <span>

#include "core/VexaError.h"

/// A pointer into a known range, for offsets that have been outside the library's memory.
template <class T>
class VexaSafePointer {
public:
    explicit VexaSafePointer(std::span<T> range) : range(range) {}

    /// The `count` elements from `offset` on; raises kVexaOutOfRange unless all of them are in the range.
    std::span<T> Check(size_t offset, size_t count) const {
        Require(offset <= range.size() && count <= range.size() - offset, kVexaOutOfRange);
        return range.subspan(offset, count);
    }

private:
    std::span<T> range;
};
