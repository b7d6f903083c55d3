/*
 * Builds the three panes of the plot page and turns the file named in the input pane into a plot.
 * Every change of range, style, colour, grid or curve count ends in korvexFilePlotShow, which
 * deletes the plot and builds a new one from the shared tables and the input widgets. An image
 * file first becomes a temporary PLT file, so one path draws both kinds. The callbacks reach the
 * panes through global pointers, which the makers set and the destructors clear. Four zero ranges
 * mean a new file: the range inputs are refilled and the menus are reset.
 */
#include "viewers/viewer_input_pane.h"
#include "viewers/plot_page.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Wizard.H>
#include <FL/filename.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

#include "plot/plot_widget.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/image_data.h"
#include "viewers/image_header.h"

// Null until the page is built and again once the pane is deleted, so callbacks check all three
// pane pointers before they use one.
KorvexFilePlotTopLeft* korvexFilePlotTop = nullptr;
KorvexFilePlotBottomLeft* korvexFilePlotBottom = nullptr;
KorvexFilePlotRight* korvexFilePlotRight = nullptr;
// Owned by the right pane's plotArea. Clearing that group deletes the plot, so this pointer has to
// be nulled at the same time.
KorvexPlot* korvexFilePlot = nullptr;
// Decides which kind is tried first for a name without extension, since the field usually holds
// the name with its extension cut off.
bool korvexFilePlotUsePLTFile = true;

namespace {

constexpr double kFloatLimit = 3.4028234663852886e38;

void redrawMain() {
    if (iWindow) iWindow->redraw();
}

// Where a raised group's widget row begins below the group's top: under its label, at least 20.
int rowInset() {
    // Without an open display there is no font to measure, so the minimum is used. With one, a
    // font height of 17 still gives 20, and a height of 24 gives 25.
    if (fl_display == nullptr) return 20;
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    return std::max(20, fl_height() + 1);
}

// The constructor of Fl_Group makes the new group current, so widgets created next become its
// children until the caller calls end() on it.
Fl_Group* raisedGroup(int x, int y, int w, int h, const char* label) {
    auto* g = new Fl_Group(x, y, w, h, label);
    g->box(FL_UP_BOX);
    g->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT);
    return g;
}

Fl_Menu_Button* curveMenu(Fl_Group* group, const char* label, const char* tip) {
    auto* m = new FittedMenuButton(group->x() + 5, group->y() + rowInset(), group->w() - 10, 25, label);
    m->tooltip(tip);
    return m;
}

// The bounds leave the input practically unlimited. The step of 0.01 holds only until a plot is
// shown, which sets it to a hundredth of the plotted range.
Fl_Value_Input* rangeInput(int x, int y, Fl_Callback* cb, void* pane, const char* tip) {
    auto* in = new Fl_Value_Input(x, y, 150, 25);
    in->value(0);
    in->step(0.01);
    in->range(-kFloatLimit, kFloatLimit);
    in->callback(cb, pane);
    in->tooltip(tip);
    return in;
}

Fl_Input* textInput(int x, int y, int w, const char* tip) {
    auto* in = new Fl_Input(x, y, w, 25);
    in->tooltip(tip);
    return in;
}

// What a curve menu lists: the curves (indices from 0) in menu order and the labels its items
// point to, kept while the menu shows them.
struct CurveMenuContent {
    // Kept because the menu may list only some curves: the pick callbacks need it to get from an
    // item's place in the menu to the curve it belongs to.
    std::vector<int> curves;
    std::vector<std::string> labels;
    std::vector<Fl_Menu_Item> items;
};
// These live as long as the program, because the menus hold pointers into them and do not copy the
// items or labels.
CurveMenuContent styleMenuContent, colourMenuContent;

CurveMenuContent& contentOf(const Fl_Menu_Button* menu) {
    // Any menu other than the bottom pane's colour menu gets the style content, also while there
    // is no bottom pane.
    return korvexFilePlotBottom != nullptr && menu == korvexFilePlotBottom->colourMenu ? colourMenuContent
                                                                                       : styleMenuContent;
}

