// The runs of the MSA and classification pages on a fake page port and fake services, without a
// display: the order of the programs and of what is shown, the dump and the hand-off, a failure
// that leaves the aligned-particles page free, and the final choice's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "../common/fake_run.h"
#include "../common/placed_files.h"
#include "pages/msa/msa_run.h"
#include "store/project_file.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"

using namespace gl_test;

namespace {

using Strings = std::vector<std::string>;

// The fixture replaces the page and the programs by closures that write into its own members:
// calls keeps the order of page actions, typed the programs started, alerts the messages and
// outputs the result names. The tests run msarun's functions against port() and run() and then
// read these records.
class MsaRunPort : public FakeRunTest {
protected:
    // Call this before port(), which copies pageNumber. The input pair must be on disk and named
    // in the settings for a run to have something to work on; the removal is switched on here, and
    // tests that want it off do so afterwards.
    void start(int page) {
        startPage(page, "P", "proj", "0000_SINGLE_PARTICLES_ANALYIS\n");
        pageNumber = page;
        label = "Run all";
        pair("particles");
        settings.input = "particles";
        settings.original = "particles";
        settings.remove = true;
    }
    // An image is a pair of files, header and pixels, under one name. One letter in each is enough
    // here, since the fake programs do not read them.
    void pair(const std::string& name) {
        spit(dir / (name + ".hed"), "h");
        spit(dir / (name + ".img"), "i");
    }
    void note(const std::string& call) { calls.push_back(call); }
    // The tab is written as its enum number, so expected strings such as "gallery 3 good" depend
    // on the order of MsaTab.
    static std::string tab(MsaTab t) { return std::to_string(static_cast<int>(t)); }

    // The closures hold this, so the port must not outlive the fixture. Page and refinement are
    // fixed when the port is built, whereas settings, marks and outputs are read at the time of
    // each call; a test may change them between runs.
    MsaPagePort port() {
        MsaPagePort p;
        p.page = pageNumber;
        p.refinement = pageNumber == 18;
        p.settings = [this] { return settings; };
        p.msaNumber = [] { return std::string("2"); };
        p.velquistInputs = [] { return MsaVelquistInputs{"2", "particles", "volume", "classes", "particles", 3, 5}; };
        p.imagesFollowing = [] { return std::optional<long>(12); };
        p.output = [this](MsaOutput o) { return outputs[o]; };
        p.setOutput = [this](MsaOutput o, const std::string& n) { outputs[o] = n; };
        p.clearTab = [](MsaTab) {};
        p.showGallery = [this](MsaTab t, const std::string& pair, const std::string&) {
            note("gallery " + tab(t) + " " + pair);
            return true;
        };
        p.holdsGallery = [](MsaTab) { return false; };
        p.selectTab = [this](MsaTab t) { note("select " + tab(t)); };
        // An empty list means that nothing is marked, while no value at all means that the gallery
        // cannot be reached; the extraction answers the two with different messages.
        p.marks = [this](MsaTab) { return marks; };
        p.selectionActive = [this] { return selection; };
        p.setSelectionActive = [this](bool on) { selection = on; };
        p.handOff = [this] { note("hand-off"); };
        p.holdPage = [this] { note("hold"); };
        p.releasePage = [this] { note("release"); };
        p.armWatcher = [this] { note("arm"); };
        p.stopWatcher = [this] { note("stop"); };
        p.dump = [this](const std::string& run) {
            note("dump " + run);
            return true;
        };
        return p;
    }
    // Each program leaves the pairs and keys of its results.
    RunServices run() {
        // Starts from the base fixture's services and replaces those whose effect the tests watch
        // or must keep from reaching real programs.
        RunServices r = services;
        r.execute = [this](ProgramLists& l, int) {
            // The program's name is taken from the last entry of the command list, which must
            // therefore not be empty.
            const std::string name = l.command.back();
            typed.push_back(name);
            // The name is already in typed at this point, so a failing program shows up as started
            // but leaves neither pairs nor keys behind.
            if (failing == name) return false;
            // The pair is made before the key that names it, so the project file never points to a
            // result that is not on disk.
            const auto result = [this](const char* key, const char* pairName) {
                pair(pairName);
                writeProjectFile(projectFile, key, pairName);
            };
            if (name == "velquist") result("0320_LAST_PARTICLES_MOVED", "moved");
            if (name == "brenvik") {
                result("0340_LAST_EIGENIMAGES", "eigen");
                result("0350_LAST_CLASSUMS_ALL", "all");
                result("0360_LAST_CLASSUMS_ALIGNED", "aligned");
            }
            if (name == "tolvane") result("0370_LAST_CLASSUMS_GOOD", "good");
            return true;
        };
        r.jobTrailer = [](int) { return true; };
        r.abort = [this](const Strings& entries) { note("abort " + entries.front()); };
        r.removeEntries = [this](const Strings& entries) { note("remove " + entries.front()); };
        r.popup = [this](const std::string& m) { alerts.push_back(m); };
        r.alert = [this](const std::string& m) { alerts.push_back(m); };
        r.discardJob = [](int, std::string&) { return true; };
        r.mayStart = [](const ProgramLists&) { return true; };
        return r;
    }
    bool has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
    // Gives the first place of a call. One that was never noted gets calls.size(), beyond every
    // real index, so EXPECT_LT fails when its left side is missing.
    std::size_t at(const std::string& call) const {
        return static_cast<std::size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
    }

