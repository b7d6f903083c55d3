#include "pages/import/import_defaults.h"

#include "shell/auto_values.h"
#include "shell/utilities.h"

namespace {

const char* const kOutputSuffix = "OUTPUT_SUFFIX";
const char* const kFileOfFilenamesSuffix = "OUTPUT_FILE_OF_FILENAMES_SUFFIX";

}  // namespace

void fx2fxAutoLine(const std::string& line, std::string& key, std::string& value) {
    const std::size_t colon = line.find(':');
    key = line.substr(0, colon);
    value = colon == std::string::npos ? line : line.substr(colon + 1);
    const std::size_t bang = value.find('!');
    if (bang != std::string::npos) value.resize(bang);
    trim(value);
}

void loadFX2FXAutoValues() {
    fx2fxAutoValues.entries.clear();
    std::vector<std::string> lines;
    readAutoValuesLines(returnKorvexRootPath() + "/zuno/fx2fx.auto", "ZUNO", lines);
    for (const std::string& line : lines) {
        std::string key, value;
        fx2fxAutoLine(line, key, value);
        if (key == kOutputSuffix || key == kFileOfFilenamesSuffix) fx2fxAutoValues.entries[key] = value;
    }
    fx2fxAutoValues.loaded = true;
}

std::string importOutputSuffix() { return fx2fxAutoValues.value(kOutputSuffix); }
std::string importFileOfFilenamesSuffix() { return fx2fxAutoValues.value(kFileOfFilenamesSuffix); }

std::string importOutputName(const std::string& prefix) { return prefix + importOutputSuffix(); }
std::string importFileOfFilenamesName(const std::string& prefix) {
    return prefix + importFileOfFilenamesSuffix() + ".txt";
}
