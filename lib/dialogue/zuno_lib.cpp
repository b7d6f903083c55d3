// Answer files: look-up by question code, the answer output file, taking refused answers back.
#include "dialogue/zuno_lib.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_state.h"
#include "dialogue/uiblib.h"

namespace kx {

namespace {

// Marks kept for taking answers back; the oldest half is dropped when there are more.
constexpr std::size_t kMaxMarks = 4096;

// The text without leading and trailing blanks (characters of code 32 and below).
std::string_view stripped(std::string_view s) {
    s = s.substr(0, static_cast<std::size_t>(len_ch(s)));
    std::size_t b = 0;
    while (b < s.size() && static_cast<unsigned char>(s[b]) <= 32) ++b;
    return s.substr(b);
}

// Copies `src` into the fixed-length text `dst`, blank-padded and cut at its length.
void put_text(std::string& dst, std::string_view src) {
    const std::size_t n = std::min(dst.size(), src.size());
    if (n > 0) std::memcpy(dst.data(), src.data(), n);
    std::fill(dst.begin() + static_cast<std::ptrdiff_t>(n), dst.end(), ' ');
}

// Where the answer output file stood when a question code was looked up.
struct Mark {
    std::string code;
    off_t offset = 0;
};

struct OutputState {
    std::int64_t unit = 0;    // the output unit the marks belong to
    std::vector<Mark> marks;  // in the order of the look-ups
    bool failed = false;      // an answer of this run could not be written
};

OutputState& state() {
    static OutputState s;
    return s;
}

// The marks of the current output unit (a new unit starts without marks).
std::vector<Mark>& marks_of(std::int64_t unit) {
    OutputState& s = state();
    if (s.unit != unit) {
        s.marks.clear();
        s.unit = unit;
    }
    return s.marks;
}

// The position at which the next answer line of the output unit is written, -1 when unknown.
off_t output_position(std::int64_t unit) {
    std::FILE* fp = unit_stream(unit);
    if (fp == nullptr) return -1;
    return ftello(fp);
}

// Whether a file may be removed as an abandoned output: a plain regular file only (never a
// device, a directory or what a symbolic link points to).
bool removable(const std::string& name) {
    if (name.empty()) return false;
    std::error_code ec;
    return std::filesystem::symlink_status(name, ec).type() == std::filesystem::file_type::regular;
}

// A write of the answer output file failed: tell the user, remove the incomplete file and stop
// recording, so that the answer file is kept as it was.
void abandon_output(std::string_view routine) {
    const std::int64_t unit = uib7.lun_zuno_out;
    const std::string name(stripped(unit_name(unit)));
    state().failed = true;
    const bool remove = removable(name);
    std::int64_t ierr = 0;
    close_unit(unit, remove, ierr);
    uib7.lun_zuno_out = 0;
    marks_of(0);

    uib_write_itout(" ", 1, 3, "WARNING");
    uib_write_itout("**WARNING: Cannot write ZUNO output file (" + std::string(routine) + ")", 2, 3,
                    "WARNING");
    uib_write_itout("           File = " + name, 3, 3, "WARNING");
}

}  // namespace

void zuno_get(const std::string& code, std::string& answer) {
    std::fill(answer.begin(), answer.end(), ' ');
    std::string_view wanted = stripped(code);

    // Mark the output file for a later take-back of this question's answers.
    if (uib7.lun_zuno_out != 0 && !wanted.empty()) {
        std::vector<Mark>& marks = marks_of(uib7.lun_zuno_out);
        const off_t pos = output_position(uib7.lun_zuno_out);
        if (pos >= 0 && (marks.empty() || marks.back().code != wanted || marks.back().offset != pos)) {
            if (marks.size() >= kMaxMarks) marks.erase(marks.begin(), marks.begin() + kMaxMarks / 2);
            marks.push_back(Mark{std::string(wanted), pos});
        }
    }

    if (uib7.lun_zuno_in == 0 || wanted.empty()) return;
    const std::size_t comma = wanted.rfind(',');
    if (comma != std::string_view::npos) wanted = stripped(wanted.substr(0, comma));
    if (wanted.empty()) return;

    const std::int64_t unit = uib7.lun_zuno_in;
    rewind_unit(unit);
    std::string line;
    for (;;) {
        std::int64_t ios = 0;
        read_line_full(unit, line, ios);
        if (ios != 0) return;  // end of the file or a read error: not found
        std::string_view text(line);
        if (text.size() > kZunoLineLength) text = text.substr(0, kZunoLineLength);
        text = stripped(text);
        if (text.empty() || text.front() == '!') return;
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos) return;
        if (stripped(text.substr(0, colon)) != wanted) continue;
        std::string_view value = text.substr(colon + 1);
        const std::size_t bang = value.find('!');
        if (bang != std::string_view::npos) value = value.substr(0, bang);
        put_text(answer, stripped(value));
        return;
    }
}

