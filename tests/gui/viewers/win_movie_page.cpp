// The Movie viewer page in a shown window: start and halt, the loop back to the first image, a
// new file halting the movie and switching inverse off, inverse on and off, the speed tip, the
// histogram rescaling the movie, the page toggle, and nothing touched while no display is shown.
#include "../shell/win_fixture.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Toggle_Button.H>
#include <FL/fl_draw.H>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "pair_fixture.h"
#include "plot/plot_widget.h"
#include "shell/globals.h"
#include "shell/output_panel.h"
#include "shell/pages.h"
#include "viewers/display.h"
#include "viewers/file_fields.h"
#include "viewers/image_header.h"
#include "viewers/grey_histogram.h"
#include "viewers/movie_page.h"

using namespace wintest;
using namespace pair_fixture;
namespace fs = std::filesystem;

namespace {

class MovieTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        old_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "kx_win_movie_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::current_path(dir_);
        iCWD = dir_.string() + "/";
        const char* root = std::getenv("KX_TEST_ROOT");
        ::setenv("KORVEX_ROOT", root ? root : KX_INSTALL_ROOT, 1);
        projectFile = ".korvex_project_XXXXmovie";
        std::ofstream(dir_ / projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n";

        window_ = new Fl_Double_Window(1540, 900, "movie test");
        wizard_ = new Fl_Group(10, 30, 1520, 820);
        wizard_->end();
        page_ = new Fl_Group(10, 30, 1520, 820);
        Fl_Group* panes[3];
        panes[0] = new Fl_Group(15, 55, 560, 100);
        panes[0]->end();
        panes[1] = new Fl_Group(15, 160, 560, 680);
        panes[1]->end();
        panes[2] = new Fl_Group(585, 55, 935, 785);
        panes[2]->end();
        page_->end();
        page_->hide();
        disp_ = new Fl_Toggle_Button(512, 860, 100, 25, "&Display");
        movie_ = new Fl_Toggle_Button(616, 860, 100, 25, "&Movie");
        window_->end();
        movieButton = movie_;
        dispButton = disp_;
        iMovie = page_;
        buildMoviePanes(panes);
        window_->show();
        settle();
        top_ = korvexFileMovieTop;
        bottom_ = korvexFileMovieBottom;
    }
    void TearDown() override {
        bottom_->startStopButton->value(0);
        KorvexFileMovieBottomLeft::movieStartStopButton_cb(bottom_->startStopButton, bottom_);
        resetGreyHistogram(HistogramPage::Movie, bottom_->histogramPanel());
        delete bottom_->speedControl->tipWindow;
    bottom_->speedControl->tipWindow = nullptr;
        delete window_;
        settle();
        korvexFileMovieTop = nullptr;
        korvexFileMovieBottom = nullptr;
        korvexFileMovieRight = nullptr;
        korvexFileMovieDisplay = nullptr;
        movieButton = dispButton = nullptr;
        iMovie = nullptr;
        iWizard = nullptr;
        takuMode = true;
        iCWD.clear();
        projectFile.clear();
        fs::current_path(old_);
        fs::remove_all(dir_);
        DialogTest::TearDown();
    }
    // n REAL images of 32 x 24, image k holding k + column / 10.
    void stack(const std::string& base, int n) {
        PairSpec s;
        s.type = "REAL";
        s.width = 32;
        s.height = 24;
        s.count = n;
        std::vector<double> v;
        for (int k = 1; k <= n; ++k)
            for (int p = 0; p < 32 * 24; ++p) v.push_back(k + (p % 32) / 10.0);
        writePair(base, s, v);
    }
    void choose(const std::string& name) {
        top_->inputFile->text(name);
        settle();
    }
    // A click on the button as a user gives it; a toggle that already shows `value` is left alone.
    void press(Fl_Button* b, int value) {
        if (b->type() != FL_TOGGLE_BUTTON || b->value() != value) click(b);
    }
    bool playing() const { return Fl::has_timeout(KorvexFileMovieBottomLeft::movieTimer, bottom_) != 0; }
    KorvexFileMovieTopLeft* top_ = nullptr;
    KorvexFileMovieBottomLeft* bottom_ = nullptr;
    Fl_Double_Window* window_ = nullptr;
    Fl_Group *wizard_ = nullptr, *page_ = nullptr;
    Fl_Toggle_Button *disp_ = nullptr, *movie_ = nullptr;
    fs::path old_, dir_;
};

}  // namespace

