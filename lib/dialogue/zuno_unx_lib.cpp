// The work-flow layer: running programs on answer files, parallel runs, writing and editing
// answer files, scratch prefixes and the ".auto" defaults files.
#include "dialogue/zuno_unx_lib.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/driver_lib.h"
#include "dialogue/mpi_unx_lib.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_state.h"
#include "dialogue/uiblib.h"
#include "dialogue/zuno_lib.h"
#include "fft/arraylib.h"
#include "imagefile/pairfile_lib.h"

namespace kx {

namespace {

namespace fs = std::filesystem;

// These room constants are sizes of blank-padded text buffers, the form the base library calls in
// this layer read from and write back into. The text in such a buffer ends at its last non-blank
// character, so results are passed through clean() before use.
constexpr std::size_t kPathRoom = 8192;       // a name resolved through the logical names
constexpr std::size_t kZunoNameRoom = 512;     // an answer-file name with its extension
constexpr std::size_t kAutoNameRoom = 512;     // a defaults-file name
constexpr std::size_t kPatternRoom = 80;       // the root of a deletion by pattern
constexpr std::int64_t kZunoWriteUnit = 15;    // answer files written for another program
constexpr std::int64_t kAutoUnit = 16;         // ".auto" defaults files
constexpr std::int64_t kPrefixRange = 10000;   // scratch prefixes _1_ ... _10000_
// Second or third line of the warnings that fall back to a serial run. Its eleven leading blanks
// are the width of "**WARNING: ", so the text lines up under the words of the first line; the
// continuation lines of errors use nine blanks for "**ERROR: ".
constexpr std::string_view kSingle = "           Am running in single processor mode";

// ---- small text helpers -----------------------------------------------------------------------

bool blank_char(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Removes every character up to and including the blank at both ends, so tabs, carriage returns
// and NUL bytes go as well as spaces. blank_char compares as unsigned char, which keeps bytes
// above 127 (UTF-8 names) from counting as blanks. Text made only of such characters gives an
// empty string, and that is how the routines below recognise a missing argument.
std::string clean(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && blank_char(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && blank_char(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

// Keeps leading blanks, for values whose indentation belongs to them, such as the text of
// zuno_put_answer_text.
std::string right_trimmed(std::string_view text) {
  std::size_t last = text.size();
  while (last > 0 && blank_char(text[last - 1])) --last;
  return std::string(text.substr(0, last));
}

std::string left_trimmed(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && blank_char(text[first])) ++first;
  return std::string(text.substr(first));
}

// Writes value into text, blank-padded and cut at the text's length.
void put(std::string& text, std::string_view value) {
  // The size of `text` never changes here: callers size the buffer first and that size is the
  // room. With a size of 5, "AB" gives "AB   " and "ABCDEFG" gives "ABCDE". Where a silent cut
  // would do harm, the callers compare the sizes before they call.
  const std::size_t n = std::min(text.size(), value.size());
  std::copy_n(value.begin(), n, text.begin());
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(n), text.end(), ' ');
}

// Changes the ASCII letters A to Z only and does not depend on the locale; other bytes pass
// through as they are.
std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Answer files hold one answer per line, so a line end inside a code or value would split it into
// two lines and change what the reading program sees. Writing and replacing both refuse such text
// through this test.
bool has_line_end(std::string_view text) { return text.find_first_of("\n\r") != std::string_view::npos; }

// The 24 blanks are enough for any 64-bit integer, which needs at most 20 characters with its
// sign. The returned length cuts off the padding.
std::string int_text(std::int64_t value) {
  std::string text(24, ' ');
  std::int64_t length = 0, ierr = 0;
  integer_to_text(value, text, length, ierr);
  return text.substr(0, static_cast<std::size_t>(length));
}

// Unlike int_text this trims both ends instead of using the returned length, so no blank can get
// between a comma and a number when joined() puts values together.
std::string real_text(double value) {
  std::string text(40, ' ');
  std::int64_t length = 0, ierr = 0;
  real_to_text(value, text, length, ierr);
  return clean(text);
}

std::string routine_tag(std::string_view routine) { return "(" + std::string(routine) + ")"; }

// An empty line, then the lines in free form.
void message(std::initializer_list<std::string> lines) {
  write_empty(6);
  for (const std::string& line : lines) write_free(6, line);
}

void message(const std::vector<std::string>& lines) {
  write_empty(6);
  for (const std::string& line : lines) write_free(6, line);
}

// A message box of the dialogue whose line 1 is the empty line: n counts it. In GUI wrapper mode
// (and in the first question pass, which shows no error boxes) line 1 goes through the box as well,
// so that the record keeps its tag and its count.
void error_box(const std::vector<std::string>& lines) {
  const auto n = static_cast<std::int64_t>(lines.size()) + 1;
  bool gui = false;
  gui_wrapper_exist(gui);
  if (gui || uib3.first_pass) {
    uib_write_itout(std::string_view(" "), 1, n, "ERROR");
  } else {
    uib_write_bline();
  }
  std::int64_t i = 2;
  for (const std::string& line : lines) uib_write_itout(std::string_view(line), i++, n, "ERROR");
}

bool regular_file(const std::string& path) {
  // The error_code form reports a missing file or an unreadable directory as false instead of
  // throwing. Directories and devices give false too; a symbolic link is judged by its target.
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// The path handed to the process start: a path without a directory names a file of the working
// directory, never one found along PATH.
std::string exec_path(const std::string& path) {
  // For example "prog.exe" becomes "./prog.exe", while "/opt/bin/prog.exe" and "bin/prog.exe" stay
  // as they are.
  return path.find('/') == std::string::npos ? "./" + path : path;
}

// A name with its logical-name prefix replaced (no logical name: the name itself).
std::string resolved(const std::string& name) {
  // The buffer has 8192 characters beyond the length of the name, so the name itself always fits
  // and the replacement of a short prefix by a long directory has room. lognames gets the same
  // string as input and output, so the name has to be in the buffer before the call.
  std::string out(std::max(kPathRoom, name.size() + kPathRoom), ' ');
  put(out, name);
  lognames(out, out);
  return clean(out);
}

// The name with the extension set (an existing one replaced); false when defext refuses.
bool with_extension(const std::string& name, std::string_view ext, std::size_t room, std::string& out,
                    std::int64_t& error) {
  // `out` is written only when defext reports no error. The function can also return false with
  // error 0, when the resulting name is blank, so a caller that passes `error` on as a status must
  // not take 0 for success.
  std::string buffer(room, ' ');
  error = 0;
  defext(name, buffer, ext, error);
  if (error != 0) return false;
  out = clean(buffer);
  return !out.empty();
}

std::string exe_extension() {
  std::string ext(8, ' ');
  get_exe_extension(ext);
  return clean(ext);
}

// Runs the argument vector and waits: the exit status, -1 after a signal.
std::int64_t run_vector(const std::vector<std::string>& args) {
  // The arguments are laid end to end without a separator and the lengths tell where each one
  // stops: "./a", "ZUNO_INP", "b" become "./aZUNO_INPb" with lengths 3, 8 and 1. A blank inside a
  // path therefore does not split the argument. Building the two lists may throw std::bad_alloc,
  // which zuno_run_program catches.
  std::string words;
  std::vector<std::int64_t> lengths;
  for (const std::string& a : args) {
    words += a;
    lengths.push_back(static_cast<std::int64_t>(a.size()));
  }
  std::int64_t status = 0;
  run_it_all(words, lengths, static_cast<std::int64_t>(args.size()), status);
  return status;
}

// ---- answer-file names and units ---------------------------------------------------------------

// The answer-file name with the extension ".zuno" (steps common to opening and deleting).
bool zuno_name(const std::string& file, std::string_view routine, std::string& path) {
  // On failure the message has already been written and `path` is not to be used. `routine`
  // appears only in the message, so callers pass the name under which the error should be shown.
  const std::string name = clean(file);
  if (name.empty()) {
    message({"**ERROR: No name for ZUNO file specified " + routine_tag(routine)});
    return false;
  }
  // Five characters are kept for ".zuno", so the longest name accepted is 507. The test comes
  // before the extension is added, because a longer result would not fit the buffer of
  // with_extension.
  if (name.size() > kZunoNameRoom - 5) {
    message({"**ERROR: File name too small to add  extension " + routine_tag(routine), "         File = " + name});
    return false;
  }
  std::int64_t error = 0;
  if (!with_extension(name, "zuno", kZunoNameRoom, path, error)) {
    message({"**ERROR: Cannot add ZUNO extension " + routine_tag(routine), "         File = " + name});
    return false;
  }
  return true;
}

// Opens the answer file `path` as it stands on the first free unit from 15.
bool open_zuno_unit(std::int64_t& lun, const std::string& path, const std::string& status, bool read_only) {
  // open_text is not given the status "APPEND". The file is opened as "UNKNOWN" instead, and toeof
  // then moves to its end so that new answers follow the old ones.
  const bool append = status == "APPEND";
  // `unit` goes in as the first unit to try and comes back as the one opened. A returned 0 counts
  // as failure even without an error code, and `lun` is 0 after every failure.
  std::int64_t unit = kZunoWriteUnit, error = 0;
  open_text(unit, path, append ? "UNKNOWN" : status, read_only, false, error);
  if (error != 0 || unit == 0) {
    message({"**ERROR: Cannot open ZUNO file (ZUNO_OPEN_FILE)", "         File = " + path});
    lun = 0;
    return false;
  }
  if (append) toeof(unit);
  lun = unit;
  return true;
}

// Counts the non-blank lines of the answer file `path`; `shown` names it in the messages.
void count_lines(const std::string& path, const std::string& shown, std::int64_t& n_lines, std::int64_t& ierr) {
  std::int64_t lun = 0;
  if (!open_zuno_unit(lun, path, "OLD", true)) {
    message({"**ERROR: Cannot open ZUNO file (ZUNO_N_LINE_IN_FILE)", "         File = " + shown});
    ierr = 1;
    return;
  }
  // Set only once the file is open, so a failed open leaves the caller's count alone. After a read
  // error it holds the lines counted up to that point, together with ierr 1.
  n_lines = 0;
  std::string line;
  std::int64_t ios = 0;
  while (true) {
    read_line_full(lun, line, ios);
    // Any non-zero status ends the loop, but only 1 is treated as a read error below; the other
    // values are the normal end of the file.
    if (ios != 0) break;
    if (len_ch(line) > 0) ++n_lines;
  }
  std::int64_t closed = 0;
  // The unit is closed before the read status is examined, so the error path does not leave it
  // occupied.
  close_unit(lun, false, closed);
  if (ios == 1) {
    message({"**ERROR: Cannot read ZUNO file (ZUNO_N_LINE_IN_FILE)", "         File = " + shown});
    ierr = 1;
    return;
  }
  ierr = 0;
}

// ---- rewriting a file through a temporary file ---------------------------------------------------

// Writes the new content of `path` with `writer` into a temporary file in its directory and
// renames that over it (over the target of a symbolic link, which stays). The old file stays as
// it was whenever anything fails, and the temporary file is removed. The permissions are kept.
bool replace_file(const std::string& path_in, const std::function<bool(std::FILE*)>& writer) {
  // Renaming over a symbolic link would replace the link by a plain file. The link is therefore
  // followed to its target first, and the temporary file is made in the target's directory. A link
  // that leads nowhere makes canonical fail, and nothing is written.
  std::string path = path_in;
  std::error_code ec;
  if (fs::is_symlink(path, ec)) {
    const fs::path target = fs::canonical(path, ec);
    if (ec) return false;
    path = target.string();
  }
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // "/data/run.zuno" gets a temporary name such as "/data/.run.zuno.XXXXXX", with the X's filled
  // in by mkstemp. It has to be in the same directory, since rename cannot move a file between
  // file systems and replaces the target in one step only within one.
  std::string tmp = dir + "." + base + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;

  // mkstemp creates its file readable and writable by the owner alone, so without the fchmod below
  // each rewrite would take the group's access away. An existing file passes on its mode bits; a
  // new one gets what an ordinary create would give: umask 022 turns 0666 into 0644.
  mode_t mode = 0;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    // The umask can only be read by setting it, so it is set to 0 and put back at once. It belongs
    // to the whole process: a file created by another thread between the two calls would get the
    // wrong mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  (void)::fchmod(fd, mode);

  // From here on the stream owns the descriptor and fclose closes it. Only when fdopen fails does
  // the descriptor have to be closed by hand.
  std::FILE* f = ::fdopen(fd, "w");
  if (f == nullptr) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  // The steps are chained by `ok`, so a failed write skips the flush and the fsync. fsync comes
  // before the rename so that the data has been handed to the disk before the old content is given
  // up; a crash should not leave the new name on an empty file.
  bool ok = writer(f);
  ok = ok && std::fflush(f) == 0 && std::ferror(f) == 0;
  ok = ok && ::fsync(::fileno(f)) == 0;
  // fclose runs even after a failure, because it releases the stream and the descriptor. Its own
  // result counts too, as some file systems report a write error only on closing.
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed || std::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

// The line ends the answers: blank, a comment line, or a line without ":".
bool ends_answers(std::string_view line) {
  // This marks the border between the answers and whatever follows them in the file. "CTF: YES" is
  // an answer; "", "! note" and "END" each end the answers, and replace_in_file leaves everything
  // from that line on as it is.
  const std::string text = clean(line);
  return text.empty() || text.front() == '!' || text.find(':') == std::string::npos;
}

// The text before the first ":" of the line, without leading and trailing blanks.
std::string code_of(std::string_view line) {
  // A line without ":" gives the whole line, though replace_in_file only asks for lines that
  // ends_answers has let through, which all have one. The first colon decides: "FILE: a:b" has the
  // code "FILE". The comparison with the key is exact and depends on case.
  const std::size_t colon = line.find(':');
  return clean(line.substr(0, colon == std::string_view::npos ? line.size() : colon));
}

// The replacement of zuno_replace_answer_text on the file `path` as it stands; `shown` names the
// file in the messages.
void replace_in_file(const std::string& path, const std::string& shown, const std::string& code,
                     const std::string& value, std::int64_t& ierr) {
  const std::string rname = "         (ZUNO_REPLACE_ANSWER_TEXT)";
  // Failure is assumed from the start, so every early return below reports it; only the last line
  // of the function sets 0. No return before replace_file has touched the file.
  ierr = 1;
  const std::string key = clean(code);
  const std::string answer = clean(value);
  if (key.empty()) {
    message({"**ERROR: No code specified (ZUNO_REPLACE_ANSWER_TEXT)", "         File = " + shown});
    return;
  }
  if (has_line_end(key) || has_line_end(answer)) {
    message({"**ERROR: A line end cannot stand in an answer", rname, "         Code = " + key, "         File = " + shown});
    return;
  }
  // The limit applies to the whole line, the code and ": " included. A code of 6 characters and an
  // answer of 10 make a line of 18.
  const std::string new_line = key + ": " + answer;
  if (new_line.size() > kZunoLineLength) {
    message({"**ERROR: Answer line too long for ZUNO file", rname, "         Code = " + key,
             "         Length = " + std::to_string(new_line.size()) + " > " + std::to_string(kZunoLineLength)});
    return;
  }

  // 1. The file must exist.
  std::int64_t count = 0, error = 0;
  // The count leaves out blank lines, so it is only a size hint for the reserve below. The vector
  // grows past it when the file has blank lines.
  count_lines(path, shown, count, error);
  if (error != 0) {
    message({"**ERROR: Cannot find out number of answers", rname, "         File = " + shown});
    return;
  }

  // 2. Every line of the file, as it stands.
  std::vector<std::string> lines;
  std::int64_t lun = 0;
  if (!open_zuno_unit(lun, path, "OLD", true)) {
    message({"**ERROR: Cannot open ZUNO file", rname, "         File = " + shown});
    return;
  }
  std::int64_t ios = 0;
  bool no_room = false;
  // A failed allocation is only noted here and reported after the unit has been closed; leaving
  // from inside the handler would keep the unit open.
  try {
    lines.reserve(static_cast<std::size_t>(count));
    std::string line;
    while (true) {
      read_line_full(lun, line, ios);
      if (ios != 0) break;
      lines.push_back(line);
    }
  } catch (const std::bad_alloc&) {
    no_room = true;
  }
  std::int64_t closed = 0;
  close_unit(lun, false, closed);
  // These lines go out one by one rather than through message(), which would first have to build a
  // list of strings while memory is short.
  if (no_room) {
    write_free(6, "**ERROR: Cannot allocate answers array");
    write_free(6, rname);
    write_free(6, "         Needed = " + std::to_string(count));
    return;
  }
  if (ios == 1) {
    message({"**ERROR: Cannot read answers from ZUNO file", rname, "         Code = " + key, "         File = " + shown,
             "         Line = " + std::to_string(lines.size())});
    return;
  }

  // 3. The answers end in front of the first closing line; every answer of the code is replaced,
  //    a missing code goes in just before the closing line.
  std::size_t end = 0;
  while (end < lines.size() && !ends_answers(lines[end])) ++end;
  // Take the lines "A: 1", "B: 2", "" and "x", where the answers end at index 2. Code "B"
  // overwrites index 1. Code "C" matches nothing and is inserted at index 2, in front of the blank
  // line, because behind it the line would no longer belong to the answers.
  bool matched = false;
  for (std::size_t i = 0; i < end; ++i) {
    if (code_of(lines[i]) == key) {
      lines[i] = new_line;
      matched = true;
    }
  }
  if (!matched) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), new_line);

  // 4. The new file replaces the old one only when it is complete.
  std::size_t written = 0;
  // The writer gives every line a line end, also a last line that had none before. It returns
  // false at the first short write, and replace_file then removes the temporary file and keeps the
  // old one.
  const bool ok = replace_file(path, [&](std::FILE* f) {
    for (const std::string& line : lines) {
      if (std::fwrite(line.data(), 1, line.size(), f) != line.size() || std::fputc('\n', f) == EOF) return false;
      ++written;
    }
    return true;
  });
  if (!ok) {
    // `written` counts the complete lines, so written + 1 is the line that failed. When all lines
    // were written and the flush, the close or the rename failed, that would be one too many,
    // hence the limit to the number of lines.
    message({"**ERROR: Cannot write answers to ZUNO file", rname, "         Code = " + key, "         File = " + shown,
             "         Line = " + std::to_string(std::min(written + 1, lines.size()))});
    return;
  }
  ierr = 0;
}

// ---- answer lines -------------------------------------------------------------------------------

// Checks and writes the answer line code + ": " + value; `refused` names the write failure.
void put_answer(const std::int64_t& lun, const std::string& key, const std::string& value, std::string_view routine,
                const std::vector<std::string>& write_failed, std::int64_t& ierr) {
  // All zuno_put_answer_* routines end here, so the line form "CODE: value", the length limit and
  // the ban on line ends are the same for all of them. Nothing is written when a check fails. The
  // caller has already made sure that the code is not blank.
  ierr = 1;
  if (has_line_end(key) || has_line_end(value)) {
    message({"**ERROR: A line end cannot stand in an answer " + routine_tag(routine), "         Code = " + key});
    return;
  }
  const std::string line = key + ": " + value;
  if (line.size() > kZunoLineLength) {
    message({"**ERROR: Answer line too long for ZUNO file " + routine_tag(routine), "         Code = " + key,
             "         Length = " + std::to_string(line.size()) + " > " + std::to_string(kZunoLineLength)});
    return;
  }
  std::int64_t ios = 0;
  write_line(lun, line, ios);
  if (ios != 0) {
    message(write_failed);
    return;
  }
  ierr = 0;
}

// The values joined by "," (at most three).
template <class T, class F>
std::string joined(std::int64_t n, const T& v1, const T& v2, const T& v3, F text) {
  // With n = 2 the values 3, 7 and 9 give "3,7"; v3 is then ignored. An n above 3 still gives
  // three values, and an n below 1 has been refused by the callers. `text` is int_text or
  // real_text.
  std::string out = text(v1);
  if (n >= 2) out += "," + text(v2);
  if (n >= 3) out += "," + text(v3);
  return out;
}

// ---- parallel runs --------------------------------------------------------------------------------

// The driver entry "MPI" names an MPI implementation.
bool mpi_implementation(std::string_view entry) { return entry.starts_with("MPI") || entry.starts_with("OPEN"); }

// The launcher settings, prepared from the driver file when nobody has done so yet.
void prepare_launcher(std::int64_t n_processes) {
  // A launcher name that is already set means the shared settings are prepared, and they are used
  // as they stand, whatever process count they were prepared with. The count asked for has to be
  // set separately by the caller after this call.
  if (len_ch(mpi_module_command.mpiexec) != 0) return;
  bool exists = false;
  // A negative count carries a request for the host file, so only its size is handed to the
  // preparation.
  std::int64_t nproc = n_processes < 0 ? -n_processes : n_processes;
  mpi_figure_out_and_prepare(exists, nproc);
}

// A launcher setting as an argument: "$NAME" is the value of the environment variable NAME.
// False (with a warning) when that variable is not set.
bool setting_argument(const std::string& setting, std::string_view routine, std::string& out) {
  // The arguments go directly to the started process with no shell between, so nobody else would
  // replace "$NAME". Only a setting that is wholly one variable name is looked up: "$LIB_1" is,
  // while "$", "$1" and "$LIB/sub" do not have the form of a name and are passed on literally.
  out = clean(setting);
  if (out.size() < 2 || out[0] != '$') return true;
  for (std::size_t i = 1; i < out.size(); ++i) {
    const char c = out[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!(letter || (i > 1 && c >= '0' && c <= '9'))) return true;
  }
  const std::string name = out.substr(1);
  const char* value = std::getenv(name.c_str());
  // An empty variable is treated like one that is not set. Passing it on would leave the option in
  // front of it without its value, and the launcher would take the next word instead.
  if (value == nullptr || *value == '\0') {
    message({"**WARNING: Environment variable of an MPI setting is not set " + routine_tag(routine),
             "           Variable = " + name, std::string(kSingle)});
    return false;
  }
  // The value becomes one single argument, also when it contains blanks, and it is not trimmed.
  out = value;
  return true;
}

// The argument vector of the launcher; nullopt (after its warning) when the parallel form cannot
// be had.
std::optional<std::vector<std::string>> parallel_vector(const std::string& program, const std::string& answers,
                                                        const std::int64_t& n_processes,
                                                        const bool& omit_batch_arguments) {
  constexpr std::string_view kRoutine = "ZUNO_RUN_PROGRAM_MPI";
  const std::string single(kSingle);

  // The checks run from the driver entry to the program and then to the launcher, and each failure
  // writes its own warning that ends with the single-processor line. Returning nullopt is not an
  // error for the run: zuno_run_program_mpi then starts the serial program.
  std::string entry(80, ' ');
  std::int64_t error = 0;
  findrv("MPI", entry, true, error);
  if (error != 0) {
    message({"**WARNING: Cannot read KORVEX driver file (ZUNO_RUN_PROGRAM_MPI)", single});
    return std::nullopt;
  }
  const std::string family = clean(entry);
  if (!mpi_implementation(family)) {
    message({"**WARNING: Unknown MPI implementation (ZUNO_RUN_PROGRAM_MPI)", "           MPI found = " + family, single});
    return std::nullopt;
  }
  prepare_launcher(n_processes);
  // A reference to the shared settings, not a copy. prepare_launcher has to come first, since it
  // may be what fills them.
  const MpiModuleCommand& c = mpi_module_command;

  // The parallel program.
  std::string mpi_path(kPathRoom, ' ');
  get_program_name_mpi_program(lower(program), mpi_path, error);
  if (error != 0) {
    message({"**WARNING: Cannot get the name of the MPI version of the ",
             "           the KORVEX executable (ZUNO_RUN_PROGRAM_MPI)", single});
    return std::nullopt;
  }
  const std::string parallel = clean(mpi_path);
  if (!regular_file(parallel)) {
    message({"**WARNING: Cannot find KORVEX MPI executable (ZUNO_RUN_PROGRAM_MPI)", "           Program = " + program,
             "           Command = " + parallel, single});
    return std::nullopt;
  }

  // The launcher.
  const std::string launcher_name = clean(c.mpiexec);
  if (launcher_name.empty()) {
    message({"**WARNING: No MPI launcher found for the MPI implementation (ZUNO_RUN_PROGRAM_MPI)",
             "           MPI found = " + family, single});
    return std::nullopt;
  }
  // The prefix "mpi:" is a logical name that `resolved` replaces by its directory. The result must
  // be an existing file, so a launcher that could only be found through PATH is not accepted here.
  const std::string launcher = resolved("mpi:" + launcher_name);
  if (!regular_file(launcher)) {
    message({"**WARNING: Cannot find MPI executable (ZUNO_RUN_PROGRAM_MPI)", "           Program = " + launcher_name,
             "           Command = " + launcher, single});
    return std::nullopt;
  }

  // Without this option there would be no way to tell the launcher how many processes to start, so
  // its absence ends the parallel form; the settings further down may be blank and are then left
  // out.
  const std::string count_code = clean(c.mpiargs_numhosts_code);
  if (count_code.empty()) {
    message({"**WARNING: MPI code for number of hosts not  found (ZUNO_RUN_PROGRAM_MPI)", single});
    return std::nullopt;
  }

  // The process count of the run is the one asked for; a negative count already set keeps its
  // request for the host file.
  mpi_module.num_hosts = mpi_module.num_hosts < 0 ? -n_processes : n_processes;
  // Only the sign of this value and whether it is zero matter below. If the shared count was -4
  // and 8 processes are asked for, it becomes -8: the host file is added, while the launcher still
  // gets the positive 8.
  const std::int64_t hosts = mpi_module.num_hosts;

  std::vector<std::string> args;
  args.push_back(exec_path(launcher));
  args.push_back(count_code);
  args.push_back(std::to_string(n_processes));
  bool ok = true;
  std::string word;
  // The settings are added in the order of the calls, each option in front of its value. A blank
  // setting adds nothing. After the first unset variable `ok` stays false, the remaining calls do
  // nothing, and the whole vector is given up instead of being started with a gap.
  const auto add_setting = [&](const std::string& setting) {
    if (!ok) return;
    ok = setting_argument(setting, kRoutine, word);
    if (ok && !word.empty()) args.push_back(word);
  };
  if (hosts < 0 || (hosts > 0 && c.pbs)) {
    add_setting(c.mpiargs_hfile_code);
    add_setting(c.mpiargs_hfile_value);
  }
  add_setting(c.mpiargs_lib_path_code);
  add_setting(c.mpiargs_lib_path_value);
  if (!omit_batch_arguments) {
    add_setting(c.mpiargs_batch_code);
    add_setting(c.mpiargs_batch_value1);
    add_setting(c.mpiargs_batch_value2);
  }
  if (!ok) return std::nullopt;
  const std::string wdir_code = clean(c.mpiargs_wdir_code);
  if (!wdir_code.empty()) {
    std::string dir(kPathRoom, ' ');
    defdir(dir);
    std::string wdir = clean(dir);
    // A trailing separator is removed from the working directory, but a lone "/" is kept, because
    // removing it would leave an empty argument.
    if (wdir.size() > 1 && (wdir.back() == '\\' || wdir.back() == '/')) wdir.pop_back();
    args.push_back(wdir_code);
    args.push_back(wdir);
  }
  // Everything from here on belongs to the started program, so launcher options have to be added
  // above this line. The program is called with the same two words as in a serial run: ZUNO_INP
  // and the answer file.
  args.push_back(exec_path(parallel));
  args.push_back("ZUNO_INP");
  args.push_back(answers);
  return args;
}

// The launcher line with its batch variable set to 1: "-x KORVEX_BATCH" becomes
// "-x KORVEX_BATCH=1"; from the next option on the rest of the line follows whole.
std::string with_batch_variable(const std::string& line) {
  static constexpr std::string_view kExport = "-x KORVEX_BATCH";
  // The match counts only when the name ends there, at a blank or at the end of the line. "-x
  // KORVEX_BATCH_DIR" is passed over and the search goes on one character further; a variable that
  // already has "=..." is not changed either. Without any match the line comes back unaltered.
  std::size_t at = line.find(kExport);
  while (at != std::string::npos) {
    const std::size_t end = at + kExport.size();
    if (end == line.size() || line[end] == ' ') {
      const std::string head = line.substr(0, end);
      const std::string rest = line.substr(end);
      // For "run -x KORVEX_BATCH   -np 4" the head is "run -x KORVEX_BATCH" and the rest starts
      // again at its dash, which gives "run -x KORVEX_BATCH=1 -np 4" with a single blank. Without
      // a dash only the trailing blanks of the rest are removed.
      const std::size_t dash = rest.find('-');
      if (dash == std::string::npos) return head + "=1" + right_trimmed(rest);
      return head + "=1 " + rest.substr(dash);
    }
    at = line.find(kExport, at + 1);
  }
  return line;
}

// ---- defaults files -------------------------------------------------------------------------------

enum class AutoMode { integer, real, text, logical, wrong };

// Only the beginning is compared, in capitals, so "INT" and "INTEGER" mean the same. Text with
// leading blanks or in small letters is `wrong`, which zuno_get_auto_value reports once it has
// found the key.
AutoMode auto_mode(std::string_view mode) {
  if (mode.starts_with("INT")) return AutoMode::integer;
  if (mode.starts_with("REAL")) return AutoMode::real;
  if (mode.starts_with("TEXT")) return AutoMode::text;
  if (mode.starts_with("LOG")) return AutoMode::logical;
  return AutoMode::wrong;
}

// The nearest integer, halves away from zero; saturated at the range, NaN 0.
std::int64_t rounded(double value) {
  // NaN is sorted out first because it compares false with both limits and converting it to an
  // integer is undefined. Examples: 2.5 gives 3 and -2.5 gives -3.
  if (std::isnan(value)) return 0;
  const double r = std::round(value);
  // The largest 64-bit integer has no exact double; the constant becomes 2 to the power 63, the
  // first value that no longer fits. The test must therefore be >= and not >, or that value would
  // reach the cast.
  if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

}  // namespace

// ---- running programs -------------------------------------------------------------------------------

void zuno_run_program(const std::string& program, const std::string& answer_file, std::int64_t& ierr) {
  // `ierr` is 1 for everything that goes wrong before the start, and the status of the program
  // itself when that is not 0. It can be -1 after a signal, so callers should compare with 0
  // rather than with 1.
  ierr = 1;
  const std::string name = clean(program);
  const std::string answers = clean(answer_file);
  if (name.empty()) {
    message({"**ERROR: No program specified (ZUNO_RUN_PROGRAM)"});
    return;
  }
  if (answers.empty()) {
    message({"**ERROR: No ZUNO file specified (ZUNO_RUN_PROGRAM)"});
    return;
  }
  const std::string found = resolved(lower(name));
  std::string path;
  std::int64_t error = 0;
  // The room is the length of the name plus 8, which matches the 8 characters exe_extension()
  // reads.
  if (!with_extension(found, exe_extension(), found.size() + 8, path, error)) {
    message({"**ERROR: Cannot add executable extension (ZUNO_RUN_PROGRAM)", "         Command = " + found});
    // with_extension can refuse with error 0 when the name comes out blank; the fallback to 1
    // keeps that from looking like success.
    ierr = error != 0 ? error : 1;
    return;
  }
  if (!regular_file(path)) {
    message({"**ERROR: Cannot find KORVEX executable (ZUNO_RUN_PROGRAM)", "         Program = " + name,
             "         Command = " + path});
    return;
  }
  std::int64_t status = 0;
  try {
    // The program gets the answer file as its second argument, behind the word ZUNO_INP. The call
    // waits until the program ends, so the answer file has to be written and closed before.
    status = run_vector({exec_path(path), "ZUNO_INP", answers});
  } catch (const std::bad_alloc&) {
    message({"**ERROR: Cannot allocate array to hold program and", "         arguments (ZUNO_RUN_PROGRAM)"});
    return;
  }
  if (status == 0) {
    ierr = 0;
    return;
  }
  message({"**ERROR: Program did not terminate successfully (ZUNO_RUN_PROGRAM)", "         Program = " + name,
           "         Command = " + path});
  ierr = status;
}

void zuno_get_program_call(const std::string& program, const std::string& answer_file, std::string& command_line,
                           std::int64_t& ierr) {
  ierr = 1;
  const std::string name = clean(program);
  const std::string answers = clean(answer_file);
  if (name.empty()) {
    message({"**ERROR: No program specified (ZUNO_GET_PROGRAM_CALL)"});
    return;
  }
  if (answers.empty()) {
    message({"**ERROR: No ZUNO file specified (ZUNO_GET_PROGRAM_CALL)"});
    return;
  }
  const std::string found = resolved(name);
  std::string path;
  std::int64_t error = 0;
  if (!with_extension(found, exe_extension(), found.size() + 8, path, error)) {
    message({"**ERROR: Cannot add executable extension (ZUNO_GET_PROGRAM_CALL)", "         File = " + found});
    return;
  }
  const std::string line = path + " ZUNO_INP " + answers;
  // The size of the caller's string is the room, so it must be sized before the call; an empty
  // string always fails. On failure it keeps its old content, since a command line cut short could
  // still be run and do something else.
  if (line.size() > command_line.size()) {
    message({"**ERROR: Too small array to hold the program call (ZUNO_GET_PROGRAM_CALL)",
             "         Array needed = " + std::to_string(line.size()) +
                 " > array available = " + std::to_string(command_line.size())});
    return;
  }
  put(command_line, line);
  ierr = 0;
}

void zuno_create_prefix(std::string& prefix, std::int64_t& lch) {
  random_set_random_seed();
  std::int64_t drawn = 1;
  random_get_integer(drawn, kPrefixRange);
  // The draw is forced into 1 to 10000, because the step below counts from drawn - 1 and needs it
  // to be at least 0.
  drawn = std::clamp<std::int64_t>(drawn, 1, kPrefixRange);

  // The drawn number, or the next one that no other run holds: its marker file is created only
  // when it does not exist yet.
  int error = 0;
  for (std::int64_t k = 0; k < kPrefixRange; ++k) {
    // Runs through all numbers once, starting at the drawn one and wrapping at the end: a draw of
    // 9999 tries 9999, 10000, 1, 2 and so on. After 10000 tries every prefix has been found taken.
    const std::int64_t n = (drawn - 1 + k) % kPrefixRange + 1;
    const std::string name = "_" + std::to_string(n) + "_";
    const std::string marker = name + std::string(kScratchMarkerExtension);
    // O_CREAT with O_EXCL tests and creates in one step, so two runs that draw the same number
    // cannot both get it. A separate test for the file would leave a gap between looking and
    // creating.
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      error = errno;
      // Only "already exists" is a reason to try the next number. Any other error, such as a
      // directory without write permission, would come back for every number, so the loop stops
      // and its text is shown.
      if (error == EEXIST) continue;
      break;
    }
    ::close(fd);
    // The marker is taken away again in this case, since the caller gets no prefix and could not
    // release it later. After a success it stays in place and holds the number until
    // delete_zuno_scratch_files removes it.
    if (name.size() > prefix.size()) {
      ::unlink(marker.c_str());
      message({"**ERROR: Too small text to hold the prefix (ZUNO_CREATE_PREFIX)",
               "         Prefix = " + name});
      put(prefix, "");
      lch = 0;
      return;
    }
    put(prefix, name);
    lch = static_cast<std::int64_t>(name.size());
    return;
  }
  message({"**ERROR: Cannot reserve a prefix for scratch files (ZUNO_CREATE_PREFIX)",
           error == EEXIST || error == 0 ? std::string("         Every prefix is in use")
                                         : "         " + std::string(std::strerror(error))});
  put(prefix, "");
  lch = 0;
}

void delete_zuno_scratch_files(const std::string& prefix) {
  const std::string root = clean(prefix);
  const std::size_t slash = root.rfind('/');
  const std::string base = slash == std::string::npos ? root : root.substr(slash + 1);
  // The last part of the path has to hold something. A blank prefix or one like "dir/" would leave
  // the pattern without a root, and the deletion would no longer be limited to the files of one
  // run.
  if (base.empty()) {
    message({"**WARNING: No prefix of scratch files specified (DELETE_ZUNO_SCRATCH_FILES)",
             "           Prefix = " + root});
    return;
  }
  if (root.size() > kPatternRoom) {
    message({"**WARNING: Prefix of scratch files too long (DELETE_ZUNO_SCRATCH_FILES)", "           Prefix = " + root});
    return;
  }
  // The data files go first and the marker last. As long as the marker exists, zuno_create_prefix
  // skips the number, so no new run can take the prefix while old files of that name are still
  // being deleted.
  for (const char* ext : {"hed", "img", "plt", "lis", "cls"}) del_files_all(root, ext);
  std::int64_t status = 0;
  del_file_using_os(root + std::string(kScratchMarkerExtension), true, status);
}

void zuno_open_file(std::int64_t& lun, const std::string& file, const std::string& status, std::int64_t& ierr) {
  // A failure on any path leaves unit 0 and ierr 1, so a caller cannot go on writing to a unit
  // from an earlier call.
  lun = 0;
  ierr = 1;
  std::string path;
  if (!zuno_name(file, "ZUNO_OPEN_FILE", path)) return;
  const std::string st = clean(status);
  if (st.empty()) {
    message({"**ERROR: No STATUS specified to open ZUNO file (ZUNO_OPEN_FILE)", "         File = " + clean(file)});
    return;
  }
  // The status is compared exactly, in capitals, after trimming. It is checked here so that a
  // misspelt word never reaches open_text.
  if (st != "OLD" && st != "NEW" && st != "APPEND" && st != "UNKNOWN") {
    message({"**ERROR: Incorrect STATUS specified (ZUNO_OPEN_FILE)", "         Status specified = " + st,
             "         File             = " + path});
    return;
  }
  if (!open_zuno_unit(lun, path, st, false)) return;
  ierr = 0;
}

void zuno_close_file(const std::int64_t& lun, std::int64_t& ierr) {
  std::int64_t error = 0;
  close_unit(lun, false, error);
  if (error != 0) {
    message({"**ERROR: Cannot close ZUNO file (ZUNO_CLOSE_FILE)"});
    ierr = 1;
    return;
  }
  ierr = 0;
}

void zuno_delete_file(const std::string& file, std::int64_t& ierr) {
  const std::string name = clean(file);
  // A blank name is only a warning with ierr 0, since there is nothing to delete. A name that is
  // too long or cannot take the extension is an error.
  if (name.empty()) {
    message({"**WARNING: No name for ZUNO file specified (ZUNO_DELETE_FILE)"});
    ierr = 0;
    return;
  }
  std::string path;
  std::int64_t error = 0;
  if (name.size() > kZunoNameRoom - 5 || !with_extension(name, "zuno", kZunoNameRoom, path, error)) {
    message({"**ERROR: Cannot add extension to ZUNO file (ZUNO_DELETE_FILE)", "         File = " + name});
    ierr = 1;
    return;
  }
  del_file(path, error);
  // Whatever code del_file returns is reduced to 0 or 1.
  ierr = error != 0 ? 1 : 0;
}

void zuno_n_line_in_file(const std::string& file, std::int64_t& n_lines, std::int64_t& ierr) {
  std::string path;
  if (!zuno_name(file, "ZUNO_OPEN_FILE", path)) {
    message({"**ERROR: Cannot open ZUNO file (ZUNO_N_LINE_IN_FILE)", "         File = " + clean(file)});
    ierr = 1;
    return;
  }
  // The count leaves out blank lines. The messages show the name as the caller gave it, while the
  // file is opened with its extension.
  count_lines(path, clean(file), n_lines, ierr);
}

// ---- parallel runs ------------------------------------------------------------------------------------

void zuno_run_program_mpi(const std::string& program, const std::string& answer_file, const bool& use_mpi,
                          const std::int64_t& n_processes, const bool& omit_batch_arguments, std::int64_t& ierr) {
  ierr = 1;
  const std::string name = clean(program);
  const std::string answers = clean(answer_file);
  if (name.empty()) {
    message({"**ERROR: No program specified (ZUNO_RUN_PROGRAM_MPI)"});
    return;
  }
  if (answers.empty()) {
    message({"**ERROR: No ZUNO file specified (ZUNO_RUN_PROGRAM_MPI)"});
    return;
  }

  std::int64_t status = 0;
  // One process or fewer, negative counts included, takes the serial path directly. The answer
  // file is then not edited, unlike in the fallback further down.
  if (!use_mpi || n_processes <= 1) {
    zuno_run_program(program, answer_file, status);
  } else {
    std::optional<std::vector<std::string>> args;
    try {
      args = parallel_vector(name, answers, n_processes, omit_batch_arguments);
    } catch (const std::bad_alloc&) {
      // The handler leaves `args` empty, so running short of memory while the launcher line is
      // built leads to the same serial run as a missing launcher.
      message({"**WARNING: Cannot allocate array to hold programs and", "           arguments (ZUNO_RUN_PROGRAM_MPI)",
               std::string(kSingle)});
    }
    if (args) {
      status = run_vector(*args);
    } else {
      // The started program is told that it does not run in parallel: the answers of its
      // parallel-run questions in the very file it reads become "NO".
      for (const char* code : {"USEMPI", "USEMPI_YES", "USEMPI_NO", "AR_MPI"}) {
        std::int64_t edit = 0;
        replace_in_file(answers, answers, code, "NO", edit);
      }
      zuno_run_program(program, answer_file, status);
    }
  }
  if (status == 0) {
    ierr = 0;
    return;
  }
  message({"**ERROR: Program did not terminate successfully (ZUNO_RUN_PROGRAM_MPI)", "         Program = " + name});
  ierr = status;
}

void zuno_get_program_call_mpi(const std::string& program, const std::string& answer_file, std::string& command_line,
                               bool& use_mpi, std::int64_t& n_processes, const bool& set_batch_variable,
                               std::int64_t& ierr) {
  constexpr std::string_view kRoutine = "ZUNO_GET_PROGRAM_CALL_MPI";
  const std::string single(kSingle);
  ierr = 1;
  const std::string name = clean(program);
  const std::string answers = clean(answer_file);
  if (name.empty()) {
    message({"**ERROR: No program specified (ZUNO_GET_PROGRAM_CALL_MPI)"});
    return;
  }
  if (answers.empty()) {
    message({"**ERROR: No ZUNO file specified (ZUNO_GET_PROGRAM_CALL_MPI)"});
    return;
  }

  // The fallback also tells the caller, through its own variables, that the call is serial:
  // use_mpi becomes false and n_processes 0. It sets `ierr` from the serial call, so the places
  // that use it return straight afterwards.
  const auto serial = [&]() {
    use_mpi = false;
    n_processes = 0;
    zuno_get_program_call(program, answer_file, command_line, ierr);
    if (ierr != 0) message({"**ERROR: Cannot create single processor program call " + routine_tag(kRoutine)});
  };

  // Counts from -1 to 1 mean a single process. Larger negative counts such as -8 are allowed here;
  // they are stored with their sign and passed on as they are to get_mpi_call.
  if (n_processes >= -1 && n_processes <= 1) {
    serial();
    return;
  }
  std::string entry(80, ' ');
  std::int64_t error = 0;
  findrv("MPI", entry, true, error);
  if (error != 0) {
    message({"**WARNING: Cannot read KORVEX driver file " + routine_tag(kRoutine), single});
    use_mpi = false;
    // The entry is blanked after a read error so that the next test fails and leads into the
    // serial form. A driver file that cannot be read therefore writes two warnings.
    put(entry, "");
  }
  const std::string family = clean(entry);
  if (!mpi_implementation(family)) {
    message({"**WARNING: Unknown MPI implementation " + routine_tag(kRoutine), "           MPI found = " + family, single});
    serial();
    return;
  }
  prepare_launcher(n_processes);
  // Set after prepare_launcher, which does nothing when the launcher is already known and would
  // otherwise leave the count of an earlier call in place.
  mpi_module.num_hosts = n_processes;

  std::string call(4096, ' ');
  get_mpi_call(n_processes, call, error);
  if (error != 0) {
    message({"**WARNING: Cannot create MPI program call " + routine_tag(kRoutine), single});
    serial();
    return;
  }
  std::string launch = clean(call);
  // Only a call that is to use MPI gets the variable set to 1; otherwise the launcher line stays
  // as get_mpi_call made it.
  if (use_mpi && set_batch_variable) launch = with_batch_variable(launch);

  std::string mpi_path(kPathRoom, ' ');
  get_program_name_mpi_program(name, mpi_path, error);
  if (error != 0) {
    message({"**WARNING: Cannot create MPI program name " + routine_tag(kRoutine), single});
    serial();
    return;
  }
  const std::string line = launch + " " + clean(mpi_path) + " ZUNO_INP " + answers;
  // A line that does not fit is an error and not a reason for the serial form. The caller's text,
  // use_mpi and n_processes stay unchanged on this path.
  if (line.size() > command_line.size()) {
    message({"**ERROR: Too small array to hold the MPI program call " + routine_tag(kRoutine),
             "         Array needed = " + std::to_string(line.size()) +
                 " > array available = " + std::to_string(command_line.size())});
    return;
  }
  put(command_line, line);
  ierr = 0;
}

// ---- writing answer lines --------------------------------------------------------------------------------

void zuno_put_answer_filename(const std::int64_t& lun, const std::string& code, const std::string& file,
                              const std::int64_t& first, const std::int64_t& last, std::int64_t& ierr) {
  ierr = 1;
  const std::string key = clean(code);
  const std::string name = clean(file);
  if (key.empty()) {
    message({"**ERROR: No code specified (ZUNO_PUT_ANSWER_FILENAME)"});
    return;
  }
  if (name.empty()) {
    message({"**ERROR: No file name specified (ZUNO_PUT_ANSWER_FILENAME)"});
    return;
  }
  std::string value = name;
  // The two numbers are written with the smaller one first: first 7 and last 3 give "name,3,7",
  // equal numbers give "name,4,4". A last of 0 means no range: first 7 gives "name,7", and two
  // zeros give the name alone. The arguments themselves are not changed.
  if (last != 0) {
    value += last > first ? "," + int_text(first) + "," + int_text(last) : "," + int_text(last) + "," + int_text(first);
  } else if (first != 0) {
    value += "," + int_text(first);
  }
  put_answer(lun, key, value, "ZUNO_PUT_ANSWER_FILENAME",
             {"**ERROR: Cannot write file name into ZUNO file (ZUNO_PUT_ANSWER_FILENAME)"}, ierr);
}

void zuno_put_answer_integer(const std::int64_t& lun, const std::string& code, const std::int64_t& n_values,
                             const std::int64_t& value1, const std::int64_t& value2, const std::int64_t& value3,
                             std::int64_t& ierr) {
  ierr = 1;
  const std::string key = clean(code);
  if (key.empty()) {
    message({"**ERROR: No code specified (ZUNO_PUT_ANSWER_INTEGER)"});
    return;
  }
  if (n_values < 1) {
    message({"**ERROR: Number of values < 1 (ZUNO_PUT_ANSWER_INTEGER)"});
    return;
  }
  // Values beyond n_values are not written but still have to be passed, so callers can hand over
  // any number there.
  put_answer(lun, key, joined(n_values, value1, value2, value3, int_text), "ZUNO_PUT_ANSWER_INTEGER",
             {"**ERROR: Cannot write integer value(s) into ZUNO file (ZUNO_PUT_ANSWER_INTEGER)"}, ierr);
}

void zuno_put_answer_real(const std::int64_t& lun, const std::string& code, const std::int64_t& n_values,
                          const double& value1, const double& value2, const double& value3, std::int64_t& ierr) {
  ierr = 1;
  const std::string key = clean(code);
  if (key.empty()) {
    message({"**ERROR: No code specified (ZUNO_PUT_ANSWER_REAL)"});
    return;
  }
  if (n_values < 1) {
    message({"**ERROR: Number of values < 1 (ZUNO_PUT_ANSWER_REAL)"});
    return;
  }
  // Works like the integer form, with real_text making the numbers.
  put_answer(lun, key, joined(n_values, value1, value2, value3, real_text), "ZUNO_PUT_ANSWER_REAL",
             {"**ERROR: Cannot write real value(s) into ZUNO file (ZUNO_PUT_ANSWER_REAL)"}, ierr);
}

void zuno_put_answer_logical(const std::int64_t& lun, const std::string& code, const bool& value, std::int64_t& ierr) {
  ierr = 1;
  const std::string key = clean(code);
  if (key.empty()) {
    message({"**ERROR: No code specified (ZUNO_PUT_ANSWER_LOGICAL)"});
    return;
  }
  // The answer is always the full word. The readers in this layer look only at the first letter, Y
  // or N, when they fetch a logical default.
  put_answer(lun, key, value ? "YES" : "NO", "ZUNO_PUT_ANSWER_LOGICAL",
             {"**ERROR: Cannot write logical value into ZUNO file (ZUNO_PUT_ANSWER_LOGICAL)"}, ierr);
}

void zuno_put_answer_text(const std::int64_t& lun, const std::string& code, const std::string& text,
                          std::int64_t& ierr) {
  ierr = 1;
  const std::string key = clean(code);
  if (key.empty()) {
    message({"**ERROR: No code specified (ZUNO_PUT_ANSWER_TEXT)"});
    return;
  }
  // Leading blanks are kept: the text "  abc " is written as "KEY:   abc", one blank from the
  // separator and two from the text. The replacing routine trims both ends instead.
  const std::string value = right_trimmed(text);
  if (value.empty()) {
    message({"**ERROR: No text string specified (ZUNO_PUT_ANSWER_TEXT)"});
    return;
  }
  put_answer(lun, key, value, "ZUNO_PUT_ANSWER_TEXT",
             {"**ERROR: Cannot write text string into ZUNO file (ZUNO_PUT_ANSWER_TEXT)", "         Code = " + key}, ierr);
}

// ---- editing answer files ------------------------------------------------------------------------------

void zuno_replace_answer_text(const std::string& answer_file, const std::string& code, const std::string& value,
                              std::int64_t& ierr) {
  std::string path;
  if (!zuno_name(answer_file, "ZUNO_OPEN_FILE", path)) {
    message({"**ERROR: Cannot find out number of answers", "         (ZUNO_REPLACE_ANSWER_TEXT)",
             "         File = " + clean(answer_file)});
    ierr = 1;
    return;
  }
  // Unlike the direct call in zuno_run_program_mpi, this path adds the extension first and keeps
  // the caller's spelling for the messages.
  replace_in_file(path, clean(answer_file), code, value, ierr);
}

void zuno_replace_answer_filename(const std::string& answer_file, const std::string& code, const std::string& file,
                                  std::int64_t& first, std::int64_t& last, std::int64_t& ierr) {
  const std::string name = clean(file);
  if (name.empty()) {
    message({"**ERROR: No file name specified (ZUNO_REPLACE_ANSWER_FILENAME)"});
    ierr = 1;
    return;
  }
  std::string value = name;
  // The corrections are made in the caller's variables: 0 and 5 become 1 and 5 with "name,1,5"; 7
  // and 3 become 7 and 7 with "name,7,7", so the numbers are not swapped as in
  // zuno_put_answer_filename. A last of 0 stays 0 and gives "name,7". Two zeros leave just the
  // name.
  if (first != 0 || last != 0) {
    if (first < 1) first = 1;
    if (last == 0) {
      value += "," + int_text(first);
    } else {
      if (last < first) last = first;
      value += "," + int_text(first) + "," + int_text(last);
    }
  }
  zuno_replace_answer_text(answer_file, code, value, ierr);
  // The lower routine has already reported the cause; this adds the value and the file it was
  // meant for. The other typed replacements do the same.
  if (ierr != 0) {
    message({"**ERROR: Cannot replace file name in ZUNO file (ZUNO_REPLACE_ANSWER_FILENAME)", "         File name = " + name,
             "         ZUNO file = " + clean(answer_file)});
  }
}

void zuno_replace_answer_integer(const std::string& answer_file, const std::string& code, const std::int64_t& value,
                                 std::int64_t& ierr) {
  // The text is made once and used for both the file and the error message, so the message shows
  // exactly what would have been written.
  const std::string text = int_text(value);
  zuno_replace_answer_text(answer_file, code, text, ierr);
  if (ierr != 0) {
    message({"**ERROR: Cannot replace integer value in ZUNO file (ZUNO_REPLACE_ANSWER_INTEGER)",
             "         Value     = " + text, "         ZUNO file = " + clean(answer_file)});
  }
}

void zuno_replace_answer_real(const std::string& answer_file, const std::string& code, const double& value,
                              std::int64_t& ierr) {
  const std::string text = real_text(value);
  zuno_replace_answer_text(answer_file, code, text, ierr);
  if (ierr != 0) {
    message({"**ERROR: Cannot replace real/float value in ZUNO file (ZUNO_REPLACE_ANSWER_REAL)",
             "         Value     = " + text, "         ZUNO file = " + clean(answer_file)});
  }
}

void zuno_replace_answer_logical(const std::string& answer_file, const std::string& code, const bool& value,
                                 std::int64_t& ierr) {
  // Writes the same two words as zuno_put_answer_logical, so a replaced answer looks like one
  // written new.
  const std::string text = value ? "YES" : "NO";
  zuno_replace_answer_text(answer_file, code, text, ierr);
  if (ierr != 0) {
    message({"**ERROR: Cannot replace logical in ZUNO file (ZUNO_REPLACE_ANSWER_LOGICAL)",
             "         Logical   = " + text, "         ZUNO file = " + clean(answer_file)});
  }
}

void zuno_create_filename(const std::string& program, const std::string& code, const bool& use_suffix,
                          const std::string& prefix, std::string& input_name, std::string& output_name,
                          std::int64_t& ierr) {
  ierr = 1;
  // The appendix form below trims only the right end of the input name, so the name has to start
  // at the left edge. This works on the caller's string itself, not on a copy.
  lefttext(input_name);
  // One code has two entries in the defaults file: "OUT" is looked up as "OUT_SUFFIX" or as
  // "OUT_APPENDIX".
  const std::string key = clean(code) + (use_suffix ? "_SUFFIX" : "_APPENDIX");
  std::string part(kPathRoom, ' ');
  std::int64_t error = 0;
  zuno_get_auto_file_suffix(program, key, part, error);
  if (error != 0) {
    message({use_suffix ? "**ERROR: Cannot get suffix from AUTO file (ZUNO_CREATE_FILENAME)"
                        : "**ERROR: Cannot get appendix from AUTO file (ZUNO_CREATE_FILENAME)",
             "         Code = " + key});
    return;
  }
  // With a suffix the new name is built on the scratch prefix: "_12_" and "avg" give "_12_avg",
  // and the input name is not used. With an appendix it is built on the input name: "stack" and
  // "_ali" give "stack_ali". The part from the defaults file is trimmed in both cases.
  const std::string name = (use_suffix ? clean(prefix) : right_trimmed(input_name)) + clean(part);
  if (name.size() > output_name.size()) {
    message({"**ERROR: Too small array to hold the file name (ZUNO_CREATE_FILENAME)", "         File = " + name});
    return;
  }
  put(output_name, name);
  ierr = 0;
}

// ---- defaults files ----------------------------------------------------------------------------------------

void zuno_get_auto_value(const std::string& program, const std::string& code, const std::string& mode,
                         double& real_value, std::int64_t& integer_value, std::string& text_value,
                         bool& logical_value, const bool& called_within_uib, std::int64_t& ierr) {
  ierr = 1;
  // Decides once where messages go: into a box of the dialogue for calls from within it, or
  // straight to unit 6. All failures below use it.
  const auto report = [&](const std::vector<std::string>& lines) {
    if (called_within_uib) {
      error_box(lines);
    } else {
      message(lines);
    }
  };

  const std::string bare = clean(code);
  if (bare.empty()) {
    report({"**ERROR: No code specified (ZUNO_GET_AUTO_VALUE)"});
    return;
  }
  // The colon is part of the key, so "SIZE" does not match a line "SIZE_X: 5". A line "SIZE : 5"
  // does not match either, because the colon has to follow the code directly.
  const std::string key = bare + ":";

  const std::string name = clean(program);
  std::string file;
  std::int64_t error = 0;
  // The blank test stands first, so a blank program name is never looked up. The defaults file
  // lies where the logical names of the program lead, under the program's name with ".auto".
  if (name.empty() || !with_extension(resolved(name), "auto", std::max(kAutoNameRoom, kPathRoom), file, error)) {
    report({"**ERROR: Cannot append AUTO extension (ZUNO_GET_AUTO_VALUE)"});
    return;
  }
  bool exists = false;
  filexist(file, exists, 10);
  if (!exists) {
    report({"**ERROR: There is no AUTO file with \"automatic\" values available", "         (ZUNO_GET_AUTO_VALUE)",
            "         File = " + file});
    return;
  }
  std::int64_t lun = kAutoUnit;
  open_text(lun, file, "OLD", true, false, error);
  if (error != 0 || lun == 0) {
    report({"**ERROR: Cannot open AUTO file with \"automatic\" values", "         (ZUNO_GET_AUTO_VALUE)",
            "         File = " + file});
    return;
  }

  // Failures inside the loop are only stored and are reported after the unit has been closed, so
  // every path out of the loop passes the one close_unit.
  std::vector<std::string> failure;  // the message of a failed look-up
  bool found = false;
  std::string line;
  std::int64_t ios = 0;
  while (true) {
    read_line_full(lun, line, ios);
    if (ios != 0) break;
    // A "!" starts a comment anywhere in the line, so it is cut before the key is compared. "SIZE:
    // 64 ! pixels" is read as "SIZE: 64", a line that is all comment becomes empty and is skipped,
    // and no value can contain a "!".
    std::string text = left_trimmed(line);
    const std::size_t bang = text.find('!');
    if (bang != std::string::npos) text.erase(bang);
    text = clean(text);
    if (text.empty() || !text.starts_with(key)) continue;

    // The first entry of the key decides.
    const std::string value = clean(std::string_view(text).substr(key.size()));
    switch (auto_mode(mode)) {
      case AutoMode::integer:
      case AutoMode::real: {
        // An entry without a number is not a failure of its own: `found` stays false and the
        // message after the loop says that there are no automatic values. A leading comma or slash
        // leaves the first value out, as in Fortran list input.
        if (value.empty() || value.front() == ',' || value.front() == '/') break;  // no number given
        double number[1] = {0.0};
        std::int64_t got = 0, bad = 0;
        // At most one number is read. `bad` reports text that is not a number, while `got` stays
        // below 1 when nothing was given; the two lead to different messages.
        uib_read_values(value, false, 1, std::span<double>(number), got, bad);
        if (bad != 0) {
          failure = {"**ERROR: Cannot read AUTO file with \"automatic\" values", "         (ZUNO_GET_AUTO_VALUE)",
                     "         File = " + file, "         Code = " + key};
          break;
        }
        if (got < 1) break;
        // Both modes set both outputs, the integer rounded: an entry "2.5" gives 2.5 and 3. An
        // integer default may thus be written with a decimal point.
        real_value = number[0];
        integer_value = rounded(number[0]);
        found = true;
        break;
      }
      case AutoMode::text:
        // An empty value counts as found and gives an all-blank text. A value longer than the
        // caller's string is cut without a message, so the string has to be sized for the longest
        // value expected.
        put(text_value, value);
        found = true;
        break;
      case AutoMode::logical:
        // Only the first letter counts, and it must be a capital: "YES" and "Y" are true, "NO" is
        // false, and "yes" is refused as not logical.
        if (!value.empty() && value.front() == 'Y') {
          logical_value = true;
          found = true;
        } else if (!value.empty() && value.front() == 'N') {
          logical_value = false;
          found = true;
        } else {
          failure = {"**ERROR: Value is not logical (ZUNO_GET_AUTO_VALUE)", "         Value = " + value,
                     "         File  = " + file};
        }
        break;
      case AutoMode::wrong:
        failure = {"**ERROR: Wrong mode found (ZUNO_GET_AUTO_VALUE)", "         Mode  = " + clean(mode),
                   "         File  = " + file};
        break;
    }
    // Leaves the reading loop after the first line with the key, whether it gave a value or not. A
    // later line of the same key is never looked at. The breaks inside the switch leave only the
    // switch.
    break;
  }
  // Can only be true when the loop ended without a matching line, because a match leaves it with
  // ios 0.
  if (ios == 1) {
    failure = {"**ERROR: Cannot read AUTO file with \"automatic\" values", "         (ZUNO_GET_AUTO_VALUE)",
               "         File = " + file, "         Code = " + key};
  }
  std::int64_t closed = 0;
  close_unit(lun, false, closed);

  if (!failure.empty()) {
    report(failure);
    return;
  }
  if (!found) {
    report({"**ERROR: No \"automatic\" values found (ZUNO_GET_AUTO_VALUE)", "         Code = " + key,
            "         File = " + file});
    return;
  }
  ierr = 0;
}

void zuno_get_auto_integer(const std::string& program, const std::string& code, std::int64_t& value,
                           std::int64_t& ierr) {
  // The look-up fills local variables, and the caller's value is set only after success. A default
  // the caller has put there beforehand survives a failure. The one-character text only fills the
  // parameter, as this mode does not write to it.
  double r = 0.0;
  std::int64_t i = 0;
  std::string t(1, ' ');
  bool l = false;
  zuno_get_auto_value(program, code, "INTEGER", r, i, t, l, true, ierr);
  if (ierr != 0) {
    error_box({"**ERROR: Cannot get the \"automatic\" INTEGER value (ZUNO_GET_AUTO_INTEGER)"});
    ierr = 1;
    return;
  }
  value = i;
}

void zuno_get_auto_real(const std::string& program, const std::string& code, double& value, std::int64_t& ierr) {
  // Same pattern as the integer form: the result is copied out only when the look-up succeeded.
  double r = 0.0;
  std::int64_t i = 0;
  std::string t(1, ' ');
  bool l = false;
  zuno_get_auto_value(program, code, "REAL", r, i, t, l, true, ierr);
  if (ierr != 0) {
    error_box({"**ERROR: Cannot get the \"automatic\" REAL value (ZUNO_GET_AUTO_REAL)"});
    ierr = 1;
    return;
  }
  value = r;
}

void zuno_get_auto_logical(const std::string& program, const std::string& code, bool& value, std::int64_t& ierr) {
  double r = 0.0;
  std::int64_t i = 0;
  std::string t(1, ' ');
  bool l = false;
  zuno_get_auto_value(program, code, "LOGICAL", r, i, t, l, true, ierr);
  if (ierr != 0) {
    error_box({"**ERROR: Cannot get the \"automatic\" LOGICAL value (ZUNO_GET_AUTO_LOGICAL)"});
    ierr = 1;
    return;
  }
  // Reached only with ierr 0, so the false that `l` started with is never passed on as an answer.
  value = l;
}

void zuno_get_auto_text(const std::string& program, const std::string& code, std::string& text, std::int64_t& ierr) {
  double r = 0.0;
  std::int64_t i = 0;
  bool l = false;
  // The caller's text goes straight into the look-up, so its size decides how much of the value
  // fits. It is written only when an entry is found and keeps its content after a failure.
  zuno_get_auto_value(program, code, "TEXT", r, i, text, l, true, ierr);
  if (ierr != 0) {
    error_box({"**ERROR: Cannot get the \"automatic\" text string (ZUNO_GET_AUTO_TEXT)",
               "         Code = " + clean(code) + ":"});
    ierr = 1;
  }
}

void zuno_get_auto_file_suffix(const std::string& program, const std::string& code, std::string& text,
                               std::int64_t& ierr) {
  double r = 0.0;
  std::int64_t i = 0;
  bool l = false;
  // Passes false for the dialogue flag, so the look-up writes its own message in free form on unit
  // 6, since zuno_create_filename is not a question of the dialogue. Otherwise it works like
  // zuno_get_auto_text, with the caller's text filled directly.
  zuno_get_auto_value(program, code, "TEXT", r, i, text, l, false, ierr);
  if (ierr != 0) {
    error_box({"**ERROR: Cannot get the \"automatic\" file name suffix (ZUNO_GET_AUTO_FILE_SUFFIX)",
               "         Code = " + clean(code) + ":"});
    ierr = 1;
  }
}

}  // namespace kx
