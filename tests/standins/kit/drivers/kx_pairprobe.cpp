// A stand-in that shows what the kit reads. Questions: an input pair ("-": none), then for a pair
// the header words to show and copy (numbers joined by ","; "-": none) and an output pair ("-":
// none), and last a key of the program's ".auto" file to look up ("NO": the file is not read).
// Print-out, one line each:
//   " SIZE lines pixels images type"
//   " WORD location word value"        each given word of each location
//   " DATA location v1 v2 ..."         the densities of each location
//   " AUTO key value"                  every entry of the ".auto" file, key and value in hex
//   " LOOKUP text real integer"        the looked-up key's text (hex), real and whole number,
//                                      with the fallbacks "fallback", -1.5 and -7
// The output pair (the input's sizes, the kit's seeded numbers) gets the given words copied from
// the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/standin.h"

namespace {

std::string hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out = s.empty() ? "-" : "";
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::vector<std::int64_t> wordList(standin::Run& r, const std::string& text) {
  std::vector<std::int64_t> out;
  if (text == "-") return out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(start, end - start);
    char* tail = nullptr;
    const long long n = std::strtoll(part.c_str(), &tail, 10);
    if (part.empty() || *tail != '\0') r.fail("Not a word number: \"" + part + "\"");
    out.push_back(n);
    start = end + 1;
  }
  return out;
}

void probe(standin::Run& r) {
  const std::string input = r.answer("INPUT_FILE");
  if (input != "-") {
    standin::InputPair in(r, input);
    std::printf(" SIZE %lld %lld %lld %s\n", static_cast<long long>(in.lines()), static_cast<long long>(in.pixels()),
                static_cast<long long>(in.images()), in.type().c_str());
    const std::vector<std::int64_t> words = wordList(r, r.answer("WORDS"));
    for (std::int64_t loc = 1; loc <= in.images(); ++loc) {
      for (std::int64_t n : words)
        std::printf(" WORD %lld %lld %.17g\n", static_cast<long long>(loc), static_cast<long long>(n), in.word(n, loc));
      std::string line = " DATA " + std::to_string(loc);
      for (double v : in.image(loc)) {
        char buf[40];
        std::snprintf(buf, sizeof buf, " %.17g", v);
        line += buf;
      }
      std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
    const std::string output = r.answer("OUTPUT_FILE");
    if (output != "-") {
      r.pair(output, in.lines(), in.pixels(), in.images());
      r.copyHeaderWords(in, output, words);
    }
  }
  const std::string key = r.answer("AUTO");
  if (key != "NO") {
    const standin::AutoValues& values = r.autoValues();
    for (const auto& [k, v] : values.entries()) std::printf(" AUTO %s %s\n", hex(k).c_str(), hex(v).c_str());
    std::printf(" LOOKUP %s %.17g %lld\n", hex(values.text(key, "fallback")).c_str(), values.real(key, -1.5),
                static_cast<long long>(values.integer(key, -7)));
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  standin::StandinProgram p;
  p.progname = "zuno:kx_pairprobe";
  p.title = "KX_PAIRPROBE (test stand-in)";
  p.zuno_head = false;
  const standin::Condition pair = [](const standin::Run& r) { return r.answer("INPUT_FILE") != "-"; };
  p.questions = {{"INPUT_FILE", "Input image file [?]"},
                 {"WORDS", "Header words to show and copy [-]", pair},
                 {"OUTPUT_FILE", "Output image file [-]", pair},
                 {"AUTO", "Defaults key to look up [NO]"}};
  p.outputs = probe;
  return standin::runStandin(p, argc, argv);
}
