// The header store of the pages: values written straight into the header records of one or
// several image files (the project page's microscope values, the movie page's particle sizes, the
// CTF and 3D pages' missing values), all or nothing.
//
// A page hands in its own list of header files (".hed", see headerFileOf) and its own change of
// the header words; the store changes every record of every file, record k of file i going
// through change(i, k, words) with the record's first 256 words in the host's order. The records
// of a file are those its header names: IFOL (word 2 of record 1) + 1, none when IFOL is negative.
// Numbers go back in each record's own byte order (HeaderAccess::patchRecords); REALTYPE and the
// additional header blocks are never written.
//
// Order of work:
//   1. check: every file of the list, before anything is written, is opened for reading and
//      writing and must hold every record IFOL names, none of them in VAX format. The first file
//      that fails ends the check with its message; no file is changed.
//   2. write: the files are changed in the list's order. When a read or a write fails part-way,
//      the words already changed, in that file and in the files before it, are put back, so a
//      failed store leaves every file as it was; the message names the failure (and, should a
//      file refuse even that, the file that could not be put back).
// A page that must check its own fields after the files and before writing uses the two steps of
// HeaderStore; the others call storeHeaderWords. A page that skips files it does not find (the
// movie page) leaves them out of the list. The files stay open from the check to the store's end.
//
//     HeaderStore store;
//     if (!store.check({headerFileOf(input), headerFileOf(output)})) return alert(store.error());
//     if (!store.write([&](std::size_t, std::int64_t, HeaderAccess::RecordWords& w) {
//             w[kWordPupsize - 1] = upper; w[kWordPlowsize - 1] = lower; }))
//         return alert(store.error());
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/header_access.h"

// The change of one record: file index in the list, record number (from 1), the record's words.
using HeaderStoreChange = std::function<void(std::size_t file, std::int64_t record, HeaderAccess::RecordWords& words)>;

class HeaderStore {
public:
    HeaderStore();
    ~HeaderStore();
    HeaderStore(const HeaderStore&) = delete;
    HeaderStore& operator=(const HeaderStore&) = delete;

    // Step 1 for the header files in `headerFiles`. False, with error() set, when one cannot be
    // written whole: "Error opening file: %s", "Too small file: %s" (under one record, or fewer
    // records than IFOL names), "Error reading from file: %s", "Cannot store values in a file of
    // this number format: %s" (a VAX record).
    bool check(const std::vector<std::string>& headerFiles);
    // The records of file `file` of a passed check.
    std::int64_t records(std::size_t file) const;
    // Step 2, once after a passed check. False, with error() set and every file as it was, when
    // a read or a write fails; false without a write when the check did not pass.
    bool write(const HeaderStoreChange& change);

    const std::string& error() const { return error_; }

private:
    struct File;
    bool restore(File& f);

    std::vector<std::unique_ptr<File>> files_;
    bool checked_ = false;
    std::string error_;
};

// Both steps; a failure is alerted with the store's message. True when every file was stored.
bool storeHeaderWords(const std::vector<std::string>& headerFiles, const HeaderStoreChange& change);

// The header file of an image name: the name up to its last "." (the whole name when it has none)
// followed by ".hed".
std::string headerFileOf(const std::string& imageName);

// The first header record an input field read for the name it holds now: null when the named pair
// does not exist or the field holds no record, or one of an earlier name only.
class KorvexInpFile;
struct imFile;
const imFile* inputFieldHeader(const KorvexInpFile& field);

// The microscope values the project holds: those the project page stored into every header
// record of its micrographs (the pair named by "0030_MICROGRAPH_INPUT"), read from the first
// record. The windows that ask for missing header values offer them where a file lacks them.
struct ProjectMicroscope {
    std::string pair;          // the project's micrographs, empty when the project names none
    bool read = false;         // their first record was read
    float voltage = 0;         // volts, as stored
    float sphericalAberration = 0, focalDistance = 0, pixelSize = 0, aperture = 0;
    std::int32_t pointGroup = 0;
};

// The values of the project file `project` (none for an empty name, a missing key or a pair whose
// first record cannot be read; a value that is not a finite number above 0 counts as 0).
ProjectMicroscope projectMicroscope(const std::string& project);

class Fl_Widget;

// After "Store header values" the run the user pressed goes on: its button is pressed again as a
// user presses it, once the window has gone and the page's views are at rest (their statistics
// done); a button deleted meanwhile is left alone.
void pressAgainOnceAtRest(Fl_Widget* button);
