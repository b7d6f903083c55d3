// The SITUS format: header and density reader and writer.
#include "formats/em_situs_lib.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "formats/em_family_detail.h"
#include "imagefile/idat_lib.h"

namespace kx {

namespace {

// Reads and writes density volumes as text: one line with voxel size, origin and counts, then the
// densities, ten to a line. On import the header routine validates the counts and fills the import
// header, and the data routine rewinds the unit and finds its own way past the header line again.
// On export the header must be written before the data, as both simply append lines. Field parsing
// and number formatting are shared, so what is written here can be read back. The two line
// routines at the end work on a volume in memory and touch no file.
constexpr std::int64_t kOut = 6;
constexpr std::int64_t kMaxCount = 2147483647;
// Reader and writer share this value: the reader uses it to judge from the number of lines whether
// the volume can be complete.
constexpr std::int64_t kValuesPerLine = 10;

using family_detail::report;
using family_detail::trimmed;
using family_detail::put_fixed;

bool blank(const std::string& line) { return len_ch(line) == 0; }

// The carriage return counts as a separator, so lines with DOS line ends parse without a special
// case.
bool is_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\f' || c == '\v'; }

// One field in the Fortran number forms: sign, digits with an optional point, optional exponent
// (E or D).
bool parse_real_field(std::string_view f, double& value) {
    // A copy is needed because the exponent letter may have to be changed for std::from_chars.
    std::string t(f);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    }
    // Digits on either side of the point are enough, so "5." and ".5" pass, while "." or a lone
    // sign does not. Words such as "nan" and "inf" fail here too.
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
        // std::from_chars does not know the Fortran D exponent. "-1.5D+03" becomes "-1.5e+03" and
        // yields -1500.
        t[i] = 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t ed = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++ed;
        if (ed == 0) return false;
    }
    // Anything left over, as in "12abc", makes the whole field invalid instead of giving 12.
    if (i != t.size()) return false;
    const char* b = t.data();
    const char* e = t.data() + t.size();
    // std::from_chars accepts a leading minus but no leading plus.
    if (*b == '+') ++b;
    const auto r = std::from_chars(b, e, value);
    // A well-formed number beyond the range of a double, such as 1e999, is refused by the error
    // code.
    return r.ec == std::errc() && r.ptr == e && std::isfinite(value);
}

// The length of the file open on a text unit; -1 when it cannot be had.
std::int64_t text_file_size(std::int64_t unit) {
    std::FILE* fp = unit_stream(unit);
    if (fp == nullptr) return -1;
    struct stat st {};
    // Asks the system through the descriptor, which leaves the reading position of the stream
    // where it is.
    if (fstat(fileno(fp), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

// Reads up to and including the first non-blank line: 0 found, -1 end of file, 1 read error.
int skip_to_header(std::int64_t unit, std::string& line) {
    for (;;) {
        // On success `line` holds the header and the unit stands right behind it, ready for the
        // first density line. A negative status means the end of the file, a positive one a read
        // error.
        std::int64_t ios = 0;
        read_line_full(unit, line, ios);
        if (ios != 0) return ios < 0 ? -1 : 1;
        if (!blank(line)) return 0;
    }
}

// The product of three sizes, refused if a size is below 1 or the result overflows. `n` is
// meaningful only when true is returned: 80 x 100 x 50 gives 400000.
bool volume_count(std::int64_t ixlp, std::int64_t iylp, std::int64_t izlp, std::int64_t& n) {
    if (ixlp < 1 || iylp < 1 || izlp < 1) return false;
    return !__builtin_mul_overflow(ixlp, iylp, &n) && !__builtin_mul_overflow(n, izlp, &n);
}

}  // namespace

namespace situs_detail {

// Runs of separators count as one, so "1, 2" and "1,,2" both give two values, and an empty text
// gives none and succeeds. One bad field fails the whole text; `out` then holds the values before
// it.
bool parse_reals(std::string_view text, std::vector<double>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_separator(text[i])) ++i;
        if (i >= text.size()) break;
        std::size_t j = i;
        while (j < text.size() && !is_separator(text[j])) ++j;
        double v = 0.0;
        if (!parse_real_field(text.substr(i, j - i), v)) return false;
        out.push_back(v);
        i = j;
    }
    return true;
}

// Kept separate for float and double because std::to_chars gives the shortest text that reads back
// to the same value of that type: 0.1f becomes "0.1", but widened to double it would become
// "0.10000000149011612".
template <class T>
std::string real_text_of(T value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, r.ptr);
    // Whole numbers come out without a point, so 3 is written "3.0" to stay recognizable as a
    // real. The search for 'n' leaves "inf" and "nan" alone.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

std::string real_text(double value) { return real_text_of(value); }
std::string real_text(float value) { return real_text_of(value); }

}  // namespace situs_detail

