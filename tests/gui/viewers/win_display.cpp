// The single-image display in a shown window: counters and movie sums, offsets and linked
// displays, the fit zoom, the contrast menu, markers, picks, Save, bad input and destruction with
// work pending.
#include "viewer_window.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Scroll.H>

#include <cmath>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>

#include "pair_fixture.h"
#include "shell/environment.h"
#include "shell/widgets.h"
#include "shell/wrapped_tabs.h"
#include "viewers/display.h"
#include "viewers/image_header.h"
#include "viewers/display_logic.h"
#include "viewers/image_data.h"
#include "viewers/image_stats.h"

using namespace wintest;
using namespace pair_fixture;

namespace {

class DisplayTest : public ViewerWindowTest {
protected:
    DisplayTest() : ViewerWindowTest("win_display", "display test", 1) {}
};

}  // namespace

// The toolkit's own alert, raised while the display is built (a data file cut short), runs an
// event loop of its own: the display is built whole all the same, its control bar and markers in it.
TEST_F(DisplayTest, TheToolkitsAlertWhileBuildingLeavesTheDisplayWhole) {
    stack("d", 3);
    std::filesystem::resize_file("d.img", 32 * 24 + 100);
    forgetNamedPairs();
    window_->show();
    waitDrawn(window_);
    AlertCloser closer{window_};
    Fl::add_timeout(0.02, closeModalAlert, &closer);
    setDialogLayer(nullptr);
    KorvexDisplay* d = display("d");
    setDialogLayer(&dialogs_);
    Fl::remove_timeout(closeModalAlert, &closer);
    settle();
    EXPECT_EQ(closer.closed, 1);
    EXPECT_EQ(d->controlBar->parent(), d);
    EXPECT_EQ(d->markerGroup->parent(), d->scroll);
    EXPECT_EQ(d->file.imageCount, 1);
    window_->remove(d);
    delete d;
}

TEST_F(DisplayTest, MovieSumsReadTheFramesOfTheSum) {
    stack("movie", 48);
    frontEnv().timers.messageLine = 0.3;
    KorvexDisplay* d = display("movie", 10, 10, 400, 300, false, 0, 0, 0, 0, 0, 8);
    window_->show();
    ASSERT_TRUE(loaded(d, 1));
    EXPECT_EQ(d->locationCounter->maximum(), 6);
    EXPECT_EQ(d->infoBox->label(), std::string("Showing micrograph movie sum(s) (8 frames per movie)"));
    EXPECT_TRUE(d->infoBox->visible());
    goTo(d, 3);
    ASSERT_TRUE(loaded(d, 2));
    // Frames 17 to 24 hold 17 + column to 24 + column (31 columns): the limits of the frames read.
    EXPECT_DOUBLE_EQ(latestLocalMinimum, 17);
    EXPECT_DOUBLE_EQ(latestLocalMaximum, 55);
    EXPECT_TRUE(waitFor([&] { return !d->infoBox->visible(); }));
    frontEnv().timers.messageLine = 5.0;
}

TEST_F(DisplayTest, OffsetsAndLinkedDisplays) {
    stack("s", 10);
    KorvexDisplay* a = display("s", 10, 10, 300, 200, false, 0, 0, 101, 110, 100);
    KorvexDisplay* b = display("s", 10, 320, 300, 200, false, 0, 0, 101, 110, 100);
    a->linkedDisplays.push_back(b);
    b->linkedDisplays.push_back(a);
    window_->show();
    ASSERT_TRUE(loaded(a, 1));
    ASSERT_TRUE(loaded(b, 1));
    goTo(a, 105);
    ASSERT_TRUE(waitFor([&] { return a->loads >= 2 && b->loads >= 2 && !a->loadPending() && !b->loadPending(); }));
    EXPECT_EQ(b->locationCounter->value(), 105);
    EXPECT_EQ(a->pickingView->data->location, 5);
    EXPECT_DOUBLE_EQ(latestLocalMinimum, 5);   // image 5 holds 5 + column

    // Without syncLocation on b, neither follows the other; scrolling still does.
    b->syncLocation = false;
    goTo(a, 107);
    ASSERT_TRUE(loaded(a, 3));
    settle();
    EXPECT_EQ(b->locationCounter->value(), 105);
    ASSERT_TRUE(slideTo(a->zoomSlider, 0.5));
    EXPECT_DOUBLE_EQ(b->zoom, 0.5);
}

