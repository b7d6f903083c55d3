// The conversion defaults of the import page: the two name parts of "fx2fx.auto" in the root's
// zuno directory, read once at start-up into fx2fxAutoValues by the ".auto" reader of the shell
// (loadFX2FXAutoValues, shell/auto_values.h), with the line rule of every ".auto" file.
#pragma once

#include <string>

// The name parts: "OUTPUT_SUFFIX" (of the imported micrograph file) and
// "OUTPUT_FILE_OF_FILENAMES_SUFFIX" (of the file of input names), empty when the file has none.
std::string importOutputSuffix();
std::string importFileOfFilenamesSuffix();

// The names of a project: prefix + OUTPUT_SUFFIX, and prefix + OUTPUT_FILE_OF_FILENAMES_SUFFIX + ".txt".
std::string importOutputName(const std::string& prefix);
std::string importFileOfFilenamesName(const std::string& prefix);
