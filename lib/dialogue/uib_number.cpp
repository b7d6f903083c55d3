// Number questions and the common steps of the answer cycle.
#include "dialogue/uib_number.h"
#include "dialogue/uib_text.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string_view>

#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/tecla_lib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_help.h"
#include "dialogue/uib_run.h"
#include "dialogue/uib_state.h"
#include "dialogue/uiblib.h"
#include "dialogue/zuno_lib.h"

namespace kx {

namespace {

using namespace uib_text;

constexpr std::string_view kNoDefault = "_no_default_";
constexpr std::size_t kPromptWidth = 50;  // questions are shown in lines of 50 characters
constexpr std::size_t kEchoAnswer = 25;   // an echoed answer after a short question is cut here

void error_line(std::string_view text) { uib_write_itout(text, 1, 1, "ERROR"); }

// The nearest integer, halves away from zero, saturated at the 64-bit range; NaN gives 0.
std::int64_t rounded(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::llround(v));
}

// ---- Free-form reading -------------------------------------------------------------------------

enum class read_status { complete, slash, end, error };

bool parse_integer(std::string_view item, double& value) {
    std::size_t i = item[0] == '+' || item[0] == '-' ? 1 : 0;
    if (i == item.size()) return false;
    for (std::size_t k = i; k < item.size(); ++k) {
        if (item[k] < '0' || item[k] > '9') return false;
    }
    const std::string s(item);
    errno = 0;
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    value = static_cast<double>(v);
    return true;
}

bool parse_real(std::string_view item, double& value) {
    std::string s(item);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string_view body =
        s[0] == '+' || s[0] == '-' ? std::string_view(s).substr(1) : std::string_view(s);
    if (body == "inf" || body == "infinity" || body == "nan") {
        value = std::strtod(s.c_str(), nullptr);
        return true;
    }
    std::size_t i = s[0] == '+' || s[0] == '-' ? 1 : 0;
    std::size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size()) {
        if (s[i] != 'e' && s[i] != 'd' && s[i] != 'q') return false;
        s[i] = 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exponent_digits;
        if (exponent_digits == 0 || i != s.size()) return false;
    }
    errno = 0;
    const double v = std::strtod(s.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(v)) return false;  // too large for a real
    value = v;
    return true;
}

bool parse_item(std::string_view item, bool integers, double& value) {
    if (item.empty()) return false;
    return integers ? parse_integer(item, value) : parse_real(item, value);
}

// Free-form (list-directed) reading of up to n values; see uib_read_values.
read_status read_free(std::string_view text, bool integers, std::int64_t n, std::span<double> values,
                      std::int64_t& got) {
    got = 0;
    n = std::clamp<std::int64_t>(n, 0, static_cast<std::int64_t>(values.size()));
    std::size_t pos = 0;
    bool after_value = false;  // a comma right after a value only separates it from the next
    while (got < n) {
        while (pos < text.size() && is_blank_char(text[pos])) ++pos;
        if (pos >= text.size()) return read_status::end;
        const char c = text[pos];
        if (c == '/') return read_status::slash;
        if (c == ',') {
            ++pos;
            if (after_value) {
                after_value = false;
            } else {
                ++got;  // an empty item: the value stays as it was
            }
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && !is_blank_char(text[end]) && text[end] != ',' && text[end] != '/') ++end;
        const std::string_view item = text.substr(pos, end - pos);
        pos = end;
        after_value = true;

        std::int64_t repeat = 1;
        std::string_view value_text = item;
        const std::size_t star = item.find('*');
        if (star != std::string_view::npos) {
            const std::string_view count = item.substr(0, star);
            if (count.empty() || count.size() > 18) return read_status::error;
            for (const char d : count) {
                if (d < '0' || d > '9') return read_status::error;
            }
            repeat = std::strtoll(std::string(count).c_str(), nullptr, 10);
            if (repeat < 1) return read_status::error;
            value_text = item.substr(star + 1);
            if (value_text.empty()) {  // r empty items
                got += std::min(repeat, n - got);
                continue;
            }
        }
        double v = 0.0;
        if (!parse_item(value_text, integers, v)) return read_status::error;
        for (std::int64_t r = 0; r < repeat && got < n; ++r) values[static_cast<std::size_t>(got++)] = v;
    }
    return read_status::complete;
}

