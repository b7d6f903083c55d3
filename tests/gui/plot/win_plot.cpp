// The plotting layer and the plot widget on screen: a line at the computed pixels, bars, each grid
// bit, each point style, clipping at the canvas edge, text anchors, the plot's Save decoded, and
// its pages made when first drawn.
#include "../shell/win_fixture.h"

#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_JPEG_Image.H>
#include <FL/fl_draw.H>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "plot/cartesian.h"
#include "plot/plot_widget.h"
#include "shell/globals.h"

using namespace wintest;

namespace {

// Three bytes per pixel, as fl_read_image delivers them. The defaulted comparison is exact, so a
// blended or anti-aliased pixel equals neither of the colours it was mixed from.
struct Rgb {
    unsigned char r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Resolves a colour index or a packed colour through FLTK's own table, so the expected value comes
// from the same place as the drawn one.
Rgb colourOf(Fl_Color c) {
    Rgb out{};
    Fl::get_color(c, out.r, out.g, out.b);
    return out;
}

// Draws a canvas with its axes into an offscreen of the window's size on a green ground and reads
// the pixels back.
class Sheet {
public:
    // The window must already be shown, because make_current needs its native window before an
    // offscreen can be created. Canvas and axes are drawn by direct calls rather than by a window
    // redraw, so the pixels are complete when the constructor returns.
    Sheet(Fl_Window* window, Ca_Canvas* canvas, std::vector<Ca_Axis_*> axes) : w_(window->w()), h_(window->h()) {
        window->make_current();
        Fl_Offscreen off = fl_create_offscreen(w_, h_);
        fl_begin_offscreen(off);
        // Lifts whatever clip region is in force. Only the canvas's own clipping is then left to
        // stop a line, and one that escapes shows up on the green ground.
        fl_push_no_clip();
        fl_color(FL_GREEN);
        fl_rectf(0, 0, w_, h_);
        canvas->draw();
        for (Ca_Axis_* a : axes) a->draw();
        fl_pop_clip();
        // With a null buffer fl_read_image allocates the array, which is why it is deleted below.
        // The read has to come before fl_end_offscreen, while the offscreen is still the drawing
        // target.
        uchar* read = fl_read_image(nullptr, 0, 0, w_, h_);
        fl_end_offscreen();
        fl_delete_offscreen(off);
        if (read != nullptr) pixels_.assign(read, read + static_cast<std::size_t>(w_) * h_ * 3);
        delete[] read;
    }
    Rgb at(int x, int y) const {
        // Rows follow each other without padding: in a window 400 wide, (22, 221) starts at byte
        // (221 * 400 + 22) * 3 = 265266. There is no range check, so the caller keeps x and y
        // inside the window; an x past the right edge would land in the next row.
        const std::size_t i = (static_cast<std::size_t>(y) * w_ + x) * 3;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }
    // Pixels of colour c in the box [x0, x1] × [y0, y1].
    int count(Rgb c, int x0, int y0, int x1, int y1) const {
        // Both ends of the box are included, so px - 1 to px + 1 covers three columns; a box whose
        // end lies before its start counts 0.
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += at(x, y) == c;
        return n;
    }
    // False when the read gave nothing back; at() and count() have no pixels to index then.
    bool ok() const { return !pixels_.empty(); }

private:
    int w_, h_;
    std::vector<unsigned char> pixels_;
};

// Widgets built between the window's constructor and end() become its children, so the raw
// pointers here own nothing and deleting the window frees them. Each test adds its drawables to
// the canvas and takes a Sheet after that; a Sheet is a snapshot and does not follow later
// changes.
class LayerTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        window_ = new Fl_Double_Window(400, 320, "plot layer");
        // Inner rectangle 200 × 200 pixels at (22, 22): world 0..10 on both axes.
        canvas_ = new Ca_Canvas(20, 20, 204, 204);
        // The axis starts at y = 224, the first row below the canvas (20 + 204), and has the
        // canvas's left edge and width, so that its positions line up with the canvas columns.
        xAxis_ = new Ca_X_Axis(20, 224, 204, 30);
        yAxis_ = new Ca_Y_Axis(-30, 20, 50, 204);
        // The casts give the list one element type; two different pointer types would not deduce.
        for (Ca_Axis_* a : {static_cast<Ca_Axis_*>(xAxis_), static_cast<Ca_Axis_*>(yAxis_)}) {
            a->minimum(0);
            a->maximum(10);
        }
        window_->end();
        window_->show();
        settle();
    }
    // Undoes SetUp in reverse: the window goes while the base fixture is still in place.
    void TearDown() override {
        delete window_;
        settle();
        DialogTest::TearDown();
    }
    // The y axis is not drawn. The tests still use it to turn world values into rows.
    Sheet sheet() { return Sheet(window_, canvas_, {xAxis_}); }
    Fl_Double_Window* window_ = nullptr;
    Ca_Canvas* canvas_ = nullptr;
    Ca_X_Axis* xAxis_ = nullptr;
    Ca_Y_Axis* yAxis_ = nullptr;
};

