// The movie-alignment page's panes in a window: the hand-off for a file without movies, runs
// through the serentil stand-in of the build root with the tabs and displays they offer, the
// particle sizes drawn in a display and stored into the three headers, serentil failing, and Load.
#include "../../shell/win_fixture.h"
#include "../common/shell_wizard.h"
#include "../common/pane_window.h"
#include "../common/number_typos.h"
#include "../../viewers/pair_fixture.h"

#include "pages/common/page_load.h"
#include "pages/movie/alignment_page.h"
#include "pages/movie/movie_sizes.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/globals.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "viewers/display.h"
#include "viewers/display_logic.h"
#include "viewers/file_fields.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Wizard.H>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace wintest;
using pair_fixture::PairSpec;

std::string slurpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class MoviePageTest : public pagetest::PaneWindowTest {
protected:
    MoviePageTest() : PaneWindowTest(4) {}
    void SetUp() override {
        DialogTest::SetUp();
        dir.emplace("movie_page", "run", "proj");
        loadMovieAlignmentAutoValues();
        WizardChild = 4;
        buildWindow();
    }
    // The page in a new window, shown, as the front end builds it at its start.
    void buildWindow() {
        window = new Fl_Double_Window(1530, 850, "movie page");
        makeMovieAlignmentLeft(15, 55, 510, 475);
        makeMovieAlignmentMiddle(535, 55, 320, 785);
        makeMovieAlignmentRight(865, 55, 655, 785);
        panel = new KorvexOutput(15, 535, 510, 305);
        load = new Fl_Button(15, 20, 60, 25, "Load");   // the bottom bar's Load, above the left pane
        showWindow();
        left = korvexMovieAlignmentLeftBox;
        middle = korvexMovieAlignmentMiddleBox;
        right = korvexMovieAlignmentRightBox;
    }
    void TearDown() override {
        PaneWindowTest::TearDown();
        wizardCtrlFunction = nullptr;
        wizardCtrlCancel = false;
        wizardCtrlConfirm = false;
        wizardCtrlInfo.clear();
    }
    // A pair of `count` 32 x 32 REAL images of `frames` frames a movie, a ramp in each.
    void movies(const std::string& name, int count, int frames) {
        PairSpec s;
        s.width = 32;
        s.height = 32;
        s.count = count;
        s.words = {{74, static_cast<std::uint32_t>(frames)}};
        pair_fixture::spitBytes(name + ".hed", pair_fixture::headerBytes(s));
        std::vector<double> values;
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < 32 * 32; ++i) values.push_back((i % 32) + k);
        pair_fixture::spitBytes(name + ".img", pair_fixture::dataBytes(s, values));
    }
    void input(const std::string& name) {
        left->inputMicrograph->text(name);
        settle();
    }
    // A number typed over a field's text and the field left with Tab.
    void typeValue(Fl_Value_Input* field, const std::string& text) {
        ASSERT_TRUE(typeOver(window, &field->input, text));
        pressKey(window, FL_Tab);
        settle();
    }
    // The bar's Load button pressed, bound as the page binds it when shown; true when the
    // print-out says the results were loaded.
    bool pressLoad() {
        Fl_Button* barLoad = loadButton;
        loadButton = load;
        bindPageLoad(movieAlignmentPageLoad());
        panel->buffer()->text("");
        press(load);
        loadButton = barLoad;
        return printOut().find("Successfully loaded previous results.") != std::string::npos;
    }
    std::vector<std::string> offeredLabels() const {
        std::vector<std::string> out;
        for (int i = 0; i < right->resultTabs->children(); ++i) {
            for (MovieTab t : movieTabOrder())
                if (right->resultTabs->child(i) == right->tabOf(t)) out.push_back(movieTabBuiltLabel(t));
        }
        return out;
    }
    KorvexMovieAlignmentLeft* left = nullptr;
    KorvexMovieAlignmentMiddle* middle = nullptr;
    KorvexMovieAlignmentRight* right = nullptr;
};

