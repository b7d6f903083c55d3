// Writes the colour tables the installation ships under "DS:" into the directory given as the
// only argument: one file <name>.dat per table, in the table-file layout the display reads.
#include "display/disp_lut.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kx_mkluts <directory>\n");
    return 1;
  }
  const std::string dir = argv[1];
  for (const std::string& name : kx::shipped_lut_names()) {
    kx::LutChannel r{}, g{}, b{};
    kx::shipped_lut(name, r, g, b);
    const std::string path = dir + "/" + name + ".dat";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << kx::lut_file_text(r, g, b);
    out.close();
    if (!out) {
      std::fprintf(stderr, "kx_mkluts: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
