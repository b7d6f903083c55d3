// Element-wise arithmetic on images (nx*ny values) and volumes (nx*ny*nz values) in the volume
// buffer layout (inc3d/3d_dadadulib.h): operations between two buffers, with a constant,
// single-buffer functions, thresholds and the removal of a weighted mean.
//
// Buffers belong to the caller; an output may be the same buffer as an input. Routines with a
// complex flag work on interleaved (real, imaginary) pairs as each one says; where nothing is
// said a complex buffer is 2N independent values. A count that does not fit the spans passed is
// refused with the count-guard message of the vector primitives (inc2d/vectorlib.h), outputs
// untouched, and ierr 1 where there is an ierr.
//
// Options of inc2d_two_images, inc3d_two3dim and inc2d_arithm: only the first two characters
// count: "AD" add, "SU" subtract, "MU" multiply, "DI" divide, "CO" conjugate product,
// "EX" exchange, "ME" merge ("ADD", "MULTIPLY" ... are taken as well).
//
// No result is ever a NaN or an infinity made here: a division by 0 gives 0, a root or power
// without a real value gives 0 (each routine says where).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kx {

// ---- two buffers --------------------------------------------------------------------------------

// out = a (option) b element by element:
//   real:    AD a+b, SU a-b, MU a*b, DI a/b (0 where b is 0), CO a*b, EX b where b != 0 else a,
//            ME max(a, b);
//   complex: AD, SU by parts; MU the complex product; DI the complex quotient ((0, 0) where b is
//            (0, 0)); CO a*conj(b)/(nx*ny); EX b where |b| != 0 else a; ME a when |a| > |b|
//            else b.
// Any other option: "**ERROR: Incorrect option specified (INC2D_TWO_IMAGES)" and
// "         Option = <option>", ierr 1, out unchanged; success ierr 0.
void inc2d_two_images(std::span<const double> a, std::span<const double> b, std::span<double> out,
                      const std::int64_t& nx, const std::int64_t& ny, const bool& is_complex,
                      std::string_view option, std::int64_t& ierr);
// The same on volumes, but CO is not scaled. Any other option: "**ERROR: Incorrect option
// specified: <option> (INC3D_TWO3DIM)", ierr 1.
void inc3d_two3dim(std::span<const double> a, std::span<const double> b, std::span<double> out,
                   const bool& is_complex, const std::int64_t& nx, const std::int64_t& ny,
                   const std::int64_t& nz, std::string_view option, std::int64_t& ierr);
// out = a + b.
void inc2d_addimg(std::span<const double> a, std::span<const double> b, std::span<double> out,
                  const std::int64_t& nx, const std::int64_t& ny);
void inc3d_add_dens(std::span<const double> a, std::span<const double> b, std::span<double> out,
                    const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz);
// out = a*b.
void inc3d_mult_dens(std::span<const double> a, std::span<const double> b, std::span<double> out,
                     const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz);
// out = a/b, 0 where b is 0.
void inc2d_divimg(std::span<const double> a, std::span<const double> b, std::span<double> out,
                  const std::int64_t& nx, const std::int64_t& ny);
// out = a for f <= 0, b for f >= 1, (1 - f)*a + f*b between.
void inc2d_between(std::span<const double> a, std::span<const double> b, const std::int64_t& nx,
                   const std::int64_t& ny, std::span<double> out, const double& f);
// out = wa*a + wb*b (both parts of complex pairs).
void lincimg(std::span<const double> a, std::span<const double> b, std::span<double> out, const std::int64_t& nx,
             const std::int64_t& ny, const bool& is_complex, const double& wa, const double& wb);

// ---- one buffer and a constant ------------------------------------------------------------------

