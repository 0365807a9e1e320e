// The component transforms of T.800 Annex G, and the import of the host's samples. Planes of integers take the
// reversible transform (RCT) and planes of floats the irreversible one (ICT).
#pragma once

#include <array>

#include "samples/VexaImageData.h"

/// Three planes of one size and type.
using VexaColorPlanes = std::array<IVexaImageData*, 3>;

/// A plane of the host's samples, centred on zero.
IVexaImageData ImportSamples(const IVexaImageData& samples, int32_t depth, VexaBufferType type);

void FwdCompTransform(const VexaColorPlanes& planes);
void InvCompTransform(const VexaColorPlanes& planes);
/// The inverse transform of a run of pixels and their conversion to plain 8-bit samples, in one pass.
template <class T>
void InvCompTransformTo8Bit(const std::array<const T*, 3>& in, size_t count, const std::array<uint8_t*, 3>& out);

/// On the host samples that components of those precisions have become. Depths other than 8 and 16 are left as they
/// are.
void ConvertYCCToRGB(const VexaColorPlanes& planes, const std::array<int32_t, 3>& precisions,
                     const VexaOutputFormat& format);
