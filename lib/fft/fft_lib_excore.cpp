// The out-of-core 2D transform of image files (see fft_lib_excore.h).
#include "fft/fft_lib_excore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "excore/excorelib.h"
#include "fft/3d_fftlib.h"
#include "fft/cuda_dummy.h"
#include "fft/fftw_slot.h"
#include "fft/incfftlib.h"
#include "fft/singleton_lib.h"
#include "imagefile/imageio_old_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"

namespace kx {

namespace {

// Header positions of the two image sizes: 13 holds the number of lines, 14 the number of elements
// in a line. ec_basic_fft2d exchanges the two values once an image has been transposed.
constexpr std::int64_t kIxlp = 13, kIylp = 14;

// Cuts a blank-padded text to the length len_ch reports, so that names and types can be compared
// and printed without their padding.
std::string tr(std::string_view s) { return std::string(s.substr(0, static_cast<std::size_t>(len_ch(s)))); }

// Writes a message block to the given unit: an empty line first, then each text on a line of its
// own.
void say(std::int64_t unit, std::initializer_list<std::string> lines) {
    write_empty(unit);
    for (const std::string& l : lines) write_free(unit, l);
}

// Overwrites a fixed-length text without changing its size: longer input is cut, shorter input is
// filled with blanks. A string of 8 given "OLD" becomes "OLD" and five blanks. The string must
// therefore have its full length beforehand; an empty one stays empty.
void set_text(std::string& s, std::string_view text) {
    const std::size_t n = s.size();
    s.assign(text.substr(0, std::min(n, text.size())));
    s.resize(n, ' ');
}

// The plans kept for the run: the line transforms of the passes and the column pass of
// non-square images, one per direction each.
struct ExcoreSlots {
    // The passes work on lines of ny elements and the column pass on lines of nx. With separate
    // slots the two lengths do not push out each other's plan when several non-square images are
    // transformed in turn.
    FftwSlot shuf_forward, shuf_reverse, column_forward, column_reverse;
};
// The slots are created at the first call and shared by every later one, so line_transform must
// not run in two threads at once.
ExcoreSlots& excore_slots() {
    static ExcoreSlots& slots = *new ExcoreSlots;  // kept to the end: its plans stay reachable
    return slots;
}

// The centred transform of one line of n complex elements (2n doubles), multiplied by factor.
// False after the message when the engine refuses the length or its plan cannot be made.
bool line_transform(std::span<double> line, std::int64_t n, std::int64_t isn, double factor, bool column,
                    const std::string& refusal) {
    // An empty line counts as done, not as a failure.
    if (n < 1) return true;
    if (fftw_module.use_fftw) {
        ExcoreSlots& k = excore_slots();
        // Only the sign of isn matters on the FFTW path: negative selects the forward slot and
        // direction -1, positive the reverse slot and +1. Its size of 2 is used by the built-in
        // engine alone.
        FftwSlot& slot = column ? (isn < 0 ? k.column_forward : k.column_reverse)
                                : (isn < 0 ? k.shuf_forward : k.shuf_reverse);
        const std::array<std::int64_t, 1> shape = {n};
        const char* owner = column ? "EC_BASIC_FFT2D" : "SUB_FT_SHUF";
        // the forward column plan's "destroyed" line is "EC_BASIC_FFT2DD::PLAN_F destroyed"
        const char* destroyed = column && isn < 0 ? "EC_BASIC_FFT2DD" : owner;
        if (!fftw_slot_ready(slot, shape, isn < 0 ? -1 : +1, owner, isn < 0 ? "_F" : "_B", owner, destroyed))
            return false;
        fftw_slot_execute_centred(slot, line.first(static_cast<std::size_t>(2 * n)), false, factor);
        return true;
    }
    // The built-in engine counts from the first element, while the images have their origin at n/2
    // + 1, so the line is rotated before the transform and rotated back after it. For n = 5 the
    // origin is element 3.
    inc2d_sectorize_1d_comp(line, 1, n, true);
    std::int64_t status = 0;
    // Real and imaginary parts alternate in one array, so the imaginary part is passed as the same
    // line starting one double later. The size 2 of isn is the distance between successive real
    // parts.
    singleton(line, line.subspan(1), n, n, n, isn, status);
    if (status != 0) {
        inc2d_sectorize_1d_comp(line, 1, n, false);
        say(6, {refusal});
        return false;
    }
    inc2d_sectorize_1d_comp(line, 1, n, false);
    if (factor != 1.0)
        for (std::int64_t i = 0; i < 2 * n; ++i) line[static_cast<std::size_t>(i)] *= factor;
    return true;
}

}  // namespace

// Handles one group of lines: reads the lines first, first + step, ... into big with their
// elements interleaved, then writes big back to the same places, cut into records of the old
// length. The first pass transforms each line as it is read. The last pass transforms each record
// before it is written, which is right only for square images, where a finished record is one
// whole column. big must hold group * length * lblock doubles, and lblock must be 2 because the
// records are taken from big as packed pairs.
void sub_ft_shuf(std::int64_t& num, Idat& idat, const std::int64_t& first, const std::int64_t& step,
                 const std::int64_t& length, std::span<double> buffer, std::span<double> big,
                 const std::int64_t& group, const std::int64_t& lblock, const bool& first_pass,
                 const bool& last_pass, const std::int64_t& isn, const double& scale, std::int64_t& ierr) {
    ierr = 0;
    const std::int64_t l = length, f = group;
    const bool square = idat.idat(kIxlp) == idat.idat(kIylp);
    for (std::int64_t g = 1; g <= f; ++g) {
        std::int64_t is = 0, ie = 0;
        readim(num, buffer, first + (g - 1) * step, idat, false, false, is, ie);
        // The file routines report failure by setting num to 0; it is tested after each call, and
        // the caller then sees ierr 1.
        if (num == 0) {
            ierr = 1;
            return;
        }
        // readim returns where the line starts in the buffer, counted from 1, hence the offset is
        // - 1.
        std::span<double> line = buffer.subspan(static_cast<std::size_t>(is - 1), static_cast<std::size_t>(2 * l));
        if (first_pass &&
            !line_transform(line, l, isn, 1.0, false, "**ERROR: SINGLETON (1) not terminated successfully (SUB_FT_SHUF)")) {
            ierr = 1;
            return;
        }
        // Element p of line g goes to complex place (p - 1) * f + (g - 1). With two lines a and b
        // of four elements big becomes a1 b1 a2 b2 a3 b3 a4 b4, and the records written back are
        // a1 b1 a2 b2 and a3 b3 a4 b4.
        for (std::int64_t p = 1; p <= l; ++p) {
            const std::size_t at = static_cast<std::size_t>(((p - 1) * f + (g - 1)) * lblock);
            big[at] = line[static_cast<std::size_t>(2 * (p - 1))];
            big[at + 1] = line[static_cast<std::size_t>(2 * (p - 1) + 1)];
        }
    }
    // Writing starts only after the whole group has been read, because the records go back to the
    // very lines they came from.
    for (std::int64_t g = 1; g <= f; ++g) {
        std::span<double> rec = big.subspan(static_cast<std::size_t>((g - 1) * l * lblock), static_cast<std::size_t>(2 * l));
        // The scale factor is applied here and not in the first pass, so each value is multiplied
        // once.
        if (last_pass && square &&
            !line_transform(rec, l, isn, scale, false, "**ERROR: SINGLETON (2) not terminated successfully (SUB_FT_SHUF)")) {
            ierr = 1;
            return;
        }
        std::copy(rec.begin(), rec.end(), buffer.begin());
        writim(num, buffer, first + (g - 1) * step, idat, false, false);
        if (num == 0) {
            ierr = 1;
            return;
        }
    }
}

// Transposes an image on file by repeated interleaving, one pass over the file per factor, and has
// the lines transformed on the way. The factors must multiply to nlines; otherwise the integer
// divisions leave lines out. With a single factor the one pass is first and last together, and the
// whole image is in memory at once.
void ft_shuffle(std::int64_t& num, Idat& idat, const std::int64_t& nlines, const std::int64_t& nfactors,
                std::span<const std::int64_t> factors, std::span<double> buffer, std::span<double> big,
                const std::int64_t& lblock, const std::int64_t& isn, const double& scale, std::int64_t& ierr) {
    ierr = 0;
    const std::int64_t length = idat.idat(kIylp);
    std::int64_t before = 1;
    for (std::int64_t i = 1; i <= nfactors; ++i) {
        const std::int64_t fi = factors[static_cast<std::size_t>(i - 1)];
        // The file is seen as "before" blocks of c lines, and each group takes fi lines that lie
        // step apart within a block. For 4 lines and factors 2, 2 the first pass groups lines
        // (1,3) and (2,4), the second (1,2) and (3,4); after that the elements lie in transposed
        // order. Each pass visits every line once.
        const std::int64_t c = nlines / before, step = c / fi;
        for (std::int64_t j = 1; j <= before; ++j)
            for (std::int64_t t = 1; t <= step; ++t) {
                const std::int64_t s = (j - 1) * c + t;
                sub_ft_shuf(num, idat, s, step, length, buffer, big, fi, lblock, i == 1, i == nfactors, isn, scale, ierr);
                // A failure ends the work at once. The image on file is then a mixture of finished
                // and unfinished groups and is no longer usable.
                if (ierr != 0) return;
            }
        before *= fi;
    }
}

// Transforms the images first to last of a COMP file in place, through a buffer that may be
// smaller than an image. For each location ft_shuffle transforms the lines and transposes the
// image; square images get their column transform in the last pass, others in an extra pass over
// the file. The result stays transposed, and the header sizes are exchanged to match. ierr is 1
// after any failure.
void ec_basic_fft2d(const std::int64_t& unit, std::string_view file, std::span<double>, const bool&, Idat& idat,
                    std::int64_t& first, std::int64_t& last, std::string& history, std::string& type,
                    std::string& status, std::string& name, std::span<double> big, const std::int64_t& lbig,
                    const bool& forward, const bool& reverse, std::string& history_entry, const std::int64_t&,
                    const std::int64_t&, const bool& print, std::int64_t& ierr) {
    ierr = 0;
    idat = Idat{};
    std::int64_t isn = 0;
    // Forward wins when both options are set. The sign gives the direction, and the 2 is the step
    // of the built-in engine through the (real, imaginary) pairs.
    if (forward) isn = -2;
    else if (reverse) isn = 2;
    else {
        say(6, {"**ERROR: FT option (forw/reverse) not specified"});
        ierr = 1;
        return;
    }
    std::int64_t num = 0, lbuf = -1;
    std::string t(4, ' ');
    set_text(status, "OLD");
    openim(num, file, idat, lbuf, "OLD", t);
    if (num == 0) {
        say(6, {"**ERROR: Cannot open file", "         File = " + tr(file)});
        ierr = 1;
        return;
    }
    bool complex = false;
    checkup(first, last, idat, t, complex);
    set_text(type, tr(t));
    // The passes overwrite each line with complex values of the same length, so other types are
    // refused before anything is written.
    if (tr(t) != "COMP") {
        say(6, {"**ERROR: The EC_BASIC_FFT2D input file is not complex"});
        closeim(num, idat);
        ierr = 1;
        return;
    }
    const std::int64_t nx = idat.idat(kIxlp), ny = idat.idat(kIylp);
    // The comma keeps both calls under the condition; a semicolon in its place would print the
    // empty line for square images too.
    if (nx != ny) say(6, {"**WARNING: Non-square images take longer (extra pass over file)"}), write_empty(6);
    // The same factor serves both directions, so a forward and a reverse transform together
    // restore the values: for 4 x 4 elements the sum grows by 16 and is multiplied twice by 1/4.
    // The sizes are converted before the product, which keeps it out of integer arithmetic.
    const double scalfac = 1.0 / std::sqrt(static_cast<double>(nx) * static_cast<double>(ny));

    std::array<std::int64_t, kMaxTransposeFactors> factors{};
    std::int64_t nfactors = 0, multiple = 0;
    // The number of lines is split into factors whose groups suit lbig. The size of big itself is
    // tested as well, since a pass with factor f fills f * ny * 2 doubles: f = 4 and ny = 512 need
    // 4096.
    optfactor(lbig, nx, ny, factors, nfactors, multiple, 2, false);
    if (nfactors < 1 || static_cast<std::int64_t>(big.size()) < factors[0] * ny * 2) {
        if (nfactors >= 1) say(6, {"**ERROR: Transposition buffer shorter than its length (EC_BASIC_FFT2D)"});
        idat.idat(99) = 1;
        closeim(num, idat);
        ierr = 1;
        return;
    }
    if (print) {
        char s[96];
        write_empty(unit);
        std::snprintf(s, sizeof s, "Max buffer size (LBIG)      :%9lld", static_cast<long long>(lbig));
        write_free(unit, s);
        std::snprintf(s, sizeof s, "Number of pixels in lines   :%9lld", static_cast<long long>(ny));
        write_free(unit, s);
        std::snprintf(s, sizeof s, "Number of lines in image    :%9lld", static_cast<long long>(nx));
        write_free(unit, s);
        // A first factor equal to the number of lines means a single pass, with the whole image in
        // big.
        if (factors[0] == nx) {
            std::snprintf(s, sizeof s, "Buffer size needed          :%9lld", static_cast<long long>(nx * ny * 2));
            write_free(unit, s);
            write_free(unit, "Image thus fits in CORE");
        } else {
            std::snprintf(s, sizeof s, "Number of factors used      :%9lld", static_cast<long long>(nfactors));
            write_free(unit, s);
            write_free(unit, "Factorized #-of-lines factors:");
            std::string row;
            for (std::int64_t i = 0; i < nfactors; ++i) {
                std::snprintf(s, sizeof s, "%7lld   ", static_cast<long long>(factors[static_cast<std::size_t>(i)]));
                row += s;
            }
            write_free(unit, row);
        }
    }

    std::vector<double> line;
    // One work line serves both kinds of pass, with ny elements in the shuffle and nx in the
    // column pass, so it takes the larger of the two.
    ea_alloc(line, 2 * std::max(nx, ny), "LINE", "EC_BASIC_FFT2D");
    for (std::int64_t m = first; m <= last; ++m) {
        rdatim(num, idat, m, false, false, t, name, history);
        if (num == 0) {
            ierr = 1;
            return;
        }
        // Every location has the sizes of the first one, which may be transposed already.
        const std::int64_t mx = nx, my = ny;
        // The sizes are set back before each shuffle because ft_shuffle takes the line length from
        // the header and sub_ft_shuf decides from it whether the image is square.
        idat.idat(kIxlp) = nx;
        idat.idat(kIylp) = ny;
        ft_shuffle(num, idat, mx, nfactors, factors, line, big, 2, isn, scalfac, ierr);
        if (ierr != 0) return;
        // From here on the image counts as my lines of mx elements, the transposed layout the
        // shuffle has produced.
        idat.idat(kIxlp) = my;
        idat.idat(kIylp) = mx;
        if (mx != my) {
            // The shuffle kept records of ny elements, so in a non-square image a record was not a
            // whole column. The header with the exchanged sizes is written and read again first,
            // and the loop then works on lines of mx elements, each a full column of the original
            // image.
            wdatim(num, idat, m, "", "OLD", history, line, false, false, t, name);
            if (num != 0) rdatim(num, idat, m, false, false, t, name, history);
            if (num == 0) {
                ierr = 1;
                return;
            }
            for (std::int64_t i = 1; i <= my; ++i) {
                std::int64_t is = 0, ie = 0;
                readim(num, line, i, idat, false, false, is, ie);
                if (num == 0) {
                    ierr = 1;
                    return;
                }
                std::span<double> l = std::span<double>(line).subspan(static_cast<std::size_t>(is - 1),
                                                                      static_cast<std::size_t>(2 * mx));
                // The last shuffle pass skipped both the transform and the factor for non-square
                // images; both are made up for here.
                if (!line_transform(l, mx, isn, scalfac, true,
                                    "**ERROR: SINGLETON (1) not terminated successfully (EC_BASIC_FFT2D)")) {
                    ierr = 1;
                    return;
                }
                writim(num, line, i, idat, false, false);
                if (num == 0) {
                    ierr = 1;
                    return;
                }
            }
        }
        set_text(history_entry, "EC_FFT2D");
        wdatim(num, idat, m, "EC_FFT2D", "OLD", history, line, false, false, t, name);
        if (num == 0) {
            ierr = 1;
            return;
        }
    }
    put_into_idat_type(idat, t);
    closeim(num, idat);
    if (num == 0) ierr = 1;
}

// Transforms images from one file into another, or in place when both names are equal. The input
// is first brought into the output file as COMP, by a copy or a conversion, and ec_basic_fft2d
// then works on that file. Input of another type, with a scratch name given, goes location by
// location through the scratch file and ends as REAL. Failures return ierr -1; a scratch file that
// cannot be deleted returns the code of the deletion.
void ec_fft2d(const std::int64_t& unit, std::string_view file_in, std::span<double> buffer, const bool& info_flag,
              Idat& idat_in, std::int64_t& first_in, std::int64_t& last_in, std::string& history_in,
              std::string& type_in, std::string& status_in, std::string& name_in, std::string_view file_out,
              std::string& history_out, std::string& name_out, Idat& idat_out, std::int64_t& first_out,
              std::int64_t& last_out, const std::int64_t& lbuf, std::string& type_out, std::string& status_out,
              std::string& label, std::string_view scratch, std::span<double> big, const std::int64_t& lbig,
              const bool& forward, const bool& reverse, std::string& history_entry, std::span<double> params,
              bool& scale, const bool& print, std::int64_t& ierr) {
    const std::string routine = "EC_FFT2D";
    ierr = 0;
    set_text(type_in, "");
    set_text(type_out, "");
    set_text(status_out, "UNKNOWN");
    idat_in = Idat{};
    idat_out = Idat{};
    auto fail = [&] {
        errline(routine);
        ierr = -1;
    };

    std::int64_t loc1 = 1, ix = 0, iy = 0, n2d = 0, kind = 0, qerr = 0;
    get_korvex_file_info(unit, loc1, file_in, idat_in, history_in, type_in, name_in, info_flag, ix, iy, n2d, kind,
                         qerr);
    if (qerr != 0 || kind < 2 || n2d < 1) {
        say(6, {"**ERROR: Cannot open input file (" + routine + ")", "         File = " + tr(file_in)});
        fail();
        return;
    }
    bool complex = false;
    checkup(first_in, last_in, idat_in, type_in, complex);
    checkout(first_in, last_in, first_out, last_out);
    const std::string in_type = tr(type_in);
    std::int64_t zero = 0, berr = 0;
    const bool real_in = in_type == "PACK" || in_type == "INTG" || in_type == "LONG" || in_type == "REAL";

    // Runs the in-place transform with a header and texts of its own, so those the caller receives
    // are not overwritten. The location range is passed by reference and can be adjusted by the
    // call.
    auto transform = [&](std::string_view file, std::int64_t& f, std::int64_t& l, bool pr) {
        Idat h;
        std::string hist(228, ' '), t(4, ' '), st(8, ' '), nm(80, ' ');
        ec_basic_fft2d(unit, file, buffer, info_flag, h, f, l, hist, t, st, nm, big, lbig, forward, reverse,
                       history_entry, zero, zero, pr, berr);
        return berr == 0;
    };

    // The names are compared as text, so one file written in two ways counts as two files.
    if (tr(file_in) == tr(file_out)) {
        if (in_type != "COMP") {
            say(6, {"**ERROR: Wrong input TYPE (EC_FFT2D)", "         Input and output file are the same",
                    "         The input type MUST be COMP but is: " + in_type});
            fail();
            return;
        }
        if (!transform(file_in, first_in, last_in, print)) {
            fail();
            return;
        }
        set_text(type_out, in_type);
        return;
    }
    // An output this call creates is removed again when its transform fails.
    bool existed = false;
    // This must be asked before the copy or the conversion: afterwards the output exists in any
    // case, and a file that was there earlier could not be told from a new one.
    filexist(tr(file_out), existed, 2);
    if (idat_in.idat(24) == 1) {
        // Route a: a copy as COMP, transformed in place.
        std::string st(8, ' '), tout(4, ' ');
        ec_copyim(unit, info_flag, lbuf, file_in, buffer, idat_in, first_in, last_in, history_in, type_in, status_in,
                  name_in, file_out, idat_out, first_out, last_out, history_out, tout, st, name_out, "", ierr);
        if (ierr != 0) {
            fail();
            return;
        }
    } else if (real_in || len_ch(scratch) == 0) {
        std::string mode(24, ' '), tout = "COMP";
        std::string st(8, ' ');
        bool noscale = false;
        std::int64_t cerr = 0;
        ec_convert(unit, lbuf, label, info_flag, file_in, buffer, idat_in, first_in, last_in, history_in, type_in,
                   status_in, name_in, file_out, {}, idat_out, first_out, last_out, history_out, tout, st, name_out,
                   mode, params, noscale, false, cerr);
        if (cerr != 0) {
            fail();
            return;
        }
    } else {
        // Route c: each location through the scratch pair; only the real parts are kept.
        for (std::int64_t n = first_in; n <= last_in; ++n) {
            // Each input location passes through location 1 of the scratch file.
            std::int64_t f = n, l = n, sf = 1, sl = 1, cerr = 0;
            Idat a, b;
            std::string hi(228, ' '), ti(4, ' '), si(8, ' '), ni(80, ' '), ho(228, ' '), to = "COMP", so(8, ' '),
                no(80, ' ');
            ec_copyim(unit, info_flag, lbuf, file_in, buffer, a, f, l, hi, ti, si, ni, scratch, b, sf, sl, ho, to, so,
                      no, "", cerr);
            if (cerr != 0 || !transform(scratch, sf, sl, print && n == first_in)) {
                fail();
                return;
            }
            // The distance from the first location is kept: with first_in 3 and first_out 10,
            // input 5 goes to output 12.
            std::int64_t of = first_out + (n - first_in), ol = of, s1 = 1, s2 = 1;
            std::string mode = "REAL" + std::string(20, ' '), tr2 = "REAL", st2(8, ' '), lab(40, ' ');
            bool noscale = false;
            ec_convert(unit, lbuf, lab, info_flag, scratch, buffer, a, s1, s2, hi, ti, si, ni, file_out, {}, b, of, ol,
                       ho, tr2, st2, no, mode, params, noscale, false, cerr);
            if (cerr != 0) {
                fail();
                return;
            }
            // The first deletion that fails is what the caller learns; later ones do not hide it.
            std::int64_t derr = 0;
            // The scratch file is removed within the loop, so each location starts with a new one.
            delete_image_and_plt(std::string(tr(scratch)), derr);
            if (ierr == 0) ierr = derr;
        }
        (void)scale;
        return;
    }
    if (!transform(file_out, first_out, last_out, print)) {
        std::int64_t derr = 0;
        // Only an output made by this call is deleted. The result of the deletion is dropped,
        // since the caller gets -1 for the transform anyway.
        if (!existed) delete_image_files(tr(file_out), derr);
        fail();
        return;
    }
    set_text(type_out, in_type);
}

}  // namespace kx

