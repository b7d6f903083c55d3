/*
 * Builds a plot of one or more pages from a data file and keeps it in step with input fields and a
 * page counter. The constructor reads the points, scales them, settles one pair of axis ranges for
 * all pages and makes a group with canvas and axes per page; the curves follow later through a
 * deferred callback. The page groups hold bare pointers into strings owned by the plot, so these
 * must outlive the pages, and whoever changes a string must renew its pointer. Drawing passes
 * through an offscreen buffer, which the JPEG export reads back.
 */
#include "plot/plot_widget.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Input.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <numeric>

#include "plot/plot_math.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/offscreen_draw.h"
#include "viewers/foreign_pictures.h"

namespace {
// Inputs bound to a plot are watched, so that neither side is left pointing at a deleted other.
struct BoundInputs {
    // A null pointer means that the plot never bound this input; a tracker whose widget() is null
    // means that the input has been deleted since.
    std::unique_ptr<Fl_Widget_Tracker> title, horizontal, vertical;
};
// One table for all plots, keyed by address. The destructor has to erase its entry: a later plot
// at the same address would otherwise inherit the old trackers.
std::vector<std::pair<const KorvexPlot*, BoundInputs>>& boundInputs() {
    static std::vector<std::pair<const KorvexPlot*, BoundInputs>> all;
    return all;
}
// Finds the plot's entry or appends an empty one. The reference points into a vector, so it must
// not be kept across a call that may add or erase an entry.
BoundInputs& boundFor(const KorvexPlot* plot) {
    for (auto& entry : boundInputs()) {
        if (entry.first == plot) return entry.second;
    }
    boundInputs().emplace_back(plot, BoundInputs{});
    return boundInputs().back().second;
}
// Takes the place of a text callback once its plot is gone, so that typing in the surviving input
// does nothing.
void unbound_cb(Fl_Widget*, void*) {}
}  // namespace

// ---- one page ----

KorvexPlotGroup::KorvexPlotGroup(int x, int y, int w, int h, const char* label)
    : Fl_Group(x, y, w, h, label), groupX(x), groupY(y), groupW(w), groupH(h) {}

KorvexPlotGroup::~KorvexPlotGroup() = default;

// The children are drawn first and the texts on top. The vertical text is turned by 90 degrees and
// runs upwards, hence it starts half its width below the middle: on a page 400 high, a text 100
// wide starts at 250 and ends at 150.
void KorvexPlotGroup::draw() {
    Fl_Group::draw();
    // Also leaves the text's font selected, which the fl_draw after it relies on. The width goes
    // in as 0 so that fl_measure does not wrap the text.
    auto measure = [](const PlotText& t, int& tw, int& th) {
        fl_font(t.font, t.size);
        tw = 0;
        th = 0;
        fl_measure(t.text, tw, th, 0);
    };
    int tw = 0, th = 0;
    if (titleText.text != nullptr && *titleText.text != '\0') {
        measure(titleText, tw, th);
        fl_color(titleText.colour);
        fl_draw(titleText.text, groupX + (groupW - tw) / 2, groupY + th + 10);
    }
    if (horizontalText.text != nullptr && *horizontalText.text != '\0') {
        measure(horizontalText, tw, th);
        fl_color(horizontalText.colour);
        fl_draw(horizontalText.text, groupX + (groupW - tw) / 2, groupY + groupH - th / 2);
    }
    if (verticalText.text != nullptr && *verticalText.text != '\0') {
        measure(verticalText, tw, th);
        fl_color(verticalText.colour);
        fl_draw(90, verticalText.text, groupX + th, groupY + groupH / 2 + tw / 2);
    }
}

int KorvexPlotGroup::handle(int event) { return Fl_Group::handle(event); }

// draw() places the texts by these four copies, so they have to follow each change of the group's
// rectangle.
void KorvexPlotGroup::resize(int x, int y, int w, int h) {
    groupX = x;
    groupY = y;
    groupW = w;
    groupH = h;
    Fl_Group::resize(x, y, w, h);
}

// ---- the plot ----

