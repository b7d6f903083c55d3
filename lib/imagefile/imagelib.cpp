// The suite's image file pair: opening, reading and writing headers, closing, the sizes of
// pairs that are not open and the services around them.
#include "imagefile/imagelib.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <string_view>

#include "base/fortran_format.h"
#include "base/io_clib.h"
#include "base/settings_lib.h"
#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "imagefile/imagedata_lib.h"

namespace kx {

bool ea_size_ok(std::int64_t length, std::int64_t element_size) {
    if (length < 0 || element_size < 1) return false;
    // Dividing the limit avoids the overflow that a multiplication could cause: with 8-byte
    // elements the largest length let through is 1152921504606846975.
    if (length > std::numeric_limits<std::int64_t>::max() / element_size) return false;
    const double bytes = static_cast<double>(length) * static_cast<double>(element_size);
    if (bytes > static_cast<double>(std::numeric_limits<std::ptrdiff_t>::max())) return false;
    // No buffer larger than the machine's memory and swap together can ever be served.
    double total = 0, free_memory = 0, total_swap = 0, free_swap = 0;
    c_memory_(total, free_memory, total_swap, free_swap);
    // When the memory query gives no total, this test is skipped and the arithmetic limits above
    // decide alone.
    if (total > 0 && bytes > total + total_swap) return false;
    return true;
}

// Reports the buffer's name and wanted length, hands the bare routine name to errline and then
// stops the process, so callers need no path for a failed allocation after this call.
void ea_buf(const std::int64_t& length, const std::string& buffer, const std::string& routine) {
    std::string_view name = buffer;
    const std::int64_t used = len_ch(name);
    name = name.substr(0, static_cast<std::size_t>(used));
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);

    std::string_view who = std::string_view(routine).substr(0, static_cast<std::size_t>(len_ch(routine)));
    // Keeps what follows the last colon, so "A::B" is reported as "B"; a name without a colon is
    // used whole.
    const std::size_t colon = who.rfind(':');
    if (colon != std::string_view::npos) who = who.substr(colon + 1);

    write_empty(6);
    write_free(6, "**ERROR: Cannot allocate buffer " + std::string(name));
    write_line(6, ld_line("         Buffer needed = ", fitem::integer8(length)));
    errline(who);
    // Even inside the command shell a missing buffer cannot be worked around.
    stop_process(1);
}

// =================================================================================================
// Image pairs
// =================================================================================================

namespace {

constexpr std::int64_t kOut = 6;

// Slots of the header the pair routines work with.
constexpr std::int64_t kImn = 1, kIfol = 2, kIerror = 3, kNblocks = 4, kNmonth = 5, kNday = 6,
                       kNyear = 7, kNhour = 8, kNminute = 9, kNsec = 10, kIxlp = 13, kIylp = 14,
                       kIzlp = 61, kI4lp = 62, kI5lp = 63, kI6lp = 64, kReadim = 94, kWritim = 95,
                       kNum = 96, kNumhead = 97, kLbuf = 98, kReadonly = 99;

constexpr std::int64_t kHistoryChars = kIdatHistoryChars;  // 228
constexpr std::int64_t kNameRoom = 8192;                   // room for a resolved file name

// Uses integer_to_text and falls back to std::to_string when that reports an error. The 24
// characters are enough for a 64-bit value, which takes at most 20 with its sign.
std::string num_text(std::int64_t value) {
    std::string text(24, ' ');
    std::int64_t length = 0, ierr = 0;
    integer_to_text(value, text, length, ierr);
    if (ierr != 0) return std::to_string(value);
    return text.substr(0, static_cast<std::size_t>(length));
}

// Cuts the text at the length len_ch gives; leading blanks stay, which is what sets it apart from
// stripped.
std::string trimmed(std::string_view text) {
    return std::string(text.substr(0, static_cast<std::size_t>(len_ch(text))));
}

// Leading and trailing blanks removed.
std::string stripped(std::string_view text) {
    std::string t = trimmed(text);
    const std::size_t first = t.find_first_not_of(' ');
    // A text of blanks alone has no first character to start from and gives an empty string.
    return first == std::string::npos ? std::string() : t.substr(first);
}

// text into out, blank-padded or cut at out's size.
void put_text(std::string& out, std::string_view text) {
    // The size of out never changes, so the caller must have given it its width beforehand:
    // "UNKNOWN" put into 4 characters becomes "UNKN". Because out is blanked before the copy, text
    // must not be a view of out itself.
    const std::size_t n = std::min(out.size(), text.size());
    std::fill(out.begin(), out.end(), ' ');
    std::copy_n(text.begin(), n, out.begin());
}

// Gives a string of exactly the wanted width, which the routines that write back with put_text
// rely on.
std::string fixed(std::string_view text, std::size_t length) {
    std::string out(length, ' ');
    put_text(out, text);
    return out;
}

// One message on unit: an empty line, then each line in free form.
void say_on(std::int64_t unit, std::initializer_list<std::string> lines) {
    write_empty(unit);
    for (const std::string& line : lines) write_free(unit, line);
}
void say(std::initializer_list<std::string> lines) { say_on(kOut, lines); }

// On overflow the result is false and out holds the wrapped product, so out may be used only after
// a true result. Chains of these calls joined with && keep to that.
bool mul_ok(std::int64_t a, std::int64_t b, std::int64_t& out) { return !__builtin_mul_overflow(a, b, &out); }
bool add_ok(std::int64_t a, std::int64_t b, std::int64_t& out) { return !__builtin_add_overflow(a, b, &out); }

// Header units are the odd numbers 1 to 99, which leaves the even number above each one, at most
// 100, for the data file.
bool header_unit_in_range(std::int64_t unit) { return unit >= 1 && unit <= 99 && unit % 2 == 1; }
bool pair_unit_in_range(std::int64_t unit) { return unit >= 1 && unit <= 100; }
// A unit is in use when its table entry holds its own number; 0 marks it free. The range test
// comes first because it guards the index.
bool registered(std::int64_t unit) {
    return pair_unit_in_range(unit) && korvex_files_module.of[static_cast<std::size_t>(unit)] == unit;
}
// Until this has run, nchannel still regards the unit as free and would hand it out again.
void register_unit(std::int64_t unit) {
    if (pair_unit_in_range(unit)) korvex_files_module.of[static_cast<std::size_t>(unit)] = unit;
}

// What this run did to the files of the open pairs, per unit: the size at opening (for a header
// file re-laid in this run: the re-laid extent), raised by every header write of this file; the
// data length noted at closing; whether the open created the file.
struct UnitRecord {
    bool active = false;
    bool writable = false;
    bool created = false;
    std::string path;
    std::int64_t protected_bytes = 0;
    std::int64_t noted_length = -1;  // elements of noted_type, -1 when none
    std::string noted_type;
};
// 101 entries let units 1 to 100 index the table directly; the range tests keep entry 0 out of
// use.
std::array<UnitRecord, 101> unit_records;

// Gives a pointer into the table, so changes made through it last. Units out of range and units
// without a running record both give a null pointer, which callers must test.
UnitRecord* record_of(std::int64_t unit) {
    if (!pair_unit_in_range(unit)) return nullptr;
    UnitRecord& r = unit_records[static_cast<std::size_t>(unit)];
    return r.active ? &r : nullptr;
}

// Must run after the file has been opened, since the size is asked for by unit. That size becomes
// the first limit below which closing will not cut the file; when it cannot be found the limit
// starts at 0.
void start_record(std::int64_t unit, bool writable, bool created, const std::string& path) {
    if (!pair_unit_in_range(unit)) return;
    UnitRecord r;
    r.active = true;
    r.writable = writable;
    r.created = created;
    r.path = path;
    std::int64_t size = 0, ierr = 0;
    file_size(unit, size, ierr);
    r.protected_bytes = ierr == 0 ? size : 0;
    unit_records[static_cast<std::size_t>(unit)] = r;
}

// end_byte is the number of bytes from the file's start to the end of what was written. The limit
// can only grow here, and a unit without a record is passed over.
void raise_protected(std::int64_t unit, std::int64_t end_byte) {
    if (UnitRecord* r = record_of(unit)) r->protected_bytes = std::max(r->protected_bytes, end_byte);
}

// Closes a unit of a pair (when it is open) and forgets what was recorded for it; with
// `remove_created` a file the open created is deleted again.
void release_unit(std::int64_t unit, bool remove_created) {
    if (!pair_unit_in_range(unit)) return;
    // The record is copied before its entry is cleared, because the path and the created flag are
    // still needed for the deletion after the file is closed.
    UnitRecord record = unit_records[static_cast<std::size_t>(unit)];
    unit_records[static_cast<std::size_t>(unit)] = UnitRecord{};
    if (lun_descriptor(unit) != kUnitNotOpen) {
        std::int64_t u = unit;
        close_imfile(u);
    }
    // Clearing the entry makes the number available to nchannel again. This happens also for a
    // unit that was not open.
    korvex_files_module.of[static_cast<std::size_t>(unit)] = 0;
    if (remove_created && record.active && record.created && !record.path.empty()) {
        // With an error code passed in, a deletion that fails does not raise a filesystem
        // exception, and the result is not looked at.
        std::error_code ec;
        std::filesystem::remove(record.path, ec);
    }
}

// The status is not used: a name counts as present only when f_file_exist answers 1, so a failed
// query that leaves exists at 0 reads as absent.
bool file_exists(const std::string& name) {
    std::int64_t exists = 0, status = 0;
    f_file_exist(name, exists, status);
    return exists == 1;
}

// The file name through the logical names with the extension ext; false after defext failed.
bool pair_file_name(std::string_view file, std::string_view ext, std::string& out) {
    // A long name gets twice its own length, so one of 5000 characters has 10000 to be resolved
    // into; shorter ones get kNameRoom.
    std::string resolved(std::max<std::size_t>(kNameRoom, 2 * file.size()), ' ');
    lognames(std::string(file), resolved);
    lefttext(resolved);
    std::string named(resolved.size() + 8, ' ');
    std::int64_t ierr = 0;
    defext(trimmed(resolved), named, ext, ierr);
    if (ierr != 0) return false;
    out = trimmed(named);
    // A name that comes out empty is refused too, even though defext reported no error.
    return !out.empty();
}

// The open action of the large-file layer for an action of get_iopen_action. An existing file
// to be appended to is opened read-write and positioned at its end: the pair routines write
// at explicit positions (headers and sections of given locations), which a file opened for
// appending would all move to its end.
std::int64_t layer_action(std::int64_t action) { return action == 4 ? 2 : action; }

// When the size cannot be found the position is left as it was and nothing is reported.
void position_at_end(std::int64_t unit) {
    std::int64_t size = 0, ierr = 0;
    file_size(unit, size, ierr);
    if (ierr == 0) set_file_position(unit, size, ierr);
}

// Elements of one section (IXLP x IYLP, x 2 for COMP); false when a size is below 1 or overflows.
bool section_length(const Idat& idat, std::string_view type, std::int64_t& length) {
    return section_element_count(idat.idat(kIxlp), idat.idat(kIylp), type, length);
}

// The result keeps its width of 4 with trailing blanks, so comparisons with a type name go through
// trimmed.
std::string idat_type(const Idat& idat) {
    std::string type(4, ' ');
    get_from_idat_type(idat, type);
    return type;
}

// Reads the raw 4-byte words `word` (1..256) of the header at word position `position` and
// decodes it in that header's own number format, without any print-out. false when the
// words cannot be read.
bool peek_header_word(std::int64_t unit, std::int64_t position, std::int64_t word, std::int64_t& value,
                      std::int64_t& realtype) {
    std::int64_t byte = 0;
    // Positions count words from 1 and file bytes also count from 1: with 4-byte words, word
    // position 257 starts at byte 1025.
    if (!mul_ok(position - 1, kHeaderWordBytes, byte) || !add_ok(byte, 1, byte)) return false;
    std::array<std::uint8_t, 4> raw{}, fmt{};
    std::int64_t ierr = 0;
    std::int64_t size = 0;
    file_size(unit, size, ierr);
    // The whole header block must lie in the file although two words are read, so a header cut
    // short by the end of the file is not taken for a real one.
    if (ierr != 0 || byte - 1 + kHeaderBlockBytes > size) return false;
    read_imfile_at(unit, byte + (kIdatSlotRealtype - 1) * kHeaderWordBytes, 4, fmt.data(), ierr);
    if (ierr != 0) return false;
    read_imfile_at(unit, byte + (word - 1) * kHeaderWordBytes, 4, raw.data(), ierr);
    if (ierr != 0) return false;
    // The format word is assembled low byte first on every machine, because the header's byte
    // order is not known until this word has been read.
    realtype = static_cast<std::int32_t>(static_cast<std::uint32_t>(fmt[0]) | (static_cast<std::uint32_t>(fmt[1]) << 8) |
                                         (static_cast<std::uint32_t>(fmt[2]) << 16) |
                                         (static_cast<std::uint32_t>(fmt[3]) << 24));
    std::uint32_t w = 0;
    // The format found decides the byte order of the wanted word. The bytes 0, 0, 0, 2 give 2 as
    // big-endian and 33554432 in the other order.
    if (realtype == kRealTypeBigEndian) {
        w = (static_cast<std::uint32_t>(raw[0]) << 24) | (static_cast<std::uint32_t>(raw[1]) << 16) |
            (static_cast<std::uint32_t>(raw[2]) << 8) | raw[3];
    } else {
        w = raw[0] | (static_cast<std::uint32_t>(raw[1]) << 8) | (static_cast<std::uint32_t>(raw[2]) << 16) |
            (static_cast<std::uint32_t>(raw[3]) << 24);
    }
    // Going through 32 bits keeps the sign: a word with all bits set becomes -1 and not
    // 4294967295.
    value = static_cast<std::int32_t>(w);
    return true;
}

// Writes `count` zero REAL values in number format realtype from word `start` on, in pieces.
bool write_zero_words(std::int64_t& unit, std::int64_t start, std::int64_t count, std::int64_t realtype) {
    // One block of zeros is made on first use and shared by later calls. A count of 150000 goes
    // out as pieces of 65536, 65536 and 18928 values.
    static const std::vector<double> zeros(65536, 0.0);
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(zeros.size()), count - done);
        std::int64_t rt = realtype;
        write_real_data_to_file(unit, zeros, n, "REAL", false, rt, start + done);
        // A failed write sets unit to 0, and since unit is a reference the caller sees that as
        // well.
        if (unit == 0) return false;
        // start + done - 1 + n is the last word written, so this must be worked out before done
        // moves on. Without it, closing could cut the zero blocks off again.
        raise_protected(unit, (start + done - 1 + n) * kHeaderWordBytes);
        done += n;
    }
    return true;
}

