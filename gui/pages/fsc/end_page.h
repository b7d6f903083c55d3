// The End page's middle pane (three light-hearted actions) and the box that shows a picture.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>

#include <string>

class Fl_Button;
class Fl_Image;
class Fl_Shared_Image;
class Fl_Widget;

class KorvexFinalMiddle : public Fl_Group {
public:
    KorvexFinalMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexFinalMiddle() override;
    int handle(int event) override;
    static void option_cb(Fl_Widget* button, void* pane);

    Fl_Button* killButton = nullptr;
    Fl_Button* smileButton = nullptr;
    Fl_Button* paperButton = nullptr;
};

// Shows the picture scaled into the box: f = min(w / W, h / H), (f W - 3) x (f H - 3), centred.
class KorvexFinalImageBox : public Fl_Box {
public:
    KorvexFinalImageBox(int x, int y, int w, int h);
    ~KorvexFinalImageBox() override;
    void resize(int x, int y, int w, int h) override;
    // Takes the picture (null: none) and scales it to the box.
    void setPicture(Fl_Shared_Image* picture);

private:
    void rescale();
    Fl_Image* scaled_ = nullptr;
};

// The shared picture shown (none before the first action).
extern Fl_Shared_Image* KorvexFinalImage;

// Runs pellwick with the option word and shows its picture with a quotation; `button` (the one
// pressed, may be null) stops the run when pressed again while pellwick runs, and the run is then
// aborted instead; nothing on the start page.
void KorvexShowOption(const std::string& option, Fl_Widget* button = nullptr);
// Shows the papers panel in the right pane.
void KorvexShowPaperBox();
// The right pane's display group (null while the pane is missing).
Fl_Group* finalDisplayGroup();

Fl_Group* makeFinalMiddle(int x, int y, int w, int h);
