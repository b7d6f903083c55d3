// Lists of orientations in PLT curve files: one orientation a data line (alpha, beta and gamma in
// degrees, written as one value line of three values), no title or label lines. On reading, text
// and empty lines are skipped and every data line gives one orientation from its first three
// numbers (missing ones take the reader's defaults 0, 0, 1).
//
// A list buffer holds 3 x max doubles, orientation i (from 1) at elements 3i-2 ... 3i; a file
// with more data lines is read up to max orientations. The print-out of a list has one line per
// orientation: a blank, the number in 4 columns, ":>", then each angle F12.2 followed by 4
// blanks. Messages go to the terminal, each after an empty line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kx {

// Reads name.plt (the extension set or replaced in the caller's text) into the list; n = the
// orientations read. ierr 1 when the extension cannot be set, the file does not exist (the box
// "**No (old Euler) file found: " with the resolved name) or cannot be opened; n is then 0.
void plt_get_eulers(std::string& name, std::span<double> list, std::int64_t& n, const std::int64_t& max,
                    const bool& print, std::int64_t& ierr);
// Writes the n orientations to name.plt, replacing a file of that name; `max` is not used.
void plt_dump_eulers(std::string_view name, std::span<const double> list, const std::int64_t& n,
                     const std::int64_t& max, const bool& print, std::int64_t& ierr);
// Reads a list with print-out; failures are only reported.
void plt_list_eulers(std::string& name, std::span<double> list, const std::int64_t& max);
// Reads a list with print-out and writes it to name_out with print-out; failures are only reported.
void plt_copy_eulers(std::string& name_in, std::string_view name_out, std::span<double> list,
                     const std::int64_t& max);
// Rotates every orientation of name_in by the rotation that carries orientation 1 into
// orientation 2 and writes the list to name_out. An empty input list is refused.
void plt_rotate_eulers(std::string& name_in, std::string_view name_out, const double& alpha1, const double& beta1,
                       const double& gamma1, const double& alpha2, const double& beta2, const double& gamma2,
                       const std::int64_t& max, std::span<double> list_in, std::span<double> list_out,
                       std::int64_t& ierr);
// Mirrors every orientation of name_in (alpha + 180, folded into -180 ... 180) into name_out. An
// empty input list is refused.
void plt_mirror_eulers(std::string& name_in, std::string_view name_out, std::span<double> list,
                       const std::int64_t& max, std::int64_t& ierr);

}  // namespace kx
