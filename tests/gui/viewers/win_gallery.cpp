// The gallery in a shown window: tiles and pages against the layout formulas, marks, header labels,
// linked galleries, the contrast menu with global statistics, the zoom window and mask drawing.
#include "viewer_window.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Value_Input.H>

#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>

#include "pair_fixture.h"
#include "shell/widgets.h"
#include "viewers/gallery.h"
#include "viewers/gallery_layout.h"
#include "viewers/image_header.h"
#include "viewers/image_stats.h"

using namespace wintest;
using namespace pair_fixture;

namespace {

class GalleryTest : public ViewerWindowTest {
protected:
    GalleryTest() : ViewerWindowTest("win_gallery", "gallery test", 0, 820, 620) {}
};

}  // namespace

TEST_F(GalleryTest, TilesAndPagesFollowTheLayout) {
    stack("s", 150, 64, 48);
    KorvexGallery* g = gallery("s");
    window_->show();
    settle();
    ASSERT_TRUE(g->valid);
    // The inner area: the tile area (w - 4, h - 22) less its frame.
    const TileGeometry t = galleryTiles(64, 48, 800 - 4 - 2, 300 - 22 - 2, 1.0);
    ASSERT_LT(t.columns * t.rows, 75);
    const int perPage = t.columns * t.rows;
    EXPECT_EQ(g->firstShown, 1);
    EXPECT_EQ(g->lastShown, std::min(150, perPage));
    EXPECT_EQ(g->pageStep, perPage + 1);
    EXPECT_EQ(static_cast<int>(g->tiles.size()), perPage);
    EXPECT_EQ(g->locationCounter->maximum(), 150);
    EXPECT_EQ(g->tiles[1]->patch->w(), t.tileWidth - 2);
    EXPECT_DOUBLE_EQ(g->displayScale, t.displayScale);
    g->location(perPage + 1);
    EXPECT_EQ(g->firstShown, perPage + 1);
    EXPECT_EQ(g->pageStep, perPage);
    // Zoom 0.5: more tiles, half-size labels.
    ASSERT_TRUE(slideTo(g->zoomSlider, 0.5));
    const TileGeometry half = galleryTiles(64, 48, 800 - 4 - 2, 300 - 22 - 2, 0.5);
    EXPECT_EQ(static_cast<int>(g->tiles.size()), std::min(150 - perPage, half.columns * half.rows));
    const int loadings = g->loadings;
    // An idle gallery is not drawn again and again.
    for (int i = 0; i < 20; ++i) Fl::wait(0.01);
    EXPECT_EQ(g->loadings, loadings);
}

TEST_F(GalleryTest, MarksSurvivePagingAndAlertsWhenMarkingIsOff) {
    stack("s", 40);
    KorvexGallery* g = gallery("s");
    window_->show();
    settle();
    const auto tileOf = [g](int location) {
        for (KorvexGallery::data* d : g->tiles)
            if (d->location == location) return d;
        return static_cast<KorvexGallery::data*>(nullptr);
    };
    KorvexGallery::gallery_mark_cb(nullptr, tileOf(3));
    EXPECT_TRUE(g->markedLocations.empty());
    EXPECT_TRUE(dialogs_.alerts.empty());
    g->clickMessageBox->copy_label("Marking is not possible here.");
    KorvexGallery::gallery_mark_cb(nullptr, tileOf(3));
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "Marking is not possible here.");
    g->mark(true);
    // a click on a tile marks it once the wait for a second click is over
    clickThroughWindow(tileOf(7)->patch);
    ASSERT_TRUE(waitFor([&] { return g->markedLocations == std::vector<int>{7}; }));
    // the other marks straight through the callback such a click runs (a quarter second later each)
    for (int loc : {3, 5, 3}) KorvexGallery::gallery_mark_cb(nullptr, tileOf(loc));
    EXPECT_EQ(g->markedLocations, (std::vector<int>{7, 5}));
    EXPECT_TRUE(tileOf(7)->tickBox->visible());
    EXPECT_FALSE(tileOf(3)->tickBox->visible());
    g->location(g->lastShown + 1);
    g->location(1);
    EXPECT_TRUE(tileOf(5)->tickBox->visible());
    EXPECT_FALSE(tileOf(6)->tickBox->visible());
}

