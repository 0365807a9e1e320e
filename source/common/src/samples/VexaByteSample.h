/*
 * Undoes the level shift and clamps to 0..255, with overloads for integers and floats; floats are
 * clamped before the cast, since converting out-of-range values is undefined.
 */
#pragma once

#include "VexaMath.h"

/// The level shift of 8-bit samples.
inline constexpr int32_t kByteOffset = 128;

inline uint8_t ClampToByte(int32_t value) {
    return static_cast<uint8_t>(Limit(value, 0, 255));
}

inline uint8_t ClampToByte(float value) {
    return static_cast<uint8_t>(static_cast<int32_t>(Limit(value + kAlmostHalf, 0.0f, 255.0f)));
}

inline int32_t AddByteOffset(int32_t value) {
    return WrapAdd(value, kByteOffset);
}

inline float AddByteOffset(float value) {
    return value + kByteOffset;
}