// The resize factor and the frames of the sums take a typed text only when the whole of it is one
// whole number: a typo is refused by the field's name when the field is left, and the field keeps
// its last good value.
TEST_F(MoviePageTest, ATypoInANumberFieldIsRefusedAndTheLastGoodValueStays) {
    if (!middle->resizeButton->value()) clickThroughWindow(middle->resizeButton);
    Fl_Spinner* s = middle->summingParameterBox;
    expectTyposRefused({window, static_cast<Fl_Input_*>(s->child(0)), [s] { return s->value(); },
                        [s](double v) { s->value(v); }, "Resize parameter"},
                       dialogs_, 3, "5", 5);
    // The first frame of the sums, when a range of frames of the movies is summed.
    movies("frames", 2, 10);
    input("frames");
    if (!middle->sumMovieSumsCheck->value()) clickThroughWindow(middle->sumMovieSumsCheck);
    clickThroughWindow(middle->sumMovieSumsButton_2);
    dialogs_.alerts.clear();
    Fl_Value_Input* first = middle->sumMovieSumsFirst;
    Fl_Value_Input* last = middle->sumMovieSumsLast;
    expectTyposRefused({window, &first->input, [first] { return first->value(); },
                        [first, last](double v) {
                            first->value(v);
                            last->value(9);
                        },
                        "First frame to sum"},
                       dialogs_, 3, "5", 5);
}

TEST_F(MoviePageTest, AFileWithoutMoviesHandsNextOver) {
    movies("singles", 4, 1);
    input("singles");
    EXPECT_FALSE(middle->active());
    Fl_Group* tab = right->tabOf(MovieTab::inputMicrograph);
    ASSERT_EQ(tab->children(), 1);
    auto* box = dynamic_cast<Fl_Box*>(tab->child(0));
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->label(), kNotMoviesMessage);
    EXPECT_EQ(wizardCtrlFunction, left->wizardBox);
    EXPECT_TRUE(wizardCtrlConfirm);
    // Next: the four movie result keys go, the others stay
    std::ofstream(projectFile) << "0030_MICROGRAPH_INPUT: singles\n0070_MICROGRAPH_MOVIE_NORM: a\n"
                                  "0080_MICROGRAPH_MOVIE_ALIGNED: b\n0090_MICROGRAPH_MOVIE_PRETREATED: c\n"
                                  "0100_MICROGRAPH_MOVIE_SUMS: d\n";
    // The shell's hand-over on Next calls the page's function so (the Next press through the
    // shell is the next test's).
    left->wizardBox->do_callback(left->wizardBox, reinterpret_cast<void*>(static_cast<long>(5)));
    EXPECT_EQ(slurpFile(projectFile), "0030_MICROGRAPH_INPUT: singles\n");
    EXPECT_TRUE(dialogs_.alerts.empty());
    // an unwritable project file: the alert names it, the keys stay and the page is not left
    std::ofstream(projectFile) << "0080_MICROGRAPH_MOVIE_ALIGNED: b\n";
    ::chmod(dir->path().c_str(), 0555);
    // (the superuser writes whatever the mode: the logic tests cover that case)
    const bool writable = std::ofstream(dir->path() + "/probe").good();
    fs::remove(dir->path() + "/probe");
    if (!writable) {
        left->wizardBox->do_callback(left->wizardBox, reinterpret_cast<void*>(static_cast<long>(5)));
        ASSERT_EQ(dialogs_.alerts.size(), 1u);
        EXPECT_NE(dialogs_.alerts[0].find("Cannot update project file proj"), std::string::npos);
        EXPECT_EQ(slurpFile(projectFile), "0080_MICROGRAPH_MOVIE_ALIGNED: b\n");
        EXPECT_EQ(wizardCtrlFunction, left->wizardBox);
    }
    ::chmod(dir->path().c_str(), 0755);
    // a file with movies: the middle pane active again, the input shown, the hand-over gone
    movies("movies", 10, 4);
    input("movies");
    EXPECT_TRUE(middle->active());
    EXPECT_NE(right->displayOf(MovieTab::inputMicrograph), nullptr);
    EXPECT_EQ(wizardCtrlFunction, nullptr);
    // 10 images of 4 frames: two movies
    EXPECT_EQ(middle->testRunAlignmentButton_1_Spinner_1->spinner()->maximum(), 2);
    EXPECT_EQ(middle->testRunAlignmentButton_2_Spinner_1->spinner()->maximum(), 1);
    EXPECT_EQ(middle->testRunAlignmentButton_2_Spinner_2->spinner()->value(), 2);
}