// A tile too small for the tick's usual place (small particles) shows its mark on itself, not
// under the neighbours drawn after it; a large tile keeps the tick 11 pixels in.
TEST_F(GalleryTest, TheMarkOfASmallTileLiesOnTheTile) {
    for (const int side : {20, 96}) {
        const std::string name = "t" + std::to_string(side);
        stack(name, 12, side, side);
        KorvexGallery* g = gallery(name);
        window_->show();
        settle();
        ASSERT_TRUE(g->valid) << side;
        g->mark(true);
        KorvexGallery::data* d = g->tiles[2];
        KorvexGallery::gallery_mark_cb(nullptr, d);
        ASSERT_TRUE(d->tickBox->visible()) << side;
        const Fl_Widget* p = d->patch;
        EXPECT_GE(d->tickBox->x(), p->x() - 1) << side;
        EXPECT_GE(d->tickBox->y(), p->y() - 1) << side;
        EXPECT_LE(d->tickBox->x() + d->tickBox->w(), p->x() + p->w() + 1) << side;
        EXPECT_LE(d->tickBox->y() + d->tickBox->h(), p->y() + p->h() + 1) << side;
        if (side == 96) {
            EXPECT_EQ(d->tickBox->x(), p->x() - 1 + 11) << side;
        }
        delete window_;
        window_ = new Fl_Double_Window(820, 620, "gallery test");
        window_->end();
    }
}

TEST_F(GalleryTest, HeaderLabelsOfABigEndianStack) {
    PairSpec s;
    s.type = "REAL";
    s.width = 40;
    s.height = 40;
    s.count = 4;
    s.realType = kRealTypeBig;
    s.words = {{65, realBits(10.5f)}, {66, realBits(-20.5f)}, {67, realBits(359.4f)}, {51, 7}};
    writePair("e", s);
    KorvexGallery* g = gallery("e", 10, 10, 800, 300, true, true);
    window_->show();
    settle();
    ASSERT_TRUE(g->valid);
    std::vector<std::string> texts;
    std::function<void(Fl_Group*)> collect = [&](Fl_Group* group) {
        for (int i = 0; i < group->children(); ++i) {
            Fl_Widget* w = group->child(i);
            if (w->tooltip() != nullptr && w->label() != nullptr) texts.push_back(std::string(w->tooltip()) + "=" + w->label());
            if (Fl_Group* inner = w->as_group()) collect(inner);
        }
    };
    collect(g->tileArea);
    const auto count = [&](const std::string& t) { return std::count(texts.begin(), texts.end(), t); };
    EXPECT_EQ(count("Euler angles alpha, beta, gamma (from angular reconstitution)=11,-21,359"), 4);
    EXPECT_EQ(count("3D membership (REF3D)=7"), 4);
    EXPECT_EQ(count("Image location=4"), 1);
}

