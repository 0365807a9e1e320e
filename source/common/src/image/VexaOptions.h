#pragma once

#include "core/VexaBlkAllocator.h"
#include "geometry/VexaGeometry.h"
#include "vexa/Options.h"

/// Destroys options with what they own.
struct OptionsDelete {
    void operator()(VexaEncOpt* options) const noexcept;
    void operator()(VexaDecOpt* options) const noexcept;
};

using OwnedEncOpt = std::unique_ptr<VexaEncOpt, OptionsDelete>;

void InitToDefaults(VexaEncOpt& options, const VexaImageGeometryParams& geometry);
void InitToDefaults(VexaEncOpt& options, VexaSize image, VexaSize tile, int32_t numComponents, uint32_t depth);
void CloneOptions(VexaEncOpt& destination, const VexaEncOpt& source);
void InitToDefaults(VexaDecOpt& options);

/// Makes a decoder's parameter record the owner of the arena that its box records lie in, in place of the last file's.
void AdoptBoxRecords(VexaEncOpt& params, Owned<VexaBlkAllocator> arena) noexcept;

/// Whether a component is the mask of the region of interest, which is never coded.
inline bool IsAlphaComponent(const VexaEncOpt& options, int32_t c) {
    return options.hasAlpha && c == options.alphaComponent;
}

inline bool IsTransparency(const VexaEncOpt& options, int32_t c) {
    return options.hasTransparency && static_cast<uint32_t>(c) == options.transparencyComponent;
}

inline bool IsColorChannel(const VexaEncOpt& options, int32_t c) {
    return static_cast<uint32_t>(c) < options.numColorChannels;
}

/// Whether a component goes into the code stream.
inline bool IsWritten(const VexaEncOpt& options, int32_t c) {
    return IsColorChannel(options, c) || (options.writeExtraChannels && !IsAlphaComponent(options, c) &&
                                          (options.writeTransparency || !IsTransparency(options, c)));
}

inline bool UsesComponentTransform(const VexaEncOpt& options) {
    return options.useMCT && options.numColorChannels >= 3;
}