// Through the shell's wizard: Back leaves the movie result keys alone, Next hands over to the
// page's function, which drops them before the switch.
TEST_F(MoviePageTest, BackKeepsTheMovieKeysNextDropsThem) {
    const pagetest::ShellWizard shell;
    settle();
    const std::string keys = "0030_MICROGRAPH_INPUT: singles\n0070_MICROGRAPH_MOVIE_NORM: a\n"
                             "0080_MICROGRAPH_MOVIE_ALIGNED: b\n0090_MICROGRAPH_MOVIE_PRETREATED: c\n"
                             "0100_MICROGRAPH_MOVIE_SUMS: d\n";
    movies("singles", 4, 1);
    movies("movies", 10, 4);
    input("singles");
    ASSERT_EQ(wizardCtrlFunction, left->wizardBox);
    std::ofstream(projectFile) << keys;
    shell.back->take_focus();
    EXPECT_EQ(WizardCtrl(3), 1);
    EXPECT_EQ(WizardChild, 3);
    EXPECT_EQ(slurpFile(projectFile), keys);

    WizardChild = 4;
    input("movies");
    input("singles");
    ASSERT_EQ(wizardCtrlFunction, left->wizardBox);
    shell.next->take_focus();
    EXPECT_EQ(WizardCtrl(5), 1);
    EXPECT_EQ(WizardChild, 5);
    EXPECT_EQ(slurpFile(projectFile), "0030_MICROGRAPH_INPUT: singles\n");
    EXPECT_EQ(wizardCtrlFunction, nullptr);
    EXPECT_TRUE(dialogs_.alerts.empty());
}

