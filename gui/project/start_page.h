// The start page's left pane: the working directory, the projects of that directory (guided work
// flow only) and the program settings (font size, window size, start picture, file chooser).
#pragma once

#include "store/project_list.h"
#include "shell/widgets.h"

#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Int_Input.H>

#include <string>
#include <vector>

class Fl_Box;
class Fl_Button;
class Fl_Menu_Button;
class Fl_Spinner;
class Fl_Toggle_Button;
class Fl_Widget;

// The working-directory field: in the command and conversion front ends leaving it with a text
// that names no directory restores the working directory (or empties the field).
class Fl_cwdInput : public Fl_Input {
public:
    Fl_cwdInput(int x, int y, int w, int h, const char* label = nullptr);
    ~Fl_cwdInput() override;
    int handle(int event) override;

private:
    bool offerToCreate();
    std::string atFocus_;   // the working directory when the field took the focus
};

// The question Return on a directory that does not exist asks.
std::string cwdCreateQuestion(const std::string& directory);

// A window-size field: leaving it applies both fields to the main window, once a typo in it is
// refused.
class startPageWindowSize : public CheckedIntInput {
public:
    startPageWindowSize(int x, int y, int w, int h, const char* label = nullptr);
    ~startPageWindowSize() override;
    int handle(int event) override;
};

class KorvexStartPageLeft : public Fl_Group {
public:
    KorvexStartPageLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexStartPageLeft() override;
    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;

    // Working directory.
    void readGuiSettings();
    static void cwdButton_cb(Fl_Widget* button, void* pane);
    static void currentWorkingDirectory_cb(Fl_Widget* field, void* pane);
    // Adopts the directory text (when it names a directory): true when adopted.
    bool adoptWorkingDirectory(const std::string& directory);

    // Projects.
    int loadProjects();
    void pasteProjects();
    static void projectMenu_cb(Fl_Widget* menu, void* pane);
    bool createProject();
    static void saveAsNewProject_cb(Fl_Widget* button, void* pane);
    void updateProjectFile(const std::string& key, const std::string& value);
    static void saveModifiedProject_cb(Fl_Widget* button, void* pane);
    void removeProjectFile(const std::string& name);
    static void projectName_cb(Fl_Widget* field, void* pane);
    static void prefixName_cb(Fl_Widget* field, void* pane);
    static void wizardBox_cb(Fl_Widget* box, void* pane);
    void selectProject(const std::string& name);
    void removeProject(const std::string& name);

    // Program settings.
    static void settingsButton_cb(Fl_Widget* button, void* pane);
    static void defaultFontSpinner_cb(Fl_Widget* spinner, void* pane);
    static void selectBrowserMenu_cb(Fl_Widget* menu, void* pane);
    static void saveSettings_cb(Fl_Widget* button, void* pane);
    static void resetToDefault_cb(Fl_Widget* button, void* pane);
    void chooseBrowser(const std::string& item);
    // Start picture.
    static void startPagePicture_cb(Fl_Widget* widget, void* pane);
    void startPagePicture_cb2(const std::string& item);

    Fl_Box* wizardBox = nullptr;
    Fl_cwdInput* cwdInput = nullptr;
    Fl_Button* cwdButton = nullptr;
    Fl_Input* projectName = nullptr;
    Fl_Input* prefixName = nullptr;
    Fl_Menu_Button* selectProjectMenu = nullptr;
    Fl_Menu_Button* removeProjectMenu = nullptr;
    Fl_Button* saveModifiedProject = nullptr;
    Fl_Button* saveAsNewProject = nullptr;
    Fl_Toggle_Button* settingsButton = nullptr;
    Fl_Group* settingsGroup = nullptr;
    Fl_Spinner* defaultFontSpinner = nullptr;
    startPageWindowSize* windowWidth = nullptr;
    startPageWindowSize* windowHeight = nullptr;
    Fl_Menu_Button* pictureMenu = nullptr;
    Fl_Menu_Button* selectBrowserMenu = nullptr;
    Fl_Button* saveButton = nullptr;
    Fl_Button* resetButton = nullptr;

    bool fontSizeChanged = false;
    bool windowSizeChanged = false;
    bool browserChanged = false;
    bool pictureChanged = false;
    bool browserFirstChoice = true;
    bool pictureFirstChoice = true;
    bool settingsUnread = true;
    std::string pictureSetting;

private:
    bool guided() const;
    // The "Project" heading and the label of the name field below it share the rows between
    // the heading's top and the field: in a smaller window both are drawn smaller until they fit.
    void fitProjectLabels();
    Fl_Box* projectHeading_ = nullptr;
    int projectHeadingSize_ = 0, projectNameSize_ = 0;   // as built
    void setSaveButtons();
    void fillProjectMenus();
    void askRestart();
    std::vector<std::string> menuLabels_;
    std::string pictureLabel_, browserLabel_;
};

// The projects listed on the start page (sorted), and their count.
extern std::vector<ProjectEntry> PP;

// The start page's left pane (null before it is built and in the tests without it).
KorvexStartPageLeft* startPageLeft();
// The texts of the start page's Name and Prefix fields (empty without the pane).
std::string startPageProjectName();
std::string startPagePrefixName();

// The Next hold of the start page while its fields hold unsaved edits.
void KorvexStartPageAddHandlerToWizard();
void KorvexStartPageRemoveHandlerFromWizard();

// Checks and applies the typed window size (nothing without the pane).
void KorvexStartPageHandleWindowSize();
// The main window was resized to w x h: shown in the size fields, marked as a change when both
// differ from the size the window started with.
void startPageWindowResized(int w, int h);
// The start-up's choices of the start picture and the file chooser (no change marked).
void applyStartPageChoices();
// The picture the start page shows by default and the one the cube starts with, by mode.
std::string startPagePictureName();
std::string cubePictureName();
// The start page's current picture path (empty at start).
extern std::string startPagePicture;
