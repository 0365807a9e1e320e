/*
 * Tests the page cache by its effects on a temporary stream: when pages are written, what they
 * hold and when an allocation is refused. The last test checks the limits of a bounded pointer.
 */
#include "VexaSafePointer.h"
#include "core/VexaPageCache.h"
#include "support/Testing.h"

TEST(PageCache, WritesBackWhatChangedAndNothingElse) {
    MemoryStream temp;
    VexaPageCache cache;
    cache.Init(16, &temp, StreamProcs());
    cache.AddEntry(kHullPointEntry, 8);
    const auto store = [&](size_t size, uint8_t value) {
        const VexaBufID_I buffer = cache.AllocBuf(kHullPointEntry, size).value();
        std::fill_n(cache.LockBuf(buffer, false), size, value);
        return buffer;
    };
    const VexaBufID_I first = store(6, 1), second = store(7, 2);
    EXPECT_EQ(*cache.LockBuf(first, true), 1);
    // A page has 8 bytes: the 7 of second do not fit behind the 6 of first, so they start at 8.
    EXPECT_EQ(temp.bytes, (Bytes{1, 1, 1, 1, 1, 1, 0, 0, 2, 2, 2, 2, 2, 2, 2, 0}));

    // The page was loaded for reading, and is then allocated from.
    store(2, 3);
    EXPECT_EQ(*cache.LockBuf(second, true), 2);
    EXPECT_EQ(Slice(temp.bytes, 0, 8), (Bytes{1, 1, 1, 1, 1, 1, 3, 3}));

    temp.bytes[8] = 9;
    cache.LockBuf(first, true);
    EXPECT_EQ(temp.bytes[8], 9) << "a page that was only read has been written";
}

TEST(PageCache, HasLimits) {
    for (const bool hasTemp : {false, true}) {
        MemoryStream temp;
        VexaPageCache cache;
        cache.Init(12, hasTemp ? &temp : nullptr, StreamProcs());
        cache.AddEntry(kHullPointEntry, 8);
        cache.AddEntry(kBlockRecordEntry, 8);
        EXPECT_FALSE(cache.AllocBuf(kBlockRecordEntry, 1));
        EXPECT_FALSE(cache.AllocBuf(kHullPointEntry, 9));
        int count = 0;
        while (cache.AllocBuf(kHullPointEntry, 4)) ++count;
        // Two buffers of 4 bytes fill one page; with a temporary stream, 512 of them fill 256
        // pages.
        EXPECT_EQ(count, hasTemp ? 512 : 2);
    }
}

TEST(SafePointer, AdmitsOnlyItsRange) {
    int values[4] = {};
    const VexaSafePointer<int> pointer(values);
    EXPECT_EQ(pointer.Check(1, 3).data(), values + 1);
    EXPECT_THROW(pointer.Check(1, 4), IVexaException);
    // 2 + SIZE_MAX wraps round to 1, which a sum compared with 4 would let pass.
    EXPECT_THROW(pointer.Check(2, SIZE_MAX), IVexaException);
}
