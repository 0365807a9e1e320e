// The frame around every export: no exception leaves the library.
#pragma once

#include "image/VexaImage.h"
#include "vexa/Vexa.h"

inline constexpr int32_t kNoCount = -1;

/// Runs an operation and returns its status. A failure is also stored in `image`, if there is one.
template <class Operation>
int32_t Status(IVexaImage* image, Operation operation, const char* file = __builtin_FILE(),
               int32_t line = __builtin_LINE()) noexcept {
    IVexaException failure = MakeError(kVexaUnexpected, file, line);
    try {
        operation();
        return kVexaOk;
    } catch (const IVexaException& raised) {
        failure = raised;
    } catch (...) {
    }
    if (image) image->SetErrorDetails(failure);
    return failure.code;
}

/// Runs an operation and returns its result, or `failed`.
template <class Result, class Operation>
Result Guarded(IVexaImage* image, Result failed, Operation operation, const char* file = __builtin_FILE(),
               int32_t line = __builtin_LINE()) noexcept {
    Result result = failed;
    Status(
        image, [&] { result = static_cast<Result>(operation()); }, file, line);
    return result;
}

/// The same for a pointer, which is NULL after a failure.
template <class Operation>
auto GuardedPointer(IVexaImage* image, Operation operation, const char* file = __builtin_FILE(),
                    int32_t line = __builtin_LINE()) noexcept {
    return Guarded<decltype(operation())>(image, nullptr, operation, file, line);
}

template <class T>
T* Create() noexcept {
    return GuardedPointer(nullptr, [] { return MakeOwned<T>().release(); });
}

template <class T, class Delete = HostDelete>
int32_t Destroy(T* object, Delete destroy = {}) noexcept {
    destroy(object);
    return kVexaOk;
}

/// What a pointer from the host leads to.
template <class T>
T& Given(T* pointer) {
    Require(pointer, kVexaBadArgument);
    return *pointer;
}

/// Stores into a result that the host may not want.
template <class T, class Value>
void Report(T* destination, Value value) {
    if (destination) *destination = static_cast<T>(value);
}
