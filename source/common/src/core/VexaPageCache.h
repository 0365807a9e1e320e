#pragma once

#include <optional>

#include "VexaOwners.h"
#include "core/VexaOpenStream.h"

/// The ids of the cache's entries, which are also the tags of their buffers.
enum VexaCacheEntryId : uint8_t { kHullPointEntry = 5, kBlockRecordEntry = 6 };

/// The encoder's records of a whole image, in bounded memory. Each entry is a chain of pages of which one is resident;
/// the others lie in the host's temporary stream. Without that stream an entry has a single page.
class VexaPageCache {
public:
    void Init(size_t pageBudget, void* tempBase, VexaStreamProcsEx* procs);
    /// Closes the temporary stream.
    void Destroy();
    bool IsEnabled() const { return enabled; }

    /// An entry whose page does not fit what is left of the budget is not made.
    void AddEntry(VexaCacheEntryId id, size_t pageSize);
    /// Nothing if the entry is missing or full. Buffers are never freed; the caller fills the whole of it.
    std::optional<VexaBufID_I> AllocBuf(VexaCacheEntryId id, size_t size);
    /// The bytes stay in place until another buffer of the same entry is locked or allocated.
    uint8_t* LockBuf(const VexaBufID_I& buffer, bool readOnly);

private:
    static constexpr int64_t kNeverWritten = -1;
    static constexpr size_t kMaxPages = 256;

    struct VexaCachePage {
        int64_t fileOffset;
        size_t used;
    };

    struct VexaCacheEntry {
        size_t pageSize = 0;
        GrowingArray<VexaCachePage> pages;
        OwnedArray<uint8_t> buffer;
        std::optional<size_t> resident;
        bool clean = false;
    };

    std::optional<size_t> FindRoom(VexaCacheEntry& entry, size_t size) const;
    void PageIn(VexaCacheEntry& entry, size_t page);
    void PageOut(VexaCacheEntry& entry);

    VexaCacheEntry entries[kBlockRecordEntry + 1];
    VexaOpenStream writer;
    VexaOpenStream reader;
    size_t budget = 0;
    bool enabled = false;
};
