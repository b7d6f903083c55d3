// Message boxes, refused answers and question records; the stored defaults; the clean end of a run.
#include "dialogue/uiblib.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <vector>

#include "base/fortran_format.h"
#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_state.h"
#include "dialogue/zuno_lib.h"
#include "imagefile/imagelib.h"

namespace kx {

namespace {

// Keeps a program's stored answers in memory and on disk, deals with refused answers and ends the
// run. df_load names the defaults file and fills the shared table in default_answers_module, so it
// has to run before the table is read or dumped; df_get and its variants read the table, df_set
// changes it in memory, and df_dump merges the changes into the file. A refused answer first has
// its default replaced and dumped, and then the run mode decides between asking again and ending.
// The defaults file and the shell's "_korvex.dff" are both replaced through write_replacing_file,
// so a failed write leaves the old contents in place. Messages pass through uib_write_itout, which
// prints plain lines or, under the front end, tagged records.
constexpr std::string_view kNoDefault = "_no_default_";
constexpr std::int64_t kDefaultsUnit = 71;       // preferred unit of the defaults files
constexpr std::size_t kValueMax = 512;           // longest value df_get hands out
constexpr std::size_t kShellDefaultsLine = 200;  // line length of "_korvex.dff"

// The text up to its last non-blank character.
std::string_view trimmed(std::string_view s) {
    return s.substr(0, static_cast<std::size_t>(len_ch(s)));
}

// The text without leading and trailing blanks.
std::string_view stripped(std::string_view s) {
    s = trimmed(s);
    std::size_t b = 0;
    while (b < s.size() && static_cast<unsigned char>(s[b]) <= 32) ++b;
    return s.substr(b);
}

bool is_blank(std::string_view s) { return len_ch(s) == 0; }

// Copies `src` into the fixed-length text `dst`, blank-padded and cut at its length.
void put_text(std::string& dst, std::string_view src) {
    // Uses memcpy, so `src` must not lie inside `dst`. The length of `dst` never changes: callers
    // size the text first and a longer `src` is cut.
    const std::size_t n = std::min(dst.size(), src.size());
    std::memcpy(dst.data(), src.data(), n);
    std::fill(dst.begin() + static_cast<std::ptrdiff_t>(n), dst.end(), ' ');
}

// The code of a defaults entry: the text before its first ":", trailing blanks dropped.
// A line without ":" has no code (empty result, `has` false).
std::string_view entry_code(std::string_view entry, bool& has) {
    // The first colon ends the code, so a value may hold colons of its own: "AB :  x:y" has the
    // code "AB". Leading blanks stay part of the code. The result is a view into `entry` and lives
    // only as long as that text.
    const std::size_t colon = entry.find(':');
    has = colon != std::string_view::npos;
    if (!has) return {};
    return trimmed(entry.substr(0, colon));
}

// The first table entry whose code equals the trimmed code, -1 when none.
std::int64_t find_entry(std::string_view code) {
    const std::string_view want = trimmed(code);
    // A blank code matches nothing, not even an entry that starts with ":".
    if (want.empty()) return -1;
    // numentries is a public field, so it is limited to the table's size before it serves as a
    // loop bound.
    const std::int64_t n = std::clamp<std::int64_t>(default_answers_module.numentries, 0,
                                                    static_cast<std::int64_t>(kDffMaxEntries));
    for (std::int64_t i = 0; i < n; ++i) {
        bool has = false;
        const std::string_view c = entry_code(default_answers_module.deftabel[static_cast<std::size_t>(i)], has);
        if (has && c == want) return i;
    }
    return -1;
}

// The table as it was when loaded or last written, to tell which entries this run changed.
std::vector<std::string>& table_as_stored() {
    static std::vector<std::string> stored;
    return stored;
}

// Takes the current table as the new baseline for entry_changed. It belongs after a load and after
// a successful write only; calling it elsewhere would make df_dump treat unsaved changes as
// already stored.
void remember_table() {
    std::vector<std::string>& stored = table_as_stored();
    const std::int64_t n = std::clamp<std::int64_t>(default_answers_module.numentries, 0,
                                                    static_cast<std::int64_t>(kDffMaxEntries));
    stored.assign(default_answers_module.deftabel.begin(), default_answers_module.deftabel.begin() + n);
}

bool entry_changed(std::size_t i) {
    const std::vector<std::string>& stored = table_as_stored();
    // A row beyond the baseline was added by this run. The others are compared as full padded
    // text, so spacing counts too: "X: 5" set to 5 becomes "X:  5" and is seen as changed.
    return i >= stored.size() || stored[i] != default_answers_module.deftabel[i];
}

// The two calls form one message of two lines; the numbers 1 of 2 and 2 of 2 let the front end's
// record carry a single header.
void warning_box(std::string_view first, std::string_view second) {
    uib_write_itout(first, 1, 2, "WARNING");
    uib_write_itout(second, 2, 2, "WARNING");
}

void print_redo_and_stop() {
    // The "REDO:" record tells the front end that the question has to be put again. Exit code 0
    // marks this as a normal end, unlike the code 1 that a refused answer gives in batch mode.
    write_free(6, "REDO:");
    stop_process(0);
}

// ---- The temporary file of a rewrite, removed when the program is ended meanwhile ---------

// A hang-up (the front end closes the terminal of a failed run), an interrupt or a termination
// between the temporary file's creation and its rename would leave it behind: the handler removes
// it (unlink is async-signal-safe; the name waits in a static buffer), puts back what the signal
// did before and sends it again, so that it ends the program as it would have.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGTERM};
constexpr std::size_t kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
// One name for the whole process, so only one pending_temporary_file may be alive at a time; a
// second would overwrite the name of the first.
char pending_temporary[4096];
// The type a signal handler may share with the code it interrupts. It is set to 1 only after the
// name is complete, so the handler never reads a half-written name.
volatile std::sig_atomic_t pending_set = 0;
struct sigaction ending_before[kEndingSignalCount];
// True only while this code's own handler is installed for that signal, which tells both the
// handler and done() which earlier actions to put back.
bool ending_caught[kEndingSignalCount];

extern "C" void remove_pending_temporary(int signal_number) {
    // The calls below may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    if (pending_set != 0) {
        ::unlink(pending_temporary);
        pending_set = 0;
    }
    // The earlier action has to be back before the signal is raised again; otherwise the raise
    // would lead into this handler once more instead of ending the program.
    for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
        if (kEndingSignals[i] != signal_number || !ending_caught[i]) continue;
        ::sigaction(signal_number, &ending_before[i], nullptr);
        ending_caught[i] = false;
    }
    ::raise(signal_number);   // delivered once the handler returns, as before
    errno = saved;
}

