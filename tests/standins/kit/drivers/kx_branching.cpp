// A stand-in whose questions follow its answers, in the kit's list form: the mode word of its
// own before the "zuno" head, then questions that only some answers bring (the method and the
// sigma range only after "YES" to ignoring outliers, the normalisation only in the mode
// "MEASURE_AND_CORRECT"). It writes "0100_BRANCH_DONE" (the mode) into the project file.
#include "kit/standin.h"

int main(int argc, char** argv) {
  standin::StandinProgram p;
  p.progname = "zuno:kx_branching";
  p.title = "KX_BRANCHING (test stand-in)";
  p.head_after = 1;
  const standin::Condition ignoring = standin::answered("IGNORE_OUTLIERS", "YES");
  p.questions = {{"MODE", "Mode [?]"},
                 {"INPUT_FILE", "Input micrographs [?]"},
                 {"IGNORE_OUTLIERS", "Ignore outlier micrographs [NO]"},
                 {"METHOD", "Method of finding outliers [?]", ignoring},
                 {"SIGMA_RANGE", "Minimum and maximum sigma [?]", ignoring},
                 {"NORMALISE", "Normalise the camera statistics [YES]",
                  standin::answeredOneOf("MODE", {"MEASURE_AND_CORRECT"})},
                 {"CONFIRM", "Go on [YES]"}};
  p.outputs = [](standin::Run& r) { r.key("0100_BRANCH_DONE", r.answer("MODE")); };
  return standin::runStandin(p, argc, argv);
}
