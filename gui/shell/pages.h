// The wizard of the main window with its 26 page slots, their titles and labels, and the viewer
// and command pages that take the wizard's place while they are shown. The program's assembly
// (app/pages.h) builds the pages into the slots.
#pragma once

#include "shell/globals.h"

#include <FL/Enumerations.H>

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

class Fl_Group;
class Fl_Box;

// Titles (title box) and menu labels (page menu) of the wizard pages, by page number, each ended
// by a null entry.
extern const char* const PLabel[kWizardPages + 1];
extern const char* const pLabel[kWizardPages + 1];

// Background colour of the pages' panes.
extern Fl_Color bc;

// Whether the mask builds the contents of page n.
bool pageBuilt(std::uint64_t mask, int page);
// The picture the start page shows, by mode: "KorvexGUI.jpg", "guiFX2FX.jpg", "tamsel.jpg" or
// "guiKORVEX.jpg".
std::string startPictureName();
// The command page's title, by mode.
std::string commandPageTitle();
// The scale that fits a picture into a box without enlarging it.
double fitScale(int boxW, int boxH, int pictureW, int pictureH);

// Shows the start picture scaled into its box (again after a resize).
void showStartPicture();
// Drops the start picture (before the main window is deleted).
void forgetStartPicture();

// Panes of the built pages (null where the mask leaves the page empty): [page][0 left, 1 middle,
// 2 right].
extern Fl_Group* pagePanes[kWizardPages][3];
// The start page's parts.
extern Fl_Group* startPageLeftBox;
extern Fl_Group* startPageBottomBox;
extern Fl_Group* startPageWidgetsGroup;
extern Fl_Group* startPageCubeGroup;
extern Fl_Group* startPageImageGroup;
extern Fl_Box* startPageImage;
extern Fl_Group* startPagePapersGroup;
// The closing page's panes and the papers box.
extern Fl_Group* theEndLeftBox;
extern Fl_Group* theEndMiddleBox;
extern Fl_Group* theEndRightBox;
class KorvexThumbnailViewer;
extern KorvexThumbnailViewer* korvexPaperBox;
// The viewer pages' panes: [0 top, 1 bottom, 2 right].
extern Fl_Group* korvexFileDisplay[3];
extern Fl_Group* korvexFileMovie[3];
extern Fl_Group* korvexFilePlotPanes[3];
// The command page's pane, and the command shown on it (empty while it lists the commands).
extern Fl_Group* korvexKorvexCommand;
extern std::string korvexKorvexCommandString;

// The name proposed when a print-out panel is saved: the project prefix and "_" when there is
// one, the date "YYYYMMDD_", then the current page's title while the wizard is shown, else the
// command page's command, else the time "HHMMSS"; then ".log"; blanks become "_".
std::string proposedLogName(std::time_t when, bool wizardShown);