TEST_F(DisplayTest, FitZoomOfALargeImage) {
    stack("big", 1, 4096, 4096);
    KorvexDisplay* d = display("big", 10, 10, 800, 622, true);
    window_->show();
    ASSERT_TRUE(loaded(d, 1));
    EXPECT_DOUBLE_EQ(d->zoomSlider->value(), 588.0 / 4096);
    EXPECT_EQ(d->pickingView->w(), static_cast<int>(4096 * (588.0 / 4096)));
}

// The picture a display draws, grabbed from the window: the box of the pixels inside the scroll
// area's frame that differ from its background.
struct DrawnBox {
    int x = 0, y = 0, w = 0, h = 0;
};
DrawnBox drawnBox(Fl_Window* window, KorvexDisplay* d) {
    Fl::flush();
    settle();
    window->make_current();
    const int X = d->scroll->x() + 2, Y = d->scroll->y() + 2, W = d->scroll->w() - 4, H = d->scroll->h() - 4;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(W) * H * 3);
    fl_read_image(rgb.data(), X, Y, W, H);
    unsigned char r = 0, g = 0, b = 0;
    Fl::get_color(d->scroll->color(), r, g, b);
    int left = W, right = -1, top = H, bottom = -1;
    for (int j = 0; j < H; ++j)
        for (int i = 0; i < W; ++i) {
            const unsigned char* p = &rgb[(static_cast<std::size_t>(j) * W + i) * 3];
            if (p[0] == r && p[1] == g && p[2] == b) continue;
            left = std::min(left, i);
            right = std::max(right, i);
            top = std::min(top, j);
            bottom = std::max(bottom, j);
        }
    if (right < 0) return {};
    return {X + left, Y + top, right - left + 1, bottom - top + 1};
}

// A picture smaller than a fit-to-window display is fitted with its aspect ratio kept, and keeps
// that size and place at the next location (the frames of a movie on the alignment page).
TEST_F(DisplayTest, AFittedSmallPictureKeepsItsProportionsAndSizeAtTheNextLocation) {
    stack("frames", 3, 256, 256);
    KorvexDisplay* d = display("frames", 10, 10, 800, 622, true);
    window_->show();
    ASSERT_TRUE(loaded(d, 1));
    ASSERT_TRUE(waitDrawn(window_));
    const DrawnBox first = drawnBox(window_, d);
    // The room is 792 x 594 less 6 either way: 588 pixels down, and as many across.
    EXPECT_NEAR(first.h, 588, 2);
    EXPECT_NEAR(first.w, first.h, 1) << "the picture is stretched";
    click(d->locationCounter);
    pressKey(window_, FL_Right);
    ASSERT_TRUE(loaded(d, 2));
    EXPECT_EQ(d->pickingView->data->location, 2);
    const DrawnBox next = drawnBox(window_, d);
    EXPECT_EQ(next.w, first.w) << "the fit was dropped";
    EXPECT_EQ(next.h, first.h) << "the fit was dropped";
    EXPECT_EQ(next.x, first.x);
    EXPECT_EQ(next.y, first.y);
}

