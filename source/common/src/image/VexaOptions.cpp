/*
 * Creates, defaults, copies and destroys the encoder's and the decoder's options. The host sees
 * base classes of larger allocations, and a few notes in `reserved` tell which field values the
 * library itself has left there. Encoder options own a geometry and two arrays, while a decoder's
 * parameter record borrows its geometry from a file and holds a share of that file. InitToDefaults
 * must have set `params` before LendFileRecords uses it. Setting defaults overwrites owning
 * pointers without freeing what they pointed to.
 */
#include "image/VexaOptions.h"

#include <cstring>

namespace {

// The host may assign options, keep them on its stack, and destroy what an initialisation has replaced. So no pointer
// in them proves that they own what it points to. What the library must know for certain lies behind the fields of the
// objects that it allocates, where no assignment reaches it.

struct AllocatedEncOpt : VexaEncOpt {
    SharedFileRecords file;  // Of a decoder's parameter record.
    bool isPartOfDecOpt = false;
};

struct AllocatedDecOpt : VexaDecOpt {
    AllocatedEncOpt record;
};

// What concerns the fields themselves is noted in `reserved`, and so is copied with them.

struct EncOptNotes {
    // Serves for comparing addresses and is not followed, since the geometry may have ended before
    // the options do.
    const IVexaImageGeometry* lentGeometry;
    const uint32_t* layerValues;
    uint32_t numLayerValues;
    uint32_t numLayers;  // These two as the encoder has left them.
    int32_t targetCodeBytes;
};

struct DecOptNotes {
    const VexaDecOpt* allocated;  // The options themselves, if they are an AllocatedDecOpt.
    AllocatedEncOpt* record;
};

template <class Notes, class Options>
Notes Read(const Options& options) {
    Notes notes;
    // The notes are copied as bytes because `reserved` holds no object of their type. They must
    // stay trivially copyable and fit into it.
    std::memcpy(&notes, options.reserved, sizeof(notes));
    return notes;
}

template <class Notes, class Options>
void Write(Options& options, const Notes& notes) {
    std::memcpy(options.reserved, &notes, sizeof(notes));
}

uint32_t NumLayerValues(const VexaEncOpt& options) {
    const auto notes = Read<EncOptNotes>(options);
    if (!options.layerValues) return 0;
    // The noted length holds while both pointer and count are as the encoder left them. If it cut
    // 5 values to 3 layers, the array still counts 5 values; once the host sets numLayers to 4, it
    // counts 4.
    const bool isAsLeft = options.layerValues == notes.layerValues && options.numLayers == notes.numLayers;
    return isAsLeft ? notes.numLayerValues : options.numLayers;
}

void FreeOwned(AllocatedEncOpt& options) noexcept {
    // Each pointer is nulled as it is freed, because a record inside decoder options lives on
    // after this and may come here again.
    IVexaImageGeometry* geometry = std::exchange(options.geometry, nullptr);
    // A lent geometry may be gone by now.
    if (geometry != Read<EncOptNotes>(options).lentGeometry) GeometryDelete()(geometry);
    HostDelete()(std::exchange(options.extraValues, nullptr));
    HostDelete()(std::exchange(options.layerValues, nullptr));
    options.file.reset();
}

void SetDefaults(VexaEncOpt& o, IVexaImageGeometry* geometry) {
    o.geometry = geometry;
    o.width = geometry->GetParams().Xsiz;
    o.height = geometry->GetParams().Ysiz;
    o.numComponents = geometry->GetParams().numComponents;
    o.layerValues = o.extraValues = nullptr;
    // The notes must agree with the fields set here, or the defaults would pass for values from
    // the host.
    Write(o, EncOptNotes{geometry->isLent ? geometry : nullptr, nullptr, 0, 0, kNoTargetCodeBytes});

    o.hasAlpha = o.hasTransparency = o.useMCT = 0;
    o.alphaComponent = -1;
    o.alphaMode = kVexaAlphaShift;
    o.alphaWeight = 100;
    o.writeExtraChannels = o.writeTransparency = 1;
    o.numColorChannels = o.numComponents;
    o.transparencyType = kVexaOpacityChannel;

    o.hasXML = o.numXML = o.hasUUID = o.numUUID = o.hasResolution = o.hasChannelDefs = o.hasPalette = o.hasGML = 0;
    o.resolutionX = o.resolutionY = 0;
    o.comment = nullptr;
    o.colorSpecs = nullptr;
    o.xmlBoxes = nullptr;
    o.uuidBoxes = nullptr;
    o.channelDefs = nullptr;
    o.palette = nullptr;
    o.gmlData = nullptr;

    o.numLevels = 5;
    o.isIrreversible = 1;
    o.rateMode = kVexaRateQuality;
    o.lossless = o.progressPerStage = o.extraCount = 0;
    o.targetCodeBytes = kNoTargetCodeBytes;
    o.numLayers = 1;
    o.progressionOrder = kVexaRLCP;
    o.xcb = o.ycb = 5;
    o.bypass = o.resetContexts = o.termAll = o.verticallyCausal = o.predictableTerm = o.segmentationSymbols = 0;
    o.useSOP = o.useEPH = 0;
    o.PPx = o.PPy = 15;
    o.gainScale = 0;
    o.psnrTarget = 40;
}

OwnedArray<uint32_t> Filled(size_t count, uint32_t value) {
    OwnedArray<uint32_t> array(count);
    std::ranges::fill(array, value);
    return array;
}

}  // namespace

