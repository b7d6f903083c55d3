// The import page's state in the project file: the 38 page keys of page 1, written after a good run
// and read back by Load.
#pragma once

#include "pages/common/page_keys.h"
#include "pages/import/import_answers.h"

#include <cstddef>
#include <string>

extern const char* const kImportRunName;   // "importMicrograph"

// The dump, ordinals 000 to 037, with the run's name last; its entries.
PageKeyWriter importPageKeys(const ImportSettings& s, int page, const std::string& runButtonName);
PageKeyEntries importPageEntries(const ImportSettings& s, int page, const std::string& runButtonName);

// The steps of a load; `failedAt` names the entry at which it stopped.
struct ImportLoad {
    bool ok = false;
    int failedAt = -1;   // the ordinal of the entry that stopped it (-1: none)
};
// Reads the entries in their order into `s`, in one read of the project file (the values read before a failure stay in it), the
// input list from the file of input names, which must be readable. Widgets that follow the values
// are set by the caller.
ImportLoad readImportPageEntries(const std::string& projectFile, int page, ImportSettings& s);

// The bound of a file of input names: tens of thousands of names.
constexpr std::size_t kInputNamesLimit = std::size_t{16} << 20;

// What came of reading a file of input names.
enum class InputNames { read, notTaken, nameTooLong };

// The text of a file of input names as it stands, through the reading door: a regular file within
// its bound, whose every line could be a file's name. Unless read, `text` is empty and `why` holds
// the alert naming the file and the reason, or the line that is longer than a name can be.
InputNames readInputNames(const std::string& name, std::string& text, std::string* why = nullptr);

// The text of the file of input names as Load puts it into the list: its lines joined by "\n",
// with no line end after the last one. False when the file cannot be taken, as readInputNames.
bool readInputListFile(const std::string& name, std::string& text, std::string* why = nullptr);
