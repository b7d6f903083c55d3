// Wizard page 12, "Pick Particles - Correlation Picking": the left pane (the micrographs and
// references, the output names, the parallel mode), the middle pane (resizing and filtering, the
// references' symmetry, the pick parameters, the choice of micrographs, "Find particles" and "Run
// All") and the result pane of the picking pages in its correlation form (the input, filtered and
// correlation views held back until a run fills them, the extraction and polishing groups). The
// page's rules live in corrpick_logic.h and corrpick_state.h; the panes only show them.
#pragma once

#include <FL/Fl_Group.H>

#include <string>

#include "pages/corrpick/corrpick_logic.h"
#include "pages/corrpick/corrpick_state.h"
#include "pages/extraction/result_pane.h"

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Round_Button;
class Fl_Spinner;
class Fl_Widget;
class KorvexInpFile;
class KorvexOutFile;
class KorvexValueInput;
struct PageLoad;

class KorvexCorrelationPickingLeft : public Fl_Group {
public:
    KorvexCorrelationPickingLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexCorrelationPickingLeft() override;
    int handle(int event) override;

    static void specialMicrographFileFunction_cb(Fl_Widget*, void* left);
    static void specialReferencesFileFunction_cb(Fl_Widget*, void* left);
    static void fileBrowserButton_cb(Fl_Widget* button, void* left);
    static void parallelRadioButton_cb(Fl_Widget* button, void* left);
    // Selects the parallel (true) or the single-processor radio and runs its callback.
    void mpi(bool on);

    Fl_Box* micrographSpecialBox = nullptr;
    Fl_Box* referencesSpecialBox = nullptr;
    KorvexInpFile* inputMicrograph = nullptr;
    Fl_Button* inputMicrographBrowseButton = nullptr;
    KorvexInpFile* inputReferences = nullptr;
    Fl_Button* inputReferencesBrowseButton = nullptr;
    KorvexOutFile* outputCorrelationImages = nullptr;
    KorvexOutFile* outputAllParticles = nullptr;
    KorvexOutFile* outputGoodParticles = nullptr;
    KorvexOutFile* outputFinalParticles = nullptr;
    Fl_Group* mpiGroup = nullptr;
    Fl_Spinner* mpiNodes = nullptr;
    Fl_Round_Button* mpiParallelisation = nullptr;
    Fl_Round_Button* mpiSingleProcessor = nullptr;
};

class KorvexCorrelationPickingMiddle : public Fl_Group {
public:
    KorvexCorrelationPickingMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexCorrelationPickingMiddle() override;
    int handle(int event) override;

    static void resizeMicrographsButton_cb(Fl_Widget*, void* middle);
    static void resizeMicrographsSummingParameterValue_cb(Fl_Widget*, void* middle);
    static void resizeMicrographsReset_cb(Fl_Widget* button, void* middle);
    static void resizeMicrographsRunButton_cb(Fl_Widget* button, void* middle);
    static void filterMicrographsButton_cb(Fl_Widget*, void* middle);
    static void filterMicrographsCutOffValue_cb(Fl_Widget*, void* middle);
    static void filterMicrographsReset_cb(Fl_Widget* button, void* middle);
    static void filterMicrographsRunButton_cb(Fl_Widget* button, void* middle);
    static void rotSymmReferencesButton_cb(Fl_Widget* button, void* middle);
    static void rotSymmReferencesSpinner_cb(Fl_Widget*, void* middle);
    static void objectParameters_cb(Fl_Widget* field, void* middle);
    static void findParticles_cb(Fl_Widget*, void* middle);
    static void locations_ctrl_cb(Fl_Widget*, void* middle);
    static void findParticlesReset_cb(Fl_Widget* button, void* middle);
    static void findParticlesRunButton_cb(Fl_Widget* button, void* middle);
    static void runAllButton_cb(Fl_Widget* button, void* middle);
    static void loadFromProjectFile_cb(Fl_Widget*, void* middle);

    // The run options: {1, L, L} for a test location, {2, F, T} for a range, {0, 0, 0} for all.
    LocationRange findParticles() const;
    bool dumpToProjectFile(const char* runButtonName);
    // Group 0 the full load with its replay; 1 to 4 the groups of the "Default" resets.
    bool loadFromProjectFile(int resetGroup);
    // The run availability as the widgets hold it, and back.
    RunAvailability availability() const;
    void apply(const RunAvailability& a);

