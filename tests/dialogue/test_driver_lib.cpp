// The driver file and the bracketed default of a prompt.
#include "dialogue/driver_lib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"
#include "dialogue/uib_state.h"

namespace {

namespace fs = std::filesystem;

// An existing file is truncated on open, so a second call replaces the content. The parent
// directory must exist already, as an ofstream creates none.
void spit(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Only trailing blanks are dropped, and an all-blank text becomes empty. The look-ups return
// blank-padded text, so "FFTW" plus 16 blanks compares equal to "FFTW" after this.
std::string trimmed(const std::string& s) {
    const auto end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

using kx::testing_common::printed;

// A working directory "work" and a root "root" with the logical names; the driver file is
// written by each test.
class DriverFile : public testing::Test {
protected:
    void SetUp() override {
        old_cwd_ = fs::current_path();
        // The process number and the test's name keep the directories of test processes running at
        // the same time apart.
        base_ = fs::temp_directory_path() /
                ("kx_driver_" + std::to_string(getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base_);
        fs::create_directories(base_ / "work");
        fs::create_directories(base_ / "root");
        root_ = (base_ / "root").string();
        spit(base_ / "root" / "lognames_unx.drv", "kx:       $KORVEX_ROOT/\n");
        spit(base_ / "root" / "korvex.dim", "ALL::ALL:OUTPUT_BUFFERING = 0\n");
        // Both variables must be saved before the setenv calls below, or TearDown would restore
        // the test's own values.
        save_env("KORVEX_ROOT");
        save_env("KORVEX_PID");
        setenv("KORVEX_ROOT", root_.c_str(), 1);
        // This fixed value is part of the file name acc_drvgtest.gui that MissingCodeInGuiMode
        // creates, so the two must change together.
        setenv("KORVEX_PID", "drvgtest", 1);
        // The dialogue state is global to the process. It is copied first and then set to its
        // defaults, so that a test neither sees nor leaves changes of another one.
        saved_uib3_ = kx::uib3;
        saved_uib4_ = kx::uib4;
        kx::uib3 = kx::Uib3{};
        kx::uib4 = kx::Uib4{};
        fs::current_path(base_ / "work");
    }
    void TearDown() override {
        kx::uib3 = saved_uib3_;
        kx::uib4 = saved_uib4_;
        // The working directory must be left before base_ is deleted, since the next SetUp asks
        // for the current path and that fails in a removed directory.
        fs::current_path(old_cwd_);
        for (const auto& [name, value] : saved_) {
            // An empty optional means that the variable was not set at all. It is then removed
            // again, which differs from setting it to an empty string.
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        fs::remove_all(base_);
    }
    void save_env(const std::string& name) {
        const char* v = std::getenv(name.c_str());
        // The text is copied because a later setenv may invalidate the pointer that getenv
        // returned.
        saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    void driver(const std::string& text) { spit(base_ / "root" / "korvex_unx.drv", text); }

    fs::path old_cwd_, base_;
    std::string root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    kx::Uib3 saved_uib3_;
    kx::Uib4 saved_uib4_;
};

TEST_F(DriverFile, ValuesAreReadCaseBlindAfterTheExactCode) {
    struct Case {
        const char* file;
        const char* code;
        const char* value;
    };
    // The equal sign is optional ("pbs y" gives Y) and the first of two equal codes wins (MPICH2
    // before OPENMPI). A "#" that starts the value belongs to it, as in "#1", while one after the
    // value begins a comment. A code without a value is found, with ierr 0 and a blank value.
    const Case cases[] = {
        {"  fft = fftw   # the installation's engine\n", "FFT", "FFTW"},
        {"MPI=openmpi\n", "MPI", "OPENMPI"},
        {"MPI = #1\n", "MPI", "#1"},
        {"pbs y\n", " pbs ", "Y"},
        {"# launcher\n\nMPI = MPICH2\nMPI = OPENMPI\n", "mpi", "MPICH2"},
        // A longer code that begins with the one asked for is another entry.
        {"MPIX = 1\nMPI = MPICH2\n", "MPI", "MPICH2"},
        {"DISP10 = x11 big\nDISP1 = x11\n", "DISP1", "X11"},
        {"DISP10 = x11 big\nDISP1 = x11\n", "DISP10", "X11 BIG"},
        {"CPU\n", "CPU", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        driver(c.file);
        // The x's show whether the whole text is overwritten: for "CPU" without a value all 20
        // must turn into blanks, and the length must stay 20.
        std::string value(20, 'x');
        std::int64_t ierr = -1;
        const std::string out = printed([&] { kx::findrv(c.code, value, true, ierr); });
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(trimmed(value), c.value);
        EXPECT_EQ(value.size(), 20u);
        EXPECT_EQ(out, "");
    }

    // The value is cut at the caller's length.
    driver("MPI = OPENMPI\n");
    // With room for three characters OPENMPI becomes "OPE". The caller's length decides, and the
    // text is not made longer.
    std::string shortv(3, ' ');
    std::int64_t ierr = -1;
    kx::findrv("MPI", shortv, false, ierr);
    EXPECT_EQ(shortv, "OPE");
}

TEST_F(DriverFile, MissingCodeIsReportedOnlyOnRequest) {
    // The file holds only longer codes that begin with the ones asked for, so a look-up by prefix
    // would wrongly succeed here.
    driver("MPIX = 1\nDISP10 = X11\n");
    for (const char* code : {"MPI", "DISP1"}) {
        SCOPED_TRACE(code);
        std::string value(20, 'x');
        std::int64_t ierr = -1;
        std::string out = printed([&] { kx::findrv(code, value, true, ierr); });
        EXPECT_EQ(out, std::string("\n"
                                   "**ERROR: Cannot find entry (FINDRV)\n"
                                   "         Entry = ") + code + "\n");
        EXPECT_EQ(ierr, 1);
        // A failed look-up blanks the value over its full length, so a caller cannot go on with
        // the text it passed in.
        EXPECT_EQ(value, std::string(20, ' '));

        // The status is reset so that the 1 checked below must come from the second call. Without
        // the printout that status is the only sign of the failure.
        ierr = -1;
        out = printed([&] { kx::findrv(code, value, false, ierr); });
        EXPECT_EQ(out, "");
        EXPECT_EQ(ierr, 1);
    }
}

TEST_F(DriverFile, MissingFileIsAlwaysReported) {
    // No driver file is written in this test, so the open itself fails. The path is spelled out
    // because both messages below contain it.
    const std::string file = root_ + "/korvex_unx.drv";
    for (const bool printout : {true, false}) {
        std::string value(20, 'x');
        std::int64_t ierr = -1;
        const std::string out = printed([&] { kx::findrv("fft", value, printout, ierr); });
        // Two messages are expected in this order, first the one of the file opening and then the
        // one of the look-up. The code was given as "fft" and is reported in upper case.
        EXPECT_EQ(out, "\n"
                       " **ERROR: Cannot open " + file + " in OPEN_FILE\n"
                       "\n"
                       "**ERROR: Cannot open KORVEX driver file (FINDRV)\n"
                       "         File  = " + file + "\n"
                       "         Entry = FFT\n");
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(value, std::string(20, ' '));
    }
}

// The box's first line is the empty line, so the front end gets no tag line.
TEST_F(DriverFile, MissingCodeInGuiMode) {
    driver("FFT = FFTW\n");
    // The empty file in the working directory is enough to switch the mode. It must exist before
    // the look-up that prints the message.
    spit(base_ / "work" / "acc_drvgtest.gui", "");
    std::string value(20, ' ');
    std::int64_t ierr = -1;
    const std::string out = printed([&] { kx::findrv("MPI", value, true, ierr); });
    // Compared with the plain mode, each text line is shifted right by one blank.
    EXPECT_EQ(out, "\n"
                   " **ERROR: Cannot find entry (FINDRV)\n"
                   "          Entry = MPI\n");
    EXPECT_EQ(ierr, 1);
}

TEST_F(DriverFile, InstalledRootChoosesFftw) {
    const char* installed = std::getenv("KX_TEST_ROOT");
    if (installed == nullptr || !fs::exists(fs::path(installed) / "korvex_unx.drv")) {
        GTEST_SKIP() << "no installed root";
    }
    // This replaces the temporary root set by SetUp. TearDown still restores the caller's value,
    // because the variable was saved before either change.
    setenv("KORVEX_ROOT", installed, 1);
    struct Case {
        const char* code;
        const char* value;
    };
    // These are the settings of the installed driver file itself, so a change of its entries for
    // these codes must be repeated here.
    for (const Case& c : {Case{"FFT", "FFTW"}, Case{"MPI", "OPENMPI"}, Case{"PBS", "N"}, Case{"CPU", "2"}}) {
        SCOPED_TRACE(c.code);
        std::string value(80, ' ');
        std::int64_t ierr = -1;
        const std::string out = printed([&] { kx::findrv(c.code, value, true, ierr); });
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(trimmed(value), c.value);
        EXPECT_EQ(out, "");
    }
}

TEST_F(DriverFile, BracketedDefaultOfAPrompt) {
    struct Case {
        const char* text;
        const char* before;  // the caller's default text (its length is the room)
        const char* after;
        const char* output;
    };
    // A prompt without brackets blanks the default silently, while empty, unclosed or reversed
    // brackets report an error and leave it as it was. "[12345]" with room for three characters
    // gives "123" and a warning.
    const Case cases[] = {
        {"Box size [DEF=64]", "          ", "64        ", ""},
        {"Box size [def=64]", "          ", "64        ", ""},
        {"Box size [default=128] px", "          ", "128       ", ""},
        {"Box size [64]", "          ", "64        ", ""},
        {"Box size", "keep      ", "          ", ""},
        // Only the first characters are written; the rest of the caller's text stays.
        {"Box size [64]", "abcdef", "64cdef", ""},
        {"Box size []", "keep      ", "keep      ", "**ERROR: Incorrect default string\n"},
        {"Box size [64", "keep      ", "keep      ", "**ERROR: Incorrect default string\n"},
        {"Box size ]64[", "keep      ", "keep      ", "**ERROR: Incorrect default string\n"},
        {"Box size [12345]", "abc", "123", "**WARNING: Too long default string truncated\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The copy fixes the room as well as the old content, since finddef is expected to keep
        // the length of the text.
        std::string def = c.before;
        const std::string text = c.text;
        const std::string out = printed([&] { kx::finddef(text, def); });
        EXPECT_EQ(def, c.after);
        EXPECT_EQ(out, c.output);
    }
}

}  // namespace
