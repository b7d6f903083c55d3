// The MRC family: variant recognition, import header, FEI records, export header and statistics.
#include "formats/em_mrc_lib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/cpu_clones.h"
#include "base/io_clib.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "formats/em_clib.h"
#include "formats/em_family_detail.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"

namespace kx {

static_assert(std::endian::native == std::endian::little, "the MRC writer assumes a little-endian host");

namespace {

constexpr std::int64_t kOut = 6;
constexpr std::int64_t kMrcHeaderBytes = 1024;
constexpr std::int64_t kFeiRecordBytes = 128;

// ---- Messages and numbers as text -------------------------------------------------------------

using family_detail::report;
using family_detail::itxt;

std::string rtxt(double v) {
    std::string t(40, ' ');
    std::int64_t n = 0;
    std::int64_t e = 0;
    real_to_text(v, t, n, e);
    return e == 0 ? t.substr(0, static_cast<std::size_t>(n)) : std::string();
}

std::string trim(std::string_view s) {
    return std::string(s.substr(0, static_cast<std::size_t>(len_ch(s))));
}

bool starts(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() && name.substr(0, prefix.size()) == prefix;
}

// Print-out line: the label followed directly by the value (free form); an empty line holds one blank.
void pline(const std::string& text) { write_free(kOut, text); }
void pempty() { write_free(kOut, ""); }

// ---- Raw reads for the recognisers ------------------------------------------------------------

enum class Got { kFull, kShort, kError };

// Reads n bytes at the 0-based offset through the large-file layer. What lies behind the end of
// the file is not read: it counts as zeros and makes the result kShort.
Got read_raw(const std::int64_t& unit, std::int64_t offset, void* buf, std::size_t n) {
    std::memset(buf, 0, n);
    if (lun_descriptor(unit) < 0 || offset < 0) return Got::kError;
    std::int64_t size = 0;
    std::int64_t e = 0;
    file_size(unit, size, e);
    if (e != 0) return Got::kError;
    const std::int64_t want = static_cast<std::int64_t>(n);
    const std::int64_t have = std::clamp<std::int64_t>(size - offset, 0, want);
    if (have > 0) {
        read_imfile_at(unit, offset + 1, have, buf, e);
        if (e != 0) return Got::kError;
    }
    return have == want ? Got::kFull : Got::kShort;
}

void rewind(const std::int64_t& unit) {
    std::int64_t e = 0;
    set_file_position(unit, 0, e);
}

std::uint32_t u32(const unsigned char* p, bool swapped) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return swapped ? __builtin_bswap32(v) : v;
}

// Bytes `text` at the offset, compared exactly; a short read or error is no match. Sets `failed`
// on a read error.
bool bytes_are(const std::int64_t& unit, std::int64_t offset, std::string_view text, bool& failed) {
    std::array<unsigned char, 16> buf{};
    const Got g = read_raw(unit, offset, buf.data(), text.size());
    if (g == Got::kError) {
        failed = true;
        return false;
    }
    return g == Got::kFull && std::memcmp(buf.data(), text.data(), text.size()) == 0;
}

void detected(const char* line, bool print) {
    if (!print) return;
    write_empty(kOut);
    write_line(kOut, line);
}

// "IMOD" at offset 0 and "IEOF" as the last four bytes.
bool imod_binary(const std::int64_t& unit, bool& failed) {
    if (!bytes_are(unit, 0, "IMOD", failed)) return false;
    std::int64_t size = 0;
    std::int64_t e = 0;
    file_size(unit, size, e);
    if (e != 0) {
        failed = true;
        return false;
    }
    return size >= 4 && bytes_are(unit, size - 4, "IEOF", failed);
}

}  // namespace

// ---- Variant recognition ------------------------------------------------------------------------

std::string_view mrc_variant_name(std::int64_t code) {
    switch (code) {
        case kMrcVariant2000: return "MRC_2000";
        case kMrcVariantOld: return "MRC_OLD";
        case kMrcVariantFei: return "MRC_FEI_2000";
        case kMrcVariantFeiOld: return "MRC_FEI_OLD";
        case kMrcVariantImod: return "MRC_IMOD";
        case kMrcVariantImodOld: return "MRC_IMOD_OLD";
        case kMrcVariantImodBinary: return "MRC_IMOD_BINARY";
        default: return "MRC_UNKNOWN";
    }
}

void c_mrc_guess_(const std::int64_t& unit, std::int64_t& code, const std::int64_t& first_call,
                  std::int64_t& ierr) {
    code = 0;
    ierr = 0;
    const bool print = first_call == 1;
    bool failed = false;
    auto finish = [&](std::int64_t c) {
        rewind(unit);
        if (failed) {
            code = 0;
            ierr = 1;
        } else {
            code = c;
        }
    };
    // 1. IMOD binary file.
    if (imod_binary(unit, failed)) {
        detected(" Auto-detected a IMOD binary file", print);
        return finish(kMrcVariantImodBinary);
    }
    if (failed) return finish(0);
    // 2. MRC 2014 version word, as it stands in the file.
    std::array<unsigned char, 4> w{};
    Got g = read_raw(unit, 108, w.data(), 4);
    if (g == Got::kError) {
        failed = true;
        return finish(0);
    }
    if (g == Got::kFull) {
        const auto version = static_cast<std::int32_t>(u32(w.data(), false));
        if (version >= 20140 && version <= 20149) {
            detected(" Auto-detected a MRC 2014 file", print);
            return finish(kMrcVariant2000);
        }
    }
    // 3. IMOD stamp.
    if (bytes_are(unit, 152, "IMOD", failed)) {
        if (bytes_are(unit, 208, "MAP ", failed)) {
            detected(" Auto-detected a IMOD image2000 MRC file", print);
            return finish(kMrcVariantImod);
        }
        if (failed) return finish(0);
        detected(" Auto-detected a IMOD pre-2000 MRC file", print);
        return finish(kMrcVariantImodOld);
    }
    if (failed) return finish(0);
    // 4. FEI company text.
    if (bytes_are(unit, 224, "Fei Company", failed)) {
        detected(" Auto-detected a FEI EPU file", print);
        return finish(kMrcVariantFei);
    }
    if (failed) return finish(0);
    // 5. FEI extended-header pattern: the header and 128 KiB of records at least.
    std::int64_t size = 0;
    std::int64_t e = 0;
    file_size(unit, size, e);
    if (e != 0) {
        failed = true;
        return finish(0);
    }
    if (size > 132095) {
        std::array<unsigned char, 4> first{};
        std::array<unsigned char, 2> cnt{};
        std::array<unsigned char, 4> sec{};
        if (read_raw(unit, 0, first.data(), 4) == Got::kError || read_raw(unit, 128, cnt.data(), 2) == Got::kError ||
            read_raw(unit, 8, sec.data(), 4) == Got::kError) {
            failed = true;
            return finish(0);
        }
        const bool swapped = u32(first.data(), false) > 10000U;
        std::uint16_t count = 0;
        std::memcpy(&count, cnt.data(), 2);
        if (swapped) count = __builtin_bswap16(count);
        if (count == 32 || count == 0) {
            const std::uint32_t sections = u32(sec.data(), swapped);
            bool match = false;
            if (sections < 1024U) {
                const std::int64_t offset = (static_cast<std::int64_t>(sections) + 8) * 128;
                std::array<unsigned char, 4> word{};
                g = read_raw(unit, offset, word.data(), 4);
                if (g == Got::kError) {
                    failed = true;
                    return finish(0);
                }
                match = g == Got::kFull && u32(word.data(), false) == 0U;
            } else {
                match = count == 32;
            }
            if (match) {
                detected(" Auto-detected a FEI EPU file", true);
                return finish(kMrcVariantFei);
            }
        }
    }
    // 6. MAP stamp.
    if (bytes_are(unit, 208, "MAP ", failed)) {
        detected(" Auto-detected a MRC 2000 file", print);
        return finish(kMrcVariant2000);
    }
    if (failed) return finish(0);
    detected(" Auto-detected a pre-2000 MRC file", print);
    return finish(kMrcVariantOld);
}

void c_imod_guess_(const std::int64_t& unit, std::int64_t& code, std::int64_t& ierr) {
    code = 0;
    ierr = 0;
    bool failed = false;
    std::int64_t result = 0;
    if (imod_binary(unit, failed)) {
        result = kMrcVariantImodBinary;
    } else if (!failed && bytes_are(unit, 152, "IMOD", failed)) {
        result = bytes_are(unit, 208, "MAP ", failed) ? kMrcVariantImod : kMrcVariantImodOld;
    } else if (!failed && bytes_are(unit, 208, "MAP ", failed)) {
        result = kMrcVariantImod;
    }
    rewind(unit);
    if (failed || result == 0) {
        ierr = 1;
        return;
    }
    code = result;
}

