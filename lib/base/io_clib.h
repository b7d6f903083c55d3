// The large-file layer: every raw byte between memory and the image and data files of the suite
// (header and data files of the image pair, additional header blocks, raw foreign files) moves
// through here. Files are plain descriptors with 64-bit offsets behind small unit numbers 0..201;
// any number of bytes moves in one call, straight from or into the caller's buffer, in system
// calls of at most 2^30 bytes.
//
// Two faces:
// - the system face (c_*_): every argument by reference, status 0 success / 1 failure (except
//   c_fsync_imfile_, which returns the system call's 0 / -1); failures print their message lines
//   on standard output and never stop the program;
// - the library face (open_imfile, read_imfile_at, ...): what the rest of the library calls; it
//   takes blank-padded names, keeps korvex_files_module.of up to date on close and otherwise
//   forwards to the system face.
//
// Positions of read_imfile_at / write_imfile_at count bytes from 1 (position 1 is the first byte);
// get_file_position / set_file_position use 0-based offsets. A positioned transfer leaves the
// file position behind the bytes it moved, so sequential transfers can follow it.
#pragma once

#include <cstdint>
#include <array>
#include <functional>
#include <span>
#include <string>

namespace kx {

// ---------------------------------------------------------------------------------------------
// Units
// ---------------------------------------------------------------------------------------------

inline constexpr std::int64_t kFirstImfileUnit = 0;      // lowest raw-file unit
inline constexpr std::int64_t kLastImfileUnit = 201;     // highest raw-file unit
inline constexpr std::int32_t kUnitNotOpen = -1;         // descriptor-table entry of a unit not open
inline constexpr std::int64_t kImfileNameCodes = 512;    // room for a name in open_imfile
inline constexpr std::int64_t kImfileChunkBytes = 1073741824;  // largest single system transfer (2^30)

// The descriptor of an open unit, kUnitNotOpen for a unit that is not open or out of range.
std::int32_t lun_descriptor(const std::int64_t& unit);
// The name the unit was last opened with (kept after close; empty when never opened).
std::string imfile_name(const std::int64_t& unit);

// The open-unit table of the image pairs: of[unit] for units 1..100 (of[0] is unused). The
// routines that open image pairs fill it; this layer only clears entries on close.
struct KorvexFilesModule {
  std::array<std::int64_t, 101> of{};
};
extern KorvexFilesModule korvex_files_module;

// ---------------------------------------------------------------------------------------------
// System face
// ---------------------------------------------------------------------------------------------

// Opens the file named by the first `length` 16-bit codes (low byte = character) under `unit`
// with action 0 old/read-only, 1 new (create, truncate), 2 old read-write, 3 unknown (create if
// missing), 4 append; any other action warns and works as 3. Permission bits 0666 (umask).
void c_open_imfile_(const std::int64_t& unit, std::span<const std::int16_t> codes,
                    const std::int64_t& length, const std::int64_t& action, std::int64_t& status);
// Reads `bytes` bytes at the current position into buffer; meeting the end of the file before
// the count is complete fails (the unread rest of the buffer is zeroed).
void c_read_imfile_(const std::int64_t& unit, const std::int64_t& bytes, void* buffer,
                    std::int64_t& status);
// Reads `bytes` bytes from the 1-based position; a position past the last byte fails, and so
// does meeting the end of the file before the count is complete.
void c_read_imfile_at_(const std::int64_t& unit, const std::int64_t& position,
                       const std::int64_t& bytes, void* buffer, std::int64_t& status);
// Writes `bytes` bytes of data at the current position.
void c_write_imfile_(const std::int64_t& unit, const std::int64_t& bytes, const void* data,
                     std::int64_t& status);
// Writes `bytes` bytes of data at the 1-based position (a gap behind the old end reads as
// zeros). After c_set_mpi_ the range is write-locked first without waiting: a lock held by
// another process refuses the write at once with nothing written. status 0 when every byte was
// written; unlock_status 0 when the lock was released (or none was taken), 1 when the release
// failed (with a warning).
void c_write_imfile_at_(const std::int64_t& unit, const std::int64_t& position,
                        const std::int64_t& bytes, const void* data, std::int64_t& status,
                        std::int64_t& unlock_status);
// The same without the release result.
void c_write_imfile_at_(const std::int64_t& unit, const std::int64_t& position,
                        const std::int64_t& bytes, const void* data, std::int64_t& status);
// Size in bytes of the open file; the position is kept. Failure: size 0, status 1.
void c_file_size_(const std::int64_t& unit, std::int64_t& size, std::int64_t& status);
// The current 0-based offset. Failure: offset 0, status 1.
void c_get_file_position_(const std::int64_t& unit, std::int64_t& offset, std::int64_t& status);
// Moves to the 0-based offset.
void c_set_file_position_(const std::int64_t& unit, const std::int64_t& offset, std::int64_t& status);
// Forces the file's data to disk; status is the system call's result (0, or -1).
void c_fsync_imfile_(const std::int64_t& unit, std::int64_t& status);
// Sets the file's length in bytes (a failure prints its message).
void c_trunc_imfile_(const std::int64_t& unit, const std::int64_t& length);
// Forces the data to disk and closes the unit: status 0. A unit that is not open warns, sets
// the caller's unit to 0 and gives status 1; a failed flush to disk or close is reported,
// frees the unit all the same and gives status 1.
void c_close_imfile_(std::int64_t& unit, std::int64_t& status);
// Forces to disk and closes every open unit.
void c_close_imfiles_();
// Switches byte-range write locks on for every later positioned write and stores the process
// number shown in their messages. Nothing switches it off.
void c_set_mpi_(const std::int64_t& process);
// Switches standard output to unbuffered mode for the rest of the run.
void c_fflush_();
// The older typed writer: `count` 32-bit floats (mode 9: `count` doubles) converted and written
// at the current position: 0 byte (low 8 bits), 1 short, 2 long, 3 float, 4 byte complex,
// 5 short complex, 6 long complex (modes 4-6: 2 x count values), 7 float complex (2 x count
// floats as they are), 8 64-bit integer, 9 double. Integers are truncated toward zero and
// saturate at the type's range (NaN gives 0). Any other mode writes nothing, status 1.
void c_write_imfile_old_(const std::int64_t& unit, const std::int64_t& count, const void* data,
                         const std::int64_t& mode, std::int64_t& status);
// The system's text for the current error number (strerror of errno).
std::string sys_errstr();

// ---------------------------------------------------------------------------------------------
// Library face
// ---------------------------------------------------------------------------------------------

// Opens the file `name` (trimmed of trailing blanks, at most 512 characters) under `unit`.
// While mpi_module.use_mpi_io is on it prints its error and stops the program.
void open_imfile(const std::int64_t& unit, const std::string& name, const std::int64_t& action,
                 std::int64_t& ierr);
// c_read_imfile_.
void read_imfile(const std::int64_t& unit, const std::int64_t& bytes, void* buffer, std::int64_t& ierr);
// c_read_imfile_at_.
void read_imfile_at(const std::int64_t& unit, const std::int64_t& position, const std::int64_t& bytes,
                    void* buffer, std::int64_t& ierr);
// Unit 0: ierr 1 and nothing written; else c_write_imfile_.
void write_imfile(const std::int64_t& unit, const std::int64_t& bytes, const void* data,
                  std::int64_t& ierr);
// Unit 0: ierr 1 and nothing written; else c_write_imfile_at_.
void write_imfile_at(const std::int64_t& unit, const std::int64_t& position, const std::int64_t& bytes,
                     const void* data, std::int64_t& ierr);
// The same, with the release result of the byte-range lock (see c_write_imfile_at_).
void write_imfile_at(const std::int64_t& unit, const std::int64_t& position, const std::int64_t& bytes,
                     const void* data, std::int64_t& ierr, std::int64_t& unlock_status);
// c_fsync_imfile_ (ierr 0 or -1).
void fsync_imfile(const std::int64_t& unit, std::int64_t& ierr);
// c_trunc_imfile_.
void trunc_imfile(const std::int64_t& unit, const std::int64_t& length);
// Closes the unit and clears its entry of korvex_files_module.of. A unit 0 or one that cannot
// be closed: unit set to 0 and "**WARNING: Cannot close file (CLOSE_IMFILE)" after an empty line.
void close_imfile(std::int64_t& unit);
// Closes every unit and clears all of korvex_files_module.of.
void close_imfiles();
// c_file_size_.
void file_size(const std::int64_t& unit, std::int64_t& size, std::int64_t& ierr);
// c_get_file_position_.
void get_file_position(const std::int64_t& unit, std::int64_t& offset, std::int64_t& ierr);
// c_set_file_position_.
void set_file_position(const std::int64_t& unit, const std::int64_t& offset, std::int64_t& ierr);

// ---------------------------------------------------------------------------------------------
// Internals, open to the tests
// ---------------------------------------------------------------------------------------------
namespace io_detail {

enum class TransferEnd { kDone, kFailed, kEndOfFile };
struct TransferResult {
  TransferEnd end = TransferEnd::kDone;
  std::int64_t done = 0;  // bytes moved
  int error = 0;          // errno of a failed call
};
// Moves `bytes` bytes through call(done, count) -> bytes moved or -1 (errno set), in calls of
// at most `chunk` bytes, going on after a partial transfer and retrying an interrupted call.
// 0 bytes makes one call of 0 bytes. A call that moves 0 of a non-zero count ends the transfer
// as kEndOfFile.
TransferResult transfer_in_chunks(std::int64_t bytes, std::int64_t chunk,
                                  const std::function<std::int64_t(std::int64_t, std::int64_t)>& call);

// Test seams; nullptr restores the system's call.
// Lock request (take true: F_WRLCK) or release (F_UNLCK) over [start, start+length) without
// waiting; returns 0 or -1 with errno set.
using LockCall = int (*)(int fd, bool take, std::int64_t start, std::int64_t length);
void set_lock_call(LockCall call);
using FsyncCall = int (*)(int fd);
void set_fsync_call(FsyncCall call);
// Switches the byte-range locks off again and clears the process number (tests only).
void reset_locking();

}  // namespace io_detail

}  // namespace kx
