// A stand-in that writes an output pair through the kit: each image of its input pair, twice each
// density plus one, NUMFRAME 7 and NUMCLS 2.5 in every image and PUPSIZE copied from the input. Questions: the
// input pair and the output pair.
#include <string>
#include <vector>

#include "kit/standin.h"

namespace {

void twice(standin::Run& r) {
  standin::InputPair in(r, r.answer("INPUT_FILE"));
  standin::OutputPair out(r, r.answer("OUTPUT_FILE"), in.lines(), in.pixels());
  out.setWord(74, 7);
  out.setRealWord(114, 2.5);
  for (std::int64_t loc = 1; loc <= in.images(); ++loc) {
    std::vector<double> data = in.image(loc);
    for (double& v : data) v = 2 * v + 1;
    out.write(data);
  }
  out.close();
  r.copyHeaderWords(in, r.answer("OUTPUT_FILE"), {75});
}

}  // namespace

int main(int argc, char** argv) {
  standin::StandinProgram p;
  p.progname = "zuno:kx_pairwrite";
  p.title = "KX_PAIRWRITE (test stand-in)";
  p.zuno_head = false;
  p.questions = {{"INPUT_FILE", "Input image file [?]"}, {"OUTPUT_FILE", "Output image file [?]"}};
  p.outputs = twice;
  return standin::runStandin(p, argc, argv);
}
