// Image locations and their file glue: getplane, dumplane with its count updates of the first
// header, and the 2D faces of the volume file routines. Each test works in a fresh directory
// under a small installation root.
#include "inc2d/dadadulib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

constexpr std::int64_t kIfol = 2, kIxlp = 13, kIylp = 14, kIzlp = 61, kI4lp = 62, kReadonly = 99;

using kx::testing_common::printed;

Vec image(std::int64_t loc, std::size_t n) {
    Vec d(n);
    for (std::size_t i = 0; i < n; ++i) d[i] = 100.0 * static_cast<double>(loc) + static_cast<double>(i);
    return d;
}

class inc2dPlanes : public kx::testing_common::PairFilesTest {
protected:
    void SetUp() override {
        enter("kx_inc2d_", "inc2dgtest");
    }
    void TearDown() override {
        leave();
    }

    // Opens a new pair of nx x ny REAL images (IZLP izlp).
    std::int64_t open_new(const std::string& file, Idat& idat, std::int64_t nx, std::int64_t ny, std::int64_t izlp = 1) {
        idat = Idat{};
        std::string type = "REAL";
        std::int64_t num = 0, lbuf = 0, x = nx, y = ny, n = 1;
        if (izlp == 1) {
            kx::inc2d_openim(num, file, idat, lbuf, "NEW", type, x, y, n);
        } else {
            idat.idat(kIxlp) = nx;
            idat.idat(kIylp) = ny;
            idat.idat(kIzlp) = izlp;
            kx::openim(num, file, idat, lbuf, "NEW", type);
        }
        kx::put_into_idat_type(idat, "REAL");
        return num;
    }

    // The counts of the first header on disk, read through a second look at the open pair.
    std::vector<std::int64_t> first_counts(std::int64_t num, const Idat& open) {
        Idat h = open;
        std::string type(4, ' '), name(80, ' '), history(228, ' ');
        std::int64_t n = num;
        kx::read_head(n, 1, h, type, name, history);
        return {h.idat(kIfol), h.idat(kI4lp)};
    }
};

TEST_F(inc2dPlanes, DumplaneUpdatesTheFirstHeaderAtEveryTenthImage) {
    Idat idat;
    std::int64_t num = open_new("stack", idat, 3, 4);
    ASSERT_NE(num, 0);
    const Idat opened = idat;
    for (std::int64_t loc = 1; loc <= 25; ++loc) {
        kx::put_idat_img_size_3d(idat, 3, 4, 1);
        kx::dumplane(num, idat, loc, "DUMP", "NEW", "", image(loc, 12), "REAL", "image " + std::to_string(loc));
        ASSERT_NE(num, 0);
        if (loc == 15) {
            EXPECT_EQ(first_counts(num, opened), (std::vector<std::int64_t>{9, 10}));
        }
        if (loc == 20) {
            // The caller's header is now the first header as rewritten.
            EXPECT_EQ(idat.idat(kIfol), 19);
            EXPECT_EQ(idat.idat(kI4lp), 20);
            EXPECT_EQ(idat.idat(1), 1);
            // A negative location is written without touching the first header.
            kx::dumplane(num, idat, -7, "", "OLD", "", image(70, 12), "REAL", "seven");
            ASSERT_NE(num, 0);
            EXPECT_EQ(first_counts(num, opened), (std::vector<std::int64_t>{19, 20}));
        }
    }
    EXPECT_EQ(first_counts(num, opened), (std::vector<std::int64_t>{19, 20}));
    kx::inc2d_closeim(num, idat);
    ASSERT_NE(num, 0);

    // The first image keeps its own name through the updates; every image reads back.
    Idat h;
    h.idat(kReadonly) = 1;
    std::string type(4, ' '), name(80, ' '), history(228, ' ');
    std::int64_t x = 0, y = 0, n = 0, lbuf = 0;
    kx::inc2d_openim(num, "stack", h, lbuf, "OLD", type, x, y, n);
    ASSERT_NE(num, 0);
    EXPECT_EQ(n, 25);
    Vec dens(12);
    kx::getplane(num, h, 1, dens, type, name, history);
    EXPECT_EQ(name.substr(0, 8), "image 1 ");
    for (std::int64_t loc : {7, 10, 25}) {
        kx::getplane(num, h, loc, dens, type, name, history);
        ASSERT_NE(num, 0);
        EXPECT_EQ(dens, image(loc == 7 ? 70 : loc, 12)) << loc;
    }
    // Beyond the file: the header message, the unit 0, the caller's header and no text kept.
    const Idat held = h;
    std::int64_t u = num;
    const std::string out = printed([&] { kx::getplane(u, h, 26, dens, type, name, history); });
    EXPECT_EQ(u, 0);
    EXPECT_NE(out.find("\n **ERROR: Cannot read header (GETPLANE)\n"), std::string::npos) << out;
    EXPECT_EQ(h, held);
    EXPECT_EQ(name, std::string(80, ' '));
    kx::inc2d_closeim(num, h);
}