// The program default read as three values of the type, failing that two, failing that one.
// Returns how many were read (0 when not even one), with their values and texts.
int read_program_default(std::string_view text, bool integers, std::array<double, 3>& values,
                         std::array<std::string, 3>& texts) {
    for (int k = 3; k >= 1; --k) {
        std::array<double, 3> v{0.0, 0.0, 0.0};
        std::int64_t got = 0;
        const read_status st = read_free(text, integers, k, v, got);
        if (st != read_status::complete && st != read_status::slash) continue;
        values = v;
        for (int i = 0; i < 3; ++i) {
            if (i >= k) {
                // A real default read as two values leaves the third text blank.
                const bool blank_third = !integers && k == 2 && i == 2;
                texts[static_cast<std::size_t>(i)] = blank_third ? std::string() : std::string(kNoDefault);
                continue;
            }
            std::string t(32, ' ');
            std::int64_t length = 0, ierr = 0;
            if (integers) {
                integer_to_text(rounded(v[static_cast<std::size_t>(i)]), t, length, ierr);
            } else {
                real_to_text(v[static_cast<std::size_t>(i)], t, length, ierr);
            }
            texts[static_cast<std::size_t>(i)] = std::string(stripped(t));
        }
        return k;
    }
    return 0;
}

// ---- Recording ----------------------------------------------------------------------------------

bool protocol_mode() { return uib6.lun_protocol > 0 && uib1.lun_add > 0; }

}  // namespace

// ---- Reading a number answer ---------------------------------------------------------------------

std::int64_t uib_answer_fields(std::string& answer) {
    std::int64_t commas = 0;
    const std::size_t used = static_cast<std::size_t>(len_ch(answer));
    for (std::size_t i = 0; i < used; ++i) {
        if (answer[i] != ',') continue;
        ++commas;
        if (std::string_view(answer).substr(i + 1, kNoDefault.size()) == kNoDefault) {
            std::fill(answer.begin() + static_cast<std::ptrdiff_t>(i + 1), answer.end(), ' ');
            break;
        }
    }
    for (std::int64_t last = len_ch(answer); last > 0 && answer[static_cast<std::size_t>(last - 1)] == ',';
         last = len_ch(answer)) {
        answer[static_cast<std::size_t>(last - 1)] = ' ';
        --commas;
    }
    return commas + 1;
}

void uib_read_values(std::string_view text, const bool& integers, const std::int64_t& n,
                     std::span<double> values, std::int64_t& got, std::int64_t& ierr) {
    ierr = read_free(text, integers, n, values, got) == read_status::error ? 1 : 0;
}

// ---- Common steps of the answer cycle --------------------------------------------------------------

bool uib_is_silent_question(const std::string& question) { return starts_with(question, "RBF"); }

namespace {

// The codes whose last question was silent.
std::set<std::string, std::less<>>& silent_codes() {
    static std::set<std::string, std::less<>> codes;
    return codes;
}

}  // namespace

void uib_note_answer_source(const std::string& code, const bool& silent) {
    const std::string_view c = stripped(code);
    if (silent) {
        silent_codes().emplace(c);
        return;
    }
    const auto at = silent_codes().find(c);
    if (at != silent_codes().end()) silent_codes().erase(at);
}

bool uib_answer_was_silent(const std::string& code) { return silent_codes().contains(stripped(code)); }

