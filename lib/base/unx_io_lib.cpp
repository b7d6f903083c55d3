// Numbered text units and the whole-file operations of the library.
#include "base/unx_io_lib.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/system_clib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"

namespace kx {

namespace {

constexpr std::int64_t kFirstUnit = 1;
constexpr std::int64_t kLastUnit = 100;
constexpr std::int64_t kStdin = 5;
constexpr std::int64_t kStdout = 6;

enum class last_op { none, read, write };

struct unit_rec {
    bool open = false;
    bool direct = false;
    bool read_only = false;
    bool scratch = false;
    std::FILE* fp = nullptr;
    int fd = -1;
    std::string name;
    std::int64_t recl = 0;  // direct access: bytes per record
    // Sequential position state.
    last_op last = last_op::none;
    bool at_end = true;     // nothing follows the position: a write needs no cut
    bool after_eof = false; // the last read met the end of the file
    bool check_sep = false; // before the next write, make sure the data so far ends in a line end
    // Line buffer reused by every read of the unit.
    char* buf = nullptr;
    std::size_t cap = 0;
};

struct unit_table {
    std::array<unit_rec, kLastUnit + 1> u;
    // Standard input: the last line read, for taking it back.
    std::string stdin_last;
    bool stdin_have_last = false;
    bool stdin_taken_back = false;
    char* stdin_buf = nullptr;
    std::size_t stdin_cap = 0;
};

// Never destroyed: units may still be flushed by exit paths after static destructors ran.
unit_table& table() {
    static unit_table* t = new unit_table;
    return *t;
}

bool valid_unit(std::int64_t unit) { return unit >= kFirstUnit && unit <= kLastUnit; }

unit_rec* file_unit(std::int64_t unit) {
    if (!valid_unit(unit) || unit == kStdin || unit == kStdout) return nullptr;
    unit_rec& r = table().u[static_cast<std::size_t>(unit)];
    return r.open ? &r : nullptr;
}

std::string trimmed(std::string_view text) {
    return std::string(text.substr(0, static_cast<std::size_t>(len_ch(text))));
}

std::string left_trimmed(std::string_view text) {
    std::size_t b = 0;
    while (b < text.size() && static_cast<unsigned char>(text[b]) <= 32) ++b;
    return trimmed(text.substr(b));
}

std::string number_text(std::int64_t value) { return std::to_string(value); }

// A message line of this file's routines: list-directed, one blank in front.
void message(std::string_view text) { write_free(kStdout, text); }

// Copies a record into a caller text that keeps its size.
void fill_text(std::string& line, const char* data, std::size_t n) {
    const std::size_t m = std::min(n, line.size());
    if (m > 0) std::memcpy(line.data(), data, m);
    if (m < line.size()) std::fill(line.begin() + static_cast<std::ptrdiff_t>(m), line.end(), ' ');
}

// Prepares a sequential unit for a write: switches the stream direction, cuts off what
// follows the position (the written record becomes the last one) and ends an unfinished
// last line. False when the unit cannot be written.
bool prepare_write(unit_rec& r) {
    if (r.read_only || r.direct || r.fp == nullptr) return false;
    if (r.last == last_op::read) {
        if (std::fseek(r.fp, 0, SEEK_CUR) != 0) return false;
        r.last = last_op::none;
    }
    if (!r.at_end || r.check_sep) {
        if (std::fflush(r.fp) != 0) return false;
        const off_t pos = ftello(r.fp);
        if (pos < 0) return false;
        if (!r.at_end && ftruncate(r.fd, pos) != 0) return false;
        r.at_end = true;
        r.check_sep = false;
        // A last line read without its line end gets one, so the new record stands apart.
        char c = '\n';
        if (pos > 0 && pread(r.fd, &c, 1, pos - 1) == 1 && c != '\n') {
            if (std::fputc('\n', r.fp) == EOF) return false;
        }
    }
    r.after_eof = false;
    r.last = last_op::write;
    return true;
}

bool put_record(std::int64_t unit, std::string_view prefix, std::string_view text, bool line_end) {
    std::FILE* fp = nullptr;
    if (unit == kStdout) {
        fp = stdout;
    } else {
        unit_rec* r = file_unit(unit);
        if (r == nullptr || !prepare_write(*r)) return false;
        fp = r->fp;
    }
    if (!prefix.empty() && std::fwrite(prefix.data(), 1, prefix.size(), fp) != prefix.size()) return false;
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), fp) != text.size()) return false;
    if (line_end && std::fputc('\n', fp) == EOF) return false;
    return true;
}

