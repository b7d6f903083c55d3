// Moving between the wizard pages: the page switch used by Back, Next, the page menu and the pages
// themselves, the small protocol through which a page refuses to be left, asks first or takes the
// switch over, and the presetting of a page chosen from a how-to-continue window.
#pragma once

#include <functional>
#include <string>
#include <vector>

class Fl_Button;
class Fl_Group;
class Fl_Widget;

// ---- the hand-off a page sets (this file only reads and clears them) ----
extern bool wizardCtrlCancel;            // leaving the page is refused ...
extern std::string wizardCtrlInfo;       // ... with this message (empty: not refused)
extern bool wizardCtrlConfirm;           // leaving needs the question or the function below
extern std::string wizardCtrlQuestion;   // asked with Cancel, Yes, No
extern Fl_Widget* wizardCtrlFunction;    // its callback checks the page or takes the switch over
extern bool wizardCtrlError;             // set by that callback: the page must not be left

// What the project page shows of the current project.
extern std::string ProjectInfoCWD;
extern std::string ProjectInfoName;
extern std::string ProjectInfoPrefix;

// What the page switch and the main window ask of the start page. The start page connects it when
// its left pane is built; unconnected, there is neither a project name nor a prefix to check.
struct StartPagePort {
    std::function<std::string()> projectName;
    std::function<std::string()> prefixName;
    std::function<void(int w, int h)> windowResized;   // the main window's new size
};
StartPagePort& startPagePort();

// The page whose Load the bar's Load button runs (set when a page binds it on its show; -1 before).
extern int loadButtonPage;

// Switches to wizard page `page` (0 to 25), skipping pages that were not built in the direction of
// travel. 1 when switched or handed over, 0 when refused (nothing changed then). The Load button is
// active where the project file holds a stored run of the page, and on a page with a Load where a
// project file stands that cannot be read: its press then names the file and the reason.
int WizardCtrl(int page);

// The callbacks of Back and Next.
void backButton_cb(Fl_Widget* widget, void* data);
void nextButton_cb(Fl_Widget* widget, void* data);

// Switches the Display, Movie, Plot and Command toggles and the Shell button off (running each
// one's callback), so that the wizard is shown again.
void switchOffViewers();

// The checks that Next, the page menu and the Shell button share: a working directory, and in the
// guided work flow a project name and a prefix on the start page. On success the prefix becomes
// `iPrefix` and `ProjectInfoPrefix`; otherwise the matching pop-up is shown and false returned.
bool projectReadyForWork();

// The bottom bar's toggle of a viewer page (Display, Movie, Plot). Pressed on: the checks of
// `projectReadyForWork` (on a refusal the toggle goes back off and nothing else changes), then
// `onLabel` on the toggle, the page shown in place of the wizard, the other viewer pages and the
// command page hidden and their toggles, the command toggle and the Shell button off with their
// own labels, the job bar hidden. Pressed off: `offLabel` back and the wizard shown. Returns
// whether the page is shown.
bool switchViewerPage(Fl_Button* toggle, Fl_Group* page, const char* onLabel, const char* offLabel);

// Closes the page menu when it is open and not hidden.
void closeShownPageMenu();

// The fields of a page that a how-to-continue choice presets. Each page connects its own when its
// panes are built; a missing hook leaves that field alone.
struct KorvexOptionFields {
    // Sets the n-th input-file field of the Left pane (as a chooser or as plain text, as the field is).
    std::function<void(int field, const std::string& value)> setInput;
    // The text of the n-th input-file field.
    std::function<std::string(int field)> inputText;
    // Selects the n-th radio button of the Left pane and runs its callback.
    std::function<void(int button)> selectRadio;
    // The Middle pane loads its values from the project file.
    std::function<void()> loadFromProjectFile;
};
KorvexOptionFields& korvexOptionFields(int page);

// Presets page `page` after a how-to-continue choice switched to it: values[0] names the choice,
// the further entries are project-file keys whose values go into the page's fields.
void loadKorvexOption(int page, const std::vector<std::string>& values);
