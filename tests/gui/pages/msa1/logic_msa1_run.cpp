// The runs of the first MSA page on a fake page port and fake services, without a display: what a
// run types and shows, its refusals, the later pages told to take their input again, and the
// Abort of the re-run menu through the cycle's busy test.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "../../shell/logic_utilities_support.h"
#include "../common/placed_files.h"
#include "pages/msa1/msa1_run.h"
#include "store/project_file.h"
#include "shell/globals.h"

using namespace gl_test;

namespace {

using Strings = std::vector<std::string>;

// Runs the page's functions against fakes that write down what they are asked to do. The tests
// change the public members to steer the fakes and read the others afterwards. Project file,
// prefix, page number and reset bits are globals shared with the code under test, so they are set
// before and cleared after each test.
class Msa1Run14 : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        iPrefix = "P";
        WizardChild = 14;
        resetInputFileName.reset();
        projectFile = (dir / "proj").string();
        // The file has to exist with its first line before a key is written into it below.
        spit(projectFile, "0000_SINGLE_PARTICLES_ANALYIS\n");
        pair("particles");
        pair("classes");
        // The removal takes its class averages from this key; a test points it at a pair that does
        // not exist to make the run refuse.
        writeProjectFile(projectFile, "0350_LAST_CLASSUMS_ALL", "classes");
        settings.input = "particles";
        settings.original = "particles";
        settings.remove = true;
    }
    void TearDown() override {
        projectFile.clear();
        iPrefix.clear();
        WizardChild = 0;
        resetInputFileName.reset();
        ScratchTest::TearDown();
    }
    // Both halves of a pair with one letter each. That is enough because the fake gallery never
    // opens them; the member readable decides whether a pair can be shown.
    void pair(const std::string& name) {
        spit(dir / (name + ".hed"), "h");
        spit(dir / (name + ".img"), "i");
    }
    void note(const std::string& call) { calls.push_back(call); }

    // The callbacks hold the fixture and not copies of its members, so a change made after the
    // port was built still takes effect. The port must not outlive the test.
    Msa1PagePort port() {
        Msa1PagePort p;
        p.settings = [this] { return settings; };
        p.imagesFollowing = [] { return std::optional<long>(12); };
        p.output = [this](Msa1Output o) { return outputs[o]; };
        p.setOutput = [this](Msa1Output o, const std::string& n) { outputs[o] = n; };
        p.clearTab = [this](Msa1ResultTab t) { note("clear " + std::to_string(static_cast<int>(t))); };
        // The call is noted before the answer is given, so a gallery that could not be read is in
        // the list too. Tabs are noted by their enum number, which is where the 5 and the 7 in the
        // expected calls come from.
        p.showGallery = [this](Msa1ResultTab t, const std::string& pair, const std::string&) {
            note("gallery " + std::to_string(static_cast<int>(t)) + " " + pair);
            return readable;
        };
        p.setMarkable = [this](Msa1ResultTab t) { note("markable " + std::to_string(static_cast<int>(t))); };
        p.marks = [this](Msa1ResultTab) { return marks; };
        p.selectionActive = [this] { return selection; };
        p.setSelectionActive = [this](bool on) { selection = on; };
        p.holdPage = [this] { note("hold"); };
        p.releasePage = [this] { note("release"); };
        p.printOut = [this](const std::string&) { note("print-out"); };
        p.dump = [this](const std::string& run) {
            note("dump " + run);
            return true;
        };
        return p;
    }
    RunServices services() {
        RunServices r;
        r.jobHeader = [](int) { return 0; };
        // Stands in for the program: it notes the last word of the command and keeps the answers
        // of the latest run only. A successful "tolvane" leaves the pair "good" and its key, from
        // which the removal finds its result. A failing run returns before that, so the key stays
        // as it was.
        r.execute = [this](ProgramLists& l, int) {
            typed.push_back(l.command.back());
            answers = l.answers;
            if (!succeeds) return false;
            if (l.command.back() == "tolvane") {
                pair("good");
                writeProjectFile(projectFile, "0370_LAST_CLASSUMS_GOOD", "good");
            }
            return true;
        };
        r.jobTrailer = [](int) { return true; };
        r.abort = [this](const Strings& entries) { note("abort " + entries.front()); };
        r.removeEntries = [](const Strings&) {};
        // Popups and alerts go into one list in the order they come, so a test sees the text but
        // not which of the two showed it.
        r.popup = [this](const std::string& m) { alerts.push_back(m); };
        r.alert = [this](const std::string& m) { alerts.push_back(m); };
        r.programRunning = [this](int page) { return page == 14 && running; };
        r.discardJob = [](int, std::string&) { return true; };
        r.mayStart = [](const ProgramLists&) { return true; };
        return r;
    }
    // Reads and writes the label member, so a test can check that the button has its old text
    // again once the run has ended.
    RunButtonPort button() {
        return {[this] { return label; }, [this](const std::string& l) { label = l; }};
    }
    bool has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
    // True only when both bits are set. Tests that expect no reset therefore check the two bits
    // with "or", since the negation of this would also pass with one of them set.
    bool laterPagesReset() const { return resetInputFileName.test(15) && resetInputFileName.test(16); }

