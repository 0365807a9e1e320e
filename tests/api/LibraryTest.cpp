/*
 * Drives the library through its C interface as a host would, with attention to who owns what. The
 * tests cover the memory tables, the layout of public records, what getters answer on failure, and
 * the lifetime of options, sample buffers and tile components. Several of them destroy or replace
 * objects behind the library's back, then use or release the rest, so a pointer that is kept or
 * released wrongly may show only as a crash or in the host's count of held bytes.
 */
#include <cstddef>

#include "support/Testing.h"

TEST(Library, PresentsEitherMemoryTableInBothForms) {
    EXPECT_EQ(VexaGetMemObjEx(), MemoryTable());
    VexaMemFuncs* adapter = VexaGetMemObj();
    EXPECT_EQ(adapter->reserved, nullptr);
    void* block = adapter->malloc(4);
    EXPECT_EQ(*static_cast<uint8_t*>(adapter->memset(block, 9, 4)), 9);
    adapter->free(block);

    // The library hands back the address of this very table, so it has to live until
    // VexaLibShutDown.
    VexaMemFuncs old = *OldMemoryTable();
    // The memcpy slot takes over the function from memmove, which is left null, as in a table from
    // a host that offers no memmove.
    old.memcpy = std::exchange(old.memmove, nullptr);
    EXPECT_EQ(VexaLibInit(&old), 0);
    EXPECT_EQ(VexaGetMemObj(), &old);
    EXPECT_EQ(Decoder(Data("rgb.jp2"), true, true).Decode().samples, Picture("rgb.pam"));
    char text[] = "abc";
    // The extended form must offer a memmove all the same. The ranges overlap: "bc" moves over
    // "ab" and the last c stays, which gives "bcc".
    VexaGetMemObjEx()->memmove(text, text + 1, 2);
    EXPECT_STREQ(text, "bcc");

    // After the shutdown both getters return null, and creating an image fails with null as well.
    EXPECT_EQ(VexaLibShutDown(), 0);
    EXPECT_EQ(VexaGetMemObj(), nullptr);
    EXPECT_EQ(VexaGetMemObjEx(), nullptr);
    EXPECT_EQ(VexaImageCreate(), nullptr);
}

// A compiled host reaches these fields by fixed offsets, so a field inserted ahead of them would
// break it: 8 more bytes before comment would move it from 88 to 96. The numbers hold for 8-byte
// pointers only.
TEST(Library, KeepsTheLayoutOfItsRecords) {
    if (sizeof(void*) != 8) GTEST_SKIP();
    EXPECT_EQ(sizeof(VexaCodeStm), 88u);
    EXPECT_EQ(offsetof(VexaEncOpt, comment), 88u);
    EXPECT_EQ(offsetof(VexaEncOpt, numLevels), 176u);
    EXPECT_EQ(offsetof(VexaEncOpt, layerValues), 232u);
    EXPECT_EQ(offsetof(VexaEncOpt, reserved), 328u);
    EXPECT_EQ(offsetof(VexaDecOpt, params), 24u);
}

