#pragma once

#include "VexaOwners.h"
#include "geometry/VexaSubbandLayout.h"

/// The coefficients from which a region of interest is rebuilt (T.800 H.3), laid out as the transformed plane is. The
/// whole of the final LL band counts, unless there is no other.
class VexaROIMaskPlane {
public:
    /// `region` has a byte for each sample of `rect`, which is not 0 inside.
    VexaROIMaskPlane(Plane<const uint8_t> region, const VexaRect& rect, int levels, bool isIrreversible);

    /// Not 0 inside.
    Plane<const uint8_t> Marks() const { return marks; }

private:
    void Propagate(Plane<const uint8_t> source, const VexaRect& rect, int reach);
    void FillCorner(const VexaRect& size, uint8_t value);

    OwnedArray<uint8_t> storage;
    Plane<uint8_t> marks;
};
