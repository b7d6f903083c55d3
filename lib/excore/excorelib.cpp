// Out-of-core survey, copy, type conversion and two-file operations (see excorelib.h).
#include "excore/excorelib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "excore/excore_detail.h"
#include "fft/velorin_lib.h"
#include "imagefile/addhead_lib.h"
#include "imagefile/imageio_old_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"
#include "inc2d/dadadulib.h"

namespace kx {

namespace {

using excore_detail::tr;
using excore_detail::num;
using excore_detail::set_text;
using excore_detail::say;
using excore_detail::type_of;
using excore_detail::is_comp;
using excore_detail::clear_statistics;

// A pair that cannot be opened, read or written is reported on this unit by the survey, the copy
// and the conversion, whatever unit the caller lists on. ec_twoimag reports on the caller's unit
// instead.
constexpr std::int64_t kTerminal = 6;
// Positions in the header array. IXLP is the number of lines of an image, IYLP the pixels in a
// line, IZLP the sections of a volume. IFOL counts the images that follow the first, so a pair of
// 10 images holds 9 there and the code below adds 1. An LBUF of -1 means that a buffer holds one
// line; with another value it holds a whole section.
constexpr std::int64_t kImn = 1, kIfol = 2, kIxlp = 13, kIylp = 14, kIzlp = 61, kLbuf = 98, kReadonly = 99;

// Compares the text of the names without trailing blanks. Case and the way a path is spelled
// count, so two spellings of one path are taken as two files.
bool same_name(std::string_view a, std::string_view b) { return tr(a) == tr(b); }


// Values a line and a section of the pair, by the element type of its header.
std::int64_t line_values(const Idat& h) { return h.idat(kIylp) * (is_comp(type_of(h)) ? 2 : 1); }
// The buffer the line entries need for a pair opened with the header's LBUF mode.
std::int64_t buffer_need(const Idat& h) {
    // A COMP image has two values per pixel. With 100 lines of 80 pixels the need is 160 values
    // for a single line (LBUF -1) and 16000 for a section.
    return h.idat(kLbuf) == -1 ? line_values(h) : h.idat(kIxlp) * line_values(h);
}

// The caller's buffer when it holds `need` values, else one of our own.
std::span<double> work_buffer(std::span<double> given, std::int64_t need, std::vector<double>& own,
                              const std::string& name, const std::string& routine) {
    // A need below 1, as from a header with a zero size, still yields a span of one value, so that
    // ea_alloc is not asked for an empty array.
    if (need < 1) need = 1;
    // A caller's buffer that is too short is left untouched. The span then points into own, which
    // must therefore live as long as the span and must not be resized meanwhile.
    if (static_cast<std::int64_t>(given.size()) >= need) return given.first(static_cast<std::size_t>(need));
    ea_alloc(own, need, name, routine);
    return own;
}

// Reads a header value as a real number; the integer that get_from_idat hands back beside it is
// dropped.
double get_real(const Idat& h, std::string_view label) {
    double r = 0;
    std::int64_t i = 0;
    get_from_idat(h, label, r, i);
    return r;
}
// put_into_idat takes the value in both forms, so the nearest integer goes along with the real:
// 2.6 is passed as 2.6 and 3.
void put_real(Idat& h, std::string_view label, double value) {
    put_into_idat(h, label, value, static_cast<std::int64_t>(std::llround(value)));
}

}  // namespace

// ---- Statistics survey ----------------------------------------------------------------------------

namespace {

// The sums of one line of the survey window, values y1..y2: extremes, the sum, and the sums of the
// deviations from the image's first value (shift) and from the range's (gshift) with their
// squares. Two values at a time go into independent accumulators, which the compiler keeps in
// vector registers; the last one alone into the first.
using Two = double __attribute__((vector_size(16)));

// lmin and lmax come in with the extremes so far and the sums are added to, so calls line by line
// build up an image. value(p) takes pixel indices that count from 1. With y1 = 3 and y2 = 7 the
// pairs (3, 4) and (5, 6) go through the vector loop and 7 through the tail. shift must stay the
// same for a whole image and gshift for the whole range, or the sums of different lines could not
// be added.
template <typename Value>
void survey_line(std::int64_t y1, std::int64_t y2, const Value& value, double shift, double gshift, double& lmin,
                 double& lmax, double& sum, double& s1, double& s2, double& gs1, double& gs2) {
    const Two sh = {shift, shift}, gsh = {gshift, gshift};
    // Both lanes start from the extremes so far. In a window one pixel wide the second lane gets
    // no value at all, and it then ends with the old lmin and lmax instead of a false 0.
    Two lo = {lmin, lmin}, hi = {lmax, lmax}, t = {}, d1 = {}, d2 = {}, g1 = {}, g2 = {};
    std::int64_t p = y1;
    // The test on p + 1 keeps the second lane inside the window; with an odd number of pixels the
    // loop stops one short and leaves p at the last one.
    for (; p + 1 <= y2; p += 2) {
        const Two v = {value(p), value(p + 1)};
        lo = v < lo ? v : lo;
        hi = hi < v ? v : hi;
        t += v;
        const Two d = v - sh, g = v - gsh;
        d1 += d;
        d2 += d * d;
        g1 += g;
        g2 += g * g;
    }
    if (p <= y2) {
        const double v = value(p);
        lo[0] = std::min(lo[0], v);
        hi[0] = std::max(hi[0], v);
        t[0] += v;
        const double d = v - shift, g = v - gshift;
        d1[0] += d;
        d2[0] += d * d;
        g1[0] += g;
        g2[0] += g * g;
    }
    for (int j = 0; j < 2; ++j) {
        lmin = std::min(lmin, lo[j]);
        if (hi[j] > lmax) lmax = hi[j];
    }
    // The two lanes are joined only here, so the rounding of the last digits can differ from a sum
    // taken pixel by pixel.
    sum += t[0] + t[1];
    s1 += d1[0] + d1[1];
    s2 += d2[0] + d2[1];
    gs1 += g1[0] + g1[1];
    gs2 += g2[0] + g2[1];
}

// The worker of both surveys: with `open` it opens `file` itself ("OLD", read-only unless
// `headers`) and closes it at the end; else fnum is the caller's open pair and h its header.
void ec_survey_work(bool open, const std::int64_t& unit, std::int64_t& fnum, std::string_view file,
                    const std::int64_t& lbuf, std::span<double> buffer, Idat& h, std::string type,
                    std::int64_t& first, std::int64_t& last, std::span<std::int64_t> ixmax,
                    std::span<std::int64_t> iymax, const std::int64_t& npos, std::span<double> params,
                    std::int64_t count, std::string_view mode, bool& headers, bool& print, std::int64_t& ierr) {
    // The work runs in four stages: the mode word, the opening with the correction of range and
    // window, one pass over the images, and the results into params. Each image is reduced line by
    // line through survey_line into its own figures, which are printed, written to its header
    // (LOCAL) or merged into those of the range.
    ierr = 0;
    // The handle may already be 0 when a read or write has failed, and closeim is then left out. A
    // pair that the caller passed in stays open, as it is the caller's to close.
    auto fail = [&] {
        // A pair this survey opened is not left open behind a failure.
        if (open && fnum != 0) closeim(fnum, h);
        say(kTerminal, {"**ERROR: EC_SURVEY_WORK did not terminate correctly"});
        ierr = 1;
    };
    enum class Mode { Global, Common, Maxima, Local } m;
    const std::string w = tr(mode);
    // Upper-case first letters decide: one is enough for GLOBAL and LOCAL, while the words in M
    // need two. MI takes the range of values that the images have in common, MA the maximum of
    // each image with its position.
    if (w.starts_with("G")) {
        m = Mode::Global;
    } else if (w.starts_with("MI")) {
        m = Mode::Common;
    } else if (w.starts_with("MA")) {
        m = Mode::Maxima;
        // print and headers are references, so the caller sees them changed: this mode turns its
        // table on and the rewriting of headers off.
        print = true;
        headers = false;
    } else if (w.starts_with("L")) {
        m = Mode::Local;
    } else {
        say(unit, {"**ERROR: No correct mode found in EC_SURVEY_FILE_OPEN"});
        fail();
        return;
    }

    if (open) {
        h = Idat();
        // The LOCAL mode writes statistics back into the headers when headers is set, so the pair
        // must then be opened for writing; without headers it is read-only.
        h.idat(kReadonly) = headers ? 0 : 1;
        type.assign(4, ' ');
        std::int64_t l = lbuf;
        fnum = 0;
        openim(fnum, file, h, l, "OLD", type);
        if (fnum == 0) {
            say(kTerminal, {"**ERROR: Cannot open input file (EC_SURVEY_WORK)", "         File = " + tr(file)});
            fail();
            return;
        }
    } else if (fnum == 0) {
        say(kTerminal, {"**ERROR: Cannot read input header (EC_SURVEY_WORK)", "         File = " + tr(file)});
        fail();
        return;
    }
    bool complex = false;
    checkup(first, last, h, type, complex);
    // When the range holds more images than npos it is cut at location npos, because results are
    // stored by location and not by count. With npos = 10, images 5..20 become 5..10, while 12..30
    // are refused since nothing of that range would be left.
    if (m == Mode::Maxima && last - first + 1 > npos) {
        const std::string l1 = "**ERROR: Results array smaller than number of images (EC_SURVEY_WORK)";
        const std::string l2 = "         Maximum allowed = " + num(npos) + " < first specified = " + num(first);
        if (first > npos) {
            say(unit, {l1, l2});
            fail();
            return;
        }
        if (print) say(unit, {l1, l2, "         Using maximum allowed"});
        last = npos;
    }
    // Results go to index loc - 1, so both arrays must reach up to last even when the range starts
    // late: images 8..10 need 10 entries, not 3.
    if (m == Mode::Maxima &&
        (static_cast<std::int64_t>(ixmax.size()) < last || static_cast<std::int64_t>(iymax.size()) < last)) {
        say(unit, {"**ERROR: Results array smaller than number of images (EC_SURVEY_WORK)"});
        fail();
        return;
    }

    // After this neither the reading of the window nor the writing of the results can pass the end
    // of params, even when the caller's count is larger than the span.
    count = std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(params.size()));
    // The first four slots carry results only; they are cleared here and stay 0 when the survey
    // fails further down.
    for (std::int64_t i = 0; i < std::min<std::int64_t>(4, count); ++i) params[static_cast<std::size_t>(i)] = 0;
    // Slots 5 to 8 of params hold the window as x1, x2, y1, y2. A slot beyond count reads as 0,
    // which the limits below turn into the edge of the image, so a caller with four slots surveys
    // whole images.
    auto window = [&](std::int64_t k) {
        return k < count ? static_cast<std::int64_t>(std::llround(params[static_cast<std::size_t>(k)])) : 0;
    };
    const std::int64_t ix = h.idat(kIxlp), iy = h.idat(kIylp);
    // An upper limit that is not above the lower one means up to the edge. With 100 lines, x1 = 20
    // and x2 = 10 give 20..100, and so do x1 = x2 = 20. A start beyond the image, x1 = 150, ends
    // as the last line alone, 100..100. The order matters: x2 is settled before x1 is cut back to
    // the image.
    std::int64_t x1 = window(4), x2 = window(5), y1 = window(6), y2 = window(7);
    if (x1 < 1) x1 = 1;
    if (x2 <= x1 || x2 > ix) x2 = ix;
    if (y1 < 1) y1 = 1;
    if (y2 <= y1 || y2 > iy) y2 = iy;
    if (x1 > ix) x1 = ix;
    if (y1 > iy) y1 = iy;

