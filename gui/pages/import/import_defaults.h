// The conversion defaults of the import page: the two name parts of "fx2fx.auto" in the root's
// zuno directory, read once at start-up into fx2fxAutoValues.
#pragma once

#include <string>

// One line of fx2fx.auto: the key is the text before the first ":" as written (the whole line when
// it has none), the value the text after it (or the line) up to the first "!", white space cut at
// both ends.
void fx2fxAutoLine(const std::string& line, std::string& key, std::string& value);

// The name parts: "OUTPUT_SUFFIX" (of the imported micrograph file) and
// "OUTPUT_FILE_OF_FILENAMES_SUFFIX" (of the file of input names), empty when the file has none.
std::string importOutputSuffix();
std::string importFileOfFilenamesSuffix();

// The names of a project: prefix + OUTPUT_SUFFIX, and prefix + OUTPUT_FILE_OF_FILENAMES_SUFFIX + ".txt".
std::string importOutputName(const std::string& prefix);
std::string importFileOfFilenamesName(const std::string& prefix);
