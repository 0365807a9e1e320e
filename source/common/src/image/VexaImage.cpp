/*
 * Gives an image its single role, as decoder or encoder, over streams that the host supplies. Both
 * initialisations pass through BeginInit and then open the code stream; the role's object is made
 * last, so after an earlier failure the accessors still find no role and raise an error.
 */
#include "image/VexaImage.h"

namespace {

bool BeginsWithSignature(VexaOpenStream& stream) {
    uint8_t bytes[kSignatureBoxSize];
    // A stream shorter than the signature box is turned down, even if it begins like a bare code
    // stream.
    if (stream.Read(bytes, sizeof(bytes)) < sizeof(bytes)) return false;
    VexaFieldReader in(bytes, kVexaNotJpeg2000);
    const uint32_t first = in.U32();
    if (first == (uint32_t{kSOC} << 16 | kSIZ)) return true;
    return first == kSignatureBoxSize && in.U32() == BoxType("jP  ") && in.U32() == kSignature;
}

}  // namespace

void IVexaImage::AdaptedStreams::Adopt(const VexaHostStreams& streams) {
    host = streams;
    // Base and TempBase give out the addresses of these holders, so this object must stay in place
    // while a stream opened on them is in use.
    codeStreamHolder = {host.base, host.oldProcs};
    tempStreamHolder = {host.tempBase, host.oldProcs};
    adapter = MakeStreamProcsExAdapter();
}

bool IVexaImage::FileIsVexa(const VexaHostStreams& host) {
    AdaptedStreams adapted;
    adapted.Adopt(host);
    VexaOpenStream stream;
    if (!stream.Open(adapted.Base(), adapted.Procs(), kVexaOpenRead)) return false;
    const bool isVexa = BeginsWithSignature(stream);
    stream.Close();
    return isVexa;
}

void IVexaImage::BeginInit(const VexaHostStreams& host) {
    // The flag is set before anything can fail, so a failed initialisation cannot be repeated on
    // the same image.
    Require(!std::exchange(initBegun, true), kVexaBadArgument);
    errorDetails.ClearErrState();
    streams.Adopt(host);
    decodeSettings = {};
    previewSettings = {};
}

void IVexaImage::InitDecoder(const VexaHostStreams& host, VexaDecOpt* options) {
    BeginInit(host);
    decOpt = options;
    Require(codeStream.Open(streams.Base(), streams.Procs(), kVexaOpenRead) && options, kVexaBadArgument);
    // The check consumes bytes that only a seek can bring back, so a stream that cannot seek goes
    // to the decoder unchecked.
    if (codeStream->IsSeekable()) {
        Require(BeginsWithSignature(codeStream), kVexaNotJpeg2000);
        codeStream.Seek(kVexaSeekStart, 0);
    }
    decoder = MakeOwned<VexaImageDecoder>(codeStream, *options, decodeSettings);
}

void IVexaImage::InitEncoder(const VexaHostStreams& host, VexaEncOpt* options, const VexaClientProcs* clientProcs) {
    BeginInit(host);
    encOpt = options;
    Require(codeStream.Open(streams.Base(), streams.Procs(), kVexaOpenWrite, true) && options && clientProcs,
            kVexaBadArgument);
    encoder = MakeOwned<VexaImageEncoder>(codeStream, streams.TempBase(), *options, *clientProcs);
    // Has to follow the assignment, as Encoder and Tiles find nothing until the member is set.
    encoder->BeginProgress();
}

void IVexaImage::Destroy() {
    if (encoder) encoder->CloseTempStream();
    codeStream.Close();
}

VexaImageDecoder& IVexaImage::Decoder() const {
    Require(decoder != nullptr, kVexaBadArgument);
    return *decoder;
}

VexaImageEncoder& IVexaImage::Encoder() const {
    Require(encoder != nullptr, kVexaBadArgument);
    return *encoder;
}

VexaMetadata IVexaImage::Metadata() const {
    if (encoder) return {*encOpt, true, Tiles().numComponents, nullptr};
    return Decoder().Metadata();
}

const VexaTileSet& IVexaImage::Tiles() const {
    if (decoder) return decoder->Tiles();
    return encoder ? encoder->Tiles() : noTiles;
}