// Marks `name` as the pending temporary file for its lifetime; signals the program ignores stay
// ignored.
class pending_temporary_file {
public:
    explicit pending_temporary_file(const std::string& name) {
        // An empty name means that no temporary file was created. Nothing is installed then, and
        // done() finds no caught signal to restore.
        if (name.empty() || name.size() >= sizeof pending_temporary) return;
        std::memcpy(pending_temporary, name.c_str(), name.size() + 1);
        pending_set = 1;
        struct sigaction action {};
        action.sa_handler = remove_pending_temporary;
        sigemptyset(&action.sa_mask);
        // While the handler runs for one of the three signals the other two wait, so it cannot be
        // interrupted by itself in the middle of the removal.
        for (const int s : kEndingSignals) sigaddset(&action.sa_mask, s);
        for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
            ending_caught[i] = false;
            if (::sigaction(kEndingSignals[i], nullptr, &ending_before[i]) != 0) continue;
            // A program started with hang-ups ignored, as under nohup, must keep running through
            // them. sa_handler may be compared only when SA_SIGINFO is not set, since otherwise
            // the other handler field is in use.
            if ((ending_before[i].sa_flags & SA_SIGINFO) == 0 && ending_before[i].sa_handler == SIG_IGN) continue;
            ending_caught[i] = ::sigaction(kEndingSignals[i], &action, nullptr) == 0;
        }
    }
    // The temporary file is renamed or removed: it is no longer pending. The signals wait while
    // the name is cleared, so that the handler never removes a file of that name made later.
    void done() {
        sigset_t ending, before;
        sigemptyset(&ending);
        for (const int s : kEndingSignals) sigaddset(&ending, s);
        ::sigprocmask(SIG_BLOCK, &ending, &before);
        // May run twice, once by an explicit call and once from the destructor: the second pass
        // finds the flag at 0 and no caught signal, and changes nothing.
        pending_set = 0;
        for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
            if (ending_caught[i]) ::sigaction(kEndingSignals[i], &ending_before[i], nullptr);
            ending_caught[i] = false;
        }
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
    }
    ~pending_temporary_file() { done(); }
    // The name and the saved actions are shared by the process, so a copy going out of scope would
    // end the protection while the first object still needs it.
    pending_temporary_file(const pending_temporary_file&) = delete;
    pending_temporary_file& operator=(const pending_temporary_file&) = delete;
};

}  // namespace

// ---- Rewriting a file through a temporary file in its directory ----------------------------

