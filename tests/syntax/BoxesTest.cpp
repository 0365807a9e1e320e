/*
 * Checks how the boxes around a code stream are read, what the image then says about its channels,
 * and what the encoder writes. Inputs are data files or bytes put together by the helpers here and
 * in Testing.h, often a nearly empty code stream with one unusual box. A Decoder has its status
 * once it is constructed, and pointers got from its image are used while it lives. The writer
 * tests compare the output with boxes built by hand, and some also read it back.
 */
#include "support/StrictWalk.h"
#include "support/Testing.h"

namespace {

Bytes Colr(size_t enumCS, const Bytes& parameters = {}) {
    return Box("colr", Bytes{1, 0, 0} + U32({enumCS}) + parameters);
}

Bytes Wrap(const Bytes& boxes, size_t numComponents) {
    // The default component is removed first, so that the loop leaves exactly `numComponents` of
    // them. `boxes` goes in as it is, even if it disagrees.
    HandMadeStream stream{.components = {}};
    for (size_t c = 0; c < numComponents; ++c) stream.components = stream.components + Bytes{7, 1, 1};
    return Jp2(boxes, stream);
}

/// A file of 8-bit components with more boxes in its header and after it.
Bytes File(size_t numComponents, const Bytes& inHeader, const Bytes& afterHeader = {}) {
    // The image header agrees with the code stream, so a refusal must come from the added boxes.
    return Wrap(Box("jp2h", Ihdr(numComponents) + inHeader) + afterHeader, numComponents);
}

Bytes GmlNode(const std::string& label, const std::string& xml) {
    return Box("asoc", Box("lbl ", Text(label)) + Box("xml ", Text(xml)));
}

}  // namespace

TEST(BoxReader, RefusesDamage) {
    const Bytes palette = Box("pclr", U16({1}) + Bytes{1, 7, 0}), mapping = Box("cmap", {0, 0, 1, 0});
    const Bytes layer = kPreamble + Box("jp2h", Ihdr(1)) + Box("jplh", Box("cgrp", Box("colr", Bytes(50, 2))));
    // Two cases must pass: a long box that is skipped, and depths that ihdr declares as varying
    // (255), where bpcc says 4 and 5 bits against 8 in the code stream. Depths are stored minus
    // one, so 11 contradicts the 8-bit components and 32 means 33 bits.
    const std::tuple<const char*, Bytes, int32_t> cases[] = {
        {"no code stream", kPreamble + Box("jp2h", Ihdr(1)), kVexaBadBox},
        {"no header", Wrap({}, 1), kVexaBadBox},
        {"no ihdr", Wrap(Box("jp2h", Colr(17)), 1), kVexaMissingImageHeader},
        {"other count", Wrap(Box("jp2h", Ihdr(3)), 1), kVexaBadBox},
        {"other depth", Wrap(Box("jp2h", Ihdr(1, 11)), 1), kVexaBadBox},
        {"depths that vary are not compared", Wrap(Box("jp2h", Ihdr(2, 255) + Box("bpcc", {3, 4})), 2), kVexaOk},
        {"short bpcc", File(2, Box("bpcc", {7})), kVexaSyntaxError},
        {"33 bits", Wrap(Box("jp2h", Ihdr(1, 32)), 1), kVexaUnsupported},
        {"other compression", Wrap(Box("jp2h", Ihdr(1, 7, 6)), 1), kVexaBadBox},
        {"unknown colour space", File(1, Colr(2)), kVexaMismatch},
        {"a length of 7", File(1, {}, U32({7}) + Text("free")), kVexaBadBoxHeader},
        {"a sub-box of length 0", File(1, U32({0}) + Text("free")), kVexaTruncatedBox},
        {"an XML box of 4 GiB", File(1, {}, U32({0xFFFFFFF0}) + Text("xml ")), kVexaDataTooShort},
        {"a UUID box without its UUID", File(1, {}, Box("uuid", {1})), kVexaTruncatedBox},
        {"a profile without its method", File(1, Box("colr", {2})), kVexaTruncatedBox},
        {"a long skipped box", File(1, {}, Box("free", Bytes(300000))), kVexaOk},
        {"a mapping before its palette", File(1, mapping + palette), kVexaBadBox},
        {"two palettes", File(1, palette + palette), kVexaBadBox},
        {"a colour without a channel", File(1, Box("cdef", U16({1, 0, 0, 2}))), kVexaSyntaxError},
        {"an unknown channel type", File(1, Box("cdef", U16({1, 0, 3, 1}))), kVexaBadBox},
        {"a denominator of 0", File(1, Box("res ", Box("resc", U16({1, 0, 1, 1, 0})))), kVexaBadBox},
        {"too many keys", File(1, {}, Box("jplh", Box("opct", {2, 2, 0, 0}))), kVexaMismatch},
        {"a layer cut in a box's header", Slice(layer, 0, Find(layer, Text("cgrp"))), kVexaTruncatedBox},
        {"a layer cut in a profile", Slice(layer, 0, layer.size() - 9), kVexaTruncatedBox},
        {"masks of nine bytes", File(1, {}, Box("rreq", Bytes(30, 9))), kVexaBadBox},
    };
    // Under 1 MiB, allocating what the XML box of almost 4 GiB announces would fail; the status
    // expected for it is that of missing data, not of missing memory. ResetHost lifts the cap
    // before the next test.
    Host().cap = 1 << 20;
    for (const auto& [what, file, status] : cases) EXPECT_EQ(Decoder(file).status, status) << what;
}

