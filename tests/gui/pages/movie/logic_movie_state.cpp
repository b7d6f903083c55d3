// The movie-alignment page's keys in the project file: the dump 000 to 035 read back, the groups
// each selection restores, the stops of a load, the runs a full load replays and the particle-size
// keys 100 to 103.
#include "../../shell/logic_utilities_support.h"
#include "pages/common/page_keys.h"
#include "pages/movie/movie_state.h"

using namespace gl_test;

namespace {

// Settings unlike the defaults everywhere.
MovieAlignmentSettings stored() {
    MovieAlignmentSettings s;
    s.inputMicrograph = "movies";
    s.mpiParallelisation = true;
    s.mpiNodes = 5;
    s.movieAlignment = true;
    s.resize = true;
    s.resizeFactor = 4;
    s.normalization = true;
    s.zeroFloatOnly = false;
    s.filterReference = false;
    s.lfCut = 0.0125;
    s.hfCut = 0.1;
    s.maxShift = 10;
    s.numberIterations = 7;
    s.overCorrection = 0.25;
    s.pSpectra = false;
    s.alignmentTestRun = TestRun::range;
    s.alignmentMovie = 3;
    s.alignmentFirstMovie = 2;
    s.alignmentLastMovie = 2147483647;
    s.sumMovieSums = true;
    s.sumAllFrames = false;
    s.sumFirstFrame = 2;
    s.sumLastFrame = 9;
    s.powerSpectraSums = false;
    s.sumTestRun = TestRun::all;
    s.sumMovie = 4;
    s.sumFirstMovie = 3;
    s.sumLastMovie = 6;
    return s;
}

class MovieState : public ScratchTest {
protected:
    std::string project() const { return (dir / "proj").string(); }
    void store(const MovieAlignmentSettings& s, const std::string& run) {
        ASSERT_TRUE(writePageKeys(project(), movieAlignmentPageKeys(s, 4, run).entries()));
    }
    // Replaces (or with nullopt removes) one stored key, as a hand edit does.
    void edit(int ordinal, const std::optional<std::string>& value) {
        const std::string prefix = "PAGE_04_" + std::string(ordinal < 10 ? "00" : ordinal < 100 ? "0" : "") +
                                   std::to_string(ordinal) + "_";
        std::string out;
        std::istringstream in(slurp(dir / "proj"));
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(prefix, 0) == 0) {
                if (value) out += line.substr(0, line.find(':')) + ": " + *value + "\n";
            } else {
                out += line + "\n";
            }
        }
        spit(dir / "proj", out);
    }
};

TEST_F(MovieState, ThirtySixKeysWrittenAndReadBack) {
    spit(dir / "proj", "0030_MICROGRAPH_INPUT: movies\n");
    store(stored(), "runAll");
    const std::string text = slurp(dir / "proj");
    for (const char* line : {"PAGE_04_000_title: Movie Alignment\n", "PAGE_04_001_inputMicrograph: movies\n",
                             "PAGE_04_003_mpiNodes: 5\n", "PAGE_04_009_zeroFloatAndNormVarianceButton: 1\n",
                             "PAGE_04_011_lfCutOffMicrographBox: 0.0125\n",
                             "PAGE_04_021_testRunAlignmentButton_2_Spinner_2: 2147483647\n",
                             "PAGE_04_026_sumMovieSumsFirst: 2\n", "PAGE_04_034_testRunSumMovieButton_3: 1\n",
                             "PAGE_04_035_runButtonName: runAll\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    MovieAlignmentSettings s;
    const MovieLoad load = readMovieAlignmentPageEntries(project(), 4, 0, s);
    ASSERT_TRUE(load.ok) << load.failedAt;
    EXPECT_EQ(load.run, "runAll");
    const MovieAlignmentSettings want = stored();
    EXPECT_EQ(s.inputMicrograph, want.inputMicrograph);
    EXPECT_EQ(movieAlignmentPageKeys(s, 4, "runAll").entries(), movieAlignmentPageKeys(want, 4, "runAll").entries());
}

// Which of the page's values a selection changes, by the dump's entries.
std::vector<int> changedOrdinals(const MovieAlignmentSettings& a, const MovieAlignmentSettings& b) {
    const auto x = movieAlignmentPageKeys(a, 4, "").entries(), y = movieAlignmentPageKeys(b, 4, "").entries();
    std::vector<int> out;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i].second != y[i].second) out.push_back(static_cast<int>(i));
    return out;
}

