// Existence checks of the suite's image pairs (header ".hed", data ".img" on one base name). The
// base of a name is the name without its extension: from the last "." of its last path component
// on (a "." in a directory name does not count).
#pragma once

#include <string>

bool korvexFileExists(const std::string& name);  // both files of the pair exist
bool headerExists(const std::string& name);      // base + ".hed" exists; a name with another extension is refused
bool imageExists(const std::string& name);       // base + ".img" exists; a name with another extension is refused
