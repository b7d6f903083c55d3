// The viewers' texts whole at the default font size and at the largest the settings offer: the
// histogram's and the profile's axis texts clear of the tick labels, and the control bar of a
// gallery as narrow as the chooser's preview with its arrows, label and menu text in their boxes.
#include "../shell/win_fixture.h"

#include "pair_fixture.h"
#include "plot/plot_widget.h"
#include "shell/widgets.h"
#include "viewers/gallery.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/fl_draw.H>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

using namespace wintest;
namespace fs = std::filesystem;

namespace {

// The font sizes: FLTK's normal size, which the front end keeps without a setting, and the
// largest the start page's font-size field takes.
constexpr int kSizes[] = {14, 18};

class ViewerLabelsTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("kx_labels_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        savedSize_ = FL_NORMAL_SIZE;
    }
    void TearDown() override {
        FL_NORMAL_SIZE = savedSize_;
        fs::current_path(old_);
        fs::remove_all(dir_);
        DialogTest::TearDown();
    }
    static int textWidth(const char* text, int font, int size) {
        fl_font(font, size);
        return static_cast<int>(fl_width(text));
    }
    static int textHeight(int font, int size) {
        fl_font(font, size);
        return fl_height();
    }
    fs::path old_, dir_;
    int savedSize_ = 14;
};

// A plot as the Display page builds it, in a shown window of its size.
struct ShownPlot {
    ShownPlot(int w, int h, const char* plt, bool bars, const char* horizontal, const char* vertical) {
        window = new Fl_Double_Window(w + 20, h + 20, "labels");
        plot = new KorvexPlot(10, 10, w, h, nullptr, nullptr, FL_BLACK, horizontal, plt, "%5.5g", "%5.5g", 0, 0, bars,
                              false, 0, {}, styles, 0, 0, 0, 0, 0, vertical, false, nullptr, nullptr, nullptr, 1, true,
                              false, false, false, 0, 0, 0, 0, false, false, 4.0);
        window->end();
        window->show();
        settle();
    }
    ~ShownPlot() { delete window; }
    Fl_Double_Window* window;
    KorvexPlot* plot;
    std::vector<int> styles;
};

}  // namespace

TEST_F(ViewerLabelsTest, AxisTextsOfTheHistogramAndTheProfileClearTheTickLabels) {
    std::string histogram = "T\nV\nH\n";
    for (int i = 0; i < 64; ++i) histogram += std::to_string(i * (64 - i)) + " " + std::to_string(-40 + 6.2 * i) + " 1\n";
    std::ofstream("hist.plt") << histogram;
    std::string profile = "T\nV\nH\n";
    for (int i = 1; i <= 48; ++i) profile += std::to_string(50 + 5.5 * i) + " " + std::to_string(i) + " 1\n";
    std::ofstream("profile.plt") << profile;
    for (int size : kSizes) {
        FL_NORMAL_SIZE = size;
        // the histogram area (the pane's width - 10 by 240) and the profile area (by 225)
        const struct {
            const char* file;
            bool bars;
            int h;
            const char* horizontal;
            const char* vertical;
        } plots[] = {{"hist.plt", true, 240, "Density", "Number"}, {"profile.plt", false, 225, "Pixel in line", "Density"}};
        for (const auto& p : plots) {
            SCOPED_TRACE(std::to_string(size) + " " + p.horizontal);
            ShownPlot shown(550, p.h, p.file, p.bars, p.horizontal, p.vertical);
            Ca_X_Axis* x = shown.plot->xAxis;
            Ca_Y_Axis* y = shown.plot->yAxis;
            ASSERT_NE(x, nullptr);
            ASSERT_NE(y, nullptr);
            // below the axis line: a tick of 7, a gap of 1, the tick labels; the axis text at the bottom
            const int tickBottom = x->y() + 8 + textHeight(FL_HELVETICA, size - 2);
            const int textTop = x->y() + x->h() - textHeight(x->labelfont(), x->labelsize());
            EXPECT_LE(tickBottom, textTop);
            EXPECT_LE(textWidth(x->label(), x->labelfont(), x->labelsize()), x->w());
            EXPECT_LE(x->y() + x->h(), shown.plot->y() + shown.plot->h());
            // left of the vertical axis: its tick labels, right of the turned vertical text
            fl_font(FL_HELVETICA, size - 2);
            int widest = 0;
            for (double v : {y->minimum(), y->maximum(), 0.5 * (y->minimum() + y->maximum())})
                widest = std::max(widest, static_cast<int>(fl_width(caFormatLabel("%5.5g", v).c_str())));
            const int tickLeft = y->x() + y->w() - 1 - 7 - 2 - widest;
            fl_font(FL_HELVETICA, size);
            const int verticalRight = shown.plot->x() + fl_height() + fl_descent();
            EXPECT_LE(verticalRight, tickLeft);
            EXPECT_GT(shown.plot->canvas->h(), p.h / 2);
        }
    }
    EXPECT_TRUE(dialogs_.alerts.empty());
}

