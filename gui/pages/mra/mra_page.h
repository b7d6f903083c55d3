// The multi-reference alignment page (page 19): its three panes. The widgets only show the page's
// state (mra_state.h) and call its rules and runs (mra_run.h).
#pragma once

#include "shell/widgets.h"

#include <FL/Fl_Group.H>

#include <vector>

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Counter;
class Fl_Input;
class Fl_Int_Input;
class Fl_Round_Button;
class Fl_Spinner;
class Fl_Tabs;
class Fl_Value_Input;
class Fl_Widget;
class KorvexGallery;
class KorvexInpFile;
class KorvexOutFile;
struct MraState;

class KorvexMultiReferenceAlignmentLeft : public Fl_Group {
public:
    KorvexMultiReferenceAlignmentLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexMultiReferenceAlignmentLeft() override;
    int handle(int event) override;
    // "Yes" (true) or "No" made the only one set, with its callback.
    void mpi(bool parallel);

    Fl_Box* specialFunctionBox = nullptr;
    Fl_Group* choiceGroup = nullptr;
    Fl_Round_Button* referencesFrom3DVolume = nullptr;
    Fl_Round_Button* referencesFromClassAverages = nullptr;
    Fl_Round_Button* referencesFromFile = nullptr;
    Fl_Group* threeDVolumeGroup = nullptr;
    KorvexInpFile* threeDVolumeFile = nullptr;
    Fl_Group* classAveragesGroup = nullptr;
    KorvexInpFile* classAveragesFile = nullptr;
    Fl_Group* alignmentFilesGroup = nullptr;
    KorvexInpFile* particlesFile = nullptr;
    KorvexInpFile* originalParticlesFile = nullptr;
    KorvexInpFile* referencesFile = nullptr;
    KorvexOutFile* alignedParticlesOutput = nullptr;
    Fl_Round_Button* mpiParallelisation = nullptr;
    Fl_Round_Button* mpiSingle = nullptr;
    Fl_Group* mpiNodesGroup = nullptr;
    Fl_Spinner* mpiNodes = nullptr;

    static void choiceOfReferences_cb(Fl_Widget*, void* pane);
    static void specialFunction_cb(Fl_Widget*, void* pane);
    static void parallelRadioButton_cb(Fl_Widget*, void* pane);
    static void inputFileButton_cb(Fl_Widget*, void* field);
};

class KorvexMultiReferenceAlignmentMiddle : public Fl_Group {
public:
    KorvexMultiReferenceAlignmentMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexMultiReferenceAlignmentMiddle() override;
    int handle(int event) override;

    CheckedIntInput* alignmentNumber = nullptr;
    Fl_Group* generationGroup = nullptr;
    Fl_Round_Button* modeOfProjectionRandom = nullptr;
    Fl_Round_Button* modeOfProjectionAsymTriangle = nullptr;
    Fl_Round_Button* modeOfProjectionTomography = nullptr;
    Fl_Spinner* numberOfReferences = nullptr;
    Fl_Value_Input* threshold = nullptr;
    Fl_Group* angularLimitGroup = nullptr;
    Fl_Value_Input* angularLimitMin = nullptr;
    Fl_Value_Input* angularLimitMax = nullptr;
    Fl_Group* randomSeedGroup = nullptr;
    Fl_Value_Input* randomSeed = nullptr;
    Fl_Check_Button* useMirrorViews = nullptr;
    Fl_Button* generationAutomatic = nullptr;
    Fl_Button* generationDefault = nullptr;
    Fl_Button* generateReferences = nullptr;

    Fl_Group* selectionGroup = nullptr;
    Fl_Button* extractButton = nullptr;

