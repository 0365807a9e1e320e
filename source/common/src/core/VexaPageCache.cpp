/*
 * Spreads small buffers over fixed-size pages and swaps those pages through a temporary file. Each
 * entry has memory for one page, the resident one; locking a buffer on another page writes the
 * resident page out if it changed and reads the wanted one in. A pointer from LockBuf therefore
 * holds only until another page of the same entry is locked. Init and AddEntry come before
 * AllocBuf.
 */
#include "core/VexaPageCache.h"

void VexaPageCache::Init(size_t pageBudget, void* tempBase, VexaStreamProcsEx* procs) {
    budget = pageBudget;
    // Opened without write buffering, so no page waits in the writer when the reader seeks to it.
    const bool writable = writer.Open(tempBase, procs, kVexaOpenWrite);
    const bool readable = reader.Open(tempBase, procs, kVexaOpenRead);
    enabled = writable && readable;
    if (!enabled) Destroy();
}

void VexaPageCache::Destroy() {
    enabled = false;
    writer.Close();
    reader.Close();
}

void VexaPageCache::AddEntry(VexaCacheEntryId id, size_t pageSize) {
    // The entry then gets no page size, and AllocBuf refuses an entry whose page size is 0.
    if (pageSize > budget) return;
    budget -= pageSize;
    entries[id].pageSize = pageSize;
}

std::optional<size_t> VexaPageCache::FindRoom(VexaCacheEntry& entry, size_t size) const {
    const auto fits = [&](size_t page) { return entry.pageSize - entry.pages[page].used >= size; };
    // The resident page is tried first, as it needs no file access.
    if (entry.resident && fits(*entry.resident)) return entry.resident;
    for (size_t page = 0; page < entry.pages.size(); ++page) {
        if (fits(page)) return page;
    }
    // Without a file, one page is the limit, because it could never be swapped out.
    if (entry.pages.size() >= (enabled ? kMaxPages : 1)) return std::nullopt;
    entry.pages.Append({kNeverWritten, 0});
    return entry.pages.size() - 1;
}

std::optional<VexaBufID_I> VexaPageCache::AllocBuf(VexaCacheEntryId id, size_t size) {
    VexaCacheEntry& entry = entries[id];
    if (entry.pageSize == 0 || size > entry.pageSize) return std::nullopt;
    if (entry.buffer.empty()) entry.buffer = OwnedArray<uint8_t>(entry.pageSize, kUninitialised);
    const std::optional<size_t> page = FindRoom(entry, size);
    if (!page) return std::nullopt;
    const VexaBufID_I buffer{id, static_cast<uint8_t>(*page), static_cast<uint32_t>(entry.pages[*page].used)};
    // Comes before `used` grows, so a failed page-in takes no room.
    LockBuf(buffer, false);
    entry.pages[*page].used += size;
    return buffer;
}

uint8_t* VexaPageCache::LockBuf(const VexaBufID_I& buffer, bool readOnly) {
    VexaCacheEntry& entry = entries[buffer.tag];
    if (entry.resident != buffer.page) PageIn(entry, buffer.page);
    if (!readOnly) entry.clean = false;
    return entry.buffer.data() + buffer.offset;
}

void VexaPageCache::PageOut(VexaCacheEntry& entry) {
    if (entry.resident && !entry.clean) {
        VexaCachePage& page = entry.pages[*entry.resident];
        // Clears leftovers of other pages: with page size 1000 and 600 used, bytes 600 to 999
        // become zero.
        MemSet(entry.buffer.data() + page.used, 0, entry.pageSize - page.used);
        if (page.fileOffset == kNeverWritten) {
            writer.Seek(kVexaSeekEnd, 0);
        } else {
            writer.Seek(kVexaSeekStart, page.fileOffset);
        }
        // Taken before the write moves the position.
        const int64_t offset = writer->GetCurPos();
        writer.Write(entry.buffer);
        page.fileOffset = offset;
    }
    entry.resident.reset();
}

void VexaPageCache::PageIn(VexaCacheEntry& entry, size_t page) {
    PageOut(entry);
    // A page that was never written has no copy in the file, so it must count as changed.
    entry.clean = entry.pages[page].fileOffset != kNeverWritten;
    if (entry.clean) {
        reader.Seek(kVexaSeekStart, entry.pages[page].fileOffset);
        Require(reader.Read(entry.buffer, entry.pageSize) == entry.pageSize, kVexaUnexpected);
    }
    // Set last, so that a failed read leaves no page marked as resident.
    entry.resident = page;
}
