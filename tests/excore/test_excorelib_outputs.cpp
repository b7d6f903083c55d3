// What the out-of-core routines leave behind: the statistics slots of their outputs, the volume
// structure of the one-image arithmetic's output, existing outputs that do not fit, the open
// descriptors of the process around refusals, and the exact figures of the survey.
#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>

#include "excore/3d_excorelib_filters.h"
#include "excore/3d_excorelib_geometry.h"
#include "excore/excorelib.h"
#include "excore/excorelib_arith.h"
#include "excore_pairs.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the driver
// runs with the environment of the test.
extern char** environ;

namespace {

using namespace kx::testing_excore;
using kx::Idat;
using Vec = std::vector<double>;

// Entries of /proc/self/fd: the descriptors this process holds open.
std::size_t open_descriptors() {
    // The descriptor that opendir itself holds is counted too. It adds one to each count, so it
    // cancels when two counts are compared. The names starting with a dot are the directory
    // entries "." and "..".
    std::size_t n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

// A missing file gives an empty string, just as an empty file does.
std::string file_bytes(const std::string& path) {
    std::stringstream t;
    t << std::ifstream(path, std::ios::binary).rdbuf();
    return t.str();
}

// Fixture with short forms of the library calls. The helpers that assert return void, as ASSERT
// macros require, and a failure there leaves the helper but not the test that called it.
class Outputs : public PairDir {
protected:
    // The statistics slots of a location: AVDENS, SIGMA, DENSMIN, DENSMAX.
    static Vec statistics(const std::string& base, std::int64_t loc) {
        Idat h;
        read_loc(base, loc, &h);
        double a = 0, s = 0, lo = 0, hi = 0;
        kx::get_idat_statistics(h, a, s, lo, hi);
        return {a, s, lo, hi};
    }
    // A file whose every header holds the statistics 5, 2, -1, 9 (not those of its data).
    static void with_statistics(const std::string& base, std::int64_t n, std::int64_t count, std::int64_t izlp) {
        // The data must not match the planted statistics by chance. Over 4 x 4 pixels the average
        // of i % 5 is 30 / 16 = 1.875, so location 1 averages 2.875 and no location can average 5.
        // Values copied from a header can thus be told from computed ones.
        make_pair(base, "REAL", n, n, count,
                  [](std::int64_t loc, std::int64_t i) { return double(loc + (i % 5)); },
                  [=](Idat& h, std::int64_t) {
                      kx::put_idat_statistics(h, 5.0, 2.0, -1.0, 9.0);
                      h.set_dat(104, 0.75);  // CCC, inherited
                      // The number of sections in a volume: 1 marks a stack of 2D images, and 4
                      // with four locations is one volume.
                      h.idat(61) = izlp;
                  });
    }
    // An ofirst of 0 goes with an output name equal to the input and means the work is done in
    // place. The label is padded with blanks to 80 characters before the call.
    static void arithm(const std::string& in, std::int64_t first, std::int64_t last, const std::string& out,
                       std::int64_t ofirst, const std::string& mode, Vec p, std::string label = "") {
        kx::EcFile a, b;
        a.file = in, b.file = out;
        a.first = first, a.last = last, b.first = ofirst;
        label.resize(80, ' ');
        bool sq = false, print = false;
        std::int64_t ierr = 1;
        const std::string o = captured([&] { kx::ec_arithm(6, false, -1, a, b, label, mode, p, false, sq, ierr, print); });
        ASSERT_EQ(ierr, 0) << o;
    }
    // An ofirst of 0 goes with an output that is input 1 itself. A blank type_out leaves the
    // choice of the output type to the routine. The error flag is a bool here and starts as true,
    // so success has to be reported by the call.
    static void twoimag(const std::string& a, const std::string& b, const std::string& out, std::int64_t ofirst,
                        const std::string& mode, const std::string& type_out = "REAL") {
        kx::EcFile f1, f2, f3;
        f1.file = a, f2.file = b, f3.file = out, f3.first = ofirst;
        f3.type = type_out;
        std::string lab(40, ' ');
        bool ierr = true;
        const std::string o = captured([&] { kx::ec_twoimag(6, 0, -1, f1, f2, f3, lab, mode, Vec{1, 1}, ierr, false); });
        ASSERT_FALSE(ierr) << o;
    }
};

// ---- Statistics slots -----------------------------------------------------------------------------

TEST_F(Outputs, StatisticsSlotsOfOutputsThatAreNeitherComputedNorSurveyedHoldZero) {
    // The locations first to last are those whose headers are checked after run, and they need not
    // start at 1: when results are appended to a file of three locations, they are 4 to 6.
    struct Case {
        std::string what, file;
        std::int64_t first, last;  // locations of the output
        std::function<void()> run;
    };
    // The cases cover the same file, a second file and other locations of the same file, because a
    // header can reach the output by a different way in each. An ASSERT inside one of these
    // lambdas ends the lambda, and the checks of the loop still run.
    const std::vector<Case> cases = {
        {"twoimag into input 1", "a", 1, 3, [] { twoimag("a", "b", "a", 0, "ADD"); }},
        {"twoimag into a second file", "t2", 1, 3, [] { twoimag("a", "b", "t2", 1, "SUBTRACT"); }},
        {"arithm into a second file", "m2", 1, 3, [] { arithm("b", 1, 3, "m2", 1, "MULTIPLY", {10}); }},
        {"arithm into other locations", "b", 4, 6, [] { arithm("b", 1, 3, "b", 4, "MULTIPLY", {10}); }},
        {"arithm in place", "c", 1, 3, [] { arithm("c", 1, 3, "c", 0, "MULTIPLY", {10}); }},
        {"rotate3d", "r", 1, 4, [] {
             // The range 1 to 1 names one volume, not one section: "v" has four sections, and all
             // four are expected in the output.
             std::int64_t f = 1, l = 1, fo = 1, lo = 0, ierr = 1;
             kx::vec3 centre{0, 0, 0};
             captured([&] { kx::ec_rotate3d("v", f, l, "r", fo, lo, {30, 20, 10}, centre, false, false, ierr); });
             ASSERT_EQ(ierr, 0);
         }},
        {"translate3d", "t", 1, 4, [] {
             std::int64_t ierr = 1;
             captured([&] { kx::ec_translate3d("v", "t", 0.5, 1, 0, false, ierr); });
             ASSERT_EQ(ierr, 0);
         }},
        {"norm3d into a second file", "n", 1, 4, [] {
             std::int64_t f = 1, l = 4, ierr = 1;
             std::string mode = "NORMVAR   ";
             double t = 1;
             captured([&] { kx::ec_norm3d("v", "n", {}, -1, f, l, mode, t, 0, false, 6, ierr); });
             ASSERT_EQ(ierr, 0);
         }},
        {"norm3d in place", "w", 1, 4, [] {
             std::int64_t f = 1, l = 4, ierr = 1;
             std::string mode = "ZEROFLOAT ";
             double t = 1;
             captured([&] { kx::ec_norm3d("w", "w", {}, -1, f, l, mode, t, 0, false, 6, ierr); });
             ASSERT_EQ(ierr, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The inputs are built anew for each case, since the in-place cases change them and the
        // end of the loop deletes them.
        with_statistics("a", 4, 3, 1);
        with_statistics("b", 4, 3, 1);
        with_statistics("c", 4, 3, 1);
        with_statistics("v", 4, 4, 4);
        with_statistics("w", 4, 4, 4);
        c.run();
        for (std::int64_t loc = c.first; loc <= c.last; ++loc) {
            // The planted 5, 2, -1, 9 describe the input, so a header copied unchanged would carry
            // wrong figures. Zeros are expected in their place.
            EXPECT_EQ(statistics(c.file, loc), Vec(4, 0.0)) << c.file << " location " << loc;
            Idat h;
            read_loc(c.file, loc, &h);
            // Shows that the header was inherited and not simply blanked. 0.75 is exact in binary,
            // so the comparison needs no tolerance.
            EXPECT_EQ(h.dat(104), 0.75) << c.file << " location " << loc << ": the inherited fields";
        }
        kx::close_imfiles();
        // Everything in the current directory goes, so the test has to run in a directory of its
        // own. The image files are closed first, so that none is still held open when the next
        // case creates files with the same names.
        for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
    }
}

// ---- The survey -----------------------------------------------------------------------------------

// An input that only is read, beside an output elsewhere, is neither rewritten nor touched: the
// bytes and modification times of both of its files stay as they were.
TEST_F(Outputs, InputsOfCallsIntoAnotherFileAreNotWritten) {
    with_statistics("a", 4, 3, 1);
    with_statistics("b", 4, 3, 1);
    struct Case {
        std::string what;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"arithm into a second file", [] { arithm("a", 1, 3, "o", 1, "MULTIPLY", {2}); }},
        {"twoimag into a third file", [] { twoimag("a", "b", "t", 1, "ADD"); }},
        {"twoimag into input 1", [] { twoimag("a", "b", "a", 0, "ADD"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> bytes;
        std::vector<fs::file_time_type> times;
        // "b" is an input in the cases that use it and is watched throughout; "a" is added below
        // unless it is also the output, which the name of the case tells. A new case that writes
        // into "a" must therefore have "input 1" in its name.
        for (const char* f : {"b.hed", "b.img"}) bytes.push_back(file_bytes(f)), times.push_back(fs::last_write_time(f));
        if (c.what.find("input 1") == std::string::npos)
            for (const char* f : {"a.hed", "a.img"}) bytes.push_back(file_bytes(f)), times.push_back(fs::last_write_time(f));
        c.run();
        std::size_t k = 0;
        // The order must match the order of recording above, because k pairs each file with its
        // entry. When "a" was not recorded, there are two entries and the loop stops after the
        // files of "b".
        for (const char* f : {"b.hed", "b.img", "a.hed", "a.img"}) {
            if (k == bytes.size()) break;
            EXPECT_EQ(file_bytes(f), bytes[k]) << f;
            // The time catches a file that was rewritten with the same bytes, which the comparison
            // of contents cannot see.
            EXPECT_EQ(fs::last_write_time(f), times[k]) << f;
            ++k;
        }
    }
}

TEST_F(Outputs, SurveyExtremesAndVarianceAreExact) {
    struct Case {
        std::string what;
        ValueFn value;
        double max, min, average, variance;
    };
    // The variance is the sum of squares divided by n - 1. The values 0 to 3 lie 1.5 and 0.5 from
    // their mean, a mean square of 1.25, so the expected result is 4096 * 1.25 / 4095, about
    // 1.250305.
    constexpr double n = 64 * 64;
    // All the values are exact in single precision: 1e7 + 3 is below 2^24, and 2e10 is 9765625 *
    // 2^11. The extremes can therefore be compared without a tolerance.
    for (const Case& c : std::vector<Case>{
             // beyond the old starting values of +-1e10
             {"2e10 everywhere", [](auto, auto) { return 2e10; }, 2e10, 2e10, 2e10, 0},
             {"-2^35 everywhere", [](auto, auto) { return -34359738368.0; }, -34359738368.0, -34359738368.0,
              -34359738368.0, 0},
             // a large common offset: 0, 1, 2, 3 equally often above 1e7
             {"1e7 + (i mod 4)", [](auto, std::int64_t i) { return 1e7 + double(i % 4); }, 1e7 + 3, 1e7, 1e7 + 1.5,
              n * 1.25 / (n - 1)},
         }) {
        SCOPED_TRACE(c.what);
        make_pair("s", "REAL", 64, 64, 1, c.value);
        // The survey returns its figures here: maximum, minimum, average, variance and standard
        // deviation in the first five entries.
        Vec p(8, 0.0);
        std::vector<std::int64_t> px(1), py(1);
        std::int64_t first = 1, last = 1, ierr = 1;
        bool headers = false, print = false;
        kx::ec_survey(6, 0, -1, "s", {}, first, last, px, py, 1, p, "GLOBAL", headers, print, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(p[0], c.max);
        EXPECT_EQ(p[1], c.min);
        // The tolerance grows with the average: 0.01 for the values near 1e7 and 20 for 2e10.
        EXPECT_NEAR(p[2], c.average, 1e-9 * std::fabs(c.average));
        // This bound is absolute and rules out a plain sum of squares. For values near 1e7 that
        // sum is about 4.1e17, where neighbouring doubles are 64 apart, and such an error divided
        // by 4095 is already about 0.016.
        EXPECT_NEAR(p[3], c.variance, 1e-9);
        EXPECT_NEAR(p[4], std::sqrt(c.variance), 1e-9);
        // The local mode writes the same figures into the header.
        headers = true;
        kx::ec_survey(6, 0, -1, "s", {}, first, last, px, py, 1, p, "LOCAL", headers, print, ierr);
        ASSERT_EQ(ierr, 0);
        const Vec st = statistics("s", 1);
        // The bound is wider than for the returned figure because the header keeps single
        // precision, whose step near 1.118 is about 1.2e-7.
        EXPECT_NEAR(st[1], std::sqrt(c.variance), 1e-6);
        EXPECT_EQ(st[2], float(c.min));
        EXPECT_EQ(st[3], float(c.max));
        kx::close_imfiles();
    }
}

// ---- Existing outputs -------------------------------------------------------------------------------

TEST_F(Outputs, ExistingOutputsThatDoNotFitAreReplacedOrRefused) {
    make_pair("in", "REAL", 3, 4, 2, [](std::int64_t loc, std::int64_t i) { return double(loc * 10 + i); });
    // A readable output of another image size: replaced from location 1, with the warning.
    make_pair("other", "REAL", 5, 5, 6, [](auto, auto) { return -1.0; });
    // Location 4 would be valid in the six locations of "other", but its images are 5 x 5 and the
    // input is 3 x 4. The request is dropped and the output starts at 1.
    kx::EcFile a, b;
    a.file = "in", b.file = "other", a.first = 1, a.last = 2, b.first = 4;
    std::string label(80, ' ');
    bool sq = false, print = false;
    std::int64_t ierr = 1;
    std::string o = captured([&] { kx::ec_arithm(6, false, -1, a, b, label, "ADD", Vec{1}, false, sq, ierr, print); });
    ASSERT_EQ(ierr, 0) << o;
    EXPECT_TRUE(has_line(o, "**WARNING: Existing output file does not match with input")) << o;
    EXPECT_TRUE(has_line(o, "           Output file will be overwritten starting with output location = 1")) << o;
    // The call writes the range it really used back into b. A caller that goes on with the
    // requested 4 would look at the wrong place.
    EXPECT_EQ(b.first, 1);
    EXPECT_EQ(b.last, 2);
    std::int64_t ix = 0, iy = 0;
    // Two locations, not six: nothing of the old file is kept behind the new images.
    EXPECT_EQ(locations("other", &ix, &iy), 2);
    EXPECT_EQ(ix, 3);
    const Vec second = read_loc("other", 2);
    ASSERT_EQ(second.size(), 12u);
    // The first pixel of input location 2 is 2 * 10 + 0 = 20, and ADD with 1 gives 21.
    EXPECT_EQ(second[0], 21.0);

    // An output whose header cannot be read is refused by the copy and by the arithmetic, and its
    // files stay as they were.
    std::ofstream("bad.hed") << "not a header";
    std::ofstream("bad.img") << "not image data";
    // Taken before the two child processes run. They work in the same directory, so whatever they
    // did to these files would show in the comparison at the end.
    const std::string hed = file_bytes("bad.hed"), img = file_bytes("bad.img");
    // Runs in a child process, with stdout sent to stderr because EXPECT_EXIT matches the text
    // there.
    auto copy_into_bad = [] {
        dup2(2, 1);
        Idat hi, ho;
        std::int64_t f = 1, l = 2, fo = 1, lo = 0, e = 0;
        std::string h1(228, ' '), t1(4, ' '), s1(8, ' '), n1(80, ' '), h2(228, ' '), t2(4, ' '), s2(8, ' '), n2(80, ' ');
        kx::ec_copyim(6, false, -1, "in", {}, hi, f, l, h1, t1, s1, n1, "bad", ho, fo, lo, h2, t2, s2, n2, "COPY", e);
    };
    // The expected text is a regular expression, so the parentheses around the routine name have
    // to be escaped.
    EXPECT_EXIT(copy_into_bad(), testing::ExitedWithCode(1), "Cannot get file information \\(EC_COPY\\)");
    // Calls the routine directly and not through the helper of the fixture: the helper captures
    // the printed text, and here it has to reach stderr.
    auto arithm_into_bad = [] {
        dup2(2, 1);
        kx::EcFile x, y;
        x.file = "in", y.file = "bad", x.first = 1, x.last = 2, y.first = 1;
        std::string lab(80, ' ');
        bool q = false, pr = false;
        std::int64_t e = 0;
        kx::ec_arithm(6, false, -1, x, y, lab, "ADD", Vec{1}, false, q, e, pr);
    };
    EXPECT_EXIT(arithm_into_bad(), testing::ExitedWithCode(1),
                "Cannot read the header of the existing output file \\(EC_ARITHM\\)");
    EXPECT_EQ(file_bytes("bad.hed"), hed);
    EXPECT_EQ(file_bytes("bad.img"), img);
}

// ---- Volume structure of the arithmetic's output ---------------------------------------------------

TEST_F(Outputs, ArithmeticOutputsKeepOneVolumeStructure) {
    // In each row want_z times want_4 equals want_count: sections in a volume, number of volumes,
    // and locations in the file. A new row has to keep this relation.
    struct Case {
        std::string what;
        std::int64_t in_z, in_count;          // input: IZLP and number of locations
        std::int64_t first, last;             // input range
        std::int64_t out_z, out_count;        // existing output (count 0: none)
        std::int64_t ofirst;                  // first output location
        std::int64_t want_z, want_4, want_count;
        std::string warning;
        bool relabelled;                      // the structure changed: the automatic label
    };
    // An existing output imposes its structure: eight 2D images put behind one volume of four
    // sections give 12 / 4 = 3 volumes. A new file takes the structure of the input if the range
    // consists of whole volumes. Sections 5 to 8 are the second volume and keep 4, while sections
    // 1 to 3 are a part and become 2D images.
    for (const Case& c : std::vector<Case>{
             {"sections of a volume into a 2D stack", 4, 8, 1, 4, 1, 8, 1, 1, 8, 8,
              "**WARNING: Storing sections of the 3D volume in a", false},
             {"a volume replacing the second of two", 4, 4, 1, 4, 4, 8, 5, 4, 2, 8, "", false},
             {"2D images appended as volumes", 1, 8, 1, 8, 4, 4, 5, 4, 3, 12,
              "**WARNING: Input 2D images are interpreted as 2D", true},
             {"part of a volume into a new file", 4, 4, 1, 3, 0, 0, 1, 1, 3, 3,
              "**WARNING: Input and output locations do not fit", true},
             {"a whole volume into a new file", 4, 8, 5, 8, 0, 0, 1, 4, 1, 4, "", false},
         }) {
        SCOPED_TRACE(c.what);
        with_statistics("in", 4, c.in_count, c.in_z);
        // With a count of 0 no output exists, and the call has to create it.
        if (c.out_count > 0) with_statistics("out", 4, c.out_count, c.out_z);
        kx::EcFile a, b;
        a.file = "in", b.file = "out", a.first = c.first, a.last = c.last, b.first = c.ofirst;
        std::string label = "MYLABEL" + std::string(73, ' ');
        bool sq = false, print = false;
        std::int64_t ierr = 1;
        const std::string o =
            captured([&] { kx::ec_arithm(6, false, -1, a, b, label, "MULTIPLY", Vec{2}, false, sq, ierr, print); });
        ASSERT_EQ(ierr, 0) << o;
        // An empty warning means that none is looked for; it does not demand that the output be
        // free of warnings.
        if (!c.warning.empty()) {
            EXPECT_TRUE(has_line(o, c.warning)) << o;
        }
        ASSERT_EQ(locations("out"), c.want_count);
        for (std::int64_t loc = 1; loc <= c.want_count; ++loc) {
            Idat h;
            read_loc("out", loc, &h);
            // Checked in all locations, including those the call did not write, since one file
            // must not mix two structures.
            EXPECT_EQ(h.idat(61), c.want_z) << "location " << loc;
            // The number of volumes is compared in the header of location 1, also when the new
            // images were stored further back.
            if (loc == 1) {
                EXPECT_EQ(h.idat(62), c.want_4);
            }
        }
        // Where the structure changed, the caller's label gave way to the automatic one.
        std::string hist(228, ' ');
        Idat h;
        // b.first is read after the call and gives the first location written, 5 for the appended
        // images. The headers before it belong to the old file and say nothing about the new
        // label.
        read_loc("out", b.first, &h);
        kx::idat_get_text(h, 200, 228, hist);
        // Both checks work in two directions: where the structure stays, the caller's label must
        // be there and the automatic one must not. The first row keeps its label in spite of the
        // warning.
        EXPECT_EQ(hist.find("MYLABEL") == std::string::npos, c.relabelled) << hist;
        EXPECT_EQ(hist.find("EC_ARITHM/MULTIPLY") != std::string::npos, c.relabelled) << hist;
        kx::close_imfiles();
        for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
    }
}

// ---- Descriptors around refusals ----------------------------------------------------------------

TEST_F(Outputs, RefusedConversionsCloseTheirPairs) {
    make_pair("real", "REAL", 2, 3, 2, [](auto, std::int64_t i) { return double(i); });
    make_pair("comp", "COMP", 2, 3, 2, [](auto, std::int64_t i) { return double(i); });
    make_pair("wide", "REAL", 4, 4, 1, [](auto, auto) { return 7.0; });
    struct Case {
        std::string in, out, type, mode, status;
    };
    // Each row is refused for a different reason: the mode or the output type does not go with the
    // input, the existing output "wide" is 4 x 4 while the input is 2 x 3, or the input does not
    // exist. Some are found after files were opened, which is where a descriptor could be left
    // behind.
    for (const Case& c : std::vector<Case>{{"real", "o", "REAL", "PHASE", ""},
                                           {"real", "o", "DBLE", "", ""},
                                           {"comp", "o", "LRGE", "", ""},
                                           {"real", "wide", "REAL", "", "OLD"},
                                           {"missing", "o", "REAL", "", ""}}) {
        SCOPED_TRACE(c.in + " " + c.type + " " + c.mode);
        // Taken anew for each row, so that a descriptor left by one row is not charged to the
        // next.
        const std::size_t before = open_descriptors();
        Idat a, b;
        std::int64_t f = 1, l = 2, fo = 1, lo = 0, ierr = 0;
        std::string lab(40, ' '), h1(228, ' '), t1(4, ' '), s1(8, ' '), n1(80, ' '), h2(228, ' '), n2(80, ' ');
        // The texts are padded with blanks, and an empty entry of the table becomes an all-blank
        // argument.
        std::string to = c.type + "    ", st = c.status + std::string(8, ' '), md = c.mode + std::string(24, ' ');
        Vec pr(8, 0.0);
        bool sc = false;
        captured([&] {
            kx::ec_convert(6, -1, lab, false, c.in, {}, a, f, l, h1, t1, s1, n1, c.out, {}, b, fo, lo, h2, to, st, n2,
                           md, pr, sc, false, ierr);
        });
        // ierr started at 0, so the 1 was set by the call. The refusal comes back as a flag and
        // the process goes on, which makes the count below possible.
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(open_descriptors(), before);
        EXPECT_FALSE(fs::exists("o.hed"));
    }
    // The refused output existed before, so here the rule is that it stays unchanged: one location
    // with its sixteen values of 7.
    EXPECT_EQ(locations("wide"), 1);
    EXPECT_EQ(read_loc("wide", 1), Vec(16, 7.0));
}

// Inside the command shell errline returns: the fatal refusals of the copy, the two-file
// operations, the arithmetic and the cross-correlation then close every pair they opened. The
// driver runs each refusal under the shell's program name and counts its descriptors around it.
TEST_F(Outputs, FatalRefusalsInsideTheCommandShellCloseTheirPairs) {
    make_pair("in", "REAL", 4, 4, 5, [](std::int64_t loc, std::int64_t i) { return double(loc + i); });
    make_pair("comp", "COMP", 4, 4, 1, [](auto, std::int64_t i) { return double(i); });
    make_pair("small", "REAL", 2, 2, 1, [](auto, auto) { return 1.0; });
    make_pair("short", "REAL", 4, 4, 5, [](auto, auto) { return 2.0; });
    // The header still announces five images of 4 x 4, but the data end after 8 bytes. The file
    // therefore opens normally and fails when an image is read.
    fs::resize_file("short.img", 8);
    std::ofstream("bad.hed") << "not a header";
    std::ofstream("bad.img") << "not image data";
    // Kept for the comparison after the loop. An overlap must be refused before anything is
    // written, or images of "in" would already be changed.
    const Vec third = read_loc("in", 3);
    const std::string driver = std::string(KX_DRIVER_DIR) + "/kx_ecshell";
    // The names are arguments of the driver, which chooses the refusal from them. A name added
    // here needs its counterpart there.
    for (const std::string what : {"copy-overlap", "copy-missing", "copy-unreadable", "twoimag-overlap",
                                   "twoimag-size", "twoimag-compmerge", "twoimag-read", "arithm-overlap",
                                   "arithm-invert", "arithm-unreadable", "crosscor-overlap"}) {
        SCOPED_TRACE(what);
        const std::string out = "ecshell.out";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // Sends the stdout of the child to a file and leaves the stdout of the test alone. O_TRUNC
        // keeps text of an earlier run from satisfying the searches below.
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // argv needs writable characters, so the strings are held in variables that outlive the
        // call. The first one is the program name the driver sees, and it is independent of the
        // path that is started.
        std::string a0 = "korvex", a1 = what;
        char* argv[] = {a0.data(), a1.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, driver.c_str(), &fa, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&fa);
        int status = 0;
        // The child must have ended before its output is read, or the text could be incomplete.
        // Waiting also frees its process entry.
        waitpid(pid, &status, 0);
        const std::string text = file_bytes(out);
        // Exit code 0 shows that the fatal error returned to its caller instead of ending the
        // process. A crash or a driver that could not be started fails here as well.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
        EXPECT_NE(text.find("**ERROR: An error occurred in program/subroutine"), std::string::npos) << text;
        // The driver does the counting itself, because the descriptors of the child cannot be
        // counted from this process after it has ended.
        EXPECT_NE(text.find(" refused with the error flag set; descriptors as before"), std::string::npos) << text;
        fs::remove(out);
    }
    EXPECT_EQ(read_loc("in", 3), third);
    EXPECT_EQ(locations("in"), 5);
    EXPECT_EQ(file_bytes("bad.hed"), "not a header");
    for (const char* f : {"o.hed", "o.img"}) EXPECT_FALSE(fs::exists(f));
}

// ---- Two files ----------------------------------------------------------------------------------

TEST_F(Outputs, RealInputBesideAComplexOneAndRealOnlyModes) {
    // "r" has two locations and "z" has one, which is combined with both of them.
    make_pair("r", "REAL", 2, 3, 2, [](std::int64_t loc, std::int64_t i) { return double(loc * 10 + i); });
    make_pair("z", "COMP", 2, 3, 1, [](auto, std::int64_t i) { return i % 2 ? -double(i) : double(i) / 2; });
    // A real input beside a complex one counts as complex with zero imaginary parts.
    for (const std::string mode : {"ADD", "MULTIPLY", "CONJGMULT"}) {
        SCOPED_TRACE(mode);
        fs::remove("o.hed"), fs::remove("o.img");
        // The blank type lets the routine decide. One complex input is enough for a COMP output,
        // so each output image has twice as many values as the real one.
        twoimag("r", "z", "o", 1, mode, "    ");
        const Vec zz = read_loc("z", 1);
        for (std::int64_t loc = 1; loc <= 2; ++loc) {
            std::string t;
            const Vec x = read_loc("r", loc), o = read_loc("o", loc, nullptr, &t);
            EXPECT_EQ(t, "COMP");
            ASSERT_EQ(o.size(), 2 * x.size());
            for (std::size_t i = 0; i < x.size(); ++i) {
                const std::complex<double> a(x[i], 0), b(zz[2 * i], zz[2 * i + 1]);
                // With a = 11 and b = 1 - 3i, ADD gives 12 - 3i, MULTIPLY gives 11 - 33i and
                // CONJGMULT gives 11 + 33i. It is the second input that is conjugated.
                const std::complex<double> w = mode == "ADD" ? a + b : mode == "MULTIPLY" ? a * b : a * std::conj(b);
                EXPECT_NEAR(o[2 * i], w.real(), 1e-4);
                EXPECT_NEAR(o[2 * i + 1], w.imag(), 1e-4);
            }
        }
        kx::close_imfiles();
    }
    // COMPMERGE and PHASEAMP take real inputs only.
    struct Case {
        std::string a, b, mode, message;
    };
    // The number in the message must follow the position of the complex file, so "z" is tried as
    // the first and as the second input.
    for (const Case& c : std::vector<Case>{{"r", "z", "COMPMERGE", " **ERROR: Input file #2 is supposed to be REAL"},
                                           {"z", "r", "COMPMERGE", " **ERROR: Input file #1 is supposed to be REAL"},
                                           {"r", "z", "PHASEAMP", " **ERROR: Input file #2 is supposed to be REAL"}}) {
        auto body = [&] {
            dup2(2, 1);
            kx::EcFile f1, f2, f3;
            f1.file = c.a, f2.file = c.b, f3.file = "m";
            std::string lab(40, ' ');
            bool ierr = false;
            kx::ec_twoimag(6, 0, -1, f1, f2, f3, lab, c.mode, Vec{1, 1}, ierr, false);
        };
        // HasSubstr compares the text literally. As a regular expression the asterisks of the
        // message would be operators.
        EXPECT_EXIT(body(), testing::ExitedWithCode(1), testing::HasSubstr(c.message)) << c.a << " " << c.mode;
        EXPECT_FALSE(fs::exists("m.hed"));
    }
}

TEST_F(Outputs, MirrorIntoASecondFileChangesTheAnglesWithSlot133) {
    // The same mirror is run with slot 133 set and with it zero. The pixels must come out alike,
    // and the slot decides whether the angles change.
    for (const double slot133 : {1.0, 0.0}) {
        SCOPED_TRACE(slot133);
        make_pair("m", "REAL", 2, 5, 1, [](auto, std::int64_t i) { return double(i); }, [=](Idat& h, std::int64_t) {
            kx::put_into_idat(h, "ALPHA", 10.0, 10);
            kx::put_into_idat(h, "BETA", 30.0, 30);
            kx::put_into_idat(h, "GAMMA", 100.0, 100);
            h.set_dat(133, slot133);
        });
        fs::remove("o.hed"), fs::remove("o.img");
        // MIRROR takes no numbers, so the parameter list is empty.
        arithm("m", 1, 1, "o", 1, "MIRROR", {});
        Idat h;
        // An odd line is reversed whole.
        EXPECT_EQ(read_loc("o", 1, &h), (Vec{4, 3, 2, 1, 0, 9, 8, 7, 6, 5}));
        double alpha = 0, beta = 0, gamma = 0;
        std::int64_t i = 0;
        kx::get_from_idat(h, "ALPHA", alpha, i);
        kx::get_from_idat(h, "BETA", beta, i);
        kx::get_from_idat(h, "GAMMA", gamma, i);
        // The mirrored orientation is alpha + 180, 180 - beta and gamma - 180: 10, 30, 100 become
        // 190, 150, -80. Gamma is expected as -80 and not as the equivalent 280, so the result is
        // not folded into 0 to 360.
        if (slot133 != 0) {
            EXPECT_NEAR(alpha, 190.0, 1e-4);
            EXPECT_NEAR(beta, 150.0, 1e-4);
            EXPECT_NEAR(gamma, -80.0, 1e-4);
        } else {
            // With the slot at zero the three angles pass to the output as they were.
            EXPECT_NEAR(alpha, 10.0, 1e-4);
            EXPECT_NEAR(beta, 30.0, 1e-4);
            EXPECT_NEAR(gamma, 100.0, 1e-4);
        }
        kx::close_imfiles();
    }
}

}  // namespace
