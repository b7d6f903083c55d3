// Wizard page 2, "Project": the project chosen on the start page, the input micrograph file with
// one of its micrographs shown, and the microscope, particle and symmetry values that the page
// keeps in every header record of that file (see header_values.h for the rules of preset and store).
#pragma once

#include <FL/Fl_Group.H>

#include <string>

class Fl_Box;
class Fl_Button;
class Fl_Choice;
class Fl_Output;
class Fl_Round_Button;
class Fl_Spinner;
class Fl_Text_Buffer;
class Fl_Widget;
class KorvexInpFile;
class KorvexSpinner;
class KorvexValueInput;
class TextEditor;

class KorvexProjectPageLeft : public Fl_Group {
public:
    KorvexProjectPageLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexProjectPageLeft() override;
    int handle(int event) override;

    Fl_Box* specialFunction = nullptr;   // notified by the input field after every change
    Fl_Output* projectName = nullptr;
    Fl_Output* workingDirectory = nullptr;
    Fl_Output* prefix = nullptr;
    Fl_Button* micrographButton = nullptr;
    KorvexInpFile* inputFile = nullptr;
    Fl_Button* numbersButton = nullptr;
    TextEditor* numbersEditor = nullptr;
    Fl_Text_Buffer* numbersBuffer = nullptr;

    static void specialFunction_cb(Fl_Widget* w, void* pane);
    static void micrographButton_cb(Fl_Widget* w, void* field);
    static void nothing_cb(Fl_Widget* w, void* data);
};

class KorvexProjectPageMiddle : public Fl_Group {
public:
    KorvexProjectPageMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexProjectPageMiddle() override;
    int handle(int event) override;

    // Frames per movie, 0 when the file is not taken as a movie file.
    int movieFrames() const;
    // The point-group code of the choice, -1 when nothing is chosen.
    int pointgroupSymmetryIntl() const;
    // Selects the choice item of a stored point-group code (and the n-fold value it needs).
    void pointgroupSymmetry(int code);
    // Fills the micrograph boxes from the input field's first header record; empty boxes when the
    // field names no readable pair.
    void fillInformation(int frames);
    // Moves the particles group to `y`, keeping its x and size.
    void moveParticles(int y);

    Fl_Box* wizardBox = nullptr;
    KorvexValueInput* voltage = nullptr;
    KorvexValueInput* sphericalAberration = nullptr;
    KorvexValueInput* focalDistance = nullptr;
    KorvexValueInput* objectiveAperture = nullptr;
    KorvexValueInput* pixelSize = nullptr;
    Fl_Round_Button* movieButton = nullptr;
    KorvexSpinner* framesGroup = nullptr;
    Fl_Spinner* framesSpinner = nullptr;
    Fl_Round_Button* singleButton = nullptr;
    Fl_Box* heightLabel = nullptr;
    Fl_Box* heightBox = nullptr;
    Fl_Box* widthLabel = nullptr;
    Fl_Box* widthBox = nullptr;
    Fl_Box* imagesLabel = nullptr;
    Fl_Box* imagesBox = nullptr;
    Fl_Box* framesWarning = nullptr;
    Fl_Box* moviesLabel = nullptr;
    Fl_Box* moviesBox = nullptr;
    Fl_Group* particlesGroup = nullptr;
    KorvexValueInput* lowerSize = nullptr;
    KorvexValueInput* upperSize = nullptr;
    Fl_Choice* pointGroup = nullptr;
    Fl_Group* nfoldGroup = nullptr;
    KorvexValueInput* nfold = nullptr;
    Fl_Button* storeButton = nullptr;
    bool informationPending = true;   // the boxes still wait for their first filling

    static void emParameter_cb(Fl_Widget* w, void* pane);
    static void lowerSizeBox_cb(Fl_Widget* w, void* pane);
    static void lowerSizeBox_ucb(Fl_Widget* w, void* pane);
    static void upperSizeBox_cb(Fl_Widget* w, void* pane);
    static void infoPanelButton_cb(Fl_Widget* w, void* pane);
    static void infoPanelSpinner_cb(Fl_Widget* w, void* pane);
    static void pointgroupSymmetryMenuButton_cb(Fl_Widget* w, void* pane);
    static void wizardBox_cb(Fl_Widget* w, void* pane);
    static void storeHeaderValuesButton_cb(Fl_Widget* w, void* pane);

private:
    void showNfoldFor(const char* label);
};

class KorvexProjectPageRight : public Fl_Group {
public:
    KorvexProjectPageRight(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexProjectPageRight() override;
    Fl_Group* displayGroup = nullptr;   // the micrograph display is its only child
};

extern KorvexProjectPageLeft* projectPageLeftBox;
extern KorvexProjectPageMiddle* projectPageMiddleBox;
extern KorvexProjectPageRight* projectPageRightBox;

// The pane makers of the page table.
Fl_Group* makeProjectPageLeft(int x, int y, int w, int h);
Fl_Group* makeProjectPageMiddle(int x, int y, int w, int h);
Fl_Group* makeProjectPageRight(int x, int y, int w, int h);

// Shows the input micrograph file in the right pane, movies summed over `frames` frames.
void KorvexProjectPageMicrographDisplay(int frames);
void KorvexProjectPageClearDisplay();
// The question asked when the page is left with values not yet stored.
extern const char* const kProjectPageStoreQuestion;
void KorvexProjectPageActivateStoreHeaderValuesRequest(void* data);
void KorvexProjectPageDeactivateStoreHeaderValuesRequest();
// Preset of the fields from the input file's header (true: every value came from it) and store
// of the fields into every header record (true: stored).
bool KorvexProjectPagePresetProjectValues(void* data);
bool KorvexProjectPageStoreProjectValues(void* data);
