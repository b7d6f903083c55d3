// The result pane of a picking page as a fake port: the options and `calls` of the fixture, the
// micrograph "mics" and a box of 40; the fresh start, the stores and the shows recorded in `calls`
// (every store and show succeeds). The page's fixture adds the stacks of all and good particles and
// the run button.
#pragma once

#include "pages/extraction/results_port.h"

#include <string>
#include <vector>

namespace gl_test {

inline PickingResultsPort fakeResultsPort(const PickingColumn& column, const ExtractionOptions& o,
                                          std::vector<std::string>& calls) {
    PickingResultsPort p;
    p.column = column;
    p.options = [&o] { return o; };
    p.input = [] { return std::string("mics"); };
    p.box = [] { return 40.0; };
    p.clear = [&calls] { calls.push_back("clear"); };
    p.store = [&calls](const std::string& run) {
        calls.push_back("store " + run);
        return true;
    };
    p.showExtraction = [&calls] {
        calls.push_back("show extraction");
        return true;
    };
    p.showPolishing = [&calls](const std::string& good, const std::string& final) {
        calls.push_back("show " + good + " " + final);
        return true;
    };
    return p;
}

}  // namespace gl_test
