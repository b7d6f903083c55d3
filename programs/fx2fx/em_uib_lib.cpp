// The shared pieces of the conversion dialogue and the import arrangement and file questions.
#include "em_uib_lib.h"

#include <vector>

#include "base/system_lib.h"
#include "base/utility_lib.h"
#include "base/system_clib.h"
#include "dialogue/uib_checks.h"
#include "dialogue/uib_state.h"
#include "dialogue/zuno_lib.h"
#include "dialogue/uib_files.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_questions.h"
#include "dialogue/uib_text.h"
#include "dialogue/uiblib.h"
#include "fx2fx_dialogue.h"

namespace kx {

using uib_text::fixed;
using uib_text::put_text;
using uib_text::stripped;
using uib_text::trimmed;
using uib_text::upper;

// ---- Shared pieces ----------------------------------------------------------------------------------

std::string fx2fx_help_source() {
    // getsfile fills in this string, so it is created at full length and blank beforehand. The
    // question routines pass the result on to the dialogue layer as their source argument.
    std::string source(kFx2fxFileLength, ' ');
    getsfile("fx2fx:em_uib_lib", source);
    return source;
}

bool fx2fx_begins(std::string_view name, std::string_view prefix) {
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = i < name.size() ? name[i] : ' ';
        if (c != prefix[i]) return false;
    }
    return true;
}

// Lets callers write the options as a braced list. The span points at the list's own array, which
// lives until the call has returned, so nothing is copied here.
std::string fx2fx_ask_option(std::string_view question, std::initializer_list<std::string_view> options,
                             std::string_view default_option, std::string_view code, std::string& source) {
    return fx2fx_ask_option(question, std::span<const std::string_view>(options.begin(), options.size()),
                            default_option, code, source);
}

std::string fx2fx_ask_option(std::string_view question, std::span<const std::string_view> options,
                             std::string_view default_option, std::string_view code, std::string& source) {
    // Every entry starts blank at full option length, so unused entries carry no leftovers from an
    // earlier question.
    std::vector<std::string> list(kFx2fxOptionCount, std::string(kFx2fxOptionLength, ' '));
    std::size_t i = 0;
    for (std::string_view o : options) {
        // Filling stops one entry early, which leaves the last entry of the list blank however
        // many options come in. Options beyond kFx2fxOptionCount - 1 are dropped without a
        // message, so a longer table needs a larger constant.
        if (i + 1 >= list.size()) break;
        put_text(list[i++], o);
    }
    std::string q = fixed(question, kUibQuestionLength);
    std::string choice(kFx2fxOptionLength, ' ');
    inputop(q, list, fixed(default_option, kFx2fxOptionLength), choice, source, std::string(code));
    return choice;
}

// The result starts as no, and that is what the caller gets if the dialogue layer leaves it
// untouched. The bracketed default in the question text should therefore agree with it.
bool fx2fx_ask_yes_no(std::string_view question, std::string_view code, std::string& source) {
    std::string q = fixed(question, kUibQuestionLength);
    bool yes = false;
    answer(q, yes, 0, source, std::string(code));
    return yes;
}

void fx2fx_forced_answer(std::string_view question, std::string_view answer_text, std::string_view code) {
    df_set(std::string(code), std::string(answer_text));
    df_dump();
    uib_write_bline();
    std::string line = uib_text::padded(question, 51);
    line += ": ";
    line += answer_text;
    uib_write_itout(line, 1, 1, "MODE");
}

// Relies on ask_again as the error routine has just set it, so it must run after uib_error or
// uib_option_error. Without a pending retry, or without an open answer file, it returns at once
// and the caller's loop goes on as usual.
void fx2fx_end_if_from_answer_file(const bool& ask_again, const std::string& code) {
    if (!ask_again || uib7.lun_zuno_in <= 0) return;
    // The buffer starts blank, so a code for which zuno_get delivers nothing still measures zero
    // below. In that case the refused answer did not come from the file and asking again can bring
    // a different one.
    std::string given(kUibQuestionLength, ' ');
    zuno_get(code, given);
    if (len_ch(given) == 0) return;
    uib_write_bline();
    uib_write_itout("**ERROR: The answer of the answer file cannot be used", 1, 2, "ERROR");
    uib_write_itout("         Code = " + std::string(trimmed(code)), 2, 2, "ERROR");
    errline("FX2FX");
    stop_process(1);
}

void fx2fx_error(bool& ask_again, const std::string& code) {
    uib_error(ask_again, code);
    fx2fx_end_if_from_answer_file(ask_again, code);
}

// The answer is passed on by reference, so the layer may rewrite the caller's copy. The check for
// the answer file comes second because it needs the ask_again value from the first call.
void fx2fx_option_error(std::string& answer, const std::string& code, const std::string& default_text,
                        bool& ask_again) {
    uib_option_error(answer, code, default_text, ask_again);
    fx2fx_end_if_from_answer_file(ask_again, code);
}

