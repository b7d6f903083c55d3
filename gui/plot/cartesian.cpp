/*
 * Draws plots in FLTK: values are mapped to pixels through axes, and long lines go to the X server
 * in batches. Axes and objects attach to the canvas that is current when they are constructed, and
 * objects also take its current axes, so the order is canvas, axes, objects. The canvas deletes
 * its objects in clear() but merely unlinks its axes. Object creation can be deferred until the
 * canvas is drawn or its objects are needed. A draw paints the grids first, then the objects in
 * the order they were attached.
 */
#include "plot/cartesian.h"

#include "plot/huge_pages.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

// ---- plain functions ----

int caMap(double v, double lo, double hi, int p0, int p1) {
    // Equal limits would divide by zero, so they give the middle, as does a value that is not
    // finite. Otherwise the mapping is linear: 5 in 0..10 onto 100..300 gives 200. p0 may exceed
    // p1, which is how the Y axis runs upwards: 0.25 in 0..1 onto 199..0 gives 149.
    if (!(hi != lo) || !std::isfinite(v)) return (p0 + p1) / 2;
    double p = p0 + (v - lo) / (hi - lo) * (p1 - p0);
    // Far-away points still draw as lines leaving the canvas, without integer overflow.
    p = std::clamp(p, -1.0e6, 1.0e6);
    return static_cast<int>(std::lround(p));
}

double caMapExact(double v, double lo, double hi, double p0, double p1) {
    // Neither rounds nor limits the result, so line segments can be clipped at their true slope;
    // values that are not finite pass through and are rejected by caClipSegment.
    if (!(hi != lo)) return (p0 + p1) / 2;
    return p0 + (v - lo) / (hi - lo) * (p1 - p0);
}

bool caClipSegment(double& x0, double& y0, double& x1, double& y1, double left, double top, double right, double bottom) {
    // Shortens the segment in place to the part inside the rectangle; on false the ends are left
    // as they were.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return false;
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    // One entry per edge: left, right, top, bottom. A negative p means the segment enters across
    // that edge, a positive one that it leaves. From (-10,5) to (30,5) in a box 0..20 wide, the
    // left edge gives t0 = 10/40 = 0.25 and the right edge t1 = 30/40 = 0.75, so x runs from 0 to
    // 20.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            // The segment runs parallel to this edge: it lies wholly outside, or the edge does not
            // limit it.
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // Both new ends are computed from the old x0 and y0, so these two are overwritten last.
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = ax;
    y0 = ay;
    return true;
}

double caNiceStep(double rough) {
    // The negated test catches NaN as well as zero and negative input; the step of 1 keeps callers
    // from dividing by zero.
    if (!(rough > 0) || !std::isfinite(rough)) return 1.0;
    double decade = std::pow(10.0, std::floor(std::log10(rough)));
    // For 0.3 the decade is 0.1 and the steps tried are 0.1, 0.2 and 0.5, which is returned. The
    // second round covers a decade that came out one too low through rounding in log10.
    for (int round = 0; round < 2; ++round) {
        for (double m : {1.0, 2.0, 5.0, 10.0}) {
            // A relative tolerance keeps 0.3/0.1 style rounding from skipping a step.
            if (m * decade >= rough * (1 - 1e-9)) return m * decade;
        }
        decade *= 10;
    }
    return 10 * decade;
}

static double mantissa(double step) {
    // The small addition keeps an exact power of ten from falling into the decade below. For steps
    // from caNiceStep the result is 1, 2 or 5: 0.2 gives 2.
    const double decade = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    return std::round(step / decade);
}

CaTickSteps caTickSteps(double lo, double hi, int pixels, int majorPixels, int labelPixels) {
    CaTickSteps s;
    const double range = std::fabs(hi - lo);
    // An empty or infinite range gives the default steps.
    if (!(range > 0) || !std::isfinite(range) || pixels < 1) return s;
    const double perPixel = range / pixels;
    s.major = caNiceStep(perPixel * std::max(1, majorPixels));
    // A major step of 2 is split into four parts of 0.5; 1 and 5 are split into five, giving 0.2
    // and 1. The minor ticks thus fall on round values.
    s.minor = s.major / (mantissa(s.major) == 2 ? 4 : 5);
    const double needed = perPixel * std::max(1, labelPixels);
    s.label = s.major;
    // The factor 1.0000001 exceeds caNiceStep's tolerance and so forces the next larger step.
    // Range 0..10 on 500 pixels with 40 per major tick and 60 per label: major is 1, labels need
    // 1.2, so the label step becomes 2. With a major step of 2, 5 is passed over and 10 is taken.
    // The count of 40 bounds the loop.
    for (int i = 0; i < 40 && s.label < needed * (1 - 1e-9); ++i) {
        double next = caNiceStep(s.label * 1.0000001);
        if (next <= s.label) next = s.label * 2;
        // Labels stay on major ticks: the next 1-2-5 step that is a whole multiple of the major one.
        while (std::fabs(next / s.major - std::round(next / s.major)) > 1e-6) next = caNiceStep(next * 1.0000001);
        s.label = next;
    }
    return s;
}