namespace {

void set_name(std::string& name, std::string_view value) {
    const std::size_t length = name.size();
    name.assign(value.substr(0, std::min(value.size(), length)));
    name.resize(length, ' ');
}

}  // namespace

void mrc_guess(const std::int64_t& unit, std::string& name, const bool& first_call, std::int64_t& ierr) {
    std::int64_t code = 0;
    std::int64_t status = 0;
    c_mrc_guess_(unit, code, first_call ? 1 : 0, status);
    if (status != 0) {
        ierr = 1;
        return;
    }
    set_name(name, mrc_variant_name(code));
    ierr = 0;
}

void imod_guess(const std::int64_t& unit, std::string& name, std::int64_t& ierr) {
    std::int64_t code = 0;
    std::int64_t status = 0;
    c_imod_guess_(unit, code, status);
    if (status != 0) {
        ierr = 1;
        return;
    }
    set_name(name, (code >= kMrcVariantImod && code <= kMrcVariantImodBinary) ? mrc_variant_name(code)
                                                                                : "MRC_UNKNOWN");
    ierr = 0;
}

// ---- Import header --------------------------------------------------------------------------------

namespace {

double remembered_pixel_size = 0.0;  // the pixel size get_header_mrc stored last in the run

// `count` values of `type` at the 0-based byte offset, converted from the file's format; false
// (unit 0) after a failed read.
bool read_words(std::int64_t& unit, std::int64_t offset, std::int64_t count, std::string_view type,
                std::int64_t& realtype, double* out) {
    read_real_data_from_file(unit, std::span<double>(out, static_cast<std::size_t>(count)), count, type, false,
                             realtype, offset + 1, true);
    return unit != 0;
}

// Raw bytes at the 0-based offset through the large-file layer.
bool read_bytes(const std::int64_t& unit, std::int64_t offset, std::int64_t count, void* out) {
    std::int64_t e = 0;
    read_imfile_at(unit, offset + 1, count, out, e);
    return e == 0;
}

std::int64_t as_int(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<std::int64_t>(v);
}

enum class Layout { kOld, k2000 };

struct Variant {
    bool known = false;
    Layout layout = Layout::k2000;
    bool fei = false;
    bool imod = false;
    bool ccp4 = false;
};

Variant classify(std::string_view name) {
    Variant v;
    v.known = true;
    if (starts(name, "MRC_OLD")) {
        v.layout = Layout::kOld;
    } else if (starts(name, "MRC_FEI")) {
        v.layout = Layout::kOld;
        v.fei = true;
    } else if (starts(name, "MRC_IMOD_OLD")) {
        v.layout = Layout::kOld;
        v.imod = true;
    } else if (starts(name, "MRC_IMOD")) {
        v.imod = true;
    } else if (starts(name, "MRC_2000")) {
    } else if (starts(name, "CCP4")) {
        v.ccp4 = true;
    } else {
        v.known = false;
    }
    return v;
}

// Bytes of one element of an accepted mode; 0 for the others.
std::int64_t mode_bytes(std::int64_t mode) {
    switch (mode) {
        case 0: return 1;
        case 1: case 6: return 2;
        case 2: return 4;
        default: return 0;
    }
}

bool mul_ok(std::int64_t a, std::int64_t b, std::int64_t& out) { return !__builtin_mul_overflow(a, b, &out); }

// The modes the header reader knows: the element types above and the complex ones it refuses
// with a message of their own. A mode outside them means the header was read in the wrong layout.
bool mode_in_table(std::int64_t mode) { return mode_bytes(mode) > 0 || mode == 3 || mode == 4 || mode == 16; }

// The axis order words (MAPC, MAPR, MAPS): all three 0 (files from before the words were used)
// stand for the standard order. false unless they name x, y and z once each.
bool axis_order(const std::array<double, 3>& words, std::array<std::int64_t, 3>& order) {
    order = {as_int(words[0]), as_int(words[1]), as_int(words[2])};
    if (order == std::array<std::int64_t, 3>{0, 0, 0}) order = {1, 2, 3};
    std::array<bool, 3> seen{};
    for (const std::int64_t a : order) {
        if (a < 1 || a > 3 || seen[static_cast<std::size_t>(a - 1)]) return false;
        seen[static_cast<std::size_t>(a - 1)] = true;
    }
    return true;
}

// Sizes of the file's columns, rows and sections put along x, y and z by the axis order.
std::array<std::int64_t, 3> along_axes(const std::array<std::int64_t, 3>& stored, const std::array<std::int64_t, 3>& order) {
    std::array<std::int64_t, 3> along{};
    for (std::size_t i = 0; i < 3; ++i) along[static_cast<std::size_t>(order[i] - 1)] = stored[i];
    return along;
}

// The 800-character text of the labels, control bytes as blanks, shifted left.
std::string label_text(const unsigned char* bytes, std::int64_t n) {
    std::string text(static_cast<std::size_t>(kFormatTextLength), ' ');
    for (std::int64_t i = 0; i < n && i < kFormatTextLength; ++i) {
        const unsigned char c = bytes[i];
        text[static_cast<std::size_t>(i)] = c < 32 ? ' ' : static_cast<char>(c);
    }
    lefttext(text);
    return text;
}

void print_file_name(std::string_view label, const std::string& file) {
    const std::string used = trim(file);
    if (used.size() <= 49) {
        pline(std::string(label) + used);
        return;
    }
    pline(std::string(label) + used.substr(0, 49));
    for (std::size_t p = 49; p < used.size(); p += 49) pline(std::string(30, ' ') + used.substr(p, 49));
}

void print_fei_record(std::int64_t image, const std::array<double, 16>& v) {
    static constexpr std::array<const char*, 16> kLabels = {
        "Alpha tilt                  : ", "Beta tilt                   : ", "Stage position X (um)       : ",
        "Stage position Y (um)       : ", "Stage position Z (um)       : ", "Image shift X (um)          : ",
        "Image shift Y (um)          : ", "Defocus (A)                 : ", "Exposure time (seconds)     : ",
        "Mean value of image         : ", "Stage axis tilt             : ", "Pixel size (A)              : ",
        "Magnification               : ", "High tension (volt)         : ", "Binning                     : ",
        "Application defocus (A)     : "};
    pline("Image location/section      : " + itxt(image));
    for (std::size_t i = 0; i < kLabels.size(); ++i) pline(std::string(kLabels[i]) + rtxt(v[i]));
    pempty();
}

}  // namespace

void read_mrc_fei_extended_header(std::int64_t& unit, std::int64_t& realtype, const std::int64_t& image,
                                  FormatHeaderBuffer& head, const bool& print, std::int64_t& ierr) {
    ierr = 0;
    std::array<double, 16> v{};
    std::int64_t offset = 0;
    const bool placed = image >= 1 && mul_ok(image - 1, kFeiRecordBytes, offset) &&
                        !__builtin_add_overflow(offset, kMrcHeaderBytes, &offset);
    if (!placed || unit == 0 || !read_words(unit, offset, 16, "REAL", realtype, v.data())) {
        report({"**WARNING: Cannot read FEI extended header", "           (READ_MRC_FEI_EXTENDED_HEADER)"});
        unit = 0;
        ierr = 1;
        return;
    }
    const bool metres = v[2] <= 1.0 && v[3] <= 1.0 && v[4] <= 1.0;
    if (metres) {
        for (std::size_t i = 2; i <= 6; ++i) v[i] *= 1000000.0;
        v[7] *= 10000000000.0;
        v[11] *= 10000000000.0;
        v[15] *= 10000000000.0;
    } else {
        v[7] *= 10000.0;
        v[11] *= 10000.0;
        v[15] *= 10000.0;
    }
    put_idat_defocus(head.head, v[7], 0.0, 0.0);
    put_into_idat(head.head, "PIXSIZE", v[11], 0);
    put_into_idat(head.head, "VOLTAGE", v[13], 0);
    if (print) print_fei_record(image, v);
}