replace_status write_replacing_file(const std::string& path, const std::function<bool(std::FILE*)>& writer) {
    // The temporary file goes into the target's own directory because rename replaces a file in
    // one step only within a file system. For "run/_fx.dff" the template is "run/._fx.dff.XXXXXX";
    // without a slash the directory part is empty and the working directory is used.
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string tmp = dir + "." + base + ".XXXXXX";
    // The signals wait from the creation until the name is pending, so that none falls between.
    sigset_t ending, before;
    sigemptyset(&ending);
    for (const int s : kEndingSignals) sigaddset(&ending, s);
    ::sigprocmask(SIG_BLOCK, &ending, &before);
    // mkstemp writes the chosen letters over the X's in `tmp`, so from here on `tmp` holds the
    // real file name.
    const int fd = ::mkstemp(tmp.data());
    pending_temporary_file pending(fd >= 0 ? tmp : std::string());
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) return replace_status::open_failed;

    // mkstemp gives access to the owner alone, and the rename would pass that on to the target.
    // The new file therefore takes the permission bits of the file it replaces.
    mode_t mode = 0;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is set to 0 and put back at once. A new
        // file then gets the usual permissions: with mask 022, 0666 becomes 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    (void)::fchmod(fd, mode);

    std::FILE* f = ::fdopen(fd, "w");
    // fdopen takes over the descriptor only when it succeeds, so on failure it has to be closed
    // here.
    if (f == nullptr) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return replace_status::open_failed;
    }
    // Each step runs only when the one before succeeded, but the stream is closed in every case. A
    // writer returning false is enough to drop the temporary file and keep the target as it was.
    bool ok = writer(f);
    ok = ok && std::fflush(f) == 0 && std::ferror(f) == 0;
    // The data must reach the disk before the rename; otherwise a system crash could leave the
    // target's name on an incomplete file.
    ok = ok && ::fsync(::fileno(f)) == 0;
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        ::unlink(tmp.c_str());
        // close_failed is reported only when everything up to the close went well; an earlier
        // failure counts as write_failed even if the close fails too.
        return ok ? replace_status::close_failed : replace_status::write_failed;
    }
    ::sigprocmask(SIG_BLOCK, &ending, &before);
    // For the three signals the rename and the clearing of the name are one step. When the rename
    // fails, the temporary file is removed and the target still has its old contents.
    const bool renamed = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!renamed) ::unlink(tmp.c_str());
    pending.done();
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    return renamed ? replace_status::ok : replace_status::write_failed;
}

namespace {

bool put_line(std::FILE* f, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fputc('\n', f) != EOF;
}

// Reads the start of the next line of `in`: at most `head_max` characters, without the line
// end, into `head`. `at_end` tells whether the whole line was read. Returns false at the end of
// the file before any character or on a read error (`error` set).
bool read_line_head(std::FILE* in, std::string& head, std::size_t head_max, bool& at_end, bool& error) {
    head.clear();
    at_end = false;
    error = false;
    // Tells an empty line from the end of the file: a bare line end returns true with an empty
    // head, while the end before any character returns false. A last line without a line end is
    // still delivered.
    bool any = false;
    while (head.size() < head_max) {
        const int c = std::getc(in);
        if (c == EOF) {
            error = std::ferror(in) != 0;
            at_end = true;
            return any && !error;
        }
        any = true;
        if (c == '\n') {
            at_end = true;
            return true;
        }
        head.push_back(static_cast<char>(c));
    }
    // Is the line complete at exactly head_max characters?
    const int c = std::getc(in);
    // With head_max 540, a line of exactly 540 characters is complete here. For one of 541 the
    // last character is pushed back, at_end stays false, and the caller must deal with the rest
    // through copy_line_rest before reading the next head.
    if (c == '\n' || c == EOF) {
        error = c == EOF && std::ferror(in) != 0;
        at_end = true;
        return !error;
    }
    std::ungetc(c, in);
    return true;
}

// Copies the rest of the current line of `in` to `out` (nullptr: skips it), without the line end.
bool copy_line_rest(std::FILE* in, std::FILE* out) {
    for (;;) {
        const int c = std::getc(in);
        // The end of the file also ends the line; only a read error makes it a failure.
        if (c == EOF) return std::ferror(in) == 0;
        if (c == '\n') return true;
        if (out != nullptr && std::putc(c, out) == EOF) return false;
    }
}

// ---- Free-form numbers of stored values --------------------------------------------------------

// Reads the first item of a stored part as a number; false when it is none.
bool read_number(std::string_view part, bool real, double& value) {
    part = stripped(part);
    std::size_t end = 0;
    while (end < part.size() && part[end] != ' ' && part[end] != '/' && part[end] != '\t') ++end;
    // The item ends at a blank, a tab or "/", so "12 cells" reads as 12 and "3/4" as 3.
    std::string item(part.substr(0, end));
    if (item.empty()) return false;
    if (real) {
        // These words hold no digits and would fail the digit check below, so they are taken
        // first, with or without a sign and in either case.
        std::string lower = item;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string body = lower[0] == '+' || lower[0] == '-' ? lower.substr(1) : lower;
        if (body == "nan" || body == "inf" || body == "infinity") {
            value = std::strtod(lower.c_str(), nullptr);
            return true;
        }
        // digits [. digits] [exponent letter e/d/q, sign, digits]
        std::size_t i = 0;
        // Counts the digits on both sides of the point together, so "5." and ".5" are numbers
        // while "." and "+" are not.
        std::size_t digits = 0;
        if (i < item.size() && (item[i] == '+' || item[i] == '-')) ++i;
        while (i < item.size() && std::isdigit(static_cast<unsigned char>(item[i]))) ++i, ++digits;
        if (i < item.size() && item[i] == '.') {
            ++i;
            while (i < item.size() && std::isdigit(static_cast<unsigned char>(item[i]))) ++i, ++digits;
        }
        if (digits == 0) return false;
        if (i < item.size()) {
            const char e = static_cast<char>(std::tolower(static_cast<unsigned char>(item[i])));
            if (e != 'e' && e != 'd' && e != 'q') return false;
            // strtod knows only "e" as the decimal exponent letter, so the Fortran letters are
            // rewritten: "1.5d3" becomes "1.5e3" and gives 1500. Checking the form first also
            // keeps out what strtod alone would accept, such as the hexadecimal "0x10".
            item[i] = 'e';
            ++i;
            if (i < item.size() && (item[i] == '+' || item[i] == '-')) ++i;
            std::size_t edigits = 0;
            while (i < item.size() && std::isdigit(static_cast<unsigned char>(item[i]))) ++i, ++edigits;
            if (edigits == 0 || i != item.size()) return false;
        }
        value = std::strtod(item.c_str(), nullptr);
        return true;
    }
    std::size_t i = 0;
    if (item[0] == '+' || item[0] == '-') i = 1;
    if (i == item.size()) return false;
    // An integer item may hold nothing but digits after its sign: "1.5" is refused here, not
    // rounded.
    for (std::size_t k = i; k < item.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(item[k]))) return false;
    }
    errno = 0;
    const long long v = std::strtoll(item.c_str(), nullptr, 10);
    value = static_cast<double>(v);  // out of range: saturated by strtoll
    return true;
}