PlotAxisRoom plotAxisRoom(const char* yFormat, double yLow, double yHigh, bool horizontalText,
                          bool verticalText) {
    // The tick labels are written in the normal size - 2, below a tick of 7 pixels and a gap of 1
    // (horizontal axis) or left of it and a gap of 2 (vertical axis); the axis texts in the normal size.
    PlotAxisRoom room;
    if (fl_display == nullptr) {
        // Nothing to measure with before the display is open: the room of the default font.
        room.below = horizontalText ? 30 : 10;
        room.left = verticalText ? 70 : 60;
        return room;
    }
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE - 2);
    const int tickText = fl_height();
    // Only the labels at the two ends of the range are measured; the wider one sets the column for
    // all ticks.
    const int tickWidth = std::max(fl_width(caFormatLabel(yFormat, yLow).c_str()),
                                   fl_width(caFormatLabel(yFormat, yHigh).c_str()));
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    const int text = fl_height();
    room.below = horizontalText ? std::max(30, 8 + tickText + 2 + text) : 10;
    // the vertical text's line stands at its height from the left edge, descenders beyond it
    const int textColumn = verticalText ? text + fl_descent() + 4 : 0;
    // The usual 60 or 70 pixels are a lower bound. A text column of 22 and ticks 50 wide need 22 +
    // 50 + 13 = 85, so 85 is used; with ticks 30 wide the sum is 65 and 70 stays.
    room.left = std::max(verticalText ? 70 : 60, textColumn + static_cast<int>(tickWidth) + 7 + 2 + 4);
    return room;
}