// The texts of every tile of a gallery page: one size for all, the number in the lowest third of
// its tile, and on tiles too small for it none, so that the images show whole (a page's yellow
// numbers, grabbed from what the gallery draws).
TEST_F(GalleryTest, TileTextsTakeOneSizeAndLeaveSmallTilesWhole) {
    const auto boxes = [](KorvexGallery* g, const char* tip) {
        std::vector<Fl_Widget*> out;
        const std::function<void(Fl_Group*)> collect = [&](Fl_Group* group) {
            for (int i = 0; i < group->children(); ++i) {
                Fl_Widget* w = group->child(i);
                if (w->tooltip() != nullptr && std::string(w->tooltip()) == tip) out.push_back(w);
                if (Fl_Group* inner = w->as_group()) collect(inner);
            }
        };
        collect(g->tileArea);
        return out;
    };
    for (const int font : {14, 18}) {
        SCOPED_TRACE("font " + std::to_string(font));
        FL_NORMAL_SIZE = font;
        // 40 x 40 images with Euler angles, narrow on the odd locations and wide on the even ones
        PairSpec s;
        s.width = s.height = 40;
        s.count = 24;
        writePair("angles", s);
        {
            std::fstream hed("angles.hed", std::ios::in | std::ios::out | std::ios::binary);
            for (int k = 0; k < s.count; ++k) {
                const float a[3] = {k % 2 ? 5.f : -123.f, k % 2 ? 1.f : -45.f, k % 2 ? 2.f : -359.f};
                hed.seekp(static_cast<std::streamoff>(k) * 1024 + 256);
                hed.write(reinterpret_cast<const char*>(a), sizeof a);
            }
        }
        KorvexGallery* g = gallery("angles", 10, 10, 800, 300, true);
        stack("small", 40, 16, 16);
        KorvexGallery* small = gallery("small", 10, 320, 800, 200);
        window_->show();
        settle();
        ASSERT_TRUE(g->valid);
        ASSERT_TRUE(small->valid);
        const std::vector<Fl_Widget*> numbers = boxes(g, "Image location");
        const std::vector<Fl_Widget*> angles = boxes(g, "Euler angles alpha, beta, gamma (from angular reconstitution)");
        ASSERT_EQ(numbers.size(), g->tiles.size());
        ASSERT_FALSE(angles.empty());
        const int tileH = g->tiles.front()->patch->h() + 2;
        for (Fl_Widget* w : numbers) {
            EXPECT_EQ(w->labelsize(), numbers.front()->labelsize()) << w->label();
            EXPECT_LE(w->h(), (tileH - 2) / 3) << w->label();
        }
        for (Fl_Widget* w : angles) EXPECT_EQ(w->labelsize(), numbers.front()->labelsize()) << w->label();
        // 18-pixel tiles: no number over them; drawn in yellow, none shows
        EXPECT_TRUE(boxes(small, "Image location").empty());
        small->tileLabelColour = FL_YELLOW;
        small->location(1);
        int w = 0, h = 0;
        const std::vector<unsigned char> rgb = small->tilePixels(w, h);
        ASSERT_FALSE(rgb.empty());
        int yellow = 0;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) yellow += rgb[i] > 200 && rgb[i + 1] > 200 && rgb[i + 2] < 80;
        EXPECT_EQ(yellow, 0);
        delete window_;
        window_ = new Fl_Double_Window(820, 620, "gallery test");
        window_->end();
    }
    FL_NORMAL_SIZE = 14;
}

TEST_F(GalleryTest, LinkedGalleriesFollow) {
    stack("a", 60);
    stack("b", 60);
    KorvexGallery* first = gallery("a", 10, 10, 800, 290);
    KorvexGallery* second = gallery("b", 10, 310, 800, 290);
    window_->show();
    settle();
    first->syncControls(second);
    first->location(11);
    EXPECT_EQ(second->location(), static_cast<int>(second->locationCounter->value()));
    EXPECT_EQ(second->firstShown, first->firstShown);
    ASSERT_TRUE(slideTo(first->zoomSlider, 0.6));
    EXPECT_DOUBLE_EQ(second->zoom, first->zoom);
    // Inverse follows.
    EXPECT_TRUE(pickMenuItem(first->contrastMenu, 7));
    EXPECT_TRUE(second->inverseGreyValues);
    // The second's own changes do not go back.
    second->location(1);
    EXPECT_NE(first->firstShown, second->firstShown);
}

