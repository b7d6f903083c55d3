// The import page's input list with 100,000 names: choosing a file of file names (every name read
// and tested for existence, the list shown in the editor) and restoring the list by Load (the
// project's page keys read, the file of input names put into the editor). Each must stay under a
// second. The left pane's widgets need an X display: run it under xvfb-run -a. KX_BENCH_DIR chooses
// the file system.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <FL/Fl_Text_Buffer.H>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pages/import/import_page.h"
#include "pages/import/import_state.h"
#include "shell/dialogs.h"
#include "shell/globals.h"

namespace {

namespace fs = std::filesystem;
constexpr int kNames = 100000;

class ChooseList : public DialogLayer {
public:
    std::vector<std::string> chooseFiles(const FileChooserRequest&) override { return {"names.txt"}; }
    void alert(const std::string& m) override { std::fprintf(stderr, "alert: %s\n", m.c_str()); }
};

struct Scratch {
    fs::path dir, old;
    Scratch() {
        const char* base = std::getenv("KX_BENCH_DIR");
        std::string stem = std::string(base ? base : "/tmp") + "/kx_bench_import_XXXXXX";
        dir = ::mkdtemp(stem.data());
        old = fs::current_path();
        fs::current_path(dir);
        std::ofstream names("names.txt");
        for (int i = 0; i < kNames; ++i) {
            const std::string n = "micrograph_" + std::to_string(i) + ".mrc";
            std::ofstream(n).put('x');
            names << n << "\n";
        }
    }
    ~Scratch() {
        fs::current_path(old);
        fs::remove_all(dir);
    }
};

void BM_ChooseFileOfFilenames(benchmark::State& state) {
    Scratch scratch;
    ChooseList layer;
    setDialogLayer(&layer);
    KorvexImportMicrographLeft left(15, 55, 410, 440);
    for (auto _ : state) {
        left.inputBuffer->text("");
        left.inputFileOfFilenamesButton_cb2(nullptr, nullptr);
        if (!left.multipleFiles) state.SkipWithError("the list was not taken");
    }
    setDialogLayer(nullptr);
}
BENCHMARK(BM_ChooseFileOfFilenames)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadRestoresTheList(benchmark::State& state) {
    Scratch scratch;
    KorvexImportMicrographLeft left(15, 55, 410, 440);
    projectFile = ".korvex_project_abcdefghij";
    ImportSettings s;
    s.format = "MRC";
    s.fileOfFilenames = "names.txt";
    s.multipleFiles = true;
    writePageKeys(projectFile, importPageEntries(s, 1, kImportRunName));
    for (auto _ : state) {
        ImportSettings back;
        const ImportLoad r = readImportPageEntries(projectFile, 1, back);
        left.inputBuffer->text(back.inputText.c_str());
        if (!r.ok || !left.multipleFiles) state.SkipWithError("the list was not restored");
    }
    projectFile.clear();
}
BENCHMARK(BM_LoadRestoresTheList)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
