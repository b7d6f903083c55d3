// The factorisation of the transposition buffer of the out-of-core transforms.
#include "fft/3d_fftlib.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"

namespace kx {
namespace {

using Factors = std::array<std::int64_t, kMaxTransposeFactors>;

using kx::testing_common::printed;

// The first entries given, the rest of the 20 zero.
Factors list_of(std::vector<std::int64_t> head) {
  Factors f{};
  for (std::size_t i = 0; i < head.size(); ++i) f[i] = head[i];
  return f;
}

struct WorkerCase {
  std::int64_t maxbuff, nrec, seclen, lblock;
  std::int64_t count;
  std::vector<std::int64_t> factors;
};

// Image lines: seclen complex elements of lblock = 2 doubles; volume sections alike.
const std::vector<WorkerCase> kWorkerCases = {
    {66, 1000, 1, 2, 3, {25, 20, 2}},          // room for 33
    {20, 10, 1, 2, 1, {10}},                    // all fit
    {2048, 1024, 1, 2, 1, {1024}},
    {1200, 1024, 1, 2, 2, {512, 2}},            // room for 600
    {800, 502, 1, 2, 2, {251, 2}},              // room for 400
    {400, 502, 1, 2, -1, {2}},                  // room for 200: 2, then 251 does not fit
    {100, 97, 1, 2, 0, {}},                     // a prime above the room
    {100, 194, 1, 2, -1, {2}},                  // 2 found, then 97 does not fit
    {5, 8, 3, 2, 0, {}},                        // less than one record fits
    {5, 1, 3, 2, 0, {}},
    {4, 1 << 21, 1, 2, -20, std::vector<std::int64_t>(20, 2)},  // 21 passes do not fit the list
    {4, 1 << 20, 1, 2, 20, std::vector<std::int64_t>(20, 2)},   // 20 do
    {163840, 100, 64, 256, 2, {10, 10}},        // sections of 64 lines of 128 complex values
    {-100, 12, 1, 2, 0, {}},                    // a negative buffer holds nothing
    {1000000, 999983, 1, 2, 0, {}},             // a large prime: no factor fits, found quickly
};

TEST(Factor, GreedyFactorsForOneBuffer) {
  for (const auto& c : kWorkerCases) {
    for (const bool volume : {false, true}) {
      Factors f;
      f.fill(-7);
      std::int64_t count = 99;
      printed([&] {
        if (volume) {
          factor_3d(c.maxbuff, c.nrec, c.seclen, f, count, c.lblock);
        } else {
          factor(c.maxbuff, c.nrec, c.seclen, f, count, c.lblock, false);
        }
      });
      EXPECT_EQ(count, c.count) << c.nrec << " records, buffer " << c.maxbuff << (volume ? " (3D)" : "");
      EXPECT_EQ(f, list_of(c.factors)) << c.nrec << " records, buffer " << c.maxbuff << (volume ? " (3D)" : "");
    }
  }
}


TEST(Factor, FailureMessages) {
  Factors f{};
  std::int64_t count = 0;
  EXPECT_EQ(printed([&] { factor_3d(100, 97, 1, f, count, 2); }),
            "\n **ERROR: No factorization possible with this buffer (FACTOR_3D)\n");
  EXPECT_EQ(printed([&] { factor(100, 97, 1, f, count, 2, true); }),
            " **No factorization possible with this buffer\n");
  EXPECT_EQ(printed([&] { factor(100, 97, 1, f, count, 2, false); }), "");
  // A zero record size of an image finds nothing, without a message.
  for (const auto& [seclen, lblock] : {std::pair<std::int64_t, std::int64_t>{0, 2}, {4, 0}}) {
    count = 5;
    EXPECT_EQ(printed([&] { factor(100, 97, seclen, f, count, lblock, true); }), "");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(f, Factors{});
  }
}

// Runs `call` in a child whose standard output goes to stderr, so that the death test can
// match what it printed.
template <class F>
void expect_stop(F call, const std::string& pattern) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        call();
        flush_all_units();
      },
      testing::ExitedWithCode(1), pattern);
}

TEST(FactorDeathTest, ZeroRecordSizeOfAVolumeStops) {
  Factors f{};
  std::int64_t count = 0;
  expect_stop([&] { factor_3d(100, 10, 4, f, count, 0); },
              "\n \\*\\*ERROR: LBLOCK is zero \\(FACTOR_3D\\)\n.*FACTOR_3D");
  expect_stop([&] { factor_3d(100, 10, 0, f, count, 2); },
              "\n \\*\\*ERROR: Length of image line is zero \\(FACTOR_3D\\)\n.*FACTOR_3D");
  std::int64_t multiple = 0;
  expect_stop([&] { opt_3d_factor(100, 10, 4, f, count, multiple, 0, false); }, "LBLOCK is zero");
}

TEST(FactorDeathTest, VolumeWithoutFactorisationStops) {
  Factors f{};
  std::int64_t count = 0, multiple = 0;
  expect_stop([&] { opt_3d_factor(100, 97, 1, f, count, multiple, 2, false); },
              "\n \\*\\*ERROR: No factorization possible with this buffer \\(FACTOR_3D\\)\n"
              " Number of sections :   97 by     1 cannot be factorized with buffer size:      100\n"
              "\n \\*\\*ERROR: An error occurred in program/subroutine OPT_3D_FACTOR");
}

