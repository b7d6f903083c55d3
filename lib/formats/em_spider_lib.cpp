// SPIDER files: header readers and writers of the file and of each image of a stack.
#include "formats/em_spider_lib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/io_clib.h"
#include "base/utility_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"

namespace kx {

namespace {

// Translates SPIDER headers to the suite's header and back, for a whole file and for each image of
// a stack. On import the raw values and text bytes are read, take_spider_header derives the layout
// and fills the suite's header, and layout_fits checks the layout against the file size. On export
// make_spider_header builds the values and write_spider_header puts them out with zero filler. The
// file header has to be handled before the image headers: reading leaves its sizes in import_file
// for comparison, and writing leaves the image count and a reset image number in
// fx2fx_module_formats. Values without a place in the suite's header travel in carried words.
std::int64_t slot(const char* label) {
    std::int64_t index = 0;
    find_idat_index(label, index);
    return index;
}

}  // namespace

namespace spider_detail {

namespace {

// Carried words of the SPIDER-only values.
constexpr std::int64_t kWordShifts = 272;       // 272..275: values 18..21
// take_spider_header fills these words and make_spider_header reads them, so both must agree on
// the numbers. Each group is a flag word and triples of consecutive words addressed by base plus 0
// to 2.
constexpr std::int64_t kWordAngleFlag = 276;    // value 14
constexpr std::int64_t kWordAngles = 277;       // 277..279: values 15..17
constexpr std::int64_t kWordFurtherFlag = 280;  // value 31
constexpr std::int64_t kWordFurther1 = 281;     // 281..283: values 32..34
constexpr std::int64_t kWordFurther2 = 284;     // 284..286: values 35..37
constexpr std::int64_t kWordThirdFlag = 315;    // value 104
constexpr std::int64_t kWordThird = 316;        // 316..318: values 101..103

// One half of the title: bytes outside the printable range become blanks, shifted left and trimmed.
std::string title_half(const char* bytes, std::size_t n) {
    std::string half(bytes, n);
    for (char& c : half) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 33 || u > 126) c = ' ';
    }
    const std::size_t first = half.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    half.erase(0, first);
    half.erase(half.find_last_not_of(' ') + 1);
    return half;
}

}  // namespace

// Header values are reals from a file and may hold anything. Converting a NaN or an out-of-range
// double to an integer is undefined in C++, so NaN becomes 0 and the rest is clamped to 2^62
// either way. The fraction is cut, not rounded: 2.9 gives 2 and -2.9 gives -2.
std::int64_t whole(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kHold = 4611686018427387904.0;  // 2^62
    return static_cast<std::int64_t>(std::trunc(std::clamp(value, -kHold, kHold)));
}

