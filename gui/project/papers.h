// The papers of the start page: the bottom panel with "Read", the icon-size buttons and the paper
// folder buttons, the thumbnail viewer `korvexPaperBox` (one tile a PDF file of the installation's
// "Papers" folder and of the extra folders of the settings), and the tiles that open their PDF in
// the desktop's viewer.
#pragma once

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Scroll.H>

#include <string>
#include <utility>
#include <vector>

class Fl_Box;
class Fl_Button;
class Fl_Image;
class Fl_Multi_Browser;
class Fl_Toggle_Button;
class Fl_Widget;

// ---- the rules, without a display ----

// The names before ".pdf" of the entries of a folder that end exactly in ".pdf", in the toolkit's
// numeric sort order; nothing when the folder cannot be listed.
std::vector<std::string> pdfBaseNames(const std::string& directory);
// The extra paper folders of the settings: PAPERS_DIR, PAPERS_DIR1, ... up to the first missing.
std::vector<std::string> extraPaperDirectories();
// The settings key of extra folder n (0: "PAPERS_DIR").
std::string paperDirKey(int n);
// Tile size: 300 wide, 0.4 of the viewer's width when fewer than 4 papers; PDF_ICON_SIZE "W,H"
// (digits only, each from 1 to kPaperTileLargest) sets both; otherwise square.
inline constexpr int kPaperTileLargest = 4096;
std::pair<int, int> paperTileSize(int paperCount, int viewerWidth, const std::string& iconSetting);
// Grid of the viewer: columns (at least 2) and the left edge offset from the viewer's x.
struct PaperGrid {
    int columns = 2;
    int leftOffset = 0;
};
PaperGrid paperGrid(int viewerWidth, int scrollbarWidth, int tileWidth, int hGap);
// The settings lines after removing the lines that begin with one of `removed`, the remaining
// "PAPERS_DIR…:" lines renumbered PAPERS_DIR, PAPERS_DIR1, ... in file order.
std::vector<std::string> removePaperDirLines(const std::vector<std::string>& lines,
                                             const std::vector<std::string>& removed);
// The "file://" URI the desktop's viewer opens a paper by: the path percent-encoded, every byte
// but the unreserved ones (letters, digits, "-", ".", "_", "~") and "/" as "%" and two capital hex
// digits, so that the viewer decodes it to the very name.
std::string paperFileUri(const std::string& path);

// ---- the widgets ----

class Thumbnail : public Fl_Group {
public:
    Thumbnail(int x, int y, int w, int h, const std::string& basePath);
    ~Thumbnail() override;
    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;
    void showPDF();
    // Builds the picture box (or the name label) for the tile's rectangle.
    void buildContent();

    std::string basePath;   // folder, "/" and the name without ".pdf"
    std::string pdfPath;
    Fl_Box* pictureBox = nullptr;

private:
    Fl_Image* picture_ = nullptr;   // owned, shown by pictureBox
    std::string name_, tip_, shownName_;
};

class KorvexThumbnailViewer : public Fl_Scroll {
public:
    KorvexThumbnailViewer(int x, int y, int w, int h);
    ~KorvexThumbnailViewer() override;
    void draw() override;
    void resize(int x, int y, int w, int h) override;
    void autoarrange();
    // The tiles in load order.
    std::vector<Thumbnail*> tiles() const;

    bool hasExtraDirs = false;
    int hGap = 10;
    int vGap = 10;

private:
    void arrange(int x, int y, int w);
};

class KorvexStartPageBottom : public Fl_Group {
public:
    KorvexStartPageBottom(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexStartPageBottom() override;
    int handle(int event) override;

    static void button_cb(Fl_Widget* w, void* pane);
    static void loadPapers(void* pane);
    static void increaseIcons_cb(Fl_Widget* w, void* pane);
    static void decreaseIcons_cb(Fl_Widget* w, void* pane);
    static void addPaperDir_cb(Fl_Widget* w, void* pane);
    static void removePaperDir_cb(Fl_Widget* w, void* pane);

    Fl_Toggle_Button* readButton = nullptr;
    Fl_Button* increaseButton = nullptr;
    Fl_Button* decreaseButton = nullptr;
    Fl_Button* addDirButton = nullptr;
    Fl_Button* removeDirButton = nullptr;

private:
    void placeViewer(bool margin);
    void iconStep(int delta);
};

// Builds `korvexPaperBox` at the rectangle (nothing when it exists); with `verbose` the progress
// goes to the current page's print-out panel, and the window's events are let in after each line:
// a call meanwhile (a press of the same button) does nothing, and papersLoading() is true.
void KorvexLoadPapers(int x, int y, int w, int h, bool verbose);
bool papersLoading();
// Gives the papers viewer to `group`, at its rectangle shrunk by `margin` on each side.
void placePaperBox(Fl_Group* group, int margin);

// The window that removes extra paper folders from the settings.
class KorvexStartPageRemoveExtraPDFDirectory : public Fl_Double_Window {
public:
    KorvexStartPageRemoveExtraPDFDirectory(int w, int h, const char* label = nullptr);
    ~KorvexStartPageRemoveExtraPDFDirectory() override;
    int handle(int event) override;

    static void select_cb(Fl_Widget* w, void* window);
    static void button_cb(Fl_Widget* w, void* window);
    static void close_cb(Fl_Widget* w, void* window);
    void button_cb2();

    Fl_Multi_Browser* dirList = nullptr;
    Fl_Button* removeButton = nullptr;
    Fl_Button* closeButton = nullptr;
    int workX = 0, workY = 0, workW = 0, workH = 0;
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
};

// The removal window shown now (null when none).
extern KorvexStartPageRemoveExtraPDFDirectory* removeExtraPDFDirectoryWindow;
