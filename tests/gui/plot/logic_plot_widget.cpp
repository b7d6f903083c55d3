// The plot widget built from small PLT files, without drawing: pages, curves, power-of-ten texts,
// bars, ranges, the first page, bound text inputs, the quiet flag and the marker lines.
#include <gtest/gtest.h>

#include <FL/Fl_Counter.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>

#include "plot/plot_widget.h"
#include "shell/dialogs.h"

namespace {

class Alerts : public DialogLayer {
public:
    std::vector<std::string> alerts;
    void alert(const std::string& message) override { alerts.push_back(message); }
};

class PlotWidget : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kx_plotw_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        setDialogLayer(&alerts_);
        holder_ = std::make_unique<Fl_Group>(0, 0, 800, 600);
        holder_->end();
    }
    void TearDown() override {
        holder_.reset();
        setDialogLayer(nullptr);
        std::filesystem::remove_all(dir_);
    }
    std::string write(const std::string& name, const std::string& body) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << body;
        return path;
    }
    struct Options {
        bool bars = false, fromFile = false, power = false, quiet = false;
        int first = 1;
        std::vector<unsigned> colours{FL_RED, FL_BLUE};
        std::vector<int> styles{CA_SIMPLE, CA_SQUARE};
        Fl_Input *title = nullptr, *horizontal = nullptr, *vertical = nullptr;
    };
    KorvexPlot* build(const std::string& file, Options o) {
        holder_->begin();
        styles_ = o.styles;
        auto* plot = new KorvexPlot(0, 0, 600, 400, nullptr, nullptr, 0, "X", file.c_str(), nullptr, nullptr, 0, 0, o.bars,
                                    true, 0, o.colours, styles_, 0, 0, 0, 0, 0, "Y", o.fromFile, o.title, o.horizontal,
                                    o.vertical, o.first, o.power, o.quiet, false, false, 0, 0, 0, 0, false, false, 4.0);
        holder_->end();
        return plot;
    }
    static std::vector<Ca_LinePoint*> curvePoints(KorvexPlotGroup* page) {
        std::vector<Ca_LinePoint*> points;
        for (int i = 0; i < page->children(); ++i) {
            if (auto* c = dynamic_cast<Ca_Canvas*>(page->child(i))) {
                for (Ca_Object* o : c->objects()) {
                    auto* p = dynamic_cast<Ca_LinePoint*>(o);
                    if (p != nullptr && p->lineWidth == 1 && p->color != FL_BLACK) points.push_back(p);
                }
            }
        }
        return points;
    }
    std::filesystem::path dir_;
    Alerts alerts_;
    std::unique_ptr<Fl_Group> holder_;
    std::vector<int> styles_;
};

const char* twoPages = "Title one\nV one\nH one\n1 0 1\n2 1 1\n5 0 3\n6 1 3\nTitle two\nV two\nH two\n3 0 1\n4 1 1\n";