std::vector<CaTick> caTicks(double lo, double hi, const CaTickSteps& steps, std::size_t limit) {
    std::vector<CaTick> ticks;
    // Reversed limits give the same ticks as ordered ones, in ascending order.
    if (lo > hi) std::swap(lo, hi);
    if (!(steps.minor > 0) || !std::isfinite(lo) || !std::isfinite(hi)) return ticks;
    // Ticks are counted in whole minor steps; the tolerance keeps one that sits on a limit. From
    // 0.1 to 1 with a step of 0.2 the indices run from 1 to 5, which is 0.2 to 1.0.
    const double first = std::ceil(lo / steps.minor - 1e-9);
    const double last = std::floor(hi / steps.minor + 1e-9);
    // Too many ticks give none at all, not the first `limit` of them.
    if (last - first + 1 > static_cast<double>(limit)) return ticks;
    auto multiple = [](double v, double step) {
        const double q = v / step;
        return std::fabs(q - std::round(q)) < 1e-6;
    };
    // Each value is computed from its index, so rounding errors do not add up along the axis.
    for (double i = first; i <= last; i += 1) {
        double v = i * steps.minor;
        if (std::fabs(v) < steps.minor * 1e-9) v = 0;   // no "-0.00"
        // Level 0 is a minor tick, 1 a major one and 2 a major one with a label.
        int level = 0;
        if (multiple(v, steps.major)) level = multiple(v, steps.label) ? 2 : 1;
        ticks.push_back({v, level});
    }
    return ticks;
}

std::string caFormatLabel(const char* format, double value) {
    // Only one floating conversion with flags, width and precision is let through to snprintf.
    bool plain = false;
    if (format != nullptr && *format != '\0') {
        int conversions = 0;
        plain = true;
        for (const char* p = format; *p != '\0' && plain; ++p) {
            if (*p != '%') continue;
            // A doubled percent sign is literal text and not a conversion: "%.1f%%" is accepted
            // and turns 2.5 into "2.5%".
            if (p[1] == '%') { ++p; continue; }
            ++p;
            while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) ++p;
            while (*p >= '0' && *p <= '9') ++p;
            if (*p == '.') { ++p; while (*p >= '0' && *p <= '9') ++p; }
            // Length modifiers, a width given as "*" and conversions such as "%d" or "%s" end up
            // here and are refused, because snprintf would read the double as another type.
            if (*p == '\0' || std::strchr("fFeEgGaA", *p) == nullptr) plain = false;
            ++conversions;
        }
        if (conversions != 1) plain = false;
    }
    char buffer[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // A refused, null or empty format falls back to two decimals; snprintf cuts longer text to the
    // buffer.
    std::snprintf(buffer, sizeof buffer, plain ? format : "%.2f", value);
#pragma GCC diagnostic pop
    return buffer;
}

// ---- objects ----

Ca_Canvas* Ca_Canvas::current_ = nullptr;

Ca_Object::Ca_Object() : canvas_(Ca_Canvas::current()) {
    if (canvas_ != nullptr) {
        // Deferred objects are made first, so they come before this one in the drawing order.
        canvas_->makeDeferred();
        xAxis_ = canvas_->currentX_;
        yAxis_ = canvas_->currentY_;
        canvas_->objects_.push_back(this);
        // While a batch is being made the redraw is requested once at its end, not per object.
        if (!canvas_->making_) canvas_->damage(FL_DAMAGE_ALL);
    }
}

Ca_Object::~Ca_Object() {
    // clear() sets canvas_ to null beforehand, so objects deleted there skip the search in detach.
    if (canvas_ != nullptr) canvas_->detach(this);
}

int Ca_Object::px(double v) const {
    // Without an axis the value is a fraction of the canvas width, 0 at the left and 1 at the
    // right; this path needs an attached canvas.
    if (xAxis_ != nullptr) return xAxis_->position(v);
    return caMap(v, 0, 1, canvas_->innerX(), canvas_->innerX() + canvas_->innerW() - 1);
}

