// The plane cache on real image pairs: planes loaded on demand and reused, the replacement of the
// farthest plane, the second volume of a file, a volume written through the cache, trilinear
// sampling through it, and the failures.
#include "excore/3d_bufflib.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "../common/capture.h"
#include "../common/pairs.h"
#include "base/io_clib.h"
#include "base/unx_io_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagelib.h"
#include "inc2d/interpol_trilinear.h"
#include "inc3d/inc3d_io_lib.h"

namespace {

namespace fs = std::filesystem;
using kx::Idat;
using kx::PlaneCache;
using Vec = std::vector<double>;
using IVec = std::vector<std::int64_t>;

// The three sizes differ, so a mix-up of axes shows as a wrong value. A plane has 4 * 5 = 20
// values and a volume 6 * 20 = 120.
constexpr std::int64_t kNx = 4, kNy = 5, kNz = 6, kPlane = kNx * kNy;

using kx::testing_common::voxel_value;

Vec test_volume(std::int64_t v) { return kx::testing_common::test_volume(v, kNx, kNy, kNz); }

using kx::testing_common::printed;

// Fixture that starts each test with a pair "vols" of two REAL volumes and keeps one cache with
// its storage. The cache works on the member vectors themselves, not on copies: the tests read
// z_pointer_ and buf_pointer_ directly to see which planes it holds, so the vectors must outlive
// c_.
class PlaneCacheFiles : public kx::testing_common::PairFilesTest {
protected:
    void SetUp() override {
        enter("kx_excore_", "excoregtest");
        write_volumes("vols", 2);
    }
    void TearDown() override {
        leave();
    }

    // Creates a new REAL pair and fills volumes 1 to count, data first and then header. An open
    // number of 0 means failure. When called from SetUp, a fatal failure here keeps GoogleTest
    // from running the test body.
    void write_volumes(const std::string& file, std::int64_t count) {
        Idat idat;
        std::string t = "REAL";
        std::int64_t num = 0, lbuf = 0, x = kNx, y = kNy, z = kNz, n = count;
        kx::inc3d_openim(num, file, idat, lbuf, "NEW", t, x, y, z, n);
        ASSERT_NE(num, 0);
        for (std::int64_t v = 1; v <= count; ++v) {
            kx::inc3d_write_dens3d(num, v, "REAL", idat, kNx, kNy, kNz, test_volume(v));
            kx::inc3d_write_head(num, v, idat, "REAL", "volume", "WRITER", "NEW", "made;");
            ASSERT_NE(num, 0);
        }
        kx::inc3d_closeim(num, idat);
    }

    // Opens the pair and sets a cache of `slots` planes up over it.
    void open_cache(const std::string& file, std::string_view status, std::int64_t slots, bool write,
                    std::int64_t loc3d = 1, const std::function<void()>& opened = nullptr) {
        // The marker -5.0 shows later whether any plane was loaded: a slot that was never filled
        // still holds it. The length counts values, so 2 slots give 40.
        buffer_.assign(static_cast<std::size_t>(slots * kPlane), -5.0);
        // Both tables start at -1, which is neither a position in the buffer nor the 0 expected
        // for a plane that is not resident.
        z_pointer_.assign(kNz, -1);
        buf_pointer_.assign(kNz, -1);
        section_.assign(kPlane, -1.0);
        // A fresh state is needed because some tests open several caches in turn. It has to come
        // before the assignments below, which it would otherwise wipe out.
        c_ = PlaneCache{};
        c_.big_3d_buff = buffer_;
        c_.i_z_pointer = z_pointer_;
        c_.i_buf_pointer = buf_pointer_;
        c_.max_buff_size = slots * kPlane;
        c_.write_buffer = write;
        // Replacing only the first characters keeps whatever follows them in the field, where a
        // plain assignment would change its length.
        c_.status.replace(0, status.size(), status);
        c_.type.replace(0, 4, "REAL");
        std::int64_t lbuf = 0;
        // A new pair has no header to take the sizes from, so they go into the header before the
        // opening. With status OLD they come from the file.
        if (status != "OLD") kx::put_idat_img_size_4d(c_.idat, kNx, kNy, kNz, 2);
        kx::openim(c_.num, file, c_.idat, lbuf, status, c_.type);
        ASSERT_NE(c_.num, 0);
        // The hook runs when the files exist but before the cache is set up, so a test can change
        // the data file that init_3d_buffer will meet.
        if (opened) opened();
        // Kept in a member because init_3d_buffer may change the number it is given: a 0 comes
        // back as 1.
        loc3d_ = loc3d;
        kx::init_3d_buffer(loc3d_, c_, section_);
        // Mode 1 means that the cache is ready; -1 would mean that the buffer cannot hold a plane.
        ASSERT_EQ(c_.mode_3d_buff, 1);
    }