TEST_F(MoviePageTest, AlignSumStoreTheSizesAndLoad) {
    movies("movies", 30, 10);
    input("movies");
    ASSERT_TRUE(typeIntoSpinner(window, middle->testRunAlignmentButton_1_Spinner_1->spinner(), "2"));
    press(middle->runAlignmentButton);
    ASSERT_EQ(readProjectFile(projectFile, "PAGE_04_035_runButtonName"), "movieAlignment")
        << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    EXPECT_NE(slurpFile(".standin_serentil.log").find("MOVIES: movies,11,20"), std::string::npos);
    EXPECT_STREQ(middle->runAlignmentButton->label(), "Run");
    // the tabs of the results in tab order, the aligned counter over the input's locations
    EXPECT_EQ(offeredLabels(), (std::vector<std::string>{"Input Micr.", "Aligned Micr.", "Input P-S", "Aligned P-S"}));
    KorvexDisplay* aligned = right->displayOf(MovieTab::alignedMicrograph);
    ASSERT_NE(aligned, nullptr);
    ASSERT_NE(aligned->locationCounter, nullptr);
    EXPECT_EQ(aligned->locationCounter->minimum(), 11);
    EXPECT_EQ(aligned->locationCounter->maximum(), 20);
    EXPECT_EQ(aligned->locationOffset, 10);
    KorvexDisplay* in = right->displayOf(MovieTab::inputMicrograph);
    KorvexDisplay* inSp = right->displayOf(MovieTab::inputPSpectra);
    KorvexDisplay* alSp = right->displayOf(MovieTab::alignedPSpectra);
    ASSERT_TRUE(in && inSp && alSp);
    EXPECT_EQ(in->linkedDisplays, std::vector<KorvexDisplay*>{aligned});
    EXPECT_EQ(inSp->linkedDisplays, std::vector<KorvexDisplay*>{alSp});
    EXPECT_EQ(left->alignedMoviesOutFile->text(), "run_movie_aligned");
    EXPECT_TRUE(middle->runSumMovieButton->active());

    // summing the aligned frames, on after the alignment: no size in the input's header, so a
    // click to switch it off gives the warning and summing stays on
    ASSERT_TRUE(middle->sumMovieSumsCheck->value());
    press(middle->sumMovieSumsCheck);
    EXPECT_TRUE(middle->sumMovieSumsCheck->value());
    EXPECT_FALSE(dialogs_.alerts.empty());
    dialogs_.alerts.clear();
    EXPECT_STREQ(middle->movieAlignmentReturnButton->label(), "Run all");
    press(middle->runSumMovieButton);
    ASSERT_EQ(readProjectFile(projectFile, "PAGE_04_035_runButtonName"), "sumMovieFrames")
        << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    // "Create Power-spectra to check results" of the sums is ticked as built: made of the aligned
    // frames, in their field and their tab
    EXPECT_EQ(offeredLabels(), (std::vector<std::string>{"Input Micr.", "Aligned Micr.", "Movie Sums", "Input P-S",
                                                         "Aligned P-S", "Movie Sums P-S"}));
    EXPECT_EQ(left->movieSumsOutFile->text(), "run_movie_sums");
    EXPECT_FALSE(left->movieSumsPSpectraOutFile->text().empty());

    // Next is refused with the warning until the sizes are stored
    EXPECT_TRUE(middle->setParticleSizeGroup->active());
    EXPECT_TRUE(wizardCtrlCancel);
    EXPECT_EQ(wizardCtrlInfo, kSizesNotStoredWarning);
    typeValue(middle->setParticleSizeLower, "30");
    typeValue(middle->setParticleSizeUpper, "20");
    EXPECT_EQ(middle->setParticleSizeUpper->value(), 30);
    dialogs_.alerts.clear();
    press(middle->setParticleSizeButton);
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_FALSE(wizardCtrlCancel);
    for (const char* name : {"movies", "run_movie_aligned", "run_movie_sums"}) {
        const auto h = inputHeaderOf(name);
        ASSERT_TRUE(h) << name;
        EXPECT_EQ(h->upperSize, 30) << name;
        EXPECT_EQ(h->lowerSize, 30) << name;
    }
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_04_035_runButtonName"), "setParticleSize");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_04_102_setParticleSizeLower"), "30");

    // Load: the widgets back and every stored run shown again, serentil not started
    const int runs = pagetest::standinRunCount("serentil");
    ASSERT_TRUE(typeIntoSpinner(window, middle->testRunAlignmentButton_1_Spinner_1->spinner(), "1"));
    typeValue(middle->setParticleSizeLower, "5");
    ASSERT_EQ(middle->setParticleSizeLower->value(), 5);
    EXPECT_TRUE(pressLoad()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    EXPECT_EQ(pagetest::standinRunCount("serentil"), runs);
    EXPECT_EQ(middle->testRunAlignmentButton_1_Spinner_1->spinner()->value(), 2);
    EXPECT_EQ(middle->setParticleSizeLower->value(), 30);
    EXPECT_NE(right->displayOf(MovieTab::movieSums), nullptr);

    // korvex_gui started again: the page's first show shows the stored summing, though the
    // input's header now holds the sizes.
    // (the input as the import page names it in the project)
    if (readProjectFile(projectFile, "0030_MICROGRAPH_INPUT").empty())
        std::ofstream(projectFile, std::ios::app) << "0030_MICROGRAPH_INPUT: movies\n";
    delete window;
    settle();
    const pagetest::ShellWizard shell;
    iWizard->value(iWizard->child(4));
    buildWindow();
    ASSERT_EQ(left->inputMicrograph->text(), "movies");
    EXPECT_TRUE(middle->sumMovieSumsCheck->value()) << "the stored summing shown off";
    EXPECT_STREQ(middle->movieAlignmentReturnButton->label(), "Run all");
}