TEST_F(DisplayTest, ContrastItems) {
    stack("s", 4);
    KorvexDisplay* d = display("s", 10, 10, 400, 300, false, 0, 5);
    window_->show();
    ASSERT_TRUE(loaded(d, 1));
    // The toolkit may move a menu's items while later menus are built: they are looked up afresh.
    auto items = [&](int i) { return d->contrastMenu->menu()[i].value(); };
    EXPECT_NE(items(0), 0);   // one zero limit: not Interactive
    const int runs = readStatsRuns;
    auto choose = [&](int index) {
        EXPECT_TRUE(pickMenuItem(d->contrastMenu, index));
        settle();
        ASSERT_TRUE(waitFor([&] { return !Fl::has_timeout(KorvexDisplay::mButtonThread, d) && !d->loadPending(); }));
    };
    choose(4);
    EXPECT_EQ(readStatsRuns, runs);   // the given limits serve
    EXPECT_EQ(d->file.greyMinimum, 0);
    EXPECT_EQ(d->file.greyMaximum, 5);

    KorvexDisplay* e = display("s", 420, 10, 540, 300);   // wide enough for the limit fields
    ASSERT_TRUE(loaded(e, 1));
    auto eItems = [&](int i) { return e->contrastMenu->menu()[i].value(); };
    auto chooseOn = [&](int index) {
        EXPECT_TRUE(pickMenuItem(e->contrastMenu, index));
        ASSERT_TRUE(waitFor([&] { return !Fl::has_timeout(KorvexDisplay::mButtonThread, e) && !e->loadPending(); }));
    };
    chooseOn(4);
    chooseOn(5);
    EXPECT_EQ(readStatsRuns, runs + 1);   // computed once, kept
    EXPECT_TRUE(e->sigmaContrast);
    EXPECT_EQ(e->sigmaFactor, 4.0);
    EXPECT_EQ(e->file.greyMinimum, e->statistics->stats.lower4Sigma);

    // Interactive with both fields at 7: 6 and 8.
    e->file.greyMinimum = e->file.greyMaximum = 0;
    e->minimumInput->value(7);
    e->maximumInput->value(7);
    chooseOn(6);
    EXPECT_EQ(e->file.greyMinimum, 6);
    EXPECT_EQ(e->file.greyMaximum, 8);
    // 9 against 8: pushed to 7.999, nothing reloads.
    const int loads = e->loads;
    ASSERT_TRUE(typeOver(window_, &e->minimumInput->input, "9"));
    pressKey(window_, FL_Enter);
    settle();
    EXPECT_DOUBLE_EQ(e->minimumInput->value(), 7.999);
    EXPECT_EQ(e->loads, loads);
    EXPECT_EQ(e->file.greyMinimum, 6);

    // A choice while the statistics are computed is refused with the busy alert.
    e->statisticsBusy = true;
    chooseOn(1);
    e->statisticsBusy = false;
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(dialogs_.alerts.back(), "Calculation of global file statistics in progress - please wait");

    // Linked displays follow "Local 3*Sigma".
    chooseOn(0);
    EXPECT_NE(eItems(0), 0);
    d->linkedDisplays = {e};
    choose(1);
    ASSERT_TRUE(waitFor([&] { return !Fl::has_timeout(KorvexDisplay::mButtonThread, e) && !e->loadPending(); }));
    EXPECT_NE(eItems(1), 0);
    EXPECT_TRUE(e->sigmaContrast);
    EXPECT_EQ(e->sigmaFactor, 3.0);
}

TEST_F(DisplayTest, MarkersOfTheShownLocation) {
    stack("s", 3, 200, 100);
    {
        std::ofstream plt("m.plt");
        plt << "10 10 1\n20 20 1\n\n5 5\n30 40 2\n0 0 0\n50 50 2\n";
    }
    KorvexDisplay* d = display("s", 10, 10, 400, 300);
    window_->show();
    ASSERT_TRUE(loaded(d, 1));
    d->markerOffset = 10;
    d->KorvexDisplayPltFileMarkers("m.plt", 12, 20, 0, true, 0.0, true, 0);
    ASSERT_EQ(d->markerGroup->children(), 2);   // one marker and the closing box
    const Fl_Widget* m = d->markerGroup->child(0);
    EXPECT_EQ(m->x() - d->markerGroup->x(), 30);
    EXPECT_EQ(m->y() - d->markerGroup->y(), 20);
    EXPECT_EQ(m->w(), 20);
    // At zoom 0.5 the group halves the markers.
    ASSERT_TRUE(slideTo(d->zoomSlider, 0.5));
    EXPECT_EQ(d->markerGroup->child(0)->w(), 10);
    // An unreadable file alerts and keeps the markers.
    d->KorvexDisplayPltFileMarkers("none.plt", 2, 0, 0, true, 0.0, true, 0);
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(dialogs_.alerts.back(), "Error opening plot file: none.plt");
    EXPECT_EQ(d->markerGroup->children(), 2);
    // Something else at the name is named with the reason, in one alert, and never waited on.
    ASSERT_EQ(::mkfifo("pipe.plt", 0644), 0);
    std::filesystem::create_directory("folder.plt");
    std::filesystem::create_symlink("/dev/zero", "zero.plt");
    for (const char* name : {"pipe.plt", "folder.plt", "zero.plt"}) {
        const std::size_t before = dialogs_.alerts.size();
        d->KorvexDisplayPltFileMarkers(name, 2, 0, 0, true, 0.0, true, 0);
        ASSERT_EQ(dialogs_.alerts.size(), before + 1) << name;
        EXPECT_EQ(dialogs_.alerts.back(), std::string("Error opening plot file: ") + name + ": not a regular file");
        EXPECT_EQ(d->markerGroup->children(), 2);
    }
}

