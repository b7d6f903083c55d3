// The result pairs a page keeps for its Load: their stamp (record count, size, creation words),
// the page's own copy of a key that other pages write too, and a pair rewritten since.
#include "../../shell/logic_utilities_support.h"
#include "../../viewers/pair_fixture.h"
#include "open_counter.h"
#include "pages/common/kept_results.h"
#include "pages/common/msa_final.h"
#include "store/project_file.h"

using namespace gl_test;
using pair_fixture::PairSpec;

namespace {

class KeptResults : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        spit("proj", "0000_SINGLE_PARTICLES_ANALYIS:\n");
    }
    // A pair of `count` images of `side` x `side`, created at second `second` of a fixed day.
    static void pair(const std::string& name, int count, int side, int second = 1) {
        PairSpec s;
        s.width = s.height = side;
        s.count = count;
        s.words = {{5, 12u}, {6, 19u}, {7, 2026u}, {8, 20u}, {9, 30u}, {10, static_cast<std::uint32_t>(second)}};
        pair_fixture::writePair(name, s);
    }
};

TEST_F(KeptResults, TheStampHoldsTheRecordsTheSizeAndTheCreationWords) {
    pair("a", 3, 8, 41);
    EXPECT_EQ(keptPairStamp("a"), "2 8 8 12 19 2026 20 30 41");
    EXPECT_EQ(keptPairStamp("a.hed"), keptPairStamp("a"));
    EXPECT_EQ(keptPairStamp("missing"), "");
    spit("bad.hed", "no header");
    spit("bad.img", "");
    EXPECT_EQ(keptPairStamp("bad"), "");
    EXPECT_EQ(keptResultKey(6, "0170_X"), "RESULT_06_0170_X");
    EXPECT_EQ(keptStampKey(14, "0350_Y"), "RESULT_14_0350_Y_STAMP");
}

TEST_F(KeptResults, ALoadSeesItsOwnPairUntilAnotherRunRewritesIt) {
    pair("first_all", 4, 8);
    writeProjectFile("proj", "0350_LAST_CLASSUMS_ALL", "first_all");
    writeProjectFile("proj", "0370_LAST_CLASSUMS_GOOD", "gone");
    ASSERT_TRUE(keepResults("proj", 14, {"0350_LAST_CLASSUMS_ALL", "0370_LAST_CLASSUMS_GOOD"}));
    EXPECT_EQ(readProjectFile("proj", "RESULT_14_0350_LAST_CLASSUMS_ALL"), "first_all");
    EXPECT_EQ(readProjectFile("proj", "RESULT_14_0370_LAST_CLASSUMS_GOOD"), "");   // no pair: no copy
    EXPECT_EQ(keptResult("proj", 14, "0370_LAST_CLASSUMS_GOOD").state, KeptResult::none);
    EXPECT_EQ(keptResult("proj", 18, "0350_LAST_CLASSUMS_ALL").state, KeptResult::none);

    // a later page takes the key over: page 14 still sees its own pair
    pair("msa3_all", 5, 8);
    writeProjectFile("proj", "0350_LAST_CLASSUMS_ALL", "msa3_all");
    ASSERT_TRUE(keepResults("proj", 18, {"0350_LAST_CLASSUMS_ALL"}));
    OpenCounter counter("proj");
    ASSERT_TRUE(counter.watching());
    KeptResult k = keptResult("proj", 14, "0350_LAST_CLASSUMS_ALL");
    EXPECT_EQ(counter.opens(), 1) << "the name and its stamp are read in one pass";
    EXPECT_EQ(k.state, KeptResult::same);
    EXPECT_EQ(k.name, "first_all");
    EXPECT_EQ(keptResult("proj", 18, "0350_LAST_CLASSUMS_ALL").name, "msa3_all");

    // rewritten: another record count, another size, the same size made at another second
    const struct {
        int count, side, second;
    } rewrites[] = {{6, 8, 1}, {4, 10, 1}, {4, 8, 2}};
    for (const auto& w : rewrites) {
        SCOPED_TRACE(w.count * 100 + w.side * 10 + w.second);
        pair("first_all", w.count, w.side, w.second);
        k = keptResult("proj", 14, "0350_LAST_CLASSUMS_ALL");
        EXPECT_EQ(k.state, KeptResult::rewritten);
        EXPECT_EQ(k.name, "first_all");
        EXPECT_EQ(k.message, "The file first_all was rewritten by another run after this page stored its results.\n"
                             "Please run the page again.");
    }
    fs::remove("first_all.img");
    k = keptResult("proj", 14, "0350_LAST_CLASSUMS_ALL");
    EXPECT_EQ(k.state, KeptResult::rewritten);
    EXPECT_EQ(k.message, "The file first_all of this page's results no longer exists.\nPlease run the page again.");

    // a new run of the page keeps the new pair; a key that names none any more drops the copy
    pair("first_all", 2, 8);
    writeProjectFile("proj", "0350_LAST_CLASSUMS_ALL", "first_all");
    ASSERT_TRUE(keepResults("proj", 14, {"0350_LAST_CLASSUMS_ALL"}));
    EXPECT_EQ(keptResult("proj", 14, "0350_LAST_CLASSUMS_ALL").state, KeptResult::same);
    writeProjectFile("proj", "0350_LAST_CLASSUMS_ALL", "none");
    ASSERT_TRUE(keepResults("proj", 14, {"0350_LAST_CLASSUMS_ALL"}));
    EXPECT_EQ(keptResult("proj", 14, "0350_LAST_CLASSUMS_ALL").state, KeptResult::none);
    EXPECT_EQ(readProjectFile("proj", "RESULT_14_0350_LAST_CLASSUMS_ALL_STAMP"), "");
}

