// The kit's own stand-in: a dialogue program without questions of its own. Linked or copied into
// a test root as <dir>/<name>.e, it runs under that name: it reads ".standin_<name>.ctl", asks
// QUESTION_1, QUESTION_2, ... ("QUESTIONS: n" of them, or until the answer "*"), optionally after
// the "zuno" head ("ZUNO_HEAD: YES"), and writes the keys and pairs the control file asks for.
#include "kit/standin.h"

int main(int argc, char** argv) {
  standin::StandinProgram program;
  program.progname = "standin:kx_standin";
  program.title = "KX_STANDIN (test stand-in)";
  program.zuno_head = false;
  program.numbered = true;
  return standin::runStandin(program, argc, argv);
}
