// The get-references page's panes in a window, run against the brenvik, tolvane and plintor
// stand-ins of the build root: a centring test with its references taken from the centred
// particles, the run-all with the removal and references taken from the class averages, Load and
// its replays without a program, the failures of each program and the bad inputs.
#include "../../shell/win_fixture.h"
#include "../common/load_files.h"
#include "../common/pane_window.h"
#include "../../viewers/pair_fixture.h"

#include "pages/common/page_load.h"
#include "pages/particles/references_keys.h"
#include "pages/particles/references_logic.h"
#include "pages/particles/references_page.h"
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

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace wintest;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The answers of the last run of stand-in `name`.
std::vector<std::string> lastAnswers(const std::string& name) {
    const auto runs = pagetest::standinAnswers(name);
    return runs.empty() ? std::vector<std::string>{} : runs.back();
}

bool contains(const std::vector<std::string>& list, const std::vector<std::string>& run) {
    return std::search(list.begin(), list.end(), run.begin(), run.end()) != list.end();
}

class ReferencesPageTest : public pagetest::PaneWindowTest {
protected:
    ReferencesPageTest() : PaneWindowTest(10) {}
    void SetUp() override {
        DialogTest::SetUp();
        dir.emplace("references_page", "rf", ".korvex_project_references", "0000_SINGLE_PARTICLES_ANALYIS:\n");
        loadModulationAutoValues();
        loadMSAAutoValues();
        loadTolvaneAutoValues();
        particles("mods", 24, 30);

        window = new Fl_Double_Window(1530, 850, "get references");
        makePickParticlesPretreatLeft(15, 55, 640, 380);
        makePickParticlesPretreatMiddle(665, 55, 280, 785);
        panel = new KorvexOutput(15, 440, 640, 400);
        makePickParticlesPretreatRight(955, 55, 565, 785);
        load = new LoadButton(15, 20, 60, 25, "Load");   // the bottom bar's Load, above the left pane
        showWindow();
        left = pickParticlesPretreatLeftBox;
        middle = pickParticlesPretreatMiddleBox;
        right = pickParticlesPretreatRightBox;
    }
    void TearDown() override {
        setRunMode(RunMode::Interactive);
        // A program or job of the test that still works in its folder keeps the folder from going.
        const std::string folder = dir ? dir->path() : std::string();
        PaneWindowTest::TearDown();
        if (!folder.empty()) {
            EXPECT_FALSE(fs::exists(folder)) << "left behind: " << folder;
        }
    }
    // n modulation-picked particles of 48 x 48, a blob off the centre on a ramp, with the
    // particle size in word 75.
    static void particles(const std::string& name, int n, int size) {
        pair_fixture::PairSpec spec;
        spec.width = spec.height = 48;
        spec.count = n;
        spec.words[75] = static_cast<std::uint32_t>(size);
        std::vector<double> values;
        for (int k = 0; k < n; ++k)
            for (int x = 1; x <= 48; ++x)
                for (int y = 1; y <= 48; ++y) {
                    const double dx = x - 20 - k % 7, dy = y - 26 + k % 5;
                    values.push_back(5 + 0.05 * y + (k % 3 + 1) * 40 * std::exp(-(dx * dx + dy * dy) / 30.0));
                }
        pair_fixture::writePair(name, spec, values);
    }
    // The bar's Load button pressed, bound as the page binds it when shown.
    bool pressLoad() {
        Fl_Button* barLoad = loadButton;
        loadButton = load;
        bindPageLoad(pickParticlesPretreatLoad());
        panel->buffer()->text("");
        press(load);
        loadButton = barLoad;
        return printOut().find("Successfully loaded previous results.") != std::string::npos;
    }
    // A number typed over a field's text, the field left with Tab.
    void typeValue(Fl_Value_Input* field, const std::string& text) {
        ASSERT_TRUE(field->active_r());
        ASSERT_TRUE(typeOver(window, &field->input, text));
        pressKey(window, FL_Tab);
        settle();
    }
    // A check or radio button clicked as a user does when it does not show `on` yet (the page may
    // refuse the change).
    void set(Fl_Button* b, bool on) {
        if ((b->value() != 0) != on) clickThroughWindow(b);
    }
    // A click on the tile of shown location `loc`, as a user clicks it (the gallery's tab shown
    // first): true once the tile has told it from a double click and marked (or unmarked) the
    // image, or the gallery said why not.
    bool click(KorvexGallery* g, int loc) {
        for (KorvexGallery::data* d : g->tiles)
            if (d->location == loc) {
                if (!clickTabsTo(d->patch)) return false;
                const std::vector<int> before = g->markedLocations;
                const std::size_t alerts = dialogs_.alerts.size();
                clickThroughWindow(d->patch);
                return waitFor([&] { return g->markedLocations != before || dialogs_.alerts.size() != alerts; }, 2);
            }
        return false;
    }
    std::string alerts() const {
        std::string all;
        for (const std::string& a : dialogs_.alerts) all += a + "|";
        return all;
    }
    static KorvexGallery* gallery(Fl_Group* tab) { return KorvexPickParticlesPretreatRight::gallery(tab); }
    std::string key(const char* k) const { return readProjectFile(projectFile, k); }
    // The input in and the run-all over all images, with the removal and 4 eigenimages.
    void runAllWithRemoval() {
        left->input->text("mods");
        settle();
        set(middle->centerParticlesTestButton2, true);
        typeValue(middle->msaClassificationMSANumberBox, "4");
        press(middle->runAllButton);
        ASSERT_EQ(std::string(middle->runAllButton->label()), "Run All");
        ASSERT_TRUE(dialogs_.alerts.empty()) << alerts();
    }

    KorvexPickParticlesPretreatLeft* left = nullptr;
    KorvexPickParticlesPretreatMiddle* middle = nullptr;
    KorvexPickParticlesPretreatRight* right = nullptr;
};