double Ca_Object::pxExact(double v) const {
    if (xAxis_ != nullptr) return xAxis_->exactPosition(v);
    return caMapExact(v, 0, 1, canvas_->innerX(), canvas_->innerX() + canvas_->innerW() - 1);
}

double Ca_Object::pyExact(double v) const {
    if (yAxis_ != nullptr) return yAxis_->exactPosition(v);
    return caMapExact(v, 0, 1, canvas_->innerY() + canvas_->innerH() - 1, canvas_->innerY());
}

int Ca_Object::py(double v) const {
    // As a fraction 0 is the bottom and 1 the top, since pixel rows count downwards.
    if (yAxis_ != nullptr) return yAxis_->position(v);
    return caMap(v, 0, 1, canvas_->innerY() + canvas_->innerH() - 1, canvas_->innerY());
}

Ca_LinePoint::Ca_LinePoint(Ca_LinePoint* previous, double x_, double y_, int lineWidth_, Fl_Color color_, int style_,
                           int size_, Fl_Color border, int borderWidth_)
    : x(x_), y(y_), lineWidth(lineWidth_), color(color_), style(style_), size(size_), borderColor(border),
      borderWidth(borderWidth_), previous_(previous) {}

Ca_LinePoint::~Ca_LinePoint() {
    // Deleting the last point of a line deletes the points before it too, one through the other,
    // unless clear() has taken that ownership away.
    if (ownsPrevious_ && previous_ != nullptr) {
        Ca_LinePoint* first = previous_;
        previous_ = nullptr;
        delete first;
    }
}

void Ca_LinePoint::draw() {
    const int X = px(x), Y = py(y);
    if (previous_ != nullptr && style != CA_NO_LINE) {
        fl_color(color);
        // Width 1 is drawn as the server's thin line, which is many times faster than a wide one.
        if (lineWidth > 1) fl_line_style(FL_SOLID, lineWidth);
        // Clipped here in exact pixels: the server's 16-bit coordinates would fold far-away ends back.
        double ax = pxExact(previous_->x), ay = pyExact(previous_->y), bx = pxExact(x), by = pyExact(y);
        // The clip rectangle is larger than the canvas by this margin, so the cut end of a line
        // stays out of sight.
        const double m = 4 + lineWidth;
        if (caClipSegment(ax, ay, bx, by, canvas_->innerX() - m, canvas_->innerY() - m,
                          canvas_->innerX() + canvas_->innerW() + m, canvas_->innerY() + canvas_->innerH() + m))
            fl_line(static_cast<int>(std::lround(ax)), static_cast<int>(std::lround(ay)), static_cast<int>(std::lround(bx)),
                    static_cast<int>(std::lround(by)));
        if (lineWidth > 1) fl_line_style(0);
    }
    const int s = std::max(1, size);
    // Integer half: a mark of size 5 starts 2 pixels left of and above its point and is centred on
    // it.
    const int h = s / 2;
    auto mark = [&](bool fill) {
        switch (style) {
            case CA_ROUND:
                if (fill) fl_pie(X - h, Y - h, s, s, 0, 360); else fl_arc(X - h, Y - h, s, s, 0, 360);
                break;
            case CA_SQUARE:
                if (fill) fl_rectf(X - h, Y - h, s, s); else fl_rect(X - h, Y - h, s, s);
                break;
            case CA_UP_TRIANGLE:
                if (fill) fl_polygon(X - h, Y + h, X + h, Y + h, X, Y - h); else fl_loop(X - h, Y + h, X + h, Y + h, X, Y - h);
                break;
            case CA_DOWN_TRIANGLE:
                if (fill) fl_polygon(X - h, Y - h, X + h, Y - h, X, Y + h); else fl_loop(X - h, Y - h, X + h, Y - h, X, Y + h);
                break;
            case CA_DIAMOND:
                if (fill) fl_polygon(X, Y - h, X + h, Y, X, Y + h, X - h, Y); else fl_loop(X, Y - h, X + h, Y, X, Y + h, X - h, Y);
                break;
            case CA_SIMPLE:
            // These two styles are a single pixel and have no outline.
            case CA_NO_LINE:
                if (fill) fl_point(X, Y);
                break;
            default:
                break;
        }
    };
    // A mark off the canvas is not drawn (its far-away pixels would fold back onto it).
    if (X < canvas_->innerX() - s || X > canvas_->innerX() + canvas_->innerW() + s || Y < canvas_->innerY() - s ||
        Y > canvas_->innerY() + canvas_->innerH() + s)
        return;
    fl_color(color);
    mark(true);
    // Relies on the round to diamond styles being consecutive in the enumeration.
    if (borderWidth > 0 && style >= CA_ROUND && style <= CA_DIAMOND) {
        fl_color(borderColor);
        fl_line_style(FL_SOLID, borderWidth);
        mark(false);
        fl_line_style(0);
    }
}