void fx2fx_box(std::initializer_list<std::string_view> lines, std::string_view kind, int blank_before) {
    for (int i = 0; i < blank_before; ++i) uib_write_bline();
    const auto n = static_cast<std::int64_t>(lines.size());
    std::int64_t i = 0;
    // Each line is written with its position and the total, for example 1 of 2 and then 2 of 2, so
    // that the layer can tell where the box begins and ends. The counter is raised before it is
    // passed, as positions start at 1.
    for (std::string_view l : lines) uib_write_itout(l, ++i, n, kind);
    uib_write_bline();
}

namespace fx2fx_detail {

// Brings the blank-padded choice from the dialogue to a bare word in capitals, so that lower-case
// typing still matches. The option words themselves are not converted and must be written in
// capitals in the tables.
std::string choice_word(const std::string& choice) { return upper(stripped(choice)); }

// Returns the index of the option meant by the choice, or -1 if there is none or more than one.
// Among SET_OF_MANY_VOLUME_FILES and SECTION_SET_OF_ONE_VOLUME, "SET" gives the first, while "SE"
// begins both and gives -1. The index refers to the order of words, so callers must keep their own
// tables in that order.
std::int64_t match_option(const std::string& choice, std::span<const std::string_view> words) {
    const std::string a = choice_word(choice);
    // An empty choice has to be refused here, because the prefix comparison further down would
    // find it at the start of every non-empty word.
    if (a.empty()) return -1;
    // The words of an option: the whole option and each part of it between "/".
    auto parts = [](std::string_view w) {
        // The whole option is the first part. An option "A/BC" yields "A/BC", "A" and "BC"; one
        // without a slash yields just itself, since from is still 0 when the search ends. The
        // parts are views into the option text and own no characters.
        std::vector<std::string_view> out{w};
        std::size_t from = 0;
        for (;;) {
            const std::size_t slash = w.find('/', from);
            if (slash == std::string_view::npos) {
                if (from > 0) out.push_back(w.substr(from));
                return out;
            }
            out.push_back(w.substr(from, slash - from));
            from = slash + 1;
        }
    };
    // An option or word given in full wins; otherwise the choice must begin exactly one option.
    for (std::size_t i = 0; i < words.size(); ++i) {
        for (std::string_view p : parts(words[i])) {
            if (p == a) return static_cast<std::int64_t>(i);
        }
    }
    std::int64_t hit = -1;
    for (std::size_t i = 0; i < words.size(); ++i) {
        for (std::string_view p : parts(words[i])) {
            if (!p.empty() && p.substr(0, a.size()) == a) {
                // Two parts of the same option may both begin with the choice, which is no
                // conflict. A hit in a different option makes the choice ambiguous and ends the
                // search.
                if (hit >= 0 && hit != static_cast<std::int64_t>(i)) return -1;
                hit = static_cast<std::int64_t>(i);
            }
        }
    }
    return hit;
}

std::int64_t match_option(const std::string& choice, std::initializer_list<std::string_view> words) {
    return match_option(choice, std::span<const std::string_view>(words.begin(), words.size()));
}

void ask_file(std::string_view question, std::string& name, std::string_view extension, std::int64_t& first,
              std::int64_t& last, std::string_view code, std::string& source, std::int64_t kind,
              const std::function<bool(std::string&)>& complete, std::string_view file_kind) {
    // Each round asks with new blank buffers, completes the name, stores it and checks that the
    // file exists. The loop ends when the check does not want the question repeated, or at once
    // when kind is 0.
    for (;;) {
        std::string q = fixed(question, kUibQuestionLength);
        std::string answer_name(kFx2fxFileLength, ' ');
        bool default_flag = false;
        // The locations go back to 0 in every round, so numbers typed with a refused file name
        // cannot survive into the next answer. Callers read 0,0 as no locations given.
        first = 0;
        last = 0;
        const std::string ext = fixed(extension, 10);
        if (file_kind.empty()) {
            read_file(q, answer_name, ext, first, last, default_flag, source, std::string(code));
        } else {
            read_file_all(q, answer_name, ext, first, last, default_flag, source, std::string(code),
                          std::string(file_kind));
        }
        // The completion works on answer_name itself, so a success puts the name with its
        // extension into the caller's string below. It is skipped for a blank answer, which would
        // otherwise turn into a bare extension.
        if (complete && len_ch(answer_name) > 0 && !complete(answer_name)) {
            put_text(name, trimmed(answer_name));
            // On failure the caller's string holds the name as it was typed. The exception leaves
            // the loop and any loop around it; ask_import_files catches it and turns it into error
            // 1.
            throw extension_failure{};
        }
        put_text(name, trimmed(answer_name));
        // Kind 0 means no existence check. The root name of a numbered set needs this, because it
        // is only the beginning of file names and not a file itself.
        if (kind == 0) return;
        std::int64_t missing = 0;
        bool again = false;
        uib_check_exist(name, std::string(code), kind, missing, again);
        if (!again) return;
    }
}

// Appends the extension whether or not the name already has one, adding the dot if it is absent:
// "img" becomes "img.abc" with either "abc" or ".abc". A blank extension adds nothing.
bool append_extension_rule(std::string& name, std::string_view default_extension) {
    std::string ext(default_extension);
    lefttext(ext);
    const std::string_view e = trimmed(ext);
    std::string result(trimmed(name));
    if (!e.empty() && e[0] != '.') result += ".";
    result += e;
    // The size of the name string is its fixed capacity, so a longer result is refused before
    // anything is written. The caller's name stays as it was and no extension gets cut off.
    if (result.size() > name.size()) return false;
    put_text(name, result);
    return true;
}

// Works into a separate buffer of the same length and copies it back only when defext_no_replace
// reports no error, so a failure leaves the name unchanged. Unlike append_extension_rule it leaves
// the decision about the extension to that library routine.
bool add_missing_extension(std::string& name, std::string_view default_extension) {
    std::int64_t ierr = 0;
    std::string out(name.size(), ' ');
    defext_no_replace(name, out, trimmed(default_extension), ierr);
    if (ierr != 0) return false;
    name = out;
    return true;
}

// input_i takes three values and a count; with a count of 1 the other two are mere placeholders.
// The number is stored in v1 and also returned, so a caller may use either.
std::int64_t ask_int(std::string_view question, std::int64_t& v1, std::string_view code, std::string& source) {
    std::int64_t v2 = 0, v3 = 0;
    std::string q = fixed(question, kUibQuestionLength);
    input_i(q, v1, v2, v3, 1, source, std::string(code));
    return v1;
}

double ask_real(std::string_view question, double& v1, std::string_view code, std::string& source) {
    double v2 = 0.0, v3 = 0.0;
    std::string q = fixed(question, kUibQuestionLength);
    input_r(q, v1, v2, v3, 1, source, std::string(code));
    return v1;
}

// Repeats the question until uib_check_min_int does not ask for another round. The minimum itself
// is allowed, and corrected is handed to the check as the value to use in place of one that is too
// small. Callers are not told whether that happened.
void ask_int_min(std::string_view question, std::int64_t& value, std::string_view code, std::string& source,
                 std::int64_t minimum, std::int64_t corrected) {
    for (;;) {
        ask_int(question, value, code, source);
        std::int64_t changed = 0;
        bool again = false;
        uib_check_min_int(value, 1, std::string(code), minimum, corrected, changed, again);
        if (!again) return;
    }
}

std::string ask_text(std::string_view question, std::string_view code, std::string& source, std::size_t length,
                     bool capitals) {
    std::string q = fixed(question, kUibQuestionLength);
    // The length of this string sets how much text the answer can hold, and the result keeps its
    // blank padding. Callers trim it before use.
    std::string a(length, ' ');
    if (capitals) {
        input_char_capital(q, a, source, std::string(code));
    } else {
        input_char(q, a, source, std::string(code));
    }
    return a;
}

// Prints the message with the routine name in brackets, as in "... (ASK_IMPORT_FILES)". It only
// writes; setting the error code is up to the caller.
void error_line_box(std::string_view message, std::string_view routine) {
    std::string line(message);
    line += " (";
    line += routine;
    line += ")";
    uib_write_bline();
    uib_write_itout(line, 1, 1, "ERROR");
}

}  // namespace fx2fx_detail

