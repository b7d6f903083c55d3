// The first MSA page's runs as data: the answers of the main run, the refinement, the removal and
// the band-pass as tables of cases, the class averages each run takes, the marker file, the copy of
// "Use all" and the hand-over keys.
#include "../../shell/logic_utilities_support.h"
#include "pages/msa1/msa1_answers.h"
#include "store/project_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Answers = std::vector<std::string>;

// Strings the blocks together in the order given, so a case can name the shared blocks and spell
// out just the part it is about.
Answers join(std::initializer_list<Answers> parts) {
    Answers a;
    for (const Answers& p : parts) a.insert(a.end(), p.begin(), p.end());
    return a;
}

// The starting point of each case. These numbers come back in the shared blocks below (8 and 20 in
// `full`; 6, 10 and 0.1 in `kHac`), so a change here has to be made there too. Fields not set here
// keep the defaults of Msa1Settings, such as the 0.8 that appears as the circle's radius.
Msa1Settings base() {
    Msa1Settings s;
    s.input = "parts";
    s.original = "orig";
    s.eigen = 8;
    s.iterations = 20;
    s.classEigen = 6;
    s.classes = 10;
    s.fraction = 0.1;
    return s;
}

// The classification block for base(): 6 is classEigen, 10 is classes and 0.1 is fraction. Cases
// that switch to hybrid or turn the automask on change the block itself, not just a value in it,
// so they write their answers out in full.
const Answers kHac = {"HAC", "0", "6", "YES", "10", "YES", "0.1", "NO", "VARIANCE"};