public:
    Msa1Settings settings;
    std::map<Msa1Output, std::string> outputs;
    // No value means that the gallery cannot be reached, an empty list that nothing is marked; an
    // extraction answers each with its own alert.
    std::optional<std::vector<int>> marks = std::vector<int>{3, 1};
    Strings calls, typed, answers, alerts;
    std::string label = "Re-run starting with ...";
    bool readable = true, selection = false, succeeds = true, running = false;
};

}  // namespace

TEST_F(Msa1Run14, TheRemovalShowsTheGoodClassAveragesAndTellsBoth3DPages) {
    ASSERT_TRUE(msa1Removal(port(), button(), false, services())) << (alerts.empty() ? "" : alerts.back());
    EXPECT_EQ(typed, Strings{"tolvane"});
    // Stops the test before answers is indexed if the program got too few lines or was never
    // started.
    ASSERT_GE(answers.size(), 3u);
    EXPECT_EQ(answers[0], "GUI_MODE");
    EXPECT_EQ(answers.back(), "*");
    EXPECT_EQ(outputs[Msa1Output::afterRemove], "good");
    EXPECT_TRUE(has("dump removeOnly"));
    EXPECT_TRUE(has("gallery 5 good"));
    EXPECT_TRUE(has("markable 5"));
    EXPECT_TRUE(has("hold"));
    EXPECT_TRUE(selection);
    EXPECT_TRUE(laterPagesReset());
    EXPECT_EQ(label, "Re-run starting with ...");
}

