/*
 * Ties each result name a page stores in the project file to a stamp taken from the pair's header,
 * and compares the two again on a later load. Storing runs from keepResults into keepShownResults,
 * which writes name and stamp together or drops both. Reading goes through keptResult for one key,
 * keptResultsWhole for a set of keys and keptResultsUnder for a name prefix.
 */
#include "pages/common/kept_results.h"

#include "pages/common/page_keys.h"
#include "store/project_file.h"
#include "shell/file_checks.h"
#include "viewers/image_header.h"

#include <cstdio>
#include <utility>

std::string keptPairStamp(const std::string& pair) {
    if (pair.empty() || !korvexFileExists(pair)) return {};
    ReadHeader h(pair, 1);
    if (!h.file || !h.file->valid) return {};
    std::string stamp;
    // Stamps are compared as text, so changing these words or their order makes stamps already in
    // project files count as rewritten.
    for (int word : {2, 13, 14, 5, 6, 7, 8, 9, 10}) {
        if (!stamp.empty()) stamp += ' ';
        stamp += std::to_string(headerInt(*h.file, 1, word));
    }
    return stamp;
}

std::string keptResultKey(int page, const std::string& key) {
    char head[24];
    // Page 7 gives "RESULT_07_"; the longest int needs 20 bytes with the terminator, so the buffer
    // holds any page.
    std::snprintf(head, sizeof head, "RESULT_%02d_", page);
    return head + key;
}

std::string keptStampKey(int page, const std::string& key) { return keptResultKey(page, key) + "_STAMP"; }

bool keepResults(const std::string& projectFile, int page, const std::vector<std::string>& keys) {
    std::vector<std::pair<std::string, std::string>> shown;
    const ProjectKeys names(projectFile, keys);
    for (const std::string& key : keys) shown.emplace_back(key, names[key]);
    return keepShownResults(projectFile, page, shown);
}

bool keepShownResults(const std::string& projectFile, int page,
                      const std::vector<std::pair<std::string, std::string>>& shown) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [key, name] : shown) {
        const std::string stamp = keptPairStamp(name);
        if (stamp.empty()) {
            // Without this, the copy of an earlier run would stay under the key and a later load
            // would find it.
            dropKeptResults(projectFile, page, {key});
            continue;
        }
        entries.emplace_back(keptResultKey(page, key), name);
        entries.emplace_back(keptStampKey(page, key), stamp);
    }
    // With no entries the project file is not written here, and that counts as success.
    return entries.empty() || writeProjectFileEntries(projectFile, entries, nullptr);
}

void dropKeptResults(const std::string& projectFile, int page, const std::vector<std::string>& keys) {
    for (const std::string& key : keys)
        for (const std::string& kept : {keptResultKey(page, key), keptStampKey(page, key)})
            if (!readProjectFile(projectFile, kept).empty()) reduceProjectFile(projectFile, kept);
}

KeptResult keptResult(const std::string& projectFile, int page, const std::string& key) {
    KeptResult r;
    const ProjectKeys kept(projectFile, {keptResultKey(page, key), keptStampKey(page, key)});
    r.name = kept[keptResultKey(page, key)];
    if (r.name.empty()) return r;
    const std::string& stamp = kept[keptStampKey(page, key)];
    // The empty test matters: an unreadable pair also stamps as empty, so a copy without a stamp
    // would otherwise match a lost pair.
    if (!stamp.empty() && keptPairStamp(r.name) == stamp) {
        r.state = KeptResult::same;
        // The stamp is the header's: a data file cut or replaced since is named here, whether or
        // not the page's tab shows the pair now.
        pairHoldsItsImages(r.name);
        return r;
    }
    // Reached by a missing stamp, a changed one and a pair that is gone; only the message tells
    // the last apart.
    r.state = KeptResult::rewritten;
    r.message = korvexFileExists(r.name)
                    ? "The file " + r.name + " was rewritten by another run after this page stored its results.\n"
                          "Please run the page again."
                    : "The file " + r.name + " of this page's results no longer exists.\nPlease run the page again.";
    return r;
}

bool keptResultsWhole(const std::string& projectFile, int page, const std::vector<std::string>& keys) {
    std::vector<std::string> names;
    for (const std::string& key : keys) {
        names.push_back(keptResultKey(page, key));
        names.push_back(keptStampKey(page, key));
    }
    const ProjectKeys kept(projectFile, names);
    bool whole = true;
    for (const std::string& key : keys) {
        const std::string& name = kept[keptResultKey(page, key)];
        const std::string& stamp = kept[keptStampKey(page, key)];
        if (name.empty() || stamp.empty()) continue;
        // A pair that lost a file, or whose header cannot be opened, is named here: no step of a
        // tab not shown reads it.
        if (nameHalfPair(name) || nameUnreadableHeader(name, true)) {
            whole = false;
            continue;
        }
        // A pair rewritten since is told by the step that shows it.
        if (keptPairStamp(name) != stamp) continue;
        // The check stands before `whole` so that it still runs, and names its pair, after an
        // earlier pair has failed.
        whole = pairHoldsItsImages(name) && whole;
    }
    return whole;
}

int keptResultsUnder(const std::string& projectFile, const std::vector<int>& pages,
                     const std::vector<std::string>& keys, const std::string& namePrefix, std::string& name) {
    name.clear();
    // Every name begins with an empty prefix, so the first unchanged copy would match.
    if (namePrefix.empty()) return 0;
    for (const int page : pages)
        for (const std::string& key : keys) {
            const KeptResult kept = keptResult(projectFile, page, key);
            // The prefix "run1_" matches "run1_sums" but not "run12_sums"; without the underscore
            // it would match both.
            if (kept.state != KeptResult::same || kept.name.compare(0, namePrefix.size(), namePrefix) != 0) continue;
            name = kept.name;
            return page;
        }
    return 0;
}