// Puts back the four slots that belong to the open pair and not to the stored header: data unit,
// header unit, buffer size and read-only flag. The order must match the array that read_head
// fills.
void restore_runtime(Idat& idat, const std::array<std::int64_t, 4>& noted) {
    idat.idat(kNum) = noted[0];
    idat.idat(kNumhead) = noted[1];
    idat.idat(kLbuf) = noted[2];
    idat.idat(kReadonly) = noted[3];
}

void stamp_creation(Idat& idat) {
    std::string date(24, ' '), time(24, ' ');
    kxdate(date);
    kxtime(time);
    // Collects the digits of the field with the given index, counted from 0 between separators,
    // and ignores other characters. From "12-07-1999" with '-', index 1 gives 7; a field that is
    // not there gives 0.
    auto field = [](const std::string& text, char sep, int index) -> std::int64_t {
        std::int64_t value = 0;
        int at = 0;
        for (char c : text) {
            if (c == sep) {
                ++at;
                continue;
            }
            if (at == index && c >= '0' && c <= '9') value = value * 10 + (c - '0');
        }
        return value;
    };
    // The date text is taken as day, month, year and the time text as hour, minute, second.
    idat.idat(kNday) = field(date, '-', 0);
    idat.idat(kNmonth) = field(date, '-', 1);
    idat.idat(kNyear) = field(date, '-', 2);
    idat.idat(kNhour) = field(time, ':', 0);
    idat.idat(kNminute) = field(time, ':', 1);
    idat.idat(kNsec) = field(time, ':', 2);
}

}  // namespace

// ---- Units and open actions ---------------------------------------------------------------------

void nchannel(std::int64_t& unit) {
    // Both numbers of a pair must be free: with unit 2 still in use, unit 1 is passed over and 3
    // is tried. The number found is not reserved, so the caller has to register it before asking
    // for another.
    for (std::int64_t u = 1; u <= 99; u += 2) {
        if (korvex_files_module.of[static_cast<std::size_t>(u)] == 0 &&
            korvex_files_module.of[static_cast<std::size_t>(u + 1)] == 0) {
            unit = u;
            return;
        }
    }
    say({"**ERROR: No free file number available (NCHANNEL)"});
    unit = 0;
    errline("NCHANNEL");
}

void get_iopen_action(std::string_view file, std::string& status, std::int64_t& readonly,
                      std::int64_t& action, std::int64_t& ierr) {
    // Turns a status into an open action: 0 reads an existing file, 1 makes a new one, 2 reads and
    // writes an existing one, 4 appends, and -1 goes with ierr = 1. The comparison is exact, so a
    // status in lower case is refused.
    const std::string s = trimmed(status);
    const std::string name = trimmed(file);
    ierr = 0;
    if (s == "NEW") {
        if (readonly == 1) {
            say({"**ERROR: Open file with status = NEW and read only does not make sense (GET_IOPEN_ACTION)",
                 "         File = " + name});
            ierr = 1;
            action = -1;
            return;
        }
        action = 1;
    } else if (s == "UNKNOWN") {
        // UNKNOWN means a new file even when one of that name exists. The status and read-only
        // flag are changed with it, so that the caller goes on as for NEW.
        put_text(status, "NEW");
        readonly = 0;
        action = 1;
    } else if (s == "OLD") {
        if (!file_exists(name)) {
            say({"**ERROR: File status = OLD but file does not exit (GET_IOPEN_ACTION)",
                 "         File = " + name});
            ierr = 1;
            action = -1;
            return;
        }
        action = readonly == 1 ? 0 : 2;
    } else if (s == "APPEND") {
        if (file_exists(name)) {
            action = 4;
        } else {
            // Appending to a file that is not there turns into creating it, and any read-only wish
            // is dropped because the pair has to be written.
            put_text(status, "NEW");
            readonly = 0;
            action = 1;
        }
    } else if (s.empty()) {
        say({"**ERROR: No file status specified (GET_IOPEN_ACTION)"});
        ierr = 1;
        action = -1;
    } else {
        say({"**ERROR: Unknown file status (GET_IOPEN_ACTION)", "         Status = " + s,
             "         File   = " + name});
        ierr = 1;
        action = -1;
    }
}