// A new input: shown in its tab, the automatic values from its header, the saved settings over them.
TEST_F(ReferencesPageTest, NewInputShowsItAndSetsTheAutomaticValues) {
    left->input->text("mods");
    settle();
    ASSERT_NE(gallery(right->inputTab), nullptr);
    EXPECT_TRUE(gallery(right->inputTab)->valid);
    EXPECT_EQ(right->tabs->value(), right->inputTab);
    EXPECT_EQ(middle->centerParticlesTestBox1->spinner()->maximum(), 23);
    EXPECT_EQ(middle->centerParticlesTestBox2->spinner()->maximum(), 24);
    EXPECT_EQ(middle->centerParticlesTestBox2->spinner()->value(), 20);
    EXPECT_TRUE(middle->centerParticlesReduceButton->value());
    EXPECT_TRUE(middle->reduceGroup->active());
    EXPECT_EQ(middle->centerParticlesReduceBox->value(), 40);   // 4 * 30 / 3
    EXPECT_EQ(middle->msaClassificationMSANumberBox->value(), 24);
    EXPECT_EQ(middle->msaClassificationClassificationNumberBox->value(), 10);
    EXPECT_EQ(middle->msaClassificationRemoveClassAveragesMembersButtonNumberBox->value(), 2);
    EXPECT_EQ(middle->msaClassificationRemoveClassAveragesSigmaBox->value(), 1.5);
    EXPECT_EQ(left->mpiNodes->spinner()->value(), 3);
    // the test mode keeps the MSA block off; only the centred fields are shown
    EXPECT_FALSE(middle->msaBlock->active());
    EXPECT_TRUE(left->centredParticlesField->visible());
    EXPECT_TRUE(left->centredReferencesField->visible());
    EXPECT_FALSE(left->eigenimagesField->visible());
    // all locations: the MSA block on, the fields of the MSA shown
    set(middle->centerParticlesTestButton2, true);
    EXPECT_TRUE(middle->msaBlock->active());
    EXPECT_TRUE(left->eigenimagesField->visible());
    EXPECT_TRUE(left->goodClassAveragesField->visible());
    EXPECT_EQ(left->goodClassAveragesField->y(), left->y() + 120 + 30 * 2);   // the third row
    // the coupled test range, typed with the test location chosen again
    set(middle->centerParticlesTestButton1, true);
    ASSERT_TRUE(typeIntoSpinner(window, middle->centerParticlesTestBox1->spinner(), "22"));
    EXPECT_EQ(middle->centerParticlesTestBox2->spinner()->value(), 23);
    set(middle->centerParticlesTestButton2, true);
    EXPECT_TRUE(middle->msaBlock->active());
    // "MSA classification" off with "Centre particles" off: refused with its alert
    set(middle->centerParticlesButton, false);
    EXPECT_TRUE(middle->msaRunButton->active());
    EXPECT_FALSE(middle->centringOptionsGroup->active());
    set(middle->msaClassificationButton, false);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], kReferencesCentringOffAlert);
    EXPECT_TRUE(middle->msaClassificationButton->value());
    // the removal off: the run buttons' other labels, "Remove only" off
    set(middle->msaClassificationRemoveClassAveragesButton, false);
    EXPECT_EQ(std::string(middle->msaRunButton->label()), "MSA &&\nClassify");
    EXPECT_EQ(std::string(middle->classifyRunButton->label()), "Classify\nonly");
    EXPECT_FALSE(middle->removalCriteriaGroup->active());
    // scratch file: "Yes" makes its name editable
    set(left->mpiParallelisation, true);
    EXPECT_TRUE(left->scratchGroup->active());
    set(left->mpiUseLocalFile, true);
    EXPECT_FALSE(left->mpiLocalFileName->input->readonly());
    // an input of one image: the alert, the values stay
    particles("single", 1, 30);
    dialogs_.alerts.clear();
    left->input->text("single");
    settle();
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], kReferencesOneImageAlert);
    EXPECT_EQ(middle->centerParticlesTestBox2->spinner()->maximum(), 24);
    // a name of no pair leaves the tabs as they are
    KorvexGallery* shown = gallery(right->inputTab);
    left->input->text("gone");
    settle();
    EXPECT_EQ(gallery(right->inputTab), shown);
    if (const char* shots = std::getenv("KX_SHOTS")) {
        ASSERT_TRUE(waitDrawn(window));
        writeWindowPicture(window, std::string(shots) + "/references_input.ppm");
    }
}

