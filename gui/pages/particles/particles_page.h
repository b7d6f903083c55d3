// The prepare-particles page (page 13): its three panes. The widgets only show the page's state
// (particles_state.h) and call its rules and runs (particles_run.h).
#pragma once

#include <FL/Fl_Group.H>

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Round_Button;
class Fl_Tabs;
class Fl_Value_Input;
class Fl_Widget;
class KorvexGallery;
class KorvexInpFile;
class KorvexOutFile;
class KorvexSpinner;
class KorvexValueInput;
class ParticlesState;

class KorvexPrepareParticleImagesLeft : public Fl_Group {
public:
    KorvexPrepareParticleImagesLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPrepareParticleImagesLeft() override;
    int handle(int event) override;

    Fl_Box* notification = nullptr;
    KorvexInpFile* input = nullptr;
    Fl_Button* inputFileButton = nullptr;
    KorvexOutFile* finalOutput = nullptr;
    KorvexOutFile* centredOutput = nullptr;
    Fl_Round_Button* mpiParallelisation = nullptr;
    Fl_Round_Button* parallelNo = nullptr;
    KorvexSpinner* mpiNodes = nullptr;

    static void specialFunction_cb(Fl_Widget*, void* pane);
    static void inputFileButton_cb(Fl_Widget*, void* pane);
    static void parallelRadioButton_cb(Fl_Widget*, void* pane);
};

class KorvexPrepareParticleImagesMiddle : public Fl_Group {
public:
    KorvexPrepareParticleImagesMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPrepareParticleImagesMiddle() override;
    int handle(int event) override;

    Fl_Check_Button* hiddenButton = nullptr;
    Fl_Value_Input* hiddenCentreX = nullptr;
    Fl_Value_Input* hiddenCentreY = nullptr;
    Fl_Round_Button* pretreatButton = nullptr;
    Fl_Round_Button* nasButton = nullptr;

    Fl_Group* nasGroup = nullptr;
    KorvexValueInput* nasRadiusBox = nullptr;
    KorvexValueInput* nasDropOffBox = nullptr;
    KorvexValueInput* nasLFCutOffBox = nullptr;
    KorvexValueInput* nasRemLFBox = nullptr;
    KorvexValueInput* nasHFCutOffBox = nullptr;
    Fl_Round_Button* nasTestButton1 = nullptr;
    KorvexSpinner* nasTestBox1 = nullptr;
    KorvexSpinner* nasTestBox2 = nullptr;
    Fl_Round_Button* nasTestButton2 = nullptr;
    Fl_Button* nasAutomatic = nullptr;
    Fl_Button* nasDefault = nullptr;
    Fl_Button* nasRunButton = nullptr;

    Fl_Group* pretreatGroup = nullptr;
    Fl_Check_Button* pretreatBandPassFilterButton = nullptr;
    Fl_Group* bandPassGroup = nullptr;
    KorvexValueInput* pretreatLFCutOffBox = nullptr;
    KorvexValueInput* pretreatRemLFBox = nullptr;
    KorvexValueInput* pretreatHFCutOffBox = nullptr;
    Fl_Check_Button* pretreatNormVarianceButton = nullptr;
    Fl_Group* sigmaGroup = nullptr;
    KorvexValueInput* pretreatSigmaBox = nullptr;
    KorvexValueInput* pretreatRadiusBox = nullptr;
    KorvexValueInput* pretreatDropOffBox = nullptr;
    Fl_Round_Button* pretreatTestButton1 = nullptr;
    KorvexSpinner* pretreatTestBox1 = nullptr;
    KorvexSpinner* pretreatTestBox2 = nullptr;
    Fl_Round_Button* pretreatTestButton2 = nullptr;
    Fl_Button* pretreatAutomatic = nullptr;
    Fl_Button* pretreatDefault = nullptr;
    Fl_Button* pretreatRunButton = nullptr;

    Fl_Group* centreGroup = nullptr;
    Fl_Check_Button* centerParticlesButton = nullptr;
    Fl_Group* optionsGroup = nullptr;
    Fl_Round_Button* centerParticlesOption[4] = {};   // self rotate, self, total sum, mass center
    Fl_Round_Button* centerParticlesTestButton1 = nullptr;
    KorvexSpinner* centerParticlesTestBox1 = nullptr;
    KorvexSpinner* centerParticlesTestBox2 = nullptr;
    Fl_Round_Button* centerParticlesTestButton2 = nullptr;
    Fl_Button* centreAutomatic = nullptr;
    Fl_Button* centreDefault = nullptr;
    Fl_Button* centerParticlesRunButton = nullptr;

    Fl_Button* pageAutomatic = nullptr;
    Fl_Button* pageDefault = nullptr;
    Fl_Button* returnButton = nullptr;
    bool firstShow = true;

    // Every callback of the pane: the state takes the widgets' values, applies the rule of the
    // widget pressed, and the widgets show the state again.
    static void widget_cb(Fl_Widget* w, void* pane);
};

class KorvexPrepareParticleImagesRight : public Fl_Group {
public:
    KorvexPrepareParticleImagesRight(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPrepareParticleImagesRight() override;
    int handle(int event) override;

    Fl_Group* holder = nullptr;   // the "Centred particles" tab while "Centre particles" is off
    Fl_Tabs* tabs = nullptr;
    Fl_Group* inputTab = nullptr;
    Fl_Group* preparedTab = nullptr;
    Fl_Group* centredTab = nullptr;
    bool firstShow = true;

    static void displayTabs_cb(Fl_Widget* tabs, void* pane);
    // The gallery a tab holds (null when none).
    static KorvexGallery* gallery(Fl_Group* tab);
};

extern KorvexPrepareParticleImagesLeft* prepareParticleImagesLeftBox;
extern KorvexPrepareParticleImagesMiddle* prepareParticleImagesMiddleBox;
extern KorvexPrepareParticleImagesRight* prepareParticleImagesRightBox;

Fl_Group* makePrepareParticleImagesLeft(int x, int y, int w, int h);
Fl_Group* makePrepareParticleImagesMiddle(int x, int y, int w, int h);
Fl_Group* makePrepareParticleImagesRight(int x, int y, int w, int h);

// The page's state, as the widgets show it.
ParticlesState& prepareParticleImagesState();
// The input file in the "Input particles" tab; true when its gallery was built.
bool prepareParticleImagesShowInputFile(void* = nullptr);
// The mask circle on the input gallery; true when it was updated.
bool prepareParticleImagesDrawCircle(void* = nullptr);
// The output fields from the result keys and the centred tab with "Centre particles".
void prepareParticleImagesUpdateOutputFileNames();
// The page's Load, as its Middle pane binds it to the Load button when the page is shown.
const struct PageLoad& prepareParticleImagesLoad();
// The press of a Run button of the page, as its callback makes it.
bool prepareParticleImagesPress(Fl_Widget* button);