TEST_F(DisplayTest, PicksAreSavedPerMicrograph) {
    stack("mic", 3, 200, 100);
    KorvexDisplay* d = display("mic.img", 10, 10, 400, 300);
    window_->begin();
    auto* boxSize = new KorvexValueInput(500, 500, 60, 20);
    window_->end();
    boxSize->value(20);
    window_->show();
    ASSERT_TRUE(loaded(d, 1));
    Scroll_Box* v = d->pickingView;
    v->user_data(boxSize);
    v->pickingEnabled = true;
    v->readPickedParticles(1);
    auto clickAt = [&](int px, int py) {
        Fl::e_x = v->x() + px;
        Fl::e_y = v->y() + py;
        Fl::e_clicks = 0;
        v->handle(FL_PUSH);
        v->handle(FL_RELEASE);
    };
    clickAt(50, 0);
    clickAt(120, 60);
    clickAt(121, 61);   // inside the second square: both go
    ASSERT_EQ(v->data->picks.x.size(), 1u);
    goTo(d, 2);
    ASSERT_TRUE(loaded(d, 2));
    std::ifstream in("mic.plt");
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, formatPickLine(0, 50, 1));
    goTo(d, 1);
    ASSERT_TRUE(loaded(d, 3));
    EXPECT_EQ(v->data->picks.x, std::vector<int>{50});
    EXPECT_EQ(v->data->picks.y, std::vector<int>{0});
}

TEST_F(DisplayTest, SaveWritesTheViewLessThirtyRows) {
    stack("s", 1, 200, 100);
    KorvexDisplay* d = display("s", 10, 10, 400, 300);
    window_->show();
    ASSERT_TRUE(loaded(d, 1));
    settle();
    EXPECT_STREQ(d->saveButton->tooltip(), "Save the KORVEX gallery as JPEG file.");
    dialogs_.chosen.push_back({(dir_ / "view.jpg").string()});
    click(d->saveButton);
    ASSERT_FALSE(dialogs_.choosers.empty());
    EXPECT_EQ(dialogs_.choosers.back().title, "KORVEX File Chooser");
    EXPECT_GT(std::filesystem::file_size(dir_ / "view.jpg"), 0u);
    int w = 0, h = 0;
    EXPECT_FALSE(d->viewPixels(w, h).empty());
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 270);
    dialogs_.chosen.push_back({(dir_ / "no" / "such" / "view.jpg").string()});
    click(d->saveButton);
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(dialogs_.alerts.back(), "File not created.");
}

TEST_F(DisplayTest, BadInputAndPendingWork) {
    KorvexDisplay* none = display(nullptr);
    EXPECT_FALSE(none->headerRead);
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(dialogs_.alerts.back(), "ERROR: Internal error - file not specified");
    KorvexDisplay* missing = display("nothing");
    EXPECT_FALSE(missing->headerRead);
    EXPECT_EQ(dialogs_.alerts.back(), "ERROR: File 'nothing' does not exist");

    // A truncated image file: the previous picture stays.
    stack("s", 3);
    KorvexDisplay* d = display("s");
    window_->show();
    ASSERT_TRUE(loaded(d, 1));
    std::filesystem::resize_file("s.img", 32 * 24 + 10);
    const Fl_Image* before = d->image;
    goTo(d, 3);
    ASSERT_TRUE(waitFor([&] { return !d->loadPending(); }));
    EXPECT_EQ(d->image, before);

    // Destroyed with a load, a contrast choice, a click and a box-size correction pending.
    stack("t", 3);
    KorvexDisplay* e = display("t");
    window_->begin();
    auto* boxSize = new KorvexValueInput(500, 500, 60, 20);
    window_->end();
    e->pickingView->user_data(boxSize);
    // (the callbacks called straight: their work must still be pending when the display goes,
    // which events handled by the event loop would have run)
    KorvexDisplay::counter_cb(e->locationCounter, e);
    KorvexDisplay::mButton_cb(e->contrastMenu, e);
    Scroll_Box::KorvexValueInput_cb(boxSize, e->pickingView);
    Fl::e_x = e->pickingView->x() + 5;
    Fl::e_y = e->pickingView->y() + 5;
    Fl::e_clicks = 0;
    e->pickingView->handle(FL_PUSH);
    window_->remove(e);
    delete e;
    EXPECT_FALSE(Fl::has_timeout(KorvexDisplay::getImageLoc, e));
    EXPECT_FALSE(Fl::has_timeout(Scroll_Box::delayedAction));
    waitFor([] { return false; }, 0.4);   // the click timer would have fired by now
}

