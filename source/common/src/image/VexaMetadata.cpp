/*
 * Works out which component plays which part in an image. Channel definitions have the first word
 * if the record has them; otherwise the answer comes from the colour specifications, the opacity
 * box or the number of components. Searches of the definitions give a position, negative if
 * nothing matches, that indexes Typ and Cn alike, and ComponentOf turns it into a component
 * number. The isEncoder flag chooses between the host's settings and what a file has declared. The
 * record is read and not changed.
 */
#include "image/VexaMetadata.h"

namespace {

constexpr uint32_t kWholeImage = 0;

// T.801 Table M.25.
int32_t ChannelsOfColorSpace(uint32_t enumCS) {
    switch (enumCS) {
        case 0:
        case 15:
        case kVexaGreyscale: return 1;
        case kVexaCMYK:
        case 13: return 4;
        case 1:
        case 3:
        case 4:
        case 9:
        case 11:
        case kVexaCIELab:
        case kVexaSRGB: return 3;
        // An unlisted value gives -1. GetNumColorChannels passes that on as the smaller number,
        // and GetComponentType then takes no component for colour.
        default: return enumCS >= kVexaSYCC && enumCS <= 25 ? 3 : -1;
    }
}

int32_t TransparencyTypeOf(uint32_t channelType) {
    if (channelType == kVexaOpacityChannel) return kVexaOpacity;
    return channelType == kVexaPremultipliedChannel ? kVexaPremultipliedOpacity : kVexaUnknownTransparency;
}

}  // namespace

int32_t VexaMetadata::GetNumColorChannelsFromColorSpec() const {
    const VexaColorSpec* first = record.colorSpecs ? record.colorSpecs->first : nullptr;
    if (first && first->METH == kVexaEnumeratedColor) return ChannelsOfColorSpace(first->EnumCS);
    // An enumerated space counts just in first place, but a restricted ICC profile counts anywhere
    // in the list. With neither, every component is taken for colour.
    for (const VexaColorSpec* spec = first; spec; spec = spec->next) {
        if (spec->METH == kVexaRestrictedICC) return 3;
    }
    return numComponents;
}

int32_t VexaMetadata::GetNumColorChannels() const {
    if (isEncoder) return static_cast<int32_t>(record.numColorChannels);
    const VexaChannelDefs* defs = Defs();
    if (!defs) return std::min(GetNumColorChannelsFromColorSpec(), numComponents);
    return static_cast<int32_t>(std::count(defs->Typ, defs->Typ + defs->numChannels, kVexaColorChannel));
}

int32_t VexaMetadata::ComponentOf(int32_t definition) const {
    return definition < 0 ? -1 : static_cast<int32_t>(Defs()->Cn[definition]);
}

int32_t VexaMetadata::GetChannelIndex(int32_t channel) const {
    const auto colour = static_cast<uint32_t>(channel);
    const VexaChannelDefs* defs = Defs();
    if (!defs) return static_cast<int32_t>(colour - 1);
    // Channels count from 1. The subtraction is unsigned, so channel 0 wraps to 4294967295 and
    // fails the bound like a number past the end.
    if (!isEncoder) return colour - 1 < defs->numChannels ? static_cast<int32_t>(defs->channelMap[colour - 1]) : -1;
    return ComponentOf(
        FindChannelDef(defs, [&](uint32_t Typ, uint32_t Asoc) { return Typ == kVexaColorChannel && Asoc == colour; }));
}

uint32_t VexaMetadata::GetComponentType(int32_t component) const {
    if (const VexaChannelDefs* defs = Defs()) {
        const uint32_t* end = defs->Cn + defs->numChannels;
        const uint32_t* found = std::find<const uint32_t*>(defs->Cn, end, static_cast<uint32_t>(component));
        return found != end ? defs->Typ[found - defs->Cn] : kVexaUnspecifiedChannel;
    }
    return !isEncoder && component < GetNumColorChannelsFromColorSpec() ? kVexaColorChannel : kVexaUnspecifiedChannel;
}

// The first definition of an opacity, of any association or of the one given.
int32_t VexaMetadata::FindTransparency(std::optional<uint32_t> association) const {
    return FindChannelDef(Defs(), [&](uint32_t Typ, uint32_t Asoc) {
        // Without a given association, Asoc is compared with itself, and so any association
        // matches.
        return TransparencyTypeOf(Typ) != kVexaUnknownTransparency && Asoc == association.value_or(Asoc);
    });
}

bool VexaMetadata::TransparencyChannelPresent(bool globalOnly) const {
    if (isEncoder && record.hasTransparency) return true;
    if (!Defs()) return HasOpacityChannelBox();
    return FindTransparency(globalOnly ? std::optional(kWholeImage) : std::nullopt) >= 0;
}

int32_t VexaMetadata::GetTransparencyChannelNum(int32_t colorChannel) const {
    // Widening keeps the comparison signed. Channel 0 passes, and then asks for the opacity of the
    // whole image.
    if (!Defs() || colorChannel > int64_t{Defs()->numChannels}) return -1;
    return ComponentOf(FindTransparency(colorChannel));
}

int32_t VexaMetadata::GetGlobalTransparencyChannelNum() const {
    if (Defs()) return ComponentOf(FindTransparency(kWholeImage));
    // Without definitions the opacity is taken to be the last component, number 3 of four.
    return HasOpacityChannelBox() ? numComponents - 1 : -1;
}

int32_t VexaMetadata::GetTransparencyType() const {
    if (isEncoder && record.hasTransparency) return TransparencyTypeOf(record.transparencyType);
    if (opacity) return opacity->OTyp;
    // An encoder accepts an opacity of any association, a decoder just one for the whole image.
    const int32_t definition = FindTransparency(isEncoder ? std::nullopt : std::optional(kWholeImage));
    return definition < 0 ? kVexaNoTransparency : TransparencyTypeOf(Defs()->Typ[definition]);
}

VexaICCProfile* VexaMetadata::GetICCProfile() const {
    if (isEncoder || !record.colorSpecs) return nullptr;
    const VexaColorSpec* best = nullptr;
    for (const VexaColorSpec* spec = record.colorSpecs->first; spec; spec = spec->next) {
        // Either a higher PREC or a lower APPROX displaces the earlier choice. On equal values the
        // first profile stays.
        if (spec->icc && (!best || spec->PREC > best->PREC || spec->APPROX < best->APPROX)) best = spec;
    }
    return best ? best->icc : nullptr;
}
