// Centred in-core transforms and their centring rotations.
//
// Centred layout: the origin of a line of n elements is element n/2 + 1 (integer division), for
// even and odd n. The rotations move it to the first element (forward) and back (backward):
// forward  new(i) = old(1 + ((i - 1 + n/2) mod n)),
// backward new(i) = old(1 + ((i - 1 - n/2) mod n)),
// so forward followed by backward (or the other way round) restores the data. They work in place
// without scratch memory.
#pragma once

#include <cstdint>
#include <span>

namespace kx {

// Rotates each of nlines consecutive lines of n doubles by itself. A count that does not fit the
// span (nlines*n values) is refused before anything moves (message on the terminal, data
// untouched); nlines <= 0 or n <= 1 does nothing.
void inc2d_sectorize_1d_real(std::span<double> data, const std::int64_t& nlines,
                             const std::int64_t& n, const bool& forward);
// The same for lines of n complex elements (interleaved real, imaginary: 2n doubles a line).
void inc2d_sectorize_1d_comp(std::span<double> data, const std::int64_t& nlines,
                             const std::int64_t& n, const bool& forward);

}  // namespace kx
