/*
 * Plots the FSC and threshold curves of one PLT section, and fills a 1/2-bit tab and a sigma tab
 * with one such plot per comparison. Each plot reads its section and computes its crossings while
 * it is constructed; axes, lines, legend and result texts all follow from those. The two tabs
 * share an FSCPlotStruct, through which a counter on either tab switches both to the same
 * comparison. Counter callbacks hold a pointer to that struct, so it has to live as long as the
 * counters. Drawing goes through an offscreen buffer, which is also where the saved picture is
 * read from.
 */
#include "pages/fsc/fsc_plot.h"

#include "command/command_page.h"
#include "command/fsc_services.h"
#include "plot/cartesian.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/offscreen_draw.h"
#include "viewers/foreign_pictures.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <utility>

namespace {

constexpr Fl_Color kFscRed = 88, kFscBlue = 216, kFscGrey = 49;

// A two-point line of the plot's kind (width 1, single-pixel points, black border of width 0).
Ca_LinePoint* fscLine(double x1, double y1, double x2, double y2, Fl_Color colour) {
    // The first point has no predecessor and so starts a new line; the second names the first and
    // is joined to it.
    auto* first = new Ca_LinePoint(nullptr, x1, y1, 1, colour, CA_SIMPLE, 4, FL_BLACK, 0);
    return new Ca_LinePoint(first, x2, y2, 1, colour, CA_SIMPLE, 4, FL_BLACK, 0);
}

// One chain of points made at once on the current canvas; the last point (null without points).
Ca_LinePoint* fscChain(const std::vector<double>& xs, const std::vector<double>& ys, Fl_Color colour) {
    // An empty section still gets a plot, just without this chain, and the caller's curve pointer
    // stays null.
    if (xs.empty()) return nullptr;
    CaLineLook look;
    look.lineWidth = 1;
    look.color = colour;
    look.style = CA_SIMPLE;
    look.size = 4;
    look.border = FL_BLACK;
    look.borderWidth = 0;
    return Ca_Canvas::current()->addLines({xs.size()}, {look}, [&](std::size_t i, double& x, double& y) {
        x = xs[i];
        y = ys[i];
    });
}

void fscSetUpAxis(Ca_Axis_* axis, double lo, double hi, const char* format) {
    axis->labelsize(FL_NORMAL_SIZE);
    axis->scale(CA_LIN);
    axis->minimum(lo);
    axis->maximum(hi);
    axis->label_format(format != nullptr ? format : "%.2f");
    axis->minor_grid_color(52);
    axis->major_grid_color(47);
    axis->label_grid_color(42);
    axis->axis_color(FL_BLACK);
    axis->axis_align(CA_LINE);
}

constexpr int kLegendSample = 24, kLegendGap = 6, kLegendInset = 6;

int legendRow() { return FL_NORMAL_SIZE + 6; }

}  // namespace

FscLegend::FscLegend(Fl_Widget& canvas, std::vector<Entry> entries)
    : Fl_Widget(canvas.x(), canvas.y(), 1, 1), entries(std::move(entries)), canvas_(canvas) {
    place();
}

// Sizes the box to its widest text and pins it to the canvas's upper right corner. The font is set
// first because fl_width measures in the current font; the + 1 makes up for the fraction lost in
// the cast. With a normal size of 14, three entries whose widest text measures 100 give a box 18 +
// 24 + 100 = 142 wide and 3 * 20 + 6 = 66 high.
void FscLegend::place() {
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    int text = 0;
    for (const Entry& e : entries) text = std::max(text, static_cast<int>(fl_width(e.text.c_str())) + 1);
    const int w = 3 * kLegendGap + kLegendSample + text;
    const int h = static_cast<int>(entries.size()) * legendRow() + kLegendGap;
    // The qualified call goes past the legend's own resize(), which would call place() again
    // without end.
    Fl_Widget::resize(canvas_.x() + canvas_.w() - w - kLegendInset, canvas_.y() + kLegendInset, w, h);
}

// The size a parent hands down is ignored and the place is worked out from the canvas instead. The
// canvas is created before the legend, so it already has its new size when the group resizes its
// children in order.
void FscLegend::resize(int, int, int, int) { place(); }

// The sample is 3 pixels short of its row at top and bottom. draw() relies on this when it takes
// sy - 3 and sh + 6 to get the full row height back for the text.
void FscLegend::sampleBox(std::size_t i, int& sx, int& sy, int& sw, int& sh) const {
    sx = x() + kLegendGap;
    sy = y() + kLegendGap / 2 + static_cast<int>(i) * legendRow() + 3;
    sw = kLegendSample;
    sh = legendRow() - 6;
}