// Each case breaks the removal at a later point: before the program, in the program, and after it
// when the result is shown. In all three the call returns false, the page is not held, the later
// pages keep their input and the button has its label back.
TEST_F(Msa1Run14, ARemovalThatShowsNothingTellsNoLaterPage) {
    struct Case {
        const char* what;
        std::function<void(Msa1Run14&)> setUp;
        bool ran;
    };
    const Case cases[] = {
        {"no class averages", [](Msa1Run14&) { writeProjectFile(projectFile, "0350_LAST_CLASSUMS_ALL", "gone"); },
         false},
        {"tolvane fails", [](Msa1Run14& t) { t.succeeds = false; }, true},
        {"the gallery cannot read the pair", [](Msa1Run14& t) { t.readable = false; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes what the case before left behind, above all the key that names the good class
        // averages. The case's own change has to come after this, as the first one overwrites the
        // key set here.
        writeProjectFile(projectFile, "0350_LAST_CLASSUMS_ALL", "classes");
        writeProjectFile(projectFile, "0370_LAST_CLASSUMS_GOOD", "");
        typed.clear();
        calls.clear();
        succeeds = readable = true;
        resetInputFileName.reset();
        c.setUp(*this);
        EXPECT_FALSE(msa1Removal(port(), button(), false, services()));
        EXPECT_EQ(typed.empty(), !c.ran);
        EXPECT_FALSE(resetInputFileName.test(15) || resetInputFileName.test(16));
        EXPECT_FALSE(has("hold"));
        EXPECT_EQ(label, "Re-run starting with ...");
    }
}

TEST_F(Msa1Run14, AllClassAveragesAsTheFinalOnesTellBoth3DPages) {
    settings.remove = false;
    ASSERT_TRUE(msa1UseAll(port(), false, services())) << (alerts.empty() ? "" : alerts.back());
    const std::string finalName = outputs[Msa1Output::final];
    // With an empty name the gallery check below would look for a call without any pair, so the
    // test ends here instead.
    ASSERT_FALSE(finalName.empty());
    EXPECT_TRUE(has("gallery 7 " + finalName));
    EXPECT_TRUE(has("release"));
    EXPECT_TRUE(has("dump useAllParticles"));
    EXPECT_TRUE(laterPagesReset());
    // a final gallery that cannot read its pair: the 3D pages are not told
    resetInputFileName.reset();
    // The bits were cleared just above, so one found set after this call could only come from the
    // showing that failed.
    readable = false;
    EXPECT_FALSE(msa1UseAll(port(), true, services()));
    EXPECT_FALSE(resetInputFileName.test(15) || resetInputFileName.test(16));
}

// Neither call may reach the program. Both alerts are compared as one list, so their number and
// order count too.
TEST_F(Msa1Run14, AnExtractionWithoutMarksOrGalleryRunsNothing) {
    settings.remove = false;
    marks = std::vector<int>{};
    EXPECT_FALSE(msa1Extract(port(), button(), false, services()));
    marks.reset();
    EXPECT_FALSE(msa1Extract(port(), button(), false, services()));
    EXPECT_TRUE(typed.empty());
    EXPECT_EQ(alerts, (Strings{"No particles selected for extraction.\n", "INTERNAL ERROR: Gallery not accessible.\n"}));
}

// The Load of an extraction puts the marks back from the marker file; whatever stands in its place
// ends the Load at once with one alert naming the file and why.
TEST_F(Msa1Run14, TheLoadOfAnExtractionTakesTheMarkerOnlyFromARegularFileWithinBounds) {
    settings.remove = false;
    // Others may pass through the directory but not list it. The unreadable case runs as another
    // user, who must get as far as the file itself for the alert to blame the file and not the
    // path.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::others_exec);
    // Every kind in placed::kAll needs an entry here, because at() throws for a kind it does not
    // find.
    const std::map<placed::Kind, const char*> reasons = {
        {placed::Kind::fifo, "not a regular file"},  {placed::Kind::devZero, "not a regular file"},
        {placed::Kind::directory, "not a regular file"}, {placed::Kind::sparse, "too large"},
        {placed::Kind::longLine, "too large"},      {placed::Kind::unreadable, "not readable"},
    };
    for (const placed::Placed& p : placed::kAll) {
        SCOPED_TRACE(p.what);
        placed::place((dir / "classes.plt").string(), p.kind);
        EXPECT_EQ(placed::watched(10, [&] {
                      // The superuser can read a file whatever its permission bits say, so this
                      // case first has to give up that identity. The codes tell failures apart: 9
                      // when it could not, 1 when the Load succeeded, 2 when the alerts differ, 0
                      // when all is as expected.
                      if (p.kind == placed::Kind::unreadable && !placed::asNobody()) return 9;
                      alerts.clear();
                      if (msa1LoadExtracted(port(), services())) return 1;
                      return alerts == Strings{std::string("Error reading marker plt file:\nclasses.plt: ") +
                                               reasons.at(p.kind)}
                                 ? 0
                                 : 2;
                  }),
                  0);
    }
}
