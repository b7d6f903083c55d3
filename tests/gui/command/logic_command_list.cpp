// The command list, the look-up answers, the list keys and the choice by Enter.
#include "command/command_list.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandList, DropsUnusableLinesAndKeepsTheOrder) {
    // Four of the eight lines are dropped: the blank one, the one with a single word, the "none
    // none" one and the "misc varsden" one. The word "varsden" alone does not drop a line, since
    // OTHER-VARS under "util" stays. Leading blanks, tabs and runs of blanks only separate words.
    const std::string printOut =
        "  ZETA  threed volcmp\n"
        "\n"
        "LONELY\n"
        "INDEX-ONLY none none\n"
        "VARS misc varsden\n"
        "ALPHA-B misc opsearch F O\n"
        "\tMISC-ONLY   misc\n"
        "OTHER-VARS util varsden\n";
    const std::vector<CommandEntry> list = readCommandList(printOut);
    // A wrong size ends the test here, because the entries below are indexed without a check.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], (CommandEntry{"ZETA", "threed", "volcmp"}));
    EXPECT_EQ(list[1], (CommandEntry{"ALPHA-B", "misc", "opsearch", "F", "O"}));
    EXPECT_EQ(list[2], (CommandEntry{"MISC-ONLY", "misc"}));
    EXPECT_EQ(list[3][0], "OTHER-VARS");
    EXPECT_TRUE(readCommandList("").empty());
}