// A location typed into one gallery and passed on to the galleries it leads is held within each
// one's own count, as a location typed into that gallery's own field is: a shorter gallery shows its
// last images, never an empty pane past its end.
TEST_F(GalleryTest, ALocationPassedOnIsHeldWithinEachGallerysCount) {
    stack("eigen", 69);
    stack("classes", 8);
    KorvexGallery* eigen = gallery("eigen", 10, 10, 800, 290);
    KorvexGallery* classes = gallery("classes", 10, 310, 800, 290);
    window_->show();
    settle();
    ASSERT_TRUE(waitFor([&] { return eigen->ready && classes->ready; }));
    eigen->syncControls(classes);
    click(eigen->locationCounter);
    ASSERT_EQ(Fl::focus(), eigen->locationCounter);
    typeText(window_, "30");
    pressKey(window_, FL_Enter);
    ASSERT_TRUE(waitFor([&] { return eigen->location() == 30; }));
    settle();
    EXPECT_EQ(classes->location(), 8);
    EXPECT_EQ(classes->locationCounter->value(), 8);
    EXPECT_LE(classes->firstShown, 8);
    EXPECT_EQ(classes->lastShown, 8);
    EXPECT_FALSE(classes->tiles.empty()) << "an empty pane past the gallery's end";
}

TEST_F(GalleryTest, GlobalStatisticsOnceAndCancelBackToLocal) {
    stack("s", 30);
    KorvexGallery* g = gallery("s");
    window_->show();
    settle();
    const int before = readStatsRuns;
    g->setGlobal(false);
    ASSERT_TRUE(waitFor([&] { return g->statistics != nullptr && !g->statisticsBusy; }));
    settle();
    EXPECT_EQ(readStatsRuns, before + 1);
    EXPECT_EQ(g->file.greyMinimum, 0);
    EXPECT_EQ(g->file.greyMaximum, 60);   // (29 + 31) is the largest value
    EXPECT_FALSE(g->minimumInput->active());
    // A second global choice reuses them.
    EXPECT_TRUE(pickMenuItem(g->contrastMenu, 4));
    settle();
    EXPECT_EQ(readStatsRuns, before + 1);
    EXPECT_TRUE(g->sigmaContrast);

    // A gallery whose statistics are cancelled falls back to Local Min/Max.
    stack("t", 30);
    KorvexGallery* h = gallery("t", 10, 310, 800, 290);
    readStatsImageHook = [](ReadStats& r) { ReadStats::cancel_cb(nullptr, &r); };
    EXPECT_TRUE(pickMenuItem(h->contrastMenu, 4));
    settle();
    readStatsImageHook = nullptr;
    EXPECT_EQ(h->statistics, nullptr);
    EXPECT_FALSE(h->statisticsBusy);
    EXPECT_NE(h->contrastMenu->menu()[0].value(), 0);
    // Interactive takes the limits the fields show; a minimum above the maximum is pushed back.
    EXPECT_TRUE(pickMenuItem(h->contrastMenu, 6));
    settle();
    EXPECT_TRUE(h->minimumInput->active());
    char above[32];
    std::snprintf(above, sizeof above, "%g", h->maximumInput->value() + 5);
    ASSERT_TRUE(typeOver(window_, &h->minimumInput->input, above));
    pressKey(window_, FL_Enter);
    settle();
    EXPECT_LT(h->minimumInput->value(), h->maximumInput->value());
    EXPECT_NEAR(h->minimumInput->value(), h->maximumInput->value(), 0.0011);
}