void get_header_situs(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                      FormatHeaderBuffer& imp, std::string& text, const bool& print, std::int64_t& ierr) {
    ierr = 0;
    auto fail = [&]() {
        unit = 0;
        ierr = 1;
    };
    auto header_failed = [&]() {
        report({"**ERROR: Cannot read header from Situs input file (GET_HEADER_SITUS)"});
        fail();
    };
    // 1. The buffer is cleared.
    imp.clear();
    // 2. The first non-blank line.
    std::string line;
    if (skip_to_header(unit, line) != 0) return header_failed();
    // 3. Voxel size, origin and counts.
    std::vector<double> v;
    // The order is voxel size, origin x, y, z, then counts x, y, z. Further values on the line are
    // ignored.
    if (!situs_detail::parse_reals(line, v) || v.size() < 7) return header_failed();
    std::array<std::int64_t, 3> n{};
    for (std::size_t k = 0; k < 3; ++k) {
        // The counts were parsed as reals, so "100.0" is accepted and "100.5" refused. The
        // magnitude test keeps the conversion to an integer defined.
        const double c = v[4 + k];
        if (c != std::trunc(c) || std::fabs(c) > 9.0e18) return header_failed();
        n[k] = static_cast<std::int64_t>(c);
    }
    const std::int64_t nx = n[0], ny = n[1], nz = n[2];
    // Every value takes a character and a separator at least.
    std::int64_t count = 0;
    const std::int64_t fsize = text_file_size(unit);
    // The tests build on each other: `count` is compared only after volume_count has set it and
    // the file size is known. A file of 1000 bytes is allowed at most 501 values; the extra one
    // covers a last value without a separator behind it.
    if (nx > kMaxCount || ny > kMaxCount || nz > kMaxCount || !volume_count(ny, nx, nz, count) || fsize < 0 ||
        count > fsize / 2 + 1) {
        report({"**ERROR: Situs volume size does not fit the file (GET_HEADER_SITUS)",
                "         Number of voxels along x, y, z = " + std::to_string(nx) + ", " + std::to_string(ny) + ", " +
                    std::to_string(nz)});
        return fail();
    }
    // 4. The import header.
    put_idat_img_size_4d(imp.head, ny, nx, nz, 1);
    put_into_idat(imp.head, "IFOL", 0.0, nz - 1);
    put_into_idat(imp.head, "PIXSIZE", v[0], 0);
    // This mark tells put_header_situs that an origin is present, so an export to SITUS reproduces
    // it. The values are stored as y, x, z and must be read back in that order; in the example
    // above they are -20, -10, -30.
    imp.iword(kCarriedSitusValid) = 1;
    imp.set_rword(kCarriedSitusOrigin, v[2]);
    imp.set_rword(kCarriedSitusOrigin + 1, v[1]);
    imp.set_rword(kCarriedSitusOrigin + 2, v[3]);
    put_fixed(type, "REAL");
    is_unsigned = false;
    put_fixed(text, "");
    // 5. Print-out.
    if (print) {
        write_empty(kOut);
        write_free(kOut, "Header info from SITUS file");
        write_free(kOut, "---------------------------");
        write_empty(kOut);
        write_free(kOut, "Situs input image file      : " + trimmed(file));
        write_free(kOut, "Number of pixels per line   : " + std::to_string(nx));
        write_free(kOut, "Number of lines per image   : " + std::to_string(ny));
        write_free(kOut, "Number of sections          : " + std::to_string(nz));
    }
}

