// volcmp: the comparison loop and the results.
#include "volcmp/volcmp_loop.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "base/pltlib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uiblib.h"
#include "fft/arraylib.h"
#include "imagefile/imagelib.h"
#include "inc3d/3d_dadadulib_fsc.h"
#include "inc3d/inc3d_fft_lib.h"
#include "inc3d/inc3d_io_lib.h"
#include "volcmp/volcmp_curves.h"
#include "volcmp/volcmp_fsc.h"
#include "volcmp/volcmp_setup.h"
#include "volcmp/volcmp_spectrum.h"

namespace kx {
namespace {

// Strips blanks only, so tabs stay. A string that is empty or all blanks returns early, because
// substr with a start of npos would throw.
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Prints the message lines (each after one blank, the first after an empty line), removes the
// curve files this run created and ends the program; false only when errline returned.
bool fatal(VolcmpSettings& s, std::initializer_list<std::string> lines) {
    write_empty(s.ITOUT);
    for (const std::string& l : lines) write_free(s.ITOUT, l);
    // Comes before errline, which may end the program; the curve files of a failed run would
    // otherwise stay behind.
    volcmp_discard_outputs(s);
    errline(kVolcmpShortName);
    return false;
}

std::string where(const std::string& file, std::int64_t loc) {
    return "         Volume/image = " + trimmed(file) + "," + std::to_string(loc);
}

// Grows v to at least n elements and never shrinks it, so size() may exceed n and callers must
// pass the valid length separately. The comparison is signed: a zero or negative n leaves v alone
// instead of turning into a huge unsigned size.
template <class V>
void ensure(V& v, std::int64_t n) {
    if (static_cast<std::int64_t>(v.size()) < n) v.resize(static_cast<std::size_t>(n));
}

// The transforms of real volumes into half spectra, planned once for the run.
VolcmpHalfTransform& half_transform() {
    // Constructed on the first call and kept until the program ends. Reference and input volumes
    // share this one object, so read_location calls ready() with the current dimensions before
    // each forward().
    static VolcmpHalfTransform t;
    return t;
}

// Reads location loc of pair num (header record idat) into dens and, for a real file, transforms
// it forward: into its half spectrum when the run compares half spectra, else expanded to
// complex values into the centred transform. 1 when the read failed, 2 when the transform did.
int read_location(VolcmpSettings& s, bool reference_pair, std::int64_t loc, bool real, VolcmpVolume& dens) {
    // Bound by reference so that a failed read, which shows as a handle of 0, is also visible in
    // the settings; the closing code at the end of the run tests the same handle. The flag
    // switches handle, header, type, name and history together, and they must stay a matching set.
    std::int64_t& num = reference_pair ? s.NUM2 : s.NUM1;
    Idat& idat = reference_pair ? s.IDAT2 : s.IDAT1;
    // The buffer is reused for each location and still holds the previous transform. It is also
    // longer than the real voxels of a volume, so clearing it keeps old values out of the part the
    // read does not fill.
    std::fill(dens.begin(), dens.end(), 0.0);
    inc3d_read_head_and_dens3d(num, idat, loc, dens, reference_pair ? s.TYPE2 : s.TYPE1,
                               reference_pair ? s.NAME2 : s.NAME1, reference_pair ? s.HIST2 : s.HIST1);
    if (num == 0) return 1;
    // A file that is not real is taken to hold a transform already and is compared as read.
    if (!real) return 0;
    if (s.HALF_SPECTRA) {
        if (!half_transform().ready(s.IX, s.IY, s.IZ)) return 2;
        half_transform().forward(dens);
        return 0;
    }
    const std::int64_t n = s.IX * s.IY * s.IZ;
    // Expands in place: the first n reals become n complex pairs in the same buffer, which must
    // therefore hold 2 * n values. A 4 x 4 x 1 image has n = 16 and needs 32.
    real_to_complex(dens, dens, n);
    std::int64_t ierr = 0;
    inc3d_fft(dens, s.IX, s.IY, s.IZ, true, ierr);
    return ierr != 0 ? 2 : 0;
}

// Overwrites the all-voxel arrays with those of one beta set. The threshold curves, the print-out
// and the CSV and PLT writers read only the all-voxel arrays, so they follow the selected set
// without knowing of it. The voxel counts must be copied too, since the thresholds are computed
// from them. Both sides need at least n entries, which ensure_shells provides.
void copy_set(VolcmpSettings& s, bool low, std::int64_t n) {
    auto& cnt = low ? s.N_VOXELS_PER_RADIUS_LOWBETA : s.N_VOXELS_PER_RADIUS_HIGHBETA;
    auto& p1 = low ? s.RADIAL_SPECTRUM_1_LOWBETA : s.RADIAL_SPECTRUM_1_HIGHBETA;
    auto& p2 = low ? s.RADIAL_SPECTRUM_2_LOWBETA : s.RADIAL_SPECTRUM_2_HIGHBETA;
    auto& fsc = low ? s.FSC_VOLCMP_CORRELATION_LOWBETA : s.FSC_VOLCMP_CORRELATION_HIGHBETA;
    auto& ci = low ? s.FOURIER_CROSS_INFORMATION_LOWBETA : s.FOURIER_CROSS_INFORMATION_HIGHBETA;
    std::copy_n(cnt.begin(), n, s.N_VOXELS_PER_RADIUS.begin());
    std::copy_n(p1.begin(), n, s.RADIAL_SPECTRUM_1.begin());
    std::copy_n(p2.begin(), n, s.RADIAL_SPECTRUM_2.begin());
    std::copy_n(fsc.begin(), n, s.FSC_VOLCMP_CORRELATION.begin());
    std::copy_n(ci.begin(), n, s.FOURIER_CROSS_INFORMATION.begin());
}

// Makes every per-shell array hold n shells (the set-up allocates them; this only guards).
void ensure_shells(VolcmpSettings& s, std::int64_t n) {
    for (auto* v : {&s.VOLCMP_PHASE_RESIDUAL, &s.DPR_DIFFERENTIAL_PHASE_RESIDUAL, &s.FOURIER_CROSS_INFORMATION,
                    &s.SIGMA_CURVE, &s.ONE_BIT_CURVE, &s.HALF_BIT_CURVE, &s.RADIAL_SPECTRUM_1, &s.RADIAL_SPECTRUM_2,
                    &s.FSC_VOLCMP_CORRELATION, &s.SUM_FOURIER_CROSS_INFORMATION, &s.GRAPHICS_ARRAY})
        ensure(*v, n);
    ensure(s.N_VOXELS_PER_RADIUS, n);
    // The beta-set arrays are used only by the anisotropic comparison, so other runs leave them at
    // whatever size they have.
    if (!s.TEST_FOR_ANISOTROPIC_RESOLUTION) return;
    for (auto* v : {&s.FSC_VOLCMP_CORRELATION_LOWBETA, &s.FSC_VOLCMP_CORRELATION_HIGHBETA,
                    &s.RADIAL_SPECTRUM_1_LOWBETA, &s.RADIAL_SPECTRUM_2_LOWBETA, &s.RADIAL_SPECTRUM_1_HIGHBETA,
                    &s.RADIAL_SPECTRUM_2_HIGHBETA, &s.FOURIER_CROSS_INFORMATION_LOWBETA,
                    &s.FOURIER_CROSS_INFORMATION_HIGHBETA})
        ensure(*v, n);
    ensure(s.N_VOXELS_PER_RADIUS_LOWBETA, n);
    ensure(s.N_VOXELS_PER_RADIUS_HIGHBETA, n);
}

}  // namespace

// Loads a fixed reference if there is one, then for each comparison reads and transforms the
// volumes, computes the shell curves, picks the one the mode asks for into GRAPHICS_ARRAY and
// writes it out. Averaging and closing the files follow the loop. Returns true only after the
// output files closed without error; each failure goes through fatal, which removes the curve
// files.
bool volcmp_run_comparisons(VolcmpSettings& s) {
    const std::int64_t out = s.ITOUT;
    const bool images = s.IZ < 2;
    // Location of the fixed reference, and also the start of the reference count in a parallel
    // comparison. A separate reference file of single sections uses the 2D location, otherwise the
    // 3D one applies; summed curves within one file start at location 1.
    const std::int64_t ref_first =
        s.SAME_FILE ? (s.SUM_CURVES ? 1 : s.I3D_FIRST2) : (s.IZ2 < 2 ? s.I2D_FIRST2 : s.I3D_FIRST2);
    const std::string& ref_file = s.SAME_FILE ? s.FILENAME1 : s.FILENAME2;
    const std::int64_t volume_values =
        s.HALF_SPECTRA ? volcmp_half_spectrum_values(s.IX, s.IY, s.IZ) : 2 * s.IX * s.IY * s.IZ;
    ensure(s.DENS1_3D, volume_values);
    ensure(s.DENS2_3D, volume_values);
    // With a single file the reference is read through the handle of pair 1, and its real or
    // complex kind is that of the input.
    const bool ref_pair = !s.SAME_FILE;
    const bool ref_real = s.SAME_FILE ? s.INPUT_REAL : s.REFERENCE_REAL;
    std::int64_t loc_img = 0, loc_ref = 0;

    // The one reference, read and transformed once.
    if (s.COMPARE_ONE_REFERENCE || s.SUM_CURVES) {
        // The loop reloads DENS2_3D only for neighbour and parallel comparisons. Against one
        // reference this transform must survive each pass, so nothing in the loop may modify it.
        const int rc = read_location(s, ref_pair, ref_first, ref_real, s.DENS2_3D);
        if (rc == 1) return fatal(s, {"**ERROR: Cannot read reference", where(ref_file, ref_first)});
        if (rc == 2) return fatal(s, {"**ERROR: Cannot calculate FT of reference 3D volume"});
    }

    std::int64_t first = images ? s.I2D_FIRST1 : s.I3D_FIRST1;
    std::int64_t last = images ? s.I2D_LAST1 : s.I3D_LAST1;
    std::int64_t step = 1;
    const bool neighbours = s.COMPARE_SEQUENTIAL || s.COMPARE_PAIRS;
    if (neighbours) {
        // Each comparison takes current and current + 1, so the last possible start is one before
        // the last location.
        last -= 1;
        step = s.COMPARE_PAIRS ? 2 : 1;
    }
    write_line(out, " ");
    // Cleared once per run and not per comparison, because the loop accumulates into it.
    std::fill(s.SUM_FOURIER_CROSS_INFORMATION.begin(), s.SUM_FOURIER_CROSS_INFORMATION.end(), 0.0);
    std::fill(s.FOURIER_CROSS_INFORMATION.begin(), s.FOURIER_CROSS_INFORMATION.end(), 0.0);
    // One below the first reference location, since the loop increments it before use: a reference
    // starting at 5 gives 4 here and 5 in the first pass.
    std::int64_t counter = std::max<std::int64_t>(0, ref_first - 1);
    // For locations 1 to 5, last is now 4. Sequential mode gives (4 - 1 + 1) / 1 = 4 comparisons,
    // 1-2 to 4-5; pair mode gives (4 - 1 + 2) / 2 = 2, namely 1-2 and 3-4, and location 5 has no
    // partner. A single location gives 0 in both modes and the loop is skipped.
    std::int64_t comparisons = (last - first + step) / step;
    std::int64_t count_done = 0, n_ring = 0;
    double step_size = 0.0;
    const std::string mode = s.MODE_CRITERION;
    const std::string mode_trimmed = trimmed(mode);

    for (std::int64_t current = first; comparisons >= 1 && count_done < comparisons; current += step) {
        ++counter;
        ++count_done;
        // Comparisons against one fixed reference print no progress line.
        if (s.INTERACTIVE) {
            const std::string what = images ? "images" : "volumes";
            if (neighbours)
                marktime(out, "Comparing " + what + ": # " + std::to_string(current) + " and # " +
                                  std::to_string(current + 1));
            else if (s.COMPARE_PARALLEL && current != counter)
                marktime(out, images ? "Comparing images: loc # " + std::to_string(current) + " and loc # " +
                                           std::to_string(counter)
                                     : "Comparing volumes: 3D loc # " + std::to_string(current) +
                                           " and 3D loc # " + std::to_string(counter));
            else if (s.COMPARE_PARALLEL)
                marktime(out, (images ? "Comparing image locations # " : "Comparing volume locations # ") +
                                  std::to_string(current));
        }
        int rc = read_location(s, false, current, s.INPUT_REAL, s.DENS1_3D);
        if (rc == 1) return fatal(s, {"**ERROR: Cannot read volume/image", where(s.FILENAME1, current)});
        if (rc == 2) return fatal(s, {"**ERROR: Cannot calculate FT of 3D volume"});
        loc_img = current;
        if (neighbours || s.COMPARE_PARALLEL) {
            // Neighbours both come from the input file, even when a separate reference file is
            // open. In parallel mode the two locations advance together from their own starts:
            // input from 3 and reference from 1 compares 3-1, 4-2, 5-3.
            const std::int64_t ref_loc = neighbours ? current + 1 : counter;
            rc = neighbours ? read_location(s, false, ref_loc, s.INPUT_REAL, s.DENS2_3D)
                            : read_location(s, ref_pair, ref_loc, ref_real, s.DENS2_3D);
            if (rc == 1)
                return fatal(s, {"**ERROR: Cannot read reference volume/image",
                                 where(neighbours ? s.FILENAME1 : ref_file, ref_loc)});
            if (rc == 2) return fatal(s, {"**ERROR: Cannot calculate FT of 3D volume"});
            // Stays 0 when one fixed reference is used; the print-out then falls back to
            // ref_first.
            loc_ref = ref_loc;
        }

        // Half the smallest dimension, the Nyquist shell. The depth is left out for images, where
        // 1 / 2 would give no shells: 128 x 100 x 1 yields 50. Computed anew in each pass because
        // the comparison takes n_ring by reference and may set it to 0. A MAXRING of 0 or less
        // sets no limit.
        n_ring = images ? std::min(s.IX, s.IY) / 2 : std::min({s.IX, s.IY, s.IZ}) / 2;
        if (s.MAXRING > 0) n_ring = std::min(n_ring, s.MAXRING);
        ensure_shells(s, n_ring);
        // Stays 0 without shells or without a positive voxel size, which keeps both divisions away
        // from a zero divisor.
        step_size = n_ring > 0 && s.ANGSTROM_PER_VOXEL > 0.0
                        ? (1.0 / (2.0 * s.ANGSTROM_PER_VOXEL)) / static_cast<double>(n_ring)
                        : 0.0;
        double total_info = 0.0;
        const bool no_debug = false;
        // The routine must match the layout read_location left in the buffers. Both depend on
        // HALF_SPECTRA, so the flag may not change during a run.
        if (!s.TEST_FOR_ANISOTROPIC_RESOLUTION && s.HALF_SPECTRA) {
            volcmp_half_fsc(s.DENS1_3D, s.DENS2_3D, s.IX, s.IY, s.IZ, n_ring, s.N_VOXELS_PER_RADIUS,
                            s.RADIAL_SPECTRUM_1, s.RADIAL_SPECTRUM_2, s.FSC_VOLCMP_CORRELATION,
                            s.FOURIER_CROSS_INFORMATION, total_info, s.NO_NORMALIZATION, no_debug);
        } else if (!s.TEST_FOR_ANISOTROPIC_RESOLUTION) {
            inc3d_find_fsc_twixt_3dfts_x(s.DENS1_3D, s.DENS2_3D, s.IX, s.IY, s.IZ, n_ring, s.N_VOXELS_PER_RADIUS,
                                         s.RADIAL_SPECTRUM_1, s.RADIAL_SPECTRUM_2, s.FSC_VOLCMP_CORRELATION,
                                         s.FOURIER_CROSS_INFORMATION, total_info, s.NO_NORMALIZATION, no_debug);
        } else {
            // The two routines have the same signature, so one argument list serves both layouts.
            auto* const split = s.HALF_SPECTRA ? volcmp_half_fsc_anisotropic : inc3d_find_fsc_twixt_3dfts_anisotropic;
            split(
                s.DENS1_3D, s.DENS2_3D, s.IX, s.IY, s.IZ, n_ring, s.N_VOXELS_PER_RADIUS, s.RADIAL_SPECTRUM_1,
                s.RADIAL_SPECTRUM_2, s.FSC_VOLCMP_CORRELATION, s.FOURIER_CROSS_INFORMATION,
                s.N_VOXELS_PER_RADIUS_LOWBETA, s.RADIAL_SPECTRUM_1_LOWBETA, s.RADIAL_SPECTRUM_2_LOWBETA,
                s.FSC_VOLCMP_CORRELATION_LOWBETA, s.FOURIER_CROSS_INFORMATION_LOWBETA,
                s.N_VOXELS_PER_RADIUS_HIGHBETA, s.RADIAL_SPECTRUM_1_HIGHBETA, s.RADIAL_SPECTRUM_2_HIGHBETA,
                s.FSC_VOLCMP_CORRELATION_HIGHBETA, s.FOURIER_CROSS_INFORMATION_HIGHBETA, s.BETA_LOW_THRESHOLD,
                total_info, no_debug);
            // Side views take the low-beta set and win if both flags are set. With neither, the
            // curves of all voxels remain.
            if (s.LOOK_AT_SIDEVIEWS_ANISOTROPIC_FSC)
                copy_set(s, true, n_ring);
            else if (s.LOOK_AT_TOPVIEWS_ANISOTROPIC_FSC)
                copy_set(s, false, n_ring);
        }
        // Taken after the comparison, which may have lowered n_ring to 0. The lower bound keeps a
        // negative value from wrapping to a huge count.
        const auto un = static_cast<std::size_t>(std::max<std::int64_t>(n_ring, 0));
        if (s.SUM_CURVES)
            for (std::size_t k = 0; k < un; ++k) s.SUM_FOURIER_CROSS_INFORMATION[k] += s.FOURIER_CROSS_INFORMATION[k];

        // Has to follow copy_set: the thresholds depend on the voxels per shell and must belong to
        // the same set as the curve they are drawn with.
        inc3d_find_fsc_threshold_curves(n_ring, s.N_VOXELS_PER_RADIUS, s.FILL_DEGREE, s.SYMMETRY_FACTOR,
                                        s.SIGMA_THRESHOLD, s.SIGMA_CURVE, s.HALF_BIT_CURVE, s.ONE_BIT_CURVE,
                                        s.THREED_OPERATION);
        // The phase residuals (an arctangent per voxel of both transforms) only for the modes that show them.
        if (s.MODE_PHASE_RESIDUAL || s.MODE_DPR) {
            // A copy, because the routine takes the shell count by reference and may change it,
            // while the output below still needs n_ring.
            std::int64_t pr_ring = n_ring;
            if (s.HALF_SPECTRA)
                volcmp_half_phase_residual(s.DENS1_3D, s.DENS2_3D, s.IX, s.IY, s.IZ, pr_ring, s.VOLCMP_PHASE_RESIDUAL,
                                           s.DPR_DIFFERENTIAL_PHASE_RESIDUAL);
            else
                inc3d_find_phase_residual(s.DENS1_3D, s.DENS2_3D, s.IX, s.IY, s.IZ, pr_ring, s.VOLCMP_PHASE_RESIDUAL,
                                          s.DPR_DIFFERENTIAL_PHASE_RESIDUAL, no_debug);
        }

        for (std::size_t k = 0; k < un; ++k) {
            // The first mode flag that is set decides; with none set the curve is zero. Radial
            // weighting multiplies cross information by the shell's voxel count, so 0.3 over 200
            // voxels is stored as 60.
            double v = 0.0;
            if (s.MODE_FSC)
                v = s.FSC_VOLCMP_CORRELATION[k];
            else if (s.MODE_III || s.MODE_FCI)
                v = s.FOURIER_CROSS_INFORMATION[k] *
                    (s.RADIALLY_WEIGH_FCI_CURVE ? static_cast<double>(s.N_VOXELS_PER_RADIUS[k]) : 1.0);
            else if (s.MODE_PHASE_RESIDUAL)
                v = s.VOLCMP_PHASE_RESIDUAL[k];
            else if (s.MODE_DPR)
                v = s.DPR_DIFFERENTIAL_PHASE_RESIDUAL[k];
            s.GRAPHICS_ARRAY[k] = v;
        }

        if (s.FULL_OUT)
            print_resolution_curve(out, s.FILENAME1, loc_img, neighbours ? s.FILENAME1 : ref_file,
                                   loc_ref != 0 ? loc_ref : ref_first, mode, s.USE_HALF_BIT_CRITERION,
                                   s.HALF_BIT_CURVE, s.ONE_BIT_CURVE, s.SIGMA_CURVE, s.GRAPHICS_ARRAY, n_ring);
        if (s.CSV_OUTPUT) {
            store_curve_in_csv(s.CSV_UNIT, mode, s.USE_HALF_BIT_CRITERION, s.HALF_BIT_CURVE, s.ONE_BIT_CURVE,
                               s.SIGMA_CURVE, s.GRAPHICS_ARRAY, n_ring, step_size);
            // The writer reports failure by setting the unit to 0. The PLT writer below does the
            // same.
            if (s.CSV_UNIT == 0) return fatal(s, {"**ERROR: Cannot store " + mode_trimmed + " curve in CSV file"});
        }
        if (s.PLT_OUTPUT) {
            store_curve_in_plt(s.PLT_UNIT, mode, s.USE_HALF_BIT_CRITERION, s.HALF_BIT_CURVE, s.ONE_BIT_CURVE,
                               s.SIGMA_CURVE, s.GRAPHICS_ARRAY, s.SIGMA_THRESHOLD, n_ring, step_size, loc_img,
                               loc_ref);
            if (s.PLT_UNIT == 0) return fatal(s, {"**ERROR: Cannot store " + mode_trimmed + " curve in PLT file"});
        }
    }

    // The average curve of the information-in-images mode.
    if (s.SUM_CURVES && count_done > 0) {
        // Uses n_ring and the voxel counts of the last comparison. A failed comparison would have
        // returned, so count_done covers only curves that were summed. Values 0.2, 0.4 and 0.6 in
        // a shell average to 0.4, or 20 when weighted with 50 voxels.
        for (std::size_t k = 0; k < static_cast<std::size_t>(n_ring); ++k) {
            s.SUM_FOURIER_CROSS_INFORMATION[k] /= static_cast<double>(count_done);
            s.GRAPHICS_ARRAY[k] = s.SUM_FOURIER_CROSS_INFORMATION[k] *
                                  (s.RADIALLY_WEIGH_FCI_CURVE ? static_cast<double>(s.N_VOXELS_PER_RADIUS[k]) : 1.0);
        }
        if (s.PLT_OUTPUT) {
            // The average is cross information, whatever the criterion of the single comparisons:
            // one plot under its own tag, without threshold curves, so that readers counting the
            // correlation plots of the file do not take it for a further comparison.
            std::string fci = "FCI";
            // Blank-padded to the length of the mode string: a mode of 8 characters gives FCI and
            // five blanks. The lower bound of 3 keeps the tag whole if the mode string is shorter.
            fci.resize(std::max<std::size_t>(mode.size(), fci.size()), ' ');
            store_curve_in_plt(s.PLT_UNIT, fci, s.USE_HALF_BIT_CRITERION, s.HALF_BIT_CURVE, s.ONE_BIT_CURVE,
                               s.SIGMA_CURVE, s.GRAPHICS_ARRAY, s.SIGMA_THRESHOLD, n_ring, step_size, loc_img,
                               loc_ref);
            if (s.PLT_UNIT == 0) return fatal(s, {"**ERROR: Cannot store average curve in PLT file"});
        }
    }

    marktime(out, std::string("Finishing ") + kVolcmpShortName);
    if (s.PLT_OUTPUT || s.CSV_OUTPUT) {
        const bool both = s.PLT_OUTPUT && s.CSV_OUTPUT;
        write_empty(out);
        write_empty(out);
        write_free(out, both ? "Results are stored in the following files:" : "Results are stored in the following file:");
        write_free(out, both ? "==========================================" : "=========================================");
        write_empty(out);
        if (s.PLT_OUTPUT) write_free(out, "PLT file with resolution curve(s): " + trimmed(s.PLTNAME));
        if (s.CSV_OUTPUT) write_free(out, "CSV file with resolution curve(s): " + trimmed(s.CSVNAME));
    }

    if (s.NUM1 != 0) closeim(s.NUM1, s.IDAT1);
    // With a single file everything was read through pair 1, so pair 2 is closed only for a
    // separate reference file.
    if (!s.SAME_FILE && s.NUM2 != 0) closeim(s.NUM2, s.IDAT2);
    if (s.PLT_OUTPUT && s.PLT_UNIT != 0) {
        // The close result is checked because buffered data may fail to reach the disk only at
        // this point. The unit is set to 0 before fatal can run, so the clean-up does not find the
        // number of a closed unit in the settings.
        const bool closed = plt_close(s.PLT_UNIT);
        s.PLT_UNIT = 0;
        if (!closed) return fatal(s, {"**ERROR: Cannot store " + mode_trimmed + " curve in PLT file"});
    }
    if (s.CSV_OUTPUT && s.CSV_UNIT != 0) {
        std::int64_t ierr = 0;
        close_unit(s.CSV_UNIT, false, ierr);
        s.CSV_UNIT = 0;
        // For the CSV file a failed close arrives through ierr, and counts as a failed run just
        // like a failed write.
        if (ierr != 0) return fatal(s, {"**ERROR: Cannot store " + mode_trimmed + " curve in CSV file"});
    }
    return true;
}

void volcmp_comparison_loop(VolcmpSettings& s) {
    // Reached with false only if errline came back from fatal, so the process still ends with a
    // failure status and prints no advice.
    if (!volcmp_run_comparisons(s)) std::exit(1);
    if (s.GUI_RUN) {
        static const char* const advice[] = {
            "",
            "",
            "-----------------",
            " How to continue ",
            "-----------------",
            "",
            "- Check the FSC and the 1/2-bit curve (first plot):",
            "",
            "  Do both curves intersect at a reasonable value?",
            "  Is the resolution 1/3rd away from the Nyquist frequency?",
            "  (You should never claim any resolution level beyond",
            "  2/3rd of the Nyquist frequency = undersampling)",
            "  Does the FSC fluctuate around zero close to the Nyquist",
            "  frequency (if not: overfitting or sharp masks used?)",
            "",
            "- Also check the FSC and sigma curve (second plot)",
            "",
            "  If the curves do not intersect you did not collect a",
            "  sufficient amount of data to allow a direct structural",
            "  interpretation at that resolution level.",
        };
        for (const char* line : advice) write_line(s.ITOUT, line);
    }
    korvex_return(s.GUI_RUN ? " " : "PLOT");
}

}  // namespace kx