TEST_F(inc2dPlanes, FailuresNameTheStepThatFailed) {
    Idat idat;
    std::int64_t num = open_new("cut", idat, 4, 4);
    ASSERT_NE(num, 0);
    for (std::int64_t loc = 1; loc <= 2; ++loc) {
        kx::dumplane(num, idat, loc, "", "NEW", "", image(loc, 16), "REAL", "c");
        ASSERT_NE(num, 0);
    }
    kx::inc2d_closeim(num, idat);
    ASSERT_NE(num, 0);
    // The data of image 2 cut short: its header reads, its data do not, and nothing stale stays.
    fs::resize_file("cut.img", 16 * 4 + 8);
    Idat h;
    h.idat(kReadonly) = 1;
    std::string type(4, ' '), name(80, ' '), history(228, ' ');
    std::int64_t x = 0, y = 0, n = 0, lbuf = 0;
    kx::inc2d_openim(num, "cut", h, lbuf, "OLD", type, x, y, n);
    ASSERT_NE(num, 0);
    const std::int64_t unit = num;
    Vec dens(16, 7.0);
    std::string out = printed([&] { kx::getplane(num, h, 2, dens, type, name, history); });
    EXPECT_EQ(num, 0);
    EXPECT_NE(out.find("\n **ERROR: Cannot read image densities (GETPLANE)\n"), std::string::npos) << out;
    EXPECT_EQ(dens, Vec(16, 0.0));
    num = unit;
    kx::inc2d_closeim(num, h);

    // A unit that is not open: the first step fails and nothing else is tried.
    num = 0;
    out = printed([&] { kx::dumplane(num, idat, 3, "", "NEW", "", image(3, 16), "REAL", "c"); });
    EXPECT_EQ(num, 0);
    EXPECT_NE(out.find("\n **ERROR: Cannot dump image densities (DUMPLANE)\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("header"), std::string::npos) << out;
}

TEST_F(inc2dPlanes, DumplaneOfAVolumeUpdatesOnceAtItsLastSection) {
    Idat idat;
    std::int64_t num = open_new("vol", idat, 2, 2, 16);
    ASSERT_NE(num, 0);
    const Idat opened = idat;
    std::vector<std::int64_t> updated;
    for (std::int64_t loc = 1; loc <= 16; ++loc) {
        kx::put_idat_img_size_3d(idat, 2, 2, 16);
        const std::vector<std::int64_t> before = first_counts(num, opened);
        kx::dumplane(num, idat, loc, "", "NEW", "", image(loc, 4), "REAL", "v");
        ASSERT_NE(num, 0);
        if (first_counts(num, opened) != before) updated.push_back(loc);
    }
    EXPECT_EQ(updated, (std::vector<std::int64_t>{16}));
    EXPECT_EQ(first_counts(num, opened), (std::vector<std::int64_t>{15, 1}));
    // Rewriting a location of a file that holds more leaves the counts.
    kx::put_idat_img_size_3d(idat, 2, 2, 16);
    kx::dumplane(num, idat, 16, "", "OLD", "", image(99, 4), "REAL", "v");
    EXPECT_EQ(first_counts(num, opened), (std::vector<std::int64_t>{15, 1}));
    kx::inc2d_closeim(num, idat);
    ASSERT_NE(num, 0);
}

TEST_F(inc2dPlanes, RangesAndTheOneCallRoutines) {
    Idat idat;
    std::int64_t num = 0, nx = 0, ny = 0;
    kx::inc2d_open_preset_4d_stack_close(num, "ten", "", "INTG", idat, 2, 3, 10, image(1, 6), "same", "", "PRESET");
    ASSERT_NE(num, 0);
    std::string type(4, ' '), name(80, ' '), history(228, ' ');
    Vec dens(6);
    kx::inc2d_open_grab2d_close(num, "ten", "NEW", type, idat, 10, nx, ny, dens, name, history);
    ASSERT_NE(num, 0);
    EXPECT_EQ(dens, image(1, 6));
    EXPECT_EQ(type, "INTG");
    // The counts of a file are those of its first header.
    kx::inc2d_open_grab2d_close(num, "ten", "", type, idat, 1, nx, ny, dens, name, history);
    ASSERT_NE(num, 0);

    // Two corrections of ranges of one stack, one after the other.
    bool is_comp = true;
    std::int64_t first = 3, last = 5, nloc = 0;
    kx::checkup_2d(idat, type, is_comp, first, last, nloc, nx, ny);
    EXPECT_EQ((std::vector<std::int64_t>{first, last, nloc}), (std::vector<std::int64_t>{3, 5, 10}));
    first = 7;
    last = 9;
    kx::checkup_2d(idat, type, is_comp, first, last, nloc, nx, ny);
    EXPECT_EQ((std::vector<std::int64_t>{first, last}), (std::vector<std::int64_t>{7, 9}));

    // The output range of a copy into a stack; other sizes are refused and leave ierr set.
    std::int64_t first2 = 0, last2 = 0, ierr = 7;
    nx = ny = 0;
    kx::checkout_2d(idat, type, is_comp, 3, 5, first2, last2, nx, ny, ierr);
    EXPECT_EQ((std::vector<std::int64_t>{first2, last2, ierr, idat.idat(kI4lp)}),
              (std::vector<std::int64_t>{1, 3, 7, 10}));
    nx = 4;
    const std::string out = printed([&] { kx::checkout_2d(idat, type, is_comp, 3, 5, first2, last2, nx, ny, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(out.find("\"New\" dimensions: X = 4 Y = 3\n"), std::string::npos) << out;

    // Images written one call at a time, read back by location.
    for (std::int64_t loc = 1; loc <= 3; ++loc) {
        kx::inc2d_open_save2d_close(num, "three", "", "REAL", Idat{}, loc, 2, 3, image(loc, 6), "s", "", "SAVE2D");
        ASSERT_NE(num, 0);
    }
    kx::inc2d_open_grab2d_close(num, "three", "", type, idat, 2, nx, ny, dens, name, history);
    EXPECT_EQ(dens, image(2, 6));
    std::int64_t kind = 0, ix = 0, iy = 0, iz = 0, i4 = 0, i5 = 0, n2d = 0;
    kx::get_korvex_file_basics("three", kind, ix, iy, iz, i4, i5, type, n2d);
    EXPECT_EQ((std::vector<std::int64_t>{iz, i4, n2d}), (std::vector<std::int64_t>{1, 3, 3}));

    // A blank name dumps to DEBUG_IMAGE and says so in the argument.
    std::string file(20, ' ');
    kx::inc2d_save2d(file, image(5, 6), 2, 3, "REAL");
    EXPECT_EQ(file, "DEBUG_IMAGE         ");
    EXPECT_TRUE(fs::exists("DEBUG_IMAGE.hed"));
}

TEST_F(inc2dPlanes, SectionsOfAVolumeFileReadOneByOne) {
    // A file of two volumes of 3 sections: the 2D read of location 5 is that one section.
    Idat idat;
    std::int64_t num = open_new("vols", idat, 2, 2, 3);
    ASSERT_NE(num, 0);
    for (std::int64_t loc = 1; loc <= 6; ++loc) {
        kx::put_idat_img_size_3d(idat, 2, 2, 3);
        kx::inc2d_write_dens2d(num, loc, "REAL", idat, 2, 2, image(loc, 4));
        idat.idat(kIzlp) = 3;
        kx::inc2d_write_head(num, loc, idat, "REAL", "sec", "", "NEW", "");
        ASSERT_NE(num, 0);
    }
    kx::inc2d_closeim(num, idat);
    ASSERT_NE(num, 0);
    std::int64_t nx = 0, ny = 0;
    std::string type(4, ' '), name(80, ' '), history(228, ' ');
    Vec dens(4, -1.0);
    kx::inc2d_open_grab2d_close(num, "vols", "", type, idat, 5, nx, ny, dens, name, history);
    ASSERT_NE(num, 0);
    EXPECT_EQ(dens, image(5, 4));

    Idat h;
    h.idat(kReadonly) = 1;
    std::int64_t lbuf = 0, n = 0;
    kx::inc2d_openim(num, "vols", h, lbuf, "OLD", type, nx, ny, n);
    ASSERT_NE(num, 0);
    EXPECT_EQ(n, 2);
    kx::inc2d_read_head_and_dens2d(num, h, 4, dens, type, name, history);
    ASSERT_NE(num, 0);
    EXPECT_EQ(dens, image(4, 4));
    EXPECT_EQ(h.idat(kIzlp), 3);
    kx::inc2d_closeim(num, h);
}

}  // namespace
