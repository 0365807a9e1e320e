// The host's streams. A "base" is the host's name for a stream (any pointer but NULL); `open` turns it into the
// handle that `close`, `read`, `write`, `seek` and `tell` take. A stream stands at position 0 when it is opened.
#pragma once

#include "vexa/Platform.h"

enum VexaStmOpenMode : int32_t { kVexaOpenRead = 0, kVexaOpenWrite = 1 };
enum VexaSeekOrigin : int32_t { kVexaSeekCurrent = 0, kVexaSeekStart = 1, kVexaSeekEnd = 2 };

/// All nine callbacks are required. `seek` and `tell` are not called on a code stream that cannot seek; the encoder's
/// temporary stream is sought once its records spill there, whatever `isSeekable` answers. A failed read, a failed or
/// short write and a failed seek fail the call that needed them with kVexaUnexpected. As from any callback, a `bool` is
/// true if its low byte is not 0.
struct VEXA_API VexaStreamProcsEx {
    void* (*open)(void* base, int32_t mode);  ///< NULL on failure.
    int32_t (*close)(void* handle);
    int64_t (*read)(void* handle, uint8_t* buffer, int64_t count);   ///< Bytes read; 0 at the end; negative on failure.
    int64_t (*write)(void* handle, uint8_t* buffer, int64_t count);  ///< Bytes written; negative on failure.
    int64_t (*seek)(void* handle, int32_t origin, int64_t offset);   ///< The new position; negative on failure.
    int64_t (*tell)(void* handle);
    bool (*isSeekable)(void* base);
    bool (*isReadable)(void* base);
    bool (*isWritable)(void* base);
};

/// The older table, with 32-bit counts and offsets. With it the base of the code stream may be NULL.
struct VEXA_API VexaStreamProcs {
    void* (*open)(void* base, int32_t mode);
    int32_t (*close)(void* handle);
    int32_t (*read)(void* handle, uint8_t* buffer, int32_t count);
    int32_t (*write)(void* handle, uint8_t* buffer, int32_t count);
    int32_t (*seek)(void* handle, int32_t origin, int32_t offset);
    int32_t (*tell)(void* handle);
    bool (*isSeekable)(void* base);
    bool (*isReadable)(void* base);
    bool (*isWritable)(void* base);
};

/// The failures of VexaCodeStm::seek.
enum VexaSeekFailure : int32_t { kVexaSeekFellShort = -1, kVexaSeekUnreachable = -4, kVexaSeekFailed = -8 };

/// The library's view of one host stream: a position, and a write buffer in which it can seek back. A host needs it
/// neither to decode nor to encode. Open it with InitVexaCodeStm and close it with Die: the constructor and the
/// destructor do nothing, and a copy shares the handle and the buffer.
class VexaCodeStm {
public:
    VEXA_API VexaCodeStm();
    VEXA_API ~VexaCodeStm();
    VexaCodeStm(const VexaCodeStm&) = default;
    VEXA_API VexaCodeStm& operator=(const VexaCodeStm& other);

    /// Opens the stream; the table is borrowed. 0, or kVexaBadArgument for a NULL pointer, a mode that the base does
    /// not support or a failed open.
    VEXA_API int32_t InitVexaCodeStm(uint64_t length, int32_t isLengthUnknown, void* stmBase,
                                     VexaStreamProcsEx* stmProcs, VexaStmOpenMode mode, int32_t buffered);
    /// Closes the stream and drops what is still buffered.
    VEXA_API void Die();

    /// The host's result.
    VEXA_API int32_t read(uint8_t* destination, int32_t n);
    /// The bytes taken, or a negative value. Throws IVexaException when there is no memory for the buffer. On a
    /// buffered stream that cannot seek, everything is held until the next flush.
    VEXA_API int32_t write(uint8_t* source, int32_t n);
    /// The new position, or a VexaSeekFailure. A stream that cannot seek moves within its write buffer, or forward from
    /// the position by reading and then returns where the reading stopped. kVexaSeekEnd writes the buffer and goes to
    /// the host, whether the stream can seek or not.
    VEXA_API int64_t seek(int32_t origin, int64_t offset);
    /// Writes all that is buffered and returns the host's result, 0 without a buffer, or kVexaSeekFailed if the stream
    /// cannot go back to its position. The position stays, but after a failure and for a stream that cannot seek and
    /// was moved back: it then stands at the end of the buffered bytes.
    VEXA_API int32_t flushWriteBuffer();

    /// The host's position, without the buffered bytes; -1 on a stream that cannot seek.
    VEXA_API int64_t TellPos();
    /// The position, with the buffered bytes.
    VEXA_API int64_t GetCurPos();
    /// 1 if a length other than 0 was given, else 0: not the length.
    VEXA_API uint64_t GetTotalLength();
    VEXA_API bool StmLengthUnknown();
    VEXA_API VexaStmOpenMode GetOpenMode();
    VEXA_API void* GetStmBase();
    VEXA_API VexaStreamProcsEx* GetStmProcs();

    /// As the host answered when the stream was opened.
    VEXA_API bool ReadOnly();
    VEXA_API bool WriteOnly();

    /// As the host answers now.
    VEXA_API bool IsSeekable();
    VEXA_API bool IsReadable();
    VEXA_API bool IsWritable();

private:
    friend class VexaOpenStream;

    uint32_t& Extent();
    void ResizeBuffer(uint64_t newCapacity);
    void FreeBuffer();
    bool Drain(int32_t& result);
    bool Flush(int32_t& result);
    bool MoveInBuffer(int64_t target, bool seekable);
    int64_t SeekHost(int64_t target, bool checkSteps);
    int64_t Discard(int64_t n);

    uint64_t totalLength;
    int32_t lengthUnknown;
    uint32_t seekableAtOpen;
    uint32_t readOnly;
    uint32_t writeOnly;
    void* base;
    void* handle;
    VexaStmOpenMode openMode;
    VexaStreamProcsEx* procs;
    int64_t position;
    int32_t bufferWrites;
    uint8_t* buffer;
    uint32_t capacity;
    uint32_t count;  // The buffer's first byte stands at position - count.
};
