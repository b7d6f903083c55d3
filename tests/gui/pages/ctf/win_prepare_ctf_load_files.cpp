// The prepare-CTF page's Load leaves the project file as it was: the option it hands to the CTF
// page is stored by the run, and a Load that finds it stored does not write the file again (a
// write puts the file's lines into their sorted order, moving the lines of other pages). A Load
// whose input pair lost one of its files, or whose header is no regular file, fails with one
// alert naming it.
#include "../../shell/win_fixture.h"
#include "../common/load_files.h"
#include "../common/page_workdir.h"
#include "../../viewers/pair_fixture.h"

#include "pages/common/page_load.h"
#include "pages/ctf/prepare_ctf_page.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/globals.h"
#include "shell/output_panel.h"
#include "viewers/file_fields.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using namespace wintest;

// When and where the file was last written.
std::pair<long long, long long> written(const std::string& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return {static_cast<long long>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, static_cast<long long>(st.st_ino)};
}

TEST(PrepareCTFLoadFiles, ALoadOfAStoredRunDoesNotWriteTheProjectFile) {
    RecordingDialogs dialogs;
    setDialogLayer(&dialogs);
    pagetest::PageWorkDir dir("prepare_ctf_load", "p", ".korvex_project_ctf");
    loadPrepareCTFAutoValues();
    loadMSAAutoValues();
    auto* window = new Fl_Double_Window(1540, 880, "prepare CTF page");
    makePrepareCTFCorrectionLeft(15, 55, 660, 380);
    makePrepareCTFCorrectionMiddle(685, 55, 280, 785);
    auto* panel = new KorvexOutput(15, 440, 660, 400);
    makePrepareCTFCorrectionRight(975, 55, 545, 785);
    auto* bar = new Fl_Button(15, 850, 90, 25, "Load");
    window->end();
    outputDisplay[6] = panel;
    WizardChild = 6;
    window->show();
    settle();
    Fl_Button* const saved = loadButton;
    loadButton = bar;
    bindPageLoad(prepareCTFPageLoad());

    pair_fixture::PairSpec s;
    s.width = s.height = 32;
    s.count = 4;
    s.words = {{101, pair_fixture::realBits(300000)}, {102, pair_fixture::realBits(2.7f)},
               {103, pair_fixture::realBits(3.4f)}, {123, pair_fixture::realBits(1.1f)},
               {124, pair_fixture::realBits(100.f)}};
    std::vector<double> v;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 32; ++i)
            for (int j = 0; j < 32; ++j) v.push_back(std::cos(std::hypot(i - 16, j - 16) * (0.5 + 0.03 * k)));
    pair_fixture::writePair("mics", s, v);
    // a key of a later page, which the file's sort would put in front of this page's keys
    std::ofstream(projectFile, std::ios::app) << "PAGE_20_001_input: later\n";
    auto* middle = prepareCTFCorrectionMiddleBox;
    prepareCTFCorrectionLeftBox->input->text("mics");
    if (middle->msaClassifyButton->value()) clickThroughWindow(middle->msaClassifyButton);
    clickThroughWindow(middle->runAllButton);   // "Run": the amplitudes only
    settle();
    ASSERT_TRUE(dialogs.alerts.empty()) << dialogs.alerts[0];
    ASSERT_EQ(readProjectFile(projectFile, "0210_CTF_CORRECT_INPUT_OPTION"), "PREPARED_AMPLITUDES");
    std::ofstream(projectFile, std::ios::app) << "PAGE_07_001_input: kept where it is\n";

    const auto before = pagetest::workFiles();
    const auto stamp = written(projectFile);
    panel->buffer()->text("");
    click(bar);
    settle();
    EXPECT_TRUE(pagetest::reportsLoaded(panel)) << pagetest::panelText(panel);
    EXPECT_EQ(pagetest::changedFiles(before), std::vector<std::string>{});
    EXPECT_EQ(written(projectFile), stamp) << "the Load wrote the project file";

    // the input pair the page shows with one of its files gone (removed, or a link to nothing)
    // or its header a link to a device: one alert names the file and why, and the Load fails
    const std::string header = pagetest::fileBytes("mics.hed"), data = pagetest::fileBytes("mics.img");
    const struct {
        const char* file;
        const char* link;   // what the file is made a link to, or null: removed
        const char* reason;
    } halves[] = {{"mics.hed", nullptr, "missing"},
                  {"mics.img", nullptr, "missing"},
                  {"mics.img", "nothing_here", "missing"},
                  {"mics.hed", "/dev/zero", "not a regular file"}};
    for (const auto& half : halves) {
        SCOPED_TRACE(std::string(half.file) + (half.link ? std::string(" a link to ") + half.link : " removed"));
        std::filesystem::remove(half.file);
        if (half.link) std::filesystem::create_symlink(half.link, half.file);
        dialogs.alerts.clear();
        panel->buffer()->text("");
        click(bar);
        settle();
        EXPECT_TRUE(pagetest::reportsLoadFailed(panel)) << pagetest::panelText(panel);
        ASSERT_EQ(dialogs.alerts.size(), 1u) << testing::PrintToString(dialogs.alerts);
        EXPECT_NE(dialogs.alerts[0].find(std::string(half.file) + ": " + half.reason), std::string::npos)
            << dialogs.alerts[0];
        std::filesystem::remove(half.file);
        std::ofstream("mics.hed", std::ios::binary | std::ios::trunc) << header;
        std::ofstream("mics.img", std::ios::binary | std::ios::trunc) << data;
    }
    dialogs.alerts.clear();
    panel->buffer()->text("");
    click(bar);
    settle();
    EXPECT_TRUE(pagetest::reportsLoaded(panel)) << pagetest::panelText(panel);

    loadButton = saved;
    outputDisplay[6] = nullptr;
    WizardChild = 0;
    delete window;
    settle();
    setDialogLayer(nullptr);
}

}  // namespace