Ca_Bar::Ca_Bar(double x1_, double x2_, double y1_, double y2_, Fl_Color fill_, Fl_Color border_, int borderWidth_,
               const char* label_, Fl_Align align_, Fl_Font font_, int size_, Fl_Color labelColor_)
    : x1(x1_), x2(x2_), y1(y1_), y2(y2_), fill(fill_), border(border_), borderWidth(borderWidth_),
      label(label_ ? label_ : ""), align(align_), font(font_), size(size_), labelColor(labelColor_) {}

void Ca_Bar::draw() {
    int a = px(x1), b = px(x2), c = py(y1), d = py(y2);
    // The corners may be given in either order, and Y pixels run against the values, so both pairs
    // are sorted first.
    if (a > b) std::swap(a, b);
    if (c > d) std::swap(c, d);
    // Bounded to just beyond the canvas, which keeps the sides of a huge bar where they belong.
    const int l = canvas_->innerX() - 4, r = canvas_->innerX() + canvas_->innerW() + 4;
    const int t = canvas_->innerY() - 4, u = canvas_->innerY() + canvas_->innerH() + 4;
    if (b < l || a > r || d < t || c > u) return;
    a = std::max(a, l);
    b = std::min(b, r);
    c = std::max(c, t);
    d = std::min(d, u);
    // At least one pixel each way, so a bar of zero height still shows as a line.
    const int w = std::max(1, b - a), h = std::max(1, d - c);
    fl_color(fill);
    fl_rectf(a, c, w, h);
    if (borderWidth > 0) {
        fl_color(border);
        fl_line_style(FL_SOLID, borderWidth);
        fl_rect(a, c, w, h);
        fl_line_style(0);
    }
    if (!label.empty()) {
        fl_font(font, size);
        fl_color(labelColor);
        // The label is aligned within the visible, bounded rectangle, not within the full extent
        // of the bar.
        fl_draw(label.c_str(), a, c, w, h, align);
    }
}

Ca_Text::Ca_Text(double x_, double y_, const char* text_, Fl_Align align_, Fl_Font font_, int size_, Fl_Color color_)
    : x(x_), y(y_), text(text_ ? text_ : ""), align(align_), font(font_), size(size_), color(color_) {}

void Ca_Text::draw() {
    if (text.empty()) return;
    fl_font(font, size);
    fl_color(color);
    int w = 0, h = 0;
    fl_measure(text.c_str(), w, h, 0);
    int X = px(x), Y = py(y);
    // Keeps the text position within the 16-bit range of the server's coordinates.
    if (std::abs(X) > 30000 || std::abs(Y) > 30000) return;
    // The alignment says which side of the text lies on the point: for text 40 wide at pixel 100,
    // left starts at 100, right at 60 and centred at 80. The branch for left is empty because X
    // already fits.
    if (align & FL_ALIGN_LEFT) {
    } else if (align & FL_ALIGN_RIGHT) {
        X -= w;
    } else {
        X -= w / 2;
    }
    if (align & FL_ALIGN_TOP) {
    } else if (align & FL_ALIGN_BOTTOM) {
        Y -= h;
    } else {
        Y -= h / 2;
    }
    fl_draw(text.c_str(), X, Y, w, h, FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE);
}

// ---- axes ----

Ca_Axis_::Ca_Axis_(int x, int y, int w, int h, const char* label) : Fl_Box(x, y, w, h, label), canvas_(Ca_Canvas::current()) {
    box(FL_NO_BOX);
    labelsize(FL_NORMAL_SIZE);
    // The canvas keeps a plain pointer for drawing the grid; the destructor takes it out again.
    if (canvas_ != nullptr) canvas_->axes_.push_back(this);
}

Ca_Axis_::~Ca_Axis_() {
    if (canvas_ != nullptr) canvas_->detach(this);
}

