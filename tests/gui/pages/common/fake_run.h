// A page's run on fake services, without a display: a scratch folder holding the page's project
// file, the shell's globals of the page set (and cleared after), services that start nothing and
// record their pop-ups, and the run button's label as a port.
#pragma once

#include "../../shell/logic_utilities_support.h"
#include "pages/common/run_cycle.h"
#include "shell/globals.h"

#include <string>
#include <vector>

namespace gl_test {

class FakeRunTest : public ScratchTest {
protected:
    // The page `page` of a project `file` with the prefix `prefix`, its first lines `lines`.
    void startPage(int page, const std::string& prefix, const std::string& file, const std::string& lines) {
        ScratchTest::SetUp();
        WizardChild = page;
        iPrefix = prefix;
        projectFile = file;
        spit(dir / projectFile, lines);
        services.jobHeader = [](int) { return 0; };
        services.programRunning = [](int) { return false; };
        services.popup = [this](const std::string& m) { calls.push_back("popup" + m); };
    }
    void TearDown() override {
        WizardChild = 0;
        iPrefix.clear();
        projectFile.clear();
        resetInputFileName.reset();
        ScratchTest::TearDown();
    }
    RunButtonPort button() {
        return {[this] { return label; }, [this](const std::string& l) { label = l; }};
    }
    // An image pair of one header record and an empty data file.
    void writePair(const std::string& name) {
        spit(dir / (name + ".hed"), std::string(1024, '\0'));
        spit(dir / (name + ".img"), "");
    }

    RunServices services;
    std::vector<std::string> calls;   // what the page was told, in order
    std::string label;
};

}  // namespace gl_test
