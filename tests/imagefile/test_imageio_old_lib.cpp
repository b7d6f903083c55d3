// The line entries (rdatim, readim, writim, wdatim) on real pairs, the location-range checks with
// their exact messages, the volume decision of a copy and the header inheritance.
#include "imagefile/imageio_old_lib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "../common/pairs.h"
#include "base/io_clib.h"
#include "base/unx_io_lib.h"
#include "fft/incfftlib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"

namespace {

namespace fs = std::filesystem;
using kx::Idat;

// Slot numbers count from 1, as idat() takes them. IFOL is the number of locations less one, so 9
// stands for ten. IXLP is the number of lines in a section and IYLP the pixels in a line. LBUF
// selects the transfer mode: -1 moves single lines, 0 keeps a whole section in the caller's array.
constexpr std::int64_t kImn = 1, kIfol = 2, kIerror = 3, kIxlp = 13, kIylp = 14, kIzlp = 61,
                       kReadim = 94, kWritim = 95, kLbuf = 98, kReadonly = 99, kRealtype = 69;

using kx::testing_common::printed;

// The newline put in front lets the first printed line match too. A match needs one leading blank
// and a newline right after the text, so a message with anything appended does not count.
bool has_line(const std::string& out, const std::string& line) {
    return ("\n" + out).find("\n " + line + "\n") != std::string::npos;
}

// Binary mode keeps the bytes unchanged, so two results can be compared to prove that a file was
// not touched.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Slots other than IFOL and those set by the type keep the values of a fresh Idat. Tests that need
// an image size must add IXLP and IYLP themselves.
Idat header_of(std::int64_t ifol, const std::string& type = "REAL") {
    Idat h;
    h.idat(kIfol) = ifol;
    kx::put_into_idat_type(h, type);
    return h;
}

// ---- Location ranges ----------------------------------------------------------------------------

TEST(OldIoRanges, CheckLocCorrectsAndWarnsExactly) {
    // The text opens with a newline and gets the corrected pair and two more newlines appended,
    // for example "1,5" for the request 0,5.
    const std::string warn_prefix = "\n **WARNING: Incorrect location numbers\n            corrected to ";
    struct Case {
        std::int64_t first, last, want_first, want_last;
        bool warns;
    };
    // Two requests with a zero are shorthand and stay silent: 0,0 means the whole file and 3,0
    // means location 3 alone. Other changes warn. In 12,0 the first location is cut to 10 and the
    // last follows it, which gives 10,10 with a warning.
    const std::vector<Case> cases = {
        {0, 0, 1, 10, false},   // the whole file
        {3, 0, 3, 3, false},    // one location
        {2, 4, 2, 4, false},    // already right
        {10, 10, 10, 10, false},
        {0, 5, 1, 5, true},
        {8, 20, 8, 10, true},
        {12, 15, 10, 10, true},
        {12, 0, 10, 10, true},  // first cut to the file
        {-3, 4, 1, 4, true},
        {5, 2, 5, 5, true},     // last below first
    };
    // IFOL 9 makes ten locations, the upper limit used in the table.
    const Idat h = header_of(9);
    for (const Case& c : cases) {
        std::int64_t first = c.first, last = c.last;
        const std::string out = printed([&] { kx::checkloc(first, last, h); });
        EXPECT_EQ(first, c.want_first) << c.first << "," << c.last;
        EXPECT_EQ(last, c.want_last) << c.first << "," << c.last;
        const std::string expected =
            c.warns ? warn_prefix + std::to_string(c.want_first) + "," + std::to_string(c.want_last) + "\n\n" : "";
        EXPECT_EQ(out, expected) << c.first << "," << c.last;
    }
}

TEST(OldIoRanges, CheckUpTellsComplexFromEitherType) {
    struct Case {
        std::string header_type, type;
        bool complex;
    };
    // One complex side is enough: a COMP header with a blank type, or a complex type on a REAL or
    // PACK header. The last row also shows that a type name longer than four characters is
    // recognised.
    for (const Case& c : std::vector<Case>{{"REAL", "REAL", false}, {"COMP", "    ", true},
                                           {"REAL", "COMP", true}, {"PACK", "COMPLEX", true}}) {
        const Idat h = header_of(4, c.header_type);
        std::int64_t first = 0, last = 0;
        // Starting from the opposite of the expected answer makes the test fail if checkup leaves
        // the flag unset.
        bool complex = !c.complex;
        kx::checkup(first, last, h, c.type, complex);
        EXPECT_EQ(complex, c.complex) << c.header_type << " " << c.type;
        // The request 0,0 stands for the whole file, and IFOL 4 gives five locations, so the range
        // becomes 1 to 5.
        EXPECT_EQ(first, 1);
        EXPECT_EQ(last, 5);
    }
}

TEST(OldIoRanges, CheckOutGivesTheOutputRange) {
    struct Case {
        std::int64_t first_in, last_in, first_out, want_first, want_last;
    };
    // The output range is as long as the input range: 3 to 7 is five locations, so output from 1
    // ends at 5. A first output location of zero or below becomes 1. An input range running
    // backwards, 5 to 3, counts as one location.
    for (const Case& c : std::vector<Case>{{3, 7, 0, 1, 5}, {3, 7, -4, 1, 5}, {1, 1, 4, 4, 4}, {5, 3, 2, 2, 2},
                                           {1, 10, 11, 11, 20}}) {
        // 99 is a preset that no row expects, so a last_out that was not written shows up.
        std::int64_t first_out = c.first_out, last_out = 99;
        kx::checkout(c.first_in, c.last_in, first_out, last_out);
        EXPECT_EQ(first_out, c.want_first);
        EXPECT_EQ(last_out, c.want_last);
    }
}

// ---- Volume structure of a copy -----------------------------------------------------------------

struct Copy {
    // One row of the table: the arguments, then the values expected after the call. izlp is the
    // number of sections in a volume, with 1 for plain 2D images, and i4lp is the number of
    // volumes. nout_old is the number of locations the output held before the copy.
    std::int64_t first_in, last_in, izlp_in, i4lp_in, nout_old, first_out, last_out, izlp_out, i4lp_out;
    bool same;
    // results
    std::int64_t r_izlp_in, r_i4lp_in, r_izlp_out, r_i4lp_out;
    // Tells whether the output header's counts have to be rewritten, which is false when izlp_out
    // and i4lp_out were right already.
    bool r_update;
    std::string message;
};

// The four texts are compared with the complete printed output, so line breaks and indentation
// count as much as the words.
constexpr const char* kDoNotFitStack =
    "\n **WARNING: Input and output locations do not fit\n"
    "            to create a 3D output file. Output will\n"
    "            be converted to a stack of 2D images\n";
constexpr const char* kDoNotFitImage =
    "\n **WARNING: Input and output locations do not fit\n"
    "            to create a 3D output file. Output will\n"
    "            be converted to a 2D image\n";
constexpr const char* kStoringSections =
    "\n **WARNING: Storing sections of the 3D volume in a\n"
    "            2D image file. Output will be a 2D image\n"
    "            file (stack of 2D images)\n";
constexpr const char* kInterpreted =
    "\n **WARNING: Input 2D images are interpreted as 2D\n"
    "            sections of a 3D volume. Output will be\n"
    "            a file containing (multiple) 3D volumes\n";

TEST(OldIoCopy, VolumeStructureIsKeptOrLostWithTheWarning) {
    // Volumes survive if the output range starts at a volume boundary and ends at one. With 4
    // sections, locations 1 to 8 give 8 / 4 = 2 volumes. 1 to 6 leaves two sections over, and 3 to
    // 6 starts inside the first volume, so both fall back to Z size 1 with 6 images. In the last
    // row the input takes Z size 4 but keeps its count of 8.
    const std::vector<Copy> cases = {
        // volume into a new volume output: two volumes of 4
        {1, 8, 4, 2, 0, 1, 8, 4, 0, false, 4, 2, 4, 2, true, ""},
        // the same with counts already right: nothing to update
        {1, 8, 4, 2, 8, 1, 8, 4, 2, false, 4, 2, 4, 2, false, ""},
        // output 1..6 does not hold whole volumes: the input becomes a stack
        {1, 6, 4, 2, 0, 1, 6, 4, 0, false, 1, 6, 4, 6, true, kDoNotFitStack},
        // a single output location
        {1, 1, 4, 1, 0, 1, 1, 4, 0, false, 1, 1, 4, 1, true, kDoNotFitImage},
        // output starting inside a volume
        {1, 4, 4, 1, 0, 3, 6, 4, 0, false, 1, 4, 4, 6, true, kDoNotFitStack},
        // volume into a 2D output: sections stored as a stack
        {1, 8, 4, 2, 0, 1, 8, 1, 0, false, 1, 8, 1, 8, true, kStoringSections},
        // 2D into a 2D output that already holds more
        {1, 3, 1, 3, 10, 1, 3, 1, 10, false, 1, 3, 1, 10, false, ""},
        // 2D images into a volume output: two more volumes of 4
        {1, 8, 1, 8, 0, 1, 8, 4, 0, false, 1, 8, 4, 2, true, kInterpreted},
        // 2D images that do not fill whole volumes
        {1, 6, 1, 6, 0, 1, 6, 4, 0, false, 1, 6, 4, 6, true, kDoNotFitStack},
        // 2D into a volume output that already holds them
        {1, 4, 1, 4, 8, 1, 4, 4, 2, false, 1, 4, 4, 2, false, ""},
        // same: the input takes the output's Z size at the end
        {1, 8, 1, 8, 0, 1, 8, 4, 0, true, 4, 8, 4, 2, true, kInterpreted},
    };
    for (const Copy& c : cases) {
        std::int64_t izlp_in = c.izlp_in, i4lp_in = c.i4lp_in, izlp_out = c.izlp_out, i4lp_out = c.i4lp_out;
        // Both results start wrong on purpose, ierr at 7 and update at the opposite of the
        // expected flag, so a path that forgets to set them fails.
        std::int64_t ierr = 7;
        bool update = !c.r_update;
        const std::string out = printed([&] {
            kx::checkout_2d_3d(c.first_in, c.last_in, izlp_in, i4lp_in, c.nout_old, c.first_out, c.last_out,
                               izlp_out, i4lp_out, update, c.same, ierr);
        });
        const std::string what = "in " + std::to_string(c.first_in) + "-" + std::to_string(c.last_in) + " z" +
                                 std::to_string(c.izlp_in) + " out " + std::to_string(c.first_out) + "-" +
                                 std::to_string(c.last_out) + " z" + std::to_string(c.izlp_out) + " old " +
                                 std::to_string(c.nout_old);
        EXPECT_EQ(ierr, 0) << what;
        EXPECT_EQ(izlp_in, c.r_izlp_in) << what;
        EXPECT_EQ(i4lp_in, c.r_i4lp_in) << what;
        EXPECT_EQ(izlp_out, c.r_izlp_out) << what;
        EXPECT_EQ(i4lp_out, c.r_i4lp_out) << what;
        EXPECT_EQ(update, c.r_update) << what;
        // Rows with an empty message also check that nothing is printed when the structure is kept
        // without a change.
        EXPECT_EQ(out, c.message) << what;
    }
}

// ---- Inheritance --------------------------------------------------------------------------------

TEST(OldIoTakeover, CopiesExactlyTheInheritedSlots) {
    Idat in, out;
    // Each slot's value tells where it came from: 1000 + k was copied from the input, -k was left
    // alone in the output.
    for (std::int64_t k = 1; k <= 256; ++k) {
        in.idat(k) = 1000 + k;
        out.idat(k) = -k;
    }
    // Zero means that no number format is set yet. takeover must then fill in the local one, so
    // this slot is checked apart from the others.
    out.idat(kRealtype) = 0;
    // The strings are filled to full length with visible letters, so a takeover that copied the
    // text without blanking the rest would leave x or y behind.
    std::string name_out(80, 'x'), history_out(228, 'y');
    kx::takeover(in, "input name", "step one;", out, name_out, history_out);
    // The size slots 13, 14 and 61 and the slots 94 to 99 are not in the list. The output
    // therefore keeps its own dimensions, buffer mode and read-only flag when it inherits from
    // another file.
    auto inherited = [](std::int64_t k) {
        return k == 12 || k == 16 || k == 17 || k == 20 || k == 21 || (k >= 24 && k <= 29) || (k >= 50 && k <= 60) ||
               (k >= 65 && k <= 67) || (k >= 70 && k <= 93) || (k >= 100 && k <= 199);
    };
    for (std::int64_t k = 1; k <= 256; ++k) {
        if (k == kRealtype) continue;
        EXPECT_EQ(out.idat(k), inherited(k) ? 1000 + k : -k) << "slot " << k;
    }
    EXPECT_EQ(out.idat(kRealtype), kx::kLocalRealType);
    // The receiving length is kept: 10 characters of name plus 70 blanks make 80, and 9 of history
    // plus 219 make 228.
    EXPECT_EQ(name_out, "input name" + std::string(70, ' '));
    EXPECT_EQ(history_out, "step one;" + std::string(219, ' '));

    // A number format already set stays; texts are cut to the receiving room.
    out.idat(kRealtype) = 67372036;
    std::string short_name(5, ' ');
    kx::takeover(in, "input name", "h", out, short_name, history_out);
    EXPECT_EQ(out.idat(kRealtype), 67372036);
    EXPECT_EQ(short_name, "input");
}

TEST(OldIoLines, NewLinByBufferMode) {
    struct Case {
        std::string type;
        std::int64_t lbuf, n, first, last;
    };
    for (const Case& c : std::vector<Case>{{"REAL", -1, 3, 1, 64}, {"REAL", 0, 3, 129, 192}, {"REAL", 2048, 1, 1, 64},
                                           {"COMP", -1, 5, 1, 128}, {"COMP", 8192, 2, 129, 256}}) {
        Idat h = header_of(0, c.type);
        h.idat(kIxlp) = 32;
        h.idat(kIylp) = 64;
        h.idat(kLbuf) = c.lbuf;
        std::int64_t first = 0, last = 0;
        kx::newlin(c.n, h, first, last);
        EXPECT_EQ(first, c.first) << c.type << " " << c.lbuf;
        EXPECT_EQ(last, c.last) << c.type << " " << c.lbuf;
    }
}

// ---- Line transfers on pairs ----------------------------------------------------------------------

class OldIo : public kx::testing_common::PairFilesTest {
protected:
    void SetUp() override {
        enter("kx_oldio_", "oldiogtest");
    }
    void TearDown() override {
        leave();
    }

