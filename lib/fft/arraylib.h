// Random numbers, sorting, the comparison of integer lists, and the one-dimensional array
// primitives around the transforms (interleave, flips, cyclic rotations).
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


// ---- interleave, flips and cyclic rotations -----------------------------------------------------
// Positions count from 1; the centre of a line of n elements is n/2 + 1 (integer division).
// Complex arrays hold n elements as 2n doubles (real, imaginary). Nothing here reports an error;
// a count of 0 or less does nothing.

// out element i := (in value i, 0) for i = 1 ... n. in and out may be the same array (it is
// filled from the last element backwards).
void real_to_complex(std::span<const double> in, std::span<double> out, const std::int64_t& n);
// out value i := real part of in element i for i = 1 ... n. in and out may be the same array
// (filled from the first value forwards).
void complex_to_real(std::span<const double> in, std::span<double> out, const std::int64_t& n);

// Full reversal of n doubles: value i <-> value n + 1 - i.
void flipy(std::span<double> values, const std::int64_t& n);
// Full reversal of n 8-byte values.
void cflip(std::span<std::int64_t> values, const std::int64_t& n);
void cflip(std::span<double> values, const std::int64_t& n);
// Mirror about the first element (x -> -x with the origin at value 1): value i <-> value
// n + 2 - i for i = 2 ... n - n/2; value 1 stays.
void flip(std::span<double> values, const std::int64_t& n);
// Mirror of n doubles about the centre n/2 + 1: for an even n as flip (values 1 and n/2 + 1
// stay), for an odd n as flipy.
void flip2(std::span<double> values, const std::int64_t& n);
// Mirror of n complex elements about the centre n/2 + 1: even n, element i <-> n + 2 - i for
// i = 2 ... n/2; odd n, element i <-> n + 1 - i for i = 1 ... n/2. Both parts move together.
void c2flip(std::span<double> values, const std::int64_t& n);

// In-place cyclic rotation of values(1 ... n) by `shift`: the value at p moves to p - shift, so
// the value at shift + 1 arrives at 1. The shift is first normalised into 0 ... n (a negative
// one by adding n, one above n by subtracting n, as often as needed); a normalised value that
// differs is written back. A shift of 0 or n changes nothing. No scratch memory: every value
// moves once. Each routine keeps its last decomposition into gcd(n, shift) cycles and reuses it
// for the next call with the same n and shift.
void cycli(std::span<double> values, const std::int64_t& n, std::int64_t& shift);
// The same for 8-byte values (its own kept decomposition, shared by both overloads).
void i_cycli(std::span<std::int64_t> values, const std::int64_t& n, std::int64_t& shift);
void i_cycli(std::span<double> values, const std::int64_t& n, std::int64_t& shift);
// The same for 16-bit integers, keeping nothing between calls. A negative shift gets n added
// once (written back); a shift that is still negative does nothing. A shift above n rotates by
// the same amount modulo n (the argument is left as it was).
void rotat(std::span<std::int16_t> values, const std::int64_t& n, std::int64_t& shift);

}  // namespace kx
