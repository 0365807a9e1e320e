#pragma once

#include "vexa/Platform.h"

/// Calls a host's predicate. A host that is not written in C++ may answer with any low byte, whereas compilers take a
/// bool for 0 or 1; so the answer is received as the byte that it is.
VEXA_CALLS_AS_ANOTHER_TYPE inline bool Ask(bool (*predicate)(void*), void* subject) {
    return reinterpret_cast<uint8_t (*)(void*)>(reinterpret_cast<void (*)()>(predicate))(subject) != 0;
}
