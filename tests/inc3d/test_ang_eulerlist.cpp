// Orientation lists in PLT files: writing, reading, listing, copying, rotating and mirroring.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "../common/scratch.h"
#include "base/unx_io_lib.h"
#include "inc3d/ang_eulerlist.h"
#include "inc3d/ang_lib.h"

namespace fs = std::filesystem;

namespace {

using kx::testing_common::printed;

class EulerList : public kx::testing_common::RootDirTest {
protected:
    void SetUp() override {
        enter("kx_eulers_");
    }
    void TearDown() override {
        leave();
    }
    // Reads `file` (a text of 40 characters) without print-out.
    static std::vector<double> read(const std::string& file, std::int64_t max, std::int64_t& ierr) {
        std::string name = file + std::string(40 - file.size(), ' ');
        std::vector<double> list(static_cast<std::size_t>(3 * max), -1);
        std::int64_t n = -1;
        kx::plt_get_eulers(name, list, n, max, false, ierr);
        if (ierr == 0) list.resize(static_cast<std::size_t>(3 * n));
        return list;
    }
};

const std::vector<double> kList = {10, 20.5, -30, 0, 123.456789, -179.99, 1e-3, 90, 1};
const std::string kFile =
    "  10.000000       20.500000      -30.000000    \n"
    "  0.0000000       123.45679      -179.99000    \n"
    " 0.10000000E-02   90.000000       1.0000000    \n";

TEST_F(EulerList, WrittenAndReadBackWithPrintOut) {
    std::int64_t ierr = -1;
    const std::string printed = kx::testing_common::printed(
        [&] { kx::plt_dump_eulers("angles.plt", kList, 3, 0, true, ierr); });
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(get("angles.plt"), kFile);
    const std::string listing =
        "    1:>       10.00           20.50          -30.00    \n"
        "    2:>        0.00          123.46         -179.99    \n"
        "    3:>        0.00           90.00            1.00    \n\n";
    EXPECT_EQ(printed, "\n Euler angles written to file: angles.plt   #:                    3\n\n" + listing);

    std::string name = "angles.old" + std::string(30, ' ');
    std::vector<double> list(30, -1);
    std::int64_t n = 0;
    const std::string read_out = kx::testing_common::printed(
        [&] { kx::plt_get_eulers(name, list, n, 10, true, ierr); });
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(name.substr(0, 11), "angles.plt ");  // the extension replaced in the caller's text
    EXPECT_EQ(n, 3);
    EXPECT_EQ(read_out, "\n Euler angles from file: angles.plt  # found:                    3\n\n" + listing);
    const std::vector<double> back(list.begin(), list.begin() + 9);
    const std::vector<double> rounded = {10, 20.5, -30, 0, 123.45679, -179.99, 1e-3, 90, 1};
    EXPECT_EQ(back, rounded);

    // An existing list is replaced, also by an empty one.
    kx::plt_dump_eulers("angles", kList, 1, 0, false, ierr);
    EXPECT_EQ(get("angles.plt"), kFile.substr(0, kFile.find('\n') + 1));
    kx::plt_dump_eulers("angles", kList, 0, 0, false, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(get("angles.plt"), "");
}

TEST_F(EulerList, ReadingSkipsTextAndStopsAtMax) {
    put("mixed.plt", "Title line\n\n 1 2 3\n some text\n 4 5\n 7,8,9 10\n");
    std::int64_t ierr = -1;
    EXPECT_EQ(read("mixed", 10, ierr), (std::vector<double>{1, 2, 3, 4, 5, 1, 7, 8, 9}));
    std::string ten;
    for (int k = 1; k <= 10; ++k) ten += std::to_string(k) + " 0 0\n";
    put("ten.plt", ten);
    EXPECT_EQ(read("ten", 4, ierr).size(), 12u);
}

TEST_F(EulerList, MissingAndDamagedFilesAreRefused) {
    std::int64_t ierr = -1;
    EXPECT_EQ(printed([&] { read("nothere", 5, ierr); }),
              "\n**No (old Euler) file found: nothere.plt\n");
    EXPECT_EQ(ierr, 1);

    // Lists without a single orientation: rotate and mirror refuse and write nothing.
    put("empty.plt", "");
    put("junk.plt", std::string("\x01\x02 not a number\n\xff\xfe\n"));
    for (const std::string in : {"empty", "junk"}) {
        std::string name = in + std::string(20, ' ');
        std::vector<double> a(30), b(30);
        std::string printed = kx::testing_common::printed([&] {
            kx::plt_rotate_eulers(name, "rotated", 0, 0, 0, 0, 0, 0, 10, a, b, ierr);
        });
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(printed, "\n **ERROR: No entries in Euler angle input file (PLT_ROTATE_EULERS)\n          File = " +
                               in + ".plt\n");
        printed = kx::testing_common::printed([&] { kx::plt_mirror_eulers(name, "mirrored", a, 10, ierr); });
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(printed, "\n **ERROR: No entries in Eulers input file (PLT_MIRROR_EULERS)\n          File = " + in +
                               ".plt\n");
        EXPECT_FALSE(fs::exists("rotated.plt"));
        EXPECT_FALSE(fs::exists("mirrored.plt"));
    }
    // A name text too short to take the extension.
    std::string tight = "abcdef";
    std::vector<double> room(3);
    std::int64_t n = 7;
    EXPECT_NE(printed([&] { kx::plt_get_eulers(tight, room, n, 1, false, ierr); })
                  .find("\n**ERROR: Cannot append PLT extension (PLT_GET_EULERS)\n"),
              std::string::npos);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(n, 0);
    // Every failure leaves n at 0, whatever the caller preset: a missing file, a list too short.
    std::string missing = "nothere" + std::string(20, ' ');
    std::vector<double> list(30);
    n = 7;
    printed([&] { kx::plt_get_eulers(missing, list, n, 10, false, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(n, 0);
    n = 7;
    printed([&] { kx::plt_get_eulers(missing, room, n, 10, false, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(n, 0);
    std::string name = "gone" + std::string(20, ' ');
    std::vector<double> a(30);
    EXPECT_EQ(printed([&] { kx::plt_list_eulers(name, a, 10); }),
              "\n**No (old Euler) file found: gone.plt\n"
              "\n **ERROR: Cannot read input Euler angles (PLT_LIST_EULERS)\n          File = gone.plt\n");
    // A file that cannot be written.
    fs::create_directory("blocked.plt");
    EXPECT_NE(printed([&] { kx::plt_dump_eulers("blocked", kList, 3, 0, false, ierr); })
                  .find("\n **ERROR: PLT file to store Euler angles (PLT_DUMP_EULERS)\n          File = blocked\n"),
              std::string::npos);
    EXPECT_EQ(ierr, 1);
}

TEST_F(EulerList, CopyRotateAndMirror) {
    std::int64_t ierr = -1;
    const std::vector<double> list = {30, 40, 50, 170, 10, 20, -90, 100, -100, 0, 0, 0};
    kx::plt_dump_eulers("in", list, 4, 0, false, ierr);
    std::string name = "in" + std::string(20, ' ');
    std::vector<double> a(30), b(30);
    const std::string copied = printed([&] { kx::plt_copy_eulers(name, "copy", a, 10); });
    EXPECT_EQ(get("copy.plt"), get("in.plt"));
    EXPECT_NE(copied.find("Euler angles written to file: copy   #:"), std::string::npos);

    // Rotating by the rotation carrying orientation 1 into orientation 2: the entry equal to
    // orientation 1 becomes orientation 2, and every entry is moved by the same rotation.
    kx::plt_rotate_eulers(name, "rot", 30, 40, 50, 5, 60, -70, 10, a, b, ierr);
    ASSERT_EQ(ierr, 0);
    const std::vector<double> rotated = read("rot", 10, ierr);
    ASSERT_EQ(rotated.size(), 12u);
    EXPECT_NEAR(rotated[0], 5, 1e-6);
    EXPECT_NEAR(rotated[1], 60, 1e-6);
    EXPECT_NEAR(rotated[2], -70, 1e-6);
    kx::rot_matrix r1{}, r2{}, t{}, ri{}, want{}, got{};
    kx::vec3 dir{};
    kx::rotmatrix(30, 40, 50, r1, dir);
    kx::rotmatrix(5, 60, -70, r2, dir);
    kx::inverserot_1(r1);
    kx::mulrotmat(r2, r1, t);
    for (int k = 1; k < 4; ++k) {
        kx::rotmatrix(list[3 * k], list[3 * k + 1], list[3 * k + 2], ri, dir);
        kx::mulrotmat(t, ri, want);
        kx::rotmatrix(rotated[3 * k], rotated[3 * k + 1], rotated[3 * k + 2], got, dir);
        for (int e = 0; e < 9; ++e) EXPECT_NEAR(got[e], want[e], 1e-6);
    }
    // The same orientation twice leaves the list as it was.
    kx::plt_rotate_eulers(name, "same", 30, 40, 50, 30, 40, 50, 10, a, b, ierr);
    const std::vector<double> same = read("same", 10, ierr);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(same[k], list[k], 1e-6);

    kx::plt_mirror_eulers(name, "mirror", a, 10, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(read("mirror", 10, ierr), (std::vector<double>{-150, 40, 50, -10, 10, 20, 90, 100, -100, 180, 0, 0}));
}

}  // namespace
