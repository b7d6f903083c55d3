// Wizard page 11, "Pick Particles - Prepare Correlation References": the references of correlation
// picking, taken from the get-references page's stacks or another file and pretreated through
// aldrevin (mask, centring, normalisation, mirrors, sequential alignment, rotational
// symmetrisation, a tab per step), or picked by hand on a micrograph and cut out through kelvarn.
// The page's rules live in refprep_logic.h; the panes only show them.
#pragma once

#include <FL/Fl_Group.H>

#include <string>

#include "pages/corrpick/refprep_logic.h"

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Round_Button;
class Fl_Spinner;
class Fl_Tabs;
class Fl_Widget;
class KorvexDisplay;
class KorvexGallery;
class KorvexInpFile;
class KorvexOutFile;
class KorvexValueInput;

class KorvexPickPrepareCorrelationLeft : public Fl_Group {
public:
    KorvexPickPrepareCorrelationLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPickPrepareCorrelationLeft() override;
    int handle(int event) override;

    static void specialFunction_cb(Fl_Widget*, void* left);
    static void choiceOfReferences_cb(Fl_Widget*, void* left);
    static void inputFileButton_cb(Fl_Widget*, void* input);
    static void parallelRadioButton_cb(Fl_Widget* button, void* left);

    // The source the radio buttons name.
    RefSource source() const;
    // Sets the source's radio button alone (Unset: clears them) and runs the choice's callback.
    void choose(RefSource s);

    Fl_Box* specialFunctionBox = nullptr;
    Fl_Group* choiceOfReferencesGroup = nullptr;
    Fl_Round_Button* choiceOfReferencesParticles = nullptr;
    Fl_Round_Button* choiceOfReferencesClassAverages = nullptr;
    Fl_Round_Button* choiceOfReferencesOtherFile = nullptr;
    Fl_Round_Button* choiceOfReferencesMicrograph = nullptr;
    Fl_Box* inputLabel = nullptr;
    KorvexInpFile* input = nullptr;
    Fl_Button* inputFileButton = nullptr;
    // The output rows in the order final, centred, mirrored, aligned, selected, symmetrised.
    Fl_Box* outputLabels[6] = {};
    KorvexOutFile* outputFinal = nullptr;
    KorvexOutFile* outputCentred = nullptr;
    KorvexOutFile* outputMirrored = nullptr;
    KorvexOutFile* outputAligned = nullptr;
    KorvexOutFile* outputSelected = nullptr;
    KorvexOutFile* outputSymmetrised = nullptr;
    Fl_Group* mpiGroup = nullptr;
    Fl_Group* mpiNodesGroup = nullptr;
    Fl_Spinner* mpiNodes = nullptr;
    Fl_Round_Button* mpiParallelisation = nullptr;
    Fl_Round_Button* mpiSingleProcessor = nullptr;
};

class KorvexPickPrepareCorrelationMiddle : public Fl_Group {
public:
    KorvexPickPrepareCorrelationMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPickPrepareCorrelationMiddle() override;
    int handle(int event) override;

    static void centerReferencesButton_cb(Fl_Widget*, void* middle);
    static void normalizeReferencesButton_cb(Fl_Widget*, void* middle);
    static void createMirrorReferencesButton_cb(Fl_Widget*, void* middle);
    static void alignReferencesButton_cb(Fl_Widget*, void* middle);
    static void alignMirrorsButton_cb(Fl_Widget*, void* middle);
    static void rotSymmReferencesButton_cb(Fl_Widget*, void* middle);
    static void pretreatReferencesResetButton(Fl_Widget* button, void* middle);
    static void pretreatReferencesRunButton_cb(Fl_Widget* button, void* middle);
    static void extractParticlesResetButton_cb(Fl_Widget* button, void* middle);
    static void extractParticlesRunButton_cb(Fl_Widget* button, void* middle);
    static void clearWarningLabel_cb(void* middle);
    static void setReturnValue(Fl_Widget* window, void* chosen);

    // The pretreatment values and MPI choice the widgets hold, and put back (with the groups'
    // activity the values imply).
    PretreatValues values() const;
    void setValues(const PretreatValues& v);
    RefPrepSettings settings() const;

    bool dumpToProjectFile(const char* runButtonName);
    // 0: everything and the stored run replayed; 1: the box size; 2: the MPI choice and the
    // pretreatment values.
    bool loadFromProjectFile(int mode);
    // Puts what a restore found into the widgets, in the order it was read.
    void apply(const RefPrepRestore& r);

    // The how-to-continue window of a replayed cut; returns once it is closed (by "&Continue" or
    // by the window manager, which counts as going on picking).
    void launchContinueWindow();

