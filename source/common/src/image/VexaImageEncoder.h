/*
 * Holds the state of one image while it is encoded: its tiles with their coding contexts, the page
 * cache, the layer choices and the plan of the output stream. The public calls let the host
 * compress tiles and then write the image, or compress and write a tile at a time, and `stage` is
 * kept across those calls. The contexts that the private members work on are gathered from the
 * tile set. BeginProgress is a separate step after construction, as in IVexaImage::InitEncoder.
 */
#pragma once

#include "VexaLayerFormation.h"
#include "VexaTilePartWriter.h"
#include "image/VexaOptions.h"
#include "samples/VexaImageDataSource.h"
#include "tile/VexaTileSet.h"

/// Which extra channels a preview covers.
struct VexaPreviewSettings {
    // Both are off by default, and IVexaImage::BeginInit puts them back to that.
    bool alphaChannels = false;
    bool transparencyChannel = false;
};

/// An image in the encoder's role. Its members are in one file for each job: VexaImage_compress.cpp,
/// VexaImage_rate.cpp, VexaImage_write.cpp, VexaPreview.cpp and VexaZoom.cpp.
class VexaImageEncoder {
public:
    // The stream and the options are held by reference and must outlive the encoder. IVexaImage
    // declares its stream before its encoder, so the encoder is destroyed first.
    VexaImageEncoder(VexaOpenStream& stream, void* tempBase, VexaEncOpt& encodeOptions,
                     const VexaClientProcs& clientProcs);

    /// Ends the initialisation, once the image can answer what the host's callback may ask.
    void BeginProgress();

    const VexaTileSet& Tiles() const { return tiles; }
    // Kept apart from destruction because closing may raise an error. IVexaImage::Destroy calls it
    // before it closes the code stream.
    void CloseTempStream() { pageCache.Destroy(); }

    void CompressImage();
    void CompressTile(uint32_t tile);

    // These three return the bytes written, or what the interface reports for them.
    int64_t EncodeImage(uint32_t qualityPercent);
    int64_t WriteJPXHeaders();
    int64_t CompressAndWriteTile(uint32_t tile);

    /// Forms the layers, and returns the length that the file will have.
    int64_t OptimizeImage(uint32_t qualityPercent);
    uint32_t* FindQualityNumbersEmbedded(uint32_t& count);
    int64_t GetMaxCodeStreamLength() const;
    int64_t GetMinCodeStreamLength() const;
    int64_t GetAlphaChannelCodeStreamSize();
    int64_t GetTransparencyCodeStreamSize();
    int64_t UpdateCodestreamSize(uint32_t oldOrder, uint32_t bytes, uint32_t newOrder) const;
    int32_t NumProgressionStepsInEncodeImage();

    void GetPreviewDataOfRegion(uint32_t tile, std::optional<VexaRect> region, int32_t levels, bool firstComponentOnly,
                                const VexaPreviewSettings& settings);
    Owned<IVexaImageData> Zoom(uint32_t tile, uint32_t component, const VexaRect& region, float scale);

private:
    enum class Stage { kCompressing, kStreaming, kFinished };

    void CheckCodingOptions() const;
    void InitPageCache(void* tempBase);
    void InitTileComponents();
    // A negative absentComponent means that none is absent; otherwise the comparison counts as 1.
    // Four components give 4 with -1, and 3 with an absent component 3.
    int32_t NumCodedComponents() const { return tiles.numComponents - (tiles.absentComponent >= 0); }
    OwnedArray<IVexaImageData> FwdCompTransformTile(int32_t tile, int32_t count);
    OwnedArray<uint8_t> FetchRegionMask(int32_t tile);
    VexaTileEncParams ParamsOf(int32_t tile, int32_t c, const OwnedArray<uint8_t>& regionMask) const;
    void CodeTile(int32_t tile, int32_t* progressCount);
    void Account(int32_t tile, int sign);
    void RequireCompressed() const;

