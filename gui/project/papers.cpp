/*
 * Shows the PDF files of the Papers folder and of extra directories as clickable tiles in a
 * scrolling viewer on the start page, and keeps the list of extra directories and the tile size in
 * the GUI settings. The Read button starts a load through a timeout; the load collects the paths,
 * picks a tile size and builds one viewer, which is then put into the papers group. The global
 * korvexPaperBox is the shared state: while it is set no new load happens, and the viewer's
 * destructor clears it. Adding a directory therefore deletes the viewer before loading again.
 */
#include "project/papers.h"

#include "store/project_lock.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"
#include "shell/pages.h"
#include "shell/press_guard.h"
#include "shell/settings.h"
#include "shell/utilities.h"
#include "shell/group_fill.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_JPEG_Image.H>
#include <FL/Fl_Multi_Browser.H>
#include <FL/Fl_Toggle_Button.H>
#include <FL/filename.H>
#include <FL/fl_draw.H>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

// Set by the window's constructor and cleared by its destructor, so removePaperDir_cb can delete
// an earlier window through it; deleting null does nothing.
KorvexStartPageRemoveExtraPDFDirectory* removeExtraPDFDirectoryWindow = nullptr;

// ================================ the rules ================================

std::vector<std::string> pdfBaseNames(const std::string& directory) {
    std::vector<std::string> names;
    dirent** list = nullptr;
    const int n = fl_filename_list(directory.c_str(), &list, fl_numericsort);
    // A directory that cannot be listed gives no names, so a stale entry in the settings adds no
    // tiles and raises no error here.
    if (n < 0) return names;
    for (int i = 0; i < n; ++i) {
        const std::string entry = list[i]->d_name;
        const std::size_t dot = entry.rfind('.');
        // The comparison runs from the last dot to the end and minds the case: "a.b.pdf" gives
        // "a.b", while "a.PDF" and "a.pdf.bak" are passed over.
        if (dot != std::string::npos && entry.compare(dot, std::string::npos, ".pdf") == 0)
            names.push_back(entry.substr(0, dot));
    }
    fl_filename_free_list(&list, n);
    return names;
}

// The first key carries no number: 0 gives "PAPERS_DIR", 1 gives "PAPERS_DIR1", 2 gives
// "PAPERS_DIR2".
std::string paperDirKey(int n) { return n == 0 ? std::string("PAPERS_DIR") : "PAPERS_DIR" + std::to_string(n); }

// Reading stops at the first key without a value, so a gap in the numbers would hide every
// directory after it. addPaperDir_cb fills the first free number and removePaperDirLines
// renumbers, which keeps the keys without gaps.
std::vector<std::string> extraPaperDirectories() {
    std::vector<std::string> dirs;
    for (int n = 0;; ++n) {
        const std::string value = readValueFromGuiSettings(paperDirKey(n) + ": ");
        if (value.empty()) break;
        dirs.push_back(value);
    }
    return dirs;
}

