// Digital Micrograph 2, 3 and 4: flavour by extension, header readers, version 2 writers.
#include "formats/em_dm_lib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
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
#include "imagefile/imagelib.h"

namespace kx {

namespace {

using uib_text::put_text;

std::int64_t out_unit() {
    std::int64_t in = 5;
    std::int64_t out = 6;
    getiolun(in, out);
    return out;
}

void say(std::string_view text) { write_line(out_unit(), text); }
void say_empty() { write_empty(out_unit()); }

std::string num(std::int64_t v) {
    std::string t(24, ' ');
    std::int64_t len = 0;
    std::int64_t ierr = 0;
    integer_to_text(v, t, len, ierr);
    return t.substr(0, static_cast<std::size_t>(len));
}

std::string trimmed(std::string_view s) { return std::string(uib_text::trimmed(s)); }

// A text result of a routine: the caller's length kept (4 characters when it brought none).
void set_type(std::string& type, std::string_view value) {
    if (type.empty()) type.assign(4, ' ');
    put_text(type, value);
}

// The checked product of non-negative sizes; nullopt on overflow.
std::optional<std::int64_t> product(std::initializer_list<std::int64_t> factors) {
    std::int64_t p = 1;
    for (std::int64_t f : factors) {
        if (f < 0 || __builtin_mul_overflow(p, f, &p)) return std::nullopt;
    }
    return p;
}

// Reads from an open raw-file unit through a window of the file, checking every request against
// the file's size first, so that nothing is read beyond the end and the layer stays silent.
class FileWindow {
public:
    FileWindow(std::int64_t unit, std::int64_t size) : unit_(unit), size_(size) {}

