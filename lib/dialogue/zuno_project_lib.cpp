// The programs' access to the front end's project file.
#include "dialogue/zuno_project_lib.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "base/unx_io_lib.h"
#include "base/unx_lib.h"

namespace kx {

namespace {

constexpr std::int64_t kTerminal = 6;
constexpr std::int64_t kProjectUnit = 84;  // preferred unit of the project file
constexpr std::int64_t kCountUnit = 54;    // preferred unit of the line count
const std::string kE9(9, ' ');             // continuation under "**ERROR: "
const std::string kW11(11, ' ');           // continuation under "**WARNING: "

// ---- texts ---------------------------------------------------------------------------------

bool blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The text without blanks (codes 32 and below) at either end.
std::string trim(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

// Copies `text` into the fixed-length `out`: blank-padded, cut at its size.
void put_fixed(std::string& out, std::string_view text) {
    const std::size_t n = std::min(out.size(), text.size());
    out.replace(0, n, text.substr(0, n));
    for (std::size_t i = n; i < out.size(); ++i) out[i] = ' ';
}

std::string number(std::int64_t n) { return std::to_string(static_cast<long long>(n)); }

bool has_line_end(std::string_view s) { return s.find_first_of("\n\r") != std::string_view::npos; }

// A text shown in a message line: line ends as blanks, so the layout holds.
std::string shown(std::string s) {
    for (char& c : s) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return s;
}

// ---- the front end's line rules ------------------------------------------------------------

// The key of a line: its text before the first ":", the whole line when it has none.
std::string_view line_key(std::string_view line) {
    const std::size_t colon = line.find(':');
    return colon == std::string_view::npos ? line : line.substr(0, colon);
}

// The value of a line that holds a ":": the text behind the first ":" up to the first "!" of
// the line (to the end when there is none or when it stands before the ":"), trailing white
// space removed. Leading blanks are kept.
std::string_view line_value(std::string_view line) {
    const std::size_t colon = line.find(':');
    std::string_view v = line.substr(colon + 1);
    const std::size_t bang = line.find('!');
    if (bang != std::string_view::npos && bang > colon) v = v.substr(0, bang - colon - 1);
    while (!v.empty() && std::string_view(" \t\n\v\f\r").find(v.back()) != std::string_view::npos) {
        v.remove_suffix(1);
    }
    return v;
}

bool numbered(std::string_view line) {
    return !line.empty() && line[0] >= '0' && line[0] <= '9';
}

// The label number of a key or line: its first four characters when all are decimal digits.
std::optional<int> label_number(std::string_view s) {
    if (s.size() < static_cast<std::size_t>(kProjectLabelNumberLength)) return std::nullopt;
    int n = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(kProjectLabelNumberLength); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        n = n * 10 + (s[i] - '0');
    }
    return n;
}

// Deletion requests accumulate: a key beginning with "9000_DELETE" never replaces a line.
bool accumulating(std::string_view key) { return key.substr(0, 11) == kProjectDeleteKey; }

// ---- messages ------------------------------------------------------------------------------

void message(bool empty_first, std::initializer_list<std::string> lines) {
    if (empty_first) write_empty(kTerminal);
    for (const std::string& l : lines) write_free(kTerminal, l);
}

// ---- files ---------------------------------------------------------------------------------

// The file name with its logical name resolved, both ends trimmed.
std::string resolved(const std::string& file) {
    std::string out(std::max<std::size_t>(8192, 2 * file.size()), ' ');
    lognames(file, out);
    return trim(out);
}

bool exists_as_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The advisory lock every writer of the project file takes around its read-modify-write:
// flock(2) on the file's directory itself, opened read-only. The front end takes the same lock,
// and the job scripts take it with flock(1) on the directory; being on the directory, it
// survives the rename that replaces the file. It must stay a flock on the directory (an fcntl
// lock, or a lock on the file, would not exclude those writers). The wait is bounded, so a holder
// that never lets go makes the write fail instead of hanging the program.
class directory_lock {
public:
    explicit directory_lock(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        const std::string dir = slash == std::string::npos ? std::string(".")
                                : slash == 0                ? std::string("/")
                                                            : path.substr(0, slash);
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        long pause_ns = 100000;
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                fd_ = fd;
                return;
            }
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= until) break;
            struct timespec ts {0, pause_ns};
            ::nanosleep(&ts, nullptr);
            if (pause_ns < 4000000) pause_ns *= 2;
        }
        ::close(fd);
    }
    ~directory_lock() {
        if (fd_ >= 0) ::close(fd_);
    }
    directory_lock(const directory_lock&) = delete;
    directory_lock& operator=(const directory_lock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

enum class read_status { ok, open_failed, read_failed, no_memory };

// Every line of the file, each without its line end, byte for byte (a last line without a line
// end included). The file is opened through the unit table with `status` ("OLD" or "UNKNOWN")
// for reading only. `reserve` lines are reserved first. On a read error `lines` holds the lines
// read completely before it.
read_status read_lines(const std::string& path, const std::string& status, std::int64_t reserve,
                       std::vector<std::string>& lines) {
    lines.clear();
    try {
        lines.reserve(static_cast<std::size_t>(std::max<std::int64_t>(reserve, 0)));
    } catch (const std::exception&) {
        return read_status::no_memory;
    }
    std::int64_t unit = kProjectUnit;
    std::int64_t ierr = 0;
    open_text(unit, path, status, true, false, ierr);
    if (ierr != 0) return read_status::open_failed;
    std::FILE* fp = unit_stream(unit);
    read_status result = read_status::ok;
    if (fp == nullptr) {
        result = read_status::read_failed;
    } else {
        try {
            std::string current;
            bool pending = false;
            char buf[65536];
            for (;;) {
                const std::size_t got = std::fread(buf, 1, sizeof buf, fp);
                for (std::size_t i = 0; i < got; ++i) {
                    if (buf[i] == '\n') {
                        lines.push_back(std::move(current));
                        current.clear();
                        pending = false;
                    } else {
                        current.push_back(buf[i]);
                        pending = true;
                    }
                }
                if (got < sizeof buf) break;
            }
            if (std::ferror(fp) != 0) {
                result = read_status::read_failed;
            } else if (pending) {
                lines.push_back(std::move(current));
            }
        } catch (const std::exception&) {
            result = read_status::no_memory;
        }
    }
    close_unit(unit, false, ierr);
    return result;
}

enum class count_status { ok, open_failed, read_failed };

// Counts the lines of `path` (opened "UNKNOWN": a missing file is created empty).
count_status count_lines(const std::string& path, std::int64_t& n) {
    n = 0;
    std::int64_t unit = kCountUnit;
    std::int64_t ierr = 0;
    open_text(unit, path, "UNKNOWN", true, false, ierr);
    if (ierr != 0) return count_status::open_failed;
    std::FILE* fp = unit_stream(unit);
    count_status result = count_status::ok;
    if (fp == nullptr) {
        result = count_status::read_failed;
    } else {
        char buf[65536];
        char last = '\n';
        for (;;) {
            const std::size_t got = std::fread(buf, 1, sizeof buf, fp);
            for (std::size_t i = 0; i < got; ++i) {
                if (buf[i] == '\n') ++n;
            }
            if (got > 0) last = buf[got - 1];
            if (got < sizeof buf) break;
        }
        if (std::ferror(fp) != 0) {
            result = count_status::read_failed;
        } else if (last != '\n') {
            ++n;  // a last line without a line end
        }
    }
    close_unit(unit, false, ierr);
    return result;
}

enum class write_status { ok, open_failed, write_failed, close_failed, rename_failed };

// Writes `lines`, each followed by a line end, into a temporary file in the directory of `path`
// and renames it over `path` (over the file a symbolic link points to). The new file keeps the
// old one's permissions. On any failure the temporary file is removed and `path` is as it was;
// `failed_line` is then the number of the first line not completely written.
write_status replace_file(const std::string& path, const std::vector<std::string>& lines,
                          std::int64_t& failed_line) {
    failed_line = 0;
    std::string target = path;
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (real != nullptr) {
            target = real;
            std::free(real);
        }
    }
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string tmp = dir + ".kx_project_XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return write_status::open_failed;

    mode_t mode = 0;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    (void)::fchmod(fd, mode);

    // Lines are gathered into blocks of about 64 KiB, so a failure still names its line.
    std::string block;
    std::int64_t first_in_block = 1;
    std::int64_t line_no = 0;
    bool ok = true;
    auto flush_block = [&]() {
        if (block.empty()) return true;
        const char* p = block.data();
        std::size_t n = block.size();
        std::size_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(fd, p + done, n - done);
            if (w < 0) {
                if (errno == EINTR) continue;
                // The line holding byte `done` of the block was not completely written.
                std::int64_t k = first_in_block;
                for (std::size_t i = 0; i < done; ++i) {
                    if (p[i] == '\n') ++k;
                }
                failed_line = k;
                return false;
            }
            done += static_cast<std::size_t>(w);
        }
        block.clear();
        return true;
    };
    for (const std::string& l : lines) {
        ++line_no;
        if (block.empty()) first_in_block = line_no;
        block += l;
        block += '\n';
        if (block.size() >= 65536 && !flush_block()) {
            ok = false;
            break;
        }
    }
    if (ok && !flush_block()) ok = false;
    if (!ok) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return write_status::write_failed;
    }
    const bool synced = ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        ::unlink(tmp.c_str());
        return write_status::close_failed;
    }
    if (std::rename(tmp.c_str(), target.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return write_status::rename_failed;
    }
    return write_status::ok;
}

