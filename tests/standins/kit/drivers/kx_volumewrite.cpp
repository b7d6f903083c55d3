// A stand-in that writes its input's images as a pair of volumes through the kit, then copies the
// input's pixel size (word 123) into it. Questions: the input pair, the output pair, the sections
// of a volume, the volumes, and how many images to write (all of the input's when 0).
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/standin.h"

namespace {

void volumes(standin::Run& r) {
  standin::InputPair in(r, r.answer("INPUT_FILE"));
  const std::string name = r.answer("OUTPUT_FILE");
  const std::int64_t sections = std::atoll(r.answer("SECTIONS").c_str());
  const std::int64_t count = std::atoll(r.answer("VOLUMES").c_str());
  std::int64_t images = std::atoll(r.answer("IMAGES").c_str());
  if (images == 0) images = in.images();
  standin::OutputPair out(r, name, in.lines(), in.pixels(), sections, count);
  for (std::int64_t loc = 1; loc <= images; ++loc) out.write(in.image(loc));
  out.close();
  r.copyHeaderWords(in, name, {123});
}

}  // namespace

int main(int argc, char** argv) {
  standin::StandinProgram p;
  p.progname = "zuno:kx_volumewrite";
  p.title = "KX_VOLUMEWRITE (test stand-in)";
  p.zuno_head = false;
  p.questions = {{"INPUT_FILE", "Input image file [?]"},
                 {"OUTPUT_FILE", "Output volume file [?]"},
                 {"SECTIONS", "Sections a volume [?]"},
                 {"VOLUMES", "Volumes [?]"},
                 {"IMAGES", "Images to write [0]"}};
  p.outputs = volumes;
  return standin::runStandin(p, argc, argv);
}
