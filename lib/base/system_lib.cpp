// Program identity, operating system, starting other programs; progress and time marks.

#include "base/system_lib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "base/fortran_format.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_state.h"
#include "dialogue/uiblib.h"

namespace kx {

namespace {

constexpr std::int64_t kTerminal = 6;
constexpr std::size_t kPathLength = 8192;      // program paths and command lines
constexpr std::size_t kArgumentLength = 80;    // each program argument
constexpr std::size_t kTagLength = kUibFileNameLength - 4;  // tag field; room for ".gui"

bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The used part of a text (trailing blanks dropped).
std::string_view trimmed(std::string_view text) {
    return text.substr(0, static_cast<std::size_t>(len_ch(text)));
}

// The used part of a text without its leading blanks.
std::string_view justified(std::string_view text) {
    text = trimmed(text);
    std::size_t first = 0;
    while (first < text.size() && is_blank(text[first])) ++first;
    return text.substr(first);
}

// Writes value into the caller's text, blank-padded and cut at its length.
void put_text(std::string& out, std::string_view value) {
    const std::size_t n = std::min(out.size(), value.size());
    out.replace(0, n, value.substr(0, n));
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), ' ');
}

// A work text of at least `room` characters holding value.
std::string work_text(std::string_view value, std::size_t room) {
    std::string out(std::max(room, value.size()), ' ');
    out.replace(0, value.size(), value);
    return out;
}

void error_lines(std::initializer_list<std::string_view> lines) {
    write_empty(kTerminal);
    for (std::string_view line : lines) write_free(kTerminal, line);
}

std::string exe_extension() {
    std::string ext(8, ' ');
    get_exe_extension(ext);
    return std::string(trimmed(ext));
}

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool file_exists(std::string_view name) {
    std::int64_t exists = 0;
    std::int64_t status = 0;
    f_file_exist(std::string(name), exists, status);
    return exists == 1;
}

// ---- clock -------------------------------------------------------------------------------------

std::optional<fixed_clock> g_fixed_clock;

struct date_time {
    std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

date_time now() {
    date_time t;
    if (g_fixed_clock) {
        t.year = g_fixed_clock->year;
        t.month = g_fixed_clock->month;
        t.day = g_fixed_clock->day;
        t.hour = g_fixed_clock->hour;
        t.minute = g_fixed_clock->minute;
        t.second = g_fixed_clock->second;
        return t;
    }
    std::int64_t status = 0;
    c_date_time_(t.hour, t.minute, t.second, t.year, t.month, t.day, status);
    return t;
}

std::int64_t cpu_mark() {
    if (g_fixed_clock) return g_fixed_clock->cpu_mark;
    std::int64_t value = 0;
    std::int64_t status = 0;
    c_cpu_time_(value, status);
    return value;
}

std::string two_digits(std::int64_t v) { return fmt_i(v, 2, 2); }

std::string date_text(const date_time& t) {
    return two_digits(t.day) + "-" + two_digits(t.month) + "-" + fmt_i(t.year, 4, 4);
}

// hh:mm:ss (8 characters)
std::string time_text(const date_time& t) {
    return two_digits(t.hour) + ":" + two_digits(t.minute) + ":" + two_digits(t.second);
}

// ---- progress counters -------------------------------------------------------------------------

struct bar_state {
    std::int64_t last_item = 0;
    std::int64_t last_percent = 0;
    std::int64_t lines = 0;
};

bar_state g_bar;         // marktime_percentage
bar_state g_bar_older;   // marktime_percentage2 (no item number kept)
std::int64_t g_progress_lines = 0;  // mark_progress
std::string g_process_text;         // marktime2_fraction_on_process

constexpr std::int64_t kCells = 25;

// The integer nearest to x, halves away from zero.
std::int64_t nearest(double x) {
    if (!(x == x)) return 0;
    if (x > 9.0e18) return INT64_MAX;
    if (x < -9.0e18) return INT64_MIN;
    return static_cast<std::int64_t>(std::llround(x));
}

std::int64_t percent_of(std::int64_t i, std::int64_t n) {
    return nearest(100.0 * static_cast<double>(i) / static_cast<double>(n));
}

std::int64_t cells_of(std::int64_t p) { return nearest(static_cast<double>(p) / 4.0); }

std::string percent_field(std::int64_t p) { return " " + fmt_i(p, 3) + "% done"; }

void print_bar(const std::int64_t& unit, const std::string& text, std::int64_t cells,
               std::string_view field) {
    cells = std::clamp<std::int64_t>(cells, 0, kCells);
    std::string_view label = trimmed(text);
    if (label.empty()) label = "Progress";
    std::string line(label);
    line += ": ";
    line.append(static_cast<std::size_t>(cells), '>');
    line.append(static_cast<std::size_t>(kCells - cells), '_');
    line += field;
    marktime2(unit, line);
}

// The first line of a loop: no cell reached reads " < 1% done", otherwise "   1% done".
void print_first_bar(const std::int64_t& unit, const std::string& text, std::int64_t p) {
    if (p == 0) {
        print_bar(unit, text, 0, " < 1% done");
    } else {
        print_bar(unit, text, cells_of(p), "   1% done");
    }
}

std::int64_t decimal_digits(std::int64_t v) {
    std::int64_t d = 1;
    while (v >= 10) {
        v /= 10;
        ++d;
    }
    return d;
}

}  // namespace

