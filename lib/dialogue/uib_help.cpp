// Help texts: printing the help block of a question code from a source or help file.
#include "dialogue/uib_help.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <system_error>

#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uiblib.h"

namespace kx {

namespace {

constexpr std::int64_t kHelpUnit = 47;          // preferred unit of the help file
constexpr std::size_t kHelpLine = 512;          // characters read of a help-file line
constexpr std::size_t kNameLength = 4096;       // room for a resolved file name
constexpr std::int64_t kLinesPerPage = 500;     // printed lines between two pauses
constexpr std::int64_t kTerminalIn = 5;
constexpr std::int64_t kTerminalOut = 6;

std::string_view trimmed(std::string_view s) {
    return s.substr(0, static_cast<std::size_t>(len_ch(s)));
}

std::string_view stripped(std::string_view s) {
    s = trimmed(s);
    std::size_t b = 0;
    while (b < s.size() && static_cast<unsigned char>(s[b]) <= 32) ++b;
    return s.substr(b);
}

bool is_blank_char(char c) { return static_cast<unsigned char>(c) <= 32; }

void error_box(std::initializer_list<std::string> lines) {
    const auto n = static_cast<std::int64_t>(lines.size());
    std::int64_t i = 0;
    for (const std::string& line : lines) uib_write_itout(line, ++i, n, "ERROR");
}

// A block header: column 1 "C" or "c", column 2 "-" or "_".
bool is_header(std::string_view line) {
    return line.size() >= 2 && (line[0] == 'C' || line[0] == 'c') && (line[1] == '-' || line[1] == '_');
}

// The code of a header line: the text from column 3 up to a "--", else through a "-HELP",
// else up to the first blank, else the rest of the line.
std::string_view header_code(std::string_view line) {
    const std::string_view rest = line.substr(2);
    std::size_t end = rest.find("--");
    if (end == std::string_view::npos) {
        end = rest.find("-HELP");
        if (end != std::string_view::npos) {
            end += 5;
        } else {
            end = 0;
            while (end < rest.size() && !is_blank_char(rest[end])) ++end;
        }
    }
    return rest.substr(0, end);
}

// Columns 3 to 5 read "END".
bool is_end_line(std::string_view line) { return line.size() >= 5 && line.substr(2, 3) == "END"; }

// What the pause asks of the reader.
enum class pause_answer { go_on, stop };

pause_answer pause() {
    std::string prompt = "**To continue give ENTER, or give a \"*\" to stop";
    prompt.resize(50, ' ');
    prompt += " : ";
    for (;;) {
        write_empty(kTerminalOut);
        write_text(kTerminalOut, prompt);
        flush_all_units();
        std::string reply(80, ' ');
        std::int64_t ios = 0;
        read_line(kTerminalIn, reply, ios);
        write_empty(kTerminalOut);
        if (ios != 0) return pause_answer::stop;  // nobody left to read the rest
        const char first = reply[0];
        if (first == '*' || first == 'q' || first == 'Q' || first == '/') return pause_answer::stop;
        if (first == '?' || first == 'h' || first == 'H') {
            write_line(kTerminalOut, "     Please give CR/RETURN/ENTER to continue with help");
            write_line(kTerminalOut, "     or give a \"*\" to stop help");
            continue;
        }
        return pause_answer::go_on;
    }
}

// The printer of one block: expands tabs, drops a trailing "*", prints a blank and the text
// from column 2; remembers whether the printed line was empty.
class BlockPrinter {
public:
    void print(std::string_view raw) {
        std::string expanded(kHelpLine * 8, ' ');
        std::int64_t length = 0;
        notabs(raw, expanded, length);
        std::string_view text = trimmed(std::string_view(expanded).substr(0, static_cast<std::size_t>(length)));
        if (!text.empty() && text.back() == '*') text = trimmed(text.substr(0, text.size() - 1));
        const std::string_view body = text.size() > 1 ? text.substr(1) : std::string_view();
        std::string out = " ";
        out.append(body);
        write_line(kTerminalOut, out);
        last_empty_ = len_ch(body) == 0;
        ++printed_;
    }
    bool last_empty() const { return last_empty_; }
    std::int64_t printed() const { return printed_; }

private:
    bool last_empty_ = false;
    std::int64_t printed_ = 0;
};

// Prints the block whose header is `header`, reading its lines from `unit`.
void print_block(std::int64_t unit, std::string& header, std::size_t code_length) {
    // Blank the code and the "-" and "_" right behind it; what remains is a title.
    std::size_t j = 2 + code_length;
    std::fill(header.begin() + 1, header.begin() + static_cast<std::ptrdiff_t>(std::min(j, header.size())), ' ');
    while (j < header.size() && (header[j] == '-' || header[j] == '_')) header[j++] = ' ';
    if (len_ch(header) > 1) write_empty(kTerminalOut);
    if (header[0] == 'c') return;

    bool gui = false;
    gui_wrapper_exist(gui);
    BlockPrinter printer;
    printer.print(header);
    std::string line(kHelpLine, ' ');
    for (;;) {
        std::int64_t ios = 0;
        read_line(unit, line, ios);
        if (ios != 0 || line[0] != 'C') return;
        if (is_end_line(line)) {
            if (!printer.last_empty()) write_empty(kTerminalOut);
            return;
        }
        if (!gui && printer.printed() % kLinesPerPage == 0 && pause() == pause_answer::stop) return;
        printer.print(line);
    }
}

}  // namespace

void help_file_name(const std::string& source_file, std::string& help_file) {
    const std::string_view name = stripped(source_file);
    const std::size_t slash = name.rfind('/');
    const std::size_t base = slash == std::string_view::npos ? 0 : slash + 1;
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot < base) dot = name.size();
    std::string result(name.substr(0, dot));
    result += ".hlp";
    const std::size_t n = std::min(help_file.size(), result.size());
    std::memcpy(help_file.data(), result.data(), n);
    std::fill(help_file.begin() + static_cast<std::ptrdiff_t>(n), help_file.end(), ' ');
}