    // Value i (0-based, within the section) of location loc.
    static double value(std::int64_t loc, std::int64_t i) { return static_cast<double>(loc * 1000 + i) * 0.5; }

    // A new pair of `count` locations written with write_imag/write_head.
    void make_pair(const std::string& base, const std::string& type, std::int64_t ix, std::int64_t iy,
                   std::int64_t count) {
        // The size has to be in the header before openim, because a new pair has no file to take
        // it from.
        Idat idat;
        idat.idat(kIxlp) = ix;
        idat.idat(kIylp) = iy;
        std::string t = type;
        // openim replaces the 0 with the length of a section, which then sizes the data array.
        std::int64_t num = 0, lbuf = 0;
        kx::openim(num, base, idat, lbuf, "NEW", t);
        // A failed ASSERT leaves just this helper and not the calling test, which then goes on to
        // open an incomplete pair and reports errors of its own.
        ASSERT_NE(num, 0);
        kx::put_into_idat_type(idat, type);
        std::vector<double> data(static_cast<std::size_t>(lbuf));
        for (std::int64_t loc = 1; loc <= count; ++loc) {
            for (std::size_t i = 0; i < data.size(); ++i) data[i] = value(loc, static_cast<std::int64_t>(i));
            kx::write_imag(num, loc, idat, data);
            kx::write_head(num, loc, idat, type, "loc " + std::to_string(loc), "", "NEW", "");
            ASSERT_NE(num, 0);
        }
        kx::closeim(num, idat);
    }