TEST(Image, KeepsTheLastFailureAndAnswersByKind) {
    const Owner<IVexaImage> fresh(VexaImageCreate(), VexaImageDestroy);
    // An image that was never opened answers each getter with that getter's own value for
    // "unknown", so a host cannot test for one common value.
    EXPECT_EQ(VexaImageGetErrorDetails(fresh.get()).line, 0);
    EXPECT_EQ(VexaImageGetComponentType(fresh.get(), 0), 0xFFFFu);
    EXPECT_EQ(VexaImageGetTransparencyType(fresh.get()), 5);
    EXPECT_EQ(VexaImageGetNumXMLBoxes(fresh.get()), -1);
    EXPECT_EQ(VexaImageGetBitDepths(fresh.get()), nullptr);
    EXPECT_EQ(VexaImageDecodeTilePlanar(fresh.get(), 0, 0, 8, 255, 0), kVexaBadArgument);
    // A missing image has its own error code, while an image without a stream is a bad argument.
    EXPECT_EQ(VexaImageInitDecoderEx(nullptr, nullptr, nullptr, nullptr, nullptr), kVexaNullImage);
    EXPECT_EQ(VexaImageInitDecoder(nullptr, nullptr, nullptr, nullptr, nullptr), kVexaNullImage);
    EXPECT_EQ(VexaImageInitDecoderEx(fresh.get(), nullptr, StreamProcs(), nullptr, nullptr), kVexaBadArgument);

    Decoder decoder(Data("rgb.jp2"));
    EXPECT_EQ(VexaImageGetErrorDetails(decoder).line, -1);
    // These two calls fail on purpose. The decode after them succeeds, yet the details still tell
    // of a failure, so success does not clear the record.
    EXPECT_EQ(VexaImageCompressImage(decoder), kVexaBadArgument);
    EXPECT_EQ(VexaImageGetTileComponent(decoder, 0, 3), nullptr);
    EXPECT_EQ(decoder.Decode().status, kVexaOk);
    const VexaException details = VexaImageGetErrorDetails(decoder);
    EXPECT_EQ(details.code, kVexaUnexpected);
    EXPECT_EQ(details.severity, kVexaError);
    // A find that returns 0 means that the path starts with this text; what follows it is left
    // open.
    EXPECT_EQ(std::string(details.file).find("source/common/src/api/VexaLibCApiGlue"), 0u);

    IVexaException record{1, 2, "", 3}, copy{};
    copy.Clone(&record);
    record.ClearErrState();
    EXPECT_EQ(std::tuple(copy.line, record.code, record.line), std::tuple(2, 0, -1));
    EXPECT_STREQ(record.GetErrString(), "Not Available Yet");
}

TEST(Image, HandsBackWhatItWasGiven) {
    SyntheticEncoder encoder(8, 8);
    encoder.usesOldTable = true;
    ASSERT_EQ(encoder.Encode(), kVexaOk);
    // These are comparisons of addresses: the image returns the host's own objects, not copies.
    EXPECT_EQ(VexaImageGetCodeStream(encoder), &encoder.out);
    EXPECT_EQ(VexaImageGetTempFileStream(encoder), &encoder.temp);
    EXPECT_EQ(VexaImageGetStreamProcs(encoder), OldStreamProcs());
    EXPECT_EQ(VexaImageGetEncodeOptions(encoder), encoder.options.get());

    Decoder decoder(encoder.out.bytes);
    EXPECT_EQ(VexaImageGetStreamProcsEx(decoder), StreamProcs());
    EXPECT_EQ(VexaImageGetDecodeOptions(decoder), decoder.options.get());
    EXPECT_EQ(VexaImageGetGeometryParams(decoder), VexaEncOptGetGeomParams(decoder.options->params));
    EXPECT_EQ(VexaImageSetOrientationForDecode(decoder, 270), kVexaOk);
    // A refused angle leaves the earlier one in force, as the next line shows.
    EXPECT_EQ(VexaImageSetOrientationForDecode(decoder, 45), kVexaBadArgument);
    EXPECT_EQ(VexaImageGetOrientationForDecode(decoder), 270);
    EXPECT_EQ(VexaImagePlay(decoder), kVexaUnsupported);
    EXPECT_EQ(VexaImageGetNumComponentsDoneInProgPlay(nullptr), -1);
}

