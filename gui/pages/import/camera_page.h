// Wizard page 3, "Camera Correction": the left pane (the file fields, Browse and, in the
// camera-correction mode, Export), the middle pane (method, mode, micrograph and camera statistics,
// the run buttons) and the right pane (the result tabs). The rules live in camera_*.h beside this
// file; the panes only show them and call them.
#pragma once

#include "pages/import/camera_logic.h"
#include "pages/import/camera_state.h"

#include <FL/Fl_Group.H>

#include <string>

class Ca_LinePoint;
class Fl_Box;
class Fl_Button;
class Fl_Round_Button;
class Fl_Spinner;
class Fl_Tabs;
class Fl_Widget;
class KorvexInpFile;
class KorvexOutFile;
class KorvexPlot;
struct PageLoad;

class KorvexCameraCorrectionLeft : public Fl_Group {
public:
    KorvexCameraCorrectionLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexCameraCorrectionLeft() override;
    int handle(int event) override;

    Fl_Group* inputMicrographGroup = nullptr;
    KorvexInpFile* inputMicrograph = nullptr;
    Fl_Button* inputMicrographFileButton = nullptr;
    Fl_Group* inputCameraAverageGroup = nullptr;
    KorvexInpFile* inputCameraAverage = nullptr;
    Fl_Button* inputCameraAverageFileButton = nullptr;
    Fl_Group* outputCameraAverageGroup = nullptr;
    KorvexOutFile* outputCameraAverage = nullptr;
    Fl_Button* exportCameraAverageButton = nullptr;
    Fl_Group* inputCameraSigmaGroup = nullptr;
    KorvexInpFile* inputCameraSigma = nullptr;
    Fl_Button* inputCameraSigmaFileButton = nullptr;
    Fl_Group* outputCameraSigmaGroup = nullptr;
    KorvexOutFile* outputCameraSigma = nullptr;
    Fl_Button* exportCameraSigmaButton = nullptr;
    Fl_Group* outputCameraCorrectedGroup = nullptr;
    KorvexOutFile* outputCameraCorrected = nullptr;
    Fl_Button* exportCameraCorrectedButton = nullptr;
    Fl_Group* inputGainReferenceGroup = nullptr;
    KorvexInpFile* inputGainReference = nullptr;
    Fl_Button* inputGainReferenceFileButton = nullptr;
    Fl_Group* outputGainCorrectedGroup = nullptr;
    KorvexOutFile* outputGainCorrected = nullptr;
    Fl_Button* exportGainCorrectedButton = nullptr;

    // The group of one of the file groups the layout names.
    Fl_Group* group(CameraFileGroup g) const;

    static void specialFunction_cb(Fl_Widget* field, void* pane);
    static void inputMicrographFileButton_cb(Fl_Widget* button, void* browseData);
    static void exportFileButton_cb(Fl_Widget* button, void* outputField);
    static void outputFile_cb(Fl_Widget* input, void* outputData);

private:
    struct BrowseData {
        KorvexCameraCorrectionLeft* pane;
        Fl_Button* button;
        KorvexInpFile* field;
    };
    struct OutputData {
        KorvexCameraCorrectionLeft* pane;
        Fl_Button* exportButton;
        KorvexOutFile* field;
    };
    BrowseData browse_[4] = {};
    OutputData outputs_[4] = {};
};

class KorvexCameraCorrectionMiddle : public Fl_Group {
public:
    KorvexCameraCorrectionMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexCameraCorrectionMiddle() override;
    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;

