// The out-of-core copy, type conversion and two-file operations on real pairs.
#include "excore/excorelib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <complex>

#include "base/utility_lib.h"
#include "excore_pairs.h"

namespace {

using namespace kx::testing_excore;
using kx::Idat;

// Values that every element type holds exactly: 0..99.
double small(std::int64_t loc, std::int64_t i) { return static_cast<double>((loc * 7 + i * 3) % 100); }

// Arguments that ec_copyim may change, kept so that a test can see what came back. The strings are
// blank-filled to fixed widths, 4 characters for the type and 8 for the status, so both go in
// blank.
struct CopyCall {
    std::int64_t first_in = 0, last_in = 0, first_out = 0, last_out = 0, ierr = 0;
    std::string type_out = std::string(4, ' '), status_out = std::string(8, ' ');
};

// Runs ec_copyim on locations f to l of one pair, writing from location fo of the other. An lbuf
// of 0 works in whole image sections and -1 line by line; the tests want the same stored values
// from both. last_out goes in as 0 and is filled by the call.
CopyCall copy(const std::string& in, std::int64_t f, std::int64_t l, const std::string& out, std::int64_t fo,
              std::int64_t lbuf, double locold = 0) {
    CopyCall c;
    c.first_in = f, c.last_in = l, c.first_out = fo;
    Idat hi, ho;
    // The input header carries LOCOLD into the call. With -1 the copy stores each image's input
    // location there; with the default 0 the value already in the file stays.
    hi.set_dat(109, locold);
    std::string h1(228, ' '), t1(4, ' '), s1(8, ' '), n1(80, ' '), h2(228, ' '), n2(80, ' ');
    kx::ec_copyim(6, false, lbuf, in, {}, hi, c.first_in, c.last_in, h1, t1, s1, n1, out, ho, c.first_out, c.last_out,
                  h2, c.type_out, c.status_out, n2, "COPY", c.ierr);
    return c;
}

class Copy : public PairDir {};

// Seven element types times two buffer modes. The values from small are whole numbers below 100,
// which even PACK with its range 0..255 holds, so exact comparison is right for each type.
TEST_F(Copy, RangesIntoNewPairsInEveryElementType) {
    for (const std::string type : {"PACK", "INTG", "LONG", "REAL", "COMP", "DBLE", "LRGE"})
        for (const std::int64_t lbuf : {0, -1}) {
            SCOPED_TRACE(type + " lbuf " + std::to_string(lbuf));
            // The statistics differ by location: image 3 gets average 3.5 and maximum 103. A
            // header written to the wrong location would therefore show even if the image data
            // were right.
            make_pair("in", type, 4, 5, 5, small, [](Idat& h, std::int64_t loc) {
                kx::put_idat_statistics(h, loc + 0.5, 2.0, -1.0, 100.0 + loc);
            });
            // Input locations 2..4 land on 1..3, so output k - 1 has to match input k below. The
            // output type goes in blank and must come out as the input's type.
            const CopyCall c = copy("in", 2, 4, "out", 1, lbuf);
            EXPECT_EQ(c.ierr, 0);
            EXPECT_EQ(c.first_out, 1);
            EXPECT_EQ(c.last_out, 3);
            std::string t;
            EXPECT_EQ(locations("out", nullptr, nullptr, &t), 3);
            EXPECT_EQ(t, type);
            for (std::int64_t k = 2; k <= 4; ++k) {
                Idat hin, hout;
                EXPECT_EQ(read_loc("out", k - 1, &hout), read_loc("in", k, &hin));
                double a1, s1, mi1, ma1, a2, s2, mi2, ma2;
                kx::get_idat_statistics(hin, a1, s1, mi1, ma1);
                kx::get_idat_statistics(hout, a2, s2, mi2, ma2);
                EXPECT_EQ(a1, a2);
                EXPECT_EQ(ma1, ma2);
            }
            // Each round uses the names in and out again. Files are closed before they are
            // deleted, so that the next type starts without an output pair and takes the path that
            // makes a new one.
            kx::close_imfiles();
            fs::remove("in.hed"), fs::remove("in.img"), fs::remove("out.hed"), fs::remove("out.img");
        }
}

// Three outcomes for the output location asked for: kept when the existing pair fits, reset to 1
// when the image size differs, and reset to 1 when there is no output pair yet.
TEST_F(Copy, ExistingPairsAreExtendedOrReplaced) {
    make_pair("in", "REAL", 3, 4, 5, small);
    // The fill value -1 lies outside the 0..99 that small yields, so an old image that was
    // overwritten by mistake cannot pass for an untouched one.
    make_pair("out", "REAL", 3, 4, 20, [](std::int64_t, std::int64_t) { return -1.0; });
    // Appending behind location 20.
    EXPECT_EQ(copy("in", 1, 5, "out", 21, -1).ierr, 0);
    // Five images from location 21 on end at 25. Output 23 is the third one written and so matches
    // input 3, while location 20, just before the join, still holds its 3 x 4 = 12 old values.
    EXPECT_EQ(locations("out"), 25);
    EXPECT_EQ(read_loc("out", 23), read_loc("in", 3));
    EXPECT_EQ(read_loc("out", 20), std::vector<double>(12, -1.0));

    // Another image size: replaced from location 1, with the warning.
    make_pair("small", "REAL", 2, 2, 3, small);
    CopyCall c;
    // A 2 x 2 image cannot go into a pair of 3 x 4 images. The requested location 5 is dropped,
    // and first_out has to report the 1 that was really used.
    const std::string out = captured([&] { c = copy("small", 1, 3, "out", 5, 0); });
    EXPECT_TRUE(has_line(out, "**WARNING: Existing output file does not match with input")) << out;
    EXPECT_TRUE(has_line(out, "           Output file will be overwritten starting with output location = 1")) << out;
    EXPECT_EQ(c.first_out, 1);
    std::int64_t ix = 0;
    // Just the 3 new images count: the 25 old locations are gone, not merely overwritten at the
    // front, and the line count is now that of the small input.
    EXPECT_EQ(locations("out", &ix), 3);
    EXPECT_EQ(ix, 2);

    // A missing output with a first location above 1 starts at 1.
    const std::string out2 = captured([&] { c = copy("in", 2, 3, "fresh", 4, -1); });
    EXPECT_TRUE(has_line(out2, "**WARNING: First output location wanted is 4")) << out2;
    EXPECT_TRUE(has_line(out2, "           First output location corrected to 1")) << out2;
    EXPECT_EQ(locations("fresh"), 2);
    EXPECT_EQ(read_loc("fresh", 1), read_loc("in", 2));
}

// idat(61) holds the number of sections per volume. With 8 locations and 4 sections each, the
// input is two volumes, 1..4 and 5..8, and whether a range keeps its volume structure depends on
// its covering whole volumes.
TEST_F(Copy, SectionsThatMakeNoWholeVolumeBecomeAStack) {
    make_pair("vol", "REAL", 3, 3, 8, small, [](Idat& h, std::int64_t) { h.idat(61) = 4; });
    CopyCall c;
    // Three sections are one short of a volume. The copy goes on with a warning and ierr 0, but
    // the output must be marked as single images.
    const std::string out = captured([&] { c = copy("vol", 1, 3, "part", 1, -1); });
    EXPECT_EQ(c.ierr, 0);
    EXPECT_TRUE(has_line(out, "**WARNING: Input and output locations do not fit")) << out;
    EXPECT_EQ(out.find("CLOSEHEAD"), std::string::npos) << out;
    ASSERT_EQ(locations("part"), 3);
    for (std::int64_t loc = 1; loc <= 3; ++loc) {
        Idat h;
        EXPECT_EQ(read_loc("part", loc, &h), read_loc("vol", loc));
        // Every header has to carry 1, not just the first, since the 4 read from the input would
        // describe a volume that the output does not contain.
        EXPECT_EQ(h.idat(61), 1) << loc;
    }
    // Whole volumes stay volumes.
    c = copy("vol", 5, 8, "whole", 1, 0);
    Idat h;
    read_loc("whole", 4, &h);
    EXPECT_EQ(h.idat(61), 4);
}

TEST_F(Copy, WithinOneFileAndTheOriginOfEachImage) {
    make_pair("in", "INTG", 3, 3, 10, small);
    // Saved before any copying, because these values travel twice: location 6 goes to 1, and 1
    // then goes to 11. Both later comparisons use this one array.
    const std::vector<double> before = read_loc("in", 6);
    // Onto itself: nothing changes.
    EXPECT_EQ(copy("in", 2, 4, "in", 2, 0).ierr, 0);
    EXPECT_EQ(locations("in"), 10);
    // Locations 6..10 to 1..5 and 1..5 to 11..15, line by line and whole.
    EXPECT_EQ(copy("in", 6, 10, "in", 1, -1).ierr, 0);
    EXPECT_EQ(read_loc("in", 1), before);
    // Location 11 is one past the end of the 10 images, so this copy extends the very file it
    // reads from, to 15 locations.
    EXPECT_EQ(copy("in", 1, 5, "in", 11, 0, -1.0).ierr, 0);
    EXPECT_EQ(locations("in"), 15);
    Idat h;
    EXPECT_EQ(read_loc("in", 11, &h), before);
    EXPECT_EQ(h.dat(109), 1.0);  // LOCOLD: the input location

    // Between files, LOCOLD kept unless -1 was handed in.
    make_pair("src", "REAL", 2, 2, 3, small, [](Idat& hh, std::int64_t) { hh.set_dat(109, 42.0); });
    // The source headers hold 42 as LOCOLD. The first copy leaves the default 0 in the input
    // header and keeps 42; the second hands in -1, so its third image records input location 3
    // instead.
    copy("src", 1, 3, "a", 1, -1);
    copy("src", 1, 3, "b", 1, 0, -1.0);
    read_loc("a", 3, &h);
    EXPECT_EQ(h.dat(109), 42.0);
    read_loc("b", 3, &h);
    EXPECT_EQ(h.dat(109), 3.0);
}

// Both failures end the process with exit code 1 instead of returning ierr, so each call runs in
// the child process that EXPECT_EXIT starts. Files are shared with that child, which is why the
// parent can check afterwards what was left on disk.
TEST_F(Copy, OverlapAndMissingInputAreFatal) {
    make_pair("in", "REAL", 3, 3, 10, small);
    const std::vector<double> third = read_loc("in", 3);
    EXPECT_EXIT(
        {
            dup2(2, 1);
            copy("in", 1, 5, "in", 3, 0);
        },
        testing::ExitedWithCode(1), "Overlapping locations \\(EC_COPY\\)");
    EXPECT_EQ(read_loc("in", 3), third);
    EXPECT_EXIT(
        {
            dup2(2, 1);
            copy("nothere", 1, 1, "out", 1, 0);
        },
        testing::ExitedWithCode(1), "Cannot open input file \\(EC_COPY\\)");
    // The missing input has to be noticed before the output pair is created, or an empty pair
    // would stay behind.
    EXPECT_FALSE(fs::exists("out.hed"));
}

// ---- Conversion ---------------------------------------------------------------------------------

struct ConvertCall {
    // Fixed-width, blank-filled strings that ec_convert reads or fills: the label comes back with
    // the operation's name, and mode and type_out come back with what was really used when they
    // went in blank.
    std::string label = std::string(40, ' '), mode = std::string(24, ' '), type_out = std::string(8, ' ');
    std::int64_t ierr = 0;
    std::string out;
};

// Converts all images of one pair into another from location 1 on, with the input range left at 0,
// 0. Messages are captured in out for the tests to search. A refused conversion comes back with
// ierr set rather than ending the process.
ConvertCall convert(const std::string& in, const std::string& out, const std::string& type_out,
                    const std::string& mode, bool scale = false, std::int64_t lbuf = -1, double lo = -180,
                    double hi = 180) {
    ConvertCall c;
    // Overwriting the leading characters keeps the string at its fixed width with trailing blanks.
    // An empty argument replaces nothing and so leaves the field blank, which asks for the
    // default.
    c.type_out.replace(0, type_out.size(), type_out);
    c.mode.replace(0, mode.size(), mode);
    Idat a, b;
    std::int64_t f = 0, l = 0, fo = 1, lo2 = 0;
    std::string h1(228, ' '), t1(4, ' '), s1(8, ' '), n1(80, ' '), h2(228, ' '), s2(8, ' '), n2(80, ' ');
    std::vector<double> params = {lo, hi, 0, 0, 0, 0, 0, 0};
    c.out = captured([&] {
        kx::ec_convert(6, lbuf, c.label, false, in, {}, a, f, l, h1, t1, s1, n1, out, {}, b, fo, lo2, h2, c.type_out,
                       s2, n2, c.mode, params, scale, false, c.ierr);
    });
    return c;
}

class Convert : public PairDir {};

// Alternating signs and multiples of 1/8, for example -(200 + 3) / 8 = -25.375 at location 2,
// element 3. Such values are exact in single precision, so a REAL round trip can be compared with
// EXPECT_EQ.
double signed_value(std::int64_t loc, std::int64_t i) { return (i % 2 ? -1.0 : 1.0) * (loc * 100 + i) / 8.0; }

TEST_F(Convert, RealToComplexAndBack) {
    make_pair("real", "REAL", 3, 4, 2, signed_value);
    ConvertCall c = convert("real", "comp", "COMP", "");
    ASSERT_EQ(c.ierr, 0) << c.out;
    // Two images are converted, yet the note has to appear once for the run and not once per
    // image.
    EXPECT_EQ(count_of(c.out, "**NOTE: The output images will contain the image densities"), 1u);
    EXPECT_EQ(kx::len_ch(c.label), 12);
    EXPECT_EQ(c.label.substr(0, 12), "CONVERT/COMP");
    std::string t;
    for (std::int64_t loc = 1; loc <= 2; ++loc) {
        const std::vector<double> r = read_loc("real", loc), z = read_loc("comp", loc, nullptr, &t);
        EXPECT_EQ(t, "COMP");
        ASSERT_EQ(z.size(), 2 * r.size());
        // A complex image reads back as pairs, real part then imaginary part, so element i of the
        // real image is found at 2i, with a zero at 2i + 1.
        for (std::size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(z[2 * i], r[i]);
            EXPECT_EQ(z[2 * i + 1], 0.0);
        }
    }
    // Blank mode and REAL output: the real parts, with the note; the mode comes back REAL_PART.
    c = convert("comp", "back", "REAL", "", false, 0);
    ASSERT_EQ(c.ierr, 0) << c.out;
    EXPECT_TRUE(has_line(c.out, "**NOTE: The output images will contain the real parts of the")) << c.out;
    // The trailing blank in the expected text makes sure that the name ends there and that no
    // longer mode name was returned.
    EXPECT_EQ(c.mode.substr(0, 10), "REAL_PART ");
    EXPECT_EQ(read_loc("back", 2), read_loc("real", 2));
}

// Each case gives either a mode or an output type and leaves the other blank. With a mode alone
// the type must come back as REAL; with a type alone the mode must come back as REAL_PART. The
// output is compared with the formula in f, applied to each complex pair.
TEST_F(Convert, ComplexModes) {
    make_pair("comp", "COMP", 2, 3, 2, signed_value);
    const std::vector<double> z = read_loc("comp", 2);
    struct Case {
        std::string mode, type, mode_back;
        std::function<double(double, double)> f;
    };
    // The mode that comes back need not be the text handed in: IMAG returns as IMAG_PART while
    // REAL stays REAL. The LONG case cuts fractions towards zero, so 25.25 becomes 25 and -25.25
    // becomes -25.
    const std::vector<Case> cases = {
        {"REAL", "", "REAL", [](double a, double) { return a; }},
        {"IMAG", "", "IMAG_PART", [](double, double b) { return b; }},
        {"AMPLITUDE", "", "AMPLITUDE", [](double a, double b) { return std::hypot(a, b); }},
        {"POWER", "", "POWER", [](double a, double b) { return a * a + b * b; }},
        {"PHASE", "", "PHASE", [](double a, double b) { return std::atan2(b, a) * 180 / M_PI; }},
        {"", "LONG", "REAL_PART", [](double a, double) { return std::trunc(a); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode + c.type);
        const ConvertCall r = convert("comp", "out", c.type, c.mode);
        ASSERT_EQ(r.ierr, 0) << r.out;
        EXPECT_EQ(kx::len_ch(r.mode), static_cast<std::int64_t>(c.mode_back.size()));
        EXPECT_EQ(r.mode.substr(0, c.mode_back.size()), c.mode_back);
        if (c.type.empty()) {
            EXPECT_EQ(r.type_out.substr(0, 4), "REAL");
        }
        if (c.type == "LONG") {
            EXPECT_TRUE(has_line(r.out, "**WARNING: Strange format (LONG) to convert complex images."));
        }
        const std::vector<double> o = read_loc("out", 2);
        ASSERT_EQ(o.size() * 2, z.size());
        // One complex pair gives one real value. The tolerance grows with the result because POWER
        // squares its values: at 1000 the allowed difference is about 0.1, near zero it is 0.0001.
        for (std::size_t i = 0; i < o.size(); ++i)
            EXPECT_NEAR(o[i], c.f(z[2 * i], z[2 * i + 1]), 1e-4 * (1 + std::fabs(o[i])));
        kx::close_imfiles();
    }
}

TEST_F(Convert, IntegerOutputsAreClippedOnceOrScaled) {
    // Location 1 runs from -20 to 70, location 2 from 80 to 170 and location 3 from 180 to 270.
    // Values beyond 0..255 occur twice at each end, -20 and -10, then 260 and 270, yet each
    // warning may come only once.
    make_pair("real", "REAL", 2, 5, 3, [](std::int64_t loc, std::int64_t i) { return loc * 100.0 + i * 10 - 120; });
    ConvertCall c = convert("real", "clip", "PACK", "");
    ASSERT_EQ(c.ierr, 0);
    EXPECT_EQ(count_of(c.out, "**WARNING: Density values > 255 set to 255"), 1u) << c.out;
    EXPECT_EQ(count_of(c.out, "**WARNING: Density values < 0 set to zero"), 1u) << c.out;
    EXPECT_EQ(read_loc("clip", 1)[0], 0.0);
    EXPECT_EQ(read_loc("clip", 1)[3], 10.0);
    EXPECT_EQ(read_loc("clip", 3)[9], 255.0);
    // 250 lies just inside the range and has to pass unchanged, as does the 10 in location 1:
    // clipping must not shift or stretch the other values.
    EXPECT_EQ(read_loc("clip", 3)[7], 250.0);

    // Scaled from the global extremes (-20 at loc 1, 270 at loc 3) onto 0..255.
    c = convert("real", "scaled", "PACK", "", true);
    ASSERT_EQ(c.ierr, 0) << c.out;
    EXPECT_EQ(read_loc("scaled", 1)[0], 0.0);
    EXPECT_EQ(read_loc("scaled", 3)[9], 255.0);
    // Location 2 starts at 80, which is 100 above the global minimum out of a span of 290. That
    // gives 87.93 and is stored as 87, cut and not rounded. Extremes taken per image would give 0
    // here.
    EXPECT_EQ(read_loc("scaled", 2)[0], std::trunc(100.0 / 290.0 * 255.0));
    Idat h;
    read_loc("scaled", 2, &h);
    // The old SIGMA describes the densities before scaling, so it may not be carried over.
    EXPECT_EQ(h.dat(22), 0.0);  // SIGMA reset with scaling
}

// Integer outputs made in whole sections (the output in the routine's own input buffer) and line
// by line store the same values, clipped or scaled; the warnings come once each, in the order
// the values meet the ends of the range, within a line as across lines.
TEST_F(Convert, IntegerOutputsAlikeInSectionsAndLinesWarnedInOrder) {
    // One integer type with a value below and one above its range, the ends those values are
    // clipped to, and the warning expected for each.
    struct Case {
        std::string type;
        double low, high;        // beyond the range of the type
        double bottom, top;      // its ends
        const char *warn_low, *warn_high;
    };
    const std::vector<Case> cases = {
        {"PACK", -3.5, 300.25, 0, 255, "**WARNING: Density values < 0 set to zero",
         "**WARNING: Density values > 255 set to 255"},
        {"INTG", -40000.5, 40000.5, -32768, 32767, "**WARNING: Density values < 32768 set to -32768",
         "**WARNING: Density values > 32767 set to 32767"},
        {"LONG", -3e9, 3e9, -2147483648.0, 2147483647.0, "**WARNING: Density values < -2**31 set to -2**31",
         "**WARNING: Density values > 2**31 - 1 set to 2**31 - 1"},
    };
    for (const Case& c : cases) {
        for (const bool high_first : {true, false}) {
            SCOPED_TRACE(c.type + (high_first ? " high first" : " low first"));
            // Location 2, line 2 holds both ends, the chosen one first; the rest lies inside.
            make_pair("real", "REAL", 3, 4, 2, [&](std::int64_t loc, std::int64_t i) {
                if (loc == 2 && i == 5) return high_first ? c.high : c.low;
                if (loc == 2 && i == 7) return high_first ? c.low : c.high;
                return double(i) * 3.25 + double(loc);
            });
            for (const bool scale : {false, true}) {
                const ConvertCall sec = convert("real", "sec", c.type, "", scale, 0);
                const ConvertCall lin = convert("real", "lin", c.type, "", scale, -1);
                ASSERT_EQ(sec.ierr, 0) << sec.out;
                ASSERT_EQ(lin.ierr, 0) << lin.out;
                // The complete message text must agree, not just the stored values, so the two
                // buffer modes have to report the same things in the same order.
                EXPECT_EQ(sec.out, lin.out);
                for (std::int64_t loc = 1; loc <= 2; ++loc) EXPECT_EQ(read_loc("sec", loc), read_loc("lin", loc));
                const std::size_t l = sec.out.find(c.warn_low), h = sec.out.find(c.warn_high);
                // Scaling maps the extremes onto the ends of the range, so nothing is left to clip
                // and neither warning may appear. The checks after this block apply to clipped
                // output only.
                if (scale) {
                    EXPECT_EQ(l, std::string::npos) << sec.out;
                    EXPECT_EQ(h, std::string::npos) << sec.out;
                    continue;
                }
                EXPECT_EQ(count_of(sec.out, c.warn_low), 1u) << sec.out;
                EXPECT_EQ(count_of(sec.out, c.warn_high), 1u) << sec.out;
                // Compares positions in the captured text: the warning for the high value must
                // come first exactly when the high value is met first.
                EXPECT_EQ(h < l, high_first) << sec.out;
                const std::vector<double> v = read_loc("sec", 2);
                EXPECT_EQ(v[5], high_first ? c.top : c.bottom);
                EXPECT_EQ(v[7], high_first ? c.bottom : c.top);
            }
            kx::close_imfiles();
        }
    }
}

TEST_F(Convert, RefusedConversions) {
    make_pair("real", "REAL", 2, 2, 1, small);
    // A phase needs complex input. The REAL image is turned down with ierr 1, and the process goes
    // on, unlike the fatal errors of the copy.
    ConvertCall c = convert("real", "o1", "REAL", "PHASE");
    EXPECT_EQ(c.ierr, 1);
    EXPECT_TRUE(has_line(c.out, "*ERROR: Incorrect format to convert a non-complex (REAL) image (EC_CONVERT)")) << c.out;
    // DBLE is an element type that the copy handles, but the conversion does not accept it as an
    // output format. The refusal has to come before any output file is made.
    c = convert("real", "o2", "DBLE", "");
    EXPECT_EQ(c.ierr, 1);
    EXPECT_TRUE(has_line(c.out, "*ERROR: Unknown format specified: DBLE (EC_CONVERT)")) << c.out;
    EXPECT_FALSE(fs::exists("o2.hed"));
    // Writing into an existing output of another image size is refused, the output kept.
    make_pair("other", "REAL", 3, 5, 2, small);
    {
        // Called directly because the convert helper always passes output location 1 and a blank
        // status. Here the output is opened as OLD and written at location 2, with 2 x 2 images
        // meeting a pair of 3 x 5.
        Idat a, b;
        std::int64_t f = 1, l = 1, fo = 2, lo = 0, ierr = 0;
        std::string lab(40, ' '), h1(228, ' '), t1(4, ' '), s1(8, ' '), n1(80, ' '), h2(228, ' '), to = "REAL",
            s2 = "OLD     ", n2(80, ' '), md(24, ' ');
        std::vector<double> pr(8, 0.0);
        bool sc = false;
        const std::string o = captured([&] {
            kx::ec_convert(6, -1, lab, false, "real", {}, a, f, l, h1, t1, s1, n1, "other", {}, b, fo, lo, h2, to, s2,
                           n2, md, pr, sc, false, ierr);
        });
        EXPECT_EQ(ierr, 1);
        EXPECT_TRUE(has_line(o, "**ERROR: Output image size differs from the input (EC_CONVERT)")) << o;
        EXPECT_EQ(locations("other"), 2);
    }
    c = convert("missing", "o3", "REAL", "");
    EXPECT_EQ(c.ierr, 1);
    EXPECT_TRUE(has_line(c.out, "**ERROR: Cannot open input file missing")) << c.out;
}

// ---- Two files ----------------------------------------------------------------------------------

bool twoimag(const std::string& a, const std::string& b, const std::string& out, const std::string& mode,
             std::int64_t lbuf = -1, std::string* label = nullptr, std::int64_t first2 = 0, std::int64_t last2 = 0) {
    kx::EcFile f1, f2, f3;
    f1.file = a, f2.file = b, f3.file = out;
    // A range of 0, 0 leaves the choice of locations to ec_twoimag; f1 and f3 keep their own
    // defaults.
    f2.first = first2, f2.last = last2;
    f3.type = "COMP";
    std::string lab(40, ' ');
    bool ierr = false;
    const std::vector<double> w = {1, 1};
    kx::ec_twoimag(6, 0, lbuf, f1, f2, f3, lab, mode, w, ierr, false);
    if (label) *label = lab;
    return ierr;
}

class TwoImag : public PairDir {};

// Three images are each multiplied by the conjugate of one and the same reference image, in both
// buffer modes, and compared with std::complex arithmetic.
TEST_F(TwoImag, ConjugateProductsAgainstDirectComputation) {
    make_pair("a", "COMP", 3, 4, 3, signed_value);
    make_pair("ref", "COMP", 3, 4, 1, [](std::int64_t, std::int64_t i) { return std::cos(0.7 * i) * 3; });
    const std::vector<double> r = read_loc("ref", 1);
    for (const std::int64_t lbuf : {0, -1})
        for (const std::string mode : {"CONJGMULT", "ASQ_CONJGMULT"}) {
            SCOPED_TRACE(mode + " " + std::to_string(lbuf));
            std::string label;
            EXPECT_FALSE(twoimag("a", "ref", "p", mode, lbuf, &label));
            // The label names the mode for CONJGMULT but stays plain TWOIMAG for ASQ_CONJGMULT.
            EXPECT_EQ(label.substr(0, kx::len_ch(label)), mode == "CONJGMULT" ? "TWOIMAG/CONJGMULT" : "TWOIMAG");
            EXPECT_EQ(locations("p"), 3);
            for (std::int64_t loc = 1; loc <= 3; ++loc) {
                const std::vector<double> x = read_loc("a", loc), o = read_loc("p", loc);
                ASSERT_EQ(o.size(), x.size());
                for (std::size_t i = 0; i < x.size(); i += 2) {
                    std::complex<double> p = std::complex<double>(x[i], x[i + 1]) * std::conj(std::complex<double>(r[i], r[i + 1]));
                    // Dividing by the root of the modulus keeps the phase and leaves the root as
                    // amplitude: a product of modulus 9 becomes one of modulus 3. Zero products
                    // are left alone to avoid dividing by zero.
                    if (mode == "ASQ_CONJGMULT" && std::abs(p) > 0) p /= std::sqrt(std::abs(p));
                    EXPECT_NEAR(o[i], p.real(), 1e-4 * (1 + std::abs(p)));
                    EXPECT_NEAR(o[i + 1], p.imag(), 1e-4 * (1 + std::abs(p)));
                }
            }
            kx::close_imfiles();
        }
}

TEST_F(TwoImag, RealModesAndTheRunningSum) {
    make_pair("a", "REAL", 2, 3, 3, [](std::int64_t loc, std::int64_t i) { return loc + i; });
    // Zeros at elements 0 and 3 exercise the rule that dividing by zero stores 0, and the same
    // elements give ASQ_CONJGMULT a zero product.
    make_pair("b", "REAL", 2, 3, 3, [](std::int64_t loc, std::int64_t i) { return i % 3 == 0 ? 0.0 : 2.0 * loc; });
    struct Case {
        std::string mode;
        std::function<double(double, double)> f;
    };
    // DIFFERENCE keeps the first value where it is at least as large as the second and stores
    // -9999 elsewhere: at location 3 the second is 6 for element 1, so 4 becomes -9999, while
    // element 4 keeps its 7.
    for (const Case& c : std::vector<Case>{{"ADD", [](double x, double y) { return x + y; }},
                                           {"SUBTRACT", [](double x, double y) { return x - y; }},
                                           {"DIVIDE", [](double x, double y) { return y == 0 ? 0 : x / y; }},
                                           {"DIFFERENCE", [](double x, double y) { return x >= y ? x : -9999; }},
                                           {"MERGE", [](double x, double y) { return std::max(x, y); }},
                                           {"ASQ_CONJGMULT", [](double x, double y) { return x * y == 0 ? 0 : x * y / std::sqrt(std::fabs(x * y)); }}}) {
        SCOPED_TRACE(c.mode);
        kx::EcFile f1, f2, f3;
        f1.file = "a", f2.file = "b", f3.file = "o";
        f3.type = "REAL";
        std::string lab(40, ' ');
        // Set to true beforehand, so the check after the call proves that ec_twoimag itself
        // cleared the flag.
        bool ierr = true;
        kx::ec_twoimag(6, 0, 0, f1, f2, f3, lab, c.mode, std::vector<double>{1, 1}, ierr, false);
        EXPECT_FALSE(ierr);
        for (std::int64_t loc = 1; loc <= 3; ++loc) {
            const std::vector<double> x = read_loc("a", loc), y = read_loc("b", loc), o = read_loc("o", loc);
            for (std::size_t i = 0; i < o.size(); ++i) EXPECT_NEAR(o[i], c.f(x[i], y[i]), 1e-5);
        }
        kx::close_imfiles();
    }
    // SUM of locations 1..3 into location 1.
    kx::EcFile f1, f2, f3;
    f1.file = "a", f3.file = "s", f3.type = "REAL";
    std::string lab(40, ' ');
    bool ierr = true;
    // SUM adds up the images of one file, so f2 stays unset and no weights are passed.
    kx::ec_twoimag(6, 0, -1, f1, f2, f3, lab, "SUM", {}, ierr, false);
    EXPECT_FALSE(ierr);
    EXPECT_EQ(locations("s"), 1);
    const std::vector<double> s = read_loc("s", 1);
    // Each element is loc + i summed over locations 1, 2 and 3, that is 6 + 3i; element 5 gives
    // 21.
    for (std::size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i], 6.0 + 3.0 * static_cast<double>(i));
}

// Refusals here end the process, so the calls run in child processes and the parent looks at the
// files afterwards. The messages are regular expressions, hence the escaped asterisks.
TEST_F(TwoImag, RefusedModesAndOverlap) {
    make_pair("a", "REAL", 2, 2, 4, small);
    struct Case {
        std::string mode, out, message;
    };
    // A blank mode, an abbreviation and a lower-case spelling: mode names must be complete and in
    // capitals.
    for (const Case& c : std::vector<Case>{{"", "o", "\\*\\*ERROR in EC_TWOIMAG: No MODE specified"},
                                           {"CONJ", "o", "\\*\\*ERROR in EC_TWOIMAG: Unrecognised MODE: CONJ"},
                                           {"conjgmult", "o", "Unrecognised MODE: conjgmult"}}) {
        EXPECT_EXIT(
            {
                dup2(2, 1);
                twoimag("a", "a", c.out, c.mode);
            },
            testing::ExitedWithCode(1), c.message);
    }
    EXPECT_FALSE(fs::exists("o.hed"));
    const std::vector<double> third = read_loc("a", 3);
    // A lambda is needed because the declaration of f1, f2, f3 has commas outside parentheses,
    // which the preprocessor would take as separators between the arguments of EXPECT_EXIT.
    auto overlap = [] {
        dup2(2, 1);
        kx::EcFile f1, f2, f3;
        f1.file = "a";
        f2.file = "a";
        f3.file = "a";
        f1.first = 1;
        f1.last = 4;
        // Input 1..4 would be written to 2..5 of the same file, so image 1 would replace image 2
        // before that had been read.
        f3.first = 2;
        std::string lab(40, ' ');
        bool ierr = false;
        kx::ec_twoimag(6, 0, -1, f1, f2, f3, lab, "ADD", {}, ierr, false);
    };
    EXPECT_EXIT(overlap(), testing::ExitedWithCode(1), "Overlapping locations");
    EXPECT_EQ(read_loc("a", 3), third);

    // A failure half-way leaves no output that looks complete.
    make_pair("amp", "REAL", 2, 2, 3, [](std::int64_t loc, std::int64_t i) { return loc == 3 && i == 1 ? -1.0 : 1.0; });
    auto negative = [] {
        dup2(2, 1);
        twoimag("amp", "amp", "pa", "PHASEAMP");
    };
    EXPECT_EXIT(negative(), testing::ExitedWithCode(1), "Negative amplitude\n  encountered, IMN1 = 3");
    EXPECT_FALSE(fs::exists("pa.hed"));
    EXPECT_FALSE(fs::exists("pa.img"));
}

}  // namespace