    Fl_Group* alignmentGroup = nullptr;
    Fl_Round_Button* fourDOptionAlignAll = nullptr;
    Fl_Round_Button* fourDOptionAlignOwn = nullptr;
    Fl_Round_Button* alignRotTrans = nullptr;
    Fl_Group* orderGroup = nullptr;
    Fl_Round_Button* alignRotFirst = nullptr;
    Fl_Round_Button* alignTransFirst = nullptr;
    Fl_Round_Button* alignTransOnly = nullptr;
    Fl_Round_Button* alignRotOnly = nullptr;
    Fl_Round_Button* alignBruteForce = nullptr;
    Fl_Group* iterationsGroup = nullptr;
    Fl_Spinner* alignIterations = nullptr;
    Fl_Round_Button* CCFunction = nullptr;
    Fl_Round_Button* MCFunction = nullptr;
    Fl_Value_Input* alignmentParametersMaxShiftOverall = nullptr;
    Fl_Value_Input* alignmentParametersMaxRotOverall = nullptr;
    Fl_Value_Input* alignmentParametersMaxShiftSingle = nullptr;
    Fl_Value_Input* alignmentParametersMaxRotSingle = nullptr;
    Fl_Group* radiusGroup = nullptr;
    Fl_Value_Input* alignmentParametersInnerRadius = nullptr;
    Fl_Value_Input* alignmentParametersOuterRadius = nullptr;
    Fl_Check_Button* filterReferencesButton = nullptr;
    Fl_Group* filterGroup = nullptr;
    Fl_Round_Button* filterReferencesLPFilter = nullptr;
    Fl_Value_Input* filterReferencesLPFilter_HFCutOff = nullptr;
    Fl_Round_Button* filterReferencesBPFilter = nullptr;
    Fl_Value_Input* filterReferencesBPFilter_LFCutOff = nullptr;
    Fl_Value_Input* filterReferencesBPFilter_HFCutOff = nullptr;
    Fl_Round_Button* filterReferencesHPFilter = nullptr;
    Fl_Value_Input* filterReferencesHPFilter_HFCutOff = nullptr;
    Fl_Value_Input* filterReferencesHPFilter_DropOff = nullptr;
    Fl_Button* alignmentAutomatic = nullptr;
    Fl_Button* alignmentDefault = nullptr;
    Fl_Button* runButton = nullptr;
    bool firstShow = true;

    // Every callback of the pane: the state takes the widgets' values, applies the rule of the
    // widget pressed, and the widgets show the state again.
    static void widget_cb(Fl_Widget* w, void* pane);
    static void alignmentNumber_cb(Fl_Widget* w, void* pane);
};

class KorvexMultiReferenceAlignmentRight : public Fl_Group {
public:
    KorvexMultiReferenceAlignmentRight(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexMultiReferenceAlignmentRight() override;

    Fl_Box* wizardBox = nullptr;
    Fl_Tabs* volumeTabs = nullptr;
    Fl_Group* volumeTab = nullptr;
    Fl_Tabs* classTabs = nullptr;
    Fl_Group* classTab = nullptr;
    Fl_Tabs* alignmentTabs = nullptr;
    Fl_Group* particlesTab = nullptr;
    Fl_Group* alignedTab = nullptr;
    Fl_Group* referencesTab = nullptr;

    static void display3DVolumeTabs_cb(Fl_Widget* tabs, void* pane);
    static void displayClassAveragesTabs_cb(Fl_Widget* tabs, void* pane);
    static void displayMultiReferenceAlignmentTabs_cb(Fl_Widget* tabs, void* pane);
    static void wizardBox_cb(Fl_Widget*, void* pane);
    // The gallery a tab holds (null when none).
    static KorvexGallery* gallery(Fl_Group* tab);
};

extern KorvexMultiReferenceAlignmentLeft* multiReferenceAlignmentLeftBox;
extern KorvexMultiReferenceAlignmentMiddle* multiReferenceAlignmentMiddleBox;
extern KorvexMultiReferenceAlignmentRight* multiReferenceAlignmentRightBox;
// The galleries of the "3D volume" tab, one a volume in volume order, and the counter that picks
// the one shown (null with one volume).
extern std::vector<KorvexGallery*> multiReferenceAlignment3DVolumeGallery;
extern Fl_Counter* multiReferenceAlignment3DVolumeGalleryCounter;

Fl_Group* makeMultiReferenceAlignmentLeft(int x, int y, int w, int h);
Fl_Group* makeMultiReferenceAlignmentMiddle(int x, int y, int w, int h);
Fl_Group* makeMultiReferenceAlignmentRight(int x, int y, int w, int h);

// The page's state, as the widgets show it.
MraState& multiReferenceAlignmentState();
void KorvexMultiReferenceAlignmentDisplay3DVolume();
void KorvexMultiReferenceAlignmentDisplayClassAverages();
void KorvexMultiReferenceAlignmentDisplayInputParticles();
void KorvexMultiReferenceAlignmentDisplayInputReferences();
bool KorvexMultiReferenceAlignmentDisplayAlignedParticles();
void KorvexMultiReferenceAlignmentDisplayUpdateGalleries();
void multiReferenceAlignment3DVolume_cb(Fl_Widget* counter, void*);
void KorvexMultiReferenceAlignmentAddHandlerToWizard();
// The press of a run button of the page, as its callback makes it.
bool multiReferenceAlignmentPress(Fl_Widget* button);
// The page's Load, as its Middle pane binds it to the Load button when the page is shown.
const struct PageLoad& multiReferenceAlignmentLoad();
// "Automatic" (false) and "Default" (true).
void multiReferenceAlignmentResetValues(bool restoreUserValues);
