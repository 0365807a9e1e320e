// All that differs between platforms and compilers.
#pragma once

#include <cstdint>

#if !defined(_WIN32)
#define VEXA_API __attribute__((visibility("default")))
#elif defined(VEXA_BUILDING_LIBRARY)
// A Windows build of the library must define VEXA_BUILDING_LIBRARY, or its own definitions would
// be declared as imports.
#define VEXA_API __declspec(dllexport)
#else
#define VEXA_API __declspec(dllimport)
#endif

#if defined(_MSC_VER) && !defined(__clang__)
#define VEXA_ALWAYS_INLINE __forceinline
#define VEXA_NEVER_INLINE __declspec(noinline)
#define VEXA_KEEP
#else
#define VEXA_ALWAYS_INLINE inline __attribute__((always_inline))
#define VEXA_NEVER_INLINE __attribute__((noinline))
// Makes the compiler emit even a static function that it sees no reference to.
#define VEXA_KEEP __attribute__((used))
#endif

#if defined(__clang__)
// Goes on the caller: its indirect calls skip the sanitizer's check that pointer and callee types
// match.
#define VEXA_CALLS_AS_ANOTHER_TYPE __attribute__((no_sanitize("function")))
#else
#define VEXA_CALLS_AS_ANOTHER_TYPE
#endif
