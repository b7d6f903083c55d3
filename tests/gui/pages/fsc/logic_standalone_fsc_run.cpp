// The stand-alone FSC page's run on a fake port, without a display: the voxel size taken from the
// inputs' headers, volcmp's command, argument and answers, the output names and curves of its PLT
// file; the refusals of inputs sampled differently or missing, and a run that left no PLT file.
#include <gtest/gtest.h>

#include "../common/fake_run.h"
#include "pages/fsc/standalone_run.h"
#include "shell/globals.h"

#include <string>
#include <utility>
#include <vector>

using namespace gl_test;

namespace {

using V = std::vector<std::string>;

class StandaloneFscRun : public FakeRunTest {
protected:
    void SetUp() override {
        startPage(23, "p", ".korvex_project_fsc", "0000_SINGLE_PARTICLES_ANALYIS:\n");
        label = "Run";
        writePair("run1");
        writePair("b");
        port.values.mode = FscMode::Parallel;
        port.values.first = "run1";
        port.values.second = "b";
        port.values.pointGroup = "CN";
        port.values.n = 7;
        port.values.fillDegree = 0.66;
        port.pixelSizes = [this](const StandaloneValues& v) {
            return std::vector<std::pair<std::string, float>>{{v.first, sizes.first}, {v.second, sizes.second}};
        };
        port.setVoxelSize = [this](double size) { calls.push_back("voxel " + std::to_string(size)); };
        port.clear = [this] { calls.push_back("clear"); };
        port.setOutputs = [this](const std::string& plt, const std::string& csv) {
            calls.push_back("outputs " + plt + " " + csv);
        };
        port.showCurves = [this](const std::string& plt) {
            calls.push_back("curves " + plt);
            return true;
        };
        port.button = button();
        services.execute = [this](ProgramLists& l, int jobId) {
            calls.push_back(l.command.back() + (jobId == 0 ? "" : " in a job"));
            command = l.command;
            arguments = l.arguments;
            answers = l.answers;
            if (writesPlt) spit(dir / "run1_fsc.plt", "");
            return true;
        };
        services.jobHeader = [](int) { return 7; };   // a Spawn mode: volcmp still runs at once
    }
    bool run() { return standaloneFscRun(port, services); }

    StandaloneFscPort port;
    std::pair<float, float> sizes = {1.5f, 1.5f};
    bool writesPlt = true;
    V command, arguments, answers;
};

}  // namespace

TEST_F(StandaloneFscRun, FromTheVoxelSizeToTheCurves) {
    ASSERT_TRUE(run());
    EXPECT_EQ(calls, (V{"voxel 1.500000", "clear", "volcmp", "outputs run1_fsc.plt run1_fsc.csv", "curves run1_fsc.plt"}));
    EXPECT_EQ(command, (V{"threed", "volcmp"}));
    EXPECT_EQ(arguments, (V{"GUI_FSC"}));
    StandaloneValues v = port.values;
    v.voxelSize = 1.5;
    std::string refusal;
    EXPECT_EQ(answers, standaloneAnswers(v, [](const std::string&) { return true; }, refusal))
        << "no work-flow head; the headers' voxel size";
    EXPECT_EQ(label, "Run");

    // A voxel size given stays.
    port.values.voxelSize = 1.5;
    calls.clear();
    ASSERT_TRUE(run());
    EXPECT_EQ(calls.front(), "clear");
}

TEST_F(StandaloneFscRun, RefusalsAndAMissingPltFile) {
    // Inputs sampled differently: nothing runs.
    sizes = {1.5f, 2.5f};
    EXPECT_FALSE(run());
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(dialog.alerts.size(), 1u);
    // A second input missing.
    sizes = {1.5f, 1.5f};
    port.values.second = "gone";
    EXPECT_FALSE(run());
    EXPECT_EQ(calls, (V{"voxel 1.500000", "popup\nPlease browse for input 3D reference volume file.\n\n"}));
    // volcmp left no PLT file: the press fails with the alert, nothing shown.
    port.values.second = "b";
    writesPlt = false;
    calls.clear();
    EXPECT_FALSE(run());
    EXPECT_EQ(calls, (V{"voxel 1.500000", "clear", "volcmp"}));
    ASSERT_EQ(dialog.alerts.size(), 2u);
    EXPECT_EQ(dialog.alerts[1], "Error opening PLT file with the output FSC curves");
    EXPECT_EQ(label, "Run");
}
