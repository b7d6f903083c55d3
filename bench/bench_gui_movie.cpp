// The Movie viewer page on a generated stack of 1024 x 1024 REAL images (in /tmp): the movie at
// its initial speed 9.0 (a timer every 0.0458 s, 21.85 images per second) is played for 10 s on
// a shown page and the images actually loaded are counted; the aim: at least 20 images per second.
// Needs an X display (run under xvfb-run); without one the case is skipped.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Toggle_Button.H>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/dialogs.h"
#include "shell/globals.h"
#include "viewers/display.h"
#include "viewers/file_fields.h"
#include "viewers/movie_page.h"

namespace {

// Generates a header and image file pair, builds the movie page in a shown window, presses its
// start button from code and divides the growth of the display's load counter by the time played.
// The base name that moviePair returns goes into the page's input field, and the display is then
// taken from a global pointer. Timers and redraws run only inside Fl::wait, so both waiting loops
// keep calling it instead of sleeping.
class QuietDialogs : public DialogLayer {
public:
    // An alert is dropped, since nobody is there to close it during an unattended run.
    void alert(const std::string&) override {}
};
QuietDialogs quiet;

// `count` REAL images of n x n, each a different ramp.
std::string moviePair(const std::string& name, int n, int count) {
    const std::string base = std::filesystem::temp_directory_path() / name;
    std::ofstream hed(base + ".hed", std::ios::binary | std::ios::trunc);
    for (int k = 1; k <= count; ++k) {
        std::vector<std::uint32_t> record(256, 0);
        record[0] = static_cast<std::uint32_t>(k);
        // Only the first record carries the stack's counts: with 40 images it holds 39 here and 40
        // in word 61, and later records hold 0 in both.
        record[1] = k == 1 ? static_cast<std::uint32_t>(count - 1) : 0;
        record[3] = 1;
        record[12] = static_cast<std::uint32_t>(n);
        record[13] = static_cast<std::uint32_t>(n);
        std::memcpy(&record[14], "REAL", 4);
        record[60] = 1;
        record[61] = k == 1 ? static_cast<std::uint32_t>(count) : 0;
        record[68] = 0x02020202u;
        hed.write(reinterpret_cast<const char*>(record.data()), 1024);
    }
    std::ofstream img(base + ".img", std::ios::binary | std::ios::trunc);
    std::vector<float> image(static_cast<std::size_t>(n) * n);
    for (int k = 0; k < count; ++k) {
        // The sine's frequency grows with k, so no two images hold the same pixels.
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                image[static_cast<std::size_t>(y) * n + x] = std::sin(0.01f * x * (k + 1)) + 0.002f * y;
        img.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size() * 4));
    }
    return base;
}

void BM_MovieRate1024(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display");
        return;
    }
    setDialogLayer(&quiet);
    const std::string base = moviePair("kx_bench_movie", 1024, 40);
    iCWD = std::filesystem::temp_directory_path().string() + "/";
    auto* window = new Fl_Double_Window(1540, 900, "movie bench");
    // Each pane is ended before the next is made, otherwise FLTK would nest the new group inside
    // the open one.
    Fl_Group* panes[3] = {new Fl_Group(15, 55, 560, 100), nullptr, nullptr};
    panes[0]->end();
    panes[1] = new Fl_Group(15, 160, 560, 680);
    panes[1]->end();
    panes[2] = new Fl_Group(585, 55, 935, 785);
    panes[2]->end();
    window->end();
    buildMoviePanes(panes);
    window->show();
    Fl::flush();
    korvexFileMovieTop->inputFile->text(base);
    KorvexFileMovieBottomLeft* bottom = korvexFileMovieBottom;
    double rate = 0;
    for (auto _ : state) {
        KorvexDisplay* d = korvexFileMovieDisplay;
        if (!d) {
            // Leaves by break, not return, so the cleanup below still runs.
            state.SkipWithError("the stack was not shown");
            break;
        }
        while (d->loads < 1 || d->loadPending()) Fl::wait(0.01);
        // Taken once the first image is in and no load is pending, so the initial loading stays
        // out of the rate.
        const int before = d->loads;
        bottom->speedControl->value(9.0);
        bottom->startStopButton->value(1);
        // Setting a button's value does not run its callback in FLTK, so it is called by hand.
        bottom->startStopButton->do_callback(bottom->startStopButton, bottom);
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) Fl::wait(0.005);
        // The last wait can overrun the 10 s, so the real time is the divisor: 210 loads in 10.005
        // s give 20.99 per second.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bottom->startStopButton->value(0);
        bottom->startStopButton->do_callback(bottom->startStopButton, bottom);
        rate = (d->loads - before) / seconds;
    }
    state.counters["images_per_s"] = rate;
    state.counters["aim_images_per_s"] = 20;
    delete bottom->speedControl->tipWindow;
    bottom->speedControl->tipWindow = nullptr;
    delete window;
    // Deleting the window destroys its child widgets, so these globals would otherwise dangle.
    korvexFileMovieTop = nullptr;
    korvexFileMovieBottom = nullptr;
    korvexFileMovieRight = nullptr;
    korvexFileMovieDisplay = nullptr;
    std::filesystem::remove(base + ".hed");
    std::filesystem::remove(base + ".img");
    setDialogLayer(nullptr);
}
BENCHMARK(BM_MovieRate1024)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
