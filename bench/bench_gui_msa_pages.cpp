// The MSA refinement page's costs.
//   ParticleFieldKeystroke: the last character of the name of a pair of 4,096 REAL images of
//     128 x 128 typed into the particle field (a key event through the window), with a project file
//     of 10,000 lines that holds the page's values of the last run: the mask preset from the
//     header, the input gallery built again, the reset with its read of the result numbers, the
//     restore of the stored values, and the gallery's deferred contrast pass over the whole stack
//     that runs after; timed from the key event until the window is ready for the next event (the
//     pass done, the tiles drawn). The aim: under 150 ms. Beside it: the key event's own share and
//     the longest single turn of the event loop meanwhile (the pass, one turn, looks at the
//     window's events itself every 10 ms).
//   MaskDragStep: one drag step of the circle over a gallery page of 64 tiles, until the tiles are
//     drawn; the aim: under 16 ms.
// Both need an X display (run under xvfb-run); without one they are skipped. Their files lie in a
// folder under $KX_BENCH_DIR (else /tmp) removed at the end.
#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Value_Input.H>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gui_bench_support.h"
#include "pages/msa/msa_page.h"
#include "pages/msa/msa_run.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/widgets.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

namespace {

benchsupport::QuietDialogs quiet;

// A pair of `count` REAL images of side x side, written in full.
std::string particles(const std::filesystem::path& dir, int side, int count) {
    const std::string base = (dir / "parts").string();
    const std::vector<std::uint32_t> record = benchsupport::realRecord(side, side, count);
    {
        std::ofstream hed(base + ".hed", std::ios::binary);
        for (int k = 0; k < count; ++k) hed.write(reinterpret_cast<const char*>(record.data()), 1024);
    }
    std::ofstream img(base + ".img", std::ios::binary);
    std::vector<float> image(static_cast<std::size_t>(side) * side);
    for (int k = 0; k < count; ++k) {
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<float>((i * 7 + k * 13) % 1000);
        img.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size() * 4));
    }
    return base;
}

struct Page {
    Fl_Double_Window* window = nullptr;
    ~Page() {
        delete window;
        iPrefix.clear();
        projectFile.clear();
        WizardChild = 0;
    }
    KorvexGallery* gallery() const {
        Fl_Group* tab = msaAndClassificationRightBox->inputParticlesTab;
        return tab->children() ? dynamic_cast<KorvexGallery*>(tab->child(0)) : nullptr;
    }
};

// The page's three panes with the particles shown; false (the state skipped) when that failed.
bool openPage(benchmark::State& state, Page& page, const std::string& name, const std::string& project) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display");
        return false;
    }
    setDialogLayer(&quiet);
    iPrefix = "bench";
    projectFile = project;
    page.window = new Fl_Double_Window(1540, 850, "bench MSA page");
    makeMSAandClassificationLeft(15, 55, 640, 480);
    makeMSAandClassificationMiddle(665, 55, 280, 785);
    makeMSAandClassificationRight(955, 55, 565, 785);
    page.window->end();
    page.window->show();
    msaAndClassificationLeftBox->inputParticles->text(name);
    for (int i = 0; i < 50; ++i) Fl::wait(0.01);
    KorvexGallery* g = page.gallery();
    if (g == nullptr || !g->valid) {
        state.SkipWithError(("the input gallery was not built: " + quiet.last).c_str());
        return false;
    }
    return true;
}

// Whether the input gallery is shown for `name` with its global contrast in place and nothing of
// it left to run: the key's work and the deferred pass are over.
bool galleryReady(const Page& page) {
    KorvexGallery* g = page.gallery();
    return g != nullptr && g->valid && g->statistics != nullptr && !g->statisticsBusy &&
           !Fl::has_timeout(KorvexGallery::setGlobalThread, g) && !Fl::has_timeout(KorvexGallery::mButtonThread, g);
}