// ---- the delete operations -----------------------------------------------------------------

// Reads the file, drops the lines `drop` chooses and rewrites the file when one was dropped.
template <class Drop>
void delete_lines(const std::string& file, const std::string& code, const std::string& routine,
                  Drop drop, std::int64_t& ierr) {
    const std::string key = trim(code);
    if (key.empty()) {
        message(true, {"**WARNING: No code given for project file update", kW11 + "(" + routine + ")"});
        ierr = 0;
        return;
    }
    const std::string name = trim(file);
    const std::string file_line = kE9 + "File = " + name;
    const std::string code_line = kE9 + "Code = " + shown(key);
    const std::string own = kE9 + "(" + routine + ")";
    ierr = 1;

    const std::string path = resolved(file);
    const directory_lock lock(path);
    if (!lock.held()) {
        message(true, {"**ERROR: Cannot lock project file", own, file_line, code_line});
        return;
    }
    std::int64_t n = 0;
    if (count_lines(path, n) != count_status::ok) {
        message(true, {"**ERROR: Cannot find out number of lines in project file", own, file_line, code_line});
        return;
    }
    std::vector<std::string> lines;
    switch (read_lines(path, "UNKNOWN", n, lines)) {
        case read_status::ok: break;
        case read_status::open_failed:
            message(true, {"**ERROR: Cannot open project file", own, file_line, code_line});
            return;
        case read_status::no_memory:
            message(false, {"**ERROR: Cannot allocate answers array", own, kE9 + "Buffer needed = " + number(n),
                            kE9 + "Code          = " + shown(key)});
            return;
        case read_status::read_failed: {
            std::int64_t kept = 0;
            for (const std::string& l : lines) {
                if (!drop(l, key)) ++kept;
            }
            message(true, {"**ERROR: Cannot read lines in project file (" + routine + ")",
                           kE9 + "Line = " + number(kept), code_line});
            return;
        }
    }

    std::vector<std::string> kept;
    kept.reserve(lines.size());
    for (std::string& l : lines) {
        if (!drop(l, key)) kept.push_back(std::move(l));
    }
    if (kept.size() == lines.size()) {  // nothing to remove: the file stays as it is
        ierr = 0;
        return;
    }
    std::int64_t failed_line = 0;
    switch (replace_file(path, kept, failed_line)) {
        case write_status::ok: ierr = 0; return;
        case write_status::open_failed:
            message(true, {"**ERROR: Cannot open project file", own, file_line, code_line});
            return;
        case write_status::write_failed:
            message(true, {"**ERROR: Cannot write lines to project file (" + routine + ")", file_line,
                           kE9 + "Line = " + number(failed_line), code_line});
            return;
        case write_status::close_failed:
            message(true, {"**ERROR: Cannot close project file (" + routine + ")", file_line, code_line});
            return;
        case write_status::rename_failed:
            message(true, {"**ERROR: Cannot replace project file (" + routine + ")", file_line, code_line});
            return;
    }
}

}  // namespace

