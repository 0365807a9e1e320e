#pragma once

#include <span>
#include <type_traits>

#include "core/VexaMemFuncDefs.h"

/// An arena for many small records that die together. Its memory is zero-filled. Its chunks start small and double, so
/// that an image of many tiny tiles costs little.
class VexaBlkAllocator {
public:
    VexaBlkAllocator() = default;
    VexaBlkAllocator(const VexaBlkAllocator&) = delete;
    VexaBlkAllocator& operator=(const VexaBlkAllocator&) = delete;
    ~VexaBlkAllocator() { FreeAll(); }

    void* Alloc(size_t size);
    void FreeAll() noexcept;

    template <class T>
    std::span<T> NewArray(size_t count) {
        static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= kAlignment);
        return {static_cast<T*>(Alloc(CheckedProduct(count, sizeof(T)))), count};
    }

    template <class T>
    T* New() {
        return NewArray<T>(1).data();
    }

    template <class T>
    T* Copy(const T* source, size_t count = 1) {
        T* copy = NewArray<T>(count).data();
        MemCopy(copy, source, count * sizeof(T));
        return copy;
    }

private:
    struct alignas(8) VexaBlkChunk {
        VexaBlkChunk* next;
    };

    static constexpr size_t kAlignment = alignof(VexaBlkChunk);
    static constexpr size_t kSmallestChunk = 1024;
    static constexpr size_t kLargestChunk = 102400;

    uint8_t* AddChunk(size_t size);

    VexaBlkChunk* first = nullptr;
    uint8_t* cursor = nullptr;
    size_t remaining = 0;
    size_t total = 0;
};
