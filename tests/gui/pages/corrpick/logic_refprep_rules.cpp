// The reference-preparation page's rules: aldrevin's pretreatment answers for the step choices,
// kelvarn's cut, the sources and the show event's choice, the interlocks of mirrors and rotational
// symmetrisation, the reset from aldrevin's defaults and the step tabs that hold the final references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/corrpick/refprep_logic.h"

namespace {

using Answers = std::vector<std::string>;

// The answers that stand between the request and the input name in the pretreatment's list.
const Answers kHead = {"GUI_MODE", "p", "proj"};

// The answers after the request, the head and the input.
Answers pretreatment(const PretreatValues& v, const AldrevinStruct& a = AldrevinStruct()) {
    // Builds the complete list, for instance CORRELATION_PICK, the three of kHead, then refs,
    // checks these five once here and cuts them off, so that the cases compare the step answers
    // alone.
    const Answers all = pretreatAnswers(kHead, "refs", v, a);
    EXPECT_GE(all.size(), 5u);
    EXPECT_EQ(Answers(all.begin(), all.begin() + 5), (Answers{"CORRELATION_PICK", "GUI_MODE", "p", "proj", "refs"}));
    return Answers(all.begin() + 5, all.end());
}

}  // namespace

// The answers are read by position: a step switched off or a mode that needs fewer values shortens
// the list and moves all that follows. The tests therefore compare whole lists, up to the closing
// "*".
TEST(RefPrepAnswers, ConstructionValuesGiveTheDefaultsLine) {
    EXPECT_EQ(pretreatment(PretreatValues()),
              (Answers{"1,1", "YES", "ROTATE_SELF", "YES", "10", "NO", "YES", "ROTATION_FIRST", "0", "0.1", "-180,180",
                       "0,0.8", "5", "YES", "NO", "*"}));
}

TEST(RefPrepAnswers, CentringModesMirrorsAndMpi) {
    AldrevinStruct lowpass1;
    // With 1 the two answers "LOWPASS", "0.2" shrink to the single "NO_FILTER".
    lowpass1.LOWPASS_CENTRING = 1;
    PretreatValues total;
    total.centring = Centring::TotalSum;
    // Without alignment one "NO_ALIGNMENT" stands for the "YES" and all the alignment's values,
    // and the symmetrisation's "YES" follows it directly.
    total.align = false;
    PretreatValues mass;
    // The default list has "0", "0.1" after ROTATION_FIRST; here the "0" is gone and "0.1" follows
    // at once.
    mass.centring = Centring::Mass;
    PretreatValues mirrors;
    mirrors.mirrors = true;
    // With mirrors the alignment's plain "YES" becomes a word that says what is aligned, here
    // MIRROR_AND_REFERENCES.
    mirrors.alignMirrors = true;
    mirrors.rotSymm = true;   // not asked with mirrors, whatever the button holds
    PretreatValues offMpi;
    // One "NO" replaces both the "YES" and the centring mode. The 7 nodes set below must not turn
    // up in the answers.
    offMpi.centre = false;
    offMpi.mpiParallel = true;
    offMpi.mpiNodes = 7;
    PretreatValues onMpi;
    // The node count is an extra answer after the MPI "YES", so the list ends in "YES", "7", "*"
    // and not in "NO", "*".
    onMpi.mpiParallel = true;
    onMpi.mpiNodes = 7;
    const struct {
        const char* name;
        PretreatValues v;
        AldrevinStruct a;
        Answers expected;
    } cases[] = {
        {"total sum, low pass 0.2", total, AldrevinStruct(),
         {"1,1", "YES", "TOTAL_SUM", "0.2", "LOWPASS", "0.2", "5", "YES", "10", "NO", "NO_ALIGNMENT", "YES", "NO", "*"}},
        {"total sum, low pass 1", total, lowpass1,
         {"1,1", "YES", "TOTAL_SUM", "0.2", "NO_FILTER", "5", "YES", "10", "NO", "NO_ALIGNMENT", "YES", "NO", "*"}},
        {"mass centre: no alignment threshold", mass, AldrevinStruct(),
         {"1,1", "YES", "MASS", "0", "YES", "10", "NO", "YES", "ROTATION_FIRST", "0.1", "-180,180", "0,0.8", "5",
          "YES", "NO", "*"}},
        {"mirrors aligned too: no symmetrisation answer", mirrors, AldrevinStruct(),
         {"1,1", "YES", "ROTATE_SELF", "YES", "10", "YES", "MIRROR_AND_REFERENCES", "ROTATION_FIRST", "0", "0.1",
          "-180,180", "0,0.8", "5", "NO", "*"}},
        {"centring off: MPI counts as no", offMpi, AldrevinStruct(),
         {"1,1", "NO", "YES", "10", "NO", "YES", "ROTATION_FIRST", "0", "0.1", "-180,180", "0,0.8", "5", "YES", "NO",
          "*"}},
        {"centring on: MPI with its nodes", onMpi, AldrevinStruct(),
         {"1,1", "YES", "ROTATE_SELF", "YES", "10", "NO", "YES", "ROTATION_FIRST", "0", "0.1", "-180,180", "0,0.8",
          "5", "YES", "YES", "7", "*"}},
    };
    for (const auto& c : cases) EXPECT_EQ(pretreatment(c.v, c.a), c.expected) << c.name;
    // "Self" centring leaves out the alignment's shift; mirrors without "Also align mirrors" align
    // the references only.
    PretreatValues self;
    self.centring = Centring::Self;
    self.mirrors = true;
    const Answers s = pretreatment(self);
    // Takes answers 1 to 10, past the leading "1,1". Answer 10 is the threshold "0", so the angle
    // range at index 11 proves that no shift stands between them.
    EXPECT_EQ(Answers(s.begin() + 1, s.begin() + 11),
              (Answers{"YES", "SELF", "0.2", "5", "YES", "10", "YES", "REFERENCES", "ROTATION_FIRST", "0"}));
    EXPECT_EQ(s[11], "-180,180");
}