// The menu of the listed curves, a submenu "Curve <i>" each with the names as radio items, built
// in one pass: adding the items one by one would search the growing menu at every item.
void fillCurveMenu(Fl_Menu_Button* menu, const std::vector<int>& curves, const char* const* names, int count,
                   int checked, Fl_Callback* cb) {
    if (menu == nullptr) return;
    // The menu still points into the old item array, so it has to let go of it before the content
    // below is replaced.
    menu->clear();
    CurveMenuContent& content = contentOf(menu);
    content.curves = curves;
    // All labels are stored before an item takes a c_str() pointer. Growing the vector later could
    // move the strings and leave those pointers dangling.
    content.labels = curveMenuLabels(curves);
    // Each curve takes a title, its names and an end marker, and one more marker ends the menu.
    // Two curves with 3 names need 2 * (3 + 2) + 1 = 11 items. The zeroed items serve as the
    // markers, as a null text ends a menu level.
    content.items.assign(curves.size() * static_cast<std::size_t>(count + 2) + 1, Fl_Menu_Item{});
    std::size_t at = 0;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        Fl_Menu_Item& title = content.items[at++];
        title.text = content.labels[i].c_str();
        title.flags = FL_SUBMENU;
        for (int k = 0; k < count; ++k) {
            Fl_Menu_Item& item = content.items[at++];
            item.text = names[k];
            item.callback_ = cb;
            // The radio items of one submenu form one group, so a pick in one curve's submenu
            // leaves the other curves' marks alone.
            item.flags = FL_MENU_RADIO | (k == checked ? FL_MENU_VALUE : 0);
        }
        ++at;  // the submenu's end
    }
    // With no curves the menu stays empty, as clear() left it.
    if (!curves.empty()) menu->menu(content.items.data());
}

bool panesPresent() { return korvexFilePlotTop && korvexFilePlotBottom && korvexFilePlotRight; }

void reshowWithInputs() {
    KorvexFilePlotBottomLeft* b = korvexFilePlotBottom;
    // The arguments are read before the call, which matters for the page: korvexFilePlotShow
    // deletes the plot that knows it. The text, style and grid choices survive because they are
    // kept outside the plot.
    korvexFilePlotShow(korvexFilePlotShownPage(), b->xMinInput->value(), b->xMaxInput->value(), b->yMinInput->value(),
                       b->yMaxInput->value());
}

void writePlotKey(const std::string& value) {
    if (projectFile.empty()) return;   // the command front end before a project is saved
    writeProjectFile(projectFile, kPlotFileKey, value);
    sortProjectFile(projectFile, "PAGE_");
}

bool fileStatExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A name of unknown kind, such as one without extension, leaves the flag as it was, so an earlier
// choice in the file browser still counts.
void setUsePltFromName(const std::string& name) {
    switch (plotInputKindOf(name)) {
    case PlotInputKind::Plt: korvexFilePlotUsePLTFile = true; break;
    case PlotInputKind::Image: korvexFilePlotUsePLTFile = false; break;
    case PlotInputKind::Unknown: break;
    }
}

void removeTemporaryPlot(const std::string& path) {
    // The path is empty when the input was itself a PLT file, so the user's own file is never
    // removed here.
    if (!path.empty() && plotExists(path)) std::remove(path.c_str());
}

}  // namespace

// ---- the panes ----

KorvexFilePlotTopLeft::KorvexFilePlotTopLeft(int x, int y, int w, int h, const char* label)
    : Fl_Group(x, y, w, h, label) {
    // The pane itself goes to specialFunction_cb, while the Browse callback is handed the file
    // field.
    const ViewerInputWidgets v = buildViewerInputPane(
        x, y, w, h, false,
        {"The input PLT or 1D image file containing the curve to be plotted.",
         "Please specify the name of the input PLT or 1D image file containing the curve(s) to be plotted. Use either "
         "the browse button or enter a file name in this field.",
         "Browse for the input PLT or 1D image file containing the curve(s) to be plotted."},
        specialFunction_cb, this, inputPlotFileButton_cb);
    specialFunction = v.specialFunction;
    inputLabel = v.inputLabel;
    inputFile = v.inputFile;
    browseButton = v.browseButton;
    browseButton->color(49);
    end();
    korvexFilePlotUsePLTFile = true;
}

