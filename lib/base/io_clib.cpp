// The large-file layer: raw units over plain descriptors with 64-bit offsets.

#include "base/io_clib.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_state.h"

namespace kx {

// Keeps a table of numbered file units over POSIX descriptors and moves raw bytes between those
// files and the callers' buffers. Opening a unit records its descriptor and name in one shared
// state; later calls look the descriptor up there and refuse a unit that is not open. Reads and
// writes run through one chunked loop that resumes short and interrupted transfers, and failures
// end as printed messages and a status, not exceptions. The library face at the end checks the
// MPI-IO switch and then hands over to the c_ functions. Positioned transfers count bytes from 1,
// while the get and set position calls use offsets from 0.
KorvexFilesModule korvex_files_module;

namespace {

// Both end units are usable, hence the + 1.
constexpr std::size_t kUnits = static_cast<std::size_t>(kLastImfileUnit - kFirstImfileUnit + 1);
// Offsets are cast from std::int64_t to off_t throughout; a 32-bit off_t would silently cut
// positions beyond 2 GiB.
static_assert(sizeof(off_t) == 8, "the large-file layer needs 64-bit file offsets");

// One entry per unit in each array, all indexed by index_of(unit). A null lock_call or fsync_call
// means that the system's own call is used.
struct LayerState {
  std::array<std::int32_t, kUnits> lun;     // descriptor of each unit, kUnitNotOpen when closed
  std::array<std::string, kUnits> fname;    // name each unit was last opened with
  std::int32_t mpid = 0;                    // process number shown in write and lock messages
  bool use_lock = false;                    // positioned writes take byte-range write locks
  io_detail::LockCall lock_call = nullptr;
  io_detail::FsyncCall fsync_call = nullptr;
  std::array<std::int64_t, kUnits> unflushed{};  // bytes written since the write-back was last started
  // The descriptors need this explicit fill: 0 is a valid descriptor, so zeroed entries would look
  // like open units.
  LayerState() { lun.fill(kUnitNotOpen); }
};

// Built on first use, so a call made during static initialisation elsewhere still finds the units
// marked closed.
LayerState& state() {
  static LayerState s;
  return s;
}

bool unit_in_range(std::int64_t unit) { return unit >= kFirstImfileUnit && unit <= kLastImfileUnit; }

// The unit must already have passed unit_in_range: one below the first would wrap to a huge index.
std::size_t index_of(std::int64_t unit) { return static_cast<std::size_t>(unit - kFirstImfileUnit); }

// ---- message lines on standard output ------------------------------------------------------

__attribute__((format(printf, 1, 2))) std::string format(const char* fmt, ...) {
  // Most lines fit here and need one pass. vsnprintf returns the length without the final NUL, so
  // a text of exactly 512 characters does not fit: it takes the second pass with 513 bytes and is
  // then cut back to 512. The first pass uses up args, which is why the second one reads from
  // copy.
  char small[512];
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(small, sizeof small, fmt, args);
  va_end(args);
  std::string text;
  if (n < 0) {
    text = fmt;
  } else if (static_cast<std::size_t>(n) < sizeof small) {
    text.assign(small, static_cast<std::size_t>(n));
  } else {
    text.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), fmt, copy);
    text.resize(static_cast<std::size_t>(n));
  }
  va_end(copy);
  return text;
}

void line(const std::string& text) { write_line(6, text); }
void empty_line() { write_empty(6); }
// The message line after an empty line.
void message(const std::string& text) {
  empty_line();
  line(text);
}
// The system's text for an error number, on its own indented line.
void error_text(int error) { line(std::string(10, ' ') + std::strerror(error)); }

// The descriptor of the unit, or kUnitNotOpen after printing why it cannot be used.
int open_descriptor(std::int64_t unit, const char* routine) {
  // The range is checked before the table is touched, because index_of does not check it. The
  // routine name appears in the message, so callers pass their own.
  if (!unit_in_range(unit)) {
    message(format(" **ERROR: Unit %lld out of range %lld to %lld (%s)", static_cast<long long>(unit),
                   static_cast<long long>(kFirstImfileUnit), static_cast<long long>(kLastImfileUnit),
                   routine));
    return kUnitNotOpen;
  }
  const int fd = state().lun[index_of(unit)];
  if (fd == kUnitNotOpen) {
    message(format(" **ERROR: Unit %lld is not open (%s)", static_cast<long long>(unit), routine));
  }
  return fd;
}

