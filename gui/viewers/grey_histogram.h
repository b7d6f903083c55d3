// The global grey-level histogram of the Display and Movie viewer pages: morvash computes it
// (a PLT curve of counts over densities and the global extremes as project-file keys), the page
// plots it as bars in its histogram area, ranges its Left and Right sliders over the densities,
// draws the two limits as red lines and rescales its images between them.
//
// The two pages share everything here; a page hands its control panel's widgets over in a
// HistogramPanel and names itself by HistogramPage. The plain functions at the top hold the rules
// (answers, range, slider bounds, limit moves) and are tested without a display.
//
// Slider values are densities. The plot may show its abscissae multiplied by a power of ten
// (KorvexPlot::xFactor); the curve's step and extremes are divided by that factor before they
// range the sliders, and markers are drawn at value x factor.
#pragma once

#include <string>
#include <vector>

class Fl_Box;
class Fl_Button;
class Fl_Group;
class Fl_Slider;
class Fl_Widget;
class Ca_LinePoint;
class KorvexGallery;
class KorvexPlot;

// ---- plain rules ----

// The answers typed into morvash, "*" last.
std::vector<std::string> morvashAnswers(const std::string& inputFile, const std::string& histogramFile,
                                        const std::string& projectFile);

// The slider range of a histogram: step from the first two densities when there are more than
// two, extremes from the densities unless the keys give them (an empty or unreadable key counts
// as absent). `densities` are in density units.
struct HistogramRange {
    double step = 0;
    double minimum = 0;
    double maximum = 0;
    bool ranged() const { return minimum != maximum && step > 0; }
};
HistogramRange histogramRange(const std::vector<double>& densities, const std::string& minimumKey,
                              const std::string& maximumKey);
// The plotted abscissae divided by the plot's factor (a factor of 0 counts as 1).
std::vector<double> densitiesOfPlot(const std::vector<double>& plotted, double xFactor);

// Bounds, value and step of the two sliders.
struct LimitSlider {
    double minimum = 0, maximum = 1, value = 0, step = 0;
};
struct HistogramLimits {
    LimitSlider left, right;
};
// The sliders as a fresh histogram sets them (only for a ranged histogram).
HistogramLimits initialLimits(const HistogramRange& range);
// Left moved to `value`: not below Right, else back to its lower bound; Right's lower bound
// follows at one step. Right moved: not above Left, else back to its upper bound; Left's upper
// bound follows.
void moveLeftLimit(HistogramLimits& limits, double value);
void moveRightLimit(HistogramLimits& limits, double value);

// ---- the widgets ----

enum class HistogramPage { Display = 0, Movie = 1 };

// The control panel's widgets the histogram uses; the value labels are the Display page's only
// (null on the Movie page).
struct HistogramPanel {
    Fl_Button* statisticsButton = nullptr;
    Fl_Box* histogramTitle = nullptr;
    Fl_Group* histogramGroup = nullptr;
    Fl_Group* histogramArea = nullptr;
    Fl_Slider* minimumSlider = nullptr;
    Fl_Slider* maximumSlider = nullptr;
    Fl_Button* showCalculationsButton = nullptr;
    Fl_Box* minimumLabel = nullptr;
    Fl_Box* maximumLabel = nullptr;
};

// The plot in each page's histogram area and its two marker lines; null while there are none.
// They belong to the histogram area: emptying it (resetGreyHistogram) deletes them.
extern KorvexPlot* korvexFileDisplayHistogramPlot;
extern Ca_LinePoint* korvexFileDisplayMarkerLeft;
extern Ca_LinePoint* korvexFileDisplayMarkerRight;
extern KorvexPlot* korvexFileMovieHistogramPlot;
extern Ca_LinePoint* korvexFileMovieMarkerLeft;
extern Ca_LinePoint* korvexFileMovieMarkerRight;

// The page's print-out slot (27 Display, 28 Movie) and runner page offset (1, 2).
int histogramSlot(HistogramPage page);
int histogramPageOffset(HistogramPage page);

// The statistics button: with an empty input "Please select an KORVEX image file first", with a
// missing pair "Please select an existing KORVEX image file first", and false. Otherwise the
// group is made active, the title shown, the button hidden, and true: the caller then runs the
// histogram.
bool greyHistogramButton(const HistogramPanel& panel, const std::string& inputFile);

// What a histogram run left.
struct HistogramOutcome {
    bool succeeded = false;   // morvash ran and ended well
    bool plotted = false;     // a plot is in the area
    bool ranged = false;      // sliders ranged and markers drawn
    double left = 0, right = 0;   // the sliders' values afterwards (densities)
};

// Runs morvash on the input and plots its histogram in the panel's area: the print-out panel in
// outputDisplay[slot] while it runs (kept with the print-out on failure), then the plot, the
// slider ranges, the value labels and the markers. The images are the caller's (see
// useGlobalLimitsInGallery). Without a project file the keys come from a key file of the run's
// own; the histogram file and that key file are removed afterwards, after a failed run too.
HistogramOutcome runGreyLevelHistogram(HistogramPage page, const HistogramPanel& panel,
                                       const std::string& inputFile);

// The Display page's last step of a ranged histogram: "Global Min/Max" selected in the
// gallery's contrast menu (without the large-file warning), its contrast controls inactive, the
// limits set and the tiles reloaded. A null gallery is left alone.
void useGlobalLimitsInGallery(KorvexGallery* gallery, double left, double right);

// True while morvash of that page runs and writes into its histogram area.
bool greyHistogramRunning(HistogramPage page);
// For a new input: while the page's histogram runs, a pop-up says the input is refused until it
// ends, and true. The caller then keeps the current file.
bool refuseInputWhileHistogramRuns(HistogramPage page);

// The histogram part as a new input file leaves it: group inactive, statistics button shown,
// title hidden, the area emptied (plot, markers and print-out panel deleted, their globals and
// the slot cleared), "Show Calculations" off and unlabelled back; on the Movie page also
// inactive. Does nothing while the page's histogram runs.
void resetGreyHistogram(HistogramPage page, const HistogramPanel& panel);

// "Show Calculations": print-out or plot.
void greyHistogramOutputSwitch(HistogramPage page, const HistogramPanel& panel);

// A slider moved: nothing (false) unless the page's plot exists and is visible. Otherwise the
// limits are kept apart, the other slider's bound follows, the value label (Display) and the
// moved slider's marker are redrawn, and true: the caller then applies the two values.
bool greyHistogramSliderMoved(HistogramPage page, const HistogramPanel& panel, Fl_Widget* slider);

// The sliders' current values (densities).
double histogramLeftValue(const HistogramPanel& panel);
double histogramRightValue(const HistogramPanel& panel);
