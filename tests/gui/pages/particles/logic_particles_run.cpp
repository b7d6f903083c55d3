// The runs of the prepare-particles page on fake services: the answers typed, the entries and
// result keys in the project file, the galleries built, the refusals, the Abort press, the job
// modes, "Run All" and the load-only replays.
#include "particles_fixture.h"
#include "pages/common/page_load.h"
#include "pages/particles/particles_run.h"
#include "store/project_file.h"

using namespace particles_test;

namespace {

using Strings = std::vector<std::string>;

class ParticlesRun13 : public ParticlesTest {
protected:
    void SetUp() override {
        ParticlesTest::SetUp();
        calls.clear();
        galleries.clear();
        popups.clear();
        typed.clear();
        project("0300_LAST_PARTICLES_CENTRED: oldcent\n0310_LAST_PARTICLES_ALIGNED: al\n0320_LAST_PARTICLES_MOVED: mv\n"
                "PAGE_13_777_jobStatus: completed\nPAGE_13_778_jobOutput: out\n");
        pair("particles");
        ParticlesState& s = *state;
        s.input = "particles";
        s.inputInfo = inputOf(100);
        s.setMode(true);
        s.nasTestBox1.value = 50;
        s.nasTestBox2.value = 60;
        s.nasLFCutOff = 0.1;
        s.nasRemLF = 0;
        s.nasHFCutOff = 0;
        s.nasRadius = 0.8;
        s.nasDropOff = 0.05;
        s.setCentringOption(CentringOption::totalSum);
        for (ParticlesButton b : {ParticlesButton::nas, ParticlesButton::pretreat, ParticlesButton::centre,
                                  ParticlesButton::runAll})
            labels[b] = b == ParticlesButton::runAll ? "Run All" : "Run";
    }

    ParticlesRunPort port() {
        ParticlesRunPort p;
        p.state = state.get();
        p.button = [this](ParticlesButton b) {
            return RunButtonPort{[this, b] { return labels[b]; }, [this, b](const std::string& l) { labels[b] = l; }};
        };
        p.clearPrintOut = [this] { calls.push_back("clear print-out"); };
        p.clearOutputs = [this] { calls.push_back("clear outputs"); };
        p.clearTab = [this](ParticlesTab t) { calls.push_back("clear tab " + std::to_string(static_cast<int>(t))); };
        p.setOutput = [this](ParticlesTab t, const std::string& n) {
            calls.push_back("output " + std::to_string(static_cast<int>(t)) + " " + n);
        };
        p.showGallery = [this](ParticlesTab t, const std::string& f, const ParticlesRange& r) {
            galleries.push_back(std::to_string(static_cast<int>(t)) + " " + f + " " + std::to_string(r.first) + "-" +
                                std::to_string(r.last) + "/" + std::to_string(r.offset));
            return true;
        };
        p.couple = [this](bool c) { calls.push_back(c ? "couple 3" : "couple 2"); };
        p.selectTab = [this](ParticlesTab t) { calls.push_back("select " + std::to_string(static_cast<int>(t))); };
        p.stored = [this] { calls.push_back("stored"); };
        return p;
    }

    // soventra as a fake: the answers it got, the keys and pairs it leaves when it succeeds.
    RunServices services() {
        RunServices s;
        s.execute = [this](ProgramLists& l, int id) {
            typed.push_back(l.answers);
            if (during) during();
            if (!succeeds) return false;
            if (id != 0) return true;   // only recorded into the job script
            const bool centring = l.answers[3].find("pp_prepared") == 0 ||
                                  std::find(l.answers.begin(), l.answers.end(), "TOTAL_SUM") != l.answers.end();
            if (l.answers[3].find("pp_prepared") != 0) {
                pair("pp_prepared");
                writeProjectFile(projectFile, "0295_PARTICLES_ORIGINAL", "pp_prepared");
            }
            if (centring) {
                pair("pp_centred");
                writeProjectFile(projectFile, "0300_LAST_PARTICLES_CENTRED", "pp_centred");
            }
            return true;
        };
        s.jobHeader = [this](int) { return jobId; };
        s.jobTrailer = [this](int id) { calls.push_back("trailer " + std::to_string(id)); return trailer; };
        s.programRunning = [this](int page) { return page == 13 && running; };
        s.abort = [this](const Strings& entries) {
            for (const std::string& e : entries) removeEntryFromProjectFile(projectFile, e);
            calls.push_back("abort");
            running = false;
        };
        s.popup = [this](const std::string& m) { popups.push_back(m); };
        return s;
    }