// Makes two passes: the first only counts lines, so that a file with too few is refused before
// `dens` is touched, and the second parses. If the second pass fails, `dens` keeps the values read
// so far.
void read_situs_data(std::int64_t& unit, std::span<double> dens, const std::int64_t& ixlp, const std::int64_t& iylp,
                     const std::int64_t& izlp, std::int64_t& ierr) {
    ierr = 0;
    auto fail = [&]() {
        unit = 0;
        ierr = 1;
    };
    std::int64_t total = 0;
    // Guards every later copy: with `total` inside the buffer, the running position can never pass
    // its end.
    if (!volume_count(ixlp, iylp, izlp, total) || total > static_cast<std::int64_t>(dens.size())) {
        report({"**ERROR: Wrong volume size for the Situs densities (READ_SITUS_DATA)",
                "         Number of voxels     = " + std::to_string(total)});
        return fail();
    }
    // 1. Up to the header line.
    std::string line;
    rewind_unit(unit);
    if (skip_to_header(unit, line) != 0) {
        report({"**ERROR: Cannot read Situs header line (READ_SITUS_DATA)"});
        return fail();
    }
    // 2. The non-blank lines behind it.
    std::int64_t lines = 0;
    for (;;) {
        std::int64_t ios = 0;
        read_line_full(unit, line, ios);
        // Any status other than 0 ends the count; a volume left incomplete by it is caught by the
        // line test or the second pass.
        if (ios != 0) break;
        if (!blank(line)) ++lines;
    }
    // 3. Enough lines for the volume.
    if (lines * kValuesPerLine < total) {
        report({"**ERROR: Number of Situs data lines and volume size do not fit (READ_SITUS_DATA)",
                "         Number of data lines = " + std::to_string(lines),
                "         Number of voxels     = " + std::to_string(total)});
        return fail();
    }
    // 4. The densities, line by line.
    rewind_unit(unit);
    if (skip_to_header(unit, line) != 0) {
        report({"**ERROR: Cannot read Situs header line (READ_SITUS_DATA)"});
        return fail();
    }
    std::vector<double> v;
    v.reserve(16);
    std::int64_t done = 0;
    std::int64_t used = 0;
    std::int64_t line_number = 0;
    // Ends as soon as the volume is full; whatever follows in the file is not parsed.
    while (done < total) {
        std::int64_t ios = 0;
        read_line_full(unit, line, ios);
        if (ios != 0 || used >= lines) {
            report({"**ERROR: Cannot read Situs density line (READ_SITUS_DATA)",
                    "         Values read = " + std::to_string(done) + " of " + std::to_string(total)});
            return fail();
        }
        ++line_number;
        if (blank(line)) continue;
        ++used;
        // Every line but the last must be full: 25 values are taken as 10, 10 and 5. The last line
        // may carry up to ten values, of which only the wanted ones are used.
        const std::int64_t want = std::min(kValuesPerLine, total - done);
        // A line holds ten values at most: more would be lost or misplaced.
        if (!situs_detail::parse_reals(line, v) || static_cast<std::int64_t>(v.size()) < want ||
            static_cast<std::int64_t>(v.size()) > kValuesPerLine) {
            report({"**ERROR: Cannot read densities from line array (READ_SITUS_DATA)",
                    "         Density line = " + std::to_string(used) + ", values expected = " + std::to_string(want)});
            return fail();
        }
        std::copy_n(v.begin(), want, dens.begin() + done);
        done += want;
    }
}

void put_header_situs(std::int64_t& unit, const FormatHeaderBuffer& imp, std::int64_t& ierr) {
    ierr = 0;
    std::int64_t ixlp = 0, iylp = 0, izlp = 0;
    get_idat_img_size_3d(imp.head, ixlp, iylp, izlp);
    // A section count of 0 is treated as one section, so the header never announces an empty
    // volume along z.
    izlp = std::max<std::int64_t>(izlp, 1);
    // 1. Voxel size.
    double voxel = 0.0;
    std::int64_t iv = 0;
    get_from_idat(imp.head, "PIXSIZE", voxel, iv);
    // Written as a negation so that a NaN falls back to the carried pixel size as well, along with
    // zero and negative values.
    if (!(voxel > 0.0)) voxel = imp.rword(kCarriedPixelSize);
    // 2. Origin.
    double x = 0.0, y = 0.0, z = 0.0;
    // The sources are tried in order of precision: an origin carried from a SITUS file, then one
    // carried from an MRC file, then the centre of the volume. The slots are read as y, x, z, as
    // get_header_situs stored them.
    if (imp.iword(kCarriedSitusValid) == 1) {
        x = imp.rword(kCarriedSitusOrigin + 1);
        y = imp.rword(kCarriedSitusOrigin);
        z = imp.rword(kCarriedSitusOrigin + 2);
    } else if (imp.iword(kCarriedMrcValid) == 1) {
        x = imp.rword(308);
        y = imp.rword(307);
        z = imp.rword(309);
        // An origin of exactly 0 in all three reals is taken as not given. The integer words are
        // then used as voxel counts: -50 with a voxel size of 2.0 gives -100.0.
        if (x == 0.0 && y == 0.0 && z == 0.0) {
            x = static_cast<double>(imp.iword(289)) * voxel;
            y = static_cast<double>(imp.iword(288)) * voxel;
            z = static_cast<double>(imp.iword(290)) * voxel;
        }
    } else {
        // Puts the coordinate zero at the middle voxel. The halves are integer divisions, so 101
        // pixels of size 2.0 give 50 voxels and an origin of -100.0.
        x = -static_cast<double>(iylp / 2) * voxel;
        y = -static_cast<double>(ixlp / 2) * voxel;
        z = -static_cast<double>(izlp / 2) * voxel;
    }
    // The reader accepts digits only, so a header with "nan" or "inf" could not be read back.
    if (!std::isfinite(voxel) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        report({"**ERROR: Cannot write header into Situs output string (PUT_HEADER_SITUS)"});
        unit = 0;
        ierr = 1;
        return;
    }
    // 3. One line.
    using situs_detail::real_text;
    const std::string out = real_text(voxel) + " " + real_text(x) + " " + real_text(y) + " " + real_text(z) + " " +
                            std::to_string(iylp) + " " + std::to_string(ixlp) + " " + std::to_string(izlp);
    std::int64_t ios = 0;
    write_line(unit, out, ios);
    if (ios != 0) {
        report({"**ERROR: Cannot write header into Situs output file (PUT_HEADER_SITUS)"});
        unit = 0;
        ierr = 1;
    }
}

