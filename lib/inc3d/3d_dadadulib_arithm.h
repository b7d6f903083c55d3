// Keyword arithmetic on volumes and the masks of volumes built on it.
//
// Volume: nx*ny*nz doubles in the layout of inc3d/3d_dadadulib.h (y fastest, then x, then z); a
// complex volume holds nx*ny*nz pairs (real, imaginary). Centre: voxel (nx/2 + 1, ny/2 + 1,
// nz/2 + 1), integer division, the origin of a centred transform; x = ix - (nx/2 + 1), likewise
// y and z, r = sqrt(x^2 + y^2 + z^2) in voxels. In and out may be the same buffer everywhere.
//
// Sizes below 1, or data that do not fit the spans passed, are refused with a message (the
// count-guard message of the vector primitives), outputs untouched, ierr 1 where there is one.
// Every message is printed after an empty line with the routine's name in parentheses.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kx {

// ---- keyword arithmetic -------------------------------------------------------------------------

// out := the operation named by keyword applied to in. The keyword is compared whole and
// case-sensitive after its trailing blanks are cut. params holds p1, p2, p3 (missing entries
// count as 0); c = p1 where a constant is used. N = nx*ny*nz; "per value" treats all 2N values of
// a complex volume alike.
//   "ADD", "SUBTRACT", "MULTIPLY", "DIVIDE" (v*(1/c); c = 0 refused): v op c, per value.
//   "ABSOLUTE": |v|.  "SQUARE": v^2; complex (re^2 + im^2, 0).
//   "ROOT", "SQROOT": sqrt(v), 0 for v < 0; complex: the pair divided by the root of its
//     amplitude ((0, 0) for amplitude 0).  "SIGN_SQUARE", "SIGN_SQRT": as "ROOT", real only.
//   "EXPONENT" (p = p1, loc = nint(p2)), "NTH_ROOT" (n = nint(p1), below 1 taken as 1, power
//     1/n; loc = nint(p2)): a whole power applies to every value; otherwise v <= 0 gives 0 and
//     the first such value of the call prints "**WARNING: Negative densities set to zero" (with
//     loc != 0 followed by " (loc #<loc>)", or " (3D loc #<loc>)" for nz > 1, and one more empty
//     line when loc > 1). 0 to a negative power gives 0, never an infinity.
//   "INVERT": (max - min) - v over in.
//   "LOGARITHM": ln v, -48.35428695287496 for 0, 0 below; "LOG_10": log10 v, -21 for 0, 0
//     below; "TRICKY_LOG": log10(v + 1), 0 below 0; "SIGN_TRICKY": the same with the sign of v
//     for |v|. All four per value.
//   "NOISE": v + p1 + a Gaussian number of standard deviation p2 (random_get_gauss); complex:
//     "**WARNING: COMPlex densities not supported. Only doing a copy" and a copy.
//   "THRESHOLD" (t = p1): max(v, t); complex: the pair where re^2 + im^2 >= t, else (0, 0).
//   "BINARIZE" (t = p1): 1 where v >= t, else 0; complex (1, 1) or (0, 0) by re^2 + im^2 >= t.
//   "FLIP": the N values (pairs) mirrored about element N/2 + 1 (flip2, c2flip).
//   "AMPLITUDE": real: inc3d_amplitude of a copy; complex: (|v|, 0).
//   "ACF", "SCF": real: inc3d_acf, inc3d_scf; complex: as "SQUARE", as "AMPLITUDE".
//   "SOFTSHELL" (p1, p2, p3): inc3d_soft_shell_mask with inner p1, outer p2, edge p3.
//   Filters about the centre (both parts of a pair alike): a radius L (low-pass) or H
//   (high-pass) in (0, 1] is a fraction of each half size (semi-axes n/2*L, real halves), any
//   other value a radius in voxels on all axes; S = x^2/ax^2 + y^2/ay^2 + z^2/az^2, where an
//   axis of semi-axis 0 adds 0 on the centre plane and an infinity off it:
//     "CIRCLE" (L = p1): 1 where S_L <= 1;  "RING" (H = p1, L = p2): 1 where S_H >= 1, S_L <= 1;
//     "GAUSSIAN" (L = p1, mode = nint(p2)): exp(-S_L), 1 - exp(-S_L) for mode 1;
//     "LORENTZIAN" (L = p1): 1/(1 + S_L);
//     "BANDPASS" (H = p1, L = p2, peak = 1 - p3): (1 - peak*exp(-S_H))*exp(-S_L).
//   "SOFTCIRCLE" (R = p1, edge = p2): R <= 0 is 1 voxel, 0 < R < 1 the fraction R*ny/2; sigma
//     = (sqrt 2 - 1)*R/3 for edge <= 0, edge*min(nx, ny)/2 for edge in (0, 1], else edge; a
//     voxel beyond R by d is multiplied by exp(-(d/sigma)^2) (0 beyond 4 sigma), both parts of a
//     complex pair by the root of that factor.
// Errors (ierr 1, out not written, except what a failing spectrum left after the copy):
//   "**ERROR: Incorrect option specified: <keyword> (INC3D_ARITHM)",
//   "**ERROR: Division by zero (INC3D_ARITHM)",
//   "**ERROR: No complex densities allowed in option <keyword>" and "         (INC3D_ARITHM)",
//   "**ERROR: Cannot calculate ACF (INC3D_ARITHM)", "... SCF ...", "... amplitudes ...".
void inc3d_arithm(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                  const std::int64_t& ny, const std::int64_t& nz, const bool& is_complex,
                  std::string_view keyword, std::span<const double> params, std::int64_t& ierr);

