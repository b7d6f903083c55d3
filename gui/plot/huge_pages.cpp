/*
 * Trims a buffer inward to whole pages and passes that stretch to madvise, whose result is
 * ignored; without MADV_HUGEPAGE the call does nothing.
 */
#include "plot/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void plotPreferHugePages(void* memory, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    const long size = ::sysconf(_SC_PAGESIZE);
    if (memory == nullptr || bytes < 2 * kHuge || size <= 0) return;
    const auto page = static_cast<std::uintptr_t>(size);
    if ((page & (page - 1)) != 0) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(memory);
    // With 4096-byte pages, a start of 5000 rounds up to 8192.
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1), last = (begin + bytes) & ~(page - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}
