// The colour tables: the installed "DS:" files read back, malformed table files, and the table
// changed by brightness and contrast from a screen position.
#include "display/disp_lut.h"
#include "display/displib2.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// The braces zero the three channels, so entries that getlut leaves alone read as 0.
struct Table {
  kx::LutChannel r{}, g{}, b{};
};

// The print-out is captured and handed back, so that a caller can compare it or show it with a
// failed check. The status goes through the caller's variable, whose starting value therefore
// matters.
Table read_table(const std::string& path, std::int64_t& ierr, std::string& printed) {
  Table t;
  testing::internal::CaptureStdout();
  kx::getlut(t.r, t.g, t.b, path, ierr);
  printed = testing::internal::GetCapturedStdout();
  return t;
}

// The layout follows from the table size: 3 channels of 256 entries are 768 numbers, written in
// fields of four characters, 19 to a line. That makes 40 lines of 19 * 4 = 76 characters, holding
// 760 numbers, and a last line of 8 * 4 = 32.
TEST(ColourTables, EveryShippedFileHasTheTableLayoutAndItsShape) {
  const fs::path dir = fs::path(KX_INSTALL_ROOT) / "ds";
  ASSERT_EQ(kx::shipped_lut_names().size(), 17u);
  for (const std::string& name : kx::shipped_lut_names()) {
    SCOPED_TRACE(name);
    const fs::path file = dir / (name + ".dat");
    std::ifstream in(file);
    // A fatal check, as the line checks and the table below mean nothing without the file; it ends
    // the whole test, not just this name.
    ASSERT_TRUE(in) << file;
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 41u);
    for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(lines[i].size(), 76u);
    EXPECT_EQ(lines[40].size(), 32u);

    // Starting from -1 makes sure that the 0 checked below was really written by getlut.
    std::int64_t ierr = -1;
    std::string printed;
    const Table t = read_table(file.string(), ierr, printed);
    ASSERT_EQ(ierr, 0) << printed;
    EXPECT_EQ(printed, "");
    // The name carries the rule: tables beginning with bw_ must have equal channels in all 256
    // entries, and the others must differ in at least one. A new table has to be named
    // accordingly.
    const bool bw = name.starts_with("bw_");
    std::set<int> levels;
    bool grey = true;
    for (int i = 0; i < 256; ++i) {
      for (int v : {t.r[i], t.g[i], t.b[i]}) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 255);
      }
      grey = grey && t.r[i] == t.g[i] && t.g[i] == t.b[i];
      // The red channel alone is collected; for the bw_ tables, where the counts are used, the
      // three channels are equal anyway.
      levels.insert(t.r[i]);
    }
    EXPECT_EQ(grey, bw);
    if (name == "bw_lin") {
      for (int i = 0; i < 256; ++i) EXPECT_EQ(t.r[i], i);
    }
    if (name == "bw_inv") {
      for (int i = 0; i < 256; ++i) EXPECT_EQ(t.r[i], 255 - i);
    }
    // Four levels evenly spaced from 0 to 255 lie 255 / 3 = 85 apart.
    if (name == "bw_q4") { EXPECT_EQ(levels, (std::set<int>{0, 85, 170, 255})); }
    if (name == "bw_q8") { EXPECT_EQ(levels.size(), 8u); }
    // These tables may not fall anywhere, which together with the two end values bounds all
    // entries. bw_compr runs from 64 to 191, the middle half of the range, instead of 0 to 255.
    if (name == "bw_log" || name == "bw_exp" || name == "bw_compr" || name == "bw_expan" || name == "bw_mid") {
      for (int i = 1; i < 256; ++i) EXPECT_GE(t.r[i], t.r[i - 1]) << i;
      EXPECT_EQ(t.r[0], name == "bw_compr" ? 64 : 0);
      EXPECT_EQ(t.r[255], name == "bw_compr" ? 191 : 255);
    }
    if (name == "bw_log") { EXPECT_GT(t.r[32], 32); }
    if (name == "bw_exp") { EXPECT_LT(t.r[128], 128); }
    // As the table never falls, these two entries fix both ends: 0 up to entry 95 and 255 from
    // entry 160 on, with the whole rise in between.
    if (name == "bw_mid") {
      EXPECT_EQ(t.r[95], 0);
      EXPECT_EQ(t.r[160], 255);
    }
    if (name == "c_rgby") {  // black, ..., yellow, white
      EXPECT_EQ((std::array<int, 3>{t.r[0], t.g[0], t.b[0]}), (std::array<int, 3>{0, 0, 0}));
      EXPECT_EQ((std::array<int, 3>{t.r[204], t.g[204], t.b[204]}), (std::array<int, 3>{255, 255, 0}));
      EXPECT_EQ((std::array<int, 3>{t.r[255], t.g[255], t.b[255]}), (std::array<int, 3>{255, 255, 255}));
    }
  }
}