// Whole vectors are compared, so an answer that is missing, extra or in the wrong place fails the
// case even if the values themselves are right.
TEST(Msa1MainAnswers, BlocksAsATable) {
    const BrenvikStruct msa;
    struct Case {
        const char* name;
        std::function<void(Msa1Settings&)> change;
        // True expects CLASSIFY_IT_ALL, which leaves out the opening answers on eigenimages,
        // iterations and mask. They come back behind the refinement answers when the images are
        // aligned and refined.
        bool reclassify;
        // Number of the last image, so 149 stands for 150 images. It shows up in the hybrid cases
        // alone; the HAC cases pass 0 because their answers do not contain it.
        long ifol;
        Answers expected;
    };
    // Opening block of a fresh MSA up to the point where the mask answers begin; 8 and 20 are the
    // eigenimages and iterations of base().
    const Answers full = {"0", "MSA_AND_CLASSIFY", "FRESH_MSA", "parts", "NO", "NO", "MODULATION", "8", "20", "YES"};
    const std::vector<Case> cases = {
        {"centred circle", [](Msa1Settings&) {}, false, 0,
         join({full, {"CIRCULAR_MASK", "YES", "0.8"}, kHac, {"NO", "NO", "NO", "*"}})},
        {"circle off centre: the line first",
         [](Msa1Settings& s) {
             // The two centre values differ on purpose: X 10 and Y 20 must come out as "20,10",
             // which equal numbers could not show.
             s.centred = false;
             s.centreX = 10;
             s.centreY = 20;
         },
         false, 0, join({full, {"CIRCULAR_MASK", "NO", "20,10", "0.8"}, kHac, {"NO", "NO", "NO", "*"}})},
        {"rectangle off centre, aligned and refined: both blocks M of a re-classification",
         [](Msa1Settings& s) {
             // Corners are written X first, "1,2" and "30,40", unlike the circle's centre, which
             // is written Y first. The two refinements follow the YES for refining, and the mask
             // is asked for after them because a re-classification has not asked for it before.
             s.circular = s.centred = false;
             s.topX = 1;
             s.topY = 2;
             s.bottomX = 30;
             s.bottomY = 40;
             s.align = s.refine = true;
             s.refineIterations = 2;
         },
         true, 0,
         join({{"0", "CLASSIFY_IT_ALL", "parts", "NO"}, kHac, {"YES", "orig", "YES", "2", "NO", "NO", "MODULATION", "20", "YES",
                                                         "RECTANGULAR_MASK", "NO", "1,2", "30,40", "NO", "*"}})},
        {"centred rectangle: the height first",
         [](Msa1Settings& s) {
             s.circular = false;
             s.width = 30;
             s.height = 40;
         },
         false, 0, join({full, {"RECTANGULAR_MASK", "YES", "40,30"}, kHac, {"NO", "NO", "NO", "*"}})},
        {"hybrid, 100 classes on 150 images",
         [](Msa1Settings& s) {
             // Two separate flags choose the method, so one is switched off as the other is
             // switched on. The answer after the class count is twice the classes, held to the
             // last image number: 2 x 100 = 200 becomes 149.
             s.hac = false;
             s.kmeans = true;
             s.classes = 100;
         },
         true, 149,
         {"0", "CLASSIFY_IT_ALL", "parts", "NO", "HYBRID", "6", "YES", "100", "149", "0", "YES", "0.1", "NO", "VARIANCE", "NO",
          "NO", "NO", "*"}},
        {"hybrid, 50 classes on 150 images",
         [](Msa1Settings& s) {
             // Here twice the classes, 100, is below 149 and is used as it is. Together with the
             // case before, this covers both sides of the cap.
             s.hac = false;
             s.kmeans = true;
             s.classes = 50;
         },
         true, 149,
         {"0", "CLASSIFY_IT_ALL", "parts", "NO", "HYBRID", "6", "YES", "50", "100", "0", "YES", "0.1", "NO", "VARIANCE", "NO",
          "NO", "NO", "*"}},
        {"aligned with 0 refinements takes the second form, band-pass in B2 with removal",
         [](Msa1Settings& s) {
             // refine is on, yet with 0 iterations the answer to refining is NO and no count
             // follows. The band-pass is then answered YES with 0.1 and 0.8 although removal is on
             // too; without alignment, as in the next case, the same pair of flags gives NO.
             s.align = s.refine = s.remove = s.bandpass = true;
             s.refineIterations = 0;
         },
         false, 0, join({full, {"CIRCULAR_MASK", "YES", "0.8"}, kHac, {"YES", "orig", "NO", "YES", "0.1", "0.8", "NO", "*"}})},
        {"removal and band-pass: NO for brenvik's band-pass",
         [](Msa1Settings& s) { s.remove = s.bandpass = true; }, false, 0,
         join({full, {"CIRCULAR_MASK", "YES", "0.8"}, kHac, {"NO", "NO", "NO", "*"}})},
        {"band-pass alone, automask, hermitian, euclidian, parallel with a scratch file",
         [](Msa1Settings& s) {
             // Hermitian replaces the whole mask block by the ring "0.1,0.9". The automask turns
             // one NO of the classification block into YES followed by four values, the last being
             // the threshold 30, and the parallel YES brings the node count and the scratch file
             // with it.
             s.bandpass = s.automask = s.hermitian = s.parallel = s.localFile = true;
             s.modulation = false;
             s.euclidian = true;
             s.innerRadius = 0.1;
             s.outerRadius = 0.9;
             s.automaskThreshold = 30;
             s.nodes = 4;
             s.localName = "/tmp/s";
         },
         false, 0,
         {"0", "MSA_AND_CLASSIFY", "FRESH_MSA", "parts", "NO", "YES", "EUCLIDIAN", "8", "20", "YES", "0.1,0.9", "HAC", "0",
          "6", "YES", "10", "YES", "0.1", "YES", "0.05", "0.25", "0.05", "30", "VARIANCE", "NO", "YES", "0.1", "0.8", "YES",
          "4", "SPECIFY_LOCAL_FILES", "/tmp/s", "*"}},
        {"Left pane hidden: NO whatever the parallel choice",
         [](Msa1Settings& s) {
             s.parallel = true;
             s.leftShown = false;
         },
         false, 0, join({full, {"CIRCULAR_MASK", "YES", "0.8"}, kHac, {"NO", "NO", "NO", "*"}})},
    };
    for (const Case& c : cases) {
        // A fresh base() for each case keeps the changes of one from reaching the next.
        Msa1Settings s = base();
        c.change(s);
        EXPECT_EQ(msa1MainAnswers(s, c.reclassify, "herm", c.ifol, msa), c.expected) << c.name;
    }
    // A hermitian re-classification is the one run here that names the "herm" file, right after
    // its YES. The table passes the same name everywhere and expects it nowhere, so a name leaking
    // into other runs would show up there.
    Msa1Settings s = base();
    s.hermitian = true;
    const Answers r = msa1MainAnswers(s, true, "herm", 0, msa);
    EXPECT_EQ(Answers(r.begin(), r.begin() + 5), (Answers{"0", "CLASSIFY_IT_ALL", "parts", "YES", "herm"}));
}

