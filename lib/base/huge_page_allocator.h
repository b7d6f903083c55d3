// An allocator for buffers of whole images and volumes: a buffer of 2 MiB or more is placed on
// huge-page boundaries and its pages asked for as huge pages where the system offers them, so
// that first touching it costs a few page faults instead of tens of thousands. Smaller buffers
// come from the ordinary heap.
//
// With `kUninitialised`, elements made without a value (a vector's resize) are left as the memory
// holds them: only for buffers that every use fills before it reads them.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

namespace kx {

// Asks for huge pages under the whole pages of [memory, memory + bytes): only advice, and nothing
// for less than two huge pages' worth or where the system has no such pages.
inline void prefer_huge_pages(void* memory, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    const long size = ::sysconf(_SC_PAGESIZE);
    if (memory == nullptr || bytes < 2 * kHuge || size <= 0) return;
    const auto page = static_cast<std::uintptr_t>(size);
    if ((page & (page - 1)) != 0) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1), last = (begin + bytes) & ~(page - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}

template <typename T, bool kUninitialised = false>
struct HugePageAllocator {
    using value_type = T;
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    template <typename U>
    struct rebind {
        using other = HugePageAllocator<U, kUninitialised>;
    };

    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U, kUninitialised>&) {}

    T* allocate(std::size_t n) {
        if (n > (std::numeric_limits<std::size_t>::max() - kHugePage) / sizeof(T)) throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugePage) return static_cast<T*>(::operator new(bytes));
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* p = std::aligned_alloc(kHugePage, rounded);
        if (p == nullptr) throw std::bad_alloc();
        prefer_huge_pages(p, rounded);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) {
        if (n * sizeof(T) < kHugePage)
            ::operator delete(p);
        else
            std::free(p);
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (kUninitialised && sizeof...(Args) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U>
    bool operator==(const HugePageAllocator<U, kUninitialised>&) const {
        return true;
    }
};

}  // namespace kx