void uib_split_question(const std::string& question, const bool& from_answer_file,
                        const bool& question_mark_blanks, std::string& question_text,
                        std::string& program_default) {
    std::fill(program_default.begin(), program_default.end(), ' ');
    if (from_answer_file) {
        std::string q = question;
        lefttext(q);
        const std::size_t open = q.rfind('[');
        const std::size_t close = q.rfind(']');
        if (open != std::string::npos && close != std::string::npos) {
            const std::size_t from = open > 0 ? open - 1 : 0;
            if (from <= close) {
                std::fill(q.begin() + static_cast<std::ptrdiff_t>(from),
                          q.begin() + static_cast<std::ptrdiff_t>(close + 1), ' ');
            }
        }
        put_text(question_text, q);
        return;
    }
    const std::size_t open = question.rfind('[');
    if (open == std::string::npos) {
        put_text(question_text, question);
        return;
    }
    put_text(question_text, std::string_view(question).substr(0, open));
    const std::size_t close = question.rfind(']');
    if (close == std::string::npos || close < open) return;
    std::string def = question.substr(open + 1, close - open - 1);
    if (question_mark_blanks) {
        const std::size_t mark = def.rfind('?');
        if (mark != std::string::npos) {
            std::fill(def.begin(), def.begin() + static_cast<std::ptrdiff_t>(mark + 1), ' ');
        }
    }
    put_text(program_default, stripped(def));
}

void uib_echo_file_answer(const std::string& question_text, const std::string& answer) {
    std::int64_t in = 5, out = 6;
    getiolun(in, out);
    std::string_view text = trimmed(question_text);
    const std::string_view given = stripped(answer);
    if (text.size() <= kPromptWidth) {
        write_line(out, padded(text, kPromptWidth) + " : " + std::string(given.substr(0, kEchoAnswer)));
        return;
    }
    while (text.size() > kPromptWidth) {
        write_line(out, text.substr(0, kPromptWidth));
        text = text.substr(kPromptWidth);
    }
    write_line(out, padded(stripped(text), kPromptWidth) + " : " + std::string(given));
}

void uib_write_prompt(const std::string& shown_question, const std::string& question_text,
                      const std::string& default_text, std::string& last_line,
                      std::string& editor_prompt) {
    std::int64_t in = 5, out = 6;
    getiolun(in, out);
    const bool protocol = protocol_mode();
    const auto line = [&](std::string_view text) {
        write_line(out, text);
        if (protocol) write_line(uib1.lun_add, text);
    };
    const std::string_view shown = trimmed(shown_question);
    if (shown.size() <= kPromptWidth) {
        put_text(last_line, padded(shown, kPromptWidth) + " : ");
        put_text(editor_prompt, shown);
        return;
    }
    line(stripped(question_text));
    std::string rest;
    if (!is_blank(default_text)) {
        std::string bracket = "[";
        bracket += stripped(default_text);
        bracket += ']';
        std::string_view b = bracket;
        while (b.size() > kPromptWidth) {
            line(b.substr(0, kPromptWidth));
            b = b.substr(kPromptWidth);
        }
        rest = std::string(stripped(b));
    }
    put_text(last_line, padded(rest, kPromptWidth) + " : ");
    put_text(editor_prompt, rest);
}

void uib_read_terminal_answer(const UibLineEditor& editor, const std::string& last_line,
                              const std::string& editor_prompt, std::string& answer,
                              std::int64_t& ios) {
    std::int64_t in = 5, out = 6;
    getiolun(in, out);
    std::fill(answer.begin(), answer.end(), ' ');
    ios = 0;
    if (uib4.interactive && editor) {
        bool available = false;
        is_tecla_available(available);
        if (available) {
            std::int64_t length = -1;
            editor(answer, editor_prompt, length);
            if (length >= 0) {
                // The line end that the editor keeps.
                if (length >= 1 && static_cast<std::size_t>(length) <= answer.size()) {
                    answer[static_cast<std::size_t>(length - 1)] = ' ';
                }
                for (char& c : answer) {
                    if (c == '\n' || c == '\r') c = ' ';
                }
                return;
            }
        }
    }
    // The editor showed nothing: the prompt is written here.
    // (The last line ends in " : "; its final blank is part of the prompt.)
    const std::size_t used = static_cast<std::size_t>(len_ch(last_line));
    if (used > 0) write_text(out, std::string_view(last_line).substr(0, used + 1));
    flush_all_units();
    read_line(in, answer, ios);
    if (ios != 0) std::fill(answer.begin(), answer.end(), ' ');
}