std::vector<int> range(int a, int b) {
    std::vector<int> r;
    for (int i = a; i <= b; ++i) r.push_back(i);
    return r;
}

TEST_F(MovieState, SelectionsRestoreExactlyTheirGroups) {
    store(stored(), "movieAlignment");
    const MovieAlignmentSettings fresh;
    // every ordinal whose value differs between the stored and the fresh settings
    const std::vector<int> all = changedOrdinals(stored(), fresh);
    const auto restoredBy = [&](int selection) {
        MovieAlignmentSettings s;
        EXPECT_TRUE(readMovieAlignmentPageEntries(project(), 4, selection, s).ok) << selection;
        return changedOrdinals(s, fresh);
    };
    const auto within = [&](const std::vector<int>& groups) {
        std::vector<int> r;
        for (int o : all)
            if (std::find(groups.begin(), groups.end(), o) != groups.end()) r.push_back(o);
        return r;
    };
    std::vector<int> alignment = range(4, 22);
    for (int o : range(28, 34)) alignment.push_back(o);
    EXPECT_EQ(restoredBy(1), within(alignment));
    EXPECT_EQ(restoredBy(2), within(range(23, 27)));
    EXPECT_EQ(restoredBy(4), within({2, 3}));
    std::vector<int> both = alignment;
    for (int o : range(23, 27)) both.push_back(o);
    std::sort(both.begin(), both.end());
    EXPECT_EQ(restoredBy(3), within(both));
}

TEST_F(MovieState, StopsOfALoad) {
    // keys 005, 010 and 023 stop any selective load; others only their own group's
    struct Case {
        int ordinal;
        int selection;
        bool ok;
    };
    const Case cases[] = {{5, 2, false}, {10, 4, false}, {23, 1, false}, {23, 4, false}, {13, 2, true},
                          {13, 1, false}, {26, 2, false}, {26, 1, true}, {8, 1, true}, {3, 1, true},
                          {3, 4, false}, {1, 3, true}, {1, 0, false}, {35, 3, true}, {35, 0, false}};
    for (const Case& c : cases) {
        store(stored(), "movieAlignment");
        edit(c.ordinal, std::nullopt);
        MovieAlignmentSettings s;
        const MovieLoad load = readMovieAlignmentPageEntries(project(), 4, c.selection, s);
        EXPECT_EQ(load.ok, c.ok) << "key " << c.ordinal << " selection " << c.selection;
        if (!c.ok) {
            EXPECT_EQ(load.failedAt, c.ordinal);
        }
    }
    // without a title: a selective load changes nothing, the full load goes on
    store(stored(), "movieAlignment");
    edit(0, std::nullopt);
    MovieAlignmentSettings s;
    EXPECT_FALSE(readMovieAlignmentPageEntries(project(), 4, 1, s).ok);
    EXPECT_EQ(changedOrdinals(s, MovieAlignmentSettings{}), std::vector<int>{});
    EXPECT_TRUE(readMovieAlignmentPageEntries(project(), 4, 0, s).ok);
    // a missing project file: every load fails
    MovieAlignmentSettings t;
    EXPECT_FALSE(readMovieAlignmentPageEntries((dir / "none").string(), 4, 0, t).ok);
}

TEST_F(MovieState, ValuesAsTheyAreRead) {
    store(stored(), "movieAlignment");
    edit(8, "1");    // both normalisation radios on: the first wins
    edit(9, "1");
    edit(18, "12.7");
    edit(17, "1");   // the first alignment radio on as well
    edit(20, "abc");
    MovieAlignmentSettings s;
    MovieLoad load = readMovieAlignmentPageEntries(project(), 4, 1, s);
    EXPECT_FALSE(load.ok);   // a spinner that does not begin with a digit
    EXPECT_EQ(load.failedAt, 20);
    edit(20, "2");
    load = readMovieAlignmentPageEntries(project(), 4, 1, s);
    ASSERT_TRUE(load.ok);
    EXPECT_TRUE(s.zeroFloatOnly);
    EXPECT_DOUBLE_EQ(s.alignmentMovie, 12);
    EXPECT_EQ(s.alignmentTestRun, TestRun::single);
    // radio sets stored all off leave the choice as it was
    edit(17, "0");
    edit(19, "0");
    edit(22, "0");
    s.alignmentTestRun = TestRun::all;
    ASSERT_TRUE(readMovieAlignmentPageEntries(project(), 4, 1, s).ok);
    EXPECT_EQ(s.alignmentTestRun, TestRun::all);
}

