// Yes/no, text, pause and option questions; the file-name faces; logical names in a line.
#include "dialogue/uib_questions.h"

#include <algorithm>
#include <cstring>

#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/tecla_lib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_files.h"
#include "dialogue/uib_help.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_text.h"
#include "dialogue/uib_run.h"
#include "dialogue/uib_state.h"
#include "dialogue/uiblib.h"
#include "dialogue/zuno_lib.h"

namespace kx {

namespace {

using namespace uib_text;

constexpr std::string_view kNoDefault = "_no_default_";
constexpr std::size_t kPromptWidth = 50;
constexpr std::string_view kOptionPrompt = "Please specify option";

// A field of a record: the text left-justified and trimmed, at least one character.
std::string_view record_field(std::string_view text) {
    const std::string_view t = stripped(text);
    return t.empty() ? std::string_view(" ") : t;
}

// Line 2 of a record: the code (at least one character), ":" and the help file.
std::string record_help_line(const std::string& code, std::string& source_file) {
    std::string line = uib_help_file_line(code, source_file);
    if (is_blank(code)) line = " :" + line.substr(std::min<std::size_t>(2, line.size()));
    return line;
}

bool protocol_mode() { return uib6.lun_protocol > 0 && uib1.lun_add > 0; }

void terminal_units(std::int64_t& in, std::int64_t& out) {
    in = 5;
    out = 6;
    getiolun(in, out);
}

void box_line(std::string_view text, std::string_view kind) { uib_write_itout(text, 1, 1, kind); }

// The code of the last question that met the end of input with no default to take; a question
// asked again under the same code after that can only meet the end of input again.
std::string& last_empty_end_of_input() {
    static std::string code;
    return code;
}

}  // namespace

// ---- Yes/no questions -------------------------------------------------------------------------------

void answer(std::string& question, bool& yes, const std::int64_t& empty_rule, std::string& source_file,
            const std::string& code_in) {
    static const char* const kRoutine = "ANSWER";
    yes = false;
    const std::string code = fixed(code_in, kUibCodeLength);
    std::int64_t in = 5, out = 6;
    terminal_units(in, out);
    bool interactive = false, batch = false;
    findout(interactive, batch);
    bool gui_run = false;
    gui_wrapper_exist(gui_run);
    const bool silent = uib_is_silent_question(question);
    const bool gui = gui_run && !silent;
    const bool first_pass = gui_run && uib3.first_pass;
    const bool by_rule = empty_rule == 1 || empty_rule == -1;

    // Program default and answer file.
    std::string file_answer(kUibQuestionLength, ' ');
    zuno_get(code, file_answer);
    const bool from_file = !is_blank(file_answer);
    std::string question_text(kUibQuestionLength, ' ');
    std::string program_default(kUibQuestionLength, ' ');
    uib_split_question(question, from_file, false, question_text, program_default);

    // Default in force, and the question as shown.
    std::string default_text = program_default;
    bool stored_in_force = false;
    bool as_passed = false;  // a stored "_no_default_": the question is shown with its own brackets
    if (!batch) {
        std::string stored(kUibQuestionLength, ' ');
        df_get(code, stored);
        lefttext(stored);
        if (stripped(stored) == kNoDefault) {
            as_passed = true;
        } else if (!is_blank(stored)) {
            default_text = stored;
            stored_in_force = true;
        }
    }
    std::string shown(kUibShownQuestionLength, ' ');
    if (as_passed) {
        put_text(shown, question);
    } else {
        put_text(shown, question_text);
        if (!is_blank(default_text)) df_text(shown, default_text);
    }

    // Whether a pass of GUI wrapper mode that refuses its answer can be helped by the next pass:
    // the program default must give an answer.
    const std::string program_upper = upper(stripped(program_default));
    const bool program_answers = starts_with(program_upper, "Y") || starts_with(program_upper, "N") ||
                                 (program_upper.empty() && by_rule);

    const UibLineEditor editor = [](std::string& reply, const std::string& prompt, std::int64_t& length) {
        read_answer_tecla(reply, prompt, length);
    };

    std::string reply(kUibQuestionLength, ' ');
    std::string last_line(kUibShownQuestionLength, ' ');
    std::string editor_prompt(kUibEditorPromptLength, ' ');
    std::string kept_prompt(kUibShownQuestionLength, ' ');
    bool first_ask = true;
    bool end_of_input_met = false;
    for (;;) {
        // Ask.
        const bool use_file = first_ask && from_file;
        first_ask = false;
        bool typed = false;
        std::fill(kept_prompt.begin(), kept_prompt.end(), ' ');
        if (gui) {
            reply = use_file ? file_answer : std::string(kUibQuestionLength, ' ');
        } else if (use_file) {
            reply = file_answer;
            if (!silent) uib_echo_file_answer(question_text, file_answer);
        } else if (silent) {
            std::fill(reply.begin(), reply.end(), ' ');
        } else {
            uib_write_prompt(shown, question_text, default_text, last_line, editor_prompt);
            kept_prompt = last_line;
            std::int64_t ios = 0;
            uib_read_terminal_answer(editor, last_line, editor_prompt, reply, ios);
            if (ios > 0) {
                uib_leave_cycle(kRoutine);
                return;
            }
            if (ios < 0) {
                // End of input reads as an empty answer; when that cannot be accepted, or has been
                // refused already, asking again would meet the end of input again.
                if (end_of_input_met || (is_blank(default_text) && !by_rule)) {
                    uib_end_of_input(code, kRoutine);
                    return;
                }
                end_of_input_met = true;
            } else {
                typed = true;
            }
        }

        // Answer.
        lefttext(reply);
        const std::string as_typed(trimmed(reply));
        bool from_default = false;
        if (is_blank(reply) && !is_blank(default_text)) {
            put_text(reply, stripped(default_text));
            from_default = true;
            if (stripped(default_text) == "?" || is_help_word(default_text)) {
                put_text(reply, gui ? std::string_view() : std::string_view("?"));
            }
        }
        const std::size_t given_length = static_cast<std::size_t>(len_ch(reply));
        if (!is_blank(reply) && reply[0] != '$' && reply[0] != '!') {
            capital(reply, static_cast<std::int64_t>(reply.size()));
        }
        if (!silent && !gui && batch && !use_file) write_line(out, " " + as_typed);

        // Special answers of interactive runs.
        if (interactive && !silent && !gui) {
            if (reply[0] == '?' || is_help_word(reply)) {
                help_in_source_code(source_file, code);
                continue;
            }
            if (reply[0] == '*') uib_abort_run();
            if ((reply[0] == '$' || reply[0] == '!') && uib_shell_escape_allowed(typed && !from_default)) {
                uib_run_shell_answer(reply);
                continue;
            }
        }

        // Judgement.
        std::string_view text;
        bool accepted_empty = false;
        if (reply[0] == 'Y') {
            yes = true;
            text = "YES";
        } else if (reply[0] == 'N') {
            yes = false;
            text = "NO";
        } else if (is_blank(reply) && by_rule) {
            yes = empty_rule == 1;
            text = yes ? "YES" : "NO";
            df_set(code, std::string(text));
            df_dump();
            if (first_pass || gui) {
                write_free(out, "REDO:");
                stop_process(0);
            }
            if (batch) stop_process(1);
            if (!silent) box_line(yes ? "**WARNING: Answer set to YES" : "**WARNING: Answer set to NO", "ERROR");
            accepted_empty = true;
        } else {
            yes = false;
            if (first_pass || gui) {
                // The next pass can only do better when the refused answer was a stored default
                // and the program default gives an answer; otherwise ending the pass with "REDO:"
                // would repeat it without end.
                if (!stored_in_force || use_file || !program_answers) {
                    box_line("**ERROR: Answer YES or NO please", "ERROR");
                    stop_process(1);
                }
                if (first_pass) {
                    df_set(code, " ");
                } else {
                    df_set(code, std::string(stripped(program_default).empty() ? std::string_view(" ")
                                                                                : stripped(program_default)));
                }
                df_dump();
                write_free(out, "REDO:");
                stop_process(0);
            }
            if (batch) stop_process(1);
            if (silent) {
                // Judged again it would meet the same answer.
                box_line("**ERROR: Answer YES or NO please", "ERROR");
                uib_leave_cycle(kRoutine);
                return;
            }
            box_line("**ERROR: Answer YES or NO please", "ERROR");
            continue;
        }

        // Accepted answer.
        const std::string recorded(accepted_empty ? std::string_view() : text.substr(0, given_length));
        if (!silent) {
            if (!recorded.empty()) {
                df_set(code, recorded);
                zuno_put(code, recorded);
            }
            std::int64_t ierr = 0;
            uib_record_answer(code, recorded.empty() ? std::string(" ") : recorded, ierr);
            if (ierr != 0) continue;  // taken back and reported; asked again
            uib_record_protocol(kept_prompt, recorded);
            df_dump();
        }
        if (mpi_module.lun_mpi > 0) write_line(mpi_module.lun_mpi, yes ? "YES" : "NO");
        put_text(question, gui ? std::string_view(question_text) : std::string_view(shown));

        // Question record.
        if (gui) {
            write_free(out, "ANSWER:");
            write_line(out, record_help_line(code, source_file));
            write_free(out, record_field(question_text));
            write_free(out, yes ? "1" : "0");
            write_free(out, yes ? "YES" : "NO");
            df_set(code, yes ? "YES" : "NO");
            df_dump();
        }
        return;
    }
}

// ---- Option lists -------------------------------------------------------------------------------------

std::vector<std::string> uib_option_rows(std::span<const std::string> options, const std::int64_t& option_count,
                                         const std::int64_t& option_length) {
    std::vector<std::string> rows;
    const std::size_t n = static_cast<std::size_t>(
        std::clamp<std::int64_t>(option_count, 0, static_cast<std::int64_t>(options.size())));
    if (n == 0) return rows;
    const std::size_t longest = static_cast<std::size_t>(std::max<std::int64_t>(option_length, 0));
    const std::size_t per_row = std::max<std::size_t>(1, 60 / (longest + 2));
    const bool one_row = n <= per_row;
    for (std::size_t i = 0; i < n; i += per_row) {
        std::string row;
        for (std::size_t k = i; k < std::min(n, i + per_row); ++k) {
            const std::string_view option = stripped(options[k]);
            row += "  ";
            row += one_row ? std::string(option) : padded(option, longest);
        }
        rows.push_back(row);
    }
    return rows;
}

void uib_expand_option(std::string& choice, std::span<const std::string> options, const std::int64_t& option_count) {
    lefttext(choice);
    const std::string_view given = trimmed(choice);
    const std::size_t n = static_cast<std::size_t>(
        std::clamp<std::int64_t>(option_count, 0, static_cast<std::int64_t>(options.size())));
    std::size_t matches = 0, match = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::string_view option = options[k];
        if (option.size() >= given.size() && option.substr(0, given.size()) == given) {
            ++matches;
            match = k;
        }
    }
    if (matches != 1) return;
    put_text(choice, trimmed(std::string_view(options[match]).substr(0, kUibOptionLineLength)));
}