// The name outlives the close, so it can still be used in messages about a unit just released. The
// unit must be in range.
const std::string& name_of(std::int64_t unit) { return state().fname[index_of(unit)]; }

// F_SETLK does not wait: if another process holds a conflicting lock the call fails at once and
// the caller reports it. The range counts from the start of the file whatever the current
// position, and a length of 0 reaches to the end of the file, however far it grows.
int system_lock(int fd, bool take, std::int64_t start, std::int64_t length) {
  struct flock request {};
  request.l_type = take ? F_WRLCK : F_UNLCK;
  request.l_whence = SEEK_SET;
  request.l_start = static_cast<off_t>(start);
  request.l_len = static_cast<off_t>(length);
  return ::fcntl(fd, F_SETLK, &request);
}

// A replacement call must behave like fcntl, returning 0 on success and setting errno otherwise,
// since the callers read errno after a failure.
int lock_range(int fd, bool take, std::int64_t start, std::int64_t length) {
  const io_detail::LockCall call = state().lock_call;
  return call != nullptr ? call(fd, take, start, length) : system_lock(fd, take, start, length);
}

int sync_descriptor(int fd) {
  const io_detail::FsyncCall call = state().fsync_call;
  return call != nullptr ? call(fd) : ::fsync(fd);
}

// Write-behind: once a unit has written kWriteBehindBytes more, the kernel is asked to start
// writing the file's dirty pages to disk without waiting for them, so that the disk works while
// the program computes and the synchronisation at close finds little left to do.
constexpr std::int64_t kWriteBehindBytes = std::int64_t{32} << 20;

void written_to(std::int64_t unit, int fd, std::int64_t bytes) {
  // The count runs over several writes: with writes of 10 MiB, the fourth brings it to 40 MiB,
  // past the limit of 32 MiB, starts the write-back and sets the count to 0 again. Callers come
  // here after a successful write, so failed ones add nothing.
  std::int64_t& pending = state().unflushed[index_of(unit)];
  pending += bytes;
  if (pending < kWriteBehindBytes) return;
  pending = 0;
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);  // a hint: its failure changes nothing
}

// ---- transfers -------------------------------------------------------------------------------

// Reads `bytes` bytes at the descriptor's position into buffer; on any failure the unread rest
// of the buffer is zeroed and the message of `routine` printed.
bool read_all(int fd, std::int64_t bytes, void* buffer, const char* routine, std::int64_t unit) {
  // Refused before the buffer is touched, since a negative length gives no range that could be
  // zeroed.
  if (bytes < 0) {
    message(format(" **ERROR: Cannot read data (%s)", routine));
    error_text(EINVAL);
    return false;
  }
  char* const base = static_cast<char*>(buffer);
  // The lambda adds done to the base address, so a resumed read continues behind the bytes already
  // received; the descriptor's own position moves along with it.
  const io_detail::TransferResult r = io_detail::transfer_in_chunks(
      bytes, kImfileChunkBytes, [fd, base](std::int64_t done, std::int64_t count) -> std::int64_t {
        return ::read(fd, base + done, static_cast<std::size_t>(count));
      });
  if (r.end == io_detail::TransferEnd::kDone) return true;
  // Bytes that did arrive are kept. If 100 were asked for and the file ended after 60, bytes 60 to
  // 99 become zero and the caller still gets a failure.
  if (base != nullptr && bytes > r.done) {
    std::memset(base + r.done, 0, static_cast<std::size_t>(bytes - r.done));
  }
  if (r.end == io_detail::TransferEnd::kFailed) {
    message(format(" **ERROR: Cannot read data (%s)", routine));
    error_text(r.error);
  } else {
    // The position after the short read, which is where the data ran out, not where the read
    // began.
    const off_t where = ::lseek(fd, 0, SEEK_CUR);
    message(format(" **ERROR: Unexpected end of file (%s)", routine));
    line(format("          File position = %lu ", static_cast<unsigned long>(where)));
    line("          File = " + name_of(unit));
  }
  return false;
}

// Writes `bytes` bytes of data at the descriptor's position; a failure prints failure_line and
// the system's text.
bool write_all(int fd, std::int64_t bytes, const void* data, std::int64_t chunk,
               const std::string& failure_line) {
  io_detail::TransferResult r;
  // A negative size is turned into an ordinary EINVAL failure, so callers can pass -1 for a size
  // they could not compute and still get their failure line printed.
  if (bytes < 0) {
    r.end = io_detail::TransferEnd::kFailed;
    r.error = EINVAL;
  } else {
    const char* const base = static_cast<const char*>(data);
    r = io_detail::transfer_in_chunks(
        bytes, chunk, [fd, base](std::int64_t done, std::int64_t count) -> std::int64_t {
          return ::write(fd, base + done, static_cast<std::size_t>(count));
        });
  }
  if (r.end == io_detail::TransferEnd::kDone) return true;
  message(failure_line);
  // A write that takes no byte of a non-zero count cannot go on.
  error_text(r.end == io_detail::TransferEnd::kFailed ? r.error : EIO);
  return false;
}

