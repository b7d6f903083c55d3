// The prepare-particles page's state: its resets from the defaults and its entries, the test
// ranges, and its page entries written and read back.
#include "particles_fixture.h"
#include "pages/common/page_keys.h"

using namespace particles_test;

namespace {

class ParticlesState13 : public ParticlesTest {
protected:
    // The dump of the state as the project file holds it after a run.
    void store(const std::string& run = "nasRun", const std::string& before = "") {
        project(before);
        if (state->input.empty()) state->input = "stored";
        ASSERT_TRUE(storePageKeys(projectFile, state->pageKeys(run)));
    }
    std::string entry(int ordinal) const {
        const PageKeyEntries e = state->pageKeys("x").entries();
        return e[static_cast<std::size_t>(ordinal)].first;
    }
    // Removes the line of one key from the project file.
    void drop(int ordinal) {
        const std::string key = entry(ordinal) + ":";
        std::string text = slurp(projectFile), kept;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(key, 0) != 0) kept += line + "\n";
        spit(projectFile, kept);
    }
};

}  // namespace

TEST_F(ParticlesState13, AutomaticResetWithTheFallbacks) {
    state->inputInfo = inputOf(100);
    state->mpi = true;
    state->resetAll(false);
    const ParticlesState& s = *state;
    EXPECT_TRUE(s.pretreatButton);
    EXPECT_FALSE(s.nasButton);
    EXPECT_TRUE(s.pretreatBandPassFilter && s.bandPassGroupActive);
    EXPECT_EQ(std::vector<double>({s.pretreatLFCutOff, s.pretreatRemLF, s.pretreatHFCutOff}),
              std::vector<double>({0.1, 0, 0.8}));
    EXPECT_TRUE(s.pretreatNormVariance && s.sigmaGroupActive);
    EXPECT_EQ(s.pretreatSigma, 10);
    EXPECT_EQ(std::vector<double>({s.pretreatRadius, s.pretreatDropOff, s.nasRadius, s.nasDropOff}),
              std::vector<double>({0.8, 0.05, 0.8, 0.05}));
    EXPECT_EQ(std::vector<double>({s.nasLFCutOff, s.nasRemLF, s.nasHFCutOff}), std::vector<double>({0.1, 0, 0}));
    EXPECT_TRUE(s.option[static_cast<int>(CentringOption::totalSum)]);
    EXPECT_EQ(std::count(std::begin(s.option), std::end(s.option), true), 1);
    EXPECT_TRUE(s.centerParticles && s.optionsActive);
    EXPECT_TRUE(s.nasTestButton1 && s.pretreatTestButton1 && s.centerTestButton1);
    EXPECT_FALSE(s.nasTestButton2 || s.pretreatTestButton2 || s.centerTestButton2);
    EXPECT_EQ(s.mpiNodes.value, 3);
    EXPECT_FALSE(s.mpiNodes.active || s.mpi);
    EXPECT_FALSE(s.centerRunActive);   // every page reset leaves the centring's Run inactive
    // the installed defaults leave "Centre particles" off; only the exact "NO" does
    for (const auto& [word, on] : std::vector<std::pair<std::string, bool>>{{"NO", false}, {"no", true}, {"", true}}) {
        SoventraStruct d;
        d.centerImages = word;
        RecordingView v;
        ParticlesState t(v, d);
        t.inputInfo = inputOf(10);
        t.resetAll(false);
        EXPECT_EQ(t.centerParticles, on) << word;
        EXPECT_EQ(t.optionsActive, on) << word;
    }
}

TEST_F(ParticlesState13, ResetsClampTheRanges) {
    struct Case {
        std::optional<std::int64_t> images;   // none: no usable input
        bool header;
        double held, want, max;
    };
    const std::vector<Case> cases = {
        {100, true, 150, 100, 100},
        {100, true, 0, 1, 100},
        {std::nullopt, true, 150, 150, 2147483647.0},
        {100, false, 150, 150, 2147483647.0},   // a pair whose header was not read counts as none
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.images) state->inputInfo = inputOf(*c.images);
        state->inputInfo.header = c.header;
        state->nasTestBox2.value = state->pretreatTestBox2.value = c.held;
        state->resetNAS(false);
        state->resetPretreat(false);
        EXPECT_EQ(state->nasTestBox2.value, c.want);
        EXPECT_EQ(state->pretreatTestBox2.value, c.want);
        EXPECT_EQ(state->nasTestBox2.max, c.max);
        EXPECT_EQ(state->nasTestBox1.min, 1);
        TearDown();
    }
}

