// The prepare-particles page's panes in a window, run against the soventra stand-in of the build
// root: the input display with its mask circle, a pretreatment test and a centring on its range,
// the tabs, Load without a program, and a failing soventra.
#include "../../shell/win_fixture.h"
#include "../common/type_name.h"
#include "../common/pane_window.h"
#include "../../viewers/pair_fixture.h"

#include "pages/common/page_load.h"
#include "pages/particles/particles_page.h"
#include "pages/particles/particles_state.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Wizard.H>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
using namespace wintest;

class ParticlesPageTest : public pagetest::PaneWindowTest {
protected:
    ParticlesPageTest() : PaneWindowTest(13) {}
    void SetUp() override {
        DialogTest::SetUp();
        dir.emplace("particles_page", "pp", ".korvex_project_particles", "0000_SINGLE_PARTICLES_ANALYIS:\n0310_LAST_PARTICLES_ALIGNED: old\n");
        loadSoventraAutoValues();
        // eight particles of 64 x 64: a blob on a ramp
        pair_fixture::PairSpec spec;
        spec.width = spec.height = 64;
        spec.count = 8;
        std::vector<double> values;
        for (int k = 0; k < 8; ++k)
            for (int x = 1; x <= 64; ++x)
                for (int y = 1; y <= 64; ++y)
                    values.push_back(10 + 0.1 * y + 50 * std::exp(-((x - 30 - k) * (x - 30 - k) + (y - 34) * (y - 34)) / 40.0));
        pair_fixture::writePair("parts", spec, values);

        window = new Fl_Double_Window(1530, 850, "prepare particles");
        makePrepareParticleImagesLeft(15, 55, 640, 380);
        makePrepareParticleImagesMiddle(665, 55, 280, 785);
        panel = new KorvexOutput(15, 440, 640, 400);
        makePrepareParticleImagesRight(955, 55, 565, 785);
        load = new Fl_Button(15, 20, 60, 25, "Load");   // the bottom bar's Load, above the left pane
        showWindow();
        left = prepareParticleImagesLeftBox;
        middle = prepareParticleImagesMiddleBox;
        right = prepareParticleImagesRightBox;
    }
    void TearDown() override {
        setRunMode(RunMode::Interactive);
        PaneWindowTest::TearDown();
    }
    // The bar's Load button pressed, bound as the page binds it when shown.
    void pressLoad() {
        Fl_Button* barLoad = loadButton;
        loadButton = load;
        bindPageLoad(prepareParticleImagesLoad());
        clickThroughWindow(load);
        settle();
        loadButton = barLoad;
    }
    static KorvexGallery* gallery(Fl_Group* tab) { return KorvexPrepareParticleImagesRight::gallery(tab); }

    KorvexPrepareParticleImagesLeft* left = nullptr;
    KorvexPrepareParticleImagesMiddle* middle = nullptr;
    KorvexPrepareParticleImagesRight* right = nullptr;
};

