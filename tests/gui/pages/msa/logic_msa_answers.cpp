// The runs of the MSA and classification pages as data: velquist's list, brenvik's full run and
// re-classification with each mask form and the ring, HAC and the hybrid start count on both
// pages, the band-pass forced off by removal, tolvane's lists, the filter list with the parallel
// forms and the final name.
#include "pages/msa/msa_answers.h"
#include "shell/continue_window.h"

#include <gtest/gtest.h>

namespace {

using Answers = std::vector<std::string>;

Answers join(std::initializer_list<Answers> parts) {
    Answers a;
    for (const Answers& p : parts) a.insert(a.end(), p.begin(), p.end());
    return a;
}

MsaRunSettings base() {
    MsaRunSettings s;
    s.eigen = 8;
    s.iterations = 20;
    s.classEigen = 6;
    s.classes = 10;
    s.fraction = 0.1;
    return s;
}

const Answers kHac = {"HAC", "0", "6", "YES", "10", "YES", "0.1", "NO", "VARIANCE"};

BrenvikStruct msaDefaults() {
    BrenvikStruct m;
    m.IGNORE = 0;
    m.DOWN_WEIGHT_SMALL_CLASSES = "YES";
    m.MSA_SUM_STATISTICS = "VARIANCE";
    m.OUT_ROOT_CLSSUM_SUFFIX = "_classums";
    m.OUT_CLS_EXTRACT_APPENDIX = "_final";
    return m;
}

TEST(MsaPageAnswers, VelquistSeventeenLinesWithTheParallelForms) {
    MsaRunSettings s = base();
    MsaVelquistInputs in{"4", "prepared", "volume", "classes", "orig", 0.05, 15};
    VelquistStruct v;   // threshold -99999, three iterations
    BrenvikStruct m;    // radii 0 and 0.8
    const Answers head = {"4", "prepared", "volume", "classes", "NO", "-99999", "0.05", "-15,15", "0,0.8", "3", "YES", "orig"};
    EXPECT_EQ(msaVelquistAnswers(s, in, v, m), join({head, {"NO", "*"}}));
    EXPECT_EQ(head.size() + 2 + 3, 17u);   // with the three head lines the page types
    s.parallel = true;
    s.nodes = 4;
    EXPECT_EQ(msaVelquistAnswers(s, in, v, m), join({head, {"YES", "4", "NO_LOCAL_FILES", "*"}}));
    s.localFile = true;
    s.localName = "/scratch/s";
    EXPECT_EQ(msaVelquistAnswers(s, in, v, m), join({head, {"YES", "4", "SPECIFY_LOCAL_FILES", "/scratch/s", "*"}}));
    s.leftShown = false;   // the file pane hidden: single mode whatever the buttons say
    EXPECT_EQ(msaVelquistAnswers(s, in, v, m), join({head, {"NO", "*"}}));
    // An empty volume or class-average field is an empty line, which velquist refuses.
    in.volume.clear();
    in.classAverages.clear();
    in.angle = 2.5;
    const Answers a = msaVelquistAnswers(base(), in, v, m);
    EXPECT_EQ(a[2], "\n");
    EXPECT_EQ(a[3], "\n");
    EXPECT_EQ(a[7], "-2.5,2.5");
}

TEST(MsaPageAnswers, BrenvikFullRunMaskForms) {
    const BrenvikStruct m = msaDefaults();
    struct Case {
        const char* name;
        void (*set)(MsaRunSettings&);
        Answers hermitian, mask;
    };
    const Case cases[] = {
        {"centred circle", [](MsaRunSettings& s) { s.radius = 0.7; }, {"NO"}, {"CIRCULAR_MASK", "YES", "0.7"}},
        {"circle off centre: Y before X",
         [](MsaRunSettings& s) { s.centred = false; s.centreX = 30; s.centreY = 20; s.radius = 12; },
         {"NO"}, {"CIRCULAR_MASK", "NO", "20,30", "12"}},
        {"centred rectangle: height first",
         [](MsaRunSettings& s) { s.circular = false; s.width = 40; s.height = 30; },
         {"NO"}, {"RECTANGULAR_MASK", "YES", "30,40"}},
        {"rectangle corners: X then Y",
         [](MsaRunSettings& s) { s.circular = false; s.centred = false; s.topX = 2; s.topY = 3; s.bottomX = 50; s.bottomY = 60; },
         {"NO"}, {"RECTANGULAR_MASK", "NO", "2,3", "50,60"}},
        {"hermitian: the ring whatever the shape",
         [](MsaRunSettings& s) { s.hermitian = true; s.circular = false; s.innerRadius = 0.05; s.outerRadius = 0.9; },
         {"YES"}, {"0.05,0.9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MsaRunSettings s = base();
        c.set(s);
        const Answers want = join({{"5", "MSA_AND_CLASSIFY_IT_ALL", "FRESH_MSA", "moved", "NO"}, c.hermitian,
                                   {"MODULATION", "8", "20", "YES"}, c.mask, kHac, {"NO", "NO", "NO", "*"}});
        EXPECT_EQ(msaBrenvikAnswers(s, "5", false, "moved", "", 0, m), want);
    }
}

TEST(MsaPageAnswers, BrenvikReclassificationHybridAndBandpass) {
    const BrenvikStruct m = msaDefaults();
    MsaRunSettings s = base();
    s.hermitian = true;
    // The re-classification types the particles and the hermitian images, no MSA block.
    EXPECT_EQ(msaBrenvikAnswers(s, "2", true, "prepared", "herm", 0, m),
              join({{"2", "CLASSIFY_IT_ALL", "prepared", "YES", "herm"}, kHac, {"NO", "NO", "NO", "*"}}));
    s.hermitian = false;
    // Hybrid, 10 classes: the refinement page lowers to the images less one, the other does not.
    s.hac = false;
    s.kmeans = true;
    EXPECT_EQ(msaKMeansCount(10, 12, true), 11);
    EXPECT_EQ(msaKMeansCount(10, 12, false), 20);
    EXPECT_EQ(msaKMeansCount(10, 50, true), 20);
    EXPECT_EQ(msaKMeansCount(2.7, 50, true), 5);
    const Answers hybrid = {"HYBRID", "6", "YES", "10", "11", "0", "YES", "0.1", "NO", "VARIANCE"};
    s.bandpass = true;
    s.low = 0.05;
    s.high = 0.6;
    EXPECT_EQ(msaBrenvikAnswers(s, "2", true, "prepared", "", 11, m),
              join({{"2", "CLASSIFY_IT_ALL", "prepared", "NO"}, hybrid, {"NO", "YES", "0.05", "0.6", "NO", "*"}}));
    // With removal on the band-pass answer is "NO": the removal run filters later.
    s.remove = true;
    EXPECT_EQ(msaBrenvikAnswers(s, "2", true, "prepared", "", 11, m),
              join({{"2", "CLASSIFY_IT_ALL", "prepared", "NO"}, hybrid, {"NO", "NO", "NO", "*"}}));
    // The automatic mask of the sums with its defaults and threshold.
    s = base();
    s.automask = true;
    s.automaskThreshold = 35;
    const Answers a = msaBrenvikAnswers(s, "1", true, "p", "", 0, m);
    const Answers tail(a.begin() + 4 + 7, a.end());
    EXPECT_EQ(tail, (Answers{"YES", "0.05", "0.25", "0.05", "35", "VARIANCE", "NO", "NO", "NO", "*"}));
}

TEST(MsaPageAnswers, RemovalFilterAndFinalName) {
    MsaRunSettings s = base();
    // Fourteen lines with the head: criteria 1 and 3 off.
    EXPECT_EQ(msaanswers::removal(s, "5", "all"),
              (Answers{"CLASS_AVERAGES", "5", "all", "NO", "NO", "NO", "NO", "NO", "NO", "NO", "*"}));
    s.tooFew = s.badQuality = s.sigmaCheck = true;
    s.minimal = 3;
    s.sigma = 2.5;
    // Sixteen: the sigma factor after the four fixed "NO".
    EXPECT_EQ(msaanswers::removal(s, "5", "all"),
              (Answers{"CLASS_AVERAGES", "5", "all", "YES", "3", "YES", "YES", "NO", "NO", "NO", "NO", "2.5", "*"}));
    s.low = 0.1;
    s.high = 0.8;
    EXPECT_EQ(msaanswers::filter(s, "good"), (Answers{"0", "FILTER", "good", "0.1", "0.8", "NO", "*"}));
    s.parallel = true;
    s.localFile = true;   // chosen but unnamed: no local files
    EXPECT_EQ(msaanswers::filter(s, "good"), (Answers{"0", "FILTER", "good", "0.1", "0.8", "YES", "3", "NO_LOCAL_FILES", "*"}));
    EXPECT_EQ(msaFinalName("run", "7", msaDefaults()), "run_classums_7_final");
}

TEST(MsaPageAnswers, HowToContinueChoices) {
    const auto refinement = msaContinueChoices(18, true, "final");
    ASSERT_EQ(refinement.size(), 4u);
    EXPECT_EQ(refinement[0].targetPage, 17);
    EXPECT_TRUE(refinement[0].preselected);
    EXPECT_EQ(refinement[0].options, (std::vector<std::string>{"KorvexMSAandClassificationRefinement",
                                                               "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION", "0490_LAST_3D"}));
    EXPECT_EQ(refinement[1].targetPage, 11);
    EXPECT_EQ(refinement[2].options, (std::vector<std::string>{"selectFromClassAveragesButton", "0380_LAST_CLASSUMS_FINAL"}));
    EXPECT_EQ(refinement[3].targetPage, 18);
    for (const auto& c : refinement) EXPECT_TRUE(c.projectKey.empty()) << c.label;
    for (const bool last3D : {false, true}) {
        const auto aligned = msaContinueChoices(20, last3D, "final");
        EXPECT_EQ(aligned[0].targetPage, 16);
        EXPECT_EQ(aligned[0].preselected, !last3D);
        EXPECT_EQ(aligned[1].preselected, last3D);
        EXPECT_EQ(aligned[0].projectKey, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP");
        EXPECT_EQ(aligned[0].projectValue, "final");
        EXPECT_EQ(aligned[3].targetPage, 20);
    }
}

}  // namespace