// Indices into v are the SPIDER value numbers, counted from 1. Nothing is refused here: the layout
// can hold impossible sizes until layout_fits has passed it, and header and text are overwritten
// even if the caller then rejects the file.
void take_spider_header(const SpiderHeader& spider, bool local, FormatHeaderBuffer& header, std::string& text,
                        SpiderLayout& layout) {
    const auto& v = spider.v;
    layout = SpiderLayout{};
    // An image header's type is rounded and the file header's is cut, so 0.9 reads as 1 in the
    // first and 0 in the second.
    layout.iform = local ? whole(std::round(v[5])) : whole(v[5]);
    layout.nrow = whole(v[2]);
    layout.nsam = whole(v[12]);
    layout.istack = whole(v[24]);
    if (layout.iform == 3) {
        const std::int64_t n = whole(v[1]);
        // The section count may be stored negative; its size is what counts, and 0 becomes 1. The
        // negation cannot overflow because whole() stays within 2^62.
        layout.nslice = std::max<std::int64_t>(1, n < 0 ? -n : n);
        layout.count = layout.nslice;
    } else {
        layout.nslice = 1;
        // The image count is used if the stack flag is set; a plain image counts as 1 whatever
        // value 26 holds.
        layout.count = layout.istack != 0 ? whole(v[26]) : 1;
    }
    const std::int64_t labbyt = whole(v[22]);
    // A header length that is absent or below 1 falls back to the size of the header values alone.
    layout.header_length = labbyt < 1 ? kHeaderValueBytes : labbyt;

    const bool stats = local ? v[6] == 1.0 : whole(v[6]) == 1;
    double densmax = 0.0, densmin = 0.0, avdens = 0.0, sigma = 0.0;
    if (stats) {
        densmax = v[7];
        densmin = v[8];
        avdens = v[9];
        // A sigma of -1 marks one that was not computed and becomes 0; make_spider_header turns 0
        // back into -1.
        sigma = v[10] == -1.0 ? 0.0 : v[10];
    }
    const std::int64_t angle_flag = whole(v[14]);
    const std::int64_t further = whole(v[31]);
    const std::int64_t third = whole(v[104]);

    // Must come before the first entry, as it wipes the whole buffer, carried words included.
    header.clear();
    Idat& h = header.head;
    if (local) {
        put_idat_img_size_3d(h, layout.nrow, layout.nsam, layout.nslice);
    } else {
        // For a volume the count equals the number of sections, which the third size already
        // holds, so the fourth is 1.
        const std::int64_t i4lp = layout.iform == 3 ? 1 : layout.count;
        put_idat_img_size_4d(h, layout.nrow, layout.nsam, layout.nslice, i4lp);
        // IFOL is the last index counted from 0: a stack of 12 images or a volume of 12 sections
        // gives 11.
        h.idat(slot("IFOL")) = layout.count - 1;
    }
    put_idat_statistics(h, avdens, sigma, densmin, densmax);
    // The outer angles swap places and shift by 90 degrees. Values 15 to 17 of 10, 20, 30 become
    // -60, 20, 100; the export formula turns these back into 10, 20, 30.
    if (angle_flag != 0) put_idat_euler_pm(h, v[17] - 90.0, v[16], v[15] + 90.0);
    h.set_dat(slot("PIXSIZE"), v[38]);
    h.set_dat(slot("VOLTAGE"), v[39]);
    h.idat(slot("MIDENT")) = whole(v[41]);

    for (std::int64_t k = 0; k < 4; ++k) header.set_rword(kWordShifts + k, v[static_cast<std::size_t>(18 + k)]);
    header.set_rword(kWordAngleFlag, static_cast<double>(angle_flag));
    header.set_rword(kWordFurtherFlag, static_cast<double>(further));
    header.set_rword(kWordThirdFlag, static_cast<double>(third));
    for (std::int64_t k = 0; k < 3; ++k) {
        const auto n = static_cast<std::size_t>(k);
        // The angles are carried unconverted as well, so an export to SPIDER can return them
        // exactly as read.
        header.set_rword(kWordAngles + k, angle_flag != 0 ? v[15 + n] : 0.0);
        header.set_rword(kWordFurther1 + k, further > 0 ? v[32 + n] : 0.0);
        // The second triple counts with a flag of exactly 2, the first with any flag above 0.
        // Unused triples are stored as 0 so that stray file values do not travel on.
        header.set_rword(kWordFurther2 + k, further == 2 ? v[35 + n] : 0.0);
        header.set_rword(kWordThird + k, third >= 1 ? v[101 + n] : 0.0);
    }

    // Each 80-byte half is trimmed before joining, and no blank is put between them: "AB" and "CD"
    // give "ABCD".
    const std::string joined = title_half(spider.title.data(), 80) + title_half(spider.title.data() + 80, 80);
    std::fill(text.begin(), text.end(), ' ');
    std::copy_n(joined.begin(), std::min(joined.size(), text.size()), text.begin());
}