// One line of a unit into the unit's buffer; returns its length without the line end,
// -1 at the end of the file, -2 on an error.
std::int64_t get_record(std::int64_t unit, const char*& data) {
    unit_table& t = table();
    if (unit == kStdin) {
        if (t.stdin_taken_back) {
            t.stdin_taken_back = false;
            data = t.stdin_last.data();
            return static_cast<std::int64_t>(t.stdin_last.size());
        }
        std::fflush(stdout);
        errno = 0;
        ssize_t n = getline(&t.stdin_buf, &t.stdin_cap, stdin);
        if (n < 0) {
            const bool eof = std::feof(stdin) != 0;
            std::clearerr(stdin);
            return eof ? -1 : -2;
        }
        if (n > 0 && t.stdin_buf[n - 1] == '\n') --n;
        if (n > 0 && t.stdin_buf[n - 1] == '\r') --n;
        t.stdin_last.assign(t.stdin_buf, static_cast<std::size_t>(n));
        t.stdin_have_last = true;
        data = t.stdin_last.data();
        return n;
    }
    unit_rec* r = file_unit(unit);
    if (r == nullptr || r->direct || r->fp == nullptr) return -2;
    if (r->last == last_op::write) {
        if (std::fseek(r->fp, 0, SEEK_CUR) != 0) return -2;
    }
    r->last = last_op::read;
    r->at_end = false;
    ssize_t n = getline(&r->buf, &r->cap, r->fp);
    if (n < 0) {
        const bool eof = std::feof(r->fp) != 0;
        std::clearerr(r->fp);
        if (!eof) return -2;
        r->after_eof = true;
        r->at_end = true;
        r->check_sep = true;
        return -1;
    }
    if (n > 0 && r->buf[n - 1] == '\n') --n;
    if (n > 0 && r->buf[n - 1] == '\r') --n;
    data = r->buf;
    return n;
}

// Position just behind the line end that precedes the record ending at `pos`.
bool previous_record_start(int fd, off_t pos, off_t& start) {
    char chunk[4096];
    off_t p = pos;
    bool skipped_own_end = false;
    while (p > 0) {
        const off_t from = std::max<off_t>(0, p - static_cast<off_t>(sizeof chunk));
        const auto want = static_cast<std::size_t>(p - from);
        const ssize_t got = pread(fd, chunk, want, from);
        if (got != static_cast<ssize_t>(want)) return false;
        for (off_t i = p - 1; i >= from; --i) {
            if (chunk[i - from] != '\n') {
                skipped_own_end = true;
                continue;
            }
            if (!skipped_own_end && i == pos - 1) {
                skipped_own_end = true;  // the line end of the record itself
                continue;
            }
            start = i + 1;
            return true;
        }
        p = from;
    }
    start = 0;
    return true;
}

void free_unit(unit_rec& r) {
    std::free(r.buf);
    r = unit_rec{};
}

enum class open_status { old_file, new_file, scratch, replace, unknown, invalid };

open_status judge_status(std::string_view status) {
    const std::string s = left_trimmed(status);
    if (s.empty()) return open_status::unknown;
    switch (s[0]) {
        case 'O': return open_status::old_file;
        case 'N': return open_status::new_file;
        case 'S': return open_status::scratch;
        case 'R': return open_status::replace;
        case 'U': return open_status::unknown;
        default: return open_status::invalid;
    }
}

