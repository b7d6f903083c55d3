// Prints the refinement page's darmesk answers after the work-flow head, one a line, for a plain
// Single 3D page without the 1D filter ("single") or a Multiple 3Ds page with every box set ("multiple"): kx_refineanswers
// MODE CLASS_AVERAGES VOLUMES POINT_GROUP.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pages/refine3d/refine_logic.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: kx_refineanswers single|multiple CLASS_AVERAGES VOLUMES POINT_GROUP\n");
        return 2;
    }
    const std::string mode = argv[1];
    RefineSettings s;
    resetRefineValues(s, DarmeskStruct{}, true);
    s.input = argv[2];
    s.input3D = argv[3];
    s.single = mode == "single";
    RefineGroup& g = s.shown();
    const bool all = mode == "multiple";
    g.restrict = g.lowPass = g.align = g.exclude = all;
    g.withinEach = all;
    g.arError = true;
    g.threeDError = false;
    g.iterations = 2;
    g.firstIteration = 3;
    s.mpi = all;
    DarmeskStruct d;
    d.AR_USE_1D_FILTER = all ? "YES" : "NO";
    for (const std::string& a : refineAnswers(s, d, std::atoi(argv[4]))) std::printf("%s\n", a.c_str());
    return 0;
}