// The order of the steps counts. Power scaling changes the stored values before the sigma range is
// computed, and normalising x comes before the extremes are taken. Ends and limits given by the
// caller are not scaled, so they must be in the units of the scaled points: with a y factor of
// 0.001, a yHigh of 2 stands for 2000 in the file.
KorvexPlot::KorvexPlot(int x, int y, int w, int h, const char* label, const char* title, unsigned titleColour,
                       const char* horizontalText, const char* pltFile, const char* xFormat, const char* yFormat,
                       double normaliseLow, double normaliseHigh, bool bars, bool /*spareFlag*/, int curveSelector,
                       std::vector<unsigned> curveColours, std::vector<int>& curveStyles, unsigned gridOption,
                       double xLow, double xHigh, double yLow, double yHigh, const char* verticalText,
                       bool textsFromFile, Fl_Input* titleInput_, Fl_Input* horizontalInput_, Fl_Input* verticalInput_,
                       int firstPlot, bool powerScaling, bool quiet, bool hideXAxis, bool hideYAxis, double xLowLimit,
                       double xHighLimit, double yLowLimit, double yHighLimit, bool halfNegativeY, bool sigmaRange,
                       double sigmaFactor)
    : Fl_Group(x, y, w, h, label) {
    currentPlot = firstPlot - 1;
    data = new imPlot();
    bool alerted = false;
    const int n = getPlot(pltFile, curveSelector, &alerted);
    // Without curves no page, axis or button is made and `ready` is not set. end() is still
    // needed, because the Fl_Group constructor made this plot the current group and widgets
    // created later would land in it. `quiet` replaces only this dialog by errno; a message from
    // the reader has been shown by getPlot already.
    if (n == 0) {
        if (quiet) {
            errno = 1;
        } else if (!alerted) {   // a file the reader refused is named once, with its reason
            dialogs().alert(std::string("**ERROR: No curves found in plot file ") + (pltFile ? pltFile : "") + "\n");
        }
        end();
        return;
    }
    // Pages count from 0, so their number is the highest one plus one: points on pages 0 and 2
    // give three pages, the middle one empty. firstPlot counts from 1 and is held within the
    // existing pages.
    const int P = *std::max_element(data->plotNumbers.begin(), data->plotNumbers.end()) + 1;
    currentPlot = std::clamp(currentPlot, 0, P - 1);
    // A page whose texts the file does not give shows none.
    if (textsFromFile) {
        const std::size_t pages = static_cast<std::size_t>(P);
        if (data->titles.size() < pages) data->titles.resize(pages);
        if (data->horizontalTexts.size() < pages) data->horizontalTexts.resize(pages);
        if (data->verticalTexts.size() < pages) data->verticalTexts.resize(pages);
    }

    horizontalLabel_ = horizontalText ? horizontalText : "";
    verticalLabel_ = verticalText ? verticalText : "";
    std::string xUnit, yUnit;
    xFactor = yFactor = 1;
    if (powerScaling) {
        // The stored points themselves are multiplied, so MinX() and its siblings report scaled
        // values. xFactor and yFactor keep the multiplier that leads from a file value to a scaled
        // one.
        auto scaleList = [](std::vector<double>& values, double& factor, std::string& unit) {
            const PlotPowerScale s = plotPowerScale(pltMinimum(values), pltMaximum(values));
            factor = s.multiplier;
            unit = s.unitText;
            if (s.multiplier != 1)
                for (double& v : values) v *= s.multiplier;
        };
        scaleList(data->xValues, xFactor, xUnit);
        scaleList(data->yValues, yFactor, yUnit);
    }
    // Replaces the caller's y ends by a band around the mean of all pages' values: mean 5, sigma 1
    // and a factor of 3 give 2 to 8. The y limits can still narrow it.
    if (sigmaRange) {
        double mean = 0, sigma = 0;
        plotMeanSigma(data->yValues, mean, sigma);
        yLow = static_cast<float>(mean - sigmaFactor * sigma);
        yHigh = static_cast<float>(mean + sigmaFactor * sigma);
    }
    // Texts from the file differ by page, so the unit is written into each of them and thus also
    // appears in the bound input fields: "Load" becomes "Load (x 1.000)". Otherwise the two common
    // labels carry it.
    if (textsFromFile) {
        for (int i = 0; i < P; ++i) {
            auto& h = data->horizontalTexts[static_cast<std::size_t>(i)];
            auto& v = data->verticalTexts[static_cast<std::size_t>(i)];
            h = plotTextWithUnit(h, xUnit);
            v = plotTextWithUnit(v, yUnit);
        }
    } else {
        horizontalLabel_ = plotTextWithUnit(horizontalLabel_, xUnit);
        verticalLabel_ = plotTextWithUnit(verticalLabel_, yUnit);
    }
    if (normaliseLow != normaliseHigh) {
        const double lo = pltMinimum(data->xValues), hi = pltMaximum(data->xValues);
        // A single abscissa has no width to normalise by: it is only shifted.
        const double width = std::fabs(hi - lo) > 0 ? std::fabs(hi - lo) : 1.0;
        for (double& v : data->xValues) v = (v - lo + normaliseLow) / width;
    }
    // The extremes are those of all pages together, so the axes stay the same when another page is
    // selected.
    plotAxisRange(xLow, xHigh, pltMinimum(data->xValues), pltMaximum(data->xValues), xLowLimit, xHighLimit, xMin, xMax);
    plotAxisRange(yLow, yHigh, pltMinimum(data->yValues), pltMaximum(data->yValues), yLowLimit, yHighLimit, yMin, yMax);
    plotOpenRange(xMin, xMax);
    // With halfNegativeY the bottom depends on the top alone: yMax = 10 gives -5, and the margin
    // of 2 % of 15 makes the axis run from -5.3 to 10.3. A yMax of 0 leaves no width, which
    // plotOpenRange turns into -1 to 1.
    double lowY = halfNegativeY ? -0.5 * yMax : yMin;
    plotOpenRange(lowY, yMax);
    // Taken before the margins are added, because the bar width is derived from it further down.
    // Bars get the larger margin since the outer ones reach past their abscissas: with ten values
    // by 4 % of the width, against a margin of 10 %.
    const double xWidth = std::fabs(xMax - xMin);
    const double dx = (bars ? 0.1 : 0.02) * xWidth;
    xMin -= dx;
    xMax += dx;
    const double dy = 0.02 * std::fabs(yMax - lowY);
    yMin = lowY - dy;
    yMax += dy;

    // Two or more pages need a strip of 30 pixels at the bottom for the page counter; frame and
    // pages end above it.
    const int b = P >= 2 ? 30 : 0;
    auto* background = new Fl_Box(x, y, w, h);
    background->box(FL_FLAT_BOX);
    frameBox = new Fl_Box(x, y, w, h - b);
    frameBox->box(FL_DOWN_BOX);

    // Later cases overwrite earlier ones, so their order matters: textsFromFile replaces the whole
    // rectangle, while the corrections for hidden axes are relative and have to come after it.
    int cx = x + 60, cy = y + 5, cw = w - 70, ch = h - b;
    if (title != nullptr) {
        cy = y + 30;
        ch = h - 30 - b;
    }
    if (!verticalLabel_.empty()) {
        cx = x + 70;
        cw = w - 80;
    }
    const bool formatGiven = xFormat != nullptr, horizontalGiven = !horizontalLabel_.empty();
    if (formatGiven && horizontalGiven) ch = h - 70 - b;
    else if (formatGiven || horizontalGiven) ch = h - 40 - b;
    if (textsFromFile) {
        cx = x + 80;
        cy = y + 40;
        cw = w - 90;
        ch = h - 100 - b;
    }
    if (hideXAxis) ch += 30;
    if (hideYAxis) {
        cx -= 50;
        cw += 50;
    }
    const char* xf = xFormat ? xFormat : "%.2f";
    const char* yf = yFormat ? yFormat : (bars ? "%.0f" : "%.2f");
    // The axis texts are sized from the font: the horizontal one below the tick labels, the
    // vertical one left of them (the canvas gives up the room they need beyond the usual).
    const PlotAxisRoom room = plotAxisRoom(yf, yMin, yMax, !horizontalLabel_.empty(), !verticalLabel_.empty());
    // The left edge moves right and the width shrinks by the same amount, so the right edge stays:
    // an offset of 60 with 85 needed shifts by 25.
    if (!hideYAxis && cx - x < room.left) {
        cw -= room.left - (cx - x);
        cx = x + room.left;
    }
    const int xAxisHeight = horizontalLabel_.empty() ? 10 : room.below;
    // Canvas and x axis together must end above the counter strip. With h = 400, one page and no
    // title, texts or formats, 5 + 400 + 10 exceeds 400, and the canvas height is cut to 385.
    if (cy + ch + xAxisHeight > y + h - b) ch = y + h - b - xAxisHeight - cy;
    // In a very small plot the subtractions above can go to zero or below; canvas and axes still
    // get one pixel.
    cw = std::max(cw, 1);
    ch = std::max(ch, 1);

    // Where each page's points lie; a page's line points are made when it is first drawn.
    sortPointsByPage(P);
    // makePageCurves needs these after the constructor has returned. The styles arrive by
    // reference to the caller's list, so the plot keeps its own copy.
    curveColours_ = std::move(curveColours);
    curveStyles_ = curveStyles;
    curveCount_ = n;

    bool fromFile = textsFromFile;
    BoundInputs& bound = boundFor(this);
    for (int p = 0; p < P; ++p) {
        const std::size_t pi = static_cast<std::size_t>(p);
        auto* group = new KorvexPlotGroup(x, y, w, h - b);
        // Created while the page's group is open, so it becomes a child of that group. The member
        // is overwritten for each page and in the end names the last page's canvas; the same holds
        // for the axes.
        canvas = new Ca_Canvas(cx, cy, cw, ch);
        canvas->box(FL_DOWN_BOX);
        canvas->color(FL_WHITE);
        canvas->labelsize(FL_NORMAL_SIZE + 4);
        canvas->align(FL_ALIGN_TOP);
        if (fromFile && titleInput_ != nullptr) {
            group->titleText.text = data->titles[pi].c_str();
            group->titleText.font = FL_BOLD;
            group->titleText.size = FL_NORMAL_SIZE + 4;
            titleInput = titleInput_;
            // The plot goes in as user data, by which the destructor recognises whether the input
            // is still its own. All pages share one input, so one tracker is enough. The field
            // gets the text of page 0 here; if another page is shown first, counter_cb puts in the
            // right one at the end.
            titleInput->callback(pLabelInput_cb, this);
            titleInput->when(FL_WHEN_CHANGED);
            if (!bound.title) bound.title = std::make_unique<Fl_Widget_Tracker>(titleInput);
            if (p == 0) titleInput->value(data->titles[0].c_str());
        } else if (fromFile) {
            fromFile = false;
        } else {
            canvas->label(title);
        }
        if (titleColour != 0) canvas->labelcolor(titleColour);
        group->resizable(canvas);

        xAxis = new Ca_X_Axis(cx, cy + ch, cw, xAxisHeight);
        if (fromFile && horizontalInput_ != nullptr) {
            group->horizontalText.text = data->horizontalTexts[pi].c_str();
            horizontalInput = horizontalInput_;
            horizontalInput->callback(xLabelInput_cb, this);
            horizontalInput->when(FL_WHEN_CHANGED);
            if (!bound.horizontal) bound.horizontal = std::make_unique<Fl_Widget_Tracker>(horizontalInput);
            if (p == 0) horizontalInput->value(data->horizontalTexts[0].c_str());
        } else {
            if (fromFile) fromFile = false;
            xAxis->copy_label(horizontalLabel_.c_str());
        }
        xAxis->align(FL_ALIGN_BOTTOM | FL_ALIGN_INSIDE);
        xAxis->labelsize(FL_NORMAL_SIZE);
        auto setUp = [&](Ca_Axis_* axis, double lo, double hi, const char* format) {
            axis->scale(CA_LIN);
            axis->minimum(lo);
            axis->maximum(hi);
            axis->label_format(format);
            axis->minor_grid_color(52);
            axis->major_grid_color(47);
            axis->label_grid_color(42);
            if (gridOption != 0) axis->grid_visible(gridOption);
            axis->axis_color(FL_BLACK);
            axis->axis_align(CA_LINE);
        };
        setUp(xAxis, xMin, xMax, xf);

        yAxis = new Ca_Y_Axis(cx - 50, cy, 50, ch);
        setUp(yAxis, yMin, yMax, yf);
        // The tick labels at the ends of the axes stay whole inside the frame.
        for (Ca_Axis_* axis : {static_cast<Ca_Axis_*>(xAxis), static_cast<Ca_Axis_*>(yAxis)})
            axis->label_room(x + Fl::box_dx(frameBox->box()), y + Fl::box_dy(frameBox->box()),
                             w - Fl::box_dw(frameBox->box()), h - b - Fl::box_dh(frameBox->box()));
        if (fromFile && verticalInput_ != nullptr) {
            group->verticalText.text = data->verticalTexts[pi].c_str();
            verticalInput = verticalInput_;
            verticalInput->callback(yLabelInput_cb, this);
            verticalInput->when(FL_WHEN_CHANGED);
            if (!bound.vertical) bound.vertical = std::make_unique<Fl_Widget_Tracker>(verticalInput);
            if (p == 0) verticalInput->value(data->verticalTexts[0].c_str());
        } else {
            if (fromFile) fromFile = false;
            // Points into verticalLabel_, which therefore must not change while the pages exist.
            // The x axis is different: copy_label gives it a copy of its own.
            if (!verticalLabel_.empty()) group->verticalText.text = verticalLabel_.c_str();
        }

        auto line = [](double x1, double y1, double x2, double y2) {
            auto* first = new Ca_LinePoint(nullptr, x1, y1, 1, FL_BLACK, CA_SIMPLE, 4, FL_BLACK, 0);
            return new Ca_LinePoint(first, x2, y2, 1, FL_BLACK, CA_SIMPLE, 4, FL_BLACK, 0);
        };
        verticalZeroLine = line(0, yMax, 0, yMin);
        horizontalZeroLine = line(xMin, 0, xMax, 0);
        xAxis->current();
        yAxis->current();
        if (hideXAxis) xAxis->hide();
        if (hideYAxis) yAxis->hide();

        if (bars) {
            barCount = 0;
            // A bar fills 80 % of its share of the range, half on each side of its abscissa: ten
            // values over a width of 10 give hw = 0.4 and bars 0.8 wide.
            const double hw = 0.5 * 0.8 * (xWidth / static_cast<double>(data->xValues.size()));
            for (std::size_t i = 0; i < data->xValues.size(); ++i) {
                new Ca_Bar(data->xValues[i] - hw, data->xValues[i] + hw, 0, data->yValues[i], FL_BACKGROUND_COLOR,
                           FL_BACKGROUND_COLOR, 0, nullptr, FL_ALIGN_TOP, FL_HELVETICA, 12, FL_BLACK);
                ++barCount;
            }
        } else {
            // The page number is captured by value, as the loop variable is gone by the time this
            // runs. The plot pointer stays valid because the canvas is deleted together with the
            // plot.
            canvas->defer([this, p] { makePageCurves(p); });
        }
        // Makes the plot the current group again; without it the next page would be nested in this
        // one and vanish whenever this one is hidden.
        group->end();
        if (p != currentPlot) group->hide();
        plotGroups.push_back(group);
    }

    saveButton = new Fl_Button(x + w - 50, y + h - 25, 50, 25, "Save");
    saveButton->tooltip("Save the plot window as JPEG file.");
    saveButton->align(FL_ALIGN_INSIDE);
    saveButton->callback(save_cb, this);
    saveButton->hide();

    counter = new Fl_Counter(x + w / 2 - 75, y + h - 23, 150, 20, "Select plot");
    counter->tooltip("Select plot");
    counter->align(FL_ALIGN_LEFT);
    counter->bounds(1, P);
    counter->step(1);
    counter->value(currentPlot + 1);
    counter->callback(counter_cb, this);
    // Only a first page other than page 0 needs the callback: the input fields already hold the
    // texts of page 0.
    if (P < 2) counter->hide();
    else if (currentPlot > 0) counter_cb(counter, this);
    end();
    // From here on handle() may show and hide the Save button.
    ready = true;
}

