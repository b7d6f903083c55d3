#include "pages/common/scaled_rows.h"

#include <FL/Fl_Group.H>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace {

int scaled(double k, int v) { return static_cast<int>(std::lround(k * v)); }

}  // namespace

void ScaledRows::record(Fl_Group* block) {
    block_ = block;
    rows_.clear();
    if (!block) return;
    builtW_ = std::max(block->w(), 1);
    builtH_ = std::max(block->h(), 1);
    take(block);
}

void ScaledRows::take(Fl_Group* g) {
    for (int i = 0; i < g->children(); ++i) {
        Fl_Widget* w = g->child(i);
        Fl_Group* inner = w->as_group();
        const bool holder = inner && typeid(*inner) == typeid(Fl_Group);
        rows_.push_back({w, w->x() - block_->x(), w->y() - block_->y(), w->w(), w->h(), holder});
        if (holder) take(inner);
    }
}

double ScaledRows::acrossScale() const { return block_ ? static_cast<double>(block_->w()) / builtW_ : 1.0; }

double ScaledRows::downScale() const { return block_ ? static_cast<double>(block_->h()) / builtH_ : 1.0; }

void ScaledRows::layOut(double kx, double ky) const {
    if (!block_) return;
    const int X = block_->x(), Y = block_->y();
    for (const Row& r : rows_) {
        const int x0 = X + scaled(kx, r.x), x1 = X + scaled(kx, r.x + r.w);
        const int y0 = Y + scaled(ky, r.y), y1 = Y + scaled(ky, r.y + r.h);
        // A holder takes its new frame only; its rows follow from this list (in the order
        // recorded, the holder before them).
        if (r.holder) r.widget->Fl_Widget::resize(x0, y0, x1 - x0, y1 - y0);
        else r.widget->resize(x0, y0, x1 - x0, y1 - y0);
    }
    // The holders' saved child places are stale now: a later resize of their own takes them anew.
    for (const Row& r : rows_)
        if (r.holder) static_cast<Fl_Group*>(r.widget)->init_sizes();
    block_->init_sizes();
}
