// The raw-data, formatted-text and byte-order questions.
#include <string>

#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_checks.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_text.h"
#include "dialogue/uiblib.h"
#include "em_uib_lib.h"
#include "fx2fx_dialogue.h"
#include "imagefile/idat_lib.h"

namespace kx {

using namespace fx2fx_detail;
using uib_text::fixed;
using uib_text::put_text;
using uib_text::trimmed;

namespace {

constexpr std::int64_t kVax = 16777216;
constexpr std::int64_t kLittleEndian = 33686018;
constexpr std::int64_t kBigEndian = 67372036;

bool starts(const std::string& a, std::string_view p) { return a.substr(0, p.size()) == p; }

// Asks up to three whole numbers; each must be at least 1 (a count or a size of 0 or below cannot
// describe any data), a refused value is asked again (a batch run takes `corrected`).
void ask_sizes(std::string_view question, std::string_view code, std::string& source, std::int64_t n,
               std::array<std::int64_t, 3>& v, const std::array<std::int64_t, 3>& corrected) {
    for (;;) {
        std::string q = fixed(question, kUibQuestionLength);
        input_i(q, v[0], v[1], v[2], n, source, std::string(code));
        bool again = false;
        for (std::int64_t i = 0; i < n && !again; ++i) {
            std::int64_t changed = 0;
            uib_check_min_int(v[static_cast<std::size_t>(i)], n, std::string(code), 1,
                              corrected[static_cast<std::size_t>(i)], changed, again);
        }
        if (!again) return;
    }
}

// The count of images or volumes: asked, or taken from the locations of the file answer.
std::int64_t count_of_objects(bool ask, std::string_view question, std::string_view code, std::string& source) {
    auto& m = fx2fx_module_formats;
    if (ask) {
        std::array<std::int64_t, 3> v = {1, 0, 0};
        ask_sizes(question, code, source, 1, v, {1, 1, 1});
        return v[0];
    }
    if (m.imlast1 < m.imfirst1) m.imlast1 = m.imfirst1;
    return m.imlast1 - m.imfirst1 + 1;
}

void store_raw_header(FormatHeaderBuffer& head, bool volumes, std::int64_t count, const std::array<std::int64_t, 3>& size) {
    put_idat_img_size_3d(head.head, size[0], size[1], size[2]);
    std::int64_t i4lp = 0, ifol = 0;
    find_idat_index("I4LP", i4lp);
    find_idat_index("IFOL", ifol);
    if (i4lp > 0) head.iword(i4lp) = count;
    if (ifol > 0) head.iword(ifol) = volumes ? count * size[2] - 1 : count - 1;
}

std::string system_name() {
    std::string os_class(16, ' '), platform(40, ' ');
    std::int64_t version = 0;
    find_operating_system(os_class, version, platform);
    return std::string(trimmed(platform));
}

// Asks a format string until it is accepted or the layer does not ask again.
void ask_format_string(std::string_view question, std::string_view code, std::string& fmt,
                       std::string_view long_default) {
    std::string source = fx2fx_help_source();
    for (;;) {
        std::string a = ask_text(question, code, source, kUibQuestionLength, true);
        lefttext(a);
        bool again = false;
        if (len_ch(a) > static_cast<std::int64_t>(kFx2fxFmtLength)) {
            uib_write_itout("**ERROR: Too long format string specified", 1, 1, "ERROR");
            fx2fx_option_error(a, std::string(code), std::string(long_default), again);
            if (again) continue;
            return;
        }
        put_text(fmt, trimmed(a));
        const std::string_view f = trimmed(fmt);
        if (starts(std::string(f), "FR") || f.find_first_of("IFEG") != std::string_view::npos) return;
        fx2fx_option_error(a, std::string(code), "30I4", again);
        if (!again) return;
    }
}

}  // namespace

void ask_offset_import(Fx2fxRun& r, std::int64_t& error) {
    std::string source = fx2fx_help_source();
    error = 0;
    std::int64_t count = 1;
    std::array<std::int64_t, 3> size = {512, 512, 1};
    if (!r.mode_is_3d) {
        if (r.import_many_files) {
            count = count_of_objects(true, "Number of input images per file [1]", "OFF2D_N_IN_FILE", source);
        } else {
            count = count_of_objects(r.imexport_2d_mult && fx2fx_module_formats.imfirst1 == 0,
                                     "Number of input images [1]", "OFF2D_N_IMAGE", source);
        }
        ask_sizes("Give image dimensions X,Y [512,512]", "OFF2D_DIM", source, 2, size, {512, 512, 1});
        size[2] = 1;
    } else {
        size = {100, 100, 100};
        if (r.import_many_files) {
            count = count_of_objects(true, "Number of input volumes per file [1]", "OFF3D_N_IN_FILE", source);
        } else {
            count = count_of_objects(r.imexport_3d_mult && fx2fx_module_formats.imfirst1 == 0,
                                     "Number of input volumes [1]", "OFF3D_N_VOLUME", source);
        }
        ask_sizes("Give volume dimensions X,Y,Z [100,100,100]", "OFF3D_DIM", source, 3, size, {100, 100, 100});
    }

    for (;;) {
        std::string choice = fx2fx_ask_option("Data type of the input file",
                                              {"PACK/unsigned-byte", "INTG/signed-short", "LONG/signed-long",
                                               "REAL/float", "SPACK/signed-byte", "UINTG/unsigned-short",
                                               "ULONG/unsigned-long)"},
                                              "REAL", "OFF_TYPE", source);
        const std::string a = choice_word(choice);
        std::string_view type;
        bool is_unsigned = false;
        if (starts(a, "P") || starts(a, "UB")) {
            type = "PACK", is_unsigned = true;
        } else if (starts(a, "SP")) {
            type = "PACK";
        } else if (starts(a, "I") || starts(a, "SS")) {
            type = "INTG";
        } else if (starts(a, "UI") || starts(a, "US")) {
            type = "INTG", is_unsigned = true;
        } else if (starts(a, "L") || starts(a, "SL")) {
            type = "LONG";
        } else if (starts(a, "UL")) {
            type = "LONG", is_unsigned = true;
        } else if (starts(a, "R") || starts(a, "FL")) {
            type = "REAL", is_unsigned = true;
        }
        if (!type.empty()) {
            put_text(r.type_import, type);
            r.unsigned_import = is_unsigned;
            break;
        }
        bool again = false;
        fx2fx_option_error(choice, "OFF_TYPE", "REAL", again);
        if (!again) break;
    }

    if (r.imexport_3d) {
        for (;;) {
            std::string choice = fx2fx_ask_option("Type of XYZ coordinatate system", {"KORVEX", "MRC/CCP4/MDPP", "OTHERS"},
                                                  "KORVEX", "OFF_XYZ", source);
            const std::string a = choice_word(choice);
            if (starts(a, "K")) {
                r.imp_upside_down = false, r.imp_reverse_z = false;
                break;
            }
            if (starts(a, "M") || starts(a, "C")) {
                r.imp_upside_down = true, r.imp_reverse_z = false;
                break;
            }
            if (starts(a, "O")) {
                r.imp_upside_down = false, r.imp_reverse_z = true;
                break;
            }
            bool again = false;
            fx2fx_option_error(choice, "OFF_XYZ", "KORVEX", again);
            if (!again) break;
        }
    } else {
        r.imp_upside_down = fx2fx_ask_yes_no("Flip the input image upside down [NO]", "OFF_UPSD", source);
    }

    if (fx2fx_begins(r.type_import, "PACK")) {
        float_type(r.import_cpu);
    } else {
        ask_import_cpu(r.import_cpu);
    }

    if (fx2fx_begins(r.name_import, "RAW")) {
        r.ll_global_head = 0;
    } else {
        // A negative offset points before the file's start.
        ask_int_min("Offset (in bytes) where image densities start [512]", r.ll_global_head, "OFF_OFFSET", source, 0,
                    0);
    }
    store_raw_header(r.import_head, r.mode_is_3d, count, size);
}

void ask_format_import(Fx2fxRun& r, std::int64_t& error) {
    std::string source = fx2fx_help_source();
    error = 0;
    // Volumes are read as volumes whether one or a series of them is converted.
    const bool volumes = r.imexport_3d || r.imexport_3d_mult;
    std::int64_t count = 1;
    std::array<std::int64_t, 3> size = {512, 512, 1};
    if (!volumes) {
        count = count_of_objects(r.imexport_2d_mult && fx2fx_module_formats.imfirst1 == 0,
                                 "Number of input images [1]", "FORM2D_N_IMAGE", source);
        ask_sizes("Image dimensions X,Y [512,512]", "FORM2D_DIM", source, 2, size, {512, 512, 1});
        size[2] = 1;
    } else {
        size = {100, 100, 100};
        count = count_of_objects(r.imexport_3d_mult && fx2fx_module_formats.imfirst1 == 0,
                                 "Number of input volumes [1]", "FORM3D_N_VOLUME", source);
        ask_sizes("Volume dimensions X,Y,Z [100,100,100]", "FORM3D_DIM", source, 3, size, {100, 100, 100});
    }
    ask_format_string("Input format string [30I4]", volumes ? "FORM3D_REC_INP" : "FORM2D_REC_INP", r.fmt_imp,
                      "10F8.4");
    r.import_cpu = r.icurrent_cpu;
    put_text(r.type_import, "REAL");
    r.unsigned_import = false;
    store_raw_header(r.import_head, volumes, count, size);
}

void ask_import_cpu(std::int64_t& code) {
    std::string source = fx2fx_help_source();
    const std::string system = system_name();
    const std::string question = "Workstation of input file (local = " + system + ")";
    for (;;) {
        std::string choice = fx2fx_ask_option(
            question,
            {"LINUX/UNIX", "PC/MS-WINDOWS", "INTEL-MAC/OSX", "HP", "IBM", "SGI/SILICON_GRAPHICS", "SUN/STARDENT",
             "POWERPC-MAC", "DEC/OSF", "DEC/ULTRIX", "DEC/UNIX", "VAX/VMS", "VAX/OPENVMS", "LITTLE-ENDIAN", "BIG-ENDIAN"},
            system, "CPUIMPU", source);
        const std::string a = choice_word(choice);
        for (std::string_view p : {"L", "U", "M", "W", "D", "IN", "OS", "PC"}) {
            if (starts(a, p)) return void(code = kLittleEndian);
        }
        for (std::string_view p : {"B", "H", "S", "IB", "PO"}) {
            if (starts(a, p)) return void(code = kBigEndian);
        }
        for (std::string_view p : {"V", "OP"}) {
            if (starts(a, p)) return void(code = kVax);
        }
        bool again = false;
        fx2fx_option_error(choice, "CPUIMPU", system, again);
        if (!again) return;
    }
}

void ask_export_cpu(std::int64_t& code) {
    std::string source = fx2fx_help_source();
    const std::string system = system_name();
    const std::string question = "Workstation of output file (local = " + system + ")";
    for (;;) {
        std::string choice = fx2fx_ask_option(
            question,
            {"LINUX", "PC/MS-WINDOWS", "INTEL-MAC", "POWERPC-MAC", "HP", "IBM", "SILICON_GRAPHICS", "SUN/STARDENT",
             "DEC/OSF", "DEC/ULTRIX", "DEC/UNIX", "VAX/VMS", "VAX/OPENVMS"},
            system, "CPUEXPU", source);
        const std::string a = choice_word(choice);
        if (starts(a, "PO")) return void(code = kBigEndian);
        for (std::string_view p : {"L", "D", "IN", "OS", "UL", "MS", "P"}) {
            if (starts(a, p)) return void(code = kLittleEndian);
        }
        for (std::string_view p : {"H", "S", "IB"}) {
            if (starts(a, p)) return void(code = kBigEndian);
        }
        for (std::string_view p : {"V", "OP"}) {
            if (starts(a, p)) return void(code = kVax);
        }
        bool again = false;
        fx2fx_option_error(choice, "CPUEXPU", system, again);
        if (!again) return;
    }
}

void ask_offset_export(Fx2fxRun& r, std::int64_t& error) {
    std::string source = fx2fx_help_source();
    error = 0;
    for (std::string* s : {&r.exp_pack_sign, &r.exp_intg_sign, &r.exp_long_sign}) s->assign(kFx2fxSignLength, ' ');
    bool automatic = false;
    for (;;) {
        std::string choice = fx2fx_ask_option("Data type of the output file",
                                              {"PACK/BYTE", "INTG/SHORT", "LONG", "REAL/FLOAT", "AUTOMATIC"}, "REAL",
                                              "OFFSET_TYPE", source);
        const std::string a = choice_word(choice);
        if (starts(a, "AUTO")) {
            r.exp_pack = r.exp_intg = r.exp_long = r.exp_real = true;
            for (std::string* s : {&r.exp_pack_sign, &r.exp_intg_sign, &r.exp_long_sign}) put_text(*s, "BOTH");
            automatic = true;
            break;
        }
        if (starts(a, "P") || starts(a, "B")) {
            r.exp_pack = true;
            break;
        }
        if (starts(a, "I") || starts(a, "S")) {
            r.exp_intg = true;
            break;
        }
        if (starts(a, "L")) {
            r.exp_long = true;
            break;
        }
        if (starts(a, "R") || starts(a, "F")) {
            r.exp_real = true;
            break;
        }
        bool again = false;
        fx2fx_option_error(choice, "OFFSET_TYPE", "REAL", again);
        if (!again) break;
    }
    if (r.exp_real || automatic) return;
    std::string* sign = r.exp_pack ? &r.exp_pack_sign : r.exp_intg ? &r.exp_intg_sign : r.exp_long ? &r.exp_long_sign : nullptr;
    for (;;) {
        std::string choice = fx2fx_ask_option("Use unsigned or signed data type",
                                              {"STANDARD", "SIGNED", "UNSIGNED", "AUTOMATIC"}, "STANDARD",
                                              "OFFSET_SIGN", source);
        const std::string a = choice_word(choice);
        if (starts(a, "A")) {
            for (std::string* s : {&r.exp_pack_sign, &r.exp_intg_sign, &r.exp_long_sign}) put_text(*s, "BOTH");
            return;
        }
        if (starts(a, "ST")) {
            if (sign != nullptr) put_text(*sign, r.exp_pack ? "UNSIGNED" : "SIGNED");
            return;
        }
        if (starts(a, "SI")) {
            if (sign != nullptr) put_text(*sign, "SIGNED");
            return;
        }
        if (starts(a, "U")) {
            if (sign != nullptr) put_text(*sign, "UNSIGNED");
            return;
        }
        bool again = false;
        fx2fx_option_error(choice, "OFFSET_SIGN", "STANDARD", again);
        if (!again) return;
    }
}

void ask_format_export(std::string& fmt_exp, std::int64_t& error) {
    error = 0;
    ask_format_string("Give format string [30I4]", "FORMAT_STRING_OUT", fmt_exp, "30I4");
}

}  // namespace kx
