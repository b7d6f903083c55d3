// Signal routines on single lines of n doubles: the local maxima of a cyclic signal, the centred
// one-line transform, Gaussian low-, high- and band-pass filtering in Fourier space, the
// autocorrelation and self-correlation functions, the cross-correlation of two lines, the
// logarithmic power spectrum and the amplitude-square-root filter.
//
// A line holds positions 1..n; its transform n complex elements (2n doubles) with the origin at
// element n/2 + 1 (integer division), as inc2d_fft1d makes it. A work line holds 2n doubles; the
// result stands in its first n values. ierr: 0 success, 1 failure (after the message); nothing
// here stops the program except an even peak-search width. A line or work array shorter than n
// (2n) values is refused with the count-guard message and ierr 1.
//
// Filter widths: a cut-off c with 0 < c <= 1 is a fraction of n/2 (the Gaussian's 1/e point lies
// c*n/2 elements from the origin); any other value is a number of elements (0: the Gaussian is 1
// at the origin and 0 elsewhere).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

// Lists the local maxima of the cyclic line, largest first, in values and positions (maxpeaks
// entries each, unused ones 0). width: odd; below 1 becomes 3, above 7 becomes 7 (written back);
// an even width prints "**ERROR: EVEN width for peak search needed" and ends the program.
// maxpeaks above n becomes n, a negative margin 0 (both written back). Position i in
// margin+1 .. n-margin is a peak when line(i) is strictly greater than every other value of the
// cyclic window i - width/2 .. i + width/2; peaks are entered with place_1d at distance width/2.
void all_1d_peaks(std::span<const double> line, const std::int64_t& n, std::int64_t& width, std::int64_t& maxpeaks,
                  std::span<double> positions, std::span<double> values, std::int64_t& margin);

// Enters one peak into the list of count (in/out) entries sorted by decreasing value: an empty
// list takes it; a full list ignores a value not above its smallest; a strictly greater entry
// within distance (|position difference| <= distance) rejects it, otherwise the entries within
// distance are removed; then it goes after the last entry >= its value, the smallest entry
// dropping out of a full list. maxpeaks below 1 lists nothing.
void place_1d(std::span<double> values, std::span<double> positions, const double& value, const double& position,
              std::int64_t& count, const std::int64_t& maxpeaks, const double& distance);

// The distance rule of place_1d: reject is set when an entry within distance has a strictly
// greater value (the list then unchanged); otherwise the entries within distance are removed and
// the list closes up.
void dist_1d(const double& distance, std::span<double> values, std::span<double> positions, const double& value,
             const double& position, std::int64_t& count, bool& reject);

// inc2d_fft1d of one line of n complex elements; on failure prints
// "**ERROR: Cannot calculate 1D FT (INC1D_FFT)" and returns ierr 1.
void inc1d_fft(std::span<double> data, const std::int64_t& n, const bool& forward, const bool& scale,
               std::int64_t& ierr);

// Filters the line by a Gaussian mask in Fourier space; the result in the first n values of work.
// The mode word's first letter (after leading blanks): L low-pass with the high cut-off, H
// high-pass with the low cut-off and transmission, anything else band-pass with all three.
void inc1d_filter(std::span<const double> line, std::span<double> work, const std::int64_t& n,
                  const double& low_cutoff, const double& low_transmission, const double& high_cutoff,
                  const std::string& mode, std::int64_t& ierr);

// Multiplies the centred transform (complex: n pairs, both parts of an element scaled; else n
// values) by a Gaussian mask, x = k - (n/2 + 1), T the transmission, g and c the squared 1/e
// widths of the low and high cut-off: H 1 - (1 - T)exp(-x^2/g); I its inverse where positive,
// else 1; B (1 - (1 - T)exp(-x^2/g))exp(-x^2/c); L exp(-x^2/c); any other letter copies the data.
// A cut-off in use that is given in elements is written back as a fraction of n/2 (2c/n).
// in and out may be one array.
void inc1d_bandim(std::span<const double> in, std::span<double> out, const std::int64_t& n, const bool& is_complex,
                  double& low_cutoff, const double& low_transmission, double& high_cutoff,
                  const std::string& mode);

// "ACF" (first three letters): the autocorrelation function, the inverse of |F|^2; "SCF": the
// self-correlation function, the inverse of |F|; any other mode the line itself. Zero shift at
// n/2 + 1; the result in the first n values of work.
void inc1d_acf(std::span<const double> line, std::span<double> work, const std::int64_t& n, const std::string& mode,
               std::int64_t& ierr);

// Cross-correlation of a with b (the inverse of F_a conj F_b; with mcf the amplitudes square-
// rooted first) into out (n values); zero shift at n/2 + 1.
void inc1d_ccf(std::span<const double> a, std::span<const double> b, std::span<double> out, const std::int64_t& n,
               const bool& mcf, std::int64_t& ierr);

// Natural logarithms of |F|^2 of the line's transform, in the first n values of work.
void inc1d_power(std::span<const double> line, std::span<double> work, const std::int64_t& n, std::int64_t& ierr);

// The amplitude-square-root filter asq_filt_1d of the line; the result in the first n values of
// out, which needs only n values. ierr 0 when done, 1 when the filter failed (its message is
// printed; out then holds no result).
void inc1d_asq_filt(std::span<const double> in, std::span<double> out, const std::int64_t& n, std::int64_t& ierr);

}  // namespace kx
