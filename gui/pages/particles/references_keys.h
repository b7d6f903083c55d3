// The get-references page's entries in the project file as plain data: the page dump of its
// values, what a load with a part selector applies, and the runs a full load replays for a stored
// run name.
#pragma once

#include <string>
#include <vector>

#include "pages/common/page_keys.h"
#include "pages/particles/references_answers.h"

extern const char* const kReferencesTitle;

// The page's entries, 000 to 028, of the values as they stand and the run's name.
PageKeyWriter referencesPageKeys(const ReferencesSettings& s, const std::string& runButtonName);
// Their layout: the keys in ordinal order (with a fresh page's values).
const PageKeyEntries& referencesEntries();
inline const std::string& referencesEntryKey(const PageKeyEntries::value_type& e) { return e.first; }

// What a load with a part selector applies; none for a selector outside 0 to 3.
struct ReferencesSelection {
    bool left = false, centring = false, msa = false, input = false, runName = false;
    bool operator==(const ReferencesSelection&) const = default;
};
ReferencesSelection referencesSelection(int selector);

// The runs a full load calls, all load-only, in order; empty for a name the page never stores.
enum class ReferencesReplay { RunAll, CentringIfCentred, Centring, Msa, Classification, Removal, LoadExtracted };
std::vector<ReferencesReplay> referencesReplay(const std::string& runName);