    std::int64_t size() const { return size_; }
    // True when n bytes at the 0-based offset lie inside the file.
    bool inside(std::int64_t offset, std::int64_t n) const {
        return offset >= 0 && n >= 0 && offset <= size_ && n <= size_ - offset;
    }
    // Copies n bytes at the 0-based offset into out; false when they do not lie in the file or
    // the read fails.
    bool get(std::int64_t offset, std::int64_t n, unsigned char* out) {
        if (!inside(offset, n)) return false;
        if (n == 0) return true;
        if (n > kWindow) {
            std::int64_t ierr = 0;
            read_imfile_at(unit_, offset + 1, n, out, ierr);
            return ierr == 0;
        }
        if (offset < win_off_ || offset + n > win_off_ + win_len_) {
            win_.resize(static_cast<std::size_t>(kWindow));
            const std::int64_t len = std::min(kWindow, size_ - offset);
            std::int64_t ierr = 0;
            read_imfile_at(unit_, offset + 1, len, win_.data(), ierr);
            if (ierr != 0) {
                win_len_ = 0;
                return false;
            }
            win_off_ = offset;
            win_len_ = len;
        }
        std::memcpy(out, win_.data() + (offset - win_off_), static_cast<std::size_t>(n));
        return true;
    }

private:
    static constexpr std::int64_t kWindow = 65536;
    std::int64_t unit_;
    std::int64_t size_;
    std::vector<unsigned char> win_;
    std::int64_t win_off_ = 0;
    std::int64_t win_len_ = 0;
};

// An unsigned big-endian integer of 1 to 8 bytes.
std::uint64_t big_endian(const unsigned char* p, int width) {
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
    return v;
}

// A 2-, 4- or 8-byte value of the file in number format `cpu`, brought to the local format.
template <typename T>
bool local_value(const unsigned char* p, std::int64_t cpu, T& value) {
    std::array<std::byte, 8> b{};
    std::memcpy(b.data(), p, sizeof(T));
    std::int64_t ierr = 0;
    const std::int64_t local = kRealTypeLittleEndian;
    const std::span<std::byte> s(b.data(), sizeof(T));
    if constexpr (std::is_floating_point_v<T>) {
        if constexpr (sizeof(T) == 4) {
            conv_fp_type_real4(cpu, local, s, 1, ierr);
        } else {
            conv_fp_type_real8(cpu, local, s, 1, ierr);
        }
    } else if constexpr (sizeof(T) == 2) {
        conv_fp_type_int2(cpu, local, s, 1, ierr);
    } else if constexpr (sizeof(T) == 4) {
        conv_fp_type_int4(cpu, local, s, 1, ierr);
    } else {
        conv_fp_type_int8(cpu, local, s, 1, ierr);
    }
    if (ierr != 0) return false;
    std::memcpy(&value, b.data(), sizeof(T));
    return true;
}

// A real taken as an integer code or size: truncated toward zero; values that are no number or
// lie beyond +-2^62 give nullopt.
std::optional<std::int64_t> as_integer(double v) {
    if (!std::isfinite(v) || std::fabs(v) > 4.6e18) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(v));
}

// Element type and sign of a Digital Micrograph data type code; the refusal text otherwise
// (the routine's name follows it).
struct DmElement {
    const char* type = nullptr;  // nullptr: refused
    bool is_unsigned = false;
    std::int64_t bytes = 0;
    const char* format_text = "";
};

DmElement dm_element(std::int64_t code) {
    switch (code) {
        case 1: return {"INTG", false, 2, "short (INTG)"};
        case 2: return {"REAL", false, 4, "float (REAL)"};
        case 6:
        case 14: return {"PACK", true, 1, "byte (PACK)"};
        case 7: return {"LONG", false, 4, "long (LONG)"};
        case 9: return {"PACK", false, 1, "byte (PACK)"};
        case 10: return {"INTG", true, 2, "short (INTG)"};
        case 11: return {"LONG", true, 4, "long (LONG)"};
        default: return {};
    }
}

// The refusal of a data type code the conversion cannot take.
void refuse_element(std::int64_t code, bool dm34) {
    const std::string who = dm34 ? " (GET_HEADER_DM34)" : " (GET_HEADER_DM2)";
    say_empty();
    if (code == 3 || code == 5 || code == 13) {
        say("**ERROR: Complex images cannot be converted" + who);
    } else if (code == 8) {
        say("**ERROR: RGB images cannot be converted" + who);
    } else if (code == 12) {
        say("**ERROR: DBLE images cannot be converted" + who);
    } else if (dm34 && code == 23) {
        say("**ERROR: RGBA cannot be converted" + who);
    } else if (dm34) {
        say("**ERROR: Unknown DigitalMicrograph data type found = " + num(code) + who);
    } else {
        say("**ERROR: Unknown Digital Micrograph data type found = " + num(code) + who);
    }
}

void fail(std::int64_t& unit, std::int64_t& ierr) {
    unit = 0;
    ierr = 1;
}

// Stores the sizes and limits of an accepted file into the cleared header buffer.
void store_header(FormatHeaderBuffer& head, std::int64_t ixlp, std::int64_t iylp, std::int64_t i4lp,
                  double densmin, double densmax) {
    head.clear();
    put_idat_img_size_4d(head.head, ixlp, iylp, 1, i4lp);
    put_into_idat(head.head, "IFOL", 0.0, i4lp - 1);
    put_into_idat(head.head, "DENSMIN", densmin, 0);
    put_into_idat(head.head, "DENSMAX", densmax, 0);
}

// ---- Version 3 and 4: the tag walk --------------------------------------------------------------

// Size in bytes of a tag value of type code `code`; 0 for a code that names no simple value.
std::int64_t tag_value_size(std::int64_t code) {
    switch (code) {
        case 2:
        case 4: return 2;
        case 3:
        case 5:
        case 6: return 4;
        case 7:
        case 11:
        case 12: return 8;
        case 8:
        case 9:
        case 10: return 1;
        default: return 0;
    }
}

// Longest description a data entry may have (a structure of this many fields is far beyond any
// file the microscope software writes).
constexpr std::int64_t kMaxDescription = 65536;
// Longest character array kept as the current label; longer ones cannot name any entry looked for.
constexpr std::int64_t kMaxLabelArray = 256;
// Type codes of descriptions.
constexpr std::int64_t kStruct = 15;
constexpr std::int64_t kString = 18;
constexpr std::int64_t kArray = 20;

// Calibration of the first dimension of one image ("ImageData" > "Calibrations" > "Dimension",
// its first group): the scale and the unit text as read.
struct DmCalibration {
    std::int64_t serial = 0;  // the "ImageData" group it stands in
    std::optional<double> scale;
    std::optional<std::u16string> units;
};

// Longest unit text read; a longer one names no unit known here.
constexpr std::int64_t kMaxUnits = 32;

// Angstrom per calibrated unit, for the units the microscope software writes for lengths;
// nullopt for any other unit (reciprocal lengths of diffraction patterns, pixels, blank).
std::optional<double> angstrom_per_unit(std::u16string units) {
    while (!units.empty() && units.back() == u' ') units.pop_back();
    while (!units.empty() && units.front() == u' ') units.erase(units.begin());
    if (units == u"A" || units == u"\u00C5" || units == u"\u212B") return 1.0;
    if (units == u"nm") return 10.0;
    if (units == u"um" || units == u"\u00B5m" || units == u"\u03BCm") return 1.0e4;
    if (units == u"pm") return 0.01;
    if (units == u"mm") return 1.0e7;
    if (units == u"m") return 1.0e10;
    return std::nullopt;
}

// The pixel size in Angstrom of a calibration, when it has a known unit and a scale that is a
// finite number above 0.
std::optional<double> pixel_size_angstrom(const DmCalibration& c) {
    if (!c.scale || !c.units) return std::nullopt;
    const std::optional<double> factor = angstrom_per_unit(*c.units);
    if (!factor) return std::nullopt;
    const double size = *c.scale * *factor;
    if (!std::isfinite(*c.scale) || !(*c.scale > 0.0) || !std::isfinite(size) || !(size > 0.0)) return std::nullopt;
    return size;
}

struct Dm34Walk {
    Dm34Walk(FileWindow& f, std::int64_t c, int w) : file(f), cpu(c), width(w) {}