TEST(BoxReader, ReadsOneOfEveryKind) {
    Decoder file(Data("every-box.jpx"));
    ASSERT_EQ(file.status, kVexaOk);
    const VexaPalette& palette = *VexaImageGetPalette(file);
    EXPECT_EQ(Text(palette.columns[0], 4) + Text(palette.columns[1], 2), "bcefad");
    EXPECT_EQ(std::tuple(palette.numEntries, palette.columnDepths[0], int{palette.PCOL[0]}), std::tuple(2u, 15u, 0));

    ASSERT_EQ(VexaImageGetColorSpecList(file)->count, 5);
    VexaColorSpec* lab = VexaImageGetColorSpecList(file)->first->next;
    EXPECT_EQ(std::tuple(lab->cie.RL, lab->cie.OB, lab->cie.illuminantKind, int{lab->cie.temperature}),
              std::tuple(1u, 6u, 2u, 5000));
    EXPECT_TRUE(CIEParamsAreDefaults(&lab->next->cie, 8, 8));
    EXPECT_EQ(Text(VexaImageGetICCProfile(file)->data, VexaImageGetICCProfile(file)->size), "profile");
    const VexaColorSpec& vendor = *lab->next->next->next;
    EXPECT_EQ(Text(vendor.vendorUUID, 2) + Text(vendor.vendorData, vendor.vendorLength), "vvvendor");
    EXPECT_TRUE(ColorSpecIsJP2Compatibile(VexaImageGetColorSpecList(file)->first));
    EXPECT_FALSE(ColorSpecIsJP2Compatibile(lab));

    EXPECT_EQ(VexaImageGetTransparencyType(file), kVexaChromaKeyed);
    EXPECT_EQ(VexaImageGetChromaKey(file)->values[2], 3);
    EXPECT_FALSE(VexaImageTransparencyChannelPresent(file));
    // The file counts per metre and the options per inch: 30000 * 0.0254 = 762.
    EXPECT_FLOAT_EQ(file.options->params->resolutionY, 30000 * 0.0254f);
    EXPECT_FLOAT_EQ(file.options->params->resolutionX, 1500 * 0.0254f);
    EXPECT_EQ(Text(VexaImageGetUUIDBoxes(file)->data, VexaImageGetUUIDBoxes(file)->length), "data");
    const VexaGMLNode& second = *VexaImageGetGMLData(file)->first.next;
    EXPECT_EQ(Text(second.label, second.labelLength) + Text(second.xml, second.xmlLength), "more<m/>");
    EXPECT_EQ(file.options->params->targetFileSize, Data("subsampled-420-odd.j2k").size());
}

TEST(BoxReader, PutsUnmappedColumnsInTheGaps) {
    // Channel 0 takes column 1, which holds 'b'. Channel 1 comes straight from the component and
    // needs no column, so its place is filled with the one left over, 'a'. After reading, columns
    // are thus indexed by channel and not by their place in the file.
    const Decoder file(
        File(1, Box("pclr", U16({1}) + Bytes{2, 7, 7, 'a', 'b'}) + Box("cmap", {0, 0, 1, 1, 0, 0, 0, 0})));
    ASSERT_EQ(file.status, kVexaOk);
    EXPECT_EQ(Text(VexaImageGetPalette(file)->columns[0], 1) + Text(VexaImageGetPalette(file)->columns[1], 1), "ba");
}