// Computed during static initialisation from FLTK's colour table, which needs no open display.
// Green is the ground of a Sheet, so a green pixel is one that nothing has drawn on, while white
// is the bare canvas.
const Rgb red = colourOf(FL_RED), white = colourOf(FL_WHITE), green = colourOf(FL_GREEN), black = colourOf(FL_BLACK);

}  // namespace

TEST_F(LayerTest, LineAtTheMappedPixelsAndClippedAtTheEdge) {
    canvas_->make_current();
    // A null first argument starts a new line; passing an earlier point joins the new one to it.
    // The four points therefore make two separate lines.
    auto* a = new Ca_LinePoint(nullptr, 0, 0, 1, FL_RED, CA_SIMPLE);
    new Ca_LinePoint(a, 10, 10, 1, FL_RED, CA_SIMPLE);
    auto* c = new Ca_LinePoint(nullptr, 5, 2, 1, FL_RED, CA_SIMPLE);
    new Ca_LinePoint(c, 30, 2, 1, FL_RED, CA_SIMPLE);   // leaves the canvas on the right
    const Sheet s = sheet();
    ASSERT_TRUE(s.ok());
    // The literal coordinates below rest on this mapping, hence the assertions. Ten world units
    // span 199 pixel steps, from the first inner pixel 22 to the last one 221, and y runs upwards
    // from 221.
    ASSERT_EQ(xAxis_->position(0), 22);
    ASSERT_EQ(xAxis_->position(10), 221);
    ASSERT_EQ(yAxis_->position(0), 221);
    EXPECT_EQ(s.at(22, 221), red);
    EXPECT_EQ(s.at(221, 22), red);
    // The box of 3 × 3 pixels absorbs rounding: 2.5 maps to 71.75 across and 171.25 down, and the
    // line may pass on either side of that.
    for (double v : {2.5, 5.0, 7.5}) {
        const int px = xAxis_->position(v), py = yAxis_->position(v);
        EXPECT_GE(s.count(red, px - 1, py - 1, px + 1, py + 1), 1) << v;
    }
    EXPECT_EQ(s.at(100, 60), white);
    const int y2 = yAxis_->position(2);
    // The line whose end is off the range still has to reach the last inner column; dropping the
    // whole segment because one end is outside would fail here.
    EXPECT_EQ(s.at(221, y2), red);
    // Column 224 is the first one right of the canvas (20 + 204), and the box runs over the full
    // window height.
    EXPECT_EQ(s.count(red, 224, 0, 399, 319), 0);   // nothing past the canvas
    EXPECT_EQ(s.at(300, y2), green);
}

