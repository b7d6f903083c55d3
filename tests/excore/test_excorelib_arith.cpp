// One-image arithmetic over an image file, against direct computation image by image.
#include "excore/excorelib_arith.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "excore_pairs.h"

namespace {

using namespace kx::testing_excore;
using kx::Idat;

// The fixture puts one call of ec_arithm behind run(), so a test gives file names, locations, mode
// and parameters, then reads the result back from the output file. The refusal test does not use
// run(), because there the call ends the process instead of returning.
class Arithm : public PairDir {
protected:
    // Runs ec_arithm on in -> out; returns the print-out.
    static std::string run(const std::string& in, const std::string& out, std::int64_t first, std::int64_t last,
                           std::int64_t ofirst, const std::string& mode, std::vector<double> params,
                           std::string* label_out = nullptr, bool threed = false, std::int64_t lbuf = -1) {
        // Input locations first..last go to output locations counted up from ofirst, so 2..3 with
        // ofirst 1 land in 1..2. Naming the same file twice with ofirst 0 asks for work in place.
        kx::EcFile a, b;
        a.file = in, b.file = out;
        a.first = first, a.last = last, b.first = ofirst;
        std::string label(80, ' ');
        // The label goes in as exactly 80 characters padded with blanks. A caller's text must
        // therefore be no longer than 80: the subtraction is unsigned and would wrap to a huge
        // count. An empty string goes in as a blank label.
        if (label_out && !label_out->empty()) label = *label_out + std::string(80 - label_out->size(), ' ');
        bool sq = false, print = false;
        // Starts at 1 so that the check for 0 below passes only if the call itself has cleared it.
        std::int64_t ierr = 1;
        std::string s = captured([&] { kx::ec_arithm(6, false, lbuf, a, b, label, mode, params, threed, sq, ierr, print); });
        EXPECT_EQ(ierr, 0) << s;
        // For an all-blank label find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // caller gets an empty string. The NONE case relies on this.
        if (label_out) *label_out = label.substr(0, label.find_last_not_of(' ') + 1);
        return s;
    }
};

// A death-test pattern that matches the text literally.
std::string quoted(const std::string& s) {
    // Puts a backslash before each character that has a meaning in a regular expression. The
    // refusal messages begin with asterisks and some contain brackets, so "**ERROR" has to become
    // "\*\*ERROR" to match as text.
    std::string r;
    for (char ch : s) {
        if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos) r += '\\';
        r += ch;
    }
    return r;
}

// Whole numbers from -4 to 6; location 2, element 0 gives 6 % 11 - 4 = 2. Since 5 and 11 share no
// factor, any 11 successive elements take every value once, so the 48 elements of an image reach
// the negative, -1 and zero branches of the expected formulas.
double val(std::int64_t loc, std::int64_t i) { return static_cast<double>((i * 5 + loc * 3) % 11) - 4.0; }

