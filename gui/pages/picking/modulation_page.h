// Wizard page 8, "Pick Particles - Modulation Picking": the left pane (the micrographs, the output
// names, the parallel mode), the middle pane (the picking mode, the object parameters, the choice of
// micrographs and "Find Particles") and the result pane (the micrograph and modulation views, the
// extracted and final particles, the extraction and polishing groups). The page's rules live in
// modulation_logic.h and modulation_state.h; the panes only show them.
//
// The result pane (pages/extraction/result_pane.h) is the one the correlation-picking page builds
// on, with its own column of names.
#pragma once

#include <FL/Fl_Group.H>

#include <functional>
#include <string>
#include <vector>

#include "pages/extraction/result_pane.h"
#include "pages/picking/modulation_logic.h"

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Round_Button;
class Fl_Spinner;
class Fl_Tabs;
class Fl_Widget;
class KorvexDisplay;
class KorvexGallery;
class KorvexInpFile;
class KorvexOutFile;
class KorvexValueInput;
struct PageLoad;

class KorvexPickParticlesLeft : public Fl_Group {
public:
    KorvexPickParticlesLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPickParticlesLeft() override;
    int handle(int event) override;

    static void specialFunction_cb(Fl_Widget*, void* left);
    static void inputMicrographFileButton_cb(Fl_Widget*, void* left);
    static void parallelRadioButton_cb(Fl_Widget* button, void* left);

    Fl_Box* specialFunctionBox = nullptr;
    Fl_Button* inputMicrographFileButton = nullptr;
    KorvexInpFile* inputMicrographFile = nullptr;
    KorvexOutFile* outputModulationImages = nullptr;
    KorvexOutFile* outputAllParticles = nullptr;
    KorvexOutFile* outputGoodParticles = nullptr;
    KorvexOutFile* outputFinalParticles = nullptr;
    Fl_Group* mpiGroup = nullptr;
    Fl_Round_Button* mpiParallelisation = nullptr;
    Fl_Round_Button* mpiSingleProcessor = nullptr;
    Fl_Spinner* mpiNodes = nullptr;
};

class KorvexPickParticlesMiddle : public Fl_Group {
public:
    KorvexPickParticlesMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPickParticlesMiddle() override;
    int handle(int event) override;

    static void lowerSizeValue_cb(Fl_Widget*, void* middle);
    static void upperSizeValue_cb(Fl_Widget*, void* middle);
    static void findParticles_cb(Fl_Widget*, void* middle);
    static void locations_ctrl_cb(Fl_Widget*, void* middle);
    static void pickingModeRadioButton_cb(Fl_Widget* button, void* middle);
    static void resetPickParticlesAutoValues_cb(Fl_Widget*, void* middle);
    static void resetPickParticlesDefaultValues_cb(Fl_Widget*, void* middle);
    static void findParticlesButton_cb(Fl_Widget* button, void* middle);
    static void wizardBox_cb(Fl_Widget*, void* middle);

    LocationRange findParticles() const;
    bool dumpToProjectFile(const char* runButtonName);
    bool loadFromProjectFile(bool parametersOnly);

    Fl_Box* wizardBox = nullptr;
    Fl_Round_Button* pickingModeButton_1 = nullptr;
    Fl_Round_Button* pickingModeButton_2 = nullptr;
    Fl_Round_Button* pickingModeButton_3 = nullptr;
    KorvexValueInput* lowerSizeValue = nullptr;
    KorvexValueInput* upperSizeValue = nullptr;
    Fl_Spinner* expectedParticles = nullptr;
    KorvexValueInput* boxSizeValue = nullptr;
    Fl_Round_Button* findParticlesButton_1 = nullptr;
    Fl_Spinner* locParticles_1 = nullptr;
    Fl_Round_Button* findParticlesButton_2 = nullptr;
    Fl_Spinner* locParticles_21 = nullptr;
    Fl_Spinner* locParticles_22 = nullptr;
    Fl_Round_Button* findParticlesButton_3 = nullptr;
    Fl_Button* automaticButton = nullptr;
    Fl_Button* defaultButton = nullptr;
    Fl_Button* findParticlesButton = nullptr;
    std::int32_t PLowSize = 0, PUpSize = 0, PickEdgeX = 0, PickEdgeY = 0;
    bool firstShow = true;
};

extern KorvexPickParticlesLeft* pickParticlesLeftBox;
extern KorvexPickParticlesMiddle* pickParticlesMiddleBox;
extern KorvexPickParticlesRight* pickParticlesRightBox;

// The pane makers of the page table.
Fl_Group* makePickParticlesLeft(int x, int y, int w, int h);
Fl_Group* makePickParticlesMiddle(int x, int y, int w, int h);
Fl_Group* makePickParticlesRight(int x, int y, int w, int h);

// The page's values as its widgets hold them (the defaults while no page is built).
ModulationSettings modulationPageSettings();

void KorvexPickParticlesGetObjectParamtersFromHeader();
void KorvexPickParticlesResetValues(bool fromProjectFile);
void KorvexPickParticlesShowInputMicrographFile();
void KorvexPickParticleseAddHandlerToWizard();
void KorvexPickParticlesDeactivateExtractParticlesGroup();

// The search, the extraction (kelvarn, then tolvane or fenwold) and the polishing; with `loadOnly`
// their replays from the result keys. True when the results are shown.
bool KorvexPickParticlesRun(Fl_Widget* button, bool loadOnly);
bool KorvexPickParticlesRunExtractParticles(Fl_Widget* button, bool loadOnly);
bool KorvexPickParticlesLoadRunExtractParticles(bool);
bool KorvexPickParticlesRunRemoveParticles(Fl_Widget* button, bool loadOnly);
bool KorvexPickParticlesLoadRunRemoveParticles(bool);
bool KorvexPickParticlesLoadExtractParticles(const std::string& runName);
bool KorvexPickParticlesLoadRemoveParticles(const std::string& runName);

// The page's Load (bound to the Load button when the page shows).
const PageLoad& modulationPageLoad();
