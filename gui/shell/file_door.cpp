/*
 * Opens, reads and rewrites files whose names may lead to something other than a plain file.
 * Reading goes through InputFile, which opens without blocking, checks the opened descriptor and
 * keeps a FileFault; readFileText, readFileLines and readFileHead build on it through readOpened.
 * Rewriting goes through ReplacingFile in a fixed order: construct, write, commit; its first
 * failure is kept and blocks what follows. Appending, exclusive creation and patching in place
 * bypass both classes and hand back a result or a bare descriptor.
 */
#include "shell/file_door.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

const char* fileFaultText(FileFault fault) {
    switch (fault) {
        case FileFault::none: return "";
        case FileFault::missing: return "missing";
        case FileFault::notRegular: return "not a regular file";
        case FileFault::notReadable: return "not readable";
        case FileFault::tooLarge: return "too large";
    }
    return "";
}

// The limit counts bytes before the dots, so a cut result can be limit + 3 bytes long. With limit
// 4 and "abcédef", byte 4 is the second half of "é", so cut steps back to 3 and the result is
// "abc...".
std::string shownValue(const std::string& value, std::size_t limit) {
    if (value.size() <= limit) return value;
    std::size_t cut = limit;
    // Back to the start of a UTF-8 sequence, so that the cut leaves no half character.
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
    return value.substr(0, cut) + "...";
}

std::string fileFaultMessage(const std::string& file, FileFault fault) {
    return shownValue(file) + ": " + fileFaultText(fault);
}

namespace {

// Sorts the errno of a failed open. ELOOP, EISDIR, ENXIO and ENODEV mean that the name leads to
// something other than a plain file; whatever is not listed, such as EACCES, counts as not
// readable.
FileFault faultOfOpen(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG: return FileFault::missing;
        case ELOOP:
        case EISDIR:
        case ENXIO:
        case ENODEV: return FileFault::notRegular;
        default: return FileFault::notReadable;
    }
}

}  // namespace

InputFile::InputFile(const std::string& path) {
    // An empty path keeps the member defaults: no descriptor, size 0 and the fault "missing".
    if (path.empty()) return;
    // Non-blocking: a FIFO or a device in a file's place is never waited on; O_NOCTTY: a terminal
    // there never becomes the front end's.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        fault_ = faultOfOpen(errno);
        return;
    }
    // The descriptor is examined, not the name, so the answer holds for the very file that was
    // opened even if the name is changed meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        fault_ = FileFault::notReadable;
        ::close(fd);
        return;
    }
    // A non-blocking open of a FIFO for reading succeeds at once, and so does that of a directory,
    // so both are turned away here and not by the open.
    if (!S_ISREG(st.st_mode)) {
        fault_ = FileFault::notRegular;
        ::close(fd);
        return;
    }
    // O_NONBLOCK was needed only for the open; it is taken off so that whoever gets the descriptor
    // from release() has an ordinary blocking one.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    size_ = static_cast<std::int64_t>(st.st_size);
    fault_ = FileFault::none;
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

// The source gives up its descriptor, so only one of the two objects closes it, and it then
// reports "missing" like a default object.
InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), fault_(std::exchange(other.fault_, FileFault::missing)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    // Without this test a self-move would close the descriptor that the object goes on using.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        fault_ = std::exchange(other.fault_, FileFault::missing);
    }
    return *this;
}