TEST_F(PlotWidget, PagesCurvesColoursAndStyles) {
    KorvexPlot* plot = build(write("a.plt", twoPages), {});
    EXPECT_TRUE(alerts_.alerts.empty());
    ASSERT_EQ(plot->plotGroups.size(), 2u);
    EXPECT_TRUE(plot->counter->visible());
    EXPECT_EQ(plot->counter->maximum(), 2);
    EXPECT_TRUE(plot->plotGroups[0]->visible());
    EXPECT_FALSE(plot->plotGroups[1]->visible());
    // Page 0: curve 1 red and simple, curve 3 (third entry: back to the first) red too; curve 2 is absent.
    auto page0 = curvePoints(plot->plotGroups[0]);
    ASSERT_EQ(page0.size(), 4u);
    EXPECT_EQ(page0[0]->previous(), nullptr);
    EXPECT_EQ(page0[1]->previous(), page0[0]);
    EXPECT_EQ(page0[2]->previous(), nullptr);   // each curve is a line of its own
    EXPECT_EQ(page0[2]->style, CA_SIMPLE);
    EXPECT_EQ(page0[2]->y, 5);
    EXPECT_EQ(curvePoints(plot->plotGroups[1]).size(), 2u);
    // Margins of 2 %: x 0..1 and y 1..6.
    EXPECT_DOUBLE_EQ(plot->xMin, -0.02);
    EXPECT_DOUBLE_EQ(plot->xMax, 1.02);
    EXPECT_DOUBLE_EQ(plot->yMin, 1 - 0.1);
    EXPECT_DOUBLE_EQ(plot->yMax, 6 + 0.1);
    // Curve 2 takes the second style and colour even when curve 1 is absent.
    KorvexPlot* second = build(write("b.plt", "T\nV\nH\n1 0 2\n2 1 2\n"), {});
    auto points = curvePoints(second->plotGroups[0]);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0]->color, static_cast<Fl_Color>(FL_BLUE));
    EXPECT_EQ(points[0]->style, CA_SQUARE);
    EXPECT_FALSE(second->counter->visible());
    // A flat curve at one abscissa: both ranges opened around their value, then the margins.
    KorvexPlot* flat = build(write("flat.plt", "T\nV\nH\n1 2 1\n1 2 1\n"), {});
    EXPECT_DOUBLE_EQ(flat->xMin, 2 - 0.2 - 0.008);
    EXPECT_DOUBLE_EQ(flat->xMax, 2 + 0.2 + 0.008);
    EXPECT_DOUBLE_EQ(flat->yMin, 1 - 0.1 - 0.004);
    EXPECT_DOUBLE_EQ(flat->yMax, 1 + 0.1 + 0.004);
}

TEST_F(PlotWidget, PowerOfTenTextsAndBars) {
    std::string body = "T\nV\nH\n";
    for (int i = 0; i <= 100; ++i) body += std::to_string(i % 7) + " " + std::to_string(i * 25) + " 1\n";
    Fl_Input title(0, 450, 100, 20), horizontal(0, 480, 100, 20), vertical(0, 510, 100, 20);
    Options o;
    o.power = o.fromFile = true;
    o.title = &title;
    o.horizontal = &horizontal;
    o.vertical = &vertical;
    KorvexPlot* plot = build(write("big.plt", body), o);
    EXPECT_DOUBLE_EQ(plot->MaxX(), 2.5);
    EXPECT_DOUBLE_EQ(plot->xFactor, 0.001);
    EXPECT_STREQ(horizontal.value(), "H (x 1.000)");
    EXPECT_STREQ(vertical.value(), "V");   // 0..6 is not scaled
    EXPECT_EQ(plot->yFactor, 1);

    // 100 bars over an x range of 50: bars 0.4 wide, 5 added on each side.
    std::string bars = "T\nV\nH\n";
    for (int i = 0; i < 100; ++i) bars += "3 " + std::to_string(i * 50.0 / 99.0) + " 1\n";
    Options b;
    b.bars = true;
    KorvexPlot* histogram = build(write("hist.plt", bars), b);
    EXPECT_EQ(histogram->barCount, 100);
    EXPECT_NEAR(histogram->xMin, -5, 1e-5);
    EXPECT_NEAR(histogram->xMax, 55, 1e-5);
    int found = 0;
    for (Ca_Object* obj : histogram->canvas->objects()) {
        if (auto* bar = dynamic_cast<Ca_Bar*>(obj)) {
            EXPECT_NEAR(bar->x2 - bar->x1, 0.4, 1e-6);
            EXPECT_EQ(bar->y1, 0);
            EXPECT_EQ(bar->y2, 3);
            ++found;
        }
    }
    EXPECT_EQ(found, 100);
}

