// Test driver: the import page's run through the real runner, without a display.
//
//   kx_importdrv run  PROJECT PREFIX [name=value ...]   one press of "Import Micrograph(s)"
//   kx_importdrv load PROJECT PREFIX                    the page's Load: the keys, then the replay
//
// Values (as the page's widgets hold them): format=LABEL, input-file=FILE (the editor's text, byte
// for byte), multiple=0|1, output=NAME (default: the prefix and fx2fx.auto's suffix), movie=0|1,
// frames=N, images=N, length=N, width=N, height=N, fmt=TEXT, type=1..7, flip=0|1, cpu=1..9,
// offset=N, conflict=0..4, dm=0..3, fei=0..4, tvips=0..2, mode=interactive|spawn|script,
// abort-on=TEXT (press the button again once the working directory's ".standin_fx2fx.log" holds
// TEXT). The working directory is the project's. Prints each alert and pop-up ("ALERT: ...",
// "POPUP: ...", line ends as "\n"), the answers of the run ("ANSWER: ..."), "SHOW: <output>" for
// the result display, and at the end "RESULT=0|1" and "LABEL=<label>".
#include "pages/import/import_defaults.h"
#include "pages/import/import_run.h"
#include "pages/import/import_state.h"
#include "shell/auto_values.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"

#include <FL/Fl.H>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

class PrintingDialogs : public DialogLayer {
public:
    void alert(const std::string& message) override { std::printf("ALERT: %s\n", escaped(message).c_str()); }
    int choice(const std::string& message, const char*, const char*, const char*) override {
        std::printf("CHOICE: %s\n", escaped(message).c_str());
        return 1;
    }
    void popup(const std::string& message, double) override { std::printf("POPUP: %s\n", escaped(message).c_str()); }
    std::vector<std::string> chooseFiles(const FileChooserRequest&) override { return {}; }
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

ImportSettings settings;
std::string label = "Import Micrograph(s)";
std::string abortOn;
ImportPagePort port;
RunServices services;

void abortWatch(void*) {
    if (slurp(".standin_fx2fx.log").find(abortOn) != std::string::npos) {
        std::printf("PRESS: Abort\n");
        importMicrographRun(port, false, services, viewerClassifiers());
        return;
    }
    Fl::repeat_timeout(0.02, abortWatch);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: kx_importdrv run|load PROJECT PREFIX [name=value ...]\n", stderr);
        return 2;
    }
    const std::string op = argv[1];
    projectFile = argv[2];
    iPrefix = argv[3];
    char here[4096];
    iCWD = std::string(::getcwd(here, sizeof here) ? here : ".") + "/";
    WizardChild = 1;
    static PrintingDialogs dialogLayer;
    setDialogLayer(&dialogLayer);
    loadFX2FXAutoValues();
    settings.outputName = importOutputName(iPrefix);

    std::map<std::string, std::string> v;
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        const std::size_t eq = a.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "not name=value: %s\n", a.c_str());
            return 2;
        }
        v[a.substr(0, eq)] = a.substr(eq + 1);
    }
    const auto num = [&](const char* name, double& member) {
        if (v.count(name)) member = std::atof(v[name].c_str());
    };
    const auto integer = [&](const char* name, int& member) {
        if (v.count(name)) member = std::atoi(v[name].c_str());
    };
    const auto flag = [&](const char* name, bool& member) {
        if (v.count(name)) member = v[name] == "1";
    };
    if (v.count("format")) settings.format = v["format"];
    if (v.count("input-file")) settings.inputText = slurp(v["input-file"]);
    if (v.count("output")) settings.outputName = v["output"];
    if (v.count("fmt")) settings.formatString = v["fmt"];
    flag("multiple", settings.multipleFiles);
    flag("movie", settings.movieFrames);
    flag("flip", settings.flipImages);
    num("frames", settings.framesPerMovie);
    num("images", settings.numberOfImages);
    num("length", settings.imageLength);
    num("width", settings.imageWidth);
    num("height", settings.imageHeight);
    num("offset", settings.offset);
    integer("type", settings.dataFormat);
    integer("cpu", settings.cpuType);
    integer("conflict", settings.typeConflict);
    integer("dm", settings.dmVersion);
    integer("fei", settings.feiFormat);
    integer("tvips", settings.tvipsFormat);
    if (v["mode"] == "spawn") setRunMode(RunMode::Spawn);
    if (v["mode"] == "script") setRunMode(RunMode::Script);
    abortOn = v["abort-on"];

    port.settings = [] { return settings; };
    port.selectDmVersion = [](int version) { settings.dmVersion = version; };
    port.fileOfFilenames = [](const std::string& name) { settings.fileOfFilenames = name; };
    port.show = [](const std::string& output) {
        std::printf("SHOW: %s\n", output.c_str());
        return true;
    };
    port.button = {[] { return label; }, [](const std::string& l) { label = l; }};
    services = shellRunServices();
    const auto execute = services.execute;
    services.execute = [execute](ProgramLists& lists, int jobId) {
        for (const std::string& a : lists.answers) std::printf("ANSWER: %s\n", escaped(a).c_str());
        std::fflush(stdout);
        return execute(lists, jobId);
    };
    if (!abortOn.empty()) Fl::add_timeout(0.02, abortWatch);

    bool ok = false;
    if (op == "run") {
        ok = importMicrographPress(port, services, viewerClassifiers());
    } else if (op == "load") {
        const ImportLoad r = readImportPageEntries(projectFile, WizardChild, settings);
        if (!r.ok) std::printf("LOAD FAILED AT: %d\n", r.failedAt);
        ok = r.ok && importMicrographRun(port, true, services, viewerClassifiers());
    } else {
        std::fprintf(stderr, "unknown operation %s\n", op.c_str());
        return 2;
    }
    std::printf("RESULT=%d\nLABEL=%s\n", ok ? 1 : 0, label.c_str());
    return 0;
}