    std::vector<double> own;
    const std::span<double> buf = work_buffer(buffer, buffer_need(h), own, "BUFFER", "EC_SURVEY");
    // Extremes start from the first value of the window; the moments are summed about the first
    // value of the image (and of the range), so that a large common offset costs no precision.
    double gmin = 0, gmax = 0, gsum = 0, gshift = 0, gs1 = 0, gs2 = 0;
    std::int64_t imn_global = 0;
    double best = 0;
    std::string t(4, ' '), name(80, ' '), history(228, ' ');
    // Pixels of the window in one image. For an image that is not empty the limits above leave at
    // least one line and one pixel, so the divisions by n are defined.
    const std::int64_t n = (x2 - x1 + 1) * (y2 - y1 + 1);
    auto heading = [&] {
        if (m == Mode::Maxima)
            write_line(unit, "         IMAGE     MAXIMUM      X-POS      Y-POS");
        else
            write_line(unit, "         IMAGE     MAXIMUM     MINIMUM       TOTAL     AVERAGE       SIGMA  ");
    };
    // Decides the number style for a whole row: plain decimals while both extremes and the total
    // are below 1e5 in size. A total of 250000 puts the row into exponent form, even if its
    // extremes are small.
    auto fixed = [](double a, double b, double c) {
        return std::fabs(a) < 1e5 && std::fabs(b) < 1e5 && std::fabs(c) < 1e5;
    };
    auto fmt = [](double v, bool f) {
        char s[64];
        std::snprintf(s, sizeof s, f ? "%12.3f" : "%12.3E", v);
        return std::string(s);
    };
    for (std::int64_t loc = first; loc <= last; ++loc) {
        // These start anew for each image, while gs1 and gs2, declared outside the loop, go on
        // over the range.
        double lmin = 0, lmax = 0, sum = 0, shift = 0, s1 = 0, s2 = 0;
        bool started = false;
        rdatim(fnum, h, loc, false, false, t, name, history);
        if (fnum == 0) {
            say(kTerminal, {"**ERROR: Cannot read input header (EC_SURVEY_WORK)", "         File = " + tr(file)});
            fail();
            return;
        }
        // The type word of this image decides, not that of the pair, so the choice between plain
        // values and moduli is made again for each location.
        complex = is_comp(t);
        if (loc == first && print) {
            datpr(h);
            histpr(h);
            if (complex) say(unit, {" **WARNING: Image is complex. Will work with modulus"});
            write_empty(unit);
            heading();
            write_empty(unit);
        }
        // The lines are read from 1 to IXLP whatever the window is; those outside x1..x2 are
        // passed over after reading and reach neither the sums nor the extremes.
        for (std::int64_t line = 1; line <= ix; ++line) {
            std::int64_t is = 0, ie = 0;
            readim(fnum, buf, line, h, false, false, is, ie);
            if (fnum == 0) {
                say(kTerminal, {"**ERROR: Cannot read input image (EC_SURVEY_WORK)", "         File = " + tr(file)});
                fail();
                return;
            }
            if (line < x1 || line > x2) continue;
            const double* row = buf.data() + (is - 1);
            const auto real = [row](std::int64_t p) { return row[p - 1]; };
            const auto modulus = [row](std::int64_t p) {
                const double a = row[2 * (p - 1)], b = row[2 * (p - 1) + 1];
                return std::sqrt(a * a + b * b);
            };
            const auto value = [&](std::int64_t p) { return complex ? modulus(p) : real(p); };
            // The first window line seeds the extremes from a real pixel; starting from 0 would
            // give a false maximum for an image of negative values. The position is set here as
            // well, because a maximum sitting on this very pixel never makes lmax rise and the
            // search below would not run.
            if (!started) {
                started = true;
                lmin = lmax = shift = value(y1);
                if (loc == first) gshift = shift;
                if (m == Mode::Maxima) {
                    ixmax[static_cast<std::size_t>(loc - 1)] = line;
                    iymax[static_cast<std::size_t>(loc - 1)] = y1;
                }
            }
            // Kept to see whether this line raised the maximum, since survey_line returns the new
            // value but not its place.
            const double before = lmax;
            if (complex) survey_line(y1, y2, modulus, shift, gshift, lmin, lmax, sum, s1, s2, gs1, gs2);
            else survey_line(y1, y2, real, shift, gshift, lmin, lmax, sum, s1, s2, gs1, gs2);
            // The position of the maximum: its first place on the line where it rose.
            if (m == Mode::Maxima && lmax > before) {
                // The search looks for the value survey_line has just found, and stops at y2 at
                // the latest. As lmax must rise strictly, equal maxima keep the earliest place in
                // line order: 3, 9, 9 from pixel 1 on give position 2, and a later line with
                // another 9 changes nothing.
                std::int64_t p = y1;
                while (p < y2 && !(value(p) == lmax)) ++p;
                ixmax[static_cast<std::size_t>(loc - 1)] = line;
                iymax[static_cast<std::size_t>(loc - 1)] = p;
            }
        }
        // With the values 1000001, 1000002 and 1000003 the shift is 1000001 and the deviations are
        // 0, 1 and 2. That makes s1 = 3 and s2 = 5, so the average is 1000001 + 3/3 = 1000002 and
        // the variance (5 - 9/3)/2 = 1, worked out without squares of large numbers.
        const double avg = shift + s1 / static_cast<double>(n);
        // Rounding can push the difference slightly below 0, which the square root could not take,
        // hence the limit at 0. A window of one pixel has no spread and would divide by 0.
        const double var =
            n > 1 ? std::max(0.0, (s2 - s1 * s1 / static_cast<double>(n)) / static_cast<double>(n - 1)) : 0.0;
        // A variance up to 1e-6 counts as that of a constant image and is reported as a sigma of
        // exactly 0.
        const double sigma = var <= 1e-6 ? 0.0 : std::sqrt(var);
        // rdatim has filled h, t, name and history for this location, so the header goes back with
        // its own contents and new statistics. The pair must have been opened for writing.
        if (m == Mode::Local && headers) {
            put_idat_statistics(h, avg, sigma, lmin, lmax);
            wdatim(fnum, h, loc, "", "OLD", history, buf, false, false, t, name);
            if (fnum == 0) {
                say(kTerminal, {"**ERROR: Cannot dump updated header (EC_SURVEY_WORK)", "         File = " + tr(file)});
                fail();
                return;
            }
        }
        if (print) {
            char head[32];
            std::snprintf(head, sizeof head, "       %7lld", static_cast<long long>(loc));
            std::string row = head;
            if (m == Mode::Maxima) {
                char rest[64];
                std::snprintf(rest, sizeof rest, "%12.3f%11lld%11lld", lmax,
                              static_cast<long long>(ixmax[static_cast<std::size_t>(loc - 1)]),
                              static_cast<long long>(iymax[static_cast<std::size_t>(loc - 1)]));
                row += rest;
            } else {
                const bool f = fixed(lmax, lmin, sum);
                row += fmt(lmax, f) + fmt(lmin, f) + fmt(sum, f) + fmt(avg, f) + fmt(sigma, f);
            }
            write_line(unit, row);
        }
        // best starts at 0, so the first image has to set it without a comparison; otherwise a
        // range whose maxima are all negative would name no image. Equal maxima keep the earlier
        // image.
        if (m == Mode::Maxima && (loc == first || lmax > best)) {
            best = lmax;
            imn_global = loc;
        }
        // The first image seeds the range's extremes, so that the comparisons that follow never
        // meet the starting zeros.
        if (loc == first) {
            gmin = lmin;
            gmax = lmax;
        }
        gsum += sum;
        // The common range is the largest minimum up to the smallest maximum: images of 0..10 and
        // 3..12 give 3..10. Images without overlap give a minimum above the maximum, for example
        // 0..2 and 5..9 give 5 and 2.
        if (m == Mode::Common) {
            gmin = std::max(gmin, lmin);
            gmax = std::min(gmax, lmax);
        } else {
            gmin = std::min(gmin, lmin);
            gmax = std::max(gmax, lmax);
        }
    }
    const std::int64_t nloc = last - first + 1;
    // A table of more than 20 images gets its heading a second time, above the global line.
    if (print && nloc > 20) {
        write_empty(unit);
        heading();
    }
    double gavg = 0, gvar = 0, gsigma = 0;
    if (m == Mode::Global || m == Mode::Common) {
        // gs1 and gs2 were taken about one value for the whole range, so they can be used directly
        // over nloc · n pixels. The sums of single images could not simply be added, since each
        // has a shift of its own.
        const double mm = static_cast<double>(nloc * n);
        gavg = gshift + gs1 / mm;
        gvar = mm > 1 ? std::max(0.0, (gs2 - gs1 * gs1 / mm) / (mm - 1)) : 0.0;
        gsigma = gvar <= 1e-6 ? 0.0 : std::sqrt(gvar);
        headers = false;
        if (print) {
            const bool f = fixed(gmax, gmin, gsum);
            write_empty(unit);
            write_line(unit, " Global       " + fmt(gmax, f) + fmt(gmin, f) + fmt(gsum, f) + fmt(gavg, f) + fmt(gsigma, f));
        }
    }
    if (m == Mode::Maxima) {
        // In this mode the value handed back as the maximum is the one printed with its image,
        // line and pixel.
        gmax = best;
        char s[96];
        std::snprintf(s, sizeof s, "Global %7lld%12.3f%11lld%11lld", static_cast<long long>(imn_global), best,
                      static_cast<long long>(imn_global > 0 ? ixmax[static_cast<std::size_t>(imn_global - 1)] : 0),
                      static_cast<long long>(imn_global > 0 ? iymax[static_cast<std::size_t>(imn_global - 1)] : 0));
        write_empty(unit);
        write_line(unit, s);
    }
    if (open) closeim(fnum, h);
    // The order in params is maximum, minimum, average, variance, sigma, as far as count reaches.
    // The fifth slot came in as x1 and goes out as sigma, so a caller that surveys again with the
    // same params must set the window anew. LOCAL and MAXIMA leave average, variance and sigma at
    // 0, as those modes work out no figures for the range.
    const double results[5] = {gmax, gmin, gavg, gvar, gsigma};
    for (std::int64_t i = 0; i < std::min<std::int64_t>(5, count); ++i)
        params[static_cast<std::size_t>(i)] = results[i];
}

}  // namespace