TEST(BoxReader, HandsOnAMappingWithoutAPalette) {
    // The mapping swaps the two components. A palette pointer that is not null therefore does not
    // prove that there are colours in it: VexaImagePalettePresent tells that, while CMP holds the
    // mapping in either case.
    const Decoder file(File(2, Box("cmap", {0, 1, 0, 0, 0, 0, 0, 0})));
    EXPECT_FALSE(VexaImagePalettePresent(file));
    ASSERT_NE(VexaImageGetPalette(file), nullptr);
    EXPECT_EQ(VexaImageGetPalette(file)->CMP[0], 1u);
}

TEST(BoxReader, ReadsABoxLongerThanItsBuffer) {
    Bytes xml(150000, 'x');
    xml.back() = '>';
    const Decoder file(File(1, {}, Box("xml ", xml)));
    ASSERT_EQ(file.status, kVexaOk);
    EXPECT_TRUE(Text(Text(VexaImageGetXMLBoxes(file)->data, VexaImageGetXMLBoxes(file)->length)) == xml);
}

TEST(BoxReader, TakesOnlyLabelledGml) {
    // The outer label is right but that of the node is not, so this box must not count as GML. In
    // the second file it also comes before the real one and must not take its place.
    const Bytes stranger = Box("asoc", Box("lbl ", Text("gml.data")) + GmlNode("other", "1"));
    EXPECT_FALSE(VexaImageIsGMLDataPresent(Decoder(File(1, {}, stranger))));
    const Bytes real = Box("asoc", Box("lbl ", Text("gml.data")) + GmlNode("gml.root-instance", "2") + Box("free"));
    const Decoder file(File(1, {}, stranger + real + Box("xml ", {1}) + Box("xml ", {2})));
    EXPECT_EQ(VexaImageGetGMLData(file)->first.xml[0], '2');
    EXPECT_EQ(VexaImageGetNumXMLBoxes(file), 2);
}