// Returns false before layout or spider is touched if a size is out of range. Otherwise both are
// rebuilt from scratch, so nothing of an earlier header remains in them.
bool make_spider_header(const FormatHeaderBuffer& import, const std::string& text, bool local,
                        std::int64_t exp_istack, std::int64_t maxim, std::int64_t imgnum, SpiderHeader& spider,
                        SpiderLayout& layout) {
    const Idat& h = import.head;
    std::int64_t ixlp = 0, iylp = 0, izlp = 0;
    get_idat_img_size_3d(h, ixlp, iylp, izlp);
    // A header without a section count is taken as a single image.
    if (izlp == 0) izlp = 1;
    const std::int64_t ifol = h.idat(slot("IFOL"));
    const auto in_range = [](std::int64_t n) { return n >= 1 && n <= kLargestSize; };
    // The lower bound also protects the division by the record length below, which would be 0 for
    // an empty line.
    if (!in_range(ixlp) || !in_range(iylp) || !in_range(izlp) || ifol < 0 || ifol >= kLargestSize) return false;

    double avdens = 0.0, sigma = 0.0, densmin = 0.0, densmax = 0.0;
    get_idat_statistics(h, avdens, sigma, densmin, densmax);
    double alpha2 = 0.0, beta2 = 0.0, gamma2 = 0.0;
    get_idat_euler_pm(h, alpha2, beta2, gamma2);

    const std::int64_t reclen = 4 * iylp;
    // The header fills whole records of one image line each, rounded up. Lines of 100 pixels make
    // 400-byte records, so 1024 bytes of values need 3 records and the header length is 1200.
    const std::int64_t labrec = (kHeaderValueBytes + reclen - 1) / reclen;
    layout = SpiderLayout{};
    layout.nrow = ixlp;
    layout.nsam = iylp;
    layout.nslice = izlp;
    layout.header_length = labrec * reclen;
    if (izlp > 1) {
        layout.iform = 3;
        layout.istack = 0;
        layout.count = 0;
    } else {
        layout.iform = 1;
        if (local) {
            layout.istack = 0;  // an image of a stack: stack flag 0 and its number (value 27)
            // maxim is the count that put_header stored when it wrote the file header, so that
            // header has to be written first.
            layout.count = ifol == 0 ? 0 : maxim;
        } else {
            layout.istack = exp_istack != 0 ? 2 : 0;
            // The count is IFOL + 1 for a stack, undoing the step made on import; a file with a
            // single image keeps 0.
            layout.count = exp_istack != 0 ? ifol + 1 : 0;
        }
    }

    spider = SpiderHeader{};
    auto& v = spider.v;
    v[1] = static_cast<double>(izlp);
    v[2] = static_cast<double>(ixlp);
    // The file header counts image lines and header records together: 100 lines with 3 header
    // records give 103.
    v[3] = local ? 0.0 : static_cast<double>(ixlp + labrec);
    v[5] = static_cast<double>(layout.iform);
    // The statistics are marked as valid if at least one of the four is not zero; all zeros is
    // taken as not computed.
    v[6] = (avdens != 0.0 || sigma != 0.0 || densmin != 0.0 || densmax != 0.0) ? 1.0 : 0.0;
    v[7] = densmax;
    v[8] = densmin;
    v[9] = avdens;
    v[10] = sigma == 0.0 ? -1.0 : sigma;
    v[12] = static_cast<double>(iylp);
    v[13] = static_cast<double>(labrec);
    // Carried SPIDER angles take precedence over the suite's Euler angles, because they are the
    // values as read and need no conversion.
    if (whole(import.rword(kWordAngleFlag)) != 0) {
        v[14] = import.rword(kWordAngleFlag);
        for (std::size_t k = 0; k < 3; ++k) v[15 + k] = import.rword(kWordAngles + static_cast<std::int64_t>(k));
    } else if (alpha2 != 0.0 || beta2 != 0.0 || gamma2 != 0.0) {
        // For other imports the angles are converted by the inverse of the formula in
        // take_spider_header. Three zero angles leave the flag at 0, which means no angles are
        // given.
        v[14] = 1.0;
        v[15] = gamma2 - 90.0;
        v[16] = beta2;
        v[17] = alpha2 + 90.0;
    }
    for (std::size_t k = 0; k < 4; ++k) v[18 + k] = import.rword(kWordShifts + static_cast<std::int64_t>(k));
    v[22] = static_cast<double>(layout.header_length);
    v[23] = static_cast<double>(reclen);
    v[24] = static_cast<double>(layout.istack);
    v[25] = -1.0;
    v[26] = static_cast<double>(layout.count);
    v[27] = local ? static_cast<double>(imgnum) : 0.0;
    const double further = import.rword(kWordFurtherFlag);
    const double third = import.rword(kWordThirdFlag);
    v[31] = further;
    for (std::size_t k = 0; k < 3; ++k) {
        const auto n = static_cast<std::int64_t>(k);
        // The same flag rules as on import: above 0 for the first triple, exactly 2 for the
        // second.
        v[32 + k] = further > 0.0 ? import.rword(kWordFurther1 + n) : 0.0;
        v[35 + k] = further == 2.0 ? import.rword(kWordFurther2 + n) : 0.0;
        v[101 + k] = third > 0.0 ? import.rword(kWordThird + n) : 0.0;
    }
    v[38] = h.dat(slot("PIXSIZE"));
    v[39] = h.dat(slot("VOLTAGE"));
    v[41] = static_cast<double>(h.idat(slot("MIDENT")));
    v[104] = third;

    std::string date(10, ' ');
    kxdate(date);
    std::copy_n(date.begin(), 10, spider.date.begin());  // then two zero bytes
    std::string time(10, ' ');
    kxtime(time);
    // kxtime fills ten characters, of which the header field takes the first eight.
    std::copy_n(time.begin(), 8, spider.time.begin());
    std::string title(text.substr(0, static_cast<std::size_t>(len_ch(text))));
    const std::size_t first = title.find_first_not_of(' ');
    title = first == std::string::npos ? std::string() : title.substr(first);
    // The title field has a fixed size: a longer title is cut, a shorter one filled with blanks.
    title.resize(spider.title.size(), ' ');
    std::copy(title.begin(), title.end(), spider.title.begin());
    return true;
}

}  // namespace spider_detail