    // Reads one voxel with coordinates counted from 1. The start value -1.0 separates a voxel that
    // was set to 0 from a result that was never set.
    double get(std::int64_t ix, std::int64_t iy, std::int64_t iz, std::int64_t& ierr) {
        double v = -1.0;
        kx::get_voxel_buf(loc3d_, v, ix, iy, iz, c_, ierr);
        return v;
    }

    // The planes now in the cache, listed by slot and not by plane number; entries behind
    // num_current_sections are leftovers and are cut off.
    IVec resident() const { return IVec(buf_pointer_.begin(), buf_pointer_.begin() + c_.num_current_sections); }

    Vec buffer_, section_;
    IVec z_pointer_, buf_pointer_;
    PlaneCache c_;
    std::int64_t loc3d_ = 1;
};

TEST_F(PlaneCacheFiles, WholeVolumeBufferReadsEveryPlaneOnce) {
    open_cache("vols", "OLD", kNz + 1, false, 2);
    // The buffer has room for seven planes, 140 values, but the volume has six, and the number of
    // slots is capped there.
    EXPECT_EQ(c_.max_sections, kNz);
    EXPECT_EQ((IVec{c_.ixlp, c_.iylp, c_.izlp}), (IVec{kNx, kNy, kNz}));
    std::int64_t ierr = 9;
    // Planes are asked for out of order so that slot numbers and plane numbers differ.
    for (std::int64_t iz : {3, 1, 6, 2, 5, 4})
        for (std::int64_t ix = 1; ix <= kNx; ++ix)
            for (std::int64_t iy = 1; iy <= kNy; ++iy) {
                ierr = 9;
                ASSERT_EQ(get(ix, iy, iz, ierr), voxel_value(2, ix, iy, iz)) << ix << iy << iz;
                ASSERT_EQ(ierr, 0);
            }
    // Slots in the order of first use; each plane read once and kept.
    EXPECT_EQ(resident(), (IVec{3, 1, 6, 2, 5, 4}));
    // The table is indexed by plane and holds the position, counted from 1, where the plane starts
    // in the buffer: (slot - 1) * 20 + 1. Plane 1 came second and starts at 21; plane 4 came last,
    // in slot 6, and starts at 101.
    EXPECT_EQ(z_pointer_, (IVec{21, 61, 1, 101, 81, 41}));
}

TEST_F(PlaneCacheFiles, FullCacheReplacesThePlaneFarthestAway) {
    // A plane to ask for and the contents expected afterwards, in slot order.
    struct Step {
        std::int64_t iz;
        IVec resident;
    };
    std::int64_t ierr = 0;
    // One slot: every change of plane replaces it.
    open_cache("vols", "OLD", 1, false);
    for (const Step& s : {Step{1, {1}}, Step{2, {2}}, Step{1, {1}}, Step{6, {6}}}) {
        EXPECT_EQ(get(2, 3, s.iz, ierr), voxel_value(1, 2, 3, s.iz));
        EXPECT_EQ(resident(), s.resident);
    }
    // The pair must be closed before the next open_cache, which replaces c_ and with it the unit
    // number.
    kx::closeim(c_.num, c_.idat);
    // Three slots: the farthest plane goes, the first slot on ties.
    open_cache("vols", "OLD", 3, false);
    // Asking for 6 finds 1, 2, 3 at distances 5, 4, 3, so plane 1 goes. Asking for 4 finds 6, 2, 3
    // at distances 2, 2, 1: a tie, and the first slot is reused. Asking again for 2 changes
    // nothing, since it is resident.
    for (const Step& s : {Step{1, {1}}, Step{2, {1, 2}}, Step{3, {1, 2, 3}}, Step{6, {6, 2, 3}},
                          Step{2, {6, 2, 3}}, Step{4, {4, 2, 3}}, Step{1, {1, 2, 3}}}) {
        EXPECT_EQ(get(4, 5, s.iz, ierr), voxel_value(1, 4, 5, s.iz)) << s.iz;
        EXPECT_EQ(resident(), s.resident) << s.iz;
        // The two tables have to agree: a plane has a positive position exactly when it sits in a
        // slot. A replaced plane that kept its old position would be read from another plane's
        // data.
        for (std::int64_t z = 1; z <= kNz; ++z)
            EXPECT_EQ(z_pointer_[static_cast<std::size_t>(z - 1)] > 0,
                      std::find(s.resident.begin(), s.resident.end(), z) != s.resident.end());
    }
}

TEST_F(PlaneCacheFiles, VoxelsOutsideReadZeroAndLoadNothing) {
    open_cache("vols", "OLD", 2, false);
    // Each point leaves the volume by one step on a single axis, so every one of the six bounds is
    // tested alone.
    for (const IVec& p : {IVec{0, 1, 1}, IVec{1, 0, 1}, IVec{kNx + 1, 1, 1}, IVec{1, kNy + 1, 1}, IVec{1, 1, 0},
                          IVec{1, 1, kNz + 1}}) {
        std::int64_t ierr = 7;
        EXPECT_EQ(get(p[0], p[1], p[2], ierr), 0.0);
        // Being outside is no error, and ierr keeps the value the caller gave it.
        EXPECT_EQ(ierr, 7);
    }
    EXPECT_EQ(c_.num_current_sections, 0);
    std::int64_t ierr = 7;
    // A write outside is dropped just as quietly; the untouched markers in the buffer show that no
    // plane was fetched for it.
    kx::put_voxel_buf(loc3d_, 3.0, 1, 1, kNz + 1, c_, ierr);
    EXPECT_EQ(ierr, 7);
    EXPECT_EQ(buffer_, Vec(2 * kPlane, -5.0));
}

TEST_F(PlaneCacheFiles, TrilinearSamplingThroughTheCacheMatchesTheInCoreVolume) {
    // Two slots are just enough for a sample between planes: z = 4.75 needs planes 4 and 5
    // together.
    open_cache("vols", "OLD", 2, false, 2);
    const Vec vol = test_volume(2);
    // Besides inner points the list has whole-number ones and two outside the volume, x = 0 and x
    // = 4.5 with kNx = 4. For those the cache must agree with the in-core routine and still return
    // status 0.
    for (const auto& [x, y, z] : {std::tuple{1.0, 1.0, 1.0}, {2.5, 3.25, 4.75}, {3.0, 4.0, 5.0}, {4.5, 1.0, 6.0},
                                  {0.0, 1.0, 1.0}, {1.2, 4.9, 5.5}}) {
        double want = 0.0, got = -1.0;
        kx::inc3d_intp_backtrilin(vol, kNx, kNy, kNz, x, y, z, want);
        std::int64_t status = 5, counter = 2;
        kx::backtrilin(got, counter, x, y, z, c_, status);
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(got, want, 1e-9) << x << "," << y << "," << z;
    }
    // A counter of 0 becomes 1: the first volume.
    double got = -1.0;
    // The counter chooses the volume, not the number the cache was set up with: that was 2, yet
    // the value comes from volume 1. At a whole-number point no weighting is left, so the
    // comparison is exact.
    std::int64_t status = 5, counter = 0;
    kx::backtrilin(got, counter, 2.0, 3.0, 4.0, c_, status);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(got, voxel_value(1, 2, 3, 4));
}

TEST_F(PlaneCacheFiles, NewVolumeWrittenThroughTheCache) {
    // Two slots for six planes: planes are written back when replaced and at the end; planes
    // never touched stay zero.
    open_cache("out", "NEW", 2, true);
    std::int64_t ierr = 5;
    // Plane 5 pushes out plane 1 (distances 4 and 3), then plane 3 pushes out plane 5 (distances 2
    // and 1). Plane 2 stays in its slot all the time, so only exit_3d_buffer can bring it to the
    // file.
    for (std::int64_t iz : {1, 2, 5, 3})
        for (std::int64_t ix = 1; ix <= kNx; ++ix)
            for (std::int64_t iy = 1; iy <= kNy; ++iy) kx::put_voxel_buf(loc3d_, voxel_value(3, ix, iy, iz), ix, iy, iz, c_, ierr);
    EXPECT_EQ(ierr, 0);
    // A plane written earlier and dropped reads back from the file.
    EXPECT_EQ(get(2, 2, 1, ierr), voxel_value(3, 2, 2, 1));
    // Must come before closeim, as the planes still in memory are written to the open file here.
    // The cache is empty afterwards.
    kx::exit_3d_buffer(loc3d_, c_, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(c_.num_current_sections, 0);
    kx::closeim(c_.num, c_.idat);

    Idat idat;
    Vec dens(kNx * kNy * kNz);
    std::string type(4, ' '), name(80, ' '), hist(228, ' ');
    std::int64_t num = 0, nx = 0, ny = 0, nz = 0;
    kx::inc3d_open_grab3d_close(num, "out", "OLD", type, idat, 1, nx, ny, nz, dens, name, hist);
    ASSERT_NE(num, 0);
    EXPECT_EQ((IVec{nx, ny, nz}), (IVec{kNx, kNy, kNz}));
    const Vec full = test_volume(3);
    for (std::int64_t iz = 1; iz <= kNz; ++iz) {
        // Planes 4 and 6 were never asked for and have to read as zeros.
        const bool written = iz == 1 || iz == 2 || iz == 3 || iz == 5;
        for (std::int64_t k = 0; k < kPlane; ++k) {
            const std::size_t e = static_cast<std::size_t>((iz - 1) * kPlane + k);
            ASSERT_EQ(dens[e], written ? full[e] : 0.0) << "plane " << iz;
        }
    }
}

TEST_F(PlaneCacheFiles, PlanesBeyondTheEndOfTheFileStartAsThoseWrittenAsZeros) {
    // The planes of a new volume beyond the end of the data file are not written as zeros; the
    // pair ends as when they are, which they are once the data file already reaches them.
    auto bytes = [](const std::string& path, bool header) {
        std::ifstream f(path, std::ios::binary);
        std::string t((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // The creation time (words 5 to 10) of every header aside.
        if (header)
            for (std::size_t at = 0; at + 40 <= t.size(); at += 1024) std::fill(t.begin() + at + 16, t.begin() + at + 40, '\0');
        return t;
    };
    for (const std::int64_t loc3d : {1, 2}) {
        SCOPED_TRACE("volume " + std::to_string(loc3d));
        // Length in bytes up to the end of the chosen volume, at 4 bytes a value: 480 for volume 1
        // and 960 for volume 2.
        const std::int64_t length = loc3d * kNz * kPlane * 4;
        auto write = [&](const std::string& file, bool reaching) {
            // With reaching set, the data file is stretched to its full length before the cache
            // starts, so the planes are no longer beyond its end.
            open_cache(file, "NEW", 2, true, loc3d, [&] {
                if (reaching) fs::resize_file(file + ".img", static_cast<std::uintmax_t>(length));
            });
            std::int64_t ierr = 5;
            kx::put_voxel_buf(loc3d_, 7.25, 2, 3, 4, c_, ierr);
            kx::exit_3d_buffer(loc3d_, c_, ierr);
            EXPECT_EQ(ierr, 0);
            kx::closeim(c_.num, c_.idat);
        };
        write("short", false), write("long", true);
        EXPECT_EQ(fs::file_size("short.img"), static_cast<std::uintmax_t>(length));
        // Comparing inside EXPECT_TRUE keeps binary contents out of the failure message.
        EXPECT_TRUE(bytes("short.img", false) == bytes("long.img", false));
        EXPECT_TRUE(bytes("short.hed", true) == bytes("long.hed", true));
        Idat idat;
        Vec dens(kNx * kNy * kNz);
        std::string type(4, ' '), name(80, ' '), hist(228, ' ');
        std::int64_t num = 0, nx = 0, ny = 0, nz = 0;
        kx::inc3d_open_grab3d_close(num, "short", "OLD", type, idat, loc3d, nx, ny, nz, dens, name, hist);
        ASSERT_NE(num, 0);
        // One voxel was written, so 119 of the 120 values must be zero.
        EXPECT_EQ(std::count(dens.begin(), dens.end(), 0.0), kNx * kNy * kNz - 1);
        // Voxel (2, 3, 4) lies at (4 - 1) * 20 + (2 - 1) * 5 + (3 - 1) = 67: y runs fastest, then
        // x, then z.
        EXPECT_EQ(dens[3 * kPlane + 1 * kNy + 2], 7.25);
        // The next round creates both pairs as new ones again, with another length.
        for (const std::string f : {"short", "long"}) fs::remove(f + ".hed"), fs::remove(f + ".img");
    }
}

TEST_F(PlaneCacheFiles, SecondVolumeIsWrittenInPlace) {
    // loc3d 2 of an existing file: locations 7..12 change, volume 1 stays.
    open_cache("vols", "OLD", 3, true, 2);
    std::int64_t ierr = 5;
    EXPECT_EQ(get(1, 1, 4, ierr), voxel_value(2, 1, 1, 4));
    // Only one voxel of a loaded plane changes; the other 19 must go back to the file as they were
    // read.
    kx::put_voxel_buf(loc3d_, -1.5, 1, 1, 4, c_, ierr);
    kx::exit_3d_buffer(loc3d_, c_, ierr);
    EXPECT_EQ(ierr, 0);
    kx::closeim(c_.num, c_.idat);
    for (std::int64_t v : {1, 2}) {
        Idat idat;
        Vec dens(kNx * kNy * kNz);
        std::string type(4, ' '), name(80, ' '), hist(228, ' ');
        std::int64_t num = 0, nx = 0, ny = 0, nz = 0;
        kx::inc3d_open_grab3d_close(num, "vols", "OLD", type, idat, v, nx, ny, nz, dens, name, hist);
        Vec want = test_volume(v);
        // Voxel (1, 1, 4) is the first value of the fourth plane, at index 60.
        if (v == 2) want[3 * kPlane] = -1.5;
        EXPECT_EQ(dens, want) << "volume " << v;
    }
}

TEST_F(PlaneCacheFiles, FinishingAReadOnlyCacheWarns) {
    open_cache("vols", "OLD", 2, false);
    std::int64_t ierr = 0;
    const std::string out = printed([&] { kx::exit_3d_buffer(loc3d_, c_, ierr); });
    EXPECT_EQ(out, "\n **WARNING: 3D File is NOT flushed to disk\n");
    EXPECT_EQ(ierr, 1);
}

TEST_F(PlaneCacheFiles, APlaneThatCannotBeReadIsAnError) {
    // Volume 3 lies beyond the file: the read fails, the voxel is 0 with error 1, the plane is
    // not resident, and trilinear sampling reports the failure.
    open_cache("vols", "OLD", 2, false, 3);
    std::int64_t ierr = 0;
    double v = -1.0;
    const std::string out = printed([&] { v = get(1, 1, 1, ierr); });
    EXPECT_NE(out.find("(GETPLANE)"), std::string::npos);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(ierr, 1);
    // A failed plane gets no position, so its slot is not mistaken for loaded data.
    EXPECT_EQ(z_pointer_[0], 0);
    double result = 42.0;
    std::int64_t status = 0, counter = 3;
    // On failure the caller's result stays as it was, here 42. The printed message is captured and
    // dropped.
    printed([&] { kx::backtrilin(result, counter, 1.5, 1.0, 1.0, c_, status); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(result, 42.0);
}

TEST_F(PlaneCacheFiles, BufferShorterThanAPlaneMakesTheCacheUnusable) {
    // 19 values, one short of a plane.
    buffer_.assign(kPlane - 1, 0.0);
    z_pointer_.assign(kNz, 0);
    buf_pointer_.assign(kNz, 0);
    PlaneCache c;
    c.big_3d_buff = buffer_;
    c.i_z_pointer = z_pointer_;
    c.i_buf_pointer = buf_pointer_;
    c.max_buff_size = kPlane - 1;
    kx::put_idat_img_size_3d(c.idat, kNx, kNy, kNz);
    std::int64_t loc = 0;
    const std::string out = printed([&] { kx::init_3d_buffer(loc, c, section_); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(c.mode_3d_buff, -1);
    // The volume number 0 is turned into 1 even though the cache cannot be used.
    EXPECT_EQ(loc, 1);
    // A complex cache doubles the plane: a buffer of one real plane does not hold it.
    buffer_.assign(kPlane, 0.0);
    c.big_3d_buff = buffer_;
    c.max_buff_size = kPlane;
    c.is_complex = true;
    // The mode is put back to 0 so that the -1 below can only come from this second call. The
    // plane now needs 40 values and the buffer has 20.
    c.mode_3d_buff = 0;
    kx::init_3d_buffer(loc, c, section_);
    EXPECT_EQ(c.mode_3d_buff, -1);
}

TEST_F(PlaneCacheFiles, VoxelsOfAComplexVolumeAreRefused) {
    // A complex plane holds value pairs: a voxel of it is no single value.
    Vec pairs;
    for (double v : test_volume(1)) pairs.push_back(v), pairs.push_back(-v);
    {
        Idat idat;
        std::string t = "COMP";
        std::int64_t num = 0, lbuf = 0, x = kNx, y = kNy, z = kNz, n = 1;
        kx::inc3d_openim(num, "comp", idat, lbuf, "NEW", t, x, y, z, n);
        ASSERT_NE(num, 0);
        kx::inc3d_write_dens3d(num, 1, "COMP", idat, kNx, kNy, kNz, pairs);
        kx::inc3d_write_head(num, 1, idat, "COMP", "volume", "WRITER", "NEW", "made;");
        kx::inc3d_closeim(num, idat);
    }
    // 80 values hold two complex planes of 40, so the refusals below are not due to lack of space.
    buffer_.assign(static_cast<std::size_t>(4 * kPlane), -5.0);
    z_pointer_.assign(kNz, 0);
    buf_pointer_.assign(kNz, 0);
    c_ = PlaneCache{};
    c_.big_3d_buff = buffer_, c_.i_z_pointer = z_pointer_, c_.i_buf_pointer = buf_pointer_;
    c_.max_buff_size = 4 * kPlane;
    c_.is_complex = true;
    c_.status.replace(0, 3, "OLD");
    c_.idat.idat(99) = 1;
    std::int64_t lbuf = 0;
    kx::openim(c_.num, "comp", c_.idat, lbuf, "OLD", c_.type);
    ASSERT_NE(c_.num, 0);
    kx::init_3d_buffer(loc3d_, c_, section_);
    ASSERT_EQ(c_.mode_3d_buff, 1);
    std::int64_t ierr = 0;
    double v = -1.0;
    std::string out = printed([&] { v = get(2, 1, 1, ierr); });
    EXPECT_EQ(out, "\n **ERROR: No voxel access to complex volumes (GET_VOXEL_BUF)\n");
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(v, 0.0);
    ierr = 0;
    out = printed([&] { kx::put_voxel_buf(loc3d_, 7.0, 1, 1, 1, c_, ierr); });
    EXPECT_EQ(out, "\n **ERROR: No voxel access to complex volumes (PUT_VOXEL_BUF)\n");
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(resident(), IVec{});  // nothing was loaded
}

TEST_F(PlaneCacheFiles, AFailingWriteBackIsAnError) {
    // The data file cannot grow beyond 64 bytes: planes written back behind that fail.
    open_cache("new", "NEW", 1, true);
    auto body = [&] {
        // With the signal ignored, a write past the limit returns an error; by default it would
        // kill the process.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{};
        lim.rlim_cur = lim.rlim_max = 64;
        // The limit holds for the whole process, which is why this runs in the child of the death
        // test.
        setrlimit(RLIMIT_FSIZE, &lim);
        std::int64_t ierr = 0;
        kx::put_voxel_buf(loc3d_, 3.0, 1, 1, kNz, c_, ierr);  // the last plane, far behind 64 bytes
        std::int64_t e = 0;
        kx::exit_3d_buffer(loc3d_, c_, e);
        // The put only changes memory and must succeed; the write back at the end must fail. Plane
        // 6 starts at byte 5 * 80 = 400. Exit code 3 stands for any other outcome.
        std::_Exit(ierr == 0 && e == 1 ? 0 : 3);
    };
    EXPECT_EXIT(body(), testing::ExitedWithCode(0), "");
}

TEST(PlaneCacheDeathTest, ComplexFlagWithAnotherTypeIsFatalAtTheEnd) {
    Vec buffer(40);
    IVec zp(2), bp(2);
    PlaneCache c;
    c.big_3d_buff = buffer;
    c.i_z_pointer = zp;
    c.i_buf_pointer = bp;
    c.max_buff_size = 40;
    c.is_complex = true;
    c.type = "REAL";
    // The state is set by hand, without init_3d_buffer, so that the flag and the type can
    // contradict each other when the cache is finished.
    c.mode_3d_buff = 1;
    c.write_buffer = true;
    std::int64_t loc = 1, ierr = 0;
    // The child sends standard output to standard error, the only stream EXPECT_EXIT matches. The
    // pattern allows line breaks between the two parts of the message.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            kx::exit_3d_buffer(loc, c, ierr);
            kx::flush_all_units();
        },
        testing::ExitedWithCode(1), "inconsistent COMP type definition(.|\n)*EXIT_3D_BUFFER");
}

}  // namespace
