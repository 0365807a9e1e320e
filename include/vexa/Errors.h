// Status codes and the record of a failure.
#pragma once

#include "vexa/Platform.h"

enum VexaStatus : int32_t {
    kVexaOk = 0,
    kVexaEmptyStream = 3,
    kVexaReadAheadTooLarge = 5,
    kVexaPastBlockData = 6,
    kVexaOutOfMemory = 8,  ///< Also any single block of more than 0x7FFFFFFF bytes.
    kVexaSyntaxError = 10,
    kVexaTilePartOutOfOrder = 11,
    kVexaMisplacedCOD = 12,  ///< A COD or COC in a tile-part other than the tile's first.
    kVexaMisplacedQCD = 13,  ///< A QCD in a tile-part other than the tile's first.
    kVexaOutOfRange = 14,    ///< Xsiz or Ysiz of 32,767 or more; a length or an index beyond its bounds.
    kVexaBadArgument = 15,   ///< Also a call that the object's state does not allow.
    kVexaNullImage = 16,
    kVexaNotJpeg2000 = 17,
    kVexaMismatch = 18,  ///< An unsupported value, or values that contradict each other.
    kVexaNoTiles = 19,
    kVexaMissingMarker = 20,
    kVexaBadBox = 21,  ///< Also a JP2 header that disagrees with SIZ.
    kVexaDataTooShort = 22,
    kVexaAtCodeStream = 23,
    kVexaBadBoxHeader = 25,
    kVexaTruncatedBox = 26,  ///< Also a box of length 0 inside another, and a compositing layer that is cut short.
    kVexaEndOfCodeStream = 27,
    kVexaCancelled = 28,
    kVexaUnsupported = 29,
    kVexaUnexpected = 32,  ///< A stream callback failed, or a callback threw.
    kVexaMissingImageHeader = 33,
};

/// A warning that reaches an exported function fails the call like an error.
enum VexaSeverity : int32_t { kVexaWarning = 1, kVexaError = 3 };

/// What VexaImageGetErrorDetails returns. `file` and `line` name the place in the library that found the failure;
/// the text lives as long as the library is loaded.
struct VEXA_API VexaException {
    int32_t code;
    int32_t line;
    const char* file;
    int32_t severity;
};

/// The same record as the library throws it. Only VexaCodeStm::write lets one reach the host.
class VEXA_API IVexaException {
public:
    /// Sets {0, -1, NULL, 0}.
    void ClearErrState();
    /// Copies `other`, which must not be NULL.
    void Clone(IVexaException* other);
    /// Always "Not Available Yet". The text must not be changed.
    char* GetErrString();

    int32_t code;
    int32_t line;
    const char* file;
    int32_t severity;
};
