// The system layer: environment, directories, time, program and shell starts, byte order.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/system_clib.h"

namespace fs = std::filesystem;

namespace {

// Sets (or unsets, for nullopt) an environment variable for the life of the object.
class ScopedEnv {
 public:
  // The name is kept as a pointer, not copied, and is read again in the destructor, so it has to
  // outlive the object. The callers here pass string literals.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old text is copied at once, because the pointer from getenv may go stale when the
    // environment changes. A variable that was set but empty counts as set and comes back empty
    // rather than unset.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Makes a fresh directory and removes it with its contents at the end of the scope. Where a
// ScopedEnv points at it, the ScopedEnv is declared later, so the variable is restored before the
// directory goes.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six trailing X characters in place, so it needs a writable string
    // rather than a literal.
    std::string pattern = (fs::temp_directory_path() / "kx_sysclib_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // With an error code a failed removal is dropped; the other overload would throw out of a
    // destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

using Group = std::array<unsigned char, 8>;

// Takes at most eight values. A shorter list leaves the remaining bytes zero, which the tables of
// four-byte values further down rely on.
Group bytes(std::initializer_list<int> values) {
  Group g{};
  std::size_t i = 0;
  for (int v : values) g[i++] = static_cast<unsigned char>(v);
  return g;
}

// Comparing bit patterns is stricter than comparing floats: 0.0 and -0.0 differ here although ==
// calls them equal.
std::uint32_t float_bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Two IEEE singles as little-endian bytes.
Group dec_pair(float a, float b) {
  // The bytes are copied as the host holds them, so the little-endian result depends on a
  // little-endian host.
  Group g{};
  std::memcpy(g.data(), &a, 4);
  std::memcpy(g.data() + 4, &b, 4);
  return g;
}

float dec_float(const Group& g, int k) {
  float f = 0;
  std::memcpy(&f, g.data() + 4 * k, 4);
  return f;
}

// The four VAX routines as plain byte rules, for ordinary values only.
Group table_rule(const Group& in, const std::array<int, 4>& order, int exponent_byte, int step) {
  // Output byte i of each four-byte value comes from input byte order[i], and step is then added
  // to output byte exponent_byte. With {2, 3, 0, 1}, 1, +1 the little-endian 1.0, 00 00 80 3F,
  // becomes 80 40 00 00: the halves change places and 3F goes up to 40.
  Group out{};
  for (int k = 0; k < 8; k += 4) {
    for (int i = 0; i < 4; ++i) {
      int v = in[static_cast<std::size_t>(k + order[static_cast<std::size_t>(i)])];
      // This byte holds the sign and the upper seven exponent bits, so a step of 1 moves the
      // exponent by 2, a factor of 4. A zero byte is left alone, which keeps 0.0 at zero.
      if (i == exponent_byte && v != 0) v += step;
      out[static_cast<std::size_t>(k + i)] = static_cast<unsigned char>(v);
    }
  }
  return out;
}

// Joins the words without separators and passes their lengths beside them, so the lengths alone
// mark the borders: "sh", "-c", "exit 2" go over as "sh-cexit 2" with 2, 2, 6. Blanks inside a
// word need no quoting this way.
void run_words(const std::vector<std::string>& words, std::int64_t& status) {
  std::string all;
  std::vector<std::int64_t> lengths;
  for (const auto& w : words) {
    all += w;
    lengths.push_back(static_cast<std::int64_t>(w.size()));
  }
  kx::c_run_it_all_(all, lengths, static_cast<std::int64_t>(words.size()), status);
}

// Returns the current SIGCHLD handler. With a null new action, sigaction reports the setting
// without changing it.
void (*chld_handler())(int) {
  struct sigaction now {};
  sigaction(SIGCHLD, nullptr, &now);
  return now.sa_handler;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TEST(SystemClib, FindoutReadsKorvexBatch) {
  // Unset and the three values that begin with f or F give mode 1. A variable that is set but
  // empty is not the same as an unset one: it gives 0, like the other words.
  const struct {
    std::optional<std::string> value;
    std::int64_t mode;
  } cases[] = {{std::nullopt, 1}, {"false", 1}, {"F", 1}, {"fast", 1}, {"TRUE", 0},
               {"1", 0},          {"", 0},      {"no", 0}};
  for (const auto& c : cases) {
    ScopedEnv env("KORVEX_BATCH", c.value);
    // Neither expected mode is -1, so a call that leaves the argument untouched fails the check.
    std::int64_t mode = -1;
    kx::c_findout_(mode);
    EXPECT_EQ(mode, c.mode) << "KORVEX_BATCH=" << c.value.value_or("(unset)");
  }
}

TEST(SystemClib, SwaitClipsTheUnitAndSleepsMilliseconds) {
  // The unit is both input and output: it comes back clipped to the range 0 to 3, so -5 returns as
  // 0 and 7 as 3.
  const std::int64_t cases[][2] = {{-5, 0}, {0, 0}, {1, 1}, {3, 3}, {7, 3}};
  for (const auto& c : cases) {
    std::int64_t unit = c[0];
    kx::c_swait_(0, unit);  // no time at all, whatever the unit
    EXPECT_EQ(unit, c[1]) << "unit " << c[0];
  }
  // 1100 ms are one second and 100000 microseconds.
  const auto start = std::chrono::steady_clock::now();
  std::int64_t unit = 0;
  kx::c_swait_(1100, unit);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 1.09);
  // The upper limit is wide because a loaded machine may wake the sleeper late, while the lower
  // one allows just 10 ms under the requested 1.1 s.
  EXPECT_LT(seconds, 3.0);
  EXPECT_EQ(unit, 0);
}

TEST(SystemClib, CpuTimeCountsTenThousandthsOfSeconds) {
  // Burn processor time until the process clock has advanced 0.3 s, whatever the machine's load,
  // and compare the mark against that clock.
  const auto cpu_seconds = [] {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  };
  std::int64_t before = 0;
  std::int64_t status = -1;
  kx::c_cpu_time_(before, status);
  EXPECT_EQ(status, 0);
  const double start = cpu_seconds();
  // The volatile sink keeps the compiler from dropping the square root work in the loop.
  volatile double sink = 0;
  while (cpu_seconds() - start < 0.3) sink = sink + std::sqrt(2.0);
  const double used = cpu_seconds() - start;
  std::int64_t after = 0;
  kx::c_cpu_time_(after, status);
  // One mark is a ten-thousandth of a second, so 0.3 s used must show as at least 2700 marks and
  // at most 3300 + 200 = 3500. The marks are read just outside the two clock readings and span
  // slightly more time; the extra 200 marks, 20 ms, leave room for that.
  EXPECT_GE(after - before, static_cast<std::int64_t>(used * 10000 * 0.9));
  EXPECT_LE(after - before, static_cast<std::int64_t>(used * 10000 * 1.1) + 200);
}

TEST(SystemClib, DateTimeIsLocalNow) {
  std::int64_t h, mi, s, y, mo, d, status;
  kx::c_date_time_(h, mi, s, y, mo, d, status);
  const time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  EXPECT_EQ(status, 0);
  // struct tm counts years from 1900 and months from 0, hence the two offsets.
  EXPECT_EQ(y, t.tm_year + 1900);
  EXPECT_EQ(mo, t.tm_mon + 1);
  EXPECT_EQ(d, t.tm_mday);
  // The time of day is checked for its range alone, since the clock moves on between the call and
  // the reading above. Second 60 is allowed for a leap second.
  EXPECT_TRUE(h >= 0 && h < 24 && mi >= 0 && mi < 60 && s >= 0 && s <= 60);
}

TEST(SystemClib, FileExistTellsReachableNames) {
  TempDir dir;
  const std::string file = (dir.path() / "data.img").string();
  // The unnamed stream is destroyed at the end of this statement, so the file is written and
  // closed before the first check.
  std::ofstream(file) << "x";
  const struct {
    std::string name;
    std::int64_t length;
    std::int64_t exists;
  } cases[] = {
      {file, static_cast<std::int64_t>(file.size()), 1},
      {dir.path().string(), static_cast<std::int64_t>(dir.path().string().size()), 1},
      {file + "XYZ", static_cast<std::int64_t>(file.size()), 1},  // only the first `length` characters
      {file + "XYZ", static_cast<std::int64_t>(file.size()) + 3, 0},
      {file + "/inner", static_cast<std::int64_t>(file.size()) + 6, 0},  // through a non-directory
      {"/" + std::string(5000, 'a'), 5001, 0},                          // too long
      {file, 0, 0},
      {file, -3, 0},
      {file, 100000, 1},  // a length beyond the text uses the whole text
  };
  for (const auto& c : cases) {
    std::int64_t exists = -1;
    std::int64_t status = -1;
    kx::c_file_exist_(c.name, c.length, exists, status);
    EXPECT_EQ(exists, c.exists) << c.name.substr(0, 80) << " length " << c.length;
    // The status runs opposite to the answer: 0 for a name that exists, 1 for one that does not.
    EXPECT_EQ(status, 1 - c.exists);
  }
  std::int64_t exists = -1;
  std::int64_t status = -1;
  kx::f_file_exist(file + "     ", exists, status);  // the face trims the blanks
  EXPECT_EQ(exists, 1);
  kx::f_file_exist(file + "XYZ", static_cast<std::int64_t>(file.size()), exists, status);
  EXPECT_EQ(exists, 1);
}

TEST(SystemClib, GetcwdAndRootNeedRoomForOneMore) {
  TempDir dir;
  const fs::path old = fs::current_path();
  fs::current_path(dir.path());
  // The expected text is read back from the system instead of taken from dir.path(), because the
  // two can differ when the temporary path goes through a symbolic link.
  const std::string cwd = fs::current_path().string();
  const auto n = static_cast<std::int64_t>(cwd.size());
  std::string field(static_cast<std::size_t>(n + 5), '#');
  std::int64_t length = -1;
  // A path of n characters needs a room of n + 1. The field is longer than that room, and its
  // whole remainder is blanked, not just the part inside the room.
  kx::c_getcwd_(field, n + 1, length);
  EXPECT_EQ(length, n);
  EXPECT_EQ(field, cwd + std::string(5, ' '));
  field.assign(static_cast<std::size_t>(n + 5), '#');
  kx::c_getcwd_(field, n, length);
  EXPECT_EQ(length, 0);
  // The field holds exactly n characters, so a claimed room of n + 100 shrinks to n, one short of
  // what the path needs.
  std::string small(static_cast<std::size_t>(n), ' ');
  kx::c_getcwd_(small, n + 100, length);  // the room never exceeds the field
  EXPECT_EQ(length, 0);
  // The working directory belongs to the whole process, so it is put back for later tests, and
  // before the TempDir destructor removes the directory.
  fs::current_path(old);

  {
    ScopedEnv env("KORVEX_ROOT", "/opt/kx");
    std::string root(10, '#');
    // "/opt/kx" has 7 characters: a room of 8 is just enough, and the room of 7 below yields
    // length 0 instead of a shortened path.
    kx::c_getkxroot_(root, 8, length);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(root, "/opt/kx   ");
    kx::c_getkxroot_(root, 7, length);
    EXPECT_EQ(length, 0);
  }
  {
    ScopedEnv env("KORVEX_ROOT", std::nullopt);
    std::string root(10, ' ');
    kx::c_getkxroot_(root, 10, length);
    EXPECT_EQ(length, 0);
  }
  std::string sys(16, ' ');
  kx::c_getsysname_(sys, 16, length);
  EXPECT_EQ(sys.substr(0, static_cast<std::size_t>(length)), "Linux");
  // The same rule on a five-letter name: a room of 5 is one too few for "Linux".
  kx::c_getsysname_(sys, 5, length);
  EXPECT_EQ(length, 0);
}

TEST(SystemClib, ProcessNumberFormatAndMemory) {
  std::int64_t pid = 0;
  kx::c_getpid_(pid);
  EXPECT_EQ(pid, static_cast<std::int64_t>(getpid()));
  std::int64_t format = 0;
  kx::c_float_type_(format);
  EXPECT_EQ(format, 33686018);
  kx::float_type(format);
  EXPECT_EQ(format, 33686018);
  // A machine may have no swap, so 0 is a valid answer there. Starting swap at -1 tells that
  // answer from a value that was not written.
  double total = 0, free_memory = 0, swap = -1, free_swap = -1;
  kx::c_memory_(total, free_memory, swap, free_swap);
  EXPECT_GT(total, 1e6);
  EXPECT_GT(free_memory, 0.0);
  EXPECT_LE(free_memory, total);
  EXPECT_GE(swap, 0.0);
  EXPECT_LE(free_swap, swap);
}

TEST(SystemClib, TerminalIdKeepsOnlySafeCharactersOfKorvexPid) {
  // The display variable is removed for the whole test, which keeps the session's own display from
  // influencing the ids.
  ScopedEnv no_display("DISPLAY", std::nullopt);
  // Letters, digits, underscores and hyphens survive, and other characters are dropped without a
  // replacement: "../x;rm -rf y" closes up to "xrm-rfy".
  const struct {
    std::string pid;
    std::int32_t room;
    std::string id;
  } cases[] = {
      {"../x;rm -rf y", 60, "xrm-rfy"},
      {"job_12-ab", 60, "job_12-ab"},
      {"job_12-ab", 5, "job_1"},   // cut to the room
      {"$(reboot)`x`", 60, "rebootx"},
      {"a\nb\tc d", 60, "abcd"},
  };
  for (const auto& c : cases) {
    ScopedEnv env("KORVEX_PID", c.pid);
    std::string field(static_cast<std::size_t>(c.room), '#');
    std::int32_t length = -1;
    kx::c_getermnal_(field, c.room, length);
    EXPECT_EQ(field.substr(0, static_cast<std::size_t>(length)), c.id) << c.pid;
    // The rest of the field must be blanks, so none of the # filler may remain behind the id.
    EXPECT_EQ(field.substr(static_cast<std::size_t>(length)), std::string(field.size() - c.id.size(), ' '));
  }
  // Nothing usable, or nothing at all, falls back to what an unset KORVEX_PID gives.
  std::string expected(60, ' ');
  std::int32_t expected_length = 0;
  {
    ScopedEnv env("KORVEX_PID", std::nullopt);
    kx::c_getermnal_(expected, 60, expected_length);
  }
  // The comparisons below would prove little against an empty fallback, so the test stops here if
  // there is none.
  ASSERT_GT(expected_length, 0);
  for (const char* bad : {"", "../;/ ", "%%%"}) {
    ScopedEnv env("KORVEX_PID", bad);
    std::string field(60, ' ');
    std::int32_t length = 0;
    kx::c_getermnal_(field, 60, length);
    EXPECT_EQ(length, expected_length) << bad;
    EXPECT_EQ(field, expected) << bad;
  }
  // No room, no id.
  std::string field(4, ' ');
  std::int32_t length = -1;
  kx::c_getermnal_(field, 0, length);
  EXPECT_EQ(length, 0);
}

TEST(SystemClib, TerminalTagFromGetermnal) {
  ScopedEnv env("KORVEX_PID", "abcdefghijkl");
  std::string tag(10, '#');
  kx::getermnal(tag);
  EXPECT_EQ(tag, "acc_abcdef");  // a 10-character field holds 6 characters of the id
  std::string wide(20, '#');
  // The prefix takes 4 characters and the id 12, which leaves 4 blanks in a field of 20.
  kx::getermnal(wide);
  EXPECT_EQ(wide, "acc_abcdefghijkl    ");
}

TEST(SystemClib, RunItAllReturnsTheExitStatus) {
  std::int64_t status = -99;
  run_words({"/bin/sh", "-c", "exit 2"}, status);
  EXPECT_EQ(status, 2);
  // After -c and its script the shell takes the next word as $0, so "x" fills that place and "a b"
  // arrives as $1. If the word were split at its blank, the comparison would fail.
  run_words({"sh", "-c", "test \"$1\" = 'a b'", "x", "a b"}, status);  // words keep their blanks; PATH search
  EXPECT_EQ(status, 0);

  // SIGCHLD ignored by the caller (as the file watcher leaves it): the status still arrives, and
  // the caller's setting is back afterwards.
  struct sigaction ignore {};
  // While SIGCHLD is ignored, the system discards the exit status of ended children and waiting
  // for them fails. The call therefore has to change the setting for its own run and restore it
  // afterwards.
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  sigaction(SIGCHLD, &ignore, &before);
  run_words({"/bin/sh", "-c", "exit 5"}, status);
  EXPECT_EQ(status, 5);
  EXPECT_EQ(chld_handler(), SIG_IGN);
  // Signal settings are shared by the process, so the one found at the start is put back for later
  // tests.
  sigaction(SIGCHLD, &before, nullptr);

  // Lengths beyond the text are cut at its end rather than read past it.
  std::vector<std::int64_t> lengths = {4, 100};
  // The first 4 characters make up the word "true". The second word starts where the text ends, so
  // its length of 100 is cut to 0 and it becomes an empty argument, which the program ignores.
  kx::c_run_it_all_("true", lengths, 2, status);
  EXPECT_EQ(status, 0);
}

TEST(SystemClib, RunItAllReportsSignalsAndFailedStarts) {
  std::int64_t status = 0;
  testing::internal::CaptureStdout();
  // The shell kills itself through $$, its own process number. It ends without an exit code, so
  // the status is -1 and a message is printed.
  run_words({"/bin/sh", "-c", "kill -9 $$"}, status);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, -1);
  EXPECT_EQ(out, "Child did not terminate with exit\n");

  testing::internal::CaptureStdout();
  run_words({"/nonexistent/kx_program", "one", "two", "three"}, status);
  out = testing::internal::GetCapturedStdout();
  // When the program cannot be started, the status carries the errno value, so a caller sees the
  // same number that a program exiting with that code would give.
  EXPECT_EQ(status, ENOENT);
  // The message quotes the first three words of the command at most: "three", the fourth word, is
  // missing from the expected text.
  EXPECT_EQ(out, std::string("\n **ERROR: ") + std::strerror(ENOENT) +
                     "\n          Command: /nonexistent/kx_program one two\n");

  testing::internal::CaptureStdout();
  run_words({"kx_no_such_program_anywhere"}, status);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, ENOENT);
  EXPECT_NE(out.find("          Command: kx_no_such_program_anywhere\n"), std::string::npos);

