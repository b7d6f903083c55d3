// volcmp: the buffers of whole volumes and their transforms.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace kx {

// A volume buffer holds a whole transform (256 MiB for a complex 256^3 volume). Its pages are
// asked for as huge pages where the system offers them, so that first touching it costs a few
// page faults instead of tens of thousands; its elements are left uninitialised on resizing,
// every comparison filling the buffer before it reads it.
template <typename T>
struct VolcmpVolumeAllocator {
    using value_type = T;
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;

    VolcmpVolumeAllocator() = default;
    template <typename U>
    VolcmpVolumeAllocator(const VolcmpVolumeAllocator<U>&) {}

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
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U>
    bool operator==(const VolcmpVolumeAllocator<U>&) const {
        return true;
    }
};

using VolcmpVolume = std::vector<double, VolcmpVolumeAllocator<double>>;

}  // namespace kx
