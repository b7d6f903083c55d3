// TIA series files: series header with the element offsets, and the header of each element.
#include "formats/em_tia_lib.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/io_clib.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_text.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"

namespace kx {

// Reads a TIA series in two stages: the series header once, then the header of one image at a
// time. get_header_tia checks the version, counts and offset array against the file size, keeps
// the 1-based position of each element in fx2fx_module_formats, and records the number and sizes
// of the first image in this object. get_local_header_tia works from that state, so the series
// header has to be read before it. Both use read_element to check an element and SeriesFile for
// positioned reads. A refusal prints its message and then ends in fail.
TiaSeriesModule tia_series_module;

namespace {

// The last fields read end exactly here: the type code takes bytes 40 and 41 of the element and
// the two sizes bytes 42 to 49, so the pixels begin at byte 50.
constexpr std::int64_t kElementHeaderBytes = 50;  // calibrations, data type and sizes

std::int64_t out_unit() {
    std::int64_t in = 5;
    std::int64_t out = 6;
    getiolun(in, out);
    return out;
}

void say(std::string_view text) { write_line(out_unit(), text); }
void say_empty() { write_empty(out_unit()); }

// 24 characters hold any 64-bit integer: the longest, -9223372036854775808, takes 20.
std::string num(std::int64_t v) {
    std::string t(24, ' ');
    std::int64_t len = 0;
    std::int64_t ierr = 0;
    integer_to_text(v, t, len, ierr);
    return t.substr(0, static_cast<std::size_t>(len));
}

// Changes just the caller's two variables; the file is not closed here.
void fail(std::int64_t& unit, std::int64_t& ierr) {
    unit = 0;
    ierr = 1;
}

// Positioned reads checked against the file's size first, so that nothing is read beyond the end.
struct SeriesFile {
    std::int64_t unit;
    std::int64_t size;
    std::int64_t cpu;

