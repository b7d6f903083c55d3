// The modulation-picking page's costs: a location change on two linked 4096 x 4096 views with the
// boxes of a 200,000-line peaks file (aim: under 250 ms), the gallery of 100,000 good particles of
// 128 x 128 on screen (a sparse pair; aim: within 1 s), the copy of 1,000,000 coordinate lines of
// "Remove Particles" (aim: under 1 s) and the page's 32 keys written into a project file of 10,000
// lines (aim: under 50 ms). The window cases need an X display (run under xvfb-run) and are skipped
// without one.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui_bench_support.h"
#include "pages/common/page_keys.h"
#include "pages/extraction/extraction_state.h"
#include "pages/picking/modulation_logic.h"
#include "pages/picking/modulation_state.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "viewers/display.h"
#include "viewers/gallery.h"
#include "shell/header_access.h"

namespace {

namespace fs = std::filesystem;

// Each case prepares its input before the timed loop, so that generating files stays out of the
// result. The two window cases return early without a display, otherwise install the shared quiet
// dialog layer, drive real viewers through the FLTK event loop and hand in their own times with
// SetIterationTime. The two file cases let the library time the loop and call the page logic
// directly, with no window. Scratch folders are removed as each case returns.
benchsupport::QuietDialogs quiet;

struct Scratch {
    fs::path dir;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "kx_bench_picking_XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs this writable string and not
        // a literal; the result is copied into dir before the string goes.
        dir = ::mkdtemp(pattern.data());
    }
    ~Scratch() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the program.
        fs::remove_all(dir, ec);
    }
};

// A peaks file of `lines` lines of micrographs of side `side`, spread over `micrographs` locations.
void peaksFile(const std::string& path, std::int64_t lines, int side, std::int64_t micrographs) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    // Locations cycle, so one micrograph's boxes are scattered over the whole file. With side 4096
    // and 2000 micrographs, line n = 2000 holds 272 (74000 mod 4096), 1296 (202000 mod 4096) and
    // location 1 again.
    for (std::int64_t n = 0; n < lines; ++n)
        std::fprintf(f, "%10lld %10lld %10lld\n", static_cast<long long>((n * 37) % side),
                     static_cast<long long>((n * 101) % side), static_cast<long long>(1 + n % micrographs));
    std::fclose(f);
}

