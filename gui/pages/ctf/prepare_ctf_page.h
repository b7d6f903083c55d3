// Wizard page 6, "Prepare CTF Correction": the left pane (the micrographs, the output names, the
// parallel mode), the middle pane (the band-pass and coarsening of the amplitude images, the MSA
// options and the run buttons) and the right pane (the sum of the amplitude images with its
// profile, and two galleries of results). The page's rules live in prepare_ctf_logic.h and
// prepare_ctf_state.h; the panes only show them.
#pragma once

#include <FL/Fl_Group.H>

#include <string>

#include "pages/ctf/prepare_ctf_logic.h"

class Ca_LinePoint;
class Center_Ring;
class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Round_Button;
class Fl_Spinner;
class Fl_Widget;
class KorvexDisplay;
class KorvexInpFile;
class KorvexOutFile;
class KorvexPlot;
class KorvexValueInput;
struct PageLoad;

class KorvexPrepareCTFCorrectionLeft : public Fl_Group {
public:
    KorvexPrepareCTFCorrectionLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPrepareCTFCorrectionLeft() override;
    int handle(int event) override;

    static void inputFileButton_cb(Fl_Widget*, void* left);
    static void inputFileEvent(Fl_Widget*, void* left);
    static void parallelRadioButton_cb(Fl_Widget* button, void* left);
    static void localNameButton_cb(Fl_Widget* button, void* left);

    Fl_Box* inputEventBox = nullptr;
    KorvexInpFile* input = nullptr;
    Fl_Button* browseButton = nullptr;
    KorvexOutFile* amplitudesFile = nullptr;
    KorvexOutFile* amplitudesSumFile = nullptr;
    KorvexOutFile* amplitudesProfileFile = nullptr;
    KorvexOutFile* eigenimagesFile = nullptr;
    KorvexOutFile* eigenfilteredFile = nullptr;
    KorvexOutFile* classAveragesFile = nullptr;
    Fl_Round_Button* mpiParallelisation = nullptr;
    Fl_Round_Button* mpiNoButton = nullptr;
    Fl_Group* mpiNodesGroup = nullptr;
    Fl_Spinner* mpiNodes = nullptr;
    Fl_Group* mpiScratchGroup = nullptr;
    Fl_Round_Button* mpiUseLocalFile = nullptr;
    Fl_Round_Button* mpiNoLocalFileButton = nullptr;
    KorvexOutFile* mpiLocalFileName = nullptr;
};

class KorvexPrepareCTFCorrectionMiddle : public Fl_Group {
public:
    KorvexPrepareCTFCorrectionMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPrepareCTFCorrectionMiddle() override;
    int handle(int event) override;

    static void filterMicrographButton_cb(Fl_Widget*, void* middle);
    static void inactivateRunButtons_cb(Fl_Widget*, void* middle);
    static void coarsenAmplitudesButton_cb(Fl_Widget*, void* middle);
    static void resetPrepareCTFCorrectionFilterValues_cb(Fl_Widget* button, void* middle);
    static void resetPrepareCTFCorrectionMSAValues_cb(Fl_Widget* button, void* middle);
    static void msaRingMask_cb(Fl_Widget*, void* middle);
    static void eigenImageNumber_cb(Fl_Widget*, void* middle);
    static void firstEigenImage_cb(Fl_Widget*, void* middle);
    static void lastEigenImage_cb(Fl_Widget*, void* middle);
    static void nEigenImages_cb(Fl_Widget*, void* middle);
    static void msaEigenfilterAmplitudes_cb(Fl_Widget*, void* middle);
    static void msaClassifyAmplitudes_cb(Fl_Widget*, void* middle);
    // Every run button: the mode its press starts by the MSA option that is on.
    static void run_cb(Fl_Widget* button, void* middle);
    static void loadFromProjectFile_cb(Fl_Widget*, void* middle);

    void dumpToProjectFile(const char* runButtonName);
    bool loadFromProjectFile(int part);

