// The prepare-particles page's costs:
// - a keystroke in the mask radius field, which redraws the circle on every tile of the input
//   gallery (4096 REAL particles of 128 x 128 in /tmp, 35 tiles shown); the aim: under 100 ms;
// - the page's 40 entries written into a project file of 10,000 lines (one locked rewrite, the page
//   entries sorted below the rest); the aim: under 50 ms.
// The first case needs an X display (run under xvfb-run); without one it is skipped.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui_bench_support.h"
#include "pages/common/page_keys.h"
#include "pages/particles/particles_page.h"
#include "pages/particles/particles_state.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/widgets.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

namespace {

benchsupport::QuietDialogs quiet;

// A pair of `count` REAL images of n x n, a blob moving over them, written once.
std::string particles(const std::string& name, int n, int count) {
    const std::string base = std::filesystem::temp_directory_path() / name;
    if (std::filesystem::exists(base + ".img") &&
        std::filesystem::file_size(base + ".img") == static_cast<std::uintmax_t>(count) * n * n * 4)
        return base;
    std::vector<std::uint32_t> record = benchsupport::realRecord(n, n, count);
    {
        std::ofstream hed(base + ".hed", std::ios::binary | std::ios::trunc);
        for (int k = 0; k < count; ++k) {
            record[0] = static_cast<std::uint32_t>(k + 1);
            hed.write(reinterpret_cast<const char*>(record.data()), 1024);
            record[1] = 0;
        }
    }
    std::ofstream img(base + ".img", std::ios::binary | std::ios::trunc);
    std::vector<float> image(static_cast<std::size_t>(n) * n);
    for (int k = 0; k < count; ++k) {
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                image[static_cast<std::size_t>(x) * n + y] = static_cast<float>((x * 3 + y * 5 + k * 7) % 97);
        img.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size() * 4));
    }
    return base;
}

void RadiusKeystroke(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display");
        return;
    }
    setDialogLayer(&quiet);
    const std::string base = particles("kx_bench_particles_4096", 128, 4096);
    benchsupport::warm(base + ".img");
    iPrefix = "bench";
    WizardChild = 13;
    // A Right pane wide enough for 7 x 5 tiles of 128 pixels.
    auto* window = new Fl_Double_Window(1900, 900, "bench particles");
    makePrepareParticleImagesLeft(10, 10, 640, 380);
    makePrepareParticleImagesMiddle(660, 10, 280, 785);
    makePrepareParticleImagesRight(950, 10, 940, 760);
    window->end();
    window->show();
    prepareParticleImagesLeftBox->input->text(base);
    for (int i = 0; i < 50; ++i) Fl::wait(0.01);
    KorvexGallery* g = KorvexPrepareParticleImagesRight::gallery(prepareParticleImagesRightBox->inputTab);
    if (g == nullptr || !g->valid) {
        state.SkipWithError(("the input gallery was not built: " + quiet.last).c_str());
        delete window;
        return;
    }
    KorvexValueInput* radius = prepareParticleImagesMiddleBox->pretreatRadiusBox;
    double r = 20;
    for (auto _ : state) {
        r = r == 20 ? 30 : 20;
        radius->value(r);
        radius->do_callback();
        Fl::flush();
    }
    state.counters["tiles"] = static_cast<double>(g->tiles.size());
    state.counters["loadings"] = static_cast<double>(g->loadings);
    delete window;
    iPrefix.clear();
    WizardChild = 0;
}
BENCHMARK(RadiusKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10);

class NoView : public ParticlesView {
public:
    void setInput(const std::string&) override {}
    void alert(const std::string&) override {}
};

void EntriesIntoALargeProjectFile(benchmark::State& state) {
    const std::string file = std::filesystem::temp_directory_path() / "kx_bench_particles_project";
    std::string text = "0000_SINGLE_PARTICLES_ANALYIS\n";
    for (int i = 1; i < 10000; ++i) text += "PAGE_" + std::to_string(20 + i % 5) + "_" + std::to_string(100 + i) + "_w: " + std::to_string(i) + "\n";
    NoView view;
    ParticlesState s(view, SoventraStruct{});
    s.input = "particles";
    const PageKeyWriter keys = s.pageKeys("nasRun");
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(file, std::ios::trunc) << text;
        state.ResumeTiming();
        if (!writePageKeys(file, keys.entries())) state.SkipWithError("cannot write the project file");
    }
    state.counters["entries"] = static_cast<double>(keys.entries().size());
    std::filesystem::remove(file);
}
BENCHMARK(EntriesIntoALargeProjectFile)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
