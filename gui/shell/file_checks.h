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

// Whether the name's extension is one of the image formats of other programs that FX2FX imports
// (MRC and its kin, EM, SPIDER, Digital Micrograph, TIA, PIF, SITUS), case ignored.
bool foreignImageName(const std::string& name);
// Why a name given for an image pair shows nothing, in one line; empty when the pair exists (or the
// name is empty). A file of another program's format is named as such, with FX2FX as the way. The
// message names the files from `shown` on in the name (0: the whole name; a preview gives the
// position of the base name, after the directory).
std::string korvexPairProblem(const std::string& name, std::size_t shown = 0);