// ---- Opening ------------------------------------------------------------------------------------

void openhead(std::int64_t& num, std::string_view file, Idat& idat, std::int64_t& lbuf,
              std::string& status, std::string& type) {
    const std::int64_t lbuf_in = lbuf;
    idat.idat(kLbuf) = lbuf == -1 ? -1 : 0;
    // The caller's wishes are noted here because idat is later overwritten, either by read_head or
    // by the freshly built header.
    const std::int64_t readonly_in = idat.idat(kReadonly);
    const std::int64_t ixlp_in = idat.idat(kIxlp), iylp_in = idat.idat(kIylp), izlp_in = idat.idat(kIzlp);
    const std::int64_t i4lp_in = idat.idat(kI4lp), nblocks_in = idat.idat(kNblocks);
    std::int64_t n_in = 0;
    // IFOL holds the number of images less one. If adding 1 overflows, the count is treated as not
    // given.
    if (!add_ok(idat.idat(kIfol), 1, n_in)) n_in = 0;

    std::int64_t unit = 0;
    std::string name;
    // name and unit are captured by reference, so the message shows the name known at that moment
    // and the unit open at that moment is released. A file that this open created is deleted; one
    // that was there before is kept.
    auto fail = [&](std::initializer_list<std::string> lines, bool with_file) {
        write_empty(kOut);
        for (const std::string& line : lines) write_free(kOut, line);
        if (with_file) write_free(kOut, "         File = " + name);
        write_empty(kOut);
        if (unit != 0) release_unit(unit, true);
        num = 0;
    };

    // The buffer check against one section L = IXLP x IYLP (x 2 for COMP): 0 becomes L, -1 one
    // line; a smaller buffer is refused.
    std::int64_t adjusted = lbuf;
    // The result goes into adjusted and not into lbuf, so a refused open leaves the caller's value
    // alone. For IXLP 512, IYLP 256 and type COMP, a request of 0 becomes 262144, -1 becomes 512,
    // and 1000 is refused.
    auto buffer_fits = [&](const Idat& h) {
        std::int64_t length = 0;
        const std::int64_t per_pixel = trimmed(idat_type(h)) == "COMP" ? 2 : 1;
        if (h.idat(kIxlp) < 1 || h.idat(kIylp) < 1 || !mul_ok(h.idat(kIxlp), h.idat(kIylp), length) ||
            !mul_ok(length, per_pixel, length)) {
            fail({"**ERROR: Incorrect image sizes in the header (OPENHEAD)",
                  "         IXLP, IYLP = " + num_text(h.idat(kIxlp)) + ", " + num_text(h.idat(kIylp))},
                 true);
            return false;
        }
        if (lbuf == 0) {
            adjusted = length;
        } else if (lbuf == -1) {
            adjusted = h.idat(kIylp) * per_pixel;
        } else if (lbuf < length) {
            write_empty(kOut);
            write_free(kOut, "**ERROR: Too small buffer size given (OPENHEAD)");
            write_free(kOut, "         Buffer must at least hold one image/section");
            write_free(kOut, "         File name        ; " + name);
            write_free(kOut, "         Buffer size sent : " + num_text(lbuf));
            write_free(kOut, "         Buffer needed    : " + num_text(length));
            write_empty(kOut);
            num = 0;
            return false;
        }
        return true;
    };

    if (!pair_file_name(file, kPairHeaderExtension, name)) {
        name = trimmed(file);
        fail({"**ERROR: Cannot append header extension (OPENHEAD)"}, false);
        return;
    }
    std::int64_t readonly = readonly_in, action = -1, ierr = 0;
    // The name with its extension is tested, so it is the header file's existence that decides
    // between the actions. status may come back as NEW, which the code below depends on.
    get_iopen_action(name, status, readonly, action, ierr);
    if (ierr != 0) {
        fail({"**ERROR: Incorrect file status (OPENHEAD)"}, true);
        return;
    }
    const bool old = trimmed(status) == "OLD";
    // A status that became "NEW" has made the pair writable.
    const std::int64_t readonly_final = readonly;

    // A new first header is built, and its sizes checked, before the file is created or
    // truncated, so that a refused request leaves an existing pair as it was.
    Idat fresh;
    // With one dimension given, the image is a single row: IXLP 0 and IYLP 100 become 100 x 1.
    // With neither there is nothing to size the image by and the open is refused.
    if (!old) {
        if (ixlp_in > 0 && iylp_in > 0) {
            fresh.idat(kIxlp) = ixlp_in;
            fresh.idat(kIylp) = iylp_in;
        } else if (ixlp_in > 0 || iylp_in > 0) {
            fresh.idat(kIxlp) = std::max(ixlp_in, iylp_in);
            fresh.idat(kIylp) = 1;
        } else {
            fail({"**ERROR: No dimensions defined for the new image (OPENHEAD)"}, true);
            return;
        }
        fresh.idat(kIzlp) = izlp_in > 0 ? izlp_in : 1;
        // The image count is taken from IFOL + 1 first, then from I4LP, else it is 0. IFOL 9 gives
        // I4LP 10 and IFOL 9 again; with neither given they become 0 and -1, to be settled at
        // closing.
        fresh.idat(kI4lp) = n_in > 0 ? n_in : (i4lp_in > 0 ? i4lp_in : 0);
        fresh.idat(kIfol) = fresh.idat(kI4lp) - 1;
        fresh.idat(kNblocks) = std::max<std::int64_t>(nblocks_in, 1);
        fresh.idat(kReadonly) = 0;
        put_into_idat_type(fresh, type);
        if (!buffer_fits(fresh)) return;
    }

    nchannel(unit);
    if (unit == 0) {
        fail({"**ERROR: Cannot open header file (OPENHEAD)"}, true);
        return;
    }
    // This must be asked before opening, since opening may create the file. The answer decides
    // whether a later failure deletes it.
    const bool existed = file_exists(name);
    open_imfile(unit, name, layer_action(action), ierr);
    if (ierr != 0) {
        // Nothing was opened, so the unit is zeroed to keep fail from releasing it.
        unit = 0;
        fail({"**ERROR: Cannot open header file (OPENHEAD)"}, true);
        return;
    }
    register_unit(unit);
    start_record(unit, action != 0, !existed, name);
    if (action == 4) position_at_end(unit);
    // read_head takes the unit to read from this slot and not from its num argument, so it has to
    // be set before the call.
    idat.idat(kNumhead) = unit;

    if (old) {
        std::string name80(kIdatTitleChars, ' '), history(kHistoryChars, ' ');
        std::string type4(4, ' ');
        // read_head sets its unit argument to 0 on failure. Passing a copy keeps the real number
        // for fail to close.
        std::int64_t h = unit;
        idat.idat(kReadonly) = readonly_in;
        read_head(h, 1, idat, type4, name80, history);
        if (h == 0) {
            fail({"**ERROR: Cannot read first header info (OPENHEAD)"}, true);
            return;
        }
        put_text(type, type4);
        // Sizes read from a file size buffers and reads: they must describe the file.
        std::int64_t length = 0, blocks_bytes = 0, size = 0;
        file_size(unit, size, ierr);
        const bool sizes_ok = idat.idat(kIxlp) >= 1 && idat.idat(kIylp) >= 1 && idat.idat(kIzlp) >= 1 &&
                              section_length(idat, type4, length);
        // A block count that claims more bytes than the header file holds is rejected, because
        // later header positions are worked out from it. read_head has already raised the count to
        // at least 1.
        const bool blocks_ok = mul_ok(idat.idat(kNblocks), kHeaderBlockBytes, blocks_bytes) && blocks_bytes <= size;
        if (!sizes_ok || !blocks_ok) {
            fail({sizes_ok ? "**ERROR: Header blocks do not fit the header file (OPENHEAD)"
                           : "**ERROR: Incorrect image sizes in the header (OPENHEAD)",
                  "         IXLP, IYLP, IZLP = " + num_text(idat.idat(kIxlp)) + ", " + num_text(idat.idat(kIylp)) +
                      ", " + num_text(idat.idat(kIzlp)),
                  "         NBLOCKS          = " + num_text(idat.idat(kNblocks)),
                  "         Header file size = " + num_text(size)},
                 true);
            return;
        }
    } else {
        // The new header replaces everything the caller had in idat; the wishes to be kept were
        // copied into it when it was built.
        idat = fresh;
    }

    idat_old_header_angles(idat);
    idat.idat(kNumhead) = unit;
    // The slot keeps the request as it came in, 0 or -1 included, while lbuf hands back the size
    // worked out from it.
    idat.idat(kLbuf) = lbuf_in;
    idat.idat(kReadonly) = readonly_final;

    // A new header passed this check before its file was made. An old one can be checked only now;
    // the release here serves the too-small case, which does not close the unit itself, and finds
    // nothing left to do after the size error, which does.
    if (old && !buffer_fits(idat)) {
        release_unit(unit, true);
        num = 0;
        return;
    }
    lbuf = adjusted;
    std::int64_t reasonable = 0;
    get_max_buffer(reasonable);
    // A very large buffer draws a warning but the open goes on with it.
    if (lbuf > reasonable) {
        say({"**WARNING: Requested buffer size is very large (OPENHEAD)",
             "           Buffer size requested       : " + num_text(lbuf),
             "           Reasonable size (korvex.dim): " + num_text(reasonable),
             "           File name                   : " + name,
             "           Calculations are probably done very slowly"});
    }
    idat.idat(kReadim) = 0;
    idat.idat(kWritim) = 0;
    num = unit;
}

