// What a block of test code prints: the library's units are flushed before and after, so that
// everything written on unit 6 during the block is captured together with standard output.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/unx_io_lib.h"

namespace kx::testing_common {

template <class F>
std::string printed(F&& body) {
    ::kx::flush_all_units();
    ::testing::internal::CaptureStdout();
    body();
    ::kx::flush_all_units();
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace kx::testing_common
