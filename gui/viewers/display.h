// The single-image display: one location (or movie sum) of a pair at a time, with a location
// counter, the contrast menu and its limit fields, a zoom slider with its tip, scroll bars kept in
// step with linked displays, coordinate markers, a Save button, and the picking view that shows the
// picture, takes picks, measures diameters and opens the full-resolution window.
#pragma once

#include <functional>

#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Window.H>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "viewers/display_logic.h"
#include "viewers/gallery.h"
#include "viewers/image_header.h"

class Fl_Button;
class Fl_Counter;
class Fl_Image;
class Fl_Menu_Button;
class Fl_Scroll;
class KorvexValueInput;
class ReadHeader;
class ReadStats;
class Scroll_Box;

// The pixel tip of the picking view.
class KorvexDisplayTipWin : public Fl_Menu_Window {
public:
    KorvexDisplayTipWin();
    ~KorvexDisplayTipWin() override;
    void draw() override;
    void setText(const std::string& line);   // and size the window to it
    char tipText[128] = "X:X Y:Y Value:V";
};

// The zoom slider: the gallery's slider with its percentage tip.
class KorvexDisplayZoom : public KorvexGalleryZoomCtrl {
public:
    KorvexDisplayZoom(int x, int y, int w, int h) : KorvexGalleryZoomCtrl(x, y, w, h) {}
    ~KorvexDisplayZoom() override = default;
};

// A marker: square, cross and circle (the circle's radius in screen pixels).
class Border_Box : public Fl_Box {
public:
    Border_Box(int x, int y, int w, int h) : Fl_Box(x, y, w, h) { box(FL_NO_BOX); }
    ~Border_Box() override = default;
    void draw() override;
    unsigned colour = 88;
    bool square = true;
    bool cross = false;
    double radius = 0;
};

// A centred circle over a picture; fraction is the diameter as a share of the width.
class Center_Ring : public Fl_Box {
public:
    Center_Ring(int x, int y, int w, int h) : Fl_Box(x, y, w, h) { box(FL_NO_BOX); }
    ~Center_Ring() override = default;
    void draw() override;
    int handle(int event) override;
    unsigned colour = FL_RED;
    double fraction = 0;
};

struct PickingRecord {
    std::string fileName;
    std::string pickFileName;
    imFile file;
    int location = 1;
    int framesPerMovie = 1;
    Fl_Group* scrollContent = nullptr;
    Fl_Group* markerGroup = nullptr;
    PickList picks;
};

class Scroll_Box : public Fl_Box {
public:
    Scroll_Box(int x, int y, int w, int h);
    ~Scroll_Box() override;
    void draw() override;
    int handle(int event) override;

    void readPickedParticles(int location);
    // Writes the picks of `location` when clicks changed them since they were read or written:
    // showing and leaving a micrograph never rewrites its coordinates file.
    void writePickedParticles(int location);
    void handlePickedParticles();
    void handleClicks();
    // Shows a copy of the picture at w x h (the box keeps it); null shows nothing.
    void showPicture(Fl_Image* picture, int w, int h);

    static void wait_click(void* pending);
    static void KorvexValueInput_cb(Fl_Widget*, void* view);
    static void delayedAction(void* view);

    Fl_Scroll* scroll = nullptr;
    int pressX = 0, pressY = 0;
    double ringRadius = 0;
    bool lineMode = false, ringMode = false, valueOnPress = false;
    Fl_Widget* measureTarget = nullptr;
    bool pickingEnabled = false;
    Fl_Widget* pickCountWidget = nullptr;
    bool picksChanged = false;              // a click added or removed a pick since the last read or write
    std::function<void()> picksWritten;     // after each write of the coordinates file
    std::string picksUnreadableTold;        // the coordinates file named as unreadable, once
    bool inverseGreyValues = false;
    KorvexDisplayTipWin* tipWindow = nullptr;
    PickingRecord* data = nullptr;   // owned
    double zoom = 1.0;

private:
    struct Pending {
        Scroll_Box* view;
        int clicks;
    };
    DataPixel pointerPixel() const;
    void showPixelTip();
    void drawPicture();
    Pending* pending_ = nullptr;
    Fl_Image* shown_ = nullptr;      // owned
};

// Makes every display a partner of every other (a location, zoom, scroll or contrast chosen in
// one applies to all that follow) and, with `noInteractive`, disables the "Interactive" entry of
// their contrast menus. A display that is destroyed leaves its partners' lists.
class KorvexDisplay;
void coupleDisplays(const std::vector<KorvexDisplay*>& displays, bool noInteractive);

// Full-resolution windows opened so far (tests count them).
extern int korvexFullResolutionWindowsOpened;

