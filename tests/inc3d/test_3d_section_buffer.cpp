// Voxel addresses against direct indexing, and the section buffer of a volume against the file.
#include "inc3d/3d_section_buffer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "../common/pairs.h"
#include "base/io_clib.h"
#include "base/unx_io_lib.h"
#include "imagefile/imagelib.h"
#include "inc3d/3d_dadadulib.h"
#include "inc3d/inc3d_io_lib.h"

namespace {

namespace fs = std::filesystem;
using kx::Idat;
using Vec = std::vector<double>;

TEST(inc3dAddress, ForwardAndBackAgreeWithDirectIndexing) {
    const std::int64_t nx = 3, ny = 4, nz = 5;
    struct Case {
        std::int64_t ix, iy, iz, want;
    };
    // The address is iy + ny * ((ix - 1) + nx * (iz - 1)), counted from 1: (1, 1, 2) gives 1 + 4 *
    // 3 = 13. Each coordinate needs its own range check, since (1, 5, 1) would otherwise give 5,
    // the address of voxel (2, 1, 1).
    const Case cases[] = {{1, 1, 1, 1},  {3, 4, 5, 60},  {1, 4, 1, 4},  {2, 1, 1, 5},  {1, 1, 2, 13},
                          {0, 1, 1, -1}, {1, 5, 1, -1}, {1, 1, 6, -1}, {4, 1, 1, -1}, {1, 0, 1, -1}};
    for (const Case& c : cases) {
        std::int64_t a = 0, re = 0, im = 0;
        kx::inc3d_3dcoos_to_iaddress_real(c.ix, c.iy, c.iz, nx, ny, nz, a);
        kx::inc3d_3dcoos_to_iaddress_comp(c.ix, c.iy, c.iz, nx, ny, nz, re, im);
        EXPECT_EQ(a, c.want) << c.ix << "," << c.iy << "," << c.iz;
        // A complex voxel takes two neighbouring elements, real part first. Address 60 becomes 119
        // and 120, while a refused voxel gives -1 for both parts.
        EXPECT_EQ(re, c.want < 0 ? -1 : 2 * c.want - 1);
        EXPECT_EQ(im, c.want < 0 ? -1 : 2 * c.want);
    }
    // Every voxel in storage order has the next address, and converts back to itself.
    std::int64_t expect = 0;
    for (std::int64_t iz = 1; iz <= nz; ++iz)
        for (std::int64_t ix = 1; ix <= nx; ++ix)
            for (std::int64_t iy = 1; iy <= ny; ++iy) {
                std::int64_t a = 0, x = 0, y = 0, z = 0;
                kx::inc3d_3dcoos_to_iaddress_real(ix, iy, iz, nx, ny, nz, a);
                // The counter rises by one per voxel in the order iy, ix, iz, so this also shows
                // that addresses have neither gaps nor repeats, and the last is 60.
                ASSERT_EQ(a, ++expect);
                kx::inc3d_iaddress_to_3dcoos_real(a, nx, ny, nz, x, y, z);
                ASSERT_EQ((std::vector<std::int64_t>{x, y, z}), (std::vector<std::int64_t>{ix, iy, iz}));
            }
}

using kx::testing_common::printed;

// Gives each test a directory with a file "vol" of two volumes, and keeps their values in memory
// as reference. SetUp writes the file, open() opens it for the test, and TearDown leaves the
// directory.
class inc3dSectionBuffer : public kx::testing_common::PairFilesTest {
protected:
    static constexpr std::int64_t nx = 3, ny = 4, nz = 5, S = nx * ny;