namespace {

using namespace spider_detail;

constexpr std::int64_t kOut = 6;
constexpr std::int64_t kLargestRead = 2147483647;  // sizes and counts taken from a file

// The sizes of the file header read last, which every image of its stack shares.
struct ImportFile {
    // False until a file header has passed all checks; get_local_header_spider skips its size
    // comparison while it is false.
    bool valid = false;
    std::int64_t nrow = 0, nsam = 0, nslice = 0;
} import_file;

void say(std::initializer_list<std::string> lines) {
    write_empty(kOut);
    for (const std::string& line : lines) {
        // Empty lines are left out, so a caller can pass an optional line, such as the file name,
        // without testing it first.
        if (!line.empty()) write_free(kOut, line);
    }
}

std::string num(std::int64_t value) { return std::to_string(value); }

std::string trimmed(const std::string& text) { return text.substr(0, static_cast<std::size_t>(len_ch(text))); }

// A byte field for the print-out: the used part, control bytes shown as blanks.
std::string shown(const char* bytes, std::size_t n) {
    // Non-printing bytes are replaced before len_ch measures the used length, so trailing zero
    // bytes count as blanks and are cut.
    std::string s(bytes, n);
    for (char& c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126) c = ' ';
    }
    return s.substr(0, static_cast<std::size_t>(len_ch(s)));
}

