// Checks of answers, the output-device questions and the point-group question.
#include "dialogue/uib_checks.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <type_traits>
#include <string_view>
#include <vector>

#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/driver_lib.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_text.h"
#include "dialogue/uib_questions.h"
#include "dialogue/uib_run.h"
#include "dialogue/uib_state.h"
#include "dialogue/uiblib.h"
#include "dialogue/zuno_lib.h"
#include "inc3d/ang_lib.h"

namespace kx {

namespace {

using namespace uib_text;

constexpr std::string_view kNoDefault = "_no_default_";
constexpr std::string_view kNoDefaults = "_no_default_,_no_default_,_no_default_";
constexpr std::string_view kErrorKind = "ERROR";

std::string int_text(std::int64_t v) {
    std::string t(32, ' ');
    std::int64_t length = 0, ierr = 0;
    integer_to_text(v, t, length, ierr);
    return std::string(stripped(t));
}

std::string real_text(double v) {
    std::string t(32, ' ');
    std::int64_t length = 0, ierr = 0;
    real_to_text(v, t, length, ierr);
    return std::string(stripped(t));
}

[[noreturn]] void redo_exit() {
    write_free(6, "REDO:");
    stop_process(0);
}

void store_default(const std::string& code, std::string_view value) {
    df_set(code, std::string(value));
    df_dump();
}

std::string stored_default(const std::string& code) {
    std::string v(kUibQuestionLength, ' ');
    df_get(code, v);
    return std::string(stripped(v));
}

// The run's mode, read afresh (GUI wrapper mode follows the marker file).
struct Modes {
    bool interactive = false;
    bool accumulate = false;
    bool batch = false;
    bool gui = false;
    bool first_pass = false;
};

Modes current_modes() {
    Modes m;
    get_inter_acc(m.interactive, m.accumulate, m.batch);
    gui_wrapper_exist(m.gui);
    m.first_pass = uib3.first_pass;
    return m;
}

// A refused answer leaves every recording: the answer output file, the parallel answer file and,
// when the question is asked again, the add file of accumulate and shadow mode. A silent
// question records its answer in the parallel answer file only.
void take_back_answer(const std::string& code) {
    if (mpi_module.lun_mpi > 0) backspace(mpi_module.lun_mpi);
    if (!uib_answer_was_silent(code)) zuno_take_back(code);
}

void take_back_add_line() {
    if ((uib4.accumulate || uib1.shadow) && uib1.lun_add > 0) backspace(uib1.lun_add);
}

// Whether the question of `code` takes its answer from the run's answer file: asking it again
// would bring back the same answer. Call after take_back_answer (the look-up marks the answer
// output file where it stands).
bool answered_from_file(const std::string& code) {
    if (uib7.lun_zuno_in <= 0) return false;
    std::string answer(kUibQuestionLength, ' ');
    zuno_get(code, answer);
    return !is_blank(answer);
}

// Whether the question of `code` cannot be asked again: its answer would come back unchanged,
// from a silent question or from the answer file.
bool comes_back_unchanged(const std::string& code) {
    return uib_answer_was_silent(code) || answered_from_file(code);
}

// ---- The bound and parity checks -------------------------------------------------------------------

enum class check_kind { min, max, even, odd };

// What one failed bound or parity check reports.
struct Refusal {
    check_kind kind;
    bool real;              // floating-point values (df_get_r; one line announced in GUI wrapper mode)
    std::int64_t nvalues;   // values the question asked
    std::string bound;      // as text (bound checks)
    std::string given;      // the value given, as text
    std::string used;       // the replaced value, as text
};

std::string first_line(const Refusal& r) {
    switch (r.kind) {
        case check_kind::min: return " **ERROR: The desired value has to be > or = " + r.bound;
        case check_kind::max: return " **ERROR: The desired value has to be < or = " + r.bound;
        case check_kind::even: return "**ERROR: The desired value has to be even";
        case check_kind::odd: return "**ERROR: The desired value has to be odd";
    }
    return {};
}

std::string_view used_label(const Refusal& r) {
    return r.kind == check_kind::max ? "         Decreased value used = " : "         Increased value used = ";
}

// GUI wrapper mode: a question already marked as without default is not reported again.
bool already_marked(const Refusal& r, const std::string& code) {
    if (r.kind == check_kind::even || r.kind == check_kind::odd) {
        std::string all(kUibQuestionLength, ' ');
        df_get(code, all);
        return std::string_view(all).find(kNoDefault) == std::string_view::npos;
    }
    std::string all(kUibQuestionLength, ' ');
    std::string t1(kUibQuestionLength, ' '), t2(kUibQuestionLength, ' '), t3(kUibQuestionLength, ' ');
    std::int64_t ierr = 0;
    if (r.real) {
        double a = 0.0, b = 0.0, c = 0.0;
        df_get_r(code, a, b, c, all, t1, t2, t3, ierr);
    } else {
        std::int64_t a = 0, b = 0, c = 0;
        df_get_i(code, a, b, c, all, t1, t2, t3, ierr);
    }
    const std::string* texts[3] = {&t1, &t2, &t3};
    const std::int64_t n = std::clamp<std::int64_t>(r.nvalues, 1, 3);
    for (std::int64_t k = 0; k < n; ++k) {
        if (stripped(*texts[k]) == kNoDefault) return true;
    }
    return false;
}

// The box of a run that goes on with the replaced value.
void going_on_box(const Refusal& r) {
    uib_write_itout(first_line(r), 1, 3, kErrorKind);
    uib_write_itout("         Value given          = " + r.given, 2, 3, kErrorKind);
    uib_write_itout(std::string(used_label(r)) + r.used, 3, 3, kErrorKind);
}

// Steps 3 to 9 of a failed bound or parity check (the value is already replaced).
void refuse(const Refusal& r, const std::string& code, bool& ask_again) {
    ask_again = false;
    const Modes m = current_modes();

    if (m.first_pass) {
        take_back_answer(code);
        const std::string previous = stored_default(code);
        store_default(code, kNoDefaults);
        if (previous != kNoDefaults) redo_exit();
        return;
    }
    if (m.gui) {
        if (already_marked(r, code)) return;
        take_back_answer(code);
        store_default(code, kNoDefaults);
        const std::int64_t lines = r.real ? 1 : 2;
        uib_write_itout(first_line(r), 1, lines, kErrorKind);
        uib_write_itout("         Value given = " + r.given, 2, lines, kErrorKind);
        redo_exit();
    }
    store_default(code, kNoDefaults);
    // A batch run, and a silent question, which would give the same value again: the run goes on
    // with the replaced value. (A silent question's answer was never recorded.)
    if (m.batch || uib_answer_was_silent(code)) {
        going_on_box(r);
        return;
    }
    // An interactive run asks again, unless the answer came from the answer file, which would
    // give it again: the run then goes on with the replaced value, as a batch run does, and the
    // answer stays recorded as it was given.
    zuno_take_back(code);
    std::string file_answer(kUibQuestionLength, ' ');
    if (uib7.lun_zuno_in > 0) zuno_get(code, file_answer);
    if (!is_blank(file_answer)) {
        zuno_put(code, file_answer);
        going_on_box(r);
        return;
    }
    if (mpi_module.lun_mpi > 0) backspace(mpi_module.lun_mpi);
    uib_write_bline();
    uib_write_itout(first_line(r), 1, 2, kErrorKind);
    uib_write_itout("         Value given = " + r.given, 2, 2, kErrorKind);
    uib_write_bline();
    take_back_add_line();
    ask_again = true;
}

template <typename T>
void check_bound(T& value, const std::int64_t& nvalues, const std::string& code, const T& bound,
                 const T& replacement, std::int64_t& changed, bool& ask_again, check_kind kind) {
    // Written as the condition that passes, so that a value that is no number fails.
    const bool ok = kind == check_kind::min ? bound <= value : value <= bound;
    if (ok) {
        changed = 0;
        ask_again = false;
        return;
    }
    constexpr bool real = std::is_floating_point_v<T>;
    const auto text = [](const T& v) {
        if constexpr (real) {
            return real_text(v);
        } else {
            return int_text(v);
        }
    };
    Refusal r{kind, real, nvalues, text(bound), text(value), {}};
    changed = 1;
    value = kind == check_kind::min ? std::max(replacement, bound) : std::min(replacement, bound);
    r.used = text(value);
    refuse(r, code, ask_again);
}

void check_parity(std::int64_t& value, const std::string& code, std::int64_t& changed, bool& ask_again,
                  check_kind kind) {
    const bool even = value % 2 == 0;
    if ((kind == check_kind::even) == even) {
        changed = 0;
        ask_again = false;
        return;
    }
    Refusal r{kind, false, 1, {}, int_text(value), {}};
    changed = 1;
    // The next value up; the largest integer (odd) has none and takes the one below.
    value = value == std::numeric_limits<std::int64_t>::max() ? value - 1 : value + 1;
    r.used = int_text(value);
    refuse(r, code, ask_again);
}

// ---- Device tables ------------------------------------------------------------------------------------

constexpr std::size_t kDeviceNameLength = 80;
constexpr std::size_t kDeviceListLength = 596;
constexpr std::size_t kMaxDevices = 100;
constexpr std::size_t kDeviceLineLength = 512;  // characters of a device-file line after column 5

struct Device {
    std::int64_t number = 0;
    std::string name;  // left-justified, upper case, trimmed
    std::string node;
};

std::string device_text(std::string_view text) {
    return upper(stripped(std::string(stripped(text)).substr(0, kDeviceNameLength)));
}

// The question text "Output device (A, B) " from the devices of the current node, held in 596
// characters: a list too long for it ends with ", ...".
std::string device_question(const std::vector<Device>& devices, const std::string& node) {
    constexpr std::string_view head = "Output device (";
    constexpr std::string_view tail = ") ";
    constexpr std::string_view more = ", ...";
    std::string list;
    bool cut = false;
    for (const Device& d : devices) {
        if (d.node != node || d.name.empty()) continue;
        const std::string next = list.empty() ? d.name : list + ", " + d.name;
        if (head.size() + next.size() + tail.size() + more.size() > kDeviceListLength) {
            cut = true;
            break;
        }
        list = next;
    }
    if (cut) list += more;
    return std::string(head) + list + std::string(tail);
}

// Columns 1 to 5 read as an integer of width 5: blanks are ignored, an all-blank field is 0.
bool read_i5(std::string_view field, std::int64_t& value) {
    std::string digits;
    for (const char c : field) {
        if (!is_blank_char(c)) digits.push_back(c);
    }
    value = 0;
    if (digits.empty()) return true;
    std::size_t i = digits[0] == '+' || digits[0] == '-' ? 1 : 0;
    if (i == digits.size()) return false;
    std::int64_t v = 0;
    for (; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9') return false;
        v = v * 10 + (digits[i] - '0');
    }
    value = digits[0] == '-' ? -v : v;
    return true;
}

// Asks for one of `devices` by the device question of `code` until the answer names one of
// them (compared with all devices of the table, in order). The question offers `first`.
// Returns false when the run could not be ended (inside the command shell).
bool ask_device(const std::vector<Device>& devices, const std::string& node, const Device& first,
                const std::string& code, std::string_view unknown_message, bool message_box,
                std::string& device_name, std::int64_t& device_number) {
    std::string source(kUibQuestionLength, ' ');
    getsfile("lib:uiblib", source);
    const std::string text = device_question(devices, node);
    std::int64_t in = 5, out = 6;
    getiolun(in, out);
    for (;;) {
        df_set(code, first.name);
        std::string question = fixed(text, kDeviceListLength);
        std::string answer(kDeviceNameLength, ' ');
        input_char_capital(question, answer, source, code);
        const std::string given = upper(stripped(answer));
        for (const Device& d : devices) {
            if (d.name == given) {
                put_text(device_name, given);
                device_number = d.number;
                return true;
            }
        }
        if (message_box) {
            uib_write_itout(unknown_message, 1, 1, kErrorKind);
        } else {
            write_line(out, unknown_message);
        }
        bool redo = false;
        uib_error(redo, code);
        // The answer file would give the same answer again: end as a batch run does.
        if (redo && answered_from_file(code)) {
            uib_leave_cycle(message_box ? "FIND_DISP" : "FINDEV");
            return false;
        }
        if (!redo) return false;
    }
}

}  // namespace

// ---- Answer checks ----------------------------------------------------------------------------------

void uib_check_min_int(std::int64_t& value, const std::int64_t& nvalues, const std::string& code,
                       const std::int64_t& bound, const std::int64_t& replacement, std::int64_t& changed,
                       bool& ask_again) {
    check_bound(value, nvalues, code, bound, replacement, changed, ask_again, check_kind::min);
}

void uib_check_max_int(std::int64_t& value, const std::int64_t& nvalues, const std::string& code,
                       const std::int64_t& bound, const std::int64_t& replacement, std::int64_t& changed,
                       bool& ask_again) {
    check_bound(value, nvalues, code, bound, replacement, changed, ask_again, check_kind::max);
}

void uib_check_min_real(double& value, const std::int64_t& nvalues, const std::string& code, const double& bound,
                        const double& replacement, std::int64_t& changed, bool& ask_again) {
    check_bound(value, nvalues, code, bound, replacement, changed, ask_again, check_kind::min);
}

void uib_check_max_real(double& value, const std::int64_t& nvalues, const std::string& code, const double& bound,
                        const double& replacement, std::int64_t& changed, bool& ask_again) {
    check_bound(value, nvalues, code, bound, replacement, changed, ask_again, check_kind::max);
}

void uib_check_minmax_int(std::int64_t& value, const std::int64_t& nvalues, const std::string& code,
                          const std::int64_t& minimum, const std::int64_t& maximum, std::int64_t& changed,
                          bool& ask_again) {
    uib_check_min_int(value, nvalues, code, minimum, minimum, changed, ask_again);
    if (changed == 0) uib_check_max_int(value, nvalues, code, maximum, maximum, changed, ask_again);
}

void uib_check_minmax_real(double& value, const std::int64_t& nvalues, const std::string& code,
                           const double& minimum, const double& maximum, std::int64_t& changed, bool& ask_again) {
    uib_check_min_real(value, nvalues, code, minimum, minimum, changed, ask_again);
    if (changed == 0) uib_check_max_real(value, nvalues, code, maximum, maximum, changed, ask_again);
}

void uib_check_even(std::int64_t& value, const std::int64_t& /*unused*/, const std::string& code,
                    std::int64_t& changed, bool& ask_again) {
    check_parity(value, code, changed, ask_again, check_kind::even);
}

void uib_check_odd(std::int64_t& value, const std::int64_t& /*unused*/, const std::string& code,
                   std::int64_t& changed, bool& ask_again) {
    check_parity(value, code, changed, ask_again, check_kind::odd);
}

void uib_check_exist(std::string& name, const std::string& code, const std::int64_t& kind, std::int64_t& error,
                     bool& ask_again) {
    error = 0;
    ask_again = false;
    Modes m = current_modes();
    if (m.accumulate || (m.gui && is_blank(name))) return;

    const std::int64_t k = kind < 0 ? -kind : kind;
    bool exists = false;
    filexist(name, exists, k);
    if (exists) return;

    error = 1;
    take_back_answer(code);
    if (m.first_pass) {
        store_default(code, kNoDefault);
        redo_exit();
    }

    // Kinds 5 to 9 show the name with the extension of their file.
    static constexpr std::string_view kExtensions[] = {"cls", "hlp", "for", "f", "txt"};
    if (k >= 5 && k <= 9) {
        std::string with_ext(name.size(), ' ');
        std::int64_t ierr = 0;
        defext(name, with_ext, kExtensions[k - 5], ierr);
        if (ierr == 0) name = with_ext;
    }
    std::string line1;
    bool has_name = true;
    switch (kind) {
        case 1: line1 = "**ERROR: No such header file available"; has_name = false; break;
        case 2: line1 = "**ERROR: No such KORVEX file (hed/img) available"; has_name = false; break;
        case -2: line1 = "**ERROR: No such KORVEX file (hed/img) available:"; break;
        case 3:
            line1 = " **ERROR: No such KORVEX image (hed/img) and/or PLT file available";
            has_name = false;
            break;
        case 4: line1 = "**ERROR: No such PLT file available"; has_name = false; break;
        case 5: line1 = "**ERROR: No such classification file available:"; break;
        case 6: line1 = "**ERROR: No such help file available:"; break;
        case 7:
        case 8: line1 = "**ERROR: No such Fortran file available:"; break;
        case 9: line1 = "**ERROR: No such text file available:"; break;
        case 11: line1 = "**ERROR: No such PDB file available:"; break;
        default: line1 = "**ERROR: No such file available:"; break;
    }
    m = current_modes();
    const std::int64_t lines = has_name ? 2 : 1;
    const bool asked_on_terminal = m.interactive && !m.gui && !m.batch;
    if (asked_on_terminal) uib_write_bline();
    uib_write_itout(line1, 1, lines, kErrorKind);
    if (has_name) uib_write_itout("         " + std::string(stripped(name)), 2, lines, kErrorKind);
    if (asked_on_terminal) uib_write_bline();
    store_default(code, kNoDefault);

    gui_wrapper_exist(m.gui);
    if (m.gui) redo_exit();
    if (m.batch) stop_process(1);
    if (m.interactive && uib7.lun_zuno_in <= 0 && !uib_answer_was_silent(code)) {
        take_back_add_line();
        ask_again = true;
        return;
    }
    std::fill(name.begin(), name.end(), ' ');
    errline("UIB_CHECK_EXIST");
}

void uib_check_same(const std::string& name1, const std::string& label1, std::string& name2,
                    const std::string& label2, const std::string& code, std::int64_t& same, bool& ask_again) {
    same = 0;
    ask_again = false;
    Modes m = current_modes();
    if (m.gui) {
        const std::string_view a = stripped(name1), b = stripped(name2);
        if (a.empty() || b.empty() || a == kNoDefault || b == kNoDefault) return;
    }
    bool equal = false;
    file_same(name1, name2, false, equal);
    if (!equal) return;

    same = 1;
    take_back_answer(code);
    if (m.first_pass) {
        store_default(code, kNoDefault);
        redo_exit();
    }
    const std::string_view l1 = stripped(label1), l2 = stripped(label2);
    const std::string line = l1.empty() || l2.empty()
                                 ? std::string("**ERROR: Need different file names")
                                 : " **ERROR: " + std::string(l1) + " must be different from " + std::string(l2);
    uib_write_itout(line, 1, 1, kErrorKind);
    store_default(code, kNoDefault);

    m = current_modes();
    if (m.gui) redo_exit();
    if (m.batch) stop_process(1);
    // Asked again only when a new answer can come: an answer from the answer file or of a silent
    // question would come back unchanged, so the run ends then as in a run that is neither
    // interactive nor batch.
    if (m.interactive && !comes_back_unchanged(code)) {
        take_back_add_line();
        ask_again = true;
        return;
    }
    std::fill(name2.begin(), name2.end(), ' ');
    errline("UIB_CHECK_SAME");
}

// ---- Output-device questions --------------------------------------------------------------------------

void findev(const std::string& driver_file, std::string& device_name, std::int64_t& device_number,
            std::int64_t& ierr) {
    ierr = 1;
    std::string node(kDeviceNameLength, ' ');
    nodename(node);
    const std::string current = device_text(node);
    std::int64_t in = 5, out = 6;
    getiolun(in, out);
    const auto message = [&](std::string_view text) {
        write_empty(out);
        write_line(out, text);
    };

    std::string resolved(kUibQuestionLength, ' ');
    lognames(driver_file, resolved);
    std::int64_t unit = 37;
    std::int64_t status = 0;
    open_text(unit, resolved, "OLD", true, true, status);
    if (status != 0) {
        message(" **ERROR: Cannot open driver file (FINDEV)");
        return;
    }

    std::vector<Device> devices;
    bool node_found = false;
    std::string line(5 + kDeviceLineLength, ' ');
    const auto fail = [&](std::string_view text) {
        close_unit(unit);
        message(text);
    };
    while (devices.size() < kMaxDevices) {
        std::int64_t ios = 0;
        read_line(unit, line, ios);
        if (ios != 0) break;
        Device d;
        if (!read_i5(std::string_view(line).substr(0, 5), d.number)) {
            fail("**ERROR: Cannot read device number in driver file (FINDEV)");
            return;
        }
        const std::string_view rest = std::string_view(line).substr(5);
        const std::size_t comma = rest.find(',');
        if (comma != std::string_view::npos) {
            d.name = device_text(rest.substr(0, comma));
            d.node = device_text(rest.substr(comma + 1));
        } else {
            d.node = device_text(rest);
        }
        if (d.node.empty()) {
            fail("**ERROR: Something wrong in driver file (FINDEV)");
            return;
        }
        if (d.node == current) node_found = true;
        devices.push_back(d);
    }
    if (!node_found) {
        fail("**ERROR: No device available for this node (FINDEV)");
        return;
    }
    close_unit(unit);

    if (devices.size() == 1) {
        if (devices[0].name.empty()) {
            message("**ERROR: No device names specified driver file (FINDEV)");
            return;
        }
        put_text(device_name, devices[0].name);
        device_number = devices[0].number;
        ierr = 0;
        return;
    }
    const Device* first = nullptr;
    std::size_t count = 0;
    bool any_name = false;
    for (const Device& d : devices) {
        if (d.node != current) continue;
        if (first == nullptr) first = &d;
        ++count;
        if (!d.name.empty()) any_name = true;
    }
    if (!any_name) {
        message("**ERROR: List of devices is empty (FINDEV)");
        return;
    }
    if (count == 1) {
        put_text(device_name, first->name);
        device_number = first->number;
        ierr = 0;
        return;
    }
    if (!ask_device(devices, current, *first, "DEVICE1", "**ERROR: Something wrong with device name (FINDEV)",
                    false, device_name, device_number)) {
        return;
    }
    ierr = 0;
}

void find_disp(std::string& key, std::string& device_name, std::int64_t& device_number, std::int64_t& ierr) {
    ierr = 1;
    std::string node(kDeviceNameLength, ' ');
    nodename(node);
    const std::string current = device_text(node);
    const auto box = [](std::string_view text) { uib_write_itout(text, 1, 1, kErrorKind); };

    const std::size_t rbf = key.find("RBF");
    const bool without_question = rbf != std::string::npos;
    if (without_question) std::fill(key.begin() + static_cast<std::ptrdiff_t>(rbf), key.end(), ' ');

    std::vector<Device> devices;
    bool node_found = false;
    const std::string prefix(stripped(key));
    for (std::size_t n = 1; n <= kMaxDevices; ++n) {
        const std::string code = prefix + std::to_string(n);
        std::string value(kDeviceNameLength, ' ');
        std::int64_t status = 0;
        findrv(code, value, false, status);
        if (status != 0) continue;
        const std::string_view v = trimmed(value);
        const std::size_t c1 = v.find(',');
        if (c1 == std::string_view::npos || is_blank(v.substr(0, c1))) continue;
        Device d;
        double number[1] = {0.0};
        std::int64_t got = 0, bad = 0;
        uib_read_values(v.substr(0, c1), true, 1, number, got, bad);
        if (bad != 0 || got < 1) {
            box("**ERROR: Cannot read device number in driver file");
            return;
        }
        d.number = static_cast<std::int64_t>(number[0]);
        const std::string_view after = v.substr(c1 + 1);
        const std::size_t c2 = after.find(',');
        d.name = device_text(after.substr(0, c2));
        if (c2 != std::string_view::npos) d.node = device_text(after.substr(c2 + 1));
        if (d.name.empty()) {
            box("**ERROR: Cannot read device name in driver file");
            return;
        }
        if (d.node.empty()) {
            if (node_found) continue;
            box("**ERROR: Cannot read node name in driver file");
            return;
        }
        if (d.node == current) node_found = true;
        devices.push_back(d);
    }
    if (devices.empty() || !node_found) {
        box("**ERROR: No device available for this node");
        return;
    }
    const Device* first = nullptr;
    std::size_t count = 0;
    for (const Device& d : devices) {
        if (d.node != current) continue;
        if (first == nullptr) first = &d;
        ++count;
    }
    if (devices.size() == 1 || without_question || count == 1) {
        put_text(device_name, first->name);
        device_number = first->number;
        ierr = 0;
        return;
    }
    if (!ask_device(devices, current, *first, "DEVICE2", "**ERROR: Something wrong with device name (5)", true,
                    device_name, device_number)) {
        return;
    }
    ierr = 0;
}

// ---- Point-group question -------------------------------------------------------------------------------

namespace {

constexpr std::size_t kPointGroupTextLength = 80;
constexpr std::size_t kPointGroupOptions = 70;

void fill_point_group_options(std::vector<std::string>& options) {
    options.assign(kPointGroupOptions, std::string(kPointGroupTextLength, ' '));
    std::size_t k = 0;
    const auto add = [&](std::string_view option) { put_text(options[k++], option); };
    for (int n = 1; n <= 22; ++n) {
        add("C" + std::to_string(n));
        add(std::to_string(n));
    }
    for (const char* o : {"CN", "N", "D2", "222", "D3", "32", "D4", "422", "D5", "52", "D6", "622", "D7", "72", "D8",
                          "822", "D9", "92", "TETRAGONAL", "23", "OCTAHEDRAL/CUBIC", "432", "ICOSAHEDRAL", "532",
                          "NONE"}) {
        add(o);
    }
}

// The order N of a cyclic or dihedral group, asked until it is at least 1. Its digits.
std::string ask_order(const std::string& code, std::string_view prompt, std::string& source) {
    std::int64_t n = 0, unused2 = 0, unused3 = 0;
    for (;;) {
        std::string question = fixed(prompt, kPointGroupTextLength);
        input_i(question, n, unused2, unused3, 1, source, code);
        std::int64_t changed = 0;
        bool again = false;
        uib_check_min_int(n, 1, code, 1, 24, changed, again);
        if (!again) break;
    }
    return int_text(n);
}

// Whether the option question of `code` takes its choice without asking: from the answer file
// or from the program arguments "CODE CHOICE".
bool choice_without_asking(const std::string& code) {
    if (answered_from_file(code)) return true;
    std::string path(kProgramPathLength, ' '), first(kUibCodeLength, ' '), second(kUibCodeLength, ' ');
    std::int64_t ierr = 0;
    get_args_of_current_korvex_program(path, first, second, ierr);
    return ierr == 0 && stripped(first) == stripped(code);
}

}  // namespace

void uib_ask_point_group(const std::int64_t& unit, const std::string& question, std::string& group,
                         std::int64_t& ierr) {
    static std::string last_accepted(kPointGroupNameLength, ' ');
    const std::string code = "POINTGROUP_SYMMETRY";
    const std::string default_option = "ICOSAHEDRAL";
    ierr = 0;

    std::string source(kUibQuestionLength, ' ');
    getsfile("lib:uiblib", source);
    const std::string_view given = trimmed(std::string_view(question).substr(0, kPointGroupTextLength));
    const std::string text = fixed(given.empty() ? std::string_view("Point-group symmetry to be used") : given,
                                   kPointGroupTextLength);
    const bool silent = uib_is_silent_question(text);

    std::string normalised(kPointGroupNameLength, ' ');
    std::vector<std::string> options;
    for (;;) {
        fill_point_group_options(options);
        std::string q = text;
        std::string choice(kPointGroupTextLength, ' ');
        inputop(q, options, default_option, choice, source, code);
        lefttext(choice);

        std::string name(kPointGroupTextLength, ' ');
        const std::string_view c = trimmed(choice);
        if (c.substr(0, 4) == "NONE") {
            put_text(name, "C1");
        } else if (c.substr(0, 2) == "CN") {
            put_text(name, "C" + ask_order("C_NFOLD", "Give N (N-fold rotational symmetry) [24]", source));
        } else if (c.substr(0, 2) == "DN") {
            put_text(name, "D" + ask_order("D_NFOLD", "Give N (N-fold rotational symmetry) [24]", source));
        } else if (c.substr(0, 1) == "N") {
            put_text(name, "C" + ask_order("N_SYMM", "Please specify N [24]", source));
        } else {
            name = choice;
        }

        std::int64_t refused = 0;
        schoenvlies(unit, name, normalised, false, refused);
        if (refused == 0) break;

        bool redo = false;
        uib_option_error(choice, code, default_option, redo);
        if (!redo) {
            // GUI wrapper mode with a blank choice: the last accepted name of the run stands.
            normalised = last_accepted;
            break;
        }
        // A silent question, or a choice from the answer file or the program arguments, would be
        // given the same choice again: end as a batch run does.
        if (silent || choice_without_asking(code)) {
            uib_leave_cycle("UIB_ASK_POINT_GROUP");
            ierr = 1;
            put_text(group, trimmed(last_accepted));
            return;
        }
    }
    last_accepted = normalised;
    put_text(group, trimmed(normalised));
    store_default(code, trimmed(normalised));
    ierr = 0;
}

}  // namespace kx