// ---- public routines -----------------------------------------------------------------------

void gui_n_line_in_file(const std::string& file, std::int64_t& n, std::int64_t& ierr) {
    const std::string path = resolved(file);
    switch (count_lines(path, n)) {
        case count_status::ok: ierr = 0; return;
        case count_status::open_failed:
            message(true, {"**ERROR: Cannot open project file (GUI_N_LINE_IN_FILE)", kE9 + "File = " + trim(file)});
            break;
        case count_status::read_failed:
            message(true, {"**ERROR: Cannot read project file (GUI_N_LINE_IN_FILE)", kE9 + "File = " + trim(file)});
            break;
    }
    n = 0;
    ierr = 1;
}

void gui_project_file_read(const std::string& file, const std::string& code, std::string& value,
                           std::int64_t& ierr) {
    const std::string key = trim(code);
    if (key.empty()) {
        message(true, {"**WARNING: No code given to read project file (GUI_PROJECT_FILE_READ)"});
        ierr = 0;
        return;
    }
    const std::string name = trim(file);
    const std::string file_line = kE9 + "File = " + name;
    const std::string code_line = kE9 + "Code = " + shown(key);
    put_fixed(value, "");
    ierr = 1;

    bool exists = false;
    filexist(file, exists, 10);
    if (!exists) {
        message(true, {"**ERROR: Project file does not exist (GUI_PROJECT_FILE_READ)", file_line, code_line});
        return;
    }
    const std::string path = resolved(file);
    std::int64_t n = 0;
    if (count_lines(path, n) != count_status::ok) {
        message(true, {"**ERROR: Cannot find out number of lines in project file",
                       kE9 + "(GUI_PROJECT_FILE_READ)", file_line, code_line});
        return;
    }
    std::vector<std::string> lines;
    const read_status rs = read_lines(path, "OLD", 0, lines);
    if (rs == read_status::open_failed) {
        message(true, {"**ERROR: Cannot open project file (GUI_PROJECT_FILE_READ)", file_line, code_line});
        return;
    }
    for (const std::string& l : lines) {
        if (l.find(':') == std::string::npos || line_key(l) != key) continue;
        std::string_view v = line_value(l);
        if (v.size() > value.size()) {  // the blanks in front are the callers' to drop
            while (!v.empty() && blank(v.front())) v.remove_prefix(1);
        }
        if (v.size() > value.size()) {
            message(true, {"**ERROR: Value in project file is too long (GUI_PROJECT_FILE_READ)", file_line,
                           code_line, kE9 + "Max. length = " + number(static_cast<std::int64_t>(value.size()))});
            return;
        }
        put_fixed(value, v);
        ierr = 0;
        return;
    }
    if (rs != read_status::ok || static_cast<std::int64_t>(lines.size()) < n) {
        message(true, {"**WARNING: Cannot read line in project file (GUI_PROJECT_FILE_READ)",
                       kW11 + "File = " + name,
                       kW11 + "Line = " + number(static_cast<std::int64_t>(lines.size()) + 1),
                       kW11 + "Code = " + shown(key)});
        return;
    }
    message(true, {"**WARNING: Cannot find code in project file (GUI_PROJECT_FILE_READ)",
                   kW11 + "File = " + name, kW11 + "Code = " + shown(key)});
}

