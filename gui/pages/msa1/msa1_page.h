// The first MSA page (page 14): its three panes and the operations its runs use on them. The
// widgets show the values of the page's rules (msa1_logic.h) and call them; the runs the page
// starts come through a table of run functions (firstMSAandClassificationRuns).
#pragma once

#include "pages/common/page_load.h"
#include "pages/common/rerun_menu.h"
#include "pages/common/run_cycle.h"
#include "pages/common/scaled_rows.h"
#include "pages/msa1/msa1_answers.h"
#include "shell/watchers.h"
#include "shell/wrapped_tabs.h"

#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Button.H>

#include <functional>
#include <string>
#include <vector>

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Radio_Round_Button;
class Fl_Scroll;
class Fl_Tabs;
class Fl_Value_Input;
class Fl_Widget;
class KorvexGallery;
class KorvexInpFile;
class KorvexOutFile;
class KorvexSpinner;
class KorvexValueInput;

class KorvexFirstMSAandClassificationLeft : public Fl_Group {
public:
    KorvexFirstMSAandClassificationLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexFirstMSAandClassificationLeft() override;
    int handle(int event) override;

    Fl_Box* specialParticleImagesFunction = nullptr;
    Fl_Box* specialFunction = nullptr;
    KorvexInpFile* inputFile = nullptr;
    Fl_Button* inputBrowse = nullptr;
    Fl_Group* originalFileGroup = nullptr;
    KorvexInpFile* inputOriginalFile = nullptr;
    Fl_Button* originalBrowse = nullptr;
    Fl_Group* outputBlock = nullptr;
    Fl_Group* hiddenOutputGroup = nullptr;
    Fl_Group* outputFileGroup = nullptr;
    KorvexOutFile* msaEigenimagesFile = nullptr;
    KorvexOutFile* allClassAveragesFile = nullptr;
    KorvexOutFile* alignedClassAveragesFile = nullptr;
    KorvexOutFile* movedParticlesFile = nullptr;
    KorvexOutFile* classAveragesAfterRemoveFile = nullptr;
    KorvexOutFile* finalClassAveragesFile = nullptr;
    std::vector<KorvexOutFile*> outputFiles;   // the six fields in their fixed order
    Fl_Group* parallelGroup = nullptr;
    Fl_Radio_Round_Button* mpiParallelisation = nullptr;
    Fl_Radio_Round_Button* parallelNo = nullptr;
    KorvexSpinner* mpiNodes = nullptr;
    Fl_Group* scratchGroup = nullptr;
    Fl_Radio_Round_Button* mpiUseLocalFile = nullptr;
    Fl_Radio_Round_Button* scratchNo = nullptr;
    KorvexOutFile* mpiLocalFileName = nullptr;

    static void inputFileButton_cb(Fl_Widget*, void* field);
    static void parallelRadioButton_cb(Fl_Widget*, void* pane);
    static void localNameButton_cb(Fl_Widget*, void* pane);
    static void specialParticleImagesFunction_cb(Fl_Widget*, void* pane);
    static void specialFunction_cb(Fl_Widget*, void* pane);
};

// The re-run menu: while it is labelled "Abort" a press aborts at once, without opening the menu.
class KorvexFirstMSAandClassificationMenuButton : public ReRunMenuButton {
public:
    using ReRunMenuButton::ReRunMenuButton;
};

class KorvexFirstMSAandClassificationMiddle : public Fl_Group {
public:
    KorvexFirstMSAandClassificationMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexFirstMSAandClassificationMiddle() override;
    int handle(int event) override;
    // The mask block scales with the pane; the parameter rows follow it (relayoutParameters).
    void resize(int x, int y, int w, int h) override;