// ---- the older typed writer -----------------------------------------------------------------

std::int64_t truncate_toward_zero(float value) {
  // NaN needs its own test because it fails both range comparisons below and would reach the cast,
  // which is undefined for it.
  if (std::isnan(value)) return 0;
  // 2^63 is exact as a float but one more than the largest std::int64_t, so the upper test uses
  // >=. The lower test uses < because -2^63 itself is representable and converts normally.
  constexpr float kTop = 9223372036854775808.0f;  // 2^63
  if (value >= kTop) return std::numeric_limits<std::int64_t>::max();
  if (value < -kTop) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// Clamps to the range of a narrower T: for std::int16_t, 40000 gives 32767 and -40000 gives
// -32768.
template <typename T>
T saturate(std::int64_t value) {
  if (value > std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
  if (value < std::numeric_limits<T>::min()) return std::numeric_limits<T>::min();
  return static_cast<T>(value);
}

// Copies the value in the machine's own byte order; memcpy puts no alignment demand on out.
template <typename T>
void store(unsigned char* out, T value) {
  std::memcpy(out, &value, sizeof value);
}

// Element bytes of mode 0 to 9, and the words of its failure message.
struct OldMode {
  int element_bytes;
  // Two values make up one element, and element_bytes is the size of one of them: 10 elements of
  // mode 6 are 20 values and 80 bytes.
  bool complex_pairs;
  const char* label;
};
// Indexed directly by mode, so the order of the rows is the numbering of the modes.
constexpr OldMode kOldModes[10] = {
    {1, false, "(byte) data"},          {2, false, "(short) output data"},
    {4, false, "(long) data"},          {4, false, "(float) data"},
    {1, true, "(packed complex) data"}, {2, true, "(short complex) output data"},
    {4, true, "(long complex) data"},   {4, true, "(float complex) data"},
    {8, false, "(large) data"},         {8, false, "(double) data"},
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Internals
// ---------------------------------------------------------------------------------------------
namespace io_detail {

// Repeats call(done, count) until all bytes have moved, where done is the total so far and count
// is at most chunk. For 10 bytes in chunks of 4 the calls are (0,4), (4,4), (8,2); if the second
// moves just 1 byte, they go on with (5,4) and (9,1). The callback returns the bytes moved, or a
// negative number with errno set.
TransferResult transfer_in_chunks(std::int64_t bytes, std::int64_t chunk,
                                  const std::function<std::int64_t(std::int64_t, std::int64_t)>& call) {
  TransferResult r;
  if (bytes < 0) {
    r.end = TransferEnd::kFailed;
    r.error = EINVAL;
    return r;
  }
  // A chunk below 1 would give counts that never advance, so the default size takes its place.
  if (chunk < 1) chunk = kImfileChunkBytes;
  std::int64_t remaining = bytes;
  // The body runs at least once, so a request for 0 bytes still reaches the system call and an
  // unusable descriptor is noticed.
  do {
    const std::int64_t count = remaining <= chunk ? remaining : chunk;
    const std::int64_t moved = call(r.done, count);
    if (moved < 0) {
      // Interrupted by a signal before anything moved: done and remaining are unchanged, so the
      // same piece is asked for again.
      if (errno == EINTR) continue;
      r.end = TransferEnd::kFailed;
      r.error = errno;
      return r;
    }
    // Zero bytes for a non-zero count is the end of the file when reading; write_all reports the
    // same outcome as EIO. With a count of 0 it is simply success.
    if (moved == 0 && count > 0) {
      r.end = TransferEnd::kEndOfFile;
      return r;
    }
    r.done += moved;
    remaining -= moved;
  } while (remaining > 0);
  return r;
}

// Passing null brings the system's own lock call back.
void set_lock_call(LockCall call) { state().lock_call = call; }
void set_fsync_call(FsyncCall call) { state().fsync_call = call; }
// Undoes c_set_mpi_ only: open units and the replacement calls stay as they are.
void reset_locking() {
  state().use_lock = false;
  state().mpid = 0;
}

}  // namespace io_detail

// ---------------------------------------------------------------------------------------------
// Units
// ---------------------------------------------------------------------------------------------

std::int32_t lun_descriptor(const std::int64_t& unit) {
  // Unlike open_descriptor this prints nothing, so it serves to test whether a unit is open.
  return unit_in_range(unit) ? state().lun[index_of(unit)] : kUnitNotOpen;
}

// Gives the last name the unit was opened with, even after it is closed, and an empty text for a
// unit never opened or out of range.
std::string imfile_name(const std::int64_t& unit) {
  return unit_in_range(unit) ? state().fname[index_of(unit)] : std::string();
}

// Must be called before anything else can change errno.
std::string sys_errstr() { return std::strerror(errno); }

// ---------------------------------------------------------------------------------------------
// System face
// ---------------------------------------------------------------------------------------------

void c_open_imfile_(const std::int64_t& unit, std::span<const std::int16_t> codes,
                    const std::int64_t& length, const std::int64_t& action, std::int64_t& status) {
  // Status starts as failure and becomes 0 on the last line, so each early return reports an
  // error. The other c_ functions with a status work the same way.
  status = 1;
  if (!unit_in_range(unit)) {
    // Called just for its out-of-range message; the result is known to be kUnitNotOpen.
    open_descriptor(unit, "c_open_imfile");
    return;
  }
  // The name; a length beyond the codes given or a NUL inside would name another file.
  std::string name;
  // A negative length fails the first test, which makes the cast to unsigned in the second one
  // valid.
  bool name_ok = length >= 0 && static_cast<std::uint64_t>(length) <= codes.size();
  const std::size_t n = name_ok ? static_cast<std::size_t>(length) : codes.size();
  name.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // One character per code, taken from its low byte; the high byte is dropped.
    const char c = static_cast<char>(static_cast<std::uint16_t>(codes[i]) & 0xFFu);
    if (c == '\0') {
      name_ok = false;
      break;
    }
    name.push_back(c);
  }

  // Any action outside 0 to 4 is replaced after a warning, which also keeps the index into kFlags
  // in range.
  std::int64_t used = action;
  if (used < 0 || used > 4) {
    line(format(" **WARNING: iopen_action '%llu' not recognized (c_open_imfile)'",
                static_cast<unsigned long long>(action)));
    line("            Am using READ/WRITE (UNKNOWN) mode");
    used = 3;
  }
  // Indexed by action: 0 reads an existing file, 1 creates or empties, 2 updates an existing file,
  // 3 updates or creates, 4 appends to an existing file. Under O_APPEND each write goes to the end
  // of the file, whatever position was set before it.
  static constexpr int kFlags[5] = {O_RDONLY, O_RDWR | O_CREAT | O_TRUNC, O_RDWR, O_RDWR | O_CREAT,
                                    O_RDWR | O_APPEND};
  int fd = -1;
  // The error shown when the name was rejected and open was never tried.
  int error = EINVAL;
  if (name_ok) {
    // O_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
    fd = ::open(name.c_str(), kFlags[used] | O_CLOEXEC, 0666);
    error = errno;
  }
  if (fd < 0) {
    if (name.find(".hed") != std::string::npos) {
      message(format(" **ERROR: Cannot open header file '%s' (c_open_imfile)", name.c_str()));
    } else if (name.find(".img") != std::string::npos) {
      message(format(" **ERROR: Cannot open image file '%s' (c_open_imfile)", name.c_str()));
    } else {
      message(format(" **ERROR: Cannot open file '%s' (c_open_imfile)", name.c_str()));
    }
    error_text(error);
    return;
  }
  // Reached only after a successful open; a failed one leaves the unit's former entry as it was.
  state().lun[index_of(unit)] = fd;
  state().fname[index_of(unit)] = name;
  state().unflushed[index_of(unit)] = 0;
  // Read-ahead for a file opened to be read: its data are mostly taken in order.
  if (used == 0) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  status = 0;
}

void c_read_imfile_(const std::int64_t& unit, const std::int64_t& bytes, void* buffer,
                    std::int64_t& status) {
  status = 1;
  const int fd = open_descriptor(unit, "c_read_imfile");
  if (fd == kUnitNotOpen) return;
  if (read_all(fd, bytes, buffer, "c_read_imfile", unit)) status = 0;
}

void c_read_imfile_at_(const std::int64_t& unit, const std::int64_t& position,
                       const std::int64_t& bytes, void* buffer, std::int64_t& status) {
  status = 1;
  const int fd = open_descriptor(unit, "c_read_imfile_at");
  if (fd == kUnitNotOpen) return;
  // Position 1 is the first byte. In a file of 1024 bytes position 1024 reads the last one, while
  // 1025 gives offset 1024 and is refused below.
  const std::int64_t offset = position - 1;
  // Measuring the size moves the descriptor to the end of the file, so the seek to the wanted
  // offset must follow. When the offset is refused the position stays at the end.
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size >= 0 && offset >= size) {
    message(" **ERROR: Reading beyond end of file (c_read_imfile_at)");
    line(format("          File position = %lu ", static_cast<unsigned long>(offset)));
    return;
  }
  if (size < 0 || ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    message(format(" **ERROR: Cannot set file position %lu (c_read_imfile_at)",
                   static_cast<unsigned long>(offset)));
    return;
  }
  if (read_all(fd, bytes, buffer, "c_read_imfile_at", unit)) status = 0;
}

void c_write_imfile_(const std::int64_t& unit, const std::int64_t& bytes, const void* data,
                     std::int64_t& status) {
  status = 1;
  const int fd = open_descriptor(unit, "c_write_imfile");
  if (fd == kUnitNotOpen) return;
  if (write_all(fd, bytes, data, kImfileChunkBytes,
                format(" **ERROR: Cannot write data to %s (c_write_imfile)", name_of(unit).c_str()))) {
    status = 0;
    written_to(unit, fd, bytes);
  }
}

void c_write_imfile_at_(const std::int64_t& unit, const std::int64_t& position,
                        const std::int64_t& bytes, const void* data, std::int64_t& status,
                        std::int64_t& unlock_status) {
  status = 1;
  unlock_status = 0;
  const int fd = open_descriptor(unit, "c_write_imfile_at");
  if (fd == kUnitNotOpen) return;
  LayerState& s = state();
  // Counted from 1, as in the positioned read, but there is no check against the size: writing
  // beyond the end extends the file and leaves a gap that reads as zeros.
  const std::int64_t offset = position - 1;
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    message(format(" **ERROR: Cannot set file position %llu on unit %llu process %d (c_write_imfile_at)",
                   static_cast<unsigned long long>(offset), static_cast<unsigned long long>(unit),
                   s.mpid));
    return;
  }
  if (s.use_lock) {
    // The lock must be held before the first byte goes out. These locks are advisory: they hold
    // off other processes that ask for a lock, not ones that write without asking.
    if (lock_range(fd, true, offset, bytes) != 0) {
      // Saved first, because printing the message can change errno.
      const int error = errno;
      message(format(" **ERROR: Failure on process %d with error %d: (c_write_imfile_at)", s.mpid, error));
      error_text(error);
      if (error == ENOLCK) {
        line("          The file is an NFS file, and either the client");
        line("          or server system is not running rpc.lockd, which");
        line("          is the NFS lock manager.");
        empty_line();
      }
      return;
    }
  }
  const bool written =
      write_all(fd, bytes, data, kImfileChunkBytes,
                format(" **ERROR: Cannot write data to %s (c_write_imfile_at)", name_of(unit).c_str()));
  // Length 0 releases everything from offset onwards, which covers the range taken above. A failed
  // release sets unlock_status and leaves status to the write alone.
  if (s.use_lock) {
    // Released whether or not the write went through, so that no range stays locked.
    if (lock_range(fd, false, offset, 0) != 0) {
      const int error = errno;
      unlock_status = 1;
      message(format(" **WARNING: Cannot release lock on %s process %d (c_write_imfile_at)",
                     name_of(unit).c_str(), s.mpid));
      error_text(error);
    }
  }
  if (written) {
    status = 0;
    written_to(unit, fd, bytes);
  }
}