  testing::internal::CaptureStdout();
  // An empty word list is refused with -1 and an error message.
  kx::c_run_it_all_("", {}, 0, status);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, -1);
  EXPECT_NE(out.find("**ERROR"), std::string::npos);
}

TEST(SystemClib, SpawnjobReturnsTheCommandsStatus) {
  // The text goes through a shell, so the shell's rules show in the status: the first exit wins,
  // an empty command gives 0, and a death by signal 9 is 128 + 9 = 137, where c_run_it_all_
  // reports -1.
  const struct {
    std::string command;
    std::int64_t status;
  } cases[] = {{"exit 3", 3}, {"true", 0}, {"exit 0; exit 4", 0}, {"kill -9 $$", 128 + 9}, {"", 0}};
  for (const auto& c : cases) {
    std::int64_t status = -99;
    kx::c_spawnjob_(c.command, static_cast<std::int64_t>(c.command.size()), status);
    EXPECT_EQ(status, c.status) << c.command;
  }
  // Only the first `length` characters run; SIGCHLD ignored before is ignored again after.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  sigaction(SIGCHLD, &ignore, &before);
  std::int64_t status = -99;
  const std::string command = "exit 6; exit 7";
  kx::c_spawnjob_(command, 6, status);
  EXPECT_EQ(status, 6);
  EXPECT_EQ(chld_handler(), SIG_IGN);
  sigaction(SIGCHLD, &before, nullptr);
}