// The inputs can outlive the plot, so their callbacks must not keep its address. An input is
// released only if it still exists and its user data is still this plot; another plot may have
// taken it over in the meantime. `bound` is invalid once the entry is erased. A plot without pages
// gets an empty entry here, which is erased at once.
KorvexPlot::~KorvexPlot() {
    BoundInputs& bound = boundFor(this);
    for (Fl_Widget_Tracker* t : {bound.title.get(), bound.horizontal.get(), bound.vertical.get()}) {
        if (t != nullptr && t->widget() != nullptr && t->widget()->user_data() == this) t->widget()->callback(unbound_cb, nullptr);
    }
    auto& all = boundInputs();
    all.erase(std::remove_if(all.begin(), all.end(), [this](const auto& e) { return e.first == this; }), all.end());
    clear();   // the pages point into the texts of `data`
    plotGroups.clear();
    delete data;
    if (offscreen != 0) fl_delete_offscreen(offscreen);
}

// Afterwards page p owns the slots from pageBounds_[p] up to, but not including, pageBounds_[p +
// 1]. A slot is an index into pointOrder_, or directly the point's index if pointOrder_ is empty,
// which saves the index list for a file already in page order.
void KorvexPlot::sortPointsByPage(int pages) {
    const std::vector<int32_t>& page = data->plotNumbers;
    const std::size_t total = page.size();
    pointOrder_.clear();
    // The reader numbers the pages as they come, so each page's points lie together in file
    // order; points of pages out of that order are put in order once, stably.
    if (!std::is_sorted(page.begin(), page.end())) {
        pointOrder_.resize(total);
        std::iota(pointOrder_.begin(), pointOrder_.end(), 0);
        std::stable_sort(pointOrder_.begin(), pointOrder_.end(),
                         [&page](std::size_t a, std::size_t b) { return page[a] < page[b]; });
    }
    // Points of a negative page number come first and belong to no page.
    pageBounds_.assign(static_cast<std::size_t>(pages) + 1, 0);
    // Counts go one place up, so that the running sum turns them into starts. Pages -1, 0, 0, 1
    // count as 1, 2, 1 and sum to 1, 3, 4: page 0 has slots 1 and 2, page 1 has slot 3, and slot 0
    // is skipped.
    for (std::size_t k = 0; k < total; ++k) {
        if (page[k] < 0) ++pageBounds_[0];
        else if (page[k] < pages) ++pageBounds_[static_cast<std::size_t>(page[k]) + 1];
    }
    for (std::size_t p = 1; p < pageBounds_.size(); ++p) pageBounds_[p] += pageBounds_[p - 1];
}

