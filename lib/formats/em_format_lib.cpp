// The shared module record of the conversion program and the format families, and the capability
// record of every format family.
#include "formats/em_format_lib.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace kx {

Fx2fxModuleFormats fx2fx_module_formats;

namespace {

// The name (blank-padded to its length) begins with `prefix`.
bool begins(const std::string& name, std::string_view prefix) {
    if (name.size() < prefix.size()) {
        // A shorter name is compared as if blank-padded to the prefix's length.
        std::string padded = name;
        padded.resize(prefix.size(), ' ');
        return std::string_view(padded).substr(0, prefix.size()) == prefix;
    }
    return std::string_view(name).substr(0, prefix.size()) == prefix;
}

// Writes `value` into the name, blank-padded and cut at the name's length.
void set_name(std::string& name, std::string_view value) {
    const std::size_t n = std::min(name.size(), value.size());
    if (n > 0) std::memcpy(name.data(), value.data(), n);
    std::fill(name.begin() + static_cast<std::ptrdiff_t>(n), name.end(), ' ');
}

std::string word8(std::string_view w) {
    std::string t(8, ' ');
    t.replace(0, std::min<std::size_t>(8, w.size()), w.substr(0, 8));
    return t;
}

// The sign word of a table entry: 'S' "SIGNED", 'U' "UNSIGNED", 'B' "BOTH", anything else a blank.
std::string sign(char c) {
    switch (c) {
        case 'S': return word8("SIGNED");
        case 'U': return word8("UNSIGNED");
        case 'B': return word8("BOTH");
        default: return word8(" ");
    }
}

// One row of the capability table. Shapes: "2 3 m M" as four characters y/n (2D, 3D, 2D stack,
// 3D series); orientation: two characters (upside down, reverse sections); each integer type as
// a flag and its sign character; the four complex flags as four characters; the five header
// flags as five characters (text, stat. avail., stat. header, pixel avail., pixel header).
struct Row {
    const char* ext;
    const char* shapes;
    const char* orient;
    bool pack;
    char pack_sign;
    bool intg;
    char intg_sign;
    bool long_;
    char long_sign;
    bool real;
    const char* complex;  // PCOMP ICOMP LCOMP COMP
    const char* header;   // text, stat avail, stat header, pixel avail, pixel header
};

bool yes(const char* flags, int i) { return flags[i] == 'y'; }

void fill(FormatCapability& cap, const Row& r) {
    cap.extension = word8(r.ext);
    cap.format_2d = yes(r.shapes, 0);
    cap.format_3d = yes(r.shapes, 1);
    cap.format_2d_mult = yes(r.shapes, 2);
    cap.format_3d_mult = yes(r.shapes, 3);
    cap.upside_down = yes(r.orient, 0);
    cap.reverse_z = yes(r.orient, 1);
    cap.pack = r.pack;
    cap.pack_sign = sign(r.pack_sign);
    cap.intg = r.intg;
    cap.intg_sign = sign(r.intg_sign);
    cap.long_ = r.long_;
    cap.long_sign = sign(r.long_sign);
    cap.real = r.real;
    cap.pcomp = yes(r.complex, 0);
    cap.icomp = yes(r.complex, 1);
    cap.lcomp = yes(r.complex, 2);
    cap.comp = yes(r.complex, 3);
    cap.text_avail = yes(r.header, 0);
    cap.stat_avail = yes(r.header, 1);
    cap.stat_header = yes(r.header, 2);
    cap.pixsize_avail = yes(r.header, 3);
    cap.pixsize_header = yes(r.header, 4);
}

constexpr bool Y = true;
constexpr bool N = false;

}  // namespace

void info_bh_stem(std::string& name, FormatCapability& cap) {
    set_name(name, "BH_STEM");
    fill(cap, {".???", "ynnn", "ny", N, ' ', Y, 'S', N, ' ', N, "nnnn", "ynnnn"});
}

void info_em(std::string& name, FormatCapability& cap) {
    set_name(name, begins(name, "EM_T") ? "EM_TVIPS" : "EM");
    fill(cap, {".???", "yynn", "yn", Y, 'U', Y, 'S', Y, 'S', Y, "nnny", "ynyny"});
}

void info_fei_raw(std::string& name, FormatCapability& cap) {
    set_name(name, "FEI_RAW");
    fill(cap, {".raw", "ynnn", "nn", N, ' ', N, ' ', Y, 'S', N, "nnnn", "nnnnn"});
}

void info_format(std::string& name, FormatCapability& cap) {
    set_name(name, "FORMAT");
    fill(cap, {".???", "yyyy", "nn", Y, 'B', Y, 'B', Y, 'B', Y, "yyyy", "nnnnn"});
}

void info_digital_micrograph(std::string& name, FormatCapability& cap) {
    set_name(name, "DIGITAL_MICROGRAPH");
    fill(cap, {".???", "ynyn", "ny", Y, 'B', Y, 'B', Y, 'B', Y, "ynny", "nnnyy"});
}

void info_korvex(std::string& name, FormatCapability& cap) {
    set_name(name, "KORVEX");
    fill(cap, {"!KX!", "yyyy", "nn", Y, 'U', Y, 'S', Y, 'S', Y, "nnny", "nnnny"});
}

void info_jpeg(std::string& name, FormatCapability& cap) {
    set_name(name, "JPEG");
    fill(cap, {".jpg", "ynnn", "ny", Y, 'U', N, ' ', N, ' ', N, "nnnn", "nnnnn"});
}

void info_kontron(std::string& name, FormatCapability& cap) {
    set_name(name, "KONTRON");
    fill(cap, {".???", "ynnn", "ny", Y, 'U', N, ' ', N, ' ', N, "nnnn", "ynnnn"});
}

