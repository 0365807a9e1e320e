/*
 * Hands each libFuzzer input to the FUZZ_TARGET function through RunCapped.
 */
#include "Targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunCapped(FUZZ_TARGET, {data, size});
    return 0;
}
