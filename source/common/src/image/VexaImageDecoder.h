#pragma once

#include "image/VexaMetadata.h"
#include "image/VexaOptions.h"
#include "syntax/VexaTilePartIndex.h"
#include "tile/VexaTile.h"
#include "tile/VexaTileSet.h"
#include "transform/VexaCompTransform.h"

/// What the host sets on an image between decode calls.
struct VexaDecodeSettings {
    int32_t orientation = 0;
    bool incremental = false;
};

/// The arguments that the decode calls share.
struct VexaDecodeArgs {
    uint32_t resolution, bitDepth, maxValue, minValue;
};

/// An image in the decoder's role. Its members are in one file for each job: VexaImage_open.cpp, VexaImage_decode.cpp
/// and VexaImage_roi.cpp.
class VexaImageDecoder {
public:
    /// Reads the boxes and the main header.
    VexaImageDecoder(VexaOpenStream& stream, VexaDecOpt& decodeOptions, const VexaDecodeSettings& decodeSettings);

    const VexaTileSet& Tiles() const { return tiles; }
    VexaMetadata Metadata() const;

    /// Planar, if `out` is NULL.
    void DecodeTile(uint32_t tile, const VexaDecodeArgs& args, IVexaImageData* out);
    void GetInterleavedColorData(uint32_t bitDepth, uint32_t tile, IVexaImageData* out);
    void DecodeImageWithoutSeeking(uint32_t bitDepth, uint32_t maxValue, uint32_t minValue);

    VexaSize EstimateSizeofRegionToDecode(uint32_t resolution, uint64_t budget, VexaPoint corner0, VexaPoint corner1);
    void DecodeImageRegion(const VexaDecodeArgs& args, IVexaImageData* out, VexaRect* rect);
    bool CompletedDecoding() const { return regionCompleted; }
    void SkipDecodingOfAlphaChannels();

    /// Of every route. Only the tests that show what other decoders make of a file change it.
    VexaReconstructionRule reconstruction = VexaReconstructionRule::kLibrary;

private:
    /// A region and its steps, in the coordinates of one orientation. Steps go row by row and end at the edges of
    /// tiles.
    struct RegionPlan {
        VexaRect region;
        VexaSize stepSize;
        VexaPoint next;
        int32_t orientation;
    };

    /// The step that a plan has come to.
    struct RegionStep {
        int32_t tile;
        VexaRect rect;  // On the reference grid.
        VexaPoint next;
        bool isLastOfTile;
    };

    void ReadHeaders();
    void CheckBoxesAgainstSIZ() const;
    void RecordParameters();
    void InitTileComponents();

    VexaOutputFormat FormatOf(const VexaDecodeArgs& args) const;
    VexaTile& OpenTile(int32_t tile);
    void ReadAndFinishTile(int32_t tile, VexaTileRequest request, const VexaOutputFormat& format, IVexaImageData* out);
    void ReadTileRandomAccess(int32_t tile, const VexaTileRequest& request);
    bool ReadTileInOrder(int32_t tile, const VexaTileRequest& request);
    void FinishTile(int32_t tile, const VexaTileRequest& request, const VexaOutputFormat& format, IVexaImageData* out);
    void ReconstructTile(VexaTile& tile, const VexaTileRequest& request, const VexaOutputFormat& format,
                         std::span<IVexaImageData> planes, IVexaImageData* pixels) const;
    int32_t ColorComponent(int32_t k) const;
    VexaTriple ColorComponents() const;
    std::optional<VexaTriple> TransformedComponents(const VexaTile& tile, const VexaTileRequest& request,
                                                    const VexaOutputFormat& format) const;
    bool CanUseFast8BitPath(const VexaTriple& triple, const VexaOutputFormat& format) const;
    bool NeedsYCCToRGB() const;
    void Interleave(int32_t tile, uint32_t bitDepth, IVexaImageData& out);
    void DropEmptyOutputs(int32_t tile);

    VexaSize PlanRegionWindows(int resolution, uint64_t budget) const;
    RegionStep NextRegionStep() const;
    void ResetRegion();

    VexaDecOpt& options;
    const VexaDecodeSettings& settings;
    VexaDecDataMgr input;
    const SharedFileRecords file;
    VexaEncOpt parameters{};  // A copy, as the options may go on to serve another image.
    std::optional<VexaFileFormatInfo> fileFormat;
    VexaMainHeader mainHeader;
    VexaTilePartIndex tilePartIndex;
    OwnedArray<VexaCodingParams> componentParams;
    VexaTileSet tiles;
    OwnedArray<Owned<VexaTile>> openTiles;  // Between calls, only those whose data may be needed again.
    OwnedArray<bool> headerRead;            // By tile, on a stream that cannot seek.

    std::optional<RegionPlan> plan;
    bool regionCompleted = false;
    int32_t regionTile = 0;  // The one whose components may have block pools.
    bool regionTileIsPassed = false;
};
