// lorvane (stand-in): rescales the coordinates of a peaks (PLT) file.
//
// Questions (no "zuno" head): the kind of input ("COORDINATES_ONLY"), the operation ("UNCOARSE":
// back to the micrographs before they were shrunk), the input coordinates file, the output
// coordinates file, the factor the micrographs were shrunk by (a whole number, 1 or more); then the
// closing "*".
//
// Output: the output file with every line's x and y multiplied by the factor and its location
// kept, as "%10d %10d %10d"; no key. A missing input, a factor below 1 and other answers end the
// run with "**ERROR" and exit status 1, and nothing is written.
#include <cstdint>
#include <string>
#include <vector>

#include "kelvarn/particle_files.h"
#include "kit/standin.h"

namespace {

void rescale(standin::Run& r) {
  if (r.answer("INPUT_KIND") != "COORDINATES_ONLY")
    r.fail("Unknown kind of input \"" + r.answer("INPUT_KIND") + "\"");
  if (r.answer("OPERATION") != "UNCOARSE") r.fail("Unknown operation \"" + r.answer("OPERATION") + "\"");
  const std::int64_t factor = picking::whole(r, "The factor", r.answer("FACTOR"), 1, 1000000);
  const std::string input = r.answer("INPUT_FILE");
  const std::string output = r.answer("OUTPUT_FILE");
  if (output.empty()) r.fail("No output coordinates file given");
  if (output == input) r.fail("The output " + output + " would overwrite the input coordinates");
  std::vector<picking::Peak> peaks = picking::readPeaks(r, input);
  for (picking::Peak& p : peaks) {
    p.x *= factor;
    p.y *= factor;
  }
  picking::writePeaks(r, output, peaks);
}

}  // namespace

int main(int argc, char** argv) {
  standin::StandinProgram p;
  p.progname = "plt:lorvane";
  p.title = "LORVANE (stand-in)";
  p.zuno_head = false;
  p.questions = {{"INPUT_KIND", "Input [COORDINATES_ONLY]"},
                 {"OPERATION", "Operation [UNCOARSE]"},
                 {"INPUT_FILE", "Input coordinates file [?]"},
                 {"OUTPUT_FILE", "Output coordinates file [?]"},
                 {"FACTOR", "Factor [?]"}};
  p.outputs = rescale;
  return standin::runStandin(p, argc, argv);
}
