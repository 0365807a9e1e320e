// The inverse wavelets of T.800 F.3: the 5/3 on integers, and the 9/7 with dequantisation on floats.
//
// They deliver row after row, and each level asks the one below it and its own bands for a row only when its column
// filter needs one. So only a few rows of each level exist at a time, and they stay in the cache.
#pragma once

#include "transform/VexaLifting.h"
#include "transform/VexaQuantisation.h"

/// Supplies the rows of each band from the top down. A row stays valid until the next of its band is asked for.
template <class T>
class VexaBandRows {
public:
    virtual const T* NextRow(int band) = 0;

protected:
    ~VexaBandRows() = default;
};

/// For `start`: no resolution is reconstructed yet.
inline constexpr int kFromCoefficients = -1;

template <class T>
class VexaSynthesis {
public:
    /// Rebuilds resolution `levels`, whose rectangle is `rect` and is not empty. If resolution `start` is known
    /// already, `bands` gives that as band 0, and is not asked for the bands that it was made from.
    VexaSynthesis(VexaBandRows<T>& bands, const VexaRect& rect, int levels, const VexaBandValues& steps, int start);

    /// Valid until the next call.
    const T* NextRow();
    /// Takes the rows down to the end of `part`, and copies that.
    void CopyTo(const VexaRect& part, Plane<T> out);

private:
    struct Level {
        Span across, down;
        int firstBand;
        std::array<float, 4> scales;  // By VexaOrientation.
        OwnedArray<T> ring;           // The rows that the column filter is working on.
        int32_t numEntered;
    };

    const T* NextRowOf(size_t numLevels);
    void EnterRow(size_t index, int32_t i, T* out);

    VexaBandRows<T>& bands;
    const VexaRect rect;
    const float lowestStep;
    OwnedArray<Level> levels;  // From the coarsest.
    SplitRow<T> line;
    OwnedArray<T> scaledRow;  // Without any level.
};

/// From a plane that is laid out as geometry/VexaSubbandLayout.h describes, into another. With a `start` of 0, the LL
/// band is not dequantised.
template <class T>
void InvDWT(Plane<const T> coefficients, const VexaRect& rect, int levels, const VexaBandValues& steps, int start,
            Plane<T> out);
