// Tabs whose row wraps, in a shown window: labels too wide for one row take more rows at their
// size, a click on any tab's label selects it and draws it there as the selected one, and the tab
// groups lie below the rows as these come and go.
#include "win_fixture.h"

#include "shell/widgets.h"
#include "shell/wrapped_tabs.h"

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

#include <string>
#include <vector>

using namespace wintest;

namespace {

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

Box boxOf(WrappedTabs* tabs, Fl_Widget* tab) {
    Box b;
    EXPECT_TRUE(tabs->tabBox(tab, b.x, b.y, b.w, b.h)) << tab->label();
    return b;
}

// The colour the window shows at (x, y), after the pending drawing is done.
Fl_Color shownAt(Fl_Window* window, int x, int y) {
    Fl::flush();
    settle();
    window->make_current();
    unsigned char rgb[3] = {0, 0, 0};
    fl_read_image(rgb, x, y, 1, 1);
    return fl_rgb_color(rgb[0], rgb[1], rgb[2]);
}

class WrappedTabsTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        window = new Fl_Double_Window(320, 300, "wrapped tabs");
        tabs = new WrappedTabs(10, 10, 300, 280);
        tabs->box(FL_DOWN_BOX);
        tabs->selection_color(FL_WHITE);
        for (const char* text : {"Input particles", "MSA eigenimages", "All classes", "Best classes",
                                 "Filtered classes", "Final class averages"}) {
            auto* g = new Fl_Group(10, 35, 300, 255, text);
            g->labelsize(18);
            g->end();
            groups.push_back(g);
        }
        tabs->end();
        tabs->callback([](Fl_Widget*, void* calls) { ++*static_cast<int*>(calls); }, &calls);
        window->end();
        window->show();
        ASSERT_TRUE(waitDrawn(window));
        fitTabLabels(tabs);   // as the pages fit their tabs: these keep their size and wrap
        settle();
    }
    void TearDown() override {
        delete window;
        settle();
        DialogTest::TearDown();
    }
    Fl_Double_Window* window = nullptr;
    WrappedTabs* tabs = nullptr;
    std::vector<Fl_Group*> groups;
    int calls = 0;
};

TEST_F(WrappedTabsTest, EveryTabKeepsItsLabelInARowOfItsOwnPlaceAndIsSelectedByAClick) {
    ASSERT_GT(tabs->rows(), 1);
    EXPECT_LE(tabRowWidth(tabs), tabs->w());
    const int top = tabs->y() + tabs->rows() * tabs->rowHeight();
    for (std::size_t i = 0; i < groups.size(); ++i) {
        Fl_Group* g = groups[i];
        SCOPED_TRACE(g->label());
        EXPECT_EQ(g->labelsize(), 18);
        const Box b = boxOf(tabs, g);
        int lw = 0, lh = 0;
        g->measure_label(lw, lh);
        EXPECT_GE(b.w, lw);
        EXPECT_GE(b.h, lh);
        EXPECT_GE(b.x, tabs->x());
        EXPECT_LE(b.x + b.w, tabs->x() + tabs->w());
        EXPECT_LE(b.y + b.h, top);
        for (std::size_t k = 0; k < i; ++k) {
            const Box o = boxOf(tabs, groups[k]);
            EXPECT_FALSE(b.x < o.x + o.w && o.x < b.x + b.w && b.y < o.y + o.h && o.y < b.y + b.h) << groups[k]->label();
        }
        EXPECT_EQ(g->y(), top);
        EXPECT_EQ(g->y() + g->h(), tabs->y() + tabs->h());
    }
    // from the last tab back to the first, so that every click changes the selection
    for (std::size_t n = groups.size(); n-- > 0;) {
        Fl_Group* g = groups[n];
        SCOPED_TRACE(g->label());
        const int before = calls;
        ASSERT_TRUE(clickTab(tabs, g));
        settle();
        EXPECT_EQ(tabs->value(), g);
        EXPECT_EQ(calls, before + 1);
        EXPECT_TRUE(g->visible());
        for (Fl_Group* other : groups)
            EXPECT_EQ(other->visible() != 0, other == g) << other->label();
        // drawn as the selected tab where it was clicked: its margin in the selection colour
        const Box b = boxOf(tabs, g);
        EXPECT_EQ(shownAt(window, b.x + 4, b.y + b.h / 2), fl_rgb_color(255, 255, 255));
        if (n + 1 < groups.size()) {
            const Box o = boxOf(tabs, groups[n + 1]);
            EXPECT_NE(shownAt(window, o.x + 4, o.y + o.h / 2), fl_rgb_color(255, 255, 255)) << groups[n + 1]->label();
        }
    }
    // a click on the rows beside the last tab selects nothing
    const Box last = boxOf(tabs, groups.back());
    if (last.x + last.w + 6 < tabs->x() + tabs->w()) {
        const int before = calls;
        clickAt(window, last.x + last.w + 4, last.y + last.h / 2);
        settle();
        EXPECT_EQ(calls, before);
        EXPECT_EQ(tabs->value(), groups.front());
    }
}

TEST_F(WrappedTabsTest, TheTabGroupsTakeTheRoomOfRowsNoLongerNeeded) {
    const int rows = tabs->rows();
    ASSERT_GT(rows, 1);
    for (std::size_t i = 1; i < groups.size(); ++i) tabs->remove(groups[i]);
    fitTabLabels(tabs);
    settle();
    EXPECT_EQ(tabs->rows(), 1);
    EXPECT_EQ(groups[0]->y(), tabs->y() + tabs->rowHeight());
    // and back: the rows return, also when only the drawing sees the change
    for (std::size_t i = 1; i < groups.size(); ++i) tabs->add(groups[i]);
    tabs->redraw();
    settle();
    EXPECT_EQ(tabs->rows(), rows);
    EXPECT_EQ(groups[0]->y(), tabs->y() + rows * tabs->rowHeight());
    ASSERT_TRUE(clickTab(tabs, groups.back()));
    settle();
    EXPECT_EQ(tabs->value(), groups.back());
}

}  // namespace

// A label wider than the whole row (a narrow pane) is drawn smaller until it fits there; the
// labels that fit a row keep their size.
TEST_F(WrappedTabsTest, ALabelWiderThanTheRowIsDrawnSmallerToFitIt) {
    tabs->resize(tabs->x(), tabs->y(), 150, tabs->h());
    fitTabLabels(tabs);
    settle();
    for (Fl_Group* g : groups) {
        SCOPED_TRACE(g->label());
        const Box b = boxOf(tabs, g);
        EXPECT_LE(b.x + b.w, tabs->x() + tabs->w());
        int lw = 0, lh = 0;
        g->measure_label(lw, lh);
        EXPECT_GE(b.w, lw);
    }
    EXPECT_EQ(groups[2]->labelsize(), 18);   // "All classes"
    EXPECT_LT(groups.back()->labelsize(), 18);   // "Final class averages"
}