// Reads the 256 values of a header starting at the byte `position` (from 1).
bool read_spider_header(std::int64_t& unit, std::int64_t position, std::int64_t& cpu, SpiderHeader& spider) {
    // The reals and the text have to be read apart: the reals are converted from number format
    // cpu, while the text bytes are taken as they stand.
    std::vector<double> values(kRealValues, 0.0);
    read_real_data_from_file(unit, values, kRealValues, "REAL", false, cpu, position, true);
    // The real-data reader reports failure through the unit, not through an error code.
    if (unit == 0) return false;
    // Shifted by one place so that v[n] is SPIDER value n; v[0] is not filled.
    std::copy(values.begin(), values.end(), spider.v.begin() + 1);
    std::array<char, 180> bytes{};
    std::int64_t ierr = 0;
    // The text follows directly behind the reals: 12 bytes of date, 8 of time and 160 of title,
    // 180 in all.
    read_imfile_at(unit, position + 4 * kRealValues, static_cast<std::int64_t>(bytes.size()), bytes.data(), ierr);
    if (ierr != 0) return false;
    std::memcpy(spider.date.data(), bytes.data(), 12);
    std::memcpy(spider.time.data(), bytes.data() + 12, 8);
    std::memcpy(spider.title.data(), bytes.data() + 20, 160);
    return true;
}

// mul and add return true if the result fits 64 bits. Chained with &&, they stop at the first
// overflow, so a wrapped result is not used further.
bool mul(std::int64_t a, std::int64_t b, std::int64_t& out) { return !__builtin_mul_overflow(a, b, &out); }
bool add(std::int64_t a, std::int64_t b, std::int64_t& out) { return !__builtin_add_overflow(a, b, &out); }

// Checks a header's layout against the file: sizes and counts within bounds, the header length
// at least the 1024 bytes of its values, and everything it describes inside the file. `start`
// is the 0-based offset of the header. On a refusal the message lines name the routine.
bool layout_fits(const SpiderLayout& layout, std::int64_t start, std::int64_t size, bool local,
                 const std::string& routine, const std::string& file) {
    const auto in_range = [](std::int64_t n) { return n >= 1 && n <= kLargestRead; };
    const std::string where = file.empty() ? std::string() : "         File = " + file;
    if (!in_range(layout.nrow) || !in_range(layout.nsam) || !in_range(layout.nslice)) {
        say({"**ERROR: Incorrect image sizes in SPIDER header (" + routine + ")",
             "         Sizes = " + num(layout.nsam) + " x " + num(layout.nrow) + " x " + num(layout.nslice), where});
        return false;
    }
    // Measured from the header's own start, so the header of an image late in the stack must also
    // end inside the file.
    if (layout.header_length < kHeaderValueBytes || layout.header_length > size - start) {
        say({"**ERROR: Incorrect header length in SPIDER header (" + routine + ")",
             "         Header length = " + num(layout.header_length), "         File size     = " + num(size),
             where});
        return false;
    }
    // An image header is exempt, since its count does not describe data that follow it.
    if (!local && !in_range(layout.count)) {
        say({"**ERROR: Incorrect number of images in SPIDER header (" + routine + ")",
             "         Number of images = " + num(layout.count), where});
        return false;
    }
    // Bytes the header describes from its start: a volume or image behind its header; a stack's
    // file header followed by each image with a header of the same length.
    std::int64_t image = 0, needed = 0, each = 0, all = 0;
    // The sizes are each below 2^31, but their product times 4 bytes can still pass 64 bits, so
    // every step is checked.
    bool ok = mul(layout.nrow, layout.nsam, image) && mul(image, layout.nslice, image) && mul(image, 4, image);
    if (!local && layout.istack != 0) {
        // Three images of 100 x 100 with 1200-byte headers: each takes 40000 + 1200 = 41200 bytes,
        // together 123600, and the file header makes 124800.
        ok = ok && add(image, layout.header_length, each) && mul(each, layout.count, all) &&
             add(all, layout.header_length, needed);
    } else {
        ok = ok && add(image, layout.header_length, needed);
    }
    if (!ok || needed > size - start) {
        say({"**ERROR: SPIDER file too short for the sizes in its header (" + routine + ")",
             "         Bytes needed = " + (ok ? num(start + needed) : std::string("too many")),
             "         File size    = " + num(size), where});
        return false;
    }
    return true;
}

