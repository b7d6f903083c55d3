// The command page's file rows: the filter a row's "Browse" offers, the names proposed for a new
// file and a new file-of-filenames, the text of a file-of-filenames, and the writing of the
// editor's text. The widgets' side is in file_rows.cpp (members of the page).
#pragma once

#include <ctime>
#include <string>
#include <vector>

struct BrowseFilter {
    std::string label;
    std::string pattern;
    bool stripExtension = false;
};
// The chooser filter of a row's filter code (codes compare whole and case-sensitively).
BrowseFilter browseFilter(const std::string& filterCode);

// "%04d%02d%02d%02d%02d" of the local time (year, month, day, hour, minute).
std::string fileRowTimeStamp(std::time_t when);
// "file_" + stamp + ".txt" and "file-of-filenames_" + stamp + ".txt".
std::string createdFileDefaultName(std::time_t when);
std::string fileOfFilenamesDefaultName(std::time_t when);

// The chosen names one a line, empty names left out but a leading line end kept for an empty
// first name, no line end after the last.
std::string fileOfFilenamesText(const std::vector<std::string>& names);

// Writes the text byte for byte over the file (created or truncated).
enum class TextWrite { Ok, OpenFailed, WriteFailed };
TextWrite writeTextFile(const std::string& path, const std::string& text, std::string& reason);
// Writes the text and alerts a failure: "Error opening file %s for writing" when the file cannot be
// opened, "Error writing file %s: <reason>" when the writing fails. True on success.
bool writeTextFileOrAlert(const std::string& path, const std::string& text);

// The clock the proposed names are made from (tests put a fixed one in place; null restores it).
void setFileRowClock(std::time_t (*clock)());
std::time_t fileRowNow();
