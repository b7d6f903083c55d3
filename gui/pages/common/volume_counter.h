// The counter that steps through the volumes of a result, one gallery a volume: it acts when its
// button is let go, never on the press. A press that showed another volume would hide or move the
// counter under the held mouse button: its release would then be lost and the counter would go on
// stepping by itself while the gallery stayed behind. An arrow key steps it and acts at once.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Counter.H>

class KorvexGallery;

class VolumeCounter : public Fl_Counter {
public:
    VolumeCounter(int x, int y, int w, int h, const char* label = nullptr) : Fl_Counter(x, y, w, h, label) {
        when(FL_WHEN_RELEASE);
    }
    // Laid into its place again, whatever the rectangle asked for (see placeVolumeCounter).
    void resize(int x, int y, int w, int h) override;
    int handle(int event) override;
    // The label's size as built (the laying out may draw it smaller).
    int builtLabelSize() const { return wanted != 0 ? wanted : labelsize(); }

    Fl_Widget* place = nullptr;   // where placeVolumeCounter laid it
    double share = 0;             // of the place's width the counter takes (0: what the label leaves)

private:
    int wanted = 0;   // the label's size as built
};

// Lays the counter with its label at the left into the spare place of the gallery's control bar,
// again whenever the counter is resized with the place: the counter as wide as the gallery's
// Location counter, so that the arrows of the two are alike, and the label before it at the
// place's left edge, so that it never reaches over what lies left of the place. A place too narrow
// for both takes room from the zoom slider; a label that still does not fit is drawn smaller.
void placeVolumeCounter(VolumeCounter* counter, KorvexGallery* gallery);