void FscLegend::draw() {
    fl_push_clip(x(), y(), w(), h());
    fl_rectf(x(), y(), w(), h(), FL_BACKGROUND2_COLOR);
    fl_rect(x(), y(), w(), h(), FL_DARK3);
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        int sx = 0, sy = 0, sw = 0, sh = 0;
        sampleBox(i, sx, sy, sw, sh);
        fl_color(entries[i].colour);
        fl_line_style(FL_SOLID, 2);
        // The slope tells entries of the same colour apart: a curve gets a falling sample, a
        // constant level a flat one.
        if (entries[i].falling)
            fl_line(sx, sy + 1, sx + sw / 2, sy + sh / 2, sx + sw, sy + sh - 1);
        else
            fl_line(sx, sy + sh / 2, sx + sw, sy + sh / 2);
        // FLTK keeps the line style until it is changed, so it is set back before anything else is
        // drawn.
        fl_line_style(0);
        fl_color(FL_FOREGROUND_COLOR);
        // The width given is that of the whole legend, more than is left beside the sample; the
        // text is left-aligned and the clip bounds it.
        fl_draw(entries[i].text.c_str(), sx + sw + kLegendGap, sy - 3, w(), sh + 6, FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    }
    fl_pop_clip();
}

FSCPlot::FSCPlot(int x, int y, int w, int h, const char* label, const char* title, unsigned titleColour,
                 const char* xAxisLabel, const char* pltPath, const char* xFormat, const char* yFormat,
                 int curveNumber)
    : Fl_Group(x, y, w, h, label) {
    // A failed read does not stop construction. The curves are then empty, the crossings keep
    // their defaults and the plot shows bare axes; `read` and `readAlert` keep the outcome. A
    // failure without a message raises no dialog.
    read = readFscSection(pltPath != nullptr ? pltPath : "", curveNumber, curves, readAlert);
    if (!readAlert.empty()) dialogs().alert(readAlert);
    crossings = fscCrossings(curves);
    const FscCrossings& c = crossings;

    frameBox = new Fl_Box(x, y, w, h);
    frameBox->box(FL_DOWN_BOX);
    const bool titled = title != nullptr && *title != '\0';
    const bool xLabelled = xAxisLabel != nullptr && *xAxisLabel != '\0';
    const int cy = titled ? y + 20 : y + 5;
    // The last term gives the canvas the height that a missing title frees, so its lower edge
    // stays put. With h = 400 and an axis label, a titled canvas starts at y + 20 and is 330 high,
    // an untitled one starts at y + 5 and is 345 high; both end at y + 350.
    const int ch = (xLabelled ? h - 70 : h - 50) - (cy - (y + 20));
    canvas = new Ca_Canvas(x + 60, cy, w - 70, ch);
    if (titled) canvas->copy_label(title);
    canvas->box(FL_DOWN_BOX);
    canvas->color(FL_BACKGROUND2_COLOR);
    canvas->align(FL_ALIGN_TOP);
    if (titleColour != 0) canvas->labelcolor(titleColour);
    // The canvas takes up size changes, while the margins that hold the axes and the Save button
    // keep their widths.
    resizable(canvas);

    auto* xa = new Ca_X_Axis(x + 60, cy + ch, w - 70, xLabelled ? 30 : 10);
    if (xLabelled) xa->copy_label(xAxisLabel);
    xa->align(FL_ALIGN_BOTTOM);
    fscSetUpAxis(xa, c.axisXMin, c.axisXMax, xFormat);
    auto* ya = new Ca_Y_Axis(x + 10, cy, 50, ch);
    fscSetUpAxis(ya, c.yMin, c.yMax, yFormat);
    xAxis = xa;
    yAxis = ya;

    zeroFrequencyLine = fscLine(0, c.yMax, 0, c.yMin, FL_BLACK);
    zeroLine = fscLine(c.axisXMin, 0, c.axisXMax, 0, FL_BLACK);
    // Without a crossing both coordinates are -1, so the line is still made but lies left of an
    // axis that starts near 0. The 0.143 drop line below works the same way.
    crossingDropLine = fscLine(c.crossingFrequency, c.crossingValue, c.crossingFrequency, c.yMin, kFscGrey);
    // Odd curve numbers are 1/2-bit sections and even ones sigma sections; the 0.143 level is
    // drawn for the odd ones.
    if (curveNumber % 2 == 1) {
        line0143 = fscLine(c.axisXMin, 0.143, c.axisXMax, 0.143, kFscBlue);
        dropLine0143 = fscLine(c.frequency0143, 0.143, c.frequency0143, c.yMin, kFscGrey);
    }
    xa->current();
    ya->current();
    fscCurve = fscChain(curves.fscX, curves.fscY, kFscRed);
    std::vector<double> kx, ky;
    for (std::size_t i = 0; i < curves.criterionY.size(); ++i) {
        // Threshold points of value 0 are left out, so the blue curve joins their neighbours
        // instead of dropping to the zero line. The crossings were computed earlier from the
        // complete lists.
        if (curves.criterionY[i] == 0) continue;
        kx.push_back(curves.criterionX[i]);
        ky.push_back(curves.criterionY[i]);
    }
    criterionCurve = fscChain(kx, ky, kFscBlue);

    // Which line is which: the two curves share the plot and the 0.143 line shares the blue.
    std::vector<FscLegend::Entry> entries = {{"FSC", kFscRed, true}};
    if (curveNumber % 2 == 1) {
        entries.push_back({"\u00bd-bit curve", kFscBlue, true});
        entries.push_back({"0.143 criterion", kFscBlue, false});
    } else {
        entries.push_back({"3 Sigma curve", kFscBlue, true});
    }
    legend = new FscLegend(*canvas, std::move(entries));

    saveButton = new Fl_Button(x + w - 50, y + h - 25, 50, 25, "Save");
    saveButton->tooltip(kFscSaveTooltip);
    saveButton->callback(save_cb, this);
    // Hidden until the pointer enters the plot; see handle().
    saveButton->hide();
    end();
}

