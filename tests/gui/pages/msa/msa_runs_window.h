// The window of the MSA and classification pages with the stand-ins, for the tests that run them:
// the project's particles, volume and class averages made, the pages built, and what a test
// clicks and reads on them.
#pragma once

#include "../../shell/win_fixture.h"
#include "msa_window.h"
#include "../common/page_workdir.h"
#include "../common/particle_stack.h"

#include "pages/msa/msa_page.h"
#include "pages/msa/msa_run.h"
#include "shell/continue_window.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/watchers.h"
#include "shell/widgets.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Wizard.H>

#include <optional>
#include <string>

namespace msatest {

using namespace wintest;

// The how-to-continue window shown last, or null.
inline continueWindowClass* chooser() {
    continueWindowClass* found = nullptr;
    for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w))
        if (auto* c = dynamic_cast<continueWindowClass*>(w)) found = c;
    return found;
}

class MsaRunsWindow : public DialogTest {
protected:
    // `tag` names the working directory (see PageWorkDir), `title` the window.
    explicit MsaRunsWindow(const char* tag = "msa_runs", const char* title = "MSA runs") : tag_(tag), title_(title) {}
    void SetUp() override {
        DialogTest::SetUp();
        savedTimers = frontEnv().timers;
        work.emplace(tag_, "run", "proj",
                     "0000_SINGLE_PARTICLES_ANALYIS:\n0295_PARTICLES_ORIGINAL: parts\n0490_LAST_3D: vol\n"
                     "0520_LAST_CLASSUMS_USED_IN_3D: classes\n0310_LAST_PARTICLES_ALIGNED: parts\n");
        pagetest::blobParticles("parts", 30, 24);
        pagetest::blobParticles("vol", 24, 24);
        pagetest::blobParticles("classes", 4, 24);
        window = msatest::buildPagesWindow(title_);
    }
    void TearDown() override {
        setRunMode(RunMode::Interactive);
        frontEnv().timers = savedTimers;
        wizardCtrlCancel = wizardCtrlConfirm = wizardCtrlError = false;
        wizardCtrlInfo.clear();
        wizardCtrlFunction = nullptr;
        while (continueWindowClass* w = chooser()) delete w;
        msatest::unbindPagesWindow();
        delete window;
        settle();
        work.reset();
        resetInputFileName.reset();
        DialogTest::TearDown();
    }
    // The page shown (its inputs preset from the keys), a small run: 3 eigenimages, 4 classes.
    MsaParameterPane* show(int page) {
        WizardChild = page;
        iWizard->value(iWizard->child(page));
        settle();
        MsaParameterPane* m = page == 18 ? static_cast<MsaParameterPane*>(msaAndClassificationMiddleBox)
                                         : static_cast<MsaParameterPane*>(msaAndClassification2MiddleBox);
        type(m->msaEigenimagesBox->spinner(), "3");
        type(m->classificationEigenimagesBox->spinner(), "3");
        type(m->classificationClassesBox->spinner(), "4");
        type(m->classAveragesRemoveButton1Box->spinner(), "1");
        return m;
    }
    // A number typed over a spinner's or a field's text and left with Tab, as a user types it.
    void type(Fl_Spinner* spinner, const char* text) {
        EXPECT_TRUE(spinner->visible_r() && spinner->active_r()) << "no spinner to type " << text << " into";
        EXPECT_TRUE(typeIntoSpinner(window, spinner, text)) << text;
    }
    void type(Fl_Value_Input* field, const char* text) {
        EXPECT_TRUE(field->visible_r() && field->active_r()) << "no field to type " << text << " into";
        EXPECT_TRUE(typeOver(window, &field->input, text)) << text;
        pressKey(window, FL_Tab);
        settle();
    }
    // A check button clicked as a user does when it does not show `on` yet.
    static void toggle(MsaParameterPane*, Fl_Check_Button* b, bool on) {
        if ((b->value() != 0) != on) clickThroughWindow(b);
    }
    static KorvexGallery* galleryIn(Fl_Group* tab) {
        return tab->children() ? dynamic_cast<KorvexGallery*>(tab->child(0)) : nullptr;
    }
    static bool watcherArmed(MsaGalleryPane* r) {
        void* v = &r->watchDog;
        return Fl::has_timeout(KorvexWatchDog::watch_dog_init_cb, v) || Fl::has_idle(KorvexWatchDog::watch_dog_2_init_cb, v) ||
               Fl::has_timeout(KorvexWatchDog::watch_dog_file_cb, v);
    }
    static std::string printOut(int page) {
        const char* t = outputDisplay[page]->buffer()->text();
        return t ? t : "";
    }
    std::string lastAlert() const { return dialogs_.alerts.empty() ? std::string() : dialogs_.alerts.back(); }
    // A click on the page's "Run all", as the server delivers it.
    static void clickRunAll(MsaParameterPane* m) { clickThroughWindow(m->msaClassificationRunAllButton); }
    static MsaGalleryPane* galleryPane(int page) {
        return page == 18 ? static_cast<MsaGalleryPane*>(msaAndClassificationRightBox)
                          : static_cast<MsaGalleryPane*>(msaAndClassification2RightBox);
    }
    // The page shown and its Run all clicked with the removal and the band-pass switched as asked;
    // the page's gallery pane, or null (a failure) when the run gave an alert.
    MsaGalleryPane* runAllOn(int page, bool removal, bool bandpass) {
        MsaParameterPane* m = show(page);
        toggle(m, m->classAveragesRemoveButton, removal);
        toggle(m, m->bandpassFilterClassAveragesButton, bandpass);
        dialogs_.alerts.clear();
        clickRunAll(m);
        EXPECT_TRUE(dialogs_.alerts.empty()) << lastAlert() << printOut(page);
        return dialogs_.alerts.empty() ? galleryPane(page) : nullptr;
    }
    std::optional<pagetest::PageWorkDir> work;
    TimerLengths savedTimers;
    Fl_Double_Window* window = nullptr;

private:
    const char* tag_;
    const char* title_;
};

}  // namespace msatest