// The signature box of a JP2 file takes 12 bytes, so its first 11 are not enough, and neither is a
// file that starts at its second byte. A bare codestream counts as well. The two query functions
// and the decoder must agree on every case.
TEST(Image, KnowsASignature) {
    const Bytes jp2 = Data("rgb.jp2");
    const std::pair<Bytes, bool> cases[] = {
        {jp2, true}, {Data("dot.j2k"), true}, {Slice(jp2, 0, 11), false}, {Slice(jp2, 1, 99), false}};
    for (const auto& [bytes, isVexa] : cases) {
        MemoryStream stream{bytes};
        EXPECT_EQ(VexaImageFileIsVexaEx(nullptr, &stream, StreamProcs()), isVexa);
        EXPECT_EQ(VexaImageFileIsVexa(nullptr, &stream, OldStreamProcs()), isVexa);
        EXPECT_EQ(Decoder(bytes).status, isVexa ? kVexaOk : kVexaNotJpeg2000);
    }
    // With false as the second argument, the same bytes end in a mismatch instead of
    // kVexaNotJpeg2000, and no bytes at all have a code of their own.
    EXPECT_EQ(Decoder(Slice(jp2, 1, 99), false).status, kVexaMismatch);
    EXPECT_EQ(Decoder({}, false).status, kVexaEmptyStream);
}

TEST(Options, CloneWhatDecidesTheCoding) {
    const Owner<VexaEncOpt> source(VexaEncOptCreate(), VexaEncOptDestroy), clone(VexaEncOptCreate(), VexaEncOptDestroy);
    ASSERT_EQ(VexaEncOptInitToDefaults(source.get(), 100, 50, 64, 32, 3, 12), kVexaOk);
    const VexaEncOpt& o = *source;
    EXPECT_EQ(
        std::tuple(o.numColorChannels, o.numLevels, o.isIrreversible, o.numLayers, o.progressionOrder, o.xcb, o.PPy),
        std::tuple(3u, 5u, 1u, 1u, 1u, 5u, 15u));
    EXPECT_EQ(std::tuple(o.alphaComponent, o.alphaMode, o.alphaWeight, o.targetCodeBytes, o.psnrTarget),
              std::tuple(-1, 1u, 100u, -1, 40.0f));

    // Both flags are set together to show that the clone treats them differently: termAll comes
    // across, but useSOP stays 0.
    source->useSOP = source->termAll = 1;
    source->layerValues = static_cast<uint32_t*>(MemoryTable()->malloc(4));
    source->layerValues[0] = 77;
    ASSERT_EQ(VexaEncOptClone(clone.get(), source.get()), kVexaOk);
    EXPECT_EQ(std::tuple(clone->termAll, clone->useSOP, clone->width, clone->tileWidth), std::tuple(1u, 0u, 100u, 0u));
    // The clone needs an array of its own, since both records are destroyed at the end of the
    // test.
    EXPECT_NE(clone->layerValues, source->layerValues);
    EXPECT_EQ(clone->layerValues[0], 77u);
    // The geometry is cloned too, down to the depth of the third channel.
    EXPECT_EQ(VexaImageGeometryGetParams(clone->geometry).depths[2], 12u);
    EXPECT_EQ(VexaEncOptClone(clone.get(), nullptr), kVexaBadArgument);
    EXPECT_EQ(VexaEncOptInitToDefaultsUsingImageGeometry(clone.get(), nullptr), kVexaBadArgument);
    EXPECT_EQ(VexaEncOptDestroy(nullptr) + VexaDecOptDestroy(nullptr), 0);
}

// The plain assignment leaves two records with the same pointers. Cloning into the copy must
// replace them without releasing them, because the encoder still works with them afterwards.
TEST(Options, DoNotFreeWhatWasAssignedToThem) {
    SyntheticEncoder encoder(8, 8);
    const Owner<VexaEncOpt> copy(VexaEncOptCreate(), VexaEncOptDestroy);
    *copy = *encoder.options;
    ASSERT_EQ(VexaEncOptClone(copy.get(), encoder.options.get()), kVexaOk);
    EXPECT_EQ(encoder.Encode(), kVexaOk);
}