namespace kx {

// Correlates each input image with one reference through Fourier space. The reference is
// transformed once into scratch_ref. Each input is transformed into scratch_prod, multiplied there
// with the reference under conjugation, transformed back in place and converted into the output
// file. The two scratch names must differ, because scratch_prod is overwritten for every image
// while scratch_ref is needed until the last one.
void ec_crosscor(const std::int64_t& unit, std::string_view file_in, std::span<double> buffer, Idat& idat,
                 std::int64_t& first_in, std::int64_t& last_in, std::string& history, std::string& type,
                 std::string& status, std::string& name, std::string_view file_ref, std::int64_t& first_ref,
                 std::int64_t& last_ref, std::string& type_out, std::string_view file_out, std::int64_t& first_out,
                 std::int64_t& last_out, std::string_view scratch_ref, std::string_view scratch_prod,
                 const bool& delete_scratch, std::span<double> big, const std::int64_t& lbig,
                 std::string& history_entry, std::string_view mode, const bool& print, std::int64_t& ierr) {
    const std::string routine = "EC_CROSSCOR";
    ierr = 0;
    // Prints the message and makes sure ierr is not 0, but keeps a code that is already set: after
    // a failed transform the caller sees the -1 of ec_fft2d, not 1.
    auto fatal = [&](std::initializer_list<std::string> lines) {
        say(6, lines);
        errline(routine);
        if (ierr == 0) ierr = 1;
    };
    const bool flag = false;

    // The reference and the input, from the headers of their first locations.
    Idat ref;
    std::string rh(228, ' '), rt(4, ' '), rn(80, ' ');
    std::int64_t one = 1, rx = 0, ry = 0, rn2d = 0, rkind = 0, qerr = 0;
    get_korvex_file_info(unit, one, file_ref, ref, rh, rt, rn, flag, rx, ry, rn2d, rkind, qerr);
    if (qerr != 0 || rkind < 2 || rn2d < 1) {
        fatal({"*ERROR: Cannot get file information of " + tr(file_ref)});
        return;
    }
    // Without a given last location the whole reference file is meant, so a file of 5 images is
    // refused with the range 1,5, and a file of one image passes.
    if (last_ref < 1) last_ref = rn2d;
    if (first_ref < 1) first_ref = 1;
    if (last_ref != first_ref) {
        fatal({"**ERROR: The reference must be one image (" + routine + ")",
               "         Reference locations = " + std::to_string(first_ref) + "," + std::to_string(last_ref)});
        return;
    }
    if (print) {
        write_empty(unit);
        write_free(unit, "Reference image file: ");
        datpr(ref);
        histpr(ref);
    }
    idat = Idat{};
    one = 1;
    std::int64_t ix = 0, iy = 0, n2d = 0, kind = 0;
    get_korvex_file_info(unit, one, file_in, idat, history, type, name, flag, ix, iy, n2d, kind, qerr);
    if (qerr != 0 || kind < 2 || n2d < 1) {
        fatal({"*ERROR: Cannot get file information of " + tr(file_in)});
        return;
    }
    if (last_in < 1) last_in = n2d;
    // The type is saved before checkup receives the variable; it decides the output type when the
    // results go back into the input file.
    const std::string type_original = tr(type);
    if (print) {
        write_free(unit, "Main input image file: ");
        datpr(idat);
        histpr(idat);
    }
    bool complex = false;
    checkup(first_in, last_in, idat, type, complex);
    const bool same_out = tr(file_out) == tr(file_in);
    // Written into the input file, a first output location behind the first input location
    // would overwrite images not yet correlated.
    if (same_out && first_in < first_out && first_out <= last_in) {
        fatal({" **ERROR: Overlapping locations"});
        return;
    }
    checkout(first_in, last_in, first_out, last_out);
    if (ix != rx || iy != ry) {
        if (ix * iy > rx * ry)
            fatal({"**ERROR: Input image(s) and reference do not have the same size.",
                   "         Use PAD-IMAGE option CENTER to enlarge the reference"});
        else
            fatal({"**ERROR: Input image(s) and reference do not have the same size."});
        return;
    }
    // A non-zero entry 24 in either header makes the output COMP, whatever type would be chosen
    // otherwise.
    const bool complex_slot = idat.idat(24) != 0 || ref.idat(24) != 0;
    const std::string md = tr(mode);
    // Any mode other than CCF and MCF leaves this text blank, and it is handed to ec_twoimag like
    // that.
    std::string product_mode(20, ' ');
    if (md == "CCF") set_text(product_mode, "CONJGMULT");
    else if (md == "MCF") set_text(product_mode, "ASQ_CONJGMULT");

    // One forward or reverse transform of the file operations' argument list.
    std::vector<double> params(8, 0.0);
    // Transforms one location into location 1 of another file, or in place when both names agree.
    // The scratch name is passed empty, which keeps ec_fft2d off its route that stores real parts
    // only. The location is taken by value, so the loop counter of the caller cannot change.
    auto transform = [&](std::string_view from, std::int64_t f, std::string_view to, bool forward) {
        Idat a, b;
        std::int64_t l = f, fo = 1, lo = 1, err = 0;
        std::string h1(228, ' '), t1(4, ' '), s1(8, ' '), n1(80, ' '), h2(228, ' '), n2(80, ' '), t2(4, ' '),
            s2(8, ' '), label(40, ' ');
        bool scale = false;
        ec_fft2d(unit, from, buffer, flag, a, f, l, h1, t1, s1, n1, to, h2, n2, b, fo, lo, -1, t2, s2, label, "", big,
                 lbig, forward, !forward, history_entry, params, scale, false, err);
        if (err != 0) ierr = err;
        return err == 0;
    };

    if (print && idat.idat(24) == 0) marktime(unit, "Calculating FT of the reference");
    if (!transform(file_ref, first_ref, scratch_ref, true)) {
        fatal({"*ERROR: Cannot calculate FT of reference (" + tr(file_ref) + ")",
               "        EC_FFT2D did not terminate correctly"});
        return;
    }
    for (std::int64_t n = first_in; n <= last_in; ++n) {
        const std::int64_t m = first_out + (n - first_in);
        if (print && last_in > 1) {
            write_empty(unit);
            marktime(unit, "Now working on input loc# " + std::to_string(n));
        }
        if (print) marktime(unit, "Calculating forward FT of the input image");
        if (!transform(file_in, n, scratch_prod, true)) {
            fatal({"*ERROR: Cannot calculate FT of images (" + tr(file_in) + ")",
                   "        EC_FFT2D did not terminate correctly"});
            return;
        }
        if (print) marktime(unit, "Conjugate multiplying the FTs of image and reference");
        EcFile p1, p2, p3;
        p1.file = std::string(tr(scratch_prod));
        p2.file = std::string(tr(scratch_ref));
        // The product replaces the image transform, and scratch_ref is only an operand. The roles
        // of the first two files must not be exchanged: conjugating the other factor mirrors the
        // correlation of real images about the origin.
        p3.file = p1.file;
        p1.first = p1.last = p2.first = p2.last = p3.first = p3.last = 1;
        std::string label(40, ' ');
        bool terr = false;
        ec_twoimag(unit, 0, -1, p1, p2, p3, label, product_mode, {}, terr, false);
        if (terr) {
            ierr = 1;
            fatal({"*ERROR: EC_TWOIMAG did not terminate correctly"});
            return;
        }
        if (print) marktime(unit, "Calculating inverse Fourier transform for CCF/MCF");
        // Equal names select the in-place branch of ec_fft2d, which accepts COMP only; the forward
        // transform above has left scratch_prod in that type.
        if (!transform(scratch_prod, 1, scratch_prod, false)) {
            fatal({"*ERROR: Cannot calculate reverse FT of product (" + tr(scratch_prod) + ")",
                   "        EC_FFT2D did not terminate correctly"});
            return;
        }
        // Results written into the input file keep its type, so that all its locations stay alike;
        // a separate output becomes REAL.
        std::string t = same_out ? type_original : std::string("REAL");
        if (complex_slot) t = "COMP";
        set_text(type_out, t);
        if (print && t == "REAL") marktime(unit, "Converting the CCF/MCF image to REAL format");
        Idat a, b;
        std::int64_t f = 1, l = 1, fo = m, lo = m, cerr = 0;
        std::string h1(228, ' '), t1(4, ' '), s1(8, ' '), n1(80, ' '), h2(228, ' '), n2(80, ' '), s2(8, ' '),
            lab(40, ' '), cmode(20, ' '), tt = t;
        // The output is created by its first location only; later ones and an output that is the
        // input file itself are written into the existing pair.
        set_text(s2, same_out || m > first_out ? "OLD" : "UNKNOWN");
        bool noscale = false;
        ec_convert(unit, -1, lab, flag, scratch_prod, buffer, a, f, l, h1, t1, s1, n1, file_out, {}, b, fo, lo, h2, tt,
                   s2, n2, cmode, params, noscale, false, cerr);
        if (cerr != 0) {
            // The code of the conversion is stored first, because fatal sets 1 only when ierr is
            // still 0.
            ierr = cerr;
            fatal({"*ERROR: Cannot convert images in (" + tr(scratch_prod) + ")",
                   "        EC_CONVERT did not terminate correctly"});
            return;
        }
    }
    set_text(status, "OLD");
    // Reached only when every image has been done; after an earlier error the scratch files stay
    // on disk. A failed deletion does not stop the second one, and ierr returns the code of the
    // last failure although the results are complete.
    if (delete_scratch) {
        for (std::string_view s : {scratch_prod, scratch_ref}) {
            std::int64_t derr = 0;
            delete_image_and_plt(tr(s), derr);
            if (derr != 0) {
                say(6, {"*ERROR: Cannot delete scratch file " + tr(s)});
                ierr = derr;
            }
        }
    }
}

}  // namespace kx