using namespace fx2fx_detail;

// ---- Import arrangement -----------------------------------------------------------------------------

namespace {

// The possible layouts of the input. Each stands for one consistent combination of the shape
// flags, which arrange sets together, so the questions need not handle single flags.
enum class Arrangement {
    single_image,
    stacked_images,
    set_of_image_files,
    rgb_channel_set,
    three_rgb_files,
    single_volume,
    stacked_volumes,
    set_of_volume_files,
    section_set,
};

// The imp_format flags tell what one input file holds, the imexport flags what the conversion
// handles as a whole. A section set, for instance, has 2D files but one 3D volume. The 2D cases
// write five flags and leave the four 3D flags alone; the 3D cases write seven and leave
// imexport_2d and imexport_2d_mult alone. ask_import_multiple clears those remaining flags first,
// so a new caller has to do the same.
void arrange(Fx2fxRun& r, Arrangement a) {
    switch (a) {
        case Arrangement::single_image:
            r.imp_format_2d = r.imexport_2d = true;
            r.imp_format_2d_mult = r.import_many_files = r.imexport_2d_mult = false;
            break;
        case Arrangement::stacked_images:
            r.imp_format_2d_mult = r.imexport_2d_mult = true;
            r.imp_format_2d = r.import_many_files = r.imexport_2d = false;
            break;
        case Arrangement::set_of_image_files:
            r.imp_format_2d_mult = r.import_many_files = r.imexport_2d_mult = true;
            r.imp_format_2d = r.imexport_2d = false;
            break;
        case Arrangement::rgb_channel_set:
            // One 2D file is read, but its colour channels count as several images, so the file
            // side is single and the conversion side is multiple.
            r.imp_format_2d = r.imexport_2d_mult = true;
            r.imp_format_2d_mult = r.import_many_files = r.imexport_2d = false;
            break;
        case Arrangement::three_rgb_files:
            // The reverse of the channel set: three files are read, yet together they make up a
            // single image.
            r.imp_format_2d = r.import_many_files = r.imexport_2d = true;
            r.imp_format_2d_mult = r.imexport_2d_mult = false;
            break;
        case Arrangement::single_volume:
            r.imp_format_3d = r.imexport_3d = true;
            r.imp_format_2d = r.imp_format_2d_mult = r.imp_format_3d_mult = r.import_many_files =
                r.imexport_3d_mult = false;
            break;
        case Arrangement::stacked_volumes:
            r.imp_format_3d_mult = r.imexport_3d_mult = true;
            r.imp_format_2d = r.imp_format_2d_mult = r.imp_format_3d = r.import_many_files = r.imexport_3d = false;
            break;
        case Arrangement::set_of_volume_files:
            r.imp_format_3d = r.import_many_files = r.imexport_3d_mult = true;
            r.imp_format_2d = r.imp_format_2d_mult = r.imp_format_3d_mult = r.imexport_3d = false;
            break;
        case Arrangement::section_set:
            r.imp_format_2d = r.import_many_files = r.imexport_3d = true;
            r.imp_format_2d_mult = r.imp_format_3d = r.imp_format_3d_mult = r.imexport_3d_mult = false;
            break;
    }
}

// Pairs an option text with its layout. Several options may share one layout, as the UNKNOWN
// options do with the stacked ones.
struct Choice {
    std::string_view option;
    Arrangement outcome;
};

// One arrangement question: asked until an option matches or the layer does not ask again.
void ask_arrangement(Fx2fxRun& r, std::string_view code, std::string_view question,
                     std::initializer_list<Choice> choices, std::string_view default_option, std::string& source) {
    for (;;) {
        std::vector<std::string_view> names;
        // The names are collected in the order of choices, so the index that match_option returns
        // is valid for both lists.
        for (const Choice& c : choices) names.push_back(c.option);
        std::string choice = fx2fx_ask_option(question, names, default_option, code, source);
        const std::int64_t hit = match_option(choice, names);
        if (hit >= 0) {
            arrange(r, (choices.begin() + hit)->outcome);
            return;
        }
        bool again = false;
        fx2fx_option_error(choice, std::string(code), std::string(default_option), again);
        if (!again) return;
    }
}

void two_line_error(std::string_view first, std::string_view second) { fx2fx_box({first, second}, "ERROR"); }

}  // namespace