// A display too narrow for the contrast menu between its two limit fields keeps the menu alone
// (a user can still choose the contrast), and one too narrow for the menu shows no contrast part;
// the location and zoom parts stay whole either way.
TEST_F(DisplayTest, ANarrowDisplayKeepsItsContrastMenuWhileItFits) {
    stack("s", 5);
    KorvexDisplay* wide = display("s", 10, 10, 540, 200);
    KorvexDisplay* narrow = display("s", 560, 10, 400, 200);
    KorvexDisplay* small = display("s", 970, 10, 220, 200);
    window_->show();
    for (KorvexDisplay* d : {wide, narrow, small}) ASSERT_TRUE(loaded(d, 1));
    EXPECT_TRUE(wide->contrastMenu->visible_r() && wide->minimumInput->visible_r());
    EXPECT_TRUE(narrow->contrastMenu->visible_r());
    EXPECT_FALSE(narrow->minimumInput->visible_r());
    EXPECT_FALSE(small->contrastMenu->visible_r());
    EXPECT_TRUE(pickMenuItem(narrow->contrastMenu, 1));   // Local 3*Sigma
    ASSERT_TRUE(waitFor([&] { return !Fl::has_timeout(KorvexDisplay::mButtonThread, narrow) && !narrow->loadPending(); }));
    EXPECT_NE(narrow->contrastMenu->menu()[1].value(), 0);
    for (KorvexDisplay* d : {wide, narrow, small}) EXPECT_TRUE(d->locationCounter->visible_r());
}

// A display whose room shrinks (a window made smaller, a tab below a row of tabs that wrapped)
// keeps its control bar whole at its foot, the picture above it; grown again it is as built.
TEST_F(DisplayTest, AShorterDisplayKeepsItsControlBarWhole) {
    stack("s", 3);
    KorvexDisplay* d = display("s", 10, 10, 400, 600);
    window_->resizable(window_);
    window_->show();
    ASSERT_TRUE(loaded(d, 1));
    const int bar = d->controlBar->h(), field = d->locationCounter->h();
    for (const int height : {330, 660}) {
        window_->size(window_->w(), height);
        ASSERT_TRUE(waitDrawn(window_));
        SCOPED_TRACE("window height " + std::to_string(height));
        EXPECT_EQ(d->controlBar->h(), bar);
        EXPECT_EQ(d->locationCounter->h(), field);
        EXPECT_EQ(d->controlBar->y() + d->controlBar->h(), d->y() + d->h());
        EXPECT_LE(d->scroll->y() + d->scroll->h(), d->controlBar->y());
    }
    // a display too short for its bar cuts it, and gives it its whole height back as it grows
    window_->size(window_->w(), 24);
    ASSERT_TRUE(waitDrawn(window_));
    EXPECT_LT(d->controlBar->h(), bar);
    window_->size(window_->w(), 660);
    ASSERT_TRUE(waitDrawn(window_));
    EXPECT_EQ(d->controlBar->h(), bar);
    EXPECT_EQ(d->locationCounter->h(), field);
}

