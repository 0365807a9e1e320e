// The option objects. An image borrows its options from its initialisation until it is destroyed. An encoder writes
// into them, so a VexaEncOpt serves one image at a time. `internal` and `reserved` are the library's.
#pragma once

#include "vexa/Boxes.h"
#include "vexa/Geometry.h"

struct VEXA_API VexaClientData {
    void* data;
    int32_t value;
};

/// How the encoder chooses the size of the file. Any other value acts as kVexaRateQuality, but that an optimisation
/// does not take its argument (see VexaImageOptimizeImage).
///
/// Two percentages take part. The argument of VexaImageEncodeImage is the target of kVexaRateQuality,
/// kVexaRateQualityAlt and kVexaRateWeightedQuality, and it spaces the layers that lead up to the target of
/// kVexaRateCodeBytes, kVexaRateBitsPerPixel and kVexaRateColourBitsPerPixel; the other modes, and `lossless`, ignore
/// it. The options' `quality`, as it is when the tiles are compressed, sets the steps of kVexaRateNoAllocation and
/// coarsens the finest bands of kVexaRateWeightedQuality. Until an encode or an optimisation has taken its argument,
/// it also stands in for that (in VexaImageFindQualityNumbersEmbedded and the progress total).
enum VexaRateMode : uint32_t {
    kVexaRateQuality = 0,     ///< A percentage of the coded bytes: the argument of VexaImageEncodeImage.
    kVexaRateQualityAlt = 2,  ///< The same.
    /// `targetFileSize`, with all boxes. Unless even quality 1 is larger, the file is at most 0.5 % over, and by less
    /// than 512 bytes; it may take fewer layers to get there. The other size targets keep the same bounds.
    kVexaRateFileSize = 3,
    /// `psnrTarget`, against a peak of 255 at every depth. It is estimated, not measured, and usually met within 2 dB;
    /// the 5/3 wavelet above 8 bits may fall up to 3.5 dB short of a target above 45 dB. With useMCT it is that of the
    /// luminance, which the 5/3 wavelet exceeds by about 4 dB to make up for the chroma.
    kVexaRatePsnr = 4,
    /// Nothing is cut: `quality` sets the 9/7 step sizes, and the 5/3 wavelet loses nothing. With a region of
    /// interest, the 9/7 wavelet gives the region the steps of quality 100 and only the background those of `quality`,
    /// whatever `alphaWeight` is: at quality 10 a photograph of 2268 x 1512 takes 50,871 bytes, and 322,985 with a
    /// region of 512 x 512. The 5/3 wavelet codes the same with a region as without. Needs no temporary stream. This
    /// library decodes each 9/7 coefficient as the encoder rounded it; a decoder that reconstructs at the middle of the
    /// interval shows 3.2 to 4.1 dB less for the photograph of README.md at quality 20 to 95, and 35 dB for its green
    /// cut to 3 bits at quality 50, where this library shows 59 dB.
    kVexaRateNoAllocation = 5,
    /// `targetBytes` of the colour channels' packets: their code and its headers, without SOP or EPH markers.
    kVexaRateCodeBytes = 6,
    kVexaRateBitsPerPixel = 9,         ///< `bitsPerPixel`, of the whole file as kVexaRateFileSize counts it.
    kVexaRateColourBitsPerPixel = 10,  ///< `colourBitsPerPixel`, of the colour channels' packets.
    /// As kVexaRateQuality; a low `quality` in the options also coarsens the finest 9/7 bands.
    kVexaRateWeightedQuality = 11,
};

/// All five are decoded; RPCL and PCRL are not written.
enum VexaProgressionOrder : uint32_t { kVexaLRCP = 0, kVexaRLCP = 1, kVexaRPCL = 2, kVexaPCRL = 3, kVexaCPRL = 4 };

enum VexaAlphaMode : uint32_t {
    /// The region is scaled above the background (an RGN segment), and a layer takes all of it before any of the
    /// background; the final LL band counts as region. Where the shift would take more than 31 bit-planes, as it always
    /// does from 13 bits of depth on, the encoder changes the mode to the next.
    kVexaAlphaShift = 1,
    /// The code-blocks that touch the region weigh more when the layers are formed. kVexaRateNoAllocation forms none,
    /// and favours the region by its steps instead.
    kVexaAlphaWeight = 2,
};

/// Describes an image to write, or one that was read (VexaDecOpt::params). Defaults are in brackets. The other
/// fields default to 0 or NULL, but for those marked [kept], which initialising leaves as they are.
///
/// The first `numColorChannels` components are colour channels. The others are extra channels, always coded without
/// loss; one of them may be the transparency, and one the "alpha" component, which is not written but marks the region
/// of interest with its non-zero samples.
///
/// Assignment copies the pointers and not what they point to, so of two such copies only one may be destroyed. But a
/// copy of VexaDecOpt::params owns nothing, and is destroyed as any other options are.
struct VEXA_API VexaEncOpt {
    uint32_t width, height;          ///< These five repeat the geometry, which is what the encoder reads.
    uint32_t tileWidth, tileHeight;  ///< [kept] by all but VexaEncOptInitToDefaults.
    uint32_t numComponents;
    uint32_t unused0;              ///< [kept], as are the other unused fields.
    IVexaImageGeometry* geometry;  ///< Owned. Fill it anew for offsets, or for components of different depths.
    uint64_t internal;