bool uib_shell_escape_allowed(const bool& typed_at_terminal) {
    return typed_at_terminal && uib4.interactive && !uib4.batch && ::isatty(STDIN_FILENO) == 1 &&
           !answers_read_plainly();
}

void uib_run_shell_answer(const std::string& answer) {
    std::int64_t in = 5, out = 6;
    getiolun(in, out);
    const std::string_view given = stripped(answer);
    const std::string_view command = given.empty() ? given : stripped(given.substr(1));
    if (!command.empty()) spawnjob(std::string(command));
    write_line(out, " ");
}

std::string uib_help_file_line(const std::string& code, std::string& source_file) {
    std::string resolved(std::max<std::size_t>(source_file.size(), kUibQuestionLength), ' ');
    lognames(source_file, resolved);
    std::string help(resolved.size() + 4, ' ');
    help_file_name(resolved, help);
    put_text(source_file, stripped(help));
    const std::string_view c = stripped(code);
    std::string line = c.empty() ? std::string("::") : std::string(c) + ":";
    line += stripped(help);
    return line;
}

void uib_leave_cycle(std::string_view routine) {
    if (uib4.batch) stop_process(1);
    errline(routine);
}

void uib_end_of_input(const std::string& code, std::string_view routine) {
    uib_write_bline();
    const std::string first = "**ERROR: End of input, no answer given (" + std::string(routine) + ")";
    uib_write_itout(first, 1, 2, "ERROR");
    uib_write_itout("         Code = " + std::string(stripped(code)), 2, 2, "ERROR");
    uib_leave_cycle(routine);
}

// ---- Number questions -------------------------------------------------------------------------------

