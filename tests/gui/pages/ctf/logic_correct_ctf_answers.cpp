// The CTF-correction page's rules: varnick's answers of every run, the copy's answers, the
// movie-frame range, the three kinds of amplitude input with their fall-back keys, the option the
// show selects, the test-run labels, the parallel rule, the spinner snaps and the marker file.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../../shell/logic_utilities_support.h"
#include "pages/ctf/correct_ctf_logic.h"
#include "pages/common/typed_defaults.h"
#include "shell/globals.h"

using namespace gl_test;

namespace {

using V = std::vector<std::string>;
using M = CorrectCTFMode;

// Baseline that each test alters through a copy. It leaves numMovieFrames, testRun and the two
// parallel fields at their struct defaults, and the expected answers below lean on those defaults:
// plain "find" must come out with INDIVIDUAL_MICROGRAPHS and "NO".
CorrectCTFSettings settings() {
    CorrectCTFSettings s;
    s.inputAmplitude = "amps";
    s.inputMicrograph = "mics";
    s.inputCLS = "run_classes";
    s.fileOption = 3;
    s.cos2x = 0.03;
    s.innerRadius = 0.1;
    s.outerRadius = 0.8;
    s.startRadius = 5000;
    s.endRadius = 50000;
    s.stepSize = 500;
    s.astigmatism = 1000;
    s.envelope = 0.64;
    s.sumFirst = 3;
    s.sumLast = 38;
    s.testLocation1 = 4;
    s.testLocation2 = 5;
    return s;
}

// The search block as settings() yields it: both radius pairs joined by a comma into one answer
// each, then step, astigmatism and envelope. Whole numbers carry no decimal point. A change to
// those fields in settings() must be repeated here.
const V kSearch = {"0.1,0.8", "5000,50000", "500", "1000", "0.64"};

// Flattens the parts in the order given. The order matters because the result is compared element
// by element with the answer list.
V join(std::initializer_list<V> parts) {
    V all;
    for (const V& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace

// The project file the runs name: the one the page works in, as the runner types it.
class CorrectCTFAnswers : public ::testing::Test {
protected:
    // projectFile is shared state that the answer functions read instead of taking it as an
    // argument; it is the third entry of `head`. TearDown empties it so that later tests do not
    // inherit the name.
    void SetUp() override { projectFile = ".korvex_project_ctf"; }
    void TearDown() override { projectFile.clear(); }
};

TEST_F(CorrectCTFAnswers, EveryRunAsTyped) {
    CorrectCTFStruct d;
    // This value comes back as the "YES" after the input in the flip cases and as the first "YES"
    // after the search block in DO_IT_ALL. The answer after it is the parallel one.
    d.CREATE_FLIP_CHECK_IMAGE = "YES";
    const V head = {"GUI_MODE", "run", ".korvex_project_ctf"};
    struct Case {
        const char* name;
        M mode;
        // Edits a fresh copy of the baseline, so a case states only what differs from settings().
        std::function<void(CorrectCTFSettings&)> change;
        V expected;
    };
    // Each list ends in "*". The parallel answer just before it is either "NO" alone or "YES"
    // followed by a count, so switching parallel on makes the list one entry longer. Movie frames
    // insert the range "3,38" between the search block and that answer.
    const std::vector<Case> cases = {
        {"find", M::findCTF, [](CorrectCTFSettings&) {},
         join({{"FIND_CTF\n", "AMPLITUDES", "INDIVIDUAL_MICROGRAPHS"}, head, {"amps", "0.03", "mics"}, kSearch,
               {"NO", "*"}})},
        {"find with classes", M::findCTF, [](CorrectCTFSettings& s) { s.fileOption = 1; },
         join({{"FIND_CTF\n", "CLASS_AVERAGES", "INDIVIDUAL_MICROGRAPHS"}, head,
               {"amps", "run_classes", "0.03", "mics"}, kSearch, {"NO", "*"}})},
        {"find on movies", M::findCTF, [](CorrectCTFSettings& s) { s.numMovieFrames = 40; },
         join({{"FIND_CTF\n", "AMPLITUDES", "MICROGRAPH_MOVIE_FRAMES"}, head, {"amps", "0.03", "mics"}, kSearch,
               {"3,38", "NO", "*"}})},
        {"test run whatever the options", M::findCTF,
         [](CorrectCTFSettings& s) {
             // Class input and 40 frames are set on purpose: the test run must ignore both and
             // still answer AMPLITUDES and INDIVIDUAL_MICROGRAPHS. The two locations are glued to
             // the amplitude name as "amps,4,5", and neither the 0.03 nor "mics" is given.
             s.testRun = true;
             s.fileOption = 1;
             s.numMovieFrames = 40;
         },
         join({{"TEST_FIND_CTF", "AMPLITUDES", "INDIVIDUAL_MICROGRAPHS"}, head, {"amps,4,5"}, kSearch, {"NO", "*"}})},
        {"flip of movie sums", M::ctfFlip, [](CorrectCTFSettings& s) { s.numMovieFrames = 40; },
         join({{"CTF_FLIP\n", "INDIVIDUAL_MICROGRAPHS"}, head, {"sums", "YES", "NO", "*"}})},
        {"flip", M::ctfFlip, [](CorrectCTFSettings&) {},
         join({{"CTF_FLIP\n", "INDIVIDUAL_MICROGRAPHS"}, head, {"mics", "YES", "NO", "*"}})},
        {"do it all in parallel", M::doItAll, [](CorrectCTFSettings& s) { s.mpiParallelisation = true; },
         join({{"DO_IT_ALL\n", "AMPLITUDES", "INDIVIDUAL_MICROGRAPHS"}, head, {"amps", "0.03", "mics"}, kSearch,
               {"YES", "YES", "10", "*"}})},
        {"parallel taken away", M::doItAll,
         [](CorrectCTFSettings& s) {
             // The user's choice stays on while the group is inactive; the inactive group wins,
             // giving "NO" with no count after it.
             s.mpiParallelisation = true;
             s.mpiGroupActive = false;
         },
         join({{"DO_IT_ALL\n", "AMPLITUDES", "INDIVIDUAL_MICROGRAPHS"}, head, {"amps", "0.03", "mics"}, kSearch,
               {"YES", "NO", "*"}})},
    };
    for (const Case& c : cases) {
        CorrectCTFSettings s = settings();
        c.change(s);
        // "sums" is passed to every case but may surface only in the flip with 40 frames, where it
        // replaces "mics". The case name is printed because the loop would otherwise hide which
        // entry failed.
        EXPECT_EQ(correctCTFAnswers(c.mode, s, d, "run", "sums"), c.expected) << c.name;
    }
}

TEST_F(CorrectCTFAnswers, CopyListsAndModeWords) {
    // The first flag settles the matter: USE_ALL carries no file name, although "hh.plt" is
    // passed. With it off, the second flag picks EXTRACT or EXCLUDE, and the file name follows.
    EXPECT_EQ(correctCTFCopyAnswers(true, true, "flip", "hh.plt", "run"),
              (V{"EXCLUSIVE_COPY", "GUI_MODE", "run", ".korvex_project_ctf", "flip", "USE_ALL", "*"}));
    EXPECT_EQ(correctCTFCopyAnswers(false, true, "flip", "hh.plt", "run"),
              (V{"EXCLUSIVE_COPY", "GUI_MODE", "run", ".korvex_project_ctf", "flip", "EXTRACT", "hh.plt", "*"}));
    EXPECT_EQ(correctCTFCopyAnswers(false, false, "flip", "hh.plt", "run"),
              (V{"EXCLUSIVE_COPY", "GUI_MODE", "run", ".korvex_project_ctf", "flip", "EXCLUDE", "hh.plt", "*"}));
    EXPECT_EQ(correctCTFModeOfWord("FIND_CTF\n"), M::findCTF);
    EXPECT_EQ(correctCTFModeOfWord("CTF_FLIPPED"), M::ctfFlip);   // the first 8 characters
    EXPECT_EQ(correctCTFModeOfWord("DO_IT_ALL"), M::doItAll);
    // One letter short of DO_IT_ALL, so no mode is returned. A trailing newline or extra letters
    // are tolerated, a shortened word is not.
    EXPECT_FALSE(correctCTFModeOfWord("DO_IT_AL"));
    EXPECT_STREQ(correctCTFRunName(M::ctfFlip), "correctCTF");
}

TEST_F(CorrectCTFAnswers, ResultKeys) {
    CorrectCTFSettings s = settings();
    s.fileOption = 1;
    EXPECT_EQ(correctCTFResultEntries(s),
              (PageKeyEntries{{"0210_CTF_CORRECT_INPUT_OPTION", "AMPLITUDE_CLASS_AVERAGES"},
                              {"0211_CTF_CORRECT_INPUT_AMPLITUDES", "amps"},
                              {"0212_CTF_CORRECT_INPUT_MICROGRAPH", "mics"},
                              {"0213_CTF_CORRECT_INPUT_CLS", "run_classes"}}));
    s.fileOption = 2;
    // Option 2 writes one entry fewer than option 1.
    EXPECT_EQ(correctCTFResultEntries(s).size(), 3u);
    s.fileOption = 0;   // no option: no 0210 line
    EXPECT_EQ(correctCTFResultEntries(s).front().first, "0211_CTF_CORRECT_INPUT_AMPLITUDES");
}

TEST(CorrectCTFTables, MovieFrameRule) {
    struct Case {
        std::int64_t frames;
        std::int32_t first, subtract;
        // Filled in the order first, last, maximum, active. For 40 frames, first 3 and subtract 2,
        // last is 40 - 2 = 38.
        CorrectCTFFrameRange expected;
    };
    // A first frame beyond the end is pulled back to one before the last: 50 of 40 becomes 39 to
    // 40. A range that cannot be used, or a single frame, falls to 1 to 1 and is inactive, while
    // maximum still reports the frame count.
    for (const Case& c : std::vector<Case>{{40, 3, 2, {3, 38, 40, true}},
                                           {40, 0, 0, {1, 1, 40, false}},   // the built-in zeros
                                           {40, 3, 40, {1, 1, 40, false}},  // subtract >= F
                                           {40, 50, 0, {39, 40, 40, true}},
                                           {1, 3, 2, {1, 1, 1, false}}}) {
        const CorrectCTFFrameRange r = correctCTFFrameRange(c.frames, c.first, c.subtract);
        EXPECT_EQ(r.first, c.expected.first) << c.frames << " " << c.first << " " << c.subtract;
        EXPECT_EQ(r.last, c.expected.last);
        EXPECT_EQ(r.maximum, c.expected.maximum);
        EXPECT_EQ(r.active, c.expected.active);
    }
}

class CorrectCTFOptions : public ScratchTest {
protected:
    std::map<std::string, std::string> keys;
    // Names of the image pairs that count as existing. Classifications are not faked: inputs()
    // passes the real check, so those tests need a file on disk.
    std::set<std::string> pairs;
    CorrectCTFOptionInputs inputs(int option, const std::string& cls = "old.cls") {
        return correctCTFOptionInputs(
            option, [this](const std::string& k) { return keys.count(k) ? keys[k] : std::string(); },
            [this](const std::string& v) { return pairs.count(v) != 0; }, correctCTFClassificationExists, cls);
    }
};

TEST_F(CorrectCTFOptions, FallBackKeysInOrder) {
    keys = {{"0210_CTF_CORRECT_INPUT_OPTION", "PREPARED_AMPLITUDES"},
            {"0211_CTF_CORRECT_INPUT_AMPLITUDES", "deleted"},
            {"0212_CTF_CORRECT_INPUT_MICROGRAPH", "mics"},
            {"0165_MICROGRAPH_AMPLITUDES_PREPARED", "gone"},
            {"0140_MICROGRAPH_MOVIE_AMPLITUDES", "movie_amps"},
            {"0120_MICROGRAPH_AMPLITUDES", "amps"}};
    pairs = {"mics", "movie_amps", "amps"};
    CorrectCTFOptionInputs in = inputs(3);
    EXPECT_EQ(in.amplitude, "movie_amps");   // 0211 deleted, 0165 gone, 0150 empty: 0140
    EXPECT_EQ(in.micrograph, "mics");
    EXPECT_EQ(in.cls, "old.cls");            // options 2 and 3 keep the text
    // With the 0140 name no longer existing, the search moves on to 0120.
    pairs.erase("movie_amps");
    EXPECT_EQ(inputs(3).amplitude, "amps");

    // A fresh project with only page 6's keys: both fields filled.
    keys = {{"0210_CTF_CORRECT_INPUT_OPTION", "PREPARED_AMPLITUDES"},
            {"0165_MICROGRAPH_AMPLITUDES_PREPARED", "run_amplitudes"},
            {"0166_MICROGRAPH_CTF_PREPARED", "mics"}};
    // Neither 0211 nor 0212 is stored here, so the amplitude comes from 0165 and the micrograph
    // from 0166.
    pairs = {"run_amplitudes", "mics"};
    in = inputs(3);
    EXPECT_EQ(in.amplitude, "run_amplitudes");
    EXPECT_EQ(in.micrograph, "mics");
}

TEST_F(CorrectCTFOptions, ClassificationFile) {
    // Must be written before inputs(1) runs, since the check looks for the real file.
    // "nothere.hed" has no such .cls file, which sends the search on to 0202.
    spit(dir / "run_classes.cls", " 1 1\n");
    keys = {{"0210_CTF_CORRECT_INPUT_OPTION", "AMPLITUDE_CLASS_AVERAGES"},
            {"0213_CTF_CORRECT_INPUT_CLS", "nothere.hed"},
            {"0202_MICROGRAPH_AMPLITUDES_CLS_ROOTNAME", "run_classes.hed"},
            {"0200_MICROGRAPH_AMPLITUDES_CLASSUMS", "avgs"}};
    pairs = {"avgs"};
    CorrectCTFOptionInputs in = inputs(1);
    EXPECT_EQ(in.cls, "run_classes.hed");    // the value kept, its stem + ".cls" tested
    EXPECT_EQ(in.amplitude, "avgs");
    keys["0213_CTF_CORRECT_INPUT_CLS"] = "run_classes";
    keys["0202_MICROGRAPH_AMPLITUDES_CLS_ROOTNAME"] = "";
    EXPECT_EQ(inputs(1).cls, "run_classes");
    keys["0213_CTF_CORRECT_INPUT_CLS"] = "";
    EXPECT_EQ(inputs(1).cls, "");            // option 1 clears the old text
    // The stem must match whole: "run" is only the beginning of run_classes and does not count.
    EXPECT_FALSE(correctCTFClassificationExists("run"));
    EXPECT_TRUE(correctCTFClassificationExists("run_classes.whatever"));
}

// The page reads an option's keys in one pass: every key the option's inputs look at is among them.
TEST_F(CorrectCTFOptions, OneReadServesEveryKeyAnOptionLooksAt) {
    // no pair and no classification exists: every fall-back key is looked at
    for (int option = 1; option <= 3; ++option) {
        const std::vector<std::string> listed = correctCTFOptionKeys(option);
        // The stored option word is varied independently of the option asked for, including unset
        // and mismatching words, giving twelve combinations in all.
        for (const char* word : {"", "AMPLITUDE_CLASS_AVERAGES", "EIGENFILT_AMPLITUDES", "PREPARED_AMPLITUDES"}) {
            std::set<std::string> read;
            correctCTFOptionInputs(
                option,
                [&](const std::string& k) {
                    // Records each lookup. The check below goes one way: a key read but not listed
                    // fails, a listed key that is never read does not.
                    read.insert(k);
                    return k == "0210_CTF_CORRECT_INPUT_OPTION" ? std::string(word) : std::string();
                },
                [](const std::string&) { return false; }, [](const std::string&) { return false; }, "");
            for (const std::string& k : read)
                EXPECT_NE(std::find(listed.begin(), listed.end(), k), listed.end()) << option << " " << word << " " << k;
        }
    }
}

TEST(CorrectCTFTables, ShowOptionTestLabelsParallelAndSnaps) {
    // The second argument decides only while the first is empty. An unknown word in either gives
    // 0, so "SOMETHING" does not drop back to the 1 that two empty strings give.
    EXPECT_EQ(correctCTFShowOption("", ""), 1);
    EXPECT_EQ(correctCTFShowOption("", "MSA_EIGENFILTER"), 2);
    EXPECT_EQ(correctCTFShowOption("", "NONE"), 3);
    EXPECT_EQ(correctCTFShowOption("", "OTHER"), 0);
    EXPECT_EQ(correctCTFShowOption("PREPARED_AMPLITUDES", "MSA_CLASSIFY"), 3);
    EXPECT_EQ(correctCTFShowOption("SOMETHING", ""), 0);

    // Classes take precedence over movie frames, and a single frame does not count as a movie.
    EXPECT_STREQ(correctCTFTestRunLabel(true, 40), "Test run on class");
    EXPECT_STREQ(correctCTFTestRunLabel(false, 40), "Test run on movie");
    EXPECT_STREQ(correctCTFTestRunLabel(false, 1), "Test run on loc#");

    // In a test run the two locations decide: 4 to 4 is one image, 4 to 5 is two. Otherwise the
    // pair decides, and a missing pair still leaves the parallel choice on offer, whereas a pair
    // without a header record does not.
    EXPECT_FALSE(correctCTFParallelOffered(true, 4, 4, true, true, 9));   // one location
    EXPECT_TRUE(correctCTFParallelOffered(true, 4, 5, true, true, 9));
    EXPECT_FALSE(correctCTFParallelOffered(false, 1, 1, true, true, 0));  // one image
    EXPECT_FALSE(correctCTFParallelOffered(false, 1, 1, true, false, 0)); // no header record
    EXPECT_TRUE(correctCTFParallelOffered(false, 1, 1, false, false, 0)); // no pair

    // The two snaps work in opposite directions: the first location is lowered from 7 to 5 to meet
    // the second, while the last frame is raised from 3 to 6 to meet the first.
    double l1 = 7, last = 3;
    correctCTFTestLocationChanged(l1, 5);
    EXPECT_EQ(l1, 5);
    correctCTFSumFramesChanged(6, last);
    EXPECT_EQ(last, 6);
    // The envelope is 0.8 times the outer radius; settings() holds the same relation, 0.8 giving
    // 0.64.
    EXPECT_DOUBLE_EQ(correctCTFEnvelopeOfOuterRadius(0.5), 0.4);
}

TEST(CorrectCTFTables, MarkerFile) {
    // Numbers are sorted and right-aligned in ten columns, one per line.
    EXPECT_EQ(correctCTFMarkerText({7, 2, 5}), "         2\n         5\n         7\n");
    // A line that holds no number reads as 0 rather than being dropped, so later entries keep
    // their position.
    EXPECT_EQ(correctCTFReadMarkers("         2\n  x\n        17\n"), (std::vector<int>{2, 0, 17}));
}

TEST(CorrectCTFTables, DefaultsTyped) {
    const CorrectCTFStruct builtIn;
    // Empty text must leave each built-in value untouched, compared as a whole struct.
    EXPECT_EQ(correctCTFStructOf(defaultsRecordOfText("")), builtIn);
    const CorrectCTFStruct c = correctCTFStructOf(defaultsRecordOfText(
        "MOVIE_SUM_FIRST: 3 ! first\nMOVIE_SUM_LAST_SUBTRACT: 2\nDEFOCUS_STEP_SIZE: 500\nCORRELATION_RADIUS1 : 0.5\n"
        "CREATE_FLIP_CHECK_IMAGE: YES\nGENERIC_ENVELOPE_HALFWIDTH: x\n"));
    EXPECT_EQ(c.MOVIE_SUM_FIRST, 3);
    EXPECT_EQ(c.MOVIE_SUM_LAST_SUBTRACT, 2);
    EXPECT_EQ(c.DEFOCUS_STEP_SIZE, 500);
    EXPECT_EQ(c.CORRELATION_RADIUS1, 0);        // a blank before the colon: another key
    EXPECT_EQ(c.CREATE_FLIP_CHECK_IMAGE, "YES");
    EXPECT_EQ(c.GENERIC_ENVELOPE_HALFWIDTH, 0); // no number
    // Not mentioned in the text, so the built-in value survives beside the keys that were read.
    EXPECT_EQ(c.COS2X_LOW_FREQ_HIGH_PASS_HALF, 0.03);
}