TEST_F(GalleryTest, DoubleClickOpensOneZoomWindowAndMarksNothing) {
    stack("s", 20);
    KorvexGallery* g = gallery("s");
    window_->show();
    settle();
    g->mark(true);
    KorvexGalleryPatch* tile = g->tiles[2]->patch;
    const int opened = korvexGalleryZoomWindowsOpened;
    mouseAt(tile, FL_PUSH);
    Fl::e_clicks = 1;   // the second press of a double click
    tile->handle(FL_PUSH);
    Fl::e_clicks = 0;
    ASSERT_TRUE(waitFor([&] { return korvexGalleryZoomWindowsOpened == opened + 1; }));
    for (int i = 0; i < 30; ++i) Fl::wait(0.01);
    EXPECT_EQ(korvexGalleryZoomWindowsOpened, opened + 1);
    EXPECT_TRUE(g->markedLocations.empty());
    KorvexGalleryZoom* zoom = nullptr;
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (auto* z = dynamic_cast<KorvexGalleryZoom*>(w)) zoom = z;
    ASSERT_NE(zoom, nullptr);
    EXPECT_STREQ(zoom->label(), "stack loc # 3");
    EXPECT_EQ(zoom->w(), 400);
    // its Close button
    const std::function<Fl_Widget*(Fl_Group*)> closeIn = [&](Fl_Group* group) -> Fl_Widget* {
        for (int i = 0; i < group->children(); ++i) {
            Fl_Widget* c = group->child(i);
            if (c->label() != nullptr && std::string(c->label()) == "Close") return c;
            if (Fl_Group* inner = c->as_group())
                if (Fl_Widget* found = closeIn(inner)) return found;
        }
        return nullptr;
    };
    Fl_Widget* close = closeIn(zoom);
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(waitDrawn(zoom));
    clickThroughWindow(close);
    ASSERT_TRUE(waitFor([&] {
        for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
            if (dynamic_cast<KorvexGalleryZoom*>(w) != nullptr) return false;
        return true;
    }));
    settle();
}

TEST_F(GalleryTest, MaskValuatorsFollowTheDrag) {
    stack("s", 4, 64, 64);
    window_->begin();
    Fl_Value_Input x1(0, 0, 1, 1), y1(0, 0, 1, 1), x2(0, 0, 1, 1), y2(0, 0, 1, 1), rw(0, 0, 1, 1), rh(0, 0, 1, 1);
    Fl_Check_Button centred(0, 0, 1, 1);
    window_->end();
    centred.value(1);
    KorvexGallery* g = gallery("s");
    g->rectangleMode = true;
    g->rectangleCentred = &centred;
    g->rectangleX1 = &x1;
    g->rectangleY1 = &y1;
    g->rectangleX2 = &x2;
    g->rectangleY2 = &y2;
    g->rectangleWidth = &rw;
    g->rectangleHeight = &rh;
    g->loadImages(1, g);
    window_->show();
    settle();
    KorvexGalleryPatch* tile = g->tiles[0]->patch;
    // Dragging to the top-left corner: the rectangle covers the whole picture.
    Fl::e_x = tile->x() + 1;
    Fl::e_y = tile->y() + 1;
    Fl::e_state = FL_BUTTON1;
    tile->handle(FL_DRAG);
    Fl::e_state = 0;
    EXPECT_LE(x1.value(), 1);
    EXPECT_LE(y1.value(), 1);
    EXPECT_NEAR(x2.value(), tile->w() / g->zoom, 1.0);
    EXPECT_NEAR(rw.value(), tile->w() / g->zoom, 1.5);
    EXPECT_NEAR(rh.value(), tile->h() / g->zoom, 1.5);
}