    FileWindow& file;
    std::int64_t cpu;
    int width;  // length and count fields: 4 (version 3) or 8 (version 4)
    std::int64_t pos = 0;
    std::string label;
    std::int64_t group_count = 0;
    std::optional<std::int64_t> data_pos;  // 0-based offset of the image data
    std::int64_t data_bytes = 0;           // bytes of the "Data" array found there
    std::optional<std::int64_t> dim1, dim2, images;
    std::int64_t element_code = 0;
    std::int64_t refused_code = -1;  // the type code of the last image passed over (RGB, RGBA), -1 none
    double low = 0.0;
    double high = 0.0;

    // The groups around the walk's position, followed by their entry counts: each entry uses up
    // one entry of the innermost group, and a group whose entries are all read is left. This
    // tells which image a calibration belongs to; the walk itself does not depend on it. A file
    // whose counts do not add up, or that nests deeper than any image document, loses the
    // nesting, and with it the calibration (never the image).
    struct Frame {
        std::string label;
        std::int64_t index = 0;      // 0-based place of the group in its enclosing group
        std::int64_t total = 0;      // entries of the group
        std::int64_t remaining = 0;  // entries still to come
        std::int64_t serial = 0;     // for "ImageData" groups: 1, 2, ... in file order; else 0
    };
    static constexpr std::size_t kMaxNesting = 64;
    std::vector<Frame> nest;
    bool nest_ok = true;
    std::int64_t image_data_groups = 0;
    std::int64_t data_serial = 0;  // "ImageData" group holding the data taken; 0: none known
    DmCalibration pending;         // the first dimension's calibration of the latest image group
    DmCalibration taken;           // that of the image whose data are taken

    // Why a walk stopped, for the message.
    enum class Stop { kNone, kRead, kType, kDescription, kTooMany };
    Stop stop = Stop::kNone;
    std::int64_t stop_value = 0;

    bool bytes(std::int64_t n, unsigned char* out) {
        if (!file.get(pos, n, out)) {
            stop = Stop::kRead;
            return false;
        }
        pos += n;
        return true;
    }
    bool skip(std::int64_t n) {
        if (!file.inside(pos, n)) {
            stop = Stop::kRead;
            return false;
        }
        pos += n;
        return true;
    }
    // A big-endian length or count field of the version's width: unsigned, 8-byte values beyond
    // 2^63 becoming negative (and so refused wherever a size is needed).
    bool field(std::int64_t& value) {
        std::array<unsigned char, 8> b{};
        if (!bytes(width, b.data())) return false;
        value = static_cast<std::int64_t>(big_endian(b.data(), width));
        return true;
    }
    // One tag value of type code `code` at the walk's position, as a real.
    bool value(std::int64_t code, double& v) {
        const std::int64_t size = tag_value_size(code);
        if (size == 0) {
            stop = Stop::kType;
            stop_value = code;
            return false;
        }
        std::array<unsigned char, 8> b{};
        if (!bytes(size, b.data())) return false;
        bool ok = true;
        switch (code) {
            case 2: { std::int16_t x = 0; ok = local_value(b.data(), cpu, x); v = x; break; }
            case 3: { std::int32_t x = 0; ok = local_value(b.data(), cpu, x); v = x; break; }
            case 4: { std::uint16_t x = 0; ok = local_value(b.data(), cpu, x); v = x; break; }
            case 5: { std::uint32_t x = 0; ok = local_value(b.data(), cpu, x); v = x; break; }
            case 6: { float x = 0; ok = local_value(b.data(), cpu, x); v = x; break; }
            case 7: { double x = 0; ok = local_value(b.data(), cpu, x); v = x; break; }
            case 11: { std::int64_t x = 0; ok = local_value(b.data(), cpu, x); v = static_cast<double>(x); break; }
            case 12: { std::uint64_t x = 0; ok = local_value(b.data(), cpu, x); v = static_cast<double>(x); break; }
            default: v = b[0]; break;
        }
        if (!ok) stop = Stop::kRead;
        return ok;
    }
    // The summed size of f structure fields whose type codes stand at description values
    // first, first + 2, ...
    bool struct_size(const std::vector<std::int64_t>& d, std::int64_t first, std::int64_t f, std::int64_t& size) {
        size = 0;
        for (std::int64_t k = 0; k < f; ++k) {
            const std::int64_t code = d[static_cast<std::size_t>(first + 2 * k)];
            const std::int64_t s = tag_value_size(code);
            if (s == 0) {
                stop = Stop::kType;
                stop_value = code;
                return false;
            }
            size += s;
        }
        return true;
    }

    void simple(double v) {
        const std::optional<std::int64_t> iv = as_integer(v);
        if (label == "DataType" && data_pos && !dim1 && !dim2) {
            const std::int64_t code = iv.value_or(-1);
            if (code == 8 || code > 14) {
                refused_code = code;  // told when no other image follows
                data_pos.reset();  // a thumbnail: look for the next image's data
                data_bytes = 0;
                data_serial = 0;  // and its calibration
                taken = DmCalibration{};
            } else {
                element_code = code;
            }
        } else if (label == "Dimensions" && data_pos && !dim1) {
            dim1 = iv.value_or(0);
        } else if (label == "Dimensions" && data_pos && !dim2) {
            dim2 = iv.value_or(0);
        } else if (label == "Dimensions" && data_pos && *dim1 > 0 && *dim2 > 0 && !images && group_count > 2) {
            images = iv.value_or(0);
        } else if (label == "LowLimit") {
            low = v;
        } else if (label == "HighLimit") {
            high = v;
        }
    }

