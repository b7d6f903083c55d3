#include "command/conversion_window.h"

#include "command/command_page.h"
#include "command/fsc_services.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/runner.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>

#include <algorithm>
#include <cmath>

KorvexConvertViaFX2FX* korvexConvertViaFX2FX = nullptr;

namespace {

// The window's own close routine: the close box and Escape call the window's callback.
void windowClosed_cb(Fl_Widget* w, void*) { KorvexConvertViaFX2FX::atCloseHandler(static_cast<Fl_Window*>(w), nullptr); }

// A close asked for while a program runs, or while the page's pass or run is under way (the
// messages and choosers that follow its program let the window's events in), waits until it has
// ended: the page is on the stack of the event loop that took the close.
bool closeMustWait(const KorvexConvertViaFX2FX* win) {
    return korvexProgramRunning() || (win->page != nullptr && win->page->pressUnderWay());
}

void closeLater(void* window) {
    auto* win = static_cast<KorvexConvertViaFX2FX*>(window);
    if (win == korvexConvertViaFX2FX) KorvexConvertViaFX2FX::close_cb(win, win);
}

}  // namespace

KorvexConvertViaFX2FX::KorvexConvertViaFX2FX(int w, int h, const char* title) : Fl_Double_Window(w, h) {
    copy_label(title ? title : "");
}

KorvexConvertViaFX2FX::~KorvexConvertViaFX2FX() {
    Fl::remove_timeout(closeLater, this);
    if (korvexConvertViaFX2FX == this) korvexConvertViaFX2FX = nullptr;
}

int KorvexConvertViaFX2FX::handle(int event) { return Fl_Double_Window::handle(event); }

void KorvexConvertViaFX2FX::close_cb(Fl_Widget*, void* window) {
    auto* win = static_cast<KorvexConvertViaFX2FX*>(window);
    if (!win || win->closing_) return;
    if (closeMustWait(win)) {
        if (!Fl::has_timeout(closeLater, win)) Fl::add_timeout(0.1, closeLater, win);
        return;
    }
    win->closing_ = true;
    fscMode = win->savedFscMode;
    cameraCorrectionMode = win->savedCameraCorrectionMode;
    takuMode = win->savedTakuMode;
    fx2fxMode = win->savedFx2fxMode;
    singleCommand.active = win->savedSingleCommandActive;
    singleCommand.command = win->savedSingleCommandName;
    // A camera word belongs to the window it was opened for.
    if (singleCommand.modeWord == "GUI_CAMERA_IMPORT" || singleCommand.modeWord == "GUI_CAMERA_EXPORT")
        singleCommand.modeWord.clear();
    FSC_FX2FX_OUTPUT();
    if (korvexConvertViaFX2FX == win) korvexConvertViaFX2FX = nullptr;
    // A pass or run whose timer is due in this same turn of the event loop must not start on the
    // page that goes with the window.
    if (win->page) win->page->retire();
    win->hide();
    Fl::delete_widget(win);
}

void KorvexConvertViaFX2FX::atCloseHandler(Fl_Window* window, void*) {
    auto* win = dynamic_cast<KorvexConvertViaFX2FX*>(window);
    if (win) close_cb(win, win);
}

KorvexKorvexCommand* KorvexConvertViaFX2FX_UIB(int x, int y, int w, int h, const char*, Fl_Window* window) {
    auto* page = new KorvexKorvexCommand(x, y, w, h, nullptr, true, 1, window);
    page->box(FL_DOWN_BOX);
    if (!singleCommand.command.empty()) page->loadCommand(singleCommand.command.c_str());
    else if (page->commands.empty()) Fl::add_timeout(0.1, KorvexKorvexCommand::loadCommands, page);
    return page;
}

ConversionWindowSize conversionWindowSize(int workAreaW, int workAreaH, int mainW, int mainH) {
    const int w = std::min(static_cast<int>(std::floor(0.95 * workAreaW)), std::max(400, mainW));
    const int h = std::min(static_cast<int>(std::floor(0.95 * workAreaH)), std::max(400, mainH));
    return {w, h};
}

KorvexConvertViaFX2FX* openConversionWindow(const std::string& title) {
    if (korvexConvertViaFX2FX) {
        korvexConvertViaFX2FX->show();   // raises it
        return korvexConvertViaFX2FX;
    }
    int mainW = windowSizeX > 0 ? windowSizeX : 400, mainH = windowSizeY > 0 ? windowSizeY : 400;
    if (iWindow) {
        mainW = iWindow->w();
        mainH = iWindow->h();
    }
    Fl_Group* saved = Fl_Group::current();
    Fl_Group::current(nullptr);
    auto* win = new KorvexConvertViaFX2FX(mainW, mainH, title.c_str());
    int mx = 0, my = 0, X = 0, Y = 0, W = 0, H = 0;
    Fl::get_mouse(mx, my);
    Fl::screen_work_area(X, Y, W, H, mx, my);
    const ConversionWindowSize size = conversionWindowSize(W, H, mainW, mainH);
    win->size(size.w, size.h);
    win->size_range(size.w, size.h, size.w, size.h);
    win->set_modal();
    win->callback(windowClosed_cb);

    singleCommand.resultName.clear();
    win->savedCameraCorrectionMode = cameraCorrectionMode;
    win->savedTakuMode = takuMode;
    takuMode = false;
    win->savedFx2fxMode = fx2fxMode;
    fx2fxMode = true;
    win->savedFscMode = fscMode;
    fscMode = false;
    win->savedSingleCommandActive = singleCommand.active;
    singleCommand.active = true;
    win->savedSingleCommandName = singleCommand.command;
    singleCommand.command = "FX2FX";

    win->closeTrigger = new Fl_Button(0, 0, 0, 0);
    win->closeTrigger->hide();
    win->closeTrigger->callback(KorvexConvertViaFX2FX::close_cb, win);
    korvexConvertViaFX2FX = win;
    win->page = KorvexConvertViaFX2FX_UIB(5, 5, size.w - 10, size.h - 10, nullptr, win);
    win->end();
    Fl_Group::current(saved);
    win->show();
    return win;
}

void closeConversionWindow(Fl_Window* window) {
    auto* win = dynamic_cast<KorvexConvertViaFX2FX*>(window);
    if (!win || !win->closeTrigger) return;
    // The trigger's callback with the window as widget and data.
    if (Fl_Callback* cb = win->closeTrigger->callback()) cb(win, win->closeTrigger->user_data());
}