// The text is for the print-out alone; an unknown type gives an empty text and is not refused
// here.
std::string file_type_text(std::int64_t iform) {
    switch (iform) {
        case 1: return "2D image";
        case 3: return "3D volume";
        case 8: return "8 bit B/W (Sterecon)";
        case 11: return "8 bit color (Sterecon)";
        case 12: return "8 bit runlength B/W (Sterecon)";
        case 16: return "16 bit B/W (Sterecon)";
        case -1: return "2D FT";
        case -3: return "3D FT";
        case -7: return "3D FT (old form)";
        case -9: return "3D simple FT (old form)";
        case -11: return "2D FT, mixed radix odd";
        case -12: return "2D FT, mixed radix even";
        case -21: return "3D FT, mixed radix odd";
        case -22: return "3D FT, mixed radix even";
        default: return "";
    }
}

void print_header(const std::string& file, const SpiderHeader& spider, const SpiderLayout& layout,
                  std::int64_t cpu, const std::string& text) {
    write_empty(kOut);
    write_free(kOut, "Header info from SPIDER file ");
    write_free(kOut, "---------------------------- ");
    write_empty(kOut);
    write_free(kOut, "SPIDER input image file     : " + trimmed(file));
    write_free(kOut, "File type                   : " + file_type_text(layout.iform));
    write_free(kOut, "Number of pixels per line   : " + num(layout.nsam));
    write_free(kOut, "Number of lines per image   : " + num(layout.nrow));
    if (layout.iform == 3) {
        write_free(kOut, "Number of sections          : " + num(layout.nslice));
    } else {
        write_free(kOut, "Number of images            : " + num(layout.count));
    }
    write_free(kOut, "Creation date               : " + shown(spider.date.data(), spider.date.size()));
    write_free(kOut, "Creation time               : " + shown(spider.time.data(), spider.time.size()));
    if (cpu == kRealTypeVax) write_free(kOut, "Type                        : VAX/VMS SPIDER");
    if (cpu == kRealTypeLittleEndian) write_free(kOut, "Type                        : UNIX SPIDER (DEC/LINUX)");
    if (cpu == kRealTypeBigEndian) write_free(kOut, "Type                        : UNIX SPIDER (SGI/SUN)");
    std::string head = trimmed(text);
    if (head.size() > 79) head.resize(79);
    // The label takes 30 columns, so up to 48 characters keep the line within 78; longer text goes
    // on a line of its own, cut at 79.
    if (head.size() <= 48) {
        write_free(kOut, "SPIDER header text          : " + head);
    } else {
        write_free(kOut, "SPIDER header text          : ");
        write_free(kOut, head);
    }
}

// Writes one header: values 1..211 as reals in number format cpu (at the byte `start`, or at
// the current position for 0), the date, time and title bytes, and the zero filler.
bool write_spider_header(std::int64_t& unit, const SpiderHeader& spider, const SpiderLayout& layout,
                         std::int64_t cpu, std::int64_t start) {
    // Drops v[0], so that SPIDER value 1 is the first real in the file.
    std::vector<double> values(spider.v.begin() + 1, spider.v.end());
    write_real_data_to_file(unit, values, kRealValues, "REAL", false, cpu, start);
    if (unit == 0) return false;
    std::int64_t ierr = 0;
    // The text parts have no position of their own: they continue where the reals ended, so the
    // order date, time, title is the file layout.
    write_imfile(unit, static_cast<std::int64_t>(spider.date.size()), spider.date.data(), ierr);
    if (ierr == 0) write_imfile(unit, static_cast<std::int64_t>(spider.time.size()), spider.time.data(), ierr);
    if (ierr == 0) write_imfile(unit, static_cast<std::int64_t>(spider.title.size()), spider.title.data(), ierr);
    const std::vector<char> zeros(65536, 0);
    // Fills the header up to its announced length, in blocks of at most 64 KiB. A length of 1200
    // needs 1200 - 1024 = 176 zero bytes; a length of 1024 needs none.
    for (std::int64_t left = layout.header_length - kHeaderValueBytes; ierr == 0 && left > 0;) {
        const std::int64_t n = std::min<std::int64_t>(left, static_cast<std::int64_t>(zeros.size()));
        write_imfile(unit, n, zeros.data(), ierr);
        left -= n;
    }
    return ierr == 0;
}