    // ---- the nesting of the groups

    void lose_nesting() {
        nest_ok = false;
        nest.clear();
    }
    // An entry begins: it takes its place in the innermost group. Returns that place.
    std::int64_t enter_entry() {
        if (!nest_ok) return 0;
        if (nest.empty()) {
            lose_nesting();  // more entries than the groups declared
            return 0;
        }
        Frame& top = nest.back();
        --top.remaining;
        return top.total - top.remaining - 1;
    }
    void open_group(const std::string& own, std::int64_t index, std::int64_t count) {
        if (!nest_ok) return;
        if (count < 0 || nest.size() >= kMaxNesting) return lose_nesting();
        // Only short labels are compared; a long one is kept as no name at all.
        Frame f{own.size() <= 64 ? own : std::string(), index, count, count, 0};
        if (f.label == "ImageData") f.serial = ++image_data_groups;
        nest.push_back(std::move(f));
    }
    void close_finished_groups() {
        while (nest_ok && !nest.empty() && nest.back().remaining <= 0) nest.pop_back();
    }

    // ---- the calibration

    // The calibration the entry being read belongs to, when it stands in the first group of an
    // image's "ImageData" > "Calibrations" > "Dimension"; nullptr otherwise.
    DmCalibration* first_dimension_calibration() {
        const std::size_t n = nest.size();
        if (!nest_ok || n < 4) return nullptr;
        if (nest[n - 1].index != 0 || nest[n - 2].label != "Dimension" || nest[n - 3].label != "Calibrations" ||
            nest[n - 4].label != "ImageData")
            return nullptr;
        const std::int64_t serial = nest[n - 4].serial;
        if (data_pos && serial == data_serial) return &taken;  // written after the image's data
        if (pending.serial != serial) pending = DmCalibration{serial, {}, {}};
        return &pending;
    }
    // Reads the unit text of `count` values of type `code` at the walk's position into the
    // calibration and goes back to the position, so that the entry is then handled as any other.
    bool read_units(std::int64_t code, std::int64_t count, DmCalibration& c) {
        const std::int64_t start = pos;
        std::u16string text;
        for (std::int64_t k = 0; k < count; ++k) {
            double v = 0.0;
            if (!value(code, v)) return false;
            text.push_back(static_cast<char16_t>(static_cast<std::uint16_t>(static_cast<std::int32_t>(v))));
        }
        pos = start;
        c.units = std::move(text);
        return true;
    }
    // The pixel size in Angstrom of the image whose data are taken, when its calibration is
    // usable and the walk knew throughout where it was.
    std::optional<double> pixel_size() const {
        if (!nest_ok || !data_pos || data_serial == 0 || taken.serial != data_serial) return std::nullopt;
        return pixel_size_angstrom(taken);
    }