class MalformedTable : public testing::TestWithParam<std::pair<const char*, std::string>> {};

// Makes count fields, 19 to a line as in the installed files. The last line gets its line end here
// unless it was full and already has one, so numbers(760) is exactly 40 lines with no blank line
// after them.
std::string numbers(int count, const char* field = "   7") {
  std::string s;
  for (int i = 0; i < count; ++i) {
    s += field;
    if (i % 19 == 18) s += '\n';
  }
  return count % 19 == 0 ? s : s + "\n";
}

// Each file is refused with the reading message and status 1, and the caller's table is kept.
TEST(ColourTables, MalformedFilesAreRefused) {
  const fs::path dir = fs::path(testing::TempDir()) / "kx_lut_bad";
  fs::create_directories(dir);
  // The first two files have too few numbers. The other three reach the full 768 fields (100 + 1 +
  // 667, or 1 + 767), so their count alone does not give them away; the fault is the letter or the
  // value outside 0 to 255.
  const std::pair<const char*, std::string> cases[] = {
      {"forty_lines", numbers(760)},
      {"empty", ""},
      {"letters", numbers(100) + "   x" + numbers(667)},
      {"too_large", " 300" + numbers(767)},
      {"negative", "  -1" + numbers(767)},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    const fs::path file = dir / (std::string(name) + ".dat");
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // getlut opens it.
    std::ofstream(file) << text;
    Table t;
    // A mark that a table being filled would overwrite; finding the 5 again shows that a refused
    // file leaves the caller's channel alone.
    t.r.fill(5);
    std::int64_t ierr = 0;
    testing::internal::CaptureStdout();
    // The name is passed with trailing blanks, while the expected message has it without them.
    kx::getlut(t.r, t.g, t.b, file.string() + "   ", ierr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n **ERROR: Cannot read look-up table in file " + file.string() + "\n");
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(t.r[0], 5);
  }
  // A complete file with one short line (blank fields read as 0) is accepted.
  const fs::path ok = dir / "short_line.dat";
  // The short first line still counts as 19 fields, so entries 2 to 18 of red become 0 and the 7s
  // start at entry 19. With 19 + 766 = 785 fields there is more than the 768 needed, and the last
  // blue entry is a 7.
  std::ofstream(ok) << "   1   2\n" + numbers(766);
  std::int64_t ierr = 1;
  std::string printed;
  const Table t = read_table(ok.string(), ierr, printed);
  EXPECT_EQ(ierr, 0) << printed;
  EXPECT_EQ(t.r[0], 1);
  EXPECT_EQ(t.r[2], 0);
  EXPECT_EQ(t.b[255], 7);

  std::int64_t status = 0;
  read_table((dir / "none.dat").string(), status, printed);
  EXPECT_NE(status, 0);
  EXPECT_TRUE(printed.ends_with("\n **ERROR: Cannot open file with look-up table: " + (dir / "none.dat").string() + "\n"))
      << printed;
}

// intlut on a window of 512 lines by 768 columns with the linear table 0 ... 255 as input: the
// centre is line 257, column 385.
class ChangedTable : public testing::Test {
 protected:
  // Index 0 is window 1. The reset is needed because intlut keeps state between calls; without it
  // a test would depend on the one before.
  void SetUp() override {
    saved_ = kx::disp_module_devices;
    kx::disp_module_devices.nxpixel[0] = 512;
    kx::disp_module_devices.nypixel[0] = 768;
    for (int i = 0; i < 256; ++i) in_[i] = static_cast<std::int16_t>(i);
    kx::intlut_reset();
  }
  void TearDown() override {
    kx::disp_module_devices = saved_;
    kx::intlut_reset();
  }
  // The same table goes in for all three channels, so the three results must agree and one of them
  // can stand for all. No reset is done here: a caller that needs a fresh start does it itself.
  kx::LutChannel change(std::int64_t line, std::int64_t column) {
    Table out;
    std::int64_t ierr = 7;
    kx::intlut(in_, in_, in_, out.r, out.g, out.b, line, column, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(out.r, out.g);
    EXPECT_EQ(out.r, out.b);
    return out.r;
  }
  kx::DispDevices saved_;
  kx::LutChannel in_{};
};

TEST_F(ChangedTable, PositionsGiveBrightnessAndContrast) {
  struct Case {
    const char* what;
    std::int64_t line, column;
    std::vector<std::pair<int, int>> entries;  // (0-based entry, value)
  };
  // One column right of the centre each entry takes the input one lower, so 255 gives 254 and
  // entry 0 stays at 0; one column left is the reverse, held at 255. On the top line the slope is
  // one half: entry 128 gives 63 + 128 / 2 = 127, and entry 1 gives 63.5, rounded up to 64.
  const Case cases[] = {
      // On the centre line: a plain copy at the centre column, shifted by the brightness on
      // either side of it.
      {"centre", 257, 385, {{0, 0}, {1, 1}, {128, 128}, {255, 255}}},
      {"centre line, right of centre", 257, 386, {{0, 0}, {1, 0}, {2, 1}, {255, 254}}},
      {"centre line, left of centre", 257, 384, {{0, 1}, {1, 2}, {253, 254}, {254, 255}, {255, 255}}},
      // Far right: brightness 255, nearly everything takes input entry 1.
      {"far right", 257, 768, {{0, 0}, {200, 0}, {254, 0}, {255, 0}}},
      // Bottom edge: the highest contrast, a threshold at entry 128.
      {"bottom", 512, 385, {{0, 0}, {126, 0}, {127, 255}, {255, 255}}},
      // Top edge: the lowest contrast, the input range 63 ... 191 spread over all entries.
      {"top", 1, 385, {{0, 63}, {1, 64}, {2, 64}, {128, 127}, {255, 191}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kx::intlut_reset();
    const kx::LutChannel out = change(c.line, c.column);
    for (const auto& [entry, value] : c.entries) EXPECT_EQ(out[entry], value) << "entry " << entry;
    // Whatever the position, a rising input table must not come out falling anywhere.
    for (int i = 1; i < 256; ++i) EXPECT_GE(out[i], out[i - 1]) << i;
  }
}

TEST_F(ChangedTable, TheTableChangesContinuouslyAcrossTheCentreLine) {
  for (std::int64_t column : {200, 385, 400, 600}) {
    SCOPED_TRACE(column);
    const kx::LutChannel above = change(256, column);
    const kx::LutChannel on = change(257, column);
    const kx::LutChannel below = change(258, column);
    for (int i = 0; i < 256; ++i) {
      EXPECT_LE(std::abs(above[i] - on[i]), 2) << i;
      EXPECT_LE(std::abs(below[i] - on[i]), 2) << i;
    }
  }
}

// With no lines there is no centre to measure from, so the call must give status 1 and leave the
// output as it was, shown by the 9 that is still there.
TEST_F(ChangedTable, AWindowWithoutSizeIsRefused) {
  kx::disp_module_devices.nxpixel[0] = 0;
  Table out;
  out.r.fill(9);
  std::int64_t ierr = 0;
  kx::intlut(in_, in_, in_, out.r, out.g, out.b, 1, 1, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(out.r[0], 9);
}

}  // namespace