namespace {

// Shows the option list before the prompt of an option question (header, then the rows; in
// protocol mode also into the add file). Returns the number of rows.
std::size_t show_option_list(std::string_view header, std::span<const std::string> options,
                             const std::int64_t& option_count, const std::int64_t& option_length) {
    std::int64_t in = 5, out = 6;
    terminal_units(in, out);
    const bool protocol = protocol_mode();
    const auto line = [&](std::string_view text) {
        write_line(out, text);
        if (protocol) write_line(uib1.lun_add, text);
    };
    write_empty(out);
    line(std::string(stripped(header)) + ":");
    const std::vector<std::string> rows = uib_option_rows(options, option_count, option_length);
    for (const std::string& row : rows) line(row);
    return rows.size();
}

}  // namespace

// ---- Text questions -----------------------------------------------------------------------------------

void input_ch(std::string& question, std::string& answer_out, std::span<const std::string> options,
              const std::string& default_in, const std::int64_t& option_count,
              const std::int64_t& option_length, std::string& source_file, const std::string& code_in,
              const bool& capitals, const bool& gui_wrapper) {
    static const char* const kRoutine = "INPUT_CH";
    const std::string code = fixed(code_in, kUibCodeLength);
    std::int64_t in = 5, out = 6;
    terminal_units(in, out);
    bool interactive = false, batch = false;
    findout(interactive, batch);
    const bool silent = uib_is_silent_question(question);
    const bool normal = !gui_wrapper && !silent;
    uib_note_answer_source(code, silent);
    const std::int64_t n_options =
        std::clamp<std::int64_t>(option_count, 0, static_cast<std::int64_t>(options.size()));

    // Program default and answer file.
    std::string file_answer(kUibQuestionLength, ' ');
    zuno_get(code, file_answer);
    const bool from_file = !is_blank(file_answer);
    std::string question_text(kUibQuestionLength, ' ');
    std::string program_default(kUibQuestionLength, ' ');
    uib_split_question(question, from_file, false, question_text, program_default);

    // Default in force, and the question as shown.
    std::string default_text(kUibQuestionLength, ' ');
    std::string shown(kUibShownQuestionLength, ' ');
    if (batch) {
        put_text(default_text, stripped(default_in));
        put_text(shown, question);  // with its own brackets
    } else {
        std::string stored(kUibQuestionLength, ' ');
        df_get(code, stored);
        lefttext(stored);
        if (!is_blank(stored) && stripped(stored) != kNoDefault) {
            default_text = stored;
        } else if (!is_blank(default_in)) {
            put_text(default_text, stripped(default_in));
        } else {
            default_text = program_default;
        }
        put_text(shown, question_text);
        if (!is_blank(default_text)) df_text(shown, default_text);
    }
    const bool has_default = !is_blank(default_text);

    // The prompt of an option question.
    std::string option_shown(kUibShownQuestionLength, ' ');
    put_text(option_shown, kOptionPrompt);
    if (has_default) df_text(option_shown, default_text);
    const std::string option_text = fixed(kOptionPrompt, kUibQuestionLength);

    const UibLineEditor editor = [&](std::string& reply, const std::string& prompt, std::int64_t& length) {
        read_input_ch_tecla(options.first(static_cast<std::size_t>(n_options)), n_options, option_length, reply,
                            prompt, length);
    };

    std::string reply(kUibQuestionLength, ' ');
    std::string last_line(kUibShownQuestionLength, ' ');
    std::string editor_prompt(kUibEditorPromptLength, ' ');
    std::string kept_prompt(kUibShownQuestionLength, ' ');
    bool first_ask = true;
    bool list_shown = false;
    std::size_t list_rows = 0;
    bool end_of_input_met = false;
    for (;;) {
        // Ask.
        const bool use_file = first_ask && from_file;
        first_ask = false;
        bool typed = false;
        std::fill(kept_prompt.begin(), kept_prompt.end(), ' ');
        if (use_file) {
            reply = file_answer;
            if (normal) uib_echo_file_answer(question_text, file_answer);
        } else if (!normal) {
            std::fill(reply.begin(), reply.end(), ' ');
        } else {
            const bool with_list = n_options > 0;
            if (with_list) {
                list_rows = show_option_list(list_shown ? std::string_view(kOptionPrompt) : std::string_view(question_text),
                                             options, n_options, option_length);
                list_shown = true;
                uib_write_prompt(option_shown, option_text, default_text, last_line, editor_prompt);
            } else {
                uib_write_prompt(shown, question_text, default_text, last_line, editor_prompt);
            }
            kept_prompt = last_line;
            std::int64_t ios = 0;
            uib_read_terminal_answer(editor, last_line, editor_prompt, reply, ios);
            if (ios > 0) {
                uib_leave_cycle(kRoutine);
                return;
            }
            if (ios < 0) {
                // End of input reads as an empty answer. Met again in this question (the default
                // asked for help), or again for a question without default that its caller asks
                // once more, it would repeat without end.
                std::string& last = last_empty_end_of_input();
                if (end_of_input_met || (!has_default && last == code)) {
                    last.clear();
                    uib_end_of_input(code, kRoutine);
                    return;
                }
                end_of_input_met = true;
                last = has_default ? std::string() : code;
            } else {
                typed = true;
                last_empty_end_of_input().clear();
            }
        }

        // Answer.
        lefttext(reply);
        const std::string as_typed(trimmed(reply));
        bool from_default = false;
        if (is_blank(reply) && has_default) {
            put_text(reply, stripped(default_text));
            from_default = true;
            if (stripped(default_text)[0] == '?') put_text(reply, gui_wrapper ? std::string_view() : std::string_view("?"));
        }
        if (capitals && !is_blank(reply) && reply[0] != '$' && reply[0] != '!') {
            capital(reply, static_cast<std::int64_t>(reply.size()));
        }
        if (normal && batch && !use_file) write_line(out, " " + as_typed);

        // Special answers of interactive runs.
        if (interactive && normal) {
            if (reply[0] == '?') {
                help_in_source_code(source_file, code);
                if (n_options > 0 && list_rows >= 24) {
                    write_empty(out);
                    write_text(out, padded("Give CR/RETURN/ENTER to return to the options list", kPromptWidth) + " : ");
                    flush_all_units();
                    std::string ignored(kUibQuestionLength, ' ');
                    std::int64_t ios = 0;
                    read_line(in, ignored, ios);
                }
                continue;
            }
            if (reply[0] == '*') uib_abort_run();
            if ((reply[0] == '$' || reply[0] == '!') && uib_shell_escape_allowed(typed && !from_default)) {
                uib_run_shell_answer(reply);
                continue;
            }
        }

        // Accepted answer.
        if (normal) {
            if (!is_blank(reply)) {
                df_set(code, reply);
                zuno_put(code, reply);
            }
            std::int64_t ierr = 0;
            uib_record_answer(code, reply, ierr);
            if (ierr != 0) continue;  // taken back and reported; asked again
            uib_record_protocol(kept_prompt, reply);
            df_dump();
        }

        // Return.
        put_text(answer_out, stripped(reply));
        put_text(question, gui_wrapper ? std::string_view(question_text) : std::string_view(shown));
        if (mpi_module.lun_mpi > 0) write_line(mpi_module.lun_mpi, record_field(reply));
        return;
    }
}