    // One data entry after its label; `own` is the entry's own label (empty when it has none).
    bool data_entry(const std::string& own) {
        if (!skip(4)) return false;  // the "%%%%" marker
        std::int64_t n = 0;
        if (!field(n)) return false;
        if (n < 1 || n > kMaxDescription) {
            stop = n < 1 ? Stop::kDescription : Stop::kTooMany;
            stop_value = n;
            return false;
        }
        if (!file.inside(pos, n * width)) {
            stop = Stop::kRead;
            return false;
        }
        std::vector<std::int64_t> d(static_cast<std::size_t>(n) + 1);  // d[1..n]
        for (std::int64_t k = 1; k <= n; ++k) {
            if (!field(d[static_cast<std::size_t>(k)])) return false;
        }
        const std::int64_t kind = d[1];
        if (n == 1) {
            double v = 0.0;
            if (!value(kind, v)) return false;
            if (own == "Scale") {
                if (DmCalibration* c = first_dimension_calibration()) c->scale = v;
            }
            simple(v);
            return true;
        }
        if (kind == kStruct && n >= 3) {
            const std::int64_t f = d[3];
            if (f < 0 || f > (n - 3) / 2) return bad_description(n);
            std::int64_t size = 0;
            if (!struct_size(d, 5, f, size)) return false;
            return skip(size);
        }
        if (kind == kArray && n >= 3) {
            if (d[2] == kStruct) {
                if (n < 4) return bad_description(n);
                const std::int64_t f = d[4];
                if (f < 0 || f > (n - 5) / 2) return bad_description(n);
                std::int64_t size = 0;
                if (!struct_size(d, 6, f, size)) return false;
                const std::int64_t count = d[static_cast<std::size_t>(5 + 2 * f)];
                const std::optional<std::int64_t> total = product({count, size});
                if (!total) {
                    stop = Stop::kRead;
                    return false;
                }
                // Complex pixels are stored as structures: the image is found, so that its data
                // type is refused as such.
                if (label == "Data" && !data_pos && file.inside(pos, *total)) {
                    data_pos = pos;
                    data_bytes = *total;
                    data_serial = 0;
                    taken = DmCalibration{};
                }
                return skip(*total);
            }
            const std::int64_t size = tag_value_size(d[2]);
            if (size == 0) {
                stop = Stop::kType;
                stop_value = d[2];
                return false;
            }
            const std::int64_t count = d[3];
            const std::optional<std::int64_t> total = product({count, size});
            if (!total || !file.inside(pos, *total)) {
                stop = Stop::kRead;
                return false;
            }
            // The software writes its texts as arrays of 2-byte characters.
            const bool text_type = d[2] == 2 || d[2] == 4 || d[2] == 9 || d[2] == 10;
            if (own == "Units" && text_type && count >= 1 && count <= kMaxUnits) {
                if (DmCalibration* c = first_dimension_calibration()) {
                    if (!read_units(d[2], count, *c)) return false;
                }
            }
            if (label == "Data" && !data_pos) {
                data_pos = pos;
                data_bytes = *total;
                // The calibration of this image is the one of the "ImageData" group holding it.
                data_serial = nest_ok && !nest.empty() && nest.back().label == "ImageData" ? nest.back().serial : 0;
                taken = data_serial != 0 && pending.serial == data_serial ? pending
                                                                           : DmCalibration{data_serial, {}, {}};
                return skip(*total);
            }
            if (count >= 1) {
                if ((d[2] == 9 || d[2] == 10) && count <= kMaxLabelArray) {
                    std::string chars(static_cast<std::size_t>(count), ' ');
                    if (!bytes(count, reinterpret_cast<unsigned char*>(chars.data()))) return false;
                    label = chars;
                    return true;
                }
                label.clear();
            }
            return skip(*total);
        }
        if (kind == kString && n == 2) {
            if (own == "Units" && d[2] >= 1 && d[2] <= kMaxUnits) {
                if (DmCalibration* c = first_dimension_calibration()) {
                    if (!read_units(4, d[2], *c)) return false;
                }
            }
            return skip_string(d[2]);
        }
        return bad_description(n);
    }

    // A text value: its length in 2-byte characters.
    bool skip_string(std::int64_t length) {
        const std::optional<std::int64_t> total = product({length, 2});
        if (!total) {
            stop = Stop::kRead;
            return false;
        }
        return skip(*total);
    }

    bool bad_description(std::int64_t n) {
        stop = Stop::kDescription;
        stop_value = n;
        return false;
    }

    // The whole walk from the root group's entry count on.
    bool run(std::int64_t first_entry) {
        pos = first_entry;
        open_group("", 0, group_count);  // the root group
        close_finished_groups();
        for (;;) {
            unsigned char kind = 0;
            if (!bytes(1, &kind)) return false;
            if (kind == 0) return true;
            std::array<unsigned char, 2> lb{};
            if (!bytes(2, lb.data())) return false;
            const std::int64_t label_length = static_cast<std::int64_t>(big_endian(lb.data(), 2));
            std::string own;
            if (label_length > 0) {
                own.assign(static_cast<std::size_t>(label_length), ' ');
                if (!bytes(label_length, reinterpret_cast<unsigned char*>(own.data()))) return false;
                label = own;
            }
            if (width == 8 && !skip(8)) return false;  // the entry's length
            const std::int64_t index = enter_entry();
            if (kind == 20) {
                if (!skip(2)) return false;
                if (!field(group_count)) return false;
                open_group(own, index, group_count);
            } else if (!data_entry(own)) {
                return false;
            }
            close_finished_groups();
        }
    }
};

// ---- Version 2 ----------------------------------------------------------------------------------

bool read_value(FileWindow& file, std::int64_t offset, std::int64_t cpu, std::int16_t& v) {
    std::array<unsigned char, 2> b{};
    return file.get(offset, 2, b.data()) && local_value(b.data(), cpu, v);
}
bool read_value(FileWindow& file, std::int64_t offset, std::int64_t cpu, std::int32_t& v) {
    std::array<unsigned char, 4> b{};
    return file.get(offset, 4, b.data()) && local_value(b.data(), cpu, v);
}
bool read_value(FileWindow& file, std::int64_t offset, std::int64_t cpu, float& v) {
    std::array<unsigned char, 4> b{};
    return file.get(offset, 4, b.data()) && local_value(b.data(), cpu, v);
}

void put_be(std::vector<unsigned char>& out, std::uint64_t v, int width) {
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}

bool open_file_size(std::int64_t unit, std::int64_t& size) {
    std::int64_t ierr = 0;
    file_size(unit, size, ierr);
    return ierr == 0;
}

}  // namespace

// ---- Flavour of a list file -------------------------------------------------------------------

