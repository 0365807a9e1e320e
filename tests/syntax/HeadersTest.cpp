/*
 * Feeds the decoder small codestreams built by hand, each bent away from a default stream, and
 * checks the status that comes back. Errors of the main header must show once a Decoder is
 * constructed, while those of tile-part headers and packets are looked for after Decode. The
 * remaining tests patch a stored file or move segments between headers, and compare the decoded
 * samples.
 */
#include "support/Testing.h"

namespace {

// A row names just the fields it changes; the rest of the stream keeps HandMadeStream's defaults.
struct Case {
    const char* what;
    HandMadeStream stream;
    int32_t status;
};

// Block sides are stored as exponents less 2, so xcb 7 beside the fixed 2 means 512 by 16 samples,
// over the standard's 4096 in a block. With bit 0 of Scod set, one precinct byte is due for each
// resolution, that is levels + 1.
Bytes Cod(uint8_t Scod, uint8_t order, uint8_t layers, uint8_t levels, uint8_t xcb, uint8_t style,
          const Bytes& precincts = {}) {
    return Segment(0x52, Bytes{Scod, order, 0, layers, 0, levels, xcb, 2, style, 1} + precincts);
}

// Each call makes a part of tile 0, so parts joined with + continue the same tile.
Bytes Part(uint8_t index, const Bytes& header, const Bytes& packets = {}) {
    return HandMadeStream::TilePart(0, index, header, packets);
}

}  // namespace

TEST(MainHeader, IsCheckedSegmentBySegment) {
    // 256 by 256 tiles make 65,536, more than the standard lets a stream number. A component's
    // first byte is its depth less 1 with the sign in the top bit: 0x87 is signed 8 bits, and 38
    // means 39 bits, one above the standard's limit. The POC row starts at resolution 1 and ends
    // before 1. A segment's length counts its own two bytes, so 1 is impossible, while 0xFF30 has
    // no length field.
    const Case cases[] = {
        {"plain", {}, kVexaOk},
        {"widest", {.width = 32766, .tileWidth = 32766}, kVexaOk},
        {"too wide", {.width = 32767}, kVexaOutOfRange},
        {"no width", {.width = 0}, kVexaSyntaxError},
        {"no tile width", {.tileWidth = 0}, kVexaSyntaxError},
        {"65,536 tiles", {.width = 256, .height = 256, .tileWidth = 1, .tileHeight = 1}, kVexaSyntaxError},
        {"profile 0 with small tiles", {.tileWidth = 8, .Rsiz = 1}, kVexaSyntaxError},
        {"profile 1 with oblong tiles", {.tileWidth = 8, .Rsiz = 2}, kVexaSyntaxError},
        {"profile 1 with one oblong tile", {.tileWidth = 20, .Rsiz = 2}, kVexaOk},
        {"signed", {.components = {0x87, 1, 1}}, kVexaUnsupported},
        {"33 bits", {.components = {32, 1, 1}}, kVexaUnsupported},
        {"39 bits", {.components = {38, 1, 1}}, kVexaSyntaxError},
        {"no sampling", {.components = {7, 0, 1}}, kVexaSyntaxError},
        {"no layer", {.cod = Cod(0, 0, 0, 0, 2, 0)}, kVexaSyntaxError},
        {"33 levels", {.cod = Cod(0, 0, 1, 33, 2, 0)}, kVexaSyntaxError},
        {"blocks too large", {.cod = Cod(0, 0, 1, 0, 7, 0)}, kVexaSyntaxError},
        {"unknown style", {.cod = Cod(0, 0, 1, 0, 2, 0x80)}, kVexaSyntaxError},
        {"high-throughput blocks", {.cod = Cod(0, 0, 1, 0, 2, 0x40)}, kVexaUnsupported},
        {"high-throughput blocks in a COC", {.afterQcd = Segment(0x53, {0, 0, 0, 2, 2, 0x41, 1})}, kVexaUnsupported},
        {"high-throughput capability", {.Rsiz = 0x4000}, kVexaUnsupported},
        {"CAP", {.beforeCod = Segment(0x50, {0, 2, 0, 0, 0, 0})}, kVexaUnsupported},
        {"precincts announced only", {.cod = Cod(1, 0, 1, 0, 2, 0)}, kVexaMismatch},
        {"a precinct byte too many", {.cod = Cod(1, 0, 1, 0, 2, 0, {0x44, 0x44})}, kVexaSyntaxError},
        {"no QCD", {.qcd = {}}, kVexaSyntaxError},
        {"COC with one precinct byte", {.beforeCod = Segment(0x53, {0, 1, 0, 2, 2, 0, 1, 0x44})}, kVexaOk},
        {"COC with other levels", {.afterQcd = Segment(0x53, {0, 0, 1, 2, 2, 0, 1})}, kVexaMismatch},
        {"RGN of no component", {.afterQcd = Segment(0x5E, {1, 0, 3})}, kVexaSyntaxError},
        {"RGN of another style", {.afterQcd = Segment(0x5E, {0, 1, 3})}, kVexaMismatch},
        {"POC of no resolution", {.afterQcd = Segment(0x5F, {1, 0, 0, 1, 1, 1, 0})}, kVexaSyntaxError},
        {"PPM", {.afterQcd = Segment(0x60, {0})}, kVexaUnsupported},
        {"skipped segments",
         {.afterQcd = Segment(0x55, {1, 2}) + Bytes{0xFF, 0x30} + Segment(0x64, Bytes(60000))},
         kVexaOk},
        {"a length of 1", {.afterQcd = {0xFF, 0x64, 0, 1}}, kVexaSyntaxError},
        {"no marker", {.afterQcd = {0x12, 0x34, 0, 2}}, kVexaSyntaxError},
        {"no tile-part", {.body = {}}, kVexaSyntaxError},
    };
    // Decode is not called, so the status has to come from construction alone.
    for (const Case& c : cases) EXPECT_EQ(Decoder(c.stream).status, c.status) << c.what;
}