FSCPlot::~FSCPlot() {
    // Zero means that no buffer was made, so there is nothing to release.
    if (offscreen != 0) fl_delete_offscreen(offscreen);
}

// Adds the marker at most once; later calls return at the first line. New plot elements go to the
// current canvas, so this plot's canvas is made current for the moment and the previous one is
// restored. With a span of 0.3 the line stands at 0.2 and its text starts at 0.203.
void FSCPlot::showTwoThirdsNyquist() {
    if (twoThirdsNyquistLine != nullptr || canvas == nullptr) return;
    Ca_Canvas* const saved = Ca_Canvas::current();
    Fl_Group* const savedGroup = Fl_Group::current();
    canvas->make_current();
    begin();
    const FscCrossings& c = crossings;
    twoThirdsNyquistLine = fscLine(c.twoThirdsNyquist, c.yMin, c.twoThirdsNyquist, c.yMax, kFscGrey);
    twoThirdsNyquistText = new Ca_Text(c.twoThirdsNyquist + 0.01 * c.span, 0.9 * c.yMax, "2/3 Nyquist",
                                       FL_ALIGN_LEFT, 0, 12, kFscGrey);
    end();
    // fscFillTab calls this halfway through building a comparison's group and then creates the
    // text box, which must still land in that group.
    Fl_Group::current(savedGroup);
    if (saved != nullptr) saved->make_current();
    canvas->redraw();
}

void FSCPlot::draw() {
    // The legend lies on the canvas: a canvas drawn again covers it.
    if (legend != nullptr && canvas != nullptr && canvas->damage() != 0) legend->damage(FL_DAMAGE_ALL);
    // The lambda names Fl_Group::draw explicitly; a plain draw() would come back here and recurse.
    drawThroughOffscreen(*this, offscreen, offscreenWidth_, offscreenHeight_, false, [this] { Fl_Group::draw(); });
}

// FLTK sends FL_LEAVE to a group when the pointer leaves it and its children, so moving onto the
// Save button does not hide it. The event is passed on in either case, so that the children get
// theirs.
int FSCPlot::handle(int event) {
    if (event == FL_ENTER && saveButton != nullptr && (iWindow == nullptr || iWindow->contains(this)))
        saveButton->show();
    else if (event == FL_LEAVE && saveButton != nullptr)
        saveButton->hide();
    return Fl_Group::handle(event);
}

// Returns the plot as RGB bytes, three per pixel, or an empty vector with width and height 0 if
// the plot is not on show or cannot be read. A 400 by 300 plot gives 360000 bytes.
std::vector<unsigned char> FSCPlot::pixels(int& width, int& height) {
    std::vector<unsigned char> out;
    width = height = 0;
    if (window() == nullptr || !visible_r()) return out;
    // This runs outside FLTK's own drawing, so the window has to be made current by hand. Full
    // damage makes draw() renew the whole buffer, including a change such as the Save button just
    // hidden.
    window()->make_current();
    damage(FL_DAMAGE_ALL);
    draw();
    if (offscreen == 0 || w() < 1 || h() < 1) return out;
    fl_begin_offscreen(offscreen);
    uchar* readBack = fl_read_image(nullptr, x(), y(), w(), h());
    fl_end_offscreen();
    if (readBack == nullptr) return out;
    // The cast to size_t comes first, so the product is not computed in int. fl_read_image
    // allocated the array, hence the delete[] once it is copied.
    out.assign(readBack, readBack + static_cast<std::size_t>(w()) * h() * 3);
    delete[] readBack;
    width = w();
    height = h();
    return out;
}