void openimag(std::int64_t& num, std::string_view file, Idat& idat, std::int64_t& lbuf,
              std::string& status) {
    (void)lbuf;
    // On entry num is the header unit, on success it leaves as the data unit. On failure it is 0
    // and the header unit stays open, so the caller must have kept that number to release it.
    const std::int64_t header_unit = num;
    std::string name;
    if (!pair_file_name(file, kPairDataExtension, name)) {
        say({"**ERROR: Cannot append image extension (OPENIMAG)"});
        say({"**ERROR: OPENIMAG did not terminate correctly"});
        num = 0;
        return;
    }
    std::int64_t action = -1, ierr = 0;
    // The status comes from openhead, already changed where needed: when the header file was made
    // as NEW, the data file is made new as well.
    get_iopen_action(name, status, idat.idat(kReadonly), action, ierr);
    if (ierr != 0) {
        say({"**ERROR: Cannot check file status (OPENIMAG)", "         File = " + name});
        num = 0;
        return;
    }
    const std::int64_t unit = header_unit + 1;
    if (!header_unit_in_range(header_unit)) {
        say({"**ERROR: Cannot open density file (OPENIMAG)", "         File = " + name});
        num = 0;
        return;
    }
    const bool existed = file_exists(name);
    open_imfile(unit, name, layer_action(action), ierr);
    if (ierr != 0) {
        say({"**ERROR: Cannot open density file (OPENIMAG)", "         File = " + name});
        num = 0;
        return;
    }
    register_unit(unit);
    start_record(unit, action != 0, !existed, name);
    if (action == 4) position_at_end(unit);

    if (trimmed(status) == "OLD") {
        // The sections the header describes must be in the data file: one section, and one
        // volume of IZLP sections.
        std::int64_t size = 0, length = 0, section = 0, volume = 0;
        file_size(unit, size, ierr);
        const std::string type = idat_type(idat);
        const ElementType et = element_type_of(type);
        // The && chain runs each product only after the one before it has succeeded. For a 100 x
        // 100 x 50 volume with 4-byte elements, the section is 40000 bytes and the volume 2000000,
        // and the file must hold both; IZLP below 1 counts as one section.
        const bool ok = ierr == 0 && section_length(idat, type, length) &&
                        mul_ok(length, element_size(et), section) &&
                        section <= size && mul_ok(section, std::max<std::int64_t>(idat.idat(kIzlp), 1), volume) &&
                        volume <= size;
        if (!ok) {
            say({"**ERROR: Image sizes do not fit the data file (OPENIMAG)",
                 "         IXLP, IYLP, IZLP = " + num_text(idat.idat(kIxlp)) + ", " + num_text(idat.idat(kIylp)) +
                     ", " + num_text(idat.idat(kIzlp)) + "  TYPE = " + trimmed(type),
                 "         Data file size   = " + num_text(size),
                 "         File = " + name});
            // The file was there before this open, so it is closed without being deleted.
            release_unit(unit, false);
            num = 0;
            return;
        }
    }
    num = unit;
    idat.idat(kNum) = unit;
}

void openim(std::int64_t& num, std::string_view file, Idat& idat, std::int64_t& lbuf,
            std::string_view status, std::string& type) {
    // Working copies of fixed width are used because openhead writes both texts back in place. The
    // caller's type is changed only when both files have been opened.
    std::string status8 = fixed(stripped(status), 8);
    std::string type4 = fixed(type, 4);
    std::int64_t iz = idat.idat(kIzlp);
    if (idat.idat(kIxlp) != 0 && idat.idat(kIylp) != 0 && iz < 1) iz = 1;
    std::int64_t ierr = 0;
    check_kind32_size(idat.idat(kIxlp), idat.idat(kIylp), iz, type4, ierr);
    // In this build the 32-bit size check cannot fail, so an existing pair's sizes are checked
    // only once, by openhead and openimag below.
    std::int64_t unit = 0;
    if (ierr == 0) openhead(unit, file, idat, lbuf, status8, type4);
    if (unit != 0) {
        // openimag overwrites unit, so the header's number is set aside to close that file if the
        // data file cannot be opened.
        const std::int64_t header_unit = unit;
        openimag(unit, file, idat, lbuf, status8);
        if (unit != 0) {
            put_text(type, type4);
            num = unit;
            return;
        }
        // A header file created by this call is deleted again, so that a failed open does not
        // leave a header without its data file.
        release_unit(header_unit, true);
        idat.idat(kNumhead) = 0;
        idat.idat(kNum) = 0;
    } else if (ierr != 0) {
        say({"         File = " + trimmed(file)});
    }
    say({"**ERROR: OPENIM did not terminate correctly"});
    num = 0;
}

// ---- Pairs that are not open --------------------------------------------------------------------

void get_size_of_closed_file(std::string_view file, std::int64_t& kind, std::int64_t& size,
                             std::int64_t& ierr) {
    std::string hed, img, plt;
    if (!pair_file_name(file, kPairDataExtension, img)) {
        say({"**ERROR: Cannot append image extension (GET_SIZE_OF_CLOSED_FILE)"});
        size = 0;
        ierr = 1;
        return;
    }
    if (!pair_file_name(file, kPairHeaderExtension, hed) || !pair_file_name(file, kPairCurveExtension, plt)) {
        say({"**ERROR: Cannot append header extension (GET_SIZE_OF_CLOSED_FILE)"});
        size = 0;
        ierr = 1;
        return;
    }
    ierr = 0;
    const bool has_hed = file_exists(hed), has_img = file_exists(img), has_plt = file_exists(plt);
    // Kind 3 needs header, data and curve file, 2 header and data, 1 the header alone. Without a
    // header the kind is 0, whichever other files exist.
    kind = has_hed && has_img && has_plt ? 3 : has_hed && has_img ? 2 : has_hed ? 1 : 0;
    // size keeps the value the caller passed in, so kind has to be looked at first.
    if (kind == 0) return;

    // Opens the file read-only on a free unit and takes its size in bytes; false when it
    // cannot be opened.
    auto sized = [](const std::string& name, std::int64_t& bytes, bool& size_ok) {
        // The unit is held just for the size query and is free again on return. A file that cannot
        // be opened was not registered yet, so that path has nothing to release.
        std::int64_t unit = 0, e = 0;
        nchannel(unit);
        if (unit == 0) return false;
        open_imfile(unit, name, 0, e);
        if (e != 0) return false;
        register_unit(unit);
        file_size(unit, bytes, e);
        size_ok = e == 0;
        release_unit(unit, false);
        return true;
    };
    std::int64_t bytes = 0;
    bool size_ok = false;
    // A data file that cannot be opened or measured lowers kind 2 or 3 to 1; the header is then
    // still tried.
    if (kind >= 2 && (!sized(img, bytes, size_ok) || !size_ok)) kind = 1;
    if (!sized(hed, bytes, size_ok)) {
        kind = 0;
        size = 0;
    } else {
        // The size is that of the header file in header words, not bytes: with 4-byte words, 2048
        // bytes give 512.
        size = size_ok ? bytes / kHeaderWordBytes : 0;
    }
    // After this, kind and size are either both positive or both 0, so an empty header file reads
    // as no pair.
    if (kind < 1 || size < 1) {
        kind = 0;
        size = 0;
    }
}

// Gives whole header words, dropping a partial one at the end. A failed query gives 0, which
// write_head would take for an empty file.
void get_size_of_open_file(const std::int64_t& unit, std::int64_t& size) {
    std::int64_t bytes = 0, ierr = 0;
    file_size(unit, bytes, ierr);
    size = ierr == 0 ? bytes / kHeaderWordBytes : 0;
}

void check_kind32_size(const std::int64_t&, const std::int64_t&, const std::int64_t&, std::string_view,
                       std::int64_t& ierr) {
    ierr = 0;
}