TEST_F(LayerTest, FarAwayEndsDoNotFoldBack) {
    canvas_->make_current();
    // 2,000 canvas widths away: beyond the server's 16-bit coordinates.
    auto* a = new Ca_LinePoint(nullptr, 0, 5, 1, FL_RED, CA_SIMPLE);
    // World 20000 maps to pixel 22 + 20000 * 19.9 = 398022, while a signed 16-bit coordinate ends
    // at 32767.
    new Ca_LinePoint(a, 20000, 5, 1, FL_RED, CA_SIMPLE);
    new Ca_LinePoint(nullptr, 3300, 5.5, 1, FL_RED, CA_SQUARE, 8);   // a mark there
    // The left edge falls at 22 - 5000 * 19.9 = -99478, so the bar has to be cut to the canvas and
    // still fill it from the first inner column.
    new Ca_Bar(-5000, 2, 1, 2, FL_RED, FL_BLACK, 0);
    const Sheet s = sheet();
    const int y5 = yAxis_->position(5);
    // Ten samples, 20 pixels apart from 22 to 202, show that the line runs on across the canvas.
    for (int x = 22; x <= 221; x += 20) EXPECT_EQ(s.at(x, y5), red) << x;
    // A wrapped end would pull the line out of its row. The box stops two rows short of the line
    // so that the line itself is not counted.
    EXPECT_EQ(s.count(red, 22, 22, 221, y5 - 2), 0);
    // The mark at 3300 maps to pixel 65692, which cut to 16 bits is 156, a column inside the
    // canvas. Red in these rows would be that mark folded back.
    EXPECT_EQ(s.count(red, 22, yAxis_->position(5.5) - 5, 221, yAxis_->position(5.5) + 5), 0);
    const int yb = yAxis_->position(1.5);
    EXPECT_EQ(s.at(22, yb), red);
    EXPECT_EQ(s.at(xAxis_->position(2) - 1, yb), red);
    EXPECT_EQ(s.at(xAxis_->position(2) + 2, yb), white);
}

TEST_F(LayerTest, EachPointStyle) {
    canvas_->make_current();
    const int styles[] = {CA_NO_POINT, CA_ROUND, CA_SQUARE, CA_UP_TRIANGLE, CA_DOWN_TRIANGLE, CA_DIAMOND, CA_SIMPLE};
    // Every point starts its own line, so nothing joins them. They stand 1.3 units apart, about 26
    // pixels, which keeps the boxes of 13 pixels counted below from overlapping.
    for (int i = 0; i < 7; ++i) new Ca_LinePoint(nullptr, 1 + i * 1.3, 5, 1, FL_RED, styles[i], 10);
    // Dots only: two points without the line between them.
    auto* d = new Ca_LinePoint(nullptr, 2, 8, 1, FL_RED, CA_NO_LINE, 10);
    new Ca_LinePoint(d, 8, 8, 1, FL_RED, CA_NO_LINE, 10);
    const Sheet s = sheet();
    // Returns the red pixels around mark i and leaves its centre in X and Y. Some calls below
    // ignore the count and are made only to move X and Y to the next mark.
    auto box = [&](int i, int& X, int& Y) {
        X = xAxis_->position(1 + i * 1.3);
        Y = yAxis_->position(5);
        return s.count(red, X - 6, Y - 6, X + 6, Y + 6);
    };
    int X = 0, Y = 0;
    EXPECT_EQ(box(0, X, Y), 0);
    // Index 6 is CA_SIMPLE: a point with no neighbour to join leaves exactly one pixel, in spite
    // of the size 10 passed to it.
    EXPECT_EQ(box(6, X, Y), 1);
    EXPECT_EQ(s.at(X, Y), red);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_GT(box(i, X, Y), 20) << i;
        EXPECT_EQ(s.at(X, Y), red) << i;
    }
    box(2, X, Y);
    // A mark of size 10 reaches about 5 pixels from its centre, so (-4, -4) lies inside a square.
    // For a diamond the two offsets add up to 8 and for a circle (-5, -5) is about 7 away, so both
    // leave the ground showing.
    EXPECT_EQ(s.at(X - 4, Y - 4), red);     // a square fills its corners
    box(5, X, Y);
    EXPECT_NE(s.at(X - 4, Y - 4), red);     // a diamond does not
    box(1, X, Y);
    EXPECT_NE(s.at(X - 5, Y - 5), red);     // nor does a round mark
    box(3, X, Y);
    // Compares two rows near the bottom of the mark with two near the top, which tells the
    // triangles' direction without fixing their exact outline.
    EXPECT_GT(s.count(red, X - 5, Y + 3, X + 5, Y + 4), s.count(red, X - 5, Y - 4, X + 5, Y - 3));   // base below
    box(4, X, Y);
    EXPECT_LT(s.count(red, X - 5, Y + 3, X + 5, Y + 4), s.count(red, X - 5, Y - 4, X + 5, Y - 3));   // base above
    const int y8 = yAxis_->position(8);
    EXPECT_EQ(s.at(xAxis_->position(2), y8), red);
    EXPECT_EQ(s.at(xAxis_->position(8), y8), red);
    // World 3 and 7 are some 20 pixels from the dots' centres, clear of the marks, so red here
    // could only be a joining line.
    EXPECT_EQ(s.count(red, xAxis_->position(3), y8 - 1, xAxis_->position(7), y8 + 1), 0);
}