namespace {

// Refuses an empty string, signs and blanks, so that atoi in paperTileSize sees digits only. The
// unsigned char parameter matters because isdigit is undefined for negative values other than EOF.
bool allDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

// Without a usable setting the tile is square: up to three papers get 40 % of the viewer's width
// (400 for 1000), four or more get 300. A setting such as "250,350" replaces both sides, or
// neither if one of them is refused. The limit of six digits keeps atoi within an int.
std::pair<int, int> paperTileSize(int paperCount, int viewerWidth, const std::string& iconSetting) {
    int W = paperCount < 4 ? static_cast<int>(0.4 * viewerWidth) : 300;
    int H = W;
    std::vector<std::string> parts;
    if (!iconSetting.empty() && split(iconSetting, parts, ',') >= 2 && parts.size() >= 2 && allDigits(parts[0]) &&
        allDigits(parts[1]) && parts[0].size() < 7 && parts[1].size() < 7) {
        // A size no screen shows (a hand-edited or damaged settings file) keeps the default: the
        // preview is scaled to the tile, and the toolkit's image sizes are ints.
        const int w = std::atoi(parts[0].c_str());
        const int h = std::atoi(parts[1].c_str());
        if (w >= 1 && h >= 1 && w <= kPaperTileLargest && h <= kPaperTileLargest) {
            W = w;
            H = h;
        }
    }
    // A viewer without width would give a tile of 0, by which the picture could not be scaled.
    return {std::max(W, 1), std::max(H, 1)};
}

// Fits columns of one tile plus one gap into the width left of the scrollbar and halves the
// remainder into the left margin. With a viewer of 1000, scrollbar 16, tile 300 and gap 10, the
// room is 974 and the step 310: 3 columns, remainder 44, left offset 10 + 22 = 32. There are at
// least two columns, even when they are wider than the room.
PaperGrid paperGrid(int viewerWidth, int scrollbarWidth, int tileWidth, int hGap) {
    PaperGrid g;
    const int P = std::max(1, tileWidth + hGap);
    const int room = viewerWidth - scrollbarWidth - hGap;
    g.columns = std::max(2, room / P);
    g.leftOffset = hGap + (room > 0 ? room % P : 0) / 2;
    return g;
}

// Works on the lines of the settings file without touching the file. `removed` holds line
// beginnings with key and directory, such as "PAPERS_DIR1: /b"; an empty entry would match every
// line. They carry the old numbers, so the dropping has to come before the renumbering.
std::vector<std::string> removePaperDirLines(const std::vector<std::string>& lines,
                                             const std::vector<std::string>& removed) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        const bool drop = std::any_of(removed.begin(), removed.end(),
                                      [&](const std::string& r) { return line.compare(0, r.size(), r) == 0; });
        if (!drop) kept.push_back(line);
    }
    // The directories left get consecutive keys in file order: once "PAPERS_DIR1: /b" is gone,
    // "PAPERS_DIR2: /c" becomes "PAPERS_DIR1: /c". Other settings pass unchanged.
    int n = 0;
    for (std::string& line : kept) {
        const std::size_t colon = line.find(':');
        if (line.compare(0, 10, "PAPERS_DIR") != 0 || colon == std::string::npos) continue;
        line = paperDirKey(n++) + line.substr(colon);
    }
    return kept;
}

// ================================ the tiles ================================

Thumbnail::Thumbnail(int x, int y, int w, int h, const std::string& base)
    : Fl_Group(x, y, w, h), basePath(base), pdfPath(base + ".pdf") {
    // The Fl_Group constructor made this tile the current group; without end() the next tile would
    // become a child of this one instead of the viewer.
    end();
    name_ = baseName(basePath);
    tip_ = "Click here to open the file\n\n" + name_ + "\n\nin an external PDF viewer.";
    buildContent();
}

// The picture box is deleted later, by the Fl_Group destructor, so it must let go of the picture
// before that is freed here.
Thumbnail::~Thumbnail() {
    if (pictureBox) pictureBox->image(nullptr);
    delete picture_;
}