// The box is cut down to a whole number, 200.7 to 200, and given for both sides; the picks file is
// the micrograph's name with ".plt" added.
TEST(RefPrepAnswers, CutTypesThePicksFileAndAWholeBox) {
    EXPECT_EQ(referenceCutAnswers("mics", 200.7),
              (Answers{"CUT_IMAGES", "REFERENCE_PICKING", "mics", "mics.plt", "200,200", "*"}));
}

// An ending such as _OF_RUN_2 does not matter, but upper and lower case do. Words that match no
// beginning, the empty one included, fall back to the micrograph.
TEST(RefPrepSources, TypeWordsAreComparedByTheirBeginning) {
    const struct {
        std::string type;
        RefSource source;
    } cases[] = {{"MODULATION_CENTRED_IMAGES", RefSource::Particles},
                 {"MODULATION_CLASSUMS_OF_RUN_2", RefSource::ClassAverages},
                 {"OTHER_IMAGE_FILE", RefSource::OtherFile},
                 {"PICK_FROM_MICROGRAPH", RefSource::Micrograph},
                 {"NONE", RefSource::Micrograph},
                 {"", RefSource::Micrograph},
                 {"modulation_classums", RefSource::Micrograph}};
    for (const auto& c : cases) EXPECT_EQ(sourceOfType(c.type), c.source) << c.type;
    // The word written for a source must lead back to it. Micrograph is left out, being what the
    // unmatched words in the table above give.
    for (RefSource s : {RefSource::Particles, RefSource::ClassAverages, RefSource::OtherFile})
        EXPECT_EQ(sourceOfType(referenceTypeWord(s)), s);

    // The recorded stack is offered only if its type belongs to the chosen source and the last
    // argument is true; otherwise the name comes back empty.
    EXPECT_EQ(presetReference(RefSource::ClassAverages, "MODULATION_CLASSUMS", "cls", true), "cls");
    EXPECT_EQ(presetReference(RefSource::OtherFile, "MODULATION_CLASSUMS", "cls", true), "")
        << "another source's stack is not taken";
    EXPECT_EQ(presetReference(RefSource::OtherFile, "OTHER_IMAGE_FILE", "gone", false), "");
    EXPECT_EQ(presetReference(RefSource::Micrograph, "OTHER_IMAGE_FILE", "refs", true), "");
}

// The input is emptied after a reset, when a recorded file differs from it, or when it is empty
// already. Only then is a source picked, from the type word; a kept input gives Unset. With
// nothing recorded there is nothing to differ from, so "mine" stays.
TEST(RefPrepSources, ShowEventEmptiesAStaleInputAndPicksTheRecordedSource) {
    const struct {
        const char* name;
        bool reset;
        std::string recorded, input, type;
        bool empty;
        RefSource select;
    } cases[] = {
        {"kept input, nothing chosen", false, "refs", "refs", "MODULATION_CLASSUMS", false, RefSource::Unset},
        {"nothing recorded, input kept", false, "", "mine", "OTHER_IMAGE_FILE", false, RefSource::Unset},
        {"another file recorded", false, "refs", "old", "MODULATION_CLASSUMS", true, RefSource::ClassAverages},
        {"project changed", true, "refs", "refs", "OTHER_IMAGE_FILE", true, RefSource::OtherFile},
        {"empty input, no type", false, "", "", "", true, RefSource::Micrograph},
    };
    for (const auto& c : cases) {
        const ShowChoice s = showEventChoice(c.reset, c.recorded, c.input, c.type);
        EXPECT_EQ(s.emptyInput, c.empty) << c.name;
        EXPECT_EQ(s.select, c.select) << c.name;
    }
}

