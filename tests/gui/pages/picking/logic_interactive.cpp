// The interactive-picking page's rules: the two runs' answers, the page keys as written and read
// back, and the restore's edge cases.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <string>
#include <unistd.h>
#include <vector>

#include "pages/common/page_keys.h"
#include "pages/picking/interactive_logic.h"
#include "store/project_file.h"

namespace {

using Answers = std::vector<std::string>;

// A project file in a folder of its own: its rewrites put their temporaries beside it, where no
// other test lists a folder.
struct ScratchProject {
    std::string dir;
    std::string path;
    ScratchProject() {
        // mkdtemp fills in the X's in place, so the template must be a writable array and not a
        // string literal.
        char name[] = "/tmp/kx_interactive_XXXXXX";
        if (::mkdtemp(name) != nullptr) dir = name;
        path = dir + "/project";
        // The unnamed stream closes at the end of this statement, so the line is on disk before a
        // test reads or rewrites the file. The project starts with no page keys.
        std::ofstream(path) << "0000_SINGLE_PARTICLES_ANALYIS:\n";
    }
    ~ScratchProject() {
        // The error_code overload reports a failed removal without throwing, which matters in a
        // destructor. The folder is removed only if it was created.
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

}  // namespace

TEST(InteractiveAnswers, CutAndFinalRuns) {
    // The box loses its fraction instead of being rounded: 256.9 gives 256, written twice as
    // "256,256".
    EXPECT_EQ(interactiveCutAnswers("mics", "run_int_picks.plt", 256.9),
              (Answers{"CUT_IMAGES", "INTERACTIVE_PICKING", "mics", "run_int_picks.plt", "256,256", "*"}));
    // With UseAll neither the flag nor the marked list reaches the answers.
    EXPECT_EQ(interactiveFinalAnswers("cut", FinalChoice::UseAll, true, "marked.plt"),
              (Answers{"EXTRACT_IMAGES", "INTERACTIVE_PICKING", "cut", "USE_ALL", "*"}));
    // The flag decides how the marked list is used: true makes it a list to EXCLUDE, false a list
    // to EXTRACT.
    EXPECT_EQ(interactiveFinalAnswers("cut", FinalChoice::ExtractGood, true, "marked.plt"),
              (Answers{"EXTRACT_IMAGES", "INTERACTIVE_PICKING", "cut", "PLT_LOCATIONS", "EXCLUDE", "marked.plt", "*"}));
    EXPECT_EQ(interactiveFinalAnswers("cut", FinalChoice::ExtractGood, false, "marked.plt"),
              (Answers{"EXTRACT_IMAGES", "INTERACTIVE_PICKING", "cut", "PLT_LOCATIONS", "EXTRACT", "marked.plt", "*"}));
    EXPECT_EQ(finalRunName(FinalChoice::UseAll), "useAllFinalParticlesRun");
    EXPECT_EQ(finalRunName(FinalChoice::ExtractGood), "extractFinalParticlesRun");
}

TEST(InteractiveState, KeysAsWrittenAndReadBack) {
    ScratchProject p;
    // The two flags differ, so keys 003 and 004 written in swapped order would fail the checks
    // below.
    InteractiveSettings s{"dir/mics", 256, false, true};
    ASSERT_TRUE(storePageKeys(p.path, interactivePageKeys(s, kUseAllRun)));
    EXPECT_EQ(readProjectFile(p.path, "PAGE_09_000_title"), "Pick Particles: Interactive Search");
    EXPECT_EQ(readProjectFile(p.path, "PAGE_09_001_input"), "dir/mics");
    EXPECT_EQ(readProjectFile(p.path, "PAGE_09_002_boxSizeBox"), "256");
    EXPECT_EQ(readProjectFile(p.path, "PAGE_09_003_selectBadMicrographsButton"), "0");
    EXPECT_EQ(readProjectFile(p.path, "PAGE_09_004_selectGoodMicrographsButton"), "1");
    EXPECT_EQ(readProjectFile(p.path, "PAGE_09_005_runButtonName"), "useAllFinalParticlesRun");
    // 256 is a size the restore keeps, so the settings come back equal and without a warning.
    const InteractiveRestore r = restoreInteractivePage(p.path, true);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.settings, s);
    EXPECT_FALSE(r.boxWarning);
    EXPECT_EQ(r.run, "useAllFinalParticlesRun");
}

TEST(InteractiveState, RestoreEdgeCases) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> keys;
        bool replay;
        bool ok;
        // The number of the key that stopped the restore, as in PAGE_09_002 for 2, or -1 when it
        // succeeds.
        int failedAt;
        // Compared only where the restore gets past the box; the 200 in the rows refused earlier
        // is not checked.
        double box;
        bool warned;
    };
    // The box of 250 is deliberately one that gets replaced, so rows that keep it expect 256 and a
    // warning.
    const std::vector<std::pair<const char*, const char*>> full = {
        {"PAGE_09_000_title", "Pick Particles: Interactive Search"}, {"PAGE_09_001_input", "mics"},
        {"PAGE_09_002_boxSizeBox", "250"}, {"PAGE_09_003_selectBadMicrographsButton", "1"},
        {"PAGE_09_004_selectGoodMicrographsButton", "0"}, {"PAGE_09_005_runButtonName", "extractParticlesRun"}};
    auto without = [&](const char* key) {
        auto k = full;
        // Wrapping the key in a string compares the text; two const char pointers would compare
        // addresses.
        std::erase_if(k, [key](const auto& e) { return std::string(e.first) == key; });
        return k;
    };
    // Replaces the value of a key already in the full list; an unknown key would leave the copy
    // unchanged.
    auto with = [&](const char* key, const char* value) {
        auto k = full;
        for (auto& e : k)
            if (std::string(e.first) == key) e.second = value;
        return k;
    };
    // The title and the run are needed in opposite cases: a missing title is refused only when not
    // replaying, a missing run only when replaying.
    const Case cases[] = {
        {"250 snapped to 256 with the warning", full, true, true, -1, 256, true},
        {"256 silent", with("PAGE_09_002_boxSizeBox", "256"), true, true, -1, 256, false},
        {"5000 to 4096", with("PAGE_09_002_boxSizeBox", "5000"), false, true, -1, 4096, true},
        {"no title: refused unless replaying", without("PAGE_09_000_title"), false, false, 0, 200, false},
        {"no title, replaying", without("PAGE_09_000_title"), true, true, -1, 256, true},
        {"no input", without("PAGE_09_001_input"), true, false, 1, 200, false},
        {"no box", without("PAGE_09_002_boxSizeBox"), true, false, 2, 200, false},
        {"a box that is no number", with("PAGE_09_002_boxSizeBox", "big"), true, false, 2, 200, false},
        {"no run, replaying", without("PAGE_09_005_runButtonName"), true, false, 5, 256, true},
        {"no run, not replaying", without("PAGE_09_005_runButtonName"), false, true, -1, 256, true},
    };
    for (const Case& c : cases) {
        // A new project for each row, so a key written for one row cannot stand in for one missing
        // from the next.
        ScratchProject p;
        for (const auto& [k, v] : c.keys) writeProjectFile(p.path, k, v);
        const InteractiveRestore r = restoreInteractivePage(p.path, c.replay);
        EXPECT_EQ(r.ok, c.ok) << c.what;
        EXPECT_EQ(r.failedAt, c.failedAt) << c.what;
        // The run is key 5 and the box key 2, so a restore that fails on the run has already
        // settled the box: 250 has become 256, with its warning, although ok is false.
        if (c.ok || c.failedAt == 5) {
            EXPECT_EQ(r.settings.boxSize, c.box) << c.what;
            EXPECT_EQ(r.boxWarning.has_value(), c.warned) << c.what;
        }
    }
    ScratchProject p;
    for (const auto& [k, v] : full) writeProjectFile(p.path, k, v);
    // The loop checks only whether a warning is present; this pins its text, the size as read
    // first and then the size used.
    EXPECT_EQ(*restoreInteractivePage(p.path, true).boxWarning,
              "WARNING\n\nThe box size (read from the project file) 250\nhas been superseded by a factorisable size 256.");
}