void input_ir(std::string& question, double& value1, double& value2, double& value3,
              std::string& default1, std::string& default2, std::string& default3,
              const std::int64_t& count, std::int64_t& count_used, std::string& source_file,
              const std::string& code_in, const std::string& value_type, bool& redo) {
    static const char* const kRoutine = "INPUT_IR";
    // 1. Entry.
    redo = false;
    count_used = 0;
    value1 = value2 = value3 = 0.0;
    const std::string code = fixed(code_in, kUibCodeLength);
    std::int64_t in = 5, out = 6;
    getiolun(in, out);
    bool gui = false;
    gui_wrapper_exist(gui);
    bool interactive = false, accumulate = false, batch = false;
    get_inter_acc(interactive, accumulate, batch);
    const bool silent = uib_is_silent_question(question);
    if (silent) gui = false;
    uib_note_answer_source(code, silent);
    const bool integers = stripped(value_type).substr(0, 1) == "I";
    const std::int64_t wanted = std::min<std::int64_t>(count < 0 ? -count : count, 3);

    // 2. Program default and answer file.
    std::string file_answer(kUibQuestionLength, ' ');
    zuno_get(code, file_answer);
    const bool from_file = !is_blank(file_answer);
    std::string question_text(kUibQuestionLength, ' ');
    std::string program_default(kUibQuestionLength, ' ');
    uib_split_question(question, from_file, true, question_text, program_default);

    // 3. Default in force.
    std::array<double, 3> values{0.0, 0.0, 0.0};
    std::array<std::string, 3> texts;
    texts.fill(std::string(kNoDefault));
    std::string default_in_force;  // empty: none
    std::string bracket_text;      // what the shown question holds in brackets
    bool use_program_default = true;
    if (!batch) {
        std::string all(kUibQuestionLength, ' ');
        std::string t1(kUibQuestionLength, ' '), t2(kUibQuestionLength, ' '), t3(kUibQuestionLength, ' ');
        std::int64_t ierr = 0;
        double d1 = 0.0, d2 = 0.0, d3 = 0.0;
        if (integers) {
            std::int64_t i1 = 0, i2 = 0, i3 = 0;
            df_get_i(code, i1, i2, i3, all, t1, t2, t3, ierr);
            d1 = static_cast<double>(i1);
            d2 = static_cast<double>(i2);
            d3 = static_cast<double>(i3);
        } else {
            df_get_r(code, d1, d2, d3, all, t1, t2, t3, ierr);
        }
        const std::array<std::string, 3> stored{std::string(stripped(t1)), std::string(stripped(t2)),
                                                std::string(stripped(t3))};
        if (starts_with(stripped(all), "?")) {
            redo = true;  // a stored "?" is discarded
        } else {
            bool usable = true;
            for (std::int64_t k = 0; k < std::max<std::int64_t>(wanted, 1); ++k) {
                if (stored[static_cast<std::size_t>(k)] == kNoDefault) usable = false;
            }
            if (usable) {
                use_program_default = false;
                const std::array<double, 3> got{d1, d2, d3};
                for (std::size_t k = 0; k < 3; ++k) {
                    texts[k] = stored[k];
                    values[k] = stored[k] == kNoDefault ? 0.0 : got[k];
                }
                // The default in force ends before its first part without a default.
                for (std::size_t k = 0; k < 3 && stored[k] != kNoDefault; ++k) {
                    if (k > 0) default_in_force += ',';
                    default_in_force += stored[k];
                }
                bracket_text = default_in_force;
            }
        }
    }
    if (use_program_default) {
        const std::string_view prog = stripped(program_default);
        const int read = prog.empty() ? 0 : read_program_default(prog, integers, values, texts);
        if (read > 0) {
            bracket_text = std::string(prog);
            // Fewer values than asked for: shown in the question, but no default to take.
            const bool too_few = (wanted == 3 && read < 3) || (wanted == 2 && read < 2);
            if (!too_few) default_in_force = std::string(prog);
        }
    }
    std::string shown(kUibShownQuestionLength, ' ');
    put_text(shown, question_text);
    if (!bracket_text.empty()) df_text(shown, bracket_text);
    const bool has_default = !default_in_force.empty();

    put_text(default1, texts[0]);
    put_text(default2, texts[1]);
    put_text(default3, texts[2]);

    // 4. GUI wrapper mode: nothing is shown or read; the defaults stand as the answer.
    if (gui) {
        if (redo) {
            std::string joined;
            for (std::size_t k = 0; k < 3; ++k) {
                if (k > 0) joined += ',';
                joined += stripped(texts[k]);
            }
            df_set(code, joined);
            df_dump();
        }
        put_text(question, question_text);
        value1 = values[0];
        value2 = values[1];
        value3 = values[2];
        for (const std::string& t : texts) {
            if (t.empty() || t == kNoDefault) break;
            ++count_used;
        }
        return;
    }

    const UibLineEditor editor = [](std::string& answer, const std::string& prompt, std::int64_t& length) {
        read_input_ir_tecla(answer, prompt, length);
    };
    const auto set_values = [&](const std::array<double, 3>& v) {
        value1 = v[0];
        value2 = v[1];
        value3 = v[2];
    };
    const auto return_empty = [&]() {
        count_used = 3;
        if (uib1.lun_add > 0) write_line(uib1.lun_add, "");
        set_values({0.0, 0.0, 0.0});
        put_text(question, shown);
    };
    const auto blank_stored_default = [&]() {
        df_set(code, " ");
        df_dump();
    };

    std::string answer(kUibQuestionLength, ' ');
    std::string last_line(kUibShownQuestionLength, ' ');
    std::string editor_prompt(kUibEditorPromptLength, ' ');
    std::string kept_prompt(kUibShownQuestionLength, ' ');  // for the protocol record
    bool first_ask = true;
    bool end_of_input_met = false;
    for (;;) {
        // 5. Ask.
        const bool use_file = first_ask && from_file;
        first_ask = false;
        bool typed = false;
        std::fill(kept_prompt.begin(), kept_prompt.end(), ' ');
        if (use_file) {
            answer = file_answer;
            if (!silent) uib_echo_file_answer(question_text, file_answer);
        } else if (silent) {
            std::fill(answer.begin(), answer.end(), ' ');
        } else {
            uib_write_prompt(shown, question_text, bracket_text, last_line, editor_prompt);
            kept_prompt = last_line;
            std::int64_t ios = 0;
            uib_read_terminal_answer(editor, last_line, editor_prompt, answer, ios);
            if (ios > 0) {
                uib_leave_cycle(kRoutine);
                return;
            }
            if (ios < 0) {
                // End of input reads as an empty answer; without an acceptable default it ends
                // the run instead of asking again without end.
                if (end_of_input_met || (!has_default && count > 0)) {
                    uib_end_of_input(code, kRoutine);
                    return;
                }
                end_of_input_met = true;
            } else {
                typed = true;
            }
        }

        // 6. Answer.
        lefttext(answer);
        set_values({0.0, 0.0, 0.0});
        const std::string as_typed(trimmed(answer));
        bool from_default = false;
        if (is_blank(answer) && has_default) {
            put_text(answer, default_in_force);
            from_default = true;
            if (upper(default_in_force) == "?" || is_help_word(default_in_force)) put_text(answer, "?");
        }
        if (silent && is_blank(answer)) return;
        if (!silent && batch && !use_file) write_line(out, " " + as_typed);

        // 7. Special answers of interactive runs.
        if (interactive && !silent) {
            if (answer[0] == '?' || is_help_word(answer)) {
                help_in_source_code(source_file, code);
                continue;
            }
            if (answer[0] == '*') uib_abort_run();
            if ((answer[0] == '$' || answer[0] == '!') && uib_shell_escape_allowed(typed && !from_default)) {
                uib_run_shell_answer(answer);
                continue;
            }
        }

        // 8. Checks.
        if (is_blank(answer)) {
            if (count > 0) {
                if (interactive) {
                    uib_write_bline();
                    error_line("**ERROR: No value(s) specified");
                    uib_write_bline();
                    continue;
                }
                // Not interactive: a missing value is refused whatever the count.
                write_line(out, " ");
                error_line("**ERROR: No value(s) specified");
                uib_leave_cycle(kRoutine);
                return;
            }
            if (!interactive) write_line(out, " ");
            if (count < 0) {
                return_empty();
                return;
            }
        } else if (answer[0] == '/') {
            if (!silent) {
                std::int64_t ierr = 0;
                uib_record_answer(code, answer, ierr);
                uib_record_protocol(kept_prompt, answer);
            }
            put_text(question, shown);
            if (question.size() >= 51) question[50] = '/';
            count_used = 0;
            return;
        } else if (!silent) {
            df_set(code, answer);
            zuno_put(code, answer);
            uib_record_protocol(kept_prompt, answer);
        }

        // A refused answer: taken back from the answer output file; asked again, except for a
        // silent question, which would meet the same answer again.
        const auto refused = [&]() -> bool {
            zuno_take_back(code);
            if (silent) {
                uib_leave_cycle(kRoutine);
                return false;
            }
            return true;
        };

        if (starts_with(answer, kNoDefault)) {
            if (interactive && count > 0) {
                error_line("**ERROR: No correct value(s) specified");
                if (refused()) continue;
                return;
            }
            if (!interactive) {
                write_line(out, " ");
                if (count < 0) {
                    return_empty();
                    return;
                }
            }
        }

        std::string work = answer;
        const std::int64_t fields = uib_answer_fields(work);
        if (fields < wanted) {
            if (batch) {
                zuno_take_back(code);
                stop_process(1);
            }
            blank_stored_default();
            if (interactive) uib_write_bline();
            error_line("**ERROR: Not enough value(s) specified");
            if (interactive) uib_write_bline();
            if (refused()) continue;
            return;
        }
        const std::int64_t used = std::min<std::int64_t>(fields, 3);
        std::array<double, 3> got{0.0, 0.0, 0.0};
        std::int64_t reached = 0;
        if (read_free(work, integers, used, got, reached) == read_status::error) {
            error_line("**ERROR: Value(s) specified incorrectly");
            if (batch) {
                zuno_take_back(code);
                stop_process(1);
            }
            blank_stored_default();
            if (refused()) continue;
            return;
        }

        // 9. Accepted answer.
        count_used = used;
        set_values(got);
        if (!silent) {
            // An answer that cannot stand in the job script is refused there (and taken back).
            std::int64_t ierr = 0;
            uib_record_answer(code, answer, ierr);
            if (ierr != 0) continue;
            df_dump();
        }
        put_text(question, protocol_mode() ? std::string_view(kept_prompt) : std::string_view(shown));
        if (mpi_module.lun_mpi > 0) write_line(mpi_module.lun_mpi, trimmed(answer));
        return;
    }
}

