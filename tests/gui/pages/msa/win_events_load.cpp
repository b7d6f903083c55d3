// Load clicked on the refinement page while one of its galleries reads its global statistics:
// the events handled inside the pass run the Load, its alert and what it rebuilds. Run in the
// sanitizer build too.
#include "msa_runs_window.h"

#include "viewers/image_stats.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace wintest;
using msatest::MsaRunsWindow;

// The toolkit's modal alert closed with Escape once it shows, its text kept; `whileShown` runs
// first, inside the alert's own loop.
struct AlertReader {
    Fl_Window* main;
    std::vector<std::string> texts;
    std::function<void()> whileShown;
};
void readAndCloseAlert(void* data) {
    auto* a = static_cast<AlertReader*>(data);
    for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w)) {
        if (w == a->main || !w->modal()) continue;
        std::string text;
        for (int i = 0; i < w->children(); ++i)
            if (const char* l = w->child(i)->label(); l != nullptr && std::string(l).size() > text.size()) text = l;
        a->texts.push_back(text);
        if (a->whileShown) a->whileShown();
        pressKey(w, FL_Escape);
        return;
    }
    Fl::repeat_timeout(0.02, readAndCloseAlert, data);
}

// Load clicked while the eigenimages' gallery of the refinement page reads its global statistics,
// the page's class averages rewritten by another run meanwhile: the toolkit's own alert tells of
// it, and while it shows (its modal loop inside the pass) the window is resized. The pass ends on
// the header it began with (sanitizer build: no read or write of a freed header).
TEST_F(MsaRunsWindow, LoadDuringAGallerysStatisticsPassTellsOfTheRewrittenPair) {
    MsaParameterPane* m = show(18);
    MsaGalleryPane* r = msaAndClassificationRightBox;
    toggle(m, m->classAveragesRemoveButton, true);
    toggle(m, m->bandpassFilterClassAveragesButton, false);
    clickRunAll(m);
    ASSERT_TRUE(dialogs_.alerts.empty()) << lastAlert();
    const std::string classes = msaAndClassificationLeftBox->outputAllClassAverages->text();
    ASSERT_FALSE(classes.empty());
    for (const char* ext : {".hed", ".img"})
        std::filesystem::copy_file(std::string("parts") + ext, classes + ext, std::filesystem::copy_options::overwrite_existing);
    // the eigenimages keep their Local Min/Max: Global reads the file
    ASSERT_TRUE(clickTab(r->galleryTabs, r->eigenimagesTab));
    settle();
    KorvexGallery* g = galleryIn(r->eigenimagesTab);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->statistics, nullptr);
    Fl_Widget_Tracker gallery(g);
    // while the alert shows, the main window is made larger: every gallery of the page is
    // laid out anew
    AlertReader alerts{window, {}, [&] {
                           window->resizable(iWizard);
                           ASSERT_TRUE(resizeThroughServer(window, 1600, 900));
                           ASSERT_TRUE(waitFor([&] { return window->w() == 1600; }));
                       }};
    bool pressed = false;
    readStatsImageHook = [&](ReadStats& s) {
        if (pressed || s.visited < 1) return;
        pressed = true;
        Fl::add_timeout(0.02, readAndCloseAlert, &alerts);
        setDialogLayer(nullptr);
        clickThroughWindow(loadButton);
        setDialogLayer(&dialogs_);
        Fl::remove_timeout(readAndCloseAlert, &alerts);
    };
    EXPECT_TRUE(pickMenuItem(g->contrastMenu, 3));   // Global Min/Max
    ASSERT_TRUE(waitFor([&] { return pressed && !ReadStats::running(); }));
    settle();
    readStatsImageHook = nullptr;
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], "The file " + classes + " was rewritten by another run after this page stored its results.\n"
                               "Please run the page again.");
    EXPECT_EQ(printOut(18).find("Successfully loaded previous results."), std::string::npos);
    if (gallery.exists()) {
        EXPECT_FALSE(g->statisticsBusy);
    }
}

}  // namespace