KorvexFilePlotTopLeft::~KorvexFilePlotTopLeft() {
    // Only the registered pane clears the pointer, so deleting an old pane after its replacement
    // was made does not unregister the new one.
    if (korvexFilePlotTop == this) korvexFilePlotTop = nullptr;
}

// Each time the pane appears, the name stored in the project file is put back in the field,
// provided the file still exists and fits. Otherwise the field keeps its text.
int KorvexFilePlotTopLeft::handle(int event) {
    if (event != FL_SHOW) return Fl_Group::handle(event);
    Fl_Group::handle(event);   // the children learn that they are shown
    const std::string name = projectFile.empty() ? std::string() : readProjectFile(projectFile, kPlotFileKey);
    if (!name.empty()) {
        const PlotInputKind kind = plotInputKindOf(name);
        const std::string extension = fl_filename_ext(name.c_str());
        if (kind == PlotInputKind::Plt) {
            // The field gets the name without extension, so "a.plt" is checked as "a.plt" and
            // entered as "a".
            if (fileStatExists(cutExtension(name) + ".plt")) {
                korvexFilePlotUsePLTFile = true;
                inputFile->text(cutExtension(name));
            }
        } else if (kind == PlotInputKind::Image) {
            if (korvexFileExists(name)) {
                ReadHeader header(cutExtension(name), 1);
                if (header.file == nullptr || !header.file->valid) {
                    dialogs().alert("Error reading KORVEX header file: " + name);
                    // An unreadable header ends the event here, so the field is not changed and
                    // does not take the focus.
                    return 0;
                }
                if (header.file->height == 1) {
                    korvexFilePlotUsePLTFile = false;
                    inputFile->text(cutExtension(name));
                }
            }
        } else if (extension.empty()) {
            // Without an extension the name may stand for either kind; a plot file wins over an
            // image file of the same name.
            if (plotExists(name)) {
                korvexFilePlotUsePLTFile = true;
                inputFile->text(name);
            } else if (korvexFileExists(name)) {
                ReadHeader header(name, 1);
                if (header.file != nullptr && header.file->valid && header.file->sections == 1) {
                    korvexFilePlotUsePLTFile = false;
                    inputFile->text(name);
                }
            }
        }
    }
    if (inputFile->input) inputFile->input->take_focus();
    return 1;
}

void KorvexFilePlotTopLeft::specialFunction_cb(Fl_Widget*, void* pane) {
    auto* self = static_cast<KorvexFilePlotTopLeft*>(pane);
    if (self == nullptr || self->inputFile == nullptr) return;
    // The kind is taken from the typed extension before showing. Page 1 with four zeros then
    // treats the name as a new file, with automatic ranges and fresh menus.
    setUsePltFromName(self->inputFile->text());
    korvexFilePlotShow(1, 0, 0, 0, 0);
}

void KorvexFilePlotTopLeft::inputPlotFileButton_cb(Fl_Widget*, void* field) {
    auto* input = static_cast<KorvexInpFile*>(field);
    if (input == nullptr) return;
    KorvexFileBrowser chooser(".", "KORVEX File Chooser", "KORVEX files", "", "*.{hed,img,plt}", 0, false, false, "");
    if (chooser.count < 1 || chooser.name.empty()) return;
    // The kind has to be read from the full name here, because the next line cuts the extension
    // that tells it. A cancelled chooser returns earlier and changes nothing.
    setUsePltFromName(chooser.name);
    input->text(cutExtension(chooser.name));
}

