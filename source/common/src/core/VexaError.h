#pragma once

#include "vexa/Errors.h"

/// The record of a failure found at the caller's place.
inline IVexaException MakeError(int32_t code, const char* file = __builtin_FILE(), int32_t line = __builtin_LINE()) {
    return {code, line, file, kVexaError};
}

[[noreturn]] void Raise(int32_t code, VexaSeverity severity = kVexaError, const char* file = __builtin_FILE(),
                        int32_t line = __builtin_LINE());

inline void Require(bool condition, int32_t code, const char* file = __builtin_FILE(),
                    int32_t line = __builtin_LINE()) {
    if (!condition) [[unlikely]] {
        Raise(code, kVexaError, file, line);
    }
}

/// For host callbacks that run in destructors, where a second exception would end the process.
template <class Action>
void IgnoreExceptions(Action action) noexcept {
    try {
        action();
    } catch (...) {
    }
}
