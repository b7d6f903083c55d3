/*
 * Builds the page menu, a window with one button for each built wizard page, and the About window.
 * menuButton_cb runs the project checks, switches the viewers off and calls menuPanelWindow, whose
 * buttons turn their position into a page number through builtPages and hand it to WizardCtrl. The
 * current menu is held in menuWindow and mGroup, which are cleared before its deletion is
 * scheduled. Windows are deleted through Fl::delete_widget, so a callback can close the window its
 * own button sits in.
 */
#include "shell/page_menu.h"

#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/pages.h"
#include "shell/utilities.h"
#include "shell/widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Shared_Image.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Wizard.H>

#include <algorithm>
#include <string>
#include <sys/stat.h>

// Tooltips of the menu buttons, indexed by page number in step with pLabel: entries 0 to 25 are
// pages, the last is a null end mark. A page added or moved in one table must be added or moved in
// the other.
const char* const tLabel[27] = {
    "The start page: Specify the working directory, give a project name, specify a prefix which will be used for all automatically created output file name etc.",
    "Import micrographs: Import images from files with various 3DEM file formats. The page can be skipped if your input images are already stored in KORVEX format.",
    "The project page: Specify some information concerning your particles (size etc.) as well as the EM parameters the electron microscopical images were taken.",
    "Camera correct/normalize the input micrographs. Each output micrograph is the input micrograph minus the average image calculated from all micrographs and divided by the standard deviation (again calculated from all micrographs).",
    "Align movie frames. Skip this page if your micrographs do not contain movie frames.",
    "Prepare micrographs: Resize, filter, remove outliers, invert densities etc.",
    "Prepare the CTF correction: Create the amplitudes images and pretreat these images to enhance the Thon rings. These pre-treated amplitude images will be used on the next page to find the defocus values needed to CTF correct the micrographs.",
    "CTF correct the micrographs: Find the defocus values and flip the phases to correct for CTF.",
    "Pick Particles: Reference/template free modulation picking.",
    "Pick Particles: Reference/template free interactive picking.",
    "Pick Particles: Get references from the modulation picked particles which can subsequently be used as references in correlation picking.",
    "Pick Particles: Prepare the correlation references: Input from file (modulation picked references or others) or manually select references from the input micrographs. Subsequently the chosen references are pretreated so that they can be used in correlation picking.",
    "Pick Particles: Pick particles using references (usually created in 'Pick Particles - Prepare Correlation References'.",
    "Prepare Particle Images: Apply (band-pass) filter, normalize sigma in densities etc.",
    "First MSA and Classification: MSA classify the prepared particle images. MSA and classification can be refined by aligning the class averages / moving the images and re-do MSA and classification.",
    "3D Reconstruction - Select Class Averages: Select the class averages to be used for the random start-up 3D reconstruction",
    "3D Reconstruction - Random Start-Up: Calculate a first 3D reconstruction either using a 3D start-up procedure with a single 3D volume or with multiple 3D volumes.",
    "3D Reconstruction - Refine the Euler angles of the input class averages using an anchor set of the input 3D volume. Calculate a new 3D reconstruction.",
    "MSA and Classification: Align the class averages to the related 3D reprojections. Move the class members by the aligned class averages. MSA and classify the moved particle images.",
    "Multi-Reference-Alignment: Align the prepared particle images to a set of references. The references can be selected from a gallery of class averages, can be generated from 3D volume(s) or can be read in from a reference image file.",
    "MSA and Classification of Aligned Particle Images: Classify the aligned particle images. In contrast to 'MSA and Classification' there are no 3D refinement options (like alignment of class averages etc.).",
    "Refine it all: Refines it all.",
    "Fourier Shell Correlation: Calculate the Fourier Shell Correlation and estimate the resolution.",
    "Fourier Shell Correlation: Calculate the Fourier Shell Correlation and estimate the resolution.",
    "Export from KORVEX: Export an KORVEX file to another file format used in the 3D-EM community.",
    "This is the last page of 'KORVEX Single Particles'. Enjoy the results and, if wanted, read some 'Single Particles Analysis' publications.",
    nullptr,
};

const char* const kMethodologyAddress = "https://www.velorin.org/single-particles/";
const char* const kMakerPagesAddress = "https://www.velorin.org/";

// The group that holds the page buttons of the open menu, null without a menu. It belongs to the
// menu window and is deleted with it.
Fl_Group* mGroup = nullptr;

