// Rows of samples in the host's layout (vexa/ImageData.h), at depths from 1 to 32.
#pragma once

#include <span>

#include "core/VexaMemFuncDefs.h"

inline size_t PackedRowSize(uint64_t samples, uint32_t depth) {
    return CheckedProduct((samples * depth + 7) / 8, 1);
}

inline size_t PackedImageSize(uint64_t samplesPerRow, uint32_t rows, uint32_t depth) {
    return CheckedProduct(PackedRowSize(samplesPerRow, depth), rows);
}

void ReadPackedRow(const uint8_t* row, uint32_t depth, std::span<uint32_t> samples);
/// Stores the low `depth` bits of each sample, and pads the row.
void WritePackedRow(std::span<const uint32_t> samples, uint32_t depth, uint8_t* row);

template <class T>
void InterleaveThree(const T* first, const T* second, const T* third, size_t numPixels, T* __restrict out) {
    for (size_t i = 0; i < numPixels; ++i) {
        out[3 * i] = first[i];
        out[3 * i + 1] = second[i];
        out[3 * i + 2] = third[i];
    }
}
