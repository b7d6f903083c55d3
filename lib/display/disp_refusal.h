// The display routines' answer to a refused answer or option: the dialogue's rule for the run's
// mode (asked again of a person at the terminal, "REDO:" and exit 0 in GUI wrapper mode, exit 1
// in a batch run), and an end with an error (exit 1) where asking again could only bring back
// the refused answer: from the answer file, from the program's arguments, of a silent question,
// or once standard input has ended.
#pragma once

#include <string>

namespace kx {

// A refused answer of the question `code` (the caller has said why). True when it is to be asked
// again; routine names the caller in the error that ends the run otherwise.
bool disp_answer_refused(const std::string& code, const char* routine);

// An option answer (choice) that names no option of the question `code`; default_option becomes
// the stored default. True when it is to be asked again.
bool disp_option_refused(const std::string& choice, const std::string& code, const std::string& default_option,
                         const char* routine);

}  // namespace kx
