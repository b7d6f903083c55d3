// Combined rotational and translational alignment.
#include "inc2d/alignlib_combined.h"

#include <cmath>
#include <vector>

#include "base/utility_lib.h"
#include "fft/velorin_lib.h"
#include "inc2d/alignlib_rotational.h"
#include "inc2d/alignlib_text.h"
#include "inc2d/alignlib_translational.h"
#include "inc2d/dadadulib_geometry.h"
#include "inc3d/3d_dadadulib.h"

namespace kx {

using align_text::say;
using align_text::say2;

// One parameter tail shared by the scheme, its two wrappers and align_image. Its order must agree
// with the argument macro below: many neighbours are of the same type, doubles or flags, so two
// swapped names would still compile and silently exchange their values.
#define KX_ALIGN_IMAGE_TAIL                                                                                      \
    double &max_shift, double &min_angle, double &max_angle, double &angle, double &xshift, double &yshift,      \
        double &peak_trans, double &peak_rot, bool &not_moved, std::int64_t &iterations, const bool &mutual,       \
        const double &inner, const double &outer, const bool &lowpass, const bool &bandpass,                     \
        const double &width_lowpass, const double &width_highpass, const bool &frn, const bool &total,           \
        const std::int64_t &nring, std::span<double> spectrum, std::span<double> spectrum2,                      \
        std::span<double> ring_correlation, std::span<double> cross_information, std::span<double> pixel_count, \
        const double &integrated_cross_information, std::string &text, std::int64_t &ierr, const bool &print,    \
        const bool &debug

// This expands to bare names, so it works only inside a function whose parameters were declared
// with the tail macro above. A parameter added to one macro has to be added to the other at the
// same place.
#define KX_ALIGN_IMAGE_TAIL_ARGS                                                                                 \
    max_shift, min_angle, max_angle, angle, xshift, yshift, peak_trans, peak_rot, not_moved, iterations, mutual, \
        inner, outer, lowpass, bandpass, width_lowpass, width_highpass, frn, total, nring, spectrum, spectrum2,  \
        ring_correlation, cross_information, pixel_count, integrated_cross_information, text, ierr, print, debug

namespace {

constexpr std::string_view kPolarMode = "FULL  ";

// The word may still have leading blanks here, because it is left-justified only later in
// start_scheme. An empty or blank word gives a blank, which matches none of the tested letters, so
// align_image keeps the caller's order.
char first_letter(const std::string& word) {
    const auto k = word.find_first_not_of(' ');
    return k == std::string::npos ? ' ' : word[k];
}

// compare clips the length to the word, so a word shorter than the prefix, or an empty one, gives
// false. The test is case-sensitive.
bool begins(const std::string& word, std::string_view prefix) { return word.compare(0, prefix.size(), prefix) == 0; }

// The word replaced, keeping the caller's length when it can hold the new one.
void set_word(std::string& word, std::string_view value) {
    // Blanks are laid down first so that nothing of the old word remains behind the new one. A
    // 20-character word stays 20 long, while "A" grows to the 13 characters of TRANSLATIONAL.
    word.assign(std::max(word.size(), value.size()), ' ');
    word.replace(0, value.size(), value);
}

// With lo > hi the permitted range runs across 180 degrees. For lo = 170 and hi = -170 an angle of
// 175 is inside, while 0 is outside because it lies below lo and above hi. The end points
// themselves count as inside.
bool outside(double a, double lo, double hi) { return lo <= hi ? (a < lo || a > hi) : (a < lo && a > hi); }

// What start_scheme reads from the word. The horizontal and vertical flags are set only together
// with translation, and never both at once.
struct Mode {
    bool rotation = false, translation = false, horizontal = false, vertical = false;
    std::int64_t iterations = 0;
};

// The running total of all accepted steps, measured from the untouched input. compose changes it
// in place, so a caller that may have to refuse a step must copy the object first.
struct Transform {
    double angle = 0, x = 0, y = 0;
    void compose(double a, double dx, double dy) { equivalent_rot_shift_calculation(a, dx, dy, angle, x, y); }
    double shift() const { return std::hypot(x, y); }
};

// The common start of both schemes: angle range, degenerate ranges, the word and its mode.
bool start_scheme(std::string_view routine, bool shift_first, std::string& word, const std::int64_t& max_iterations,
                  const double& max_shift, double& min_angle, double& max_angle, Mode& mode) {
    // A full turn is tested before the ends are wrapped, since 0 ... 360 would otherwise shrink to
    // 0 ... 0 and look like no freedom at all. Narrower ranges may come out reversed: 170 ... 190
    // becomes 170 ... -170, which outside reads as a range across 180.
    if (std::abs(max_angle - min_angle) >= 360.0) {
        min_angle = -180.0;
        max_angle = 180.0;
    } else {
        niceangle(min_angle, -180.0, 180.0);
        niceangle(max_angle, -180.0, 180.0);
    }
    lefttext(word);
    // Without angular freedom a combined alignment turns into a purely translational one, and the
    // caller's word is rewritten to say so. If the maximum shift is 0 too, the rewritten word
    // begins with T and is refused by the next test, so no freedom at all is an error.
    if (min_angle == 0.0 && max_angle == 0.0) {
        if (begins(word, "A")) set_word(word, "TRANSLATIONAL");
        if (begins(word, "R")) {
            say2("**ERROR: Rot. alignment with 0 degree freedom", routine);
            return false;
        }
    }
    if (max_shift == 0.0) {
        if (begins(word, "A")) set_word(word, "ROTATIONAL");
        if (begins(word, "T") || (shift_first && begins(word, "1")) || begins(word, "H") || begins(word, "V")) {
            say2("**ERROR: Trans. alignment with 0 shift freedom", routine);
            return false;
        }
    }
    mode = Mode{};
    // Only the combined mode iterates; with a single kind of step one pass is enough. A maximum of
    // 0 iterations is accepted: the loop in scheme is then skipped and the result is an unmoved
    // copy of the input. The "1" counts as translational in the shift-first scheme only; the other
    // scheme reports it as unrecognised.
    if (begins(word, "A")) {
        mode.rotation = mode.translation = true;
        mode.iterations = max_iterations;
    } else if (begins(word, "ROT")) {
        mode.rotation = true;
        mode.iterations = 1;
    } else if (begins(word, "T") || (shift_first && begins(word, "1"))) {
        mode.translation = true;
        mode.iterations = 1;
    } else if (begins(word, "H") || begins(word, "V")) {
        mode.translation = true;
        mode.horizontal = begins(word, "H");
        mode.vertical = !mode.horizontal;
        mode.iterations = 1;
    } else {
        say("**ERROR: Unrecognised option (" + std::string(routine) + ")");
        write_free(align_text::kOut, "         Option = " + word.substr(0, static_cast<std::size_t>(len_ch(word))));
        return false;
    }
    return true;
}

void debug_shift(bool debug, double dx, double dy, double peak) {
    if (debug) align_text::line("**DEBUG: XSHIF/ YSHIF/ CCC:", dx, dy, peak);
}
void debug_rot(bool debug, double da, double peak) {
    if (debug) align_text::line("**DEBUG: ROT / PEAK       :", da, peak);
}

// Trailing blanks are ignored and the rest must match in full, so "SINC  " is accepted and a blank
// word is not.
bool sinc(std::string_view interpolation) {
    const auto end = interpolation.find_last_not_of(' ');
    return end != std::string_view::npos && interpolation.substr(0, end + 1) == "SINC";
}

// Each pass searches for a step on the work image, composes it into equ, checks the total against
// the limits and then rebuilds the output from the input with that total. The image is therefore
// never interpolated from a previous result, and errors do not build up over the iterations. The
// two branches differ in the order of the searches and in how they treat a total beyond its
// limits: shift-first drops the step, rotation-first clamps the angle.
void scheme(bool shift_first, std::span<const double> input, const std::int64_t& loc, const std::int64_t& nx,
            const std::int64_t& ny, std::span<double> output, std::span<double> scratch,
            std::span<const double> polar_ref, std::span<const double> ref_ft, const std::int64_t& tangential,
            std::string_view interpolation, std::string& word, const std::int64_t& max_iterations,
            KX_ALIGN_IMAGE_TAIL) {
    const std::string routine = shift_first ? "ALIGN_SHIFT_ROT" : "ALIGN_ROT_SHIFT";
    // Carried along for the callers' argument lists; the schemes do not read them.
    (void)spectrum2, (void)ring_correlation, (void)cross_information, (void)integrated_cross_information;
    align_text::blank(text);
    ierr = 1;
    Mode mode;
    if (!start_scheme(routine, shift_first, word, max_iterations, max_shift, min_angle, max_angle, mode)) return;
    const std::int64_t n = nx * ny;
    // The scratch needs twice the image size, two doubles per pixel, whereas input and output need
    // one.
    if (nx < 1 || ny < 1 || !align_text::holds(input, n) || !align_text::holds(output, n) ||
        !align_text::holds(scratch, 2 * n)) {
        say("**ERROR: Image does not fit its arrays (" + routine + ")");
        return;
    }
    not_moved = false;
    Transform equ;
    // Moves between passes only feed the next search, so SINC is replaced by BI there; the
    // requested interpolation is kept for the final move.
    const std::string_view step_interpolation = sinc(interpolation) ? std::string_view("BI") : interpolation;
    if (debug) {
        align_text::line("**DEBUG: IMN1 =========== :", loc);
        write_empty(align_text::kOut);
    }
    iterations = 0;
    peak_trans = 0.0;
    peak_rot = 0.0;
    inc2d_copyim_real(input, output, nx, ny);

    // Working copies of the limits (the rotation-first scheme narrows its own).
    double shift_limit = max_shift, lo = min_angle, hi = max_angle;
    // The translation search of this scheme reads the scratch, which otherwise goes through the
    // rotational step first. Without rotation it has to be filled here, and once is enough because
    // such modes run a single pass. A combined word with a zero angle range arrives here after its
    // rewrite to TRANSLATIONAL.
    if (!shift_first && !mode.rotation) inc2d_copyim_real(input, scratch, nx, ny);

    for (std::int64_t k = 1; k <= mode.iterations; ++k) {
        iterations = k;
        double dx = 0.0, dy = 0.0, da = 0.0;
        std::int64_t err = 0;
        if (shift_first) {
            peak_trans = 0.0;
            if (mode.translation) {
                align_translational(output, nx, ny, step_interpolation, loc, scratch, ref_ft, peak_trans, dx, dy,
                                    max_shift, mutual, frn, total, nring, spectrum, pixel_count, lowpass, bandpass,
                                    width_lowpass, width_highpass, mode.horizontal, mode.vertical, print, text, err);
                if (err != 0) return say("**ERROR: Cannot transl. align image (" + routine + ")");
            }
            debug_shift(debug, dx, dy, peak_trans);
            // The limit applies to the total shift, not to the single step: with a maximum of 10,
            // a total of 7 and a further 4 along the same axis give 11, so the total stays at 7.
            // The output then keeps the unshifted work image; otherwise it takes the shifted one
            // from the scratch, so that the rotation search sees the new position.
            const Transform kept = equ;
            equ.compose(0.0, dx, dy);
            if (mode.translation && equ.shift() > max_shift)
                equ = kept;
            else if (mode.translation)
                inc2d_copyim_real(scratch, output, nx, ny);

            peak_rot = 0.0;
            if (mode.rotation) {
                find_rotangle(output, nx, ny, tangential, loc, inner, outer, da, scratch, polar_ref, kPolarMode,
                              peak_rot, min_angle, max_angle, mutual, frn, total, print, text, err);
                if (err != 0) return say("**ERROR: Cannot rotationally align image (" + routine + ")");
            }
            debug_rot(debug, da, peak_rot);
            // This copy already contains the shift accepted above, so refusing the rotation undoes
            // the rotation alone.
            const Transform before = equ;
            equ.compose(da, 0.0, 0.0);
            if ((mode.translation && equ.shift() > max_shift) ||
                (mode.rotation && outside(equ.angle, min_angle, max_angle)))
                equ = before;
        } else {
            // The work image is the output (modes with rotation) or the scratch (translation only).
            peak_rot = 0.0;
            if (mode.rotation) {
                align_rotational(output, nx, ny, tangential, step_interpolation, loc, inner, outer, da, lo, hi,
                                 peak_rot, scratch, polar_ref, kPolarMode, mutual, frn, total, print, text, err);
                if (err != 0) return say("**ERROR: Cannot rotationally align image (" + routine + ")");
                // The limits as they stand after the rotational search are handed back to the
                // caller, and the range test further down uses the same values.
                min_angle = lo;
                max_angle = hi;
            }
            debug_rot(debug, da, peak_rot);
            peak_trans = 0.0;
            if (mode.translation) {
                // The scratch is both the searched image and the work array of this call, so its
                // contents are not used as an image afterwards; the output is rebuilt from the
                // input instead.
                find_xyshift(scratch, nx, ny, loc, scratch, ref_ft, peak_trans, dx, dy, shift_limit, mutual, frn, total,
                             nring, spectrum, pixel_count, lowpass, bandpass, width_lowpass, width_highpass,
                             mode.horizontal, mode.vertical, print, text, err);
                if (err != 0) return say("**ERROR: Cannot transl. align image (" + routine + ")");
            }
            debug_shift(debug, dx, dy, peak_trans);
            const Transform kept = equ;
            // The first step starts from no movement and is taken as found. Later steps are added
            // to the total, and when that exceeds the shift limit the whole step, rotation
            // included, is dropped.
            if (k == 1) {
                equ = Transform{da, dx, dy};
            } else {
                equ.compose(da, dx, dy);
                if (mode.translation && equ.shift() > shift_limit) equ = kept;
            }
            if (mode.rotation && outside(equ.angle, lo, hi)) {
                // Clamp to the nearer end of the range.
                double below = lo - equ.angle, above = equ.angle - hi;
                niceangle(below, -180.0, 180.0);
                niceangle(above, -180.0, 180.0);
                // Differences are wrapped first, so that nearness is measured round the circle.
                // For 170 ... -170 and an angle of 160, below is 10 and above is 330, wrapped to
                // -30, so the angle becomes 170. The shifts return to those before this pass,
                // because the new ones were found for the refused angle.
                equ.angle = (lo <= hi ? equ.angle < lo : std::abs(below) <= std::abs(above)) ? lo : hi;
                equ.x = kept.x;
                equ.y = kept.y;
            }
        }
        // Converged when both steps of this pass are tiny: 0.03 degrees with shifts of 0.02 and
        // 0.02 (length 0.028) ends the loop. The last permitted pass also counts as done, so the
        // closing move is made with the requested interpolation in either case.
        const bool done = (std::abs(da) <= 0.04 && std::hypot(dx, dy) <= 0.03) || k == mode.iterations;
        inc2d_move_image(input, output, nx, ny, equ.angle, equ.x, equ.y, done ? interpolation : step_interpolation);
        if (done) break;
    }
    if (debug) write_empty(align_text::kOut);
    angle = equ.angle;
    xshift = equ.x;
    yshift = equ.y;
    // Exact comparison is intended for totals that were never changed: equ starts at zero and a
    // refused first step restores those zeros.
    not_moved = angle == 0.0 && xshift == 0.0 && yshift == 0.0;
    ierr = 0;
}

}  // namespace

void align_rot_shift(std::span<const double> input, const std::int64_t& loc, const std::int64_t& nx,
                     const std::int64_t& ny, std::span<double> output, std::span<double> scratch,
                     std::span<const double> polar_ref, std::span<const double> ref_ft, const std::int64_t& tangential,
                     std::string_view interpolation, std::string& word, const std::int64_t& max_iterations,
                     KX_ALIGN_IMAGE_TAIL) {
    scheme(false, input, loc, nx, ny, output, scratch, polar_ref, ref_ft, tangential, interpolation, word,
           max_iterations, KX_ALIGN_IMAGE_TAIL_ARGS);
}

void align_shift_rot(std::span<const double> input, const std::int64_t& loc, const std::int64_t& nx,
                     const std::int64_t& ny, std::span<double> output, std::span<double> scratch,
                     std::span<const double> polar_ref, std::span<const double> ref_ft, const std::int64_t& tangential,
                     std::string_view interpolation, std::string& word, const std::int64_t& max_iterations,
                     KX_ALIGN_IMAGE_TAIL) {
    scheme(true, input, loc, nx, ny, output, scratch, polar_ref, ref_ft, tangential, interpolation, word,
           max_iterations, KX_ALIGN_IMAGE_TAIL_ARGS);
}

// The letters R, T, 1, H and V fix the order themselves, and the caller sees the choice in
// rotation_first. A combined word leaves the flag as it came in. Single-kind translational words
// go to the shift-first scheme, the one that accepts "1".
void align_image(std::span<const double> input, const std::int64_t& loc, const std::int64_t& nx, const std::int64_t& ny,
                 std::span<double> output, std::span<double> scratch, std::span<const double> polar_ref,
                 std::span<const double> ref_ft, const std::int64_t& tangential, std::string_view interpolation,
                 std::string& word, bool& rotation_first, const std::int64_t& max_iterations, KX_ALIGN_IMAGE_TAIL) {
    align_text::blank(text);
    const char c = first_letter(word);
    if (c == 'R') rotation_first = true;
    if (c == 'T' || c == '1' || c == 'H' || c == 'V') rotation_first = false;
    if (rotation_first) {
        align_rot_shift(input, loc, nx, ny, output, scratch, polar_ref, ref_ft, tangential, interpolation, word,
                        max_iterations, KX_ALIGN_IMAGE_TAIL_ARGS);
        if (ierr != 0) say("**ERROR: Cannot rot-shift align image (ALIGN_IMAGE)");
    } else {
        align_shift_rot(input, loc, nx, ny, output, scratch, polar_ref, ref_ft, tangential, interpolation, word,
                        max_iterations, KX_ALIGN_IMAGE_TAIL_ARGS);
        if (ierr != 0) say("**ERROR: Cannot shift-rot align image (ALIGN_IMAGE)");
    }
    ierr = ierr != 0 ? 1 : 0;
}

void align_image_no_fourier_options(std::span<const double> input, const std::int64_t& loc, const std::int64_t& nx,
                                    const std::int64_t& ny, std::span<double> output, std::span<double> scratch,
                                    std::span<const double> polar_ref, std::span<const double> ref_ft,
                                    const std::int64_t& tangential, std::string_view interpolation, std::string& word,
                                    bool& rotation_first, const std::int64_t& max_iterations, double& max_shift,
                                    double& min_angle, double& max_angle, double& angle, double& xshift,
                                    double& yshift, double& peak_trans, double& peak_rot, bool& not_moved,
                                    std::int64_t& iterations, const bool& mutual, const double& inner,
                                    const double& outer, std::string& text, std::int64_t& ierr, const bool& print) {
    // Short arrays stand in for the Fourier statistics; their length of 2 agrees with the ring
    // count passed below, and all filter and weighting flags are off. They live only for this
    // call, so nothing in them reaches the caller.
    std::vector<double> spectrum(2, 0.0), spectrum2(2, 0.0), rings(2, 0.0), cross(2, 0.0), pixels(2, 0.0);
    align_image(input, loc, nx, ny, output, scratch, polar_ref, ref_ft, tangential, interpolation, word,
                rotation_first, max_iterations, max_shift, min_angle, max_angle, angle, xshift, yshift, peak_trans,
                peak_rot, not_moved, iterations, mutual, inner, outer, false, false, 0.0, 0.0, false, false, 2, spectrum,
                spectrum2, rings, cross, pixels, 0.0, text, ierr, print, false);
    if (ierr != 0) {
        say("**ERROR: Cannot align image (ALIGN_IMAGE_NO_FOURIER_OPTIONS)");
        ierr = 1;
    }
}

}  // namespace kx