    // Returns the file number, or 0 on failure. It does not assert by itself, since ASSERT macros
    // need a function that returns void, so the callers check the number.
    std::int64_t open(const std::string& base, Idat& idat, std::int64_t lbuf, const std::string& status = "OLD",
                      bool readonly = false) {
        // The header is cleared first, so nothing from an earlier open is carried over. The
        // read-only flag must therefore be set after this line and before openim.
        idat = Idat{};
        idat.idat(kReadonly) = readonly ? 1 : 0;
        std::string type(4, ' ');
        std::int64_t num = 0, l = lbuf;
        kx::openim(num, base, idat, l, status, type);
        return num;
    }

    // Opens a new pair of the given shape for the line writer.
    std::int64_t open_new(const std::string& base, const std::string& type, std::int64_t ix, std::int64_t iy,
                          std::int64_t lbuf, Idat& idat) {
        // Unlike make_pair this writes no location. The pair stays open for rdatim, writim and
        // wdatim, and the caller has to close it.
        idat = Idat{};
        idat.idat(kIxlp) = ix;
        idat.idat(kIylp) = iy;
        std::string t = type;
        std::int64_t num = 0, l = lbuf;
        kx::openim(num, base, idat, l, "NEW", t);
        kx::put_into_idat_type(idat, type);
        return num;
    }