TEST_F(MovieTest, BuiltAsLaidOut) {
    EXPECT_EQ(bottom_->speedControl->value(), 9.0);
    EXPECT_EQ(bottom_->speedControl->minimum(), 1.0);
    EXPECT_EQ(bottom_->speedControl->maximum(), 9.999);
    EXPECT_FALSE(bottom_->speedControl->active());
    EXPECT_EQ(bottom_->startStopButton->y(), 160 + 440);
    EXPECT_EQ(bottom_->startStopButton->x(), 15 + 5 + (560 - 20) / 2 - 75);
    EXPECT_EQ(korvexFileMovieRight->imageArea->x(), 590);
    EXPECT_EQ(korvexFileMovieRight->imageArea->h(), 775);
    EXPECT_FALSE(bottom_->histogramGroup->active());
    // the tip is a window of its own
    EXPECT_EQ(bottom_->speedControl->tipWindow->parent(), nullptr);
    EXPECT_STREQ(bottom_->speedControl->tipWindow->tipText, "X.XX");
}

TEST_F(MovieTest, StartLoopsBackToTheFirstImageAndHalts) {
    press(bottom_->startStopButton, 1);   // no name yet
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "Please select an KORVEX image file first");
    EXPECT_EQ(bottom_->startStopButton->value(), 0);

    stack("stack", 3);
    choose("stack");
    KorvexDisplay* d = korvexFileMovieDisplay;
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitFor([&] { return d->loads >= 1 && !d->loadPending(); }));
    EXPECT_EQ(d->locationCounter->value(), 1);
    bottom_->speedControl->value(5.0);   // 0.3 s an image
    press(bottom_->startStopButton, 1);
    EXPECT_STREQ(bottom_->startStopButton->label(), "Halt movie");
    EXPECT_TRUE(bottom_->speedControl->active());
    EXPECT_TRUE(playing());
    for (int next : {2, 3, 1, 2}) {
        ASSERT_TRUE(waitFor([&] { return static_cast<int>(d->locationCounter->value()) == next; }, 5.0)) << next;
    }
    press(bottom_->startStopButton, 0);
    EXPECT_STREQ(bottom_->startStopButton->label(), "Start movie");
    EXPECT_FALSE(bottom_->speedControl->active());
    EXPECT_FALSE(playing());
    EXPECT_EQ(dialogs_.alerts.size(), 1u);
}

// What the location field shows on the screen follows the image the movie shows.
TEST_F(MovieTest, TheLocationFieldFollowsTheFramesShown) {
    page_->show();
    stack("stack", 3);
    choose("stack");
    KorvexDisplay* d = korvexFileMovieDisplay;
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitFor([&] { return d->loads >= 1 && !d->loadPending(); }));
    Fl_Counter* c = d->locationCounter;
    settle();
    const auto field = [&] {
        Fl::flush();
        window_->make_current();
        // the counter's middle part, between its arrows, where the location is written
        const int w = c->w() / 3, h = c->h() - 6;
        std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
        fl_read_image(rgb.data(), c->x() + c->w() / 3, c->y() + 3, w, h);
        return rgb;
    };
    const std::vector<unsigned char> one = field();
    bottom_->speedControl->value(5.0);
    press(bottom_->startStopButton, 1);
    std::vector<std::vector<unsigned char>> seen{one};
    for (int next : {2, 3, 1}) {
        ASSERT_TRUE(waitFor([&] { return d->pickingView->data->location == next; }, 5.0)) << next;
        EXPECT_EQ(static_cast<int>(c->value()), next);
        const std::vector<unsigned char> now = field();
        // each new location is written over the one before
        EXPECT_NE(now, seen.back()) << next;
        seen.push_back(now);
    }
    EXPECT_NE(seen[1], seen[2]);
    press(bottom_->startStopButton, 0);
}

// As on the Display page, the field's line says why a name shows nothing.
TEST_F(MovieTest, ANameThatShowsNothingSaysWhy) {
    stack("stack", 3);
    choose("stack");
    ASSERT_NE(korvexFileMovieDisplay, nullptr);
    choose("stacks");
    EXPECT_STREQ(top_->inputFile->summary->label(), "KORVEX image file does not exist (stacks.hed, stacks.img)");
    EXPECT_EQ(korvexFileMovieDisplay, nullptr);   // this page empties its image area
    choose("");
    EXPECT_STREQ(top_->inputFile->summary->label(), "");
    EXPECT_TRUE(dialogs_.alerts.empty());
}