namespace {

using namespace kx::testing_excore;
using kx::Idat;

class Survey : public PairDir {};

// Values run from 10 loc to 10 loc + 12. As 7 and 13 share no factor, any 13 elements in a row
// contain each remainder once, so an image of 30 elements reaches both ends.
double ramp(std::int64_t loc, std::int64_t i) { return static_cast<double>(loc * 10 + (i * 7) % 13); }

// The expected figures are summed up directly from ramp, so they do not depend on reading the pair
// back.
TEST_F(Survey, GlobalLocalAndMaximaAgainstDirectSums) {
    constexpr std::int64_t ix = 6, iy = 5;
    make_pair("s", "REAL", ix, iy, 4, ramp);
    struct Case {
        std::string mode;
        std::int64_t x1, x2, y1, y2;  // window, 1-based lines and pixels
    };
    // A window of zeros means the whole image. For locations 2..4, GLOBAL then gives maximum 52
    // and minimum 20, while MINMAX gives the smallest of the image maxima, 32, and the largest of
    // the image minima, 40.
    for (const Case& c : std::vector<Case>{{"GLOBAL", 0, 0, 0, 0}, {"GLOBAL", 2, 4, 3, 5}, {"MINMAX", 0, 0, 0, 0}}) {
        SCOPED_TRACE(c.mode + " " + std::to_string(c.x1));
        // The array serves both ways: elements 4 to 7 bring in the window, and elements 0 to 4
        // return the results. Element 4 is thus the first line on entry and the standard deviation
        // on return, so it must be filled anew for each call. The nines stand where results must
        // replace them.
        std::vector<double> p = {9, 9, 9, 9, double(c.x1), double(c.x2), double(c.y1), double(c.y2)};
        std::vector<std::int64_t> px(4), py(4);
        std::int64_t first = 2, last = 4, ierr = 1;
        bool headers = true, print = false;
        kx::ec_survey(6, 0, -1, "s", {}, first, last, px, py, 3, p, c.mode, headers, print, ierr);
        ASSERT_EQ(ierr, 0);
        // The request to rewrite headers is switched off in these modes, which do not describe
        // single images.
        EXPECT_FALSE(headers);
        const std::int64_t x1 = c.x1 ? c.x1 : 1, x2 = c.x2 ? c.x2 : ix, y1 = c.y1 ? c.y1 : 1, y2 = c.y2 ? c.y2 : iy;
        double mn = 1e10, mx = -1e10, sum = 0, sq = 0, cmn = -1e10, cmx = 1e10;
        std::int64_t n = 0;
        for (std::int64_t loc = 2; loc <= 4; ++loc) {
            double lmn = 1e10, lmx = -1e10;
            for (std::int64_t x = x1; x <= x2; ++x)
                for (std::int64_t y = y1; y <= y2; ++y) {
                    const double v = ramp(loc, (x - 1) * iy + y - 1);
                    lmn = std::min(lmn, v), lmx = std::max(lmx, v), sum += v, sq += v * v, ++n;
                }
            mn = std::min(mn, lmn), mx = std::max(mx, lmx), cmn = std::max(cmn, lmn), cmx = std::min(cmx, lmx);
        }
        // Sample variance, divided by n - 1. Average and variance cover all values of all three
        // images in both modes; only the two extremes differ between GLOBAL and MINMAX.
        const double avg = sum / n, var = (sq - n * avg * avg) / (n - 1);
        if (c.mode == "GLOBAL") {
            EXPECT_EQ(p[0], mx);
            EXPECT_EQ(p[1], mn);
        } else {
            EXPECT_EQ(p[0], cmx);
            EXPECT_EQ(p[1], cmn);
        }
        EXPECT_NEAR(p[2], avg, 1e-9);
        EXPECT_NEAR(p[3], var, 1e-9);
        EXPECT_NEAR(p[4], std::sqrt(var), 1e-9);
    }

    // Local mode with the headers flag rewrites each image's statistics, data untouched.
    const std::vector<double> before = read_loc("s", 3);
    std::vector<double> p(8, 0.0);
    std::vector<std::int64_t> px(4), py(4);
    std::int64_t first = 3, last = 3, ierr = 1;
    bool headers = true, print = false;
    kx::ec_survey(6, 0, 0, "s", {}, first, last, px, py, 1, p, "LOCAL", headers, print, ierr);
    ASSERT_EQ(ierr, 0);
    Idat h;
    EXPECT_EQ(read_loc("s", 3, &h), before);
    double a, s, lo, hi;
    kx::get_idat_statistics(h, a, s, lo, hi);
    EXPECT_EQ(lo, *std::min_element(before.begin(), before.end()));
    EXPECT_EQ(hi, *std::max_element(before.begin(), before.end()));

    // Maxima: the first position of each maximum in line order, printed.
    first = 1, last = 4;
    std::string out = captured([&] {
        kx::ec_survey(6, 0, -1, "s", {}, first, last, px, py, 4, p, "MAXIMA", headers, print, ierr);
    });
    ASSERT_EQ(ierr, 0);
    EXPECT_TRUE(print);
    EXPECT_EQ(px[0], 3);  // the largest term 12 first at element 11: line 3, pixel 2
    EXPECT_EQ(py[0], 2);
    // Location 4 has the highest maximum, 40 + 12. The same 12 comes up again at element 24, so
    // the position checks also show that a later equal value does not replace the first.
    EXPECT_EQ(p[0], 52.0);
    EXPECT_NE(out.find("Global       4"), std::string::npos) << out;

    // An unknown mode gives two messages, one from the opening step and one from the caller that
    // sees it fail, and returns ierr 1 without ending the process.
    out = captured([&] { kx::ec_survey(6, 0, -1, "s", {}, first, last, px, py, 4, p, "XX", headers, print, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_TRUE(has_line(out, "**ERROR: No correct mode found in EC_SURVEY_FILE_OPEN")) << out;
    EXPECT_TRUE(has_line(out, "**ERROR: EC_SURVEY_WORK did not terminate correctly")) << out;
}


// The survey over a pair the caller holds open: the same figures as ec_survey, for real and
// complex data and both buffer modes; the pair stays open and its header comes back.
TEST_F(Survey, OverACallersOpenPair) {
    constexpr std::int64_t ix = 4, iy = 3;
    make_pair("r", "REAL", ix, iy, 3, ramp);
    make_pair("c", "COMP", ix, iy, 2, [](std::int64_t loc, std::int64_t i) { return double(loc + i % 5) - 2; });
    for (const std::string base : {"r", "c"})
        for (std::int64_t lbuf : {-1, 0}) {
            SCOPED_TRACE(base + " " + std::to_string(lbuf));
            // The last location of 5 is beyond the end of both pairs; the survey has to cut it to
            // 3 or 2 and hand the corrected value back.
            std::int64_t first = 1, last = 5, ierr = 1, fnum = 0, l = lbuf;
            std::vector<std::int64_t> px(5), py(5);
            std::vector<double> want(8, 0.0);
            bool headers = false, print = false;
            kx::ec_survey(6, 0, -1, base, {}, first, last, px, py, 5, want, "GLOBAL", headers, print, ierr);
            ASSERT_EQ(ierr, 0);

            Idat h;
            h.idat(kReadonly) = 1;
            std::string type(4, ' ');
            kx::openim(fnum, base, h, l, "OLD", type);
            ASSERT_NE(fnum, 0);
            // The survey leaves the header of the last location in h, so the opening state is kept
            // for the second survey.
            const Idat h0 = h;
            std::vector<double> p = {7, 7, 7, 7, 7, 7};  // only the first 3 are the survey's
            first = 1, last = 5;
            kx::ec_survey_file_open(6, fnum, {}, h, "OLD", type, first, last, "GLOBAL", headers, print, px, py, 5,
                                    p, 3, ierr);
            ASSERT_EQ(ierr, 0);
            EXPECT_EQ(last, base == "r" ? 3 : 2);
            EXPECT_EQ(std::vector<double>(p.begin(), p.begin() + 3), std::vector<double>(want.begin(), want.begin() + 3));
            EXPECT_EQ(std::vector<double>(p.begin() + 3, p.end()), std::vector<double>(3, 7.0));
            EXPECT_NE(fnum, 0);
            EXPECT_EQ(h.idat(kIxlp), ix);
            // Still open and readable after the survey (the header back is the last location's).
            std::vector<double> q(8, 0.0);
            h = h0;
            first = 1, last = 5;
            // All 8 elements are offered this time, so the complete result, variance and deviation
            // included, has to equal that of ec_survey.
            kx::ec_survey_file_open(6, fnum, {}, h, "OLD", type, first, last, "GLOBAL", headers, print, px, py, 5,
                                    q, 8, ierr);
            EXPECT_EQ(ierr, 0);
            EXPECT_EQ(q, want);
            // Closing is left to the caller, as the survey does not close a pair it was handed
            // open.
            kx::closeim(fnum, h);
        }
    // Complex data count by their moduli.
    std::vector<double> p(8, 0.0), d1 = read_loc("c", 1);
    std::vector<std::int64_t> px(2), py(2);
    std::int64_t first = 1, last = 1, ierr = 1;
    bool headers = false, print = false;
    kx::ec_survey(6, 0, -1, "c", {}, first, last, px, py, 1, p, "GLOBAL", headers, print, ierr);
    double mx = 0;
    // Real and imaginary parts alternate, so the step is 2 and each pair counts as one density. A
    // maximum over the separate parts would come out too small wherever both are non-zero.
    for (std::size_t i = 0; i < d1.size(); i += 2) mx = std::max(mx, std::hypot(d1[i], d1[i + 1]));
    EXPECT_DOUBLE_EQ(p[0], mx);

    // Position arrays of 2 cannot hold location 3 of the maxima mode: refused, the pair left open.
    Idat h;
    h.idat(kReadonly) = 1;
    std::string type(4, ' ');
    std::int64_t fnum = 0, l = -1;
    kx::openim(fnum, "r", h, l, "OLD", type);
    // A single image is surveyed, which would fit by count. Positions are stored under the
    // location number, though, so location 3 needs arrays of at least 3 elements.
    first = 3, last = 3;
    const std::string out = captured([&] {
        kx::ec_survey_file_open(6, fnum, {}, h, "OLD", type, first, last, "MAXIMA", headers, print, px, py, 2, p,
                                8, ierr);
    });
    EXPECT_EQ(ierr, 1);
    EXPECT_TRUE(has_line(out, "**ERROR: Results array smaller than number of images (EC_SURVEY_WORK)")) << out;
    EXPECT_NE(fnum, 0);
    kx::closeim(fnum, h);
}

}  // namespace