    // All data of location loc as read_imag gives them.
    std::vector<double> section_of(const std::string& base, std::int64_t loc) {
        Idat idat;
        // The number is kept in n0 because a failed read sets num to 0, and the file must still be
        // closed.
        const std::int64_t n0 = open(base, idat, 0, "OLD", true);
        std::int64_t num = n0;
        std::string type(4, ' '), name(80, ' '), history(228, ' ');
        kx::get_from_idat_type(idat, type);
        std::int64_t count = 0;
        // The length comes from the type in the file's header, so a COMP section gets room for two
        // numbers a pixel.
        kx::section_element_count(idat.idat(kIxlp), idat.idat(kIylp), type, count);
        std::vector<double> data(static_cast<std::size_t>(count));
        kx::read_head(num, loc, idat, type, name, history);
        kx::read_imag(num, loc, type, idat, data);
        // EXPECT is used here because the function returns a value. After a failure the caller
        // still gets a vector of the full size and can index it.
        EXPECT_NE(num, 0);
        std::int64_t c = n0;
        kx::closeim(c, idat);
        return data;
    }
};

TEST_F(OldIo, LineModeReadsOneLineAtItsPlace) {
    make_pair("p", "REAL", 32, 64, 3);
    Idat idat;
    std::int64_t num = open("p", idat, -1, "OLD", true);
    ASSERT_NE(num, 0);
    // The mode must stay in the header after the open, because readim gets no other argument that
    // tells it how much to read.
    EXPECT_EQ(idat.idat(kLbuf), -1);
    std::string type(4, ' '), name(80, ' '), history(228, ' ');
    // rdatim chooses the location and stores it in IMN. The later readim takes a line number but
    // no location, so this call has to come first.
    kx::rdatim(num, idat, 2, false, false, type, name, history);
    ASSERT_NE(num, 0);
    EXPECT_EQ(idat.idat(kImn), 2);
    EXPECT_EQ(name.substr(0, 6), "loc 2 ");
    std::vector<double> line(64, -1.0);  // room for one line only
    std::int64_t first = 0, last = 0;
    kx::readim(num, line, 4, idat, false, false, first, last);
    ASSERT_NE(num, 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 64);
    // Line 4 of location 2: elements 2048 + 192 + 1 ... of the data file.
    for (std::int64_t i = 0; i < 64; ++i) EXPECT_EQ(line[static_cast<std::size_t>(i)], value(2, 192 + i)) << i;
}

TEST_F(OldIo, SectionModeReadsTheFileOnlyForLineOneOrAfterRdatim) {
    make_pair("p", "INTG", 4, 3, 2);
    Idat idat;
    std::int64_t num = open("p", idat, 0, "OLD", true);
    ASSERT_NE(num, 0);
    std::string type(4, ' '), name(80, ' '), history(228, ' ');
    kx::rdatim(num, idat, 2, false, false, type, name, history);
    std::vector<double> dens(12, 0.0);
    std::int64_t first = 0, last = 0;
    kx::readim(num, dens, 3, idat, false, false, first, last);  // READIM 0: the section is read
    ASSERT_NE(num, 0);
    EXPECT_EQ(idat.idat(kReadim), 1);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(last, 9);
    // Index 6 is even, so the expected number is whole: 2006 * 0.5 = 1003. At odd indexes value()
    // gives a half, which an integer file cannot hold.
    EXPECT_EQ(dens[6], value(2, 6));

    // The data file changes behind the reader: lines 2 onward still come from the array ...
    {
        // Opening for input and output keeps the existing content. The enclosing block closes the
        // stream, which flushes the bytes before the next readim.
        std::fstream f("p.img", std::ios::in | std::ios::out | std::ios::binary);
        // A location takes 12 integers of 2 bytes, so location 2 starts at byte 24 and is
        // overwritten completely by the 24 bytes that follow.
        f.seekp(12 * 2);
        // With all bytes equal, a 2-byte integer reads as 0x0909 in either byte order.
        const std::string nines(24, '\x09');
        f.write(nines.data(), 24);
    }
    dens[4] = 12345;
    kx::readim(num, dens, 2, idat, false, false, first, last);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 6);
    EXPECT_EQ(dens[4], 12345);
    // ... line 1 reads the section again,
    kx::readim(num, dens, 1, idat, false, false, first, last);
    EXPECT_EQ(dens[4], 0x0909);
    // and so does any line after rdatim.
    dens[4] = 12345;
    kx::rdatim(num, idat, 2, false, false, type, name, history);
    EXPECT_EQ(idat.idat(kReadim), 0);
    kx::readim(num, dens, 2, idat, false, false, first, last);
    EXPECT_EQ(dens[4], 0x0909);
    EXPECT_NE(num, 0);
}