// Opens the file on the (free) unit without any message; false on failure.
bool open_on_unit(std::int64_t unit, const std::string& name, open_status status, bool direct,
                  std::int64_t recl, bool read_only) {
    if (!valid_unit(unit) || unit == kStdin || unit == kStdout) return false;
    unit_rec& r = table().u[static_cast<std::size_t>(unit)];
    if (r.open) return false;
    std::FILE* fp = nullptr;
    int fd = -1;
    if (status == open_status::scratch) {
        fp = std::tmpfile();
        if (fp == nullptr) return false;
        fd = fileno(fp);
    } else {
        int flags = (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC;
        switch (status) {
            case open_status::new_file: flags |= O_CREAT | O_EXCL; break;
            case open_status::replace: flags |= O_CREAT | O_TRUNC; break;
            case open_status::unknown: flags |= O_CREAT; break;
            default: break;
        }
        fd = ::open(name.c_str(), flags, 0666);
        if (fd < 0) return false;
        struct stat st {};
        if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd);
            return false;
        }
        fp = fdopen(fd, read_only ? "r" : "r+");
        if (fp == nullptr) {
            ::close(fd);
            return false;
        }
    }
    struct stat st {};
    const bool empty = fstat(fd, &st) != 0 || st.st_size == 0;
    r.open = true;
    r.direct = direct;
    r.read_only = read_only && status != open_status::scratch;
    r.scratch = status == open_status::scratch;
    r.fp = fp;
    r.fd = fd;
    r.name = r.scratch ? std::string() : name;
    r.recl = direct ? recl : 0;
    r.last = last_op::none;
    r.at_end = empty;
    r.after_eof = false;
    r.check_sep = false;
    return true;
}

bool exists_plain(const std::string& name) {
    std::int64_t exists = 0;
    std::int64_t status = 0;
    const std::int64_t length = len_ch(name);
    if (length == 0) return false;
    f_file_exist(name, length, exists, status);
    return exists != 0;
}

}  // namespace

// ---- record input and output ---------------------------------------------------------------

void write_line(std::int64_t unit, std::string_view text) { put_record(unit, {}, text, true); }

void write_line(std::int64_t unit, std::string_view text, std::int64_t& ios) {
    ios = put_record(unit, {}, text, true) ? 0 : 1;
}

void write_free(std::int64_t unit, std::string_view text) { put_record(unit, " ", text, true); }

void write_empty(std::int64_t unit) { put_record(unit, {}, {}, true); }

void write_text(std::int64_t unit, std::string_view text) { put_record(unit, {}, text, false); }

void read_line(std::int64_t unit, std::string& line, std::int64_t& ios) {
    const char* data = nullptr;
    const std::int64_t n = get_record(unit, data);
    if (n < 0) {
        ios = n == -1 ? -1 : 1;
        return;
    }
    fill_text(line, data, static_cast<std::size_t>(n));
    ios = 0;
}

void read_line_full(std::int64_t unit, std::string& line, std::int64_t& ios) {
    const char* data = nullptr;
    const std::int64_t n = get_record(unit, data);
    if (n < 0) {
        ios = n == -1 ? -1 : 1;
        return;
    }
    line.assign(data, static_cast<std::size_t>(n));
    ios = 0;
}

void flush_all_units() {
    unit_table& t = table();
    for (unit_rec& r : t.u) {
        if (r.open && r.fp != nullptr && r.last == last_op::write) std::fflush(r.fp);
    }
    std::fflush(stdout);
    std::fflush(stderr);
}

// ---- the unit table --------------------------------------------------------------------------

bool unit_is_open(std::int64_t unit) {
    return unit == kStdin || unit == kStdout || file_unit(unit) != nullptr;
}

std::string unit_name(std::int64_t unit) {
    if (unit == kStdin || unit == kStdout) return " ";
    unit_rec* r = file_unit(unit);
    if (r == nullptr) return std::string();
    return r->scratch ? std::string(" ") : r->name;
}

std::FILE* unit_stream(std::int64_t unit) {
    if (unit == kStdin) return stdin;
    if (unit == kStdout) return stdout;
    unit_rec* r = file_unit(unit);
    return r == nullptr ? nullptr : r->fp;
}

void backspace(std::int64_t unit) {
    if (unit == kStdin) {
        unit_table& t = table();
        if (t.stdin_have_last) t.stdin_taken_back = true;
        return;
    }
    unit_rec* r = file_unit(unit);
    if (r == nullptr || r->direct) return;
    if (r->after_eof) {
        // Before the end-of-file mark: the next read meets the end again, a write appends.
        r->after_eof = false;
        return;
    }
    if (std::fflush(r->fp) != 0) return;
    const off_t pos = ftello(r->fp);
    if (pos <= 0) return;
    off_t start = 0;
    if (!previous_record_start(r->fd, pos, start)) return;
    if (fseeko(r->fp, start, SEEK_SET) != 0) return;
    r->last = last_op::none;
    r->at_end = false;
    r->check_sep = false;
}