void uib_print_text_record(std::string_view tag, const std::string& question, const std::string& answer_text,
                           std::string& source_file, const std::string& code) {
    std::int64_t in = 5, out = 6;
    terminal_units(in, out);
    write_free(out, tag);
    write_line(out, record_help_line(code, source_file));
    write_free(out, record_field(question));
    write_free(out, record_field(answer_text));
}

namespace {

void text_question(std::string& question, std::string& answer_out, std::string& source_file, const std::string& code,
                   bool capitals) {
    bool gui = false;
    gui_wrapper_exist(gui);
    gui = gui && !uib_is_silent_question(question);
    input_ch(question, answer_out, {}, " ", 0, 0, source_file, code, capitals, gui);
    if (!gui) return;
    uib_print_text_record("INPUTCH:", question, answer_out, source_file, code);
    df_set(code, std::string(record_field(answer_out)));
    df_dump();
}

}  // namespace

void input_char(std::string& question, std::string& answer_out, std::string& source_file, const std::string& code) {
    text_question(question, answer_out, source_file, code, false);
}

void input_char_capital(std::string& question, std::string& answer_out, std::string& source_file,
                        const std::string& code) {
    text_question(question, answer_out, source_file, code, true);
}

// ---- Pauses and one-character reads -----------------------------------------------------------------