TEST_F(PlotWidget, FirstPageBoundInputsAndMissingTexts) {
    Fl_Input title(0, 450, 100, 20), horizontal(0, 480, 100, 20), vertical(0, 510, 100, 20);
    Options o;
    o.fromFile = true;
    o.first = 2;
    o.title = &title;
    o.horizontal = &horizontal;
    o.vertical = &vertical;
    KorvexPlot* plot = build(write("a.plt", twoPages), o);
    EXPECT_EQ(plot->counter->value(), 2);
    EXPECT_EQ(plot->currentPlot, 1);
    EXPECT_TRUE(plot->plotGroups[1]->visible());
    EXPECT_FALSE(plot->plotGroups[0]->visible());
    EXPECT_STREQ(title.value(), "Title two");
    // (Typing into the bound inputs and the counter's arrows: the window tests of the plot.)
    // A counter value beyond the pages, which only a caller can set (the arrows stop at the last
    // page), shows the last one.
    plot->counter->value(9);
    plot->counter->do_callback();
    EXPECT_EQ(plot->currentPlot, 1);
    // A second run of only one text line: the page's other texts are empty, not read past a list.
    KorvexPlot* shortTexts = build(write("c.plt", "T\nV\nH\n1 0 1\nonly\n2 1 1\n"), o);
    ASSERT_EQ(shortTexts->plotGroups.size(), 2u);
    EXPECT_STREQ(shortTexts->plotGroups[1]->titleText.text, "only");
    EXPECT_STREQ(shortTexts->plotGroups[1]->horizontalText.text, "");
    delete plot;
    delete shortTexts;
}

TEST_F(PlotWidget, NoCurvesQuietOrAlerted) {
    const std::string empty = write("empty.plt", "T\nV\nH\ntext only\n");
    Options quiet;
    quiet.quiet = true;
    errno = 0;
    KorvexPlot* q = build(empty, quiet);
    EXPECT_EQ(errno, 1);
    EXPECT_TRUE(alerts_.alerts.empty());
    EXPECT_TRUE(q->plotGroups.empty());
    EXPECT_EQ(q->MaxX(), 0);
    build(empty, {});
    ASSERT_EQ(alerts_.alerts.size(), 1u);
    EXPECT_EQ(alerts_.alerts[0], "**ERROR: No curves found in plot file " + empty + "\n");
    alerts_.alerts.clear();
    const std::string two = write("two.plt", "a\nb\n");
    build(two, {});
    ASSERT_EQ(alerts_.alerts.size(), 1u);   // the reader's own alert, with the reason, and no other
    EXPECT_EQ(alerts_.alerts[0], "Short plot file: " + two);
}

TEST_F(PlotWidget, MarkerLineIsOwnedByItsEnd) {
    KorvexPlot* plot = build(write("a.plt", twoPages), {});
    const std::size_t before = plot->canvas->objects().size();
    Fl_Group* const current = Fl_Group::current();
    Ca_LinePoint* marker = plot->addXMarker(plot, 0.5, FL_RED);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(Fl_Group::current(), current);   // the plot is not left open for later widgets
    ASSERT_EQ(plot->canvas->objects().size(), before + 2);
    ASSERT_NE(marker->previous(), nullptr);
    EXPECT_EQ(marker->previous()->y, plot->yMin);
    EXPECT_EQ(marker->y, plot->yMax);
    EXPECT_EQ(marker->style, CA_SIMPLE);
    delete marker;
    EXPECT_EQ(plot->canvas->objects().size(), before);
    // Deleting a point inside a line unlinks its successor.
    Ca_Canvas canvas(0, 0, 10, 10);
    auto* a = new Ca_LinePoint(nullptr, 0, 0);
    auto* b = new Ca_LinePoint(a, 1, 1);
    delete a;
    EXPECT_EQ(b->previous(), nullptr);
    EXPECT_EQ(canvas.objects().size(), 1u);
}