    Fl_Group* methodGroup = nullptr;
    Fl_Round_Button* cameraNormalization = nullptr;
    Fl_Group* modeGroup = nullptr;
    Fl_Round_Button* measureAndCorrect1Button = nullptr;   // "Measure"
    Fl_Round_Button* measureAndCorrect2Button = nullptr;   // "Correct"
    Fl_Round_Button* measureAndCorrect3Button = nullptr;   // "Measure and Correct"
    Fl_Round_Button* gainCorrection = nullptr;
    Fl_Group* micrographStatisticsGroup = nullptr;
    Fl_Button* calculateStatisticsButton = nullptr;
    Fl_Button* useFromHeaderButton = nullptr;
    Fl_Group* findCameraStatisticsGroup = nullptr;
    Fl_Round_Button* findCameraStatistics1Button = nullptr;   // "Use all micrographs"
    Fl_Round_Button* findCameraStatistics2Button = nullptr;   // "Ignore outliers"
    Fl_Group* sigmaGroup = nullptr;
    Fl_Box* minimumSigmaLabel = nullptr;
    Fl_Spinner* findCameraStatisticsMinSigma = nullptr;
    Fl_Box* maximumSigmaLabel = nullptr;
    Fl_Spinner* findCameraStatisticsMaxSigma = nullptr;
    Fl_Button* cameraCorrectionRunButton = nullptr;
    Fl_Button* gainCorrectionRunButton = nullptr;
    bool RunCameraCorrection = false;
    bool firstShow = true;
    bool laidOut = false;   // the widgets laid out for the method and mode once

    CameraMode Mode() const;
    CameraMethod method() const;

    static void modeButtons_cb(Fl_Widget* w, void* pane);
    static void measureAndCorrect_cb(Fl_Widget* w, void* pane);
    static void findCameraStatisticsButtons_cb(Fl_Widget* w, void* pane);
    static void findCameraStatisticsSigma_cb(Fl_Widget* spinner, void* pane);
    static void micrographStatisticsButton_cb(Fl_Widget* w, void* pane);
    static void cameraCorrectionRunButton_cb(Fl_Widget* w, void* pane);
    static void gainCorrectionRunButton_cb(Fl_Widget* w, void* pane);

    void dumpToProjectFile(const char* runButtonName);
    // The widgets from the page keys in the load's order; the stored run's name.
    bool restoreFromProjectFile(std::string& run);
    // The Load button's press: the restore, then the stored run replayed without halvorn.
    bool loadFromProjectFile();

    // The run button placed 10 below the camera-statistics group or below the method group.
    void placeRunButton();
};

class KorvexCameraCorrectionRight : public Fl_Group {
public:
    KorvexCameraCorrectionRight(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexCameraCorrectionRight() override;
    int handle(int event) override;

    Fl_Tabs* displayTabs = nullptr;
    Fl_Tabs* hiddenTabs = nullptr;
    Fl_Group* inputMicrographsTab = nullptr;
    Fl_Group* micrographStatisticsTab = nullptr;
    Fl_Group* cameraStatisticsTab = nullptr;
    Fl_Group* cameraCorrectedTab = nullptr;
    Fl_Group* averageTab = nullptr;
    Fl_Group* sigmaTab = nullptr;
    Fl_Group* gainTab = nullptr;
    Fl_Group* gainCorrectedTab = nullptr;

    Fl_Group* tab(CameraTab t) const;
    // The tab of a group of the right pane (the input tab for any other group).
    CameraTab tabOf(const Fl_Widget* group) const;
    static void displayTabs_cb(Fl_Widget* tabs, void* pane);
};

extern KorvexCameraCorrectionLeft* cameraCorrectionLeftBox;
extern KorvexCameraCorrectionMiddle* cameraCorrectionMiddleBox;
extern KorvexCameraCorrectionRight* cameraCorrectionRightBox;
extern KorvexPlot* cameraCorrectionOutlierPlot;
extern Ca_LinePoint* cameraCorrectionOutlierPlot_1;
extern Ca_LinePoint* cameraCorrectionOutlierPlot_2;

// The page's values as its widgets hold them (the defaults while the page is not built).
CameraPageState cameraPageState();

bool KorvexCameraCorrectionRunAll(Fl_Widget* widget, bool loadOnly);
bool KorvexGainCorrectionRunAll(Fl_Widget* widget, bool loadOnly);
bool cameraCorrectionPerformChecks(void*);
void cameraCorrectionRefreshDisplayTabs();
void cameraCorrectionInitialize(Fl_Widget* field, void*);
void getCameraCorrectionInputFileNames();

const PageLoad& cameraPageLoad();

// The pane makers of the page table.
Fl_Group* makeCameraCorrectionLeft(int x, int y, int w, int h);
Fl_Group* makeCameraCorrectionMiddle(int x, int y, int w, int h);
Fl_Group* makeCameraCorrectionRight(int x, int y, int w, int h);