    bool run(ParticlesButton b, bool loadOnly = false) { return particlesRun(port(), b, loadOnly, true, services()); }
    std::string keys() const { return slurp(projectFile); }
    bool has(const std::string& line) const { return keys().find(line) != std::string::npos; }

    std::map<ParticlesButton, std::string> labels;
    Strings calls, galleries, popups;
    std::vector<Strings> typed;
    std::function<void()> during;
    bool succeeds = true, running = false, trailer = true;
    int jobId = 0;
};

}  // namespace

TEST_F(ParticlesRun13, NasTestRunThenCentringOnItsRange) {
    EXPECT_FALSE(state->centerRunActive);
    ASSERT_TRUE(run(ParticlesButton::nas));
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0], (Strings{"GUI_MODE", "pp", projectFile, "particles,50,60", "YES", "0.1", "0", "0", "0.8,0.05",
                                 "NO", "NO", "*"}));
    EXPECT_TRUE(state->centerRunActive);
    EXPECT_EQ(galleries, (Strings{"0 particles 50-60/0", "1 pp_prepared 50-60/49"}));
    EXPECT_EQ(calls.back(), "couple 2");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "select 1"), calls.end());
    // the entries of the run, with the job's entries as they were; no centred particles of an older run
    EXPECT_TRUE(has("PAGE_13_039_runButtonName: nasRun\n"));
    EXPECT_TRUE(has("PAGE_13_777_jobStatus: completed\nPAGE_13_778_jobOutput: out\n"));
    for (const char* key : {"0300_LAST", "0310_LAST", "0320_LAST"}) EXPECT_FALSE(has(key)) << key;

    // the centring test 52 to 55 on the prepared file's locations 3 to 6
    state->centerParticles = true;
    state->centerTestBox1.value = 52;
    state->centerTestBox2.value = 55;
    galleries.clear();
    calls.clear();
    ASSERT_TRUE(run(ParticlesButton::centre));
    EXPECT_EQ(typed[1], (Strings{"GUI_MODE", "pp", projectFile, "pp_prepared,3,6", "NO", "NO", "NO", "NO", "YES",
                                 "TOTAL_SUM", "0.1", "LOWPASS", "0.2", "5", "NO", "*"}));
    EXPECT_EQ(galleries, (Strings{"0 particles 52-55/0", "1 pp_prepared 52-55/49", "2 pp_centred 52-55/51"}));
    // only the centred tab was emptied first
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("clear tab", 0) == 0; }), 4);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "select 2"), calls.end());
    EXPECT_EQ(calls.back(), "couple 3");
    EXPECT_TRUE(has("0300_LAST_PARTICLES_CENTRED: pp_centred"));
    EXPECT_TRUE(has("PAGE_13_039_runButtonName: centerParticlesRun\n"));
}