// The nearest integer of a value, saturated at the 64-bit range; NaN gives 0.
std::int64_t nearest_integer(double v) {
    if (std::isnan(v)) return 0;
    // The limit is 2 to the power 63, one more than the largest 64-bit integer, which a double
    // cannot hold exactly. A stored "99999999999999999999" is saturated by strtoll, becomes this
    // limit as a double and is turned back into the largest integer here; llround has no defined
    // result for it.
    if (v >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::llround(v));
}

// Splits a stored value into three parts at commas: empty or unreached parts become
// "_no_default_"; `rest` gets what follows the third part's comma.
void split_value(std::string_view value, std::string parts[3], std::string& rest) {
    // "5,,7,x" gives the parts "5", "_no_default_" and "7" and the rest "x"; "5" alone gives "5",
    // two times "_no_default_" and an empty rest. The parts are copies, so a caller may overwrite
    // the text behind `value` afterwards.
    std::string_view r = value;
    rest.clear();
    for (int k = 0; k < 3; ++k) {
        r = stripped(r);
        if (r.empty()) {
            parts[k] = std::string(kNoDefault);
            continue;
        }
        const std::size_t comma = r.find(',');
        std::string_view part = comma == std::string_view::npos ? r : r.substr(0, comma);
        r = comma == std::string_view::npos ? std::string_view() : r.substr(comma + 1);
        part = trimmed(part);
        parts[k] = part.empty() ? std::string(kNoDefault) : std::string(part);
    }
    rest = std::string(stripped(r));
}

}  // namespace

// ---- Message boxes --------------------------------------------------------------------------

std::string uib_record_tag(std::string_view kind) {
    std::size_t b = 0;
    while (b < kind.size() && kind[b] == ' ') ++b;
    if (b == kind.size()) return {};
    // Only the first non-blank character decides, and only as a capital: "W" and "WARNING" give
    // the same tag. An empty result makes uib_write_itout print no record under the front end.
    switch (kind[b]) {
        case 'C': return "COMMENT:";
        case 'E': return "ERROR:";
        case 'F': return "FATAL:";
        case 'I': return "INFO:";
        case 'M': return "MODE:";
        case 'W': return "WARNING:";
        default: return {};
    }
}

void uib_write_itout(const std::string& line, std::int64_t& i, std::int64_t& n, std::string& kind) {
    // The arguments are changed for the caller as well: `kind` is left-justified, and `i` and `n`
    // are raised to at least 1.
    lefttext(kind);
    // In the first question pass errors and warnings are dropped; the other kinds still go out.
    if (uib3.first_pass && !kind.empty() && (kind[0] == 'E' || kind[0] == 'W')) return;
    if (n < 1) n = 1;
    if (i < 1) i = 1;

    std::int64_t in = 5, out = 6;
    getiolun(in, out);
    bool gui = false;
    gui_wrapper_exist(gui);
    const std::string_view used = trimmed(line);
    // An empty line is written as one blank, so a record always has the number of lines it
    // announces.
    const std::string_view text = used.empty() ? std::string_view(" ") : used;

    // Without the front end the line is printed as it is; kind, `i` and `n` have no influence on
    // it.
    if (!gui) {
        write_line(out, text);
        return;
    }
    // The header has announced `n` lines, so a line beyond that would not belong to the record.
    if (i > n) return;
    const std::string tag = uib_record_tag(kind);
    if (tag.empty()) return;
    if (i == 1) {
        write_free(out, tag);
        write_free(out, ld_integer(n, 8));
    }
    write_free(out, text);
}

void uib_write_itout(std::string_view line, std::int64_t i, std::int64_t n, std::string_view kind) {
    // The main version changes its arguments, so this one hands it copies; callers can then pass
    // literals.
    const std::string l(line);
    std::string k(kind);
    uib_write_itout(l, i, n, k);
}

void uib_write_bline(const std::int64_t& /*dummy*/) { write_empty(6); }

// ---- Refused answers ----------------------------------------------------------------------------