void Ca_Axis_::drawTicks(bool horizontal) {
    if (canvas_ == nullptr) return;
    const CaTickSteps s = steps();
    const auto ticks = caTicks(min_, max_, s);
    drawnLabels_.clear();
    // Must stay the font that Ca_X_Axis::steps measures with, or the label spacing no longer fits
    // the text.
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE - 2);
    fl_color(axisColor_);
    const int edge = horizontal ? y() : x() + w() - 1;   // the side touching the canvas
    const int lo = horizontal ? canvas_->innerX() : canvas_->innerY();
    const int hi = horizontal ? canvas_->innerX() + canvas_->innerW() - 1 : canvas_->innerY() + canvas_->innerH() - 1;
    if (align_ & CA_LINE) {
        if (horizontal) fl_line(lo, edge, hi, edge); else fl_line(edge, lo, edge, hi);
    }
    for (const CaTick& t : ticks) {
        const int p = position(t.value);
        // Ticks within rounding of a limit can fall just outside the canvas and are skipped.
        if (p < lo || p > hi) continue;
        const int len = t.level == 0 ? 3 : t.level == 1 ? 5 : 7;
        if (horizontal) fl_line(p, edge, p, edge + len); else fl_line(edge, p, edge - len, p);
        if (t.level == 2) {
            const std::string text = caFormatLabel(format_.c_str(), t.value);
            int tw = 0, th = 0;
            fl_measure(text.c_str(), tw, th, 0);
            int lx = horizontal ? p - tw / 2 : edge - len - 2 - tw;
            int ly = horizontal ? edge + len + 1 : p - th / 2;
            if (room_.w > 0 && room_.h > 0) {
                // Moves the label into the allowed area. The maximum is applied last, so a label
                // wider than the area starts at its left edge. A zero-sized area means no limit.
                lx = std::max(room_.x, std::min(lx, room_.x + room_.w - tw));
                ly = std::max(room_.y, std::min(ly, room_.y + room_.h - th));
            }
            fl_draw(text.c_str(), lx, ly, tw, th, (horizontal ? FL_ALIGN_CENTER : FL_ALIGN_RIGHT) | FL_ALIGN_INSIDE);
            drawnLabels_.push_back({lx, ly, tw, th});
        }
    }
}

void Ca_Axis_::gridLines(bool horizontal) {
    if (canvas_ == nullptr || (grid_ & (CA_MINOR_GRID | CA_MAJOR_GRID | CA_LABEL_GRID)) == 0) return;
    const auto ticks = caTicks(min_, max_, steps());
    const int x0 = canvas_->innerX(), x1 = x0 + canvas_->innerW() - 1;
    const int y0 = canvas_->innerY(), y1 = y0 + canvas_->innerH() - 1;
    for (const CaTick& t : ticks) {
        // The finest grid shown at a tick wins its colour; a labelled tick is a major tick too.
        Fl_Color c;
        // A level 2 tick takes the label colour if that grid is on, otherwise the major colour,
        // otherwise the minor one; a tick for which no enabled grid applies draws nothing.
        if (t.level == 2 && (grid_ & CA_LABEL_GRID)) c = labelGrid_;
        else if (t.level >= 1 && (grid_ & CA_MAJOR_GRID)) c = majorGrid_;
        else if (grid_ & CA_MINOR_GRID) c = minorGrid_;
        else continue;
        fl_color(c);
        const int p = position(t.value);
        if (horizontal) fl_line(p, y0, p, y1); else fl_line(x0, p, x1, p);
    }
}

Ca_X_Axis::Ca_X_Axis(int x, int y, int w, int h, const char* label) : Ca_Axis_(x, y, w, h, label) {
    align(FL_ALIGN_BOTTOM | FL_ALIGN_INSIDE);
    // The first X axis made for a canvas becomes its current one; a later one has to call
    // current() to serve the objects made after that.
    if (canvas_ != nullptr && canvas_->currentX_ == nullptr) canvas_->currentX_ = this;
}

int Ca_X_Axis::position(double v) const {
    if (canvas_ == nullptr) return caMap(v, min_, max_, x(), x() + w() - 1);
    // Maps onto the inside of the canvas and not the axis' own box, so ticks and data line up even
    // if the two widgets differ in width.
    return caMap(v, min_, max_, canvas_->innerX(), canvas_->innerX() + canvas_->innerW() - 1);
}

double Ca_X_Axis::exactPosition(double v) const {
    if (canvas_ == nullptr) return caMapExact(v, min_, max_, x(), x() + w() - 1);
    return caMapExact(v, min_, max_, canvas_->innerX(), canvas_->innerX() + canvas_->innerW() - 1);
}

CaTickSteps Ca_X_Axis::steps() const {
    const int pixels = canvas_ ? canvas_->innerW() : w();
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE - 2);
    // The labels of the two limits stand for the widest label; 12 pixels are added as a gap
    // between neighbours.
    const int wide = std::max(fl_width(caFormatLabel(format_.c_str(), min_).c_str()),
                              fl_width(caFormatLabel(format_.c_str(), max_).c_str()));
    return caTickSteps(min_, max_, pixels, 40, wide + 12);
}

