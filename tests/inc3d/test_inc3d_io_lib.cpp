// Volumes of image pairs: range checks, volumes written and read back, the one-call routines and
// the failure paths. Each file test works in a fresh directory under a small installation root.
#include "inc3d/inc3d_io_lib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "../common/pairs.h"
#include "base/io_clib.h"
#include "base/unx_io_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagelib.h"

namespace {

namespace fs = std::filesystem;
using kx::Idat;
using Vec = std::vector<double>;

// Positions of header words for Idat::idat. The word at kIfol is the number of images less one, so
// 5 volumes of 3 sections have 14; kIzlp gives the sections per volume and kI4lp the number of
// volumes.
constexpr std::int64_t kIfol = 2, kIxlp = 13, kIylp = 14, kIzlp = 61, kI4lp = 62;

using kx::testing_common::printed;

bool has_line(const std::string& out, const std::string& line) {
    // Message lines begin with one blank. The newline put in front of out lets its very first line
    // match as well, and the closing newline makes the whole line count, not just its beginning.
    return ("\n" + out).find("\n " + line + "\n") != std::string::npos;
}

std::string slurp(const fs::path& p) {
    // Binary mode keeps the bytes as they are for exact comparison. A file that cannot be opened
    // gives an empty string and no error.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using kx::testing_common::test_volume;
using kx::testing_common::voxel_value;

// A header as read from a file of the given sizes (no file needed).
Idat sized_header(std::int64_t nx, std::int64_t ny, std::int64_t nz, std::int64_t i4lp, std::int64_t ifol) {
    // Volume count and image count are given separately, so a header can lack the first: the stack
    // below has i4lp 0 and ifol 9, and checkup_3d must then report 10.
    Idat h;
    kx::put_idat_img_size(h, nx, ny, nz, i4lp, 1, 1);
    h.idat(kIfol) = ifol;
    kx::put_into_idat_type(h, "REAL");
    return h;
}

// ---- Ranges ---------------------------------------------------------------------------------------

TEST(inc3dRanges, CheckupCorrectsVolumeAndImageRanges) {
    struct Case {
        const char* what;
        Idat header;
        std::int64_t first3d, last3d, first2d, last2d;
        std::vector<std::int64_t> want;  // first3d, last3d, first2d, last2d, all2d, nz, i4lp
        const char* warning;             // "" for none
        const char* corrected;
    };
    const Idat five = sized_header(4, 4, 3, 5, 14);   // 5 volumes of 3 sections
    const Idat stack = sized_header(4, 4, 1, 0, 9);   // 10 images
    // Volume v covers sections (v - 1) * nz + 1 to v * nz, so volume 5 of 3 sections is 13 to 15.
    // A 0 is a number not given: both 0 select everything, first alone selects one volume, last
    // alone starts from 1. With one section per volume, 3D numbers are taken as image numbers and
    // the 3D range comes back as 1 to 1.
    const Case cases[] = {
        {"all volumes", five, 0, 0, 0, 0, {1, 5, 1, 15, 15, 3, 5}, "", ""},
        {"beyond the file", five, 7, 9, 0, 0, {5, 5, 13, 15, 15, 3, 5}, "**WARNING: Incorrect 3D location numbers",
         "           corrected to 5,5"},
        {"one volume", five, 2, 0, 0, 0, {2, 2, 4, 6, 15, 3, 5}, "", ""},
        {"first only, cut", five, 8, 0, 0, 0, {5, 5, 13, 15, 15, 3, 5}, "**WARNING: Incorrect 3D location numbers",
         "           corrected to 5,5"},
        {"last only", five, 0, 3, 0, 0, {1, 3, 1, 9, 15, 3, 5}, "", ""},
        {"images by 3D numbers", stack, 3, 4, 0, 0, {1, 1, 3, 4, 10, 1, 10}, "", ""},
        {"all images", stack, 0, 0, 0, 0, {1, 1, 1, 10, 10, 1, 10}, "", ""},
        {"images beyond", stack, 0, 0, 12, 15, {1, 1, 10, 10, 10, 1, 10}, "**WARNING: Incorrect location numbers",
         "           corrected to 10,10"},
        {"one image", stack, 0, 0, 4, 0, {1, 1, 4, 4, 10, 1, 10}, "", ""},
    };
    for (const Case& c : cases) {
        // checkup_3d corrects the ranges in place, so it gets copies and the table stays constant.
        std::int64_t f3 = c.first3d, l3 = c.last3d, f2 = c.first2d, l2 = c.last2d, all2d = 0, nx = 0, ny = 0,
                     nz = 0, i4 = 0, i5 = 0;
        // Starts as true, so that the check below shows it being cleared for REAL data.
        bool is_comp = true;
        const std::string out = printed([&] {
            kx::checkup_3d(c.header, "REAL", f3, l3, f2, l2, all2d, nx, ny, nz, i4, i5, is_comp);
        });
        EXPECT_EQ((std::vector<std::int64_t>{f3, l3, f2, l2, all2d, nz, i4}), c.want) << c.what;
        EXPECT_FALSE(is_comp);
        EXPECT_EQ(nx, 4);
        EXPECT_EQ(i5, 1);
        if (*c.warning == 0) {
            EXPECT_EQ(out, "") << c.what;
        } else {
            EXPECT_EQ(out, std::string("\n ") + c.warning + "\n " + c.corrected + "\n\n") << c.what;
        }
    }
}

TEST(inc3dRanges, CheckoutAppendsAfterTheLastVolumeOrRefusesOtherSizes) {
    Idat h = sized_header(64, 64, 32, 3, 95);
    // Volume 9 is asked for, but the file holds 3, so the two new volumes become 4 and 5. Their
    // sections run from 3 * 32 + 1 = 97 to 5 * 32 = 160.
    std::int64_t first = 9, last3d = 0, f2 = 0, l2 = 0, nx = 0, ny = 0, nz = 0, i4 = 0, i5 = 0, ierr = 5;
    bool is_comp = true;
    kx::checkout_3d(h, "REAL", is_comp, 1, 2, first, last3d, 0, 0, f2, l2, nx, ny, nz, i4, i5, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ((std::vector<std::int64_t>{first, last3d, f2, l2, i4}), (std::vector<std::int64_t>{4, 5, 97, 160, 5}));
    // The caller's header is raised to the new volume count too, not only the returned i4.
    EXPECT_EQ(h.idat(kI4lp), 5);
    EXPECT_FALSE(is_comp);

    Idat old = sized_header(64, 64, 32, 3, 95);
    const Idat untouched = old;
    first = 1;
    // Sizes other than 0 have to agree with the file. 64 sections against 32 are refused; nz then
    // comes back with the file's value, while the header stays as it was.
    nx = ny = nz = 64;
    const std::string out = printed([&] {
        kx::checkout_3d(old, "REAL", is_comp, 1, 1, first, last3d, 0, 0, f2, l2, nx, ny, nz, i4, i5, ierr);
    });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(out, "\n **ERROR: Dimensions of old image(s) in output file\n"
                   "          and new images must be the same\n"
                   "          \"Old\" dimensions: X = 64 Y = 64 Z = 32\n"
                   "          \"New\" dimensions: X = 64 Y = 64 Z = 64\n");
    EXPECT_EQ(nz, 32);
    EXPECT_EQ(old, untouched);

    // A stack: the wanted first at least 1, the count raised to the last output location.
    Idat stack = sized_header(8, 8, 1, 4, 3);
    // Input images 3 to 7 are five, so they go to 1 to 5 and raise the count from 4 to 5. The
    // sizes passed as 0 are filled from the file, which gives nx = 8.
    first = 0;
    nx = ny = 0;
    nz = 1;
    i4 = 0;
    kx::checkout_3d(stack, "REAL", is_comp, 1, 1, first, last3d, 3, 7, f2, l2, nx, ny, nz, i4, i5, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ((std::vector<std::int64_t>{first, last3d, f2, l2, i4, nx}), (std::vector<std::int64_t>{1, 1, 1, 5, 5, 8}));
}

// ---- Files ----------------------------------------------------------------------------------------

class inc3dFiles : public kx::testing_common::PairFilesTest {
protected:
    void SetUp() override {
        enter("kx_inc3d_", "inc3dgtest");
    }
    void TearDown() override {
        leave();
    }
};

TEST_F(inc3dFiles, VolumesWrittenAreReadBackWithConsistentCounts) {
    write_volumes("vols", 3, 5, 4, 3);
    Idat idat;
    idat.idat(99) = 1;
    std::string type(4, ' ');
    std::int64_t num = 0, lbuf = 0, nx = 0, ny = 0, nz = 0, i4 = 0;
    kx::inc3d_openim(num, "vols", idat, lbuf, "OLD", type, nx, ny, nz, i4);
    ASSERT_NE(num, 0);
    // Three volumes of 4 sections are 12 images, hence 11 in the last place.
    EXPECT_EQ((std::vector<std::int64_t>{nx, ny, nz, i4, idat.idat(kIfol)}), (std::vector<std::int64_t>{3, 5, 4, 3, 11}));
    EXPECT_EQ(type, "REAL");
    // The volumes are read out of order, so each must be found by its number and not by where the
    // previous read stopped.
    for (std::int64_t v : {2, 1, 3}) {
        Vec dens(60, -1.0);
        std::string name(80, ' '), history(228, ' ');
        kx::inc3d_read_head_and_dens3d(num, idat, v, dens, type, name, history);
        ASSERT_NE(num, 0);
        EXPECT_EQ(dens, test_volume(v, 3, 5, 4)) << "volume " << v;
        // The blank after the number is compared as well, which shows that the name ends there.
        EXPECT_EQ(name.substr(0, 9), "volume " + std::to_string(v) + " ");
        EXPECT_EQ(idat.idat(kIzlp), 4);
    }
    kx::inc3d_closeim(num, idat);

    // Volume 2 is sections 5..8; only section 5 carries the program text and history.
    kx::openim(num, "vols", idat = Idat{}, lbuf, "OLD", type);
    std::string name(80, ' '), h5(228, ' '), h6(228, ' ');
    kx::read_head(num, 5, idat, type, name, h5);
    kx::read_head(num, 6, idat, type, name, h6);
    ASSERT_NE(num, 0);
    EXPECT_EQ(h5.substr(0, 12), "made;WRITER;");
    EXPECT_EQ(h6, std::string(228, ' '));
    kx::closeim(num, idat);

    // The one-call read of a volume: sizes out, the unit non-zero, nothing left open.
    Vec dens(60);
    std::string nm(80, ' '), hist(228, ' ');
    nx = ny = nz = 0;
    // The status NEW must not harm a file that is only read: the volume written before has to come
    // back complete.
    kx::inc3d_open_grab3d_close(num, "vols", "NEW", type, idat, 3, nx, ny, nz, dens, nm, hist);
    EXPECT_NE(num, 0);
    EXPECT_EQ((std::vector<std::int64_t>{nx, ny, nz}), (std::vector<std::int64_t>{3, 5, 4}));
    EXPECT_EQ(dens, test_volume(3, 3, 5, 4));
    // num stays non-zero to signal success although the unit is already closed. It must not be
    // used for further reads, as this entry of 0 shows.
    EXPECT_EQ(kx::korvex_files_module.of[static_cast<std::size_t>(num)], 0);
}

TEST_F(inc3dFiles, OneCallWritesBuildAFileVolumeByVolume) {
    Idat src;
    // These values travel with the header into the file; the pixel size of 1.35 is read back below
    // to prove it.
    kx::put_idat_em(src, 300000, 2.0, 2.7, 30, 1.35);
    for (std::int64_t v = 1; v <= 3; ++v) {
        std::int64_t num = 0;
        const Vec d = test_volume(v, 2, 3, 2);
        // Every round passes NEW, also for volumes 2 and 3, and the later calls must add to the
        // file without clearing what is there.
        kx::inc3d_open_save3d_close(num, "one", "NEW", "DBLE", src, v, 2, 3, 2, d, "vol", "", "SAVER");
        ASSERT_NE(num, 0) << v;
    }
    Idat idat;
    std::string type(4, ' '), name(80, ' '), history(228, ' ');
    std::int64_t num = 0, nx = 0, ny = 0, nz = 0;
    Vec dens(12);
    kx::inc3d_open_grab3d_close(num, "one", "OLD", type, idat, 2, nx, ny, nz, dens, name, history);
    ASSERT_NE(num, 0);
    EXPECT_EQ(dens, test_volume(2, 2, 3, 2));
    EXPECT_EQ(type, "DBLE");
    double voltage = 0, focdist = 0, sphaber = 0, aperture = 0, pixsize = 0;
    kx::get_idat_em(idat, voltage, focdist, sphaber, aperture, pixsize);
    EXPECT_NEAR(pixsize, 1.35, 1e-6);

    Idat first;
    std::int64_t kind = 0, ix = 0, iy = 0, iz = 0, i4 = 0, i5 = 0, n2d = 0;
    kx::get_korvex_file_basics("one", kind, ix, iy, iz, i4, i5, type, n2d);
    // 3 volumes of 2 sections make the 6 images in n2d.
    EXPECT_EQ((std::vector<std::int64_t>{ix, iy, iz, i4, n2d}), (std::vector<std::int64_t>{2, 3, 2, 3, 6}));

    // A volume of another shape, or one that would leave a gap, is refused and the file kept.
    const std::string hed = slurp("one.hed"), img = slurp("one.img");
    const Vec other = test_volume(1, 2, 3, 3);
    std::string out = printed([&] {
        // Volume 4 is the next one in line, but it has 3 sections where the file has 2.
        kx::inc3d_open_save3d_close(num, "one", "OLD", "DBLE", src, 4, 2, 3, 3, other, "vol", "", "SAVER");
    });
    EXPECT_EQ(num, 0);
    EXPECT_TRUE(has_line(out, "**ERROR: Cannot dump 3D volume to one,4")) << out;
    EXPECT_TRUE(has_line(out, "         (INC3D_OPEN_SAVE3D_CLOSE)")) << out;
    out = printed([&] {
        // The shape fits this time, but the file ends at volume 3, so volume 6 would leave 4 and 5
        // without content.
        kx::inc3d_open_save3d_close(num, "one", "OLD", "DBLE", src, 6, 2, 3, 2, test_volume(6, 2, 3, 2), "vol", "",
                                    "SAVER");
    });
    EXPECT_EQ(num, 0);
    EXPECT_TRUE(has_line(out, "**ERROR: Cannot dump 3D volume to one,6")) << out;
    EXPECT_EQ(slurp("one.hed"), hed);
    EXPECT_EQ(slurp("one.img"), img);

    // The same volume four times over, and the debugging dump.
    num = 0;
    Idat preset;
    // One call writes the same 12 values as volumes 1 to 4, which makes 4 * 2 = 8 images. Reading
    // volume 4 shows that the last copy is complete.
    kx::inc3d_open_preset_4d_close(num, "four", "", "REAL", preset, 2, 3, 2, 4, test_volume(1, 2, 3, 2), "p", "", "P");
    ASSERT_NE(num, 0);
    kx::get_korvex_file_basics("four", kind, ix, iy, iz, i4, i5, type, n2d);
    EXPECT_EQ((std::vector<std::int64_t>{iz, i4, n2d}), (std::vector<std::int64_t>{2, 4, 8}));
    kx::inc3d_open_grab3d_close(num, "four", "OLD", type, idat, 4, nx, ny, nz, dens, name, history);
    EXPECT_EQ(dens, test_volume(1, 2, 3, 2));
    kx::inc3d_save3d("", test_volume(1, 2, 3, 2), 2, 3, 2, "REAL");
    EXPECT_TRUE(fs::exists("DEBUG_VOLUME.hed"));
    EXPECT_TRUE(fs::exists("DEBUG_VOLUME.img"));
}

TEST_F(inc3dFiles, ReadFailuresReportAndHandOnNothingStale) {
    write_volumes("vols", 4, 4, 3, 2);
    // Cut the data file inside the second volume.
    fs::resize_file("vols.img", 4 * 4 * 4 * 4);
    Idat idat;
    idat.idat(99) = 1;
    std::string type(4, ' '), name(80, ' '), history(228, ' ');
    std::int64_t num = 0, lbuf = 0, nx = 0, ny = 0, nz = 0, i4 = 0;
    kx::inc3d_openim(num, "vols", idat, lbuf, "OLD", type, nx, ny, nz, i4);
    ASSERT_NE(num, 0);
    // A failed call sets num to 0 but does not close the pair. The number is kept here so that the
    // file can be used again and closed at the end.
    const std::int64_t unit = num;
    // The filling of 99 would show up in any part of the buffer that a failed read left alone.
    Vec dens(48, 99.0);
    std::string out = printed([&] { kx::inc3d_read_head_and_dens3d(num, idat, 2, dens, type, name, history); });
    EXPECT_EQ(num, 0);
    EXPECT_TRUE(has_line(out, "**ERROR: Cannot read densities (INC3D_READ_DENS3D)")) << out;
    EXPECT_TRUE(has_line(out, "**ERROR: Cannot read densities (INC3D_READ_HEAD_AND_DENS3D)")) << out;
    // Section 4 is in the file; sections 5 and 6 are not, and hold no old values.
    const Vec second = test_volume(2, 4, 4, 3);
    EXPECT_EQ(Vec(dens.begin(), dens.begin() + 16), Vec(second.begin(), second.begin() + 16));
    EXPECT_EQ(Vec(dens.begin() + 16, dens.end()), Vec(32, 0.0));

    // A buffer too small for the volume is refused before anything is read.
    num = unit;
    // One value less than the 4 * 4 * 3 = 48 of a volume.
    Vec small(47, 5.0);
    out = printed([&] { kx::inc3d_read_dens3d(num, 1, type, idat, small); });
    EXPECT_EQ(num, 0);
    EXPECT_TRUE(has_line(out, "**ERROR: Volume of 48 values does not fit a buffer of 47 values (INC3D_READ_DENS3D)"))
        << out;

    // A unit that is not open: no read, the caller's header kept, blank texts.
    Idat held = idat;
    num = 0;
    name = std::string(80, 'x');
    out = printed([&] { kx::inc3d_read_head(num, 1, idat, type, name, history); });
    EXPECT_EQ(out, "\n **ERROR: Cannot read header (INC3D_READ_HEAD)\n");
    EXPECT_EQ(idat, held);
    EXPECT_EQ(name, std::string(80, ' '));
    out = printed([&] { kx::inc3d_write_dens3d(num, 1, "REAL", idat, 4, 4, 3, dens); });
    EXPECT_EQ(out, "\n **ERROR: Cannot dump densities (INC3D_WRITE_DENS3D)\n");
    // A unit number of a pair that is not open fails the same way, after the pair layer's lines.
    Idat stray = held;
    stray.idat(96) = 42;
    stray.idat(97) = 41;
    num = 42;
    out = printed([&] { kx::inc3d_read_head_and_dens3d(num, stray, 1, dens, type, name, history); });
    EXPECT_EQ(num, 0);
    EXPECT_TRUE(has_line(out, "**ERROR: Cannot read header (INC3D_READ_HEAD_AND_DENS3D)")) << out;
    num = 42;
    out = printed([&] { kx::inc3d_write_head_and_dens3d(num, stray, 1, dens, "", "NEW", "REAL", "", ""); });
    EXPECT_EQ(num, 0);
    EXPECT_TRUE(has_line(out, "**ERROR: Cannot dump densities (INC3D_WRITE_HEAD_AND_DENS3D)")) << out;
    num = unit;
    kx::inc3d_closeim(num, idat);

    // The one-call read of the volume that is cut: both read messages, its own, the file closed.
    out = printed([&] { kx::inc3d_open_grab3d_close(num, "vols", "OLD", type, idat, 2, nx, ny, nz, dens, name, history); });
    EXPECT_EQ(num, 0);
    EXPECT_TRUE(has_line(out, "**ERROR: Cannot read densities (INC3D_READ_HEAD_AND_DENS3D)")) << out;
    EXPECT_TRUE(has_line(out, "**ERROR: Cannot read 3D volume vols,2")) << out;
    EXPECT_TRUE(has_line(out, "         (INC3D_OPEN_GRAB3D_CLOSE)")) << out;
    // No unit may stay taken after the failed one-call read, or repeated failures would use them
    // up.
    for (std::int64_t u = 1; u <= 100; ++u) EXPECT_EQ(kx::korvex_files_module.of[static_cast<std::size_t>(u)], 0) << u;

    // The one-call read: a volume beyond the file, no volume at all, a missing file.
    write_volumes("two", 2, 2, 2, 2);
    Vec d(8);
    // The range check first corrects 3 to 2, but the call then compares the wanted number with the
    // volumes present and refuses. Volume 2 is not handed over in place of 3.
    out = printed([&] { kx::inc3d_open_grab3d_close(num, "two", "OLD", type, idat, 3, nx, ny, nz, d, name, history); });
    EXPECT_EQ(num, 0);
    EXPECT_EQ(out, "\n **WARNING: Incorrect 3D location numbers\n            corrected to 2,2\n\n"
                   "\n **WARNING: 3D loc wanted is larger then volumes available\n"
                   "            3D loc wanted = 3 I4LP1 = 2\n"
                   "            (INC3D_OPEN_GRAB3D_CLOSE)\n");
    // checkup_3d takes 0 as all volumes, but this call fills the buffer of a single volume and so
    // refuses it.
    out = printed([&] { kx::inc3d_open_grab3d_close(num, "two", "OLD", type, idat, 0, nx, ny, nz, d, name, history); });
    EXPECT_EQ(out, "\n **ERROR: No locations specified (INC3D_OPEN_GRAB3D_CLOSE)\n");
    out = printed([&] { kx::inc3d_open_grab3d_close(num, "none", "OLD", type, idat, 1, nx, ny, nz, d, name, history); });
    EXPECT_EQ(num, 0);
    EXPECT_TRUE(has_line(out, "**ERROR: Cannot open 3D volume file none")) << out;
    EXPECT_TRUE(has_line(out, "         (INC3D_OPEN_GRAB3D_CLOSE)")) << out;
    for (std::int64_t u = 1; u <= 100; ++u) EXPECT_EQ(kx::korvex_files_module.of[static_cast<std::size_t>(u)], 0) << u;
}

TEST_F(inc3dFiles, AFailedWriteOfANewFileLeavesNothingBehind) {
    const Vec d = test_volume(1, 3, 3, 3);
    std::int64_t num = 0;
    const std::string out = printed([&] {
        // The buffer holds 27 values; a volume of 3 x 3 x 4 needs 36.
        kx::inc3d_open_save3d_close(num, "bad", "NEW", "REAL", Idat{}, 1, 3, 3, 4, d, "b", "", "X");
    });
    EXPECT_EQ(num, 0);
    EXPECT_TRUE(has_line(out, "**ERROR: Cannot dump 3D volume to bad,1")) << out;
    // Neither file of the pair may remain, since a leftover would be taken for an existing volume
    // file by the next open.
    EXPECT_FALSE(fs::exists("bad.hed"));
    EXPECT_FALSE(fs::exists("bad.img"));
}

}  // namespace