TEST_F(ParticlesRun13, RefusalsAndFailures) {
    const std::string before = keys();
    // the empty input: the pop-up, nothing changed
    state->input.clear();
    EXPECT_FALSE(run(ParticlesButton::nas));
    EXPECT_EQ(popups, Strings{"\nPlease browse for micrograph file to be processed.\n\n"});
    EXPECT_TRUE(typed.empty() && calls.empty());
    EXPECT_EQ(keys(), before);
    state->input = "particles";

    // the centring without prepared particles: the alert, the label back, nothing started
    EXPECT_FALSE(run(ParticlesButton::centre));
    EXPECT_EQ(dialog.alerts.back(), "Error opening prepared particles file: ");
    EXPECT_EQ(labels[ParticlesButton::centre], "Run");
    EXPECT_TRUE(typed.empty());
    EXPECT_EQ(keys(), before);

    // soventra fails: the label back, the tabs empty, no entries
    succeeds = false;
    calls.clear();
    EXPECT_FALSE(run(ParticlesButton::pretreat));
    EXPECT_EQ(labels[ParticlesButton::pretreat], "Run");
    EXPECT_TRUE(galleries.empty());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "clear tab 1"), calls.end());
    EXPECT_EQ(keys(), before);
    succeeds = true;

    // result keys naming no pair, and an input whose header was not read
    struct Case {
        std::function<void()> set;
        ParticlesButton button;
        std::string alert;
    };
    const std::vector<Case> cases = {
        {[this] { state->inputInfo.header = false; }, ParticlesButton::nas, "Error opening input file: particles"},
        {[this] { writeProjectFile(projectFile, "0295_PARTICLES_ORIGINAL", "nothing"); }, ParticlesButton::nas,
         "Error opening final prepared particles file: nothing"},
        {[this] { writeProjectFile(projectFile, "0300_LAST_PARTICLES_CENTRED", "gone"); state->centerParticles = true; },
         ParticlesButton::centre, "Error opening centered particles file: gone"},
    };
    pair("pp_prepared");
    for (const Case& c : cases) {
        writeProjectFile(projectFile, "0295_PARTICLES_ORIGINAL", "pp_prepared");
        c.set();
        EXPECT_FALSE(run(c.button, true)) << c.alert;   // load-only: the results as they are
        EXPECT_EQ(dialog.alerts.back(), c.alert);
        state->inputInfo = inputOf(100);
    }
}

TEST_F(ParticlesRun13, BusyAndAbort) {
    // a second Run button while soventra runs changes nothing
    during = [this] {
        running = true;
        const std::size_t n = calls.size();
        EXPECT_FALSE(run(ParticlesButton::pretreat));
        EXPECT_EQ(calls.size(), n);
        EXPECT_EQ(labels[ParticlesButton::pretreat], "Run");
        EXPECT_EQ(labels[ParticlesButton::nas], "Abort");
        // the running button is the Abort button
        EXPECT_FALSE(run(ParticlesButton::nas));
        succeeds = false;   // the program was stopped
    };
    writeProjectFile(projectFile, "PAGE_13_039_runButtonName", "pretreatRun");
    EXPECT_FALSE(run(ParticlesButton::nas));
    EXPECT_EQ(labels[ParticlesButton::nas], "Run");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "abort"), calls.end());
    EXPECT_FALSE(has("runButtonName"));
    EXPECT_FALSE(has("PAGE_13_000"));
    EXPECT_EQ(typed.size(), 1u);
}

TEST_F(ParticlesRun13, JobModesWriteEntriesAndShowNothing) {
    for (bool centre : {false, true}) {
        for (bool ok : {true, false}) {
            SetUp();
            jobId = 123456;
            trailer = ok;
            state->centerParticles = centre;
            EXPECT_EQ(run(ParticlesButton::runAll), ok);
            EXPECT_EQ(calls.back(), "trailer 123456");
            EXPECT_TRUE(galleries.empty());
            EXPECT_TRUE(has("PAGE_13_039_runButtonName: runAll\n"));
            // a run without centring takes the centred particles of older runs away, also for a job
            EXPECT_EQ(has("0300_LAST_PARTICLES_CENTRED"), centre);
            EXPECT_EQ(has("0310_LAST_PARTICLES_ALIGNED"), centre);
            EXPECT_EQ(has("0320_LAST_PARTICLES_MOVED"), centre);
            TearDown();
        }
    }
}