void help_in_source_code(const std::string& source_file, const std::string& code) {
    std::string_view wanted = stripped(code);
    wanted = stripped(wanted.substr(0, std::min(wanted.size(), wanted.find(','))));
    if (wanted.empty() || len_ch(source_file) < 2) {
        uib_write_bline();
        error_box({" **SORRY: There is no help available"});
        uib_write_bline();
        return;
    }
    const std::string given(stripped(source_file));

    // The source file itself, else its help file.
    std::string resolved(kNameLength, ' ');
    lognames(source_file, resolved);
    std::string help(stripped(resolved));
    std::error_code ec;
    if (!std::filesystem::exists(help, ec)) {
        std::string hlp(kNameLength, ' ');
        help_file_name(help, hlp);
        help = std::string(stripped(hlp));
        if (!std::filesystem::exists(help, ec)) {
            uib_write_bline();
            error_box({"**ERROR: Cannot find source/help file", "         Help file = " + help,
                       "         Source    = " + given});
            uib_write_bline();
            return;
        }
    }

    std::int64_t unit = kHelpUnit;
    std::int64_t ierr = 0;
    open_text(unit, help, "OLD", true, true, ierr);
    if (ierr != 0) {
        uib_write_bline();
        error_box({"**ERROR : Cannot open source/help file", "         Help file = " + help});
        uib_write_bline();
        return;
    }

    bool found = false;
    std::string line(kHelpLine, ' ');
    for (;;) {
        std::int64_t ios = 0;
        read_line(unit, line, ios);
        if (ios != 0) break;
        if (!is_header(line)) continue;
        const std::string_view header(line);
        const std::string_view header_name = header_code(header);
        if (trimmed(header_name) != wanted) continue;
        found = true;
        print_block(unit, line, header_name.size());
        break;
    }
    close_unit(unit);

    if (!found && wanted != "HLP-KORVEX" && wanted != "HLP-STANDALONE") {
        uib_write_bline();
        error_box({" **ERROR: Search code not found", "          Code = " + std::string(wanted),
                   "          Help file = " + given});
        uib_write_bline();
    }
}

}  // namespace kx