// Deferred callback of a page's canvas: it gathers the page's slots, groups them by curve and
// hands all curves over in one call.
void KorvexPlot::makePageCurves(int p) {
    const std::size_t pi = static_cast<std::size_t>(p);
    if (data == nullptr || pi + 1 >= pageBounds_.size()) return;
    // The page's points, curve by curve in increasing number, each curve in file order.
    std::vector<std::size_t> points;
    points.reserve(pageBounds_[pi + 1] - pageBounds_[pi]);
    for (std::size_t k = pageBounds_[pi]; k < pageBounds_[pi + 1]; ++k)
        points.push_back(pointOrder_.empty() ? k : pointOrder_[k]);
    const std::vector<int32_t>& curve = data->curveNumbers;
    const auto byCurve = [&curve](std::size_t a, std::size_t b) { return curve[a] < curve[b]; };
    if (!std::is_sorted(points.begin(), points.end(), byCurve)) std::stable_sort(points.begin(), points.end(), byCurve);

    // Each curve is one line of the canvas's block; points of curves outside 0 .. n-1 are left out.
    const int n = curveCount_;
    // `ends` holds, for each curve kept, the position after its last point in `kept`, and `looks`
    // runs parallel to it. Three points of curve 0 and two of curve 2 give ends 3 and 5; curve 1
    // has no points and gets no entry.
    std::vector<std::size_t> kept, ends;
    std::vector<CaLineLook> looks;
    kept.reserve(points.size());
    CaLineLook look;
    look.lineWidth = 1;
    for (std::size_t next = 0; next < points.size();) {
        const int c = curve[points[next]];
        std::size_t end = next;
        while (end < points.size() && curve[points[end]] == c) ++end;
        if (c >= 0 && c < n) {
            // Colours and styles repeat when there are more curves than entries: with three
            // colours, curve 4 takes number 1. An empty list leaves the default of CaLineLook.
            if (!curveColours_.empty()) look.color = curveColours_[static_cast<std::size_t>(c) % curveColours_.size()];
            if (!curveStyles_.empty()) look.style = curveStyles_[static_cast<std::size_t>(c) % curveStyles_.size()];
            kept.insert(kept.end(), points.begin() + static_cast<std::ptrdiff_t>(next),
                        points.begin() + static_cast<std::ptrdiff_t>(end));
            ends.push_back(kept.size());
            looks.push_back(look);
        }
        next = end;
    }
    // The member `canvas` names the last page's canvas, so the page being filled is found through
    // the current canvas.
    Ca_Canvas* const target = Ca_Canvas::current();
    if (target == nullptr) return;
    // `kept` is a local captured by reference, so the callback is valid only during this call.
    lastPoint = target->addLines(ends, looks, [this, &kept](std::size_t i, double& x, double& y) {
        x = data->xValues[kept[i]];
        y = data->yValues[kept[i]];
    });
}

