// The large-file layer: opening, positioned and sequential transfers, sizes and positions,
// closing, the typed writer, unit checks, locks and transfers beyond 4 GiB.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/io_clib.h"
#include "dialogue/uib_state.h"

namespace fs = std::filesystem;
using std::int64_t;

namespace {

// Runs body with stdout redirected and returns what it printed. GoogleTest allows one stdout
// capture at a time, so calls must not nest; in particular the fixture's open(), which captures
// too, cannot be used inside body.
std::string capture(const std::function<void()>& body) {
  testing::internal::CaptureStdout();
  body();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// Reads the file byte for byte. A missing file also gives an empty string, so comparing with ""
// does not show that the file exists.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates or replaces the file. The temporary stream is destroyed at the end of the statement, so
// the bytes are in the file before the caller goes on to open it as a unit.
void put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Gives each test its own directory and undoes the process-wide state of the layer afterwards:
// open units, replaced system calls, locking and the parallel switch. A test that touches further
// global state has to add its reset to TearDown.
class IoClib : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kx_ioclib_XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and pattern
    // holds the real directory name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Closing comes first, before the hooks are reset and the directory is removed, so that units
    // left open by a test that returned early do not reach the next one. The capture keeps any
    // messages out of the test log.
    capture([] { kx::close_imfiles(); });
    kx::io_detail::set_lock_call(nullptr);
    kx::io_detail::set_fsync_call(nullptr);
    kx::io_detail::reset_locking();
    kx::mpi_module.use_mpi_io = false;
    // The overload with an error code reports failure without throwing, so a directory that cannot
    // be removed does not fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Opens name under unit with the action; returns ierr and keeps the print-out in out_.
  int64_t open(int64_t unit, const std::string& name, int64_t action) {
    // The value -7 is neither of the results expected here, 0 and 1, so a call that forgets to set
    // its status is noticed. The other tests use it in the same way.
    int64_t ierr = -7;
    std::string padded = path(name);
    // resize would also cut a path longer than 300 characters, so tests of long names call
    // kx::open_imfile directly.
    padded.resize(300, ' ');  // blank-padded as the library's callers hold names
    out_ = capture([&] { kx::open_imfile(unit, padded, action, ierr); });
    return ierr;
  }

  fs::path dir_;
  std::string out_;
};

// ---- opening -------------------------------------------------------------------------------------

TEST_F(IoClib, OpenActionsMapToTheirModes) {
  // One row per action and starting condition. The same two bytes are written each time, so the
  // final content shows both whether the file was truncated and where the position stood after
  // opening.
  struct Case {
    int64_t action;
    bool existing;
    bool can_write;
    std::string after;  // the file after writing "XY" at the current position (or trying to)
  };
  const std::vector<Case> cases = {
      {0, true, false, "abcdef"},  // old, read only
      {1, true, true, "XY"},       // new: truncated
      {2, true, true, "XYcdef"},   // old, read-write
      {3, true, true, "XYcdef"},   // unknown, existing
      {3, false, true, "XY"},      // unknown, missing: created
      {4, true, true, "abcdefXY"}, // append
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "action " << c.action << " existing " << c.existing);
    // Action 3 is tried twice, giving a3e.dat and a3m.dat. With one shared name the second case
    // would find the file left by the first and would no longer test creation.
    const std::string name = "a" + std::to_string(c.action) + (c.existing ? "e" : "m") + ".dat";
    if (c.existing) put(path(name), "abcdef");
    ASSERT_EQ(open(3, name, c.action), 0);
    EXPECT_EQ(out_, "");
    int64_t ierr = -7;
    const std::string out = capture([&] { kx::write_imfile(3, 2, "XY", ierr); });
    EXPECT_EQ(ierr, c.can_write ? 0 : 1);
    // Compares two truth values, so the message must appear when the write is refused and must be
    // absent when it succeeds.
    EXPECT_EQ(out.find("Cannot write data to " + path(name) + " (c_write_imfile)") != std::string::npos,
              !c.can_write);
    // close_imfile takes the unit by reference and sets it to 0 when closing fails, so it needs a
    // variable, not a literal.
    int64_t unit = 3;
    capture([&] { kx::close_imfile(unit); });
    EXPECT_EQ(slurp(path(name)), c.after);
  }
}

TEST_F(IoClib, UnknownActionWarnsAndOpensReadWrite) {
  // The file does not exist yet, so success also shows that the fallback mode creates files, as
  // action 3 does.
  ASSERT_EQ(open(5, "seven.dat", 7), 0);
  EXPECT_EQ(out_,
            " **WARNING: iopen_action '7' not recognized (c_open_imfile)'\n"
            "            Am using READ/WRITE (UNKNOWN) mode\n");
  int64_t ierr = -7;
  kx::write_imfile(5, 3, "abc", ierr);
  EXPECT_EQ(ierr, 0);
  int64_t unit = 5;
  kx::close_imfile(unit);
  EXPECT_EQ(slurp(path("seven.dat")), "abc");
}