void Ca_X_Axis::draw() {
    draw_box();
    drawTicks(true);
    draw_label();
}

void Ca_X_Axis::drawGrid() { gridLines(true); }

void Ca_X_Axis::current() {
    if (canvas_ != nullptr) canvas_->currentX_ = this;
}

Ca_Y_Axis::Ca_Y_Axis(int x, int y, int w, int h, const char* label) : Ca_Axis_(x, y, w, h, label) {
    align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    if (canvas_ != nullptr && canvas_->currentY_ == nullptr) canvas_->currentY_ = this;
}

int Ca_Y_Axis::position(double v) const {
    if (canvas_ == nullptr) return caMap(v, min_, max_, y() + h() - 1, y());
    // Bottom pixel first, so larger values lie higher up.
    return caMap(v, min_, max_, canvas_->innerY() + canvas_->innerH() - 1, canvas_->innerY());
}

double Ca_Y_Axis::exactPosition(double v) const {
    if (canvas_ == nullptr) return caMapExact(v, min_, max_, y() + h() - 1, y());
    return caMapExact(v, min_, max_, canvas_->innerY() + canvas_->innerH() - 1, canvas_->innerY());
}

CaTickSteps Ca_Y_Axis::steps() const {
    const int pixels = canvas_ ? canvas_->innerH() : h();
    // Labels are stacked here, so a fixed 25 pixels is used and their width does not matter.
    return caTickSteps(min_, max_, pixels, 25, 25);
}

void Ca_Y_Axis::draw() {
    draw_box();
    drawTicks(false);
    draw_label();
}

void Ca_Y_Axis::drawGrid() { gridLines(false); }

void Ca_Y_Axis::current() {
    // Affects objects made from now on; existing ones keep the axis they took.
    if (canvas_ != nullptr) canvas_->currentY_ = this;
}

// ---- canvas ----

Ca_Canvas::Ca_Canvas(int x, int y, int w, int h, const char* label) : Fl_Box(x, y, w, h, label) {
    box(FL_DOWN_BOX);
    color(FL_WHITE);
    align(FL_ALIGN_TOP);
    // The newest canvas becomes current, so axes and objects made next attach to it.
    current_ = this;
}

Ca_Canvas::~Ca_Canvas() {
    pending_ = nullptr;
    clear();
    // The axes are separate widgets that may live longer; without the link they fall back to their
    // own box.
    for (Ca_Axis_* a : axes_) a->canvas_ = nullptr;
    if (current_ == this) current_ = nullptr;
}

int Ca_Canvas::innerX() const { return x() + Fl::box_dx(box()); }
int Ca_Canvas::innerY() const { return y() + Fl::box_dy(box()); }
// At least one pixel, because caTickSteps gives up below that.
int Ca_Canvas::innerW() const { return std::max(1, w() - Fl::box_dw(box())); }
int Ca_Canvas::innerH() const { return std::max(1, h() - Fl::box_dh(box())); }

const std::vector<Ca_Object*>& Ca_Canvas::objects() const {
    makeDeferred();
    return objects_;
}

void Ca_Canvas::defer(std::function<void()> make) {
    // Replaces a function still waiting. It runs at the next draw, the next object made, addLines
    // or objects(), whichever comes first; clear() drops it unrun.
    pending_ = std::move(make);
    damage(FL_DAMAGE_ALL);
}

void Ca_Canvas::makeDeferred() const {
    if (!pending_) return;
    // Taken out first: the objects it makes attach here and must not run it again.
    const std::function<void()> make = std::move(pending_);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly.
    pending_ = nullptr;
    // The objects made attach to this canvas; the current canvas is given back afterwards.
    struct Making {
        Ca_Canvas* self;
        Ca_Canvas* saved;
        explicit Making(Ca_Canvas* c) : self(c), saved(current_) {
            current_ = c;
            c->making_ = true;
        }
        // As a destructor this also runs when make() throws, so the current canvas is restored
        // then too.
        ~Making() {
            current_ = saved;
            self->making_ = false;
        }
    } making(const_cast<Ca_Canvas*>(this));
    make();
    making.self->damage(FL_DAMAGE_ALL);
}