TEST_F(ParticlesPageTest, InputDisplayWithTheMaskCircle) {
    ASSERT_TRUE(pagetest::typeFileName(left->input, "parts"));
    settle();
    KorvexGallery* g = gallery(right->inputTab);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->valid);
    EXPECT_EQ(right->tabs->value(), right->inputTab);
    EXPECT_EQ(g->title, "Input particles");
    EXPECT_EQ(middle->hiddenCentreX->value(), 33);
    EXPECT_EQ(middle->hiddenCentreY->value(), 33);
    EXPECT_TRUE(g->circleMode);
    EXPECT_EQ(g->circleRadius, middle->pretreatRadiusBox);
    EXPECT_DOUBLE_EQ(middle->pretreatRadiusBox->value(), 0.8);
    // the page reset: the installed defaults advise against centring
    EXPECT_FALSE(middle->centerParticlesButton->value());
    EXPECT_EQ(middle->pretreatTestBox2->spinner()->maximum(), 8);
    // "Centre particles" brings the centred tab and output field; off takes them away again
    EXPECT_EQ(right->centredTab->parent(), right->holder);
    EXPECT_FALSE(left->centredOutput->visible());
    clickThroughWindow(middle->centerParticlesButton);
    ASSERT_TRUE(middle->centerParticlesButton->value());
    EXPECT_EQ(right->centredTab->parent(), right->tabs);
    EXPECT_TRUE(left->centredOutput->visible());
    EXPECT_TRUE(middle->optionsGroup->active());
    clickThroughWindow(middle->centerParticlesButton);
    ASSERT_FALSE(middle->centerParticlesButton->value());
    EXPECT_EQ(right->centredTab->parent(), right->holder);
    EXPECT_FALSE(left->centredOutput->visible());
    EXPECT_FALSE(middle->optionsGroup->active());
    // the parallel mode: "Yes" makes the node count usable, "No" keeps its value
    clickThroughWindow(left->mpiParallelisation);
    ASSERT_TRUE(left->mpiParallelisation->value());
    EXPECT_TRUE(left->mpiNodes->active());
    ASSERT_TRUE(typeIntoSpinner(window, left->mpiNodes->spinner(), "7"));
    clickThroughWindow(left->parallelNo);
    ASSERT_TRUE(left->parallelNo->value());
    EXPECT_FALSE(left->mpiNodes->active());
    EXPECT_EQ(left->mpiNodes->spinner()->value(), 7);
    // the NAS mode: its block shown, the circle on its radius, the centring block 90 pixels up
    const int centreY = middle->centreGroup->y();
    clickThroughWindow(middle->nasButton);
    ASSERT_TRUE(middle->nasButton->value());
    EXPECT_TRUE(middle->nasGroup->visible());
    EXPECT_FALSE(middle->pretreatGroup->visible());
    EXPECT_EQ(middle->centreGroup->y(), centreY - 90);
    EXPECT_EQ(gallery(right->inputTab)->circleRadius, middle->nasRadiusBox);
    // a radius keystroke redraws the circle from the location shown
    const int loadings = gallery(right->inputTab)->loadings;
    ASSERT_TRUE(typeOver(window, &middle->nasRadiusBox->input, "20"));
    EXPECT_GT(gallery(right->inputTab)->loadings, loadings);
    if (const char* shots = std::getenv("KX_SHOTS")) {
        ASSERT_TRUE(waitDrawn(window));
        writeWindowPicture(window, std::string(shots) + "/particles_circle.ppm");
    }
}

// Shown as the current page, the input takes the last picked particles (0294) when empty, keeps what
// the user typed, and starts anew when the project was changed; a 0294 naming no pair leaves it empty.
TEST_F(ParticlesPageTest, ShownPagePresetsTheInputFromTheLastPicking) {
    Fl_Group* current = Fl_Group::current();
    Fl_Group::current(nullptr);
    Fl_Wizard wizard(0, 0, 10, 10);
    for (int k = 0; k < 14; ++k) (new Fl_Group(0, 0, 10, 10))->end();
    wizard.end();
    Fl_Group::current(current);
    iWizard = &wizard;
    wizard.value(wizard.child(13));
    ASSERT_TRUE(currentPageShown());

    struct Case {
        const char* picked;  // 0294's value, or nullptr for no key
        const char* typed;
        bool reset;
        const char* shown;
    };
    const Case cases[] = {
        {"parts", "", false, "parts"},
        {"parts", "mine", false, "mine"},
        {"parts", "mine", true, "parts"},
        {"gone", "", false, ""},
        {nullptr, "mine", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picked ? c.picked : "(none)") + " / " + c.typed);
        std::ofstream out(projectFile);
        out << "0000_SINGLE_PARTICLES_ANALYIS:\n";
        if (c.picked) out << "0294_LAST_PARTICLES_PICKED: " << c.picked << "\n";
        out.close();
        left->input->text(c.typed);
        resetInputFileName.set(13, c.reset);
        left->hide();
        left->show();
        settle();
        EXPECT_EQ(left->input->text(), c.shown);
        EXPECT_FALSE(resetInputFileName.test(13));
    }
    iWizard = nullptr;
}

