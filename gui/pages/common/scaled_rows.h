// A block of parameter rows kept in proportion to its pane: the rows' places as built, laid out
// again from the block's corner at a scale across and down, so that a pane made smaller with the
// window still holds every row inside its frame and a pane at its built size shows them exactly
// as built.
#pragma once

#include <vector>

class Fl_Group;
class Fl_Widget;

class ScaledRows {
public:
    // Takes the places of every widget in `block` as they stand now (the built layout): down
    // through the plain groups that only hold rows, each other widget as a whole (a spinner or a
    // compound row lays its own parts out).
    void record(Fl_Group* block);
    // Lays the rows out from the block's present corner, `kx` times their built distance and
    // size across and `ky` times down. Edges are scaled, not sizes, so that rows built edge to
    // edge stay edge to edge.
    void layOut(double kx, double ky) const;
    // The block's size now over its size as built.
    double acrossScale() const;
    double downScale() const;
    Fl_Group* block() const { return block_; }

private:
    struct Row {
        Fl_Widget* widget;
        int x, y, w, h;   // from the block's top left corner, as built
        bool holder;      // a plain group: its rows are placed on their own
    };
    void take(Fl_Group* g);
    Fl_Group* block_ = nullptr;
    int builtW_ = 1, builtH_ = 1;
    std::vector<Row> rows_;
};
