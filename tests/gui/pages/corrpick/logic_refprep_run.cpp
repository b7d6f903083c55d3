// The reference page's runs on fake ports, without a display. The cut of hand-picked references:
// the refusals before kelvarn, the picks written before it reads them, its command and answers, the
// page dump, the result key read for the show, and a show refused for a missing stack. The
// pretreatment: its refusals, aldrevin's request before the head, the steps' stacks from their
// keys, a missing step, and the hand-over keys of a run (none for a replay).
#include <gtest/gtest.h>

#include "../../shell/logic_utilities_support.h"
#include "../common/fake_run.h"
#include "pages/corrpick/corrpick_logic.h"
#include "pages/corrpick/refprep_run.h"
#include "store/project_file.h"
#include "shell/globals.h"

#include <string>
#include <vector>

using namespace gl_test;

namespace {

using V = std::vector<std::string>;

class ReferenceCut : public FakeRunTest {
protected:
    void SetUp() override {
        startPage(11, "p", ".korvex_project_refs", "0000_SINGLE_PARTICLES_ANALYIS:\n");
        label = "Extract Particles";
        writePair("mics");
        port.input = "mics";
        port.box = 64.7;
        port.sourceChosen = [this] { return chosen; };
        port.clear = [this] { calls.push_back("clear"); };
        port.writePicks = [this] { calls.push_back("picks"); };
        port.store = [this](const std::string& run) {
            calls.push_back("store " + run);
            return true;
        };
        port.show = [this](const std::string& name) {
            calls.push_back("show " + name);
            return true;
        };
        port.button = button();
        services.execute = [this](ProgramLists& l, int jobId) {
            calls.push_back(l.command.back() + (jobId == 0 ? "" : " in a job"));
            command = l.command;
            answers = l.answers;
            if (!cutName.empty()) writeProjectFile(projectFile, "0250_PICK_REFERENCE", cutName);
            return true;
        };
        services.jobHeader = [](int) { return 7; };   // a Spawn mode: the cut still runs at once
    }
    bool run(bool loadOnly = false) { return referenceCutRun(port, loadOnly, services); }

    ReferenceCutPort port;
    bool chosen = true;
    std::string cutName = "p_refs_cut";
    V command, answers;
};

}  // namespace

TEST_F(ReferenceCut, FromItsChecksToItsShow) {
    writePair("p_refs_cut");
    ASSERT_TRUE(run());
    EXPECT_EQ(calls, (V{"clear", "picks", "kelvarn", "store extractParticlesRun", "show p_refs_cut"}));
    EXPECT_EQ(command, (V{"zuno", "kelvarn"}));
    const std::string prefix = "p" + trammelonValues().PREFIX_APPENDIX;
    EXPECT_EQ(answers, (V{"GUI_MODE", prefix, ".korvex_project_refs", "CUT_IMAGES", "REFERENCE_PICKING", "mics",
                          "mics.plt", "64,64", "*"}));
    EXPECT_EQ(label, "Extract Particles");

    // A replay writes the picks and shows what the key names, without kelvarn.
    calls.clear();
    ASSERT_TRUE(run(true));
    EXPECT_EQ(calls, (V{"clear", "picks", "show p_refs_cut"}));
}

TEST_F(ReferenceCut, RefusalsAndAMissingStack) {
    // No micrograph named: the pop-up asks for one; one that is missing: the alert names it.
    port.input = "";
    EXPECT_FALSE(run());
    EXPECT_EQ(calls, (V{"popup\nPlease browse for micrograph file to be processed.\n\n"}));
    port.input = "gone";
    calls.clear();
    EXPECT_FALSE(run());
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(dialog.alerts.size(), 1u);
    EXPECT_EQ(dialog.alerts[0], "\nMicrograph gone\nfile does not exist.\n\n");
    // No source chosen.
    port.input = "mics";
    chosen = false;
    EXPECT_FALSE(run());
    ASSERT_EQ(dialog.alerts.size(), 2u);
    EXPECT_EQ(dialog.alerts[1], "\nPlease choose the source of references first\n\n");
    EXPECT_TRUE(calls.empty());
    // kelvarn left no stack: stored, the show refused with the alert.
    chosen = true;
    EXPECT_FALSE(run());
    EXPECT_EQ(calls, (V{"clear", "picks", "kelvarn", "store extractParticlesRun"}));
    ASSERT_EQ(dialog.alerts.size(), 3u);
    EXPECT_EQ(dialog.alerts[2], "Error opening reference file p_refs_cut");
}