void c_write_imfile_at_(const std::int64_t& unit, const std::int64_t& position,
                        const std::int64_t& bytes, const void* data, std::int64_t& status) {
  std::int64_t unlock_status = 0;
  c_write_imfile_at_(unit, position, bytes, data, status, unlock_status);
}

void c_file_size_(const std::int64_t& unit, std::int64_t& size, std::int64_t& status) {
  size = 0;
  status = 1;
  const int fd = open_descriptor(unit, "c_file_size");
  if (fd == kUnitNotOpen) return;
  // The current position is remembered and put back, so asking for the size does not disturb
  // sequential transfers. Both results are checked after the restoring seek, so it runs even if
  // the seek to the end failed. A pipe cannot seek and fails at this first call.
  const off_t here = ::lseek(fd, 0, SEEK_CUR);
  if (here < 0) return;
  const off_t end = ::lseek(fd, 0, SEEK_END);
  const off_t back = ::lseek(fd, here, SEEK_SET);
  if (end < 0 || back < 0) return;
  size = end;
  status = 0;
}

void c_get_file_position_(const std::int64_t& unit, std::int64_t& offset, std::int64_t& status) {
  offset = 0;
  status = 1;
  const int fd = open_descriptor(unit, "c_get_file_position");
  if (fd == kUnitNotOpen) return;
  const off_t here = ::lseek(fd, 0, SEEK_CUR);
  if (here < 0) return;
  // Counted from 0: the byte at offset 0 is position 1 of the positioned calls.
  offset = here;
  status = 0;
}