namespace {

// A page that was not built is an empty group in the wizard, so having children is the test. An
// index outside the wizard counts as not built.
bool pageHasContents(int page) {
    if (!iWizard || page < 0 || page >= iWizard->children()) return false;
    Fl_Group* child = iWizard->child(page)->as_group();
    return child && child->children() > 0;
}

// The built pages in page order.
std::vector<int> builtPages() {
    std::vector<int> pages;
    // The list ends at the first null label. An entry's position is also the index of its menu
    // button: with only pages 0, 2 and 5 built, button 1 stands for page 2.
    for (int p = 0; p < kWizardPages && pLabel[p]; ++p) {
        if (pageHasContents(p)) pages.push_back(p);
    }
    return pages;
}

void destroyMenu() {
    if (!menuWindow) return;
    Fl_Window* window = menuWindow;
    // The pointers are cleared at once, while the deletion waits for the event loop. A new menu
    // can therefore be registered before the old window's destructor runs.
    menuWindow = nullptr;
    mGroup = nullptr;
    window->hide();
    Fl::delete_widget(window);
}

bool fileExists(const std::string& path) {
    struct stat st {};
    // Only a regular file counts. A link to one passes, because stat follows links, while a
    // directory does not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// ---- the page menu ----

menuWindowClass::menuWindowClass(int w, int h, const char* label) : Fl_Double_Window(w, h, label) {}
menuWindowClass::~menuWindowClass() {
    // The deletion may run after a newer menu has been opened, so the pointers are cleared only if
    // they still belong to this window.
    if (menuWindow == this) {
        menuWindow = nullptr;
        mGroup = nullptr;
    }
}

int menuWindowClass::handle(int event) {
    if (plainKeyShortcut(event)) return 0;
    // The last key the toolkit saw: this also closes the menu on a later event that reaches it
    // before another key or button is pressed.
    if (Fl::event_key() == FL_Escape) {
        // Further events can arrive between this and the delayed deletion; the flag keeps the
        // window from being scheduled for deletion twice.
        if (!closing_) {
            closing_ = true;
            if (menuWindow == this) {
                menuWindow = nullptr;
                mGroup = nullptr;
            }
            hide();
            Fl::delete_widget(this);
        }
        // The key press itself is used up: left unused, the toolkit would offer it to the main
        // window as a shortcut, which asks whether to quit the program.
        return event == FL_KEYBOARD || event == FL_SHORTCUT ? 1 : 0;
    }
    return Fl_Double_Window::handle(event);
}

menuButtons::menuButtons(int x, int y, int w, int h, const char* label) : Fl_Button(x, y, w, h, label) {}
menuButtons::~menuButtons() = default;

// The button handles the event itself first, for its pressed look and focus. Then a mouse release
// or either Enter key switches the page; for other events its own result stands.
int menuButtons::handle(int event) {
    const int result = Fl_Button::handle(event);
    const bool enter = event == FL_KEYBOARD && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter);
    if (event != FL_RELEASE && !enter) return result;
    Fl_Group* group = parent();
    if (!group) return 1;
    // The position among the siblings selects the page, so mGroup may hold nothing but page
    // buttons, in the order of builtPages. The list is made anew here, which fits the buttons as
    // long as no page is built or emptied while the menu is open.
    const int i = group->find(this);
    const std::vector<int> pages = builtPages();
    if (i >= 0 && i < static_cast<int>(pages.size())) WizardCtrl(pages[static_cast<std::size_t>(i)]);
    return 1;
}

// Works on menuWindow and not on the window passed as data, so a call without an open menu does
// nothing.
void closeMenuButton_cb(Fl_Widget*, void*) { destroyMenu(); }

void menuPanelWindow() {
    // A menu that is still open is replaced, so its highlighted page and list of buttons are
    // current again.
    destroyMenu();
    int X = 0, Y = 0, W = 0, H = 0;
    // Takes the screen the mouse is on, whose work area limits the menu's size.
    Fl::screen_work_area(X, Y, W, H, Fl::event_x_root(), Fl::event_y_root());
    const std::vector<int> pages = builtPages();
    const int n = static_cast<int>(pages.size());
    const int w = std::min(W, 400);
    // 30 pixels for each button, and 100 for the title, the close button and some spare room. Ten
    // pages give 400 and a list of 325, enough for the 300 of the buttons. With 26 pages 880 are
    // wanted; a work area 800 high cuts that to 800 and the list to 725, less than the 780 needed.
    const int h = std::min(30 * n + 100, H);
    const int N = FL_NORMAL_SIZE;

    auto* window = new menuWindowClass(w, h, "KORVEX menu");
    window->color(bc);
    // The width is fixed; the height can be dragged from h up to that of the work area.
    window->size_range(w, h, w, H, 0, 0, 0);
    menuWindow = window;

    auto* title = new Fl_Box(10, 10, w - 20, 30, "KORVEX menu");
    title->box(FL_FLAT_BOX);
    title->color(bc);
    title->labelfont(FL_BOLD);
    title->labelsize(N + 3);
    title->align(FL_ALIGN_INSIDE);

    // The list ends above "Close menu": its scroll bar never runs under the button.
    auto* scroll = new Fl_Scroll(10, 40, w - 20, h - 75);
    scroll->color(bc);
    // The buttons get a group of their own because the scroll also counts its scroll bars among
    // its children; here a child's index is the button's position.
    mGroup = new Fl_Group(10, 40, w - 20, h - 75);
    for (int i = 0; i < n; ++i) {
        const int p = pages[static_cast<std::size_t>(i)];
        auto* b = new menuButtons(10, 40 + 30 * i, w - 20, 25, pLabel[p]);
        b->box(FL_UP_BOX);
        b->color(49);
        // The toolkit keeps the tooltip's pointer without copying the text, so the text must
        // outlive the button.
        b->tooltip(tLabel[p]);
        // The page now shown in the wizard is drawn pressed in and in another colour.
        if (p == WizardChild) {
            b->box(FL_DOWN_BOX);
            b->color(255);
        }
    }
    mGroup->end();
    scroll->end();

    auto* close = new Fl_Button(5, h - 30, w - 10, 30, "&Close menu");
    close->align(FL_ALIGN_INSIDE);
    close->tooltip("Close this menu window.");
    close->callback(closeMenuButton_cb, window);

    window->resizable(scroll);
    window->end();
    fitLabelsToBoxes(window);
    // Keeps the menu above the main window without blocking it. This has to be set before the
    // window is shown.
    window->set_non_modal();
    window->show();

    if (scroll->h() < 30 * n) {
        // Room for the vertical scroll bar beside the buttons.
        window->size_range(w, h, w + 20, H, 0, 0, 0);
        // The range above is widened first, since the old one held the width at w. The list then
        // grows by the same 20 pixels, from w - 20 to w.
        window->size(w + 20, window->h());
        scroll->size(w, scroll->h());
        if (iWindow) iWindow->redraw();
    }
}

void menuButton_cb(Fl_Widget* widget, void*) {
    // A call from a hidden button is ignored, but one without a widget goes on.
    if (widget && !widget->visible()) return;
    auto* button = dynamic_cast<Fl_Button*>(widget);
    if (!projectReadyForWork()) {
        // On a refusal the pop-up has already been shown; the button is put back so that it does
        // not look pressed with no menu open.
        if (button) button->value(0);
        return;
    }
    // The wizard must be in view again before a page is chosen from the menu.
    switchOffViewers();
    menuPanelWindow();
}

// ---- the About window ----

namespace {

// The members point to string literals, so the struct can be returned by value. The picture is a
// file name, looked up in the program's own directory.
struct AboutMode {
    const char* title;
    const char* picture;
    const char* text;
};

AboutMode aboutMode() {
    // The first flag that is set decides, so the order matters should several be set; with none
    // set the general text is used.
    if (takuMode)
        return {"About TAKU", "KorvexGUI.jpg",
                "TAKU guides you (page by page) through\na typical 'Alignment by Classification' (ABC)\n"
                "single particle analysis.\n\nUse the link below to get a ABC publication."};
    if (fx2fxMode)
        return {"About guiFX2FX", "guiFX2FX.jpg", "guiFX2FX converts images from / to\nformats used in the 3DEM community."};
    if (fscMode)
        return {"About tamsel", "tamsel.jpg",
                "tamsel calculates the Fourier Shell\nCorrelation (FSC) between 3-D volumes."};
    if (cameraCorrectionMode) return {"About Camera Correction", "KorvexGUI.jpg", "cameraCorrection"};
    return {"About guiKORVEX", "guiKORVEX.jpg",
            "guiKORVEX is the GUI oriented version\nof KORVEX which is a tool box of many\nimage analysis commands "
            "to do all kinds\nof single particles and other image\nanalysis in electron microscopy."};
}

// The About window's picture box and text display own their picture copy and text buffer.
class AboutPicture : public Fl_Box {
public:
    AboutPicture(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {}
    ~AboutPicture() override {
        // A widget does not delete its image, so this class does, and it must be given a copy that
        // nobody else owns. The image is detached before it is deleted.
        Fl_Image* copy = image();
        image(nullptr);
        delete copy;
    }
};

class AboutText : public Fl_Text_Display {
public:
    AboutText(int x, int y, int w, int h, const char* text) : Fl_Text_Display(x, y, w, h) {
        auto* b = new Fl_Text_Buffer();
        b->text(text);
        buffer(b);
        wrap_mode(WRAP_AT_BOUNDS, 0);  // the text wraps at the box, never needs a sideways scroll
    }
    ~AboutText() override {
        // The display registers callbacks with its buffer. Detaching removes them, which must
        // happen before the buffer is deleted, or the base destructor would reach into freed
        // memory.
        Fl_Text_Buffer* b = buffer();
        buffer(nullptr);
        delete b;
    }
};

Fl_Button* linkButton(int y, const char* label, const char* address) {
    auto* b = new Fl_Button(0, y, 400, 25, label);
    b->box(FL_NO_BOX);
    b->labelcolor(fl_rgb_color(0, 68, 204));
    b->labelsize(FL_NORMAL_SIZE);
    b->align(FL_ALIGN_INSIDE);
    // The button keeps only the pointer as callback data, so the address must outlive it; the
    // constants above do.
    b->callback(openURI_cb, const_cast<char*>(address));
    // The width passed in is the wrapping width, and 0 measures the label as one unwrapped line.
    int lw = 0, lh = 0;
    b->measure_label(lw, lh);
    // Centred, within the window's 400 pixels; a link too long for them gets a smaller font.
    const int width = std::min(lw, 390);
    // A label 300 pixels wide gives a button from 50 to 350; one of 450 is held to 390, from 5 to
    // 395.
    b->resize(200 - width / 2, y, width, 25);
    fitLabelsToBoxes(b);
    return b;
}

}  // namespace

aboutWindowClass::aboutWindowClass(int w, int h, const char* label) : Fl_Double_Window(w, h, label) {}
aboutWindowClass::~aboutWindowClass() = default;
int aboutWindowClass::handle(int event) {
    // Escape closes the window as its Close button does, and goes no further: left unused, the
    // toolkit would offer it to the main window as a shortcut, which asks whether to quit.
    if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && Fl::event_key() == FL_Escape) {
        close_cb(this, this);
        return 1;
    }
    return Fl_Double_Window::handle(event);
}
void aboutWindowClass::resize(int x, int y, int w, int h) { Fl_Double_Window::resize(x, y, w, h); }

// Serves as the Close button's callback and is called directly for Escape; the window to close
// comes in as data.
void aboutWindowClass::close_cb(Fl_Widget*, void* window) {
    auto* w = static_cast<Fl_Window*>(window);
    if (!w) return;
    w->hide();
    Fl::delete_widget(w);
}

void fl_mac_set_about_cb(Fl_Widget*, void*) {
    const AboutMode mode = aboutMode();
    const int height = takuMode ? 240 : 200;
    auto* window = new aboutWindowClass(400, height, mode.title);

    // Left edge of the text. Without a usable picture the text starts at 5 and is 390 wide; beside
    // the picture it starts at 110 and is 285 wide.
    int x0 = 5;
    const std::string picture = returnExecutablePath() + "/" + mode.picture;
    if (fileExists(picture)) {
        if (Fl_Shared_Image* image = Fl_Shared_Image::get(picture.c_str())) {
            if (image->w() > 0 && image->h() > 0) {
                // Fits the picture into 100 by 100 without ever enlarging it, less 2 pixels for
                // the frame. A picture of 400 by 200 has the factor 0.25 and becomes 98 by 48; the
                // lower limit of 1 catches very flat ones.
                const double f = std::min({100.0 / image->w(), 100.0 / image->h(), 1.0});
                const int cw = std::max(1, static_cast<int>(image->w() * f) - 2);
                const int ch = std::max(1, static_cast<int>(image->h() * f) - 2);
                auto* box = new AboutPicture(5, 5, 100, 100);
                box->box(FL_THIN_UP_FRAME);
                box->align(FL_ALIGN_INSIDE);
                box->image(image->copy(cw, ch));
                x0 = box->x() + box->w() + 5;
            }
            // Gives back the reference taken by get; the box goes on with its own scaled copy.
            image->release();
        }
    }

    auto* text = new AboutText(x0, 5, 400 - x0 - 5, 100, mode.text);
    text->box(FL_THIN_UP_FRAME);

    // The rows fit the two window heights: with the extra link they stand at 115 and 150 above
    // Close at 200, otherwise a single link at 115 stands above Close at 160.
    int y = 115;
    if (takuMode) {
        linkButton(y, "Click here to visit the Single Particles methodology page", kMethodologyAddress);
        y += 35;
    }
    linkButton(y, "Click here to visit the Velorin web pages", kMakerPagesAddress);

    auto* close = new Fl_Button(170, height - 40, 60, 25, "Close");
    close->callback(aboutWindowClass::close_cb, window);
    window->end();
    window->set_non_modal();
    window->show();
    // With the focus on Close, the space bar closes the window.
    close->take_focus();
}
