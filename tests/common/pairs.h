// A fixture for tests that write image pairs: each test runs in a fresh directory under the
// system's temporary directory, named after a prefix, the process and the test, holding the
// working directory "work" and an installation root "root" with the logical names, the source
// tree's dimension file and a version file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/io_clib.h"
#include "imagefile/idat_lib.h"
#include "inc3d/inc3d_io_lib.h"

namespace kx::testing_common {

// Value of voxel (ix, iy, iz) of volume v of the test volumes: every digit tells one of them.
inline double voxel_value(std::int64_t v, std::int64_t ix, std::int64_t iy, std::int64_t iz) {
    return 1000.0 * static_cast<double>(v) + 100.0 * static_cast<double>(iz) + 10.0 * static_cast<double>(ix) +
           static_cast<double>(iy);
}

// Test volume v of nx x ny x nz voxels in storage order.
inline std::vector<double> test_volume(std::int64_t v, std::int64_t nx, std::int64_t ny, std::int64_t nz) {
    std::vector<double> d;
    for (std::int64_t iz = 1; iz <= nz; ++iz)
        for (std::int64_t ix = 1; ix <= nx; ++ix)
            for (std::int64_t iy = 1; iy <= ny; ++iy) d.push_back(voxel_value(v, ix, iy, iz));
    return d;
}

class PairFilesTest : public ::testing::Test {
protected:
    // Makes the directory "<prefix><pid>_<test name>" and its root, sets KORVEX_ROOT and
    // KORVEX_PID (korvex_pid) and enters "work".
    void enter(const std::string& prefix, const char* korvex_pid) {
        namespace fs = std::filesystem;
        old_cwd_ = fs::current_path();
        base_ = fs::temp_directory_path() / (prefix + std::to_string(getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base_);
        fs::create_directories(base_ / "work");
        fs::create_directories(base_ / "root");
        std::ofstream(base_ / "root" / "lognames_unx.drv") << "kx:       $KORVEX_ROOT/\n";
        fs::copy_file(fs::path(KX_SOURCE_DIR) / "root" / "korvex.dim", base_ / "root" / "korvex.dim");
        std::ofstream(base_ / "root" / "version_20261216");
        setenv("KORVEX_ROOT", (base_ / "root").c_str(), 1);
        setenv("KORVEX_PID", korvex_pid, 1);
        fs::current_path(base_ / "work");
    }
    // Closes every image file, returns to the former working directory and removes the test's
    // directory.
    void leave() {
        ::kx::close_imfiles();
        std::filesystem::current_path(old_cwd_);
        std::filesystem::remove_all(base_);
    }

    // Writes `count` test volumes of nx x ny x nz (named "volume 1", ...) into a new pair and closes
    // it; for COMP the real test values are followed by zeros.
    static void write_volumes(const std::string& file, std::int64_t nx, std::int64_t ny, std::int64_t nz,
                              std::int64_t count, const std::string& type = "REAL") {
        Idat idat;
        std::string t = type;
        std::int64_t num = 0, lbuf = 0, x = nx, y = ny, z = nz, n = count;
        inc3d_openim(num, file, idat, lbuf, "NEW", t, x, y, z, n);
        ASSERT_NE(num, 0);
        for (std::int64_t v = 1; v <= count; ++v) {
            std::vector<double> d = test_volume(v, nx, ny, nz);
            if (type == "COMP") d.resize(2 * d.size());
            inc3d_write_dens3d(num, v, type, idat, nx, ny, nz, d);
            inc3d_write_head(num, v, idat, type, "volume " + std::to_string(v), "WRITER", "NEW", "made;");
            ASSERT_NE(num, 0);
        }
        inc3d_closeim(num, idat);
        ASSERT_NE(num, 0);
    }

    std::filesystem::path base_, old_cwd_;
};

}  // namespace kx::testing_common
