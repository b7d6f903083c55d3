// Wizard page 9, "Pick Particles - Interactive Search": the micrographs shown one location at a
// time in a picking view (a click adds a pick, a click on a pick removes it), the picked particles
// cut out through kelvarn and shown in a gallery where the user marks good or bad ones, and the
// final stack extracted from them. The page's rules live in interactive_logic.h; the panes only
// show them.
#pragma once

#include <FL/Fl_Group.H>

#include <functional>
#include <string>

#include "pages/extraction/picking_view.h"
#include "pages/picking/interactive_logic.h"

class Fl_Box;
class Fl_Button;
class Fl_Round_Button;
class Fl_Tabs;
class Fl_Widget;
class KorvexDisplay;
class KorvexGallery;
class KorvexInpFile;
class KorvexOutFile;
class KorvexValueInput;

class KorvexPickParticlesInteractiveLeft : public Fl_Group {
public:
    KorvexPickParticlesInteractiveLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPickParticlesInteractiveLeft() override;
    int handle(int event) override;

    static void specialFunction_cb(Fl_Widget*, void* left);
    static void inputFileButton_cb(Fl_Widget*, void* input);

    Fl_Box* specialFunctionBox = nullptr;
    KorvexInpFile* input = nullptr;
    Fl_Button* inputFileButton = nullptr;
    KorvexOutFile* outputPicked = nullptr;
    KorvexOutFile* outputFinal = nullptr;
};

class KorvexPickParticlesInteractiveMiddle : public Fl_Group {
public:
    KorvexPickParticlesInteractiveMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPickParticlesInteractiveMiddle() override;
    int handle(int event) override;

    static void wizardBox_cb(Fl_Widget*, void* middle);
    static void extractParticlesResetButton_cb(Fl_Widget* button, void* middle);
    static void extractParticlesRunButton_cb(Fl_Widget* button, void* middle);
    static void extractMicrographsButton_cb(Fl_Widget* button, void* middle);

    InteractiveSettings settings() const;
    bool dumpToProjectFile(const char* runButtonName);
    // Restores the widgets from the page keys; with `replay` also the stored run, load-only.
    bool loadFromProjectFile(bool replay);
    // The restored box size (with its warning) and mark radios.
    void apply(const InteractiveRestore& r);

    Fl_Box* wizardBox = nullptr;
    Fl_Group* boxSizeGroup = nullptr;
    KorvexValueInput* boxSizeBox = nullptr;
    Fl_Group* extractParticlesGroup = nullptr;
    Fl_Button* automaticButton = nullptr;
    Fl_Button* defaultButton = nullptr;
    Fl_Button* extractParticlesRunButton = nullptr;
    Fl_Group* markParticlesGroup = nullptr;
    Fl_Round_Button* selectBadMicrographsButton = nullptr;
    Fl_Round_Button* selectGoodMicrographsButton = nullptr;
    Fl_Button* extractMicrographsButton = nullptr;
    Fl_Button* useAllButton = nullptr;
};

class KorvexPickParticlesInteractiveRight : public Fl_Group {
public:
    KorvexPickParticlesInteractiveRight(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPickParticlesInteractiveRight() override;
    int handle(int event) override;

    static void displayTabs_cb(Fl_Widget* tabs, void* right);

    Fl_Tabs* displayTabs = nullptr;
    Fl_Group* inputMicrographTab = nullptr;
    Fl_Group* extractedParticlesTab = nullptr;
    Fl_Group* finalParticlesTab = nullptr;
    KorvexDisplay* inputDisplay = nullptr;
};

extern KorvexPickParticlesInteractiveLeft* pickParticlesInteractiveLeftBox;
extern KorvexPickParticlesInteractiveMiddle* pickParticlesInteractiveMiddleBox;
extern KorvexPickParticlesInteractiveRight* pickParticlesInteractiveRightBox;

// The pane makers of the page table.
Fl_Group* makePickParticlesInteractiveLeft(int x, int y, int w, int h);
Fl_Group* makePickParticlesInteractiveMiddle(int x, int y, int w, int h);
Fl_Group* makePickParticlesInteractiveRight(int x, int y, int w, int h);

// The default box size (or with `fromProjectFile` the stored values, when there are any).
void resetInteractivePickParticlesValues(bool fromProjectFile);
// The micrograph of the input field in the picking view.
void pickParticlesInteractiveShowInputFile();
// The cut of the picked particles; true when the cut stack is shown.
bool KorvexPickParticlesInteractiveRunAll(Fl_Widget* button, bool loadOnly, bool);
// The final extraction ("Extract good" or "Use all" by the button); true when the final stack is shown.
bool KorvexPickParticlesInteractiveExtractParticlesRun(Fl_Widget* button, bool loadOnly);

// The hand-off to the wizard: leaving refused until a final run succeeded, then Next to page 13.
void KorvexPickParticlesInteractiveEnableWarning();
void KorvexPickParticlesInteractiveDisableWarning();
void KorvexPickParticlesInteractiveAddHandlerToWizard();