void FSCPlot::save_cb(Fl_Widget*, void* plot) { save_cb2(static_cast<FSCPlot*>(plot)); }

void FSCPlot::save_cb2(FSCPlot* plot) {
    FileChooserRequest request;
    request.directory = iCWD;
    request.title = "KORVEX File Chooser";
    request.proposedName = fscProposedJpegName(iPrefix);
    request.type = 4;
    const std::vector<std::string> chosen = dialogs().chooseFiles(request);
    // No choice or an empty name counts as cancelling and ends without a message.
    if (chosen.empty() || chosen[0].empty()) return;
    // The picture is the plot alone, without its Save button.
    const bool shown = plot->saveButton != nullptr && plot->saveButton->visible();
    if (shown) plot->saveButton->hide();
    int width = 0, height = 0;
    const std::vector<unsigned char> rgb = plot->pixels(width, height);
    // The button comes back before the result is checked, so a failed picture does not leave it
    // hidden.
    if (shown) plot->saveButton->show();
    if (rgb.empty()) {
        dialogs().alert("Allocation failure. File not created.");
        return;
    }
    if (write_jpeg(chosen[0].c_str(), rgb.data(), width, height) == 0) dialogs().alert("File not created.");
}

// ---- the tab pair ----

void fscShowPair(FSCPlotStruct& plots, int n) {
    const int count = static_cast<int>(std::min(plots.halfBit.size(), plots.sigma.size()));
    if (n < 1 || n > count) n = 1;
    for (std::vector<Fl_Group*>* list : {&plots.halfBit, &plots.sigma})
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (static_cast<int>(i) + 1 == n)
                (*list)[i]->show();
            else
                (*list)[i]->hide();
        }
    // Setting value() does not run a counter's callback in FLTK, so bringing both counters into
    // step cannot loop back into fscCounter_cb.
    for (Fl_Counter* counter : {plots.halfBitCounter, plots.sigmaCounter})
        if (counter != nullptr) counter->value(n);
    if (iWindow != nullptr) iWindow->redraw();
}

void fscCounter_cb(Fl_Widget* widget, void* plotStruct) {
    auto* plots = static_cast<FSCPlotStruct*>(plotStruct);
    if (plots == nullptr) return;
    int n = 1;
    // The widget is compared with the known counters before the cast; a call from any other widget
    // shows the first comparison.
    if (widget != nullptr && (widget == plots->halfBitCounter || widget == plots->sigmaCounter))
        n = static_cast<int>(static_cast<Fl_Counter*>(widget)->value());
    fscShowPair(*plots, n);
}

namespace {

// One tab of the pair: the title, one plot group per comparison, the counter.
Fl_Counter* fscFillTab(Fl_Group& tab, const std::string& pltPath, bool halfBit, int n, FscWording wording,
                    std::vector<Fl_Group*>& list) {
    const int gx = tab.x(), gy = tab.y(), gw = tab.w(), gh = tab.h();
    // Deletes the widgets of an earlier fill, so pointers kept to them are invalid from here on.
    tab.clear();
    tab.begin();
    auto* title = new Fl_Box(gx + 5, gy + 40, gw - 10, 30, halfBit ? kFscHalfBitTitle : kFscSigmaTitle);
    title->align(FL_ALIGN_INSIDE);
    title->labelsize(FL_NORMAL_SIZE + 10);
    for (int k = 0; k < n; ++k) {
        auto* group = new Fl_Group(gx + 5, gy + 100, gw - 10, gh - 180);
        // Comparison k = 0 reads curve numbers 1 and 2, k = 1 reads 3 and 4: odd for the 1/2-bit
        // tab, even for the sigma tab. Each plot opens the PLT file again for its own section.
        auto* plot = new FSCPlot(gx + 50, gy + 100, gw - 100, gh - 300, nullptr, nullptr, 0, "1 / Resolution",
                                 pltPath.c_str(), nullptr, nullptr, halfBit ? 2 * k + 1 : 2 * k + 2);
        plot->tooltip(halfBit ? fscHalfBitTooltip(wording) : kFscSigmaTooltip);
        const FscText text = halfBit ? fscHalfBitText(plot->crossings, wording) : fscSigmaText(plot->crossings, wording);
        if (text.twoThirdsNyquistMarker) plot->showTwoThirdsNyquist();
        auto* box = new Fl_Box(gx + 5, gy + gh - 180, gw - 10, 100);
        // The text is a local that ends with this pass of the loop, so the label has to be a copy.
        box->copy_label(text.text.c_str());
        box->align(FL_ALIGN_INSIDE);
        box->labelsize(FL_NORMAL_SIZE + 4);
        group->end();
        if (k != 0) group->hide();
        list.push_back(group);
    }
    Fl_Counter* counter = nullptr;
    // A single comparison leaves nothing to switch, so the counter stays null; users of the struct
    // test for that.
    if (n >= 2) {
        counter = new Fl_Counter(gx + gw / 2 - 50, gy + gh - 30, 100, 20, "FSC");
        counter->align(FL_ALIGN_TOP);
        counter->labelsize(FL_NORMAL_SIZE);
        counter->tooltip(halfBit ? kFscHalfBitCounterTooltip : kFscSigmaCounterTooltip);
        counter->step(1);
        counter->range(1, n);
        counter->value(1);
    }
    tab.end();
    return counter;
}

}  // namespace