// Shared by the file header and the image headers. A call for the file header resets the image
// number and stores the count; each following local call raises the number by one, so calls must
// come in the order of the images.
void put_header(std::int64_t& unit, const FormatHeaderBuffer& import, FormatHeaderBuffer& exp,
                const std::string& text, bool local, std::int64_t& ierr) {
    const std::string routine = local ? "PUT_LOCAL_HEADER_SPIDER" : "PUT_HEADER_SPIDER";
    // The number format of the output comes from a carried word of the import header, not from a
    // parameter.
    std::int64_t cpu = whole(import.rword(kCarriedSpiderCpu));
    SpiderHeader spider;
    SpiderLayout layout;
    Fx2fxModuleFormats& m = fx2fx_module_formats;
    const std::int64_t imgnum = local ? m.imgnum + 1 : 0;
    if (!make_spider_header(import, text, local, m.exp_istack, m.maxim, imgnum, spider, layout)) {
        std::int64_t ixlp = 0, iylp = 0, izlp = 0;
        get_idat_img_size_3d(import.head, ixlp, iylp, izlp);
        say({"**ERROR: Image sizes cannot be held by a SPIDER header (" + routine + ")",
             "         Sizes = " + num(iylp) + " x " + num(ixlp) + " x " + num(izlp) +
                 ", images = " + num(import.head.idat(slot("IFOL")) + 1)});
        unit = 0;
        ierr = 1;
        return;
    }
    // Stored after the header has been built, so a refused header does not use up an image number.
    m.imgnum = imgnum;
    if (!local) {
        // A volume cannot be written as a stack, so the stack request is withdrawn for the calls
        // that follow.
        if (layout.iform == 3) m.exp_istack = 0;
        m.iform = layout.iform;
        m.maxim = layout.count;
    }
    exp.clear();
    // The export header mirrors the SPIDER values one to one: word n holds value n.
    for (std::int64_t n = 1; n <= kRealValues; ++n) exp.set_rword(n, spider.v[static_cast<std::size_t>(n)]);
    // The file header goes to byte 1. An image header goes to the current position, so the caller
    // must have written the preceding data completely.
    if (!write_spider_header(unit, spider, layout, cpu, local ? 0 : 1)) {
        say({local ? "**ERROR: Cannot write local SPIDER header (PUT_LOCAL_HEADER_SPIDER)"
                   : "**ERROR: Cannot write SPIDER header (PUT_HEADER_SPIDER)"});
        unit = 0;
        ierr = 1;
        return;
    }
    ierr = 0;
}

}  // namespace