Ca_LinePoint* Ca_Canvas::addLines(const std::vector<std::size_t>& ends, const std::vector<CaLineLook>& looks,
                                  const std::function<void(std::size_t, double&, double&)>& point) {
    makeDeferred();
    // `ends` holds running totals, one past the last point of each line: {3, 5} is a line of
    // points 0 to 2 and one of points 3 and 4, five in total.
    const std::size_t total = ends.empty() ? 0 : ends.back();
    if (total == 0) return nullptr;
    const std::size_t bytes = total * sizeof(Ca_LinePoint);
    std::unique_ptr<unsigned char[]> block(new unsigned char[bytes]);
    plotPreferHugePages(block.get(), bytes);
    objects_.reserve(objects_.size() + total);
    auto* slots = reinterpret_cast<Ca_LinePoint*>(block.get());
    // Moving the unique_ptr leaves the memory where it is, so `slots` stays valid.
    blocks_.push_back(std::move(block));
    // The points attach to this canvas as they are made, without a damage each.
    struct Making {
        Ca_Canvas* self;
        Ca_Canvas* saved;
        bool wasMaking;
        explicit Making(Ca_Canvas* c) : self(c), saved(current_), wasMaking(c->making_) {
            current_ = c;
            c->making_ = true;
        }
        ~Making() {
            current_ = saved;
            // The earlier value is restored, not false, because addLines may be called from within
            // a deferred function that is still making objects.
            self->making_ = wasMaking;
        }
    } making(this);
    Ca_LinePoint* last = nullptr;
    std::size_t i = 0;
    for (std::size_t k = 0; k < ends.size(); ++k) {
        const CaLineLook look = k < looks.size() ? looks[k] : CaLineLook{};
        Ca_LinePoint* previous = nullptr;
        // `i` runs on across the lines, and the limit keeps it inside the block even if an entry
        // exceeds the last one.
        for (const std::size_t end = std::min(ends[k], total); i < end; ++i) {
            double x = 0, y = 0;
            point(i, x, y);
            previous = new (slots + i) Ca_LinePoint(previous, x, y, look.lineWidth, look.color, look.style, look.size,
                                                    look.border, look.borderWidth);
            // Tells clear() to run the destructor alone, since the memory belongs to the block and
            // must not be deleted per point.
            previous->inBlock_ = true;
            last = previous;
        }
    }
    damage(FL_DAMAGE_ALL);
    return last;
}

void Ca_Canvas::clear() {
    pending_ = nullptr;
    clearing_ = true;
    std::vector<Ca_Object*> all;
    // The list is emptied first and the objects unlinked from the canvas, so no destructor below
    // searches or changes it.
    all.swap(objects_);
    for (Ca_Object* o : all) {
        o->canvas_ = nullptr;
        if (Ca_LinePoint* p = o->asLinePoint()) p->ownsPrevious_ = false;   // each is deleted here
    }
    for (Ca_Object* o : all) {
        if (o->inBlock_) o->~Ca_Object();
        else delete o;
    }
    // Freed after the loop, because the destructors above still work on objects inside these
    // blocks.
    blocks_.clear();
    clearing_ = false;
    damage(FL_DAMAGE_ALL);
}

void Ca_Canvas::detach(Ca_Object* object) {
    if (clearing_) return;
    objects_.erase(std::remove(objects_.begin(), objects_.end(), object), objects_.end());
    // A point that followed the removed one loses its link and becomes the start of a line.
    for (Ca_Object* o : objects_) {
        if (auto* p = dynamic_cast<Ca_LinePoint*>(o); p != nullptr && p->previous_ == object) p->previous_ = nullptr;
    }
    damage(FL_DAMAGE_ALL);
    if (parent() != nullptr) parent()->damage(FL_DAMAGE_ALL);
}

void Ca_Canvas::detach(Ca_Axis_* axis) {
    axes_.erase(std::remove(axes_.begin(), axes_.end(), axis), axes_.end());
    if (currentX_ == axis) currentX_ = nullptr;
    if (currentY_ == axis) currentY_ = nullptr;
    // Objects that used the axis stay attached and are placed as fractions of the canvas from now
    // on.
    for (Ca_Object* o : objects_) {
        if (o->xAxis_ == axis) o->xAxis_ = nullptr;
        if (o->yAxis_ == axis) o->yAxis_ = nullptr;
    }
}