void BM_LinkedLocationChangeWithBoxes(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display");
        return;
    }
    setDialogLayer(&quiet);
    const std::string mics = benchsupport::micrographs("kx_bench_pick_mics", 4096, 4096, 2);
    const std::string mod = benchsupport::micrographs("kx_bench_pick_modvar", 4096, 4096, 2);
    Scratch s;
    const std::string peaks = (s.dir / "peaks.plt").string();
    peaksFile(peaks, 200000, 4096, 2000);   // 100 boxes a micrograph, the whole file read at each change
    benchsupport::warm(mics + ".img");
    benchsupport::warm(mod + ".img");
    auto* window = new Fl_Double_Window(1540, 850);
    // Both displays are made while the window is the current FLTK group, so they become its
    // children and are deleted with it.
    auto* a = new KorvexDisplay(800, 80, 720, 500, nullptr, mics.c_str(), false, 0, 0, 0.0, 0.0, 0, 0, 0, 1, true);
    auto* b = new KorvexDisplay(800, 80, 720, 500, nullptr, mod.c_str(), false, 0, 0, 0.0, 0.0, 0, 0, 0, 1, true);
    window->end();
    window->show();
    const bool boxes = state.range(0) != 0;   // 0: the same change without boxes, for reference
    for (KorvexDisplay* d : {a, b}) {
        if (!boxes) break;
        // These fields carry the same values as the call that ends the loop body, so change both
        // together. The cross flag is true for b alone.
        d->markerFile = peaks;
        d->markerLocation = 1;
        d->markerSize = 80;
        d->markerColour = 88;
        d->markerCross = d == b;
        d->showMarkers = true;
        d->KorvexDisplayPltFileMarkers(peaks.c_str(), 1, 80, 88, true, 0, d == b, 0);
    }
    coupleDisplays({a, b}, true);
    int location = 1;
    double worst = 0;
    for (auto _ : state) {
        // Alternates 2, 1, 2 and so on, starting from the location the boxes were set for, so that
        // no round asks for the location already shown.
        location = location == 1 ? 2 : 1;
        const double ms = benchsupport::timedLocationChange({a, b}, location);
        worst = std::max(worst, ms);
        // The helper's result is in milliseconds and the library expects seconds: 250 becomes
        // 0.25.
        state.SetIterationTime(ms / 1000.0);
    }
    // The library reports the mean of the rounds, which would hide a single slow change.
    state.counters["worst_ms"] = worst;
    delete window;
    Fl::flush();
    // The quiet layer comes off last, so it is still in place while the window and its displays
    // are destroyed.
    setDialogLayer(nullptr);
}
// UseManualTime makes the library use the times given to SetIterationTime; without it they would
// be ignored.
BENCHMARK(BM_LinkedLocationChangeWithBoxes)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_GoodGalleryOf100000Particles(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display");
        return;
    }
    setDialogLayer(&quiet);
    constexpr std::int64_t kImages = 100000;
    constexpr int kSide = 128;
    Scratch s;
    const std::string stem = (s.dir / "p_mod_particles_good").string();
    benchsupport::sparsePair(stem, kSide, kImages);
    auto* window = new Fl_Double_Window(1540, 850);
    window->end();
    window->show();
    Fl::flush();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The window was closed with end() above, so it must be reopened as the current group for
        // the new gallery to become its child.
        window->begin();
        auto* g = new KorvexGallery(800, 80, 720, 500, nullptr, stem.c_str(), nullptr, 0, 0, nullptr, 0, 0, 0, false,
                                    false, false, 0, false, false, false, false, false, false, 4.0);
        g->tileLabelColour = 95;
        g->tileLabelFont = FL_BOLD;
        window->end();
        g->location(1);
        g->show();
        // The gallery becomes ready while the event loop runs. The zero timeout polls without
        // sleeping, so no idle delay enters the measured time.
        window->redraw();
        while (!g->ready) Fl::wait(0.0);
        Fl::flush();
        // The clock stops here, which leaves the checks and the gallery's removal below
        // unmeasured.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!g->valid) state.SkipWithError("the gallery did not read the stack");
        state.counters["tiles"] = static_cast<double>(g->tiles.size());
        // Taking the gallery out before deleting it gives the next round an empty window.
        window->remove(g);
        delete g;
    }
    delete window;
    Fl::flush();
    setDialogLayer(nullptr);
}
BENCHMARK(BM_GoodGalleryOf100000Particles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PolishingCopyOfAMillionLines(benchmark::State& state) {
    Scratch s;
    const std::string good = (s.dir / "good.plt").string(), final = (s.dir / "final.plt").string();
    peaksFile(good, 1000000, 4096, 2000);
    benchsupport::warm(good);
    for (auto _ : state) {
        const std::string error = copyCoordinateRange(modulationColumn(), good, final, 2, 999999);
        // An empty string means the copy succeeded; other text becomes the benchmark's error.
        if (!error.empty()) state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_PolishingCopyOfAMillionLines)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PageKeysIntoTenThousandLines(benchmark::State& state) {
    Scratch s;
    const std::string project = (s.dir / "proj").string();
    {
        // The inner block closes the stream, and so flushes it, before the project file is used.
        std::ofstream out(project);
        // Page numbers run from 00 to 26 with a hand-made leading zero: n = 5 gives PAGE_05_5_key
        // and n = 37 gives PAGE_10_37_key.
        for (int n = 0; n < 10000; ++n) out << "PAGE_" << (n % 27 < 10 ? "0" : "") << n % 27 << "_" << n << "_key: value " << n << "\n";
    }
    ModulationSettings settings;
    settings.input = "mics";
    // A copy of the entries, since those of the other two writers are appended to make one list
    // for a single write.
    PageKeyEntries all = modulationPageKeys(settings, "removeParticles").entries();
    const PageKeyWriter extraction = extractionPageKeys(kModulationPage, ExtractionOptions{}, 21);
    const PageKeyWriter polishing = polishingPageKeys(kModulationPage, 2, 9, 21);
    for (const auto& e : extraction.entries()) all.push_back(e);
    for (const auto& e : polishing.entries()) all.push_back(e);
    state.counters["keys"] = static_cast<double>(all.size());
    // The project file is not rebuilt between rounds, so only the first one meets it as generated.
    for (auto _ : state)
        if (!writePageKeys(project, all)) state.SkipWithError("the project file cannot be written");
}
BENCHMARK(BM_PageKeysIntoTenThousandLines)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