TEST_F(OldIo, SectionModeWritesTheWholeSectionWithItsLastLine) {
    Idat idat;
    std::int64_t num = open_new("w", "REAL", 3, 4, 0, idat);
    ASSERT_NE(num, 0);
    std::string type = "REAL", name(80, ' '), history(228, ' ');
    std::vector<double> dens(12);
    for (std::int64_t loc = 1; loc <= 2; ++loc) {
        kx::rdatim(num, idat, loc, true, false, type, name, history);
        for (std::int64_t line = 1; line <= 3; ++line) {
            // A line is filled in just before it is passed on. A section written too early would
            // hold zeros, or for location 2 the numbers of location 1.
            for (std::int64_t j = 0; j < 4; ++j) dens[static_cast<std::size_t>((line - 1) * 4 + j)] = value(loc, (line - 1) * 4 + j);
            const auto before = fs::file_size("w.img");
            kx::writim(num, dens, line, idat, false, false);
            ASSERT_NE(num, 0);
            if (line < 3) {
                EXPECT_EQ(fs::file_size("w.img"), before) << "line " << line;
                EXPECT_EQ(idat.idat(kWritim), 0);
            } else {
                EXPECT_EQ(fs::file_size("w.img"), static_cast<std::uintmax_t>(loc * 48));
                EXPECT_EQ(idat.idat(kWritim), 1);
            }
        }
        kx::wdatim(num, idat, loc, "written", "NEW", "", dens, false, false, type, "loc " + std::to_string(loc));
        ASSERT_NE(num, 0);
    }
    kx::closeim(num, idat);
    // Two locations were written, and IFOL counts those after the first.
    EXPECT_EQ(idat.idat(kIfol), 1);
    for (std::int64_t loc = 1; loc <= 2; ++loc) {
        const std::vector<double> got = section_of("w", loc);
        for (std::int64_t i = 0; i < 12; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], value(loc, i));
    }
}

