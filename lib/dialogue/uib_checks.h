// Checks of answers, the output-device questions and the point-group question.
//
// Answer checks: after a question has returned its answer, the program checks it with one of the
// uib_check_ routines below. A failed check shows an error box, marks the question's stored
// default as having none ("_no_default_") and then, by the run's mode:
//   - interactive run: sets the ask-again flag; the caller asks the question again;
//   - batch run: the bound and parity checks go on with the replaced value (ask-again false), the
//     file checks end the run with exit code 1;
//   - GUI wrapper mode (and its first pass): prints "REDO:" and ends with exit code 0.
// A refused answer is taken back from the recording files (answer output file, parallel answer
// file, the add file of accumulate and shadow mode), so that the next answer replaces it. An
// answer that would come back unchanged is not asked again: one from the answer file, and any
// answer of a silent ("RBF") question, which never reads the terminal (uib_answer_was_silent).
// The bound and parity checks then go on with the replaced value as in a batch run; the file
// checks end the run (exit code 1).
//
// Flags: "changed", "same" and "error" are 0 or 1; the ask-again flag is a logical.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

// ---- Answer checks --------------------------------------------------------------------------------

// bound <= value. Else value := max(replacement, bound) and the mode's outcome. nvalues (1 to 3):
// how many values the question asked (GUI wrapper mode). code: the question's code.
void uib_check_min_int(std::int64_t& value, const std::int64_t& nvalues, const std::string& code,
                       const std::int64_t& bound, const std::int64_t& replacement, std::int64_t& changed,
                       bool& ask_again);
// value <= bound. Else value := min(replacement, bound).
void uib_check_max_int(std::int64_t& value, const std::int64_t& nvalues, const std::string& code,
                       const std::int64_t& bound, const std::int64_t& replacement, std::int64_t& changed,
                       bool& ask_again);
// bound <= value, for reals (the GUI wrapper box shows only its first line).
void uib_check_min_real(double& value, const std::int64_t& nvalues, const std::string& code, const double& bound,
                        const double& replacement, std::int64_t& changed, bool& ask_again);
// value <= bound, for reals.
void uib_check_max_real(double& value, const std::int64_t& nvalues, const std::string& code, const double& bound,
                        const double& replacement, std::int64_t& changed, bool& ask_again);
// minimum <= value <= maximum: the lower check with the minimum as replacement, then (if nothing
// changed) the upper check with the maximum as replacement.
void uib_check_minmax_int(std::int64_t& value, const std::int64_t& nvalues, const std::string& code,
                          const std::int64_t& minimum, const std::int64_t& maximum, std::int64_t& changed,
                          bool& ask_again);
// The same for reals.
void uib_check_minmax_real(double& value, const std::int64_t& nvalues, const std::string& code,
                           const double& minimum, const double& maximum, std::int64_t& changed, bool& ask_again);
// value even; else value := value + 1. unused: no effect.
void uib_check_even(std::int64_t& value, const std::int64_t& unused, const std::string& code, std::int64_t& changed,
                    bool& ask_again);
// value odd (remainder by 2 not zero); else value := value + 1.
void uib_check_odd(std::int64_t& value, const std::int64_t& unused, const std::string& code, std::int64_t& changed,
                   bool& ask_again);
// The file(s) of `kind` exist for `name` (1 .hed, 2 and -2 image pair, 3 pair and .plt, 4 .plt,
// 5 .cls, 6 .hlp, 7 .for, 8 .f, 9 .txt, 10 the name itself, 11 PDB file). Kinds 5 to 9 give the
// name its extension when the file is missing. error := 1 for a missing file. Passes without
// looking in accumulate mode, and in GUI wrapper mode for a blank name. With an answer file in
// use a missing file ends the run (fatal error UIB_CHECK_EXIST, the name blanked).
void uib_check_exist(std::string& name, const std::string& code, const std::int64_t& kind, std::int64_t& error,
                     bool& ask_again);
// The two file names differ (file_same). same := 1 when they do not; the box names both labels
// ("**ERROR: Need different file names" when either label is blank). In GUI wrapper mode a
// blank or "_no_default_" name passes. A second name from the answer file that is refused ends
// the run (fatal error UIB_CHECK_SAME, the name blanked).
void uib_check_same(const std::string& name1, const std::string& label1, std::string& name2,
                    const std::string& label2, const std::string& code, std::int64_t& same, bool& ask_again);

// ---- Output-device questions ------------------------------------------------------------------------

// Chooses an output device of the current node (nodename) from a device file (logical names
// resolved; at most 100 lines: columns 1-5 the device number, then "device,node"). One device of
// the node is taken without a question; several are offered in the free-text question
// "Output device (A, B) " (code "DEVICE1", default the node's first device), asked until the
// answer names a device of the file (an unknown answer in a batch run, or one from the answer
// file, ends the run with exit code 1). ierr 0 when a device was chosen, 1 on failure (message).
void findev(const std::string& driver_file, std::string& device_name, std::int64_t& device_number,
            std::int64_t& ierr);
// The same from the driver-file entries key1 .. key100 ("number,device,node"). A key holding
// "RBF" is cut before its first "RBF" (in the caller's text) and the node's first device is taken
// without a question. Question code "DEVICE2".
void find_disp(std::string& key, std::string& device_name, std::int64_t& device_number, std::int64_t& ierr);

// ---- Point-group question ----------------------------------------------------------------------------

// Asks for a point-group symmetry (option question "POINTGROUP_SYMMETRY", default ICOSAHEDRAL;
// a blank question gives "Point-group symmetry to be used") and returns its Schoenflies name
// (C1..Cn, D2..Dn, T, O, I; NONE gives C1) in `group`, trimmed and cut to its length. "CN", "N"
// and "DN" ask for the order N (codes "C_NFOLD", "N_SYMM", "D_NFOLD"; at least 1, default 24).
// A name the normaliser refuses is reported on `unit` and asked again (interactive), ends the
// run (batch: exit 1; GUI wrapper mode: "REDO:"). The accepted name becomes the stored default.
// ierr 0 (1 only where the run could not be ended, inside the command shell).
void uib_ask_point_group(const std::int64_t& unit, const std::string& question, std::string& group,
                         std::int64_t& ierr);

}  // namespace kx
