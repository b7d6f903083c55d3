// Wizard page 16, "3D Reconstruction - Random Start-Up": the left pane (one input per mode, the
// two outputs, the parallel run), the middle pane (the mode, one parameter group per mode, the
// surface threshold, the reset and run buttons, the re-run menu) and the right pane (the result
// tabs, the two choice groups and the page's six watchers). The values and rules live in
// startup_logic.h.
#pragma once

#include "pages/common/page_load.h"
#include "pages/common/scaled_rows.h"
#include "pages/startup3d/startup_logic.h"
#include "pages/volumes/input_pane.h"
#include "pages/volumes/pane_rows.h"
#include "pages/volumes/result_pane.h"
#include "shell/watchers.h"

#include <FL/Fl_Group.H>

#include <atomic>
#include <string>
#include <vector>

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Counter;
class Fl_Round_Button;
class Fl_Spinner;
class Fl_Tabs;
class Fl_Widget;
class KorvexGallery;
class KorvexInpFile;
class KorvexOutFile;
class KorvexSpinner;
class KorvexValueInput;

class Korvex3DReconstructionStartUpLeft : public DarmeskInputPane {
public:
    Korvex3DReconstructionStartUpLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~Korvex3DReconstructionStartUpLeft() override;
    int handle(int event) override;

    Fl_Box* specialFunctionBox = nullptr;
    Fl_Group* inputMultiple3DGroup = nullptr;
    KorvexInpFile* inputMultiple3D = nullptr;
    Fl_Group* inputSingle3DGroup = nullptr;
    KorvexInpFile* inputSingle3D = nullptr;
    KorvexOutFile* outputVolumeFile = nullptr;
    KorvexOutFile* outputSurfaceViewsFile = nullptr;

    static void specialFunction_cb(Fl_Widget* w, void* pane);
    static void inputFileButton_cb(Fl_Widget* w, void* field);
};

// The widgets of one mode's parameter group (numberOf3Ds only in Multiple 3Ds).
struct StartupGroupWidgets {
    Fl_Check_Button* prepareClassAveragesButton = nullptr;
    Fl_Group* prepareClassAveragesGroup = nullptr;
    KorvexValueInput* lowCut = nullptr;
    KorvexValueInput* highCut = nullptr;
    Fl_Check_Button* restrictEulerAnglesButton = nullptr;
    Fl_Group* restrictEulerAnglesGroup = nullptr;
    Fl_Round_Button* first3DOnly = nullptr;
    Fl_Round_Button* all3DVolumes = nullptr;
    KorvexValueInput* alpha = nullptr;
    KorvexValueInput* alphaPlusMinus = nullptr;
    KorvexValueInput* beta = nullptr;
    KorvexValueInput* betaPlusMinus = nullptr;
    KorvexValueInput* angularIncrement = nullptr;
    KorvexValueInput* betaStayAway = nullptr;
    KorvexSpinner* startupIterations = nullptr;
    KorvexSpinner* numberOf3Ds = nullptr;
    KorvexValueInput* hamming = nullptr;
    KorvexValueInput* objectSize = nullptr;
    Fl_Check_Button* filterHFCutButton = nullptr;
    Fl_Group* filterHFCutGroup = nullptr;
    KorvexValueInput* filterHFCut = nullptr;
    Fl_Check_Button* autoMaskingButton = nullptr;
    Fl_Group* autoMaskingGroup = nullptr;
    KorvexValueInput* lowpassParameter = nullptr;
    KorvexValueInput* threshold = nullptr;
    Fl_Check_Button* refinementOptionsButton = nullptr;
    Fl_Group* refinementOptionsGroup = nullptr;
    KorvexSpinner* iterations = nullptr;
    KorvexSpinner* anchorSets = nullptr;
    Fl_Check_Button* ignoreErrar = nullptr;
    Fl_Check_Button* ignoreErr3d = nullptr;
    Fl_Check_Button* alignToReprojections = nullptr;

    StartupGroup values() const;
    // The values into the widgets, without callbacks (the caller settles the sub-groups).
    void show(const StartupGroup& g) const;
    // Each sub-group active with its switch.
    void settle() const;
};

class Korvex3DReconstructionStartUpMiddle : public Fl_Group {
public:
    Korvex3DReconstructionStartUpMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~Korvex3DReconstructionStartUpMiddle() override;
    int handle(int event) override;
    // The rows are laid out in the pane's proportion (as built at the built size).
    void resize(int x, int y, int w, int h) override;

    std::atomic<bool> single3DRunDone{false};
    std::atomic<bool> multiple3DRunDone{false};
    bool resetOnFirstShow = true;

    Fl_Group* startupModeGroup = nullptr;
    Fl_Round_Button* startupModeMultiple3DButton = nullptr;
    Fl_Round_Button* startupModeSingle3DButton = nullptr;
    Fl_Group* multiple3DStartupGroup = nullptr;
    Fl_Group* single3DStartupGroup = nullptr;
    StartupGroupWidgets multiple3DStartup;   // the widgets of multiple3DStartupGroup
    StartupGroupWidgets single3DStartup;     // the widgets of single3DStartupGroup
    Fl_Group* surfaceViewsGroup = nullptr;
    KorvexValueInput* surfaceViewsThresholdValue = nullptr;
    Fl_Group* threeDButtonGroup = nullptr;
    Fl_Button* automaticButton = nullptr;
    Fl_Button* defaultButton = nullptr;
    Fl_Button* threeDRunAllButton = nullptr;
    Korvex3DReconstructionStartUpMenuButton* threeDReRunMenuButton = nullptr;
    Fl_Group* parameterGroup = nullptr;
    ScaledRows parameterRows;   // the rows of parameterGroup as built

