// The answers the get-references page types into brenvik, tolvane and plintor, as one table of
// settings and the lists they give: each list as the runner types it, from the work-flow head of
// the page's prefix and the open project on.
#include <gtest/gtest.h>

#include <functional>

#include "pages/particles/references_answers.h"
#include "shell/globals.h"

namespace {

// Only the three names are set; everything else keeps its default, so each case states just the
// settings it is about. The defaults show in the expected lists, such as 2 eigenimages and 2
// classes.
ReferencesSettings base() {
    ReferencesSettings s;
    s.input = "parts";
    s.centred = "run_mod_centred";
    s.prefix = "run_mod";
    return s;
}

// The open project the head names.
class ReferencesAnswers : public ::testing::Test {
protected:
    // The answer builders read the project name from the global projectFile, so it has to be set
    // before any list is built. Clearing it afterwards keeps the name from reaching other tests in
    // the same program.
    void SetUp() override { projectFile = "proj"; }
    void TearDown() override { projectFile.clear(); }
};

// The work-flow head: mode, prefix, project, then the 0 that comes before the operation's name.
// The extraction list does not start with it.
const Answers kHead = {"GUI_MODE", "run_mod", "proj", "0"};

// Strings the parts together in order, so that a case can spell out only the answers that differ.
Answers join(std::initializer_list<Answers> parts) {
    Answers a;
    for (const Answers& p : parts) a.insert(a.end(), p.begin(), p.end());
    return a;
}

// The MSA and classification blocks under default settings. A case that changes a number inside
// the classification block, such as the worst fraction or the class count, writes that block out
// in full, because the answers are matched by position.
const Answers kMsa = {"NO", "MODULATION", "2", "50", "YES", "TOTAL_SUM", "CIRCULAR", "0.8"};
const Answers kClassify = {"HAC", "0", "2", "YES", "2", "YES", "0", "NO", "VARIANCE", "NO", "NO"};

}  // namespace