void rewind_unit(std::int64_t unit) {
    if (unit == kStdin) {
        table().stdin_taken_back = false;
        return;
    }
    unit_rec* r = file_unit(unit);
    if (r == nullptr || r->direct) return;
    std::fflush(r->fp);
    if (fseeko(r->fp, 0, SEEK_SET) != 0) return;
    struct stat st {};
    r->at_end = fstat(r->fd, &st) != 0 || st.st_size == 0;
    r->last = last_op::none;
    r->after_eof = false;
    r->check_sep = false;
}

void close_unit(std::int64_t unit, bool delete_file) {
    std::int64_t ierr = 0;
    close_unit(unit, delete_file, ierr);
}

void close_unit(std::int64_t unit, bool delete_file, std::int64_t& ierr) {
    ierr = 0;
    if (unit == kStdin) return;
    if (unit == kStdout) {
        if (std::fflush(stdout) != 0) ierr = 1;
        return;
    }
    unit_rec* r = file_unit(unit);
    if (r == nullptr) return;
    if (std::fclose(r->fp) != 0) ierr = 1;
    if (delete_file && !r->scratch) {
        if (::unlink(r->name.c_str()) != 0 && errno != ENOENT) ierr = 1;
    }
    free_unit(*r);
}

// ---- direct-access records ---------------------------------------------------------------------

void read_record(std::int64_t unit, std::int64_t recno, std::string& record, std::int64_t& ios) {
    ios = 1;
    unit_rec* r = file_unit(unit);
    if (r == nullptr || !r->direct || recno < 1 || r->recl < 1) return;
    if (recno - 1 > INT64_MAX / r->recl - 1) return;
    const off_t offset = static_cast<off_t>((recno - 1) * r->recl);
    std::string data(static_cast<std::size_t>(r->recl), ' ');
    std::size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = pread(r->fd, data.data() + got, data.size() - got, offset + static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got == 0) {
        ios = -1;
        return;
    }
    if (got < data.size()) return;  // a cut-off last record
    fill_text(record, data.data(), data.size());
    ios = 0;
}

void write_record(std::int64_t unit, std::int64_t recno, std::string_view record, std::int64_t& ios) {
    ios = 1;
    unit_rec* r = file_unit(unit);
    if (r == nullptr || !r->direct || r->read_only || recno < 1 || r->recl < 1) return;
    if (recno - 1 > INT64_MAX / r->recl - 1) return;
    const off_t offset = static_cast<off_t>((recno - 1) * r->recl);
    std::string data(static_cast<std::size_t>(r->recl), ' ');
    std::memcpy(data.data(), record.data(), std::min(record.size(), data.size()));
    std::size_t put = 0;
    while (put < data.size()) {
        const ssize_t n = pwrite(r->fd, data.data() + put, data.size() - put, offset + static_cast<off_t>(put));
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        put += static_cast<std::size_t>(n);
    }
    ios = 0;
}

std::int64_t record_length(std::int64_t unit) {
    unit_rec* r = file_unit(unit);
    return (r != nullptr && r->direct) ? r->recl : 0;
}

// ---- unit numbers and opening files ----------------------------------------------------------

void getiolun(std::int64_t& in, std::int64_t& out) {
    in = kStdin;
    out = kStdout;
}

void lun_free(std::int64_t& unit) {
    std::int64_t u = (unit < 1 || unit > 99) ? 10 : unit;
    for (; u <= kLastUnit; ++u) {
        if (!unit_is_open(u)) {
            unit = u;
            return;
        }
    }
    write_empty(kStdout);
    message("**ERROR: too high LUN value in LUN_FREE");
    errline("LUN_FREE");
    unit = 0;  // only inside the command shell does errline come back
}

