// The reservation block of the display and of vector graphics, as the dialogue's abort uses it.
#include "display/displib1.h"
#include "display/graphlib.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Reservation : public testing::Test {
 protected:
  void SetUp() override { kx::d_g_res = kx::DGRes{}; }
  void TearDown() override { kx::d_g_res = kx::DGRes{}; }
};

TEST_F(Reservation, NothingIsReservedWhenTheProgramStarts) {
  const kx::DGRes fresh;
  EXPECT_FALSE(fresh.display_reserved);
  EXPECT_FALSE(fresh.graphics_reserved);
  EXPECT_EQ(fresh.windows, 0);
}

// Each release counts one window off; the flags go only when no window is left, and the status
// stays what the caller had because nothing is sent to a display.
TEST_F(Reservation, ReleaseCountsWindowsDown) {
  struct Case {
    std::int64_t windows_before;
    bool display_after, graphics_after;
    std::int64_t windows_after;
  };
  for (const Case& c : {Case{2, true, true, 1}, Case{1, false, false, 0}, Case{0, false, false, -1}}) {
    SCOPED_TRACE(c.windows_before);
    kx::d_g_res = kx::DGRes{c.windows_before > 0, c.windows_before > 0, c.windows_before};
    std::int64_t ierr = 42;
    testing::internal::CaptureStdout();
    kx::reldisp(-1, ierr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ierr, 42);
    EXPECT_EQ(kx::d_g_res.display_reserved, c.display_after);
    EXPECT_EQ(kx::d_g_res.graphics_reserved, c.graphics_after);
    EXPECT_EQ(kx::d_g_res.windows, c.windows_after);
  }
}

TEST_F(Reservation, EndOfGraphicsOnAPlaceholderDeviceIsQuiet) {
  // A device that did not start (4 to 7) has nothing to end; only the channel comes back 0.
  kx::ig_com.ndev = 5;
  std::int64_t channel = -1;
  testing::internal::CaptureStdout();
  kx::exgraph(channel);
  kx::exgraph(-1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(channel, 0);
  EXPECT_FALSE(kx::d_g_res.display_reserved);
  EXPECT_FALSE(kx::d_g_res.graphics_reserved);
  kx::ig_com = kx::IgCom{};
}

}  // namespace