// Covers a record on the stack, which starts zeroed, as well as one made by the library. In both,
// the geometry may be destroyed or taken over by the host between two calls, so the pointer found
// in the record must not be released again.
TEST(Options, LeaveAReplacedGeometryToTheHost) {
    VexaEncOpt onStack{};
    const Owner<VexaEncOpt> created(VexaEncOptCreate(), VexaEncOptDestroy);
    for (VexaEncOpt* options : {&onStack, created.get()}) {
        ASSERT_EQ(VexaEncOptInitToDefaults(options, 1, 1, 1, 1, 1, 8), kVexaOk);
        VexaImageGeometryDestroy(options->geometry);
        ASSERT_EQ(VexaEncOptInitToDefaults(options, 2, 2, 2, 2, 1, 8), kVexaOk);
        const Owner<IVexaImageGeometry> replaced(options->geometry, VexaImageGeometryDestroy);
        // Cloning a record onto itself has to give it a new geometry and leave the old one alive,
        // which now belongs to replaced and still reads a width of 2.
        ASSERT_EQ(VexaEncOptClone(options, options), kVexaOk);
        EXPECT_EQ(VexaImageGeometryGetParams(replaced.get()).Xsiz, 2u);
    }
    // No owner destroys the stack record, so the geometry from its last clone is released by hand.
    VexaImageGeometryDestroy(onStack.geometry);
}

// Tries all 24 orders, each with a new decoder, until next_permutation wraps round to the sorted
// order. The two assignments share their pointers with the decoder's options, so whichever goes
// first must leave the others fit to be destroyed. There is no expectation: the test passes by
// getting through.
TEST(Options, AndTheirCopiesAreDestroyedInAnyOrder) {
    std::array order{0, 1, 2, 3};
    do {
        Decoder decoder(Data("every-box.jpx"));
        VexaDecOpt* copy = VexaDecOptCreate();
        *copy = *decoder.options;
        VexaEncOpt* transcode = VexaEncOptCreate();
        *transcode = *decoder.options->params;
        for (const int step : order) {
            if (step == 0) decoder.image.reset();
            if (step == 1) decoder.options.reset();
            if (step == 2) VexaDecOptDestroy(copy);
            if (step == 3) VexaEncOptDestroy(transcode);
        }
    } while (std::ranges::next_permutation(order).found);
}

TEST(Options, LetTheHostReleaseTheirParams) {
    Decoder decoder(Data("every-box.jpx"));
    VexaDecOpt onStack{};
    // The stack record comes twice so that its second initialisation meets a params pointer
    // already destroyed, which must not be followed. The decoder's options come last and are
    // themselves destroyed after their params.
    for (VexaDecOpt* options : {&onStack, &onStack, decoder.options.get()}) {
        ASSERT_EQ(VexaDecOptInitToDefaults(options), kVexaOk);
        decoder.image.reset(VexaImageCreate());
        ASSERT_EQ(VexaImageInitDecoderEx(decoder, &decoder.stream, StreamProcs(), options, nullptr), kVexaOk);
        decoder.image.reset();
        // The exchange clears the pointer before params goes, so that the geometry is not
        // destroyed a second time with it.
        VexaImageGeometryDestroy(std::exchange(options->params->geometry, nullptr));
        VexaEncOptDestroy(options->params);
    }
}

// Both decoders hold the options of the first, which were last used to open the second's file.
// Each must still answer from its own file: the first reports no XML and the second decodes as it
// would alone.
TEST(Options, ServeTwoDecodersAtOnce) {
    Decoder first(Data("rgb.jp2")), second(Data("every-box.jpx"));
    second.image.reset(VexaImageCreate());
    ASSERT_EQ(VexaImageInitDecoderEx(second, &second.stream, StreamProcs(), first.options.get(), nullptr), kVexaOk);
    EXPECT_EQ(first.Decode().samples, Picture("rgb.pam"));
    EXPECT_FALSE(VexaImageXMLPresent(first));
    EXPECT_EQ(second.Decode().samples, DecodeAll(Data("every-box.jpx")));
}

