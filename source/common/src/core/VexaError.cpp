/*
 * Throws failures as IVexaException records and implements that record's helpers.
 */
#include "core/VexaError.h"

void Raise(int32_t code, VexaSeverity severity, const char* file, int32_t line) {
    throw IVexaException{code, line, file, severity};
}

void IVexaException::ClearErrState() {
    *this = {0, -1, nullptr, 0};
}

void IVexaException::Clone(IVexaException* other) {
    *this = *other;
}

char* IVexaException::GetErrString() {
    // The text is a literal, so callers must not write through the pointer.
    return const_cast<char*>("Not Available Yet");
}
