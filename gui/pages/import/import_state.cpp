/*
 * Turns the import page's settings into numbered project file entries and reads them back. The
 * writer fixes the sequence of the keys, the reader fetches them by ordinal and builds its key
 * list by calling the writer, so a change to one needs the matching change in the other. The input
 * list itself is no entry: its file's name is stored, and the load reads the text from that file.
 */
#include "pages/import/import_state.h"

#include "pages/common/page_load.h"
#include "store/project_file.h"

#include "shell/dialogs.h"
#include "shell/file_door.h"

#include <algorithm>
#include <climits>

const char* const kImportRunName = "importMicrograph";

namespace {

const char* const kTitle = "Import Micrographs";

}  // namespace

// A radio group takes one ordinal per button, so the four conflict buttons fill 4 to 7,
// movieFramesButton_ starts at 8 and its spinner stands at 10. Adding a key or a button moves the
// later numbers that readImportPageEntries uses.
PageKeyWriter importPageKeys(const ImportSettings& s, int page, const std::string& runButtonName) {
    PageKeyWriter w(page);
    w.text("title", kTitle);
    w.text("fileOfFilenames", s.fileOfFilenames);
    w.text("fileFormat", s.format);
    w.flag("multipleFiles", s.multipleFiles);
    w.radios("inCaseOfTypeConflictsButton_", 4, s.typeConflict);
    w.radios("movieFramesButton_", 2, s.movieFrames ? 2 : 1);
    w.whole("movieFramesSpinner", s.framesPerMovie);
    w.radios("digitalMicrographButton_", 3, s.dmVersion);
    w.whole("numberOfImages", s.numberOfImages);
    w.whole("imageLength", s.imageLength);
    w.whole("imageWidth", s.imageWidth);
    w.whole("imageHeight", s.imageHeight);
    w.text("formatString", s.formatString);
    w.radios("dataFormat_", 7, s.dataFormat);
    w.flag("flipImages", s.flipImages);
    w.radios("cpuType_", 9, s.cpuType);
    w.whole("offset", s.offset);
    w.runName(runButtonName);
    return w;
}

PageKeyEntries importPageEntries(const ImportSettings& s, int page, const std::string& runButtonName) {
    return importPageKeys(s, page, runButtonName).entries();
}

InputNames readInputNames(const std::string& name, std::string& text, std::string* why) {
    text.clear();
    std::string all;
    const FileFault fault = readFileText(name, all, kInputNamesLimit);
    if (fault != FileFault::none) {
        if (why) *why = "\n**ERROR: The file of input names cannot be read:\n" + fileFaultMessage(name, fault) + "\n\n";
        return InputNames::notTaken;
    }
    // A line no name can be (PATH_MAX counts the name's closing null) is refused by its number.
    std::size_t number = 1;
    // For "a\nb" the lines begin at 0 and 2; an end of line at the very end opens no further line,
    // and an empty file passes.
    for (std::size_t start = 0; start < all.size(); ++number) {
        std::size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        if (end - start >= PATH_MAX) {
            if (why)
                *why = "\n**ERROR: Line " + std::to_string(number) + " of the file of input names " + shownValue(name) +
                       " is longer than a file name can be:\n" + shownValue(all.substr(start, 300)) + "\n\n";
            return InputNames::nameTooLong;
        }
        start = end + 1;
    }
    // Handed over once every line has passed, so a refusal leaves `text` empty.
    text = std::move(all);
    return InputNames::read;
}

bool readInputListFile(const std::string& name, std::string& text, std::string* why) {
    std::string all;
    if (readInputNames(name, all, why) != InputNames::read) return false;
    // Drops a single line end: "a\nb\n\n" keeps one.
    if (!all.empty() && all.back() == '\n') all.pop_back();
    text = std::move(all);
    return true;
}

ImportLoad readImportPageEntries(const std::string& projectFile, int page, ImportSettings& s) {
    ImportLoad r;
    // One read of the project file for the whole page.
    PageKeyReader keys(projectFile, importPageEntries(s, page, kImportRunName));
    const auto fail = [&](int ordinal) {
        r.failedAt = ordinal;
        return r;
    };
    const auto number = [&](int ordinal, double& member) {
        const auto v = keys.whole(ordinal);
        if (!v) return false;
        // Limits a stored number to the 32-bit range: 3000000000 becomes 2147483647.
        member = static_cast<double>(std::clamp<long long>(*v, -2147483648LL, 2147483647LL));
        return true;
    };
    // A radio group takes the last of its buttons that is on; none on clears the group.
    if (!keys.require(1)) return fail(1);
    std::string list, why;
    // Read into a local first: when the list is refused, neither the file's name nor the text in
    // `s` changes.
    if (!readInputListFile(keys.text(1), list, &why)) {
        dialogs().alert(why);
        return fail(1);
    }
    s.fileOfFilenames = keys.text(1);
    s.inputText = std::move(list);
    if (!keys.require(2)) return fail(2);
    s.format = keys.text(2);
    if (!keys.require(3)) return fail(3);
    s.multipleFiles = keys.flag(3);
    s.typeConflict = keys.radio(4, 4);
    // The second of the two buttons means movie frames, as the writer stores it.
    s.movieFrames = keys.radio(8, 2) == 2;
    if (!number(10, s.framesPerMovie)) return fail(10);
    s.dmVersion = keys.radio(11, 3);
    // Stops at the first number that is missing; the members before it keep what was read.
    for (const auto& [ordinal, member] : {std::pair{14, &ImportSettings::numberOfImages},
                                          {15, &ImportSettings::imageLength},
                                          {16, &ImportSettings::imageWidth},
                                          {17, &ImportSettings::imageHeight}})
        if (!number(ordinal, s.*member)) return fail(ordinal);
    // The format string must be there for formats whose label begins with "Formatted"; others go
    // on without it.
    if (s.format.rfind("Formatted", 0) == 0 && !keys.present(18)) return fail(18);
    s.formatString = keys.text(18);
    s.dataFormat = keys.radio(19, 7);
    s.flipImages = keys.flag(26);
    s.cpuType = keys.radio(27, 9);
    if (!number(36, s.offset)) return fail(36);
    if (keys.text(37) != kImportRunName) {
        // A name that is there but is not the import's (a line cut short) is damage; none at all
        // is an aborted run.
        if (keys.present(37)) noteDamagedEntry(pageKey(page, 37, "runButtonName"), keys.text(37));
        return fail(37);
    }
    r.ok = true;
    return r;
}
