// A command page without a window, for program tests: lists the commands that opslist gives
// (one "ROW name" line each), then for every argument chooses the command that Enter would choose
// for that text and runs its question-record pass, printing "CHOSE name", "RUN on|off" and the
// prepared answers ("ANSWER text"). Alerts print as "ALERT text". KORVEX_ROOT names the root.
#include "command/command_page.h"
#include "shell/dialogs.h"
#include "shell/globals.h"

#include <unistd.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>

#include <cstdio>
#include <string>

namespace {
class PrintingDialogs : public DialogLayer {
public:
    void alert(const std::string& m) override { std::printf("ALERT %s\n", m.c_str()); }
    void message(const std::string& title, const std::string& m, bool) override {
        std::printf("MESSAGE %s: %s\n", title.c_str(), m.c_str());
    }
    void popup(const std::string& m, double) override { std::printf("POPUP %s\n", m.c_str()); }
};
}  // namespace

int main(int argc, char** argv) {
    PrintingDialogs dialogs;
    setDialogLayer(&dialogs);
    char here[4096];
    iCWD = std::string(::getcwd(here, sizeof here) ? here : ".") + "/";
    takuMode = false;
    auto* page = new KorvexKorvexCommand(0, 0, 1200, 800, nullptr, false, 0, nullptr);
    page->loadCommands_cb();
    for (const std::string& name : page->rowNames()) std::printf("ROW %s\n", name.c_str());
    for (int i = 1; i < argc; ++i) {
        const int index = chooseByText(page->commands, argv[i]);
        if (index < 0) {
            std::printf("CHOSE none\n");
            continue;
        }
        std::printf("CHOSE %s\n", page->commands[static_cast<std::size_t>(index)][0].c_str());
        page->runProgramModeGUI(index, true);
        while (page->repeatPending()) Fl::wait(0.01);
        std::printf("RUN %s\n", page->runButton->active() ? "on" : "off");
        if (questionStruct* run = page->preparedRun())
            for (const std::string& a : run->answers) std::printf("ANSWER %s\n", a.c_str());
    }
    delete page;
    setDialogLayer(nullptr);
    return 0;
}