VexaEncOpt* CreateEncOpt() {
    // The result must go back through OptionsDelete, as the allocation is larger than the type
    // returned.
    return MakeOwned<AllocatedEncOpt>().release();
}

VexaDecOpt* CreateDecOpt() {
    AllocatedDecOpt* options = MakeOwned<AllocatedDecOpt>().release();
    options->record.isPartOfDecOpt = true;
    Write(*options, DecOptNotes{options, nullptr});
    return options;
}

void OptionsDelete::operator()(VexaEncOpt* options) const noexcept {
    // The downcast holds just for options made by CreateEncOpt or embedded in an AllocatedDecOpt,
    // not for a VexaEncOpt of the host's own.
    auto* allocated = static_cast<AllocatedEncOpt*>(options);
    if (!allocated) return;
    FreeOwned(*allocated);
    // An embedded record is emptied, but its memory belongs to the decoder options around it.
    if (!allocated->isPartOfDecOpt) HostDelete()(allocated);
}

void OptionsDelete::operator()(VexaDecOpt* options) const noexcept {
    HostDelete()(static_cast<AllocatedDecOpt*>(options));
}

void InitToDefaults(VexaEncOpt& options, const VexaImageGeometryParams& geometry) {
    // The geometry has an owner until Init is done, so an exception there frees it and leaves the
    // options untouched.
    auto copy = MakeOwned<IVexaImageGeometry>();
    copy->Init(geometry);
    SetDefaults(options, copy.release());
}

void InitToDefaults(VexaEncOpt& options, VexaSize image, VexaSize tile, int32_t numComponents, uint32_t depth) {
    const auto count = static_cast<uint32_t>(numComponents);
    const OwnedArray<uint32_t> depths = Filled(count, depth), ones = Filled(count, 1);
    InitToDefaults(options, {count, depths.data(), image.width, image.height, 0, 0, ones.data(), ones.data(),
                             tile.width, tile.height, 0, 0});
    options.tileWidth = tile.width;
    options.tileHeight = tile.height;
    options.internal = 0;
}

