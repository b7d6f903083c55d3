// The run state of one fx2fx run: everything the dialogue decides about the conversion, kept by the
// main routine for the whole run and read (and changed) by the conversion run that follows the
// dialogue. Flags are booleans; texts are fixed-length and blank-padded (their used part found with
// len_ch); every field starts zero, false or blank unless said otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

inline constexpr std::size_t kImportNameLength = 30;   // the import format keyword
inline constexpr std::size_t kExportNameLength = 80;   // the export format keyword
inline constexpr std::size_t kFx2fxFileLength = 512;   // file names and list files
inline constexpr std::size_t kFx2fxExtLength = 8;      // extensions
inline constexpr std::size_t kFx2fxSignLength = 8;     // sign words
inline constexpr std::size_t kFx2fxFmtLength = 40;     // edit formats of formatted text
inline constexpr std::size_t kFx2fxOptionLength = 80;  // one entry of an option list
inline constexpr std::size_t kFx2fxOptionCount = 50;   // entries of an option list

// The standard weights of red, green and blue in a grey value.
inline constexpr std::array<double, 3> kStandardRgbWeights = {0.299, 0.587, 0.114};

struct Fx2fxRun {
    // ---- Mode ----
    bool gui_wrapper = false;              // driven by the front end (a mode word was given)
    bool fx2fx_gui_mode = false;           // the conversion window's plain mode word
    bool taku_mode = false;                // the guided work flow
    bool called_by_fsc = false;            // started from the FSC pages to import volumes
    bool called_by_camera_import = false;  // started from the camera-correction page
    bool called_by_camera_export = false;
    bool korvex_is_running = true;         // the suite's command shell is installed
    bool debug_mode = false;
    bool mode_is_2d = false;
    bool mode_is_3d = false;
    bool mode_is_2d_mult = false;  // handed to the import check, never set
    bool mode_is_3d_mult = false;  // a series of volumes
    bool mode_movie = false;
    std::int64_t n_frame_per_movie = 0;  // frames per movie, 0 when not a movie

    // ---- Dialogue frame (filled by startuib) ----
    bool accumulate = false;
    bool interactive = false;
    std::int64_t itin = 5;
    std::int64_t itout = 6;
    std::string sourcefile = std::string(kFx2fxFileLength, ' ');

    // ---- Import side ----
    std::string name_import = std::string(kImportNameLength, ' ');
    std::string imp_ext_def = std::string(kFx2fxExtLength, ' ');
    bool imp_format_2d = false;
    bool imp_format_2d_mult = false;
    bool imp_format_3d = false;
    bool imp_format_3d_mult = false;
    bool import_many_files = false;
    bool imexport_2d = false;
    bool imexport_2d_mult = false;
    bool imexport_3d = false;
    bool imexport_3d_mult = false;
    bool imp_upside_down = false;
    bool imp_reverse_z = false;
    bool imp_text_avail = false;
    bool stat_avail = false;
    bool pixsize_avail = false;
    std::array<double, 3> rgb_weighting{};  // red, green, blue weights of a grey value
    std::string type_import = std::string(4, ' ');

    std::string import_name_root = std::string(kFx2fxFileLength, ' ');
    std::int64_t import_name_number_first = 0;
    std::int64_t import_name_number_last = 0;
    std::int64_t import_lch_number = 0;  // digits of the file number, 0 = as printed
    std::string import_name_ext = std::string(kFx2fxExtLength, ' ');
    bool get_import_files_from_list = false;
    std::string filename_list_import_files = std::string(kFx2fxFileLength, ' ');
    std::string file_import = std::string(kFx2fxFileLength, ' ');
    // (the first and last import location are fx2fx_module_formats.imfirst1 and imlast1)