struct ChooserCase {
  std::int64_t maxbuff, nrec, seclen, lblock;
  std::int64_t count, multiple;
  std::vector<std::int64_t> factors;
};

const std::vector<ChooserCase> kChooserCases = {
    {2048, 1024, 1, 2, 1, 1, {1024}},      // all fit
    {1200, 1024, 1, 2, 2, 18, {32, 32}},   // 512 2, 256 4, 128 8, 64 16, 32 32, then 3 factors
    {800, 502, 1, 2, 2, 1, {251, 2}},      // try 2 finds nothing; try 1 stands
    {66, 1000, 1, 2, 3, 3, {10, 10, 10}},  // 25 20 2, 10 10 10 (rooms 16, 11), then 8 5 5 5
    {1000000, 1000000, 1, 2, 2, 100, {5000, 200}},  // two factors down to room for 5000
    {163840, 100, 64, 256, 2, 1, {10, 10}},
};

TEST(OptFactor, ChoosesTheMostEvenSplitWithTheFewestPasses) {
  for (const auto& c : kChooserCases) {
    for (const bool volume : {false, true}) {
      Factors f;
      f.fill(-7);
      std::int64_t count = 99, multiple = -1;
      const std::string out = printed([&] {
        if (volume) {
          opt_3d_factor(c.maxbuff, c.nrec, c.seclen, f, count, multiple, c.lblock, false);
        } else {
          optfactor(c.maxbuff, c.nrec, c.seclen, f, count, multiple, c.lblock, false);
        }
      });
      const std::string what = std::to_string(c.nrec) + " records, buffer " + std::to_string(c.maxbuff) +
                               (volume ? " (3D)" : "");
      EXPECT_EQ(count, c.count) << what;
      EXPECT_EQ(multiple, c.multiple) << what;
      EXPECT_EQ(f, list_of(c.factors)) << what;
      // A smaller buffer that finds nothing only ends the search: no error in the print-out.
      EXPECT_EQ(out, "") << what;
    }
  }
}

TEST(OptFactor, PrintedTries) {
  Factors f{};
  std::int64_t count = 0, multiple = 0;
  std::string out = printed([&] { optfactor(1200, 1024, 1, f, count, multiple, 2, true); });
  EXPECT_TRUE(out.starts_with("\n NOW Factorizing in OPTFACT:\n"
                              " Try number : 1.  Factorized with  2 factors :  512    2\n"
                              " Try number : 2.  Factorized with  2 factors :  256    4\n"))
      << out;
  EXPECT_NE(out.find(" Try number :18.  Factorized with  2 factors :   32   32\n"), std::string::npos);
  EXPECT_EQ(out.find("Try number :19"), std::string::npos);

  out = printed([&] { optfactor(2048, 1024, 1, f, count, multiple, 2, true); });
  EXPECT_EQ(out,
            "\n NOW Factorizing in OPTFACT:\n"
            " Image fits in CORE!\n"
            " Buffer size Needed    :     2048\n"
            " Number of lines (CORE):     1024\n");

  out = printed([&] { opt_3d_factor(163840, 10, 64, f, count, multiple, 256, true); });
  EXPECT_EQ(out.find(" 3D buffer needed        :"), 0u) << out;
  EXPECT_NE(out.find(" 163840\n 3D volume fits in core\n"), std::string::npos) << out;

  out = printed([&] { opt_3d_factor(800, 502, 1, f, count, multiple, 2, true); });
  EXPECT_EQ(out, " Try number : 1.  Factorized with  2 factors :  251    2\n");
  // The image worker reports the failed probe when asked to print.
  out = printed([&] { optfactor(800, 502, 1, f, count, multiple, 2, true); });
  EXPECT_EQ(out,
            "\n NOW Factorizing in OPTFACT:\n"
            " Try number : 1.  Factorized with  2 factors :  251    2\n"
            " **No factorization possible with this buffer\n");
}

TEST(OptFactor, ImageWithoutFactorisationReturns) {
  struct Case {
    std::int64_t maxbuff, nlines, linelength, lblock;
    std::string line;
  };
  const std::vector<Case> cases = {
      {100, 97, 1, 2, " Number of lines :   97 by     1 cannot be factorized with buffersize:      100\n"},
      {10, 512, 512, 2, " Number of lines :  512 by   512 cannot be factorized with buffersize:       10\n"},
      {100, 97, 1, 0, " Number of lines :   97 by     1 cannot be factorized with buffersize:      100\n"},
      // Numbers wider than their fields are written in full.
      {123456789, 1000003, 200, 2,
       " Number of lines :1000003 by   200 cannot be factorized with buffersize: 123456789\n"},
  };
  for (const auto& c : cases) {
    Factors f;
    f.fill(3);
    std::int64_t count = 99, multiple = 0;
    const std::string out =
        printed([&] { optfactor(c.maxbuff, c.nlines, c.linelength, f, count, multiple, c.lblock, false); });
    EXPECT_EQ(out, c.line);
    EXPECT_LE(count, 0);
    EXPECT_EQ(f, Factors{});
  }
}

}  // namespace
}  // namespace kx