void gui_project_file_write(const std::string& file, const std::string& code, const std::string& value,
                            std::int64_t& ierr) {
    const std::string key = trim(code);
    const std::string text = trim(value);
    const std::string own = kE9 + "(GUI_PROJECT_FILE_WRITE)";
    ierr = 0;
    if (key.empty() && text.empty()) return;
    if (text.empty()) {
        message(true, {"**WARNING: No string given to update project file", kW11 + "(GUI_PROJECT_FILE_WRITE)",
                       kW11 + "Code = " + shown(key)});
        return;
    }
    if (key.empty()) {
        message(true, {"**WARNING: No code given to update project file", kW11 + "(GUI_PROJECT_FILE_WRITE)",
                       kW11 + "String = " + shown(text)});
        return;
    }
    const std::string name = trim(file);
    const std::string file_line = kE9 + "File = " + name;
    const std::string code_line = kE9 + "Code = " + shown(key);
    ierr = 1;
    // A key line could not be found again under a key holding ":", and a line end would split
    // the line (and could make up a line of another key, such as a deletion request).
    if (key.find(':') != std::string::npos || has_line_end(key)) {
        message(true, {"**ERROR: Invalid code given to update project file", own, file_line, code_line});
        return;
    }
    if (has_line_end(text)) {
        message(true, {"**ERROR: Line end in string given to update project file", own, file_line, code_line});
        return;
    }

    const std::string path = resolved(file);
    const directory_lock lock(path);
    if (!lock.held()) {
        message(true, {"**ERROR: Cannot lock project file", own, file_line, code_line});
        return;
    }
    std::int64_t n = 0;
    std::vector<std::string> lines;
    if (exists_as_file(path)) {
        if (count_lines(path, n) != count_status::ok) {
            message(true, {"**ERROR: Cannot find out number of lines in project file", own, file_line, code_line});
            return;
        }
        const std::int64_t room = n + (accumulating(key) ? 16 : 15);
        switch (read_lines(path, "OLD", room, lines)) {
            case read_status::ok: break;
            case read_status::open_failed:
                message(true, {"**ERROR: Cannot open project file", own, file_line, code_line});
                return;
            case read_status::no_memory:
                message(false, {"**ERROR: Cannot allocate lines array", own, kE9 + "Buffer needed = " + number(room),
                                kE9 + "Code          = " + shown(key)});
                return;
            case read_status::read_failed:
                message(true, {"**ERROR: Cannot read line in project file", own, file_line,
                               kE9 + "Line = " + number(static_cast<std::int64_t>(lines.size()) + 1), code_line});
                return;
        }
    }

    std::string new_line = key + ": " + text;
    auto same_key = [&key](const std::string& l) { return line_key(l) == key; };
    std::size_t first = 0;
    while (first < lines.size() && !same_key(lines[first])) ++first;

    if (first < lines.size() && accumulating(key)) {
        // The newest deletion request goes in front of the older ones.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(first), std::move(new_line));
    } else if (first < lines.size()) {
        // Replaced where it stands; further lines of the same key go.
        lines[first] = std::move(new_line);
        std::size_t out = first + 1;
        for (std::size_t i = first + 1; i < lines.size(); ++i) {
            if (same_key(lines[i])) continue;
            if (out != i) lines[out] = std::move(lines[i]);
            ++out;
        }
        lines.resize(out);
    } else if (const std::optional<int> label = label_number(key)) {
        // A new result entry: in front of the first numbered line of a larger label number, else
        // at the end of the first run of numbered lines, or at the top of a file without any.
        std::size_t pos = 0;
        bool in_run = false;
        bool found = false;
        for (std::size_t i = 0; i < lines.size() && !found; ++i) {
            if (numbered(lines[i])) {
                in_run = true;
                const std::optional<int> other = label_number(lines[i]);
                if (other && *label < *other) {
                    pos = i;
                    found = true;
                }
            } else if (in_run) {
                pos = i;
                found = true;
            }
        }
        if (!found) pos = in_run ? lines.size() : 0;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(pos), std::move(new_line));
    } else {
        // A key without a label number has no place in the order: it goes last.
        lines.push_back(std::move(new_line));
    }

    std::int64_t failed_line = 0;
    switch (replace_file(path, lines, failed_line)) {
        case write_status::ok: ierr = 0; return;
        case write_status::open_failed:
            message(true, {"**ERROR: Cannot open project file", own, file_line, code_line});
            return;
        case write_status::write_failed:
            message(true, {"**ERROR: Cannot write line to project file", own, file_line,
                           kE9 + "Line = " + number(failed_line), code_line});
            return;
        case write_status::close_failed:
            message(true, {"**ERROR: Cannot close project file", own, file_line, code_line});
            return;
        case write_status::rename_failed:
            message(true, {"**ERROR: Cannot replace project file", own, file_line, code_line});
            return;
    }
}