TEST_F(LayerTest, EachGridBitAndBars) {
    xAxis_->minimum(-10);
    yAxis_->minimum(-10);
    const auto ticks = caTicks(-10, 10, xAxis_->steps());
    // Indexed by tick level: 0 minor, 1 major, 2 labelled. The value 1e9 means not found yet, and
    // the assertions after the loop stop the test before such a value is turned into a pixel.
    double at[3] = {1e9, 1e9, 1e9};   // a tick of each level inside the canvas
    // Takes the first tick of each level with |value| < 9, which keeps the sampled columns away
    // from the canvas edge at -10 and 10.
    for (const CaTick& t : ticks)
        if (std::fabs(t.value) < 9 && at[t.level] == 1e9) at[t.level] = t.value;
    ASSERT_NE(at[0], 1e9);
    ASSERT_NE(at[1], 1e9) << xAxis_->steps().major << " " << xAxis_->steps().label;
    ASSERT_NE(at[2], 1e9);
    const int row = yAxis_->position(-7.3);
    // The grid bits and the colour expected at a tick of each level, white meaning no line. A bit
    // also covers the higher levels: minor alone colours all three, major colours major and
    // labelled ticks. Where two bits meet, the higher one decides, so minor with label gives 52,
    // 52, 42.
    struct Case { unsigned bits; Fl_Color minor, major, label; };
    const Case cases[] = {
        {0, FL_WHITE, FL_WHITE, FL_WHITE},
        {CA_MINOR_GRID, 52, 52, 52},
        {CA_MAJOR_GRID, FL_WHITE, 47, 47},
        {CA_LABEL_GRID, FL_WHITE, FL_WHITE, 42},
        {CA_MINOR_GRID | CA_LABEL_GRID, 52, 52, 42},
    };
    for (const Case& c : cases) {
        xAxis_->grid_visible(c.bits);
        // A new Sheet for each case starts from a fresh ground, so no grid line of the case before
        // can remain.
        const Sheet s = sheet();
        EXPECT_EQ(s.at(xAxis_->position(at[0]), row), colourOf(c.minor)) << c.bits;
        EXPECT_EQ(s.at(xAxis_->position(at[1]), row), colourOf(c.major)) << c.bits;
        EXPECT_EQ(s.at(xAxis_->position(at[2]), row), colourOf(c.label)) << c.bits;
    }
    // Grid lines off again, since one could cross the columns sampled beside the bars.
    xAxis_->grid_visible(0);
    canvas_->make_current();
    new Ca_Bar(2, 4, 0, 6, FL_RED, FL_BLACK, 0);
    // This bar goes from 0 down to -3, its second y below its first, and must be filled all the
    // same. Its last argument is 1, where the bar above has 0, and its border is sampled at x =
    // -4.
    new Ca_Bar(-4, -2, 0, -3, FL_RED, FL_BLACK, 1);
    const Sheet s = sheet();
    EXPECT_EQ(s.at(xAxis_->position(3), yAxis_->position(3)), red);
    EXPECT_EQ(s.at(xAxis_->position(4) + 2, yAxis_->position(3)), white);
    EXPECT_EQ(s.at(xAxis_->position(3), yAxis_->position(6) - 2), white);
    EXPECT_EQ(s.at(xAxis_->position(-3), yAxis_->position(-1.5)), red);
    EXPECT_EQ(s.at(xAxis_->position(-4), yAxis_->position(-1.5)), black);   // its border
}

