/*
 * Defines the front end's shared variables and gives them their start values. The flags, numbers
 * and pointers are set before any code runs, so a null widget pointer or a slot of -1 reliably
 * means "not there yet".
 */
#include "shell/globals.h"

bool takuMode = true;
bool commandMode = false;
bool fx2fxMode = false;
bool cameraCorrectionMode = false;
bool fscMode = false;
bool fscFX2FXMode = false;
// Only bit 23 of the lower 32 is clear (0xff7fffff is 0xffffffff less 0x00800000), so by default
// every wizard page except page 23 is marked as built.
std::uint64_t takuMask = 0xff7fffffULL;
SingleCommandRecord singleCommand;

std::string execName;
int defaultFontSize = 12;
int windowSizeX = 0, windowSizeY = 0;
int minWindowSizeX = 640, minWindowSizeY = 480;
bool useStandardFileBrowser = true;

std::string iCWD;
std::string projectFile;
std::string iPrefix;
int WizardChild = 0;
std::bitset<27> resetInputFileName;

pid_t childPID[kSlotCount] = {};
KorvexOutput* outputDisplay[kSlotCount] = {};
int korvexExecuteOutputDisplayPage = -1;
Fl_Widget* currentFocusWidget = nullptr;
std::vector<Fl_Widget*> dispatchHandlerAcceptWidgets;

mainWindowClass* iWindow = nullptr;
Fl_Button* dispButton = nullptr;
Fl_Button* movieButton = nullptr;
Fl_Button* plotButton = nullptr;
Fl_Button* korvexButton = nullptr;
Fl_Button* shellButton = nullptr;
Fl_Group* jobGroup = nullptr;
Fl_Menu_Button* jobButton = nullptr;
Fl_Box* jobActive = nullptr;
Fl_Button* backButton = nullptr;
Fl_Button* loadButton = nullptr;
Fl_Button* nextButton = nullptr;
Fl_Button* exitButton = nullptr;
DateAndTime* iDateAndTime = nullptr;

Fl_Wizard* iWizard = nullptr;
Fl_Box* iTitle = nullptr;
Fl_Group* iDisplay = nullptr;
Fl_Group* iMovie = nullptr;
Fl_Group* iPlot = nullptr;
Fl_Group* iKorvex = nullptr;
Fl_Shared_Image* startPageSharedImage = nullptr;