TEST(SystemClib, FindVersionNamesTheVersionFile) {
  TempDir root;
  std::ofstream(root.path() / "version_20261216") << "";
  std::ofstream(root.path() / "korvex.dim") << "";
  // This name shares its first seven letters with the wanted one but has no underscore after them,
  // and it must not be picked.
  std::ofstream(root.path() / "versions.txt") << "";
  {
    ScopedEnv env("KORVEX_ROOT", root.path().string());
    std::string name(80, '#');
    std::int64_t length = -1;
    kx::c_find_version_(name, length);
    EXPECT_EQ(length, 16);
    EXPECT_EQ(name, "version_20261216" + std::string(64, ' '));
    std::string small(10, '#');  // a name that does not fit is not returned
    kx::f_find_version(small, length);
    EXPECT_EQ(length, 0);
  }
  {
    ScopedEnv env("KORVEX_ROOT", std::nullopt);
    std::string name(80, ' ');
    // The odd start value separates two outcomes: with KORVEX_ROOT unset the length stays 77,
    // while a directory without a version file sets it to 0.
    std::int64_t length = 77;
    kx::c_find_version_(name, length);
    EXPECT_EQ(length, 77);  // left as it was
  }
  TempDir empty;
  ScopedEnv env("KORVEX_ROOT", empty.path().string());
  std::string name(80, ' ');
  std::int64_t length = 77;
  kx::c_find_version_(name, length);
  EXPECT_EQ(length, 0);
}

