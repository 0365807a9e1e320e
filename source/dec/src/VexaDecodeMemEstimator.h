// How large a window of a tile can be decoded within a memory budget. `isTurned`: the decode orientation exchanges
// width and height.
#pragma once

#include "syntax/VexaHeaders.h"

/// What reading a tile-component costs, whatever the window.
uint64_t EstimateTileCompMemory(const VexaTileGeometry& component, const VexaCodingStyle& style);

/// The size, on the reference grid, of a window whose code-blocks up to resolution `r` fit in `share` bytes; {0, 0} if
/// none does that is worth the while.
VexaSize FindWindowSize(const VexaTileGeometry& component, const VexaCodingStyle& style, bool isTurned, int r,
                        uint64_t share);