void read_imod_mrc_extended_header(std::int64_t& unit, const std::int64_t& /*ignored*/, std::int64_t& realtype,
                                   const std::int64_t& nint, const std::int64_t& nreal, const bool& do_it) {
    if (!do_it) return;
    // The counts must fit the file before they size the scratch values.
    std::int64_t fsize = 0;
    std::int64_t e = 0;
    if (unit != 0) file_size(unit, fsize, e);
    const bool sane = e == 0 && nint >= 0 && nreal >= 0 && nint <= fsize / 4 && nreal <= fsize / 4;
    std::vector<double> values(static_cast<std::size_t>(sane ? std::max(nint, nreal) : 0));
    bool ok = sane && unit != 0;
    if (ok && nint > 0) ok = read_words(unit, kMrcHeaderBytes, nint, "LONG", realtype, values.data());
    if (ok && nreal > 0) ok = read_words(unit, kMrcHeaderBytes + nint, nreal, "REAL", realtype, values.data());
    if (!ok) report({"**WARNING: Cannot read extended IMOD MRC header", "           (READ_IMOD_MRC_EXTENDED_HEADER)"});
}

double mrc_cell_voxel(const double& cell, const std::int64_t& sampling, const std::int64_t& size) {
    if (!(cell > 0.0)) return 0.0;
    const std::int64_t intervals = sampling > 0 ? sampling : size;
    return intervals > 0 ? cell / static_cast<double>(intervals) : 0.0;
}

namespace {

// The word order of an MRC file in one of its two layouts, from the machine stamp the layout has;
// a stamp that says nothing gives the host's, as for any file without one. false when the stamp
// cannot be read.
bool layout_realtype(const std::int64_t& unit, bool old_layout, std::int64_t& realtype) {
    std::int64_t code = 0;
    std::int64_t status = 0;
    if (old_layout) {
        mrc_old_cpu(unit, code, status);
    } else {
        mrc_2000_cpu(unit, code, status);
    }
    if (status != 0) return false;
    if (is_known_realtype(code)) {
        realtype = code;
    } else {
        float_type(realtype);
    }
    return true;
}

}  // namespace

bool mrc_header_voxel_size(const std::string& file, const std::string& name, const bool& three_d, double& size) {
    size = 0.0;
    // A file that is not there (or not a regular file) says nothing here; its reader reports it.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(trim(file), ec)) return false;
    std::int64_t unit = 15;
    lun_free(unit);
    std::int64_t e = 0;
    open_imfile(unit, trim(file), 0, e);
    if (e != 0) return false;
    // The words as the header reader reads them: in the byte order of the layout the name gives,
    // or of the other layout when the mode is not one the reader knows (its one switch).
    std::int64_t length = 0;
    file_size(unit, length, e);
    std::array<double, 10> w1{};
    std::array<double, 3> cell{}, axes{};
    bool found = false;
    if (e == 0 && length >= kMrcHeaderBytes) {
        const bool old_first = starts(trim(name), "MRC_OLD") || starts(trim(name), "MRC_IMOD_OLD");
        for (const bool old_layout : {old_first, !old_first}) {
            std::int64_t realtype = 0;
            if (!layout_realtype(unit, old_layout, realtype) || !read_words(unit, 0, 10, "LONG", realtype, w1.data()))
                break;
            if (!mode_in_table(as_int(w1[3]))) continue;
            found = read_words(unit, 40, 3, "REAL", realtype, cell.data()) &&
                    read_words(unit, 64, 3, "LONG", realtype, axes.data());
            break;
        }
    }
    if (unit != 0) close_imfile(unit);
    std::array<std::int64_t, 3> order{};
    if (!found || !axis_order(axes, order)) return false;
    const std::array<std::int64_t, 3> stored{as_int(w1[0]), as_int(w1[1]), as_int(w1[2])};
    const std::array<std::int64_t, 3> along = along_axes(stored, order);
    const std::size_t n_axes = three_d ? 3 : 2;
    std::array<double, 3> voxel{};
    for (std::size_t i = 0; i < 3; ++i) voxel[i] = mrc_cell_voxel(cell[i], as_int(w1[7 + i]), along[i]);
    for (std::size_t i = 0; i < n_axes; ++i) {
        // The cell is held in single precision: sizes that agree to its rounding are one size.
        if (!(voxel[i] > 0.0) || !std::isfinite(voxel[i]) || std::abs(voxel[i] - voxel[1]) > 1e-6 * voxel[1]) return false;
    }
    size = voxel[1];
    return true;
}

