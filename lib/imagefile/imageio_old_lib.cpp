// Line-by-line image input and output of the older programs, location ranges, the volume
// structure of a copy and the inheritance of an output header.
#include "imagefile/imageio_old_lib.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "fft/incfftlib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"

namespace kx {

namespace {

// Output unit that write_empty and write_free get for the messages here.
constexpr std::int64_t kOut = 6;

// Slot numbers as idat.idat() takes them. The run-time slots 94 to 99 fall in the gap between the
// runs 70-93 and 100-199 of takeover, so the reading and writing state of an input never reaches
// an output header.
constexpr std::int64_t kImn = 1, kIfol = 2, kIerror = 3, kNblocks = 4, kIxlp = 13, kIylp = 14,
                       kReadim = 94, kWritim = 95, kNum = 96, kNumhead = 97, kLbuf = 98, kReadonly = 99;

// integer_to_text writes into a fixed field and reports the length used. 24 characters hold every
// 64-bit value, which needs at most 20 with its sign; std::to_string steps in if the conversion
// still reports an error.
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

// One message: an empty line, then each line in free form.
void say(std::initializer_list<std::string> lines) {
    write_empty(kOut);
    for (const std::string& line : lines) write_free(kOut, line);
}

// text into out, blank-padded or cut at out's size.
void put_text(std::string& out, std::string_view text) {
    // The size of out never changes, so a fixed-width header string keeps its width. Since the
    // blanks go in before the copy, text must not be a view of out itself.
    const std::size_t n = std::min(out.size(), text.size());
    std::fill(out.begin(), out.end(), ' ');
    std::copy_n(text.begin(), n, out.begin());
}

std::string idat_type_text(const Idat& idat) {
    std::string type(4, ' ');
    get_from_idat_type(idat, type);
    return type;
}

// substr cuts a longer type to 4 characters and takes a shorter one as it is, without throwing.
bool is_comp(std::string_view type) { return element_type_of(type.substr(0, 4)) == ElementType::kComp; }

// The shape of the current location as the line entries see it.
struct Lines {
    std::string type;          // TYPE of the header (4 characters)
    std::int64_t nlines = 0;   // IXLP
    std::int64_t pixels = 0;   // IYLP: pixels a line
    std::int64_t length = 0;   // L: values a line (2 x IYLP for COMP)
    std::int64_t section = 0;  // values a section
    // Selects the complex or the real exchange in sectorize.
    bool comp = false;
    bool line_mode = false;    // LBUF -1: the caller's array holds one line
};

// The shape from idat; false after a message naming `routine` when the sizes or the type
// cannot describe a section.
bool lines_of(const Idat& idat, const char* routine, Lines& s) {
    s.type = idat_type_text(idat);
    s.nlines = idat.idat(kIxlp);
    s.pixels = idat.idat(kIylp);
    s.comp = element_type_of(s.type) == ElementType::kComp;
    s.line_mode = idat.idat(kLbuf) == -1;
    // Fills s.section as well as checking the sizes, so the fields below it are usable only after
    // a true result.
    if (!section_element_count(s.nlines, s.pixels, s.type, s.section)) {
        say({"**ERROR: Incorrect image size or type in header (" + std::string(routine) + ")",
             "         IXLP, IYLP = " + num_text(s.nlines) + ", " + num_text(s.pixels) + "   TYPE = " +
                 trimmed(s.type)});
        return false;
    }
    // Taken from the section count so that both always agree: 64 lines of 64 COMP pixels make 8192
    // values a section and 128 a line. The division needs the non-zero line count that the check
    // above has to ensure.
    s.length = s.section / s.nlines;
    return true;
}

bool line_number_ok(std::int64_t lineno, const Lines& s, const char* routine) {
    if (lineno >= 1 && lineno <= s.nlines) return true;
    say({"**ERROR: Incorrect line number (" + std::string(routine) + ")",
         "         Line number     = " + num_text(lineno),
         "         Lines (IXLP)    = " + num_text(s.nlines)});
    return false;
}

bool room_ok(std::size_t room, std::int64_t needed, const char* routine) {
    // The cast makes the comparison unsigned on both sides; a negative count would turn into a
    // huge one and be refused.
    if (static_cast<std::uint64_t>(needed) <= room) return true;
    say({"**ERROR: Data array too small (" + std::string(routine) + ")",
         "         Values requested = " + num_text(needed),
         "         Array size       = " + num_text(static_cast<std::int64_t>(room))});
    return false;
}

// First element (from 1) of line lineno of location loc in the data file; false on overflow or
// a location below 1.
bool line_element_position(std::int64_t loc, std::int64_t lineno, const Lines& s, std::int64_t& position) {
    std::int64_t start = 0, offset = 0;
    if (!data_element_position(loc, s.section, start)) return false;
    if (__builtin_mul_overflow(lineno - 1, s.length, &offset)) return false;
    return !__builtin_add_overflow(start, offset, &position);
}

// Origin conversion of `nlines` lines of the layout s in place.
void sectorize(std::span<double> data, std::int64_t nlines, const Lines& s, bool forward) {
    // Both routines get the line length in pixels, not in values, so s.length would be twice too
    // long for COMP. nlines is a separate argument because line mode converts a single line of a
    // larger section.
    if (s.comp) {
        inc2d_sectorize_1d_comp(data, nlines, s.pixels, forward);
    } else {
        inc2d_sectorize_1d_real(data, nlines, s.pixels, forward);
    }
}

}  // namespace

// ---- Line input and output ----------------------------------------------------------------------

void rdatim(std::int64_t& num, Idat& idat, const std::int64_t& loc, const bool& is_void, const bool&,
            std::string& type, std::string& name, std::string& history) {
    idat.idat(kImn) = loc;
    if (!is_void) {
        // read_head fills the whole header, including slots that belong to the caller's session
        // rather than to the file, so these are noted first. IMN already holds loc here; the
        // restore therefore gives the new location, not the previous one.
        const std::array<std::int64_t, 5> noted = {idat.idat(kImn), idat.idat(kNum), idat.idat(kNumhead),
                                                   idat.idat(kLbuf), idat.idat(kReadonly)};
        read_head(num, loc, idat, type, name, history);
        if (num == 0) {
            say({"**ERROR: Cannot read header (RDATIM)"});
            return;
        }
        idat.idat(kImn) = noted[0];
        idat.idat(kNum) = noted[1];
        idat.idat(kNumhead) = noted[2];
        idat.idat(kLbuf) = noted[3];
        idat.idat(kReadonly) = noted[4];
    }
    // A new current location: neither its section nor data written for it are in the array.
    idat.idat(kReadim) = 0;
    // A zero here is what later makes wdatim send out the data of this location, if writim has not
    // done so by then.
    idat.idat(kWritim) = 0;
    // Tested with is_void too, so a flag left in the caller's own header also stops a location
    // that is about to be written. Without is_void it is the flag that read_head has just
    // delivered.
    if (idat.idat(kIerror) != 0) {
        say({"**ERROR: Error flag found (RDATIM)", "         Flag = " + num_text(idat.idat(kIerror))});
        num = 0;
        return;
    }
    // Applies only to a header that came from the file; with is_void the angles in idat stay as
    // the caller set them.
    if (!is_void) idat_old_header_angles(idat);
}

void readim(std::int64_t& num, std::span<double> dens, const std::int64_t& lineno, Idat& idat, const bool&,
            const bool& ft, std::int64_t& first, std::int64_t& last) {
    // The location comes from the header and not from an argument, so rdatim has to be called
    // first for each new location.
    const std::int64_t loc = idat.idat(kImn);
    const std::string failed = "**ERROR: Cannot read image data of loc # " + num_text(loc) + " (READIM)";
    Lines s;
    // The order matters: the line and room checks use the shape that lines_of fills in. Line mode
    // asks for room for one line only, section mode for the whole section even if a single line is
    // wanted.
    if (!lines_of(idat, "READIM", s) || !line_number_ok(lineno, s, "READIM") ||
        !room_ok(dens.size(), s.line_mode ? s.length : s.section, "READIM")) {
        say({failed});
        num = 0;
        return;
    }
    const bool is_unsigned = element_type_of(s.type) == ElementType::kPack;
    if (s.line_mode) {
        std::int64_t start = 0;
        // Catches an IMN that was never set as well as a position that overflows; both give the
        // same message.
        if (loc < 1 || !line_element_position(loc, lineno, s, start)) {
            say({"**ERROR: No location specified (READIM)", failed});
            num = 0;
            return;
        }
        // The reader gets a local copy that it may change; the slot receives the result only after
        // a successful read.
        std::int64_t realtype = idat.idat(kIdatSlotRealtype);
        read_real_data_from_file(num, dens, s.length, s.type, is_unsigned, realtype, start, false);
        if (num == 0) {
            say({failed});
            return;
        }
        // A number format that had to be taken as the local one is warned about once a location,
        // not once a line.
        idat.idat(kIdatSlotRealtype) = realtype;
        first = 1;
        last = s.length;
        if (ft) sectorize(dens.first(static_cast<std::size_t>(s.length)), 1, s, true);
        return;
    }
    if (idat.idat(kReadim) == 0 || lineno == 1) {
        // Cleared before the read, so that after a failure a later line cannot be delivered from a
        // half-filled array.
        idat.idat(kReadim) = 0;
        read_imag(num, loc, s.type, idat, dens);
        if (num == 0) {
            say({failed});
            return;
        }
        // The whole section is brought into the caller's layout at once, so that a line
        // delivered again from the array is the same line.
        if (ft) sectorize(dens.first(static_cast<std::size_t>(s.section)), s.nlines, s, true);
        // Set only after the exchange. The array now has the layout chosen by this call's ft;
        // another ft on a later line has no effect until the section is read again.
        idat.idat(kReadim) = 1;
    }
    first = (lineno - 1) * s.length + 1;
    last = first + s.length - 1;
}

void writim(std::int64_t& num, std::span<const double> dens, const std::int64_t& lineno, Idat& idat,
            const bool&, const bool& ft) {
    const std::int64_t loc = idat.idat(kImn);
    Lines s;
    // These checks run for every line, so in section mode a wrong line number or a short array is
    // reported before the last line is due.
    if (!lines_of(idat, "WRITIM", s) || !line_number_ok(lineno, s, "WRITIM") ||
        !room_ok(dens.size(), s.line_mode ? s.length : s.section, "WRITIM")) {
        say({"**ERROR: Cannot write image data of loc # " + num_text(loc) + " (WRITIM)"});
        num = 0;
        return;
    }
    if (s.line_mode) {
        std::int64_t start = 0;
        if (loc < 1 || !line_element_position(loc, lineno, s, start)) {
            say({"**ERROR: No location specified (WRITIM)",
                 "**ERROR: Cannot write image data of loc # " + num_text(loc) + " (WRITIM)"});
            num = 0;
            return;
        }
        std::span<const double> line = dens.first(static_cast<std::size_t>(s.length));
        // Declared outside the if because line may view it until the write below is done.
        std::vector<double> copy;
        if (ft) {
            copy.assign(line.begin(), line.end());
            sectorize(copy, 1, s, false);
            line = copy;
        }
        const bool is_unsigned = element_type_of(s.type) == ElementType::kPack;
        std::int64_t realtype = idat.idat(kIdatSlotRealtype);
        write_real_data_to_file(num, line, s.length, s.type, is_unsigned, realtype, start);
        if (num == 0) {
            say({"**ERROR: Cannot write image data of loc # " + num_text(loc) + " (WRITIM)"});
            return;
        }
        idat.idat(kIdatSlotRealtype) = realtype;
        // One written line is enough to set this, after which wdatim writes only the header. In
        // line mode the caller must therefore have written every line itself.
        idat.idat(kWritim) = 1;
        return;
    }
    // Section mode: the section goes out with its last line.
    if (lineno != s.nlines) return;
    // By now the caller must have filled all lines of dens. The calls for the other lines wrote
    // nothing and left num as it was, so their order is free.
    std::span<const double> section = dens.first(static_cast<std::size_t>(s.section));
    std::vector<double> copy;
    if (ft) {
        // std::copy does not enlarge its target, so copy must have its full size of s.section
        // values before the next step.
        ea_alloc(copy, s.section, "DENS", "WRITIM");
        std::copy(section.begin(), section.end(), copy.begin());
        sectorize(copy, s.nlines, s, false);
        section = copy;
    }
    write_imag(num, loc, idat, section);
    if (num == 0) {
        write_empty(kOut);
        say({"**ERROR: Cannot dump image data (WRITIM)"});
        return;
    }
    idat.idat(kWritim) = 1;
}

void wdatim(std::int64_t& num, Idat& idat, const std::int64_t& loc, std::string_view progdat,
            std::string_view status, std::string_view history, std::span<const double> dens, const bool& encode,
            const bool& ft, std::string_view type, std::string_view name) {
    // The test looks at the NUM slot of the header, not at the argument num. Passing line IXLP
    // makes writim send the whole section in section mode; in line mode dens is taken as that last
    // line alone.
    if (idat.idat(kWritim) == 0 && idat.idat(kNum) != 0) {
        writim(num, dens, idat.idat(kIxlp), idat, encode, ft);
        if (num != 0) idat.idat(kWritim) = 1;
    }
    // write_head gets idat to work on, so the caller's values are noted here and put back whether
    // it succeeds or not.
    const std::array<std::int64_t, 5> noted = {idat.idat(kImn), idat.idat(kNblocks), idat.idat(kNum),
                                               idat.idat(kNumhead), idat.idat(kReadonly)};
    write_head(num, loc, idat, type, name, progdat, status, history);
    if (num == 0) say({"**ERROR: Cannot write image data (WDATIM)"});
    idat.idat(kImn) = noted[0];
    idat.idat(kNblocks) = noted[1];
    idat.idat(kNum) = noted[2];
    idat.idat(kNumhead) = noted[3];
    idat.idat(kReadonly) = noted[4];
}

void newlin(const std::int64_t& n, const Idat& idat, std::int64_t& first, std::int64_t& last) {
    std::int64_t length = idat.idat(kIylp);
    if (is_comp(idat_type_text(idat))) length *= 2;
    if (idat.idat(kLbuf) == -1) {
        first = 1;
        last = length;
    } else {
        first = (n - 1) * length + 1;
        last = n * length;
    }
}

// ---- Location ranges ----------------------------------------------------------------------------

void checkloc(std::int64_t& first, std::int64_t& last, const Idat& idat) {
    // IFOL counts the locations after the first one: 9 means 10 locations. It must not be
    // negative, or the range would be cut below location 1.
    const std::int64_t n = idat.idat(kIfol) + 1;
    const std::int64_t first0 = first, last0 = last;
    if (first == 0 && last == 0) {
        first = 1;
        last = n;
    } else if (first <= 0) {
        first = 1;
    }
    // first is cut before last is raised to it. With 10 locations, 12,15 becomes 10,10; 4,0
    // becomes 4,4; 0,5 becomes 1,5.
    first = std::min(first, n);
    last = std::min(std::max(last, first), n);
    // The shorthand forms are not errors: 0,0 and a valid first with last 0 pass silently. With 10
    // locations, 12,0 does warn, because first itself had to change.
    const bool quiet = (first0 == 0 && last0 == 0) || (first == first0 && last0 == 0) ||
                       (first == first0 && last == last0);
    if (quiet) return;
    say({"**WARNING: Incorrect location numbers", "           corrected to " + num_text(first) + "," + num_text(last)});
    write_empty(kOut);
}

void checkup(std::int64_t& first, std::int64_t& last, const Idat& idat, std::string_view type, bool& is_complex) {
    checkloc(first, last, idat);
    is_complex = is_comp(type) || is_comp(idat_type_text(idat));
}

void checkout(const std::int64_t& first_in, const std::int64_t& last_in, std::int64_t& first_out,
              std::int64_t& last_out) {
    if (first_out < 1) first_out = 1;
    // Input 5 to 8 with first_out 0 gives output 1 to 4. A reversed input range still yields one
    // location, since last_out cannot fall below first_out.
    last_out = std::max(first_out, first_out + last_in - first_in);
}

void checkout_2d_3d(const std::int64_t& first_in, const std::int64_t& last_in, std::int64_t& izlp_in, std::int64_t& i4lp_in,
                    const std::int64_t& nout_old, const std::int64_t& first_out, const std::int64_t& last_out,
                    std::int64_t& izlp_out, std::int64_t& i4lp_out, bool& update, const bool& same,
                    std::int64_t& ierr) {
    ierr = 0;
    update = false;
    // Redescribes the input as last_in single sections, directly in the caller's variables.
    auto as_stack = [&] {
        izlp_in = 1;
        i4lp_in = last_in;
    };
    // m only selects the wording of the last message line; no counts are changed here.
    auto do_not_fit = [&](std::int64_t m) {
        say({"**WARNING: Input and output locations do not fit", "           to create a 3D output file. Output will",
             m == 1 ? "           be converted to a 2D image" : "           be converted to a stack of 2D images"});
    };
    // This test comes first, so an output already marked as 2D stays 2D even for a volume input.
    // The counts need updating only when the copy reaches beyond the nout_old locations present.
    if (izlp_out == 1) {
        if (izlp_in > 1) {
            say({"**WARNING: Storing sections of the 3D volume in a", "           2D image file. Output will be a 2D image",
                 "           file (stack of 2D images)"});
            as_stack();
        }
        if (nout_old < last_out) {
            i4lp_out = last_out;
            update = true;
        } else {
            i4lp_out = nout_old;
            update = false;
        }
    } else if (izlp_in > 1) {
        // m is the number of locations after the copy, h the number of old ones left behind the
        // last one written.
        const std::int64_t m = std::max(nout_old, last_out);
        const std::int64_t h = std::max<std::int64_t>(0, nout_old - last_out);
        // The copy must start on a volume boundary, contain whole volumes and leave whole volumes
        // behind it. With 10 sections, output 11 to 30 and 40 old locations, all three remainders
        // are 0 and the output has 40 / 10 = 4 volumes; a start at 6 leaves remainder 5 and loses
        // the structure.
        if ((first_out - 1) % izlp_in != 0 || (last_out - first_out + 1) % izlp_in != 0 || h % izlp_in != 0) {
            do_not_fit(m);
            as_stack();
            i4lp_out = m;
            update = true;
        } else {
            // Each count is compared before it is overwritten, so update stays false when the
            // output already has this structure.
            if (izlp_out != izlp_in) update = true;
            izlp_out = izlp_in;
            const std::int64_t volumes = m / izlp_in;
            if (i4lp_out != volumes) update = true;
            i4lp_out = volumes;
        }
    } else if (izlp_out > 1) {
        if (nout_old < last_out) {
            const std::int64_t m = std::max(nout_old, last_out);
            if ((last_out - first_out + 1) % izlp_out != 0) {
                do_not_fit(2);
                as_stack();
                i4lp_out = m;
            } else {
                say({"**WARNING: Input 2D images are interpreted as 2D",
                     "           sections of a 3D volume. Output will be",
                     "           a file containing (multiple) 3D volumes"});
                i4lp_out += (last_in - first_in + 1) / izlp_out;
            }
            update = true;
        } else {
            // Sections replaced inside an existing volume file leave its counts as they are.
            update = false;
        }
    }
    // Has to come last, as the cases above still depend on the input's own section count.
    if (same) izlp_in = izlp_out;
}

// ---- Inheritance --------------------------------------------------------------------------------

void takeover(const Idat& idat_in, std::string_view name_in, std::string_view history_in, Idat& idat_out,
              std::string& name_out, std::string& history_out) {
    // The slots an output inherits, as runs of first and last slot.
    static constexpr std::array<std::array<std::int64_t, 2>, 8> kRuns = {
        {{12, 12}, {16, 17}, {20, 21}, {24, 29}, {50, 60}, {65, 67}, {70, 93}, {100, 199}}};
    for (const auto& run : kRuns) {
        // Both ends of a run are included, so {12, 12} copies exactly one slot.
        for (std::int64_t k = run[0]; k <= run[1]; ++k) idat_out.idat(k) = idat_in.idat(k);
    }
    put_text(name_out, name_in);
    put_text(history_out, history_in);
    // Runs after the copy and replaces only a 0; a format already noted stays.
    if (idat_out.idat(kIdatSlotRealtype) == 0) idat_out.idat(kIdatSlotRealtype) = kLocalRealType;
}

}  // namespace kx