TEST_F(OldIo, WdatimWritesDataTheCallerHasNotWritten) {
    // Section mode: the whole array when no line was given; the lines given so far and the rest of
    // the array when the caller stopped before the last line. Line mode: the array as the last line.
    struct Case {
        std::int64_t lbuf, lines_given;
    };
    for (const Case& c : std::vector<Case>{{0, 0}, {0, 2}, {-1, 0}}) {
        SCOPED_TRACE("lbuf " + std::to_string(c.lbuf) + " lines " + std::to_string(c.lines_given));
        Idat idat;
        std::int64_t num = open_new("q", "REAL", 4, 2, c.lbuf, idat);
        ASSERT_NE(num, 0);
        std::string type = "REAL", name(80, ' '), history(228, ' ');
        kx::rdatim(num, idat, 1, true, false, type, name, history);
        std::vector<double> dens(c.lbuf == -1 ? 2 : 8);
        for (std::size_t i = 0; i < dens.size(); ++i) dens[i] = value(1, static_cast<std::int64_t>(i));
        for (std::int64_t line = 1; line <= c.lines_given; ++line) kx::writim(num, dens, line, idat, false, false);
        kx::wdatim(num, idat, 1, "", "NEW", "", dens, false, false, type, "q");
        ASSERT_NE(num, 0);
        kx::closeim(num, idat);
        const std::vector<double> got = section_of("q", 1);
        if (c.lbuf == -1) {
            EXPECT_EQ(got[6], value(1, 0));
            EXPECT_EQ(got[7], value(1, 1));
        } else {
            for (std::int64_t i = 0; i < 8; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], value(1, i)) << i;
        }
    }
}

TEST_F(OldIo, WdatimKeepsTheCallersRunTimeSlotsAndIMN) {
    make_pair("k", "REAL", 2, 2, 3);
    Idat idat;
    std::int64_t num = open("k", idat, 0);
    ASSERT_NE(num, 0);
    std::string type(4, ' '), name(80, ' '), history(228, ' ');
    kx::rdatim(num, idat, 2, false, false, type, name, history);
    std::vector<double> dens(4, 7.0);
    std::int64_t first = 0, last = 0;
    kx::readim(num, dens, 1, idat, false, false, first, last);
    const Idat before = idat;
    kx::wdatim(num, idat, 2, "again", "OLD", history, dens, false, false, type, name);
    ASSERT_NE(num, 0);
    // The list needs one element type, so the plain numbers are spelled as std::int64_t like the
    // constants.
    for (std::int64_t k : {kImn, std::int64_t{4}, std::int64_t{96}, std::int64_t{97}, kReadonly})
        EXPECT_EQ(idat.idat(k), before.idat(k)) << "slot " << k;
    kx::closeim(num, idat);
    // The data were pending (WRITIM 0) and went out again unchanged.
    const std::vector<double> got = section_of("k", 2);
    for (std::int64_t i = 0; i < 4; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], value(2, i));
}

// The caller's layout of a file line (origin moved to the first element), for the check.
std::vector<double> forward_line(std::vector<double> line, std::int64_t pixels, bool comp) {
    // The length is given in pixels, not numbers: a COMP line of 3 pixels holds 6 values. The line
    // was passed by value, so the caller's copy stays as it is.
    if (comp) {
        kx::inc2d_sectorize_1d_comp(line, 1, pixels, true);
    } else {
        kx::inc2d_sectorize_1d_real(line, 1, pixels, true);
    }
    return line;
}