void which_digital_micrograph_import(const std::string& file_name, std::string& name, const bool& print,
                                     std::int64_t& ierr) {
    ierr = 0;
    const std::string file = trimmed(file_name);
    const std::size_t dot = file.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : file.substr(dot + 1);
    std::string flavour;
    if (ext == "dmg") {
        flavour = "DM2";
    } else if (ext == "dm3") {
        flavour = "DM3";
    } else if (ext == "dm4") {
        flavour = "DM4";
    }
    const std::string given = name.substr(0, std::min<std::size_t>(3, name.size()));
    if (!flavour.empty()) {
        if (print && name.compare(0, 2, "DM") == 0 && given != flavour) {
            say_empty();
            say("**WARNING: Different Digital Micrograph formats");
            say("           Formats specified               :" + given);
            say("           Format related to file extension:" + flavour);
            say_empty();
        }
        put_text(name, flavour);
        return;
    }
    if (print) {
        say_empty();
        say("**WARNING: The input file has no (typical) Digital");
        say("           Micrograph extension (dmg/dm3/dm4)");
    }
    // The file keeps the flavour the name came with.
    if (given == "DM2" || given == "DM3" || given == "DM4") {
        put_text(name, given);
        return;
    }
    say_empty();
    say("**ERROR: Cannot tell the Digital Micrograph format of the input file");
    say("         File = " + file + " (WHICH_DIGITAL_MICROGRAPH_IMPORT)");
    ierr = 1;
}

// ---- Version 2 header ---------------------------------------------------------------------------

void get_header_dm2(std::int64_t& unit, const std::string& file_name, std::string& type, bool& is_unsigned,
                    const std::int64_t& cpu, FormatHeaderBuffer& head, std::int64_t& header_length,
                    const bool& print, std::int64_t& ierr) {
    ierr = 0;
    const auto cannot_read = [&] {
        say_empty();
        say("**ERROR: Cannot read Digital Micrograph 2 header (GET_HEADER_DM2)");
        fail(unit, ierr);
    };
    std::int64_t size = 0;
    if (!open_file_size(unit, size)) return cannot_read();
    FileWindow file(unit, size);

    std::int64_t version = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t code = 0;
    std::int64_t data_start = 0;  // 0-based offset of the image data
    std::int64_t data_bytes = 0;  // bytes of image data the image record holds
    double dmax = 0.0;
    double dmin = 0.0;
    std::int64_t pos = 0;
    for (;;) {
        std::int16_t tag = 0;
        std::int32_t length = 0;
        if (!read_value(file, pos, cpu, tag) || !read_value(file, pos + 2, cpu, length)) return cannot_read();
        if (tag == 0) break;
        if (length < 0) {
            say_empty();
            say("**ERROR: Negative length of data found = " + num(length) + " (GET_HEADER_DM2)");
            return fail(unit, ierr);
        }
        const std::int64_t data = pos + 6;
        const auto strange = [&](const std::string& what, bool image) {
            say_empty();
            say(image ? "**ERROR: Strange data length found for DM2 version"
                      : "**ERROR: Strange data length found for " + what + " " + " (GET_HEADER_DM2)");
            say(image ? "         Length expected > 8" : "         Length expected = 4");
            say("         Length found    = " + num(length));
            fail(unit, ierr);
        };
        if (tag == 61) {
            if (length != 4) return strange("DM2 version", false);
            std::int32_t v = 0;
            if (!read_value(file, data, cpu, v)) return cannot_read();
            version = v;
        } else if (tag == -1) {
            if (length <= 8) return strange("", true);
            std::array<std::int16_t, 4> w{};
            for (int k = 0; k < 4; ++k) {
                if (!read_value(file, data + 2 * k, cpu, w[static_cast<std::size_t>(k)])) return cannot_read();
            }
            width = w[0];
            height = w[1];
            code = w[3];
            data_start = data + 8;
            data_bytes = length - 8;
        } else if (tag == 27 || tag == 28) {
            if (length != 4) return strange(tag == 27 ? "maximum" : "minimum", false);
            float v = 0.0F;
            if (!read_value(file, data, cpu, v)) return cannot_read();
            (tag == 27 ? dmax : dmin) = v;
        }
        pos = data + length;
    }

    const DmElement element = dm_element(code);
    if (element.type == nullptr) {
        refuse_element(code, false);
        return fail(unit, ierr);
    }
    // The image record must hold the image it describes.
    const std::optional<std::int64_t> need = product({width, height, element.bytes});
    if (width < 1 || height < 1) {
        say_empty();
        say("**ERROR: Wrong image size found in Digital Micrograph file (GET_HEADER_DM2)");
        say("         Number of pixels per line = " + num(width));
        say("         Number of lines per image = " + num(height));
        return fail(unit, ierr);
    }
    if (!need || *need > data_bytes || !file.inside(data_start, *need)) {
        say_empty();
        say("**ERROR: Image data of Digital Micrograph file too short (GET_HEADER_DM2)");
        say("         Bytes expected = " + (need ? num(*need) : std::string("too many")));
        say("         Bytes found    = " + num(std::min(data_bytes, size - data_start)));
        return fail(unit, ierr);
    }
    if (code == 14) {
        dmin = 0.0;
        dmax = 1.0;
    }
    set_type(type, element.type);
    is_unsigned = element.is_unsigned;
    header_length = data_start;
    store_header(head, height, width, 1, dmin, dmax);

    if (print) {
        say_empty();
        say("Header info from Digital Micrograph file");
        say("----------------------------------------");
        say_empty();
        if (version == 200) say("Digital Micrograph version     : 2.1.5");
        if (version == 250) say("Digital Micrograph version     : 2.5");
        say("DigitalMicrograph input file   : " + trimmed(file_name));
        say("Number of pixels per line      : " + num(width));
        say("Number of lines per image      : " + num(height));
        say("Number of images               : 1");
        say(std::string("Digital Micrograph data format : ") + element.format_text);
    }
}

