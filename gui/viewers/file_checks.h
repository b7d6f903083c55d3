// Existence checks of the suite's image pairs (header ".hed", data ".img" on one base name). The
// base of a name is the name without its extension: from the last "." of its last path component
// on (a "." in a directory name does not count).
#pragma once

#include <string>

bool korvexFileExists(const std::string& name);  // both files of the pair exist
bool headerExists(const std::string& name);      // base + ".hed" exists; a name with another extension is refused
bool imageExists(const std::string& name);       // base + ".img" exists; a name with another extension is refused
bool checkHeader(const std::string& name);       // base + ".hed" exists and holds at least one record
bool plotExists(const std::string& name);        // base + ".plt" exists
// Deletes base + ".hed" and base + ".img" when both exist; returns whether they existed.
bool removeKorvexFile(const std::string& name);
