// The one way the front end opens the files of a working directory: one reading door and one
// writing door.
//
// A working directory holds files of colleagues, archives, other machines and full disks, and the
// front end may not own them: any name there may be a FIFO, a directory, a device link, a sparse
// file of gigabytes or a file the user may not read. The reading door opens without blocking
// (O_NONBLOCK | O_CLOEXEC), takes only a regular file, bounds what it reads by what the caller
// expects and says what went wrong, so that the caller's one alert can name the file and the
// reason. The writing door never writes through a name: it makes a new file beside the target
// (mkostemps, so exclusively and never through a link) and renames it over the target once it is
// written whole; a failure leaves the target as it was and no file behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What kept a file from being read.
enum class FileFault { none, missing, notRegular, notReadable, tooLarge };

// "missing", "not a regular file", "not readable", "too large" ("" for none).
const char* fileFaultText(FileFault fault);

// A value from a file or a name, cut for an alert or a print-out: at most `limit` bytes (never
// inside a UTF-8 sequence), "..." marking the cut.
std::string shownValue(const std::string& value, std::size_t limit = 200);

// "<name>: <reason>", the name cut as shownValue cuts it: the text of the caller's one alert.
std::string fileFaultMessage(const std::string& file, FileFault fault);

// The bounds of the text files the front end reads whole: project, list, plot and marker files.
constexpr std::size_t kTextFileLimit = std::size_t{64} << 20;
// The longest line a text file may hold (a name, a plot row, a project line).
constexpr std::size_t kTextLineLimit = std::size_t{64} << 10;

// An open regular file, read in parts (image headers and data). Closed with the object.
class InputFile {
public:
    InputFile() = default;
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    FileFault fault() const { return fault_; }
    int descriptor() const { return fd_; }
    std::int64_t size() const { return size_; }
    // Exactly `count` bytes at `offset`; false (the fault then "not readable") on a failed or
    // short read.
    bool readAt(void* into, std::size_t count, std::int64_t offset);
    // Up to `count` bytes at `offset` (fewer at the file's end); -1 on a failed read.
    std::int64_t readSome(void* into, std::size_t count, std::int64_t offset);
    // The descriptor, now the caller's to close.
    int release();

private:
    int fd_ = -1;
    std::int64_t size_ = 0;
    FileFault fault_ = FileFault::missing;
};

// The whole file, at most `limit` bytes ("too large" beyond, with nothing read).
FileFault readFileText(const std::string& path, std::string& data, std::size_t limit = kTextFileLimit);

// Every line without its line feed (a last line without one too; a carriage return before the
// line feed stays). "too large" for a file beyond `limit` or a line beyond `lineLimit`.
FileFault readFileLines(const std::string& path, std::vector<std::string>& lines,
                        std::size_t limit = kTextFileLimit, std::size_t lineLimit = kTextLineLimit);

// The first `count` bytes of the file, fewer where it is shorter: a header's records.
FileFault readFileHead(const std::string& path, std::string& data, std::size_t count);

// Whether the target's link is replaced by the new file, or followed so that the link stays and
// the file it names is replaced (the project file, which users may keep behind a link).
enum class LinkAtTarget { replace, follow };

// A new file written beside its target and renamed over it by commit(). It takes the mode of the
// regular file it replaces, or 0666 less the umask. Until commit() the target is untouched; an
// object destroyed uncommitted removes its temporary file.
class ReplacingFile {
public:
    // The temporary file is "<target's folder>/<stem>_XXXXXX".
    explicit ReplacingFile(const std::string& target, LinkAtTarget link = LinkAtTarget::replace,
                           const std::string& stem = ".korvex_rewrite");
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    const std::string& temporaryName() const { return temporary_; }
    // Appends the bytes; false once any write failed.
    bool write(const void* data, std::size_t count);
    bool write(const std::string& text) { return write(text.data(), text.size()); }
    // Closes the file and renames it over the target; false (the target as it was, the temporary
    // removed) when anything failed.
    bool commit();
    // The system's words for the first failure ("No space left on device"), "" when none.
    const std::string& error() const { return error_; }

private:
    void fail(int err);
    std::string target_;
    std::string temporary_;
    std::string error_;
    int fd_ = -1;
    bool failed_ = false;
};

// `content` as the whole of `target`, through a ReplacingFile. False with the target unchanged on
// any failure; `error` then holds the system's words for it.
bool writeFileText(const std::string& target, const std::string& content, std::string* error = nullptr,
                   LinkAtTarget link = LinkAtTarget::replace, const std::string& stem = ".korvex_rewrite");

// A new file under its name, made exclusively (O_CREAT | O_EXCL, so never through a link or over
// a file that is there): a reserved name, a job's tag file, a new project file; open for writing,
// or for reading and writing. The descriptor, now the caller's to close, or -1 with errno set
// (EEXIST when the name is taken).
int createFileExclusively(const std::string& path, int mode, bool readWrite = false);

// `text` appended to an existing regular file that is not a link (opened without blocking, so a
// FIFO in its place is refused, not waited on). False on any failure; `error` then holds the
// system's words, or "not a regular file".
bool appendFileText(const std::string& path, const std::string& text, std::string* error = nullptr);

// A regular file opened for reading and writing in place (a header's words patched): opened as
// InputFile opens (without blocking, only a regular file, never a terminal), read and write. The
// descriptor, the caller's to close, or -1 with `fault` saying why; `size` the file's size.
int openRegularForPatching(const std::string& path, FileFault& fault, std::int64_t* size = nullptr);