TEST_F(ParticlesState13, CentringResetLiesInsideTheTestRange) {
    state->inputInfo = inputOf(100);
    state->setMode(true);
    state->nasTestBox1.value = 50;
    state->nasTestBox2.value = 60;
    state->centerTestBox1.value = 70;
    state->centerTestBox2.value = 70;
    state->resetCentre(false);
    EXPECT_EQ(state->centerTestBox1.min, 50);
    EXPECT_EQ(state->centerTestBox2.max, 60);
    EXPECT_EQ(state->centerTestBox1.value, 60);
    EXPECT_EQ(state->centerTestBox2.value, 60);

    // a mode text the page does not know leaves the option chosen before
    SoventraStruct d;
    d.modeCentring = "TOTAL_SUM";
    RecordingView v;
    ParticlesState t(v, d);
    t.inputInfo = inputOf(10);
    t.setCentringOption(CentringOption::mass);
    t.resetCentre(false);
    EXPECT_TRUE(t.option[static_cast<int>(CentringOption::mass)]);

    // one image: the alert, nothing changed
    view.calls.clear();
    state->inputInfo = inputOf(1);
    const double min = state->centerTestBox1.min;
    state->setCentringOption(CentringOption::self);
    state->resetCentre(false);
    EXPECT_EQ(view.calls, std::vector<std::string>{"alert This KORVEX file has only one location and can not be used here.\n"});
    EXPECT_EQ(state->centerTestBox1.min, min);
    EXPECT_TRUE(state->option[static_cast<int>(CentringOption::self)]);

    // no input: the input tab is emptied and nothing else happens
    view.calls.clear();
    state->inputInfo = ParticlesInput{};
    state->resetCentre(false);
    EXPECT_EQ(view.calls, std::vector<std::string>{"clear input tab"});
}

TEST_F(ParticlesState13, TestRangesKeepTheCentringInside) {
    state->inputInfo = inputOf(100);
    state->setMode(true);
    ParticlesState& s = *state;
    s.nasTestBox1.value = 50;
    s.nasTestBox2.value = 60;
    s.centerTestBox1.value = 40;
    s.centerTestBox2.value = 65;
    s.testBoxChanged(true, true);
    EXPECT_EQ(std::vector<double>({s.centerTestBox1.min, s.centerTestBox2.max}), std::vector<double>({50, 60}));
    EXPECT_EQ(std::vector<double>({s.centerTestBox1.value, s.centerTestBox2.value}), std::vector<double>({50, 60}));

    struct Case {
        double first, last;
        bool firstChanged;
        double wantFirst, wantLast;
    };
    const std::vector<Case> cases = {
        {70, 60, true, 70, 70},    // the first raised above the last: the last follows
        {50, 40, false, 40, 40},   // the last lowered below the first: the first follows
        {55, 58, true, 55, 58},
    };
    for (const Case& c : cases) {
        s.nasTestBox1.value = c.first;
        s.nasTestBox2.value = c.last;
        s.testBoxChanged(true, c.firstChanged);
        EXPECT_EQ(s.nasTestBox1.value, c.wantFirst);
        EXPECT_EQ(s.nasTestBox2.value, c.wantLast);
        // the centring range is the kept range: never empty, its values inside it
        EXPECT_EQ(s.centerTestBox1.min, c.wantFirst);
        EXPECT_EQ(s.centerTestBox2.max, c.wantLast);
        for (const ParticlesSpin* b : {&s.centerTestBox1, &s.centerTestBox2}) {
            EXPECT_GE(b->value, c.wantFirst);
            EXPECT_LE(b->value, c.wantLast);
        }
    }
    // "Run for all particles" widens the centring range to every image
    s.nasTestButton1 = false;
    s.nasTestButton2 = true;
    s.testButtonChanged(true);
    EXPECT_FALSE(s.nasTestBox1.active || s.nasTestBox2.active);
    EXPECT_EQ(std::vector<double>({s.centerTestBox1.min, s.centerTestBox2.max}), std::vector<double>({1, 100}));
    state->inputInfo = ParticlesInput{};
    s.testButtonChanged(true);
    EXPECT_EQ(s.centerTestBox2.max, 2147483647.0);

    // the centring spinners among themselves
    s.centerTestBox1.value = 30;
    s.centerTestBox2.value = 20;
    s.centerTestBox1Changed();
    EXPECT_EQ(s.centerTestBox2.value, 30);
    s.centerTestBox2.value = 10;
    s.centerTestBox2Changed();
    EXPECT_EQ(s.centerTestBox1.value, 10);
}

