// Test helpers of the out-of-core routines: a temporary working directory with its installation
// root, real pairs written through the library, and their contents read back.
#pragma once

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
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"

namespace kx::testing_excore {

namespace fs = std::filesystem;
// Positions in the Idat header. The sizes and the read-only flag have to be set before openim is
// called, which receives the header.
constexpr std::int64_t kIfol = 2, kIxlp = 13, kIylp = 14, kReadonly = 99;

inline std::string captured(const std::function<void()>& body) { return testing_common::printed(body); }

inline bool has_line(const std::string& out, const std::string& line) {
    // Matches a whole line with its leading blank. The newline put in front lets the first line
    // match too, while a last line without a closing newline is not found.
    return ("\n" + out).find("\n " + line + "\n") != std::string::npos;
}

inline std::size_t count_of(const std::string& out, const std::string& text) {
    std::size_t n = 0;
    // The search resumes one character after each hit, so overlapping hits count: "aa" occurs
    // twice in "aaa".
    for (std::size_t p = out.find(text); p != std::string::npos; p = out.find(text, p + 1)) ++n;
    return n;
}

using ValueFn = std::function<double(std::int64_t loc, std::int64_t i)>;

class PairDir : public kx::testing_common::PairFilesTest {
protected:
    void SetUp() override {
        enter("kx_excore_", "excoregtest");
    }
    void TearDown() override {
        leave();
    }

    // A new pair of `count` locations of ix lines of iy pixels; value(loc, i) is element i
    // (0-based, real and imaginary parts counted apart for COMP) of location loc.
    static void make_pair(const std::string& base, const std::string& type, std::int64_t ix, std::int64_t iy,
                          std::int64_t count, const ValueFn& value, const std::function<void(Idat&, std::int64_t)>&
                                                                        header = nullptr) {
        // The sizes go into the header first, because openim creates the pair from them and
        // returns in lbuf the element count used for the data buffer. A failed ASSERT leaves only
        // this function, so the calling test runs on.
        Idat idat;
        idat.idat(kIxlp) = ix;
        idat.idat(kIylp) = iy;
        std::string t = type;
        std::int64_t num = 0, lbuf = 0;
        openim(num, base, idat, lbuf, "NEW", t);
        ASSERT_NE(num, 0);
        put_into_idat_type(idat, type);
        std::vector<double> data(static_cast<std::size_t>(lbuf));
        for (std::int64_t loc = 1; loc <= count; ++loc) {
            for (std::size_t i = 0; i < data.size(); ++i) data[i] = value(loc, static_cast<std::int64_t>(i));
            // The callback runs before both writes, so its changes reach the file. The same Idat
            // serves all locations, so a value set for one location stays in it for the next
            // unless it is set again.
            if (header) header(idat, loc);
            write_imag(num, loc, idat, data);
            write_head(num, loc, idat, type, "loc " + std::to_string(loc), "", "NEW", "made");
            ASSERT_NE(num, 0);
        }
        closeim(num, idat);
    }

    // Header and data of location loc.
    static std::vector<double> read_loc(const std::string& base, std::int64_t loc, Idat* head = nullptr,
                                        std::string* type_out = nullptr) {
        Idat idat;
        idat.idat(kReadonly) = 1;
        std::string type(4, ' '), name(80, ' '), history(228, ' ');
        std::int64_t num = 0, l = 0;
        openim(num, base, idat, l, "OLD", type);
        EXPECT_NE(num, 0) << base;
        // A pair that cannot be opened records a test failure and gives an empty vector, so a
        // caller should check the size before indexing.
        if (num == 0) return {};
        // The read calls get a copy of the unit number because they may set it to 0 on failure.
        // The original is still needed to close the pair.
        std::int64_t n = num;
        read_head(n, loc, idat, type, name, history);
        std::int64_t count = 0;
        // The buffer is sized from the header just read, so read_head must come before this step
        // and read_imag after it.
        section_element_count(idat.idat(kIxlp), idat.idat(kIylp), type, count);
        std::vector<double> data(static_cast<std::size_t>(count));
        read_imag(n, loc, type, idat, data);
        EXPECT_NE(n, 0);
        if (head) *head = idat;
        if (type_out) *type_out = type;
        std::int64_t c = num;
        closeim(c, idat);
        return data;
    }

    // Number of locations (IFOL + 1), sizes and type of a pair.
    static std::int64_t locations(const std::string& base, std::int64_t* ix = nullptr, std::int64_t* iy = nullptr,
                                  std::string* type = nullptr) {
        std::int64_t kind = 0, x = 0, y = 0, z = 0, i4 = 0, i5 = 0, n2d = 0;
        std::string t(4, ' ');
        // The pair is queried by name, without opening it here; the optional outputs are filled
        // only where a pointer is given.
        get_korvex_file_basics(base, kind, x, y, z, i4, i5, t, n2d);
        if (ix) *ix = x;
        if (iy) *iy = y;
        if (type) *type = t;
        return n2d;
    }
};

}  // namespace kx::testing_excore