KorvexFilePlotBottomLeft::KorvexFilePlotBottomLeft(int x, int y, int w, int h, const char* label)
    : Fl_Group(x, y, w, h, label) {
    // Three groups share the width less a margin of 10 on each side. With w = 320, g is 100 and
    // the groups start at x + 10, x + 110 and x + 210.
    const int g = (w - 20) / 3;
    const int inset = rowInset();
    styleGroup = raisedGroup(x + 10, y + 30, g, 50, "Style");
    styleMenu = curveMenu(styleGroup, "Select curve style",
                          "Use the pull down menu to specify the style of the dots of each plotted curve.\n\nDot "
                          "styles are:\nNo Point\nRound\nSquare\nUp triangle\nDown Triangle\nDiamond\nSimple\nPoints\n");
    styleGroup->end();
    colourGroup = raisedGroup(x + g + 10, y + 30, g, 50, "Color");
    colourMenu = curveMenu(colourGroup, "Select curve color",
                           "You can specify the colour of each plotted curve.\n\nColours are:\nRed\nBlack\nGreen\nBlue\n"
                           "Cyan\nMagenta\nYellow\nDark Red\nDark Green\nDark Blue\nCyan\nDark Magenta\nDark Yellow\n");
    colourGroup->end();
    gridGroup = raisedGroup(x + (2 * w - 40) / 3 + 10, y + 30, g, 50, "Grid");
    gridMenu = curveMenu(gridGroup, "Select curve grid", "If wanted you can add a grid. use the pull down menu.");
    gridGroup->end();

    static const char* const kHorizontalTip =
        "The horizontal scaling is done automatically using the curve values. If wanted you can change the "
        "horizontal scaling here.\n\nPlease specify the new ";
    // The tooltip call keeps the pointer and does not copy the text, so the joined strings are
    // static to outlive the constructor.
    static const std::string xMinTip = std::string(kHorizontalTip) + "minimum value in this (left) box.";
    static const std::string xMaxTip = std::string(kHorizontalTip) + "maximum value in this (right) box.";
    static const char* const kVerticalTip =
        "The vertical scaling is done automatically using the curve values. If wanted you can change the vertical "
        "scaling here.\n\nPlease specify the new ";
    static const std::string yMinTip = std::string(kVerticalTip) + "minimum value in this (left) box.";
    static const std::string yMaxTip = std::string(kVerticalTip) + "maximum value in this (right) box.";

    horizontalGroup = raisedGroup(x + 10, y + 100, w - 20, 50, "Horizontal scaling");
    xMinInput = rangeInput(x + 15, y + 100 + inset, horizontalScaling_cb, this, xMinTip.c_str());
    xMaxInput = rangeInput(x + w - 170, y + 100 + inset, horizontalScaling_cb, this, xMaxTip.c_str());
    // The button is 150 wide and the 65 puts its middle at x + 10 + (w - 20) / 2, which is the
    // middle of the group.
    horizontalReset = new Fl_Button(x + (w - 20) / 2 - 65, y + 100 + inset, 150, 25, "Reset");
    horizontalReset->align(FL_ALIGN_INSIDE);
    horizontalReset->tooltip("Reset the horizontal scaling using the values the curve.");
    horizontalReset->callback(horizontalScalingReset_cb, this);
    horizontalGroup->end();

    verticalGroup = raisedGroup(x + 10, y + 170, w - 20, 50, "Vertical scaling");
    yMinInput = rangeInput(x + 15, y + 170 + inset, verticalScaling_cb, this, yMinTip.c_str());
    yMaxInput = rangeInput(x + w - 170, y + 170 + inset, verticalScaling_cb, this, yMaxTip.c_str());
    verticalReset = new Fl_Button(x + (w - 20) / 2 - 65, y + 170 + inset, 150, 25, "Reset");
    verticalReset->align(FL_ALIGN_INSIDE);
    verticalReset->tooltip("Reset the vertical scaling using the values the curve.");
    verticalReset->callback(verticalScalingReset_cb, this);
    verticalGroup->end();

    titleGroup = raisedGroup(x + 10, y + 240, w - 20, 50, "Plot title");
    titleInput = textInput(x + 15, y + 240 + inset, w - 30, "If wanted you can change the title of the plot. Type the new title here.");
    titleGroup->end();
    horizontalGroup2 = raisedGroup(x + 10, y + 310, w - 20, 50, "Text along horizontal axis");
    horizontalTextInput = textInput(x + 15, y + 310 + inset, w - 30,
                                    "If wanted you can change the text of the horizontal axis.\nType the new text here.");
    horizontalGroup2->end();
    verticalGroup2 = raisedGroup(x + 10, y + 380, w - 20, 50, "Text along vertical axis");
    verticalTextInput = textInput(x + 15, y + 380 + inset, w - 30,
                                  "If wanted you can change the text of the vertical axis.\nType the new text here.");
    verticalGroup2->end();

    curvesGroup = raisedGroup(x + 10, y + 450, w - 20, 50, "Number of curves per plot");
    curvesGroup->tooltip(
        "Here you can specify the number of curves to be displayed in each single plot.\n\nNote:\nThis option is "
        "disabled if the input is a PLT file and the plots already contain multiple curves.");
    curvesCounter = new Fl_Counter(x + 15, y + 450 + inset, 150, 25);
    curvesCounter->type(FL_SIMPLE_COUNTER);
    curvesCounter->step(1);
    // A single possible value until an image file with several images is shown, when the upper end
    // becomes its image count.
    curvesCounter->range(1, 1);
    curvesCounter->value(1);
    curvesCounter->callback(curvesCounter_cb);
    curvesInfo = new Fl_Box(x + 170, y + 450 + inset, w - 180, 25);
    curvesInfo->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    curvesGroup->end();
    // Shown only for image files with several images. korvexFilePlotShow also reads this
    // visibility to decide who fills the menus.
    curvesGroup->hide();
    end();
}