void open_file(std::int64_t& unit, const std::string& name, const std::string& status,
               const std::string& access, const std::int64_t& recl, const std::int64_t& /*flag*/,
               const bool& read_only, std::int64_t& ierr) {
    std::int64_t in = 0;
    std::int64_t out = 0;
    getiolun(in, out);
    lun_free(unit);

    std::string text;
    const std::string file = left_trimmed(name);
    const std::string acc = left_trimmed(access);
    const std::string stat_text = left_trimmed(status);
    bool direct = false;
    open_status st = open_status::invalid;
    if (file.empty()) {
        text = "**ERROR: No file name specified in OPEN_FILE";
    } else if (!acc.empty() && acc[0] != 'D' && acc[0] != 'S') {
        text = "**ERROR: Unknown access mode = " + acc + " in OPEN_FILE";
    } else if ((st = judge_status(stat_text)) == open_status::invalid) {
        text = "**ERROR: Unknown status mode = " + stat_text + " in OPEN_FILE";
    } else {
        direct = !acc.empty() && acc[0] == 'D';
        if (direct && recl < 1) {
            text = "**ERROR: Incorrect record size = " + number_text(recl) + " (OPEN_FILE)";
        } else if (!open_on_unit(unit, file, st, direct, recl, read_only)) {
            text = "**ERROR: Cannot open " + file + " in OPEN_FILE";
        }
    }
    if (!text.empty()) {
        write_empty(out);
        message(text);
        ierr = 1;
        return;
    }
    ierr = 0;
}

void open_text(std::int64_t& unit, const std::string& name, const std::string& status,
               const bool& read_only, const bool& /*shared*/, std::int64_t& ierr) {
    open_file(unit, name, status, "SEQUENTIAL", 0, 0, read_only, ierr);
}

void open_direct(std::int64_t& unit, const std::string& name, const std::string& status,
                 const std::int64_t& recl, const std::int64_t& flag, const bool& read_only,
                 std::int64_t& ierr) {
    open_file(unit, name, status, "DIRECT", recl, flag, read_only, ierr);
}

// ---- whole files -------------------------------------------------------------------------------

void filexist(const std::string& name, bool& exists, const std::int64_t& code) {
    exists = false;
    if (len_ch(name) == 0) return;
    std::string resolved(std::max<std::size_t>(8192, 2 * name.size()), ' ');
    lognames(name, resolved);
    lefttext(resolved);
    const std::string file = trimmed(resolved);
    if (file.empty()) return;

    // The file of the name with the extension ext.
    auto with_ext = [&](std::string_view ext) {
        std::string out(file.size() + ext.size() + 2, ' ');
        std::int64_t ierr = 0;
        defext(file, out, ext, ierr);
        if (ierr != 0) {
            write_empty(kStdout);
            message(ext == "img" ? "**ERROR: Cannot append image extension (FILEXIST)"
                                 : "**ERROR: Cannot append header extension (FILEXIST)");
            return false;
        }
        return exists_plain(out);
    };

    switch (code) {
        case 1: exists = with_ext("hed"); break;
        case 2: exists = with_ext("hed") && with_ext("img"); break;
        case 3: exists = with_ext("hed") && with_ext("img") && with_ext("plt"); break;
        case 4: exists = with_ext("plt"); break;
        case 5: exists = with_ext("cls"); break;
        case 6: exists = with_ext("hlp"); break;
        case 7: exists = with_ext("for"); break;
        case 8: exists = with_ext("f"); break;
        case 9: exists = with_ext("txt"); break;
        case 11: exists = with_ext("pdb"); break;
        default: exists = exists_plain(file); break;
    }
}

void file_same(const std::string& name1, const std::string& name2, const bool& /*flag*/, bool& same) {
    const std::string a = left_trimmed(std::string_view(name1).substr(0, std::min<std::size_t>(512, name1.size())));
    const std::string b = left_trimmed(std::string_view(name2).substr(0, std::min<std::size_t>(512, name2.size())));
    same = a == b;
}

void del_file(const std::string& name, std::int64_t& ierr) {
    ierr = 0;
    const std::string file = left_trimmed(name);
    if (file.empty()) return;
    std::int64_t unit = 33;
    lun_free(unit);
    if (!open_on_unit(unit, file, open_status::old_file, false, 0, true)) return;
    std::int64_t close_err = 0;
    close_unit(unit, true, close_err);
    ierr = close_err != 0 ? 1 : 0;
}