void put_header_dm2(std::int64_t& unit, const FormatHeaderBuffer& import_head, FormatHeaderBuffer& work,
                    const std::string& type, std::int64_t& ierr) {
    ierr = 0;
    const std::string t = type.substr(0, std::min<std::size_t>(4, type.size()));
    std::int64_t bytes = 0;
    std::int64_t code = 0;
    if (t == "INTG") {
        bytes = 2;
        code = 1;
    } else if (t == "LONG") {
        bytes = 4;
        code = 7;
    } else if (t == "PACK") {
        bytes = 1;
        code = 6;
    } else if (t == "REAL") {
        bytes = 4;
        code = 2;
    } else {
        say_empty();
        if (t == "DBLE" || t == "LRGE") {
            say("**ERROR: Export image format not allowed: " + t + " (PUT_HEADER_DM2)");
        } else if (t == "COMP") {
            say("**ERROR: Complex images cannot be converted  (PUT_HEADER_DM2)");
        } else {
            say("**ERROR: Export image format not recognized: " + trimmed(t) + " (PUT_HEADER_DM2)");
        }
        return fail(unit, ierr);
    }
    std::int64_t ixlp = 0;
    std::int64_t iylp = 0;
    get_idat_img_size_2d(import_head.head, ixlp, iylp);
    const std::optional<std::int64_t> data = product({ixlp, iylp, bytes});
    // The record's length field and the two size fields are 4 and 2 bytes wide.
    if (ixlp < 1 || iylp < 1 || ixlp > 32767 || iylp > 32767 || !data || *data + 8 > 2147483647) {
        say_empty();
        say("**ERROR: Image size does not fit a DM2 header (PUT_HEADER_DM2)");
        return fail(unit, ierr);
    }
    std::vector<unsigned char> out;
    put_be(out, 61, 2);
    put_be(out, 4, 4);
    put_be(out, 200, 4);
    put_be(out, 0xFFFF, 2);
    put_be(out, static_cast<std::uint64_t>(*data + 8), 4);
    put_be(out, static_cast<std::uint64_t>(iylp), 2);
    put_be(out, static_cast<std::uint64_t>(ixlp), 2);
    put_be(out, static_cast<std::uint64_t>(bytes), 2);
    put_be(out, static_cast<std::uint64_t>(code), 2);
    std::int64_t werr = 0;
    write_imfile_at(unit, 1, static_cast<std::int64_t>(out.size()), out.data(), werr);
    work.clear();
    if (werr != 0) {
        say_empty();
        say("**ERROR: Cannot write DM2 header (PUT_HEADER_DM2)");
        return fail(unit, ierr);
    }
}

void put_footer_dm2(std::int64_t& unit, const FormatHeaderBuffer& /*export_head*/, std::int64_t& ierr) {
    ierr = 0;
    const std::array<unsigned char, 6> end{};  // tag 0, length 0
    std::int64_t werr = 0;
    write_imfile(unit, static_cast<std::int64_t>(end.size()), end.data(), werr);
    if (werr != 0) {
        say_empty();
        say("**ERROR: Cannot write DM2 footer (PUT_FOOTER_HEADER_DM2)");
        fail(unit, ierr);
    }
}

// ---- Versions 3 and 4 -------------------------------------------------------------------------