    Fl_Group* pretreatReferencesGroup = nullptr;
    KorvexValueInput* maskReferenceRadius = nullptr;
    KorvexValueInput* maskReferenceDropoff = nullptr;
    Fl_Check_Button* centerReferencesButton = nullptr;
    Fl_Group* centringModeGroup = nullptr;
    Fl_Round_Button* centerReferencesSelfRotateButton = nullptr;
    Fl_Round_Button* centerReferencesSelfButton = nullptr;
    Fl_Round_Button* centerReferencesTotalSumButton = nullptr;
    Fl_Round_Button* centerReferencesMassCenterButton = nullptr;
    Fl_Check_Button* normalizeReferencesButton = nullptr;
    Fl_Check_Button* createMirrorReferencesButton = nullptr;
    Fl_Check_Button* alignReferencesButton = nullptr;
    Fl_Check_Button* alignMirrorsButton = nullptr;
    Fl_Check_Button* rotSymmReferencesButton = nullptr;
    Fl_Button* pretreatAutomaticButton = nullptr;
    Fl_Button* pretreatDefaultButton = nullptr;
    Fl_Button* pretreatReferencesRunButton = nullptr;

    Fl_Group* selectReferencesGroup = nullptr;
    Fl_Group* boxSizeGroup = nullptr;
    KorvexValueInput* boxSizeBox = nullptr;
    Fl_Group* extractParticlesGroup = nullptr;
    Fl_Button* extractAutomaticButton = nullptr;
    Fl_Button* extractDefaultButton = nullptr;
    Fl_Button* extractParticlesRunButton = nullptr;
    Fl_Box* warningLabel = nullptr;
};

class KorvexPickPrepareCorrelationRight : public Fl_Group {
public:
    KorvexPickPrepareCorrelationRight(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPickPrepareCorrelationRight() override;

    static void displayReferencesTabs_cb(Fl_Widget* tabs, void* right);
    static void displayMicrographTabs_cb(Fl_Widget* tabs, void* right);

    Fl_Tabs* referencesTabs = nullptr;
    Fl_Group* inputReferencesTab = nullptr;
    Fl_Group* centredReferencesTab = nullptr;
    Fl_Group* mirroredReferencesTab = nullptr;
    Fl_Group* alignedReferencesTab = nullptr;
    Fl_Group* symmetrisedReferencesTab = nullptr;
    Fl_Group* finalReferencesTab = nullptr;
    Fl_Tabs* micrographTabs = nullptr;
    Fl_Group* inputMicrographTab = nullptr;
    Fl_Group* extractedReferencesTab = nullptr;
    Fl_Group* holderGroup = nullptr;
    KorvexDisplay* inputDisplay = nullptr;
};

extern KorvexPickPrepareCorrelationLeft* pickPrepareCorrelationLeftBox;
extern KorvexPickPrepareCorrelationMiddle* pickPrepareCorrelationMiddleBox;
extern KorvexPickPrepareCorrelationRight* pickPrepareCorrelationRightBox;

// The choice of the how-to-continue window: true to go on with the cut references, false to go on
// picking.
extern bool KorvexPickPrepareCorrelationOtherFileOption;

// The pane makers of the page table.
Fl_Group* makePickPrepareCorrelationLeft(int x, int y, int w, int h);
Fl_Group* makePickPrepareCorrelationMiddle(int x, int y, int w, int h);
Fl_Group* makePickPrepareCorrelationRight(int x, int y, int w, int h);

// The input preset from the project file for the chosen source.
void presetPickPrepareCorrelationInputFile();
// The tabs of the chosen source's mode.
void togglePickPrepareCorrelationDisplays();
// The panes and step tabs switched to the chosen source and the set steps.
void repositionPickPrepareCorrelationOutputFields();
// The input in the Right pane: a gallery of references, or a micrograph in the picking view.
void pickPrepareCorrelationShowInputFile();
// The Middle pane reset to the defaults (or with `fromProjectFile` to the stored values, when
// there are any).
void resetPickPrepareCorrelationValues(bool fromProjectFile);

// The pretreatment through aldrevin; true when the final references are shown.
bool KorvexPickPrepareCorrelationChoice1RunAll(Fl_Widget* button, bool loadOnly);
// The cut of the picked references through kelvarn; true when the cut references are shown.
bool KorvexPickPrepareCorrelationChoice2RunAll(Fl_Widget* button, bool loadOnly);
// Couples the galleries of the six reference tabs (a zoom in one is applied to all).
void KorvexPickPrepareCorrelationSyncGalleries();
