// volcmp: the buffers of whole volumes and their transforms.
#pragma once

#include <vector>

#include "base/huge_page_allocator.h"

namespace kx {

// A volume buffer holds a whole transform (256 MiB for a complex 256^3 volume), on huge pages; its
// elements are left uninitialised on resizing, every comparison filling the buffer before it
// reads it.
using VolcmpVolume = std::vector<double, HugePageAllocator<double, true>>;

}  // namespace kx