void get_header_mrc(std::int64_t& unit, std::string& name, const std::string& file, std::string& type,
                    bool& is_unsigned, std::int64_t& realtype, FormatHeaderBuffer& head,
                    std::string& text, std::int64_t& header_length, const bool& print, std::int64_t& ierr) {
    ierr = 0;
    // The caller's lengths of the texts it receives.
    const std::size_t text_length = text.size();
    const std::size_t type_length = type.size();
    auto fail = [&]() {
        unit = 0;
        ierr = 1;
    };
    auto read_failed = [&]() {
        report({"**ERROR: Cannot read MRC header (GET_HEADER_MRC)"});
        fail();
    };
    // 1. What the conversion left in the buffer: 3D expected, the user's pixel size.
    std::int64_t izlp_slot = 0;
    find_idat_index("IZLP", izlp_slot);
    const bool want_3d = head.iword(izlp_slot) > 1;
    const double user_pixel_size = head.rword(kCarriedPixelSize);

    Variant var;
    bool fei_mark = false;
    bool mrc2014 = false;
    std::array<char, 4> exttyp{' ', ' ', ' ', ' '};
    std::array<double, 10> w1{};  // words 1..10
    for (int pass = 1;; ++pass) {
        // 2. Variant class of the name.
        var = classify(name);
        if (!var.known) {
            if (len_ch(name) == 0) {
                report({"**ERROR: Unknown MRC version/type (GET_HEADER_MRC)"});
            } else {
                report({"**ERROR: Unknown MRC version/type = " + trim(name) + " (GET_HEADER_MRC)"});
            }
            return fail();
        }
        // 3. Version and extended-header type.
        double version = 0.0;
        if (!read_words(unit, 108, 1, "LONG", realtype, &version)) return read_failed();
        const std::string vtext = itxt(as_int(version));
        mrc2014 = vtext.size() >= 4 && vtext.compare(0, 4, "2014") == 0;
        exttyp = {' ', ' ', ' ', ' '};
        if (mrc2014 && !read_bytes(unit, 104, 4, exttyp.data())) return read_failed();
        for (char& c : exttyp) {
            if (static_cast<unsigned char>(c) < 32) c = ' ';  // zero bytes: no type given
        }
        if (std::memcmp(exttyp.data(), "EPUI", 4) == 0) fei_mark = true;
        if (var.fei) fei_mark = true;  // an FEI name's mark stays when the layout is switched
        // 4. Words 1 to 10; a mode outside the table switches the layout once.
        if (!read_words(unit, 0, 10, "LONG", realtype, w1.data())) return read_failed();
        const std::int64_t mode = as_int(w1[3]);
        if (mode_in_table(mode)) break;
        if (pass == 2) {
            report({"**ERROR: Cannot read MRC header values        (GET_HEADER_MRC)",
                    "         The read MRC data type is wrong.", "         MRC mode found = " + itxt(mode)});
            return fail();
        }
        if (var.layout == Layout::kOld) {
            report({"**WARNING: Format = pre-2000 MRC seems to be wrong",
                    "           Am trying to use the MRC 2000/2014 format"});
            write_empty(kOut);
            set_name(name, "MRC_2000");
            if (!layout_realtype(unit, false, realtype)) {
                report({"**ERROR: Cannot get MRC 2000/2014 CPU  (GET_HEADER_MRC)"});
                return fail();
            }
        } else {
            report({"**WARNING: Format = MRC_2000/2014 seems to be wrong",
                    "           Am trying to use the pre-2000 MRC format"});
            write_empty(kOut);
            set_name(name, "MRC_OLD");
            if (!layout_realtype(unit, true, realtype)) {
                report({"**ERROR: Cannot get pre-2000 MRC CPU  (GET_HEADER_MRC)"});
                return fail();
            }
        }
    }
    const std::int64_t nx = as_int(w1[0]);
    const std::int64_t ny = as_int(w1[1]);
    const std::int64_t nz = as_int(w1[2]);
    const std::int64_t mode = as_int(w1[3]);
    const std::int64_t mz = as_int(w1[9]);

    // 5. Cell, axis order, statistics, space group and extended header.
    std::array<double, 6> cell{};
    std::array<double, 3> axes{};
    std::array<double, 3> stats{};
    if (!read_words(unit, 40, 6, "REAL", realtype, cell.data())) return read_failed();
    if (!read_words(unit, 64, 3, "LONG", realtype, axes.data())) return read_failed();
    if (!read_words(unit, 76, 3, "REAL", realtype, stats.data())) return read_failed();
    std::int64_t ispg = 0;
    std::int64_t nsymbt = 0;
    std::int64_t fei_ext_bytes = 0;
    const bool fei_name = starts(name, "MRC_FEI");
    if (var.fei) {
        std::array<double, 2> sg{};
        double ext = 0.0;
        if (!read_words(unit, 88, 2, "INTG", realtype, sg.data())) return read_failed();
        if (!read_words(unit, 92, 1, "LONG", realtype, &ext)) return read_failed();
        ispg = as_int(sg[0]);
        nsymbt = as_int(sg[1]);
        fei_ext_bytes = as_int(ext);
    } else {
        std::array<double, 2> sg{};
        if (!read_words(unit, 88, 2, "LONG", realtype, sg.data())) return read_failed();
        ispg = as_int(sg[0]);
        nsymbt = as_int(sg[1]);
    }
    // An FEI mark alone does not make the records: they are read only from an extended header
    // that holds one for every image; otherwise the file is a plain MRC file (words 23 and 24 in
    // the standard layout, the pixel size from the cell).
    if (var.fei || fei_mark) {
        const std::int64_t have = fei_name ? fei_ext_bytes : nsymbt;
        std::int64_t need = 0;
        if (!mul_ok(std::max<std::int64_t>(nz, 1), kFeiRecordBytes, need) || have < need) {
            if (var.fei) {
                set_name(name, starts(name, "MRC_FEI_OLD") ? "MRC_OLD" : "MRC_2000");
                var = classify(name);
                std::array<double, 2> sg{};
                if (!read_words(unit, 88, 2, "LONG", realtype, sg.data())) return read_failed();
                ispg = as_int(sg[0]);
                nsymbt = as_int(sg[1]);
                fei_ext_bytes = 0;
            }
            fei_mark = false;
        }
    }
    const bool fei_records = var.fei || fei_mark;
    const bool fei_file = starts(name, "MRC_FEI");
    // 6. IMOD stamp and flags.
    std::int64_t imod_stamp = 0;
    std::int64_t imod_flags = 0;
    if (var.imod) {
        std::array<double, 2> im{};
        if (!read_words(unit, 152, 2, "LONG", realtype, im.data())) return read_failed();
        imod_stamp = as_int(im[0]);
        imod_flags = as_int(im[1]);
    }
    // 7. Origin and RMS.
    std::array<double, 3> origin{};
    double rms = 0.0;
    if (var.layout != Layout::kOld) {
        if (!read_words(unit, 196, 3, "REAL", realtype, origin.data())) return read_failed();
        if (!read_words(unit, 216, 1, "REAL", realtype, &rms)) return read_failed();
    }
    // 8. Labels; the text area holds ten.
    double nlabl_value = 0.0;
    if (!read_words(unit, 220, 1, "LONG", realtype, &nlabl_value)) return read_failed();
    std::int64_t nlabl = std::clamp<std::int64_t>(as_int(nlabl_value), 0, 10);
    std::array<unsigned char, 800> labels{};
    text.assign(static_cast<std::size_t>(kFormatTextLength), ' ');
    if (nlabl > 0) {
        if (read_bytes(unit, 224, nlabl * 80, labels.data())) {
            text = label_text(labels.data(), nlabl * 80);
        } else {
            report({var.ccp4 ? "**WARNING: Cannot read CCP4 header text" : "**WARNING: Cannot read MRC header text"});
            write_empty(kOut);
            nlabl = 0;
        }
    }

    // Sizes against the file before anything is taken from them.
    std::int64_t fsize = 0;
    std::int64_t e = 0;
    file_size(unit, fsize, e);
    if (e != 0) return read_failed();
    if (fsize < kMrcHeaderBytes) {
        report({"**ERROR: MRC file is shorter than its header says (GET_HEADER_MRC)",
                "         The 1024-byte header is cut at byte " + itxt(fsize)});
        return fail();
    }
    if (nx < 1 || ny < 1 || nz < 0) {
        report({"**ERROR: Incorrect image size in MRC header (GET_HEADER_MRC)",
                "         NX, NY, NZ = " + itxt(nx) + ", " + itxt(ny) + ", " + itxt(nz)});
        return fail();
    }

    // Axis order: which of x, y, z the columns, rows and sections of the file run along. The words
    // left at 0 (files from before the words were used) stand for the standard order.
    std::array<std::int64_t, 3> order{};
    if (!axis_order(axes, order)) {
        report({"**ERROR: Incorrect axis order in MRC header (GET_HEADER_MRC)",
                "         MAPC, MAPR, MAPS = " + itxt(order[0]) + ", " + itxt(order[1]) + ", " + itxt(order[2])});
        return fail();
    }
    const bool reorder = order != std::array<std::int64_t, 3>{1, 2, 3};
    // One object of the file as stored: its columns, rows and sections. A stack of images whose
    // sections stay along z is reordered image by image; with the sections along x or y the file
    // holds a volume (or, for the volume-stack groups, volumes of MZ sections).
    const bool volume_groups = ispg >= 401 && ispg <= 630;
    const bool stack = ispg == 0 && !want_3d && order[2] == 3;
    const std::int64_t object_sections = stack ? 1 : (volume_groups ? mz : nz);
    // Sizes along x, y, z of one object and the file's starts in that order.
    std::array<std::int64_t, 3> size{nx, ny, object_sections};
    std::array<std::int64_t, 3> start{as_int(w1[4]), as_int(w1[5]), as_int(w1[6])};
    if (reorder) {
        if (object_sections < 1 || nz < 1 || (volume_groups && nz % object_sections != 0)) {
            report({"**ERROR: Incorrect number of sections for the axis order in MRC header (GET_HEADER_MRC)",
                    "         NZ = " + itxt(nz) + ", MZ = " + itxt(mz) + ", space group = " + itxt(ispg)});
            return fail();
        }
        size = along_axes(size, order);
        start = along_axes(start, order);
    }

    // 9. The import header.
    head.clear();
    std::int64_t izlp = 1;
    std::int64_t i4lp = 1;
    if (reorder) {
        izlp = size[2];
        i4lp = stack ? std::max<std::int64_t>(nz, 1) : nz / object_sections;
    } else if (ispg == 0 && !want_3d) {
        i4lp = std::max<std::int64_t>(nz, 1);
    } else if (ispg >= 401 && ispg <= 630) {
        if (mz < 1 || (nz >= 1 && mz > nz)) {
            report({"**ERROR: Incorrect number of sections per volume in MRC header (GET_HEADER_MRC)",
                    "         MZ = " + itxt(mz) + ", NZ = " + itxt(nz) + ", space group = " + itxt(ispg)});
            return fail();
        }
        izlp = mz;
        i4lp = std::max<std::int64_t>(nz / mz, 1);
    } else {
        izlp = std::max<std::int64_t>(nz, 1);  // 1, 0 with 3D expected, and every other group: one volume
    }
    put_idat_img_size_4d(head.head, size[1], size[0], izlp, i4lp);
    put_into_idat(head.head, "IFOL", 0.0, reorder ? izlp * i4lp - 1 : nz - 1);
    if (mrc2014 && rms < 0.0) rms = 0.0;
    put_idat_statistics(head.head, stats[2], rms, stats[0], stats[1]);
    // The suite's rows are MRC's Y axis: alpha and beta exchange places.
    double ang_a = cell[4];  // beta
    double ang_b = cell[3];  // alpha
    double ang_c = cell[5];
    const bool angles_zero = cell[3] == 0.0 && cell[4] == 0.0 && cell[5] == 0.0;
    if (angles_zero) ang_a = ang_b = ang_c = 90.0;
    // The pixel size is the cell's length over its sampling (MY intervals along y); a map may
    // cover a part of its cell only. The size of the map stands in for a sampling of 0.
    double pixel = mrc_cell_voxel(cell[1], as_int(w1[8]), size[1]);
    if (!(pixel > 0.0)) pixel = remembered_pixel_size > 0.0 ? remembered_pixel_size : std::max(user_pixel_size, 0.0);
    remembered_pixel_size = pixel;
    put_into_idat(head.head, "PIXSIZE", pixel, 0);
    head.iword(kCarriedMrcNsymbt) = nsymbt;
    head.iword(kCarriedMrcValid) = 1;
    head.iword(288) = start[1];
    head.iword(289) = start[0];
    head.iword(290) = start[2];
    head.iword(291) = as_int(w1[8]);
    head.iword(292) = as_int(w1[7]);
    head.iword(293) = mz;
    head.set_rword(294, cell[1]);
    head.set_rword(295, cell[0]);
    head.set_rword(296, cell[2]);
    head.set_rword(297, ang_a);
    head.set_rword(298, ang_b);
    head.set_rword(299, ang_c);
    // The data reach the suite in the standard order, so the order carried on is 1, 2, 3.
    head.iword(300) = 1;
    head.iword(301) = 2;
    head.iword(302) = 3;
    if (reorder) {
        head.iword(kCarriedMrcReorder) = 1;
        for (std::size_t i = 0; i < 3; ++i) {
            head.iword(kCarriedMrcStoredOrder + static_cast<std::int64_t>(i)) = order[i];
        }
        head.iword(kCarriedMrcStoredSize) = nx;
        head.iword(kCarriedMrcStoredSize + 1) = ny;
        head.iword(kCarriedMrcStoredSize + 2) = object_sections;
    }
    head.set_rword(303, stats[0]);
    head.set_rword(304, stats[1]);
    head.set_rword(305, stats[2]);
    head.iword(306) = ispg;
    head.set_rword(307, origin[1]);
    head.set_rword(308, origin[0]);
    head.set_rword(309, origin[2]);
    head.set_rword(310, rms);

    // 10. Element type by mode.
    type.assign(4, ' ');
    is_unsigned = false;
    switch (mode) {
        case 0:
            type = "PACK";
            is_unsigned = var.imod && !mrc2014 && !(imod_stamp == 1146047817 && imod_flags == 1);
            break;
        case 1: type = "INTG"; break;
        case 2: type = "REAL"; break;
        case 6:
            type = "INTG";
            is_unsigned = true;
            break;
        case 3:
        case 4:
            report({"**ERROR: Complex MRC images cannot be converted (GET_HEADER_MRC)"});
            return fail();
        default:  // 16
            report({"**ERROR: Non-standard RGB MRC images cannot be converted", "         (GET_HEADER_MRC)"});
            return fail();
    }

    // 11. Header length, checked with the data against the file.
    const std::int64_t ext_bytes = fei_file ? fei_ext_bytes : nsymbt;
    if (ext_bytes < 0 || ext_bytes > fsize - kMrcHeaderBytes) {
        report({"**ERROR: Incorrect extended header size in MRC header (GET_HEADER_MRC)",
                "         Extended header bytes = " + itxt(ext_bytes) + ", file size = " + itxt(fsize)});
        return fail();
    }
    header_length = kMrcHeaderBytes + ext_bytes;
    std::int64_t section_bytes = 0;
    std::int64_t data_bytes = 0;
    if (!mul_ok(nx, ny, section_bytes) || !mul_ok(section_bytes, mode_bytes(mode), section_bytes) ||
        !mul_ok(section_bytes, nz, data_bytes) || section_bytes > fsize || data_bytes > fsize - header_length) {
        report({"**ERROR: MRC file is shorter than its header says (GET_HEADER_MRC)",
                "         NX, NY, NZ = " + itxt(nx) + ", " + itxt(ny) + ", " + itxt(nz) + ", mode = " + itxt(mode) +
                    ", file size = " + itxt(fsize)});
        return fail();
    }

    // 12. Print-out.
    if (print) {
        const std::string fmt = var.ccp4 ? "CCP4" : "MRC";
        if (want_3d && ispg == 0) {
            pempty();
            pempty();
            write_line(kOut, std::string(" **WARNING: The input MRC file is ") + "expected to hold");
            write_line(kOut, std::string("            3D volume(s) but the ") + "space group found");
            write_line(kOut, std::string("            is zero. Anyway, the ") + "images will be");
            write_line(kOut, std::string("            taken as sections of a") + " single 3D volume.");
            pempty();
            pempty();
        }
        pempty();
        pline(var.ccp4 ? "Header info from CCP4 file" : "Header info from MRC file");
        pline(std::string(var.ccp4 ? 26 : 25, '-'));
        pempty();
        const std::string ext(exttyp.data(), 4);
        if (mrc2014 && ext != "    ") {
            std::string v;
            if (ext == "CCP4") v = "CCP4 2014";
            else if (ext == "MRCO") v = "MRC 2014";
            else if (ext == "SERI") v = "SerialEM 2014";
            else if (ext == "AGAR") v = "IMOD AGAR 2014";
            else if (ext == "EPUI") v = "FEI EPU 2014";
            else v = ext + " 2014";
            pline(std::string(var.ccp4 ? "CCP4 version" : "MRC version ") + "                : " + v);
        } else {
            std::string v;
            if (var.ccp4) {
                pline(std::string("CCP4 version                : ") + (mrc2014 ? "CCP4 2014 file" : "CCP4 pre-2014 file"));
            } else {
                if (var.fei) v = "FEI (pre-2000) MRC file";
                else if (var.imod && var.layout == Layout::kOld) v = "IMOD pre-2000 MRC file";
                else if (var.imod) v = mrc2014 ? "IMOD MRC 2014 file" : "IMOD MRC 2000 file";
                else if (starts(name, "MRC_OLD")) v = "Pre-2000 MRC file";
                else v = mrc2014 ? "MRC 2014 file" : "MRC 2000 file";
                pline("MRC version                 : " + v);
            }
        }
        print_file_name("Input image file            : ", file);
        pline("Number of pixels per line   : " + itxt(nx));
        pline("Number of lines per image   : " + itxt(ny));
        const bool stack = ispg == 0 && !want_3d;
        if (stack) {
            pline("Number of images            : " + itxt(i4lp));
        } else if (ispg == 0) {
            pline("Number of images            : " + itxt(izlp));
        } else {
            pline("Number of sections          : " + itxt(izlp));
            pline("Number of volumes           : " + itxt(i4lp));
        }
        if (realtype == kRealTypeVax) pline("Type                        : VAX/VMS " + fmt);
        else if (realtype == kRealTypeLittleEndian) pline("Type                        : UNIX " + fmt + " (LINUX/DEC)");
        else if (realtype == kRealTypeBigEndian) pline("Type                        : UNIX " + fmt + " (SGI/SUN)");
        if (mode == 0 || mode == 1 || mode == 2) {
            const char* t = mode == 0 ? "byte (PACK)" : (mode == 1 ? "short (INTG)" : "float (REAL)");
            pline(std::string(var.ccp4 ? "CCP4 data format            : " : "MRC data format             : ") + t);
        }
        if (nlabl > 0) {
            std::string first = label_text(labels.data(), 80);
            if (len_ch(first) > 0) {
                const std::string part = nlabl > 1 ? "(part)     " : std::string(11, ' ');
                pline((var.ccp4 ? "CCP4 header text " + part + ": " : "MRC header text " + part + " : ") +
                      trim(first.substr(0, 49)));
            }
        }
        if (angles_zero) {
            pline("Cell angles found in header : 0,0,0");
            pline("Cell angles set to          : 90,90,90");
        } else if (!(ang_a == 90.0 && ang_b == 90.0 && ang_c == 90.0)) {
            pline("Cell angles                 : " + rtxt(ang_a) + ", " + rtxt(ang_b) + ", " + rtxt(ang_c));
            pempty();
            pline(std::string(30, ' ') + "**WARNING: Unusual cell angles");
            pempty();
        }
    }

    // 13. The FEI record of image 1: its pixel size, defocus and high tension.
    if (fei_records) {
        if (print) {
            pempty();
            pline("Extended FEI header (first image only)");
            pline(std::string(38, '-'));
            pempty();
        }
        std::int64_t status = 0;
        read_mrc_fei_extended_header(unit, realtype, 1, head, print, status);
        if (status != 0) {
            report({"**ERROR: Cannot read MRC header (GET_HEADER_MRC)"});
            return fail();
        }
    }
    text.resize(text_length, ' ');
    type.resize(type_length, ' ');
    ierr = 0;
}

