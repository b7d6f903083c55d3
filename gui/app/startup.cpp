#include "app/startup.h"

#include "app/main_window.h"
#include "command/conversion_window.h"
#include "project/start_cube.h"
#include "project/start_page.h"
#include "pages/fsc/fsc_plot.h"
#include "shell/navigation.h"

#include "shell/auto_values.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"
#include "shell/pages.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "viewers/chooser_preview.h"
#include "viewers/viewer_input_pane.h"

#include <FL/Fl.H>
#include <FL/Fl_JPEG_Image.H>
#include <FL/Fl_Shared_Image.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <sys/stat.h>

namespace {

// What the ground and the viewers reach of the rooms above them: the chooser's preview panel and
// the viewers' way to FX2FX's conversion window. (The start page connects its own port when its
// pane is built, and each page its how-to-continue fields.)
void connectPorts() {
    connectChooserPreview();
    viewerConversion() = [](const std::string& title) { openConversionWindow(title); };
}

}  // namespace

void startKorvexGUI(int argc, char** argv) {
    connectPorts();

    // 1. Mode, mask and the program's own name.
    applyModeOptions(argc, argv);

    // 2. Visual and image readers.
    Fl::visual(FL_DOUBLE | FL_INDEX);
    fl_register_images();

    // 3. The system's name.
    const std::string osName = readOperatingSystemName(frontEnv().osReleasePath);

    // 4. Window icon.
    const std::string iconPath = returnExecutablePath() + "/" + modeIconFile();
    struct stat st {};
    if (::stat(iconPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        Fl_JPEG_Image icon(iconPath.c_str());
        if (icon.w() > 0 && icon.h() > 0 && icon.d() >= 3) Fl_Window::default_icon(&icon);
    }

    // 5. X window class.
    static std::string xclass;
    xclass = modeXClass();
    Fl_Window::default_xclass(xclass.c_str());

    // 6. The work-flow programs' defaults; the command page's FSC curve plot.
    if (takuMode) loadAutoValues();
    installFscPlotter();

    // 7. Work area.
    int sx = 0, sy = 0, W = 0, H = 0;
    Fl::screen_work_area(sx, sy, W, H);

    // 8. Font size.
    bool fromSetting = false;
    const int size = startupFontSize(readValueFromGuiSettings("FONTSIZE: "), W, H, fromSetting);
    if (fromSetting) FL_NORMAL_SIZE = size;
    defaultFontSize = size;

    // 9. The main window with its bars and pages.
    buildMainWindow(modeName(), osName);

    // 10, 11. Fitted to the screen.
    int w = 0, h = 0;
    fitToScreen(W, H, w, h);
    if (w != iWindow->w() || h != iWindow->h()) iWindow->resize(iWindow->x(), iWindow->y(), w, h);
    windowSizeX = iWindow->w();
    windowSizeY = iWindow->h();

    // 12. The saved size, within the range the window may take.
    int savedW = 0, savedH = 0;
    if (savedWindowSize(readValueFromGuiSettings("WINDOWSIZE: "), savedW, savedH)) {
        savedW = std::clamp(savedW, minWindowSizeX, std::max(minWindowSizeX, W));
        savedH = std::clamp(savedH, minWindowSizeY, std::max(minWindowSizeY, H));
        iWindow->resize(iWindow->x(), iWindow->y(), savedW, savedH);
    }

    // 13. Size range; shown.
    iWindow->size_range(minWindowSizeX, minWindowSizeY, std::max(minWindowSizeX, W), std::max(minWindowSizeY, H));
    iWindow->show();

    // 14, 15. The start picture or cube, and the file chooser in use.
    useStandardFileBrowser = !startsWith(readValueFromGuiSettings("FILE_BROWSER: "), "SYSTEM");
    applyStartPageChoices();
}

int korvexGuiMain(int argc, char** argv) {
    startKorvexGUI(argc, argv);
    return Fl::run();
}

void tearDownMainWindow() {
    Fl::remove_timeout(DateAndTimeCallback);
    if (iWindow) {
        iWindow->hide();
        delete iWindow;
    }
    iWindow = nullptr;
    for (auto*& panel : outputDisplay) panel = nullptr;
    dispButton = movieButton = plotButton = korvexButton = shellButton = nullptr;
    jobGroup = nullptr;
    jobButton = nullptr;
    jobActive = nullptr;
    backButton = loadButton = nextButton = exitButton = nullptr;
    iDateAndTime = nullptr;
    iWizard = nullptr;
    iTitle = nullptr;
    iDisplay = iMovie = iPlot = iKorvex = nullptr;
    for (auto& panes : pagePanes) panes[0] = panes[1] = panes[2] = nullptr;
    startPageLeftBox = startPageBottomBox = startPageWidgetsGroup = startPageCubeGroup = nullptr;
    startPageImageGroup = startPagePapersGroup = nullptr;
    startPageImage = nullptr;
    theEndLeftBox = theEndMiddleBox = theEndRightBox = nullptr;
    korvexPaperBox = nullptr;
    for (int i = 0; i < 3; ++i) korvexFileDisplay[i] = korvexFileMovie[i] = korvexFilePlotPanes[i] = nullptr;
    korvexKorvexCommand = nullptr;
    startPageCube = nullptr;
    startPagePicture.clear();
    PP.assign(10, ProjectEntry{});
    delete menuWindow;
    menuWindow = nullptr;
    WizardChild = 0;
    wizardCtrlCancel = wizardCtrlConfirm = wizardCtrlError = false;
    wizardCtrlInfo.clear();
    wizardCtrlQuestion.clear();
    wizardCtrlFunction = nullptr;
    theActiveKorvexValueInputWidget = nullptr;
    if (startPageSharedImage) {
        forgetStartPicture();
    }
}