void c_set_file_position_(const std::int64_t& unit, const std::int64_t& offset, std::int64_t& status) {
  status = 1;
  const int fd = open_descriptor(unit, "c_set_file_position");
  if (fd == kUnitNotOpen) return;
  // Seeking beyond the end succeeds; a negative offset fails, with status 1 and no message.
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0) status = 0;
}

void c_fsync_imfile_(const std::int64_t& unit, std::int64_t& status) {
  status = -1;
  const int fd = open_descriptor(unit, "c_fsync_imfile");
  if (fd == kUnitNotOpen) return;
  // Takes the result of fsync as it is, 0 or -1, so a unit that is not open and a failed
  // synchronisation give the same status; only the former prints a message.
  status = sync_descriptor(fd);
}

void c_trunc_imfile_(const std::int64_t& unit, const std::int64_t& length) {
  const int fd = open_descriptor(unit, "c_trunc_imfile");
  if (fd == kUnitNotOpen) return;
  // A length beyond the present size extends the file with zeros. The file position is not moved.
  // There is no status, so the printed message is the one sign of failure.
  if (::ftruncate(fd, static_cast<off_t>(length)) != 0) {
    const int error = errno;
    message(format(" **ERROR: Cannot truncate file %s (c_trunc_imfile)", name_of(unit).c_str()));
    error_text(error);
  }
}