// A drag on a tile linked to a drag target reports image pixels at every zoom: the events are
// placed where the layout puts the picture's centre, from the image's size and the zoom.
TEST_F(GalleryTest, DragToATargetReportsImagePixelsAtEveryZoom) {
    stack("s", 3, 128, 128);
    window_->begin();
    Fl_Group target(0, 0, 1, 1);
    target.end();
    window_->end();
    int calls = 0;
    target.callback([](Fl_Widget*, void* n) { ++*static_cast<int*>(n); }, &calls);
    window_->begin();
    auto* g = new KorvexGallery(10, 10, 800, 300, nullptr, "s", "stack", 0, 0, &target, 0, 0, 0, false, false, false, 0,
                                false, false, false, false, false, false, 4);
    window_->end();
    window_->show();
    settle();
    for (double zoom : {0.5, 2.0}) {
        SCOPED_TRACE(zoom);
        if (zoom <= g->zoomSlider->maximum()) {
            ASSERT_TRUE(slideTo(g->zoomSlider, zoom));
        } else {   // above the slider's range: only a caller sets such a zoom
            g->zoomSlider->value(zoom);
            KorvexGallery::slider_cb(g->zoomSlider, g);
        }
        settle();
        ASSERT_FALSE(g->tiles.empty());
        const TileGeometry t = galleryTiles(128, 128, 800 - 4 - 2, 300 - 22 - 2, zoom);
        KorvexGalleryPatch* tile = g->tiles[1]->patch;
        const int centre = static_cast<int>(std::lround(64 * t.shownWidth / 128.0));
        const int quarter = static_cast<int>(std::lround(32 * t.shownWidth / 128.0));
        Fl::e_x = tile->x() + quarter;
        Fl::e_y = tile->y() + quarter;
        Fl::e_state = FL_BUTTON1;
        Fl::e_clicks = 0;
        tile->handle(FL_PUSH);
        Fl::e_x = tile->x() + centre;
        Fl::e_y = tile->y() + centre;
        tile->handle(FL_DRAG);
        Fl::e_state = 0;
        const int before = calls;
        tile->handle(FL_RELEASE);
        EXPECT_EQ(calls, before + 1);
        EXPECT_EQ(korvexFileDisplayReturnValues[0], 2);
        for (int k : {1, 2}) EXPECT_NEAR(korvexFileDisplayReturnValues[k], 32, 1);
        for (int k : {3, 4}) EXPECT_NEAR(korvexFileDisplayReturnValues[k], 64, 1);
        settle();
    }
    delete g;
    settle();
}

namespace {

// A window that counts the pointer moves the toolkit sends it.
class CountingWindow : public Fl_Double_Window {
public:
    using Fl_Double_Window::Fl_Double_Window;
    int handle(int event) override {
        if (event == FL_MOVE) ++moves;
        return Fl_Double_Window::handle(event);
    }
    int moves = 0;
};

}  // namespace

// A reload with the pointer resting over the tiles makes the tiles without looking for the
// widget under the pointer once per tile, and marked tiles keep their ticks.
TEST_F(GalleryTest, ReloadUnderThePointerDoesNotWalkTheTilesPerTile) {
    stack("s", 3000, 16, 16);
    auto* window = new CountingWindow(820, 620, "pointer");
    window->begin();
    auto* g = new KorvexGallery(10, 10, 800, 600, nullptr, "s", "stack", 0, 0, nullptr, 0, 0, 0, false, false, false, 0,
                                false, false, false, false, false, false, 4);
    window->end();
    window->show();
    settle();
    ASSERT_GT(g->tiles.size(), 400u);
    g->markedLocations = {g->lastShown + 3, g->lastShown + 5};
    // The pointer over the middle of the tiles.
    Fl::e_x = 400;
    Fl::e_y = 300;
    Fl::e_x_root = window->x_root() + 400;
    Fl::e_y_root = window->y_root() + 300;
    Fl::handle(FL_MOVE, window);
    ASSERT_NE(Fl::belowmouse(), nullptr);
    window->moves = 0;
    g->location(g->lastShown + 1);
    EXPECT_LT(window->moves, 10) << g->tiles.size() << " tiles";
    int ticks = 0;
    for (KorvexGallery::data* d : g->tiles) ticks += d->tickBox->visible() ? 1 : 0;
    EXPECT_EQ(ticks, 2);
    delete window;
    settle();
}

