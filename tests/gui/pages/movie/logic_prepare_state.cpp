// The micrograph-preparation page's keys in the project file: the dump of page 5 read back through
// the base's reader, whole numbers in full, a hand edit, the stops of a restore and the test-run
// radio entries.
#include "../../shell/logic_utilities_support.h"
#include "pages/common/page_keys.h"
#include "pages/movie/prepare_state.h"

using namespace gl_test;

namespace {

// The tests store a dump of page 5, alter single lines and restore it through the common key
// reader. Unlike a plain read, the restore also takes the input's record and a set of automatic
// values, and hands back pop-ups for the page to show besides its success and the key it stopped
// at.
class PreparePageKeys : public ScratchTest {
protected:
    std::string project() const { return (dir / "proj").string(); }
    void store(const PrepareValues& v) { ASSERT_TRUE(writePageKeys(project(), preparePageKeys(v, 5, kPrepareRunName).entries())); }
    void edit(const std::string& key, const std::optional<std::string>& value) {
        std::string text = slurp(dir / "proj"), out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            // The key must match in full up to its colon. A key that is not in the file is not
            // added, and without a value its line is left out.
            if (line.rfind(key + ":", 0) != 0) out += line + "\n";
            else if (value) out += key + ": " + *value + "\n";
        }
        spit(dir / "proj", out);
    }
    PrepareRestore restore(PrepareValues& v, const std::optional<PrepareRecord>& in = PrepareRecord{5, 4096, 4096, 1}) {
        // The entries built from v tell the reader the names of the keys to look for; the values
        // come from the file. The run name plays no part in the restore, so it is left empty.
        PageKeyReader keys(project(), preparePageKeys(v, 5, "").entries());
        return restorePrepareValues(keys, v, in, PrepareAuto{1024, 512, 0.05, 0.05, 0.25, 10, 5, 256});
    }
};

PrepareValues saved() {
    PrepareValues v;
    v.input = "run_aligned";
    v.mpiParallel = true;
    v.mpiNodes = 4;
    v.mpiNodesActive = true;
    v.resizeFirst = true;
    v.resizeFirstFactor = 4;
    v.filter = true;
    v.lfCut = 0.0125;
    v.remainingLF = 0.05;
    v.hfCut = 0.0625;
    v.sigmaNew = 10;
    v.outliers = false;
    v.outlierSigma = 5.5;
    v.invert = false;
    v.patches = true;
    v.patchSize.value = 512;
    v.resizeFinal = true;
    v.resizeFinalFactor = 2;
    v.testRun = PrepareTestRun::range;
    // Large enough to turn into "1e+06" under a stream's default six digits, which a whole-number
    // reader would cut to 1.
    v.testSingle.value = 1000000;
    v.rangeFirst.value = 3;
    // The largest 32-bit signed integer, the longest whole number the dump is tested with.
    v.rangeLast.value = 2147483647;
    return v;
}

}  // namespace

TEST_F(PreparePageKeys, TwentyFiveKeysWrittenAndReadBack) {
    // The file already holds lines of its own, and writing the page's keys must leave them in
    // place.
    spit(dir / "proj", "0000_SINGLE_PARTICLES_ANALYIS\n0110_MICROGRAPH_PREPARED: run_prepared\n");
    store(saved());
    const std::vector<std::string> want = {
        "PAGE_05_000_title: Prepare Micrographs",
        "PAGE_05_001_InputMicrograph: run_aligned",
        "PAGE_05_002_mpiParallelisation: 1",
        "PAGE_05_003_mpiNodes: 4",
        "PAGE_05_004_resizeCoarsenMicrographButton: 1",
        "PAGE_05_005_resizeCoarsenMicrographSumBox: 4",
        "PAGE_05_006_prepareMicrographButton: 1",
        "PAGE_05_007_lfCutOffBox: 0.0125",
        "PAGE_05_008_remainingLFBox: 0.05",
        "PAGE_05_009_hfCutOffBox: 0.0625",
        "PAGE_05_010_sigmaNewValue: 10",
        "PAGE_05_011_removeOutliersButton: 0",
        "PAGE_05_012_removeOutliersSigmaBox: 5.5",
        "PAGE_05_013_invertDensitiesButton: 0",
        "PAGE_05_014_createPatchesButton: 1",
        "PAGE_05_015_createPatchesSizeBox: 512",
        "PAGE_05_016_resizeCoarsenPreparedMicrographButton: 1",
        "PAGE_05_017_resizeCoarsenPreparedMicrographSumBox: 2",
        "PAGE_05_018_testRunButton_1: 0",
        "PAGE_05_019_testRunButton_1_Spinner_1: 1000000",
        "PAGE_05_020_testRunButton_2: 1",
        "PAGE_05_021_testRunButton_2_Spinner_1: 3",
        "PAGE_05_022_testRunButton_2_Spinner_2: 2147483647",
        "PAGE_05_023_testRunButton_3: 0",
        "PAGE_05_024_runButtonName: prepareMicrographs",
    };
    std::vector<std::string> lines;
    std::istringstream in(slurp(dir / "proj"));
    // Takes the page's lines in file order, so the comparison with want also catches a doubled,
    // missing or misplaced key.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("PAGE_05_", 0) == 0) lines.push_back(line);
    EXPECT_EQ(lines, want);
    EXPECT_NE(slurp(dir / "proj").find("0110_MICROGRAPH_PREPARED: run_prepared\n"), std::string::npos);

    // back into the constructor's values: every value as it was written
    PrepareValues back;
    const PrepareRestore r = restore(back);
    ASSERT_TRUE(r.ok) << r.failedAt;
    EXPECT_TRUE(r.popups.empty());
    const PrepareValues s = saved();
    EXPECT_TRUE(back.mpiParallel && back.mpiNodesActive);
    EXPECT_DOUBLE_EQ(back.mpiNodes, 4);
    // The dump has no key for whether a field is active, and saved() does not set this flag, so
    // the restore must work it out from the button. The same goes for the outlier, patch and
    // final-resize flags below.
    EXPECT_TRUE(back.resizeFirst && back.resizeFirstActive);
    EXPECT_DOUBLE_EQ(back.resizeFirstFactor, 4);
    // the cut-offs as stored, not as the resize button's rule derives them
    EXPECT_DOUBLE_EQ(back.lfCut, s.lfCut);
    EXPECT_DOUBLE_EQ(back.hfCut, s.hfCut);
    EXPECT_DOUBLE_EQ(back.remainingLF, 0.05);
    EXPECT_DOUBLE_EQ(back.sigmaNew, 10);
    EXPECT_TRUE(!back.outliers && !back.outliersActive);
    EXPECT_DOUBLE_EQ(back.outlierSigma, 5.5);
    EXPECT_FALSE(back.invert);
    EXPECT_TRUE(back.patches && back.patchesActive);
    EXPECT_DOUBLE_EQ(back.patchSize.value, 512);
    EXPECT_TRUE(back.resizeFinal && back.resizeFinalActive);
    EXPECT_DOUBLE_EQ(back.resizeFinalFactor, 2);
    EXPECT_EQ(back.testRun, PrepareTestRun::range);
    EXPECT_DOUBLE_EQ(back.testSingle.value, 1000000);   // whole, not "1e+06"
    EXPECT_DOUBLE_EQ(back.rangeFirst.value, 3);
    EXPECT_DOUBLE_EQ(back.rangeLast.value, 2147483647);
}