void gui_project_file_delete_line(const std::string& file, const std::string& code, std::int64_t& ierr) {
    auto drop = [](const std::string& l, const std::string& key) {
        if (l.empty() || l[0] == '!' || l.find(':') == std::string::npos) return false;
        return line_key(l) == key;
    };
    delete_lines(file, code, "GUI_PROJECT_FILE_DELETE_LINE", drop, ierr);
}

void gui_project_file_delete_lines_after(const std::string& file, const std::string& code,
                                         std::int64_t& ierr) {
    auto first4 = [](std::string_view s) {
        std::string f(s.substr(0, std::min<std::size_t>(s.size(), 4)));
        f.resize(4, ' ');
        return f;
    };
    auto drop = [first4](const std::string& l, const std::string& key) {
        if (!numbered(l)) return false;
        const std::string a = first4(l);
        const std::string b = first4(key);
        // Byte order: the bytes compared as unsigned values.
        return std::char_traits<char>::compare(a.data(), b.data(), 4) > 0;
    };
    delete_lines(file, code, "GUI_PROJECT_FILE_DELETE_LINES_AFTER", drop, ierr);
}

void gui_define_first_project_file_label(std::string& label, std::int64_t& length) {
    put_fixed(label, kProjectFirstLabel);
    length = static_cast<std::int64_t>(std::string_view(kProjectFirstLabel).size());
}

void gui_define_length_of_project_file_label_numbers(std::int64_t& n) { n = kProjectLabelNumberLength; }

}  // namespace kx
