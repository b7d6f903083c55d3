// The gallery: the images of a pair side by side as tiles, with a location counter, the contrast
// menu with its limit fields and a zoom slider; tiles that mark, open a full-resolution window and
// draw masks; galleries linked so that one drives others.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Window.H>
#include <FL/Fl_Slider.H>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "viewers/image_header.h"

class Fl_Button;
class Fl_Check_Button;
class Fl_Counter;
class Fl_Image;
class Fl_Menu_Button;
class Fl_Valuator;
class KorvexValueInput;
class ReadHeader;
class ReadStats;
class KorvexGallery;
class KorvexGalleryPatch;

// Image pixels of the end points of the last drag on a tile: location, x1, y1, x2, y2.
extern std::int32_t korvexFileDisplayReturnValues[5];
// The tile that last reported a drag.
extern Fl_Widget* lastGalleryPatchWidget;

class KorvexGalleryZoomCtrlTipWin : public Fl_Menu_Window {
public:
    KorvexGalleryZoomCtrlTipWin();
    ~KorvexGalleryZoomCtrlTipWin() override;
    void draw() override;
    void setText(const std::string& line);   // and size the window to it
    char text[128] = "XXX";
    double fullScale = 1.0;
};

class KorvexGalleryZoomCtrl : public Fl_Slider {
public:
    KorvexGalleryZoomCtrl(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexGalleryZoomCtrl() override;
    int handle(int event) override;
    void placeTip();   // text, size and place 20 pixels below the pointer
    KorvexGalleryZoomCtrlTipWin* tipWindow = nullptr;
};

class KorvexGallery : public Fl_Group {
public:
    // One record per tile of the last loading, for the tile's callbacks.
    struct data {
        KorvexGallery* gallery = nullptr;
        Fl_Box* tickBox = nullptr;
        int location = 0;
        imFile file;
        KorvexGalleryPatch* patch = nullptr;
        int count = 1;
        int imageCount = 0;
        int locationOffset = 0;
        int firstLocation = 0;
        int lastLocation = 0;
        std::string title;
        bool sigmaContrast = false;
        bool globalSigmaContrast = false;
        double sigmaFactor = 4;
    };

    KorvexGallery(int x, int y, int w, int h, const char* label, const char* fileName, const char* title, double minimum,
                  double maximum, Fl_Group* dragTarget, int firstLocation, int lastLocation, int locationOffset,
                  bool greyValuesFromHeader, bool showEulerAngles, bool showRef3DMembership, int statisticsVolume,
                  bool showAlpha, bool showBeta, bool showGamma, bool warnOnLargeFile, bool globalSigmaContrast,
                  bool sigmaContrast, double sigmaFactor);
    ~KorvexGallery() override;
    void draw() override;
    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;
    // The spare place of the control bar made at least `wanted` wide where the zoom part can give
    // the room: the zoom slider keeps two bar heights at least, the "Zoom" label its width.
    void widenSpareGroup(int wanted);

    void loadImages(int firstLocation, void* owner);
    int location() const;
    void location(int n);
    void setGlobal(bool warn);
    void syncControls(KorvexGallery* other);
    void mark(bool on);

    static void counter_cb(Fl_Widget*, void* gallery);
    static void slider_cb(Fl_Widget*, void* gallery);
    static void save_cb(Fl_Widget*, void* gallery);
    static void save_cb2(KorvexGallery* gallery);
    static void mButton_cb(Fl_Widget*, void* gallery);
    static void mButtonThread(void* gallery);
    static void mButtonCtrl_cb(Fl_Widget* field, void* gallery);
    static void mButtonCtrl2_cb(Fl_Widget* field, void* gallery);
    static void inverse_cb(Fl_Widget*, void* gallery);
    static void setGlobalThread(void* gallery);
    static void volumeStatsThread(void* gallery);
    static void tileLimitAlert(void* gallery);
    static void gallery_mark_cb(Fl_Widget*, void* record);
    static void gallery_zoom_cb(Fl_Widget*, void* record);

    // The pixels of the tiles as the Save button writes them (RGB, top row first); empty when
    // nothing can be read back.
    std::vector<unsigned char> tilePixels(int& width, int& height);