void mrc_standard_order(std::span<double> data, const FormatHeaderBuffer& head, std::int64_t& ierr) {
    ierr = 0;
    if (head.iword(kCarriedMrcReorder) != 1) return;
    const std::array<std::int64_t, 3> stored{head.iword(kCarriedMrcStoredSize), head.iword(kCarriedMrcStoredSize + 1),
                                             head.iword(kCarriedMrcStoredSize + 2)};
    std::array<std::int64_t, 3> order{};
    for (std::size_t i = 0; i < 3; ++i) order[i] = head.iword(kCarriedMrcStoredOrder + static_cast<std::int64_t>(i)) - 1;
    std::int64_t count = 0;
    const bool sized = stored[0] >= 1 && stored[1] >= 1 && stored[2] >= 1 && mul_ok(stored[0], stored[1], count) &&
                       mul_ok(count, stored[2], count) && count <= static_cast<std::int64_t>(data.size());
    std::array<bool, 3> seen{};
    bool valid = sized;
    for (std::int64_t a : order) {
        valid = valid && a >= 0 && a <= 2 && !seen[static_cast<std::size_t>(a)];
        if (valid) seen[static_cast<std::size_t>(a)] = true;
    }
    if (!valid) {
        ierr = 1;
        return;
    }
    // Sizes along x, y, z and the step in the standard layout of one step along the file's
    // columns, rows and sections.
    std::array<std::int64_t, 3> size{};
    for (std::size_t i = 0; i < 3; ++i) size[static_cast<std::size_t>(order[i])] = stored[i];
    const std::array<std::int64_t, 3> axis_step{1, size[0], size[0] * size[1]};
    const std::int64_t step_c = axis_step[static_cast<std::size_t>(order[0])];
    const std::int64_t step_r = axis_step[static_cast<std::size_t>(order[1])];
    const std::int64_t step_s = axis_step[static_cast<std::size_t>(order[2])];
    std::vector<double> copy;
    try {
        copy.assign(data.begin(), data.begin() + count);
    } catch (const std::bad_alloc&) {
        report({"**ERROR: Not enough memory to bring the MRC axes into the standard order (MRC_STANDARD_ORDER)"});
        ierr = 1;
        return;
    }
    const double* from = copy.data();
    for (std::int64_t s = 0; s < stored[2]; ++s) {
        for (std::int64_t r = 0; r < stored[1]; ++r) {
            double* to = data.data() + s * step_s + r * step_r;
            for (std::int64_t c = 0; c < stored[0]; ++c) to[c * step_c] = *from++;
        }
    }
}

