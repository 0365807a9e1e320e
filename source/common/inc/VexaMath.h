#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

constexpr int64_t CeilDiv(int64_t value, int64_t divisor) {
    return (value + divisor - 1) / divisor;
}

/// ceil(value / 2^shift), for a shift below 62.
constexpr int32_t CeilShift(int64_t value, int shift) {
    return static_cast<int32_t>((value + (int64_t{1} << shift) - 1) >> shift);
}

inline float Pow2f(int exponent) {
    return std::ldexp(1.0f, exponent);
}

// Coefficients from a hostile file may overflow. The result is then meaningless, but must not be undefined.
constexpr int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

/// Unlike std::clamp it maps NaN to `low`, and it vectorises.
template <class T>
constexpr T Limit(T value, T low, T high) {
    const T raised = value > low ? value : low;
    return raised < high ? raised : high;
}

/// The largest float that an int32_t holds.
inline constexpr float kLargestIntFloat = 2147483520.0f;

/// The float just below one half. Adding it and truncating rounds every float that is not negative half up, whereas
/// adding 0.5 would round this very value to 1.
inline constexpr float kAlmostHalf = 0.49999997f;

/// Rounds half away from zero, and saturates.
inline int32_t RoundToInt(float value) {
    return static_cast<int32_t>(Limit(value + std::copysign(kAlmostHalf, value), -kLargestIntFloat, kLargestIntFloat));
}

constexpr int32_t RoundToInt(int32_t value) {
    return value;
}

/// Truncates toward zero, and saturates.
inline int32_t TruncateToInt(double value) {
    return static_cast<int32_t>(Limit<double>(value, -kLargestIntFloat, kLargestIntFloat));
}
