// The MSA and classification pages: the refinement page (18) and the page of aligned particle
// images (20), twins of three panes each. The widgets show the values of the pages' rules
// (msa_logic.h) and call them; the runs the pages start come through a table of run functions
// per page (msaAndClassificationRuns, msaAndClassification2Runs).
#pragma once

#include "pages/common/msa_run_answers.h"
#include "pages/common/msa_widgets.h"
#include "pages/common/page_keys.h"
#include "pages/common/rerun_menu.h"
#include "pages/common/run_cycle.h"
#include "shell/watchers.h"

#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Button.H>

#include <functional>
#include <string>
#include <vector>

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Menu_Button;
class Fl_Radio_Round_Button;
class Fl_Tabs;
class Fl_Value_Input;
class Fl_Widget;
class KorvexGallery;
class KorvexInpFile;
class KorvexOutFile;
class KorvexSpinner;
class KorvexValueInput;

// ---------------------------------------------------------------- the file pane

class MsaFilePane : public Fl_Group {
public:
    MsaFilePane(int page, int x, int y, int w, int h, const char* label);
    ~MsaFilePane() override;
    int handle(int event) override;

    // The field with the particle images the page classifies.
    KorvexInpFile* particleField() const;

    const int page;   // 18 or 20
    Fl_Box* specialParticleImagesFunctionBox = nullptr;   // refinement page only
    Fl_Box* specialFunctionBox = nullptr;
    // the refinement page's inputs
    Fl_Box* input3DLabel = nullptr;
    Fl_Button* input3DButton = nullptr;
    KorvexInpFile* input3D = nullptr;
    Fl_Box* inputClassAveragesLabel = nullptr;
    Fl_Button* inputClassAveragesButton = nullptr;
    KorvexInpFile* inputClassAverages = nullptr;
    Fl_Box* inputParticlesLabel = nullptr;
    Fl_Button* inputParticlesButton = nullptr;
    KorvexInpFile* inputParticles = nullptr;
    Fl_Box* inputOriginalLabel = nullptr;
    Fl_Button* inputOriginalButton = nullptr;
    KorvexInpFile* inputOriginal = nullptr;
    // the aligned-particles page's input
    Fl_Box* inputAlignedParticlesLabel = nullptr;
    Fl_Button* inputAlignedParticlesButton = nullptr;
    KorvexInpFile* inputAlignedParticles = nullptr;
    Fl_Box* outputFilesLabel = nullptr;
    KorvexOutFile* outputMSAEigenimages = nullptr;
    KorvexOutFile* outputAllClassAverages = nullptr;
    KorvexOutFile* outputClassAveragesAfterRemove = nullptr;
    KorvexOutFile* outputMovedParticles = nullptr;   // refinement page only
    KorvexOutFile* outputExtractedClassAverages = nullptr;
    Fl_Group* mpiGroup = nullptr;
    Fl_Box* mpiLabel = nullptr;
    Fl_Radio_Round_Button* mpiParallelisation = nullptr;
    Fl_Radio_Round_Button* mpiSingle = nullptr;
    KorvexSpinner* mpiNodes = nullptr;
    Fl_Group* scratchGroup = nullptr;
    Fl_Box* scratchLabel = nullptr;
    Fl_Radio_Round_Button* mpiUseLocalFile = nullptr;
    Fl_Radio_Round_Button* mpiNoLocalFile = nullptr;
    KorvexOutFile* mpiLocalFileName = nullptr;
    Fl_Box* scratchFileLabel = nullptr;

    static void inputFileButton_cb(Fl_Widget*, void* field);
    static void parallelRadioButton_cb(Fl_Widget*, void* pane);
    static void localNameButton_cb(Fl_Widget*, void* pane);
    static void specialFunction_cb(Fl_Widget*, void* pane);
    static void specialParticleImagesFunction_cb(Fl_Widget*, void* pane);
};