void get_korvex_file_info(const std::int64_t& unit, std::int64_t& loc, std::string_view file,
                          Idat& idat, std::string& history, std::string& type, std::string& name,
                          const bool& flag, std::int64_t& ix, std::int64_t& iy, std::int64_t& n2d,
                          std::int64_t& kind, std::int64_t& ierr) {
    (void)flag;
    // idat is cleared next, so the two settings that belong to the caller are noted here and put
    // back by finish.
    const std::int64_t lbuf_noted = idat.idat(kLbuf), readonly_noted = idat.idat(kReadonly);
    idat = Idat{};
    std::int64_t size = 0, e = 0;
    kind = 0;
    get_size_of_closed_file(file, kind, size, e);
    if (e != 0) {
        say({"**ERROR: Cannot find out file size (GET_KORVEX_FILE_INFO)", "         File = " + trimmed(file)});
        ierr = 1;
        return;
    }
    if (kind == 0 || size == 0) {
        // A pair that is not there is not an error: texts go blank, numbers become 0 and ierr is
        // 0. Callers have to use kind to tell this from a pair that was read.
        put_text(type, "");
        put_text(name, "");
        put_text(history, "");
        ix = iy = n2d = kind = 0;
        ierr = 0;
        return;
    }
    std::int64_t h = 0, lbuf = 0;
    std::string status = fixed("OLD", 8);
    std::string type4(4, ' ');
    // The read-only flag makes openhead choose the reading action, and makes closehead release the
    // unit without checking or rewriting the header.
    idat.idat(kReadonly) = 1;
    openhead(h, file, idat, lbuf, status, type4);
    auto finish = [&]() {
        idat.idat(kNum) = 0;
        idat.idat(kNumhead) = 0;
        idat.idat(kLbuf) = lbuf_noted;
        idat.idat(kReadonly) = readonly_noted;
    };
    if (h == 0) {
        say_on(unit, {"**WARNING: Cannot open header to get file information", "           File = " + trimmed(file)});
        finish();
        ierr = 1;
        return;
    }
    ix = idat.idat(kIxlp);
    iy = idat.idat(kIylp);
    // The count is taken now, while idat still holds the first header; the next read_head may
    // replace IFOL with that of another location.
    n2d = idat.idat(kIfol) + 1;
    // The location is moved into the range of stored images: 12 becomes 10 in a file of 10, and a
    // count below 1 still leaves location 1.
    loc = std::max<std::int64_t>(1, std::min(loc, n2d));
    std::int64_t r = h;
    read_head(r, loc, idat, type, name, history);
    if (r == 0) {
        say_on(unit, {"**WARNING: Cannot read header to get file information", "           File name: " + trimmed(file)});
        release_unit(h, false);
        finish();
        ierr = 1;
        return;
    }
    idat.idat(kNumhead) = h;
    idat.idat(kReadonly) = 1;
    // The data file was not opened here. closehead is given the number it would have had, and
    // finds the open header unit through its slot in idat.
    std::int64_t data_unit = h + 1;
    closehead(data_unit, idat);
    finish();
    ierr = 0;
}

void get_korvex_file_basics(std::string_view file, std::int64_t& kind, std::int64_t& ix,
                            std::int64_t& iy, std::int64_t& iz, std::int64_t& i4, std::int64_t& i5,
                            std::string& type, std::int64_t& n2d) {
    Idat idat;
    std::int64_t loc = 1, ierr = 0;
    std::string history(kHistoryChars, ' '), name(kIdatTitleChars, ' ');
    get_korvex_file_info(kOut, loc, file, idat, history, type, name, false, ix, iy, n2d, kind, ierr);
    if (ierr != 0) {
        ix = iy = iz = i4 = i5 = n2d = 0;
        return;
    }
    iz = idat.idat(kIzlp);
    i4 = idat.idat(kI4lp);
    i5 = idat.idat(kI5lp);
}

// ---- Output status ------------------------------------------------------------------------------

void get_output_status(const std::int64_t& first, std::string& status) {
    // A first location below 1 starts a new file and one above 1 means an existing file is
    // continued. At exactly 1 both are possible, so a valid status from the caller stands and
    // anything else becomes OLD.
    if (first < 1) {
        put_text(status, "NEW");
    } else if (first == 1) {
        const std::string s = stripped(status);
        if (s != "OLD" && s != "NEW" && s != "UNKNOWN") put_text(status, "OLD");
    } else {
        put_text(status, "OLD");
    }
}

// first is raised before last is compared with it: -3 and -5 become 1 and 1, 4 and 2 become 4 and
// 4.
void checkloc_first_last(std::int64_t& first, std::int64_t& last) {
    if (first < 1) first = 1;
    if (last < first) last = first;
}

void get_output_status_locations(std::string_view file, std::int64_t& first, std::int64_t& last,
                                 std::string& status) {
    // Both being 0 means that no locations were given: they stay 0 and the file is to be new.
    if (first == 0 && last == 0) {
        put_text(status, "NEW");
        return;
    }
    bool exists = false;
    filexist(std::string(file), exists, 2);
    checkloc_first_last(first, last);
    if (!exists) {
        // In a file that does not exist yet the numbering starts at 1 with the count kept, so 5 to
        // 8 becomes 1 to 4. last must be worked out before first is reset.
        last = last - first + 1;
        first = 1;
        put_text(status, "NEW");
        return;
    }
    get_output_status(first, status);
}

// ---- Headers ------------------------------------------------------------------------------------

void read_integer_header_from_file(std::int64_t& unit, Idat& idat, const std::int64_t& start,
                                   const bool& start_is_byte) {
    // start counts from 1, in bytes when start_is_byte is set and in words otherwise. Callers
    // recognise a failed read by unit having become 0.
    std::int64_t realtype = 0;
    read_data_from_file(unit, {}, 0, std::span<std::int64_t>(idat.slot), kIdatSlots, "HEAD", false, realtype,
                        start, start_is_byte);
}

void write_integer_header_to_file(std::int64_t& unit, const Idat& idat, const std::int64_t& realtype,
                                  const std::int64_t& start) {
    std::int64_t rt = realtype;
    write_data_to_file(unit, {}, 0, std::span<const std::int64_t>(idat.slot), kIdatSlots, "HEAD", false, rt,
                       start);
    std::int64_t end = 0;
    // The end of the header just written is recorded, so that the cut at closing cannot fall
    // inside it.
    if (unit != 0 && mul_ok(start - 1 + kIdatSlots, kHeaderWordBytes, end)) raise_protected(unit, end);
}

void read_head(std::int64_t& num, const std::int64_t& loc, Idat& idat, std::string& type,
               std::string& name, std::string& history) {
    // The first header is read whatever the location, because it holds the block count that places
    // the others and the sizes that apply to all of them. num serves to report failure; the
    // reading uses the unit in idat.
    if (loc < 1) {
        say({"**ERROR: No location specified (READ_HEAD)"});
        num = 0;
        return;
    }
    idat.idat(kImn) = loc;
    // The header from the file brings its own values for these slots, so those of the open pair
    // are noted and put back at the end.
    const std::array<std::int64_t, 4> noted = {idat.idat(kNum), idat.idat(kNumhead), idat.idat(kLbuf),
                                               idat.idat(kReadonly)};
    std::int64_t unit = idat.idat(kNumhead);
    Idat first;
    read_integer_header_from_file(unit, first, 1, false);
    if (unit == 0) {
        say({"**ERROR: Cannot read first header (READ_HEAD)"});
        num = 0;
        return;
    }
    // Zeros are filled in here so that later code can divide and multiply by these sizes. With
    // I4LP 0 and IFOL 9, I4LP becomes 10. For location 1 the filled-in header is also the one
    // returned.
    if (first.idat(kIylp) == 0) first.idat(kIylp) = 1;
    if (first.idat(kIzlp) == 0) first.idat(kIzlp) = 1;
    if (first.idat(kI5lp) == 0) first.idat(kI5lp) = 1;
    if (first.idat(kI6lp) == 0) first.idat(kI6lp) = 1;
    if (first.idat(kI4lp) == 0) first.idat(kI4lp) = first.idat(kIfol) + 1;
    if (first.idat(kNblocks) < 1) first.idat(kNblocks) = 1;

    Idat here = first;
    if (loc > 1) {
        std::int64_t position = 0;
        bool ok = header_word_position(loc, first.idat(kNblocks), position);
        if (ok) {
            read_integer_header_from_file(unit, here, position, false);
            ok = unit != 0;
        }
        if (!ok) {
            say({"**ERROR: Cannot read header loc # " + num_text(loc) + " (READ_HEAD)"});
            num = 0;
            return;
        }
    }
    // These three texts are filled before the type is judged, so the caller has them even when the
    // type is refused.
    idat_get_text(here, kIdatSlotType, 4, type);
    idat_get_text(here, kIdatSlotTitle, kIdatTitleChars, name);
    idat_get_text(here, kIdatSlotHistory, kHistoryChars, history);
    const std::string t = idat_type(here);
    if (!is_image_element_type(t)) {
        // The header is handed over although the call fails with num 0, so a caller can still look
        // at what was found.
        idat = here;
        restore_runtime(idat, noted);
        const std::string head = len_ch(t) == 0 ? "**ERROR: No image type defined (READ_HEAD)"
                                                : "**ERROR: Unknown image format/type: " + trimmed(t);
        say({head, "         Trying to use REAL format but KORVEX", "         commands can crash or may go wrong.",
             "         Please check if the header is corrupt.", "         (READ_HEAD)"});
        num = 0;
        return;
    }
    idat = here;
    restore_runtime(idat, noted);
    idat.idat(kNblocks) = first.idat(kNblocks);
    // Later locations take their sizes from the first header. The three counts are set to 0, just
    // as write_head stores them for these locations.
    if (loc > 1) {
        idat.idat(kIxlp) = first.idat(kIxlp);
        idat.idat(kIylp) = first.idat(kIylp);
        idat.idat(kIzlp) = first.idat(kIzlp);
        idat.idat(kI4lp) = 0;
        idat.idat(kI5lp) = 0;
        idat.idat(kI6lp) = 0;
    }
    idat_old_header_angles(idat);
}

