// Volumes of the suite's image file pair.
#include "inc3d/inc3d_io_lib.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <string>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imageio_old_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"

namespace kx {

namespace {

// Stores 3D volumes in a file of 2D locations, each volume taking nz consecutive ones. Volume
// numbers are turned into section numbers, and densities and headers then move section by section
// through the 2D routines. The unit number num doubles as the success flag: a step that fails sets
// it to 0, and later steps test it before going on. The header idat carries sizes, type and counts
// between steps, so it must describe the volume before densities or headers are moved. The
// one-call routines chain opening, checking, transfer and closing, and clean up after a failure.
constexpr std::int64_t kOut = 6;
// Positions inside the header. kIfol counts the locations after the first, hence the + 1 wherever
// the number stored is needed. kIzlp is used as sections per volume and kI4lp as the number of
// volumes.
constexpr std::int64_t kImn = 1, kIfol = 2, kIxlp = 13, kIylp = 14, kIzlp = 61, kI4lp = 62, kI5lp = 63,
                       kI6lp = 64, kReadonly = 99;
// Also the mark of an overflowed product: callers of mul_sat compare with it before using the
// result.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The conversion fills a blank buffer of 24 characters, which is then cut to the reported length;
// if it fails, the standard conversion stands in, so a message still gets its number.
std::string num_text(std::int64_t value) {
    std::string text(24, ' ');
    std::int64_t length = 0, ierr = 0;
    integer_to_text(value, text, length, ierr);
    if (ierr != 0) return std::to_string(value);
    return text.substr(0, static_cast<std::size_t>(length));
}

std::string trimmed(std::string_view text) {
    return std::string(text.substr(0, static_cast<std::size_t>(len_ch(text))));
}

// An all-blank text comes back empty, which the opening routines replace by "UNKNOWN".
std::string stripped(std::string_view text) {
    std::string t = trimmed(text);
    const std::size_t first = t.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : t.substr(first);
}

// The length of out never changes: with 4 characters, "AB" gains two blanks and "ABCDE" loses its
// last letter. The text must not be a view of out itself, since the blanks are written before the
// copy.
void put_text(std::string& out, std::string_view text) {
    const std::size_t n = std::min(out.size(), text.size());
    std::fill(out.begin(), out.end(), ' ');
    std::copy_n(text.begin(), n, out.begin());
}

std::string fixed(std::string_view text, std::size_t length) {
    std::string out(length, ' ');
    put_text(out, text);
    return out;
}

void say(std::initializer_list<std::string> lines) {
    write_empty(kOut);
    for (const std::string& line : lines) write_free(kOut, line);
}

std::string header_type(const Idat& idat) {
    std::string type(4, ' ');
    get_from_idat_type(idat, type);
    return type;
}

bool comp_type(std::string_view type) { return element_type_of(type.substr(0, std::min<std::size_t>(4, type.size()))) == ElementType::kComp; }

// a*b, held at the largest value instead of overflowing.
std::int64_t mul_sat(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    return __builtin_mul_overflow(a, b, &r) ? kMax : r;
}

// First 2D location of volume loc3d of volumes of nz sections: nz*(loc3d - 1) + 1. A volume
// number below 1 gives 0 (which the pair routines refuse as "no location"), one beyond any file
// the largest location.
std::int64_t first_section(std::int64_t loc3d, std::int64_t nz) {
    // Volume 3 of 10-section volumes starts at 10 * 2 + 1 = 21; with nz = 1 the result is the
    // volume number itself. The test before adding 1 keeps the saturated value from overflowing.
    if (loc3d < 1) return 0;
    const std::int64_t s = mul_sat(nz, loc3d - 1);
    return s == kMax ? kMax : s + 1;
}

// Values of one section of idat's sizes for element type `type`; false when the sizes or the
// type cannot describe one.
bool section_values(const Idat& idat, std::string_view type, std::int64_t& count) {
    return section_element_count(idat.idat(kIxlp), idat.idat(kIylp), type, count);
}

void blank(std::string& text) { std::fill(text.begin(), text.end(), ' '); }

// True when neither member of the pair `file` exists.
bool pair_absent(std::string_view file) {
    std::int64_t kind = 0, size = 0, ierr = 0;
    get_size_of_closed_file(file, kind, size, ierr);
    // A failed query counts as "not absent". The answer decides whether a pair may be deleted
    // after a failure, so doubt must leave the files in place.
    return ierr == 0 && kind == 0;
}

// Closes a pair after a failed write. A pair this call created is closed without settling its
// counts and removed; an existing one is closed with the counts it had (`before` holds its
// header as opened).
void close_after_failure(std::int64_t unit, Idat& header, const Idat& before, bool created, std::string_view file) {
    if (unit == 0) return;
    // The close works on a copy of the unit number, leaving the caller's value as it was.
    std::int64_t u = unit;
    if (created) {
        header.idat(kReadonly) = 1;
        closeim(u, header);
        // The result of the removal is dropped, since the callers already report the failed write.
        std::int64_t ierr = 0;
        delete_image_files(trimmed(file), ierr);
    } else {
        // The header changed by the failed write is passed over; a copy is used because closeim
        // needs one it can modify.
        Idat h = before;
        closeim(u, h);
    }
}

void write_sections(std::int64_t& num, std::int64_t first, std::int64_t nsec, Idat& idat,
                    std::span<const double> dens, std::string_view routine) {
    const std::string type = header_type(idat);
    std::int64_t section = 0;
    if (!section_values(idat, type, section)) {
        say({"**ERROR: Incorrect image size or type in header (" + std::string(routine) + ")",
             "         IXLP, IYLP = " + num_text(idat.idat(kIxlp)) + ", " + num_text(idat.idat(kIylp)) +
                 "   TYPE = " + trimmed(type)});
        num = 0;
        return;
    }
    // A buffer longer than the volume is accepted and its rest ignored. An overflowed product is
    // refused like one that is too large, so the offsets below stay inside dens.
    const std::int64_t total = mul_sat(section, nsec);
    if (total == kMax || static_cast<std::uint64_t>(total) > dens.size()) {
        say({"**ERROR: Volume of " + num_text(total) + " values does not fit a buffer of " +
             num_text(static_cast<std::int64_t>(dens.size())) + " values (" + std::string(routine) + ")"});
        num = 0;
        return;
    }
    // The loop ends at the first section that fails; those already written stay in the file, and
    // undoing them is left to the caller. With 4096 values a section, s = 2 starts at value 8192.
    for (std::int64_t s = 0; s < nsec && num != 0; ++s) {
        write_imag(num, first + s, idat,
                   dens.subspan(static_cast<std::size_t>(s * section), static_cast<std::size_t>(section)));
    }
}

void write_section_heads(std::int64_t& num, std::int64_t first, std::int64_t nsec, Idat& idat,
                         std::string_view type, std::string_view name, std::string_view progdat,
                         std::string_view status, std::string_view history) {
    Idat first_header;
    for (std::int64_t s = 0; s < nsec && num != 0; ++s) {
        // The first section carries the program text and the history, the later ones blanks in
        // both places. Its header is saved after the write, so it includes whatever write_head
        // changed.
        if (s == 0) {
            write_head(num, first, idat, type, name, progdat, status, history);
            first_header = idat;
        } else {
            write_head(num, first + s, idat, type, name, "  ", status, "  ");
        }
    }
    if (num != 0 && nsec > 1) {
        // The caller goes on with the header of the volume, that of its first section.
        const std::int64_t imn = idat.idat(kImn);
        idat = first_header;
        idat.idat(kImn) = imn;
    }
}

}  // namespace

// ---- Shared with the 2D file routines -----------------------------------------------------------

namespace inc3d_io_detail {

void read_head_at(std::int64_t& num, const std::int64_t& loc, Idat& idat, std::string& type, std::string& name,
                  std::string& history, std::string_view message) {
    // A failed read gives the caller back the header it came with, while the three texts are
    // blanked at their existing lengths. A num that is already 0 takes the same path without
    // touching the file.
    const Idat before = idat;
    if (num != 0) read_head(num, loc, idat, type, name, history);
    if (num == 0) {
        idat = before;
        blank(type);
        blank(name);
        blank(history);
        say({std::string(message)});
    }
}

void read_sections(std::int64_t& num, const std::int64_t& first, const std::int64_t& nsec, std::string_view type,
                   const Idat& idat, std::span<double> dens, std::string_view routine, std::string_view message) {
    // Clears the buffer from the given position to its very end, clamped so that a short buffer
    // cannot be overrun, and marks the failure.
    auto fail = [&](std::size_t from) {
        std::fill(dens.begin() + static_cast<std::ptrdiff_t>(std::min(from, dens.size())), dens.end(), 0.0);
        num = 0;
        say({std::string(message)});
    };
    std::int64_t section = 0;
    if (!section_values(idat, type, section)) {
        say({"**ERROR: Incorrect image size or type in header (" + std::string(routine) + ")",
             "         IXLP, IYLP = " + num_text(idat.idat(kIxlp)) + ", " + num_text(idat.idat(kIylp)) +
                 "   TYPE = " + trimmed(type)});
        fail(0);
        return;
    }
    const std::int64_t total = mul_sat(section, nsec);
    // The whole volume is measured before the first read, so a buffer that is too small gets zeros
    // rather than part of a volume.
    if (total == kMax || static_cast<std::uint64_t>(total) > dens.size()) {
        say({"**ERROR: Volume of " + num_text(total) + " values does not fit a buffer of " +
             num_text(static_cast<std::int64_t>(dens.size())) + " values (" + std::string(routine) + ")"});
        fail(0);
        return;
    }
    // Tested after the sizes, so a header that cannot describe a section is reported even when num
    // came in as 0.
    if (num == 0) {
        fail(0);
        return;
    }
    for (std::int64_t s = 0; s < nsec; ++s) {
        // If section 3 of 10 (counted from 0) fails, sections 0 to 2 keep what was read and 3 to 9
        // become zero. Unlike fail, this clearing stops at the end of the volume and leaves any
        // longer buffer alone.
        const auto at = static_cast<std::size_t>(s * section);
        read_imag(num, first + s, type, idat, dens.subspan(at, static_cast<std::size_t>(section)));
        if (num == 0) {
            // The sections after the failed one still hold what the buffer held before.
            std::fill(dens.begin() + static_cast<std::ptrdiff_t>(at),
                      dens.begin() + static_cast<std::ptrdiff_t>(total), 0.0);
            say({std::string(message)});
            return;
        }
    }
}

void grab(std::int64_t& num, std::string_view file, std::string& type, Idat& idat, const std::int64_t& loc,
          std::int64_t& nx, std::int64_t& ny, std::int64_t& nz, std::span<double> dens, std::string& name,
          std::string& history, bool as_sections) {
    const std::string tail = "         (INC3D_OPEN_GRAB3D_CLOSE)";
    // Refused before anything is opened, so there is no unit to close.
    if (loc < 1) {
        say({"**ERROR: No locations specified (INC3D_OPEN_GRAB3D_CLOSE)"});
        num = 0;
        return;
    }
    idat = Idat{};
    // Set before opening, so that the pair is handled as read-only from the start.
    idat.idat(kReadonly) = 1;
    std::int64_t lbuf = 0, i4lp = 1;
    nz = 1;
    inc3d_openim(num, file, idat, lbuf, "OLD", type, nx, ny, nz, i4lp);
    if (num == 0) {
        say({"**ERROR: Cannot open 3D volume file " + trimmed(file), tail});
        return;
    }
    // Here loc numbers single sections even in a file of volumes. With nz = 1, first_section
    // returns loc unchanged, and the count becomes that of all stored locations.
    if (as_sections && nz > 1) {
        nz = 1;
        idat.idat(kIzlp) = 1;
        idat.idat(kI4lp) = idat.idat(kIfol) + 1;
    }
    std::int64_t first3d = loc, last3d = loc, first2d = 0, last2d = 0, all2d = 0, cnx = 0, cny = 0, cnz = 0,
                 count = 0, i5lp = 0;
    bool is_comp = false;
    // Called for the count alone; the corrected ranges are not used, because a location beyond the
    // end is refused below instead of being moved to the last one.
    checkup_3d(idat, type, first3d, last3d, first2d, last2d, all2d, cnx, cny, cnz, count, i5lp, is_comp);
    if (cnz <= 1) count = idat.idat(kIfol) + 1;
    // Kept apart because a failed read sets num to 0 while the pair still has to be closed.
    std::int64_t unit = num;
    // Worded as a warning but treated as a failure: the pair is closed, num becomes 0 and dens is
    // left alone.
    if (loc > count) {
        say({"**WARNING: 3D loc wanted is larger then volumes available",
             "           3D loc wanted = " + num_text(loc) + " I4LP1 = " + num_text(count),
             "           (INC3D_OPEN_GRAB3D_CLOSE)"});
        closeim(unit, idat);
        num = 0;
        return;
    }
    const std::int64_t first = first_section(loc, nz);
    read_head_at(num, first, idat, type, name, history, "**ERROR: Cannot read header (INC3D_READ_HEAD)");
    if (num == 0) {
        say({"**ERROR: Cannot read header (INC3D_READ_HEAD_AND_DENS3D)"});
    } else {
        // Reading the header can bring back the file's own section count, so single-section use
        // has to be set again.
        if (as_sections) idat.idat(kIzlp) = 1;
        if (idat.idat(kIzlp) < 1) idat.idat(kIzlp) = 1;
        read_sections(num, first, nz, type, idat, dens, "INC3D_READ_DENS3D",
                      "**ERROR: Cannot read densities (INC3D_READ_DENS3D)");
        if (num == 0) say({"**ERROR: Cannot read densities (INC3D_READ_HEAD_AND_DENS3D)"});
    }
    if (num == 0) {
        // Set once more, since idat may by now be a header read from the file.
        idat.idat(kReadonly) = 1;
        closeim(unit, idat);
        say({"**ERROR: Cannot read 3D volume " + trimmed(file) + "," + num_text(loc), tail});
        return;
    }
    // Width and height come from the header of the volume just read, whereas nz stays as settled
    // at opening. The close uses the copied unit, so num remains nonzero as the sign of success
    // although the pair is closed.
    nx = idat.idat(kIxlp);
    ny = idat.idat(kIylp);
    closeim(unit, idat);
}

void write_heads(std::int64_t& num, const std::int64_t& first, const std::int64_t& nsec, Idat& idat,
                 std::string_view type, std::string_view name, std::string_view progdat, std::string_view status,
                 std::string_view history) {
    // Missing counts are filled in before the first header goes out. With num = 0 on entry nothing
    // is written and only the message appears.
    if (idat.idat(kIzlp) < 1) idat.idat(kIzlp) = 1;
    if (idat.idat(kI4lp) == 0) idat.idat(kI4lp) = 1;
    if (num != 0) write_section_heads(num, first, nsec, idat, type, name, progdat, status, history);
    if (num == 0) say({"**ERROR: Cannot write header (INC3D_WRITE_HEAD)"});
}

}  // namespace inc3d_io_detail

using inc3d_io_detail::read_head_at;
using inc3d_io_detail::read_sections;

// ---- Opening and closing --------------------------------------------------------------------------

void inc3d_openim(std::int64_t& num, std::string_view file, Idat& idat, std::int64_t& lbuf,
                  std::string_view status, std::string& type, std::int64_t& nx, std::int64_t& ny,
                  std::int64_t& nz, std::int64_t& i4lp) {
    if (nz < 1) nz = 1;
    if (i4lp < 1) i4lp = 1;
    std::string st = stripped(status);
    if (st.empty()) st = "UNKNOWN";
    // A pair that may be created needs its sizes in the header before openim runs; for "OLD" they
    // are taken from the file afterwards.
    if (st == "NEW" || st == "UNKNOWN") put_idat_img_size(idat, nx, ny, nz, i4lp, 1, 1);
    openim(num, file, idat, lbuf, st, type);
    if (num == 0) {
        say({"**ERROR: Cannot open 3D volume file " + trimmed(file), "         (INC3D_OPENIM)"});
        return;
    }
    // For other statuses the caller's sizes stay as passed; just "OLD" overwrites them with those
    // of the file.
    if (st != "OLD") return;
    nx = idat.idat(kIxlp);
    ny = idat.idat(kIylp);
    nz = idat.idat(kIzlp);
    i4lp = idat.idat(kI4lp);
    // A file of plain images counts as volumes of one section: kIfol = 99 gives nz = 1 and i4lp =
    // 100.
    if (nz <= 1) {
        nz = 1;
        i4lp = idat.idat(kIfol) + 1;
        put_idat_img_size(idat, nx, ny, 1, i4lp, 1, 1);
    } else if (i4lp <= 1) {
        // Volumes without a usable count are taken as a single volume, and the higher counts are
        // set to agree.
        i4lp = 1;
        idat.idat(kI4lp) = 1;
        idat.idat(kI5lp) = 1;
        idat.idat(kI6lp) = 1;
    }
}

void inc3d_closeim(std::int64_t& num, Idat& idat) { closeim(num, idat); }

// ---- Ranges ---------------------------------------------------------------------------------------

void checkup_3d(const Idat& idat, std::string_view type, std::int64_t& first3d, std::int64_t& last3d,
                std::int64_t& first2d, std::int64_t& last2d, std::int64_t& all2d, std::int64_t& nx,
                std::int64_t& ny, std::int64_t& nz, std::int64_t& i4lp, std::int64_t& i5lp, bool& is_comp) {
    // Either the type asked for or the type stored is enough to make the data complex.
    is_comp = comp_type(type) || comp_type(header_type(idat));
    std::int64_t i6lp = 0;
    get_idat_img_size(idat, nx, ny, nz, i4lp, i5lp, i6lp);
    if (i4lp < 1) i4lp = 1;
    if (i5lp < 1) i5lp = 1;
    const std::int64_t stored = idat.idat(kIfol) == kMax ? kMax : idat.idat(kIfol) + 1;
    auto warn = [](const char* head, std::int64_t f, std::int64_t l) {
        say({head, "           corrected to " + num_text(f) + "," + num_text(l)});
        write_empty(kOut);
    };
    if (nz > 1) {
        all2d = stored;
        const bool first_given = first3d > 0, last_given = last3d > 0;
        // Values below 1 mean "not given". For 5 volumes, (0, 0) becomes 1 to 5, (3, 0) just
        // volume 3, (0, 4) becomes 1 to 4, and (4, 9) becomes 4 to 5 with a warning.
        const std::int64_t want_first = first_given ? first3d : 1;
        const std::int64_t want_last = first_given ? last3d : (last3d < 1 ? i4lp : last3d);
        const std::int64_t f = std::min(i4lp, want_first);
        const std::int64_t l = std::max(f, std::min(i4lp, want_last));
        // A default that was filled in is no correction, so the warning is limited to changes in
        // numbers the caller gave.
        const bool changed = (first_given && !last_given && f != want_first) ||
                             (last_given && (f != want_first || l != want_last));
        first3d = f;
        last3d = l;
        // Volumes 2 to 3 of 10 sections each cover locations 11 to 30.
        first2d = first_section(f, nz);
        last2d = mul_sat(nz, l);
        if (changed) warn("**WARNING: Incorrect 3D location numbers", f, l);
        return;
    }
    nz = 1;
    // In a file of single sections a range given as volumes wins over the 2D range if either of
    // its ends is nonzero. It is copied before the 3D numbers are reset to 1.
    const bool from3d = first3d != 0 || last3d != 0;
    const std::int64_t want_first = from3d ? first3d : first2d;
    const std::int64_t want_last = from3d ? last3d : last2d;
    first3d = 1;
    last3d = 1;
    const std::int64_t m = stored;
    all2d = m;
    i4lp = m;
    const bool first_given = want_first >= 1, last_given = want_last >= 1;
    const std::int64_t wf = first_given ? want_first : 1;
    // With 100 locations, (0, 0) selects 1 to 100, (20, 0) only 20, and (90, 120) becomes 90 to
    // 100 with a warning.
    const std::int64_t wl = !first_given && !last_given ? m : want_last;
    const std::int64_t f = std::min(m, wf);
    const std::int64_t l = std::max(f, std::min(m, wl));
    const bool changed = (first_given && last_given && (f != want_first || l != want_last)) ||
                         (first_given && !last_given && f != want_first) ||
                         (!first_given && last_given && l != want_last);
    first2d = f;
    last2d = l;
    if (changed) warn("**WARNING: Incorrect location numbers", f, l);
}

void checkout_3d(Idat& idat, std::string_view type, bool& is_comp, const std::int64_t& first3d,
                 const std::int64_t& last3d, std::int64_t& first, std::int64_t& last3d_out,
                 const std::int64_t& first2d, const std::int64_t& last2d, std::int64_t& first2d_out,
                 std::int64_t& last2d_out, std::int64_t& nx, std::int64_t& ny, std::int64_t& nz,
                 std::int64_t& i4lp, std::int64_t& i5lp, std::int64_t& ierr) {
    std::int64_t fnx = 0, fny = 0, fnz = 0, fi4 = 0, fi5 = 0, fi6 = 0;
    get_idat_img_size(idat, fnx, fny, fnz, fi4, fi5, fi6);
    // A size below 1 takes the file's value and so cannot cause a mismatch.
    const std::int64_t wnx = nx < 1 ? fnx : nx, wny = ny < 1 ? fny : ny, wnz = nz < 1 ? fnz : nz;
    // Saved here because i4lp is overwritten with the file's count before the final maximum is
    // formed.
    const std::int64_t wi4 = i4lp;
    const bool volumes = fnz > 1;
    std::int64_t last_location = 0;
    bool mismatch = false;
    if (volumes) {
        // One past the last volume is the furthest start allowed, so no gap can arise: with 4
        // volumes a request for 9 becomes 5.
        const std::int64_t top = std::max<std::int64_t>(fi4, 0) == kMax ? kMax : std::max<std::int64_t>(fi4, 0) + 1;
        first = std::clamp<std::int64_t>(first, 1, top);
        // The output range keeps the length of the input range. Input 3 to 5 written from volume 4
        // ends at 6, which for 10 sections a volume means locations 31 to 60.
        last3d_out = std::max(first, first + (last3d - first3d));
        first2d_out = first_section(first, fnz);
        last2d_out = mul_sat(fnz, last3d_out);
        last_location = last3d_out;
        mismatch = wnx != fnx || wny != fny || wnz != fnz;
    } else {
        // Without volumes, first is a 2D location. It has to be read before the next line resets
        // it, and it has no upper limit here.
        first2d_out = std::max<std::int64_t>(1, first);
        first = 1;
        last3d_out = 1;
        last2d_out = std::max(first2d_out, first2d_out + (last2d - first2d));
        last_location = last2d_out;
        mismatch = wnx != fnx || wny != fny;
    }
    // The file's sizes are handed back even on a mismatch, so the caller gets them together with
    // ierr 1; the header is then left unchanged.
    nx = fnx;
    ny = fny;
    nz = fnz;
    i4lp = fi4;
    i5lp = fi5;
    if (mismatch) {
        const std::string z_old = volumes ? " Z = " + num_text(fnz) : "";
        const std::string z_new = volumes ? " Z = " + num_text(wnz) : "";
        say({"**ERROR: Dimensions of old image(s) in output file", "         and new images must be the same",
             "         \"Old\" dimensions: X = " + num_text(fnx) + " Y = " + num_text(fny) + z_old,
             "         \"New\" dimensions: X = " + num_text(wnx) + " Y = " + num_text(wny) + z_new});
        ierr = 1;
        return;
    }
    // The count can grow but not shrink: 4 volumes in the file, a last output volume of 6 and no
    // wish of the caller give 6. For single sections the last location plays the same part.
    i4lp = std::max({fi4, last_location, wi4});
    if (!volumes) nz = 1;
    i5lp = std::max<std::int64_t>(fi5, 1);
    put_idat_img_size(idat, nx, ny, nz, i4lp, i5lp, std::max<std::int64_t>(fi6, 1));
    is_comp = comp_type(type) || comp_type(header_type(idat));
    ierr = 0;
}

// ---- Reading --------------------------------------------------------------------------------------

void inc3d_read_head(std::int64_t& num, const std::int64_t& loc3d, Idat& idat, std::string& type,
                     std::string& name, std::string& history) {
    // The section count is taken from the header passed in, before the read replaces it. It must
    // therefore already describe this file, or the wrong location is read.
    const std::int64_t loc = first_section(loc3d, std::max<std::int64_t>(idat.idat(kIzlp), 1));
    read_head_at(num, loc, idat, type, name, history, "**ERROR: Cannot read header (INC3D_READ_HEAD)");
    if (num != 0 && idat.idat(kIzlp) < 1) idat.idat(kIzlp) = 1;
}

void inc3d_read_dens3d(std::int64_t& num, const std::int64_t& loc3d, std::string_view type, const Idat& idat,
                       std::span<double> dens) {
    // The header supplies both the section size and the number of sections, so nz must be that of
    // the stored volumes.
    const std::int64_t nz = std::max<std::int64_t>(idat.idat(kIzlp), 1);
    read_sections(num, first_section(loc3d, nz), nz, type, idat, dens, "INC3D_READ_DENS3D",
                  "**ERROR: Cannot read densities (INC3D_READ_DENS3D)");
}

void inc3d_read_head_and_dens3d(std::int64_t& num, Idat& idat, const std::int64_t& loc3d, std::span<double> dens,
                                std::string& type, std::string& name, std::string& history) {
    // The header goes first because it delivers the type and sizes that the density read depends
    // on. If it fails, dens is not touched.
    inc3d_read_head(num, loc3d, idat, type, name, history);
    if (num == 0) {
        say({"**ERROR: Cannot read header (INC3D_READ_HEAD_AND_DENS3D)"});
        return;
    }
    inc3d_read_dens3d(num, loc3d, type, idat, dens);
    if (num == 0) say({"**ERROR: Cannot read densities (INC3D_READ_HEAD_AND_DENS3D)"});
}

// ---- Writing --------------------------------------------------------------------------------------

void inc3d_write_dens3d(std::int64_t& num, const std::int64_t& loc3d, std::string_view type, Idat& idat,
                        const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                        std::span<const double> dens) {
    const std::int64_t z = std::max<std::int64_t>(nz, 1);
    // Sizes and type must be in the header before write_sections, which takes its section length
    // from there. They are entered even when num is 0.
    put_idat_img_size_3d(idat, nx, ny, z);
    put_into_idat_type(idat, type);
    if (num != 0) write_sections(num, first_section(loc3d, z), z, idat, dens, "INC3D_WRITE_DENS3D");
    if (num == 0) {
        say({"**ERROR: Cannot dump densities (INC3D_WRITE_DENS3D)"});
        num = 0;
    }
}

void inc3d_write_head(std::int64_t& num, const std::int64_t& loc3d, Idat& idat, std::string_view type,
                      std::string_view name, std::string_view progdat, std::string_view status,
                      std::string_view history) {
    // A header is written for every section of the volume, so kIzlp must match the densities
    // written with it.
    const std::int64_t nz = std::max<std::int64_t>(idat.idat(kIzlp), 1);
    inc3d_io_detail::write_heads(num, first_section(loc3d, nz), nz, idat, type, name, progdat, status, history);
}

void inc3d_write_head_and_dens3d(std::int64_t& num, Idat& idat, const std::int64_t& loc3d,
                                 std::span<const double> dens, std::string_view progdat, std::string_view status,
                                 std::string_view type, std::string_view name, std::string_view history) {
    // The sizes are copied out first, because the density step rewrites these header entries.
    const std::int64_t nx = idat.idat(kIxlp), ny = idat.idat(kIylp);
    const std::int64_t nz = std::max<std::int64_t>(idat.idat(kIzlp), 1);
    // Headers follow only after all densities of the volume are written; a density failure returns
    // before any header is tried.
    inc3d_write_dens3d(num, loc3d, type, idat, nx, ny, nz, dens);
    if (num == 0) {
        say({"**ERROR: Cannot dump densities (INC3D_WRITE_HEAD_AND_DENS3D)"});
        return;
    }
    inc3d_write_head(num, loc3d, idat, type, name, progdat, status, history);
    if (num == 0) say({"**ERROR: Cannot dump header (INC3D_WRITE_HEAD_AND_DENS3D)"});
}

// ---- One-call routines ----------------------------------------------------------------------------

void inc3d_open_grab3d_close(std::int64_t& num, std::string_view file, std::string_view status, std::string& type,
                             Idat& idat, const std::int64_t& loc3d, std::int64_t& nx, std::int64_t& ny,
                             std::int64_t& nz, std::span<double> dens, std::string& name, std::string& history) {
    (void)status;
    // The last argument keeps loc3d a volume number, not a section number.
    inc3d_io_detail::grab(num, file, type, idat, loc3d, nx, ny, nz, dens, name, history, false);
}

void inc3d_open_save3d_close(std::int64_t& num, std::string_view file, std::string_view status,
                             std::string_view type, const Idat& idat, const std::int64_t& loc3d,
                             const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                             std::span<const double> dens, std::string_view name, std::string_view history,
                             std::string_view progdat) {
    const std::string tail = "         (INC3D_OPEN_SAVE3D_CLOSE)";
    auto dump_failed = [&]() {
        say({"**ERROR: Cannot dump 3D volume to " + trimmed(file) + "," + num_text(loc3d), tail});
        num = 0;
    };
    // From volume 2 on the earlier volumes must already be there, so the caller's status is
    // overridden. A status shorter than three characters falls back to "UNKNOWN".
    std::string st = loc3d >= 2 ? std::string("OLD") : stripped(status);
    if (st.size() < 3) st = "UNKNOWN";

    // The caller's header is constant, while opening and writing change theirs, so the work is
    // done on a private one with texts of full length.
    Idat own;
    std::string own_name(kIdatTitleChars, ' '), own_history(kIdatHistoryChars, ' ');
    takeover(idat, name, history, own, own_name, own_history);
    // Has to be asked before opening, which may itself create the pair.
    const bool created = st != "OLD" && pair_absent(file);
    std::int64_t onx = nx, ony = ny, onz = std::max<std::int64_t>(nz, 1), oi4 = 1, lbuf = 0;
    std::string otype = fixed(type, 4);
    inc3d_openim(num, file, own, lbuf, st, otype, onx, ony, onz, oi4);
    if (num == 0) {
        say({"**ERROR: Cannot open 3D volume file " + trimmed(file), tail});
        return;
    }
    // A snapshot for closing an existing file with its old counts if the save fails later.
    const Idat opened = own;
    const std::int64_t z = std::max<std::int64_t>(nz, 1);
    if (st == "OLD") {
        // The volume must be one of the file's kind, and the file must not be left with a gap.
        const std::int64_t fz = std::max<std::int64_t>(own.idat(kIzlp), 1);
        const bool fits = own.idat(kIxlp) == nx && own.idat(kIylp) == ny && fz == z &&
                          trimmed(otype) == trimmed(fixed(type, 4));
        // With 4 volumes in the file, volume 5 may be appended or an earlier one replaced, but 6
        // is refused.
        const bool adjoins = loc3d <= (oi4 == kMax ? kMax : oi4 + 1);
        if (!fits || !adjoins) {
            if (!fits) {
                say({"**ERROR: Volume does not fit the volumes of the file (INC3D_OPEN_SAVE3D_CLOSE)",
                     "         File:   X = " + num_text(own.idat(kIxlp)) + " Y = " + num_text(own.idat(kIylp)) +
                         " Z = " + num_text(fz) + " TYPE = " + trimmed(otype),
                     "         Volume: X = " + num_text(nx) + " Y = " + num_text(ny) + " Z = " + num_text(z) +
                         " TYPE = " + trimmed(fixed(type, 4))});
            } else {
                say({"**ERROR: Volume " + num_text(loc3d) + " would leave a gap after the " + num_text(oi4) +
                     " volume(s) of the file (INC3D_OPEN_SAVE3D_CLOSE)"});
            }
            close_after_failure(num, own, opened, false, file);
            dump_failed();
            return;
        }
    }
    // Repeated because opening an existing file puts that file's header into own; what gets
    // written should be based on the caller's header and texts.
    takeover(idat, name, history, own, own_name, own_history);
    const std::int64_t unit = num;
    inc3d_write_head_and_dens3d(num, own, loc3d, dens, progdat, st, fixed(type, 4), own_name, own_history);
    if (num == 0) {
        close_after_failure(unit, own, opened, created, file);
        dump_failed();
        return;
    }
    // The header is closed with loc3d as the last volume: volume 3 of 10 sections gives 30
    // locations and 3 volumes.
    own.idat(kImn) = mul_sat(loc3d, z);
    own.idat(kI4lp) = loc3d;
    std::int64_t u = unit;
    closeim(u, own);
    // A zero in the copied unit means that the close failed. A pair created by this call is then
    // removed, while an older one stays.
    if (u == 0) {
        if (created) {
            std::int64_t ierr = 0;
            delete_image_files(trimmed(file), ierr);
        }
        dump_failed();
    }
}

void inc3d_open_preset_4d_close(std::int64_t& num, std::string_view file, std::string_view status,
                                std::string_view type, Idat& idat, const std::int64_t& nx, const std::int64_t& ny,
                                const std::int64_t& nz, const std::int64_t& i4lp, std::span<const double> dens,
                                std::string_view name, std::string_view history, std::string_view progdat) {
    const std::string tail = "         (INC3D_OPEN_PRESET_4D_CLOSE)";
    std::string st = stripped(status);
    if (st.empty()) st = "UNKNOWN";
    // With "OPEN" the caller supplies num and an idat that already holds the sizes. The pair is
    // not opened here, and it is neither closed nor deleted, even after a failure.
    const bool keep_open = st == "OPEN";
    bool created = false;
    Idat opened;
    std::string otype = fixed(type, 4);
    if (!keep_open) {
        idat = Idat{};
        created = st != "OLD" && pair_absent(file);
        std::int64_t onx = nx, ony = ny, onz = nz, oi4 = i4lp, lbuf = 0;
        inc3d_openim(num, file, idat, lbuf, st, otype, onx, ony, onz, oi4);
        if (num == 0) {
            say({"**ERROR: Cannot open 3D volume file " + trimmed(file), tail});
            return;
        }
        opened = idat;
    }
    const std::int64_t unit = num;
    const std::string& write_status = st;
    // The same densities go into each volume from 1 to i4lp; a count below 1 writes nothing.
    // Volume size comes from idat, not from the nx, ny, nz arguments.
    for (std::int64_t v = 1; v <= i4lp; ++v) {
        inc3d_write_head_and_dens3d(num, idat, v, dens, progdat, write_status, fixed(type, 4), name, history);
        if (num == 0) {
            say({"**ERROR: Cannot dump 3D volume to " + trimmed(file) + "," + num_text(v), tail});
            if (!keep_open) close_after_failure(unit, idat, opened, created, file);
            return;
        }
    }
    if (keep_open) return;
    const std::int64_t z = std::max<std::int64_t>(idat.idat(kIzlp), 1);
    idat.idat(kI4lp) = i4lp;
    // The total covers all volumes: 4 of 10 sections make 40. A count below 1 is taken as one
    // volume here.
    idat.idat(kImn) = mul_sat(std::max<std::int64_t>(i4lp, 1), z);
    std::int64_t u = num;
    closeim(u, idat);
    // As num keeps its value through the close, it has to be cleared by hand when the copy comes
    // back as 0.
    if (u == 0) {
        if (created) {
            std::int64_t ierr = 0;
            delete_image_files(trimmed(file), ierr);
        }
        say({"**ERROR: Cannot dump 3D volume to " + trimmed(file) + "," + num_text(i4lp), tail});
        num = 0;
    }
}

void inc3d_save3d(std::string_view file, std::span<const double> dens, const std::int64_t& nx,
                  const std::int64_t& ny, const std::int64_t& nz, std::string_view type) {
    // A blank file name still produces output, under a fixed name; that name also serves as the
    // title, cut or padded to the title length.
    const std::string name = len_ch(file) == 0 ? std::string("DEBUG_VOLUME") : trimmed(file);
    const Idat cleared;
    const std::string image_name = fixed(name, kIdatTitleChars);
    const std::string history(kIdatHistoryChars, ' ');
    std::int64_t num = 0;
    // Volume number 1 lets the "UNKNOWN" status stand, since higher numbers force "OLD". The unit
    // stays local, so the caller learns of a failure only from the messages.
    inc3d_open_save3d_close(num, name, "UNKNOWN", type, cleared, 1, nx, ny, nz, dens, image_name, history,
                            "INC3D_SAVE3D");
    if (num == 0) say({"**ERROR: Cannot dump 3D volume to " + name + ",1", "         (INC3D_SAVE3D)"});
}

}  // namespace kx
