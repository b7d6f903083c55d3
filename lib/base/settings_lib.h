// The installation's settings file "kx:korvex.dim" and the figures the library takes from it:
// the largest buffer a program may allocate, whether terminal output is buffered, whether test
// versions are used; also the memory figures of the machine and the processor count of the
// driver file.
//
// A settings line is a key (SECTION::SUBSECTION:NAME), then a blank, "=", "#" or the end of the
// line, then the value; "=" before the value is optional and a "#" after it starts a comment.
// Keys and values are case-blind (values come back in capitals). A key matches only itself: a
// line of a longer key that begins with the same characters is skipped. The first matching
// line wins. The file is read afresh at every call; nothing is cached.
//
// Where an integer (or, for the buffer limit of get_max_buffer_mvh, a number) is wanted, the
// whole value must read as one: an optional sign and digits within the 64-bit range (for the
// number also a fraction and an exponent "E" or "D"). A value that does not read so is treated
// as if the key were missing, except by output_buffering, which then leaves the buffering of
// standard output as it is.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kx {

// Looks `key` up in the settings file. The key is left-justified and upper-cased in place; the
// value is written into `value` (blank-padded, cut at its length). ierr 0: found, or missing
// without `report` (value blank); ierr 1: the file cannot be opened (always an error box), the
// key is missing with `report` (error box), or the rest of the line does not fit into `value`
// (error box with `report`).
void getdim(std::string& key, std::string& value, const bool& report, std::int64_t& ierr);
// The same for a key given as a plain value (it is not handed back).
void getdim(std::string_view key, std::string& value, const bool& report, std::int64_t& ierr);
// The key given as n character codes (one code a character), its value read as an integer into
// `value`; a missing key, or a value that is not an integer, gives 0. More than 512 codes: an
// error box and ierr 1. ierr is otherwise that of getdim without report.
void getdimc(std::span<const std::int64_t> codes, const std::int64_t& n, std::int64_t& value,
             std::int64_t& ierr);
// The largest buffer a program may allocate, in 8-byte words (MEMORY_USE and MAX_BUFFER).
void get_max_buffer(std::int64_t& words);
// The same computed in floating point, capped at 4294967295 bytes (at most 536870912 words).
void get_max_buffer_mvh(std::int64_t& words);
// Reads ALL::ALL:OUTPUT_BUFFERING (missing key: error box); 0 or no value makes standard output
// unbuffered. Called once at the start of every dialogue program.
void output_buffering();
// Switches standard output to unbuffered writing for the rest of the run.
void no_output_buffering();
// True when ALL::ALL:TEST is a non-zero integer; a settings file that cannot be read gives a
// warning on standard output and false.
void use_beta_version(bool& use);
// Total and free physical memory, total and free swap of the machine in bytes.
void memory(double& total_phys, double& free_phys, double& total_swap, double& free_swap);
// The processor count: the driver-file entry "CPU" (its first five characters as an integer),
// held between 1 and 256; 1 when the entry is missing or not an integer.
void getnumcpu(std::int64_t& n);
// 8: the width in bytes of the library's integers and reals.
void get_kind(std::int64_t& k);

}  // namespace kx
