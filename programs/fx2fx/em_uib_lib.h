// The questions of the conversion dialogue: the import arrangement and files, the format variant
// choosers, the raw-data and byte-order questions, the export arrangement, files and additions, and
// the export header values. Every routine takes its help texts from "fx2fx:em_uib_lib" and asks
// through the dialogue layer (answer file, program arguments, stored default, terminal); refused
// answers go through uib_error / uib_option_error, which ask again in an interactive run, print
// "REDO:" and stop in GUI wrapper mode, and stop a batch run.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "formats/em_format_lib.h"
#include "fx2fx_run.h"

namespace kx {

// ---- Shared pieces of the dialogue ----------------------------------------------------------------

// The help source of the conversion questions ("fx2fx:em_uib_lib" as a source file name).
std::string fx2fx_help_source();

// The name (blank-padded to its length) begins with `prefix`.
bool fx2fx_begins(std::string_view name, std::string_view prefix);

// Asks an option question with a fresh option list; the choice as inputop leaves it (80 characters).
std::string fx2fx_ask_option(std::string_view question, std::initializer_list<std::string_view> options,
                             std::string_view default_option, std::string_view code, std::string& source);
std::string fx2fx_ask_option(std::string_view question, std::span<const std::string_view> options,
                             std::string_view default_option, std::string_view code, std::string& source);

// A yes/no question whose default stands in brackets in its text.
bool fx2fx_ask_yes_no(std::string_view question, std::string_view code, std::string& source);

// A question that a mode answers without asking: stored as the default of its code, and shown as a
// one-line "MODE" box after an empty line ("question", padded to 51 characters, ": " and the answer).
void fx2fx_forced_answer(std::string_view question, std::string_view answer, std::string_view code);

// uib_error and uib_option_error for the conversion dialogue. When the layer would ask again but
// the refused answer came from the run's answer file, asking again would bring the same answer back
// for ever: the run ends instead (exit code 1), naming the code.
void fx2fx_end_if_from_answer_file(const bool& ask_again, const std::string& code);
void fx2fx_error(bool& ask_again, const std::string& code);
void fx2fx_option_error(std::string& answer, const std::string& code, const std::string& default_text,
                        bool& ask_again);

// A message box of the given kind, one line per entry, after `blank_before` empty lines and followed
// by one.
void fx2fx_box(std::initializer_list<std::string_view> lines, std::string_view kind, int blank_before = 1);

// ---- Import arrangement and files -------------------------------------------------------------------

// The arrangement of the input (one image, a stack, a set of files, one volume, a series) from the
// mode and the shapes the import format can hold; sets the nine shape flags. error 0 or 1.
void ask_import_multiple(Fx2fxRun& run, const FormatCapability& cap, std::int64_t& error);
// Whether the input images are movie frames, and how many frames a movie has.
void ask_frames_per_movie(const std::string& name, std::int64_t& frames);
// The input file names (one file with locations, a numbered set, or a file of file names). error 0/1.
void ask_import_files(Fx2fxRun& run, std::int64_t& error);
// The format-specific additional import questions (Digital Micrograph variant, formatted text, raw
// data, MDPP transferred from UNIX). error: that of the routine called.
void ask_imp_add(Fx2fxRun& run, std::int64_t& error);
// "Was the input file ftped from UNIX [NO]".
void ask_unix_ftp(bool& flag);
// An older form of the arrangement decision, kept for callers of the library; not used by fx2fx.
void ask_import_a_set(const bool& mode_is_2d, const bool& mode_is_3d, const FormatCapability& cap, bool& many,
                      const std::string& name, std::int64_t& error);

// ---- Variant choosers ------------------------------------------------------------------------------

void ask_which_fei(std::string& name);
void ask_which_mrc(std::string& name, const bool& called_by_fsc);
void ask_which_raw(const bool& mode_is_3d, std::string& name);
void ask_tvips_type(const std::string& direction, std::string& name);
void ask_which_dm(const std::string& file_import, std::string& name, const bool& import_many_files,
                  std::int64_t& error);
void ask_dm_type_export(std::string& name, std::string& extension);
void ask_tiff_type_import(std::string& name, std::array<double, 3>& rgb_weighting);
void ask_tiff_rgb_weighting_import(const bool& mode_is_3d, std::string& name, std::array<double, 3>& rgb_weighting);
void ask_tiff_type_export(const bool& mode_is_3d, std::string& name);
void ask_pgm_magic_number(std::string& magic);

// ---- Raw data and byte order -----------------------------------------------------------------------

void ask_offset_import(Fx2fxRun& run, std::int64_t& error);
void ask_format_import(Fx2fxRun& run, std::int64_t& error);
// The byte order of the input file: sets the number-format code.
void ask_import_cpu(std::int64_t& code);
// The byte order wanted for the output file.
void ask_export_cpu(std::int64_t& code);
void ask_offset_export(Fx2fxRun& run, std::int64_t& error);
void ask_format_export(std::string& fmt_exp, std::int64_t& error);

// ---- Export arrangement, files and additions --------------------------------------------------------

void ask_export_multiple(Fx2fxRun& run, const FormatCapability& cap, std::int64_t& error);
void ask_export_files(Fx2fxRun& run, std::int64_t& error);
void ask_exp_add(Fx2fxRun& run, std::int64_t& error);
void ask_import_pixel_size(const bool& pixsize_avail, double& size, const bool& mode_is_3d, bool& use);
void ask_xplor_cell(FormatHeaderBuffer& import_head);

// ---- Export header values ---------------------------------------------------------------------------

void ask_export_header_values(Fx2fxRun& run);

}  // namespace kx
