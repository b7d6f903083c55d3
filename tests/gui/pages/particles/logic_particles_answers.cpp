// soventra's answers from the prepare-particles page, the steps of "Run All", the centring range in
// the prepared file's locations and the galleries' ranges.
#include "particles_fixture.h"
#include "pages/particles/particles_answers.h"

using namespace particles_test;

namespace {

using Answers = std::vector<std::string>;

// Gives the tests one known page state whose numbers mostly differ between fields, so an answer
// typed in the wrong place shows up in the comparison.
class ParticlesAnswers : public ParticlesTest {
protected:
    // Runs the base set-up first, because state is used straight after it. The values below fix
    // the answers expected in TranscriptTable; changing one means changing the rows there.
    void SetUp() override {
        ParticlesTest::SetUp();
        ParticlesState& s = *state;
        s.input = "particles";
        s.pretreatBandPassFilter = true;
        s.pretreatLFCutOff = 0.1;
        // Typed only when the LF cut-off is not 0: the default rows expect "0.1", "0.2", "0.8",
        // the row with LF 0 expects "0", "0.8".
        s.pretreatRemLF = 0.2;
        s.pretreatHFCutOff = 0.8;
        s.pretreatNormVariance = true;
        s.pretreatSigma = 10;
        s.pretreatRadius = 0.8;
        s.pretreatDropOff = 0.05;
        // With the test off the input is typed as the bare name "particles"; with it on, the first
        // and last numbers follow, as in "particles,1,20".
        s.pretreatTestButton1 = false;
        s.pretreatTestButton2 = true;
        s.nasLFCutOff = 0.1;
        s.nasRemLF = 0;
        s.nasHFCutOff = 0.5;
        s.nasRadius = 0.8;
        s.nasDropOff = 0.05;
        s.nasTestButton1 = false;
        s.nasTestButton2 = true;
        s.setCentringOption(CentringOption::totalSum);
    }
    // Switches to NAS mode. The two modes are separate flags, so both have to be set to keep
    // exactly one of them on.
    void nas() {
        state->nasButton = true;
        state->pretreatButton = false;
    }
};

}  // namespace