// A message from the reader is shown even if curves were found. `alerted` tells the constructor
// about it, so that a result of 0 does not bring up a second dialog.
int KorvexPlot::getPlot(const char* file, int selector, bool* alerted) {
    std::string message;
    const int n = readPltFile(file ? file : "", selector, *data, message);
    if (!message.empty()) dialogs().alert(message);
    if (alerted != nullptr) *alerted = !message.empty();
    return n;
}

// These four give the extremes of the stored points over all pages, after scaling and normalising
// and without the axis margins.
double KorvexPlot::MinX() const { return data ? pltMinimum(data->xValues) : 0; }
double KorvexPlot::MaxX() const { return data ? pltMaximum(data->xValues) : 0; }
double KorvexPlot::MinY() const { return data ? pltMinimum(data->yValues) : 0; }
double KorvexPlot::MaxY() const { return data ? pltMaximum(data->yValues) : 0; }

// `x` is in the units of the stored points, so a file value has to be scaled the same way first.
// The line spans the whole y axis, margins included. The result is its second point, or null
// without a canvas.
Ca_LinePoint* KorvexPlot::addXMarker(KorvexPlot* group, double x, unsigned colour) {
    if (canvas == nullptr) return nullptr;
    canvas->make_current();
    // The group's end() would leave the plot itself as the current group: widgets made after it
    // would land inside the plot, and in a freed group once the plot is gone.
    Fl_Group* const saved = Fl_Group::current();
    if (group != nullptr) group->begin();
    auto* first = new Ca_LinePoint(nullptr, x, yMin, 1, colour, CA_SIMPLE, 4, FL_BLACK, 0);
    auto* second = new Ca_LinePoint(first, x, yMax, 1, colour, CA_SIMPLE, 4, FL_BLACK, 0);
    second->ownPrevious(true);
    if (group != nullptr) group->end();
    Fl_Group::current(saved);
    canvas->redraw();
    redraw();
    return second;
}

