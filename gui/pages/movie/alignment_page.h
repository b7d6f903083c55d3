// Wizard page 4, "Movie Alignment": the left pane (the movie file, the five output names, the
// parallel choice), the middle pane (the alignment and summing sections, the page's run button and
// the particle-size form) and the right pane (the input and result displays in their tabs). The
// widgets only show the page's values; its rules are in movie_logic, movie_rules, movie_state,
// movie_sizes and movie_run.
#pragma once

#include "pages/movie/movie_logic.h"

#include <FL/Fl_Group.H>

#include <optional>
#include <string>
#include <vector>

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Round_Button;
class Fl_Spinner;
class Fl_Tabs;
class Fl_Value_Input;
class Fl_Widget;
class KorvexDisplay;
class KorvexInpFile;
class KorvexOutFile;
class KorvexSpinner;
class KorvexValueInput;
struct InputHeader;
struct PageLoad;

class KorvexMovieAlignmentLeft : public Fl_Group {
public:
    KorvexMovieAlignmentLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexMovieAlignmentLeft() override;
    int handle(int event) override;
    // The output labels are longer than their boxes: a part of the pane drawn again draws them whole.
    void draw() override;

    Fl_Box* specialFunction = nullptr;
    Fl_Button* inputMicrographFileButton = nullptr;
    KorvexInpFile* inputMicrograph = nullptr;
    std::string inputMicrographName;   // the result key that preset the input
    Fl_Group* outputGroup[5] = {};     // by MovieOutput
    KorvexOutFile* alignedMoviesOutFile = nullptr;
    KorvexOutFile* inputPSpectraOutFile = nullptr;
    KorvexOutFile* alignedPSpectraOutFile = nullptr;
    KorvexOutFile* movieSumsOutFile = nullptr;
    KorvexOutFile* movieSumsPSpectraOutFile = nullptr;
    Fl_Group* parallelGroup = nullptr;
    Fl_Round_Button* mpiParallelisation = nullptr;
    Fl_Round_Button* mpiSingleProcessor = nullptr;
    KorvexSpinner* mpiNodes = nullptr;
    Fl_Box* wizardBox = nullptr;

    KorvexOutFile* outputField(MovieOutput which) const;

    static void inputMicrographFileButton_cb(Fl_Widget*, void* field);
    static void parallelRadioButton_cb(Fl_Widget*, void* pane);
    static void specialFunction_cb(Fl_Widget*, void* pane);
    static void wizardBox_cb(Fl_Widget*, void* target);
};

class KorvexMovieAlignmentMiddle : public Fl_Group {
public:
    KorvexMovieAlignmentMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexMovieAlignmentMiddle() override;
    int handle(int event) override;

    Fl_Check_Button* movieAlignmentButton = nullptr;
    Fl_Group* movieAlignmentGroup = nullptr;
    Fl_Check_Button* resizeButton = nullptr;
    Fl_Group* resizeGroup = nullptr;
    Fl_Spinner* summingParameterBox = nullptr;   // the resize factor
    int lastResizeFactor = 1;
    Fl_Check_Button* normalizationOptionsButton = nullptr;
    Fl_Group* normalizationGroup = nullptr;
    Fl_Round_Button* zeroFloatOnlyButton = nullptr;
    Fl_Round_Button* zeroFloatAndNormVarianceButton = nullptr;
    Fl_Check_Button* filterReferenceButton = nullptr;
    Fl_Group* filterGroup = nullptr;
    KorvexValueInput* lfCutOffMicrographBox = nullptr;
    KorvexValueInput* hfCutOffMicrographBox = nullptr;
    KorvexValueInput* maxShiftBox = nullptr;
    KorvexValueInput* numberIterationsBox = nullptr;
    KorvexValueInput* overCorrectionFactorBox = nullptr;
    Fl_Check_Button* pSpectraMovieAlignmentButton = nullptr;
    Fl_Group* testRunAlignmentGroup = nullptr;
    Fl_Round_Button* testRunAlignmentButton_1 = nullptr;
    KorvexSpinner* testRunAlignmentButton_1_Spinner_1 = nullptr;
    Fl_Round_Button* testRunAlignmentButton_2 = nullptr;
    KorvexSpinner* testRunAlignmentButton_2_Spinner_1 = nullptr;
    KorvexSpinner* testRunAlignmentButton_2_Spinner_2 = nullptr;
    Fl_Round_Button* testRunAlignmentButton_3 = nullptr;
    Fl_Button* automaticAlignmentButton = nullptr;
    Fl_Button* defaultAlignmentButton = nullptr;
    Fl_Button* runAlignmentButton = nullptr;
    Fl_Check_Button* sumMovieSumsCheck = nullptr;
    Fl_Group* sumMovieSumsGroup = nullptr;
    Fl_Round_Button* sumMovieSumsButton_1 = nullptr;
    Fl_Round_Button* sumMovieSumsButton_2 = nullptr;
    Fl_Value_Input* sumMovieSumsFirst = nullptr;
    Fl_Value_Input* sumMovieSumsLast = nullptr;
    Fl_Check_Button* powerSpectraMovieSumsButton = nullptr;
    Fl_Group* testRunSumMovieGroup = nullptr;
    Fl_Round_Button* testRunSumMovieButton_1 = nullptr;
    KorvexSpinner* testRunSumMovieButton_1_Spinner_1 = nullptr;
    Fl_Round_Button* testRunSumMovieButton_2 = nullptr;
    KorvexSpinner* testRunSumMovieButton_2_Spinner_1 = nullptr;
    KorvexSpinner* testRunSumMovieButton_2_Spinner_2 = nullptr;
    Fl_Round_Button* testRunSumMovieButton_3 = nullptr;
    Fl_Button* automaticSumMovieButton = nullptr;
    Fl_Button* defaultSumMovieButton = nullptr;
    Fl_Button* runSumMovieButton = nullptr;
    Fl_Button* movieAlignmentReturnButton = nullptr;
    Fl_Group* setParticleSizeGroup = nullptr;
    Fl_Check_Button* setParticleSizeCheck = nullptr;
    Fl_Group* setParticleSizeSizesGroup = nullptr;
    KorvexValueInput* setParticleSizeLower = nullptr;
    KorvexValueInput* setParticleSizeUpper = nullptr;
    Fl_Button* setParticleSizeButton = nullptr;
    bool firstShow = true;