void get_header_spider(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                       std::int64_t& cpu, FormatHeaderBuffer& header, std::string& text,
                       std::int64_t& header_length, const bool& print, std::int64_t& ierr) {
    // Cleared at once, so a failed import cannot leave the sizes of an earlier file behind for the
    // image headers.
    import_file.valid = false;
    const auto refuse = [&] {
        unit = 0;
        ierr = 1;
    };
    std::int64_t size = 0;
    std::int64_t err = 0;
    file_size(unit, size, err);
    SpiderHeader spider;
    if (err != 0 || !read_spider_header(unit, 1, cpu, spider)) {
        say({"**ERROR: Cannot read SPIDER header (GET_HEADER_SPIDER)"});
        refuse();
        return;
    }
    SpiderLayout layout;
    take_spider_header(spider, false, header, text, layout);
    // Tested before the layout check, because for a volume the count holds the sections and would
    // not describe a stack of volumes.
    if (layout.iform == 3 && layout.istack != 0) {
        say({"**ERROR: Stacks of SPIDER volumes cannot be converted (GET_HEADER_SPIDER)",
             "         File = " + trimmed(file)});
        refuse();
        return;
    }
    if (!layout_fits(layout, 0, size, false, "GET_HEADER_SPIDER", trimmed(file))) {
        refuse();
        return;
    }
    // The type is a fixed-width field: blanks first, then as many of the four letters as it has
    // room for.
    std::fill(type.begin(), type.end(), ' ');
    std::copy_n(std::string("REAL").begin(), std::min<std::size_t>(4, type.size()), type.begin());
    is_unsigned = false;
    header_length = layout.header_length;
    // Shared state is set after all checks have passed, so a refused file does not change the
    // stack flag.
    fx2fx_module_formats.imp_istack = layout.istack;
    import_file = {true, layout.nrow, layout.nsam, layout.nslice};
    if (print) print_header(file, spider, layout, cpu, text);
    ierr = 0;
}

void get_local_header_spider(std::int64_t& unit, const std::int64_t& position, std::int64_t& cpu,
                             FormatHeaderBuffer& header, std::string& text, std::int64_t& local_length,
                             std::int64_t& ierr) {
    const auto refuse = [&] {
        unit = 0;
        ierr = 1;
    };
    std::int64_t size = 0;
    std::int64_t err = 0;
    file_size(unit, size, err);
    SpiderHeader spider;
    // A position below 1 is refused before the read is tried; positions count from 1.
    if (err != 0 || position < 1 || !read_spider_header(unit, position, cpu, spider)) {
        say({"**ERROR: Cannot read SPIDER header (GET_LOCAL_HEADER_SPIDER)"});
        refuse();
        return;
    }
    SpiderLayout layout;
    take_spider_header(spider, true, header, text, layout);
    // The conversion uses the file header's sizes for each image, so an image that differs from
    // them is refused even if it would fit the file.
    if (import_file.valid && (layout.nrow != import_file.nrow || layout.nsam != import_file.nsam ||
                              layout.nslice != import_file.nslice)) {
        say({"**ERROR: Stack image sizes differ from the file's (GET_LOCAL_HEADER_SPIDER)",
             "         Image = " + num(layout.nsam) + " x " + num(layout.nrow) + " x " + num(layout.nslice),
             "         File  = " + num(import_file.nsam) + " x " + num(import_file.nrow) + " x " +
                 num(import_file.nslice)});
        refuse();
        return;
    }
    // layout_fits wants an offset from 0, hence position - 1. With local true it asks for this one
    // header and its image, not for the whole stack.
    if (!layout_fits(layout, position - 1, size, true, "GET_LOCAL_HEADER_SPIDER", "")) {
        refuse();
        return;
    }
    // The length comes from the image's own header and tells the caller where its pixel data
    // begin.
    local_length = layout.header_length;
    ierr = 0;
}

void put_header_spider(std::int64_t& unit, const FormatHeaderBuffer& import, FormatHeaderBuffer& exp,
                       const std::string& text, std::int64_t& ierr) {
    put_header(unit, import, exp, text, false, ierr);
}

// Needs an earlier put_header_spider for the same file, which sets the image count and resets the
// numbering.
void put_local_header_spider(std::int64_t& unit, const FormatHeaderBuffer& import, FormatHeaderBuffer& exp,
                             const std::string& text, std::int64_t& ierr) {
    put_header(unit, import, exp, text, true, ierr);
}

}  // namespace kx
