// A fixture for tests that write image pairs: each test runs in a fresh directory under the
// system's temporary directory, named after a prefix, the process and the test, holding the
// working directory "work" and an installation root "root" with the logical names, the source
// tree's dimension file and a version file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/io_clib.h"

namespace kx::testing_common {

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

    std::filesystem::path base_, old_cwd_;
};

}  // namespace kx::testing_common