TEST_F(ReferencesAnswers, BrenvikRuns) {
    // A low-pass of 1 or of 0 means no filter, and then the answer for its radius must be missing
    // too. One answer too many would shift every later answer onto the wrong question.
    BrenvikStruct lowpass1;
    lowpass1.LOWPASS_CENTRING = 1;
    BrenvikStruct lowpass0;
    lowpass0.LOWPASS_CENTRING = 0;
    const BrenvikStruct defaults;
    struct Case {
        const char* what;
        std::function<void(ReferencesSettings&)> set;
        // Builders that also need a BrenvikStruct are wrapped in a lambda so that all cases share
        // this one signature.
        std::function<Answers(const ReferencesSettings&)> run;
        Answers expect;
    };
    // The inner lambda keeps a reference to the struct, so the struct must outlive the table;
    // passing a temporary would leave it dangling.
    auto centring = [&](const BrenvikStruct& b) {
        return [&b](const ReferencesSettings& s) { return referencesCentringAnswers(s, b); };
    };
    // A test range is joined to the input name, as in parts,5,20. Real-valued counts are cut, not
    // rounded: box 120.7 is typed as 120 and 9.6 eigenimages as 9. An empty name is typed as a
    // newline, so that its question still gets an answer. The MSA reads the centred particles when
    // centring is on and the raw input when it is off, while the run-all starts from the raw input
    // because it centres in the same run. The centring's parallel block ends at the node count;
    // the MSA's goes on to the scratch files.
    const Case cases[] = {
        {"test range 5 to 20", [](ReferencesSettings& s) { s.test = true; s.testFirst = 5; s.testLast = 20; },
         centring(defaults), join({kHead, {"MOD_CENTER", "parts,5,20", "ROTATE_SELF", "NO", "NO", "*"}})},
        {"test range 1 to 100", [](ReferencesSettings& s) { s.test = true; s.testFirst = 1; s.testLast = 100; },
         centring(defaults), join({kHead, {"MOD_CENTER", "parts,1,100", "ROTATE_SELF", "NO", "NO", "*"}})},
        {"total sum, low-pass 0.2", [](ReferencesSettings& s) { s.method = CentringMethod::TotalSum; },
         centring(defaults),
         join({kHead, {"MOD_CENTER", "parts", "TOTAL_SUM", "0.2", "LOWPASS", "0.2", "0.8,0.05", "5", "NO", "NO", "*"}})},
        {"total sum, low-pass 1", [](ReferencesSettings& s) { s.method = CentringMethod::TotalSum; },
         centring(lowpass1),
         join({kHead, {"MOD_CENTER", "parts", "TOTAL_SUM", "0.2", "NO_FILTER", "0.8,0.05", "5", "NO", "NO", "*"}})},
        {"total sum, low-pass 0", [](ReferencesSettings& s) { s.method = CentringMethod::TotalSum; },
         centring(lowpass0),
         join({kHead, {"MOD_CENTER", "parts", "TOTAL_SUM", "0.2", "NO_FILTER", "0.8,0.05", "5", "NO", "NO", "*"}})},
        {"mass centre", [](ReferencesSettings& s) { s.method = CentringMethod::MassCenter; }, centring(defaults),
         join({kHead, {"MOD_CENTER", "parts", "MASS", "0", "NO", "NO", "*"}})},
        {"self", [](ReferencesSettings& s) { s.method = CentringMethod::Self; }, centring(defaults),
         join({kHead, {"MOD_CENTER", "parts", "SELF", "0.2", "5", "NO", "NO", "*"}})},
        {"box and short parallel block",
         [](ReferencesSettings& s) { s.reduce = true; s.box = 120.7; s.parallel = true; s.nodes = 10; s.useLocalFile = true; },
         centring(defaults), join({kHead, {"MOD_CENTER", "parts", "ROTATE_SELF", "YES", "120", "YES", "10", "*"}})},
        {"centring off still types the box block", [](ReferencesSettings& s) { s.centre = false; }, centring(defaults),
         join({kHead, {"MOD_CENTER", "parts", "NO", "NO", "*"}})},
        {"MSA with an empty centred field", [](ReferencesSettings& s) { s.centred.clear(); }, referencesMsaAnswers,
         join({kHead, {"MOD_MSA_AND_CLASSIFY", "FRESH_MSA", "\n", "NO"}, kMsa, kClassify, {"NO", "*"}})},
        {"MSA without centring, scratch file named",
         [](ReferencesSettings& s) { s.centre = false; s.parallel = true; s.nodes = 4; s.useLocalFile = true; s.localFileName = "/tmp/s"; },
         referencesMsaAnswers,
         join({kHead, {"MOD_MSA_AND_CLASSIFY", "FRESH_MSA", "parts", "NO"}, kMsa, kClassify, {"YES", "4", "SPECIFY", "/tmp/s", "*"}})},
        {"MSA, scratch file with an empty name",
         [](ReferencesSettings& s) { s.parallel = true; s.nodes = 4; s.useLocalFile = true; }, referencesMsaAnswers,
         join({kHead, {"MOD_MSA_AND_CLASSIFY", "FRESH_MSA", "run_mod_centred", "NO"}, kMsa, kClassify, {"YES", "4", "SPECIFY", "\n", "*"}})},
        {"MSA, default scratch files", [](ReferencesSettings& s) { s.parallel = true; s.nodes = 4; }, referencesMsaAnswers,
         join({kHead, {"MOD_MSA_AND_CLASSIFY", "FRESH_MSA", "run_mod_centred", "NO"}, kMsa, kClassify, {"YES", "4", "LOCAL_DEFAULT_FILES", "*"}})},
        {"run-all", [](ReferencesSettings& s) { s.reduce = true; s.box = 64; s.worst = 0.1; },
         [&](const ReferencesSettings& s) { return referencesRunAllAnswers(s, defaults); },
         join({kHead, {"MOD_MSA_AND_CLASSIFY", "FRESH_MSA", "parts", "YES", "ROTATE_SELF", "YES", "64"}, kMsa,
               {"HAC", "0", "2", "YES", "2", "YES", "0.1", "NO", "VARIANCE", "NO", "NO", "NO", "*"}})},
        {"classification", [](ReferencesSettings& s) { s.eigenimages = 9.6; s.classes = 30; },
         referencesClassifyAnswers,
         join({kHead, {"CLASSIFY_IT_ALL", "run_mod_centred", "NO", "HAC", "0", "9", "YES", "30", "YES", "0", "NO", "VARIANCE", "NO", "NO", "NO", "*"}})},
    };
    for (const Case& c : cases) {
        // Starts from fresh settings each time, so no change from one case reaches the next.
        ReferencesSettings s = base();
        c.set(s);
        EXPECT_EQ(c.run(s), c.expect) << c.what;
    }
}

// The member count follows its own YES at once, but the sigma value comes last, after four more NO
// answers. With the members and quality tests off and sigma on, 2.5 therefore stands just before
// the closing asterisk. A criterion that is off types only its NO, with no value after it.
TEST_F(ReferencesAnswers, RemovalAndExtraction) {
    ReferencesSettings s = base();
    s.removeMembers = false;
    s.removeQuality = false;
    s.removeSigma = true;
    s.sigma = 2.5;
    EXPECT_EQ(referencesRemovalAnswers(s, "all"),
              Answers({"GUI_MODE", "run_mod", "proj", "CLASS_AVERAGES", "0", "all", "NO", "NO", "YES", "NO", "NO", "NO", "NO", "2.5", "*"}));
    s = base();
    s.minMembers = 3;
    EXPECT_EQ(referencesRemovalAnswers(s, "all"),
              Answers({"GUI_MODE", "run_mod", "proj", "CLASS_AVERAGES", "0", "all", "YES", "3", "YES", "NO", "NO", "NO", "NO", "NO", "*"}));
    // The extraction takes its input, output and marker file as plain arguments and starts at its
    // own menu, with neither prefix nor project before it.
    EXPECT_EQ(referencesExtractAnswers("good", "refs", "refs.plt"),
              Answers({"2D_IMAGES", "EXTRACT", "good", "refs", "PLT_FILE", "refs.plt", "*"}));
}
