// Out-of-core transforms of image files, and the factorisation of the transposition buffer they
// share.
//
// The out-of-core transforms transpose the data on disk in several passes. Each pass reads a
// group of f records (lines of an image, or sections of a volume) that lie a fixed step apart,
// regroups them in the transposition buffer and writes them back. The group sizes of all passes
// (the factor list) multiply to the number of records, and each group fits in the buffer.
//
// A record holds seclen units of lblock doubles each: for images a record is a line, seclen the
// complex elements of a line and lblock 2; for volumes a record is a section, seclen its lines
// and lblock the doubles of one line. Buffer sizes are in doubles.
//
// Factor lists hold 20 entries, filled from the first; entries beyond the count are 0. A count of
// 1 means that all records fit at once (the one factor is the record count); a count of 0 or a
// negative count means that no factorisation was found (minus the number of factors found before
// the search gave up). All messages go to the terminal unit. Not reentrant.
#pragma once

#include <cstdint>
#include <span>

namespace kx {

// Room of a factor list.
inline constexpr std::int64_t kMaxTransposeFactors = 20;

// Factors the nsec sections of a volume greedily for one buffer: each factor the largest number
// of sections that fits and divides what is left, the factors never increasing (1000 sections
// with room for 33 give 25, 20, 2). A zero lblock or seclen prints
// " **ERROR: LBLOCK is zero (FACTOR_3D)" or " **ERROR: Length of image line is zero (FACTOR_3D)"
// after an empty line and ends through errline; no factorisation prints an empty line and
// " **ERROR: No factorization possible with this buffer (FACTOR_3D)".
void factor_3d(const std::int64_t& maxbuff, const std::int64_t& nsec, const std::int64_t& seclen,
               std::span<std::int64_t, kMaxTransposeFactors> factors, std::int64_t& nfactors,
               const std::int64_t& lblock);

// Chooses the factor list of the nsec sections of a volume: tries the buffer maxbuff, then
// maxbuff / 2, maxbuff / 3, ... (up to 100 tries) and keeps the last split with the fewest passes,
// whose groups are the smallest and most even (1024 records with room for 600 give 32, 32).
// With print set the tries are printed. When even the full buffer gives no factorisation it
// prints " Number of sections :" nsec " by " seclen " cannot be factorized with buffer size: "
// maxbuff and ends through errline ("OPT_3D_FACTOR"); the list stays all zero then. multiple is
// informative only.
void opt_3d_factor(const std::int64_t& maxbuff, const std::int64_t& nsec, const std::int64_t& seclen,
                   std::span<std::int64_t, kMaxTransposeFactors> factors, std::int64_t& nfactors,
                   std::int64_t& multiple, const std::int64_t& lblock, const bool& print);

// factor_3d for the nlines lines of an image. A zero lblock or line length finds no
// factorisation, without a message; the failure message " **No factorization possible with this
// buffer" is printed only with print set.
void factor(const std::int64_t& maxbuff, const std::int64_t& nlines, const std::int64_t& linelength,
            std::span<std::int64_t, kMaxTransposeFactors> factors, std::int64_t& nfactors,
            const std::int64_t& lblock, const bool& print);

// opt_3d_factor for the lines of an image. Its failure line " Number of lines :" nlines " by "
// linelength " cannot be factorized with buffersize: " maxbuff is always printed and the call
// returns (count 0 or less, list all zero); the program goes on.
void optfactor(const std::int64_t& maxbuff, const std::int64_t& nlines, const std::int64_t& linelength,
               std::span<std::int64_t, kMaxTransposeFactors> factors, std::int64_t& nfactors,
               std::int64_t& multiple, const std::int64_t& lblock, const bool& print);

}  // namespace kx
