// What the events handled inside a statistics pass do (the passes look at the window's events
// every few milliseconds): the window resized through the server, the viewer loaded anew, deleted
// as a page switch deletes it, the window closed. Run in the sanitizer build too, where a read of
// a header the viewer gave up is a report, not a silent wrong value.
#include "viewer_window.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Value_Input.H>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pair_fixture.h"
#include "viewers/display.h"
#include "viewers/gallery.h"
#include "viewers/image_header.h"
#include "viewers/image_stats.h"

using namespace wintest;
using namespace pair_fixture;

namespace {

class PassEvents : public ViewerWindowTest {
protected:
    PassEvents() : ViewerWindowTest("win_pass_events", "pass events test", 0) {}
    void TearDown() override {
        readStatsImageHook = nullptr;
        ViewerWindowTest::TearDown();
    }
};

}  // namespace

// A gallery's statistics pass turns the window's events. What those events do meanwhile (the window
// resized through the server, the gallery loaded at its next page with the counter's arrow, the
// gallery deleted by a button as a page switch does, the window closed by the window manager)
// never leaves the pass reading a header the gallery gave up (sanitizer build); a gallery that
// still stands takes the limits over the whole file (its pair rewritten by another run and read
// anew: those of the new file, read again), one deleted leaves its pass's result unused.
TEST_F(PassEvents, AGalleryPassOutlivesWhatItsEventsDo) {
    enum During { resized, reloaded, rewritten, deleted, closed };
    const char* const names[] = {"resized", "reloaded", "rewritten", "deleted", "closed"};
    Fl_Callback* const windowCallback = window_->callback();
    void* const windowData = window_->user_data();
    for (const During during : {resized, reloaded, rewritten, deleted, closed}) {
        SCOPED_TRACE(names[during]);
        stack("s", 200, 64, 48);   // more than one page of tiles
        window_->size(820, 620);
        KorvexGallery* g = gallery("s");
        window_->begin();
        auto* next = new Fl_Button(10, 580, 80, 25, "Next");
        window_->end();
        const auto drop = [&] {
            if (g == nullptr) return;
            window_->resizable(nullptr);
            window_->remove(g);
            delete g;
            g = nullptr;
        };
        next->callback([](Fl_Widget*, void* f) { (*static_cast<std::function<void()>*>(f))(); });
        std::function<void()> dropIt = drop;
        next->user_data(&dropIt);
        window_->callback([](Fl_Widget* w, void* f) {
            (*static_cast<std::function<void()>*>(f))();
            w->hide();
        }, &dropIt);
        window_->resizable(g);   // as a page's gallery grows with the main window
        window_->show();
        ASSERT_TRUE(waitDrawn(window_));
        bool acted = false;
        int imagesAfter = 0;
        readStatsImageHook = [&](ReadStats& r) {
            if (acted) {
                ++imagesAfter;
                return;
            }
            if (r.visited < 1) return;
            acted = true;
            const int loadings = g->loadings;
            switch (during) {
            case resized:
                ASSERT_TRUE(resizeThroughServer(window_, 900, 680));
                ASSERT_TRUE(waitFor([&] { return g->loadings > loadings; }));
                break;
            case reloaded:
                clickCounterArrow(g->locationCounter, true);
                ASSERT_GT(g->loadings, loadings);
                break;
            case rewritten:   // by another run, and the gallery reads it anew
                stack("s", 100, 64, 48);
                clickCounterArrow(g->locationCounter, true);
                ASSERT_GT(g->loadings, loadings);
                break;
            case deleted:
                clickThroughWindow(next);
                ASSERT_EQ(g, nullptr);
                break;
            case closed:
                ASSERT_TRUE(sendDeleteWindow(window_));
                ASSERT_TRUE(waitFor([&] { return !window_->shown(); }));
                break;
            }
        };
        const int runs = readStatsRuns;
        EXPECT_TRUE(pickMenuItem(g->contrastMenu, 3));   // Global Min/Max
        ASSERT_TRUE(waitFor([&] { return g == nullptr || (!Fl::has_timeout(KorvexGallery::mButtonThread, g) && !g->statisticsBusy); }));
        settle();
        readStatsImageHook = nullptr;
        EXPECT_TRUE(acted);
        if (g != nullptr) {
            EXPECT_GT(imagesAfter, 90);   // the pass went on to the end
            ASSERT_NE(g->statistics, nullptr);
            EXPECT_EQ(g->file.greyMinimum, 0);
            // the limits of the file the gallery shows: a rewritten one is read again
            EXPECT_EQ(g->file.greyMaximum, during == rewritten ? 99 + 63 : 255);
            EXPECT_EQ(readStatsRuns, runs + (during == rewritten ? 2 : 1));
            EXPECT_EQ(g->minimumInput->value(), 0);
        } else {
            EXPECT_EQ(imagesAfter, 0);   // nothing read after the gallery went
        }
        drop();
        window_->remove(next);
        delete next;
        window_->callback(windowCallback, windowData);
    }
}