class KorvexMSAandClassificationLeft : public MsaFilePane {
public:
    KorvexMSAandClassificationLeft(int x, int y, int w, int h, const char* label = nullptr);
};

class KorvexMSAandClassification2Left : public MsaFilePane {
public:
    KorvexMSAandClassification2Left(int x, int y, int w, int h, const char* label = nullptr);
};

// The input-name records: each input's text when the page was last shown, or the value its
// project key held when the field was empty.
struct msaAndClassificationInputFiles {
    std::string last3DVolume, classAverages, particles, originalParticles;
};
struct msaAndClassification2InputFiles {
    std::string particles;
};
extern msaAndClassificationInputFiles msaAndClassificationInput;
extern msaAndClassification2InputFiles msaAndClassification2Input;

// ---------------------------------------------------------------- the parameter pane

class MsaParameterPane : public Fl_Group {
public:
    MsaParameterPane(int page, int x, int y, int w, int h, const char* label);
    ~MsaParameterPane() override;
    int handle(int event) override;
    // The rows' groups keep their rows where the layout puts them: a window of another size lays
    // the rows out anew, in proportion to the pane.
    void resize(int x, int y, int w, int h) override;

    MsaMaskFields maskFields() const;

    const int page;
    Fl_Group* contentGroup = nullptr;
    KorvexSpinner* msaClassificationNumberBox = nullptr;
    Fl_Box* alignmentHeading = nullptr;                       // refinement page only
    KorvexValueInput* alignClassAveragesShiftBox = nullptr;   // refinement page only
    KorvexValueInput* alignClassAveragesAngleBox = nullptr;   // refinement page only
    Fl_Check_Button* hermitianImagesButton = nullptr;
    Fl_Group* ringMaskGroup = nullptr;
    KorvexValueInput* msaInnerRadius = nullptr;
    KorvexValueInput* msaOuterRadius = nullptr;
    Fl_Group* spatialMaskGroup = nullptr;
    Fl_Check_Button* msaCentreMaskButton = nullptr;
    Fl_Radio_Round_Button* msaCircularButton = nullptr;
    Fl_Radio_Round_Button* msaRectangleButton = nullptr;
    Fl_Group* circleGroup = nullptr;
    Fl_Value_Input* msaCircularCenterX = nullptr;
    Fl_Value_Input* msaCircularCenterY = nullptr;
    Fl_Value_Input* msaCircularRadius = nullptr;
    Fl_Group* rectangleGroup = nullptr;
    Fl_Group* sizeGroup = nullptr;
    Fl_Value_Input* msaRectangleWidth = nullptr;
    Fl_Value_Input* msaRectangleHeight = nullptr;
    Fl_Group* cornerGroup = nullptr;
    Fl_Value_Input* msaRectangleTopX = nullptr;
    Fl_Value_Input* msaRectangleTopY = nullptr;
    Fl_Value_Input* msaRectangleBottomX = nullptr;
    Fl_Value_Input* msaRectangleBottomY = nullptr;
    Fl_Group* lowerSectionsGroup = nullptr;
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
    Fl_Group* classAveragesGroup = nullptr;
    Fl_Group* fractionGroup = nullptr;
    KorvexValueInput* classAveragesFractionBox = nullptr;
    Fl_Group* automaskGroup = nullptr;
    Fl_Check_Button* automaskButton = nullptr;
    Fl_Group* automaskThresholdGroup = nullptr;
    KorvexValueInput* automaskThreshold = nullptr;
    Fl_Check_Button* classAveragesRemoveButton = nullptr;
    Fl_Group* removalCriteriaGroup = nullptr;
    Fl_Check_Button* classAveragesRemoveButton1 = nullptr;
    KorvexSpinner* classAveragesRemoveButton1Box = nullptr;
    Fl_Check_Button* classAveragesRemoveButton2 = nullptr;
    Fl_Check_Button* classAveragesRemoveButton3 = nullptr;
    Fl_Group* sigmaGroup = nullptr;
    KorvexValueInput* classAveragesRemoveButton3Box = nullptr;
    Fl_Check_Button* bandpassFilterClassAveragesButton = nullptr;
    Fl_Group* cutGroup = nullptr;
    KorvexValueInput* bandpassFilterClassAveragesLow = nullptr;
    KorvexValueInput* bandpassFilterClassAveragesHigh = nullptr;
    Fl_Box* fillerBox = nullptr;   // below the sections while hermitian images are on
    Fl_Button* automaticButton = nullptr;
    Fl_Button* defaultButton = nullptr;
    Fl_Button* msaClassificationRunAllButton = nullptr;
    Fl_Menu_Button* msaClassificationReRunMenuButton = nullptr;

