/*
 * Tests the code stream by driving it over hosts in memory and comparing the positions it returns
 * with the bytes that arrive. OpenStream opens one over a host of its own, seekable or not, and
 * Die closes it. The tests cover buffered writing, the reach of seeks, the seek calls made to the
 * host, and how truth values from callbacks are read.
 */
#include "support/Testing.h"

namespace {

struct OpenStream : VexaCodeStm {
    OpenStream(bool isSeekable, VexaStmOpenMode mode, Bytes bytes = {}) : host{std::move(bytes), isSeekable} {
        EXPECT_EQ(InitVexaCodeStm(5000, 0, &host, StreamProcs(), mode, mode == kVexaOpenWrite), kVexaOk);
    }
    // Runs while host still exists, and also after a test has called Die itself.
    ~OpenStream() { Die(); }

    int32_t Write(Bytes bytes) { return write(bytes.data(), static_cast<int32_t>(bytes.size())); }

    MemoryStream host;
};

}  // namespace

TEST(CodeStm, KeepsWhatLiesBeyondAPatch) {
    for (const bool isSeekable : {true, false}) {
        OpenStream stream(isSeekable, kVexaOpenWrite);
        stream.Write(Text("0123456789"));
        EXPECT_EQ(stream.seek(kVexaSeekCurrent, -6), 4);
        stream.Write(Text("xy"));
        EXPECT_TRUE(stream.host.bytes.empty());
        EXPECT_EQ(stream.flushWriteBuffer(), 10);
        stream.Write(Text("z"));
        stream.flushWriteBuffer();
        // The flush writes all 10 bytes, though the position is 6. The seekable host then gets z
        // at 6, while the other can only append it.
        EXPECT_EQ(stream.host.bytes, Text(isSeekable ? "0123xyz789" : "0123xy6789z"));
    }
}

TEST(CodeStm, BuffersSmallWritesOrAllOfThem) {
    OpenStream file(true, kVexaOpenWrite), pipe(false, kVexaOpenWrite);
    for (const size_t size : {40000, 100, 40000, 300000}) {
        file.Write(Bytes(size, 1));
        pipe.Write(Bytes(size, 1));
    }
    EXPECT_EQ(file.TellPos(), 380100);
    file.Write({2});
    // TellPos counts what has reached the host, GetCurPos the buffered byte as well. Die then
    // drops that byte.
    EXPECT_EQ(std::pair(file.TellPos(), file.GetCurPos()), (std::pair<int64_t, int64_t>(380100, 380101)));
    file.Die();
    EXPECT_EQ(file.host.bytes.size(), 380100u);

    EXPECT_EQ(pipe.TellPos(), -1);
    // While everything is still buffered the start can be reached, and the flush writes all of it
    // despite position 0. Afterwards the start is out of reach.
    EXPECT_EQ(pipe.seek(kVexaSeekStart, 0), 0);
    EXPECT_EQ(pipe.flushWriteBuffer(), 380100);
    EXPECT_EQ(pipe.seek(kVexaSeekStart, 0), kVexaSeekUnreachable);
}

TEST(CodeStm, SeeksAsFarAsTheHostAllows) {
    OpenStream pipe(false, kVexaOpenRead, Bytes(10000));
    EXPECT_EQ(pipe.seek(kVexaSeekCurrent, 9000), 9000);
    EXPECT_EQ(pipe.seek(kVexaSeekCurrent, 9000), 10000);
    EXPECT_EQ(pipe.seek(3, 1), 10000);
    EXPECT_EQ(pipe.GetTotalLength(), 1u);

    OpenStream file(true, kVexaOpenRead, Bytes(100));
    EXPECT_EQ(file.seek(kVexaSeekEnd, -10), 90);
    EXPECT_EQ(file.seek(kVexaSeekStart, -1), kVexaSeekFailed);
    EXPECT_EQ(file.seek(kVexaSeekStart, 101), kVexaSeekFailed);
    // Past the end, an offset from the current position falls short where one from the start
    // fails. Neither moves the position.
    EXPECT_EQ(file.seek(kVexaSeekCurrent, 11), kVexaSeekFellShort);
    EXPECT_EQ(file.GetCurPos(), 90);
}

TEST(CodeStm, TakesLongSeeksInSteps) {
    // Static, because a lambda that captures something cannot become a plain function pointer.
    static std::vector<std::pair<int32_t, int64_t>> calls;
    calls.clear();
    VexaStreamProcsEx procs = *StreamProcs();
    procs.seek = [](void*, int32_t origin, int64_t offset) { return calls.emplace_back(origin, offset).second; };
    MemoryStream host{.bytes = {}, .isReadable = false};
    VexaCodeStm stream;
    EXPECT_EQ(stream.InitVexaCodeStm(0, 1, &host, &procs, kVexaOpenRead, 0), kVexaBadArgument);
    ASSERT_EQ(stream.InitVexaCodeStm(0, 1, &host, &procs, kVexaOpenWrite, 0), kVexaOk);
    EXPECT_TRUE(stream.WriteOnly() && !stream.ReadOnly() && stream.StmLengthUnknown());
    stream.seek(kVexaSeekStart, 0x80000000);
    EXPECT_EQ(calls, (decltype(calls){{kVexaSeekStart, 0x7FFFFFFF}, {kVexaSeekCurrent, 1}}));
    stream.Die();
}

TEST(CodeStm, TakesAnyLowByteButZeroForTrue) {
    const auto answering = [](auto answer) {
        // The answer travels in a type, so that this lambda needs no capture. Read as a bool, 2
        // has a low byte of 2 and 0x100 one of 0.
        uint32_t (*callback)(void*) = [](void*) -> uint32_t { return decltype(answer)::value; };
        return reinterpret_cast<bool (*)(void*)>(reinterpret_cast<void (*)()>(callback));
    };
    const auto yes = answering(std::integral_constant<uint32_t, 2>()),
               no = answering(std::integral_constant<uint32_t, 0x100>());
    VexaStreamProcsEx procs = *StreamProcs();
    std::tie(procs.isSeekable, procs.isReadable, procs.isWritable) = std::tie(no, yes, yes);
    MemoryStream host;
    VexaCodeStm stream;
    ASSERT_EQ(stream.InitVexaCodeStm(0, 1, &host, &procs, kVexaOpenRead, 0), kVexaOk);
    EXPECT_EQ(std::tuple(stream.ReadOnly(), stream.WriteOnly(), stream.IsSeekable(), stream.IsReadable()),
              std::tuple(false, false, false, true));
    stream.Die();

    SyntheticEncoder encoder(8, 8);
    VexaStreamProcs old = *OldStreamProcs();
    old.isWritable = yes;
    VexaUserActions actions{yes, nullptr, nullptr, nullptr};
    VexaClientProcs client{&actions, &encoder.procs};
    ASSERT_EQ(VexaImageInitEncoder(encoder, encoder.options.get(), &encoder.out, nullptr, &old, &client), kVexaOk);
    EXPECT_EQ(VexaImageCompressImage(encoder), kVexaCancelled);
    // encoder was declared first and so outlives actions and client; its image is released while
    // they still exist.
    encoder.image.reset();
}
