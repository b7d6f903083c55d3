// Large point lists of the plot backed by huge pages where the system offers them: millions of
// points then cost a few hundred page faults instead of tens of thousands.
#pragma once

#include <cstddef>
#include <vector>

// Asks for huge pages under the whole pages of [memory, memory + bytes); only a hint, and nothing
// for less than two huge pages' worth or where the system has no such pages.
void plotPreferHugePages(void* memory, std::size_t bytes);

// The same for the reserved room of a list.
template <typename T>
void plotPreferHugePages(std::vector<T>& list) {
    plotPreferHugePages(list.data(), list.capacity() * sizeof(T));
}