TEST(SystemClibDeathTest, FindVersionEndsOnAnUnreadableRoot) {
  // In the threadsafe style the child process runs the test program afresh instead of continuing
  // from a bare fork, which matters if other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in a child process, so neither its setenv nor the exit reaches this one. The
  // pattern is matched against the child's standard error and is anchored at both ends, so extra
  // output would fail it.
  EXPECT_EXIT(
      {
        setenv("KORVEX_ROOT", "/nonexistent/kx_root", 1);
        std::string name(80, ' ');
        std::int64_t length = 0;
        kx::c_find_version_(name, length);
      },
      testing::ExitedWithCode(1), "^Unable to open the directory\\.\n$");
}

TEST(SystemClib, FixedSignsAreBlankPadded) {
  // One field serves all the calls up to get_local_dir_sign, so each call must blank what the one
  // before left: after ">>" the second place has to be overwritten too.
  std::string t(4, '#');
  kx::get_dir_separator(t);
  EXPECT_EQ(t, "/   ");
  kx::get_exe_extension(t);
  EXPECT_EQ(t, ".e  ");
  kx::get_fortran_extension(t);
  EXPECT_EQ(t, ".f  ");
  kx::get_script_extension(t);
  EXPECT_EQ(t, ".b  ");
  kx::get_sign_redirecting_in(t);
  EXPECT_EQ(t, "<   ");
  kx::get_sign_redirecting_out(t);
  EXPECT_EQ(t, ">   ");
  kx::get_sign_redirecting_out_append(t);
  EXPECT_EQ(t, ">>  ");
  kx::get_local_dir_sign(t);
  EXPECT_EQ(t, "./  ");
  // A field shorter than the sign receives its beginning: "./" is cut to ".".
  std::string one(1, '#');
  kx::get_local_dir_sign(one);
  EXPECT_EQ(one, ".");
  std::string before(3, '#'), after(2, '#');
  kx::get_path_signs_command(before, after);
  EXPECT_EQ(before + after, "     ");
  // The fields are blank after the first call, so they are filled with # again; otherwise a second
  // call that did nothing would pass.
  before = "###";
  after = "##";
  kx::get_path_signs_program(before, after);
  EXPECT_EQ(before + after, "     ");
}

