// The prepare-CTF page's answers to pellanor in its six modes, the result option it hands on, the
// follow-up buttons, the modes of the buttons and the replay table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/ctf/prepare_ctf_logic.h"

namespace {

using V = std::vector<std::string>;
using M = PrepareCTFMode;

// Starts from the page's initial settings and sets only what the cases need, so the numbers in
// kCreate and kMsa are the defaults of the page. A changed default shows up here as a failed
// comparison.
PrepareCTFSettings settings() {
    PrepareCTFSettings s = prepareCTFInitialSettings(PrepareCTFStruct{});
    s.input = "mics.hed";
    s.amplitudesFile = "p_amp";
    // The 6 that follows the "5" in the classify answers.
    s.counters.nClasses.value = 6;
    return s;
}

// Appends the lists in the order given, so that cases can share the common blocks of answers.
V join(std::initializer_list<V> parts) {
    V all;
    for (const V& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The answers from the input file to the coarsening question. "YES" is the micrograph filter with
// its three numbers after it, "0.03" and "0.7" are the cut-offs of the amplitudes, and the last
// "NO" declines coarsening.
const V kCreate = {"mics.hed", "YES", "0.2", "0", "0.99", "0.9,0.05", "10", "0.03", "0.7", "NO"};
const V kMsa = {"0.45,0.9", "50", "10"};

}  // namespace

TEST(PrepareCTFAnswers, TheSixModes) {
    // `want` is the complete list, so an answer too many fails just like a missing one. The name
    // only labels a failure.
    struct Case {
        const char* name;
        M mode;
        bool eigen, classify;
        int frames;
        bool mpi;
        V want;
    };
    // The frame count picks the first answer: 0 and 1 both mean individual micrographs, 4 means
    // movie frames. The modes that start from existing amplitudes type p_amp in place of the
    // kCreate block.
    const Case cases[] = {
        {"create", M::createAmplitudes, false, false, 0, false,
         join({{"INDIVIDUAL_MICROGRAPHS", "CREATE_AMPL"}, kCreate, {"NO", "*"}})},
        {"create movie", M::createAmplitudes, false, false, 4, false,
         join({{"MICROGRAPH_MOVIE_FRAMES", "CREATE_AMPL", "SUMMED_AMPLITUDES_OF_FRAMES"}, kCreate, {"NO", "*"}})},
        {"all eigen", M::doItAll, true, false, 1, false,
         join({{"INDIVIDUAL_MICROGRAPHS", "DO_IT_ALL", "EIGENFILTER_AMPLITUDES"}, kCreate, kMsa, {"1,5", "0.5", "NO", "*"}})},
        {"all classify mpi", M::doItAll, false, true, 0, true,
         join({{"INDIVIDUAL_MICROGRAPHS", "DO_IT_ALL", "CLASS_AVERAGES_OF_AMPLITUDES"}, kCreate, kMsa,
               {"5", "6", "YES", "3", "LOCAL_DEFAULT_FILES", "*"}})},
        {"msa eigen", M::msaAndEigen, true, false, 0, false,
         join({{"INDIVIDUAL_MICROGRAPHS", "MSA_AND_EIGEN", "p_amp", "mics.hed"}, kMsa, {"1,5", "0.5", "NO", "*"}})},
        {"msa classify", M::msaAndClassify, false, true, 0, false,
         join({{"INDIVIDUAL_MICROGRAPHS", "MSA_AND_CLASSIFY", "p_amp", "mics.hed"}, kMsa, {"5", "6", "NO", "*"}})},
        {"eigen only", M::eigenfilterAmplitudes, true, false, 0, true,
         {"INDIVIDUAL_MICROGRAPHS", "EIGENFILTER_AMPLITUDES", "p_amp", "p_eig", "mics.hed", "1,5", "0.5", "*"}},
        {"classify only", M::classifyAmplitudes, false, true, 0, true,
         {"INDIVIDUAL_MICROGRAPHS", "CLASSIFY_AMPLITUDES", "p_amp", "mics.hed", "5", "6", "*"}},
    };
    for (const Case& c : cases) {
        PrepareCTFSettings s = settings();
        s.msaEigenfilter = c.eigen;
        s.msaClassify = c.classify;
        s.framesPerMovie = c.frames;
        s.mpiParallelisation = c.mpi;
        // Set in every case; where parallel running is off, the 3 must not appear among the
        // answers.
        s.mpiNodes = 3;
        EXPECT_EQ(prepareCTFAnswers(c.mode, s, PrepareCTFStruct{}, "p_eig"), c.want) << c.name;
    }
}

// Changes several switches at once, then checks which answers vanish and which are added.
TEST(PrepareCTFAnswers, ConditionalAnswers) {
    PrepareCTFSettings s = settings();
    s.msaEigenfilter = true;
    // Drops the three filter numbers along with the "YES", so "0.9,0.05" directly follows the
    // "NO".
    s.filterMicrograph = false;
    s.coarsenAmplitudes = true;
    s.coaAmplSum = 3.9;                      // counters are typed truncated
    s.counters.firstEigenImage.value = 2;    // no weight from 2 on
    s.counters.lastEigenImage.value = 7;
    s.mpiParallelisation = true;
    s.mpiNodes = 4;
    // Replaces LOCAL_DEFAULT_FILES by SPECIFY and the file name.
    s.mpiUseLocalFile = true;
    s.mpiLocalFileName = "/scratch/msa";
    s.lfCutOffAmplitudes = 0.0001;
    s.hfCutOffAmplitudes = 1000;
    EXPECT_EQ(prepareCTFAnswers(M::doItAll, s, PrepareCTFStruct{}),
              (V{"INDIVIDUAL_MICROGRAPHS", "DO_IT_ALL", "EIGENFILTER_AMPLITUDES", "mics.hed", "NO", "0.9,0.05", "10",
                 "0.0001", "1000", "YES", "3", "0.45,0.9", "50", "10", "2,7", "YES", "4", "SPECIFY", "/scratch/msa", "*"}));
    // A hidden left pane types no parallel mode.
    s.leftPaneVisible = false;
    // Index 1 from the end is the answer just before the closing "*". Parallel running is still on
    // in the settings, so the "NO" comes from the hidden pane alone.
    EXPECT_EQ(prepareCTFAnswers(M::createAmplitudes, s, PrepareCTFStruct{}).rbegin()[1], "NO");
    // The remaining low frequency of the amplitudes is never typed.
    s.remainingLFAmplitudes = 0.123;
    for (const std::string& a : prepareCTFAnswers(M::doItAll, s, PrepareCTFStruct{})) EXPECT_EQ(a.find("0.123"), std::string::npos);
}

TEST(PrepareCTFAnswers, ResultOptionFollowUpsAndReplays) {
    // The eigenfilter flag is set, but creating amplitudes hands on plain amplitudes: outside "Run
    // all" the mode decides.
    EXPECT_EQ(prepareCTFInputOption(M::createAmplitudes, true, false), "PREPARED_AMPLITUDES");
    EXPECT_EQ(prepareCTFInputOption(M::msaAndEigen, true, false), "EIGENFILT_AMPLITUDES");
    EXPECT_EQ(prepareCTFInputOption(M::eigenfilterAmplitudes, true, false), "EIGENFILT_AMPLITUDES");
    EXPECT_EQ(prepareCTFInputOption(M::msaAndClassify, false, true), "AMPLITUDE_CLASS_AVERAGES");
    EXPECT_EQ(prepareCTFInputOption(M::classifyAmplitudes, false, true), "AMPLITUDE_CLASS_AVERAGES");
    // "Run all" hands on the result of the option that ran.
    EXPECT_EQ(prepareCTFInputOption(M::doItAll, true, false), "EIGENFILT_AMPLITUDES");
    EXPECT_EQ(prepareCTFInputOption(M::doItAll, false, true), "AMPLITUDE_CLASS_AVERAGES");
    // With neither option chosen there is no result to name, and the string is empty.
    EXPECT_EQ(prepareCTFInputOption(M::doItAll, false, false), "");

    // Fresh amplitudes allow the full MSA run, but not the step that needs an earlier MSA; the
    // other five modes enable that step.
    EXPECT_TRUE(prepareCTFFollowUps(M::createAmplitudes).msaRunActive);
    EXPECT_FALSE(prepareCTFFollowUps(M::createAmplitudes).msaOnlyActive);
    for (M m : {M::doItAll, M::msaAndEigen, M::eigenfilterAmplitudes, M::msaAndClassify, M::classifyAmplitudes})
        EXPECT_TRUE(prepareCTFFollowUps(m).msaOnlyActive);

    using B = PrepareCTFButton;
    // With neither option chosen "Run all" shrinks to creating the amplitudes, while "MSA only"
    // has no mode at all.
    EXPECT_EQ(prepareCTFModeOfButton(B::runAll, false, false), M::createAmplitudes);
    EXPECT_EQ(prepareCTFModeOfButton(B::runAll, false, true), M::doItAll);
    EXPECT_EQ(prepareCTFModeOfButton(B::msaRun, true, false), M::msaAndEigen);
    EXPECT_EQ(prepareCTFModeOfButton(B::msaOnly, false, true), M::classifyAmplitudes);
    EXPECT_EQ(prepareCTFModeOfButton(B::msaOnly, false, false), std::nullopt);

    // The stored words of the two steps without MSA replay as the full MSA run with its button, so
    // two words lead to the same mode.
    const struct {
        const char* stored;
        M mode;
        B button;
    } replays[] = {{"CREATE_AMPL", M::createAmplitudes, B::createAmplitudes},
                   {"MSA_AND_CLASSIFY", M::msaAndClassify, B::msaRun},
                   {"CLASSIFY_AMPLITUDES", M::msaAndClassify, B::msaRun},
                   {"MSA_AND_EIGEN", M::msaAndEigen, B::msaRun},
                   {"EIGENFILTER_AMPLITUDES", M::msaAndEigen, B::msaRun},
                   {"DO_IT_ALL", M::doItAll, B::runAll}};
    for (const auto& r : replays) {
        const auto got = prepareCTFReplayOf(r.stored);
        // Must stop the test when empty, since the next lines dereference the result.
        ASSERT_TRUE(got) << r.stored;
        EXPECT_EQ(got->mode, r.mode) << r.stored;
        EXPECT_EQ(got->button, r.button) << r.stored;
    }
    // The match is exact: lower case or a trailing blank already means no replay.
    for (const char* other : {"", "create_ampl", "CREATE_AMPL ", "RUN"}) EXPECT_FALSE(prepareCTFReplayOf(other)) << other;
}