KorvexFilePlotBottomLeft::~KorvexFilePlotBottomLeft() {
    if (korvexFilePlotBottom == this) korvexFilePlotBottom = nullptr;
}

void KorvexFilePlotBottomLeft::horizontalScaling_cb(Fl_Widget*, void*) {
    // Before the first plot there is nothing to rescale, so the typed value just stays in the
    // input.
    if (korvexFilePlot && panesPresent()) reshowWithInputs();
}

void KorvexFilePlotBottomLeft::verticalScaling_cb(Fl_Widget*, void*) {
    if (korvexFilePlot && panesPresent()) reshowWithInputs();
}

void KorvexFilePlotBottomLeft::horizontalScalingReset_cb(Fl_Widget*, void* pane) {
    auto* self = static_cast<KorvexFilePlotBottomLeft*>(pane);
    if (!korvexFilePlot || !panesPresent() || self == nullptr) return;
    // Zeros for one axis ask for its automatic range while the other axis keeps its inputs. The
    // inputs are set afterwards from the saved limits, since the call refills them only when all
    // four values are zero.
    korvexFilePlotShow(korvexFilePlotShownPage(), 0, 0, self->yMinInput->value(), self->yMaxInput->value());
    self->xMinInput->value(self->xMinSaved);
    self->xMaxInput->value(self->xMaxSaved);
}

void KorvexFilePlotBottomLeft::verticalScalingReset_cb(Fl_Widget*, void* pane) {
    auto* self = static_cast<KorvexFilePlotBottomLeft*>(pane);
    if (!korvexFilePlot || !panesPresent() || self == nullptr) return;
    // The same as the horizontal reset with the axes exchanged: the y pair goes in as zeros and
    // the x inputs are kept.
    korvexFilePlotShow(korvexFilePlotShownPage(), self->xMinInput->value(), self->xMaxInput->value(), 0, 0);
    self->yMinInput->value(self->yMinSaved);
    self->yMaxInput->value(self->yMaxSaved);
}

KorvexFilePlotRight::KorvexFilePlotRight(int x, int y, int w, int h, const char* label) : Fl_Group(x, y, w, h, label) {
    plotArea = new Fl_Group(x + 5, y + 5, w - 10, h - 10);
    plotArea->box(FL_UP_BOX);
    plotArea->end();
    end();
}

KorvexFilePlotRight::~KorvexFilePlotRight() {
    if (korvexFilePlotRight == this) korvexFilePlotRight = nullptr;
    // The plot is a descendant of this pane and is deleted with it, so its pointer must not
    // outlive the pane.
    korvexFilePlot = nullptr;
}

Fl_Group* makeKorvexFilePlotTopLeft(int x, int y, int w, int h) {
    // The global is set here and not in the constructor. The new pane also joins whatever FLTK
    // group is current at this moment.
    korvexFilePlotTop = new KorvexFilePlotTopLeft(x, y, w, h);
    korvexFilePlotTop->box(FL_DOWN_BOX);
    return korvexFilePlotTop;
}