namespace {

// Forces the data of an open unit to disk and closes it; the unit is free afterwards whatever
// happens. False (with the message of `routine`) when the data may not have reached the file.
bool release_unit(std::int64_t unit, const char* routine) {
  LayerState& s = state();
  const int fd = s.lun[index_of(unit)];
  // Cleared before anything can fail, so the unit can be opened again even if synchronising or
  // closing goes wrong. The caller must have checked that it is open.
  s.lun[index_of(unit)] = kUnitNotOpen;
  int error = 0;
  // Only what may have been written is synchronised: a file opened for reading alone has nothing
  // of this program's to force to disk. Descriptors that cannot be synchronised (pipes, devices)
  // are not a failure.
  const int flags = ::fcntl(fd, F_GETFL);
  // If the flags cannot be read the file is taken as writable, so that data is synchronised rather
  // than skipped.
  const bool writable = flags == -1 || (flags & O_ACCMODE) != O_RDONLY;
  if (writable && sync_descriptor(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) error = errno;
  // On Linux the descriptor is gone even when close reports EINTR, so that counts as closed and is
  // not retried. An earlier synchronisation error is kept, being the first cause.
  if (::close(fd) != 0 && errno != EINTR && error == 0) error = errno;
  if (error == 0) return true;
  message(format(" **ERROR: Cannot close file %s (%s)", s.fname[index_of(unit)].c_str(), routine));
  error_text(error);
  return false;
}

}  // namespace

void c_close_imfile_(std::int64_t& unit, std::int64_t& status) {
  if (lun_descriptor(unit) == kUnitNotOpen) {
    message(" **WARNING: Cannot close file, which is not open (c_close_imfile)");
    // Sets the caller's own variable to 0, which close_imfile then reads as a failed close.
    unit = 0;
    status = 1;
    return;
  }
  status = release_unit(unit, "c_close_imfile") ? 0 : 1;
}

void c_close_imfiles_() {
  for (std::int64_t unit = kFirstImfileUnit; unit <= kLastImfileUnit; ++unit) {
    // Closed units are passed over without a warning, and a failure on one unit does not stop the
    // others from being closed.
    if (state().lun[index_of(unit)] != kUnitNotOpen) release_unit(unit, "c_close_imfiles");
  }
}

void c_set_mpi_(const std::int64_t& process) {
  // From here on c_write_imfile_at_ locks its range; the plain sequential writes take no lock.
  state().use_lock = true;
  state().mpid = static_cast<std::int32_t>(process);
}

void c_fflush_() {
  std::fflush(stdout);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
}

void c_write_imfile_old_(const std::int64_t& unit, const std::int64_t& count, const void* data,
                         const std::int64_t& mode, std::int64_t& status) {
  status = 1;
  const int fd = open_descriptor(unit, "c_write_imfile_old");
  if (fd == kUnitNotOpen) return;
  if (mode < 0 || mode > 9) {
    message(format(" **ERROR in write_image: Mode %llu not recognized (c_write_imfile_old)",
                   static_cast<unsigned long long>(mode)));
    return;
  }
  const OldMode& m = kOldModes[mode];
  const std::string failure = format(" **ERROR: Cannot write %s (c_write_imfile_old)", m.label);
  // An element takes at most 8 bytes, so this limit keeps the byte counts below from overflowing.
  // A count that is negative or too large becomes -1, which write_all reports as EINVAL.
  constexpr std::int64_t kMaxCount = std::numeric_limits<std::int64_t>::max() / 16;
  const std::int64_t values = (count >= 0 && count <= kMaxCount) ? count * (m.complex_pairs ? 2 : 1) : -1;
  const std::int64_t bytes = values >= 0 ? values * m.element_bytes : -1;
  // No limit on the size of one call. The system may still take fewer bytes than offered, and
  // transfer_in_chunks then sends the rest.
  constexpr std::int64_t kNoChunkLimit = std::numeric_limits<std::int64_t>::max();

  // Floats and doubles go out as they are, in one transfer.
  if (mode == 3 || mode == 7 || mode == 9) {
    if (write_all(fd, bytes, data, kNoChunkLimit, failure)) status = 0;
    return;
  }
  if (bytes < 0) {
    write_all(fd, bytes, data, kNoChunkLimit, failure);
    return;
  }
  // Converted values are staged in blocks, so memory stays bounded whatever the count.
  constexpr std::int64_t kBlockValues = 65536;
  const unsigned char* in = static_cast<const unsigned char*>(data);
  // Sized for the largest block that will occur: 65536 values, or fewer when the whole request is
  // smaller.
  std::vector<unsigned char> block(static_cast<std::size_t>(std::min(values, kBlockValues) * m.element_bytes));
  std::int64_t first = 0;
  do {
    const std::int64_t n = std::min(values - first, kBlockValues);
    unsigned char* out = block.data();
    for (std::int64_t i = 0; i < n; ++i, out += m.element_bytes) {
      float value;
      // The input is floats for each converted mode, so the step is 4 bytes whatever the output
      // size.
      std::memcpy(&value, in + (first + i) * 4, sizeof value);
      const std::int64_t whole = truncate_toward_zero(value);
      switch (m.element_bytes) {
        // Bytes keep the low eight bits and do not clamp: 300.7 becomes 300 and is stored as 44,
        // and -1.5 becomes -1 and is stored as 255. The 2- and 4-byte modes clamp instead.
        case 1: store(out, static_cast<std::uint8_t>(static_cast<std::uint64_t>(whole) & 0xFFu)); break;
        case 2: store(out, saturate<std::int16_t>(whole)); break;
        case 4: store(out, saturate<std::int32_t>(whole)); break;
        default: store(out, whole); break;
      }
    }
    // Blocks already written stay in the file when a later one fails; status is still 1 then.
    if (!write_all(fd, n * m.element_bytes, block.data(), kNoChunkLimit, failure)) return;
    first += n;
  } while (first < values);
  status = 0;
}

// ---------------------------------------------------------------------------------------------
// Library face
// ---------------------------------------------------------------------------------------------

void open_imfile(const std::int64_t& unit, const std::string& name, const std::int64_t& action,
                 std::int64_t& ierr) {
  if (mpi_module.use_mpi_io) {
    empty_line();
    line("**ERROR: MPI-IO routines (ROMIO) not supported");
    empty_line();
    // Opening ends the program here, whereas the other faces just report failure or do nothing.
    stop_process(1);
  }
  const std::int64_t n = len_ch(name);
  // Tested before the copy, as codes has room for exactly kImfileNameCodes characters.
  if (n > kImfileNameCodes) {
    message(format(" **ERROR: File name longer than %lld characters (open_imfile)",
                   static_cast<long long>(kImfileNameCodes)));
    line("          File = " + name.substr(0, static_cast<std::size_t>(n)));
    ierr = 1;
    return;
  }
  std::array<std::int16_t, kImfileNameCodes> codes{};
  for (std::int64_t i = 0; i < n; ++i) {
    // Going through unsigned char keeps bytes from 128 up as positive codes.
    codes[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(static_cast<unsigned char>(name[static_cast<std::size_t>(i)]));
  }
  c_open_imfile_(unit, std::span<const std::int16_t>(codes.data(), static_cast<std::size_t>(n)), n, action, ierr);
}

// While parallel file input and output is switched on, the faces below do not touch the files;
// those with a status report failure.

void read_imfile(const std::int64_t& unit, const std::int64_t& bytes, void* buffer, std::int64_t& ierr) {
  if (mpi_module.use_mpi_io) {
    ierr = 1;
    return;
  }
  c_read_imfile_(unit, bytes, buffer, ierr);
}

void read_imfile_at(const std::int64_t& unit, const std::int64_t& position, const std::int64_t& bytes,
                    void* buffer, std::int64_t& ierr) {
  if (mpi_module.use_mpi_io) {
    ierr = 1;
    return;
  }
  c_read_imfile_at_(unit, position, bytes, buffer, ierr);
}

void write_imfile(const std::int64_t& unit, const std::int64_t& bytes, const void* data,
                  std::int64_t& ierr) {
  // Unit 0 is what close_imfile leaves behind after a failed close; writing to it fails without a
  // message. The read faces have no such test and pass the unit on.
  if (unit == 0 || mpi_module.use_mpi_io) {
    ierr = 1;
    return;
  }
  c_write_imfile_(unit, bytes, data, ierr);
}

void write_imfile_at(const std::int64_t& unit, const std::int64_t& position, const std::int64_t& bytes,
                     const void* data, std::int64_t& ierr, std::int64_t& unlock_status) {
  // Set before the early return, so the caller never reads a stale value.
  unlock_status = 0;
  if (unit == 0 || mpi_module.use_mpi_io) {
    ierr = 1;
    return;
  }
  c_write_imfile_at_(unit, position, bytes, data, ierr, unlock_status);
}

void write_imfile_at(const std::int64_t& unit, const std::int64_t& position, const std::int64_t& bytes,
                     const void* data, std::int64_t& ierr) {
  std::int64_t unlock_status = 0;
  write_imfile_at(unit, position, bytes, data, ierr, unlock_status);
}

void fsync_imfile(const std::int64_t& unit, std::int64_t& ierr) {
  if (mpi_module.use_mpi_io) {
    // Failure is -1 here, matching c_fsync_imfile_, not the 1 of the other faces.
    ierr = -1;
    return;
  }
  c_fsync_imfile_(unit, ierr);
}

void trunc_imfile(const std::int64_t& unit, const std::int64_t& length) {
  if (mpi_module.use_mpi_io) return;
  c_trunc_imfile_(unit, length);
}

void close_imfile(std::int64_t& unit) {
  if (mpi_module.use_mpi_io) return;
  std::int64_t status = 1;
  c_close_imfile_(unit, status);
  // Runs before the status is looked at, so the entry is cleared even when the close failed. If
  // the unit was not open, it is already 0 here and no entry is touched.
  if (unit >= 1 && unit <= 100) korvex_files_module.of[static_cast<std::size_t>(unit)] = 0;
  // After a successful close the caller's variable keeps its number; after a failure it becomes 0
  // and a second warning follows.
  if (unit != 0 && status == 0) return;
  unit = 0;
  empty_line();
  line("**WARNING: Cannot close file (CLOSE_IMFILE)");
}

void close_imfiles() {
  if (mpi_module.use_mpi_io) return;
  c_close_imfiles_();
  korvex_files_module.of.fill(0);
}

void file_size(const std::int64_t& unit, std::int64_t& size, std::int64_t& ierr) {
  if (mpi_module.use_mpi_io) {
    // With MPI-IO on, size keeps the caller's value, while a failure inside c_file_size_ sets it
    // to 0. The offset of get_file_position behaves alike.
    ierr = 1;
    return;
  }
  c_file_size_(unit, size, ierr);
}

void get_file_position(const std::int64_t& unit, std::int64_t& offset, std::int64_t& ierr) {
  if (mpi_module.use_mpi_io) {
    ierr = 1;
    return;
  }
  c_get_file_position_(unit, offset, ierr);
}

void set_file_position(const std::int64_t& unit, const std::int64_t& offset, std::int64_t& ierr) {
  if (mpi_module.use_mpi_io) {
    ierr = 1;
    return;
  }
  c_set_file_position_(unit, offset, ierr);
}

}  // namespace kx