TEST_F(LayerTest, TextAnchors) {
    canvas_->make_current();
    new Ca_Text(2, 8, "Left", FL_ALIGN_LEFT, FL_HELVETICA, 14, FL_RED);
    new Ca_Text(8, 2, "Right", FL_ALIGN_RIGHT, FL_HELVETICA, 14, FL_RED);
    const Sheet s = sheet();
    const int lx = xAxis_->position(2), ly = yAxis_->position(8);
    EXPECT_EQ(s.count(red, lx - 30, ly - 12, lx - 1, ly + 12), 0);
    // Only exact red counts. Smoothed glyph edges are mixed with white and do not match, so the
    // limit is kept low.
    EXPECT_GT(s.count(red, lx, ly - 12, lx + 40, ly + 12), 10);
    EXPECT_GT(s.count(red, lx, ly - 12, lx + 40, ly), 0);   // centred on the anchor's row
    EXPECT_GT(s.count(red, lx, ly, lx + 40, ly + 12), 0);
    const int rx = xAxis_->position(8), ry = yAxis_->position(2);
    // The mirror of the left case: the text ends at the anchor, and the columns after it stay
    // empty.
    EXPECT_EQ(s.count(red, rx + 1, ry - 12, rx + 40, ry + 12), 0);
    EXPECT_GT(s.count(red, rx - 40, ry - 12, rx, ry + 12), 10);
}

TEST_F(DialogTest, PlotSaveWritesThePageAndSaysWhenItCannot) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kx_win_plot_XXXXXX").string();
    // mkdtemp replaces the X characters in the string itself, so it needs the writable buffer, and
    // the path can be taken from it only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the plot reads it.
    std::ofstream(dir / "c.plt") << "Title\nV\nH\n0 0 1\n10 1 1\n";
    auto* window = new Fl_Double_Window(500, 400, "plot save");
    std::vector<int> styles{CA_SIMPLE};
    auto* plot = new KorvexPlot(0, 0, 500, 400, nullptr, nullptr, 0, nullptr, (dir / "c.plt").c_str(), nullptr, nullptr,
                                0, 0, false, true, 0, {FL_RED}, styles, 0, 0, 0, 0, 0, nullptr, false, nullptr, nullptr,
                                nullptr, 1, false, false, false, false, 0, 0, 0, 0, false, false, 4.0);
    window->end();
    window->show();
    settle();
    // The chooser's proposed name is built from iPrefix, giving proj_plot.jpg. These globals
    // outlive the test and are cleared at its end.
    iCWD = dir.string();
    iPrefix = "proj";
    dialogs_.chosen.push_back({(dir / "page.jpg").string()});
    KorvexPlot::save_cb2(plot);
    ASSERT_EQ(dialogs_.choosers.size(), 1u);
    EXPECT_EQ(dialogs_.choosers[0].proposedName, "proj_plot.jpg");
    EXPECT_EQ(dialogs_.choosers[0].title, "KORVEX File Chooser");
    EXPECT_TRUE(dialogs_.alerts.empty());
    Fl_JPEG_Image jpeg((dir / "page.jpg").c_str());
    // The size is asserted because the pixel index below uses a fixed row of 500 pixels of three
    // bytes.
    ASSERT_EQ(jpeg.w(), 500);
    ASSERT_EQ(jpeg.h(), 400);
    // The red curve runs from the lower left to the upper right of the canvas.
    const auto* rgb = reinterpret_cast<const unsigned char*>(jpeg.data()[0]);
    // The first column of the data file is the vertical value and the second the horizontal one,
    // so the curve from (0, 0) to (1, 10) passes through (0.5, 5). The plot sits at (0, 0) in its
    // window, so its positions are also pixels of the page.
    const int x = plot->xAxis->position(0.5), y = plot->yAxis->position(5);
    int reddish = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const unsigned char* p = rgb + ((y + dy) * 500 + x + dx) * 3;
            reddish += p[0] > p[1] + 50 && p[0] > p[2] + 50;   // red, whatever the chroma subsampling left
        }
    EXPECT_GT(reddish, 0);
    // A name that cannot be created is said so.
    dialogs_.chosen.push_back({(dir / "missing" / "page.jpg").string()});
    KorvexPlot::save_cb2(plot);
    // The whole list is compared, so the failed save reports exactly once.
    EXPECT_EQ(dialogs_.alerts, (std::vector<std::string>{"File not created."}));
    delete window;
    settle();
    iCWD.clear();
    iPrefix.clear();
    std::filesystem::remove_all(dir);
}

