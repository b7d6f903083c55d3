// The CTF-correction page after varnick: the half-half gallery of 5,000 images of 512 x 512 REAL
// (a sparse pair of 5 GiB, so it takes no disk) built and on screen from the run's key (the aim:
// within 1 s of varnick's end), and a Load of a stored "extractMicrographs" whose marker file holds
// 5,000 marks (the aim: under 1 s, the mark list replaced at once). Needs an X display (run under
// xvfb-run); without one the cases are skipped. KX_BENCH_DIR chooses the file system (default /tmp).
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Wizard.H>

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui_bench_support.h"
#include "pages/common/page_keys.h"
#include "pages/common/page_load.h"
#include "pages/ctf/correct_ctf_page.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "shell/header_access.h"

namespace {

constexpr int kSide = 512;
constexpr std::int64_t kImages = 5000;

benchsupport::QuietDialogs quiet;

// Record 1 of a REAL pair of `count` images of side x side with the microscope values.
std::array<std::uint32_t, kHeaderRecordWords> record(int side, std::int64_t count) {
    std::array<std::uint32_t, kHeaderRecordWords> first{};
    first[0] = 1;
    first[1] = static_cast<std::uint32_t>(count - 1);
    first[3] = 1;
    first[12] = first[13] = static_cast<std::uint32_t>(side);
    std::memcpy(&first[14], "REAL", 4);
    first[60] = 1;
    first[61] = static_cast<std::uint32_t>(count);
    first[kRealTypeWord - 1] = kRealTypeLittle;
    for (auto [word, value] : {std::pair{101, 300000.f}, {102, 2.7f}, {103, 3.4f}, {123, 1.1f}, {124, 100.f}})
        first[static_cast<std::size_t>(word - 1)] = std::bit_cast<std::uint32_t>(value);
    return first;
}

// A pair with record 1 written and every other record and all data left as holes.
void sparsePair(const std::string& stem, int side, std::int64_t count) {
    const auto first = record(side, count);
    std::ofstream(stem + ".hed", std::ios::binary).write(reinterpret_cast<const char*>(first.data()), kHeaderRecordBytes);
    std::filesystem::resize_file(stem + ".hed", static_cast<std::uintmax_t>(count * kHeaderRecordBytes));
    std::ofstream(stem + ".img", std::ios::binary).put('\0');
    std::filesystem::resize_file(stem + ".img", static_cast<std::uintmax_t>(count) * side * side * 4);
}

// The page in a window over a project whose runs left their files.
struct Page {
    std::filesystem::path dir, old;
    Fl_Double_Window* window = nullptr;
    Fl_Wizard* wizard = nullptr;
    Fl_Button* load = nullptr;
    Page() {
        std::string where = std::getenv("KX_BENCH_DIR") ? std::getenv("KX_BENCH_DIR") : "/tmp";
        std::string pattern = where + "/kx_bench_correct_ctf_XXXXXX";
        dir = ::mkdtemp(pattern.data());
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        iCWD = dir.string() + "/";
        iPrefix = "p";
        projectFile = ".korvex_project_bench";
        sparsePair("p_ctf_half_half", kSide, kImages);
        sparsePair("amps", 64, kImages);
        sparsePair("mics", 64, kImages);
        sparsePair("p_ctf_flipped", 64, kImages);
        sparsePair("p_ctf_final", 64, kImages / 2);
        std::ofstream(projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n"
                                   << "0210_CTF_CORRECT_INPUT_OPTION: PREPARED_AMPLITUDES\n"
                                   << "0211_CTF_CORRECT_INPUT_AMPLITUDES: amps\n"
                                   << "0212_CTF_CORRECT_INPUT_MICROGRAPH: mics\n"
                                   << "0214_CTF_CORRECT_HALF_HALF: p_ctf_half_half\n"
                                   << "0220_MICROGRAPH_FLIP_ALL: p_ctf_flipped\n"
                                   << "0221_MICROGRAPH_FLIP_FINAL: p_ctf_final\n";
        CorrectCTFSettings s;
        s.inputAmplitude = "amps";
        s.inputMicrograph = "mics";
        s.fileOption = 3;
        s.selectGood = true;
        s.selectBad = false;
        writePageKeys(projectFile, correctCTFSelectionKeys(s, "extractMicrographs").entries());
        std::vector<int> marks;
        for (int k = 1; k <= kImages; k += 1) marks.push_back(k);
        std::ofstream("p_ctf_half_half.plt") << correctCTFMarkerText(marks);

        window = new Fl_Double_Window(1540, 850, "CTF correction page");
        makeCorrectCTFLeft(15, 55, 640, 400);
        makeCorrectCTFMiddle(665, 55, 280, 785);
        makeCorrectCTFRight(955, 55, 565, 785);
        window->end();
        Fl_Group::current(nullptr);
        wizard = new Fl_Wizard(0, 0, 5, 5);
        for (int p = 0; p < 8; ++p) (new Fl_Group(0, 0, 5, 5))->end();
        wizard->end();
        wizard->value(wizard->child(7));
        iWizard = wizard;
        WizardChild = 7;
        load = new Fl_Button(0, 0, 5, 5, "Load");
        loadButton = load;
        window->show();
        Fl::flush();
        correctCTFLeftBox->inputAmplitude->text("amps");
        correctCTFLeftBox->inputMicrograph->text("mics");
    }
    ~Page() {
        delete window;
        iWizard = nullptr;
        loadButton = nullptr;
        delete wizard;
        delete load;
        WizardChild = 0;
        std::filesystem::current_path(old);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        iPrefix.clear();
        projectFile.clear();
        iCWD.clear();
    }
};

// Waits until the gallery has its tiles and the server the picture.
bool onScreen() {
    auto* g = correctCTFRightBox->resultsGroup->children() > 0
                  ? dynamic_cast<KorvexGallery*>(correctCTFRightBox->resultsGroup->child(0))
                  : nullptr;
    if (g == nullptr || !g->valid) return false;
    while (!g->ready || g->tiles.empty()) Fl::wait(0.001);
    Fl::flush();
    return true;
}

// The cases need a server; their alerts go to the quiet layer.
bool withDisplay(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display");
        return false;
    }
    setDialogLayer(&quiet);
    return true;
}

void BM_HalfHalfGalleryAfterVarnick(benchmark::State& state) {
    if (!withDisplay(state)) return;
    {
        Page page;
        for (auto _ : state) {
            // What follows varnick's end: the result keys read, the files checked, the gallery shown.
            if (!KorvexCorrectCTFRun(correctCTFMiddleBox->runAllButton, "DO_IT_ALL\n", true) || !onScreen()) {
                state.SkipWithError(("no gallery: " + quiet.last).c_str());
                break;
            }
        }
    }
    setDialogLayer(nullptr);
}
BENCHMARK(BM_HalfHalfGalleryAfterVarnick)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadOfExtractionWith5000Marks(benchmark::State& state) {
    if (!withDisplay(state)) return;
    {
        Page page;
        for (auto _ : state) {
            if (!loadPage(correctCTFPageLoad()) || !onScreen()) {
                state.SkipWithError(("load failed: " + quiet.last).c_str());
                break;
            }
            auto* g = dynamic_cast<KorvexGallery*>(correctCTFRightBox->resultsGroup->child(0));
            if (g->markedLocations.size() != static_cast<std::size_t>(kImages)) state.SkipWithError("marks not restored");
        }
    }
    setDialogLayer(nullptr);
}
BENCHMARK(BM_LoadOfExtractionWith5000Marks)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