// Builds the tile for its present size, either as a scaled preview from the JPEG beside the PDF or
// as a raised box with the file's name. It runs from the constructor and again at each change of
// size, so it first drops all that an earlier run left.
void Thumbnail::buildContent() {
    clear();   // deletes the picture box
    pictureBox = nullptr;
    // The box showing this picture is already gone, so nothing points to it any more.
    delete picture_;
    picture_ = nullptr;
    label(nullptr);
    copy_tooltip(nullptr);
    box(FL_NO_BOX);

    const std::string jpg = basePath + ".jpg";
    Fl_JPEG_Image* jpeg = nullptr;
    if (::access(jpg.c_str(), R_OK) == 0) {
        jpeg = new Fl_JPEG_Image(jpg.c_str());
        if (jpeg->fail() || jpeg->w() <= 0 || jpeg->h() <= 0) {
            delete jpeg;   // a picture that cannot be decoded shows the name, as a missing one does
            jpeg = nullptr;
        }
    }
    const int tx = x(), ty = y(), tw = w(), th = h();
    if (!jpeg) {
        box(FL_UP_BOX);
        color(49);
        align(FL_ALIGN_INSIDE | FL_ALIGN_CENTER | FL_ALIGN_CLIP);
        shownName_ = name_;
        // fl_width measures in the font set last, so the label's font has to be set first.
        fl_font(labelfont(), labelsize());
        if (static_cast<int>(fl_width(shownName_.c_str())) > tw) {
            // The first cut takes two characters, then one at a time until the name fits, down to
            // an empty label in a very narrow tile. The tooltip still has the full name.
            shownName_ = shownName_.size() > 2 ? shownName_.substr(0, shownName_.size() - 2) : std::string();
            while (!shownName_.empty() && static_cast<int>(fl_width(shownName_.c_str())) > tw) shownName_.pop_back();
        }
        // label() stores only the pointer, which is why the shortened name lives in a member and
        // not in a local string.
        label(shownName_.c_str());
        copy_tooltip(tip_.c_str());
        return;
    }
    // The smaller ratio keeps the proportions, and 4 pixels each way are left for the frame. A
    // picture of 600 x 800 in a tile of 300 x 300 has the scale 0.375, so it becomes 221 x 296 in
    // a box of 225 x 300.
    const double s = std::min(static_cast<double>(tw) / jpeg->w(), static_cast<double>(th) / jpeg->h());
    const int pw = std::max(1, static_cast<int>(jpeg->w() * s - 4));
    const int ph = std::max(1, static_cast<int>(jpeg->h() * s - 4));
    // The copy is an image of its own at the final size, so the full-size original can go at once.
    picture_ = jpeg->copy(pw, ph);
    delete jpeg;
    pictureBox = new Fl_Box(tx + (tw - pw + 4) / 2, ty + (th - ph + 4) / 2, pw + 4, ph + 4);
    Fl_Group* current = Fl_Group::current();
    // The new box joined whatever group was current, if any, which is not this tile because the
    // constructor has already called end(). add() moves it here, so that it is drawn, moved and
    // deleted with the tile.
    add(pictureBox);
    Fl_Group::current(current);
    pictureBox->box(FL_UP_BOX);
    pictureBox->image(picture_);
    pictureBox->copy_tooltip(tip_.c_str());
}

void Thumbnail::resize(int X, int Y, int W, int H) {
    if (W == w() && H == h()) {
        Fl_Group::resize(X, Y, W, H);   // the picture box moves with the tile
        return;
    }
    // Sets only the tile's own rectangle; Fl_Group::resize would also scale a child that
    // buildContent is about to delete.
    Fl_Widget::resize(X, Y, W, H);
    buildContent();
}

// FLTK sends the release only to a widget that took the push, so the left push is claimed even
// though nothing happens until the button comes up.
int Thumbnail::handle(int event) {
    int claimed = 0;
    if (event == FL_PUSH && Fl::event_button() == FL_LEFT_MOUSE) claimed = 1;
    if (event == FL_RELEASE && Fl::event_button() == FL_LEFT_MOUSE) {
        // With a preview only the picture reacts, not the empty border beside it; a name tile
        // reacts over its whole area. Releasing outside opens nothing.
        Fl_Widget* target = pictureBox ? static_cast<Fl_Widget*>(pictureBox) : this;
        if (Fl::event_inside(target)) {
            showPDF();
            claimed = 1;
        }
    }
    return Fl_Group::handle(event) | claimed;
}

void Thumbnail::showPDF() {
    const std::string uri = paperFileUri(pdfPath);
    char message[1024] = "";
    if (!fl_open_uri(uri.c_str(), message, sizeof message)) {
        if (std::string(message).compare(0, 12, "open file://") != 0) dialogs().alert(message);
    }
    writeValuesToGuiSettings("PAPER", pdfPath);
}

std::string paperFileUri(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path) {
        // With a signed char, bytes from 128 up would be negative and b >> 4 would index before
        // kHex.
        const unsigned char b = static_cast<unsigned char>(c);
        const bool kept = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                          b == '.' || b == '_' || b == '~' || b == '/';
        if (kept) {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[b >> 4];
            uri += kHex[b & 0xf];
        }
    }
    return uri;
}

// ================================ the viewer ================================

