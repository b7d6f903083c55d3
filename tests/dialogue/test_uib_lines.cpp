// Telling text lines from lines of numbers.
#include "dialogue/uib_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Runs is_text over a table of lines and checks the kind it reports: 0 for a blank line, 2 for a
// line made up only of numbers, 1 for the rest.
TEST(IsText, KindOfLine) {
    const std::vector<std::pair<std::string, std::int64_t>> cases = {
        {"", 0},           {"      ", 0},      {std::string("\t \0", 3), 0},
        {"12.5, 3", 2},    {"-4.", 2},         {"  +1 2  ", 2},
        {".5", 2},         {"1,", 2},          {"3", 2},
        {"A 12", 1},       {"12 A", 1},        {".", 1},
        {"1 .", 1},        {"-", 1},           {"1e", 1},
        {"#1 2", 1},       {"Resolution 0.5", 1},
    };
    for (const auto& [line, kind] : cases) {
        // Starts at -1, which is no kind, so a call that leaves k unset fails the check.
        std::int64_t k = -1;
        kx::is_text(line, k);
        EXPECT_EQ(k, kind) << '"' << line << '"';
    }
}

}  // namespace