void input_cr(const std::string& prompt, std::int64_t& key_code, std::string& source_file, const std::string& code_in) {
    key_code = 0;
    bool gui = false;
    gui_wrapper_exist(gui);
    if (gui) return;
    const std::string code = fixed(code_in, kUibCodeLength);
    std::int64_t in = 5, out = 6;
    terminal_units(in, out);
    bool interactive = false, batch = false;
    findout(interactive, batch);

    std::string text(kUibQuestionLength, ' ');
    const std::size_t open = prompt.rfind('[');
    put_text(text, open == std::string::npos ? std::string_view(prompt) : std::string_view(prompt).substr(0, open));

    std::string line(kUibQuestionLength, ' ');
    std::string last_line(kUibShownQuestionLength, ' ');
    std::string editor_prompt(kUibEditorPromptLength, ' ');
    std::string kept_prompt(kUibShownQuestionLength, ' ');
    for (;;) {
        uib_write_prompt(text, text, "", last_line, editor_prompt);
        kept_prompt = last_line;
        std::int64_t ios = 0;
        uib_read_terminal_answer({}, last_line, editor_prompt, line, ios);
        if (ios > 0) return;
        const bool typed = ios == 0;
        lefttext(line);
        if (batch) write_line(out, " " + std::string(trimmed(line)));
        if (!interactive) break;
        if (line[0] == '?' || is_help_word(line)) {
            if (!is_blank(source_file) && !is_blank(code)) {
                help_in_source_code(source_file, code);
            } else {
                write_line(out, " ");
                write_line(out, " Which further help do you expect?  Just give RETURN/ENTER to continue");
                write_empty(out);
            }
            continue;
        }
        if (line[0] == '*') uib_abort_run();
        if ((line[0] == '$' || line[0] == '!') && uib_shell_escape_allowed(typed)) {
            uib_run_shell_answer(line);
            continue;
        }
        break;
    }

    // The recorded answer of a pause is always a single blank.
    std::int64_t ierr = 0;
    uib_record_answer(code, " ", ierr);
    df_set(code, " ");
    uib_record_protocol(kept_prompt, " ");
    if (mpi_module.lun_mpi > 0) write_line(mpi_module.lun_mpi, " ");
    key_code = is_blank(line) ? 0 : static_cast<unsigned char>(line[0]);
}