TEST(RefPrepInterlocks, MirrorsAndSymmetrisationExcludeEachOther) {
    PretreatValues v;
    v.mirrors = true;
    // The field is changed first and its handler called after it. The handler settles the conflict
    // in favour of the field it is named for, so calling the other one would give the opposite
    // result.
    mirrorsChanged(v);
    EXPECT_FALSE(v.rotSymm) << "mirrors clear the symmetrisation";
    EXPECT_TRUE(alignMirrorsOffered(v));
    v.alignMirrors = true;
    // Mirrors and symmetrisation are both on at this point, the state the handler has to resolve.
    v.rotSymm = true;
    rotSymmChanged(v);
    EXPECT_FALSE(v.mirrors) << "symmetrisation clears the mirrors";
    EXPECT_FALSE(v.alignMirrors) << "no mirrors, nothing to align";
    v.mirrors = true;
    mirrorsChanged(v);
    v.alignMirrors = true;
    // The mirrors were switched on again above, so it is the missing alignment alone that clears
    // the flag here.
    v.align = false;
    alignMirrorsChanged(v);
    EXPECT_FALSE(v.alignMirrors) << "without alignment the mirrors are not aligned";
    EXPECT_FALSE(alignMirrorsOffered(v));
    EXPECT_FALSE(mpiActive(PretreatValues{.centre = false}));
}

TEST(RefPrepReset, FallbacksAndAnUnknownCentringWord) {
    // Self and MPI on both differ from what the reset should give, so a value merely carried over
    // from the current settings would be noticed.
    PretreatValues current;
    current.centring = Centring::Self;
    current.mpiParallel = true;
    const PretreatValues v = resetPretreatValues(current, AldrevinStruct());
    EXPECT_DOUBLE_EQ(v.radius, 0.8);
    EXPECT_DOUBLE_EQ(v.dropOff, 0.05);
    EXPECT_FALSE(v.centre);
    EXPECT_EQ(v.centring, Centring::SelfRotate);
    EXPECT_TRUE(v.normalise);
    EXPECT_FALSE(v.mirrors);
    EXPECT_FALSE(v.align);
    EXPECT_FALSE(v.alignMirrors);
    EXPECT_TRUE(v.rotSymm);
    EXPECT_FALSE(v.mpiParallel);
    EXPECT_EQ(v.mpiNodes, 3);

    AldrevinStruct a;
    a.MODE_CENTRING_PICK = "mass";   // words are compared exactly
    a.CREATE_MIRRORS_PICK = "YES";
    a.ALIGN_REFERENCES_PICK = "YES";
    // AVERAGE_ROTATIONAL_PICK is still unset here and counts as on, as in the first reset. Only
    // its explicit "NO" further down lets the mirrors stay.
    const PretreatValues w = resetPretreatValues(current, a);
    EXPECT_EQ(w.centring, Centring::Self) << "an unknown word leaves the mode";
    EXPECT_TRUE(w.rotSymm);
    EXPECT_FALSE(w.mirrors) << "symmetrisation, set last, clears the mirrors";
    EXPECT_FALSE(w.alignMirrors);
    a.AVERAGE_ROTATIONAL_PICK = "NO";
    const PretreatValues m = resetPretreatValues(current, a);
    EXPECT_TRUE(m.mirrors);
    EXPECT_TRUE(m.alignMirrors) << "ALIGN_MIRRORS with mirrors and alignment";
}

// The steps run in the order centring, normalisation, mirrors, alignment, symmetrisation, and
// normalisation has no tab of its own. The number names the last step's tab, 1 to 4. Centring with
// normalisation gives 0 and a true last flag, since the centred stack is no longer the final one;
// centring alone gives 1.
TEST(RefPrepTabs, TheLastStepRunHoldsTheFinalReferences) {
    // Sets the fields directly, without the interlock handlers, so each case holds exactly the
    // steps it names. The arguments follow the order in which the steps run.
    const auto values = [](bool centre, bool normalise, bool mirrors, bool align, bool rotSymm) {
        PretreatValues v;
        v.centre = centre;
        v.normalise = normalise;
        v.mirrors = mirrors;
        v.align = align;
        v.rotSymm = rotSymm;
        return v;
    };
    const struct {
        const char* name;
        PretreatValues v;
        StepTabs tabs;
    } cases[] = {
        {"normalisation only", values(false, true, false, false, false), {false, false, false, false, 0, true}},
        {"centring and normalisation", values(true, true, false, false, false), {true, false, false, false, 0, true}},
        {"centring only", values(true, false, false, false, false), {true, false, false, false, 1, false}},
        {"mirrors last", values(true, true, true, false, false), {true, true, false, false, 2, false}},
        {"alignment last", values(true, true, true, true, false), {true, true, true, false, 3, false}},
        {"all but mirrors", values(true, true, false, true, true), {true, false, true, true, 4, false}},
        {"nothing", values(false, false, false, false, false), {false, false, false, false, 0, true}},
    };
    for (const auto& c : cases) EXPECT_EQ(stepTabs(c.v), c.tabs) << c.name;
}
