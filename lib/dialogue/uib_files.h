// The file-name question, the number-sequence question and the header-index questions.
//
// All of them follow the answer cycle of the number questions (lib/dialogue/uib_number.h): the
// run's answer file first, then the terminal with the default shown in square brackets (the
// stored default of the code; in batch mode, or without one, the default written in the
// question), an empty answer taking that default. In GUI wrapper mode nothing is read: the
// question takes its default and prints its record for the front end:
//   " READFIL:"            code:helpfile, " question", name (no blank; " _no_default_" when none),
//                          " filter", " first" (" " below 1), " last" (" " below 1), " kind"
//   " INPUTCH_NO_BLANK:"   code:helpfile, " question", " answer"   (sequences, header labels)
// A question whose text begins with "RBF" is silent: never shown, never read from the terminal,
// no record. A refused answer is asked again in an interactive run, ends a batch run with exit
// code 1 and ends a GUI wrapper pass with " REDO:" (exit code 0). An answer that asking again
// would only bring back unchanged (from the answer file, or of a silent file-name question) ends
// the run instead; a silent sequence or label question stores a fallback default ("1", "CCC")
// and returns without values. Every refused answer is taken back from the answer output file
// (and from the job-script add file and the parallel-run answer file when it is asked again), so
// that the corrected answer takes its place.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

// Longest file name the file-name question returns (or the caller's buffer, when shorter).
inline constexpr std::size_t kUibFileNameMax = 508;
// Room of a number-sequence answer.
inline constexpr std::size_t kUibSequenceAnswerLength = 512;
// The slot number and the label offered by the header-index questions.
inline constexpr std::int64_t kUibDefaultHeaderIndex = 104;
inline constexpr const char* kUibDefaultHeaderLabel = "CCC";

// ---- File-name question ------------------------------------------------------------------------

// Asks for one file: "name[,first[,last[,D]]]" (a "D" or "d" in a location field sets the marker)
// or "!TAKU! project-file key" (the name is the key's value in the front end's project file).
//   question     in/out: the question, its program default in brackets at the end ("[?]": none);
//                with an answer-file answer the bracketed part is removed, in GUI wrapper mode it
//                becomes the question text without default;
//   file_name    out: the name with logical names resolved, blank for none (at most 508 chars);
//   extension    the completion filter of the line editor and the filter of the record ("!KX!",
//                ".plt", ...); nothing is appended to the name;
//   first, last  out: image locations, 0 when not given;
//   default_flag in: true allows an empty answer (blank name); out: the "D" marker was given;
//   source_file  help source of the question; in GUI wrapper mode it becomes the help file;
//   code         the question code; file_kind: blank ("KORVEX"), "IMPORT_ALL" or a word passed on.
// Fatal (errline "READ_FILE_ALL"): an incomplete or unreadable "!TAKU!" answer; end of input.
void read_file_all(std::string& question, std::string& file_name, const std::string& extension,
                   std::int64_t& first, std::int64_t& last, bool& default_flag, std::string& source_file,
                   const std::string& code, const std::string& file_kind);

// Splits a file-name answer (left-justified) into the name (before the first comma, unresolved;
// `name` keeps its size) and the location fields. ierr 0; 1 the first location is not an integer;
// 2 the second is not. first and last are 0 when not given; marker true for a "D"/"d" field
// (the first two fields, or the third when it begins with it). A fourth comma ends the fields.
void uib_split_file_answer(const std::string& answer, std::string& name, std::int64_t& first,
                           std::int64_t& last, bool& marker, std::int64_t& ierr);

// ---- Number-sequence question ------------------------------------------------------------------

