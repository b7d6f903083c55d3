#include "shell/navigation.h"

#include "store/project_file.h"
#include "store/project_list.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/pages.h"
#include "shell/widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/Fl_Wizard.H>

#include <array>
#include <utility>

bool wizardCtrlCancel = false;
std::string wizardCtrlInfo;
bool wizardCtrlConfirm = false;
std::string wizardCtrlQuestion;
Fl_Widget* wizardCtrlFunction = nullptr;
bool wizardCtrlError = false;
int loadButtonPage = -1;

std::string ProjectInfoCWD;
std::string ProjectInfoName;
std::string ProjectInfoPrefix;

StartPagePort& startPagePort() {
    static StartPagePort port;
    return port;
}

namespace {

Fl_Group* wizardPage(int page) {
    if (!iWizard || page < 0 || page >= iWizard->children()) return nullptr;
    return iWizard->child(page)->as_group();
}

bool pageHasContents(int page) {
    Fl_Group* child = wizardPage(page);
    return child && child->children() > 0;
}

int lastBuiltPage() {
    if (!iWizard) return 0;
    for (int page = iWizard->children() - 1; page > 0; --page) {
        if (pageHasContents(page)) return page;
    }
    return 0;
}

void runCallback(Fl_Widget* widget, void* data) {
    if (widget) widget->do_callback(widget, data);
}

}  // namespace

void closeShownPageMenu() {
    if (menuWindow && menuWindow->visible()) {
        Fl_Window* window = menuWindow;
        menuWindow = nullptr;
        window->hide();
        // The menu may be closed from inside one of its own buttons: deleted once the event is done.
        Fl::delete_widget(window);
    }
}

int WizardCtrl(int page) {
    if (page < 0 || page >= kWizardPages || !iWizard || page >= iWizard->children()) return 0;

    // The page the switch lands on: empty pages are skipped in the direction of travel. With no
    // built page that way the switch is refused before anything is asked or changed.
    int target = page;
    const int step = page < WizardChild ? -1 : 1;
    while (target >= 0 && target < iWizard->children() && !pageHasContents(target)) target += step;
    if (target < 0 || target >= iWizard->children()) return 0;

    if (wizardCtrlCancel && !wizardCtrlInfo.empty()) {
        dialogs().alert(wizardCtrlInfo);
        return 0;
    }

    if (wizardCtrlConfirm) {
        if (!wizardCtrlQuestion.empty()) {
            const int answer = dialogs().choice(wizardCtrlQuestion, "Cancel", "Yes", "No");
            if (answer == 0) {
                closeShownPageMenu();
                return 0;
            }
            if (answer == 1) {
                if (wizardCtrlFunction) runCallback(wizardCtrlFunction, wizardCtrlFunction->user_data());
                if (wizardCtrlError) {
                    wizardCtrlError = false;
                    closeShownPageMenu();
                    return 0;
                }
            } else {
                wizardCtrlConfirm = false;
                wizardCtrlFunction = nullptr;
            }
            wizardCtrlQuestion.clear();
        } else if (nextButton && Fl::focus() == nextButton && wizardCtrlFunction) {
            closeShownPageMenu();
            // The page's function decides whether and where to switch; it is handed the page the
            // switch would land on (the empty pages on the way passed over), not the one asked for.
            runCallback(wizardCtrlFunction, reinterpret_cast<void*>(static_cast<long>(target)));
            return 1;
        } else {
            wizardCtrlConfirm = false;
            wizardCtrlFunction = nullptr;
            wizardCtrlError = false;
        }
    }

    // A message of the page left (a project created, values stored) goes with it.
    PopupWindow::closeShown();
    const int last = lastBuiltPage();
    WizardChild = target;
    {
        // What the page's show alerts of (its inputs preset from the project, each field and viewer
        // reading its pair) is told once: the same text again is dropped. Each is shown as it comes,
        // for a page places its notices while it shows.
        GatheredAlerts gathered(true);
        iWizard->value(iWizard->child(target));
    }
    if (iTitle) iTitle->label(PLabel[target]);
    if (backButton) {
        if (target != 0) backButton->activate(); else backButton->deactivate();
    }
    if (nextButton) {
        if (target < last) nextButton->activate(); else nextButton->deactivate();
    }
    if (loadButton) {
        loadButton->deactivate();
        // A project file that cannot be read hides whether the page has results: its Load says why
        // instead of a button that is dead without a word.
        if (checkProjectFile(projectFile) ||
            (target > 0 && loadButtonPage == target && !unreadableProjectFile(projectFile).empty()))
            loadButton->activate();
    }
    closeShownPageMenu();
    return 1;
}

void switchOffViewers() {
    const std::array<Fl_Button*, 5> toggles{dispButton, movieButton, plotButton, korvexButton, shellButton};
    for (Fl_Button* b : toggles) {
        if (b && b->value() == 1) {
            b->value(0);
            b->do_callback(b, b->user_data());
        }
    }
}