// Surveys a file by name: the worker opens the pair, uses a header that lives only for this call,
// and closes the pair on success and on failure. The size of params serves as the count, so eight
// slots are needed to pass a window and five to get sigma back.
void ec_survey(const std::int64_t& unit, const std::int64_t&, const std::int64_t& lbuf, std::string_view file,
               std::span<double> buffer, std::int64_t& first, std::int64_t& last, std::span<std::int64_t> ixmax,
               std::span<std::int64_t> iymax, const std::int64_t& npos, std::span<double> params,
               std::string_view mode, bool& headers, bool& print, std::int64_t& ierr) {
    Idat h;
    std::int64_t fnum = 0;
    ec_survey_work(true, unit, fnum, file, lbuf, buffer, h, "    ", first, last, ixmax, iymax, npos, params,
                   static_cast<std::int64_t>(params.size()), mode, headers, print, ierr);
}

// Surveys a pair the caller has already opened and leaves it open. The buffer mode comes from the
// header's LBUF. The worker gets an empty file name, so its messages show none.
void ec_survey_file_open(const std::int64_t& unit, std::int64_t& fnum, std::span<double> buffer, Idat& idat,
                         std::string_view, std::string_view type, std::int64_t& first, std::int64_t& last,
                         std::string_view mode, bool& headers, bool& print, std::span<std::int64_t> ixmax,
                         std::span<std::int64_t> iymax, const std::int64_t& npos, std::span<double> params,
                         const std::int64_t& nparams, std::int64_t& ierr) {
    // The worker changes the header as it goes from image to image. Working on a copy means that
    // the caller's idat is left alone after a failure and takes the new state only when ierr is 0.
    Idat h = idat;
    ec_survey_work(false, unit, fnum, "", h.idat(kLbuf), buffer, h, std::string(type), first, last, ixmax, iymax,
                   npos, params, nparams, mode, headers, print, ierr);
    if (ierr == 0) idat = h;
}

// ---- Copy -----------------------------------------------------------------------------------------

