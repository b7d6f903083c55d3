// Wizard page 7, "CTF Correction": the left pane (the amplitude images, the micrographs, the
// classification file, the output names, the parallel mode), the middle pane (the kind of
// amplitude input, the search parameters, the movie frames, the test run and the run buttons) and
// the right pane (the gallery of half-half images and the selection of good micrographs). The
// page's rules live in correct_ctf_logic.h; the panes only show them.
#pragma once

#include <FL/Fl_Group.H>

#include <string>

#include "pages/ctf/correct_ctf_logic.h"

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Input;
class Fl_Round_Button;
class Fl_Spinner;
class Fl_Widget;
class KorvexInpFile;
class KorvexOutFile;
class KorvexValueInput;
struct PageLoad;

class KorvexCorrectCTFLeft : public Fl_Group {
public:
    KorvexCorrectCTFLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexCorrectCTFLeft() override;
    int handle(int event) override;

    static void inputFileButton_cb(Fl_Widget*, void* field);
    static void inputCLSFileButton_cb(Fl_Widget*, void* field);
    static void parallelRadioButton_cb(Fl_Widget* button, void* left);

    Fl_Box* specialFunctionBox = nullptr;
    Fl_Box* inputAmplitudeLabel = nullptr;
    KorvexInpFile* inputAmplitude = nullptr;
    Fl_Box* inputMicrographLabel = nullptr;
    KorvexInpFile* inputMicrograph = nullptr;
    Fl_Group* inputCLSGroup = nullptr;
    Fl_Input* inputCLS = nullptr;
    Fl_Group* outputFilesGroup = nullptr;
    KorvexOutFile* outputHalfHalf = nullptr;
    Fl_Box* outputFlippedLabel = nullptr;
    KorvexOutFile* outputFlipped = nullptr;
    KorvexOutFile* outputGoodMicrographs = nullptr;
    KorvexOutFile* outputCTFPlot = nullptr;
    Fl_Group* mpiGroup = nullptr;
    Fl_Round_Button* mpiParallelisation = nullptr;
    Fl_Round_Button* mpiSingleProcessor = nullptr;
    Fl_Group* mpiNodesGroup = nullptr;
    Fl_Spinner* mpiNodes = nullptr;
};

class KorvexCorrectCTFMiddle : public Fl_Group {
public:
    KorvexCorrectCTFMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexCorrectCTFMiddle() override;
    int handle(int event) override;

    static void wizardBox_cb(Fl_Widget*, void* middle);
    static void setFileOption_1_cb(Fl_Widget* w, void* middle);
    static void setFileOption_2_cb(Fl_Widget* w, void* middle);
    static void setFileOption_3_cb(Fl_Widget* w, void* middle);
    void setFileOption_1_cb2(Fl_Widget* w, void* middle);
    void setFileOption_2_cb2(Fl_Widget* w, void* middle);
    void setFileOption_3_cb2(Fl_Widget* w, void* middle);
    static void outerRadiusBox_cb(Fl_Widget*, void* middle);
    static void sumMovieFramesCTF_cb(Fl_Widget*, void* middle);
    static void testRunLocation_cb(Fl_Widget*, void* middle);
    static void testRunButton_cb(Fl_Widget*, void* middle);
    static void resetCorrectCTFValues_cb(Fl_Widget* w, void* middle);
    static void specialFunction_cb(Fl_Widget*, void* middle);
    static void findCTFButton_cb(Fl_Widget* w, void*);
    static void correctCTFButton_cb(Fl_Widget* w, void*);
    static void runAllButton_cb(Fl_Widget* w, void*);

    void dumpToProjectFile(const char* runButtonName);
    bool loadFromProjectFile(bool valuesOnly, bool mpiOnly);

    Fl_Box* wizardBox = nullptr;
    Fl_Group* fileOptionGroup = nullptr;
    Fl_Round_Button* fileOptionButton_1 = nullptr;
    Fl_Round_Button* fileOptionButton_2 = nullptr;
    Fl_Round_Button* fileOptionButton_3 = nullptr;
    Fl_Group* parametersGroup = nullptr;
    KorvexValueInput* cos2x_low_freq_high_pass_half = nullptr;
    KorvexValueInput* innerRadiusBox = nullptr;
    KorvexValueInput* outerRadiusBox = nullptr;
    KorvexValueInput* startRadiusBox = nullptr;
    KorvexValueInput* endRadiusBox = nullptr;
    KorvexValueInput* stepSizeBox = nullptr;
    KorvexValueInput* astigmatismBox = nullptr;
    KorvexValueInput* genericEnvelopeHalfwidth = nullptr;
    Fl_Group* sumMovieFramesGroup = nullptr;
    Fl_Spinner* sumMovieFramesCTFFirst = nullptr;
    Fl_Spinner* sumMovieFramesCTFLast = nullptr;
    Fl_Group* testRunGroup = nullptr;
    Fl_Check_Button* testRunButton = nullptr;
    Fl_Group* testRunLocationGroup = nullptr;
    Fl_Spinner* testRunLocation_1 = nullptr;
    Fl_Spinner* testRunLocation_2 = nullptr;
    Fl_Group* runButtonsGroup = nullptr;
    Fl_Button* automaticButton = nullptr;
    Fl_Button* defaultButton = nullptr;
    Fl_Button* findCTFButton = nullptr;
    Fl_Button* correctCTFButton = nullptr;
    Fl_Button* runAllButton = nullptr;
    std::int32_t numMovieFrames = 0;
    bool firstShow = true;

private:
    void setFileOption(int option);
};

class KorvexCorrectCTFRight : public Fl_Group {
public:
    KorvexCorrectCTFRight(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexCorrectCTFRight() override;

    static void extractMicrographsButton_cb(Fl_Widget* button, void*);

    Fl_Group* resultsGroup = nullptr;
    Fl_Group* selectionGroup = nullptr;
    Fl_Round_Button* selectBadMicrographsButton = nullptr;
    Fl_Round_Button* selectGoodMicrographsButton = nullptr;
    Fl_Button* extractMicrographsButton = nullptr;
    Fl_Button* useAllButton = nullptr;
};

extern KorvexCorrectCTFLeft* correctCTFLeftBox;
extern KorvexCorrectCTFMiddle* correctCTFMiddleBox;
extern KorvexCorrectCTFRight* correctCTFRightBox;

// The pane makers of the page table.
Fl_Group* makeCorrectCTFLeft(int x, int y, int w, int h);
Fl_Group* makeCorrectCTFMiddle(int x, int y, int w, int h);
Fl_Group* makeCorrectCTFRight(int x, int y, int w, int h);

// The page's values as its widgets hold them.
CorrectCTFSettings correctCTFPageSettings();

void resetCorrectCTFValues(bool useProjectFile);
void KorvexCorrectCTFDeactivateCorrectCTF();
void korvexCorrectCTFCheckParallel();
void KorvexCorrectCTFAddHandlerToWizard();

// One press of a run button with its mode word, or its replay with `loadOnly`.
bool KorvexCorrectCTFRun(Fl_Widget* button, const char* mode, bool loadOnly);
// The copy of the good micrographs ("Extract" by the marks, "Use all" everything) and its replays.
bool KorvexCorrectCTFExtractMicrographs(Fl_Widget* button, bool loadOnly);
bool KorvexCorrectCTFLoadExtractMicrographs(Fl_Widget*, bool loadOnly);
bool KorvexCorrectCTFLoadUseAllMicrographs(Fl_Widget*, bool loadOnly);

// The page's Load (bound to the Load button when the page shows).
const PageLoad& correctCTFPageLoad();
