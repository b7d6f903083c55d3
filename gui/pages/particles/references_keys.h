// The get-references page's entries in the project file as plain data: the entries in ordinal
// order with the part of the page each belongs to, what a load with a part selector applies, and
// the runs a full load replays for a stored run name.
#pragma once

#include <string>
#include <vector>

enum class ReferencesPart { NoPart, Input, Left, Centring, Msa, RunName };

struct ReferencesEntry {
    int ordinal;
    const char* name;
    ReferencesPart part;
    bool required;
};

// Ordinals 000 to 028 in order.
const std::vector<ReferencesEntry>& referencesEntries();
// "PAGE_10_<ordinal>_<name>".
std::string referencesEntryKey(const ReferencesEntry& e);

extern const char* const kReferencesTitle;

// What a load with a part selector applies; none for a selector outside 0 to 3.
struct ReferencesSelection {
    bool left = false, centring = false, msa = false, input = false, runName = false;
    bool applies(ReferencesPart p) const;
};
ReferencesSelection referencesSelection(int selector);

// The runs a full load calls, all load-only, in order; empty for a name the page never stores.
enum class ReferencesReplay { RunAll, CentringIfCentred, Centring, Msa, Classification, Removal, LoadExtracted };
std::vector<ReferencesReplay> referencesReplay(const std::string& runName);