void ec_copyim(const std::int64_t& unit, const bool& flag, const std::int64_t& lbuf, std::string_view file_in,
               std::span<double> buffer, Idat& idat_in, std::int64_t& first_in, std::int64_t& last_in,
               std::string& history_in, std::string& type_in, std::string& status_in, std::string& name_in,
               std::string_view file_out, Idat& idat_out, std::int64_t& first_out, std::int64_t& last_out,
               std::string& history_out, std::string& type_out, std::string& status_out, std::string& name_out,
               std::string_view label, std::int64_t& ierr) {
    // The copy opens the input, settles where the output goes (the same pair, an existing file or
    // a new one), brings the headers of the images it will not write to the new volume sizes, and
    // then copies image by image in ascending order. Success leaves ierr at 0 and both headers
    // empty; a failure gives -1.
    const std::string routine = "EC_COPY";
    ierr = 0;
    std::string created;  // an output this call creates, removed again after a failure
    std::int64_t num_in = 0, num_out = 0;
    // After this both handles are 0, so each use is followed by a return. The default unit is the
    // terminal; the refusal of overlapping locations passes the caller's unit instead.
    auto fatal = [&](std::initializer_list<std::string> lines, std::int64_t u = kTerminal) {
        say(u, lines);
        // Every pair this call opened is closed (a pair shared by input and output once).
        excore_detail::release_pairs({{&num_in, &idat_in}, {&num_out, &idat_out}});
        if (!created.empty()) {
            std::int64_t derr = 0;
            delete_image_files(created, derr);
        }
        errline(routine);
        ierr = -1;
    };
    idat_out = Idat{};
    // The incoming header carries one request: with LOCOLD at -1, each copied image gets the
    // location it came from in that slot. It has to be read before the header is emptied on the
    // next line.
    const bool origin = get_real(idat_in, "LOCOLD") == -1.0;
    idat_in = Idat{};

    bool same = same_name(file_in, file_out);
    bool in_file = false;
    // When both names are the same, one pair serves for reading and writing and must be writable;
    // a separate input is opened read-only.
    idat_in.idat(kReadonly) = same ? 0 : 1;
    set_text(status_in, "OLD");
    std::int64_t l = lbuf;
    std::string tin(4, ' ');
    openim(num_in, file_in, idat_in, l, "OLD", tin);
    if (num_in == 0) {
        fatal({"**ERROR: Cannot open input file (" + routine + ")", "         File = " + tr(file_in)});
        return;
    }
    std::int64_t ix = 0, iy = 0, iz = 0, i4 = 0, i5 = 0, i6 = 0;
    get_idat_img_size(idat_in, ix, iy, iz, i4, i5, i6);
    // A section count below 1 is taken as that of a plain 2D image, so that the volume sizes
    // worked out later start from at least one section.
    if (iz < 1) {
        iz = 1;
        idat_in.idat(kIzlp) = 1;
    }
    bool complex = false;
    checkup(first_in, last_in, idat_in, type_in, complex);
    set_text(type_in, tr(tin));
    set_text(type_out, tr(tin));

    std::int64_t earlier = 0, kept = 0;
    std::int64_t ox = ix, oy = iy, oz = iz, o4 = i4;
    if (same) {
        // Copying a range onto itself leaves nothing to do. The pair is closed as read-only, so
        // its header is not written back, and ierr stays 0.
        if (first_out == 0 || first_out == first_in) {
            idat_in.idat(kReadonly) = 1;
            closeim(num_in, idat_in);
            idat_in = Idat{};
            return;
        }
        in_file = true;
        same = false;
        last_out = last_in + first_out - first_in;
        // Images are copied in ascending order, so an output range that starts inside the input
        // would overwrite images before they are read: 1..5 onto 3..7 writes 3 while 3 is still to
        // be read. Moving down works: with 3..6 onto 1..4, image 3 has been copied before location
        // 3 is written.
        if (first_in < first_out && first_out <= last_in) {
            fatal({"**ERROR: Overlapping locations (" + routine + ")", "         File = " + tr(file_in)}, unit);
            return;
        }
        set_text(status_out, tr(status_in));
        // From here on both headers and both handles stand for one open pair, which must be closed
        // once.
        idat_out = idat_in;
        num_out = num_in;
        earlier = idat_in.idat(kIfol) + 1;
        kept = 0;
    } else {
        bool exists = false;
        filexist(std::string(file_out), exists, 2);
        if (exists) {
            Idat q;
            std::string qh(228, ' '), qt(4, ' '), qn(80, ' ');
            std::int64_t loc1 = 1, qx = 0, qy = 0, n2d = 0, kind = 0, qerr = 0;
            get_korvex_file_info(unit, loc1, file_out, q, qh, qt, qn, flag, qx, qy, n2d, kind, qerr);
            if (qerr != 0 || n2d < 1) {
                // An output whose header cannot be read is neither replaced nor written into.
                fatal({"**ERROR: Cannot get file information (" + routine + ")", "         File = " + tr(file_out)});
                return;
            }
            earlier = n2d;
            // One pair holds images of one type and size. A file that differs is therefore
            // replaced as NEW, and the count of its stored images goes back to 0.
            if (tr(qt) != tr(tin) || qx != ix || qy != iy) {
                set_text(status_out, "NEW");
                kept = 0;
                if (first_out > 1) {
                    say(kTerminal, {"**WARNING: Existing output file does not match with input",
                                    "           (" + routine + ")", "           Input file  = " + tr(file_in),
                                    "           Dimensions  = " + num(ix) + " " + num(iy) + " " + tr(tin),
                                    "           Output file = " + tr(file_out),
                                    "           Dimensions  = " + num(qx) + " " + num(qy) + " " + tr(qt),
                                    "           Output file will be overwritten starting with output location = 1"});
                    // The range moves down as a block, so its length stays the same: locations
                    // 5..8 become 1..4. A last_out of 0 means that none was given and is left at
                    // 0.
                    if (last_out != 0) last_out = last_out - first_out + 1;
                    first_out = 1;
                }
                earlier = 0;  // the replaced pair's locations are gone
            } else {
                set_text(status_out, "OLD");
                // The number of images the file already holds. It is compared at the end with the
                // last location written, to see whether the copy went beyond them.
                kept = q.idat(kIfol) + 1;
            }
        } else {
            set_text(status_out, "NEW");
            earlier = kept = 0;
            if (first_out > 1) {
                say(kTerminal, {"**WARNING: First output location wanted is " + num(first_out),
                                "           but output file = " + tr(file_out), "           does not yet exist.",
                                "           First output location corrected to 1"});
                if (last_out != 0) last_out = last_out - first_out + 1;
                first_out = 1;
            }
        }
        idat_out = Idat{};
        put_idat_img_size_3d(idat_out, ix, iy, iz);
        idat_out.idat(kReadonly) = 0;
        std::int64_t lo = lbuf;
        std::string to = tr(tin);
        openim(num_out, file_out, idat_out, lo, tr(status_out), to);
        if (num_out == 0) {
            fatal({"**ERROR: Cannot open output file (" + routine + ")", "         File = " + tr(file_out)});
            return;
        }
        // Only a file that was not there before is marked for removal; a file that existed, even
        // one that is being replaced, is not deleted after a failure.
        if (!exists) created = tr(file_out);
        checkout(first_in, last_in, first_out, last_out);
        get_idat_img_size_4d(idat_out, ox, oy, oz, o4);
    }

    bool update = false;
    std::int64_t cerr = 0;
    checkout_2d_3d(first_in, last_in, iz, i4, earlier, first_out, last_out, oz, o4, update, in_file, cerr);
    // A file whose images do not make whole volumes is a stack of 2D images.
    if (oz > 1 && oz * o4 != std::max(earlier, last_out)) oz = 1;

    std::string t(4, ' '), nm(80, ' '), hs(228, ' ');
    // Images outside the written range still carry the old volume sizes, so their headers are
    // rewritten here before any data is copied. With 10 stored images and a copy onto 8..12,
    // headers 1..7 are updated; 8..12 are skipped, because the copy writes them itself.
    if (update) {
        std::int64_t& nu = in_file ? num_in : num_out;
        const std::string fname = tr(in_file ? file_in : file_out);
        for (std::int64_t loc = 1; loc <= std::max(earlier, last_out); ++loc) {
            if (loc >= first_out && loc <= last_out) continue;
            if (loc > earlier) continue;  // nothing stored there yet
            // A fresh copy for each location, so that read_head does not disturb the header the
            // copy loop goes on with.
            Idat u = in_file ? idat_in : idat_out;
            read_head(nu, loc, u, t, nm, hs);
            if (nu == 0) {
                fatal({std::string(in_file ? "**ERROR: Cannot read input header" : "**ERROR: Cannot read output header") +
                           " (" + routine + ")",
                       "         File = " + fname + "," + num(loc)});
                return;
            }
            put_idat_img_size_3d(u, ox, oy, oz);
            write_head(nu, loc, u, t, nm, label, "OLD", hs);
            if (nu == 0) {
                fatal({std::string(in_file ? "**ERROR: Cannot update input header"
                                           : "**ERROR: Cannot update output header") +
                           " (" + routine + ")",
                       "         File = " + fname + "," + num(loc)});
                return;
            }
        }
    }

    // An alias of the handle that is written through. A failed write clears the handle, so one
    // test on wnum covers both the shared and the separate pair.
    std::int64_t& wnum = in_file ? num_in : num_out;
    const std::string wfile = tr(in_file ? file_in : file_out);
    const std::int64_t section = ix * iy * (complex ? 2 : 1);
    // With LBUF -1 the images go line by line through a buffer of one line; otherwise whole
    // sections pass through getplane and dumplane and the buffer must hold one of them, for COMP
    // with two values per pixel.
    const bool whole = idat_in.idat(kLbuf) != -1;
    std::vector<double> own;
    const std::span<double> buf =
        work_buffer(buffer, whole ? section : iy * (complex ? 2 : 1), own, "BUFFER", routine);
    std::int64_t last_written = 0;
    for (std::int64_t k = first_in; k <= last_in; ++k) {
        // Input and output locations run in step: with first_in = 4 and first_out = 1, image 6
        // goes to location 3.
        const std::int64_t m = first_out + (k - first_in);
        std::int64_t aerr = 0;
        if (whole) {
            getplane(num_in, idat_in, k, buf, t, nm, hs);
            if (num_in == 0) {
                fatal({"**ERROR: Cannot read input image (" + routine + ")", "         File = " + tr(file_in) + "," + num(k)});
                return;
            }
            if (in_file) {
                // One header is enough here. The whole section is already in buf, so idat_in can
                // be changed and written at m before the next getplane fills it again for k + 1.
                put_idat_img_size_3d(idat_in, ox, oy, oz);
                if (origin) put_real(idat_in, "LOCOLD", static_cast<double>(k));
                takeover_add_head(num_in, idat_in, k, num_in, idat_in, m, aerr);
                dumplane(num_in, idat_in, m, label, tr(status_in), hs, buf, t, nm);
            } else {
                takeover_add_head(num_in, idat_in, k, num_out, idat_out, m, aerr);
                takeover(idat_in, nm, hs, idat_out, name_out, history_out);
                takeover_statistics(idat_in, idat_out);
                // Sizes, origin and type are set after takeover, so that they have the last word
                // in the output header whatever was carried over from the input.
                put_idat_img_size_3d(idat_out, ox, oy, oz);
                if (origin) put_real(idat_out, "LOCOLD", static_cast<double>(k));
                put_into_idat_type(idat_out, t);
                dumplane(num_out, idat_out, m, label, tr(status_out), history_out, buf, t, name_out);
            }
            if (wnum == 0) {
                fatal({"**ERROR: Cannot dump output image (" + routine + ")", "         File = " + wfile + "," + num(m)});
                return;
            }
        } else {
            rdatim(num_in, idat_in, k, false, false, t, nm, hs);
            if (num_in == 0) {
                fatal({"**ERROR: Cannot read input header (" + routine + ")", "         File = " + tr(file_in) + "," + num(k)});
                return;
            }
            Idat& w = idat_out;
            if (in_file) {
                // A second header of the same pair for the location written.
                const Idat keep = w;
                // Reads at k and writes at m alternate line by line, so one header cannot stand
                // for both locations at once.
                w = idat_in;
                w.idat(kLbuf) = keep.idat(kLbuf);
            }
            std::string wt = t;
            rdatim(wnum, w, m, true, false, wt, nm, hs);
            if (wnum == 0) {
                fatal({"**ERROR: Cannot initialize output header (" + routine + ")", "         File = " + wfile + "," + num(m)});
                return;
            }
            // Line n is written before line n + 1 is read, which is why a buffer of a single line
            // is enough for an image of any size.
            for (std::int64_t n = 1; n <= idat_in.idat(kIxlp); ++n) {
                std::int64_t is = 0, ie = 0;
                readim(num_in, buf, n, idat_in, false, false, is, ie);
                if (num_in == 0) {
                    fatal({"**ERROR: Cannot read input line # " + num(n) + " of loc #",
                           "         " + tr(file_in) + "," + num(k), "         (" + routine + ")"});
                    return;
                }
                writim(wnum, buf, n, w, false, false);
                if (wnum == 0) {
                    fatal({"**ERROR: Cannot write line # " + num(n) + " to loc #", "         " + wfile + "," + num(m),
                           "         (" + routine + ")"});
                    return;
                }
            }
            std::string wname = nm, whist = hs;
            if (in_file) {
                takeover_add_head(num_in, idat_in, k, num_in, w, m, aerr);
            } else {
                takeover_add_head(num_in, idat_in, k, num_out, w, m, aerr);
                takeover(idat_in, nm, hs, w, name_out, history_out);
                takeover_statistics(idat_in, w);
                wname = name_out;
                whist = history_out;
            }
            put_idat_img_size_3d(w, ox, oy, oz);
            if (origin) put_real(w, "LOCOLD", static_cast<double>(k));
            put_into_idat_type(w, t);
            wdatim(wnum, w, m, label, tr(in_file ? status_in : status_out), whist, buf, false, false, t, wname);
            if (wnum == 0) {
                fatal({"**ERROR: Cannot write to output header (" + routine + ")", "         File = " + wfile + "," + num(m)});
                return;
            }
        }
        // The caller gets back the history and name read last, so after several images these
        // belong to the last one.
        set_text(history_in, tr(hs));
        set_text(name_in, tr(nm));
        last_written = m;
    }

    if (in_file) {
        if (last_written > kept && last_written > idat_in.idat(kIfol)) idat_in.idat(kImn) = last_written;
        closeim(num_in, idat_in);
    } else {
        closeim(num_in, idat_in);
        // IMN is changed only when the copy went beyond the stored images: with 10 kept and 7 as
        // the last location written it stays as it is, with 12 it becomes 12.
        if (last_written > kept) idat_out.idat(kImn) = last_written;
        closeim(num_out, idat_out);
    }
    // The pairs are closed, so the caller receives empty headers rather than ones that still name
    // a handle.
    idat_in = Idat{};
    idat_out = Idat{};
}

// ---- Type conversion ------------------------------------------------------------------------------