Fl_Group* makeKorvexFilePlotBottomLeft(int x, int y, int w, int h) {
    korvexFilePlotBottom = new KorvexFilePlotBottomLeft(x, y, w, h);
    korvexFilePlotBottom->box(FL_DOWN_BOX);
    return korvexFilePlotBottom;
}

Fl_Group* makeKorvexFilePlotRight(int x, int y, int w, int h) {
    korvexFilePlotRight = new KorvexFilePlotRight(x, y, w, h);
    korvexFilePlotRight->box(FL_DOWN_BOX);
    return korvexFilePlotRight;
}

void bindPlotToggle() {
    // Does nothing if the bottom bar has no toggle. The callback is set before the button is
    // activated, so a click cannot come too early.
    if (plotButton == nullptr) return;
    plotButton->callback(plotButton_cb);
    plotButton->activate();
}

// ---- the toggle ----

void plotButton_cb(Fl_Widget* widget, void*) {
    switchViewerPage(dynamic_cast<Fl_Button*>(widget), iPlot, "Exit &Plot", "&Plot");
}

// ---- menus ----

void fillStyleMenu(Fl_Menu_Button* menu, const std::vector<int>& curves) {
    fillCurveMenu(menu, curves, korvexPlotStylesMenu, kPlotStyleCount, kPlotDefaultStyleIndex,
                  korvexFilePlotStyleMenuButton_cb);
}

void fillColourMenu(Fl_Menu_Button* menu, const std::vector<int>& curves) {
    fillCurveMenu(menu, curves, korvexPlotColorsMenu, kPlotColourCount, kPlotDefaultColourIndex,
                  korvexFilePlotColorMenuButton_cb);
}

void fillGridMenu(Fl_Menu_Button* menu) {
    if (menu == nullptr) return;
    menu->clear();
    // Toggles, unlike radio items, can be checked together. The menu keeps its own array here, so
    // no shared content is needed as for the curve menus.
    for (const char* name : korvexPlotGridsMenu) menu->add(name, 0, korvexFileGridMenuButton_cb, nullptr, FL_MENU_TOGGLE);
}

void korvexFilePlotStyleMenuButton_cb(Fl_Widget* widget, void*) {
    auto* menu = dynamic_cast<Fl_Menu_Button*>(widget);
    if (korvexFilePlotBottom == nullptr || menu == nullptr) return;
    // The pick is first found as a place among the menu's radio items, then related to the listed
    // curves, because the list need not start at curve 0 or be without gaps.
    const int b = radioIndexOf(menu->menu(), menu->size(), menu->mvalue());
    // A pick that cannot be applied leaves the plot as it is, without a rebuild.
    if (!applyStylePick(korvexPlotStylesVector, curveRadioIndex(contentOf(menu).curves, b, kPlotStyleCount))) return;
    if (panesPresent()) reshowWithInputs();
}

void korvexFilePlotColorMenuButton_cb(Fl_Widget* widget, void*) {
    auto* menu = dynamic_cast<Fl_Menu_Button*>(widget);
    if (korvexFilePlotBottom == nullptr || menu == nullptr) return;
    const int b = radioIndexOf(menu->menu(), menu->size(), menu->mvalue());
    // Works like the style pick, but with the colour count as the number of radio items per curve
    // and the colour table as the target.
    if (!applyColourPick(korvexPlotColorsVector, curveRadioIndex(contentOf(menu).curves, b, kPlotColourCount))) return;
    if (panesPresent()) reshowWithInputs();
}

void korvexFileGridMenuButton_cb(Fl_Widget* widget, void*) {
    auto* menu = dynamic_cast<Fl_Menu_Button*>(widget);
    if (korvexFilePlotBottom == nullptr || menu == nullptr) return;
    std::vector<std::string> checked;
    const Fl_Menu_Item* items = menu->menu();
    // All toggles are read, not just the one clicked, because the option depends on the whole
    // combination. Items without a label are end markers and are skipped.
    for (int i = 0; items != nullptr && i < menu->size(); ++i)
        if (items[i].label() != nullptr && items[i].checkbox() && items[i].value()) checked.emplace_back(items[i].label());
    korvexPlotGridsOption = gridOptionOf(checked);
    if (panesPresent()) reshowWithInputs();
}

