// The results of a darmesk run in a page's result tabs: which class averages the re-projections
// follow, what the output fields name, and the one alert over a pair that is gone or unreadable.
#include "../../shell/win_fixture.h"
#include "../../viewers/pair_fixture.h"
#include "../common/page_workdir.h"

#include "pages/volumes/result_display.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Tabs.H>

#include <algorithm>
#include <optional>

namespace {

using namespace wintest;

// Both callbacks do nothing: the tests call the display directly and read the widgets' state
// afterwards.
void tabsCb(Fl_Widget*, void*) {}
void counterCb(Fl_Widget*, void*) {}

// A link counts only when each gallery lists the other exactly once, so a one-sided or a doubled
// link gives false. A null gallery gives false too, which lets callers pass a gallery that was not
// shown.
bool linked(const KorvexGallery* a, const KorvexGallery* b) {
    return a && b && std::ranges::count(a->linkedGalleries, b) == 1 && std::ranges::count(b->linkedGalleries, a) == 1;
}

class ResultDisplay : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        work.emplace("result_display", "run", ".korvex_project_abcdefghij");
        pair_fixture::PairSpec images;
        images.count = 4;
        for (const char* name : {"averages", "used", "repro"}) pair_fixture::writePair(name, images);
        pair_fixture::PairSpec volume;
        volume.count = 4;
        volume.sections = 4;
        pair_fixture::writePair("volume", volume);
        pair_fixture::PairSpec surface;
        surface.count = 10;   // the surface views of one volume
        pair_fixture::writePair("surface", surface);

        // The FLTK window constructor makes the window the current group, so the widgets built
        // before end() become its children and are deleted with it.
        window = new Fl_Double_Window(700, 600, "result display");
        tabs = buildResultTabs(0, 0, 500, 600, "The class averages used.", tabsCb, nullptr);
        reproField = new KorvexOutFile(505, 10, 190, 40, "Re-projections");
        volumeField = new KorvexOutFile(505, 60, 190, 40, "Volumes");
        window->end();
        window->show();
        ASSERT_TRUE(waitDrawn(window));
        GalleryLook look;
        look.title = "Class averages";
        // The input averages are added once per test, not by each display, so this gallery
        // outlives the rounds of a test's loop.
        ASSERT_NE(addResultGallery(tabs.classAverages, "averages", look), nullptr);
    }
    void TearDown() override {
        // The window goes before the work directory. Both steps also hold after a failed SetUp,
        // since deleting null and resetting an empty optional do nothing.
        delete window;
        work.reset();
        DialogTest::TearDown();
    }

    // Builds a fresh request for every round, so one case's changes do not leak into the next. The
    // gallery lists and counters are passed by address and stay in the fixture; used is left at
    // its default for the tests to set.
    DarmeskResults results() {
        DarmeskResults d;
        d.tabs.galleryTabs = tabs.tabs;
        d.tabs.classAveragesTab = tabs.classAverages;
        d.tabs.reprojectionsTab = tabs.reprojections;
        d.tabs.sectionsTab = tabs.sections;
        d.tabs.surfaceViewsTab = tabs.surfaces;
        d.tabs.volumes = &volumes;
        d.tabs.volumeCounter = &volumeCounter;
        d.tabs.volumeCb = counterCb;
        d.tabs.surfaces = &surfaces;
        d.tabs.surfaceCounter = &surfaceCounter;
        d.tabs.surfaceCb = counterCb;
        d.hidden = tabs.hidden;
        d.usedTab = tabs.used;
        d.tabsCb = tabsCb;
        d.reprojections = "repro";
        d.volume = "volume";
        d.surface = "surface";
        d.reprojectionsField = reproField;
        d.volumeField = volumeField;
        return d;
    }

    // Optional so that the directory is made in SetUp and dropped at a chosen point in TearDown.
    std::optional<pagetest::PageWorkDir> work;
    Fl_Double_Window* window = nullptr;
    ResultTabs tabs;
    KorvexOutFile* reproField = nullptr;
    KorvexOutFile* volumeField = nullptr;
    std::vector<KorvexGallery*> volumes, surfaces;
    Fl_Counter* volumeCounter = nullptr;
    Fl_Counter* surfaceCounter = nullptr;
};