void write_head(std::int64_t& num, const std::int64_t& loc, Idat& idat, std::string_view type,
                std::string_view name, std::string_view progdat, std::string_view status,
                std::string_view history) {
    if (num == 0) {
        say({"**ERROR: No file number (NUM) available (WRITE_HEAD)"});
        num = 0;
        return;
    }
    if (idat.idat(kNumhead) == 0) {
        say({"**ERROR: No file number (NUM_HEAD) available (WRITE_HEAD)"});
        num = 0;
        return;
    }
    if (loc < 1) {
        say({"**ERROR: No location specified (WRITE_HEAD)"});
        num = 0;
        return;
    }
    // The header goes to the unit in this slot. num is only tested for 0 and used to report
    // failure, which is why closehead can pass the data unit.
    std::int64_t unit = idat.idat(kNumhead);
    idat.idat(kImn) = loc;
    // The file gets its own copy: slots that make sense only while the pair is open are cleared in
    // disk below, while idat must keep them.
    Idat disk = idat;
    disk.idat(kIerror) = 0;
    disk.idat(kImn) = loc;
    if (disk.idat(kNblocks) < 1) disk.idat(kNblocks) = 1;
    if (loc > 1) {
        disk.idat(kI4lp) = 0;
        disk.idat(kI5lp) = 0;
        disk.idat(kI6lp) = 0;
    }

    // History: the old one (trimmed) followed by the program text and ";", the oldest
    // characters dropped beyond its room.
    const std::string text = stripped(progdat);
    std::string new_history;
    // Without program text the history goes through unchanged, so a header can be rewritten
    // without adding an entry. Otherwise "A;" followed by " B " gives "A;B;".
    if (text.empty()) {
        new_history = std::string(history);
    } else {
        new_history = trimmed(history) + text + ";";
        // With 226 characters of history and a text of 5, the new one has 232 with its ";", so the
        // first 4 are dropped to keep 228.
        if (static_cast<std::int64_t>(new_history.size()) > kHistoryChars) {
            new_history = new_history.substr(new_history.size() - static_cast<std::size_t>(kHistoryChars));
        }
    }
    idat_put_text(disk, kIdatSlotHistory, kHistoryChars, new_history);
    put_into_idat_type(disk, type);
    idat_put_text(disk, kIdatSlotTitle, kIdatTitleChars, name);
    idat_put_text(idat, kIdatSlotHistory, kHistoryChars, new_history);
    idat_put_text(idat, kIdatSlotTitle, kIdatTitleChars, name);

    // Any status but OLD stamps the current date and time, an empty one included, and copies them
    // back so that idat agrees with the file.
    if (stripped(status) != "OLD") {
        stamp_creation(disk);
        takeover_creation(disk, idat);
    }
    std::int64_t version = 0;
    get_korvex_version(version);
    if (version == 0) date_as_integer(version);
    disk.idat(kIdatSlotImavers) = version;
    // The loop clears every slot from kReadim to kReadonly, so it depends on these constants
    // staying numbered in a row, 94 to 99.
    for (std::int64_t k = kReadim; k <= kReadonly; ++k) disk.idat(k) = 0;
    disk.idat(kNumhead) = unit;

    auto fail = [&](const std::string& line) {
        say({line});
        num = 0;
    };

    std::int64_t size_words = 0;
    get_size_of_open_file(unit, size_words);
    // The number format: that of the caller's header, in which the location's data go out
    // (write_imag); without one, that of a multi-block file's first header, else the local one.
    std::int64_t format = idat.idat(kIdatSlotRealtype);
    std::int64_t file_blocks = 0, file_format = 0;
    // A file too short for one header counts as empty and gets its first header below.
    const bool empty = size_words < kIdatSlots;
    if (!empty) {
        if (!peek_header_word(unit, 1, kNblocks, file_blocks, file_format)) {
            fail("**ERROR: Cannot read first header (WRITE_HEAD)");
            return;
        }
        if (file_blocks < 1) file_blocks = 1;
        std::int64_t bytes = 0;
        // The stored count is tested against the file's size before it is used to place anything,
        // so a damaged first header stops the write.
        if (!mul_ok(file_blocks, kHeaderBlockBytes, bytes) || bytes > size_words * kHeaderWordBytes) {
            say({"**ERROR: Cannot read first header (WRITE_HEAD)",
                 "         Header blocks of the file = " + num_text(file_blocks)});
            num = 0;
            return;
        }
        // A header takes the blocks per location of the file it goes into: its own count would
        // place it (and its blocks) across the other locations.
        if (file_blocks != disk.idat(kNblocks)) {
            disk.idat(kNblocks) = file_blocks;
            idat.idat(kNblocks) = file_blocks;
        }
    }
    if (!is_known_realtype(format)) {
        format = !empty && disk.idat(kNblocks) > 1 && is_known_realtype(file_format) ? file_format : kLocalRealType;
    }
    disk.idat(kIdatSlotRealtype) = format;
    idat.idat(kIdatSlotRealtype) = format;
    const std::int64_t nblocks = disk.idat(kNblocks);

    bool new_blocks = false;
    bool first_done = false;
    if (empty) {
        // An empty file gets a first header even when a later location is asked for, since
        // read_head needs one. For location 3, this copy goes to location 1 as image 1 and the
        // real header follows at its own place.
        Idat copy = disk;
        copy.idat(kImn) = 1;
        write_integer_header_to_file(unit, copy, format, 1);
        if (unit == 0) {
            fail("**ERROR: Cannot write interm. header (WRITE_HEAD)");
            return;
        }
        first_done = loc == 1;
        new_blocks = nblocks > 1;
    } else if (nblocks > 1) {
        std::int64_t need = 0;
        // A size that overflows lies beyond any file, so it is set to the largest number and the
        // location counts as new.
        if (!mul_ok(nblocks * kHeaderBlockWords, loc, need)) need = std::numeric_limits<std::int64_t>::max();
        // With 3 blocks of 256 words, location 4 needs 3072 words; in a file of 2304 words its
        // blocks are not there yet and are written as zeros after the header.
        new_blocks = size_words < need;
        if (!new_blocks) {
            // The location's blocks exist: when they are in another number format than the one its
            // header goes out in now, they are converted with it.
            std::int64_t position = 0, old_blocks = 0, old_format = 0;
            if (header_word_position(loc, nblocks, position) &&
                peek_header_word(unit, position, kNblocks, old_blocks, old_format) && is_known_realtype(old_format) &&
                old_format != format) {
                const std::int64_t count = (nblocks - 1) * kHeaderBlockWords;
                std::vector<double> values;
                ea_alloc(values, count, "RDATA", "WRITE_HEAD");
                std::int64_t u = unit, rt = old_format;
                // The values are read in the old format and written back in the new one. This has
                // to come before the header is written, because the old format is learned from the
                // header still in the file.
                read_real_data_from_file(u, values, count, "REAL", false, rt, position + kHeaderBlockWords, false);
                if (u != 0) {
                    rt = format;
                    write_real_data_to_file(u, values, count, "REAL", false, rt, position + kHeaderBlockWords);
                }
                if (u == 0) {
                    fail("**ERROR: Cannot write header loc #" + num_text(loc) + " (WRITE_HEAD)");
                    return;
                }
            }
        }
    }

    std::int64_t position = 0;
    if (!header_word_position(loc, nblocks, position)) {
        fail("**ERROR: Cannot write header loc #" + num_text(loc) + " (WRITE_HEAD)");
        return;
    }
    // On an empty file with location 1 the header has been written already and is not written
    // twice.
    if (!first_done) {
        disk.idat(kImn) = loc;
        if (loc > 1) {
            disk.idat(kIfol) = 0;
            disk.idat(kI4lp) = 0;
            disk.idat(kI5lp) = 0;
            disk.idat(kI6lp) = 0;
        }
        write_integer_header_to_file(unit, disk, format, position);
        if (unit == 0) {
            fail("**ERROR: Cannot write header loc #" + num_text(loc) + " (WRITE_HEAD)");
            return;
        }
    }
    // The zeros fill the blocks behind this location's header, which gives the location its full
    // length in the file.
    if (new_blocks && !write_zero_words(unit, position + kHeaderBlockWords, (nblocks - 1) * kHeaderBlockWords,
                                        format)) {
        fail("**ERROR: Cannot write empty add. header block (WRITE_HEAD)");
        return;
    }
    idat.idat(kImn) = loc;
}

void enlarge_header(std::int64_t& unit, Idat& idat, const std::int64_t& nblocks, const std::int64_t& n2d,
                    const bool& print) {
    // A count of 1 or less changes nothing and leaves unit as it is; the warning appears only when
    // print is set.
    if (nblocks > 1) {
        change_n_header_blocks(unit, idat, nblocks, n2d);
        if (unit == 0) say({"**ERROR: ENLARGE_HEADER did not terminate correctly"});
    } else if (print) {
        say({"**WARNING: No additional header blocks wanted"});
    }
}

