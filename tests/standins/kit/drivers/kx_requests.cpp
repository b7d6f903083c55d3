// A stand-in that asks in a step function: two words of its own, the "zuno" head, then one
// request word after another until "END", each request with the questions of its own ("FILTER"
// a radius; "MASK" a radius and, unless that is "0", a drop-off), and last a count of blocks
// with one question per block. It writes "0200_REQUESTS" (the request words, joined by ",").
#include <cstdlib>
#include <string>

#include "kit/standin.h"

int main(int argc, char** argv) {
  standin::StandinProgram p;
  p.progname = "zuno:kx_requests";
  p.title = "KX_REQUESTS (test stand-in)";
  p.head_after = 2;
  p.dialogue = [](standin::Run& r) {
    r.ask("TASK", "Task [?]");
    r.ask("SOURCE", "Source of the images [?]");
    r.zunoHead();
    for (;;) {
      const std::string word = r.ask("REQUEST", "Request word, END for the last [END]");
      if (word == "END") break;
      if (word == "FILTER") {
        r.ask("FILTER_RADIUS", "Filter radius [?]");
      } else if (word == "MASK") {
        if (r.ask("MASK_RADIUS", "Mask radius [?]") != "0") r.ask("MASK_DROPOFF", "Mask drop-off [?]");
      } else {
        r.fail("Unknown request word \"" + word + "\"");
      }
    }
    const long blocks = std::strtol(r.ask("BLOCKS", "Number of blocks [?]").c_str(), nullptr, 10);
    if (blocks < 0 || blocks > 20) r.fail("The number of blocks must lie between 0 and 20");
    for (long b = 1; b <= blocks; ++b) r.ask("BLOCK_" + std::to_string(b), "Block " + std::to_string(b) + " [?]");
  };
  p.outputs = [](standin::Run& r) {
    std::string words;
    for (const auto& [code, answer] : r.answers())
      if (code == "REQUEST" && answer != "END") words += (words.empty() ? "" : ",") + answer;
    r.key("0200_REQUESTS", words.empty() ? "NONE" : words);
  };
  return standin::runStandin(p, argc, argv);
}