namespace {

// Requests of at most this many vertices; a poly-line carries on from the last vertex of the one
// before.
constexpr std::size_t kVerticesPerRequest = 16384;

void flushPolyline(std::vector<XPoint>& vertices) {
    std::size_t start = 0;
    while (vertices.size() - start >= 2) {
        const std::size_t n = std::min(kVerticesPerRequest, vertices.size() - start);
        XDrawLines(fl_display, fl_window, fl_gc, vertices.data() + start, static_cast<int>(n), CoordModeOrigin);
        if (start + n >= vertices.size()) break;
        // The last vertex is sent again as the first of the next request, so no segment is lost.
        // Of 20000 vertices the first request takes 0 to 16383 and the second 16383 to 19999,
        // which is 3617.
        start += n - 1;
    }
    vertices.clear();
}

void flushPoints(std::vector<XPoint>& points) {
    for (std::size_t start = 0; start < points.size(); start += kVerticesPerRequest) {
        const std::size_t n = std::min(kVerticesPerRequest, points.size() - start);
        XDrawPoints(fl_display, fl_window, fl_gc, points.data() + start, static_cast<int>(n), CoordModeOrigin);
    }
    points.clear();
}

bool batchable(const Ca_LinePoint* p) {
    // Wide lines and shaped marks are left to Ca_LinePoint::draw; null stands for an object that
    // is not a line point.
    return p != nullptr && (p->style == CA_SIMPLE || p->style == CA_NO_LINE) && p->lineWidth <= 1;
}

}  // namespace

std::size_t Ca_Canvas::drawLineRun(std::size_t first) {
    Ca_LinePoint* head = objects_[first]->asLinePoint();
    // Returning `first` tells draw() that nothing was drawn; otherwise the result is one past the
    // last object drawn.
    if (!batchable(head)) return first;
    std::size_t end = first + 1;
    for (Ca_LinePoint* last = head; end < objects_.size(); ++end) {
        Ca_LinePoint* p = objects_[end]->asLinePoint();
        // The run ends where the chain breaks or the look changes, as one request has a single
        // colour. Size is not compared, because these styles draw one pixel whatever it is.
        if (!batchable(p) || p->previous_ != last || p->color != head->color || p->style != head->style ||
            p->lineWidth != head->lineWidth)
            break;
        last = p;
    }
    // The same pixels as drawing each point by itself: every segment clipped in exact pixels and
    // rounded alike; consecutive segments that meet become one poly-line.
    static std::vector<XPoint> vertices, points;
    // The vectors are static to keep their capacity between calls, so they have to be emptied
    // here.
    vertices.clear();
    points.clear();
    fl_color(head->color);
    const double m = 4 + head->lineWidth;
    const double left = innerX() - m, top = innerY() - m, right = innerX() + innerW() + m,
                 bottom = innerY() + innerH() + m;
    const int s = std::max(1, head->size);
    for (std::size_t i = first; i < end; ++i) {
        auto* p = static_cast<Ca_LinePoint*>(objects_[i]);
        // The first point of a run can still have a predecessor outside it, for instance after a
        // colour change; that segment is drawn here.
        if (p->previous_ != nullptr && p->style != CA_NO_LINE) {
            double ax = p->pxExact(p->previous_->x), ay = p->pyExact(p->previous_->y);
            double bx = p->pxExact(p->x), by = p->pyExact(p->y);
            if (caClipSegment(ax, ay, bx, by, left, top, right, bottom)) {
                const XPoint a{static_cast<short>(std::lround(ax)), static_cast<short>(std::lround(ay))};
                const XPoint b{static_cast<short>(std::lround(bx)), static_cast<short>(std::lround(by))};
                // A start that differs from the last vertex means that a part was clipped away, so
                // a new poly-line begins instead of joining across the gap.
                if (vertices.empty() || vertices.back().x != a.x || vertices.back().y != a.y) {
                    flushPolyline(vertices);
                    vertices.push_back(a);
                }
                vertices.push_back(b);
            }
        }
        const int X = p->px(p->x), Y = p->py(p->y);
        // Points far outside are dropped before the cast to short, which would fold them back onto
        // the canvas.
        if (X >= innerX() - s && X <= innerX() + innerW() + s && Y >= innerY() - s && Y <= innerY() + innerH() + s)
            points.push_back(XPoint{static_cast<short>(X), static_cast<short>(Y)});
    }
    flushPolyline(vertices);
    flushPoints(points);
    return end;
}

void Ca_Canvas::draw() {
    // Comes before the loops because it adds to the list of objects they run over.
    makeDeferred();
    draw_box();
    fl_push_clip(innerX(), innerY(), innerW(), innerH());
    for (Ca_Axis_* a : axes_) a->drawGrid();
    for (std::size_t i = 0; i < objects_.size();) {
        const std::size_t next = drawLineRun(i);
        if (next != i) {
            i = next;
            continue;
        }
        objects_[i]->draw();
        ++i;
    }
    fl_line_style(0);
    fl_pop_clip();
    // Drawn after the clip is removed, since the label stands above the canvas by default and
    // would be cut off.
    draw_label();
}