TEST(Options, OutliveTheImageAndServeTheNextWithoutGrowing) {
    Decoder decoder(Data("every-box.jpx"));
    decoder.image.reset(VexaImageCreate());
    // Measured with an empty image and with options that still hold what every-box.jpx brought, so
    // the XML box has to be readable although its image is gone.
    const uint64_t held = Host().heldBytes;
    const VexaEncOpt& params = *decoder.options->params;
    EXPECT_EQ(Text(params.xmlBoxes->data, params.xmlBoxes->length), "<a/>");

    const auto open = [&](const char* name) {
        decoder.stream.bytes = Data(name);
        EXPECT_EQ(VexaImageInitDecoderEx(decoder, &decoder.stream, StreamProcs(), decoder.options.get(), nullptr), 0);
        // Ends in the state in which held was measured, an empty image beside the options, so that
        // the counts can be compared.
        decoder.image.reset(VexaImageCreate());
    };
    open("order-rpcl.j2k");
    // What the earlier file left behind is gone. Here params is still the reference taken at the
    // start, so the record itself must have been kept.
    EXPECT_EQ(std::tuple(params.hasXML, params.targetFileSize, params.progressionOrder), std::tuple(0u, 0u, 2u));
    ASSERT_EQ(VexaDecOptInitToDefaults(decoder.options.get()), kVexaOk);
    EXPECT_EQ(decoder.options->params->geometry, nullptr);
    open("every-box.jpx");
    // Opening the same file again needs just as much as the first time; anything not released in
    // between would show here.
    EXPECT_EQ(Host().heldBytes, held);
}

TEST(Options, ServeAnotherEncoderWithMoreLayersThanValues) {
    SyntheticEncoder encoder(8, 8);
    encoder.options->layerValues = static_cast<uint32_t*>(MemoryTable()->malloc(4));
    // Six layers with room for one value: the encoder must not read past the 4 bytes that the host
    // allocated.
    encoder.options->numLayers = 6;
    EXPECT_EQ(encoder.Encode(), kVexaOk);
}

TEST(Options, CloneNoMoreLayerValuesThanTheHostGave) {
    SyntheticEncoder encoder(128, 128);
    encoder.options->layerValues = static_cast<uint32_t*>(MemoryTable()->malloc(4));
    encoder.options->layerValues[0] = 77;
    // The second round works on options that have been through an encode and a clone already. Each
    // clone has six layers, of which only the first has a value from the host, and the rest must
    // read 0 rather than whatever lies behind the array.
    for (int encode = 0; encode < 2; ++encode) {
        ASSERT_EQ(encoder.Encode(), kVexaOk);
        encoder.Restart();
        const Owner<VexaEncOpt> clone(VexaEncOptCreate(), VexaEncOptDestroy);
        ASSERT_EQ(VexaEncOptClone(clone.get(), encoder.options.get()), kVexaOk);
        EXPECT_EQ(std::vector(clone->layerValues, clone->layerValues + clone->numLayers),
                  (std::vector<uint32_t>{77, 0, 0, 0, 0, 0}));
    }
}

TEST(ImageData, OwnsOnlyTaggedHandles) {
    const Owner<IVexaImageData> data = NewImageData();
    ASSERT_EQ(VexaImageDataInit(data.get(), 3, 2, 2, kVexaIntegerSamples, nullptr), kVexaOk);
    // Two bytes per pixel, read at 16 bits, make one channel.
    EXPECT_EQ(Samples::From(data.get(), 16), Samples(3, 2, 1));
    // 65536 times 65536 is 2^32, which would wrap to 0 in 32 bits and pass for a tiny buffer. The
    // refused call leaves the width at 3.
    EXPECT_EQ(VexaImageDataInit(data.get(), 65536, 65536, 1, kVexaIntegerSamples, nullptr), kVexaOutOfMemory);
    EXPECT_EQ(VexaImageDataGetWidth(data.get()), 3u);
    VexaImageDataFreeImageBuffer(data.get());

    // This byte is on the stack, so freeing the buffer may only forget the pointer, not release
    // it.
    uint8_t foreign = 0;
    VexaImageDataSetImageBuffer(data.get(), &foreign);
    VexaImageDataFreeImageBuffer(data.get());
    EXPECT_EQ(VexaImageDataGetImageBuffer(data.get()), nullptr);
    EXPECT_EQ(VexaImageDataSetWidth(nullptr, 1), kVexaBadArgument);
    EXPECT_EQ(VexaImageDataGetHeight(nullptr), 0u);
}