    static void msaClassificationNumberBox_cb(Fl_Widget*, void* pane);
    static void alignClassAveragesShiftBox_cb(Fl_Widget*, void* pane);
    static void alignClassAveragesAngleBox_cb(Fl_Widget*, void* pane);
    static void msaInnerRadius_cb(Fl_Widget*, void* pane);
    static void msaOuterRadius_cb(Fl_Widget*, void* pane);
    static void hermitianImagesButton_cb(Fl_Widget*, void* pane);
    static void msaCentreMaskButton_cb(Fl_Widget*, void* pane);
    static void msaMask_cb(Fl_Widget*, void* pane);
    static void msaMaskUpdate_cb(Fl_Widget*, void* pane);
    static void msa_cb(Fl_Widget*, void* pane);
    static void msaEigenimagesBox_cb(Fl_Widget*, void* pane);
    static void classification_cb(Fl_Widget*, void* pane);
    static void classificationEigenimagesBox_cb(Fl_Widget*, void* pane);
    static void classificationClassesBox_cb(Fl_Widget*, void* pane);
    static void classAveragesFractionBox_cb(Fl_Widget*, void* pane);
    static void automaskButton_cb(Fl_Widget*, void* pane);
    static void automaskThreshold_cb(Fl_Widget*, void* pane);
    static void classAveragesRemoveButton_cb(Fl_Widget*, void* pane);
    static void bandpassFilterClassAveragesButton_cb(Fl_Widget*, void* pane);
    static void bandpassFilterClassAverages_cb(Fl_Widget*, void* pane);
    static void msaClassificationReset_cb(Fl_Widget*, void* pane);
    static void msaClassificationRunAllButton_cb(Fl_Widget*, void* pane);
    static void msaClassificationReRunMenuButton_cb(Fl_Widget*, void* pane);
    static void msaClassificationReRunProgram_cb(void* pane);   // the picked re-run, from a timer

    // Lays the rows out for the mask block shown: the sections below it, all rows drawn closer
    // together so that they end above the buttons.
    void relayout();

private:
    // A row at its place in the unscaled layout: from the pane's top, or from the top of the
    // lower sections.
    struct Row {
        Fl_Widget* widget;
        int y, h;
        bool lower;
        bool container;   // a group whose rows are placed on their own
        int x, w;         // from the pane's left edge, as built
    };
    template <class W>
    W* place(W* w, int y, int h, bool lower, bool container = false) {
        rows_.push_back({w, y, h, lower, container, w->x() - builtX_, w->w()});
        return w;
    }
    std::vector<Row> rows_;
    int builtX_ = 0, builtW_ = 1, builtH_ = 1;   // the pane as built
};

// The re-run menu: while a re-run's program runs it reads "Abort", and a press stops the program
// instead of opening the menu.
class KorvexMSAandClassificationMenuButton : public ReRunMenuButton {
public:
    using ReRunMenuButton::ReRunMenuButton;
};

class KorvexMSAandClassificationMiddle : public MsaParameterPane {
public:
    KorvexMSAandClassificationMiddle(int x, int y, int w, int h, const char* label = nullptr);
};