class KorvexDisplay : public Fl_Group {
public:
    KorvexDisplay(int x, int y, int w, int h, const char* label, const char* fileName, bool fitToWindow, int forcedWidth,
                  int forcedHeight, double minimum, double maximum, int firstLocation, int lastLocation,
                  int locationOffset, int framesPerMovie, bool showControls);
    ~KorvexDisplay() override;
    void draw() override;
    int handle(int event) override;
    // The control bar keeps its height (a line of its text) at the foot; the picture takes the rest.
    void resize(int x, int y, int w, int h) override;

    static void getImage(void* display);
    static void counter_cb(Fl_Widget*, void* display);
    static void getImageLoc(void* display);
    void counter_cb2();
    static void slider_cb(Fl_Widget*, void* display);
    static void scrollbar_cb(Fl_Widget*, void* hook);
    static void hscrollbar_cb(Fl_Widget*, void* hook);
    static void mButton_cb(Fl_Widget*, void* display);
    static void mButtonThread(void* display);
    static void mButtonCtrl_cb(Fl_Widget* field, void* display);
    static void inverse_cb(Fl_Widget*, void* display);
    static void hideInfoBox(void* display);
    static void save_cb(Fl_Widget*, void* display);
    void save_cb2(Fl_Widget*);
    void KorvexDisplayPltFileMarkers(const char* fileName, int location, int size, unsigned colour, bool square,
                                     double radius, bool cross, int offset);

    // The shown view as the Save button writes it (RGB, top row first, w x (h - 30)); empty when it
    // cannot be read back.
    std::vector<unsigned char> viewPixels(int& width, int& height);
    // Whether a load of this display is still pending.
    bool loadPending() const;

    Scroll_Box* pickingView = nullptr;
    Fl_Box* infoBox = nullptr;
    Fl_Image* image = nullptr;   // owned
    Fl_Scroll* scroll = nullptr;
    Fl_Group* scrollContent = nullptr;
    Fl_Box* spacerBox = nullptr;
    Fl_Group* markerGroup = nullptr;
    Fl_Button* saveButton = nullptr;
    unsigned long offscreen = 0;
    Fl_Counter* locationCounter = nullptr;
    KorvexDisplayZoom* zoomSlider = nullptr;
    Fl_Group* controlBar = nullptr;
    int controlBarHeight = 0;   // as built: a resize gives the bar this height back
    bool showControls = true;
    Fl_Box* locationLabel = nullptr;
    Fl_Group* contrastGroup = nullptr;
    Fl_Group* spareGroup = nullptr;
    Fl_Menu_Button* contrastMenu = nullptr;
    KorvexValueInput* minimumInput = nullptr;
    KorvexValueInput* maximumInput = nullptr;
    Fl_Box* zoomLabel = nullptr;
    std::shared_ptr<ReadHeader> header;   // shared with a statistics pass under way
    ReadStats* statistics = nullptr;  // owned
    // False once the display is destroyed: a statistics pass that ran the event loop looks here
    // before it touches the display again.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    imFile file;
    bool sigmaContrast = false;
    double sigmaFactor = 4.0;
    std::vector<KorvexDisplay*> linkedDisplays;
    bool syncLocation = true;
    bool locationOnShow = false;   // a partner chose a location while this display was out of sight
    bool syncZoom = true;
    double givenMinimum = 0, givenMaximum = 0;
    double zoom = 1.0;
    bool showMarkers = false;
    bool fitToWindow = false;
    // Fit to the window: the room the picture is fitted into, and the enlargement that fits a
    // picture smaller than it (the zoom slider runs up to 1.0 only).
    int fitWidth = 0, fitHeight = 0;
    double fitEnlargement = 1.0;
    int locationOffset = 0;
    int framesPerMovie = 1;
    bool headerRead = false;
    std::atomic<bool> ready{false};
    std::atomic<bool> statisticsBusy{false};
    std::string markerFile;
    int markerLocation = 0;
    int markerSize = 0;
    unsigned markerColour = 0;
    bool markerSquare = true;
    double markerRadius = 0;
    bool markerCross = false;
    int markerOffset = 0;
    std::vector<Border_Box*> markers;
    int border = 0;
    int previousLocation = 1;
    bool inverse = false;
    struct ScrollbarHook {
        Fl_Callback* vertical = nullptr;
        void* verticalData = nullptr;
        Fl_Callback* horizontal = nullptr;
        void* horizontalData = nullptr;
        KorvexDisplay* display = nullptr;
    } scrollbarHook;
    int loads = 0;   // images read so far (tests watch it)
    bool lastLoadFailed = false;   // the last image asked for could not be shown (an alert said why)

private:
    void zoomStep();
    // The picture centred on the scroll area, or that far from its middle.
    void centrePicture(int shownWidth, int shownHeight, int offX = 0, int offY = 0);
    int centredX(int shownWidth) const;    // where a centred picture's left edge lies
    int centredY(int shownHeight) const;   // and its top
    void showLocalLimits();
    void scrollLinked();
    int offscreenWidth_ = 0;
    int offscreenHeight_ = 0;
};