    // The group of a widget of either parameter group (null: neither).
    const StartupGroupWidgets* groupOf(const Fl_Widget* w) const;
    bool singleShown() const;

    static void startupModeRadioButton_cb(Fl_Widget* w, void* pane);
    static void groupSwitch_cb(Fl_Widget* w, void* pane);      // band-pass, masking, refinement
    static void restrictEulerAngles_cb(Fl_Widget* w, void* pane);
    static void volumes_cb(Fl_Widget* w, void* pane);          // First / All 3D volumes
    static void clampedValue_cb(Fl_Widget* w, void* pane);     // angles, increment, stay-away
    static void filterHFCutButton_cb(Fl_Widget* w, void* pane);
    static void alignToReprojections_cb(Fl_Widget* w, void* pane);
    static void parameterChanged_cb(Fl_Widget* w, void* pane); // every other value
    static void threeDReset_cb(Fl_Widget* w, void* pane);
    static void threeDRunAllButton_cb(Fl_Widget* w, void* pane);
    static void threeDReRunMenuButton_cb(Fl_Widget* w, void* pane);
    static void threeDReRunProgram_cb(void* pane);

    // The values as the widgets hold them (the inputs and MPI choice from the left pane), and back.
    StartupSettings settings() const;
    void show(const StartupSettings& s);
    // The menu as the button shows it, and back.
    RerunMenu rerunMenu() const;
    void apply(const RerunMenu& m);

    // The page keys: every widget with the run's name, and back (type 0 all and the replay of the
    // run, 1 the Multiple 3Ds group, 2 the Single 3D group, 4 both and the parallel run). The dump
    // is false, after the alert, when a text cannot be kept or the project file cannot be written.
    bool dumpToProjectFile(const char* runButtonName);
    bool loadFromProjectFile(int type);
    // The restore of a load without its replay: the stored run's name in `run` (type 0 only).
    bool restoreFromProjectFile(int type, std::string& run);
};

class Korvex3DReconstructionStartUpRight : public DarmeskResultPane {
public:
    Korvex3DReconstructionStartUpRight(int x, int y, int w, int h, const char* label = nullptr);
    ~Korvex3DReconstructionStartUpRight() override;
    int handle(int event) override;

    Fl_Group* multiple3DCheckGroup = nullptr;
    Fl_Button* multiple3DNextButton = nullptr;
    Fl_Button* multiple3DRedoButton = nullptr;
    Fl_Button* multiple3DOtherClassAveragesButton = nullptr;
    Fl_Group* single3DCheckGroup = nullptr;
    Fl_Button* single3DNextButton = nullptr;
    Fl_Button* single3DRedoButton = nullptr;
    Fl_Button* single3DOtherClassAveragesButton = nullptr;

    static void triggerNextButton_cb(Fl_Widget* w, void* pane);
    static void triggerExtractPage_cb(Fl_Widget* w, void* pane);
    static void timer_cb(void* choice);
    static void multiple3DRedoButton_cb(Fl_Widget* w, void* pane);
    static void single3DRedoButton_cb(Fl_Widget* w, void* pane);
};

extern Korvex3DReconstructionStartUpLeft* threeDReconstructionStartUpLeftBox;
extern Korvex3DReconstructionStartUpMiddle* threeDReconstructionStartUpMiddleBox;
extern Korvex3DReconstructionStartUpRight* threeDReconstructionStartUpRightBox;

// The per-volume galleries of "3D sections" and "3D surface views" and their volume counters.
extern std::vector<KorvexGallery*> threeDReconstructionStartUp3DVolumeGallery;
extern std::vector<KorvexGallery*> threeDReconstructionStartUp3DSurfaceGallery;
extern Fl_Counter* threeDReconstructionStartUp3DVolumeGalleryCounter;
extern Fl_Counter* threeDReconstructionStartUp3DSurfaceGalleryCounter;

// The pane makers of the page table.
Fl_Group* make3DReconstructionStartUpLeft(int x, int y, int w, int h);
Fl_Group* make3DReconstructionStartUpMiddle(int x, int y, int w, int h);
Fl_Group* make3DReconstructionStartUpRight(int x, int y, int w, int h);

// The page's free functions.
bool resetThreeDReconstructionStartUpValues(bool fromPreviousRun, int part);
void threeDReconstructionStartUpUpdateRunButtons(bool lowPass, bool masking, bool surfaceViews);
void threeDReconstructionStartUpToggleMultipleSingleExtractViews(int views);
void Korvex3DReconstructionStartUpClearGalleries();
bool threeDReconstructionStartUpUpdateOutputFileNames(void* data);
// Arms the right pane's watchers as a run does (the key watchers too for a refinement run), and
// disarms the six of them.
void threeDReconstructionStartUpArmWatchers(bool refinement);
void threeDReconstructionStartUpStopWatchers();
// The page's Load: the full restore, then the replay of the stored run.
const PageLoad& startupPageLoad();

// The run's side of the page (startup_display.cpp), on the port of startup_run.h.
// One press of `button` ("Run all" or a redo), or with `loadOnly` the replay of the stored run.
bool Korvex3DReconstructionStartUpRunAll(Fl_Widget* button, bool loadOnly);

// The surface-view recalculations, from the re-run menu (`button`) or replayed by a load.
bool Korvex3DReconstructionStartUpRecalculate(Recalculation which, Fl_Widget* button, bool loadOnly);
bool Korvex3DReconstructionStartUpRecalculateSurfaceViews(Fl_Widget* button, bool loadOnly);
bool Korvex3DReconstructionStartUpRecalculateMaskAndSurfaceViews(Fl_Widget* button, bool loadOnly);
bool Korvex3DReconstructionStartUpRecalculateFilterMaskAndSurfaceViews(Fl_Widget* button, bool loadOnly);