TEST_F(ParticlesState13, EntriesWrittenAndReadBack) {
    ParticlesState& s = *state;
    s.input = "particles";
    s.mpi = true;
    s.mpiNodes.value = 12;
    s.hiddenCentreX = 33;
    s.hiddenCentreY = 33;
    s.setMode(true);
    s.nasLFCutOff = 0.00001;
    s.nasRadius = 1234567;
    s.nasTestBox1.value = 4194304;
    s.nasTestBox2.value = 4194310;
    s.centerParticles = true;
    s.setCentringOption(CentringOption::mass);
    s.centerTestBox1.value = 4194305;
    s.centerTestBox2.value = 4194306;
    store("nasRun", "PAGE_13_777_jobStatus: completed\nPAGE_13_778_jobOutput: acc_1.out\n0295_PARTICLES_ORIGINAL: p\n");
    const std::string text = slurp(projectFile);
    // the page entries below the other lines, 777 and 778 as they were
    EXPECT_EQ(text.find("0000_SINGLE_PARTICLES_ANALYIS\n0295_PARTICLES_ORIGINAL: p\nPAGE_13_000_title: Prepare Particle Images\n"), 0u);
    EXPECT_NE(text.find("PAGE_13_777_jobStatus: completed\nPAGE_13_778_jobOutput: acc_1.out\n"), std::string::npos);
    for (const char* line : {"PAGE_13_007_nasButton: 1\n", "PAGE_13_013_nasTestButton1: 1\n", "PAGE_13_014_nasTestButton2: 0\n",
                             "PAGE_13_015_nasTestBox1: 4194304\n", "PAGE_13_008_nasLFCutOffBox: 1e-05\n",
                             "PAGE_13_011_nasRadiusBox: 1.23457e+06\n", "PAGE_13_034_centerParticlesMassCenterButton: 1\n",
                             "PAGE_13_039_runButtonName: nasRun\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    const PageKeyEntries e = s.pageKeys("nasRun").entries();
    ASSERT_EQ(e.size(), 40u);
    EXPECT_EQ(e[0].first, "PAGE_13_000_title");
    EXPECT_EQ(e[39].first, "PAGE_13_039_runButtonName");

    // a fresh page reads them back: the whole numbers exactly, the reals to six digits
    RecordingView v;
    ParticlesState t(v, SoventraStruct{});
    std::string run;
    ASSERT_TRUE(t.load(ParticlesLoad::full, &run));
    EXPECT_EQ(run, "nasRun");
    EXPECT_EQ(v.calls.front(), "input particles");
    EXPECT_EQ(t.input, "particles");
    EXPECT_TRUE(t.mpi && t.mpiNodes.active);
    EXPECT_EQ(t.mpiNodes.value, 12);
    EXPECT_EQ(t.hiddenCentreX, 33);
    EXPECT_TRUE(t.nasButton && !t.pretreatButton);
    EXPECT_EQ(t.nasLFCutOff, 0.00001);
    EXPECT_EQ(t.nasRadius, 1234570);
    EXPECT_EQ(t.nasTestBox1.value, 4194304);
    EXPECT_EQ(t.nasTestBox2.value, 4194310);
    EXPECT_EQ(t.centerTestBox1.value, 4194305);
    EXPECT_TRUE(t.centerParticles);
    EXPECT_TRUE(t.option[static_cast<int>(CentringOption::mass)]);
    EXPECT_EQ(std::count(std::begin(t.option), std::end(t.option), true), 1);
    // the dump of what was read is the dump that was written
    EXPECT_EQ(t.pageKeys("nasRun").entries(), e);
}

TEST_F(ParticlesState13, PartLoadsAsATable) {
    // stored: NAS mode, a pretreatment sigma of 7, centring on with "Self", the input "stored"
    ParticlesState& s = *state;
    s.input = "stored";
    s.setMode(true);
    s.nasLFCutOff = 0.3;
    s.pretreatSigma = 7;
    s.centerParticles = true;
    s.setCentringOption(CentringOption::self);
    s.centerTestBox1.value = 5;
    s.mpiNodes.value = 50;
    store();
    struct Case {
        ParticlesLoad selector;
        bool nas, pretreat, centre, left;
    };
    const std::vector<Case> cases = {
        {ParticlesLoad::nas, true, false, false, false},
        {ParticlesLoad::pretreat, false, true, false, false},
        {ParticlesLoad::centre, false, false, true, false},
        {ParticlesLoad::all, true, true, true, false},
        {ParticlesLoad::none, false, false, false, false},
        {ParticlesLoad::full, true, true, true, true},
    };
    for (const Case& c : cases) {
        RecordingView v;
        ParticlesState t(v, SoventraStruct{});
        std::string run;
        EXPECT_TRUE(t.load(c.selector, &run));
        EXPECT_EQ(t.nasLFCutOff == 0.3, c.nas);
        EXPECT_EQ(t.nasButton, c.nas);
        EXPECT_EQ(t.pretreatSigma == 7, c.pretreat);
        EXPECT_EQ(t.centerParticles, c.centre);
        EXPECT_EQ(t.option[static_cast<int>(CentringOption::self)], c.centre);
        EXPECT_EQ(t.centerTestBox1.value == 5, c.centre);
        EXPECT_EQ(t.input == "stored", c.left);
        EXPECT_EQ(t.mpiNodes.value == 50, c.left);
        EXPECT_EQ(run.empty(), !c.left);
    }
    EXPECT_EQ(particlesLoadOf(nullptr), ParticlesLoad::full);
    EXPECT_EQ(particlesLoadOf("centre"), ParticlesLoad::centre);
    EXPECT_EQ(particlesLoadOf("center"), ParticlesLoad::none);
}

TEST_F(ParticlesState13, LoadsStopAtAMissingEntry) {
    // no entries of the page: a part load stops at the title, the full load at the input
    project("PAGE_10_000_title: t\n");
    EXPECT_FALSE(state->load(ParticlesLoad::all));
    EXPECT_EQ(state->loadStoppedAt(), 0);
    EXPECT_FALSE(state->load(ParticlesLoad::full));
    EXPECT_EQ(state->loadStoppedAt(), 1);

    // without 037: every load stops there; what came before is set, the centring spinners keep theirs
    state->pretreatSigma = 7;
    state->centerTestBox1.value = 5;
    state->centerTestBox2.value = 6;
    store();
    drop(37);
    for (ParticlesLoad selector : {ParticlesLoad::full, ParticlesLoad::all, ParticlesLoad::centre}) {
        RecordingView v;
        ParticlesState t(v, SoventraStruct{});
        EXPECT_FALSE(t.load(selector));
        EXPECT_EQ(t.loadStoppedAt(), 37);
        EXPECT_EQ(t.centerTestBox1.value, 1);
        EXPECT_EQ(t.centerTestBox2.value, 2);
        EXPECT_EQ(t.pretreatSigma == 7, selector != ParticlesLoad::centre);
    }
    // without runButtonName only the full load fails
    store();
    drop(39);
    EXPECT_TRUE(state->load(ParticlesLoad::all));
    EXPECT_FALSE(state->load(ParticlesLoad::full));
    EXPECT_EQ(state->loadStoppedAt(), 39);
}

TEST_F(ParticlesState13, StoredModeButtonsBothOffStayOff) {
    store();
    std::string text = slurp(projectFile);
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, from.size(), to);
    };
    replace("PAGE_13_017_pretreatButton: 1", "PAGE_13_017_pretreatButton: 0");
    spit(projectFile, text);
    RecordingView v;
    ParticlesState t(v, SoventraStruct{});
    EXPECT_TRUE(t.load(ParticlesLoad::all));
    EXPECT_FALSE(t.nasButton);
    EXPECT_FALSE(t.pretreatButton);
}

