// Wizard page 17, "3D Reconstruction - Anchor Set Refinement": the left pane (the class averages
// and the last volumes, the three outputs, the parallel run), the middle pane (the mode, the
// iteration rows, one parameter group per mode, the surface threshold, the reset and run buttons,
// the re-run menu) and the right pane (the result tabs, the page's six watchers and the hand-over
// to the how-to-continue chooser). The values and rules live in refine_logic.h, the page keys in
// refine_state.h, the run in refine_run.h (which this page gives its port, refine_display.cpp).
#pragma once

#include "pages/common/page_load.h"
#include "pages/common/scaled_rows.h"
#include "pages/refine3d/refine_logic.h"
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

class Korvex3DReconstructionLeft : public DarmeskInputPane {
public:
    Korvex3DReconstructionLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~Korvex3DReconstructionLeft() override;
    int handle(int event) override;

    Fl_Box* specialFunctionBox = nullptr;
    Fl_Box* special3DFunctionBox = nullptr;
    KorvexInpFile* input = nullptr;
    Fl_Box* input3DLabel = nullptr;
    KorvexInpFile* input3D = nullptr;
    Fl_Button* input3DFileButton = nullptr;
    KorvexOutFile* outputReprojectionsFile = nullptr;
    KorvexOutFile* outputVolumeFile = nullptr;
    KorvexOutFile* outputSurfaceViewsFile = nullptr;

    // "Yes" (on) or "No" as the only set radio, its callback run.
    void mpi(bool on);

    static void specialFunction_cb(Fl_Widget* w, void* pane);
    static void special3DFunction_cb(Fl_Widget* w, void* pane);
    static void inputFileButton_cb(Fl_Widget* w, void* field);
};

// The re-run menu: a press on "Abort" runs its callback instead of opening the menu.
class Korvex3DReconstructionMenuButton : public Korvex3DReconstructionStartUpMenuButton {
public:
    using Korvex3DReconstructionStartUpMenuButton::Korvex3DReconstructionStartUpMenuButton;
};

// The widgets of one mode's parameter group (the rows marked "Multiple 3Ds only" null in Single 3D).
struct RefineGroupWidgets {
    KorvexSpinner* anchorSets = nullptr;
    Fl_Check_Button* restrictEulerAnglesButton = nullptr;
    Fl_Group* restrictEulerAnglesGroup = nullptr;
    KorvexValueInput* alpha = nullptr;
    KorvexValueInput* alphaPlusMinus = nullptr;
    KorvexValueInput* beta = nullptr;
    KorvexValueInput* betaPlusMinus = nullptr;
    KorvexValueInput* angularIncrement = nullptr;
    KorvexSpinner* minimalNumberOf3Ds = nullptr;      // Multiple 3Ds only
    KorvexSpinner* minFractionPer3D = nullptr;        // Multiple 3Ds only
    KorvexValueInput* hamming = nullptr;
    KorvexValueInput* objectSize = nullptr;
    Fl_Check_Button* filterHFCutButton = nullptr;
    Fl_Group* filterHFCutGroup = nullptr;
    KorvexValueInput* filterHFCut = nullptr;
    KorvexValueInput* bandLow = nullptr;
    KorvexValueInput* bandHigh = nullptr;
    KorvexValueInput* lowpassParameter = nullptr;
    KorvexValueInput* threshold = nullptr;
    Fl_Check_Button* alignToReprojections = nullptr;
    Fl_Check_Button* excludeClassAveragesButton = nullptr;
    Fl_Group* excludeClassAveragesGroup = nullptr;
    Fl_Check_Button* arErrorButton = nullptr;
    Fl_Check_Button* threeDErrorButton = nullptr;
    KorvexValueInput* percentage = nullptr;
    Fl_Check_Button* withinEachButton = nullptr;      // Multiple 3Ds only
    Fl_Box* withinEachLabel = nullptr;                // Multiple 3Ds only
    KorvexValueInput* withinEachIterations = nullptr; // Multiple 3Ds only
    KorvexSpinner* iterations = nullptr;              // the iteration rows above the group
    KorvexSpinner* firstIteration = nullptr;