namespace {

// Text inputs bound to a plot, in a shown window: the title typed renames the page shown (and no
// other), a page stepped to with the counter's arrows puts its own texts into the inputs, and once
// the plot is gone, typing into the title is harmless.
TEST_F(DialogTest, BoundInputsFollowTypingAndTheCounter) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kx_win_bound_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    std::ofstream(dir / "a.plt") << "Title one\nV one\nH one\n1 0 1\n2 1 1\nTitle two\nV two\nH two\n3 0 1\n4 1 1\n";
    auto* window = new Fl_Double_Window(700, 560, "bound inputs");
    // The inputs lie below the 400 rows of the plot, where it cannot cover them.
    auto* title = new Fl_Input(10, 450, 300, 25);
    auto* horizontal = new Fl_Input(10, 480, 300, 25);
    auto* vertical = new Fl_Input(10, 510, 300, 25);
    std::vector<int> styles{CA_SIMPLE};
    auto* plot = new KorvexPlot(0, 0, 600, 400, nullptr, nullptr, 0, "X", (dir / "a.plt").c_str(), nullptr, nullptr, 0, 0,
                                false, true, 0, {FL_RED}, styles, 0, 0, 0, 0, 0, "Y", true, title, horizontal, vertical, 2,
                                false, false, false, false, 0, 0, 0, 0, false, false, 4.0);
    window->end();
    window->show();
    ASSERT_TRUE(waitDrawn(window));
    // The plot was asked for page 2, counted from 1 like the counter; currentPlot and the vectors
    // count from 0.
    ASSERT_EQ(plot->currentPlot, 1);
    EXPECT_STREQ(title->value(), "Title two");
    ASSERT_TRUE(typeOver(window, title, "Renamed"));
    // A typed title has to arrive both in the plot's data and in the text drawn on the page, and
    // the other page's title must stay as it was.
    EXPECT_EQ(plot->data->titles[1], "Renamed");
    EXPECT_STREQ(plot->plotGroups[1]->titleText.text, "Renamed");
    EXPECT_EQ(plot->data->titles[0], "Title one");
    ASSERT_TRUE(stepCounterTo(plot->counter, 1));
    EXPECT_EQ(plot->currentPlot, 0);
    EXPECT_STREQ(title->value(), "Title one");
    // In the file the vertical label comes before the horizontal one, while the plot takes the
    // horizontal input first; this shows the texts are not swapped.
    EXPECT_STREQ(vertical->value(), "V one");
    // the arrows stop at the last page
    clickCounterArrow(plot->counter, true);
    // The first click moves from 1 to 2, and this second one finds no further page and leaves the
    // counter at 2.
    clickCounterArrow(plot->counter, true);
    EXPECT_EQ(plot->counter->value(), 2);
    EXPECT_EQ(plot->currentPlot, 1);
    // The plot goes first while the inputs stay in the window, so the typing below reaches inputs
    // whose plot no longer exists.
    window->remove(plot);
    delete plot;
    ASSERT_TRUE(typeOver(window, title, "after"));
    delete window;
    settle();
    std::filesystem::remove_all(dir);
}

// The curves of a page are made when the page is first drawn: the page shown at once, another
// when the counter brings it up.
TEST_F(DialogTest, APageIsMadeWhenItIsFirstDrawn) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kx_win_pages_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    std::ofstream(dir / "p.plt") << "A\nV\nH\n0 0 1\n10 1 1\nB\nV\nH\n10 0 1\n0 1 1\nC\nV\nH\n5 0 1\n5 1 1\n";
    auto* window = new Fl_Double_Window(500, 400, "plot pages");
    std::vector<int> styles{CA_SIMPLE};
    auto* plot = new KorvexPlot(0, 0, 500, 400, nullptr, nullptr, 0, nullptr, (dir / "p.plt").c_str(), nullptr, nullptr,
                                0, 0, false, true, 0, {FL_RED}, styles, 0, 0, 0, 0, 0, nullptr, false, nullptr, nullptr,
                                nullptr, 1, false, false, false, false, 0, 0, 0, 0, false, false, 4.0);
    window->end();
    ASSERT_EQ(plot->plotGroups.size(), 3u);
    // Finds the page's canvas among its group's children and reports whether its curves exist. A
    // page without a canvas also gives false, so a false result alone does not prove that the
    // canvas is waiting.
    const auto made = [plot](std::size_t page) {
        KorvexPlotGroup* g = plot->plotGroups[page];
        for (int i = 0; i < g->children(); ++i)
            if (auto* c = dynamic_cast<Ca_Canvas*>(g->child(i))) return !c->deferred();
        return false;
    };
    window->show();
    EXPECT_TRUE(waitFor([&] { return made(0); }));
    EXPECT_FALSE(made(1));
    EXPECT_FALSE(made(2));
    ASSERT_TRUE(stepCounterTo(plot->counter, 3));
    EXPECT_TRUE(waitFor([&] { return made(2); }));
    // The counter has passed from page 1 to page 3, and the page between must still be unmade: it
    // was stepped over without being drawn.
    EXPECT_FALSE(made(1));
    delete window;
    settle();
    std::filesystem::remove_all(dir);
}