void uib_error(bool& redo, const std::string& code) {
    bool interactive = false, accumulate = false, batch = false;
    get_inter_acc(interactive, accumulate, batch);

    // The default is replaced and written to disk before anything else, because most ways below
    // end the program; the next run would otherwise load the refused answer as its default.
    df_set(code, std::string(kNoDefault));
    df_dump();

    // Steps back over the refused answer's record, so that the next answer takes its place. The
    // answer file and, further down, the add file are treated in the same way.
    if (mpi_module.lun_mpi > 0) backspace(mpi_module.lun_mpi);
    zuno_take_back(code);

    bool gui = false;
    gui_wrapper_exist(gui);
    if (uib3.first_pass || gui) {
        redo = false;
        print_redo_and_stop();
    }
    // Nobody can correct an answer in batch mode, so the run ends with exit code 1. Under the
    // front end it has already ended above, with exit code 0.
    if (batch) stop_process(1);
    if (interactive) {
        redo = true;
        // The add file is stepped back only where the program asks again, and only in the modes
        // that record answers into it.
        if ((accumulate || uib1.shadow) && uib1.lun_add > 0) backspace(uib1.lun_add);
        return;
    }
    redo = false;
    errline("UIB_ERROR");
}

void uib_option_error(std::string& answer, const std::string& code, const std::string& default_text,
                      bool& redo) {
    bool interactive = false, accumulate = false, batch = false;
    get_inter_acc(interactive, accumulate, batch);
    bool gui = false;
    gui_wrapper_exist(gui);

    const std::string_view given = stripped(answer);
    // An empty answer or "_no_default_" is no wrong option under the front end: the routine
    // returns without a message and leaves the stored default alone. Elsewhere it is blanked and
    // then refused like any other. `given` is a view into `answer` and must not be used after the
    // fill.
    if (given.empty() || given == kNoDefault) {
        if (gui) {
            redo = false;
            return;
        }
        std::fill(answer.begin(), answer.end(), ' ');
    }

    // Unlike uib_error, this stores the caller's default for the code, so the next attempt is
    // offered a usable value. It is dumped at once because the program may end below.
    df_set(code, std::string(stripped(default_text)));
    df_dump();

    // The first pass ends before the message and before any answer file is stepped back.
    if (uib3.first_pass) {
        redo = false;
        print_redo_and_stop();
    }

    uib_write_itout(" ", 1, 2, "ERROR");
    uib_write_itout("**ERROR: Option specified incorrectly", 2, 2, "ERROR");
    zuno_take_back(code);
    if ((accumulate || uib1.shadow) && uib1.lun_add > 0) backspace(uib1.lun_add);

    gui_wrapper_exist(gui);
    if (gui) {
        redo = false;
        print_redo_and_stop();
    }
    if (batch) stop_process(1);
    if (interactive) {
        redo = true;
        return;
    }
    std::fill(answer.begin(), answer.end(), ' ');
    redo = false;
    errline("UIB_OPTION_ERROR");
}

void set_uib4_common(std::int64_t& ierr) {
    // Switches to pure batch mode; gui_wrapper keeps its value, and `ierr` is always 0.
    uib4.interactive = false;
    uib4.accumulate = false;
    uib4.batch = true;
    ierr = 0;
}

// ---- Stored defaults ------------------------------------------------------------------------------

void df_load(const std::string& progname) {
    DefaultAnswersModule& dm = default_answers_module;
    std::string_view source = std::string_view(progname).substr(0, std::min<std::size_t>(progname.size(), 508));
    source = trimmed(source);
    // Only the part after the colon names the file: "fx2fx:fx2fx" gives "_fx2fx" and with the
    // extension "_fx2fx.dff".
    const std::size_t colon = source.find(':');
    if (colon != std::string_view::npos) source = source.substr(colon + 1);
    std::string name = "_" + std::string(stripped(source));

    std::string file(kDffFileNameLength, ' ');
    std::int64_t ierr = 0;
    defext(name, file, ".dff", ierr);
    if (ierr != 0) {
        uib_write_itout("**WARNING: Cannot append DFF extension (DF_LOAD)", 1, 1, "WARNING");
        return;
    }
    dm.file_dff = file;
    // The table and its baseline are emptied before the file is looked at. If the file is missing
    // or cannot be opened, each entry set later then counts as new.
    dm.numentries = 0;
    remember_table();

    const std::string path(trimmed(dm.file_dff));
    std::int64_t exists = 0, status = 0;
    f_file_exist(path, exists, status);
    // Without a file the table stays unloaded: df_get answers "_no_default_" and df_dump writes
    // nothing until df_set adds a first entry.
    dm.loaded = exists == 1;
    if (!dm.loaded) return;

    std::int64_t unit = kDefaultsUnit;
    open_text(unit, path, "UNKNOWN", true, true, ierr);
    if (ierr != 0) {
        warning_box("**WARNING: Cannot open DFF file (DF_LOAD)", "           File = " + path);
        return;
    }
    // One entry a line; a longer line is cut at the entry length, lines beyond the last entry
    // are not read (and stay in the file).
    std::string line(kDffEntryLength, ' ');
    bool read_error = false;
    while (dm.numentries < static_cast<std::int64_t>(kDffMaxEntries)) {
        std::int64_t ios = 0;
        read_line(unit, line, ios);
        // -1 is the end of the file. Any other non-zero status is a read error; the entries read
        // before it stay in use.
        if (ios == -1) break;
        if (ios != 0) {
            read_error = true;
            break;
        }
        dm.deftabel[static_cast<std::size_t>(dm.numentries)] = line;
        ++dm.numentries;
    }
    close_unit(unit);
    // From here on only changes made after the load count as this run's own.
    remember_table();
    if (read_error) warning_box("**WARNING: Cannot read DFF file (DF_LOAD)", "          File = " + path);
}