    /// The contexts of the components that are coded and that `select` takes, tile after tile.
    template <class Select>
    GrowingArray<VexaEncContext*> CollectContexts(int32_t firstTile, int32_t endTile, Select select) const {
        GrowingArray<VexaEncContext*> contexts;
        // Components run across and tiles down, so raster order keeps the contexts of a tile
        // together. Tiles 2 to 4 with three components visit tile 2 with 0, 1, 2 and then tile 3;
        // endTile itself is left out.
        ForEachPoint({0, firstTile, tiles.numComponents, endTile}, [&](int32_t c, int32_t tile) {
            // `select` is asked only about components that have a context. The pointers are
            // borrowed from the tile set, so the list must not be used after a context is replaced
            // or freed.
            if (VexaEncContext* context = tiles.Of(tile)[c].encContext.get(); context && select(c))
                contexts.Append(context);
        });
        return contexts;
    }
    template <class Select>
    int64_t SumLayerBytes(Select select) const;
    template <class Select>
    int64_t ComputePacketBytes(Select select) const;
    int32_t NumWrittenComponents() const;
    std::optional<int64_t> TilePartsIn(uint32_t order, int64_t numLayers) const;
    bool WritesExtraChannels() const;
    int64_t ExtraChannelsCodeSize() const;
    int64_t ExtraChannelsStreamSize() const;
    int64_t MinimumSize(int64_t base) const;
    int64_t ClampSize(int64_t size, int64_t base) const;
    uint32_t PercentOfFull(int64_t size) const;
    int64_t CorrectTargetSize(int64_t size);
    int64_t TargetOfFileSize();
    int64_t BytesAt(double bitsPerPixel) const;
    int64_t ComputeTargetSize(bool weighted);
    int64_t SizeFromQuality(uint32_t percent, bool weighted) const;
    template <class Visit>
    void ForEachQualityStep(uint32_t end, uint32_t step, int64_t target, bool weighted, Visit visit) const;
    GrowingArray<int64_t> ComputeLayerTargets(int64_t target, uint32_t mostLayers) const;
    void AllocateLayers();
    /// What a size target counts: the whole file, or the colour channels' packets (their code and its headers).
    enum class SizeMeasure { kFile, kColourPackets };
    int64_t MeasureSize(SizeMeasure measure) const;
    void FitSize(const VexaLayerSearch& search, SizeMeasure measure, int64_t goal, int64_t target);
    void FormLayers(const VexaLayerSearch& search, int64_t target, uint32_t mostLayers);
    int64_t SizeAroundPackets(uint32_t numLayers) const;
    int64_t EstimateFileSize() const;

    VexaOutBuffer BuildBoxes() const;
    // Being const, it can change only the plan that is passed in, so a caller may use a plan of
    // its own and leave streamPlan alone.
    VexaOutBuffer BuildMainHeader(VexaStreamPlan& plan, uint32_t numLayers) const;
    VexaOutBuffer PlanStream();
    void WriteBoxes(const VexaOutBuffer& boxes);
    void WriteTileParts(int32_t firstTile, int32_t endTile);

    void PreviewColourChannels(int32_t tile, const VexaRect& region, int r, bool firstComponentOnly);
    void PreviewExtraChannels(int32_t tile, const VexaRect& region, int r, const VexaPreviewSettings& settings);
    void PreviewExtraChannel(int32_t tile, int32_t c, const VexaRect& region, int r);

    VexaOpenStream& codeStream;
    // A reference, so changes that are made to the options between calls are seen here.
    VexaEncOpt& options;
    // Fixed at construction, so a later change of the options cannot switch the kind of coding
    // halfway through an image.
    const bool isIrreversible;
    OwnedEncOpt extraChannelOptions;
    VexaProgress progress;
    VexaImageDataSource imageDataSource;
    // Declared before the tiles, so it is still there while they are destroyed.
    VexaPageCache pageCache;
    VexaTileSet tiles;
    Stage stage = Stage::kCompressing;

    int32_t numCompressedTiles = 0;
    VexaSlopeRange slopes;
    int64_t codedBytesColour = 0;
    int64_t weightedBudget = 0;

    uint32_t quality = 0;
    bool layersFormed = false;
    // Empty means not yet known, which a size of 0 could not express. They are not mutable, so a
    // const member can read but not fill them.
    std::optional<int64_t> alphaSizeCache, transparencySizeCache;
    // Indices run from 0 to 100, enough for a quality in percent, and every entry starts at 0.
    std::array<uint32_t, 101> qualitySizes{};

    // A member rather than a local, so that it lasts from one call to the next when tiles are
    // written one at a time.
    VexaStreamPlan streamPlan;
    OwnedArray<bool> isTileWritten;  // While streaming.
};