    Fl_Check_Button* resizeMicrographsButton = nullptr;
    Fl_Group* resizeMicrographsGroup = nullptr;
    Fl_Spinner* resizeMicrographsSummingParameterValue = nullptr;
    Fl_Button* resizeMicrographsAutomaticButton = nullptr;
    Fl_Button* resizeMicrographsDefaultButton = nullptr;
    Fl_Button* resizeMicrographsRunButton = nullptr;
    Fl_Check_Button* filterMicrographsButton = nullptr;
    Fl_Group* filterMicrographsGroup = nullptr;
    KorvexValueInput* filterMicrographsCutOffValue = nullptr;
    Fl_Button* filterMicrographsAutomaticButton = nullptr;
    Fl_Button* filterMicrographsDefaultButton = nullptr;
    Fl_Button* filterMicrographsRunButton = nullptr;
    Fl_Round_Button* rotSymmReferencesButton_1 = nullptr;
    Fl_Round_Button* rotSymmReferencesButton_2 = nullptr;
    Fl_Group* rotSymmReferencesGroup = nullptr;
    Fl_Spinner* rotSymmReferencesSpinner = nullptr;
    KorvexValueInput* objectParameters_1 = nullptr;
    KorvexValueInput* objectParameters_2 = nullptr;
    KorvexValueInput* objectParameters_3 = nullptr;
    KorvexValueInput* objectParameters_4 = nullptr;
    Fl_Round_Button* findParticlesButton_1 = nullptr;
    Fl_Spinner* locParticles_1 = nullptr;
    Fl_Round_Button* findParticlesButton_2 = nullptr;
    Fl_Spinner* locParticles_21 = nullptr;
    Fl_Spinner* locParticles_22 = nullptr;
    Fl_Round_Button* findParticlesButton_3 = nullptr;
    Fl_Button* findParticlesAutomaticButton = nullptr;
    Fl_Button* findParticlesDefaultButton = nullptr;
    Fl_Button* findParticlesRunButton = nullptr;
    Fl_Button* runAllButton = nullptr;
    bool micrographsResized = false;
};

// The micrograph shown in the "Input micrograph" tab (empty when none); the extraction marks the
// particles on it.
struct CorrelationPickingInput {
    std::string micrograph;
};
extern CorrelationPickingInput pickCorrelationPickingInput;

extern KorvexCorrelationPickingLeft* pickCorrelationPickingLeftBox;
extern KorvexCorrelationPickingMiddle* pickCorrelationPickingMiddleBox;
extern KorvexPickParticlesRight* pickCorrelationPickingRightBox;

// The pane makers of the page table.
Fl_Group* makeCorrelationPickingLeft(int x, int y, int w, int h);
Fl_Group* makeCorrelationPickingMiddle(int x, int y, int w, int h);
Fl_Group* makeCorrelationPickingRight(int x, int y, int w, int h);

// The page's values as its widgets hold them (the defaults while no page is built).
CorrelationSettings correlationPageSettings();
CorrelationPageValues correlationPageValues();

void KorvexCorrelationPickingResetValues(bool useDefault, int resetGroup);
void KorvexCorrelationPickingGetObjectParamtersFromHeader();
void KorvexCorrelationPickingShowInputMicrographFile();
void KorvexCorrelationPickingDeactivateExtractParticlesGroup();
void KorvexCorrelationPickingDeactivateFurtherPolishingGroup();
// The "Filtered micrograph" and "Correlation image" tabs into the tabs or back into the holder.
void showFiltered(bool show);
void showCorrelation(bool show);

// The runs; with `loadOnly` their replays from the result keys. True when the results are shown
// (in the Spawn and Script run modes: the job trailer's result).
bool KorvexCorrelationPickingRunResize(Fl_Widget* button, bool loadOnly);
bool KorvexCorrelationPickingRunFilter(Fl_Widget* button, bool loadOnly);
bool KorvexCorrelationPickingRunAll(Fl_Widget* button, bool loadOnly);
bool KorvexCorrelationPickingRunExtractParticles(Fl_Widget* button, bool loadOnly);
bool KorvexCorrelationPickingLoadRunExtractParticles(bool);
bool KorvexCorrelationPickingRunRemoveParticles(Fl_Widget* button, bool loadOnly);
bool KorvexCorrelationPickingLoadRunRemoveParticles(bool);
bool KorvexCorrelationPickingLoadExtractParticles(const std::string& runName);
bool KorvexCorrelationPickingLoadRemoveParticles(const std::string& runName);

// The page's Load (bound to the Load button when the page shows).
const PageLoad& correlationPageLoad();