// A page keeps the pair it showed, which need not be the key's value (a field typed over), and a
// new run of the page drops its copies until its results are shown.
TEST_F(KeptResults, APageKeepsThePairItShowedAndANewRunDropsIt) {
    pair("typed_refs", 2, 8);
    pair("last_refs", 3, 8);
    writeProjectFile("proj", "0410_LAST_REFERENCES", "last_refs");
    ASSERT_TRUE(keepShownResults("proj", 19, {{"0410_LAST_REFERENCES", "typed_refs"}, {"0310_X", "gone"}}));
    const KeptResult k = keptResult("proj", 19, "0410_LAST_REFERENCES");
    EXPECT_EQ(k.state, KeptResult::same);
    EXPECT_EQ(k.name, "typed_refs");
    EXPECT_EQ(keptResult("proj", 19, "0310_X").state, KeptResult::none);
    EXPECT_EQ(readProjectFile("proj", "0410_LAST_REFERENCES"), "last_refs");

    dropKeptResults("proj", 19, {"0410_LAST_REFERENCES", "0310_X"});
    EXPECT_EQ(keptResult("proj", 19, "0410_LAST_REFERENCES").state, KeptResult::none);
    EXPECT_EQ(readProjectFile("proj", "RESULT_19_0410_LAST_REFERENCES_STAMP"), "");
    // nothing to drop: the project file is left as it is
    const std::string before = slurp("proj");
    dropKeptResults("proj", 19, {"0410_LAST_REFERENCES"});
    EXPECT_EQ(slurp("proj"), before);
}

}  // namespace

// An MSA number is refused on one MSA page while another keeps results under it: files of the
// run's prefix that are still as that page kept them. A longer number with the same digits in front,
// the page's own results and results rewritten since leave it free.
TEST_F(KeptResults, AnMsaNumberIsTakenWhileAnotherMsaPageKeepsResultsUnderIt) {
    pair("P_msa3_classums_all", 4, 8);
    pair("P_msa3_eigenimages", 3, 8);
    writeProjectFile("proj", "0340_LAST_EIGENIMAGES", "P_msa3_eigenimages");
    writeProjectFile("proj", "0350_LAST_CLASSUMS_ALL", "P_msa3_classums_all");
    ASSERT_TRUE(keepResults("proj", 18, msaResultKeys()));
    const std::string refusal = msaNumberRefusal("proj", 20, "3", "P_msa3");
    EXPECT_EQ(refusal, "MSA number 3 is taken: the page \"MSA and Classification \u2013 Refinement\" keeps its results "
                       "under it (P_msa3_eigenimages).\nA run with this number would replace them.\n"
                       "Please give this MSA another number.");
    EXPECT_EQ(msaNumberRefusal("proj", 14, "3", "P_msa3"), refusal);
    const struct {
        int page;
        const char *number, *prefix;
    } free[] = {{18, "3", "P_msa3"}, {20, "4", "P_msa4"}, {20, "31", "P_msa31"}, {20, "3", "Q_msa3"}};
    for (const auto& f : free) EXPECT_EQ(msaNumberRefusal("proj", f.page, f.number, f.prefix), "") << f.page << f.prefix;
    // the results rewritten by a later run are no longer the page's: the number is free again
    pair("P_msa3_classums_all", 4, 8, 7);
    pair("P_msa3_eigenimages", 3, 8, 7);
    EXPECT_EQ(msaNumberRefusal("proj", 20, "3", "P_msa3"), "");
}