    int pageNumber = 18;
    MsaRunSettings settings;
    std::map<MsaOutput, std::string> outputs;
    std::optional<std::vector<int>> marks = std::vector<int>{3, 1};
    Strings typed, alerts;
    // Empty means that no program fails; otherwise it is the name of the one that does.
    std::string failing;
    bool selection = false;
};

}  // namespace

// The refinement page: velquist, brenvik with the watcher, then the removal; every result shown
// in its tab, the page's entries stored and Next handed to "How to continue?".
TEST_F(MsaRunPort, RunAllOfTheRefinementPageMovesClassifiesAndRemoves) {
    start(18);
    setRunMode(RunMode::Interactive);
    // The last alert is printed on failure because it holds the reason the run was refused or
    // ended.
    ASSERT_TRUE(msarun::runAll(port(), false, button(), false, run())) << (alerts.empty() ? "" : alerts.back());
    EXPECT_EQ(typed, (Strings{"velquist", "brenvik", "tolvane"}));
    // The watcher has to be armed before it is stopped, and stopped before the page's entries are
    // dumped.
    EXPECT_LT(at("arm"), at("stop"));
    EXPECT_LT(at("stop"), at("dump msaANDclassify"));
    for (const char* shown : {"gallery 0 moved", "gallery 1 eigen", "gallery 2 all", "gallery 3 good", "dump removeOnly",
                              "hand-off"})
        EXPECT_TRUE(has(shown)) << shown;
    EXPECT_LT(at("gallery 2 all"), at("gallery 3 good"));
    EXPECT_EQ(outputs[MsaOutput::moved], "moved");
    EXPECT_EQ(outputs[MsaOutput::afterRemove], "good");
    EXPECT_TRUE(selection);
    EXPECT_EQ(label, "Run all");
    EXPECT_TRUE(alerts.empty());
}

// The aligned-particles page: a brenvik that fails stores nothing and no longer holds the page;
// an empty input is refused before anything runs.
TEST_F(MsaRunPort, AFailedRunOfTheAlignedParticlesPageStoresNothingAndFreesThePage) {
    start(20);
    setRunMode(RunMode::Interactive);
    failing = "brenvik";
    EXPECT_FALSE(msarun::runAll(port(), false, button(), false, run()));
    // The aligned-particles page does not move images first: its run starts with brenvik and has
    // no velquist in front.
    EXPECT_EQ(typed, Strings{"brenvik"});
    EXPECT_TRUE(has("release"));
    EXPECT_TRUE(has("stop"));
    EXPECT_FALSE(has("remove runButtonName")) << "the aligned-particles page keeps its run name";
    // The prefix is compared, so a dump under whatever run name would be found.
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("dump", 0) == 0; }));
    EXPECT_EQ(label, "Run all");
    // The record still holds brenvik from the first run; only when emptied can it show that the
    // second run started nothing.
    typed.clear();
    settings.input.clear();
    EXPECT_FALSE(msarun::runAll(port(), false, button(), false, run()));
    EXPECT_TRUE(typed.empty());
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back(), "\nPlease browse for the input file with aligned particle images.\n\n");
}