    bool unsigned_import = false;
    std::string fmt_imp = std::string(kFx2fxFmtLength, ' ');
    std::int64_t import_cpu = 0;  // number-format code of the input file
    bool ftp_from_unix = false;
    std::int64_t ll_global_head = 0;  // bytes before the first image
    std::int64_t icurrent_cpu = 0;    // number format of this machine
    std::int64_t izlp_user = 0;       // sections per volume given by the user, 0 when none

    // ---- Export side ----
    std::string name_export = std::string(kExportNameLength, ' ');
    std::string exp_ext_def = std::string(kFx2fxExtLength, ' ');
    bool exp_format_2d = false;
    bool exp_format_2d_mult = false;
    bool exp_format_3d = false;
    bool exp_format_3d_mult = false;
    bool exp_to_many_files = false;
    bool exp_colour_2d = false;
    bool exp_pack = false;
    bool exp_intg = false;
    bool exp_long = false;
    bool exp_real = false;
    bool exp_pcomp = false;
    bool exp_icomp = false;
    bool exp_lcomp = false;
    bool exp_comp = false;
    std::string exp_pack_sign = std::string(kFx2fxSignLength, ' ');
    std::string exp_intg_sign = std::string(kFx2fxSignLength, ' ');
    std::string exp_long_sign = std::string(kFx2fxSignLength, ' ');
    bool exp_upside_down = false;
    bool exp_reverse_z = false;
    bool exp_text_avail = false;
    bool stat_header = false;
    bool pixsize_header = false;
    bool rgb_single = false;

    std::string export_name_root = std::string(kFx2fxFileLength, ' ');
    std::int64_t i_export_name_number_first = 0;
    std::int64_t i_export_lch_number = 0;
    std::string export_name_ext = std::string(kFx2fxExtLength, ' ');
    std::string file_export = std::string(kFx2fxFileLength, ' ');
    std::int64_t imfirst2 = 0;
    std::int64_t imlast2 = 0;
    std::int64_t i_export_cpu = 0;
    std::string fmt_exp = std::string(kFx2fxFmtLength, ' ');
    // The first and last export file written, for the results at the end of the run.
    std::string file_export_first = std::string(kFx2fxFileLength, ' ');
    std::string file_export_last = std::string(kFx2fxFileLength, ' ');

    // ---- Decisions ----
    bool flip = false;     // mirror each image along X
    bool reverse = false;  // reverse the section order
    bool reverse_wanted = false;
    bool yesyes = false;  // the scale question applies
    bool scale_dens_user = false;
    bool if_conflict_scale_dens = false;
    bool if_conflict_shift_dens = false;
    bool if_conflict_thresh_dens = false;

    bool set_defocus = false;
    double defocus1 = 0.0;
    double defocus2 = 0.0;
    double defangle = 0.0;
    bool get_defocus_from_list = false;
    std::string filename_list_defocus = std::string(kFx2fxFileLength, ' ');
    bool set_em = false;
    double voltage = 0.0;  // volts
    double focal_distance = 0.0;
    double sph_aberration = 0.0;
    double obj_aperture = 0.0;
    bool get_em_from_list = false;
    std::string filename_list_em = std::string(kFx2fxFileLength, ' ');
    bool set_mident = false;
    std::int64_t mnumber = 0;
    bool get_mident_from_list = false;
    std::string filename_list_mident = std::string(kFx2fxFileLength, ' ');
    bool set_text_head = false;
    std::string text_head_user = std::string(kFormatTextLength, ' ');
    bool set_text_head_file = false;
    bool set_text_head_fx2fx = false;
    bool get_text_head_from_list = false;
    std::string filename_list_text_head = std::string(kFx2fxFileLength, ' ');

    double pixel_size_by_user = 0.0;
    std::string filename_project = std::string(kFx2fxFileLength, ' ');

    // The first call of the import byte-order determination is still to come.
    bool first_byte_order_call = true;

    // ---- Buffers ----
    FormatHeaderBuffer import_head;
    FormatHeaderBuffer export_head;
};

}  // namespace kx
