// The movie-alignment page's Load pressed twice: the second Load rebuilds the displays the first
// one coupled, and no display keeps a partner that is gone (its own going would reach into the
// partner's freed memory).
#include "../../shell/win_fixture.h"
#include "../common/load_files.h"
#include "../common/page_workdir.h"
#include "../../viewers/pair_fixture.h"

#include "pages/common/page_load.h"
#include "pages/movie/alignment_page.h"
#include "pages/movie/movie_logic.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/globals.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "viewers/display.h"
#include "viewers/file_fields.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Spinner.H>

#include <optional>
#include <set>

namespace {

using namespace wintest;
using pair_fixture::PairSpec;

// Walks the widget tree depth first, testing the widget itself before its children, so a display
// nested in any group is found. The set absorbs a display reached twice. A null widget would crash
// at as_group(), so callers pass existing ones.
void displaysIn(Fl_Widget* w, std::set<KorvexDisplay*>& found) {
    if (auto* d = dynamic_cast<KorvexDisplay*>(w)) found.insert(d);
    if (Fl_Group* g = w->as_group())
        for (int i = 0; i < g->children(); ++i) displaysIn(g->child(i), found);
}

// The partners of the page's displays (in the window or in a tab the pane holds back) that are
// no display of the page any more.
std::vector<KorvexDisplay*> goneLinks(Fl_Window* window) {
    // The tabs are walked as well as the window because a tab not offered at the moment is no
    // child of it, and its displays would wrongly count as gone.
    std::set<KorvexDisplay*> live;
    displaysIn(window, live);
    for (MovieTab t : movieTabOrder()) displaysIn(korvexMovieAlignmentRightBox->tabOf(t), live);
    // Partners are compared by address only and never dereferenced, since one that is gone may
    // point to freed memory.
    std::vector<KorvexDisplay*> gone;
    for (KorvexDisplay* d : live)
        for (KorvexDisplay* other : d->linkedDisplays)
            if (!live.count(other)) gone.push_back(other);
    return gone;
}

TEST(MovieLoadTwice, NoDisplayKeepsAPartnerThatIsGone) {
    RecordingDialogs dialogs;
    setDialogLayer(&dialogs);
    // Held in an optional so that the directory can be dropped by hand below, after the window is
    // deleted.
    std::optional<pagetest::PageWorkDir> dir(std::in_place, "movie_load_twice", "run", "proj");
    loadMovieAlignmentAutoValues();
    WizardChild = 4;
    auto* window = new Fl_Double_Window(1530, 880, "movie page");
    makeMovieAlignmentLeft(15, 55, 510, 475);
    makeMovieAlignmentMiddle(535, 55, 320, 785);
    makeMovieAlignmentRight(865, 55, 655, 785);
    auto* panel = new KorvexOutput(15, 535, 510, 305);
    auto* bar = new Fl_Button(15, 850, 90, 25, "Load");
    window->end();
    outputDisplay[4] = panel;
    window->show();
    settle();
    Fl_Button* const saved = loadButton;
    loadButton = bar;
    bindPageLoad(movieAlignmentPageLoad());

    PairSpec s;
    // 30 images with 10 frames a movie make three movies. Each pixel is its column plus the image
    // index, so column 5 of image 2 holds 7.
    s.width = s.height = 32;
    s.count = 30;
    s.words = {{74, 10}};
    std::vector<double> values;
    for (int k = 0; k < 30; ++k)
        for (int i = 0; i < 32 * 32; ++i) values.push_back((i % 32) + k);
    pair_fixture::writePair("movies", s, values);
    auto* middle = korvexMovieAlignmentMiddleBox;
    korvexMovieAlignmentLeftBox->inputMicrograph->text("movies");
    settle();
    // the alignment, then the sums of the aligned frames
    clickThroughWindow(middle->runAlignmentButton);
    settle();
    ASSERT_EQ(readProjectFile(projectFile, "PAGE_04_035_runButtonName"), "movieAlignment")
        << (dialogs.alerts.empty() ? "" : dialogs.alerts[0]);
    // A click toggles the box, so it is clicked only while off; otherwise the summing would be
    // switched off.
    if (!middle->sumMovieSumsCheck->value()) clickThroughWindow(middle->sumMovieSumsCheck);
    dialogs.alerts.clear();
    clickThroughWindow(middle->runSumMovieButton);
    settle();
    ASSERT_EQ(readProjectFile(projectFile, "PAGE_04_035_runButtonName"), "sumMovieFrames")
        << (dialogs.alerts.empty() ? "" : dialogs.alerts[0]);
    // the particle sizes stored into the headers
    middle->setParticleSizeLower->value(30);
    // Setting a value from code runs no callback in FLTK, so it is called by hand.
    middle->setParticleSizeLower->do_callback();
    middle->setParticleSizeUpper->value(30);
    middle->setParticleSizeUpper->do_callback();
    dialogs.alerts.clear();
    clickThroughWindow(middle->setParticleSizeButton);
    settle();
    ASSERT_EQ(readProjectFile(projectFile, "PAGE_04_035_runButtonName"), "setParticleSize")
        << (dialogs.alerts.empty() ? "" : dialogs.alerts[0]);
    // Taken after the three runs, so that only files changed by the Loads show up in the
    // comparison.
    const auto before = pagetest::workFiles();
    for (int press = 1; press <= 3; ++press) {
        SCOPED_TRACE("Load " + std::to_string(press));
        // Emptied before each press, or the message of an earlier Load would satisfy the check.
        panel->buffer()->text("");
        dialogs.alerts.clear();
        click(bar);
        settle();
        EXPECT_TRUE(pagetest::reportsLoaded(panel)) << pagetest::panelText(panel);
        const auto gone = goneLinks(window);
        EXPECT_EQ(gone, std::vector<KorvexDisplay*>{});
    }
    EXPECT_EQ(pagetest::changedFiles(before), std::vector<std::string>{});

    // The button and the panel are children of the window and die with it, so the globals let go
    // of them first.
    loadButton = saved;
    outputDisplay[4] = nullptr;
    WizardChild = 0;
    delete window;
    settle();
    dir.reset();
    wizardCtrlFunction = nullptr;
    wizardCtrlCancel = false;
    wizardCtrlConfirm = false;
    wizardCtrlInfo.clear();
    // The recorder is a local of this test, so the global layer must drop it before the scope
    // ends.
    setDialogLayer(nullptr);
}

}  // namespace