// Compares the whole list of answers, in order, for each row. An answer too many or too few would
// shift all the later ones to the wrong question, so a conditional answer such as Rem. LF has to
// vanish completely when it does not apply.
TEST_F(ParticlesAnswers, TranscriptTable) {
    struct Case {
        const char* what;
        // Changes only what the row is about; everything else keeps the values from SetUp.
        std::function<void(ParticlesState&)> set;
        ParticlesButton button;
        Answers answers;
    };
    const std::vector<Case> cases = {
        {"pretreatment with band-pass and normalisation", [](ParticlesState&) {}, ParticlesButton::pretreat,
         {"particles", "NO", "YES", "0.1", "0.2", "0.8", "YES", "10", "0.8,0.05", "NO", "NO", "*"}},
        {"pretreatment with neither", [](ParticlesState& s) { s.pretreatBandPassFilter = s.pretreatNormVariance = false; },
         ParticlesButton::pretreat, {"particles", "NO", "NO", "NO", "YES", "0.8,0.05", "NO", "NO", "*"}},
        {"band-pass with LF 0: no Rem. LF", [](ParticlesState& s) { s.pretreatLFCutOff = 0; },
         ParticlesButton::pretreat, {"particles", "NO", "YES", "0", "0.8", "YES", "10", "0.8,0.05", "NO", "NO", "*"}},
        {"NAS with LF 0: no Rem. LF",
         [](ParticlesState& s) { s.nasButton = true; s.pretreatButton = false; s.nasLFCutOff = 0; },
         ParticlesButton::nas, {"particles", "YES", "0", "0.5", "0.8,0.05", "NO", "NO", "*"}},
        {"a test on 1 to 20", [](ParticlesState& s) {
             s.pretreatTestButton1 = true; s.pretreatTestBox1.value = 1; s.pretreatTestBox2.value = 20; },
         ParticlesButton::pretreat, {"particles,1,20", "NO", "YES", "0.1", "0.2", "0.8", "YES", "10", "0.8,0.05", "NO", "NO", "*"}},
        {"a test range above a million is typed in full", [](ParticlesState& s) {
             // Seven digits matter here: formatting a double with the usual six significant digits
             // would give 4.1943e+06 instead of 4194304.
             s.pretreatTestButton1 = true; s.pretreatTestBox1.value = 4194304; s.pretreatTestBox2.value = 4194310; },
         ParticlesButton::pretreat, {"particles,4194304,4194310", "NO", "YES", "0.1", "0.2", "0.8", "YES", "10", "0.8,0.05", "NO", "NO", "*"}},
        {"the centring after a NAS test 50 to 60, centring 52 to 55", [](ParticlesState& s) {
             // The prepared file starts at particle 50, so 52 is its location 52 - 50 + 1 = 3 and
             // 55 is location 6, hence "pp_prep,3,6". The centring test button is not set here, so
             // the row relies on it being on by default.
             s.nasButton = true; s.pretreatButton = false; s.nasTestButton1 = true; s.nasTestBox1.value = 50;
             s.nasTestBox2.value = 60; s.centerParticles = true; s.centerTestBox1.value = 52; s.centerTestBox2.value = 55; },
         ParticlesButton::centre, {"pp_prep,3,6", "NO", "NO", "NO", "NO", "YES", "TOTAL_SUM", "0.1", "LOWPASS", "0.2", "5", "NO", "*"}},
        {"the centring of all prepared particles", [](ParticlesState& s) {
             // Here the centring test is turned off, so the prepared file is named without a
             // range. SELF has no low-pass answer: the shift 0.1 is followed directly by the 5
             // iterations.
             s.centerParticles = true; s.centerTestButton1 = false; s.setCentringOption(CentringOption::self); },
         ParticlesButton::centre, {"pp_prep", "NO", "NO", "NO", "NO", "YES", "SELF", "0.1", "5", "NO", "*"}},
        {"run all with rotate-self centring, in parallel", [](ParticlesState& s) {
             // ROTATE_SELF takes neither shift nor iterations, so the parallel answer "YES" and
             // its 10 nodes come straight after it.
             s.centerParticles = true; s.setCentringOption(CentringOption::selfRotate); s.mpi = true; s.mpiNodes.value = 10; },
         ParticlesButton::runAll, {"particles", "NO", "YES", "0.1", "0.2", "0.8", "YES", "10", "0.8,0.05", "YES", "ROTATE_SELF", "YES", "10", "*"}},
        {"run all with mass centring", [](ParticlesState& s) {
             s.centerParticles = true; s.setCentringOption(CentringOption::mass); },
         ParticlesButton::runAll, {"particles", "NO", "YES", "0.1", "0.2", "0.8", "YES", "10", "0.8,0.05", "YES", "MASS", "0", "NO", "*"}},
        {"a single run types no centring, centre on or not", [](ParticlesState& s) { s.centerParticles = true; },
         ParticlesButton::pretreat, {"particles", "NO", "YES", "0.1", "0.2", "0.8", "YES", "10", "0.8,0.05", "NO", "NO", "*"}},
        {"neither mode: no preparation answers", [](ParticlesState& s) { s.pretreatButton = false; },
         ParticlesButton::nas, {"particles", "NO", "NO", "*"}},
    };
    for (const Case& c : cases) {
        // Rows must not leak into each other. The row with mpi on is followed by one that expects
        // "NO" for parallel, and the SetUp above does not touch mpi, so this depends on the base
        // set-up resetting it.
        SetUp();
        c.set(*state);
        EXPECT_EQ(soventraAnswers(*state, c.button, "pp_prep"), c.answers) << c.what;
    }
    // a hidden Left pane types no parallel mode
    state->mpi = true;
    // The list ends with "*", so rbegin()[1] is the answer just before it, the parallel one. The
    // state is still that of the last row, with mpi now on.
    EXPECT_EQ(soventraAnswers(*state, ParticlesButton::pretreat, "", false).rbegin()[1], "NO");
}

// Low-pass values 0 and 1 both mean no filter and type one answer; a value between them types
// LOWPASS and the number. 0.999 checks that a value close to 1 is not taken for 1.
TEST_F(ParticlesAnswers, TotalSumLowPassForms) {
    state->centerParticles = true;
    for (const auto& [lowpass, filter] : std::vector<std::pair<double, Answers>>{
             {0, {"NO_FILTER"}}, {1, {"NO_FILTER"}}, {0.2, {"LOWPASS", "0.2"}}, {0.999, {"LOWPASS", "0.999"}}}) {
        SoventraStruct d;
        // The values go into the struct before the state is built from it, so the route from
        // stored parameters to answers is tested too.
        d.lowpassCentring = lowpass;
        d.maxshiftCentring = 0.25;
        d.nIterCentring = 7;
        RecordingView v;
        ParticlesState s(v, d);
        s.input = "in";
        s.centerParticles = true;
        s.pretreatTestButton1 = false;
        s.setCentringOption(CentringOption::totalSum);
        Answers want = {"YES", "TOTAL_SUM", "0.25"};
        want.insert(want.end(), filter.begin(), filter.end());
        want.insert(want.end(), {"7", "NO", "*"});
        const Answers got = soventraAnswers(s, ParticlesButton::runAll, "");
        // Only the tail is compared, as the preparation answers before it are not the subject.
        // With 0.2 that is the last 8 answers, with NO_FILTER the last 7.
        EXPECT_EQ(Answers(got.end() - static_cast<std::ptrdiff_t>(want.size()), got.end()), want) << lowpass;
    }
}