KorvexThumbnailViewer::KorvexThumbnailViewer(int x, int y, int w, int h) : Fl_Scroll(x, y, w, h) {
    box(FL_FLAT_BOX);
    color(46);
}

KorvexThumbnailViewer::~KorvexThumbnailViewer() {
    // The check keeps a viewer that is not the registered one from clearing the pointer to
    // another.
    if (korvexPaperBox == this) korvexPaperBox = nullptr;
}

// The scroll area's own scrollbars are children too, so the cast picks out the tiles, in the order
// in which they were added.
std::vector<Thumbnail*> KorvexThumbnailViewer::tiles() const {
    std::vector<Thumbnail*> out;
    for (int i = 0; i < children(); ++i)
        if (auto* t = dynamic_cast<Thumbnail*>(child(i))) out.push_back(t);
    return out;
}

// Takes the rectangle as parameters because resize() lays the tiles out for the new one before the
// widget has it. All steps use the first tile's size, so the tiles must be equally large.
void KorvexThumbnailViewer::arrange(int X, int Y, int W) {
    const std::vector<Thumbnail*> list = tiles();
    if (list.empty()) return;
    const int S = scrollbar.visible() ? scrollbar.w() : 0;
    const int TW = list.front()->w(), TH = list.front()->h();
    const PaperGrid g = paperGrid(W, S, TW, hGap);
    const int P = TW + hGap;
    const int L = X + g.leftOffset;
    // Tiles sit at their place in the scrolled area.
    int tx = L - xposition(), ty = Y + vGap - yposition();
    for (std::size_t i = 0; i < list.size(); ++i) {
        Thumbnail* t = list[i];
        t->resize(tx, ty, t->w(), t->h());
        // After the last column the next tile starts a new row; with 3 columns that is after the
        // tiles 2, 5 and 8.
        if (static_cast<int>(i % static_cast<std::size_t>(g.columns)) == g.columns - 1) {
            tx = L - xposition();
            ty += TH + vGap;
        } else {
            tx += P;
        }
    }
    redraw();
}

void KorvexThumbnailViewer::autoarrange() { arrange(x(), y(), w()); }

void KorvexThumbnailViewer::draw() {
    // The flag is shared by all viewers, so this happens once in a run; later viewers rely on the
    // arranging in KorvexLoadPapers.
    static bool arranged = false;
    if (!arranged) {
        arranged = true;
        autoarrange();
    }
    Fl_Scroll::draw();
}

void KorvexThumbnailViewer::resize(int X, int Y, int W, int H) {
    arrange(X, Y, W);
    // The tiles were placed for the new rectangle; the scroll area must not move them again.
    const int dx = X - x(), dy = Y - y();
    // Fl_Scroll::resize shifts the children by the viewer's own move. If the viewer goes from x 0
    // to 10 and a tile belongs at 42, it is set to 32 here and the shift brings it back to 42.
    for (Thumbnail* t : tiles()) t->resize(t->x() - dx, t->y() - dy, t->w(), t->h());
    Fl_Scroll::resize(X, Y, W, H);
}

namespace {
PressLatch papersLoad;
}  // namespace

bool papersLoading() { return papersLoad.held(); }