TEST(CommandList, LookupAnswers) {
    struct Case {
        const char* name;
        std::string printOut, field;
        LookupOutcome::Kind kind;
        std::string key, fill;
    };
    // A scroll key is in upper case and stops before the first "-": "fx-two x y" gives "FX", while
    // "FX2FX fx2fx fx2fx" has no "-" and stays whole. The typed text matters too: "fx" fills in
    // the full name, but "FX2FX", already the full name, only scrolls.
    const std::vector<Case> cases = {
        {"unique match fills", " *\n FX2FX fx2fx fx2fx\n", "fx", LookupOutcome::Fill, "", "FX2FX"},
        {"several matches scroll", "# FOURIER-SHELL threed volcmp\n", "F", LookupOutcome::Scroll, "FOURIER", ""},
        {"several matches on the next line", "#\n  fx-two x y\n", "F", LookupOutcome::Scroll, "FX", ""},
        {"typed name letter for letter", "FX2FX fx2fx fx2fx\n", "FX2FX", LookupOutcome::Scroll, "FX2FX FX2FX FX2FX",
         ""},
        {"unknown", "Unknown command\n", "QQ", LookupOutcome::Unknown, "", ""},
        {"unusable lines skipped", "X none none\nY misc varsden\nB-C misc p\n", "b", LookupOutcome::Fill, "", "B-C"},
        {"nothing", "\n\n", "B", LookupOutcome::Nothing, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LookupOutcome o = readLookup(c.printOut, c.field);
        EXPECT_EQ(o.kind, c.kind);
        EXPECT_EQ(o.scrollKey, c.key);
        EXPECT_EQ(o.name, c.fill);
    }
    // List order decides, not the closest match: FOURIER-X in row 1 wins over the exact FOURIER in
    // row 2.
    EXPECT_EQ(firstRowWithPrefix({"ALPHA", "FOURIER-X", "FOURIER"}, "FOURIER"), 1);
    EXPECT_EQ(firstRowWithPrefix({"ALPHA"}, "Z"), -1);
}

TEST(CommandList, SingleLookupAndFullName) {
    // A "#" line is refused even though a complete command stands on it; a "*" line, as used
    // below, is passed over and the next line becomes the entry.
    EXPECT_TRUE(readSingleLookup("# FX2FX fx2fx fx2fx\n").refused);
    EXPECT_TRUE(readSingleLookup("Unknown command\n").refused);
    const SingleLookup s = readSingleLookup("*\nFX2FX fx2fx fx2fx\n");
    EXPECT_TRUE(s.found);
    EXPECT_EQ(s.entry, (CommandEntry{"FX2FX", "fx2fx", "fx2fx"}));
    EXPECT_FALSE(readSingleLookup("").found);
    EXPECT_EQ(readFullName("# A x y\nB-C misc p\n"), "B-C");
    // "Unknown command" settles the answer, so the usable line after it is not taken.
    EXPECT_EQ(readFullName("Unknown command\nB misc p\n"), "");
}

TEST(CommandList, EnterChoosesTheExactNameFirst) {
    const std::vector<CommandEntry> commands = {{"A-B", "misc", "ab"}, {"A-B-C", "misc", "abc"}, {"X", "d", "x"}};
    EXPECT_EQ(chooseByText(commands, "A-B-C"), 1);
    EXPECT_EQ(chooseByText(commands, "A-B"), 0);
    EXPECT_EQ(chooseByText(commands, "A-B-D"), 0);   // no exact name: the first prefix
    EXPECT_EQ(chooseByText(commands, "Q"), -1);
    // An empty text begins every name, yet it must choose nothing rather than row 0.
    EXPECT_EQ(chooseByText(commands, ""), -1);
}

TEST(CommandList, KeysMoveThroughTheList) {
    const std::vector<std::string> names = {"R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9",
                                            "R10", "R11", "R12", "R13", "R14"};
    struct Case {
        const char* name;
        ListKey key;
        int offset;
        std::string field, selected;
        bool scroll;
        int target, newOffset;
    };
    const int H = 25;
    const int visible = 5 * H;   // five rows shown: the last offset is 10 rows
    // An arrow key starts from the selected row only while the field still holds that row's name;
    // otherwise it starts from the top visible row, so offset 75 is row 3 and Up gives row 2 at
    // offset 50. The row reached goes to the top of the view, even past the last page offset (row
    // 14 at 350). Page keys give target -1, so they scroll without selecting, and stop at 0 and
    // 250.
    const std::vector<Case> cases = {
        {"up at the top selects the first", ListKey::Up, 0, "", "", true, 0, 0},
        {"up scrolled", ListKey::Up, 3 * H, "", "", true, 2, 2 * H},
        {"up from the selected", ListKey::Up, 0, "R4", "R4", true, 3, 3 * H},
        {"up from the first selected", ListKey::Up, 0, "R0", "R0", false, -1, 0},
        {"up with another text", ListKey::Up, 2 * H, "R", "R4", true, 1, H},
        {"down at the top selects the first", ListKey::Down, 0, "", "", true, 0, 0},
        {"down scrolled", ListKey::Down, 2 * H, "", "", true, 3, 3 * H},
        {"down from the selected", ListKey::Down, 0, "R4", "R4", true, 5, 5 * H},
        {"down on the last selected keeps it", ListKey::Down, 0, "R14", "R14", false, -1, 0},
        {"down scrolled past the end", ListKey::Down, 20 * H, "", "", true, 14, 14 * H},
        {"unknown selected", ListKey::Down, 0, "GONE", "GONE", false, -1, 0},
        {"page down", ListKey::PageDown, 0, "", "", true, -1, 10 * H},
        {"page down stops at the end", ListKey::PageDown, 4 * H, "", "", true, -1, 10 * H},
        {"page up stops at the top", ListKey::PageUp, 4 * H, "", "", true, -1, 0},
        {"page up", ListKey::PageUp, 10 * H, "R1", "R1", true, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ListMove m = moveInList(c.key, c.offset, H, names, c.field, c.selected, visible);
        EXPECT_EQ(m.scroll, c.scroll);
        EXPECT_EQ(m.target, c.target);
        // Without a scroll the offset has no meaning, so newOffset in those rows is only a filler.
        if (m.scroll) {
            EXPECT_EQ(m.offset, c.newOffset);
        }
    }
    EXPECT_FALSE(moveInList(ListKey::Down, 0, H, {}, "", "", visible).scroll);
    // A list shorter than the view: page keys stay at the top.
    EXPECT_EQ(moveInList(ListKey::PageDown, 0, H, {"A", "B"}, "", "", visible).offset, 0);
}

}  // namespace