TEST(SystemClib, ProgramPathAndArguments) {
  std::string path(8192, ' ');
  std::int64_t ierr = -1;
  kx::get_current_korvex_executable(path, ierr);
  EXPECT_EQ(ierr, 0);
  // The name of the running test program contains "test_base", which shows that a real path came
  // back.
  EXPECT_NE(path.find("test_base"), std::string::npos);

  // Texts shorter than the program needs: one warning, for the first short text, and the call goes on.
  std::string short_path(100, ' '), first(80, ' '), second(10, ' ');
  testing::internal::CaptureStdout();
  kx::get_args_of_current_korvex_program(short_path, first, second, ierr);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(ierr, 0);
  EXPECT_NE(out.find("\n **WARNING: Inconsistent definition of arg0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("           (GET_ARGS_OF_CURRENT_KORVEX_PROGRAM)"), std::string::npos);
  EXPECT_NE(out.find("Length of array        = "), std::string::npos);
  EXPECT_NE(out.find("Definition in korvex.h = "), std::string::npos);
  EXPECT_EQ(out.find("arg1"), std::string::npos);
  // The short text is still 100 characters long: the call does not grow the caller's string.
  EXPECT_EQ(short_path.size(), 100u);

  std::string short_first(20, ' ');
  testing::internal::CaptureStdout();
  // Here the path has its 8192 characters, so the first text found too short is arg1 and the
  // warning names that one.
  kx::get_args_of_current_korvex_program(path, short_first, second, ierr);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("**WARNING: Inconsistent definition of arg1"), std::string::npos) << out;
}

// ---------------------------------------------------------------------------------------------
// Byte order

TEST(ByteOrder, IntegersAndIeeeFloatsAreByteReversed) {
  struct Case {
    void (*convert)(void*);
    Group in;
    Group out;
  };
  // Eight different bytes make every position traceable: the expected groups show swaps within
  // four 2-byte, two 4-byte or one 8-byte value.
  const Group seq = bytes({1, 2, 3, 4, 5, 6, 7, 8});
  const Case cases[] = {
      {kx::i2vax_to_i2sun_, seq, bytes({2, 1, 4, 3, 6, 5, 8, 7})},
      {kx::i2dec_to_i2sun_, seq, bytes({2, 1, 4, 3, 6, 5, 8, 7})},
      {kx::i2sun_to_i2vax_, seq, bytes({2, 1, 4, 3, 6, 5, 8, 7})},
      {kx::i2sun_to_i2dec_, seq, bytes({2, 1, 4, 3, 6, 5, 8, 7})},
      {kx::i4vax_to_i4sun_, seq, bytes({4, 3, 2, 1, 8, 7, 6, 5})},
      {kx::i4dec_to_i4sun_, seq, bytes({4, 3, 2, 1, 8, 7, 6, 5})},
      {kx::i4sun_to_i4vax_, seq, bytes({4, 3, 2, 1, 8, 7, 6, 5})},
      {kx::i4sun_to_i4dec_, seq, bytes({4, 3, 2, 1, 8, 7, 6, 5})},
      {kx::i8vax_to_i8sun_, seq, bytes({8, 7, 6, 5, 4, 3, 2, 1})},
      {kx::i8dec_to_i8sun_, seq, bytes({8, 7, 6, 5, 4, 3, 2, 1})},
      {kx::i8sun_to_i8vax_, seq, bytes({8, 7, 6, 5, 4, 3, 2, 1})},
      {kx::i8sun_to_i8dec_, seq, bytes({8, 7, 6, 5, 4, 3, 2, 1})},
      {kx::fdec_to_fsun_, seq, bytes({4, 3, 2, 1, 8, 7, 6, 5})},
      // 0.0 and 1.0 big-endian become little-endian.
      {kx::fsun_to_fdec_, bytes({0, 0, 0, 0, 0x3F, 0x80, 0, 0}), bytes({0, 0, 0, 0, 0, 0, 0x80, 0x3F})},
  };
  for (const Case& c : cases) {
    Group g = c.in;
    c.convert(g.data());
    EXPECT_EQ(g, c.out);
  }
}

TEST(ByteOrder, VaxFloatExamples) {
  // VAX 1.0 is 80 40 00 00; VAX zero stays zero.
  Group g = bytes({0, 0, 0, 0, 0x80, 0x40, 0, 0});
  kx::fvax_to_fdec_(g.data());
  EXPECT_EQ(g, bytes({0, 0, 0, 0, 0, 0, 0x80, 0x3F}));
  g = bytes({0x80, 0x40, 0, 0, 0x40, 0xC1, 0, 0});  // 1.0 and -3.0 (VAX 0.75 x 2^2)
  // Within each 16-bit half the two bytes change places, and the sign and exponent byte drops by
  // one: 40 C1 becomes C0 40, because C1 - 1 is C0.
  kx::fvax_to_fsun_(g.data());
  EXPECT_EQ(g, bytes({0x3F, 0x80, 0, 0, 0xC0, 0x40, 0, 0}));
  g = dec_pair(1.0f, 0.0f);
  kx::fdec_to_fvax_(g.data());
  EXPECT_EQ(g, bytes({0x80, 0x40, 0, 0, 0, 0, 0, 0}));
  g = bytes({0x3F, 0x80, 0, 0, 0xC0, 0x40, 0, 0});
  kx::fsun_to_fvax_(g.data());
  EXPECT_EQ(g, bytes({0x80, 0x40, 0, 0, 0x40, 0xC1, 0, 0}));
}

TEST(ByteOrder, VaxFloatsOfOrdinaryValuesFollowTheByteRulesAndRoundTrip) {
  // The fixed seed lets a failing value turn up again when the test is rerun.
  std::mt19937 random(20261216);
  std::uniform_int_distribution<std::uint32_t> fraction(0, 0x7FFFFF);
  // IEEE exponents 2 to 253: VAX holds them with the same fraction. (Exponent 1 of a positive value
  // has a zero sign-and-exponent byte, which the plain byte rule would copy unchanged, a factor 4
  // off; it is among the explicit cases below.)
  std::uniform_int_distribution<std::uint32_t> exponent(2, 253);
  std::uniform_int_distribution<std::uint32_t> sign(0, 1);
  for (int n = 0; n < 20000; ++n) {
    // Puts the sign in bit 31, the exponent in bits 23 to 30 and the fraction below. With the
    // exponent at most 253 the top byte without its sign is at most 7E, so the +1 of the byte rule
    // gives 7F and cannot carry into the sign.
    const std::uint32_t a = sign(random) << 31 | exponent(random) << 23 | fraction(random);
    const std::uint32_t b = sign(random) << 31 | exponent(random) << 23 | fraction(random);
    const Group dec = dec_pair(std::bit_cast<float>(a), std::bit_cast<float>(b));
    Group be = dec;
    kx::fdec_to_fsun_(be.data());

    Group vax = dec;
    kx::fdec_to_fvax_(vax.data());
    // ASSERT ends the test at the first mismatch, so a broken routine does not report up to 20000
    // failures.
    ASSERT_EQ(vax, table_rule(dec, {2, 3, 0, 1}, 1, +1));
    Group vax2 = be;
    kx::fsun_to_fvax_(vax2.data());
    // Both routes to VAX, from little-endian and from big-endian input, must give the same bytes.
    ASSERT_EQ(vax2, vax);
    ASSERT_EQ(vax2, table_rule(be, {1, 0, 3, 2}, 1, +1));

    Group back = vax;
    kx::fvax_to_fdec_(back.data());
    // On the way back the sign and exponent byte lands last in little-endian output and first in
    // big-endian output, hence exponent_byte 3 here and 0 below.
    ASSERT_EQ(back, table_rule(vax, {2, 3, 0, 1}, 3, -1));
    ASSERT_EQ(back, dec);
    Group back_be = vax;
    kx::fvax_to_fsun_(back_be.data());
    ASSERT_EQ(back_be, table_rule(vax, {1, 0, 3, 2}, 0, -1));
    ASSERT_EQ(back_be, be);
  }
}

TEST(ByteOrder, IeeeValuesBeyondVaxAreClampedOrZero) {
  const float inf = std::numeric_limits<float>::infinity();
  const float max = std::numeric_limits<float>::max();
  const Group vax_max = bytes({0xFF, 0x7F, 0xFF, 0xFF});
  const Group vax_min = bytes({0xFF, 0xFF, 0xFF, 0xFF});
  const Group zero = bytes({0, 0, 0, 0});
  // The largest VAX value lies just below 2^127 and the smallest is 2^-128. Greater magnitudes and
  // infinities take the limit with their sign; smaller ones and NaN become zero. Negative zero
  // loses its sign, because a set sign with exponent 0 is the VAX reserved operand.
  const struct {
    float value;
    Group vax;  // first four bytes
  } cases[] = {
      {max, vax_max},
      {-max, vax_min},
      {std::ldexp(1.0f, 127), vax_max},  // IEEE exponent 254
      {inf, vax_max},
      {-inf, vax_min},
      {std::numeric_limits<float>::quiet_NaN(), zero},
      {-std::numeric_limits<float>::quiet_NaN(), zero},
      {0.0f, zero},
      {-0.0f, zero},
      {std::numeric_limits<float>::denorm_min(), zero},  // below the smallest VAX value
      {std::ldexp(1.0f, -129), zero},
      {std::ldexp(1.0f, -128), bytes({0x80, 0x00, 0, 0})},   // the smallest VAX value, exactly
      {-std::ldexp(1.5f, -128), bytes({0xC0, 0x80, 0, 0})},  // sign kept
      {std::ldexp(1.0f, -127), bytes({0x00, 0x01, 0, 0})},
      {std::ldexp(1.0f, -126), bytes({0x80, 0x01, 0, 0})},   // smallest normal: not the zero-byte copy
      {std::ldexp(1.75f, -126), bytes({0xE0, 0x01, 0, 0})},
      {-std::ldexp(1.0f, -126), bytes({0x80, 0x81, 0, 0})},
      {std::ldexp(1.0f, 126), bytes({0x80, 0x7F, 0, 0})},    // IEEE exponent 253 still fits
  };
  for (const auto& c : cases) {
    Group g = dec_pair(c.value, 1.0f);
    kx::fdec_to_fvax_(g.data());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g[static_cast<std::size_t>(i)], c.vax[static_cast<std::size_t>(i)]) << c.value << " byte " << i;
    // The shift binds tighter than the |, so this reads bytes 4 and 5 as one little-endian word.
    // 1.0 is 80 40 in VAX order, which makes 0x4080.
    EXPECT_EQ(g[4] | g[5] << 8, 0x4080) << "the second value is untouched by the first";
    Group be = dec_pair(c.value, 1.0f);
    kx::fdec_to_fsun_(be.data());
    kx::fsun_to_fvax_(be.data());
    // The whole group is compared, so the big-endian route must agree with the little-endian one
    // on both values.
    EXPECT_EQ(be, g) << c.value;
  }
}