TEST_F(ParticlesPageTest, PretreatmentTestThenCentringThenLoad) {
    ASSERT_TRUE(pagetest::typeFileName(left->input, "parts"));
    settle();
    ASSERT_TRUE(typeIntoSpinner(window, middle->pretreatTestBox1->spinner(), "3"));
    ASSERT_TRUE(typeIntoSpinner(window, middle->pretreatTestBox2->spinner(), "6"));
    ASSERT_FALSE(middle->centerParticlesRunButton->active());
    clickThroughWindow(middle->pretreatRunButton);
    ASSERT_TRUE(waitFor([&] { return std::string(middle->pretreatRunButton->label()) == "Run"; }, 60));
    EXPECT_TRUE(dialogs_.alerts.empty()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    const std::string prepared = readProjectFile(projectFile, "0295_PARTICLES_ORIGINAL");
    EXPECT_EQ(prepared, "pp_prepared_particles");
    EXPECT_EQ(readProjectFile(projectFile, "0310_LAST_PARTICLES_ALIGNED"), "");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_13_039_runButtonName"), "pretreatRun");
    ASSERT_NE(gallery(right->preparedTab), nullptr);
    EXPECT_TRUE(gallery(right->preparedTab)->valid);
    EXPECT_EQ(gallery(right->preparedTab)->locationOffset, 2);
    EXPECT_EQ(right->tabs->value(), right->preparedTab);
    EXPECT_TRUE(middle->centerParticlesRunButton->active());
    EXPECT_EQ(left->finalOutput->text(), prepared);

    // the centring of locations 4 and 5: the prepared file's locations 2 and 3
    clickThroughWindow(middle->centerParticlesButton);
    ASSERT_TRUE(middle->centerParticlesButton->value());
    EXPECT_EQ(middle->centerParticlesTestBox1->spinner()->minimum(), 3);
    ASSERT_TRUE(typeIntoSpinner(window, middle->centerParticlesTestBox1->spinner(), "4"));
    ASSERT_TRUE(typeIntoSpinner(window, middle->centerParticlesTestBox2->spinner(), "5"));
    clickThroughWindow(middle->centerParticlesRunButton);
    ASSERT_TRUE(waitFor([&] { return std::string(middle->centerParticlesRunButton->label()) == "Run"; }, 60));
    EXPECT_TRUE(dialogs_.alerts.empty()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    EXPECT_NE(readProjectFile(projectFile, "0300_LAST_PARTICLES_CENTRED"), "");
    ASSERT_NE(gallery(right->centredTab), nullptr);
    EXPECT_TRUE(gallery(right->centredTab)->valid);
    EXPECT_EQ(gallery(right->centredTab)->locationOffset, 3);
    EXPECT_EQ(right->tabs->value(), right->centredTab);
    EXPECT_TRUE(left->centredOutput->visible());
    EXPECT_EQ(pagetest::standinRunCount("soventra"), 2);
    // the galleries follow one another: input, prepared and centred, each coupled to the other two
    KorvexGallery* in = gallery(right->inputTab);
    KorvexGallery* pr = gallery(right->preparedTab);
    KorvexGallery* ce = gallery(right->centredTab);
    EXPECT_EQ(in->linkedGalleries, (std::vector<KorvexGallery*>{pr, ce}));
    EXPECT_EQ(pr->linkedGalleries, (std::vector<KorvexGallery*>{in, ce}));
    EXPECT_EQ(ce->linkedGalleries, (std::vector<KorvexGallery*>{in, pr}));

    // picking a tab makes its label bold
    ASSERT_TRUE(clickTab(right->tabs, right->inputTab));
    EXPECT_EQ(right->tabs->value(), right->inputTab);
    EXPECT_EQ(right->inputTab->labelfont(), FL_HELVETICA_BOLD);
    EXPECT_EQ(right->centredTab->labelfont(), FL_HELVETICA);

    // Load through the bar's button: the page back, both runs shown, no program started
    ASSERT_TRUE(typeIntoSpinner(window, middle->pretreatTestBox2->spinner(), "8"));
    pressLoad();
    EXPECT_NE(printOut().find("Successfully loaded previous results."), std::string::npos);
    EXPECT_EQ(middle->pretreatTestBox2->spinner()->value(), 6);
    EXPECT_EQ(pagetest::standinRunCount("soventra"), 2);
    ASSERT_NE(gallery(right->centredTab), nullptr);
    EXPECT_EQ(gallery(right->centredTab)->locationOffset, 3);
}

TEST_F(ParticlesPageTest, FailingSoventraLeavesNothing) {
    ASSERT_TRUE(pagetest::typeFileName(left->input, "parts"));
    settle();
    for (const char* control : {"ERROR: text\n", "EXIT: 2\n"}) {
        std::ofstream(".standin_soventra.ctl") << control;
        clickThroughWindow(middle->pretreatRunButton);
        ASSERT_TRUE(waitFor([&] { return std::string(middle->pretreatRunButton->label()) == "Run"; }, 60));
        EXPECT_FALSE(dialogs_.alerts.empty()) << control;
        EXPECT_EQ(gallery(right->preparedTab), nullptr);
        EXPECT_EQ(gallery(right->inputTab), nullptr);
        EXPECT_EQ(readProjectFile(projectFile, "PAGE_13_039_runButtonName"), "");
        EXPECT_EQ(readProjectFile(projectFile, "0310_LAST_PARTICLES_ALIGNED"), "old");
        dialogs_.alerts.clear();
    }
    // the empty input: the pop-up, nothing started
    ASSERT_TRUE(pagetest::typeFileName(left->input, ""));
    clickThroughWindow(middle->nasButton);
    clickThroughWindow(middle->nasRunButton);
    ASSERT_EQ(dialogs_.popups.size(), 1u);
    EXPECT_EQ(dialogs_.popups[0].first, "\nPlease browse for micrograph file to be processed.\n\n");
    EXPECT_EQ(pagetest::standinRunCount("soventra"), 2);
}

// While soventra runs, another Run button does nothing; the running one, now "Abort", stops it.
TEST_F(ParticlesPageTest, SecondRunRefusedAndAbort) {
    ASSERT_TRUE(pagetest::typeFileName(left->input, "parts"));
    settle();
    std::ofstream(".standin_soventra.ctl") << "WAIT: 20\n";
    writeProjectFile(projectFile, "PAGE_13_039_runButtonName", "nasRun");
    struct Presses {
        KorvexPrepareParticleImagesMiddle* middle = nullptr;
        std::function<int()> runs;
        bool refused = false, aborted = false;
        std::string nasLabel;
        static void press(void* data) {
            auto* p = static_cast<Presses*>(data);
            if (childPID[13] == 0 || p->runs() == 0) {   // soventra not yet started (forked is not started)
                Fl::repeat_timeout(0.1, press, data);
                return;
            }
            // the busy test of another run (its button is hidden in this mode: its callback is called)
            p->middle->nasRunButton->do_callback();
            p->nasLabel = p->middle->nasRunButton->label();
            p->refused = p->runs() == 1;
            clickThroughWindow(p->middle->pretreatRunButton);   // labelled "Abort"
            p->aborted = true;
        }
    } presses;
    presses.middle = middle;
    presses.runs = [this] { return pagetest::standinRunCount("soventra"); };
    Fl::add_timeout(0.5, Presses::press, &presses);
    clickThroughWindow(middle->pretreatRunButton);
    ASSERT_TRUE(waitFor([&] { return presses.aborted && std::string(middle->pretreatRunButton->label()) == "Run"; }, 30));
    EXPECT_TRUE(presses.refused);
    EXPECT_EQ(presses.nasLabel, "Run");
    EXPECT_EQ(childPID[13], 0);
    EXPECT_NE(printOut().find("P R O C E S S   A B O R T E D"), std::string::npos);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_13_039_runButtonName"), "");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_13_000_title"), "");
    EXPECT_EQ(gallery(right->preparedTab), nullptr);
    EXPECT_EQ(pagetest::standinRunCount("soventra"), 1);
}