// Replaces the contents of both tabs and returns false, with both tabs and `plots` empty, if the
// sections cannot be counted. Without a `counterCallback` the counters keep the address of
// `plots`, so the caller's struct must outlive them or the callbacks must be set again. The
// current group is restored at the end because filling the tabs changes it.
bool fillFscTabs(const std::string& pltPath, Fl_Group& halfBitTab, Fl_Group& sigmaTab, FscWording wording,
                 FSCPlotStruct& plots, Fl_Callback* counterCallback, void* counterData) {
    plots = FSCPlotStruct{};
    Fl_Group* const saved = Fl_Group::current();
    FscSectionCounts counts;
    std::string alert;
    if (!countFscSections(pltPath, counts, alert)) {
        halfBitTab.clear();
        sigmaTab.clear();
        dialogs().alert(alert);
        return false;
    }
    plots.halfBitCounter = fscFillTab(halfBitTab, pltPath, true, counts.halfBit, wording, plots.halfBit);
    plots.sigmaCounter = fscFillTab(sigmaTab, pltPath, false, counts.sigma, wording, plots.sigma);
    for (Fl_Counter* counter : {plots.halfBitCounter, plots.sigmaCounter})
        if (counter != nullptr) {
            if (counterCallback != nullptr)
                counter->callback(counterCallback, counterData);
            else
                counter->callback(fscCounter_cb, &plots);
        }
    Fl_Group::current(saved);
    return true;
}

// ---- the command page's plotter ----

namespace {

// The command page's plot lists and counters, kept in a hidden box of its 1/2-bit tab: clearing
// the tab for the next run takes them with it, as it takes the counters they name.
class FscTabState : public Fl_Box {
public:
    FscTabState() : Fl_Box(0, 0, 0, 0) { hide(); }
    FSCPlotStruct plots;
};

bool commandPagePlotter(KorvexKorvexCommand& page, const std::string& pltPath) {
    if (page.fscHalfBitTab == nullptr || page.fscSigmaTab == nullptr) return false;
    // The page's lists are emptied before the tabs are, since their groups are about to be
    // deleted; after a failed fill they stay empty.
    if (page.fscPlotGroups != nullptr) *page.fscPlotGroups = KorvexKorvexCommand::fscPlotGroupsRecord{};
    FSCPlotStruct filled;
    const bool ok = fillFscTabs(pltPath, *page.fscHalfBitTab, *page.fscSigmaTab, FscWording::CommandPage, filled);
    if (!ok) return false;
    auto* state = new FscTabState;
    // The tab now owns the state and deletes it together with its other children.
    page.fscHalfBitTab->add(state);
    state->plots = filled;
    if (page.fscPlotGroups != nullptr) {
        page.fscPlotGroups->halfBit = state->plots.halfBit;
        page.fscPlotGroups->sigma = state->plots.sigma;
    }
    // fillFscTabs tied the counters to the local `filled`, which ends with this function. They are
    // tied to the copy in the tab instead, which lasts until the tab is cleared.
    for (Fl_Counter* counter : {state->plots.halfBitCounter, state->plots.sigmaCounter})
        if (counter != nullptr) counter->callback(fscCounter_cb, &state->plots);
    return true;
}

}  // namespace

void installFscPlotter() { setFscPlotter(commandPagePlotter); }