void input(std::int64_t& value) {
    value = 0;
    std::int64_t in = 5, out = 6;
    terminal_units(in, out);
    flush_all_units();
    std::string line(kUibQuestionLength, ' ');
    std::int64_t ios = 0;
    read_line(in, line, ios);
    if (ios != 0) return;
    const unsigned char c = static_cast<unsigned char>(line[0]);
    value = c > 32 ? c : 0;
}

// ---- File-name faces ---------------------------------------------------------------------------------

void read_file(std::string& question, std::string& file_name, const std::string& extension, std::int64_t& first,
               std::int64_t& last, bool& default_flag, std::string& source_file, const std::string& code) {
    read_file_all(question, file_name, extension, first, last, default_flag, source_file, code, fixed("KORVEX", 80));
}

void readfil(std::string& question, std::string& file_name, std::int64_t& first, std::int64_t& last,
             bool& default_flag, std::string& source_file, const std::string& code) {
    read_file(question, file_name, fixed("!KX!", 10), first, last, default_flag, source_file, code);
}

// ---- Line routines ------------------------------------------------------------------------------------

void repl_lognames(const std::string& line_in, std::string& line_out) {
    put_text(line_out, line_in);  // a line lognames leaves alone comes back as it is
    lognames(line_in, line_out);
    const auto is_separator = [](char c) { return c == ' ' || c == ','; };
    std::size_t pos = 0;
    const auto next_word = [&](std::size_t& start) -> bool {
        const std::string_view used = trimmed(line_out);
        const std::size_t blank = used.find(' ', pos);
        const std::size_t comma = used.find(',', pos);
        if (blank == std::string_view::npos && comma == std::string_view::npos) return false;
        start = std::min(blank, comma);
        // The word begins after the separators (a blank after a comma, or several blanks).
        while (start < used.size() && is_separator(used[start])) ++start;
        return true;
    };
    std::size_t start = 0;
    for (int round = 0; round < 6; ++round) {
        if (!next_word(start)) return;
        pos = start;
        if (start >= line_out.size()) return;
        std::string rest = line_out.substr(start);
        std::string resolved = rest;
        lognames(rest, resolved);
        if (len_ch(rest) > 0) line_out.replace(start, resolved.size(), resolved);
    }
    if (next_word(start)) {
        uib_write_bline();
        box_line("**WARNING: Too many iterations in REPL_LOG", "WARNING");
        uib_write_bline();
    }
}

