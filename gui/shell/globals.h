// The front end's shared state: mode flags and page mask, the current project, the print-out and
// process slots, and the pointers through which the pages reach the main window's widgets.
// Everything lives for the whole run; the widget pointers are set once while the main window is
// built and stay null when no window is built (the logic tests).
#pragma once

#include <sys/types.h>

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

class Fl_Box;
class Fl_Button;
class Fl_Group;
class Fl_Menu_Button;
class Fl_Widget;
class Fl_Wizard;
class Fl_Shared_Image;
class KorvexOutput;
class mainWindowClass;
class DateAndTime;

// ---- mode flags and page mask (set once at start-up) ----
extern bool takuMode;              // guided single-particle work flow
extern bool commandMode;           // command-only front end
extern bool fx2fxMode;             // conversion-only front end
extern bool cameraCorrectionMode;  // camera-correction front end
extern bool fscMode;               // stand-alone FSC front end
extern bool fscFX2FXMode;          // conversions started from the FSC pages
extern std::uint64_t takuMask;     // bit n set: wizard page n is built

// A single command for the command page (the conversion front end runs "FX2FX").
struct SingleCommandRecord {
    bool active = false;
    std::string command;
    std::string modeWord;   // the conversion mode word handed to fx2fx
    std::string inputFile;  // the file a page's import or export converts (fx2fx asks for it itself)
    std::string resultName; // the converted volume of a conversion for the FSC pages
};
extern SingleCommandRecord singleCommand;

extern std::string execName;       // argv[0] of the running front end
extern int defaultFontSize;
extern int windowSizeX, windowSizeY;
extern int minWindowSizeX, minWindowSizeY;
extern bool useStandardFileBrowser;

// ---- the current project and page ----
extern std::string iCWD;           // working directory (also the process's current directory)
extern std::string projectFile;    // the current project's file
extern std::string iPrefix;        // the project's file-name prefix
extern int WizardChild;            // wizard page shown (0 at start)
extern std::bitset<27> resetInputFileName;

// ---- print-out and process slots ----
constexpr int kSlotCount = 32;
constexpr int kWizardPages = 26;
extern pid_t childPID[kSlotCount];
extern KorvexOutput* outputDisplay[kSlotCount];
extern int korvexExecuteOutputDisplayPage;   // slot of the current or last run, -1 before the first
extern Fl_Widget* currentFocusWidget;
extern std::vector<Fl_Widget*> dispatchHandlerAcceptWidgets;

// ---- the main window and its bars ----
extern mainWindowClass* iWindow;
extern Fl_Button* dispButton;
extern Fl_Button* movieButton;
extern Fl_Button* plotButton;
extern Fl_Button* korvexButton;
extern Fl_Button* shellButton;
extern Fl_Group* jobGroup;
extern Fl_Menu_Button* jobButton;
extern Fl_Box* jobActive;
extern Fl_Button* backButton;
extern Fl_Button* loadButton;
extern Fl_Button* nextButton;
extern Fl_Button* exitButton;
extern DateAndTime* iDateAndTime;

// ---- the wizard and the viewer and command pages ----
extern Fl_Wizard* iWizard;
extern Fl_Box* iTitle;
extern Fl_Group* iDisplay;
extern Fl_Group* iMovie;
extern Fl_Group* iPlot;
extern Fl_Group* iKorvex;
extern Fl_Shared_Image* startPageSharedImage;