// The mode selects one of three groups of questions, and the capabilities of the format select the
// question within it. Formats that can hold stacks are tested before those limited to single
// items, because they have more options to offer. Where just one layout is possible it is set
// without asking. KORVEX has its own codes and is not offered sets of files.
void ask_import_multiple(Fx2fxRun& r, const FormatCapability& cap, std::int64_t& error) {
    std::string source = fx2fx_help_source();
    error = 0;
    const std::string& name = r.name_import;
    const bool korvex = fx2fx_begins(name, "KORVEX");
    using A = Arrangement;
    if (r.mode_is_2d) {
        // The 2D cases of arrange do not touch these four flags, so values left from an earlier 3D
        // choice would remain set without this line.
        r.imp_format_3d = r.imp_format_3d_mult = r.imexport_3d = r.imexport_3d_mult = false;
        // Must come before the capability tests: the colour layouts offered here do not depend on
        // them, and a later branch would ask the general question instead.
        if (fx2fx_begins(name, "TIFF_RGB")) {
            ask_arrangement(r, "RGB_INP_SET_SINGLE", "TIFF input",
                            {{"SINGLE_TIFF_FILE", A::single_image},
                             {"SET_OF_MANY_TIFF_FILES", A::rgb_channel_set},
                             {"THREE_RGB_TIFF_FILES", A::three_rgb_files}},
                            "SINGLE_TIFF_FILE", source);
        } else if (cap.format_2d_mult && korvex) {
            ask_arrangement(r, "SET_IMP_FORMAT_2D_MULT_KORVEX", "Type of input file",
                            {{"SINGLE_IMAGE_FILE", A::single_image},
                             {"STACKED_IMAGE_FILE", A::stacked_images},
                             {"UNKNOWN_IMAGE_FILE", A::stacked_images}},
                            "STACKED_IMAGE_FILE", source);
        } else if (cap.format_2d_mult) {
            ask_arrangement(r, "SET_IMP_FORMAT_2D_MULT_GENERAL", "Type of input file(s)",
                            {{"SINGLE_IMAGE_FILE", A::single_image},
                             {"STACKED_IMAGE_FILE", A::stacked_images},
                             {"UNKNOWN_IMAGE_FILE", A::stacked_images},
                             {"SET_OF_MANY_IMAGE_FILES", A::set_of_image_files}},
                            "STACKED_IMAGE_FILE", source);
        } else if (cap.format_2d) {
            if (korvex) {
                arrange(r, A::single_image);
            } else {
                ask_arrangement(r, "SET_IMP_FORMAT_2D_SINGLE", "Type of input file(s)",
                                {{"SINGLE_IMAGE_FILE", A::single_image},
                                 {"SET_OF_MANY_IMAGE_FILES", A::set_of_image_files}},
                                "SINGLE_IMAGE_FILE", source);
            }
        } else if (cap.format_3d || cap.format_3d_mult) {
            two_line_error("**ERROR: Input format can only hold 3D volumes (ASK_IMPORT_MULTIPLE)",
                           "         Use the 3D conversion mode or a 2D image input file");
            error = 1;
        } else {
            two_line_error("**ERROR: Strange error (ASK_IMPORT_MULTIPLE)", "         No correct IMP_FORMAT_* type");
            error = 1;
        }
    } else if (r.mode_is_3d && !r.mode_is_3d_mult) {
        // Only these two flags need clearing here, since the 3D cases of arrange write the other
        // seven themselves.
        r.imexport_2d = r.imexport_2d_mult = false;
        if (cap.format_3d_mult && korvex) {
            ask_arrangement(r, "SET_IMP_FORMAT_3D_MULT_KORVEX", "Type of input 3D volume file",
                            {{"SINGLE_VOLUME_FILE", A::single_volume},
                             {"STACKED_VOLUME_FILE", A::stacked_volumes},
                             {"UNKNOWN_VOLUME_FILE", A::stacked_volumes}},
                            "SINGLE_VOLUME_FILE", source);
        } else if (cap.format_3d_mult) {
            ask_arrangement(r, "SET_IMP_FORMAT_3D_MULT_GENERAL", "How is the input 3D volume available",
                            {{"SINGLE_VOLUME_FILE", A::single_volume},
                             {"STACKED_VOLUME_FILE", A::stacked_volumes},
                             {"UNKNOWN_VOLUME_FILE", A::stacked_volumes},
                             {"SET_OF_MANY_VOLUME_FILES", A::set_of_volume_files},
                             {"SECTION_SET_OF_ONE_VOLUME", A::section_set}},
                            "SINGLE_VOLUME_FILE", source);
        } else if (cap.format_3d) {
            if (korvex) {
                arrange(r, A::single_volume);
            } else {
                ask_arrangement(r, "SET_IMP_FORMAT_3D_SINGLE", "How is the input 3D volume available",
                                {{"SINGLE_VOLUME_FILE", A::single_volume},
                                 {"SET_OF_MANY_VOLUME_FILES", A::set_of_volume_files},
                                 {"SECTION_SET_OF_ONE_VOLUME", A::section_set}},
                                "SINGLE_VOLUME_FILE", source);
            }
        } else if (cap.format_2d || cap.format_2d_mult) {
            // A format without 3D support can deliver a volume only as separate sections, so there
            // is nothing to ask. The line printed below imitates an answered question; unlike
            // fx2fx_forced_answer it stores no default.
            arrange(r, A::section_set);
            uib_write_bline();
            uib_write_itout("How is the input 3D volume available                : SECTION_SET_OF_ONE_VOLUME", 1, 1,
                            "MODE");
        } else {
            two_line_error("**ERROR: Strange error (ASK_IMPORT_MULTIPLE)", "         No correct IMP_FORMAT_* type");
            error = 1;
        }
    } else if (r.mode_is_3d_mult) {
        r.imexport_2d = r.imexport_2d_mult = false;
        if (cap.format_3d_mult) {
            if (korvex) {
                arrange(r, A::stacked_volumes);
            } else {
                ask_arrangement(r, "SET_IMP_MULT_FORMAT_3D_MULT_GENERAL", "How are the input 3D volumes available",
                                {{"STACKED_VOLUME_FILE", A::stacked_volumes},
                                 {"SET_OF_MANY_VOLUME_FILES", A::set_of_volume_files}},
                                "STACKED_VOLUME_FILE", source);
            }
        } else if (cap.format_3d) {
            // Several volumes in a format with one volume per file must be a set of files. The
            // layout is therefore set directly and just shown to the user.
            arrange(r, A::set_of_volume_files);
            uib_write_bline();
            uib_write_itout("How are the input 3D volumes available             : SET_OF_MANY_VOLUME_FILES", 1, 1,
                            "MODE");
        }
    } else {
        two_line_error("**ERROR: Strange error (ASK_IMPORT_MULTIPLE)", "         Mode is neither 2D nor 3D");
        error = 1;
    }
}