// Each list is checked by itself, as they may differ in length. Setting value() does not run an
// input's callback, so this does not lead back into renamePage.
void KorvexPlot::showTexts() {
    const std::size_t p = static_cast<std::size_t>(currentPlot);
    if (titleInput != nullptr && p < data->titles.size()) titleInput->value(data->titles[p].c_str());
    if (horizontalInput != nullptr && p < data->horizontalTexts.size())
        horizontalInput->value(data->horizontalTexts[p].c_str());
    if (verticalInput != nullptr && p < data->verticalTexts.size()) verticalInput->value(data->verticalTexts[p].c_str());
}

// Exactly one page is left visible, which renamePage depends on to find the page being edited. The
// clamped number is written back to the counter: 9 with three pages becomes 3.
void KorvexPlot::counter_cb(Fl_Widget*, void* userData) {
    auto* self = static_cast<KorvexPlot*>(userData);
    if (self->plotGroups.empty()) return;
    for (KorvexPlotGroup* g : self->plotGroups) g->hide();
    const int last = static_cast<int>(self->plotGroups.size()) - 1;
    self->currentPlot = std::clamp(static_cast<int>(std::lround(self->counter->value())) - 1, 0, last);
    self->counter->value(self->currentPlot + 1);
    self->showTexts();
    self->plotGroups[static_cast<std::size_t>(self->currentPlot)]->show();
    self->redraw();
}

namespace {
// Shared by the three text callbacks: `texts` selects the list in the data and `record` the
// matching text of the page group. An input is bound only when the texts come from the file, and
// then the lists already have an entry per page, so the resize does not move strings that other
// pages point to.
template <typename Texts, typename Record>
void renamePage(KorvexPlot* self, Fl_Widget* input, Texts texts, Record record) {
    for (std::size_t i = 0; i < self->plotGroups.size(); ++i) {
        KorvexPlotGroup* g = self->plotGroups[i];
        if (!g->visible()) continue;
        std::vector<std::string>& list = self->data->*texts;
        if (i >= list.size()) list.resize(i + 1);
        // Assigning may move the characters, so the page's pointer has to be fetched again; draw()
        // would otherwise read freed memory.
        list[i] = static_cast<Fl_Input*>(input)->value();
        (g->*record).text = list[i].c_str();
        g->redraw();
        self->redraw();
        if (iWindow != nullptr) iWindow->redraw();
        return;
    }
}
}  // namespace