TEST_F(Arithm, ModesAgainstDirectComputation) {
    // Different numbers of lines and pixels, so that swapping x and y would change the expected
    // values. x counts the ix lines and y the iy pixels of a line, both from 1.
    constexpr std::int64_t ix = 8, iy = 6;
    make_pair("in", "REAL", ix, iy, 3, val);
    using F = std::function<double(double v, std::int64_t x, std::int64_t y)>;
    const double e1 = 0.5;  // half width 0.5: semi-axes 2 lines, 1.5 pixels
    // Squared distance from the centre (5, 4), that is size / 2 + 1 on each axis, in units of the
    // semi-axes. It is 1 exactly on the ellipse: x = 7, y = 4 with ax = 2 gives 4 / 4 = 1.
    auto r2 = [](std::int64_t x, std::int64_t y, double ax, double ay) {
        const double X = double(x - 5), Y = double(y - 4);
        return X * X / (ax * ax) + Y * Y / (ay * ay);
    };
    // One mode with its parameters in the order ec_arithm takes them; f gives the expected result
    // for value v at line x, pixel y.
    struct Case {
        std::string mode;
        std::vector<double> p;
        F f;
    };
    // The edges matter here. CIRCLE keeps a point lying exactly on the radius while CENTER_REMOVE
    // clears it, and RING_MASK keeps both of its edges. The last THRESHOLD parameter selects the
    // low limit (0), the high limit (1) or both (2). In BANDPASS the 0.2 is what the low end keeps
    // at the centre, hence the factor 1 - 0.2 = 0.8.
    const std::vector<Case> cases = {
        {"ADD", {2.5}, [](double v, auto, auto) { return v + 2.5; }},
        {"SUBTRACT", {1}, [](double v, auto, auto) { return v - 1; }},
        {"MULTIPLY", {-2}, [](double v, auto, auto) { return -2 * v; }},
        {"DIVIDE", {4}, [](double v, auto, auto) { return v / 4; }},
        {"SQUARES", {}, [](double v, auto, auto) { return v * v; }},
        {"SIGNSQUARE", {}, [](double v, auto, auto) { return v < 0 ? -v * v : v * v; }},
        {"SIGNSQROOT", {}, [](double v, auto, auto) { return v < 0 ? -std::sqrt(-v) : std::sqrt(v); }},
        {"SQROOT", {}, [](double v, auto, auto) { return v < 0 ? 0 : std::sqrt(v); }},
        {"ABSOLUTE", {}, [](double v, auto, auto) { return std::fabs(v); }},
        // ln(1e-21) for 0 and 0 below it, as the in-core keyword arithmetic: never -inf or NaN
        {"INFORM_POWER", {}, [](double v, auto, auto) { return v > -1 ? std::log(v + 1) : v == -1 ? -48.35428695287496 : 0.0; }},
        {"LOGARITHM", {}, [](double v, auto, auto) { return v > 0 ? std::log(v) : v == 0 ? -48.35428695287496 : 0.0; }},
        {"THRESHOLD", {-2, 3, -9, 9, 0}, [](double v, auto, auto) { return v < -2 ? -9 : v; }},
        {"THRESHOLD", {-2, 3, -9, 9, 1}, [](double v, auto, auto) { return v > 3 ? 9 : v; }},
        {"THRESHOLD", {-2, 3, -9, 9, 2}, [](double v, auto, auto) { return v < -2 ? -9 : v > 3 ? 9 : v; }},
        {"BINARIZE", {1}, [](double v, auto, auto) { return v < 1 ? 0 : 1; }},
        {"GAUSSIAN", {e1}, [&](double v, auto x, auto y) { return v * std::exp(-r2(x, y, 2, 1.5)); }},
        {"LORENTZIAN", {3}, [&](double v, auto x, auto y) { return v / (1 + r2(x, y, 3, 3)); }},
        {"HIGHPASS", {e1, 0}, [&](double v, auto x, auto y) { return v * (1 - std::exp(-r2(x, y, 2, 1.5))); }},
        {"BANDPASS", {e1, 0.2, 3},
         [&](double v, auto x, auto y) { return v * std::exp(-r2(x, y, 3, 3)) * (1 - 0.8 * std::exp(-r2(x, y, 2, 1.5))); }},
        {"CIRCLE", {2}, [&](double v, auto x, auto y) { return r2(x, y, 2, 2) > 1 ? 0 : v; }},
        {"CENTER_REMOVE", {2}, [&](double v, auto x, auto y) { return r2(x, y, 2, 2) <= 1 ? 0 : v; }},
        {"RING_MASK", {1.5, 3}, [&](double v, auto x, auto y) { return r2(x, y, 1.5, 1.5) < 1 || r2(x, y, 3, 3) > 1 ? 0 : v; }},
        {"RECTANGLE", {2, 3, 5, 4}, [](double v, auto x, auto y) { return x >= 2 && x <= 5 && y >= 3 && y <= 4 ? v : 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // An existing output of the same size and type would be reopened, so both files of the
        // previous mode's output go first; what is read below then comes from this run alone.
        fs::remove("o.hed"), fs::remove("o.img");
        // Reads locations 2 and 3 but writes 1 and 2, so a mix-up of input and output numbering
        // shows. This is why the loop reads back loc - 1.
        run("in", "o", 2, 3, 1, c.mode, c.p);
        ASSERT_EQ(locations("o"), 2);
        for (std::int64_t loc = 2; loc <= 3; ++loc) {
            const std::vector<double> got = read_loc("o", loc - 1);
            ASSERT_EQ(got.size(), std::size_t(ix * iy));
            for (std::int64_t x = 1; x <= ix; ++x)
                for (std::int64_t y = 1; y <= iy; ++y) {
                    const std::int64_t i = (x - 1) * iy + y - 1;
                    const double want = c.f(val(loc, i), x, y);
                    if (!std::isfinite(want)) EXPECT_FALSE(std::isfinite(got[std::size_t(i)]));
                    else EXPECT_NEAR(got[std::size_t(i)], want, 1e-5) << x << "," << y;
                }
        }
    }
}

// The modes that change each value alone, made in whole sections (the output in the routine's
// own input buffer), line by line and in place: every stored value the same, the direct
// computation's rounded to the file's precision.
TEST_F(Arithm, ValueByValueModesAlikeInSectionsLinesAndInPlace) {
    constexpr std::int64_t ix = 5, iy = 7, n = 3;
    // Multiples of 0.37 from -2.22 to 2.22. Most have no exact binary form, so the exact
    // comparisons below also test where rounding takes place.
    const auto value = [](std::int64_t loc, std::int64_t i) { return double((i * 7 + loc * 3) % 13 - 6) * 0.37; };
    // SIGMA (slot 22) of each location: the header value of the header-value modes.
    const auto sigma = [](Idat& h, std::int64_t loc) { h.set_dat(22, 0.3 * double(loc) + 0.45); };
    using F = std::function<double(double v, double h, double lo, double hi)>;
    // h is the header value of the location, lo and hi the smallest and largest value stored in
    // it. real_only marks the modes that are skipped for COMP data.
    struct Case {
        std::string mode;
        std::vector<double> p;
        bool real_only;
        F f;  // COMP: both parts alike
    };
    // Divisions are written as a product with the reciprocal because the results are compared
    // exactly, and v / 3 can differ from v * (1 / 3.0) in the last bit. The header values are
    // 0.75, 1.05 and 1.35 for locations 1 to 3, never 0, and a value taken from the wrong location
    // would show.
    const std::vector<Case> cases = {
        {"ADD", {2.3}, false, [](double v, auto, auto, auto) { return v + 2.3; }},
        {"SUBTRACT", {1.7}, false, [](double v, auto, auto, auto) { return v - 1.7; }},
        {"MULTIPLY", {-2.9}, false, [](double v, auto, auto, auto) { return v * -2.9; }},
        {"DIVIDE", {3}, false, [](double v, auto, auto, auto) { return v * (1 / 3.0); }},
        {"ADD_HEADER_VALUE", {22}, false, [](double v, double h, auto, auto) { return v + h; }},
        {"SUBTRACT_HEADER_VALUE", {22}, false, [](double v, double h, auto, auto) { return v - h; }},
        {"MULTIPLY_BY_HEADER_VALUE", {22}, false, [](double v, double h, auto, auto) { return v * h; }},
        {"DIVIDE_BY_HEADER_VALUE", {22}, false, [](double v, double h, auto, auto) { return v * (1 / h); }},
        {"SQUARES", {}, true, [](double v, auto, auto, auto) { return v * v; }},
        {"ABSOLUTE", {}, true, [](double v, auto, auto, auto) { return std::fabs(v); }},
        {"SIGNSQUARE", {}, true, [](double v, auto, auto, auto) { return v < 0 ? -v * v : v * v; }},
        {"INVERT", {1}, true, [](double v, auto, double lo, double hi) { return (hi - lo) - v; }},
    };
    for (const std::string type : {"REAL", "COMP"}) {
        make_pair("in", type, ix, iy, n, value, sigma);
        for (const Case& c : cases) {
            if (c.real_only && type == "COMP") continue;
            SCOPED_TRACE(type + " " + c.mode);
            for (const char* o : {"s", "l", "w"}) fs::remove(std::string(o) + ".hed"), fs::remove(std::string(o) + ".img");
            // Made afresh for each mode, since the in-place run replaces the values in w with its
            // results and the next mode must start from the same data as in.
            make_pair("w", type, ix, iy, n, value, sigma);
            // The runs into s and l differ only in lbuf, 0 against -1, so comparing them shows
            // whether the way of buffering changes any stored value.
            run("in", "s", 1, n, 1, c.mode, c.p, nullptr, false, 0);
            run("in", "l", 1, n, 1, c.mode, c.p, nullptr, false, -1);
            run("w", "w", 1, n, 0, c.mode, c.p, nullptr, false, 0);
            for (std::int64_t loc = 1; loc <= n; ++loc) {
                Idat h;
                // The expected values start from what the file holds, not from value(), because
                // storing has already rounded the numbers once. The header read here supplies
                // h.dat(22) below.
                const std::vector<double> in = read_loc("in", loc, &h);
                const auto [lo, hi] = std::minmax_element(in.begin(), in.end());
                const std::vector<double> s = read_loc("s", loc), l = read_loc("l", loc), w = read_loc("w", loc);
                ASSERT_EQ(s.size(), in.size());
                EXPECT_EQ(s, l);
                EXPECT_EQ(s, w);
                // The cast through float rounds the double result once to file precision, which
                // allows an exact comparison in place of a tolerance.
                for (std::size_t i = 0; i < in.size(); ++i)
                    ASSERT_EQ(s[i], double(float(c.f(in[i], h.dat(22), *lo, *hi)))) << loc << " " << i;
            }
        }
        // Comes between the two passes, before make_pair writes in again under the same name with
        // the other data type.
        kx::close_imfiles();
    }
}

TEST_F(Arithm, LabelsTypesAndInPlace) {
    // Both locations hold 0 to 15, whatever the location number; the later checks on p count on
    // this.
    make_pair("p", "INTG", 4, 4, 2, [](std::int64_t, std::int64_t i) { return double(i); });
    std::string label;
    // The label is still empty here, so the routine receives blanks and has to compose its own
    // text. Multiplying by 0.5 can give fractions, and the INTG input is expected to come out as
    // REAL, whereas BINARIZE below yields only 0 and 1 and stays INTG.
    run("p", "m", 1, 2, 1, "MULTIPLY", {0.5}, &label);
    EXPECT_EQ(label, "EC_ARITHM/MULTIPLY CONST:0.5");
    std::string type;
    read_loc("m", 1, nullptr, &type);
    EXPECT_EQ(type, "REAL");
    run("p", "b", 1, 2, 1, "BINARIZE", {3});
    read_loc("b", 2, nullptr, &type);
    EXPECT_EQ(type, "INTG");
    // Pixel widths are reported as fractions of the half size.
    label.clear();
    // With 8 by 8 pixels the half size is 4, so a width of 2 pixels is reported as 2 / 4 = 0.5.
    make_pair("g", "REAL", 8, 8, 1, [](auto, auto) { return 1.0; });
    run("g", "g2", 1, 1, 1, "GAUSSIAN", {2}, &label);
    EXPECT_EQ(label, "EC_ARITHM/GAUSS SIGM:0.5");
    // In place: each location is overwritten with its result; NONE leaves no label.
    label = "NONE";
    run("p", "p", 1, 2, 0, "ADD", {10}, &label);
    EXPECT_EQ(label, "");
    EXPECT_EQ(locations("p"), 2);
    // Element 5 held 5, and 5 + 10 = 15.
    EXPECT_EQ(read_loc("p", 2)[5], 15.0);
    // An existing output of the same size and type is reopened and keeps its other locations.
    make_pair("e", "REAL", 4, 4, 4, [](auto, auto) { return 7.0; });
    // p already holds the sums from the in-place ADD, so element 1 is 11 and doubles to 22. The
    // order of these runs therefore matters. The result goes to location 2 of e, and location 3
    // must still hold 7.
    run("p", "e", 1, 1, 2, "MULTIPLY", {2});
    EXPECT_EQ(locations("e"), 4);
    EXPECT_EQ(read_loc("e", 2)[1], 22.0);
    EXPECT_EQ(read_loc("e", 3)[1], 7.0);
}

TEST_F(Arithm, InvertAndThreeDimensionalRadius) {
    // Location 1 holds 0..8 and location 2 holds 10..18, so the local range is 8 in both while the
    // global range is 18. That tells the two INVERT settings apart.
    make_pair("v", "REAL", 3, 3, 2, [](std::int64_t loc, std::int64_t i) { return double(i + 10 * (loc - 1)); });
    run("v", "l", 1, 2, 1, "INVERT", {1});
    EXPECT_EQ(read_loc("l", 2)[0], 8.0 - 10.0);  // local range 10..18: 8 - v
    run("v", "gl", 1, 2, 1, "INVERT", {2});
    EXPECT_EQ(read_loc("gl", 1)[0], 18.0);  // global range 0..18
    // Five sections: section 1 lies 2 away from the centre section 3.
    make_pair("s", "REAL", 5, 5, 5, [](auto, auto) { return 1.0; });
    run("s", "s2", 1, 5, 1, "GAUSSIAN", {2}, nullptr, true);
    EXPECT_NEAR(read_loc("s2", 1)[12], std::exp(-1.0), 1e-6);
    EXPECT_NEAR(read_loc("s2", 3)[12], 1.0, 1e-12);
}

TEST_F(Arithm, RefusalsAreFatalAndLeaveNoOutput) {
    make_pair("c", "COMP", 2, 2, 1, [](auto, auto) { return 1.0; });
    make_pair("r", "REAL", 2, 2, 3, [](auto, auto) { return 1.0; });
    // Cases without parameters of their own get a single 0, which serves as the zero divisor for
    // DIVIDE and as the zero radius for LOWPASS, LORENTZIAN and CIRCLE.
    struct Case {
        std::string in, out, mode, message;
        std::int64_t ofirst;
        std::vector<double> p = {0};
    };
    // In the overlap case locations 1..3 would go to 2..4 of the same file, so the result of
    // location 1 would replace location 2 before it had been read.
    for (const Case& c : std::vector<Case>{
             {"r", "x", "NOPE", "**ERROR in EC_ARITHM: Option not recognised", 1},
             {"r", "x", "DIVIDE", "**ERROR: Divide by zero is not allowed", 1},
             {"c", "x", "INVERT", "**ERROR: Option INVERT not available for ", 1},
             {"c", "x", "LOGARITHM", "** ERROR: option not available for complex input data", 1},
             {"r", "x", "AMPLITUDES", "** ERROR: option not available for REAL input data", 1},
             {"r", "r", "ADD", "**ERROR: Overlapping locations", 2},
             // radial modes need semi-axes above 0
             {"r", "x", "LOWPASS", "**ERROR: Radius must be > 0 for LOWPASS (EC_ARITHM)", 1},
             {"r", "x", "GAUSSIAN", "         HALFWIDTH = -0.5", 1, {-0.5}},
             {"c", "x", "LORENTZIAN", "**ERROR: Radius must be > 0 for LORENTZIAN (EC_ARITHM)", 1},
             {"r", "x", "CIRCLE", "**ERROR: Radius must be > 0 for CIRCLE (EC_ARITHM)", 1},
             {"r", "x", "HIGHPASS", "         HALFLOW = 0.0", 1, {0, 0.5}},
             {"r", "x", "BANDPASS", "         HALFWIDTH = 0.0", 1, {0.1, 0.5, 0}},
             {"r", "x", "RING_MASK", "         HALFLOW = -2.0", 1, {-2, 0.5}},
             {"r", "x", "CROSS_MASK", "         HALFWIDTH = 0.0", 1, {0.1, 0, 1}},
         }) {
        SCOPED_TRACE(c.mode);
        auto body = [&] {
            // EXPECT_EXIT matches only what the child process writes to stderr, so stdout is sent
            // there too. The redirection happens in the child and leaves the test program's own
            // output as it was.
            dup2(2, 1);
            kx::EcFile a, b;
            a.file = c.in, b.file = c.out;
            a.first = 1, a.last = 3, b.first = c.ofirst;
            std::string label(80, ' ');
            bool sq = false, print = false;
            std::int64_t ierr = 0;
            kx::ec_arithm(6, false, -1, a, b, label, c.mode, c.p, false, sq, ierr, print);
        };
        EXPECT_EXIT(body(), testing::ExitedWithCode(1), quoted(c.message));
        // The child works in the same directory, so a header file left behind by a refused call
        // would be visible here. Parameters must be refused before the output is created.
        EXPECT_FALSE(fs::exists("x.hed"));
    }
}


// Complex data: the parts treated alike, or by the power; the mirror of lines; soft edges.
TEST_F(Arithm, ComplexDataMirrorAndSoftCircle) {
    constexpr std::int64_t ix = 4, iy = 4;
    // i counts single reals, not complex elements: even i are real parts, odd i imaginary parts.
    // Values run from -3 to 3.
    auto cv = [](std::int64_t loc, std::int64_t i) { return double((i * 3 + loc) % 7) - 3.0; };
    make_pair("c", "COMP", ix, iy, 2, cv);
    using F = std::function<std::pair<double, double>(double re, double im, std::int64_t x, std::int64_t y)>;
    struct Case {
        std::string mode;
        std::vector<double> p;
        F f;
    };
    const std::vector<Case> cases = {
        {"ADD", {2}, [](double a, double b, auto, auto) { return std::pair{a + 2, b + 2}; }},
        {"MULTIPLY", {3}, [](double a, double b, auto, auto) { return std::pair{3 * a, 3 * b}; }},
        {"SQUARES", {}, [](double a, double b, auto, auto) { return std::pair{a * a + b * b, 0.0}; }},
        {"AMPLITUDES", {}, [](double a, double b, auto, auto) { return std::pair{std::hypot(a, b), 0.0}; }},
        {"BINARIZE", {5}, [](double a, double b, auto, auto) {
             // The limit applies to the power and the result goes into both parts: (1, 2) has
             // power 5, which is not below 5, and becomes (1, 1).
             const double v = a * a + b * b < 5 ? 0.0 : 1.0;
             return std::pair{v, v};
         }},
        {"THRESHOLD", {2, 10, 0, 0, 2}, [](double a, double b, auto, auto) {
             // Limits on the power, both inclusive: (3, 1) with power 10 stays as it is, (3, 2)
             // with 13 becomes (0, 0).
             const double pw = a * a + b * b;
             return pw < 2 || pw > 10 ? std::pair{0.0, 0.0} : std::pair{a, b};
         }},
        {"CORRECT", {1.0 / 2, 1}, [](double a, double b, auto x, auto y) {
             const double X = double(x - 3), Y = double(y - 3);
             const double q2 = X * X + Y * Y, r2 = X * X / 4 + Y * Y / 4;
             return q2 > 1 && r2 <= 1 ? std::pair{-a, -b} : std::pair{a, b};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove("o.hed"), fs::remove("o.img");
        run("c", "o", 1, 2, 1, c.mode, c.p);
        for (std::int64_t loc = 1; loc <= 2; ++loc) {
            const std::vector<double> got = read_loc("o", loc);
            ASSERT_EQ(got.size(), std::size_t(2 * ix * iy));
            for (std::int64_t x = 1; x <= ix; ++x)
                for (std::int64_t y = 1; y <= iy; ++y) {
                    const std::size_t i = std::size_t(2 * ((x - 1) * iy + y - 1));
                    const auto [re, im] = c.f(cv(loc, std::int64_t(i)), cv(loc, std::int64_t(i) + 1), x, y);
                    EXPECT_NEAR(got[i], re, 1e-5) << x << "," << y;
                    EXPECT_NEAR(got[i + 1], im, 1e-5) << x << "," << y;
                }
        }
    }
    // MIRROR: an even line keeps its first element and reverses the others; in place the angles
    // change (ALPHA + 180, BETA -> 180 - BETA).
    make_pair("m", "REAL", 2, 4, 1, [](auto, std::int64_t i) { return double(i); },
              [](Idat& h, std::int64_t) { kx::put_into_idat(h, "BETA", 30.0, 30); });
    run("m", "m", 1, 1, 0, "MIRROR", {});
    Idat h;
    EXPECT_EQ(read_loc("m", 1, &h), (std::vector<double>{0, 3, 2, 1, 4, 7, 6, 5}));
    double beta = 0;
    std::int64_t ib = 0;
    kx::get_from_idat(h, "BETA", beta, ib);
    EXPECT_NEAR(beta, 150.0, 1e-4);
    // SOFTCIRCLE with radius 10 and no edge: about 1.38 pixels of fall-off, 0 beyond 15.5.
    make_pair("s", "REAL", 1, 64, 1, [](auto, auto) { return 1.0; });
    run("s", "s2", 1, 1, 1, "SOFTCIRCLE", {10, 0});
    const std::vector<double> soft = read_loc("s2", 1);  // line 1 lies 0 lines from the centre line 1
    // The fall-off is a Gaussian of the distance beyond the radius. At 12 pixels that is 2 / 1.38,
    // giving about 0.12.
    const double drop = 10 * 0.41421356237309515 / 3;
    EXPECT_EQ(soft[32 + 10], 1.0);
    EXPECT_NEAR(soft[32 + 12], std::exp(-std::pow(2 / drop, 2)), 1e-6);
    // The plain Gaussian would still be about 6e-9 at this distance, so comparing with exactly 0
    // tests the cut-off itself.
    EXPECT_EQ(soft[32 + 16], 0.0);
    // Results into other locations of the same file.
    make_pair("f", "REAL", 2, 2, 2, [](std::int64_t loc, auto) { return double(loc); });
    // Locations 1..2 go to 3..4, which do not overlap the input, so the call is accepted and the
    // file grows to four locations. Location 4 becomes 2 + 1 = 3 and the inputs keep their values.
    run("f", "f", 1, 2, 3, "ADD", {1});
    EXPECT_EQ(locations("f"), 4);
    EXPECT_EQ(read_loc("f", 4)[0], 3.0);
    EXPECT_EQ(read_loc("f", 1)[0], 1.0);
}

}  // namespace