// The page's keys as a run-all with the removal writes them, line for line.
TEST_F(ReferencesPageTest, TheKeysOfARunAllAsWritten) {
    left->input->text("mods");
    settle();
    set(middle->centerParticlesTestButton2, true);
    set(middle->centerParticlesSelfButton, true);
    typeValue(middle->centerParticlesReduceBox, "36");
    typeValue(middle->msaClassificationMSANumberBox, "4");
    set(middle->msaClassificationRemoveClassAveragesSigmaButton, true);
    typeValue(middle->msaClassificationRemoveClassAveragesSigmaBox, "2.5");
    press(middle->runAllButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << alerts();
    // the removal the run-all calls writes the entries last
    const std::vector<std::string> want = {
        "PAGE_10_000_title: Pick Particles: Get References from Modulation Search",
        "PAGE_10_001_input: mods",
        "PAGE_10_002_mpiParallelisation: 0",
        "PAGE_10_003_mpiNodes: 3",
        "PAGE_10_004_mpiUseLocalFile: 0",
        "PAGE_10_005_mpiLocalFileName: ",
        "PAGE_10_006_centerParticlesButton: 1",
        "PAGE_10_007_centerParticlesSelfRotateButton: 0",
        "PAGE_10_008_centerParticlesSelfButton: 1",
        "PAGE_10_009_centerParticlesTotalSumButton: 0",
        "PAGE_10_010_centerParticlesMassCenterButton: 0",
        "PAGE_10_011_centerParticlesReduceButton: 1",
        "PAGE_10_012_centerParticlesReduceBox: 36",
        "PAGE_10_013_centerParticlesTestButton1: 0",
        "PAGE_10_014_centerParticlesTestButton2: 1",
        "PAGE_10_015_centerParticlesTestBox1: 1",
        "PAGE_10_016_centerParticlesTestBox2: 20",
        "PAGE_10_017_msaClassificationButton: 1",
        "PAGE_10_018_msaClassificationMSANumberBox: 4",
        "PAGE_10_019_msaClassificationMSAIterationBox: 50",
        "PAGE_10_020_msaClassificationClassificationNumberBox: 10",
        "PAGE_10_021_msaClassificationClassAveragesNumberBox: 0",
        "PAGE_10_022_msaClassificationRemoveClassAveragesButton: 1",
        "PAGE_10_023_msaClassificationRemoveClassAveragesMembersButton: 1",
        "PAGE_10_024_msaClassificationRemoveClassAveragesMembersButtonNumberBox: 2",
        "PAGE_10_025_msaClassificationRemoveClassAveragesQualityButton: 1",
        "PAGE_10_026_msaClassificationRemoveClassAveragesSigmaButton: 1",
        "PAGE_10_027_msaClassificationRemoveClassAveragesSigmaBox: 2.5",
        "PAGE_10_028_runButtonName: msaClassificationRunRemove",
    };
    EXPECT_EQ(pagetest::pageLines(projectFile, 10), want);
}

// A centring test on locations 5 to 20, references from the centred particles: the marker file holds
// file locations, plintor copies them, the keys name the references, Load puts the marks back.
TEST_F(ReferencesPageTest, CentringTestAndReferencesFromCentredParticles) {
    left->input->text("mods");
    settle();
    ASSERT_TRUE(typeIntoSpinner(window, middle->centerParticlesTestBox2->spinner(), "20"));
    ASSERT_TRUE(typeIntoSpinner(window, middle->centerParticlesTestBox1->spinner(), "5"));
    set(middle->centerParticlesMassCenterButton, true);
    press(middle->centerParticlesRunButton);
    EXPECT_EQ(std::string(middle->centerParticlesRunButton->label()), "Run");
    ASSERT_TRUE(dialogs_.alerts.empty()) << alerts();
    const std::vector<std::string> centring = {"GUI_MODE", "rf_mod", projectFile, "0", "MOD_CENTER", "mods,5,20",
                                               "MASS", "0", "YES", "40", "NO"};
    EXPECT_EQ(lastAnswers("brenvik"), centring);
    EXPECT_EQ(key("PAGE_10_028_runButtonName"), "centerParticlesRun");
    // the page's 29 entries, 000 to 028, in their order
    const std::vector<std::string> lines = pagetest::pageLines(projectFile, 10);
    ASSERT_EQ(lines.size(), referencesEntries().size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string name = referencesEntryKey(referencesEntries()[k]) + ":";
        EXPECT_EQ(lines[k].substr(0, name.size()), name);
    }
    EXPECT_EQ(key("PAGE_10_015_centerParticlesTestBox1"), "5");
    EXPECT_EQ(key("PAGE_10_000_title"), "Pick Particles: Get References from Modulation Search");
    const std::string centred = key("0283_PICK_MODULATION_PARTICLES_CENTRED");
    EXPECT_EQ(left->centredParticlesField->text(), centred);
    KorvexGallery* in = gallery(right->inputTab);
    KorvexGallery* ce = gallery(right->centredTab);
    ASSERT_TRUE(in && ce && ce->valid);
    EXPECT_EQ(ce->locationOffset, 4);
    EXPECT_EQ(ce->firstLocation, 5);
    EXPECT_EQ(in->firstLocation, 5);
    EXPECT_EQ(in->linkedGalleries, (std::vector<KorvexGallery*>{ce}));
    EXPECT_EQ(ce->linkedGalleries, (std::vector<KorvexGallery*>{in}));
    EXPECT_EQ(right->tabs->value(), right->centredTab);
    EXPECT_TRUE(middle->msaRunButton->active());
    EXPECT_FALSE(middle->classifyRunButton->active());
    EXPECT_FALSE(right->selectionPanel->active());   // MSA is asked for

    // A change of the range takes the shown results away: nothing to extract from (before, "MSA
    // classification" switched off then offered the extraction, which alerted "INTERNAL ERROR:
    // Gallery not accessible.").
    set(middle->centerParticlesTestButton2, true);
    EXPECT_EQ(gallery(right->centredTab), nullptr);
    set(middle->msaClassificationButton, false);
    EXPECT_FALSE(right->selectionPanel->active());
    // without MSA the centred particles are the references: the only source (the MSA block can be
    // used with all locations only, so MSA is switched off first)
    set(middle->centerParticlesTestButton1, true);
    ASSERT_TRUE(typeIntoSpinner(window, middle->centerParticlesTestBox2->spinner(), "20"));
    ASSERT_TRUE(typeIntoSpinner(window, middle->centerParticlesTestBox1->spinner(), "5"));
    press(middle->centerParticlesRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << alerts();
    ce = gallery(right->centredTab);
    ASSERT_TRUE(ce && ce->valid);
    EXPECT_TRUE(right->selectionPanel->active());
    EXPECT_TRUE(right->selectButton_2->value());
    EXPECT_FALSE(right->selectButton_1->active());
    // no marks: the alert, no marker file, nothing started
    press(right->selectButton);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "No particles selected for extraction.\n");
    EXPECT_FALSE(fs::exists("rf_mod_centref.plt"));
    EXPECT_EQ(pagetest::standinRunCount("plintor"), 0);
    dialogs_.alerts.clear();

    // shown location 7 is file location 3; plintor runs at once even in the Spawn mode
    ASSERT_TRUE(click(ce, 7));
    setRunMode(RunMode::Spawn);
    press(right->selectButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << alerts();
    EXPECT_EQ(pagetest::standinRunCount("plintor"), 1);
    EXPECT_EQ(std::string(right->selectButton->label()), "Extract selected references");
    setRunMode(RunMode::Interactive);
    EXPECT_EQ(slurp("rf_mod_centref.plt"), "3\n");
    EXPECT_EQ(lastAnswers("plintor"), (std::vector<std::string>{"2D_IMAGES", "EXTRACT", centred, "rf_mod_centref",
                                                                "PLT_FILE", "rf_mod_centref.plt"}));
    // the reference is the source's file location 3, byte for byte
    const std::string source = slurp(centred + ".img"), copy = slurp("rf_mod_centref.img");
    ASSERT_EQ(copy.size() * 16, source.size());
    EXPECT_EQ(copy, source.substr(2 * copy.size(), copy.size()));
    EXPECT_EQ(key("0250_PICK_REFERENCE"), "rf_mod_centref");
    EXPECT_EQ(key("0270_PICK_REFERENCE_TYPE"), "MODULATION_CENTRED_IMAGES");
    EXPECT_EQ(key("PAGE_10_028_runButtonName"), "extractParticlesFromCentredParticles");
    EXPECT_EQ(left->centredReferencesField->text(), "rf_mod_centref");
    ASSERT_NE(gallery(right->selectedTab), nullptr);
    EXPECT_TRUE(gallery(right->selectedTab)->valid);
    EXPECT_EQ(right->tabs->value(), right->selectedTab);
    // the shown tab's label alone drawn bold
    for (int i = 0; i < right->tabs->children(); ++i)
        EXPECT_EQ(right->tabs->child(i)->labelfont() == FL_HELVETICA_BOLD, right->tabs->child(i) == right->tabs->value())
            << right->tabs->child(i)->label();
    // the same in the Script mode: plintor at once, no job script asked for
    setRunMode(RunMode::Script);
    press(right->selectButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << alerts();
    EXPECT_EQ(pagetest::standinRunCount("plintor"), 2);
    EXPECT_EQ(currentRunMode(), RunMode::Script);
    setRunMode(RunMode::Interactive);
    EXPECT_EQ(slurp("rf_mod_centref.img"), copy);
    // the file sorted: every page entry below the result keys
    {
        std::ifstream f(projectFile);
        bool pages = false, sorted = true;
        for (std::string line; std::getline(f, line);) {
            if (line.rfind("PAGE_", 0) == 0) pages = true;
            else if (pages && !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) sorted = false;
        }
        EXPECT_TRUE(sorted);
    }

    // Load: the marks back on shown location 7, no program, no key written
    reduceProjectFile(projectFile, "0270_PICK_REFERENCE_TYPE");
    ce->markedLocations.clear();
    ASSERT_TRUE(typeIntoSpinner(window, middle->centerParticlesTestBox2->spinner(), "9"));
    ASSERT_TRUE(pressLoad()) << alerts();
    EXPECT_EQ(middle->centerParticlesTestBox2->spinner()->value(), 20);
    ASSERT_NE(gallery(right->centredTab), nullptr);
    EXPECT_EQ(gallery(right->centredTab)->markedLocations, (std::vector<int>{7}));
    EXPECT_TRUE(right->selectButton_2->value());
    EXPECT_EQ(key("0270_PICK_REFERENCE_TYPE"), "");
    EXPECT_EQ(pagetest::standinRunCount("brenvik"), 2);
    EXPECT_EQ(pagetest::standinRunCount("plintor"), 2);
    // a marker file that cannot be written: the alert, plintor not started
    fs::remove("rf_mod_centref.plt");
    fs::create_directory("rf_mod_centref.plt");
    press(right->selectButton);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "Error opening file: rf_mod_centref.plt");
    EXPECT_EQ(pagetest::standinRunCount("plintor"), 2);
    // a link planted at the marker's name: the marker replaces the link, the file it points to
    // stays as it was
    fs::remove("rf_mod_centref.plt");
    fs::create_directory("elsewhere");
    std::ofstream("elsewhere/precious") << "keep me\n";
    fs::create_symlink("elsewhere/precious", "rf_mod_centref.plt");
    dialogs_.alerts.clear();
    mouseAt(right->selectButton, FL_PUSH);
    mouseAt(right->selectButton, FL_RELEASE);
    settle();
    EXPECT_TRUE(dialogs_.alerts.empty()) << alerts();
    EXPECT_EQ(pagetest::standinRunCount("plintor"), 3);
    EXPECT_EQ(slurp("elsewhere/precious"), "keep me\n");
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status("rf_mod_centref.plt")));
    EXPECT_EQ(slurp("rf_mod_centref.plt"), "3\n");
}

