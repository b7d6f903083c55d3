// Image pairs as closed files: copying, renaming and deleting a pair (".hed" and ".img", and the
// curve file ".plt" where the routine says so) by its name, deleting files by a name pattern, and
// the terminal print-outs of a header (identification block, history, full slot listing) and of a
// buffer that could not be allocated.
//
// Names are texts of up to 512 characters, used left-justified and trimmed; the members' names
// are formed with defext (a given extension is replaced). A member that does not exist is skipped.
// The files are handled with library calls, never by starting commands, and every routine reports
// failure through ierr (0 success, 1 failure) and messages in free form on unit 6.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "imagefile/idat_lib.h"

namespace kx {

// ---- Copying, renaming, deleting ------------------------------------------------------------------

// Copies from.hed and from.img to to.hed and to.img. ierr 1 when nothing was there to copy or a
// copy failed; a failed copy removes the members this call created (and no other file).
void copy_image_file(const std::string& from, const std::string& to, std::int64_t& ierr);
// The same for the header, data and curve files.
void copy_image_and_plt_file(const std::string& from, const std::string& to, std::int64_t& ierr);
// Deletes name.hed and name.img (those that exist). A blank name does nothing (ierr 0).
void delete_image_files(const std::string& name, std::int64_t& ierr);
// delete_image_files, then name.plt.
void delete_image_and_plt(const std::string& name, std::int64_t& ierr);
// Renames old.hed and old.img to new.hed and new.img (those that exist).
void rename_image_files(const std::string& old_name, const std::string& new_name, std::int64_t& ierr);
// rename_image_files, then old.plt.
void rename_image_and_plt(const std::string& old_name, const std::string& new_name, std::int64_t& ierr);
// Deletes every regular file matching root + "*" + "." + ext (ext blank: root + "*"), "*" being
// any sequence of characters; a directory part of root names the directory searched. A blank root
// (or one naming only a directory) deletes nothing. Nothing is reported.
void del_files_all(const std::string& root, const std::string& ext);

// ---- Print-outs -----------------------------------------------------------------------------------

// The identification block of a header: an empty line, the image name, and the line of sizes,
// location, element type and creation stamp.
void datpr(const Idat& idat);
// The history text of a header (slots 200 to 256) through hist2pr.
void histpr(const Idat& idat);
// A 228-character history held in 57 slots: one empty line when blank, else lines of 78 characters.
void hist2pr(std::span<const std::int64_t> history);
// The full slot listing of a header, with the routine's name, the identification block and the
// history in front; show_runtime also lists the run-time slots 94 to 99.
void print_header_all(const Idat& idat, const std::string& routine, const bool& show_runtime);
// Reports a density buffer that could not be allocated (its name, the size needed, the image
// sizes and, when not 1, the factor) and ends the program through errline with the part of the
// routine's name after its last ":".
[[noreturn]] void ea_dens(const std::int64_t& needed, const std::int64_t& xdim, const std::int64_t& ydim,
                          const std::int64_t& factor, const std::string& buffer,
                          const std::string& routine);

}  // namespace kx