void write_situs_data(std::int64_t& unit, std::span<const double> dens, const std::int64_t& ixlp,
                      const std::int64_t& iylp, const std::int64_t& izlp, std::int64_t& ierr) {
    ierr = 0;
    std::int64_t total = 0;
    // An empty volume is no error and writes nothing. After this test volume_count can fail only
    // by overflow.
    if (ixlp < 1 || iylp < 1 || izlp < 1) return;
    if (!volume_count(ixlp, iylp, izlp, total) || total > static_cast<std::int64_t>(dens.size())) {
        report({"**ERROR: Cannot write data into line array(WRITE_SITUS_DATA)",
                "         Start = 1 End = " + std::to_string(total)});
        unit = 0;
        ierr = 1;
        return;
    }
    std::string out;
    out.reserve(200);
    // Gives the layout the reader insists on, with only the last line shorter: 25 values make
    // lines of 10, 10 and 5.
    for (std::int64_t start = 0; start < total; start += kValuesPerLine) {
        const std::int64_t end = std::min(total, start + kValuesPerLine);
        out.clear();
        for (std::int64_t k = start; k < end; ++k) {
            if (k > start) out += ' ';
            // NaN becomes 0 and infinities become the largest finite value, because neither could
            // be read back as text. The limits also keep the conversion to float defined.
            const double d = dens[static_cast<std::size_t>(k)];
            // To a 4-byte real, held at its range.
            const float f = std::isnan(d) ? 0.0f
                            : d > 3.4028234663852886e38 ? 3.4028234663852886e38f
                            : d < -3.4028234663852886e38 ? -3.4028234663852886e38f
                                                         : static_cast<float>(d);
            out += situs_detail::real_text(f);
        }
        std::int64_t ios = 0;
        write_line(unit, out, ios);
        if (ios != 0) {
            report({"**ERROR: Cannot write 3D volume to output array (WRITE_SITUS_DATA)"});
            unit = 0;
            ierr = 1;
            // The lines already written stay in the file, which is then incomplete.
            return;
        }
    }
}

namespace {

bool line_range(std::size_t line_size, std::size_t volume_size, std::int64_t section, std::int64_t line_number,
                std::int64_t lines, std::int64_t per_line, std::int64_t& first) {
    if (section < 1 || line_number < 1 || lines < 0 || per_line < 0) return false;
    std::int64_t idx = 0;
    if (__builtin_mul_overflow(section - 1, lines, &idx) || __builtin_add_overflow(idx, line_number - 1, &idx) ||
        __builtin_mul_overflow(idx, per_line, &idx)) {
        return false;
    }
    first = idx;
    // Compares with the space left instead of adding idx and per_line. The middle test must come
    // first, because the unsigned subtraction would wrap if idx lay beyond the volume.
    return static_cast<std::uint64_t>(per_line) <= line_size &&
           static_cast<std::uint64_t>(idx) <= volume_size &&
           static_cast<std::uint64_t>(per_line) <= volume_size - static_cast<std::uint64_t>(idx);
}

}  // namespace

void get_situs_line(std::span<double> line, std::span<const double> volume, const std::int64_t& section,
                    const std::int64_t& line_number, const std::int64_t& lines, const std::int64_t& per_line,
                    std::int64_t& ierr) {
    std::int64_t first = 0;
    // A bad position only sets ierr to 1, without a message, and nothing is copied.
    ierr = line_range(line.size(), volume.size(), section, line_number, lines, per_line, first) ? 0 : 1;
    // Only the first per_line values of `line` are replaced; a longer buffer keeps its tail.
    if (ierr == 0) std::copy_n(volume.begin() + first, per_line, line.begin());
}

// The counterpart of get_situs_line with the copy reversed; the shared range check makes both
// address the same values for the same arguments.
void put_situs_line(std::span<const double> line, std::span<double> volume, const std::int64_t& section,
                    const std::int64_t& line_number, const std::int64_t& lines, const std::int64_t& per_line,
                    std::int64_t& ierr) {
    std::int64_t first = 0;
    ierr = line_range(line.size(), volume.size(), section, line_number, lines, per_line, first) ? 0 : 1;
    if (ierr == 0) std::copy_n(line.begin(), per_line, volume.begin() + first);
}

}  // namespace kx
