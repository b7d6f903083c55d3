// General in-core alignment of an image file.
#include "inc2d/alignlib_general.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"
#include "inc2d/alignlib_bruteforce.h"
#include "inc2d/alignlib_reference.h"
#include "inc2d/alignlib_text.h"
#include "inc2d/interpol_polar.h"
#include "inc3d/3d_dadadulib.h"
#include "inc3d/3d_dadadulib_arithm.h"
#include "inc3d/inc3d_io_lib.h"

namespace kx {

using align_text::say;
using align_text::say2;

namespace {

// Aligns a stack in two passes that share one set of in-core arrays. Each pass masks the current
// reference, has prepare_reference turn it into a polar and a 2D transform, and aligns every input
// image against these with align_bf_image. The aligned images are summed, masked and written to
// the output, and the masked average becomes the reference of the next pass. The optional half-set
// step then reads the output back, so it must come after the second pass. ierr stays 1 until the
// last line, so any early return reports failure.
constexpr std::string_view kRoutine = "INC2DT_ALIGN_GENERAL";
constexpr std::int64_t kMaxElements = std::int64_t{1} << 31;

std::string trim(const std::string& s) { return s.substr(0, static_cast<std::size_t>(len_ch(s))); }

// The 24 blanks leave room for the longest 64-bit integer, which takes 20 characters with its
// sign; n returns the length that is used.
std::string int_text(std::int64_t v) {
    std::string t(24, ' ');
    std::int64_t n = 0, err = 0;
    integer_to_text(v, t, n, err);
    return t.substr(0, static_cast<std::size_t>(n));
}

// "message (INC2DT_ALIGN_GENERAL)" after an empty line, then the second line when given.
void fail_line(std::string_view message, const std::string& second = "") {
    say(std::string(message) + " (" + std::string(kRoutine) + ")");
    if (!second.empty()) write_free(align_text::kOut, second);
}

// Fills v with n zeros, or prints the message and returns false. A count beyond what a vector can
// hold throws length_error rather than bad_alloc, so both are caught and end in the same message.
bool allocate(std::vector<double>& v, std::int64_t n, std::string_view message) {
    try {
        v.assign(static_cast<std::size_t>(n), 0.0);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    say2(message, kRoutine);
    return false;
}

bool pair_exists(const std::string& name) {
    bool exists = false;
    filexist(name, exists, 2);
    return exists;
}

// The location line of the second pass.
void location_line(std::int64_t loc, std::int64_t n, double x, double y) {
    // The number is right-aligned to the width of the largest location, so the lines form columns:
    // with 120 images, location 7 is printed with two blanks before it.
    const std::size_t width = int_text(n).size();
    std::string number = int_text(loc);
    if (number.size() < width) number.insert(0, width - number.size(), ' ');
    char shifts[64];
    std::snprintf(shifts, sizeof shifts, "%8.3f%8.3f", x, y);
    write_line(align_text::kOut, std::string(12, ' ') + "** Loc # " + number + ":  Shifts in X and Y:" + shifts);
}

}  // namespace

void inc2dt_align_general(const std::string& input_file, const std::string& output_file,
                          const std::string& reference_file, const double& mask_radius, const double& mask_edge,
                          const std::int64_t& tangential, const double& inner, const double& outer,
                          const std::int64_t& bf_rotations, const double& max_shift, const double& min_angle,
                          const double& max_angle, const std::int64_t& max_iterations, const bool& centroid,
                          const bool& half_sets, const bool& print, std::int64_t& ierr) {
    ierr = 1;
    // Trailing blanks are cut before the names are compared below; a padded and an unpadded
    // spelling of one file would otherwise pass as different files.
    const std::string in_name = trim(input_file), out_name = trim(output_file), ref_name = trim(reference_file);

    Idat idat_in{};
    std::string history(228, ' '), type(4, ' '), name(80, ' ');
    std::int64_t loc = 1, ix = 0, iy = 0, n2d = 0, kind = 0, err = 0;
    get_korvex_file_info(align_text::kOut, loc, in_name, idat_in, history, type, name, false, ix, iy, n2d, kind, err);
    if (err != 0 || kind < 2 || n2d < 1) return fail_line("**ERROR: Cannot get file info", "         File = " + in_name);

    std::int64_t first3d = 0, last3d = 0, first2d = 0, last2d = 0, all2d = 0, nx = 0, ny = 0, nz = 0, i4lp = 0, i5lp = 0;
    bool is_comp = false;
    checkup_3d(idat_in, type, first3d, last3d, first2d, last2d, all2d, nx, ny, nz, i4lp, i5lp, is_comp);
    // A header without a section count is taken as a single section, so nz is 1 in all calls that
    // follow.
    if (nz <= 0) nz = 1;
    if (nz > 1) return fail_line("**ERROR: 3D alignment not yet implemented");
    if (is_comp) return fail_line("**ERROR: Complex images cannot be aligned", "         File = " + in_name);
    // The limit is 2^29 pixels, which keeps the complex arrays of 2 * nx * ny doubles at or below
    // 2^30 elements. An image of 23170 x 23170 (536848900 pixels) passes and one of 23171 x 23171
    // (536895241) is refused.
    if (nx < 1 || ny < 1 || nx * ny > kMaxElements / 4)
        return fail_line("**ERROR: Cannot get file info", "         File = " + in_name);
    // The second pass reads the input again after the output has been written: they must differ.
    if (out_name == in_name || ref_name == in_name || ref_name == out_name)
        return fail_line("**ERROR: Input, output and reference files must differ", "         File = " + in_name);

    // Two polar sizes are needed: p and q with both radii given as 0, pr and qr for the radii
    // asked for. The oversampling goes in as a variable the call may change, so it is set again
    // before the second call.
    std::int64_t p = 0, q = 0, oversampling = tangential;
    inc2d_cart2cyl_get_sizes(nx, ny, 0.0, 0.0, "FULL", oversampling, p, q);
    std::int64_t pr = 0, qr = 0;
    oversampling = tangential;
    inc2d_cart2cyl_get_sizes(nx, ny, inner, outer, "FULL", oversampling, pr, qr);
    // The polar arrays also hold the resampling with the radii asked for.
    const std::int64_t n = nx * ny, polar = std::max({2 * p * q, 2 * pr * qr, 2 * n});

    std::vector<double> dens_in, dens_reference, dens_reference_sum, scratch_x2, ref_2dft, ref_cylft, scratch_cyl,
        dens_out;
    if (!allocate(dens_in, n, "**ERROR: Cannot allocate input density array") ||
        !allocate(dens_reference, n, "**ERROR: Cannot allocate reference density array") ||
        !allocate(dens_reference_sum, n, "**ERROR: Cannot allocate DENS_REFERENCE_SUM array") ||
        !allocate(scratch_x2, 2 * n, "**ERROR: Cannot allocate SCRATCH_X2 array") ||
        !allocate(ref_2dft, 2 * n, "**ERROR: Cannot allocate REF_2DFT array") ||
        !allocate(ref_cylft, polar, "**ERROR: Cannot allocate REF_CYLFT array") ||
        !allocate(scratch_cyl, polar, "**ERROR: Cannot allocate SCRATCH_CARTH_CYL array") ||
        !allocate(dens_out, n, "**ERROR: Cannot allocateoutput density array"))
        return;

    // This must be asked before the output is opened, because opening may create the file; the
    // failure path uses the answers to decide what it may delete.
    const bool out_existed = pair_exists(out_name), ref_existed = pair_exists(ref_name);
    std::int64_t num_in = 0, num_out = 0, lbuf_in = n, lbuf_out = n;
    std::string type_in = type, type_out = type;
    std::int64_t onx = nx, ony = ny, onz = nz, nimages = 0;
    put_into_idat(idat_in, "READONLY", 0.0, 1);  // the input is read, never rewritten
    inc3d_openim(num_in, in_name, idat_in, lbuf_in, "OLD", type_in, onx, ony, onz, nimages);
    if (num_in == 0) return fail_line("**ERROR: Cannot open input file", "         File = " + in_name);
    Idat idat_out{};
    // The open call gets copies of the sizes, so whatever it reports for an existing output file
    // cannot change nx, ny and nz, which the arrays were sized with.
    std::int64_t mx = nx, my = ny, mz = nz, mlocs = 0;
    inc3d_openim(num_out, out_name, idat_out, lbuf_out, "UNKNOWN", type_out, mx, my, mz, mlocs);
    if (num_out == 0) {
        // The shared failure handler does not exist yet at this point, so the input is closed by
        // hand.
        inc3d_closeim(num_in, idat_in);
        return fail_line("**ERROR: Cannot open output file", "         File = " + out_name);
    }
    // Every failure from here closes both files and removes the outputs this call created.
    auto fail = [&](std::string_view message, const std::string& second = "") {
        fail_line(message, second);
        // A failed read or write is recognised by its file number having become 0, so only numbers
        // that are still set are closed. Closing comes before deleting, and files that existed
        // before the call stay, even if they have been partly overwritten.
        if (num_in != 0) inc3d_closeim(num_in, idat_in);
        if (num_out != 0) inc3d_closeim(num_out, idat_out);
        std::int64_t e = 0;
        if (!out_existed) delete_image_files(out_name, e);
        if (!ref_existed) delete_image_files(ref_name, e);
    };

    const std::string progdat(52, ' ');
    std::string t(4, ' '), nm(80, ' '), hist(228, ' ');
    // With the centroid flag 9 images give location 4, and a single image gives 1 / 2 = 0, which
    // is raised to 1.
    const std::int64_t ref_loc = centroid ? std::max<std::int64_t>(nimages / 2, 1) : 1;
    inc3d_read_head_and_dens3d(num_in, idat_in, ref_loc, dens_reference, t, nm, hist);
    if (num_in == 0)
        return fail("**ERROR: Cannot read reference", "         Reference = " + in_name + "," + int_text(ref_loc));

    // The reference and every image are low-pass filtered alike.
    const bool lowpass = true, bandpass = false, no = false;
    const double width_lowpass = 0.2, width_highpass = 1.0;
    // The ring arrays only have to be present: with the FRN option off, prepare_reference does not
    // touch the spectrum.
    const std::int64_t nring = std::max<std::int64_t>(nx, ny);
    std::vector<double> spectrum(static_cast<std::size_t>(nring), 0.0), spectrum2(spectrum), rings(spectrum),
        cross(spectrum), pixels(spectrum);

    for (int pass = 1; pass <= 2; ++pass) {
        inc3d_soft_mask(dens_reference, dens_reference, nx, ny, nz, mask_radius, mask_edge);
        std::int64_t e = 0;
        // pr and qr have to be the sizes for exactly these radii and this tangential value,
        // because reference_to_ft works them out again and refuses any others. The filtered copy
        // goes to scratch_x2, so dens_reference itself stays unfiltered.
        prepare_reference(dens_reference, scratch_x2, nx, ny, tangential, ref_cylft, ref_2dft, no, inner, outer, pr, qr,
                          no, nring, spectrum, pixels, lowpass, bandpass, width_lowpass, width_highpass, no, 0.0, 0.0,
                          no, e);
        if (e != 0) return fail("**ERROR: Cannot prepare reference");
        // The sum starts from zero in each pass, so the second average contains nothing of the
        // first.
        setplane(dens_reference_sum, nx, ny, 0.0);

        for (std::int64_t i = 1; i <= nimages; ++i) {
            inc3d_read_head_and_dens3d(num_in, idat_in, i, dens_in, t, nm, hist);
            if (num_in == 0)
                return fail("**ERROR: Cannot read input volume/image",
                            "         Volume/image = " + in_name + "," + int_text(i));
            // The word, limits and results are set up anew for each image, so a range narrowed or
            // a word changed while one image is aligned does not carry over to the next.
            std::string word = "TRANSLATIONAL", text(1, ' ');
            // Rotation comes first only when no brute-force rotations are asked for (bf_rotations
            // 0).
            bool rotation_first = bf_rotations == 0, not_moved = false;
            double shift = max_shift, lo = min_angle, hi = max_angle, angle = 0, x = 0, y = 0, peak_t = 0, peak_r = 0;
            std::int64_t iterations = 0;
            align_bf_image(dens_in, i, nx, ny, dens_out, scratch_cyl, ref_cylft, ref_2dft, tangential, "BI", word,
                           bf_rotations, rotation_first, max_iterations, shift, lo, hi, angle, x, y, peak_t, peak_r,
                           not_moved, iterations, no, inner, outer, lowpass, bandpass, width_lowpass, width_highpass,
                           no, no, nring, spectrum, spectrum2, rings, cross, pixels, 0.0, text, e, no, no);
            if (e != 0) return fail("**ERROR: Cannot align images/volumes");
            if (pass == 2 && print) location_line(i, nimages, x, y);
            // The image is added before it is masked in place on the next line. The average is
            // therefore built from unmasked images and gets its mask once, after the division.
            for (std::int64_t k = 0; k < n; ++k) dens_reference_sum[k] += dens_out[k];
            inc3d_soft_mask(dens_out, dens_out, nx, ny, nz, mask_radius, mask_edge);
            put_idat_img_size_3d(idat_out, nx, ny, nz);
            // nm and hist come from the read of input image i, so they are passed on to the output
            // location with the same number. The second pass writes over the locations of the
            // first.
            inc3d_write_head_and_dens3d(num_out, idat_out, i, dens_out, progdat, "NEW", type_out, nm, hist);
            if (num_out == 0)
                return fail("**ERROR: Cannot dump masked reference",
                            "         Volume/image = " + out_name + "," + int_text(i));
        }
        const double scale = 1.0 / static_cast<double>(nimages);
        for (std::int64_t k = 0; k < n; ++k) dens_reference_sum[k] *= scale;
        inc3d_soft_mask(dens_reference_sum, dens_reference, nx, ny, nz, mask_radius, mask_edge);
        // Both passes save under the same name, so the file left at the end holds the average of
        // the second pass.
        inc3d_save3d(ref_name, dens_reference, nx, ny, nz, type_in);
    }

    if (half_sets) {
        // Both arrays are free for reuse here, since the last average has already been saved. The
        // half sums are built from the masked images read back from the output, not from the
        // unmasked ones used for the average.
        setplane(dens_reference_sum, nx, ny, 0.0);
        setplane(dens_reference, nx, ny, 0.0);
        for (std::int64_t i = 1; i <= nimages; ++i) {
            // Read into a copy: the output's own header keeps the file's counts for its close.
            Idat idat_read = idat_out;
            inc3d_read_head_and_dens3d(num_out, idat_read, i, dens_in, t, nm, hist);
            if (num_out == 0)
                return fail("**ERROR: Cannot read volume/image",
                            "         Volume/image = " + out_name + "," + int_text(i));
            // Integer division puts the odd image into the second half: of 5 images, 1 and 2 go to
            // dens_reference and 3 to 5 to dens_reference_sum.
            std::vector<double>& sum = i <= nimages / 2 ? dens_reference : dens_reference_sum;
            for (std::int64_t k = 0; k < n; ++k) sum[k] += dens_in[k];
        }
        // Location 1 is written after location n: its header must keep the count of n locations,
        // or closing the file would cut it back to the last location written.
        put_into_idat(idat_out, "IFOL", 0.0, nimages - 1);
        // The two entries describe the same count, one of them less one: for 10 images IFOL is 9
        // and I4LP is 10.
        put_into_idat(idat_out, "I4LP", 0.0, nimages);
        for (std::int64_t i = 1; i <= 2; ++i) {
            put_idat_img_size_3d(idat_out, nx, ny, nz);
            // The sums may replace locations 1 and 2 only now that the loop above has read all the
            // images; written earlier, they would be added into the sums themselves.
            inc3d_write_head_and_dens3d(num_out, idat_out, i, i == 1 ? dens_reference : dens_reference_sum, progdat,
                                        "NEW", type_out, nm, hist);
            if (num_out == 0)
                return fail("**ERROR: Cannot dump volume/image",
                            "         Volume/image = " + out_name + "," + int_text(i));
        }
    }
    inc3d_closeim(num_in, idat_in);
    inc3d_closeim(num_out, idat_out);
    ierr = 0;
}

}  // namespace kx