// Darmesk's used class averages or the input's, each page's rule of coupling: the start-up page
// couples the re-projections with whichever is shown, the refinement page with the input's only.
TEST_F(ResultDisplay, ReprojectionsFollowTheClassAveragesThePageCouples) {
    struct Case {
        bool used, coupleUsed, usedLinked, inputLinked;
    };
    // Coupling to the used averages falls back to the input when none are given: {false, true}
    // links the input. With used averages shown but not coupled, {true, false}, the re-projections
    // are linked to neither.
    for (const Case c : {Case{false, false, false, true}, Case{false, true, false, true}, Case{true, false, false, false},
                         Case{true, true, true, false}}) {
        SCOPED_TRACE(testing::Message() << "used " << c.used << ", couple used " << c.coupleUsed);
        DarmeskResults d = results();
        if (c.used) d.used = "used";
        d.coupleUsed = c.coupleUsed;
        const ResultsShown shown = showDarmeskResults(d);
        EXPECT_TRUE(shown.shown);
        EXPECT_TRUE(shown.valid);
        EXPECT_TRUE(dialogs_.alerts.empty());
        KorvexGallery* repro = firstResultGallery(tabs.reprojections);
        ASSERT_NE(repro, nullptr);
        KorvexGallery* input = firstResultGallery(tabs.classAverages);
        // Null when no used averages were given, so linked() below yields the expected false.
        KorvexGallery* used = c.used ? firstResultGallery(tabs.used) : nullptr;
        // The used tab belongs to the tab group only in rounds that have used averages; the
        // input's tab stays in every round.
        EXPECT_EQ(tabs.used->parent() == tabs.tabs, c.used);
        EXPECT_EQ(tabs.classAverages->parent() == tabs.tabs, true);
        EXPECT_EQ(linked(used, repro), c.usedLinked);
        EXPECT_EQ(linked(input, repro), c.inputLinked);
        EXPECT_EQ(repro->showRef3DMembership, false);
        EXPECT_EQ(reproField->text(), "repro");
        EXPECT_EQ(volumeField->text(), "volume");
        // Nothing here empties the lists between rounds, so a size of 1 each time also shows that
        // a new display replaces the earlier entries instead of adding to them.
        EXPECT_EQ(volumes.size(), 1u);
        EXPECT_EQ(surfaces.size(), 1u);
        EXPECT_EQ(tabs.tabs->value(), tabs.surfaces);
        // The input gallery survives into the next round, so its links must be cut here or they
        // would spoil the next check. This comes before the clear below, which deletes the used
        // gallery that others may still point to. In the first two rounds used is null.
        for (KorvexGallery* g : {input, used, repro}) uncoupleGallery(g);
        tabs.used->clear();
    }
}

// A pair gone, or a volume header that cannot be read, stops the display after one alert that
// names it.
TEST_F(ResultDisplay, AMissingOrUnreadablePairIsNamedOnce) {
    // Both files exist, so opening the pair works and only reading the all-zero header fails.
    pair_fixture::spitBytes("broken.hed", std::string(1024, '\0'));
    pair_fixture::spitBytes("broken.img", std::string(64, '\0'));
    struct Case {
        const char* used;
        const char* repro;
        const char* volume;
        const char* surface;
        bool readHeader;
        const char* alert;
    };
    // Each row spoils one name and leaves the others good, so the alert shows which pair was
    // checked. An empty used name means no used averages and raises nothing, while an empty
    // surface name is an error whose alert ends after the colon. Only the last row asks for the
    // volume header to be read.
    for (const Case c : {Case{"gone", "repro", "volume", "surface", false, "Error opening file: gone"},
                         Case{"", "gone", "volume", "surface", false, "Error opening file: gone"},
                         Case{"", "repro", "gone", "surface", false, "Error opening file: gone"},
                         Case{"", "repro", "volume", "gone", false, "Error opening file: gone"},
                         Case{"", "repro", "volume", "", false, "Error opening file: "},
                         Case{"", "repro", "broken", "surface", true, "Error reading KORVEX header file: broken.hed"}}) {
        SCOPED_TRACE(testing::Message() << c.used << " " << c.repro << " " << c.volume << " " << c.surface);
        // Alerts pile up across rounds, so the list is emptied before each one.
        dialogs_.alerts.clear();
        DarmeskResults d = results();
        d.used = c.used;
        d.reprojections = c.repro;
        d.volume = c.volume;
        d.surface = c.surface;
        d.readVolumeHeader = c.readHeader;
        EXPECT_FALSE(showDarmeskResults(d).shown);
        // Comparing the whole list checks the wording and also that no second alert followed the
        // first.
        EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{c.alert});
    }
}

}  // namespace