    Fl_Check_Button* hermitianImagesButton = nullptr;
    Fl_Group* msaRingMaskGroup = nullptr;
    KorvexValueInput* msaInnerRadius = nullptr;
    KorvexValueInput* msaOuterRadius = nullptr;
    Fl_Group* msaMaskGroup = nullptr;
    Fl_Check_Button* msaCentreMaskButton = nullptr;
    Fl_Group* msaMaskShapeGroup = nullptr;
    Fl_Radio_Round_Button* msaCircularButton = nullptr;
    Fl_Radio_Round_Button* msaRectangleButton = nullptr;
    Fl_Group* msaCircularGroup = nullptr;
    Fl_Value_Input* msaCircularCenterX = nullptr;
    Fl_Value_Input* msaCircularCenterY = nullptr;
    Fl_Value_Input* msaCircularRadius = nullptr;
    Fl_Group* msaRectangleGroup = nullptr;
    Fl_Group* msaRectangleSizeGroup = nullptr;
    Fl_Value_Input* msaRectangleWidth = nullptr;
    Fl_Value_Input* msaRectangleHeight = nullptr;
    Fl_Group* msaRectangleCornerGroup = nullptr;
    Fl_Value_Input* msaRectangleTopX = nullptr;
    Fl_Value_Input* msaRectangleBottomX = nullptr;
    Fl_Value_Input* msaRectangleTopY = nullptr;
    Fl_Value_Input* msaRectangleBottomY = nullptr;

    Fl_Scroll* msaParameterGroup = nullptr;   // scrolls where its rows reach below it
    ScaledRows parameterRows;          // the rows of msaParameterGroup as built
    int builtW = 1, builtH = 1;        // the pane as built
    Fl_Group* msaGroup = nullptr;
    Fl_Radio_Round_Button* msaModulationButton = nullptr;
    Fl_Radio_Round_Button* msaEuclidianButton = nullptr;
    KorvexSpinner* msaEigenimagesBox = nullptr;
    KorvexSpinner* msaIterationsBox = nullptr;
    Fl_Group* classificationGroup = nullptr;
    Fl_Radio_Round_Button* classificationHACButton = nullptr;
    Fl_Radio_Round_Button* classificationKmeansButton = nullptr;
    KorvexSpinner* classificationEigenimagesBox = nullptr;
    KorvexSpinner* classificationClassesBox = nullptr;
    Fl_Group* classAveragesFractionGroup = nullptr;
    KorvexValueInput* classAveragesFractionBox = nullptr;
    Fl_Group* automaskGroup = nullptr;
    Fl_Check_Button* automaskButton = nullptr;
    Fl_Group* automaskThresholdGroup = nullptr;
    KorvexValueInput* automaskThreshold = nullptr;
    Fl_Check_Button* alignClassAveragesButton = nullptr;
    Fl_Check_Button* refineCheckButton = nullptr;
    KorvexSpinner* refineIterationsBox = nullptr;
    Fl_Check_Button* finallyRemoveClassAveragesButton = nullptr;
    Fl_Group* finallyRemoveClassAveragesGroup = nullptr;
    Fl_Check_Button* finallyRemoveClassAveragesButton1 = nullptr;
    KorvexSpinner* finallyRemoveClassAveragesButton1Box = nullptr;
    Fl_Check_Button* finallyRemoveClassAveragesButton2 = nullptr;
    Fl_Check_Button* finallyRemoveClassAveragesButton3 = nullptr;
    Fl_Group* finallyRemoveClassAveragesSigmaGroup = nullptr;
    KorvexValueInput* finallyRemoveClassAveragesButton3Box = nullptr;
    Fl_Check_Button* bandpassFilterClassAveragesButton = nullptr;
    Fl_Group* bandpassFilterClassAveragesGroup = nullptr;
    KorvexValueInput* bandpassFilterClassAveragesLow = nullptr;
    KorvexValueInput* bandpassFilterClassAveragesHigh = nullptr;
    bool alignmentDone = false;
    Fl_Button* automaticButton = nullptr;
    Fl_Button* defaultButton = nullptr;
    KorvexFirstMSAandClassificationMenuButton* msaClassificationReRunMenuButton = nullptr;
    Fl_Button* msaClassificationRunAllButton = nullptr;
    bool msaClassificationDone = false;
    bool firstShow = true;