TEST_F(MoviePageTest, SerentilFailingStoresNothing) {
    movies("movies", 20, 10);
    input("movies");
    std::ofstream(".standin_serentil.ctl") << "ERROR: text\n";
    press(middle->runAlignmentButton);
    EXPECT_STREQ(middle->runAlignmentButton->label(), "Run");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_04_035_runButtonName"), "");
    EXPECT_EQ(offeredLabels(), std::vector<std::string>{"Input Micr."});
    std::ofstream(".standin_serentil.ctl") << "EXIT: 3\n";
    press(middle->runAlignmentButton);
    EXPECT_STREQ(middle->runAlignmentButton->label(), "Run");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_04_035_runButtonName"), "");
    // a result key naming no pair: its alert
    fs::remove(".standin_serentil.ctl");
    std::ofstream(".standin_serentil.ctl") << "KEY: 0080_MICROGRAPH_MOVIE_ALIGNED nowhere\n";
    dialogs_.alerts.clear();
    ASSERT_TRUE(middle->pSpectraMovieAlignmentButton->value());
    press(middle->pSpectraMovieAlignmentButton);
    ASSERT_FALSE(middle->pSpectraMovieAlignmentButton->value());
    press(middle->runAlignmentButton);
    EXPECT_NE(std::find(dialogs_.alerts.begin(), dialogs_.alerts.end(), "Error opening KORVEX file: nowhere"),
              dialogs_.alerts.end());
}

TEST_F(MoviePageTest, EmptyInputPopUp) {
    press(middle->runAlignmentButton);
    ASSERT_EQ(dialogs_.popups.size(), 1u);
    EXPECT_EQ(dialogs_.popups[0].first, kEmptyInputMessage);
}

TEST_F(MoviePageTest, ADragInTheDisplayGivesTheFocusedSizeFieldTheDiameter) {
    movies("movies", 20, 10);
    input("movies");
    // The sizes are set once the movies are aligned and summed.
    press(middle->runAlignmentButton);
    ASSERT_EQ(readProjectFile(projectFile, "PAGE_04_035_runButtonName"), "movieAlignment");
    press(middle->runSumMovieButton);
    ASSERT_EQ(readProjectFile(projectFile, "PAGE_04_035_runButtonName"), "sumMovieFrames");
    ASSERT_TRUE(middle->setParticleSizeGroup->active_r());
    dialogs_.alerts.clear();
    KorvexDisplay* d = right->displayOf(MovieTab::inputMicrograph);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(clickTabsTo(d));
    ASSERT_TRUE(waitFor([d] { return d->loads >= 1 && !d->loadPending(); }));
    Scroll_Box* view = d->pickingView;
    ASSERT_NE(view, nullptr);
    // A click into the lower size field, then a drag of 12 pixels in the display, through the window.
    clickThroughWindow(middle->setParticleSizeLower);
    settle();
    ASSERT_EQ(theActiveKorvexValueInputWidget, middle->setParticleSizeLower);
    int dx = 0, dy = 0;
    Fl_Window* top = view->top_window_offset(dx, dy);
    const auto at = [&](int px) {
        Fl::e_x = dx + 10 + px;
        Fl::e_y = dy + 10;
        Fl::e_x_root = Fl::e_x + top->x_root();
        Fl::e_y_root = Fl::e_y + top->y_root();
        Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
        Fl::e_clicks = 0;
    };
    at(0);
    Fl::e_state = FL_BUTTON1;
    Fl::handle(FL_PUSH, top);
    at(12);
    Fl::handle(FL_DRAG, top);
    Fl::e_state = 0;
    Fl::handle(FL_RELEASE, top);
    settle();
    EXPECT_EQ(Fl::focus(), &middle->setParticleSizeLower->input) << "the field keeps the focus";
    const double want = 2.0 * std::round(dataLength(12, view->zoom, d->file));
    EXPECT_GT(want, 0);
    EXPECT_EQ(middle->setParticleSizeLower->value(), want);
    EXPECT_EQ(middle->setParticleSizeUpper->value(), want);   // the upper follows the lower
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
}