void KorvexPlot::pLabelInput_cb(Fl_Widget* w, void* d) {
    renamePage(static_cast<KorvexPlot*>(d), w, &imPlot::titles, &KorvexPlotGroup::titleText);
}
void KorvexPlot::xLabelInput_cb(Fl_Widget* w, void* d) {
    renamePage(static_cast<KorvexPlot*>(d), w, &imPlot::horizontalTexts, &KorvexPlotGroup::horizontalText);
}
void KorvexPlot::yLabelInput_cb(Fl_Widget* w, void* d) {
    renamePage(static_cast<KorvexPlot*>(d), w, &imPlot::verticalTexts, &KorvexPlotGroup::verticalText);
}

// The picture has to pass through `offscreen`, because pagePixels calls this and then reads that
// buffer.
void KorvexPlot::draw() {
    drawThroughOffscreen(*this, offscreen, offscreenWidth_, offscreenHeight_, false, [this] { Fl_Group::draw(); });
}

int KorvexPlot::handle(int event) {
    if (event == FL_ENTER) {
        // A tooltip set on the plot is handed to its children, which cover it. Each child gets a
        // copy, and clearing the plot's own makes this happen once per text. Counter and Save
        // button keep theirs.
        if (tooltip() != nullptr && *tooltip() != '\0') {
            for (int i = 0; i < children(); ++i) {
                Fl_Widget* c = child(i);
                if (c != counter && c != saveButton) c->copy_tooltip(tooltip());
            }
            tooltip("");
        }
        if (ready && saveButton != nullptr && (iWindow == nullptr || iWindow->contains(this))) saveButton->show();
    } else if (event == FL_LEAVE && ready && saveButton != nullptr) {
        saveButton->hide();
    }
    const int used = Fl_Group::handle(event);
    // FLTK follows the mouse only over widgets that accept FL_ENTER, so 1 is returned even if no
    // child used the event; the FL_LEAVE that hides the Save button depends on it.
    return event == FL_ENTER || event == FL_LEAVE ? 1 : used;
}

void KorvexPlot::resize(int X, int Y, int W, int H) {
    Fl_Group::resize(X, Y, W, H);
    damage(FL_DAMAGE_ALL);
}

// Returns three bytes per pixel, row by row, or an empty list with both sizes 0 on failure. The
// window must be shown, since the page is drawn afresh here. The counter strip is left out: a plot
// of 600 x 430 with a visible counter gives 600 x 400 pixels, 720000 bytes.
std::vector<unsigned char> KorvexPlot::pagePixels(int& width, int& height) {
    std::vector<unsigned char> pixels;
    width = height = 0;
    if (window() == nullptr || !visible_r()) return pixels;
    window()->make_current();
    damage(FL_DAMAGE_ALL);
    draw();
    const int b = counter != nullptr && counter->visible() ? 30 : 0;
    const int W = w(), H = h() - b;
    if (W < 1 || H < 1 || offscreen == 0) return pixels;
    fl_begin_offscreen(offscreen);
    // With a null buffer fl_read_image allocates one by new[], which is released below after
    // copying.
    uchar* read = fl_read_image(nullptr, x(), y(), W, H);
    fl_end_offscreen();
    if (read == nullptr) return pixels;
    pixels.assign(read, read + static_cast<std::size_t>(W) * H * 3);
    delete[] read;
    width = W;
    height = H;
    return pixels;
}

void KorvexPlot::save_cb(Fl_Widget*, void* d) { save_cb2(static_cast<KorvexPlot*>(d)); }

void KorvexPlot::save_cb2(KorvexPlot* self) {
    FileChooserRequest request;
    request.directory = iCWD;
    request.title = "KORVEX File Chooser";
    request.proposedName = iPrefix + "_" + "plot.jpg";
    request.type = 4;
    const std::vector<std::string> chosen = dialogs().chooseFiles(request);
    // Without a chosen name nothing is written and no message appears.
    if (chosen.empty() || chosen[0].empty()) return;
    int width = 0, height = 0;
    // The Save button is hidden for the read-back: the picture is the page alone.
    const bool shown = self->saveButton != nullptr && self->saveButton->visible();
    if (shown) self->saveButton->hide();
    const std::vector<unsigned char> pixels = self->pagePixels(width, height);
    // Shown again before the result is checked, so that the button also returns after a failed
    // read-back.
    if (shown) self->saveButton->show();
    if (pixels.empty()) {
        dialogs().alert("Allocation failure. File not created.");
        return;
    }
    if (write_jpeg(chosen[0].c_str(), pixels.data(), width, height) == 0) dialogs().alert("File not created.");
}