class KorvexMSAandClassification2Middle : public MsaParameterPane {
public:
    KorvexMSAandClassification2Middle(int x, int y, int w, int h, const char* label = nullptr);
    KorvexSpinner*& msaClassificationNumber = msaClassificationNumberBox;   // its page-key word here
};

// ---------------------------------------------------------------- the gallery pane

class MsaGalleryPane : public Fl_Group {
public:
    MsaGalleryPane(int page, int x, int y, int w, int h, const char* label);
    ~MsaGalleryPane() override;

    // Makes the gallery of `tab` the one that takes marks: 1, or 0 for a tab without a gallery.
    // The galleries of the other class-average tabs stop marking: their marks go, and a click on
    // them tells where to mark.
    int setMarkable(Fl_Group* tab);

    const int page;
    Fl_Box* wizardBox = nullptr;
    Fl_Group* holderGroup = nullptr;
    Fl_Tabs* galleryTabs = nullptr;
    Fl_Group* inputParticlesTab = nullptr;
    Fl_Group* movedParticlesTab = nullptr;   // refinement page only
    Fl_Group* eigenimagesTab = nullptr;
    Fl_Group* allClassAveragesTab = nullptr;
    Fl_Group* classAveragesAfterRemoveTab = nullptr;
    Fl_Group* filteredClassAveragesTab = nullptr;
    Fl_Group* extractedClassAveragesTab = nullptr;
    Fl_Group* selectGroup = nullptr;
    Fl_Box* selectFrame = nullptr;
    Fl_Box* polishingLabel = nullptr;
    Fl_Box* hintBox = nullptr;
    Fl_Button* selectButton = nullptr;
    Fl_Button* useAllButton = nullptr;
    KorvexWatchDog watchDog;

    static void galleryTabs_cb(Fl_Widget* tabs, void* pane);
    static void useAllButton_cb(Fl_Widget*, void* pane);
    static void selectButton_cb(Fl_Widget* button, void* pane);
    static void wizardBox_cb(Fl_Widget* box, void*);
};

class KorvexMSAandClassificationRight : public MsaGalleryPane {
public:
    KorvexMSAandClassificationRight(int x, int y, int w, int h, const char* label = nullptr);
};

class KorvexMSAandClassification2Right : public MsaGalleryPane {
public:
    KorvexMSAandClassification2Right(int x, int y, int w, int h, const char* label = nullptr);
};

extern KorvexMSAandClassificationLeft* msaAndClassificationLeftBox;
extern KorvexMSAandClassificationMiddle* msaAndClassificationMiddleBox;
extern KorvexMSAandClassificationRight* msaAndClassificationRightBox;
extern KorvexMSAandClassification2Left* msaAndClassification2LeftBox;
extern KorvexMSAandClassification2Middle* msaAndClassification2MiddleBox;
extern KorvexMSAandClassification2Right* msaAndClassification2RightBox;

Fl_Group* makeMSAandClassificationLeft(int x, int y, int w, int h);
Fl_Group* makeMSAandClassificationMiddle(int x, int y, int w, int h);
Fl_Group* makeMSAandClassificationRight(int x, int y, int w, int h);
Fl_Group* makeMSAandClassification2Left(int x, int y, int w, int h);
Fl_Group* makeMSAandClassification2Middle(int x, int y, int w, int h);
Fl_Group* makeMSAandClassification2Right(int x, int y, int w, int h);

// The runs of a page, each given its button and the load-only flag. Until a run is built its
// entry tells the user so and fails.
struct MsaRuns {
    std::function<bool(Fl_Widget* button, bool loadOnly)> runAll;     // (velquist, then) brenvik
    std::function<bool(Fl_Widget* button, bool loadOnly)> bandpass;   // band-pass filter of the class averages
    std::function<bool(Fl_Widget* button, int item)> reRun;           // an item of the re-run menu
    std::function<bool(Fl_Widget* button, bool loadOnly)> extract;    // the marked class averages as the final ones
    std::function<bool(bool loadOnly)> useAll;                        // all class averages as the final ones
    std::function<bool()> load;                                       // the Load button: the last run back
    // The stored parameters put over a reset ("Default"); empty: nothing is stored yet.
    std::function<bool()> loadParameters;
};
MsaRuns& msaAndClassificationRuns();
MsaRuns& msaAndClassification2Runs();