    RefineGroup values() const;
    // The values into the widgets, without callbacks.
    void show(const RefineGroup& g) const;
    // Each row group active as its switch says.
    void settle() const;
};

class Korvex3DReconstructionMiddle : public Fl_Group {
public:
    Korvex3DReconstructionMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~Korvex3DReconstructionMiddle() override;
    int handle(int event) override;
    // The rows are laid out in the pane's proportion (as built at the built size).
    void resize(int x, int y, int w, int h) override;

    std::atomic<bool> single3DRunDone{false};
    std::atomic<bool> multiple3DRunDone{false};
    bool resetOnFirstShow = true;

    Fl_Group* refineModeGroup = nullptr;
    Fl_Round_Button* refineModeButton_1 = nullptr;   // "Multiple 3Ds"
    Fl_Round_Button* refineModeButton_2 = nullptr;   // "Single 3D"
    Fl_Group* single3DIterationsGroup = nullptr;
    Fl_Group* multiple3DIterationsGroup = nullptr;
    KorvexSpinner* number3DVolumesSpinner = nullptr;
    Fl_Group* multiple3DRefineGroup = nullptr;
    Fl_Group* single3DRefineGroup = nullptr;
    RefineGroupWidgets multiple3DRefine;
    RefineGroupWidgets single3DRefine;
    Fl_Group* surfaceViewsGroup = nullptr;
    KorvexValueInput* surfaceViewsThresholdValue = nullptr;
    Fl_Group* threeDButtonGroup = nullptr;
    Fl_Button* automaticButton = nullptr;
    Fl_Button* defaultButton = nullptr;
    Fl_Button* threeDRunAllButton = nullptr;
    Korvex3DReconstructionMenuButton* threeDReRunMenuButton = nullptr;
    Fl_Group* parameterGroup = nullptr;
    ScaledRows parameterRows;   // the rows of parameterGroup as built (the multiple mode's)

    bool singleSet() const;
    const RefineGroupWidgets& shownGroup() const { return singleSet() ? single3DRefine : multiple3DRefine; }
    const RefineGroupWidgets* groupOf(const Fl_Widget* w) const;

    // The values as the widgets hold them (the inputs and the parallel row from the left pane), and
    // back (without callbacks; the mode is left as it is).
    RefineSettings settings() const;
    void show(const RefineSettings& s);
    // The widgets of the mode set shown: groups, labels, the surface group's place.
    void showMode(bool single);
    // The surface views 5 below the shown mode's group (across where the rows' layout put them).
    void placeSurfaceViews();

    static void refineModeRadioButton_cb(Fl_Widget* w, void* pane);
    static void restrictEulerAnglesButton_cb(Fl_Widget* w, void* pane);
    static void restrictEulerAngles_cb(Fl_Widget* w, void* pane);   // the clamp of the four angles
    static void filterHFCutButton_cb(Fl_Widget* w, void* pane);     // and "Refinements within each 3D volume"
    static void excludeClassAveragesButton_cb(Fl_Widget* w, void* pane);
    static void errorButton_cb(Fl_Widget* w, void* pane);
    static void parameterChanged_cb(Fl_Widget* w, void* pane);
    static void threeDReset_cb(Fl_Widget* w, void* pane);
    static void threeDRunAllButton_cb(Fl_Widget* w, void* pane);
    static void threeDReRunMenuButton_cb(Fl_Widget* w, void* pane);
    static void threeDReRunProgram_cb(void* pane);

    // The 58 page keys with the run's name, and their load (types as in refine_state.h). The dump
    // is false, after the alert, when a text cannot be kept or the project file cannot be written
    // (nothing of the page is then stored).
    bool dumpToProjectFile(const char* runButtonName);
    bool loadFromProjectFile(int type);
    // The restore of a load without its replay: the stored run's name in `run` (full load only).
    bool restoreFromProjectFile(int type, std::string& run);
};