void ParticleFieldKeystroke(benchmark::State& state) {
    benchsupport::ScratchDir dir("msa_keys");
    const std::string name = particles(dir.dir, 128, 4096);
    benchsupport::warm(name + ".img");
    const std::string project = (dir.dir / "proj").string();
    {
        std::ofstream out(project);
        out << "0000_SINGLE_PARTICLES_ANALYIS:\n";
        for (int i = 0; i < 9990; ++i) out << "PAGE_05_" << 100 + i % 900 << "_field" << i << ": " << i << "\n";
        out << "0330_LAST_NUMBER_MSA: 2\n0390_LAST_NUMBER_ALIGN: 1\n0295_PARTICLES_ORIGINAL: " << name << "\n";
    }
    Page page;
    if (!openPage(state, page, name, project)) return;
    // The values of the last run stored as the run stores them (7 iterations, not the default),
    // with every input of the run named (the restore needs them all): the restore puts them back.
    for (KorvexInpFile* other : {msaAndClassificationLeftBox->input3D, msaAndClassificationLeftBox->inputClassAverages,
                                 msaAndClassificationLeftBox->inputOriginal})
        other->text(name);
    Fl_Spinner* iterations = msaAndClassificationMiddleBox->msaIterationsBox->spinner();
    iterations->value(7);
    if (!msaDump(18, "msaANDclassify")) {
        state.SkipWithError(("the page's values were not stored: " + quiet.last).c_str());
        return;
    }
    KorvexInpFile* field = msaAndClassificationLeftBox->inputParticles;
    Fl_Input* input = field->input;
    const std::string head = name.substr(0, name.size() - 1);
    const std::string last = name.substr(name.size() - 1);
    long presets = 0, restoresMissed = 0;
    double keyTotal = 0, keySlowest = 0, readySlowest = 0, longestWait = 0;
    for (auto _ : state) {
        // Not timed: the name but its last character, the caret at its end and the field focused.
        field->text(head);
        while (!Fl::focus() || Fl::focus() != input) {
            Fl::focus(input);
            Fl::wait(0.0);
        }
        input->position(input->size());
        for (int i = 0; i < 5; ++i) Fl::wait(0.0);
        Fl::flush();
        iterations->value(1);
        const long p0 = msaPresetCount(18);

        const auto start = std::chrono::steady_clock::now();
        Fl::e_keysym = static_cast<unsigned char>(last[0]);
        Fl::e_text = const_cast<char*>(last.c_str());
        Fl::e_length = 1;
        Fl::handle(FL_KEYBOARD, page.window);
        Fl::handle(FL_KEYUP, page.window);
        const auto keyDone = std::chrono::steady_clock::now();
        while (!galleryReady(page)) {
            const auto one = std::chrono::steady_clock::now();
            Fl::wait(0.0);
            longestWait = std::max(longestWait, std::chrono::duration<double, std::milli>(
                                                    std::chrono::steady_clock::now() - one).count());
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) {
                state.SkipWithError("the gallery did not get ready");
                return;
            }
        }
        Fl::flush();
        const auto end = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        const double key = std::chrono::duration<double, std::milli>(keyDone - start).count();
        state.SetIterationTime(ms / 1000.0);
        readySlowest = std::max(readySlowest, ms);
        keySlowest = std::max(keySlowest, key);
        keyTotal += key;
        presets += msaPresetCount(18) - p0;
        if (iterations->value() != 7) ++restoresMissed;
    }
    if (field->text() != name) state.SkipWithError("the key did not complete the name");
    const double n = static_cast<double>(state.iterations());
    state.counters["key_ms"] = keyTotal / n;
    state.counters["key_slowest_ms"] = keySlowest;
    state.counters["ready_slowest_ms"] = readySlowest;
    state.counters["longest_wait_ms"] = longestWait;
    state.counters["presets_per_key"] = static_cast<double>(presets) / n;
    state.counters["msa_number"] = msaAndClassificationMiddleBox->msaClassificationNumberBox->spinner()->value();
    if (restoresMissed > 0) state.SkipWithError("the restore did not put the stored values back");
    if (msaAndClassificationMiddleBox->msaClassificationNumberBox->spinner()->value() != 3)
        state.SkipWithError("the reset did not read the result numbers");
}
BENCHMARK(ParticleFieldKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

void MaskDragStep(benchmark::State& state) {
    benchsupport::ScratchDir dir("msa_drag");
    const std::string name = particles(dir.dir, 64, 256);
    const std::string project = (dir.dir / "proj").string();
    std::ofstream(project) << "0000_SINGLE_PARTICLES_ANALYIS:\n";
    Page page;
    if (!openPage(state, page, name, project)) return;
    KorvexMSAandClassificationMiddle* m = msaAndClassificationMiddleBox;
    m->hermitianImagesButton->value(0);
    m->hermitianImagesButton->do_callback();
    for (int i = 0; i < 20; ++i) Fl::wait(0.01);
    KorvexGallery* g = page.gallery();
    if (g->tiles.empty() || !g->circleMode) {
        state.SkipWithError("no circle over the tiles");
        return;
    }
    KorvexGalleryPatch* p = g->tiles[0]->patch;
    Fl::e_state = FL_BUTTON1;
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 20;
        Fl::e_x = p->imageX + p->imageWidth / 2 + 5 + step;
        Fl::e_y = p->imageY + p->imageHeight / 2;
        p->handle(FL_DRAG);
        Fl::flush();
    }
    Fl::e_state = 0;
    state.counters["tiles"] = static_cast<double>(g->tiles.size());
    state.counters["radius"] = m->msaCircularRadius->value();
    if (g->tiles.size() < 64) state.SkipWithError("fewer than 64 tiles shown");
}
BENCHMARK(MaskDragStep)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