TEST_F(OldIo, FourierLayoutIsExchangedOnBothWaysAndTheCallersArrayKept) {
    struct Case {
        std::string type;
        std::int64_t iy, lbuf;
    };
    // Odd lengths tell the two directions apart. Moving 5 elements by 2 is undone by moving them 3
    // further, whereas with 4 elements a shift by 2 undoes itself, so an even length alone would
    // hide a wrong direction.
    for (const Case& c : std::vector<Case>{{"REAL", 5, 0}, {"REAL", 5, -1}, {"REAL", 4, 0}, {"COMP", 3, 0},
                                           {"COMP", 3, -1}}) {
        SCOPED_TRACE(c.type + " iy " + std::to_string(c.iy) + " lbuf " + std::to_string(c.lbuf));
        const bool comp = c.type == "COMP";
        const std::int64_t ix = 3, l = c.iy * (comp ? 2 : 1), n = ix * l;
        // What the caller holds: value(1, i) in its own layout.
        std::vector<double> caller(static_cast<std::size_t>(n));
        for (std::int64_t i = 0; i < n; ++i) caller[static_cast<std::size_t>(i)] = value(1, i);

        Idat idat;
        std::int64_t num = open_new("f", c.type, ix, c.iy, c.lbuf, idat);
        ASSERT_NE(num, 0);
        std::string type = c.type, name(80, ' '), history(228, ' ');
        kx::rdatim(num, idat, 1, true, false, type, name, history);
        std::vector<double> dens(static_cast<std::size_t>(c.lbuf == -1 ? l : n));
        for (std::int64_t line = 1; line <= ix; ++line) {
            // In line mode dens has room for one line and is refilled from its start. In section
            // mode every line goes to its own place.
            if (c.lbuf == -1) {
                std::copy_n(caller.begin() + (line - 1) * l, l, dens.begin());
            } else {
                std::copy_n(caller.begin() + (line - 1) * l, l, dens.begin() + (line - 1) * l);
            }
            // writim must hand the array back as it got it, although the file receives the other
            // layout. The comparison covers the whole array, so changes to neighbouring lines show
            // too.
            const std::vector<double> given = dens;
            kx::writim(num, dens, line, idat, false, true);
            ASSERT_NE(num, 0);
            EXPECT_EQ(dens, given);
        }
        kx::wdatim(num, idat, 1, "", "NEW", "", dens, false, true, type, "f");
        kx::closeim(num, idat);
        ASSERT_NE(num, 0);

        // In the file every line is in the other layout: reading it forward gives the caller's.
        const std::vector<double> file = section_of("f", 1);
        for (std::int64_t line = 0; line < ix; ++line) {
            std::vector<double> one(file.begin() + line * l, file.begin() + (line + 1) * l);
            const std::vector<double> back = forward_line(one, c.iy, comp);
            EXPECT_EQ(back, std::vector<double>(caller.begin() + line * l, caller.begin() + (line + 1) * l));
            // The numbers within a line all differ, so this proves that elements really moved.
            // Without it the check above would also pass if no exchange took place on either side.
            EXPECT_NE(one, back);
        }

        // readim with the flag delivers the caller's layout, also for a line delivered twice.
        num = open("f", idat, c.lbuf, "OLD", true);
        ASSERT_NE(num, 0);
        kx::rdatim(num, idat, 1, false, false, type, name, history);
        // In section mode the second 3 and the final 2 come from the array without a new read, so
        // a line exchanged twice would show up here as a wrong layout.
        for (std::int64_t line : {1, 2, 3, 3, 2}) {
            std::int64_t first = 0, last = 0;
            kx::readim(num, dens, line, idat, false, true, first, last);
            ASSERT_NE(num, 0);
            // first and last count from 1 and include both ends, hence the -1 on the start alone.
            // The same expression fits both modes.
            EXPECT_EQ(std::vector<double>(dens.begin() + first - 1, dens.begin() + last),
                      std::vector<double>(caller.begin() + (line - 1) * l, caller.begin() + line * l))
                << "line " << line;
        }
        kx::closeim(num, idat);
    }
}