// ---- Option questions ---------------------------------------------------------------------------------

void inputop(std::string& question, std::span<std::string> options, const std::string& default_option,
             std::string& choice, std::string& source_file, const std::string& code_in) {
    const std::string code = fixed(code_in, kUibCodeLength);
    std::int64_t in = 5, out = 6;
    terminal_units(in, out);
    bool gui_run = false;
    gui_wrapper_exist(gui_run);
    const bool silent = uib_is_silent_question(question);
    const bool gui = gui_run && !silent;

    // The options in use.
    std::int64_t n_options = 0;
    std::int64_t longest = 0;
    const bool no_options = silent && question.size() > 3 && question[3] == ' ';
    if (!no_options) {
        for (const std::string& option : options) {
            if (is_blank(option)) break;
            ++n_options;
            longest = std::max(longest, len_ch(option));
        }
    }
    const std::span<const std::string> in_use(options.data(), static_cast<std::size_t>(n_options));

    // The answer file, then a "CODE CHOICE" pair of program arguments.
    std::fill(choice.begin(), choice.end(), ' ');
    std::string given(kUibQuestionLength, ' ');
    zuno_get(code, given);
    bool preset = !is_blank(given);
    if (!preset && !is_blank(code)) {
        std::string path(kProgramPathLength, ' ');
        std::string first(kUibCodeLength, ' '), second(kUibCodeLength, ' ');
        std::int64_t ierr = 0;
        get_args_of_current_korvex_program(path, first, second, ierr);
        if (ierr == 0 && stripped(first) == stripped(code)) {
            put_text(given, stripped(second));
            preset = true;
        }
    }

    if (preset) {
        put_text(choice, stripped(given));
        const std::string as_given(trimmed(choice));  // the box shows the choice as it was given
        uib_expand_option(choice, in_use, n_options);
        if (!silent) {
            const std::size_t open = question.rfind('[');
            std::string text(stripped(open == std::string::npos ? std::string_view(question)
                                                                : std::string_view(question).substr(0, open)));
            if (text.empty() || text.size() > kPromptWidth) text = "Option used for current KORVEX command";
            std::string line = gui ? text + " : " : padded(text, kPromptWidth) + " : ";
            if (line.size() < kUibOptionLineLength) {
                line += as_given.substr(0, kUibOptionLineLength - line.size());
            }
            box_line(line, gui ? "MODE" : "INFO");
        }
    } else {
        if (is_blank(question) && question.size() >= 26) put_text(question, "The following options are available:");
        input_ch(question, choice, in_use, default_option, n_options, longest, source_file, code, true, gui);
        uib_expand_option(choice, in_use, n_options);
        if (gui) {
            write_free(out, "INPUTOP:");
            write_line(out, record_help_line(code, source_file));
            write_free(out, record_field(question));
            write_free(out, record_field(choice));
            write_free(out, std::to_string(n_options));
            for (const std::string& option : in_use) write_free(out, record_field(option));
            df_set(code, std::string(record_field(choice)));
            df_dump();
        }
    }

    zuno_put(code, choice);
    for (std::int64_t k = 0; k < n_options; ++k) {
        std::string& option = options[static_cast<std::size_t>(k)];
        std::fill(option.begin(), option.end(), ' ');
    }
}

}  // namespace kx
