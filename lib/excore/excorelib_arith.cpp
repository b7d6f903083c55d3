// One-image arithmetic over an image file (see excorelib_arith.h).
#include "excore/excorelib_arith.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "excore/excore_detail.h"
#include "fft/arraylib.h"
#include "fft/velorin_lib.h"
#include "imagefile/imageio_old_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"
#include "inc2d/dadadulib.h"

namespace kx {

namespace {

// The logarithm as the in-core keyword arithmetic takes it: ln(1e-21) for 0, 0 below 0, so
// that no -inf or NaN reaches the output file.
double natural_log(double v) { return v > 0.0 ? std::log(v) : (v == 0.0 ? -48.35428695287496 : 0.0); }

using excore_detail::tr;
using excore_detail::num;
using excore_detail::set_text;
using excore_detail::say;
using excore_detail::type_of;
using excore_detail::is_comp;

// These are slot numbers in the Idat header. Some are set before openim, such as kReadonly, and
// others are read back afterwards: kLbuf tells the buffer mode actually in force (-1 for line by
// line), and kIfol + 1 serves as the number of locations in the file.
constexpr std::int64_t kImn = 1, kIfol = 2, kIxlp = 13, kIylp = 14, kIzlp = 61, kI4lp = 62, kI5lp = 63,
                       kI6lp = 64, kLbuf = 98, kReadonly = 99, kSlot133 = 133;



// The number text of a history label, cut to n characters.
std::string number_text(double v, std::size_t n, std::int64_t& ierr) {
    // The text starts as 41 blanks, is trimmed, then shortened by dropping characters at the end,
    // not by rounding: with n = 10 a text of 0.333333333 becomes 0.33333333.
    std::string t(41, ' ');
    std::int64_t len = 41;
    real_to_text(v, t, len, ierr);
    t = tr(t);
    return t.substr(0, std::min(n, t.size()));
}

// The enumerator also travels as an int in ArithmRadial::op, written by geometry and cast back by
// the section functions. A new entry has to be considered in kWords, uses_outer, uses_inner,
// widths, history_label and, where the pixel type can be kept, in keeps_type of ec_arithm, as well
// as in the code that computes the values.
enum class Op {
    Add, AddHeader, Amplitudes, Divide, DivideHeader, Absolute, Multiply, MultiplyHeader, Subtract,
    SubtractHeader, Squares, SignSquare, SignSqroot, Sqroot, Invert, Bandpass, Highpass, Invhigh, InformPower,
    Logarithm, Noise, Threshold, Binarize, Mirror, Gaussian, Correct, Rectangle, Circle, SoftCircle, Lorentzian,
    RingMask, CrossMask, CenterRemove
};

struct Word {
    const char* word;
    Op op;
};
// The lookup compares the whole trimmed mode text, so abbreviations and lower case are not
// recognised. Several words may share one operation: ACF runs as SQUARES, SCF as AMPLITUDES and
// LOWPASS as GAUSSIAN, and from there on they behave alike, history label included.
constexpr Word kWords[] = {
    {"ADD", Op::Add},
    {"ADD_HEADER_VALUE", Op::AddHeader},
    {"AMPLITUDES", Op::Amplitudes},
    {"ACF", Op::Squares},
    {"SCF", Op::Amplitudes},
    {"DIVIDE", Op::Divide},
    {"DIVIDE_BY_HEADER_VALUE", Op::DivideHeader},
    {"ABSOLUTE", Op::Absolute},
    {"MULTIPLY", Op::Multiply},
    {"MULTIPLY_BY_HEADER_VALUE", Op::MultiplyHeader},
    {"SUBTRACT", Op::Subtract},
    {"SUBTRACT_HEADER_VALUE", Op::SubtractHeader},
    {"SQUARES", Op::Squares},
    {"SIGNSQUARE", Op::SignSquare},
    {"SIGNSQROOT", Op::SignSqroot},
    {"SQROOT", Op::Sqroot},
    {"INVERT", Op::Invert},
    {"BANDPASS", Op::Bandpass},
    {"HIGHPASS", Op::Highpass},
    {"INVHIGH", Op::Invhigh},
    {"INFORM_POWER", Op::InformPower},
    {"LOGARITHM", Op::Logarithm},
    {"NOISE", Op::Noise},
    {"THRESHOLD", Op::Threshold},
    {"BINARIZE", Op::Binarize},
    {"MIRROR", Op::Mirror},
    {"GAUSSIAN", Op::Gaussian},
    {"LOWPASS", Op::Gaussian},
    {"CORRECT", Op::Correct},
    {"RECTANGLE", Op::Rectangle},
    {"CIRCLE", Op::Circle},
    {"SOFTCIRCLE", Op::SoftCircle},
    {"LORENTZIAN", Op::Lorentzian},
    {"RING_MASK", Op::RingMask},
    {"CROSS_MASK", Op::CrossMask},
    {"CENTER_REMOVE", Op::CenterRemove},
};

// The outer ellipsoid is built from halfwidth and fills ax, ay, az. This list drives both the
// check that halfwidth is above 0 and the computation of the axes, so a mode that reads r2 in
// radial_factor has to be in it.
bool uses_outer(Op op) {
    switch (op) {
        case Op::Gaussian: case Op::Lorentzian: case Op::Bandpass: case Op::Circle: case Op::CenterRemove:
        case Op::RingMask: case Op::CrossMask: case Op::Correct: case Op::SoftCircle: return true;
        default: return false;
    }
}
// The inner ellipsoid is built from halflow and fills bx, by, bz, the axes behind q2. BANDPASS,
// RING_MASK, CROSS_MASK, CORRECT and SOFTCIRCLE appear in both lists because they take two widths.
bool uses_inner(Op op) {
    switch (op) {
        case Op::Highpass: case Op::Invhigh: case Op::Bandpass: case Op::RingMask: case Op::CrossMask:
        case Op::Correct: case Op::SoftCircle: return true;
        default: return false;
    }
}

// Semi-axes from a width w: a fraction of the half sizes for 0 < w <= 1, else pixels (w then
// becomes the fraction w * 2 / IYLP).
void semi_axes(double& w, std::int64_t ix, std::int64_t iy, std::int64_t iz, bool threed, double& ax, double& ay,
               double& az) {
    // A width of exactly 1 is a fraction, not one pixel: with ix = iy = 256 it gives semi-axes of
    // 128, while 0.5 gives 64. As fractions follow the size in each direction, an oblong section
    // gets an ellipse.
    if (w > 0 && w <= 1) {
        ax = w * static_cast<double>(ix) / 2;
        ay = w * static_cast<double>(iy) / 2;
        az = threed ? w * static_cast<double>(iz) / 2 : 1.0;
    } else {
        // In pixels the semi-axes are equal in all directions, so the shape is round even on an
        // oblong section. With iy = 256 a width of 64 gives axes of 64 and comes back as 0.5. Only
        // SOFTCIRCLE can arrive here with a width of 0 or below, since widths_valid stops the
        // other modes.
        ax = ay = w;
        az = threed ? w : 1.0;
        w = w * 2 / static_cast<double>(iy);
    }
}

// The widths and other parameters of the radial modes.
struct Widths {
    // The same parameter is often held under two names, since a mode reads only the ones it needs.
    // semi_axes may later turn halfwidth and halflow into fractions, while radius, edge and
    // cross_width keep the numbers as given.
    double halfwidth = 0, halflow = 0, transmit = 0, radius = 0, edge = 0, cross_width = 0;
    std::int64_t rect[4] = {0, 0, 0, 0};
};

Widths widths(Op op, std::span<const double> params) {
    // A parameter the caller did not pass reads as 0, so a short params span is allowed; whether 0
    // is acceptable is decided later by widths_valid and the checks in ec_arithm.
    auto p = [&](std::size_t i) { return i < params.size() ? params[i] : 0.0; };
    Widths w;
    // These defaults serve the modes with one radius (GAUSSIAN, LORENTZIAN, CIRCLE,
    // CENTER_REMOVE). The switch below reassigns the fields for modes whose parameters come in
    // another order; BANDPASS for example takes inner width, transmission, outer width.
    w.halfwidth = w.halflow = w.radius = p(0);
    w.transmit = w.edge = p(1);
    switch (op) {
        case Op::Highpass: case Op::Invhigh: w.halflow = p(0), w.transmit = p(1); break;
        case Op::Bandpass: w.halflow = p(0), w.transmit = p(1), w.halfwidth = p(2); break;
        case Op::SoftCircle: w.halfwidth = w.radius = p(0), w.halflow = w.edge = p(1); break;
        case Op::RingMask: case Op::Correct: w.halflow = p(0), w.halfwidth = p(1); break;
        case Op::CrossMask: w.halflow = p(0), w.halfwidth = p(1), w.cross_width = p(2); break;
        default: break;
    }
    // The corners are filled for every mode because that costs nothing; only RECTANGLE reads them.
    // Fractions are rounded to the nearest line or element.
    for (std::size_t i = 0; i < 4; ++i) w.rect[i] = std::llround(p(i));
    return w;
}

// Whether the radii a mode uses are above 0 (SOFTCIRCLE has its own fall-off).
bool widths_valid(Op op, const Widths& w) {
    if (op == Op::SoftCircle) return true;
    // The tests are written as !(w > 0) so that a NaN width is rejected too, which a test for w <=
    // 0 would let through.
    return !(uses_outer(op) && !(w.halfwidth > 0)) && !(uses_inner(op) && !(w.halflow > 0));
}

// The semi-axes, centre and fall-off of a radial mode on sections of ix x iy and izlp sections
// (the widths in pixels become fractions, as the history label shows them).
ArithmRadial geometry(Op op, Widths& w, std::int64_t ix, std::int64_t iy, std::int64_t izlp, bool threed) {
    ArithmRadial g;
    // The operation goes into the filter as an int so that a caller of ec_arithm_radial can carry
    // it to ec_arithm_radial_section without knowing the enum, which is local to this source.
    g.op = static_cast<int>(op);
    if (uses_outer(op)) semi_axes(w.halfwidth, ix, iy, izlp, threed, g.ax, g.ay, g.az);
    if (uses_inner(op)) semi_axes(w.halflow, ix, iy, izlp, threed, g.bx, g.by, g.bz);
    // The peak is the depth of the dip at the centre for the high-pass family: a transmission of
    // 0.1 gives 0.9, so the factor is 0.1 at the centre and rises towards 1 outside.
    g.peak = 1 - w.transmit;
    g.radius = w.radius;
    if (op == Op::SoftCircle) {
        // A radius below 1 is a fraction of half the line length: 0.5 with iy = 256 becomes 64
        // pixels. A larger one is already in pixels and stays, so the distance test in
        // radial_factor can work in pixels.
        if (g.radius < 1) g.radius = static_cast<double>(iy) / 2 * w.halfwidth;
        // By now semi_axes has made halflow a fraction, and multiplying by iy / 2 brings it to
        // pixels whichever way it was given: an edge of 8 with iy = 256 became 0.0625 and returns
        // as 8. An edge of 0 or below takes a fall-off proportional to the radius, about 13.8
        // pixels for a radius of 100.
        g.dropoff = w.edge <= 0 ? g.radius * 0.41421356237309515 / 3 : static_cast<double>(iy) / 2 * w.halflow;
        // Beyond four fall-off lengths the factor is set to 0 outright; at that distance the
        // exponential is exp(-16), about 1e-7.
        g.check_dropoff = 4 * g.dropoff;
    }
    g.cross_width = w.cross_width;
    std::copy(std::begin(w.rect), std::end(w.rect), std::begin(g.rect));
    // The centre is the element after the middle, counted from 1: 129 for a size of 256, 3 for a
    // size of 5, and 1 for a single section, which makes the section distance 0 there.
    g.xc = ix / 2 + 1, g.yc = iy / 2 + 1, g.zc = izlp / 2 + 1;
    return g;
}

// The factor a radial mode gives the value of element y of line n (x2a, x2b: the line's squared
// distance over the squared semi-axes; z2, z2a, z2b: the section's).
double radial_factor(Op op, const ArithmRadial& g, std::int64_t n, std::int64_t y, double x2a, double x2b, double z2,
                     double z2a, double z2b, bool complex) {
    const double X = static_cast<double>(n - g.xc), Y = static_cast<double>(y - g.yc);
    // r2 and q2 are squared distances in units of the outer and inner semi-axes, so 1 means
    // exactly on that ellipse or ellipsoid. A mode must use only the one whose axes geometry has
    // set for it. SOFTCIRCLE uses neither: with an edge of 0 its inner axes are 0 and q2 is not a
    // usable number.
    const double r2 = x2a + Y * Y / (g.ay * g.ay) + z2a, q2 = x2b + Y * Y / (g.by * g.by) + z2b;
    switch (op) {
        // The width is the distance where the factor has dropped to 1/e, about 0.37, as r2 is 1
        // there.
        case Op::Gaussian: return std::exp(-r2);
        case Op::Lorentzian: return 1 / (1 + r2);
        case Op::Highpass: return 1 - g.peak * std::exp(-q2);
        case Op::Invhigh: {
            const double c = 1 - g.peak * std::exp(-q2);
            // The reciprocal of the high-pass factor is undefined when the transmission is 0 and
            // the element is the centre, where c is 0; the value is then left unchanged. With a
            // transmission of 0.1 the centre is multiplied by 10.
            return c <= 0 ? 1.0 : 1 / c;
        }
        case Op::Bandpass: return std::exp(-r2) * (1 - g.peak * std::exp(-q2));
        case Op::Circle: return r2 > 1 ? 0.0 : 1.0;
        case Op::CenterRemove: return r2 <= 1 ? 0.0 : 1.0;
        case Op::RingMask: return (q2 < 1 || r2 > 1) ? 0.0 : 1.0;
        case Op::CrossMask:
            // The cross arms are measured in pixels from the centre lines, not in fractions: a
            // cross_width of 3 removes offsets -2 to 2 in both directions, and 0 removes no arm at
            // all.
            return (q2 < 1 || r2 > 1 || std::fabs(X) < g.cross_width || std::fabs(Y) < g.cross_width) ? 0.0 : 1.0;
        // This mode changes the sign between the two ellipses and leaves everything else alone. An
        // element exactly on the inner ellipse keeps its sign, one exactly on the outer ellipse is
        // changed.
        case Op::Correct: return (q2 > 1 && r2 <= 1) ? -1.0 : 1.0;
        case Op::SoftCircle: {
            // Here distances are plain pixels in all three directions, so the soft edge is round
            // even when the section is not square.
            const double d = std::sqrt(X * X + Y * Y + z2);
            if (d * d <= g.radius * g.radius) return 1;
            if (d - g.radius > g.check_dropoff) return 0;
            const double e = std::exp(-std::pow((d - g.radius) / g.dropoff, 2));
            // Complex data get the square root of the fall-off, so that their power, the squared
            // amplitude, falls off with e itself.
            return complex ? std::sqrt(e) : e;
        }
        case Op::Rectangle: return (g.rect[0] <= n && n <= g.rect[2] && g.rect[1] <= y && y <= g.rect[3]) ? 1.0 : 0.0;
        default: return 1;
    }
}

// The history label as the arithmetic writes it: a given one kept, "NONE..." none, blank the
// mode's own (p1: the second parameter).
void history_label(std::string& label, Op op, const Widths& w, double constant, double p1, std::int64_t& ierr) {
    // geometry has to run before this function, since it turns pixel widths into fractions: a
    // GAUSSIAN width of 40 with iy = 256 is shown as 0.3125.
    const double halfwidth = w.halfwidth, halflow = w.halflow, transmit = w.transmit, edge = w.edge;
    const std::string given = tr(label);
    if (given.starts_with("NONE")) {
        set_text(label, "");
        return;
    }
    // A label that is not blank stays as it is. As the composed text is returned in the same
    // string, a caller that reuses the string for a second operation carries the first label over
    // unless it blanks it.
    if (!given.empty()) return;
    std::string s;
    switch (op) {
        case Op::Add: s = "/ADD CONST:" + number_text(constant, 41, ierr); break;
        case Op::Subtract: s = "/SUBTRACT CONST:" + number_text(constant, 36, ierr); break;
        case Op::Multiply: s = "/MULTIPLY CONST:" + number_text(constant, 36, ierr); break;
        case Op::Divide: s = "/DIVIDE CONST:" + number_text(1 / constant, 38, ierr); break;
        case Op::Squares: s = "/SQUARES"; break;
        case Op::Absolute: s = "/ABSOLUTE"; break;
        case Op::Invert: s = "/INVERT DENS"; break;
        case Op::Logarithm: s = "/LOGARITHM"; break;
        case Op::Noise: s = "/ADD-NOISE SIGM=" + number_text(p1, 36, ierr); break;
        case Op::Threshold: s = "/THRESHOLD"; break;
        case Op::Binarize: s = "/BINARIZE"; break;
        case Op::Gaussian: s = "/GAUSS SIGM:" + number_text(halfwidth, 40, ierr); break;
        case Op::Lorentzian: s = "/LORENTZ SIG:" + number_text(halfwidth, 39, ierr); break;
        case Op::Highpass: s = "/HIGHPASS SIG:" + number_text(halflow, 38, ierr); break;
        case Op::Bandpass:
            s = "/BP:LOW=" + number_text(halflow, 10, ierr) + " TRANS=" + number_text(transmit, 10, ierr) +
                " HIGH=" + number_text(halfwidth, 10, ierr);
            break;
        case Op::Circle: s = "/CIRCLE R=" + number_text(halfwidth, 42, ierr); break;
        case Op::CenterRemove: s = "/CENTER_REMOVE R=" + number_text(halfwidth, 42, ierr); break;
        case Op::SoftCircle:
            s = "/SOFT R=" + number_text(halfwidth, 19, ierr) + " EDGE=" + number_text(edge, 19, ierr);
            break;
        case Op::RingMask:
            s = "/RING IN=" + number_text(halflow, 19, ierr) + " OUT=" + number_text(halfwidth, 19, ierr);
            break;
        case Op::Correct:
            s = "/CORRECT IN=" + number_text(halflow, 17, ierr) + " OUT=" + number_text(halfwidth, 17, ierr);
            break;
        case Op::Rectangle: s = "/RECT_MASK"; break;
        case Op::Mirror: s = "/MIRROR"; break;
        // Modes without a text of their own, such as SQROOT or the header-value modes, get the
        // bare routine name.
        default: break;
    }
    set_text(label, "EC_ARITHM" + s);
}

}  // namespace

void ec_arithm(const std::int64_t& unit, const bool& flag, const std::int64_t& lbuf, EcFile& in, EcFile& out,
               std::string& label, std::string_view mode, std::span<const double> params, const bool& threed,
               bool& sqroot, std::int64_t& ierr, bool& print) {
    const std::string routine = "EC_ARITHM";
    ierr = 0;
    // This holds the output's name only when the file did not exist before and this call opened it
    // as new. The failure path deletes what is named here, so an output that was there beforehand
    // is not deleted by it.
    std::string created;
    // A handle of 0 means not open; the file routines also report a failure by leaving 0 here,
    // which is why the handle is tested after the calls that read or write.
    std::int64_t num1 = 0, num3 = 0;
    // The order matters: message first, then the pairs are closed, then a newly created output is
    // deleted, and errline last because it may end the program. Where it returns, this lambda only
    // sets ierr, so each call has to be followed by a return.
    auto fatal = [&](std::initializer_list<std::string> lines) {
        say(unit, lines);
        // Every pair this call opened is closed (the input file once when it is the output too).
        excore_detail::release_pairs({{&num1, &in.idat}, {&num3, &out.idat}});
        if (!created.empty()) {
            std::int64_t derr = 0;
            delete_image_files(created, derr);
        }
        errline(routine);
        ierr = 1;
    };
    auto p = [&](std::size_t i) { return i < params.size() ? params[i] : 0.0; };
    // Both headers start cleared, so nothing left by an earlier operation on the same EcFile
    // reaches openim.
    in.idat = Idat{};
    out.idat = Idat{};

    // The mode and its parameters.
    const std::string md = tr(mode);
    const Word* word = nullptr;
    for (const Word& w : kWords)
        if (md == w.word) {
            word = &w;
            break;
        }
    if (word == nullptr) {
        fatal({"**ERROR in EC_ARITHM: Option not recognised", "                      MODE = " + std::string(mode)});
        return;
    }
    const Op op = word->op;
    const double constant = p(0);
    // The first parameter is a constant for some modes and a slot number for others. Both readings
    // are prepared here; the range of the slot number is checked further down and only for the
    // header-value modes.
    const std::int64_t header_index = static_cast<std::int64_t>(std::trunc(p(0)));
    // w is a working copy that geometry alters later. The references below follow it, so after
    // that call they show fractions.
    Widths w = widths(op, params);
    double& halfwidth = w.halfwidth;
    double& halflow = w.halflow;
    if (op == Op::Divide && constant == 0) {
        fatal({"**ERROR: Divide by zero is not allowed"});
        return;
    }
    // The radii of the radial modes are semi-axes: a width of 0 or below gives none. (SOFTCIRCLE
    // works on its own radius and fall-off; an edge of 0 there is its default fall-off.)
    if (!widths_valid(op, w)) {
        // When both widths are bad the outer one is named in the message.
        const bool outer = uses_outer(op) && !(halfwidth > 0);
        fatal({"**ERROR: Radius must be > 0 for " + md + " (EC_ARITHM)",
               std::string(outer ? "         HALFWIDTH = " : "         HALFLOW = ") +
                   number_text(outer ? halfwidth : halflow, 41, ierr)});
        return;
    }
    bool global = false;
    if (op == Op::Invert) {
        // INVERT takes 1 for extremes found per image and 2 for extremes over the whole input
        // range. Any other value prints the message and goes on per image, so it does not stop the
        // run.
        global = p(0) == 2;
        if (p(0) != 1 && p(0) != 2) {
            say(unit, {"**ERROR: Option incorrectly specified  ", "         Using local statistics instead"});
            write_empty(unit);
        }
    }
    // sqroot is the caller's variable, so SQROOT leaves it set on return.
    if (op == Op::Sqroot) sqroot = true;
    if (op == Op::Noise) {
        // The third parameter seeds the generator for NOISE: a nonzero value, rounded, selects a
        // fixed seed, and 0 or a missing parameter a random one. Seeding happens once before the
        // first image, so the sequence runs on across the images instead of repeating.
        const std::int64_t seed = std::llround(p(2));
        if (seed != 0) random_set_fixed_seed(seed);
        else random_set_random_seed();
    }
    double r_min = 0, r_max = 0;
    if (op == Op::Invert && global) {
        // The survey takes its range and flags by reference and may change them, hence the copies.
        // It opens and closes the file by itself, which is why it runs before openim below.
        std::int64_t f = in.first, l = in.last, e = 0;
        std::vector<double> sp(8, 0.0);
        std::vector<std::int64_t> px(1), py(1);
        bool hf = print;
        ec_survey(unit, 0, lbuf, in.file, {}, f, l, px, py, 1, sp, "GLOBAL    ", hf, print, e);
        r_max = sp[0];
        r_min = sp[1];
    }

    // Input: read-only unless the output goes into it, so that reading never rewrites it.
    const bool same = tr(in.file) == tr(out.file);
    in.idat.idat(kReadonly) = same ? 0 : 1;
    std::int64_t l1 = lbuf;
    std::string t1(4, ' ');
    openim(num1, in.file, in.idat, l1, "OLD", t1);
    if (num1 == 0) {
        fatal({"**ERROR: Cannot open input file (EC_ARITHM)", "         File = " + tr(in.file)});
        return;
    }
    set_text(in.type, tr(t1));
    set_text(in.status, "OLD");
    bool complex = false;
    checkup(in.first, in.last, in.idat, in.type, complex);
    // The type openim returned decides whether the elements are complex, replacing whatever
    // checkup put into the flag.
    complex = is_comp(t1);
    if (complex && (op == Op::Invert || op == Op::SignSquare || op == Op::SignSqroot)) {
        fatal({"**ERROR: Option " + md + " not available for ", "complex images (EC_ARITHM)"});
        return;
    }
    const std::int64_t ix = in.idat.idat(kIxlp), iy = in.idat.idat(kIylp);
    // In three dimensions the whole file is one volume, whatever part of it is processed: with 128
    // locations the centre is section 65 even if only 60 to 70 are treated, so pieces done in
    // separate calls fit together.
    const std::int64_t izlp = threed ? in.idat.idat(kIfol) + 1 : 1;

    // Output.
    const bool in_place = same && (out.first == 0 || out.first == in.first);
    std::string tout = tr(t1);
    // These modes leave values in the range of the input type or replace them by limits, so a PACK
    // or INTG output need not be widened. The other modes may produce fractions or larger values
    // and write REAL into a separate file.
    const bool keeps_type = op == Op::Absolute || op == Op::Binarize || op == Op::Invert || op == Op::Mirror ||
                            op == Op::RingMask || op == Op::CrossMask || op == Op::Threshold;
    if (!same && (tout == "PACK" || tout == "INTG") && !keeps_type) tout = "REAL";
    tout.resize(4, ' ');
    // For one file both handles are the same number, and the final close must happen only once.
    num3 = num1;
    std::int64_t previous = 0;
    if (same) {
        out.idat = in.idat;
        set_text(out.status, "OLD");
        if (in_place) {
            out.first = in.first;
            out.last = in.last;
        } else {
            out.last = out.first + in.last - in.first;
            // Locations run upwards, so an output starting inside the input range would overwrite
            // images not yet read: 1 to 5 written to 3 to 7 replaces image 3 before its turn.
            // Moving down, say 5 to 10 written from 3 on, is allowed because the overwritten
            // location has already been read.
            if (in.first < out.first && out.first <= in.last) {
                fatal({"**ERROR: Overlapping locations"});
                return;
            }
            if (out.first < 1) {
                fatal({"**ERROR: Incorrect output location " + num(out.first) + " (EC_ARITHM)"});
                return;
            }
        }
    } else {
        bool exists = false;
        filexist(tr(out.file), exists, 2);
        std::string status = "NEW";
        if (exists) {
            Idat q;
            std::string qh(228, ' '), qt(4, ' '), qn(80, ' ');
            std::int64_t loc1 = 1, x = 0, y = 0, n2d = 0, kind = 0, qerr = 0;
            get_korvex_file_info(unit, loc1, out.file, q, qh, qt, qn, flag, x, y, n2d, kind, qerr);
            if (qerr != 0 || kind < 2) {
                // An output whose header cannot be read is neither overwritten nor replaced.
                fatal({"**ERROR: Cannot read the header of the existing output file (EC_ARITHM)",
                       "         File = " + tr(out.file)});
                return;
            }
            // The comparison uses the type that will be written, not the input's: a GAUSSIAN on
            // PACK data writes REAL, so an existing PACK output of the same size does not match
            // and is replaced.
            if (x == ix && y == iy && tr(qt) == tr(tout)) {
                status = "OLD";
                previous = n2d;
            } else if (out.first > 1) {
                say(unit, {"**WARNING: Existing output file does not match with input", "           (EC_ARITHM)",
                           "           Input file  = " + tr(in.file),
                           "           Dimensions  = " + num(ix) + " " + num(iy) + " " + tr(tout),
                           "           Output file = " + tr(out.file),
                           "           Dimensions  = " + num(x) + " " + num(y) + " " + tr(qt),
                           "           Output file will be overwritten starting with output location = 1"});
                // The range is shifted to begin at 1 with its length kept, 11 to 20 becoming 1 to
                // 10, since a replaced file has no earlier locations.
                if (out.last != 0) out.last = out.last - out.first + 1;
                out.first = 1;
            }
        }
        // Size and sections go into the cleared output header before openim, which needs them to
        // create a new file.
        put_idat_img_size_2d(out.idat, ix, iy);
        out.idat.idat(kIzlp) = std::max<std::int64_t>(1, in.idat.idat(kIzlp));
        std::int64_t l3 = lbuf;
        openim(num3, out.file, out.idat, l3, status, tout);
        if (num3 != 0 && !exists) created = tr(out.file);
        if (num3 == 0) {
            fatal({"**ERROR: Cannot open output file (EC_ARITHM)", "         File = " + tr(out.file)});
            return;
        }
        set_text(out.status, status);
        checkout(in.first, in.last, out.first, out.last);
    }
    set_text(out.type, tr(tout));

    // Volume bookkeeping: 2D images and volume sections reconciled between input and output; the
    // output's IZLP and I4LP go into every written header and, where the file's structure
    // changes, into the headers of its other locations. Processing in place keeps the file's
    // structure as it is.
    std::int64_t oz = std::max<std::int64_t>(1, in.idat.idat(kIzlp)), o4 = std::max<std::int64_t>(1, in.idat.idat(kI4lp));
    if (!in_place) {
        std::int64_t iz_in = std::max<std::int64_t>(1, in.idat.idat(kIzlp)), i4_in = in.idat.idat(kI4lp);
        // This is the number of locations the output held before this call; a new or replaced file
        // counts as 0.
        const std::int64_t earlier = same ? in.idat.idat(kIfol) + 1 : previous;
        oz = std::max<std::int64_t>(1, out.idat.idat(kIzlp));
        o4 = out.idat.idat(kI4lp);
        bool update = false;
        std::int64_t cerr = 0;
        checkout_2d_3d(in.first, in.last, iz_in, i4_in, earlier, out.first, out.last, oz, o4, update, same, cerr);
        ierr = 0;
        const std::int64_t count = std::max(earlier, out.last);
        // A file whose images do not make whole volumes is a stack of 2D images.
        if (oz > 1 && oz * o4 != count) {
            oz = 1;
            o4 = count;
        }
        if (update) {
            // A label given by the caller is dropped here, so history_label later composes the
            // mode's own text; a NONE label survives and still suppresses it.
            if (!tr(label).starts_with("NONE")) set_text(label, "");
            std::string ut(4, ' '), un(80, ' '), uh(228, ' ');
            for (std::int64_t loc = 1; loc <= std::min(earlier, count); ++loc) {
                // The locations written by this call are skipped because they receive oz and o4
                // with their own new headers in the main loop.
                if (loc >= out.first && loc <= out.last) continue;
                // Reading goes into a copy, so the headers of other locations do not disturb the
                // output header used for writing.
                Idat u = out.idat;
                read_head(num3, loc, u, ut, un, uh);
                if (num3 == 0) {
                    fatal({"**ERROR: Cannot read output header (EC_ARITHM)",
                           "         File = " + tr(out.file) + "," + num(loc)});
                    return;
                }
                u.idat(kIzlp) = oz;
                u.idat(kI4lp) = o4;
                write_head(num3, loc, u, ut, un, "", "OLD", uh);
                if (num3 == 0) {
                    fatal({"**ERROR: Cannot update output header (EC_ARITHM)",
                           "         File = " + tr(out.file) + "," + num(loc)});
                    return;
                }
            }
        }
    }

    // Geometry of the radial modes.
    const ArithmRadial g = geometry(op, w, ix, iy, izlp, threed);
    const double ax = g.ax, az = g.az, bx = g.bx, bz = g.bz;
    const std::int64_t xc = g.xc, zc = g.zc;

    // The header value of the header-value modes.
    auto header_value = [&](const Idat& h) {
        // The function is called for all modes, and for most of them the first parameter is no
        // slot number. Returning 0 keeps such a value from being used as an index.
        if (header_index < 1 || header_index > 256) return 0.0;
        // Both views cover the same slots, so the slot's declared type decides which one is read;
        // an integer slot read as real would give a meaningless number.
        return idat_slot_type(header_index) == IdatType::REAL ? h.dat(header_index)
                                                              : static_cast<double>(h.idat(header_index));
    };
    if ((op == Op::AddHeader || op == Op::SubtractHeader || op == Op::MultiplyHeader || op == Op::DivideHeader) &&
        (header_index < 1 || header_index > 256)) {
        fatal({"**ERROR: Header index " + num(header_index) + " outside 1 ... 256 (EC_ARITHM)"});
        return;
    }

    // Complex lines hold real and imaginary parts side by side, so a line of 256 elements takes
    // 512 values.
    const std::int64_t vals = complex ? 2 * iy : iy;
    // The header tells the mode openim really chose, which may differ from the lbuf passed in. For
    // a complex 256 x 256 image, line mode needs 512 values and a whole section 131072.
    const std::int64_t need = in.idat.idat(kLbuf) == -1 ? vals : ix * vals;
    // These stay empty when the caller's buffers are large enough. The sharing test below uses
    // that to recognise the routine's own input buffer, so that a caller's buffer is not
    // overwritten with output for a separate file.
    std::vector<double> own1, own3;
    auto buffer_for = [&](std::span<double> given, std::int64_t n, std::vector<double>& own,
                          const std::string& name) -> std::span<double> {
        // A caller's buffer that is too small is ignored, not enlarged. The vectors are declared
        // outside the lambda because the returned spans point into them for the rest of the
        // routine.
        if (static_cast<std::int64_t>(given.size()) >= n) return given.first(static_cast<std::size_t>(n));
        ea_alloc(own, n, name, routine);
        return own;
    };
    const std::span<double> b1 = buffer_for(in.buffer, need, own1, "BUFFER");
    // Every mode reads a value before it writes its place, so the output lines are made in the
    // input buffer in place, and, for an output of the input's line layout when neither buffer
    // is the caller's, in the routine's own input buffer: one buffer less to fill.
    const std::int64_t need3 = out.idat.idat(kLbuf) == -1 ? vals : ix * vals;
    const bool shared = in_place || (!own1.empty() && need3 == need &&
                                     static_cast<std::int64_t>(out.buffer.size()) < need3 &&
                                     out.idat.idat(kLbuf) == in.idat.idat(kLbuf));
    const std::span<double> b3 = shared ? b1 : buffer_for(out.buffer, need3, own3, "BUFFER3");
    // The modes that change each value alone, the same way everywhere (h: the header value of the
    // image): a loop over the line the compiler vectorises, no choice per value. False for the
    // others, which take the loop below.
    auto pointwise = [&](const double* from, double* to, double h) {
        using excore_detail::map_line;
        // The loops run over all vals numbers, so for complex data the constant acts on the real
        // and the imaginary parts alike. A return of false means nothing was written and the line
        // still has to be computed.
        switch (op) {
            case Op::Add: map_line(from, to, vals, [c = constant](double v) { return v + c; }); return true;
            case Op::AddHeader: map_line(from, to, vals, [h](double v) { return v + h; }); return true;
            case Op::Subtract: map_line(from, to, vals, [c = constant](double v) { return v - c; }); return true;
            case Op::SubtractHeader: map_line(from, to, vals, [h](double v) { return v - h; }); return true;
            case Op::Multiply: map_line(from, to, vals, [c = constant](double v) { return v * c; }); return true;
            case Op::MultiplyHeader: map_line(from, to, vals, [h](double v) { return v * h; }); return true;
            // The reciprocal is taken once per line; zero divisors have been refused before, the
            // constant at the start and the header value after the header is read.
            case Op::Divide: map_line(from, to, vals, [f = 1 / constant](double v) { return v * f; }); return true;
            case Op::DivideHeader: map_line(from, to, vals, [f = 1 / h](double v) { return v * f; }); return true;
            case Op::Squares:
                // For complex data the result needs both parts of an element together, which a
                // loop over single values cannot give.
                if (complex) return false;
                map_line(from, to, vals, [](double v) { return v * v; });
                return true;
            case Op::Absolute:
                if (complex) return false;
                map_line(from, to, vals, [](double v) { return std::fabs(v); });
                return true;
            case Op::SignSquare: map_line(from, to, vals, [](double v) { return v < 0 ? -v * v : v * v; }); return true;
            case Op::Invert:
                map_line(from, to, vals, [d = r_max - r_min](double v) { return d - v; });
                return true;
            default: return false;
        }
    };

    // History label, decided once for every written header.
    history_label(label, op, w, constant, p(1), ierr);

    const std::int64_t nloc = in.last - in.first + 1;
    // Progress appears at the first image and then where the location number itself is a multiple
    // of step: for 250 images step is 25, so a run starting at 7 reports 7, 25, 50 and so on.
    const std::int64_t step = nloc >= 10 ? nloc / 10 : 1;
    std::string t(4, ' '), nm(80, ' '), hs(228, ' ');
    bool fails = false;
    for (std::int64_t k = in.first; k <= in.last; ++k) {
        if (print && (k == in.first || k % step == 0)) mark_progress("Working on image", k);
        // Per-image extremes need the complete image before its first line can be changed, so
        // these images are read twice. The starting values lie outside any ordinary density, so
        // the first element replaces both.
        if (op == Op::Invert && !global) {
            rdatim(num1, in.idat, k, false, false, t, in.name, in.history);
            r_min = 1e300, r_max = -1e300;
            for (std::int64_t n = 1; n <= ix && num1 != 0; ++n) {
                std::int64_t is = 0, ie = 0;
                readim(num1, b1, n, in.idat, false, false, is, ie);
                if (num1 == 0) break;
                for (std::int64_t j = is; j <= ie; ++j) {
                    r_min = std::min(r_min, b1[static_cast<std::size_t>(j - 1)]);
                    r_max = std::max(r_max, b1[static_cast<std::size_t>(j - 1)]);
                }
            }
            if (num1 == 0) {
                fatal({"**ERROR: Cannot read input image (EC_ARITHM)", "         File = " + tr(in.file) + "," + num(k)});
                return;
            }
        }
        // For two-dimensional work the distance is 0 for all images, so the section terms below
        // vanish and the filter is the same for each image.
        const double z = threed ? static_cast<double>(k - zc) : 0.0;
        const double z2 = z * z, z2a = z2 / (az * az), z2b = z2 / (bz * bz);
        // The header is read here for every mode, also after the extremes pass, before the lines
        // are read for processing.
        rdatim(num1, in.idat, k, false, false, t, in.name, in.history);
        if (num1 == 0) {
            fatal({"**ERROR: Cannot read input header (EC_ARITHM)", "         File = " + tr(in.file) + "," + num(k)});
            return;
        }
        if (k == in.first) {
            datpr(in.idat);
            histpr(in.idat);
        }
        const double h = header_value(in.idat);
        // The header value differs from image to image, so a zero is found only when its image
        // comes up. Earlier images have then been written already; they are lost with the file if
        // this call created it.
        if (op == Op::DivideHeader && h == 0) {
            fatal({"**ERROR: Divide by zero is not allowed"});
            return;
        }
        // With input from 5 and output from 11, image 6 goes to location 12.
        const std::int64_t m = in_place ? k : k + out.first - in.first;
        if (!in_place) {
            std::string t3 = type_of(out.idat);
            rdatim(num3, out.idat, m, true, false, t3, nm, hs);
            if (num3 == 0) {
                fatal({"**ERROR: Cannot initialize output header (EC_ARITHM)",
                       "         File = " + tr(out.file) + "," + num(m)});
                return;
            }
        }
        for (std::int64_t n = 1; n <= ix; ++n) {
            std::int64_t is = 0, ie = 0;
            readim(num1, b1, n, in.idat, false, false, is, ie);
            if (num1 == 0) {
                fatal({"**ERROR: Cannot read input image (EC_ARITHM)", "         File = " + tr(in.file) + "," + num(k)});
                return;
            }
            std::int64_t os = is, oe = ie;
            // The output may have another buffer mode than the input, so its line bounds are
            // worked out separately; in place, both are the same.
            if (!in_place) newlin(n, out.idat, os, oe);
            // is and os count from 1, hence the subtraction. In line mode the line starts the
            // buffer, while with a whole section it lies further in.
            const double* x = b1.data() + (is - 1);
            double* o = b3.data() + (os - 1);
            const double X = static_cast<double>(n - xc);
            const double x2a = X * X / (ax * ax), x2b = X * X / (bx * bx);
            if (pointwise(x, o, h)) {
                // the line is done
            } else if (op == Op::Mirror) {
                // The flip works in place, so it is given a copy; x and o may point to the same
                // memory when the buffers are shared.
                std::vector<double> line(x, x + vals);
                if (complex) c2flip(line, iy);
                else flip2(line, iy);
                if (complex && sqroot)
                    for (std::int64_t j = 0; j < iy; ++j) {
                        const double a = std::hypot(line[2 * j], line[2 * j + 1]);
                        // Scaling both parts by 1 / sqrt(a) makes the amplitude its square root
                        // and keeps the phase: 3 + 4i with amplitude 5 gets about 2.236. A zero
                        // element stays zero instead of dividing by 0.
                        const double s = a == 0 ? 0.0 : 1 / std::sqrt(a);
                        line[2 * j] *= s, line[2 * j + 1] *= s;
                    }
                std::copy(line.begin(), line.end(), o);
            } else {
                for (std::int64_t y = 1; y <= iy; ++y) {
                    // Elements are counted from 1 and complex ones take two places: element 3 is
                    // at index 4 with its imaginary part at 5, or at index 2 in a real line.
                    const std::size_t i = static_cast<std::size_t>(complex ? 2 * (y - 1) : y - 1);
                    double re = x[i], im = complex ? x[i + 1] : 0.0;
                    double f = 1;  // a factor applied to both parts (radial modes)
                    bool factor = true;
                    switch (op) {
                        case Op::Add: case Op::AddHeader: {
                            const double c = op == Op::Add ? constant : h;
                            re += c, im += complex ? c : 0;
                            factor = false;
                            break;
                        }
                        case Op::Subtract: case Op::SubtractHeader: {
                            const double c = op == Op::Subtract ? constant : h;
                            re -= c, im -= complex ? c : 0;
                            factor = false;
                            break;
                        }
                        case Op::Multiply: f = constant; break;
                        case Op::MultiplyHeader: f = h; break;
                        case Op::Divide: f = 1 / constant; break;
                        case Op::DivideHeader: f = 1 / h; break;
                        case Op::Squares:
                            // Complex elements become their power with imaginary part 0, 3 + 4i
                            // giving 25, so the file keeps its complex type. The comma expression
                            // keeps the order: im is cleared only after it was used.
                            if (complex) re = re * re + im * im, im = 0;
                            else re = re * re;
                            factor = false;
                            break;
                        case Op::Amplitudes:
                            // Complex elements become their modulus, 3 + 4i giving 5. Real input
                            // is taken as powers and needs sqroot; without it the mode is refused,
                            // and values below 0 give 0.
                            if (complex) re = std::hypot(re, im), im = 0;
                            else if (sqroot) re = re < 0 ? 0.0 : std::sqrt(re);
                            else fails = true;
                            factor = false;
                            break;
                        case Op::SignSquare: re = re < 0 ? -re * re : re * re; factor = false; break;
                        case Op::SignSqroot:
                            // The sign is taken out before the root and put back, so -9 gives -3
                            // and no NaN arises. Complex input was refused when the file was
                            // opened.
                            re = re < 0 ? -std::sqrt(-re) : std::sqrt(re);
                            factor = false;
                            break;
                        case Op::Sqroot:
                        case Op::Absolute:
                        case Op::InformPower:
                        case Op::Logarithm:
                        case Op::Noise:
                            factor = false;
                            if (complex) {
                                fails = true;
                                break;
                            }
                            if (op == Op::Sqroot) re = re < 0 ? 0.0 : std::sqrt(re);
                            else if (op == Op::Absolute) re = std::fabs(re);
                            else if (op == Op::InformPower) re = natural_log(re + 1);
                            else if (op == Op::Logarithm) re = natural_log(re);
                            else {
                                // Inside this block g is the random number and hides the filter
                                // geometry of the same name. The first parameter is added to it as
                                // an offset, and the second sets the width of the distribution.
                                double g = 0;
                                random_get_gauss(g, p(1));
                                re += p(0) + g;
                            }
                            break;
                        case Op::Invert: re = (r_max - r_min) - re; factor = false; break;
                        case Op::Threshold: {
                            // The fifth parameter picks the limits: 1 only the upper, 2 both,
                            // anything else, also a missing one, only the lower. With limits 10
                            // and 200, replacements 0 and 255 and option 2, a value of 5 becomes
                            // 0, 230 becomes 255 and 100 stays. If a value fails both limits, the
                            // lower one wins.
                            const std::int64_t opt = std::llround(p(4));
                            const bool upper = opt == 1 || opt == 2, lower = opt != 1;
                            factor = false;
                            if (complex) {
                                // For complex data the limits are compared with the power, so an
                                // amplitude limit of 3 is passed as 9. Rejected elements become 0;
                                // the replacement values are not used.
                                const double pw = re * re + im * im;
                                if ((lower && pw < p(0)) || (upper && pw > p(1))) re = im = 0;
                            } else if (lower && re < p(0)) {
                                re = p(2);
                            } else if (upper && re > p(1)) {
                                re = p(3);
                            }
                            break;
                        }
                        case Op::Binarize:
                            factor = false;
                            // The limit is again compared with the power, and a value equal to it
                            // counts as above.
                            if (complex) re = im = (re * re + im * im < p(0)) ? 0.0 : 1.0;
                            else re = re < p(0) ? 0.0 : 1.0;
                            break;
                        case Op::Correct:
                            if (!complex && !sqroot) fails = true;
                            f = radial_factor(op, g, n, y, x2a, x2b, z2, z2a, z2b, complex);
                            break;
                        case Op::Gaussian: case Op::Lorentzian: case Op::Highpass: case Op::Invhigh: case Op::Bandpass:
                        case Op::Circle: case Op::CenterRemove: case Op::RingMask: case Op::CrossMask:
                        case Op::SoftCircle: case Op::Rectangle:
                            f = radial_factor(op, g, n, y, x2a, x2b, z2, z2a, z2b, complex);
                            break;
                        case Op::Mirror: break;
                    }
                    // fails depends only on the mode, the element type and sqroot, so it shows at
                    // the first element of the first line, before writim has written any pixels.
                    if (fails) break;
                    if (factor) re *= f, im *= f;
                    o[i] = re;
                    if (complex) o[i + 1] = im;
                }
            }
            if (fails) {
                fatal({"** ERROR: option not available " +
                       std::string(complex ? "for complex input data" : "for REAL input data")});
                return;
            }
            writim(num3, b3, n, in_place ? in.idat : out.idat, false, false);
            // The output handle is tested after each line, as it is the only sign of a failed
            // write.
            if (num3 == 0) {
                fatal({"**ERROR: Cannot write output image (EC_ARITHM)", "         File = " + tr(out.file) + "," + num(m)});
                return;
            }
        }

        Idat& oh = in_place ? in.idat : out.idat;
        auto mirror_angles = [&](Idat& hh) {
            for (const char* a : {"ALPHA", "GAMMA", "ALPHA2", "GAMMA2"}) {
                double r = 0;
                std::int64_t iv = 0;
                get_from_idat(hh, a, r, iv);
                r += 180;
                // Only the names beginning with G are folded back into -180 to 180: a GAMMA of 30
                // becomes 210 and then -150, while an ALPHA of 30 is stored as 210.
                if (a[0] == 'G') niceangle(r, -180.0, 180.0);
                // The angle is passed both as a real and as a rounded integer, matching the pair
                // that get_from_idat returns.
                put_into_idat(hh, a, r, std::llround(r));
            }
            for (const char* b : {"BETA", "BETA2"}) {
                double r = 0;
                std::int64_t iv = 0;
                get_from_idat(hh, b, r, iv);
                // A BETA of 60 becomes 120. Applying this step a second time gives the old angle
                // back.
                r = 180 - r;
                niceangle(r, -180.0, 180.0);
                put_into_idat(hh, b, r, std::llround(r));
            }
        };
        std::string hist_out;
        if (in_place) {
            if (op == Op::Mirror) mirror_angles(oh);
            // The stored statistics describe the densities before the operation, so they are
            // cleared before the header is written.
            excore_detail::clear_statistics(oh);
            hist_out = in.history;
            wdatim(num1, oh, k, label, "OLD", hist_out, b1, false, false, t1, in.name);
        } else {
            takeover(in.idat, in.name, in.history, out.idat, out.name, out.history);
            excore_detail::clear_statistics(out.idat);
            // The volume fields are set after takeover, because that call brings the input's
            // header into the output and the reconciled values must be the ones written.
            out.idat.idat(kIzlp) = oz;
            out.idat.idat(kI4lp) = std::max<std::int64_t>(1, o4);
            out.idat.idat(kI5lp) = std::max<std::int64_t>(1, in.idat.idat(kI5lp));
            out.idat.idat(kI6lp) = std::max<std::int64_t>(1, in.idat.idat(kI6lp));
            if (op == Op::Mirror && in.idat.idat(kSlot133) != 0) mirror_angles(out.idat);
            wdatim(num3, out.idat, m, label, tr(out.status), out.history, b3, false, false, tout, out.name);
        }
        if ((in_place ? num1 : num3) == 0) {
            fatal({"**ERROR: Cannot write output header (EC_ARITHM)", "         File = " + tr(out.file) + "," + num(m)});
            return;
        }
    }
    if (print) {
        datpr(in_place ? in.idat : out.idat);
        histpr(in_place ? in.idat : out.idat);
    }
    if (same) {
        // The pair's current location becomes the larger of the two ranges' ends.
        const std::int64_t top = std::max(in.last, out.last);
        rdatim(num1, in.idat, top, false, false, t, nm, hs);
        closeim(num1, in.idat);
    } else {
        closeim(num1, in.idat);
        closeim(num3, out.idat);
    }
    ierr = 0;
}

bool ec_arithm_radial(std::string_view mode, std::span<const double> params, const std::int64_t& ix,
                      const std::int64_t& iy, const std::int64_t& izlp, std::string& label, ArithmRadial& filter) {
    // Only the modes that are a pure factor per element pass; the others return false, as do
    // unknown words and widths of 0 or below. CORRECT is not among the accepted ones. On false,
    // neither label nor filter has been touched.
    const std::string md = tr(mode);
    const Word* word = nullptr;
    for (const Word& w : kWords)
        if (md == w.word) word = &w;
    if (word == nullptr) return false;
    switch (word->op) {
        case Op::Gaussian: case Op::Lorentzian: case Op::Highpass: case Op::Invhigh: case Op::Bandpass:
        case Op::Circle: case Op::CenterRemove: case Op::RingMask: case Op::CrossMask: case Op::SoftCircle:
        case Op::Rectangle: break;
        default: return false;
    }
    Widths w = widths(word->op, params);
    if (!widths_valid(word->op, w)) return false;
    // The filter is always made for a volume here. For a single section pass izlp = 1 and use k =
    // 1, which gives a section distance of 0.
    filter = geometry(word->op, w, ix, iy, izlp, true);
    std::int64_t ierr = 0;
    history_label(label, word->op, w, params.empty() ? 0.0 : params[0], params.size() > 1 ? params[1] : 0.0, ierr);
    return true;
}

// RECTANGLE is the exception because its corners are absolute positions and need not lie evenly
// about the centre.
bool ec_arithm_radial_symmetric(const ArithmRadial& filter) { return static_cast<Op>(filter.op) != Op::Rectangle; }

void ec_arithm_radial_section(const ArithmRadial& filter, const std::int64_t& k, const std::int64_t& ix,
                              const std::int64_t& iy, std::span<double> section) {
    const Op op = static_cast<Op>(filter.op);
    // k is the section number counted from 1, as the centre is. The section must hold 2 * ix * iy
    // values, real and imaginary parts alternating, and is multiplied in place.
    const double z = static_cast<double>(k - filter.zc);
    const double z2 = z * z, z2a = z2 / (filter.az * filter.az), z2b = z2 / (filter.bz * filter.bz);
    // But for RECTANGLE a factor depends on the squares of the distances from the centre only: a
    // line and the one as far on the other side of the centre get the same factors, as do two
    // elements of a line, and each is computed once.
    const bool mirrored = op != Op::Rectangle;
    std::vector<double> factors(static_cast<std::size_t>(ix * iy));
    for (std::int64_t n = 1; n <= ix; ++n) {
        const double X = static_cast<double>(n - filter.xc);
        const double x2a = X * X / (filter.ax * filter.ax), x2b = X * X / (filter.bx * filter.bx);
        double* f = factors.data() + (n - 1) * iy;
        const std::int64_t mirror_line = 2 * filter.xc - n;
        if (mirrored && mirror_line >= 1 && mirror_line < n) {
            std::copy_n(factors.data() + (mirror_line - 1) * iy, iy, f);
        } else {
            for (std::int64_t y = 1; y <= iy; ++y) {
                // The same pairing works within a line, using factors stored a moment earlier in
                // this loop, so the elements have to be visited in ascending order.
                const std::int64_t mirror = 2 * filter.yc - y;
                f[y - 1] = mirrored && mirror >= 1 && mirror < y
                               ? f[mirror - 1]
                               : radial_factor(op, filter, n, y, x2a, x2b, z2, z2a, z2b, true);
            }
        }
        double* line = section.data() + 2 * (n - 1) * iy;
        for (std::int64_t y = 0; y < iy; ++y) {
            // Both parts get the same real factor, which changes the amplitude and keeps the
            // phase, apart from the sign change a negative factor would bring.
            line[2 * y] *= f[y];
            line[2 * y + 1] *= f[y];
        }
    }
}

}  // namespace kx