// ================================================================================================
// Program identity
// ================================================================================================

void korvex_or_stand_alone_program(bool& exists) {
    filexist("kx:korvex" + exe_extension(), exists, 10);
}

void getsfile(const std::string& name, std::string& file) {
    std::string ext(8, ' ');
    get_fortran_extension(ext);
    std::int64_t ierr = 0;
    defext(name, file, trimmed(ext), ierr);
    if (ierr != 0) error_lines({"**ERROR: Cannot append Fortran extension (GETSFILE)"});
}

void get_process_name(std::string& text, std::int64_t& length) {
    std::int64_t pid = 0;
    c_getpid_(pid);
    const std::string digits = pid > 0 ? std::to_string(pid) : std::string("0");
    const std::size_t keep = std::min(digits.size(), text.size());
    put_text(text, std::string_view(digits).substr(0, keep));
    length = static_cast<std::int64_t>(keep);
}

void nodename(std::string& name) { put_text(name, "MYUNX"); }

// ================================================================================================
// Operating system and run mode
// ================================================================================================

void find_operating_system(std::string& os_class, std::int64_t& version, std::string& platform) {
    struct entry {
        std::string_view system;
        std::string_view platform;
    };
    static constexpr entry kTable[] = {
        {"Linux", "LINUX"},  {"LINUX", "LINUX"},      {"Darwin", "INTEL-MAC"},
        {"DARWIN", "INTEL-MAC"}, {"PPC", "POWERPC-MAC"}, {"IRIX", "SGI"},
        {"HP-UX", "HP"},     {"AIX", "IBM"},          {"SunOS", "SUN"},
        {"SUNOS", "SUN"},    {"OSF", "DEC"},
    };
    put_text(os_class, "UNIX");
    version = 0;

    std::string field(256, ' ');
    std::int64_t length = 0;
    c_getsysname_(field, static_cast<std::int64_t>(field.size()), length);
    const std::string_view system =
        trimmed(std::string_view(field).substr(0, static_cast<std::size_t>(std::clamp<std::int64_t>(
                                                      length, 0, static_cast<std::int64_t>(field.size())))));
    if (system.empty()) {
        error_lines({"**ERROR: Operating system not recognised."});
        write_empty(kTerminal);
        kxret();
    }
    for (const entry& e : kTable) {
        if (system.substr(0, e.system.size()) == e.system) {
            put_text(platform, e.platform);
            return;
        }
    }
    error_lines({"**ERROR: Operating system not recognised: " + std::string(system)});
    write_empty(kTerminal);
    kxret();
}

void get_os(std::string& os_class) {
    std::string found(80, ' ');
    std::string platform(80, ' ');
    std::int64_t version = 0;
    find_operating_system(found, version, platform);
    const std::string_view name = justified(found);
    std::string_view result;
    if (name == "VMS" || name == "VAXVMS") {
        result = "VMS";
    } else if (name == "UNIX" || name == "LINUX") {
        result = "UNIX";
    } else if (name == "MSWINDOWS" || name == "WIN95") {
        result = "MSWINDOWS";
    } else {
        error_lines({"**ERROR: Unknown operating system:" + std::string(name)});
        put_text(os_class, name);
        errline("GET_OS");
        return;
    }
    put_text(os_class, result);
}