// Every tick label of a histogram is drawn whole inside the plot's frame, the last one of the
// horizontal axis too (a range whose labels are wide against the frame's right margin).
TEST_F(DialogTest, TheTickLabelsStandWholeInsideThePlotsFrame) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kx_win_labels_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    // Ranges shifted in small steps, so that a labelled tick falls at each end in some of them.
    for (int shift = 0; shift < 12; ++shift) {
        // Adds the shift to every failure message below, since all rounds share the same lines.
        SCOPED_TRACE(shift);
        {
            // The inner block closes the stream, so the data is on disk before the plot opens the
            // file.
            std::ofstream plt(dir / "h.plt");
            plt << "Histogram\nV\nH\n";
            // Heights repeat 1, 2, 3 over eleven bins. The horizontal values run from 0.329 to
            // 0.333 at shift 0 and from 0.3301 to 0.3341 at shift 11.
            for (int i = 0; i <= 10; ++i) plt << 1 + i % 3 << " " << 0.329 + 0.0001 * shift + 0.0004 * i << " 1\n";
        }
        auto* window = new Fl_Double_Window(700, 640, "plot labels");
        std::vector<int> noStyles;
        auto* plot = new KorvexPlot(60, 40, 520, 520, nullptr, nullptr, 56, nullptr, (dir / "h.plt").c_str(), "%g",
                                    "%5.5g", 0.0, 0.0, true, false, 0, {}, noStyles, 0, 0.0, 0.0, 0.0, 0.0, nullptr,
                                    false, nullptr, nullptr, nullptr, 1, true, false, false, false, 0.0, 0.0, 0.0, 0.0,
                                    false, false, 4.0);
        window->end();
        window->show();
        ASSERT_TRUE(waitDrawn(window));
        ASSERT_NE(plot->frameBox, nullptr);
        const Fl_Box* f = plot->frameBox;
        // box_dx is the left border and box_dw both borders together, so the right border is their
        // difference: with 2 and 4 the inside ends 2 pixels before the outer edge.
        const int left = f->x() + Fl::box_dx(f->box());
        const int right = f->x() + f->w() - (Fl::box_dw(f->box()) - Fl::box_dx(f->box()));
        const int top = f->y() + Fl::box_dy(f->box());
        const int bottom = f->y() + f->h() - (Fl::box_dh(f->box()) - Fl::box_dy(f->box()));
        for (const Ca_Axis_* axis : {static_cast<const Ca_Axis_*>(plot->xAxis), static_cast<const Ca_Axis_*>(plot->yAxis)}) {
            // With no recorded labels the loop below would check nothing and pass. The labels are
            // those of the last drawing, which is why the test waits for the window to be drawn.
            ASSERT_FALSE(axis->drawn_labels().empty());
            for (const Ca_Axis_::LabelBox& b : axis->drawn_labels()) {
                EXPECT_GE(b.x, left);
                // b.x + b.w is the first column after the label and right the first after the
                // inside, so equality still means the label fits.
                EXPECT_LE(b.x + b.w, right) << "label at " << b.x << " of width " << b.w;
                EXPECT_GE(b.y, top);
                EXPECT_LE(b.y + b.h, bottom);
            }
        }
        delete window;
        settle();
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
