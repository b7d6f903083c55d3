// Brute-force alignment over pre-rotations, and rotated reference stacks.
#include "inc2d/alignlib_bruteforce.h"

#include <new>
#include <stdexcept>
#include <vector>

#include "base/unx_io_lib.h"
#include "fft/arraylib.h"
#include "fft/fft_lib.h"
#include "fft/velorin_lib.h"
#include "inc2d/alignlib_combined.h"
#include "inc2d/alignlib_text.h"
#include "inc2d/dadadulib_geometry.h"
#include "inc3d/3d_dadadulib.h"

namespace kx {

using align_text::line;
using align_text::say;
using align_text::say2;

namespace {

// A work array of n doubles, or false after the allocation message.
bool allocate(std::vector<double>& v, std::int64_t n, std::string_view name) {
    // assign reports a count above the vector's limit with length_error and a lack of memory with
    // bad_alloc. Both are caught, so a failed request becomes a message and false, and the caller
    // can stop without an exception leaving the routine.
    try {
        v.assign(static_cast<std::size_t>(n), 0.0);
        return true;
    } catch (const std::bad_alloc&) {
        say("**ERROR: Cannot allocate " + std::string(name) + " array (ALIGN_BF_IMAGE)");
        return false;
    } catch (const std::length_error&) {
        say("**ERROR: Cannot allocate " + std::string(name) + " array (ALIGN_BF_IMAGE)");
        return false;
    }
}

}  // namespace

// With more than one pre-rotation, each trial aligns a rotated copy of the input and stores its
// composed transform and translational peak under index i - 1. The output serves as the trials'
// work image, so it holds a usable result only after the final move. The angle limits bound the
// rotation found on top of a pre-rotation, not the composed angle: with limits -10 ... 10 and a
// pre-rotation of 90 degrees the result can be 95.
void align_bf_image(std::span<const double> input, const std::int64_t& loc, const std::int64_t& nx,
                    const std::int64_t& ny, std::span<double> output, std::span<double> scratch,
                    std::span<const double> polar_ref, std::span<const double> ref_ft, const std::int64_t& tangential,
                    std::string_view interpolation, std::string& word, const std::int64_t& n_rotations,
                    bool& rotation_first, const std::int64_t& max_iterations, double& max_shift, double& min_angle,
                    double& max_angle, double& angle, double& xshift, double& yshift, double& peak_trans,
                    double& peak_rot, bool& not_moved, std::int64_t& iterations, const bool& mutual,
                    const double& inner, const double& outer, const bool& lowpass, const bool& bandpass,
                    const double& width_lowpass, const double& width_highpass, const bool& frn, const bool& total,
                    const std::int64_t& nring, std::span<double> spectrum, std::span<double> spectrum2,
                    std::span<double> ring_correlation, std::span<double> cross_information,
                    std::span<double> pixel_count, const double& integrated_cross_information, std::string& text,
                    std::int64_t& ierr, const bool& print, const bool& debug) {
    align_text::blank(text);
    if (n_rotations <= 1) {
        align_image(input, loc, nx, ny, output, scratch, polar_ref, ref_ft, tangential, interpolation, word,
                    rotation_first, max_iterations, max_shift, min_angle, max_angle, angle, xshift, yshift, peak_trans,
                    peak_rot, not_moved, iterations, mutual, inner, outer, lowpass, bandpass, width_lowpass,
                    width_highpass, frn, total, nring, spectrum, spectrum2, ring_correlation, cross_information,
                    pixel_count, integrated_cross_information, text, ierr, print, debug);
        if (ierr != 0) {
            say("**ERROR: Cannot align image (ALIGN_BF_IMAGE)");
            ierr = 1;
        }
        return;
    }
    // Set before the first check, so that each early return below, including a failed allocation
    // or a failed trial, leaves the routine with an error. Only the last statement clears it.
    ierr = 1;
    const std::int64_t n = nx * ny;
    if (nx < 1 || ny < 1 || !align_text::holds(input, n) || !align_text::holds(output, n)) {
        say("**ERROR: Image does not fit its arrays (ALIGN_BF_IMAGE)");
        return;
    }
    std::vector<double> dens_local, angles_bf, xshift_bf, yshift_bf, peak_ccc_bf;
    if (!allocate(dens_local, n, "DENS_LOCAL") || !allocate(angles_bf, n_rotations, "ANGLES_BF") ||
        !allocate(xshift_bf, n_rotations, "XSHIFT_BF") || !allocate(yshift_bf, n_rotations, "YSHIFT_BF") ||
        !allocate(peak_ccc_bf, n_rotations, "PEAK_CCC_BF"))
        return;

    // Four pre-rotations give a step of 90 degrees and the trials 0, 90, 180 and 270; a full turn
    // is not tried because it would repeat the first trial.
    const double step = 360.0 / static_cast<double>(n_rotations);
    for (std::int64_t i = 1; i <= n_rotations; ++i) {
        double equ_a = 0.0, equ_x = 0.0, equ_y = 0.0;
        xshift = 0.0;
        yshift = 0.0;
        const double pre = static_cast<double>(i - 1) * step;
        // The trial at 0 degrees takes a plain copy, so its pixels are not interpolated before the
        // alignment starts.
        if (i == 1)
            inc2d_copyim_real(input, dens_local, nx, ny);
        else
            inc2d_move_image(input, dens_local, nx, ny, pre, 0.0, 0.0, interpolation);
        // Starting from zeros, this call loads the pre-rotation into equ_a, equ_x and equ_y. The
        // second call, after the alignment, composes the found step onto them, so the order
        // matters: a pre-rotation of 90 and a found angle of 3 without shifts make 93.
        equivalent_rot_shift_calculation(pre, 0.0, 0.0, equ_a, equ_x, equ_y);
        if (debug) {
            line("===============================");
            line("**: EQU_A, EQU_X, EQU_Y:", equ_a, equ_x, equ_y);
        }
        double a = 0.0, x = 0.0, y = 0.0;
        std::int64_t err = 0;
        // The word and the angle limits are passed by reference and are normalised in the first
        // trial; later trials receive the normalised values, which a second pass leaves as they
        // are. Printing is switched off, so that search warnings are not repeated for each trial,
        // while debug output stays available.
        align_shift_rot(dens_local, loc, nx, ny, output, scratch, polar_ref, ref_ft, tangential, interpolation, word,
                        max_iterations, max_shift, min_angle, max_angle, a, x, y, peak_trans, peak_rot, not_moved,
                        iterations, mutual, inner, outer, lowpass, bandpass, width_lowpass, width_highpass, frn, total,
                        nring, spectrum, spectrum2, ring_correlation, cross_information, pixel_count,
                        integrated_cross_information, text, err, false, debug);
        if (err != 0) return say("**ERROR: Cannot shift-rot align image (ALIGN_BF_IMAGE)");
        if (debug) line("**DEBUG_B: ANGLE, XSHIFT, YSHIFT:", a, x, y);
        equivalent_rot_shift_calculation(a, x, y, equ_a, equ_x, equ_y);
        if (debug) line("**DEBUG_C: EQU_A, EQU_X, EQU_Y:", equ_a, equ_x, equ_y);
        angles_bf[i - 1] = equ_a;
        xshift_bf[i - 1] = equ_x;
        yshift_bf[i - 1] = equ_y;
        peak_ccc_bf[i - 1] = peak_trans;
    }
    std::int64_t best = 0;
    // Peaks 0.4, 0.7, 0.7, 0.2 select index 2, as >= lets the later of two equal peaks replace the
    // earlier one. The index counts from 0, so for four trials this is the pre-rotation 2*90 = 180
    // degrees.
    for (std::int64_t j = 1; j < n_rotations; ++j)
        if (peak_ccc_bf[j] >= peak_ccc_bf[best]) best = j;
    angle = angles_bf[best];
    xshift = xshift_bf[best];
    yshift = yshift_bf[best];
    // The original input is moved by the composed transform, not the pre-rotated copy by the found
    // step. The result is thus interpolated once, and the work image left in the output by the
    // last trial is overwritten.
    inc2d_move_image(input, output, nx, ny, angle, xshift, yshift, interpolation);
    if (debug) {
        line("** BF RESULTS: PRE_ANGLE_BEST :", static_cast<double>(best) * step);
        line("** BF RESULTS: PEAK_BEST      :", peak_ccc_bf[best]);
        line("** BF RESULTS: ANGLE_BEST     :", angle);
        line("** BF RESULTS: XSHIFT_BEST    :", xshift);
        line("** BF RESULTS: YSHIFT_BEST    :", yshift);
        write_empty(align_text::kOut);
    }
    ierr = 0;
}

// Angles are stored by absolute rotation number and images relative to first. A call with first 4
// and last 6 fills angles[3] ... angles[5] but slots 0 ... 2 of the stack, so a range can be
// prepared in blocks that share one angle list.
void bf_prepare_ref_rots(const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& first,
                         const std::int64_t& last, const double& midpoint, const double& offset, const double& step,
                         std::string_view interpolation, std::span<const double> reference, std::span<double> stack,
                         std::span<double> angles, std::int64_t& ierr) {
    constexpr std::string_view kRoutine = "BF_PREPARE_REF_ROTS";
    ierr = 1;
    bool debug = false;
    filexist("korvex.dbg", debug, 10);
    if (debug) {
        line("**debug: debug messages will be printed");
        line("**debug: BF_PREPARE_REF_ROTS");
        line("         IXLP, IYLP", nx, ny);
        line("         IREF_ROT_START,IREF_ROT_END", first, last);
        line("         ROT_MIDPOINT", midpoint);
        line("         ROT_STEPSIZE", step);
    }
    const std::int64_t n = nx * ny;
    // The size tests come first because the products handed to holds mean nothing for sizes below
    // 1 or a reversed range. The stack needs two doubles per pixel and rotation: 64 x 64 pixels
    // and 3 rotations take 24576.
    if (nx < 1 || ny < 1 || first < 1 || last < first || !align_text::holds(reference, n) ||
        !align_text::holds(angles, last) || !align_text::holds(stack, 2 * n * (last - first + 1))) {
        say2("**ERROR: Rotation range does not fit its arrays", kRoutine);
        return;
    }
    for (std::int64_t i = first; i <= last; ++i) {
        // Midpoint 0, offset 10 and step 5 give -10, -5, 0, 5, 10 for i = 1 ... 5. The angle
        // depends on i alone and not on first, so separate blocks continue the same series.
        const double a = midpoint - offset + static_cast<double>(i - 1) * step;
        angles[i - 1] = a;
        if (debug) {
            line("**debug: calculating rotation", i);
            line("**debug: generating ref rotated by", a);
        }
        const std::span<double> slot = stack.subspan(static_cast<std::size_t>(2 * n * (i - first)), 2 * n);
        // The whole word: "SI" and "SP" must not fall back to bilinear.
        inc2d_move_image(reference, slot, nx, ny, a, 0.0, 0.0, interpolation);
        // The rotated image fills the first n doubles of the slot and is then spread in place to n
        // complex pairs. This is why the slot has 2*n doubles from the start and needs no separate
        // buffer.
        real_to_complex(slot, slot, n);
        std::int64_t mx = nx, my = ny, err = 0;
        inc2d_fft2d(slot, mx, my, true, true, false, err);
        // The first failure ends the loop with ierr still 1. Slots and angles of earlier rotations
        // are already written by then.
        if (err != 0) return say2("**ERROR: Cannot create 2D FT of rotated reference", kRoutine);
        if (debug) line("**debug: ref was rotated");
    }
    ierr = 0;
}

}  // namespace kx