void findout(bool& interactive, bool& batch) {
    if (uib4.batch) {
        batch = true;
        interactive = false;
    } else {
        std::int64_t mode = 0;
        c_findout_(mode);
        interactive = mode == 1;
        batch = !interactive;
    }
    uib4.interactive = interactive;
    uib4.batch = batch;
}

void gui_wrapper_exist(bool& flag) {
    bool interactive = false;
    bool batch = false;
    findout(interactive, batch);
    if (batch) {
        flag = false;
        return;
    }
    std::string tag(kTagLength, ' ');
    getermnal(tag);
    flag = file_exists(std::string(justified(tag)) + ".gui");
}

// ================================================================================================
// Starting programs
// ================================================================================================

void spawnjob(std::string& command) {
    lognames(command, command);
    const std::int64_t length = len_ch(command);
    flush_all_units();
    std::int64_t status = 0;
    c_spawnjob_(command, length, status);
    if (status == -1) {
        error_lines({"**ERROR: Cannot spawn job: " + std::string(trimmed(command))});
        errline("SPAWNJOB");
    }
}

void spawnjob(const std::string& command) {
    std::string work = work_text(trimmed(command), kPathLength);
    spawnjob(work);
}

void get_command_line(const std::string& line, std::string& line_out, std::string& program,
                      std::string& arguments) {
    std::string work = work_text(trimmed(line), kPathLength);
    lowercase(work, static_cast<std::int64_t>(work.size()));
    lognames(work, work);
    const std::string_view text = justified(work);

    // The program ends before the first blank behind the last "/" of the line.
    const std::size_t slash = text.rfind('/');
    std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    std::size_t end = start;
    while (end < text.size() && !is_blank(text[end])) ++end;

    std::string prog(text.substr(0, end));
    const std::string ext = exe_extension();
    if (!prog.empty() && !ends_with(prog, ext)) prog += ext;
    std::string rest(justified(text.substr(end)));

    put_text(line_out, prog + std::string(text.substr(end)));
    put_text(program, prog);
    uppercase(rest, static_cast<std::int64_t>(rest.size()));
    put_text(arguments, rest);
}

void clear_terminal() { spawnjob(std::string("clear")); }

void run_program(const std::string& line, std::int64_t& ierr) {
    std::string line_out(kPathLength, ' ');
    std::string program(kPathLength, ' ');
    std::string arguments(kPathLength, ' ');
    get_command_line(line, line_out, program, arguments);

    const std::string_view prog = trimmed(program);
    if (prog.empty() || !file_exists(prog)) {
        error_lines({"**ERROR: Cannot find exe-file: " + std::string(prog),
                     "         You may have to compile the program"});
        ierr = 1;
        return;
    }

    // The first argument ends at the first blank; the rest is the second.
    const std::string_view args = justified(arguments);
    std::size_t cut = 0;
    while (cut < args.size() && !is_blank(args[cut])) ++cut;
    std::string first(kArgumentLength, ' ');
    std::string second(kArgumentLength, ' ');
    put_text(first, args.substr(0, cut));
    put_text(second, justified(args.substr(cut)));
    run_program_two_arguments(program, first, second, ierr);
}