class Korvex3DReconstructionRight : public DarmeskResultPane {
public:
    Korvex3DReconstructionRight(int x, int y, int w, int h, const char* label = nullptr);
    ~Korvex3DReconstructionRight() override;
    int handle(int event) override;

    Fl_Box* wizardBox = nullptr;

    static void wizardBox_cb(Fl_Widget* w, void* data);
};

// The panes of the "Refine it all" page, which the frame never builds.
class KorvexRefineItAllLeft : public Fl_Group {
public:
    KorvexRefineItAllLeft(int x, int y, int w, int h);
};
class KorvexRefineItAllMiddle : public Fl_Group {
public:
    KorvexRefineItAllMiddle(int x, int y, int w, int h);
};
class KorvexRefineItAllRight : public Fl_Group {
public:
    KorvexRefineItAllRight(int x, int y, int w, int h);
};

extern Korvex3DReconstructionLeft* threeDReconstructionLeftBox;
extern Korvex3DReconstructionMiddle* threeDReconstructionMiddleBox;
extern Korvex3DReconstructionRight* threeDReconstructionRightBox;

// The per-volume galleries of "3D sections" and "3D surface views" and their volume counters.
extern std::vector<KorvexGallery*> threeDReconstruction3DVolumeGallery;
extern std::vector<KorvexGallery*> threeDReconstruction3DSurfaceGallery;
extern Fl_Counter* threeDReconstruction3DVolumeGalleryCounter;
extern Fl_Counter* threeDReconstruction3DSurfaceGalleryCounter;

// The pane makers of the page table.
Fl_Group* make3DReconstructionLeft(int x, int y, int w, int h);
Fl_Group* make3DReconstructionMiddle(int x, int y, int w, int h);
Fl_Group* make3DReconstructionRight(int x, int y, int w, int h);

// The page's free functions.
// The reset: 1 Multiple 3Ds, 2 Single 3D, 3 the first show (with the parallel row), 0 neither;
// with `fromProjectFile` the last run's values restored after the automatic ones.
bool resetThreeDReconstructionValues(bool fromProjectFile, int mode);
void threeDReconstructionUpdateRunButtons(bool filter, bool masking, bool surfaceViews);
// An input changed (true: the class averages): the outputs emptied, the mode from the volumes,
// the class-average tab rebuilt.
void threeDReconstructionUpdateOutputFileNames(bool classAveragesChanged);
// The class averages' labels for the mode.
void threeDReconstructionRef3D(bool multiple);
// The tabs of the run emptied (all but "Class averages").
void Korvex3DReconstructionClearGalleries();
// Disarms the six watchers of the right pane.
void threeDReconstructionStopWatchers();
// Next opens the how-to-continue chooser.
void Korvex3DReconstructionAddHandlerToWizard();
// The page's Load: the full restore, then the replay of the stored run.
const PageLoad& refinePageLoad();

// The run's side of the page (refine_display.cpp): one press of `button` ("Run all"), or with
// `loadOnly` the replay of the stored run.
bool Korvex3DReconstructionRunAll(Fl_Widget* button, bool loadOnly);

// The results of the last run into the result pane: false (with the alert) when a result is
// missing or unreadable.
bool Korvex3DReconstructionShowResults();

// The surface-view recalculations, from the re-run menu (`button`) or replayed by a load.
bool Korvex3DReconstructionRecalculate(Recalculation which, Fl_Widget* button, bool loadOnly);
bool Korvex3DReconstructionRecalculateSurfaceViews(Fl_Widget* button, bool loadOnly);
bool Korvex3DReconstructionRecalculateMaskAndSurfaceViews(Fl_Widget* button, bool loadOnly);
bool Korvex3DReconstructionRecalculateFilterMaskAndSurfaceViews(Fl_Widget* button, bool loadOnly);
