// Wizard page 23, the stand-alone FSC page (the page of the FSC mode): the input files of the
// chosen mode on the left, the mode and volcmp's parameters in the middle, the input volumes and
// the FSC curves on the right. Its logic is standalone_logic.h; these panes only show it.
#pragma once

#include "pages/fsc/fsc_plot.h"
#include "pages/fsc/standalone_logic.h"

#include <FL/Fl_Group.H>

#include <string>
#include <vector>

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Counter;
class Fl_Menu_Button;
class Fl_Round_Button;
class Fl_Tabs;
class Fl_Value_Input;
class KorvexGallery;
class KorvexInpFile;
class KorvexOutFile;
class KorvexValueInput;

constexpr int kFscStandalonePage = 23;

// The galleries of one volume file, one per volume, and the "3D volume" counter.
struct FSCGalleryStruct {
    std::vector<KorvexGallery*> galleries;
    Fl_Counter* counter = nullptr;
};

// One input file row: label, Import, Browse and the field.
struct FscInputRow {
    Fl_Group* group = nullptr;
    Fl_Box* label = nullptr;
    Fl_Button* importButton = nullptr;
    Fl_Button* browseButton = nullptr;
    KorvexInpFile* field = nullptr;
};

class KorvexVolcmpCorrelationStandaloneLeft : public Fl_Group {
public:
    KorvexVolcmpCorrelationStandaloneLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexVolcmpCorrelationStandaloneLeft() override;
    int handle(int event) override;

    static void specialFunction3D_cb(Fl_Widget* hook, void* field);
    static void inputFileImportButton_cb(Fl_Widget* button, void* field);
    static void inputFileBrowseButton_cb(Fl_Widget* button, void* field);

    Fl_Box* hookBox = nullptr;
    Fl_Group* subVolumesGroup = nullptr;
    FscInputRow subVolumes;
    Fl_Group* twoVolumesGroup = nullptr;
    FscInputRow first, second;
    Fl_Group* oneReferenceGroup = nullptr;
    FscInputRow volume, reference;
    Fl_Group* pltGroup = nullptr;
    KorvexOutFile* pltOutput = nullptr;
    Fl_Group* csvGroup = nullptr;
    KorvexOutFile* csvOutput = nullptr;

    // Moves the output groups below the input group shown.
    void placeOutputs();
};

class KorvexVolcmpCorrelationStandaloneMiddle : public Fl_Group {
public:
    KorvexVolcmpCorrelationStandaloneMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexVolcmpCorrelationStandaloneMiddle() override;
    int handle(int event) override;

    static void ModeOfOperationButton_cb(Fl_Widget* button, void* middle);
    static void anisotropicCurvesButton_cb(Fl_Widget* button, void* middle);
    static void anisotropicCurves_cb(Fl_Widget* button, void* middle);
    static void pointgroupSymmetryMenuButton_cb(Fl_Widget* menu, void* middle);
    static void FSCResetButton_cb(Fl_Widget* button, void* middle);
    static void FSCRunButton_cb(Fl_Widget* button, void* middle);

    Fl_Round_Button* modeButtons[5] = {};   // in the order of fscModes()
    Fl_Check_Button* anisotropicButton = nullptr;
    Fl_Group* viewsGroup = nullptr;
    Fl_Round_Button* sideViewsButton = nullptr;
    Fl_Round_Button* topViewsButton = nullptr;
    Fl_Menu_Button* pointGroupButton = nullptr;
    KorvexValueInput* nField = nullptr;
    KorvexValueInput* fillDegree = nullptr;
    Fl_Value_Input* voxelSize = nullptr;
    Fl_Button* automaticButton = nullptr;
    Fl_Button* defaultButton = nullptr;
    Fl_Button* runButton = nullptr;
    bool firstShow = true;

    // The mode checked (Sequential when none is).
    FscMode mode() const;
    // Checks the mode's button and shows its inputs and tabs, as a press does.
    void chooseMode(FscMode mode);
    // Sets the point-group label as a choice of the menu does.
    void choosePointGroup(const std::string& label);
};

// One tab set of the right pane: its gallery tabs with their galleries, and the curve tabs.
struct FscTabSet {
    Fl_Tabs* tabs = nullptr;
    Fl_Group* galleryTabs[2] = {};
    FSCGalleryStruct galleries[2];
    Fl_Group* halfBitTab = nullptr;
    Fl_Group* sigmaTab = nullptr;
    FSCPlotStruct plots;
};

class KorvexVolcmpCorrelationStandaloneRight : public Fl_Group {
public:
    KorvexVolcmpCorrelationStandaloneRight(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexVolcmpCorrelationStandaloneRight() override;

    static void SubVolumesTabs_cb(Fl_Widget* tabs, void* right);
    static void TwoVolumesTabs_cb(Fl_Widget* tabs, void* right);
    static void OneReferenceTabs_cb(Fl_Widget* tabs, void* right);

    FscTabSet subVolumes, twoVolumes, oneReference;
    // The tab set of a mode.
    FscTabSet& setOf(FscMode mode);
};

extern KorvexVolcmpCorrelationStandaloneLeft* volcmpCorrelationStandaloneLeftBox;
extern KorvexVolcmpCorrelationStandaloneMiddle* volcmpCorrelationStandaloneMiddleBox;
extern KorvexVolcmpCorrelationStandaloneRight* volcmpCorrelationStandaloneRightBox;

// The page's values as the panes hold them, and back into the panes.
StandaloneValues standalonePageValues();
void showStandaloneValues(const StandaloneValues& v);

void setKorvexVolcmpCorrelationStandaloneTabs();
// Reloads the page from "_volcmp.dff" in the working directory; 0 while the panes are missing.
int resetVolcmpStandaloneValues(bool useDefaults);
// The run of the Run button (and its Abort); true when the curves are shown.
bool FSCRunStandalone(Fl_Widget* runButton);
void korvexVolcmpCorrelationStandaloneShowFiles(KorvexInpFile* field);
// Rebuilds the galleries of one file in the tab group.
void korvexVolcmpCorrelationStandaloneShowVolume(const std::string& file, Fl_Group* tab, FSCGalleryStruct& galleries,
                                                 Fl_Callback* counterCallback, void* counterData);
bool korvexVolcmpCorrelationStandaloneShowPlots(const std::string& pltPath);
void FSCStandaloneVolumeSync();
void FSC3DVolumeStandalone_cb(Fl_Widget* counter, void* galleryStruct);
void FSCStandaloneVolumeCounter_cb(Fl_Widget* counter, void* plotStruct);

Fl_Group* makeVolcmpCorrelationStandaloneLeft(int x, int y, int w, int h);
Fl_Group* makeVolcmpCorrelationStandaloneMiddle(int x, int y, int w, int h);
Fl_Group* makeVolcmpCorrelationStandaloneRight(int x, int y, int w, int h);
