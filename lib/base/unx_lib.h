// Logical names ("kx:korvex.dim"), the installation root, the working directory and the
// names of the driver files.
#pragma once

#include <string>

namespace kx {

// Replaces a logical-name prefix ("kx:", "zuno:", ...) by its directory from "lognames.drv"
// in the working directory or the root's "lognames_unx.drv"; other names come back as they
// are. `in` and `out` may be the same string. Errors are fatal.
void lognames(const std::string& in, std::string& out);
// The installation root (KORVEX_ROOT) with a trailing "/", blank-padded; fatal when unset.
void getrootkx(std::string& root);
// The working directory with a trailing "/", blank-padded; fatal when it cannot be obtained.
void defdir(std::string& dir);
// Leaves the path unchanged on this system.
void getuncpath(std::string& path);
// "driver_unx.drv", blank-padded.
void get_filename_drv_icm(std::string& name);
// "lognames_unx.drv", blank-padded.
void get_filename_drv_lognames(std::string& name);
// "kx:korvex_unx.drv" resolved through lognames, blank-padded.
void get_filename_drv_korvex(std::string& name);

}  // namespace kx
