// The movie-alignment page's keys in the project file: the dump 000 to 035 read back, the groups
// each selection restores, the stops of a load, the runs a full load replays and the particle-size
// keys 100 to 103; and the runs on fake services: the input answer of each run and its test run,
// the checks, the page dump under the run's name, the bottom button's two runs, failures and
// Load's replays that start nothing.
#include "../../shell/logic_utilities_support.h"
#include "pages/common/page_keys.h"
#include "pages/movie/movie_run.h"
#include "pages/movie/movie_state.h"
#include "shell/globals.h"

using namespace gl_test;

namespace {

// Settings unlike the defaults everywhere.
MovieAlignmentSettings stored() {
    // changedOrdinals compares these settings with freshly constructed ones, so a value that
    // happens to equal its default would drop out of the restore tests without failing them. A
    // field added to the page needs a value here that differs from its default.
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
    // The largest 32-bit signed integer. Key 021 must hold it digit for digit, because a rounded
    // or exponent form would not come back as the same movie number.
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

// The tests write a page dump into the scratch file "proj", damage single keys and load the
// result. That file is the only state passed from store to edit to the load, so edit needs a store
// before it, and a further store is what puts a removed key back.
class MovieState : public ScratchTest {
protected:
    std::string project() const { return (dir / "proj").string(); }
    // ASSERT_TRUE inside a helper leaves only the helper: a failed write is reported, but the
    // calling test still runs on to its own checks.
    void store(const MovieAlignmentSettings& s, const std::string& run) {
        ASSERT_TRUE(writePageKeys(project(), movieAlignmentPageKeys(s, 4, run).entries()));
    }
    // Replaces (or with nullopt removes) one stored key, as a hand edit does.
    void edit(int ordinal, const std::optional<std::string>& value) {
        // Pads the ordinal to three digits: 5 gives "PAGE_04_005_", 20 gives "PAGE_04_020_" and
        // 100 gives "PAGE_04_100_". Padding and closing underscore together keep one ordinal from
        // matching the line of another.
        const std::string prefix = "PAGE_04_" + std::string(ordinal < 10 ? "00" : ordinal < 100 ? "0" : "") +
                                   std::to_string(ordinal) + "_";
        std::string out;
        std::istringstream in(slurp(dir / "proj"));
        for (std::string line; std::getline(in, line);) {
            // The key's name is taken from the stored line up to its colon, so a test can name a
            // key by its number alone. An ordinal without a line in the file changes nothing,
            // since a line is replaced or dropped but never added.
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
    // Comparing two dumps covers every dumped field at once, in the form in which the file holds
    // it. Both are built with the name "runAll", so entry 035 cannot differ here; that is why
    // load.run is checked on its own.
    EXPECT_EQ(movieAlignmentPageKeys(s, 4, "runAll").entries(), movieAlignmentPageKeys(want, 4, "runAll").entries());
}

// Which of the page's values a selection changes, by the dump's entries.
std::vector<int> changedOrdinals(const MovieAlignmentSettings& a, const MovieAlignmentSettings& b) {
    // The position in the list is taken for the ordinal, which holds as long as the page lists its
    // keys from 000 upwards without a gap. Both dumps get the same page number and the same run
    // name, so neither of these can show up as a change.
    const auto x = movieAlignmentPageKeys(a, 4, "").entries(), y = movieAlignmentPageKeys(b, 4, "").entries();
    std::vector<int> out;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i].second != y[i].second) out.push_back(static_cast<int>(i));
    return out;
}

std::vector<int> range(int a, int b) {
    // Both ends are included: range(23, 27) gives 23, 24, 25, 26 and 27. With a above b the list
    // is empty.
    std::vector<int> r;
    for (int i = a; i <= b; ++i) r.push_back(i);
    return r;
}

TEST_F(MovieState, SelectionsRestoreExactlyTheirGroups) {
    store(stored(), "movieAlignment");
    const MovieAlignmentSettings fresh;
    // every ordinal whose value differs between the stored and the fresh settings
    const std::vector<int> all = changedOrdinals(stored(), fresh);
    // Loads one selection into fresh settings, so whatever then differs from fresh was put there
    // by that load.
    const auto restoredBy = [&](int selection) {
        MovieAlignmentSettings s;
        EXPECT_TRUE(readMovieAlignmentPageEntries(project(), 4, selection, s).ok) << selection;
        return changedOrdinals(s, fresh);
    };
    // Cuts a group down to the ordinals that can show a restore at all. With the stored choice on
    // the range and the fresh one on the single movie, radios 017 and 019 differ while 022 is off
    // in both, so 022 must not be expected.
    const auto within = [&](const std::vector<int>& groups) {
        std::vector<int> r;
        for (int o : all)
            if (std::find(groups.begin(), groups.end(), o) != groups.end()) r.push_back(o);
        return r;
    };
    // Selection 1 brings back two separate blocks. Keys 028 to 034, which include the summing's
    // test-run radio 034, come with the alignment and not with selection 2, although they have sum
    // settings among them.
    std::vector<int> alignment = range(4, 22);
    for (int o : range(28, 34)) alignment.push_back(o);
    EXPECT_EQ(restoredBy(1), within(alignment));
    EXPECT_EQ(restoredBy(2), within(range(23, 27)));
    // Selection 4 takes the parallelisation switch and its node count, and nothing else.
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
    // Each row is the key removed, the selection loaded and whether the load still succeeds. Key
    // 013 belongs to the alignment, so its loss stops selection 1 but not 2; key 026 is the
    // reverse. Radio 008 may be absent even in its own group. The input 001 and the run name 035
    // are needed by the full load 0 only, so selection 3 succeeds without either.
    const Case cases[] = {{5, 2, false}, {10, 4, false}, {23, 1, false}, {23, 4, false}, {13, 2, true},
                          {13, 1, false}, {26, 2, false}, {26, 1, true}, {8, 1, true}, {3, 1, true},
                          {3, 4, false}, {1, 3, true}, {1, 0, false}, {35, 3, true}, {35, 0, false}};
    for (const Case& c : cases) {
        // Writes the whole dump again for each row, so that the key removed by the row before is
        // back. Otherwise the second row would stop at 5 and not at 10.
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
    // A failed load must also leave the settings alone, which the return value by itself does not
    // show.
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
    // A spinner is read as a whole number with its fraction cut off, not rounded: 12.7 gives movie
    // 12.
    edit(18, "12.7");
    // The stored dump already has radio 019 on for the range. With 017 on as well, the single
    // movie must win because its radio comes first.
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
    // Neither the constructor's choice nor the one in the stored dump, so a load that fell back to
    // either of them would be noticed.
    s.alignmentTestRun = TestRun::all;
    ASSERT_TRUE(readMovieAlignmentPageEntries(project(), 4, 1, s).ok);
    EXPECT_EQ(s.alignmentTestRun, TestRun::all);
}

TEST(MovieReplay, RunsAFullLoadReplays) {
    // The second member is true where the press belongs to a run of everything and false where the
    // section was run by itself.
    const ReplayPress align{MovieRun::alignment, false}, sum{MovieRun::summing, false},
        allAlign{MovieRun::alignment, true}, allSum{MovieRun::summing, true};
    struct Case {
        const char* run;
        bool align, sum, ok;
        std::vector<ReplayPress> presses;
        ReplaySizes sizes;
    };
    // The name of the last run decides what is replayed, and the two switches narrow it.
    // "movieAlignment" replays the alignment alone even with the summing on, while
    // "sumMovieFrames" puts the alignment before the sum when both are on. "setParticleSize"
    // counts as a run of everything only with both sections on; with one on it is that section's
    // own press, and with none on there is nothing to show sizes for. An unknown name is refused
    // with no presses.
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
    // The run name can be stored under two ordinals, 035 or 000, while the four particle-size keys
    // stay at 100 to 103 either way.
    for (int runOrdinal : {35, 0}) {
        // Emptied for each round, so that a line left by the round before cannot satisfy the
        // searches below.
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
    // Reads what the last round wrote, the one with the run name under 000; the reader needs only
    // the size keys.
    MovieAlignmentSettings back;
    ASSERT_TRUE(readParticleSizeEntries(project(), 4, back));
    EXPECT_FALSE(back.setParticleSize);
    EXPECT_DOUBLE_EQ(back.lowerSize, 30);
    EXPECT_DOUBLE_EQ(back.upperSize, 45);
    // The upper size is missing, so the read fails, but the two values before it have been taken
    // over by then: the check is on again and 30.9 has become 30.
    spit(dir / "proj", "PAGE_04_101_setParticleSizeCheck: 1\nPAGE_04_102_setParticleSizeLower: 30.9\n");
    EXPECT_FALSE(readParticleSizeEntries(project(), 4, back));   // no upper size
    EXPECT_TRUE(back.setParticleSize);
    EXPECT_DOUBLE_EQ(back.lowerSize, 30);
}

}  // namespace

// ---- the runs ----

namespace {

using Calls = std::vector<std::string>;

// Stands in for the page and for the program services, and logs what a run does to both in one
// list, so a test can compare the order across them. The functions from port() and services()
// capture this object, so it must outlive them. Changing a field after port() still takes effect,
// because the fields are read at the time of the call.
struct MovieProbe {
    Calls calls;
    MovieAlignmentSettings s;
    std::string label = "Run";
    // Entry n answers the n-th execute; calls past the end succeed, so an empty list means that
    // every program run works.
    std::vector<bool> results;   // per execute
    int executes = 0;
    // With 0 the run goes ahead directly; any other number is handed out as the id of a job being
    // recorded.
    int jobId = 0;
    // Frames per movie as a file's header would give them; an empty optional stands for a file
    // without a header record.
    std::optional<int> inputFrames = 10, alignedFrames = 10;
    bool showOk = true;

    MovieProbe() {
        // These values show up in the answers as kAlignTail spells them out: the shift 40, the 5
        // iterations and the over-correction 0.3. Changing one here means changing it there.
        s.inputMicrograph = "movies";
        s.alignedMoviesOutFile = "run_movie_aligned";
        s.maxShift = 40;
        s.numberIterations = 5;
        s.overCorrection = 0.3;
        s.filterReference = false;
        s.pSpectra = false;
    }
    MoviePagePort port() {
        MoviePagePort p;
        p.settings = [this] { return s; };
        p.inputFrames = [this] { return inputFrames; };
        p.framesOf = [this](const std::string& n) {
            // A header read through this function leaves an entry in the log, while the input's
            // own count, asked for through inputFrames, leaves none.
            calls.push_back("header " + n);
            return n == s.alignedMoviesOutFile ? alignedFrames : inputFrames;
        };
        // The name "missing" is the one file that does not exist.
        p.fileExists = [](const std::string& n) { return n != "missing"; };
        p.clear = [this](const RunClearing& c) { calls.push_back("clear " + std::to_string(c.tabs.size())); };
        p.show = [this](MovieRun run, const RunLocations& l) {
            calls.push_back(std::string("show ") + (run == MovieRun::alignment ? "alignment " : "summing ") +
                            std::to_string(l.first) + "-" + std::to_string(l.last));
            return showOk;
        };
        p.store = [this](const std::string& name) {
            calls.push_back("store " + name);
            return true;
        };
        p.button = {[this] { return label; }, [this](const std::string& l) { label = l; }};
        return p;
    }
    RunServices services() {
        RunServices r;
        r.jobHeader = [this](int) { return jobId; };
        r.execute = [this](ProgramLists& l, int id) {
            // The answers are joined with single blanks into one string, so a test can compare the
            // program's whole input as one text.
            std::string a;
            for (const std::string& x : l.answers) a += (a.empty() ? "" : " ") + x;
            calls.push_back("execute " + l.command[0] + "/" + l.command[1] + " " + std::to_string(id) + ": " + a);
            // The counter goes up whether or not the run succeeds, so results lines up with the
            // order of the calls.
            const std::size_t n = static_cast<std::size_t>(executes++);
            return n < results.size() ? static_cast<bool>(results[n]) : true;
        };
        r.jobTrailer = [this](int id) {
            calls.push_back("trailer " + std::to_string(id));
            return true;
        };
        r.popup = [this](const std::string& m) { calls.push_back("popup " + m); };
        r.programRunning = [](int) { return false; };
        r.alert = [this](const std::string& m) { calls.push_back("alert " + m); };
        r.discardJob = [](int, std::string&) { return true; };
        return r;
    }
};

// Sets the global page number, prefix and project file that a run reads, and clears them
// afterwards, because globals outlive a test and would leak into the next one.
class MovieRunTest : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        WizardChild = 4;
        iPrefix = "run";
        projectFile = "proj";
    }
    void TearDown() override {
        WizardChild = 0;
        iPrefix.clear();
        projectFile.clear();
        ScratchTest::TearDown();
    }
    // Keeps only the program runs from the log, in their order, for tests that do not care about
    // clearing, storing and showing.
    std::vector<std::string> executes(const MovieProbe& p) {
        std::vector<std::string> e;
        for (const std::string& c : p.calls)
            if (c.rfind("execute", 0) == 0) e.push_back(c);
        return e;
    }
};

// The answers every run of this page starts with: the mode, then the prefix and the project file
// set in SetUp.
const std::string kHead = "GUI_MODE run proj ";
const std::string kAlignTail = " YES NO_NORMALISATION 0 40 NO_FILTER 5 0.3 0 NO NO NO *";

TEST_F(MovieRunTest, AlignmentOfMovieTwoAndItsDisplay) {
    MovieProbe p;
    p.s.alignmentMovie = 2;
    ASSERT_TRUE(movieAlignmentRun(p.port(), MovieRun::alignment, false, false, p.services()));
    // Movie 2 of 10 frames each begins at (2 - 1) * 10 + 1 = 11 and ends at 2 * 10 = 20. The same
    // two numbers must reach the program and the display. The result is stored before it is shown.
    EXPECT_EQ(p.calls, (Calls{"clear 5", "execute zuno/serentil 0: " + kHead + "movies,11,20" + kAlignTail,
                              "store movieAlignment", "show alignment 11-20"}));
    EXPECT_EQ(p.label, "Run");
}

TEST_F(MovieRunTest, InputAnswersOfEveryRun) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the changes capture nothing and get the probe
        // as their argument.
        void (*change)(MovieProbe&);
        MovieRun run;
        std::string input;
    };
    const Case cases[] = {
        {"all movies", [](MovieProbe& p) { p.s.alignmentTestRun = TestRun::all; }, MovieRun::alignment, "movies"},
        {"a range", [](MovieProbe& p) {
             // The range runs from the first frame of movie 2 to the last frame of movie 4, that
             // is 11 to 40.
             p.s.alignmentTestRun = TestRun::range;
             p.s.alignmentFirstMovie = 2;
             p.s.alignmentLastMovie = 4;
         }, MovieRun::alignment, "movies,11,40"},
        {"a missing file by its name alone", [](MovieProbe& p) { p.s.inputMicrograph = "missing"; }, MovieRun::alignment,
         "missing"},
        {"no header record", [](MovieProbe& p) { p.inputFrames.reset(); }, MovieRun::alignment, "movies"},
        {"summing the aligned file", [](MovieProbe& p) {
             // With the alignment on, the sum is made from the aligned file, here frames 21 to 30
             // for movie 3.
             p.s.sumMovieSums = true;
             p.s.sumMovie = 3;
         }, MovieRun::summing, "run_movie_aligned,21,30"},
        {"summing the input", [](MovieProbe& p) {
             p.s.sumMovieSums = true;
             // With the alignment off there is no aligned file to rely on, so the sum reads the
             // input itself; movies 1 to 2 are frames 1 to 20.
             p.s.movieAlignment = false;
             p.s.sumTestRun = TestRun::range;
             p.s.sumFirstMovie = 1;
             p.s.sumLastMovie = 2;
         }, MovieRun::summing, "movies,1,20"},
    };
    for (const Case& c : cases) {
        MovieProbe p;
        c.change(p);
        ASSERT_TRUE(movieAlignmentRun(p.port(), c.run, false, false, p.services())) << c.what;
        const auto e = executes(p);
        ASSERT_EQ(e.size(), 1u) << c.what;
        // Cuts the logged text at the first blank after the head, leaving the input answer as the
        // last word. This works because none of the input answers contains a blank.
        EXPECT_EQ(e[0].substr(0, e[0].find(' ', e[0].find(kHead) + kHead.size())),
                  "execute zuno/serentil 0: " + kHead + c.input)
            << c.what;
    }
    // an aligned file without a header record: its alert, and its name alone
    MovieProbe p;
    p.s.sumMovieSums = true;
    p.alignedFrames.reset();
    ASSERT_TRUE(movieAlignmentRun(p.port(), MovieRun::summing, false, false, p.services()));
    // This alert arrives through the shell's dialog and not through the probe's services, so it is
    // looked up there. The run still goes ahead.
    EXPECT_EQ(dialog.alerts, (std::vector<std::string>{"Error reading KORVEX header file: run_movie_aligned"}));
    // (the power spectra of the sums are ticked: they are made of the aligned frames too)
    EXPECT_NE(executes(p).at(0).find(kHead + "run_movie_aligned NO NO_NORMALISATION YES 0 YES "), std::string::npos);
}

