// The random start-up and the refinement pages shown again after their runs, as a user comes back
// to them through the page menu, and their Load pressed, while the window is resized during a pass
// of their galleries over their volumes (the passes turn the window's events). Run in the
// sanitizer build too, where a gallery's pass over a header it gave up is a report.
#include "main_window_fixture.h"
#include "load_press.h"

#include "pages/refine3d/refine_page.h"
#include "pages/startup3d/startup_page.h"
#include "shell/widgets.h"
#include "viewers/gallery.h"
#include "viewers/image_stats.h"

#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>

#include <string>

namespace {

using namespace wintest;
using mainwindow_test::threeDWords;
using mainwindow_test::writeStack;

class MainWindowVolumePages : public mainwindow_test::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        useTheStandins();
    }
    void TearDown() override {
        readStatsImageHook = nullptr;
        MainWindowTest::TearDown();
    }
};

TEST_F(MainWindowVolumePages, BothPagesShowAndLoadTheirResultsWhileTheWindowIsResized) {
    startAtFont(14);
    if (HasFatalFailure()) return;
    // the random start-up of three volumes, then their refinement
    show(16);
    writeStack("runsel", 6, 16, 1, threeDWords());
    clickThroughWindow(threeDReconstructionStartUpMiddleBox->startupModeMultiple3DButton);
    name(threeDReconstructionStartUpLeftBox->inputMultiple3D, "runsel");
    ASSERT_TRUE(typeIntoSpinner(iWindow, threeDReconstructionStartUpMiddleBox->multiple3DStartup.numberOf3Ds->spinner(), "3"));
    clickToState(threeDReconstructionStartUpMiddleBox->multiple3DStartup.autoMaskingButton, false);
    ASSERT_TRUE(run(threeDReconstructionStartUpMiddleBox->threeDRunAllButton)) << alerted();
    ASSERT_TRUE(waitFor([] { return threeDReconstructionStartUp3DVolumeGallery.size() == 3; }, 10));
    show(17);
    writeStack("cls", 6, 16, 1, threeDWords());
    writeStack("refvols", 3 * 16, 16, 16, threeDWords(16, 3));
    name(threeDReconstructionLeftBox->input, "cls");
    name(threeDReconstructionLeftBox->input3D, "refvols");
    ASSERT_TRUE(run(threeDReconstructionMiddleBox->threeDRunAllButton)) << alerted();

    // Each page left for another and shown again through the page menu, then its Load: during the
    // first pass of a gallery the window is made larger through the server (every gallery laid
    // out anew), the next time smaller again.
    int passes = 0;
    for (const int page : {16, 17, 16, 17}) {
        SCOPED_TRACE("page " + std::to_string(page));
        show(15);
        const int width = iWindow->w() == 1540 ? 1500 : 1540, height = iWindow->h() == 900 ? 880 : 900;
        bool resized = false;
        readStatsImageHook = [&](ReadStats&) {
            ++passes;
            if (resized) return;
            resized = true;
            ASSERT_TRUE(resizeThroughServer(iWindow, width, height));
            ASSERT_TRUE(waitFor([&] { return iWindow->w() == width && iWindow->h() == height; }));
        };
        show(page);
        const loadpress::Outcome o = loadpress::pressLoad(page);
        readStatsImageHook = nullptr;
        EXPECT_TRUE(o.shown);
        EXPECT_TRUE(o.loaded) << o.printOut;
        EXPECT_TRUE(o.changed.empty()) << o.changed.front();
        EXPECT_TRUE(dialogs_.alerts.empty()) << alerted();
        EXPECT_TRUE(resized);
        ASSERT_TRUE(waitDrawn(iWindow));
    }
    EXPECT_GT(passes, 0);
}

}  // namespace