void df_dump(const std::int64_t& /*dummy*/) {
    DefaultAnswersModule& dm = default_answers_module;
    if (!dm.loaded || dm.numentries <= 0 || is_blank(dm.file_dff)) return;
    const std::size_t count = static_cast<std::size_t>(
        std::min<std::int64_t>(dm.numentries, static_cast<std::int64_t>(kDffMaxEntries)));
    const std::string path(stripped(dm.file_dff));
    const std::string file_line = "           File = " + path;

    // The lines of the file as it is now: an entry of the table replaces the first line of its
    // code when this run changed it; every other line is kept as it is. Entries whose code the
    // file does not hold follow at the end.
    std::FILE* old = std::fopen(path.c_str(), "r");
    // A missing file is normal and gets created. With any other error the rewrite must not go on,
    // since the lines that could not be read would be lost from the new file.
    if (old == nullptr && errno != ENOENT) {
        warning_box("**WARNING: Cannot open DFF file (DF_DUMP)", file_line);
        return;
    }
    // Codes already dealt with. A second line of the same code is therefore copied unchanged, and
    // no entry is written twice. The transparent comparison lets a string_view be looked up
    // directly.
    std::set<std::string, std::less<>> done;
    auto write_entry = [](std::FILE* f, const std::string& entry) {
        const std::string_view t = trimmed(entry);
        return put_line(f, t.empty() ? std::string_view(" ") : t);
    };
    // If the file holds A, B and C and this run has changed B and added D, the result is A as it
    // stands, the new B, C as it stands, then D. The file is read afresh here, so what another run
    // has stored since the load survives, except for codes that this run changed too.
    const replace_status st = write_replacing_file(path, [&](std::FILE* f) {
        if (old != nullptr) {
            std::string head;
            for (;;) {
                // The head holds the code of every entry the table can hold; the rest of a
                // longer line is copied through or skipped.
                bool at_end = false, error = false;
                if (!read_line_head(old, head, kDffEntryLength, at_end, error)) {
                    if (error) return false;
                    break;
                }
                std::string_view h = head;
                if (!h.empty() && h.back() == '\r') h.remove_suffix(1);
                bool has = false;
                const std::string_view code = entry_code(h, has);
                std::int64_t idx = -1;
                // Lines without a code, and codes met before, keep the index -1 and are copied as
                // they are.
                if (has && !code.empty() && done.find(code) == done.end()) idx = find_entry(code);
                bool keep_line = true;
                if (idx >= 0) {
                    done.emplace(code);
                    keep_line = !entry_changed(static_cast<std::size_t>(idx));
                }
                if (keep_line) {
                    // Copies the head and then the part beyond 540 characters, so long lines are
                    // not shortened. The line end is written separately, which also completes a
                    // last line that had none.
                    if (std::fwrite(head.data(), 1, head.size(), f) != head.size()) return false;
                    if (!at_end && !copy_line_rest(old, f)) return false;
                    if (std::fputc('\n', f) == EOF) return false;
                } else {
                    if (!at_end && !copy_line_rest(old, nullptr)) return false;
                    if (!write_entry(f, dm.deftabel[static_cast<std::size_t>(idx)])) return false;
                }
            }
        }
        // What is left are the entries whose code no line of the file had, in table order.
        for (std::size_t i = 0; i < count; ++i) {
            bool has = false;
            const std::string_view code = entry_code(dm.deftabel[i], has);
            if (!has || code.empty() || done.find(code) != done.end()) continue;
            done.emplace(code);
            if (!write_entry(f, dm.deftabel[i])) return false;
        }
        return true;
    });
    if (old != nullptr) std::fclose(old);
    switch (st) {
        case replace_status::ok:
            // Only a successful write moves the baseline. After a failure the changes still count
            // as unsaved, and the next df_dump tries them again.
            remember_table();
            break;
        case replace_status::open_failed:
            warning_box("**WARNING: Cannot open DFF file (DF_DUMP)", file_line);
            break;
        case replace_status::write_failed:
            warning_box("**WARNING: Cannot write to DFF file (DF_DUMP)", file_line);
            break;
        case replace_status::close_failed:
            warning_box("**WARNING: Cannot close DFF file (DF_DUMP)", file_line);
            break;
    }
}

