/*
 * Defines a view that copies nothing: the record is held by reference and the opacity by plain
 * pointer, so both must outlive it.
 */
#pragma once

#include "syntax/VexaFileFormat.h"
#include "vexa/Metadata.h"

/// Answers questions about channels and colour, from an encoder's options or a decoder's parameter record.
struct VexaMetadata {
    int32_t GetNumColorChannels() const;
    int32_t GetChannelIndex(int32_t channel) const;
    uint32_t GetComponentType(int32_t component) const;
    bool TransparencyChannelPresent(bool globalOnly) const;
    int32_t GetTransparencyChannelNum(int32_t colorChannel) const;
    int32_t GetGlobalTransparencyChannelNum() const;
    int32_t GetTransparencyType() const;
    VexaChromaKey* GetChromaKey() const { return opacity ? opacity->chromaKey : nullptr; }
    VexaICCProfile* GetICCProfile() const;

    const VexaEncOpt& record;
    bool isEncoder;
    int32_t numComponents;
    const VexaOpacity* opacity;

private:
    // The flag decides, so a pointer left behind with hasChannelDefs cleared counts as no
    // definitions.
    const VexaChannelDefs* Defs() const { return record.hasChannelDefs ? record.channelDefs : nullptr; }
    int32_t GetNumColorChannelsFromColorSpec() const;
    int32_t FindTransparency(std::optional<uint32_t> association) const;
    int32_t ComponentOf(int32_t definition) const;
    // A higher OTyp means that no component carries opacity, though GetTransparencyType still
    // reports that type.
    bool HasOpacityChannelBox() const { return opacity && opacity->OTyp <= kVexaPremultipliedOpacity; }
};
