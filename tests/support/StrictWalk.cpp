/*
 * Walks the boxes of a file and the code stream within, and throws at the first broken rule;
 * FindFormalFault turns the exception into words. Bytes are read with bounds checks, so running
 * past the end of the file is reported as a fault too. Boxes calls itself for boxes that hold
 * others, and keeps what it learns about brand and colour in members for a later check.
 */
#include "support/StrictWalk.h"

#include <map>
#include <optional>
#include <stdexcept>

namespace {

class Walk {
public:
    explicit Walk(const Bytes& file) : file(file) {}

    void Boxes(size_t at, size_t end) {
        for (size_t length = 0; at < end; at += length) {
            const std::string type{static_cast<char>(file.at(at + 4)), static_cast<char>(file.at(at + 5)),
                                   static_cast<char>(file.at(at + 6)), static_cast<char>(file.at(at + 7))};
            // The length counts the 8 bytes of the header. A length of 0 means up to the end of
            // the enclosing range, and is accepted for jp2c alone.
            length = Field(at, 4) == 0 && type == "jp2c" ? end - at : Field(at, 4);
            Expect(length >= 8 && at + length <= end, "length of box " + type);
            if (type == "ftyp") Brand(at + 8, at + length);
            if (type == "colr" && !firstColourIsJP2) firstColourIsJP2 = IsJP2Colour(at + 8);
            if (type == "cdef") ChannelDefinitions(at + 8);
            if (type == "jp2h" || type == "res " || type == "asoc") Boxes(at + 8, at + length);
            // Comes after the recursion, which is what finds the colour. A branded file without a
            // colour specification fails as well.
            if (type == "jp2h") Expect(firstColourIsJP2.value_or(false) || !isBrandedJP2, "JP2 brand");
            if (type == "jp2c") CodeStream(at + 8, at + length);
        }
    }

    size_t numTiles = 0;

private:
    struct Tile {
        size_t partsSeen = 0, partsAnnounced = 0, packets = 0;
    };

    // T.800 I.5.2: "jp2 " as the brand or in the compatibility list.
    void Brand(size_t at, size_t end) {
        isBrandedJP2 = Field(at, 4) == kJP2;
        for (at += 8; at + 4 <= end; at += 4) isBrandedJP2 = isBrandedJP2 || Field(at, 4) == kJP2;
    }

    // T.800 I.5.3.3: a restricted profile, sRGB, greyscale or sYCC.
    bool IsJP2Colour(size_t at) const {
        return file.at(at) == 2 || (file.at(at) == 1 && Field(at + 3, 4) >= 16 && Field(at + 3, 4) <= 18);
    }

    // T.800 I.5.3.6: the colours are counted from 1, 0 is the whole image and 65535 none.
    void ChannelDefinitions(size_t at) const {
        const size_t count = Field(at, 2);
        size_t numColours = 0;
        for (size_t i = 0; i < count; ++i) numColours += Field(at + 4 + 6 * i, 2) == 0;
        for (size_t i = 0; i < count; ++i) {
            // With three channels of type 0, a fourth may name 0 to 3 or 65535; naming 4 is a
            // fault.
            const size_t Asoc = Field(at + 6 + 6 * i, 2);
            Expect(Asoc <= numColours || Asoc == 0xFFFF, "association of channel " + std::to_string(i));
        }
    }

    static void Expect(bool condition, const std::string& what) {
        if (!condition) throw std::runtime_error(what);
    }

    size_t Field(size_t at, size_t size) const {
        return size == 0 ? 0 : Field(at, size - 1) << 8 | file.at(at + size - 1);
    }

    size_t SkipSegments(size_t at, size_t lastMarker) const {
        // A segment's length counts its own two bytes but not the marker, hence the extra 2.
        for (; Field(at, 2) != lastMarker; at += 2 + Field(at + 2, 2))
            Expect(Field(at, 2) >= 0xFF51 && Field(at, 2) <= 0xFF64, "marker in a header");
        return at;
    }

    void CodeStream(size_t at, size_t end) {
        Expect(Field(at, 4) == 0xFF4FFF51, "SOC and SIZ");
        // The axis is a byte offset, 0 for x and 4 for y. The division rounds up: a width of 20 in
        // tiles of 16 gives (20 + 15) / 16 = 2.
        const auto tilesAlong = [&](size_t axis) {
            const size_t size = Field(at + 24 + axis, 4);
            return (Field(at + 8 + axis, 4) - Field(at + 32 + axis, 4) + size - 1) / size;
        };
        numTiles = tilesAlong(0) * tilesAlong(4);
        std::map<size_t, Tile> tiles;
        for (at = SkipSegments(at + 2, 0xFF90); Field(at, 2) == 0xFF90; at += Field(at + 6, 4)) {
            Tile& tile = tiles[Field(at + 4, 2)];
            // A tile-part has at least 12 bytes of SOT and 2 of SOD. This also refuses a length of
            // 0, with which the loop would not move on.
            Expect(Field(at + 2, 2) == 10 && Field(at + 4, 2) < numTiles && Field(at + 6, 4) >= 14, "SOT");
            Expect(file.at(at + 10) == tile.partsSeen++, "TPsot");
            Expect(tile.partsSeen == 1 || tile.partsAnnounced == file.at(at + 11), "TNsot changes");
            tile.partsAnnounced = file.at(at + 11);
            Packets(SkipSegments(at + 12, 0xFF93) + 2, at + Field(at + 6, 4), tile);
        }
        Expect(Field(at, 2) == 0xFFD9 && at + 2 == end, "Psot or EOC");
        Expect(tiles.size() == numTiles, "a tile is missing");
        for (const auto& [index, tile] : tiles) Expect(tile.partsSeen == tile.partsAnnounced, "TNsot");
    }

    // Looks at overlapping pairs of bytes. The last pair takes in the first byte of the next
    // marker, so packets that end in 0xFF are refused. The packet count lives in the tile because
    // it goes on across tile-parts.
    void Packets(size_t at, size_t end, Tile& tile) const {
        for (; at < end; ++at) {
            const size_t code = Field(at, 2);
            if (code == 0xFF91) {
                Expect(Field(at + 2, 2) == 4 && Field(at + 4, 2) == tile.packets++ % 65536, "SOP");
                // The loop adds one more, which makes the 6 bytes of an SOP segment.
                at += 5;
            } else {
                Expect(code < 0xFF90 || code == 0xFF92, "marker in a packet");
            }
        }
    }

    static constexpr size_t kJP2 = 0x6A703220;

    const Bytes& file;
    bool isBrandedJP2 = false;
    std::optional<bool> firstColourIsJP2;
};

}  // namespace

std::string FindFormalFault(const Bytes& file) try {
    Walk walk(file);
    walk.Boxes(0, file.size());
    return walk.numTiles != 0 ? "" : "no code stream";
} catch (const std::exception& fault) {
    return fault.what();
}