// However small the tiles, a page holds at most the bound of tiles, and the gallery says so once.
TEST_F(GalleryTest, TileCountIsBounded) {
    stack("s", 12000, 1, 1);
    KorvexGallery* g = gallery("s", 10, 10, 800, 600);
    window_->show();
    settle();
    EXPECT_LE(static_cast<int>(g->tiles.size()), kGalleryTileLimit);
    EXPECT_EQ(g->lastShown - g->firstShown + 1, static_cast<int>(g->tiles.size()));
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_NE(dialogs_.alerts[0].find("at most " + std::to_string(kGalleryTileLimit) + " images"), std::string::npos)
        << dialogs_.alerts[0];
    g->location(g->lastShown + 1);
    EXPECT_EQ(dialogs_.alerts.size(), 1u);
}

// Linked galleries follow one another's zoom and location, but each keeps its own contrast: an
// eigenimage gallery shown with local limits, linked to galleries of global limits (as page 10
// couples them), draws its small unit-vector images with their own range, not the mean image's.
TEST_F(GalleryTest, LinkedGalleriesKeepTheirOwnContrast) {
    PairSpec s;
    s.width = s.height = 64;
    s.count = 3;
    std::vector<double> v;
    for (int k = 0; k < 3; ++k)
        for (int p = 0; p < 64 * 64; ++p) v.push_back(k == 0 ? 100.0 + p % 64 : 0.002 * ((p % 64) - 32));
    writePair("eigen", s, v);
    stack("input", 20, 64, 64);
    KorvexGallery* input = gallery("input", 10, 10, 800, 290);
    KorvexGallery* eigen = gallery("eigen", 10, 310, 800, 290);
    window_->show();
    settle();
    input->setGlobal(false);
    input->syncControls(eigen);
    eigen->syncControls(input);
    ASSERT_TRUE(waitFor([&] { return input->statistics != nullptr && !input->statisticsBusy; }));
    settle();
    ASSERT_TRUE(waitDrawn(window_));
    EXPECT_NE(eigen->contrastMenu->menu()[0].value(), 0) << "the eigenimages keep Local Min/Max";
    // The grey levels drawn in the middle of the second eigenimage's tile.
    KorvexGalleryPatch* tile = nullptr;
    std::function<void(Fl_Group*)> find = [&](Fl_Group* group) {
        for (int i = 0; i < group->children(); ++i) {
            if (auto* p = dynamic_cast<KorvexGalleryPatch*>(group->child(i)); p && p->location == 2) tile = p;
            if (Fl_Group* inner = group->child(i)->as_group()) find(inner);
        }
    };
    find(eigen->tileArea);
    ASSERT_NE(tile, nullptr);
    Fl::flush();
    window_->make_current();
    std::vector<unsigned char> rgb(20 * 20 * 3);
    fl_read_image(rgb.data(), tile->x() + tile->w() / 2 - 10, tile->y() + tile->h() / 2 - 10, 20, 20);
    const auto [low, high] = std::minmax_element(rgb.begin(), rgb.end());
    // 20 of the ramp's 64 columns: about a third of the grey scale.
    EXPECT_GT(*high - *low, 50) << "the ramp of the eigenimage is drawn, not a flat black";
}

// A gallery deleted while another follows it (a Load or a new run rebuilds the galleries): the
// other's location counter, clicked, steps itself and no longer the deleted one (it stepped freed
// memory before).
TEST_F(GalleryTest, AFollowedGalleryDeletedLeavesTheLeaderSteppingAlone) {
    stack("input", 20, 64, 64);
    stack("other", 20, 64, 64);
    KorvexGallery* input = gallery("input", 10, 10, 800, 290);
    KorvexGallery* other = gallery("other", 10, 310, 800, 290);
    window_->show();
    settle();
    input->syncControls(other);
    other->syncControls(input);
    ASSERT_TRUE(waitFor([&] { return input->ready && other->ready; }));
    ASSERT_TRUE(waitDrawn(window_));
    window_->remove(other);
    delete other;
    EXPECT_TRUE(input->linkedGalleries.empty());
    const int before = input->location();
    clickCounterArrow(input->locationCounter, true);
    ASSERT_TRUE(waitFor([&] { return input->location() != before; }));
}