TEST_F(ParticlesState13, DefaultResetsLoadTheirOwnBlockOnly) {
    ParticlesState& s = *state;
    s.inputInfo = inputOf(100);
    s.nasLFCutOff = 0.3;
    s.pretreatSigma = 7;
    s.centerTestBox1.value = 5;
    store();
    s.nasLFCutOff = s.pretreatSigma = 1;
    s.centerTestBox1.value = 1;
    s.resetNAS(true);
    EXPECT_EQ(s.nasLFCutOff, 0.3);
    EXPECT_EQ(s.pretreatSigma, 1);
    EXPECT_EQ(s.centerTestBox1.value, 1);
    // without a project file "Default" is "Automatic"
    projectFile.clear();
    s.resetNAS(true);
    EXPECT_EQ(s.nasLFCutOff, 0.1);
}

TEST_F(ParticlesState13, FullLoadResetsThePageThroughTheInputAndTheStoredValuesWin) {
    view.files["stored"] = inputOf(100);
    ParticlesState& s = *state;
    s.input = "stored";
    s.pretreatSigma = 7;
    s.mpiNodes.value = 50;
    s.pretreatTestBox1.value = 20;
    s.pretreatTestBox2.value = 30;
    store("pretreatRun");
    RecordingView v;
    v.files["stored"] = inputOf(100);
    ParticlesState t(v, SoventraStruct{});
    v.state = &t;
    std::string run;
    ASSERT_TRUE(t.load(ParticlesLoad::full, &run));
    EXPECT_EQ(run, "pretreatRun");
    EXPECT_EQ(t.images(), 100);           // the input was read through its field
    EXPECT_EQ(t.mpiNodes.value, 50);      // the nested reset gave 3; the stored value won
    EXPECT_EQ(t.pretreatSigma, 7);
    EXPECT_EQ(t.pretreatTestBox2.value, 30);
    EXPECT_EQ(t.pretreatTestBox2.max, 100);
    EXPECT_EQ(t.centerTestBox1.min, 20);   // the centring range inside the stored test range
}
