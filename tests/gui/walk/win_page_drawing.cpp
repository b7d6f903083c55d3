// What pages 4, 10, 14 and 16 draw, looked at as a user meets them in the main window built as
// korvex_gui builds it, at the suite's font settings 14 and 18: the movie page's output labels
// after a tooltip closed over them, page 10's output rows in the window fitted to a small screen,
// page 14's two long headings, and the "3D Volume" counter beside a gallery's Location counter.
#include "../shell/win_fixture.h"
#include "main_window_fixture.h"

#include "pages/fsc/wizard_page.h"
#include "pages/movie/alignment_page.h"
#include "pages/msa1/msa1_page.h"
#include "pages/particles/references_page.h"
#include "pages/startup3d/startup_page.h"
#include "pages/volumes/live_display.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/widgets.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Tooltip.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstdlib>
#include <string>
#include <vector>

using namespace wintest;

namespace {

class PageDrawingTest : public mainwindow_test::MainWindowTest {
protected:
    void TearDown() override {
        Fl_Tooltip::delay(1.0f);
        MainWindowTest::TearDown();
    }
    // What the server shows of the main window in a rectangle of it (RGB rows).
    static std::vector<unsigned char> grab(int x, int y, int w, int h) {
        EXPECT_TRUE(waitDrawn(iWindow));
        Fl::flush();
        iWindow->make_current();
        std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
        fl_read_image(rgb.data(), x, y, w, h);
        return rgb;
    }
    static void pointerTo(int x, int y) {
        XWarpPointer(fl_display, None, RootWindow(fl_display, fl_screen), 0, 0, 0, 0, iWindow->x_root() + x,
                     iWindow->y_root() + y);
        XSync(fl_display, False);
    }
    static bool tooltipShown() {
        for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
            if (w->tooltip_window() && w->visible()) return true;
        return false;
    }
};

// Where a plain box draws its left-aligned label: 3 pixels in, as wide as the text.
struct TextPlace {
    Fl_Box* box;
    int x, y, w, h;
};
TextPlace textOf(Fl_Box* b) {
    int w = 0, h = 0;
    fl_font(b->labelfont(), b->labelsize());
    fl_measure(b->label(), w, h, 0);
    return {b, b->x() + 3, b->y(), w, b->h()};
}

// The label boxes of the movie page's left pane.
void labelBoxes(Fl_Group* g, std::vector<Fl_Box*>& out) {
    for (int i = 0; i < g->children(); ++i) {
        Fl_Widget* c = g->child(i);
        if (Fl_Group* inner = c->as_group()) labelBoxes(inner, out);
        else if (auto* b = dynamic_cast<Fl_Box*>(c); b && b->visible() && b->label() && b->box() == FL_NO_BOX)
            out.push_back(b);
    }
}

// The output labels run on past their 100-pixel boxes; a tooltip that opens over the run-on part
// and closes again leaves every label whole.
TEST_F(PageDrawingTest, MovieOutputLabelsStayWholeWhenATooltipOverThemCloses) {
    for (const int font : {14, 18}) {
        SCOPED_TRACE("font " + std::to_string(font));
        startAtFont(font);
        if (HasFatalFailure()) return;
        show(4);
        KorvexMovieAlignmentLeft* left = korvexMovieAlignmentLeftBox;
        std::vector<Fl_Box*> boxes;
        labelBoxes(left, boxes);
        std::vector<TextPlace> texts;
        for (Fl_Box* b : boxes) {
            const TextPlace t = textOf(b);
            if (t.x + t.w > b->x() + b->w()) texts.push_back(t);
        }
        ASSERT_GE(texts.size(), 5u);   // the five outputs' labels at least
        std::vector<std::vector<unsigned char>> before;
        for (const TextPlace& t : texts) before.push_back(grab(t.x, t.y, t.w, t.h));
        Fl_Tooltip::delay(0.05f);
        for (MovieOutput which : {MovieOutput::inputPSpectra, MovieOutput::alignedMovies, MovieOutput::alignedPSpectra,
                                  MovieOutput::movieSums, MovieOutput::movieSumsPSpectra}) {
            // the field's tooltip opens below the pointer, over the labels of the rows below
            KorvexOutFile* f = left->outputField(which);
            pointerTo(f->x() + 300, f->y() + f->h() / 2);
            ASSERT_TRUE(waitFor(tooltipShown, 5));
            pointerTo(iWindow->w() + 5, iWindow->h() + 5);
            ASSERT_TRUE(waitFor([] { return !tooltipShown(); }, 5));
        }
        for (std::size_t k = 0; k < texts.size(); ++k)
            EXPECT_TRUE(grab(texts[k].x, texts[k].y, texts[k].w, texts[k].h) == before[k])
                << "\"" << texts[k].box->label() << "\" is not drawn as before";
        tearDownMainWindow();
    }
}

// In the window fitted to a 1366 x 768 screen the four output rows lie between "Output files" and
// the parallel row, whether the rows were laid out before the window became smaller or after.
TEST_F(PageDrawingTest, ReferencesOutputRowsStayAboveTheParallelRowInTheSmallWindow) {
    for (const int font : {14, 18}) {
        for (const bool smallFirst : {true, false}) {
            SCOPED_TRACE("font " + std::to_string(font) + (smallFirst ? ", made small first" : ", laid out first"));
            startAtFont(font);
            if (HasFatalFailure()) return;
            show(10);
            if (smallFirst) iWindow->resize(iWindow->x(), iWindow->y(), 1260, 740);
            ASSERT_TRUE(waitDrawn(iWindow));
            auto* middle = pickParticlesPretreatMiddleBox;
            auto* left = pickParticlesPretreatLeftBox;
            clickThroughWindow(middle->centerParticlesTestButton2);   // "Run for all locations": the MSA's rows too
            settle();
            if (!smallFirst) iWindow->resize(iWindow->x(), iWindow->y(), 1260, 740);
            ASSERT_TRUE(waitDrawn(iWindow));
            std::vector<KorvexOutFile*> shown;
            for (KorvexOutFile* f : {left->centredParticlesField, left->eigenimagesField, left->goodClassAveragesField,
                                     left->centredReferencesField, left->classReferencesField})
                if (f->visible()) shown.push_back(f);
            ASSERT_EQ(shown.size(), 4u);
            // the rows one below the other, under the input, above "Run in parallel mode"
            for (std::size_t k = 1; k < shown.size(); ++k)
                EXPECT_GE(shown[k]->y(), shown[k - 1]->y() + shown[k - 1]->h()) << shown[k]->label();
            EXPECT_GT(shown.front()->y(), left->input->y() + left->input->h());
            Fl_Widget* parallelRow = left->mpiParallelisation->parent();
            EXPECT_LE(shown.back()->y() + shown.back()->h(), parallelRow->y());
            EXPECT_LE(shown.back()->y() + shown.back()->h(), left->y() + left->h());
            tearDownMainWindow();
        }
    }
}

// The FSC page's PLT row moves up in place of the hidden rows when the sub-volumes come from a file
// and back below them when they are made: in the small window too, and in a window resized after
// the switch.
TEST_F(PageDrawingTest, FscPltRowKeepsToItsRowInEverySizeOfTheWindow) {
    for (const bool smallFirst : {true, false}) {
        SCOPED_TRACE(smallFirst ? "made small first" : "switched first");
        startAtFont(14);
        if (HasFatalFailure()) return;
        show(22);
        auto* left = volcmpCorrelationLeftBox;
        auto* middle = volcmpCorrelationMiddleBox;
        const auto inFirstRow = [&] {
            EXPECT_EQ(left->pltOutputGroup->y(), left->volumesOutputGroup->y());
            EXPECT_GE(left->pltOutputGroup->y(), left->subVolumesGroup->y() + left->subVolumesGroup->h());
        };
        const auto inThirdRow = [&] {
            EXPECT_GE(left->pltOutputGroup->y(), left->reproOutputGroup->y() + left->reproOutputGroup->h());
            EXPECT_LE(left->pltOutputGroup->y() + left->pltOutputGroup->h(), left->parallelGroup->y());
        };
        if (smallFirst) iWindow->resize(iWindow->x(), iWindow->y(), 1260, 740);
        clickThroughWindow(middle->fromFile);   // "Get from file"
        settle();
        if (!smallFirst) iWindow->resize(iWindow->x(), iWindow->y(), 1260, 740);
        ASSERT_TRUE(waitDrawn(iWindow));
        inFirstRow();
        clickThroughWindow(middle->fromClassAverages);
        settle();
        ASSERT_TRUE(waitDrawn(iWindow));
        inThirdRow();
        iWindow->resize(iWindow->x(), iWindow->y(), 1540, 900);
        ASSERT_TRUE(waitDrawn(iWindow));
        inThirdRow();
        clickThroughWindow(middle->fromFile);
        settle();
        iWindow->resize(iWindow->x(), iWindow->y(), 1260, 740);
        ASSERT_TRUE(waitDrawn(iWindow));
        inFirstRow();
        tearDownMainWindow();
    }
}

// The two long headings of the parameter pane wrap onto a second line and keep the normal size,
// bold, each within its box, at both fonts. At the large font the rows reach below the block: it
// scrolls, and the wheel brings its last row into view, where a click ticks it.
TEST_F(PageDrawingTest, FirstMsaHeadingsAreBoldAtTheNormalSize) {
    for (const int font : {14, 18}) {
        SCOPED_TRACE("font " + std::to_string(font));
        startAtFont(font);
        if (HasFatalFailure()) return;
        show(14);
        ASSERT_TRUE(waitDrawn(iWindow));
        auto* middle = firstMSAandClassificationMiddleBox;
        for (Fl_Check_Button* b : {middle->alignClassAveragesButton, middle->finallyRemoveClassAveragesButton}) {
            SCOPED_TRACE(b->label());
            EXPECT_EQ(b->labelsize(), FL_NORMAL_SIZE);
            EXPECT_EQ(b->labelfont(), FL_HELVETICA_BOLD);
            // the text beside the check mark, within the button and the pane, left of the scrollbar
            const int mark = b->labelsize() + 6;
            int w = b->w() - mark - 6, h = 0;
            fl_font(b->labelfont(), b->labelsize());
            fl_measure(b->label(), w, h, 0);
            EXPECT_LE(w, b->w() - mark - 6);
            EXPECT_LE(h, b->h());
            EXPECT_LE(b->x() + b->w(), middle->x() + middle->w() - Fl::box_dx(FL_DOWN_BOX));
        }
        auto* block = dynamic_cast<Fl_Scroll*>(static_cast<Fl_Group*>(middle->msaParameterGroup));
        EXPECT_NE(block, nullptr) << "the parameter block does not scroll";
        if (block == nullptr) {
            tearDownMainWindow();
            continue;
        }
        if (block->scrollbar.visible()) {
            for (Fl_Check_Button* b : {middle->alignClassAveragesButton, middle->finallyRemoveClassAveragesButton})
                EXPECT_LE(b->x() + b->w(), block->scrollbar.x());
        }
        // the rows below keep their order
        EXPECT_GE(middle->refineCheckButton->y(),
                  middle->alignClassAveragesButton->y() + middle->alignClassAveragesButton->h());
        EXPECT_GE(middle->finallyRemoveClassAveragesButton1->y(),
                  middle->finallyRemoveClassAveragesButton->y() + middle->finallyRemoveClassAveragesButton->h());
        Fl_Check_Button* last = middle->bandpassFilterClassAveragesButton;
        const int blockBottom = block->y() + block->h();
        ASSERT_TRUE(last->value());
        if (font == 14) {
            // all of them in the block above the resets, without a scrollbar
            EXPECT_FALSE(block->scrollbar.visible());
            EXPECT_LE(middle->bandpassFilterClassAveragesLow->y() + middle->bandpassFilterClassAveragesLow->h(),
                      blockBottom);
        } else {
            ASSERT_TRUE(block->scrollbar.visible());
            if (const char* shots = std::getenv("KX_SHOTS"))
                writeWindowPicture(iWindow, std::string(shots) + "/msa1_rows_large_font.ppm");
            Fl_Group* lastRow = middle->bandpassFilterClassAveragesGroup;
            EXPECT_GT(last->y() + last->h(), blockBottom);
            // the wheel over the block's rows, until the last row is in view
            for (int i = 0; i < 20 && lastRow->y() + lastRow->h() > blockBottom; ++i) {
                int dx = 0, dy = 0;
                Fl_Window* window = block->top_window_offset(dx, dy);
                Fl::e_x = dx + block->w() / 2;
                Fl::e_y = dy + block->h() / 2;
                Fl::e_x_root = Fl::e_x + window->x_root();
                Fl::e_y_root = Fl::e_y + window->y_root();
                Fl::e_dx = 0;
                Fl::e_dy = 1;
                Fl::handle(FL_MOUSEWHEEL, window);
                ASSERT_TRUE(waitDrawn(iWindow));
            }
            ASSERT_LE(lastRow->y() + lastRow->h(), blockBottom);
            EXPECT_GE(last->y(), block->y());
            if (const char* shots = std::getenv("KX_SHOTS"))
                writeWindowPicture(iWindow, std::string(shots) + "/msa1_rows_scrolled.ppm");
            clickThroughWindow(last, 8);   // on its check mark
            settle();
            EXPECT_FALSE(last->value());
            EXPECT_FALSE(middle->bandpassFilterClassAveragesGroup->active());
        }
        tearDownMainWindow();
    }
}

void chooseStartupVolume(Fl_Widget* counter, void*) {
    chooseVolume(static_cast<Fl_Counter*>(counter), threeDReconstructionStartUp3DVolumeGallery, nullptr, nullptr);
}

// The "3D Volume" counter of a result of three volumes is as wide as the Location counter beside
// it, so that their arrows are alike, at both fonts and sizes of the window, and on the gallery
// of the volume its arrows step to; it lies between the Location part and the zoom slider.
TEST_F(PageDrawingTest, VolumeCounterArrowsAreTheLocationCounters) {
    for (const int font : {14, 18}) {
        SCOPED_TRACE("font " + std::to_string(font));
        startAtFont(font);
        if (HasFatalFailure()) return;
        show(16);
        mainwindow_test::writeStack("vols", 3 * 16, 16, 16, mainwindow_test::threeDWords(16, 3));
        auto* right = threeDReconstructionStartUpRightBox;
        right->galleryTabs->add(right->sectionsTab);
        right->galleryTabs->value(right->sectionsTab);
        std::vector<KorvexGallery*>& list = threeDReconstructionStartUp3DVolumeGallery;
        Fl_Counter*& counter = threeDReconstructionStartUp3DVolumeGalleryCounter;
        list.clear();
        counter = nullptr;
        ASSERT_TRUE(buildVolumeGalleries(right->sectionsTab, "vols", 16, 16, 3, true, "3D reconstruction sections",
                                         list, counter, chooseStartupVolume));
        ASSERT_NE(counter, nullptr);
        iWindow->redraw();
        const auto check = [&](const std::string& where) {
            SCOPED_TRACE(where);
            ASSERT_TRUE(waitDrawn(iWindow));
            KorvexGallery* g = nullptr;
            for (KorvexGallery* v : list)
                if (v->visible()) g = v;
            ASSERT_NE(g, nullptr);
            const Fl_Counter* location = g->locationCounter;
            EXPECT_NEAR(counter->w(), location->w(), 1);
            EXPECT_EQ(counter->h(), location->h());
            EXPECT_EQ(counter->y(), location->y());
            EXPECT_GE(counter->x(), location->x() + location->w());
            // its label before it, after the Location part; the slider after it
            int lw = 0, lh = 0;
            fl_font(counter->labelfont(), counter->labelsize());
            fl_measure(counter->label(), lw, lh, 0);
            EXPECT_GE(counter->x() - lw, location->x() + location->w());
            EXPECT_LE(counter->x() + counter->w(), g->zoomSlider->x());
            EXPECT_GE(counter->labelsize(), 10);
        };
        check("as built");
        clickCounterArrow(counter, true);   // to the second volume's gallery
        settle();
        ASSERT_EQ(counter->value(), 2);
        check("second volume");
        iWindow->resize(iWindow->x(), iWindow->y(), 1260, 740);
        check("the small window");
        iWindow->resize(iWindow->x(), iWindow->y(), 1540, 900);
        check("the full window again");
        tearDownMainWindow();
        list.clear();
        counter = nullptr;
    }
}

}  // namespace
