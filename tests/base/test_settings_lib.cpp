// The settings file: look-ups, messages, buffer sizes, the test-version switch and the
// processor count, against small roots made here and against the installed root.
#include "base/settings_lib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "dialogue/uib_state.h"

namespace {

namespace fs = std::filesystem;

// Old contents are replaced, and the stream closes on return, so the library finds the whole text
// when it opens the file next.
void spit(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// The library fills fixed-length texts with trailing blanks. Only those are removed, so a blank
// wrongly left in front of a value still fails the comparison.
std::string trimmed(const std::string& s) {
    const auto end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// getdimc takes its key as one integer per character, the form built here.
std::vector<std::int64_t> codes_of(const std::string& key) {
    return std::vector<std::int64_t>(key.begin(), key.end());
}

constexpr std::int64_t kNoLimitWords = 576460752303423487;  // (2^62 - 1) / 8
// This comes from capping the size at 4294967295 bytes: a quarter of that rounds to 1073741824,
// and half of the result is 536870912.
constexpr std::int64_t kMvhLimitWords = 536870912;

// A working directory "work" and a root "root" with the logical names and a driver file;
// the settings file is written by each test.
class SettingsFile : public testing::Test {
protected:
    // Besides building the directories, this replaces state shared by the whole process: the
    // working directory, two environment variables and the globals uib3 and uib4. Each old value
    // is saved before it is changed, so that TearDown can put it back.
    void SetUp() override {
        old_cwd_ = fs::current_path();
        base_ = fs::temp_directory_path() /
                ("kx_settings_" + std::to_string(getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory of the same name may remain from a broken run whose process number has come
        // round again.
        fs::remove_all(base_);
        fs::create_directories(base_ / "work");
        fs::create_directories(base_ / "root");
        root_ = (base_ / "root").string();
        // The logical name kx: is what leads the library to the files in this root. It is written
        // in terms of KORVEX_ROOT, so changing that variable moves the look-ups to another root.
        spit(base_ / "root" / "lognames_unx.drv", "kx:       $KORVEX_ROOT/\n");
        // No settings file is written here. A test that does not call settings() therefore runs
        // without one, which the missing-file tests depend on.
        driver("CPU = 2\n");
        save_env("KORVEX_ROOT");
        save_env("KORVEX_PID");
        setenv("KORVEX_ROOT", root_.c_str(), 1);
        setenv("KORVEX_PID", "setgtest", 1);
        saved_uib3_ = kx::uib3;
        saved_uib4_ = kx::uib4;
        kx::uib3 = kx::Uib3{};
        kx::uib4 = kx::Uib4{};
        fs::current_path(base_ / "work");
    }
    // The working directory is restored before base_ is deleted, because the process would
    // otherwise be left standing in a directory that no longer exists.
    void TearDown() override {
        kx::uib3 = saved_uib3_;
        kx::uib4 = saved_uib4_;
        fs::current_path(old_cwd_);
        for (const auto& [name, value] : saved_) {
            // A variable that was not set before has to be removed again. Setting it to an empty
            // text would not be the same for later tests in this process.
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        fs::remove_all(base_);
    }
    // The value is copied into a string at once, since the pointer from getenv may no longer be
    // good after a later setenv.
    void save_env(const std::string& name) {
        const char* v = std::getenv(name.c_str());
        saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    void settings(const std::string& text) { spit(base_ / "root" / "korvex.dim", text); }
    void driver(const std::string& text) { spit(base_ / "root" / "korvex_unx.drv", text); }
    std::string dim_file() const { return root_ + "/korvex.dim"; }

    template <class F>
    std::string captured(F f) {
        // Output still held in the library's units from earlier calls is written out first.
        // Otherwise it would land in this capture and spoil the exact comparisons.
        kx::flush_all_units();
        testing::internal::CaptureStdout();
        f();
        // The units are flushed before the capture ends, so that text still buffered by f is part
        // of the result.
        kx::flush_all_units();
        return testing::internal::GetCapturedStdout();
    }

    fs::path old_cwd_, base_;
    std::string root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    kx::Uib3 saved_uib3_;
    kx::Uib4 saved_uib4_;
};

TEST_F(SettingsFile, ValuesAreReadCaseBlindAfterTheExactKey) {
    struct Case {
        const char* file;
        const char* key;
        const char* value;
    };
    // The value comes back in upper case, so host:0.0 becomes HOST:0.0. A # that directly follows
    // the key or the equals sign belongs to the value, while one after a value starts a comment.
    // With a repeated key the first line wins, and a key without a value still counts as found,
    // with ierr 0 and blank text.
    const Case cases[] = {
        {"all::all:max_buffer = 100000000 # one hundred million bytes\n", "ALL::ALL:MAX_BUFFER", "100000000"},
        {"ALL::ALL:MAX_BUFFER 5000\n", "ALL::ALL:MAX_BUFFER", "5000"},
        {"ALL::ALL:MAX_BUFFER=5000\n", "ALL::ALL:MAX_BUFFER", "5000"},
        {"ALL::ALL:MAX_BUFFER = #5\n", "ALL::ALL:MAX_BUFFER", "#5"},
        {"ALL::ALL:MAX_BUFFER #5\n", "ALL::ALL:MAX_BUFFER", "#5"},
        {"# settings\n\n   display::x11:name =  host:0.0   # the screen\n", "DISPLAY::X11:NAME", "HOST:0.0"},
        {"ALL::ALL:TEST = 1\nALL::ALL:TEST = 2\n", "ALL::ALL:TEST", "1"},
        {"ALL::ALL:TEST\n", "ALL::ALL:TEST", ""},
        // A longer key that begins with the one asked for is another key.
        {"ALL::ALL:MAX_BUFFER_X = 7\nALL::ALL:MAX_BUFFER = 8\n", "ALL::ALL:MAX_BUFFER", "8"},
        {"ALL::ALL:MAX_BUFFER = 8\nALL::ALL:MAX = 3\n", "ALL::ALL:MAX", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        settings(c.file);
        std::string key = c.key;
        // Filling with x reveals characters the library fails to blank out. The text must also
        // keep its 40 characters, because the caller's size is the room available.
        std::string value(40, 'x');
        std::int64_t ierr = -1;
        const std::string out = captured([&] { kx::getdim(key, value, true, ierr); });
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(trimmed(value), c.value);
        EXPECT_EQ(value.size(), 40u);
        EXPECT_EQ(out, "");
    }
}

TEST_F(SettingsFile, KeyIsLeftJustifiedAndUpperCasedInPlace) {
    settings("ALL::ALL:TEST = 1\n");
    // The key changes inside the caller's string without changing its length: the three leading
    // blanks move to the end, so 19 characters stay 19.
    std::string key = "   all::all:test   ";
    std::string value(10, ' ');
    std::int64_t ierr = -1;
    kx::getdim(key, value, false, ierr);
    EXPECT_EQ(key, "ALL::ALL:TEST      ");
    EXPECT_EQ(trimmed(value), "1");
}

TEST_F(SettingsFile, MissingKeyIsReportedOnlyOnRequest) {
    settings("ALL::ALL:MAX_BUFFER_X = 7\n");
    std::string value(20, 'x');
    std::int64_t ierr = -1;
    std::string out = captured([&] { kx::getdim("ALL::ALL:MAX_BUFFER", value, true, ierr); });
    EXPECT_EQ(out,
              " \n"
              " **ERROR: Cannot find dimensions entry (GETDIM)\n"
              "          Entry = ALL::ALL:MAX_BUFFER\n");
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(value, std::string(20, ' '));

    // Without the request a missing key is silent and ierr is 0, so a caller can tell only from
    // the blank value. A key present without a value looks just the same.
    value.assign(20, 'x');
    out = captured([&] { kx::getdim("all::all:max_buffer", value, false, ierr); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(value, std::string(20, ' '));
}

TEST_F(SettingsFile, MissingKeyBoxIsAnErrorRecordInGuiMode) {
    settings("\n");
    // This file, whose name contains the KORVEX_PID set in SetUp, switches the output to records
    // for the interface. The record starts with its kind and a line count in 21 characters, here
    // 3, and each message line then gets one more blank in front.
    spit(base_ / "work" / "acc_setgtest.gui", "");
    std::string value(20, ' ');
    std::int64_t ierr = -1;
    const std::string out = captured([&] { kx::getdim("ALL::ALL:TEST", value, true, ierr); });
    EXPECT_EQ(out,
              " ERROR:\n" +
                  std::string(20, ' ') + "3\n"
              "  \n"
              "  **ERROR: Cannot find dimensions entry (GETDIM)\n"
              "           Entry = ALL::ALL:TEST\n");
    EXPECT_EQ(ierr, 1);
}

// A missing file ignores the report flag: the messages and ierr 1 are the same for both values.
// This differs from a missing key, which stays silent when no report is asked for.
TEST_F(SettingsFile, MissingFileIsAlwaysReported) {
    const std::string expected = "\n"
                                 " **ERROR: Cannot open " + dim_file() + " in OPEN_FILE\n"
                                 " \n"
                                 " **ERROR: Cannot open dimensions file (GETDIM)\n"
                                 "          File = " + dim_file() + "\n";
    for (const bool report : {true, false}) {
        std::string value(20, 'x');
        std::int64_t ierr = -1;
        const std::string out = captured([&] { kx::getdim("ALL::ALL:TEST", value, report, ierr); });
        EXPECT_EQ(out, expected);
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(value, std::string(20, ' '));
    }
}

TEST_F(SettingsFile, RestTooLongForTheCallersText) {
    settings("ALL::ALL:TEST = 123456\n");
    // The room is measured against everything after the key, not against the value alone. " =
    // 123456" has 9 characters, so a text of 6 would also be refused although the value would fit
    // it.
    std::string value(4, ' ');
    std::int64_t ierr = -1;
    std::string out = captured([&] { kx::getdim("ALL::ALL:TEST", value, true, ierr); });
    EXPECT_EQ(out,
              " \n"
              " **ERROR: Too small array to store dimension information (GETDIM)\n"
              "          Code   = ALL::ALL:TEST\n"
              "          String =  = 123456\n"
              "          Array needed =                     9  > array available =                     4\n");
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(value, "    ");

    // Without the report the message goes away but ierr stays 1, unlike for a missing key. A cut
    // value must not pass as a good one.
    out = captured([&] { kx::getdim("ALL::ALL:TEST", value, false, ierr); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(ierr, 1);

    // The same line fits a text of its length.
    std::string fits(9, ' ');
    kx::getdim("ALL::ALL:TEST", fits, true, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(trimmed(fits), "123456");
}

TEST_F(SettingsFile, GetdimcReadsIntegers) {
    settings("DISPLAY::X11:RES_COL = 24\n"
             "DISPLAY::X11:XSYNC = 1.5\n"
             "DISPLAY::X11:NAME = host:0\n"
             "display::x11:debug = -3 # verbose\n");
    struct Case {
        const char* key;
        std::int64_t value;
    };
    // Whatever is not an integer gives 0 with ierr 0: 1.5, a name, a missing key. The caller
    // cannot tell these from a real 0. DISPLAY::X11:RES is missing here, even though RES_COL
    // begins with it.
    const Case cases[] = {
        {"DISPLAY::X11:RES_COL", 24}, {"display::x11:debug", -3}, {"DISPLAY::X11:XSYNC", 0},
        {"DISPLAY::X11:NAME", 0},     {"DISPLAY::X11:RES", 0},    {"DISPLAY::X11:USE_SEMAPHORES", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const auto codes = codes_of(c.key);
        std::int64_t value = 99, ierr = 99;
        const std::string out =
            captured([&] { kx::getdimc(codes, static_cast<std::int64_t>(codes.size()), value, ierr); });
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(out, "");
    }
}

TEST_F(SettingsFile, GetdimcRefusesMoreThan512Codes) {
    settings("DISPLAY::X11:RES_COL = 24\n");
    // 513 codes are one more than the limit. The second call passes the same vector with a count
    // of 512, which is accepted; that key is simply not in the file, so the result is 0 without an
    // error.
    const std::vector<std::int64_t> codes(513, 'A');
    std::int64_t value = 99, ierr = 0;
    std::string out = captured([&] { kx::getdimc(codes, 513, value, ierr); });
    EXPECT_EQ(out,
              " \n"
              " **ERROR: Too small array to store dimension information\n"
              "          Array needed =                  513  > array available =                  512\n");
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(value, 0);

    out = captured([&] { kx::getdimc(codes, 512, value, ierr); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(value, 0);
}

TEST_F(SettingsFile, BufferLimitFromMaxBuffer) {
    struct Case {
        const char* file;
        std::int64_t words;
        std::int64_t words_mvh;
    };
    // MAX_BUFFER is in bytes and the results are in words of 8 bytes, so 800 gives 100. Zero,
    // negative and unreadable sizes mean no limit. The two routines part ways at 1.5E3: the
    // integer reader rejects it, while the other takes 1500 bytes, a quarter of which is 375 and
    // half of that 187. A MEMORY_USE that is not a number acts like 0.
    const Case cases[] = {
        {"ALL::ALL:MEMORY_USE = 0\nall::all:max_buffer = 100000000 # bytes\n", 12500000, 12500000},
        {"ALL::ALL:MEMORY_USE = 0\nALL::ALL:MAX_BUFFER = 0\n", kNoLimitWords, kMvhLimitWords},
        {"ALL::ALL:MEMORY_USE = 0\nALL::ALL:MAX_BUFFER = -5\n", kNoLimitWords, kMvhLimitWords},
        {"ALL::ALL:MEMORY_USE = 9\nALL::ALL:MAX_BUFFER = 800\n", 100, 100},
        {"ALL::ALL:MEMORY_USE = 0\nALL::ALL:MAX_BUFFER = 9999999999\n", 1249999999, kMvhLimitWords},
        // Not an integer: as missing for the integer reader; a number for the floating-point one.
        {"ALL::ALL:MEMORY_USE = 0\nALL::ALL:MAX_BUFFER = 1.5E3\n", kNoLimitWords, 187},
        {"ALL::ALL:MEMORY_USE = 0\nALL::ALL:MAX_BUFFER = lots\n", kNoLimitWords, kMvhLimitWords},
        {"ALL::ALL:MEMORY_USE = 0\nALL::ALL:MAX_BUFFER = 800 bytes\n", kNoLimitWords, kMvhLimitWords},
        {"ALL::ALL:MEMORY_USE = two\nALL::ALL:MAX_BUFFER = 800\n", 100, 100},
        {"ALL::ALL:MEMORY_USE = \nALL::ALL:MAX_BUFFER = 800\n", 100, 100},
        // The key of MAX_BUFFER is not taken from a longer key's line.
        {"ALL::ALL:MEMORY_USE = 0\nALL::ALL:MAX_BUFFER_X = 16\nALL::ALL:MAX_BUFFER = 800\n", 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        settings(c.file);
        // Both start at -1, which none of the cases expects, so a routine that failed to set its
        // result would be caught.
        std::int64_t words = -1, words_mvh = -1;
        const std::string out = captured([&] {
            kx::get_max_buffer(words);
            kx::get_max_buffer_mvh(words_mvh);
        });
        EXPECT_EQ(words, c.words);
        EXPECT_EQ(words_mvh, c.words_mvh);
        EXPECT_EQ(out, "");
    }
}

TEST_F(SettingsFile, BufferLimitFromTheMachinesMemory) {
    double total_phys = 0, free_phys = 0, total_swap = 0, free_swap = 0;
    kx::memory(total_phys, free_phys, total_swap, free_swap);
    ASSERT_GT(total_phys, 0.0);
    // The size the mvh routine should return: bytes are capped, quartered with rounding, then
    // halved as integers. This is not the same as dividing by 8, so the steps have to stay in this
    // order.
    auto mvh = [](double bytes) {
        return static_cast<std::int64_t>(std::llround(std::min(bytes, 4294967295.0) * 0.25)) / 2;
    };
    struct Case {
        int use;
        double bytes;
    };
    // MEMORY_USE 2 takes nine tenths of the physical memory, 3 all of it and 6 the swap space. The
    // expected values are built from the machine's own figures, so the test holds on machines of
    // different size.
    const Case cases[] = {{2, std::trunc(0.9 * total_phys)}, {3, total_phys}, {6, total_swap}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.use);
        // MAX_BUFFER is set to 800 on purpose. It would give 100 words, so a result that follows
        // the machine's memory shows that the entry is ignored in these modes.
        settings("ALL::ALL:MEMORY_USE = " + std::to_string(c.use) + "\nALL::ALL:MAX_BUFFER = 800\n");
        std::int64_t words = -1, words_mvh = -1;
        kx::get_max_buffer(words);
        kx::get_max_buffer_mvh(words_mvh);
        EXPECT_EQ(words, static_cast<std::int64_t>(c.bytes) / 8);
        // For mode 2 the product goes in untruncated, because this routine rounds after quartering
        // and a fraction dropped earlier could change the result.
        EXPECT_EQ(words_mvh, mvh(c.use == 2 ? 0.9 * total_phys : c.bytes));
    }
}

TEST_F(SettingsFile, NegativeMemoryUseKeepsThePreviousSize) {
    // The first round stores a size of 100 words, and the second must return it, although 8000
    // bytes would give 1000. The size is remembered inside the library between calls, so this test
    // sets it itself and does not rely on what an earlier test left.
    settings("ALL::ALL:MEMORY_USE = 0\nALL::ALL:MAX_BUFFER = 800\n");
    std::int64_t words = -1, words_mvh = -1;
    kx::get_max_buffer(words);
    kx::get_max_buffer_mvh(words_mvh);
    settings("ALL::ALL:MEMORY_USE = -1\nALL::ALL:MAX_BUFFER = 8000\n");
    // The variables are reset so that the 100 expected below must come from the library and cannot
    // be left over from the first round.
    words = words_mvh = -1;
    kx::get_max_buffer(words);
    kx::get_max_buffer_mvh(words_mvh);
    EXPECT_EQ(words, 100);
    EXPECT_EQ(words_mvh, 100);
}

TEST_F(SettingsFile, MissingBufferKeysAreReportedAndMeanNoLimit) {
    settings("ALL::ALL:TEST = 0\n");
    std::int64_t words = -1;
    // Each missing key is reported, MEMORY_USE first because it decides how the size is found.
    // Without it the size still comes from MAX_BUFFER, and as that is missing too, the answer is
    // no limit.
    const std::string out = captured([&] { kx::get_max_buffer(words); });
    EXPECT_EQ(words, kNoLimitWords);
    EXPECT_EQ(out,
              " \n"
              " **ERROR: Cannot find dimensions entry (GETDIM)\n"
              "          Entry = ALL::ALL:MEMORY_USE\n"
              " \n"
              " **ERROR: Cannot find dimensions entry (GETDIM)\n"
              "          Entry = ALL::ALL:MAX_BUFFER\n");
}

TEST_F(SettingsFile, TestVersionSwitch) {
    struct Case {
        const char* file;
        bool use;
    };
    // Any integer other than 0 turns the switch on, negative ones included. A word such as yes is
    // not an integer and leaves it off, and a missing key does so without a message.
    const Case cases[] = {
        {"ALL::ALL:TEST = 1\n", true},    {"all::all:test = -2 # on\n", true}, {"ALL::ALL:TEST = 0\n", false},
        {"ALL::ALL:TEST = yes\n", false}, {"ALL::ALL:TESTS = 1\n", false},     {"\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        settings(c.file);
        // Starting from the opposite of the expected answer forces the routine to write its result
        // in each case.
        bool use = !c.use;
        const std::string out = captured([&] { kx::use_beta_version(use); });
        EXPECT_EQ(use, c.use);
        EXPECT_EQ(out, "");
    }
}

// No settings() call is made, so the file is absent. The switch then goes to false, and a warning
// naming the parameter follows the messages of the look-up. A key missing from an existing file
// gives no such warning.
TEST_F(SettingsFile, TestVersionSwitchWithoutSettingsFile) {
    bool use = true;
    const std::string out = captured([&] { kx::use_beta_version(use); });
    EXPECT_FALSE(use);
    EXPECT_EQ(out, "\n"
                   " **ERROR: Cannot open " + dim_file() + " in OPEN_FILE\n"
                   " \n"
                   " **ERROR: Cannot open dimensions file (GETDIM)\n"
                   "          File = " + dim_file() + "\n"
                   "\n"
                   "**WARNING: Cannot get parameter from KORVEX dimensions file\n"
                   "           Parameter = ALL::ALL:TEST\n");
}

TEST_F(SettingsFile, ProcessorCountIsClamped) {
    struct Case {
        const char* file;
        std::int64_t n;
    };
    // The count is held between 1 and 256: 0 and -3 become 1, and 1000 becomes 256. It is read
    // from the driver file, not the settings file. Each case replaces the CPU = 2 line from SetUp,
    // so a missing or unreadable entry has to yield 1 by itself. CPUS is another key and is passed
    // over.
    const Case cases[] = {
        {"CPU = 4\n", 4},        {"cpu=8 # eight\n", 8},  {"CPU = 0\n", 1},
        {"CPU = -3\n", 1},       {"CPU = 1000\n", 256},   {"CPU = 123456789\n", 256},
        {"CPU = many\n", 1},     {"FFT = FFTW\n", 1},     {"CPUS = 8\nCPU = 3\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        driver(c.file);
        std::int64_t n = -1;
        const std::string out = captured([&] { kx::getnumcpu(n); });
        EXPECT_EQ(n, c.n);
        EXPECT_EQ(out, "");
    }
}

TEST_F(SettingsFile, KindIsEight) {
    std::int64_t k = 0;
    kx::get_kind(k);
    EXPECT_EQ(k, 8);
}

// The installed root holds every key the library reads, so nothing is reported at start.
TEST_F(SettingsFile, InstalledRootHasEveryKey) {
    const char* installed = std::getenv("KX_TEST_ROOT");
    // The test is skipped where no installed root is named or its settings file is absent, so the
    // rest of the suite can run without an installation.
    if (installed == nullptr || !fs::exists(fs::path(installed) / "korvex.dim")) {
        GTEST_SKIP() << "no installed root";
    }
    // From here on the look-ups go to the installed files. SetUp saved the variable's original
    // value, so TearDown still restores the right one.
    setenv("KORVEX_ROOT", installed, 1);
    const char* keys[] = {"ALL::ALL:MEMORY_USE",    "ALL::ALL:MAX_BUFFER",        "ALL::ALL:OUTPUT_BUFFERING",
                          "ALL::ALL:TEST",          "FFT::CUDA:DEBUG",            "FFT::FFTW:DEBUG",
                          "ALL::PBS:NODES",         "ALL::PBS:PPN",               "DISPLAY::X11:DEBUG",
                          "DISPLAY::X11:USE_SEMAPHORES", "DISPLAY::X11:XSYNC",    "DISPLAY::X11:NAME",
                          "DISPLAY::X11:RES_COL"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        std::string value(80, ' ');
        std::int64_t ierr = -1;
        // Reporting is on, so a missing key gives both a message and ierr 1. A key present without
        // a value would pass those two checks, which is why the value is also tested for being
        // blank.
        const std::string out = captured([&] { kx::getdim(key, value, true, ierr); });
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(out, "");
        EXPECT_NE(trimmed(value), "");
    }
    // The starting values differ from the expected ones, so each routine has to set its own
    // result. The expected figures are the defaults of the installation: no buffer limit, the
    // switch off and two processors. Changing the installed files means changing them here.
    std::int64_t words = 0, words_mvh = 0, n = 0;
    bool use = true;
    const std::string out = captured([&] {
        kx::get_max_buffer(words);
        kx::get_max_buffer_mvh(words_mvh);
        kx::use_beta_version(use);
        kx::getnumcpu(n);
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(words, kNoLimitWords);
    EXPECT_EQ(words_mvh, kMvhLimitWords);
    EXPECT_FALSE(use);
    EXPECT_EQ(n, 2);
}

}  // namespace
