// The file pane of the MSA and classification pages: which project keys preset an empty input
// when the page is shown, and the order of their fallbacks.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "pages/msa/msa_logic.h"

namespace {

MsaPresetPick pick(const std::vector<const char*>& keys, const std::map<std::string, std::string>& project,
                   const std::set<std::string>& pairs) {
    return msaPresetFromKeys(
        keys,
        [&](const std::string& k) {
            const auto it = project.find(k);
            // An absent key reads as an empty string, so the search cannot tell it from a key that
            // is present but empty.
            return it == project.end() ? std::string() : it->second;
        },
        [&](const std::string& n) { return pairs.count(n) > 0; });
}

// Finds the key list by the input's word and returns a reference into the table, so the table must
// outlive the result.
const std::vector<const char*>& keysOf(const std::vector<MsaInputKeys>& table, const std::string& word) {
    for (const MsaInputKeys& k : table)
        if (word == k.word) return k.keys;
    // Static, so the reference returned for an unknown word stays valid. ADD_FAILURE marks the
    // test failed but does not stop it, and the cases then run with no keys.
    static const std::vector<const char*> none;
    ADD_FAILURE() << word;
    return none;
}

}  // namespace

TEST(MsaPageFiles, ShowPresets) {
    const auto& refinement = msaRefinementInputKeys();
    const auto& aligned = msaAlignedInputKeys();
    ASSERT_EQ(refinement.size(), 4u);
    ASSERT_EQ(aligned.size(), 1u);
    // recorded is the name expected from the project, text the one expected in the input field;
    // they differ when the named pair does not exist.
    struct Case {
        const char* what;
        const std::vector<const char*>* keys;
        std::map<std::string, std::string> project;
        std::set<std::string> pairs;
        std::string recorded, text;
    };
    const auto& particles = keysOf(refinement, "inputParticles");
    const auto& original = keysOf(refinement, "inputOriginal");
    const auto& volume = keysOf(refinement, "input3D");
    const auto& alignedParticles = keysOf(aligned, "inputAlignedParticles");
    // The first key that holds a name decides, even if its pair is missing. In the third row 0320
    // gives "gone", which is not in pairs, so recorded is "gone" and text is empty although "orig"
    // exists.
    const std::vector<Case> cases = {
        {"0295 alone fills the particles", &particles, {{"0295_PARTICLES_ORIGINAL", "orig"}}, {"orig"}, "orig", "orig"},
        {"0295 alone fills the originals", &original, {{"0295_PARTICLES_ORIGINAL", "orig"}}, {"orig"}, "orig", "orig"},
        {"a named but missing 0320 does not fall back", &particles,
         {{"0320_LAST_PARTICLES_MOVED", "gone"}, {"0295_PARTICLES_ORIGINAL", "orig"}}, {"orig"}, "gone", ""},
        {"0320 before 0295", &particles,
         {{"0320_LAST_PARTICLES_MOVED", "moved"}, {"0295_PARTICLES_ORIGINAL", "orig"}}, {"orig", "moved"}, "moved",
         "moved"},
        {"the last 3D", &volume, {{"0490_LAST_3D", "vol"}}, {"vol"}, "vol", "vol"},
        {"no key", &volume, {}, {}, "", ""},
        {"aligned first", &alignedParticles,
         {{"0310_LAST_PARTICLES_ALIGNED", "al"}, {"0320_LAST_PARTICLES_MOVED", "mv"}}, {"al", "mv"}, "al", "al"},
        {"then moved", &alignedParticles,
         {{"0320_LAST_PARTICLES_MOVED", "mv"}, {"0295_PARTICLES_ORIGINAL", "orig"}}, {"mv", "orig"}, "mv", "mv"},
        {"then original", &alignedParticles, {{"0295_PARTICLES_ORIGINAL", "orig"}}, {"orig"}, "orig", "orig"},
        {"a missing aligned pair ends the search", &alignedParticles,
         {{"0310_LAST_PARTICLES_ALIGNED", "gone"}, {"0320_LAST_PARTICLES_MOVED", "mv"}}, {"mv"}, "gone", ""},
    };
    for (const Case& c : cases) {
        const MsaPresetPick p = pick(*c.keys, c.project, c.pairs);
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
        EXPECT_EQ(p.recorded, c.recorded) << c.what;
        EXPECT_EQ(p.text, c.text) << c.what;
    }
}