// A Spawn run records soventra's answers into a job script and shows nothing; when the job has
// completed, Load shows what it left.
TEST_F(ParticlesPageTest, SpawnRunWritesTheEntriesAndTheJob) {
    ASSERT_TRUE(pagetest::typeFileName(left->input, "parts"));
    settle();
    setRunMode(RunMode::Spawn);
    clickThroughWindow(middle->pretreatRunButton);
    EXPECT_EQ(std::string(middle->pretreatRunButton->label()), "Run");
    EXPECT_TRUE(dialogs_.alerts.empty()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    EXPECT_EQ(currentRunMode(), RunMode::Interactive);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_13_039_runButtonName"), "pretreatRun");
    EXPECT_EQ(readProjectFile(projectFile, "0310_LAST_PARTICLES_ALIGNED"), "");
    EXPECT_EQ(gallery(right->preparedTab), nullptr);
    bool script = false;
    for (const auto& e : fs::directory_iterator("."))
        script = script || (e.path().filename().string().rfind("acc_", 0) == 0 && e.path().extension() == ".b");
    EXPECT_TRUE(script);
    ASSERT_TRUE(waitFor([&] { return readProjectFile(projectFile, "PAGE_13_777_jobStatus") == "completed"; }, 60))
        << readProjectFile(projectFile, "PAGE_13_777_jobStatus");
    EXPECT_EQ(readProjectFile(projectFile, "0295_PARTICLES_ORIGINAL"), "pp_prepared_particles");
    pressLoad();
    EXPECT_NE(printOut().find("Successfully loaded previous results."), std::string::npos);
    ASSERT_NE(gallery(right->preparedTab), nullptr);
    EXPECT_TRUE(gallery(right->preparedTab)->valid);
}

}  // namespace