TEST_F(MovieRunTest, RefusalsAndFailures) {
    // the empty input: the pop-up, nothing run
    MovieProbe empty;
    empty.s.inputMicrograph.clear();
    EXPECT_FALSE(movieAlignmentRun(empty.port(), MovieRun::alignment, false, false, empty.services()));
    // The pop-up is the only entry, so the refusal comes even before the page is cleared.
    EXPECT_EQ(empty.calls, (Calls{std::string("popup ") + kEmptyInputMessage}));
    // a section switched off
    MovieProbe off;
    // The summing is off in the probe's settings. The refusal again leaves the page untouched, and
    // its message goes to the dialog, which is why the probe's log stays empty.
    EXPECT_FALSE(movieAlignmentRun(off.port(), MovieRun::summing, false, false, off.services()));
    EXPECT_TRUE(off.calls.empty());
    EXPECT_EQ(dialog.alerts, (std::vector<std::string>{kMovieInternalError}));
    // serentil failing: the label back, nothing stored or shown
    MovieProbe failing;
    failing.results = {false};
    EXPECT_FALSE(movieAlignmentRun(failing.port(), MovieRun::alignment, false, false, failing.services()));
    EXPECT_EQ(failing.label, "Run");
    EXPECT_EQ(failing.calls.size(), 2u);   // clear, execute
    // a result that cannot be shown fails the run after the store
    MovieProbe unshown;
    unshown.showOk = false;
    EXPECT_FALSE(movieAlignmentRun(unshown.port(), MovieRun::alignment, false, false, unshown.services()));
    // With the default movie 1 the frames are 1 to 10. The show is the last entry, so nothing more
    // is attempted once it fails.
    EXPECT_EQ(unshown.calls.back(), "show alignment 1-10");
}