void get_header_dm34(std::int64_t& unit, const std::string& file_name, std::string& type, bool& is_unsigned,
                     const std::int64_t& cpu, FormatHeaderBuffer& head, std::int64_t& header_length,
                     const bool& print, std::int64_t& ierr) {
    ierr = 0;
    std::int64_t version = 0;
    const auto cannot_read = [&](const std::string& detail) {
        say_empty();
        say(std::string("**ERROR: Cannot read Digital Micrograph ") + (version == 3 ? "3" : "4") +
            " header (GET_HEADER_DM34)");
        if (!detail.empty()) say("         " + detail);
        fail(unit, ierr);
    };
    std::int64_t size = 0;
    if (!open_file_size(unit, size)) return cannot_read("");
    FileWindow file(unit, size);
    std::array<unsigned char, 4> vb{};
    if (!file.get(0, 4, vb.data())) return cannot_read("The file is shorter than its version field");
    version = static_cast<std::int64_t>(big_endian(vb.data(), 4));
    if (version != 3 && version != 4) {
        say_empty();
        say("**ERROR: Unsupported Gatan file format found (GET_HEADER_DM34)");
        return fail(unit, ierr);
    }
    Dm34Walk walk(file, cpu, version == 3 ? 4 : 8);
    // version, root length, byte order, the root group's two flags, then its entry count
    walk.pos = version == 3 ? 14 : 18;
    bool walked = false;
    try {
        walked = walk.field(walk.group_count) && walk.run(walk.pos);
    } catch (const std::bad_alloc&) {
        // the walk's buffers are bounded (descriptions, labels, the read window): memory is short
        ea_buf(kMaxDescription * 8, "INFO", "READ_GATAN_TAG");
    }
    if (!walked) {
        switch (walk.stop) {
            case Dm34Walk::Stop::kType:
                say_empty();
                say("**ERROR: Wrong Tag data type found: " + num(walk.stop_value) + " (GET_HEADER_DM34)");
                return fail(unit, ierr);
            case Dm34Walk::Stop::kDescription:
                say_empty();
                say("**ERROR: Unknown tag data description found (GET_HEADER_DM34)");
                say("         Tag = " + walk.label + ", number of description values = " + num(walk.stop_value));
                return fail(unit, ierr);
            case Dm34Walk::Stop::kTooMany:
                say_empty();
                say("**ERROR: Too many tag data descriptions found = " + num(walk.stop_value) +
                    " (GET_HEADER_DM34)");
                return fail(unit, ierr);
            default:
                return cannot_read("Entry near byte " + num(walk.pos + 1) +
                                   " runs past the end of the file or cannot be read");
        }
    }
    if (!walk.data_pos) {
        // Images passed over for their type (RGB) are refused by it, not as missing.
        if (walk.refused_code >= 0) {
            refuse_element(walk.refused_code, true);
            return fail(unit, ierr);
        }
        say_empty();
        say("**ERROR: No image data found in Digital Micrograph file (GET_HEADER_DM34)");
        return fail(unit, ierr);
    }
    if (!walk.dim1 || !walk.dim2) {
        say_empty();
        say("**ERROR: No image dimensions found in Digital Micrograph file (GET_HEADER_DM34)");
        return fail(unit, ierr);
    }
    const DmElement element = dm_element(walk.element_code);
    if (element.type == nullptr) {
        refuse_element(walk.element_code, true);
        return fail(unit, ierr);
    }
    const std::int64_t iylp = *walk.dim1;
    const std::int64_t ixlp = *walk.dim2;
    const std::int64_t i4lp = walk.images && *walk.images >= 2 ? *walk.images : 1;
    if (iylp < 1 || ixlp < 1) {
        say_empty();
        say("**ERROR: Wrong image size found in Digital Micrograph file (GET_HEADER_DM34)");
        say("         Number of pixels per line = " + num(iylp));
        say("         Number of lines per image = " + num(ixlp));
        return fail(unit, ierr);
    }
    const std::optional<std::int64_t> need = product({ixlp, iylp, i4lp, element.bytes});
    if (!need || *need > walk.data_bytes) {
        say_empty();
        say("**ERROR: Image data of Digital Micrograph file too short (GET_HEADER_DM34)");
        say("         Bytes expected = " + (need ? num(*need) : std::string("too many")));
        say("         Bytes found    = " + num(walk.data_bytes));
        return fail(unit, ierr);
    }
    set_type(type, element.type);
    is_unsigned = element.is_unsigned;
    header_length = *walk.data_pos;
    store_header(head, ixlp, iylp, i4lp, walk.low, walk.high);
    // Without a usable calibration the pixel size stays 0: unknown.
    if (const std::optional<double> pixel = walk.pixel_size()) put_into_idat(head.head, "PIXSIZE", *pixel, 0);

    if (print) {
        say_empty();
        say("Header info from DigitalMicrograph file");
        say("---------------------------------------");
        say_empty();
        say("DigitalMicrograph version      : " + num(version));
        say("DigitalMicrograph input file   : " + trimmed(file_name));
        say("Number of pixels per line      : " + num(iylp));
        say("Number of lines per image      : " + num(ixlp));
        say("Number of images               : " + num(i4lp));
        say(std::string("Digital Micrograph data format : ") + element.format_text);
    }
}

void dm34_version_cpu(const std::int64_t& unit, std::int64_t& code, std::int64_t& status) {
    code = 0;
    status = 0;
    std::int64_t size = 0;
    std::array<unsigned char, 4> w{};
    std::int64_t serr = 0;
    const auto back = [&] { set_file_position(unit, 0, serr); };
    if (!open_file_size(unit, size)) {
        status = 1;
        return back();
    }
    FileWindow file(unit, size);
    if (!file.get(0, 4, w.data())) {
        status = 1;
        return back();
    }
    const std::uint64_t version = big_endian(w.data(), 4);
    if (version != 3 && version != 4) return back();
    if (!file.get(version == 3 ? 8 : 12, 4, w.data())) {
        status = 1;
        return back();
    }
    const std::uint64_t order = big_endian(w.data(), 4);
    if (order == 1) code = kRealTypeLittleEndian;
    if (order == 0) code = kRealTypeBigEndian;
    back();
}

}  // namespace kx