// A gallery of one volume of a file reads that volume's limits once it is built, never inside its
// constructor (whose events would reach a gallery half made, or delete it under its constructor):
// a gallery deleted during that pass is simply gone; one left alone shows the volume's limits.
TEST_F(PassEvents, AVolumeGalleryReadsItsLimitsOnceBuilt) {
    PairSpec s;
    s.type = "PACK";
    s.width = 8;
    s.height = 6;
    s.count = 9;
    s.sections = 3;
    std::vector<double> v;
    for (int k = 0; k < s.count; ++k)
        for (int p = 0; p < s.width * s.height; ++p) v.push_back(10 * k + p % s.width);
    writePair("vol", s, v);
    window_->show();
    ASSERT_TRUE(waitDrawn(window_));
    const auto volumeGallery = [&] {
        window_->begin();
        auto* g = new KorvexGallery(10, 10, 800, 300, nullptr, "vol", "volume 2", 0, 0, nullptr, 1, 3, -3, false, false,
                                    false, 2, false, false, false, false, false, false, 4);
        window_->end();
        return g;
    };
    KorvexGallery* g = nullptr;
    int passes = 0;
    bool built = true;
    readStatsImageHook = [&](ReadStats&) {
        ++passes;
        built = built && g != nullptr && g->ready;
        if (g == nullptr || passes != 1) return;
        window_->remove(g);   // as a new run clears the tab
        delete g;
        g = nullptr;
    };
    g = volumeGallery();
    ASSERT_TRUE(waitFor([&] { return passes > 0; }));
    settle();
    EXPECT_TRUE(built);
    EXPECT_EQ(passes, 1);
    readStatsImageHook = [&](ReadStats&) { built = built && g != nullptr && g->ready; };
    g = volumeGallery();
    ASSERT_TRUE(waitFor([&] { return g->file.greyMaximum == 57; }));   // 10 x 5 + 7
    readStatsImageHook = nullptr;
    EXPECT_TRUE(built);
    EXPECT_EQ(g->file.greyMinimum, 30);
    window_->remove(g);
    delete g;
}

// A display's statistics pass turns the window's events: the window resized through the server,
// another location typed in, the display deleted by a button as a page switch does, or the window
// closed by the window manager meanwhile. A display that still stands takes the limits over the
// whole file once the pass ends; one deleted reads nothing more (sanitizer build).
TEST_F(PassEvents, ADisplayPassOutlivesWhatItsEventsDo) {
    enum During { resized, moved, deleted, closed };
    const char* const names[] = {"resized", "moved", "deleted", "closed"};
    stack("s", 300, 32, 24);
    Fl_Callback* const windowCallback = window_->callback();
    void* const windowData = window_->user_data();
    for (const During during : {resized, moved, deleted, closed}) {
        SCOPED_TRACE(names[during]);
        window_->size(1200, 660);
        KorvexDisplay* d = display("s");
        window_->begin();
        auto* next = new Fl_Button(10, 620, 80, 25, "Next");
        window_->end();
        std::function<void()> drop = [&] {
            if (d == nullptr) return;
            window_->resizable(nullptr);
            window_->remove(d);
            delete d;
            d = nullptr;
        };
        next->callback([](Fl_Widget*, void* f) { (*static_cast<std::function<void()>*>(f))(); }, &drop);
        window_->callback([](Fl_Widget* w, void* f) {
            (*static_cast<std::function<void()>*>(f))();
            w->hide();
        }, &drop);
        window_->resizable(d);   // as a page's viewer grows with the main window
        window_->show();
        ASSERT_TRUE(loaded(d, 1));
        bool acted = false;
        int imagesAfter = 0;
        readStatsImageHook = [&](ReadStats& r) {
            if (acted) {
                ++imagesAfter;
                return;
            }
            if (r.visited < 1) return;
            acted = true;
            switch (during) {
            case resized: {
                const int w = d->w();
                ASSERT_TRUE(resizeThroughServer(window_, 1300, 700));
                ASSERT_TRUE(waitFor([&] { return d->w() != w; }));
                break;
            }
            case moved: {
                const int loads = d->loads;
                goTo(d, 7);
                ASSERT_TRUE(waitFor([&] { return d->loads > loads && !d->loadPending(); }));
                break;
            }
            case deleted:
                clickThroughWindow(next);
                ASSERT_EQ(d, nullptr);
                break;
            case closed:
                ASSERT_TRUE(sendDeleteWindow(window_));
                ASSERT_TRUE(waitFor([&] { return !window_->shown(); }));
                break;
            }
        };
        EXPECT_TRUE(pickMenuItem(d->contrastMenu, 3));   // Global Min/Max
        ASSERT_TRUE(waitFor([&] {
            return d == nullptr || (!Fl::has_timeout(KorvexDisplay::mButtonThread, d) && !d->statisticsBusy && !d->loadPending());
        }));
        settle();
        readStatsImageHook = nullptr;
        EXPECT_TRUE(acted);
        if (d != nullptr) {
            EXPECT_GT(imagesAfter, 200);
            ASSERT_NE(d->statistics, nullptr);
            EXPECT_EQ(d->file.greyMinimum, 0);
            EXPECT_EQ(d->file.greyMaximum, 255);
        } else {
            EXPECT_EQ(imagesAfter, 0);
        }
        drop();
        window_->remove(next);
        delete next;
        window_->callback(windowCallback, windowData);
    }
}
