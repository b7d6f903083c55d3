// Wizard page 15, "3D Reconstruction: Select Class Averages": the left pane (the input class
// averages and the two outputs), the middle pane (self search, sorting, selection, their Run
// buttons and "Run all") and the right pane (the galleries of the class averages, the sorted and
// the selected ones). The values and rules live in select_logic.h, the runs in select_run.h.
#pragma once

#include "pages/startup3d/select_logic.h"

#include <FL/Fl_Group.H>

#include <optional>
#include <string>
#include <vector>

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Round_Button;
class Fl_Tabs;
class Fl_Value_Input;
class Fl_Widget;
class KorvexGallery;
class KorvexInpFile;
class KorvexValueInput;
struct PageLoad;

class Korvex3DReconstructionExtractLeft : public Fl_Group {
public:
    Korvex3DReconstructionExtractLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~Korvex3DReconstructionExtractLeft() override;
    int handle(int event) override;

    Fl_Box* specialFunctionBox = nullptr;
    Fl_Group* inputFileGroup = nullptr;
    KorvexInpFile* outputExtraction = nullptr;   // the input class averages
    Fl_Button* inputFileButton = nullptr;
    Fl_Group* inputSortedClassAveragesFileGroup = nullptr;
    KorvexInpFile* sortedClassAveragesFile = nullptr;
    Fl_Group* selectedClassAveragesFileGroup = nullptr;
    KorvexInpFile* selectedClassAveragesFile = nullptr;

    static void inputFileButton_cb(Fl_Widget* w, void* field);
    static void inputSortedClassAveragesFileGroup_cb(Fl_Widget* w, void* pane);
    static void specialFunction_cb(Fl_Widget* w, void* pane);
};

class Korvex3DReconstructionExtractMiddle : public Fl_Group {
public:
    Korvex3DReconstructionExtractMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~Korvex3DReconstructionExtractMiddle() override;
    int handle(int event) override;

    bool resetOnFirstShow = true;
    Fl_Check_Button* angularReconstitutionSelfSearch = nullptr;
    Fl_Group* selfSearchGroup = nullptr;
    KorvexValueInput* selfSearchBetaStayAway = nullptr;
    KorvexValueInput* selfSearchAngularIncrement = nullptr;
    Fl_Button* selfSearchAutomaticButton = nullptr;
    Fl_Button* selfSearchDefaultButton = nullptr;
    Fl_Button* selfSearchRunButton = nullptr;
    Fl_Check_Button* sortExtractClassAveragesButton = nullptr;
    Fl_Group* sortExtractClassAveragesGroup = nullptr;
    Fl_Check_Button* sortCriterion[3] = {};   // sortExtractClassAveragesButton1 to 3
    KorvexValueInput* sortValue[3] = {};      // sortExtractClassAveragesValue1 to 3
    Fl_Button* sortExtractClassAveragesAutomaticButton = nullptr;
    Fl_Button* sortExtractClassAveragesDefaultButton = nullptr;
    Fl_Button* sortExtractClassAveragesRunButton = nullptr;
    Fl_Box* selectClassAveragesHeading = nullptr;
    Fl_Round_Button* useAllButton = nullptr;
    Fl_Round_Button* extractRangeButton = nullptr;
    Fl_Value_Input* extractRangeMin = nullptr;
    Fl_Value_Input* extractRangeMax = nullptr;
    Fl_Round_Button* extractRandomButton = nullptr;
    KorvexValueInput* extractRandomSeed = nullptr;
    KorvexValueInput* extractRandomNumberImages = nullptr;
    Fl_Round_Button* extractInteractivelyButton = nullptr;
    Fl_Group* extractInteractivelyNote = nullptr;
    Fl_Group* selfSearchCheckNote = nullptr;
    Fl_Group* selectClassAveragesButtonGroup = nullptr;
    Fl_Button* selectClassAveragesAutomaticButton = nullptr;
    Fl_Button* selectClassAveragesDefaultButton = nullptr;
    Fl_Button* selectClassAveragesButton = nullptr;
    Fl_Button* extractRunAllButton = nullptr;
    std::string pressMarks;   // the marks file the running extraction wrote