TEST(ByteOrder, VaxValuesOutsideTheIeeeNormalRange) {
  const float max = std::numeric_limits<float>::max();
  // Exponents 1 and 2 lie below the smallest IEEE normal, 2^-126, and become denormals. The full
  // fraction at exponent 1 is 0xFFFFFF / 4 = 0x3FFFFF.C in units of 2^-149, and this rounds up to
  // 0x400000, exactly 2^-127.
  const struct {
    Group vax;  // first four bytes
    float value;
  } cases[] = {
      {bytes({0, 0, 0, 0}), 0.0f},
      {bytes({0x12, 0x00, 0x34, 0x56}), 0.0f},  // exponent 0, sign clear: zero whatever the fraction
      {bytes({0x00, 0x80, 0, 0}), max},         // the reserved operand
      {bytes({0x7F, 0x80, 0xFF, 0xFF}), max},
      {bytes({0x80, 0x00, 0, 0}), std::ldexp(1.0f, -128)},  // exponent 1, scaled exactly
      {bytes({0x80, 0x80, 0, 0}), -std::ldexp(1.0f, -128)},
      {bytes({0xC0, 0x80, 0, 0}), -std::ldexp(1.5f, -128)},
      {bytes({0x00, 0x01, 0, 0}), std::ldexp(1.0f, -127)},  // exponent 2
      {bytes({0x80, 0x01, 0, 0}), std::ldexp(1.0f, -126)},  // exponent 3: the byte rule
      {bytes({0xFF, 0x00, 0xFF, 0xFF}), std::ldexp(float(0xFFFFFF), -128 - 23)},  // exponent 1, positive: scaled, not copied
      {bytes({0xFF, 0x7F, 0xFF, 0xFF}), std::ldexp(float(0xFFFFFF), 127 - 24)},  // largest VAX value
      {bytes({0xFF, 0xFF, 0xFF, 0xFF}), -std::ldexp(float(0xFFFFFF), 127 - 24)},
  };
  for (const auto& c : cases) {
    Group g = c.vax;
    // The second half repeats the first, so one call checks the conversion in both places.
    for (int i = 0; i < 4; ++i) g[static_cast<std::size_t>(4 + i)] = c.vax[static_cast<std::size_t>(i)];
    Group be = g;
    kx::fvax_to_fdec_(g.data());
    EXPECT_EQ(float_bits(dec_float(g, 0)), float_bits(c.value)) << c.value;
    EXPECT_EQ(float_bits(dec_float(g, 1)), float_bits(c.value));
    kx::fvax_to_fsun_(be.data());
    // Reversing the bytes of the big-endian result must reproduce the little-endian one bit for
    // bit.
    kx::fsun_to_fdec_(be.data());
    EXPECT_EQ(be, g);
  }
  // Exponents 1 and 2 drop one or two fraction bits, rounded to nearest even.
  Group g = bytes({0x80, 0x00, 0x03, 0x00, 0x00, 0x01, 0x01, 0x00});  // 2^-128 (1 + 3 * 2^-23); 2^-127 (1 + 2^-23)
  kx::fvax_to_fdec_(g.data());
  // Exponent 1 divides the 24-bit fraction by 4. Adding 2, half of 4, before the shift rounds to
  // nearest: 0x800005 >> 2 is 0x200001.
  EXPECT_EQ(float_bits(dec_float(g, 0)), (0x800000u + 3u + 2u) >> 2);  // 0x200001: 3/4 rounds up
  // Exponent 2 divides by 2, and 0x800001 / 2 lies exactly between 0x400000 and 0x400001. The even
  // one is wanted, so the bare shift, which drops the half, gives the right value here.
  EXPECT_EQ(float_bits(dec_float(g, 1)), (0x800000u + 1u) >> 1);       // 0x400000: 1/2 to even
}