void curvesCounter_cb(Fl_Widget*, void*) {
    if (!panesPresent()) return;
    KorvexFilePlotBottomLeft* b = korvexFilePlotBottom;
    const int n = static_cast<int>(b->curvesCounter->value());
    // The tables and menus must be ready before the plot is rebuilt at the end, which draws with
    // them. Earlier picks are dropped, as the new count starts from fresh tables.
    korvexPlotColorsVector = curveColours(n);
    korvexPlotStylesVector = curveStyles(n);
    // A negative count would turn into a huge size, hence the lower bound of 0. A count of 3 lists
    // the curves 0, 1 and 2.
    std::vector<int> all(static_cast<std::size_t>(std::max(n, 0)));
    for (int c = 0; c < n; ++c) all[static_cast<std::size_t>(c)] = c;
    fillStyleMenu(b->styleMenu, all);
    fillColourMenu(b->colourMenu, all);
    // The grid menu is refilled too, unchecked, so that it always says what the plot shows.
    fillGridMenu(b->gridMenu);
    korvexPlotGridsOption = 0;
    reshowWithInputs();
}

// ---- showing ----

int korvexFilePlotShownPage() { return korvexFilePlot != nullptr ? korvexFilePlot->currentPlot + 1 : 1; }

void korvexFilePlotShow(int page, double xMin, double xMax, double yMin, double yMax) {
    if (!panesPresent()) return;
    KorvexFilePlotBottomLeft* b = korvexFilePlotBottom;
    Fl_Group* area = korvexFilePlotRight->plotArea;
    const std::string name = korvexFilePlotTop->inputFile->text();
    if (name.empty()) return;

    // This deletes the old plot, so the pointer is nulled at once. Each return below therefore
    // leaves an empty area, not the previous plot.
    area->clear();
    korvexFilePlot = nullptr;
    b->curvesGroup->hide();
    redrawMain();

    std::string pltFile;
    std::string temporary;
    // If the flag asks for a PLT file but none exists, the name is still tried as an image file.
    // With the flag off, a PLT file is not considered.
    if (korvexFilePlotUsePLTFile && plotExists(name)) {
        writePlotKey(name);
        pltFile = name;
    } else if (korvexFileExists(name)) {
        const std::string base = cutExtension(name);
        ReadHeader header(base, 1);
        const std::optional<int> lines = linesPerImage(korvexFilePlotTop->inputFile->header, name);
        if (header.file == nullptr || !header.file->valid || !lines) {
            dialogs().alert("Error reading KORVEX header file: " + name);
            return;
        }
        // A curve is an image of one line, so two or more lines mean real images. Emptying the
        // field makes later calls stop at the name check.
        if (*lines >= 2) {
            dialogs().alert("The input image file does not contain curve(s) but image(s) and thus cannot be plotted");
            korvexFilePlotTop->inputFile->text("");
            return;
        }
        const int images = header.file->imageCount;
        if (images > 1) {
            b->curvesGroup->show();
            b->curvesCounter->type(FL_SIMPLE_COUNTER);
            b->curvesCounter->step(1);
            b->curvesCounter->range(1, images);
            b->curvesCounter->callback(curvesCounter_cb);
            // Setting the range does not move the value, so a count left from a file with more
            // images has to be fitted to this one.
            b->curvesCounter->value(clampCurvesPerPlot(b->curvesCounter->value(), images));
            b->curvesInfo->copy_label(curvesInfoText(images).c_str());
        }
        temporary = transformOneDimensionKorvexFileToPlt(name, header, static_cast<int>(b->curvesCounter->value()));
        if (temporary.empty()) {
            dialogs().alert("The curves of the image file " + name + " could not be written to a plot file.");
            return;
        }
        // Stored with its extension, so that the next time the pane is shown the name is
        // recognised as an image file.
        writePlotKey(base + ".img");
        pltFile = temporary;
    } else {
        return;
    }

    // Has to come before the build, which hands the colour table to the plot.
    fillPlotColoursIfEmpty();
    // Called a second time below when the looks turn out to be outdated. It takes the tables and
    // the grid option as they are at the time of each call.
    const auto build = [&]() {
        // begin() makes the area current, and end() would make its parent current, so the group
        // that was current before is put back.
        Fl_Group* current = Fl_Group::current();
        area->begin();
        korvexFilePlot = new KorvexPlot(area->x(), area->y(), area->w(), area->h(), nullptr, nullptr, 0, nullptr,
                                        pltFile.c_str(), "%5.5g", "%5.5g", 0, 0, false, true, 0, korvexPlotColorsVector,
                                        korvexPlotStylesVector, korvexPlotGridsOption, xMin, xMax, yMin, yMax, nullptr,
                                        true, b->titleInput, b->horizontalTextInput, b->verticalTextInput, page, true,
                                        false, false, false, 0, 0, 0, 0, false, false, 4.0);
        area->end();
        Fl_Group::current(current);
        korvexFilePlot->tooltip("The curve(s) stored in the input file are shown here.");
    };
    build();

    // Only a request with four zeros counts as a new file. Other calls, such as a style pick, keep
    // the inputs and menus.
    if (xMin == 0 && xMax == 0 && yMin == 0 && yMax == 0) {
        const double minX = korvexFilePlot->MinX(), maxX = korvexFilePlot->MaxX();
        const double minY = korvexFilePlot->MinY(), maxY = korvexFilePlot->MaxY();
        // A hundredth of the plotted range is one step, so a curve from 0 to 250 gets steps of
        // 2.5.
        const double xStep = std::fabs(maxX - minX) / 100, yStep = std::fabs(maxY - minY) / 100;
        b->xMinInput->step(xStep);
        b->xMaxInput->step(xStep);
        b->yMinInput->step(yStep);
        b->yMaxInput->step(yStep);
        b->xMinInput->value(minX);
        b->xMaxInput->value(maxX);
        b->yMinInput->value(minY);
        b->yMaxInput->value(maxY);
        // The reset callbacks return to these limits after the user has typed other ones.
        b->xMinSaved = minX;
        b->xMaxSaved = maxX;
        b->yMinSaved = minY;
        b->yMaxSaved = maxY;
        b->styleMenu->clear();
        b->colourMenu->clear();
        b->gridMenu->clear();
        // While the curve counter is visible the menus stay empty here, and curvesCounter_cb fills
        // them for the chosen count.
        if (!b->curvesGroup->visible() && korvexFilePlot->data != nullptr) {
            const std::vector<int> listed = curvesOnPage(*korvexFilePlot->data, korvexFilePlot->currentPlot);
            // The last listed index sizes the default tables, and -1 stands for a page without
            // curves.
            const int n = listed.empty() ? -1 : listed.back();
            CurveTables tables = pageCurveTables(n);
            // The menus start from the defaults: a plot drawn with the picks made for the file
            // before is drawn again with them, so that it shows what the menus say.
            const std::vector<int32_t>& curveNumbers = korvexFilePlot->data->curveNumbers;
            // Curve numbers start at 0, so the highest one plus 1 is the count: the numbers 0, 2
            // and 1 give 3. An empty list gives 0, as max_element has nothing to point to.
            const int curves =
                curveNumbers.empty() ? 0 : *std::max_element(curveNumbers.begin(), curveNumbers.end()) + 1;
            // Has to be worked out before the tables are replaced and the grid option is reset,
            // because it compares what was drawn with the defaults.
            const bool stale = korvexPlotGridsOption != 0 ||
                               curveLooksDiffer(korvexPlotColorsVector, korvexPlotStylesVector, tables.colours,
                                                tables.styles, curves);
            korvexPlotColorsVector = std::move(tables.colours);
            korvexPlotStylesVector = std::move(tables.styles);
            fillStyleMenu(b->styleMenu, listed);
            fillColourMenu(b->colourMenu, listed);
            korvexPlotGridsOption = 0;
            fillGridMenu(b->gridMenu);
            if (stale) {
                // Clearing deletes the first plot, so the area never holds two. The ranges are
                // still all zero, so the second plot scales itself too.
                area->clear();
                korvexFilePlot = nullptr;
                build();
            }
        }
    }
    // Not earlier, because the second build reads the same file again. The returns above happen
    // before a temporary file is there to remove.
    removeTemporaryPlot(temporary);
    redrawMain();
}