    static void angularReconstitutionSelfSearchButton_cb(Fl_Widget* w, void* pane);
    static void selfSearchValue_cb(Fl_Widget* w, void* pane);
    static void selfSearchReset_cb(Fl_Widget* w, void* pane);
    static void selfSearchRun_cb(Fl_Widget* w, void* pane);
    static void sortExtractClassAveragesButton_cb(Fl_Widget* w, void* pane);
    static void sortCriterion_cb(Fl_Widget* w, void* pane);
    static void sortValue_cb(Fl_Widget* w, void* pane);
    static void sortExtractClassAveragesResetButton_cb(Fl_Widget* w, void* pane);
    static void sortExtractClassAveragesRunButton_cb(Fl_Widget* w, void* pane);
    static void extractOptions_cb(Fl_Widget* w, void* pane);
    static void extractRange_cb(Fl_Widget* w, void* pane);
    static void extractRandomNumberImages_cb(Fl_Widget* w, void* pane);
    static void selectClassAveragesResetButton_cb(Fl_Widget* w, void* pane);
    static void selectClassAveragesButton_cb(Fl_Widget* w, void* pane);
    static void extractRunAllButton_cb(Fl_Widget* w, void* pane);

    // The values as the widgets hold them, and back into the widgets (radios without callbacks).
    SelectSettings settings() const;
    void show(const SelectSettings& s);
    // The Run buttons as the rules leave them.
    RunButtons runButtons() const;
    void apply(const RunButtons& r);
    // The notes, the row of buttons and "Run all" under the note of the self-search switch.
    void placeSelectionRows();

    // The page keys with the run's name; false, after the alert, when a text cannot be kept or the
    // project file cannot be written (the run then fails).
    bool dumpToProjectFile(const char* runButtonName);
    // The widgets of load type `type` from the page keys; true when every entry it tests was there.
    bool loadFromProjectFile(int type);
};

class Korvex3DReconstructionExtractRight : public Fl_Group {
public:
    Korvex3DReconstructionExtractRight(int x, int y, int w, int h, const char* label = nullptr);
    ~Korvex3DReconstructionExtractRight() override;
    int handle(int event) override;

    Fl_Group* galleryHolderGroup = nullptr;
    Fl_Tabs* galleryTabs = nullptr;
    Fl_Group* classAveragesTab = nullptr;
    Fl_Group* sortedClassAveragesTab = nullptr;
    Fl_Group* selectedClassAveragesTab = nullptr;

    static void galleryTabs_cb(Fl_Widget* w, void* pane);
};

extern Korvex3DReconstructionExtractLeft* threeDReconstructionExtractLeftBox;
extern Korvex3DReconstructionExtractMiddle* threeDReconstructionExtractMiddleBox;
extern Korvex3DReconstructionExtractRight* threeDReconstructionExtractRightBox;

// The pane makers of the page table.
Fl_Group* make3DReconstructionExtractLeft(int x, int y, int w, int h);
Fl_Group* make3DReconstructionExtractMiddle(int x, int y, int w, int h);
Fl_Group* make3DReconstructionExtractRight(int x, int y, int w, int h);

// The page's free functions.
bool Korvex3DReconstructionExtractCheckInput(void*);
bool Korvex3DReconstructionExtractResetValues(bool reload, int subset);
void Korvex3DReconstructionExtractShowSortedClassAverages(bool show);
bool Korvex3DReconstructionExtractShowClassAveragesGallery(void*);
bool Korvex3DReconstructionExtractSetClassAveragesGalleryMarkable(bool markable);
bool Korvex3DReconstructionExtractSetSortedClassAveragesGalleryMarkable(bool markable);
bool Korvex3DReconstructionExtractRunSelfSearch(Fl_Widget* button, bool loadOnly);
bool Korvex3DReconstructionExtractRunSortExtractClassAverages(Fl_Widget* button, bool loadOnly);
bool Korvex3DReconstructionExtractRunExtractClassAverages(Fl_Widget* button, bool loadOnly);

// The gallery of a tab group (null: none).
KorvexGallery* selectTabGallery(Fl_Group* tab);
// The page's Load (bound to the Load button when the page shows).
const PageLoad& selectPageLoad();
