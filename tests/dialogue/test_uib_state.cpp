// The dialogue state: fixed text lengths the record layouts rely on, and the mode copy.
#include <gtest/gtest.h>

#include <string>

#include "dialogue/uib_state.h"

// Checks the values the global dialogue state starts with, then that get_inter_acc hands out the
// mode flags held in uib4. The first test resets nothing, so it relies on earlier tests in the
// same process leaving the globals at their starting values. The second overwrites uib4 and
// restores it at the end.
TEST(UibState, StartsBlankAndZeroWithTheDocumentedLengths) {
  EXPECT_EQ(kx::uib1.lun_add, 0);
  EXPECT_FALSE(kx::uib1.shadow);
  EXPECT_EQ(kx::uib2.file_acc, std::string(512, ' '));
  EXPECT_EQ(kx::uib2.file_add, std::string(512, ' '));
  EXPECT_FALSE(kx::uib3.first_pass);
  EXPECT_FALSE(kx::uib4.interactive || kx::uib4.accumulate || kx::uib4.batch || kx::uib4.gui_wrapper);
  EXPECT_EQ(kx::uib6.lun_protocol, 0);
  EXPECT_EQ(kx::uib7.lun_zuno_in + kx::uib7.lun_zuno_out, 0);
  EXPECT_EQ(kx::uib7.file_zuno, std::string(512, ' '));
  EXPECT_EQ(kx::default_answers_module.file_dff, std::string(80, ' '));
  EXPECT_FALSE(kx::default_answers_module.loaded);
  EXPECT_EQ(kx::default_answers_module.numentries, 0);
  ASSERT_EQ(kx::default_answers_module.deftabel.size(), 200u);
  for (const std::string& entry : kx::default_answers_module.deftabel) EXPECT_EQ(entry, std::string(540, ' '));
  EXPECT_FALSE(kx::mpi_module.use_mpi || kx::mpi_module.use_mpi_io);
  EXPECT_EQ(kx::mpi_module.num_hosts + kx::mpi_module.lun_mpi, 0);
}

TEST(UibState, GetInterAccCopiesTheModeFlags) {
  const kx::Uib4 saved = kx::uib4;
  // The four low bits set the four flags, covering all 16 combinations; bits = 5 sets the first
  // and third.
  for (int bits = 0; bits < 16; ++bits) {
    kx::uib4 = {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
    // Each variable starts as the opposite of the expected value, so a flag that is not copied
    // fails.
    bool interactive = (bits & 1) == 0, accumulate = (bits & 2) == 0, batch = (bits & 4) == 0;
    kx::get_inter_acc(interactive, accumulate, batch);
    EXPECT_EQ(interactive, kx::uib4.interactive);
    EXPECT_EQ(accumulate, kx::uib4.accumulate);
    EXPECT_EQ(batch, kx::uib4.batch);
  }
  kx::uib4 = saved;
}
