/*
 * Reads both suffixes from fx2fxAutoValues at the time of the call, so nothing is cached here;
 * with an empty suffix the names are the bare prefix and the prefix plus ".txt".
 */
#include "pages/import/import_defaults.h"

#include "shell/auto_values.h"

namespace {

const char* const kOutputSuffix = "OUTPUT_SUFFIX";
const char* const kFileOfFilenamesSuffix = "OUTPUT_FILE_OF_FILENAMES_SUFFIX";

}  // namespace

std::string importOutputSuffix() { return fx2fxAutoValues.value(kOutputSuffix); }
std::string importFileOfFilenamesSuffix() { return fx2fxAutoValues.value(kFileOfFilenamesSuffix); }

std::string importOutputName(const std::string& prefix) { return prefix + importOutputSuffix(); }
std::string importFileOfFilenamesName(const std::string& prefix) {
    return prefix + importFileOfFilenamesSuffix() + ".txt";
}
