// Small helpers shared by the question routines of the conversion dialogue.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace kx::fx2fx_detail {

// Thrown by a name completion that cannot add the extension; the question routine turns it into
// its error box.
struct extension_failure {};

// The choice of an option question, left-justified, trimmed and in capitals.
std::string choice_word(const std::string& choice);

// The option (index from 0) a choice names, its words separated by "/".
// A choice that equals an option or one of its words matches it; otherwise the choice must begin
// exactly one option (or word). -1 for none, several or an empty choice.
std::int64_t match_option(const std::string& choice, std::span<const std::string_view> words);
std::int64_t match_option(const std::string& choice, std::initializer_list<std::string_view> words);

// A file-name question, asked again while the existence check of `kind` asks for it (kind 0: no
// check). `complete` (when set) completes a non-blank answer before the check; when it fails the
// question throws extension_failure. `file_kind`: the front end's file kind (blank: "KORVEX").
void ask_file(std::string_view question, std::string& name, std::string_view extension, std::int64_t& first,
              std::int64_t& last, std::string_view code, std::string& source, std::int64_t kind,
              const std::function<bool(std::string&)>& complete = nullptr, std::string_view file_kind = {});

// The extension rule of "NO extension" answers: the trimmed answer and the default extension, with
// a "." between unless the extension begins with one. False when the result does not fit.
bool append_extension_rule(std::string& name, std::string_view default_extension);
// The default extension added to a name that has none (defext_no_replace). False on failure.
bool add_missing_extension(std::string& name, std::string_view default_extension);

// One whole number or real; the value keeps its value when none is given.
std::int64_t ask_int(std::string_view question, std::int64_t& value, std::string_view code, std::string& source);
double ask_real(std::string_view question, double& value, std::string_view code, std::string& source);
// One whole number of at least `minimum`, asked again on refusal (a batch run takes `corrected`).
void ask_int_min(std::string_view question, std::int64_t& value, std::string_view code, std::string& source,
                 std::int64_t minimum, std::int64_t corrected);
// A text question; the answer of `length` characters.
std::string ask_text(std::string_view question, std::string_view code, std::string& source, std::size_t length,
                     bool capitals);

// The one-line "ERROR" box "message (ROUTINE)" after an empty line.
void error_line_box(std::string_view message, std::string_view routine);

}  // namespace kx::fx2fx_detail