TEST_F(PreparePageKeys, HandEditsRadiosAndStops) {
    spit(dir / "proj", "");
    store(saved());
    // a spinner edited to 2.7 reads as 2
    edit("PAGE_05_005_resizeCoarsenMicrographSumBox", "2.7");
    // entry 018 missing and 020 no longer "1": no test run chosen
    edit("PAGE_05_018_testRunButton_1", std::nullopt);
    edit("PAGE_05_020_testRunButton_2", "yes");
    PrepareValues v;
    PrepareRestore r = restore(v);
    ASSERT_TRUE(r.ok) << r.failedAt;
    EXPECT_DOUBLE_EQ(v.resizeFirstFactor, 2);
    EXPECT_EQ(v.testRun, PrepareTestRun::none);
    // the last radio entry that reads "1" wins
    edit("PAGE_05_020_testRunButton_2", "1");
    // Radio 020 is on as well, so the range and all movies are both marked and the later one is
    // taken. The movie-alignment page settles the same conflict the other way, by its first radio.
    edit("PAGE_05_023_testRunButton_3", "1");
    r = restore(v);
    EXPECT_EQ(v.testRun, PrepareTestRun::all);

    // the first missing or malformed value entry stops the restore; what came before stays
    struct Case {
        const char* key;
        std::optional<std::string> value;
        int at;
    };
    for (const Case& c : {Case{"PAGE_05_002_mpiParallelisation", std::nullopt, 2},
                          Case{"PAGE_05_009_hfCutOffBox", std::string("x"), 9},
                          Case{"PAGE_05_015_createPatchesSizeBox", std::nullopt, 15},
                          Case{"PAGE_05_022_testRunButton_2_Spinner_2", std::string(""), 22}}) {
        SCOPED_TRACE(c.key);
        spit(dir / "proj", "");
        store(saved());
        edit(c.key, c.value);
        PrepareValues w;
        // The stored dump says range, so this choice survives only if the radios have not been
        // read.
        w.testRun = PrepareTestRun::single;
        r = restore(w);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failedAt, c.at);
        // The first resize is key 004, so it has been restored by the stops at 9, 15 and 22 but
        // not by the one at 2.
        if (c.at > 4) {
            EXPECT_TRUE(w.resizeFirst);   // restored before the stop
        }
        // Holds even for the stop at 22, although radios 018 and 020 have lower numbers: they are
        // read after the spinners and not in key order.
        EXPECT_EQ(w.testRun, PrepareTestRun::single);   // the radios only after every spinner
    }
    // a project in which the page never ran: nothing restored
    spit(dir / "proj", "0000_SINGLE_PARTICLES_ANALYIS\n");
    PrepareValues none;
    r = restore(none);
    // Keys 000 and 001 are absent too, yet the stop is reported at 2, so neither the title nor the
    // input's name is required by the restore.
    EXPECT_EQ(r.failedAt, 2);
    EXPECT_FALSE(none.mpiParallel);
    EXPECT_FALSE(none.resizeFirst);

    // the first resize restored on without an input record asks for an input
    spit(dir / "proj", "");
    store(saved());
    PrepareValues noInput;
    // The stored dump has the first resize on, and without a record there is no image size to work
    // with. The restore still succeeds and only hands back the request to browse for an input.
    r = restore(noInput, std::nullopt);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.popups, std::vector<std::string>{kPrepareBrowsePopup});
}