// Does nothing when a viewer exists. Otherwise it leaves a new one in korvexPaperBox without a
// parent, and the caller has to hand it to a group, as placePaperBox does.
void KorvexLoadPapers(int x, int y, int w, int h, bool verbose) {
    if (korvexPaperBox) return;
    // The progress lines let the window's events in: a load asked for meanwhile is this one.
    const PressScope load(papersLoad);
    if (!load) return;
    // Without `verbose` or a valid slot `out` stays null, and report() then neither writes nor
    // processes events.
    KorvexOutput* out = verbose && WizardChild >= 0 && WizardChild < kSlotCount ? outputDisplay[WizardChild] : nullptr;
    const auto report = [&](const std::string& text) {
        if (!out) return;
        Fl::awake();
        out->append(text);
        Fl::check();
    };
    std::vector<std::string> bases;
    const std::string main = returnExecutablePath() + "/Papers";
    report("\n\nLoading PDF files from: " + main + "\n\n");
    for (const std::string& b : pdfBaseNames(main)) {
        report("\nLoading: " + b + ".pdf" + "\n");
        bases.push_back(main + "/" + b);
    }
    const std::vector<std::string> extra = extraPaperDirectories();
    for (const std::string& dir : extra) {
        report("\n\nLoading additional PDF files from: " + dir + "\n\n");
        for (const std::string& b : pdfBaseNames(dir)) bases.push_back(dir + "/" + b);
    }
    // The size depends on the number of papers, so all paths are collected before the first tile
    // is made.
    const auto [W, H] = paperTileSize(static_cast<int>(bases.size()), w, readValueFromGuiSettings("PDF_ICON_SIZE: "));
    Fl_Group* current = Fl_Group::current();
    Fl_Group::current(nullptr);   // the caller gives the viewer its group
    auto* viewer = new KorvexThumbnailViewer(x, y, w, h);
    korvexPaperBox = viewer;
    viewer->begin();
    // Each tile adds itself to the viewer, which is the current group here and deletes the tiles
    // later. The position 0, 0 is provisional until autoarrange().
    for (const std::string& b : bases) new Thumbnail(0, 0, W, H, b);
    viewer->end();
    viewer->autoarrange();
    viewer->resize(viewer->x(), viewer->y(), viewer->w(), viewer->h());
    viewer->hasExtraDirs = !extra.empty();
    Fl_Group::current(current);
    if (iWindow) iWindow->redraw();
}

// Fits the viewer into the group less the margin on every side, then makes it a child. From then
// on the group owns it, and clearing the group deletes it.
void placePaperBox(Fl_Group* group, int margin) {
    if (!korvexPaperBox || !group) return;
    korvexPaperBox->resize(group->x() + margin, group->y() + margin, group->w() - 2 * margin,
                           group->h() - 2 * margin);
    group->add(korvexPaperBox);
    group->redraw();
}

// ================================ the bottom panel ================================

namespace {

Fl_Group* papersGroup() { return startPagePapersGroup; }

bool viewerHasTiles() { return korvexPaperBox && !korvexPaperBox->tiles().empty(); }

}  // namespace

KorvexStartPageBottom::KorvexStartPageBottom(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    box(FL_DOWN_BOX);
    const int m = X + W / 2;
    auto* title = new Fl_Box(X, Y + 10, W, 25, "Manuals & Papers");
    title->box(FL_NO_BOX);
    title->labelfont(FL_BOLD);
    title->align(FL_ALIGN_INSIDE);
    readButton = new Fl_Toggle_Button(m - 50, Y + 50, 100, 25, "Read");
    readButton->tooltip("Click to show a list of PDF files/papers to be displayed");
    readButton->callback(button_cb, this);
    decreaseButton = new Fl_Button(m - 100, Y + 50, 25, 25, "-");
    decreaseButton->labelfont(FL_BOLD);
    decreaseButton->labelsize(FL_NORMAL_SIZE + 2);
    decreaseButton->tooltip("Decrease the icon size of the PDF files/papers to be displayed.");
    decreaseButton->callback(decreaseIcons_cb, this);
    // Both size buttons stay inactive until placeViewer finds tiles to resize.
    decreaseButton->deactivate();
    increaseButton = new Fl_Button(m + 75, Y + 50, 25, 25, "+");
    increaseButton->labelfont(FL_BOLD);
    increaseButton->labelsize(FL_NORMAL_SIZE + 2);
    increaseButton->tooltip("Increase the icon size of the PDF files/papers to be displayed.");
    increaseButton->callback(increaseIcons_cb, this);
    increaseButton->deactivate();
    addDirButton = new Fl_Button(m - 100, Y + 80, 200, 25, "Add PDF directory");
    addDirButton->tooltip("Add an additional directory which contains PDF files/papers to be displayed.");
    addDirButton->callback(addPaperDir_cb, this);
    removeDirButton = new Fl_Button(m - 100, Y + 110, 200, 25, "Remove PDF directory");
    removeDirButton->tooltip("Remove an additional directory which contains PDF files/papers to be displayed.");
    removeDirButton->callback(removePaperDir_cb, this);
    // loadPapers activates it when the load found extra directories in the settings.
    removeDirButton->deactivate();
    end();
}

