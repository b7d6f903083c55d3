// The prepare-CTF page's rings over the sum wait until the sum is loaded, with the window's events
// let in: what those events do meanwhile (the bar's Load, which builds the sum anew; a radius
// typed, which asks for the rings again) is sent from a timer inside that wait. Built in the
// sanitizer build too.
#include "prepare_ctf_fixture.h"

#include "viewers/display.h"

#include <functional>

namespace {

using namespace wintest;
using ctftest::PrepareCTFPage;

// Runs `action` once, inside the rings' wait: a sum display other than the one shown before the
// press is there, without its rings yet (its load may have ended in the pass of the event loop
// that runs this).
struct WhileTheRingsWait {
    KorvexPrepareCTFCorrectionRight* right;
    std::function<void()> action;
    KorvexDisplay* before = right->sumDisplay;
    Fl_Widget_Tracker beforeAlive{before};
    bool done = false;
    static void look(void* data) {
        auto* w = static_cast<WhileTheRingsWait*>(data);
        KorvexDisplay* d = w->right->sumDisplay;
        const bool built = d != nullptr && (w->before == nullptr || w->beforeAlive.deleted() || d != w->before);
        if (built && w->right->innerRing == nullptr) {
            w->done = true;
            w->action();
            return;
        }
        // Due again at once: the look runs in the same pass of the event loop as the sum's load.
        Fl::repeat_timeout(0.0002, look, data);
    }
};

int ringsOn(KorvexDisplay* d) {
    int rings = 0;
    for (int i = 0; d != nullptr && d->scrollContent != nullptr && i < d->scrollContent->children(); ++i)
        rings += dynamic_cast<Center_Ring*>(d->scrollContent->child(i)) != nullptr;
    return rings;
}

}  // namespace

TEST_F(PrepareCTFPage, WhatHappensWhileTheRingsWaitForTheSumLeavesOnePairOfRings) {
    micrographs("mics", 6);
    left->input->text("mics");
    Fl_Button* barLoad = loadButton;
    loadButton = load;
    bindPageLoad(prepareCTFPageLoad());
    const struct {
        const char* what;
        std::function<void()> action;
        double inner;
    } cases[] = {
        // The radius's callback asks for the rings again, from inside the wait.
        {"a radius typed",
         [this] {
             typeOver(window, &middle->msaRingMaskInnerBox->input, "0.3");
             pressKey(window, FL_Tab);
         },
         0.3},
        // Load builds the sum display anew: the one the wait was for is deleted.
        {"the bar's Load", [this] { clickThroughWindow(load); }, 0.45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        middle->msaRingMaskInnerBox->value(0.45);
        dialogs_.alerts.clear();
        WhileTheRingsWait w{right, c.action};
        Fl::add_timeout(0.0, WhileTheRingsWait::look, &w);
        press(middle->runAllButton);
        Fl::remove_timeout(WhileTheRingsWait::look, &w);
        ASSERT_TRUE(w.done);
        ASSERT_NE(right->sumDisplay, nullptr);
        ASSERT_TRUE(waitFor([&] { return !right->sumDisplay->loadPending(); }));
        settle();
        EXPECT_EQ(ringsOn(right->sumDisplay), 2);
        EXPECT_EQ(middle->msaRingMaskInnerBox->value(), c.inner);
        ASSERT_TRUE(waitDrawn(window));
        EXPECT_TRUE(ringSeen(c.inner)) << "the inner ring drawn at the radius shown";
        EXPECT_TRUE(ringSeen(0.9)) << "the outer ring drawn";
        EXPECT_FALSE(ringSeen(0.65)) << "no other ring between them";
    }
    loadButton = barLoad;
}

// The bar's Load pressed again while a Load waits for its sum's rings: the second press is not run
// inside the first; one load, one banner.
TEST_F(PrepareCTFPage, LoadPressedAgainWhileALoadWaitsIsNotRunInsideIt) {
    micrographs("mics", 6);
    left->input->text("mics");
    press(middle->runAllButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    Fl_Button* barLoad = loadButton;
    loadButton = load;
    bindPageLoad(prepareCTFPageLoad());
    panel->buffer()->text("");
    WhileTheRingsWait w{right, [this] { clickThroughWindow(load); }};
    Fl::add_timeout(0.0, WhileTheRingsWait::look, &w);
    press(load);
    Fl::remove_timeout(WhileTheRingsWait::look, &w);
    ASSERT_TRUE(w.done);
    ASSERT_TRUE(waitFor([&] { return right->sumDisplay && !right->sumDisplay->loadPending(); }));
    settle();
    std::string shown = printOut();
    int banners = 0;
    for (std::size_t at = shown.find("Successfully loaded previous results."); at != std::string::npos;
         at = shown.find("Successfully loaded previous results.", at + 1))
        ++banners;
    EXPECT_EQ(banners, 1) << shown;
    EXPECT_EQ(ringsOn(right->sumDisplay), 2);
    loadButton = barLoad;
}