    Fl_Check_Button* filterMicrographButton = nullptr;
    Fl_Group* micrographFilterGroup = nullptr;
    KorvexValueInput* lfCutOffMicrograph = nullptr;
    KorvexValueInput* remainingLFMicrograph = nullptr;
    KorvexValueInput* hfCutOffMicrograph = nullptr;
    Fl_Group* amplitudeFilterGroup = nullptr;
    KorvexValueInput* lfCutOffAmplitudes = nullptr;
    Fl_Group* remainingLFAmplitudesRow = nullptr;
    KorvexValueInput* remainingLFAmplitudes = nullptr;
    KorvexValueInput* hfCutOffAmplitudes = nullptr;
    Fl_Check_Button* coarsenAmplitudesButton = nullptr;
    Fl_Group* summingGroup = nullptr;
    Fl_Spinner* coaAmplSumBox = nullptr;
    Fl_Button* filterAutomaticButton = nullptr;
    Fl_Button* filterDefaultButton = nullptr;
    Fl_Button* createAmplitudesButton = nullptr;
    Fl_Group* msaOptionsGroup = nullptr;
    Fl_Check_Button* msaClassifyButton = nullptr;
    Fl_Check_Button* msaEigenfilterButton = nullptr;
    Fl_Group* msaGroup = nullptr;
    KorvexValueInput* msaRingMaskInnerBox = nullptr;
    KorvexValueInput* msaRingMaskOuterBox = nullptr;
    Fl_Spinner* eigenImageNumberBox = nullptr;
    Fl_Spinner* iterationNumberBox = nullptr;
    Fl_Group* eigenfilterGroup = nullptr;
    Fl_Spinner* firstEigenImageBox = nullptr;
    Fl_Spinner* lastEigenImageBox = nullptr;
    Fl_Group* classificationGroup = nullptr;
    Fl_Spinner* nEigenImagesBox = nullptr;
    Fl_Spinner* nClassesBox = nullptr;
    Fl_Button* msaAutomaticButton = nullptr;
    Fl_Button* msaDefaultButton = nullptr;
    Fl_Button* msaRunButton = nullptr;
    Fl_Button* msaOnlyButton = nullptr;
    Fl_Button* runAllButton = nullptr;
    bool firstShow = true;
};

class KorvexPrepareCTFCorrectionRight : public Fl_Group {
public:
    KorvexPrepareCTFCorrectionRight(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPrepareCTFCorrectionRight() override;

    Fl_Group* upperBand = nullptr;
    Fl_Box* upperTitle = nullptr;
    Fl_Group* sumDisplayGroup = nullptr;
    Fl_Group* profilePlotGroup = nullptr;
    Fl_Group* middleBand = nullptr;
    Fl_Group* lowerBand = nullptr;
    KorvexDisplay* sumDisplay = nullptr;
    KorvexPlot* profilePlot = nullptr;
    Ca_LinePoint* innerMarker = nullptr;
    Ca_LinePoint* outerMarker = nullptr;
    Center_Ring* innerRing = nullptr;
    Center_Ring* outerRing = nullptr;
};

extern KorvexPrepareCTFCorrectionLeft* prepareCTFCorrectionLeftBox;
extern KorvexPrepareCTFCorrectionMiddle* prepareCTFCorrectionMiddleBox;
extern KorvexPrepareCTFCorrectionRight* prepareCTFCorrectionRightBox;

// The pane makers of the page table.
Fl_Group* makePrepareCTFCorrectionLeft(int x, int y, int w, int h);
Fl_Group* makePrepareCTFCorrectionMiddle(int x, int y, int w, int h);
Fl_Group* makePrepareCTFCorrectionRight(int x, int y, int w, int h);

// The page's values as its widgets hold them (the defaults while no page is built).
PrepareCTFSettings prepareCTFPageSettings();

// Reads the input's header and limits the MSA counters; true when the pair exists and holds at
// least three images.
bool readKorvexPrepareCTFCorrectionInputFileHeader();
// The reset of one part (1 filter, 2 MSA, 3 all), from the project file first when asked.
// `withOptions`: the page's first show, where the MSA options the project stores are shown too
// (a later reset keeps the ones chosen).
void resetPrepareCTFCorrectionValues(int part, bool fromProject, bool withOptions = false);

// One press of a run button in `mode`, or its replay with `loadOnly`; true when the results were
// shown.
bool KorvexPrepareCTFCorrectionRun(Fl_Widget* button, PrepareCTFMode mode, bool loadOnly);

// The three result views.
bool KorvexPrepareCTFCorrectionUpperGroup();
bool KorvexPrepareCTFCorrectionDisplayAmplitudes();
bool KorvexPrepareCTFCorrectionDisplayEigenimages();
// The ring-mask markers on the profile and the rings on the sum for the radii.
void setPrepareCTFCorrectionMarkersAndRings(double inner, double outer);
void prepareCTFCorrectionClearLowerGallery();

// The page's Load (bound to the Load button when the page shows).
const PageLoad& prepareCTFPageLoad();