void zuno_put(const std::string& code, const std::string& answer) {
    const std::int64_t unit = uib7.lun_zuno_out;
    if (unit == 0) return;
    const std::string_view c = stripped(code);
    const std::string_view a = stripped(answer);
    if (c.empty() || a.empty()) return;

    std::string line;
    line.reserve(c.size() + 2 + a.size());
    line.append(c).append(": ").append(a);
    // A line that could not be read back as it was written (too long, or broken into several
    // lines by a line end inside) would leave the file incomplete or wrong.
    if (line.size() > kZunoLineLength || line.find_first_of("\n\r") != std::string::npos) {
        abandon_output("ZUNO_PUT");
        return;
    }
    std::int64_t ios = 0;
    write_line(unit, line, ios);
    if (ios == 0) {
        std::FILE* fp = unit_stream(unit);
        if (fp == nullptr || std::fflush(fp) != 0 || std::ferror(fp) != 0) ios = 1;
    }
    if (ios != 0) abandon_output("ZUNO_PUT");
}

void zuno_take_back(const std::string& code) {
    const std::int64_t unit = uib7.lun_zuno_out;
    if (unit == 0) return;
    const std::string_view c = stripped(code);
    if (c.empty()) return;
    std::vector<Mark>& marks = marks_of(unit);
    std::size_t i = marks.size();
    while (i > 0 && marks[i - 1].code != c) --i;
    if (i == 0) return;
    const off_t mark = marks[i - 1].offset;
    marks.resize(i);

    std::FILE* fp = unit_stream(unit);
    if (fp == nullptr || std::fflush(fp) != 0) {
        abandon_output("ZUNO_TAKE_BACK");
        return;
    }
    const off_t end = ftello(fp);
    if (end < 0) {
        abandon_output("ZUNO_TAKE_BACK");
        return;
    }
    if (end <= mark) return;
    if (ftruncate(fileno(fp), mark) != 0 || fseeko(fp, mark, SEEK_SET) != 0) {
        abandon_output("ZUNO_TAKE_BACK");
    }
}

void zuno_put_status(std::int64_t& ierr) { ierr = state().failed ? 1 : 0; }

void zuno_close_output(std::int64_t& ierr) {
    const std::int64_t unit = uib7.lun_zuno_out;
    if (unit != 0) {
        const std::string name(stripped(unit_name(unit)));
        std::FILE* fp = unit_stream(unit);
        bool ok = fp != nullptr && std::fflush(fp) == 0 && std::ferror(fp) == 0;
        std::int64_t close_err = 0;
        close_unit(unit, false, close_err);
        if (close_err != 0) ok = false;
        uib7.lun_zuno_out = 0;
        marks_of(0);
        if (!ok) {
            state().failed = true;
            if (removable(name)) {
                std::error_code ec;
                std::filesystem::remove(name, ec);
            }
        }
    }
    ierr = state().failed ? 1 : 0;
}

void zuno_reset() {
    OutputState& s = state();
    s.marks.clear();
    s.unit = 0;
    s.failed = false;
}

}  // namespace kx