// The toolkit's own alert, raised while the gallery is built (a damaged pair named), runs an event
// loop of its own: the gallery is built whole all the same and shows the image the file holds.
TEST_F(GalleryTest, TheToolkitsAlertWhileBuildingLeavesTheGalleryWhole) {
    stack("d", 3);
    std::filesystem::resize_file("d.img", 32 * 24 + 100);
    forgetNamedPairs();
    window_->show();
    waitDrawn(window_);
    AlertCloser closer{window_};
    Fl::add_timeout(0.02, closeModalAlert, &closer);
    setDialogLayer(nullptr);
    window_->begin();
    auto* g = new KorvexGallery(10, 10, 800, 300, nullptr, "d", "stack", 0, 0, nullptr, 0, 0, 0, false, false, false,
                                0, false, false, false, false, false, false, 4);
    EXPECT_EQ(Fl_Group::current(), window_);
    window_->end();
    setDialogLayer(&dialogs_);
    Fl::remove_timeout(closeModalAlert, &closer);
    settle();
    EXPECT_EQ(closer.closed, 1);
    EXPECT_EQ(g->parent(), window_);
    EXPECT_EQ(g->tileArea->parent(), g);
    EXPECT_EQ(g->controlBar->parent(), g);
    EXPECT_EQ(g->titleBox->parent(), g);
    EXPECT_EQ(g->tiles.size(), 1u);
    EXPECT_EQ(g->file.imageCount, 1);
    window_->remove(g);
    delete g;
}

// A header that promises more images than its data file holds: one alert naming the pair when the
// gallery opens it, the images the file holds shown and paged through without another alert, the
// statistics of the images held; a data file that holds none shows nothing.
TEST_F(GalleryTest, ADataFileShortOfItsHeaderIsNamedOnceAndShowsWhatItHolds) {
    const struct {
        const char* label;
        std::uint32_t ifol;    // IFOL written over the header's
        std::uintmax_t bytes;  // the data file cut to this size
        int held;
    } cases[] = {{"2^30 + 1 images, 2 held", 1u << 30, 2 * 32 * 24, 2},
                 {"12 images, the data file cut to 0 bytes", 11, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        stack("d", 12);
        {
            std::fstream h("d.hed", std::ios::in | std::ios::out | std::ios::binary);
            h.seekp(4);
            h.write(reinterpret_cast<const char*>(&c.ifol), 4);
        }
        std::filesystem::resize_file("d.img", c.bytes);
        forgetNamedPairs();   // as a Load does
        dialogs_.alerts.clear();
        window_->begin();
        auto* g = new KorvexGallery(10, 10, 800, 300, nullptr, "d", "stack", 0, 0, nullptr, 0, 0, 0, true, false,
                                    false, 1, false, false, false, false, false, false, 4);
        window_->end();
        window_->show();
        settle();
        ASSERT_EQ(dialogs_.alerts.size(), 1u);
        EXPECT_EQ(dialogs_.alerts[0].rfind("**ERROR: The image file d.img holds " + std::to_string(c.held) + " of the ",
                                           0),
                  0u)
            << dialogs_.alerts[0];
        EXPECT_EQ(g->valid, c.held > 0);
        if (c.held > 0) {
            EXPECT_EQ(g->file.imageCount, c.held);
            EXPECT_EQ(static_cast<int>(g->tiles.size()), c.held);
            EXPECT_EQ(g->locationCounter->maximum(), c.held);
            g->location(2);
            g->location(1);
            g->setGlobal(false);
            settle();
        }
        EXPECT_EQ(dialogs_.alerts.size(), 1u) << dialogs_.alerts.back();
        window_->remove(g);
        delete g;
    }
}