    static void hermitianImagesButton_cb(Fl_Widget*, void* pane);
    static void msaCentreMaskButton_cb(Fl_Widget*, void* pane);
    static void msaMask_cb(Fl_Widget*, void* pane);
    static void msaMaskUpdate_cb(Fl_Widget*, void* pane);
    static void msa_cb(Fl_Widget*, void* pane);
    static void msaEigenimagesBox_cb(Fl_Widget*, void* pane);
    static void msaIterationsBox_cb(Fl_Widget*, void* pane);
    static void classification_cb(Fl_Widget*, void* pane);
    static void classificationSettings_cb(Fl_Widget*, void* pane);
    static void automaskButton_cb(Fl_Widget*, void* pane);
    static void closeSelection_cb(Fl_Widget*, void* pane);
    static void alignClassAveragesButton_cb(Fl_Widget*, void* pane);
    static void refineCheckButton_cb(Fl_Widget*, void* pane);
    static void finallyRemoveClassAveragesButton_cb(Fl_Widget*, void* pane);
    static void bandpassFilterClassAveragesButton_cb(Fl_Widget*, void* pane);
    static void msaClassificationReset_cb(Fl_Widget*, void* pane);
    static void msaClassificationRunAllButton_cb(Fl_Widget*, void* pane);
};