void ec_convert(const std::int64_t& unit, const std::int64_t& lbuf, std::string& label, const bool&,
                std::string_view file_in, std::span<double> buffer_in, Idat& idat_in, std::int64_t& first_in,
                std::int64_t& last_in, std::string& history_in, std::string& type_in, std::string& status_in,
                std::string& name_in, std::string_view file_out, std::span<double> buffer_out, Idat& idat_out,
                std::int64_t& first_out, std::int64_t& last_out, std::string& history_out, std::string& type_out,
                std::string& status_out, std::string& name_out, std::string& mode, std::span<double> params,
                bool& scale, const bool& print, std::int64_t& ierr) {
    // A real input is converted by type_out alone. For a complex input the mode word comes first
    // and type_out counts only when no known word is given. After that each image is read line by
    // line, converted into the output buffer and written, and its header follows last.
    const std::string routine = "EC_CONVERT";
    ierr = 0;
    idat_in = Idat{};
    idat_out = Idat{};
    // None passes both parts of a complex value on unchanged, and it is also what a real input
    // keeps.
    enum class Kind { None, Real, Imag, Amplitude, Power, Phase } kind = Kind::None;
    // The warnings about clipped values are given once per call for each end of the range, not
    // once per image or line.
    bool warn_high = true, warn_low = true;
    std::string created;  // an output this call creates, removed again after a failure
    std::int64_t num_in = 0, num_out = 0;
    auto failed = [&](std::initializer_list<std::string> lines) {
        say(kTerminal, lines);
        // Every pair this call opened is closed again, the input first.
        excore_detail::release_pairs({{&num_in, &idat_in}, {&num_out, &idat_out}});
        if (!created.empty()) {
            std::int64_t derr = 0;
            delete_image_files(created, derr);
        }
        ierr = 1;
    };

    idat_in.idat(kReadonly) = 1;
    set_text(status_in, "OLD");
    std::int64_t l = lbuf;
    std::string tin = type_in.substr(0, std::min<std::size_t>(4, type_in.size()));
    tin.resize(4, ' ');
    openim(num_in, file_in, idat_in, l, "OLD", tin);
    if (num_in == 0) {
        failed({"**ERROR: Cannot open input file " + tr(file_in)});
        return;
    }
    bool complex = false;
    checkup(first_in, last_in, idat_in, type_in, complex);
    complex = is_comp(tin) || complex;
    const std::int64_t nimages = idat_in.idat(kIfol) + 1;
    const bool blank_label = len_ch(label) == 0;
    // A label supplied by the caller is kept. The test for a blank one was made beforehand, so it
    // does not depend on what is put into label here.
    auto put_label = [&](const std::string& s) {
        if (blank_label) set_text(label, s);
    };
    // A copy, because mode may be overwritten below with REAL_PART or IMAG_PART while later tests
    // still need the caller's word.
    const std::string md = tr(mode);
    std::string out4 = tr(std::string_view(type_out).substr(0, std::min<std::size_t>(4, type_out.size())));
    const std::string in4 = tr(tin);
    const bool mode_word = md == "REAL" || md == "IMAG" || md == "PHASE" || md == "POWER" || md == "AMPLITUDE";

    if (!complex) {
        // These words pick a part of a complex value, so they are refused for an input that has
        // none.
        if (mode_word) {
            failed({"*ERROR: Incorrect format to convert a non-complex (" + in4 + ") image (" + routine + ")"});
            return;
        }
        if (out4 == "COMP") {
            say(kTerminal, {"**NOTE: The output images will contain the image densities",
                            "        in the real part of the complex images. The imaginary",
                            "        parts will be set to zero."});
            write_empty(kTerminal);
            write_free(kTerminal, "        The output images will NOT contain the Fourier transforms");
            write_free(kTerminal, "        To get the Fourier transform use command FOURIER-TRANSFORM");
            write_empty(kTerminal);
            put_label("CONVERT/COMP");
        } else if (out4 == "LONG" || out4 == "INTG" || out4 == "PACK" || out4 == "REAL") {
            put_label("CONVERT/" + out4);
        } else {
            failed({"*ERROR: Unknown format specified: " + out4 + " (" + routine + ")"});
            return;
        }
    } else {
        auto strange = [&](const std::string& t) {
            say(kTerminal, {"**WARNING: Strange format (" + t + ") to convert complex images.",
                            "           The output images will contain the real parts of",
                            "           the complex images stored in " + t + " format."});
            write_empty(kTerminal);
        };
        // A mode word overrides the wanted type: AMPLITUDE with type_out PACK still gives a REAL
        // output. type_out is set to the type really used once the choice has been made.
        if (md == "AMPLITUDE") {
            kind = Kind::Amplitude, out4 = "REAL", put_label("CONVERT/AMPLITUDE");
        } else if (md == "IMAG") {
            kind = Kind::Imag, out4 = "REAL", put_label("CONVERT/IMAGINARY_PART"), set_text(mode, "IMAG_PART");
        } else if (md == "PHASE") {
            kind = Kind::Phase, out4 = "REAL", put_label("CONVERT/PHASE");
        } else if (md == "POWER") {
            kind = Kind::Power, out4 = "REAL", put_label("CONVERT/POWER");
        } else if (md == "REAL") {
            kind = Kind::Real, out4 = "REAL", put_label("CONVERT/REAL_PART");
        } else if (out4 == "COMP") {
            put_label("CONVERT/COMPD");
        } else if (out4 == "REAL") {
            kind = Kind::Real;
            say(kTerminal, {"**NOTE: The output images will contain the real parts of the",
                            "        complex images stored in REAL format."});
            write_empty(kTerminal);
            put_label("CONVERT/REAL_PART");
            set_text(mode, "REAL_PART");
        } else if (out4 == "LONG" || out4 == "INTG" || out4 == "PACK") {
            // An integer type keeps the real parts only, and clip brings them into the range of
            // that type.
            kind = Kind::Real;
            strange(out4);
            put_label("CONVERT/" + out4 + "/REAL_PART");
            set_text(mode, "REAL_PART");
        } else {
            failed({"*ERROR: Unknown format specified: " + out4 + " (" + routine + ")"});
            return;
        }
        set_text(type_out, out4);
    }

    // The output pair.
    if (tr(status_out) != "OLD") set_text(status_out, "UNKNOWN");
    // Writing from location 2 on assumes that earlier images are there, so the file is asked for
    // as OLD instead of being created when it is absent.
    if (first_out >= 2) set_text(status_out, "OLD");
    put_idat_img_size_3d(idat_out, idat_in.idat(kIxlp), idat_in.idat(kIylp), std::max<std::int64_t>(1, idat_in.idat(kIzlp)));
    std::int64_t lo = lbuf;
    std::string to = out4;
    to.resize(4, ' ');
    bool out_exists = false;
    // Asked before opening, because afterwards the file is there in either case and a new one
    // could no longer be told from an old one.
    filexist(tr(file_out), out_exists, 2);
    openim(num_out, file_out, idat_out, lo, tr(status_out), to);
    if (num_out == 0) {
        failed({"**ERROR: Cannot open output file " + tr(file_out)});
        return;
    }
    if (!out_exists) created = tr(file_out);
    // Lines are moved one for one: an existing output must have the input's image size.
    if (idat_out.idat(kIxlp) != idat_in.idat(kIxlp) || idat_out.idat(kIylp) != idat_in.idat(kIylp)) {
        failed({"**ERROR: Output image size differs from the input (" + routine + ")",
                "         Input  = " + num(idat_in.idat(kIxlp)) + " x " + num(idat_in.idat(kIylp)),
                "         Output = " + num(idat_out.idat(kIxlp)) + " x " + num(idat_out.idat(kIylp)) + " " +
                    tr(file_out)});
        return;
    }
    checkout(first_in, last_in, first_out, last_out);

    double vmax = 0, vmin = 0;
    // Only integer outputs have a fixed range to scale onto. For the others the caller's flag is
    // cleared, as scale is a reference.
    if (scale && !(out4 == "PACK" || out4 == "INTG" || out4 == "LONG")) scale = false;
    if (scale) {
        const std::int64_t mcount = last_in - first_in + 1;
        std::vector<std::int64_t> px, py;
        ea_alloc(px, nimages, "IXMAX", routine);
        ea_alloc(py, nimages, "IYMAX", routine);
        std::vector<double> sp(8, 0.0);
        // Slots 5 to 8 give the survey the whole image as its window. One GLOBAL survey covers
        // first_in..last_in, and its maximum and minimum come back in the first two slots.
        sp[4] = 1;
        sp[5] = static_cast<double>(idat_in.idat(kIxlp));
        sp[6] = 1;
        sp[7] = static_cast<double>(idat_in.idat(kIylp));
        std::int64_t f = first_in, la = last_in, serr = 0, zero = 0;
        bool headers = false, sprint = false;
        ec_survey(unit, zero, lbuf, file_in, {}, f, la, px, py, mcount, sp, "GLOBAL    ", headers, sprint, serr);
        if (serr != 0) {
            // A failed survey does not end the conversion: it goes on without scaling, and values
            // beyond the integer range are clipped.
            say(kTerminal, {"**WARNING: EC_SURVEY did not terminate correctly", "           No scaling used"});
            scale = false;
        } else {
            vmax = sp[0];
            vmin = sp[1];
        }
    }

    std::vector<double> own_in, own_out;
    const std::span<double> bin = work_buffer(buffer_in, buffer_need(idat_in), own_in, "BUFFER_IN", routine);
    const bool out_comp = out4 == "COMP";
    // A real output of the input's line layout, when neither buffer is the caller's, is converted
    // in the input buffer and written from there: one buffer less to fill.
    const bool shared = !out_comp && !own_in.empty() && buffer_need(idat_out) == buffer_need(idat_in) &&
                        static_cast<std::int64_t>(buffer_out.size()) < buffer_need(idat_out) &&
                        line_values(idat_out) == line_values(idat_in);
    // Converting in place needs as many values per line going out as coming in, so COMP to REAL,
    // with two values against one, takes a second buffer. A large enough output buffer of the
    // caller is used as well, so that the result ends up there.
    const std::span<double> bout =
        shared ? bin : work_buffer(buffer_out, buffer_need(idat_out), own_out, "BUFFER_OUT", routine);
    // The bounds for phases in degrees, -180 and 180 where params does not give them; they matter
    // only in the PHASE mode.
    const double plo = params.size() > 0 ? params[0] : -180.0, phi = params.size() > 1 ? params[1] : 180.0;
    std::string t(4, ' ');
    // The value range of an integer output: values beyond it are set to its ends, with a warning
    // the first time each end is passed; a real output takes every value as it is.
    struct Range {
        double lo, hi;
        const char *low, *high;
    };
    const bool integer = out4 == "PACK" || out4 == "INTG" || out4 == "LONG";
    const Range range = out4 == "PACK"   ? Range{0, 255, "**WARNING: Density values < 0 set to zero",
                                                 "**WARNING: Density values > 255 set to 255"}
                        : out4 == "INTG" ? Range{-32768, 32767, "**WARNING: Density values < 32768 set to -32768",
                                                 "**WARNING: Density values > 32767 set to 32767"}
                                         : Range{-2147483648.0, 2147483647.0,
                                                 "**WARNING: Density values < -2**31 set to -2**31",
                                                 "**WARNING: Density values > 2**31 - 1 set to 2**31 - 1"};
    // For a complex input this makes the value that is stored. For real lines convert_line calls
    // it just to give the warnings and drops the result. For PACK, 300 comes back as 255 and -4 as
    // 0; for a REAL output both stay as they are.
    auto clip = [&](double x) {
        if (!integer) return x;
        if (x > range.hi) {
            if (warn_high) write_free(unit, range.high);
            warn_high = false;
            return range.hi;
        }
        if (x < range.lo) {
            if (warn_low) write_free(unit, range.low);
            warn_low = false;
            return range.lo;
        }
        return x;
    };
    // The global scaling of an integer output: the surveyed range onto the output's, or, for an
    // image of one value, the values set into the output's range.
    const double span = vmax - vmin;
    // The surveyed range is stretched over width and then moved down by offset. For INTG and
    // densities 0..10, the value 0 becomes -32768, 10 becomes 65535 - 32768 = 32767, and 5 becomes
    // -0.5. PACK needs no offset: 5 becomes 127.5.
    const double width = out4 == "PACK" ? 255.0 : out4 == "INTG" ? 65535.0 : 4294967295.0;
    const double offset = out4 == "PACK" ? 0.0 : out4 == "INTG" ? 32768.0 : 2147483648.0;
    // One line of n real values from `from` into `to` (the same place when shared), as the
    // output type takes them.
    auto convert_line = [&](const double* from, double* to, std::int64_t n) {
        using excore_detail::map_line;
        const double lo = range.lo, hi = range.hi;
        // A real output needs no change of values, so a shared buffer is left as it is and
        // separate buffers get a plain copy.
        if (!integer) {
            if (from != to) std::copy(from, from + n, to);
        } else if (!scale) {
            // Which ends the line passes: the warnings, in the order the values meet them.
            int over = 0, under = 0;
            // The line is first checked as a whole for values beyond either end. The slower pass
            // through clip runs only while a warning is still due and stops as soon as both have
            // been given.
            for (std::int64_t i = 0; i < n; ++i) {
                over |= from[i] > hi;
                under |= from[i] < lo;
            }
            if ((over && warn_high) || (under && warn_low))
                for (std::int64_t i = 0; i < n && (warn_high || warn_low); ++i) clip(from[i]);
            map_line(from, to, n, [lo, hi](double x) { return x > hi ? hi : (x < lo ? lo : x); });
        } else if (span == 0) {
            // With a single surveyed value the scaling would divide by 0, so the values are only
            // limited to the output's range, without a warning.
            map_line(from, to, n, [lo, hi](double x) { return x < lo ? lo : (hi < x ? hi : x); });
        } else if (offset == 0) {
            map_line(from, to, n, [vmin, span, width](double x) { return (x - vmin) / span * width; });
        } else {
            map_line(from, to, n,
                     [vmin, span, width, offset](double x) { return (x - vmin) / span * width - offset; });
        }
    };
    for (std::int64_t k = first_in; k <= last_in; ++k) {
        rdatim(num_in, idat_in, k, false, false, t, name_in, history_in);
        if (num_in == 0) {
            failed({"**ERROR: Cannot read input header " + tr(file_in) + "," + num(k)});
            return;
        }
        set_text(type_in, tr(t));
        if (print && k == first_in) {
            datpr(idat_in);
            histpr(idat_in);
        }
        const std::int64_t m = first_out + (k - first_in);
        // rdatim takes the type by reference and may change it, so it gets a copy and the wanted
        // type stays in to for the header and for later images.
        std::string to2 = to;
        rdatim(num_out, idat_out, m, true, false, to2, name_out, history_out);
        if (num_out == 0) {
            failed({"**ERROR: Cannot initialise output header " + tr(file_out) + "," + num(m)});
            return;
        }
        // Taken from this image's own type word, since that is what the line in the buffer
        // contains.
        const bool in_comp = is_comp(t);
        for (std::int64_t n = 1; n <= idat_out.idat(kIxlp); ++n) {
            std::int64_t is = 0, ie = 0, os = 0, oe = 0;
            readim(num_in, bin, n, idat_in, false, false, is, ie);
            if (num_in == 0) {
                failed({"**ERROR: Cannot read input image " + tr(file_in) + "," + num(k)});
                return;
            }
            // Gives the place of line n in the output buffer. os counts from 1 and o from 0, hence
            // the 1 taken off.
            newlin(n, idat_out, os, oe);
            std::size_t o = static_cast<std::size_t>(os - 1);
            if (in_comp) {
                // A complex input pair has got a kind or a COMP output above, so this is met when
                // a single image is COMP in a pair that was opened as not complex.
                if (kind == Kind::None && !out_comp) {
                    if (!md.empty())
                        failed({"**ERROR: Unknown COMP mode found: " + md + " (EC_CONVERT)"});
                    else if (!out4.empty())
                        failed({"**ERROR: Cannot convert COMP images to " + out4 + " (EC_CONVERT)"});
                    else
                        failed({"**ERROR: No output COMP type/mode specified (EC_CONVERT)"});
                    write_empty(kTerminal);
                    return;
                }
                // j counts from 1, so the real part is at index j - 1 and the imaginary part at j.
                // A line of 3 pixels takes up 6 input values and gives 3 output values, or 6 when
                // both parts are passed on.
                for (std::int64_t j = is; j + 1 <= ie; j += 2) {
                    const double a = bin[static_cast<std::size_t>(j - 1)], b = bin[static_cast<std::size_t>(j)];
                    switch (kind) {
                        case Kind::Power: bout[o++] = a * a + b * b; break;
                        case Kind::Amplitude: bout[o++] = std::sqrt(a * a + b * b); break;
                        case Kind::Phase: {
                            double amp = 0, ph = 0;
                            real_imag_2_amp_phase(a, b, amp, ph);
                            niceangle(ph, plo, phi);
                            bout[o++] = ph;
                            break;
                        }
                        case Kind::Imag: bout[o++] = b; break;
                        case Kind::Real: bout[o++] = clip(a); break;
                        case Kind::None:
                            bout[o++] = a;
                            bout[o++] = b;
                            break;
                    }
                }
            } else if (out_comp) {
                for (std::int64_t j = is; j <= ie; ++j) {
                    bout[o++] = bin[static_cast<std::size_t>(j - 1)];
                    bout[o++] = 0.0;
                }
            } else {
                convert_line(bin.data() + (is - 1), bout.data() + o, ie - is + 1);
            }
            if (scale) put_idat_statistics(idat_out, 0, 0, 0, 0);
            writim(num_out, bout, n, idat_out, false, false);
            if (num_out == 0) {
                failed({"**ERROR: Cannot dump output image " + tr(file_out) + "," + num(m)});
                return;
            }
        }
        // The header is written after the lines of its image. The type is put in after takeover,
        // so that the header describes the output and not the image it came from.
        takeover(idat_in, name_in, history_in, idat_out, name_out, history_out);
        put_into_idat_type(idat_out, to);
        wdatim(num_out, idat_out, m, label, tr(status_out), history_out, bout, false, false, to, name_out);
        if (num_out == 0) {
            failed({"**ERROR: Cannot dump output header " + tr(file_out) + "," + num(m)});
            return;
        }
        if (print && m == last_out) {
            datpr(idat_out);
            histpr(idat_out);
        }
    }
    closeim(num_in, idat_in);
    closeim(num_out, idat_out);
}