TEST_F(IoClib, FailedOpenNamesTheKindOfFile) {
  // The ending of the name selects the wording: .hed gives "header file", .img "image file" and
  // anything else here plain "file".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"none.hed", "header file"}, {"none.img", "image file"}, {"none.dat", "file"}};
  for (const auto& [name, kind] : cases) {
    EXPECT_EQ(open(4, name, 0), 1);
    // The expected text holds the path without padding although open() passes 300 characters, so
    // trailing blanks must be dropped before the name is used and printed.
    EXPECT_EQ(out_, "\n **ERROR: Cannot open " + kind + " '" + path(name) +
                        "' (c_open_imfile)\n          No such file or directory\n");
    EXPECT_EQ(kx::lun_descriptor(4), kx::kUnitNotOpen);
  }
  // A name longer than the room is refused, not cut to another file's name.
  std::string long_name = dir_.string() + "/";
  while (long_name.size() < 520) long_name += "./";
  // Each "./" adds two characters without leaving the directory. The name thus passes the limit of
  // 512 while remaining a path the system itself would accept, and the refusal has to come from
  // the layer.
  long_name += "long.dat";
  int64_t ierr = 0;
  const std::string out = capture([&] { kx::open_imfile(4, long_name, 1, ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(out, "\n **ERROR: File name longer than 512 characters (open_imfile)\n          File = " +
                     long_name + "\n");
  // Nothing was put into this directory, so this covers the refused long name as well as the three
  // failed opens before it: none of them may leave a file behind.
  EXPECT_TRUE(fs::is_empty(dir_));
  // A NUL inside the codes would open a shorter name.
  const std::string short_name = path("cut");
  // The low-level entry takes the name as one 16-bit integer per character plus a separate length,
  // which is what lets a NUL sit in the middle.
  std::vector<std::int16_t> codes(short_name.begin(), short_name.end());
  codes.push_back(0);
  codes.push_back('x');
  int64_t status = 0;
  // Action 1 creates files, so if the name were cut at the NUL, a file called "cut" would appear.
  // Its absence shows that the name was refused before any open.
  capture([&] { kx::c_open_imfile_(4, codes, static_cast<int64_t>(codes.size()), 1, status); });
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(fs::exists(short_name));
}

// ---- positioned and sequential reads ------------------------------------------------------------

TEST_F(IoClib, PositionedReadStopsAtTheLastByte) {
  put(path("ten.dat"), "0123456789");
  ASSERT_EQ(open(2, "ten.dat", 0), 0);
  char c = '?';
  int64_t ierr = -7;
  // Positions given to read_imfile_at count from 1, so 10 is the last byte of a ten-byte file and
  // 11 is the first one refused. The message prints the offset counted from 0, hence 10 for
  // position 11.
  std::string out = capture([&] { kx::read_imfile_at(2, 10, 1, &c, ierr); });
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(c, '9');
  EXPECT_EQ(out, "");
  out = capture([&] { kx::read_imfile_at(2, 11, 1, &c, ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(out, "\n **ERROR: Reading beyond end of file (c_read_imfile_at)\n          File position = 10 \n");
}

TEST_F(IoClib, ReadMeetingTheEndPartWayFails) {
  put(path("ten.dat"), "0123456789");
  ASSERT_EQ(open(2, "ten.dat", 0), 0);
  // Positioned: three of five bytes are there; the rest must not pass as data.
  std::array<char, 5> buf;
  // The filler differs from both the data and zero, so the zeros expected below can only come from
  // the read clearing the part it could not fill.
  buf.fill('#');
  int64_t ierr = -7;
  std::string out = capture([&] { kx::read_imfile_at(2, 8, 5, buf.data(), ierr); });
  EXPECT_EQ(ierr, 1);
  // Position 8 is offset 7, which leaves "789" and two missing bytes. The explicit length is
  // needed because a string built from the bare literal would end at the first zero.
  EXPECT_EQ(std::string(buf.data(), 5), std::string("789\0\0", 5));
  EXPECT_EQ(out, "\n **ERROR: Unexpected end of file (c_read_imfile_at)\n          File position = 10 \n"
                 "          File = " + path("ten.dat") + "\n");
  // Sequential: from offset 6, eight bytes asked for; and at the very end, one byte.
  int64_t status = -7;
  // set_file_position counts from 0, unlike the positioned calls, which count from 1. Offset 6 is
  // therefore the character '6', with four bytes left for a request of eight.
  kx::set_file_position(2, 6, status);
  std::array<char, 8> seq;
  out = capture([&] { kx::read_imfile(2, 8, seq.data(), ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(std::string(seq.data(), 8), std::string("6789\0\0\0\0", 8));
  EXPECT_NE(out.find(" **ERROR: Unexpected end of file (c_read_imfile)"), std::string::npos);
  // The short read left the position at the end, so here not even one byte is available, and that
  // is an error too, not a quiet empty result.
  out = capture([&] { kx::read_imfile(2, 1, seq.data(), ierr); });
  EXPECT_EQ(ierr, 1);
  // A transfer of no bytes succeeds, even at the end.
  kx::read_imfile(2, 0, seq.data(), ierr);
  EXPECT_EQ(ierr, 0);
}

TEST_F(IoClib, PositionsFollowTransfersAndSizeKeepsThePosition) {
  put(path("p.dat"), "abcdefghij");
  ASSERT_EQ(open(2, "p.dat", 2), 0);
  std::array<char, 2> two{};
  int64_t ierr = -7, offset = -7, size = -7;
  kx::read_imfile_at(2, 5, 2, two.data(), ierr);  // "ef", position now 6
  ASSERT_EQ(ierr, 0);
  kx::read_imfile(2, 2, two.data(), ierr);  // continues with "gh"
  EXPECT_EQ(std::string(two.data(), 2), "gh");
  // The two reads moved the position to 6 and then 8. Asking for the size must not disturb it,
  // which the 8 returned by the next query confirms.
  kx::file_size(2, size, ierr);
  EXPECT_EQ(size, 10);
  kx::get_file_position(2, offset, ierr);
  EXPECT_EQ(offset, 8);
  kx::set_file_position(2, 1, ierr);
  EXPECT_EQ(ierr, 0);
  kx::write_imfile(2, 2, "XY", ierr);
  kx::get_file_position(2, offset, ierr);
  EXPECT_EQ(offset, 3);
  // Position 9 is offset 8, so Z replaces the 'i' and the position ends at 9. Positioned writes
  // move the shared position just as positioned reads do.
  kx::write_imfile_at(2, 9, 1, "Z", ierr);
  kx::get_file_position(2, offset, ierr);
  EXPECT_EQ(offset, 9);
  kx::write_imfile_at(2, 11, 0, "", ierr);  // no bytes: succeeds, the file stays as it is
  EXPECT_EQ(ierr, 0);
  kx::fsync_imfile(2, ierr);
  EXPECT_EQ(ierr, 0);
  // The file is read through a separate stream while the unit is still open, so written bytes must
  // not be waiting in a buffer inside the layer.
  EXPECT_EQ(slurp(path("p.dat")), "aXYdefghZj");
}

// ---- writes --------------------------------------------------------------------------------------

TEST_F(IoClib, WritePastTheEndLeavesAZeroGap) {
  ASSERT_EQ(open(2, "gap.img", 1), 0);
  const std::string data(24, 'D');
  int64_t ierr = -7, size = -7;
  // Position 1001 is offset 1000, so 1000 bytes are skipped in a new file and the size becomes
  // 1000 + 24 = 1024. The skipped bytes must read as zeros.
  kx::write_imfile_at(2, 1001, 24, data.data(), ierr);
  ASSERT_EQ(ierr, 0);
  kx::file_size(2, size, ierr);
  EXPECT_EQ(size, 1024);
  EXPECT_EQ(slurp(path("gap.img")), std::string(1000, '\0') + data);
}

TEST_F(IoClib, UnitZeroIsNeverWrittenByTheLibraryFace) {
  put(path("zero.dat"), "keep");
  // Unit 0 can be opened, even for reading and writing; it is write_imfile and write_imfile_at
  // that refuse it. Both statuses start at 0 so that the 1 must come from the call being checked.
  ASSERT_EQ(open(0, "zero.dat", 2), 0);
  int64_t ierr = 0;
  kx::write_imfile(0, 4, "LOST", ierr);
  EXPECT_EQ(ierr, 1);
  ierr = 0;
  kx::write_imfile_at(0, 1, 4, "LOST", ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(slurp(path("zero.dat")), "keep");
}

TEST_F(IoClib, WriteFailureNamesTheFile) {
  // Every write to /dev/full fails with "no space left", which gives a real write error without
  // filling a disk. Systems without the device skip the test.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::vector<std::int16_t> codes = {'/', 'd', 'e', 'v', '/', 'f', 'u', 'l', 'l'};
  int64_t status = -7;
  // The name goes straight to the low-level entry because the fixture's open() would put the
  // temporary directory in front of it.
  kx::c_open_imfile_(9, codes, 9, 2, status);
  ASSERT_EQ(status, 0);
  std::string out = capture([&] { kx::c_write_imfile_(9, 4, "abcd", status); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "\n **ERROR: Cannot write data to /dev/full (c_write_imfile)\n          No space left on device\n");
  const float values[2] = {1.0f, 2.0f};
  // Mode 0 converts the floats to bytes before writing. Its failure text is its own and does not
  // name the file, unlike that of the plain write above.
  out = capture([&] { kx::c_write_imfile_old_(9, 2, values, 0, status); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "\n **ERROR: Cannot write (byte) data (c_write_imfile_old)\n          No space left on device\n");
  int64_t unit = 9;
  out = capture([&] { kx::close_imfile(unit); });  // a device that cannot be synchronised closes fine
  EXPECT_EQ(out, "");
  EXPECT_EQ(unit, 9);
}

TEST_F(IoClib, TruncateShortensAndExtends) {
  put(path("t.dat"), "abcdefgh");
  ASSERT_EQ(open(2, "t.dat", 2), 0);
  int64_t size = -7, ierr = -7;
  // trunc_imfile returns no status, so its effect is checked through the size and the content, and
  // its failure through the message alone.
  kx::trunc_imfile(2, 3);
  kx::file_size(2, size, ierr);
  EXPECT_EQ(size, 3);
  kx::trunc_imfile(2, 6);
  EXPECT_EQ(slurp(path("t.dat")), std::string("abc\0\0\0", 6));
  // A second unit opens the same file for reading only while unit 2 still has it open. Truncating
  // through unit 3 must fail and leave the six bytes alone.
  ASSERT_EQ(open(3, "t.dat", 0), 0);
  const std::string out = capture([] { kx::trunc_imfile(3, 0); });
  EXPECT_NE(out.find(" **ERROR: Cannot truncate file " + path("t.dat") + " (c_trunc_imfile)"), std::string::npos);
  EXPECT_EQ(slurp(path("t.dat")).size(), 6u);
}

// ---- the typed writer ---------------------------------------------------------------------------

template <typename T>
std::string bytes_of(std::initializer_list<T> values) {
  // Copies the values in the byte order of the machine running the test, so the expected strings
  // hold on either byte order. Callers name T explicitly because it fixes the width of each
  // element.
  std::string out;
  for (T v : values) out.append(reinterpret_cast<const char*>(&v), sizeof v);
  return out;
}

TEST_F(IoClib, TypedWriterConvertsEachMode) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // count is not always the length of in: modes 4 to 7 take two values per element, so a count of
  // 2 in mode 4 consumes four floats.
  struct Case {
    int64_t mode;
    int64_t count;
    std::vector<float> in;
    std::string expected;
  };
  // Fractions are cut toward zero. Bytes then wrap: 300.5 becomes 300 and 300 - 256 = 44, while
  // -1.9 becomes -1, stored as 0xFF. The wider integers are clamped: 40000 becomes 32767 in mode 1
  // and 3e9 becomes 2147483647 in mode 2. NaN becomes 0 in mode 1. In mode 8, 1e10 is exact as a
  // float, so the full 64-bit value is expected.
  const std::vector<Case> cases = {
      {0, 4, {1.9f, -1.9f, 300.5f, -0.5f}, bytes_of<std::uint8_t>({1, 0xFF, 44, 0})},
      {1, 5, {1.9f, -2.7f, 40000.f, -1e9f, nan}, bytes_of<std::int16_t>({1, -2, 32767, -32768, 0})},
      {2, 3, {3.99f, -3.99f, 3e9f}, bytes_of<std::int32_t>({3, -3, 2147483647})},
      {3, 2, {1.5f, -2.25f}, bytes_of<float>({1.5f, -2.25f})},
      {4, 2, {1.f, 2.f, 257.f, -3.f}, bytes_of<std::uint8_t>({1, 2, 1, 0xFD})},
      {5, 1, {7.7f, -8.8f}, bytes_of<std::int16_t>({7, -8})},
      {6, 1, {70000.5f, -70000.5f}, bytes_of<std::int32_t>({70000, -70000})},
      {7, 1, {0.5f, -0.5f}, bytes_of<float>({0.5f, -0.5f})},
      {8, 2, {-5.5f, 1e10f}, bytes_of<std::int64_t>({-5, 10000000000})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    const std::string name = "m" + std::to_string(c.mode) + ".dat";
    // Unit 2 is still open from the previous mode. Opening it again must succeed and direct the
    // unit to the new file.
    ASSERT_EQ(open(2, name, 1), 0);
    int64_t status = -7;
    kx::c_write_imfile_old_(2, c.count, c.in.data(), c.mode, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(slurp(path(name)), c.expected);
  }
  // Mode 9 takes the array as doubles.
  ASSERT_EQ(open(2, "m9.dat", 1), 0);
  // -1e300 is far outside the range of float, so it survives only if the values are never
  // converted through float.
  const double d[2] = {1.25, -1e300};
  int64_t status = -7;
  kx::c_write_imfile_old_(2, 2, d, 9, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(slurp(path("m9.dat")), bytes_of<double>({1.25, -1e300}));
  // An unknown mode writes nothing.
  ASSERT_EQ(open(2, "m10.dat", 1), 0);
  const std::string out = capture([&] { kx::c_write_imfile_old_(2, 2, d, 10, status); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "\n **ERROR in write_image: Mode 10 not recognized (c_write_imfile_old)\n");
  // Opening with action 1 has already created the file; the refused mode must leave it empty.
  EXPECT_EQ(slurp(path("m10.dat")), "");
}

TEST_F(IoClib, TypedWriterKeepsOrderAcrossItsStagingBlocks) {
  const int64_t n = 200001;  // more than three staging blocks
  std::vector<float> in(static_cast<std::size_t>(n));
  // The largest value is 29999.75, which a float holds exactly and which fits 16 bits after the
  // fraction is cut. Value i should therefore come out as i % 30000, with no clamping involved.
  for (int64_t i = 0; i < n; ++i) in[static_cast<std::size_t>(i)] = static_cast<float>(i % 30000) + 0.75f;
  ASSERT_EQ(open(2, "big.dat", 1), 0);
  int64_t status = -7;
  kx::write_imfile(2, 3, "hdr", status);  // written at the current position, after this
  kx::c_write_imfile_old_(2, n, in.data(), 1, status);
  ASSERT_EQ(status, 0);
  const std::string file = slurp(path("big.dat"));
  // Three header bytes and two bytes per value make 400005. The exact size rules out lost or
  // repeated data, and the sampled values below check the order.
  ASSERT_EQ(file.size(), 3 + 2 * static_cast<std::size_t>(n));
  for (int64_t i = 0; i < n; i += 997) {
    std::int16_t v;
    // The header puts the values at odd offsets, so they are copied out instead of being read
    // through a misaligned pointer.
    std::memcpy(&v, file.data() + 3 + 2 * i, 2);
    ASSERT_EQ(v, i % 30000) << i;
  }
}

// ---- closing -------------------------------------------------------------------------------------

TEST_F(IoClib, SecondCloseWarnsTwiceAndKeepsTheTableEntry) {
  ASSERT_EQ(open(2, "c.img", 1), 0);
  // The table entry is set by hand, so that the zero expected after the close shows close_imfile
  // clearing it.
  kx::korvex_files_module.of[2] = 2;
  int64_t unit = 2;
  std::string out = capture([&] { kx::close_imfile(unit); });
  EXPECT_EQ(out, "");
  EXPECT_EQ(unit, 2);
  EXPECT_EQ(kx::korvex_files_module.of[2], 0);
  EXPECT_EQ(kx::lun_descriptor(2), kx::kUnitNotOpen);
  EXPECT_EQ(kx::imfile_name(2), path("c.img"));  // kept for messages

  // Any value other than 0 serves here: it must survive a close that fails because the unit is not
  // open. Both the inner routine and its caller warn, and unit becomes 0 to tell the caller that
  // nothing was closed.
  kx::korvex_files_module.of[2] = 5;
  out = capture([&] { kx::close_imfile(unit); });
  EXPECT_EQ(out,
            "\n **WARNING: Cannot close file, which is not open (c_close_imfile)\n"
            "\n**WARNING: Cannot close file (CLOSE_IMFILE)\n");
  EXPECT_EQ(unit, 0);
  EXPECT_EQ(kx::korvex_files_module.of[2], 5);
}

TEST_F(IoClib, FailedFlushToDiskIsReportedAndFreesTheUnit) {
  ASSERT_EQ(open(4, "s.img", 1), 0);
  // The replacement sets errno because the message includes the system's text for it,
  // "Input/output error" for EIO.
  kx::io_detail::set_fsync_call([](int) {
    errno = EIO;
    return -1;
  });
  kx::korvex_files_module.of[4] = 4;
  int64_t unit = 4;
  const std::string out = capture([&] { kx::close_imfile(unit); });
  EXPECT_EQ(out, "\n **ERROR: Cannot close file " + path("s.img") +
                     " (c_close_imfile)\n          Input/output error\n"
                     "\n**WARNING: Cannot close file (CLOSE_IMFILE)\n");
  // A failed flush sets unit to 0, like closing a unit that is not open, but here the descriptor
  // is released and the table entry cleared. The unit can be used again even though the data may
  // not have reached the disk.
  EXPECT_EQ(unit, 0);
  EXPECT_EQ(kx::lun_descriptor(4), kx::kUnitNotOpen);
  EXPECT_EQ(kx::korvex_files_module.of[4], 0);
}

TEST_F(IoClib, OnlyUnitsOpenForWritingAreForcedToDiskAtClose) {
  put(dir_ / "r.img", "data");
  // Static storage lets the lambda use the counter without capturing it. It also means the count
  // carries over between cases, so each one resets it.
  static int syncs = 0;
  kx::io_detail::set_fsync_call([](int) {
    ++syncs;
    return 0;
  });
  struct Case {
    const char* name;
    int64_t action;
    int expected;
  };
  // Only action 0 opens without write access and expects no synchronisation; actions 2, 1 and 4
  // expect exactly one each.
  for (const Case& c : {Case{"r.img", 0, 0}, Case{"r.img", 2, 1}, Case{"w.img", 1, 1}, Case{"r.img", 4, 1}}) {
    syncs = 0;
    ASSERT_EQ(open(4, c.name, c.action), 0) << out_;
    kx::korvex_files_module.of[4] = 4;
    int64_t unit = 4;
    EXPECT_EQ(capture([&] { kx::close_imfile(unit); }), "");
    EXPECT_EQ(syncs, c.expected) << "action " << c.action;
    EXPECT_EQ(kx::lun_descriptor(4), kx::kUnitNotOpen);
  }
}

TEST_F(IoClib, CloseAllFreesEveryUnitAndTheTable) {
  ASSERT_EQ(open(1, "a.hed", 1), 0);
  // 201 is the highest valid unit, so this catches a loop that stops one short.
  ASSERT_EQ(open(201, "b.img", 1), 0);
  kx::korvex_files_module.of[1] = 1;
  // No unit 100 is open behind this entry. It must be cleared all the same, so the table is reset
  // as a whole and not just for units that were closed.
  kx::korvex_files_module.of[100] = 100;
  kx::close_imfiles();
  EXPECT_EQ(kx::lun_descriptor(1), kx::kUnitNotOpen);
  EXPECT_EQ(kx::lun_descriptor(201), kx::kUnitNotOpen);
  EXPECT_EQ(kx::korvex_files_module.of[1], 0);
  EXPECT_EQ(kx::korvex_files_module.of[100], 0);
}

// ---- unit checks ---------------------------------------------------------------------------------

TEST_F(IoClib, UnitsOutOfRangeOrNotOpenAreRefused) {
  std::array<char, 4> buf{};
  using Op = std::function<int64_t(int64_t)>;
  // Each wrapper reduces its routine to 1 for a refusal. The size and position queries start their
  // output at 9 and return -9 unless it was reset to 0, so a caller cannot take an old value for
  // an answer. c_fsync_imfile reports -1, which is mapped to 1.
  const std::vector<std::pair<std::string, Op>> ops = {
      {"c_read_imfile", [&](int64_t u) { int64_t s; kx::c_read_imfile_(u, 4, buf.data(), s); return s; }},
      {"c_read_imfile_at", [&](int64_t u) { int64_t s; kx::c_read_imfile_at_(u, 1, 4, buf.data(), s); return s; }},
      {"c_write_imfile", [&](int64_t u) { int64_t s; kx::c_write_imfile_(u, 4, "abcd", s); return s; }},
      {"c_write_imfile_at", [&](int64_t u) { int64_t s; kx::c_write_imfile_at_(u, 1, 4, "abcd", s); return s; }},
      {"c_file_size", [&](int64_t u) { int64_t s, z = 9; kx::c_file_size_(u, z, s); return z == 0 ? s : -9; }},
      {"c_get_file_position", [&](int64_t u) { int64_t s, o = 9; kx::c_get_file_position_(u, o, s); return o == 0 ? s : -9; }},
      {"c_set_file_position", [&](int64_t u) { int64_t s; kx::c_set_file_position_(u, 0, s); return s; }},
      {"c_fsync_imfile", [&](int64_t u) { int64_t s; kx::c_fsync_imfile_(u, s); return s == -1 ? 1 : s; }},
      {"c_write_imfile_old", [&](int64_t u) { int64_t s; const float f = 1; kx::c_write_imfile_old_(u, 1, &f, 3, s); return s; }},
  };
  for (const auto& [routine, op] : ops) {
    // One value lies below the range, 202 is the first above it and 1000 is far beyond. Unit 17
    // below is in range but not open, which has to give a different message.
    for (int64_t unit : {-1, 202, 1000}) {
      int64_t status = 0;
      const std::string out = capture([&] { status = op(unit); });
      EXPECT_EQ(status, 1) << routine << " unit " << unit;
      EXPECT_EQ(out, "\n **ERROR: Unit " + std::to_string(unit) + " out of range 0 to 201 (" + routine + ")\n");
    }
    int64_t status = 0;
    const std::string out = capture([&] { status = op(17); });
    EXPECT_EQ(status, 1) << routine;
    EXPECT_EQ(out, "\n **ERROR: Unit 17 is not open (" + routine + ")\n");
  }
  EXPECT_EQ(kx::lun_descriptor(17), kx::kUnitNotOpen);
  EXPECT_EQ(kx::lun_descriptor(-3), kx::kUnitNotOpen);
  // Action 1 would create the file, so its absence shows that the unit is checked before the file
  // system is touched.
  EXPECT_EQ(open(202, "x.dat", 1), 1);
  EXPECT_FALSE(fs::exists(path("x.dat")));
}

TEST_F(IoClib, DescriptorZeroIsAnOpenUnit) {
  // With standard input closed the system hands out descriptor 0; the unit is open all the same.
  // Nothing between the close and the restore may open another file (no print-out capture).
  put(path("in.dat"), "xyz");
  const std::string name = path("in.dat");
  // Keeps a duplicate of standard input so that it can be put back. The system gives out the
  // lowest free descriptor, so after the close the next open receives 0.
  const int saved = ::dup(0);
  ASSERT_GE(saved, 0);
  ::close(0);
  int64_t ierr = -7;
  // Called directly because the fixture's open() captures output, which opens a temporary file
  // that would take descriptor 0 first.
  kx::open_imfile(6, name, 0, ierr);
  const std::int32_t fd = kx::lun_descriptor(6);
  char c[3] = {};
  int64_t status = -7;
  kx::read_imfile_at(6, 2, 2, c, status);
  int64_t unit = 6;
  kx::close_imfile(unit);
  // Results are only collected up to this point and checked after the restore. A failing ASSERT
  // returns at once and would leave the process without its standard input.
  const std::int32_t after = kx::lun_descriptor(6);
  ::dup2(saved, 0);
  ::close(saved);
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(fd, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(c, 2), "yz");
  EXPECT_EQ(unit, 6);
  EXPECT_EQ(after, kx::kUnitNotOpen);
}

// ---- chunks --------------------------------------------------------------------------------------

TEST(IoClibChunks, LargeTransfersAreSplitIntoChunksOfTwoToTheThirty) {
  const int64_t g = kx::kImfileChunkBytes;
  ASSERT_EQ(g, int64_t{1} << 30);
  std::vector<std::pair<int64_t, int64_t>> calls;
  // Pretends that each request was transferred in full, so sizes over 3 GiB can be tried without
  // memory or a file. The recorded pairs are the offset reached so far and the bytes asked for.
  auto whole = [&](int64_t done, int64_t count) -> int64_t {
    calls.emplace_back(done, count);
    return count;
  };
  auto r = kx::io_detail::transfer_in_chunks(3 * g + 5, g, whole);
  EXPECT_EQ(r.end, kx::io_detail::TransferEnd::kDone);
  EXPECT_EQ(r.done, 3 * g + 5);
  EXPECT_EQ(calls, (std::vector<std::pair<int64_t, int64_t>>{{0, g}, {g, g}, {2 * g, g}, {3 * g, 5}}));

  calls.clear();
  // A transfer of zero bytes still makes one call, with a count of 0, and ends as done.
  r = kx::io_detail::transfer_in_chunks(0, g, whole);
  EXPECT_EQ(r.end, kx::io_detail::TransferEnd::kDone);
  EXPECT_EQ(calls, (std::vector<std::pair<int64_t, int64_t>>{{0, 0}}));
}

TEST(IoClibChunks, PartialInterruptedAndEndingCallsAreHandled) {
  // Partial transfers continue where they stopped; an interrupted call is repeated.
  std::vector<std::pair<int64_t, int64_t>> calls;
  bool interrupted = false;
  // Each call delivers one byte less than asked. The offsets go 0, 3, then 3 again after the
  // interruption, 6 and 9, where one byte remains. That last request must return 1, because 1 - 1
  // = 0 would mean end of file.
  auto r = kx::io_detail::transfer_in_chunks(10, 4, [&](int64_t done, int64_t count) -> int64_t {
    calls.emplace_back(done, count);
    if (!interrupted && done == 3) {
      interrupted = true;
      errno = EINTR;
      return -1;
    }
    return count == 1 ? 1 : count - 1;
  });
  EXPECT_EQ(r.end, kx::io_detail::TransferEnd::kDone);
  EXPECT_EQ(r.done, 10);
  EXPECT_EQ(calls, (std::vector<std::pair<int64_t, int64_t>>{
                       {0, 4}, {3, 4}, {3, 4}, {6, 4}, {9, 1}}));
  // The end of a file part-way, and a failing call.
  r = kx::io_detail::transfer_in_chunks(10, 4, [](int64_t done, int64_t count) -> int64_t {
    return done >= 6 ? 0 : count;
  });
  EXPECT_EQ(r.end, kx::io_detail::TransferEnd::kEndOfFile);
  EXPECT_EQ(r.done, 8);
  r = kx::io_detail::transfer_in_chunks(10, 4, [](int64_t, int64_t) -> int64_t {
    errno = EIO;
    return -1;
  });
  EXPECT_EQ(r.end, kx::io_detail::TransferEnd::kFailed);
  EXPECT_EQ(r.error, EIO);
  // The callback would signal end of file if it were asked, so kFailed shows that a negative size
  // is treated as an error of its own.
  r = kx::io_detail::transfer_in_chunks(-1, 4, [](int64_t, int64_t) -> int64_t { return 0; });
  EXPECT_EQ(r.end, kx::io_detail::TransferEnd::kFailed);
}

// ---- offsets beyond 4 GiB ------------------------------------------------------------------------

TEST_F(IoClib, TransfersBeyondFourGibibytesInASparseFile) {
  const int64_t four = int64_t{1} << 32;
  ASSERT_EQ(open(2, "sparse.img", 1), 0);
  const std::string across = "ACROSS-4GiB!";  // starts 6 bytes before the 4 GiB mark
  const std::string far = "six-gibibytes";
  int64_t ierr = -7, size = -7, offset = -7;
  // Position four - 5 is offset four - 6, so six of the twelve characters fall on each side of the
  // mark. An offset cut to 32 bits would put part of the text at the start of the file.
  kx::write_imfile_at(2, four - 5, static_cast<int64_t>(across.size()), across.data(), ierr);
  ASSERT_EQ(ierr, 0);
  // This is offset 6 GiB, counted from 1. The space in between is never written, so file systems
  // that support holes need very little disk for it.
  const int64_t far_pos = 6 * (int64_t{1} << 30) + 1;
  kx::write_imfile_at(2, far_pos, static_cast<int64_t>(far.size()), far.data(), ierr);
  ASSERT_EQ(ierr, 0);
  kx::file_size(2, size, ierr);
  EXPECT_EQ(size, far_pos - 1 + static_cast<int64_t>(far.size()));

  std::string back(across.size(), '?');
  kx::read_imfile_at(2, four - 5, static_cast<int64_t>(back.size()), back.data(), ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(back, across);
  kx::get_file_position(2, offset, ierr);
  // Six bytes past the mark: the positioned read must leave the full 64-bit position behind for
  // the sequential read that follows.
  EXPECT_EQ(offset, four - 6 + static_cast<int64_t>(across.size()));
  back.assign(4, '?');
  kx::read_imfile(2, 4, back.data(), ierr);  // the hole behind it reads as zeros
  EXPECT_EQ(back, std::string(4, '\0'));
  back.assign(far.size(), '?');
  // Subtracting 1 turns the position counted from 1 into the offset counted from 0 that
  // set_file_position expects.
  kx::set_file_position(2, far_pos - 1, ierr);
  kx::read_imfile(2, static_cast<int64_t>(far.size()), back.data(), ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(back, far);
  const std::string out = capture([&] { kx::read_imfile_at(2, size + 1, 1, back.data(), ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(out, "\n **ERROR: Reading beyond end of file (c_read_imfile_at)\n          File position = " +
                     std::to_string(size) + " \n");
  int64_t unit = 2;
  kx::close_imfile(unit);
  fs::remove(path("sparse.img"));
}

// ---- locks ---------------------------------------------------------------------------------------

TEST_F(IoClib, FailedLockReleaseIsReportedApartFromTheWrite) {
  ASSERT_EQ(open(2, "lock.img", 1), 0);
  kx::c_set_mpi_(7);
  // Lets the lock be taken and fails its release, which separates the two results: ierr concerns
  // the data and unlock the release. The 7 set above is the process number in the warning.
  kx::io_detail::set_lock_call([](int, bool take, std::int64_t, std::int64_t) -> int {
    if (take) return 0;
    errno = EBADF;
    return -1;
  });
  int64_t ierr = -7, unlock = -7;
  const std::string out = capture([&] { kx::write_imfile_at(2, 3, 4, "DATA", ierr, unlock); });
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(unlock, 1);
  EXPECT_EQ(out, "\n **WARNING: Cannot release lock on " + path("lock.img") +
                     " process 7 (c_write_imfile_at)\n          Bad file descriptor\n");
  // Position 3 leaves two zero bytes in front. The data is in the file although the lock could not
  // be released.
  EXPECT_EQ(slurp(path("lock.img")), std::string("\0\0DATA", 6));
}

TEST_F(IoClib, RefusedLockWritesNothingAndGivesTheLockManagerHint) {
  ASSERT_EQ(open(2, "nfs.img", 1), 0);
  kx::c_set_mpi_(3);
  static std::vector<std::pair<std::int64_t, std::int64_t>> requests;
  // The list is static, so it would keep old entries if the test were repeated in the same
  // process.
  requests.clear();
  kx::io_detail::set_lock_call([](int, bool take, std::int64_t start, std::int64_t length) -> int {
    // Records requests to take and to release alike. The single entry expected below therefore
    // also shows that no release is attempted for a lock that was never obtained.
    requests.emplace_back(start, length);
    if (!take) return 0;
    errno = ENOLCK;
    return -1;
  });
  int64_t ierr = -7, unlock = -7;
  const std::string out = capture([&] { kx::write_imfile_at(2, 11, 4, "DATA", ierr, unlock); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(unlock, 0);
  // The number behind ENOLCK differs between systems, so it is put in from the constant.
  EXPECT_EQ(out, "\n **ERROR: Failure on process 3 with error " + std::to_string(ENOLCK) +
                     ": (c_write_imfile_at)\n          No locks available\n"
                     "          The file is an NFS file, and either the client\n"
                     "          or server system is not running rpc.lockd, which\n"
                     "          is the NFS lock manager.\n\n");
  EXPECT_EQ(slurp(path("nfs.img")), "");
  // Locking asks for exactly the range to be written; sequential writes never lock.
  EXPECT_EQ(requests, (std::vector<std::pair<std::int64_t, std::int64_t>>{{10, 4}}));
  // The hook would still refuse a lock, so the success of this write and the unchanged request
  // count show that it never asked for one.
  kx::write_imfile(2, 2, "ab", ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(requests.size(), 1u);
}

// ---- parallel file input and output --------------------------------------------------------------

TEST_F(IoClib, ParallelFileSwitchStopsOpeningAndRefusesTransfers) {
  put(path("m.dat"), "abcd");
  // Opened before the switch is set, because opening with it on ends the process. That leaves an
  // open unit on which the read can be refused, with the buffer untouched.
  ASSERT_EQ(open(2, "m.dat", 0), 0);
  kx::mpi_module.use_mpi_io = true;
  char buf[4] = {'?', '?', '?', '?'};
  int64_t ierr = 0;
  kx::read_imfile_at(2, 1, 4, buf, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(buf[0], '?');
  const std::string name = path("n.dat");
  // The statement runs in a child process, so the exit with code 1 does not end the test program.
  // The empty pattern accepts any error output.
  EXPECT_EXIT(
      {
        int64_t e = 0;
        kx::open_imfile(3, name, 1, e);
      },
      testing::ExitedWithCode(1), "");
  // TearDown closes the units before it resets the switch, so turning it off here lets that
  // closing run in the normal mode.
  kx::mpi_module.use_mpi_io = false;
}

}  // namespace
