// The result files a page showed, kept beside the project's keys so that its Load shows the same
// files again: each page's own copy of a key's value ("RESULT_<page>_<key>") with the stamp of the
// pair when the page stored it (its record count, image size and creation words). Several pages
// write the same keys (the MSA pages the 0340 to 0375 keys); a Load takes the page's own copy,
// and a pair whose stamp changed since (rewritten by another run) is reported, never shown.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The stamp of a pair: IFOL, the lines and pixels, then the creation date and time of header
// record 1, as one line of whole numbers; empty when the header cannot be read.
std::string keptPairStamp(const std::string& pair);

// The project-file names of page `page`'s copy of `key` and of its stamp.
std::string keptResultKey(int page, const std::string& key);
std::string keptStampKey(int page, const std::string& key);

// Keeps page `page`'s copy of each of `keys` that names an existing pair now, with its stamp; a
// key naming none drops the page's copy. False when the project file cannot be written.
bool keepResults(const std::string& projectFile, int page, const std::vector<std::string>& keys);

// Keeps page `page`'s copy of each key as naming the pair given with it, the pair the page showed
// (a field's file, which need not be the key's value); a pair that does not exist drops the copy.
// False when the project file cannot be written.
bool keepShownResults(const std::string& projectFile, int page,
                      const std::vector<std::pair<std::string, std::string>>& shown);

// Drops page `page`'s copies of `keys` (a new run of the page, its results not shown yet); the
// project file is written only when it holds one.
void dropKeptResults(const std::string& projectFile, int page, const std::vector<std::string>& keys);

// A Load's view of page `page`'s copy of `key`. A pair of the same stamp whose data file holds
// fewer images than its header promises (cut, or no regular file, since) is named in an alert and
// counted as a damaged pair met (pairHoldsItsImages): the Load reports the failure.
struct KeptResult {
    enum State { none, same, rewritten } state = none;   // none: the page kept no copy
    std::string name;     // the pair the page showed
    std::string message;  // for `rewritten`: what the page tells the user
};
KeptResult keptResult(const std::string& projectFile, int page, const std::string& key);

// Every pair page `page` keeps for `keys` with the same stamp, checked as keptResult checks it
// (each damaged one named and counted), and every one that lost a file or whose header cannot be
// opened, named and counted too; false when any is damaged. A Load's replay checks what
// the page keeps for its tabs so, also where it shows the pair only when its tab is chosen.
bool keptResultsWhole(const std::string& projectFile, int page, const std::vector<std::string>& keys);

// The first of `pages` that keeps a copy of one of `keys`, unchanged since it kept it, naming a
// pair whose name begins with `namePrefix` (the files a run of that prefix writes); 0 when none
// does, `name` then empty.
int keptResultsUnder(const std::string& projectFile, const std::vector<int>& pages,
                     const std::vector<std::string>& keys, const std::string& namePrefix, std::string& name);