// Sizes the input's header holds already (the project page stored them): "Set typical particle
// size" shows off before the run as it does after it, and a tick the user gives it after one run
// is still there after the next, which shows the header's sizes again.
TEST_F(MoviePageTest, TheParticleSizeBoxShowsAfterARunWhatItShowedBefore) {
    PairSpec s;
    s.width = s.height = 32;
    s.count = 20;
    s.words = {{74, 10u}, {75, 40u}, {76, 20u}};
    pair_fixture::spitBytes("sized.hed", pair_fixture::headerBytes(s));
    pair_fixture::spitBytes("sized.img", pair_fixture::dataBytes(s, std::vector<double>(20 * 32 * 32, 1.0)));
    input("sized");
    EXPECT_FALSE(middle->setParticleSizeCheck->value()) << "ticked, with the sizes in the input's header";
    EXPECT_EQ(middle->setParticleSizeLower->value(), 20);
    if (!middle->sumMovieSumsCheck->value()) press(middle->sumMovieSumsCheck);
    ASSERT_TRUE(middle->sumMovieSumsCheck->value());
    press(middle->movieAlignmentReturnButton);
    ASSERT_EQ(readProjectFile(projectFile, "PAGE_04_035_runButtonName"), "runAll")
        << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    ASSERT_TRUE(middle->setParticleSizeGroup->active());
    EXPECT_FALSE(middle->setParticleSizeCheck->value());
    EXPECT_FALSE(middle->setParticleSizeSizesGroup->active());

    // ticked to change the sizes, then a new run
    press(middle->setParticleSizeCheck);
    ASSERT_TRUE(middle->setParticleSizeCheck->value());
    typeValue(middle->setParticleSizeLower, "25");
    press(middle->movieAlignmentReturnButton);
    EXPECT_TRUE(middle->setParticleSizeCheck->value()) << "the user's tick is gone after the run";
    EXPECT_TRUE(middle->setParticleSizeSizesGroup->active());
    EXPECT_EQ(middle->setParticleSizeLower->value(), 20) << "the header's sizes, not the ones typed";
    EXPECT_FALSE(wizardCtrlCancel);
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
}

}  // namespace

// Typed as a user types them, lower first: the upper size is what was typed, and one typed below
// the lower size follows it once the field is left (or Enter is pressed).
TEST_F(MoviePageTest, SizesTypedLowerThenUpperKeepWhatWasTyped) {
    middle->setParticleSizeGroup->activate();
    KorvexValueInput* lower = middle->setParticleSizeLower;
    KorvexValueInput* upper = middle->setParticleSizeUpper;
    const auto retype = [this](KorvexValueInput* field, const std::string& text) {
        field->input.take_focus();
        settle();
        pressKey(window, FL_End);
        for (int i = 0; i < 8 && field->input.size() > 0; ++i) pressKey(window, FL_BackSpace);
        typeText(window, text);
        settle();
    };
    retype(lower, "20");
    EXPECT_EQ(upper->value(), 20);  // the upper follows a lower size above it at once
    retype(upper, "40");
    EXPECT_STREQ(upper->input.value(), "40");
    retype(lower, "30");
    middle->setParticleSizeButton->take_focus();
    settle();
    EXPECT_EQ(lower->value(), 30);
    EXPECT_EQ(upper->value(), 40);
    retype(upper, "15");
    EXPECT_STREQ(upper->input.value(), "15");  // as typed while the field has the focus
    middle->setParticleSizeButton->take_focus();
    settle();
    EXPECT_EQ(upper->value(), 30);
    retype(upper, "25");
    pressKey(window, FL_Enter);
    EXPECT_EQ(upper->value(), 30);
    // the store button pressed with the field still typed in stores the settled sizes
    retype(upper, "12");
    clickThroughWindow(middle->setParticleSizeButton);
    EXPECT_EQ(upper->value(), 30);
}