void info_mdpp(std::string& name, FormatCapability& cap) {
    set_name(name, "MDPP");
    fill(cap, {".bmd", "yynn", "yn", Y, 'U', Y, 'S', N, 'S', Y, "nnnn", "ynnnn"});
}

void info_medipix(std::string& name, FormatCapability& cap) {
    set_name(name, "MEDIPIX");
    fill(cap, {".txt", "ynnn", "yn", N, ' ', Y, 'S', N, ' ', N, "nnnn", "nnnnn"});
}

void info_mrc(std::string& name, FormatCapability& cap) {
    // The name is never changed.
    fill(cap, {".???", "yyyy", "yn", Y, 'S', Y, 'S', N, 'S', Y, "nyny", "ynyny"});
    if (begins(name, "OLD_MRC")) {
        // The pre-2000 layout by this name holds single images only.
        cap.format_3d = false;
        cap.format_2d_mult = false;
        cap.format_3d_mult = false;
    }
    cap.pixsize_avail = begins(name, "CC");
}

void info_offset(std::string& name, FormatCapability& cap) {
    set_name(name, begins(name, "R") || begins(name, "D") ? "RAW_I" : "OFFSET");
    // The orientation fields are the caller's answers and come back as they were given.
    const bool upside_down = cap.upside_down;
    const bool reverse_z = cap.reverse_z;
    fill(cap, {".???", "yyyy", "nn", N, ' ', N, ' ', N, ' ', N, "nnnn", "nnnnn"});
    cap.upside_down = upside_down;
    cap.reverse_z = reverse_z;
}

void info_pgm(std::string& name, FormatCapability& cap) {
    set_name(name, "PGM");
    fill(cap, {".???", "ynnn", "ny", Y, 'U', Y, 'U', N, ' ', N, "nnnn", "nnynn"});
}

void info_pif(std::string& name, FormatCapability& cap) {
    set_name(name, "PIF");
    fill(cap, {".pif", "yyyy", "yn", Y, 'U', Y, 'S', Y, 'S', Y, "nyyy", "yyynn"});
}

void info_protomo(std::string& name, FormatCapability& cap) {
    set_name(name, "PROTOMO");
    fill(cap, {".???", "yyyy", "yn", Y, 'U', Y, 'S', Y, 'S', Y, "nnnn", "nnynn"});
}

void info_ps(std::string& name, FormatCapability& cap) {
    set_name(name, "POSTSCRIPT");
    fill(cap, {".ps", "ynyn", "ny", Y, 'U', N, ' ', N, ' ', N, "nnnn", "nnnnn"});
}

void info_rawiv(std::string& name, FormatCapability& cap) {
    set_name(name, "RAWIV");
    fill(cap, {".???", "nynn", "nn", N, 'U', Y, 'U', N, 'U', Y, "nnnn", "nnnnn"});
}

void info_shf(std::string& name, FormatCapability& cap) {
    set_name(name, "SHF");
    fill(cap, {".shf", "ynnn", "ny", Y, 'U', Y, 'S', Y, 'S', Y, "ynny", "nnnnn"});
}

void info_situs(std::string& name, FormatCapability& cap) {
    set_name(name, "SITUS");
    fill(cap, {".sit", "nynn", "yn", Y, 'B', Y, 'B', Y, 'B', Y, "nnnn", "nynyy"});
}

void info_smv(std::string& name, FormatCapability& cap) {
    set_name(name, "SMV");
    fill(cap, {".???", "ynnn", "nn", N, 'U', Y, 'U', N, 'S', N, "nnnn", "nnnyy"});
}

void info_spider(std::string& name, FormatCapability& cap) {
    set_name(name, "SPIDER");
    fill(cap, {".???", "yyyy", "yn", N, ' ', N, ' ', N, ' ', Y, "nnnn", "ynnny"});
}

void info_suprim(std::string& name, FormatCapability& cap) {
    set_name(name, "SUPRIM");
    fill(cap, {".spm", "yynn", "ny", Y, 'U', Y, 'S', Y, 'S', Y, "nnny", "yyynn"});
}

void info_tia(std::string& name, FormatCapability& cap) {
    set_name(name, "TIA");
    fill(cap, {".ser", "ynyn", "yn", N, 'B', Y, 'B', N, 'B', N, "nnnn", "ynnnn"});
}

void info_tiff(std::string& name, FormatCapability& cap) {
    if (begins(name, "TIFF_F")) {
        set_name(name, "TIFF_FABOSA");
    } else if (begins(name, "TIFF_R")) {
        set_name(name, "TIFF_RGB");
    } else if (begins(name, "TIFF_T")) {
        set_name(name, "TIFF_TVIPS");
    } else if (begins(name, "TVIPS")) {
        set_name(name, "TIFF_TVIPS");
    } else if (begins(name, "F")) {
        set_name(name, "TIFF_FABOSA");
    } else if (begins(name, "RGB")) {
        set_name(name, "TIFF_RGB");
    } else if (begins(name, "T")) {
        set_name(name, "TIFF");
    }
    fill(cap, {".???", "ynyn", "nn", Y, 'B', Y, 'B', N, 'B', N, "nnnn", "nnnnn"});
    cap.reverse_z = !begins(name, "TIFF_RGB");
}

void info_xplor(std::string& name, FormatCapability& cap) {
    set_name(name, "X-PLOR");
    fill(cap, {".???", "nynn", "ny", N, 'B', N, 'B', N, 'B', Y, "nnnn", "nnynn"});
}

}  // namespace kx