class KorvexFirstMSAandClassificationRight : public Fl_Group {
public:
    KorvexFirstMSAandClassificationRight(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexFirstMSAandClassificationRight() override;

    Fl_Tabs* parkedTabs = nullptr;
    WrappedTabs* galleryTabs = nullptr;   // its row wraps: every result tab readable at once
    Fl_Group* inputParticlesTab = nullptr;
    Fl_Group* movedParticlesTab = nullptr;
    Fl_Group* msaEigenimagesTab = nullptr;
    Fl_Group* allClassAveragesTab = nullptr;
    Fl_Group* alignedClassAveragesTab = nullptr;
    Fl_Group* classAveragesAfterRemoveTab = nullptr;
    Fl_Group* filteredClassAveragesTab = nullptr;
    Fl_Group* finalClassAveragesTab = nullptr;
    std::vector<Fl_Group*> galleryTabList;   // the eight tab groups in their fixed order
    Fl_Group* selectGroup = nullptr;
    Fl_Button* selectButton = nullptr;
    Fl_Button* useAllButton = nullptr;
    KorvexWatchDog watchDog;

    static void galleryTabs_cb(Fl_Widget* tabs, void* pane);
    // Puts the page's tab groups that lie in `tabs` into their fixed order.
    void sortTabs(Fl_Tabs* tabs);
    // Makes the gallery of `tab` markable; false when the tab has none.
    bool setMarkable(Fl_Group* tab);
    static void selectButton_cb(Fl_Widget*, void* pane);
    static void useAllButton_cb(Fl_Widget*, void* pane);
};

extern KorvexFirstMSAandClassificationLeft* firstMSAandClassificationLeftBox;
extern KorvexFirstMSAandClassificationMiddle* firstMSAandClassificationMiddleBox;
extern KorvexFirstMSAandClassificationRight* firstMSAandClassificationRightBox;

// The page's panes as its own code reaches them; all three are there once the page is built.
namespace msa1 {
inline KorvexFirstMSAandClassificationLeft* leftPane() { return firstMSAandClassificationLeftBox; }
inline KorvexFirstMSAandClassificationMiddle* middlePane() { return firstMSAandClassificationMiddleBox; }
inline KorvexFirstMSAandClassificationRight* rightPane() { return firstMSAandClassificationRightBox; }
inline bool panes() { return leftPane() && middlePane() && rightPane(); }
}  // namespace msa1

Fl_Group* makeFirstMSAandClassificationLeft(int x, int y, int w, int h);
Fl_Group* makeFirstMSAandClassificationMiddle(int x, int y, int w, int h);
Fl_Group* makeFirstMSAandClassificationRight(int x, int y, int w, int h);

// The runs of the page, each given its button and the load-only flag (msa1_run.h); tests put
// their own in place.
struct Msa1Runs {
    std::function<bool(Fl_Widget* button, bool loadOnly)> runAll;    // MSA and classification, then the rest
    std::function<bool(Fl_Widget* button, bool loadOnly)> refine;    // alignment of the class averages
    std::function<bool(Fl_Widget* button, bool loadOnly)> removal;   // removal of bad class averages
    std::function<bool(Fl_Widget* button, bool loadOnly)> bandpass;  // band-pass filter of the class averages
    std::function<bool(Fl_Widget* button, bool loadOnly)> extract;   // the marked class averages as the final ones
    std::function<bool(bool loadOnly)> useAll;                       // all class averages as the final ones
    // The stored parameters put over a reset ("Default"); empty: nothing is stored yet.
    std::function<bool()> loadParameters;
};
Msa1Runs& firstMSAandClassificationRuns();
// What the page's Abort uses of the shell (tests put their own in place).
RunServices& firstMSAandClassificationServices();

// Empties a result tab (its gallery, its link, and the gallery in every list of coupled ones).
void firstMSAandClassificationClearTab(Fl_Group* tab);

// Shown pane operations.
void firstMSAandClassificationSortOutputFiles();
bool firstMSAandClassificationPresetMSAMaskValues(void* = nullptr);
void firstMSAandClassificationDrawMSAMask();
// How often the mask preset has run (a counter for checks of the drawing).
long firstMSAandClassificationPresetCount();
bool resetFirstMSAandClassificationValues(bool fromProject);
void presetFirstMSAandClassificationAlignValues(bool);
void firstMSAandClassificationUpdateRunButtons(bool classification, bool alignment, bool removal, bool bandpass);
void msaClassificationReRunMenuButton_cb(Fl_Widget* menuButton, void* middlePane);
void msaClassificationReRunProgram_cb(void* middlePane);
void firstMSAandClassificationDeactivateSelectGroup();
void KorvexFirstMSAandClassificationWatchDog_stop();

void firstMSAandClassificationToggleMovedParticleImagesGallery(bool show);
void firstMSAandClassificationToggleMsaEigenimagesGallery(bool show);
void firstMSAandClassificationToggleAllClassAveragesGallery(bool show);
void firstMSAandClassificationToggleAlignedClassAveragesGallery(bool show);
void firstMSAandClassificationToggleClassAveragesAfterRemoveGallery(bool show);
void firstMSAandClassificationToggleSelectedClassAveragesGallery(bool show);
void firstMSAandClassificationToggleAllGalleries(bool show);
bool firstMSAandClassificationDisplayInputFile(void* = nullptr);
void KorvexFirstMSAandClassificationMoveOutputGroup();
void KorvexFirstMSAandClassificationEnableWarning();
void KorvexFirstMSAandClassificationDisableWarning();

// ---- the page's side of its runs (msa1_page_runs.cpp) ----

// The run buttons' entry points: the runs of msa1_run.h on the page's port.
bool KorvexFirstMSAandClassificationRunAll(Fl_Widget* button, bool loadOnly);
bool KorvexFirstMSAandClassificationRefine(Fl_Widget* button, bool loadOnly);
bool KorvexFirstMSAandClassificationTolvane(Fl_Widget* button, bool loadOnly);
bool KorvexFirstMSAandClassificationBandpassFilter(Fl_Widget* button, bool loadOnly);
bool KorvexFirstMSAandClassificationExtractParticlesRun(Fl_Widget* button, bool loadOnly);
bool KorvexFirstMSAandClassificationUseAllParticlesRun(bool loadOnly);
bool KorvexFirstMSAandClassificationLoadExtractedParticles(void* = nullptr);

// The live eigenimages while brenvik writes them (the watcher's callback; both arguments unused).
void KorvexFirstMSAandClassificationWatchDog_cb(const std::string& key, int first);
// Arms the Right pane's watcher on "0340_LAST_EIGENIMAGES" (first look after the first-look time,
// then every watcher interval; a call at the first look).
void firstMSAandClassificationArmWatcher();

// What the runs read of the panes now.
Msa1Settings firstMSAandClassificationSettings();

// The page's entries: the dump of every run (46 entries, the run name last) and the load, with
// parameters only (the "Default" reset) or full (the Load button: the input fields too, then the
// stored run replayed).
bool firstMSAandClassificationDump(const std::string& runName);
bool firstMSAandClassificationLoad(bool parametersOnly, std::string* run = nullptr);
const PageLoad& firstMSAandClassificationPageLoad();