TEST(Msa1RefineAnswers, RowsOneToTwentySeven) {
    BrenvikStruct msa;
    // Set apart from the page's fraction of 0.1, so that the expected "0.2" can have come from
    // this struct alone.
    msa.WORST_IGNORE = 0.2;
    Msa1Settings s = base();
    s.circular = s.centred = false;
    s.topX = 10;
    s.topY = 20;
    s.bottomX = 90;
    s.bottomY = 80;
    s.hac = false;
    s.kmeans = true;
    // Twice 25 is 50, above the last image number 29, so the expected list holds 29.
    s.classes = 25;
    s.refineIterations = 3;
    // 0320 missing: the input is the images to move; the default's worst fraction, not the page's
    EXPECT_EQ(msa1RefineAnswers(s, "", "aligned", 29, msa),
              (Answers{"0", "ALIGN_MSA_REFINEMENT", "parts", "orig", "aligned", "NO", "MODULATION", "8", "20", "YES",
                       "RECTANGULAR_MASK", "NO", "10,20", "90,80", "HYBRID", "6", "YES", "25", "29", "0", "YES", "0.2",
                       "NO", "VARIANCE", "3", "NO", "*"}));
    // An off-centre circle takes four answers just as the off-centre rectangle did, so the
    // positions behind the mask stay the same and index 18 is still the hybrid count.
    s.circular = true;
    s.centreX = 40;
    s.centreY = 60;
    s.classes = 10;
    // A name in the second argument takes the place of s.input as the run's input; the empty one
    // above fell back to "parts".
    const Answers a = msa1RefineAnswers(s, "moved", "aligned", 29, msa);
    EXPECT_EQ(a[2], "moved");
    EXPECT_EQ(Answers(a.begin() + 10, a.begin() + 14), (Answers{"CIRCULAR_MASK", "NO", "60,40", "0.8"}));
    EXPECT_EQ(a[18], "20");   // ten classes: twice that, under the cap
}

// A value is written only for a check that is on. The minimum 5 directly follows its own YES,
// whereas the sigma check says YES in its place among the checks and gives 1.5 at the very end,
// before the closing star.
TEST(Msa1RemovalAnswers, ChecksAndTheSigmaLast) {
    Msa1Settings s = base();
    s.tooFew = s.badQuality = true;
    s.minimal = 5;
    EXPECT_EQ(msa1RemovalAnswers(s, "cls"),
              (Answers{"CLASS_AVERAGES", "0", "cls", "YES", "5", "YES", "NO", "NO", "NO", "NO", "NO", "*"}));
    s.tooFew = s.badQuality = false;
    s.sigmaCheck = true;
    s.sigma = 1.5;
    EXPECT_EQ(msa1RemovalAnswers(s, "cls"),
              (Answers{"CLASS_AVERAGES", "0", "cls", "NO", "NO", "YES", "NO", "NO", "NO", "NO", "1.5", "*"}));
    EXPECT_EQ(msa1BandpassAnswers(s, "good"), (Answers{"0", "FILTER", "good", "0.1", "0.8", "NO", "*"}));
}

