// Our Cartesian plotting layer: a canvas widget with its X and Y axes, and plain records (line
// points, bars, texts) that the canvas draws in world coordinates, clipped to its inner rectangle.
// New axes and objects attach to the current canvas; new objects use the canvas's current axes.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Box.H>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Grid visibility bits of an axis: lines across the canvas at minor, major and labelled ticks.
enum : unsigned {
    CA_MINOR_GRID = 0xF,
    CA_MAJOR_GRID = 0xF0,
    CA_LABEL_GRID = 0xF00,
};
// Axis alignment bit: draw the axis line along the canvas side.
enum : unsigned { CA_LINE = 0x80 };
enum { CA_LIN = 0 };

// Point styles of a line point.
enum {
    CA_NO_POINT = 0,
    CA_ROUND = 1,
    CA_SQUARE = 2,
    CA_UP_TRIANGLE = 3,
    CA_DOWN_TRIANGLE = 4,
    CA_DIAMOND = 5,
    CA_SIMPLE = 6,
    CA_NO_LINE = 127,   // a dot without the line to the previous point
};

// ---- plain functions of the layer, used by the drawing and tested on their own ----

// Linear map of v in [lo, hi] onto [p0, p1] (p0 at lo), rounded to the nearest pixel. A range of
// zero width maps everything to the middle.
int caMap(double v, double lo, double hi, int p0, int p1);

// The same map without rounding or bounds.
double caMapExact(double v, double lo, double hi, double p0, double p1);

// Clips the segment (x0, y0)-(x1, y1) to the rectangle [left, right] × [top, bottom]; false when
// nothing of it is inside.
bool caClipSegment(double& x0, double& y0, double& x1, double& y1, double left, double top, double right, double bottom);

// Smallest step of the series 1, 2, 5 × 10^k not below `rough` (rough > 0; else 1).
double caNiceStep(double rough);

struct CaTick {
    double value;
    int level;   // 0 minor, 1 major, 2 labelled
};
struct CaTickSteps {
    double minor = 0, major = 0, label = 0;
};
// Tick steps for [lo, hi] on `pixels` pixels: majors at least `majorPixels` apart, labels on
// majors at least `labelPixels` apart (label a multiple of major, both in the 1-2-5 series), minor
// subdivisions of five (major mantissa 1 or 5) or four (mantissa 2).
CaTickSteps caTickSteps(double lo, double hi, int pixels, int majorPixels, int labelPixels);
// Every tick in [lo, hi] at those steps, in increasing order, at most `limit` of them.
std::vector<CaTick> caTicks(double lo, double hi, const CaTickSteps& steps, std::size_t limit = 10000);
// A tick label written with a printf format of one double ("%.2f" when the format is empty or not
// one plain floating conversion).
std::string caFormatLabel(const char* format, double value);

class Ca_Canvas;
class Ca_Axis_;
class Ca_LinePoint;

// The look of the points of one line made by Ca_Canvas::addLines.
struct CaLineLook {
    int lineWidth = 0;
    Fl_Color color = FL_BLACK;
    int style = CA_SIMPLE;
    int size = 4;
    Fl_Color border = FL_BLACK;
    int borderWidth = 0;
};

// ---- objects: plain records owned by their canvas ----
class Ca_Object {
public:
    virtual ~Ca_Object();
    Ca_Object(const Ca_Object&) = delete;
    Ca_Object& operator=(const Ca_Object&) = delete;
    Ca_Canvas* canvas() const { return canvas_; }

protected:
    Ca_Object();   // attaches to Ca_Canvas::current() and its current axes
    friend class Ca_Canvas;
    virtual void draw() = 0;
    virtual Ca_LinePoint* asLinePoint() { return nullptr; }
    int px(double x) const;
    int py(double y) const;
    double pxExact(double x) const;
    double pyExact(double y) const;
    Ca_Canvas* canvas_ = nullptr;
    Ca_Axis_* xAxis_ = nullptr;
    Ca_Axis_* yAxis_ = nullptr;
    bool inBlock_ = false;   // made by Ca_Canvas::addLines: the canvas's block holds it
};

