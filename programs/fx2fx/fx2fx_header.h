// The header of each object fx2fx writes in the suite's own format: the import header's
// descriptive values and statistics, and the header values of the dialogue (image name, defocus,
// microscope values, micrograph number), each either one answer for the whole run or, line by
// line, from a list file with one line per written object.
#pragma once

#include <cstdint>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

// Fills the export header (words 1..256 of `exp`) of the object written at location imn_2 from
// the import header (`imp`) and the answers. The lists are open text units (0 when not open);
// at the end of the defocus, EM or number list that value is switched off for the rest of the run
// (its two flags cleared). Microscope voltages are stored in volts: the dialogue's value as given,
// a list's value (in kV, as the lists are written) times 1000. ierr 1 when the text list cannot
// be read (the later slots are then not set), else 0.
void set_export_korvex_header(
    const std::int64_t& imn_2, const std::string& file_import, const std::string& name_import,
    const bool& set_text_head_file, const bool& set_text_head_fx2fx, const bool& get_text_head_from_list,
    const std::string& filename_list_text_head, std::int64_t& num_imp_text_head, std::string& text_head_user,
    const std::int64_t& n_frame_per_movie, bool& set_defocus, bool& get_defocus_from_list,
    std::int64_t& num_imp_defocus, double& defocus1, double& defocus2, double& defangle, bool& set_em,
    bool& get_em_from_list, std::int64_t& num_imp_em, const double& voltage, const double& focal_distance,
    const double& sph_aberration, const double& obj_aperture, bool& set_mident, bool& get_mident_from_list,
    std::int64_t& num_imp_mident, std::int64_t& mnumber, const FormatHeaderBuffer& imp, FormatHeaderBuffer& exp,
    const std::string& name1, std::string& name2, std::string& progdat, const std::string& history1,
    std::string& history2, std::int64_t& ierr);

}  // namespace kx