// ---- Export header --------------------------------------------------------------------------------

std::int64_t mrc_label_count(std::string_view text) {
    std::string t(text);
    std::int64_t used = 0;
    left_text(t, used);
    if (used <= 0) return 0;
    return std::min<std::int64_t>((used + 79) / 80, 10);
}

namespace {

// The header image under construction, in the host's number format.
struct HeaderImage {
    std::span<std::byte> bytes;
    void put_int(std::int64_t word, double value) {
        std::int32_t v = 0;
        if (std::isfinite(value)) {
            const double t = std::trunc(value);
            v = t >= 2147483647.0 ? std::numeric_limits<std::int32_t>::max()
                : t <= -2147483648.0 ? std::numeric_limits<std::int32_t>::min()
                                     : static_cast<std::int32_t>(t);
        }
        std::memcpy(bytes.data() + (word - 1) * 4, &v, 4);
    }
    void put_real(std::int64_t word, double value) {
        float f = 0.0F;
        constexpr double kMax = std::numeric_limits<float>::max();
        if (std::isnan(value) || std::isinf(value)) {
            f = static_cast<float>(value);
        } else {
            f = static_cast<float>(std::clamp(value, -kMax, kMax));
        }
        std::memcpy(bytes.data() + (word - 1) * 4, &f, 4);
    }
    void put_text(std::int64_t offset, std::string_view text) {
        std::memcpy(bytes.data() + offset, text.data(), text.size());
    }
};

}  // namespace

void put_header_mrc(std::int64_t& unit, const std::string& name, const FormatHeaderBuffer& imp,
                    FormatHeaderBuffer& exp, const std::string& text, const std::string& type,
                    bool& is_unsigned, std::int64_t& ierr) {
    ierr = 0;
    auto fail = [&]() {
        unit = 0;
        ierr = 1;
    };
    // 1. Which carried values count.
    const bool carried = imp.iword(kCarriedMrcValid) == 1;
    const bool situs = !carried && imp.iword(kCarriedSitusValid) == 1;
    // 2. Host format, sizes.
    std::int64_t host = 0;
    float_type(host);
    double ifol_value = 0.0;
    std::int64_t ifol = 0;
    get_from_idat(imp.head, "IFOL", ifol_value, ifol);
    const std::int64_t n = std::max<std::int64_t>(ifol + 1, 1);
    std::int64_t ixlp = 0, iylp = 0, izlp = 0, i4lp = 0;
    get_idat_img_size_4d(imp.head, ixlp, iylp, izlp, i4lp);
    izlp = std::max<std::int64_t>(izlp, 1);
    i4lp = std::max<std::int64_t>(i4lp, 1);
    if (izlp > n) izlp = n;
    // 3. Export type.
    const std::string t = type.substr(0, std::min<std::size_t>(type.size(), 4));
    std::int64_t mode = 0;
    if (t == "PACK") {
        mode = 0;
    } else if (t == "INTG") {
        mode = 1;
    } else if (t == "REAL") {
        mode = 2;
    } else if (t == "LONG" || t == "LRGE" || t == "DBLE") {
        report({"**ERROR: Export image format not allowed: " + t + " (PUT_HEADER_MRC)"});
        return fail();
    } else if (t == "COMP") {
        report({"**ERROR: Complex images cannot be converted (PUT_HEADER_MRC)"});
        return fail();
    } else {
        report({"**ERROR: Export image format not recognized: " + t + " (PUT_HEADER_MRC)"});
        return fail();
    }
    is_unsigned = false;
    // 4. Pixel size.
    double pixel = 0.0;
    std::int64_t dummy = 0;
    get_from_idat(imp.head, "PIXSIZE", pixel, dummy);
    // 6. Sections and space group.
    std::int64_t nz = 0;
    std::int64_t ispg = 0;
    if (izlp == 1) {
        nz = std::max<std::int64_t>(n, 1);
        ispg = 0;
    } else if (izlp >= n) {
        nz = izlp;
        ispg = 1;
    } else {
        nz = izlp * i4lp;
        ispg = 401;
    }
    if (ixlp < 1 || iylp < 1 || ixlp > 2147483647 || iylp > 2147483647 || nz > 2147483647) {
        report({"**ERROR: Incorrect image size for the MRC header (PUT_HEADER_MRC)",
                "         NX, NY, NZ = " + itxt(iylp) + ", " + itxt(ixlp) + ", " + itxt(nz)});
        return fail();
    }
    // 5. Values from the carried words or from the header.
    std::array<double, 3> start{};
    std::array<double, 3> cella{};
    std::array<double, 3> cellb{90.0, 90.0, 90.0};
    // The data are written in the standard order whatever the input's was.
    const std::array<double, 3> axes{1.0, 2.0, 3.0};
    std::array<double, 3> stat{};
    std::array<double, 3> origin{};
    double rms = 0.0;
    if (carried) {
        start = {static_cast<double>(imp.iword(289)), static_cast<double>(imp.iword(288)),
                 static_cast<double>(imp.iword(290))};
        // The map is written with a sampling of its own sizes (MX, MY, MZ below): the cell goes
        // with it so that each voxel keeps the size of the input's cell over its sampling.
        const std::array<std::int64_t, 3> sampling{imp.iword(292), imp.iword(291), imp.iword(293)};
        const std::array<std::int64_t, 3> written{iylp, ixlp, izlp};
        cella = {imp.rword(295), imp.rword(294), imp.rword(296)};
        for (std::size_t i = 0; i < 3; ++i) {
            if (sampling[i] > 0) cella[i] = cella[i] / static_cast<double>(sampling[i]) * static_cast<double>(written[i]);
        }
        // Word 298 holds MRC's alpha and word 297 its beta (rows before columns).
        cellb = {imp.rword(298), imp.rword(297), imp.rword(299)};
        stat = {imp.rword(303), imp.rword(304), imp.rword(305)};
        origin = {imp.rword(308), imp.rword(307), imp.rword(309)};
        rms = imp.rword(310);
    } else {
        cella = {pixel * static_cast<double>(iylp), pixel * static_cast<double>(ixlp),
                 pixel * static_cast<double>(izlp)};
        double avdens = 0.0, sigma = 0.0, densmin = 0.0, densmax = 0.0;
        get_idat_statistics(imp.head, avdens, sigma, densmin, densmax);
        if (mode == 0 && densmax > 128.0) {
            densmin -= 128.0;
            densmax -= 128.0;
            avdens -= 128.0;
        }
        stat = {densmin, densmax, avdens};
        rms = sigma;
        if (situs) {
            const std::array<double, 3> first{imp.rword(313), imp.rword(312), imp.rword(314)};  // X, Y, Z
            origin = first;
            if (pixel != 0.0) {
                bool whole = true;
                for (double c : first) whole = whole && std::fmod(c, pixel) == 0.0;
                if (whole) {
                    for (std::size_t i = 0; i < 3; ++i) start[i] = std::nearbyint(first[i] / pixel);
                } else {
                    report({"**WARNING: Start in map is not an integer value", "           Starting point set to zero"});
                }
            }
        }
    }
    // 7. Labels.
    std::string labels(static_cast<std::size_t>(kFormatTextLength), ' ');
    labels.replace(0, std::min(text.size(), labels.size()), text.substr(0, std::min(text.size(), labels.size())));
    lefttext(labels);
    const std::int64_t nlabl = mrc_label_count(labels);

    // 8. The header image, written at the start of the file.
    HeaderImage h{std::span<std::byte>(exp.bytes().data(), static_cast<std::size_t>(kMrcHeaderBytes))};
    std::memset(h.bytes.data(), 0, h.bytes.size());
    h.put_int(1, static_cast<double>(iylp));
    h.put_int(2, static_cast<double>(ixlp));
    h.put_int(3, static_cast<double>(nz));
    h.put_int(4, static_cast<double>(mode));
    for (std::size_t i = 0; i < 3; ++i) h.put_int(5 + static_cast<std::int64_t>(i), start[i]);
    h.put_int(8, static_cast<double>(iylp));
    h.put_int(9, static_cast<double>(ixlp));
    h.put_int(10, static_cast<double>(izlp));
    for (std::size_t i = 0; i < 3; ++i) h.put_real(11 + static_cast<std::int64_t>(i), cella[i]);
    for (std::size_t i = 0; i < 3; ++i) h.put_real(14 + static_cast<std::int64_t>(i), cellb[i]);
    for (std::size_t i = 0; i < 3; ++i) h.put_int(17 + static_cast<std::int64_t>(i), axes[i]);
    for (std::size_t i = 0; i < 3; ++i) h.put_real(20 + static_cast<std::int64_t>(i), stat[i]);
    h.put_int(23, static_cast<double>(ispg));
    h.put_int(24, 0.0);
    h.put_text(104, starts(name, "CCP4") ? "CCP4" : "MRCO");
    h.put_int(28, 20140.0);
    for (std::size_t i = 0; i < 3; ++i) h.put_real(50 + static_cast<std::int64_t>(i), origin[i]);
    h.put_text(208, "MAP ");
    std::array<unsigned char, 4> stamp{0, 0, 0, 0};
    if (host == kRealTypeLittleEndian) stamp = {0x44, 0x41, 0, 0};
    else if (host == kRealTypeBigEndian) stamp = {0x11, 0x11, 0, 0};
    else if (host == kRealTypeVax) stamp = {0x22, 0x41, 0, 0};
    std::memcpy(h.bytes.data() + 212, stamp.data(), 4);
    h.put_real(55, rms);
    h.put_int(56, static_cast<double>(nlabl));
    h.put_text(224, labels);
    std::int64_t e = 0;
    write_imfile_at(unit, 1, kMrcHeaderBytes, h.bytes.data(), e);
    // 9. The export buffer's header slots are cleared in any case.
    for (std::int64_t k = 1; k <= kIdatSlots; ++k) exp.iword(k) = 0;
    if (e != 0) {
        report({"**ERROR: Cannot write MRC header (PUT_HEADER_MRC)"});
        return fail();
    }
    mrc_statistics_start(unit);
}