// "EXPONENT" of a real volume with p1 = p and p2 = loc; the status is dropped.
void inc3d_expo(std::span<const double> in, std::span<double> out, const std::int64_t& loc,
                const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz, const double& p);
// "SQROOT" of a real volume; the status is dropped.
void inc3d_sqroot(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                  const std::int64_t& ny, const std::int64_t& nz);

// ---- masks --------------------------------------------------------------------------------------

// Soft-edged shell: with h = ny/2 (integer division), an inner or outer radius <= 1 becomes
// radius*h and an edge in (0, 1] edge*h, written back into the caller's variables. Weight 1 for
// inner <= r <= outer; outside, with d the distance to the nearer bound, exp(-(d/edge)^2/2) while
// d <= 5*edge, else 0 (so an edge <= 0 gives a hard shell). out = w*in, both parts of a pair.
void inc3d_soft_shell_mask(const bool& is_complex, std::span<const double> in, std::span<double> out,
                           const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                           double& inner, double& outer, double& edge);
// "SOFTCIRCLE" (radius, edge) of a real volume.
void inc3d_soft_mask(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                     const std::int64_t& ny, const std::int64_t& nz, const double& radius, const double& edge);
// "CIRCLE" (radius) of a real volume.
void inc3d_circ_mask(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                     const std::int64_t& ny, const std::int64_t& nz, const double& radius);
// "CIRCLE" (radius) with the caller's complex flag; ierr 1 when the arithmetic fails, else 0.
void inc3d_sphere_mask(const bool& is_complex, std::span<const double> in, std::span<double> out,
                       const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                       const double& radius, std::int64_t& ierr);
// "GAUSSIAN" (width, mode, 0): mode nearest 1 gives 1 - G, any other mode G.
void inc3d_gaussian(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                    const std::int64_t& ny, const std::int64_t& nz, const bool& is_complex,
                    const double& width, const double& mode);

// vol := 0, then vol(addresses(k)) := value for k = 1 ... n (element numbers from 1). An address
// outside 1 ... nx*ny*nz is skipped with a warning naming it (INC3D_IPOINT_IMPOSE_MASK).
void inc3d_ipoint_impose_mask(std::span<const std::int64_t> addresses, const std::int64_t& n,
                              std::span<double> vol, const std::int64_t& nx, const std::int64_t& ny,
                              const std::int64_t& nz, const double& value);
// The element numbers of all voxels that are not 0 (a NaN counts), in storage order, and their
// count n. When addresses cannot hold them all it keeps the first ones that fit, n = their
// number, after "**ERROR: ... (INC3D_IPOINT_EXTRACT_MASK)".
void inc3d_ipoint_extract_mask(std::span<std::int64_t> addresses, std::int64_t& n, std::span<const double> vol,
                               const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz);

}  // namespace kx
