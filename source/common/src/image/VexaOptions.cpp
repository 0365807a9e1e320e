#include "image/VexaOptions.h"

#include <array>
#include <bit>

namespace {

void FreeOwned(VexaEncOpt& options) noexcept {
    HostDelete()(std::exchange(options.geometry, nullptr));
    HostDelete()(std::exchange(options.extraValues, nullptr));
    HostDelete()(std::exchange(options.layerValues, nullptr));
}

/// Whether this very object has been initialised before, so that its pointers are its own: not those of a record that
/// was assigned to it, and not what lay on the host's stack. It is marked as initialised from now on.
template <class Options>
bool ExchangeOwnerMark(Options& options) {
    const auto mark = std::bit_cast<std::array<uint8_t, sizeof(void*)>>(&options);
    const bool wasMarked = std::equal(mark.begin(), mark.end(), options.reserved);
    std::ranges::copy(mark, options.reserved);
    return wasMarked;
}

void SetDefaults(VexaEncOpt& o) {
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
    o.targetCodeBytes = -1;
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

void DestroyParams(VexaDecOpt& options) noexcept {
    if (!options.params) return;
    AdoptBoxRecords(*options.params, nullptr);
    OptionsDelete()(std::exchange(options.params, nullptr));
}

}  // namespace

void OptionsDelete::operator()(VexaEncOpt* options) const noexcept {
    if (options) FreeOwned(*options);
    HostDelete()(options);
}

void OptionsDelete::operator()(VexaDecOpt* options) const noexcept {
    if (options) DestroyParams(*options);
    HostDelete()(options);
}

void InitToDefaults(VexaEncOpt& options, const VexaImageGeometryParams& geometry) {
    options.width = geometry.Xsiz;
    options.height = geometry.Ysiz;
    options.numComponents = geometry.numComponents;
    auto copy = MakeOwned<IVexaImageGeometry>();
    copy->Init(geometry);
    if (ExchangeOwnerMark(options)) FreeOwned(options);
    options.geometry = copy.release();
    options.layerValues = options.extraValues = nullptr;
    SetDefaults(options);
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
    auto layerValues = OwnedArray<uint32_t>::CopyOf(from.layerValues, from.layerValues ? from.numLayers : 0);
    auto extraValues = OwnedArray<uint32_t>::CopyOf(from.extraValues, from.extraValues ? from.extraCount : 0);
    InitToDefaults(destination, from.geometry->GetParams());

    using O = VexaEncOpt;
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
    auto params = MakeOwned<VexaEncOpt>();
    if (ExchangeOwnerMark(options)) DestroyParams(options);
    options.params = params.release();
}

void AdoptBoxRecords(VexaEncOpt& params, Owned<VexaBlkAllocator> arena) noexcept {
    HostDelete()(reinterpret_cast<VexaBlkAllocator*>(
        std::exchange(params.internal, reinterpret_cast<uintptr_t>(arena.release()))));
}