namespace {

// Element i of a run of file values of type T in the host's byte order, as a double.
template <typename T>
inline __attribute__((always_inline)) double file_value(const std::byte* p, std::int64_t i) {
    T v;
    std::memcpy(&v, p + i * static_cast<std::int64_t>(sizeof(T)), sizeof(T));
    return static_cast<double>(v);
}

// The four interleaved sums of the statistics below: extremes, sums of deviations from `shift`
// and of their squares, value k of every group of four into lane k.
struct MrcLanes {
    std::array<double, 4> lo{}, hi{}, s1{}, s2{};
};

template <typename T>
inline __attribute__((always_inline)) void mrc_groups(const std::byte* p, std::int64_t n, double shift,
                                                      MrcLanes& l) {
    using Four = double __attribute__((vector_size(32)));
    const Four sh = {shift, shift, shift, shift};
    Four lo = {l.lo[0], l.lo[1], l.lo[2], l.lo[3]}, hi = {l.hi[0], l.hi[1], l.hi[2], l.hi[3]};
    Four s1 = {l.s1[0], l.s1[1], l.s1[2], l.s1[3]}, s2 = {l.s2[0], l.s2[1], l.s2[2], l.s2[3]};
    for (std::int64_t g = 0; g < n; ++g) {
        const std::int64_t i = 4 * g;
        const Four a = {file_value<T>(p, i), file_value<T>(p, i + 1), file_value<T>(p, i + 2),
                        file_value<T>(p, i + 3)};
        lo = a < lo ? a : lo;
        hi = hi < a ? a : hi;
        const Four d = a - sh;
        s1 += d;
        s2 += d * d;
    }
    l.lo = {lo[0], lo[1], lo[2], lo[3]};
    l.hi = {hi[0], hi[1], hi[2], hi[3]};
    l.s1 = {s1[0], s1[1], s1[2], s1[3]};
    l.s2 = {s2[0], s2[1], s2[2], s2[3]};
}

// n whole groups of four values of the file's element type (or of doubles), built for AVX2 as
// well (KX_CLONES: every lane rounds as one value at a time would).
KX_CLONES void mrc_groups_double(const std::byte* p, std::int64_t n, double shift, MrcLanes& l) {
    mrc_groups<double>(p, n, shift, l);
}
KX_CLONES void mrc_groups_float(const std::byte* p, std::int64_t n, double shift, MrcLanes& l) {
    mrc_groups<float>(p, n, shift, l);
}
KX_CLONES void mrc_groups_int16(const std::byte* p, std::int64_t n, double shift, MrcLanes& l) {
    mrc_groups<std::int16_t>(p, n, shift, l);
}
KX_CLONES void mrc_groups_int8(const std::byte* p, std::int64_t n, double shift, MrcLanes& l) {
    mrc_groups<std::int8_t>(p, n, shift, l);
}

template <typename T>
void mrc_groups_of(const std::byte* p, std::int64_t n, double shift, MrcLanes& l) {
    if constexpr (std::is_same_v<T, double>) mrc_groups_double(p, n, shift, l);
    else if constexpr (std::is_same_v<T, float>) mrc_groups_float(p, n, shift, l);
    else if constexpr (std::is_same_v<T, std::int16_t>) mrc_groups_int16(p, n, shift, l);
    else mrc_groups_int8(p, n, shift, l);
}

// The statistics of the data of an MRC file, taken value by value in file order. The sums are of
// the deviations from the first value (shifted sums keep their precision), in four interleaved
// double sums over pieces of kPiece values that add up in long double; the pieces follow from the
// values' places in the file, so that values given in any portions give the same sums.
class MrcSums {
public:
    static constexpr std::int64_t kPiece = 1 << 20;

    void add(const double* p, std::int64_t n) { add_file<double>(reinterpret_cast<const std::byte*>(p), n); }

