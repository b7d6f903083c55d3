// The FSC pages' logic: the point-group menu, the stand-alone page's reload and answers, the
// wizard page's keys, answers and missing header values, the grey range of a volume, and the End
// page's picture size.
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "../../shell/logic_utilities_support.h"
#include "../../viewers/pair_fixture.h"
#include "pages/fsc/end_logic.h"
#include "pages/fsc/fsc_choices.h"
#include "pages/fsc/standalone_logic.h"
#include "pages/fsc/volume_range.h"
#include "pages/fsc/wizard_logic.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/continue_window.h"
#include "shell/file_checks.h"
#include "viewers/image_header.h"

using namespace gl_test;
using pair_fixture::PairSpec;

namespace {

// Checks the rules behind the stand-alone FSC page, the wizard page and the End page by calling
// their logic with plain values. Most tests walk a table of cases, while those on stored settings
// and image headers write files, run the logic and read the result back. Point-group labels link
// the parts: a label from the menu becomes an answer for the program and a numeric code, and
// storeMissingValues writes that code into the records of a header. Where a check depends on
// whether a file exists, the test passes that question in as a function.
TEST(FscPointGroups, MenuStoredNamesAnswersAndCodes) {
    EXPECT_EQ(pointGroupMenu().size(), 77u);   // 75 stored names, then the last submenu's end and the menu's
    const struct {
        const char* stored;
        const char* label;
    } reloads[] = {{"C1", "C1"},   {"I", "Icosahedral"}, {"O", "Octahedral"}, {"C", "Cubic"}, {"T", "Tetrahedral"},
                   {"D9", "D9"},   {"532", "532"},       {"1", "1"},          {"N", "N"},     {"No symmetry", "No symmetry"},
                   {"D10", "Select"}, {"", "Select"},    {"Icosahedral", "Select"}};
    // Stored names and menu labels are two vocabularies: the stored "I" becomes the label
    // "Icosahedral", but "Icosahedral" as a stored name is unknown. Unknown and empty names fall
    // back to "Select", which the pages treat as no choice made.
    for (const auto& r : reloads) EXPECT_EQ(pointGroupLabelOfStored(r.stored), r.label) << r.stored;

    const struct {
        const char* label;
        int n;
        const char* answer;
        long long code;
    } rows[] = {
        {"No symmetry", 1, "1", 1},   {"N", 5, "5", 5},          {"CN", 7, "C7", 7},      {"DN", 6, "D6", 622},
        {"DN", 5, "D5", 52},          {"Cubic", 1, "Octahedral", 432}, {"Octahedral", 1, "Octahedral", 432},
        {"Icosahedral", 1, "Icosahedral", 532}, {"Tetrahedral", 1, "Tetrahedral", 23}, {"C5", 1, "C5", 5},
        {"D2", 1, "D2", 222},         {"D3", 1, "D3", 32},       {"D4", 1, "D4", 422},    {"532", 1, "532", 532},
        {"622", 1, "622", 622},       {"Select", 1, "Select", 0},
    };
    // The number n matters for N, CN and DN and is ignored for the fixed labels. A dihedral code
    // is n followed by 22 when n is even and by 2 when it is odd: D6 gives 622, D5 gives 52.
    // "Select" gives the code 0 but hands back its own label as the answer, so it has to be
    // refused before the answers are built.
    for (const auto& r : rows) {
        EXPECT_EQ(pointGroupAnswer(r.label, r.n), r.answer) << r.label;
        EXPECT_EQ(symmetryCodeOfLabel(r.label, r.n), r.code) << r.label;
    }
    EXPECT_TRUE(pointGroupNeedsN("CN") && pointGroupNeedsN("DN") && pointGroupNeedsN("N"));
    EXPECT_FALSE(pointGroupNeedsN("C5") || pointGroupNeedsN("Cyclic"));
}

TEST(FscStandalone, ModesAndTheirTooltip) {
    ASSERT_EQ(fscModes().size(), 5u);
    EXPECT_EQ(std::string(fscModeRow(FscMode::SequentialPairs).conversionWord), "GUI_FSC_SEQ");
    EXPECT_EQ(std::string(fscModeRow(FscMode::ParallelNoNormalization).conversionWord), "GUI_FSC");
    const std::string t = fscModeOfOperationTooltip();
    // Searching backwards from position 0 can match at the very start alone, so this asks that the
    // tooltip begins with the text.
    EXPECT_EQ(t.rfind("These are the options available:\n\nONE_REFERENCE:\nA (set of)", 0), 0u);
    EXPECT_NE(t.find("PARALLEL:\nThe input 3D volumes are stored in two files and will be compared location by "
                     "location.\n\nPARALLEL - NO_NORMALIZATION:\n"),
              std::string::npos);
}

TEST(FscStandalone, ReloadFromVolcmpsStoredAnswers) {
    // Stands in for the disk: every name but "gone" exists, so no files have to be written.
    const auto exists = [](const std::string& name) { return name != "gone"; };
    // The order of the stored lines matters. A file name is taken when the mode it belongs to is
    // already set: with the REF_OPT line first, "a" is loaded, and with the file line first the
    // mode is still sequential and the name is dropped. Text after " ! " and blanks or carriage
    // returns around a value are cut off, and numbers out of range are clamped, a fill of 5 to 1
    // and a voxel size of -2 to 0.
    const struct {
        const char* what;
        std::string dff;
        FscMode mode;
        std::string first, subVolumes;
        bool anisotropic;
        FscViews views;
        const char* pointGroup;
        double fill, voxel;
    } cases[] = {
        {"mode first", "REF_OPT: PARALLEL_COMPARISON\nINP_PARA_FILE_1_3D: a ! first\nPOINTGROUP_SYMMETRY: I\n",
         FscMode::Parallel, "a", "", false, FscViews::Side, "Icosahedral", 0.5, 0},
        {"file before mode", "INP_PARA_FILE_1_3D: a\nREF_OPT: PARALLEL_COMPARISON\n", FscMode::Parallel, "", "", false,
         FscViews::Side, "Select", 0.5, 0},
        {"file gone", "INPUT_FILE_SEQUENTIAL_3D: gone\n", FscMode::Sequential, "", "", false, FscViews::Side,
         "Select", 0.5, 0},
        {"sequential", "REF_OPT: SEQUENTIAL_COMPARISON\r\nINPUT_FILE_SEQUENTIAL_3D:  sub  \r\n", FscMode::Sequential,
         "", "sub", false, FscViews::Side, "Select", 0.5, 0},
        {"views and numbers",
         "ANISOTROPIC_FSC: YES\nLOOK_AT_TOPVIEWS: TOP_VIEWS\nFILL_DEGREE: .7\nANGSTROM_PER_VOXEL: 1.2\n"
         "POINTGROUP_SYMMETRY: D10\n",
         FscMode::Sequential, "", "", true, FscViews::Top, "Select", 0.7, 1.2},
        {"side views", "ANISOTROPIC_FSC: NO\nLOOK_AT_TOPVIEWS: SIDE_VIEWS\nPOINTGROUP_SYMMETRY: C1\n", FscMode::Sequential,
         "", "", false, FscViews::Side, "C1", 0.5, 0},
        {"out of range", "FILL_DEGREE: 5\nANGSTROM_PER_VOXEL: -2\n", FscMode::Sequential, "", "", false, FscViews::Side,
         "Select", 1, 0},
    };
    for (const auto& c : cases) {
        StandaloneValues v;
        v.views = FscViews::Top;   // a reload without the key sets the side views only when it is stored
        // Cases without the key start from the side views and must keep them. The others start
        // from the top views, so that a stored SIDE_VIEWS has to be read to give the expected
        // result.
        if (c.dff.find("LOOK_AT_TOPVIEWS") == std::string::npos) v.views = FscViews::Side;
        // The 0.5 passed here is the fill degree to use when none is stored, which is why the
        // cases without FILL_DEGREE expect it.
        reloadStandaloneValues(c.dff, 0.5, exists, v);
        EXPECT_EQ(v.mode, c.mode) << c.what;
        EXPECT_EQ(v.first, c.first) << c.what;
        EXPECT_EQ(v.subVolumes, c.subVolumes) << c.what;
        EXPECT_EQ(v.anisotropic, c.anisotropic) << c.what;
        EXPECT_EQ(v.views, c.views) << c.what;
        EXPECT_EQ(v.pointGroup, c.pointGroup) << c.what;
        EXPECT_DOUBLE_EQ(v.fillDegree, c.fill) << c.what;
        EXPECT_DOUBLE_EQ(v.voxelSize, c.voxel) << c.what;
    }
}

TEST(FscStandalone, AnswersOfEveryModeAndTheirRefusals) {
    const auto exists = [](const std::string& name) { return name != "gone"; };
    // All inputs are filled at once, so the mode alone decides which names reach the answers and
    // an input of another mode must not show up.
    StandaloneValues v;
    v.pointGroup = "CN";
    v.n = 7;
    v.fillDegree = 0.66;
    v.voxelSize = 1.2;
    v.volume = "d/vol.hed";
    v.reference = "ref";
    v.subVolumes = "d/sub.img";
    v.first = "run1.v2";
    v.second = "b";
    // These answers close the list in each of the five modes. The point group arrives already
    // resolved, "CN" with n = 7 as "C7".
    const std::vector<std::string> tail = {"YES", "3.", "C7", "0.66", "1.2", "NO", "*"};
    // The output name comes from the volume, the sub-volumes or the first file, depending on the
    // mode. Its folder and image extension are dropped, "d/vol.hed" giving "vol_fsc.plt", but
    // "run1.v2" keeps its ".v2" because that is part of the name.
    const struct {
        FscMode mode;
        std::vector<std::string> head;
    } cases[] = {
        {FscMode::OneReference, {"FSC", "NO", "ONE_REFERENCE", "d/vol.hed", "ref", "vol_fsc.plt"}},
        {FscMode::Sequential, {"FSC", "NO", "SEQUENTIAL_COMPARISON", "d/sub.img", "sub_fsc.plt"}},
        {FscMode::SequentialPairs, {"FSC", "NO", "PAIRS_SEQUENTIAL_COMPARISON", "d/sub.img", "sub_fsc.plt"}},
        {FscMode::Parallel, {"FSC", "NO", "PARALLEL_COMPARISON", "run1.v2", "b", "run1.v2_fsc.plt"}},
        {FscMode::ParallelNoNormalization, {"FSC", "NO", "NO_NORMALIZATION_PARALLEL", "run1.v2", "b", "run1.v2_fsc.plt"}},
    };
    for (const auto& c : cases) {
        v.mode = c.mode;
        std::string refusal;
        std::vector<std::string> want = c.head;
        want.insert(want.end(), tail.begin(), tail.end());
        EXPECT_EQ(standaloneAnswers(v, exists, refusal), want);
        EXPECT_EQ(refusal, "");
    }
    // A name that already ends in ".plt" is left as it is, and the CSV name replaces that last
    // extension alone, so the dot within "run1.v2" survives.
    EXPECT_EQ(standalonePltName("run1.v2_fsc.plt"), "run1.v2_fsc.plt");
    EXPECT_EQ(standaloneCsvName("run1.v2_fsc.plt"), "run1.v2_fsc.csv");

    v.mode = FscMode::Sequential;
    v.anisotropic = true;
    v.views = FscViews::Top;
    std::string refusal;
    std::vector<std::string> a = standaloneAnswers(v, exists, refusal);
    // Stops the test before the fixed positions are read, since a refusal returns an empty list.
    ASSERT_GE(a.size(), 4u);
    EXPECT_EQ(a[1], "YES");
    // With an anisotropic FSC the views word comes directly after the YES, at the place where the
    // isotropic list has the mode. The answers that follow move down by one.
    EXPECT_EQ(a[2], "TOP_VIEWS");
    v.views = FscViews::Side;
    EXPECT_EQ(standaloneAnswers(v, exists, refusal)[2], "SIDE_VIEWS");

    // Each row spoils one member of values that are otherwise complete, so the refusal can have no
    // other cause. The stub says that an empty name exists, so the rows with "" show that
    // emptiness is checked for itself.
    const struct {
        FscMode mode;
        std::string StandaloneValues::*field;
        const char* value;
        const char* refusal;
    } refusals[] = {
        {FscMode::OneReference, &StandaloneValues::volume, "", "\nPlease browse for input 3D volume file.\n\n"},
        {FscMode::OneReference, &StandaloneValues::reference, "gone", "\nPlease browse for input 3D reference volume file.\n\n"},
        {FscMode::Sequential, &StandaloneValues::subVolumes, "gone", "\nPlease browse for input 3D sub-volumes file.\n\n"},
        {FscMode::Parallel, &StandaloneValues::first, "", "\nPlease browse for input 3D volume file.\n\n"},
        {FscMode::Parallel, &StandaloneValues::second, "", "\nPlease browse for input 3D reference volume file.\n\n"},
        {FscMode::Sequential, &StandaloneValues::pointGroup, "Select", "\nPlease specify the pointgroup.\n\n"},
    };
    for (const auto& r : refusals) {
        // Works on a copy, or the field spoiled by one row would also be refused in the next.
        StandaloneValues w = v;
        w.mode = r.mode;
        w.*r.field = r.value;
        EXPECT_TRUE(standaloneAnswers(w, exists, refusal).empty());
        EXPECT_EQ(refusal, r.refusal);
    }
    StandaloneValues w = v;
    // The voxel size is a number and does not fit the table's pointers to string members, so it
    // has its own check.
    w.voxelSize = 0;
    EXPECT_TRUE(standaloneAnswers(w, exists, refusal).empty());
    EXPECT_EQ(refusal, "\nPlease specify the voxel size.\n\n");
}

class FscWizardLogic : public ScratchTest {};

TEST_F(FscWizardLogic, DefaultsKeysAndLoad) {
    AutoValuesRecord record;
    OstrevanDefaults d = ostrevanDefaults(record);
    // With an empty record the window has a fallback far outside its field, while the fill degree
    // gets a usable 0.66.
    EXPECT_EQ(d.hammingWindow, -99999);
    EXPECT_EQ(d.fillDegree, 0.66);
    WizardFscValues v;
    resetWizardFscValues(v, d);
    EXPECT_EQ(v.hammingWindow, 0);   // the fallback is never typed: clamped into the field
    EXPECT_EQ(v.nodes, 3);
    // Entries in the record take the place of the fallbacks, and they arrive as text that has to
    // be converted.
    record.entries = {{"HAMMING_WINDOW", "0.8"}, {"FILL_DEGREE", "0.7"}, {"THREED_SUFFIX", "_3d"}};
    d = ostrevanDefaults(record);
    resetWizardFscValues(v, d);
    EXPECT_DOUBLE_EQ(v.hammingWindow, 0.8);
    EXPECT_DOUBLE_EQ(v.reconstructionFill, 0.7);
    EXPECT_EQ(d.threedSuffix, "_3d");

    // The pair is written because the load below asks the real disk for "sub". No file "cls" is
    // needed: with createFromClassAverages off, the sub-volumes are the input that has to exist.
    pair_fixture::writePair("sub", PairSpec{});
    // A line that does not belong to this page. Writing the page's keys must leave it in place,
    // which is checked after the load.
    spit("proj", "0520_LAST_CLASSUMS_USED_IN_3D: cls\n");
    v.subVolumes = "sub";
    v.classAverages = "cls";
    v.createFromClassAverages = false;
    v.parallel = true;
    v.nodes = 12;
    v.number = 2;
    v.fscOnlyFill = 0.5;
    const PageKeyWriter keys = wizardFscKeys(v, kFscRunFscOnly);
    // The position in this list is part of each key, since pageKey takes the index along with the
    // name. Inserting or moving a name changes the keys after it, so projects stored before would
    // no longer be found under them. The indices 2, 4, 6 and 11 used below also depend on this
    // order.
    const std::vector<std::string> names = {"title", "inputClassAverages", "input3DSubvolumes", "mpiParallelisation",
                                            "mpiNodes", "FSC3DSubvolumesButton1", "FSC3DSubvolumesButton2",
                                            "FSC3DReconstructionAndFSCNumberOf3D", "FSC3DReconstructionAndFSCHammingWindow",
                                            "FSC3DReconstructionAndFSCFillingDegree", "FSCOnlyFillingDegree",
                                            "runButtonName"};
    // Has to stop the test on a difference, because the loop and the lines after it index the
    // entries directly.
    ASSERT_EQ(keys.entries().size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(keys.entries()[i].first, pageKey(22, static_cast<int>(i), names[i]));
    EXPECT_EQ(keys.entries()[0].second, "Fourier Shell Correlation");
    EXPECT_EQ(keys.entries()[4].second, "12");
    // The second button stands for using existing sub-volumes, so it is on when
    // createFromClassAverages is false.
    EXPECT_EQ(keys.entries()[6].second, "1");
    ASSERT_TRUE(writePageKeys("proj", keys.entries()));

    const auto exists = [](const std::string& n) { return korvexFileExists(n); };
    WizardFscValues loaded;
    std::string run;
    ASSERT_TRUE(loadWizardFscValues("proj", false, exists, loaded, run));
    EXPECT_EQ(run, kFscRunFscOnly);
    EXPECT_FALSE(loaded.createFromClassAverages);
    EXPECT_EQ(loaded.subVolumes, "sub");
    EXPECT_TRUE(loaded.parallel);
    EXPECT_EQ(loaded.nodes, 12);
    EXPECT_EQ(loaded.number, 2);
    EXPECT_DOUBLE_EQ(loaded.fscOnlyFill, 0.5);
    EXPECT_EQ(readProjectFile("proj", "0520_LAST_CLASSUMS_USED_IN_3D"), "cls");   // the other lines stay

    // an empty "mpiNodes" fails the load, whatever else is there
    PageKeyEntries e = keys.entries();
    e[4].second = "";
    ASSERT_TRUE(writePageKeys("proj", e));
    EXPECT_FALSE(loadWizardFscValues("proj", false, exists, loaded, run));
    // the stored way's input gone: the load fails
    e = keys.entries();
    // Starts again from the intact entries, so the missing file is the one thing wrong and not the
    // emptied "mpiNodes" of the step before.
    e[2].second = "gone";
    ASSERT_TRUE(writePageKeys("proj", e));
    EXPECT_FALSE(loadWizardFscValues("proj", false, exists, loaded, run));
    // values only: the file names are not taken, no run word is needed
    e = keys.entries();
    e[11].second = "";
    ASSERT_TRUE(writePageKeys("proj", e));
    WizardFscValues kept;
    kept.subVolumes = "sub";
    kept.classAverages = "mine";
    // The project file still names "cls" and "sub", yet "mine" must survive, since loading values
    // alone leaves the names the user has chosen.
    EXPECT_TRUE(loadWizardFscValues("proj", true, exists, kept, run));
    EXPECT_EQ(kept.classAverages, "mine");
    // The same file without values-only is refused, because the emptied run word is then needed.
    EXPECT_FALSE(loadWizardFscValues("proj", false, exists, kept, run));
}

TEST(FscWizardAnswers, BothRunsLineByLine) {
    WizardFscValues v;
    v.classAverages = "cls";
    v.subVolumes = "sub";
    v.number = 2;
    v.hammingWindow = 0.8;
    v.reconstructionFill = 0.66;
    v.fscOnlyFill = 0.5;
    v.parallel = true;
    v.nodes = 4;
    // The second argument picks the run and with it the input and the fill: true takes the class
    // averages, the Hamming window and 0.66, false takes the sub-volumes and 0.5 with no window.
    // The third argument is the numeric point-group code, written as text.
    EXPECT_EQ(wizardFscAnswers(v, true, 532),
              (std::vector<std::string>{"2", "3D_SUBVOLUMES_AND_FSC", "cls", "532", "0.8", "0.66", "YES", "4", "*"}));
    v.parallel = false;
    // The node count follows a YES and is left out after a NO, so the list is shorter by that
    // entry and not padded.
    EXPECT_EQ(wizardFscAnswers(v, false, 1),
              (std::vector<std::string>{"2", "FSC_ONLY", "sub", "1", "0.5", "NO", "*"}));
    const auto choices = wizardFscContinueChoices(25, "End");
    // The four choices are read by position. The first two lead on to pages 18 and 17 and carry
    // the volcmp option; the third leads to 22, this page's own number in the keys above, and the
    // last takes its page and tooltip from the arguments.
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_TRUE(choices[0].preselected);
    EXPECT_EQ(choices[0].targetPage, 18);
    EXPECT_EQ(choices[1].targetPage, 17);
    EXPECT_EQ(choices[0].options, std::vector<std::string>{"KorvexVolcmpCorrelation"});
    EXPECT_EQ(choices[1].options, std::vector<std::string>{"KorvexVolcmpCorrelation"});
    EXPECT_TRUE(choices[2].options.empty() && choices[3].options.empty());
    EXPECT_EQ(choices[2].targetPage, 22);
    EXPECT_EQ(choices[3].targetPage, 25);
    EXPECT_EQ(choices[3].tooltip, "End");
    // None of the choices stores anything in the project when taken.
    for (const auto& c : choices) EXPECT_TRUE(c.projectKey.empty() && c.projectValue.empty());
}

class FscMissingValues : public ScratchTest {};

TEST_F(FscMissingValues, WhichNamesAreCheckedAndWhen) {
    const auto exists = [](const std::string& n) { return n == "vol.hed" || n == "d/vol.hed"; };
    // Two conditions are kept apart. A name is checked when its header file exists, and "vol",
    // "vol.hed" and "vol.img" all lead to "vol.hed", while "vol.mrc" leads to none. Values are
    // missing when either the pixel size or the symmetry code is 0, so "d/vol.img" with 1.5 and 1
    // is checked and complete.
    const struct {
        const char* name;
        double pixel;
        long long code;
        bool checked, missing;
        const char* header;
    } cases[] = {
        {"", 0, 0, false, false, ""},
        {"vol", 1.5, 0, true, true, "vol.hed"},
        {"vol.hed", 0, 532, true, true, "vol.hed"},
        {"vol.img", 1.5, 0, true, true, "vol.hed"},   // the data file's name names its header too
        {"d/vol.img", 1.5, 1, true, false, "d/vol.hed"},
        {"vol.mrc", 0, 0, false, false, ""},
        {"other", 0, 0, false, false, "other.hed"},
    };
    for (const auto& c : cases) {
        const MissingValuesCheck m = checkMissingValues(c.name, c.pixel, c.code, exists);
        EXPECT_EQ(m.checked, c.checked) << c.name;
        EXPECT_EQ(m.missing, c.missing) << c.name;
        // For a name that is not checked nothing is asked of headerFile, so callers should look at
        // it after testing checked.
        if (c.checked) {
            EXPECT_EQ(m.headerFile, c.header) << c.name;
        }
    }
}

TEST_F(FscMissingValues, StoreWritesEveryRecordOrNothing) {
    PairSpec s;
    s.count = 100;
    pair_fixture::writePair("stack", s);
    std::string message;
    // A pixel size of 0 and the label "Select" are both refused with the same message, before the
    // header is touched by a store.
    EXPECT_FALSE(storeMissingValues("stack.hed", 0, "C5", 1, message));
    EXPECT_EQ(message, "Please fill in all required values");
    EXPECT_FALSE(storeMissingValues("stack.hed", 1.5, "Select", 1, message));
    EXPECT_EQ(message, "Please fill in all required values");
    ASSERT_TRUE(storeMissingValues("stack.hed", 1.5, "DN", 6, message)) << message;
    const std::string bytes = slurp("stack.hed");
    // The records are 1024 bytes apart, with the code as a 32-bit integer at byte 236 and the
    // pixel size as a float at byte 488: the code of record 2 stands at 2 * 1024 + 236 = 2284.
    // Looking at all 100 shows that the store does not stop after the first record.
    for (int k = 0; k < 100; ++k) {
        std::uint32_t pix = 0, code = 0;
        // Copied out byte by byte because a position inside a string need not be aligned for a
        // 32-bit read.
        std::memcpy(&pix, bytes.data() + 1024 * k + 488, 4);
        std::memcpy(&code, bytes.data() + 1024 * k + 236, 4);
        EXPECT_EQ(std::bit_cast<float>(pix), 1.5f) << k;
        EXPECT_EQ(code, 622u) << k;
    }
    // two blocks a record and big-endian numbers: each record at its own place, in its own order
    PairSpec big;
    big.count = 3;
    big.blocks = 2;
    big.realType = kRealTypeBig;
    pair_fixture::writePair("big", big);
    ASSERT_TRUE(storeMissingValues("big.hed", 2.0, "Icosahedral", 1, message)) << message;
    const std::string b = slurp("big.hed");
    for (int k = 0; k < 3; ++k) {
        std::uint32_t code = 0;
        // Two blocks make a record 2048 bytes long, while the place inside the record stays the
        // same: record 2 has its code at 4096 + 236 = 4332. A step of 1024 would write into the
        // second block of a record.
        std::memcpy(&code, b.data() + 2048 * k + 236, 4);
        // The number has to be stored in the byte order of the file, so it reads as 532 after the
        // bytes are turned round.
        EXPECT_EQ(reverseBytes32(code), 532u) << k;
    }
    // a header shorter than its records: refused before any write
    PairSpec cut;
    cut.count = 4;
    // The header describes four records, but the bytes of three are written. The size must be
    // checked against the count first, or three records would be changed before the fourth failed.
    std::string shortBytes = pair_fixture::headerBytes(cut).substr(0, 3 * 1024);
    spit("cut.hed", shortBytes);
    EXPECT_FALSE(storeMissingValues("cut.hed", 1.5, "C5", 1, message));
    EXPECT_EQ(message, "Too small file: cut.hed");
    // Comparing the whole file shows that the refusal left no partial change.
    EXPECT_EQ(slurp("cut.hed"), shortBytes);
    EXPECT_FALSE(storeMissingValues("none.hed", 1.5, "C5", 1, message));
    EXPECT_EQ(message, "Error opening file: none.hed");
}

class FscVolumeRange : public ScratchTest {};

TEST_F(FscVolumeRange, EverySectionEveryTypeAndTheFileSize) {
    // Volume 2 owns the last four of the eight values, two sections of two pixels, so its extremes
    // must come from both sections and not from the first volume. The 200 under PACK is beyond a
    // signed byte, and the 100000 under LONG is beyond 16 bits.
    const struct {
        const char* type;
        std::uint32_t realType;
        std::vector<double> values;   // two volumes of two 2 x 1 sections
        double min1, max1;            // of volume 2
    } cases[] = {
        {"REAL", kRealTypeLittle, {1, 2, 3, 4, -5, 9, 7, 8}, -5, 9},
        {"REAL", kRealTypeBig, {1, 2, 3, 4, 5, 6, 70, -8}, -8, 70},
        {"INTG", kRealTypeLittle, {1, 2, 3, 4, -300, 6, 7, 8}, -300, 8},
        {"PACK", kRealTypeLittle, {1, 2, 3, 4, 200, 6, 7, 8}, 6, 200},
        {"LONG", kRealTypeBig, {1, 2, 3, 4, 5, 6, 7, 100000}, 5, 100000},
        {"REAL", kRealTypeLittle, {1, 2, 3, 4, std::nan(""), 3, 2.5, 8}, 2.5, 8},   // NaN passed over
    };
    for (const auto& c : cases) {
        PairSpec s;
        s.type = c.type;
        s.realType = c.realType;
        s.width = 2;
        s.height = 1;
        s.count = 4;
        s.sections = 2;
        pair_fixture::writePair("vol", s, c.values);
        GetHeader h("vol", 0);
        ASSERT_TRUE(h.file.valid) << c.type;
        // The volume is counted from 0, so 1 asks for the second one; the 2 is the number of
        // sections in each volume.
        const VolumeRange r = FSCGet3DVolumeMinMaxValues(h.file, 1, 2);
        EXPECT_TRUE(r.found) << c.type;
        EXPECT_DOUBLE_EQ(r.minimum, c.min1) << c.type;
        EXPECT_DOUBLE_EQ(r.maximum, c.max1) << c.type;
    }
    // None of the readable cases may have raised an alert. This also makes the count of one below
    // belong to the read past the end.
    EXPECT_TRUE(dialog.alerts.empty());
    GetHeader h("vol", 0);
    // Volume 2 would begin after four sections, where the file ends. The result is then marked as
    // not found, and the user gets one alert that names the data file and not the header.
    const VolumeRange beyond = FSCGet3DVolumeMinMaxValues(h.file, 2, 2);
    EXPECT_FALSE(beyond.found);
    ASSERT_EQ(dialog.alerts.size(), 1u);
    EXPECT_EQ(dialog.alerts[0].rfind("**ERROR: Incorrect file size (file vol.img", 0), 0u);
}

TEST(FscEndPage, PictureSizesAndOptions) {
    // The picture is scaled to the box, up or down, with its proportions kept, and 3 is then taken
    // off each side. For 800 x 600 in a box of 400 that is 400 x 300 and then 397 x 297; taking
    // the 3 off first would give 297.75 for the height. A 50 x 25 picture grows to 100 x 50 and
    // ends as 97 x 47. A picture without width gives 0 x 0, and a box of 3 still gives 1 x 1.
    const struct {
        int bw, bh, pw, ph, w, h;
    } cases[] = {{400, 400, 800, 600, 397, 297}, {751, 781, 800, 600, 748, 560}, {100, 100, 50, 25, 97, 47},
                 {100, 100, 0, 10, 0, 0},        {3, 3, 100, 100, 1, 1}};
    for (const auto& c : cases) {
        const EndPictureSize s = endPictureSize(c.bw, c.bh, c.pw, c.ph);
        EXPECT_EQ(s.w, c.w);
        EXPECT_EQ(s.h, c.h);
    }
    EXPECT_EQ(endPictureOf("KILL"), "frustration.jpg");
    EXPECT_EQ(endPictureOf("SMILE"), "smile.jpg");
    // The option's name is the one real answer, and "*" ends the list as it does on the other
    // pages.
    EXPECT_EQ(pellwickAnswers("SMILE"), (std::vector<std::string>{"SMILE", "*"}));
    EXPECT_NE(endQuotationOf("KILL"), endQuotationOf("SMILE"));
}

}  // namespace