// Three linked displays: a cancelled statistics pass falls back to Local Min/Max on the display
// that asked; Inverse reaches every linked display and inverts the grey levels shown.
TEST_F(DisplayTest, CancelledStatisticsAndInverseOnThreeLinkedDisplays) {
    stack("s", 5);
    // each wide enough for its contrast menu
    KorvexDisplay* a = display("s", 10, 10, 370, 200);
    KorvexDisplay* b = display("s", 390, 10, 370, 200);
    KorvexDisplay* c = display("s", 770, 10, 370, 200);
    a->linkedDisplays = {b, c};
    window_->show();
    for (KorvexDisplay* d : {a, b, c}) ASSERT_TRUE(loaded(d, 1));

    readStatsImageHook = [](ReadStats& r) {
        if (r.visited == 1) ReadStats::cancel_cb(nullptr, &r);
    };
    EXPECT_TRUE(pickMenuItem(a->contrastMenu, 3));
    ASSERT_TRUE(waitFor([&] { return !Fl::has_timeout(KorvexDisplay::mButtonThread, a) && !a->loadPending(); }));
    readStatsImageHook = nullptr;
    EXPECT_EQ(a->statistics, nullptr);
    EXPECT_FALSE(a->statisticsBusy);
    EXPECT_NE(a->contrastMenu->menu()[0].value(), 0);   // back on Local Min/Max

    const auto firstGrey = [](KorvexDisplay* d) {
        return d->image != nullptr && d->image->data() != nullptr ? static_cast<int>(static_cast<unsigned char>(d->image->data()[0][0])) : -1;
    };
    int before[3];
    int k = 0;
    for (KorvexDisplay* d : {a, b, c}) before[k++] = firstGrey(d);
    const int loads[3] = {a->loads, b->loads, c->loads};
    int inverse = -1;
    for (int i = 0; i < a->contrastMenu->size(); ++i)
        if (a->contrastMenu->menu()[i].label() != nullptr && std::string(a->contrastMenu->menu()[i].label()) == "Inverse")
            inverse = i;
    ASSERT_GE(inverse, 0);
    EXPECT_TRUE(pickMenuItem(a->contrastMenu, inverse));
    ASSERT_TRUE(waitFor([&] {
        return a->loads > loads[0] && b->loads > loads[1] && c->loads > loads[2] && !a->loadPending() &&
               !b->loadPending() && !c->loadPending();
    }));
    k = 0;
    for (KorvexDisplay* d : {a, b, c}) {
        EXPECT_TRUE(d->inverse);
        EXPECT_EQ(firstGrey(d), 255 - before[k]) << k;
        ++k;
    }
}

// A display (or gallery) destroyed by an event handled inside its statistics passes: the passes
// stop at their next event check and nothing touches the freed widget (sanitizer build).
TEST_F(DisplayTest, DestroyedWhileItsStatisticsAreComputed) {
    stack("s", 40);
    KorvexDisplay* d = display("s");
    window_->show();
    ASSERT_TRUE(loaded(d, 1));
    int images = 0;
    readStatsImageHook = [&](ReadStats&) {
        if (++images != 2 || d == nullptr) return;
        window_->remove(d);
        delete d;
        d = nullptr;
    };
    EXPECT_TRUE(pickMenuItem(d->contrastMenu, 3));
    ASSERT_TRUE(waitFor([&] { return d == nullptr; }));
    settle();
    EXPECT_EQ(images, 2);   // no image read after the display went

    KorvexGallery* g = nullptr;
    window_->begin();
    g = new KorvexGallery(10, 320, 800, 300, nullptr, "s", "stack", 0, 0, nullptr, 0, 0, 0, false, false, false, 0,
                          false, false, false, false, false, false, 4);
    window_->end();
    settle();
    images = 0;
    readStatsImageHook = [&](ReadStats&) {
        if (++images != 2 || g == nullptr) return;
        window_->remove(g);
        delete g;
        g = nullptr;
    };
    g->setGlobal(false);
    ASSERT_TRUE(waitFor([&] { return g == nullptr; }));
    settle();
    readStatsImageHook = nullptr;
    EXPECT_EQ(images, 2);
}