// Asks for a sequence of integers: items separated by ";", each a number or a range "a-b" (up or
// down; a "-" at an item's start is a sign: "-5-3", "5--3"); the old form "a,b" is a range.
// Values keep the order given, duplicates included.
//   max_count  room in `values` (at most values.size() is used);
//   values     out: the values, the rest of the array 0; count (out): how many;
//   option_flag        offer the question "Numbers wanted" (ALL, ODD, EVEN, INCREMENT; codes
//                      "ODDEVEN" and "ICREMENT") for an answer with a range and no ";";
//   positive_only      drop values below 1; zero_or_positive: drop values below 0;
//   source_file, code  as for every question (GUI wrapper mode: " INPUTCH_NO_BLANK:" record).
// An increment below 1 is refused. Values beyond the room are dropped with a warning.
void input_seq(std::string& question, const std::int64_t& max_count, std::span<std::int64_t> values,
               std::int64_t& count, const bool& option_flag, const bool& positive_only,
               const bool& zero_or_positive, std::string& source_file, const std::string& code);

// The question for image locations: input_seq with values below 1 dropped.
void input_imn(std::string& question, const std::int64_t& max_count, std::span<std::int64_t> values,
               std::int64_t& count, const bool& option_flag, std::string& source_file, const std::string& code);

// What reading a sequence answer gave (uib_parse_sequence).
struct UibSequenceParse {
    std::int64_t count = 0;             // values stored
    bool error = false;                 // the answer cannot be read: `lines` is the error box
    bool too_many = false;              // the room was exhausted: `lines` is the warning box
    std::vector<std::string> lines;     // the lines of the box (error, or warning)
};

// Reads a cleaned sequence answer (no leading ";", "," or "--", no trailing ";", "," or "-") into
// values (at most min(max_count, values.size()); all of them set 0 first) with the increment
// (at least 1) for ranges. The errors and warnings are those the question shows.
void uib_parse_sequence(std::string_view answer, const std::int64_t& max_count, const std::int64_t& increment,
                        std::span<std::int64_t> values, UibSequenceParse& result);

// ---- Header-index questions --------------------------------------------------------------------
// The user names a header slot by its label ("PIXSIZE") or by its number (1 to 256). question:
// the caller's wording (may be blank; a trailing "#" is dropped). numerical_only: refuse the text
// slots (TYPE, the title NAME/TITLE, HISTORY). silent: ask silently (answer file or default only). n: the
// number in the question codes ("MODE_INDEX_SINGLE,n", "INDEX_LABEL,n+i", ...), which keeps the
// answers of several such questions of one program apart. Help texts from "lib:uiblib".

// One slot, by number or by label (option question "MODE_INDEX_SINGLE,n").
void uib_ask_header_index_single(const std::string& question, const bool& numerical_only, std::int64_t& slot,
                                 const bool& silent, const std::int64_t& n);

// Up to max_count slots (option question "MODE_INDEX_MULTIPLE,n"); by label the count is asked
// first ("LABEL_HOWMANY,n", between 1 and max_count). count (out); slots (out, max_count entries).
void uib_ask_header_index_multiple(const std::string& question, const bool& numerical_only,
                                   const std::int64_t& max_count, std::int64_t& count,
                                   std::span<std::int64_t> slots, const bool& silent, const std::int64_t& n);

// Slots by number: one ("INDEX_NUMBER_SINGLE,n", default 104) when max_count is 1, else a
// sequence ("INDEX_NUMBER_MULTIPLE,n", input_imn with the odd/even option). count, slots (out).
void uib_ask_header_indices_via_number(const std::string& question, const bool& numerical_only,
                                       const std::int64_t& max_count, std::int64_t& count,
                                       std::span<std::int64_t> slots, const bool& silent, const std::int64_t& n);

// `count_wanted` slots by label ("INDEX_LABEL,n+i", default CCC), each looked up in the slot
// table. slots (out); a slot a silent question could not take stays 0.
void uib_ask_header_indices_via_label(const std::string& question, const bool& numerical_only,
                                      const std::int64_t& count_wanted, std::span<std::int64_t> slots,
                                      const bool& silent, const std::int64_t& n);

}  // namespace kx