// When the preparation was itself a test, its file holds only the tested particles, so a location
// is the particle number - first prepared + 1: 10 to 12 after a test from 10 becomes 1 to 3.
TEST_F(ParticlesAnswers, CentringRangeInThePreparedFile) {
    struct Case {
        bool nasMode, nasTest, pretreatTest;
        double prepFirst, centreFirst, centreLast;
        std::int64_t first, last;
    };
    const std::vector<Case> cases = {
        {true, true, false, 50, 52, 55, 3, 6},
        {false, false, true, 10, 10, 12, 1, 3},
        {true, false, false, 50, 52, 55, 52, 55},   // the prepared file holds every location
        {false, false, false, 10, 7, 9, 7, 9},
        {true, false, true, 30, 52, 55, 52, 55},    // the pretreatment test counts only in its own mode
    };
    for (const Case& c : cases) {
        ParticlesState& s = *state;
        s.nasButton = c.nasMode;
        s.pretreatButton = !c.nasMode;
        s.nasTestButton1 = c.nasTest;
        s.pretreatTestButton1 = c.pretreatTest;
        // Both modes get the same first number, so only the mode and the test buttons decide. In
        // the last row, wrongly counting the pretreatment test would give 23 to 26.
        s.nasTestBox1.value = s.pretreatTestBox1.value = c.prepFirst;
        s.centerTestBox1.value = c.centreFirst;
        s.centerTestBox2.value = c.centreLast;
        // No row expects 0, so an output left unwritten fails.
        std::int64_t first = 0, last = 0;
        particlesCentringRange(s, first, last);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

// A single runAll serves when no test is on that counts. With centring on, a test in either part
// splits the work into preparation and then centring; without centring, a preparation test leaves
// just the mode's own step.
TEST_F(ParticlesAnswers, RunAllChoosesItsSteps) {
    using B = ParticlesButton;
    struct Case {
        bool nasMode, modeTest, centre, centreTest;
        std::vector<B> steps;
    };
    const std::vector<Case> cases = {
        {false, true, false, false, {B::pretreat}},
        {false, true, true, true, {B::pretreat, B::centre}},
        {false, true, true, false, {B::pretreat, B::centre}},
        {false, false, true, true, {B::pretreat, B::centre}},   // all particles prepared, the centring a test
        {false, false, false, false, {B::runAll}},
        {false, false, true, false, {B::runAll}},
        {true, true, false, false, {B::nas}},
        {true, true, true, false, {B::nas, B::centre}},
        {true, false, true, true, {B::nas, B::centre}},
        {true, false, false, true, {B::runAll}},   // a centring test without "Centre particles" does not count
    };
    for (const Case& c : cases) {
        ParticlesState& s = *state;
        s.nasButton = c.nasMode;
        s.pretreatButton = !c.nasMode;
        // Set for both modes at once, so the row's flag applies whichever mode is chosen.
        s.nasTestButton1 = s.pretreatTestButton1 = c.modeTest;
        s.centerParticles = c.centre;
        s.centerTestButton1 = c.centreTest;
        EXPECT_EQ(particlesRunAllSteps(s), c.steps) << c.nasMode << c.modeTest << c.centre << c.centreTest;
    }
}

TEST_F(ParticlesAnswers, GalleriesAgainstTheFiles) {
    ParticlesState& s = *state;
    nas();
    s.nasTestButton1 = true;
    s.nasTestBox1.value = 50;
    s.nasTestBox2.value = 60;
    s.centerParticles = true;
    s.centerTestBox1.value = 52;
    s.centerTestBox2.value = 55;
    // the centring: 52 to 55 of the input, from prepared locations 3 to 6 and centred 1 to 4
    ParticlesGalleries g = particlesGalleries(s, ParticlesButton::centre, 100);
    // The third number is an offset: particle number - offset gives the location in that gallery's
    // file. The input holds every particle, so its offset is 0.
    EXPECT_EQ(g.input, (ParticlesRange{52, 55, 0}));
    EXPECT_EQ(g.prepared, (ParticlesRange{52, 55, 49}));
    EXPECT_EQ(g.prepared.first - g.prepared.offset, 3);
    EXPECT_EQ(g.prepared.last - g.prepared.offset, 6);
    // The centred file starts at particle 52, so its offset is 51 and 52 is found at location 1.
    EXPECT_EQ(g.centred, (ParticlesRange{52, 55, 51}));
    EXPECT_EQ(g.centred.first - g.centred.offset, 1);
    EXPECT_TRUE(g.withCentred);
    // the NAS run alone: its own test range; no centred gallery
    g = particlesGalleries(s, ParticlesButton::nas, 100);
    EXPECT_EQ(g.input, (ParticlesRange{50, 60, 0}));
    EXPECT_EQ(g.prepared, (ParticlesRange{50, 60, 49}));
    EXPECT_FALSE(g.withCentred);
    // a whole run of every image
    s.nasTestButton1 = false;
    // Both tests must be off for the whole range; the 100 passed in then sets the last particle,
    // and with offsets of 0 numbers and locations agree in all three files.
    s.centerTestButton1 = false;
    g = particlesGalleries(s, ParticlesButton::runAll, 100);
    EXPECT_EQ(g.input, (ParticlesRange{1, 100, 0}));
    EXPECT_EQ(g.prepared, (ParticlesRange{1, 100, 0}));
    EXPECT_EQ(g.centred, (ParticlesRange{1, 100, 0}));
}