    Fl_Box* titleBox = nullptr;
    Fl_Box* locationLabel = nullptr;
    Fl_Group* contrastGroup = nullptr;
    Fl_Group* spareGroup = nullptr;
    Fl_Menu_Button* contrastMenu = nullptr;
    KorvexValueInput* minimumInput = nullptr;
    KorvexValueInput* maximumInput = nullptr;
    Fl_Box* zoomLabel = nullptr;
    Fl_Group* tileArea = nullptr;
    Fl_Counter* locationCounter = nullptr;
    KorvexGalleryZoomCtrl* zoomSlider = nullptr;
    Fl_Color tileLabelColour = 255;
    Fl_Font tileLabelFont = 0;
    Fl_Group* controlBar = nullptr;
    Fl_Group* dragTarget = nullptr;
    Fl_Button* saveButton = nullptr;
    unsigned long offscreen = 0;   // the X pixmap the gallery draws into (0 until the first draw)
    Fl_Box* clickMessageBox = nullptr;
    std::vector<KorvexGallery*> linkedGalleries;
    bool syncLocation = true;
    bool syncZoom = true;
    double zoom = 1.0;
    double displayScale = 1.0;
    double constructorMinimum = 0;
    double constructorMaximum = 0;
    bool inverseGreyValues = false;
    bool greyValuesFromHeaderRequested = false;
    bool greyValuesFromHeader = false;
    bool warnOnLargeFile = false;
    bool sigmaContrast = false;
    bool globalSigmaContrast = false;
    double sigmaFactor = 4;
    bool valid = false;
    bool ready = false;
    bool statisticsBusy = false;
    // The limits of the gallery's volume (statisticsVolume >= 1) are still to be read and applied:
    // read at rest after the gallery is built, dropped once a contrast is chosen.
    bool volumeLimitsPending = false;
    int firstShown = 0;
    int lastShown = 0;
    int pageStep = 1;
    int firstLocation = 0;
    int lastLocation = 0;
    int locationOffset = 0;
    bool showEulerAngles = false;
    bool showRef3DMembership = false;
    int statisticsVolume = 0;
    bool showAlpha = false;
    bool showBeta = false;
    bool showGamma = false;
    std::shared_ptr<ReadHeader> header;   // shared with a statistics pass under way
    ReadStats* statistics = nullptr;
    // False once the gallery is destroyed: a statistics pass that ran the event loop looks here
    // before it touches the gallery again.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    imFile file;
    std::vector<int> markedLocations;
    bool tileLimitTold = false;   // the bound of tiles a page was named once
    std::string tileLimitText;    // that alert, shown at rest after the loading
    std::vector<data*> tiles;
    bool markingEnabled = false;
    bool zoomWindowEnabled = true;
    std::string title;
    bool circleMode = false;
    Fl_Check_Button* circleCentred = nullptr;
    Fl_Valuator* circleX = nullptr;
    Fl_Valuator* circleY = nullptr;
    Fl_Valuator* circleRadius = nullptr;
    bool rectangleMode = false;
    Fl_Check_Button* rectangleCentred = nullptr;
    Fl_Valuator* rectangleWidth = nullptr;
    Fl_Valuator* rectangleHeight = nullptr;
    Fl_Valuator* rectangleX1 = nullptr;
    Fl_Valuator* rectangleY1 = nullptr;
    Fl_Valuator* rectangleX2 = nullptr;
    Fl_Valuator* rectangleY2 = nullptr;
    int saveOriginX = 0;
    int saveOriginY = 0;
    int usedWidth = 0;
    int usedHeight = 0;
    int loadings = 0;   // loadings done so far

private:
    void freeTiles();
    void showLimits(double minimum, double maximum);
    int offscreenWidth_ = 0;
    int offscreenHeight_ = 0;
};

bool KorvexGalleryInverseGreyValues(void* gallery);
bool KorvexGalleryUseGreyValuesFromHeader(void* gallery);

class KorvexGalleryPatch : public Fl_Box {
public:
    KorvexGalleryPatch(int x, int y, int w, int h);
    ~KorvexGalleryPatch() override;
    void draw() override;
    int handle(int event) override;
    static void wait_click(void* pending);

    Fl_Box* markButton = nullptr;
    Fl_Box* zoomButton = nullptr;
    Fl_Box* dragLink = nullptr;
    int pressX = 0, pressY = 0;
    int currentX = 0, currentY = 0;
    int location = 0;
    bool linkedToTarget = false;
    int imageX = 0, imageY = 0, imageWidth = 0, imageHeight = 0;
    int mode = 0;   // 0 plain, 1 circle, 2 rectangle
    bool relativeRadius = true;
    double scale = 1.0;
    Fl_Check_Button* circleCentred = nullptr;
    int centreX = 0, centreY = 0;
    int radius = 0;
    Fl_Valuator* circleX = nullptr;
    Fl_Valuator* circleY = nullptr;
    Fl_Valuator* circleRadius = nullptr;
    Fl_Check_Button* rectangleCentred = nullptr;
    int anchorX = 0, anchorY = 0, endX = 0, endY = 0;
    Fl_Valuator* rectangleWidth = nullptr;
    Fl_Valuator* rectangleHeight = nullptr;
    Fl_Valuator* rectangleX1 = nullptr;
    Fl_Valuator* rectangleY1 = nullptr;
    Fl_Valuator* rectangleX2 = nullptr;
    Fl_Valuator* rectangleY2 = nullptr;
    KorvexGallery* gallery = nullptr;
    Fl_Image* picture = nullptr;   // owned

private:
    void circleTo(int px, int py);
    void rectangleTo(int px, int py);
    void redrawTiles();
    struct Pending {
        KorvexGalleryPatch* tile;
        int clicks;
    };
    Pending* pending_ = nullptr;
};

class KorvexGalleryZoom : public Fl_Double_Window {
public:
    KorvexGalleryZoom(int w, int h, const KorvexGallery::data& record);
    ~KorvexGalleryZoom() override;
    static void counter_cb(Fl_Widget*, void* window);
    void counter_cb2();
    static void close_cb(Fl_Widget*, void* window);

    Fl_Box* imageBox = nullptr;
    Fl_Counter* locationCounter = nullptr;
    KorvexGallery::data record;      // the window's own copy of the tile's record
    bool inverse = false;
    bool fromHeader = false;
    std::string windowTitle;
    Fl_Image* picture = nullptr;     // owned
};

// Zoom windows opened so far (tests count them).
extern int korvexGalleryZoomWindowsOpened;