void df_get(const std::string& code, std::string& value) {
    const DefaultAnswersModule& dm = default_answers_module;
    std::fill(value.begin(), value.end(), ' ');
    // Two answers mean "nothing stored": "_no_default_" when there is no table at all, and blank
    // when the table exists but the code is blank, unknown or has too long a value.
    if (!dm.loaded || dm.numentries <= 0) {
        put_text(value, kNoDefault);
        return;
    }
    if (is_blank(code)) return;
    const std::int64_t idx = find_entry(code);
    if (idx < 0) return;
    const std::string& entry = dm.deftabel[static_cast<std::size_t>(idx)];
    const std::string_view v = stripped(std::string_view(entry).substr(entry.find(':') + 1));
    // A value of more than 512 characters is not cut but treated as absent, since a shortened
    // answer could mean something else.
    if (v.size() > kValueMax) return;
    put_text(value, v);
}

void df_set(const std::string& code, const std::string& value) {
    DefaultAnswersModule& dm = default_answers_module;
    if (is_blank(code)) return;
    const std::string_view v = trimmed(value);
    const std::int64_t idx = find_entry(code);
    if (idx >= 0) {
        std::string& entry = dm.deftabel[static_cast<std::size_t>(idx)];
        // The row keeps its place and its own text up to the colon; only the value is replaced.
        // The new text is built apart because the row is blanked before it is filled.
        std::string updated = entry.substr(0, entry.find(':') + 1);
        updated += "  ";
        updated += v;
        entry.assign(kDffEntryLength, ' ');
        put_text(entry, updated);
        return;
    }
    // Without this flag df_get and df_dump would pass over an entry added when no defaults file
    // existed.
    dm.loaded = true;
    // A full table takes no further code, but the 200 present ones can still be changed above.
    if (dm.numentries >= static_cast<std::int64_t>(kDffMaxEntries)) return;
    if (dm.numentries < 0) dm.numentries = 0;
    std::string added(trimmed(code));
    added += ":  ";
    added += v;
    std::string& entry = dm.deftabel[static_cast<std::size_t>(dm.numentries)];
    entry.assign(kDffEntryLength, ' ');
    put_text(entry, added);
    ++dm.numentries;
}

void df_get_cut(const std::string& code, std::string& rest, std::string& part1, std::string& part2,
                std::string& part3, std::int64_t& ierr) {
    const DefaultAnswersModule& dm = default_answers_module;
    ierr = 0;
    std::string* parts[3] = {&part1, &part2, &part3};
    if (!dm.loaded || dm.numentries <= 0) {
        // With no table, `rest` receives the whole triple. With a table and an unknown code, the
        // parts also become "_no_default_" but `rest` stays blank.
        put_text(rest, "_no_default_,_no_default_,_no_default_");
        for (std::string* p : parts) put_text(*p, kNoDefault);
        return;
    }
    std::string value(kDffEntryLength, ' ');
    df_get(code, value);
    std::string split[3];
    std::string r;
    split_value(value, split, r);
    for (int k = 0; k < 3; ++k) put_text(*parts[k], split[k]);
    put_text(rest, r);
}

void df_get_ir(const std::string& code, const std::string& data_type, double& value1, double& value2,
               double& value3, std::string& all, std::string& text1, std::string& text2,
               std::string& text3, std::int64_t& ierr) {
    const DefaultAnswersModule& dm = default_answers_module;
    double* values[3] = {&value1, &value2, &value3};
    std::string* texts[3] = {&text1, &text2, &text3};
    ierr = 0;
    for (int k = 0; k < 3; ++k) {
        *values[k] = 0.0;
        put_text(*texts[k], "");
    }
    put_text(all, "");
    if (!dm.loaded || dm.numentries <= 0) {
        put_text(all, "_no_default_,_no_default_,_no_default_");
        for (std::string* t : texts) put_text(*t, kNoDefault);
        return;
    }
    // A blank code returns blank texts and zeros, whereas an unknown one goes through the split
    // below and returns "_no_default_" in each text.
    if (is_blank(code)) return;

    // `all` serves as the buffer of the whole value, so a value longer than the caller's text is
    // cut before it is split.
    df_get(code, all);
    const bool real = stripped(data_type).substr(0, 1) == "R";
    std::string split[3];
    std::string rest;
    split_value(all, split, rest);
    for (int k = 0; k < 3; ++k) {
        put_text(*texts[k], split[k]);
        double v = 0.0;
        // A part that is missing or is no number leaves the value at 0, so a caller has to look at
        // the text to tell a stored 0 from none.
        if (split[k] != kNoDefault && read_number(split[k], real, v)) *values[k] = v;
    }
    // `all` is rewritten in a regular form of three parts: "5,,7,x" comes back as
    // "5,_no_default_,7". What follows the third part is dropped.
    std::string rebuilt;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) rebuilt += ',';
        rebuilt += trimmed(*texts[k]);
    }
    put_text(all, rebuilt);
}

void df_get_r(const std::string& code, double& value1, double& value2, double& value3, std::string& all,
              std::string& text1, std::string& text2, std::string& text3, std::int64_t& ierr) {
    df_get_ir(code, "REAL", value1, value2, value3, all, text1, text2, text3, ierr);
}