// ---- Two-file operations --------------------------------------------------------------------------

void ec_twoimag(const std::int64_t& unit, const std::int64_t&, const std::int64_t& lbuf, EcFile& in1, EcFile& in2,
                EcFile& out, std::string& label, std::string_view mode, std::span<const double> weights, bool& ierr,
                const bool& print) {
    // The three pairs are opened first, with a handle shared where names match, and sizes and
    // types are checked before anything is written. Then each image of input 1 is combined line by
    // line with its partner from input 2, or added to the running sum for SUM. A failure sets ierr
    // to true.
    const std::string routine = "EC_TWOIMAG";
    ierr = false;
    std::string created;  // an output this call creates, removed again after a failure
    std::int64_t num1 = 0, num2 = 0, num3 = 0;
    auto fatal = [&](std::initializer_list<std::string> lines) {
        say(unit, lines);
        // Every pair this call opened is closed, a shared one once.
        excore_detail::release_pairs({{&num1, &in1.idat}, {&num2, &in2.idat}, {&num3, &out.idat}});
        if (!created.empty()) {
            std::int64_t derr = 0;
            delete_image_files(created, derr);
        }
        errline(routine);
        ierr = true;
    };
    enum class Op { Add, Multiply, Divide, Difference, CompMerge, PhaseAmp, ConjgMult, AsqConjgMult, CopyCond,
                    ExclAdd, Merge, Sum, Subtract };
    struct Word {
        const char* word;
        Op op;
        const char* label;
    };
    // A mode must match its word in full after trailing blanks are dropped, so ADDX is refused
    // rather than read as ADD. The label beside the word goes into the history of each output
    // image.
    static constexpr Word kWords[] = {
        {"ADD", Op::Add, "TWOIMAG/ADD"},
        {"MULTIPLY", Op::Multiply, "TWOIMAG/MULTIPLY"},
        {"DIVIDE", Op::Divide, "TWOIMAG/DIVIDE"},
        {"DIFFERENCE", Op::Difference, "TWOIMAG/DIFF"},
        {"COMPMERGE", Op::CompMerge, "TWOIMAG/COMPMERGE"},
        {"PHASEAMP", Op::PhaseAmp, "TWOIMAG/PHASEAMP"},
        {"CONJGMULT", Op::ConjgMult, "TWOIMAG/CONJGMULT"},
        {"ASQ_CONJGMULT", Op::AsqConjgMult, "TWOIMAG"},
        {"COPYCOND", Op::CopyCond, "TWOIMAG/COPYCOND"},
        {"EXCLADD", Op::ExclAdd, "TWOIMAG/EXCLADD"},
        {"MERGE", Op::Merge, "TWOIMAG/MERGE"},
        {"SUM", Op::Sum, "TWOIMAG/SUM"},
        {"SUBTRACT", Op::Subtract, "TWOIMAG/SUBTRACT"},
    };
    // Headers start empty, so that a failure never takes a handle of an earlier call for one of
    // this call's pairs.
    in1.idat = Idat{};
    in2.idat = Idat{};
    out.idat = Idat{};
    const std::string md = tr(mode);
    if (md.empty()) {
        fatal({"**ERROR in EC_TWOIMAG: No MODE specified", std::string(mode)});
        return;
    }
    const Word* word = nullptr;
    for (const Word& w : kWords)
        if (md == w.word) word = &w;
    if (word == nullptr) {
        fatal({"**ERROR in EC_TWOIMAG: Unrecognised MODE: " + md});
        return;
    }
    const Op op = word->op;
    // The weights are used by COPYCOND alone; one that is not given counts as 1.
    const double w1 = weights.size() > 0 ? weights[0] : 1.0, w2 = weights.size() > 1 ? weights[1] : 1.0;
    // These two modes build a complex value from two real lines, so a complex input is refused for
    // them.
    const bool needs_real = op == Op::CompMerge || op == Op::PhaseAmp;
    const bool sum = op == Op::Sum;

    const bool out_is_1 = same_name(in1.file, out.file);
    // SUM does not use input 2, so its name is not compared. When both inputs are the same file,
    // out_is_2 stays false, since out_is_1 then already says whether the output goes there as
    // well.
    const bool two_is_1 = !sum && same_name(in1.file, in2.file);
    const bool out_is_2 = !sum && !two_is_1 && same_name(in2.file, out.file);

    // Input 1 (as input 2) read-only unless the output goes into it, so that reading never
    // rewrites it.
    in1.idat = Idat{};
    in1.idat.idat(kReadonly) = out_is_1 ? 0 : 1;
    set_text(in1.status, "OLD");
    std::int64_t l = lbuf;
    std::string t1(4, ' ');
    openim(num1, in1.file, in1.idat, l, "OLD", t1);
    if (num1 == 0) {
        fatal({"**ERROR: Cannot open input file #1 (" + routine + ")", "         File = " + tr(in1.file)});
        return;
    }
    bool c1 = false, c2 = false, c3 = false;
    checkup(in1.first, in1.last, in1.idat, in1.type, c1);
    set_text(in1.type, tr(t1));
    if (needs_real && c1) {
        fatal({" **ERROR: Input file #1 is supposed to be REAL"});
        return;
    }

    // Input 2.
    if (!sum) {
        if (two_is_1) {
            write_free(unit, " **WARNING: Input file #1 and input file #2 are the same");
            // One handle serves both inputs, but input 2 has its own header, as it can stand at
            // another image than input 1.
            in2.idat = in1.idat;
            num2 = num1;
            set_text(in2.type, tr(t1));
        } else {
            in2.idat = Idat{};
            in2.idat.idat(kReadonly) = out_is_2 ? 0 : 1;
            put_idat_img_size_2d(in2.idat, in1.idat.idat(kIxlp), in1.idat.idat(kIylp));
            std::string t2(4, ' ');
            std::int64_t l2 = lbuf;
            openim(num2, in2.file, in2.idat, l2, "OLD", t2);
            if (num2 == 0) {
                fatal({"**ERROR: Cannot open input file #2 (" + routine + ")", "         File = " + tr(in2.file)});
                return;
            }
            set_text(in2.type, tr(t2));
        }
        set_text(in2.status, "OLD");
        checkup(in2.first, in2.last, in2.idat, in2.type, c2);
        if (needs_real && c2) {
            fatal({" **ERROR: Input file #2 is supposed to be REAL"});
            return;
        }
        // Lines are combined value by value over the line length of input 1, so lines and pixels
        // must agree. The number of sections is not compared.
        if (in2.idat.idat(kIxlp) != in1.idat.idat(kIxlp) || in2.idat.idat(kIylp) != in1.idat.idat(kIylp)) {
            fatal({"**ERROR: Input files #1 and #2 differ in size (" + routine + ")",
                   "         " + num(in1.idat.idat(kIxlp)) + " x " + num(in1.idat.idat(kIylp)) + " and " +
                       num(in2.idat.idat(kIxlp)) + " x " + num(in2.idat.idat(kIylp))});
            return;
        }
    }

    // Output.
    if (out_is_1 || out_is_2) {
        EcFile& src = out_is_1 ? in1 : in2;
        // The output borrows the open handle of its source. At the end the pair is closed once,
        // through the output.
        num3 = out_is_1 ? num1 : num2;
        out.idat = src.idat;
        set_text(out.type, tr(src.type));
        set_text(out.status, "OLD");
        // An output start of 0 means in place: the output takes over the locations of the source.
        if (out.first == 0 || out.first == src.first) {
            out.first = src.first;
            out.last = src.last;
        } else {
            out.last = out.first + (src.last - src.first);
            if (src.first < out.first && out.first <= src.last) {
                fatal({" **ERROR: Overlapping locations"});
                return;
            }
        }
        checkup(out.first, out.last, out.idat, out.type, c3);
    } else {
        set_text(out.status, out.first <= 1 ? "UNKNOWN" : "OLD");
        out.idat = Idat{};
        put_idat_img_size_2d(out.idat, in1.idat.idat(kIxlp), in1.idat.idat(kIylp));
        std::string t3 = needs_real ? std::string("COMP") : tr(out.type);
        // Complex inputs give complex results: the output is complex with them.
        if (!needs_real && (c1 || c2)) t3 = "COMP";
        t3.resize(4, ' ');
        std::int64_t l3 = lbuf;
        bool exists = false;
        filexist(tr(out.file), exists, 2);
        openim(num3, out.file, out.idat, l3, tr(out.status), t3);
        if (num3 != 0 && !exists) created = tr(out.file);
        if (num3 == 0) {
            fatal({"**ERROR: Cannot open output file (" + routine + ")", "         File = " + tr(out.file)});
            return;
        }
        set_text(out.type, tr(t3));
        checkout(in1.first, in1.last, out.first, out.last);
    }
    if (out.idat.idat(kIxlp) != in1.idat.idat(kIxlp) || out.idat.idat(kIylp) != in1.idat.idat(kIylp)) {
        fatal({"**ERROR: Output image size differs from input file #1 (" + routine + ")",
               "         File = " + tr(out.file)});
        return;
    }
    c3 = is_comp(type_of(out.idat));
    // COMPMERGE and PHASEAMP work on two real lines, so a COMP output alone does not send them
    // into the complex loop. For the other modes one complex file among the three is enough.
    const bool complex = (!needs_real && c3) || c1 || c2;
    if (complex && !c3) {
        fatal({"**ERROR: Complex data cannot be written to the real output (" + routine + ")",
               "         File = " + tr(out.file)});
        return;
    }

    std::vector<double> own1, own2, own3;
    const std::span<double> b1 = work_buffer(in1.buffer, buffer_need(in1.idat), own1, "BUFFER1", routine);
    std::span<double> b2;
    if (!sum) b2 = work_buffer(in2.buffer, buffer_need(in2.idat), own2, "BUFFER2", routine);
    const std::span<double> b3 = work_buffer(out.buffer, buffer_need(out.idat), own3, "BUFFER3", routine);
    // Real lines taken as complex values with zero imaginary parts where the arithmetic is complex.
    std::vector<double> p1, p2;
    // Room for one line with two values per pixel, for whichever input is real while the
    // arithmetic is complex.
    if (complex) {
        p1.resize(static_cast<std::size_t>(2 * in1.idat.idat(kIylp)));
        p2.resize(p1.size());
    }

    std::int64_t loc2 = std::max<std::int64_t>(1, in2.first);
    std::string t(4, ' '), nm(80, ' '), hs(228, ' ');
    const std::int64_t iy = in1.idat.idat(kIylp);
    for (std::int64_t k = in1.first; k <= in1.last; ++k) {
        rdatim(num1, in1.idat, k, false, false, t, in1.name, in1.history);
        if (num1 == 0) {
            fatal({"**ERROR: Cannot read input header #1 (" + routine + ")", "         File = " + tr(in1.file) + "," + num(k)});
            return;
        }
        if (k == in1.first && print) {
            datpr(in1.idat);
            histpr(in1.idat);
        }
        double ccc1 = 0, ccc2 = 0;
        if (!sum) {
            std::string tt(4, ' ');
            rdatim(num2, in2.idat, loc2, false, false, tt, in2.name, in2.history);
            if (num2 == 0) {
                fatal({"**ERROR: Cannot read input header #2 (" + routine + ")",
                       "         File = " + tr(in2.file) + "," + num(loc2)});
                return;
            }
            // Input 2 moves on with input 1 until its last image, which is then used again: with
            // images 1..5 of input 1 and 3..4 of input 2, the partners are 3, 4, 4, 4, 4.
            if (loc2 < in2.last) ++loc2;
            if (op == Op::CopyCond) {
                // The weighted values decide for the whole image which input is copied. A CCC of
                // 0.4 with weight 2 gives 0.8 and wins over 0.7 with weight 1. They are put into
                // the headers in memory.
                ccc1 = get_real(in1.idat, "CCC") * w1;
                ccc2 = get_real(in2.idat, "CCC") * w2;
                put_real(in1.idat, "CCC", ccc1);
                put_real(in2.idat, "CCC", ccc2);
            }
        }
        // SUM adds the images of input 1 into one output location; the other modes give one output
        // image for each image of input 1.
        const std::int64_t m = sum ? out.first : out.first + (k - in1.first);
        std::string t3 = type_of(out.idat);
        rdatim(num3, out.idat, m, true, false, t3, nm, hs);
        if (num3 == 0) {
            fatal({"**ERROR: Cannot initialize output header (" + routine + ")", "         File = " + tr(out.file) + "," + num(m)});
            return;
        }
        for (std::int64_t n = 1; n <= in1.idat.idat(kIxlp); ++n) {
            std::int64_t is1 = 0, ie1 = 0, is2 = 0, ie2 = 0, is3 = 0, ie3 = 0;
            readim(num1, b1, n, in1.idat, false, false, is1, ie1);
            if (num1 == 0) {
                fatal({"**ERROR: Cannot read line # " + num(n) + " of input file #1 (" + routine + ")",
                       "         File = " + tr(in1.file) + "," + num(k)});
                return;
            }
            if (sum) {
                // From the second image on, the sum so far is read back from the file, since the
                // buffer may hold just the line written last.
                if (k > in1.first) {
                    readim(num3, b3, n, out.idat, false, false, is3, ie3);
                    if (num3 == 0) {
                        fatal({"**ERROR: Cannot read line # " + num(n) + " of the output (" + routine + ")",
                               "         File = " + tr(out.file) + "," + num(m)});
                        return;
                    }
                }
            } else {
                readim(num2, b2, n, in2.idat, false, false, is2, ie2);
                if (num2 == 0) {
                    fatal({"**ERROR: Cannot read line # " + num(n) + " of input file #2 (" + routine + ")",
                           "         File = " + tr(in2.file) + "," + num(loc2)});
                    return;
                }
            }
            newlin(n, out.idat, is3, ie3);
            double* o = b3.data() + (is3 - 1);
            const double* x1 = b1.data() + (is1 - 1);
            const double* x2 = sum ? nullptr : b2.data() + (is2 - 1);
            // The first image has to start from 0, because the buffer, like the output location,
            // may still hold older values.
            if (sum && k == in1.first) std::fill(o, o + (ie3 - is3 + 1), 0.0);
            if (complex) {
                auto promote = [&](const double* x, bool c, std::vector<double>& p) -> const double* {
                    if (c || x == nullptr) return x;
                    for (std::int64_t j = 0; j < iy; ++j) {
                        p[static_cast<std::size_t>(2 * j)] = x[j];
                        p[static_cast<std::size_t>(2 * j + 1)] = 0.0;
                    }
                    return p.data();
                };
                const double* z1 = promote(x1, c1, p1);
                const double* z2 = promote(x2, c2, p2);
                for (std::int64_t j = 0; j < iy; ++j) {
                    const double a = z1[2 * j], b = z1[2 * j + 1];
                    const double c = sum ? 0.0 : z2[2 * j], d = sum ? 0.0 : z2[2 * j + 1];
                    double& re = o[2 * j];
                    double& im = o[2 * j + 1];
                    switch (op) {
                        case Op::Add: re = a + c, im = b + d; break;
                        case Op::Subtract: re = a - c, im = b - d; break;
                        case Op::Multiply: re = a * c - b * d, im = a * d + b * c; break;
                        case Op::Divide: {
                            // Multiplies by the conjugate of the divisor and divides by its
                            // squared modulus. For (1 + 2i)/(1 + i) nn is 2, which gives (1 + 2)/2
                            // = 1.5 and (2 - 1)/2 = 0.5. A divisor of 0 gives 0 instead of an
                            // infinite value.
                            const double nn = c * c + d * d;
                            if (nn == 0) re = im = 0;
                            else re = a * c / nn + b * d / nn, im = b * c / nn - a * d / nn;
                            break;
                        }
                        case Op::Difference:
                            if (a * a + b * b >= c * c + d * d) re = a, im = b;
                            else re = -9999.0, im = -99999.0;
                            break;
                        // Input 1 times the conjugate of input 2: 1 + 2i with 3 + 4i gives 3 + 8 =
                        // 11 and 6 - 4 = 2.
                        case Op::ConjgMult: re = a * c + b * d, im = b * c - a * d; break;
                        case Op::AsqConjgMult: {
                            // The product with the conjugate keeps its phase, but its modulus is
                            // replaced by the square root: a product of 3 + 4i has modulus 5 and
                            // is divided by √5, which leaves a modulus of √5. A product of 0 stays
                            // 0, as it has no phase to keep.
                            const double pr = a * c + b * d, pi = b * c - a * d;
                            const double amp = std::hypot(pr, pi);
                            if (amp == 0) re = im = 0;
                            else re = pr / std::sqrt(amp), im = pi / std::sqrt(amp);
                            break;
                        }
                        case Op::CopyCond:
                            if (ccc1 >= ccc2) re = a, im = b;
                            else re = c, im = d;
                            break;
                        case Op::ExclAdd:
                            // Nothing is added here: input 1 is taken wherever either of its parts
                            // is not 0, and input 2 fills the other places.
                            if (a != 0 || b != 0) re = a, im = b;
                            else re = c, im = d;
                            break;
                        case Op::Merge:
                            // Takes the value with the larger modulus, compared by squares to save
                            // the roots; input 1 wins a tie.
                            if (a * a + b * b >= c * c + d * d) re = a, im = b;
                            else re = c, im = d;
                            break;
                        case Op::Sum: re += a, im += b; break;
                        case Op::CompMerge:
                        case Op::PhaseAmp: break;
                    }
                }
            } else {
                for (std::int64_t j = 0; j < iy; ++j) {
                    const double a = x1[j], c = sum ? 0.0 : x2[j];
                    switch (op) {
                        case Op::Add: o[j] = a + c; break;
                        case Op::Subtract: o[j] = a - c; break;
                        case Op::Multiply:
                        // A real value is its own conjugate, so both modes come down to the plain
                        // product.
                        case Op::ConjgMult: o[j] = a * c; break;
                        case Op::Divide: o[j] = c == 0 ? 0.0 : a / c; break;
                        // No difference is formed: input 1 is kept where it is at least as large
                        // as input 2, and the other places get the mark -9999.
                        case Op::Difference: o[j] = a >= c ? a : -9999.0; break;
                        case Op::AsqConjgMult: {
                            // The real case of p / sqrt(|p|).
                            const double p = a * c;
                            // The root is taken of the size and the sign stays with p: a product
                            // of -9 gives -9/3 = -3.
                            o[j] = p == 0 ? 0.0 : p / std::sqrt(std::fabs(p));
                            break;
                        }
                        case Op::CopyCond: o[j] = ccc1 >= ccc2 ? a : c; break;
                        case Op::ExclAdd: o[j] = a != 0 ? a : c; break;
                        case Op::Merge: o[j] = std::max(a, c); break;
                        case Op::Sum: o[j] += a; break;
                        case Op::CompMerge:
                            o[2 * j] = a;
                            o[2 * j + 1] = c;
                            break;
                        case Op::PhaseAmp: {
                            // Input 1 holds the amplitude and input 2 the phase. An amplitude
                            // below 0 ends the call in the middle of an image, with the pairs
                            // closed and an output created by this call removed.
                            if (a < 0) {
                                fatal({" **ERROR: Negative amplitude", " encountered, IMN1 = " + num(k),
                                       " IP1 = " + num(is1 + j), " AMPLITUDE = " + std::to_string(a)});
                                return;
                            }
                            // The phase comes in degrees: amplitude 2 with phase 90 gives a real
                            // part of 0, up to rounding, and an imaginary part of 2.
                            const double ph = c * std::acos(-1.0) / 180.0;
                            o[2 * j] = a * std::cos(ph);
                            o[2 * j + 1] = a * std::sin(ph);
                            break;
                        }
                    }
                }
            }
            writim(num3, b3, n, out.idat, false, false);
            if (num3 == 0) {
                fatal({"**ERROR: Cannot write line # " + num(n) + " of the output (" + routine + ")",
                       "         File = " + tr(out.file) + "," + num(m)});
                return;
            }
        }
        set_text(label, word->label);
        takeover(in1.idat, in1.name, in1.history, out.idat, out.name, out.history);
        if (op == Op::CopyCond) {
            // The header follows the data. Where input 2 was copied, slots 100 to 199 come from
            // its header as well; on a tie the data and these slots stay with input 1. CCC then
            // holds the gap between the weighted values times 100: 0.75 against 0.5 gives 25.
            if (ccc2 > ccc1)
                for (std::int64_t s = 100; s <= 199; ++s) out.idat.idat(s) = in2.idat.idat(s);
            put_real(out.idat, "CCC", std::fabs(ccc1 - ccc2) * 100.0);
        }
        // takeover has brought along the header of input 1, whose figures do not describe the
        // combined image, so they are cleared after it and not before.
        clear_statistics(out.idat);
        const std::string t3w = type_of(out.idat);
        wdatim(num3, out.idat, m, label, tr(out.status), out.history, b3, false, false, t3w, out.name);
        if (num3 == 0) {
            fatal({"**ERROR: Cannot write output header (" + routine + ")", "         File = " + tr(out.file) + "," + num(m)});
            return;
        }
        if (print && k == in1.last) {
            datpr(out.idat);
            histpr(out.idat);
        }
    }
    // A handle shared with the output is closed here once, so the inputs are closed below only
    // where they have a handle of their own. For SUM there is no second input to close.
    closeim(num3, out.idat);
    if (!out_is_1) closeim(num1, in1.idat);
    if (!sum && !two_is_1 && !out_is_2) closeim(num2, in2.idat);
}

}  // namespace kx
