// The command page's curves view of a file of one-line images: 1,000 images of 4,096 REAL points
// (a pair generated in a temporary directory), shown through a file row's Display button: the
// temporary PLT file written, read into the plot (one curve a page at the counter's first value),
// removed, and the shown page drawn. The aim: under 1 s. Also the counter set to 50 curves a page,
// and a change of the page shown.
// Needs an X display (run under xvfb-run); without one the cases are skipped.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command/command_page.h"
#include "command/result_views.h"
#include "plot/plot_widget.h"
#include "shell/globals.h"

namespace fs = std::filesystem;

namespace {

constexpr int kImages = 1000;
constexpr int kPoints = 4096;

// A little-endian REAL pair of one-line images: header records of 1024 bytes (IFOL in record 1,
// IXLP 1, IYLP, TYPE "REAL", NBLOCKS 1, REALTYPE little-endian), the data after it.
void writeLines(const std::string& base) {
    std::vector<std::uint32_t> words(256 * kImages, 0);
    for (int k = 0; k < kImages; ++k) {
        std::uint32_t* w = words.data() + 256 * k;
        w[0] = static_cast<std::uint32_t>(k + 1);
        w[1] = k == 0 ? kImages - 1 : 0;
        w[3] = 1;
        w[12] = 1;
        w[13] = kPoints;
        std::memcpy(&w[14], "REAL", 4);
        w[60] = 1;
        w[61] = k == 0 ? kImages : 0;
        w[68] = 0x04030201u;   // REALTYPE: host order
    }
    std::ofstream(base + ".hed", std::ios::binary)
        .write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size() * 4));
    std::vector<float> data(static_cast<std::size_t>(kImages) * kPoints);
    for (int k = 0; k < kImages; ++k)
        for (int i = 0; i < kPoints; ++i)
            data[static_cast<std::size_t>(k) * kPoints + i] = static_cast<float>(std::sin(i * 0.003 + k) * (k + 1));
    std::ofstream(base + ".img", std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size() * 4));
}

struct Scratch {
    fs::path dir, old;
    Scratch() {
        old = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "kx_bench_views_XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        fs::current_path(dir);
        iCWD = dir.string() + "/";
        writeLines("lines");
    }
    ~Scratch() {
        fs::current_path(old);
        fs::remove_all(dir);
    }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

bool haveDisplay() {
    if (std::getenv("DISPLAY") == nullptr) return false;
    Fl::visual(FL_RGB);
    return true;
}

struct Page {
    Fl_Double_Window window{0, 0, 1500, 800, "bench"};
    KorvexKorvexCommand* page = nullptr;
    questionStruct* row = nullptr;
    Page() {
        page = new KorvexKorvexCommand(0, 0, 1500, 800, nullptr, false, 0, nullptr);
        window.end();
        window.show();
        // Drawing waits for the server's first expose of the window; until then nothing is drawn.
        window.wait_for_expose();
        Fl::flush();
        page->commands = {{"TEST-CMD", "test", "rec"}};
        QuestionRecord r;
        r.kind = RecordKind::ReadFile;
        r.helpRead = true;
        r.helpLine = "FILE:/nowhere.hlp";
        r.filterRead = true;
        r.filterCode = "!KX!";
        r.fileName = "lines";
        r.value = "lines";
        r.fileKind = "KORVEX";
        PassReading reading;
        reading.rows = {r};
        page->rebuildRows(reading, 0);
        row = page->passRecords().back().get();
    }
};

void BM_CurvesView(benchmark::State& state) {
    if (!haveDisplay()) {
        state.SkipWithError("no X display");
        return;
    }
    scratch();
    Page p;
    Fl_Button display(0, 0, 1, 1, "Display");
    for (auto _ : state) {
        p.page->display_cb2(&display, p.row);
        Fl::flush();
        XSync(fl_display, False);
    }
    bool left = false;
    for (const auto& e : fs::directory_iterator(scratch().dir))
        if (e.path().filename().string().find("temporary") != std::string::npos) left = true;
    if (left) state.SkipWithError("a temporary file was left");
}
BENCHMARK(BM_CurvesView)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CurvesCounter50(benchmark::State& state) {
    if (!haveDisplay()) {
        state.SkipWithError("no X display");
        return;
    }
    scratch();
    Page p;
    Fl_Button display(0, 0, 1, 1, "Display");
    p.page->display_cb2(&display, p.row);
    auto* counter = dynamic_cast<Fl_Counter*>(p.page->displayTab->child(1));
    if (!counter) {
        state.SkipWithError("no counter");
        return;
    }
    counter->value(50);
    for (auto _ : state) {
        counter->do_callback();
        Fl::flush();
        XSync(fl_display, False);
    }
}
BENCHMARK(BM_CurvesCounter50)->Unit(benchmark::kMillisecond)->Iterations(3);

// A page change of the plot shown, at 1 and at 50 curves a page: each step shows a page not shown
// before, so its curves are built then and drawn.
void BM_CurvesPageChange(benchmark::State& state) {
    if (!haveDisplay()) {
        state.SkipWithError("no X display");
        return;
    }
    scratch();
    Page p;
    Fl_Button display(0, 0, 1, 1, "Display");
    p.page->display_cb2(&display, p.row);
    auto* area = dynamic_cast<KorvexCurvesArea*>(p.page->displayTab->child(0));
    auto* counter = dynamic_cast<Fl_Counter*>(p.page->displayTab->child(1));
    if (!area || !counter) {
        state.SkipWithError("no curves view");
        return;
    }
    counter->value(static_cast<double>(state.range(0)));
    counter->do_callback();
    auto* plot = area->children() > 0 ? dynamic_cast<KorvexPlot*>(area->child(0)) : nullptr;
    if (!plot || plot->plotGroups.size() < 2) {
        state.SkipWithError("no pages");
        return;
    }
    Fl::flush();
    XSync(fl_display, False);
    const int pages = static_cast<int>(plot->plotGroups.size());
    int shown = 1;
    for (auto _ : state) {
        shown = shown % pages + 1;
        plot->counter->value(shown);
        plot->counter->do_callback();
        Fl::flush();
        XSync(fl_display, False);
    }
    state.counters["pages"] = pages;
    // The page shown last was drawn: its curves are built.
    bool built = false;
    KorvexPlotGroup* last = plot->plotGroups[static_cast<std::size_t>(shown - 1)];
    for (int i = 0; i < last->children(); ++i)
        if (auto* c = dynamic_cast<Ca_Canvas*>(last->child(i))) built = !c->deferred();
    if (!built) state.SkipWithError("the page shown was not drawn");
}
BENCHMARK(BM_CurvesPageChange)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