void del_file_using_os(const std::string& name, const bool& only_if_exists, std::int64_t& status) {
    status = 0;
    if (only_if_exists) {
        bool exists = false;
        filexist(name, exists, 10);
        if (!exists) return;
    }
    const std::string file = trimmed(name);
    if (file.empty()) return;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(file, ec);
    if (ec || !fs::exists(st)) return;  // nothing to remove, as "rm -f" has it
    if (fs::is_directory(st)) {
        status = 1;
        return;
    }
    if (!fs::remove(file, ec) && ec) status = 1;
}

namespace {

// The target of a copy or a move: an existing directory receives the file under its own name.
std::filesystem::path target_path(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(to);
    if (fs::is_directory(target, ec)) target /= fs::path(from).filename();
    return target;
}

bool copy_plain(const std::string& from, const std::filesystem::path& to, std::error_code& ec) {
    namespace fs = std::filesystem;
    ec.clear();
    if (!fs::is_regular_file(from, ec)) {
        if (!ec) ec = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
}

}  // namespace

void copy_file(const std::string& from, const std::string& to, std::int64_t& ierr) {
    const std::string src = trimmed(from);
    const std::string dst = trimmed(to);
    std::error_code ec;
    if (!src.empty() && !dst.empty() && copy_plain(src, target_path(src, dst), ec)) {
        ierr = 0;
        return;
    }
    write_empty(kStdout);
    message("**ERROR: Cannot copy file (COPY_FILE)");
    message("         File     = " + src);
    message("         New file = " + dst);
    if (ec) message("         " + ec.message());
    ierr = 1;
}

void rename_file(const std::string& old_name, const std::string& new_name, std::int64_t& ierr) {
    const std::string src = trimmed(old_name);
    const std::string dst = trimmed(new_name);
    if (dst.empty()) {
        write_empty(kStdout);
        message("**ERROR: Cannot rename file (RENAME_FILE)");
        message("         New file name not specified");
        message("         File = " + src);
        ierr = 1;
        return;
    }
    bool exists = false;
    filexist(old_name, exists, 10);
    if (!exists) {
        write_empty(kStdout);
        message("**ERROR: File does not exist (RENAME_FILE)");
        message("         File = " + src);
        ierr = 1;
        return;
    }
    namespace fs = std::filesystem;
    const fs::path target = target_path(src, dst);
    std::error_code ec;
    fs::rename(src, target, ec);
    if (ec == std::errc::cross_device_link) {
        // Another file system: copy, then remove the original.
        if (copy_plain(src, target, ec)) fs::remove(src, ec);
    }
    if (ec) {
        write_empty(kStdout);
        message("**ERROR: Cannot rename file (RENAME_FILE)");
        message("         File = " + src);
        message("         New file = " + dst);
        message("         " + ec.message());
        ierr = 1;
        return;
    }
    ierr = 0;
}

void number_of_lines_in_file(const std::string& name, std::int64_t& count, std::int64_t& ierr) {
    count = 0;
    ierr = 0;
    bool exists = false;
    filexist(name, exists, 10);
    if (!exists) return;
    std::int64_t unit = 44;
    open_text(unit, name, "UNKNOWN", true, true, ierr);
    if (ierr != 0) return;
    std::string line(200, ' ');
    std::int64_t n = 0;
    for (;;) {
        std::int64_t ios = 0;
        read_line(unit, line, ios);
        if (ios == -1) break;
        if (ios != 0) {
            n = 0;
            ierr = 1;
            break;
        }
        if (len_ch(line) > 0) ++n;
    }
    close_unit(unit);
    count = n;
}

void toeof(const std::int64_t& unit) {
    unit_rec* r = file_unit(unit);
    if (r == nullptr || r->direct) return;
    if (r->last == last_op::write) std::fflush(r->fp);
    if (fseeko(r->fp, 0, SEEK_END) != 0) return;
    r->last = last_op::none;
    r->at_end = true;
    r->after_eof = false;
    r->check_sep = true;
}

void newpage(const std::int64_t& unit) { write_line(unit, "\f"); }

}  // namespace kx
