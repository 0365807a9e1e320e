// Owners of the host's memory. Failures are thrown, so whatever is allocated or locked has one from its first moment.
#pragma once

#include <algorithm>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "core/VexaMemFuncDefs.h"

struct HostDelete {
    template <class T>
    void operator()(T* object) const noexcept {
        if (object) {
            object->~T();
            Free(object);
        }
    }
};

template <class T>
using Owned = std::unique_ptr<T, HostDelete>;

template <class T, class... Args>
Owned<T> MakeOwned(Args&&... args) {
    std::unique_ptr<void, decltype(&Free)> memory(Calloc(1, sizeof(T)), &Free);
    Owned<T> object(new (memory.get()) T(std::forward<Args>(args)...));
    static_cast<void>(memory.release());
    return object;
}

enum Uninitialised { kUninitialised };

/// An array of a fixed size. Its elements start as zero, or as their default constructor leaves them.
template <class T>
class OwnedArray {
public:
    OwnedArray() = default;
    explicit OwnedArray(size_t size)
        : elements(size ? static_cast<T*>(Calloc(size, sizeof(T))) : nullptr), count(size) {
        std::uninitialized_default_construct_n(elements, count);
    }
    OwnedArray(size_t size, Uninitialised) requires std::is_trivially_copyable_v<T>
        : elements(static_cast<T*>(Malloc(CheckedProduct(size, sizeof(T))))), count(size) {}
    OwnedArray(OwnedArray&& other) noexcept
        : elements(std::exchange(other.elements, nullptr)), count(std::exchange(other.count, 0)) {}
    OwnedArray& operator=(OwnedArray other) noexcept {
        std::swap(elements, other.elements);
        std::swap(count, other.count);
        return *this;
    }
    ~OwnedArray() {
        std::destroy_n(elements, count);
        if (elements) Free(elements);
    }

    static OwnedArray CopyOf(const T* source, size_t size) {
        OwnedArray copy(size);
        MemCopy(copy.data(), source, size * sizeof(T));
        return copy;
    }

    T* data() const { return elements; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T* begin() const { return elements; }
    T* end() const { return elements + count; }
    T& operator[](size_t index) const { return elements[index]; }
    T* release() {
        count = 0;
        return std::exchange(elements, nullptr);
    }

private:
    T* elements = nullptr;
    size_t count = 0;
};

/// An array of plain records that doubles as it fills.
template <class T>
class GrowingArray {
public:
    /// Adds `n` elements for the caller to fill.
    T* Extend(size_t n) {
        if (n > storage.size() - count) {
            const size_t doubled = std::min(2 * storage.size(), kMaxBlockSize / sizeof(T));
            OwnedArray<T> larger(std::max({count + n, doubled, kFirstCapacity}), kUninitialised);
            MemCopy(larger.data(), storage.data(), count * sizeof(T));
            storage = std::move(larger);
        }
        count += n;
        return end() - n;
    }
    T& Append(T element) { return *Extend(1) = element; }
    void Truncate(size_t size) { count = size; }

    T* data() const { return storage.data(); }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T* begin() const { return data(); }
    T* end() const { return data() + count; }
    T& operator[](size_t index) const { return storage[index]; }

private:
    static constexpr size_t kFirstCapacity = std::max<size_t>(1, 128 / sizeof(T));

    OwnedArray<T> storage;
    size_t count = 0;
};

struct HandleDelete {
    void operator()(VexaHandle handle) const noexcept { FreeHandle(handle); }
};

using OwnedHandle = std::unique_ptr<void, HandleDelete>;

/// The memory of a handle, for as long as this lives.
template <class T>
class Locked {
public:
    Locked() = default;
    explicit Locked(VexaHandle handle) : memory(static_cast<T*>(LockHandle(handle))) {
        Require(memory, kVexaOutOfMemory);
        lock.reset(handle);
    }

    T* get() const { return memory; }

private:
    struct Unlock {
        void operator()(VexaHandle handle) const noexcept { UnlockHandle(handle); }
    };

    T* memory = nullptr;
    std::unique_ptr<void, Unlock> lock;
};

/// Runs an action, which must not throw, when the scope is left in any way.
template <class Action>
class OnExit {
public:
    explicit OnExit(Action action) : action(action) {}
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;
    ~OnExit() { action(); }

private:
    Action action;
};