// The frame count stays as the caller passed it for TIFF_RGB input and when the answer is no, so
// the caller has to give it a meaningful starting value.
void ask_frames_per_movie(const std::string& name, std::int64_t& frames) {
    if (fx2fx_begins(name, "TIFF_RGB")) return;
    std::string source = fx2fx_help_source();
    uib_write_bline();
    if (!fx2fx_ask_yes_no("Are the input images movie frames [NO]", "ASK_IF_MOVIE_GENERAL", source)) return;
    const bool korvex = fx2fx_begins(name, "KORVEX");
    const std::string_view question =
        korvex ? "Number of frames in each movie (0: auto) [0]" : "Number of frames in each movie [7]";
    const std::string_view code = korvex ? "ASK_N_FRAMES_KORVEX" : "ASK_N_FRAMES_GENERAL";
    // Zero is accepted for both forms of the question, while a negative number is refused with 7
    // as its correction. The separate codes keep the stored answers of the two forms apart.
    ask_int_min(question, frames, code, source, 0, 7);
}

// ---- Import files -----------------------------------------------------------------------------------

void ask_import_files(Fx2fxRun& r, std::int64_t& error) {
    std::string source = fx2fx_help_source();
    error = 0;
    auto& m = fx2fx_module_formats;
    m.imfirst1 = 0;
    m.imlast1 = 0;
    const std::string& name = r.name_import;
    const bool korvex = fx2fx_begins(name, "KORVEX");
    const bool open_ext = fx2fx_begins(r.imp_ext_def, ".???");
    const std::string ext_code = std::string(trimmed(r.imp_ext_def));
    // Prints the message and sets the error code but does not leave the routine; the code after
    // each call has to do that.
    auto fail = [&](std::string_view message) {
        error_line_box(message, "ASK_IMPORT_FILES");
        error = 1;
    };
    auto rule = [&](std::string& n) { return append_extension_rule(n, r.imp_ext_def); };
    std::int64_t unused1 = 0, unused2 = 0;

    try {
        if (r.import_many_files) {
            for (;;) {
                std::string choice = fx2fx_ask_option("How to get the import file names",
                                                      {"ROOTNAME_AND_NUMBER", "FILE_OF_FILENAMES"},
                                                      "ROOTNAME_AND_NUMBER", "IMPORT_MANY_INTERACTIVE_OR_FILE", source);
                // The words must stand in the same order as in the question above, since hit is
                // compared with fixed positions: 0 is the root name and 1 the file of names.
                const std::int64_t hit = match_option(choice, {"ROOTNAME_AND_NUMBER", "FILE_OF_FILENAMES"});
                if (hit == 1) {
                    ask_file("File with input file names [my_files.txt]", r.filename_list_import_files, "!FOF!",
                             unused1, unused2, "IMPORT_MANY_TEXT_FILE", source, 10);
                    // With a list file the names come complete, so the questions on root name,
                    // numbers and extension are skipped.
                    r.get_import_files_from_list = true;
                    return;
                }
                if (hit == 0) break;
                uib_write_bline();
                bool again = false;
                fx2fx_option_error(choice, "IMPORT_MANY_INTERACTIVE_OR_FILE", "ROOTNAME_AND_NUMBER", again);
                uib_write_bline();
                if (!again) return;
            }
            r.get_import_files_from_list = false;
            // Keeps the stored answers apart by the kind of file. "_XX" is the case of a volume
            // made of 2D section files: the mode is 3D, but neither 3D format flag is set.
            const std::string sfx = (r.imp_format_3d || r.imp_format_3d_mult) ? "_3D" : r.mode_is_3d ? "_XX" : "_2D";
            ask_file("Input root name (NO extension) [?]", r.import_name_root, "!NO!", unused1, unused2,
                     "IMPORT_MANY_ROOTNAME" + sfx, source, 0);
            const std::string ncode = "IMPORT_MANY_INPUT_NUMBER" + sfx;
            for (;;) {
                std::string q = fixed("Give input (file) numbers (first#,last#)", kUibQuestionLength);
                std::int64_t v3 = 0;
                input_i(q, r.import_name_number_first, r.import_name_number_last, v3, 2, source, ncode);
                std::int64_t changed = 0;
                bool again = false;
                uib_check_min_int(r.import_name_number_first, 2, ncode, 0, 1, changed, again);
                // A refused first number repeats the whole question, before the last number is
                // judged against it.
                if (again) continue;
                // The last number must be greater than the first, so a set has at least two files:
                // with 3 as the first number, 4 is the smallest last one. The limit is worked out
                // after the first check so that it follows any change made there.
                const std::int64_t least = r.import_name_number_first + 1;
                uib_check_min_int(r.import_name_number_last, 2, ncode, least, least, changed, again);
                if (!again) break;
            }
            if (fx2fx_begins(name, "TV")) {
                // TV names use a fixed number length of 4, so the question is left out.
                r.import_lch_number = 4;
            } else {
                ask_int_min("Length of string for (file) numbers [0]", r.import_lch_number, "IMPORT_MANY_LOC_LENGTH",
                            source, 0, 0);
            }
            // KORVEX needs no extension question, so import_name_ext keeps its earlier value here.
            if (korvex) return;
            const bool tif = fx2fx_begins(name, "TIF");
            if (open_ext || tif || fx2fx_begins(name, "JPEG")) {
                std::string_view q = open_ext ? "Extension of the input files [?]"
                                     : tif    ? "Extension of the input files (usually: tif) [tif]"
                                              : "Extension of the input files (usually: jpg) [jpg]";
                std::string_view c = open_ext ? "IMPORT_MANY_EXTENSION" : tif ? "IMPORT_MANY_EXT_TIFF" : "IMPORT_MANY_EXT_JPEG";
                std::string e = ask_text(q, c, source, kUibQuestionLength, false);
                lefttext(e);
                // The word .NONE, in any mix of cases, stands for no extension and is replaced by
                // blanks. Other answers keep the case in which they were typed, because ask_text
                // was called without capitals.
                if (upper(trimmed(e)) == ".NONE") e.assign(e.size(), ' ');
                put_text(r.import_name_ext, trimmed(e));
            } else {
                r.import_name_ext = r.imp_ext_def;
            }
            return;
        }

        if (r.mode_is_3d) {
            uib_write_bline();
            if (r.imp_format_3d_mult) {
                if (open_ext) {
                    ask_file("Input file (WITH extension),first#,last# [?]", r.file_import, ext_code, m.imfirst1,
                             m.imlast1, "IMP3D_MULT_WITH_EXTENSION", source, 10);
                } else if (korvex) {
                    ask_file("Input file, 3D loc#s [my_img]", r.file_import, ext_code, m.imfirst1, m.imlast1,
                             "IMP3D_MULT_NO_EXTENSION", source, 2);
                } else {
                    ask_file("Input file (NO extension),first#,last# [?]", r.file_import, ext_code, m.imfirst1,
                             m.imlast1, "IMP3D_MULT_NO_EXTENSION", source, 10, rule);
                }
                // Locations 0,0 mean that none were given, and the stack layout stays. Otherwise a
                // last number below the first is raised to it: 5,0 becomes 5,5 and is then treated
                // as a single volume, while 2,6 remains a stack.
                if (m.imfirst1 != 0 || m.imlast1 != 0) {
                    if (m.imlast1 < m.imfirst1) m.imlast1 = m.imfirst1;
                    if (m.imlast1 == m.imfirst1) {
                        r.imexport_3d = r.imp_format_3d = true;
                        r.imp_format_3d_mult = r.imexport_3d_mult = false;
                    }
                }
            } else if (r.imp_format_3d) {
                if (open_ext) {
                    ask_file("Input 3D image file (WITH extension) [?]", r.file_import, ext_code, m.imfirst1,
                             m.imlast1, "IMP3D_WITH_EXTENSION", source, 10);
                } else if (korvex) {
                    ask_file("Input 3D image file (NO extension) [?]", r.file_import, ext_code, m.imfirst1, m.imlast1,
                             "IMP3D_NO_EXTENSION", source, 2);
                } else {
                    ask_file("Input 3D image file (NO extension) [?]", r.file_import, ext_code, m.imfirst1, m.imlast1,
                             "IMP3D_NO_EXTENSION", source, 10, rule);
                }
            } else {
                fail("**ERROR: Neither set nor stack nor single 3D volume");
            }
            return;
        }

        if (r.mode_is_2d) {
            uib_write_bline();
            if (r.imp_format_2d_mult) {
                if (fx2fx_begins(name, "TIFF_RGB")) {
                    ask_file("Input (coloured) TIFF file (WITH ext.)", r.file_import, ext_code, m.imfirst1, m.imlast1,
                             "IMPORT_TIFF_RGB", source, 10);
                    // Here the locations are colour channels from 1 to 3. No numbers (0,0) become
                    // 1,3 and select all three; 2,0 becomes 2,2 and 5,0 becomes 3,3, which the
                    // code below then turns into the single image layout.
                    if (m.imfirst1 == 0) {
                        m.imfirst1 = 1;
                        if (m.imlast1 == 0) m.imlast1 = 3;
                    }
                    if (m.imfirst1 < 0) m.imfirst1 = 1;
                    if (m.imfirst1 > 3) m.imfirst1 = 3;
                    if (m.imlast1 <= m.imfirst1) m.imlast1 = m.imfirst1;
                } else if (open_ext) {
                    ask_file("Input file (WITH extension),first#,last# [?]", r.file_import, ext_code, m.imfirst1,
                             m.imlast1, "IMP2D_MULT_WITH_EXTENSION", source, 10);
                } else if (korvex) {
                    ask_file("Input file, image loc#s [my_img]", r.file_import, ext_code, m.imfirst1, m.imlast1,
                             "IMP2D_MULT_NO_EXTENSION", source, 2);
                } else {
                    ask_file("Input file (NO extension),first#,last# [?]", r.file_import, ext_code, m.imfirst1,
                             m.imlast1, "IMP2D_MULT_NO_EXTENSION", source, 10, rule);
                }
                // Without locations the stack layout stays as it is. This must be tested before
                // the comparison below, where 0,0 would count as one equal pair and turn the stack
                // into a single image.
                if (m.imfirst1 == 0 && m.imlast1 == 0) return;
                if (m.imlast1 < m.imfirst1) m.imlast1 = m.imfirst1;
                if (m.imlast1 == m.imfirst1) {
                    r.imp_format_2d = r.imexport_2d = true;
                    r.imp_format_2d_mult = r.imexport_2d_mult = false;
                }
            } else if (r.imp_format_2d) {
                const bool tif = fx2fx_begins(name, "TIF");
                if (open_ext || tif || fx2fx_begins(name, "JPEG")) {
                    std::string_view c = open_ext ? "IMP2D_WITH_EXTENSION" : tif ? "IMP2D_WITH_EXT_TIFF" : "IMP2D_WITH_EXT_JPEG";
                    ask_file("Input image file, NO loc#s (WITH extension) [?]", r.file_import,
                             open_ext ? ".???" : ext_code, unused1, unused2, c, source, 10);
                } else if (korvex) {
                    ask_file("Input image file, NO loc#s (NO ext.) [?]", r.file_import, ext_code, unused1, unused2,
                             "IMP2D_NO_EXTENSION", source, 2);
                } else {
                    // A single image goes through add_missing_extension, whereas the stack
                    // questions use the plain appending rule.
                    auto add = [&](std::string& n) { return add_missing_extension(n, r.imp_ext_def); };
                    ask_file("Input image file, NO loc#s (NO ext.) [?]", r.file_import, ext_code, unused1, unused2,
                             "IMP2D_NO_EXTENSION", source, 10, add);
                }
                // This question takes no locations, so both are set to 1 for the one image in the
                // file.
                m.imfirst1 = 1;
                m.imlast1 = 1;
            } else {
                fail("**ERROR: Neither multiple nor single 2D image");
            }
            return;
        }
        fail("**ERROR: No 2D image / 3D volume type specified");
    } catch (const extension_failure&) {
        fail("**ERROR: Cannot append extension #3");
    }
}