TEST_F(DisplayTest, BoxSizeMeasuringAndFullResolution) {
    stack("s", 4, 200, 100);
    KorvexDisplay* d = display("s", 10, 10, 400, 300);
    window_->begin();
    auto* group = new Fl_Group(500, 400, 300, 30);
    new Fl_Box(500, 400, 80, 30, "Particle size");
    auto* boxSize = new KorvexValueInput(600, 400, 60, 20);
    new Fl_Box(700, 400, 10, 10);
    group->end();
    window_->end();
    window_->show();
    ASSERT_TRUE(loaded(d, 1));
    Scroll_Box* v = d->pickingView;
    v->user_data(boxSize);
    // 105 becomes 108 with the warning; 100 stays without one.
    const struct {
        int typed, kept;
        bool warned;
    } cases[] = {{105, 108, true}, {100, 100, false}, {114, 108, true}, {2, 4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs_.popups.clear();
        // (the field's deferred check run at once, as the next press does: typed, it waits a second)
        boxSize->value(c.typed);
        Scroll_Box::KorvexValueInput_cb(boxSize, v);
        Fl::e_number = FL_PUSH;
        Scroll_Box::delayedAction(v);
        EXPECT_EQ(boxSize->value(), c.kept);
        ASSERT_EQ(dialogs_.popups.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(dialogs_.popups[0].first, boxSizeWarning(c.typed, "Particle size"));
        }
    }
    EXPECT_FALSE(Fl::has_timeout(Scroll_Box::delayedAction, v));

    // A diameter drawn at zoom 0.5 into a measuring field: in image pixels.
    boxSize->measuring(true);
    theActiveKorvexValueInputWidget = boxSize;
    ASSERT_TRUE(slideTo(d->zoomSlider, 0.5));
    Fl::e_x = v->x() + 20;
    Fl::e_y = v->y() + 20;
    v->handle(FL_PUSH);
    Fl::e_x = v->x() + 30;
    v->handle(FL_DRAG);
    v->handle(FL_RELEASE);
    EXPECT_EQ(boxSize->value(), 40);   // radius 10 shown pixels = 20 image pixels
    theActiveKorvexValueInputWidget = nullptr;

    // A double click opens the full-resolution window once.
    const int opened = korvexFullResolutionWindowsOpened;
    Fl::e_x = v->x() + 5;
    Fl::e_y = v->y() + 5;
    Fl::e_clicks = 0;
    v->handle(FL_PUSH);
    Fl::e_clicks = 1;
    v->handle(FL_PUSH);
    Fl::e_clicks = 0;
    EXPECT_TRUE(waitFor([&] { return korvexFullResolutionWindowsOpened == opened + 1; }));
    Fl_Window* full = nullptr;
    EXPECT_TRUE(waitFor([&] {
        for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w))
            if (w->label() != nullptr && std::string(w->label()) == "s loc # 1") full = w;
        return full != nullptr;
    }));
    if (full != nullptr) {
        EXPECT_EQ(full->w(), 400);
        EXPECT_EQ(full->h(), 430);
        delete full;
    }
}

TEST_F(DisplayTest, DiameterAtAForcedSize) {
    stack("s", 1, 400, 200);
    window_->begin();
    auto* d = new KorvexDisplay(10, 10, 400, 300, nullptr, "s", false, 100, 50, 0, 0, 0, 0, 0, 1, true);
    auto* field = new KorvexValueInput(600, 400, 60, 20);
    window_->end();
    window_->show();
    ASSERT_TRUE(loaded(d, 1));
    EXPECT_EQ(d->pickingView->w(), 100);
    field->measuring(true);
    theActiveKorvexValueInputWidget = field;
    Scroll_Box* v = d->pickingView;
    Fl::e_x = v->x() + 20;
    Fl::e_y = v->y() + 20;
    v->handle(FL_PUSH);
    Fl::e_x = v->x() + 25;
    v->handle(FL_DRAG);
    v->handle(FL_RELEASE);
    theActiveKorvexValueInputWidget = nullptr;
    EXPECT_EQ(field->value(), 40);   // 5 shown pixels are 20 data pixels across
}

// The display that closes gives back the scratch area of the images it read.
TEST_F(DisplayTest, AClosedDisplayReleasesTheScratchArea) {
    stack("s", 3, 256, 256);
    KorvexDisplay* d = display("s");
    window_->show();
    ASSERT_TRUE(loaded(d, 1));
    EXPECT_GT(imageScratchBytes(), 0u);
    delete d;
    settle();
    EXPECT_EQ(imageScratchBytes(), 0u);
}

// Global statistics of REAL data with NaN: those of the finite values, and the user is told how
// many values were left out.
TEST_F(DisplayTest, GlobalStatisticsSayHowManyValuesWereNotFinite) {
    PairSpec s;
    s.type = "REAL";
    s.width = 8;
    s.height = 4;
    s.count = 2;
    std::vector<double> v(64);
    for (int i = 0; i < 64; ++i) v[static_cast<std::size_t>(i)] = i;
    v[0] = std::nan("");
    v[40] = std::nan("");
    writePair("n", s, v);
    KorvexDisplay* d = display("n");
    window_->show();
    ASSERT_TRUE(loaded(d, 1));
    int global = -1;
    for (int i = 0; i < d->contrastMenu->size(); ++i) {
        const char* label = d->contrastMenu->menu()[i].label();
        if (label != nullptr && std::string(label) == "Global Min/Max") global = i;
    }
    ASSERT_GE(global, 0);
    EXPECT_TRUE(pickMenuItem(d->contrastMenu, global));
    ASSERT_TRUE(waitFor([&] { return !Fl::has_timeout(KorvexDisplay::mButtonThread, d) && !d->loadPending(); }));
    EXPECT_EQ(d->file.greyMinimum, 1);
    EXPECT_EQ(d->file.greyMaximum, 63);
    ASSERT_EQ(dialogs_.popups.size(), 1u);
    EXPECT_EQ(dialogs_.popups[0].first, "2 values are not a finite number (NaN or infinite) and left out of the global statistics");
    EXPECT_TRUE(dialogs_.alerts.empty());
}