TEST(TileParts, AreCheckedWhenTheyAreDecoded) {
    const HandMadeStream plain;
    // In {0xC0, 0, 0} two ones say that the packet holds data and includes its block; each zero
    // after them counts a missing plane, and they run past nine. In the 1 GiB row 27 ones widen
    // the length field from 3 to 30 bits, which then state 2^30 - 1 bytes. The row before it has
    // more widening ones, so its length reaches 31 bits.
    const Case cases[] = {
        {"own COD and QCD", {.body = Part(0, plain.cod + plain.qcd, {0})}, kVexaOk},
        {"late COD", {.body = Part(0, {}, {0}) + Part(1, plain.cod)}, kVexaMisplacedCOD},
        {"late QCD", {.body = Part(0, {}) + Part(1, plain.qcd, {0})}, kVexaMisplacedQCD},
        {"PPT", {.body = Part(0, Segment(0x61, {0}), {0})}, kVexaUnsupported},
        {"high-throughput blocks", {.body = Part(0, Cod(0, 0, 1, 0, 2, 0x40), {0})}, kVexaUnsupported},
        {"other levels", {.body = Part(0, Cod(0, 0, 1, 1, 2, 0), {0})}, kVexaUnsupported},
        {"unknown order", {.cod = Cod(0, 5, 1, 0, 2, 0)}, kVexaBadArgument},
        {"precincts of one sample", {.cod = Cod(1, 0, 1, 1, 2, 0, {0, 0})}, kVexaBadArgument},
        {"SOP and EPH announced only", {.cod = Cod(6, 0, 1, 0, 2, 0), .body = Part(0, {}, {0})}, kVexaOk},
        {"ten of nine planes missing", {.body = Part(0, {}, {0xC0, 0, 0})}, kVexaSyntaxError},
        {"a length of 31 bits", {.body = Part(0, {}, {0xEF, 0xFF, 0x7F, 0xFF, 0x7F, 0})}, kVexaOutOfRange},
        {"a length of 1 GiB", {.body = Part(0, {}, {0xEF, 0xFF, 0x7F, 0xFF, 0x3F, 0xFF, 0x7F, 0xFF, 0x70})}, kVexaOk},
    };
    Host().cap = 1 << 20;
    for (const Case& c : cases) {
        EXPECT_EQ(Decoder(c.stream).Decode().status, c.status) << c.what;
        // A fresh decoder on the sequential route must agree with the default one on every row.
        EXPECT_EQ(Decoder(c.stream, false).Decode({Route::kSequential}).status, c.status) << c.what;
    }

    // Part 1 is left out. The status names the jump, yet its severity must be a warning.
    Decoder jumping(HandMadeStream{.body = Part(0, {}) + Part(2, {}, {0})}, false);
    EXPECT_EQ(jumping.Decode().status, kVexaTilePartOutOfOrder);
    EXPECT_EQ(VexaImageGetErrorDetails(jumping).severity, kVexaWarning);
}