    void SetUp() override {
        enter("kx_secbuf_", "secbufgtest");
        // Two volumes; voxel values tell volume, section and element apart.
        for (std::int64_t v = 1; v <= 2; ++v) {
            Vec d(static_cast<std::size_t>(S * nz));
            // Section 4 of volume 2, for example, holds 2036 to 2047, so a wrong volume or section
            // shows in the values.
            for (std::size_t i = 0; i < d.size(); ++i) d[i] = 1000.0 * static_cast<double>(v) + static_cast<double>(i);
            vols_.push_back(d);
        }
        Idat idat;
        std::int64_t num = 0;
        kx::inc3d_open_save3d_close(num, "vol", "NEW", "REAL", idat, 1, nx, ny, nz, vols_[0], "v1", " ", "T");
        // The first call creates the file with volume 1; this one adds volume 2 to the existing
        // file, so the order matters.
        kx::inc3d_open_save3d_close(num, "vol", "OLD", "REAL", idat, 2, nx, ny, nz, vols_[1], "v2", " ", "T");
        ASSERT_NE(num, 0);
    }
    void TearDown() override {
        leave();
    }
    void open(const char* status = "OLD") {
        std::string type = "REAL";
        std::int64_t lbuf = 0, x = nx, y = ny, z = nz, n = 2;
        idat_ = Idat{};
        kx::inc3d_openim(num_, "vol", idat_, lbuf, status, type, x, y, z, n);
        ASSERT_NE(num_, 0);
    }
    // Volume and section count from 1, and S is the number of voxels in one section. This is the
    // expected content of the file as SetUp wrote it.
    Vec section(std::int64_t v, std::int64_t s) const {
        const Vec& d = vols_[static_cast<std::size_t>(v - 1)];
        return Vec(d.begin() + (s - 1) * S, d.begin() + s * S);
    }