// Run All with the removal: brenvik, then tolvane; four coupled galleries; references from the class
// averages; every stored run name replayed without a program.
TEST_F(ReferencesPageTest, RunAllWithRemovalThenClassAverageReferencesAndReplays) {
    runAllWithRemoval();
    const std::vector<std::string> brenvik = lastAnswers("brenvik");
    EXPECT_TRUE(contains(brenvik, {"MOD_MSA_AND_CLASSIFY", "FRESH_MSA", "mods", "YES", "ROTATE_SELF", "YES", "40",
                                   "NO", "MODULATION", "4", "50"}));
    EXPECT_EQ(lastAnswers("tolvane"),
              (std::vector<std::string>{"GUI_MODE", "rf_mod", projectFile, "CLASS_AVERAGES", "0",
                                        key("0350_LAST_CLASSUMS_ALL"), "YES", "2", "YES", "NO", "NO", "NO", "NO", "NO"}));
    EXPECT_EQ(key("PAGE_10_028_runButtonName"), "msaClassificationRunRemove");
    EXPECT_EQ(left->goodClassAveragesField->text(), key("0370_LAST_CLASSUMS_GOOD"));
    KorvexGallery* g[4] = {gallery(right->inputTab), gallery(right->centredTab), gallery(right->eigenTab),
                           gallery(right->classTab)};
    for (KorvexGallery* x : g) {
        ASSERT_NE(x, nullptr);
        EXPECT_TRUE(x->valid);
        EXPECT_EQ(x->linkedGalleries.size(), 3u);
    }
    EXPECT_TRUE(right->selectionPanel->active());
    EXPECT_TRUE(right->selectButton_1->value());
    EXPECT_EQ(right->tabs->value(), right->classTab);
    for (Fl_Button* b : {middle->msaRunButton, middle->classifyRunButton, middle->removeRunButton})
        EXPECT_TRUE(b->active());
    if (const char* shots = std::getenv("KX_SHOTS")) {
        ASSERT_TRUE(waitDrawn(window));
        writeWindowPicture(window, std::string(shots) + "/references_runall.ppm");
    }
    // a zoom in one gallery is followed by the other three
    ASSERT_TRUE(clickTabsTo(g[2]->zoomSlider));
    ASSERT_TRUE(slideTo(g[2]->zoomSlider, 0.5)) << g[2]->zoomSlider->value();
    for (KorvexGallery* x : g) EXPECT_EQ(x->zoom, 0.5);
    // picking a tab makes its label bold, the others plain
    ASSERT_TRUE(clickTab(right->tabs, right->eigenTab));
    EXPECT_EQ(right->tabs->value(), right->eigenTab);
    for (Fl_Group* t : {right->inputTab, right->centredTab, right->eigenTab, right->classTab, right->selectedTab})
        EXPECT_EQ(t->labelfont(), t == right->eigenTab ? FL_HELVETICA_BOLD : FL_HELVETICA);

    // marks 3 and 1 of the class averages: "1\n3\n", the class-average keys
    KorvexGallery* averages = g[3];
    ASSERT_TRUE(click(averages, 3));
    ASSERT_TRUE(click(averages, 1));
    press(right->selectButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << alerts();
    EXPECT_EQ(slurp("rf_mod_clsref.plt"), "1\n3\n");
    EXPECT_EQ(key("0250_PICK_REFERENCE"), "rf_mod_clsref");
    EXPECT_EQ(key("0270_PICK_REFERENCE_TYPE"), "MODULATION_CLASSUMS");
    EXPECT_EQ(left->classReferencesField->text(), "rf_mod_clsref");
    EXPECT_TRUE(left->classReferencesField->visible());

    // every run name the page stores, replayed: the results back, no program started
    const int brenviks = pagetest::standinRunCount("brenvik"), tolvanes = pagetest::standinRunCount("tolvane");
    for (const char* run : {"runAll", "msaClassificationRunAll", "msaClassificationRunRemoveClassify",
                            "msaClassificationRunRemove", "extractParticlesFromClassAverages"}) {
        SCOPED_TRACE(run);
        writeProjectFile(projectFile, "PAGE_10_028_runButtonName", run);
        EXPECT_TRUE(pressLoad()) << alerts();
        ASSERT_NE(gallery(right->classTab), nullptr);
        EXPECT_TRUE(gallery(right->classTab)->valid);
    }
    EXPECT_EQ(gallery(right->classTab)->markedLocations, (std::vector<int>{1, 3}));
    // a name none of the page's runs has is named as damage
    writeProjectFile(projectFile, "PAGE_10_028_runButtonName", "someOtherRun");
    EXPECT_FALSE(pressLoad());
    ASSERT_EQ(dialogs_.alerts.size(), 1u) << alerts();
    EXPECT_NE(dialogs_.alerts[0].find("PAGE_10_028_runButtonName: someOtherRun"), std::string::npos) << alerts();
    dialogs_.alerts.clear();
    EXPECT_EQ(pagetest::standinRunCount("brenvik"), brenviks);
    EXPECT_EQ(pagetest::standinRunCount("tolvane"), tolvanes);
    EXPECT_EQ(pagetest::standinRunCount("plintor"), 1);
    EXPECT_TRUE(dialogs_.alerts.empty()) << alerts();

    // a result pair gone, or the key naming no pair before the page kept its own copy: the run's
    // alert, the failure banner
    struct Missing {
        const char* key;
        const char* alert;
    };
    const Missing missing[] = {
        {"0283_PICK_MODULATION_PARTICLES_CENTRED", "Error opening output file with centred particles"},
        {"0340_LAST_EIGENIMAGES", "Error opening output file with MSA eigenimages"},
        {"0350_LAST_CLASSUMS_ALL", "Error opening output file with 'all' class averages"},
        {"0370_LAST_CLASSUMS_GOOD", "Error opening output file with 'good' class averages"},
    };
    writeProjectFile(projectFile, "PAGE_10_028_runButtonName", "runAll");
    for (const Missing& m : missing) {
        SCOPED_TRACE(m.key);
        const std::string pair = key(m.key);
        for (const char* ext : {".hed", ".img"}) fs::rename(pair + ext, pair + ext + ".away");
        dialogs_.alerts.clear();
        EXPECT_FALSE(pressLoad());
        ASSERT_FALSE(dialogs_.alerts.empty());
        // the pair named, with why it shows nothing
        EXPECT_EQ(dialogs_.alerts.back(), std::string(m.alert) + "\nKORVEX image file does not exist (" + pair + ".hed, " +
                                              pair + ".img)");
        for (const char* ext : {".hed", ".img"}) fs::rename(pair + ext + ".away", pair + ext);
        const std::string copy = readProjectFile(projectFile, std::string("RESULT_10_") + m.key);
        ASSERT_EQ(copy, pair);
        reduceProjectFile(projectFile, std::string("RESULT_10_") + m.key);
        writeProjectFile(projectFile, m.key, "gone");
        dialogs_.alerts.clear();
        EXPECT_FALSE(pressLoad());
        ASSERT_FALSE(dialogs_.alerts.empty());
        EXPECT_EQ(dialogs_.alerts.back(), m.alert);
        writeProjectFile(projectFile, m.key, pair);
        writeProjectFile(projectFile, std::string("RESULT_10_") + m.key, copy);
    }
    EXPECT_TRUE(pressLoad()) << alerts();
}

// A later MSA page (the aligned particles' after the 3D) writes its eigenimages and class averages
// under the same result keys: Load of this page still shows what its own run made, the later
// page's pairs stay the next page's input, and no file changes.
TEST_F(ReferencesPageTest, LoadShowsThePagesOwnResultsAfterALaterMsaRewroteTheSharedKeys) {
    runAllWithRemoval();
    struct Own {
        Fl_Group* tab;
        std::string name;
        int images;
    };
    std::vector<Own> own;
    for (Fl_Group* tab : {right->centredTab, right->eigenTab, right->classTab}) {
        KorvexGallery* g = gallery(tab);
        ASSERT_NE(g, nullptr);
        own.push_back({tab, g->file.headerFileName, g->file.imageCount});
    }
    const std::string eigen = left->eigenimagesField->text(), good = left->goodClassAveragesField->text();
    // the later page's pairs, of other counts, under the shared keys
    particles("msa3_eigenimages", 7, 30);
    particles("msa3_classums", 9, 30);
    particles("msa3_classums_good", 5, 30);
    writeProjectFile(projectFile, "0340_LAST_EIGENIMAGES", "msa3_eigenimages");
    writeProjectFile(projectFile, "0350_LAST_CLASSUMS_ALL", "msa3_classums");
    writeProjectFile(projectFile, "0370_LAST_CLASSUMS_GOOD", "msa3_classums_good");
    const int brenviks = pagetest::standinRunCount("brenvik"), tolvanes = pagetest::standinRunCount("tolvane");
    for (const char* run : {"msaClassificationRunRemove", "runAll"}) {
        SCOPED_TRACE(run);
        writeProjectFile(projectFile, "PAGE_10_028_runButtonName", run);
        const auto before = pagetest::workFiles();
        EXPECT_TRUE(pressLoad()) << alerts();
        EXPECT_EQ(pagetest::changedFiles(before), std::vector<std::string>{});
        EXPECT_EQ(left->eigenimagesField->text(), eigen);
        EXPECT_EQ(left->goodClassAveragesField->text(), good);
        for (const Own& o : own) {
            KorvexGallery* g = gallery(o.tab);
            ASSERT_NE(g, nullptr) << o.name;
            EXPECT_EQ(g->file.headerFileName, o.name);
            EXPECT_EQ(g->file.imageCount, o.images) << o.name;
        }
    }
    EXPECT_TRUE(dialogs_.alerts.empty()) << alerts();
    EXPECT_EQ(pagetest::standinRunCount("brenvik"), brenviks);
    EXPECT_EQ(pagetest::standinRunCount("tolvane"), tolvanes);
    EXPECT_EQ(key("0340_LAST_EIGENIMAGES"), "msa3_eigenimages");
    EXPECT_EQ(key("0370_LAST_CLASSUMS_GOOD"), "msa3_classums_good");
    // "Remove only" pressed again cleans the page's own class averages, and shows the page's own
    // eigenimages, not the later page's
    const std::string all = readProjectFile(projectFile, "RESULT_10_0350_LAST_CLASSUMS_ALL");
    ASSERT_FALSE(all.empty());
    ASSERT_NE(all, "msa3_classums");
    press(middle->removeRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << alerts();
    ASSERT_EQ(pagetest::standinRunCount("tolvane"), tolvanes + 1);
    EXPECT_EQ(lastAnswers("tolvane")[5], all);
    EXPECT_EQ(left->eigenimagesField->text(), eigen);
    EXPECT_EQ(left->goodClassAveragesField->text(), good);
    EXPECT_EQ(key("0340_LAST_EIGENIMAGES"), "msa3_eigenimages");
    EXPECT_TRUE(pressLoad()) << alerts();
    EXPECT_EQ(gallery(right->classTab)->file.headerFileName, good + ".hed");
    // the page's own eigenimages written over by another run since: told, not shown as the page's
    particles(eigen, 6, 30);
    EXPECT_FALSE(pressLoad());
    ASSERT_EQ(dialogs_.alerts.size(), 1u) << alerts();
    EXPECT_EQ(dialogs_.alerts[0], "The file " + eigen + " was rewritten by another run after this page stored its results.\n"
                                  "Please run the page again.");
}

// "Remove only" after a run-all rewrites the good class averages under their name and builds no
// gallery: marks made on the tab shown before must not be copied out of the rewritten file.
TEST_F(ReferencesPageTest, MarksOnClassAveragesARemovalRewroteAreRefusedUntilShownAgain) {
    runAllWithRemoval();
    const std::string good = key("0370_LAST_CLASSUMS_GOOD");
    const int tolvanes = pagetest::standinRunCount("tolvane");
    press(middle->removeRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << alerts();
    ASSERT_EQ(pagetest::standinRunCount("tolvane"), tolvanes + 1);
    ASSERT_TRUE(click(gallery(right->classTab), 1));
    press(right->selectButton);
    ASSERT_EQ(dialogs_.alerts.size(), 1u) << alerts();
    EXPECT_EQ(dialogs_.alerts[0], "The images shown were rewritten since they were displayed:\n" + good +
                                      "\nPlease display them again (Load) and mark the references anew.\n");
    EXPECT_EQ(pagetest::standinRunCount("plintor"), 0);
    EXPECT_EQ(key("0250_PICK_REFERENCE"), "");
    // shown again by Load: marks are taken
    dialogs_.alerts.clear();
    ASSERT_TRUE(pressLoad()) << alerts();
    gallery(right->classTab)->markedLocations.clear();
    ASSERT_TRUE(click(gallery(right->classTab), 1));
    press(right->selectButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << alerts();
    EXPECT_EQ(pagetest::standinRunCount("plintor"), 1);
}

// Without centring: the MSA run, then the classification run whose removal fails stops there instead
// of showing the class averages of an earlier removal.
TEST_F(ReferencesPageTest, MsaRunThenAFailedRemovalStopsTheClassification) {
    left->input->text("mods");
    settle();
    set(middle->centerParticlesButton, false);
    typeValue(middle->msaClassificationMSANumberBox, "3");
    // in parallel, with a scratch file of the user's
    set(left->mpiParallelisation, true);
    ASSERT_TRUE(typeIntoSpinner(window, left->mpiNodes->spinner(), "4"));
    set(left->mpiUseLocalFile, true);
    left->mpiLocalFileName->text("scratch_msa");
    press(middle->msaRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << alerts();
    const std::vector<std::string> msa = lastAnswers("brenvik");
    EXPECT_TRUE(contains(msa, {"MOD_MSA_AND_CLASSIFY", "FRESH_MSA", "mods", "NO", "NO", "MODULATION", "3"}));
    EXPECT_TRUE(contains(msa, {"VARIANCE", "NO", "NO", "YES", "4", "SPECIFY", "scratch_msa"}));
    EXPECT_EQ(key("PAGE_10_005_mpiLocalFileName"), "scratch_msa");
    EXPECT_EQ(key("PAGE_10_028_runButtonName"), "msaClassificationRunRemove");
    EXPECT_EQ(key("0330_LAST_NUMBER_MSA"), "0");
    ASSERT_NE(gallery(right->classTab), nullptr);
    EXPECT_EQ(gallery(right->centredTab), nullptr);
    EXPECT_FALSE(right->selectButton_2->active());
    EXPECT_TRUE(middle->classifyRunButton->active());

    std::ofstream(".standin_tolvane.ctl") << "ERROR: text\n";
    press(middle->classifyRunButton);
    EXPECT_FALSE(dialogs_.alerts.empty());
    EXPECT_TRUE(contains(lastAnswers("brenvik"), {"CLASSIFY_IT_ALL", "mods", "NO", "HAC"}));
    EXPECT_EQ(gallery(right->classTab), nullptr);
    EXPECT_EQ(left->goodClassAveragesField->text(), "");
    EXPECT_FALSE(right->selectionPanel->active());
    EXPECT_EQ(key("PAGE_10_028_runButtonName"), "msaClassificationRunRemoveClassify");
    fs::remove(".standin_tolvane.ctl");
}

// A failing program: the runner's alert, the label back, nothing stored, the emptied results empty.
TEST_F(ReferencesPageTest, FailingProgramsLeaveNothing) {
    left->input->text("mods");
    settle();
    for (const char* control : {"ERROR: text\n", "EXIT: 2\n"}) {
        SCOPED_TRACE(control);
        std::ofstream(".standin_brenvik.ctl") << control;
        press(middle->centerParticlesRunButton);
        EXPECT_EQ(std::string(middle->centerParticlesRunButton->label()), "Run");
        EXPECT_FALSE(dialogs_.alerts.empty());
        EXPECT_EQ(key("PAGE_10_028_runButtonName"), "");
        EXPECT_EQ(gallery(right->centredTab), nullptr);
        dialogs_.alerts.clear();
    }
    fs::remove(".standin_brenvik.ctl");
    // an extraction with no gallery to take the marks from: the button is off then, so the run's
    // own guard is called
    EXPECT_FALSE(right->selectButton->active_r());
    KorvexPickParticlesPretreatExtractParticlesRun(right->selectButton, false);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "INTERNAL ERROR: Gallery not accessible.\n");
    dialogs_.alerts.clear();
    // the removal with no class averages to clean: the button is off; its run's own check alerts
    EXPECT_FALSE(middle->removeRunButton->active_r());
    middle->removeRunButton->do_callback();
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "Error opening output file with 'all' class averages");
    EXPECT_EQ(pagetest::standinRunCount("tolvane"), 0);
    dialogs_.alerts.clear();
    // plintor failing after a good centring: no keys, the marker file stays
    set(middle->centerParticlesTestButton2, true);   // all locations: the MSA block can be used
    set(middle->msaClassificationButton, false);
    press(middle->centerParticlesRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << alerts();
    ASSERT_TRUE(click(gallery(right->centredTab), 2));
    std::ofstream(".standin_plintor.ctl") << "EXIT: 2\n";
    press(right->selectButton);
    EXPECT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(key("0250_PICK_REFERENCE"), "");
    EXPECT_EQ(key("PAGE_10_028_runButtonName"), "centerParticlesRun");
    EXPECT_TRUE(fs::exists("rf_mod_centref.plt"));
    // the empty input: the pop-up, nothing started
    left->input->text("");
    press(middle->runAllButton);
    ASSERT_EQ(dialogs_.popups.size(), 1u);
    EXPECT_EQ(dialogs_.popups[0].first, "\nPlease browse for micrograph file to be processed.\n\n");
    EXPECT_EQ(pagetest::standinRunCount("brenvik"), 3);
}

// Shown as the current page, an empty input takes the first of the final, the good and all modulation
// picked particles that names a pair; a changed project starts it anew.
TEST_F(ReferencesPageTest, ShownPagePresetsTheInputFromTheModulationPicking) {
    Fl_Group* current = Fl_Group::current();
    Fl_Group::current(nullptr);
    Fl_Wizard wizard(0, 0, 10, 10);
    for (int k = 0; k < 11; ++k) (new Fl_Group(0, 0, 10, 10))->end();
    wizard.end();
    Fl_Group::current(current);
    iWizard = &wizard;
    wizard.value(wizard.child(10));
    ASSERT_TRUE(currentPageShown());
    particles("good", 6, 30);
    struct Case {
        const char* keys;   // project lines
        const char* typed;
        bool reset;
        const char* shown;
    };
    const Case cases[] = {
        {"0282_PICK_MODULATION_PARTICLES_FINAL: mods\n0281_PICK_MODULATION_PARTICLES_GOOD: good\n", "", false, "mods"},
        {"0282_PICK_MODULATION_PARTICLES_FINAL: gone\n0281_PICK_MODULATION_PARTICLES_GOOD: good\n", "", false, "good"},
        {"0280_PICK_MODULATION_PARTICLES_ALL: mods\n", "", false, "mods"},
        {"0280_PICK_MODULATION_PARTICLES_ALL: mods\n", "good", false, "good"},
        {"0281_PICK_MODULATION_PARTICLES_GOOD: good\n", "mods", true, "good"},
        {"", "mods", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " / " + c.typed);
        std::ofstream(projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n" << c.keys;
        left->input->text(c.typed);
        resetInputFileName.set(10, c.reset);
        left->hide();
        left->show();
        settle();
        EXPECT_EQ(left->input->text(), c.shown);
        EXPECT_FALSE(resetInputFileName.test(10));
    }
    iWizard = nullptr;
}

// The Load stops at the scratch name when the scratch file is asked for without one.
TEST_F(ReferencesPageTest, LoadStopsAtAnEmptyScratchName) {
    left->input->text("mods");
    settle();
    press(middle->centerParticlesRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << alerts();
    ASSERT_TRUE(pressLoad());
    writeProjectFile(projectFile, "PAGE_10_004_mpiUseLocalFile", "1");
    writeProjectFile(projectFile, "PAGE_10_005_mpiLocalFileName", "");
    writeProjectFile(projectFile, "PAGE_10_006_centerParticlesButton", "0");
    EXPECT_FALSE(pressLoad());
    EXPECT_TRUE(middle->centerParticlesButton->value());   // 006 not reached
    writeProjectFile(projectFile, "PAGE_10_004_mpiUseLocalFile", "0");
    writeProjectFile(projectFile, "PAGE_10_006_centerParticlesButton", "1");
    EXPECT_TRUE(pressLoad());
    EXPECT_EQ(pagetest::standinRunCount("brenvik"), 1);
}

// In the Spawn mode Run All records brenvik alone into the job script (the removal does not run)
// and shows nothing.
TEST_F(ReferencesPageTest, SpawnRunAllRecordsBrenvikAlone) {
    left->input->text("mods");
    settle();
    set(middle->centerParticlesTestButton2, true);
    typeValue(middle->msaClassificationMSANumberBox, "4");
    setRunMode(RunMode::Spawn);
    press(middle->runAllButton);
    EXPECT_TRUE(dialogs_.alerts.empty()) << alerts();
    EXPECT_EQ(currentRunMode(), RunMode::Interactive);
    EXPECT_EQ(std::string(middle->runAllButton->label()), "Run All");
    EXPECT_EQ(key("PAGE_10_028_runButtonName"), "runAll");
    EXPECT_EQ(gallery(right->classTab), nullptr);
    fs::path scriptPath;
    std::string script;
    for (const auto& e : fs::directory_iterator("."))
        if (e.path().filename().string().rfind("acc_", 0) == 0 && e.path().extension() == ".b") {
            scriptPath = e.path();
            script = slurp(e.path());
        }
    EXPECT_NE(script.find("brenvik"), std::string::npos);
    EXPECT_EQ(script.find("tolvane"), std::string::npos);
    ASSERT_TRUE(waitFor([&] { return key("PAGE_10_777_jobStatus") == "completed"; }, 60)) << key("PAGE_10_777_jobStatus");
    // The status comes before the job's last step, the removal of its script: until that the job
    // still works in the folder the test removes when it ends.
    ASSERT_FALSE(scriptPath.empty());
    ASSERT_TRUE(waitFor([&] { return !fs::exists(scriptPath); }, 60)) << scriptPath;
    EXPECT_EQ(pagetest::standinRunCount("tolvane"), 0);
    EXPECT_NE(key("0350_LAST_CLASSUMS_ALL"), "");
}

// While brenvik runs, another Run button does nothing; the running one, now "Abort", stops it.
TEST_F(ReferencesPageTest, SecondRunRefusedAndAbort) {
    left->input->text("mods");
    settle();
    std::ofstream(".standin_brenvik.ctl") << "WAIT: 20\n";
    writeProjectFile(projectFile, "PAGE_10_028_runButtonName", "centerParticlesRun");
    struct Presses {
        KorvexPickParticlesPretreatMiddle* middle = nullptr;
        bool refused = false, aborted = false;
        static void press(void* data) {
            auto* p = static_cast<Presses*>(data);
            if (childPID[10] == 0 || pagetest::standinRunCount("brenvik") == 0) {
                Fl::repeat_timeout(0.1, press, data);
                return;
            }
            p->refused = !KorvexPickParticlesPretreatRunMSAandClassification(p->middle->msaRunButton, false) &&
                         std::string(p->middle->msaRunButton->label()) == "MSA Classify\n&& Remove";
            clickThroughWindow(p->middle->centerParticlesRunButton);   // labelled "Abort"
            p->aborted = true;
        }
    } presses;
    presses.middle = middle;
    Fl::add_timeout(0.3, Presses::press, &presses);
    press(middle->centerParticlesRunButton);
    const bool aborted = waitFor([&] { return presses.aborted; }, 30);
    Fl::remove_timeout(Presses::press, &presses);
    ASSERT_TRUE(aborted);
    EXPECT_TRUE(presses.refused);
    EXPECT_EQ(std::string(middle->centerParticlesRunButton->label()), "Run");
    EXPECT_EQ(childPID[10], 0);
    EXPECT_NE(printOut().find("P R O C E S S   A B O R T E D"), std::string::npos);
    EXPECT_EQ(key("PAGE_10_028_runButtonName"), "");
    EXPECT_EQ(key("PAGE_10_000_title"), "");
    EXPECT_EQ(gallery(right->centredTab), nullptr);
    EXPECT_EQ(pagetest::standinRunCount("brenvik"), 1);
}

// An Abort of the extraction: plintor stopped, its marker file gone, no reference keys.
TEST_F(ReferencesPageTest, AbortedExtractionRemovesItsMarkerFile) {
    left->input->text("mods");
    settle();
    set(middle->centerParticlesTestButton2, true);   // all locations: the MSA block can be used
    set(middle->msaClassificationButton, false);
    press(middle->centerParticlesRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << alerts();
    ASSERT_TRUE(click(gallery(right->centredTab), 4));
    std::ofstream(".standin_plintor.ctl") << "WAIT: 20\n";
    struct Abort {
        Fl_Button* button = nullptr;
        bool marker = false, done = false;
        static void press(void* data) {
            auto* a = static_cast<Abort*>(data);
            if (childPID[10] == 0 || pagetest::standinRunCount("plintor") == 0) {
                Fl::repeat_timeout(0.1, press, data);
                return;
            }
            a->marker = fs::exists("rf_mod_centref.plt");
            clickThroughWindow(a->button);   // labelled "Abort"
            a->done = true;
        }
    } abort;
    abort.button = right->selectButton;
    Fl::add_timeout(0.3, Abort::press, &abort);
    press(right->selectButton);
    const bool done = waitFor([&] { return abort.done; }, 30);
    Fl::remove_timeout(Abort::press, &abort);
    ASSERT_TRUE(done);
    EXPECT_TRUE(abort.marker);
    EXPECT_FALSE(fs::exists("rf_mod_centref.plt"));
    EXPECT_EQ(std::string(right->selectButton->label()), "Extract selected references");
    EXPECT_EQ(key("0250_PICK_REFERENCE"), "");
    EXPECT_EQ(key("PAGE_10_028_runButtonName"), "");
    EXPECT_EQ(gallery(right->selectedTab), nullptr);
}

// Fifteen particles in ten classes: the automatic minimal number of class members is 1 (at most the
// members a class has on average, so that the removal leaves classes), a number the field holds:
// Run All types it, and Load of that run, after the number was typed anew, brings it back without
// calling it out of range.
TEST_F(ReferencesPageTest, TheAutomaticMinimalNumberOfMembersIsOneTheFieldHolds) {
    particles("few", 15, 30);
    ASSERT_TRUE(typeOver(window, left->input->input, "few"));
    pressKey(window, FL_Tab);
    settle();
    set(middle->centerParticlesTestButton2, true);
    set(middle->msaClassificationRemoveClassAveragesButton, true);
    set(middle->msaClassificationRemoveClassAveragesMembersButton, true);
    Fl_Spinner* members = middle->msaClassificationRemoveClassAveragesMembersButtonNumberBox;
    ASSERT_EQ(middle->msaClassificationClassificationNumberBox->value(), 10);
    EXPECT_EQ(members->value(), 1);
    press(middle->runAllButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << alerts();
    const std::vector<std::string> tolvane = lastAnswers("tolvane");
    ASSERT_GE(tolvane.size(), 8u);
    ASSERT_EQ(tolvane[6], "YES");
    EXPECT_EQ(tolvane[7], "1");
    ASSERT_TRUE(typeIntoSpinner(window, members, "5"));
    ASSERT_EQ(members->value(), 5);
    EXPECT_TRUE(pressLoad()) << alerts();
    EXPECT_TRUE(dialogs_.alerts.empty()) << alerts();
    EXPECT_EQ(members->value(), 1);
}

// The minimal number of class members takes a whole number only: a typo typed with keys and left
// with Tab is refused by the field's name and the spinner keeps its value; a good one is taken.
TEST_F(ReferencesPageTest, TheMinimalNumberOfMembersRefusesATypoByName) {
    left->input->text("mods");
    settle();
    set(middle->centerParticlesTestButton2, true);
    set(middle->msaClassificationRemoveClassAveragesButton, true);
    set(middle->msaClassificationRemoveClassAveragesMembersButton, true);
    settle();
    Fl_Spinner* members = middle->msaClassificationRemoveClassAveragesMembersButtonNumberBox;
    ASSERT_TRUE(members->active_r());
    members->value(7);
    for (const char* typo : {"1..5", "2,5", "1e", "--3", " 1 5", "0x10", "4.5"}) {
        SCOPED_TRACE(typo);
        dialogs_.alerts.clear();
        ASSERT_TRUE(typeIntoSpinner(window, members, typo));
        EXPECT_EQ(members->value(), 7);
        ASSERT_EQ(dialogs_.alerts.size(), 1u);
        EXPECT_EQ(dialogs_.alerts[0].rfind(std::string("Minimal number: \"") + typo + "\" is not a whole number", 0), 0u)
            << dialogs_.alerts[0];
    }
    dialogs_.alerts.clear();
    ASSERT_TRUE(typeIntoSpinner(window, members, "12"));
    EXPECT_EQ(members->value(), 12);
    EXPECT_TRUE(dialogs_.alerts.empty()) << alerts();
}

}  // namespace