void run_program_two_arguments(const std::string& program, const std::string& argument1,
                               const std::string& argument2, std::int64_t& ierr) {
    const std::string_view given = justified(program);
    if (given.empty()) {
        error_lines({"**ERROR: No program specified (RUN_PROGRAM_TWO_ARGUMENTS)"});
        ierr = 1;
        return;
    }

    std::string path = work_text(given, kPathLength);
    lognames(path, path);
    std::int64_t status = 0;
    defext(std::string(justified(path)), path, exe_extension(), status);
    if (status != 0) {
        error_lines({"**ERROR: Cannot append executable extension (RUN_PROGRAM_TWO_ARGUMENTS)"});
        ierr = 1;
        return;
    }
    const std::string_view resolved = trimmed(path);
    if (!file_exists(resolved)) {
        error_lines({"**ERROR: Cannot find KORVEX executable (RUN_PROGRAM_TWO_ARGUMENTS)",
                     "         Program = " + std::string(resolved)});
        ierr = 1;
        return;
    }

    // The program tested above is the one started: a name without a directory is the file of the
    // working directory, never one found along PATH.
    const std::string started =
        resolved.find('/') == std::string_view::npos ? "./" + std::string(resolved) : std::string(resolved);
    std::string words;
    std::vector<std::int64_t> lengths;
    try {
        words.reserve(started.size() + 2 * kArgumentLength);
        lengths.reserve(3);
        words += started;
        lengths.push_back(static_cast<std::int64_t>(started.size()));
        for (const std::string* argument : {&argument1, &argument2}) {
            std::string_view a = justified(*argument);
            a = a.substr(0, std::min(a.size(), kArgumentLength));
            a = trimmed(a);
            if (a.empty()) continue;
            words += a;
            lengths.push_back(static_cast<std::int64_t>(a.size()));
        }
    } catch (const std::bad_alloc&) {
        error_lines({"**ERROR: Cannot allocate array to hold all program and",
                     "         arguments (RUN_PROGRAM_TWO_ARGUMENTS)"});
        ierr = 1;
        return;
    }

    flush_all_units();
    status = 0;
    run_it_all(words, lengths, static_cast<std::int64_t>(lengths.size()), status);
    if (status == 0) {
        ierr = 0;
        return;
    }

    // The program's name as given, without directory and extension, in capitals.
    std::string name(kPathLength, ' ');
    remove_directory_name(given, name);
    std::string shown(trimmed(name));
    const std::size_t dot = shown.rfind('.');
    if (dot != std::string::npos) shown.erase(dot);
    uppercase(shown, static_cast<std::int64_t>(shown.size()));
    const std::string stars(shown.size() + 41, '*');
    write_empty(kTerminal);
    write_line(kTerminal, " " + stars);
    write_line(kTerminal, " " + (" Program " + shown) + " did not terminate successfully");
    write_line(kTerminal, " " + stars);
    ierr = 1;
}

void print_help_run_batch(const std::int64_t& unit, const std::string& script) {
    const std::string name(trimmed(script));
    const std::string log = (name.empty() ? std::string() : name.substr(0, name.size() - 1)) + "log";
    write_line(unit, "   To run the job on the monitor please use");
    write_line(unit, "   UNIX command:   ./" + name);
    write_empty(unit);
    write_line(unit, "   To run it as a hidden job please use the");
    write_line(unit, "   UNIX command:   ./" + name + " >& " + log + " &");
    write_empty(unit);
    write_line(unit, "   To display all actual results use the");
    write_line(unit, "   UNIX command:   tail -f " + log);
    write_empty(unit);
}

// ================================================================================================
// Date, time and progress marks
// ================================================================================================

void kxdate(std::string& text) { put_text(text, date_text(now())); }

void kxtime(std::string& text) { put_text(text, time_text(now()) + "  "); }

void date_as_integer(std::int64_t& value) {
    const date_time t = now();
    value = t.year * 10000 + t.month * 100 + t.day;
}

void marktime(const std::int64_t& unit, const std::string& text) {
    write_empty(unit);
    marktime2(unit, text);
}

void marktime2(const std::int64_t& unit, const std::string& text) {
    const date_time t = now();
    write_line(unit, " " + date_text(t) + " " + time_text(t) + " ** " + std::string(trimmed(text)));
}

void mark_progress(const std::string& text, const std::int64_t& n) {
    if (g_progress_lines < 2) {
        write_empty(kTerminal);
        ++g_progress_lines;
    }
    write_line(kTerminal, " " + time_text(now()) + "  " + std::string(trimmed(text)) + " : " +
                              fmt_i(n, 0));
}

void marktime_percentage_show_it(const std::int64_t& n, std::int64_t& step) {
    if (n <= 0) {
        step = 0;
        return;
    }
    if (n == 1) {
        step = 1;
        return;
    }
    const std::int64_t m = n / 10;
    if (m == 0) {
        step = 1;
        return;
    }
    std::int64_t v = nearest(std::log10(static_cast<double>(m)));
    if (v % 10 != 0) ++v;
    step = std::max<std::int64_t>(10 * v, 1);
}

