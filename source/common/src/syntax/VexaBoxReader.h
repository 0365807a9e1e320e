#pragma once

#include "syntax/VexaFileFormat.h"

/// A box whose header has been read.
struct VexaBox {
    uint32_t type;
    uint32_t payloadSize;
    int64_t end;
    bool runsToEndOfFile;
};

/// The framing of boxes (T.800 I.4), and the arena that takes their contents.
class VexaBoxReader {
public:
    VexaBoxReader(VexaDecDataMgr& input, VexaBlkAllocator& arena) : input(input), arena(arena) {}

    /// Raises `cutCode` if the stream ends within the length or the type.
    VexaBox ReadBoxHeader(int32_t cutCode = kVexaBadBoxHeader);
    /// Passes over what is left of a box.
    void SkipBox(const VexaBox& box);

    bool HasMore(const VexaBox& box) const { return input.Tell() < box.end; }
    VexaBox ReadSubBoxHeader(int32_t cutCode = kVexaBadBoxHeader);

    /// Calls `read(subBox)` for each box left in `parent`, and passes over what that does not consume.
    template <class Read>
    void ForEachSubBox(const VexaBox& parent, int32_t cutCode, Read read) {
        while (HasMore(parent)) {
            const VexaBox box = ReadSubBoxHeader(cutCode);
            read(box);
            SkipBox(box);
        }
    }

    /// The next `n` bytes of a box, or all that is left of it.
    VexaFieldReader Fields(const VexaBox& box, size_t n);
    VexaFieldReader Fields(const VexaBox& box) { return Fields(box, Remaining(box)); }
    /// A copy of what is left of a box, of any size.
    uint8_t* ReadRest(const VexaBox& box, uint32_t& size);

    VexaDecDataMgr& input;
    VexaBlkAllocator& arena;
    VexaColorSpec* lastColorSpec = nullptr;

private:
    size_t Remaining(const VexaBox& box) const { return static_cast<size_t>(box.end - input.Tell()); }
};

void ReadJP2HeaderBox(VexaBoxReader& reader, const VexaBox& parent, VexaFileFormatInfo& info);
void ReadCompositingLayerHeaderBox(VexaBoxReader& reader, const VexaBox& parent, VexaFileFormatInfo& info);
