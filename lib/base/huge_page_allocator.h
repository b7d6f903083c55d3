// An allocator for buffers of whole images and volumes: a buffer of 2 MiB or more is placed on
// huge-page boundaries and its pages asked for as huge pages where the system offers them, so
// that first touching it costs a few page faults instead of tens of thousands. Smaller buffers
// come from the ordinary heap.
//
// With `kUninitialised`, elements made without a value (a vector's resize) are left as the memory
// holds them: only for buffers that every use fills before it reads them.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

namespace kx {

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
        ::madvise(p, rounded, MADV_HUGEPAGE);  // only advice: failure leaves ordinary pages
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
