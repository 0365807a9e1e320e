#pragma once

#include "tile/VexaImageMap.h"
#include "tile/VexaPacketReader.h"

/// The indices of three components.
using VexaTriple = std::array<int32_t, 3>;

/// What a call wants of a tile.
struct VexaTileRequest {
    int resolution;
    /// Only this part of the tile, on the reference grid at that resolution.
    std::optional<VexaRect> window = std::nullopt;
    /// Components marked `skipDecoding` are not wanted.
    bool isRegionStep = false;
    /// Keep the bytes of every code-block, for later requests.
    bool keepAll = false;
    /// Start from the reconstruction of a lower resolution if one is kept, and keep this one unless it is full size.
    bool isIncremental = false;
    /// The input can find the next tile-part by itself, so reading may stop after the last packet wanted.
    bool isRandomAccess = false;
};

/// A tile while its tile-parts are read: the coding parameters in force, the trees, and the place in the progression.
class VexaTile {
public:
    VexaTile(const VexaMainHeader& mainHeader, const VexaRect& tileRect, std::span<IVexaTileComponent> tileComponents);

    /// Reads the tile-part at whose SOT the input stands.
    void DecodePackets(VexaDecDataMgr& input, const VexaTileRequest& request);
    /// Goes on where a request for a lower resolution stopped.
    void ResumePackets(VexaDecDataMgr& input, const VexaTileRequest& request);

    bool IsStarted() const { return lastTilePart >= 0; }
    int32_t NextTilePart() const { return lastTilePart + 1; }
    bool IsCutShort() const { return isCutShort; }
    /// Read in order, whether the tile's data have ended early because the stream has, so that no tile-part follows.
    bool IsPlaceLost() const { return isPlaceLost; }
    bool HasAllTileParts() const { return numTileParts != 0 && NextTilePart() >= numTileParts; }
    bool HasAllPacketsOf(int resolution) const;
    bool KeepsAll() const { return keepsAll; }
    /// Whether no byte up to that resolution has been passed over.
    bool HasKept(int resolution) const { return resolution < numResolutionsKept; }
    bool UsesMCT() const { return codingStyle->useMCT; }
    bool IsWanted(int32_t c, const VexaTileRequest& request) const;
    bool AreWanted(const VexaTriple& triple, const VexaTileRequest& request) const {
        return std::ranges::all_of(triple, [&](int32_t c) { return IsWanted(c, request); });
    }

    /// What the request covers of a component, before the component transform.
    IVexaImageData Reconstruct(int32_t c, const VexaTileRequest& request, VexaT1Dec& decoder);
    /// The same for three 8-bit components that are not subsampled, taken through the inverse component transform to
    /// the host's samples: into three planes, or interleaved into one.
    void ReconstructTo8Bit(const VexaTriple& triple, const VexaTileRequest& request, VexaT1Dec& decoder,
                           std::span<IVexaImageData* const> out);
    /// Whether three components have one wavelet, as a component transform requires.
    bool ShareWavelet(const VexaTriple& triple) const;
    /// Enlarges such a plane of a subsampled component to what the request covers of the tile.
    void Resample(IVexaImageData& plane, int32_t c, const VexaTileRequest& request) const;

private:
    bool ReadTilePartHeader(VexaDecDataMgr& input, VexaMainHeader& header);
    void ApplyCodingStyles(const VexaMainHeader& header);
    void ApplyQuantisation(const VexaMainHeader& header);
    void InitDecode(const VexaTileRequest& request);
    void WalkPackets(VexaDecDataMgr& input, const VexaTileRequest& request);

    template <class T>
    void TransformTo8Bit(const VexaTriple& triple, const VexaTileRequest& request, VexaT1Dec& decoder,
                         std::span<IVexaImageData* const> out);

    VexaKeep WhatToKeep(const VexaPacket& packet, const VexaTileRequest& request) const;
    VexaRect TargetOf(const VexaTileRequest& request) const;
    VexaRect SourceOf(int32_t c, const VexaTileRequest& request) const;

    const VexaMainHeader& main;
    const VexaRect rect;
    const std::span<IVexaTileComponent> components;

    VexaBlkAllocator allocator;
    const VexaCodingStyle* codingStyle;
    std::span<VexaCodingParams> params;
    std::span<VexaTileCompTree> trees;
    VexaProgression progression;
    std::array<int64_t, kMaxLevels + 1> packetsLeft{};  // By resolution.

    int32_t lastTilePart = -1;
    int32_t numTileParts = 0;
    int64_t resumePosition = 0;
    int numResolutionsKept = kMaxLevels + 1;
    bool hasOwnChanges = false;
    bool keepsAll = false;
    bool isCutShort = false;
    bool isPlaceLost = false;
};
