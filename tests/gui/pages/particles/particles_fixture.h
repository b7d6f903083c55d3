// Shared pieces of the prepare-particles page's logic tests: a view that records what the state
// asks of its widgets and reads the header of a known input as the input field would, and a page
// state with the fallback defaults.
#pragma once

#include "../../shell/logic_utilities_support.h"
#include "pages/particles/particles_state.h"
#include "shell/globals.h"

#include <map>

namespace particles_test {

using namespace gl_test;

class RecordingView : public ParticlesView {
public:
    std::vector<std::string> calls;
    std::map<std::string, ParticlesInput> files;   // the inputs whose header can be read
    ParticlesState* state = nullptr;
    bool rightPane = true;

    void setInput(const std::string& name) override {
        calls.push_back("input " + name);
        ParticlesInput info;
        if (auto it = files.find(name); it != files.end()) info = it->second;
        if (state) state->inputRead(info);
    }
    void alert(const std::string& m) override { calls.push_back("alert " + m); }
    void modeChanged() override { calls.push_back("mode"); }
    void drawCircle() override { calls.push_back("circle"); }
    void updateOutputFileNames() override { calls.push_back("outputs"); }
    void clearInputTab() override { calls.push_back("clear input tab"); }
    bool hasRightPane() const override { return rightPane; }
    int count(const std::string& call) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
};

// An input of n images of size x size.
inline ParticlesInput inputOf(std::int64_t n, std::int64_t size = 64) {
    ParticlesInput i;
    i.exists = i.header = true;
    i.ifol = n - 1;
    i.lines = i.pixels = size;
    return i;
}

class ParticlesTest : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        iPrefix = "pp";
        WizardChild = 13;
        state = std::make_unique<ParticlesState>(view, SoventraStruct{});
        view.state = state.get();
    }
    void TearDown() override {
        state.reset();
        projectFile.clear();
        iPrefix.clear();
        WizardChild = 0;
        ScratchTest::TearDown();
    }
    // A project file with `text` (the header line first).
    void project(const std::string& text) {
        projectFile = (dir / "proj").string();
        spit(projectFile, "0000_SINGLE_PARTICLES_ANALYIS\n" + text);
    }
    // A pair whose two files exist.
    void pair(const std::string& name) {
        spit(dir / (name + ".hed"), "h");
        spit(dir / (name + ".img"), "i");
    }

    RecordingView view;
    std::unique_ptr<ParticlesState> state;
};

}  // namespace particles_test