// The flags are tried in argument order and the first true one picks the row; if none is true, the
// last row is taken. The keys and messages are compared as C strings by content, not by address.
TEST(Msa1Sources, FirstRowThatHolds) {
    EXPECT_STREQ(msa1RemovalSource(false).key, "0350_LAST_CLASSUMS_ALL");
    EXPECT_STREQ(msa1RemovalSource(true).key, "0360_LAST_CLASSUMS_ALIGNED");
    EXPECT_STREQ(msa1BandpassSource(true, false).key, "0370_LAST_CLASSUMS_GOOD");
    EXPECT_STREQ(msa1BandpassSource(false, true).key, "0360_LAST_CLASSUMS_ALIGNED");
    EXPECT_STREQ(msa1FinalSource(true, true, true).key, "0375_LAST_CLASSUMS_FILT");
    EXPECT_EQ(msa1FinalSource(true, true, true).tab, 6);
    EXPECT_STREQ(msa1FinalSource(false, true, true).message, "Last good class averages after tolvane file not found.");
    EXPECT_STREQ(msa1FinalSource(false, false, false).message, "Class averages file not found.");
}

TEST(Msa1Marker, AscendingOnceALineAndReadBack) {
    EXPECT_EQ(msaMarkerText({12, 3, 7}), "3\n7\n12\n");
    EXPECT_EQ(msaMarkerText({4, 4}), "4\n");
    EXPECT_EQ(msaMarkerText({}), "");
    // One entry comes back per line, so the result keeps its alignment with the lines: leading
    // blanks and trailing text are passed over, a line without a number gives 0 instead of being
    // dropped, and a last line without a newline still counts.
    EXPECT_EQ(msaMarkerLocations("3\n  7 tail\nx\n12"), (std::vector<int>{3, 7, 0, 12}));
}

// Gives each test an empty folder of its own and makes it the current directory, because the tests
// use bare file names and count what is left in ".". The current directory belongs to the whole
// process, so these tests must not run side by side in threads.
class Msa1Files : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char stem[] = "/tmp/kx_msa1_files_XXXXXX";
        dir = ::mkdtemp(stem);
        old = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override {
        // Leave the folder before deleting it; otherwise the process would stand in a directory
        // that no longer exists and the next SetUp could not read its current path.
        fs::current_path(old);
        fs::remove_all(dir);
    }
    // A file that cannot be opened reads as an empty string, not as an error.
    static std::string slurp(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The root's name at the end makes pairs with different names differ in content, so a copy
    // from the wrong source is noticed. The sizes matter to the file size test as well: its limit
    // of 2048 bytes lies between header and data.
    static void pair(const std::string& root) {
        std::ofstream(root + ".hed") << std::string(1024, 'h') << root;
        std::ofstream(root + ".img") << std::string(4096, 'i') << root;
    }
    std::string dir;
    fs::path old;
};

TEST_F(Msa1Files, UseAllCopiesThePairByItsRoots) {
    pair("cls");
    std::string error;
    for (const char* destination : {"final", "other.img"}) {
        ASSERT_TRUE(msaCopyPair("cls", destination, error)) << error;
        const std::string root = fs::path(destination).replace_extension("").string();
        EXPECT_EQ(slurp(root + ".hed"), slurp("cls.hed"));
        EXPECT_EQ(slurp(root + ".img"), slurp("cls.img"));
    }
    // "final" already exists from the loop, so this also covers copying over an earlier result.
    ASSERT_TRUE(msaCopyPair("cls.img", "final", error)) << error;   // the source's root too
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(".")) files += e.is_regular_file();
    EXPECT_EQ(files, 6u);   // no temporary file left
}

