#include "Targets.h"

#include <cstdio>
#include <cstdlib>

void Demand(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

void RunCapped(void (*target)(std::span<const uint8_t>), std::span<const uint8_t> input) {
    ResetHost();
    Host().cap = 256 << 20;
    Host().longestFill = 1 << 16;  // Filling the encoder's pages would take most of the time.
    target(input);
    Demand(Host().liveBlocks == 0 && Host().openStreams == 0, "a leak");
}