TEST_F(MovieRunTest, TheBottomButton) {
    // both on: the alignment, then the summing of its frames, both stored as "runAll"
    MovieProbe both;
    both.s.sumMovieSums = true;
    ASSERT_TRUE(movieReturnPress(both.port(), false, both.services()));
    EXPECT_EQ(executes(both).size(), 2u);
    EXPECT_EQ(std::count(both.calls.begin(), both.calls.end(), "store runAll"), 2);
    // a failing alignment is not followed by the summing
    MovieProbe failing;
    failing.s.sumMovieSums = true;
    failing.results = {false};
    EXPECT_FALSE(movieReturnPress(failing.port(), false, failing.services()));
    EXPECT_EQ(executes(failing).size(), 1u);
    // alignment alone
    MovieProbe alone;
    ASSERT_TRUE(movieReturnPress(alone.port(), false, alone.services()));
    EXPECT_EQ(executes(alone).size(), 1u);
    EXPECT_NE(std::find(alone.calls.begin(), alone.calls.end(), "store runAll"), alone.calls.end());
    // summing alone, on the input
    MovieProbe sum;
    sum.s.movieAlignment = false;
    sum.s.sumMovieSums = true;
    ASSERT_TRUE(movieReturnPress(sum.port(), false, sum.services()));
    ASSERT_EQ(executes(sum).size(), 1u);
    // The frames are counted in the input file, since no aligned file is made by this press.
    EXPECT_NE(executes(sum)[0].find(kHead + "movies,1,10 NO"), std::string::npos);
    // a job: the alignment is recorded alone, its trailer ends the press
    MovieProbe job;
    job.s.sumMovieSums = true;
    // A job id other than 0 makes the press record its program for later. Although both sections
    // are on, a single execute is logged, and the trailer that closes the job comes last.
    job.jobId = 17;
    ASSERT_TRUE(movieReturnPress(job.port(), true, job.services()));
    EXPECT_EQ(executes(job).size(), 1u);
    EXPECT_EQ(job.calls.back(), "trailer 17");
}

TEST_F(MovieRunTest, LoadOnlyShowsWithoutStartingOrStoring) {
    for (MovieRun run : {MovieRun::alignment, MovieRun::summing}) {
        MovieProbe p;
        // Without this the summing round would be refused as a section switched off.
        p.s.sumMovieSums = true;
        ASSERT_TRUE(movieAlignmentRun(p.port(), run, false, true, p.services()));
        EXPECT_TRUE(executes(p).empty());
        EXPECT_EQ(std::count_if(p.calls.begin(), p.calls.end(), [](const std::string& c) { return c.rfind("store", 0) == 0; }), 0);
        // The stored result must still be displayed, so a load that merely did nothing would fail
        // here.
        EXPECT_EQ(p.calls.back().rfind("show", 0), 0u);
    }
}

}  // namespace
