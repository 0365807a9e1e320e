#pragma once

#include <atomic>

#include "core/VexaBlkAllocator.h"
#include "geometry/VexaGeometry.h"
#include "vexa/Options.h"

/// The geometry and the box records of a decoded file. They last as long as the image that read them, or the parameter
/// record that shows them to the host.
class VexaFileRecords {
public:
    struct Release {
        void operator()(VexaFileRecords* records) const noexcept {
            if (--records->holders == 0) HostDelete()(records);
        }
    };

    VexaFileRecords() { geometry.isLent = true; }
    std::unique_ptr<VexaFileRecords, Release> Share() {
        ++holders;
        return {this, {}};
    }

    IVexaImageGeometry geometry;
    VexaBlkAllocator boxes;

private:
    std::atomic<int> holders = 0;
};

using SharedFileRecords = std::unique_ptr<VexaFileRecords, VexaFileRecords::Release>;

VexaEncOpt* CreateEncOpt();
VexaDecOpt* CreateDecOpt();

/// Destroys what those two have made, with what it owns.
struct OptionsDelete {
    void operator()(VexaEncOpt* options) const noexcept;
    void operator()(VexaDecOpt* options) const noexcept;
};

using OwnedEncOpt = std::unique_ptr<VexaEncOpt, OptionsDelete>;

void InitToDefaults(VexaEncOpt& options, const VexaImageGeometryParams& geometry);
void InitToDefaults(VexaEncOpt& options, VexaSize image, VexaSize tile, int32_t numComponents, uint32_t depth);
void CloneOptions(VexaEncOpt& destination, const VexaEncOpt& source);
void InitToDefaults(VexaDecOpt& options);

/// Sets the parameter record to the defaults for a file's geometry, and lets go of the file before.
void LendFileRecords(VexaDecOpt& options, VexaFileRecords& file);

inline constexpr int32_t kNoTargetCodeBytes = -1;

// The encoder writes these two fields so that they are not taken for the host's afterwards.
void StoreNumLayers(VexaEncOpt& options, uint32_t numLayers);
void StoreTargetCodeBytes(VexaEncOpt& options, int32_t bytes);
bool HostGaveTargetCodeBytes(const VexaEncOpt& options);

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

inline bool IsWrittenExtraChannel(const VexaEncOpt& options, int32_t c) {
    return !IsColorChannel(options, c) && IsWritten(options, c);
}

inline bool UsesComponentTransform(const VexaEncOpt& options) {
    return options.useMCT && options.numColorChannels >= 3;
}