TEST_F(ParticlesRun13, RunAllTakesItsSteps) {
    // pretreatment on a test range with centring: two runs, the print-out kept between them
    state->setMode(false);
    state->pretreatTestBox1.value = 10;
    state->pretreatTestBox2.value = 20;
    state->centerParticles = true;
    state->centerTestBox1.value = 12;
    state->centerTestBox2.value = 14;
    ASSERT_TRUE(particlesRunAllPress(port(), services()));
    ASSERT_EQ(typed.size(), 2u);
    EXPECT_EQ(typed[0][3], "particles,10,20");
    EXPECT_EQ(typed[1][3], "pp_prepared,3,5");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "clear print-out"), 1);
    EXPECT_TRUE(has("PAGE_13_039_runButtonName: centerParticlesRun\n"));

    // no test anywhere: one whole run, its centring of all particles
    SetUp();
    state->setMode(false);
    state->pretreatTestButton1 = false;
    state->pretreatTestButton2 = true;
    state->centerParticles = true;
    state->centerTestButton1 = false;
    ASSERT_TRUE(particlesRunAllPress(port(), services()));
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0][3], "particles");
    EXPECT_TRUE(has("PAGE_13_039_runButtonName: runAll\n"));
    EXPECT_EQ(galleries, (Strings{"0 particles 1-100/0", "1 pp_prepared 1-100/0", "2 pp_centred 1-100/0"}));

    // the whole run itself forces "Run for all particles" for the centring
    SetUp();
    state->setMode(false);
    state->pretreatTestButton1 = false;
    state->centerParticles = true;
    state->centerTestButton1 = true;
    ASSERT_TRUE(run(ParticlesButton::runAll));
    EXPECT_TRUE(state->centerTestButton2 && !state->centerTestButton1);
    EXPECT_FALSE(state->centerTestBox1.active);
}

TEST_F(ParticlesRun13, ReplaysStartNoProgram) {
    // the results a run left, then Load of each stored name
    state->centerParticles = true;
    state->centerTestBox1.value = 52;
    state->centerTestBox2.value = 55;
    ASSERT_TRUE(run(ParticlesButton::nas));
    ASSERT_TRUE(run(ParticlesButton::centre));
    const std::size_t programs = typed.size();
    struct Case {
        std::string run;
        bool result;
        Strings galleries;
    };
    const std::vector<Case> cases = {
        {"nasRun", true, {"0 particles 50-60/0", "1 pp_prepared 50-60/49"}},
        {"centerParticlesRun", true, {"0 particles 50-60/0", "1 pp_prepared 50-60/49", "0 particles 52-55/0",
                                      "1 pp_prepared 52-55/49", "2 pp_centred 52-55/51"}},
        // the whole run's replay centres over its whole preparation range
        {"runAll", true, {"0 particles 50-60/0", "1 pp_prepared 50-60/49", "2 pp_centred 50-60/49"}},
        {"pretreatRun", true, {"0 particles 50-60/0", "1 pp_prepared 50-60/49"}},
        {"refineOnly", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        galleries.clear();
        EXPECT_EQ(particlesReplay(port(), c.run, services()), c.result) << c.run;
        EXPECT_EQ(galleries, c.galleries) << c.run;
    }
    EXPECT_EQ(typed.size(), programs);

    // the Load button's full load: the widgets from the entries, then the stored run
    ParticlesState fresh(view, SoventraStruct{});
    view.files["particles"] = inputOf(100);
    view.state = &fresh;
    ParticlesRunPort p = port();
    p.state = &fresh;
    galleries.clear();
    EXPECT_TRUE(loadPage(particlesPageLoad(p, services())));
    EXPECT_EQ(galleries.back(), "2 pp_centred 52-55/51");
    EXPECT_EQ(typed.size(), programs);
}