// A load still waiting would otherwise be called with a pointer to the deleted panel.
KorvexStartPageBottom::~KorvexStartPageBottom() { Fl::remove_timeout(loadPapers, this); }

int KorvexStartPageBottom::handle(int event) {
    if (event == FL_HIDE) {
        // value() does not run the callback, so it is called by hand to hide the papers, cancel a
        // waiting load and restore the label.
        readButton->value(0);
        button_cb(readButton, this);
        return 1;
    }
    return Fl_Group::handle(event);
}

void KorvexStartPageBottom::placeViewer(bool margin) {
    placePaperBox(papersGroup(), margin ? 2 : 0);
    if (viewerHasTiles()) {
        increaseButton->activate();
        decreaseButton->activate();
    }
}

void KorvexStartPageBottom::button_cb(Fl_Widget*, void* pane) {
    auto* p = static_cast<KorvexStartPageBottom*>(pane);
    Fl_Group* group = papersGroup();
    if (!group) return;
    if (p->readButton->value()) {
        if (startPageWidgetsGroup) startPageWidgetsGroup->hide();
        group->show();
        // Papers loaded before are shown again without reading the directories anew.
        if (korvexPaperBox) {
            p->placeViewer(true);
        } else {
            group->clear();
            GroupFill fill(group);
            auto* wait = new Fl_Box(group->x() + 2, group->y() + 2, group->w() - 4, group->h() - 4,
                                    "Loading manuals and papers\n\nPlease be patient...");
            wait->align(FL_ALIGN_INSIDE);
            wait->labelfont(FL_BOLD);
            wait->labelcolor(FL_RED);
            wait->labelsize(FL_NORMAL_SIZE + 6);
            fill.end();
            // Removing first keeps at most one load waiting. The load runs from the event loop,
            // after this callback has returned.
            Fl::remove_timeout(loadPapers, p);
            Fl::add_timeout(0.0, loadPapers, p);
        }
        p->readButton->label("Close");
    } else {
        Fl::remove_timeout(loadPapers, p);
        group->hide();
        if (startPageWidgetsGroup) startPageWidgetsGroup->show();
        p->readButton->label("Read");
        p->increaseButton->deactivate();
        p->decreaseButton->deactivate();
    }
    if (iWindow) iWindow->redraw();
}

void KorvexStartPageBottom::loadPapers(void* pane) {
    auto* p = static_cast<KorvexStartPageBottom*>(pane);
    Fl_Group* group = papersGroup();
    if (!group) return;
    KorvexLoadPapers(group->x() + 2, group->y() + 2, group->w() - 4, group->h() - 4, false);
    // Has to come before placeViewer: the new viewer has no parent yet, while as a child of the
    // group it would be deleted along with the box.
    group->clear();   // the waiting box
    p->placeViewer(true);
    if (korvexPaperBox && korvexPaperBox->hasExtraDirs) p->removeDirButton->activate();
    if (!p->readButton->value()) {
        // Closed while loading: the papers stay hidden.
        group->hide();
        p->increaseButton->deactivate();
        p->decreaseButton->deactivate();
    }
}

// Changes both sides of each tile by `delta` pixels, which makes every tile rebuild its preview
// from the JPEG, then stores the size that paperTileSize reads at the next load.
void KorvexStartPageBottom::iconStep(int delta) {
    KorvexThumbnailViewer* v = korvexPaperBox;
    if (!v) return;
    const std::vector<Thumbnail*> list = v->tiles();
    if (list.empty()) return;   // the size is defined by a first tile only
    for (Thumbnail* t : list) t->resize(t->x(), t->y(), std::max(1, t->w() + delta), std::max(1, t->h() + delta));
    v->autoarrange();
    v->redraw();
    v->resize(v->x(), v->y(), v->w(), v->h());
    const Thumbnail* first = list.front();
    writeValuesToGuiSettings("PDF_ICON_SIZE", std::to_string(first->w()) + "," + std::to_string(first->h()));
    if (delta < 0) {
        // Stops the shrinking at about 150: a step from 200 to 150 deactivates the button, and a
        // step up activates it again.
        if (first->w() < 151) decreaseButton->deactivate();
        increaseButton->activate();
    } else {
        // Growing ends when two tiles and 200 pixels no longer fit. In a viewer 1000 wide a tile
        // of 400 still leaves the button active (1000 is not below 1000), one of 450 does not.
        if (v->w() < 2 * first->w() + 200) increaseButton->deactivate();
        decreaseButton->activate();
    }
}

