// Wizard page 5, "Prepare Micrographs": the left pane (the input micrographs, the prepared output
// with its summary, the parallel mode), the middle pane (resize, patches, band-pass filter and
// outliers, inversion, final resize, test run; "Automatic", "Default", "Run") and the right pane
// (the input above the prepared micrographs after a run). The rules live in prepare_logic.h and
// prepare_state.h; the panes only show them.
#pragma once

#include "pages/movie/prepare_logic.h"

#include <FL/Fl_Group.H>

#include <optional>
#include <string>

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Round_Button;
class Fl_Widget;
class KorvexDisplay;
class KorvexInpFile;
class KorvexOutFile;
class KorvexSpinner;
class KorvexValueInput;
struct PageLoad;

class KorvexPrepareMicrographLeft : public Fl_Group {
public:
    KorvexPrepareMicrographLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPrepareMicrographLeft() override;
    int handle(int event) override;

    Fl_Box* specialFunctionBox = nullptr;        // fired by the input field after a header read
    Fl_Box* checkInputMicrographBox = nullptr;   // fired by the input field when the focus leaves it
    Fl_Group* inputGroup = nullptr;
    Fl_Box* inputTitle = nullptr;
    KorvexInpFile* InputMicrograph = nullptr;
    Fl_Button* inputMicrographButton = nullptr;
    Fl_Group* outputGroup = nullptr;
    Fl_Box* outputTitle = nullptr;
    KorvexOutFile* outputFile = nullptr;
    Fl_Box* outputSummary = nullptr;
    Fl_Group* mpiGroup = nullptr;
    Fl_Box* mpiTitle = nullptr;
    Fl_Round_Button* mpiParallelisation = nullptr;
    Fl_Round_Button* mpiSingleProcessor = nullptr;
    KorvexSpinner* mpiNodes = nullptr;

    static void inputMicrographButton_cb(Fl_Widget* w, void* field);
    static void checkInputMicrograph_cb(Fl_Widget* w, void* pane);
    static void specialFunction_cb(Fl_Widget* w, void* pane);
    static void parallelRadioButton_cb(Fl_Widget* w, void* pane);
};

class KorvexPrepareMicrographMiddle : public Fl_Group {
public:
    KorvexPrepareMicrographMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPrepareMicrographMiddle() override;
    int handle(int event) override;

    Fl_Check_Button* resizeCoarsenMicrographButton = nullptr;
    Fl_Group* resizeCoarsenMicrographGroup = nullptr;
    KorvexSpinner* resizeCoarsenMicrographSumBox = nullptr;
    Fl_Check_Button* createPatchesButton = nullptr;
    Fl_Group* createPatchesGroup = nullptr;
    KorvexValueInput* createPatchesSizeBox = nullptr;
    Fl_Check_Button* prepareMicrographButton = nullptr;
    Fl_Group* prepareMicrographGroup = nullptr;
    KorvexValueInput* lfCutOffBox = nullptr;
    KorvexValueInput* remainingLFBox = nullptr;
    KorvexValueInput* hfCutOffBox = nullptr;
    Fl_Check_Button* removeOutliersButton = nullptr;
    Fl_Group* removeOutliersGroup = nullptr;
    KorvexValueInput* removeOutliersSigmaBox = nullptr;
    Fl_Check_Button* invertDensitiesButton = nullptr;
    Fl_Check_Button* resizeCoarsenPreparedMicrographButton = nullptr;
    Fl_Group* resizeCoarsenPreparedMicrographGroup = nullptr;
    KorvexSpinner* resizeCoarsenPreparedMicrographSumBox = nullptr;
    Fl_Group* testRunGroup = nullptr;
    Fl_Round_Button* testRunButton_1 = nullptr;
    KorvexSpinner* testRunButton_1_Spinner_1 = nullptr;
    Fl_Round_Button* testRunButton_2 = nullptr;
    KorvexSpinner* testRunButton_2_Spinner_1 = nullptr;
    KorvexSpinner* testRunButton_2_Spinner_2 = nullptr;
    Fl_Round_Button* testRunButton_3 = nullptr;
    Fl_Button* automaticButton = nullptr;
    Fl_Button* defaultButton = nullptr;
    Fl_Button* returnButton = nullptr;
    double sigmaNewValue = 0;   // typed as the new sigma; no widget
    bool firstShow = true;

    static void resizeCoarsenMicrographCheckButton_cb(Fl_Widget* w, void* pane);
    static void resizeCoarsenMicrographSumBox_cb(Fl_Widget* w, void* pane);
    static void createPatchesCheckButton_cb(Fl_Widget* w, void* pane);
    static void createPatchesSizeBox_cb(Fl_Widget* w, void* pane);
    static void prepareMicrographCheckButton_cb(Fl_Widget* w, void* pane);
    static void removeOutliersCheckButton_cb(Fl_Widget* w, void* pane);
    static void invertDensitiesCheckButton_cb(Fl_Widget* w, void* pane);
    static void resizeCoarsenPreparedMicrographCheckButton_cb(Fl_Widget* w, void* pane);
    static void testRunSpinner_cb(Fl_Widget* w, void* pane);
    static void resetPrepareMicrographValues_cb(Fl_Widget* w, void* pane);
    static void returnButton_cb(Fl_Widget* w, void* pane);

    // The 25 page keys after a good run; false when they could not be stored (an alert said why).
    bool dumpToProjectFile(const char* runButtonName);
    // The widgets from the page keys: with `valuesOnly` the values alone (the input stays, nothing
    // is shown); otherwise the input name too, then the stored run replayed in load-only mode.
    bool loadFromProjectFile(bool valuesOnly);
    // The restore of a load: the widgets, and the name of the stored run.
    bool restoreFromProjectFile(bool valuesOnly, std::string& run);
};

class KorvexPrepareMicrographRight : public Fl_Group {
public:
    KorvexPrepareMicrographRight(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPrepareMicrographRight() override;
    Fl_Group* displayGroup = nullptr;
};

extern KorvexPrepareMicrographLeft* prepareMicrographLeftBox;
extern KorvexPrepareMicrographMiddle* prepareMicrographMiddleBox;
extern KorvexPrepareMicrographRight* prepareMicrographRightBox;

// The pane makers of the page table.
Fl_Group* makePrepareMicrographLeft(int x, int y, int w, int h);
Fl_Group* makePrepareMicrographMiddle(int x, int y, int w, int h);
Fl_Group* makePrepareMicrographRight(int x, int y, int w, int h);

// The page's Load (bound to the Load button when the page shows).
const PageLoad& preparePageLoad();

// The page's values as its widgets hold them (the defaults while the panes are not built), and
// the widgets set to values (no callback runs).
PrepareValues prepareValuesOfPage();
void applyPrepareValues(const PrepareValues& v);
// Record 1 of the input as the input field holds it; none while it holds none for its text.
std::optional<PrepareRecord> prepareInputRecord();

// "Automatic" (false) and "Default" (true): the saved values of the last run when the project file
// holds them, otherwise the values derived from dovrance.auto and the input.
void resetPrepareMicrographValues(bool useProjectFile);
bool setTestRunValuesPrepareMicrograph();
void resizeCoarsenMicrographSumBoxCheck();
void createPatchesSumBoxCheck(void* pane);
void korvexPrepareMicrographAdjustFilterValues();

// The run behind "Run" and the Load replay (`loadOnly`).
bool KorvexPrepareMicrographRun(Fl_Widget* button, bool loadOnly);
// The two displays the last result step built (null before one).
KorvexDisplay* preparedInputDisplay();
KorvexDisplay* preparedOutputDisplay();