bool switchViewerPage(Fl_Button* toggle, Fl_Group* page, const char* onLabel, const char* offLabel) {
    if (toggle == nullptr || !toggle->visible()) return false;
    const bool on = toggle->value() != 0;
    if (on && !projectReadyForWork()) {
        toggle->value(0);
        return false;
    }
    toggle->label(on ? onLabel : offLabel);
    if (iWizard) on ? iWizard->hide() : iWizard->show();
    for (Fl_Group* viewer : {iDisplay, iMovie, iPlot, iKorvex})
        if (viewer && viewer != page) viewer->hide();
    if (page) on ? page->show() : page->hide();
    if (on) {
        const std::pair<Fl_Button*, const char*> others[] = {
            {dispButton, "&Display"}, {movieButton, "&Movie"}, {plotButton, "&Plot"}};
        for (const auto& [b, label] : others) {
            if (b == nullptr || b == toggle) continue;
            b->value(0);
            b->label(label);
        }
        if (korvexButton) {
            korvexButton->value(0);
            if (singleCommand.active) {
                korvexButton->label("&Next");
                korvexButton->labelcolor(FL_RED);
            } else {
                korvexButton->label("&Command");
            }
            korvexButton->labelsize(FL_NORMAL_SIZE);
        }
        if (shellButton) {
            shellButton->value(0);
            shellButton->label("&Shell");
        }
    }
    if (jobGroup) on ? jobGroup->hide() : jobGroup->show();
    if (iWindow) iWindow->redraw();
    return on;
}

bool projectReadyForWork() {
    const double seconds = frontEnv().timers.popup;
    if (iCWD.empty()) {
        dialogs().popup("\nPlease specify the working directory.\n\n", seconds);
        return false;
    }
    if (takuMode && !fscMode) {
        const StartPagePort& start = startPagePort();
        const std::string name = start.projectName ? start.projectName() : "";
        const std::string prefix = start.prefixName ? start.prefixName() : "";
        if (name.empty()) {
            dialogs().popup("\nPlease specify a project name.\n\n", seconds);
            return false;
        }
        if (prefix.empty()) {
            dialogs().popup("\nPlease specify the prefix for all automatic file names.\n\n", seconds);
            return false;
        }
        // A prefix edited by hand in the project file would make names outside the working
        // directory or cut at the wrong ".".
        if (!prefixAllowed(prefix)) {
            dialogs().alert(prefixCharactersMessage());
            return false;
        }
        iPrefix = prefix;
        ProjectInfoPrefix = prefix;
    }
    return true;
}

void backButton_cb(Fl_Widget* widget, void*) {
    if (widget && !widget->visible()) return;
    switchOffViewers();
    WizardCtrl(WizardChild - 1);
}

void nextButton_cb(Fl_Widget* widget, void*) {
    if (widget && !widget->visible()) return;
    if (!projectReadyForWork()) return;
    switchOffViewers();
    WizardCtrl(WizardChild + 1);
}

KorvexOptionFields& korvexOptionFields(int page) {
    static std::array<KorvexOptionFields, kWizardPages> fields;
    static KorvexOptionFields none;
    if (page < 0 || page >= kWizardPages) {
        none = KorvexOptionFields{};
        return none;
    }
    return fields[page];
}

void loadKorvexOption(int page, const std::vector<std::string>& values) {
    if (values.empty() || page < 0 || page >= kWizardPages) return;
    KorvexOptionFields& f = korvexOptionFields(page);
    const std::string& choice = values[0];
    // Key k of the list read from the project file; nothing when the list or the file is missing.
    auto key = [&](std::size_t k, std::string& value) {
        if (k >= values.size() || projectFile.empty()) return false;
        value = readProjectFile(projectFile, values[k]);
        return true;
    };
    auto setInput = [&](int field, std::size_t k) {
        std::string value;
        if (f.setInput && key(k, value)) f.setInput(field, value);
    };
    auto select = [&](int button) {
        if (f.selectRadio) f.selectRadio(button);
    };
    auto load = [&] {
        if (f.loadFromProjectFile) f.loadFromProjectFile();
    };

    switch (page) {
    case 8:
        if (!choice.empty()) setInput(0, 0);
        break;
    case 11:
        if (choice == "choiceOfReferencesOtherFile") {
            select(0);
            setInput(0, 1);
            const std::string reference = f.inputText ? f.inputText(0) : std::string();
            if (!projectFile.empty())
                writeProjectFileEntries(projectFile,
                                    {{"0270_PICK_REFERENCE_TYPE", "OTHER_IMAGE_FILE"}, {"0250_PICK_REFERENCE", reference}},
                                    "");
        } else if (choice == "choiceOfReferencesMicrograph") {
            select(1);
            setInput(0, 1);
        }
        break;
    case 15:
        if (choice == "Korvex3DReconstructionStartUp") setInput(0, 1);
        break;
    case 16:
        if (choice == "KorvexMSAandClassificationOfAlignedParticleImages") {
            setInput(0, 1);
            setInput(1, 2);
        }
        break;
    case 17:
        if (choice == "KorvexMSAandClassificationRefinement" ||
            choice == "KorvexMSAandClassificationOfAlignedParticleImages") {
            setInput(0, 1);
            setInput(1, 2);
        } else if (choice == "KorvexVolcmpCorrelation") {
            load();
        }
        break;
    case 18:
        if (choice == "KorvexVolcmpCorrelation" || choice == "Korvex3DReconstruction") load();
        break;
    case 19:
        if (choice == "get3DVolumeFromFileButton") {
            setInput(0, 1);
            select(0);
        } else if (choice == "selectFromClassAveragesButton") {
            setInput(1, 1);
            select(1);
        }
        break;
    default:
        break;
    }
}
