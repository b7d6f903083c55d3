// PostScript export.
#include "formats/em_ps_lib.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "imagefile/idat_lib.h"

namespace kx {

namespace {

// Produces a PostScript document as text on an open unit. The prologue comes once, then for each
// image the page start, its pixel data and the page end, in that order. The prologue defines the
// procedure `picture`, which reads hexadecimal digits from the program text itself, so the data
// lines must follow the page's `picture` call directly. The unit and the caller's page counter are
// the only state carried between the steps. A step that fails prints a message, sets the unit to 0
// and ierr to 1.
constexpr std::int64_t kOut = 6;
constexpr std::int64_t kBytesPerLine = 40;
constexpr std::int64_t kPageWidth = 520;
constexpr std::int64_t kPageHeight = 700;

void report(std::initializer_list<std::string> lines) {
    write_empty(kOut);
    for (const std::string& line : lines) write_free(kOut, line);
}

// The 24 characters hold any 64-bit value, which needs at most 20 with its sign. If the conversion
// reports an error, std::to_string supplies the text instead.
std::string itxt(std::int64_t v) {
    std::string t(24, ' ');
    std::int64_t n = 0;
    std::int64_t e = 0;
    integer_to_text(v, t, n, e);
    return e == 0 ? t.substr(0, static_cast<std::size_t>(n)) : std::to_string(v);
}

// Stops at the first line that cannot be written, so the lines before it may already be in the
// file. The caller reports the failure under its own routine name.
bool write_all(std::int64_t unit, std::initializer_list<std::string> lines) {
    for (const std::string& line : lines) {
        std::int64_t ios = 0;
        write_line(unit, line, ios);
        if (ios != 0) return false;
    }
    return true;
}

}  // namespace

namespace ps_detail {

// Compares 520 / c with 700 / r by cross-multiplication, which avoids rounding in the choice. For
// c = 1040, r = 700, 364000 <= 728000 picks the width: 520 x 350. For c = 600, r = 1400, 728000 >
// 420000 picks the height: 300 x 700. For c = 10000, r = 5 the height truncates to 0 and is raised
// to 1.
void page_scale(std::int64_t c, std::int64_t r, std::int64_t& sx, std::int64_t& sy) {
    c = std::max<std::int64_t>(c, 1);
    r = std::max<std::int64_t>(r, 1);
    if (c <= kPageWidth && r <= kPageHeight) {
        sx = c;
        sy = r;
    } else if (kPageWidth * r <= kPageHeight * c) {
        // 520 / c is the smaller factor: exact truncation of r x 520 / c.
        sx = kPageWidth;
        sy = static_cast<std::int64_t>(static_cast<__int128>(r) * kPageWidth / c);
    } else {
        sx = static_cast<std::int64_t>(static_cast<__int128>(c) * kPageHeight / r);
        sy = kPageHeight;
    }
    // A zero scale would make the page unprintable.
    sx = std::max<std::int64_t>(sx, 1);
    sy = std::max<std::int64_t>(sy, 1);
}

}  // namespace ps_detail

void put_header_ps(std::int64_t& unit, const FormatHeaderBuffer& imp, std::int64_t& ierr) {
    ierr = 0;
    std::int64_t ixlp = 0, iylp = 0;
    get_idat_img_size_2d(imp.head, ixlp, iylp);
    std::int64_t ifol_index = 0;
    find_idat_index("IFOL", ifol_index);
    // IFOL is the index of the last image counted from 0, so a single image has IFOL 0 and gives
    // one page.
    const std::int64_t pages = imp.iword(ifol_index) + 1;
    std::string date(10, ' ');
    std::string time(10, ' ');
    kxdate(date);
    kxtime(time);
    std::string c = itxt(iylp);
    std::string r = itxt(ixlp);
    // Both numbers are padded to one width so that the definitions line up; PostScript ignores the
    // extra blanks.
    const std::size_t width = std::max(c.size(), r.size());
    c.resize(width, ' ');
    r.resize(width, ' ');
    std::int64_t sx = 0, sy = 0;
    ps_detail::page_scale(iylp, ixlp, sx, sy);
    // `pixels` is a string of one image row, which `image` fills again and again through
    // readhexstring. The matrix with the negated irow flips the vertical axis, because PostScript
    // counts y upwards while the first row of the data belongs at the top.
    const bool ok = write_all(unit, {
        "%!PS-Adobe-2.0",
        "%%Title: KORVEX Postscript file",
        "%%Creator: KORVEX",
        "%%CreationDate: " + date.substr(0, 10) + " " + time.substr(0, 10),
        "%%Pages: " + itxt(pages),
        "%%EndComments",
        " ",
        "60 dict begin",
        " ",
        "/icol   " + c + " def",
        "/irow   " + r + " def",
        "/pixels " + c + " string def",
        " ",
        "%%BeginProcSet: picture 1.0 0",
        "/picture {",
        " gsave",
        "    38   38 translate",
        " " + itxt(sx) + " " + itxt(sy) + " scale",
        " icol irow 8 [icol 0 0 irow neg 0 irow]",
        " {currentfile pixels readhexstring pop} image",
        " grestore} def",
        "%%EndProcSet: picture 1.0 0",
        "%%EndProlog",
        " ",
    });
    if (!ok) {
        report({"**ERROR: Cannot write POSTSCRIPT header (PUT_HEADER_PS)"});
        unit = 0;
        ierr = 1;
    }
}

// The page number is written twice, as label and as ordinal. The counter belongs to the caller,
// who must keep it from page to page; it advances even when the write fails.
void put_local_header_ps(std::int64_t& unit, std::int64_t& page, std::int64_t& ierr) {
    ierr = 0;
    ++page;
    if (!write_all(unit, {"%%Page: " + itxt(page) + " " + itxt(page), " ", "picture"})) {
        report({"**ERROR: Cannot write picture header (PUT_LOCAL_HEADER_PS)"});
        unit = 0;
        ierr = 1;
    }
}

// The line length need not match the image row, since readhexstring skips line ends. A count of
// 100 gives lines of 40, 40 and 20 bytes, that is 80, 80 and 40 digits.
void write_data_ps(std::int64_t& unit, std::span<const std::byte> bytes, const std::int64_t& count,
                   std::int64_t& ierr) {
    ierr = 0;
    if (count <= 0) return;
    auto fail = [&]() {
        report({"**ERROR: Cannot write picture data (WRITE_DATA_PS)"});
        unit = 0;
        ierr = 1;
    };
    // Checked before the first line goes out, so a count beyond the buffer writes nothing.
    if (count > static_cast<std::int64_t>(bytes.size())) return fail();
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line;
    line.reserve(2 * kBytesPerLine);
    for (std::int64_t start = 0; start < count; start += kBytesPerLine) {
        const std::int64_t end = std::min(count, start + kBytesPerLine);
        line.clear();
        for (std::int64_t k = start; k < end; ++k) {
            // The unsigned type keeps b >> 4 within 0 to 15, the range of the digit table: the
            // byte 0xA7 becomes "A7".
            const auto b = static_cast<unsigned char>(bytes[static_cast<std::size_t>(k)]);
            line += kHex[b >> 4];
            line += kHex[b & 0x0F];
        }
        std::int64_t ios = 0;
        write_line(unit, line, ios);
        if (ios != 0) return fail();
    }
}

void put_footer_header_ps(std::int64_t& unit, std::int64_t& ierr) {
    ierr = 0;
    bool ok = write_all(unit, {" ", "showpage"});
    // The page is complete here: what is still buffered must reach the file.
    std::FILE* fp = ok ? unit_stream(unit) : nullptr;
    // The order matters: fflush must not be reached with a null stream, where it would flush every
    // open stream and hide the failure. ferror also catches an earlier write error that the stream
    // still remembers.
    ok = ok && fp != nullptr && std::fflush(fp) == 0 && std::ferror(fp) == 0;
    if (!ok) {
        report({"**ERROR: Cannot write header footer (PUT_FOOTER_HEADER_PS)"});
        unit = 0;
        ierr = 1;
    }
}

}  // namespace kx