TEST(MovieReplay, RunsAFullLoadReplays) {
    const ReplayPress align{MovieRun::alignment, false}, sum{MovieRun::summing, false},
        allAlign{MovieRun::alignment, true}, allSum{MovieRun::summing, true};
    struct Case {
        const char* run;
        bool align, sum, ok;
        std::vector<ReplayPress> presses;
        ReplaySizes sizes;
    };
    const Case cases[] = {
        {"runAll", true, true, true, {allAlign, allSum}, ReplaySizes::whenChecked},
        {"runAll", true, false, true, {allAlign}, ReplaySizes::whenChecked},
        {"movieAlignment", true, true, true, {align}, ReplaySizes::whenChecked},
        {"sumMovieFrames", true, true, true, {align, sum}, ReplaySizes::whenChecked},
        {"sumMovieFrames", false, true, true, {sum}, ReplaySizes::whenChecked},
        {"setParticleSize", true, true, true, {allAlign, allSum}, ReplaySizes::always},
        {"setParticleSize", true, false, true, {align}, ReplaySizes::always},
        {"setParticleSize", false, true, true, {sum}, ReplaySizes::always},
        {"setParticleSize", false, false, false, {}, ReplaySizes::none},
        {"somethingElse", true, true, false, {}, ReplaySizes::none},
    };
    for (const Case& c : cases) {
        const MovieReplay r = movieReplayOf(c.run, c.align, c.sum);
        EXPECT_EQ(r.ok, c.ok) << c.run << c.align << c.sum;
        EXPECT_EQ(r.presses, c.presses) << c.run << c.align << c.sum;
        EXPECT_EQ(r.sizes, c.sizes) << c.run << c.align << c.sum;
    }
}

TEST_F(MovieState, ParticleSizeKeys) {
    MovieAlignmentSettings s;
    s.setParticleSize = false;
    s.lowerSize = 30;
    s.upperSize = 45;
    for (int runOrdinal : {35, 0}) {
        spit(dir / "proj", "");
        ASSERT_TRUE(writePageKeys(project(), particleSizePageKeys(s, 4, runOrdinal, "setParticleSize").entries()));
        const std::string text = slurp(dir / "proj");
        for (const char* line : {"PAGE_04_100_subtitle: set particle size\n", "PAGE_04_101_setParticleSizeCheck: 0\n",
                                 "PAGE_04_102_setParticleSizeLower: 30\n", "PAGE_04_103_setParticleSizeUpper: 45\n"})
            EXPECT_NE(text.find(line), std::string::npos) << line;
        const std::string run = runOrdinal == 35 ? "PAGE_04_035_runButtonName: setParticleSize\n"
                                                 : "PAGE_04_000_runButtonName: setParticleSize\n";
        EXPECT_NE(text.find(run), std::string::npos) << runOrdinal;
    }
    MovieAlignmentSettings back;
    ASSERT_TRUE(readParticleSizeEntries(project(), 4, back));
    EXPECT_FALSE(back.setParticleSize);
    EXPECT_DOUBLE_EQ(back.lowerSize, 30);
    EXPECT_DOUBLE_EQ(back.upperSize, 45);
    spit(dir / "proj", "PAGE_04_101_setParticleSizeCheck: 1\nPAGE_04_102_setParticleSizeLower: 30.9\n");
    EXPECT_FALSE(readParticleSizeEntries(project(), 4, back));   // no upper size
    EXPECT_TRUE(back.setParticleSize);
    EXPECT_DOUBLE_EQ(back.lowerSize, 30);
}

}  // namespace