TEST(Metadata, CountsAndOrdersChannels) {
    // A colour count of -1 means that the number cannot be told, and a global opacity of -1 that
    // there is none. `firstChannel` is the channel that carries colour 1, counted from 0.
    struct Case {
        Bytes file;
        int32_t colours, firstChannel;
        uint32_t typeOfLast;
        int32_t transparencyType, globalOpacity;
    };
    // Without cdef the colour space decides how many channels are colours: 16 takes three of four
    // and leaves the last unspecified, 12 takes all four. The entries of cdef are channel, type
    // and association: in the ninth case {2, 0, 1} makes channel 2 the first colour, and {3, 2, 0}
    // makes channel 3 a premultiplied opacity of the whole image.
    const Case cases[] = {
        {HandMadeStream{}, 1, 0, kVexaColorChannel, kVexaNoTransparency, -1},
        {File(4, Colr(16)), 3, 0, kVexaUnspecifiedChannel, kVexaNoTransparency, -1},
        {File(4, Colr(12)), 4, 0, kVexaColorChannel, kVexaNoTransparency, -1},
        {File(4, Box("colr", {2, 0, 0, 9})), 3, 0, kVexaUnspecifiedChannel, kVexaNoTransparency, -1},
        {File(2, Colr(0)), 1, 0, kVexaUnspecifiedChannel, kVexaNoTransparency, -1},
        {File(3, Colr(14, U32({1, 2, 3, 4, 5, 6}) + Text("D65 "))), 3, 0, kVexaColorChannel, kVexaNoTransparency, -1},
        {File(2, Colr(17), Box("jplh", Box("cdef", U16({2, 0, 0, 1, 1, 1, 0})) + Box("opct", {1}))), 1, 0,
         kVexaOpacityChannel, kVexaOpacity, 1},
        {File(3, Colr(50)), -1, 0, kVexaUnspecifiedChannel, kVexaNoTransparency, -1},
        {File(4, Box("cdef", U16({4, 0, 0, 3, 1, 0, 2, 2, 0, 1, 3, 2, 0}))), 3, 2, kVexaPremultipliedChannel,
         kVexaPremultipliedOpacity, 3},
        {File(2, Box("cdef", U16({2, 0, 1, 1, 1, 0, 1}))), 1, 1, kVexaColorChannel, kVexaNoTransparency, -1},
        {File(1, Colr(17) + Box("cdef", U16({1, 0, 65535, 65535}))), 1, 0, kVexaColorChannel, kVexaNoTransparency, -1},
        {File(2, Colr(17), Box("jplh", Box("opct", {0}))), 1, 0, kVexaUnspecifiedChannel, kVexaOpacity, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        const Decoder file(c.file);
        EXPECT_EQ(VexaImageGetNumColorChannels(file), c.colours);
        EXPECT_EQ(VexaImageGetChannelIndex(file, 1), c.firstChannel);
        EXPECT_EQ(VexaImageGetComponentType(file, VexaImageGetNumComponents(file) - 1), c.typeOfLast);
        EXPECT_EQ(VexaImageGetTransparencyType(file), c.transparencyType);
        EXPECT_EQ(VexaImageGetGlobalTransparencyChannelNum(file), c.globalOpacity);
        EXPECT_EQ(VexaImageGlobalTransparencyChannelPresent(file), c.globalOpacity >= 0);
    }
    // Here channel 0 is the opacity of colour 1 alone: it is found by its colour, though the loop
    // above expects no global opacity and no transparency type.
    EXPECT_EQ(VexaImageGetTransparencyChannelNum(Decoder(cases[9].file), 1), 0);
}

TEST(Metadata, OrdersInterleavedChannelsButNotTheTransform) {
    const Bytes jp2 = Data("rgb.jp2");
    const Bytes ihdr = Slice(jp2, Find(jp2, Text("ihdr")) - 4, Find(jp2, Text("ihdr")) + 18);
    const Bytes reversed = kPreamble + Box("jp2h", ihdr + Box("cdef", U16({3, 0, 0, 3, 1, 0, 2, 2, 0, 1}))) +
                           Slice(jp2, Find(jp2, Text("jp2c")) - 4, jp2.size());
    // The plain route keeps the order of the components, while the interleaved one puts colour 1
    // first, which is component 2 here. Undoing a component transform on reordered planes would
    // change the values as well, not just their places.
    EXPECT_EQ(DecodeAll(reversed), Picture("rgb.pam"));
    EXPECT_EQ(DecodeAll(reversed, {Route::kInterleaved}), Picture("rgb.pam").Select({2, 1, 0}));
}

TEST(Metadata, LeavesTheOrderOfAPalettesColoursToTheHost) {
    const Bytes boxes = Box("pclr", U16({1}) + Bytes{3, 7, 7, 7, 1, 2, 3}) +
                        Box("cmap", {0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 2}) +
                        Box("cdef", U16({3, 0, 0, 3, 1, 0, 2, 2, 0, 1}));
    // The result equals that of the bare code stream: neither the palette nor the order of the
    // channels is applied.
    for (const Route route : {Route::kInterleaved, Route::kRegionInterleaved})
        EXPECT_EQ(DecodeAll(File(1, boxes), {route}), DecodeAll(HandMadeStream{}));
}

TEST(BoxWriter, KeepsTheColoursOfAPalette) {
    // Channels 0, 1 and 2 map to columns 1, 2 and 0, so they read r, g, b although the entry is
    // stored as b, r, g. `own` says the same through PCOL, while the decoder's palette has its
    // columns already in the order of the channels. Both must give a file with the same colours.
    const Decoder source(File(1, Box("pclr", U16({1}) + Bytes{3, 7, 7, 7, 'b', 'r', 'g'}) +
                                     Box("cmap", {0, 0, 1, 1, 0, 0, 1, 2, 0, 0, 1, 0})));
    uint8_t entry[] = {'b', 'r', 'g'}, *rows[] = {entry}, MTYP[] = {1, 1, 1}, PCOL[] = {1, 2, 0};
    uint32_t columnDepths[] = {7, 7, 7}, CMP[] = {0, 0, 0};
    VexaPalette own{1, 3, columnDepths, rows, kVexaPaletteByEntry, CMP, MTYP, PCOL};
    for (VexaPalette* palette : {VexaImageGetPalette(source), &own}) {
        SyntheticEncoder encoder(8, 8, {8, 8});
        VexaEncOpt& o = *encoder.options;
        o.numColorChannels = o.hasPalette = o.hasTransparency = o.transparencyComponent = 1;
        o.palette = palette;
        ASSERT_EQ(encoder.Encode(), kVexaOk);
        const Bytes& file = encoder.out.bytes;
        // The entries start 10 bytes after the start of the type: 4 for the type, 2 for their
        // number, 1 for that of the columns and 3 for the depths. In cmap the column is the last
        // of four bytes, hence 7, 11 and 15. Going through the mapping leaves open in which order
        // the columns are written.
        const size_t values = Find(file, Text("pclr")) + 10, cmap = Find(file, Text("cmap"));
        EXPECT_EQ(
            (Bytes{file[values + file[cmap + 7]], file[values + file[cmap + 11]], file[values + file[cmap + 15]]}),
            Text("rgb"));
        // The opacity is a fourth channel, straight from component 1.
        EXPECT_EQ(Slice(file, cmap - 4, cmap) + Slice(file, cmap + 16, cmap + 20), (U32({24}) + Bytes{0, 1, 0, 0}));
        EXPECT_TRUE(Contains(file, Box("cdef", U16({4, 0, 0, 1, 1, 0, 2, 2, 0, 3, 3, 1, 0}))));
        EXPECT_TRUE(Contains(file, Colr(16)));
    }
}

TEST(BoxWriter, StartsAFileWithTheseBytes) {
    SyntheticEncoder encoder(16, 16);
    ASSERT_EQ(encoder.Encode(true), kVexaOk);
    // The signature box alone comes from kPreamble, since the encoder's ftyp names more brands.
    // The masks 0x80 to 0x10 in rreq add up to the 0xF0 before them. The last length is 0, which
    // lets jp2c run to the end of the file, so a streamed writer need not come back to fill it in.
    // In all, 12 + 28 + 27 + 45 + 8 = 120 bytes.
    const Bytes expected = Slice(kPreamble, 0, 12) + Box("ftyp", Text("jp2 ") + U32({0}) + Text("jp2 jpxbjpx ")) +
                           Box("rreq", {1, 0xF0, 0xF0, 0, 4, 0, 1, 0x80, 0, 5, 0x40, 0, 12, 0x20, 0, 18, 0x10, 0, 0}) +
                           Box("jp2h", Box("ihdr", U32({16, 16}) + Bytes{0, 3, 7, 7, 1, 0}) + Colr(16)) + U32({0}) +
                           Text("jp2c");
    EXPECT_EQ(Slice(encoder.out.bytes, 0, 120), expected);
}

// A channel past the colours names no colour. Files that name their own index + 1 there read as they did.
TEST(BoxWriter, AssociatesExtraChannelsWithNoColour) {
    struct Case {
        std::vector<uint32_t> depths;
        uint32_t numColours;
        std::vector<size_t> asoc;
    };
    const Case cases[] = {{{8, 8, 8, 8}, 3, {1, 2, 3, 65535}},
                          {{8, 8}, 1, {1, 65535}},
                          {{8, 8, 8, 8, 8}, 3, {1, 2, 3, 65535, 0}},
                          {{8, 8, 8}, 1, {1, 65535, 65535}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        SyntheticEncoder encoder(12, 10, c.depths);
        VexaEncOpt& o = *encoder.options;
        o.numColorChannels = c.numColours;
        o.useMCT = 0;
        o.hasTransparency = c.asoc.back() == 0;
        o.transparencyComponent = static_cast<uint32_t>(c.depths.size() - 1);
        ASSERT_EQ(encoder.Encode(), kVexaOk);
        const auto cdef = [&](bool isOld) {
            Bytes fields = U16({c.asoc.size()});
            for (size_t i = 0; i < c.asoc.size(); ++i) {
                // Type 0 is a colour, 1 an opacity and 65535 unspecified. With three colours and
                // four channels, the old form associates channel 3 with 4, the new one with 65535.
                const size_t Typ = i < c.numColours ? 0 : c.asoc[i] == 0 ? 1 : 65535;
                fields = fields + U16({i, Typ, isOld && Typ == 65535 ? i + 1 : c.asoc[i]});
            }
            return Box("cdef", fields);
        };
        const Bytes& file = encoder.out.bytes;
        const size_t at = Find(file, cdef(false));
        ASSERT_LT(at, file.size());
        EXPECT_EQ(FindFormalFault(file), "");

        // Both forms have the same length, so the swap leaves the other boxes and their lengths
        // valid.
        const Bytes old = Slice(file, 0, at) + cdef(true) + Slice(file, at + cdef(true).size(), file.size());
        const Decoder now(file), before(old);
        ASSERT_EQ(before.status, kVexaOk);
        const auto answers = [&](IVexaImage* image) {
            std::vector<int64_t> all{VexaImageGetNumColorChannels(image), VexaImageTransparencyChannelPresent(image),
                                     VexaImageGlobalTransparencyChannelPresent(image),
                                     VexaImageGetGlobalTransparencyChannelNum(image),
                                     VexaImageGetTransparencyType(image)};
            // Runs from 0 to one past the last component, so the answers for colour 0 and for an
            // index out of range are compared as well.
            for (int32_t i = 0; i <= std::ssize(c.depths); ++i) {
                all.insert(all.end(), {VexaImageGetChannelIndex(image, i), VexaImageGetComponentType(image, i),
                                       VexaImageGetTransparencyChannelNum(image, i)});
            }
            return all;
        };
        EXPECT_EQ(answers(now), answers(before));
        EXPECT_EQ(DecodeAll(old, {Route::kInterleaved}), DecodeAll(file, {Route::kInterleaved}));
    }
}

// A JP2 reader takes the first colour specification; when it cannot use that, the file is JPX only.
TEST(BoxWriter, BrandsTheFileByItsFirstColourSpecification) {
    uint8_t profile[] = {'p'};
    VexaICCProfile icc{1, profile};
    const auto spec = [&](uint32_t METH, uint32_t EnumCS = 0) {
        VexaColorSpec made{};
        std::tie(made.METH, made.EnumCS) = std::tie(METH, EnumCS);
        made.icc = METH == kVexaRestrictedICC || METH == kVexaAnyICC ? &icc : nullptr;
        return made;
    };
    const Bytes jp2 = Box("ftyp", Text("jp2 ") + U32({0}) + Text("jp2 jpxbjpx "));
    const Bytes jpx = Box("ftyp", Text("jpx ") + U32({0}) + Text("jpxbjpx "));
    // Method 7 is passed over: before a vendor colour it gives jpx, before a restricted profile
    // jp2, and alone jp2, the brand that a file without given specifications gets. Order counts:
    // sRGB before a general profile keeps the jp2 brand, the reverse loses it.
    const std::tuple<std::vector<VexaColorSpec>, Bytes> cases[] = {
        {{spec(kVexaEnumeratedColor, kVexaSYCC)}, jp2},
        {{spec(kVexaRestrictedICC)}, jp2},
        {{spec(kVexaAnyICC)}, jpx},
        {{spec(kVexaVendorColor)}, jpx},
        {{spec(kVexaEnumeratedColor, kVexaCMYK)}, jpx},
        {{spec(kVexaEnumeratedColor, kVexaDefaultCIELab)}, jpx},
        {{spec(kVexaEnumeratedColor, kVexaSRGB), spec(kVexaAnyICC)}, jp2},
        {{spec(kVexaAnyICC), spec(kVexaEnumeratedColor, kVexaSRGB)}, jpx},
        {{spec(7), spec(kVexaVendorColor), spec(kVexaRestrictedICC)}, jpx},
        {{spec(7), spec(kVexaRestrictedICC)}, jp2},
        {{spec(7)}, jp2},
    };
    for (const auto& [given, ftyp] : cases) {
        SCOPED_TRACE(&given - &std::get<0>(cases[0]));
        std::vector<VexaColorSpec> specs = given;
        // Linked after the copy, so that the pointers lead to elements of this vector, which must
        // not grow afterwards.
        for (size_t i = 0; i + 1 < specs.size(); ++i) specs[i].next = &specs[i + 1];
        VexaColorSpecList list{static_cast<int32_t>(specs.size()), specs.data()};
        SyntheticEncoder encoder(8, 8);
        encoder.options->colorSpecs = &list;
        ASSERT_EQ(encoder.Encode(), kVexaOk);
        EXPECT_EQ(Slice(encoder.out.bytes, 12, 12 + ftyp.size()), ftyp);
        EXPECT_EQ(FindFormalFault(encoder.out.bytes), "");
        EXPECT_EQ(Decoder(encoder.out.bytes).status, kVexaOk);
    }
}

TEST(BoxWriter, WritesEveryKindSoThatItReadsBack) {
    const Decoder source(Data("every-box.jpx"));
    // The lists taken from here are pointers to what the source has read, so it must outlive the
    // encoding.
    const VexaEncOpt& read = *source.options->params;
    SyntheticEncoder encoder(16, 16, {8, 8, 8, 1, 12});
    VexaEncOpt& o = *encoder.options;
    o.numColorChannels = o.alphaComponent = 3;
    o.hasAlpha = o.hasTransparency = o.hasXML = o.numXML = o.hasUUID = o.numUUID = o.hasGML = o.hasPalette =
        o.hasResolution = 1;
    o.transparencyComponent = 4;
    o.transparencyType = kVexaPremultipliedChannel;
    std::tie(o.colorSpecs, o.xmlBoxes, o.uuidBoxes, o.gmlData) =
        std::tie(read.colorSpecs, read.xmlBoxes, read.uuidBoxes, read.gmlData);
    uint8_t entries[2][3] = {{1, 2, 3}, {4, 5, 6}}, *rows[] = {entries[0], entries[1]};
    // Stored minus one: 8 and 9 bits, so a row has one byte for column 0 and two for column 1.
    // Read back, column 1 is therefore 2, 3, 5, 6.
    uint32_t columnDepths[] = {7, 8};
    VexaPalette palette{2, 2, columnDepths, rows, kVexaPaletteByEntry, nullptr, nullptr, nullptr};
    o.palette = &palette;
    o.resolutionX = 72;
    o.resolutionY = 4800;
    char text[] = "hello";
    VexaClientData comment{text, 5};
    o.comment = &comment;
    ASSERT_EQ(encoder.Encode(), kVexaOk);
    EXPECT_EQ(VexaImageGetTransparencyType(encoder), kVexaPremultipliedOpacity);

    const Bytes& file = encoder.out.bytes;
    const Bytes& original = source.stream.bytes;
    EXPECT_EQ(FindFormalFault(file), "");
    const auto sameBoxes = [&](const char* first, const char* next, size_t from) {
        // A box begins 4 bytes before its type, so the slice ends where the next named box starts
        // and can be looked for byte by byte.
        const size_t at = Find(original, Text(first), from);
        return Contains(file, Slice(original, at - 4, Find(original, Text(next), at) - 4));
    };
    EXPECT_TRUE(sameBoxes("xml ", "uuid", 0) && sameBoxes("uuid", "asoc", 0) && sameBoxes("asoc", "free", 0));
    EXPECT_TRUE(Contains(file, Colr(14, U32({1, 2, 3, 4, 5, 6}) + Text("CT") + U16({5000}))));
    // The 1-bit mask in component 3 is not among the file's components, so the 12-bit one, number
    // 4 in the encoder, comes fourth; that is also why CMP is 3 further down.
    EXPECT_TRUE(Contains(file, Box("bpcc", {7, 7, 7, 11})));
    // Vertical comes first: 4800 / 0.0254 = 188976 does not fit in 16 bits and becomes 18897 with
    // an exponent of 1, while 72 / 0.0254 = 2834.6 is cut to 2834. The lost digit is why the value
    // read back, about 4799.8, is compared with a tolerance.
    EXPECT_TRUE(Contains(file, Box("resc", U16({18897, 1, 2834, 1}) + Bytes{1, 0})));
    EXPECT_TRUE(Contains(file, Text("rreq") + Bytes{1, 0xFA, 0xF8, 0, 6}));
    EXPECT_TRUE(Contains(file, Bytes{0, 43, 0x08, 0, 67, 0x04, 0, 1} + Bytes(16, 'i') + Bytes{0x02}));
    EXPECT_TRUE(Contains(file, Segment(0x64, U16({1}) + Text("hello"))));

    const Decoder back(file);
    ASSERT_EQ(back.status, kVexaOk);
    EXPECT_EQ(VexaImageGetColorSpecList(back)->count, 5);
    EXPECT_EQ(VexaImageGetICCProfile(back)->size, 7u);
    EXPECT_EQ(Text(VexaImageGetPalette(back)->columns[1], 4), "\2\3\5\6");
    EXPECT_EQ(VexaImageGetPalette(back)->CMP[VexaImageGetGlobalTransparencyChannelNum(back)], 3u);
    EXPECT_EQ(VexaImageGetTransparencyType(back), kVexaPremultipliedOpacity);
    EXPECT_NEAR(back.options->params->resolutionY, 4800, 1);
}