namespace {

// The question record of a number question (GUI wrapper mode), then "REDO:" when asked for.
void print_number_record(std::string_view tag, const std::string& question, const std::int64_t& count,
                         std::string& source_file, const std::string& code,
                         const std::array<const std::string*, 3>& defaults, bool redo) {
    std::int64_t in = 5, out = 6;
    getiolun(in, out);
    write_free(out, tag);
    write_line(out, uib_help_file_line(code, source_file));
    const std::string_view q = stripped(question);
    write_free(out, q.empty() ? std::string_view(" ") : q);
    std::string n(24, ' ');
    std::int64_t length = 0, ierr = 0;
    integer_to_text(count, n, length, ierr);
    write_free(out, stripped(n));
    for (const std::string* d : defaults) {
        const std::string_view t = stripped(*d);
        write_free(out, t.empty() ? kNoDefault : t);
    }
    if (redo) {
        write_free(out, "REDO:");
        stop_process(0);
    }
}

}  // namespace

void input_r(std::string& question, double& value1, double& value2, double& value3,
             const std::int64_t& count, std::string& source_file, const std::string& code) {
    const bool silent = uib_is_silent_question(question);
    std::string d1(kUibQuestionLength, ' '), d2(kUibQuestionLength, ' '), d3(kUibQuestionLength, ' ');
    std::int64_t used = 0;
    bool redo = false;
    input_ir(question, value1, value2, value3, d1, d2, d3, count, used, source_file, code, "R", redo);
    bool gui = false;
    gui_wrapper_exist(gui);
    if (!gui || silent) return;
    print_number_record("INPUT_R:", question, count, source_file, code, {&d1, &d2, &d3}, redo);
}

void input_i(std::string& question, std::int64_t& value1, std::int64_t& value2, std::int64_t& value3,
             const std::int64_t& count, std::string& source_file, const std::string& code) {
    const bool silent = uib_is_silent_question(question);
    std::string d1(kUibQuestionLength, ' '), d2(kUibQuestionLength, ' '), d3(kUibQuestionLength, ' ');
    std::int64_t used = 0;
    bool redo = false;
    double r1 = 0.0, r2 = 0.0, r3 = 0.0;
    input_ir(question, r1, r2, r3, d1, d2, d3, count, used, source_file, code, "I", redo);
    value1 = rounded(r1);
    value2 = rounded(r2);
    value3 = rounded(r3);
    bool gui = false;
    gui_wrapper_exist(gui);
    if (!gui || silent) return;
    print_number_record("INPUT_I:", question, count, source_file, code, {&d1, &d2, &d3}, redo);
}

}  // namespace kx