TEST_F(OldIo, ErrorFlagAndBadRequestsAreReportedNotFatal) {
    make_pair("e", "REAL", 2, 3, 2);
    // Raise the error flag of location 2's header (word 3, little-endian).
    {
        std::fstream f("e.hed", std::ios::in | std::ios::out | std::ios::binary);
        const std::int32_t flag = 7;
        // The header of location 2 starts at byte 1024, and word 3 lies two 4-byte words further
        // on.
        f.seekp(1024 + 8);
        f.write(reinterpret_cast<const char*>(&flag), 4);
    }
    // Taken after the flag was planted, so the comparison at the end covers just what the calls
    // under test did.
    const std::string hed = slurp("e.hed"), img = slurp("e.img");
    Idat idat;
    std::int64_t num = open("e", idat, 0, "OLD", true);
    ASSERT_NE(num, 0);
    std::string type(4, ' '), name(80, ' '), history(228, ' ');
    std::string out = printed([&] { kx::rdatim(num, idat, 2, false, false, type, name, history); });
    EXPECT_EQ(num, 0);
    EXPECT_EQ(out, "\n **ERROR: Error flag found (RDATIM)\n          Flag = 7\n");
    // The header is filled in even though the call fails, so a caller can still read the flag's
    // value.
    EXPECT_EQ(idat.idat(kIerror), 7);

    // A location past the end: the header cannot be read.
    num = idat.idat(96);
    out = printed([&] { kx::rdatim(num, idat, 5, false, false, type, name, history); });
    EXPECT_EQ(num, 0);
    EXPECT_TRUE(has_line(out, "**ERROR: Cannot read header (RDATIM)")) << out;

    // A failing entry sets num to 0 but leaves the pair open. Slot 96 still holds the file number,
    // and the test takes it from there to go on.
    num = idat.idat(96);
    kx::rdatim(num, idat, 1, false, false, type, name, history);
    ASSERT_NE(num, 0);
    std::vector<double> dens(6);
    // -5 is never a valid position, so finding it again shows that a refused request left first
    // alone.
    std::int64_t first = -5, last = -5;
    struct Bad {
        std::int64_t lineno;
        std::size_t room;
        std::string line;
    };
    for (const Bad& b : std::vector<Bad>{{0, 6, "**ERROR: Incorrect line number (READIM)"},
                                         {3, 6, "**ERROR: Incorrect line number (READIM)"},
                                         {1, 5, "**ERROR: Data array too small (READIM)"}}) {
        num = idat.idat(96);
        // The span reports the smaller size while the vector behind it keeps its 6 elements, so
        // the size check is tested without a real overrun.
        std::span<double> room(dens.data(), b.room);
        out = printed([&] { kx::readim(num, room, b.lineno, idat, false, false, first, last); });
        EXPECT_EQ(num, 0) << b.line;
        EXPECT_TRUE(has_line(out, b.line)) << out;
        EXPECT_TRUE(has_line(out, "**ERROR: Cannot read image data of loc # 1 (READIM)")) << out;
        EXPECT_EQ(first, -5);
    }
    // Writing into a read-only pair fails with the message.
    num = idat.idat(96);
    idat.idat(kLbuf) = 0;
    out = printed([&] { kx::writim(num, dens, 2, idat, false, false); });
    EXPECT_EQ(num, 0);
    EXPECT_TRUE(has_line(out, "**ERROR: Cannot dump image data (WRITIM)")) << out;
    // This also fixes the blank lines in front of the message, which has_line does not look at.
    EXPECT_NE(out.find("\n\n\n **ERROR: Cannot dump image data (WRITIM)\n"), std::string::npos) << out;
    std::int64_t c = idat.idat(96);
    kx::closeim(c, idat);
    EXPECT_EQ(slurp("e.hed"), hed);
    EXPECT_EQ(slurp("e.img"), img);
}

TEST_F(OldIo, ReadFailureOfATruncatedDataFile) {
    make_pair("t", "REAL", 2, 3, 2);
    fs::resize_file("t.img", 30);  // location 2 is cut short
    for (std::int64_t lbuf : {std::int64_t{0}, std::int64_t{-1}}) {
        Idat idat;
        std::int64_t num = open("t", idat, lbuf, "OLD", true);
        ASSERT_NE(num, 0);
        std::string type(4, ' '), name(80, ' '), history(228, ' ');
        kx::rdatim(num, idat, 2, false, false, type, name, history);
        // rdatim still succeeds, because the header lies in the other file of the pair and was not
        // cut.
        ASSERT_NE(num, 0);
        std::vector<double> dens(6, 1.0);
        std::int64_t first = 0, last = 0;
        const std::string out = printed([&] { kx::readim(num, dens, 2, idat, false, false, first, last); });
        EXPECT_EQ(num, 0) << lbuf;
        EXPECT_TRUE(has_line(out, "**ERROR: Cannot read image data of loc # 2 (READIM)")) << out;
        std::int64_t c = idat.idat(96);
        kx::closeim(c, idat);
    }
    // The failed reads must not have lengthened the file.
    EXPECT_EQ(fs::file_size("t.img"), 30u);
}

}  // namespace