void CloneOptions(VexaEncOpt& destination, const VexaEncOpt& source) {
    const VexaEncOpt from = source;  // The two may be one.
    Require(from.geometry, kVexaBadArgument);
    OwnedArray<uint32_t> layerValues(from.layerValues ? from.numLayers : 0);
    // The clone's array gets numLayers entries, since its fresh notes know of no other length. The
    // smaller count bounds the copy: 5 layers with 3 values copy 3, and 3 layers with 5 values
    // also copy 3.
    MemCopy(layerValues.data(), from.layerValues, std::min(from.numLayers, NumLayerValues(from)) * sizeof(uint32_t));
    auto extraValues = OwnedArray<uint32_t>::CopyOf(from.extraValues, from.extraValues ? from.extraCount : 0);
    // The arrays above are allocated first, so that a failure among them leaves the destination as
    // it was.
    InitToDefaults(destination, from.geometry->GetParams());

    using O = VexaEncOpt;
    // Fields named neither here nor below keep their defaults, among them hasTransparency,
    // targetCodeBytes and the box pointers.
    for (uint32_t O::*field :
         {&O::hasAlpha, &O::numColorChannels, &O::useMCT, &O::numLevels, &O::isIrreversible, &O::numLayers,
          &O::progressionOrder, &O::xcb, &O::ycb, &O::bypass, &O::resetContexts, &O::termAll, &O::verticallyCausal,
          &O::predictableTerm, &O::segmentationSymbols, &O::PPx, &O::PPy, &O::rateMode, &O::extraCount}) {
        destination.*field = from.*field;
    }
    destination.alphaComponent = from.alphaComponent;
    destination.gainScale = from.gainScale;
    destination.psnrTarget = from.psnrTarget;
    destination.layerValues = layerValues.release();
    destination.extraValues = extraValues.release();
}

void InitToDefaults(VexaDecOpt& options) {
    auto notes = Read<DecOptNotes>(options);
    // A copy of the options carries this note to another address, so the comparison fails for it
    // and it gets a record of its own instead of sharing the embedded one.
    if (notes.allocated == &options) {
        notes.record = &static_cast<AllocatedDecOpt&>(options).record;
        notes.record->file.reset();
        // Assigning through the base clears the host's fields but spares isPartOfDecOpt, without
        // which OptionsDelete would try to free the embedded record.
        static_cast<VexaEncOpt&>(*notes.record) = {};
    } else {
        notes = {nullptr, MakeOwned<AllocatedEncOpt>().release()};
    }
    options.params = notes.record;
    Write(options, notes);
}

void LendFileRecords(VexaDecOpt& options, VexaFileRecords& file) {
    SetDefaults(*options.params, &file.geometry);
    // The new share is taken before the old one is dropped. If the same file is lent again, its
    // count goes from 1 to 2 and back, and does not touch 0, which would destroy it.
    SharedFileRecords share = file.Share();
    if (AllocatedEncOpt* record = Read<DecOptNotes>(options).record; record == options.params) {
        record->file = std::move(share);
    } else {
        static_cast<void>(share.release());  // A record of the host's own making has no known end.
    }
}

void StoreNumLayers(VexaEncOpt& options, uint32_t numLayers) {
    auto notes = Read<EncOptNotes>(options);
    // This must come before numLayers changes. For a host's array of 5 values it gives 5 here, but
    // afterwards it would give the new count.
    notes.numLayerValues = NumLayerValues(options);
    notes.layerValues = options.layerValues;
    notes.numLayers = options.numLayers = numLayers;
    Write(options, notes);
}

void StoreTargetCodeBytes(VexaEncOpt& options, int32_t bytes) {
    auto notes = Read<EncOptNotes>(options);
    notes.targetCodeBytes = options.targetCodeBytes = bytes;
    Write(options, notes);
}

bool HostGaveTargetCodeBytes(const VexaEncOpt& options) {
    // A value is the host's if it is neither the default nor the last one stored. After
    // StoreTargetCodeBytes with 5000, 5000 is the encoder's and 6000 the host's.
    return options.targetCodeBytes != kNoTargetCodeBytes &&
           options.targetCodeBytes != Read<EncOptNotes>(options).targetCodeBytes;
}