TEST_F(MovieTest, NewFileHaltsTheMovieAndSwitchesInverseOff) {
    stack("a", 2);
    stack("b", 4);
    choose("a");
    KorvexDisplay* first = korvexFileMovieDisplay;
    ASSERT_NE(first, nullptr);
    press(bottom_->inverseButton, 1);
    EXPECT_TRUE(first->inverse);
    EXPECT_TRUE(first->pickingView == nullptr || first->pickingView->inverseGreyValues);
    EXPECT_STREQ(bottom_->inverseButton->label(), "Inverse &Contrast off");
    press(bottom_->startStopButton, 1);
    ASSERT_TRUE(playing());
    choose("b");
    EXPECT_EQ(bottom_->startStopButton->value(), 0);
    EXPECT_STREQ(bottom_->startStopButton->label(), "Start movie");
    EXPECT_FALSE(playing());
    ASSERT_NE(korvexFileMovieDisplay, nullptr);
    EXPECT_FALSE(korvexFileMovieDisplay->inverse);
    EXPECT_EQ(bottom_->inverseButton->value(), 0);
    EXPECT_STREQ(bottom_->inverseButton->label(), "Inverse &Contrast");
    EXPECT_EQ(korvexFileMovieDisplay->file.imageCount, 4);
    // inverse on and off again: normal contrast restored
    press(bottom_->inverseButton, 1);
    press(bottom_->inverseButton, 0);
    EXPECT_FALSE(korvexFileMovieDisplay->inverse);
    EXPECT_EQ(korvexFileMovieDisplay->file.greyMinimum, 0);
    EXPECT_EQ(korvexFileMovieDisplay->file.greyMaximum, 0);   // no histogram: the display's own scaling
}

TEST_F(MovieTest, WithoutADisplayNothingIsTouched) {
    choose("nothere");
    EXPECT_EQ(korvexFileMovieDisplay, nullptr);
    EXPECT_EQ(korvexFileMovieRight->imageArea->children(), 0);
    press(bottom_->startStopButton, 1);
    EXPECT_EQ(bottom_->startStopButton->value(), 0);
    EXPECT_FALSE(playing());
    press(bottom_->localButton, 1);
    press(bottom_->inverseButton, 1);
    KorvexFileMovieBottomLeft::ctrl_cb(bottom_->minimumSlider, bottom_);
    KorvexFileMovieBottomLeft::movieTimer(bottom_);   // a late timer step ends the movie
    EXPECT_EQ(bottom_->startStopButton->value(), 0);
    EXPECT_TRUE(dialogs_.alerts.empty());
}

TEST_F(MovieTest, SpeedTipFollowsTheSlider) {
    KorvexMovieCtrl* s = bottom_->speedControl;
    s->activate();
    // pressed at its middle and dragged to either end, the tip tells the speed it shows
    mouseAt(s, FL_PUSH);
    EXPECT_TRUE(s->tipWindow->shown() && s->tipWindow->visible());
    const auto dragTo = [&](int x) {
        Fl::e_x = x;
        Fl::e_x_root = x + s->window()->x_root();
        s->handle(FL_DRAG);
    };
    dragTo(s->x() + s->w() - 1);
    EXPECT_DOUBLE_EQ(s->value(), s->maximum());
    const std::string fastest = s->tipWindow->tipText;
    dragTo(s->x());
    EXPECT_DOUBLE_EQ(s->value(), 1.0);
    EXPECT_STREQ(s->tipWindow->tipText, "1.00 frames per second");
    EXPECT_NE(fastest, s->tipWindow->tipText);
    EXPECT_GT(s->tipWindow->w(), 8);
    mouseAt(s, FL_RELEASE);
    EXPECT_FALSE(s->tipWindow->visible());
}