// The refinement page's operations; those of the aligned-particles page carry a "2".
bool msaAndClassificationPresetMSAMaskValues(void* = nullptr);
void msaAndClassificationDrawMSAMask();
void msaAndClassificationUpdateRunButtons(bool classification, bool removeBad, bool bandpass);
void KorvexMSAandClassificationDeactivateSelectGroup();
void msaAndClassificationDisplayInputParticlesFile();
bool resetMSAAndClassificationValues(bool restoreUserValues);

bool msaAndClassification2PresetMSAMaskValues(void* = nullptr);
void msaAndClassification2DrawMSAMask();
void msaAndClassification2UpdateRunButtons(bool classification, bool removeBad, bool bandpass);
void KorvexMSAandClassification2DeactivateSelectGroup();
void msaAndClassification2DisplayInputParticlesFile();
bool resetMSAAndClassification2Values(bool restoreUserValues);

// How often a page's mask preset has changed its fields (for checks of the drawing's hold).
long msaPresetCount(int page);

// ---------------------------------------------------------------- the runs (msa_page_runs.cpp)

// What the runs of a page use of the shell (tests put their own in place).
RunServices& msaRunServices(int page);

// The run settings as the page's widgets hold them.
MsaRunSettings msaRunSettings(int page);

// "Run all" of the page; a press of the re-run menu button re-runs the classification only.
bool msaRunAll(int page, Fl_Widget* button, bool loadOnly);
// The removal of bad class averages.
bool msaRunRemoveOnly(int page, Fl_Widget* button, bool loadOnly);
// The band-pass filter of the class averages; true at once while the filter is off.
bool msaRunBandpass(int page, Fl_Widget* button, bool loadOnly);

// The final class averages: the marked ones of the markable gallery copied out by plintor (the
// marker file beside the source), or all of them ("Use all"); both hand them to the 3D pages. The
// restore brings the marks of the marker file back and shows the extraction again.
bool msaExtractRun(int page, Fl_Widget* button, bool loadOnly);
bool msaUseAllRun(int page, bool loadOnly);
bool msaLoadExtracted(int page);

// A re-run from the menu: 0 the classification, 1 the removal, each followed by the band-pass
// step; 2 the band-pass step alone.
bool msaReRun(int page, Fl_Widget* menu, int item);

// The page's entries for the run name, in ordinal order (48 on the refinement page, 43 on the
// other), and their store in one locked rewrite; the Load button comes on after a good store.
PageKeyWriter msaDumpEntries(int page, const std::string& runName);
bool msaDump(int page, const std::string& runName);

// The load: the page's widgets from its entries in the dump's order (the option buttons' callbacks
// fired), then, unless `valuesOnly`, the stored run replayed in load-only mode. `valuesOnly` leaves
// the input fields (and on the aligned-particles page the MSA number) as they are and replays
// nothing. False at the first required entry that is missing, or when the replay fails.
bool msaLoadFromProjectFile(int page, bool valuesOnly);

// The wizard's hand-off: Next opens "How to continue?" (the refinement page after a good run, both
// pages once the final class averages exist); the aligned-particles page's block refuses Next and
// Back until then. The window itself, with the page's choices.
void msaAddHandlerToWizard(int page);
void msaDisallowContinueWizard(int page);
void msaShowContinueWindow(int page);

// The eigenimage watcher's callback: the gallery of the eigenimages as soon as they exist.
void KorvexMSAandClassificationWatchDog_cb(const std::string& key, int firstCall);
void KorvexMSAandClassification2WatchDog_cb(const std::string& key, int firstCall);