// A picture larger than the display stays where it was first shown when the location changes:
// it is centred on the scroll area from the start. A location typed into the Location counter
// and Enter shows that location, as the arrows do; a number outside the file's range is held to it.
TEST_F(DisplayTest, TheFirstLocationChangeKeepsThePictureInPlaceAndATypedLocationIsShown) {
    stack("big", 12, 500, 400);
    KorvexDisplay* d = display("big", 10, 10, 300, 200, false);
    window_->show();
    ASSERT_TRUE(loaded(d, 1));
    ASSERT_TRUE(waitDrawn(window_));
    const int x0 = d->pickingView->x(), y0 = d->pickingView->y();
    click(d->locationCounter);
    ASSERT_EQ(Fl::focus(), d->locationCounter);
    pressKey(window_, FL_Right);
    ASSERT_TRUE(loaded(d, 2));
    EXPECT_EQ(d->pickingView->data->location, 2);
    EXPECT_EQ(d->pickingView->x(), x0) << "the picture jumped sideways";
    EXPECT_EQ(d->pickingView->y(), y0) << "the picture jumped up or down";

    struct Case {
        std::string typed;
        int shown;
    };
    int loads = 2;
    for (const Case& c : {Case{"7", 7}, Case{"11", 11}, Case{"40", 12}, Case{"0", 1}}) {
        click(d->locationCounter);
        typeText(window_, c.typed);
        pressKey(window_, FL_Enter);
        ASSERT_TRUE(loaded(d, ++loads)) << c.typed;
        EXPECT_EQ(d->locationCounter->value(), c.shown) << c.typed;
        EXPECT_EQ(d->pickingView->data->location, c.shown) << c.typed;
    }
}

// A display in a tab of a page whose tabs lose a row once a tab goes (the camera correction page's
// tabs before its first run): the display grows with its tab, and its picture, smaller than the
// room, is centred in the larger room, where the first location change leaves it.
TEST_F(DisplayTest, APictureStaysCentredWhenItsTabGrowsAndTheFirstLocationChangeLeavesItThere) {
    stack("mics", 3, 256, 256);
    window_->begin();
    auto* tabs = new WrappedTabs(10, 10, 700, 640);
    std::vector<Fl_Group*> extra;
    Fl_Group* first = nullptr;
    for (const char* label : {"Input Micrographs", "Micrograph Statistics", "Camera Statistics", "Corrected Micrographs",
                              "Average", "Sigma", "Gain Corrected", "Gain Reference"}) {
        auto* g = new Fl_Group(10, 60, 700, 590, label);
        g->end();
        if (first == nullptr) first = g;
        else extra.push_back(g);
    }
    tabs->end();
    window_->end();
    window_->show();
    settle();
    ASSERT_GT(tabs->rows(), 1);
    tabs->layOutRows();
    first->begin();
    auto* d = new KorvexDisplay(first->x(), first->y(), first->w(), first->h(), nullptr, "mics", false, 0, 0, 0, 0, 0, 0,
                                0, 1, true);
    first->end();
    Fl_Group::current(nullptr);
    tabs->value(first);
    ASSERT_TRUE(loaded(d, 1));
    ASSERT_TRUE(waitDrawn(window_));
    // the tabs that are not offered go, as the page takes them out: one row is left
    for (Fl_Group* g : extra) tabs->remove(g);
    tabs->redraw();
    ASSERT_TRUE(waitDrawn(window_));
    ASSERT_EQ(tabs->rows(), 1);
    ASSERT_EQ(d->y() + d->h(), first->y() + first->h());
    const DrawnBox shown = drawnBox(window_, d);
    ASSERT_EQ(shown.w, 256);
    const int middle = d->scroll->y() + d->scroll->h() / 2;
    EXPECT_NEAR(shown.y + shown.h / 2, middle, 2) << "the picture is not centred in its grown room";
    click(d->locationCounter);
    pressKey(window_, FL_Right);
    ASSERT_TRUE(loaded(d, 2));
    const DrawnBox next = drawnBox(window_, d);
    EXPECT_EQ(next.x, shown.x);
    EXPECT_EQ(next.y, shown.y) << "the picture moved at the first location change";
    for (Fl_Group* g : extra) delete g;
}
