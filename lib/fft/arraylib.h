// Random numbers, sorting and the comparison of integer lists.
//
// Arrays count from 1 in the descriptions; element k is index k - 1 of the span. A count `n`
// larger than an array's size counts as that size (nothing is read or written beyond an array).
//
// Random numbers come from one process-wide uniform generator of doubles u, 0 <= u < 1 (a 64-bit
// Mersenne twister, seeded with one 64-bit word); every routine below draws from it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

// ---- random numbers ---------------------------------------------------------------------------

// Number of 64-bit words the generator is seeded with.
inline constexpr std::int64_t kRandomSeedWords = 1;

// u, uniform in [0, 1).
void random_get_number(double& value);
// Reproducible seeding: the seed words are seed, seed + 1, ...; one number is drawn and dropped.
void random_set_fixed_seed(const std::int64_t& seed);
// Seeding that differs from run to run (clock, processor time and the system's entropy source);
// one number is drawn and dropped.
void random_set_random_seed();
// The same; the argument is neither read nor written.
void random_set_random_seed(const std::int64_t& value);
// trunc(u * n + 1): 1 ... n for n >= 1.
void random_get_integer(std::int64_t& value, const std::int64_t& n);
// Normal value with mean 0 and standard deviation sigma (Box-Muller, cosine branch). Ends the
// program through errline when 16383 draws in a row stay below the smallest normal double.
void random_get_gauss(double& value, const double& sigma);
// Elements 1 ... n := lower + u * (upper - lower), in order; nothing for n <= 0.
void inc1d_random_get_number(std::span<double> buffer, const std::int64_t& n, const double& lower,
                             const double& upper);
// The same for nx * ny values.
void inc2d_random_get_number(std::span<double> buffer, const std::int64_t& nx,
                             const std::int64_t& ny, const double& lower, const double& upper);
// Elements 1 ... n := mean + random_get_gauss(sigma).
void inc1d_random_get_gauss(std::span<double> buffer, const std::int64_t& n, const double& mean,
                            const double& sigma);
// The same for nx * ny values.
void inc2d_random_get_gauss(std::span<double> buffer, const std::int64_t& nx,
                            const std::int64_t& ny, const double& mean, const double& sigma);
// Counts with the given mean per element: the n elements are zeroed and nint(mean * n) unit
// events are placed, each on element trunc(u * n + 1).
void inc1d_random_get_poisson(std::span<double> buffer, const std::int64_t& n, const double& mean);
// The same for nx * ny values.
void inc2d_random_get_poisson(std::span<double> buffer, const std::int64_t& nx,
                              const std::int64_t& ny, const double& mean);
// m := min(|m|, n) (0 when n <= 0, and at most the list's size) distinct numbers of 1 ... n into
// list(1 ... m): with `in_drawing_order` in the order drawn, otherwise ascending (for m > n/2
// the complement of n - m drawn numbers).
void random_selection(std::span<std::int64_t> list, const std::int64_t& n, std::int64_t& m,
                      const bool& in_drawing_order);
// is_new := value is not among list(1 ... count) (true for count <= 0).
void element_new_in_array(std::span<const std::int64_t> list, const std::int64_t& count,
                          const std::int64_t& value, bool& is_new);
// b(i) := a(i) + random_get_gauss(sigma) for i = 1 ... n; a and b may be the same array.
void vr_noiseadd(std::span<const double> a, std::span<double> b, const std::int64_t& n,
                 const double& sigma);

// ---- sorting ----------------------------------------------------------------------------------
// The in-place sorts are heap sorts; nothing happens for n < 2. An option below 0 sorts
// descending, 0 or above ascending.

// values(1 ... n) ascending.
void sortup(std::span<double> values, const std::int64_t& n);
// values(1 ... n) descending.
void sortdown(std::span<double> values, const std::int64_t& n);
// values(1 ... n) ascending.
void sortiup(std::span<std::int64_t> values, const std::int64_t& n);
// keys(1 ... n) sorted by the option's direction, each companion moved with its key.
void sortrack(std::span<double> keys, std::span<double> companions, const std::int64_t& n,
              const std::int64_t& option);
// strings(1 ... n) ascending by byte values (blank padded). The held element passes through the
// first L characters of `work`, L = count when 1 <= count <= work.size(), else work.size(), so an
// entry keeps only its first L characters (the rest becomes blanks). L or an entry length of 0:
// " **ERROR: Zero length characters in SORTCHAR" after an empty line on unit 6, nothing sorted.
void sortchar(std::span<std::string> strings, const std::int64_t& count, const std::int64_t& n,
              std::string& work);
// pointer(1 ... n) := the positions of values(1 ... n) in sorted order (equal values by position,
// reversed for descending); the values stay. For n <= 1 only pointer(1) := 1.
void sortpoint(std::span<const double> values, std::span<std::int64_t> pointer,
               const std::int64_t& n, const std::int64_t& option);
// work(k) := values(preselection(k)) for k = 1 ... n (0 for an entry outside values), then
// sortpoint on work.
void sort_point_point(std::span<const double> values, std::span<double> work,
                      std::span<std::int64_t> pointer, std::span<const std::int64_t> preselection,
                      const std::int64_t& n, const std::int64_t& option);
// array(k) := old array(pointer(k)) for k = 1 ... n, through `scratch`; an entry of pointer
// outside 1 ... n leaves that element as it was.
void sort_impose(std::span<const std::int64_t> pointer, std::span<double> array,
                 const std::int64_t& n, std::span<double> scratch);
// The three arrays sorted by the first key (first option), ties by the second key (second
// option): sortpoint on the second key, impose, sortpoint on the first key, impose.
void sort_two_index(std::span<double> key1, const std::int64_t& option1, std::span<double> key2,
                    const std::int64_t& option2, std::span<double> third,
                    std::span<std::int64_t> pointer, std::span<double> scratch,
                    const std::int64_t& n);
// The five arrays sorted by the third, ties by the second, then the fourth, then the first (four
// ascending passes on the first, fourth, second and third); pointer holds the last pass.
void sort_euler(std::span<double> a1, std::span<double> a2, std::span<double> a3,
                std::span<double> a4, std::span<double> a5, std::span<std::int64_t> pointer,
                std::span<double> scratch, const std::int64_t& n);

// ---- list comparison --------------------------------------------------------------------------

// Sorts list1(1 ... n1) and list2(1 ... n2) ascending in place and splits them into the entries
// only in the first, only in the second and in both (duplicates paired one to one), with the
// exact counts written. An empty list (count <= 0) puts the whole other list into its only-in
// part. An output array too small keeps what fits; its count is what was written.
void compare_array(std::span<std::int64_t> list1, std::span<std::int64_t> list2,
                   const std::int64_t& n1, const std::int64_t& n2,
                   std::span<std::int64_t> only_in_first, std::span<std::int64_t> only_in_second,
                   std::span<std::int64_t> common, std::int64_t& n_only_first,
                   std::int64_t& n_only_second, std::int64_t& n_common);

}  // namespace kx
