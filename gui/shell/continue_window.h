// The modal "How to continue?" window: one radio button per way to go on and a "&Continue"
// button that writes the choice's project key, switches the wizard to the choice's page and
// presets that page, or hands the choice to the page's own action.
#pragma once

#include <FL/Fl_Double_Window.H>

#include <string>
#include <vector>

class Fl_Box;
class Fl_Button;
class Fl_Group;
class Fl_Radio_Round_Button;
class Fl_Scroll;
class Fl_Widget;

struct continueButtonStruct {
    std::string label;
    std::string tooltip;
    int targetPage = 0;
    bool preselected = false;
    std::string projectKey;     // written with projectValue when both are non-empty
    std::string projectValue;
    std::vector<std::string> options;   // loadKorvexOption's words for the target page
};

extern const char* const kContinueWindowTitle;
extern const char* const kContinueWindowTooltip;

class continueWindowClass : public Fl_Double_Window {
public:
    continueWindowClass(int w, int h, const char* title = kContinueWindowTitle);
    ~continueWindowClass() override;
    int handle(int event) override;
    // Shown modal, with "&Continue" taking the focus once the window is up: while it is shown the
    // other windows take no press (a second Next opens no second window), but a press of the main
    // window's Exit asks whether to quit, as Escape at the main window does.
    void show() override;
    void hide() override;

    // The how-to-continue window shown now, null when none is.
    static continueWindowClass* shownWindow();

    // Builds the heading, the list of choices (the preselected one set) and "&Continue" (which
    // takes the focus when the window is shown); the list scrolls when it does not fit, the window
    // then 20 pixels wider. The choices are labelled alike: all smaller when one is too long for
    // the list.
    void build(const std::vector<continueButtonStruct>& choices);

    // The chosen choice's index (first set radio button), -1 when none is set.
    int chosenIndex() const;

    static void closeContinueWindowButton_cb(Fl_Widget* w, void* window);
    static void timer_cb(void* choice);

    Fl_Box* actionBox = nullptr;      // hidden; with a callback it replaces the built-in action,
                                      // called with (the window, pointer to the chosen index)
    Fl_Box* heading = nullptr;
    Fl_Scroll* scroll = nullptr;
    Fl_Group* radioGroup = nullptr;
    std::vector<Fl_Radio_Round_Button*> buttons;
    Fl_Button* continueButton = nullptr;
    std::vector<continueButtonStruct> choices;
    int chosen = -1;                  // handed to the action's callback

private:
    void release();
};