TEST_F(Msa1Files, UseAllRefusesTheSourceAnEmptyNameAndAnUnwritableFolder) {
    pair("cls");
    const std::string before = slurp("cls.hed");
    std::string error;
    // "./cls" spells the source differently, so comparing the names as plain text would not be
    // enough to refuse it.
    for (const char* destination : {"", "cls", "cls.hed", "./cls"}) {
        EXPECT_FALSE(msaCopyPair("cls", destination, error)) << destination;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(slurp("cls.hed"), before);
    EXPECT_FALSE(msaCopyPair("cls", "no/such/final", error));
    EXPECT_EQ(error, "Error opening file: no/such/final.hed");
    EXPECT_FALSE(msaCopyPair("gone", "final", error));
    EXPECT_EQ(error, "Error opening file: gone.hed");
    // The destination was fine in the last call; a source that cannot be opened must be noticed
    // before anything is created under the final name.
    EXPECT_FALSE(fs::exists("final.hed"));
}

TEST_F(Msa1Files, UseAllThatFailsLeavesTheOldFinalPairWhole) {
    // A source whose data file is missing or unreadable: the old final pair stays as it was, header
    // and data, and no temporary file is left.
    pair("old");
    std::string error;
    ASSERT_TRUE(msaCopyPair("old", "final", error)) << error;
    const std::string header = slurp("final.hed"), data = slurp("final.img");
    // The header can be read and the data cannot, so a copy that put the new header in place
    // before opening the data would leave a mixed pair and fail the checks below.
    std::ofstream("cls.hed") << "a new header";
    EXPECT_FALSE(msaCopyPair("cls", "final", error));
    EXPECT_EQ(error, "Error opening file: cls.img");
    fs::create_directory("cls.img");  // not a file
    EXPECT_FALSE(msaCopyPair("cls", "final", error));
    EXPECT_EQ(slurp("final.hed"), header);
    EXPECT_EQ(slurp("final.img"), data);
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(".")) files += e.is_regular_file();
    EXPECT_EQ(files, 5u);  // old.hed, old.img, final.hed, final.img, cls.hed
}

TEST_F(Msa1Files, HandOverKeysAndTheFallBackOfAnEmptyName) {
    // The keys start out of order, 0360 before 0350, so the sorted check at the end shows that the
    // hand-over orders the whole file and does not just insert its own lines.
    std::ofstream("proj") << "0360_LAST_CLASSUMS_ALIGNED: aligned\n0350_LAST_CLASSUMS_ALL: all\nZZZ: last\n";
    ASSERT_TRUE(msaHandOver("proj", "final"));
    EXPECT_EQ(readProjectFile("proj", "0380_LAST_CLASSUMS_FINAL"), "final");
    EXPECT_EQ(readProjectFile("proj", "0430_CLASSUMS_FOR_NEXT_3D_STARTUP"), "final");
    EXPECT_EQ(readProjectFile("proj", "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION"), "final");
    // With an empty name the final key is emptied, but the reconstruction key falls back to the
    // aligned class averages, which win over the "all" entry that is also present.
    ASSERT_TRUE(msaHandOver("proj", ""));
    EXPECT_EQ(readProjectFile("proj", "0380_LAST_CLASSUMS_FINAL"), "");
    EXPECT_EQ(readProjectFile("proj", "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION"), "aligned");
    std::istringstream in(slurp("proj"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    EXPECT_EQ(lines.back(), "ZZZ: last");
}

}  // namespace
// A disk that takes no more: "Use all" names the file and the system's words for the failure (a
// file size limit stands in for a full disk), and leaves no temporary file.
TEST_F(Msa1Files, UseAllThatCannotWriteSaysWhy) {
    pair("cls");
    // The size limit and the ignored signal hold for a whole process, so they are set in a child
    // and the other tests keep theirs. The child's result is 0 for the expected message, 1 for a
    // copy that went through and 2 for a different message.
    const int status = gl_test::inChild([] {
        // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG, which
        // the copy can then report.
        std::signal(SIGXFSZ, SIG_IGN);
        // 2048 bytes let the header of 1027 through and stop the data of 4099, which is why the
        // message names final.img.
        struct rlimit lim {2048, 2048};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        std::string error;
        if (msaCopyPair("cls", "final", error)) return 1;
        return error == "Error writing to file: final.img (" + std::string(std::strerror(EFBIG)) + ")" ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    // The child worked in this same folder, so whatever it left behind is counted here. Two files
    // means just the source pair: the header that did fit is gone as well.
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(".")) files += e.is_regular_file();
    EXPECT_EQ(files, 2u);
}
