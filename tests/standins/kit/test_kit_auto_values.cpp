// The stand-ins read their ".auto" files by the front end's own line rule: the kit's defaults and
// the front end's loaders give the same entries, also for carriage returns and empty keys.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kit/standin.h"
#include "shell/auto_line.h"

TEST(KitAutoValues, TheFrontEndsLineRule) {
  const std::string text =
      "MODE_CENTRING: SELF ! comment\r\n"
      "MODE_CENTRING : TOTSUM\n"
      "NAS:   YES   ! use NAS\r\n"
      ": no key\n"
      "\r\n"
      "\n"
      "BANDPASS3: 0.5 ! x: y\n"
      "NOCOLON ! comment\r\n"
      "N_ITER_CENTRING: 7.9\n"
      "SIGMA_NEW: abc";
  const standin::AutoValues kit = standin::AutoValues::parse(text);
  EXPECT_EQ(kit.entries(), autoValuesEntries(text));
  const std::map<std::string, std::string> want = {
      {"MODE_CENTRING", "SELF"}, {"MODE_CENTRING ", "TOTSUM"}, {"NAS", "YES"},       {"BANDPASS3", "0.5"},
      {"NOCOLON ! comment", "NOCOLON"}, {"N_ITER_CENTRING", "7.9"}, {"SIGMA_NEW", "abc"}};
  EXPECT_EQ(kit.entries(), want);
  EXPECT_EQ(kit.integer("N_ITER_CENTRING", 5), 7);
  EXPECT_EQ(kit.real("SIGMA_NEW", 10), 0);
  EXPECT_EQ(kit.real("RAD_CIRC", 0.8), 0.8);
  EXPECT_FALSE(kit.has(""));
}

TEST(KitAnswerNumbers, WholeTextAsOneFiniteNumber) {
    double v = 0;
    for (const char* good : {"0.5", "-3", "1e4 ", "  7"}) EXPECT_TRUE(standin::answerNumber(good, v)) << good;
    EXPECT_TRUE(standin::answerNumber("2.5\t", v));
    EXPECT_EQ(v, 2.5);
    for (const char* bad : {"", "x", "1,2", "3 4", "nan", "inf", "1e999"}) EXPECT_FALSE(standin::answerNumber(bad, v)) << bad;
}