// The final choice: no marks, a gallery gone, and no class averages are each refused with their
// message before plintor starts.
TEST_F(MsaRunPort, TheExtractionRefusesWithoutMarksGalleryOrClassAverages) {
    start(18);
    settings.remove = false;
    struct Case {
        const char* what;
        std::optional<std::vector<int>> marks;
        bool classAverages;
        const char* message;
    };
    const Case cases[] = {
        {"no class averages", std::vector<int>{1}, false, "Class averages file not found."},
        {"no marks", std::vector<int>{}, true, "No particles selected for extraction.\n"},
        {"the gallery gone", std::nullopt, true, "INTERNAL ERROR: Gallery not accessible.\n"},
    };
    // The order of the rows matters: pair and key written for one row stay for the next, so the
    // row without class averages has to come first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.classAverages) {
            pair("all");
            writeProjectFile(projectFile, "0350_LAST_CLASSUMS_ALL", "all");
        }
        marks = c.marks;
        alerts.clear();
        typed.clear();
        label = "Select";
        EXPECT_FALSE(msarun::extract(port(), button(), false, run()));
        EXPECT_TRUE(typed.empty());
        ASSERT_FALSE(alerts.empty());
        EXPECT_EQ(alerts.back(), c.message);
        EXPECT_EQ(label, "Select");
    }
}

// The Load of an extraction puts the marks back from the marker file; whatever stands in its place
// ends the Load at once with one alert naming the file and why.
TEST_F(MsaRunPort, TheLoadOfAnExtractionTakesTheMarkerOnlyFromARegularFileWithinBounds) {
    start(18);
    settings.remove = false;
    pair("all");
    writeProjectFile(projectFile, "0350_LAST_CLASSUMS_ALL", "all");
    marks = std::vector<int>{1};
    // Others need the search permission on the working directory to reach the file in it. Without
    // it the unreadable case, which runs under another user, would stop at the directory and not
    // at the file.
    fs::permissions(fs::current_path(), fs::perms::owner_all | fs::perms::others_exec);
    // Each kind in placed::kAll needs an entry here, since reasons.at throws for a missing one.
    // What is not a regular file is refused for its type, whatever it would deliver; a regular
    // file can still be refused for its size or its permissions.
    const std::map<placed::Kind, const char*> reasons = {
        {placed::Kind::fifo, "not a regular file"},  {placed::Kind::devZero, "not a regular file"},
        {placed::Kind::directory, "not a regular file"}, {placed::Kind::sparse, "too large"},
        {placed::Kind::longLine, "too large"},      {placed::Kind::unreadable, "not readable"},
    };
    for (const placed::Placed& p : placed::kAll) {
        SCOPED_TRACE(p.what);
        placed::place("all.plt", p.kind);
        // The number tells how the attempt ended: 0 for exactly the one expected alert, 1 when the
        // Load went through, 2 for other or further alerts, and 9 when the change of user failed,
        // so that this is not taken for a result of the Load.
        EXPECT_EQ(placed::watched(10, [&] {
                      if (p.kind == placed::Kind::unreadable && !placed::asNobody()) return 9;
                      alerts.clear();
                      if (msarun::loadExtracted(port(), run())) return 1;
                      return alerts == std::vector<std::string>{std::string("Error reading marker plt file:\nall.plt: ") +
                                                                reasons.at(p.kind)}
                                 ? 0
                                 : 2;
                  }),
                  0);
    }
}
