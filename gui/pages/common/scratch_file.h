// The local scratch file of the MSA pages: a directory named by a "local:" line of the
// installation's logical-name file, where the MSA program keeps its large temporary file.
#pragma once

#include <string>

// The directory of the first "local:" line of `lognamesFile` that names an existing directory;
// empty when the file cannot be read or none does. "local:" and a leading "$korvex_root" (which
// stands for `root`) are taken in any case; the directory keeps its case as written, without
// blanks around it and without one trailing "/" or "\".
std::string localScratchDirectory(const std::string& lognamesFile, const std::string& root);

// The same on the installation's own file (returnLognamesFile, returnKorvexRootPath).
std::string localScratchFile();

// The name proposed for the scratch file: directory, "/", prefix, "_scr_", process id, "_".
std::string proposedScratchName(const std::string& directory, const std::string& prefix, long pid);

// What the scratch field holds after "Yes": the proposed name when the field is empty or holds a
// longer name in `directory`; any other text stays. Without a directory nothing changes.
std::string scratchFieldOnYes(const std::string& field, const std::string& directory, const std::string& proposed);
