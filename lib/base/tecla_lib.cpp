// Answer-line editing through libtecla (see tecla_lib.h).
#include "base/tecla_lib.h"

#include <fcntl.h>
#include <libtecla.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "dialogue/korvexlb.h"
#include "dialogue/uib_state.h"

namespace kx {

namespace {

// The editor object of the read in progress; the signal handler looks at it.
std::atomic<GetLine*> gl{nullptr};

// ---- signals as the parent left them ------------------------------------------------------------

// A file-size signal only notes that a write went past the process's file-size limit: the write
// itself fails (EFBIG), and its writer reports the error and removes what it had written.
void file_size_noted(int) {}

// The signals that were ignored when the program started. A parent ignores a signal on purpose
// (nohup, a background job, a file-size limit with SIGXFSZ ignored), and neither our handlers nor
// the editor's own trapping during a read may take that back. Recorded before main runs, when no
// routine of the library has installed anything yet; a file-size signal left at its default
// (which kills the process and leaves the output half written) is caught from here on.
struct SignalsAtStart {
  std::array<bool, NSIG> ignored{};
  SignalsAtStart() {
    for (int s = 1; s < NSIG; ++s) {
      struct sigaction now {};
      if (::sigaction(s, nullptr, &now) == 0)
        ignored[static_cast<std::size_t>(s)] = (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN;
    }
    struct sigaction now {};
    if (::sigaction(SIGXFSZ, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 &&
        now.sa_handler == SIG_DFL) {
      struct sigaction noted {};
      noted.sa_handler = file_size_noted;
      sigemptyset(&noted.sa_mask);
      noted.sa_flags = SA_RESTART;
      ::sigaction(SIGXFSZ, &noted, nullptr);
    }
  }
};
const SignalsAtStart signals_at_start;

// Installs my_signal_handler for the editor's terminal signals (libtecla's set: the signals that
// end or suspend a process and the window-size signal), all signals held back meanwhile: a signal
// ignored at program start is put back to ignored (a pending one is then discarded), and the
// file-size signal keeps only noting.
void install_terminal_handlers() {
  sigset_t all{};
  sigset_t before{};
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  gl_tty_signals(my_signal_handler, my_signal_handler, SIG_DFL, my_signal_handler);
  for (int s = 1; s < NSIG; ++s) {
    struct sigaction now {};
    if (::sigaction(s, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) != 0 ||
        now.sa_handler != my_signal_handler)
      continue;
    struct sigaction kept {};
    sigemptyset(&kept.sa_mask);
    if (signals_at_start.ignored[static_cast<std::size_t>(s)]) {
      kept.sa_handler = SIG_IGN;
    } else if (s == SIGXFSZ) {
      kept.sa_handler = file_size_noted;
      kept.sa_flags = SA_RESTART;
    } else {
      continue;
    }
    ::sigaction(s, &kept, nullptr);
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

// The editor traps its signals only while it reads; it leaves alone those ignored at start.
void keep_ignored_signals(GetLine* editor) {
  for (int s = 1; s < NSIG; ++s)
    if (signals_at_start.ignored[static_cast<std::size_t>(s)]) gl_ignore_signal(editor, s);
}

// The current command line of the command shell: the start text of the command reader.
std::string cline = "\n";
// The extension filter of the current file-name question.
std::string my_ext = " ";
// The prompt texts of the current file-name question.
TeclaFilePrompts file_prompts;
// Set by the command action when it abandons the line so that it is read again.
bool command_retry = false;

constexpr std::string_view kArrow = "\xE2\x9E\xAA";  // the arrow of the file listings

enum class Reader { YesNo, Number, Option, File, Command };

// ---- small text helpers ---------------------------------------------------------------------------

// A C-string view of the first `n` characters of `text` (stopping at a NUL character).
std::string c_text(const std::string& text, std::int64_t n) {
  const auto room = static_cast<std::int64_t>(text.size());
  const auto len = static_cast<std::size_t>(std::clamp<std::int64_t>(n, 0, room));
  std::string out = text.substr(0, len);
  const auto nul = out.find('\0');
  if (nul != std::string::npos) out.resize(nul);
  return out;
}

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// Copies `line` into the caller's text (blank-padded or cut); the number of characters placed.
std::int64_t put_answer(std::string& answer, const std::string& line) {
  const std::size_t n = std::min(line.size(), answer.size());
  answer.replace(0, n, line, 0, n);
  std::fill(answer.begin() + static_cast<std::ptrdiff_t>(n), answer.end(), ' ');
  return static_cast<std::int64_t>(n);
}

// Output while the editor is in normal terminal mode: plain text on standard output, flushed.
void say(std::string_view text) {
  write_text(6, text);
  flush_all_units();
}

// ---- history --------------------------------------------------------------------------------------

// The newest history line of the group; false when the group has none.
bool newest_of_group(GetLine* editor, unsigned group, std::string& line) {
  GlHistoryRange range{};
  gl_range_of_history(editor, &range);
  if (range.nlines <= 0) return false;
  for (unsigned long id = range.newest + 1; id-- > range.oldest;) {
    GlHistoryLine entry{};
    if (gl_lookup_history(editor, id, &entry) && entry.group == group && entry.line != nullptr) {
      line = entry.line;
      return true;
    }
  }
  return false;
}

// Whether some history line of the group begins with `word`.
bool group_has_word(GetLine* editor, unsigned group, std::string_view word) {
  GlHistoryRange range{};
  gl_range_of_history(editor, &range);
  if (range.nlines <= 0) return false;
  for (unsigned long id = range.oldest; id <= range.newest; ++id) {
    GlHistoryLine entry{};
    if (gl_lookup_history(editor, id, &entry) && entry.group == group && entry.line != nullptr &&
        std::strncmp(entry.line, word.data(), word.size()) == 0)
      return true;
  }
  return false;
}

// Whether the history name may be read or replaced: absent (`absent_ok`), or a regular file of the
// user's own, not a link. A planted link or another user's file is left alone.
bool history_name_usable(bool absent_ok) {
  struct stat st {};
  if (::lstat(kTeclaHistoryFile, &st) != 0) return absent_ok && errno == ENOENT;
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// The editor opens files by name: an open descriptor is handed to it by its name in /proc.
std::string descriptor_name(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Loads the history file when it is a regular file of the user's own; the file is opened without
// following a link and checked on the open descriptor, so that nothing can be put in its place
// between the test and the read.
void load_history(GetLine* editor) {
  if (!history_name_usable(false)) return;
  const int fd = ::open(kTeclaHistoryFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
    gl_load_history(editor, descriptor_name(fd).c_str(), kTeclaHistoryComment);
  ::close(fd);
}

// Saves the history into a new file of the working directory and renames it over the history
// file: a link of that name is replaced, never written through, and a cut write leaves the old
// history whole. Nothing is saved when the name is taken by anything but the user's own file.
void save_history(GetLine* editor) {
  if (!history_name_usable(true)) return;
  std::string temporary = std::string(kTeclaHistoryFile) + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return;
  const bool saved =
      gl_save_history(editor, descriptor_name(fd).c_str(), kTeclaHistoryComment, kTeclaHistoryLines) == 0;
  const bool closed = ::close(fd) == 0;
  if (!saved || !closed || !history_name_usable(true) || ::rename(temporary.c_str(), kTeclaHistoryFile) != 0)
    ::unlink(temporary.c_str());
}

// Adds the accepted line to the history of its kind and saves the history file.
void update_history(GetLine* editor, Reader reader, unsigned group, std::string& line) {
  if (line.size() <= 1) return;
  const char first = line[0];
  if (first == '*') return;
  if (reader != Reader::Command && (first == '!' || first == '$')) return;
  if (reader == Reader::YesNo) {
    const std::string_view word = (first == 'N' || first == 'n') ? "No" : "Yes";
    if (!group_has_word(editor, group, word)) {
      gl_append_history(editor, std::string(word).c_str());
      save_history(editor);
    }
    return;
  }
  if ((reader == Reader::Command || reader == Reader::File) && line.size() > 2 &&
      line.back() == '\n' && line[line.size() - 2] == '.')
    line.pop_back();
  const std::string typed = line.substr(0, line.size() - 1);
  std::string newest;
  if (newest_of_group(editor, group, newest) && newest.compare(0, typed.size(), typed) == 0) return;
  gl_append_history(editor, line.c_str());
  save_history(editor);
}

// ---- TAB actions ------------------------------------------------------------------------------------

GL_ACTION_FN(yes_no_action) {
  (void)data;
  (void)count;
  (void)curpos;
  if (line != nullptr && line[0] == '\0') {
    gl_normal_io(gl);
    say("\nPlease enter YES or NO\n\n");
  }
  return GLA_CONTINUE;
}

CPL_MATCH_FN(no_completions) {
  (void)cpl;
  (void)data;
  (void)line;
  (void)word_end;
  return 0;
}

CPL_CHECK_FN(cpl_check_fn) {
  (void)data;
  if (pathname == nullptr) return 0;
  // Folders are always offered by the completer; only files come here.
  std::string_view path(pathname);
  const auto slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return tecla_file_passes(my_ext, std::string(path)) ? 1 : 0;
}

// The file completions of the word that ends at `word_end` of `line`, sorted by bytes.
CplMatches* file_matches(WordCompletion* words, CplFileConf* conf, const char* line, int word_end) {
  CplMatches* found = cpl_complete_word(words, line, word_end, conf, cpl_file_completions);
  if (found != nullptr && found->nmatch > 1)
    std::sort(found->matches, found->matches + found->nmatch, [](const CplMatch& a, const CplMatch& b) {
      return std::strcmp(a.completion, b.completion) < 0;
    });
  return found;
}

// The word being completed: from the last unescaped blank before the cursor.
std::string word_before(const char* line, int word_end) {
  int start = word_end;
  while (start > 0 && !(line[start - 1] == ' ' && !(start > 1 && line[start - 2] == '\\'))) --start;
  return std::string(line + start, line + word_end);
}

// A file line as the completion wrote it, its escapes taken out ("qa\ b.mrc" is "qa b.mrc").
std::string unescaped_name(const std::string& line) {
  std::string name;
  name.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] != '\n') ++i;
    name += line[i];
  }
  return name;
}

void show_prompt_suffix() {
  say("\n");
  const std::string& suffix = file_prompts.prompt_suffix;
  for (std::size_t i = 0; i < suffix.size(); i += 50) {
    const std::string piece = suffix.substr(i, 50);
    say(piece.back() == '\n' ? piece : piece + "\n");
  }
}

CPL_MATCH_FN(file_completion) {
  (void)data;
  GetLine* editor = gl.load();
  gl_replace_prompt(editor, file_prompts.new_file_prompt.c_str());
  const GlTerminalSize size = gl_terminal_size(editor, 80, 24);
  const int width = size.ncolumn > 0 ? size.ncolumn : 80;

  WordCompletion* words = new_WordCompletion();
  CplFileConf* conf = new_CplFileConf();
  if (words == nullptr || conf == nullptr) {
    del_CplFileConf(conf);
    del_WordCompletion(words);
    return 0;
  }
  cfc_set_check_fn(conf, cpl_check_fn, nullptr);

  std::string insert;
  CplMatches* found = file_matches(words, conf, line, word_end);
  gl_normal_io(editor);
  if (found == nullptr || found->nmatch == 0) {
    say("\n " + std::string(kArrow) + " No (usable) files found in this folder - please specify\n\n");
  } else {
    say("\n");
    cpl_list_completions(found, stdout, width);
    flush_all_units();
    if (found->nmatch == 1) {
      const std::string rest = found->matches[0].suffix != nullptr ? found->matches[0].suffix : "";
      const std::string path = word_before(line, word_end) + rest;
      struct stat st {};
      const bool folder = (found->cont_suffix != nullptr && std::strcmp(found->cont_suffix, "/") == 0) ||
                          (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
      if (folder) {
        insert = rest + "/";
        const std::string inside = path + "/";
        CplMatches* listing = file_matches(words, conf, inside.c_str(), static_cast<int>(inside.size()));
        if (listing != nullptr && listing->nmatch > 0) {
          say("\n " + std::string(kArrow) + " Usable files found in this subfolder\n\n");
          cpl_list_completions(listing, stdout, width);
          flush_all_units();
        } else {
          say("\n " + std::string(kArrow) + " No (usable) files found in this subfolder - please specify\n");
        }
      } else {
        insert = rest;
      }
    } else {
      const std::string first = found->matches[0].suffix != nullptr ? found->matches[0].suffix : "";
      const std::string last =
          found->matches[found->nmatch - 1].suffix != nullptr ? found->matches[found->nmatch - 1].suffix : "";
      std::size_t common = 0;
      while (common < first.size() && common < last.size() && first[common] == last[common]) ++common;
      insert = first.substr(0, common);
      if (!insert.empty() && insert.back() == '.') insert.pop_back();
    }
  }
  show_prompt_suffix();
  gl_raw_io(editor);
  del_CplFileConf(conf);
  del_WordCompletion(words);

  if (!insert.empty()) cpl_add_completion(cpl, line, word_end, word_end, insert.c_str(), "", "");
  return 0;
}

GL_ACTION_FN(command_action) {
  (void)data;
  (void)count;
  (void)curpos;
  const std::string typed = line != nullptr ? line : "";
  if (typed.empty()) {
    gl_normal_io(gl);
    say("\nPlease enter an KORVEX command or MENU for a list of all commands available\n\n");
    command_retry = true;
    return GLA_ABORT;
  }
  cline = typed.substr(0, kTeclaShortText);
  std::string text = padded(cline, kTeclaShortText);
  std::int64_t n = static_cast<std::int64_t>(cline.size());
  std::int64_t matches = 0;
  search_commands_tecla(text, n, matches, 0);
  if (matches == 1) {
    cline = upper(c_text(text, n));
    if (cline == upper(typed)) return GLA_CONTINUE;
    command_retry = true;
    return GLA_ABORT;
  }
  if (matches > 1) {
    gl_normal_io(gl);
    say("\n");
    search_commands_tecla(text, n, matches, 1);
    say("\n");
    return GLA_CONTINUE;
  }
  gl_normal_io(gl);
  say("\nPlease enter a valid KORVEX command or MENU for a list of all commands available\n\n");
  command_retry = true;
  return GLA_ABORT;
}

// ---- the common frame of the readers ------------------------------------------------------------------

unsigned group_of(Reader reader) {
  switch (reader) {
    case Reader::YesNo: return kTeclaGroupYesNo;
    case Reader::Number: return kTeclaGroupNumber;
    case Reader::Option: return kTeclaGroupOption;
    case Reader::File: return kTeclaGroupFile;
    case Reader::Command: return kTeclaGroupCommand;
  }
  return kTeclaGroupFile;
}

void bind_tab(GetLine* editor, Reader reader) {
  switch (reader) {
    case Reader::YesNo: gl_register_action(editor, nullptr, yes_no_action, "tab", "^I"); break;
    case Reader::Number: gl_completion_action(editor, nullptr, no_completions, 0, "tab", "^I"); break;
    case Reader::Option: gl_completion_action(editor, nullptr, no_completions, 1, "tab", "^I"); break;
    case Reader::File: gl_completion_action(editor, nullptr, file_completion, 0, "tab", "^I"); break;
    case Reader::Command: gl_register_action(editor, nullptr, command_action, "tab", "^I"); break;
  }
}

void read_with_editor(Reader reader, const std::string& prompt, std::string& answer, std::int64_t& length) {
  length = -1;
  // A pipe or file on standard input is left to the caller's plain read: the editor reads the
  // descriptor itself, so lines already taken into the C stream's buffer would be lost to it.
  if (!::isatty(STDIN_FILENO) || answers_read_plainly()) return;
  GetLine* editor = new_GetLine(kTeclaLineLength, kTeclaHistoryBytes);
  if (editor == nullptr) return;
  keep_ignored_signals(editor);
  gl.store(editor);

  bind_tab(editor, reader);
  const unsigned group = group_of(reader);
  load_history(editor);
  gl_automatic_history(editor, 0);
  gl_group_history(editor, group);
  flush_all_units();

  const char* got = nullptr;
  if (reader == Reader::Command) {
    cline = "\n";
    for (;;) {
      command_retry = false;
      const std::string start = cline == "\n" ? std::string() : cline;
      got = gl_get_line(editor, prompt.c_str(), start.c_str(), -1);
      if (got == nullptr && command_retry) continue;
      break;
    }
  } else {
    got = gl_get_line(editor, prompt.c_str(), nullptr, -1);
  }

  std::string line;
  if (got == nullptr || gl_return_status(editor) != GLR_NEWLINE) {
    line = "* ";
    if (reader == Reader::Number || reader == Reader::Option || reader == Reader::Command) say("\n");
  } else {
    line = got;
    update_history(editor, reader, group, line);
    // The completion escapes the blanks and backslashes of a file name as a shell line would; the
    // answer is the name itself.
    if (reader == Reader::File) line = unescaped_name(line);
  }
  gl_automatic_history(editor, 1);
  length = put_answer(answer, line);
  gl.store(nullptr);
  del_GetLine(editor);
}

std::string question_prompt(const std::string& question) { return c_text(question, 50) + " : "; }

// The unit that has the dictionary open, found by the file it names.
std::int64_t dictionary_unit(const std::string& file) {
  std::error_code ec;
  for (std::int64_t unit = 1; unit <= 100; ++unit) {
    if (unit == 5 || unit == 6 || !unit_is_open(unit) || record_length(unit) <= 0) continue;
    std::string name = unit_name(unit);
    const auto end = name.find_last_not_of(' ');
    if (end == std::string::npos) continue;
    name.resize(end + 1);
    if (std::filesystem::equivalent(name, file, ec) && !ec) return unit;
  }
  return 0;
}

// The integer at the start of `text` (after blanks); false when there is none.
bool leading_integer(std::string_view text, std::int64_t& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  std::int64_t v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (v > 1'000'000'000) return false;
    v = v * 10 + (text[i] - '0');
  }
  value = negative ? -v : v;
  return true;
}

}  // namespace

// ---- the pieces of the file-name reader ------------------------------------------------------------------

bool tecla_file_passes(const std::string& ext, const std::string& file_name) {
  const std::string_view name(file_name);
  const auto ends = [&](std::string_view suffix) {
    return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
  };
  if (ext == ".jpg") return name.size() >= 5 && (ends(".jpg") || ends(".jpeg"));
  if (ext == ".tif") return name.size() >= 5 && (ends(".tif") || ends(".tiff"));
  if (ext == "!KX!") return name.size() >= 5 && (ends(".hed") || ends(".img"));
  if (ext == "!KXPLT!") return name.size() >= 5 && (ends(".hed") || ends(".img") || ends(".plt"));
  for (std::string_view every : {"!ALL!", "!IMPORT!", ".???", "!.???", "! !", "!NOEXT!", "!EDIT!", "!FOF!"})
    if (ext == every) return true;
  return name.size() > ext.size() && ends(ext);
}

TeclaFilePrompts tecla_file_prompts(const std::string& full_question, const std::int64_t& question_length,
                                    const std::string& prompt) {
  TeclaFilePrompts p;
  p.file_prompt = c_text(prompt, 50) + " : ";
  const std::string q = c_text(full_question, std::min<std::int64_t>(question_length, kTeclaPromptText));
  if (q.size() <= 50) {
    p.new_file_prompt = p.file_prompt;
    p.prompt_suffix = "\n";
    return p;
  }
  // Appends every piece of 50 characters but the last to the suffix; the last piece (the rest, or
  // a full 50 when the length is a multiple of 50) becomes the new prompt.
  const auto cut = [&p](const std::string& text) {
    const std::size_t last = text.size() % 50 == 0 ? 50 : text.size() % 50;
    const std::size_t head = text.size() >= last ? text.size() - last : 0;
    for (std::size_t i = 0; i < head; i += 50) p.prompt_suffix += text.substr(i, 50);
    p.new_file_prompt = padded(text.substr(head), 50) + " : ";
  };
  const auto open = q.find('[');
  const auto close = open == std::string::npos ? std::string::npos : q.find(']', open);
  if (close == std::string::npos) {
    cut(q);
    return p;
  }
  const std::size_t before = open;
  if (before <= 50) {
    p.prompt_suffix += padded(q.substr(0, before), 50);
  } else {
    const std::size_t shown = before - 1;  // the character just before "[" is left out
    const std::size_t full = shown / 50 * 50;
    for (std::size_t i = 0; i < full; i += 50) p.prompt_suffix += q.substr(i, 50);
    if (shown % 50 != 0) p.prompt_suffix += padded(q.substr(full, shown % 50), 50);
  }
  cut(q.substr(open, close + 1 - open));
  return p;
}

// ---- system face -------------------------------------------------------------------------------------------

void my_signal_handler(int signal_number) {
  // A write past the file-size limit fails by itself and is reported by its writer.
  if (signal_number == SIGXFSZ) return;
  GetLine* editor = gl.load();
  if (signal_number == SIGINT || signal_number == SIGTERM) {
    if (editor != nullptr) gl_abandon_line(editor);
    ::_exit(255);
  }
  if (editor != nullptr) {
    gl_handle_signal(signal_number, editor, 1);
    return;
  }
  // No editor object: the signal takes its default action, and the handler stays in place for
  // the next one (a suspended process continues here).
  struct sigaction deflt {};
  struct sigaction mine {};
  deflt.sa_handler = SIG_DFL;
  sigemptyset(&deflt.sa_mask);
  if (::sigaction(signal_number, &deflt, &mine) != 0) return;
  sigset_t just{};
  sigset_t before{};
  sigemptyset(&just);
  sigaddset(&just, signal_number);
  ::raise(signal_number);
  ::sigprocmask(SIG_UNBLOCK, &just, &before);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(signal_number, &mine, nullptr);
}

void c_is_tecla_available_(std::int64_t& flag) {
  flag = 1;
  install_terminal_handlers();
}


void c_read_answer_tecla_(std::string& answer, const std::string& question, std::int64_t& length) {
  read_with_editor(Reader::YesNo, question_prompt(question), answer, length);
}

void c_read_input_ir_tecla_(std::string& answer, const std::string& question, std::int64_t& length) {
  read_with_editor(Reader::Number, question_prompt(question), answer, length);
}

void c_read_input_ch_tecla_(std::span<const std::string> options, const std::int64_t& option_count,
                            const std::int64_t& option_length, std::string& answer,
                            const std::string& question, std::int64_t& length) {
  (void)options;
  (void)option_count;
  (void)option_length;
  read_with_editor(Reader::Option, question_prompt(question), answer, length);
}

void c_read_filename_tecla_(const std::string& full_question, const std::int64_t& question_length,
                            std::string& answer, std::int64_t& length, const std::string& prompt,
                            const std::string& extension, const std::int64_t& extension_length) {
  file_prompts = tecla_file_prompts(full_question, question_length, prompt);
  my_ext = extension_length > 0
               ? c_text(extension, std::min<std::int64_t>(extension_length, kTeclaShortText))
               : std::string(" ");
  read_with_editor(Reader::File, file_prompts.file_prompt, answer, length);
}

void c_read_korvex_command_tecla_(std::string& answer, const std::string& prompt, std::int64_t& length,
                                  const std::int64_t& prompt_length) {
  read_with_editor(Reader::Command, c_text(prompt, prompt_length) + " : ", answer, length);
}

// ---- library faces -----------------------------------------------------------------------------------------

bool answers_read_plainly() {
  const char* plain = std::getenv(kPlainAnswersVariable);
  return plain != nullptr && plain[0] != '\0';
}

void is_tecla_available(bool& available) {
  if (mpi_module.use_mpi_io) return;
  std::int64_t flag = 0;
  c_is_tecla_available_(flag);
  available = flag == 1 && !answers_read_plainly();
}

void read_answer_tecla(std::string& answer, const std::string& question, std::int64_t& length) {
  if (mpi_module.use_mpi_io) return;
  c_read_answer_tecla_(answer, question, length);
}

void read_input_ir_tecla(std::string& answer, const std::string& question, std::int64_t& length) {
  if (mpi_module.use_mpi_io) return;
  c_read_input_ir_tecla_(answer, question, length);
}

void read_input_ch_tecla(std::span<const std::string> options, const std::int64_t& option_count,
                         const std::int64_t& option_length, std::string& answer,
                         const std::string& question, std::int64_t& length) {
  if (mpi_module.use_mpi_io) return;
  c_read_input_ch_tecla_(options, option_count, option_length, answer, question, length);
}

void read_filename_tecla(const std::string& full_question, const std::int64_t& question_length,
                         std::string& answer, std::int64_t& length, const std::string& prompt,
                         const std::string& extension, const std::int64_t& extension_length) {
  if (mpi_module.use_mpi_io) return;
  c_read_filename_tecla_(full_question, question_length, answer, length, prompt, extension,
                         extension_length);
}

void read_korvex_command_tecla(std::string& answer, const std::string& prompt, std::int64_t& length,
                               const std::int64_t& prompt_length) {
  if (mpi_module.use_mpi_io) return;
  c_read_korvex_command_tecla_(answer, prompt, length, prompt_length);
}

void search_commands_tecla(std::string& text, std::int64_t& count, std::int64_t& matches,
                           const std::int64_t& mode) {
  matches = 0;
  // Without an installation root the dictionary cannot be named; resolving it would end the run
  // in the middle of an edit.
  const char* root = std::getenv("KORVEX_ROOT");
  if (root == nullptr || root[0] == '\0') return;
  std::string file(512, ' ');
  lognames("kx:commands.dat", file);
  file = c_text(file, static_cast<std::int64_t>(file.find_last_not_of(' ') + 1));

  std::int64_t unit = dictionary_unit(file);
  bool opened_here = false;
  if (unit == 0) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return;
    std::int64_t ierr = 0;
    unit = 85;
    open_direct(unit, file, "OLD", kDictRecordLength, 0, true, ierr);
    if (ierr != 0) return;
    opened_here = true;
  }

  const std::string typed = c_text(text, count);
  std::string record(static_cast<std::size_t>(kDictRecordLength), ' ');
  std::string match;
  std::int64_t ios = 0;
  std::int64_t entries = 0;
  read_record(unit, 1, record, ios);
  if (ios == 0 && leading_integer(std::string_view(record).substr(20), entries)) {
    entries = std::min(entries, kDictMaxCommands);
    for (std::int64_t r = 2; r <= entries + 1; ++r) {
      read_record(unit, r, record, ios);
      if (ios != 0) break;
      const std::string_view head = std::string_view(record).substr(0, 58);
      const auto blank = head.find(' ', 1);
      const std::string name(head.substr(1, blank == std::string_view::npos ? head.size() - 1 : blank - 1));
      if (name.empty()) continue;
      std::string abbrev = typed;
      bool found = false;
      matchcom(abbrev, name, found);
      if (!found) continue;
      if (mode == 1) write_line(6, " " + name);
      match = name;
      ++matches;
    }
  }
  if (opened_here) close_unit(unit);
  if (matches == 1) {
    put_answer(text, match);
    count = static_cast<std::int64_t>(std::min(match.size(), text.size()));
  }
}

}  // namespace kx
