// Sinograms of images and sinogram correlation functions.
#include "inc3d/3d_sinogram.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>
#include <vector>

#include "base/fortran_format.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "fft/arraylib.h"
#include "fft/fft_lib.h"
#include "imagefile/imageio_old_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"
#include "inc2d/dadadulib.h"
#include "inc2d/interpol_lib.h"
#include "inc2d/vectorlib.h"
#include "inc3d/3d_dadadulib.h"
#include "inc3d/lib_1d.h"

namespace kx {

namespace {

// Unit passed to the write_empty, write_free and write_line calls for messages.
constexpr std::int64_t kOut = 6;
// Largest sinogram or image edge accepted; keeps every product below overflow.
constexpr std::int64_t kMaxEdge = std::int64_t{1} << 24;
// Largest sampling position accepted in a sinecorr; far inside the 64-bit integers.
constexpr double kMaxPosition = 1e15;

// Converts a signed count or index for use with the containers. A negative k would wrap to a huge
// value, so sizes are tested for being at least 1 before they come here.
std::size_t at(std::int64_t k) { return static_cast<std::size_t>(k); }

// Rounds to the nearest integer with halves going away from zero, so 2.5 gives 3 and -2.5 gives
// -3. The result must fit a long, so callers bound x first.
std::int64_t nint(double x) { return static_cast<std::int64_t>(std::lround(x)); }

void error_lines(std::string_view first, std::string_view second = {}) {
    write_empty(kOut);
    write_free(kOut, first);
    if (!second.empty()) write_free(kOut, second);
}

// The scratch line of inc2d_sinogram, kept for the run.
std::vector<double>& sinogram_scratch() {
    // Built on the first call and shared by later ones, so a run over many images allocates once.
    // Two overlapping calls of inc2d_sinogram would write the same buffer.
    static std::vector<double> scratch;
    return scratch;
}

// Grows the scratch to at least `length` doubles; false when that cannot be allocated.
bool grow(std::vector<double>& scratch, std::int64_t length) {
    // The scratch does not shrink, and a buffer that is already long enough keeps its old
    // contents. Callers must not count on finding zeros in it.
    if (static_cast<std::int64_t>(scratch.size()) >= length) return true;
    try {
        scratch.assign(at(length), 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        // A length beyond what a vector can hold throws length_error rather than bad_alloc; both
        // end as a plain false, which the callers turn into an error message.
        return false;
    }
    return true;
}

// Tent half-width of a direction; 0 for an unknown mode.
double tent_width(std::int64_t mode, double s, double c) {
    const double as = std::abs(s), ac = std::abs(c);
    // At 0 degrees the four modes agree on 1. At 45 degrees, with both absolute values about
    // 0.707, modes 1 and 2 give about 1.414 and modes 3 and 4 about 0.707. The divisors stay clear
    // of zero because sin and cos do not vanish together.
    switch (mode) {
        case 1: return 1.0 / std::max(as, ac);
        case 2: return as + ac;
        case 3: return 1.0 / (as + ac);
        case 4: return std::max(as, ac);
        default: return 0.0;
    }
}

// sin and cos of an angle in degrees, exact at multiples of 90 degrees.
void sincos_deg(double degrees, double& s, double& c) {
    // fmod keeps the sign of its argument, so a negative angle is moved up by one turn: -90
    // becomes 270 and 450 becomes 90. The tests below then need to cover one turn only.
    double a = std::fmod(degrees, 360.0);
    if (a < 0.0) a += 360.0;
    // The quarter turns are set by hand because pi is not exact in a double: sin(pi) comes out
    // near 1e-16 instead of 0, which would push projected pixels slightly off their bins.
    if (a == 0.0) { s = 0.0; c = 1.0; return; }
    if (a == 90.0) { s = 1.0; c = 0.0; return; }
    if (a == 180.0) { s = 0.0; c = -1.0; return; }
    if (a == 270.0) { s = -1.0; c = 0.0; return; }
    const double r = a * std::numbers::pi / 180.0;
    s = std::sin(r);
    c = std::cos(r);
}

// Correlation coefficient of a and b over bins first ... last (1-based); 0 without a positive root.
double coefficient(std::span<const double> a, std::span<const double> b, std::int64_t first, std::int64_t last) {
    // No mean is removed here, so the result is a normalised dot product; it equals the usual
    // correlation coefficient when both lines have zero mean over the bins. For a = (1, 2) and b =
    // (2, 4) the sums are 10, 5 and 20, the root is 10 and the result is 1.
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::int64_t i = first - 1; i < last; ++i) {
        ab += a[at(i)] * b[at(i)];
        aa += a[at(i)] * a[at(i)];
        bb += b[at(i)] * b[at(i)];
    }
    const double root = std::sqrt(aa * bb);
    // A line of zeros makes the root 0 and a NaN fails the comparison; both give 0 instead of a
    // division that yields NaN.
    return root > 0.0 ? ab / root : 0.0;
}

// Shared size test for the correlation routines: both sinograms need n * nb values and the output
// needs out_edge squared, where the edge is n for 360 degrees and 2 * n for 180.
bool sizes_fit(std::int64_t n, std::int64_t nb, std::size_t a, std::size_t b, std::size_t out,
               std::int64_t out_edge, std::string_view routine) {
    // The edge limits come first so that the products after them cannot overflow: n * nb stays
    // within 2^48 and, with an edge of 2 * n, the square within 2^50.
    if (n < 1 || nb < 1 || n > kMaxEdge || nb > kMaxEdge ||
        a < at(n * nb) || b < at(n * nb) || out < at(out_edge * out_edge)) {
        error_lines("**ERROR: Sinogram or sinecorr arrays too small for the sizes (" + std::string(routine) + ")");
        return false;
    }
    return true;
}

}  // namespace

// Gives 0 until a call of inc2d_sinogram has grown the scratch.
std::int64_t inc2d_sinogram_scratch_length() { return static_cast<std::int64_t>(sinogram_scratch().size()); }

// Projects the image by spreading each non-zero pixel over the nearby bins of every line, then
// filters the lines and finally applies the window, mean and scale. Line j occupies nmax
// consecutive values from nmax * j. lines_out and bins_out are read as requested sizes on entry
// and return the real ones.
void inc2d_sinogram(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                    const std::int64_t& n_lines, const double& start, const double& end,
                    const std::int64_t& width_mode, std::span<double> sinogram, std::int64_t& lines_out,
                    std::int64_t& bins_out, const bool& amplitude_filter, const bool& band_pass,
                    const double& band_1, const double& band_2, const double& band_3, const bool& zero_outside,
                    const double& radius, const bool& normalise, const bool& subtract_mean, std::int64_t& ierr) {
    // Set to failure first so that each early return reports it; the last statement clears it.
    ierr = 1;
    if (nx < 1 || ny < 1 || n_lines < 1 || nx > kMaxEdge || ny > kMaxEdge || n_lines > kMaxEdge ||
        image.size() < at(nx * ny) || !std::isfinite(start) || !std::isfinite(end)) {
        error_lines("**ERROR: Incorrect image or sinogram sizes (INC2D_SINOGRAM)");
        return;
    }
    // Bins per line, taken from the longer edge and not the diagonal. For a 100 x 100 image at 45
    // degrees a corner lands near bin 121 and is dropped by the border test in the pixel loop.
    const std::int64_t nmax = std::max(nx, ny);
    if (sinogram.size() < at(n_lines * nmax)) {
        error_lines("**ERROR: Too small buffer size for sinogram (INC2D_SINOGRAM)");
        return;
    }
    if (width_mode < 1 || width_mode > 4) {
        error_lines("**ERROR: Incorrect width mode (INC2D_SINOGRAM)");
        return;
    }

    // The scratch line: as large as the caller asks for, and always enough for the filters.
    const std::int64_t asked = std::clamp<std::int64_t>(std::max(lines_out, bins_out), 0, kMaxEdge);
    // Must be worked out before lines_out and bins_out are overwritten below. With nothing asked,
    // 180 lines and 256 bins this comes to 512 doubles.
    const std::int64_t needed = 2 * std::max({asked, n_lines, nmax});
    if (!grow(sinogram_scratch(), needed)) {
        write_empty(kOut);
        write_line(kOut, " ERROR: Cannot allocate scratch buffer (INC2D_SINOGRAM)");
        write_line(kOut, ld_line("       Array site needed = ", fitem::integer8(needed)));
        return;
    }
    std::vector<double>& scratch = sinogram_scratch();
    lines_out = n_lines;
    bins_out = nmax;

    // Direction tables are filled once, because the pixel loop runs through all the directions for
    // every non-zero pixel.
    std::vector<double> sines(at(n_lines)), cosines(at(n_lines)), widths(at(n_lines));
    // Dividing by n_lines leaves the end angle itself unsampled: 0 to 360 in 4 lines gives 0, 90,
    // 180 and 270, so a full turn does not repeat its first line.
    const double step = (end - start) / static_cast<double>(n_lines);
    for (std::int64_t j = 0; j < n_lines; ++j) {
        sincos_deg(start + static_cast<double>(j) * step, sines[at(j)], cosines[at(j)]);
        widths[at(j)] = tent_width(width_mode, sines[at(j)], cosines[at(j)]);
    }

    const std::int64_t total = n_lines * nmax;
    // The pixel loop adds into the bins, so they must start at zero. Values of the caller's buffer
    // beyond the used part are left alone.
    std::fill(sinogram.begin(), sinogram.begin() + static_cast<std::ptrdiff_t>(total), 0.0);
    // Bins count from 1, so the centre is bin 5 for 8 bins and bin 4 for 7. Pixel coordinates
    // below use the same rule, which puts the image centre on the centre bin at every angle.
    const double centre = static_cast<double>(nmax / 2 + 1);
    for (std::int64_t ix = 1; ix <= nx; ++ix) {
        const double x = static_cast<double>(ix - (nx / 2 + 1));
        for (std::int64_t iy = 1; iy <= ny; ++iy) {
            // iy runs fastest in memory: with ny = 4, the pixel ix = 2, iy = 1 sits at index 4.
            const double v = image[at(iy - 1 + ny * (ix - 1))];
            // A zero pixel adds nothing to any bin, so skipping it saves the whole pass over the
            // directions.
            if (v == 0.0) continue;
            const double y = static_cast<double>(iy - (ny / 2 + 1));
            for (std::int64_t j = 0; j < n_lines; ++j) {
                const double w = widths[at(j)];
                // At 0 degrees p is centre + y, so the line sums over x; at 90 degrees it is
                // centre - x and sums over y. Adding 180 degrees mirrors p about the centre, which
                // sine_corr_180 relies on.
                const double p = centre - x * sines[at(j)] + y * cosines[at(j)];
                // The first bin the tent reaches (floor: near the left border truncation toward
                // zero would start one bin too far right and give a negative weight).
                const std::int64_t k = static_cast<std::int64_t>(std::floor(p - w + 1.0));
                // A tent of height w and half-width w has area w * w, so this division makes a
                // pixel add about v in total to a line, whatever the width.
                const double scale = v / (w * w);
                double* line = sinogram.data() + nmax * j;
                // The widest tent has half-width 1.414 and spans less than 3 bins, so three
                // candidates are enough. With p = 5.25 and w = 1, k is 5: bin 5 gets 0.75 of the
                // value and bin 6 gets 0.25.
                for (std::int64_t b = k; b <= k + 2; ++b) {
                    // Parts of a tent that fall off either end are dropped, not folded to the
                    // other side.
                    if (b < 1 || b > nmax) continue;
                    if (b == k + 2 && !(static_cast<double>(k + 2) < p + w)) continue;
                    const double weight = w - std::abs(p - static_cast<double>(b));
                    // A narrow tent can miss the second bin too. With p = 5 and w = 0.707, bin 6
                    // would have weight -0.293 and must add nothing.
                    if (weight > 0.0) line[b - 1] += weight * scale;
                }
            }
        }
    }

    // Filtering is done line by line through the scratch and moved back, so when both filters are
    // on the amplitude filter works on the band-passed line. A failing filter returns at once,
    // leaving the earlier lines already filtered.
    for (std::int64_t j = 0; j < n_lines; ++j) {
        std::span<double> line = sinogram.subspan(at(nmax * j), at(nmax));
        if (band_pass) {
            std::int64_t ferr = 0;
            inc1d_filter(line, scratch, nmax, band_1, band_2, band_3, "BAND_PASS", ferr);
            if (ferr != 0) {
                error_lines("**ERROR: Cannot calculate 1D filter (INC2D_SINOGRAM)");
                return;
            }
            vr_move(scratch, line, nmax);
        }
        if (amplitude_filter) {
            std::int64_t ferr = 0;
            asq_filt_1d(line, scratch, nmax, ferr);
            if (ferr != 0) {
                error_lines("**ERROR: Cannot calculate 1D filter (INC2D_SINOGRAM)");
                return;
            }
            vr_move(scratch, line, nmax);
        }
    }

    // Window about the centre bin.
    double r = radius > 0.0 ? radius : 0.7;
    // A radius below 1 is a fraction of half the line, a larger one counts bins, and zero or less
    // has already become 0.7. With 100 bins, 0.7 gives 35 and a window from bin 16 to bin 86,
    // which is 71 bins.
    if (r < 1.0) r *= static_cast<double>(nmax / 2);
    // Keeps the rounding below in range even when the caller passes an enormous radius.
    r = std::min(r, static_cast<double>(nmax));
    const std::int64_t first = std::clamp<std::int64_t>(nint(centre - r), 1, nmax);
    // Clamping against first keeps at least one bin in the window, so count cannot be zero when it
    // divides. A line of a single bin has first = last = 1.
    const std::int64_t last = std::clamp<std::int64_t>(nint(centre + r), first, nmax);
    const double count = static_cast<double>(last - first + 1);
    for (std::int64_t j = 0; j < n_lines; ++j) {
        double* line = sinogram.data() + nmax * j;
        double sum = 0.0;
        for (std::int64_t b = first; b <= last; ++b) sum += line[b - 1];
        // Mean of the window only; bins outside do not influence it.
        const double mean = sum / count;
        if (subtract_mean)
            for (std::int64_t b = first; b <= last; ++b) line[b - 1] -= mean;
        // Summed after the mean is removed, so the scale below rests on the standard deviation
        // when subtract_mean is on and on the root mean square otherwise.
        double squares = 0.0;
        for (std::int64_t b = first; b <= last; ++b) squares += line[b - 1] * line[b - 1];
        // Without this option the outer bins keep their filtered values, neither shifted by the
        // mean nor scaled.
        if (zero_outside) {
            for (std::int64_t b = 1; b < first; ++b) line[b - 1] = 0.0;
            for (std::int64_t b = last + 1; b <= nmax; ++b) line[b - 1] = 0.0;
        }
        // A window of zeros has no scale; it stays zero.
        if (normalise && squares > 0.0) {
            // Brings the mean square of the window to 1. For the values 3, -3, 3, -3 the squares
            // add to 36 over 4 bins, so the scale is 1/3 and the line becomes 1, -1, 1, -1.
            const double scale = 1.0 / std::sqrt(squares / count);
            for (std::int64_t b = first; b <= last; ++b) line[b - 1] *= scale;
        }
    }
    ierr = 0;
}

// Runs inc2d_sinogram over the locations first to last of one file, writing one sinogram per
// location to another. Sizes and names are tested before the output is opened, so a call refused
// on those grounds creates no file. The image and sinogram buffers belong to the caller and are
// reused for each location.
void ic_sinogram(std::string_view input, std::int64_t& first, std::int64_t& last, std::span<double> image,
                 Idat& idat_in, Idat& idat_out, std::string_view output, std::int64_t& first_out,
                 std::span<double> sinogram, const bool& print, const bool& progress, const std::int64_t& unit,
                 const std::int64_t& n_lines, const double& start, const double& end,
                 const bool& amplitude_filter, const bool& band_pass, const double& band_1, const double& band_2,
                 const double& band_3, const bool& zero_outside, const double& radius, const bool& normalise,
                 const bool& subtract_mean, const std::int64_t& n_locations, std::int64_t& ierr) {
    ierr = 1;
    std::int64_t num_in = 0, num_out = 0;
    bool created = false;
    // Common exit for errors; the caller must return right after it. It captures by reference and
    // so acts on the state at the moment of failure: a file number of 0 counts as not open and is
    // not closed again.
    auto fail = [&](std::initializer_list<std::string> lines) {
        write_empty(kOut);
        for (const std::string& line : lines) write_free(kOut, line);
        if (num_in != 0) closeim(num_in, idat_in);
        if (num_out != 0) closeim(num_out, idat_out);
        // A half-written output of this call does not stay behind looking complete.
        if (created) {
            std::int64_t derr = 0;
            delete_image_files(std::string(output), derr);
        }
        ierr = 1;
    };
    const std::string in_name(input.substr(0, at(len_ch(input))));
    const std::string out_name(output.substr(0, at(len_ch(output))));

    idat_in = Idat{};
    put_into_idat(idat_in, "READONLY", 0.0, 1);
    std::int64_t lbuf = 0;
    std::string type(4, ' ');
    openim(num_in, in_name, idat_in, lbuf, "OLD", type);
    if (num_in == 0) {
        fail({"**ERROR: Cannot open input file (IC_SINOGRAM)", "         File = " + in_name});
        return;
    }
    bool is_complex = false;
    checkup(first, last, idat_in, type, is_complex);
    std::int64_t nx = 0, ny = 0;
    get_idat_img_size_2d(idat_in, nx, ny);
    if (nx < 1 || ny < 1 || nx > kMaxEdge || ny > kMaxEdge || at(nx * ny) > image.size()) {
        // substr(1) drops the first character of what ld_line builds, because fail sends its lines
        // through write_free; the lines given to write_line elsewhere keep it.
        fail({"**ERROR: Too small buffer size for images (IC_SINOGRAM)",
              ld_line("         Max size possible:", fitem::integer8(static_cast<std::int64_t>(image.size()))).substr(1),
              ld_line("         but is           :", fitem::integer8(nx * ny)).substr(1)});
        return;
    }
    if (is_complex) {
        fail({"**ERROR: Complex images are not allowed (IC_SINOGRAM)"});
        return;
    }
    // Tested before the output is opened, since sinograms written under the same name would go
    // into the file still being read.
    if (in_name == out_name) {
        fail({"**ERROR: Input and output files must be different (IC_SINOGRAM)"});
        return;
    }
    const std::int64_t nmax = std::max(nx, ny);
    // n_lines is limited before it is multiplied, and the test stands before the output is opened
    // so that this exit has only the input to close. ierr is still 1 from the start.
    if (n_lines < 1 || n_lines > kMaxEdge || at(n_lines * nmax) > sinogram.size()) {
        // This message alone goes out without the empty line before it.
        write_free(kOut, "**ERROR: Too small buffer size for sinogram (IC_SINOGRAM)");
        write_line(kOut, ld_line("         Max size possible:", fitem::integer8(static_cast<std::int64_t>(sinogram.size()))));
        write_line(kOut, ld_line("         but is           :", fitem::integer8(n_lines * nmax)));
        closeim(num_in, idat_in);
        return;
    }

    idat_out = Idat{};
    // Lines are the first size and bins the second, matching the buffer, where bins run fastest
    // just as iy does in an image.
    put_idat_img_size_2d(idat_out, n_lines, nmax);
    std::string out_type = "REAL";
    std::int64_t lbuf_out = 0;
    bool existed = false;
    // Has to be asked before openim, because afterwards a file made by this call could not be told
    // from one that was there already.
    filexist(out_name, existed, 1);
    openim(num_out, out_name, idat_out, lbuf_out, "UNKNOWN", out_type);
    // Only a file that did not exist before may be deleted by fail; an existing one can hold other
    // images and stays.
    created = num_out != 0 && !existed;
    if (num_out == 0) {
        fail({"**ERROR: Cannot open sinogram file (IC_SINOGRAM)", "         File = " + out_name});
        return;
    }
    std::int64_t last_out = 0;
    checkout(first, last, first_out, last_out);

    std::string name(80, ' '), history(228, ' '), name_out(80, ' '), history_out(228, ' ');
    // A working copy for the reads, so that idat_in remains as it was for closing the input.
    Idat head = idat_in;
    for (std::int64_t loc = first; loc <= last; ++loc) {
        getplane(num_in, head, loc, image, type, name, history);
        if (num_in == 0) {
            fail({"**ERROR: Cannot get input images (IC_SINOGRAM)", "         File     = " + in_name,
                  ld_line("         Location = ", fitem::integer8(loc)).substr(1)});
            return;
        }
        if (print && loc == first) {
            datpr(head);
            histpr(head);
            write_empty(kOut);
        }
        std::int64_t lines_out = 0, bins_out = 0, serr = 0;
        // The width mode is fixed at 2, the sum of |sin| and |cos|. The two sizes are passed in as
        // 0, so the scratch gets just what the routine itself needs.
        inc2d_sinogram(image, nx, ny, n_lines, start, end, 2, sinogram, lines_out, bins_out, amplitude_filter,
                       band_pass, band_1, band_2, band_3, zero_outside, radius, normalise, subtract_mean, serr);
        if (serr != 0) {
            fail({"**ERROR: Cannot create sinograms (IC_SINOGRAM)"});
            return;
        }
        // Each location starts from a copy of the output header. The size and type are put in
        // after takeover so that those of the sinogram stand, not those of the input image.
        Idat sino_head = idat_out;
        takeover(head, name, history, sino_head, name_out, history_out);
        put_idat_img_size_2d(sino_head, n_lines, nmax);
        put_into_idat_type(sino_head, "REAL");
        // ic_sinecorr reads SINOSTRT and SINOEND back to decide between its 180 and 360 degree
        // forms, so both must be stored with every sinogram.
        put_into_idat(sino_head, "SINOSTRT", start, 0);
        put_into_idat(sino_head, "SINOEND", end, 0);
        survdens(sinogram, n_lines, nmax, sino_head);
        put_idat_move(sino_head, 0.0, 0.0, 0.0);
        put_idat_equ_move(sino_head, 0.0, 0.0, 0.0);
        // Output locations keep the spacing of the input: with first = 5 and first_out = 1,
        // location 7 goes to 3.
        const std::int64_t loc_out = first_out - first + loc;
        dumplane(num_out, sino_head, -loc_out, "SINOGRAM", "UNKNOWN", history_out, sinogram, "REAL", name_out);
        if (num_out == 0) {
            fail({"**ERROR: Cannot dump sinograms (IC_SINOGRAM)", "         File     = " + out_name,
                  ld_line("         Location = ", fitem::integer8(loc_out)).substr(1)});
            return;
        }
        idat_out = sino_head;  // the last location written, which closing settles the counts by
        if (print && progress) marktime_percentage(unit, "Sinograms", loc - first + 1, last - first + 1);
        if (print && loc == last) {
            datpr(sino_head);
            histpr(sino_head);
        }
    }
    closeim(num_in, idat_in);
    // A non-zero n_locations replaces the first header entry, and must do so before the close that
    // uses this header.
    if (n_locations != 0) idat_out.idat(1) = n_locations;
    closeim(num_out, idat_out);
    idat_in = Idat{};
    idat_out = Idat{};
    head = Idat{};
    ierr = 0;
}

// Correlates each line of one sinogram with each line of the other, giving an n x n matrix with
// the lines of sino_a running fastest. It tests no sizes itself; inc2d_sinecorr does that before
// calling. Two equal sinograms give 1 along the diagonal wherever a line is not all zero.
void sine_corr_360(std::span<const double> sino_a, std::span<const double> sino_b, const std::int64_t& n,
                   const std::int64_t& nb, std::span<double> sinecorr, std::int64_t& lines_out,
                   std::int64_t& bins_out, const bool& log_scale) {
    lines_out = n;
    bins_out = n;
    for (std::int64_t j = 0; j < n; ++j) {
        std::span<const double> b = sino_b.subspan(at(nb * j), at(nb));
        for (std::int64_t k = 0; k < n; ++k) {
            double c = coefficient(sino_a.subspan(at(nb * k), at(nb)), b, 1, nb);
            // The log scale drops the sign and stretches values near 1: 0.5 gives 1 and both 0.75
            // and -0.75 give 2. An absolute value of 1 or more would divide by zero or take the
            // log of a negative number, so it is set to 0.
            if (log_scale) c = (1.0 - std::abs(c) > 0.0) ? std::log2(1.0 / (1.0 - std::abs(c))) : 0.0;
            sinecorr[at(k + n * j)] = c;
        }
    }
}

// Builds the full turn from half a turn: a line taken 180 degrees further on is the mirrored line,
// so each input is used both as it is and reversed. The matrix has edge 2 * n, although lines_out
// and bins_out return n, and its values are scaled by 100. Sizes must have been tested by the
// caller.
void sine_corr_180(std::span<const double> sino_a, std::span<const double> sino_b, const std::int64_t& n,
                   const std::int64_t& nb, std::span<double> sinecorr, std::int64_t& lines_out,
                   std::int64_t& bins_out) {
    lines_out = n;
    bins_out = n;
    // An even line turns about bin nb/2 + 1 with bin 1 left without a partner, so bin 1 stays out
    // of the sums; an odd line turns about its middle bin and every bin takes part.
    const std::int64_t first_bin = (nb % 2 == 0) ? 2 : 1;
    // The reversed lines of both inputs, so that the inputs themselves stay untouched.
    std::vector<double> rev_a(sino_a.begin(), sino_a.begin() + static_cast<std::ptrdiff_t>(n * nb));
    std::vector<double> rev_b(sino_b.begin(), sino_b.begin() + static_cast<std::ptrdiff_t>(n * nb));
    for (std::int64_t j = 0; j < n; ++j) {
        flip2(std::span<double>(rev_a).subspan(at(nb * j), at(nb)), nb);
        flip2(std::span<double>(rev_b).subspan(at(nb * j), at(nb)), nb);
    }
    auto line = [nb](std::span<const double> s, std::int64_t j) { return s.subspan(at(nb * j), at(nb)); };
    // The loops fill the output in storage order, so their nesting is the layout: the position is
    // k + n * rb + 2 * n * (j + n * ra). With n = 3, the reversed first line of a against the
    // reversed third line of b lands at 2 + 3 + 18 = 23. Reordering the loops would rearrange the
    // matrix.
    std::int64_t index = 0;
    for (std::int64_t ra = 0; ra < 2; ++ra) {
        std::span<const double> a_set = ra == 0 ? sino_a : std::span<const double>(rev_a);
        for (std::int64_t j = 0; j < n; ++j) {
            for (std::int64_t rb = 0; rb < 2; ++rb) {
                std::span<const double> b_set = rb == 0 ? sino_b : std::span<const double>(rev_b);
                for (std::int64_t k = 0; k < n; ++k)
                    sinecorr[at(index++)] = 100.0 * coefficient(line(a_set, j), line(b_set, k), first_bin, nb);
            }
        }
    }
}

// Picks the routine by the angular range and tests the sizes with the output edge that routine
// writes. The range must be exactly 180 or 360; 270, for instance, is refused. log_scale acts on
// the 360 degree form only.
void inc2d_sinecorr(std::span<const double> sino_a, std::span<const double> sino_b, const std::int64_t& n,
                    const std::int64_t& nb, std::span<double> sinecorr, std::int64_t& lines_out,
                    std::int64_t& bins_out, const std::int64_t& range, const bool& log_scale, std::int64_t& ierr) {
    ierr = 1;
    lines_out = n;
    bins_out = n;
    if (range == 180) {
        if (!sizes_fit(n, nb, sino_a.size(), sino_b.size(), sinecorr.size(), 2 * n, "INC2D_SINECORR")) return;
        sine_corr_180(sino_a, sino_b, n, nb, sinecorr, lines_out, bins_out);
    } else if (range == 360) {
        if (!sizes_fit(n, nb, sino_a.size(), sino_b.size(), sinecorr.size(), n, "INC2D_SINECORR")) return;
        sine_corr_360(sino_a, sino_b, n, nb, sinecorr, lines_out, bins_out, log_scale);
    } else if (range > 360) {
        error_lines("**ERROR: Sinogram range > 360 not yet implemented");
        return;
    } else {
        error_lines(ld_line("**ERROR: Incorrect sinogram range = ", fitem::integer8(range)).substr(1));
        return;
    }
    ierr = 0;
}

namespace {

// Kept apart from the scratch of inc2d_sinogram; it holds the partner sinogram of the current pair
// in ic_sinecorr.
std::vector<double>& sinecorr_scratch() {
    static std::vector<double> scratch;
    return scratch;
}

// Removes blanks at both ends but no other white space. A text of blanks only becomes empty, which
// ic_sinecorr uses to detect arguments left unset.
std::string trimmed(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    return std::string(text.substr(b, e - b));
}

}  // namespace

// Gives 0 until ic_sinecorr has first reached its allocation.
std::int64_t ic_sinecorr_scratch_length() { return static_cast<std::int64_t>(sinecorr_scratch().size()); }

// Correlates pairs of sinograms and writes one matrix per pair to consecutive output locations.
// The option decides which partners l1 go with each l2. A positive num_sino or num_out means that
// the caller has the file open already; it is then used with the caller's header and left open.
void ic_sinecorr(const std::int64_t& unit, std::string& progress_text, const bool& progress1, const bool& progress2,
                 std::string_view sino_file, std::int64_t& num_sino, Idat& idat_sino, std::span<double> sino_buf,
                 std::int64_t& first, std::int64_t& last, std::string_view out_file, std::int64_t& num_out,
                 Idat& idat_out, std::int64_t& first_out, std::int64_t& last_out, std::span<double> sinecorr_buf,
                 const std::string& type, const std::string& status, std::string_view progdat,
                 std::string_view option, std::int64_t& ierr) {
    ierr = 1;
    // These flags record which files this call opened itself, and with that which ones it may
    // close or delete.
    bool opened_sino = false, opened_out = false, created = false;
    // Closes only our own files and sets their numbers to 0, so that the caller is not left
    // holding the number of a closed file.
    auto close_ours = [&] {
        if (opened_sino && num_sino != 0) closeim(num_sino, idat_sino);
        if (opened_out && num_out != 0) closeim(num_out, idat_out);
        if (opened_sino) num_sino = 0;
        if (opened_out) num_out = 0;
    };
    auto fail = [&](std::initializer_list<std::string> lines) {
        write_empty(kOut);
        for (const std::string& line : lines) write_free(kOut, line);
        close_ours();
        // A half-written output of this call does not stay behind looking complete.
        if (created) {
            std::int64_t derr = 0;
            delete_image_files(std::string(out_file), derr);
        }
        ierr = 1;
    };
    const std::string opt = trimmed(option);
    static const char* const kOptions[] = {"SELFONLY", "LASTONLY", "LASTSPECIAL", "ANCHOR",
                                           "ONE_ONLY", "GENERAL", "C1_FIRST3"};
    // Tested before anything is opened, so fail finds nothing to close or delete here.
    if (std::find(std::begin(kOptions), std::end(kOptions), opt) == std::end(kOptions)) {
        fail({"**ERROR: Unrecognised option = " + opt + " (IC_SINECORR)"});
        return;
    }
    const bool anchor = opt == "ANCHOR" || opt == "ONE_ONLY";
    // For ANCHOR and ONE_ONLY the incoming first names the common partner. It must be saved before
    // the next statement overwrites it.
    const std::int64_t reference = first;
    if (anchor) first = last = 0;  // the whole file

    const std::string sino_name = trimmed(sino_file), out_name = trimmed(out_file);
    std::string sino_type(4, ' ');
    if (num_sino <= 0) {
        idat_sino = Idat{};
        put_into_idat(idat_sino, "READONLY", 0.0, 1);
        std::int64_t lbuf = 0;
        num_sino = 0;
        openim(num_sino, sino_name, idat_sino, lbuf, "OLD", sino_type);
        if (num_sino == 0) {
            fail({"**ERROR: Cannot open sinogram file (IC_SINECORR)", "         File = " + sino_name});
            return;
        }
        opened_sino = true;
    }
    bool is_complex = false;
    checkup(first, last, idat_sino, sino_type, is_complex);
    std::int64_t n = 0, nb = 0;
    get_idat_img_size_2d(idat_sino, n, nb);
    const std::int64_t buffer = static_cast<std::int64_t>(sino_buf.size());
    // The edge limits stand before the product, so n * nb cannot overflow in the comparison.
    if (n < 1 || nb < 1 || n > kMaxEdge || nb > kMaxEdge || n * nb > buffer) {
        fail({"**ERROR: Too small buffer size for sinogram (IC_SINECORR)",
              ld_line("         Max size possible:", fitem::integer8(buffer)).substr(1),
              ld_line("         but is           :", fitem::integer8(n * nb)).substr(1)});
        return;
    }
    if (is_complex) {
        fail({"**ERROR: Complex sinograms are not allowed (IC_SINECORR)"});
        return;
    }
    double start = 0.0, end = 0.0;
    std::int64_t dummy = 0;
    get_from_idat(idat_sino, "SINOSTRT", start, dummy);
    get_from_idat(idat_sino, "SINOEND", end, dummy);
    const double span_deg = end - start;
    // Rounding lets a stored span of 179.9999 count as 180. A span that is not finite or is very
    // large becomes -1 and ends in the incorrect range message instead of overflowing the
    // conversion.
    const std::int64_t range = std::isfinite(span_deg) && std::abs(span_deg) < 1e9 ? nint(span_deg) : -1;
    std::int64_t size = 0;
    if (range == 180) {
        // Must agree with the edge inc2d_sinecorr uses for the same range: 100 lines give a 200 x
        // 200 matrix for 180 degrees and 100 x 100 for 360.
        size = 2 * n;
    } else if (range == 360) {
        size = n;
    } else if (range > 360) {
        fail({"**ERROR: Sinogram range > 360 not yet implemented  (IC_SINECORR)"});
        return;
    } else {
        fail({ld_line("**ERROR: Incorrect sinogram range = ", fitem::integer8(range), " (IC_SINECORR)").substr(1)});
        return;
    }
    const std::int64_t sc_buffer = static_cast<std::int64_t>(sinecorr_buf.size());
    if (size * size > sc_buffer) {
        fail({"**ERROR: Too small buffer size for sinecorr (IC_SINECORR)",
              ld_line("         Max size possible:", fitem::integer8(sc_buffer)).substr(1),
              ld_line("         but needed is    :", fitem::integer8(size * size)).substr(1)});
        return;
    }

    // The sinecorrs are real images whatever type the caller names.
    (void)type;
    const std::string out_type = "REAL";
    // A blank status or program name falls back to a default; other texts are passed on as given.
    const std::string out_status = trimmed(status).empty() ? std::string("UNKNOWN") : status;
    const std::string program = trimmed(progdat).empty() ? std::string("SINECORR") : std::string(progdat);
    if (num_out <= 0) {
        idat_out = Idat{};
        put_idat_img_size_2d(idat_out, size, size);
        std::string t = "REAL";
        std::int64_t lbuf = 0;
        num_out = 0;
        bool existed = false;
        filexist(out_name, existed, 1);
        openim(num_out, out_name, idat_out, lbuf, "UNKNOWN", t);
        created = num_out != 0 && !existed;
        if (num_out == 0) {
            fail({"**ERROR: Cannot open sinecorrs file (IC_SINECORR)", "         File = " + out_name});
            return;
        }
        opened_out = true;
    }
    // Read back from the header because the output may be a file that was there before, or one the
    // caller opened, with a size of its own.
    std::int64_t ox = 0, oy = 0;
    get_idat_img_size_2d(idat_out, ox, oy);
    if (ox != size || oy != size) {
        // Sinecorrs of another size would be written over the images of the file.
        fail({"**ERROR: Sinecorrs file holds images of another size (IC_SINECORR)", "         File = " + out_name});
        return;
    }
    checkout(first, last, first_out, last_out);

    const std::int64_t edge = std::max(n, nb);
    // The partner sinogram needs n * nb values, which the square of the larger edge covers. With
    // 180 lines of 256 bins that is 46080 values in a scratch of 131072.
    if (!grow(sinecorr_scratch(), 2 * edge * edge)) {
        fail({"**ERROR: Cannot allocate scratch buffer (IC_SINECORR)",
              ld_line("         LL_SCRATCH = ", fitem::integer8(edge * edge)).substr(1)});
        return;
    }
    // Taken after the growth, since growing can move the storage and would leave an earlier span
    // dangling.
    std::span<double> scratch(sinecorr_scratch());

    std::string name(80, ' '), history(228, ' '), name_out(80, ' '), history_out(228, ' ');
    std::string t(4, ' ');
    // Separate headers keep the partner's read from overwriting that of the current l2.
    Idat head = idat_sino, partner_head = idat_sino, out_head = idat_out;
    std::int64_t loc_out = first_out;
    bool first_pair = true;
    for (std::int64_t l2 = first; l2 <= last; ++l2) {
        // ANCHOR leaves out the reference against itself, while ONE_ONLY keeps it. With reference
        // 3 in a file of 5, ANCHOR writes 4 matrices and ONE_ONLY 5.
        if (opt == "ANCHOR" && l2 == reference) continue;
        getplane(num_sino, head, l2, sino_buf, t, name, history);
        if (num_sino == 0) {
            fail({"**ERROR: Cannot get first sinogram (IC_SINECORR)"});
            return;
        }
        // Must come before the partner loop, because reading a partner reuses name and history.
        // The output thus carries the texts derived from l2 for all of its pairs.
        takeover(head, name, history, out_head, name_out, history_out);
        put_idat_move(out_head, 0.0, 0.0, 0.0);
        put_idat_equ_move(out_head, 0.0, 0.0, 0.0);
        // The starting choice pairs l2 with itself, and SELFONLY keeps it since no branch below
        // changes it.
        std::int64_t l1_first = l2, l1_last = l2;
        if (opt == "LASTONLY") {
            l1_first = l1_last = last;
        } else if (opt == "LASTSPECIAL") {
            // The partner lies one past the requested range: for locations 1 to 4 it is number 5,
            // which the file must hold or the read fails.
            l1_first = l1_last = last + 1;
        } else if (anchor) {
            l1_first = l1_last = reference;
        } else if (opt == "C1_FIRST3") {
            // Pairs l2 with the later locations, so each unordered pair appears once. Locations 1
            // to 3 give (2, 1), (3, 1) and (3, 2); for the last l2 the loop is empty.
            l1_first = l2 + 1;
            l1_last = last;
        } else if (opt == "GENERAL") {
            // Partners start at 1 even when first is larger, and include l2 itself. Locations 1 to
            // 3 give 1 + 2 + 3 = 6 matrices.
            l1_first = 1;
            l1_last = l2;
        }
        for (std::int64_t l1 = l1_first; l1 <= l1_last; ++l1) {
            if (progress1 && progress2) {
                if (first_pair) {
                    datpr(idat_sino);
                    histpr(idat_sino);
                }
                const std::string text = ld_line("Working on sinecorr twixt # ", fitem::integer8(l1), " and # ",
                                                 fitem::integer8(l2)).substr(1);
                const std::size_t length = progress_text.size();  // the caller's text keeps its length
                progress_text = text;
                progress_text.resize(length, ' ');
                marktime(unit, text);
            }
            first_pair = false;
            // The partner goes into the scratch so that sino_buf keeps the l2 sinogram, which is
            // read once for all its partners.
            getplane(num_sino, partner_head, l1, scratch, t, name, history);
            if (num_sino == 0) {
                fail({"**ERROR: Cannot get second sinogram (IC_SINECORR)"});
                return;
            }
            std::int64_t lo = 0, bo = 0, serr = 0;
            inc2d_sinecorr(scratch, sino_buf, n, nb, sinecorr_buf, lo, bo, range, false, serr);
            if (serr != 0) {
                fail({"**ERROR: Cannot create sine correlations (IC_SINECORR)"});
                return;
            }
            put_idat_img_size_2d(out_head, size, size);
            survdens(sinecorr_buf, size, size, out_head);
            dumplane(num_out, out_head, loc_out, program, out_status, history_out, sinecorr_buf, out_type, name_out);
            if (num_out == 0) {
                fail({"**ERROR: Cannot dump sine correlations (IC_SINECORR)"});
                return;
            }
            // loc_out runs on across all pairs, so outputs are consecutive whatever the option.
            // last_out ends as the last location written; with no pair at all it keeps the value
            // from checkout.
            last_out = loc_out++;
        }
    }
    // Closing uses the header of the last matrix written. The header of a file the caller opened
    // is not replaced.
    if (opened_out) idat_out = out_head;
    close_ours();
    ierr = 0;
}

// Reads one pixel by 1-based position from an image treated as periodic in both directions. It
// gives 0 when the image is smaller than its stated size.
void inc2d_get_r_rpixel(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                        double& value, const std::int64_t& ix, const std::int64_t& iy) {
    value = 0.0;
    if (nx < 1 || ny < 1 || image.size() < at(nx * ny)) return;
    // Folded by whole periods (a single addition would leave an index far outside the image).
    const std::int64_t fx = ((ix - 1) % nx + nx) % nx;
    // The remainder keeps the sign of its left side, hence the added period. With ny = 10, iy = 0
    // gives index 9, iy = 11 gives 0 and iy = -12 gives 7.
    const std::int64_t fy = ((iy - 1) % ny + ny) % ny;
    value = image[at(fy + ny * fx)];
}

// Interpolates between the four pixels around (x, y), fetching each through inc2d_get_r_rpixel.
// Positions past the edge therefore wrap: with nx = 10 and x = 10.5 the neighbours are 10 and 1.
void inc2d_get_i_ripixel(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                         double& value, const double& x, const double& y) {
    value = 0.0;
    // Written as a negated less-than so that NaN is caught too; the value then stays 0. It also
    // keeps the conversions below inside the integer range.
    if (!(std::abs(x) < kMaxPosition) || !(std::abs(y) < kMaxPosition)) return;
    const auto ix = static_cast<std::int64_t>(x);
    const auto iy = static_cast<std::int64_t>(y);
    // first holds the two pixels at ix and second the two at ix + 1, each pair ordered by iy.
    double first[2], second[2];
    inc2d_get_r_rpixel(image, nx, ny, first[0], ix, iy);
    inc2d_get_r_rpixel(image, nx, ny, first[1], ix, iy + 1);
    inc2d_get_r_rpixel(image, nx, ny, second[0], ix + 1, iy);
    inc2d_get_r_rpixel(image, nx, ny, second[1], ix + 1, iy + 1);
    intprreal(first, second, x, y, value);
}

// Walks through the matrix from (x0, y0) in unit steps and stores ny values whatever the
// direction: H moves along y, V along x and D along both.
void inc2d_extract_sinecorr_line(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                                 const double& x0, const double& y0, std::span<double> values,
                                 const std::string& direction, const std::string& sampling, std::int64_t& ierr) {
    ierr = 1;
    double dx = 0.0, dy = 0.0;
    // Only the first letter counts, and it must be a capital. An empty text becomes a blank, which
    // the tests below refuse.
    const char d = direction.empty() ? ' ' : direction[0];
    const char s = sampling.empty() ? ' ' : sampling[0];
    if (d == 'H') {
        dy = 1.0;
    } else if (d == 'V') {
        dx = 1.0;
    } else if (d == 'D') {
        dx = dy = 1.0;
    } else {
        write_empty(kOut);
        write_free(kOut, "**ERROR: No correct mode specified:" + direction + " (INC2D_EXTRACT_SINECORR_LINE)");
        return;
    }
    if (s != 'B' && s != 'N') {
        write_empty(kOut);
        write_free(kOut, "**ERROR: No correct interpolation specified:" + sampling + " (INC2D_EXTRACT_SINECORR_LINE)");
        return;
    }
    if (nx < 1 || ny < 1 || image.size() < at(nx * ny) || values.size() < at(ny) ||
        !(std::abs(x0) < kMaxPosition) || !(std::abs(y0) < kMaxPosition)) {
        error_lines("**ERROR: Incorrect sinecorr sizes (INC2D_EXTRACT_SINECORR_LINE)");
        return;
    }
    double x = x0, y = y0;
    // The walk may run off the edge, as the pixel readers wrap it. A diagonal from (9, 10) in a 10
    // x 10 matrix goes on to (10, 1) and then (1, 2).
    for (std::int64_t i = 0; i < ny; ++i) {
        if (s == 'B')
            inc2d_get_i_ripixel(image, nx, ny, values[at(i)], x, y);
        else
            inc2d_get_r_rpixel(image, nx, ny, values[at(i)], nint(x), nint(y));
        x += dx;
        y += dy;
    }
    ierr = 0;
}

}  // namespace kx