namespace {

class Pretreat : public FakeRunTest {
protected:
    void SetUp() override {
        startPage(11, "p", ".korvex_project_refs", "0000_SINGLE_PARTICLES_ANALYIS:\n");
        label = "Run";
        port.input = "refs";
        port.source = RefSource::Particles;
        port.clear = [this] { calls.push_back("clear"); };
        port.store = [this](const std::string& run) {
            calls.push_back("store " + run);
            return true;
        };
        port.showStep = [this](int step, const std::string& name, bool final) {
            calls.push_back("step " + std::to_string(step) + " " + name + (final ? " final" : ""));
            return true;
        };
        port.showFinal = [this](const std::string& name, bool ownTab) {
            calls.push_back("final " + name + (ownTab ? " own tab" : ""));
            return true;
        };
        port.shown = [this](bool read) { calls.push_back(read ? "shown" : "shown unread"); };
        port.button = button();
        services.execute = [this](ProgramLists& l, int) {
            calls.push_back(l.command.back());
            answers = l.answers;
            for (const auto& [key, value] : written) writeProjectFile(projectFile, key, value);
            return true;
        };
    }
    PretreatPort port;
    V answers;
    std::vector<std::pair<std::string, std::string>> written = {
        {kCentredKey, "p_cen"}, {kAlignedKey, "p_ali"}, {kRotSymmKey, "p_sym"}, {kPreparedKey, "p_sym"}};
};

}  // namespace

TEST_F(Pretreat, StepsFromTheirKeysThenTheHandOver) {
    for (const char* name : {"p_cen", "p_ali", "p_sym"}) writePair(name);
    ASSERT_TRUE(pretreatRun(port, false, services));
    EXPECT_EQ(calls, (V{"clear", "aldrevin", "store pretreatReferencesRun", "step 1 p_cen", "step 3 p_ali",
                        "step 4 p_sym final", "final p_sym", "shown"}));
    ASSERT_GE(answers.size(), 5u);
    EXPECT_EQ(V(answers.begin(), answers.begin() + 5),
              (V{"CORRELATION_PICK", "GUI_MODE", "p", ".korvex_project_refs", "refs"}));
    EXPECT_EQ(readProjectFile(projectFile, kReferenceTypeKey), referenceTypeWord(RefSource::Particles));
    EXPECT_EQ(readProjectFile(projectFile, kReferenceKey), "");

    // References cut from a micrograph hand over the input itself; a replay writes no key.
    port.source = RefSource::Micrograph;
    calls.clear();
    ASSERT_TRUE(pretreatRun(port, false, services));
    EXPECT_EQ(readProjectFile(projectFile, kReferenceKey), "refs");
    writeProjectFile(projectFile, kReferenceKey, "other");
    calls.clear();
    ASSERT_TRUE(pretreatRun(port, true, services));
    EXPECT_EQ(calls, (V{"clear", "step 1 p_cen", "step 3 p_ali", "step 4 p_sym final", "final p_sym", "shown"}));
    EXPECT_EQ(readProjectFile(projectFile, kReferenceKey), "other");
}

TEST_F(Pretreat, RefusalsAndAMissingStep) {
    port.input = "";
    EXPECT_FALSE(pretreatRun(port, false, services));
    EXPECT_EQ(calls, (V{"popup\nPlease browse for references file to be processed.\n\n"}));
    port.input = "refs";
    port.source = RefSource::Unset;
    calls.clear();
    EXPECT_FALSE(pretreatRun(port, false, services));
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(dialog.alerts.size(), 1u);
    EXPECT_EQ(dialog.alerts[0], "\nPlease choose the source of references first\n\n");
    // The aligned step left no stack: the steps before it shown, then the alert; no hand-over.
    port.source = RefSource::ClassAverages;
    writePair("p_cen");
    EXPECT_FALSE(pretreatRun(port, false, services));
    EXPECT_EQ(calls, (V{"clear", "aldrevin", "store pretreatReferencesRun", "step 1 p_cen"}));
    EXPECT_EQ(dialog.alerts.back(), "Error opening related aligned references file: p_ali");
    EXPECT_EQ(readProjectFile(projectFile, kReferenceTypeKey), "");
}