// After a run the project holds the page's keys, whose test-run buttons the reset of a newly
// chosen file replays: a file without movie frames still shows the message, not the picture.
TEST_F(MoviePageTest, AFileWithoutMoviesAfterARunStillShowsTheMessage) {
    movies("movies", 20, 10);
    input("movies");
    ASSERT_TRUE(typeIntoSpinner(window, middle->testRunAlignmentButton_1_Spinner_1->spinner(), "2"));
    click(middle->runAlignmentButton);
    ASSERT_EQ(readProjectFile(projectFile, "PAGE_04_035_runButtonName"), "movieAlignment")
        << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    movies("singles", 4, 1);
    input("singles");
    EXPECT_FALSE(middle->active());
    Fl_Group* tab = right->tabOf(MovieTab::inputMicrograph);
    ASSERT_EQ(tab->children(), 1);
    auto* box = dynamic_cast<Fl_Box*>(tab->child(0));
    ASSERT_NE(box, nullptr) << "the tab shows a display, not the message";
    EXPECT_STREQ(box->label(), kNotMoviesMessage);
    EXPECT_EQ(wizardCtrlFunction, left->wizardBox);
}

// A header whose image count (IFOL + 1 = 2^31) no int holds and no data file of 12 images holds:
// the input is refused with one alert naming the pair, no movies are offered for it, and a Load of
// an alignment stored before the damage fails, with no further alert and no file changed.
TEST_F(MoviePageTest, AnInputHeaderPromisingMoreImagesThanItsFileHoldsIsRefusedOnce) {
    movies("m", 12, 4);
    input("m");
    ASSERT_EQ(middle->testRunAlignmentButton_1_Spinner_1->spinner()->maximum(), 3);
    click(middle->runAlignmentButton);
    ASSERT_TRUE(waitFor([&] { return readProjectFile(projectFile, "PAGE_04_035_runButtonName") == "movieAlignment"; },
                        30))
        << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    ASSERT_TRUE(waitFor([&] { return std::string(middle->runAlignmentButton->label()) == "Run"; }, 30));
    std::string hed = slurpFile("m.hed");
    const std::uint32_t ifol = 0x7fffffffu;
    std::memcpy(hed.data() + 4, &ifol, 4);
    pair_fixture::spitBytes("m.hed", hed);
    const std::vector<std::string> files = {projectFile, "m.hed", "m.img", "run_movie_aligned.hed", "run_movie_aligned.img"};
    std::vector<std::string> before;
    for (const std::string& f : files) before.push_back(slurpFile(f));

    dialogs_.alerts.clear();
    input("");
    input("m");
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0].rfind("**ERROR: The image file m.img holds 12 of the 2147483648 images", 0), 0u)
        << dialogs_.alerts[0];
    EXPECT_EQ(right->displayOf(MovieTab::inputMicrograph), nullptr);
    EXPECT_FALSE(movieAlignmentInputHeader());
    EXPECT_FALSE(inputHeaderOf("m"));

    const int runs = pagetest::standinRunCount("serentil");
    EXPECT_FALSE(pressLoad());
    EXPECT_EQ(dialogs_.alerts.size(), 1u) << dialogs_.alerts.back();
    EXPECT_EQ(pagetest::standinRunCount("serentil"), runs);
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(slurpFile(files[i]) == before[i]) << files[i];
}