void df_get_i(const std::string& code, std::int64_t& value1, std::int64_t& value2, std::int64_t& value3,
              std::string& all, std::string& text1, std::string& text2, std::string& text3,
              std::int64_t& ierr) {
    double v1 = 0.0, v2 = 0.0, v3 = 0.0;
    df_get_ir(code, "INTEGER", v1, v2, v3, all, text1, text2, text3, ierr);
    // The shared reader works with doubles, so the values are brought back to integers here,
    // saturated at the 64-bit range.
    value1 = nearest_integer(v1);
    value2 = nearest_integer(v2);
    value3 = nearest_integer(v3);
}

void df_text(std::string& text, const std::string& def) {
    // A given default replaces the bracket already in the prompt: "Cell? [old]" with "new" becomes
    // "Cell? [new]". With a blank default an existing bracket stays and " []" is added behind it.
    if (!is_blank(def)) {
        const std::size_t bracket = text.find('[');
        if (bracket != std::string::npos) std::fill(text.begin() + static_cast<std::ptrdiff_t>(bracket), text.end(), ' ');
    }
    // At least 1, so that a blank prompt keeps its first column blank. The addition is cut at the
    // end of the text, whose length does not change.
    const std::size_t at = static_cast<std::size_t>(std::max<std::int64_t>(1, len_ch(text)));
    if (at >= text.size()) return;
    std::string addition = " [";
    addition += trimmed(def);
    addition += ']';
    const std::size_t n = std::min(addition.size(), text.size() - at);
    text.replace(at, n, addition.substr(0, n));
}

// ---- End of the run -------------------------------------------------------------------------------

void korvex_return(const std::string& command) {
    std::string_view cmd = stripped(command);
    if (cmd.empty()) cmd = " ";
    const std::string cmd_line = ("CMD: " + std::string(cmd)).substr(0, kShellDefaultsLine);
    const std::string file = "_korvex.dff";

    std::int64_t count = 0, ierr = 0;
    number_of_lines_in_file(file, count, ierr);
    // When the lines cannot be counted there is no file to update; the run ends quietly with exit
    // code 0, as in the other file failures of this routine.
    if (ierr != 0 || count < 0) stop_process(0);

    // A work table of one line more than the file holds.
    std::vector<std::string> lines;
    if (!ea_size_ok(count + 1, static_cast<std::int64_t>(kShellDefaultsLine))) {
        ea_buf(count + 1, "LINES", "KORVEX_RETURN");
    }
    try {
        lines.reserve(static_cast<std::size_t>(count + 1));
    } catch (const std::exception&) {
        ea_buf(count + 1, "LINES", "KORVEX_RETURN");
    }

    if (count == 0) {
        lines.push_back(cmd_line);
    } else {
        std::int64_t unit = kDefaultsUnit;
        open_text(unit, file, "UNKNOWN", true, true, ierr);
        if (ierr != 0) stop_process(0);
        std::string line(kShellDefaultsLine, ' ');
        bool have_cmd = false;
        for (;;) {
            std::int64_t ios = 0;
            read_line(unit, line, ios);
            if (ios == -1) break;
            if (ios != 0) {
                close_unit(unit);
                stop_process(0);
            }
            lefttext(line);
            const std::string_view t = trimmed(line);
            // The list of entries ends at the first blank line, "!" line or line without a colon;
            // what stands from there on is not carried into the new file.
            if (t.empty() || t[0] == '!' || t.find(':') == std::string_view::npos) break;
            if (trimmed(t.substr(0, t.find(':'))) == "CMD") {
                // The command takes the place of the old CMD line, so the order of the entries is
                // kept; without such a line it is added at the end.
                lines.push_back(cmd_line);
                have_cmd = true;
            } else {
                lines.emplace_back(t);
            }
            // Bounds the table if the file has grown since its lines were counted.
            if (static_cast<std::int64_t>(lines.size()) > count) break;
        }
        close_unit(unit);
        if (!have_cmd) lines.push_back(cmd_line);
        // trimmed returns a view of the temporary made by substr. The new string has to be built
        // within the same expression, because the temporary is gone after it.
        for (std::string& l : lines) l = std::string(trimmed(l.substr(0, kShellDefaultsLine)));
    }
    const replace_status st = write_replacing_file(file, [&](std::FILE* f) {
        for (const std::string& l : lines) {
            if (!put_line(f, l)) return false;
        }
        return true;
    });
    if (st != replace_status::ok) stop_process(0);

    bool gui = false;
    gui_wrapper_exist(gui);
    // The front end gets no closing text; for it the stored CMD line is the whole result.
    if (gui) stop_process(0);

    // The suggestion is printed only when no answer file was named. The size test leaves out the
    // single blank that stands for an empty command.
    if (is_blank(uib7.file_zuno) && cmd.size() > 1) {
        write_empty(6);
        write_empty(6);
        write_line(6, "Next KORVEX command suggested: " + std::string(cmd));
    }
    bool shell = false;
    korvex_or_stand_alone_program(shell);
    if (!shell) {
        write_empty(6);
        write_free(6, "       ** Thank you for working with KORVEX **");
        write_empty(6);
        write_empty(6);
    }
    stop_process(0);
}

// The blank command stores an empty CMD entry, which clears an earlier suggestion, and prints
// none.
void kxret() { korvex_return(" "); }

}  // namespace kx
