// Option questions: the rows of the option list and the expansion of a choice to its option.
#include "dialogue/uib_questions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string fixed(const std::string& s, std::size_t n) {
    std::string t(n, ' ');
    t.replace(0, std::min(n, s.size()), s.substr(0, n));
    return t;
}

std::string trimmed(const std::string& s) {
    const auto end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::vector<std::string> option_list(const std::vector<std::string>& names, std::size_t length = 16) {
    std::vector<std::string> list;
    for (const std::string& n : names) list.push_back(fixed(n, length));
    return list;
}

TEST(UibOptionRows, OneRowIsTrimmedSeveralRowsAreColumns) {
    const auto abc = option_list({"ALPHA", "BETA", "GAMMA"});
    EXPECT_EQ(kx::uib_option_rows(abc, 3, 5), std::vector<std::string>{"  ALPHA  BETA  GAMMA"});

    // Twenty options of up to ten characters: 60 / 12 = 5 a row, each padded to ten.
    std::vector<std::string> names;
    for (int i = 1; i <= 20; ++i) names.push_back("OPT" + std::to_string(i));
    names[6] = "OPTIONSEVN";  // ten characters
    const auto twenty = option_list(names);
    const auto rows = kx::uib_option_rows(twenty, 20, 10);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "  OPT1        OPT2        OPT3        OPT4        OPT5      ");
    EXPECT_EQ(rows[1], "  OPT6        OPTIONSEVN  OPT8        OPT9        OPT10     ");
    for (const std::string& row : rows) EXPECT_EQ(row.size(), 2u + 5 * 12 - 2);

    // An option longer than a row still gets a row of its own; no options give no rows.
    const auto wide = option_list({std::string(70, 'W'), "B"}, 80);
    EXPECT_EQ(kx::uib_option_rows(wide, 2, 70).size(), 2u);
    EXPECT_TRUE(kx::uib_option_rows(wide, 0, 0).empty());
    // A count beyond the list is bounded by it.
    EXPECT_EQ(kx::uib_option_rows(abc, 99, 5).size(), 1u);
}

TEST(UibExpandOption, UnambiguousBeginningsBecomeTheOption) {
    struct Case {
        std::vector<std::string> options;
        std::string choice, expected;
    };
    const std::vector<Case> cases = {
        {{"ALPHA", "BETA", "GAMMA"}, "B", "BETA"},
        {{"ALPHA", "BETA", "GAMMA"}, "  GAM", "GAMMA"},  // left-justified first
        {{"ALPHA", "BETA", "GAMMA"}, "GAMMA", "GAMMA"},
        {{"ALPHA", "BETA", "GAMMA"}, "b", "b"},          // letters compared as they are
        {{"ALPHA", "BETA", "GAMMA"}, "DELTA", "DELTA"},  // no match: unchanged
        {{"ALPHA", "BETA", "GAMMA"}, "ALPHAS", "ALPHAS"},
        {{"ALPHA", "ALPINE"}, "AL", "AL"},                // two matches: unchanged
        {{"ALPHA", "ALPINE"}, "ALPH", "ALPHA"},
        {{"ALPHA", "ALPINE"}, "ALPI", "ALPINE"},
        {{"ONLY"}, "", "ONLY"},                           // the one option in use matches a blank
        {{"ALPHA", "BETA"}, "", ""},
    };
    for (const Case& c : cases) {
        const auto list = option_list(c.options);
        std::string choice = fixed(c.choice, 40);
        kx::uib_expand_option(choice, list, static_cast<std::int64_t>(list.size()));
        EXPECT_EQ(trimmed(choice), c.expected) << c.choice;
        EXPECT_EQ(choice.size(), 40u);
    }
    // Only the options in use count, and the choice keeps the room of its buffer.
    const auto list = option_list({"ALPHA", "ALPINE"});
    std::string choice = fixed("AL", 40);
    kx::uib_expand_option(choice, list, 1);
    EXPECT_EQ(trimmed(choice), "ALPHA");
    std::string small = fixed("AL", 3);
    kx::uib_expand_option(small, list, 1);
    EXPECT_EQ(small, "ALP");
}

}  // namespace
