// The prepare-CTF page's amplitude gallery on 4,096 amplitude images of 256 x 256 REAL (1 GiB, a
// sparse pair, so it takes no disk): the gallery built by the page from the run's key and its
// global statistics chosen, against two plain sequential reads of the ".img"; the aim: within
// 2 times. Needs an X display (run under xvfb-run); without one the gallery case is skipped.
// KX_BENCH_DIR chooses the file system (default /tmp). On a tmpfs the holes read at memory speed,
// so the reference there is far below the statistics' own arithmetic and the ratio says nothing.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Button.H>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui_bench_support.h"
#include "pages/ctf/prepare_ctf_page.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "viewers/gallery.h"
#include "shell/header_access.h"
#include "viewers/image_stats.h"

namespace {

constexpr int kSide = 256;
constexpr std::int64_t kImages = 4096;

class SilentDialogs : public DialogLayer {
public:
    void alert(const std::string& message) override { lastAlert = message; }
    std::string lastAlert;
};
SilentDialogs silent;

// The amplitudes pair of a run: record 1 written, every other record and all data left as holes.
struct AmplitudesPair {
    std::filesystem::path dir;
    std::string stem;
    AmplitudesPair() {
        std::string where = std::getenv("KX_BENCH_DIR") ? std::getenv("KX_BENCH_DIR") : "/tmp";
        std::string pattern = where + "/kx_bench_ctf_gallery_XXXXXX";
        dir = ::mkdtemp(pattern.data());
        stem = (dir / "p_amplitudes").string();
        benchsupport::sparsePair(stem, kSide, kImages);
    }
    ~AmplitudesPair() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_PageAmplitudeGalleryWithGlobalStatistics(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display");
        return;
    }
    setDialogLayer(&silent);
    AmplitudesPair pair;
    benchsupport::warm(pair.stem + ".img");
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(pair.dir);
    iCWD = pair.dir.string() + "/";
    iPrefix = "p";
    projectFile = ".korvex_project_bench";
    std::ofstream(projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n";
    writeProjectFile(projectFile, "0165_MICROGRAPH_AMPLITUDES_PREPARED", "p_amplitudes");
    auto* window = new Fl_Double_Window(1540, 850, "prepare CTF page");
    makePrepareCTFCorrectionLeft(15, 55, 660, 380);
    makePrepareCTFCorrectionMiddle(685, 55, 280, 785);
    makePrepareCTFCorrectionRight(975, 55, 545, 785);
    window->end();
    window->show();
    for (auto _ : state) {
        if (!KorvexPrepareCTFCorrectionDisplayAmplitudes()) {
            state.SkipWithError(("no gallery: " + silent.lastAlert).c_str());
            break;
        }
        auto* gallery = dynamic_cast<KorvexGallery*>(prepareCTFCorrectionRightBox->middleBand->child(1));
        gallery->contrastMenu->picked(gallery->contrastMenu->find_item("Global Min/Max"));
        while (gallery->statistics == nullptr || gallery->statisticsBusy) Fl::wait(0.001);
        if (!gallery->statistics->done) state.SkipWithError("statistics not done");
        Fl::flush();
    }
    delete window;
    std::filesystem::current_path(old);
    iPrefix.clear();
    projectFile.clear();
    iCWD.clear();
    setDialogLayer(nullptr);
}
BENCHMARK(BM_PageAmplitudeGalleryWithGlobalStatistics)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: the ".img" read twice from start to end, an image at a time.
void BM_TwoPlainReadsOfTheAmplitudes(benchmark::State& state) {
    AmplitudesPair pair;
    benchsupport::warm(pair.stem + ".img");
    std::vector<char> image(kSide * kSide * 4);
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            const int fd = ::open((pair.stem + ".img").c_str(), O_RDONLY | O_CLOEXEC);
            while (::read(fd, image.data(), image.size()) > 0) benchmark::DoNotOptimize(image.data());
            ::close(fd);
        }
    }
}
BENCHMARK(BM_TwoPlainReadsOfTheAmplitudes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
