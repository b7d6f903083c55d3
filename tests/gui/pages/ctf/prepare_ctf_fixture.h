// The prepare-CTF page in a window, as its window tests share it: the three panes, the print-out
// panel and a Load button above the left pane, with the page's micrographs and views at hand.
#pragma once

#include "../../shell/win_fixture.h"
#include "../common/pane_window.h"
#include "../common/red_pixels.h"
#include "../../viewers/pair_fixture.h"

#include "pages/common/page_load.h"
#include "pages/ctf/prepare_ctf_page.h"
#include "pages/ctf/required_header_windows.h"
#include "shell/widgets.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/globals.h"
#include "shell/output_panel.h"
#include "viewers/display.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/image_stats.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Text_Buffer.H>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <map>
#include <sstream>

namespace ctftest {

namespace fs = std::filesystem;
using namespace wintest;
using pair_fixture::PairSpec;

class PrepareCTFPage : public pagetest::PaneWindowTest {
protected:
    PrepareCTFPage() : PaneWindowTest(6) {}
    void SetUp() override {
        DialogTest::SetUp();
        dir.emplace("prepare_ctf", "p", ".korvex_project_ctf");
        loadPrepareCTFAutoValues();
        loadMSAAutoValues();
        buildWindow();
    }
    // The page in a new window, shown, as the front end builds it at its start.
    void buildWindow() {
        window = new Fl_Double_Window(1540, 850, "prepare CTF page");
        makePrepareCTFCorrectionLeft(15, 55, 660, 380);
        makePrepareCTFCorrectionMiddle(685, 55, 280, 785);
        panel = new KorvexOutput(15, 440, 660, 400);
        makePrepareCTFCorrectionRight(975, 55, 545, 785);
        load = new LoadButton(15, 20, 60, 25, "Load");   // the bottom bar's Load, above the left pane
        showWindow();
        left = prepareCTFCorrectionLeftBox;
        middle = prepareCTFCorrectionMiddleBox;
        right = prepareCTFCorrectionRightBox;
    }
    // `count` 32 x 32 micrographs of rings, with the microscope values (voltage 0 when asked).
    void micrographs(const std::string& name, int count, float voltage = 300000, int frames = 0) {
        PairSpec s;
        s.width = s.height = 32;
        s.count = count;
        s.words = {{101, pair_fixture::realBits(voltage)}, {102, pair_fixture::realBits(2.7f)},
                   {103, pair_fixture::realBits(3.4f)},  {123, pair_fixture::realBits(1.1f)},
                   {124, pair_fixture::realBits(100.f)}, {74, static_cast<std::uint32_t>(frames)}};
        std::vector<double> v;
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < 32; ++i)
                for (int j = 0; j < 32; ++j) v.push_back(std::cos(std::hypot(i - 16, j - 16) * (0.5 + 0.03 * k)) + 0.01 * ((i * 7 + j * 3 + k) % 5));
        pair_fixture::writePair(name, s, v);
    }
    // Whether red is drawn on the sum display at a ring of `fraction` of its width (diameter),
    // to the right of and above the picture's centre.
    bool ringSeen(double fraction) {
        const Fl_Widget* area = right->sumDisplay->pickingView;
        const int cx = area->x() + area->w() / 2, cy = area->y() + area->h() / 2;
        const int r = static_cast<int>(std::lround(area->w() * fraction * 0.5));
        return redNear(window, cx + r, cy) && redNear(window, cx, cy - r);
    }
    // The only MSA option, "Classify", clicked off.
    void classifyOff() {
        ASSERT_TRUE(middle->msaClassifyButton->value());
        press(middle->msaClassifyButton);
        ASSERT_FALSE(middle->msaClassifyButton->value());
    }
    KorvexPrepareCTFCorrectionLeft* left = nullptr;
    KorvexPrepareCTFCorrectionMiddle* middle = nullptr;
    KorvexPrepareCTFCorrectionRight* right = nullptr;
};

}  // namespace ctftest
