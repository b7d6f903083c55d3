// A group for the viewers that keeps its size when its window is resized.
#pragma once

#include <FL/Fl_Group.H>

class Fl_Window;

// A group that keeps its width and height when its window is resized. Flags: 8 keeps x, 1 keeps
// y, 2 keeps the distance to the window's right edge, 4 keeps the distance to its bottom edge.
class Fl_Fixed_Group : public Fl_Group {
public:
    Fl_Fixed_Group(int x, int y, int w, int h, const char* label = nullptr);
    void resize(int x, int y, int w, int h) override;
    void setAnchors(int flags);
    void init_sizes();
    int anchors() const { return flags_; }

private:
    void record();
    int flags_ = 9;
    Fl_Window* window_ = nullptr;
    int rightMargin_ = 0, bottomMargin_ = 0;
    int width_ = 0, height_ = 0;
};