// out = in + c, in - c, in*c or in*(1/c) for AD, SU, MU, DI; all 2N values of a complex buffer.
// DI with c = 0: "**ERROR: Division by zero wanted (ARITHM)"; another option: "**ERROR: Incorrect
// arithm option (ARITHM)"; both ierr 1 with out unwritten; success ierr 0.
void inc2d_arithm(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                  const std::int64_t& ny, const bool& is_complex, std::string_view option, const double& c,
                  std::int64_t& ierr);

// ---- single-buffer functions --------------------------------------------------------------------

// v^2; complex: (re^2 + im^2, 0).
void inc2d_square(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                  const std::int64_t& ny, const bool& is_complex);
void inc3d_square(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                  const std::int64_t& ny, const std::int64_t& nz, const bool& is_complex);
// sqrt(v); 0 for v < 0.
void inc2d_square_root(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                       const std::int64_t& ny);
// The real n-th root of v; n <= 0 first becomes 1 (in the caller's argument). A negative v has
// the negative real root -|v|^(1/n) for an odd n and none for an even n (0).
void inc2d_nth_root(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                    const std::int64_t& ny, std::int64_t& n);
// v^p. A negative v gives 0 unless p is a whole number (no real power otherwise); v = 0 with
// p < 0 gives 0 (the division-by-zero rule).
void inc2d_expo(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                const std::int64_t& ny, const double& p);
// |v|.
void inc3d_absolute(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                    const std::int64_t& ny, const std::int64_t& nz);
// log10(v + 1); 0 for v < 0.
void inc3d_tricky_log(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                      const std::int64_t& ny, const std::int64_t& nz);
void inc2d_tricky_log(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                      const std::int64_t& ny);
// In place: elements equal to 0 become value.
void fill_blanks(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, const double& value);
// out = value where in is 0; the other elements of out are not written.
void inc3d_fill_blanks(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                       const std::int64_t& ny, const std::int64_t& nz, const double& value);
// In place: mode -1: max(t, v); any other mode: min(t, v).
void inc2d_threshim(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, const double& t,
                    const std::int64_t& mode);
// mode -1: max(t, v); mode 1: min(t, v); any other mode leaves out unwritten.
void inc3d_threshold(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                     const std::int64_t& ny, const std::int64_t& nz, const double& t, const std::int64_t& mode);
// 1 where v >= t, else 0; fraction = number of ones / N (0 for an empty volume).
void inc3d_binarize(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                    const std::int64_t& ny, const std::int64_t& nz, const double& t, double& fraction);

// In place. mode "LOW" (first three characters), "HIGH" or "BOTH" (first four); another mode
// changes nothing. Real: with LOW or BOTH, v <= low becomes low_value; then with HIGH or BOTH a
// value >= high becomes high_value. Complex: with s = re^2 + im^2, the pair becomes (0, 0) when
// (LOW or BOTH) and low > s, or (HIGH or BOTH) and s > high.
void inc2d_threshold(std::span<double> dens, const bool& is_complex, const std::int64_t& nx,
                     const std::int64_t& ny, std::string_view mode, const double& low, const double& high,
                     const double& low_value, const double& high_value);

// ---- removal of a weighted mean -----------------------------------------------------------------

// mode by its first character: "M": out = (in - mean)*mask; "S" and "W": out = in - mean; mean =
// sum(in*w)/sum(w) over the pixels with a mask value w. Another mode: "**ERROR: Wrong norm
// variance mode specified (INC2D_ZERO_FLOAT)". A mask value above 1 or below 0: "**ERROR:
// Incorrect mask given (INC2D_ZERO_FLOAT)" and "         Pixel density > 1 found = <value>"
// (or "< 0"). A mask without weight: "**ERROR: Mask holds no pixel above 0 (INC2D_ZERO_FLOAT)".
// Each failure: ierr 1, out not written. nx*ny < 1: nothing written, ierr 0.
void inc2d_zero_float(std::string_view mode, std::span<const double> in, std::span<double> out,
                      std::span<const double> mask, const std::int64_t& nx, const std::int64_t& ny,
                      std::int64_t& ierr);

}  // namespace kx