    // n values of type T as the file holds them (host's byte order), taken as doubles.
    template <typename T>
    void add_file(const std::byte* p, std::int64_t n) {
        constexpr auto size = static_cast<std::int64_t>(sizeof(T));
        while (n > 0) {
            if (count_ == 0) {
                vmin_ = vmax_ = shift_ = file_value<T>(p, 0);
                l_.lo.fill(vmin_);
                l_.hi.fill(vmin_);
            }
            // A piece's values in groups of four, one to each sum; at most three wait for the rest
            // of their group, and are taken at the end of the piece (or of the data) in order.
            const std::int64_t m = std::min(n, kPiece - in_piece_);
            std::int64_t i = 0;
            while (waiting_ > 0 && waiting_ < 4 && i < m) {
                wait_[static_cast<std::size_t>(waiting_++)] = file_value<T>(p, i++);
            }
            if (waiting_ == 4) {
                group(wait_.data());
                waiting_ = 0;
            }
            if (i + 4 <= m) {
                const std::int64_t g = (m - i) / 4;
                mrc_groups_of<T>(p + i * size, g, shift_, l_);
                i += 4 * g;
            }
            for (; i < m; ++i) wait_[static_cast<std::size_t>(waiting_++)] = file_value<T>(p, i);
            in_piece_ += m;
            count_ += m;
            p += m * size;
            n -= m;
            if (in_piece_ == kPiece) end_piece();
        }
    }
    std::int64_t count() const { return count_; }
    // min, max, mean and the standard deviation from the mean; zeros without values.
    std::array<double, 4> result() {
        if (in_piece_ > 0) end_piece();
        if (count_ == 0) return {0.0, 0.0, 0.0, 0.0};
        const long double nn = static_cast<long double>(count_);
        const long double mean_d = sum_ / nn;
        const long double var = std::max(0.0L, sum2_ / nn - mean_d * mean_d);
        return {vmin_, vmax_, static_cast<double>(mean_d + shift_), std::sqrt(static_cast<double>(var))};
    }

private:
    void group(const double* v) {
        for (std::size_t k = 0; k < 4; ++k) {
            l_.lo[k] = std::min(l_.lo[k], v[k]);
            l_.hi[k] = std::max(l_.hi[k], v[k]);
            const double d = v[k] - shift_;
            l_.s1[k] += d;
            l_.s2[k] += d * d;
        }
    }
    void end_piece() {
        for (std::int64_t j = 0; j < waiting_; ++j) {
            const double v = wait_[static_cast<std::size_t>(j)];
            l_.lo[0] = std::min(l_.lo[0], v);
            l_.hi[0] = std::max(l_.hi[0], v);
            const double d = v - shift_;
            l_.s1[0] += d;
            l_.s2[0] += d * d;
        }
        waiting_ = 0;
        const auto& lo = l_.lo;
        const auto& hi = l_.hi;
        vmin_ = std::min(std::min(std::min(vmin_, lo[0]), std::min(lo[1], lo[2])), lo[3]);
        vmax_ = std::max(std::max(std::max(vmax_, hi[0]), std::max(hi[1], hi[2])), hi[3]);
        const auto& s1 = l_.s1;
        const auto& s2 = l_.s2;
        sum_ += (static_cast<long double>(s1[0]) + s1[1]) + (static_cast<long double>(s1[2]) + s1[3]);
        sum2_ += (static_cast<long double>(s2[0]) + s2[1]) + (static_cast<long double>(s2[2]) + s2[3]);
        l_.s1 = {};
        l_.s2 = {};
        l_.lo.fill(vmin_);
        l_.hi.fill(vmax_);
        in_piece_ = 0;
    }

    std::int64_t count_ = 0, in_piece_ = 0, waiting_ = 0;
    double vmin_ = 0, vmax_ = 0, shift_ = 0;
    long double sum_ = 0, sum2_ = 0;
    MrcLanes l_;
    std::array<double, 4> wait_{};
};

// The statistics of the export file being written, gathered from its values as they go to the
// file, valid while every write followed the one before.
struct WrittenStatistics {
    std::int64_t unit = 0;
    std::int64_t start = -1;  // 0-based byte offset of the first value
    std::int64_t esize = 0;
    std::string type;
    bool in_order = false;
    MrcSums sums;
};
WrittenStatistics written;

}  // namespace

void mrc_statistics_start(const std::int64_t& unit) {
    written = WrittenStatistics{};
    written.unit = unit;
    written.in_order = unit != 0;
}

void mrc_statistics_add(const std::int64_t& unit, const std::int64_t& offset, const std::byte* file,
                        const std::int64_t& count, std::string_view type, const bool& is_unsigned,
                        const std::int64_t& realtype) {
    if (!written.in_order || unit != written.unit) return;
    const ElementType et = element_type_of(type);
    const std::int64_t esize = element_size(et);
    const std::string t(type.substr(0, std::min<std::size_t>(4, type.size())));
    if (written.start < 0) {
        written.start = offset;
        written.esize = esize;
        written.type = t;
    }
    const bool local = realtype == kRealTypeLittleEndian || realtype == kRealTypeBigEndian;
    if (is_unsigned || !local || esize == 0 || count < 0 || t != written.type ||
        offset != written.start + written.sums.count() * esize) {
        written.in_order = false;
        return;
    }
    // The values as the file holds them, taken straight from its bytes in the host's order; else
    // decoded a piece at a time.
    if (realtype == kLocalRealType) {
        switch (et) {
            case ElementType::kReal: written.sums.add_file<float>(file, count); return;
            case ElementType::kIntg: written.sums.add_file<std::int16_t>(file, count); return;
            case ElementType::kPack: written.sums.add_file<std::int8_t>(file, count); return;
            default: break;
        }
    }
    constexpr std::int64_t kStep = 4096;
    std::array<double, kStep> values{};
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t m = std::min(kStep, count - done);
        imagedata_detail::decode_to_real8(file + done * esize, values.data(), m, et, false,
                                          realtype == kRealTypeBigEndian);
        written.sums.add(values.data(), m);
        done += m;
    }
}

void put_footer_mrc(std::int64_t& unit, std::int64_t& ierr) {
    ierr = 0;
    WrittenStatistics run;
    std::swap(run, written);
    auto fail = [&](const std::string& why) {
        report({"**ERROR: Cannot complete MRC header statistics (PUT_FOOTER_MRC)", "         " + why});
        unit = 0;
        ierr = 1;
    };
    if (unit == 0) return fail("The file is not open");
    std::int64_t position = 0;
    std::int64_t e = 0;
    get_file_position(unit, position, e);
    std::int64_t fsize = 0;
    file_size(unit, fsize, e);
    if (e != 0 || fsize < kMrcHeaderBytes) return fail("The header cannot be read");
    std::array<std::int32_t, 24> words{};
    if (!read_bytes(unit, 0, 96, words.data())) return fail("The header cannot be read");
    const std::int64_t nx = words[0], ny = words[1], nz = words[2], mode = words[3], nsymbt = words[23];
    const std::int64_t esize = mode_bytes(mode);
    std::int64_t count = 0;
    std::int64_t bytes = 0;
    if (nx < 1 || ny < 1 || nz < 0 || esize == 0 || nsymbt < 0 || !mul_ok(nx, ny, count) || !mul_ok(count, nz, count) ||
        !mul_ok(count, esize, bytes) || nsymbt > fsize - kMrcHeaderBytes ||
        bytes > fsize - kMrcHeaderBytes - nsymbt) {
        return fail("The data written do not fill the sizes of the header");
    }
    const char* type = mode == 0 ? "PACK" : (mode == 2 ? "REAL" : "INTG");
    const bool is_unsigned = mode == 6;
    MrcSums sums;
    // The statistics gathered while the data were written, when they are those of exactly the
    // data the header describes; else the data are read back.
    if (run.unit == unit && run.in_order && run.start == kMrcHeaderBytes + nsymbt && run.sums.count() == count &&
        run.type == type && !is_unsigned) {
        sums = run.sums;
    } else {
        const std::int64_t chunk = MrcSums::kPiece;
        std::vector<double> buf;
        try {
            buf.resize(static_cast<std::size_t>(std::min<std::int64_t>(std::max<std::int64_t>(count, 1), chunk)));
        } catch (const std::bad_alloc&) {
            ea_buf(std::min<std::int64_t>(count, chunk), "MRC_STATISTICS", "PUT_FOOTER_MRC");
        }
        std::int64_t realtype = kRealTypeLittleEndian;
        std::int64_t done = 0;
        std::int64_t pos = kMrcHeaderBytes + nsymbt + 1;
        while (done < count) {
            const std::int64_t m = std::min<std::int64_t>(chunk, count - done);
            read_real_data_from_file(unit, std::span<double>(buf.data(), static_cast<std::size_t>(m)), m, type,
                                     is_unsigned, realtype, pos, true);
            if (unit == 0) {
                ierr = 1;
                report({"**ERROR: Cannot complete MRC header statistics (PUT_FOOTER_MRC)"});
                return;
            }
            sums.add(buf.data(), m);
            done += m;
            pos += m * esize;
        }
    }
    const auto [vmin, vmax, mean, rms] = sums.result();
    std::array<std::byte, 12> st{};
    HeaderImage h{std::span<std::byte>(st)};
    h.put_real(1, vmin);
    h.put_real(2, vmax);
    h.put_real(3, mean);
    std::array<std::byte, 4> r{};
    HeaderImage hr{std::span<std::byte>(r)};
    hr.put_real(1, rms);
    write_imfile_at(unit, 77, 12, st.data(), e);
    if (e == 0) write_imfile_at(unit, 217, 4, r.data(), e);
    if (e != 0) {
        report({"**ERROR: Cannot write MRC header (PUT_FOOTER_MRC)"});
        unit = 0;
        ierr = 1;
        return;
    }
    set_file_position(unit, position, e);
}

}  // namespace kx
