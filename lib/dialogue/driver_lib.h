// The installation's driver file "kx:korvex_unx.drv" (parallel launcher, FFT engine, batch
// queue, processor count, display devices) and the bracketed default of a prompt.
//
// A driver line is a code, then a blank, "=", "#" or the end of the line, then the value; "="
// before the value is optional and a "#" after it starts a comment. Lines are read up to 80
// characters, leading blanks are ignored, codes are compared in upper case and values come back
// in upper case. A code matches only itself ("DISP1" does not take the line of "DISP10"); the
// first matching line wins.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

// Looks `code` up in the driver file; the value goes into `value` (blank-padded, cut at its
// length). ierr 0: found; ierr 1: the file cannot be opened (always an error box) or the code is
// missing (an error box only with `printout`).
void findrv(const std::string& code, std::string& value, const bool& printout, std::int64_t& ierr);
// The default written in brackets in `text` ("Size [DEF=64]" or "Size [64]" gives 64): no "["
// leaves `default_text` blank; otherwise its first characters receive the default (the rest of
// it stays as it was), cut with a warning when it is too long. An empty or reversed bracket
// gives the error "**ERROR: Incorrect default string" and leaves `default_text` unchanged.
void finddef(const std::string& text, std::string& default_text);

}  // namespace kx
