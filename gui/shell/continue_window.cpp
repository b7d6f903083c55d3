#include "shell/continue_window.h"

#include "store/project_file.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/pages.h"
#include "shell/widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Scroll.H>
#include <FL/fl_draw.H>

#include <algorithm>

const char* const kContinueWindowTitle = "How to continue?";
const char* const kContinueWindowTooltip =
    "There is no well defined 'Next window'.\nPlease specify how to continue.";

continueWindowClass::continueWindowClass(int w, int h, const char* title) : Fl_Double_Window(w, h, title) {
    actionBox = new Fl_Box(0, 0, 0, 0);
    actionBox->box(FL_NO_BOX);
    actionBox->hide();
    end();
    color(bc);
    tooltip(kContinueWindowTooltip);
    // The toolkit closes a window on Escape through its callback: keep it open then. Closed by
    // the window manager it goes as "&Continue" makes it go: hidden, then deleted once the
    // toolkit is done with the event.
    callback([](Fl_Widget* w, void*) {
        if ((Fl::event() == FL_KEYBOARD || Fl::event() == FL_SHORTCUT) && Fl::event_key() == FL_Escape) return;
        w->hide();
        Fl::delete_widget(w);
    });
}

namespace {

continueWindowClass* shownChooser = nullptr;
Fl_Event_Dispatch dispatchBefore = nullptr;
bool exitPressed = false;

bool overExit(Fl_Window* window) {
    return exitButton != nullptr && window != nullptr && exitButton->window() == window && exitButton->visible_r() &&
           exitButton->active_r() && Fl::event_inside(exitButton);
}

// While a how-to-continue window is shown: the toolkit drops the presses of the other windows
// (the window is modal); a click on the main window's Exit asks whether to quit instead.
int chooserDispatch(int event, Fl_Window* window) {
    if (shownChooser != nullptr && window != shownChooser && (event == FL_PUSH || event == FL_RELEASE)) {
        const bool over = overExit(window);
        if (event == FL_PUSH && over) {
            exitPressed = true;
            return 1;
        }
        if (event == FL_RELEASE && exitPressed) {
            exitPressed = false;
            if (over) askToQuit();
            return 1;
        }
    }
    return dispatchBefore ? dispatchBefore(event, window) : Fl::handle_(event, window);
}

}  // namespace

continueWindowClass::~continueWindowClass() { release(); }

continueWindowClass* continueWindowClass::shownWindow() { return shownChooser; }

void continueWindowClass::show() {
    // Modal from its first mapping on: a window the toolkit has made before it is modal (a widget
    // of it given the focus first makes it) is never taken as the modal one, and the main
    // window's buttons would go on taking presses.
    set_modal();
    const bool first = !shown();
    Fl_Double_Window::show();
    if (first && continueButton != nullptr) continueButton->take_focus();
    if (shownChooser == nullptr) {
        shownChooser = this;
        exitPressed = false;
        dispatchBefore = Fl::event_dispatch();
        Fl::event_dispatch(chooserDispatch);
    }
}

void continueWindowClass::hide() {
    release();
    Fl_Double_Window::hide();
}

void continueWindowClass::release() {
    if (shownChooser != this) return;
    shownChooser = nullptr;
    exitPressed = false;
    // A filter installed meanwhile (a run's) stays; its own end puts the toolkit's back.
    if (Fl::event_dispatch() == chooserDispatch) Fl::event_dispatch(dispatchBefore);
    dispatchBefore = nullptr;
}

int continueWindowClass::handle(int event) {
    if (plainKeyShortcut(event)) return 0;
    // Escape must not close the window: a choice has to be made.
    if ((event == FL_KEYBOARD || event == FL_SHORTCUT || event == FL_KEYUP) && Fl::event_key() == FL_Escape) return 0;
    return Fl_Double_Window::handle(event);
}

void continueWindowClass::build(const std::vector<continueButtonStruct>& list) {
    choices = list;
    begin();
    const int W = w(), H = h();
    heading = new Fl_Box(10, 10, W - 20, 30, "Options on how to continue:");
    heading->box(FL_NO_BOX);
    heading->labelfont(FL_BOLD);
    heading->labelsize(FL_NORMAL_SIZE + 3);
    heading->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    heading->tooltip(kContinueWindowTooltip);
    const int listY = 45, listH = std::max(30, H - listY - 45);
    const int needed = static_cast<int>(choices.size()) * 30;
    if (needed > listH) size(W + 20, H);   // room for the scroll bar
    scroll = new Fl_Scroll(10, listY, w() - 20, listH);
    scroll->box(FL_NO_BOX);
    radioGroup = new Fl_Group(10, listY, w() - 40, std::max(needed, listH));
    // A choice too long for the list (it would be cut at the list's edge) is labelled smaller,
    // and so are the others with it: the choices read alike.
    const int room = scroll->w() - (needed > listH ? Fl::scrollbar_size() : 0) - 20 - 20;
    int size = FL_NORMAL_SIZE;
    for (const continueButtonStruct& c : choices)
        size = std::min(size, fittedLabelSize(c.label.c_str(), FL_HELVETICA, FL_NORMAL_SIZE, room, 25));
    fl_font(FL_HELVETICA, size);
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const continueButtonStruct& c = choices[i];
        const int labelW = static_cast<int>(fl_width(c.label.c_str()));
        auto* b = new Fl_Radio_Round_Button(10, listY + static_cast<int>(i) * 30, labelW + 20 + 20, 25);
        b->labelsize(size);
        b->copy_label(c.label.c_str());
        if (!c.tooltip.empty()) b->copy_tooltip(c.tooltip.c_str());
        b->user_data(&choices[i]);
        if (c.preselected) b->setonly();
        buttons.push_back(b);
    }
    radioGroup->end();
    scroll->end();
    continueButton = new Fl_Button(5, H - 35, w() - 10, 30, "&Continue");
    continueButton->tooltip("Continue with the chosen option.");
    continueButton->callback(closeContinueWindowButton_cb, this);
    end();
    resizable(scroll);
}

int continueWindowClass::chosenIndex() const {
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->value()) return static_cast<int>(i);
    return -1;
}

void continueWindowClass::closeContinueWindowButton_cb(Fl_Widget*, void* data) {
    auto* window = static_cast<continueWindowClass*>(data);
    window->chosen = window->chosenIndex();
    if (window->chosen >= 0) {
        if (Fl_Callback* action = window->actionBox->callback(); action && action != Fl_Widget::default_callback) {
            action(window, &window->chosen);
        } else {
            const continueButtonStruct& c = window->choices[static_cast<std::size_t>(window->chosen)];
            if (c.targetPage != WizardChild) {
                if (!c.projectKey.empty() && !c.projectValue.empty() && !projectFile.empty()) {
                    writeProjectFile(projectFile, c.projectKey, c.projectValue);
                    sortProjectFile(projectFile, "");
                }
                wizardCtrlConfirm = false;
                wizardCtrlFunction = nullptr;
                wizardCtrlError = false;
                Fl::add_timeout(0.001, timer_cb, new continueButtonStruct(c));
            }
        }
    }
    window->hide();
    Fl::delete_widget(window);
}

void continueWindowClass::timer_cb(void* data) {
    auto* choice = static_cast<continueButtonStruct*>(data);
    WizardCtrl(choice->targetPage);
    loadKorvexOption(choice->targetPage, choice->options);
    delete choice;
}
