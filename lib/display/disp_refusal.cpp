#include "display/disp_refusal.h"

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_state.h"
#include "dialogue/uiblib.h"
#include "dialogue/zuno_lib.h"

#include <cstdio>

#include <unistd.h>

namespace kx {

namespace {

std::string word(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Whether asking `code` again would only bring back the answer just refused: the answer file
// holds the code, the program's arguments name it (option questions), it was asked silently, or
// standard input has ended.
bool comes_back_unchanged(const std::string& code) {
  if (uib_answer_was_silent(code)) return true;
  // Standard input (not a terminal) has ended: a question that takes an empty answer would take it
  // for ever. A terminal is never read ahead: a person answers there.
  if (isatty(0) == 0) {
    const int c = std::getc(stdin);
    if (c == EOF) {
      std::clearerr(stdin);
      return true;
    }
    std::ungetc(c, stdin);
  }
  if (uib7.lun_zuno_in > 0) {
    std::string a(kUibQuestionLength, ' ');
    zuno_get(code, a);
    if (!word(a).empty()) return true;
  }
  std::string path(8192, ' '), first(80, ' '), second(80, ' ');
  std::int64_t ierr = 0;
  get_args_of_current_korvex_program(path, first, second, ierr);
  return ierr == 0 && !word(code).empty() && word(first) == word(code);
}

// After the dialogue's rule has decided to ask again: true unless the answer would come back
// unchanged, which ends the run.
bool again_unless_unchanged(const std::string& code, const char* routine) {
  if (!comes_back_unchanged(code)) return true;
  std::int64_t in = 5, out = 6;
  getiolun(in, out);
  write_empty(out);
  write_free(out, "**ERROR: The refused answer would be given again (" + std::string(routine) + ")");
  write_free(out, "         Code = " + word(code));
  uib_leave_cycle(routine);
  return false;
}

}  // namespace

bool disp_answer_refused(const std::string& code, const char* routine) {
  bool redo = false;
  uib_error(redo, code);
  return redo && again_unless_unchanged(code, routine);
}

bool disp_option_refused(const std::string& choice, const std::string& code, const std::string& default_option,
                         const char* routine) {
  std::string answer = choice;
  bool redo = false;
  uib_option_error(answer, code, default_option, redo);
  return redo && again_unless_unchanged(code, routine);
}

}  // namespace kx