    // Compares n with size - offset rather than offset + n with size, since a huge offset from the
    // file could overflow the sum. For a size of 100, offset 90 admits up to 10 bytes and offset
    // 100 admits none but the empty read.
    bool inside(std::int64_t offset, std::int64_t n) const {
        return offset >= 0 && n >= 0 && offset <= size && n <= size - offset;
    }
    bool bytes(std::int64_t offset, std::int64_t n, void* out) const {
        if (!inside(offset, n)) return false;
        if (n == 0) return true;
        std::int64_t ierr = 0;
        // Offsets in this struct are 0-based, while read_imfile_at is given a 1-based position.
        read_imfile_at(unit, offset + 1, n, out, ierr);
        return ierr == 0;
    }
    // `count` signed integers of `width` bytes (2, 4 or 8) at the 0-based offset, in the file's
    // number format.
    bool ints(std::int64_t offset, int width, std::int64_t count, std::int64_t* out) const {
        // The buffer is sized before bytes() checks the range, so callers must keep `count` small.
        // The largest request in this code is a piece of 65536 offsets, 512 KiB at width 8.
        std::vector<std::byte> b(static_cast<std::size_t>(count * width));
        if (!bytes(offset, count * width, b.data())) return false;
        std::int64_t ierr = 0;
        // The values are brought to little-endian order and then copied into native integers,
        // which presumes a little-endian machine.
        const std::int64_t local = kRealTypeLittleEndian;
        if (width == 2) conv_fp_type_int2(cpu, local, b, count, ierr);
        if (width == 4) conv_fp_type_int4(cpu, local, b, count, ierr);
        if (width == 8) conv_fp_type_int8(cpu, local, b, count, ierr);
        if (ierr != 0) return false;
        for (std::int64_t k = 0; k < count; ++k) {
            const std::byte* p = b.data() + k * width;
            // Copying through a type of the stored width extends the sign: the two bytes FF FF
            // become -1, not 65535.
            if (width == 2) {
                std::int16_t v = 0;
                std::memcpy(&v, p, 2);
                out[k] = v;
            } else if (width == 4) {
                std::int32_t v = 0;
                std::memcpy(&v, p, 4);
                out[k] = v;
            } else {
                std::memcpy(&out[k], p, 8);
            }
        }
        return true;
    }
    bool int_at(std::int64_t offset, int width, std::int64_t& out) const { return ints(offset, width, 1, &out); }
};

// A null `type` marks a code without a supported pixel type; read_element tests for it before it
// uses `bytes`.
struct TiaElement {
    const char* type = nullptr;
    bool is_unsigned = false;
    std::int64_t bytes = 0;
    const char* text = "";
};

// Codes 1 to 3 and 4 to 6 give the same names and widths and differ in the sign, so a caller needs
// the name together with is_unsigned.
TiaElement tia_element(std::int64_t code) {
    switch (code) {
        case 1: return {"PACK", true, 1, "unsigned 1-byte integer"};
        case 2: return {"INTG", true, 2, "unsigned 2-byte integer"};
        case 3: return {"LONG", true, 4, "unsigned 4-byte integer"};
        case 4: return {"PACK", false, 1, "signed 1-byte integer"};
        case 5: return {"INTG", false, 2, "signed 2-byte integer"};
        case 6: return {"LONG", false, 4, "signed 4-byte integer"};
        case 7: return {"REAL", false, 4, "4-byte float"};
        default: return {};
    }
}

void set_type(std::string& type, std::string_view value) {
    if (type.empty()) type.assign(4, ' ');
    uib_text::put_text(type, value);
}

// The header of element n (1-based) of the series kept in fx2fx_module_formats: its element type
// and sizes, checked against the file. `who` names the routine in the messages; `read_message`
// is its failed-read line. False after the message.
struct ElementHeader {
    TiaElement element;
    std::int64_t code = 0;
    std::int64_t size_x = 0;  // pixels per line
    std::int64_t size_y = 0;  // lines
    // 1-based position of the first pixel, taken from the shared table. It is negative for an
    // element whose offset lay outside the file, and the extent check then refuses it.
    std::int64_t data_position = 0;
};

// Each check relies on the ones before it: the number, the header's place in the file, the type
// code, the sizes, and last the extent of the pixels. `e` is filled before the later checks, so
// its contents count only after a result of true. `type` is written here just for the DBLE
// refusal; on success the caller sets it.
bool read_element(const SeriesFile& file, std::int64_t n, const std::string& who, const std::string& read_message,
                  std::string& type, ElementHeader& e) {
    const auto& m = fx2fx_module_formats;
    // Also bounded by the length of the table, so that the index below stays inside it if count
    // and table ever disagree.
    const std::int64_t valid = std::min<std::int64_t>(m.itia_valid_number_elements,
                                                      static_cast<std::int64_t>(m.itia_start_imn_import_head.size()));
    if (n < 1 || n > valid || m.itia_valid_number_elements > m.itia_total_number_elements) {
        say_empty();
        say("**ERROR: Image number out of range = " + num(n) + " (" + who + ")");
        say("         Number of valid images = " + num(m.itia_valid_number_elements));
        return false;
    }
    const std::size_t i = static_cast<std::size_t>(n - 1);
    // Back from the 1-based position to a 0-based offset. An element kept as -1 becomes -2 here,
    // which inside() refuses.
    const std::int64_t head_offset = m.itia_start_imn_import_head[i] - 1;
    std::array<std::int64_t, 3> f{};
    if (!file.inside(head_offset, kElementHeaderBytes) || !file.int_at(head_offset + 40, 2, f[0]) ||
        !file.ints(head_offset + 42, 4, 2, &f[1])) {
        say_empty();
        say(read_message);
        say("         The header of image " + num(n) + " lies beyond the end of the file");
        return false;
    }
    e.code = f[0];
    e.size_x = f[1];
    e.size_y = f[2];
    e.data_position = m.itia_start_imn_import_dens[i];
    // Zero and negative codes are refused here; codes of 8 and above pass on to the DBLE refusal,
    // because tia_element has no entry for them.
    if (e.code <= 0) {
        say_empty();
        say("**ERROR: TIA data format not recognized = " + num(e.code) + " (GET_HEADER_TIA)");
        return false;
    }
    e.element = tia_element(e.code);
    if (e.element.type == nullptr) {
        set_type(type, "DBLE");
        say_empty();
        say("**ERROR: TIA image format DBLE not supported  (GET_HEADER_TIA)");
        return false;
    }
    if (e.size_x < 1 || e.size_y < 1) {
        say_empty();
        say("**ERROR: Wrong image size found in TIA file (" + who + ")");
        say("         Image                     = " + num(n));
        say("         Number of pixels per line = " + num(e.size_x));
        say("         Number of lines per image = " + num(e.size_y));
        return false;
    }
    // The sizes are 32-bit values, so their product fits 64 bits, but the product with the pixel
    // width may not: 2147483647 x 2147483647 pixels of 4 bytes overflow. Without the overflow test
    // such an image could appear to fit the file.
    std::int64_t need = 0;
    if (__builtin_mul_overflow(e.size_x, e.size_y, &need) || __builtin_mul_overflow(need, e.element.bytes, &need) ||
        !file.inside(e.data_position - 1, need)) {
        say_empty();
        say("**ERROR: Image data beyond the end of the TIA file (" + who + ")");
        say("         Image                     = " + num(n));
        say("         Number of pixels per line = " + num(e.size_x));
        say("         Number of lines per image = " + num(e.size_y));
        return false;
    }
    return true;
}

// Lines go first and pixels per line second: an element with size_x 1024 and size_y 512 gives IXLP
// 512 and IYLP 1024.
void store_sizes(FormatHeaderBuffer& head, const ElementHeader& e) {
    put_idat_img_size_3d(head.head, e.size_y, e.size_x, 1);
}

bool open_size(std::int64_t unit, std::int64_t& size) {
    std::int64_t ierr = 0;
    file_size(unit, size, ierr);
    return ierr == 0;
}

}  // namespace

// The tables are built in local vectors and moved to the shared state once the whole offset array
// has been read, so an earlier refusal leaves the previous series as it was. If the first image is
// refused after that, the counts and tables are cleared, and read_element then refuses any image
// number.
void get_header_tia(std::int64_t& unit, const std::string& file_name, std::string& type, bool& is_unsigned,
                    const std::int64_t& cpu, FormatHeaderBuffer& head, std::string& text, const bool& print,
                    std::int64_t& ierr) {
    ierr = 0;
    head.clear();
    const std::string who = "GET_HEADER_TIA";
    const std::string read_message = "**ERROR: Cannot read TIA header (GET_HEADER_TIA)";
    const auto cannot_read = [&] {
        say_empty();
        say(read_message);
        fail(unit, ierr);
    };
    std::int64_t size = 0;
    if (!open_size(unit, size)) return cannot_read();
    const SeriesFile file{unit, size, cpu};

    std::array<std::int64_t, 3> marks{};
    if (!file.ints(0, 2, 3, marks.data())) return cannot_read();
    const std::int64_t version = marks[2];
    int width = 0;
    // The version sets the width of file offsets, 8 bytes for 544 and 4 for 528. The place of
    // everything behind the offset field at byte 22 depends on it.
    if (version == 544) {
        width = 8;
    } else if (version == 528) {
        width = 4;
    } else {
        say_empty();
        say("**ERROR: Wrong SeriesVersion = " + num(version) + " (GET_HEADER_TIA)");
        return fail(unit, ierr);
    }
    std::array<std::int64_t, 4> ids{};
    // Bytes 6 to 21: the data type ID is at 6, the total count at 14 and the valid count at 18,
    // directly before the array offset at 22.
    if (!file.ints(6, 4, 4, ids.data())) return cannot_read();
    const std::int64_t data_type_id = ids[0];
    const std::int64_t total = ids[2];
    const std::int64_t valid = ids[3];
    if (data_type_id == 16672) {
        say_empty();
        say("**ERROR: Input file contains 1-D data (GET_HEADER_TIA)");
        return fail(unit, ierr);
    }
    if (data_type_id != 16674) {
        say_empty();
        say("**ERROR: Wrong data type ID = " + num(data_type_id) + " (GET_HEADER_TIA)");
        return fail(unit, ierr);
    }
    if (total < 1) {
        say_empty();
        say("**ERROR: Input file contains no images (GET_HEADER_TIA)");
        say("         Number of images as found in header = " + num(total));
        return fail(unit, ierr);
    }
    if (valid < 1) {
        say_empty();
        say("**ERROR: Input file contains no valid images (GET_HEADER_TIA)");
        say("         Number of valid images as found in header = " + num(valid));
        return fail(unit, ierr);
    }
    // Past this test 1 <= valid <= total holds, so a table of `total` entries has a place for each
    // valid image.
    if (valid > total) {
        say_empty();
        say("**ERROR: More valid images than images in TIA header (GET_HEADER_TIA)");
        say("         Number of images as found in header       = " + num(total));
        say("         Number of valid images as found in header = " + num(valid));
        return fail(unit, ierr);
    }

    // The offset of the offset arrays, retried once with the other offset width.
    std::int64_t arrays_offset = 0;
    if (!file.int_at(22, width, arrays_offset)) return cannot_read();
    if (arrays_offset <= 0) {
        say_empty();
        say("**WARNING: OFFSET_ARRAY_OFFSET is zero in TIA header");
        say(width == 8 ? "           Am trying to use TIA format before vs. 4.7.3."
                       : "           Am trying to use TIA format vs. 4.7.3.");
        // The new width stays in force for the dimension description, the offset array and the
        // version line printed at the end.
        width = width == 8 ? 4 : 8;
        if (!file.int_at(22, width, arrays_offset)) return cannot_read();
        if (arrays_offset <= 0) {
            say_empty();
            say("**ERROR: OFFSET_ARRAY_OFFSET is zero in TIA header (GET_HEADER_TIA)");
            return fail(unit, ierr);
        }
    }
    // Both offset arrays (data and tags) must lie inside the file before anything is sized
    // by the element count.
    std::int64_t array_bytes = 0;
    // 100 elements with 8-byte offsets need 2 x 8 x 100 = 1600 bytes. The test also limits the
    // memory taken below, as the count cannot exceed the file size divided by 2 * width.
    if (__builtin_mul_overflow(total, 2 * width, &array_bytes) || !file.inside(arrays_offset, array_bytes)) {
        say_empty();
        say("**ERROR: Offset arrays lie beyond the end of the TIA file (GET_HEADER_TIA)");
        say("         Number of images as found in header = " + num(total));
        say("         Offset of the offset arrays         = " + num(arrays_offset));
        return fail(unit, ierr);
    }

    // The dimension description behind the offset field: read and skipped.
    std::int64_t pos = 22 + width;
    std::int64_t ndims = 0;
    std::int64_t length = 0;
    if (!file.int_at(pos, 4, ndims)) return cannot_read();
    // The fixed fields take 28 bytes and two strings with a length in front follow. With 8-byte
    // offsets the first length is at 22 + 8 + 28 = 58.
    pos += 4 + 4 + 8 + 8 + 4;  // size, calibration offset and step, calibration element
    if (!file.int_at(pos, 4, length) || length < 0 || !file.inside(pos + 4, length)) return cannot_read();
    pos += 4 + length;
    if (!file.int_at(pos, 4, length) || length < 0 || !file.inside(pos + 4, length)) return cannot_read();

    auto& m = fx2fx_module_formats;
    // At least two entries; with one image the second stays 0 and is out of reach, because the
    // valid count is 1.
    const std::size_t slots = static_cast<std::size_t>(std::max<std::int64_t>(2, total));
    std::vector<std::int64_t> heads;
    std::vector<std::int64_t> dens;
    try {
        heads.assign(slots, 0);
    } catch (const std::bad_alloc&) {
        say_empty();
        say("**ERROR: Cannot allocate array to store header offsets (GET_HEADER_TIA)");
        return fail(unit, ierr);
    }
    try {
        dens.assign(slots, 0);
    } catch (const std::bad_alloc&) {
        say_empty();
        say("**ERROR: Cannot allocate array to store density offsets (GET_HEADER_TIA)");
        return fail(unit, ierr);
    }
    // The data offset array, in pieces.
    constexpr std::int64_t kPiece = 65536;
    // 150000 elements are read in pieces of 65536, 65536 and 18928, which keeps the read buffer
    // small whatever the count.
    std::vector<std::int64_t> piece(static_cast<std::size_t>(std::min(kPiece, total)));
    for (std::int64_t first = 0; first < total; first += kPiece) {
        const std::int64_t count = std::min(kPiece, total - first);
        if (!file.ints(arrays_offset + first * width, width, count, piece.data())) return cannot_read();
        for (std::int64_t k = 0; k < count; ++k) {
            const std::int64_t offset = piece[static_cast<std::size_t>(k)];
            // An offset outside the file is kept as one that no read can reach.
            const bool inside = offset >= 0 && offset <= size;
            // Offset 1000 gives header position 1001 and data position 1051.
            heads[static_cast<std::size_t>(first + k)] = inside ? offset + 1 : -1;
            dens[static_cast<std::size_t>(first + k)] = inside ? offset + 1 + kElementHeaderBytes : -1;
        }
    }
    m.itia_total_number_elements = total;
    m.itia_valid_number_elements = valid;
    m.itia_start_imn_import_head = std::move(heads);
    m.itia_start_imn_import_dens = std::move(dens);
    // No reference image until the first one is accepted: first_image 0 turns off the size
    // comparison in get_local_header_tia.
    tia_series_module = TiaSeriesModule{};

    const std::int64_t first_image = m.imfirst1 < 1 ? 1 : m.imfirst1;
    ElementHeader e;
    if (!read_element(file, first_image, who, read_message, type, e)) {
        // no image of this series can be read without a first image to size the conversion
        m.itia_total_number_elements = 0;
        m.itia_valid_number_elements = 0;
        m.itia_start_imn_import_head.clear();
        m.itia_start_imn_import_dens.clear();
        return fail(unit, ierr);
    }

    head.clear();
    if (text.empty()) text.assign(static_cast<std::size_t>(kFormatTextLength), ' ');
    std::fill(text.begin(), text.end(), ' ');
    set_type(type, e.element.type);
    is_unsigned = e.element.is_unsigned;
    store_sizes(head, e);
    // The valid images are the objects of the file: the conversion takes its count from I4LP.
    put_into_idat(head.head, "I4LP", 0.0, valid);
    // Five valid images give I4LP 5 and IFOL 4.
    put_into_idat(head.head, "IFOL", 0.0, valid - 1);
    tia_series_module = TiaSeriesModule{first_image, e.size_y, e.size_x};

    if (print) {
        say_empty();
        say("Header info from TIA file");
        say("-------------------------");
        say_empty();
        say("TIA input image file        : " + std::string(uib_text::trimmed(file_name)));
        say("Number of pixels per line   : " + num(e.size_x));
        say("Number of lines per image   : " + num(e.size_y));
        say(std::string("TIA data format             : ") + e.element.text);
        // Tells the offset width really used, which after the retry differs from the one the
        // version stood for.
        say(std::string("TIA version                 : ") + (width == 8 ? "4.7.3 or above" : "before 4.7.3"));
    }
}

void get_local_header_tia(std::int64_t& unit, const std::int64_t& cpu, std::string& type, bool& is_unsigned,
                          FormatHeaderBuffer& head, const std::int64_t& image, std::int64_t& position,
                          std::int64_t& ierr) {
    ierr = 0;
    head.clear();
    const std::string who = "GET_LOCAL_HEADER_TIA";
    const std::string read_message = "**ERROR: Cannot read local TIA header (GET_LOCAL_HEADER_TIA)";
    std::int64_t size = 0;
    if (!open_size(unit, size)) {
        say_empty();
        say(read_message);
        return fail(unit, ierr);
    }
    const SeriesFile file{unit, size, cpu};
    ElementHeader e;
    if (!read_element(file, image, who, read_message, type, e)) return fail(unit, ierr);
    // Every image of a conversion goes into one buffer sized from the first image to convert.
    const TiaSeriesModule& ref = tia_series_module;
    // Both sizes must agree, not just the pixel count: after a first image of 1024 x 512 one of
    // 512 x 1024 is refused, since its lines would be laid out wrongly in the common buffer.
    if (ref.first_image > 0 && (e.size_y != ref.ixlp || e.size_x != ref.iylp)) {
        say_empty();
        say("**ERROR: Images of different sizes in TIA series (GET_LOCAL_HEADER_TIA)");
        say("         Size of image " + num(ref.first_image) + " = " + num(ref.iylp) + " x " + num(ref.ixlp));
        say("         Size of image " + num(image) + " = " + num(e.size_x) + " x " + num(e.size_y));
        say("         Convert such images one at a time (first = last image)");
        return fail(unit, ierr);
    }
    head.clear();
    set_type(type, e.element.type);
    is_unsigned = e.element.is_unsigned;
    store_sizes(head, e);
    position = e.data_position;
}

}  // namespace kx
