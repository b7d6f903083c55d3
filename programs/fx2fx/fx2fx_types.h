// Export element types of a conversion: the value ranges of the integer types, the choice of the
// export type and sign for each object when the import type does not fit the export format, the
// notes that explain the choice, and the linear scaling of an object's densities into the range
// of the export type.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/em_tiff_clib.h"

namespace kx {

// Minimum, maximum and width (maximum - minimum) of an element type: PACK 0..255 / -128..127,
// INTG 0..65535 / -32768..32767, LONG 0..4294967295 / -2147483648..2147483647; REAL and COMP
// 0, 0, 0. Any other type: an error line and 0, 0, 0.
void get_type_scale_values(std::string_view type, const bool& is_unsigned, double& minimum, double& maximum,
                           double& width);

// The linear map fx2fx_scale_image_densities applies to an object with these extremes, with the
// same note: false, and nothing written, for REAL and COMP exports and for a flat object.
bool fx2fx_density_map(const bool& volume, std::string_view type_export, const bool& unsigned_export,
                       const double& maximum, const double& minimum, const bool& requested, bool& print_note,
                       LinearDensityMap& map);

// The densities mapped as fx2fx_scale_image_densities maps them.
void fx2fx_apply_density_map(std::span<double> densities, const LinearDensityMap& map);

// Scales the `count` densities of one object linearly from [minimum, maximum] (the object's own
// extremes) into the range of the export type; a flat object goes to the end of the range it lies
// beyond, or stays. REAL and COMP exports are left alone. The note (worded for volumes when
// volume is true, for a scaling the user asked for when requested is true) is written when
// print_note is true, which it then clears. ierr is always 0.
void fx2fx_scale_image_densities(const bool& volume, std::string_view type_export, const bool& unsigned_export,
                                 std::span<double> densities, const std::int64_t& count, const double& maximum,
                                 const double& minimum, const bool& requested, bool& print_note,
                                 std::int64_t& ierr);

// One progress line through marktime for image `counter` of `total` (nothing for a total below 2
// or between the steps marktime_percentage_show_it gives).
void fx2fx_print_progress(const std::int64_t& time_unit, std::string_view format_name, std::string_view file_name,
                          const std::int64_t& counter, const std::int64_t& total, const std::int64_t& image,
                          const std::int64_t& first, const std::int64_t& last, const std::int64_t& colour_plane);

// The choice of the export element type and sign for one object. The allowed integer export types
// with their sign words ("BOTH", "SIGNED", "UNSIGNED") and REAL, the conflict preference (at most
// one of scale, threshold, shift; none means "change the data format") and the factor already
// applied to the densities decide the outcome: no conflict (conflict_none set, preferences
// cleared), a changed type, scaling, thresholding to the range of the chosen type, or a constant
// shift; forced outcomes override the preference. The first outcome of a run that writes a note
// clears print_type. ierr 1 (after an error line) for a complex or unknown import type or when no
// export type fits.
void fx2fx_check_image_type(std::string_view type_import, const bool& unsigned_import, std::string& type_export,
                            bool& unsigned_export, const bool& exp_pack, const bool& exp_intg, const bool& exp_long,
                            std::string_view exp_pack_sign, std::string_view exp_intg_sign,
                            std::string_view exp_long_sign, const bool& exp_real, bool& conflict_none,
                            bool& if_conflict_scale_dens, bool& if_conflict_thresh_dens, double& thresh_value_min,
                            double& thresh_value_max, bool& if_conflict_shift_dens, double& shift_value,
                            const double& real_scale_factor, std::int64_t& iread_factor, bool& print_type,
                            std::int64_t& ierr);

// The note lines (without the empty lines around them) written for one case of the choice above:
// the treated import type and sign, the preference ('C' change, 'S' scale, 'T' threshold, 'H'
// shift), the chosen type and sign and the kind of outcome ("changed", "scaled", "scaled
// (forced)", "threshold", "threshold (forced)", "shifted"). Empty when the case has no note.
std::vector<std::string> fx2fx_type_note(std::string_view import_type, bool import_unsigned, char preference,
                                         std::string_view result_type, bool result_unsigned, std::string_view kind);

}  // namespace kx