class Ca_LinePoint : public Ca_Object {
public:
    Ca_LinePoint(Ca_LinePoint* previous, double x, double y, int lineWidth = 0, Fl_Color color = FL_BLACK,
                 int style = CA_SIMPLE, int size = 4, Fl_Color border = FL_BLACK, int borderWidth = 0);
    ~Ca_LinePoint() override;
    double x, y;
    int lineWidth;
    Fl_Color color;
    int style, size;
    Fl_Color borderColor;
    int borderWidth;
    Ca_LinePoint* previous() const { return previous_; }
    // The point then deletes its previous point with itself (a two-point line owned by its end).
    void ownPrevious(bool own) { ownsPrevious_ = own; }

protected:
    void draw() override;
    Ca_LinePoint* asLinePoint() override { return this; }

private:
    friend class Ca_Canvas;
    Ca_LinePoint* previous_;
    bool ownsPrevious_ = false;
};

class Ca_Bar : public Ca_Object {
public:
    Ca_Bar(double x1, double x2, double y1, double y2, Fl_Color fill = FL_BACKGROUND_COLOR,
           Fl_Color border = FL_BLACK, int borderWidth = 0, const char* label = nullptr,
           Fl_Align align = FL_ALIGN_TOP, Fl_Font font = FL_HELVETICA, int size = 12,
           Fl_Color labelColor = FL_BLACK);
    double x1, x2, y1, y2;
    Fl_Color fill, border;
    int borderWidth;
    std::string label;
    Fl_Align align;
    Fl_Font font;
    int size;
    Fl_Color labelColor;

protected:
    void draw() override;
};

// A text at a world position; the alignment names the side of the text at that anchor
// (FL_ALIGN_LEFT: the text starts there, FL_ALIGN_TOP: its top is there; centred otherwise).
class Ca_Text : public Ca_Object {
public:
    Ca_Text(double x, double y, const char* text, Fl_Align align = FL_ALIGN_CENTER, Fl_Font font = FL_HELVETICA,
            int size = 12, Fl_Color color = FL_BLACK);
    double x, y;
    std::string text;
    Fl_Align align;
    Fl_Font font;
    int size;
    Fl_Color color;

protected:
    void draw() override;
};

// ---- axes ----
class Ca_Axis_ : public Fl_Box {
public:
    ~Ca_Axis_() override;
    void minimum(double v) { min_ = v; damage(FL_DAMAGE_ALL); }
    double minimum() const { return min_; }
    void maximum(double v) { max_ = v; damage(FL_DAMAGE_ALL); }
    double maximum() const { return max_; }
    void scale(int s) { scale_ = s; }
    int scale() const { return scale_; }
    void label_format(const char* format) { format_ = format ? format : ""; }
    const std::string& label_format() const { return format_; }
    void minor_grid_color(Fl_Color c) { minorGrid_ = c; }
    void major_grid_color(Fl_Color c) { majorGrid_ = c; }
    void label_grid_color(Fl_Color c) { labelGrid_ = c; }
    Fl_Color minor_grid_color() const { return minorGrid_; }
    Fl_Color major_grid_color() const { return majorGrid_; }
    Fl_Color label_grid_color() const { return labelGrid_; }
    void grid_visible(unsigned bits) { grid_ = bits; }
    unsigned grid_visible() const { return grid_; }
    void axis_color(Fl_Color c) { axisColor_ = c; }
    Fl_Color axis_color() const { return axisColor_; }
    void axis_align(unsigned a) { align_ = a; }
    unsigned axis_align() const { return align_; }
    Ca_Canvas* canvas() const { return canvas_; }
    // Pixel of a world value along this axis (on its canvas's inner rectangle).
    virtual int position(double v) const = 0;
    virtual double exactPosition(double v) const = 0;
    // The tick steps this axis uses at its current size.
    virtual CaTickSteps steps() const = 0;
    void draw() override = 0;
    // The grid lines of this axis across its canvas (called by the canvas).
    virtual void drawGrid() = 0;
    // The box the tick labels keep within (a plot's frame): a label that would cross its edge, as
    // the one at either end of the axis may, is moved inside. Without one they stand at their ticks.
    void label_room(int x, int y, int w, int h) { room_ = {x, y, w, h}; }
    struct LabelBox {
        int x, y, w, h;
    };
    // Where the tick labels were drawn last.
    const std::vector<LabelBox>& drawn_labels() const { return drawnLabels_; }

protected:
    Ca_Axis_(int x, int y, int w, int h, const char* label);
    friend class Ca_Canvas;
    void drawTicks(bool horizontal);
    void gridLines(bool horizontal);
    Ca_Canvas* canvas_;
    double min_ = 0, max_ = 1;
    int scale_ = CA_LIN;
    std::string format_;
    Fl_Color minorGrid_ = 52, majorGrid_ = 47, labelGrid_ = 42, axisColor_ = FL_BLACK;
    unsigned grid_ = 0;
    unsigned align_ = CA_LINE;
    LabelBox room_{0, 0, 0, 0};
    std::vector<LabelBox> drawnLabels_;
};