    std::vector<Vec> vols_;
    Idat idat_;
    // A value of 0 means that no file is open: open() checks for it, and a failed read sets it
    // back to 0.
    std::int64_t num_ = 0;
    std::string type_ = std::string(4, ' '), name_ = std::string(80, ' '), history_ = std::string(228, ' ');
};

TEST_F(inc3dSectionBuffer, AnExactBufferHoldsTheVolumeAndPlanesGoThroughIt) {
    open();
    Vec buf(S * nz), plane(S);
    std::vector<std::int64_t> index(nz, -7);
    // The volume to read is loc. First and last go in as 0 and come back as 1 and nz, the whole
    // volume, and ierr starts at 9 so that a 0 must have been written by the call.
    std::int64_t status = 0, loc = 2, first = 0, last = 0, ierr = 9;
    const std::string out = printed([&] {
        kx::get_3d_volume(buf, index, S * nz, nz, status, plane, loc, first, last, num_, idat_, type_, name_,
                          history_, false, ierr);
    });
    EXPECT_EQ(out, "");
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ((std::vector<std::int64_t>{status, first, last}), (std::vector<std::int64_t>{1, 1, nz}));
    EXPECT_EQ(buf, vols_[1]);
    // The index holds the 1-based start of each section in the buffer, 12 values apart. The
    // filling of -7 must be gone.
    EXPECT_EQ(index, (std::vector<std::int64_t>{1, 13, 25, 37, 49}));

    // A plane written goes to memory only, until the volume is written back.
    Vec changed(S, 5.5);
    kx::put_3d_plane(buf, index, status, changed, loc, 4, first, num_, idat_, "REAL", "v2", " ", "OLD", " ", false,
                     ierr);
    ASSERT_EQ(ierr, 0);
    kx::get_3d_plane(buf, index, status, plane, loc, 4, first, num_, idat_, type_, name_, history_, false, ierr);
    EXPECT_EQ(plane, changed);
    // A status of -1 marks the buffer as inactive, so the same call reads from the file although
    // the buffer still holds the changed plane.
    const std::int64_t off = -1;  // the file still holds the old section
    kx::get_3d_plane(buf, index, off, plane, loc, 4, first, num_, idat_, type_, name_, history_, false, ierr);
    EXPECT_EQ(plane, section(2, 4));
    // Writes sections 1 to nz of the buffer to the file. The reads that follow use the inactive
    // status again, so they show what is on disk.
    kx::put_3d_volume(buf, index, S * nz, status, plane, loc, 1, nz, num_, idat_, "REAL", "v2", " ", "OLD", " ",
                      false, ierr);
    ASSERT_EQ(ierr, 0);
    kx::get_3d_plane(buf, index, off, plane, loc, 4, first, num_, idat_, type_, name_, history_, false, ierr);
    EXPECT_EQ(plane, changed);
    // The neighbouring section is checked as well, because a write with the wrong offset would
    // damage it.
    kx::get_3d_plane(buf, index, off, plane, loc, 3, first, num_, idat_, type_, name_, history_, false, ierr);
    EXPECT_EQ(plane, section(2, 3));
    std::int64_t one = 1;
    kx::get_3d_plane(buf, index, off, plane, one, 5, first, num_, idat_, type_, name_, history_, false, ierr);
    EXPECT_EQ(plane, section(1, 5)) << "volume 1 untouched";
}

TEST_F(inc3dSectionBuffer, ASmallBufferFallsBackToTheFile) {
    open();
    struct Case {
        std::int64_t buflen, slots;
        const char* warning;
    };
    // The first case is one value short of 60, the second one section slot short of 5. Either
    // shortage alone switches the buffer off.
    const Case cases[] = {{S * nz - 1, nz, "**WARNING: 3D buffer inactive"},
                          {S * nz, nz - 1, "**WARNING: Buffer for sections of 3D volume inactive"}};
    for (const Case& c : cases) {
        // The arrays have their full size and only the lengths passed to the call are short, so
        // the check that nothing was read can look at the whole buffer.
        Vec buf(S * nz, -1.0), plane(S);
        std::vector<std::int64_t> index(nz, 0);
        std::int64_t status = 0, loc = 0, first = 0, last = 0, ierr = 9;
        const std::string out = printed([&] {
            kx::get_3d_volume(buf, index, c.buflen, c.slots, status, plane, loc, first, last, num_, idat_, type_,
                              name_, history_, false, ierr);
        });
        EXPECT_EQ(out, std::string("\n ") + c.warning + "\n            Ex core calculation can take some time\n");
        EXPECT_EQ(status, -1);
        // Falling back to the file is no error, and ierr keeps the value it had before the call.
        EXPECT_EQ(ierr, 9);
        // The volume number went in as 0 and comes back as 1.
        EXPECT_EQ(loc, 1);
        EXPECT_EQ(buf, Vec(S * nz, -1.0)) << "nothing read";
        kx::get_3d_plane(buf, index, status, plane, loc, 2, first, num_, idat_, type_, name_, history_, false, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(plane, section(1, 2));
        // Nothing to write back from an inactive buffer.
        ierr = 9;
        kx::put_3d_volume(buf, index, S * nz, status, plane, loc, 1, nz, num_, idat_, "REAL", "v1", " ", "OLD", " ",
                          false, ierr);
        EXPECT_EQ(ierr, 9);
    }
    Vec plane(S);
    std::int64_t loc = 1, ierr = 0;
    // With an inactive status, a plane can be read even when the buffer and the index have no
    // elements.
    kx::get_3d_plane(Vec{}, std::vector<std::int64_t>{}, -1, plane, loc, 1, 1, num_, idat_, type_, name_, history_,
                     false, ierr);
    EXPECT_EQ(plane, section(1, 1)) << "the buffered volume was not written over";
}

TEST_F(inc3dSectionBuffer, APartialRangeIsFoundBySectionNumber) {
    open();
    Vec buf(S * nz, 0.0), plane(S);
    std::vector<std::int64_t> index(nz, 0);
    // The range reaches past the end on purpose: last goes in as 9 and must come back as 5.
    std::int64_t status = 0, loc = 1, first = 3, last = 9, ierr = 9;
    kx::get_3d_volume(buf, index, S * nz, nz, status, plane, loc, first, last, num_, idat_, type_, name_, history_,
                      false, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ((std::vector<std::int64_t>{first, last}), (std::vector<std::int64_t>{3, nz}));
    // Section 3 is the first one held and starts at 1, so section s starts at (s - 3) * 12 + 1.
    // Sections 1 and 2 are not held and keep 0.
    EXPECT_EQ(index, (std::vector<std::int64_t>{0, 0, 1, 13, 25}));
    for (std::int64_t s = 1; s <= nz; ++s) {
        // Sections 1 and 2 have to come from the file and 3 to 5 lie in the buffer, yet the caller
        // uses the same call for all of them.
        kx::get_3d_plane(buf, index, status, plane, loc, s, first, num_, idat_, type_, name_, history_, false, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(plane, section(1, s)) << "section " << s;
    }
    // A section outside the volume is refused, not read from a neighbour.
    const std::string out = printed([&] {
        kx::get_3d_plane(buf, index, status, plane, loc, nz + 1, first, num_, idat_, type_, name_, history_, false,
                         ierr);
    });
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(out.find("**ERROR: No such section of the 3D volume (GET_3D_PLANE)"), std::string::npos);
}

TEST_F(inc3dSectionBuffer, AComplexVolumeTakesTwoValuesAVoxel) {
    Vec comp(2 * S * nz);
    // Real parts are positive from the second voxel on and imaginary parts negative, so exchanged
    // parts would not compare equal.
    for (std::size_t i = 0; i < comp.size(); ++i) comp[i] = (i % 2 ? -0.5 : 1.0) * static_cast<double>(i);
    Idat idat;
    std::int64_t num = 0;
    kx::inc3d_open_save3d_close(num, "cvol", "NEW", "COMP", idat, 1, nx, ny, nz, comp, "c", " ", "T");
    ASSERT_NE(num, 0);
    std::string type = "COMP";
    std::int64_t lbuf = 0, x = nx, y = ny, z = nz, n = 1;
    idat_ = Idat{};
    kx::inc3d_openim(num_, "cvol", idat_, lbuf, "OLD", type, x, y, z, n);
    ASSERT_NE(num_, 0);
    // One value short of the 120 needed, then an exact fit. The plane read after either must be
    // the same, from the file or from the buffer.
    for (const std::int64_t room : {2 * S * nz - 1, 2 * S * nz}) {
        Vec buf(2 * S * nz, 0.0), plane(2 * S);
        std::vector<std::int64_t> index(nz, 0);
        std::int64_t status = 0, loc = 1, first = 0, last = 0, ierr = 9;
        printed([&] {
            kx::get_3d_volume(buf, index, room, nz, status, plane, loc, first, last, num_, idat_, type_, name_,
                              history_, true, ierr);
        });
        EXPECT_EQ(status, room == 2 * S * nz ? 1 : -1) << room;
        if (status == 1) {
            EXPECT_EQ(buf, comp);
            // Sections start 24 values apart, twice the distance of a real volume.
            EXPECT_EQ(index, (std::vector<std::int64_t>{1, 25, 49, 73, 97}));
        }
        kx::get_3d_plane(buf, index, status, plane, loc, 5, first, num_, idat_, type_, name_, history_, true, ierr);
        // Section 5 begins after four sections of 2 * S values, hence 8 * S.
        EXPECT_EQ(plane, Vec(comp.begin() + 8 * S, comp.end())) << room;
    }
}

TEST_F(inc3dSectionBuffer, AFailedReadStopsWithAnError) {
    open();
    Vec buf(S * nz), plane(S);
    std::vector<std::int64_t> index(nz, 0);
    // Here ierr starts at 0, so the expected 1 must come from the failed read.
    std::int64_t status = 0, loc = 3, first = 0, last = 0, ierr = 0;  // no volume 3 in the file
    printed([&] {
        kx::get_3d_volume(buf, index, S * nz, nz, status, plane, loc, first, last, num_, idat_, type_, name_,
                          history_, false, ierr);
    });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(num_, 0);
}

}  // namespace