void marktime_percentage(const std::int64_t& unit, const std::string& text, const std::int64_t& i,
                         const std::int64_t& n) {
    bar_state& st = g_bar;
    if (i <= st.last_item) {  // a new loop
        st.last_percent = 0;
        st.lines = 0;
    }
    st.last_item = i;
    if (n < 2) return;

    std::int64_t step = 0;
    marktime_percentage_show_it(n, step);
    const std::int64_t p = percent_of(i, n);

    if (i == 1) {
        print_first_bar(unit, text, p);
        ++st.lines;
        return;
    }
    if (i == n && st.lines > 0) {
        print_bar(unit, text, kCells, " 100% done");
        return;
    }
    const std::int64_t gap = n <= 20 ? 1 : 5;
    if (i % step != 0 || p < st.last_percent + gap) return;
    if (p == 0) {
        st.last_percent = 0;
        return;
    }
    const std::int64_t c = cells_of(p);
    if (c >= kCells) {
        if (st.lines > 0) {
            print_bar(unit, text, kCells, i == n ? " 100% done" : "  99% done");
            ++st.lines;
        }
        st.last_percent = p;
        return;
    }
    print_bar(unit, text, c, percent_field(p));
    ++st.lines;
    st.last_percent = p;
}

void marktime_percentage2(const std::int64_t& unit, const std::string& text, const std::int64_t& i,
                          const std::int64_t& n) {
    bar_state& st = g_bar_older;
    if (n < 2) return;

    std::int64_t step = 0;
    marktime_percentage_show_it(n, step);
    const std::int64_t p = percent_of(i, n);

    if (i == 1) {
        print_first_bar(unit, text, p);
        ++st.lines;
        return;
    }
    if (st.lines > 0 && i == n) {
        print_bar(unit, text, kCells, " 100% done");
        return;
    }
    if (i % step != 0 || p <= st.last_percent || p == 0) return;
    const std::int64_t c = cells_of(p);
    if (c >= kCells) {
        print_bar(unit, text, kCells, "  99% done");
    } else {
        print_bar(unit, text, c, percent_field(p));
    }
    ++st.lines;
    st.last_percent = p;
}

void marktime2_fraction_on_process(const std::int64_t& unit, const std::int64_t& process,
                                   const std::int64_t& nprocesses, const double& fraction,
                                   const std::int64_t& i, const std::int64_t& first,
                                   const std::int64_t& last) {
    if (!(fraction > 0.0)) return;
    if (process > 0) {
        // Process numbers run up to nprocesses - 1; a single process still needs one digit.
        const std::int64_t width = decimal_digits(std::max<std::int64_t>(1, nprocesses - 1));
        g_process_text = fmt_i(process, width);
    }
    const std::int64_t done = i - first + 1;
    const double chunk_real = std::ceil(static_cast<double>(last - first + 1) * fraction);
    if (!(chunk_real >= 1.0) || chunk_real > 9.0e18) return;  // no image to count
    const std::int64_t chunk = static_cast<std::int64_t>(chunk_real);
    if (done % chunk != 0) return;
    const double share = static_cast<double>(done / chunk) * fraction * 100.0;
    const std::int64_t percent =
        static_cast<std::int64_t>(std::clamp(share, -1.0e18, 1.0e18));
    if (percent == 100) return;
    marktime2(unit, fmt_i(percent, 2) + "% of images handled in process " + g_process_text);
}

void starttime(std::int64_t& mark) { mark = cpu_mark(); }

void secondhs(std::int64_t& mark) { mark = cpu_mark(); }

void typcputim(const std::int64_t& start) {
    const std::int64_t seconds = (cpu_mark() - start) / 10000;
    const std::int64_t minutes = seconds / 60;
    const std::int64_t rest = seconds % 60;
    write_empty(kTerminal);
    write_line(kTerminal, "CPU time:" + fmt_i(minutes, 4) + " min " +
                              fmt_f(static_cast<double>(rest), 5, 2) + " sec");
    write_empty(kTerminal);
}

void swait(const std::int64_t& seconds) {
    std::int64_t unit = 1;
    c_swait_(seconds, unit);
}

void swait_extended(const std::int64_t& mode, const std::int64_t& count) {
    std::int64_t unit = mode;
    c_swait_(count, unit);
}

// ================================================================================================
// Test support
// ================================================================================================

void set_fixed_clock(const fixed_clock* clock) {
    if (clock) {
        g_fixed_clock = *clock;
    } else {
        g_fixed_clock.reset();
    }
}

void reset_progress_marks() {
    g_bar = bar_state{};
    g_bar_older = bar_state{};
    g_progress_lines = 0;
    g_process_text.clear();
}

}  // namespace kx
