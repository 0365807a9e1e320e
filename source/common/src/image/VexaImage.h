#pragma once

#include "core/VexaOpenStream.h"
#include "image/VexaImageDecoder.h"
#include "image/VexaImageEncoder.h"

/// The streams that the host gives to an initialisation, with either form of its table.
struct VexaHostStreams {
    void* base;
    void* tempBase;
    VexaStreamProcsEx* procs;
    VexaStreamProcs* oldProcs;
};

/// The object behind the interface: the code stream, the last failure, and one of two roles.
class IVexaImage {
public:
    void InitDecoder(const VexaHostStreams& host, VexaDecOpt* options);
    void InitEncoder(const VexaHostStreams& host, VexaEncOpt* options, const VexaClientProcs* clientProcs);
    /// Closes the streams, which unlike the destructor may throw.
    void Destroy();

    static bool FileIsVexa(const VexaHostStreams& host);

    // These raise kVexaBadArgument unless the image was initialised in that role, or in either.
    VexaImageDecoder& Decoder() const;
    VexaImageEncoder& Encoder() const;
    VexaMetadata Metadata() const;

    /// Empty before a successful initialisation.
    const VexaTileSet& Tiles() const;

    void SetErrorDetails(IVexaException failure) { errorDetails.Clone(&failure); }
    VexaException GetErrorDetails() const {
        return {errorDetails.code, errorDetails.line, errorDetails.file, errorDetails.severity};
    }

    const VexaHostStreams& GetHostStreams() const { return streams.host; }
    VexaStreamProcsEx* GetStreamProcsEx() { return codeStream->GetStmProcs(); }

    VexaDecOpt* decOpt = nullptr;
    VexaEncOpt* encOpt = nullptr;
    VexaDecodeSettings decodeSettings;
    VexaPreviewSettings previewSettings;

private:
    /// The host's streams as the newer table presents them.
    struct AdaptedStreams {
        void Adopt(const VexaHostStreams& streams);
        void* Base() { return host.oldProcs ? &codeStreamHolder : host.base; }
        void* TempBase() { return host.oldProcs && host.tempBase ? &tempStreamHolder : host.tempBase; }
        VexaStreamProcsEx* Procs() { return host.oldProcs ? &adapter : host.procs; }

        VexaHostStreams host{};
        VexaOldStreamHolder codeStreamHolder, tempStreamHolder;
        VexaStreamProcsEx adapter{};
    };

    void BeginInit(const VexaHostStreams& host);

    IVexaException errorDetails{};
    bool initBegun = false;
    AdaptedStreams streams;
    VexaOpenStream codeStream;
    VexaTileSet noTiles;
    Owned<VexaImageDecoder> decoder;
    Owned<VexaImageEncoder> encoder;
};
