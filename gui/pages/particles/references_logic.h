// The get-references page's rules as plain data: the automatic values taken from the input's
// header and the defaults, the layout of the output fields, the coupled test range and the marker
// file of the chosen references.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pages/common/brenvik_struct.h"
#include "pages/common/tolvane_struct.h"

// What the reset needs of the input: whether it names an existing pair with a readable header
// record, and the words it reads of it.
struct ReferencesInput {
    bool usable = false;           // an existing pair whose header record was read
    std::int64_t lastIndex = 0;    // header word 2 (IFOL): the images less one
    std::int64_t lines = 0;        // header word 13
    std::int64_t particle = 0;     // header word 75: the particle size
    std::size_t nameLength = 0;
    std::int64_t images() const { return lastIndex + 1; }
};

// The values the reset gives; a part that is not set leaves its widgets as they are.
struct ReferencesReset {
    bool parallelReset = false;    // mpiNodes 3 and inactive, parallel off
    bool oneImage = false;         // the alert, and the reset ends there
    bool centring = false;         // the test range and box values below are set
    std::int64_t testMax1 = 0, testMax2 = 0, testLast = 0;
    bool reduce = false;
    std::int64_t box = 0, boxMax = 0;
    bool worstSet = false;
    double worst = 0;
    bool msa = false;              // the MSA values below are set
    std::int64_t eigen = 0, iterations = 0, classes = 0, members = 0, maximum = 0;
    bool sigmaSet = false;
    double sigma = 0;
    int loadSelector = -1;         // the part selector of the load, -1 for none
};

extern const char* const kReferencesOneImageAlert;
extern const char* const kReferencesCentringOffAlert;

// The number of classes for n images (the rounding of the automatic reset), at most n.
std::int64_t referencesClasses(std::int64_t images, std::int64_t perClass, std::int64_t minClasses);
// The part selector of the page's load: 3 both, 2 MSA, 1 centring, 0 none.
int referencesLoadSelector(bool centring, bool msa);
ReferencesReset referencesReset(const ReferencesInput& in, bool fromProject, bool projectNamed, bool centring,
                                bool msa, const BrenvikStruct& brenvik, const TolvaneStruct& tolvane);

// The output fields of the Left pane, in slot order of construction.
enum class ReferencesField { CentredParticles = 0, CentredReferences, Eigenimages, GoodClassAverages, ClassReferences };
struct FieldPlace {
    int slot = 0;      // 1 to 4
    bool shown = false;
};
struct ReferencesLayout {
    FieldPlace fields[5];
    const FieldPlace& operator[](ReferencesField f) const { return fields[static_cast<int>(f)]; }
};
ReferencesLayout referencesOutputLayout(bool centre, bool testOn, bool msaOn, bool rightPane, bool centredChosen);

// The coupled test range after a change of one end: the first stays below the last.
struct TestRange {
    std::int64_t first = 1, last = 2;
};
TestRange referencesFirstChanged(TestRange r);
TestRange referencesLastChanged(TestRange r);

// The marker file of the chosen references: the marks (shown numbers) less the gallery's offset,
// ascending, one a line. Returns false (nothing kept) when a mark lies at or below the offset.
bool referencesMarkerText(std::vector<int> marks, int offset, std::string& text);
// The marks of a marker file's text with the offset added back, in file order; lines that are not
// a number are passed over.
std::vector<int> referencesMarksOf(const std::string& text, int offset);

// The MSA block's three run buttons after a completed run: on, off, or as they were.
enum class ReferencesRun { Centring, Msa, Classification, RunAll, Removal };
enum class ButtonChange { Keep, On, Off };
struct RunButtonsAfter {
    ButtonChange msa = ButtonChange::Keep, classify = ButtonChange::Keep, remove = ButtonChange::Keep;
};
RunButtonsAfter referencesButtonsAfter(ReferencesRun run, bool removalAsked);

// The labels of the MSA and classify run buttons, with the removal asked for or not.
struct RunLabels {
    const char* msa;
    const char* classify;
};
RunLabels referencesRunLabels(bool removalAsked);