TEST_F(ViewerLabelsTest, ANarrowGalleryKeepsItsControlsWhole) {
    pair_fixture::PairSpec spec;
    spec.width = 16;
    spec.height = 12;
    spec.count = 12;
    pair_fixture::writePair("stack", spec, std::vector<double>(16 * 12 * 12, 1.0));
    for (int size : kSizes) {
        for (int width : {470, 925}) {   // the chooser's preview, the Display page's image area
            SCOPED_TRACE(std::to_string(size) + " " + std::to_string(width));
            FL_NORMAL_SIZE = size;
            auto* window = new Fl_Double_Window(width + 20, 420, "labels");
            auto* g = new KorvexGallery(10, 10, width, 400, nullptr, "stack", nullptr, 0, 0, nullptr, 0, 0, 0, false,
                                        false, false, 0, false, false, false, false, false, false, 4);
            window->end();
            window->show();
            settle();
            ASSERT_TRUE(g->valid);
            Fl_Counter* c = g->locationCounter;
            const int barHeight = c->h();
            // each arrow is 15 % of the counter: at least as wide as a line of text is high
            EXPECT_GE(c->w() * 15 / 100, textHeight(FL_HELVETICA, size));
            EXPECT_GE(barHeight, textHeight(FL_HELVETICA, size));
            EXPECT_GE(g->locationLabel->w(), textWidth("Location", g->locationLabel->labelfont(), size));
            EXPECT_GE(g->zoomLabel->w(), textWidth("Zoom", g->zoomLabel->labelfont(), size));
            // the menu's label beside its glyph
            Fl_Menu_Button* m = g->contrastMenu;
            const int glyph = (m->labelsize() - 3) & -2;
            EXPECT_LE(textWidth("Contrast", m->labelfont(), m->labelsize()) + glyph + 6, m->w());
            // the parts side by side, none over another, all inside the bar
            EXPECT_LE(g->locationLabel->x() + g->locationLabel->w(), c->x());
            EXPECT_LE(c->x() + c->w(), g->minimumInput->x());
            EXPECT_LE(g->minimumInput->x() + g->minimumInput->w(), m->x());
            EXPECT_LE(m->x() + m->w(), g->maximumInput->x());
            EXPECT_LE(g->maximumInput->x() + g->maximumInput->w(), g->zoomSlider->x());
            EXPECT_LE(g->zoomSlider->x() + g->zoomSlider->w(), g->zoomLabel->x());
            EXPECT_LE(g->zoomLabel->x() + g->zoomLabel->w(), g->x() + g->w());
            delete window;
            settle();
        }
    }
    EXPECT_TRUE(dialogs_.alerts.empty());
}

// The control panels' buttons of the Display and Movie pages, with every label they take, and the
// Plot page's menus: each label within its box at its drawn size, at the normal size when it fits.
TEST_F(ViewerLabelsTest, PanelButtonsDrawTheirLabelsInsideTheirBoxes) {
    for (int size : kSizes) {
        SCOPED_TRACE(size);
        FL_NORMAL_SIZE = size;
        auto* window = new Fl_Double_Window(600, 700, "labels");
        auto* button = new FittedToggleButton(5, 5, 150, 25, "Show Calculations");
        auto* wide = new FittedToggleButton(5, 40, 550, 25, "Click here to use the local image statistics for display contrast");
        auto* menu = new FittedMenuButton(5, 75, 166, 25, "Select curve color");
        window->end();
        window->show();
        settle();
        const auto check = [&](auto* b, const char* label, bool glyph = false) {
            SCOPED_TRACE(label);
            b->copy_label(label);
            const int drawn = b->drawnLabelSize();
            // inside the frame and a margin, beside a menu's glyph
            const int room = b->w() - Fl::box_dw(b->box()) - 6 - (glyph ? (b->labelsize() - 3) & -2 : 0);
            EXPECT_LE(drawn, b->labelsize());
            int tw = 0, th = 0;
            fl_font(b->labelfont(), drawn);
            fl_measure(b->label(), tw, th, 0);
            EXPECT_LE(tw, room);
            EXPECT_LE(th, b->h());
            // one size larger would not fit: the label is as large as the box allows
            if (drawn < b->labelsize()) {
                fl_font(b->labelfont(), drawn + 1);
                int w1 = 0, h1 = 0;
                fl_measure(b->label(), w1, h1, 0);
                EXPECT_GT(w1, room);
            }
        };
        for (const char* l : {"Show Calculations", "Show Profile", "Show Calculation", "Show Output",
                              "Inverse &Contrast", "Inverse &Contrast off", "Start movie", "Halt movie"})
            check(button, l);
        for (const char* l : {"Click here to use the local image statistics for display contrast",
                              "Click here to use the selected min/max values for display contrast",
                              "Click here to use the selected min/max values from the global density histogram",
                              "Click here to use the minimum/maximum density values of each image"})
            check(wide, l);
        for (const char* l : {"Select curve style", "Select curve color", "Select curve grid"}) check(menu, l, true);
        if (size == 14) {
            button->copy_label("Show Calculations");
            EXPECT_EQ(button->drawnLabelSize(), 14);   // the default size is kept where it fits
        }
        delete window;
        settle();
    }
}