// ---- Additional import questions --------------------------------------------------------------------

void ask_imp_add(Fx2fxRun& r, std::int64_t& error) {
    error = 0;
    const std::string& name = r.name_import;
    if (fx2fx_begins(name, "DI")) {
        ask_which_dm(r.file_import, r.name_import, r.import_many_files, error);
    } else if (fx2fx_begins(name, "FORMAT")) {
        ask_format_import(r, error);
    } else if (fx2fx_begins(name, "MDPP")) {
        // The question depends on the processor code of the run. With another code ftp_from_unix
        // keeps its value.
        if (r.icurrent_cpu == 16777216) ask_unix_ftp(r.ftp_from_unix);
    } else if (fx2fx_begins(name, "RAW_I") || fx2fx_begins(name, "OFFSET")) {
        ask_offset_import(r, error);
    }
}

void ask_unix_ftp(bool& flag) {
    std::string source = fx2fx_help_source();
    flag = fx2fx_ask_yes_no("Was the input file ftped from UNIX [NO]", "UNXFTP", source);
}

// Decides only whether many files are read and sets no shape flags. 3D is tested first, so it wins
// if both modes are set. On an error, many keeps the value it came with.
void ask_import_a_set(const bool& mode_is_2d, const bool& mode_is_3d, const FormatCapability& cap, bool& many,
                      const std::string& name, std::int64_t& error) {
    std::string source = fx2fx_help_source();
    error = 0;
    auto fail = [&](std::string_view line) {
        uib_write_bline();
        uib_write_itout(line, 1, 1, "ERROR");
        error = 1;
    };
    if (mode_is_3d) {
        if (cap.format_3d) {
            many = false;
        } else if (cap.format_2d) {
            // A volume in a format that holds only 2D images has to come as a set of section
            // files.
            many = true;
        } else {
            fail("**ERROR: Import format allows neither 2D nor 3D");
        }
    } else if (mode_is_2d) {
        // A format that can hold stacks is taken as one file without a question, even for
        // TIFF_RGB, because this test comes before the one on the name.
        if (cap.format_2d_mult) {
            many = false;
        } else if (fx2fx_begins(name, "TIFF_RGB")) {
            many = true;
        } else if (cap.format_2d) {
            many = fx2fx_ask_yes_no("Import a set of single 2D image files [NO]", "IMPORT_A_2D_SET", source);
        } else {
            fail("**ERROR: Import format cannot handle 2D images");
        }
    } else {
        fail("**ERROR: No import 2D image / 3D volume specified (ASK_IMPORT_A_SET)");
    }
}

}  // namespace kx