    uint32_t hasAlpha;
    int32_t alphaComponent;       ///< [-1]
    uint32_t alphaMode;           ///< A VexaAlphaMode [1]; the encoder makes it 2 with kVexaRateNoAllocation.
    uint32_t alphaWeight;         ///< [100]; 1 is no preference, 100 weighs 256 times. Not read without layers.
    uint32_t writeExtraChannels;  ///< [1]; 0 drops the transparency too.
    uint32_t numColorChannels;    ///< [all components]; lower it to have a transparency or an alpha component.
    uint32_t hasTransparency;
    uint32_t writeTransparency;      ///< [1]
    uint32_t transparencyComponent;  ///< [kept]
    uint32_t transparencyType;       ///< kVexaOpacityChannel [1] or kVexaPremultipliedChannel.
    /// [0], also for RGB: set it to transform the first three colour channels, which must be of one depth.
    uint32_t useMCT;
    uint32_t unused1;

    // All of these are borrowed.
    VexaClientData* comment;  ///< A COM segment: `value` bytes at `data`, 65,531 at most.
    /// Without it, sRGB for three colours or more (after a palette), else grey. A file whose first specification of a
    /// known method is not ColorSpecIsJP2Compatibile is branded JPX and not JP2.
    VexaColorSpecList* colorSpecs;
    uint32_t hasXML, numXML;
    VexaXMLBox* xmlBoxes;
    uint32_t hasUUID, numUUID;
    VexaUUIDBox* uuidBoxes;
    uint32_t hasResolution;
    float resolutionX, resolutionY;  ///< Pixels per inch.
    uint32_t hasChannelDefs;
    VexaChannelDefs* channelDefs;  ///< Read by the queries only: the box that is written follows the fields above.
    uint32_t hasPalette;
    VexaPalette* palette;

    uint32_t numLevels;  ///< [5], 32 at most.
    /// The 9/7 wavelet [1] or the 5/3 (0). Decoders that reconstruct at the middle of the interval show this
    /// encoder's lossy 9/7 files lower than this library does, by 2 to 5 dB for the photograph of README.md, and its
    /// lossy 5/3 files within 1 dB of it, but for the code-block styles below. This library shows other encoders' lossy
    /// 5/3 files lower than they do, by up to 11 dB with 8 levels.
    uint32_t isIrreversible;
    uint32_t rateMode;  ///< A VexaRateMode.
    uint32_t lossless;  ///< Keep every coded byte. That is exact only with the 5/3 wavelet.
    /// [kept], 1 to 100; 0 counts as 1 and more as 100, but for the steps of kVexaRateNoAllocation, which 0 makes
    /// coarser than 1. The encoder stores the percentage that a file size stands for. Which quality counts where: see
    /// VexaRateMode.
    uint32_t quality;
    uint32_t targetFileSize;  ///< [kept]
    uint32_t targetBytes;     ///< [kept]. Of the colour channels' packets.
    uint32_t unused2[2];
    uint32_t bitsPerPixel;        ///< [kept]. Of the whole file.
    uint32_t colourBitsPerPixel;  ///< [kept]. Of the colour channels' packets.
    /// [-1]. A value that the host stores takes the place of the search for `targetFileSize`. The encoder stores the
    /// code bytes that it has aimed at or formed, and does not take those for the host's.
    int32_t targetCodeBytes;
    uint32_t progressPerStage;  ///< Each stage makes a progress report of its own.
    uint32_t numLayers;         ///< [1]. Forming the layers overwrites it with the count chosen, usually 6.
    uint32_t* layerValues;      ///< Owned (from the memory table's malloc), `numLayers` entries; only cloned.
    uint32_t progressionOrder;  ///< A VexaProgressionOrder [RLCP].
    uint32_t xcb, ycb;          ///< Code-block exponents [5, 5]: 2 or more, 12 at most together, ycb 5 at most.