void change_n_header_blocks(std::int64_t& unit, Idat& idat, const std::int64_t& nblocks,
                            const std::int64_t& n2d) {
    constexpr std::string_view kWho = "CHANGE_N_HEADER_BLOCKS";
    const std::int64_t b = nblocks;
    // A count below 1 is ignored without a message, and unit stays valid.
    if (b < 1) return;
    auto fail = [&](const std::string& what) {
        say({"**ERROR: " + what + " (" + std::string(kWho) + ")"});
        unit = 0;
    };
    Idat first;
    // The header routines set their unit to 0 on failure, so they work on a copy and the raw reads
    // and writes keep the real number.
    std::int64_t u = unit;
    read_integer_header_from_file(u, first, 1, false);
    if (u == 0) {
        fail("Cannot read first image header");
        return;
    }
    // From here a is the block count the file has and b the one wanted. The file is rebuilt in
    // place, one location at a time.
    const std::int64_t a = std::max<std::int64_t>(first.idat(kNblocks), 1);
    if (a == b) {
        idat.idat(kNblocks) = b;
        return;
    }
    std::int64_t size = 0, ierr = 0, a_bytes = 0, b_bytes = 0;
    file_size(unit, size, ierr);
    if (ierr != 0 || !mul_ok(a, kHeaderBlockBytes, a_bytes) || a_bytes > size ||
        !mul_ok(b, kHeaderBlockBytes, b_bytes)) {
        fail("Cannot read first image header");
        return;
    }
    // Every location with a header in the file is moved, at least n2d and IFOL + 1 of them;
    // locations whose header is not (wholly) in the file have nothing to move.
    const std::int64_t present = size >= kHeaderBlockBytes ? (size - kHeaderBlockBytes) / a_bytes + 1 : 0;
    // With 1024-byte blocks, 2 per location and 7168 bytes, the division gives 3, but a fourth
    // header fits at the end, so present is 4. An IFOL of 3 then brings n to 4.
    std::int64_t n = std::max({first.idat(kIfol) + 1, n2d, size / a_bytes});
    n = std::min(n, present);
    std::int64_t extent = 0;
    if (!mul_ok(n, b_bytes, extent)) {
        fail("Cannot write normal header");
        return;
    }
    std::vector<std::uint8_t> blocks;
    // One buffer serves both layouts, so it is as large as the additional blocks of the bigger
    // one; the header block itself travels separately.
    ea_alloc(blocks, std::max(a_bytes, b_bytes) - kHeaderBlockBytes, "DATA", std::string(kWho));

    const bool growing = a < b;
    for (std::int64_t i = 0; i < n; ++i) {
        // Growing goes from the last location down, shrinking from the first up, so that no
        // location is overwritten before it has been read. From 1 block to 2, header 2 moves to
        // block 3, where header 3 lies until it has been moved to block 5.
        const std::int64_t m = growing ? n - i : i + 1;
        // Clearing on every pass makes added blocks zero and keeps the previous location's
        // contents out of this one.
        std::fill(blocks.begin(), blocks.end(), 0);
        const std::int64_t from = (m - 1) * a_bytes + 1;  // bytes, from 1
        const std::int64_t to = (m - 1) * b_bytes + 1;
        Idat header;
        u = unit;
        read_integer_header_from_file(u, header, from, true);
        if (u == 0) {
            fail("Cannot read next normal header");
            return;
        }
        if (a > 1) {
            // The blocks keep the number format of their header: moved as they are. Blocks a
            // last location does not have (yet) in the file count as zeros.
            const std::int64_t have = std::min(a_bytes - kHeaderBlockBytes, size - (from - 1) - kHeaderBlockBytes);
            ierr = 0;
            // have can be 0 or less when the file ends right after the last header; nothing is
            // read then and the blocks stay zero.
            if (have > 0) read_imfile_at(unit, from + kHeaderBlockBytes, have, blocks.data(), ierr);
            if (ierr != 0) {
                fail("Cannot read additional header blocks");
                return;
            }
        }
        header.idat(kNblocks) = b;
        std::int64_t format = header.idat(kIdatSlotRealtype);
        if (!is_known_realtype(format)) format = kLocalRealType;
        u = unit;
        // The target is turned from bytes into words, both counted from 1: with 4-byte words, byte
        // 2049 is word 513.
        write_integer_header_to_file(u, header, format, (to - 1) / kHeaderWordBytes + 1);
        if (u == 0) {
            fail("Cannot write normal header");
            return;
        }
        if (b > 1) {
            // When the count goes down, just the first b - 1 additional blocks are written and the
            // contents of the others are dropped.
            write_imfile_at(unit, to + kHeaderBlockBytes, b_bytes - kHeaderBlockBytes, blocks.data(), ierr);
            if (ierr != 0) {
                fail("Cannot write additional header blocks");
                return;
            }
        }
    }
    // The limit is set and not merely raised: after shrinking, the old remains behind extent are
    // no longer needed and closing may cut them off.
    if (UnitRecord* r = record_of(unit)) r->protected_bytes = extent;
    idat.idat(kNblocks) = b;
}

void get_korvex_version(std::int64_t& value) {
    std::string name(256, ' ');
    std::int64_t length = 0;
    f_find_version(name, length);
    // The value stays -1 unless the name is "version_" followed by 6 or 8 digits.
    value = -1;
    if (length < 0 || length > static_cast<std::int64_t>(name.size())) return;
    const std::string n = name.substr(0, static_cast<std::size_t>(length));
    if (!n.starts_with("version_") || (n.size() != 14 && n.size() != 16)) return;
    const std::string digits = n.substr(8);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return;
    // At most 8 digits reach this point, so the conversion cannot overflow. Six digits get 20 in
    // front: "version_123456" gives 20123456.
    const std::int64_t v = std::stoll(digits);
    value = digits.size() == 6 ? 20000000 + v : v;
}

// The access by label has a real and an integer output; the count comes back in the integer one
// and r is not used further.
void get_idat_n_header_blocks(const Idat& idat, std::int64_t& nblocks) {
    double r = 0;
    get_from_idat(idat, "NBLOCKS", r, nblocks);
}
// The count is passed both as a real and as an integer, since the call by label takes both forms.
void put_idat_n_header_blocks(Idat& idat, const std::int64_t& nblocks) {
    put_into_idat(idat, "NBLOCKS", static_cast<double>(nblocks), nblocks);
}
void get_idat_fp_type(const Idat& idat, std::int64_t& realtype) {
    double r = 0;
    get_from_idat(idat, "REALTYPE", r, realtype);
}
void put_idat_fp_type(Idat& idat, const std::int64_t& realtype) {
    put_into_idat(idat, "REALTYPE", static_cast<double>(realtype), realtype);
}
void put_idat_version(Idat& idat, const std::int64_t& version) {
    put_into_idat(idat, "IMAVERS", static_cast<double>(version), version);
}
// Copies the six date and time fields by label and leaves the rest of the target header alone.
void takeover_creation(const Idat& from, Idat& to) {
    for (std::string_view label : {"NDAY", "NMONTH", "NYEAR", "NHOUR", "NMINUT", "NSEC"}) {
        takeover_single(label, from, to);
    }
}

// ---- Closing ------------------------------------------------------------------------------------

void truncim(const std::int64_t& unit, const std::int64_t& length, std::string_view type) {
    // Cuts a file to length elements but not below its protected size. If 400000 bytes are wanted,
    // 500000 are protected and the file has 600000, it is cut to 500000. A file that is shorter is
    // not extended, and units without a record or opened for reading are left alone without a
    // message.
    UnitRecord* r = record_of(unit);
    if (r == nullptr || !r->writable || length < 0) return;
    const std::int64_t size_of = element_size(element_type_of(type));
    std::int64_t bytes = 0;
    if (size_of < 1 || !mul_ok(length, size_of, bytes)) return;
    std::int64_t size = 0, ierr = 0;
    file_size(unit, size, ierr);
    const std::int64_t keep = std::max(bytes, r->protected_bytes);
    if (ierr == 0 && size > keep) trunc_imfile(unit, keep);
}

