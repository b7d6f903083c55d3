// The dispatchers of the conversion run: opening, header reading and writing, per-image headers,
// footers and closing of import and export files, each choosing the format family by the first
// letters of the format name. The suite's own format and raw data go to the image-file layer.
// Every dispatcher returns ierr 0 on success and 1 on failure (close_export also 2 for a warning).
#pragma once

#include <cstdint>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

// True when the first letters of `name` (blank-padded) equal `literal`.
bool format_is(std::string_view name, std::string_view literal);

// Opens the import file. The unit is the data unit of a suite pair, a text unit (formatted text,
// SITUS, MEDIPIX), 0 for a JPEG or TIFF file being read, or a raw unit from 15 upward (positions
// ipos_imn1 and ipos_read start at 0). Text imports are opened read-only and must exist.
void open_import_file(std::int64_t& unit, const std::string& name_import, const std::string& file_import,
                      std::string& type_import, const std::int64_t& current_cpu, const bool& transfer,
                      std::int64_t& ipos_imn1, std::int64_t& ipos_read, FormatHeaderBuffer& imp, std::int64_t& ierr);

// Reads the import header with the family's reader (the text comes back blank for raw data).
void get_import_header(std::int64_t& unit, std::string& name_import, const std::string& file_import,
                       const std::int64_t& imn1, FormatHeaderBuffer& imp, std::string& type_import,
                       bool& unsigned_import, std::string& text_head, std::int64_t& import_cpu,
                       std::int64_t& ll_global_head, std::int64_t& ll_local_head, const bool& printout_import,
                       std::int64_t& ierr);

// The header in front of image imn1 (PIF, SPIDER stacks, TIA); nothing for the other formats.
void get_local_import_header(std::int64_t& unit, const std::string& name_import, const std::string& file_import,
                             const std::int64_t& imn1, const std::int64_t& ixlp1, const std::int64_t& iylp1,
                             const std::int64_t& iread_factor, double& real_scale_factor,
                             std::string& type_import, bool& unsigned_import, std::int64_t& import_cpu,
                             FormatHeaderBuffer& imp, std::string& text_head, const std::int64_t& ll_global_head,
                             std::int64_t& ll_local_head, std::int64_t& ll_local_head_sum, std::int64_t& ipos_imn1,
                             std::int64_t& ierr);

void close_import(std::int64_t& unit, const std::string& name_import, FormatHeaderBuffer& imp, std::int64_t& ierr);

// Opens the export file: a suite pair (extended from location imfirst2 when above 1), a text unit,
// unit 1 for JPEG and TIFF, or a new raw file on a unit from 19 upward. status (8 characters) is
// the open status used. A non-blank open_name is the name actually opened (a temporary that is to
// replace file_export once complete); messages name file_export.
void open_export_file(std::int64_t& unit, const std::string& name_export, const std::string& file_export,
                      FormatHeaderBuffer& exp, const std::int64_t& ixlp2, const std::int64_t& iylp2,
                      const std::int64_t& izlp2, const std::int64_t& imfirst2, const std::string& type_export,
                      std::string& status, std::int64_t& ierr, const std::string& open_name = std::string());

void put_export_header(std::int64_t& unit, const std::string& name_export, const std::string& file_import,
                       FormatHeaderBuffer& imp, FormatHeaderBuffer& exp, std::string& text_head,
                       const std::string& type_export, const bool& unsigned_export, std::int64_t& ierr);

void put_local_export_header(std::int64_t& unit, const std::string& name_export, FormatHeaderBuffer& imp,
                             FormatHeaderBuffer& exp, std::string& text_head, std::int64_t& page_counter,
                             std::int64_t& section_counter, const std::string& type_export, std::int64_t& ierr);

void put_footer_export_header(std::int64_t& unit, const std::string& name_export, FormatHeaderBuffer& exp,
                              const double& average, const double& sigma, std::int64_t& ierr);

// Closes the export file; ierr 2 after a warning (the unit is then 0), 1 after a failure.
void close_export(std::int64_t& unit, const std::string& name_export, const std::string& file_export,
                  FormatHeaderBuffer& exp, const double& average, const double& sigma,
                  const std::int64_t& ifol_imexport, const std::int64_t& i4lp_imexport, std::int64_t& icolor_exp,
                  std::int64_t& ierr);

}  // namespace kx

namespace kx {

// The number format of a foreign import file opened as a raw file: for the MRC family first the
// exact variant (written into the name), then the probe of the format, or the code the format
// always has. A file that says nothing gets a warning and, in an interactive run on a terminal,
// the user's answer for the first such file and that answer for later ones; otherwise this
// machine's format. ierr 1 when a recogniser or a probe failed.
void get_import_cpu(std::int64_t& unit, std::string& name_import, std::int64_t& import_cpu, const bool& first_call,
                    const bool& check_loop, const bool& interactive, const bool& gui_wrapper, std::int64_t& ierr);

}  // namespace kx