TEST(TileComponent, ExchangesItsObjectsWithTheHost) {
    Decoder decoder(Data("subsampled-420-odd.j2k"));
    ASSERT_EQ(VexaImageDecodeTilePlanar(decoder, 0, VexaImageGetMaxRes(decoder), 8, 255, 0), kVexaOk);
    IVexaTileComponent* chroma = VexaImageGetTileComponent(decoder, 0, 1);
    EXPECT_EQ(VexaTileComponentGetWidth(chroma), Picture("subsampled-420-odd.1.pam").width);
    EXPECT_EQ(VexaTileComponentGetTileGeometryParams(chroma)->XRsiz, 2u);
    EXPECT_EQ(VexaTileComponentGetDecOpt(chroma), decoder.options.get());

    const Owner<IVexaImageData> taken(VexaTileComponentGetOutputImage(chroma), VexaImageDataDestroy);
    // The host has taken the output image over, so the component must let go of it, or it would be
    // destroyed twice. The object given as progressive data goes the other way and is left to the
    // component.
    VexaTileComponentSetOutputImage(chroma, nullptr);
    VexaTileComponentSetProgData(chroma, VexaImageDataCreate());
    VexaTileComponentSetTileCompDataReady(chroma);
    EXPECT_TRUE(VexaTileComponentTileCompDataReady(chroma));
    // Marking the data as ready does not make it valid.
    EXPECT_FALSE(VexaTileComponentTileCompDataIsValid(chroma));
    const Samples before = Samples::From(taken.get(), 8);
    // The samples must outlive the image that decoded them.
    decoder.image.reset();
    EXPECT_EQ(Samples::From(taken.get(), 8), before);
}

TEST(Colour, HasDefaultsForTheCIESpaces) {
    VexaCIEParams cie{};
    ASSERT_EQ(InitDefaultCIEParams(kVexaLabParams, &cie, 8, 8), kVexaOk);
    // At 8 bits the offset 128 is 2^7, and 96 is 2^6 + 2^5. Both depend on the depth, so the same
    // values are no longer the defaults when one depth is 9.
    EXPECT_EQ(std::tuple(cie.RL, cie.RA, cie.OA, cie.RB, cie.OB, cie.illuminant),
              std::tuple(100u, 170u, 128u, 200u, 96u, 0x443530u));
    EXPECT_TRUE(CIEParamsAreDefaults(&cie, 8, 8));
    EXPECT_FALSE(CIEParamsAreDefaults(&cie, 8, 9));
    ASSERT_EQ(InitDefaultCIEParams(kVexaJabParams, &cie, 8, 8), kVexaOk);
    EXPECT_EQ(std::tuple(cie.RA, cie.OB, cie.illuminantKind), std::tuple(255u, 128u, 0u));
    EXPECT_EQ(InitDefaultCIEParams(3, &cie, 8, 8), kVexaBadArgument);
    // With 2 bits the smaller term of that sum would be 2^-1, which is no integer.
    EXPECT_EQ(InitDefaultCIEParams(kVexaLabParams, &cie, 8, 2), kVexaBadArgument);
    // The refused call has stored its type nonetheless, since the last one to succeed was for Jab.
    EXPECT_EQ(cie.type, kVexaLabParams);
}
