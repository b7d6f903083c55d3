// A fixture whose tests each run in a fresh directory under the system's temporary directory,
// named after a prefix, the process and the test, that is both the working directory and the
// installation root (KORVEX_ROOT).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/unx_io_lib.h"

namespace kx::testing_common {

class RootDirTest : public ::testing::Test {
protected:
    void enter(const std::string& prefix) {
        namespace fs = std::filesystem;
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / (prefix + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        ::setenv("KORVEX_ROOT", dir_.c_str(), 1);
    }
    // Flushes the library's units, returns to the former working directory and removes the
    // test's directory.
    void leave() {
        ::kx::flush_all_units();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    static void put(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }
    static std::string get(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path old_, dir_;
};

}  // namespace kx::testing_common
