// pellwick (stand-in): the End page's light-hearted command. One question, "KILL" or "SMILE", then
// the closing "*"; it prints one line and ends with status 0. Any other word ends the run with
// "**ERROR" and exit status 1.
#include <cstdio>
#include <string>

#include "kit/standin.h"

int main(int argc, char** argv) {
  standin::StandinProgram p;
  p.progname = "misc:pellwick";
  p.title = "PELLWICK (stand-in)";
  p.zuno_head = false;
  p.questions = {{"OPTION", "Option (KILL or SMILE) [SMILE]"}};
  p.outputs = [](standin::Run& run) {
    const std::string option = run.answer("OPTION");
    if (option == "KILL")
      std::printf(" Frustration killed.\n");
    else if (option == "SMILE")
      std::printf(" :-)\n");
    else
      run.fail("Please answer KILL or SMILE: \"" + option + "\"");
  };
  return standin::runStandin(p, argc, argv);
}