    /// Code-block styles. `bypass` and `verticallyCausal` are neither applied nor announced, and every termination is
    /// predictable. With the lossy 5/3 wavelet, `termAll` or `segmentationSymbols` and small low bands, as with 8
    /// levels in tiles, a decoder that reconstructs at the middle of the interval sees whole tiles shifted: the
    /// encoder leaves out a band's last refinements, which tell only zeros and gain this library nothing. For the
    /// photograph of README.md in tiles of 256 x 256 at quality 50 it shows 35.1 dB with `termAll` and 40.6 with
    /// `segmentationSymbols`, where this library shows 47.7.
    uint32_t bypass, resetContexts, termAll, verticallyCausal, predictableTerm, segmentationSymbols;
    uint32_t useSOP, useEPH;
    uint32_t PPx, PPy;  ///< [15, 15]. No precinct partition is coded, whatever they hold.
    /// Divides the band gains from which the 9/7 step sizes are chosen, where they are: below 8 bits outside
    /// kVexaRateNoAllocation, and for the background of a region with it. 0 stands for 1.
    float gainScale;
    float psnrTarget;  ///< [40] dB.
    uint32_t unused3;
    uint32_t* extraValues;  ///< Owned as `layerValues` is, `extraCount` entries.
    uint32_t extraCount;
    uint32_t hasGML;
    VexaGMLData* gmlData;  ///< Borrowed.
    uint8_t reserved[228];
};

struct VEXA_API VexaDecOpt {
    /// Take the three colour channels for YCbCr although the code stream signals no transform. It acts on 8-bit
    /// channels that are not subsampled and are decoded to plain 8-bit output, turned or not, and on the subsampled
    /// channels of a JP2 file decoded to 8 or 16 bits.
    uint32_t applyColorTransform;
    uint32_t unused0[3];
    float unused1;
    /// Initialising a decoder fills it with the file's geometry and boxes, and with the main header's levels, layers,
    /// order, wavelet and useMCT; `targetFileSize` is the length of the code-stream box's contents, but 0 for a bare
    /// code stream and for a box that runs to the end of the file, as the encoder writes it to a stream that cannot
    /// seek. `hasAlpha` is 1 where the main header has an RGN segment, whatever its shift. No tile-part header
    /// has been read by then: one may change the coding for its tile, and a region that only they shift, as in this
    /// library's own files, leaves `hasAlpha` 0. Decoding follows the tile-part headers all the same.
    ///
    /// WHAT IT POINTS TO ENDS WITH THE OPTIONS that were initialised, whatever has been assigned from it or from them.
    /// The geometry and the boxes also end when those options are initialised again or open another file. Only the
    /// image that read them holds them for longer: until it is destroyed.
    VexaEncOpt* params;
    uint8_t reserved[64];
};

extern "C" {

/// Zeroed options that the host initialises and destroys; NULL when out of memory.
VEXA_API VexaEncOpt* VexaEncOptCreate();
/// Sets the defaults, for an image of components of one depth. A geometry and arrays that the options held are NOT
/// freed, and become the host's (VexaImageGeometryDestroy). 0, kVexaOutOfMemory, or kVexaBadArgument for NULL options.
/// A tile size of 0 either way is taken here and refused by VexaImageInitEncoderEx, with kVexaBadArgument; a tile
/// larger than the image makes one tile. A grid of 32,767 or more either way is written, but this library's decoder
/// refuses it with kVexaOutOfRange.
VEXA_API int32_t VexaEncOptInitToDefaults(VexaEncOpt* options, uint32_t width, uint32_t height, uint32_t tileWidth,
                                          uint32_t tileHeight, int32_t numComponents, uint32_t bitDepth);
/// The same with a copy of `geometry`; kVexaBadArgument if that is NULL.
VEXA_API int32_t VexaEncOptInitToDefaultsUsingImageGeometry(VexaEncOpt* options, IVexaImageGeometry* geometry);
/// Sets the defaults, then copies what decides how samples are coded: the geometry, the colour and alpha components,
/// the transforms, layers, order, code-blocks, rate mode and the two owned arrays. Targets, markers, transparency and
/// boxes are not copied. Layers that an encode has added get a value of 0. Returns 0, kVexaBadArgument for a NULL
/// source or destination or a source without a geometry, or kVexaOutOfMemory.
VEXA_API int32_t VexaEncOptClone(VexaEncOpt* destination, VexaEncOpt* source);
/// The options' own geometry.
VEXA_API IVexaImageGeometry* VexaEncOptGetGeomParams(VexaEncOpt* options);
/// Frees options from VexaEncOptCreate, and what they own. Returns 0, also for NULL.
VEXA_API int32_t VexaEncOptDestroy(VexaEncOpt* options);

/// Options that the host initialises and destroys, zeroed but for `reserved`; NULL when out of memory.
VEXA_API VexaDecOpt* VexaDecOptCreate();
/// Gives the options an empty `params`, which a decoder requires. 0, kVexaOutOfMemory, or kVexaBadArgument for NULL.
/// Options that are not from VexaDecOptCreate, or have been overwritten as a whole, get a new record each time, which
/// the host frees with VexaEncOptDestroy.
VEXA_API int32_t VexaDecOptInitToDefaults(VexaDecOpt* options);
/// Frees options from VexaDecOptCreate, with their own `params`. Returns 0, also for NULL.
VEXA_API int32_t VexaDecOptDestroy(VexaDecOpt* options);
}