// pread takes its own offset, so the descriptor's file position is not moved and calls may come in
// any order. Short reads are continued until count is reached or the file ends; after an error the
// buffer may already hold some bytes, yet the result is -1.
std::int64_t InputFile::readSome(void* into, std::size_t count, std::int64_t offset) {
    if (fd_ < 0 || offset < 0) return -1;
    auto* bytes = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_, bytes + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            fault_ = FileFault::notReadable;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

// Even a short read, which readSome reports as a plain byte count, sets the fault here, because
// the caller asked for exactly count bytes.
bool InputFile::readAt(void* into, std::size_t count, std::int64_t offset) {
    const std::int64_t got = readSome(into, count, offset);
    if (got == static_cast<std::int64_t>(count)) return true;
    fault_ = FileFault::notReadable;
    return false;
}

// Afterwards isOpen() is false and the destructor closes nothing, while size() and fault() keep
// their values.
int InputFile::release() {
    return std::exchange(fd_, -1);
}

namespace {

// Up to `limit` bytes of the open file into `data`; "too large" when more is there.
FileFault readOpened(InputFile& in, std::string& data, std::size_t limit, bool wholeOnly) {
    data.clear();
    // With a file of 10 bytes and a limit of 4, a whole read is refused here, while a head read
    // goes on with expect = 4.
    if (wholeOnly && static_cast<std::uint64_t>(in.size()) > limit) return FileFault::tooLarge;
    const std::size_t expect = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(in.size()), limit));
    data.resize(expect);
    // A size of 0 skips this read, but a whole read still enters the loop below, so files that
    // report no size and yet have content, as under /proc, are read too.
    std::int64_t got = expect > 0 ? in.readSome(data.data(), expect, 0) : 0;
    if (got < 0) {
        data.clear();
        return FileFault::notReadable;
    }
    data.resize(static_cast<std::size_t>(got));
    // Fewer bytes than expected means that the file ended early, and what was read is taken as its
    // content. A head read is finished here in either case.
    if (!wholeOnly || static_cast<std::size_t>(got) < expect) return FileFault::none;
    // The file may have grown since it was looked at: read on, within the bound.
    char buf[65536];
    for (;;) {
        const std::int64_t n = in.readSome(buf, sizeof buf, static_cast<std::int64_t>(data.size()));
        if (n < 0) {
            data.clear();
            return FileFault::notReadable;
        }
        if (n == 0) return FileFault::none;
        // The check comes before the append, so data never grows past the limit. If 100 bytes are
        // held, the limit is 120 and 30 more arrive, 130 is over and everything is dropped.
        if (data.size() + static_cast<std::size_t>(n) > limit) {
            data.clear();
            return FileFault::tooLarge;
        }
        data.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace

FileFault readFileText(const std::string& path, std::string& data, std::size_t limit) {
    data.clear();
    InputFile in(path);
    if (!in.isOpen()) return in.fault();
    return readOpened(in, data, limit, true);
}

FileFault readFileLines(const std::string& path, std::vector<std::string>& lines, std::size_t limit,
                        std::size_t lineLimit) {
    lines.clear();
    std::string data;
    const FileFault fault = readFileText(path, data, limit);
    if (fault != FileFault::none) return fault;
    std::size_t start = 0;
    // "a\n\nb" gives "a", "" and "b"; "a\n" gives only "a", because start then equals the size and
    // the loop ends.
    while (start < data.size()) {
        std::size_t end = data.find('\n', start);
        if (end == std::string::npos) end = data.size();
        // The line feed is not counted, so a line of exactly lineLimit bytes passes. One longer
        // line discards the lines already collected.
        if (end - start > lineLimit) {
            lines.clear();
            return FileFault::tooLarge;
        }
        lines.emplace_back(data, start, end - start);
        start = end + 1;
    }
    return FileFault::none;
}

// A file shorter than count is no fault, so the caller has to check data.size() before using fixed
// positions in it.
FileFault readFileHead(const std::string& path, std::string& data, std::size_t count) {
    data.clear();
    InputFile in(path);
    if (!in.isOpen()) return in.fault();
    return readOpened(in, data, count, false);
}

ReplacingFile::ReplacingFile(const std::string& target, LinkAtTarget link, const std::string& stem) : target_(target) {
    if (target.empty()) {
        fail(ENOENT);
        return;
    }
    struct stat lst {};
    const bool there = ::lstat(target.c_str(), &lst) == 0;
    if (there && S_ISLNK(lst.st_mode) && link == LinkAtTarget::follow) {
        // From here on target_ is the file behind the link, so the temporary file is made in that
        // file's folder and the link itself is never renamed over. A link that leads nowhere makes
        // realpath fail, and nothing is created.
        char* real = ::realpath(target.c_str(), nullptr);
        if (real == nullptr) {
            fail(errno);
            return;
        }
        target_ = real;
        std::free(real);
    }
    // The temporary file shares the target's folder so that the rename stays within one directory.
    // "dir/a.txt" gives "dir/" plus the stem; a name without a slash gives the current directory.
    const std::size_t slash = target_.rfind('/');
    temporary_ = (slash == std::string::npos ? std::string() : target_.substr(0, slash + 1)) +
                 (stem.empty() ? std::string(".korvex_rewrite") : stem) + "_XXXXXX";
    // mkostemp creates the name exclusively (O_CREAT | O_EXCL): a name planted there meanwhile,
    // a link among them, makes it try another, never write through it.
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        // errno is saved before other calls can change it, and the name is cleared so that the
        // destructor does not unlink a file this object never made.
        const int err = errno;
        temporary_.clear();
        fail(err);
        return;
    }
    mode_t mode;
    struct stat st {};
    // mkostemp creates the file with mode 0600, so the wanted mode has to be set explicitly. lstat
    // does not follow a link, so a link about to be replaced gets the default mode, not that of
    // the file it names.
    if (::lstat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is put back at once. A umask of 022
        // gives 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // After a failure here isOpen() is still true, but write() refuses and commit() removes the
    // temporary file.
    if (::fchmod(fd_, mode) != 0) fail(errno);
}

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

// Only the first failure sets the text, so a later consequence does not hide the cause.
void ReplacingFile::fail(int err) {
    if (!failed_) error_ = std::strerror(err);
    failed_ = true;
}

bool ReplacingFile::write(const void* data, std::size_t count) {
    if (failed_ || fd_ < 0) return false;
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t w = ::write(fd_, bytes + done, count - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            fail(errno);
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

bool ReplacingFile::commit() {
    // A commit() without an open file, such as a second one, fails with EBADF instead of reaching
    // the rename.
    if (fd_ < 0 && !failed_) fail(EBADF);
    if (fd_ >= 0) {
        // The close reports what a network file system could not write.
        if (::close(fd_) != 0) fail(errno);
        // Reset whether or not the close succeeded, so that the destructor does not close the
        // number again after it may have been given to another file.
        fd_ = -1;
    }
    // rename swaps the name in one step: anyone opening the target gets either the old file or the
    // complete new one.
    if (!failed_ && std::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
    if (failed_) {
        if (!temporary_.empty()) ::unlink(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    // The temporary name no longer belongs to this object; clearing it keeps the destructor from
    // unlinking anything.
    temporary_.clear();
    return true;
}

bool writeFileText(const std::string& target, const std::string& content, std::string* error, LinkAtTarget link,
                   const std::string& stem) {
    ReplacingFile out(target, link, stem);
    // After a failed write commit() is not called; the destructor of out then removes the
    // temporary file.
    const bool ok = out.write(content) && out.commit();
    if (!ok && error != nullptr) *error = out.error().empty() ? std::string(std::strerror(EIO)) : out.error();
    return ok;
}

int createFileExclusively(const std::string& path, int mode, bool readWrite) {
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    // The umask still reduces the mode given here.
    return ::open(path.c_str(), (readWrite ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(mode));
}

bool appendFileText(const std::string& path, const std::string& text, std::string* error) {
    const auto failed = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    if (path.empty()) return failed(std::strerror(ENOENT));
    // There is no O_CREAT, so a missing file is an error, and O_APPEND puts each write at the end
    // the file has at that moment. A link gives ELOOP and a FIFO without a reader ENXIO; a FIFO
    // with a reader opens and is refused by the fstat check.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return failed(err == ELOOP || err == ENXIO || err == EISDIR ? fileFaultText(FileFault::notRegular)
                                                                    : std::strerror(err));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failed(fileFaultText(FileFault::notRegular));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 is treated as EIO so that the loop cannot spin. Bytes appended
        // before a failure stay in the file.
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            return failed(std::strerror(err));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) return failed(std::strerror(errno));
    return true;
}

int openRegularForPatching(const std::string& path, FileFault& fault, std::int64_t* size) {
    fault = FileFault::missing;
    if (path.empty()) return -1;
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        fault = faultOfOpen(errno);
        return -1;
    }
    struct stat st {};
    const bool looked = ::fstat(fd, &st) == 0;
    // A FIFO or a device may well open for reading and writing, so the type is checked before the
    // descriptor is handed out; size is set only on success.
    if (!looked || !S_ISREG(st.st_mode)) {
        fault = looked ? FileFault::notRegular : FileFault::notReadable;
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (size != nullptr) *size = static_cast<std::int64_t>(st.st_size);
    fault = FileFault::none;
    return fd;
}