void KorvexStartPageBottom::increaseIcons_cb(Fl_Widget*, void* pane) {
    static_cast<KorvexStartPageBottom*>(pane)->iconStep(50);
}

void KorvexStartPageBottom::decreaseIcons_cb(Fl_Widget*, void* pane) {
    static_cast<KorvexStartPageBottom*>(pane)->iconStep(-50);
}

// ================================ extra paper folders ================================

void KorvexStartPageBottom::addPaperDir_cb(Fl_Widget*, void*) {
    std::string start;
    char cwd[4096];
    // chdir changes the working directory of the whole process, and with it what "." in the
    // request means. If iCWD is set but cannot be entered, getcwd is skipped and HOME is used.
    if ((iCWD.empty() || ::chdir(iCWD.c_str()) == 0) && ::getcwd(cwd, sizeof cwd)) start = cwd;
    else start = std::getenv("HOME") ? std::getenv("HOME") : "";
    FileChooserRequest request;
    request.directory = ".";
    request.filter = start;
    request.title = "KORVEX Directory Chooser";
    request.type = 6;   // a directory, creation allowed
    request.preview = false;
    const std::vector<std::string> chosen = dialogs().chooseFiles(request);
    if (chosen.empty() || chosen.front().empty()) return;
    // Looks for the first unused key: with PAPERS_DIR and PAPERS_DIR1 set, the new directory gets
    // PAPERS_DIR2.
    int n = 0;
    while (!readValueFromGuiSettings(paperDirKey(n) + ": ").empty()) ++n;
    writeValuesToGuiSettings(paperDirKey(n), chosen.front());
    // KorvexLoadPapers returns at once while a viewer exists, so the old one must go for the new
    // directory to appear. The parent is read before the delete because it cannot be asked for
    // afterwards. Without a viewer, the next click on Read loads the new directory too.
    if (KorvexThumbnailViewer* old = korvexPaperBox) {
        Fl_Group* group = old->parent();
        delete old;   // clears korvexPaperBox
        if (!group) return;
        group->clear();
        KorvexLoadPapers(group->x(), group->y(), group->w(), group->h(), false);
        placePaperBox(group, 0);
    }
}

void KorvexStartPageBottom::removePaperDir_cb(Fl_Widget*, void*) {
    delete removeExtraPDFDirectoryWindow;
    Fl_Group* current = Fl_Group::current();
    // With a group current, the new window would become a child of it and not a window of its own.
    Fl_Group::current(nullptr);
    auto* window = new KorvexStartPageRemoveExtraPDFDirectory(400, 400, "Remove extra PDF folder?");
    Fl_Group::current(current);
    window->show();
    if (iWindow) window->position(iWindow->x() + 50, iWindow->y() + 50);
}