TEST_F(MovieTest, HistogramRescalesTheMovie) {
    stack("stack", 3);
    takuMode = false;   // the command front end: the page opens without a project name
    press(movie_, 1);   // the page shown: its sliders within reach once the histogram is made
    ASSERT_TRUE(page_->visible());
    choose("stack");
    KorvexDisplay* d = korvexFileMovieDisplay;
    ASSERT_NE(d, nullptr);
    click(bottom_->statisticsButton);
    ASSERT_NE(korvexFileMovieHistogramPlot, nullptr) << dialogs_.alerts.size();
    EXPECT_TRUE(bottom_->showCalculationsButton->active());
    EXPECT_NEAR(bottom_->minimumSlider->value(), 1.0, 1e-6);
    EXPECT_NEAR(bottom_->maximumSlider->value(), 6.1, 1e-5);
    EXPECT_NEAR(d->file.greyMinimum, 1.0, 1e-6);
    EXPECT_NEAR(d->file.greyMaximum, 6.1, 1e-5);
    ASSERT_TRUE(slideTo(bottom_->minimumSlider, 2.0));
    EXPECT_NEAR(bottom_->minimumSlider->value(), 2.0, bottom_->minimumSlider->step() / 2);
    EXPECT_DOUBLE_EQ(d->file.greyMinimum, bottom_->minimumSlider->value());
    press(bottom_->localButton, 1);
    EXPECT_EQ(d->file.greyMinimum, 0);
    EXPECT_STREQ(bottom_->localButton->label(),
                 "Click here to use the selected min/max values from the global density histogram");
    press(bottom_->localButton, 0);
    EXPECT_DOUBLE_EQ(d->file.greyMinimum, bottom_->minimumSlider->value());
    press(bottom_->showCalculationsButton, 1);
    EXPECT_STREQ(bottom_->showCalculationsButton->label(), "Show Profile");
    press(bottom_->showCalculationsButton, 0);
    EXPECT_STREQ(bottom_->showCalculationsButton->label(), "Show Output");
    // a new file: the histogram part back to its start
    stack("other", 2);
    choose("other");
    EXPECT_EQ(korvexFileMovieHistogramPlot, nullptr);
    EXPECT_TRUE(bottom_->statisticsButton->visible());
    EXPECT_FALSE(bottom_->histogramGroup->active());
    EXPECT_FALSE(bottom_->showCalculationsButton->active());
    EXPECT_EQ(bottom_->histogramArea->children(), 0);
}

TEST_F(MovieTest, ToggleSwitchesBetweenWizardAndPage) {
    iWizard = nullptr;
    takuMode = false;   // the command front end: no project name asked for
    disp_->value(1);
    press(movie_, 1);
    EXPECT_TRUE(page_->visible());
    EXPECT_STREQ(movie_->label(), "Exit &Movie");
    EXPECT_EQ(disp_->value(), 0);
    EXPECT_STREQ(disp_->label(), "&Display");
    press(movie_, 0);
    EXPECT_FALSE(page_->visible());
    EXPECT_STREQ(movie_->label(), "&Movie");
    // no working directory: a pop-up and the page stays closed
    iCWD.clear();
    press(movie_, 1);
    EXPECT_EQ(movie_->value(), 0);
    EXPECT_FALSE(page_->visible());
    ASSERT_EQ(dialogs_.popups.size(), 1u);
    EXPECT_EQ(dialogs_.popups[0].first, "\nPlease specify the working directory.\n\n");
}

// A data file shorter than its header says: the pair is named in one alert when the movie opens
// it, and the movie plays the images the file holds, at the highest speed too, with no other alert.
TEST_F(MovieTest, AShortDataFileIsNamedOnceAndTheMoviePlaysTheImagesItHolds) {
    stack("short", 6);
    fs::resize_file(dir_ / "short.img", 2 * 32 * 24 * 4);
    forgetNamedPairs();
    dialogs_.alerts.clear();
    choose("short");
    KorvexDisplay* d = korvexFileMovieDisplay;
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitFor([&] { return d->loads >= 1 && !d->loadPending(); }));
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_NE(dialogs_.alerts[0].find("short.img holds 2 of the 6 images"), std::string::npos) << dialogs_.alerts[0];
    EXPECT_LE(d->locationCounter->maximum(), 2);
    bottom_->speedControl->value(9.999);
    press(bottom_->startStopButton, 1);
    ASSERT_TRUE(playing());
    const int loads = d->loads;
    EXPECT_TRUE(waitFor([&] { return d->loads >= loads + 3; }, 5.0));
    EXPECT_TRUE(playing());
    press(bottom_->startStopButton, 0);
    EXPECT_TRUE(waitFor([&] { return !playing(); }));
    EXPECT_LE(static_cast<int>(d->locationCounter->value()), 2);
    EXPECT_EQ(dialogs_.alerts.size(), 1u) << dialogs_.alerts.back();
}