TEST(TileParts, AreFoundDespiteAWrongPsot) {
    Bytes file = Data("parts-interleaved.j2k");
    // Psot fills bytes 6 to 9 of the SOT segment, so this flips its lowest bit and puts the length
    // off by one.
    file[Find(file, kSOTBytes) + 9] ^= 1;
    EXPECT_EQ(DecodeAll(file), Picture("rgb.pam"));
}

TEST(TileParts, KeepTheMainHeadersRegionShift) {
    // One coefficient of 2^10, which a shift of 8 makes 4.
    const Bytes packet{0xC0, 0x84, 0x00};
    HandMadeStream stream{.width = 1, .height = 1, .afterQcd = Segment(0x5E, {0, 0, 8}), .body = Part(0, {}, packet)};
    const Samples plain = DecodeAll(stream);
    // 128 is the middle of the 8-bit range and 2^10 >> 8 = 4 the distance from it; either sign
    // will do.
    ASSERT_EQ(std::abs(static_cast<int>(plain.At(0, 0, 0)) - 128), 4);
    // The tile's own COD and QCD replace those of the main header, but the RGN given there must
    // still apply.
    stream.body = Part(0, stream.cod + stream.qcd, packet);
    EXPECT_EQ(DecodeAll(stream), plain);
}

// Initialising reads the main header only.
TEST(TileParts, ShiftARegionThatTheOptionsDoNotTellOf) {
    const Bytes packet{0xC0, 0x84, 0x00}, rgn = Segment(0x5E, {0, 0, 8});
    HandMadeStream stream{.width = 1, .height = 1, .afterQcd = rgn, .body = Part(0, {}, packet)};
    const Samples shifted = DecodeAll(stream);
    EXPECT_EQ(Decoder(stream).options->params->hasAlpha, 1u);
    // Moves the RGN from the main header to the tile-part's, where initialising does not see it:
    // hasAlpha turns 0, but the samples must stay the same.
    std::tie(stream.afterQcd, stream.body) = std::tuple(Bytes{}, Part(0, rgn, packet));
    EXPECT_EQ(Decoder(stream).options->params->hasAlpha, 0u);
    EXPECT_EQ(DecodeAll(stream), shifted);
}

TEST(Progression, SkipsAChangeAboveTheLastResolution) {
    const Bytes file = Data("order-lrcp.j2k");
    const size_t at = Find(file, kSOTBytes);
    // Two changes of seven bytes each. The first covers resolutions 20 up to 21, which the picture
    // does not have, and must select nothing; the second covers everything from resolution 0 in
    // order 0. A component end of 0 stands for 256.
    const Bytes changes = Segment(0x5F, {20, 0, 0, 9, 21, 0, 2, 0, 0, 0, 9, 33, 0, 0});
    EXPECT_EQ(DecodeAll(Slice(file, 0, at) + changes + Slice(file, at, file.size())), Picture("rgb.pam"));
}