class Ca_X_Axis : public Ca_Axis_ {
public:
    Ca_X_Axis(int x, int y, int w, int h, const char* label = nullptr);
    int position(double v) const override;
    double exactPosition(double v) const override;
    CaTickSteps steps() const override;
    void draw() override;
    void drawGrid() override;
    void current();   // the canvas's current X axis
};

class Ca_Y_Axis : public Ca_Axis_ {
public:
    Ca_Y_Axis(int x, int y, int w, int h, const char* label = nullptr);
    int position(double v) const override;
    double exactPosition(double v) const override;
    CaTickSteps steps() const override;
    void draw() override;
    void drawGrid() override;
    void current();
};

// ---- the canvas ----
class Ca_Canvas : public Fl_Box {
public:
    Ca_Canvas(int x, int y, int w, int h, const char* label = nullptr);
    ~Ca_Canvas() override;
    static Ca_Canvas* current() { return current_; }
    void current(Ca_Canvas* c) { current_ = c; }
    void make_current() { current_ = this; }
    Ca_Axis_* current_x() const { return currentX_; }
    Ca_Axis_* current_y() const { return currentY_; }
    // The drawing rectangle inside the box frame.
    int innerX() const;
    int innerY() const;
    int innerW() const;
    int innerH() const;
    // The objects, after any deferred ones are made.
    const std::vector<Ca_Object*>& objects() const;
    // Objects made only when first needed: at the first draw, a look at objects() or a new object
    // on this canvas, whichever comes first (so they keep their place before later objects).
    // `make` runs once, with this canvas current and its current axes; it replaces any earlier
    // deferred objects not yet made.
    void defer(std::function<void()> make);
    bool deferred() const { return static_cast<bool>(pending_); }
    // Lines of many points made at once, in one block of memory the canvas owns: line k holds the
    // points from ends[k - 1] (0 for the first line) to ends[k], each linked to the one before, with
    // the look looks[k]; point(i, x, y) gives the coordinates of point i. They are objects like any
    // other, drawn in their order, but they go only with clear() or the canvas, never one by one.
    // Returns the last point made (null when none is).
    Ca_LinePoint* addLines(const std::vector<std::size_t>& ends, const std::vector<CaLineLook>& looks,
                           const std::function<void(std::size_t, double&, double&)>& point);
    // Deletes every object, the deferred ones unmade.
    void clear();
    void draw() override;

private:
    friend class Ca_Object;
    friend class Ca_Axis_;
    friend class Ca_X_Axis;
    friend class Ca_Y_Axis;
    void detach(Ca_Object* object);
    void detach(Ca_Axis_* axis);
    // Draws the run of thin simple points (or dots) of one colour that starts at objects_[first],
    // each linked to the one before, as poly-line and point requests; returns the index after the
    // run, `first` itself when that object starts no such run.
    std::size_t drawLineRun(std::size_t first);
    // Makes the deferred objects now.
    void makeDeferred() const;
    static Ca_Canvas* current_;
    mutable std::function<void()> pending_;
    bool making_ = false;   // deferred objects are being made: they damage the canvas once, not each
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;   // the memory of the lines of addLines
    std::vector<Ca_Object*> objects_;
    std::vector<Ca_Axis_*> axes_;
    Ca_Axis_* currentX_ = nullptr;
    Ca_Axis_* currentY_ = nullptr;
    bool clearing_ = false;
};
