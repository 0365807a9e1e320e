#pragma once

#include "VexaOwners.h"

/// Work lines with spare samples at both ends, into which a filter extends the signal.
template <class T>
class VexaLineBuffer {
public:
    static constexpr int kMargin = 4;

    VexaLineBuffer(size_t width, size_t rows) : stride(width + 2 * kMargin), samples(CheckedProduct(stride, rows)) {}

    T* Row(size_t row) const { return samples.data() + row * stride + kMargin; }

private:
    size_t stride;
    OwnedArray<T> samples;
};