TEST_F(PlotWidget, PointsOfAPageAreMadeWhenFirstNeeded) {
    std::string body = "T\nV\nH\n";
    for (int page = 0; page < 3; ++page) {
        if (page > 0) body += "T\nV\nH\n";
        for (int i = 0; i < 5; ++i) body += std::to_string(page * 10 + i) + " " + std::to_string(i) + " 1\n";
        for (int i = 0; i < 3; ++i) body += std::to_string(-i) + " " + std::to_string(i) + " 2\n";
    }
    KorvexPlot* plot = build(write("three.plt", body), {});
    ASSERT_EQ(plot->plotGroups.size(), 3u);
    const auto canvasOf = [](KorvexPlotGroup* page) -> Ca_Canvas* {
        for (int i = 0; i < page->children(); ++i)
            if (auto* c = dynamic_cast<Ca_Canvas*>(page->child(i))) return c;
        return nullptr;
    };
    for (KorvexPlotGroup* page : plot->plotGroups) ASSERT_TRUE(canvasOf(page)->deferred());
    // A marker on a page not yet made comes after its curves, as when they were made at once.
    Ca_Canvas* last = canvasOf(plot->plotGroups[2]);
    ASSERT_EQ(last, plot->canvas);
    Ca_LinePoint* marker = plot->addXMarker(plot, 2, FL_GREEN);
    EXPECT_FALSE(last->deferred());
    ASSERT_EQ(last->objects().back(), marker);
    EXPECT_TRUE(canvasOf(plot->plotGroups[1])->deferred());
    // Each curve one line of its own, in the file's order and its curve's look.
    const std::vector<Ca_LinePoint*> points = curvePoints(plot->plotGroups[1]);
    EXPECT_FALSE(canvasOf(plot->plotGroups[1])->deferred());
    ASSERT_EQ(points.size(), 8u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i]->previous(), i == 0 || i == 5 ? nullptr : points[i - 1]) << i;
        EXPECT_EQ(points[i]->color, static_cast<Fl_Color>(i < 5 ? FL_RED : FL_BLUE)) << i;
        EXPECT_EQ(points[i]->style, i < 5 ? CA_SIMPLE : CA_SQUARE) << i;
        EXPECT_EQ(points[i]->y, i < 5 ? 10.0 + static_cast<double>(i) : -static_cast<double>(i - 5)) << i;
    }
    // A plot deleted with pages never made leaves nothing behind.
    delete marker;
    delete plot;
}

TEST_F(PlotWidget, LinesMadeInOneBlockBelongToTheirCanvas) {
    Ca_Canvas canvas(0, 0, 100, 100);
    auto* single = new Ca_LinePoint(nullptr, 0, 0);
    CaLineLook red, blue;
    red.color = FL_RED;
    blue.color = FL_BLUE;
    blue.style = CA_ROUND;
    Ca_LinePoint* end = canvas.addLines({3, 5}, {red, blue}, [](std::size_t i, double& x, double& y) {
        x = static_cast<double>(i);
        y = 2.0 * static_cast<double>(i);
    });
    auto* after = new Ca_LinePoint(end, 9, 9);
    ASSERT_EQ(canvas.objects().size(), 7u);
    std::vector<Ca_LinePoint*> line;
    for (std::size_t i = 1; i < 6; ++i) line.push_back(dynamic_cast<Ca_LinePoint*>(canvas.objects()[i]));
    EXPECT_EQ(end, line[4]);
    EXPECT_EQ(line[0]->previous(), nullptr);
    EXPECT_EQ(line[2]->previous(), line[1]);
    EXPECT_EQ(line[3]->previous(), nullptr);   // the second line starts afresh
    EXPECT_EQ(line[4]->color, static_cast<Fl_Color>(FL_BLUE));
    EXPECT_EQ(line[4]->style, CA_ROUND);
    EXPECT_EQ(line[2]->y, 4);
    // Points made one by one still go one by one, unlinking what follows them.
    delete single;
    delete after;
    EXPECT_EQ(canvas.objects().size(), 5u);
    canvas.clear();
    EXPECT_TRUE(canvas.objects().empty());
    EXPECT_EQ(canvas.addLines({}, {}, [](std::size_t, double&, double&) {}), nullptr);
    // The canvas frees a block it still holds.
    canvas.addLines({2}, {red}, [](std::size_t i, double& x, double& y) { x = y = static_cast<double>(i); });
}

}  // namespace