void closehead(std::int64_t& num, Idat& idat) {
    std::int64_t header_unit = idat.idat(kNumhead);
    // When the header's slot does not name a registered unit, the unit just below the data unit is
    // tried, following the pairing of odd and even numbers.
    if (!registered(header_unit) && num > 1 && registered(num - 1)) header_unit = num - 1;
    // A pair opened for reading needs no checks. num is left as it is, so closeim goes on to close
    // the data file.
    if (idat.idat(kReadonly) == 1) {
        release_unit(header_unit, false);
        return;
    }
    const std::int64_t data_unit = num;
    // Closes both files and sets num to 0, which tells closeim not to call closeimag.
    auto fail = [&]() {
        release_unit(header_unit, false);
        if (data_unit != 0 && data_unit == header_unit + 1) release_unit(data_unit, false);
        num = 0;
    };

    // The values of the last image handled are saved now, because read_head is about to replace
    // idat with the first header.
    const std::int64_t last_imn = idat.idat(kImn);
    const std::int64_t last_ix = idat.idat(kIxlp), last_iy = idat.idat(kIylp);
    const std::int64_t last_iz = std::max<std::int64_t>(idat.idat(kIzlp), 0);
    const std::int64_t last_i4 = std::max<std::int64_t>(idat.idat(kI4lp), 0);
    const std::string last_type = idat_type(idat);

    std::string type(4, ' '), name(kIdatTitleChars, ' '), history(kHistoryChars, ' ');
    std::int64_t r = header_unit;
    idat.idat(kNumhead) = header_unit;
    read_head(r, 1, idat, type, name, history);
    if (r == 0) {
        say({"**ERROR: Cannot read first header info (CLOSEHEAD)"});
        fail();
        return;
    }
    std::int64_t izlp = idat.idat(kIzlp), i4lp = idat.idat(kI4lp);
    bool rewrite = false;
    if (izlp < 1) {
        izlp = 0;
        rewrite = true;
    }
    // I4LP can still be 0 here when IFOL is stored as -1, as in a new pair opened without an image
    // count.
    if (i4lp < 1) {
        i4lp = 0;
        rewrite = true;
    }
    if (idat.idat(kIxlp) != last_ix || idat.idat(kIylp) != last_iy) {
        say({"**ERROR: Dimensions of last and otherimages are different (CLOSEHEAD)",
             "         X,Y of last image   =" + num_text(last_ix) + "," + num_text(last_iy),
             "         X,Y of other images =" + num_text(idat.idat(kIxlp)) + "," + num_text(idat.idat(kIylp))});
        fail();
        return;
    }
    // A Z size missing from the first header is taken from the last image; two differing sizes
    // that are both set end the close with an error.
    if (izlp != last_iz) {
        if (izlp != 0) {
            say({"**ERROR: IZLP of last and other images are different (CLOSEHEAD)",
                 "         Z (last) = " + num_text(last_iz) + " Z (others) =" + num_text(izlp)});
            fail();
            return;
        }
        izlp = last_iz;
        rewrite = true;
    }
    if (trimmed(type) != trimmed(last_type)) {
        say({"**ERROR: Image TYPE of last and other images are different (CLOSEHEAD)",
             "         TYPE (last)   = " + trimmed(last_type), "         TYPE (others) = " + trimmed(type)});
        fail();
        return;
    }
    const std::int64_t stored = idat.idat(kIfol) + 1;
    // The first header is left alone when its sizes and counts agree with each other and the last
    // image lies within the stored count. Otherwise it is worked out again and rewritten.
    const bool consistent = !rewrite && izlp == last_iz && izlp > 0 &&
                            (i4lp > 1 || (i4lp == stored && i4lp != 0)) && i4lp == last_i4 && stored > 0 &&
                            last_imn <= stored;
    std::int64_t n = stored;
    if (!consistent) {
        // Images may have been added since the count was stored: with 10 stored and image 12
        // handled last, n is 12 and IFOL becomes 11.
        n = std::max(last_imn, stored);
        idat.idat(kIfol) = n - 1;
        if (izlp < 2) {
            izlp = 1;
            i4lp = n;
        } else if (n % izlp == 0) {
            // 60 sections with IZLP 20 give I4LP 3. With IZLP 25 the division leaves a rest, and
            // the file becomes a stack of 60 single images.
            i4lp = n / izlp;
        } else {
            say({"**ERROR: Number 2D sections and Z dimension do not fit (CLOSEHEAD)",
                 "         Number of 2D sections = " + num_text(n), "         Z-dimension           = " + num_text(izlp),
                 "         Output changed to a stack of 2D images",
                 "         Use command HEADER to check/change header values"});
            izlp = 1;
            i4lp = n;
        }
        idat.idat(kIzlp) = izlp;
        idat.idat(kI4lp) = i4lp;
        if (idat.idat(kIdatSlotRealtype) == 0) idat.idat(kIdatSlotRealtype) = kLocalRealType;
        std::int64_t w = num;
        // Empty program text keeps the history as it is, and the status OLD keeps the creation
        // date, so just the counts and sizes are brought up to date.
        write_head(w, 1, idat, type, name, "", "OLD", history);
        if (w == 0) {
            say({"**ERROR: Cannot update first header info (CLOSEHEAD)",
                 "         LUN header = " + num_text(header_unit) + "  LUN image = " + num_text(w)});
            fail();
            return;
        }
    }
    // The lengths a consistent pair has; the files are cut back to them where this run left
    // more behind (a header file re-laid to fewer blocks), never below what was there or written.
    std::int64_t header_words = 0, data_length = 0, section = 0;
    const std::int64_t nblocks = std::max<std::int64_t>(idat.idat(kNblocks), 1);
    if (n > 0 && mul_ok(nblocks * kHeaderBlockWords, n, header_words)) truncim(header_unit, header_words, "HEAD");
    if (n > 0 && section_length(idat, type, section) && mul_ok(section, n, data_length)) {
        // The data file is still open under its own unit, so its length is only noted here;
        // closeimag does the cutting. Without a record for that unit there is nothing to note.
        if (UnitRecord* d = record_of(data_unit)) {
            d->noted_length = data_length;
            d->noted_type = trimmed(type);
        }
    }
    release_unit(header_unit, false);
}

void closeimag(std::int64_t& num) {
    if (UnitRecord* r = record_of(num)) {
        // A length of -1 means that closehead noted none, for instance for a read-only pair, and
        // the file is closed as it is.
        if (r->noted_length >= 0) {
            // A data file is only ever extended by a run: what it holds now is what was there or
            // was written, which the cut never goes below.
            std::int64_t size = 0, ierr = 0;
            file_size(num, size, ierr);
            if (ierr == 0) r->protected_bytes = std::max(r->protected_bytes, size);
            truncim(num, r->noted_length, r->noted_type);
        }
    }
    if (pair_unit_in_range(num)) unit_records[static_cast<std::size_t>(num)] = UnitRecord{};
    close_imfile(num);
}

void closeim(std::int64_t& num, Idat& idat) {
    // The header has to come first, as it supplies the data length. If it fails, num is 0 and the
    // data file is not closed a second time.
    closehead(num, idat);
    if (num != 0) closeimag(num);
}

void update_number_of_2d_images(const std::int64_t& num, Idat& idat, const std::int64_t& n2d,
                                std::int64_t& ierr) {
    // Failure is set at the start, so each early return reports it; ierr becomes 0 once the header
    // has been written.
    ierr = 1;
    if (idat.idat(kReadonly) == 1) {
        say({"**ERROR: File is opened read only. Cannot update number",
             "         of images in header (UPDATE_NUMBER_OF_2D_IMAGES)"});
        return;
    }
    std::string type(4, ' '), name(kIdatTitleChars, ' '), history(kHistoryChars, ' ');
    std::int64_t r = idat.idat(kNumhead);
    // The first header is read into the caller's idat, which therefore describes location 1
    // afterwards, also when a later step fails.
    read_head(r, 1, idat, type, name, history);
    if (r == 0) {
        say({"**ERROR: Cannot read header of first location", "         (UPDATE_NUMBER_OF_2D_IMAGES)"});
        return;
    }
    if (idat.idat(kIzlp) < 2) {
        idat.idat(kIzlp) = 1;
        idat.idat(kI4lp) = n2d;
    } else if (n2d % idat.idat(kIzlp) != 0) {
        // Images must fill whole volumes: with IZLP 20, 60 images give I4LP 3 and IFOL 59, while
        // 50 are refused and the file keeps its old header.
        say({"**ERROR: Number of 2D images and size in Z direction",
             "         do not match (UPDATE_NUMBER_OF_2D_IMAGES)"});
        return;
    } else {
        idat.idat(kI4lp) = n2d / idat.idat(kIzlp);
    }
    idat.idat(kIfol) = n2d - 1;
    std::int64_t w = num;
    write_head(w, 1, idat, type, name, "", "OLD", history);
    if (w == 0) {
        say({"**ERROR: Cannot dump updated header of first location", "         (UPDATE_NUMBER_OF_2D_IMAGES)"});
        return;
    }
    ierr = 0;
}

void close_file(std::int64_t& unit, std::string_view status, std::int64_t& ierr) {
    std::int64_t in = 5, out = 6;
    getiolun(in, out);
    const std::string s = stripped(status);
    bool remove = false;
    // The first letter decides and must be a capital: D deletes the file, K or an empty status
    // keeps it. Anything else draws a message and the file is kept.
    if (!s.empty() && s[0] == 'D') {
        remove = true;
    } else if (!s.empty() && s[0] != 'K') {
        say_on(out, {"**ERROR: Unknown status mode = " + s + " set to KEEP (CLOSE_FILE)"});
    }
    std::int64_t e = 0;
    close_unit(unit, remove, e);
    if (e != 0) {
        say_on(out, {remove ? "**ERROR: Cannot close/delete file in CLOSE_FILE" : "**ERROR: Cannot close file in CLOSE_FILE"});
        // After a failed close the unit is set to 0, so the caller does not go on using it.
        unit = 0;
        ierr = 1;
        return;
    }
    ierr = 0;
}

}  // namespace kx