    static void resizeButton_cb(Fl_Widget*, void* pane);
    static void normalization_cb(Fl_Widget*, void* pane);
    static void normalizationOptions_cb(Fl_Widget*, void* pane);
    static void filterReferenceButton_cb(Fl_Widget*, void* pane);
    static void valueBox_cb(Fl_Widget*, void* pane);
    static void pSpectraMovieAlignmentButton_cb(Fl_Widget*, void* pane);
    static void sumMovieSumsCheck_cb(Fl_Widget*, void* pane);
    static void sumMovieSumsButtons_cb(Fl_Widget*, void* pane);
    static void sumMovieSums_cb(Fl_Widget*, void* pane);
    static void powerSpectraMovieSumsButton_cb(Fl_Widget*, void* pane);
    static void movieAlignmentButton_cb(Fl_Widget*, void* pane);
    static void coarseValue_cb(Fl_Widget*, void* pane);
    static void testRunAlignmentSpinner_cb(Fl_Widget*, void* pane);
    static void testRunSumMovieSpinner_cb(Fl_Widget*, void* pane);
    static void resetMovieAlignmentValues_cb(Fl_Widget*, void* pane);
    static void resetSumMovieValues_cb(Fl_Widget*, void* pane);
    static void runAlignmentButton_cb(Fl_Widget*, void* pane);
    static void runSumMovieButton_cb(Fl_Widget*, void* pane);
    static void movieAlignmentReturnButton_cb(Fl_Widget*, void* pane);
    static void setParticleSizeCheck_cb(Fl_Widget*, void* pane);
    static void setParticleSize_cb(Fl_Widget*, void* pane);
    static void setParticleSizeButton_cb(Fl_Widget*, void* pane);

    // The page keys after a good run, with the run's name last.
    bool dumpToProjectFile(const std::string& runButtonName);
    // Restores a selection of the keys (1 alignment, 2 summing, 3 both, 4 parallel, else all and
    // the stored run replayed).
    bool loadFromProjectFile(int selection);
    bool loadParticleSize();
    bool dumpSetParticleSizeToProjectFile(const std::string& runButtonName);
    // Fires the summing test-run rules (the callback of the summing single-movie spinner).
    void summingRules();
};

class KorvexMovieAlignmentRight : public Fl_Group {
public:
    KorvexMovieAlignmentRight(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexMovieAlignmentRight() override;

    Fl_Tabs* resultTabs = nullptr;
    Fl_Tabs* parkingTabs = nullptr;
    Fl_Group* tab[6] = {};   // by MovieTab
    std::vector<Fl_Group*> tabGroups;   // in tab order

    Fl_Group* tabOf(MovieTab t) const { return tab[static_cast<int>(t)]; }
    // The display a tab holds (its first child), or null.
    KorvexDisplay* displayOf(MovieTab t) const;
    // Moves a tab into the visible set or the hidden one.
    void offer(MovieTab t);
    void park(MovieTab t);
    bool offered(MovieTab t) const;
    // The visible tabs, in the order they stand.
    std::vector<MovieTab> offeredTabs() const;
    static void displayTabs_cb(Fl_Widget* tabs, void* pane);
};

extern KorvexMovieAlignmentLeft* korvexMovieAlignmentLeftBox;
extern KorvexMovieAlignmentMiddle* korvexMovieAlignmentMiddleBox;
extern KorvexMovieAlignmentRight* korvexMovieAlignmentRightBox;

Fl_Group* makeMovieAlignmentLeft(int x, int y, int w, int h);
Fl_Group* makeMovieAlignmentMiddle(int x, int y, int w, int h);
Fl_Group* makeMovieAlignmentRight(int x, int y, int w, int h);

// The page's values as its widgets hold them (the defaults while the page is not built).
MovieAlignmentSettings movieAlignmentPageSettings();
// Record 1 of the header the input field holds; none without a record.
std::optional<InputHeader> movieAlignmentInputHeader();

bool korvexMovieAlignmentRunMovieAlignment(Fl_Widget* widget, Fl_Widget* runButton, bool loadOnly);
void korvexMovieAlignmentResetValues(bool fromProject, int selection);
void korvexMovieAlignmentAdjustFilterValues();
void korvexMovieAlignmentCheckParallel();
void korvexMovieAlignmentRefreshDisplay();
void KorvexMovieAlignmentAddHandlerToWizard();
void korvexMovieAlignmentDisplayCheckIDAT_74();
bool korvexMovieAlignmentDisplayCheckInputMicrographIDAT_75_76(void* data);
void korvexMovieAlignmentCheckInputFileIDAT_75_76();

// The page's Load (bound to the Load button when the page shows).
const PageLoad& movieAlignmentPageLoad();