KorvexStartPageRemoveExtraPDFDirectory::KorvexStartPageRemoveExtraPDFDirectory(int W, int H, const char* label)
    : Fl_Double_Window(W, H, label) {
    removeExtraPDFDirectoryWindow = this;
    int mx = 0, my = 0;
    Fl::get_mouse(mx, my);
    // Uses the screen under the mouse, whose work area limits the sizes below.
    Fl::screen_work_area(workX, workY, workW, workH, mx, my);
    minW = std::min(workW, 400);
    minH = std::min(workH, 400);
    // Equal lower and upper limits fix the width, so only the height can change, and the list
    // takes up the difference.
    maxW = minW;
    maxH = std::max(minH, workH);   // it may grow to the work area's height
    size_range(minW, minH, maxW, maxH);
    tooltip("Remove an extra PDF folder.");
    color(bc);
    dirList = new Fl_Multi_Browser(10, 10, W - 20, H - 50);
    // The order matters: browser lines count from 1, so line i stands for paperDirKey(i - 1), on
    // which button_cb2 relies.
    for (const std::string& dir : extraPaperDirectories()) dirList->add(dir.c_str());
    dirList->callback(select_cb, this);
    dirList->when(FL_WHEN_CHANGED);
    removeButton = new Fl_Button(5, H - 30, W / 2 - 10, 25, "Remove");
    removeButton->align(FL_ALIGN_INSIDE);
    removeButton->tooltip("Remove selected directories from list.");
    removeButton->callback(button_cb, this);
    removeButton->deactivate();
    closeButton = new Fl_Button(W / 2 + 5, H - 30, W / 2 - 10, 25, "Close");
    closeButton->tooltip("Close this window.");
    closeButton->callback(close_cb, this);
    end();
    resizable(dirList);
    set_modal();
    // Escape must not close it; the window manager's close only hides it.
    callback([](Fl_Widget* w, void*) {
        if ((Fl::event() == FL_KEYBOARD || Fl::event() == FL_SHORTCUT) && Fl::event_key() == FL_Escape) return;
        w->hide();
    });
}

KorvexStartPageRemoveExtraPDFDirectory::~KorvexStartPageRemoveExtraPDFDirectory() {
    if (removeExtraPDFDirectoryWindow == this) removeExtraPDFDirectoryWindow = nullptr;
}

int KorvexStartPageRemoveExtraPDFDirectory::handle(int event) {
    // FLTK answers an unused Escape by calling the window's callback, which therefore tests for
    // the key as well.
    if ((event == FL_KEYBOARD || event == FL_SHORTCUT || event == FL_KEYUP) && Fl::event_key() == FL_Escape) return 0;
    return Fl_Double_Window::handle(event);
}

// Looks at every line because several can be selected at once, and Remove is active only while at
// least one is.
void KorvexStartPageRemoveExtraPDFDirectory::select_cb(Fl_Widget*, void* data) {
    auto* w = static_cast<KorvexStartPageRemoveExtraPDFDirectory*>(data);
    bool any = false;
    for (int i = 1; i <= w->dirList->size(); ++i) any = any || w->dirList->selected(i) != 0;
    if (any) w->removeButton->activate(); else w->removeButton->deactivate();
}

void KorvexStartPageRemoveExtraPDFDirectory::button_cb(Fl_Widget*, void* data) {
    static_cast<KorvexStartPageRemoveExtraPDFDirectory*>(data)->button_cb2();
}

void KorvexStartPageRemoveExtraPDFDirectory::close_cb(Fl_Widget*, void* data) {
    auto* w = static_cast<KorvexStartPageRemoveExtraPDFDirectory*>(data);
    w->hide();
    // This runs inside the callback of a button that belongs to the window, so the deletion is put
    // off until the event loop is back in control.
    Fl::delete_widget(w);
}

void KorvexStartPageRemoveExtraPDFDirectory::button_cb2() {
    std::vector<std::string> removed;
    // Rebuilds the settings lines of the selected entries, so "/b" as second line gives
    // "PAPERS_DIR1: /b". It must come before the removal below, which changes the line numbers
    // that the keys are made from.
    for (int i = 1; i <= dirList->size(); ++i)
        if (dirList->selected(i)) removed.push_back(paperDirKey(i - 1) + ": " + (dirList->text(i) ? dirList->text(i) : ""));
    // Runs backwards, since removing a line moves up those after it and a forward loop would skip
    // the next one.
    for (int i = dirList->size(); i >= 1; --i)
        if (dirList->selected(i)) dirList->remove(i);
    dirList->redraw();
    const std::string path = guiSettingsPath();
    std::vector<std::string> lines;
    if (readTextLines(path, lines) != LinesRead::ok) return;
    if (!replaceFileContents(path, joinLines(removePaperDirLines(lines, removed)), ".korvex_gui_settings_temp")) return;
    removeButton->deactivate();
}
